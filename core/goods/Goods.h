#pragma once
// CGoods: the record of one goods (a stock, an index, a fund, a bond, a block, a Hong Kong
// share, an index future), named by its goods id = market * 1000000 + code. The goods table
// creates it on first sight and keeps it until exit. It holds identity and name, kind and
// category bits, the latest quote with ten levels of bid and ask, share capital and
// fundamentals, diagnosis scores, block membership, the attached data series and the
// per-goods indicator parameters.
//
// Prices are integers x 1000 (index futures x 10); volumes and amounts are XInt32.
// The lock guards the quote fields and the series list; it is re-entrant.
#include "core/goods/DynamicQuote.h"
#include "core/goods/GoodsID.h"
#include "core/goods/GoodsJBM.h"
#include "core/base/ParamFile.h"
#include "core/goods/QueueMatrix.h"
#include "core/text/SortArray.h"
#include "platform/win/base/Collections.h"
#include "platform/win/base/String.h"
#include "platform/win/kernel/Sync.h"
#include "platform/win/base/WinDef.h"
#include "platform/wqc/Buffer.h"
#include "platform/wqc/XInt32.h"

#include <vector>

class CBitStream;
class CData;
class CDay;
class CFDay;

// Version of the goods file's records that this program writes.
#define GOODS_FILE_VERSION 28

// The limit-up value that means "no limit".
#define GOODS_NO_PRICE_LIMIT 999999990

// Per-index data: per-minute values and the breadth of the index's members.
class CIndex
{
public:
    CIndex() { Reset(); }
    void Reset();

    XInt32 m_pxMinute1[241]; // one per minute of the day plus the opening
    XInt32 m_pxMinute2[241];
    BYTE m_cBreadthCount; // k
    DWORD m_pdwBreadth[10];
    WORD m_pwCounts[6]; // rising, flat, falling members, then three more
};

class CGoods
{
public:
    CGoods();
    virtual ~CGoods();
    CGoods(const CGoods&) = delete;
    CGoods& operator=(const CGoods&) = delete;

    // Identity and text.
    DWORD GetID() const { return MakeGoodsID(m_cMarket, m_dwCode); }
    CString GetName() const;
    CString GetCode() const;
    CString GetCodeText() const;
    CString GetMarketFolder() const { return GetMarketFolder(m_cMarket); }
    static CString GetMarketFolder(int nMarket);
    CString GetPrefix() const;
    CString GetTradeStateText() const;
    CString GetIndustryName() const;
    CString GetRatingText() const;

    // Classifiers on a goods id, and the same on this record.
    static BOOL IsIndex(DWORD dwGoodsID);
    BOOL IsIndex() const { return IsIndex(GetID()); }
    BOOL IsHongKong() const { return m_cMarket == MARKET_HK || m_cMarket == MARKET_HKIDX; }
    BOOL IsInSystemBlock(int nBlockID) const;
    BOOL IsInBlock(int nBlockID) const;

    // Kind byte, category mask and price-limit ratio from market, code and name; then the
    // pinyin initials of the name.
    void Classify();
    void BuildInitials();

    // Prices.
    int GetPriceFactor() const;
    int GetRefPrice() const;
    int GetPriceDivisor() const { return ::GetPriceDivisor(GetID()); }
    int GetValueUnit() const { return ::GetValueUnit(GetID()); }
    // The average price of a period bar of this goods: amount / volume in the goods' units, or
    // (high + low + 2 x close) / 4 for an index or a bar without volume.
    double GetAveragePrice(const CFDay& bar) const;

    // Quote updates.
    void SetQuoteField(int nFieldID, int nValue);
    void SetDynamicQuote(const CDynamicQuote& record, BOOL bWithDepth);
    // Decodes one dynamic quote record of this goods' market from a reply (whole, or as a
    // difference from the record applied last) and applies it when it decoded; the record is
    // copied to pOut. The decoder's result: 0 with depth, 1 without, negative on failure.
    int ApplyDynamicRecord(CBitStream& stream, CDynamicQuote* pOut);
    // The same for a caller that holds the lock (a reply reader takes it once per goods).
    int ApplyDynamicRecordLocked(CBitStream& stream, CDynamicQuote* pOut);
    void ClearTrade(BOOL bWithDepth);
    void ResetQuote();

    // Fundamentals.
    void SetJBM(const CGoodsJBM& jbm);
    void LoadJBM();
    void UpdateShares();

    // Order: direction, -direction or 0.
    int Compare(const CGoods& other, int nFieldID, int nDirection) const;
    // The value of one field by its id (core/goods/Fields.h); 0 for ids it does not know. Reads
    // without the lock: callers that need a consistent snapshot hold it.
    INT64 GetValue(int nFieldID) const;
    // The same as a real number: prices in yuan, percentages in percent, finance items scaled.
    double GetDoubleValue(int nFieldID) const;

