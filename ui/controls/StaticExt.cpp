/*
 * Draws static controls that either let the parent's background show through or blink in colours
 * of their own. The first class keeps a captured image of the parent, drops it when the window
 * moves or the skin is reloaded, and paints text, icon or bitmap over it. The second replaces that
 * painting with a solid fill and shares only the text drawing. Its timer handler flips the phase
 * numbers, which then select the brush and text colour at the next paint.
 */
#include "ui/controls/StaticExt.h"

#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "platform/wqframe/ResourceManager.h"
#include "ui/draw/ParentBackground.h"
#include "ui/draw/WindowClass.h"

IMPLEMENT_DYNAMIC(CStaticExt, CStatic)

BEGIN_MESSAGE_MAP(CStaticExt, CStatic)
ON_WM_ERASEBKGND()
ON_WM_PAINT()
ON_WM_WINDOWPOSCHANGED()
ON_MESSAGE(WM_SETTEXT, OnSetText)
END_MESSAGE_MAP()

CStaticExt::CStaticExt()
{
    LoadSkin();
}

CStaticExt::~CStaticExt() = default;

// Also runs from the constructor, before there is a window, hence the check ahead of the redraw.
// The system grey and black serve when the theme gives no colour.
void CStaticExt::LoadSkin()
{
    const CString strTheme = GetTemplateThemeFile();
    m_clrDisabledText =
        ReadThemeColor("Colours", "ButtonDisableText", strTheme, ::GetSysColor(COLOR_GRAYTEXT));
    m_clrText = ReadThemeColor("Colours", "ButtonText", strTheme, RGB(0, 0, 0));
    m_imgBackground.Destroy();
    if (::IsWindow(m_hWnd))
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE);
}

// A new DC does not carry the window's font, so it is selected for measuring and taken out again
// afterwards. The text is measured as a single line.
void CStaticExt::FitWindowToText(CWnd* pWnd)
{
    if (pWnd == nullptr || !pWnd->IsWindow())
        return;
    CString strText;
    pWnd->GetWindowText(strText);
    CClientDC dc(pWnd);
    CFont* pFont = pWnd->GetFont();
    CFont* pOldFont = pFont ? dc.SelectObject(pFont) : nullptr;
    const CSize size = dc.GetTextExtent(strText);
    if (pOldFont)
        dc.SelectObject(pOldFont);
    pWnd->SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
}

BOOL CStaticExt::PreCreateWindow(CREATESTRUCT& cs)
{
    m_strName = cs.lpszName;
    UseWindowClassCopy(cs, "StaticExt");
    return CStatic::PreCreateWindow(cs);
}

// Without a successful capture nothing is drawn, and the DC keeps what it had.
void CStaticExt::DrawBackground(CDC* pDC)
{
    if (pDC != nullptr && CaptureParentBackground(this, m_imgBackground))
        m_imgBackground.BitBlt(pDC->GetSafeHdc(), 0, 0);
}

UINT CStaticExt::GetTextFormat() const
{
    const DWORD dwStyle = GetStyle();
    const DWORD dwType = dwStyle & SS_TYPEMASK;
    UINT nFormat = 0;
    // Types from SS_LEFTNOWORDWRAP up are drawn on one line without wrapping. Below that the text
    // wraps, unless SS_CENTERIMAGE asks for vertical centring: DT_VCENTER works only together with
    // DT_SINGLELINE.
    if (dwType >= SS_LEFTNOWORDWRAP)
        nFormat = DT_SINGLELINE;
    else
    {
        const UINT nHorz = dwType == SS_RIGHT ? DT_RIGHT : (dwType == SS_CENTER ? DT_CENTER : 0);
        nFormat = DT_WORDBREAK | nHorz;
        if (dwStyle & SS_CENTERIMAGE)
            nFormat = DT_WORDBREAK | DT_SINGLELINE | DT_VCENTER | nHorz;
    }
    if (dwStyle & SS_NOPREFIX)
        nFormat |= DT_NOPREFIX;
    return nFormat;
}

