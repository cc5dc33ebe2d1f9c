/*
 * Draws a label with an optional icon and reports its clicks, and does the same reporting for
 * check and radio buttons. Mouse moves set m_bHovered and leaving clears it; each change redraws
 * at once, and OnPaint takes that flag into account when it picks the colour. Clicks are posted to
 * the parent with the control's address, in the messages that CMyScrollField passes on to its
 * owner.
 */
#include "ui/controls/MyStaticText.h"

#include "core/base/TrackMouse.h"
#include "ui/draw/WindowClass.h"

IMPLEMENT_DYNAMIC(CMyStaticText, CStaticExt)

BEGIN_MESSAGE_MAP(CMyStaticText, CStaticExt)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CMyStaticText::CMyStaticText(COLORREF clrNormal, COLORREF clrHover, UINT nStyle, COLORREF clrBack)
    : m_clrNormal(clrNormal), m_clrHover(clrHover), m_nStyle(nStyle), m_clrBack(clrBack)
{
}

CMyStaticText::~CMyStaticText()
{
    SetIcon(nullptr);
}

// Takes over the icon and destroys the one held before, so the caller must neither destroy it
// later nor pass the held one again. A handle of -1 counts as no icon.
void CMyStaticText::SetIcon(HICON hIcon)
{
    if (m_hIcon != nullptr)
        ::DestroyIcon(m_hIcon);
    m_hIcon = hIcon == reinterpret_cast<HICON>(-1) ? nullptr : hIcon;
}

BOOL CMyStaticText::PreCreateWindow(CREATESTRUCT& cs)
{
    // Without SS_NOTIFY a static lets mouse messages through to the window beneath, and the hover
    // would go unnoticed.
    if (m_nStyle & MST_TRACK_HOVER)
        cs.style |= SS_NOTIFY;
    if (!CStaticExt::PreCreateWindow(cs))
        return FALSE;
    UseWindowClassCopy(cs, "MYSTATIC");
    return TRUE;
}

BOOL CMyStaticText::OnEraseBkgnd(CDC* pDC)
{
    if (m_clrBack == MST_BACK_NONE)
        return TRUE;
    if (m_clrBack == MST_BACK_FROM_DC)
    {
        // Taken once from what the window's DC paints behind text.
        CClientDC dc(this);
        m_clrBack = dc.GetBkColor();
        return TRUE;
    }
    CRect rc;
    GetClientRect(&rc);
    CBrush brush(m_clrBack);
    CGdiObject* pOldPen = pDC->SelectStockObject(NULL_PEN);
    CBrush* pOldBrush = pDC->SelectObject(&brush);
    // With no pen RoundRect draws one pixel less on the right and at the bottom, hence the + 1.
    pDC->RoundRect(rc.left, rc.top, rc.right + 1, rc.bottom + 1, 2, 2);
    pDC->SelectObject(pOldBrush);
    pDC->SelectObject(pOldPen);
    return TRUE;
}

