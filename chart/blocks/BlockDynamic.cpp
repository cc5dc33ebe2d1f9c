// The minute chart's data: bar records from the minute series, requests, loads, the multi-day
// view, the show range and the time axis.
#include "chart/blocks/BlockDynamic.h"

#include "chart/blocks/ChartDialogSeam.h"
#include "chart/blocks/TipMulti.h"
#include "chart/blocks/ValueWnd.h"
#include "chart/pane/ChartDateRow.h"
#include "chart/pane/ChartPane.h"
#include "core/base/Debugger.h"
#include "core/base/SystemInfo.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/goods/GoodsTable.h"
#include "core/series/MinuteData.h"
#include "core/series/MinuteRecord.h"
#include "core/goods/TradingMinutes.h"
#include "platform/wqc/Buffer.h"
#include "platform/wqframe/PageController.h"

#include <algorithm>
#include <cstring>

namespace blockdynamic
{

// The records are packed, so fields start at offsets such as 2, 6 or 14. Copying the bytes avoids
// the misaligned read that a pointer cast would make.
uint32_t U32At(const BYTE* p, int at)
{
    uint32_t v;
    std::memcpy(&v, p + at, 4);
    return v;
}

uint16_t U16At(const BYTE* p, int at)
{
    uint16_t v;
    std::memcpy(&v, p + at, 2);
    return v;
}

// The four bytes are the raw form of an XInt32, not a plain integer, so they go through SetRawData
// and GetValue before they are used as a number.
double XIntAt(const BYTE* p, int at)
{
    XInt32 x;
    x.SetRawData(U32At(p, at));
    return static_cast<double>(x.GetValue());
}

// A price that is 0 takes the last non-zero one; a non-zero one becomes the last.
double Carried(double dValue, double& dLast)
{
    // The exact comparison is sound because callers pass a raw integer already divided: a raw 0
    // stays exactly 0. With dLast at 12.5, the inputs 0, 12.6, 0 give 12.5, 12.6, 12.6.
    if (dValue == 0)
        return dLast;
    dLast = dValue;
    return dValue;
}

// The index goods whose trading hours label the axis when the goods has none of its own.
constexpr DWORD kIndexGoods = 1;

} // namespace blockdynamic

// ---- Bar records ----------------------------------------------------------------------------

namespace dynamicbars
{

Units Units::Of(DWORD dwGoodsID)
{
    Units u;
    u.dPrice = GetPriceDivisor(dwGoodsID);
    // The floor of 1 keeps the divisions by volume and value unit valid when a goods reports a
    // unit of 0.
    u.dVolume = std::max(1, GetVolumeUnit(dwGoodsID));
    u.dValue = std::max(1, GetValueUnit(dwGoodsID));
    // Integer division drops the last six digits of the id and leaves the market number, the same
    // split GetDayLength uses.
    u.bMarket4 = dwGoodsID / 1000000 == MARKET_IF;
    return u;
}

// Reads one packed record by fixed byte offsets, the last field ending at byte 254, so p must hold
// at least that many. The carry changes with each call: records must be passed in time order, and
// the caller resets it where a day starts.
MinuteBar MinuteBarFromRecord(const BYTE* p, DWORD dwDay, const Units& u, Carry& carry)
{
    using blockdynamic::Carried;
    using blockdynamic::U32At;
    using blockdynamic::XIntAt;
    MinuteBar bar{};
    bar.dwTime = MakeMinuteKey(dwDay, blockdynamic::U16At(p, 0));
    // The word at offset 14 has two readings. For MARKET_IF it is a packed XInt32, otherwise a
    // plain count; the field not chosen keeps its zero.
    if (u.bMarket4)
        bar.dCount4 = XIntAt(p, 14);
    else
        bar.dwRawCount = U32At(p, 14);
    // Each of the four prices has its own carry, so a missing average repeats the last average and
    // not the last price.
    bar.dPrice = Carried(U32At(p, 2) / u.dPrice, carry.dPrice);
    bar.dAverage = Carried(U32At(p, 18) / u.dPrice, carry.dAverage);
    bar.dVolume = XIntAt(p, 6) / u.dVolume;
    bar.dAmount = XIntAt(p, 10) / u.dValue;
    bar.dPrice2[0] = Carried(U32At(p, 22) / u.dPrice, carry.dPriceA);
    bar.dPrice2[1] = Carried(U32At(p, 26) / u.dPrice, carry.dPriceB);
    bar.dVolume2[0] = XIntAt(p, 30) / u.dVolume;
    bar.dVolume2[1] = XIntAt(p, 34) / u.dVolume;
    // Twelve groups of four 32-bit words follow one another, 16 bytes per group, from offset 38 up
    // to 230. The three-word group after the loop body starts exactly there.
    for (int k = 0; k < 4; ++k)
    {
        bar.dwCounts1[k] = U32At(p, 38 + 4 * k);
        bar.dwCounts2[k] = U32At(p, 54 + 4 * k);
        bar.dVolumes1[k] = XIntAt(p, 70 + 4 * k) / u.dVolume;
        bar.dVolumes2[k] = XIntAt(p, 86 + 4 * k) / u.dVolume;
        bar.dAmounts1[k] = XIntAt(p, 102 + 4 * k) / u.dValue;
        bar.dAmounts2[k] = XIntAt(p, 118 + 4 * k) / u.dValue;
        bar.dwCounts3[k] = U32At(p, 134 + 4 * k);
        bar.dwCounts4[k] = U32At(p, 150 + 4 * k);
        bar.dVolumes3[k] = XIntAt(p, 166 + 4 * k) / u.dVolume;
        bar.dVolumes4[k] = XIntAt(p, 182 + 4 * k) / u.dVolume;
        bar.dAmounts3[k] = XIntAt(p, 198 + 4 * k) / u.dValue;
        bar.dAmounts4[k] = XIntAt(p, 214 + 4 * k) / u.dValue;
    }
    for (int k = 0; k < 3; ++k)
        bar.dVolumes5[k] = XIntAt(p, 230 + 4 * k) / u.dVolume;
    bar.dVolume6 = XIntAt(p, 242) / u.dVolume;
    // The ratio is signed and held in hundredths. Without the cast a raw -250 would come out as
    // 42949670.46 instead of -2.5.
    bar.dRatio = static_cast<int32_t>(U32At(p, 246)) / 100.0;
    bar.wShort1 = blockdynamic::U16At(p, 250);
    bar.wShort2 = blockdynamic::U16At(p, 252);
    return bar;
}

// Fills the shorter record that the single past day view stores. It must be read back with
// ReadHisMinBar, as its layout is not that of MinuteBar.
HisMinBar HisMinBarFrom(const CHisMin& m, DWORD dwDay, const Units& u, Carry& carry)
{
    HisMinBar bar{};
    bar.dwTime = MakeMinuteKey(dwDay, m.m_wTime);
    bar.dPrice = blockdynamic::Carried(static_cast<DWORD>(m.m_nPrice) / u.dPrice, carry.dPrice);
    bar.dAverage =
        blockdynamic::Carried(static_cast<DWORD>(m.m_nPrice2) / u.dPrice, carry.dAverage);
    bar.dVolume = static_cast<double>(m.m_xVolume.GetValue()) / u.dVolume;
    bar.dLast = static_cast<double>(m.m_xAmount.GetValue());
    return bar;
}

// Turns a past day's minute into the same record type as today's minutes, so both can lie in one
// buffer in the multi-day view. Fields that CHisMin does not supply here stay zero.
MinuteBar MinuteBarFromHisMin(const CHisMin& m, DWORD dwDay, const Units& u, Carry& carry)
{
    MinuteBar bar{};
    bar.dwTime = MakeMinuteKey(dwDay, m.m_wTime);
    bar.dPrice = blockdynamic::Carried(static_cast<DWORD>(m.m_nPrice) / u.dPrice, carry.dPrice);
    bar.dAverage =
        blockdynamic::Carried(static_cast<DWORD>(m.m_nPrice2) / u.dPrice, carry.dAverage);
    bar.dVolume = static_cast<double>(m.m_xVolume.GetValue()) / u.dVolume;
    const double dValue = static_cast<double>(m.m_xAmount.GetValue());
    // Bit 28 of the raw word chooses the side: when set, the negated amount goes to dAmounts2[3],
    // otherwise the amount goes to dAmounts1[3]. The other slot stays zero.
    if (m.m_xAmount.GetRawData() & (1u << 28))
        bar.dAmounts2[3] = -dValue;
    else
        bar.dAmounts1[3] = dValue;
    return bar;
}

} // namespace dynamicbars

