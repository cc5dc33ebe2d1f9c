#pragma once
// CPageQJ ("page_qj"): the panorama page, three K-lines of one goods at once: "qj_mainkline"
// (day bars), "qj_60minkline" and "qj_weekkline", with the indicator strip "qj_indtab", the news
// list "blocknewstitle", the command bar "qjchartcmd" (compare, back to the chart page) and the
// header "pricehead". The arrow keys go to the chart clicked last ("qj_mainkline" before any
// click); the blocks' messages become page changes. A block the layout lacks is skipped.
#include "chart/pages/ChartPageBase.h"

class CCompareWnd;
class CXContext;

class CPageQJ : public CChartPageBase
{
    DECLARE_DYNAMIC(CPageQJ)
public:
    CPageQJ() = default;

    void SetParams(const PageParamMap& params) override;
    int SetGoods(DWORD dwGoodsID) override;
    BOOL CreatePage(CWnd* pParent, const CString& strLayoutPath) override;
    BOOL HandleKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    BOOL HandleKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    BOOL HandleMouseWheel(UINT nFlags, short zDelta, CPoint pt) override;
    int OnInputHotKey(const CString&) override { return 0; }
    int OnInputIndicator(const CString& strCode) override;

    // The chart the arrows move: the active K-line, else "qj_mainkline"; null without either.
    CBlockWnd* GetKeyChart() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void TakeExRights();
    void CompareWith(DWORD dwGoodsID);
};

CPage* NewPageQJ();
// Enters the chart page and the panorama page into the page factory's table.
struct PageRegistry;
void RegisterChartPages(PageRegistry& registry);
