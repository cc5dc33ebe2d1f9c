/*
 * Shows one news body as paged plain text with a page counter and two scroll bars. SetNewsTitle
 * leads to RequestContent, which takes the body from the cache or requests it; either way
 * OnUpdateNewsContent splits it into m_arLines. LayoutScrollBars sets m_nLinesPerPage, from which
 * UpdateVScroll derives m_nLastFirstLine, so it has to run first. Keys, bar messages and the wheel
 * move m_nFirstLine and m_nHOffset within their limits, and Draw paints from these.
 */
#include "quotes/f10/BlockF10.h"

#include "core/base/ShellServices.h"
#include "platform/win/controls/Controls.h"
#include "platform/wqframe/ResourceManager.h"
#include "quotes/f10/NewsBoilerplate.h"

#include <algorithm>
#include <new>

IMPLEMENT_DYNAMIC(CBlockF10, CBlockWnd)

BEGIN_MESSAGE_MAP(CBlockF10, CBlockWnd)
ON_WM_CREATE()
ON_WM_VSCROLL()
ON_WM_HSCROLL()
END_MESSAGE_MAP()

namespace blockf10
{

// Bar control ids: the text block has no other children.
constexpr UINT kVScrollID = static_cast<UINT>(-1);
constexpr UINT kHScrollID = static_cast<UINT>(-2);

// Rounds up: 65 lines at 20 a page make 4 pages, 60 make 3, and no lines still count as one page.
// nPerPage must be above 0, which the minimum of 1 in LinesThatFit secures.
int PageCount(int nLines, int nPerPage)
{
    return nLines <= 0 ? 1 : (nLines + nPerPage - 1) / nPerPage;
}

// The whole lines that fit under the page counter in a client height: the counter's line with
// 4 pixels above it and 6 below, and 6 pixels at the bottom. A page holds no more, so that its
// last line is never cut by the block's edge nor followed by a part of the next page's first.
int LinesThatFit(int nHeight, int nLineHeight)
{
    // A height of 300 with lines of 12 gives 272 / 12 = 22. A height of 20 gives 0, raised to 1
    // because the page size is used as a divisor.
    return std::max((nHeight - nLineHeight - 16) / nLineHeight, 1);
}

} // namespace blockf10

CBlockF10::CBlockF10(CPage* pPage, CPageItem* pItem) : CBlockWnd(pPage, pItem)
{
    const CSize size = GetDigitFontSize("normalint");
    // Without a measured height the member's default of 12 stays.
    if (size.cy > 0)
        m_nLineHeight = size.cy;
}

// The provider holds this block as its listener, so it is deleted before the window goes. The
// window is destroyed here, while both bars, members of this class, still exist.
CBlockF10::~CBlockF10()
{
    DeleteProvider();
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

CBlockWnd* NewBlockF10(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockF10(pPage, pItem);
}

void CBlockF10::DeleteProvider()
{
    delete m_pProvider;
    m_pProvider = nullptr;
}

int CBlockF10::CharWidth() const
{
    const int cx = GetDigitFontSize("normalint").cx;
    return cx > 0 ? cx : 7;
}

BOOL CBlockF10::IsBarVisible(const CXScrollBar& bar) const
{
    // Tests the bar's own style bit; IsWindowVisible would also say no while a parent is hidden.
    return ::IsWindow(bar.GetSafeHwnd()) && (bar.GetStyle() & WS_VISIBLE) != 0;
}

int CBlockF10::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CBlockWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    // Both bars start with empty rectangles; LayoutScrollBars places them and decides which one
    // shows.
    m_vScroll.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(0, 0, 0, 0), this,
                     blockf10::kVScrollID);
    m_hScroll.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, blockf10::kHScrollID);
    return 0;
}

void CBlockF10::OnSkinChanged()
{
    if (!::IsWindow(m_hWnd))
        return;
    CBlockWnd::OnSkinChanged();
    m_vScroll.LoadSkin();
    m_hScroll.LoadSkin();
}