// ---- Construction -----------------------------------------------------------------------------

CBlockDynamic::CBlockDynamic(CPage* pPage, CPageItem* pItem) : CBlockChart(pPage, pItem)
{
    CChartPane* pPrice = AddPane(TRUE, TRUE);
    // The two panes share the height 70 to 30 as long as both exist; SetParamers removes the lower
    // one for some chart types.
    pPrice->m_nWeight = 70;
    m_pLowerPane = AddPane(FALSE, TRUE);
    m_pLowerPane->m_nWeight = 30;
    for (CChartPane* pPane : m_panes)
    {
        pPane->m_nScaleType = 0;
        pPane->m_axePrice.m_nType = AXE_LINEAR;
        pPane->m_axeLine.m_nType = AXE_LINEAR;
    }
    pPrice->m_bShowPriceLabels = true;
    pPrice->m_bShowPercentLabels = true;
    // Type 2 is today's minute series, optionally with past days in front; type 5 is one past day,
    // chosen by m_nHistoryDate.
    m_nDataType = 2;
    m_nPeriod = 0;
    m_nBarsShown = 240;
    m_nLeftLabelWidth = 70;
    m_nRightLabelWidth = 50;
    // -1 stands for no bar, here and in the two statistics indexes below, since 0 is a real bar.
    m_nCrossBar = -1;
    m_nStatFirst = -1;
    m_nStatLast = -1;
    m_overlays.SetChart(this);
}

CBlockDynamic::~CBlockDynamic()
{
    // The chart leaves the series' listener list before its members go, so no update can reach a
    // half-destroyed object. The news provider is likewise cancelled before it is freed.
    ReleaseMultiSeries();
    CValueDataManager::GetInstance().RemoveCallback(this);
    if (m_pNewsProvider)
        m_pNewsProvider->Cancel();
    m_pNewsProvider.reset();
    m_overlays.Clear();
}

CBlockWnd* NewBlockDynamic(CPage* pPage, CPageItem* pItem)
{
    return new CBlockDynamic(pPage, pItem);
}

