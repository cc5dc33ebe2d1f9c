#pragma once
// CViewCaption: the top row of the borderless main window. It shows the controls of
// "Config\ViewCaption.xml" (logo, one button per main page, the login button, the settings menu,
// skin, feedback, user-center and window buttons), the keyboard wizard's code box and a welcome
// line with the user's nickname, and lets the user drag the window by it.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/mfc/View.h"
#include "shell/keyboard/InputEdit.h"
#include "ui/xml/WindowUI.h"

#include <memory>

class CButtonUI;
class CKeyBoardData;

class CViewCaption : public CView
{
    DECLARE_DYNCREATE(CViewCaption)
public:
    enum : UINT
    {
        kMsgPageButton = 3050, // a page button: lParam the page index 2 to 7
        kMenuWithBroker = 501,
        kMenuWithoutBroker = 502,
        kCmdGeneral = 33043,
        kCmdNetwork = 33062,
        kCmdSkin = 33056,
        kCmdTrade = 33060,
        kCmdHelp = 33044,
        kCmdService = 32774,
        kCmdAbout = 33045,
    };
    enum : int
    {
        kNameRightGap = 250, // the nickname ends this far from the right edge
        kInputRightGap = 73, // the code box frame ends this far from the right edge
        kMaxNameBytes = 17,
    };

    CViewCaption();
    // The restore button while the main window is maximised, else the maximise button.
    void ShowMaximized(bool bMaximized);
    ~CViewCaption() override;

    void OnDraw(CDC* pDC) override;

    // Selects the button of a page (compared without case) and repaints; nothing for null.
    void SelectPageButton(const char* pszPage);
    // The login or the logout picture for the current user; repaints.
    void UpdateLoginButton();
    // After a skin change.
    void ReloadSkin();
    // The window buttons' actions; the main window's system menu runs them too.
    void OnCloseButton();
    void OnMaxButton();
    void OnRestoreButton();
    void OnMinButton();
    // The settings menu's commands.
    void RunCommand(UINT nId);

    // The page a page button index opens; null outside 2 to 7.
    static const char* PageOfIndex(int nIndex);
    // The button that shows a page as selected (the page name itself for other pages).
    static CString ButtonOfPage(const char* pszPage);
    // Whether the current user is a named one (not empty, no "X_").
    static BOOL IsNamedUserLoggedIn();
    // The code box frame for a client size and the input background's size (0: none loaded).
    static CRect CalcInputFrame(int cx, int cy, int nImageWidth, int nImageHeight);
    // The nickname's rectangle for the client's right edge, a name length and the width of "a".
    static CRect CalcNameRect(int nClientRight, int nNameBytes, int nCharWidth);
    // The feedback and customer-service pages (settings of section [Service]).
    static CString GetFeedbackAddress();
    static CString GetServiceAddress();

    CWindowUI& GetWindowUI() { return m_window; }
    CInputEditBox& GetInputBox() { return m_inputBox; }
    CKeyBoardData* GetKeyBoardData() const { return m_pKeyBoardData.get(); }
    const CRect& GetNameRect() const { return m_rcName; }
    BOOL IsNameHover() const { return m_bNameHover; }
    // The menu resource the settings button opens now (501 with a linked broker program).
    static UINT GetSettingsMenuId();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    DECLARE_MESSAGE_MAP()

private:
    void WireButtons();
    void OnButtonClick(CButtonUI* pButton);
    void ShowSettingsMenu();
    void OpenSettings(int nTab);
    void ShowWindowButton(const char* pszName, bool bShow);
    void PaintWelcome(CDC* pDC, const CRect& rcClient);
    BOOL IsMainMaximized() const;
    CWnd* GetMainWindow() const;

    CWindowUI m_window;
    std::unique_ptr<CKeyBoardData> m_pKeyBoardData;
    CInputEditBox m_inputBox;
    _tagImageItem m_imgInputBk;
    CRect m_rcName;
    BOOL m_bNameHover = FALSE;
    BOOL m_bTrackingLeave = FALSE;
};
