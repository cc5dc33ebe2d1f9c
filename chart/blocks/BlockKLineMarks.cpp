// The K-line block's marks over the price pane: news, report and ex-rights marks, big events,
// trade plans and the positions chart's trade days, rebuilt from their data and laid out with
// the price pane.
#include "chart/blocks/BlockKLine.h"

#include "chart/blocks/TipMulti.h"
#include "chart/overlays/OverlayCQ.h"
#include "chart/overlays/OverlayMine.h"
#include "chart/overlays/OverlayTradePlan.h"
#include "trade/TradePlanManager.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/goods/FHSP.h"
#include "core/news/NewsContent.h"
#include "core/text/TextRoutines.h"
#include "trade/DataUserTrade.h"
#include "ui/dialogs/DlgNewsContent.h"
#include "ui/popups/FloatTipSet.h"
#include "ui/xml/ButtonUI.h"

namespace blockklinemarks
{

// Find gives the byte position of the word, so a title that begins with it returns 0 and still
// counts. Only a negative result means the word is absent. The comparison is case-sensitive.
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
    // "半年报" itself contains "年报", so the half-year word is cut out before the year test.
    // "2023年半年报" leaves "2023年", bYear stays false and the result is REPORT_HALF; without the cut
    // it would look like a title naming both reports.
    CString strRest = strTitle;
    strRest.Replace("半年报", "");
    const bool bYear = Contains(strRest, "年报") || Contains(strTitle, "年度报告");
    // The two combined kinds must be tested before the single ones. A title with both "季报" and
    // "年报" would otherwise end at REPORT_YEAR and lose its quarter.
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
    // Integer division picks whole ranges: IDs below 1000 give 0, and 1399001 / 10000 gives 139,
    // which takes out all of 1390000 to 1399999. In the same way 5500123 / 1000 gives 5500.
    return dwGoodsID / 1000 != 0 && dwGoodsID / 10000 != 139 && dwGoodsID / 1000 != 5500;
}

// A shares: Shanghai 600000 to 700000, Shenzhen goods of 1000000 and 1300000.
bool IsAShare(DWORD dwGoodsID)
{
    // Both ends of the Shanghai range are included. The divisions cover 1000000 to 1009999 and
    // 1300000 to 1309999; 1300750 / 10000 gives 130 and passes.
    return (dwGoodsID >= 600000 && dwGoodsID <= 700000) || dwGoodsID / 10000 == 100 ||
           dwGoodsID / 10000 == 130;
}

// Report titles among the big events get no mark: the report marks show them.
bool IsReportTitle(const CString& strTitle)
{
    // "公布" is in the list too. It is the word by which RebuildMarks gives a news title its report
    // mark, so such an event would otherwise be shown twice.
    for (const char* pszWord : {"季报", "半年报", "年报", "季度报告", "年度报告", "公布"})
        if (Contains(strTitle, pszWord))
            return true;
    return false;
}

} // namespace blockklinemarks

void CBlockKLine::LayoutMarks()
{
    // The whole chart rectangle serves as the fallback while there is no main pane.
    CRect rc(m_rcChart);
    if (CChartPane* pMain = GetMainPane())
        rc = pMain->m_axePrice.m_rcPlot;
    // A braced list needs a single element type, so the event manager is cast to its base pointer.
    // A manager added to the block has to join this list or its marks are never placed here.
    for (COverlayItemManager* pManager :
         {&m_newsMarks, &m_tradePlanMarks, static_cast<COverlayItemManager*>(&m_eventMarks),
          &m_positionMarks})
        pManager->Layout(rc);
}