void CBlockDynamic::SetParamers(const PageParamMap& params)
{
    CBlockChart::SetParamers(params);
    // These chart types have a single pane and no percent labels, so the right label margin
    // shrinks to 1.
    if (m_nChartType == 1 || m_nChartType == 2 || m_nChartType == 9)
    {
        m_nLeftLabelWidth = 68;
        m_nRightLabelWidth = 1;
        if (m_pMainPane)
        {
            m_pMainPane->m_bShowPercentLabels = false;
            m_pMainPane->m_bTitleShown = m_nChartType == 2 ? 1 : 0;
        }
        if (m_pLowerPane)
        {
            // The pane leaves the list before it is deleted, so no later walk over m_panes meets a
            // dead pointer. The member is then cleared because ApplyShowRange tests it.
            m_panes.erase(std::remove(m_panes.begin(), m_panes.end(), m_pLowerPane), m_panes.end());
            delete m_pLowerPane;
            m_pLowerPane = nullptr;
        }
    }
    else if (m_nChartType == 3 && m_pMainPane)
    {
        m_pMainPane->m_bTitleShown = 0;
    }
    // Only chart type 0 keeps a value window. Its window is destroyed before the object, and the
    // null pointer makes UpdateValueWnd return at once.
    if (m_nChartType != 0 && m_pValueWnd)
    {
        if (m_pValueWnd->GetSafeHwnd())
            m_pValueWnd->DestroyWindow();
        delete m_pValueWnd;
        m_pValueWnd = nullptr;
    }
    // AllocBars and LoadBars handle types 2 and 5 alone; another type would leave the chart
    // without bars.
    if (m_nDataType != 2 && m_nDataType != 5)
        m_nDataType = 2;
}

BOOL CBlockDynamic::IsOwnMainPane(const CChartPane* pPane) const
{
    return pPane != nullptr && pPane == m_pMainPane;
}

// The number of minute slots in one trading day of this market. Every past day takes exactly this
// many slots, which the index arithmetic of the multi-day view relies on.
int CBlockDynamic::GetDayLength() const
{
    return GetDayMinuteCount(static_cast<int>(m_dwGoodsID / 1000000));
}

// Days for which slots are reserved, whether or not their minutes have arrived. The clamp bounds a
// count that could otherwise be negative or overflow the slot product.
int CBlockDynamic::GetDaysHeld() const
{
    if (m_pMultiSeries == nullptr)
        return 0;
    return std::clamp(m_pMultiSeries->m_nTotalCount, 0, CMultiHisMinData::kMaxDays);
}

// Days whose minutes are ready. It may differ from GetDaysHeld in either direction while a load
// runs, so callers limit one by the other.
int CBlockDynamic::GetDaysAvailable() const
{
    return m_pMultiSeries ? std::max(0, m_pMultiSeries->GetReadyCount()) : 0;
}

DWORD CBlockDynamic::TodayKeyDay() const
{
    DWORD dwDate = 0;
    if (m_nDataType == 5)
        dwDate = static_cast<DWORD>(m_nHistoryDate);
    else if (auto* pToday = dynamic_cast<CMinuteData*>(m_pSeries))
        dwDate = pToday->m_dwDate;
    if (dwDate == 0)
        dwDate = static_cast<DWORD>(CSystemInfo::GetInstance().m_nCurDate);
    // Cuts the century so the day fits a minute key: 20240315 becomes 240315.
    return dwDate % 1000000;
}

// ---- Goods and requests -----------------------------------------------------------------------

void CBlockDynamic::ReadGoodsPrices(CGoods* pGoods, bool bFloorRef)
{
    const double dDivisor = GetPriceDivisor(m_dwGoodsID);
    if (pGoods == nullptr)
        return;
    pGoods->m_lock.Lock();
    // The update counters are read under the same lock as the prices, so the stamp that
    // OnDataUpdate compares later belongs to exactly these values.
    m_pnQuoteStamp[0] = pGoods->m_pnUpdateCount[0];
    m_pnQuoteStamp[1] = pGoods->m_pnUpdateCount[2];
    int nRef = pGoods->m_nPreClose;
    // Goods of MARKET_IF are measured against the previous settlement; the previous close serves
    // only while the settlement is 0.
    if (pGoods->m_cMarket == MARKET_IF && pGoods->m_nPreSettle != 0)
        nRef = pGoods->m_nPreSettle;
    const double dRef = nRef / dDivisor;
    const double dField0 = static_cast<double>(pGoods->GetValue(0)) / dDivisor;
    const double dHigh = static_cast<double>(pGoods->GetValue(2)) / dDivisor;
    const double dLow = static_cast<double>(pGoods->GetValue(3)) / dDivisor;
    pGoods->m_lock.Unlock();
    if (m_nDataType == 5 && m_nHistoryDate != 0)
    {
        // A past day is measured against its own head prices.
        if (auto* pDay = dynamic_cast<CHisMinData*>(m_pSeries))
        {
            m_dRefPrice = pDay->m_pnHeadPrice[0] / dDivisor;
            m_dDayHigh = pDay->m_pnHeadPrice[1] / dDivisor;
            m_dDayLow = pDay->m_pnHeadPrice[2] / dDivisor;
        }
        // Returns even when the series is not a CHisMinData: the former prices stay, and live
        // quotes never replace those of a past day.
        return;
    }
    // With bFloorRef set, a reference that is practically zero gives way to quote field 0, so that
    // scales and percentages have a base.
    m_dRefPrice = bFloorRef && dRef < 0.0001 ? dField0 : dRef;
    m_dDayHigh = dHigh;
    m_dDayLow = dLow;
}

void CBlockDynamic::ReleaseMultiSeries()
{
    if (m_pMultiSeries == nullptr)
        return;
    CMultiHisMinData* pOld = m_pMultiSeries;
    // The member is cleared first, so a callback raised by the calls below no longer finds the old
    // series through this chart.
    m_pMultiSeries = nullptr;
    pOld->RemoveDataListener(this);
    pOld->Release();
}