    // One record of the goods file in the form of version nVersion (1-28). Read throws the
    // CBuffer error codes; what was read before stays.
    void Read(CBuffer& buf, int nVersion);
    void Write(CBuffer& buf, int nVersion) const;

    // Per-goods indicator parameters: "Self\<market folder>\Tool\<code>.par".
    CString GetToolParamPath() const;
    void AddRefToolParam();
    void ReleaseToolParam();

    // The members that make or read series kinds (the bars below, GetData, CreateData,
    // CreateHisMinData, GetAveragePrice) are defined beside those kinds in core/series
    // (GoodsBars.cpp, GoodsData.cpp): that folder lies above this record, and no code of this
    // folder calls them.

    // Today's day bar from the live quote (the trading date's key); FALSE when nothing traded.
    BOOL MakeTodayBar(CDay& bar) const;
    // Hands today's bar to every attached day-bar series (data type 4), under the lock.
    void PushTodayBar();
    // Whether a day-bar series is attached: only then has PushTodayBar anything to do. The
    // caller holds the lock. Most quoted goods have no series at all: that answer costs no call.
    BOOL HasDayBarSeries() const { return m_arrData.GetSize() > 0 && FindDayBarSeries(); }
    // Bars of the source type merged into bars of the wanted type and period (multiple):
    // source bars first .. end - 1 when they are of the wanted type; otherwise the period bars
    // of an unlisted local series of the wanted type and period (adjustment 2). The number of
    // bars put into arrOut.
    int BuildPeriodBars(int nCount, int nSourceType, const CFDay* pSource, int nFirst, int nEnd,
                        std::vector<CFDay>& arrOut, int nWantedType, int nMultiple);

    // Prices and volumes of one past day moved across the dividends and splits that followed
    // it, onto today's basis.
    static void AdjustToExRights(DWORD dwGoodsID, DWORD dwDate, DWORD dwVolume, double dPrice,
                                 double& dAdjPrice, DWORD& dwAdjVolume);

    // The index data, created on first use for index goods.
    CIndex* GetIndexData();

    // The shared series of this goods with these keys, its count raised (a new one is made,
    // loaded and listed when none matches); null for type 5 and unknown types. Give it back
    // with CData::CancelAndRelease or CData::Release.
    CData* GetData(int nType, int nPeriod, int nAdjust, DWORD dwOnline);
    // An unlisted, local-only series (types 2, 3, 4, 13, 50, 101, 103), loaded, count 1.
    static CData* CreateData(int nType, CGoods* pGoods, int nPeriod, int nAdjust);
    // An unlisted series of one past day's minutes (yyyymmdd), online, loaded, count 1.
    static CData* CreateHisMinData(CGoods* pGoods, DWORD dwDate);
    // Takes one reference back; the last one cancels the request, saves and destroys the series.
    void ReleaseData(CData* pData);

    CCriticalSection m_lock;

    // The fields a quote push reads or writes lie together, ahead of the slowly changing and
    // the cold ones, so that applying a push touches few cache lines of the record.
    signed char m_cMarket = -1;
    BYTE m_cQuoteLevel = 2;        // 1 five levels, 2 ten levels
    signed char m_cTradeState = 0; // 0-7, -1 after ResetQuote
    signed char m_cStatus = 0;     // -102
    DWORD m_dwCode = static_cast<DWORD>(-1);
    int m_nPriceFactor = 0;      // override of GetPriceFactor when above 0
    int m_nPreClose = 0;         // 0
    char m_szPrefix[4] = {};     // -702
    DWORD m_dwTime = 0;          // HHMMSS of the last dynamic quote applied
    BOOL m_bDynamicHeld = FALSE; // m_dynamic holds a decoded record: base of a difference
    DWORD m_dwQuoteListFlag = 0; // 1 once in the application's list of quoted goods
    int m_pnUpdateCount[3] = {}; // quote, status and dynamic updates
    // The day bars' last download (yyyymmdd). Cold, but here it fills the hole before the stamp,
    // which at the end would have left four bytes of padding: the record is 8 bytes smaller.
    int m_nBarDownloadDate = 0;
    // Changes whenever m_dynamic is set, to a value no goods had before: a row carrying it holds
    // the same record (CGoodsDynamic::m_nStamp).
    UINT64 m_nDynamicStamp = 0;
    CArray<CData*, CData*> m_arrData; // attached series
    int m_nNominalPrice = 0;          // 15 (Hong Kong)
    int m_nOpen = 0;                  // 1
    int m_nHigh = 0;                  // 2
    int m_nLow = 0;                   // 3
    int m_nLast = 0;                  // 4
    XInt32 m_xVolume;                 // 500
    XInt32 m_xAmount;                 // 501
    int m_nTradeCount = 0;            // 5
    XInt32 m_xOpenInterest;           // 511
    int m_pnPrice[20] = {};           // ask 10 .. ask 1, bid 1 .. bid 10 (101-120)
    XInt32 m_pxVolume[20];            // the same slots (601-620)
    int m_nAvgBidPrice = 0;           // 6
    int m_nAvgAskPrice = 0;           // 7
    XInt32 m_xTotalBidVolume;         // 502
    XInt32 m_xTotalAskVolume;         // 503
    XInt32 m_xInnerVolume;            // 506
    XInt32 m_xCurVolume;              // 507
    XInt32 m_xCurOIChange;            // 512
    int m_nEarlierPrice = 0;          // 14
    int m_nStrength = 0;              // 13
    CDynamicQuote m_dynamic = {};     // the last dynamic quote part applied
    CQueueMatrix m_queue;             // also holds the two order-flow blocks

