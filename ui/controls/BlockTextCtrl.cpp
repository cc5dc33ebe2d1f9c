/*
 * Shows a block of wrapped, vertically scrolled text under an optional title band, either one text
 * or a list of items with an image, a lead column and a right-aligned date. The setters store
 * content and fonts, then RecalcLayout measures, wraps into m_arLines or m_mapItemLines, shows or
 * hides the scroll bar and returns to the first line. Painting, clicking and tips work in wrapped
 * lines: m_nTopLine plus a row of the page gives a line, which FindItemLine turns into an item and
 * a line within it. Layout needs a window, so content set earlier is laid out on creation.
 */
#include "ui/controls/BlockTextCtrl.h"

#include "core/base/DrawRoutines.h"
#include "core/news/NewsTitle.h"
#include "core/base/ShellServices.h"
#include "core/text/SortArray.h"
#include "core/text/TextRoutines.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqframe/ResourceManager.h"
#include "platform/wqframe/XSystemTip.h"
#include "ui/dialogs/DlgNewsContent.h"
#include "ui/draw/LineBreak.h"
#include "ui/draw/MyMemDC.h"

#include <algorithm>
#include <cstdlib>

namespace
{

// The full-width character whose size gives the line height and the character width.
const char kMeasureChar[] = "我";
// Room kept free at the right of the text: glyphs drawn flush against the edge lose their last
// pixels to it.
const int kRightMargin = 4;
// Least room between the text of an item's last line and its right-aligned date.
const int kTailGap = 8;

// Selects the font when there is one; returns what was selected before (null when nothing).
CFont* SelectFont(CDC* pDC, CFont* pFont)
{
    // Without a font the DC keeps the one already selected, and the null result tells the caller
    // that there is nothing to put back.
    return pFont != nullptr ? pDC->SelectObject(pFont) : nullptr;
}

// Puts the previous font back, so the caller's own selection survives the measuring.
CSize MeasureChar(CDC* pDC, CFont* pFont)
{
    CFont* pOld = SelectFont(pDC, pFont);
    const CSize size = pDC->GetTextExtent(kMeasureChar);
    if (pOld != nullptr)
        pDC->SelectObject(pOld);
    return size;
}

// An image object that holds no bitmap counts as no image, so layout reserves no room for it and
// drawing skips it.
bool HasBitmap(const CImage* pImage)
{
    return pImage != nullptr && !pImage->IsNull();
}

// Draws the image at its own size, its left at x, centred vertically on the band; returns its
// rectangle.
CRect DrawImageCentred(CDC* pDC, CImage* pImage, int x, int nTop, int nBottom)
{
    const int w = pImage->GetWidth();
    const int h = pImage->GetHeight();
    // A band from 100 to 120 with an image 16 high gives 100 + (20 - 16) / 2 = 102. An image 24
    // high starts at 98 and sticks out equally above and below.
    const int y = nTop + (nBottom - nTop - h) / 2;
    const CRect rcDest(x, y, x + w, y + h);
    DrawTransparentImage(CRect(0, 0, w, h), rcDest, pImage, pDC);
    return rcDest;
}

} // namespace

IMPLEMENT_DYNAMIC(CBlockTextCtrl, CWnd)

BEGIN_MESSAGE_MAP(CBlockTextCtrl, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_VSCROLL()
ON_WM_LBUTTONDOWN()
ON_WM_SETCURSOR()
ON_WM_MOUSEMOVE()
ON_WM_SHOWWINDOW()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CBlockTextCtrl::CBlockTextCtrl()
    : m_clrTitle(GetSkinColor("title")), m_clrTitleBack(GetSkinColor("qkt_red")),
      m_pTitleFont(GetSkinFont("normaltext")), m_pTextFont(GetSkinFont("normaltext")),
      m_clrText(GetSkinColor("title")),
      m_clrBack(CResourceManager::getInstance()->GetAppColor("color_ex0")), m_clrTail(m_clrText),
      m_clrDate(m_clrText)
{
}

// The window has to go here, while the object is still a CBlockTextCtrl: once this destructor has
// finished, its message map no longer applies and OnDestroy would not take the tip down.
CBlockTextCtrl::~CBlockTextCtrl()
{
    if (IsWindow())
        DestroyWindow();
}

BOOL CBlockTextCtrl::Create(CWnd* pParent)
{
    LPCTSTR lpszClass = AfxRegisterWndClass(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS,
                                            ::LoadCursor(nullptr, IDC_ARROW), nullptr);
    // The object's address is the control id: several of these live in one block.
    const UINT nID = static_cast<UINT>(reinterpret_cast<UINT_PTR>(this));
    // The window starts at 0 by 0 and shows nothing until the owner sizes it; OnSize then lays the
    // content out.
    if (!CreateEx(0, lpszClass, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), pParent, nID))
        return FALSE;
    EnableToolTips(TRUE);
    return TRUE;
}

