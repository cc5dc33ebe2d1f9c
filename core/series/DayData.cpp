/*
 * Turns raw bars into the period bars a chart shows, drawing on the local bar file, server replies
 * and the live quote. Load clears the series, takes in events and file bars and then builds;
 * WriteRequest summarises the bars held from before today, and ReadReply merges what comes back,
 * rebuilds and saves. BuildPeriodBars converts and adjusts the raw bars and hands them to
 * MergeBar, which extends the newest period bar or starts another. UpdateToday can go through
 * MergeBar alone, relying on m_lastMerged and on the factor and addend left by the last build. A
 * changed custom period reaches a loaded series at its next request or build.
 */
#include "core/series/DayData.h"

#include "core/wire/BitStream.h"
#include "core/text/DateRoutines.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/series/MinuteData.h"
#include "core/goods/QuoteFieldCodec.h"
#include "core/base/SystemInfo.h"
#include "core/goods/TradingMinutes.h"
#include "platform/wqc/Buffer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{

constexpr WORD kBarPacket = 26801;
constexpr WORD kLongMin5Packet = 11719;
constexpr WORD kLongMin1Packet = 11721;

// Prices and volumes that an adjustment drives below this are shown as 0.
constexpr double kTiny = 0.0005;

short g_nCustomDayCount = 0;
short g_nCustomMinutePeriod = 0;

int ServerDate()
{
    return CSystemInfo::GetInstance().m_nCurDate;
}

// Funds whose bars are kept even without volume.
bool IsVolumeFreeFund(DWORD dwGoodsID)
{
    return (dwGoodsID >= 1160000 && dwGoodsID <= 1169999) ||
           (dwGoodsID >= 519000 && dwGoodsID <= 519999);
}

// The calendar day of a bar key.
DWORD DayOfKey(DWORD dwKey, int nDataType)
{
    // A minute key is the date without its century followed by four digits of time, so the
    // division drops the time: 2403150931 gives 240315, and adding 20000000 gives 20240315, which
    // compares directly with an event date.
    return nDataType == DATA_TYPE_MINUTE_BARS ? dwKey / 10000 + 20000000u : dwKey;
}

// Adds the summed values of b times nSign to a.
void AddSums(CFDay& a, const CFDay& b, int nSign)
{
    // The count is unsigned: a sign of -1 becomes 4294967295 and the product wraps round to a
    // subtraction, so 5 with 3 taken away is 2.
    a.m_dwCount += static_cast<DWORD>(nSign) * b.m_dwCount;
    a.m_dAmount += nSign * b.m_dAmount;
    a.m_dVolume += nSign * b.m_dVolume;
    a.m_nCountA += nSign * b.m_nCountA;
    a.m_nCountB += nSign * b.m_nCountB;
    for (int i = 0; i < 12; ++i)
        a.m_pdFlow[i] += nSign * b.m_pdFlow[i];
    a.m_dVolume2 += nSign * b.m_dVolume2;
}

// The values a period bar takes from its newest raw bar.
void TakeLast(CFDay& a, const CFDay& b)
{
    // The open is left alone, because a period opens with its oldest raw bar. Open interest and
    // the two short values are replaced, not summed.
    a.m_dClose = b.m_dClose;
    a.m_dHigh = std::max(a.m_dHigh, b.m_dHigh);
    a.m_dLow = std::min(a.m_dLow, b.m_dLow);
    a.m_dOpenInterest = b.m_dOpenInterest;
    a.m_sValueC = b.m_sValueC;
    a.m_sValueD = b.m_sValueD;
}

} // namespace

short GetCustomDayCount()
{
    return g_nCustomDayCount;
}

void SetCustomDayCount(short nDays)
{
    g_nCustomDayCount = nDays;
}

short GetCustomMinutePeriod()
{
    return g_nCustomMinutePeriod;
}

void SetCustomMinutePeriod(short nMinutes)
{
    g_nCustomMinutePeriod = nMinutes;
}

int GetBarKind(int nDataType, int nPeriod)
{
    if (nDataType != DATA_TYPE_MINUTE_BARS)
        return BAR_KIND_DAY;
    // Resolved before the tests below, as -1 is no minute count; a custom value of 0 or less
    // becomes 1 and ends at one-minute bars.
    if (nPeriod == -1)
        nPeriod = std::max<int>(GetCustomMinutePeriod(), 1);
    if (nPeriod == 0 || nPeriod % 5 != 0)
        return BAR_KIND_MIN1;
    // A multiple of 30 is also one of 5, so the two are told apart last: 60 is built from
    // thirty-minute bars, 15 from five-minute bars.
    return nPeriod % 30 == 0 ? BAR_KIND_MIN30 : BAR_KIND_MIN5;
}

