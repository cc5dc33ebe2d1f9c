/*
 * Filters the messages of a web dialog before the usual handling sees them. PreTranslateMessage
 * applies the two switches and hands typing keys to ForwardKeyToParent, which chooses between the
 * page and the parent window by the element that has the focus. A TRUE answer tells the message
 * loop that the message is done with, so the code that gives it must have delivered the message
 * already or mean to drop it.
 */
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
        if (!m_bRightButtonToPage)
            return TRUE;
        break;
    case WM_ERASEBKGND:
        return TRUE;
    default:
        break;
    }
    if (!m_bKeysToPage)
        return CDHtmlDialog::PreTranslateMessage(pMsg);
    if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_CHAR)
    {
        const WPARAM nKey = pMsg->wParam;
        // wParam is a virtual key in WM_KEYDOWN but a character code in WM_CHAR, and one test
        // serves both: 0x61 is numpad 1 in the first and 'a' in the second.
        if (nKey == VK_ESCAPE || (nKey >= 0x60 && nKey <= 0x69) || (nKey >= 0x30 && nKey <= 0x39) ||
            (nKey >= 0x41 && nKey <= 0x7A) || nKey == VK_BACK)
        {
            ForwardKeyToParent(pMsg);
            return TRUE;
        }
        // Enter is dispatched here, past the base class's PreTranslateMessage; TRUE then keeps the
        // loop from dispatching it a second time.
        if (pMsg->message == WM_KEYDOWN && nKey == VK_RETURN)
        {
            ::TranslateMessage(pMsg);
            ::DispatchMessage(pMsg);
            return TRUE;
        }
    }
    return CDHtmlDialog::PreTranslateMessage(pMsg);
}

void CHtmlCtrl::ForwardKeyToParent(MSG* pMsg)
{
    CWnd* pParent = GetParent();
    const BOOL bChar = pMsg->message == WM_CHAR && pMsg->wParam != VK_BACK;
    const BOOL bEscape = pMsg->wParam == VK_ESCAPE;
    if (GetDocumentCount() > 0)
    {
        if (pParent == nullptr)
        {
            CDHtmlDialog::PreTranslateMessage(pMsg);
            return;
        }
        const CString strTag = GetActiveElementTag();
        if (strTag.CompareNoCase("input") == 0 || strTag.CompareNoCase("iframe") == 0)
        {
            // A text field has the key: Escape must not close anything behind it.
            if (!bEscape)
                CDHtmlDialog::PreTranslateMessage(pMsg);
            return;
        }
        if (bChar)
            pParent->SendMessage(WM_CHAR, pMsg->wParam, pMsg->lParam);
        else if (bEscape)
            pParent->SendMessage(pMsg->message, pMsg->wParam, pMsg->lParam);
        else
            CDHtmlDialog::PreTranslateMessage(pMsg);
        return;
    }
    if (pParent != nullptr && bChar)
        pParent->SendMessage(WM_CHAR, pMsg->wParam, pMsg->lParam);
    else if (pParent != nullptr && bEscape)
        pParent->SendMessage(pMsg->message, pMsg->wParam, pMsg->lParam);
    // Without a document the base class gets the key as well, even after the parent had it.
    CDHtmlDialog::PreTranslateMessage(pMsg);
}

int CHtmlCtrl::InvokeSetScroll()
{
    if (!HasPageFunction("SetScroll1"))
        return 0;
    return CallPageFunction("SetScroll1") ? 1 : 0;
}

BOOL CHtmlCtrl::OnEraseBkgnd(CDC*)
{
    return TRUE;
}
