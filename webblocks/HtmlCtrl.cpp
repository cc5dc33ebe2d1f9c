#include "webblocks/HtmlCtrl.h"

IMPLEMENT_DYNAMIC(CHtmlCtrl, CDHtmlDialog)

BEGIN_MESSAGE_MAP(CHtmlCtrl, CDHtmlDialog)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CHtmlCtrl::CHtmlCtrl() = default;

CHtmlCtrl::CHtmlCtrl(UINT nIDTemplate, CWnd* pParentWnd) : CDHtmlDialog(nIDTemplate, 0, pParentWnd)
{
}

CHtmlCtrl::~CHtmlCtrl() = default;

BOOL CHtmlCtrl::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg == nullptr)
        return FALSE;
    switch (pMsg->message)
    {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
        // Off: the page never sees the right button.
        return m_bRightButtonToPage ? FALSE : TRUE;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    {
        if (!m_bKeysToPage)
            break;
        const UINT nKey = static_cast<UINT>(pMsg->wParam);
        if (nKey == VK_BACK || nKey == VK_ESCAPE || (nKey >= '0' && nKey <= '9') ||
            (nKey >= 'A' && nKey <= 'Z') || (nKey >= 'a' && nKey <= 'z'))
            return FALSE;
        if (nKey == VK_RETURN)
        {
            ::TranslateMessage(pMsg);
            ::DispatchMessage(pMsg);
            return TRUE;
        }
        break;
    }
    default:
        break;
    }
    return CDHtmlDialog::PreTranslateMessage(pMsg);
}

int CHtmlCtrl::InvokeSetScroll()
{
    return CallPageFunction("SetScroll1") ? 1 : 0;
}

BOOL CHtmlCtrl::OnEraseBkgnd(CDC*)
{
    return TRUE;
}