CDataFile<CDay>& GetBarFile(int nBarKind)
{
    CSystemInfo& info = CSystemInfo::GetInstance();
    switch (nBarKind)
    {
    case BAR_KIND_DAY:
        return info.m_fileDay;
    case BAR_KIND_MIN5:
        return info.m_fileMin5;
    case BAR_KIND_MIN30:
        return info.m_fileMin30;
    default:
        return info.m_fileMin1;
    }
}

int GetBarFileDepth(int nBarKind, int nMarket)
{
    const int nMinutes = GetDayMinuteCount(nMarket);
    switch (nBarKind)
    {
    case BAR_KIND_DAY:
        return 0;
    case BAR_KIND_MIN5:
        // Multiplied before dividing, so that integer division loses nothing early: with 240
        // minutes a day this is 5760 / 5 = 1152 bars, and the thirty-minute case gives 71760 / 30
        // = 2392.
        return 24 * nMinutes / 5;
    case BAR_KIND_MIN30:
        return 299 * nMinutes / 30;
    default:
        return 9 * nMinutes;
    }
}

// ---------------------------------------------------------------------------------------------
// CNewDayData

CNewDayData::CNewDayData()
{
    m_wPacketID = kBarPacket;
    m_nRequestStart = 0;
}

CNewDayData::~CNewDayData() = default;

// The adjustment is reset along with the events, since UpdateToday would otherwise apply a factor
// folded from the old ones. The rebuild count goes up instead of back to 0, so that readers
// holding a copy notice the change.
void CNewDayData::Clear()
{
    m_arrDay.RemoveAll();
    m_arrFHSP.RemoveAll();
    m_arrFDay.RemoveAll();
    ++m_nRebuildCount;
    m_nTotalCount = 0;
    m_nRequestStart = 0;
    m_lastMerged = CFDay();
    m_dFactor = 1.0;
    m_dAddend = 0.0;
}

int CNewDayData::GetReadyCount()
{
    return std::min(static_cast<int>(m_arrFDay.GetSize()), m_nTotalCount);
}

int CNewDayData::GetPeriodTotalCount() const
{
    const long long nPeriodBars = m_arrFDay.GetSize();
    const long long nRaw = m_arrDay.GetSize();
    const long long nMissing = std::max<long long>(0, m_nTotalCount - nRaw);
    if (nPeriodBars == 0 || nRaw == 0)
        return m_nTotalCount;
    // Rounded up, so a partly filled period still counts. With 100 raw bars in 5 period bars and a
    // total of 250, the 150 missing ones give (750 + 99) / 100 = 8, hence 13. The products are
    // 64-bit because two large counts could overflow an int.
    const long long nTotal = nPeriodBars + (nMissing * nPeriodBars + nRaw - 1) / nRaw;
    return static_cast<int>(std::min<long long>(nTotal, INT_MAX));
}

BOOL CNewDayData::IsFutures() const
{
    return m_pGoods && m_pGoods->m_cMarket == MARKET_IF;
}

int CNewDayData::GetDivisor() const
{
    return IsFutures() ? 10 : 1000;
}

int CNewDayData::GetMinutePeriod() const
{
    if (m_sPeriod == -1)
        return std::max<int>(GetCustomMinutePeriod(), 1);
    return m_sPeriod;
}

// The smallest key a bar of today can have: midnight for minute bars. Today's bars, which may
// still change, therefore stay out of the cached count.
DWORD CNewDayData::TodayKey() const
{
    const DWORD dwDate = static_cast<DWORD>(ServerDate());
    if (m_sDataType == DATA_TYPE_MINUTE_BARS)
        return MakeMinuteKey(dwDate % 1000000, 0);
    return dwDate;
}

int CNewDayData::CountCachedBars() const
{
    // Keys ascend: the cached bars are a prefix of the array.
    const MINUTEKEY today = TodayKey();
    int n = 0;
    while (n < m_arrDay.GetSize() && m_arrDay[n].m_dwTime < today)
        ++n;
    return n;
}

