#include "quotes/overview/BlockIndexReport.h"

#include "core/base/DrawRoutines.h"
#include "core/base/ShellServices.h"
#include "core/text/CodePage.h"
#include "core/text/JsonRoutines.h"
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

constexpr const char* kRequestPaths[2] = {
    "/softservices/DataServices/IndexZP/3070102?_r=%d",
    "/softservices/DataServices/IndexSP/3070102?_r=%d",
};

// The tags the cleaner takes out, in this order.
constexpr const char* kCleanTags[] = {
    "html", "head", "title", "body", "form",  "div",    "ul",       "li",    "br",   "h1",
    "h2",   "h3",   "h4",    "h5",   "h6",    "strong", "a",        "b",     "p",    "u",
    "i",    "meta", "link",  "img",  "input", "span",   "textarea", "label", "font",
};

constexpr int kArrowCursorSlot = 0;
constexpr int kHandCursorSlot = 8;

std::string UpperAscii(std::string_view s)
{
    std::string out(s);
    for (char& ch : out)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    return out;
}

// Every span from a start marker to the next end marker after it goes, both markers included.
// A start marker without a later end marker leaves the rest as it is.
void RemoveSpans(std::string& text, std::string_view start, std::string_view end)
{
    if (text.empty())
        return;
    std::string out;
    size_t pos = 0;
    for (;;)
    {
        const size_t i = text.find(start, pos);
        if (i == std::string::npos)
            break;
        const size_t j = text.find(end, i + start.size());
        if (j == std::string::npos)
            break;
        out.append(text, pos, i - pos);
        pos = j + end.size();
    }
    if (pos == 0)
        return;
    out.append(text, pos, std::string::npos);
    text.swap(out);
}

void RemoveAll(std::string& text, std::string_view marker)
{
    if (text.empty())
        return;
    std::string out;
    size_t pos = 0;
    for (size_t i; (i = text.find(marker, pos)) != std::string::npos; pos = i + marker.size())
        out.append(text, pos, i - pos);
    if (pos == 0)
        return;
    out.append(text, pos, std::string::npos);
    text.swap(out);
}

// A removal with its markers as given, then again in upper case when that makes a difference.
void RemoveSpansBothCases(std::string& text, std::string_view start, std::string_view end)
{
    RemoveSpans(text, start, end);
    const std::string upperStart = UpperAscii(start), upperEnd = UpperAscii(end);
    if (upperStart != start || upperEnd != end)
        RemoveSpans(text, upperStart, upperEnd);
}

void RemoveAllBothCases(std::string& text, std::string_view marker)
{
    RemoveAll(text, marker);
    const std::string upper = UpperAscii(marker);
    if (upper != marker)
        RemoveAll(text, upper);
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    std::string out;
    size_t pos = 0;
    for (size_t i; (i = text.find(from, pos)) != std::string::npos; pos = i + from.size())
    {
        out.append(text, pos, i - pos);
        out.append(to);
    }
    if (pos == 0)
        return;
    out.append(text, pos, std::string::npos);
    text.swap(out);
}

// Tabs become four blanks and full-width blanks two, walking the text by characters: a
// full-width blank's bytes A1 A1 may also be the second byte of one character and the first of
// the next, which must stay.
void WidenBlanks(std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0x81 && b <= 0xFE && i + 1 < text.size())
        {
            if (b == 0xA1 && static_cast<unsigned char>(text[i + 1]) == 0xA1)
                out.append("  ");
            else
                out.append(text, i, 2);
            ++i;
        }
        else if (b == '\t')
            out.append("    ");
        else
            out.push_back(static_cast<char>(b));
    }
    text.swap(out);
}

// Lines of blanks only lose their blanks; the line breaks stay.
void EmptyBlankLines(std::string& text)
{
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    for (;;)
    {
        const size_t eol = text.find("\r\n", pos);
        const size_t end = eol == std::string::npos ? text.size() : eol;
        if (text.find_first_not_of(' ', pos) < end)
            out.append(text, pos, end - pos);
        if (eol == std::string::npos)
            break;
        out.append("\r\n");
        pos = eol + 2;
    }
    text.swap(out);
}

// Runs of line breaks become one.
void FoldLineBreaks(std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
    {
        if (text.compare(i, 2, "\r\n") == 0 && out.size() >= 2 &&
            out.compare(out.size() - 2, 2, "\r\n") == 0)
        {
            i += 2;
            continue;
        }
        out.push_back(text[i]);
        ++i;
    }
    text.swap(out);
}

