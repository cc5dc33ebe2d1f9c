#pragma once
// Minute records and their bit-stream decoders (the test kit encodes them): today's minutes
// (CMinute, the record of "Minute3.dat") and the minutes of past days (CHisMin).
//
// Results of the decoders: the number of minutes, -2 when the stream ran out or held no
// matching code (or a count that no trading day has), -5 when the byte sum did not match.
// The minutes are handed on only when the whole reply decoded and its sum matched, so a
// damaged reply changes nothing.
#include "core/wire/BitStream.h"
#include "core/goods/DynamicQuote.h"
#include "core/text/SortArray.h"
#include "platform/win/base/WinDef.h"
#include "platform/wqc/XInt32.h"

#include <vector>

class CGoods;
class CMultiHisMin;

// One minute of today; 254 bytes stored.
class CMinute
{
public:
    static constexpr int kSize = 254;

    WORD m_wTime = 0; // HHMM: the key
    int m_nPrice = 0;
    XInt32 m_xVolume;
    XInt32 m_xAmount;
    DWORD m_dwTradeCount = 0; // index futures: the open interest as a raw XInt32 word
    int m_nPrice2 = 0;
    int m_nPrice3 = 0;
    int m_nPrice4 = 0;
    XInt32 m_xValueA;
    XInt32 m_xValueB;
    COrderFlowBlock m_pFlow[2] = {};
    XInt32 m_xC1, m_xC2, m_xD1, m_xD2;
    int m_nValueE = 0;
    short m_sValueF = 0;
    short m_sValueG = 0;

    WORD GetSortKey() const { return m_wTime; }
};

// One minute of a past day; 18 bytes stored.
class CHisMin
{
public:
    static constexpr int kSize = 18;

    WORD m_wTime = 0; // HHMM: the key
    int m_nPrice = 0;
    int m_nPrice2 = 0;
    XInt32 m_xVolume;
    XInt32 m_xAmount;

    WORD GetSortKey() const { return m_wTime; }
};

// Stored forms (little-endian, field by field). The minute file uses those of CMinute.
void StoreDataRecord(const CMinute& r, BYTE* p);
void LoadDataRecord(const BYTE* p, CMinute& r);
void StoreHisMin(const CHisMin& r, BYTE* p);

// Byte sums. CheckMinuteRecordSum: the time; index futures also bytes 2-21 and nothing more;
// others bytes 2-37, with the extra fields bytes 246-253, with the order flow bytes 230-245 and
// the order-flow sums of both blocks.
BYTE CheckMinuteRecordSum(const CMinute& r, BOOL bFutures, BOOL bExtra, BOOL bOrderFlow);
BYTE CheckTickRecordSum(const CHisMin& r);

// Today's minutes into the array (a held time is overwritten, a new one inserted in order);
// a leading bit 1 empties the array first.
int DecodeMinutes(CBitStream& stream, const CGoods* pGoods, CSortArray<CMinute>& arr);
// One past day: the three head prices and the minutes.
int DecodeHisMinutes(CBitStream& stream, int* pnHead, CSortArray<CHisMin>& arr);
// One day of several: its date (yymmdd), head and minutes.
int DecodeMultiHisDay(CMultiHisMin& day, CBitStream& stream);

// The amount a minute's second price and volume predict: the base of its amount unless the
// reply sends amounts plainly (a rule the test kit's encoder shares).
XInt32 PredictMinuteAmount(const CMinute& minute, int nPriceFactor);
