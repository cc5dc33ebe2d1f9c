// The K-line block's mouse: hover tips, clicks on marks and pane buttons, the drags (scrolling
// by the date row, moving a pane border), the double click that opens the history popup, the
// menu over a selected bar range, and the window messages that end a drag.
#include "chart/blocks/BlockKLine.h"

#include "chart/blocks/ChartDialogSeam.h"
#include "chart/blocks/KLineDrawHost.h"
#include "chart/blocks/TipMulti.h"
#include "chart/blocks/ValueWnd.h"
#include "chart/overlays/OverlayCQ.h"
#include "chart/overlays/OverlayMine.h"
#include "chart/pane/ChartDateRow.h"
#include "chart/pane/ChartPane.h"
#include "core/base/SystemInfo.h"
#include "drawing/DlgDrawToolMenu.h"
#include "drawing/DrawToolManager.h"
#include "drawing/TextToolEdit.h"
#include "platform/win/user/Menu.h"
#include "platform/wqframe/ResourceManager.h"
#include "ui/dialogs/DlgNewsContent.h"
#include "ui/xml/ButtonUI.h"

#include <algorithm>

namespace klinemouse
{

// Hover notices come this soon after the mouse rests.
constexpr DWORD kHoverMs = 100;
// A pane border never comes closer than this to the outer edges of its two panes.
constexpr int kBorderMargin = 30;
// Message posted to the page when a big-event mark was clicked (both parameters 0), and the
// page's DoMessage naming the event.
constexpr UINT kBigEventClicked = 3092;
// The same number as kMsgBigEvent in blockklinecq, whose handler selects the event in the other
// blocks. The two must change together.
constexpr UINT kBigEventSelected = 3088;
// The commands of the menu over a selected range.
constexpr UINT kRangeStatistics = 10;
constexpr UINT kRangeZoom = 20;

HCURSOR HandCursor()
{
    return ::LoadCursor(nullptr, IDC_HAND);
}

HCURSOR BorderCursor()
{
    return ::LoadCursor(nullptr, IDC_SIZENS);
}

bool IsNewsKind(const COverlayItem* pMark)
{
    return pMark != nullptr && (pMark->m_nKind == OVERLAY_MINE || pMark->m_nKind == OVERLAY_REPORT);
}

} // namespace klinemouse

// Gives the index of the pane above the border at the point, or -1. The last pane has no border of
// its own, so a hit always has a pane at index + 1, which LButtonDown relies on. The band is four
// rows high: a bottom of 200 takes y from 199 to 202.
int CBlockKLine::BorderPaneAt(CPoint pt) const
{
    // Written with i + 1 because size() is unsigned: size() - 1 would wrap to a huge number for an
    // empty list.
    for (size_t i = 0; i + 1 < m_panes.size(); ++i)
    {
        const CRect& rc = m_panes[i]->m_rcPane;
        if (pt.x >= rc.left && pt.x < rc.right && pt.y >= rc.bottom - 1 && pt.y <= rc.bottom + 2)
            return static_cast<int>(i);
    }
    return -1;
}

bool CBlockKLine::DateRowHit(CPoint pt) const
{
    return m_bEnableXMove && m_bShowDateRow && m_pDateRow != nullptr && m_pDateRow->HitTest(pt);
}

// ---- Moves --------------------------------------------------------------------------------------