// Rebuilds from the arrays the block already holds, from the ex-rights records and from the stored
// trades; no news is requested here. The key passed to CreateItem decides the bar a mark belongs
// to, so it has to be in the form the current bars use. Trade plans have their own rebuild.
void CBlockKLine::RebuildMarks()
{
    if (!::IsWindow(m_hWnd))
        return;
    m_newsMarks.Clear();
    m_eventMarks.Clear();
    // Data type 4 with period 1 is the daily chart, the pair PeriodCaption names "日K". News,
    // events and trades carry plain dates and are placed only there.
    const bool bDayBars = m_nDataType == 4 && m_nPeriod == 1;
    if (m_nChartType == 0 && bDayBars)
    {
        for (INT_PTR i = 0; i < m_arrNews.GetSize(); ++i)
        {
            const news::CNewsTitle& title = m_arrNews[i];
            const auto dwTime = static_cast<MINUTEKEY>(title.m_nDate);
            // CreateItem may yield no item, so each result is tested before it is filled.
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
                    // A result of -1 leaves the kind the new item was created with.
                    const int nKind = blockklinemarks::ReportKind(title.m_strTitle);
                    if (nKind >= 0)
                        pReport->m_nReportKind = nKind;
                }
            }
        }
    }
    // Ex-rights marks depend on neither the chart type nor the period, unlike the other marks
    // here.
    CSortArray<CFHSP> arrFHSP;
    GetFHSPList(m_dwGoodsID, arrFHSP);
    const auto dwTradeDate = static_cast<DWORD>(CSystemInfo::GetInstance().m_nCurDate);
    for (INT_PTR i = 0; i < arrFHSP.GetSize(); ++i)
    {
        const CFHSP& record = arrFHSP[i];
        const DWORD d = record.m_dwDate;
        if (m_nDataType == 3 && d < 20100101)
            continue;
        // Records dated after the current trading date are left out. While that date is still 0
        // the filter is off, since every record would otherwise count as later.
        if (dwTradeDate != 0 && d > dwTradeDate)
            continue;
        // On data type 3 the date becomes a key with the century dropped and four zero digits
        // appended: 20240612 % 1000000 is 240612, and times 10000 that is 2406120000. Other data
        // types use the date as it is.
        const MINUTEKEY dwTime = m_nDataType == 3 ? static_cast<MINUTEKEY>(d % 1000000) * 10000 : d;
        if (auto* pMark = static_cast<COverlayCQ*>(m_newsMarks.CreateItem(dwTime, OVERLAY_CQ)))
        {
            pMark->m_dwTime = dwTime;
            pMark->AddRecord(record);
        }
    }
    if (blockklinemarks::IsAShare(m_dwGoodsID) && bDayBars)
    {
        for (INT_PTR i = 0; i < m_arrBigEvents.GetSize(); ++i)
        {
            const news::CNewsTitle& event = m_arrBigEvents[i];
            if (blockklinemarks::IsReportTitle(event.m_strTitle))
                continue;
            const auto dwTime = static_cast<MINUTEKEY>(event.m_nDate);
            if (auto* pMark =
                    static_cast<COverlayMine*>(m_eventMarks.CreateItem(dwTime, OVERLAY_BIGEVENT)))
                pMark->m_title = event;
        }
        if (m_arrBigEvents.GetSize() > 0)
        {
            // The current big event survives a rebuild; without one the newest becomes it.
            if (m_curBigEvent.m_nDate == 0 && m_curBigEvent.m_strTitle.IsEmpty())
                m_curBigEvent = m_arrBigEvents[m_arrBigEvents.GetSize() - 1];
            // SetGoods empties m_curBigEvent, so the selection starts over with each new goods but
            // holds while only the marks are rebuilt.
            m_eventMarks.SetSelectedEvent(m_curBigEvent);
        }
    }
    if (m_nChartType == 9 && bDayBars)
    {
        // Position marks are cleared only on this path. On other charts old ones may remain in the
        // manager, but DrawExtra paints them under the same three conditions, so they don't show.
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
    // The items just created have no place on the pane yet, so the layout comes after the last of
    // them is added.
    LayoutMarks();
}

