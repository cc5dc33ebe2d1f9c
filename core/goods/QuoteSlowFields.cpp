// The slow fields of a goods and the counts and dates of the replies (QuoteSlowFields.h).
#include "core/goods/QuoteSlowFields.h"

#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/goods/QuoteFieldReaders.h"
#include "platform/wqc/Buffer.h"

#include <algorithm>

using namespace quotecodec;

// ---- Slow fields ----------------------------------------------------------------------------

namespace
{

// The slow fields of one record before they are applied.
struct CSlowFields
{
    BYTE cQuoteLevel = 0;
    XInt32 xFloatShares, xTotalShares;
    DWORD dwDate = 0;
    int pnPrice[9] = {}; // record units: 10, 11, 12, limit up, limit down, 10 and 20 days back,
                         // previous settlement, settlement
    XInt32 xAvgVolume5, xVolume4, xMainNet4, xPreOpenInterest;
    WORD wIndustry = 0;
    BYTE pcDayCount[4] = {};
    int nTradingLine = 0;
};

// Which fields a record carries. Value is Stock without the last two reference closes, the
// industry, the day counts and the trading line; Futures drops the level and share counts and ends
// with open interest in place of the main net.
enum class SlowKind
{
    Stock,
    Futures,
    Value
};

// Works because pnPrice is ordered so that each kind reads a prefix of it: slots 0-4 for Value,
// 0-6 for Stock, 0-8 for Futures.
int PriceCount(SlowKind kind)
{
    return kind == SlowKind::Stock ? 7 : (kind == SlowKind::Futures ? 9 : 5);
}

DWORD DayDate(CBitReader& stream);

// Reads the fields in wire order into v while adding up their bytes, then checks the sum and only
// then writes to the goods. The read order and the set of summed fields are the format, so a
// changed or skipped read shifts everything after it.
int DecodeSlowFields(CGoods* pGoods, CBitStream& source, SlowKind kind)
{
    CBitCursor stream(source);
    if (!pGoods)
        return -1;
    try
    {
        CSlowFields v;
        DWORD sum = 0;
        const int f = PriceFactor(stream);
        if (kind != SlowKind::Futures)
        {
            // The sum takes the level (1 or 2), not the raw bit.
            v.cQuoteLevel = Bit(stream) ? 2 : 1;
            sum += v.cQuoteLevel;
            v.xFloatShares = XInt(stream, bc::T26);
            // The float shares just read are passed in here, so they must be decoded first.
            v.xTotalShares = XInt(stream, bc::T26, &v.xFloatShares);
            sum += Sum(v.xFloatShares) + Sum(v.xTotalShares);
        }
        v.dwDate = DayDate(stream);
        sum += Sum(v.dwDate);
        const INT32 ref = RefClose(*pGoods, f);
        for (int i = 0; i < PriceCount(kind); ++i)
        {
            // Each price is coded against the same reference, not against the price before it. The
            // sum covers the record units, before the factor is applied.
            v.pnPrice[i] = Plus(stream, bc::T24, ref);
            sum += Sum(v.pnPrice[i]);
        }
        v.xAvgVolume5 = XInt(stream, bc::T38);
        v.xVolume4 = XInt(stream, bc::T26);
        sum += Sum(v.xAvgVolume5) + Sum(v.xVolume4);
        if (kind == SlowKind::Futures)
        {
            v.xPreOpenInterest = XInt(stream, bc::T7);
            sum += Sum(v.xPreOpenInterest);
        }
        else
        {
            v.xMainNet4 = XInt(stream, bc::T26);
            sum += Sum(v.xMainNet4);
        }
        if (kind == SlowKind::Stock)
        {
            v.wIndustry = static_cast<WORD>(DecodeValue(stream, bc::T47));
            sum += (v.wIndustry & 0xFF) + (v.wIndustry >> 8);
            for (BYTE& c : v.pcDayCount)
            {
                c = static_cast<BYTE>(DecodeValue(stream, bc::T48));
                sum += c;
            }
            // Sign and magnitude are sent apart: a 0 bit followed by 12 gives -12.
            const BOOL bPositive = Bit(stream);
            const DWORD n = static_cast<DWORD>(DecodeValue(stream, bc::T1));
            v.nTradingLine = bPositive ? Wrap(INT64(n)) : Wrap(-INT64(n));
            sum += Sum(v.nTradingLine);
        }
        // Only the low byte of the running sum counts: a total of 300 is compared as 44.
        if (!SumMatches(stream, static_cast<BYTE>(sum)))
            return -5;

        CGoods& g = *pGoods;
        // Taken after the last read, so the lock covers just the assignments.
        CSingleLock lock(&g.m_lock, TRUE);
        // Record units to goods units: 1234 with a factor of 10 is stored as 12340.
        auto price = [&](int i) { return Wrap(INT64(v.pnPrice[i]) * f); };
        if (kind != SlowKind::Futures)
        {
            g.m_cQuoteLevel = v.cQuoteLevel;
            g.m_xFloatShares = v.xFloatShares;
            g.m_xTotalShares = v.xTotalShares;
        }
        g.m_dwSlowDate = v.dwDate;
        g.m_nClose2 = price(0);
        g.m_nCloseWeek = price(1);
        g.m_nClose5 = price(2);
        g.m_nLimitUp = price(3);
        g.m_nLimitDown = price(4);
        // A Value record has no slots 5 and 6; writing them would overwrite the goods' closes with
        // zeros.
        if (kind != SlowKind::Value)
        {
            g.m_nClose10 = price(5);
            g.m_nClose20 = price(6);
        }
        g.m_xAvgVolume5 = v.xAvgVolume5;
        g.m_xVolume4 = v.xVolume4;
        if (kind == SlowKind::Futures)
        {
            g.m_nPreSettle = price(7);
            g.m_nSettle = price(8);
            g.m_xPreOpenInterest = v.xPreOpenInterest;
        }
        else
            g.m_xMainNet4 = v.xMainNet4;
        if (kind == SlowKind::Stock)
        {
            g.m_nIndustry = static_cast<short>(v.wIndustry);
            // The first three counts go to the array, the fourth to the streak.
            std::copy(v.pcDayCount, v.pcDayCount + 3, g.m_pcDayCount);
            g.m_cBuyStreak = v.pcDayCount[3];
            g.m_nTradingLine = v.nTradingLine;
        }
        return 0;
    }
    catch (int)
    {
        // An int thrown by a read ends up here before any assignment, so the goods keeps its old
        // values.
        return -2;
    }
}

} // namespace