// Swaps in the series for the current goods and data type, then asks for their data. An invisible
// chart or one without goods keeps what it has.
void CBlockDynamic::_RequestData()
{
    if (!m_bVisible)
        return;
    CGoods* pGoods = GetCurGoods();
    if (pGoods == nullptr)
        return;
    CBlockChart::_RequestData();

    CData* pMain = nullptr;
    CMultiHisMinData* pMulti = nullptr;
    pGoods->m_lock.Lock();
    if (m_nDataType == 5)
        pMain = CGoods::CreateHisMinData(pGoods, static_cast<DWORD>(m_nHistoryDate));
    else
        pMain = pGoods->GetData(m_nDataType, 0, 0, 1);
    // Past days join only today's series, and only in chart types 0 and 6. Otherwise pMulti stays
    // null, and the comparison further down releases any multi-day series still held.
    const bool bMultiDay = m_nDataType == 2 && (m_nChartType == 0 || m_nChartType == 6);
    if (bMultiDay)
        pMulti =
            static_cast<CMultiHisMinData*>(pGoods->GetData(DATA_TYPE_MULTI_HIS_MINUTE, 0, 0, 1));
    pGoods->m_lock.Unlock();

    // The old series are let go before the new ones report: their listeners hear nothing more.
    if (m_pSeries != pMain)
    {
        if (m_pSeries)
        {
            m_pSeries->RemoveDataListener(this);
            m_pSeries->Release();
        }
        m_pSeries = pMain;
    }
    else if (pMain)
    {
        pMain->Release(); // the reference GetData just took
    }
    // The same reference rule as for the main series: a new one replaces and releases the old, an
    // unchanged one gives back the extra reference.
    if (m_pMultiSeries != pMulti)
    {
        ReleaseMultiSeries();
        m_pMultiSeries = pMulti;
    }
    else if (pMulti)
    {
        pMulti->Release();
    }
    ReadGoodsPrices(pGoods, false);
    // ReadGoodsPrices has just stored the current quote counters. Resetting the series stamps
    // keeps the next OnDataUpdate from seeing nothing new and skipping the load.
    m_nMainStamp = -1;
    m_nMultiStamp = -1;
    m_bPastDirty = TRUE;
    // A series another chart keeps asking needs no second request: the server would push
    // every new minute twice.
    if (m_pMultiSeries)
    {
        // The chart listens before it asks, so an answer that comes at once is not missed.
        m_pMultiSeries->AddDataListener(this);
        m_pMultiSeries->RequestFrom(m_nExtraDays, m_pMultiSeries->m_pRequest == nullptr);
    }
    if (m_pSeries == nullptr)
        return;
    m_pSeries->AddDataListener(this);
    m_pSeries->RequestFrom(GetRequestCount(), m_pSeries->m_pRequest == nullptr);
}

// Tells whether the series still belong to an earlier goods or the main one is missing.
// SetMultiDay then goes through _RequestData instead of asking the old series for more days.
bool CBlockDynamic::HoldsOtherGoodsSeries() const
{
    if (m_dwGoodsID == 0)
        return false;
    const CGoods* pGoods = GetCurGoods();
    if (pGoods == nullptr)
        return false;
    if (m_pSeries == nullptr || m_pSeries->m_pGoods != pGoods)
        return true;
    return m_pMultiSeries != nullptr && m_pMultiSeries->m_pGoods != pGoods;
}

// Only stops the updates. The multi-day series keeps its reference, which ReleaseMultiSeries gives
// back later.
void CBlockDynamic::_DeleteSocketData()
{
    if (m_pSeries)
        m_pSeries->RemoveDataListener(this);
    if (m_pMultiSeries)
        m_pMultiSeries->RemoveDataListener(this);
    CBlockChart::_DeleteSocketData();
}

// _RequestData alone is not enough here: a series that still carries its old m_pRequest would
// count as already asking. The forced requests at the end get round that.
void CBlockDynamic::OnAfterLogin(int nFlag)
{
    CBlockChart::OnAfterLogin(nFlag);
    if (m_dwGoodsID == 0)
        return;
    m_nMainStamp = -1;
    m_nMultiStamp = -1;
    _RequestData();
    // The requests of the lost link are gone with it: both series ask again.
    if (m_pSeries)
        m_pSeries->RequestFrom(GetRequestCount(), TRUE);
    if (m_pMultiSeries)
        m_pMultiSeries->RequestFrom(m_nExtraDays, TRUE);
}

// The series is going away by itself, so the pointer is just dropped, with no Release and no
// listener removal.
void CBlockDynamic::OnDataDelete(CData* pData)
{
    if (pData == m_pSeries)
        m_pSeries = nullptr;
    if (pData == m_pMultiSeries)
        m_pMultiSeries = nullptr;
}

void CBlockDynamic::SetDataType(short nDataType, short nPeriod)
{
    m_nValidBegin = m_nValidEnd = 0;
    m_nFirstDrawn = m_nEndDrawn = 0;
    m_nMainStamp = -1;
    if (nDataType != m_nDataType)
    {
        // The type is set before AllocBars, which tests it. The old buffer goes because types 2
        // and 5 store records of different layouts.
        m_nDataType = nDataType;
        FreeBars();
        AllocBars(0);
    }
    m_pBarLog->Reset();
    m_nPeriod = nPeriod;
    _RequestData();
}

