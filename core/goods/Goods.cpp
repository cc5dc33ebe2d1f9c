#include "core/goods/Goods.h"

#include "core/goods/Data.h"
#include "core/base/AppPath.h"
#include "core/goods/GoodsDynamic.h"
#include "core/goods/GoodsTable.h"
#include "core/goods/QuoteFieldCodec.h"
#include "core/text/PinyinTable.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <emmintrin.h>
#include <initializer_list>
#include <vector>

namespace
{

// Length of a fixed text field: up to its first zero byte.
int FieldLength(const char* psz, int nSize)
{
    const void* pZero = std::memchr(psz, 0, static_cast<size_t>(nSize));
    return pZero ? static_cast<int>(static_cast<const char*>(pZero) - psz) : nSize;
}

// The signed 29-bit mantissa of an XInt32 word: above 0 exactly when the value is.
int Low29(const XInt32& x)
{
    int v = static_cast<int>(x.GetRawData() & 0x1FFFFFFF);
    if (v & 0x10000000)
        v -= 0x20000000;
    return v;
}

void WriteDoubleLE(CBuffer& buf, double d)
{
    UINT64 bits;
    std::memcpy(&bits, &d, sizeof(bits));
    buf.WriteInt(static_cast<INT32>(bits & 0xFFFFFFFF));
    buf.WriteInt(static_cast<INT32>(bits >> 32));
}

double ReadDoubleLE(CBuffer& buf)
{
    const UINT64 low = buf.ReadDWord();
    const UINT64 high = buf.ReadDWord();
    const UINT64 bits = low | (high << 32);
    double d;
    std::memcpy(&d, &bits, sizeof(d));
    return d;
}

const char* const kTradeStateNames[] = {
    "开市前",       "开盘集合竞价", "连续竞价阶段", "盘中临时停盘",
    "收盘集合竞价", "集合竞价闭市", "协议转让结束", "闭市",
};

} // namespace

// ---------------------------------------------------------------------------------------------
// CIndex

void CIndex::Reset()
{
    for (XInt32& x : m_pxMinute1)
        x = 0;
    for (XInt32& x : m_pxMinute2)
        x = 0;
    m_cBreadthCount = 0;
    std::fill(std::begin(m_pdwBreadth), std::end(m_pdwBreadth), 0);
    std::fill(std::begin(m_pwCounts), std::end(m_pwCounts), 0);
}

// ---------------------------------------------------------------------------------------------
// Life

CGoods::CGoods()
{
    ResetQuote();
}

CGoods::~CGoods()
{
    for (INT_PTR i = m_arrData.GetSize() - 1; i >= 0; --i)
    {
        CData* pData = m_arrData[i];
        m_arrData.RemoveAt(i);
        delete pData;
    }
    WriteParamList();
    delete m_pIndex;
    m_pIndex = nullptr;
}

CIndex* CGoods::GetIndexData()
{
    if (!m_pIndex)
        m_pIndex = new CIndex;
    return m_pIndex;
}

void CGoods::ReleaseData(CData* pData)
{
    if (!pData)
        return;
    CSingleLock lock(&m_lock, TRUE);
    INT_PTR nAt = -1;
    for (INT_PTR i = 0; i < m_arrData.GetSize(); ++i)
        if (m_arrData[i] == pData)
        {
            nAt = i;
            break;
        }
    if (--pData->m_nRef > 0)
        return;
    pData->CancelRequest();
    pData->Save();
    if (nAt >= 0)
        m_arrData.RemoveAt(nAt);
    delete pData;
}

// ---------------------------------------------------------------------------------------------
// Identity and text

CString CGoods::GetName() const
{
    if (m_cMarket == MARKET_IF)
    {
        CString s;
        s.Format("股指%04d", static_cast<int>(m_dwCode));
        return s;
    }
    return CString(m_szName, FieldLength(m_szName, sizeof(m_szName)));
}

CString CGoods::GetCode() const
{
    CString s;
    switch (m_cMarket)
    {
    case MARKET_BLOCK:
        s.Format("BK%04d", static_cast<int>(m_dwCode));
        break;
    case MARKET_HK:
    case MARKET_HKIDX:
        s.Format("HK%04d", static_cast<int>(m_dwCode));
        break;
    case MARKET_IF:
        s.Format("IF%04d", static_cast<int>(m_dwCode));
        break;
    default:
        s.Format("%06d", static_cast<int>(m_dwCode));
        break;
    }
    return s;
}

CString CGoods::GetCodeText() const
{
    CString s;
    s.Format("%06ld", static_cast<int>(m_dwCode));
    return s;
}

CString CGoods::GetMarketFolder(int nMarket)
{
    switch (nMarket)
    {
    case MARKET_SH:
        return "shase";
    case MARKET_SZ:
        return "sznse";
    case MARKET_BLOCK:
        return "pk";
    case MARKET_HK:
        return "hk";
    case MARKET_IF:
        return "gzqh";
    default:
        return CString();
    }
}

CString CGoods::GetPrefix() const
{
    return CString(m_szPrefix, FieldLength(m_szPrefix, sizeof(m_szPrefix)));
}

CString GetTradeStateText(int nState)
{
    if (nState < 0 || nState > 7)
        return CString();
    return kTradeStateNames[nState];
}

CString CGoods::GetTradeStateText() const
{
    return ::GetTradeStateText(m_cTradeState);
}

CString CGoods::GetIndustryName() const
{
    if (m_nIndustry == 0)
        return CString();
    CGoods* pIndustry = GetGoodsTable()->GetGoods(2002000 + m_nIndustry, FALSE);
    return pIndustry ? pIndustry->GetName() : CString();
}

CString CGoods::GetRatingText() const
{
    return CString(m_szRating, FieldLength(m_szRating, sizeof(m_szRating)));
}

// ---------------------------------------------------------------------------------------------
// Classifiers

BOOL CGoods::IsIndex(DWORD dwGoodsID)
{
    return dwGoodsID / 1000 == 0 || dwGoodsID / 10000 == 139 || dwGoodsID / 1000 == 5500;
}

BOOL CGoods::IsInSystemBlock(int nBlockID) const
{
    if (nBlockID < 1001)
        return FALSE;
    const int nBit = nBlockID - 1001;
    const int nWord = std::min(nBit / 32, 3);
    return (m_pdwSysBlock[nWord] >> (nBit % 32)) & 1;
}

