/*
 * Draws an owner-drawn button from an image strip of four frames, with a caption whose font and
 * colours are reached through pointers. Setters and mouse handlers change the state; DrawItem then
 * picks the frame from the flags and the item state, and DrawLabel picks the caption colour. In
 * radio mode the members of a group report each click to one leader by message, and the leader's
 * m_pCurrent remembers which button to uncheck next.
 */
#include "ui/controls/HoverButton.h"

#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "platform/wqframe/ResourceManager.h"
#include "core/base/TrackMouse.h"
#include <cstring>

IMPLEMENT_DYNAMIC(CHoverButton, CBitmapButton)

BEGIN_MESSAGE_MAP(CHoverButton, CBitmapButton)
ON_WM_MOUSEMOVE()
ON_WM_MOUSEHOVER()
ON_WM_MOUSELEAVE()
ON_WM_LBUTTONUP()
ON_WM_ERASEBKGND()
ON_MESSAGE(WM_HOVERBUTTON_GROUP, OnGroupMember)
END_MESSAGE_MAP()

CHoverButton::CHoverButton()
    : m_pCurFont(&m_font), m_pNormal(&m_clrNormal), m_pChecked(&m_clrChecked),
      m_pDisabled(&m_clrDisabled), m_pHover(&m_clrHover)
{
    // The system font's values, in 14-pixel SimSun of the GB2312 set.
    LOGFONT lf{};
    ::GetObject(::GetStockObject(SYSTEM_FONT), sizeof(lf), &lf);
    // A negative height asks for the character height without the internal leading; width 0 lets
    // GDI choose the matching width.
    lf.lfHeight = -14;
    lf.lfWidth = 0;
    lf.lfCharSet = GB2312_CHARSET;
    // The high four bits hold the font family and are kept; the low bits hold the pitch and are
    // replaced, so 0x31 becomes 0x32.
    lf.lfPitchAndFamily = (lf.lfPitchAndFamily & 0xF0) | VARIABLE_PITCH;
    std::strcpy(lf.lfFaceName, "宋体");
    m_font.CreateFontIndirect(&lf);

    // The caption colours come from the skin when it names them: the built-in checked colour
    // (black) would be unreadable on a skin's dark pressed frame.
    const CString strTheme = GetTemplateThemeFile();
    // An RGB colour has a zero top byte, so this value cannot be mistaken for a real one, not even
    // for white (0x00FFFFFF).
    const COLORREF clrUnset = 0xFFFFFFFF;
    const COLORREF clrText = ReadThemeColor("Colours", "ButtonText", strTheme, clrUnset);
    if (clrText != clrUnset)
        m_clrNormal = m_clrChecked = m_clrHover = clrText;
    m_clrDisabled = ReadThemeColor("Colours", "ButtonDisableText", strTheme, m_clrDisabled);
}

CHoverButton::~CHoverButton()
{
    delete m_pMemDC;
    m_font.DeleteObject();
}

BOOL CHoverButton::PreCreateWindow(CREATESTRUCT& cs)
{
    // Button types are numbers within the mask, not separate flags, so the old type is cleared
    // before the new one is set.
    cs.style = (cs.style & ~BS_TYPEMASK) | BS_OWNERDRAW;
    return CBitmapButton::PreCreateWindow(cs);
}

void CHoverButton::PreSubclassWindow()
{
    CBitmapButton::PreSubclassWindow();
    // A control made by a dialog template and subclassed later does not pass through
    // PreCreateWindow, so its type is corrected here.
    if ((GetStyle() & BS_TYPEMASK) != BS_OWNERDRAW)
        ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
}

