#pragma once
// CXEditPrompt: an edit box that shows a grey prompt text while it is empty and unfocused. While
// the prompt shows, the box reads as empty; a click or a key clears it, and leaving the box empty
// shows the prompt again.
#include "platform/win/mfc/AfxWin.h"

class CXEditPrompt : public CEdit
{
    DECLARE_DYNAMIC(CXEditPrompt)
public:
    CXEditPrompt();
    ~CXEditPrompt() override;

    void ShowPrompt();
    void SetPromptText(const CString& strPrompt) { m_strPrompt = strPrompt; }
    CString GetPromptText() const { return m_strPrompt; }
    void SetPromptColor(COLORREF clr) { m_clrPrompt = clr; }
    COLORREF GetPromptColor() const { return m_clrPrompt; }
    BOOL IsPrompting() const { return m_bPrompting; }

protected:
    void PreSubclassWindow() override;

    afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMButtonDown(UINT nFlags, CPoint point);
    afx_msg LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetText(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGetTextLength(WPARAM wParam, LPARAM lParam);
    afx_msg void OnKillFocus(CWnd* pNewWnd);

    // Ends prompting with an empty text before the user's input goes on.
    void StopPrompting();

    BOOL m_bPrompting = TRUE;
    CString m_strPrompt = "<Enter text here>";
    COLORREF m_clrPrompt = RGB(119, 121, 118);
    CBrush m_brWindow;

    DECLARE_MESSAGE_MAP()
};