int CBlockTextCtrl::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    // The bar and its width must be ready before RecalcLayout, which takes the width off the text
    // and moves or hides the bar.
    m_scrollBar.Create(WS_CHILD | WS_VISIBLE | SBS_VERT, CRect(0, 0, 0, 0), this,
                       static_cast<UINT>(-1));
    m_scrollBar.LoadSkin();
    m_bScrollBarShown = TRUE;
    m_nScrollBarWidth = 16;
    RecalcLayout();
    return 0;
}

void CBlockTextCtrl::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    // RecalcLayout reads m_rcClient and does not ask the window, so the rectangle has to be
    // refreshed first.
    GetClientRect(&m_rcClient);
    m_rcText.SetRect(m_rcClient.left + m_nMarginLeft, m_rcClient.top + m_nMarginTop,
                     m_rcClient.right - m_nMarginRight, m_rcClient.bottom - m_nMarginBottom);
    RecalcLayout();
}

// Switches item images off, so a title has to be set before SetTextItems when the items show
// images. The font is kept as a pointer and used at each layout and paint, so it must outlive its
// use here. An empty title removes the band.
void CBlockTextCtrl::SetTitle(const CString& strTitle, CFont* pFont, COLORREF clrText,
                              COLORREF clrBack, UINT nFormat)
{
    m_strTitle = strTitle;
    m_pTitleFont = pFont;
    m_clrTitle = clrText;
    m_clrTitleBack = clrBack;
    m_nTitleFormat = nFormat;
    m_bItemImages = FALSE;
    RecalcLayout();
}

// Leaves m_nMode alone: the text is shown in the modes other than MODE_ITEMS, while items given to
// SetTextItems need MODE_ITEMS.
void CBlockTextCtrl::SetText(const CString& strText, CFont* pFont, COLORREF clrText,
                             COLORREF clrBack, BOOL bBreakAtNewlines)
{
    m_strText = strText;
    m_pTextFont = pFont;
    m_clrText = clrText;
    m_clrBack = clrBack;
    m_bBreakLines = bBreakAtNewlines;
    m_bItemImages = FALSE;
    RecalcLayout();
}

void CBlockTextCtrl::SetTextItems(const std::vector<CTextCtrlItem>& items, COLORREF clrText,
                                  CFont* pTailFont, COLORREF clrTail, COLORREF clrBack,
                                  BOOL bItemImages)
{
    // A tip on display may belong to an image of the old items, so it goes before they do.
    CXSystemTip::GetInstance()->DelSystemTips(this);
    m_pTextFont = GetSkinFont("smalltext");
    m_clrText = clrText;
    m_pTailFont = pTailFont;
    m_clrTail = clrTail;
    m_clrBack = clrBack;
    m_bItemImages = bItemImages;
    // Without a window RecalcLayout returns before it wraps. Clearing the lines here keeps old
    // ones from pointing at keys that the new items no longer have.
    m_mapItemLines.clear();
    m_mapItems.clear();
    // Keys count up from 0 in list order, so two equal items remain separate entries.
    int nKey = 0;
    for (const CTextCtrlItem& item : items)
        m_mapItems.emplace(nKey++, item);
    RecalcLayout();
}

// Does not lay out again: the indent follows at the next RecalcLayout, so set the icon before the
// text. Only the pointer is kept, so the image must stay alive while it is shown.
void CBlockTextCtrl::SetIcon(CImage* pImage)
{
    m_pFirstIcon = pImage;
    m_bShowFirstIcon = pImage != nullptr;
}