void CBlockKLine::MouseMove(UINT nFlags, CPoint pt)
{
    // A move claimed by the trade-plan marks ends here, before the hover tracking, the tools and
    // the tips.
    if (m_tradePlanMarks.OnMouseMove(nFlags, pt.x, pt.y))
    {
        if (::IsWindow(m_hWnd))
        {
            Invalidate(FALSE);
            ::UpdateWindow(m_hWnd);
        }
        return;
    }
    if (::IsWindow(m_hWnd))
    {
        // Windows drops a hover request once it has sent the notice, so it is renewed with every
        // move that gets this far. Otherwise MouseHover would come only once.
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE | TME_HOVER, m_hWnd, klinemouse::kHoverMs};
        ::TrackMouseEvent(&tme);
    }
    // The drawing tools get the move only while no drag of this block is running, since -1 means
    // none. A claimed move stops here, and the preview is redrawn only if a tool is current.
    if (CDrawToolManager* pManager = GetDrawManager(); pManager != nullptr && m_nDragMode == -1)
    {
        if (pManager->OnMouseMove(POINT{pt.x, pt.y}, m_pDrawHost.get()))
        {
            if (pManager->GetCurrentTool() != nullptr)
                RedrawDrawingPreview();
            return;
        }
    }
    if (::PtInRect(&m_pWatchlist->GetRect(), pt))
        m_pWatchlist->OnMouseMove(nFlags, pt);
    else
        m_pWatchlist->OnMouseLeave();

    if (m_nDragMode == 1)
    {
        ::SetCursor(klinemouse::HandCursor());
        // The window's end moves by the bars the mouse has passed, so the chart follows the hand.
        // With the anchor on bar 120 and the mouse now on bar 117, an end of 200 becomes 203 and
        // later bars come in from the right.
        const int b = XToIndex(pt.x);
        if (b != m_nDragAnchor)
        {
            const int nOldEnd = m_nEndDrawn;
            m_nEndDrawn += m_nDragAnchor - b;
            ClampWindow();
            // ClampWindow may take the whole step back at either end of the data; then nothing is
            // requested or painted.
            if (m_nEndDrawn != nOldEnd)
            {
                if (m_pSeries)
                    m_pSeries->RequestFrom(GetRequestCount(), FALSE);
                UpdateView();
                // The window has moved, so the same x now stands for another bar. Keeping the old
                // anchor would count the step again at the next move.
                m_nDragAnchor = XToIndex(pt.x);
                if (::IsWindow(m_hWnd))
                {
                    Invalidate(FALSE);
                    ::UpdateWindow(m_hWnd);
                }
            }
        }
        return;
    }
    // During a press with the left button nothing below is reached, so no tip or hover look
    // appears. Only a border drag still moves its guide line.
    if (nFlags == MK_LBUTTON || m_nChartType == 8)
    {
        if (m_nDragMode == 2)
            DrawBorderGuide(pt.y);
        return;
    }
    if (BorderPaneAt(pt) >= 0)
    {
        ::SetCursor(klinemouse::BorderCursor());
        m_nBorderPane = BorderPaneAt(pt);
        return;
    }

    CBlockChart::MouseMove(nFlags, pt);
    // A change in the news marks needs only the top layer, not a full repaint.
    if (m_newsMarks.OnMouseMove(nFlags, pt.x, pt.y))
    {
        RedrawTopLayerNow();
        return;
    }
    // This tip belongs to the selected event and not to whichever mark is hovered: it comes up
    // again only while the pointer is inside the selected mark's rectangle.
    if (CSystemInfo::GetInstance().m_bShowEvent && m_pEventTip && m_pEventTip->GetSafeHwnd())
    {
        const CRect rcEvent = m_eventMarks.GetSelectedRect();
        if (!rcEvent.IsRectEmpty() && rcEvent.PtInRect(pt))
            ShowBigEventTip(rcEvent);
    }
    for (auto& pButton : m_paneButtons)
        if (pButton->IsVisible())
            pButton->OnMouseMove(nFlags, pt);
    if (m_nChartType == 9 && m_nDataType == 4 && m_nPeriod == 1)
        m_positionMarks.OnMouseMove(nFlags, pt.x, pt.y);
    m_pExRights->OnMouseMove(nFlags, pt);
    ShowPaneTip(pt);
    if (DateRowHit(pt))
        ::SetCursor(klinemouse::HandCursor());
}

// Shows the lines GetMLXTip finds for the first pane at this point and hides the tip when there
// are none. It runs with each free move, so the old lines are cleared first or they would pile up.
void CBlockKLine::ShowPaneTip(CPoint pt)
{
    if (m_pPaneTip == nullptr || !m_pPaneTip->GetSafeHwnd() || m_panes.empty())
        return;
    m_pPaneTip->m_arLines.RemoveAll();
    CStringArray lines;
    if (!CChartPane::GetMLXTip(m_panes.front(), pt, lines) || lines.GetSize() == 0)
    {
        m_pPaneTip->Hide();
        return;
    }
    for (INT_PTR i = 0; i < lines.GetSize(); ++i)
        m_pPaneTip->m_arLines.Add(lines[i]);
    // The offset is added in client coordinates; ShowAt is given the screen position.
    CPoint ptAnchor(pt.x + 8, pt.y - 2);
    ClientToScreen(&ptAnchor);
    m_pPaneTip->Popup();
    m_pPaneTip->Invalidate(FALSE);
    m_pPaneTip->ShowAt(TRUE, this, ptAnchor.x, ptAnchor.y);
}