BOOL CGoods::IsInBlock(int nBlockID) const
{
    if (nBlockID >= 1001 && nBlockID <= 1999)
        return IsInSystemBlock(nBlockID);
    if (nBlockID >= 2001 && nBlockID <= 2999)
        return nBlockID - 2000 == m_nIndustry;
    if (nBlockID >= 3001 && nBlockID <= 3999)
        return nBlockID - 3000 == m_nRegion;
    return FALSE;
}

namespace goodsclass
{

// The kind byte and category bit of a goods that is no index, by market and code: the first
// range of its market holding the code decides. A code no range holds keeps its kind and gets
// no bit.
struct Range
{
    int cMarket;
    DWORD dwFirst, dwLast;
    BYTE cKind;
    DWORD dwMask;
};
constexpr DWORD kAnyCode = 0xFFFFFFFF;
constexpr Range kRanges[] = {
    {MARKET_SH, 600000, 699999, 1, 0x2},
    {MARKET_SH, 900000, 999999, 2, 0x4},
    {MARKET_SH, 580000, 589999, 12, 0x4000000},
    {MARKET_SH, 500000, 599999, 5, 0x8},
    {MARKET_SH, 300000, 399999, 1, 0x400},
    {MARKET_SH, 800000, 899999, 1, 0x400},
    {MARKET_SH, 30, 99999, 7, 0x10},
    {MARKET_SH, 120000, 129999, 7, 0x10},
    {MARKET_SH, 100000, 119999, 7, 0x20},
    {MARKET_SH, 201000, 202999, 7, 0x40},
    {MARKET_SH, 0, kAnyCode, 7, 0x400},
    {MARKET_SZ, 2001, 2999, 9, 0x2000000},
    {MARKET_SZ, 0, 9999, 3, 0x2000},
    {MARKET_SZ, 30000, 39999, 12, 0x4000000},
    {MARKET_SZ, 100000, 109999, 8, 0x10000},
    {MARKET_SZ, 130000, 139999, 8, 0x10000},
    {MARKET_SZ, 110000, 129999, 8, 0x20000},
    {MARKET_SZ, 150000, 189999, 6, 0x8000},
    {MARKET_SZ, 200000, 209999, 4, 0x4000},
    {MARKET_SZ, 300000, 309999, 14, 0x10000000},
    {MARKET_SZ, 400000, 499999, 20, 0x800},
    {MARKET_SZ, 0, kAnyCode, 8, 0x20000000},
    {MARKET_BLOCK, 1000, 1999, 41, 0x200000},
    {MARKET_BLOCK, 2000, 2999, 42, 0x400000},
    {MARKET_BLOCK, 3000, 3999, 43, 0x800000},
    {MARKET_BLOCK, 4000, 4999, 44, 0x1000000},
    {MARKET_HK, 0, kAnyCode, 13, 0x8000000},
    {MARKET_IF, 0, kAnyCode, 15, 0x40000000},
};

} // namespace goodsclass

void CGoods::Classify()
{
    const DWORD dwCode = m_dwCode;
    DWORD dwMask = 0;
    if (IsIndex())
    {
        m_cKind = 0;
        dwMask = m_cMarket == MARKET_SH ? 0x1 : m_cMarket == MARKET_SZ ? 0x1000 : 0;
    }
    else
    {
        for (const goodsclass::Range& r : goodsclass::kRanges)
        {
            if (r.cMarket == m_cMarket && dwCode >= r.dwFirst && dwCode <= r.dwLast)
            {
                m_cKind = r.cKind;
                dwMask = r.dwMask;
                break;
            }
        }
    }
    // Shanghai 000300 also carries the bit of the index futures.
    if (m_cMarket == MARKET_SH && dwCode == 300)
        dwMask |= 0x40000000;

    // Name bits: N for new listings, ST and *ST for special treatment.
    const CString strName = GetName();
    if (strName.GetLength() >= 3)
    {
        const BOOL bNew = strName[0] == 'N';
        const BOOL bST = (strName[0] == 'S' && strName[1] == 'T') ||
                         (strName[0] == '*' && strName[1] == 'S' && strName[2] == 'T');
        if (m_cMarket == MARKET_SH)
        {
            if (bNew)
                dwMask |= 0x200;
            if (bST)
                dwMask |= 0x80;
        }
        else if (m_cMarket == MARKET_SZ)
        {
            if (bNew)
                dwMask |= 0x100000;
            if (bST)
                dwMask |= 0x40000;
        }
    }
    m_dwCategory = dwMask;

    // Special treatment halves the daily price limit.
    m_dLimitRatio = strName.Find('S') >= 0 ? 0.05 : 0.1;
}

