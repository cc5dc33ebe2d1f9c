#pragma once
// The web news lists: each provider asks one outside service (hosts in NewsHosts.h) with one
// GET and decodes its own reply shape. A reply is taken only from the request outstanding, and
// a new request cancels that one, so that no late answer of an earlier goods lands in the list
// and none reaches a provider that is gone. A reply that is no JSON or not of its shape, and an
// HTTP error, keep the list as it was (one log line): a passing outage does not read as "no
// news". A reply that parses and holds no items empties the list.
#include "core/news/NewsTitleData.h"
#include "platform/wqc/HttpClient.h"

namespace news
{

class CNewsTitleData_Http : public CNewsTitleData, public IHttpClientCallback
{
public:
    CNewsTitleData_Http(IUpdateNewsTitleDataListener* pListener, int nType);
    // Cancels every request still outstanding.
    ~CNewsTitleData_Http() override;

    // Reads the reply text written as one string and decodes it as a reply would be.
    void Parse(CBuffer& reply) override;
    // Cancels every request still outstanding; the items stay.
    void Cancel() override;

    // IHttpClientCallback
    void OnHttpData(DWORD dwRequestId, const char* pData, int nLength, LPVOID pUserData) override;
    void OnHttpError(DWORD dwRequestId, int nCode, LPCSTR lpszMessage, LPVOID pUserData) override;

    DWORD GetRequestId() const { return m_dwRequestId; }

protected:
    // Cancels the outstanding request and starts a GET of the address, with the time stamp of
    // AddTimeStampParam when asked; FALSE when nothing could be started.
    BOOL SendGet(const CString& strUrl, bool bTimeStamp = true);
    // The text of a reply decoded into arTitles (empty, descending); false when it is not of
    // the service's shape, with what is wrong in strWhy.
    virtual bool Decode(const CString& strText, CSortArray<CNewsTitle>& arTitles,
                        CString& strWhy) = 0;
    // A reply to the outstanding request: decoded into the list, which the listener hears of;
    // a refused text keeps the list.
    virtual void OnReply(const CString& strText);
    // A request that failed; the list stays.
    virtual void OnFailure(DWORD dwRequestId, const CString& strWhy);
    // The name in log lines.
    virtual const char* GetName() const = 0;
    // Decodes and, when the text is taken, replaces the items; false when refused.
    bool DecodeInto(const CString& strText);
    // Item fields every web list shares: the type, the source tag and the key.
    void AddItem(CSortArray<CNewsTitle>& arTitles, CNewsTitle& item, const char* pszTag) const;

    DWORD m_dwRequestId = 0;
};

// The first half of the day's headlines (type 701, the parent brand's finance-news API): the
// index of ids, then the items of at most the first count ids.
class CNewsTitleData_VexoFocus : public CNewsTitleData_Http
{
public:
    explicit CNewsTitleData_VexoFocus(IUpdateNewsTitleDataListener* pListener);
    ~CNewsTitleData_VexoFocus() override;
    // Reads the 16-bit most ids to ask for and asks for the index.
    void Request(CBuffer& params) override;
    void Cancel() override;
    void OnHttpData(DWORD dwRequestId, const char* pData, int nLength, LPVOID pUserData) override;
    void OnHttpError(DWORD dwRequestId, int nCode, LPCSTR lpszMessage, LPVOID pUserData) override;

    DWORD GetSecondRequestId() const { return m_dwSecondId; }

protected:
    bool Decode(const CString& strText, CSortArray<CNewsTitle>& arTitles, CString& strWhy) override;
    const char* GetName() const override { return "CNewsTitleData_VexoFocus"; }

private:
    void OnIndex(const CString& strText);

