#pragma once
// CBlockDoctorJBZD_Company ("blockdoctorjbzd_company"): the company operation tab of the
// fundamental diagnosis. From the goods' company document (10000): the financial verdict in the
// headline, the health-check results, the company's operation text, and the main business
// revenue per quarter as a bar graph with a tip per bar.
#include "diagnosis/fundamental/BlockDoctorJBZD.h"
#include "diagnosis/fundamental/StockDotGraph.h"

class CBlockDoctorJBZD_Company : public CBlockDoctorJBZD
{
    DECLARE_DYNAMIC(CBlockDoctorJBZD_Company)
public:
    CBlockDoctorJBZD_Company(CPage* pPage, CPageItem* pItem);
    ~CBlockDoctorJBZD_Company() override;

    BOOL HandleMouseWheel(UINT nFlags, short zDelta, CPoint pt) override;
    void MouseMove(UINT nFlags, CPoint pt) override;
    void ShowDocument(DWORD dwGoodsID, int nType, const CString& strText) override;

    CBlockTextCtrl& GetResults() { return m_results; }
    CBlockTextCtrl& GetCompany() { return m_company; }
    CStockDotGraph& GetGraph() { return m_graph; }
    const CArray<CCompanyGrow, const CCompanyGrow&>& GetRevenue() const { return m_arrRevenue; }
    const CRect& GetResultsRect() const { return m_rcResults; }
    const CRect& GetCompanyRect() const { return m_rcCompany; }
    const CRect& GetGraphArea() const { return m_rcGraph; }

    // The revenue series of a document's date and value texts: in document order, a date met
    // again replacing the value at its first place, values that are not finite left out.
    // Lists of different lengths give no series.
    static void BuildRevenue(const CStringArray& arrDates, const CStringArray& arrValues,
                             CArray<CCompanyGrow, const CCompanyGrow&>& arrRevenue);

protected:
    std::vector<CDoctorRequest::Key> WantedDocuments() const override;
    int HeadlineDocumentType() const override;
    void ClearDocument(int nType) override;
    void LayoutBody(int cx, int cy) override;
    void DrawBody(CDC* pDC) override;
    void CreateControls() override;
    void LoadBodySkin() override;

private:
    CBlockTextCtrl m_results;
    CBlockTextCtrl m_company;
    CStockDotGraph m_graph;
    CArray<CCompanyGrow, const CCompanyGrow&> m_arrRevenue;
    CRect m_rcResults;
    CRect m_rcCompany;
    CRect m_rcGraph;
};

CBlockWnd* NewBlockDoctorJBZD_Company(CPage* pPage, CPageItem* pItem);
