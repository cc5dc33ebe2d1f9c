#pragma once
// CBlockJBM_X2 ("blockjbm_x2"): the fundamentals panel beside a chart: 18 figures of the stock
// in the valuation, share capital and results groups. Three figures (net profit growth, main
// revenue growth, cash flow per share) come from the company diagnosis document, read from the
// document store and asked from the server only when the store lacks it; the others are the
// goods' own fields. A figure's name shows its help bubble; a group label asks the page (3082)
// to open the goods' F10 page on the group's section.
#include "core/diagnosis/DoctorRequest.h"
#include "core/quotes/ValueDataManager.h"
#include "platform/wqframe/Page.h"

#define WM_JBM_OPEN_SECTION 3082 // wParam goods id, lParam F10 section

class CBlockJBM_X2 : public CBlockWnd, public ISockDataListener, public IValueDataCallback
{
    DECLARE_DYNAMIC(CBlockJBM_X2)
public:
    // The panel's own ids of the three document figures.
    enum
    {
        kProfitGrowth = -8100,
        kRevenueGrowth = -8101,
        kCashFlow = -8102,
        kItemCount = 18,
    };
    struct Item
    {
        const char* pszName;
        int nField;
    };
    // The 18 items in drawing order: group, row, then left and right column.
    static const Item kItems[kItemCount];

    CBlockJBM_X2(CPage* pPage, CPageItem* pItem);
    ~CBlockJBM_X2() override;

    int SetGoods(DWORD dwGoodsID) override;
    void OnSkinChanged() override;
    // Shown with nothing asked for the goods yet, the block asks; a new login asks again (the
    // new connection knows nothing of the old requests).
    void SetVisible(BOOL bVisible) override;
    void OnAfterLogin(int nFlag) override;
    void MouseMove(UINT nFlags, CPoint pt) override;
    void MouseLeave() override;
    void LButtonDown(UINT nFlags, CPoint pt) override;
    void LButtonUp(UINT nFlags, CPoint pt) override;
    void _RequestData() override;
    void _DeleteSocketData() override;
    void Draw(CDC* pDC) override;
    void OnSockDataRefreshed(CNetworkData* pData) override;
    void OnValueDataChanged(DWORD dwGoodsID) override;

    // The growth and cash-flow texts of a company document of the current goods.
    void ShowDocument(const CString& strText, DWORD dwGoodsID);
    // The help bubble of the item name under the point.
    void ShowItemTip(CPoint pt);
    // The goods' F10 sections can be opened: a Shanghai or Shenzhen share, not an index, fund
    // or bond.
    BOOL CanOpenSection() const;
    virtual void OpenSection(int nCode);

    // A value as a number and a 万/亿 unit, rounded half up.
    static void FormatWithUnit(INT64 nValue, CString& strNumber, CString& strUnit);
    // The text and the skin colour key an item's value is drawn with.
    void ValueText(int nField, CString& strText, const char*& pszColour) const;

    // The layout of a client rectangle: the group label of group g, the name area of item i.
    static CRect GroupRect(const CRect& rcClient, int g);
    static CRect ItemRect(const CRect& rcClient, int i);
    static CRect NameArea(const CRect& rcClient, int i);

    const CString& GetProfitGrowthText() const { return m_strProfitGrowth; }
    const CString& GetRevenueGrowthText() const { return m_strRevenueGrowth; }
    const CString& GetCashFlowText() const { return m_strCashFlow; }
    const CRect& GetGroupLabel(int g) const { return m_rcGroup[g]; }
    CDS_DoctorInfoData* GetPendingRequest() const { return m_request.Get(); }
    int GetRequestCount() const { return m_nRequests; }

protected:
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    BOOL PreTranslateMessage(MSG* pMsg) override;
    DECLARE_MESSAGE_MAP()

private:
    void DrawGroupLabel(CDC* pDC, const char* pszLabel, const CRect& rc, int g);
    void DrawItemName(CDC* pDC, const CRect& rc, const char* pszName);
    void DrawItemValue(CDC* pDC, const CRect& rc, int nField);
    int GroupAt(CPoint pt) const;
    void ClearTexts();

    CString m_strProfitGrowth, m_strRevenueGrowth, m_strCashFlow;
    CRect m_rcGroup[3];
    CDoctorRequest m_request;
    // The goods whose company document was asked for: a store miss is fetched once a goods.
    DWORD m_dwAsked = 0;
    int m_nRequests = 0;
    bool m_bCallback = false;
};

CBlockWnd* NewBlockJBM_X2(CPage* pPage, CPageItem* pItem);
