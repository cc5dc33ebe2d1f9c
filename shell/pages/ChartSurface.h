#pragma once
// IChartSurface: what pages and dialogs outside the chart library read from and ask of a chart
// block. The chart blocks implement it; a page finds a chart among its blocks by name and
// reaches it through dynamic_cast, so quote pages need no chart headers.
//
// Bars are handed out as period bars: a K-line chart's bars as they are; a minute record as
// a bar whose open, high, low and close are its price, with its volume, amount and the amounts
// of its two larger order classes bought (flow slots 7 and 8) and sold (10 and 11), where the
// capital-flow figures of a period bar sit.
#include "core/series/DayRecord.h"
#include "core/goods/TradingMinutes.h"
#include "platform/win/base/WinDef.h"
#include "platform/win/base/String.h"

// The range a chart hands its page with its range message (3087): the band on the chart and
// the time keys of the bars at its two ends. The receiver frees it.
struct ChartRangeRecord
{
    int nLeft;
    int nTop;
    int nRight;
    int nBottom;
    int nTimeLeft;
    int nTimeRight;
};

// The flow slots of a period bar (CHART_FLOW_*) lie beside the bar in core/series/DayRecord.h.

class IChartSurface
{
public:
    virtual ~IChartSurface() = default;

    virtual DWORD GetChartGoodsID() const = 0;
    // 2 minute chart; 3 N-minute bars; 4 day-type bars.
    virtual short GetChartDataType() const = 0;
    virtual short GetChartPeriod() const = 0;
    // Whether the chart holds a data series at all.
    virtual BOOL HasDataSeries() const = 0;
    // Bars in the buffer, and bar i of it as a period bar (FALSE outside the buffer).
    virtual int GetBarCount() const = 0;
    virtual BOOL GetStatBar(int nIndex, CFDay& bar) const = 0;
    // The valid bar range, end exclusive (a negative end is first corrected to 0).
    virtual int GetBeginIndex() = 0;
    virtual int GetEndIndex() = 0;
    // The first valid bar at or after the time key (unsigned comparison), the last valid bar
    // when every bar is earlier; -1 without bars, for key 0 or an empty valid range.
    virtual int FindBarByTime(MINUTEKEY t) = 0;
    // The time key of bar i; 0 outside the valid range.
    virtual MINUTEKEY GetTime(int i) const = 0;
    // The previous close of the chart's goods, against which it colours prices.
    virtual double GetChartRefPrice() const = 0;
    // Switches the chart and asks for its data.
    virtual void SetDataType(short nDataType, short nPeriod) = 0;
    // Shows the statistics band over bars first .. last in the rectangle, and removes it.
    virtual void SetStatRangeRect(int nFirst, int nLast, const RECT& rcBand) = 0;
    virtual void ClearStatRange() = 0;
    // Minute charts: several past days as well (on) or today only. Other charts ignore it.
    virtual void SetMultiDay(BOOL /*bOn*/) {}
    // K-line charts: the chart type (1 the candles, 9 the candles with the user's trades).
    // Other charts ignore it.
    virtual void SetChartType(int /*nChartType*/) {}
};

// The text of a bar time is FormatBarTime of core/text/TextRoutines.h.
