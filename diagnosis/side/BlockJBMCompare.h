#pragma once
// CBlockJBMCompare ("blockjmbcompare"): the basic financials of a stock beside a chart: ten
// rows under the title "基本财务". Eight are the goods' own fields; the net profit growth and
// the cash flow per share come from the company diagnosis document, read from the document
// store and asked from the server only when the store lacks it.
#include "core/diagnosis/DoctorRequest.h"
#include "platform/wqframe/Page.h"
#include "platform/wqframe/ResourceManager.h"

class CBlockJBMCompare : public CBlockWnd, public ISockDataListener
{
    DECLARE_DYNAMIC(CBlockJBMCompare)
public:
    enum
    {
        kRowCount = 10,
        kRowStep = 18,
        kRowHeight = 20,
        kProfitGrowthRow = 26,
        kCashFlowRow = 33,
    };
    // The field ids of the rows, in order.
    static const int kRowFields[kRowCount];

    CBlockJBMCompare(CPage* pPage, CPageItem* pItem);
    ~CBlockJBMCompare() override;

    int SetGoods(DWORD dwGoodsID) override;
    void OnSkinChanged() override;
    // Shown with nothing asked for the goods yet, the block asks; a new login asks again (the
    // new connection knows nothing of the old requests).
    void SetVisible(BOOL bVisible) override;
    void OnAfterLogin(int nFlag) override;
    void _RequestData() override;
    void _DeleteSocketData() override;
    void Draw(CDC* pDC) override;
    void OnSockDataRefreshed(CNetworkData* pData) override;

    // The growth and cash-flow texts of a company document of the current goods.
    void ShowDocument(DWORD dwGoodsID, const CString& strText);

    // The label of a row and its value text, unit and colour for the current goods.
    CString RowLabel(int nRow) const;
    void RowValue(int nRow, CString& strText, CString& strUnit, COLORREF& clr) const;
    // The title rectangle and the rows that fit a client rectangle.
    CRect TitleRect(const CRect& rcClient) const;
    CRect RowRect(const CRect& rcClient, int nRow) const;
    int VisibleRows(const CRect& rcClient) const;

    const CString& GetProfitGrowthText() const { return m_strProfitGrowth; }
    const CString& GetCashFlowText() const { return m_strCashFlow; }
    CDS_DoctorInfoData* GetPendingRequest() const { return m_request.Get(); }
    // The title picture is drawn (a test may take it away).
    void SetTitleImage(CImage* pImage) { m_titleImage.pImage = pImage; }

private:
    CString m_strProfitGrowth;
    CString m_strCashFlow;
    _tagImageItem m_titleImage;
    CDoctorRequest m_request;
};

CBlockWnd* NewBlockJBMCompare(CPage* pPage, CPageItem* pItem);
