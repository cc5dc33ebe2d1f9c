/*
 * Shows a text field that the control draws itself and swaps in a real Win32 edit window only
 * while the user types. A click creates that window on first use, fills it from m_strText, places
 * it over the control and gives it the focus. When the focus goes, EditProc calls KillFocus, which
 * copies the text back and hides the window for reuse. While the window is visible, Paint draws no
 * frame or text and hover tracking stops.
 */
#include "ui/xml/EditUI.h"

#include <cstdlib>
#include <vector>

namespace
{

// The one brush the edits answer WM_CTLCOLOR with, made anew at each request.
HBRUSH g_hBorderBrush = nullptr;

const int kMaxEditText = 8192;

} // namespace

CEditUI::CEditUI(CWnd* pHost) : CControlUI(pHost) {}

CEditUI::~CEditUI()
{
    // The host destroys its child windows with itself, so the handle may already be dead here. For
    // a live one, the old procedure is put back and the pointer cleared before DestroyWindow, so
    // messages sent during destruction cannot reach this object through EditProc.
    if (m_hEdit != nullptr && ::IsWindow(m_hEdit))
    {
        if (m_pfnOldProc != nullptr)
            ::SetWindowLongPtr(m_hEdit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnOldProc));
        ::SetWindowLongPtr(m_hEdit, GWLP_USERDATA, 0);
        ::DestroyWindow(m_hEdit);
    }
    m_hEdit = nullptr;
}

bool CEditUI::SetAttribute(const char* pszName, const char* pszValue)
{
    // The base class gets the first try; only names it does not know are compared here.
    if (CControlUI::SetAttribute(pszName, pszValue))
        return true;
    if (pszName == nullptr || pszValue == nullptr)
        return false;
    const CString strName(pszName);
    // Only "true", in any case, makes the field read-only; another value such as "1" leaves it
    // editable.
    if (strName.CompareNoCase("readonly") == 0)
        m_bReadOnly = CString(pszValue).CompareNoCase("true") == 0 ? 1 : 0;
    else if (strName.CompareNoCase("edit_border_color") == 0)
        m_clrBorder.strKey = pszValue;
    else if (strName.CompareNoCase("edit_border_color_hover") == 0)
        m_clrBorderHover.strKey = pszValue;
    else
        return false;
    return true;
}

void CEditUI::OnSkinChanged()
{
    // Runs first so that the font passed on below is the newly resolved one.
    CControlUI::OnSkinChanged();
    CResourceManager* pManager = CResourceManager::getInstance();
    pManager->GetAppColor(m_clrBack);
    pManager->GetAppColor(m_clrBorder);
    pManager->GetAppColor(m_clrBorderHover);
    // An edit window keeps only the font handle it was given, so an existing one must be told of
    // the new font. One created later gets it in OnLButtonDown.
    if (m_hEdit != nullptr && m_fontText.pFont != nullptr)
        ::SendMessage(m_hEdit, WM_SETFONT,
                      reinterpret_cast<WPARAM>(m_fontText.pFont->GetSafeHandle()), TRUE);
}

bool CEditUI::IsEditVisible() const
{
    // IsWindowVisible also looks at the parents, so this is false while the host itself is hidden.
    return m_hEdit != nullptr && ::IsWindowVisible(m_hEdit);
}

void CEditUI::Paint(CDC* pDC)
{
    if (pDC == nullptr || pDC->GetSafeHdc() == nullptr)
        return;
    if (m_imgBack.strKey.IsEmpty())
        pDC->FillSolidRect(&m_rcItem, m_clrBack.clrValue);
    // The edit window shows the text itself while it is up, so the frame and the stored text are
    // left out.
    if (IsEditVisible())
        return;
    CBrush brush(m_bHover ? m_clrBorderHover.clrValue : m_clrBorder.clrValue);
    pDC->FrameRect(&m_rcItem, &brush);
    if (m_strText.IsEmpty())
        return;
    CFont* pOldFont = m_fontText.pFont != nullptr ? pDC->SelectObject(m_fontText.pFont) : nullptr;
    const COLORREF clrOld = pDC->SetTextColor(m_clrText.clrValue);
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    RECT rc{m_rcItem.left + 2, m_rcItem.top + 2, m_rcItem.right - 2, m_rcItem.bottom - 2};
    pDC->DrawText(m_strText, &rc, m_nTextMode);
    pDC->SetBkMode(nOldMode);
    pDC->SetTextColor(clrOld);
    if (pOldFont != nullptr)
        pDC->SelectObject(pOldFont);
}

void CEditUI::OnMouseMove(UINT, POINT pt)
{
    if (IsEditVisible())
        return;
    const int bHover = ::PtInRect(&m_rcItem, pt) ? 1 : 0;
    // Repaints only when the hover state changes, not on every mouse move.
    if (bHover != m_bHover)
    {
        m_bHover = bHover;
        Invalidate();
    }
}

void CEditUI::OnMouseLeave()
{
    if (IsEditVisible())
        return;
    m_bHover = 0;
    Invalidate();
}