// Refills the plan marks and sets the room the draft plan needs beyond the drawn bars. It neither
// lays the marks out nor repaints; RefreshTradePlans adds both.
void CBlockKLine::RebuildTradePlanMarks()
{
    if (!::IsWindow(m_hWnd))
        return;
    m_tradePlanMarks.Clear();
    const bool bDayBars = m_nDataType == 4 && m_nPeriod == 1;
    if ((m_nChartType == 0 || m_nChartType == 9) && bDayBars &&
        CSystemInfo::GetInstance().m_bShowTradePlan)
    {
        CTradePlanManager* pManager = CTradePlanManager::GetInstance();
        const auto nGoodsId = static_cast<int>(m_dwGoodsID);
        // The plan manager is shared and holds one goods at a time, so plans are loaded only when
        // it holds another goods than this chart.
        if (pManager->GetGoodsId() != nGoodsId)
            pManager->LoadPlans(nGoodsId);
        const int nPlans = pManager->GetPlanCount();
        for (int i = 0; i < nPlans; ++i)
        {
            const CTradePlanData plan = pManager->GetPlan(nGoodsId, i);
            // Chart type 9 shows active plans only; chart type 0 shows them all.
            if (m_nChartType == 9 && !plan.m_bActive)
                continue;
            if (auto* pMark = static_cast<COverlayTradePlan*>(m_tradePlanMarks.CreateItem(
                    static_cast<MINUTEKEY>(plan.m_nStartDate), OVERLAY_TRADEPLAN)))
                pMark->SetPlan(plan);
        }
        const CTradePlanData& draft = pManager->GetDraftPlan();
        // A goods ID of 0 means there is no draft. The draft has its own item from GetDraftPlan
        // and doesn't go through CreateItem.
        if (draft.m_nGoodsId != 0 && draft.m_nGoodsId == nGoodsId)
        {
            m_tradePlanMarks.GetDraftPlan()->SetPlan(draft);
            const int nEnd = DraftPlanEndBar(draft);
            if (nEnd > m_nEndDrawn)
                m_nTradePlanMargin = nEnd - m_nEndDrawn;
        }
    }
    else
        m_nTradePlanMargin = 0;
    ClampWindow();
    UpdateView();
}

int CBlockKLine::DraftPlanEndBar(const CTradePlanData& plan)
{
    const int nStart =
        plan.m_nStartDate != 0 ? FindBarByTime(static_cast<MINUTEKEY>(plan.m_nStartDate)) : 0;
    // A start date that matches no bar gives a negative index, which is raised to 0. With the
    // start at bar 240 and a period of 20 the plan ends at 260.
    return std::max(nStart, 0) + plan.m_nPeriod;
}

// The light path for a draft that is being edited: only its own mark is set and laid out, and the
// stored plans stay untouched.
void CBlockKLine::RefreshPendingPlan()
{
    const CTradePlanData& draft = CTradePlanManager::GetInstance()->GetDraftPlan();
    if (draft.m_nGoodsId == 0 || draft.m_nGoodsId != static_cast<int>(m_dwGoodsID))
        return;
    COverlayTradePlan* pMark = m_tradePlanMarks.GetDraftPlan();
    pMark->SetPlan(draft);
    const int nEnd = DraftPlanEndBar(draft);
    // A plan ending at bar 260 while the drawn end is 250 needs a margin of 10. One that ends at
    // or before the drawn end sets the margin back to 0.
    m_nTradePlanMargin = nEnd > m_nEndDrawn ? nEnd - m_nEndDrawn : 0;
    ClampWindow();
    UpdateView();
    CRect rc(m_rcChart);
    if (CChartPane* pMain = GetMainPane())
        rc = pMain->m_axePrice.m_rcPlot;
    // Placed after ClampWindow and UpdateView, because the new margin can move the visible bars.
    pMark->Layout(this, rc);
    if (::IsWindow(m_hWnd))
    {
        // Invalidate alone would wait for the message queue; UpdateWindow paints at once, so the
        // mark keeps up with the edit.
        Invalidate(FALSE);
        ::UpdateWindow(m_hWnd);
    }
}

