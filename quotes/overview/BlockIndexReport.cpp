/*
 * Fetches two commentaries over HTTP, picks one and draws it with its date and, when the text is
 * cut, a link to the whole. _RequestData starts a timer, and each Refresh drops the pending
 * requests and sends a new pair. OnHttpData stores the answers by request id and hands one to
 * ShowAnswer only when both are in, so a failed request leaves the old text in place. Draw works
 * out the link's rectangle, which the mouse handlers then test. Parsing and cleaning are left to
 * the indexcommentary functions.
 */
#include "quotes/overview/BlockIndexReport.h"

#include "core/base/DrawRoutines.h"
#include "core/base/ShellServices.h"
#include "core/text/CodePage.h"
#include "core/net/IndexCommentary.h"
#include "platform/win/kernel/Time.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/app/UAClient.h"
#include "shell/usercenter/WebPageHosts.h"
#include "ui/dialogs/DlgNewsContent.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <string_view>

IMPLEMENT_DYNAMIC(CBlockIndexReport, CBlockWnd)

namespace blockindexreport
{

// Indexed by REQUEST_MORNING and REQUEST_CLOSING, so the order must follow that enum.
constexpr const char* kRequestPaths[2] = {
    "/softservices/DataServices/IndexZP/3070102?_r=%d",
    "/softservices/DataServices/IndexSP/3070102?_r=%d",
};

constexpr int kArrowCursorSlot = 0;
constexpr int kHandCursorSlot = 8;

// A slot the skin leaves empty falls back to the system's hand or arrow.
void SetReportCursor(int nSlot)
{
    HCURSOR hCursor = GetSkinCursorSlot(nSlot);
    if (!hCursor)
        hCursor = ::LoadCursor(nullptr, nSlot == kHandCursorSlot ? IDC_HAND : IDC_ARROW);
    ::SetCursor(hCursor);
}

COLORREF ReportSkinColor(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

int CurrentYear()
{
    return CTime::GetCurrentTime().GetYear();
}

} // namespace blockindexreport

using namespace blockindexreport;

CBlockIndexReport::CBlockIndexReport(CPage* pPage, CPageItem* pItem) : CBlockWnd(pPage, pItem) {}

CBlockIndexReport::~CBlockIndexReport()
{
    // This object is the callback of its pending requests, so they are cancelled before it goes.
    CancelRequests();
}

// Setting the ids to 0 also makes OnHttpData and OnHttpError ignore a late call for a cancelled
// request.
void CBlockIndexReport::CancelRequests()
{
    for (Request& r : m_requests)
        if (r.dwId != 0)
        {
            IHttpClient::CancelHttpRequest(r.dwId);
            r.dwId = 0;
        }
}

CString CBlockIndexReport::RequestPath(int nRequest, DWORD dwTick)
{
    CString str;
    // The tick count makes the address differ from one cycle to the next; an index other than
    // REQUEST_CLOSING gets the morning path.
    str.Format(kRequestPaths[nRequest == REQUEST_CLOSING ? 1 : 0], static_cast<int>(dwTick));
    return str;
}

int CBlockIndexReport::SetGoods(DWORD dwGoodsID)
{
    const int nResult = CBlockWnd::SetGoods(dwGoodsID);
    // Later goods do not restart the cycle. Without a window the flag stays FALSE, so the next
    // call tries again.
    if (!m_bCycleStarted && ::IsWindow(m_hWnd))
        _RequestData();
    return nResult;
}

void CBlockIndexReport::_RequestData()
{
    if (!::IsWindow(m_hWnd))
        return;
    m_bCycleStarted = TRUE;
    // The old timer is dropped first, so the full period counts from this refresh.
    KillTimer(INDEXREPORT_TIMER);
    Refresh();
    SetTimer(INDEXREPORT_TIMER, INDEXREPORT_PERIOD_MS, nullptr);
}

void CBlockIndexReport::Refresh()
{
    CancelRequests();
    const DWORD dwTick = ::GetTickCount();
    const CString strHost = GetDataServicesHost();
    CString strUrls[2];
    // Both slots are emptied before either request goes out, so an answer of this cycle cannot be
    // paired with one left from the last.
    for (int i = 0; i < 2; ++i)
    {
        strUrls[i] = strHost + RequestPath(i, dwTick);
        m_requests[i].bAnswered = FALSE;
        m_requests[i].strAnswer.Empty();
        m_requests[i].strDate.Empty();
    }
    for (int i = 0; i < 2; ++i)
    {
        DWORD dwId = 0;
        // A request that could not start keeps id 0 and stays unanswered, so this cycle changes
        // nothing and the next timer tick tries again.
        if (!IHttpClient::Get(strUrls[i], this, &dwId))
            dwId = 0;
        m_requests[i].dwId = dwId;
    }
}

CString CBlockIndexReport::ReadAnswerDate(const CString& strAnswer)
{
    return indexcommentary::ReadAnswerDate(strAnswer);
}

int CBlockIndexReport::ChooseAnswer(const Request& morning, const Request& closing)
{
    return indexcommentary::ChoosesMorning(morning.strAnswer, morning.strDate, closing.strAnswer,
                                           closing.strDate)
               ? REQUEST_MORNING
               : REQUEST_CLOSING;
}

void CBlockIndexReport::OnHttpData(DWORD dwRequestId, const char* pData, int nLength, LPVOID)
{
    int k = -1;
    // Id 0 marks an idle slot and must not match; an id found in neither slot belongs to an
    // earlier cycle and is dropped.
    for (int i = 0; i < 2; ++i)
        if (dwRequestId != 0 && m_requests[i].dwId == dwRequestId)
            k = i;
    if (k < 0)
        return;
    Request& r = m_requests[k];
    r.dwId = 0;
    // An empty answer still counts as answered, so it does not hold back the other one.
    r.strAnswer = pData && nLength > 0 ? CString(pData, nLength) : CString();
    // The conversion comes before the date is read, because the stored text is parsed and drawn in
    // the ANSI code page from here on.
    ConvertCodePage(r.strAnswer, CP_UTF8, CP_ACP);
    r.strDate = ReadAnswerDate(r.strAnswer);
    r.bAnswered = TRUE;
    if (!m_requests[REQUEST_MORNING].bAnswered || !m_requests[REQUEST_CLOSING].bAnswered)
        return;
    const int nChosen = ChooseAnswer(m_requests[REQUEST_MORNING], m_requests[REQUEST_CLOSING]);
    ShowAnswer(m_requests[nChosen].strAnswer);
}

// bAnswered stays FALSE, so even if the other request succeeds OnHttpData stops at its check for
// both.
void CBlockIndexReport::OnHttpError(DWORD dwRequestId, int, LPCSTR, LPVOID)
{
    for (Request& r : m_requests)
        if (dwRequestId != 0 && r.dwId == dwRequestId)
            r.dwId = 0;
}

CString CBlockIndexReport::ShortDate(const CString& strDate, int nYear)
{
    return indexcommentary::ShortDate(strDate, nYear);
}

void CBlockIndexReport::ShowAnswer(const CString& strAnswer)
{
    indexcommentary::Commentary commentary;
    // The three members are replaced together or not at all: an answer that cannot be read leaves
    // the shown commentary standing.
    if (indexcommentary::ReadCommentary(strAnswer, CurrentYear(), commentary))
    {
        m_strDate = commentary.strDate;
        m_strTitle = commentary.strTitle;
        m_strBody = commentary.strBody;
    }
    if (::IsWindow(m_hWnd))
        Invalidate(TRUE);
}

CString CBlockIndexReport::CleanHtml(const CString& strHtml)
{
    return indexcommentary::CleanHtml(strHtml);
}

CString CBlockIndexReport::ArticleHtml(const CString& strBody)
{
    return indexcommentary::ArticleHtml(strBody);
}

void CBlockIndexReport::OpenArticle()
{
    if (m_strTitle.IsEmpty() && m_strBody.IsEmpty())
        return;
    CDlgNewsContent* pReader = CDlgNewsContent::GetInstance();
    if (pReader == nullptr)
        return;
    CString strDate = m_strDate;
    // Five characters are the short form without a year: in 2013 "07-30" becomes "2013-07-30".
    // Other lengths are passed on as they are.
    if (strDate.GetLength() == 5)
    {
        CString strYear;
        strYear.Format("%04d-", CurrentYear());
        strDate = strYear + strDate;
    }
    pReader->ShowArticle(m_strTitle, strDate, ArticleHtml(m_strBody));
}

BOOL CBlockIndexReport::IsBodyCut(CDC* pDC, const CRect& rcBody, BOOL bLastLineEllipsis,
                                  int nBytesUsed, int nLastLineBytes) const
{
    const int nLength = m_strBody.GetLength();
    // Bytes left over prove a cut. Otherwise only a last line drawn with an ellipsis can hide
    // text, which the rest examines.
    if (nBytesUsed < nLength)
        return TRUE;
    if (!bLastLineEllipsis)
        return FALSE;
    // The wrapping routine counts its last line, drawn in half the width with an ellipsis, as
    // wholly used: that line cut the text when it holds a further line break or does not fit.
    CString strLast = m_strBody.Mid(nLength - nLastLineBytes);
    // Trailing line breaks hide nothing, so they must not count as a further line.
    strLast.TrimRight("\r\n");
    if (strLast.IsEmpty())
        return FALSE;
    // With a body 400 wide the last line has 200: a remainder measuring 230 was cut, one of 180
    // was not.
    return strLast.Find("\r\n") >= 0 || pDC->GetTextExtent(strLast).cx > rcBody.Width() / 2;
}

void CBlockIndexReport::Draw(CDC* pDC)
{
    CBlockWnd::Draw(pDC);
    CRect rc;
    GetClientRect(&rc);
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    const COLORREF clrOld = pDC->GetTextColor();
    CFont* pOldFont = pDC->GetCurrentFont();
    // Emptied before each drawing and set again only where a link is painted, so a click cannot
    // hit a link that is gone.
    m_rcLink.SetRectEmpty();
    if (m_strTitle.IsEmpty() && m_strBody.IsEmpty())
    {
        // Neither font nor text colour has changed yet, so the background mode alone is restored
        // on this way out.
        DrawNoDataText(m_hWnd, pDC, rc);
        pDC->SetBkMode(nOldMode);
        return;
    }
    if (!m_strTitle.IsEmpty())
    {
        // LButtonUp tests this same band for header clicks; keep the two equal.
        CRect rcHeader(rc.left + 1, rc.top + 1, rc.right, rc.top + 39);
        pDC->FillSolidRect(&rcHeader, ReportSkinColor("gridselback"));
        if (CFont* pFont = GetSkinFont("largetextb"))
            pDC->SelectObject(pFont);
        pDC->SetTextColor(ReportSkinColor("stockname"));
        pDC->DrawText(m_strTitle, &rcHeader,
                      DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
    DrawSolidLine(pDC, 0, rc.top + 40, rc.right, rc.top + 40, ReportSkinColor("border_line_light"));
    const CRect rcBody(rc.left + 10, rc.top + 63, rc.right - 10, rc.bottom - 20);
    const CSize szA = GetDigitFontSize("normalint");
    const int h = szA.cy, w = szA.cx;
    // One and a half digit heights per line, 24 for h = 16. The check for L > 0 below protects the
    // divisions by it.
    const int L = h + h / 2;
    if (!m_strBody.IsEmpty() && L > 0)
    {
        if (CFont* pFont = GetSkinFont("normaltext"))
            pDC->SelectObject(pFont);
        pDC->SetTextColor(ReportSkinColor("title"));
        int nBytesUsed = 0, nLastLineBytes = 0;
        int n = DrawWrappedText(pDC, m_strBody, rcBody, L, nBytesUsed, nLastLineBytes);
        if (n > 0)
        {
            // As many lines as the body can hold means that the last one was drawn in the ellipsis
            // form.
            const BOOL bCut =
                IsBodyCut(pDC, rcBody, n == rcBody.Height() / L, nBytesUsed, nLastLineBytes);
            const int nDateWidth = m_strDate.GetLength() * w;
            // Estimates whether the date fits behind the last line. With a body 400 wide and
            // digits 7 wide, 52 bytes leave 36; a date of 40 then moves to the next line, if there
            // is one.
            const int nRoomLeft = rcBody.Width() - nLastLineBytes * GetDigitFontSize("smallint").cx;
            if (n < rcBody.Height() / L && nRoomLeft < nDateWidth)
                ++n;
            // Ends at the foot of line n's text, without the spacing below: with h = 16 and n = 3,
            // 72 - 8 = 64, which is 2 * 24 + 16.
            CRect rcDate(rcBody.left, rcBody.top, rcBody.right, rcBody.top + n * L - h / 2);
            if (CFont* pFont = GetSkinFont("smalltext"))
                pDC->SelectObject(pFont);
            pDC->SetTextColor(ReportSkinColor("text"));
            pDC->DrawText(m_strDate, &rcDate, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
            // Measured while the date's font is still selected; the link's font comes next.
            const int nDateLeft = rcBody.right - pDC->GetTextExtent(m_strDate).cx;
            if (bCut)
            {
                const int nRight = rcBody.right - nDateWidth - 16;
                CRect rcLink(nRight - 4 * w, rcDate.bottom - h, nRight, rcDate.bottom);
                if (CFont* pFont = GetSkinFont("normaltext"))
                    pDC->SelectObject(pFont);
                // The cut last line takes half the width: the link starts after it where the
                // date leaves room, so that neither is drawn over the other.
                const int nLinkWidth = pDC->GetTextExtent(CString("详细")).cx;
                const int nLineEnd = rcBody.left + rcBody.Width() / 2 + 4;
                // In a body from 10 to 160 with w = 8 and a five-character date, the link starts
                // at 72 but the cut line ends at 89. It moves to 89 if a link 32 wide still ends 4
                // short of the date.
                if (rcLink.left < nLineEnd && nLineEnd + nLinkWidth <= nDateLeft - 4)
                    rcLink.OffsetRect(nLineEnd - rcLink.left, 0);
                // Keeps the underline and the clickable area no wider than the text.
                rcLink.right = std::min<int>(rcLink.right, rcLink.left + nLinkWidth);
                pDC->SetTextColor(INDEXREPORT_LINK_COLOR);
                CRect rcText = rcLink;
                pDC->DrawText(CString("详细"), &rcText, DT_SINGLELINE | DT_NOPREFIX);
                DrawSolidLine(pDC, rcLink.left, rcLink.bottom - 2, rcLink.right, rcLink.bottom - 2,
                              INDEXREPORT_LINK_COLOR);
                m_rcLink = rcLink;
            }
        }
    }
    if (pOldFont)
        pDC->SelectObject(pOldFont);
    pDC->SetTextColor(clrOld);
    pDC->SetBkMode(nOldMode);
}

void CBlockIndexReport::MouseMove(UINT, CPoint pt)
{
    SetReportCursor(!m_strBody.IsEmpty() && m_rcLink.PtInRect(pt) ? kHandCursorSlot
                                                                  : kArrowCursorSlot);
}

void CBlockIndexReport::LButtonDown(UINT, CPoint pt)
{
    if (!m_strBody.IsEmpty() && m_rcLink.PtInRect(pt) && ::IsWindow(m_hWnd))
        SetCapture();
}

void CBlockIndexReport::LButtonUp(UINT, CPoint pt)
{
    if (::IsWindow(m_hWnd) && ::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    CRect rc;
    GetClientRect(&rc);
    // An empty rectangle contains no point, so this fails whenever Draw painted no link.
    if (m_rcLink.PtInRect(pt))
    {
        CountUserAction(INDEXREPORT_USAGE_DETAIL, 0);
        OpenArticle();
    }
    else if (CRect(rc.left + 1, rc.top + 1, rc.right, rc.top + 39).PtInRect(pt))
        CountUserAction(INDEXREPORT_USAGE_HEADER, 0);
}

LRESULT CBlockIndexReport::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == INDEXREPORT_TIMER)
    {
        // The timer keeps running while the block is hidden, but nothing is fetched until a tick
        // finds it shown.
        if (m_bShow)
            Refresh();
    }
    else if (message == WM_DESTROY)
    {
        // Done while the window still exists, since the timer belongs to it; the message then goes
        // on to the base class.
        KillTimer(INDEXREPORT_TIMER);
        CancelRequests();
    }
    return CBlockWnd::WindowProc(message, wParam, lParam);
}

CBlockWnd* NewBlockIndexReport(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockIndexReport(pPage, pItem);
}
