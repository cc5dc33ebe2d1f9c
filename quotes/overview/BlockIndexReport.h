#pragma once
// CBlockIndexReport ("blockindexreport"): the day's written commentary on the index market, on
// the market overview page. Every five minutes it asks the data-services host (a setting, see
// shell/usercenter/WebPageHosts.h) for the morning and the closing commentary over HTTP, shows the newer one
// (title, as much of the cleaned text as fits, its date) once both have answered, and opens the
// whole text in the news reader when "详细" is clicked.
//
// Answers: a UTF-8 JSON array whose first element holds the strings "CDate" ("2013-07-30
// 08:40:00"), "Title1" and "Content" (HTML). A cycle with a failed request shows nothing new.
#include "platform/wqc/HttpClient.h"
#include "platform/wqframe/Page.h"

#define INDEXREPORT_TIMER 2000
#define INDEXREPORT_PERIOD_MS 300000
// Usage actions: the header band clicked, the "详细" link clicked.
#define INDEXREPORT_USAGE_HEADER 1904
#define INDEXREPORT_USAGE_DETAIL 1905
// The link's colour.
#define INDEXREPORT_LINK_COLOR RGB(0, 160, 255)

class CBlockIndexReport : public CBlockWnd, public IHttpClientCallback
{
    DECLARE_DYNAMIC(CBlockIndexReport)
public:
    enum
    {
        REQUEST_MORNING = 0,
        REQUEST_CLOSING = 1,
    };
    // One of the two requests of a cycle.
    struct Request
    {
        DWORD dwId = 0; // pending request, 0 when none
        CString strAnswer;
        CString strDate;
        BOOL bAnswered = FALSE;
    };

    CBlockIndexReport(CPage* pPage = nullptr, CPageItem* pItem = nullptr);
    ~CBlockIndexReport() override;

    // The first goods the page hands over starts the cycle (the commentary follows no goods).
    int SetGoods(DWORD dwGoodsID) override;
    // Restarts the cycle: both requests now, then every five minutes.
    void _RequestData() override;
    void Draw(CDC* pDC) override;
    void MouseMove(UINT nFlags, CPoint pt) override;
    void LButtonDown(UINT nFlags, CPoint pt) override;
    void LButtonUp(UINT nFlags, CPoint pt) override;

    void OnHttpData(DWORD dwRequestId, const char* pData, int nLength, LPVOID pUserData) override;
    void OnHttpError(DWORD dwRequestId, int nCode, LPCSTR lpszMessage, LPVOID pUserData) override;

    // Cancels what is pending and asks for both commentaries again.
    void Refresh();
    // Opens the shown commentary in the news reader.
    void OpenArticle();

    // The path and query of a request ("_r" the tick count).
    static CString RequestPath(int nRequest, DWORD dwTick);
    // The markup of a commentary's body taken out, blanks and empty lines folded.
    static CString CleanHtml(const CString& strHtml);
    // The date as shown: the current year's "YYYY-" taken out, "MMDD" written "MM-DD".
    static CString ShortDate(const CString& strDate, int nYear);
    // The "CDate" of an answer; empty when it has none or is no JSON.
    static CString ReadAnswerDate(const CString& strAnswer);
    // Which answer a cycle shows: the newer, the morning one on a tie, never an empty one over
    // one with text.
    static int ChooseAnswer(const Request& morning, const Request& closing);
    // The body as the reader's HTML: the text escaped, its lines made paragraphs.
    static CString ArticleHtml(const CString& strBody);

    // ---- State, read by tests ----
    CString m_strTitle;
    CString m_strBody;
    CString m_strDate;
    CRect m_rcLink;
    Request m_requests[2];

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void ShowAnswer(const CString& strAnswer);
    // Whether the drawn lines left part of the body out.
    BOOL IsBodyCut(CDC* pDC, const CRect& rcBody, BOOL bLastLineEllipsis, int nBytesUsed,
                   int nLastLineBytes) const;
    void CancelRequests();
    BOOL m_bCycleStarted = FALSE;
};

CBlockWnd* NewBlockIndexReport(CPage* pPage, CPageItem* pItem);
