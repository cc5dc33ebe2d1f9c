/*
 * Turns the buy and sell amounts in a goods' shared day bars into one net inflow per day.
 * RequestData lets go of the series held before, takes the one for the goods asked and either
 * calls the listener at once or sends a request and leaves that call to the series. The listener
 * passes the series on to GetData, which fills m_arrFlows by date. Both methods share m_pData, so
 * GetData accepts only the series taken last.
 */
#include "core/series/MajorCapitalFlows.h"

#include "core/goods/Data.h"
#include "core/series/DayData.h"
#include "core/base/Debugger.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "platform/win/mfc/Wnd.h"
#include "platform/wqc/Network.h"

#include <algorithm>
#include <cstdint>

namespace
{

// The keys of the shared day-bar series the flows are made of.
constexpr int kBarPeriod = 1;
constexpr int kBarAdjust = 2;
constexpr DWORD kBarOnline = 1;

// Flow groups of a period bar: buy volumes, sell volumes, buy amounts, sell amounts, each of
// order classes 1 to 3.
constexpr int kBuyAmount = 6;
constexpr int kSellAmount = 9;

// Reads entries 7 and 8 as buys and 10 and 11 as sells. Buys of 3,000,000 and 1,000,000 against
// sells of 2,500,000 and 500,000 give 1,000,000 / 10000 = 100; a negative result is a net outflow.
double NetInflow(const CFDay& bar)
{
    // Classes 2 and 3 are the last two of each group of three.
    const double buy = bar.m_pdFlow[kBuyAmount + 1] + bar.m_pdFlow[kBuyAmount + 2];
    const double sell = bar.m_pdFlow[kSellAmount + 1] + bar.m_pdFlow[kSellAmount + 2];
    return (buy - sell) / 10000;
}

// A series as the log shows it: the low word of its address.
unsigned LogID(const void* p)
{
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(p));
}

} // namespace

CMajorCapitalFlows::CMajorCapitalFlows(CWnd* pOwner, int nDays) : m_pOwner(pOwner), m_nDays(nDays)
{
}

CMajorCapitalFlows::~CMajorCapitalFlows()
{
    m_arrFlows.RemoveAll();
    ReleaseSeries();
}

void CMajorCapitalFlows::ReleaseSeries()
{
    // The member is cleared before the calls on the series, so a second call, as from the
    // destructor after an explicit release, finds null and does not release twice.
    CData* p = m_pData;
    if (!p)
        return;
    m_pData = nullptr;
    p->RemoveDataListener(m_pListener);
    p->Release();
}

BOOL CMajorCapitalFlows::RequestData(DWORD dwGoodsID, IDataListener* pListener)
{
    INetwork** ppNetwork = GetDSNetworkSlot();
    if (!*ppNetwork)
        *ppNetwork = INetwork::CreateNetwork(1);
    // This exit still keeps the series held before; the FALSE exits further down come after it was
    // released.
    if (!*ppNetwork || (*ppNetwork)->GetState() != WQC_STATE_CONNECTED)
        return FALSE;
    ReleaseSeries();
    // The new listener may be stored only after ReleaseSeries, which needs the old pointer to take
    // it off the old series.
    m_pListener = pListener;
    if (m_nDays <= 0)
        return FALSE;
    CGoods* pGoods = GetGoodsTable()->GetGoods(dwGoodsID, FALSE);
    if (!pGoods)
        return FALSE;
    m_pData = pGoods->GetData(DATA_TYPE_DAY_BARS, kBarPeriod, kBarAdjust, kBarOnline);
    if (!m_pData)
        return FALSE;
    const int nCurDate = CSystemInfo::GetInstance().m_nCurDate;
    // The bars held for the goods asked last are current only while their download date is
    // today's: on a new trading day the same goods asks again.
    const bool bCurrent = pGoods->m_nBarDownloadDate == nCurDate;
    const bool bSameGoods = m_nGoodsID == static_cast<int>(dwGoodsID);
    // The same goods with current bars is answered from two bars on, even below m_nDays. With
    // m_nDays of 20 and a goods that has only 5 bars, the first call asks the server and later
    // calls that day do not ask again.
    if (!(bSameGoods && bCurrent && m_pData->GetReadyCount() >= 2))
    {
        m_nGoodsID = static_cast<int>(dwGoodsID);
        if (!bCurrent || m_pData->GetReadyCount() < m_nDays)
        {
            // The listener is added before the request goes out, so that the reply cannot arrive
            // unheard.
            m_pData->AddDataListener(pListener);
            m_pData->RequestFrom(-m_nDays, TRUE);
            return TRUE;
        }
    }
    if (pListener)
    {
        CDebugger::GetInstance().Log(
            1, "CMajorCapitalFlows::RequestData: not request gsid=%d(%d) (%X)[%d-%d]<%d:%d>\r\n",
            m_nGoodsID, static_cast<int>(dwGoodsID), LogID(m_pData), pGoods->m_nBarDownloadDate,
            nCurDate, m_pData->GetReadyCount(), m_nDays);
        // This call runs inside RequestData, so the listener may enter GetData before the caller
        // sees TRUE; m_pData is already set for it.
        pListener->OnDataUpdate(m_pData);
    }
    return TRUE;
}

BOOL CMajorCapitalFlows::GetData(CData* pData)
{
    if (!m_pData || pData != m_pData || !m_pOwner || !::IsWindow(m_pOwner->GetSafeHwnd()))
    {
        CDebugger::GetInstance().Log(1, "CMajorCapitalFlows::GetData: <fail> gsid=%d (%X,%X)\r\n",
                                     m_nGoodsID, LogID(pData), LogID(m_pData));
        return FALSE;
    }
    // The cast holds because RequestData fills m_pData only with series of type
    // DATA_TYPE_DAY_BARS.
    auto* pBars = static_cast<CNewDayData*>(m_pData);
    const int n = pBars->GetReadyCount();
    if (n <= 0)
    {
        CDebugger::GetInstance().Log(1,
                                     "CMajorCapitalFlows::GetData: gsid=%d, reqday=%d, dat=%X\r\n",
                                     m_nGoodsID, n, LogID(pData));
        return FALSE;
    }
    for (int i = n - 1; i >= std::max(n - 10, 0); --i)
        CDebugger::GetInstance().Log(
            1, "CMajorCapitalFlows::GetData: gsid=%d, reqday=%d, dat=%X [%d,%d]\r\n", m_nGoodsID, n,
            LogID(pData), i, static_cast<int>(pBars->m_arrFDay[i].m_dwTime));
    // With 250 bars and m_nDays of 20 the window starts at bar 230; with 12 bars it starts at 0
    // and has 12 days.
    const int nFirst = n > m_nDays ? n - m_nDays : 0;
    if (m_arrFlows.GetSize() != n - nFirst)
        m_arrFlows.RemoveAll();
    for (int i = nFirst; i < n; ++i)
    {
        const CFDay& bar = pBars->m_arrFDay[i];
        CMajorCapitalInOut day;
        day.m_dwDate = bar.m_dwTime;
        day.m_dNetInflow = NetInflow(bar);
        INT_PTR at = -1;
        for (INT_PTR k = 0; k < m_arrFlows.GetSize(); ++k)
            if (m_arrFlows[k].m_dwDate == day.m_dwDate)
            {
                at = k;
                break;
            }
        if (at >= 0)
            m_arrFlows[at] = day;
        else if (m_arrFlows.GetSize() < m_nDays)
            m_arrFlows.Add(day);
        else
            break;
    }
    return TRUE;
}