void CBlockKLine::RedrawDrawingPreview()
{
    CDrawToolManager* pManager = GetDrawManager();
    if (pManager == nullptr || !::IsWindow(m_hWnd) || !m_dibLive.GetSafeHdc())
        return;
    // A fresh picture for every step: the panes, the marks and the objects, then the preview.
    m_dibLive.CopyFrom(m_dibStatic);
    CDC* pLive = m_pDrawHost->GetChartDC();
    DrawExtra(pLive);
    pManager->Paint(pLive, m_pDrawHost.get(), 1);
    CClientDC dc(this);
    m_dibLive.DrawTo(&dc);
}

// Paints the top layer straight away through a client DC, without invalidating the window, for
// marks that only change their look.
void CBlockKLine::RedrawTopLayerNow()
{
    if (!::IsWindow(m_hWnd))
        return;
    CClientDC dc(this);
    RedrawTopLayer(&dc);
}

void CBlockKLine::DrawBorderGuide(int y)
{
    if (!::IsWindow(m_hWnd))
        return;
    CClientDC dc(this);
    // Copying the finished picture wipes the guide line of the previous move, so the line needs no
    // erasing of its own.
    m_dibLive.DrawTo(&dc);
    const COLORREF clrBack = CResourceManager::getInstance()->GetAppColor("chart_background");
    // Subtracting from white inverts each colour channel, which sets the line off from dark and
    // light backgrounds: 0x202020 gives 0xDFDFDF.
    CPen pen(PS_SOLID, 1, static_cast<COLORREF>(0xFFFFFF - clrBack));
    CPen* pOld = dc.SelectObject(&pen);
    dc.MoveTo(m_rcChart.left, y);
    dc.LineTo(m_rcChart.right, y);
    // The old pen must go back before pen is destroyed at the end of the function, since a GDI
    // object must not be deleted while it is selected.
    dc.SelectObject(pOld);
}

void CBlockKLine::MouseLeave()
{
    m_pWatchlist->OnMouseLeave();
    for (auto& pButton : m_paneButtons)
        pButton->OnMouseLeave();
    m_pExRights->OnMouseLeave();
    CBlockChart::MouseLeave();
    POINT ptCursor{};
    ::GetCursorPos(&ptCursor);
    // A leave notice also comes when a tip window opens under the pointer. The tip the pointer is
    // on stays up, or showing it would hide it at once.
    const HWND hUnder = ::WindowFromPoint(ptCursor);
    for (CTipMulti* pTip : {m_pTip, m_pPaneTip})
    {
        if (pTip && pTip->GetSafeHwnd() && pTip->GetSafeHwnd() != hUnder)
        {
            pTip->Hide();
            pTip->m_arTitles.RemoveAll();
        }
    }
    if (::IsWindow(m_hWnd))
        Invalidate(TRUE);
}

// The first hit decides: a visible pane button, then a news or event mark, and last the title
// strip of a pane. The trade plans, the base class and the ex-rights button are only notified on
// the way and do not end the search.
void CBlockKLine::MouseHover(UINT nFlags, CPoint pt)
{
    if (COverlayItem* pPlan = m_tradePlanMarks.HitTest(pt.x, pt.y))
        pPlan->OnMouseMove(this, nFlags, pt.x, pt.y);
    CBlockChart::MouseHover(nFlags, pt);
    for (size_t i = 0; i < m_paneButtons.size(); ++i)
    {
        CButtonUI* pButton = m_paneButtons[i].get();
        if (!pButton->IsVisible() || !::PtInRect(&pButton->GetRect(), pt))
            continue;
        const CChartPane* pPane = PaneOfButton(pButton);
        CString strTip;
        // For an indicator named MA this gives "[MA] 用法及设置". Chart type 8 has the explanation
        // button instead, so its text is the name followed by 说明. Without a pane the name is left
        // empty.
        strTip.Format(m_nChartType == 8 ? "%s说明" : "[%s] 用法及设置",
                      pPane ? pPane->GetIndName().GetString() : "");
        ShowSystemTips(strTip, CRect(pButton->GetRect()));
        return;
    }
    m_pExRights->OnMouseHover(nFlags, pt);

    COverlayItem* pMark = nullptr;
    if (m_pTip && m_pTip->GetSafeHwnd())
    {
        // Both lists are emptied before the hit test, so ShowMarkTip can add to them without
        // clearing.
        m_pTip->m_arLines.RemoveAll();
        m_pTip->m_arTitles.RemoveAll();
        // Where a news mark and an event mark overlap, the news mark wins.
        pMark = m_newsMarks.HitTest(pt.x, pt.y);
        if (pMark == nullptr)
            pMark = m_eventMarks.HitTest(pt.x, pt.y);
        if (pMark != nullptr)
        {
            ShowMarkTip(pMark);
            return;
        }
    }
    if (m_nChartType == 1 || m_nChartType == 2 || m_nChartType == 9)
        return;
    for (CChartPane* pPane : m_panes)
    {
        // The strip is the top 20 pixels of the pane without its right 80, the end where
        // PlacePaneButtons puts the button. A pane from x 0 to 600 has its strip from 0 to 520.
        const CRect rcStrip(pPane->m_rcPane.left, pPane->m_rcPane.top, pPane->m_rcPane.right - 80,
                            pPane->m_rcPane.top + 20);
        if (rcStrip.PtInRect(pt))
        {
            ShowSystemTips("趋势：↑向上，↓向下", rcStrip);
            return;
        }
    }
}

