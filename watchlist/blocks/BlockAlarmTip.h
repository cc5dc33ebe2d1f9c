#pragma once
// CBlockAlarmTip: the alarm block of the main window's status pane. While fired watchlist
// alarms wait it shows the alarm mark; each newly fired alarm pops the newest-alarm popup up
// beside it (or refreshes the list of all alarms when that is open), and a double click on the
// mark brings the popup back.
#include "platform/wqframe/Page.h"

class CImage;

class CBlockAlarmTip : public CBlockWnd
{
public:
    enum
    {
        IDI_ALARM_MARK = 360,
        kMarkSize = 12,
    };

    CBlockAlarmTip();
    ~CBlockAlarmTip() override;

    // The block of the status pane, while there is one.
    static CBlockAlarmTip* GetLive();

    // 1: an alarm fired (the mark, and the popup or the list refreshed); 0: no alarm waits.
    void SetAlarmPending(int nPending);
    int GetAlarmPending() const { return m_nPending; }
    // Where the mark stands in client coordinates.
    CRect MarkRect() const;

    void OnSkinChanged() override;
    void Draw(CDC* pDC) override;

protected:
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void ShowPopupHere();

    CImage* m_pBack = nullptr;
    int m_nPending = 0;
};
