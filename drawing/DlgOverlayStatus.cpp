/*
 * Shows a floating palette of check buttons that switch a chart's overlays on and off through the
 * host. The host holds the real state: ShowPalette reads it into the buttons, and a click comes
 * back as a window message that OnToggle passes on to the host. One table ties message, overlay
 * and image to a button, and its index is shared with m_pToggles. The button for all overlays has
 * no state of its own, as UpdateAll derives it from the toggles after they change. Closing only
 * hides the window, so it can be shown again.
 */
#include "drawing/DlgOverlayStatus.h"

#include "drawing/DrawPaletteHost.h"
#include "platform/win/user/WinUser.h"
#include "platform/wqframe/ResourceManager.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CDlgOverlayStatus, CDlgFloat)
ON_MESSAGE(WM_OVERLAY_DRAWINGS, OnDrawings)
ON_MESSAGE(WM_OVERLAY_NOTES, OnNotes)
ON_MESSAGE(WM_OVERLAY_REPORTS, OnReports)
ON_MESSAGE(WM_OVERLAY_TRADE_PLANS, OnTradePlans)
ON_MESSAGE(WM_OVERLAY_BIG_EVENTS, OnBigEvents)
ON_MESSAGE(WM_OVERLAY_MINE, OnMine)
ON_MESSAGE(WM_OVERLAY_ALL, OnAll)
ON_MESSAGE(WM_FLOAT_CLOSE, OnClose)
END_MESSAGE_MAP()

namespace overlaystatus
{

struct ToggleSpec
{
    UINT nMessage;
    int nOverlay;
    const char* pszImage;
    int x;
    int y;
};

// The order matters: entry i describes m_pToggles[i]. The buttons stand in two columns, at x 10
// and 100, with rows 25 apart.
const ToggleSpec kToggles[CDlgOverlayStatus::TOGGLES] = {
    {WM_OVERLAY_DRAWINGS, IDrawPaletteHost::OVERLAY_DRAWINGS, "drawtool_overlay_drawline", 10, 10},
    {WM_OVERLAY_NOTES, IDrawPaletteHost::OVERLAY_NOTES, "drawtool_overlay_drawnote", 10, 35},
    {WM_OVERLAY_REPORTS, IDrawPaletteHost::OVERLAY_REPORTS, "drawtool_overlay_report", 10, 60},
    {WM_OVERLAY_TRADE_PLANS, IDrawPaletteHost::OVERLAY_TRADE_PLANS, "drawtool_overlay_tradeplan",
     100, 10},
    {WM_OVERLAY_BIG_EVENTS, IDrawPaletteHost::OVERLAY_BIG_EVENTS, "drawtool_overlay_bigevent", 100,
     35},
    {WM_OVERLAY_MINE, IDrawPaletteHost::OVERLAY_MINE, "drawtool_overlay_mine", 100, 60},
};

// A missing image and an empty one both come back as null, so callers need a single test before
// they ask for its size.
CImage* OverlayImage(const char* pszKey)
{
    CImage* pImage = CResourceManager::getInstance()->GetAppImage(pszKey);
    return pImage != nullptr && !pImage->IsNull() ? pImage : nullptr;
}

} // namespace overlaystatus

CDlgOverlayStatus::CDlgOverlayStatus(IDrawPaletteHost* pHost) : m_pHost(pHost) {}

CDlgOverlayStatus::~CDlgOverlayStatus() = default;

BOOL CDlgOverlayStatus::CreatePalette()
{
    // A second call keeps the existing window instead of creating another.
    if (::IsWindow(m_hWnd))
        return TRUE;
    return Create(m_pHost != nullptr ? m_pHost->GetPaletteOwner() : nullptr, WS_POPUP);
}

CFloatButton* CDlgOverlayStatus::GetToggle(int nOverlay) const
{
    for (int i = 0; i < TOGGLES; ++i)
        if (overlaystatus::kToggles[i].nOverlay == nOverlay)
            return m_pToggles[i];
    return nullptr;
}