// Fills the tip by the kind of mark. News marks list their titles and ex-rights marks their
// records, while a big event only has the top layer redrawn. MouseHover calls this only with an
// existing m_pTip window whose lists are empty.
void CBlockKLine::ShowMarkTip(COverlayItem* pMark)
{
    if (pMark->m_nKind == OVERLAY_BIGEVENT)
    {
        RedrawTopLayerNow();
        return;
    }
    if (klinemouse::IsNewsKind(pMark))
    {
        RedrawTopLayerNow();
        const int nBar = FindBarByTime(pMark->m_dwTime);
        if (nBar < 0)
            return;
        // Titles are collected by the time of the bar found, not by the mark's own time, so the
        // tip follows the bar. OpenMark gathers them in the same way.
        m_newsMarks.CollectMineTitles(GetTime(nBar), m_pTip->m_arTitles);
        for (INT_PTR i = 0; i < m_pTip->m_arTitles.GetSize(); ++i)
        {
            const news::CNewsTitle& title = m_pTip->m_arTitles[i];
            CString strLine;
            strLine.Format("%s%s  %s", i == 0 ? "  " : "", title.m_strDateTime.Left(10).GetString(),
                           title.m_strTitle.GetString());
            m_pTip->m_arLines.Add(strLine);
        }
    }
    else if (pMark->m_nKind == OVERLAY_CQ)
    {
        m_pTip->m_arLines.Add(m_byExRights == 1   ? "上除权"
                              : m_byExRights == 2 ? "下除权"
                                                  : "除权日");
        std::vector<CFHSP> records;
        // The kind was tested just above, which is what permits the cast to COverlayCQ.
        static_cast<const COverlayCQ*>(pMark)->GetRecords(records);
        for (const CFHSP& record : records)
            m_pTip->m_arLines.Add(record.GetText());
    }
    else
    {
        return;
    }
    // An empty tip is not shown, for example when the bar yields no titles.
    if (m_pTip->m_arLines.GetSize() == 0)
        return;
    CPoint ptAnchor(pMark->m_rc.left + 8, pMark->m_rc.bottom - 2);
    ClientToScreen(&ptAnchor);
    m_pTip->Popup();
    m_pTip->Invalidate(FALSE);
    m_pTip->ShowAt(TRUE, this, ptAnchor.x, ptAnchor.y);
}

// ---- Presses --------------------------------------------------------------------------------

void CBlockKLine::KeepTradePlanEditMode()
{
    // The edit mode lives only on the main chart's day bars in ex-rights mode 2.
    if (!IsTradePlanEditMode())
        m_bTradePlanEdit = FALSE;
}

