/*
 * Creates, places, paints and hit-tests the marks of one chart, and passes mouse events on to
 * them. Layout gives the marks their rectangles, which HitTest searches to find the hot mark; a
 * button press makes that mark the captured one, which then gets the moves until the button is
 * released. The hot, captured and selected pointers all point into the owned list, so they must be
 * dropped whenever the marks are deleted. The big-event part adds a selected time, taken from a
 * news title, and a selected mark that keeps its state when the pointer leaves it.
 */
#include "chart/overlays/OverlayItem.h"

#include "chart/blocks/BlockChart.h"
#include "chart/overlays/OverlayCQ.h"
#include "chart/overlays/OverlayMine.h"
#include "chart/overlays/OverlayTradePlan.h"
#include "core/base/SystemInfo.h"

bool IsOverlayKindShown(int nKind)
{
    const CSystemInfo& info = CSystemInfo::GetInstance();
    switch (nKind)
    {
    case OVERLAY_MINE:
        return info.m_bShowMine != 0;
    case OVERLAY_REPORT:
        return info.m_bShowReport != 0;
    case OVERLAY_CQ:
        return info.m_bShowCQ != 0;
    case OVERLAY_TRADEPLAN:
        return info.m_bShowTradePlan != 0;
    case OVERLAY_BIGEVENT:
        return info.m_bShowEvent != 0;
    case OVERLAY_CHICANG:
        return true;
    default:
        return false;
    }
}

BOOL COverlayItem::HitTest(CPoint pt)
{
    // A hit leaves the hover state alone; the manager makes the mark hot, and only after checking
    // that its kind is shown.
    if (m_rc.PtInRect(pt))
        return TRUE;
    if (m_nHover != OVERLAY_SELECTED)
        m_nHover = OVERLAY_NORMAL;
    return FALSE;
}

COverlayItemManager::~COverlayItemManager()
{
    // The list owns its marks, so pointers handed out by CreateItem, GetHot or GetItems end with
    // the manager.
    for (COverlayItem* pItem : m_items)
        delete pItem;
}

void COverlayItemManager::Calm(COverlayItem* pItem)
{
    if (pItem && pItem->m_nHover != OVERLAY_SELECTED)
        pItem->m_nHover = OVERLAY_NORMAL;
}

COverlayItem* COverlayItemManager::CreateItem(MINUTEKEY dwTime, int nKind)
{
    COverlayItem* pItem = nullptr;
    switch (nKind)
    {
    case OVERLAY_MINE:
        pItem = new COverlayMine;
        break;
    case OVERLAY_REPORT:
        pItem = new COverlayReport;
        break;
    case OVERLAY_CQ:
        pItem = new COverlayCQ;
        break;
    case OVERLAY_TRADEPLAN:
        pItem = new COverlayTradePlan(dwTime);
        break;
    case OVERLAY_BIGEVENT:
        pItem = new COverlayBigEvent;
        break;
    case OVERLAY_CHICANG:
        // One position mark per date.
        for (COverlayItem* pOld : m_items)
        {
            // Handing back the existing mark lets further trades of a date be added to the same
            // dot.
            if (pOld->m_nKind == OVERLAY_CHICANG && pOld->m_dwTime == dwTime)
                return pOld;
        }
        pItem = new COverlayChiCang;
        break;
    default:
        // Returns before the append below, so the list never holds a null and the loops over it
        // need no check.
        return nullptr;
    }
    pItem->m_dwTime = dwTime;
    m_items.push_back(pItem);
    return pItem;
}

COverlayTradePlan* COverlayItemManager::GetDraftPlan()
{
    for (COverlayItem* pItem : m_items)
        if (pItem->m_nKind == OVERLAY_TRADEPLAN && pItem->m_dwTime == kDraftPlanTime)
            return static_cast<COverlayTradePlan*>(pItem);
    // The cast relies on CreateItem pairing this kind with COverlayTradePlan; a change to that
    // pairing must be made here too.
    return static_cast<COverlayTradePlan*>(CreateItem(kDraftPlanTime, OVERLAY_TRADEPLAN));
}

void COverlayItemManager::Clear()
{
    // Both pointers refer to marks in the list and would dangle after the loop.
    m_pHot = nullptr;
    m_pCaptured = nullptr;
    for (COverlayItem* pItem : m_items)
        delete pItem;
    m_items.clear();
}

