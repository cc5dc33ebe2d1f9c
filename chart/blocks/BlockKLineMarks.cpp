// The K-line block's marks over the price pane: news, report and ex-rights marks, big events,
// trade plans and the positions chart's trade days, rebuilt from their data and laid out with
// the price pane.
#include "chart/blocks/BlockKLine.h"

#include "chart/overlays/OverlayCQ.h"
#include "chart/overlays/OverlayMine.h"
#include "core/base/SystemInfo.h"
#include "core/goods/FHSP.h"

namespace blockklinemarks
{

bool Contains(const CString& str, const char* pszWord)
{
    return str.Find(pszWord) >= 0;
}

// The report kind from the words of a title, the first rule that applies winning; -1 keeps the
// mark's own kind.
int ReportKind(const CString& strTitle)
{
    const bool bQuarter = Contains(strTitle, "季报") || Contains(strTitle, "季度报告");
    const bool bHalf = Contains(strTitle, "半年报");
    CString strRest = strTitle;
    strRest.Replace("半年报", "");
    const bool bYear = Contains(strRest, "年报") || Contains(strTitle, "年度报告");
    if (bQuarter && bHalf)
        return REPORT_QUARTER_HALF;
    if (bQuarter && bYear)
        return REPORT_QUARTER_YEAR;
    if (bHalf)
        return REPORT_HALF;
    if (bYear)
        return REPORT_YEAR;
    if (bQuarter)
        return REPORT_QUARTER;
    return -1;
}

// Goods without report marks: the two indexes and goods of the 5500xxx range.
bool TakesReports(DWORD dwGoodsID)
{
    return dwGoodsID / 1000 != 0 && dwGoodsID / 10000 != 139 && dwGoodsID / 1000 != 5500;
}

} // namespace blockklinemarks

void CBlockKLine::LayoutMarks()
{
    CRect rc(m_rcChart);
    if (CChartPane* pMain = GetMainPane())
        rc = pMain->m_axePrice.m_rcPlot;
    for (COverlayItemManager* pManager :
         {&m_newsMarks, &m_tradePlanMarks, static_cast<COverlayItemManager*>(&m_eventMarks),
          &m_positionMarks})
        pManager->Layout(rc);
}

void CBlockKLine::RebuildMarks()
{
    if (!::IsWindow(m_hWnd))
        return;
    m_newsMarks.Clear();
    m_eventMarks.Clear();
    const bool bDayBars = m_nDataType == 4 && m_nPeriod == 1;
    if (m_nChartType == 0 && bDayBars)
    {
        for (INT_PTR i = 0; i < m_arrNews.GetSize(); ++i)
        {
            const news::CNewsTitle& title = m_arrNews[i];
            const auto dwTime = static_cast<MINUTEKEY>(title.m_nDate);
            if (auto* pMine =
                    static_cast<COverlayMine*>(m_newsMarks.CreateItem(dwTime, OVERLAY_MINE)))
            {
                pMine->m_title = title;
                pMine->m_dwTime = dwTime;
            }
            if (blockklinemarks::TakesReports(m_dwGoodsID) &&
                blockklinemarks::Contains(title.m_strTitle, "公布"))
            {
                if (auto* pReport = static_cast<COverlayReport*>(
                        m_newsMarks.CreateItem(dwTime, OVERLAY_REPORT)))
                {
                    pReport->m_title = title;
                    pReport->m_dwTime = dwTime;
                    const int nKind = blockklinemarks::ReportKind(title.m_strTitle);
                    if (nKind >= 0)
                        pReport->m_nReportKind = nKind;
                }
            }
        }
    }
    CSortArray<CFHSP> arrFHSP;
    GetFHSPList(m_dwGoodsID, arrFHSP);
    const auto dwTradeDate = static_cast<DWORD>(CSystemInfo::GetInstance().m_nCurDate);
    for (INT_PTR i = 0; i < arrFHSP.GetSize(); ++i)
    {
        const CFHSP& record = arrFHSP[i];
        const DWORD d = record.m_dwDate;
        if (m_nDataType == 3 && d < 20100101)
            continue;
        if (dwTradeDate != 0 && d > dwTradeDate)
            continue;
        const MINUTEKEY dwTime = m_nDataType == 3 ? static_cast<MINUTEKEY>(d % 1000000) * 10000 : d;
        if (auto* pMark = static_cast<COverlayCQ*>(m_newsMarks.CreateItem(dwTime, OVERLAY_CQ)))
        {
            pMark->m_dwTime = dwTime;
            pMark->AddRecord(record);
        }
    }
    if (m_nChartType == 9 && bDayBars)
    {
        m_positionMarks.Clear();
        std::vector<CUserTradeData> arrTrades;
        if (CDataUserTrade* pTrades = CDataUserTrade::GetInstance())
            pTrades->GetTrades(m_dwGoodsID, arrTrades);
        for (const CUserTradeData& trade : arrTrades)
        {
            const auto dwTime = static_cast<MINUTEKEY>(trade.m_nDate);
            if (auto* pMark = static_cast<COverlayChiCang*>(
                    m_positionMarks.CreateItem(dwTime, OVERLAY_CHICANG)))
            {
                pMark->m_dwTime = dwTime;
                pMark->AddTrade(trade);
            }
        }
    }
    LayoutMarks();
}

void CBlockKLine::RebuildTradePlanMarks()
{
    if (!::IsWindow(m_hWnd))
        return;
    // The trade plans' own marks come with the trade-plan library; until then the list stays
    // empty and so does the margin it would keep.
    m_tradePlanMarks.Clear();
    m_nTradePlanMargin = 0;
}
