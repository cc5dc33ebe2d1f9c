#pragma once
// CDlgAlarmSetting: the modal dialog "预警设置" of one goods' watchlist alarm: a change
// threshold, a price-up and a price-down level, a turnover threshold and the MACD and KDJ cross
// switches. It proposes price levels 0.25 % away from the current price, shows live how far an
// entered level lies from it (in red when on the wrong side), refuses OK while a ticked level is
// on the wrong side or a level text is no number, and saves through the alarm store, where a
// record without a switch removes the goods' alarm.
#include "ui/controls/StaticExt.h"
#include "ui/dialogs/DialogExt.h"
#include "watchlist/DataZiXuanGuAlarm.h"

class CDlgAlarmSetting : public CDialogExt
{
public:
    enum
    {
        IDD = 380,
        IDI_ALARM_MARK = 360,
        IDC_NAME = 1270,
        IDC_CODE = 1121,
        IDC_PRICE_LABEL = 1122,
        IDC_PRICE = 1123,
        IDC_GROUP_PRICE = 8017,
        IDC_CHECK_CHANGE = 1068,
        IDC_EDIT_CHANGE = 1116,
        IDC_CHANGE_LABEL = 1156,
        IDC_CHECK_UP = 1069,
        IDC_EDIT_UP = 1117,
        IDC_UP_LABEL = 1119,
        IDC_CHECK_DOWN = 1070,
        IDC_EDIT_DOWN = 1118,
        IDC_DOWN_LABEL = 1120,
        IDC_CHECK_TURNOVER = 1071,
        IDC_EDIT_TURNOVER = 1048,
        IDC_TURNOVER_LABEL = 1159,
        IDC_GROUP_SPECIAL = 8016,
        IDC_CHECK_MACD = 1072,
        IDC_CHECK_KDJ = 1073,
        IDC_CLEAR = 1127,
    };

    explicit CDlgAlarmSetting(CWnd* pParent = nullptr);

    // Loads the goods' alarm (none: every switch off); before DoModal. A goods the goods table
    // does not hold loads nothing, and OK then saves nothing.
    void SetGoods(DWORD dwGoodsID);

    const CString& GetPriceText() const { return m_strPriceText; }
    BOOL IsUpValid() const { return m_bUpValid; }
    BOOL IsDownValid() const { return m_bDownValid; }
    // The text of the last refused OK; empty while none was refused.
    const CString& GetRefusal() const { return m_strRefusal; }
    // "%.3f" for goods with three-decimal prices, else "%.2f".
    static CString FormatLevel(DWORD dwGoodsID, double dValue);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

private:
    void FillControls(BOOL bClear);
    void OnUpLevelChanged();
    void OnDownLevelChanged();
    // Label 1119 or 1120 with the distance, red while the level is on the wrong side.
    void ShowDistance(CStaticExt& label, const char* pszFormat, double dPercent, BOOL bValid);
    // The first level text that is no number, with the edit it stands in; FALSE when all read.
    BOOL FindBadLevelText(CString& strText) const;
    void Refuse(const CString& strText);
    void Save();
    CString EditText(int nID) const;

    CString m_strPriceText;
    CZXGAlarm m_alarm;
    DWORD m_dwPrice = 0; // yuan × 1000
    CZXGAlarm m_loaded;
    CString m_strName;
    CString m_strCode;
    CStaticExt m_statics[10];
    CStaticExt m_labelUp;
    CStaticExt m_labelDown;
    BOOL m_bUpValid = TRUE;
    BOOL m_bDownValid = TRUE;
    CString m_strRefusal;
};
