/*
 * Runs the small menu of four stacked buttons that opens the drawing palettes. A click comes back
 * as a window message; its handler hides the menu with all three sub-palettes and then opens one
 * of them, or posts the trade-plan request to the chart's page. CreateMenu has to come before
 * ShowMenu, which does nothing without a window; SetupWindow then creates the sub-palettes'
 * windows. The host may be null and is tested before it is asked for the owner window, the chart
 * or the goods.
 */
#include "drawing/DlgDrawToolMenu.h"

#include "core/base/SystemInfo.h"
#include "core/goods/GoodsID.h"
#include "drawing/DrawChartHost.h"
#include "drawing/DrawPaletteHost.h"
#include "drawing/DrawToolManager.h"
#include "platform/win/user/WinUser.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/app/UAClient.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CDlgDrawToolMenu, CDlgFloat)
ON_MESSAGE(WM_DRAWMENU_LINE, OnLine)
ON_MESSAGE(WM_DRAWMENU_NOTE, OnNote)
ON_MESSAGE(WM_DRAWMENU_TRADE_PLAN, OnTradePlan)
ON_MESSAGE(WM_DRAWMENU_OVERLAY, OnOverlay)
END_MESSAGE_MAP()

namespace drawmenu
{

// Gives null both for an image that is not there and for one without a bitmap, so callers need a
// single test.
CImage* MenuImage(const char* pszKey)
{
    CImage* pImage = CResourceManager::getInstance()->GetAppImage(pszKey);
    return pImage != nullptr && !pImage->IsNull() ? pImage : nullptr;
}

int MenuImageWidth(const char* pszKey)
{
    const CImage* pImage = MenuImage(pszKey);
    return pImage != nullptr ? pImage->GetWidth() : 0;
}

// Sector goods (concept, industry and region blocks).
bool IsSectorGoods(DWORD dwGoodsId)
{
    // Dividing by 1000 drops the last three digits, so the range is 2001000 to 2003999: 2002015
    // gives 2002 and is a sector, 2004000 gives 2004 and is not.
    return dwGoodsId / 1000 >= 2001 && dwGoodsId / 1000 <= 2003;
}

} // namespace drawmenu

// Makes the three palette objects on the same host; their windows follow in SetupWindow.
CDlgDrawToolMenu::CDlgDrawToolMenu(IDrawPaletteHost* pHost)
    : m_pHost(pHost), m_pLine(std::make_unique<CDlgDrawToolLine>(pHost)),
      m_pNote(std::make_unique<CDlgDrawToolNote>(pHost)),
      m_pOverlay(std::make_unique<CDlgOverlayStatus>(pHost))
{
}

CDlgDrawToolMenu::~CDlgDrawToolMenu()
{
    // The sub-palettes go first: their windows belong to the chart, not to this one.
    m_pLine.reset();
    m_pNote.reset();
    m_pOverlay.reset();
}

// May be called again at any time: an existing window is kept and reported as success.
BOOL CDlgDrawToolMenu::CreateMenu()
{
    if (::IsWindow(m_hWnd))
        return TRUE;
    return Create(m_pHost != nullptr ? m_pHost->GetPaletteOwner() : nullptr, WS_POPUP);
}

// The three arrays run in parallel, so entry i of each belongs to the same button; a new button
// needs an entry in all of them, and the counts 4 and 5 below changed.
void CDlgDrawToolMenu::BuildItems()
{
    m_frame.SetImage(drawmenu::MenuImage("drawtool_dlgmenu"));
    const char* const keys[] = {"drawtool_btnline", "drawtool_btnnote", "drawtool_btnplan",
                                "drawtool_btn_overlay"};
    const UINT messages[] = {WM_DRAWMENU_LINE, WM_DRAWMENU_NOTE, WM_DRAWMENU_TRADE_PLAN,
                             WM_DRAWMENU_OVERLAY};
    CFloatButton** slots[] = {&m_pBtnLine, &m_pBtnNote, &m_pBtnPlan, &m_pBtnOverlay};
    // Stacked in equal gaps, centred on the line button.
    int nHeights = 0;
    for (const char* key : keys)
        if (CImage* pImage = drawmenu::MenuImage(key))
            nHeights += pImage->GetHeight() / 4;
    // Four buttons leave five gaps, counting those above and below. A frame 200 high with faces of
    // 35 gives (200 - 140) / 5 = 12, so the buttons start at 12, 59, 106 and 153 and 12 remain
    // below the last. Faces too tall for the frame give a gap of 0.
    const int nGap = std::max(0, (m_frame.m_nHeight - nHeights) / 5);
    const int x = (m_frame.m_nWidth - drawmenu::MenuImageWidth("drawtool_btnline")) / 2;
    int y = nGap;
    for (int i = 0; i < 4; ++i)
    {
        // An image holds four faces one above the other. The slot's present button is passed in
        // and the result stored back: null on the first build, the earlier button on a rebuild.
        CImage* pImage = drawmenu::MenuImage(keys[i]);
        *slots[i] =
            AddButton(*slots[i], y, x, pImage, 4, CFloatButton::GROUP_PUSH, this, messages[i], 0);
        y += (*slots[i])->m_nHeight + nGap;
    }
}

