// CGoods: handing out the data series of a goods, of the kinds this folder defines. The goods
// record takes them back itself (CGoods::ReleaseData).
#include "core/goods/Data.h"
#include "core/series/DayData.h"
#include "core/goods/Goods.h"
#include "core/series/Level2Data.h"
#include "core/series/MinuteData.h"
#include "core/series/PVData.h"
#include "core/series/QueueMatrixData.h"

#include <new>

namespace
{

// A new series object of the type; null for types without a series class.
CData* NewData(int nType)
{
    // A failed allocation ends as null just like an unknown type, so callers need a single test.
    try
    {
        switch (nType)
        {
        case DATA_TYPE_MINUTE:
            return new CMinuteData;
        case DATA_TYPE_MINUTE_BARS:
        case DATA_TYPE_DAY_BARS:
            // Minute and day bars share one class; the m_sDataType that SetKeys stores is what
            // tells them apart.
            return new CNewDayData;
        case DATA_TYPE_LONG_DAY:
            return new CLongDayData;
        case DATA_TYPE_LONG_MIN1:
            return new CLongMin1Data;
        case DATA_TYPE_LONG_MIN5:
            return new CLongMin5Data;
        case DATA_TYPE_MULTI_HIS_MINUTE:
            return new CMultiHisMinData;
        case DATA_TYPE_TRADE:
            return new CTradeData;
        case DATA_TYPE_TICK:
            return new CBargainData;
        case DATA_TYPE_ORDER:
            return new COrderData;
        case DATA_TYPE_PV:
            return new CPVData;
        case DATA_TYPE_QUEUE:
            return new CQueueMatrixData;
        case DATA_TYPE_REVIEW:
            return new CReviewData;
        default:
            return nullptr;
        }
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

// Runs before Load in every maker below, because loading depends on the keys: CListData::Load, for
// one, gives up without m_pGoods. The narrowing casts are the same ones GetData compares with, so
// a stored key matches the arguments it was made from.
void SetKeys(CData* pData, CGoods* pGoods, int nType, int nPeriod, int nAdjust, DWORD dwOnline)
{
    pData->m_pGoods = pGoods;
    pData->m_sDataType = static_cast<short>(nType);
    pData->m_sPeriod = static_cast<short>(nPeriod);
    pData->m_cAdjust = static_cast<signed char>(nAdjust);
    pData->m_dwOnline = dwOnline;
}

} // namespace

// Hands out a shared series: callers with the same type, period, adjustment and online value get
// the same object, and a difference in any of the four makes another one. Each successful call
// adds a reference that the caller gives back with Release.
CData* CGoods::GetData(int nType, int nPeriod, int nAdjust, DWORD dwOnline)
{
    for (INT_PTR i = 0; i < m_arrData.GetSize(); ++i)
    {
        CData* p = m_arrData[i];
        if (p->m_sDataType == static_cast<short>(nType) &&
            p->m_sPeriod == static_cast<short>(nPeriod) &&
            p->m_cAdjust == static_cast<signed char>(nAdjust) && p->m_dwOnline == dwOnline)
        {
            ++p->m_nRef;
            return p;
        }
    }
    // Tested after the search, so a series of this type already in the array would still be handed
    // out.
    if (nType == DATA_TYPE_HIS_MINUTE)
        return nullptr; // one past day is made on demand only
    CData* p = NewData(nType);
    if (!p)
        return nullptr;
    SetKeys(p, this, nType, nPeriod, nAdjust, dwOnline);
    p->Load();
    p->m_nRef = 1;
    // The series joins the array only once its keys are set and it has loaded, so a later search
    // finds it ready.
    m_arrData.Add(p);
    return p;
}

// Makes a private series: it is not entered in m_arrData, so GetData does not find it and
// PushTodayBar does not update it. The caller holds its one reference, as BuildPeriodBars does for
// the length of a copy.
CData* CGoods::CreateData(int nType, CGoods* pGoods, int nPeriod, int nAdjust)
{
    // A narrower list than NewData's: the trade, order and one-minute long series, among others,
    // are refused here although NewData could make them.
    switch (nType)
    {
    case DATA_TYPE_MINUTE:
    case DATA_TYPE_MINUTE_BARS:
    case DATA_TYPE_DAY_BARS:
    case DATA_TYPE_TICK:
    case DATA_TYPE_REVIEW:
    case DATA_TYPE_LONG_DAY:
    case DATA_TYPE_LONG_MIN5:
        break;
    default:
        return nullptr;
    }
    CData* p = NewData(nType);
    if (!p)
        return nullptr;
    SetKeys(p, pGoods, nType, nPeriod, nAdjust, 0);
    p->Load();
    p->m_nRef = 1;
    return p;
}

CData* CGoods::CreateHisMinData(CGoods* pGoods, DWORD dwDate)
{
    CHisMinData* p = nullptr;
    try
    {
        p = new CHisMinData;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
    SetKeys(p, pGoods, DATA_TYPE_HIS_MINUTE, 0, 0, 1);
    // The date belongs to the keys of a single past day, so it is set before Load like the others.
    p->m_dwDate = dwDate;
    p->Load();
    p->m_nRef = 1;
    return p;
}
