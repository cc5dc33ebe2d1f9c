/*
 * Runs a balloon window that is created once, hidden, and later given a text and a place on the
 * screen. ShowAt needs the window from Create and does nothing without it. The text is kept whole
 * and split again at each paint with the font then selected, so the line count follows the font.
 * Places the background picture leaves free keep the key colour, which the layered window does not
 * show.
 */
#include "screening/dialogs/DlgFlyTip.h"

#include "core/text/TextRoutines.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqframe/ResourceManager.h"

IMPLEMENT_DYNAMIC(CDlgFlyTip, CDialog)

CDlgFlyTip::CDlgFlyTip() : CDialog(IDD_XG_FLY_TIP) {}

CDlgFlyTip::~CDlgFlyTip()
{
    // Destroyed here, while the object is still a CDlgFlyTip, so that the last messages reach its
    // own WindowProc.
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

BOOL CDlgFlyTip::Create(CWnd* pOwnerPage)
{
    m_pOwnerPage = pOwnerPage;
    return CDialog::Create(IDD_XG_FLY_TIP, pOwnerPage);
}

BOOL CDlgFlyTip::OnInitDialog()
{
    CDialog::OnInitDialog();
    ModifyStyleEx(0, WS_EX_LAYERED);
    ::SetLayeredWindowAttributes(m_hWnd, kKeyColor, 255, LWA_COLORKEY);
    Background();
    return FALSE;
}

CImage* CDlgFlyTip::Background()
{
    if (m_pBack == nullptr)
        m_pBack = CResourceManager::getInstance()->GetAppImage("zxg_tip_bk");
    return m_pBack;
}

void CDlgFlyTip::ShowAt(int x, int y)
{
    if (!::IsWindow(m_hWnd))
        return;
    // Setting the same timer id again restarts the wait, so a second ShowAt gets the full time.
    if (m_bAutoHide)
        SetTimer(kHideTimer, kHideAfterMs, nullptr);
    CImage* pBack = Background();
    const int cx = pBack != nullptr && !pBack->IsNull() ? pBack->GetWidth() : 220;
    const int cy = pBack != nullptr && !pBack->IsNull() ? pBack->GetHeight() : 120;
    SetWindowPos(nullptr, x - 106, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
    Invalidate(FALSE);
    ShowWindow(SW_SHOWNOACTIVATE);
}

std::vector<CString> CDlgFlyTip::SplitLines(CDC* pDC) const
{
    const int nCharWidth = pDC->GetTextExtent("我").cx;
    CStringArray arrLines;
    // A character 12 px wide passes 230 / 12 = 19; the test keeps a zero extent out of the
    // division.
    if (nCharWidth > 0)
        SplitTextLines(m_strText, 230 / nCharWidth, 5, true, &arrLines);
    std::vector<CString> lines;
    for (INT_PTR i = 0; i < arrLines.GetSize(); ++i)
    {
        CString str = arrLines[i];
        str.TrimRight("\r\n");
        lines.push_back(str);
    }
    return lines;
}

void CDlgFlyTip::Paint(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    pDC->FillSolidRect(&rc, kKeyColor);
    // Pixels of the picture in the key colour are skipped, so the fill stays there and the window
    // is see-through.
    if (CImage* pBack = Background(); pBack != nullptr && !pBack->IsNull())
        pBack->TransparentBlt(pDC->GetSafeHdc(), 0, 0, pBack->GetWidth(), pBack->GetHeight(),
                              kKeyColor);
    CResourceManager* pSkin = CResourceManager::getInstance();
    CFont* pOld = nullptr;
    if (CFont* pFont = pSkin->GetAppFont("smalltext"))
        pOld = pDC->SelectObject(pFont);
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(pSkin->GetAppColor("valueexplain"));
    const std::vector<CString> lines = SplitLines(pDC);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        CRect rcLine(25, 25 + static_cast<int>(i) * 20, 180, 45 + static_cast<int>(i) * 20);
        pDC->DrawText(lines[i], &rcLine, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    }
    if (pOld != nullptr)
        pDC->SelectObject(pOld);
}

LRESULT CDlgFlyTip::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    {
        CPaintDC dc(this);
        Paint(&dc);
        return 0;
    }
    case WM_TIMER:
        if (wParam == kHideTimer)
        {
            // A window timer repeats until it is killed; one hide is enough.
            KillTimer(kHideTimer);
            ShowWindow(SW_HIDE);
            return 0;
        }
        break;
    default:
        break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
