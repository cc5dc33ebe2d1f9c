#include "core/news/NewsContent.h"

#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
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
}

CString CNewsContentData::GetCachePath()
{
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
        if (nLength > 0x7FFFFFF0ULL)
            return FALSE;
        std::vector<char> bytes(static_cast<size_t>(nLength));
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
    CString strTemp = strPath.Left(strPath.GetLength() - 4) + ".tmp";
    CFile file;
    if (!file.Open(strTemp, CFile::modeCreate | CFile::modeWrite))
        return FALSE;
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
    }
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
    INetwork** ppNetwork = GetDSNetworkSlot();
    if (*ppNetwork == nullptr)
        *ppNetwork = INetwork::CreateNetwork(1);
    if (*ppNetwork != nullptr)
        (*ppNetwork)->Send(pRequest);
    else
        pRequest->Release();
}

BOOL CNewsContentData_Socket::WriteRequest(BYTE* pHead, CBuffer& buffer)
{
    if (m_title.m_nType >= 800)
        return FALSE; // the packed bodies are not asked for here
    buffer.WriteString("");
    buffer.WriteShort(m_title.m_nType);
    buffer.WriteInt(m_title.m_nOwnerId);
    buffer.WriteInt(m_title.m_nBodyPos);
    buffer.WriteInt(m_title.m_nBodyLen);
    pHead[2] = static_cast<BYTE>(kBodyPacket & 0xFF);
    pHead[3] = static_cast<BYTE>(kBodyPacket >> 8);
    return TRUE;
}

void CNewsContentData_Socket::Parse(CBuffer& reply)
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
        strText = strText.Left(nOffset) + CString(chunk.data(), nLength);
        m_content.m_nReceived = strText.GetLength();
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
    Parse(buffer);
    const int nStatus = m_nStatus == 4 ? 4 : 2;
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

CNewsContentData* CreateNewsContentData(int nType, IUpdateNewsContentDataListener* pListener)
{
    switch (nType)
    {
    case 100:
    case 101:
    case 102:
        return new CNewsContentData_Socket(pListener);
    default:
        // The web bodies and the packed socket bodies have no provider yet.
        return nullptr;
    }
}

} // namespace news
