#include "ui/dialogs/DialogExt.h"

#include "core/base/AppPath.h"
#include "core/base/DrawRoutines.h"
#include "core/base/ShellServices.h"
#include "platform/wqframe/ResourceManager.h"
#include "ui/draw/ParentBackground.h"
#include "ui/controls/StaticExt.h"

#include <algorithm>
#include <strings.h>
#include <vector>

namespace
{

// The gradient colours are one skin value for all dialogs; every LoadSkin reads them again.
COLORREF g_clrBackgroundFrom = 0;
COLORREF g_clrBackgroundTo = 0;

// The modal dialogs whose DoModal runs, in the order they were opened (UI thread only).
std::vector<CDialogExt*>& OpenModalDialogs()
{
    static std::vector<CDialogExt*> dialogs;
    return dialogs;
}

void FillVerticalGradient(HDC hDC, int nWidth, int nHeight, COLORREF clrTop, COLORREF clrBottom)
{
    TRIVERTEX vertices[2] = {GradientVertex(0, 0, clrTop, 0xFF00),
                             GradientVertex(nWidth, nHeight, clrBottom, 0xFF00)};
    GRADIENT_RECT mesh{0, 1};
    ::GradientFill(hDC, vertices, 2, &mesh, 1, GRADIENT_FILL_RECT_V);
}

} // namespace

BOOL LoadImageFile(CImage& image, LPCTSTR lpszPath)
{
    image.Destroy();
    if (lpszPath == nullptr)
        return FALSE;
    if (FAILED(image.Load(lpszPath)) || image.IsNull())
    {
        image.Destroy();
        return FALSE;
    }
    PremultiplyImageAlpha(image);
    return TRUE;
}

IMPLEMENT_DYNAMIC(CDialogExt, CDialog)

BEGIN_MESSAGE_MAP(CDialogExt, CDialog)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBackground)
END_MESSAGE_MAP()

CDialogExt::CDialogExt() = default;

CDialogExt::CDialogExt(UINT nIDTemplate, CWnd* pParentWnd) : CDialog(nIDTemplate, pParentWnd) {}

CDialogExt::~CDialogExt()
{
    for (auto& [hWnd, pBack] : m_checkBacks)
        if (pBack->hBrush != nullptr)
            ::DeleteObject(pBack->hBrush);
    // A dialog destroyed while listed (its DoModal left by an exception) must not stay behind.
    auto& dialogs = OpenModalDialogs();
    dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), this), dialogs.end());
}

void CDialogExt::DrawBackground(CDC*) {}

void CDialogExt::LoadSkin()
{
    const CString strFolder =
        GetSkinWindowImagePath(CResourceManager::getInstance()->GetTemplateName());
    const CString strTheme = strFolder + "theme.ini";
    const COLORREF clrDefault = ::GetSysColor(COLOR_ACTIVEBORDER);
    g_clrBackgroundFrom = ReadThemeColor("Colours", "BackgroundFrom", strTheme, clrDefault);
    g_clrBackgroundTo = ReadThemeColor("Colours", "BackgroundTo", strTheme, clrDefault);

    m_imgBack.Destroy();
    LoadImageFile(m_imgLine, strFolder + "line.png");

    if (!IsWindow())
        return;
    for (HWND hChild = ::GetWindow(m_hWnd, GW_CHILD); hChild != nullptr;
         hChild = ::GetWindow(hChild, GW_HWNDNEXT))
    {
        if (auto* pStatic = DYNAMIC_DOWNCAST(CStaticExt, CWnd::FromHandlePermanent(hChild)))
            pStatic->LoadSkin();
    }
    Invalidate(TRUE);
}

COLORREF CDialogExt::GetBackgroundFrom()
{
    return g_clrBackgroundFrom;
}

COLORREF CDialogExt::GetBackgroundTo()
{
    return g_clrBackgroundTo;
}