void CHoverButton::SetImage(CImage* pImage)
{
    m_pImage = pImage;
    m_nFrameWidth = pImage && !pImage->IsNull() ? pImage->GetWidth() : 0;
    // A strip 88 pixels high gives frames of 22. Without a usable image both sizes are 0, and
    // DrawItem draws the caption alone.
    m_nFrameHeight = pImage && !pImage->IsNull() ? pImage->GetHeight() / 4 : 0;
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

void CHoverButton::SetCaption(LPCTSTR lpszCaption)
{
    m_strCaption = lpszCaption;
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

void CHoverButton::SetCheck(BOOL bChecked)
{
    m_bChecked = bChecked;
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

void CHoverButton::SetColors(COLORREF clrNormal, COLORREF clrChecked, COLORREF clrDisabled,
                             COLORREF clrHover)
{
    // Only the button's own colours change, so a colour redirected by ShareColors is not affected,
    // and no repaint is requested.
    m_clrNormal = clrNormal;
    m_clrChecked = clrChecked;
    m_clrDisabled = clrDisabled;
    m_clrHover = clrHover;
}

void CHoverButton::ShareColors(COLORREF* pNormal, COLORREF* pChecked, COLORREF* pDisabled,
                               COLORREF* pHover)
{
    // The pointers are kept, not the values: the variables must outlive their use here, and a
    // change to one shows at the next paint. Null returns to the button's own colour.
    m_pNormal = pNormal ? pNormal : &m_clrNormal;
    m_pChecked = pChecked ? pChecked : &m_clrChecked;
    m_pDisabled = pDisabled ? pDisabled : &m_clrDisabled;
    m_pHover = pHover ? pHover : &m_clrHover;
}

int CHoverButton::GetFrameIndex(UINT nItemState) const
{
    if (nItemState & ODS_DISABLED)
        return FRAME_DISABLED;
    // In push mode a set check does not change the frame, though GetLabelColor still gives the
    // checked colour.
    if ((nItemState & ODS_SELECTED) || (m_bChecked && m_nMode != MODE_PUSH))
        return FRAME_PRESSED;
    return m_bHovering ? FRAME_HOVER : FRAME_NORMAL;
}

COLORREF CHoverButton::GetLabelColor() const
{
    if (!IsWindowEnabled())
        return *m_pDisabled;
    if (m_bChecked)
        return *m_pChecked;
    // The caption colour follows the cursor position at the time of drawing, not m_bHovering as
    // the frame does.
    CPoint pt;
    ::GetCursorPos(&pt);
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    return rcWindow.PtInRect(pt) ? *m_pHover : *m_pNormal;
}

void CHoverButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    CDC* pItemDC = CDC::FromHandle(lpDrawItemStruct->hDC);
    CRect rcClient;
    GetClientRect(&rcClient);
    CDC* pDC = pItemDC;
    if (m_bDoubleBuffered)
    {
        // The buffer is kept between paints and rebuilt only when the client size changes.
        if (m_pMemDC != nullptr && m_pMemDC->GetRect().Size() != rcClient.Size())
        {
            delete m_pMemDC;
            m_pMemDC = nullptr;
        }
        if (m_pMemDC == nullptr)
        {
            m_pMemDC = new CHoverButtonMemDC(rcClient, pItemDC);
            m_pMemDC->SelectObject(m_pMemDC->GetBitmap());
        }
        pDC = m_pMemDC;
        pDC->SetBkMode(TRANSPARENT);
    }
    else if (m_pMemDC != nullptr)
    {
        delete m_pMemDC;
        m_pMemDC = nullptr;
    }

    if (m_pImage != nullptr && !m_pImage->IsNull() && m_nFrameHeight > 0)
    {
        const int nFrame = GetFrameIndex(lpDrawItemStruct->itemState);
        // The frame is drawn unscaled at the top left; index 2 of 22-pixel frames starts at source
        // row 44. Pixels of m_clrKey leave the target as it was.
        m_pImage->TransparentBlt(pDC->GetSafeHdc(), 0, 0, m_nFrameWidth, m_nFrameHeight, 0,
                                 nFrame * m_nFrameHeight, m_nFrameWidth, m_nFrameHeight, m_clrKey);
    }
    if (!m_strCaption.IsEmpty())
        DrawLabel(pDC);

    if (m_bDoubleBuffered)
        m_pMemDC->CopyTo(pItemDC);
}

void CHoverButton::DrawLabel(CDC* pDC)
{
    CRect rcClient;
    GetClientRect(&rcClient);
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    CFont* pOldFont = pDC->SelectObject(m_pCurFont);
    const COLORREF clrOld = pDC->SetTextColor(GetLabelColor());
    pDC->DrawText(m_strCaption, &rcClient, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    pDC->SetTextColor(clrOld);
    pDC->SelectObject(pOldFont);
    pDC->SetBkMode(nOldMode);
}

void CHoverButton::OnMouseMove(UINT nFlags, CPoint point)
{
    ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
    if (!m_bTracking)
    {
        // A hover time of 1 millisecond makes WM_MOUSEHOVER follow almost at once, and that
        // message sets the hover frame.
        m_bTracking = TrackMouse(TME_HOVER | TME_LEAVE, 1, m_hWnd);
    }
    CBitmapButton::OnMouseMove(nFlags, point);
}

void CHoverButton::OnMouseHover(UINT, CPoint)
{
    m_bHovering = TRUE;
    Invalidate(FALSE);
}

void CHoverButton::OnMouseLeave()
{
    m_bTracking = FALSE;
    m_bHovering = FALSE;
    Invalidate(FALSE);
}

void CHoverButton::SwitchCurrent(CHoverButton* pNew, BOOL bUncheckSame)
{
    CHoverButton* pOld = m_pCurrent;
    // After a click on A and then on B, A is unchecked and redrawn at once. A second click on B
    // leaves it checked unless bUncheckSame is set.
    if (pOld != nullptr && pOld->IsWindow() && (pOld->m_hWnd != pNew->m_hWnd || bUncheckSame))
    {
        pOld->m_bChecked = FALSE;
        pOld->RedrawWindow();
    }
    // The group has no checked button before its first click: the first one becomes current
    // too, or the group would never uncheck it.
    m_pCurrent = pNew;
}

void CHoverButton::OnLButtonUp(UINT nFlags, CPoint point)
{
    CRect rcClient;
    GetClientRect(&rcClient);
    if (rcClient.PtInRect(point))
    {
        if (m_nMode == MODE_TOGGLE)
            m_bChecked = !m_bChecked;
        else if (m_nMode == MODE_RADIO)
        {
            m_bChecked = TRUE;
            // A button without a leader keeps the record itself; the others send theirs to the
            // leader, so the group shares one m_pCurrent. SendMessage returns only after the old
            // button has been unchecked.
            if (m_pGroupLeader != nullptr)
                m_pGroupLeader->SendMessage(WM_HOVERBUTTON_GROUP, reinterpret_cast<WPARAM>(this),
                                            1);
            else
                SwitchCurrent(this, FALSE);
        }
    }
    // The base call comes last, so the parent's click handler already sees the new check state.
    CBitmapButton::OnLButtonUp(nFlags, point);
}

LRESULT CHoverButton::OnGroupMember(WPARAM wParam, LPARAM)
{
    auto* pSender = reinterpret_cast<CHoverButton*>(wParam);
    // Only a radio button that has no leader of its own acts as one; other receivers ignore the
    // message.
    if (m_nMode == MODE_RADIO && m_pGroupLeader == nullptr && pSender != nullptr)
        SwitchCurrent(pSender, m_bAlwaysSwitch);
    return 0;
}

BOOL CHoverButton::OnEraseBkgnd(CDC*)
{
    // Reporting the background as erased keeps Windows from clearing it before DrawItem, which
    // would flicker.
    return TRUE;
}
