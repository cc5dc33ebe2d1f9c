/*
 * Turns one company document into the tab's texts and a revenue bar graph. A reply reaches
 * ShowDocument, which parses it, fills the headline and two text controls, and hands the dates and
 * values to BuildRevenue; the resulting series then goes to the graph, which DrawBody paints. The
 * text controls are child windows, while the graph is painted by the block, so its area has to be
 * invalidated by hand. LayoutBody sets the rectangles that painting, mouse and wheel handling
 * share.
 */
#include "diagnosis/fundamental/BlockDoctorJBZDCompany.h"

#include "core/diagnosis/DoctorDocuments.h"
#include "core/base/TrackMouse.h"

#include <cmath>
#include <cstdlib>
#include <new>

IMPLEMENT_DYNAMIC(CBlockDoctorJBZD_Company, CBlockDoctorJBZD)

CBlockWnd* NewBlockDoctorJBZD_Company(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockDoctorJBZD_Company(pPage, pItem);
}

CBlockDoctorJBZD_Company::CBlockDoctorJBZD_Company(CPage* pPage, CPageItem* pItem)
    : CBlockDoctorJBZD(pPage, pItem), m_graph(CStockDotGraph::MODE_REVENUE, this)
{
    m_graph.SetTitle("主营收入");
}

CBlockDoctorJBZD_Company::~CBlockDoctorJBZD_Company()
{
    // Runs here, while the controls and the graph still exist; by the time the base destructor
    // runs, these members are gone.
    _DeleteSocketData();
}

std::vector<CDoctorRequest::Key> CBlockDoctorJBZD_Company::WantedDocuments() const
{
    return {{static_cast<INT32>(m_dwGoodsID), doctor::kCompanyDocument}};
}

int CBlockDoctorJBZD_Company::HeadlineDocumentType() const
{
    return doctor::kCompanyDocument;
}

void CBlockDoctorJBZD_Company::CreateControls()
{
    AddControl(&m_results, &m_rcResults, true);
    AddControl(&m_company, &m_rcCompany, true);
}

void CBlockDoctorJBZD_Company::LayoutBody(int cx, int cy)
{
    // The results stay at the left and the company text follows the right edge: with cx 800 it
    // spans 531 to 796. Below a width of 734 the two rectangles overlap.
    m_rcResults.SetRect(40, 68, 465, 238);
    m_rcCompany.SetRect(cx - 269, 68, cx - 4, 391);
    m_rcGraph.SetRect(2, 240, 402, cy - 4);
    m_graph.m_rcTitle.SetRect(60, 243, 140, 263);
    m_graph.m_rcPlot.SetRect(60, 263, 395, 373);
}

void CBlockDoctorJBZD_Company::ClearDocument(int nType)
{
    if (nType != doctor::kCompanyDocument)
        return;
    ClearControl(m_results);
    ClearControl(m_company);
    m_arrRevenue.RemoveAll();
    m_graph.Clear();
}

void CBlockDoctorJBZD_Company::BuildRevenue(const CStringArray& arrDates,
                                            const CStringArray& arrValues,
                                            CArray<CCompanyGrow, const CCompanyGrow&>& arrRevenue)
{
    arrRevenue.RemoveAll();
    if (arrDates.GetSize() != arrValues.GetSize())
        return;
    for (INT_PTR i = 0; i < arrDates.GetSize(); ++i)
    {
        CCompanyGrow grow;
        grow.m_nDate = std::atoi(arrDates[i].GetString());
        grow.m_dValue = std::atof(arrValues[i].GetString());
        // The server's text may spell a value no bar can show.
        if (!std::isfinite(grow.m_dValue))
            continue;
        // A linear search keeps each date once. Dates 20230331, 20230630, 20230331 with values 1,
        // 2, 3 give 20230331 = 3, then 20230630 = 2. A repeat that is not finite never gets here,
        // so the earlier value stays.
        INT_PTR k = 0;
        while (k < arrRevenue.GetSize() && arrRevenue[k].m_nDate != grow.m_nDate)
            ++k;
        if (k < arrRevenue.GetSize())
            arrRevenue[k] = grow;
        else
            arrRevenue.Add(grow);
    }
}

void CBlockDoctorJBZD_Company::ShowDocument(DWORD dwGoodsID, int nType, const CString& strText)
{
    if (nType != doctor::kCompanyDocument || !IsCurrentGoods(dwGoodsID))
        return;
    CString strCompany, strSummary;
    CStringArray arrResults, arrDates, arrValues;
    // Parsing fills locals only, so a document that fails to parse leaves the shown texts and
    // graph as they were.
    if (ParseCompanyOperation(strText, strCompany, arrResults, strSummary, arrDates, arrValues) !=
        0)
        return;
    SetHeadlineText("财务分析：" + strSummary);
    SetControlText(m_company, "公司运营", "    " + strCompany);
    CString strResults;
    for (INT_PTR i = 0; i < arrResults.GetSize(); ++i)
        strResults += arrResults[i] + "\n";
    SetControlText(m_results, "体检结果", strResults);

    m_arrRevenue.RemoveAll();
    if (arrDates.GetSize() != arrValues.GetSize())
        return;
    BuildRevenue(arrDates, arrValues, m_arrRevenue);
    m_graph.SetRevenue(m_arrRevenue);
    m_graph.CalcRange();
    m_graph.BuildTips();
    m_graph.CalcStep();
    if (::IsWindow(m_hWnd))
        InvalidateRect(&m_rcGraph, FALSE);
}

void CBlockDoctorJBZD_Company::DrawBody(CDC* pDC)
{
    m_graph.Draw(pDC);
}

void CBlockDoctorJBZD_Company::MouseMove(UINT nFlags, CPoint pt)
{
    TrackMouse(TME_HOVER, 1000, m_hWnd);
    if (m_graph.m_rcPlot.PtInRect(pt))
    {
        m_graph.OnMouseMove(nFlags, pt);
        return;
    }
    CBlockDoctorJBZD::MouseMove(nFlags, pt);
}

BOOL CBlockDoctorJBZD_Company::HandleMouseWheel(UINT /*nFlags*/, short zDelta, CPoint pt)
{
    // Where the rectangles overlap, the results control is tried first. A control without a scroll
    // bar is passed over, and FALSE tells the caller that nothing scrolled.
    for (auto [pRect, pControl] :
         {std::pair<const CRect*, CBlockTextCtrl*>{&m_rcResults, &m_results},
          std::pair<const CRect*, CBlockTextCtrl*>{&m_rcCompany, &m_company}})
        if (pRect->PtInRect(pt) && pControl->m_bScrollBarShown &&
            ::IsWindow(pControl->GetSafeHwnd()))
            return pControl->ScrollByWheel(zDelta);
    return FALSE;
}

void CBlockDoctorJBZD_Company::LoadBodySkin()
{
    m_graph.LoadSkin();
}