BOOL CDialogExt::OnInitDialog()
{
    CDialog::OnInitDialog();
    ModifyStyle(0, WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    LoadSkin();
    return FALSE;
}

BOOL CDialogExt::PreTranslateMessage(MSG* pMsg)
{
    // Alt alone would show the keyboard cues and take the focus to a menu the dialog lacks.
    if ((pMsg->message == WM_SYSKEYDOWN || pMsg->message == WM_SYSKEYUP) && pMsg->wParam == VK_MENU)
        return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

INT_PTR CDialogExt::DoModal()
{
    auto& dialogs = OpenModalDialogs();
    dialogs.push_back(this);
    const INT_PTR nResult = CDialog::DoModal();
    auto& after = OpenModalDialogs();
    const auto it = std::find(after.begin(), after.end(), this);
    if (it != after.end())
        after.erase(it);
    return nResult;
}

void CDialogExt::CancelAllModal()
{
    // Taken out first, so that a dialog opened by some OnCancel keeps its own entry.
    std::vector<CDialogExt*> dialogs;
    dialogs.swap(OpenModalDialogs());
    for (CDialogExt* pDialog : dialogs)
    {
        if (::IsWindow(pDialog->m_hWnd) && ::IsWindowVisible(pDialog->m_hWnd))
            pDialog->OnCancel();
    }
}

int CDialogExt::GetOpenModalCount()
{
    return static_cast<int>(OpenModalDialogs().size());
}

CDialogExt* CDialogExt::GetOpenModal(int nIndex)
{
    const auto& dialogs = OpenModalDialogs();
    return nIndex >= 0 && nIndex < static_cast<int>(dialogs.size()) ? dialogs[nIndex] : nullptr;
}

namespace
{

bool IsCheckOrRadio(HWND hWnd)
{
    char szClass[16] = {};
    if (hWnd == nullptr || ::GetClassName(hWnd, szClass, sizeof(szClass)) == 0 ||
        ::strcasecmp(szClass, "Button") != 0)
        return false;
    switch (::GetWindowLong(hWnd, GWL_STYLE) & BS_TYPEMASK)
    {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
    case BS_3STATE:
    case BS_AUTO3STATE:
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
        return true;
    default:
        return false;
    }
}

} // namespace

LRESULT CDialogExt::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SKINCHANGED)
    {
        LoadSkin();
        Invalidate(TRUE);
        return 0;
    }
    if (message == WM_NCDESTROY)
    {
        for (auto& [hWnd, pBack] : m_checkBacks)
            if (pBack->hBrush != nullptr)
                ::DeleteObject(pBack->hBrush);
        m_checkBacks.clear();
    }
    if ((message == WM_CTLCOLORSTATIC || message == WM_CTLCOLORBTN) &&
        IsCheckOrRadio(reinterpret_cast<HWND>(lParam)))
    {
        // A control or subclass that answers for itself keeps its answer; the default grey
        // would stand out on the gradient.
        const LRESULT lResult = CDialog::WindowProc(message, wParam, lParam);
        const auto hDefault = reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
        if (lResult != 0 && lResult != hDefault)
            return lResult;
        if (HBRUSH hBrush = CheckBoxBrush(reinterpret_cast<HWND>(lParam)))
        {
            ::SetBkMode(reinterpret_cast<HDC>(wParam), TRANSPARENT);
            return reinterpret_cast<LRESULT>(hBrush);
        }
        return lResult;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

HBRUSH CDialogExt::CheckBoxBrush(HWND hButton)
{
    CRect rc;
    ::GetClientRect(hButton, &rc);
    if (rc.IsRectEmpty())
        return nullptr;
    std::unique_ptr<CheckBack>& pBack = m_checkBacks[hButton];
    if (pBack == nullptr)
        pBack = std::make_unique<CheckBack>();
    CImage& image = pBack->image;
    if (!image.IsNull() && (image.GetWidth() != rc.Width() || image.GetHeight() != rc.Height()))
        image.Destroy();
    if (image.IsNull() && !image.Create(rc.Width(), rc.Height(), 32))
        return nullptr;
    // Asked anew each time: the gradient changes with the skin and the dialog's size.
    if (!RequestParentBackground(hButton, image))
        return nullptr;
    if (pBack->hBrush != nullptr)
        ::DeleteObject(pBack->hBrush);
    pBack->hBrush = ::CreatePatternBrush(static_cast<HBITMAP>(image));
    return pBack->hBrush;
}

void CDialogExt::FitCheckBox(CWnd* pButton)
{
    if (pButton == nullptr || !::IsWindow(pButton->GetSafeHwnd()))
        return;
    CString strText;
    pButton->GetWindowText(strText);
    CClientDC dc(pButton);
    CFont* pFont = pButton->GetFont();
    CFont* pOld = pFont != nullptr ? dc.SelectObject(pFont) : nullptr;
    RECT rcText{0, 0, 0, 0};
    dc.DrawText(strText, &rcText, DT_SINGLELINE | DT_CALCRECT);
    if (pOld != nullptr)
        dc.SelectObject(pOld);
    // The box, the room beside it, the label, and 6 pixels around for the focus frame.
    const int nBox = std::max(::GetSystemMetrics(SM_CXMENUCHECK), 16);
    const int nWidth = nBox + 6 + (rcText.right - rcText.left) + 8;
    const int nHeight = std::max<int>(nBox, rcText.bottom - rcText.top) + 10;
    CRect rc;
    pButton->GetWindowRect(&rc);
    if (nWidth <= rc.Width() && nHeight <= rc.Height())
        return;
    // The middle stays where it was, so that the label keeps its line.
    const int nNewHeight = std::max(nHeight, rc.Height());
    CWnd* pParent = pButton->GetParent();
    if (pParent != nullptr)
        pParent->ScreenToClient(&rc);
    pButton->SetWindowPos(nullptr, rc.left, rc.top - (nNewHeight - rc.Height()) / 2,
                          std::max(nWidth, rc.Width()), nNewHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CDialogExt::EnsureTopLevelBackground()
{
    CRect rcClient;
    GetClientRect(&rcClient);
    if (!m_imgBack.IsNull() &&
        (m_imgBack.GetWidth() != rcClient.Width() || m_imgBack.GetHeight() != rcClient.Height()))
        m_imgBack.Destroy();
    if (!m_imgBack.IsNull())
        return TRUE;
    if (rcClient.IsRectEmpty() || !m_imgBack.Create(rcClient.Width(), rcClient.Height(), 32))
        return FALSE;
    const HDC hDC = m_imgBack.GetDC();
    FillVerticalGradient(hDC, rcClient.Width(), rcClient.Height(), g_clrBackgroundFrom,
                         g_clrBackgroundTo);
    if (!m_imgLine.IsNull())
        m_imgLine.Draw(hDC, 0, 0, rcClient.Width(), m_imgLine.GetHeight(), 0, 0,
                       m_imgLine.GetWidth(), m_imgLine.GetHeight());
    DrawBackground(CDC::FromHandle(hDC));
    m_imgBack.ReleaseDC();
    return TRUE;
}

BOOL CDialogExt::EnsureChildBackground(BOOL bRefresh)
{
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    if (rcWindow.IsRectEmpty())
        return FALSE;
    if (!m_imgBack.IsNull() &&
        (m_imgBack.GetWidth() != rcWindow.Width() || m_imgBack.GetHeight() != rcWindow.Height()))
        m_imgBack.Destroy();
    const bool bNew = m_imgBack.IsNull();
    if (bNew && !m_imgBack.Create(rcWindow.Width(), rcWindow.Height(), 32))
        return FALSE;
    if (bNew || bRefresh)
        RequestParentBackground(m_hWnd, m_imgBack);
    return TRUE;
}

LRESULT CDialogExt::OnEraseBackground(WPARAM wParam, LPARAM lParam)
{
    const HDC hTarget = reinterpret_cast<HDC>(wParam);
    if (lParam == 0)
    {
        if (IsChildDialog())
        {
            // The parent's background under the dialog, taken anew for every paint, with the
            // dialog's own decorations over it.
            if (!EnsureChildBackground(TRUE))
                return 1;
            const HDC hDC = m_imgBack.GetDC();
            DrawBackground(CDC::FromHandle(hDC));
            m_imgBack.ReleaseDC();
        }
        else if (!EnsureTopLevelBackground())
            return 1;
        m_imgBack.BitBlt(hTarget, 0, 0);
        return 1;
    }

    // A control asks for the background under it. A top-level dialog builds its own background
    // for it, so that the gradient is what the control shows even before the dialog's first
    // paint (and the dialog does not keep a blank image of that size as its own background).
    if (IsChildDialog())
    {
        if (!EnsureChildBackground(FALSE))
            return 0;
    }
    else
        EnsureTopLevelBackground();
    if (m_imgBack.IsNull())
        return 1;
    CRect rcRequest(*reinterpret_cast<const RECT*>(lParam));
    ScreenToClient(&rcRequest);
    m_imgBack.BitBlt(hTarget, 0, 0, rcRequest.Width(), rcRequest.Height(), rcRequest.left,
                     rcRequest.top);
    return 1;
}

void DrawRectOutline(int x1, CDC* pDC, int y1, int x2, int y2, COLORREF clr)
{
    if (pDC == nullptr)
        return;
    CPen pen(PS_SOLID, 1, clr);
    CPen* pOldPen = pDC->SelectObject(&pen);
    // Each line leaves out its last pixel, which the next one draws; the last closes the loop.
    pDC->MoveTo(x1, y1);
    pDC->LineTo(x2, y1);
    pDC->LineTo(x2, y2);
    pDC->LineTo(x1, y2);
    pDC->LineTo(x1, y1);
    pDC->SelectObject(pOldPen);
}
