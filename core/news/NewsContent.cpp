/*
 * Holds the body of one news item, gets it from the quote server and keeps it in a cache folder.
 * SetTitle chooses the item, and its type decides the rest: which provider class serves it, and
 * whether the socket provider expects chunks or one packed reply. Request sends a proxy with this
 * object as its target; WriteRequest fills the outgoing bytes and ReadReply takes the incoming
 * ones, both going by m_title. A finished body lands in m_content, from where SaveCache writes it
 * to disk.
 */
#include "core/news/NewsContent.h"

#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/news/NewsLog.h"
#include "core/news/NewsTitleData.h"
#include "core/text/Compress.h"
#include "core/wire/NetworkDataProxy.h"
#include "platform/win/kernel/File.h"
#include "platform/win/kernel/FileSystem.h"
#include "platform/wqc/Buffer.h"
#include "platform/wqc/Network.h"

#include <vector>

namespace news
{

CNewsContentData::CNewsContentData(IUpdateNewsContentDataListener* pListener, int nKind)
    : m_nKind(nKind), m_pListener(pListener)
{
}

CNewsContentData::~CNewsContentData() = default;

void CNewsContentData::Request() {}

void CNewsContentData::GetContent(CNewsContent& content) const
{
    content.m_strContent = m_content.m_strContent;
    content.m_nSpare1 = m_content.m_nSpare1;
    content.m_nSpare2 = m_content.m_nSpare2;
    content.m_nReceived = m_content.m_nReceived;
    content.m_nTotal = m_content.m_nTotal;
}

void CNewsContentData::Parse(CBuffer&) {}

void CNewsContentData::SetTitle(const CNewsTitle& title)
{
    m_title = title;
    m_bFailed = FALSE;
}

CString CNewsContentData::GetCachePath()
{
    // The type follows the root directly, so the root has to end in a backslash; type 100 and key
    // K give 100\K.dat under it. CreateDirectory makes one level at a time, hence the root first,
    // and it also fails when the folder exists, so its result is not looked at.
    const CString strRoot = GetNewsCachePath();
    ::CreateDirectory(strRoot, nullptr);
    CString strFolder;
    strFolder.Format("%s%d\\", strRoot.GetString(), m_title.m_nType);
    ::CreateDirectory(strFolder, nullptr);
    return strFolder + m_title.GetKey() + ".dat";
}

BOOL CNewsContentData::LoadCache()
{
    const CString strPath = GetCachePath();
    CFile file;
    if (!file.Open(strPath, CFile::modeRead))
        return FALSE;
    try
    {
        const ULONGLONG nLength = file.GetLength();
        // CString lengths and the two counters are int, so a file too big for them is refused
        // before memory is taken.
        if (nLength > 0x7FFFFFF0ULL)
            return FALSE;
        std::vector<char> bytes(static_cast<size_t>(nLength));
        // For an empty file Read is skipped, and the call succeeds with an empty body. The body is
        // replaced only after Read has returned, so a failed read leaves the old one.
        const UINT nRead =
            bytes.empty() ? 0 : file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        m_content.m_strContent = CString(bytes.data(), static_cast<int>(nRead));
        m_content.m_nReceived = m_content.m_nTotal = static_cast<int>(nRead);
        file.Abort();
    }
    catch (CException* e)
    {
        e->Delete();
        file.Abort();
        return FALSE;
    }
    return TRUE;
}

BOOL CNewsContentData::SaveCache()
{
    if (m_content.m_strContent.GetLength() < kMinCachedLength)
        return FALSE;
    const CString strPath = GetCachePath();
    // Taking off the 4 characters of ".dat" gives a temporary name beside the final one, K.tmp for
    // K.dat. A write that breaks off thus leaves no half body under the name LoadCache opens.
    CString strTemp = strPath.Left(strPath.GetLength() - 4) + ".tmp";
    CFile file;
    if (!file.Open(strTemp, CFile::modeCreate | CFile::modeWrite))
    {
        LogNewsLine("CNewsContentData", "body cache not written: " + strTemp);
        return FALSE;
    }
    BOOL bWritten = TRUE;
    try
    {
        file.Write(m_content.m_strContent.GetString(),
                   static_cast<UINT>(m_content.m_strContent.GetLength()));
        file.Close();
    }
    catch (CException* e)
    {
        e->Delete();
        file.Abort();
        bWritten = FALSE;
        // A full disk or a refused write: the body is still shown, only not kept.
        LogNewsLine("CNewsContentData", "body cache not written: " + strTemp);
    }
    // MoveFile refuses when the target exists; DeleteFile then clears the leftover, and after a
    // good move it finds nothing. The return value speaks of the write, not of the move.
    if (bWritten)
        ::MoveFile(strTemp, strPath); // an existing body stays
    ::DeleteFile(strTemp);
    return bWritten;
}

// ---------------------------------------------------------------------------------------------

CNewsContentData_Socket::CNewsContentData_Socket(IUpdateNewsContentDataListener* pListener)
    : CNewsContentData(pListener, 2)
{
}

CNewsContentData_Socket::~CNewsContentData_Socket()
{
    Cancel();
}

void CNewsContentData_Socket::Cancel()
{
    CDS_NetworkDataProxy* pRequest = m_pRequest;
    if (pRequest == nullptr)
        return;
    // Listener and target are cut before Release, since others may still hold the proxy and must
    // no longer reach this object, which may be in its destructor. Status 4 is also what ReadReply
    // returns for an ended request.
    m_pRequest = nullptr;
    pRequest->RemoveAllListener();
    pRequest->SetTarget(nullptr);
    pRequest->SetStatus(4);
    pRequest->Release();
}

void CNewsContentData_Socket::Request()
{
    Cancel();
    auto* pRequest = new CDS_NetworkDataProxy(this);
    pRequest->AddRef();
    pRequest->AddListener(this);
    pRequest->SetStatus(1);
    m_pRequest = pRequest;
    // The slot is shared, so a network made here serves later requests too. m_pRequest is set
    // before Send, so Cancel can find the request from then on and give back its reference.
    INetwork** ppNetwork = GetDSNetworkSlot();
    if (*ppNetwork == nullptr)
        *ppNetwork = INetwork::CreateNetwork(1);
    if (*ppNetwork != nullptr)
        (*ppNetwork)->Send(pRequest);
    else
        pRequest->Release();
}

WORD CNewsContentData_Socket::PacketOf(int nType)
{
    return nType < 800 ? kBodyPacket : PackedNewsPacket(nType);
}

namespace
{
// The first int of a packed body request and of its reply: the goods for type 800, else the
// value that stands for every goods.
constexpr int kNewsBodyAllGoods = 999999999;

int PackedBodyCheck(const CNewsTitle& title)
{
    return title.m_nType == 800 ? title.m_nOwnerId : kNewsBodyAllGoods;
}
} // namespace

BOOL CNewsContentData_Socket::WriteRequest(BYTE* pHead, CBuffer& buffer)
{
    const WORD wPacket = PacketOf(m_title.m_nType);
    if (wPacket == 0)
        return FALSE;
    if (m_title.m_nType < 800)
    {
        // ParseChunk reads these fields back from the reply in the same order and compares them
        // with the title, so the two must change together.
        buffer.WriteString("");
        buffer.WriteShort(m_title.m_nType);
        buffer.WriteInt(m_title.m_nOwnerId);
        buffer.WriteInt(m_title.m_nBodyPos);
        buffer.WriteInt(m_title.m_nBodyLen);
    }
    else
    {
        buffer.WriteInt(PackedBodyCheck(m_title));
        buffer.WriteInt(static_cast<int>(m_title.m_nNewsId));
    }
    // The packet number goes low byte first: 25301 is 0x62D5, so pHead[2] gets 0xD5 and pHead[3]
    // gets 0x62.
    pHead[2] = static_cast<BYTE>(wPacket & 0xFF);
    pHead[3] = static_cast<BYTE>(wPacket >> 8);
    return TRUE;
}

void CNewsContentData_Socket::Parse(CBuffer& reply)
{
    if (m_title.m_nType < 800)
        ParseChunk(reply);
    else
        ParsePacked(reply);
}

bool CNewsContentData_Socket::ParsePacked(CBuffer& reply)
{
    try
    {
        if (reply.ReadInt() != PackedBodyCheck(m_title))
            return false; // another request's reply
        const int nPacked = reply.ReadInt();
        if (nPacked <= 0 || static_cast<UINT>(nPacked) > reply.GetBufferLen())
        {
            LogNewsLine("CNewsContentData_Socket", "packed body length beyond the reply's bytes");
            return true;
        }
        CCompress unpacker;
        unpacker.SetInput(reply.GetBuffer(), nPacked);
        reply.SkipData(static_cast<UINT>(nPacked));
        if (!unpacker.Decompress() || unpacker.GetOutput() == nullptr ||
            unpacker.GetOutputLength() <= 0)
        {
            LogNewsLine("CNewsContentData_Socket", "packed body does not unpack");
            return true;
        }
        CBuffer body(8192, TRUE);
        body.Write(unpacker.GetOutput(), static_cast<UINT>(unpacker.GetOutputLength()));
        if (body.ReadByte() != 1)
            return true; // the server has no body for it
        // The three strings after the text are read before the body is replaced, so a reply cut in
        // one of them throws and the old body stays.
        CString strText = body.ReadString();
        body.ReadString();
        body.ReadString();
        body.ReadString();
        m_content.m_strContent = strText;
        SaveCache();
    }
    catch (int)
    {
        // A cut reply changes nothing.
    }
    // Reached after a cut reply too, so ReadReply ends the request in that case as well.
    return true;
}

void CNewsContentData_Socket::ParseChunk(CBuffer& reply)
{
    try
    {
        reply.ReadString();
        const int nType = reply.ReadShort();
        const int nOwner = reply.ReadInt();
        const int nPos = reply.ReadInt();
        const int nTotal = reply.ReadInt();
        if (nType != m_title.m_nType || nOwner != m_title.m_nOwnerId ||
            nPos != m_title.m_nBodyPos || nTotal != m_title.m_nBodyLen)
            return; // another item's body
        const int nOffset = reply.ReadInt();
        const int nLength = reply.ReadShort();
        m_nStatus = 2;
        m_content.m_nTotal = nTotal;
        CString& strText = m_content.m_strContent;
        // Offset 0 starts the body afresh, which also clears the text of an item held before.
        if (nOffset == 0)
            strText.Empty();
        // A chunk goes where the text has got to: one that starts inside the text replaces
        // what follows its offset, one past the end (a chunk missing before it) is dropped, so
        // the text never holds a gap or a repeated stretch.
        if (nOffset < 0 || nLength <= 0 || static_cast<long long>(nOffset) + nLength > nTotal ||
            nOffset > strText.GetLength())
        {
            m_content.m_nReceived = strText.GetLength();
            return;
        }
        std::vector<char> chunk(static_cast<size_t>(nLength));
        reply.Read(chunk.data(), static_cast<UINT>(nLength));
        // With a total of 100 and 60 bytes held, a chunk at offset 40 of length 30 leaves 70
        // bytes, while one at offset 80 was dropped above. The chunk is read in full before the
        // text is joined.
        strText = strText.Left(nOffset) + CString(chunk.data(), nLength);
        m_content.m_nReceived = strText.GetLength();
        // The int sum cannot overflow: the check above, done in long long, held it to nTotal. The
        // text now ends exactly there, so equality means that the whole body is present.
        if (nOffset + nLength == nTotal)
        {
            m_nStatus = 4;
            SaveCache();
        }
    }
    catch (int)
    {
        // A cut reply adds nothing.
    }
}

int CNewsContentData_Socket::ReadReply(const BYTE*, CBuffer& buffer)
{
    int nStatus = 2;
    if (m_title.m_nType < 800)
    {
        ParseChunk(buffer);
        nStatus = m_nStatus == 4 ? 4 : 2;
    }
    else if (ParsePacked(buffer))
        nStatus = 4; // one reply answers a packed body: the request ends

    // The listener is told after every reply, even one that was for another item or carried
    // nothing.
    if (m_pListener)
        m_pListener->OnNewsContentUpdated();
    return nStatus;
}

void CNewsContentData_Socket::OnSockDataRefreshed(CNetworkData*)
{
    if (m_pListener)
        m_pListener->OnNewsContentRefreshed();
}

// ---------------------------------------------------------------------------------------------

int NewsContentKindOf(int nType)
{
    // Types not listed, 800 among them, give 0, and CreateNewsContentData then returns null, which
    // its callers must expect. 802 goes over HTTP, unlike its listed 80x neighbours. A new type
    // under 2 is treated by the socket provider as chunked below 800 and as packed from 800 on.
    switch (nType)
    {
    case 100:
    case 101:
    case 102:
    case 801:
    case 803:
    case 804:
    case 805:
    case 806:
        return 2;
    case 700:
    case 701:
    case 706:
    case 707:
    case 710:
    case 802:
    case 900:
    case 1000:
        return 1;
    default:
        return 0;
    }
}

CNewsContentData* CreateNewsContentData(int nType, IUpdateNewsContentDataListener* pListener)
{
    switch (NewsContentKindOf(nType))
    {
    case 2:
        return new CNewsContentData_Socket(pListener);
    case 1:
        return new CNewsContentData_Http(pListener);
    default:
        return nullptr;
    }
}

} // namespace news