// Only the bar reloads its skin. The separator colour is fetched at each paint anyway, while the
// fonts and colours handed to the setters stay as given.
void CBlockTextCtrl::RefreshSkin()
{
    if (!IsWindow())
        return;
    if (m_scrollBar.IsWindow())
        m_scrollBar.LoadSkin();
    Invalidate();
}

BOOL CBlockTextCtrl::ScrollByWheel(int nDelta)
{
    const int nTop = std::max(0, m_nTopLine - nDelta / 120);
    OnVScroll(SB_THUMBTRACK, static_cast<UINT>(nTop), nullptr);
    return TRUE;
}

// Works from top to bottom, since each step needs the one before: title band, icon indent, text
// rectangle, line height, wrapped lines, scroll bar. Does nothing without a window. Call it after
// any change to content, font, margin or size.
void CBlockTextCtrl::RecalcLayout()
{
    if (!IsWindow())
        return;
    CDC* pDC = GetDC();
    if (pDC == nullptr)
    {
        Invalidate();
        return;
    }
    m_rcTitle = m_rcClient;
    // The band holds one line of the title font with the line spacing above and below: spacing 4
    // and a character height of 16 give 24. Without a title it has no height and the text starts
    // at the top.
    if (m_strTitle.IsEmpty())
        m_rcTitle.bottom = m_rcTitle.top;
    else
        m_rcTitle.bottom = m_rcTitle.top + 2 * m_nLineSpacing + MeasureChar(pDC, m_pTitleFont).cy;

    m_nIconIndent = m_bShowFirstIcon && HasBitmap(m_pFirstIcon) ? m_pFirstIcon->GetWidth() + 12 : 0;
    m_rcText.top = m_rcTitle.bottom;
    m_rcText.bottom = m_rcClient.bottom - m_nMarginBottom;
    m_rcText.left = m_rcClient.left + m_nMarginLeft + m_nIconIndent;
    m_rcText.right = m_rcClient.right - m_nMarginRight;

    // WrapLines measures with whatever font is selected, so the text font has to stay in the DC
    // until the last wrapping is done.
    CFont* pOldFont = SelectFont(pDC, m_pTextFont);
    m_nLineHeight = pDC->GetTextExtent(kMeasureChar).cy + 2 * m_nLineSpacing;
    // Counts whole rows only: a height of 100 with lines of 24 gives 4, and the 4 pixels left over
    // stay empty. The test avoids a division by zero.
    m_nLinesPerPage = m_nLineHeight > 0 ? std::max(0, m_rcText.Height() / m_nLineHeight) : 0;

    WrapLines(pDC, m_rcText.Width());
    BOOL bShowBar = FALSE;
    // The bar takes its width from the text, and narrower text may break into more lines, so
    // everything is wrapped a second time. A window no wider than the bar goes without one.
    if (GetLineCount() > m_nLinesPerPage && m_nScrollBarWidth < m_rcClient.Width())
    {
        m_rcText.right -= m_nScrollBarWidth;
        WrapLines(pDC, m_rcText.Width());
        bShowBar = TRUE;
    }
    if (pOldFont != nullptr)
        pDC->SelectObject(pOldFont);
    ReleaseDC(pDC);

    if (m_scrollBar.IsWindow())
    {
        if (bShowBar)
        {
            m_scrollBar.MoveWindow(m_rcClient.right - m_nScrollBarWidth, m_rcText.top,
                                   m_nScrollBarWidth, m_rcText.Height());
            m_scrollBar.ShowWindow(SW_SHOW);
        }
        else
            m_scrollBar.ShowWindow(SW_HIDE);
    }
    m_bScrollBarShown = bShowBar;

    // After a new wrapping the old line numbers mean something else, so each layout, a resize
    // included, goes back to the first line.
    m_nTopLine = 0;
    UpdateScrollInfo();
    Invalidate();
}