// ---------------------------------------------------------------------------------------------
// The section

void CBlockF10::SetNewsTitle(const news::CNewsTitle& title)
{
    if (title.m_nType == m_title.m_nType && title.m_strTitle == m_title.m_strTitle &&
        title.m_nOwnerId == m_title.m_nOwnerId && m_arLines.GetSize() > 0)
        return;
    // A provider is created for one news type and the new title may have another, so
    // RequestContent must find none and create its own.
    DeleteProvider();
    m_arLines.RemoveAll();
    m_title = title;
    RequestContent();
    if (::IsWindow(m_hWnd))
        Invalidate(TRUE);
}

void CBlockF10::RequestContent()
{
    m_strLongest.Empty();
    m_arLines.RemoveAll();
    m_nFirstLine = 0;
    if (m_dwGoodsID == 0)
    {
        UpdateVScroll();
        if (::IsWindow(m_hWnd))
            Invalidate(FALSE);
        return;
    }
    if (m_title.m_nBodyLen != 0 && !m_title.m_strTitle.IsEmpty())
    {
        if (m_pProvider == nullptr)
            m_pProvider = news::CreateNewsContentData(m_title.m_nType, this);
        if (m_pProvider == nullptr)
            return; // no body for this news type: the block stays empty
        m_pProvider->SetTitle(m_title);
        if (m_pProvider->LoadCache())
            OnUpdateNewsContent();
        else
            m_pProvider->Request();
        return;
    }
    m_arLines.Add(F10_NO_CONTENT_TEXT);
    LayoutScrollBars();
    UpdateVScroll();
}