void CBlockKLine::RefreshTradePlans()
{
    RebuildTradePlanMarks();
    LayoutMarks();
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

void CBlockKLine::ShowBigEventTip(const CRect& rc)
{
    if (m_pEventTip == nullptr || !m_pEventTip->GetSafeHwnd())
        return;
    CDlgNewsContent* pReader = CDlgNewsContent::GetInstance();
    const bool bReaderShown =
        pReader != nullptr && pReader->GetSafeHwnd() && pReader->IsWindowVisible();
    // An empty rectangle is how a caller hides the tip. It also stays away while the news reader
    // is open.
    if (rc.IsRectEmpty() || bReaderShown)
    {
        m_pEventTip->Hide();
        return;
    }
    m_pEventTip->m_arLines.RemoveAll();
    m_pEventTip->m_arTitles.RemoveAll();
    m_pEventTip->m_arTitles.Add(m_curBigEvent);
    m_pEventTip->m_arLines.Add(m_curBigEvent.m_strTitle);
    news::CNewsContentData content(nullptr, 2);
    content.SetTitle(m_curBigEvent);
    // Only cached text is used. Without it the tip shows the title line alone.
    if (content.LoadCache())
    {
        CString strText = content.m_content.m_strContent;
        strText.TrimLeft();
        // Replace is case-sensitive, so both spellings of the tag are removed separately.
        strText.Replace("<BR/>", "");
        strText.Replace("<br/>", "");
        // The wrap width follows the title's length but is at least 16: a title of length 10 wraps
        // the text at 16, one of length 40 at 40.
        const int w = std::max(m_curBigEvent.m_strTitle.GetLength(), 16);
        CStringArray arrLines;
        SplitTextLines(strText, w, 300, false, &arrLines);
        // Text that fits one line is shown whole. From two lines on, the first two are shown, the
        // second with dots, followed by the "详细" line.
        if (arrLines.GetSize() < 2)
            m_pEventTip->m_arLines.Add(strText);
        else
        {
            m_pEventTip->m_arLines.Add(arrLines[0]);
            m_pEventTip->m_arLines.Add(arrLines[1] + "...");
            m_pEventTip->m_arLines.Add("              详细");
        }
    }
    m_pEventTip->StartHideTimer();
    m_pEventTip->m_bClickable = TRUE;
    CPoint pt(rc.left + 10, rc.top + 10);
    if (::IsWindow(m_hWnd))
        ClientToScreen(&pt);
    // Anchored, laid out, repainted and shown without activation.
    m_pEventTip->ShowAt(TRUE, this, pt.x, pt.y);
}

void CBlockKLine::SetBigEvents(const CSortArray<news::CNewsTitle>& arrEvents)
{
    // The order counts as well as the content. Lists of different length skip the loop, so both
    // indexes stay in range, and an unchanged list costs no rebuild or repaint.
    bool bSame = arrEvents.GetSize() == m_arrBigEvents.GetSize();
    for (INT_PTR i = 0; bSame && i < arrEvents.GetSize(); ++i)
        bSame = arrEvents[i].m_nNewsId == m_arrBigEvents[i].m_nNewsId &&
                arrEvents[i].m_nDate == m_arrBigEvents[i].m_nDate &&
                arrEvents[i].m_strTitle == m_arrBigEvents[i].m_strTitle;
    if (bSame)
        return;
    m_arrBigEvents.RemoveAll();
    // Inserting at the end keeps the caller's order, on which RebuildMarks relies when it takes
    // the last element as the newest event.
    for (INT_PTR i = 0; i < arrEvents.GetSize(); ++i)
        m_arrBigEvents.InsertAt(m_arrBigEvents.GetSize(), arrEvents[i]);
    RebuildMarks();
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

void CBlockKLine::ReloadMarkSkin()
{
    LoadChartImages();
}
