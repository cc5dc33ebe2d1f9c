#include "core/quotes/ValueDataManager.h"

#include "core/quotes/ValueData.h"
#include "platform/wqc/Network.h"

#include <algorithm>

namespace
{

// Set while the service exists; callbacks destroyed after it (at exit) find it gone.
CValueDataManager* g_pManager = nullptr;

// How far ahead of the goods being told a push asks for its callback: each one is an object of
// its own, which a whole market's push has moved out of the caches by the time it is told.
constexpr size_t kValueCallbackAhead = 3;
// The told entries are made again for a push that names at least one in this many entries.
constexpr size_t kValueToldShare = 8;

} // namespace

IValueDataCallback::~IValueDataCallback()
{
    if (CValueDataManager* pManager = CValueDataManager::GetExisting())
        if (pManager->HasCallback(this))
            pManager->RemoveCallback(this);
}

CValueDataManager& CValueDataManager::GetInstance()
{
    static CValueDataManager manager;
    return manager;
}

CValueDataManager* CValueDataManager::GetExisting()
{
    return g_pManager;
}

CValueDataManager::CValueDataManager()
{
    if (!g_pManager)
        g_pManager = this;
}

CValueDataManager::~CValueDataManager()
{
    Clear();
    if (g_pManager == this)
        g_pManager = nullptr;
}

CValueDataManager::CEntry* CValueDataManager::FindEntry(DWORD dwGoodsID) const
{
    const auto it = m_index.find(dwGoodsID);
    return it != m_index.end() ? it->second : nullptr;
}

BOOL CValueDataManager::IsRegistered(DWORD dwGoodsID, const IValueDataCallback* pCallback) const
{
    const CEntry* p = FindEntry(dwGoodsID);
    return p && std::find(p->m_arrCallback.begin(), p->m_arrCallback.end(), pCallback) !=
                    p->m_arrCallback.end();
}

BOOL CValueDataManager::HasCallback(const IValueDataCallback* pCallback) const
{
    for (const auto& p : m_arrEntry)
        if (std::find(p->m_arrCallback.begin(), p->m_arrCallback.end(), pCallback) !=
            p->m_arrCallback.end())
            return TRUE;
    return FALSE;
}

void CValueDataManager::AddCallback(DWORD dwGoodsID, IValueDataCallback* pCallback)
{
    if (CEntry* p = FindEntry(dwGoodsID))
    {
        if (pCallback && std::find(p->m_arrCallback.begin(), p->m_arrCallback.end(), pCallback) ==
                             p->m_arrCallback.end())
            p->m_arrCallback.push_back(pCallback);
        EntriesChanged();
        return;
    }
    EntriesChanged();
    auto entry = std::make_unique<CEntry>();
    entry->m_dwGoodsID = dwGoodsID;
    if (pCallback)
        entry->m_arrCallback.push_back(pCallback);
    m_index[dwGoodsID] = entry.get();
    m_arrEntry.push_back(std::move(entry));
    SendRequest();
}

void CValueDataManager::RemoveCallback(IValueDataCallback* pCallback)
{
    EntriesChanged();
    for (auto it = m_arrEntry.rbegin(); it != m_arrEntry.rend(); ++it)
    {
        std::vector<IValueDataCallback*>& v = (*it)->m_arrCallback;
        auto found = std::find(v.rbegin(), v.rend(), pCallback);
        if (found != v.rend())
            v.erase(std::next(found).base());
    }
    RemoveEmptyEntries();
    SendRequest();
}

void CValueDataManager::RemoveGoodsCallback(DWORD dwGoodsID, IValueDataCallback* pCallback)
{
    EntriesChanged();
    if (CEntry* p = FindEntry(dwGoodsID))
    {
        std::vector<IValueDataCallback*>& v = p->m_arrCallback;
        auto found = std::find(v.rbegin(), v.rend(), pCallback);
        if (found != v.rend())
            v.erase(std::next(found).base());
    }
    RemoveEmptyEntries();
    SendRequest();
}

void CValueDataManager::RemoveEmptyEntries()
{
    for (const auto& p : m_arrEntry)
        if (p->m_arrCallback.empty())
            m_index.erase(p->m_dwGoodsID);
    const auto last =
        std::remove_if(m_arrEntry.begin(), m_arrEntry.end(),
                       [](const std::unique_ptr<CEntry>& p) { return p->m_arrCallback.empty(); });
    if (last == m_arrEntry.end())
        return;
    EntriesChanged();
    m_arrEntry.erase(last, m_arrEntry.end());
}