void CBlockF10::OnUpdateNewsContent()
{
    if (m_pProvider == nullptr)
        return;
    news::CNewsContent content;
    m_pProvider->GetContent(content);
    // The old count is needed for the comparison below. The array must be emptied first because
    // StripNewsBoilerplate only appends to it.
    const int nOldLines = static_cast<int>(m_arLines.GetSize());
    m_arLines.RemoveAll();
    const CString strLongest = StripNewsBoilerplate(content.m_strContent.GetString(),
                                                    content.GetLength(), m_nLineWidth, m_arLines);
    if (strLongest.GetLength() > m_strLongest.GetLength())
        m_strLongest = strLongest;
    const int nLines = static_cast<int>(m_arLines.GetSize());
    // A body delivered again while it is read keeps the reader's page without a flash.
    const bool bQuiet = m_nFirstLine > 0 && nOldLines > m_nFirstLine + m_nLinesPerPage &&
                        blockf10::PageCount(nOldLines, m_nLinesPerPage) ==
                            blockf10::PageCount(nLines, m_nLinesPerPage);
    if (!bQuiet)
        RepaintNow();
    LayoutScrollBars();
    UpdateVScroll();
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

// ---------------------------------------------------------------------------------------------
// Geometry and bars

void CBlockF10::SetRect(const CRect& rc)
{
    CBlockWnd::SetRect(rc);
    CRect rcClient(0, 0, rc.Width(), rc.Height());
    if (::IsWindow(m_hWnd))
        GetClientRect(&rcClient);
    const int nLineHeight = std::max(m_nLineHeight, 1);
    // Needed here because LayoutScrollBars returns early without a window; with one, it sets the
    // value again, less the horizontal bar.
    m_nLinesPerPage = blockf10::LinesThatFit(rcClient.Height(), nLineHeight);
    const int cx = CharWidth();
    // Centres the column with at least one character of margin. At 7 pixels a character, a width
    // of 800 gives (800 - 518) / 2 = 141, while 400 would give a negative margin and gets 7.
    m_nLeftMargin = std::max((rcClient.Width() - m_nTextColumn * cx) / 2, cx);
    LayoutScrollBars();
    UpdateVScroll();
    UpdateHScroll();
    RepaintNow();
}

// The decisions depend on each other in this order: the longest line, measured in the font Draw
// uses, decides the horizontal bar; that bar's height lowers the lines per page; these decide the
// vertical bar.
void CBlockF10::LayoutScrollBars()
{
    if (!::IsWindow(m_hWnd))
        return;
    CRect rcClient;
    GetClientRect(&rcClient);
    int nLongest = 0;
    if (!m_strLongest.IsEmpty())
    {
        CClientDC dc(this);
        CFont* pFont = GetSkinFont("normaltext");
        CFont* pOld = pFont ? dc.SelectObject(pFont) : nullptr;
        CRect rcText(0, 0, 0, 0);
        // DT_CALCRECT only sizes rcText and draws nothing. DT_NOPREFIX matches Draw, so that an
        // ampersand counts as a character here too.
        dc.DrawText(m_strLongest, &rcText, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
        nLongest = rcText.Width();
        if (pOld)
            dc.SelectObject(pOld);
    }
    const bool bH = rcClient.Width() - 2 * m_nLineHeight < nLongest;
    // The horizontal bar takes its height from the lines.
    m_nLinesPerPage =
        blockf10::LinesThatFit(rcClient.Height() - (bH ? BAR_SIZE : 0), std::max(m_nLineHeight, 1));
    const bool bV = m_arLines.GetSize() > m_nLinesPerPage;
    const int w = rcClient.Width(), h = rcClient.Height();
    if (::IsWindow(m_vScroll.GetSafeHwnd()))
    {
        m_vScroll.MoveWindow(std::max(w - BAR_SIZE, 0), 0, BAR_SIZE,
                             std::max(bH ? h - BAR_SIZE : h, 0), FALSE);
        m_vScroll.ShowWindow(bV ? SW_SHOW : SW_HIDE);
    }
    if (::IsWindow(m_hScroll.GetSafeHwnd()))
    {
        // The corner under the vertical bar stays free.
        m_hScroll.MoveWindow(0, std::max(h - BAR_SIZE, 0), std::max(bH ? w - BAR_SIZE : w, 0),
                             BAR_SIZE, FALSE);
        m_hScroll.ShowWindow(bH ? SW_SHOW : SW_HIDE);
    }
}

void CBlockF10::UpdateVScroll()
{
    const int nLines = static_cast<int>(m_arLines.GetSize());
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nPage = static_cast<UINT>(m_nLinesPerPage);
    // The last page starts at a multiple of the page size: 65 lines at 20 a page give 20 * (64 /
    // 20) = 60. Without the - 1, 60 lines would also give 60, an empty page, instead of 40.
    if (nLines > m_nLinesPerPage)
        m_nLastFirstLine = m_nLinesPerPage * ((nLines - 1) / m_nLinesPerPage);
    else
        m_nLastFirstLine = 0;
    // A shorter body keeps the reader on its last page.
    m_nFirstLine = std::clamp(m_nFirstLine, 0, m_nLastFirstLine);
    si.nMin = 0;
    si.nMax = m_nLastFirstLine;
    si.nPos = m_nFirstLine;
    if (::IsWindow(m_vScroll.GetSafeHwnd()))
        m_vScroll.SetScrollInfo(&si, TRUE);
}

void CBlockF10::UpdateHScroll()
{
    CRect rcClient(0, 0, m_rect.Width(), m_rect.Height());
    if (::IsWindow(m_hWnd))
        GetClientRect(&rcClient);
    // With 72 characters of 7 pixels and lines of 12 the content is 504 + 36 = 540 pixels, so a
    // client 500 wide can shift by 40 and one 600 wide not at all.
    const int nContent = m_nLineWidth * CharWidth() + 3 * m_nLineHeight;
    m_nMaxHOffset = std::max(nContent - rcClient.Width(), 0);
    m_nHOffset = std::clamp(m_nHOffset, 0, m_nMaxHOffset);
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = m_nMaxHOffset;
    si.nPage = static_cast<UINT>(std::max(rcClient.Width() - 3 * m_nLineHeight, 0));
    si.nPos = m_nHOffset;
    if (::IsWindow(m_hScroll.GetSafeHwnd()))
        m_hScroll.SetScrollInfo(&si, TRUE);
}

// UpdateWindow has the window painted before it returns, instead of after the queued input, so the
// text keeps up with a dragged thumb.
void CBlockF10::RepaintNow()
{
    if (!::IsWindow(m_hWnd))
        return;
    Invalidate(FALSE);
    ::UpdateWindow(m_hWnd);
}

void CBlockF10::AfterMove()
{
    UpdateVScroll();
    UpdateHScroll();
    RepaintNow();
}

// The cases may step below 0 or past the last page; one clamp after the switch brings the line
// back. The range does not change here, so the bar gets only its new position.
void CBlockF10::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    // The bar's positions travel as 16-bit numbers.
    short nLine = static_cast<short>(m_nFirstLine);
    switch (nSBCode)
    {
    case SB_LINEUP:
        nLine = static_cast<short>(nLine - 1);
        break;
    case SB_LINEDOWN:
        nLine = static_cast<short>(nLine + 1);
        break;
    case SB_PAGEUP:
        nLine = static_cast<short>(nLine - m_nLinesPerPage);
        break;
    case SB_PAGEDOWN:
        nLine = static_cast<short>(nLine + m_nLinesPerPage);
        break;
    // Tracking has moved the text already when the thumb is released.
    case SB_THUMBPOSITION:
        break;
    case SB_THUMBTRACK:
    {
        CWnd* pWnd = reinterpret_cast<CWnd*>(pScrollBar);
        // A skinned bar is asked for its position; the wheel's message comes without a bar and
        // carries the line in nPos.
        CXScrollBar* pBar = pWnd ? DYNAMIC_DOWNCAST(CXScrollBar, pWnd) : nullptr;
        nLine = static_cast<short>(pBar ? pBar->GetScrollPos() : static_cast<int>(nPos));
        break;
    }
    case SB_TOP:
        nLine = 0;
        break;
    case SB_BOTTOM:
        nLine = static_cast<short>(m_nLastFirstLine);
        break;
    default:
        return;
    }
    const int nNew = std::clamp<int>(nLine, 0, m_nLastFirstLine);
    if (nNew == m_nFirstLine)
        return;
    m_nFirstLine = nNew;
    if (::IsWindow(m_vScroll.GetSafeHwnd()))
        m_vScroll.SetScrollPos(m_nFirstLine, TRUE);
    RepaintNow();
}

void CBlockF10::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    int nOffset = m_nHOffset;
    switch (nSBCode)
    {
    case SB_LINELEFT:
        nOffset -= 1;
        break;
    case SB_LINERIGHT:
        nOffset += 1;
        break;
    case SB_PAGELEFT:
    case SB_PAGERIGHT:
    case SB_THUMBPOSITION:
        break;
    case SB_THUMBTRACK:
    {
        CWnd* pWnd = reinterpret_cast<CWnd*>(pScrollBar);
        CXScrollBar* pBar = pWnd ? DYNAMIC_DOWNCAST(CXScrollBar, pWnd) : nullptr;
        nOffset = pBar ? pBar->GetScrollPos() : static_cast<int>(nPos);
        break;
    }
    case SB_LEFT:
        nOffset = 0;
        break;
    case SB_RIGHT:
        nOffset = m_nMaxHOffset;
        break;
    default:
        return;
    }
    nOffset = std::clamp(nOffset, 0, m_nMaxHOffset);
    if (nOffset == m_nHOffset)
        return;
    m_nHOffset = nOffset;
    if (::IsWindow(m_hScroll.GetSafeHwnd()))
        m_hScroll.SetScrollPos(m_nHOffset, TRUE);
    RepaintNow();
}