    // Slowly changing and cold fields.
    DWORD m_dwExtra1 = 0;      // delivered after the previous close; carried
    DWORD m_dwDate = 0;        // YYYYMMDD of the quote: the trading date once a new day began
    char m_szName[8] = {};     // GBK, not terminated when full
    CString m_strEnglishName;  // -701
    XInt32 m_xFloatShares;     // 505
    XInt32 m_xTotalShares;     // 504
    int m_nLimitUp = 0;        // 8
    int m_nLimitDown = 0;      // 9
    int m_nPreSettle = 0;      // 17
    XInt32 m_xPreOpenInterest; // base of 513
    int m_nSettle = 0;         // 16
    DWORD m_dwExtra2 = 0;      // carried
    int m_nClose2 = 0;         // 10: close of the day before the previous one
    int m_nCloseWeek = 0;      // 11
    int m_nClose5 = 0;         // 12
    XInt32 m_xAvgVolume5;      // 509
    XInt32 m_xVolume4;         // 508
    XInt32 m_xMainNet4;        // 510
    short m_nIndustry = 0;     // industry block 2000 + n
    short m_nRegion = 0;       // region block 3000 + n
    // Concept blocks 1000 + n read from the block files: how many (at most 16) and their
    // numbers; a goods in more keeps its first 15 and the last one read. Not stored.
    short m_nConceptCount = 0;
    short m_pnConcept[16] = {};
    BYTE m_pcDayCount[3] = {}; // 5-, 10- and 20-day position-increase day counts
    BYTE m_cBuyStreak = 0;     // main-force buying streak
    int m_nClose10 = 0;
    int m_nClose20 = 0;
    DWORD m_pdwBlockStat[8] = {}; // block index goods: 520, -, 521, -, 522, 523, 524, 525
    int m_nRank = -1;             // 526; first key of the default order
    double m_pdScore[8] = {};     // -8000 .. -8007
    char m_szRating[12] = {};
    int m_nGrade = 0; // -8008
    // Diagnosis quote figures (packet 33001); not stored in the goods file.
    int m_nDoctorPrice = 0;     // close 30 trading days back, x 1000
    XInt32 m_pxDoctorAmount[3]; // volume of the 9, 19 and 29 days before today (volume bases)
    XInt32 m_pxDoctorNetBuy[2]; // institutions' net buying of the 9 and 19 days before, yuan
    DWORD m_dwSlowDate = 0;     // yyyymmdd sent with the slow fields
    int m_nTradingLine = 0;     // -153: above 0 a buy signal, below 0 a sell signal
    CStringArray m_arrInitials; // pinyin initials of the name
    BYTE m_cKind = 0;
    DWORD m_dwCategory = 0;
    int m_nParamUse = 0;
    DWORD m_dwSave = 1; // 1: named in this run (created or by the download)
    CSortArray<CParamValue> m_arrParam;
    CGoodsJBM m_jbm = {};
    double m_dLimitRatio = 0.1;
    DWORD m_pdwSysBlock[4] = {}; // bit k-1: member of system block 1000 + k
    CIndex* m_pIndex = nullptr;

private:
    BOOL FindDayBarSeries() const;
    void WriteParamList() const;
};

struct CGoodsDynamic;

// ApplyDynamicRecordOf (core/goods/QuoteFieldCodec.h) copying the record to a row of the goods:
// while the row holds the goods' record, a stock record that fails is undone from the row, so the
// goods keep no copy of their own for it.
int ApplyDynamicRecordOf(CGoods& goods, CBuffer& buffer, CGoodsDynamic& row, BOOL bLocked);

// Text of the trading states 0-7; empty for any other value.
CString GetTradeStateText(int nState);
