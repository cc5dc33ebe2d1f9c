/*
 * The formula engine's requests are answered from goods objects: quotes, finance values, bars of
 * other periods and parameter values. The indicator holds a tool-parameter reference on its
 * attached goods, taken in Attach and given back when the goods is replaced or the indicator
 * destroyed. Requests that name a goods by id go through FindGoods, which tries the attached
 * goods, then the last one found, then the table. Bars are copied in both directions, so engine
 * and core do not share bar memory.
 */
#include "chart/indicators/QNInd.h"

#include "chart/indicators/NewExpReader.h"
#include "chart/indicators/QNIndClass.h"
#include "core/base/SystemInfo.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/goods/GoodsTable.h"
#include "core/goods/Data.h"
#include "core/series/DayData.h"
#include "core/series/DayRecord.h"
#include "core/goods/TradingMinutes.h"
#include "platform/tavix/BarRecord.h"

#include <cstddef>
#include <cstring>
#include <vector>

// The engine reads day bars as 180-byte records; the core's CFDay holds the same fields at the
// same offsets and is padded to 184 bytes in memory, so bars cross over record by record.
static_assert(offsetof(CFDay, m_dwTime) == 0);
static_assert(offsetof(CFDay, m_dwCount) == 4);
static_assert(offsetof(CFDay, m_dOpen) == 8);
static_assert(offsetof(CFDay, m_dHigh) == 16);
static_assert(offsetof(CFDay, m_dLow) == 24);
static_assert(offsetof(CFDay, m_dClose) == 32);
static_assert(offsetof(CFDay, m_dAmount) == 40);
static_assert(offsetof(CFDay, m_dVolume) == 48);
static_assert(offsetof(CFDay, m_sValueD) + sizeof(short) == tavix::kDayBarSize);
static_assert(sizeof(CFDay) >= tavix::kDayBarSize);

namespace qnind
{

// GetDynaValue's index to quote field id, from index 3 on; -9999 names no field.
constexpr int kNoField = -9999;
constexpr int kDynaFields[] = {
    0,     1,    2,    3,    4,    500, 507,  501, -101, -120,  -145,  // 3-13
    -140,  -180, -502, -160, 502,  503, 6,    7,   506,  -500,  -141,  // 14-24
    611,   612,  613,  111,  112,  113, 610,  609, 608,  110,   109,   // 25-35
    108,   -162, 509,  -161, -102, 614, 114,  607, 107,  -9999, -9999, // 36-46
    -9999, 615,  115,  606,  106,  5,   -501, 8,   9,    -601,  -602,  // 47-57
    -164,                                                              // 58
};
constexpr int kFirstDynaIndex = 3;

bool IsBarType(int nDataType)
{
    return nDataType == DATA_TYPE_MINUTE_BARS || nDataType == DATA_TYPE_DAY_BARS;
}

// An engine array of period bars (the first 180 bytes of each CFDay).
void* CopyToEngine(const CFDay* pBars, int nCount, short nDataType)
{
    void* p = CQNIndBase::AllocBarArray(nCount, nDataType);
    if (!p)
        return nullptr;
    auto* pOut = static_cast<BYTE*>(p);
    // The two strides differ: with 184-byte core records, bar 2 starts at byte 368 there but at
    // byte 360 in the engine's array. One copy of the whole block would shift the bars from the
    // second on.
    for (int i = 0; i < nCount; ++i)
        std::memcpy(pOut + static_cast<size_t>(i) * tavix::kDayBarSize, &pBars[i],
                    tavix::kDayBarSize);
    return p;
}

} // namespace qnind

CQNInd::CQNInd(const CQNInd& other)
    : CQNIndBase(other), m_nCacheID(other.m_nCacheID), m_pCacheGoods(other.m_pCacheGoods)
{
    // The copy takes a reference of its own, because its destructor gives one back.
    Attach(other.m_pGoods);
}

CQNInd& CQNInd::operator=(const CQNInd& other)
{
    if (this == &other)
        return *this;
    CQNIndBase::operator=(other);
    // The new use first: the old and the new goods may be the same.
    CGoods* pOld = m_pGoods;
    m_pGoods = nullptr;
    Attach(other.m_pGoods);
    if (pOld)
        pOld->ReleaseToolParam();
    m_nCacheID = other.m_nCacheID;
    m_pCacheGoods = other.m_pCacheGoods;
    return *this;
}

CQNInd::~CQNInd()
{
    if (m_pGoods)
        m_pGoods->ReleaseToolParam();
    m_pGoods = nullptr;
}