void CStaticExt::DrawStaticText(CDC* pDC, COLORREF clrText)
{
    char szText[260] = {};
    ::GetWindowText(m_hWnd, szText, sizeof(szText));
    // The font set by SetTextFont comes first, then the window's own, then the stock GUI font. The
    // DC gets its old font, mode and colour back.
    CFont* pFont = m_pFont ? m_pFont : GetFont();
    HGDIOBJ hFont = pFont ? pFont->m_hObject : ::GetStockObject(DEFAULT_GUI_FONT);
    HGDIOBJ hOldFont = pDC->SelectObject(hFont);
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    const COLORREF clrOld = pDC->SetTextColor(clrText);
    CRect rc;
    GetClientRect(&rc);
    pDC->DrawText(szText, -1, &rc, GetTextFormat());
    pDC->SetTextColor(clrOld);
    pDC->SetBkMode(nOldMode);
    pDC->SelectObject(hOldFont);
}

BOOL CStaticExt::OnEraseBkgnd(CDC* pDC)
{
    DrawBackground(pDC);
    return TRUE;
}

void CStaticExt::OnPaint()
{
    const DWORD dwType = GetStyle() & SS_TYPEMASK;
    // These types are left to the system's painting. That has to happen before a CPaintDC exists,
    // because its BeginPaint validates the area and would leave the default handler nothing to
    // paint.
    if (dwType == SS_SIMPLE || dwType == SS_ENHMETAFILE)
    {
        Default();
        return;
    }
    CPaintDC dc(this);
    DrawBackground(&dc);
    if (dwType == SS_ICON)
    {
        const HICON hIcon = reinterpret_cast<HICON>(SendMessage(STM_GETICON, 0, 0));
        ICONINFO info{};
        // GetIconInfo creates copies of both bitmaps, which the caller must delete. A monochrome
        // icon has no colour bitmap, so the size stays 0 and DrawIconEx uses the icon's actual
        // size. Window text is still drawn over an icon, whereas the bitmap case returns before
        // it.
        if (hIcon != nullptr && ::GetIconInfo(hIcon, &info))
        {
            BITMAP bm{};
            if (info.hbmColor)
                ::GetObject(info.hbmColor, sizeof(bm), &bm);
            ::DrawIconEx(dc, 0, 0, hIcon, bm.bmWidth, bm.bmHeight, 0, nullptr, DI_NORMAL);
            if (info.hbmColor)
                ::DeleteObject(info.hbmColor);
            if (info.hbmMask)
                ::DeleteObject(info.hbmMask);
        }
    }
    else if (dwType == SS_BITMAP)
    {
        const HBITMAP hBitmap =
            reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP, 0));
        BITMAP bm{};
        if (hBitmap != nullptr && ::GetObject(hBitmap, sizeof(bm), &bm))
        {
            CDC memDC;
            memDC.CreateCompatibleDC(&dc);
            HGDIOBJ hOld = memDC.SelectObject(hBitmap);
            dc.BitBlt(0, 0, bm.bmWidth, bm.bmHeight, &memDC, 0, 0, SRCCOPY);
            // The bitmap belongs to the control, so it is only taken out of the memory DC and not
            // deleted.
            memDC.SelectObject(hOld);
        }
        return;
    }
    // 0 stands for no override, so pure black cannot be chosen this way. The disabled colour wins
    // over both.
    COLORREF clr = m_clrOverride != 0 ? m_clrOverride : m_clrText;
    if (!IsWindowEnabled())
        clr = m_clrDisabledText;
    DrawStaticText(&dc, clr);
}

void CStaticExt::OnWindowPosChanged(WINDOWPOS* lpwndpos)
{
    // The captured image fits only the old place over the parent.
    m_imgBackground.Destroy();
    CStatic::OnWindowPosChanged(lpwndpos);
}

LRESULT CStaticExt::OnSetText(WPARAM, LPARAM)
{
    // Redrawing stays off while the text changes, so nothing flickers.
    SetRedraw(FALSE);
    Default();
    SetRedraw(TRUE);
    // Painting was held back, so it is requested now, without an erase because OnPaint draws the
    // background itself.
    Invalidate(FALSE);
    return 0;
}

IMPLEMENT_DYNAMIC(CColorStatic, CStaticExt)

