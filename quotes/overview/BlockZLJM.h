#pragma once
// CBlockZLJM ("blockZLJM"): two small bar charts side by side, "当日排名前三" (the three industry
// boards with the largest main-force net buying today) and "当日排名后三" (the three with the
// largest net selling). Both share one scale; a bar is red for buying and green for selling,
// labelled with the board's name, with the amount in 亿元 as its tip. A press on a name posts
// 3081 with the board to the page. "frame_space_left" and "frame_space_right" keep pixels free
// beside the charts.
#include "quotes/overview/BlockMainForceRanking.h"

#include <utility>
#include <vector>

// Bars each chart shows at most.
#define ZLJM_BARS 3

class CBlockZLJM : public CBlockMainForceRanking
{
    DECLARE_DYNAMIC(CBlockZLJM)
public:
    CBlockZLJM(CPage* pPage = nullptr, CPageItem* pItem = nullptr);

    void SetParamers(const PageParamMap& params) override;
    void _DeleteSocketData() override;
    void Draw(CDC* pDC) override;
    void MouseMove(UINT nFlags, CPoint pt) override;
    void LButtonDown(UINT nFlags, CPoint pt) override;
    void LButtonUp(UINT nFlags, CPoint pt) override;

    // One chart: the cell's rows as bars in the rectangle, scaled to the largest value.
    virtual void DrawCell(CDC* pDC, int nCell, const CRect& rc, const char* pszTitle, INT64 nMax);

    // ---- State, read by tests ----
    int m_nFrameSpaceLeft = 0;
    int m_nFrameSpaceRight = 0;
    // Rebuilt on every paint: bar rectangles with their amount texts, name labels with their
    // goods.
    std::vector<std::pair<CRect, CString>> m_tips;
    std::vector<std::pair<CRect, DWORD>> m_clicks;

protected:
    BOOL DescribeCells(CDS_MultiGridData& request) override;
    short RowsPerCell() const override { return ZLJM_BARS; }

private:
    // The board under a name label that the goods table knows; 0 when none.
    DWORD ClickedGoods(CPoint pt, BOOL& bOnItem) const;
};

CBlockWnd* NewBlockZLJM(CPage* pPage, CPageItem* pItem);