void CGoods::BuildInitials()
{
    m_arrInitials.RemoveAll();
    m_arrInitials.Add(CString());
    const CGoodsTable* pTable = GetGoodsTable();

    for (int i = 0; i < static_cast<int>(sizeof(m_szName));)
    {
        const BYTE b = static_cast<BYTE>(m_szName[i]);
        if (b == 0)
            break;
        std::vector<char> initials;
        if (b < 128)
        {
            ++i;
            if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z'))
                initials.push_back(static_cast<char>(b));
            else if (b >= 'a' && b <= 'z')
                initials.push_back(static_cast<char>(b - 'a' + 'A'));
        }
        else
        {
            // A lead byte in the last position has no trail byte.
            if (i == static_cast<int>(sizeof(m_szName)) - 1)
                break;
            const BYTE trail = static_cast<BYTE>(m_szName[i + 1]);
            if (trail == 0)
                break;
            const WORD wChar = static_cast<WORD>((b << 8) | trail);
            i += 2;
            char c = pinyin::TableInitial(wChar);
            if (c == 0)
                c = pTable->GetHZInitial(wChar);
            if (c != 0)
                initials.push_back(c);
            const char d = pTable->GetDYZInitial(wChar);
            if (d != 0)
                initials.push_back(d);
        }

        if (initials.size() == 1)
        {
            for (INT_PTR k = 0; k < m_arrInitials.GetSize(); ++k)
                m_arrInitials[k] += initials[0];
        }
        else if (initials.size() > 1)
        {
            CStringArray arrOld;
            arrOld.Copy(m_arrInitials);
            m_arrInitials.RemoveAll();
            for (char c : initials)
            {
                for (INT_PTR k = 0; k < arrOld.GetSize(); ++k)
                    m_arrInitials.Add(arrOld[k] + c);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Prices

int CGoods::GetPriceFactor() const
{
    if (m_nPriceFactor > 0)
        return m_nPriceFactor;
    if (IsThreeDecimalPrice(GetID()) || IsIndex() || m_cMarket == MARKET_BLOCK ||
        m_cMarket == MARKET_IF)
        return 1;
    return 10;
}

int CGoods::GetRefPrice() const
{
    if (m_cMarket == MARKET_IF && m_nPreSettle != 0)
        return m_nPreSettle;
    return m_nPreClose;
}

// ---------------------------------------------------------------------------------------------
// Quote updates

void CGoods::SetQuoteField(int nFieldID, int nValue)
{
    switch (nFieldID)
    {
    case 0:
        m_nPreClose = nValue;
        break;
    case 1:
        m_nOpen = nValue;
        break;
    case 2:
        m_nHigh = nValue;
        break;
    case 3:
        m_nLow = nValue;
        break;
    case 4:
        m_nLast = nValue;
        break;
    case 5:
        m_nTradeCount = nValue;
        break;
    case 6:
        m_nAvgBidPrice = nValue;
        break;
    case 7:
        m_nAvgAskPrice = nValue;
        break;
    case 8:
        m_nLimitUp = nValue;
        break;
    case 9:
        m_nLimitDown = nValue;
        break;
    case 10:
        m_nClose2 = nValue;
        break;
    case 11:
        m_nCloseWeek = nValue;
        break;
    case 12:
        m_nClose5 = nValue;
        break;
    case 13:
        m_nStrength = nValue;
        break;
    case 14:
        m_nEarlierPrice = nValue;
        break;
    case 15:
        m_nNominalPrice = nValue;
        break;
    default:
        break;
    }
}

void CGoods::ClearTrade(BOOL bWithDepth)
{
    m_dwTime = 0;
    m_nNominalPrice = 0;
    m_nOpen = m_nHigh = m_nLow = m_nLast = 0;
    m_xVolume = 0;
    m_xAmount = 0;
    m_nTradeCount = 0;
    m_nAvgBidPrice = m_nAvgAskPrice = 0;
    m_xTotalBidVolume = 0;
    m_xTotalAskVolume = 0;
    m_xInnerVolume = 0;
    m_xCurVolume = 0;
    m_cStatus = 0;
    m_nEarlierPrice = 0;
    m_nStrength = 0;
    if (bWithDepth)
    {
        std::fill(std::begin(m_pnPrice), std::end(m_pnPrice), 0);
        for (XInt32& x : m_pxVolume)
            x = 0;
    }
}

namespace
{
// Stamps of the goods' records: one count for all goods, so that a row never carries a stamp
// another goods (or an earlier goods of the same id) has. Each thread takes a block of the count
// at a time and hands its stamps out alone: a locked add per record would wait for every store
// of the record before it.
UINT64 g_nGoodsDynamicStamp = 0;
constexpr UINT64 kGoodsStampBlock = UINT64(1) << 16;
thread_local UINT64 t_nGoodsNextStamp = 0;
thread_local UINT64 t_nGoodsStampEnd = 0;

UINT64 NextDynamicStamp()
{
    if (t_nGoodsNextStamp == t_nGoodsStampEnd) [[unlikely]]
    {
        // Stamps base + 1 .. base + kGoodsStampBlock: never 0, which no row is given.
        t_nGoodsNextStamp =
            __atomic_fetch_add(&g_nGoodsDynamicStamp, kGoodsStampBlock, __ATOMIC_RELAXED) + 1;
        t_nGoodsStampEnd = t_nGoodsNextStamp + kGoodsStampBlock;
    }
    return t_nGoodsNextStamp++;
}

// The book of a record into the goods' slots four words at a time. A side's levels count up to
// the first empty one (no price, or a volume not above 0) and within the goods' depth; each
// price is scaled to the goods' units, the other slots are 0.
namespace GoodsBook
{
using V = __m128i;

inline V At(const void* p, int i)
{
    return _mm_loadu_si128(reinterpret_cast<const V*>(static_cast<const int*>(p) + i));
}
inline V Pair(const void* p, int i)
{
    return _mm_loadl_epi64(reinterpret_cast<const V*>(static_cast<const int*>(p) + i));
}
inline V Reversed(V x)
{
    return _mm_shuffle_epi32(x, _MM_SHUFFLE(0, 1, 2, 3));
}
inline V PairSwapped(V x)
{
    return _mm_shuffle_epi32(x, _MM_SHUFFLE(3, 2, 0, 1));
}
inline V Outside(V x, V hi, V lo)
{
    return _mm_or_si128(_mm_cmpgt_epi32(x, hi), _mm_cmplt_epi32(x, lo));
}

// Whether every price of both sides scales without reaching the int range: factor 1, or 10 with
// every price within a tenth of it.
inline bool Fits(const CDynamicQuote& r, int nFactor)
{
    if (nFactor == 1)
        return true;
    if (nFactor != 10)
        return false;
    const V hi = _mm_set1_epi32(INT32_MAX / 10);
    const V lo = _mm_set1_epi32(-(INT32_MAX / 10));
    const V out = _mm_or_si128(_mm_or_si128(_mm_or_si128(Outside(At(r.m_pnBidPrice, 0), hi, lo),
                                                         Outside(At(r.m_pnBidPrice, 4), hi, lo)),
                                            _mm_or_si128(Outside(At(r.m_pnBidPrice, 6), hi, lo),
                                                         Outside(At(r.m_pnAskPrice, 0), hi, lo))),
                               _mm_or_si128(Outside(At(r.m_pnAskPrice, 4), hi, lo),
                                            Outside(At(r.m_pnAskPrice, 6), hi, lo)));
    return _mm_movemask_epi8(out) == 0;
}

// Four levels: which count (a bit each, nearest first).
inline int Present(V price, V volume)
{
    // A volume word's value is above 0 exactly when its mantissa is.
    const V bEmpty = _mm_cmpeq_epi32(price, _mm_setzero_si128());
    const V bVolume = _mm_cmpgt_epi32(_mm_slli_epi32(volume, 3), _mm_setzero_si128());
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_andnot_si128(bEmpty, bVolume)));
}

// One side given in level order (p0, p1, p2: levels 1-4, 5-8, 9-10 and two zero lanes; the
// volumes alike) into the goods' slots: nearest first from pnPrice / pxVolume, or nearest last.
inline void Side(V p0, V p1, V p2, V v0, V v1, V v2, int nLevels, int nFactor, bool bNearestFirst,
                 int* pnPrice, XInt32* pxVolume)
{
    const int nBits = Present(p0, v0) | Present(p1, v1) << 4 | Present(p2, v2) << 8;
    // The lanes past level 10 hold no price, so a missing level is always found.
    const int nFound = __builtin_ctz(~nBits);
    const V count = _mm_set1_epi32(nFound < nLevels ? nFound : nLevels);
    const V k0 = _mm_cmpgt_epi32(count, _mm_setr_epi32(0, 1, 2, 3));
    const V k1 = _mm_cmpgt_epi32(count, _mm_setr_epi32(4, 5, 6, 7));
    const V k2 = _mm_cmpgt_epi32(count, _mm_setr_epi32(8, 9, 10, 11));
    if (nFactor == 10)
    {
        p0 = _mm_add_epi32(_mm_slli_epi32(p0, 3), _mm_slli_epi32(p0, 1));
        p1 = _mm_add_epi32(_mm_slli_epi32(p1, 3), _mm_slli_epi32(p1, 1));
        p2 = _mm_add_epi32(_mm_slli_epi32(p2, 3), _mm_slli_epi32(p2, 1));
    }
    p0 = _mm_and_si128(p0, k0);
    p1 = _mm_and_si128(p1, k1);
    p2 = _mm_and_si128(p2, k2);
    v0 = _mm_and_si128(v0, k0);
    v1 = _mm_and_si128(v1, k1);
    v2 = _mm_and_si128(v2, k2);
    V* pp = reinterpret_cast<V*>(pnPrice);
    V* pv = reinterpret_cast<V*>(pxVolume);
    if (bNearestFirst)
    {
        _mm_storeu_si128(pp, p0);
        _mm_storeu_si128(reinterpret_cast<V*>(pnPrice + 4), p1);
        _mm_storel_epi64(reinterpret_cast<V*>(pnPrice + 8), p2);
        _mm_storeu_si128(pv, v0);
        _mm_storeu_si128(reinterpret_cast<V*>(pxVolume + 4), v1);
        _mm_storel_epi64(reinterpret_cast<V*>(pxVolume + 8), v2);
    }
    else
    {
        _mm_storeu_si128(reinterpret_cast<V*>(pnPrice + 6), Reversed(p0));
        _mm_storeu_si128(reinterpret_cast<V*>(pnPrice + 2), Reversed(p1));
        _mm_storel_epi64(pp, PairSwapped(p2));
        _mm_storeu_si128(reinterpret_cast<V*>(pxVolume + 6), Reversed(v0));
        _mm_storeu_si128(reinterpret_cast<V*>(pxVolume + 2), Reversed(v1));
        _mm_storel_epi64(pv, PairSwapped(v2));
    }
}

// Both sides: goods slots 0-9 ask level 10 .. ask level 1, 10-19 bid level 1 .. bid level 10.
inline void Store(const CDynamicQuote& r, int nLevels, int nFactor, int* pnPrice, XInt32* pxVolume)
{
    // The record's bids run from level 10 to level 1: read backwards, nearest first.
    Side(Reversed(At(r.m_pnBidPrice, 6)), Reversed(At(r.m_pnBidPrice, 2)),
         PairSwapped(Pair(r.m_pnBidPrice, 0)), Reversed(At(r.m_pxBidVolume, 6)),
         Reversed(At(r.m_pxBidVolume, 2)), PairSwapped(Pair(r.m_pxBidVolume, 0)), nLevels, nFactor,
         true, pnPrice + 10, pxVolume + 10);
    Side(At(r.m_pnAskPrice, 0), At(r.m_pnAskPrice, 4), Pair(r.m_pnAskPrice, 8),
         At(r.m_pxAskVolume, 0), At(r.m_pxAskVolume, 4), Pair(r.m_pxAskVolume, 8), nLevels, nFactor,
         false, pnPrice, pxVolume);
}
} // namespace GoodsBook

// A record's price in the goods' units; a damaged record's price past the int range is held at
// its end rather than wrapping.
int GoodsScaledPrice(int nPrice, int nFactor)
{
    const int64_t x = static_cast<int64_t>(nPrice) * nFactor;
    return static_cast<int>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
}

// Whether fields lie one after the other, four bytes each, in the order given.
constexpr bool GoodsFieldRun(std::initializer_list<size_t> offsets)
{
    size_t nNext = *offsets.begin();
    for (const size_t n : offsets)
    {
        if (n != nNext)
            return false;
        nNext = n + 4;
    }
    return true;
}

// Runs of fields copied as one: the same order in the record and in the goods, but for the
// totals, whose order the copy changes (the record's average bid, total bid, average ask, total
// ask; the goods' two averages, then the two totals).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(GoodsFieldRun({offsetof(CDynamicQuote, m_nOpen), offsetof(CDynamicQuote, m_nHigh),
                             offsetof(CDynamicQuote, m_nLow), offsetof(CDynamicQuote, m_nLast)}) &&
              GoodsFieldRun({offsetof(CGoods, m_nOpen), offsetof(CGoods, m_nHigh),
                             offsetof(CGoods, m_nLow), offsetof(CGoods, m_nLast)}));