// Overwrites the pointer without releasing the goods held before; a caller that replaces one must
// release it itself. Null is allowed and leaves the indicator unattached.
void CQNInd::Attach(CGoods* pGoods)
{
    m_pGoods = pGoods;
    if (m_pGoods)
        m_pGoods->AddRefToolParam();
}

CGoods* CQNInd::FindGoods(int nGoodsID)
{
    if (m_pGoods && m_pGoods->GetID() == static_cast<DWORD>(nGoodsID))
        return m_pGoods;
    if (m_pCacheGoods && m_nCacheID == nGoodsID)
        return m_pCacheGoods;
    CGoods* pGoods = GetGoodsTable()->GetGoods(static_cast<DWORD>(nGoodsID), FALSE);
    // A miss is not remembered: the earlier cache entry stays, and the next request for the
    // unknown id searches the table again.
    if (pGoods)
    {
        m_nCacheID = nGoodsID;
        m_pCacheGoods = pGoods;
    }
    return pGoods;
}

void CQNInd::SetStockID(int nGoodsID)
{
    m_nGoodsID = nGoodsID;
    CGoods* pGoods = GetGoodsTable()->GetGoods(static_cast<DWORD>(nGoodsID), FALSE);
    // With the same goods the reference already held stays, so nothing is counted twice. For an id
    // the table does not have, the old goods is released and the indicator ends up unattached,
    // though m_nGoodsID keeps the new id.
    if (pGoods == m_pGoods)
        return;
    if (m_pGoods)
        m_pGoods->ReleaseToolParam();
    Attach(pGoods);
}

int CQNInd::GetDynaFieldID(int nIndex)
{
    using namespace qnind;
    // The table starts at index 3, so index 9 reads entry 6, which is 507. It ends at 58; the
    // switch adds single indices beyond it, of which 87 to 90 give the same fields as 20, 21, 18
    // and 19.
    const int nTable = static_cast<int>(std::size(kDynaFields));
    if (nIndex >= kFirstDynaIndex && nIndex < kFirstDynaIndex + nTable)
        return kDynaFields[nIndex - kFirstDynaIndex];
    switch (nIndex)
    {
    case 66:
        return -201;
    case 67:
        return -202;
    case 68:
        return -203;
    case 87:
        return 6;
    case 88:
        return 7;
    case 89:
        return 502;
    case 90:
        return 503;
    default:
        return kNoField;
    }
}

double CQNInd::GetDynaValue(int nGoodsID, int nIndex)
{
    CGoods* pGoods = FindGoods(nGoodsID);
    if (!pGoods)
        return 0;
    return pGoods->GetDoubleValue(GetDynaFieldID(nIndex));
}

double CQNInd::GetFinValue(int nGoodsID, int nItem)
{
    CGoods* pGoods = FindGoods(nGoodsID);
    return pGoods ? pGoods->m_jbm.GetFinanceValue(nItem) : 0;
}

BYTE CQNInd::GetStockKind(int nGoodsID)
{
    CGoods* pGoods = FindGoods(nGoodsID);
    return pGoods ? pGoods->m_cKind : 10;
}

int CQNInd::GetMinuteIndex(int nGoodsID, DWORD dwTime)
{
    // The time is packed as two digits each of year, month, day, hour and minute. 2401020935
    // divided by 10000 is 240102, which becomes 20240102; the remainder 935 is the time of day. A
    // day other than the value date gives 0, and the added 1 makes the index count from 1.
    const DWORD dwDate = dwTime / 10000 + 20000000;
    if (dwDate != static_cast<DWORD>(CSystemInfo::GetInstance().m_nValueDate))
        return 0;
    return TimeToMinuteIndex(static_cast<int>(dwTime % 10000), nGoodsID / 1000000) + 1;
}

double CQNInd::GetLimitRatio(int nGoodsID)
{
    CGoods* pGoods = FindGoods(nGoodsID);
    // An unknown goods counts as having a ratio of 0.1, not 0.
    return pGoods ? pGoods->m_dLimitRatio : 0.1;
}

int CQNInd::IsStockExist(int nGoodsID)
{
    return FindGoods(nGoodsID) ? 1 : 0;
}