void ReadDateKey(const CString& strDate, long long& llDay, long long& llTime)
{
    llDay = llTime = 0;
    if (strDate.IsEmpty())
        return;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    std::sscanf(strDate.GetString(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    llDay = y * 10000LL + mo * 100LL + d;
    llTime = h * 10000LL + mi * 100LL + s;
}

// The first element of an answer; null when the answer is no array or an empty one.
const Json::Value& FirstElement(const Json::Value& root)
{
    static const Json::Value s_null;
    return root.isArray() && root.size() > 0 ? root[0u] : s_null;
}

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
    CancelRequests();
}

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
    str.Format(kRequestPaths[nRequest == REQUEST_CLOSING ? 1 : 0], static_cast<int>(dwTick));
    return str;
}

int CBlockIndexReport::SetGoods(DWORD dwGoodsID)
{
    const int nResult = CBlockWnd::SetGoods(dwGoodsID);
    if (!m_bCycleStarted && ::IsWindow(m_hWnd))
        _RequestData();
    return nResult;
}

void CBlockIndexReport::_RequestData()
{
    if (!::IsWindow(m_hWnd))
        return;
    m_bCycleStarted = TRUE;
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
        if (!IHttpClient::Get(strUrls[i], this, &dwId))
            dwId = 0;
        m_requests[i].dwId = dwId;
    }
}

CString CBlockIndexReport::ReadAnswerDate(const CString& strAnswer)
{
    CString strDate;
    Json::Value root;
    if (strAnswer.IsEmpty() || !ParseJson(strAnswer, root))
        return strDate;
    GetJsonString("CDate", strDate, FirstElement(root));
    return strDate;
}

int CBlockIndexReport::ChooseAnswer(const Request& morning, const Request& closing)
{
    long long llDay0 = 0, llTime0 = 0, llDay1 = 0, llTime1 = 0;
    ReadDateKey(morning.strDate, llDay0, llTime0);
    ReadDateKey(closing.strDate, llDay1, llTime1);
    const bool bMorningOlder = llDay0 < llDay1 || (llDay0 == llDay1 && llTime0 < llTime1);
    bool bMorning;
    if (bMorningOlder)
        bMorning = closing.strAnswer.IsEmpty() && !morning.strAnswer.IsEmpty();
    else
        bMorning = !morning.strAnswer.IsEmpty() || closing.strAnswer.IsEmpty();
    return bMorning ? REQUEST_MORNING : REQUEST_CLOSING;
}

void CBlockIndexReport::OnHttpData(DWORD dwRequestId, const char* pData, int nLength, LPVOID)
{
    int k = -1;
    for (int i = 0; i < 2; ++i)
        if (dwRequestId != 0 && m_requests[i].dwId == dwRequestId)
            k = i;
    if (k < 0)
        return;
    Request& r = m_requests[k];
    r.dwId = 0;
    r.strAnswer = pData && nLength > 0 ? CString(pData, nLength) : CString();
    ConvertCodePage(r.strAnswer, CP_UTF8, CP_ACP);
    r.strDate = ReadAnswerDate(r.strAnswer);
    r.bAnswered = TRUE;
    if (!m_requests[REQUEST_MORNING].bAnswered || !m_requests[REQUEST_CLOSING].bAnswered)
        return;
    const int nChosen = ChooseAnswer(m_requests[REQUEST_MORNING], m_requests[REQUEST_CLOSING]);
    ShowAnswer(m_requests[nChosen].strAnswer);
}

void CBlockIndexReport::OnHttpError(DWORD dwRequestId, int, LPCSTR, LPVOID)
{
    for (Request& r : m_requests)
        if (dwRequestId != 0 && r.dwId == dwRequestId)
            r.dwId = 0;
}

CString CBlockIndexReport::ShortDate(const CString& strDate, int nYear)
{
    CString strYear;
    strYear.Format("%04d-", nYear);
    CString strShort = strDate;
    if (strShort.Replace(strYear, "") > 0)
    {
        strShort.Trim();
        if (strShort.GetLength() == 4)
            strShort.Insert(2, '-');
    }
    return strShort;
}

