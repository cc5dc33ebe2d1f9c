#pragma once
// Bar records: the raw bar CDay (the record of the bar files "Day.dat", "Min1.dat", "Min5.dat"
// and "Min30.dat" and of the bar reply), its stored form and byte sum, the bar decoder (the
// test kit holds the encoder), and the period bar CFDay that the bar series build from raw bars.
//
// A bar key is a date yyyymmdd for day bars and a MINUTEKEY (yymmddhhmm, the bar's end) for
// minute bars. Minute keys pass the signed 32-bit range from 2022 on: keys are compared and
// computed as unsigned numbers only.
//
// DecodeBars: the number of bars, 0 when the reply announced none, -2 when the stream ran out,
// held no matching code or a date that no minute key can hold, -5 when the byte sum did not
// match. The bars are merged into the array only when the whole reply decoded and its sum
// matched, so a damaged reply changes nothing.
#include "core/wire/BitStream.h"
#include "core/text/SortArray.h"
#include "core/goods/TradingMinutes.h"
#include "platform/win/base/WinDef.h"
#include "platform/wqc/XInt32.h"

#include <vector>

class CGoods;

// Record kinds of the bar decoder; any other value decodes one-minute bars.
enum
{
    BAR_KIND_DAY = 1,
    BAR_KIND_MIN1 = 2,
    BAR_KIND_MIN5 = 3,
    BAR_KIND_MIN30 = 4,
};

// One raw bar; 100 bytes stored. Prices are x 1000 (index futures x 10).
class CDay
{
public:
    static constexpr int kSize = 100;

    DWORD m_dwTime = 0; // the key: yyyymmdd, or yymmddhhmm for minute bars
    DWORD m_dwOpen = 0;
    DWORD m_dwHigh = 0;
    DWORD m_dwLow = 0;
    DWORD m_dwClose = 0;
    DWORD m_dwCount = 0; // index futures: the open interest as a raw XInt32 word; else a count
    XInt32 m_xVolume;
    XInt32 m_xAmount;
    XInt32 m_xVolume2; // a further volume-like value (today's bar: the inner volume)
    int m_nCountA = 0;
    int m_nCountB = 0;
    // Four groups of three (order classes 1 to 3): buy volumes, sell volumes, buy amounts,
    // sell amounts.
    XInt32 m_pxFlow[12];
    short m_sValueC = 0;
    short m_sValueD = 0;
    DWORD m_dwSpare = 0; // carried along, never summed

    DWORD GetSortKey() const { return m_dwTime; }
};

// Flow slots of a period bar: the amounts of order classes 2 and 3, bought and sold.
enum : int
{
    CHART_FLOW_IN1 = 7,
    CHART_FLOW_IN2 = 8,
    CHART_FLOW_OUT1 = 10,
    CHART_FLOW_OUT2 = 11,
};

// One period bar made of raw bars; prices in currency units.
class CFDay
{
public:
    DWORD m_dwTime = 0;  // key of the last raw bar merged into it
    DWORD m_dwCount = 0; // the raw bars' count (summed; not for index futures)
    double m_dOpen = 0;
    double m_dHigh = 0;
    double m_dLow = 0;
    double m_dClose = 0;
    double m_dAmount = 0;
    double m_dVolume = 0;
    double m_dOpenInterest = 0; // index futures: the last value
    int m_nCountA = 0;
    int m_nCountB = 0;
    double m_pdFlow[12] = {}; // the four flow groups of CDay
    double m_dVolume2 = 0;
    short m_sValueC = 0; // the last value
    short m_sValueD = 0;

    DWORD GetSortKey() const { return m_dwTime; }
};

// Stored form (little-endian, field by field): the bar files use it.
void StoreDataRecord(const CDay& r, BYTE* p);
void LoadDataRecord(const BYTE* p, CDay& r);

// The 8-bit byte sum of a bar: its key, close and volume; with a positive volume also open,
// high, low, the count, amount and the further volume; with counts A and B not adding up to 0
// also the counts and the flow groups; values C and D always. The spare word never counts.
BYTE CheckDayRecordSum(const CDay& r);

// A period bar: prices x 1000 as unsigned numbers, divided by 1000; amount and volume as they
// are; everything else 0.
void MakeFDay(DWORD dwTime, DWORD dwOpen, DWORD dwHigh, DWORD dwLow, DWORD dwClose, INT64 nAmount,
              INT64 nVolume, DWORD dwCount, CFDay& bar);
// A raw bar as a period bar: prices divided by the goods' price divisor (nDivisor 1000, or 10
// for index futures, whose count word is the open interest).
void MakeFDay(const CDay& day, int nDivisor, BOOL bFutures, CFDay& bar);

// Bars of the record kind into the array by key (a held key is replaced).
int DecodeBars(CBitStream& stream, const CGoods* pGoods, CSortArray<CDay>& arr, int nKind);

// Rules the test kit's encoder shares with the decoder: the amount a bar's stored high, low and
// volume predict (the base of its amount unless the reply is plain), and the minutes from one
// minute bar to the next that a reply need not send.
XInt32 PredictBarAmount(const CDay& bar, int nPriceFactor);
int GetDefaultBarStep(int nKind);