void CDlgOverlayStatus::BuildItems()
{
    // The old buttons go first, so a rebuild doesn't stack a second set on top. Until the loop
    // below refills them, m_pToggles and m_pAll point at deleted buttons and must not be used.
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
        delete m_items[i];
    m_items.RemoveAll();
    static const char* const kFrameKeys[CFloatFrame::IMAGE_COUNT] = {
        "drawtool_frametopl",    "drawtool_frametopm",    "drawtool_frametopr",
        "drawtool_framemidl",    "drawtool_framemidm",    "drawtool_framemidr",
        "drawtool_framebottoml", "drawtool_framebottomm", "drawtool_framebottomr"};
    CImage* frame[CFloatFrame::IMAGE_COUNT] = {};
    for (int i = 0; i < CFloatFrame::IMAGE_COUNT; ++i)
        frame[i] = overlaystatus::OverlayImage(kFrameKeys[i]);
    m_frame.SetFrameImages(CRect(0, 0, 0, 0), CSize(WIDTH, HEIGHT), frame, nullptr, 0);
    CImage* pClose = overlaystatus::OverlayImage("drawtool_frameclose");
    m_closeButton.SetImage(pClose, 2, CFloatButton::GROUP_PUSH);
    m_closeButton.MoveTo(WIDTH - (pClose != nullptr ? pClose->GetWidth() : 0), 0);
    // Needs the window handle, so the items must be built after the window exists.
    m_closeButton.m_hTarget = m_hWnd;
    m_closeButton.m_nMessage = WM_FLOAT_CLOSE;
    m_closeButton.m_wParam = 0;

    for (int i = 0; i < TOGGLES; ++i)
    {
        const overlaystatus::ToggleSpec& spec = overlaystatus::kToggles[i];
        // AddButton takes y before x, the reverse of the table's field order.
        m_pToggles[i] =
            AddButton(nullptr, spec.y, spec.x, overlaystatus::OverlayImage(spec.pszImage), 4,
                      CFloatButton::GROUP_CHECK, this, spec.nMessage, 0);
    }
    CImage* pAll = overlaystatus::OverlayImage("drawtool_overlay_all");
    // The image holds four faces stacked vertically, so a quarter of its height is one button.
    // This puts the bottom edge at 108: an image 80 high gives a button 20 high at y = 88.
    m_pAll = AddButton(nullptr, 108 - (pAll != nullptr ? pAll->GetHeight() / 4 : 0), 10, pAll, 4,
                       CFloatButton::GROUP_CHECK, this, WM_OVERLAY_ALL, 0);
    UpdateAll();
}

