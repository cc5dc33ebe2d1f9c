#pragma once
// CHtmlCtrl: the program's web browser control, a child web dialog with two switches. With the
// right button on, right-button messages reach the page (else they are swallowed); with the
// keys on, Backspace, Escape, digits and letters are left to the page and Enter goes on to the
// dialog. It never erases its background: the page covers it.
#include "platform/web/DHtmlDialog.h"

class CHtmlCtrl : public CDHtmlDialog
{
    DECLARE_DYNAMIC(CHtmlCtrl)
public:
    CHtmlCtrl();
    explicit CHtmlCtrl(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    ~CHtmlCtrl() override;

    void SetRightButtonToPage(BOOL bOn) { m_bRightButtonToPage = bOn; }
    void SetKeysToPage(BOOL bOn) { m_bKeysToPage = bOn; }
    BOOL IsRightButtonToPage() const { return m_bRightButtonToPage; }
    BOOL IsKeysToPage() const { return m_bKeysToPage; }

    BOOL PreTranslateMessage(MSG* pMsg) override;
    // Asks the page to put its scroll position back (its script function "SetScroll1"); 1 when
    // the call was handed to the page, 0 without one.
    int InvokeSetScroll();

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);

    BOOL m_bRightButtonToPage = FALSE;
    BOOL m_bKeysToPage = FALSE;

    DECLARE_MESSAGE_MAP()
};
