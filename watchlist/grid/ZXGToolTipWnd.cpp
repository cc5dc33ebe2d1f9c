/*
 * Paints and runs a small floating strip of image buttons for one goods of a grid. CreatePopup
 * makes the window once, and its creation handler loads the pictures; ShowAt then lays out the
 * buttons asked for, remembers the owner block and the goods id, and shows the strip. Mouse moves
 * keep the hover flags that painting and clicking read. Releasing the button over a picture posts
 * that button's command to the owner block and hides the strip. Pictures must be loaded before
 * ShowAt, because the layout takes its sizes from them.
 */
#include "watchlist/grid/ZXGToolTipWnd.h"

#include "platform/win/gdi/Image.h"
#include "platform/wqframe/ResourceManager.h"
#include "core/base/TrackMouse.h"

// clang-format off
BEGIN_MESSAGE_MAP(CZXGToolTipWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_MOUSEMOVE()
    ON_WM_MOUSELEAVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()
// clang-format on

namespace
{
bool ZXGToolTipImageLoaded(const CImage* pImage)
{
    return pImage && !pImage->IsNull();
}
} // namespace

CZXGToolTipWnd::~CZXGToolTipWnd()
{
    // Destroyed here, while the object is still a CZXGToolTipWnd, so that messages sent during
    // destruction still find this class's handlers.
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

BOOL CZXGToolTipWnd::CreatePopup(CWnd* pOwner)
{
    m_pOwner = pOwner;
    LPCTSTR lpszClass =
        AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, ::LoadCursor(nullptr, IDC_ARROW));
    // The width of 100 is only a start value, as ShowAt sizes the window to its buttons. CreateEx
    // runs OnCreate before it returns, so the pictures are already looked up when this succeeds.
    return CreateEx(WS_EX_TOOLWINDOW, lpszClass, "", WS_POPUP, 0, 0, 100, kHeight,
                    CWnd::SafeHwnd(pOwner), nullptr);
}

int CZXGToolTipWnd::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    // The layered style has to be set before the colour key, which Windows accepts only for a
    // layered window.
    ModifyStyleEx(0, WS_EX_LAYERED);
    ::SetLayeredWindowAttributes(m_hWnd, kColorKey, 0, LWA_COLORKEY);
    LoadSkin();
    return 0;
}

