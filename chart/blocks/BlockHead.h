#pragma once
// CBlockHead ("blockhead"): the strip above a chart that names the goods and shows its quote:
// name and code, the last price with its change, up to eight columns of two quote fields each,
// buttons for the previous and the next goods and the watchlist button. It follows the goods'
// quote through the value-data service and repaints on every update; its requests go to the
// page as posted messages (previous 3029, next 3030, open the chart 3027).
#include "chart/blocks/ValueDataBlock.h"

#include <memory>
#include <vector>

class CButtonUI;
class CGoods;
struct PageRegistry;

#define WM_CHART_HEAD_PREV_GOODS 3029 // -, -
#define WM_CHART_HEAD_NEXT_GOODS 3030 // -, -
#define WM_CHART_HEAD_OPEN_CHART 3027 // goods id, 0
#define WM_CHART_WATCHLIST_CHANGED 3175

// Skin cursor of the name when a press on it opens the chart.
#define CHART_HEAD_JUMP_CURSOR 344

// Draw styles of the price bar.
enum
{
    HEAD_STYLE_NORMAL = 0,
    HEAD_STYLE_SMALL = 1,
};

// Index goods, index goods of blocks and the goods of markets 3 and 4: the header shows them
// with four columns only, wider.
BOOL IsHeadIndexLike(DWORD dwGoodsID);

class CBlockHead : public CValueDataBlock
{
    DECLARE_DYNAMIC(CBlockHead)
public:
    // One column of the field area: (label, field id) rows and its width.
    struct Column
    {
        std::vector<std::pair<CString, int>> rows;
        int nWidth = 0;
    };

    CBlockHead(CPage* pPage = nullptr, CPageItem* pItem = nullptr);
    ~CBlockHead() override;

    void SetParamers(const PageParamMap& params) override;
    int SetGoods(DWORD dwGoodsID) override;
    void OnSkinChanged() override;
    LRESULT DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    void MouseMove(UINT nFlags, CPoint pt) override;
    void MouseLeave() override;
    void MouseHover(UINT nFlags, CPoint pt) override;
    void LButtonDown(UINT nFlags, CPoint pt) override;
    void LButtonUp(UINT nFlags, CPoint pt) override;
    void Draw(CDC* pDC) override;
    void SetRect(const CRect& rc) override;

    // "chart_head_delzxg" when the goods is in the watchlist, else "chart_head_addzxg"; the
    // button is sized to it and the window repainted.
    void UpdateWatchlistButton();
    // Places the fields, the price bar and the buttons in the client rectangle.
    void Layout();

    // The parts, for the page and for tests.
    const std::vector<Column>& GetColumns() const { return m_arrColumns; }
    int GetMaxRows() const { return m_nMaxRows; }
    int GetNameGap() const { return m_nNameGap; }
    int GetDrawStyle() const { return m_nDrawStyle; }
    const CRect& GetPriceBarRect() const { return m_rcPriceBar; }
    const CRect& GetFieldRect() const { return m_rcFields; }
    const CRect& GetNameRect() const { return m_rcName; }
    BOOL IsShowPrevNext() const { return m_bShowPrevNext; }
    BOOL IsJumpToChart() const { return m_bJumpToChart; }
    CButtonUI* GetPrevButton() const { return m_pPrev.get(); }
    CButtonUI* GetNextButton() const { return m_pNext.get(); }
    CButtonUI* GetWatchlistButton() const { return m_pWatchlist.get(); }

    // The columns of a goods, rebuilt as SetGoods does.
    static std::vector<Column> BuildColumns(DWORD dwGoodsID);

protected:
    // The three buttons' pictures from the skin, each button sized to its picture.
    void LoadButtonImages();
    void DrawFields(CDC* pDC);
    void DrawPriceBar(CDC* pDC);
    void DrawPriceBarSmall(CDC* pDC);
    void OnPrevClick(CButtonUI* pButton);
    void OnNextClick(CButtonUI* pButton);
    void OnWatchlistClick(CButtonUI* pButton);
    void PostToPage(UINT nMsg, WPARAM wParam, LPARAM lParam);

    // Price bar.
    const CGoods* m_pGoods = nullptr;
    CRect m_rcPriceBar;
    int m_nDrawStyle = HEAD_STYLE_NORMAL;
    int m_nNameGap = 25;
    // Field area.
    std::vector<Column> m_arrColumns;
    int m_nMaxRows = 0;
    CRect m_rcFields;

    std::unique_ptr<CButtonUI> m_pPrev;
    std::unique_ptr<CButtonUI> m_pNext;
    std::unique_ptr<CButtonUI> m_pWatchlist;
    BOOL m_bShowPrevNext = TRUE;
    BOOL m_bJumpToChart = FALSE;
    CRect m_rcName;
};

CBlockWnd* NewBlockHead(CPage* pPage, CPageItem* pItem);

// The header blocks, the old indicator tab block and the chart splitter lines into the page
// factory's tables.
void RegisterChartHeadBlocks(PageRegistry& registry);
