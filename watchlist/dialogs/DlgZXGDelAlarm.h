#pragma once
// CDlgZXGDelAlarm: the question before a goods leaves the watchlist from a grid, "确认从自选股
// 中删除该股票吗？", with the check box "不再提醒". A tick confirmed with "确定" sets the
// settings' "ZXGGridDelNoWarn" (kept across runs), after which the grids delete without asking.
#include "ui/controls/StaticExt.h"
#include "ui/dialogs/DialogExt.h"

class CDlgZXGDelAlarm : public CDialogExt
{
public:
    enum
    {
        IDD = 682,
        IDC_QUESTION = 683,
        IDC_NO_WARN = 684,
    };

    explicit CDlgZXGDelAlarm(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void OnOK() override;

private:
    CStaticExt m_question;
};
