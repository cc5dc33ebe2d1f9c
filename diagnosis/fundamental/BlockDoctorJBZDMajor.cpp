/*
 * Combines three independent sources in one tab: the documents requested through the base class,
 * net buying amounts read from the goods table, and a capital flow series delivered through
 * OnDataUpdate. ShowDocument fills the holdings graph and the in-and-out counts, RefreshNetBuy the
 * amounts, and OnDataUpdate the flow graph. Each stores its figures and invalidates, and DrawBody
 * paints from what is stored. Both plot rectangles depend on the length of their series, so
 * PlaceHoldingsPlot or PlaceFlowPlot has to follow every change of a series or of the width.
 */
#include "diagnosis/fundamental/BlockDoctorJBZDMajor.h"

#include "core/base/ShellServices.h"
#include "core/diagnosis/DoctorDocuments.h"
#include "core/goods/Fields.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/text/NumberFormat.h"
#include "platform/wqframe/ResourceManager.h"
#include "core/base/TrackMouse.h"

#include <cstdlib>
#include <new>

IMPLEMENT_DYNAMIC(CBlockDoctorJBZD_Major, CBlockDoctorJBZD)

namespace blockdoctorjbzdmajor
{

COLORREF AppColor(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

} // namespace blockdoctorjbzdmajor

CBlockWnd* NewBlockDoctorJBZD_Major(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockDoctorJBZD_Major(pPage, pItem);
}

CBlockDoctorJBZD_Major::CBlockDoctorJBZD_Major(CPage* pPage, CPageItem* pItem)
    : CBlockDoctorJBZD(pPage, pItem), m_holdingsGraph(CStockDotGraph::MODE_HOLDINGS, this),
      m_flowGraph(CStockDotGraph::MODE_CAPITAL, this), m_flows(this, kFlowDays)
{
    m_holdingsGraph.SetTitle("机构持股占比");
    m_flowGraph.SetTitle("当日资金净流入 (万元)");
    // Both tables start with four zeros, so a painting before the first reply shows complete rows.
    m_inOut.m_arrCounts.SetSize(4);
    m_netBuy.m_arrAmounts.SetSize(4);
    for (int i = 0; i < 4; ++i)
    {
        m_inOut.m_arrCounts[i] = 0;
        m_netBuy.m_arrAmounts[i] = 0;
    }
}

CBlockDoctorJBZD_Major::~CBlockDoctorJBZD_Major()
{
    // Must be called in this destructor: once the base destructor runs, the virtual call would
    // reach only the base version, and the value callback would stay registered for a destroyed
    // block. The flow series is not covered by that call and is released separately.
    _DeleteSocketData();
    m_flows.ReleaseSeries();
}

std::vector<CDoctorRequest::Key> CBlockDoctorJBZD_Major::WantedDocuments() const
{
    const INT32 nGoods = static_cast<INT32>(m_dwGoodsID);
    return {{nGoods, doctor::kInstitutionsDocument}, {nGoods, doctor::kCompanyDocument}};
}

int CBlockDoctorJBZD_Major::HeadlineDocumentType() const
{
    return doctor::kInstitutionsDocument;
}

void CBlockDoctorJBZD_Major::LayoutBody(int cx, int cy)
{
    // Stored first, because the two Place methods called at the end compute their widths from it,
    // and are called again later when data arrives without a size change.
    m_nWidth = cx;
    m_rcHSeparators.emplace_back(0, 199, cx - 10, 200);
    m_inOut.m_rcArea.SetRect(40, 64, 290, 198);
    m_netBuy.m_rcArea.SetRect(40, 201, 290, 401);
    m_inOut.m_rcTitle.SetRect(40, 64, 290, 92);
    m_inOut.m_rcTable.SetRect(40, 92, 290, 198);
    m_netBuy.m_rcTitle.SetRect(40, 201, 290, 229);
    m_netBuy.m_rcTable.SetRect(40, 229, 290, 401);
    m_rcHoldingsArea.SetRect(340, 68, 790, 198);
    m_holdingsGraph.m_rcTitle.SetRect(390, 68, 490, 88);
    m_rcFlowArea.SetRect(340, 205, 790, cy - 5);
    m_flowGraph.m_rcTitle.SetRect(390, 205, 550, 225);
    PlaceHoldingsPlot();
    PlaceFlowPlot();
}

void CBlockDoctorJBZD_Major::PlaceHoldingsPlot()
{
    // One quarter takes a sixteenth of the width: cx 800 gives 50 pixels, so five quarters span
    // 390 to 640. Without data, eight slots are reserved, 390 to 790, so an empty plot keeps its
    // frame size.
    const int c = 4 * m_nWidth / 64;
    const int n = m_arrHoldings.IsEmpty() ? 8 : static_cast<int>(m_arrHoldings.GetSize());
    m_holdingsGraph.m_rcPlot.SetRect(390, 88, 390 + c * n, 178);
}

void CBlockDoctorJBZD_Major::PlaceFlowPlot()
{
    // One day takes a twenty-fourth of the width, rounded down: cx 800 gives 33 pixels, and ten
    // days span 390 to 720. Without flows the rectangle has no width, so no mouse position falls
    // into it.
    const int d = 4 * m_nWidth / 96;
    m_flowGraph.m_rcPlot.SetRect(390, 230, 390 + d * static_cast<int>(m_flows.m_arrFlows.GetSize()),
                                 375);
}

void CBlockDoctorJBZD_Major::InvalidateArea(const CRect& rc)
{
    if (::IsWindow(m_hWnd))
        InvalidateRect(&rc, FALSE);
}

void CBlockDoctorJBZD_Major::_RequestData()
{
    if (!IsVisible() || m_dwGoodsID == 0)
        return;
    CBlockDoctorJBZD::_RequestData();
    // The documents went out only over a connected link; the quote figures follow them.
    if (GetPendingRequest() != nullptr)
    {
        m_quotes.Send(this, {m_dwGoodsID});
        // The old registration is removed before the new one is made, so a change of goods leaves
        // the block registered once and for the current goods only.
        if (m_bCallback)
            CValueDataManager::GetInstance().RemoveCallback(this);
        CValueDataManager::GetInstance().AddCallback(m_dwGoodsID, this);
        m_bCallback = true;
    }
    // Outside the condition above: the flow series is requested even when no document request is
    // pending.
    m_flows.RequestData(m_dwGoodsID, this);
}

void CBlockDoctorJBZD_Major::_DeleteSocketData()
{
    CBlockDoctorJBZD::_DeleteSocketData();
    m_quotes.Cancel();
    if (m_bCallback)
    {
        // GetExisting may return null, in which case there is no manager to unregister from; the
        // flag is cleared either way, so a second call does nothing here.
        if (CValueDataManager* pValues = CValueDataManager::GetExisting())
            pValues->RemoveCallback(this);
        m_bCallback = false;
    }
}

void CBlockDoctorJBZD_Major::OnSockDataRefreshed(CNetworkData* pData)
{
    // The quote reply is recognised first and kept from the base class, which handles the document
    // replies. Its content is not read here: the reply only signals that the goods table should be
    // read again.
    if (m_quotes.ReplyOf(pData) != nullptr)
    {
        RefreshNetBuy();
        return;
    }
    CBlockDoctorJBZD::OnSockDataRefreshed(pData);
}

void CBlockDoctorJBZD_Major::OnValueDataChanged(DWORD dwGoodsID)
{
    // A notification for goods shown earlier is ignored, since RefreshNetBuy reads the current
    // goods only.
    if (dwGoodsID != 0 && dwGoodsID == m_dwGoodsID)
        RefreshNetBuy();
}

void CBlockDoctorJBZD_Major::RefreshNetBuy()
{
    CGoods* pGoods = GetGoodsTable()->GetGoods(m_dwGoodsID, FALSE);
    // Goods not in the table leave the amounts shown before untouched.
    if (pGoods == nullptr)
        return;
    {
        // The goods' lock is held across all the reads and released at the end of this scope,
        // before the window is invalidated.
        CSingleLock lock(&pGoods->m_lock, TRUE);
        const INT64 nToday = pGoods->GetValue(FIELD_MAINNET);
        m_netBuy.m_arrAmounts.SetSize(4);
        m_netBuy.m_arrAmounts[0] = nToday;
        m_netBuy.m_arrAmounts[1] = pGoods->GetValue(FIELD_MAINNET5);
        // The 10 and 20 day amounts are stored without today, so today's amount is added to each:
        // 300 today and 1200 stored give 1500. The 5 day field is taken as it is.
        m_netBuy.m_arrAmounts[2] = nToday + pGoods->m_pxDoctorNetBuy[0].GetValue();
        m_netBuy.m_arrAmounts[3] = nToday + pGoods->m_pxDoctorNetBuy[1].GetValue();
    }
    InvalidateArea(m_netBuy.m_rcArea);
}

void CBlockDoctorJBZD_Major::ShowDocument(DWORD dwGoodsID, int nType, const CString& strText)
{
    if (!IsCurrentGoods(dwGoodsID))
        return;
    if (nType == doctor::kInstitutionsDocument)
    {
        CString strSummary;
        CStringArray arrTradeDates, arrNetCapitals, arrTypes, arrCapitals, arrEndDates, arrRates;
        if (ParseInstitutions(strText, strSummary, arrTradeDates, arrNetCapitals, arrTypes,
                              arrCapitals, arrEndDates, arrRates) != 0)
            return;
        SetHeadlineText(strSummary);
        m_arrHoldings.RemoveAll();
        // Dates and rates pair up by index, so lists of different lengths give no holdings, and
        // the steps below then run with an empty series.
        if (arrEndDates.GetSize() == arrRates.GetSize())
        {
            for (INT_PTR i = 0; i < arrEndDates.GetSize(); ++i)
                m_arrHoldings.Add(CMajorCGValues{std::atoi(arrEndDates[i].GetString()),
                                                 std::atof(arrRates[i].GetString())});
            // Entries are dropped from the front, so the last kQuarters in document order remain;
            // two too many means the first two go.
            while (m_arrHoldings.GetSize() > kQuarters)
                m_arrHoldings.RemoveAt(0);
        }
        // Placed only after trimming, because the plot's width follows the final number of
        // quarters.
        PlaceHoldingsPlot();
        m_holdingsGraph.SetHoldings(m_arrHoldings);
        m_holdingsGraph.CalcRange();
        m_holdingsGraph.BuildTips();
        m_holdingsGraph.CalcStep();
        if (::IsWindow(m_hWnd))
            InvalidateRect(nullptr, FALSE);
    }
    else if (nType == doctor::kCompanyDocument)
    {
        CString strLess, strMore, strNew, strQuit;
        if (ParseIndustryCompare(strText, strLess, strMore, strNew, strQuit) != 0)
            return;
        m_inOut.m_arrCounts.SetSize(4);
        // The parser returns less, more, new, quit, while the slots follow the row labels in
        // DrawInOut: quit, new, more, less. Changing the order in one place requires the same
        // change in the other. Text that is not a number counts as 0.
        m_inOut.m_arrCounts[0] = std::atoi(strQuit.GetString());
        m_inOut.m_arrCounts[1] = std::atoi(strNew.GetString());
        m_inOut.m_arrCounts[2] = std::atoi(strMore.GetString());
        m_inOut.m_arrCounts[3] = std::atoi(strLess.GetString());
        InvalidateArea(m_inOut.m_rcArea);
    }
}

void CBlockDoctorJBZD_Major::ClearDocument(int nType)
{
    // Only what came from documents is emptied here; the net buying amounts and the flow series
    // have their own sources, and ShowStatus drops the flows.
    if (nType == doctor::kCompanyDocument)
    {
        m_inOut.m_arrCounts.SetSize(4);
        for (int i = 0; i < 4; ++i)
            m_inOut.m_arrCounts[i] = 0;
    }
    else if (nType == doctor::kInstitutionsDocument)
    {
        m_arrHoldings.RemoveAll();
        m_holdingsGraph.Clear();
        PlaceHoldingsPlot();
    }
}

void CBlockDoctorJBZD_Major::ShowStatus(BOOL bNoData)
{
    CBlockDoctorJBZD::ShowStatus(bNoData);
    // The flows do not come from a document, so the base class's emptying does not reach them;
    // without this the flow graph would go on showing the earlier series beneath the status text.
    m_flows.m_arrFlows.RemoveAll();
    m_flows.ReleaseSeries();
    m_flowGraph.Clear();
    PlaceFlowPlot();
}

void CBlockDoctorJBZD_Major::OnDataUpdate(CData* pData)
{
    // GetData returning false means there is nothing to take over from this data, and the graph
    // stays as it is.
    if (!m_flows.GetData(pData))
        return;
    // The new series may have a different number of days, so the plot is resized before the graph
    // computes its range and step from it.
    PlaceFlowPlot();
    m_flowGraph.SetCapitalFlows(m_flows.m_arrFlows);
    m_flowGraph.CalcRange();
    m_flowGraph.BuildTips();
    m_flowGraph.CalcStep();
    InvalidateArea(m_rcFlowArea);
}

void CBlockDoctorJBZD_Major::OnDataDelete(CData* pData)
{
    // Forgets the series when its owner deletes it, so that the pointer is not used afterwards;
    // the flows already copied stay on screen.
    if (pData != nullptr && pData == m_flows.m_pData)
        m_flows.m_pData = nullptr;
}

CString CBlockDoctorJBZD_Major::AmountText(INT64 nAmount)
{
    CString strNumber, strUnit;
    FormatVolume(nAmount, strNumber, strUnit);
    return strNumber + strUnit + "元";
}

const char* CBlockDoctorJBZD_Major::AmountColourKey(INT64 nAmount)
{
    // The sign alone picks the colour: -5 gives "fall", 0 "equal" and 5 "rise".
    return nAmount < 0 ? "fall" : (nAmount > 0 ? "rise" : "equal");
}

void CBlockDoctorJBZD_Major::DrawInOut(CDC* pDC)
{
    pDC->FillSolidRect(&m_inOut.m_rcArea, blockdoctorjbzdmajor::AppColor("color_ex0"));
    pDC->SelectObject(GetSkinFont("normaltext"));
    pDC->SetTextColor(GetSkinColor("stockname"));
    pDC->DrawText("机构进出(家数)", &m_inOut.m_rcTitle, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    pDC->SelectObject(GetSkinFont("smalltext"));
    pDC->SetTextColor(GetSkinColor("text"));
    CPen pen(PS_SOLID, 1, GetSkinColor("little_border"));
    CPen* pOldPen = pDC->SelectObject(&pen);
    const char* const pszLabels[] = {"退出", "新进", "增持", "减持"};
    const CRect& t = m_inOut.m_rcTable;
    for (int i = 0; i < m_inOut.m_arrCounts.GetSize() && i < 4; ++i)
    {
        // Rows are 22 pixels high: with the table's top at 92, the fourth row runs from 158 to
        // 180. Each row draws its bottom line, and the first also draws the top one.
        const CRect row(t.left, t.top + 22 * i, t.right, t.top + 22 * i + 22);
        CRect left(row.left, row.top, row.CenterPoint().x, row.bottom);
        CRect right(row.CenterPoint().x, row.top, row.right, row.bottom);
        pDC->DrawText(pszLabels[i], &left, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        CString strCount;
        strCount.Format("%d", m_inOut.m_arrCounts[i]);
        pDC->DrawText(strCount, &right, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        pDC->MoveTo(t.left, row.bottom);
        pDC->LineTo(t.right, row.bottom);
        if (i == 0)
        {
            pDC->MoveTo(t.left, t.top);
            pDC->LineTo(t.right, t.top);
        }
    }
    // The local pen must be out of the device context before it is destroyed at the end of the
    // method. The font is left changed, as DrawBody restores it.
    pDC->SelectObject(pOldPen);
}

void CBlockDoctorJBZD_Major::DrawNetBuy(CDC* pDC)
{
    pDC->FillSolidRect(&m_netBuy.m_rcArea, blockdoctorjbzdmajor::AppColor("color_ex0"));
    pDC->SelectObject(GetSkinFont("normaltext"));
    pDC->SetTextColor(GetSkinColor("stockname"));
    pDC->DrawText("机构持股总额", &m_netBuy.m_rcTitle, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    CPen pen(PS_SOLID, 1, GetSkinColor("little_border"));
    CPen* pOldPen = pDC->SelectObject(&pen);
    const char* const pszLabels[] = {"机构当日净买", "机构5日净买", "机构10日净买", "机构20日净买"};
    const CRect& t = m_netBuy.m_rcTable;
    for (int i = 0; i < m_netBuy.m_arrAmounts.GetSize() && i < 4; ++i)
    {
        const CRect row(t.left, t.top + 35 * i, t.right, t.top + 35 * i + 35);
        CRect left(row.left, row.top, row.CenterPoint().x, row.bottom);
        CRect right(row.CenterPoint().x, row.top, row.right, row.bottom);
        // Label and amount use different fonts and colours, so both are selected anew in every
        // row.
        pDC->SelectObject(GetSkinFont("smalltext"));
        pDC->SetTextColor(GetSkinColor("text"));
        pDC->DrawText(pszLabels[i], &left, DT_LEFT | DT_BOTTOM | DT_SINGLELINE);
        const INT64 nAmount = m_netBuy.m_arrAmounts[i];
        pDC->SelectObject(GetSkinFont("smallint"));
        pDC->SetTextColor(GetSkinColor(AmountColourKey(nAmount)));
        pDC->DrawText(AmountText(nAmount), &right, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
        pDC->MoveTo(t.left, row.bottom);
        pDC->LineTo(t.right, row.bottom);
    }
    pDC->SelectObject(pOldPen);
}

void CBlockDoctorJBZD_Major::DrawBody(CDC* pDC)
{
    // Saves the font once for both tables, which select others without putting them back; it is
    // restored before the graphs draw.
    CFont* pOldFont = pDC->SelectObject(GetSkinFont("smalltext"));
    DrawInOut(pDC);
    DrawNetBuy(pDC);
    pDC->SelectObject(pOldFont);
    m_holdingsGraph.Draw(pDC);
    m_flowGraph.Draw(pDC);
}

void CBlockDoctorJBZD_Major::MouseMove(UINT nFlags, CPoint pt)
{
    TrackMouse(TME_HOVER, 1000, m_hWnd);
    // The plots lie at different heights, 230 to 375 and 88 to 178, so at most one contains the
    // point. Moves inside a plot do not reach the base class.
    if (m_flowGraph.m_rcPlot.PtInRect(pt))
        m_flowGraph.OnMouseMove(nFlags, pt);
    else if (m_holdingsGraph.m_rcPlot.PtInRect(pt))
        m_holdingsGraph.OnMouseMove(nFlags, pt);
    else
        CBlockDoctorJBZD::MouseMove(nFlags, pt);
}

void CBlockDoctorJBZD_Major::LoadBodySkin()
{
    m_holdingsGraph.LoadSkin();
    m_flowGraph.LoadSkin();
}