static_assert(GoodsFieldRun({offsetof(CDynamicQuote, m_xVolume), offsetof(CDynamicQuote, m_xAmount),
                             offsetof(CDynamicQuote, m_dwTradeCount),
                             offsetof(CDynamicQuote, m_xOpenInterest)}) &&
              GoodsFieldRun({offsetof(CGoods, m_xVolume), offsetof(CGoods, m_xAmount),
                             offsetof(CGoods, m_nTradeCount), offsetof(CGoods, m_xOpenInterest)}));
static_assert(GoodsFieldRun({offsetof(CDynamicQuote, m_nAvgBidPrice),
                             offsetof(CDynamicQuote, m_xTotalBidVolume),
                             offsetof(CDynamicQuote, m_nAvgAskPrice),
                             offsetof(CDynamicQuote, m_xTotalAskVolume),
                             offsetof(CDynamicQuote, m_xInnerVolume),
                             offsetof(CDynamicQuote, m_xCurVolume)}) &&
              GoodsFieldRun({offsetof(CGoods, m_nAvgBidPrice), offsetof(CGoods, m_nAvgAskPrice),
                             offsetof(CGoods, m_xTotalBidVolume),
                             offsetof(CGoods, m_xTotalAskVolume), offsetof(CGoods, m_xInnerVolume),
                             offsetof(CGoods, m_xCurVolume)}));