// Fills m_arLines or m_mapItemLines, whichever the mode uses, and empties both first. The caller
// must have selected the text font. A width too small for text leaves no lines at all, which the
// other methods take as an empty block.
void CBlockTextCtrl::WrapLines(CDC* pDC, int nWidth)
{
    m_arLines.RemoveAll();
    m_mapItemLines.clear();
    const int cw = pDC->GetTextExtent(kMeasureChar).cx;
    if (cw <= 0 || nWidth <= m_nLineSpacing)
        return;
    // Lines are measured in the font that draws them (the text font, selected by the caller).
    if (m_nMode != MODE_ITEMS)
    {
        const int w = nWidth - m_nLineSpacing - kRightMargin;
        for (const CString& strLine :
             linebreak::BreakLines(pDC, m_strText, w, m_bBreakLines != FALSE, MAX_WRAPPED_LINES))
            m_arLines.Add(strLine);
        return;
    }
    if (m_mapItems.empty())
        return;
    // The right column holds each item's date: at least its own width, and the widest date.
    int nTailColumn = m_nLeftColumnWidth;
    {
        // The dates are drawn in the tail font, so they are measured in it. The text font must be
        // back before the titles are broken into lines.
        CFont* pOld = SelectFont(pDC, m_pTailFont);
        for (const auto& entry : m_mapItems)
            if (!entry.second.m_strDate.IsEmpty())
                nTailColumn = std::max<int>(
                    nTailColumn, pDC->GetTextExtent(entry.second.m_strDate).cx + kTailGap);
        if (pOld != nullptr)
            pDC->SelectObject(pOld);
    }
    // What remains for the title: a width of 300 with a date column of 80, spacing 4 and margin 4
    // leaves 212. An image 16 wide makes it 196, and a lead column of 60 makes it 136.
    int nAvailable = nWidth - nTailColumn - m_nLineSpacing - kRightMargin;
    // The first item's image is the only one measured, and its width is taken off the lines of all
    // the items.
    if (m_bItemImages && HasBitmap(m_mapItems.begin()->second.m_pIcon))
        nAvailable -= m_mapItems.begin()->second.m_pIcon->GetWidth();
    if (m_bShowDateColumn)
        nAvailable -= m_nDateColumnWidth;
    if (nAvailable <= 0)
        return;
    for (const auto& [nKey, item] : m_mapItems)
    {
        m_mapItemLines[nKey] = linebreak::BreakLines(pDC, item.m_strTitle, nAvailable,
                                                     m_bBreakLines != FALSE, MAX_WRAPPED_LINES);
    }
}

// Counts wrapped lines, not items; scrolling, paging and the separator rule all use this number.
int CBlockTextCtrl::GetLineCount() const
{
    if (m_nMode != MODE_ITEMS)
        return static_cast<int>(m_arLines.GetSize());
    int nCount = 0;
    for (const auto& entry : m_mapItemLines)
        nCount += static_cast<int>(entry.second.size());
    return nCount;
}

BOOL CBlockTextCtrl::FindItemLine(int nLine, int& nKey, int& nIndexInItem) const
{
    if (m_nMode != MODE_ITEMS || nLine < 0)
        return FALSE;
    for (const auto& [key, lines] : m_mapItemLines)
    {
        const int n = static_cast<int>(lines.size());
        if (nLine < n)
        {
            nKey = key;
            nIndexInItem = nLine;
            return TRUE;
        }
        nLine -= n;
    }
    return FALSE;
}

// A line outside the text gives an empty string in either mode.
CString CBlockTextCtrl::GetLineText(int nLine) const
{
    if (m_nMode != MODE_ITEMS)
        return nLine >= 0 && nLine < m_arLines.GetSize() ? m_arLines[nLine] : CString();
    int nKey = 0, nIndex = 0;
    if (!FindItemLine(nLine, nKey, nIndex))
        return CString();
    return m_mapItemLines.at(nKey)[static_cast<size_t>(nIndex)];
}

// The pointer leads into m_mapItems and is valid only until SetTextItems replaces the items. Null
// for an unknown key.
const CTextCtrlItem* CBlockTextCtrl::GetItem(int nKey) const
{
    const auto it = m_mapItems.find(nKey);
    return it != m_mapItems.end() ? &it->second : nullptr;
}

