#pragma once
// CBlockDoctorCompare ("blockdoctorcompare"): the diagnosis summary beside a chart: the rating
// picture with the trend and quality scores and titles, the institutions' in and out counts and
// their net buying today and over 5, 10 and 20 days. A click on the picture or a title asks the
// page (3602) to open the stock doctor's detail page on the matching tab group.
#include "core/diagnosis/DoctorRequest.h"
#include "core/quotes/ValueDataManager.h"
#include "platform/wqframe/Page.h"
#include "platform/wqframe/ResourceManager.h"

#include <vector>

#define WM_DOCTOR_COMPARE_OPEN_DETAIL 3602 // wParam goods id, lParam tab group 101, 102 or 103

class CBlockDoctorCompare : public CBlockWnd, public ISockDataListener, public IValueDataCallback
{
    DECLARE_DYNAMIC(CBlockDoctorCompare)
public:
    // The tab groups of the detail page a click opens.
    enum
    {
        kOpenRating = 101,
        kOpenTrend = 102,
        kOpenQuality = 103,
    };
    // The hit rectangles of section 1.
    enum Hit
    {
        kHitPicture = 0,
        kHitTrend,
        kHitQuality,
        kHitCount
    };

    CBlockDoctorCompare(CPage* pPage, CPageItem* pItem);
    ~CBlockDoctorCompare() override;

    void SetParamers(const PageParamMap& params) override;
    int SetGoods(DWORD dwGoodsID) override;
    void OnSkinChanged() override;
    // Shown with nothing asked for the goods yet, the block asks; a new login asks again (the
    // new connection knows nothing of the old requests).
    void SetVisible(BOOL bVisible) override;
    void OnAfterLogin(int nFlag) override;
    void MouseMove(UINT nFlags, CPoint pt) override;
    void LButtonDown(UINT nFlags, CPoint pt) override;
    void LButtonUp(UINT nFlags, CPoint pt) override;
    void _RequestData() override;
    void _DeleteSocketData() override;
    void Draw(CDC* pDC) override;
    void SetRect(const CRect& rc) override;
    void OnSockDataRefreshed(CNetworkData* pData) override;
    void OnValueDataChanged(DWORD dwGoodsID) override;

    // A rating (40000) or company (10000) document of the current goods.
    void ShowDocument(DWORD dwGoodsID, const CString& strText, int nType);
    virtual void RefreshNetBuy();
    void ClearData();

    // "%d.%d分" of a score in hundredths of a point.
    static CString ScoreText(INT64 nScore);
    // The goods is a Shanghai or Shenzhen A share the goods table knows.
    static bool IsDiagnosedGoods(DWORD dwGoodsID);

    int GetTitleHeight() const { return m_nTitleHeight; }
    BOOL HasTitle() const { return m_bHasTitle; }
    BOOL ShowsNoData() const { return m_bShowNoData; }
    const CRect& GetTitleRect() const { return m_rcTitle; }
    const CRect& GetSection(int n) const { return m_rcSection[n]; }
    const CRect& GetHitRect(Hit n) const { return m_rcHit[n]; }
    const CRect& GetScoreRect() const { return m_rcScore; }
    const std::vector<INT64>& GetNetBuy() const { return m_netBuy; }
    // The net-buy rows section 3 shows at its height.
    int NetBuyRows() const;
    const CString& GetTrendTitle() const { return m_strTrendTitle; }
    const CString& GetQualityTitle() const { return m_strQualityTitle; }
    // Reduced, added, new and left holders, as drawn right to left.
    const CString& GetReducedText() const { return m_strReduced; }
    const CString& GetAddedText() const { return m_strAdded; }
    const CString& GetNewText() const { return m_strNew; }
    const CString& GetLeftText() const { return m_strLeft; }
    CDS_DoctorInfoData* GetPendingDocuments() const { return m_documents.Get(); }
    CDS_DoctorHQData* GetPendingQuotes() const { return m_quotes.Get(); }
    // The rating picture is drawn (a test may take it away to see the 50-pixel layout).
    void SetRatingImage(CImage* pImage) { m_ratingImage.pImage = pImage; }

protected:
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    DECLARE_MESSAGE_MAP()

private:
    void LoadImages();
    void DrawRatingSection(CDC* pDC);
    void DrawInOutSection(CDC* pDC);
    void DrawNetBuySection(CDC* pDC);
    bool IsOutsideClient(int nLeft, int nTop, int nRight, int nBottom) const;
    void InvalidateAll();

    BOOL m_bHasTitle = TRUE;
    BOOL m_bShowNoData = TRUE;
    _tagImageItem m_ratingImage;
    _tagImageItem m_titleImage;
    int m_nTitleHeight = 0;
    CDoctorRequest m_documents;
    CDoctorQuoteRequest m_quotes;
    bool m_bCallback = false;
    CString m_strTrendTitle, m_strQualityTitle;
    CString m_strReduced, m_strAdded, m_strNew, m_strLeft;
    std::vector<INT64> m_netBuy;
    CRect m_rcClient, m_rcTitle;
    CRect m_rcSection[3];
    CRect m_rcHit[kHitCount];
    CRect m_rcScore;
};

CBlockWnd* NewBlockDoctorCompare(CPage* pPage, CPageItem* pItem);
