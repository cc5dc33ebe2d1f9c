#pragma once
// CHtmlCtrl: the program's web browser control, a child web dialog with two switches. With the
// right button off, right-button messages are swallowed. With the keys on, typing keys that the
// page leaves alone are looked at: in an input field or a frame they stay with the page (Escape
// there is dropped); elsewhere a character (not Backspace) goes to the parent window as WM_CHAR
// and Escape as it came, so that a code typed over a page reaches the keyboard wizard. Enter
// goes on to the dialog. It never erases its background: the page covers it.
#include "platform/web/DHtmlDialog.h"

class CHtmlCtrl : public CDHtmlDialog
{
    DECLARE_DYNAMIC(CHtmlCtrl)
public:
    CHtmlCtrl();
    explicit CHtmlCtrl(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CHtmlCtrl() override;

    void SetRightButtonToPage(BOOL bOn) { m_bRightButtonToPage = bOn; }
    void SetKeysToPage(BOOL bOn)
    {
        m_bKeysToPage = bOn;
        ForwardTypingKeys(bOn);
    }
    BOOL IsRightButtonToPage() const { return m_bRightButtonToPage; }
    BOOL IsKeysToPage() const { return m_bKeysToPage; }

    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Asks the page to put its scroll position back (its script function "SetScroll1"); 1 when
    // the call was handed to the page, 0 without a page or without that function.
    int InvokeSetScroll();

protected:
    void ForwardKeyToParent(MSG* pMsg);

    afx_msg BOOL OnEraseBkgnd(CDC* pDC);

    BOOL m_bRightButtonToPage = FALSE;
    BOOL m_bKeysToPage = FALSE;

    DECLARE_MESSAGE_MAP()
};