// ---------------------------------------------------------------------------------------------
// Input

BOOL CBlockF10::HandleKeyDown(UINT nChar, UINT, UINT)
{
    switch (nChar)
    {
    case VK_PRIOR:
        m_nFirstLine = std::max(m_nFirstLine - m_nLinesPerPage, 0);
        break;
    case VK_NEXT:
        m_nFirstLine = std::min(m_nFirstLine + m_nLinesPerPage, m_nLastFirstLine);
        break;
    case VK_END:
        m_nFirstLine = m_nLastFirstLine;
        break;
    case VK_HOME:
        m_nFirstLine = 0;
        break;
    case VK_UP:
        m_nFirstLine = std::max(m_nFirstLine - 1, 0);
        break;
    case VK_DOWN:
        m_nFirstLine = std::min(m_nFirstLine + 1, m_nLastFirstLine);
        break;
    case VK_LEFT:
        m_nHOffset = std::max(m_nHOffset - 1, 0);
        break;
    case VK_RIGHT:
        m_nHOffset = std::min(m_nHOffset + 1, m_nMaxHOffset);
        break;
    default:
        return FALSE;
    }
    AfterMove();
    return TRUE;
}

BOOL CBlockF10::HandleMouseWheel(UINT, short zDelta, CPoint)
{
    if (!IsBarVisible(m_vScroll))
        return FALSE;
    const int nLine = m_nFirstLine - zDelta / WHEEL_DELTA;
    SendMessage(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, static_cast<WORD>(nLine)), 0);
    return TRUE;
}

