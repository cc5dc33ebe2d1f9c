#pragma once
// The tick-by-tick trade list. CBlockBargain holds the logic: it follows the goods' shared tick
// series (CBargainData, data type 13) as its listener, asks for the ticks of the visible rows,
// wraps the list into column groups side by side when it is wide, follows the newest tick while
// the last row is visible, and lets the user select a tick, which the page is told about
// (message 33969). CBlockBargain2 ("blockbargain2") is the block pages use: its title image,
// header and keys. Each row shows time, price and volume and, for stocks, the deals of the tick;
// for stock-index futures the opened and closed contracts and the trade's nature ("多开",
// "空平", ...). User-interface thread only.
#include "core/goods/Data.h"
#include "quotes/panels/BlockScrollWnd.h"

class CBargain;
class CBargainData;
class CGoods;
class CImage;

// The tick list's selection, to its page: wParam 2 a tick was clicked, 1 the block moved the
// selection to the newest tick itself; lParam 0.
#define WM_BARGAIN_SELECTED 33969

class CBlockBargain : public CBlockScrollWnd, public IDataListener
{
    DECLARE_DYNAMIC(CBlockBargain)
public:
    ~CBlockBargain() override;

    // ---- The list's own operations ----
    // Reference price 1000, no rows, and the request when the block is shown.
    virtual void ResetAndRequest();
    virtual void DrawFuturesHeader(CDC* pDC);
    virtual void DrawStockHeader(CDC* pDC);
    virtual void DrawRows(CDC* pDC);
    virtual LRESULT OnPageMessage(UINT nMsg, WPARAM wParam, LPARAM lParam);
    // After an update of the series whose counter moved.
    virtual void OnTicksChanged();

    // ---- Page framework and the scroll base ----
    int SetGoods(DWORD dwGoodsID) override;
    void OnSkinChanged() override;
    void OnAfterLogin(int nFlag) override;
    LRESULT DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    void LButtonUp(UINT nFlags, CPoint pt) override;
    void _RequestData() override;
    void _DeleteSocketData() override;
    int GetRowHeight() override;
    int GetRowCount() override { return m_nRowCount; }
    void CalcPageRows() override { CalcColumns(); }
    void OnScrolled() override;

    // ---- The series ----
    void OnDataUpdate(CData* pData) override;
    void OnDataDelete(CData* pData) override;

    // Where the next request starts: one tick before the first visible row when the series
    // has data, else -(page rows + 1), the newest ticks.
    int RequestStart() const;
    // A negative top row becomes the top of the last page; the end row follows the top row.
    void ClampVisibleRange();
    // Column widths, groups, rows per group and page rows from the maxima and the rows area.
    void CalcColumns();
    // Largest price, volume and count over the loaded ticks, then the columns.
    void ScanMaxima();
    // Marks the tick as selected and tells the page with wParam.
    void SelectTick(const CBargain& tick, const CBargain* pPrev, WPARAM wParam);

    BOOL IsFutures() const;
    BOOL IsHongKong() const;
    // The left and right edges of column group g of the rows area.
    int GroupLeft(int g) const;
    int GroupRight(int g) const { return GroupLeft(g + 1); }
    // The tick's count as a number: the open interest of a future, the day's deals otherwise.
    INT64 CountOf(const CBargain& tick) const;

    // ---- State, read by CBlockBargain2 and by tests ----
    int m_nRefPrice = 1000;
    int m_nRowsPerGroup = 1;
    int m_nGroups = 1;
    int m_nRowCount = 0;
    int m_nEndRow = 0;
    int m_nMaxPrice = 0;
    INT64 m_nMaxVolume = 0;
    INT64 m_nMaxCount = 0;
    int m_nTimeWidth = 0;
    int m_nPriceWidth = 0;
    int m_nVolumeWidth = 0; // futures: also the opened and closed columns
    int m_nLastWidth = 0;   // deals, or the nature of a futures trade
    int m_nGap = 4;
    CImage* m_pTitleImage = nullptr;
    int m_nTitleLineHeight = 0;
    CBargainData* m_pData = nullptr;
    int m_nSeenUpdate = -1;
    BOOL m_bSelection = TRUE;
    BOOL m_bFollowNewest = FALSE;
    DWORD m_dwSelectedCount = 0xFFFFFFFF; // none

protected:
    CBlockBargain(CPage* pPage, CPageItem* pItem);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CGoods* FindGoods() const;
    // Draws tick nRow with its predecessor (null: none loaded) into the row rectangle.
    void DrawTickRow(CDC* pDC, const CBargain& tick, const CBargain* pPrev, BOOL bFirst,
                     const CRect& rcRow);
    // Stops following the series and gives its reference back.
    void DetachSeries();
};

class CBlockBargain2 : public CBlockBargain
{
    DECLARE_DYNAMIC(CBlockBargain2)
public:
    CBlockBargain2(CPage* pPage = nullptr, CPageItem* pItem = nullptr);

    void SetParamers(const PageParamMap& params) override;
    BOOL HandleKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void Draw(CDC* pDC) override;
    void Layout() override;
    void DrawStockHeader(CDC* pDC) override;
};

// The futures nature word for opened and closed contracts and the trade's side, as the list
// shows it.
const char* BargainNature(int nOpened, int nClosed, BOOL bBuy);

// The creator of the page factory ("blockbargain2").
CBlockWnd* NewBlockBargain2(CPage* pPage, CPageItem* pItem);