// Takes its size from the frame, so BuildItems must have set the frame image before.
BOOL CDlgDrawToolMenu::SetupWindow()
{
    SetWindowPos(nullptr, 0, 0, m_frame.m_nWidth, m_frame.m_nHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetAutoHide(TRUE);
    m_pLine->CreatePalette();
    m_pNote->CreatePalette();
    m_pOverlay->CreatePalette();
    return TRUE;
}

// The buttons go with the window; null slots keep ShowMenu off the plan button and make the next
// BuildItems start afresh.
void CDlgDrawToolMenu::OnFloatDestroy()
{
    m_pBtnLine = m_pBtnNote = m_pBtnPlan = m_pBtnOverlay = nullptr;
}

// Nothing to do on a resize: BuildItems places the buttons for the frame's fixed size.
void CDlgDrawToolMenu::LayoutItems(int, int) {}

// The new skin's frame may have another size, so the window is resized where it stands. The
// sub-palettes are asked even when the menu has no window.
void CDlgDrawToolMenu::Rebuild()
{
    if (::IsWindow(m_hWnd))
    {
        BuildItems();
        SetWindowPos(nullptr, 0, 0, m_frame.m_nWidth, m_frame.m_nHeight,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RedrawNow();
    }
    m_pLine->Rebuild();
    m_pNote->Rebuild();
    m_pOverlay->Rebuild();
}

void CDlgDrawToolMenu::ShowMenu()
{
    if (!::IsWindow(m_hWnd))
        return;
    CPoint pt;
    CWnd* pOwner = m_pHost != nullptr ? m_pHost->GetPaletteOwner() : nullptr;
    if (pOwner != nullptr && ::IsWindow(pOwner->GetSafeHwnd()))
    {
        CRect rcOwner;
        pOwner->GetWindowRect(&rcOwner);
        pt = CPoint(rcOwner.right, rcOwner.top - 30);
    }
    else
    {
        ::GetCursorPos(&pt);
        pt.Offset(12, -24);
    }
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    // Limits the position to the primary screen: at 1920 wide, a 60 px menu wanted at 1900 goes to
    // 1860. The outer max puts a window larger than the screen at 0 instead of a negative place.
    pt.x = std::max(0, std::min<int>(pt.x, ::GetSystemMetrics(SM_CXSCREEN) - rcWindow.Width()));
    pt.y = std::max(0, std::min<int>(pt.y, ::GetSystemMetrics(SM_CYSCREEN) - rcWindow.Height()));
    SetWindowPos(nullptr, pt.x, pt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Set at every showing because the chart may have changed goods since the last one. Sector
    // goods and indexes get no trade plan; for an owner that is no K-line chart the button keeps
    // its state.
    if (m_pHost != nullptr && m_pHost->IsKLineOwner() && m_pBtnPlan != nullptr)
    {
        const DWORD dwGoods = m_pHost->GetPaletteGoodsId();
        const bool bNoPlan = drawmenu::IsSectorGoods(dwGoods) || IsIndexCode(dwGoods);
        m_pBtnPlan->SetState(bNoPlan ? CFloatButton::STATE_DISABLED : CFloatButton::STATE_NORMAL,
                             TRUE, FALSE);
    }
    // Shown without activation, so the keyboard stays with the chart.
    ShowWindow(SW_SHOWNOACTIVATE);
    for (CDlgFloat* pPalette :
         {static_cast<CDlgFloat*>(m_pLine.get()), static_cast<CDlgFloat*>(m_pNote.get()),
          static_cast<CDlgFloat*>(m_pOverlay.get())})
        if (::IsWindow(pPalette->GetSafeHwnd()))
        {
            pPalette->ReleaseCheckedButtons();
            pPalette->ShowWindow(SW_HIDE);
        }
    // Each showing starts the waiting time anew.
    if (m_bAutoHide)
        m_dwAutoHideDeadline = ::GetTickCount() + AUTO_HIDE_MS;
    RedrawNow();
}

// Also hides the sub-palettes, so the handlers must call it before they show one; the other way
// round the new palette would vanish at once.
void CDlgDrawToolMenu::HideMenu()
{
    if (::IsWindow(m_hWnd))
        ShowWindow(SW_HIDE);
    for (CDlgFloat* pPalette :
         {static_cast<CDlgFloat*>(m_pLine.get()), static_cast<CDlgFloat*>(m_pNote.get()),
          static_cast<CDlgFloat*>(m_pOverlay.get())})
        if (::IsWindow(pPalette->GetSafeHwnd()))
        {
            pPalette->ReleaseCheckedButtons();
            pPalette->ShowWindow(SW_HIDE);
        }
}

void CDlgDrawToolMenu::ShowLinePalette()
{
    m_pLine->ShowPalette();
}

void CDlgDrawToolMenu::ShowNotePalette()
{
    m_pNote->ShowPalette();
}

void CDlgDrawToolMenu::ShowOverlayPalette()
{
    m_pOverlay->ShowPalette();
}

void CDlgDrawToolMenu::ReleaseCheckedButtons()
{
    CDlgFloat::ReleaseCheckedButtons();
    m_pLine->ReleaseCheckedButtons();
    m_pNote->ReleaseCheckedButtons();
}

// The flag is saved when it changes, but the manager is told each time. It is told just when it
// works on this host's chart, so another chart's drawing is not switched on from here.
void CDlgDrawToolMenu::EnableDrawings()
{
    CSystemInfo& info = CSystemInfo::GetInstance();
    if (!info.m_bShowDrawLines)
    {
        info.m_bShowDrawLines = 1;
        info.SaveChartFlags();
    }
    IDrawChartHost* pChart = m_pHost != nullptr ? m_pHost->GetPaletteChart() : nullptr;
    CDrawToolManager* pManager = CDrawToolManager::GetInstance();
    if (pManager != nullptr && pChart != nullptr && pManager->GetChart() == pChart)
        pManager->EnableDrawing(1);
}

LRESULT CDlgDrawToolMenu::OnLine(WPARAM, LPARAM lParam)
{
    // lParam carries the button's new state; acting on the return to normal alone gives one action
    // per click.
    if (lParam != CFloatButton::STATE_NORMAL)
        return 0;
    EnableDrawings();
    HideMenu();
    ShowLinePalette();
    CountUserAction(UA_DRAWTOOL_LINE, 0);
    return 0;
}

LRESULT CDlgDrawToolMenu::OnNote(WPARAM, LPARAM lParam)
{
    if (lParam != CFloatButton::STATE_NORMAL)
        return 0;
    EnableDrawings();
    HideMenu();
    ShowNotePalette();
    CountUserAction(UA_DRAWTOOL_NOTE, 0);
    return 0;
}

// Unlike the line and note handlers it leaves the drawings switch alone.
LRESULT CDlgDrawToolMenu::OnOverlay(WPARAM, LPARAM lParam)
{
    if (lParam != CFloatButton::STATE_NORMAL)
        return 0;
    HideMenu();
    ShowOverlayPalette();
    CountUserAction(UA_DRAWTOOL_OVERLAY, 0);
    return 0;
}

// The request is posted, not sent, so this handler returns before the page deals with it. The
// goods id is the one at the time of the click, and the click is counted even when no page is
// there to ask.
LRESULT CDlgDrawToolMenu::OnTradePlan(WPARAM, LPARAM lParam)
{
    if (lParam != CFloatButton::STATE_NORMAL)
        return 0;
    HideMenu();
    if (m_pHost != nullptr && m_pHost->IsKLineOwner())
        if (CWnd* pPage = m_pHost->GetPalettePage();
            pPage != nullptr && ::IsWindow(pPage->GetSafeHwnd()))
            pPage->PostMessage(WM_DRAWMENU_PAGE_TRADE_PLAN,
                               static_cast<WPARAM>(m_pHost->GetPaletteGoodsId()), 0);
    CountUserAction(UA_DRAWTOOL_TRADE_PLAN, 0);
    return 0;
}
