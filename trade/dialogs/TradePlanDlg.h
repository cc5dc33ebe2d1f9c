#pragma once
// The make-a-plan window: a modeless dialog at the right edge of the main window beside the
// day K-line. It proposes a plan from the goods' last day bar, brings every value typed back
// into its range when its box is left, keeps the plan manager's draft in step with the boxes so
// that the chart draws it (and follows the chart when the user drags the draft), checks the plan
// on "确认添加" and then stores it, arms its alarm and puts the goods in the watchlist.
#include "platform/win/controls/StdControls.h"
#include "trade/TradePlanManager.h"
#include "ui/controls/StaticExt.h"
#include "ui/dialogs/DialogExt.h"

#include <functional>
#include <memory>

class CButtonUI;
class CFDay;
class CPage;

// The watchlist lies above the trade library: the program hands its two calls in.
struct TradePlanWatchlistLinks
{
    std::function<BOOL(DWORD dwGoodsID)> contains;
    std::function<BOOL(DWORD dwGoodsID)> add;
};
TradePlanWatchlistLinks& GetTradePlanWatchlistLinks();

class CTradePlanDlg : public CDialogExt
{
public:
    enum
    {
        IDD = 602,
        IDC_START = 603,
        IDC_TAKE_PROFIT = 604,
        IDC_STOP_LOSS = 605,
        IDC_PERIOD = 606,
        IDC_NOTE = 607,
        IDC_DATE = 608,
        IDC_CONFIRM = 609,
        IDC_DAY_RANGE = 627,
        IDC_TAKE_PROFIT_PCT = 628,
        IDC_STOP_LOSS_PCT = 629,
        IDC_CLOSE = 632,
        IDC_HIDE_AFTER = 1018,
        IDC_NAME = 1021,
        IDC_CODE = 1022,
        IDC_INTRO = 1040,
        // Messages to the owner page.
        kMsgShowMarks = 3461,
        kMsgRefreshMarks = 3464,
        kMaxPeriod = 120,
        kMinPeriod = 2,
        // The note holds 50 Chinese characters.
        kMaxNoteBytes = 100,
    };
    static constexpr const char* kNoteCue = "简述操作原因...";

    // The one dialog of the process; its window is made by the chart page when it needs it.
    static CTradePlanDlg* GetInstance();

    // A new goods: its id, name and code (nothing for the same goods).
    void SetGoodsId(int nGoodsId);
    int GetGoodsId() const { return m_nGoodsId; }
    // Turns "showtradeplan" on and proposes a plan from the goods' last day bar; the date
    // picker offers the last 120 bars. With a window, places it beside the chart and shows it.
    void ResetNewPlan();
    // The boxes and the draft plan {goods, active, prices, date, 20 days}; 3461 (1, 0) to the
    // owner page. Nothing for a date that is no calendar date.
    void FillNewPlan(int nDate, double dStart, double dTakeProfit, double dStopLoss);
    // The chart reshaped the plan being made: the fields follow it when it belongs to this
    // goods. With bApply the start becomes the midpoint of its day and the take-profit and
    // stop-loss are brought back into their limits; the result becomes the draft and 3464
    // (1, 0) goes to the owner page.
    void UpdateFromDraftPlan(BOOL bApply);
    // The plan the fields show.
    const CTradePlanData& GetShownPlan() const { return m_shown; }
    // The flag of the last UpdateFromDraftPlan (-1 before the first).
    int m_nLastApply = -1;
    BOOL IsIntroShown() const { return m_bIntroShown; }
    BOOL IsShownWindow() const;

    CPage* m_pOwnerPage = nullptr;

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void OnOK() override;
    void OnCancel() override;
    void DrawBackground(CDC* pDC) override;
    afx_msg void OnStartKillFocus();
    afx_msg void OnTakeProfitKillFocus();
    afx_msg void OnStopLossKillFocus();
    afx_msg void OnPeriodKillFocus();
    afx_msg void OnNoteSetFocus();
    afx_msg void OnNoteKillFocus();
    afx_msg void OnDateChange(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnConfirm();
    afx_msg void OnCloseButton();
    afx_msg void OnIntro();
    afx_msg void OnPaint();
    afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CTradePlanDlg();
    ~CTradePlanDlg() override;

    BOOL HasWindow() const { return ::IsWindow(m_hWnd); }
    // The goods' day bar of the date: TRUE with it, its index and the bar count.
    BOOL FindDayBar(int nDate, CFDay& bar, int& nIndex, int& nCount) const;
    BOOL GetLastDayBar(CFDay& bar, int& nFirstOfLast120) const;
    BOOL HasDaySeries() const;

    double ReadPrice(int nID) const;
    int ReadInt(int nID) const;
    void WritePrice(int nID, double dPrice);
    void WritePercent(int nID, double dPrice, double dStart);
    void WriteDayRange(const CFDay* pBar);
    int ReadDate() const;
    void WriteDate(int nDate);
    CString ReadNote() const;
    void ShowNoteCue(BOOL bShow);

    // The draft made from the boxes (or reset), and 3464 to the owner page.
    void UpdateDraft();
    // The code of the first fault of the plan (later faults overwrite earlier ones), 0 when it
    // is valid, -1 when it is invalid without a code.
    int CheckPlan(int nDate, int nPeriod, double dStart, double dTakeProfit, double dStopLoss);
    void PostToOwner(UINT nMsg, WPARAM wParam, LPARAM lParam);
    void CancelPlan();
    void ShowIntro(BOOL bShow);
    void ApplyControlLooks();

    int m_nGoodsId = 0;
    BOOL m_bIntroShown = FALSE;
    BOOL m_bNoteCue = TRUE;
    CTradePlanData m_shown;
    CDateTimeCtrl m_date;
    CStaticExt m_statics[22];
    int m_nStatics = 0;
    std::unique_ptr<CButtonUI> m_pReturn;
    CBrush m_brNote;
};

// Shows a goods' active plan: its price range, holding period and note; "取消计划" deletes it.
class CTradePlanShowDlg : public CDialogExt
{
public:
    enum
    {
        IDD = 660,
        IDC_CANCEL_PLAN = 661,
        IDC_NOTE = 663,
        IDC_RANGE = 665,
        IDC_PERIOD = 667,
    };
    // The parent receives 3461 (0, 0) when the plan was cancelled.
    explicit CTradePlanShowDlg(CWnd* pParent = nullptr);
    // Takes the plan unless its goods is 0.
    void SetPlan(const CTradePlanData& plan);
    const CTradePlanData& GetPlan() const { return m_plan; }
    BOOL OnInitDialog() override;

protected:
    afx_msg void OnCancelPlan();
    DECLARE_MESSAGE_MAP()

private:
    CTradePlanData m_plan;
    CStaticExt m_statics[9];
};