// Offers the press to one taker after another, and most of them end it: trade plans in edit mode,
// watchlist, drawing tools, marks, date row, pane border. The buttons are told without ending it,
// and the base class gets what is left. LButtonUp follows nearly the same order, so a change here
// usually needs one there.
void CBlockKLine::LButtonDown(UINT nFlags, CPoint pt)
{
    KeepTradePlanEditMode();
    if (IsTradePlanEditMode())
    {
        // In edit mode a press that misses every plan is swallowed as well. Only a hit starts drag
        // mode 3, which LButtonUp looks for.
        if (m_tradePlanMarks.OnLButtonDown(nFlags, pt.x, pt.y))
        {
            m_nDragMode = 3;
            m_bMouseCaptured = 1;
            if (::IsWindow(m_hWnd))
                SetCapture();
        }
        return;
    }
    if (::PtInRect(&m_pWatchlist->GetRect(), pt) && m_pWatchlist->IsVisible())
    {
        m_pWatchlist->OnLButtonDown(nFlags, pt);
        return;
    }
    if (CDrawToolManager* pManager = GetDrawManager())
    {
        if (pManager->OnLButtonDown(POINT{pt.x, pt.y}, m_pDrawHost.get()))
        {
            // The release comes back here even when the mouse leaves the window.
            m_bMouseCaptured = 1;
            if (::IsWindow(m_hWnd))
                SetCapture();
            return;
        }
    }
    m_nStatFirst = -1;
    // The event marks are asked first, and a hit there keeps the press from the news marks. The
    // mark is opened on release, not here.
    if (m_eventMarks.SelectAt(pt.x, pt.y) || m_newsMarks.OnLButtonDown(nFlags, pt.x, pt.y))
    {
        RedrawTopLayerNow();
        return;
    }
    if (DateRowHit(pt))
    {
        ::SetCursor(klinemouse::HandCursor());
        // The bar under the press is what MouseMove measures the scrolling from.
        m_nDragAnchor = XToIndex(pt.x);
        m_nDragMode = 1;
        m_bMouseCaptured = 1;
        if (::IsWindow(m_hWnd))
        {
            SetCapture();
            // ClipCursor takes screen coordinates, hence the conversion. The pointer is held in
            // the date row until EndDrag frees it.
            CRect rcClip(m_pDateRow->GetRect());
            ClientToScreen(&rcClip);
            ::ClipCursor(&rcClip);
            m_bCursorClipped = TRUE;
        }
        return;
    }
    for (auto& pButton : m_paneButtons)
        if (pButton->IsVisible())
            pButton->OnLButtonDown(nFlags, pt);
    m_pExRights->OnLButtonDown(nFlags, pt);
    const int i = BorderPaneAt(pt);
    if ((m_nChartType == 0 || m_nChartType == 6 || m_nChartType == 7) && i >= 0)
    {
        ::SetCursor(klinemouse::BorderCursor());
        // Both panes must be stored before BorderDragLimits is called below: without them it
        // returns an empty rectangle, and the cursor would be confined to that.
        m_pBorderUpper = m_panes[i];
        m_pBorderLower = m_panes[i + 1];
        m_ptBorderPress = pt;
        m_nDragMode = 2;
        m_bMouseCaptured = 1;
        if (::IsWindow(m_hWnd))
        {
            SetCapture();
            CRect rcClip(BorderDragLimits());
            ClientToScreen(&rcClip);
            ::ClipCursor(&rcClip);
            m_bCursorClipped = TRUE;
        }
        return;
    }
    // The panes of an earlier border drag are forgotten, so BorderDragLimits has nothing to
    // measure until the next one.
    m_pBorderUpper = nullptr;
    m_pBorderLower = nullptr;
    CBlockChart::LButtonDown(nFlags, pt);
}

// The area in which a border may be dragged. For panes from 0 to 200 and from 200 to 350 the
// pointer may go from 30 to 320. If the two are together 60 pixels high or less, the result counts
// as empty and LButtonUp moves nothing.
CRect CBlockKLine::BorderDragLimits() const
{
    if (m_pBorderUpper == nullptr || m_pBorderLower == nullptr)
        return CRect();
    return CRect(m_pBorderUpper->m_rcPane.left,
                 m_pBorderUpper->m_rcPane.top + klinemouse::kBorderMargin,
                 m_pBorderUpper->m_rcPane.right,
                 m_pBorderLower->m_rcPane.bottom - klinemouse::kBorderMargin);
}

