#pragma once
// The two blocks that show what a screening tab finds. CBlockXuanguGrid ("blockxuangugrid") is
// the quote grid of the matching stocks: its request is the screening query of its tab
// (parameter "xgtype": 1 patterns and 2 smart conditions screened by the data server, 3
// diagnosis conditions screened here and only the found stocks' quotes asked), filled from the
// page's chosen set; each reply tells the page the number found (3556). CBlockXuanguResult
// ("blockxuanguresult") is the strip above it: "共选出 N只股票" and the button that opens the
// found stocks in the multi-chart view (3061).
#include "core/quotes/GridData.h"
#include "quotes/grid/BlockGrid.h"
#include "ui/xml/ButtonUI.h"

#include <vector>

class CXGCondSet;

// To the screening page: the number of stocks found (wParam, -1 nothing to say).
constexpr UINT WM_XG_RESULT_COUNT = 3556;
// To the screening page: open the found stocks in the multi-chart view.
constexpr UINT WM_XG_SHOW_MULTIVIEW = 3061;

// The smart conditions of a set as the query sends them: markets into the mask, the three
// block lists, every other item a filter (ID, CondType, Value1, Value2); no market item gives
// the default mask.
void FillSmartConditions(const CXGCondSet& set, CXGZNCond& cond);
// The pattern ids of a set (Value1 of every item, in order).
std::vector<int> PatternIdsOf(const CXGCondSet& set);

class CBlockXuanguGrid : public CBlockGrid
{
    DECLARE_DYNAMIC(CBlockXuanguGrid)
public:
    CBlockXuanguGrid(CPage* pPage, CPageItem* pItem);

    void SetParamers(const PageParamMap& params) override;
    void Draw(CDC* pDC) override;
    void _RequestData() override;
    BOOL OnRequestGridData(CDS_GridData* pRequest) override;
    void OnSockDataRefreshed(CNetworkData* pData) override;

    // Runs the tab's query of that type from the top of the list.
    void SetScreenType(int nType);
    // The pending query cancelled, no rows, nothing to say in the strip (3556 with -1).
    void Clear();
    // The found goods in row order, copied into the group (the grid's own group too).
    void CopyRowsToGroup(CGroup& group);
    // "筛选结果：共计<c #colour rows/total/>只股票", the multi-chart view's title.
    CString GetTitleText();

    int GetScreenType() const { return m_nXGType; }
    const std::vector<int>& GetPatternIds() const { return m_arrPatternIds; }
    const CXGZNCond& GetSmartConditions() const { return m_cond; }
    // The set the page has chosen for this grid's tab; null without the screening page.
    const CXGCondSet* GetPageSet() const;

private:
    int m_nXGType = 0;
    std::vector<int> m_arrPatternIds;
    CXGZNCond m_cond;
    // The total of matches of the last reply; 0 before any.
    int m_nTotal = 0;
};

class CBlockXuanguResult : public CBlockWnd
{
    DECLARE_DYNAMIC(CBlockXuanguResult)
public:
    CBlockXuanguResult(CPage* pPage, CPageItem* pItem);
    ~CBlockXuanguResult() override;

    void OnSkinChanged() override;
    void LButtonDown(UINT nFlags, CPoint pt) override;
    void LButtonUp(UINT nFlags, CPoint pt) override;
    void Draw(CDC* pDC) override;
    void SetRect(const CRect& rc) override;

    // The number found; 0 for an empty set says nothing (-1).
    void SetCount(int nCount);
    int GetCount() const { return m_nCount; }
    CButtonUI& GetButton() { return m_button; }

private:
    void OnButton(CButtonUI*);

    short m_nCount = -1;
    CButtonUI m_button;
};

CBlockWnd* NewBlockXuanguGrid(CPage* pPage, CPageItem* pItem);
CBlockWnd* NewBlockXuanguResult(CPage* pPage, CPageItem* pItem);
