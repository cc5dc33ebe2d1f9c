#pragma once
// CBlockGrid: the quote-list grid block. It shows one group of goods (a system board, a block,
// the watchlist, the recently viewed goods, the main indices, an explicit list) as a list that
// the data server sorts and pages: it reads its parameters and its column file, asks for the
// visible page of its group in the group's sort order (CDS_GridData), merges each reply into
// its rows, paints every cell through the grid control's callback, makes a changed price flash,
// sorts on a title click, moves columns, shows the watchlist row toolbar and header tips, and
// tells its page which goods is selected or opened (messages 3089, 3090, 3091).
//
// The watchlist, positions and screening grids derive from it and override its six operations
// (OnRequestGridData to NotifySelGoods). User-interface thread only.
#include "core/goods/GoodsDynamic.h"
#include "core/groups/Group.h"
#include "core/text/SortArray.h"
#include "platform/wqc/NetworkData.h"
#include "platform/wqframe/Page.h"
#include "core/quotes/GridColumn.h"
#include "quotes/grid/GridSeams.h"
#include "ui/xml/GridUI.h"

#include <memory>
#include <string>
#include <vector>

class CDS_GridData;
class CGoods;

// Messages the block posts to its page's window.
#define WM_GRID_SELROW_MOVED 3089 // 0 / screen y of the selected row's middle, -1 out of view
#define WM_GRID_SELGOODS 3090     // goods id / 0
#define WM_GRID_OPENGOODS 3091    // goods id / 0
// Repaint message that reaches every page's blocks.
#define WM_GRID_REPAINT_ALL 3175

// The flash timer of changed prices.
#define GRID_FLASH_TIMER 10
#define GRID_FLASH_PERIOD 100
#define GRID_FLASH_TICKS 10
// How long the user owns the selection after moving it, in milliseconds.
#define GRID_SELECTION_HOLD 8000

// The flash of one goods' price: the tick count runs from 0 to 10 while it fades.
struct CValueFlash
{
    DWORD m_dwGoodsID = 0;
    int m_nTick = 0;
    int m_nDirection = 0; // 1 rose, -1 fell, 0 not flashing
    double m_dValue = 0;
};

// A cell's value text: main text, second text in a smaller font, colour.
struct CFieldValueText
{
    CString m_strText = "---";
    CString m_strUnit;
    COLORREF m_clr = 0;
};

// The margins of the narrow grids: "frame_space_left" and "frame_space_right" in pixels, each
// taken when not empty; the grid control gets the client rectangle narrowed by them.
struct CGridMargins
{
    int m_nLeft = 0;
    int m_nRight = 0;

    void Read(const CBlockWnd& block);
    // The client rectangle narrowed by the margins.
    RECT Apply(const RECT& rcClient) const
    {
        return RECT{rcClient.left + m_nLeft, rcClient.top, rcClient.right - m_nRight,
                    rcClient.bottom};
    }
};

class CBlockGrid : public CBlockWnd, public ISockDataListener, public IGridCallback
{
    DECLARE_DYNAMIC(CBlockGrid)
public:
    CBlockGrid(CPage* pPage, CPageItem* pItem);
    ~CBlockGrid() override;

    // ---- The block's own operations, for the grids that derive from it ----
    // Fills the request; true to send it.
    virtual BOOL OnRequestGridData(CDS_GridData* pRequest);
    // The last say on a cell's colour before it is drawn.
    virtual void AdjustCellColor(int nFieldID, DWORD dwGoodsID, CFieldValueText& text);
    // Shows another group; bKeepSort keeps the current sort.
    virtual void SetGroup(const CGroup& group, BOOL bKeepSort);
    // The rows become the non-null entries, in order.
    virtual void SetRows(const CArray<CGoods*, CGoods*>& arrGoods);
    virtual void ReloadGroup();
    // Announces the selected row's goods when it is not the block's goods (3090).
    virtual void NotifySelGoods();

    // ---- Page framework ----
    void SetParamers(const PageParamMap& params) override;
    void OnSkinChanged() override;
    void OnAfterLogin(int nFlag) override;
    LRESULT DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    BOOL HandleKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    BOOL HandleKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    BOOL HandleMouseWheel(UINT nFlags, short zDelta, CPoint pt) override;
    void _RequestData() override;
    void _DeleteSocketData() override;
    void Draw(CDC* pDC) override;
    void SetRect(const CRect& rc) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // ---- The request's replies ----
    void OnSockDataRefreshed(CNetworkData* pData) override;

    // ---- The grid control's callback ----
    void DrawGridBack(CGridUI*, CDC* pDC, int l, int t, int r, int b) override;
    void DrawRowBack(CGridUI*, CDC* pDC, int nRow, int l, int t, int r, int b,
                     bool bSelected) override;
    void DrawCell(CGridUI*, CDC* pDC, int nRow, int nCol, int l, int t, int r, int b) override;
    void DrawTitleBack(CGridUI*, CDC* pDC, int l, int t, int r, int b) override;
    void DrawTitleCell(CGridUI*, CDC* pDC, int nCol, int l, int t, int r, int b) override;
    void OnHoverCell(CGridUI*, int nPageRow, int nCol, int x, int y) override;
    void OnSelectRow(CGridUI*, int nRow, int nCol, int x, int y) override;
    void OnDblClickRow(CGridUI*, int nRow, int nCol, int x, int y) override;
    void OnClickTitle(CGridUI*, int nCol, int x, int y) override;
    void OnMoveColumn(CGridUI*, int nFrom, int nTo) override;
    void OnMoveRow(CGridUI*, int nFrom, int nTo) override;
    void OnFirstRowChanged(CGridUI*, int nFirstRow, int nRowsPerPage) override;
    CString GetColumnTitle(int nCol) override;
    void OnSelRowRect(const RECT* pRect) override;
    void OnMouseMoveCell(CGridUI*, int nPageRow, int nCol, int x, int y) override;