// Runs at creation and again on a skin change. The names repeat those in ImageKeyOf and the
// members are those ImageOf returns, so a new button type has to be added in all three places.
void CZXGToolTipWnd::LoadSkin()
{
    CResourceManager* pManager = CResourceManager::getInstance();
    m_pBack = pManager->GetAppImage("zxg_grid_tipbk");
    m_pAlarm = pManager->GetAppImage("zxg_grid_tipalarm");
    m_pNote = pManager->GetAppImage("zxg_grid_tipnote");
    m_pDelete = pManager->GetAppImage("zxg_grid_tipdel");
    m_pAdd = pManager->GetAppImage("zxg_grid_tipadd");
    m_pBuy = pManager->GetAppImage("zxg_grid_tip_buy");
    m_pSell = pManager->GetAppImage("zxg_grid_tip_sell");
    m_pArrow = pManager->GetAppImage("zxg_grid_tipbkarrow");
    // The buttons shown keep their places; their pictures follow the skin.
    for (Button& button : m_arrButtons)
        button.pImage = ImageOf(button.nType);
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

const char* CZXGToolTipWnd::ImageKeyOf(int nType)
{
    switch (nType)
    {
    case ROWTOOL_ALARM:
        return "zxg_grid_tipalarm";
    case ROWTOOL_NOTE:
        return "zxg_grid_tipnote";
    case ROWTOOL_ADD:
        return "zxg_grid_tipadd";
    case ROWTOOL_DELETE:
        return "zxg_grid_tipdel";
    case ROWTOOL_BUY:
        return "zxg_grid_tip_buy";
    case ROWTOOL_SELL:
        return "zxg_grid_tip_sell";
    default:
        return nullptr;
    }
}

CImage* CZXGToolTipWnd::ImageOf(int nType) const
{
    switch (nType)
    {
    case ROWTOOL_ALARM:
        return m_pAlarm;
    case ROWTOOL_NOTE:
        return m_pNote;
    case ROWTOOL_ADD:
        return m_pAdd;
    case ROWTOOL_DELETE:
        return m_pDelete;
    case ROWTOOL_BUY:
        return m_pBuy;
    case ROWTOOL_SELL:
        return m_pSell;
    default:
        return nullptr;
    }
}

// Buy and sell share one message and differ in lParam, 1 for buy and 2 for sell; the other
// commands carry 0. An unknown type sets nMsg to 0 and returns FALSE, so OnLButtonUp posts nothing
// for it.
BOOL CZXGToolTipWnd::CommandOf(int nType, UINT& nMsg, LPARAM& lParam)
{
    lParam = 0;
    switch (nType)
    {
    case ROWTOOL_ALARM:
        nMsg = WM_ZXG_TOOL_ALARM;
        return TRUE;
    case ROWTOOL_NOTE:
        nMsg = WM_ZXG_TOOL_NOTE;
        return TRUE;
    case ROWTOOL_ADD:
        nMsg = WM_ZXG_TOOL_ADD;
        return TRUE;
    case ROWTOOL_DELETE:
        nMsg = WM_ZXG_TOOL_DELETE;
        return TRUE;
    case ROWTOOL_BUY:
        nMsg = WM_ZXG_TOOL_TRADE;
        lParam = 1;
        return TRUE;
    case ROWTOOL_SELL:
        nMsg = WM_ZXG_TOOL_TRADE;
        lParam = 2;
        return TRUE;
    default:
        nMsg = 0;
        return FALSE;
    }
}

void CZXGToolTipWnd::ShowAt(CWnd* pOwnerBlock, DWORD dwGoodsID, int x, int y,
                            const std::vector<int>& arrButtons)
{
    m_pOwner = pOwnerBlock;
    // An id of -1 keeps the goods of the previous call.
    if (dwGoodsID != static_cast<DWORD>(-1))
        m_dwGoodsID = dwGoodsID;
    m_bShown = 1;

    m_arrButtons.clear();
    int nX = 0;
    for (int nType : arrButtons)
    {
        // The gap is added before and after a picture, so neighbours stand 10 pixels apart. Two
        // pictures 20 wide get 5 to 25 and 35 to 55, and the window becomes 60 wide.
        nX += kGap;
        Button button;
        button.nType = nType;
        button.pImage = ImageOf(nType);
        if (ZXGToolTipImageLoaded(button.pImage))
        {
            // The picture holds three states stacked vertically, so a button is a third of its
            // height.
            button.rc.SetRect(nX, kButtonTop, nX + button.pImage->GetWidth(),
                              kButtonTop + button.pImage->GetHeight() / 3);
            nX = button.rc.right + kGap;
        }
        // A type without a loaded picture is kept with an empty rectangle: it takes one gap of
        // width, is not painted and cannot be hit.
        m_arrButtons.push_back(button);
    }
    if (!::IsWindow(m_hWnd))
        return;
    // Shown without activation, so the keyboard focus stays where it was.
    SetWindowPos(&CWnd::wndTop, x, y, nX, kHeight, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    Invalidate(FALSE);
}

void CZXGToolTipWnd::Hide()
{
    m_bShown = 0;
    if (::IsWindow(m_hWnd))
        ShowWindow(SW_HIDE);
}

// The cursor is read afresh instead of trusting the message that led here. The strip stays only if
// it is visible and the cursor is inside it; otherwise the owner is forgotten too.
void CZXGToolTipWnd::HideIfMouseOutside()
{
    if (!::IsWindow(m_hWnd))
        return;
    POINT pt{};
    ::GetCursorPos(&pt);
    ScreenToClient(&pt);
    CRect rcClient;
    GetClientRect(&rcClient);
    if (IsWindowVisible() && rcClient.PtInRect(pt))
        return;
    Hide();
    m_pOwner = nullptr;
}

void CZXGToolTipWnd::Dismiss()
{
    Hide();
    m_pOwner = nullptr;
}

BOOL CZXGToolTipWnd::OnEraseBkgnd(CDC*)
{
    // Erasing is claimed as done because OnPaint covers the whole client area from a memory
    // bitmap; a separate erase would flicker.
    return TRUE;
}

void CZXGToolTipWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    if (rc.IsRectEmpty())
        return;
    CDC memDC;
    memDC.CreateCompatibleDC(&dc);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&dc, rc.Width(), rc.Height());
    CBitmap* pOldBitmap = memDC.SelectObject(&bitmap);
    // What stays in the key colour after drawing is transparent on screen, so a hidden or
    // pictureless strip paints as nothing.
    memDC.FillSolidRect(&rc, kColorKey);
    const HDC hDC = memDC.GetSafeHdc();
    if (m_bShown)
    {
        if (ZXGToolTipImageLoaded(m_pBack) && ZXGToolTipImageLoaded(m_pArrow))
        {
            // Three slices: the rounded ends at their size, the middle stretched between.
            const int nW = m_pBack->GetWidth();
            const int nH = m_pBack->GetHeight();
            // The ends are at most half the picture. With a picture 40 wide and a window of 60,
            // the ends take 5 each and the middle 30 source pixels stretch to 50; a picture 8 wide
            // has ends of 4 and no middle.
            const int nEnd = std::min(kGap, nW / 2);
            m_pBack->Draw(hDC, rc.left, rc.top, nEnd, nH, 0, 0, nEnd, nH);
            m_pBack->Draw(hDC, rc.right - nEnd, rc.top, nEnd, nH, nW - nEnd, 0, nEnd, nH);
            if (rc.Width() > 2 * nEnd && nW > 2 * nEnd)
                m_pBack->Draw(hDC, rc.left + nEnd, rc.top, rc.Width() - 2 * nEnd, nH, nEnd, 0,
                              nW - 2 * nEnd, nH);
            m_pArrow->Draw(hDC, rc.left + 10, rc.top + nH - 2);
        }
        for (const Button& button : m_arrButtons)
        {
            if (!ZXGToolTipImageLoaded(button.pImage) || button.rc.IsRectEmpty())
                continue;
            const int nState = button.pImage->GetHeight() / 3;
            button.pImage->Draw(hDC, button.rc.left, button.rc.top, button.rc.Width(),
                                button.rc.Height(), 0, button.bHover ? nState : 0,
                                button.pImage->GetWidth(), nState);
        }
    }
    dc.BitBlt(0, 0, rc.Width(), rc.Height(), &memDC, 0, 0, SRCCOPY);
    // The bitmap must leave the memory DC before both are destroyed at the end of the scope, since
    // GDI does not delete a selected bitmap.
    memDC.SelectObject(pOldBitmap);
}