BEGIN_MESSAGE_MAP(CColorStatic, CStaticExt)
ON_WM_PAINT()
ON_WM_CTLCOLOR_REFLECT()
ON_WM_TIMER()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CColorStatic::CColorStatic()
{
    // Both phases start with the plain colours, so blinking shows no change until other colours
    // are set.
    m_clrColorText = ::GetSysColor(COLOR_BTNTEXT);
    m_clrBlinkText[0] = m_clrBlinkText[1] = m_clrColorText;
    m_clrBk = ::GetSysColor(COLOR_BTNFACE);
    m_clrBlinkBk[0] = m_clrBlinkBk[1] = m_clrBk;
    m_brBk.CreateSolidBrush(m_clrBk);
    m_brBlinkBk[0].CreateSolidBrush(m_clrBk);
    m_brBlinkBk[1].CreateSolidBrush(m_clrBk);
}

CColorStatic::~CColorStatic() = default;

void CColorStatic::SetBkColor(COLORREF clr)
{
    m_clrBk = clr == static_cast<COLORREF>(-1) ? ::GetSysColor(COLOR_BTNFACE) : clr;
    // A CBrush must be empty before a new brush can be created in it, so the old one is deleted
    // first.
    m_brBk.DeleteObject();
    m_brBk.CreateSolidBrush(m_clrBk);
    if (::IsWindow(m_hWnd))
        Invalidate(TRUE);
}

void CColorStatic::SetTextColor(COLORREF clr)
{
    m_clrColorText = clr;
    if (::IsWindow(m_hWnd))
        Invalidate(TRUE);
}

// Does not repaint; the new pair shows at the next paint, for example after the next tick.
void CColorStatic::SetBlinkBkColors(COLORREF clr1, COLORREF clr2)
{
    for (int i = 0; i < 2; ++i)
    {
        m_clrBlinkBk[i] = i == 0 ? clr1 : clr2;
        m_brBlinkBk[i].DeleteObject();
        m_brBlinkBk[i].CreateSolidBrush(m_clrBlinkBk[i]);
    }
}

// Returns a brush this object still owns, in the same phase colours that OnPaint uses.
HBRUSH CColorStatic::CtlColor(CDC* pDC, UINT)
{
    pDC->SetTextColor(m_bTextBlink ? m_clrBlinkText[m_nTextPhase] : m_clrColorText);
    if (m_bBkBlink)
    {
        pDC->SetBkColor(m_clrBlinkBk[m_nBkPhase]);
        return static_cast<HBRUSH>(m_brBlinkBk[m_nBkPhase].m_hObject);
    }
    pDC->SetBkColor(m_clrBk);
    return static_cast<HBRUSH>(m_brBk.m_hObject);
}

void CColorStatic::OnPaint()
{
    // The colours of the current blink phase, so that blinking shows.
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CBrush& brush = m_bBkBlink ? m_brBlinkBk[m_nBkPhase] : m_brBk;
    dc.FillRect(&rc, &brush);
    DrawStaticText(&dc, m_bTextBlink ? m_clrBlinkText[m_nTextPhase] : m_clrColorText);
}

void CColorStatic::OnTimer(UINT_PTR nIDEvent)
{
    // With no stored id, every timer goes to the base class.
    if (m_nTimerID == 0 || nIDEvent != m_nTimerID)
    {
        CStaticExt::OnTimer(nIDEvent);
        return;
    }
    // Each part flips only while its own flag is on, so the two phases can be out of step.
    if (m_bTextBlink)
        m_nTextPhase = !m_nTextPhase;
    if (m_bBkBlink)
        m_nBkPhase = !m_nBkPhase;
    if (!m_bTextBlink && !m_bBkBlink)
        return;
    Invalidate(TRUE);
    // A tick from phase 0 to 1 posts, the one back to 0 does not. Parts in step thus give one
    // message every two ticks; out of step, each tick posts. A part that has stopped blinking in
    // phase 1 does not count.
    const bool bPhaseOne = (m_bTextBlink && m_nTextPhase == 1) || (m_bBkBlink && m_nBkPhase == 1);
    if (m_pNotifyWnd != nullptr && m_pNotifyWnd->IsWindow() && bPhaseOne)
        m_pNotifyWnd->PostMessage(m_nNotifyMsg, static_cast<WPARAM>(GetDlgCtrlID()), 0);
}

void CColorStatic::OnDestroy()
{
    // The owner starts the timer, but it is stopped here, while the window still exists.
    if (m_nTimerID != 0)
        KillTimer(m_nTimerID);
    m_brBk.DeleteObject();
    m_brBlinkBk[0].DeleteObject();
    m_brBlinkBk[1].DeleteObject();
    CStaticExt::OnDestroy();
}