    // ---- For pages and blocks ----
    // Reloads the group's members and copies the group out.
    void GetGroup(CGroup& group);
    // The goods of the first visible row; 0 when there is none yet.
    DWORD GetCurGoodsID() const;
    // Selects the row of the block's goods while the user does not hold the selection.
    // Selects the row of the page context's goods when the rows hold it and another row is
    // selected, scrolling it into view.
    void FollowContextGoods();
    void SelectCurGoods();
    // What a row shows: its goods and each cell's text, unit and colour. A push repaints only
    // the rows whose signature changed; grids that draw more per row add it here.
    virtual std::string RowSignature(int nRow);
    // Invalidates the visible rows whose signature changed since the last call, or the whole
    // grid when the page moved or resized (returns how many rows were invalidated).
    int InvalidateChangedRows();

    // ---- State, read by the grids that derive from it and by tests ----
    CDS_GridData* m_pRequest = nullptr;
    std::vector<CGoods*> m_arrRows;
    CGroup m_group;
    int m_bLine = 1;
    int m_bServerGroup = 0;
    int m_bFullRequest = 1;
    CSortArray<CGoodsDynamic> m_arrValues;
    std::vector<CGridColumn> m_arrColumns;
    // The columns as the file gave them: only a grid whose columns the user changed writes
    // them back, so that another grid on the same file does not undo the change at exit.
    std::vector<CGridColumn> m_arrColumnsLoaded;
    int m_bCaptured = 0;
    CString m_strColumnFile;
    CGridUI m_grid;
    std::unique_ptr<IGridRowToolbar> m_pToolbar;
    int m_bInputIdle = 1;
    DWORD m_dwLastInteraction = 0;
    // Set once the user picks a row (click or key); until then the list keeps its top in view
    // and its top row selected however the ranking moves.
    bool m_bRowChosen = false;
    // The visible rows' signatures at the last push, from the row m_nSignedFirst on.
    std::vector<std::string> m_arrRowSignatures;
    int m_nSignedFirst = -1;
    // A sorted page was asked for at a new first row and has not arrived: the selection's row
    // still holds what an earlier page left there, and is not announced.
    bool m_bPageDue = false;
    // The request m_pRequest went to the server (a list the server is not asked for keeps one
    // that was never sent).
    bool m_bRequestSent = false;
    std::vector<CValueFlash> m_arrFlashes;
    // A title click's sort waits to be written into the settings (SaveKeptSortLater).
    bool m_bKeptSortDue = false;
    int m_bTimerStopped = 1;
    int m_bChangeEffectOff = 0;
    // The columns stay as the column file gives them: no sizing or moving by the header (set
    // before the window is made).
    int m_bFixedColumns = 0;

    // The fill alpha of a flash after nTick ticks.
    static int FlashAlpha(int nTick) { return 255 - nTick * 255 / GRID_FLASH_TICKS; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The grid control laid in the client area less the margins; FALSE while there is no
    // window or no area to lay it in.
    BOOL SetRectWithin(const CRect& rc, const CGridMargins& margins);
    // The whole client area in the grid's background (the margins beside the control too),
    // then the control.
    void DrawWithMargins(CDC* pDC);

    // Starts or follows the flash of a goods' price (value text of field 4).
    void TrackValueChange(CGoods* pGoods, const CFieldValueText& text);
    void DrawChangeCell(CDC* pDC, CGoods* pGoods, const RECT& rcCell, const CFieldValueText& text,
                        UINT nFormat);
    // A cell's texts in the column's place: the two texts of a split field apart (the second in
    // the small digit font), any other as one text. The DC's text colour is the caller's.
    static void DrawValueText(CDC* pDC, const CGridColumn& column, RECT rc,
                              const CFieldValueText& text);
    void OnFlashTimer();
    void StopFlashing();
    // The toolbar hidden unless the mouse is inside it.
    void DismissToolbar();
    // Asks the page to open a goods (WM_GRID_OPENGOODS), the row toolbar put away first.
    void OpenGoods(DWORD dwGoodsID);
    // The window messages of the row toolbar; TRUE when taken.
    BOOL OnToolbarMessage(UINT nMsg, WPARAM wParam);
    void OnCreated();
    void OnKillFocusGrid();
    BOOL HasPageWindow() const;
    void PostToPage(UINT nMsg, WPARAM wParam, LPARAM lParam);
    // Whether the key is one the grid control moves by.
    static BOOL IsNavigationKey(UINT nChar);
    // The layout's default sort direction text as a direction.
    static signed char SortDirectionOf(const CString& strDir);
    // The user's sort of this grid kept in the settings (section "GridSort", key
    // "<page>.<block>"), so that a restart shows the list as it was left. The layout's default
    // sort is kept as no entry; a block without a page or a name keeps nothing.
    CString KeptSortKey() const;
    void SaveKeptSort();
    // A title click's sort is written after the click's request and repaint, from a message
    // the grid posts itself (the settings file is forced to the disk, which a busy disk makes
    // slow), and at the latest when the window ends, so that a normal exit keeps it.
    void SaveKeptSortLater();
    void SaveDueKeptSort();
    void ApplyKeptSort();
};

// The creator of the page factory ("blockgrid").
CBlockWnd* NewBlockGrid(CPage* pPage, CPageItem* pItem);
// Enters the quote blocks into the page registry.
void RegisterQuoteBlocks();
// Enters the bid/ask panel ("blockmmp_x2") and the tick list ("blockbargain2").
void RegisterQuotePanels();