BOOL CDlgOverlayStatus::SetupWindow()
{
    SetWindowPos(nullptr, 0, 0, WIDTH, HEIGHT, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetDragMovable(TRUE);
    return TRUE;
}

void CDlgOverlayStatus::OnFloatDestroy()
{
    // These pointers don't own the buttons; clearing them makes GetToggle return null and
    // UpdateAll do nothing once the window is gone.
    std::fill(std::begin(m_pToggles), std::end(m_pToggles), nullptr);
    m_pAll = nullptr;
}

void CDlgOverlayStatus::LayoutItems(int cx, int cy)
{
    if (cx <= 0 || cy <= 0)
        return;
    // SetSize takes the height first. The close button is then moved back against the right edge
    // of the new width.
    m_frame.SetSize(cy, cx);
    if (m_closeButton.m_pImage != nullptr)
        m_closeButton.MoveTo(cx - m_closeButton.m_nWidth, 0);
}

void CDlgOverlayStatus::Rebuild()
{
    if (!::IsWindow(m_hWnd))
        return;
    // The switches stay as they are shown.
    bool bPressed[TOGGLES] = {};
    // The states are saved before BuildItems, which deletes the buttons that hold them.
    for (int i = 0; i < TOGGLES; ++i)
        bPressed[i] =
            m_pToggles[i] != nullptr && m_pToggles[i]->m_nState == CFloatButton::STATE_PRESSED;
    BuildItems();
    for (int i = 0; i < TOGGLES; ++i)
        if (m_pToggles[i] != nullptr && bPressed[i])
            m_pToggles[i]->SetState(CFloatButton::STATE_PRESSED, TRUE, FALSE);
    // BuildItems already ran UpdateAll, but on the fresh buttons; it has to run again now that the
    // pressed ones are restored.
    UpdateAll();
    RedrawNow();
}

void CDlgOverlayStatus::UpdateAll()
{
    if (m_pAll == nullptr)
        return;
    // Missing toggles don't count against the result, while a single one that isn't pressed
    // releases the button for all.
    bool bAll = true;
    for (CFloatButton* pToggle : m_pToggles)
        if (pToggle != nullptr && pToggle->m_nState != CFloatButton::STATE_PRESSED)
            bAll = false;
    m_pAll->SetState(bAll ? CFloatButton::STATE_PRESSED : CFloatButton::STATE_NORMAL, TRUE, FALSE);
}

void CDlgOverlayStatus::ShowPalette()
{
    if (!::IsWindow(m_hWnd))
        return;
    // Refreshed on every showing, since the host's overlays may have changed while the palette was
    // hidden.
    for (int i = 0; i < TOGGLES; ++i)
        if (m_pToggles[i] != nullptr)
        {
            const bool bOn =
                m_pHost != nullptr && m_pHost->IsOverlayOn(overlaystatus::kToggles[i].nOverlay);
            m_pToggles[i]->SetState(bOn ? CFloatButton::STATE_PRESSED : CFloatButton::STATE_NORMAL,
                                    TRUE, FALSE);
        }
    UpdateAll();
    CPoint pt;
    CWnd* pOwner = m_pHost != nullptr ? m_pHost->GetPaletteOwner() : nullptr;
    if (pOwner != nullptr && ::IsWindow(pOwner->GetSafeHwnd()))
    {
        CRect rcOwner;
        pOwner->GetWindowRect(&rcOwner);
        pt = CPoint(rcOwner.right, rcOwner.top);
    }
    else
    {
        ::GetCursorPos(&pt);
        pt.x -= 40;
    }
    // Capping at the far edge first and at 0 last keeps the top left corner visible even if the
    // screen is smaller than the palette. The explicit int is needed because pt.x is a LONG, and
    // std::min can't deduce one type from the two.
    const int x = std::max(0, std::min<int>(pt.x, ::GetSystemMetrics(SM_CXSCREEN) - WIDTH));
    const int y = std::max(0, std::min<int>(pt.y, ::GetSystemMetrics(SM_CYSCREEN) - HEIGHT));
    SetWindowPos(nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Shown without activation, so the keyboard focus stays where it was.
    ShowWindow(SW_SHOWNOACTIVATE);
    RedrawNow();
}

LRESULT CDlgOverlayStatus::OnToggle(int nOverlay, LPARAM lParam)
{
    // Only a settled press or release counts; other button states sent with the message are
    // ignored.
    if (lParam != CFloatButton::STATE_PRESSED && lParam != CFloatButton::STATE_NORMAL)
        return 0;
    if (m_pHost != nullptr)
        m_pHost->SwitchOverlay(nOverlay, lParam == CFloatButton::STATE_PRESSED ? 0 : 1);
    UpdateAll();
    RedrawNow();
    return 0;
}

LRESULT CDlgOverlayStatus::OnDrawings(WPARAM, LPARAM lParam)
{
    return OnToggle(IDrawPaletteHost::OVERLAY_DRAWINGS, lParam);
}
LRESULT CDlgOverlayStatus::OnNotes(WPARAM, LPARAM lParam)
{
    return OnToggle(IDrawPaletteHost::OVERLAY_NOTES, lParam);
}
LRESULT CDlgOverlayStatus::OnReports(WPARAM, LPARAM lParam)
{
    return OnToggle(IDrawPaletteHost::OVERLAY_REPORTS, lParam);
}
LRESULT CDlgOverlayStatus::OnTradePlans(WPARAM, LPARAM lParam)
{
    return OnToggle(IDrawPaletteHost::OVERLAY_TRADE_PLANS, lParam);
}
LRESULT CDlgOverlayStatus::OnBigEvents(WPARAM, LPARAM lParam)
{
    return OnToggle(IDrawPaletteHost::OVERLAY_BIG_EVENTS, lParam);
}
LRESULT CDlgOverlayStatus::OnMine(WPARAM, LPARAM lParam)
{
    return OnToggle(IDrawPaletteHost::OVERLAY_MINE, lParam);
}

LRESULT CDlgOverlayStatus::OnAll(WPARAM, LPARAM lParam)
{
    if (lParam != CFloatButton::STATE_PRESSED && lParam != CFloatButton::STATE_NORMAL)
        return 0;
    // Only the toggles that differ switch, each through its own message.
    const int nTarget = static_cast<int>(lParam);
    // With four toggles pressed and a press of this button, just the other two change and notify.
    // The state is set before the command goes out, so UpdateAll, called from OnToggle, already
    // sees the new value.
    for (CFloatButton* pToggle : m_pToggles)
        if (pToggle != nullptr && (pToggle->m_nState == CFloatButton::STATE_PRESSED) !=
                                      (nTarget == CFloatButton::STATE_PRESSED))
        {
            pToggle->SetState(nTarget, TRUE, FALSE);
            pToggle->PostCommand(nTarget);
        }
    RedrawNow();
    return 0;
}

LRESULT CDlgOverlayStatus::OnClose(WPARAM, LPARAM lParam)
{
    if (lParam != CFloatButton::STATE_PRESSED)
        return 0;
    // Releasing the buttons here loses nothing, because ShowPalette sets the toggles again from
    // the host.
    ReleaseCheckedButtons();
    ShowWindow(SW_HIDE);
    return 0;
}
