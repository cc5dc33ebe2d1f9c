#pragma once
// CBlockIndexInfoSample ("blockIndexInfoSample"): six market figures of the block's index in two
// columns (ask and bid totals, turnover, boards up, unchanged and down), and below them, under
// the title "板块概况 （净买金额）", the industry boards with the largest main-force net buying
// today: name, net-buy amount and change. A goods that is no index, or the parameter
// "disablestaticdata" 1, shows the figures alone over the whole block. A left press and release
// on a board's name posts 3081 with the board to the page.
#include "quotes/overview/BlockMainForceRanking.h"

// Most board rows the list shows.
#define INDEXINFOSAMPLE_MAX_ROWS 10

class CBlockIndexInfoSample : public CBlockMainForceRanking
{
    DECLARE_DYNAMIC(CBlockIndexInfoSample)
public:
    // One figure: its label and field.
    struct Figure
    {
        const char* pszLabel;
        short nFieldID;
    };
    static const Figure s_figures[6];

    CBlockIndexInfoSample(CPage* pPage = nullptr, CPageItem* pItem = nullptr);

    void SetParamers(const PageParamMap& params) override;
    void SetRect(const CRect& rc) override;
    void Draw(CDC* pDC) override;
    void MouseMove(UINT nFlags, CPoint pt) override;
    void LButtonDown(UINT nFlags, CPoint pt) override;
    void LButtonUp(UINT nFlags, CPoint pt) override;

    // Places the figures, the title bar and the list in the client area.
    virtual void Layout();
    // The board row under a point of the list's name column, or -1.
    int SectorAt(CPoint pt) const;
    BOOL ShowsList() const { return m_bShowList && m_pRequest; }

    // ---- State, read by tests ----
    int m_nDisableStaticData = 0;
    BOOL m_bShowList = FALSE;
    CString m_strTitle;
    BOOL m_bPressed = FALSE;
    CRect m_rcFigures, m_rcTitle, m_rcList;
    int m_nFitRows = 1;

protected:
    BOOL DescribeCells(CDS_MultiGridData& request) override;
    short RowsPerCell() const override { return INDEXINFOSAMPLE_MAX_ROWS; }
    void OnGoodsChanged() override;
    void OnRequestMade() override;

private:
    CRect ClientRect() const;
    // Board rows answered and fitting.
    int ListRows() const;
    int ColumnWidth() const;
};

CBlockWnd* NewBlockIndexInfoSample(CPage* pPage, CPageItem* pItem);
