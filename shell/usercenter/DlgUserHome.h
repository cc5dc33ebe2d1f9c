#pragma once
// CDlgUserHome: the user center, a page of the maker's site in a borderless modal window with
// rounded corners. The page reaches the program through window.external: who the user is, log
// in (the login dialog runs and the user center opens again on the address the page gave),
// close, open a further page in a second window, and which area drags the window. In loading
// mode the window shows a loading text until the page has loaded and gives up after 8 seconds;
// ShowUserCenterDialog then tries twice more without asking and afterwards asks the user.
//
// The address: "uhaddr.dat" of the program folder when its trimmed content begins with
// "http://", else "/VexoUserCenter/VexoUserCenter/user" on GetUserCenterHost
// (shell/usercenter/WebPageHosts.h). Only pages of those two hosts get window.external.
#include "platform/web/DHtmlDialog.h"
#include "shell/login/WebDialogDrag.h"

class CDlgUserHome : public CDHtmlDialog
{
    DECLARE_DYNAMIC(CDlgUserHome)
public:
    enum
    {
        IDD = 368,
        IDC_LOADING = 1363,
        TIMER_LOADING = 8000,
        kLoadingMs = 8000,
        kCornerEllipse = 9,
        // The drag area while the page has set none: the top rows less the right end, where
        // the page keeps its close button.
        kDefaultDragHeight = 30,
        kDefaultDragRightGap = 50,
    };
    // Result codes besides the browser's status codes.
    enum
    {
        RESULT_LOADING = -1,
        RESULT_DONE = 0,
        RESULT_NAVIGATE_FAILED = -2,
    };

    CDlgUserHome(const CString& strTitle, const CString& strUrl, int nWidth, int nHeight,
                 CWnd* pParent, BOOL bLoadingMode);
    ~CDlgUserHome() override;

    // -1 while loading or timed out, 0 loaded or left by key, else the navigation error.
    int GetResultCode() const { return m_nResult; }
    const CString& GetAddress() const { return m_strUrl; }
    // The drag area in client coordinates: the page's, or the default while it set none.
    CRect GetDragArea() const;
    BOOL IsDragging() const { return m_drag.IsDragging(); }

    // Whether an address begins with the window's address (case ignored, over the length of
    // the window's address): navigation errors of other addresses leave the window alone.
    static BOOL IsOwnAddress(const CString& strFailed, const CString& strOwn);

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnDocumentComplete(LPDISPATCH pDisp, LPCTSTR szUrl) override;
    void OnNavigateError(LPDISPATCH pDisp, LPCTSTR szUrl, LPCTSTR szFrame, LONG nStatusCode,
                         BOOL* pbCancel) override;
    // Enter or Esc: the user leaves; the result becomes 0.
    void OnOK() override;
    void OnCancel() override;

    // window.external
    CString GetUserID();
    CString GetUserNickName();
    void OnLoginHtml(LPCTSTR lpszUrl);
    void OnCloseHtml();
    void OnOpenURL(LPCTSTR lpszTitle, LPCTSTR lpszUrl);
    void SetDailyTrickAutoShow(const VARIANT& value);
    void OnSetDragArea(long x, long y, long nWidth, long nHeight);

    // The drag as the mouse drives it (client coordinates); TRUE when the message is consumed.
    BOOL HandleDragMouse(UINT nMsg, UINT nFlags, CPoint point);
    BOOL HandlePageMouse(UINT nMsg, UINT nFlags, CPoint point) override
    {
        return HandleDragMouse(nMsg, nFlags, point);
    }

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg LRESULT OnOpenPopup(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
    DECLARE_DISPATCH_MAP()

private:
    // Closes the window as cancelled, the result code unchanged.
    void CloseKeepingResult();
    void HideLoadingText();

    CString m_strTitle;
    CString m_strUrl;
    int m_nWidth;
    int m_nHeight;
    CWnd* m_pParentWnd;
    BOOL m_bLoadingMode;
    int m_nResult = RESULT_LOADING;
    BOOL m_bClosing = FALSE;
    CWebDialogDrag m_drag;
    CRect m_rcDrag{0, 0, 0, 0};
    // A page asked for a second window: its title and address, opened after the call returned.
    CString m_strPopupTitle;
    CString m_strPopupUrl;
};

// The address of the user center (the cached one when set, else "uhaddr.dat", else built in).
CString GetUserCenterAddress();
// The trimmed content of "uhaddr.dat" when it begins with "http://", else empty.
CString ReadUserCenterAddressFile();
// The built-in address on the configured host.
CString GetBuiltInUserCenterAddress();
// The cached address (the page's OnLoginHtml, or what "uhaddr.dat" held), for tests and the
// login's return to the user center.
CString GetCachedUserCenterAddress();
void SetCachedUserCenterAddress(const CString& strUrl);

// The user center, modal, with two silent retries after time-outs and then questions; an
// empty address means GetUserCenterAddress.
void ShowUserCenterDialog(const CString& strUrl, CWnd* pParent);
// A second window without loading mode or retries: its modal result, 2 when something it needs
// (address, size, parent) is missing.
INT_PTR OpenUserCenterPopup(CWnd* pParent, int nWidth, int nHeight, const CString& strUrl,
                            const CString& strTitle);
