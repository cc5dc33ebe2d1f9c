#pragma once
// CSubEdit: the edit for a stock code or its pinyin initials, showing a cue text while it is
// empty and unfocused. On each tick of the timer its owner runs on it, a changed text is posted
// to the notify window; losing the focus to a window outside its group is sent to the
// grandparent, which closes the group.
#include "platform/win/mfc/AfxWin.h"

// Posted to the notify window, wParam the edit (CWnd*): its text changed.
#define WM_SUBEDIT_TEXT_CHANGED 32185
// Sent (not posted) to the edit's grandparent, wParam 0: the focus left the edit's group.
#define WM_SUBEDIT_LEFT_GROUP 34775

class CSubEdit : public CEdit
{
    DECLARE_DYNAMIC(CSubEdit)
public:
    CSubEdit();
    ~CSubEdit() override;

    void SetCueText(LPCTSTR lpszCue) { m_strCue = lpszCue; }
    const CString& GetCueText() const { return m_strCue; }
    // A window of the group besides the edit's own parent (a list that shows the matches).
    void SetPartnerWnd(CWnd* pPartner) { m_pPartnerWnd = pPartner; }
    void SetNotifyWnd(CWnd* pNotify) { m_pNotifyWnd = pNotify; }
    const CString& GetLastText() const { return m_strLast; }

protected:
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnKillFocus(CWnd* pNewWnd);

    CString m_strCue;
    CString m_strLast;
    CWnd* m_pPartnerWnd = nullptr;
    CWnd* m_pNotifyWnd = nullptr;

    DECLARE_MESSAGE_MAP()
};