void CBlockKLine::EndDrag()
{
    // The mode is cleared before the release, because ReleaseCapture sends WM_CAPTURECHANGED at
    // once and OnCaptureChanged must not find a drag still running.
    m_nDragMode = -1;
    m_bMouseCaptured = 0;
    // The capture is released only if this window holds it, so that another window's capture is
    // left alone.
    if (::IsWindow(m_hWnd) && ::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    FreeCursor();
}

void CBlockKLine::LButtonUp(UINT nFlags, CPoint pt)
{
    m_bRepaintPending = TRUE;
    KeepTradePlanEditMode();
    if (IsTradePlanEditMode())
    {
        // Drag mode 3 never confines the cursor, so the capture is released here without EndDrag.
        // A release without a pressed plan is swallowed, like its press.
        if (m_nDragMode == 3)
        {
            // The pressed plan takes the release with the point; the drag ends.
            m_tradePlanMarks.OnLButtonUp(nFlags, pt.x, pt.y);
            m_nDragMode = -1;
            m_bMouseCaptured = 0;
            if (::IsWindow(m_hWnd) && ::GetCapture() == m_hWnd)
                ::ReleaseCapture();
            RepaintNow();
        }
        return;
    }
    if (::PtInRect(&m_pWatchlist->GetRect(), pt) && m_pWatchlist->IsVisible())
    {
        m_pWatchlist->OnLButtonUp(nFlags, pt);
        return;
    }
    if (CDrawToolManager* pManager = GetDrawManager(); pManager != nullptr && m_nDragMode == -1)
    {
        const int bClaimed = pManager->OnLButtonUp(m_pDrawHost.get());
        // The capture taken for a tool at the press is given back whether or not the tool claims
        // the release.
        if (m_bMouseCaptured)
        {
            m_bMouseCaptured = 0;
            if (::IsWindow(m_hWnd) && ::GetCapture() == m_hWnd)
                ::ReleaseCapture();
        }
        if (bClaimed)
            return;
    }
    m_nStatLast = -1;
    if (m_nDragMode == 1)
    {
        // MouseMove has already scrolled the window; the release asks for the bars once more and
        // brings the view up to date.
        m_nDragAnchor = 0;
        EndDrag();
        if (m_pSeries)
            m_pSeries->RequestFrom(GetRequestCount(), FALSE);
        ClampWindow();
        UpdateView();
        RepaintNow();
        return;
    }
    if (m_nDragMode == 2)
    {
        // Read before the panes are resized, since the limits are computed from their rectangles.
        const CRect rcLimits = BorderDragLimits();
        EndDrag();
        // The test for an empty rectangle also protects std::clamp, which needs its lower bound
        // not to exceed the upper one.
        if (m_pBorderUpper && m_pBorderLower && !rcLimits.IsRectEmpty())
        {
            // Where the cursor could not be confined, the release is kept to the same limits.
            const int y = std::clamp(static_cast<int>(pt.y), static_cast<int>(rcLimits.top),
                                     static_cast<int>(rcLimits.bottom));
            // With a press at 200, a release at 340 and limits of 30 to 320, y becomes 320 and dy
            // 120. The upper pane's bottom and the lower pane's top both move from 200 to 320, so
            // the two still meet and their total height is unchanged.
            const int dy = y - m_ptBorderPress.y;
            const CRect rcUpper = m_pBorderUpper->m_rcPane;
            const CRect rcLower = m_pBorderLower->m_rcPane;
            // Only the rectangles move: the weights stay, so the next layout undoes it.
            m_pBorderUpper->SetRect(rcUpper.left, rcUpper.top, rcUpper.right, rcUpper.bottom + dy);
            m_pBorderLower->SetRect(rcLower.left, rcLower.top + dy, rcLower.right, rcLower.bottom);
        }
        // The buttons hang at the top of their panes, so the lower pane's button has to move with
        // the border.
        PlacePaneButtons();
        ClampWindow();
        UpdateView();
        RepaintNow();
        return;
    }
    // The captured mark is fetched before the release is passed on, so that OpenMark does not
    // depend on what the release does to the capture.
    if (COverlayItem* pMark = m_newsMarks.GetCaptured())
    {
        m_newsMarks.OnLButtonUp(nFlags, pt.x, pt.y);
        OpenMark(pMark);
        return;
    }
    if (m_eventMarks.CaptureSelectedAt(pt.x, pt.y) && m_pPage)
    {
        // The title is held as a copy, so it stays usable whatever the page does to the marks
        // while handling the message.
        const news::CNewsTitle title = m_eventMarks.GetSelectedTitle();
        if (HWND hPage = m_pPage->GetSafeHwnd())
            ::PostMessage(hPage, klinemouse::kBigEventClicked, 0, 0);
        m_pPage->DoMessage(klinemouse::kBigEventSelected, static_cast<WPARAM>(title.m_nSeq),
                           reinterpret_cast<LPARAM>(this));
        // DoMarkMessage passes over the sender, so this block has to select the event itself.
        m_eventMarks.SetSelectedEvent(title);
        m_eventMarks.OnLButtonUp(nFlags, pt.x, pt.y);
        RepaintNow();
        return;
    }
    if (m_newsMarks.OnLButtonUp(nFlags, pt.x, pt.y))
        return;
    for (auto& pButton : m_paneButtons)
        if (pButton->IsVisible())
            pButton->OnLButtonUp(nFlags, pt);
    m_pExRights->OnLButtonUp(nFlags, pt);
    CBlockChart::LButtonUp(nFlags, pt);
}

// Opens what a released mark stands for: the news reader with the titles of the mark's bar, or for
// a big event a message to the page. A bar that is not found or has no titles opens nothing.
void CBlockKLine::OpenMark(COverlayItem* pMark)
{
    if (klinemouse::IsNewsKind(pMark))
    {
        CSortArray<news::CNewsTitle> titles;
        const int nBar = FindBarByTime(pMark->m_dwTime);
        if (nBar >= 0)
            m_newsMarks.CollectMineTitles(GetTime(nBar), titles);
        if (titles.GetSize() == 0)
            return;
        // The mark goes back to its normal look before the reader opens over the chart.
        pMark->m_nHover = OVERLAY_NORMAL;
        if (::IsWindow(m_hWnd))
            InvalidateRect(&pMark->m_rc, FALSE);
        if (CDlgNewsContent* pReader = CDlgNewsContent::GetInstance())
            pReader->ShowNews(m_hWnd, titles, 0);
        return;
    }
    if (pMark->m_nKind == OVERLAY_BIGEVENT && m_pPage)
    {
        pMark->m_nHover = OVERLAY_NORMAL;
        if (::IsWindow(m_hWnd))
        {
            InvalidateRect(&pMark->m_rc, FALSE);
            ::UpdateWindow(m_hWnd);
        }
        // Copied before DoMessage, so nothing below depends on pMark once the page has run its
        // handlers.
        const news::CNewsTitle title = static_cast<const COverlayMine*>(pMark)->m_title;
        m_pPage->DoMessage(klinemouse::kBigEventSelected, static_cast<WPARAM>(title.m_nSeq),
                           reinterpret_cast<LPARAM>(this));
        m_eventMarks.SetSelectedEvent(title);
    }
}

// UpdateWindow has the paint done before the call returns instead of leaving it to the message
// queue.
void CBlockKLine::RepaintNow()
{
    if (::IsWindow(m_hWnd))
    {
        Invalidate(FALSE);
        ::UpdateWindow(m_hWnd);
    }
}

void CBlockKLine::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    KeepTradePlanEditMode();
    if (IsTradePlanEditMode())
        return;
    const ChartDialogSeam& dialogs = GetChartDialogSeam();
    // The history popup needs the cross-hair on, data type 4 with period 1, and a point inside the
    // price pane. In other cases, or over a place without a valid bar, the double click goes to
    // the base class.
    if (m_bCrossHair && m_pMainPane && m_nDataType == 4 && m_nPeriod == 1 &&
        m_pMainPane->m_rcPane.PtInRect(point) && dialogs.showHistoryChart)
    {
        const int nBar = XToIndex(point.x);
        if (InValid(nBar))
        {
            dialogs.showHistoryChart(static_cast<int>(GetTime(nBar)), m_dwGoodsID);
            return;
        }
    }
    CBlockChart::OnLButtonDblClk(nFlags, point);
}