void CMyStaticText::OnPaint()
{
    CPaintDC dc(this);
    if (m_bBaseDrawing)
        DrawBackground(&dc);
    CFont* pFont = GetFont();
    CFont* pOldFont = pFont != nullptr ? dc.SelectObject(pFont) : nullptr;

    CRect rcClient;
    GetClientRect(&rcClient);
    CString strText;
    GetWindowText(strText);
    const CSize szText = dc.GetTextExtent(strText);

    int cxIcon = 0, cyIcon = 0, nGap = 0;
    if (m_hIcon != nullptr)
    {
        const bool bLarge = (m_nStyle & MST_LARGE_ICON) != 0;
        cxIcon = ::GetSystemMetrics(bLarge ? SM_CXICON : SM_CXSMICON);
        cyIcon = ::GetSystemMetrics(bLarge ? SM_CYICON : SM_CYSMICON);
        nGap = 4;
    }
    const DWORD dwStyle = GetStyle();
    const DWORD dwAlign = dwStyle & SS_TYPEMASK;
    // Text 60 wide with a 16-pixel icon and the gap gives 79; in a client area 100 wide it starts
    // at 10 centred or at 21 right-aligned. Content that does not fit starts at 0, so its
    // beginning stays visible.
    const int w = szText.cx + nGap + cxIcon - 1;
    int x = 0;
    if (w < rcClient.Width())
    {
        if ((m_nStyle & MST_HCENTER) || dwAlign == SS_CENTER)
            x = (rcClient.Width() - w) / 2;
        else if (dwAlign == SS_RIGHT)
            x = rcClient.Width() - w;
    }
    const int H = rcClient.Height(), h = szText.cy;
    const bool bCentre = (m_nStyle & MST_VCENTER) || (dwStyle & SS_CENTERIMAGE);
    int yText = 0, yIcon = 0;
    // Centring wins over MST_BOTTOM. In a height of 20, text 13 high starts at 4, or at 8 when
    // placed at the bottom.
    if (bCentre)
        yText = (H - h + 1) / 2;
    else if (m_nStyle & MST_BOTTOM)
        yText = H - h + 1;
    if (cyIcon < H)
    {
        if (bCentre)
            yIcon = (H - cyIcon) / 2;
        else if (m_nStyle & MST_BOTTOM)
            yIcon = H - cyIcon;
    }
    const CRect rcText(x + nGap + cxIcon, yText, x + nGap + cxIcon + szText.cx - 1,
                       yText + szText.cy - 1);

    const int nOldMode = dc.SetBkMode(TRANSPARENT);
    if (m_hIcon != nullptr)
        ::DrawIconEx(dc, x, yIcon, m_hIcon, cxIcon, cyIcon, 0, nullptr, DI_NORMAL);

    COLORREF clr = m_clrNormal;
    if (!IsWindowEnabled())
        clr = m_clrDisabled;
    else if ((m_nStyle & MST_ALWAYS_HOVER) || m_bHovered)
        clr = m_clrHover;
    auto drawText = [&](int dx, COLORREF clrText)
    {
        dc.SetTextColor(clrText);
        dc.TextOut(rcText.left + dx, rcText.top + dx, strText);
        if (m_nStyle & MST_UNDERLINE)
        {
            CPen pen(PS_SOLID, 1, clrText);
            CPen* pOldPen = dc.SelectObject(&pen);
            dc.MoveTo(rcText.left + dx, rcText.bottom + 1 + dx);
            dc.LineTo(rcText.right + dx, rcText.bottom + 1 + dx);
            dc.SelectObject(pOldPen);
        }
    };
    // Drawn first so the text covers it, one pixel right and down with each channel halved:
    // RGB(200, 100, 0) gives RGB(100, 50, 0).
    if (m_nStyle & MST_SHADOW)
        drawText(1, RGB(GetRValue(clr) / 2, GetGValue(clr) / 2, GetBValue(clr) / 2));
    drawText(0, clr);
    dc.SetBkMode(nOldMode);
    if (pOldFont != nullptr)
        dc.SelectObject(pOldFont);
}

void CMyStaticText::OnMouseMove(UINT nFlags, CPoint point)
{
    if ((m_nStyle & MST_TRACK_HOVER) && !m_bTracking)
    {
        m_bTracking = TrackMouse(TME_LEAVE, 0, m_hWnd);
        m_bHovered = TRUE;
        RedrawWindow();
    }
    CStaticExt::OnMouseMove(nFlags, point);
}

void CMyStaticText::OnMouseLeave()
{
    // Windows drops a leave request once it has reported, so the next move must be free to ask
    // again.
    m_bTracking = FALSE;
    if (m_bHovered)
    {
        m_bHovered = FALSE;
        RedrawWindow();
    }
}

void CMyStaticText::OnLButtonDown(UINT nFlags, CPoint point)
{
    // Posted, not sent, so that the owner can delete the control in response without it still
    // being inside this handler.
    if (CWnd* pParent = GetParent())
        pParent->PostMessage(WM_MYSTATIC_CLICKED, reinterpret_cast<WPARAM>(this), 0);
    CStaticExt::OnLButtonDown(nFlags, point);
}

IMPLEMENT_DYNAMIC(CMyButtonText, CButton)

BEGIN_MESSAGE_MAP(CMyButtonText, CButton)
ON_WM_CTLCOLOR_REFLECT()
ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
END_MESSAGE_MAP()

CMyButtonText::CMyButtonText(const CString& strText, COLORREF clrBack)
    : m_strText(strText), m_clrBack(clrBack)
{
}

HBRUSH CMyButtonText::CtlColor(CDC* pDC, UINT nCtlColor)
{
    // Check boxes and radio buttons ask with CTLCOLOR_STATIC, push buttons with CTLCOLOR_BTN. Any
    // other case returns null, which leaves the colour to the parent's own handler.
    if (m_clrBack == MST_BACK_NONE && (nCtlColor == CTLCOLOR_BTN || nCtlColor == CTLCOLOR_STATIC))
    {
        pDC->SetBkMode(TRANSPARENT);
        return static_cast<HBRUSH>(::GetStockObject(NULL_BRUSH));
    }
    return nullptr;
}

void CMyButtonText::OnClicked()
{
    const DWORD dwStyle = GetStyle();
    CWnd* pParent = GetParent();
    if (pParent == nullptr)
        return;
    // A button with neither bit posts nothing.
    if (dwStyle & 0x2)
        pParent->PostMessage(WM_MYBUTTON_CHECK_CLICKED, reinterpret_cast<WPARAM>(this), 0);
    else if (dwStyle & 0x4)
        pParent->PostMessage(WM_MYBUTTON_RADIO_CLICKED, reinterpret_cast<WPARAM>(this), 0);
}