#pragma GCC diagnostic pop

// Open, high, low and last in the goods' units, four at a time unless a price would leave the
// int range (factor 1 never does); then volume, amount, trade count and open interest as they
// are.
inline void GoodsTradeFields(const CDynamicQuote& r, int f, CGoods& goods)
{
    using V = __m128i;
    const V prices = _mm_loadu_si128(reinterpret_cast<const V*>(&r.m_nOpen));
    V* pOut = reinterpret_cast<V*>(&goods.m_nOpen);
    if (f == 1)
        _mm_storeu_si128(pOut, prices);
    else if (f == 10 &&
             _mm_movemask_epi8(GoodsBook::Outside(prices, _mm_set1_epi32(INT32_MAX / 10),
                                                  _mm_set1_epi32(-(INT32_MAX / 10)))) == 0)
        _mm_storeu_si128(pOut, _mm_add_epi32(_mm_slli_epi32(prices, 3), _mm_slli_epi32(prices, 1)));
    else
    {
        goods.m_nOpen = GoodsScaledPrice(r.m_nOpen, f);
        goods.m_nHigh = GoodsScaledPrice(r.m_nHigh, f);
        goods.m_nLow = GoodsScaledPrice(r.m_nLow, f);
        goods.m_nLast = GoodsScaledPrice(r.m_nLast, f);
    }
    std::memcpy(&goods.m_xVolume, &r.m_xVolume, 16);
}

// The book's totals when the goods take them (else 0), then inner and last volume.
inline void GoodsBookTotals(const CDynamicQuote& r, BOOL bTotals, CGoods& goods)
{
    using V = __m128i;
    const V totals = _mm_loadu_si128(reinterpret_cast<const V*>(&r.m_nAvgBidPrice));
    const V kept = _mm_and_si128(_mm_shuffle_epi32(totals, _MM_SHUFFLE(3, 1, 2, 0)),
                                 _mm_set1_epi32(bTotals ? -1 : 0));
    _mm_storeu_si128(reinterpret_cast<V*>(&goods.m_nAvgBidPrice), kept);
    std::memcpy(&goods.m_xInnerVolume, &r.m_xInnerVolume, 8);
}
} // namespace

void CGoods::SetDynamicQuote(const CDynamicQuote& r, BOOL bWithDepth)
{
    // Every trade field is set or cleared once (as ClearTrade and the fields after it would).
    // The record may be the held one itself, decoded in place.
    if (&r != &m_dynamic)
        m_dynamic.CopyFrom(r);
    m_nDynamicStamp = NextDynamicStamp();

    // The goods' kind once: GetPriceFactor asks the same of the id.
    const BOOL bBlockOrIndex = m_cMarket == MARKET_BLOCK || IsIndex();
    const BOOL bHongKong = IsHongKong();
    const BOOL bFutures = m_cMarket == MARKET_IF;
    const int f = m_nPriceFactor > 0                                          ? m_nPriceFactor
                  : bBlockOrIndex || bFutures || IsThreeDecimalPrice(GetID()) ? 1
                                                                              : 10;
    m_dwTime = r.m_dwTime;
    m_nNominalPrice = 0;
    GoodsTradeFields(r, f, *this);

    // Slots: 0-9 ask level 10 .. ask level 1, 10-19 bid level 1 .. bid level 10.
    const BOOL bBook = bWithDepth && !bBlockOrIndex && !r.m_cAuction && !bHongKong;
    const int nLevels = !bFutures && m_cQuoteLevel == 2 ? 10 : 5;
    const bool bFourAtATime = bBook && GoodsBook::Fits(r, f);
    if (bFourAtATime)
        GoodsBook::Store(r, nLevels, f, m_pnPrice, m_pxVolume);
    else if (bWithDepth)
    {
        std::fill(std::begin(m_pnPrice), std::end(m_pnPrice), 0);
        for (XInt32& x : m_pxVolume)
            x = 0;
    }
    if (!bBlockOrIndex && bWithDepth)
    {
        if (r.m_cAuction)
        {
            // The virtual matched price and volume on both sides; the unmatched volume on its
            // side's second level.
            m_pnPrice[9] = m_pnPrice[10] = GoodsScaledPrice(r.GetAskPrice(1), f);
            m_pxVolume[9] = m_pxVolume[10] = r.GetAskVolume(1);
            if (Low29(r.GetAskVolume(2)) < 1)
                m_pxVolume[11] = r.GetBidVolume(2);
            else
                m_pxVolume[8] = r.GetAskVolume(2);
        }
        else if (bHongKong)
        {
            m_nNominalPrice = GoodsScaledPrice(r.m_nNominalPrice, f);
            m_pnPrice[10] = GoodsScaledPrice(r.GetBidPrice(1), f);
            m_pnPrice[9] = GoodsScaledPrice(r.GetAskPrice(1), f);
        }
        else if (!bFourAtATime)
        {
            // The levels up to the first empty one of each side, a price held at the int range.
            for (int i = 1; i <= nLevels; ++i)
            {
                const int p = r.GetBidPrice(i);
                const XInt32 v = r.GetBidVolume(i);
                if (p == 0 || Low29(v) < 1)
                    break;
                m_pnPrice[9 + i] = GoodsScaledPrice(p, f);
                m_pxVolume[9 + i] = v;
            }
            for (int i = 1; i <= nLevels; ++i)
            {
                const int p = r.GetAskPrice(i);
                const XInt32 v = r.GetAskVolume(i);
                if (p == 0 || Low29(v) < 1)
                    break;
                m_pnPrice[10 - i] = GoodsScaledPrice(p, f);
                m_pxVolume[10 - i] = v;
            }
        }
    }

    m_cStatus = r.m_cDirection;
    m_xCurOIChange = r.m_xCurOIChange;
    m_nEarlierPrice = r.m_nEarlierPrice != 0 ? GoodsScaledPrice(r.m_nEarlierPrice, f) : m_nPreClose;

    // Hong Kong and futures records carry neither book totals nor strength nor order flow.
    const BOOL bTotals = !bHongKong && !bFutures && (m_cQuoteLevel == 2 || bBlockOrIndex);
    GoodsBookTotals(r, bTotals, *this);
    if (bHongKong || bFutures)
    {
        m_nStrength = 0;
        return;
    }
    m_nStrength = r.m_nStrength;
    m_queue.m_pFlow[0] = r.m_pFlow[0];
    m_queue.m_pFlow[1] = r.m_pFlow[1];
}