void CValueDataManager::Clear()
{
    EntriesChanged();
    m_arrTold.clear();
    m_arrTold.shrink_to_fit();
    m_index.clear();
    m_arrEntry.clear();
    CancelRequest();
}

void CValueDataManager::SetNetwork(INetwork* pNetwork)
{
    if (pNetwork != m_pNetwork)
        CancelRequest();
    m_pNetwork = pNetwork;
}

void CValueDataManager::CancelRequest()
{
    if (!m_pRequest)
        return;
    CDS_ValueData* pRequest = m_pRequest;
    m_pRequest = nullptr;
    pRequest->RemoveListener(this);
    pRequest->SetStatus(4);
    pRequest->Release();
}

void CValueDataManager::SendRequest()
{
    RemoveEmptyEntries();
    CancelRequest();
    if (!m_pNetwork || m_arrEntry.empty())
        return;
    if (m_pNetwork->GetState() != WQC_STATE_CONNECTED)
        return;
    m_pRequest = new CDS_ValueData;
    m_pRequest->AddRef();
    m_pRequest->AddListener(this);
    // The entries name each goods once: no need to look for a listed id.
    m_pRequest->ClearGoods();
    m_pRequest->m_arrGoodsID.reserve(m_arrEntry.size());
    for (const auto& p : m_arrEntry)
        m_pRequest->m_arrGoodsID.push_back(p->m_dwGoodsID);
    m_pRequest->SetStatus(1);
    m_pNetwork->Send(m_pRequest);
}

void CValueDataManager::MakeToldEntries()
{
    m_arrTold.resize(m_arrEntry.size());
    for (size_t i = 0; i < m_arrEntry.size(); ++i)
    {
        const CEntry& entry = *m_arrEntry[i];
        m_arrTold[i].m_dwGoodsID = entry.m_dwGoodsID;
        m_arrTold[i].m_pSole =
            entry.m_arrCallback.size() == 1 ? entry.m_arrCallback.front() : nullptr;
    }
    m_nToldChanges = m_nChanges;
}

void CValueDataManager::OnSockDataRefreshed(CNetworkData* pData)
{
    CDS_ValueData* pRequest = dynamic_cast<CDS_ValueData*>(pData);
    if (!pRequest)
        return;
    const std::vector<DWORD> arrUpdated = pRequest->m_arrUpdated;
    // The request lists the goods in the entries' order and pushes answer in it: the entry after
    // the last one found is tried before the index.
    size_t nNext = 0;
    // Made again only for a push that names a good part of the entries: it reads them all, and
    // a push of a few goods after a change finds them through the entries as well.
    if (m_nToldChanges != m_nChanges && arrUpdated.size() * kValueToldShare >= m_arrEntry.size())
        MakeToldEntries();
    for (DWORD dwID : arrUpdated)
    {
        // While nothing changed since the told entries were made, they are the entries.
        if (m_nToldChanges == m_nChanges && nNext < m_arrTold.size() &&
            m_arrTold[nNext].m_dwGoodsID == dwID && m_arrTold[nNext].m_pSole)
        {
            if (nNext + kValueCallbackAhead < m_arrTold.size())
                __builtin_prefetch(m_arrTold[nNext + kValueCallbackAhead].m_pSole);
            m_arrTold[nNext++].m_pSole->OnValueDataChanged(dwID);
            continue;
        }
        // Who is to be called is fixed first; each one is checked again just before its call,
        // since an earlier callback may have removed (or destroyed) it.
        const CEntry* p = nullptr;
        if (nNext < m_arrEntry.size() && m_arrEntry[nNext]->m_dwGoodsID == dwID)
            p = m_arrEntry[nNext++].get();
        else
            p = FindEntry(dwID);
        if (!p)
            continue;
        if (p->m_arrCallback.size() == 1)
        {
            // The common case: one window per goods, called without a copy of the list.
            IValueDataCallback* pCallback = p->m_arrCallback.front();
            pCallback->OnValueDataChanged(dwID);
            continue;
        }
        const std::vector<IValueDataCallback*> arrCall(p->m_arrCallback.rbegin(),
                                                       p->m_arrCallback.rend());
        for (IValueDataCallback* pCallback : arrCall)
            if (IsRegistered(dwID, pCallback))
                pCallback->OnValueDataChanged(dwID);
    }
}