BOOL CNewDayData::WriteRequest(BYTE* pHead, CBuffer& buffer)
{
    if (!CanRequest(pHead))
        return FALSE;
    WORD wPeriod = static_cast<WORD>(m_sPeriod);
    if (m_sDataType == DATA_TYPE_MINUTE_BARS)
    {
        wPeriod = static_cast<WORD>(GetMinutePeriod());
        // The bars held are of the kind the period asked for so far; the custom period may have
        // changed since, and bars of another kind must not go into this kind's file.
        const WORD wKind = static_cast<WORD>(GetBarKind(m_sDataType, wPeriod));
        if (wKind != m_wKind)
        {
            m_arrDay.RemoveAll();
            m_wKind = wKind;
            // With no raw bars left this empties the period bars too, and the count, keys and sum
            // written below go out as 0.
            BuildPeriodBars();
        }
    }
    WORD wDays = 1;
    // Only a day series can still hold -1 here. The sign of the custom count is not sent: -5 and 5
    // both go out as 5, and IsSamePeriod applies the direction locally.
    if (wPeriod == 0xFFFF)
    {
        const int n = std::abs(static_cast<int>(GetCustomDayCount()));
        wDays = static_cast<WORD>(n == 0 ? 1 : n);
    }
    const int nCached = CountCachedBars();
    BYTE sum = 0;
    // The byte wraps at 256. It must cover exactly the bars that the count and the two keys
    // describe, so all four come from the same prefix of the array.
    for (int i = 0; i < nCached; ++i)
        sum = static_cast<BYTE>(sum + CheckDayRecordSum(m_arrDay[i]));
    buffer.WriteInt(static_cast<INT32>(m_pGoods->GetID()));
    buffer.WriteShort(m_sDataType);
    buffer.WriteShort(wPeriod);
    buffer.WriteShort(wDays);
    buffer.WriteInt(m_nRequestStart);
    buffer.WriteInt(nCached);
    buffer.WriteInt(nCached > 0 ? static_cast<INT32>(m_arrDay[0].m_dwTime) : 0);
    buffer.WriteInt(nCached > 0 ? static_cast<INT32>(m_arrDay[nCached - 1].m_dwTime) : 0);
    buffer.WriteChar(sum);
    return TRUE;
}

int CNewDayData::ReadReply(const BYTE* /*pHead*/, CBuffer& buffer)
{
    // The reply is applied whole or not at all: a damaged one leaves the held bars as they
    // were (the drop key of a damaged head could otherwise empty them).
    BOOL bHead = FALSE;
    DWORD dwTotal = 0, dwDropKey = 0, dwFlag = 0, dwNumber = 0;
    CSortArray<CDay> arrNew;
    int n = -2;
    try
    {
        CBitStream stream(&buffer);
        bHead = ReadBits(1, stream, TRUE);
        if (bHead)
        {
            // Read only to move the stream on to the total; the value is not kept.
            ReadBits(1, stream, TRUE);
            dwTotal = ReadCount(stream);
            dwDropKey = ReadBits(32, stream, TRUE);
            dwFlag = ReadBits(1, stream, TRUE);
            dwNumber = ReadCount(stream);
        }
        n = DecodeBars(stream, m_pGoods, arrNew, m_wKind);
    }
    catch (int)
    {
        n = -2;
    }
    if (n >= 0)
    {
        if (bHead)
        {
            // Dropping comes before merging, so a bar that arrives in this reply is kept even if
            // its key lies below the drop key.
            while (m_arrDay.GetSize() > 0 && m_arrDay[0].m_dwTime < dwDropKey)
                m_arrDay.RemoveAt(0);
            m_nTotalCount = static_cast<int>(std::min<DWORD>(dwTotal, INT_MAX));
            m_dwReplyFlag = dwFlag;
            m_dwReplyNumber = dwNumber;
            m_bComplete = 1;
        }
        for (INT_PTR i = 0; i < arrNew.GetSize(); ++i)
            m_arrDay.SetOrAdd(arrNew[i]);
        // A reply with neither head nor bars changes nothing, so the rebuild count stays and
        // readers need not copy the bars again.
        if (bHead || n > 0)
        {
            ++m_nUpdateCount;
            m_bModified = 1;
            BuildPeriodBars();
        }
        if (m_pGoods)
        {
            m_pGoods->m_nBarDownloadDate = ServerDate();
            Save();
        }
    }
    NotifyDataListeners();
    return 2;
}