BOOL CZXGToolTipWnd::UpdateHover(CPoint point)
{
    BOOL bChanged = FALSE;
    for (Button& button : m_arrButtons)
    {
        const int bHover = button.rc.PtInRect(point) ? 1 : 0;
        if (bHover != button.bHover)
            bChanged = TRUE;
        // The loop goes on after a change, because the button left and the button entered both
        // need their new flag.
        button.bHover = bHover;
    }
    return bChanged;
}

void CZXGToolTipWnd::OnMouseMove(UINT nFlags, CPoint point)
{
    // Asked for again on each move, since Windows drops the request once it has reported the
    // leave.
    TrackMouse(TME_LEAVE | TME_HOVER, 50, m_hWnd);
    CWnd::OnMouseMove(nFlags, point);
    if (m_bShown && UpdateHover(point))
    {
        ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
        Invalidate(FALSE);
    }
}

void CZXGToolTipWnd::OnMouseLeave()
{
    CWnd::OnMouseLeave();
    HideIfMouseOutside();
}

void CZXGToolTipWnd::OnLButtonDown(UINT nFlags, CPoint point)
{
    CWnd::OnLButtonDown(nFlags, point);
    if (m_bShown && UpdateHover(point))
        Invalidate(FALSE);
}

void CZXGToolTipWnd::OnLButtonUp(UINT nFlags, CPoint point)
{
    CWnd::OnLButtonUp(nFlags, point);
    if (m_bShown)
    {
        // The release point decides: pressing on a button and releasing beside it leaves no hover
        // flag and posts nothing.
        const BOOL bChanged = UpdateHover(point);
        for (const Button& button : m_arrButtons)
        {
            UINT nMsg = 0;
            LPARAM lParam = 0;
            if (button.bHover && CommandOf(button.nType, nMsg, lParam) && m_pOwner &&
                ::IsWindow(m_pOwner->GetSafeHwnd()))
                m_pOwner->PostMessage(nMsg, m_dwGoodsID, lParam);
        }
        if (bChanged)
            Invalidate(FALSE);
    }
    // Hides even when the click met no button. Unlike Dismiss, this leaves the owner set.
    Hide();
}
