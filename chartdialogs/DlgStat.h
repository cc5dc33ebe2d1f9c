#pragma once
// CDlgStat: the interval statistics of a range of bars selected on a chart ("区域统计" for a
// K-line, "盘口揭密" for a minute chart): start and end, the number of bars, the prices at both
// ends, highest, lowest and average price, change and amplitude, volume, amount, net capital
// flow, circulating shares and turnover, and for K-lines the balance price and the market
// index's change over the same bars. While it is open the chart shows the range as its
// statistics band, and four arrows move the range's start and end bar by bar.
#include "platform/win/mfc/AfxWin.h"
#include "ui/controls/ButtonExt.h"
#include "ui/controls/StaticExt.h"
#include "ui/dialogs/DialogExt.h"
#include "ui/xml/ButtonUI.h"

#include <array>
#include <map>
#include <memory>
#include <vector>

class CBlockChart;
class CFDay;
class CGoods;
namespace intervalstats
{
struct RangeSums;
}

#define IDD_DLG_STAT 178

// Labels, value fields, buttons and separators of the template.
enum : int
{
    IDC_STAT_START_TIME = 1144,
    IDC_STAT_END_TIME = 1145,
    IDC_STAT_COUNT = 1146,
    IDC_STAT_START_EARLIER = 1147,
    IDC_STAT_START_LATER = 1148,
    IDC_STAT_END_EARLIER = 1149,
    IDC_STAT_END_LATER = 1150,
    IDC_STAT_FIRST_PRICE = 1151,
    IDC_STAT_HIGH = 1152,
    IDC_STAT_LOW = 1153,
    IDC_STAT_LAST_PRICE = 1154,
    IDC_STAT_AVERAGE = 1155,
    IDC_STAT_CHANGE = 1156,
    IDC_STAT_VOLUME = 1157,
    IDC_STAT_SHARES = 1158,
    IDC_STAT_TURNOVER = 1159,
    IDC_STAT_AMOUNT = 1160,
    IDC_STAT_AMPLITUDE = 1161,
    IDC_STAT_BALANCE = 1162,
    IDC_STAT_MARKET = 1163,
    IDC_STAT_NET_FLOW = 1164,
    IDC_STAT_BALANCE_LABEL = 1090,
    IDC_STAT_FIRST_LABEL = 1101,
    IDC_STAT_LINE_FIRST = 1251,
    IDC_STAT_LINE_LAST = 1255,
};

class CDlgStat : public CDialogExt
{
public:
    // A price below the comparison value.
    static constexpr COLORREF kFallColor = RGB(0, 190, 0);

    // The chart is the dialog's parent and the source of the bars.
    explicit CDlgStat(CBlockChart* pChart);
    ~CDlgStat() override;

    // What the chart gives before DoModal (start <= end).
    CBlockChart* m_pChart = nullptr;
    CGoods* m_pGoods = nullptr;
    short m_nDataType = 4;
    short m_nPeriod = 1;
    double m_dRefPrice = 0;
    int m_nStart = 0;
    int m_nEnd = 0;
    int m_bKLine = 1;

    // Every figure of bars start .. end, into the fields (and their windows when they exist).
    // Without a chart or bars nothing changes.
    void Recalculate();

    // The arrows: each step moves one end by one bar when allowed, hands the chart the new
    // range, recalculates and repaints; false when the step was refused.
    bool StepStartEarlier();
    bool StepStartLater();
    bool StepEndEarlier();
    bool StepEndLater();

    // A value field's text and colour as last written; empty text and black when never.
    CString GetFieldText(int nID) const;
    COLORREF GetFieldColor(int nID) const;
    // The first price's label ("前收价:" or "开盘价:").
    const CString& GetFirstLabel() const { return m_strFirstLabel; }
    // Whether the balance price shows (K-line ranges only).
    bool IsBalanceShown() const { return m_bBalanceShown; }
    CButtonUI& GetArrow(int i) { return *m_arrows[static_cast<size_t>(i)]; }

    BOOL OnInitDialog() override;
    void DrawBackground(CDC* pDC) override;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnPaint();
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnArrowButton(UINT nID);
    DECLARE_MESSAGE_MAP()

private:
    struct Field
    {
        CString strText;
        COLORREF clr = 0;
    };
    void SetField(int nID, const CString& strText, COLORREF clr = 0);
    void SetPriceField(int nID, double dPrice, double dCompare);
    void SetEmptyField(int nID);
    // The bars start .. end as the chart gives them.
    std::vector<CFDay> ReadBars() const;
    // The fields both kinds of range fill alike: the count, the first and last price and the
    // change between them (empty unless bChange), the circulating shares and turnover, and the
    // range's high, low, amplitude, volume and net flow.
    void ShowRange(double dFirst, double dLast, bool bChange, const intervalstats::RangeSums& sums);
    void CalcKLine();
    void CalcMinute();
    void CalcMarketChange();
    CString PriceText(double dPrice) const;
    COLORREF RiseColor() const;
    COLORREF PriceColor(double dValue, double dCompare) const;
    void ShowRangeOnChart();
    void PlaceArrows();
    bool Step(int nArrow);

    std::map<int, Field> m_fields;
    CString m_strFirstLabel;
    bool m_bBalanceShown = true;
    std::map<int, std::unique_ptr<CColorStatic>> m_statics;
    std::array<CButtonExt, 4> m_buttons;
    std::array<std::unique_ptr<CButtonUI>, 4> m_arrows;
    COLORREF m_clrPanel = 0;
    COLORREF m_clrBorder = 0;
    COLORREF m_clrLine = 0;
    BOOL m_bTracking = FALSE;
};

// The interval statistics of bars first .. last of a chart (either order), modal on the chart;
// the chart is repainted afterwards. The chart's dialog seam calls it.
void ShowRangeStatistics(CBlockChart* pChart, int nFirst, int nLast);
