#pragma once
// The keyboard wizard's code box: CInputEditBox, the record by which an owner places it, and
// CInputEdit, the edit with its grey cue text that feeds what the user types to the popup list
// of matches (CInputResultListDlg). A pick is posted to the owner window as message 2070, or
// to the main window when the box has no owner.
#include "platform/win/mfc/AfxWin.h"

class CImage;
class CInputResultListDlg;
class CKeyBoardData;

// The process-wide typing marker: set while a code box holds typed text, naming that box; the
// main window then leaves keys typed elsewhere to it.
extern BOOL g_InputBoxActive;
extern HWND g_hActiveInputEdit;

class CInputEdit : public CEdit
{
    DECLARE_DYNAMIC(CInputEdit)
public:
    enum : int
    {
        kMaxInputBytes = 12,
        kControlId = 101
    };

    CInputEdit();
    ~CInputEdit() override;

    BOOL PreTranslateMessage(MSG* pMsg) override;

    // An empty text while the cue is shown changes nothing; another text than the cue ends
    // the cue. The text is shown, not typed: the wizard's list stays as it is.
    void SetInputText(const CString& strText);
    void CloseResultList();
    // A character typed elsewhere: letters, digits, "/" and bytes of 128 and above are typed,
    // the rest is ignored. A Chinese character comes as its lead and then its trail byte.
    void InputChar(UINT nChar);
    // Backspace.
    void DeleteChar();
    void InsertChar(UINT nChar);
    // Back to the cue: the list hides as the focus goes to the main window.
    void ResetInput();
    void UpdateResultList();

    BOOL IsCueShown() const { return m_bCue; }
    CInputResultListDlg* GetResultList() const { return m_pResultList; }
    BOOL IsResultListVisible() const;
    // The lead byte waiting for its trail byte; 0 when none.
    BYTE GetPendingLeadByte() const { return static_cast<BYTE>(m_szPending[0]); }

    CInputResultListDlg* m_pResultList = nullptr;
    CBrush m_brBack;
    COLORREF m_crBack = RGB(219, 220, 220); // the brush's colour
    COLORREF m_crCue = RGB(75, 113, 131);
    BOOL m_bCue = TRUE;
    CString m_strCue;
    char m_szPending[3] = {};

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
    afx_msg void OnChange();
    DECLARE_MESSAGE_MAP()

private:
    BOOL IsReadOnly() const;
    // Ends a shown cue with an empty text (a click or key in the box).
    void ClearCue();
    // Sets the window text without running the list from the change notification.
    void SetTextQuietly(const char* pszText);
    void AppendBytes(const char* pszBytes);
    static bool IsTypedChar(BYTE b);

    BOOL m_bQuietChange = FALSE;
    BOOL m_bResetting = FALSE;
};

// How an owner places a code box: the edit inside a frame, less the margins.
class CInputEditBox
{
public:
    CInputEditBox();
    ~CInputEditBox();

    // Creates the edit (visible, upper case, id 101) inside the frame less the margins and hands
    // the keyboard data and the owner window (null: the main window) to its list. FALSE when the
    // edit cannot be made.
    BOOL Create(CWnd* pParent, CKeyBoardData* pKeyBoardData, CWnd* pNotifyWnd);
    void SetRect(const CRect& rcFrame);
    void SetMargins(int nLeft, int nTop, int nRight, int nBottom);
    // The edit's brush becomes the colour of the background image's centre pixel.
    void UpdateBackBrush();
    CRect GetEditRect() const;

    CInputEdit m_edit;
    int m_nMarginLeft = 0;
    int m_nMarginTop = 0;
    int m_nMarginRight = 0;
    int m_nMarginBottom = 0;
    CRect m_rcFrame;
    CImage* m_pBackImage = nullptr; // the owner's skin image, not owned
};