    DWORD m_dwSecondId = 0;
};

// The maker's news list of one type id ("/news/newslist.ashx", type 706: its headlines).
class CNewsTitleData_WQFocus : public CNewsTitleData_Http
{
public:
    explicit CNewsTitleData_WQFocus(IUpdateNewsTitleDataListener* pListener);
    // Reads the 16-bit count of items wanted.
    void Request(CBuffer& params) override;

protected:
    CNewsTitleData_WQFocus(IUpdateNewsTitleDataListener* pListener, int nType,
                           const char* pszPathFormat);
    bool Decode(const CString& strText, CSortArray<CNewsTitle>& arTitles, CString& strWhy) override;
    const char* GetName() const override { return "CNewsTitleData_WQFocus"; }

private:
    const char* m_pszPathFormat;
};

// The maker's company news (type 802, "/news/NewsList.ashx"), decoded as its headlines.
class CNewsTitleData_WQCompany : public CNewsTitleData_WQFocus
{
public:
    explicit CNewsTitleData_WQCompany(IUpdateNewsTitleDataListener* pListener);

protected:
    const char* GetName() const override { return "CNewsTitleData_WQCompany"; }
};

// The day's headlines as the factory gives type 701: the two halves side by side, each telling
// the listener on its own. Its own kind and type are 0.
class CNewsTitleData_Focus : public CNewsTitleData
{
public:
    explicit CNewsTitleData_Focus(IUpdateNewsTitleDataListener* pListener);
    // The same parameters to both halves: each reads its own 16-bit count.
    void Request(CBuffer& params) override;
    // The first half's items, then the second's.
    void GetTitles(CSortArray<CNewsTitle>& arTitles) override;
    void Cancel() override;

    CNewsTitleData_VexoFocus& GetFirstHalf() { return m_vexo; }
    CNewsTitleData_WQFocus& GetSecondHalf() { return m_wq; }

private:
    CNewsTitleData_VexoFocus m_vexo;
    CNewsTitleData_WQFocus m_wq;
};

// A stock's news (type 700, the parent brand's stock-news pages) of a Shanghai or Shenzhen
// goods.
class CNewsTitleData_Stock : public CNewsTitleData_Http
{
public:
    explicit CNewsTitleData_Stock(IUpdateNewsTitleDataListener* pListener);
    // Reads the int goods id; another market, or goods 0, sends nothing and keeps the items.
    void Request(CBuffer& params) override;

protected:
    bool Decode(const CString& strText, CSortArray<CNewsTitle>& arTitles, CString& strWhy) override;
    const char* GetName() const override { return "CNewsTitleData_Stock"; }
};

// The lists of the watchlist's goods ("自选股" of "自定义板块"): the same code list within
// 3 s is asked for once.
class CNewsTitleData_Watchlist : public CNewsTitleData_Http
{
public:
    static constexpr DWORD kRepeatMs = 2999;

    // "sh%06ld,"/"sz%06ld," of the watchlist's Shanghai and Shenzhen goods in ascending id
    // order, without the last comma; empty when it has none.
    static CString WatchlistCodes(bool bIndexesWhenEmpty);
    // The goods id of a code text ("sh" or "sz" and digits), else the default.
    static int GoodsOfCode(const CString& strCode, int nDefault);

    const CString& GetLastCodes() const { return m_strLastCodes; }

protected:
    CNewsTitleData_Watchlist(IUpdateNewsTitleDataListener* pListener, int nType);
    // True when the codes are to be sent now (first time, changed, or over 2,999 ms since the
    // last); the codes and the tick count are then stored.
    bool TakeCodes(const CString& strCodes);
    // Owner and short name of an item from its code text.
    void SetOwner(CNewsTitle& item, const CString& strCode) const;

private:
    CString m_strLastCodes;
    DWORD m_dwLastTick = 0;
    bool m_bSent = false;
};

// The watchlist's news (type 707, the stock-news pages).
class CNewsTitleData_ZXXW : public CNewsTitleData_Watchlist
{
public:
    explicit CNewsTitleData_ZXXW(IUpdateNewsTitleDataListener* pListener);
    // Ignores the parameters; an empty watchlist empties the list and tells the listener.
    void Request(CBuffer& params) override;

protected:
    bool Decode(const CString& strText, CSortArray<CNewsTitle>& arTitles, CString& strWhy) override;
    const char* GetName() const override { return "CNewsTitleData_ZXXW"; }
};

// The watchlist's announcements (type 710, the stock-app API); an empty watchlist asks for
// those of sh000001 and sz399001.
class CNewsTitleData_ZXGG : public CNewsTitleData_Watchlist
{
public:
    explicit CNewsTitleData_ZXGG(IUpdateNewsTitleDataListener* pListener);
    void Request(CBuffer& params) override;

protected:
    bool Decode(const CString& strText, CSortArray<CNewsTitle>& arTitles, CString& strWhy) override;
    const char* GetName() const override { return "CNewsTitleData_ZXGG"; }
};

} // namespace news