void CQNInd::GetPeriodData(short nDataType, short nPeriod, void*& pBars, int& nCount)
{
    using namespace qnind;
    // On this return pBars and nCount keep what the caller put in them.
    if (!IsBarType(m_nDataType) || !IsBarType(nDataType) || !m_pGoods)
        return;
    // The indicator's own bars as the core's records (only bars of the same kind are merged).
    std::vector<CFDay> own;
    // A null bar array counts as no bars, whatever m_nBarCount says; the build is still called,
    // with a null pointer.
    const int nOwn = m_pBars ? m_nBarCount : 0;
    if (nOwn > 0)
    {
        own.resize(static_cast<size_t>(nOwn));
        const auto* pIn = static_cast<const BYTE*>(m_pBars);
        for (int i = 0; i < nOwn; ++i)
            std::memcpy(static_cast<void*>(&own[static_cast<size_t>(i)]),
                        pIn + static_cast<size_t>(i) * tavix::kDayBarSize, tavix::kDayBarSize);
    }
    std::vector<CFDay> made;
    const int nMade =
        m_pGoods->BuildPeriodBars(nOwn, m_nDataType, own.empty() ? nullptr : own.data(),
                                  m_nFirstIndex, m_nEndIndex, made, nDataType, nPeriod);
    pBars = nMade > 0 ? CopyToEngine(made.data(), nMade, nDataType) : nullptr;
    // The count follows the pointer: if the engine array could not be allocated, both say that
    // there are no bars.
    nCount = pBars ? nMade : 0;
}

void CQNInd::GetStockData(int nGoodsID, short nDataType, short nPeriod, void*& pBars, int& nCount)
{
    using namespace qnind;
    if (!IsBarType(nDataType))
        return;
    CGoods* pGoods = FindGoods(nGoodsID);
    if (!pGoods)
        return;
    // From here on nCount tells whether bars were delivered; pBars is written only when the data
    // holds some.
    nCount = 0;
    CData* pData = CGoods::CreateData(nDataType, pGoods, nPeriod, FHSP_MODE_BACKWARD);
    if (!pData)
        return;
    // The cast relies on CreateData making a CNewDayData for the two bar types, which the test at
    // the top lets through.
    const CSortArray<CFDay>& bars = static_cast<CNewDayData*>(pData)->m_arrFDay;
    const int n = static_cast<int>(bars.GetSize());
    if (n > 0)
    {
        pBars = CopyToEngine(bars.GetData(), n, nDataType);
        nCount = pBars ? n : 0;
    }
    // Released after the copy, since bars refers to an array inside the data object.
    pData->Release();
}

CNewExpReaderBase* CQNInd::NewExpReader()
{
    return new CNewExpReader;
}

void CQNInd::MakeParamKey(int nIndex, CParamValue& key) const
{
    // A user group's id is negated, so user group 5 is stored as -5 and does not meet built-in
    // group 5. Data type and period are part of the key, so one parameter can have different
    // values per period.
    key.m_nID = m_bUser ? static_cast<short>(-m_Group.m_nID) : m_Group.m_nID;
    key.m_strIndName = m_strName;
    key.m_strParamName = m_aParam[nIndex].m_strName;
    key.m_nDataType = m_nDataType;
    key.m_nPeriod = m_nPeriod;
    key.m_dValue = 0;
}

double CQNInd::GetParamValue(int nIndex)
{
    if (nIndex < 0 || nIndex >= m_aParam.GetSize())
        return 0;
    const CQNParam& param = m_aParam[nIndex];
    // A fixed parameter is answered before the lists are searched, so a stored value cannot
    // override it.
    if (param.m_bFixed)
        return param.m_dValue;
    CParamValue key;
    MakeParamKey(nIndex, key);
    // The value stored with the goods comes first, then the library's, then the formula's default.
    if (m_pGoods)
    {
        const int i = m_pGoods->m_arrParam.Find(key);
        if (i >= 0)
            return m_pGoods->m_arrParam[i].m_dValue;
    }
    const CSortArray<CParamValue>& library = CQNIndClass::GetInstance().m_arrParamValue;
    const int i = library.Find(key);
    if (i >= 0)
        return library[i].m_dValue;
    return param.m_dDefault;
}

void CQNInd::StoreParamValue(int nIndex, double dValue)
{
    // Without an attached goods there is no list to store in, and the value is dropped. The
    // library's list is not touched, so other goods keep their values.
    if (nIndex < 0 || nIndex >= m_aParam.GetSize() || !m_pGoods)
        return;
    CParamValue key;
    MakeParamKey(nIndex, key);
    CSortArray<CParamValue>& list = m_pGoods->m_arrParam;
    const int i = list.Find(key);
    if (i >= 0)
    {
        list[i].m_dValue = dValue;
        return;
    }
    key.m_dValue = dValue;
    list.Add(key);
}

double CQNInd::GetCapital(int nGoodsID)
{
    CGoods* pGoods = FindGoods(nGoodsID);
    if (!pGoods)
        return 0;
    // Two divisions follow each other: a field value of 2000000 with a volume unit of 100 gives
    // 20000 and then 200.
    return pGoods->GetDoubleValue(505) / 100 / GetVolumeUnit(static_cast<DWORD>(nGoodsID));
}