void CBlockDynamic::AllocBars(int nCount)
{
    if (m_nDataType != 2 && m_nDataType != 5)
        return;
    nCount = std::max(nCount, 0);
    // A buffer is kept while it has at least 100 spare slots: 240 bars need a capacity of 340. The
    // reserve lets new minutes arrive without a new allocation each time.
    if (m_pBars && m_nCapacity >= nCount + 100)
        return;
    CBlockChart::AllocBars(nCount);
    // A new buffer holds nothing yet, so today counts as unloaded and the past days are marked for
    // writing again.
    m_nLoadedToday = 0;
    m_bPastDirty = TRUE;
}

void CBlockDynamic::FreeBars()
{
    CBlockChart::FreeBars();
    m_nLoadedToday = 0;
}

// ---- Data -------------------------------------------------------------------------------------

void CBlockDynamic::CalcRanges()
{
    // The slots run from the held past days to today. With L = 240, 5 days held, 3 of them ready
    // and 100 minutes today, m_nCount is 1300 and the valid range is 480 to 1300: the first two
    // days are reserved but empty.
    const int L = GetDayLength();
    const int nAvailable = m_pSeries ? std::max(0, m_pSeries->GetReadyCount()) : 0;
    const int nHeld = GetDaysHeld();
    // At most 255 days of at most 270 minutes: the product stays far inside an int.
    m_nCount = nAvailable + L * nHeld;
    if (m_nDataType == 2 || m_nDataType == 5)
    {
        m_nValidBegin = 0;
        m_nValidEnd = nAvailable;
        if (m_pMultiSeries)
        {
            // The floor of 0 covers the moment when more days are ready than the series says it
            // holds.
            m_nValidBegin = std::max(0, L * (nHeld - GetDaysAvailable()));
            m_nValidEnd += L * nHeld;
        }
    }
    else
    {
        m_nValidEnd = m_nCount;
        m_nValidBegin = m_nCount - nAvailable;
    }
}

void CBlockDynamic::OnDataUpdate(CData*)
{
    if (m_pSeries == nullptr)
        return;
    CGoods* pGoods = GetCurGoods();
    const int nMultiStamp = m_pMultiSeries ? m_pMultiSeries->m_nUpdateCount : -1;
    int pnQuote[2] = {-1, -1};
    if (pGoods)
    {
        pnQuote[0] = pGoods->m_pnUpdateCount[0];
        pnQuote[1] = pGoods->m_pnUpdateCount[2];
    }
    // Both series report here, and often without news for this chart. Unless a series counter or
    // one of the two quote counters moved, the reload is skipped.
    if (m_nMainStamp == m_pSeries->m_nUpdateCount && m_nMultiStamp == nMultiStamp &&
        m_pnQuoteStamp[0] == pnQuote[0] && m_pnQuoteStamp[1] == pnQuote[1])
        return;
    const bool bMultiChanged = m_nMultiStamp != nMultiStamp;
    m_nMainStamp = m_pSeries->m_nUpdateCount;
    m_nMultiStamp = nMultiStamp;
    ReadGoodsPrices(pGoods, true);

    const int nOldCount = m_nCount;
    const int L = GetDayLength();
    const int nAvailable = std::max(0, m_pSeries->GetReadyCount());
    const int nCount = nAvailable + L * GetDaysHeld();
    // The buffer must be large enough before CalcRanges publishes the new count, since LoadBars
    // takes its write limit from both.
    if ((nCount != nOldCount && nCount > m_nCapacity) || m_pBars == nullptr)
        AllocBars(nCount);
    CalcRanges();
    if (m_nExtraDays > 0 && m_pMultiSeries && m_pMultiSeries->m_bComplete &&
        GetDaysHeld() < m_nExtraDays)
    {
        // The server holds fewer days than were asked for.
        m_nExtraDays = GetDaysHeld();
        // The view shrinks to what exists: 8 extra days asked for but 5 held gives 6 * 240 = 1440
        // bars at 240 minutes a day.
        m_nBarsShown = (m_nExtraDays + 1) * L;
    }
    if (m_nEndDrawn == nOldCount)
        m_nEndDrawn = m_nCount;
    // Past days are rewritten only after their own series changed; an ordinary new minute touches
    // today's part alone.
    if (bMultiChanged)
        m_bPastDirty = TRUE;
    CDebugger::GetInstance().Log(2, "[CBlockDynamic::OnDataUpdate]:goodsid=%d,pos=%d.%d\r\n",
                                 static_cast<int>(m_dwGoodsID), m_nValidBegin, m_nValidEnd);
    LoadBars(0, 0, 0, 0);
    if (::IsWindow(m_hWnd))
    {
        Invalidate(FALSE);
        Invalidate(TRUE);
    }
}

