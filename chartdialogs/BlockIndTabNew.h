#pragma once
// CBlockIndTabNew ("blockindtabnew"): the one-row indicator tab bar under the K-line of the chart
// page ("indtab") and of the panorama page ("qj_indtab", chart type 7). One check button per
// indicator of a user-edited list (kept per chart type in "L2Data\ChartsInd.dat" or
// "L2Data\QJChartsInd.dat"); a click switches that indicator on or off in the page's main
// K-line. Tabs that do not fit are offered by the overflow button's menu; the edit button runs
// the indicator picker, which rewrites the list. The bar never changes the chart itself: it
// sends its page message 3079 (WM_CHART_SWITCH_INDICATOR) with the names to add and to remove.
//
// Tab list file: i32 count, then count names as CBuffer long strings. A file that is missing,
// short or has a negative count gives the thirteen defaults (written at destruction); count 0
// gives an empty row; empty names are skipped.
#include "chart/blocks/IndicatorTabBar.h"
#include "chart/blocks/TipMulti.h"
#include "platform/wqframe/Page.h"
#include "ui/xml/WindowUI.h"

#include <utility>
#include <vector>

class CButtonUI;

class CBlockIndTabNew : public CBlockWnd, public ITipMultiClickCallback, public IIndicatorTabBar
{
    DECLARE_DYNAMIC(CBlockIndTabNew)
public:
    enum
    {
        kTabHeight = 19,
        kTitleWidth = 45,
        kTabWidth = 60,
        kEditWidth = 31,
        // Title and edit button together: what a row of tabs has left is W - 76.
        kFixedWidth = kTitleWidth + kEditWidth,
        kMaxTabs = 20,
        kMenuFirstCommand = 100,
        kHoverMs = 1500,
        // Usage records.
        kUsageOverflow = 3446,
        kUsageEdit = 3447,
        kUsageTitle = 3448,
        kUsagePickerCancelled = 3451,
    };

    CBlockIndTabNew(CPage* pPage = nullptr, CPageItem* pItem = nullptr);
    ~CBlockIndTabNew() override;

    void SetParamers(const PageParamMap& params) override;
    int SetGoods(DWORD dwGoodsID) override { return CBlockWnd::SetGoods(dwGoodsID); }
    void OnSkinChanged() override;
    LRESULT DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    void LButtonUp(UINT nFlags, CPoint pt) override;
    void Draw(CDC* pDC) override;
    void SetRect(const CRect& rc) override;
    void SetVisible(BOOL bVisible) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // ITipMultiClickCallback: the signature-indicator tip was clicked.
    void OnTipClick() override;
    // IIndicatorTabBar
    int SelectIndicator(const CString& strName) override;

    // ---- The tab list.
    // Empties the list and loads the file; the thirteen defaults (marked modified) when that
    // fails.
    void InitTabList();
    // FALSE (and an empty list) when the file is missing, short or its count negative.
    BOOL LoadTabList();
    // Writes the list when it was modified.
    void SaveTabList();
    CString GetTabListPath() const;
    static const std::vector<CString>& DefaultTabs();
    // FALSE when the name is listed already; with 20 listed, the last one first leaves the chart
    // and the list. Saves the list.
    BOOL AddTab(const CString& strName);
    // Replaces the list and rebuilds the row.
    void SetTabs(const std::vector<CString>& tabs);

    // ---- The row.
    // Builds the title, the tabs that fit, the overflow button when some do not, the edit
    // button; the tabs of indicators the chart shows are selected. Then lays the row out.
    void RebuildTabs();
    // The main K-line's indicators from the top (with "MLX" while its colouring is on); empty
    // without that block.
    std::vector<CString> GetChartIndicators() const;
    // Works out and sends the change for a tab switched on (bAdd) or off: (added, removed).
    std::pair<CString, CString> ApplyIndicator(const CString& strName, bool bAdd);

    // ---- Clicks (also what tests drive).
    // The menu of the tabs that did not fit, opening upwards; its pick arrives as a command.
    void OnOverflowClick();
    void OnTabClick(CButtonUI* pButton);
    // The picker over the list (without "MLX"); an OK that changed it rewrites the list.
    void OnEditTabsClick();

    const std::vector<CString>& GetTabs() const { return m_tabs; }
    const std::vector<CString>& GetOverflow() const { return m_overflow; }
    int GetMaxInd() const { return m_nMaxInd; }
    int GetChartType() const { return m_nChartType; }
    BOOL IsModified() const { return m_bModified; }
    CWindowUI& GetWindowUI() { return m_window; }
    CButtonUI* GetTabButton(const CString& strName);
    CTipMulti* GetTip() const { return m_pTip; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnMouseHover(UINT nFlags, CPoint point);
    afx_msg LRESULT OnInitMenuPopupMsg(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnOverflowMsg(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnEditTabsMsg(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    // The overflow and edit buttons' clicks: the menu and the picker run once the click has
    // returned, since a row rebuilt while they run would delete the button under the click.
    void OnExtButtonClick(CButtonUI* pButton);
    void OnModifyButtonClick(CButtonUI* pButton);
    void SendSwitch(const CString& strAdd, const CString& strRemove);
    void SetTabNormal(const CString& strName);
    bool IsListed(const CString& strName) const;

    std::vector<CString> m_tabs;
    std::vector<CString> m_overflow;
    int m_nMaxInd = 3;
    int m_nChartType = 0;
    BOOL m_bModified = FALSE;
    CWindowUI m_window;
    CTipMulti* m_pTip = nullptr;
};

CBlockWnd* NewBlockIndTabNew(CPage* pPage, CPageItem* pItem);

struct PageRegistry;
// The page factory's creator of "blockindtabnew".
void RegisterIndicatorTabBar(PageRegistry& registry);