int CGoods::ApplyDynamicRecord(CBitStream& stream, CDynamicQuote* pOut)
{
    CSingleLock lock(&m_lock, TRUE);
    return ApplyDynamicRecordLocked(stream, pOut);
}

namespace
{
// What a source shows of its stock record before it is read: a reply buffer its first bits, a
// stream nothing (its records are copied whole).
inline bool GoodsFiveLevelDifferenceAt(const CBuffer& buffer)
{
    return IsFiveLevelDifferenceAt(buffer);
}
inline bool GoodsFiveLevelDifferenceAt(const CBitStream&)
{
    return false;
}
inline bool GoodsFiveLevelRecordAt(const CBuffer& buffer)
{
    return IsFiveLevelRecordAt(buffer);
}
inline bool GoodsFiveLevelRecordAt(const CBitStream&)
{
    return false;
}

// Stock records are decoded into the held record itself: a difference then changes only the
// fields that moved. A record that fails leaves the held one as it was.
// The record is copied to pOut, and pOutStamp (if any) given the goods' stamp, when it decoded.
// When pOutStamp says pOut holds the goods' record already, pOut is the copy a failure is undone
// from; otherwise the goods keep one for the decode.
// A five-level difference (the value push's usual record) changes all but the order flow until it
// has decoded, so only that is set aside for it; a five-level record that decoded leaves the flow
// cleared, which pOut then takes without reading it. (The copies of the whole record were a sixth
// of a difference's decode.)
template <typename Source>
PELVAR_FORCE_INLINE inline int GoodsApplyStockRecord(CGoods& goods, Source& source,
                                                     CDynamicQuote* pOut, UINT64* pOutStamp)
{
    const bool bFiveLevel = GoodsFiveLevelRecordAt(source);
    int nResult = 0;
    if (pOut && pOutStamp && *pOutStamp != 0 && *pOutStamp == goods.m_nDynamicStamp)
    {
        nResult = DecodeStockRecordInPlace(&goods, goods.m_dynamic, goods.m_bDynamicHeld, source);
        if (nResult < 0)
        {
            goods.m_dynamic.CopyFrom(*pOut);
            return nResult;
        }
    }
    else if (GoodsFiveLevelDifferenceAt(source))
    {
        CDynamicQuote held;
        held.CopyAllButFlowFrom(goods.m_dynamic);
        nResult = DecodeStockRecordInPlace(&goods, goods.m_dynamic, goods.m_bDynamicHeld, source);
        if (nResult < 0)
        {
            goods.m_dynamic.CopyAllButFlowFrom(held);
            return nResult;
        }
    }
    else
    {
        CDynamicQuote held;
        held.CopyFrom(goods.m_dynamic);
        nResult = DecodeStockRecordInPlace(&goods, goods.m_dynamic, goods.m_bDynamicHeld, source);
        if (nResult < 0)
        {
            goods.m_dynamic.CopyFrom(held);
            return nResult;
        }
    }
    goods.SetDynamicQuote(goods.m_dynamic, nResult == 0);
    goods.m_bDynamicHeld = TRUE;
    if (pOut)
    {
        if (bFiveLevel)
        {
            pOut->CopyAllButFlowFrom(goods.m_dynamic);
            pOut->ClearFlow();
        }
        else
            pOut->CopyFrom(goods.m_dynamic);
        if (pOutStamp)
            *pOutStamp = goods.m_nDynamicStamp;
    }
    return nResult;
}

// The caller holds the goods' lock.
PELVAR_FORCE_INLINE inline int GoodsApplyRecordLocked(CGoods& goods, CBuffer& buffer,
                                                      CDynamicQuote* pOut, UINT64* pOutStamp)
{
    if (!goods.IsHongKong() && goods.m_cMarket != MARKET_IF)
        return GoodsApplyStockRecord(goods, buffer, pOut, pOutStamp);
    CBitStream stream(&buffer);
    const int nResult = goods.ApplyDynamicRecordLocked(stream, pOut);
    if (nResult >= 0 && pOut && pOutStamp)
        *pOutStamp = goods.m_nDynamicStamp;
    return nResult;
}

int GoodsApplyRecordOf(CGoods& goods, CBuffer& buffer, CDynamicQuote* pOut, UINT64* pOutStamp,
                       BOOL bLocked)
{
    if (bLocked)
        return GoodsApplyRecordLocked(goods, buffer, pOut, pOutStamp);
    CSingleLock lock(&goods.m_lock, TRUE);
    return GoodsApplyRecordLocked(goods, buffer, pOut, pOutStamp);
}
} // namespace

int ApplyDynamicRecordOf(CGoods& goods, CBuffer& buffer, CDynamicQuote* pOut, BOOL bLocked)
{
    return GoodsApplyRecordOf(goods, buffer, pOut, nullptr, bLocked);
}

int ApplyDynamicRecordOf(CGoods& goods, CBuffer& buffer, CGoodsDynamic& row, BOOL bLocked)
{
    // A reply reader holding the lock (a value-data push, per goods) goes straight to the record.
    if (bLocked)
        return GoodsApplyRecordLocked(goods, buffer, &row.m_dynamic, &row.m_nStamp);
    return GoodsApplyRecordOf(goods, buffer, &row.m_dynamic, &row.m_nStamp, FALSE);
}

int CGoods::ApplyDynamicRecordLocked(CBitStream& stream, CDynamicQuote* pOut)
{
    if (!IsHongKong() && m_cMarket != MARKET_IF)
        return GoodsApplyStockRecord(*this, stream, pOut, nullptr);
    const CDynamicQuote* pPrev = m_bDynamicHeld ? &m_dynamic : nullptr;
    CDynamicQuote record; // each decoder clears it first
    int nResult = 0;
    if (IsHongKong())
        nResult = DecodeHKRecord(record, this, stream, pPrev);
    else
        nResult = DecodeFuturesRecord(this, pPrev, record, stream);
    if (nResult < 0)
        return nResult;
    SetDynamicQuote(record, nResult == 0);
    m_bDynamicHeld = TRUE;
    if (pOut)
        pOut->CopyFrom(record);
    return nResult;
}

