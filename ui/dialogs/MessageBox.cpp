/*
 * Shows a notice that a chain of timers fades in, holds and fades out. PopupAt resets the shared
 * state, creates or reuses the window, sizes it to the text and starts the first timer; OnTimer
 * then moves from one phase to the next through m_nAlpha. The end of the chain posts WM_CLOSE,
 * which destroys the window but leaves the object for the next notice.
 */
#include "ui/dialogs/MessageBox.h"

#include "core/base/ShellServices.h"

IMPLEMENT_DYNAMIC(CMessageBox, CDialogExt)

BEGIN_MESSAGE_MAP(CMessageBox, CDialogExt)
ON_WM_TIMER()
ON_WM_PAINT()
ON_WM_CLOSE()
ON_WM_GETMINMAXINFO()
END_MESSAGE_MAP()

CMessageBox::CMessageBox()
    : CDialogExt(IDD), m_hFont(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)))
{
}

CMessageBox::~CMessageBox() = default;

CMessageBox* CMessageBox::GetInstance()
{
    // Made on first use and kept for the life of the process; only its window comes and goes.
    static CMessageBox* const pInstance = new CMessageBox;
    return pInstance;
}

void CMessageBox::Popup(LPCTSTR lpszTitle, LPCTSTR lpszText, int nLeft, int nTop, int nRight,
                        int nBottom)
{
    CRect rc;
    const HWND hMain = GetMainFrameHwnd();
    if (hMain != nullptr && ::IsWindow(hMain))
        ::GetWindowRect(hMain, &rc);
    else
        rc.SetRect(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    PopupAt(lpszTitle, lpszText, rc.CenterPoint().x, rc.CenterPoint().y, nLeft, nTop, nRight,
            nBottom);
}

void CMessageBox::PopupAt(LPCTSTR lpszTitle, LPCTSTR lpszText, int x, int y, int nLeft, int nTop,
                          int nRight, int nBottom)
{
    // A notice still on show is reused. Its timers stop first, or the old phase would go on
    // changing the alpha of the new one.
    if (IsWindow())
    {
        KillTimer(TIMER_FADE_IN);
        KillTimer(TIMER_FADE_OUT);
        KillTimer(TIMER_SHOWN);
    }
    m_nAlpha = 0;
    m_strTitle = lpszTitle != nullptr ? lpszTitle : "";
    m_strText = lpszText != nullptr ? lpszText : "";
    m_rcMargin.SetRect(nLeft, nTop, nRight, nBottom);
    m_nShowTime = SHOW_MS;
    m_bFade = TRUE;

    if (!IsWindow())
    {
        const HWND hMain = GetMainFrameHwnd();
        if (!Create(IDD, hMain != nullptr ? CWnd::FromHandle(hMain) : nullptr))
            return;
    }
    else
        Invalidate(TRUE);
    if (m_bFade)
    {
        // The layered style has to be there before ApplyAlpha can take effect, and alpha 0 is
        // applied before ShowWindow so that the notice does not flash up opaque.
        ModifyStyleEx(0, WS_EX_LAYERED);
        ApplyAlpha();
    }
    SetWindowText(m_strTitle);

    CRect rcText(0, 0, TEXT_WIDTH, 0);
    {
        CClientDC dc(this);
        // Measured with the font and break flags OnPaint uses, so that the lines wrap alike.
        const HGDIOBJ hOldFont = dc.SelectObject(m_hFont);
        dc.DrawText(m_strText, &rcText, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL);
        dc.SelectObject(hOldFont);
    }
    // With margins of 10 and a text measured as 200 x 32, the window becomes 230 wide and 32 + 4 +
    // 20 + 30 = 86 high.
    const int nWidth = m_rcMargin.left + m_rcMargin.right + rcText.Width() + 10;
    const int nHeight = rcText.Height() + 4 + m_rcMargin.top + m_rcMargin.bottom + 30;
    SetWindowPos(nullptr, x - nWidth / 2, y - nHeight / 2, nWidth, nHeight,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(SW_SHOWNORMAL);

    if (m_bFade)
        SetTimer(TIMER_FADE_IN, FADE_IN_MS, nullptr);
    else if (m_nShowTime != -1)
        SetTimer(TIMER_SHOWN, static_cast<UINT>(m_nShowTime), nullptr);
}

BOOL CMessageBox::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    // FALSE keeps the dialog manager from giving the keyboard focus to a control.
    return FALSE;
}

void CMessageBox::OnOK()
{
    Close();
}

void CMessageBox::OnCancel()
{
    Close();
}

void CMessageBox::OnClose()
{
    DestroyWindow();
}

void CMessageBox::ApplyAlpha()
{
    if (m_bFade && IsWindow())
        ::SetLayeredWindowAttributes(m_hWnd, 0, static_cast<BYTE>(m_nAlpha), LWA_ALPHA);
}

void CMessageBox::Close()
{
    // Posted, not sent: the window is destroyed only after the running handler, often OnTimer, has
    // returned.
    if (IsWindow())
        PostMessage(WM_CLOSE);
}

void CMessageBox::OnTimer(UINT_PTR nIDEvent)
{
    switch (nIDEvent)
    {
    case TIMER_FADE_IN:
        // From 0, ten ticks reach 250 and the eleventh gives 275, which is cut to 255. The sum is
        // kept in a short because as a BYTE it would wrap to 19.
        m_nAlpha = static_cast<short>(m_nAlpha + FADE_STEP);
        if (m_nAlpha > 254)
        {
            m_nAlpha = 255;
            KillTimer(TIMER_FADE_IN);
            if (m_nShowTime != -1)
                SetTimer(TIMER_SHOWN, static_cast<UINT>(m_nShowTime), nullptr);
        }
        ApplyAlpha();
        break;
    case TIMER_SHOWN:
        // Windows timers repeat, so this one is stopped to make the hold end once.
        KillTimer(TIMER_SHOWN);
        if (!m_bFade)
        {
            Close();
            break;
        }
        SetTimer(TIMER_FADE_OUT, FADE_OUT_MS, nullptr);
        // The first step down happens here, 255 to 230; nine fade-out ticks then lead to 5, and
        // the tenth finds less than 10 and closes.
        m_nAlpha = static_cast<short>(m_nAlpha - FADE_STEP);
        ApplyAlpha();
        break;
    case TIMER_FADE_OUT:
        if (m_nAlpha < 10)
        {
            m_nAlpha = 0;
            KillTimer(TIMER_FADE_OUT);
            ApplyAlpha();
            Close();
            break;
        }
        m_nAlpha = static_cast<short>(m_nAlpha - FADE_STEP);
        ApplyAlpha();
        break;
    default:
        CDialogExt::OnTimer(nIDEvent);
        break;
    }
}

void CMessageBox::OnPaint()
{
    CPaintDC dc(this);
    const HGDIOBJ hOldFont = dc.SelectObject(m_hFont);
    const int nOldMode = dc.SetBkMode(TRANSPARENT);
    // The colour of the skinned dialogs' texts, which reads on their background.
    dc.SetTextColor(ReadThemeColor("Colours", "ButtonText", GetTemplateThemeFile(), RGB(0, 0, 0)));
    CRect rc;
    GetClientRect(&rc);
    rc.DeflateRect(m_rcMargin.left, m_rcMargin.top, m_rcMargin.right, m_rcMargin.bottom);
    CRect rcText(0, 0, rc.Width(), 0);
    dc.DrawText(m_strText, &rcText, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL);
    // DrawText centres only single lines vertically, so the wrapped text is measured and moved by
    // hand: 32 high in an area of 60, it starts 14 lower.
    rc.top += (rc.Height() - rcText.Height()) / 2;
    rc.bottom = rc.top + rcText.Height();
    dc.DrawText(m_strText, &rc, DT_LEFT | DT_WORDBREAK | DT_EDITCONTROL);
    dc.SetBkMode(nOldMode);
    dc.SelectObject(hOldFont);
}

void CMessageBox::OnGetMinMaxInfo(MINMAXINFO* lpMMI)
{
    // Lowers the minimum size Windows imposes, so that a short notice can keep its computed size.
    lpMMI->ptMinTrackSize.x = 10;
    lpMMI->ptMinTrackSize.y = 10;
}