void CEditUI::OnLButtonDown(UINT, POINT pt)
{
    // A read-only field never opens the edit window, and without a host window there is no parent
    // to create it in.
    if (!::PtInRect(&m_rcItem, pt) || m_bReadOnly || !IsHostValid())
        return;
    if (m_hEdit == nullptr)
    {
        // Created without WS_VISIBLE and with no size; it stays hidden until it has been filled
        // and placed below.
        m_hEdit = ::CreateWindowEx(0, "Edit", "", WS_CHILD | ES_AUTOHSCROLL, 0, 0, 0, 0,
                                   m_pHost->GetSafeHwnd(), nullptr, nullptr, nullptr);
        if (m_hEdit == nullptr)
            return;
        ::SetWindowLongPtr(m_hEdit, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        // The object pointer is stored before the procedure is replaced, because EditProc finds
        // its object through it.
        m_pfnOldProc = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtr(m_hEdit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&EditProc)));
        if (m_fontText.pFont != nullptr)
            ::SendMessage(m_hEdit, WM_SETFONT,
                          reinterpret_cast<WPARAM>(m_fontText.pFont->GetSafeHandle()), FALSE);
    }
    ::SetWindowText(m_hEdit, m_strText);
    // An empty selection at the end of the text puts the caret after the last character, and
    // EM_SCROLLCARET brings it into view.
    const int nLength = m_strText.GetLength();
    ::SendMessage(m_hEdit, EM_SETSEL, nLength, nLength);
    ::SendMessage(m_hEdit, EM_SCROLLCARET, 0, 0);

    const int nHeight = m_rcItem.bottom - m_rcItem.top;
    int nFontHeight = 0;
    if (m_fontText.pFont != nullptr && m_fontText.pFont->GetSafeHandle() != nullptr)
    {
        LOGFONT lf{};
        // lfHeight is negative when it gives the character height, hence the absolute value.
        if (::GetObject(m_fontText.pFont->GetSafeHandle(), sizeof(lf), &lf) > 0)
            nFontHeight = std::abs(lf.lfHeight);
    }
    // Without a resolved font the height is unknown: the edit takes the whole height.
    int nTop = m_rcItem.top, nEditHeight = nHeight;
    if (nFontHeight > 0 && nFontHeight < nHeight)
    {
        // Centres a one-line window in the control: with top 10, height 24 and font height 12,
        // nTop is 10 + (24 - 12) / 2 = 16 and the window is 12 high.
        nTop = m_rcItem.top + (nHeight - nFontHeight) / 2;
        nEditHeight = nFontHeight;
    }
    ::SetWindowPos(m_hEdit, nullptr, m_rcItem.left + 2, nTop, m_rcItem.right - m_rcItem.left - 4,
                   nEditHeight, SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(m_hEdit, SW_SHOWNOACTIVATE);
    ::SetFocus(m_hEdit);
}

void CEditUI::KillFocus()
{
    if (m_hEdit != nullptr && ::IsWindow(m_hEdit))
    {
        // One extra byte holds the terminator; GetWindowText cuts text longer than kMaxEditText
        // characters.
        std::vector<char> buffer(kMaxEditText + 1, '\0');
        ::GetWindowText(m_hEdit, buffer.data(), kMaxEditText + 1);
        // If no edit window was ever created, this is skipped and m_strText stays as it was.
        m_strText = buffer.data();
        ::SetWindowPos(m_hEdit, nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);
        ::ShowWindow(m_hEdit, SW_HIDE);
    }
    m_bHover = 0;
    m_bFocused = 0;
    Invalidate();
}

void CEditUI::SetPos(const RECT& rc)
{
    CControlUI::SetPos(rc);
    // Keeps an existing edit window with the control, one pixel inside the rectangle; the next
    // click places it again by the font height.
    if (m_hEdit != nullptr)
        ::SetWindowPos(m_hEdit, nullptr, rc.left + 1, rc.top + 1, rc.right - rc.left - 2,
                       rc.bottom - rc.top - 2, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CEditUI::SetText(const CString& strText)
{
    CControlUI::SetText(strText);
    // The window's text must follow, since KillFocus would otherwise overwrite the new text with
    // the old content.
    if (m_hEdit != nullptr)
        ::SetWindowText(m_hEdit, strText);
}

LRESULT CALLBACK CEditUI::EditProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    auto* pEdit = reinterpret_cast<CEditUI*>(::GetWindowLongPtr(hWnd, GWLP_USERDATA));
    // Covers the moments when the object is not linked to this window, such as before m_pfnOldProc
    // is stored.
    if (pEdit == nullptr || pEdit->m_pfnOldProc == nullptr || pEdit->m_hEdit != hWnd)
        return ::DefWindowProc(hWnd, uMsg, wParam, lParam);
    const WNDPROC pfnOld = pEdit->m_pfnOldProc;
    switch (uMsg)
    {
    case WM_KILLFOCUS:
        ::ShowWindow(hWnd, SW_HIDE);
        // The text is taken over here, then the message still goes on to the original procedure so
        // the edit can finish its own focus handling.
        pEdit->KillFocus();
        break;
    case WM_CTLCOLOR:
        if (g_hBorderBrush != nullptr)
            ::DeleteObject(g_hBorderBrush);
        g_hBorderBrush = ::CreateSolidBrush(pEdit->m_clrBorder.clrValue);
        return reinterpret_cast<LRESULT>(g_hBorderBrush);
    default:
        break;
    }
    return ::CallWindowProc(pfnOld, hWnd, uMsg, wParam, lParam);
}
