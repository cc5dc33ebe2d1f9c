#pragma once
// CBlockDoctorJBZD_Industry ("blockdoctorjbzd_industry"): the industry background tab of the
// fundamental diagnosis. The industry document (30000) gives the headline (the stock's place in
// its industry), the industry analysis and the "现状与未来" text the block draws itself; the
// company document (10000) the company's own view of its industry; the industry news document
// (60000, keyed by the diagnosis industry) the titles of recent industry news. When the
// present-and-future text does not fit, a "查看更多" link opens all of it in the news reader.
#include "diagnosis/fundamental/BlockDoctorJBZD.h"

class CBlockDoctorJBZD_Industry : public CBlockDoctorJBZD
{
    DECLARE_DYNAMIC(CBlockDoctorJBZD_Industry)
public:
    CBlockDoctorJBZD_Industry(CPage* pPage, CPageItem* pItem);
    ~CBlockDoctorJBZD_Industry() override;

    void ShowDocument(DWORD dwGoodsID, int nType, const CString& strText) override;
    void LButtonUp(UINT nFlags, CPoint pt) override;
    void MouseMove(UINT nFlags, CPoint pt) override;

    CBlockTextCtrl& GetCompanyView() { return m_company; }
    CBlockTextCtrl& GetAnalysis() { return m_analysis; }
    CBlockTextCtrl& GetIndustryNews() { return m_news; }
    const CString& GetPresentText() const { return m_strPresent; }
    const CString& GetFutureText() const { return m_strFuture; }
    // Empty while no link is drawn.
    const CRect& GetLinkRect() const { return m_rcLink; }
    const CRect& GetOutlookArea() const { return m_rcOutlook; }
    // The article body the link opens: both texts with a lead of eight blanks, or empty when
    // either is empty.
    static CString ArticleBody(CString strPresent, CString strFuture);

protected:
    std::vector<CDoctorRequest::Key> WantedDocuments() const override;
    int HeadlineDocumentType() const override;
    void ClearDocument(int nType) override;
    void LayoutBody(int cx, int cy) override;
    void DrawBody(CDC* pDC) override;
    void CreateControls() override;

private:
    CBlockTextCtrl m_company;
    CBlockTextCtrl m_analysis;
    CBlockTextCtrl m_news;
    CString m_strPresent;
    CString m_strFuture;
    CRect m_rcCompany;
    CRect m_rcAnalysis;
    CRect m_rcNews;
    CRect m_rcOutlook;
    CRect m_rcLink;
};

CBlockWnd* NewBlockDoctorJBZD_Industry(CPage* pPage, CPageItem* pItem);