LRESULT CBlockF10::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_MOUSEWHEEL)
    {
        // The wheel over the text scrolls it whichever block the page holds active.
        const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        // The result is not used: the message counts as handled even when there is no vertical bar
        // to move.
        HandleMouseWheel(GET_KEYSTATE_WPARAM(wParam), GET_WHEEL_DELTA_WPARAM(wParam), pt);
        return 0;
    }
    return CBlockWnd::WindowProc(message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// Painting

CString CBlockF10::GetPageCounterText() const
{
    const int nLines = static_cast<int>(m_arLines.GetSize());
    const int nPerPage = std::max(m_nLinesPerPage, 1);
    CString str;
    str.Format("第%d页/共%d页", nLines > 0 ? m_nFirstLine / nPerPage + 1 : 1,
               blockf10::PageCount(nLines, nPerPage));
    return str;
}

void CBlockF10::Draw(CDC* pDC)
{
    if (pDC == nullptr)
        return;
    CBlockWnd::Draw(pDC);
    CRect rc;
    GetClientRect(&rc);
    const COLORREF clrText = CResourceManager::getInstance()->GetAppColor("text");
    CFont* pFont = GetSkinFont("normaltext");
    CFont* pOldFont = pFont ? pDC->SelectObject(pFont) : nullptr;
    const COLORREF clrOld = pDC->SetTextColor(clrText);
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);

    // The bars come off before the rectangles of the counter and the lines are copied from rc, so
    // neither runs under a bar.
    if (IsBarVisible(m_hScroll))
        rc.bottom -= BAR_SIZE;
    if (IsBarVisible(m_vScroll))
        rc.right -= BAR_SIZE;
    rc.top += 4;
    CRect rcCounter = rc;
    pDC->DrawText(GetPageCounterText(), &rcCounter, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);

    CRect rcLines = rc;
    rcLines.right -= 4;
    rcLines.bottom -= 6;
    rcLines.top += m_nLineHeight + 6;
    // Only the lines shift sideways: a margin of 40 and an offset of 15 start them at 25, while
    // the counter stays.
    rcLines.left += m_nLeftMargin - m_nHOffset;
    const INT_PTR nEnd = std::min<INT_PTR>(m_arLines.GetSize(), m_nFirstLine + m_nLinesPerPage);
    // The height test matters in a very low block, where LinesThatFit still answers 1: a line that
    // does not fit is left out, not cut.
    for (INT_PTR i = m_nFirstLine; i < nEnd && rcLines.top + m_nLineHeight <= rcLines.bottom; ++i)
    {
        CRect rcLine = rcLines;
        pDC->DrawText(m_arLines[i], &rcLine, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
        rcLines.top += m_nLineHeight;
    }

    pDC->SetBkMode(nOldMode);
    pDC->SetTextColor(clrOld);
    if (pOldFont)
        pDC->SelectObject(pOldFont);
}
