#include "core/news/NewsTitleData.h"

#include "core/base/ShellServices.h"
#include "core/wire/NetworkDataProxy.h"
#include "core/text/TextRoutines.h"
#include "platform/wqc/Buffer.h"
#include "platform/wqc/Network.h"

namespace news
{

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
    Cancel();
}

void CNewsTitleData_Socket::Request(CBuffer& params)
{
    if (m_nType >= 100 && m_nType <= 102)
    {
        try
        {
            m_nId = params.ReadInt();
            m_nStart = params.ReadShort();
            m_nCount = params.ReadShort();
        }
        catch (int)
        {
            // A short parameter buffer keeps what it held.
        }
    }
    INetwork** ppNetwork = GetDSNetworkSlot();
    if (*ppNetwork == nullptr)
        *ppNetwork = INetwork::CreateNetwork(1);
    if (*ppNetwork == nullptr || (*ppNetwork)->GetState() != WQC_STATE_CONNECTED)
    {
        Cancel();
        m_arTitles.RemoveAll();
        if (m_pListener)
            m_pListener->OnNewsTitleUpdated();
        return;
    }
    Cancel();
    m_wStatus = 0;
    auto* pRequest = new CDS_NetworkDataProxy(this);
    // The creation reference goes to the connection; this one is the provider's.
    pRequest->AddRef();
    pRequest->AddListener(this);
    pRequest->SetStatus(1);
    m_pRequest = pRequest;
    (*ppNetwork)->Send(pRequest);
}

void CNewsTitleData_Socket::Cancel()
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

BOOL CNewsTitleData_Socket::WriteRequest(BYTE* pHead, CBuffer& buffer)
{
    if (m_nType >= 800)
        return FALSE; // the packed lists are not asked for here
    buffer.WriteString("");
    buffer.WriteShort(m_nType);
    buffer.WriteInt(m_nId);
    buffer.WriteShort(m_nStart);
    buffer.WriteShort(m_nCount);
    pHead[2] = static_cast<BYTE>(kListPacket & 0xFF);
    pHead[3] = static_cast<BYTE>(kListPacket >> 8);
    return TRUE;
}

void CNewsTitleData_Socket::Parse(CBuffer& reply)
{
    m_wStatus = 2;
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
        if (nTotal < m_nCount)
            m_nCount = nTotal;
        const int nItems = reply.ReadWord();
        if (cClear == 1)
            m_arTitles.RemoveAll();
        for (int i = 0; i < nItems; ++i)
        {
            CNewsTitle item;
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
            if (cKind == 2)
                item.m_strUrl = reply.ReadString();
            item.m_strDateTime.Format("%04d-%02d-%02d %02d:%02d:%02d", item.m_nDate / 10000,
                                      item.m_nDate / 100 % 100, item.m_nDate % 100,
                                      item.m_nTime / 10000, item.m_nTime / 100 % 100,
                                      item.m_nTime % 100);
            item.GetKey();
            m_arTitles.Add(item);
        }
        if (m_arTitles.GetSize() >= m_nCount)
            m_wStatus = 4;
    }
    catch (int)
    {
        // A cut reply: the items read so far stay, and the list waits for more.
    }
}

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