void CGoods::ResetQuote()
{
    CSingleLock lock(&m_lock, TRUE);
    std::fill(std::begin(m_szPrefix), std::end(m_szPrefix), 0);
    m_cTradeState = -1;
    m_nPreClose = 0;
    m_nLimitUp = m_nLimitDown = 0;
    m_nPreSettle = 0;
    m_xPreOpenInterest = 0;
    m_nSettle = 0;
    m_nClose2 = m_nCloseWeek = m_nClose5 = 0;
    m_xAvgVolume5 = 0;
    m_xVolume4 = 0;
    m_xMainNet4 = 0;
    std::fill(std::begin(m_pcDayCount), std::end(m_pcDayCount), 0);
    m_cBuyStreak = 0;
    m_nClose10 = m_nClose20 = 0;
    m_nTradingLine = 0;
    m_nNominalPrice = 0;
    m_nOpen = m_nHigh = m_nLow = m_nLast = 0;
    m_xVolume = 0;
    m_xAmount = 0;
    m_nTradeCount = 0;
    m_xOpenInterest = 0;
    std::fill(std::begin(m_pnPrice), std::end(m_pnPrice), 0);
    for (XInt32& x : m_pxVolume)
        x = 0;
    m_nAvgBidPrice = m_nAvgAskPrice = 0;
    m_xTotalBidVolume = 0;
    m_xTotalAskVolume = 0;
    m_xInnerVolume = 0;
    m_xCurVolume = 0;
    m_cStatus = 0;
    m_xCurOIChange = 0;
    m_nEarlierPrice = 0;
    m_nStrength = 0;
    std::fill(std::begin(m_pnUpdateCount), std::end(m_pnUpdateCount), 0);
    m_queue.Clear();
    for (INT_PTR i = 0; i < m_arrData.GetSize(); ++i)
        m_arrData[i]->Load();
    if (m_pIndex)
        m_pIndex->Reset();
}

// ---------------------------------------------------------------------------------------------
// Fundamentals

void CGoods::SetJBM(const CGoodsJBM& jbm)
{
    m_jbm = jbm;
    if (m_cMarket == MARKET_SH || m_cMarket == MARKET_SZ)
        UpdateShares();
}

void CGoods::LoadJBM()
{
    if (m_cMarket != MARKET_SH && m_cMarket != MARKET_SZ)
        return;
    CSingleLock lock(&m_lock, TRUE);
    LookupJBM(GetID(), m_jbm);
    UpdateShares();
}

void CGoods::UpdateShares()
{
    m_xTotalShares = m_jbm.m_pxItems[0];
    m_xFloatShares = (m_cKind == 2 || m_cKind == 4) ? m_jbm.m_pxItems[4] : m_jbm.m_pxItems[3];
}

// ---------------------------------------------------------------------------------------------
// Order

int CGoods::Compare(const CGoods& other, int nFieldID, int nDirection) const
{
    if (nDirection == 0)
        return Compare(other, -1, 1);

    switch (nFieldID)
    {
    case -8008:
        if (m_nGrade > other.m_nGrade)
            return nDirection;
        if (m_nGrade < other.m_nGrade)
            return -nDirection;
        return Compare(other, -1, nDirection);
    case -701:
    case -702:
    case -704:
    {
        CString a, b;
        if (nFieldID == -701)
        {
            a = m_strEnglishName;
            b = other.m_strEnglishName;
        }
        else if (nFieldID == -702)
        {
            a = GetPrefix();
            b = other.GetPrefix();
        }
        else
        {
            a = GetIndustryName();
            b = other.GetIndustryName();
        }
        const int c = a.Compare(b);
        if (c > 0)
            return nDirection;
        if (c < 0)
            return -nDirection;
        return Compare(other, -1, nDirection);
    }
    case -1:
    {
        const DWORD r1 = static_cast<DWORD>(m_nRank);
        const DWORD r2 = static_cast<DWORD>(other.m_nRank);
        if (r1 != r2)
            return r1 > r2 ? nDirection : -nDirection;
        if (m_cMarket != other.m_cMarket)
            return m_cMarket > other.m_cMarket ? nDirection : -nDirection;
        if (m_dwCode != other.m_dwCode)
            return m_dwCode > other.m_dwCode ? nDirection : -nDirection;
        return 0;
    }
    default:
    {
        const INT64 v1 = GetValue(nFieldID);
        const INT64 v2 = other.GetValue(nFieldID);
        if (v1 > v2)
            return nDirection;
        if (v1 < v2)
            return -nDirection;
        return Compare(other, -1, nDirection);
    }
    }
}

// ---------------------------------------------------------------------------------------------
// Goods file record

void CGoods::Write(CBuffer& buf, int v) const
{
    buf.WriteChar(m_cQuoteLevel);
    if (v >= 10)
        buf.WriteInt(static_cast<INT32>(m_dwExtra1));
    buf.Write(m_szName, sizeof(m_szName));
    buf.WriteInt(m_nPreClose);
    buf.WriteXInt(m_xFloatShares);
    buf.WriteXInt(m_xTotalShares);
    buf.WriteInt(m_nLimitUp);
    buf.WriteInt(m_nLimitDown);
    buf.WriteInt(static_cast<INT32>(m_dwExtra2));
    buf.WriteInt(m_nClose2);
    buf.WriteInt(m_nCloseWeek);
    buf.WriteInt(m_nClose5);
    buf.WriteXInt(m_xAvgVolume5);
    buf.WriteXInt(m_xVolume4);
    if (v >= 3)
        buf.WriteXInt(m_xMainNet4);
    if (v >= 10)
        buf.WriteInt(m_nNominalPrice);
    buf.WriteInt(m_nOpen);
    buf.WriteInt(m_nHigh);
    buf.WriteInt(m_nLow);
    buf.WriteInt(m_nLast);
    buf.WriteXInt(m_xVolume);
    buf.WriteXInt(m_xAmount);
    buf.WriteInt(m_nTradeCount);
    for (int p : m_pnPrice)
        buf.WriteInt(p);
    for (const XInt32& x : m_pxVolume)
        buf.WriteXInt(x);
    buf.WriteInt(m_nAvgBidPrice);
    buf.WriteInt(m_nAvgAskPrice);
    buf.WriteXInt(m_xTotalBidVolume);
    buf.WriteXInt(m_xTotalAskVolume);
    buf.WriteXInt(m_xInnerVolume);
    buf.WriteXInt(m_xCurVolume);
    buf.WriteChar(m_cStatus);
    buf.WriteInt(m_nEarlierPrice);
    buf.WriteInt(m_nStrength);
    if (v >= 2)
        m_queue.Write(buf);
    if (v >= 11)
    {
        buf.WriteString(m_strEnglishName);
        buf.Write(m_szPrefix, sizeof(m_szPrefix));
        buf.WriteChar(m_cTradeState);
    }
    if (v >= 16)
    {
        buf.WriteShort(m_nIndustry);
        for (BYTE c : m_pcDayCount)
            buf.WriteChar(c);
        buf.WriteInt(m_nClose10);
        buf.WriteInt(m_nClose20);
    }
    if (v >= 20)
    {
        buf.WriteInt(m_nPreSettle);
        buf.WriteXInt(m_xPreOpenInterest);
        buf.WriteXInt(m_xOpenInterest);
        buf.WriteXInt(m_xCurOIChange);
    }
    if (v >= 21)
        buf.WriteInt(m_nSettle);
    if (v >= 23)
        buf.WriteChar(m_cBuyStreak);
    if (v >= 24)
        buf.WriteInt(m_nPriceFactor);
    if (v >= 25)
    {
        for (double d : m_pdScore)
            WriteDoubleLE(buf, d);
        buf.Write(m_szRating, sizeof(m_szRating));
        buf.WriteInt(m_nGrade);
    }
    if (v >= 26)
    {
        for (DWORD w : m_pdwSysBlock)
            buf.WriteInt(static_cast<INT32>(w));
    }
    if (v >= 27)
    {
        buf.WriteShort(m_nIndustry);
        buf.WriteShort(m_nRegion);
    }
    if (v >= 28)
        buf.WriteInt(m_nBarDownloadDate);
}

