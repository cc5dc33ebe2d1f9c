#pragma once
// CDlgMLXTips: the popup of a signature-indicator tip (chartdialogs/MLXTipManager.h): a web
// page in a hidden window without caption (template 369) under the main window, sized per tip
// and centred, shown only once its page has loaded. A page that fails to load is tried once
// more; after the second failure the popup stays hidden. Dropped files and data are refused.
//
// The page drags the popup by its drag area (the top 30 pixels until the page sets one) and
// reaches the program through window.external, which only pages of trusted origins get (the
// program's files, the tips service and the other configured hosts):
//   OnUserHomeMLX(url)                 the user center on that page, when it lies on the
//                                      user center's, the "uhaddr.dat" or the tips host; its
//                                      default page for an empty or any other address
//   OnCloseHtml()                      hides the popup
//   OnSetDragArea(x, y, width, height) the drag area in client coordinates
#include "core/base/DisabledDropTarget.h"
#include "platform/web/DHtmlDialog.h"
#include "shell/login/WebDialogDrag.h"

class CDlgMLXTips : public CDHtmlDialog
{
    DECLARE_DYNAMIC(CDlgMLXTips)
public:
    enum
    {
        IDD = 369,
        kDefaultDragHeight = 30,
    };

    // The process's popup; its window is made under the main window whenever it has none.
    static CDlgMLXTips& GetInstance();
    // Destroys the process's popup window, where it exists (on the way out of the program).
    static void DestroyInstanceWindow();

    CDlgMLXTips();
    ~CDlgMLXTips() override;

    // Loads a page into the popup at width x height (clamped to the screen), centred; the
    // popup shows when the page has loaded. A page other than the last one gets one retry.
    void ShowTip(int nWidth, int nHeight, const CString& strPage);

    const CString& GetTipUrl() const { return m_strUrl; }
    BOOL CanRetry() const { return m_bRetry; }
    // The drag area in client coordinates: the page's, or the top rows while it set none.
    CRect GetDragArea() const;
    const CRect& GetPageDragArea() const { return m_rcDrag; }
    BOOL IsDragging() const { return m_drag.IsDragging(); }

    // The address OnUserHomeMLX opens the user center on: the page's own when it lies on a
    // trusted host, else empty (the user center's default page).
    static CString ChooseUserCenterAddress(const CString& strUrl);

    // The drop target the page's host gets: it accepts nothing.
    HRESULT GetDropTarget(IDropTarget* pDropTarget, IDropTarget** ppDropTarget);

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnDocumentComplete(LPDISPATCH pDisp, LPCTSTR szUrl) override;
    void OnNavigateError(LPDISPATCH pDisp, LPCTSTR szUrl, LPCTSTR szFrame, LONG nStatusCode,
                         BOOL* pbCancel) override;
    // Enter and Esc in the page hide the popup; the window stays for the next tip.
    void OnOK() override;
    void OnCancel() override;

    // window.external
    void OnUserHomeMLX(const VARIANT& url);
    void OnCloseHtml();
    void OnSetDragArea(const VARIANT& x, const VARIANT& y, const VARIANT& width,
                       const VARIANT& height);

    // The drag as the mouse drives it (client coordinates); TRUE when the message is consumed.
    BOOL HandleDragMouse(UINT nMsg, UINT nFlags, CPoint point);
    BOOL HandlePageMouse(UINT nMsg, UINT nFlags, CPoint point) override
    {
        return HandleDragMouse(nMsg, nFlags, point);
    }

    // How the user center is opened (the modal user center unless replaced: tests).
    static void (*s_pfnOpenUserCenter)(const CString& strUrl, CWnd* pParent);

protected:
    afx_msg LRESULT OnRetryTip(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnOpenUserCenter(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
    DECLARE_DISPATCH_MAP()

private:
    void NavigateTip();

    CString m_strUrl;
    BOOL m_bRetry = TRUE;
    // The current navigation failed; an HTTP error still completes the site's error page,
    // which must not show, and the retry waits for that.
    BOOL m_bFailed = FALSE;
    BOOL m_bRetryAfterDocument = FALSE;
    CWebDialogDrag m_drag;
    CRect m_rcDrag{0, 0, 0, 0};
    CDisabledDropTarget m_dropTarget;
    // The address a page asked the user center for, opened after its call returned.
    CString m_strUserCenterUrl;
};