void CBlockTextCtrl::UpdateScrollInfo()
{
    // The last top line leaves the final page full: 25 lines with 10 per page give 15. Text that
    // fits gives 0 and cannot scroll.
    m_nLastTopLine = std::max(0, GetLineCount() - m_nLinesPerPage);
    m_nTopLine = std::clamp(m_nTopLine, 0, m_nLastTopLine);
    if (!m_scrollBar.IsWindow())
        return;
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    si.nMax = m_nLastTopLine;
    si.nPage = static_cast<UINT>(m_nLinesPerPage);
    si.nPos = m_nTopLine;
    m_scrollBar.SetScrollInfo(&si, TRUE);
}

// Only works out the wanted top line, which may lie outside the text; ScrollTo brings it into
// range. Codes not handled here leave the position as it is, so ScrollTo returns without a
// repaint.
void CBlockTextCtrl::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
{
    int nTop = m_nTopLine;
    switch (nSBCode)
    {
    case SB_LINEUP:
        nTop = m_nTopLine - 1;
        break;
    case SB_LINEDOWN:
        nTop = m_nTopLine + 1;
        break;
    case SB_PAGEUP:
        nTop = m_nTopLine - m_nLinesPerPage;
        break;
    case SB_PAGEDOWN:
        nTop = m_nTopLine + m_nLinesPerPage;
        break;
    case SB_THUMBTRACK:
        // The bar has already moved: its own position is the full one (nPos is 16 bits).
        if (pScrollBar != nullptr && reinterpret_cast<CWnd*>(pScrollBar) == &m_scrollBar)
            nTop = m_scrollBar.GetScrollPos();
        else
            nTop = static_cast<int>(nPos);
        break;
    case SB_TOP:
        nTop = 0;
        break;
    case SB_BOTTOM:
        nTop = m_nLastTopLine;
        break;
    default:
        break;
    }
    ScrollTo(nTop);
}

// Scrolling by bar and by wheel both end here, so the range check, the bar position and the
// repaint are kept in one place.
void CBlockTextCtrl::ScrollTo(int nTopLine)
{
    nTopLine = std::clamp(nTopLine, 0, m_nLastTopLine);
    if (nTopLine == m_nTopLine)
        return;
    m_nTopLine = nTopLine;
    if (m_scrollBar.IsWindow())
        m_scrollBar.SetScrollPos(m_nTopLine, TRUE);
    if (IsWindow())
    {
        Invalidate();
        // Paints at once instead of waiting for the message queue to run empty, so the text keeps
        // up with a dragged thumb.
        UpdateWindow();
    }
}

// nRow counts from the top of the visible page, not from the first line of the text. With the
// title ending at 24 and lines of 20, row 2 covers 64 to 84.
CRect CBlockTextCtrl::RowRect(int nRow) const
{
    const int nTop = m_rcTitle.bottom + nRow * m_nLineHeight;
    return CRect(m_rcText.left, nTop, m_rcText.right, nTop + m_nLineHeight);
}

// Items with no row on the current page keep an empty rectangle and so cannot be hit. The result
// depends on m_nTopLine and the layout, so it must be rebuilt before use once either has changed.
void CBlockTextCtrl::UpdateItemHitRects()
{
    for (auto& entry : m_mapItems)
        ::SetRectEmpty(&entry.second.m_rcHit);
    if (m_nMode != MODE_ITEMS)
        return;
    const int nTotal = GetLineCount();
    // The same 14 pixels under a title are used in DrawItemLine and ShowItemTip; change all three
    // together or clicks and tips miss what is drawn.
    const int nIndent = m_strTitle.IsEmpty() ? 0 : 14;
    for (int k = 0; k < m_nLinesPerPage && m_nTopLine + k < nTotal; ++k)
    {
        int nKey = 0, nIndex = 0;
        if (!FindItemLine(m_nTopLine + k, nKey, nIndex))
            break;
        CRect rcRow = RowRect(k);
        rcRow.left += nIndent;
        // Every row of the item, so that any of its lines opens it.
        RECT& rcHit = m_mapItems[nKey].m_rcHit;
        // The item's first visible row sets the rectangle and later rows stretch it: rows of 24 to
        // 44 and 44 to 64 become 24 to 64.
        if (::IsRectEmpty(&rcHit))
            rcHit = rcRow;
        else
        {
            rcHit.top = std::min(rcHit.top, rcRow.top);
            rcHit.bottom = std::max(rcHit.bottom, rcRow.bottom);
        }
    }
}