void CBlockIndexReport::ShowAnswer(const CString& strAnswer)
{
    Json::Value root;
    if (ParseJson(strAnswer, root))
    {
        const Json::Value& item = FirstElement(root);
        CString strDate, strTitle, strBody;
        GetJsonString("CDate", strDate, item);
        GetJsonString("Title1", strTitle, item);
        GetJsonString("Content", strBody, item);
        m_strDate = ShortDate(strDate, CurrentYear());
        m_strTitle = strTitle;
        m_strBody = CleanHtml(strBody);
    }
    if (::IsWindow(m_hWnd))
        Invalidate(TRUE);
}

CString CBlockIndexReport::CleanHtml(const CString& strHtml)
{
    std::string text(strHtml.GetString(), static_cast<size_t>(strHtml.GetLength()));
    RemoveSpansBothCases(text, "<!", ">");
    RemoveSpansBothCases(text, "<script ", "</script>");
    RemoveSpansBothCases(text, "<style ", "</style>");
    ReplaceAll(text, "&nbsp;", " ");
    for (const char* pszTag : kCleanTags)
    {
        const std::string tag(pszTag);
        RemoveSpansBothCases(text, "<" + tag + " ", ">");
        RemoveAllBothCases(text, "<" + tag + ">");
        RemoveAllBothCases(text, "</" + tag + ">");
    }
    WidenBlanks(text);
    EmptyBlankLines(text);
    FoldLineBreaks(text);
    return CString(text.data(), static_cast<int>(text.size()));
}

CString CBlockIndexReport::ArticleHtml(const CString& strBody)
{
    // The text came from the web: what the cleaner left of markup is shown, never run. The
    // three characters are single bytes below 0x40, never the second byte of a GBK character.
    CString strEscaped = strBody;
    strEscaped.Replace("&", "&amp;");
    strEscaped.Replace("<", "&lt;");
    strEscaped.Replace(">", "&gt;");
    CString strHtml = "<p>" + strEscaped + "</p>";
    strHtml.Replace("\r\n", "</p><p>");
    strHtml.Replace("<p>　　", "<p>");
    return strHtml;
}

void CBlockIndexReport::OpenArticle()
{
    if (m_strTitle.IsEmpty() && m_strBody.IsEmpty())
        return;
    CDlgNewsContent* pReader = CDlgNewsContent::GetInstance();
    if (pReader == nullptr)
        return;
    CString strDate = m_strDate;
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
    if (nBytesUsed < nLength)
        return TRUE;
    if (!bLastLineEllipsis)
        return FALSE;
    // The wrapping routine counts its last line, drawn in half the width with an ellipsis, as
    // wholly used: that line cut the text when it holds a further line break or does not fit.
    CString strLast = m_strBody.Mid(nLength - nLastLineBytes);
    strLast.TrimRight("\r\n");
    if (strLast.IsEmpty())
        return FALSE;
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
    m_rcLink.SetRectEmpty();
    if (m_strTitle.IsEmpty() && m_strBody.IsEmpty())
    {
        DrawNoDataText(m_hWnd, pDC, rc);
        pDC->SetBkMode(nOldMode);
        return;
    }
    if (!m_strTitle.IsEmpty())
    {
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
            const BOOL bCut =
                IsBodyCut(pDC, rcBody, n == rcBody.Height() / L, nBytesUsed, nLastLineBytes);
            const int nDateWidth = m_strDate.GetLength() * w;
            const int nRoomLeft = rcBody.Width() - nLastLineBytes * GetDigitFontSize("smallint").cx;
            if (n < rcBody.Height() / L && nRoomLeft < nDateWidth)
                ++n;
            CRect rcDate(rcBody.left, rcBody.top, rcBody.right, rcBody.top + n * L - h / 2);
            if (CFont* pFont = GetSkinFont("smalltext"))
                pDC->SelectObject(pFont);
            pDC->SetTextColor(ReportSkinColor("text"));
            pDC->DrawText(m_strDate, &rcDate, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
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
                if (rcLink.left < nLineEnd && nLineEnd + nLinkWidth <= nDateLeft - 4)
                    rcLink.OffsetRect(nLineEnd - rcLink.left, 0);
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
        if (m_bShow)
            Refresh();
    }
    else if (message == WM_DESTROY)
    {
        KillTimer(INDEXREPORT_TIMER);
        CancelRequests();
    }
    return CBlockWnd::WindowProc(message, wParam, lParam);
}

CBlockWnd* NewBlockIndexReport(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockIndexReport(pPage, pItem);
}
