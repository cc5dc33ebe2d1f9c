#pragma once
// CLoginDlg: the borderless login frame around the web login page (CWebDlgLogin). It ends
// with OK when the page logged a user in, and with Cancel after a guest login (close button,
// "游客登录", Esc) or the system close; a negative result when it could not run (no web view).
#include "platform/win/gdi/Image.h"
#include "shell/login/WebDlgLogin.h"
#include "ui/controls/HoverButton.h"
#include "ui/dialogs/DialogExt.h"

class CLoginDlg : public CDialogExt
{
    DECLARE_DYNAMIC(CLoginDlg)
public:
    enum
    {
        IDD = 103,
        IDC_LOGIN_CLOSE = 1024,
        IDC_LOGIN_GUEST = 1360
    };
    explicit CLoginDlg(CWnd* pParent = nullptr);
    ~CLoginDlg() override;

    // A negative result, with an ERROR line, when the web view cannot run here.
    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    // The background and the close button of the current skin, then the base's skin.
    void LoadSkin() override;

    CWebDlgLogin& GetWebDialog() { return m_dlgWeb; }
    BOOL IsRetryShown() const { return m_bShowRetry; }
    CRect GetSettingsLinkRect() const { return m_rcSetting; }
    CRect GetRetryLinkRect() const { return m_rcRetry; }

protected:
    // The settings dialog on its network tab, modal, asking for no reconnection (the login
    // that follows connects anew); nothing while a settings dialog is open. Virtual so that a
    // test can see the link taken without a modal dialog.
    virtual void OpenNetworkSettings();
    // The frame's background and close button from the current skin (the program's blue
    // pictures when the skin has none).
    void LoadLoginImages();
    // Guest id current, then the frame closes with Cancel.
    void LoginAsGuestAndClose();

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg LRESULT OnNcHitTest(CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg LRESULT OnLoginPageFailed(WPARAM wParam, LPARAM lParam);
    afx_msg void OnCloseButton();
    afx_msg void OnGuestButton();

    CWebDlgLogin m_dlgWeb;
    CHoverButton m_btnClose;
    CImage m_imgBack; // hides the base's: the frame draws its own picture
    CImage m_imgClose;
    CRect m_rcSetting;
    CRect m_rcRetry;
    BOOL m_bShowRetry = FALSE;

    DECLARE_MESSAGE_MAP()
};