// Reports the background as done: OnPaint builds the picture off screen, and erasing first would
// make it flicker.
BOOL CBlockTextCtrl::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CBlockTextCtrl::OnPaint()
{
    // Must be constructed even when nothing is drawn: it validates the update region, and without
    // that WM_PAINT would keep coming.
    CPaintDC dc(this);
    if (m_rcClient.IsRectEmpty())
        return;
    CRect rcClip;
    dc.GetClipBox(&rcClip);
    CMyMemDC memDC(m_rcClient, &dc);
    CBitmap* pOldBitmap = memDC.SelectObject(memDC.GetBitmap());
    // Limits the drawing to the part of the window that needs it.
    memDC.IntersectClipRect(&rcClip);
    Draw(&memDC);
    memDC.CopyTo(&dc);
    // A bitmap cannot be deleted while it is selected in a DC, so the old one goes back before
    // memDC ends.
    memDC.SelectObject(pOldBitmap);
}

void CBlockTextCtrl::Draw(CDC* pDC)
{
    // RestoreDC at the end undoes each font, pen and colour set on the way, so the code between
    // need not put them back. It also releases penLine before that local pen is destroyed.
    const int nSaved = pDC->SaveDC();
    pDC->SetBkMode(TRANSPARENT);
    if (m_bFillBack)
        pDC->FillSolidRect(&m_rcClient, m_clrBack);
    CPen penLine(PS_SOLID, 1, GetSkinColor("little_border"));
    pDC->SelectObject(&penLine);

    if (!m_strTitle.IsEmpty())
    {
        if (m_bFillBack)
            pDC->FillSolidRect(&m_rcTitle, m_clrTitleBack);
        CRect rcTitleText = m_rcTitle;
        if (m_bShowTitleIcon && HasBitmap(m_pTitleIcon))
        {
            DrawImageCentred(pDC, m_pTitleIcon, m_rcTitle.left, m_rcTitle.top, m_rcTitle.bottom);
            rcTitleText.left += m_pTitleIcon->GetWidth() + 12;
        }
        SelectFont(pDC, m_pTitleFont);
        pDC->SetTextColor(m_clrTitle);
        pDC->DrawText(m_strTitle, &rcTitleText, m_nTitleFormat | DT_VCENTER | DT_SINGLELINE);
    }

    SelectFont(pDC, m_pTextFont);
    pDC->SetTextColor(m_clrText);
    const int nTotal = GetLineCount();
    // Each paint refreshes the hit rectangles, so they follow the page on display.
    if (m_nMode == MODE_ITEMS)
        UpdateItemHitRects();
    for (int k = 0; k < m_nLinesPerPage && m_nTopLine + k < nTotal; ++k)
    {
        const int nLine = m_nTopLine + k;
        CRect rcRow = RowRect(k);
        if (m_nMode == MODE_ITEMS)
        {
            DrawItemLine(pDC, nLine, rcRow);
            continue;
        }
        if (nLine == 0 && m_bShowFirstIcon && HasBitmap(m_pFirstIcon))
            DrawImageCentred(pDC, m_pFirstIcon, m_rcText.left - m_nIconIndent, rcRow.top,
                             rcRow.bottom);
        pDC->DrawText(m_arLines[nLine], &rcRow, DT_VCENTER | DT_SINGLELINE);
    }
    pDC->RestoreDC(nSaved);
}