void CNewDayData::ReadBarFile()
{
    // Set before the file is read, because Save picks its file by this kind even when nothing
    // could be read here.
    m_wKind = static_cast<WORD>(GetBarKind(m_sDataType, m_sPeriod));
    CArray<CDay, const CDay&> arr;
    if (GetBarFile(m_wKind).Read(m_pGoods->GetID(), arr) != 0)
        return;
    const int nDepth = GetBarFileDepth(m_wKind, m_pGoods->m_cMarket);
    // Skips the front of the file's array: 3000 records at a depth of 1152 are read from index
    // 1848 on. Records rejected below still count towards the depth.
    const INT_PTR nFrom = nDepth > 0 ? std::max<INT_PTR>(arr.GetSize() - nDepth, 0) : 0;
    const DWORD dwDate = static_cast<DWORD>(ServerDate());
    // Today's own bars pass: the limit is 24:00 of today for minute bars and today's date for day
    // bars.
    const DWORD dwCutOff =
        m_sDataType == DATA_TYPE_MINUTE_BARS ? MakeMinuteKey(dwDate % 1000000, 2400) : dwDate;
    const BOOL bAnyVolume = IsVolumeFreeFund(m_pGoods->GetID());
    const BOOL bRound = m_pGoods->GetPriceFactor() == 10;
    for (INT_PTR i = nFrom; i < arr.GetSize(); ++i)
    {
        CDay d = arr[i];
        if (d.m_dwTime > dwCutOff || d.m_dwClose == 0 ||
            (!bAnyVolume && d.m_xVolume.GetValue() <= 0))
            continue;
        // Rounds to the nearest multiple of 10, a half upwards: 12345 becomes 12350 and 12344
        // becomes 12340.
        if (bRound)
            for (DWORD* p : {&d.m_dwOpen, &d.m_dwHigh, &d.m_dwLow, &d.m_dwClose})
                *p = (*p + 5) / 10 * 10;
        // Through Add: a file of another version or a damaged one cannot break the order.
        m_arrDay.Add(d);
    }
}

void CNewDayData::Load()
{
    Clear();
    if (!m_pGoods)
        return;
    GetFHSPList(m_pGoods->GetID(), m_arrFHSP);
    ReadBarFile();
    if (m_sDataType == DATA_TYPE_DAY_BARS)
    {
        // Today's bar has to be in the raw array before the build, so that it is grouped and
        // adjusted with the others.
        CDay today;
        if (m_pGoods->MakeTodayBar(today))
            m_arrDay.SetOrAdd(today);
    }
    BuildPeriodBars();
    // Until a reply head brings the server's total, the bars held count as all there are.
    m_nTotalCount = static_cast<int>(m_arrFDay.GetSize());
}

void CNewDayData::Save()
{
    if (!m_bModified || !m_pGoods)
        return;
    GetBarFile(m_wKind).Write(m_pGoods->GetID(), m_arrDay.GetData(),
                              static_cast<int>(m_arrDay.GetSize()));
}

BOOL CNewDayData::GetDayByDate(DWORD dwTime, CFDay& bar) const
{
    const int i = m_arrFDay.Find(dwTime);
    if (i < 0)
        return FALSE;
    bar = m_arrFDay[i];
    return TRUE;
}

BOOL CNewDayData::GetLastDay(CFDay& bar) const
{
    if (m_arrFDay.GetSize() == 0)
        return FALSE;
    bar = m_arrFDay[m_arrFDay.GetSize() - 1];
    return TRUE;
}

BOOL CNewDayData::GetPriceByDate(DWORD dwTime, double& dPrice) const
{
    const int i = m_arrDay.Find(dwTime);
    if (i < 0)
        return FALSE;
    dPrice = m_arrDay[i].m_dwOpen / static_cast<double>(GetDivisor());
    return TRUE;
}

// Volumes are divided by the factor that prices are multiplied by, which keeps price times volume
// about equal: at a factor of 0.5 and no addend, 20.00 becomes 10.00 and a volume of 1000 becomes
// 2000. The amount and the last six flow values stay as they are.
void CNewDayData::Adjust(CFDay& bar) const
{
    const double f = m_dFactor;
    for (double* p : {&bar.m_dOpen, &bar.m_dHigh, &bar.m_dLow, &bar.m_dClose})
    {
        *p = f * *p + m_dAddend;
        if (*p < kTiny)
            *p = 0;
    }
    if (f != 0)
    {
        bar.m_dVolume /= f;
        for (int i = 0; i < 6; ++i)
            bar.m_pdFlow[i] /= f;
        bar.m_dVolume2 /= f;
    }
    if (bar.m_dVolume < kTiny)
        bar.m_dVolume = 0;
}

