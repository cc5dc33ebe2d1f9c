#include "core/quotes/ValueDataManager.h"

#include "core/quotes/ValueData.h"
#include "platform/wqc/Network.h"

#include <algorithm>

namespace
{

// Set while the service exists; callbacks destroyed after it (at exit) find it gone.
CValueDataManager* g_pManager = nullptr;

// How far ahead of the goods being told a push asks for the entries, their callback lists and
// the callbacks themselves.
constexpr size_t kValueEntryAhead = 12;
constexpr size_t kValueListAhead = 6;
constexpr size_t kValueCallbackAhead = 3;

// A whole market's push has moved every entry and callback list out of the caches by the time
// it is told (its own goods records pass through them), and an entry, its list and its callback
// are three loads one after the other. Told in request order, the goods to come are known: each
// step asks for the entry further ahead, the list of one nearer (whose entry came by now) and
// the callback of one nearer still, so that each is at hand when its goods comes. Inlined
// always: a function whose only effect is a prefetch counts as having none, and the compiler
// drops its calls before it would inline them.
template <typename Entries>
[[gnu::always_inline]] inline void ValueEntriesPrefetch(const Entries& entries, size_t nNext)
{
    const size_t n = entries.size();
    if (nNext + kValueEntryAhead < n)
        __builtin_prefetch(entries[nNext + kValueEntryAhead].get());
    if (nNext + kValueListAhead < n)
        __builtin_prefetch(entries[nNext + kValueListAhead]->m_arrCallback.data());
    if (nNext + kValueCallbackAhead < n)
    {
        const auto& list = entries[nNext + kValueCallbackAhead]->m_arrCallback;
        if (!list.empty())
            __builtin_prefetch(list.front());
    }
}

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
        return;
    }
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
    m_arrEntry.erase(std::remove_if(m_arrEntry.begin(), m_arrEntry.end(),
                                    [](const std::unique_ptr<CEntry>& p)
                                    { return p->m_arrCallback.empty(); }),
                     m_arrEntry.end());
}

void CValueDataManager::Clear()
{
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

void CValueDataManager::OnSockDataRefreshed(CNetworkData* pData)
{
    CDS_ValueData* pRequest = dynamic_cast<CDS_ValueData*>(pData);
    if (!pRequest)
        return;
    const std::vector<DWORD> arrUpdated = pRequest->m_arrUpdated;
    // The request lists the goods in the entries' order and pushes answer in it: the entry after
    // the last one found is tried before the index.
    size_t nNext = 0;
    for (DWORD dwID : arrUpdated)
    {
        // Who is to be called is fixed first; each one is checked again just before its call,
        // since an earlier callback may have removed (or destroyed) it.
        ValueEntriesPrefetch(m_arrEntry, nNext);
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