void COverlayItemManager::Layout(const CRect& rcPlot)
{
    if (m_pChart == nullptr)
        return;
    // Only the first mine of a bar shows: later ones on the same bar stay hidden.
    MINUTEKEY dwLastBarTime = 0;
    bool bLastSet = false;
    int nLastKind = OVERLAY_MINE;
    for (COverlayItem* pItem : m_items)
    {
        const int nKind = pItem->m_nKind;
        // The other kinds find their bar from their own date. The three news kinds share
        // COverlayMine and need m_dwPlaceTime set first.
        if (nKind != OVERLAY_MINE && nKind != OVERLAY_REPORT && nKind != OVERLAY_BIGEVENT)
        {
            pItem->Layout(m_pChart, rcPlot);
            continue;
        }
        auto* pMine = static_cast<COverlayMine*>(pItem);
        const int nBar = m_pChart->FindBarByTime(pItem->m_dwTime);
        if (nBar < 0)
            continue; // no bar for the date: the mark keeps its layout
        const MINUTEKEY dwBarTime = m_pChart->GetTime(nBar);
        // Must come before the mark's Layout: BeginLayout gives up while the place time is 0.
        pMine->m_dwPlaceTime = dwBarTime;
        if (nKind != OVERLAY_MINE)
        {
            pItem->Layout(m_pChart, rcPlot);
            continue;
        }
        // Compares with the last mine laid out, whatever reports or events lie between. Two mines
        // dated on different days can fall on one bar when a bar covers several days; the second
        // is then hidden.
        if (bLastSet && nLastKind == nKind && dwLastBarTime == dwBarTime)
        {
            pItem->m_bLaidOut = false;
            continue;
        }
        pItem->Layout(m_pChart, rcPlot);
        nLastKind = nKind;
        dwLastBarTime = dwBarTime;
        bLastSet = true;
    }
}

void COverlayItemManager::Draw(CDC* pDC)
{
    if (m_pChart == nullptr || pDC == nullptr)
        return;
    // With marks A, B, C and B hot, the order of painting is C, A, B.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
    {
        COverlayItem* pItem = *it;
        if (pItem == m_pHot)
            continue;
        // Puts back a hover state left over from an earlier move, so that apart from the hot mark
        // only a selected one looks different.
        Calm(pItem);
        pItem->Draw(m_pChart, pDC);
    }
    if (m_pHot)
        m_pHot->Draw(m_pChart, pDC);
}

COverlayItem* COverlayItemManager::HitTest(int x, int y)
{
    if (m_pChart == nullptr)
    {
        if (m_pHot)
            m_pHot->m_nHover = OVERLAY_NORMAL;
        m_pHot = nullptr;
        return nullptr;
    }
    // A captured mark stays hot here; its own HitTest just below decides whether the pointer is
    // still on it.
    if (m_pHot && m_pHot != m_pCaptured)
    {
        Calm(m_pHot);
        m_pHot = nullptr;
    }
    const CPoint pt(x, y);
    if (m_pCaptured && m_pCaptured->HitTest(pt))
    {
        // A captured mark whose kind has been switched off still ends the search, but with null,
        // so no mark beneath it is found.
        m_pHot = IsOverlayKindShown(m_pCaptured->m_nKind) ? m_pCaptured : nullptr;
        return m_pHot;
    }
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
    {
        COverlayItem* pItem = *it;
        if (!IsOverlayKindShown(pItem->m_nKind))
            continue;
        if (pItem->HitTest(pt))
        {
            m_pHot = pItem;
            // Selection outranks hot, so pointing at the selected mark does not change its look.
            if (pItem->m_nHover != OVERLAY_SELECTED)
                pItem->m_nHover = OVERLAY_HOT;
            return pItem;
        }
    }
    return nullptr;
}

bool COverlayItemManager::OnMouseMove(UINT nFlags, int x, int y)
{
    // No hit test during a capture: the mark gets each move even when the pointer is outside its
    // rectangle, which a drag needs.
    if (m_pCaptured)
    {
        m_pCaptured->OnMouseMove(m_pChart, nFlags, x, y);
        return true;
    }
    // Remembered before HitTest, which overwrites m_pHot.
    COverlayItem* pPrevHot = m_pHot;
    COverlayItem* pFound = HitTest(x, y);
    if (pPrevHot && pPrevHot != pFound)
        Calm(pPrevHot);
    m_pHot = pFound;
    if (pFound)
        pFound->OnMouseMove(m_pChart, nFlags, x, y);
    return pFound != nullptr;
}

bool COverlayItemManager::OnLButtonDown(UINT nFlags, int x, int y)
{
    COverlayItem* pPrevHot = m_pHot;
    COverlayItem* pFound = HitTest(x, y);
    if (pPrevHot && pPrevHot != pFound)
        Calm(pPrevHot);
    // A press on empty space stores null and so ends any earlier capture. The store precedes the
    // handler, which can already find its mark through GetCaptured.
    m_pCaptured = pFound;
    if (pFound)
        pFound->OnLButtonDown(m_pChart, nFlags, x, y);
    return pFound != nullptr;
}

