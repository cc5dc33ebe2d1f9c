#pragma once
// news::CNewsBigEventProvider: the big events of one goods (results, placements, holder
// meetings ...) for the chart page's event marks and its event list. No source serves them yet:
// a request only notes the goods and empties the list, so the listener is told of no events. The
// page reads the list with GetTitles whenever the listener hears of a change.
#include "core/news/NewsTitleData.h"

namespace news
{

class CNewsBigEventProvider
{
public:
    explicit CNewsBigEventProvider(IUpdateNewsTitleDataListener* pListener) : m_pListener(pListener)
    {
    }
    virtual ~CNewsBigEventProvider() = default;
    CNewsBigEventProvider(const CNewsBigEventProvider&) = delete;
    CNewsBigEventProvider& operator=(const CNewsBigEventProvider&) = delete;

    // Asks for the goods' events; the earlier goods' events are dropped at once.
    virtual void RequestBigEvents(DWORD dwGoodsID)
    {
        m_dwGoodsID = dwGoodsID;
        ++m_nRequests;
        m_arTitles.RemoveAll();
    }
    // Empties the caller's array and inserts every event held.
    virtual void GetTitles(CSortArray<CNewsTitle>& arTitles) const
    {
        arTitles.RemoveAll();
        for (INT_PTR i = 0; i < m_arTitles.GetSize(); ++i)
            arTitles.Add(m_arTitles[i]);
    }
    // Takes a list for the goods asked for last and tells the listener; a list for another
    // goods is dropped.
    void SetEvents(DWORD dwGoodsID, const CSortArray<CNewsTitle>& arTitles)
    {
        if (dwGoodsID == 0 || dwGoodsID != m_dwGoodsID)
            return;
        m_arTitles.RemoveAll();
        for (INT_PTR i = 0; i < arTitles.GetSize(); ++i)
            m_arTitles.Add(arTitles[i]);
        if (m_pListener != nullptr)
            m_pListener->OnNewsTitleUpdated();
    }

    DWORD GetRequestedGoods() const { return m_dwGoodsID; }
    int GetRequestCount() const { return m_nRequests; }

private:
    IUpdateNewsTitleDataListener* m_pListener;
    CSortArray<CNewsTitle> m_arTitles{0};
    DWORD m_dwGoodsID = 0;
    int m_nRequests = 0;
};

} // namespace news
