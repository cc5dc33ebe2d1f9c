/*
 * Fetches news lists over the shared data-server connection and keeps them in the provider's
 * sorted array. Request reads the parameters and sends a proxy object with this provider as its
 * target; WriteRequest fills the packet, and ReadReply has a reply parsed by ParseList or
 * ParsePacked and then tells the listener. m_wStatus carries the outcome: 2 leaves the request
 * open, 4 ends it. After a lost link the same parameters are sent again. The listener may delete
 * the provider while it is told, so no member is touched after such a call.
 */
#include "core/news/NewsTitleData.h"

#include "core/base/ShellServices.h"
#include "core/news/NewsLog.h"
#include "core/text/Compress.h"
#include "core/wire/NetworkDataProxy.h"
#include "core/text/TextRoutines.h"
#include "platform/wqc/Buffer.h"
#include "platform/wqc/Network.h"

#include <utility>
#include <vector>

namespace news
{

WORD PackedNewsPacket(int nType)
{
    switch (nType)
    {
    // These two types share one packet number, so the number alone does not tell which list a
    // reply belongs to.
    case 800:
    case 803:
        return 28801;
    case 801:
        return 32001;
    case 802:
        return 32101;
    case 804:
        return 32301;
    case 805:
        return 32401;
    case 806:
        return 32501;
    default:
        return 0;
    }
}

CNewsTitleData::CNewsTitleData(IUpdateNewsTitleDataListener* pListener, int nKind, int nType)
    : m_nKind(nKind), m_nType(nType), m_pListener(pListener)
{
}

CNewsTitleData::~CNewsTitleData() = default;

void CNewsTitleData::Request(CBuffer&) {}

void CNewsTitleData::Parse(CBuffer&) {}

void CNewsTitleData::GetTitles(CSortArray<CNewsTitle>& arTitles)
{
    arTitles.RemoveAll();
    for (INT_PTR i = 0; i < m_arTitles.GetSize(); ++i)
        arTitles.Add(m_arTitles[i]);
}

void CNewsTitleData::Cancel() {}

// ---------------------------------------------------------------------------------------------

CNewsTitleData_Socket::CNewsTitleData_Socket(IUpdateNewsTitleDataListener* pListener, int nType)
    : CNewsTitleData(pListener, 2, nType)
{
}

CNewsTitleData_Socket::~CNewsTitleData_Socket()
{
    // The connection holds a reference of its own and can keep the proxy longer than this object
    // lives, so the proxy must lose its pointers to the provider here.
    Cancel();
}

WORD CNewsTitleData_Socket::PacketOf(int nType)
{
    return nType < 800 ? kListPacket : PackedNewsPacket(nType);
}

void CNewsTitleData_Socket::Request(CBuffer& params)
{
    // The reads follow the layout of the caller's buffer: int, short, short for the list types,
    // one int for 800, nothing for 801 to 806. Values read before a short buffer throws are kept.
    try
    {
        if (IsListType())
        {
            m_nId = params.ReadInt();
            m_nStart = params.ReadShort();
            m_nCount = params.ReadShort();
        }
        else if (m_nType == 800)
            m_nId = params.ReadInt();
    }
    catch (int)
    {
        // A short parameter buffer keeps what it held.
    }
    // The slot is shared: a connection made here stays in it for whoever uses the slot next.
    INetwork** ppNetwork = GetDSNetworkSlot();
    if (*ppNetwork == nullptr)
        *ppNetwork = INetwork::CreateNetwork(1);
    if (*ppNetwork == nullptr || (*ppNetwork)->GetState() != WQC_STATE_CONNECTED)
    {
        // The old request goes first, so that a late reply to it cannot fill the list that is
        // emptied here.
        Cancel();
        m_arTitles.RemoveAll();
        if (m_pListener)
            m_pListener->OnNewsTitleUpdated();
        return;
    }
    Send(*ppNetwork);
}

// Replaces the request: the old one is cancelled first, so the provider has at most one.
// m_pRequest is set before the proxy is handed over, so that Cancel finds it from then on.
void CNewsTitleData_Socket::Send(INetwork* pNetwork)
{
    Cancel();
    m_wStatus = 0;
    auto* pRequest = new CDS_NetworkDataProxy(this);
    // The creation reference goes to the connection; this one is the provider's.
    pRequest->AddRef();
    pRequest->AddListener(this);
    pRequest->SetStatus(1);
    m_pRequest = pRequest;
    pNetwork->Send(pRequest);
}

void CNewsTitleData_Socket::Cancel()
{
    CDS_NetworkDataProxy* pRequest = m_pRequest;
    if (pRequest == nullptr)
        return;
    // The member is cleared before the proxy is touched, so a nested Cancel returns at once.
    // Listener and target go before the status changes, so the provider hears nothing of its own
    // cancelling; Release comes last because the proxy may end with it.
    m_pRequest = nullptr;
    pRequest->RemoveAllListener();
    pRequest->SetTarget(nullptr);
    pRequest->SetStatus(4);
    pRequest->Release();
}

void CNewsTitleData_Socket::OnLinkLost()
{
    // The old request ended with its link; a new one waits in the connection's queue and is
    // written once a link is up again, so that the list subscribes anew by itself.
    Cancel();
    m_wStatus = 0;
    // Without a connection object nothing is queued, but the list is still emptied and the
    // listener told.
    INetwork* pNetwork = *GetDSNetworkSlot();
    if (pNetwork != nullptr)
        Send(pNetwork);
    m_arTitles.RemoveAll();
    // Last: the listener may let the provider go.
    if (m_pListener)
        m_pListener->OnNewsTitleUpdated();
}

BOOL CNewsTitleData_Socket::WriteRequest(BYTE* pHead, CBuffer& buffer)
{
    const WORD wPacket = PacketOf(m_nType);
    // Returning FALSE here leaves head and buffer untouched.
    if (wPacket == 0)
        return FALSE;
    if (IsListType())
    {
        buffer.WriteString("");
        buffer.WriteShort(m_nType);
        buffer.WriteInt(m_nId);
        buffer.WriteShort(m_nStart);
        buffer.WriteShort(m_nCount);
    }
    else
    {
        // ParsePacked expects this same value back at the start of the reply; both places must
        // choose it alike.
        buffer.WriteInt(m_nType == 800 ? m_nId : kAllGoods);
        buffer.WriteInt(0);
    }
    // The packet number goes in low byte first: 25201 is 0x6271, so byte 2 gets 0x71 and byte 3
    // gets 0x62.
    pHead[2] = static_cast<BYTE>(wPacket & 0xFF);
    pHead[3] = static_cast<BYTE>(wPacket >> 8);
    return TRUE;
}

void CNewsTitleData_Socket::Parse(CBuffer& reply)
{
    // Set before parsing, so that every early return in the parsers leaves the request open. Only
    // ParseList raises it to 4; a packed list stays at 2 and can be replaced by a later reply.
    m_wStatus = 2;
    if (IsListType())
        ParseList(reply);
    else
        ParsePacked(reply);
}

namespace
{
// The fewest bytes of one 25201 item (empty title, no link text) and of one packed 80x item
// (five empty texts): a count that needs more than the bytes present is a damaged reply.
constexpr UINT kMinListItemBytes = 1 + 2 + 4 + 4 + 2 + 4 + 4 + 4;
constexpr UINT kMinPackedItemBytes = 4 + 5 * 2;

CString NewsTypeText(const char* pszWhat, int nType)
{
    CString str;
    str.Format("%s (type %d)", pszWhat, nType);
    return str;
}
} // namespace

void CNewsTitleData_Socket::ParseList(CBuffer& reply)
{
    // The server sends the oldest first: the items are gathered and merged in at once.
    std::vector<CNewsTitle> batch;
    bool bWhole = false;
    try
    {
        reply.ReadString();
        const int nType = reply.ReadShort();
        const int nGoodsID = reply.ReadInt();
        // A reply for another list (the user moved on): wait for the matching one.
        if (nType != m_nType || nGoodsID != m_nId)
            return;
        const BYTE cClear = reply.ReadByte();
        const short nTotal = reply.ReadShort();
        const int nItems = reply.ReadWord();
        // An item takes at least 25 bytes, so a count of 100 needs 2500. The test comes before the
        // clear flag is obeyed, so a refused reply leaves the old items in place.
        if (static_cast<UINT>(nItems) * kMinListItemBytes > reply.GetBufferLen())
        {
            LogNewsLine("CNewsTitleData_Socket",
                        NewsTypeText("item count beyond the reply's bytes", m_nType));
            return;
        }
        // Without this a short list would never complete: with 200 asked for and 120 on the
        // server, 120 items are enough.
        if (nTotal < m_nCount)
            m_nCount = nTotal;
        // 1 starts the list afresh; with any other value the items are merged into those already
        // held.
        if (cClear == 1)
            m_arTitles.RemoveAll();
        batch.reserve(static_cast<size_t>(nItems));
        for (int i = 0; i < nItems; ++i)
        {
            // The item joins the batch before its fields are read, so when a read throws, the last
            // element is the unfinished one that the handler drops.
            CNewsTitle& item = batch.emplace_back();
            const BYTE cKind = reply.ReadByte();
            reply.ReadShort();
            item.m_nType = m_nType;
            item.m_nDate = reply.ReadInt();
            item.m_nTime = reply.ReadInt();
            item.m_strTitle = reply.ReadString();
            TrimHalfDbcsChar(item.m_strTitle);
            item.m_nBodyPos = reply.ReadInt();
            item.m_nBodyLen = reply.ReadInt();
            item.m_nOwnerId = reply.ReadInt();
            // The link text is present only for this kind; reading it for another would shift all
            // the items after it.
            if (cKind == 2)
                item.m_strUrl = reply.ReadString();
            // Date 20240305 and time 93007 give "2024-03-05 09:30:07", the form that SplitDateTime
            // reads and the ordering compares. It must stand before GetKey, which digests it.
            item.m_strDateTime.Format("%04d-%02d-%02d %02d:%02d:%02d", item.m_nDate / 10000,
                                      item.m_nDate / 100 % 100, item.m_nDate % 100,
                                      item.m_nTime / 10000, item.m_nTime / 100 % 100,
                                      item.m_nTime % 100);
            item.GetKey();
        }
        bWhole = true;
    }
    catch (int)
    {
        // A cut reply: the items read whole so far stay, and the list waits for more.
        if (!batch.empty())
            batch.pop_back();
    }
    AddTitles(m_arTitles, std::move(batch));
    // Completion counts what the array holds over all replies, not the items of this one, and a
    // cut reply does not complete the list even when the count is reached.
    if (bWhole && m_arTitles.GetSize() >= m_nCount)
        m_wStatus = 4;
}

void CNewsTitleData_Socket::ParsePacked(CBuffer& reply)
{
    const char* const pszWho = "CNewsTitleData_Socket";
    std::vector<CNewsTitle> batch;
    try
    {
        const int nCheck = reply.ReadInt();
        // A reply that does not carry back the value sent belongs to another request and is passed
        // over without a log line.
        if (nCheck != (m_nType == 800 ? m_nId : kAllGoods))
            return;
        const int nPacked = reply.ReadInt();
        if (nPacked <= 0 || static_cast<UINT>(nPacked) > reply.GetBufferLen())
        {
            LogNewsLine(pszWho, NewsTypeText("packed length beyond the reply's bytes", m_nType));
            return;
        }
        CCompress unpacker;
        unpacker.SetInput(reply.GetBuffer(), nPacked);
        reply.SkipData(static_cast<UINT>(nPacked));
        if (!unpacker.Decompress() || unpacker.GetOutput() == nullptr ||
            unpacker.GetOutputLength() <= 0)
        {
            LogNewsLine(pszWho, NewsTypeText("packed list does not unpack", m_nType));
            return;
        }
        CBuffer list;
        // The unpacked bytes get a buffer of their own, so that they are read with the same calls,
        // and the same throw at their end, as a plain reply.
        list.Write(unpacker.GetOutput(), static_cast<UINT>(unpacker.GetOutputLength()));
        const BYTE cError = list.ReadByte();
        if (cError != 0)
        {
            CString strWhat;
            strWhat.Format("error code %d", cError);
            LogNewsLine(pszWho, NewsTypeText(strWhat, m_nType));
            return;
        }
        list.ReadShort();
        const int nItems = list.ReadInt();
        // The product is taken in 64 bits: 400,000,000 items of 14 bytes make 5,600,000,000, which
        // would wrap in 32 bits and could pass the test.
        if (nItems < 0 || static_cast<UINT64>(nItems) * kMinPackedItemBytes > list.GetBufferLen())
        {
            LogNewsLine(pszWho, NewsTypeText("item count beyond the packed bytes", m_nType));
            return;
        }
        // Emptied only once the header has passed every check; the refusals above keep the old
        // items.
        m_arTitles.RemoveAll();
        batch.reserve(static_cast<size_t>(nItems));
        for (int i = 0; i < nItems; ++i)
        {
            CNewsTitle& item = batch.emplace_back();
            item.m_nType = m_nType;
            // The packed items carry no owner, so the id held by the provider stands in; it enters
            // both the key and the equality test.
            item.m_nOwnerId = m_nId;
            item.m_nNewsId = list.ReadDWord();
            item.m_strTitle = list.ReadString();
            TrimHalfDbcsChar(item.m_strTitle);
            item.m_strDateTime = list.ReadString();
            item.m_strExtra = list.ReadString();
            // Two more texts belong to each item and are read only to reach the next one.
            list.ReadString();
            list.ReadString();
            item.GetKey();
        }
    }
    catch (int)
    {
        // A cut list: the items read whole so far stay.
        if (!batch.empty())
            batch.pop_back();
    }
    AddTitles(m_arTitles, std::move(batch));
}

// Returns the status to the connection. A reply that does not complete the list is reported as an
// update even when Parse refused it, so the listener may find unchanged items.
int CNewsTitleData_Socket::ReadReply(const BYTE*, CBuffer& buffer)
{
    if (m_pListener == nullptr)
        return 4; // nobody to tell: the request ends
    Parse(buffer);
    const WORD wStatus = m_wStatus;
    // The listener may let the provider go while it is told: nothing of it is read afterwards.
    if (wStatus == 4)
        m_pListener->OnNewsTitleCompleted();
    else
        m_pListener->OnNewsTitleUpdated();
    return wStatus;
}

void CNewsTitleData_Socket::OnSockDataRefreshed(CNetworkData*) {}

} // namespace news