// The first line of an item carries the image, the lead column and the upper separator, the last
// line the date and the lower one; an item of one line gets them all. Relies on Draw for the
// separator pen and for undoing the selections. rcRow is a copy whose left edge moves as the parts
// are placed.
void CBlockTextCtrl::DrawItemLine(CDC* pDC, int nLine, CRect rcRow)
{
    int nKey = 0, nIndex = 0;
    if (!FindItemLine(nLine, nKey, nIndex))
        return;
    const std::vector<CString>& lines = m_mapItemLines[nKey];
    CTextCtrlItem& item = m_mapItems[nKey];
    // Counts wrapped lines over all items, so a block of two lines in total has no separators.
    const bool bSeparators = m_bItemLines && GetLineCount() > 2;
    if (!m_strTitle.IsEmpty())
        rcRow.left += 14;
    const CRect rcFull = rcRow;

    if (nIndex == 0)
    {
        CRect rcImage;
        if (m_bItemImages && HasBitmap(item.m_pIcon))
        {
            rcImage = DrawImageCentred(pDC, item.m_pIcon, rcRow.left, rcRow.top, rcRow.bottom);
            rcRow.left += item.m_pIcon->GetWidth() + 2;
        }
        if (m_bShowDateColumn)
        {
            CRect rcDate(rcRow.left + 6, rcRow.top, rcRow.left + 6 + m_nDateColumnWidth,
                         rcRow.bottom);
            SelectFont(pDC, m_pDateFont);
            pDC->SetTextColor(m_clrDate);
            pDC->DrawText(item.m_strLead, &rcDate, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            rcRow.left += m_nDateColumnWidth + 2;
            if (bSeparators)
            {
                const int x = rcDate.left + m_nDateColumnWidth - 10;
                // rcImage is still null when no image was drawn, and the rule then spans the full
                // row instead of the image's height.
                const bool bImage = !rcImage.IsRectNull();
                pDC->MoveTo(x, bImage ? rcImage.top : rcRow.top);
                pDC->LineTo(x, bImage ? rcImage.bottom : rcRow.bottom);
            }
        }
    }
    else if (m_bShowDateColumn)
    {
        // Lines up with the first line of an item that has no image: from left 0 and a column of
        // 60, the text starts at 62 in both, and the vertical rule stands at 56 (6 + 60 - 10
        // there, 62 - 6 here).
        rcRow.left += m_nDateColumnWidth + 2;
        if (bSeparators)
        {
            pDC->MoveTo(rcRow.left - 6, rcRow.top);
            pDC->LineTo(rcRow.left - 6, rcRow.bottom);
        }
    }

    // The lead column may have left its own font and colour selected.
    SelectFont(pDC, m_pTextFont);
    pDC->SetTextColor(m_clrText);
    pDC->DrawText(lines[static_cast<size_t>(nIndex)], &rcRow, DT_VCENTER | DT_SINGLELINE);
    if (nIndex == 0 && bSeparators)
    {
        pDC->MoveTo(m_rcClient.left, rcFull.top);
        pDC->LineTo(m_rcClient.right, rcFull.top);
    }
    // The date goes on the item's last line, at the right, where WrapLines set its column aside.
    if (nIndex == static_cast<int>(lines.size()) - 1)
    {
        SelectFont(pDC, m_pTailFont);
        pDC->SetTextColor(m_clrTail);
        CRect rcTail = rcRow;
        rcTail.right -= kRightMargin;
        pDC->DrawText(item.m_strDate, &rcTail, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        if (bSeparators)
        {
            pDC->MoveTo(m_rcClient.left, rcFull.bottom);
            pDC->LineTo(m_rcClient.right, rcFull.bottom);
        }
        SelectFont(pDC, m_pTextFont);
        pDC->SetTextColor(m_clrText);
    }
}

// Works out the image rectangles again from the current page by the same centring as
// DrawImageCentred, since the painting does not keep them. The first image under the point that
// has a tag shows it as a tip.
void CBlockTextCtrl::ShowItemTip(CPoint point)
{
    if (!m_bImageTips || !m_bItemImages || m_nMode != MODE_ITEMS)
        return;
    const int nTotal = GetLineCount();
    // Where the painting puts the image: after the indent under a title.
    const int nIndent = m_strTitle.IsEmpty() ? 0 : 14;
    for (int k = 0; k < m_nLinesPerPage && m_nTopLine + k < nTotal; ++k)
    {
        int nKey = 0, nIndex = 0;
        // Only the first line of an item carries its image, so continuation rows are passed over.
        if (!FindItemLine(m_nTopLine + k, nKey, nIndex) || nIndex != 0)
            continue;
        const CTextCtrlItem& item = m_mapItems[nKey];
        if (!HasBitmap(item.m_pIcon))
            continue;
        const CRect rcRow = RowRect(k);
        const int w = item.m_pIcon->GetWidth();
        const int h = item.m_pIcon->GetHeight();
        const int x = m_rcText.left + nIndent;
        const int y = rcRow.top + (rcRow.Height() - h) / 2;
        const CRect rcImage(x, y, x + w, y + h);
        if (rcImage.PtInRect(point) && !item.m_strTag.IsEmpty())
        {
            CXSystemTip::GetInstance()->ShowSystemTips(this, item.m_strTag, rcImage);
            break;
        }
    }
}

// Builds a one-entry news list from the item under the point and shows it in the news window. A
// point outside the visible items does nothing.
void CBlockTextCtrl::OpenItemAt(CPoint point)
{
    if (m_nMode != MODE_ITEMS || !m_bItemLines || !m_bClickable)
        return;
    // From the current page, not from the last paint: a click may come before it.
    UpdateItemHitRects();
    for (const auto& [nKey, item] : m_mapItems)
    {
        if (!::PtInRect(&item.m_rcHit, point))
            continue;
        news::CNewsTitle news;
        news.m_nType = 900;
        // A key that does not start with a number gives id 0.
        news.m_nNewsId = static_cast<UINT>(std::strtoul(item.m_strLinkKey, nullptr, 10));
        news.m_nMsgType = static_cast<std::int16_t>(item.m_nKind & 0xFFFF);
        news.m_strTitle = item.m_strTitle;
        CString strDateTime = item.m_strDate;
        strDateTime.Trim();
        // Ten characters are a date alone, such as YYYY-MM-DD, and get midnight as their time.
        // Other lengths, an empty string included, pass unchanged.
        if (strDateTime.GetLength() == 10)
            strDateTime += " 00:00:00";
        news.m_strDateTime = strDateTime;
        news.GetKey();
        CSortArray<news::CNewsTitle> arNews(1);
        arNews.Add(news);
        // Rows of two items never overlap, and showing the news may make the owner refill
        // the items under this loop: the first hit is the only one.
        CDlgNewsContent::GetInstance()->ShowNews(m_hWnd, arNews, 0);
        return;
    }
}

void CBlockTextCtrl::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (m_bItemLines)
        OpenItemAt(point);
    SetFocus();
    CWnd::OnLButtonDown(nFlags, point);
}

BOOL CBlockTextCtrl::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    // The scroll bar is a child whose cursor messages also reach this window; the test on pWnd
    // leaves its cursor alone.
    if (m_bClickable && pWnd == this)
    {
        CPoint pt;
        ::GetCursorPos(&pt);
        ScreenToClient(&pt);
        const int nTotal = GetLineCount();
        const int nRows =
            m_nTopLine + m_nLinesPerPage >= nTotal ? nTotal : m_nTopLine + m_nLinesPerPage - 1;
        const CRect rcBand(m_rcClient.left, m_rcTitle.bottom, m_rcClient.right,
                           m_rcTitle.bottom + m_nLineHeight * nRows);
        if (rcBand.PtInRect(pt))
        {
            HCURSOR hHand = GetSkinCursor(IDC_SKIN_HAND);
            ::SetCursor(hHand != nullptr ? hHand : ::LoadCursor(nullptr, IDC_HAND));
            // TRUE ends the cursor handling; going on to the base class would let the window
            // class's arrow replace the hand.
            return TRUE;
        }
    }
    return CWnd::OnSetCursor(pWnd, nHitTest, message);
}

BOOL CBlockTextCtrl::PreTranslateMessage(MSG* pMsg)
{
    // The system tip hides itself when the mouse leaves the image or the window is clicked.
    CXSystemTip::GetInstance()->RelayEvent(pMsg);
    return CWnd::PreTranslateMessage(pMsg);
}

void CBlockTextCtrl::OnMouseMove(UINT nFlags, CPoint point)
{
    ShowItemTip(point);
    CWnd::OnMouseMove(nFlags, point);
}

void CBlockTextCtrl::OnShowWindow(BOOL bShow, UINT nStatus)
{
    CWnd::OnShowWindow(bShow, nStatus);
    // A hidden block gets no further mouse moves, so its tip is taken down here.
    if (!bShow)
        CXSystemTip::GetInstance()->DelSystemTips(this);
}

void CBlockTextCtrl::OnDestroy()
{
    // The tip was given a pointer to this control, so it goes while the object and its window
    // still exist.
    CXSystemTip::GetInstance()->DelSystemTips(this);
    CWnd::OnDestroy();
}