bool COverlayItemManager::OnLButtonUp(UINT nFlags, int x, int y)
{
    COverlayItem* pCaptured = m_pCaptured;
    if (pCaptured == nullptr)
        return false;
    // Released before the handler runs, so code called from it no longer sees a capture. The
    // release counts as taken even when the pointer has left the mark.
    m_pCaptured = nullptr;
    pCaptured->OnLButtonUp(m_pChart, nFlags, x, y);
    return true;
}

COverlayItem* COverlayItemManager::GetCaptured() const
{
    return m_pCaptured && IsOverlayKindShown(m_pCaptured->m_nKind) ? m_pCaptured : nullptr;
}

void COverlayItemManager::CollectMineTitles(MINUTEKEY dwBarTime,
                                            CSortArray<news::CNewsTitle>& arrTitles)
{
    if (m_pChart == nullptr)
        return;
    // Matches by bar, not by what is drawn: when two mines share a bar, Layout shows only the
    // first but both titles are added here.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
    {
        COverlayItem* pItem = *it;
        if (pItem->m_nKind != OVERLAY_MINE)
            continue;
        const int nBar = m_pChart->FindBarByTime(pItem->m_dwTime);
        if (nBar >= 0 && m_pChart->GetTime(nBar) == dwBarTime)
            arrTitles.Add(static_cast<COverlayMine*>(pItem)->m_title);
    }
}

void COverlayBigEventManager::Clear()
{
    // Dropped before the base class deletes the mark it points to.
    m_pSelected = nullptr;
    COverlayItemManager::Clear();
}

void COverlayBigEventManager::SetSelectedEvent(const news::CNewsTitle& title)
{
    // The title's date is the selected time, so a mark selected for the earlier title may no
    // longer belong to it.
    m_title = title;
    m_pSelected = nullptr;
}

bool COverlayBigEventManager::SelectAt(int x, int y)
{
    COverlayItem* pItem = HitTest(x, y);
    if (pItem == nullptr || pItem == m_pSelected || pItem->m_dwTime != GetSelectedTime())
        return false;
    m_pSelected = pItem;
    // Overwrites the OVERLAY_HOT just set by HitTest; from here on, Calm and missed hit tests
    // leave the state alone.
    pItem->m_nHover = OVERLAY_SELECTED;
    return true;
}

bool COverlayBigEventManager::CaptureSelectedAt(int x, int y)
{
    COverlayItem* pItem = HitTest(x, y);
    // Only a mark chosen earlier by SelectAt passes, so selecting and capturing are two steps.
    if (pItem == nullptr || pItem != m_pSelected)
        return false;
    m_pCaptured = pItem;
    return true;
}

bool COverlayBigEventManager::SelectedTimeDrawn()
{
    if (m_pChart == nullptr || m_pChart->m_nDataType != 4 || m_pChart->m_nPeriod != 1)
        return false;
    const int nBar = m_pChart->FindBarByTime(GetSelectedTime());
    // The drawn range excludes its end: with first 10 and end 60, bar 59 counts and bar 60 does
    // not. A time with no bar gives a negative index and fails.
    return nBar >= 0 && nBar >= m_pChart->GetFirstDrawn() && nBar < m_pChart->GetEndDrawn();
}

void COverlayBigEventManager::DrawSelected(CDC* pDC)
{
    if (pDC == nullptr || !SelectedTimeDrawn())
        return;
    const MINUTEKEY dwTime = GetSelectedTime();
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
    {
        COverlayItem* pItem = *it;
        auto* pMine = dynamic_cast<COverlayMine*>(pItem);
        if (pItem->m_dwTime != dwTime || pMine == nullptr || pMine->m_dwPlaceTime == 0)
            continue; // another time, or never placed on a bar
        // Set here as well because SetSelectedEvent stores only the title; the mark thus looks
        // selected without having been clicked.
        pItem->m_nHover = OVERLAY_SELECTED;
        pItem->Draw(m_pChart, pDC);
        return;
    }
}

CRect COverlayBigEventManager::GetSelectedRect()
{
    if (!SelectedTimeDrawn())
        return CRect();
    const MINUTEKEY dwTime = GetSelectedTime();
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it)
    {
        // Takes the last mark of that time whatever its kind; its rectangle is empty if Layout
        // found no room for it.
        if ((*it)->m_dwTime == dwTime)
            return (*it)->m_rc;
    }
    return CRect();
}
