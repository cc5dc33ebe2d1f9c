#pragma once
// news::CNewsBigEventProvider: the big events of one goods (results, placements, holder
// meetings ...) for the chart page's event marks and its event list, from the maker's data
// service ("/temdata/sddv2/msgeval_v2/msgeval_v2<code>.json", UTF-8 JSON). The page asks with
// RequestBigEvents whenever its goods changes and reads the list with GetTitles when the
// listener hears of a change. The same goods is asked again only after 100 minutes; another
// goods drops the events held at once, so that no goods shows another's events.
#include "core/news/NewsHttpData.h"

namespace news
{

class CNewsBigEventProvider : public CNewsTitleData_Http
{
public:
    // The same goods is not asked again within this time.
    static constexpr DWORD kRepeatMs = 6000000;

    explicit CNewsBigEventProvider(IUpdateNewsTitleDataListener* pListener);

    // Nothing: the page asks with RequestBigEvents.
    void Request(CBuffer& params) override;
    // Asks for the goods' events unless the same goods was asked for within 100 minutes.
    virtual void RequestBigEvents(DWORD dwGoodsID);
    // Takes a list for the goods asked for last and tells the listener; a list for another
    // goods is dropped.
    void SetEvents(DWORD dwGoodsID, const CSortArray<CNewsTitle>& arTitles);

    // The document link of an event on the data service, by message type.
    static CString MakeEventLink(int nMsgType, int nNewsId);

    DWORD GetRequestedGoods() const { return static_cast<DWORD>(m_nId); }
    // Requests sent so far.
    int GetRequestCount() const { return m_nRequests; }

protected:
    bool Decode(const CString& strText, CSortArray<CNewsTitle>& arTitles, CString& strWhy) override;
    const char* GetName() const override { return "CNewsBigEventProvider"; }

private:
    DWORD m_dwLastTick = 0;
    int m_nRequests = 0;
};

} // namespace news
