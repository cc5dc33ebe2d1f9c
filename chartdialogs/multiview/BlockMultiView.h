#pragma once
// CBlockMultiView: the goods of one group as a grid of small charts, rows x columns cells, one
// goods per cell. Every cell holds a minute chart and a K-line chart on the same rectangle; the
// chart mode says which of the two shows. The user pages through the group a grid at a time,
// selects a cell with the mouse or the arrow keys and opens its goods in the chart page with
// Enter. Groups other than the user's own are asked of the server sorted by their sort field.
//
// The cells' charts belong to no page: their clicks (3085) and double clicks reach this block
// and the main window directly. The two cell lists only grow; a smaller grid hides the cells
// beyond it and keeps them for later.
#include "core/groups/Group.h"
#include "platform/wqc/NetworkData.h"
#include "platform/wqframe/Page.h"

#include <vector>

class CBlockDynamic;
class CBlockKLine;
class CDS_GridData;
class CGoods;

// Messages of the grid block to its page (posted): period and grid size chosen.
#define WM_MULTIVIEW_PERIOD 1025 // wParam data type, lParam period
#define WM_MULTIVIEW_GRID 1026   // wParam rows, lParam columns

// The grid sizes the grid popup offers; sizes from settings or parameters are kept within.
constexpr int kMultiViewMaxRows = 4;
constexpr int kMultiViewMaxCols = 6;

class CBlockMultiView : public CBlockWnd, public ISockDataListener
{
    DECLARE_DYNAMIC(CBlockMultiView)
public:
    // Chart modes.
    enum
    {
        MODE_MINUTE = 1,
        MODE_KLINE = 2,
    };
    // Gaps between cells and the margins of the content area.
    static constexpr int kColumnGap = 8;
    static constexpr int kRowGap = 12;
    // Rows of the sorted group asked for at once; paging to a multiple of it asks again.
    static constexpr int kRequestRows = 200;

    CBlockMultiView(CPage* pPage = nullptr, CPageItem* pItem = nullptr);
    ~CBlockMultiView() override;

    // The base's keys, then "rows" and "cols" when present and not empty.
    void SetParamers(const PageParamMap& params) override;
    void OnAfterLogin(int nFlag) override;
    void OnSkinChanged() override;
    // The base's handling, then the same call on both charts of every cell; 3175 (watchlist
    // changed) reloads a watchlist group.
    LRESULT DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    BOOL HandleKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    BOOL HandleMouseWheel(UINT nFlags, short zDelta, CPoint pt) override;
    // Asks the server for the group sorted from the first index (not for the user's groups'
    // "自定义指数", nor without context, connection or visibility).
    void _RequestData() override;
    void _DeleteSocketData() override;
    void Draw(CDC* pDC) override;
    void SetContext(CContext* pContext) override;

    void OnSockDataRefreshed(CNetworkData* pData) override;

    // Stores the size (kept within 1..4 rows and 1..6 columns) here and in the settings, makes
    // the missing cells, lays them out, gives them their goods and repaints.
    void SetGrid(int nRows, int nCols);
    void SetChartMode(int nMode);
    // Minute data types (2, 5) select the minute charts; any other is the K-lines' data type.
    void SetPeriod(short nDataType, short nPeriod);
    // Copies the group, starts at the context's goods, shows the group in its own order and
    // asks for the sorted order (unless it is one of the user's groups).
    void SetGroup(const CGroup& group);
    // The cell rectangles for a client rectangle.
    void LayoutCells();
    void AssignGoodsToCells();

    // The cells' rectangles in a client area, row by row (empty for an empty area).
    static std::vector<CRect> CellRects(const CRect& rcClient, int nRows, int nCols);

    int GetRows() const { return m_nRows; }
    int GetCols() const { return m_nCols; }
    int GetCellCount() const { return m_nRows * m_nCols; }
    int GetFirstIndex() const { return m_nFirstIndex; }
    int GetSelectedCell() const { return m_nSelectedCell; }
    int GetChartMode() const { return m_nChartMode; }
    short GetKLineDataType() const { return m_nKLineDataType; }
    short GetKLinePeriod() const { return m_nKLinePeriod; }
    const CGroup& GetGroup() const { return m_group; }
    const std::vector<CGoods*>& GetGoodsList() const { return m_arrGoods; }
    const std::vector<CBlockDynamic*>& GetMinuteCells() const { return m_arrMinute; }
    const std::vector<CBlockKLine*>& GetKLineCells() const { return m_arrKLine; }
    CDS_GridData* GetRequest() const { return m_pRequest; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // Selected cell 0, new goods in the cells, and a new sorted window at multiples of 200.
    void AfterPaging();
    void ShowCurrentCharts(BOOL bShow);
    void RebuildGoodsList();
    void SelectCellOf(WPARAM wChart);
    void ToggleChartMode();
    void OpenSelectedCell();
    BOOL IsUserGroup() const;

    int m_nRows = 2;
    int m_nCols = 3;
    std::vector<CBlockDynamic*> m_arrMinute;
    std::vector<CBlockKLine*> m_arrKLine;
    int m_nFirstIndex = 0;
    int m_nSelectedCell = 0;
    int m_nChartMode = MODE_MINUTE;
    short m_nKLineDataType = 0;
    short m_nKLinePeriod = 0;
    CGroup m_group;
    std::vector<CGoods*> m_arrGoods;
    CDS_GridData* m_pRequest = nullptr;
};

CBlockWnd* NewBlockMultiView(CPage* pPage, CPageItem* pItem);
