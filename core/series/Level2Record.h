#pragma once
// The records of the tick, level-2 trade, level-2 order and price-volume lists, their stored
// forms and byte sums, and the bit-stream decoders of their replies (the test kit encodes them).
//
// A reply names its record count n before the records (ReadCount) and ends with an 8-bit sum
// over the records' stored bytes. The decoders read into a scratch list and hand the records on
// only when the whole reply decoded and its sum matched, so a damaged reply adds nothing.
// Results: 0; -1 without a goods or with n below 1; -2 when the stream ran out, held no matching
// code, or announced more records than it can hold; -5 when the sum did not match.
#include "core/wire/BitStream.h"
#include "platform/win/base/WinDef.h"
#include "platform/wqc/XInt32.h"

#include <vector>

class CGoods;

// A tick; 17 bytes stored: time, price, volume, deal number, direction.
class CBargain
{
public:
    static constexpr int kSize = 17;

    DWORD m_dwTime = 0;  // HHMMSS
    DWORD m_dwPrice = 0; // stored units
    XInt32 m_xVolume;
    DWORD m_dwDeal = 0;           // index futures: the open interest as a raw XInt32 word
    signed char m_cDirection = 0; // -1, 0, 1 or 2 as sent
};

// A level-2 trade; 19 bytes stored.
class CTrade
{
public:
    static constexpr int kSize = 19;

    DWORD m_dwTime = 0;  // HHMMSS
    DWORD m_dwPrice = 0; // stored units
    DWORD m_dwVolume = 0;
    DWORD m_dwTradeNo = 0;
    WORD m_wPlace = 0; // place within its second, 1 for the first trade of a second
    signed char m_cDirection = 0;
};

// A level-2 order; 15 bytes stored.
class COrder
{
public:
    static constexpr int kSize = 15;

    DWORD m_dwTime = 0; // HHMMSS
    WORD m_wPlace = 0;
    DWORD m_dwPrice = 0; // stored units; 0 for kinds other than 0 and 1
    DWORD m_dwVolume = 0;
    BYTE m_cKind = 0; // 5 bits as sent; 0 and 1 carry a price

    bool HasPrice() const { return m_cKind <= 1; }
};

// A row of the price-volume table; 20 bytes stored.
class CTradePV
{
public:
    static constexpr int kSize = 20;

    DWORD m_dwPrice = 0; // stored units: the key
    XInt32 m_xVolume1;
    DWORD m_dwCount1 = 0;
    XInt32 m_xVolume2;
    DWORD m_dwCount2 = 0;

    DWORD GetSortKey() const { return m_dwPrice; }
};

// Stored forms: little-endian, field by field, without padding.
void StoreDataRecord(const CBargain& r, BYTE* p);
void LoadDataRecord(const BYTE* p, CBargain& r);
void StoreDataRecord(const CTrade& r, BYTE* p);
void LoadDataRecord(const BYTE* p, CTrade& r);
void StoreDataRecord(const COrder& r, BYTE* p);
void LoadDataRecord(const BYTE* p, COrder& r);
void StoreDataRecord(const CTradePV& r, BYTE* p);
void LoadDataRecord(const BYTE* p, CTradePV& r);

// Byte sums of one record's stored bytes (8 bits, carries dropped): a tick bytes 4-16; a trade
// bytes 4-11 and 18; an order bytes 0-3, 10-13 and 14, and its price bytes 6-9 when it has
// one; a price-volume row all 20 bytes.
BYTE GetBargainRecordCheckSum(const CBargain& r);
BYTE GetTradeRecordCheckSum(const CTrade& r);
BYTE GetOrderRecordCheckSum(const COrder& r);
BYTE GetPVRecordCheckSum(const CTradePV& r);

// What a list reply (ticks, level-2 trades, level-2 orders) says before its records.
struct CListReplyHead
{
    BOOL bHead = FALSE; // a snapshot: the day's total follows
    DWORD dwTotal = 0;
    BOOL bRange = FALSE; // with bHead: the window the records extend; else first = end = total
    DWORD dwFirst = 0;
    DWORD dwEnd = 0;
    BOOL bAppend = FALSE; // the records continue at the end; else they come before the first
    DWORD dwCount = 0;    // records that follow
};
// Total, indexes and count travel as counts (T1), 0 through the escape. Reading throws the
// stream's codes.
void ReadListReplyHead(CBitStream& stream, CListReplyHead& head);

// n records of a reply, appended to out when the reply is sound.
int DecodeTicks(CBitStream& stream, const CGoods* pGoods, int n, std::vector<CBargain>& out);
int DecodeTrades(CBitStream& stream, const CGoods* pGoods, int n, std::vector<CTrade>& out);
int DecodeOrders(CBitStream& stream, const CGoods* pGoods, int n, std::vector<COrder>& out);
int DecodePVRows(CBitStream& stream, const CGoods* pGoods, int n, std::vector<CTradePV>& out);