void CNewDayData::BuildPeriodBars()
{
    m_arrFDay.RemoveAll();
    ++m_nRebuildCount;
    m_lastMerged = CFDay();
    m_dFactor = 1.0;
    m_dAddend = 0.0;
    const int n = static_cast<int>(m_arrDay.GetSize());
    std::vector<CFDay> bars(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        MakeFDay(m_arrDay[i], GetDivisor(), IsFutures(), bars[i]);

    const int nEvents = static_cast<int>(m_arrFHSP.GetSize());
    if (m_cAdjust != 0 && nEvents > 0 && n > 0)
    {
        auto fold = [this](const CFHSP& e)
        {
            double m = 1.0, a = 0.0;
            e.GetAdjustment(m_cAdjust == FHSP_MODE_FORWARD ? FHSP_MODE_FORWARD : FHSP_MODE_BACKWARD,
                            m, a);
            // The new event acts on the price before those already folded: F * (m * p + a) + A.
            // The addend therefore needs the factor from before this event and must be updated
            // first. With F 0.5, A -1, m 0.8 and a -0.5 the result is factor 0.4 and addend -1.25;
            // a price of 10 becomes 2.75 either way.
            m_dAddend = m_dFactor * a + m_dAddend;
            m_dFactor *= m;
        };
        if (m_cAdjust == FHSP_MODE_FORWARD)
        {
            // From the oldest bar: every event on or before a bar's day moves it.
            int j = 0;
            for (int i = 0; i < n; ++i)
            {
                const DWORD dwDay = DayOfKey(bars[i].m_dwTime, m_sDataType);
                while (j < nEvents && m_arrFHSP[j].m_dwDate <= dwDay)
                    fold(m_arrFHSP[j++]);
                Adjust(bars[i]);
            }
        }
        else
        {
            // From the newest bar back: every event after a bar's day, up to the newest bar's
            // day, moves it. Events after the newest bar have no bars after them.
            const DWORD dwNewest = DayOfKey(bars[n - 1].m_dwTime, m_sDataType);
            int j = nEvents - 1;
            while (j >= 0 && m_arrFHSP[j].m_dwDate > dwNewest)
                --j;
            for (int i = n - 1; i >= 0; --i)
            {
                const DWORD dwDay = DayOfKey(bars[i].m_dwTime, m_sDataType);
                while (j >= 0 && m_arrFHSP[j].m_dwDate > dwDay)
                    fold(m_arrFHSP[j--]);
                Adjust(bars[i]);
            }
        }
    }
    // Grouping follows the adjustment because an event can fall inside a period, and the high and
    // low must be compared on one price scale.
    for (const CFDay& bar : bars)
        MergeBar(bar);
    // Only ever raises the total, so a larger one named by the server survives a rebuild.
    m_nTotalCount = std::max(m_nTotalCount, static_cast<int>(m_arrFDay.GetSize()));
}

BOOL CNewDayData::IsSamePeriod(DWORD dwLastKey, DWORD dwNewKey) const
{
    const int nMarket = m_pGoods ? m_pGoods->m_cMarket : 0;
    if (m_sPeriod != -1)
        return IsSameBar(m_sPeriod, dwLastKey, dwNewKey, m_sDataType, nMarket) ? TRUE : FALSE;
    if (m_sDataType == DATA_TYPE_MINUTE_BARS)
        return IsSameBar(GetMinutePeriod(), dwLastKey, dwNewKey, m_sDataType, nMarket) ? TRUE
                                                                                       : FALSE;
    // The user's day count: groups of |N| raw bars, from the oldest (N > 0) or from the newest
    // (N < 0).
    const int nDays = GetCustomDayCount();
    // MergeBar gives a period bar the key of its newest raw bar, which is why it can be looked up
    // here.
    const int nLast = m_arrDay.Find(dwLastKey);
    if (nDays == 0 || nLast < 0)
        return FALSE;
    const int nCount = static_cast<int>(m_arrDay.GetSize());
    // A bar not yet in the raw array is given the index after the last one. k is then 0, which
    // measures distances as if the array were already one longer.
    int nNew = m_arrDay.Find(dwNewKey);
    const int k = nNew >= 0 ? 1 : 0;
    if (nNew < 0)
        nNew = nCount;
    // With N = 3 the indexes 0 to 2 share the quotient 0, and index 3 starts a new bar.
    if (nDays > 0)
        return nLast / nDays == nNew / nDays;
    const int d = -nDays;
    // Compares distances from the newest bar: with 5 bars and N = -2 the distances 4, 3, 2, 1, 0
    // fall into groups 2, 1, 1, 0, 0, so the incomplete group is the oldest.
    return (nCount - nLast - k) / d == (nCount - nNew - k) / d;
}

void CNewDayData::MergeBar(const CFDay& bar)
{
    if (bar.m_dClose < 0)
        return;
    const int n = static_cast<int>(m_arrFDay.GetSize());
    if (n == 0)
        m_arrFDay.Add(bar);
    else if (bar.m_dwTime == m_lastMerged.m_dwTime)
    {
        // The newest raw bar again (today's bar moved on): only its change counts.
        CFDay& last = m_arrFDay[n - 1];
        // Such a period holds a single raw bar, so it is replaced whole, its open included.
        if (m_sPeriod == 0 || m_sPeriod == 1)
            last = bar;
        else
        {
            // Adding the new state and taking off the one merged before leaves just the
            // difference: if the day's volume moves from 500 to 620, a week at 3000 becomes 3120.
            // This depends on m_lastMerged being updated at the end of each merge.
            TakeLast(last, bar);
            AddSums(last, bar, 1);
            AddSums(last, m_lastMerged, -1);
        }
    }
    else
    {
        CFDay& last = m_arrFDay[n - 1];
        if (IsSamePeriod(last.m_dwTime, bar.m_dwTime))
        {
            last.m_dwTime = bar.m_dwTime;
            TakeLast(last, bar);
            AddSums(last, bar, 1);
        }
        else
            m_arrFDay.Add(bar);
    }
    m_lastMerged = bar;
}

void CNewDayData::UpdateToday(const CDay& today)
{
    if (m_sDataType != DATA_TYPE_DAY_BARS)
        return;
    // A new key needs a full build: with a negative day count it shifts the groups, and in a
    // backward adjustment it can bring an event into range that moves the older bars.
    if (today.m_dwTime != m_lastMerged.m_dwTime || m_arrFDay.GetSize() == 0)
    {
        m_arrDay.SetOrAdd(today);
        BuildPeriodBars();
        return;
    }
    m_arrDay.SetOrAdd(today);
    CFDay bar;
    MakeFDay(today, GetDivisor(), IsFutures(), bar);
    // A forward build ends with the factor and addend of the newest bar, which fit today. A
    // backward build ends with those of the oldest bar, while its newest bar took no event, so
    // today's bar is merged unadjusted.
    if (m_cAdjust == FHSP_MODE_FORWARD)
        Adjust(bar);
    MergeBar(bar);
}

// ---------------------------------------------------------------------------------------------
// The long series

BOOL CDayData::WriteRequest(BYTE* /*pHead*/, CBuffer& /*buffer*/)
{
    return FALSE;
}

int CDayData::ReadReply(const BYTE* /*pHead*/, CBuffer& /*buffer*/)
{
    CancelRequest();
    return 5;
}

BOOL CDayData::IsSameBar(DWORD dwTime1, DWORD dwTime2)
{
    return dwTime1 == dwTime2;
}

void CDayData::Clear()
{
    m_arrFHSP.RemoveAll();
    m_arrFDay.RemoveAll();
    m_arrLDay1.RemoveAll();
    m_arrLDay2.RemoveAll();
    m_arrFDay2.RemoveAll();
}

CLongMin5Data::CLongMin5Data()
{
    m_wPacketID = kLongMin5Packet;
}

CLongMin1Data::CLongMin1Data()
{
    m_wPacketID = kLongMin1Packet;
}

BOOL CLongMin1Data::IsSameBar(DWORD dwTime1, DWORD dwTime2)
{
    const int nMarket = m_pGoods ? m_pGoods->m_cMarket : 0;
    // Both times are moved to their bar's end with the same market and period, so equality means
    // one bucket. Without a goods the market counts as 0.
    return AlignToBarEnd(nMarket, dwTime1, m_sPeriod) == AlignToBarEnd(nMarket, dwTime2, m_sPeriod)
               ? TRUE
               : FALSE;
}