// Writes the series into the bar buffer, past days first and then today, and moves the view to the
// newest bar. The four arguments are not used.
void CBlockDynamic::LoadBars(int, int, int, int)
{
    if (m_pSeries == nullptr || m_pBars == nullptr || m_dwGoodsID == 0 || GetCurGoods() == nullptr)
        return;
    const int L = GetDayLength();
    const dynamicbars::Units units = dynamicbars::Units::Of(m_dwGoodsID);
    dynamicbars::Carry carry;
    carry.Reset(m_dRefPrice);
    // No slot at or beyond this limit is written, even if a series has grown since the ranges were
    // calculated.
    const int nCapacity = std::min(m_nCapacity, m_nCount + 100);
    int nTodayStart = 0;
    if (m_nDataType == 2 && m_pMultiSeries && m_bPastDirty)
    {
        const int nHeld = GetDaysHeld();
        const int nAvailable = std::min(GetDaysAvailable(), nHeld);
        const INT_PTR nDays = m_pMultiSeries->m_arrDay.GetSize();
        // The newest days are the ones shown: with more loaded than held the oldest drop out.
        const INT_PTR nFirstDay = nDays - nAvailable;
        for (int k = 0; k < nAvailable; ++k)
        {
            const CMultiHisMin& day = m_pMultiSeries->m_arrDay[nFirstDay + k];
            // Each past day starts from its own head price, so zero prices at its opening do not
            // repeat the close of the day before. Without a head price the chart's reference
            // serves.
            carry.Reset(day.m_pdwHead[0] ? day.m_pdwHead[0] / units.dPrice : m_dRefPrice);
            // Slots counted in 64 bits: the day count comes from the server.
            const long long nStart = static_cast<long long>(nHeld - nAvailable + k) * L;
            // A day with more minutes than L is cut off, or it would spill into the slots of the
            // next day.
            const INT_PTR nMinutes = std::min<INT_PTR>(day.m_arrMinute.GetSize(), L);
            for (INT_PTR i = 0; i < nMinutes; ++i)
            {
                const long long nSlot = nStart + i;
                if (nSlot >= nCapacity)
                    break;
                chartbars::WriteMinuteBar(m_pBars, static_cast<int>(nSlot),
                                          dynamicbars::MinuteBarFromHisMin(
                                              day.m_arrMinute[i], day.m_dwDate, units, carry));
            }
        }
        m_bPastDirty = FALSE;
        NoteBarsChanged(0);
        // Today starts again from its own reference; otherwise its first zero prices would repeat
        // the last past day's price.
        carry.Reset(m_dRefPrice);
    }
    // Today follows all held days, not just the ready ones, so its slots do not move while past
    // days are still arriving.
    if (m_nDataType == 2 && m_pMultiSeries)
        nTodayStart = L * GetDaysHeld();
    const DWORD dwDay = TodayKeyDay();
    if (m_nDataType == 2)
    {
        auto* pToday = dynamic_cast<CMinuteData*>(m_pSeries);
        const int nAvailable = pToday ? std::max(0, pToday->GetReadyCount()) : 0;
        BYTE record[CMinute::kSize];
        int i = 0;
        for (; i < nAvailable && nTodayStart + i < nCapacity; ++i)
        {
            // The minute is first laid out as the packed record whose offsets MinuteBarFromRecord
            // reads.
            StoreDataRecord(pToday->m_arrMinute[i], record);
            chartbars::WriteMinuteBar(
                m_pBars, nTodayStart + i,
                dynamicbars::MinuteBarFromRecord(record, dwDay, units, carry));
        }
        // From the minute that was still forming at the last load on.
        NoteBarsChanged(nTodayStart + std::max(0, std::min(m_nLoadedToday, i) - 1));
        m_nLoadedToday = i;
    }
    else if (m_nDataType == 5)
    {
        auto* pDay = dynamic_cast<CHisMinData*>(m_pSeries);
        const int nAvailable = pDay ? std::max(0, pDay->GetReadyCount()) : 0;
        for (int i = 0; i < nAvailable && m_nValidBegin + i < nCapacity; ++i)
            chartbars::WriteHisMinBar(
                m_pBars, m_nValidBegin + i,
                dynamicbars::HisMinBarFrom(pDay->m_arrMinute[i], dwDay, units, carry));
        NoteBarsChanged(0);
    }
    ShowLatest();
}

// ---- Show range and time axis -----------------------------------------------------------------

void CBlockDynamic::ShowLatest()
{
    m_nEndDrawn = m_nCount;
    // With fewer bars than the view is wide, the view starts at bar 0 and leaves the rest empty.
    m_nFirstDrawn = std::max(0, m_nCount - m_nBarsShown);
    ApplyShowRange();
}

// Brings everything that depends on the visible range or the reference price into line. Callers
// set m_nFirstDrawn, m_nBarsShown and the prices first.
void CBlockDynamic::ApplyShowRange()
{
    CalcTimeAxis();
    if (m_pMainPane)
    {
        CChartPane& price = *m_pMainPane;
        // The reference and day extremes must be in the pane before CalcScale, which works from
        // them.
        price.m_dRefPrice = m_dRefPrice;
        price.m_axePrice.m_dRefValue = m_dRefPrice;
        price.m_axePercent.m_dRefValue = m_dRefPrice;
        price.m_axePercent.m_dPercentBase = m_dRefPrice;
        price.m_dDayHigh = m_dDayHigh;
        price.m_dDayLow = m_dDayLow;
        price.CalcScale();
    }
    if (m_pLowerPane)
        m_pLowerPane->CalcScale();
    m_axeX.m_dMin = m_nFirstDrawn;
    // The axis covers the bars to be shown, not those present, so an unfinished day leaves room on
    // the right. The minimum of 1 prevents an axis of zero length.
    m_axeX.m_dMax = m_nFirstDrawn + std::max(1, m_nBarsShown);
    // The cross hair stays on its bar, not on its pixel: a changed range moves the bar, and the
    // mouse x follows.
    if (m_bCrossHair && m_nCrossBar >= 0)
        m_ptMouse.x = IndexToX(m_nCrossBar);
    LayoutNewsMarks();
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
    UpdateValueWnd();
}