int DecodeGoodsStaticFields(CGoods* pGoods, CBitStream& stream)
{
    return DecodeSlowFields(pGoods, stream, SlowKind::Stock);
}

int DecodeFuturesStaticFields(CGoods* pGoods, CBitStream& stream)
{
    return DecodeSlowFields(pGoods, stream, SlowKind::Futures);
}

int DecodeValueStaticFields(CGoods* pGoods, CBitStream& stream)
{
    return DecodeSlowFields(pGoods, stream, SlowKind::Value);
}

int ReadGoodsStaticHead(CBuffer& buffer, CGoods* pGoods,
                        int (*decodeSlowFields)(CGoods*, CBitStream&))
{
    char szName[8];
    buffer.Read(szName, sizeof(szName));
    std::copy(szName, szName + 8, pGoods->m_szName);
    pGoods->m_strEnglishName = buffer.ReadString();
    pGoods->m_nPreClose = buffer.ReadInt();
    pGoods->m_dwExtra1 = buffer.ReadDWord();
    int nResult = 0;
    {
        CBitStream stream(&buffer);
        // The market decides first: for MARKET_IF the decodeSlowFields argument is ignored.
        nResult = pGoods->m_cMarket == MARKET_IF ? DecodeFuturesStaticFields(pGoods, stream)
                                                 : decodeSlowFields(pGoods, stream);
    }
    if (nResult < 0)
        return nResult;
    pGoods->Classify();
    pGoods->BuildInitials();
    ++pGoods->m_pnUpdateCount[0];
    return nResult;
}

// ---- Counts and dates -----------------------------------------------------------------------

DWORD ReadCount(CBitStream& stream)
{
    return static_cast<DWORD>(DecodeValue(stream, bc::T1));
}

namespace
{

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
INT64 DaysFromCivil(INT64 y, unsigned m, unsigned d)
{
    // Years are counted from March, so January and February belong to the year before and a leap
    // day comes last.
    y -= m <= 2;
    // Rounds down for negative years too; an era is 400 years, or 146097 days.
    const INT64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year; 153 is the length of five months running 31, 30, 31, 30, 31.
    // For 1 January it gives 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the number of days from 0000-03-01 to 1970-01-01.
    return era * 146097 + static_cast<INT64>(doe) - 719468;
}

// The inverse of DaysFromCivil, with the result packed as yyyymmdd: 3652 gives 19800101.
DWORD CivilFromDays(INT64 z)
{
    z += 719468;
    const INT64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. On the era's last day, 146096, this is
    // (146096 - 100 + 4 - 1) / 365 = 399; without the last term it would be 400, a year too far.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    INT64 y = static_cast<INT64>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March as 0, so 10 and 11 are January and February, which move back into
    // the next calendar year below.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
    return static_cast<DWORD>(y * 10000 + m * 100 + d);
}

// 3652, the offset between the 1970 count of the helpers above and the 1980 day numbers of the
// records.
const INT64 kDay1980 = DaysFromCivil(1980, 1, 1);

// Day 0 is 19800101 and day 31 is 19800201. The addition is done in 64 bits, so a large n does not
// wrap.
DWORD DayDate(CBitReader& stream)
{
    const DWORD n = static_cast<DWORD>(DecodeValue(stream, bc::T31));
    return CivilFromDays(kDay1980 + n);
}

} // namespace

DWORD ReadDayDate(CBitStream& stream)
{
    CBitCursor cursor(stream);
    return DayDate(cursor);
}

// Takes negative numbers as well: -1 gives 19791231.
DWORD DateOfDayNumber(INT32 nDay)
{
    return CivilFromDays(kDay1980 + nDay);
}

// Splits the decimal digits, so 19800201 becomes 1980, 2, 1 and gives 31. Expects a real calendar
// date, as the parts are not checked.
int DayNumberOfDate(DWORD dwDate)
{
    return static_cast<int>(DaysFromCivil(dwDate / 10000, dwDate / 100 % 100, dwDate % 100) -
                            kDay1980);
}