// ---- The range menu -------------------------------------------------------------------------

void CBlockKLine::OnRangeSelected(int nStart, int nEnd)
{
    // The menu is built at first use and kept for later selections.
    if (!m_rangeMenu.GetSafeHmenu())
    {
        m_rangeMenu.CreatePopupMenu();
        m_rangeMenu.AppendMenu(MF_STRING, klinemouse::kRangeStatistics, "区间统计");
        m_rangeMenu.AppendMenu(MF_STRING, klinemouse::kRangeZoom, "放大");
    }
    POINT ptCursor{};
    ::GetCursorPos(&ptCursor);
    // TPM_RETURNCMD makes the call wait and return the chosen command. Closing the menu without a
    // choice gives 0, and then neither branch runs.
    const UINT nChosen = static_cast<UINT>(m_rangeMenu.TrackPopupMenu(
        TPM_LEFTALIGN | TPM_RETURNCMD, ptCursor.x + 4, ptCursor.y + 2, this));
    // The range may have been dragged from right to left: 80 and 50 are ordered to 50 and 80.
    const int nFirst = std::min(nStart, nEnd);
    const int nLast = std::max(nStart, nEnd);
    if (nChosen == klinemouse::kRangeStatistics)
    {
        const ChartDialogSeam& dialogs = GetChartDialogSeam();
        if (dialogs.showRangeStatistics)
            dialogs.showRangeStatistics(this, nFirst, nLast);
        if (::IsWindow(m_hWnd))
            Invalidate(FALSE);
    }
    else if (nChosen == klinemouse::kRangeZoom)
    {
        // The drawn end is one past the last bar, while the selection includes its last bar. A
        // range of 50 to 80 gives a start of 50, an end of 81 and 31 bars shown.
        m_nFirstDrawn = nFirst;
        m_nEndDrawn = nLast + 1;
        m_nBarsShown = nLast - nFirst + 1;
        UpdateView();
        // The marks are placed after UpdateView, once the view has taken over the new range.
        LayoutMarks();
    }
}

