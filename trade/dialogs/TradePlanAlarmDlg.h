#pragma once
// The end of a trade plan: the alarm dialog the main window runs when a plan's target was
// reached (the user gives the price at which the operation closed and ends the plan as carried
// out or given up) over the mask that darkens the main window meanwhile, and the small result
// dialog that confirms giving a plan up or thanks for carrying it out.
#include "trade/TradePlanAlarm.h"
#include "ui/controls/StaticExt.h"
#include "ui/dialogs/DialogExt.h"

// A black layered window of constant alpha 102 over the main window's window rectangle.
class CTradePlanMask : public CDialog
{
public:
    enum
    {
        IDD = 672,
        kAlpha = 102,
    };
    CTradePlanMask() : CDialog(IDD) {}
    BOOL OnInitDialog() override;
    // Placed over the main window's window rectangle.
    void CoverMainWindow();

protected:
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()
};

class CTradePlanResultDlg : public CDialogExt
{
public:
    enum
    {
        IDD = 653,
        IDC_THANKS = 655,
        IDC_KEPT = 656,
        IDC_QUESTION = 657,
        IDC_PICTURE = 659,
        kCloseTimer = 1111,
        kCloseDelay = 2000,
    };
    explicit CTradePlanResultDlg(CWnd* pParent = nullptr);
    BOOL OnInitDialog() override;

    // 0 asks whether the plan is given up, 1 thanks for carrying it out and closes by itself.
    int m_nMode = 0;

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    CStaticExt m_statics[4];
};

class CTradePlanAlarmDlg : public CDialogExt
{
public:
    enum
    {
        IDD = 640,
        IDC_TITLE = 641,
        IDC_EXECUTE = 646,
        IDC_END_PRICE = 649,
        IDC_GIVE_UP = 650,
        IDC_DATE = 651,
        IDC_RANGE = 665,
        IDC_HIDE_AFTER = 1017,
    };
    explicit CTradePlanAlarmDlg(CWnd* pParent = nullptr);
    ~CTradePlanAlarmDlg() override;

    // Both taken only when the plan's goods is the record's (and not 0).
    void SetAlarm(const CTradePlanData& plan, const TradePlanAlarm& alarm);
    // The mask over the main window, made when it is not a window yet, and shown; the dialog
    // made afterwards is owned by it, which keeps it above the mask.
    void ShowMask(CWnd* pMain);
    CTradePlanMask& GetMask() { return m_mask; }

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // 0 take-profit, 1 stop-loss, 2 holding period; set by the creator.
    int m_nKind = -1;
    // The check "完成后不显示交易计划" when the plan was ended.
    int m_bHidePlan = 0;
    const CTradePlanData& GetPlan() const { return m_plan; }

protected:
    // Enter ends nothing: only the two actions do. Escape is swallowed before it becomes a
    // cancel, which stays for the program's closing of every modal dialog.
    void OnOK() override {}
    afx_msg void OnExecute();
    afx_msg void OnGiveUp();
    DECLARE_MESSAGE_MAP()

private:
    void DrawBackground(CDC* pDC) override;
    // The end price when it lies within the alarm day's range; else the message, the focus on
    // the box, FALSE.
    BOOL ReadEndPrice(double& dPrice);
    void EndPlan(int nDone, double dPrice);

    CTradePlanData m_plan;
    TradePlanAlarm m_alarm;
    CTradePlanMask m_mask;
    CStaticExt m_statics[10];
    CFont m_linkFont;
};

// The main window's part of a taken alarm: the alarm dialog over its mask, run modally; then
// 3461 (0, the dialog's hide check) to the current page.
void RunTradePlanAlarmDialog(int nKind, const CTradePlanData& plan, const TradePlanAlarm& alarm);
