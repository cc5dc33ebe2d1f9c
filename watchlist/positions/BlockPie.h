#pragma once
// CBlockPie: the pie of the user's holdings ("blockpie"): the cost amounts of the held stocks
// by stock ("个股": the five largest and "其他股票") or by industry ("行业": five and "其它"),
// with a legend, a caption, two tabs to switch and a tip with the cost and the share when the
// mouse rests on a slice for a second. Rebuilt on every change of the trade records (3180).
#include "core/text/SortArrayNew.h"
#include "platform/wqframe/Page.h"
#include "ui/xml/ButtonUI.h"
#include "watchlist/positions/PieChartWnd.h"

// One holding of the pie: its goods and cost amount, ordered by the amount, then the goods id.
struct CGoodsCW
{
    DWORD m_dwGoodsID = 0;
    double m_dValue = 0;
    bool operator<(const CGoodsCW& other) const
    {
        return m_dValue != other.m_dValue ? m_dValue < other.m_dValue
                                          : m_dwGoodsID < other.m_dwGoodsID;
    }
    bool operator==(const CGoodsCW& other) const
    {
        return m_dValue == other.m_dValue && m_dwGoodsID == other.m_dwGoodsID;
    }
};

class CBlockPie : public CBlockWnd, public IPieMouseTrackCallback
{
public:
    static constexpr UINT kHoverMs = 1000;

    CBlockPie(CPage* pPage, CPageItem* pItem);
    ~CBlockPie() override;

    void SetParamers(const PageParamMap& params) override;
    void OnSkinChanged() override;
    LRESULT DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    void MouseMove(UINT nFlags, CPoint pt) override;
    void LButtonDown(UINT nFlags, CPoint pt) override;
    void LButtonUp(UINT nFlags, CPoint pt) override;
    void Draw(CDC* pDC) override;

    virtual void BuildByStock();
    virtual void BuildByIndustry();
    virtual void RecalcLayout();

    TPieSlice* OnPieMouseTrack(int nEvent, TPieSlice* pSlice, CPoint pt) override;

    // The tip's text for a slice: its cost and its share.
    static CString TipText(double dValue, double dFraction);

    CPieChartWnd& GetPie() { return m_pie; }
    int GetPieType() const { return m_nPieType; }
    const RECT& GetPieRect() const { return m_rcPie; }
    CPushButtonUI& GetIndustryTab() { return m_tabIndustry; }
    CPushButtonUI& GetStockTab() { return m_tabStock; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void CollectHoldings();
    void OnIndustryTab(CButtonUI*);
    void OnStockTab(CButtonUI*);
    void Relay(UINT nMsg, WPARAM wParam, CPoint pt);

    CSortArrayNew<CGoodsCW> m_holdings{1};
    CPieChartWnd m_pie;
    RECT m_rcTitle{0, 0, 0, 0};
    RECT m_rcPie{0, 0, 0, 0};
    CString m_strTitle = "持仓分布";
    int m_nPieType = 0;
    CPushButtonUI m_tabIndustry;
    CPushButtonUI m_tabStock;
};

// The creator of the page factory ("blockpie").
CBlockWnd* NewBlockPie(CPage* pPage, CPageItem* pItem);
