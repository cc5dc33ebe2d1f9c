#pragma once
// CBlockDynamic: the minute (time-sharing) chart of one goods: today's minutes, one past day's
// minutes, or today beside up to seven earlier days. It turns the goods' minute series into
// the fixed-width bar records the base block, its panes and the formula engine read, labels
// the time axis of a trading day, keeps the goods' news marks on the chart and answers keys
// and mouse its own way; panes, axes, cross-hair, buttons and drawing are the base's.
#include "chart/blocks/BlockChart.h"
#include "chart/overlays/OverlayItem.h"
#include "chart/pane/ChartPane.h"
#include "core/news/NewsTitleData.h"

#include <memory>
#include <vector>

class CGoods;
class CHisMin;
class CMultiHisMinData;

namespace dynamicbars
{

// The last non-zero prices a minute takes when its own are 0; all start at the reference
// price of the day.
struct Carry
{
    double dPrice = 0;
    double dAverage = 0;
    double dPriceA = 0;
    double dPriceB = 0;
    void Reset(double dRef) { dPrice = dAverage = dPriceA = dPriceB = dRef; }
};

// The units a goods' stored numbers are divided by.
struct Units
{
    double dPrice = 1000;  // price divisor: 10 for market 4, else 1000
    double dVolume = 1;    // shares per hand
    double dValue = 1000;  // value unit
    bool bMarket4 = false; // index futures: the count word is a plain count
    static Units Of(DWORD dwGoodsID);
};

// A minute bar from the 254 stored bytes of a minute of today (the day as yymmdd).
MinuteBar MinuteBarFromRecord(const BYTE* pRecord, DWORD dwDay, const Units& units, Carry& carry);
// A past-day minute bar (data type 5).
HisMinBar HisMinBarFrom(const CHisMin& minute, DWORD dwDay, const Units& units, Carry& carry);
// A minute of an earlier day in a multi-day buffer: time, prices, volume and the value, which
// goes into the fourth amount of group 1, or negated into that of group 2 when it is negative.
MinuteBar MinuteBarFromHisMin(const CHisMin& minute, DWORD dwDay, const Units& units, Carry& carry);

} // namespace dynamicbars

class CBlockDynamic : public CBlockChart, public news::IUpdateNewsTitleDataListener
{
public:
    // The news type of the goods' news list.
    static constexpr int kNewsType = 101;
    // Past days the multi-day view shows at most.
    static constexpr int kMaxExtraDays = 7;

    CBlockDynamic(CPage* pPage = nullptr, CPageItem* pItem = nullptr);
    ~CBlockDynamic() override;

    void SetParamers(const PageParamMap& params) override;
    // Always 1; the same goods changes nothing.
    int SetGoods(DWORD dwGoodsID) override;
    BOOL HandleKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    BOOL HandleKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void MouseMove(UINT nFlags, CPoint pt) override;
    void MouseLeave() override;
    void MouseHover(UINT nFlags, CPoint pt) override;
    void LButtonDown(UINT nFlags, CPoint pt) override;
    void LButtonUp(UINT nFlags, CPoint pt) override;
    void _RequestData() override;
    void _DeleteSocketData() override;
    void Draw(CDC* pDC) override;
    void SetRect(const CRect& rc) override;
    void SetVisible(BOOL bVisible) override;
    // After a login (the link was lost): both series are asked again.
    void OnAfterLogin(int nFlag) override;

    void SetDataType(short nDataType, short nPeriod) override;
    void ZoomOut() override;
    void ZoomIn() override;
    BOOL IsMinuteChart() const override { return TRUE; }
    void DrawExtra(CDC* pDC) override;
    void CalcTimeAxis() override;
    void OnRangeSelected(int nFirst, int nLast) override;
    void LoadBars(int, int, int, int) override;
    int GetRequestCount() override { return 0; }
    void ShowLatest() override;
    void AllocBars(int nCount) override;
    void FreeBars() override;
    void UpdateValueWnd() override;
    virtual BOOL IsOwnMainPane(const CChartPane* pPane) const;