void CGoods::Read(CBuffer& buf, int v)
{
    // Whatever part was read, the derived fields follow the name and the fundamentals.
    struct Finish
    {
        CGoods* p;
        ~Finish()
        {
            p->Classify();
            p->BuildInitials();
            LookupJBM(p->GetID(), p->m_jbm);
            if (p->m_cMarket == MARKET_SH || p->m_cMarket == MARKET_SZ)
                p->UpdateShares();
        }
    } finish{this};

    m_cQuoteLevel = buf.ReadByte();
    if (v >= 10)
        m_dwExtra1 = buf.ReadDWord();
    buf.Read(m_szName, sizeof(m_szName));
    m_nPreClose = buf.ReadInt();
    m_xFloatShares = buf.ReadXInt();
    m_xTotalShares = buf.ReadXInt();
    m_nLimitUp = buf.ReadInt();
    m_nLimitDown = buf.ReadInt();
    m_dwExtra2 = buf.ReadDWord();
    m_nClose2 = buf.ReadInt();
    m_nCloseWeek = buf.ReadInt();
    m_nClose5 = buf.ReadInt();
    m_xAvgVolume5 = buf.ReadXInt();
    m_xVolume4 = buf.ReadXInt();
    if (v >= 3)
        m_xMainNet4 = buf.ReadXInt();
    if (v >= 10)
        m_nNominalPrice = buf.ReadInt();
    m_nOpen = buf.ReadInt();
    m_nHigh = buf.ReadInt();
    m_nLow = buf.ReadInt();
    m_nLast = buf.ReadInt();
    m_xVolume = buf.ReadXInt();
    m_xAmount = buf.ReadXInt();
    m_nTradeCount = buf.ReadInt();
    for (int& p : m_pnPrice)
        p = buf.ReadInt();
    for (XInt32& x : m_pxVolume)
        x = buf.ReadXInt();
    m_nAvgBidPrice = buf.ReadInt();
    m_nAvgAskPrice = buf.ReadInt();
    m_xTotalBidVolume = buf.ReadXInt();
    m_xTotalAskVolume = buf.ReadXInt();
    m_xInnerVolume = buf.ReadXInt();
    m_xCurVolume = buf.ReadXInt();
    m_cStatus = buf.ReadChar();
    m_nEarlierPrice = buf.ReadInt();
    m_nStrength = buf.ReadInt();
    if (v >= 2)
        m_queue.Read(buf);
    if (v >= 11)
    {
        m_strEnglishName = buf.ReadString();
        buf.Read(m_szPrefix, sizeof(m_szPrefix));
        m_cTradeState = buf.ReadChar();
    }
    if (v >= 16)
    {
        m_nIndustry = buf.ReadShort();
        for (BYTE& c : m_pcDayCount)
            c = buf.ReadByte();
        m_nClose10 = buf.ReadInt();
        m_nClose20 = buf.ReadInt();
    }
    if (v >= 20)
    {
        m_nPreSettle = buf.ReadInt();
        m_xPreOpenInterest = buf.ReadXInt();
        m_xOpenInterest = buf.ReadXInt();
        m_xCurOIChange = buf.ReadXInt();
    }
    if (v >= 21)
        m_nSettle = buf.ReadInt();
    if (v >= 23)
        m_cBuyStreak = buf.ReadByte();
    if (v >= 24)
        m_nPriceFactor = buf.ReadInt();
    if (v >= 25)
    {
        for (double& d : m_pdScore)
            d = ReadDoubleLE(buf);
        buf.Read(m_szRating, sizeof(m_szRating));
        m_nGrade = buf.ReadInt();
    }
    if (v >= 26)
    {
        for (DWORD& w : m_pdwSysBlock)
            w = buf.ReadDWord();
    }
    if (v >= 27)
    {
        m_nIndustry = buf.ReadShort();
        m_nRegion = buf.ReadShort();
    }
    if (v >= 28)
        m_nBarDownloadDate = buf.ReadInt();
}

// ---------------------------------------------------------------------------------------------
// Per-goods indicator parameters

CString CGoods::GetToolParamPath() const
{
    // Built from the numbers only: nothing the server sends (names, texts) reaches the path.
    CString strPath;
    strPath.Format("%sSelf\\%s\\Tool\\%06d.par", GetAppPath(), GetMarketFolder(m_cMarket),
                   static_cast<int>(m_dwCode % 1000000));
    return strPath;
}

void CGoods::AddRefToolParam()
{
    if (m_nParamUse < 1)
        ReadParamFile(GetToolParamPath(), m_arrParam);
    ++m_nParamUse;
}

void CGoods::ReleaseToolParam()
{
    --m_nParamUse;
    if (m_nParamUse > 0)
        return;
    m_nParamUse = 0;
    WriteParamList();
}

void CGoods::WriteParamList() const
{
    if (m_arrParam.GetSize() > 0)
        WriteParamFile(GetToolParamPath(), m_arrParam);
}