void CBlockDynamic::CalcTimeAxis()
{
    m_arrTimeLabels.clear();
    CGoods* pIndex = GetGoodsTable()->GetGoods(blockdynamic::kIndexGoods, FALSE);
    if (m_dwGoodsID == 0 || pIndex == nullptr)
    {
        m_pDateRow->m_labels.clear();
        return;
    }
    m_axeX.SetRect(m_rcChart);
    m_axeX.m_dRefValue = m_dRefPrice;
    const int L = GetDayLength();
    const int t0 = std::max(m_nFirstDrawn, m_nValidBegin);
    DWORD dwDate = static_cast<DWORD>(m_nHistoryDate);
    if (dwDate == 0)
        dwDate = static_cast<DWORD>(CSystemInfo::GetInstance().m_nCurDate);
    // The key's date is yymmdd: a yyyymmdd date times 10000 would not fit 32 bits.
    const DWORD dwDay = dwDate % 1000000;
    CGoods* pGoods = GetCurGoods();
    const int nMarket = pGoods ? pGoods->m_cMarket : pIndex->m_cMarket;
    const int nIndexClose =
        MinuteIndexToTime(GetDayMinuteCount(pIndex->m_cMarket) - 1, pIndex->m_cMarket);
    // Rounds the end up to whole days: with L = 240, an end of 1300 gives 1440. An end of 0 still
    // gives 240, because -1 / 240 is 0, so an empty chart shows a full day's axis.
    const int nTotal = ((m_nEndDrawn - 1) / L + 1) * L;
    m_nAxisTotal = nTotal;
    m_nAxisStart = t0;
    const double w = GetBarWidth();
    // No real day has this value, so the first slot is treated as the start of a day.
    DWORD dwLastDay = 0xFFFFFFFFu;
    int nLastHHMM = -1;
    for (int t = t0; t < nTotal; ++t)
    {
        MINUTEKEY key;
        // Loaded bars carry their own time. The minutes still to come get theirs from their place
        // in the day, so the labels reach the close before the data does.
        if (t < m_nValidEnd && m_pBars != nullptr)
            key = GetTime(t);
        else
            key = MakeMinuteKey(dwDay, static_cast<DWORD>(MinuteIndexToTime(t % L, nMarket)));
        // The 0.5 puts the label at the middle of the bar's slot.
        const int x = m_rcChart.left + 1 + static_cast<int>(w * (t - m_nFirstDrawn + 0.5));
        if (x >= m_rcChart.right)
            break;
        // A key reads yymmddhhmm: 2403150930 splits into day 240315 and time 930.
        const DWORD dwKeyDay = key / 10000;
        const int nHHMM = static_cast<int>(key % 10000);
        if (dwKeyDay != dwLastDay)
        {
            if (x > m_rcChart.left)
            {
                TimeLabel label;
                // The first date label is pinned to the left edge; later ones stand where their
                // day begins.
                label.x = m_arrTimeLabels.empty() ? m_rcChart.left : x;
                label.nStyle = 2;
                label.dwTime = key;
                m_arrTimeLabels.push_back(label);
            }
            dwLastDay = dwKeyDay;
            nLastHHMM = -1;
            continue;
        }
        // Past days get a date label only; the hour labels belong to the current or chosen day.
        if (dwKeyDay != dwDay)
            continue;
        // Labels fall on the last minute of each trading hour, that is indexes 59, 119, 179 and so
        // on. Counting by index and not by clock steps over the trading breaks.
        if (TimeToMinuteIndex(nHHMM, nMarket) % 60 == 59 && nHHMM != nLastHHMM &&
            x > m_rcChart.left)
        {
            TimeLabel label;
            // The closing minute of the index goods is drawn at the right edge instead of at its
            // bar's middle.
            label.x = nHHMM == nIndexClose ? m_rcChart.right - 1 : x;
            label.nStyle = 1;
            label.dwTime = key;
            m_arrTimeLabels.push_back(label);
            nLastHHMM = nHHMM;
        }
    }
    m_pDateRow->m_labels = m_arrTimeLabels;
}

// ---- Multi-day view and zoom ------------------------------------------------------------------

void CBlockDynamic::SetMultiDay(BOOL bOn)
{
    // Switches between today alone and as many past days as allowed. Chart types other than 0 and
    // 6 only remember the flag.
    if (bOn && m_pValueWnd)
        m_pValueWnd->m_nDataKind = 6;
    m_bMultiDay = bOn;
    if (m_nChartType != 0 && m_nChartType != 6)
        return;
    m_nMainStamp = -1;
    m_nExtraDays = bOn ? kMaxExtraDays : 0;
    // A complete series of the current goods can simply be asked for another number of days; in
    // all other cases _RequestData builds the series anew.
    if (m_pMultiSeries && m_pMultiSeries->m_bComplete && !HoldsOtherGoodsSeries())
    {
        const int nHeld = GetDaysHeld();
        if (nHeld > 0 && nHeld < m_nExtraDays)
            m_nExtraDays = nHeld;
        m_pMultiSeries->RequestFrom(m_nExtraDays, TRUE);
    }
    else
    {
        _RequestData();
    }
    m_nBarsShown = (m_nExtraDays + 1) * GetDayLength();
    m_nFirstDrawn = std::max(0, m_nCount - m_nBarsShown);
    ApplyShowRange();
    // The selected range and the cross hair hold bar indexes picked in the former view, so they
    // are dropped with it.
    m_nStatFirst = m_nStatLast = -1;
    ShowCrossHair(false, 0, 0);
    m_nCrossBar = -1;
    if (::IsWindow(m_hWnd))
    {
        Invalidate(FALSE);
        ::UpdateWindow(m_hWnd);
    }
}