    void OnValueDataChanged(DWORD dwGoodsID) override;
    void OnDataUpdate(CData* pData) override;
    void OnDataDelete(CData* pData) override;
    void OnNewsTitleUpdated() override;

    // The multi-day view on (seven earlier days, or as many as the server holds) or off.
    void SetMultiDay(BOOL bOn) override;
    // The past day (yyyymmdd) data type 5 shows; 0 today.
    void SetHistoryDate(int nDate) { m_nHistoryDate = nDate; }

    // Minutes in the goods' trading day: 270 for market 4, 240 otherwise.
    int GetDayLength() const;
    // Past days the multi-day series holds on the server (0 while unknown), and how many of
    // them it has loaded.
    int GetDaysHeld() const;
    int GetDaysAvailable() const;
    // The yymmdd day a slot of today's minutes or of a past day belongs to.
    const std::vector<TimeLabel>& GetTimeLabels() const { return m_arrTimeLabels; }
    // The news marks: one information mine per title, at the title's minute.
    COverlayItemManager& GetOverlays() { return m_overlays; }
    // Replaces the news titles (what the provider's update does) and rebuilds the marks.
    void SetNewsTitles(const CSortArray<news::CNewsTitle>& arTitles);
    // The tip lines of a minute's titles: the first indented by two spaces, each the time part
    // of its date-time text, two spaces and the title.
    static void FormatTipLines(const CSortArray<news::CNewsTitle>& titles, CStringArray& lines);
    // The titles of the news marks on the bar of a mark's time; false when that time has no
    // bar.
    bool CollectNewsTitles(const COverlayItem* pMark, CSortArray<news::CNewsTitle>& arTitles);
    CMultiHisMinData* GetMultiSeries() const { return m_pMultiSeries; }
    news::CNewsTitleData_Socket* GetNewsProvider() const { return m_pNewsProvider.get(); }

    CChartPane* m_pLowerPane = nullptr;
    int m_nHistoryDate = 0;
    int m_nExtraDays = 0;
    BOOL m_bMultiDay = FALSE;
    int m_nMainStamp = -1;
    int m_nMultiStamp = -1;
    int m_pnQuoteStamp[2] = {-1, -1};
    // The time axis's whole days and first slot.
    int m_nAxisTotal = 0;
    int m_nAxisStart = 0;
    CSortArray<news::CNewsTitle> m_arNewsTitles{0};

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    // Reference price, day high and low from the goods (under its lock) or the past day.
    void ReadGoodsPrices(CGoods* pGoods, bool bFloorRef);
    // Valid range and count from the series as they are now.
    void CalcRanges();
    void ApplyShowRange();
    void RebuildNewsMarks();
    void LayoutNewsMarks();
    void HideNewsTip();
    // Moves the cursor bar and cross-hair to a bar; false when its column lies left of the
    // chart.
    bool MoveCursorTo(int nBar);
    void ReleaseMultiSeries();
    // True when a series held belongs to another goods than the one shown (the goods changed
    // while the block was hidden and asked for nothing), or a shown goods has no series yet.
    bool HoldsOtherGoodsSeries() const;
    // The day (yymmdd) of today's minutes.
    DWORD TodayKeyDay() const;

    CMultiHisMinData* m_pMultiSeries = nullptr;
    std::unique_ptr<news::CNewsTitleData_Socket> m_pNewsProvider;
    COverlayItemManager m_overlays;
    std::vector<TimeLabel> m_arrTimeLabels;
    // Today's minutes in the buffer at the last load: where the next change starts.
    int m_nLoadedToday = 0;
    // The past days must be written again (new days, a new buffer or new series).
    BOOL m_bPastDirty = TRUE;
};

// The page factory's creator ("blockdynamic").
CBlockWnd* NewBlockDynamic(CPage* pPage, CPageItem* pItem);