// ---- Window messages ------------------------------------------------------------------------

void CBlockKLine::OnKillFocus(CWnd* pNewWnd)
{
    CWnd::OnKillFocus(pNewWnd);
    // Losing the focus in the middle of a drag ends it as a release would, but without moving any
    // pane.
    if (m_nDragMode != -1)
        EndDrag();
    else if (::IsWindow(m_hWnd) && ::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    // Called for the case without a drag too. After EndDrag it is the second call, so FreeCursor
    // must bear being repeated.
    FreeCursor();
}

void CBlockKLine::OnShowWindow(BOOL bShow, UINT nStatus)
{
    CWnd::OnShowWindow(bShow, nStatus);
    if (!bShow)
    {
        // The history popup must not stay behind when the chart is hidden. The entries of the seam
        // may be null, so each is tested before its call.
        const ChartDialogSeam& dialogs = GetChartDialogSeam();
        if (dialogs.hideHistoryChart)
            dialogs.hideHistoryChart();
    }
}

void CBlockKLine::OnCaptureChanged(CWnd* pWnd)
{
    // A drag that lost the mouse ends here, so the cursor cannot stay confined.
    if (m_nDragMode == 1 || m_nDragMode == 2)
    {
        // Only the state is cleared, since the capture is already gone and there is nothing to
        // release.
        m_nDragMode = -1;
        m_bMouseCaptured = 0;
    }
    CBlockChart::OnCaptureChanged(pWnd);
}

LRESULT CBlockKLine::OnDrawToolCommand(WPARAM, LPARAM)
{
    // The popup that would cover the palette goes first.
    const ChartDialogSeam& dialogs = GetChartDialogSeam();
    // The popup is hidden only if the seam can both report it visible and hide it; the palette is
    // shown in either case.
    if (dialogs.isHistoryChartVisible && dialogs.isHistoryChartVisible() &&
        dialogs.hideHistoryChart)
        dialogs.hideHistoryChart();
    ShowDrawPalette();
    return 0;
}

void CBlockKLine::ShowDrawPalette()
{
    if (!::IsWindow(m_hWnd))
        return;
    // The palette is created at first use, bound to this block's draw host, and kept. CreateMenu
    // is still called each time, and when it fails nothing is shown.
    if (m_pDrawMenu == nullptr)
        m_pDrawMenu = std::make_unique<CDlgDrawToolMenu>(m_pDrawHost.get());
    if (!m_pDrawMenu->CreateMenu())
        return;
    m_pDrawMenu->ShowMenu();
}

// wParam tells how the edit ended. Any nonzero value is passed on as 1, and the manager's result
// goes back to the sender; without a manager the answer is 0.
LRESULT CBlockKLine::OnTextEditEnded(WPARAM wParam, LPARAM)
{
    // Enter or a lost focus commits the note, Escape drops it.
    if (CDrawToolManager* pManager = GetDrawManager())
        return pManager->EndTextEdit(wParam != 0 ? 1 : 0);
    return 0;
}