// Adds one past day per call until the held days or kMaxExtraDays are reached. Going from 1 to 2
// extra days at 240 minutes a day shows 720 bars; with 1300 in all, the first drawn is 580.
void CBlockDynamic::ZoomOut()
{
    if (m_pMultiSeries == nullptr || m_pMultiSeries->m_pGoods == nullptr)
        return;
    m_bMultiDay = TRUE;
    const int nOldFirst = m_nFirstDrawn;
    const int nOldShown = m_nBarsShown;
    if (m_nExtraDays < GetDaysHeld() && m_nExtraDays < kMaxExtraDays)
    {
        ++m_nExtraDays;
        m_pMultiSeries->RequestFrom(m_nExtraDays, TRUE);
        m_nBarsShown = (m_nExtraDays + 1) * GetDayLength();
        m_nFirstDrawn = std::max(0, m_nCount - m_nBarsShown);
    }
    if (nOldFirst != m_nFirstDrawn || nOldShown != m_nBarsShown)
    {
        // The tip goes before the layout changes under it, and the news marks are rebuilt once the
        // new range is in force.
        HideNewsTip();
        ApplyShowRange();
        RebuildNewsMarks();
    }
}

// Removes one past day per call, down to today alone. m_bMultiDay is left as it is, even at zero
// extra days.
void CBlockDynamic::ZoomIn()
{
    if (m_pMultiSeries == nullptr || m_pMultiSeries->m_pGoods == nullptr)
        return;
    const int nOldFirst = m_nFirstDrawn;
    const int nOldShown = m_nBarsShown;
    if (m_nExtraDays > 0)
    {
        --m_nExtraDays;
        m_pMultiSeries->RequestFrom(m_nExtraDays, TRUE);
        m_nBarsShown = (m_nExtraDays + 1) * GetDayLength();
        m_nFirstDrawn = std::max(0, m_nCount - m_nBarsShown);
    }
    if (nOldFirst != m_nFirstDrawn || nOldShown != m_nBarsShown)
    {
        HideNewsTip();
        ApplyShowRange();
        RebuildNewsMarks();
    }
}

// ---- Quotes and the value window ----------------------------------------------------------------

void CBlockDynamic::OnValueDataChanged(DWORD dwGoodsID)
{
    // A chart of a past day ignores live quotes, as its reference prices come from that day.
    if (!::IsWindow(m_hWnd) || dwGoodsID != m_dwGoodsID || m_nDataType == 5)
        return;
    // This also stores the new quote counters, so an OnDataUpdate for the same quote does not
    // reload the bars. Only scale, axis and value window are renewed here.
    ReadGoodsPrices(GetCurGoods(), true);
    CDebugger::GetInstance().Log(2, "[CBlockDynamic::OnValueDataChanged]:goodsid=%d\r\n",
                                 static_cast<int>(dwGoodsID));
    ApplyShowRange();
    UpdateValueWnd();
    Invalidate(FALSE);
}

// Shows the bar under the cross hair. Nothing changes while the cross hair is on no valid bar, so
// the window keeps its last values.
void CBlockDynamic::UpdateValueWnd()
{
    if (m_pBars == nullptr || m_pValueWnd == nullptr || !InValid(m_nCrossBar))
        return;
    CGoods* pGoods = nullptr;
    if (m_pContext)
        pGoods = GetGoodsTable()->GetGoods(m_pContext->GetCurGoodsID(), FALSE);
    if (pGoods == nullptr)
        pGoods = GetCurGoods();
    double dRef = m_dRefPrice;
    MinuteBar bar{};
    if (m_nDataType == 5)
    {
        // For type 5 the buffer holds HisMinBar records, so the shared fields are copied over and
        // the others stay zero.
        const HisMinBar his = chartbars::ReadHisMinBar(m_pBars, m_nCrossBar);
        bar.dwTime = his.dwTime;
        bar.dPrice = his.dPrice;
        bar.dAverage = his.dAverage;
        bar.dVolume = his.dVolume;
    }
    else
    {
        bar = chartbars::ReadMinuteBar(m_pBars, m_nCrossBar);
    }
    if (m_pMultiSeries && m_nDataType == 2)
    {
        // A past day's bar is measured against that day's own previous close.
        const int nFound = m_pMultiSeries->m_arrDay.Find(bar.dwTime / 10000);
        // The index test keeps today's bars on today's reference, even if the multi-day series
        // also has an entry for their date.
        if (nFound >= 0 && m_nCrossBar < GetDayLength() * GetDaysHeld())
        {
            const DWORD dwPre = m_pMultiSeries->m_arrDay[nFound].m_pdwHead[0];
            dRef = dwPre / static_cast<double>(GetPriceDivisor(m_dwGoodsID));
        }
    }
    m_pValueWnd->m_pGoods = pGoods;
    m_pValueWnd->m_dRefPrice = dRef;
    m_pValueWnd->SetMinuteBar(&bar);
}

void CBlockDynamic::OnRangeSelected(int nFirst, int nLast)
{
    // A missing end, or both ends on the same bar, is not a range and opens nothing.
    if (nFirst == -1 || nLast == -1 || nFirst == nLast)
        return;
    // The dialog is reached through a replaceable function; while none is set, the selection is
    // only repainted.
    if (const auto& show = GetChartDialogSeam().showRangeStatistics)
        show(this, nFirst, nLast);
    if (::IsWindow(m_hWnd))
    {
        Invalidate(FALSE);
        ::UpdateWindow(m_hWnd);
    }
}
