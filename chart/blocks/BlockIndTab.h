#pragma once
// CBlockIndTab ("blockindtab"): the older strip of indicator buttons under a chart. Its buttons
// come from the layout file its parameter "window" names ("Config" relative); each stands for
// one of thirteen indicators, whose id's hundreds digit is its group. A button's click reaches
// the block as message 3079 with the indicator id in lParam; the block switches the indicator
// in its list of active ones, keeping at most a set number per group (parameters "maxindgroup1"
// to "maxindgroup3"), marks the active buttons selected and sends the page 3079 with the names
// to add and to remove.
#include "platform/wqframe/Page.h"
#include "ui/xml/WindowUI.h"

#include <map>
#include <utility>
#include <vector>

// To the block: lParam the indicator id. To the page (sent): wParam the added name, lParam the
// removed name, each a const char* of a text that lives for the call only ("" when none).
#define WM_CHART_SWITCH_INDICATOR 3079

// Usage records of the switches: 3433 for the signature lines, 3233 + id for group 2 and
// 3141 + id for group 3; the extra is 0 for an indicator added, -1 for one removed.
#define INDTAB_USAGE_MLX 3433
#define INDTAB_USAGE_GROUP2 3233
#define INDTAB_USAGE_GROUP3 3141

class CBlockIndTab : public CBlockWnd
{
    DECLARE_DYNAMIC(CBlockIndTab)
public:
    CBlockIndTab(CPage* pPage = nullptr, CPageItem* pItem = nullptr);
    ~CBlockIndTab() override = default;

    void SetParamers(const PageParamMap& params) override;
    int SetGoods(DWORD dwGoodsID) override { return CBlockWnd::SetGoods(dwGoodsID); }
    void OnSkinChanged() override;
    LRESULT DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    void Draw(CDC* pDC) override;
    void SetRect(const CRect& rc) override;

    // Switches the indicator of the id on or off (what a button's message does). Ids the
    // table does not name change nothing and send nothing.
    void SwitchIndicator(int nID);

    // The name of an id of the table (101, 201-208, 301-304), else empty.
    static CString IndicatorName(int nID);

    const std::vector<std::pair<CString, int>>& GetActive() const { return m_arrActive; }
    void SetActive(std::vector<std::pair<CString, int>> arrActive)
    {
        m_arrActive = std::move(arrActive);
    }
    int GetGroupLimit(int nGroup) const
    {
        return nGroup >= 1 && nGroup <= 3 ? m_nMaxGroup[nGroup - 1] : 0;
    }
    const std::map<CString, int>& GetIndicatorIDs() const { return m_mapIDs; }
    CWindowUI& GetWindowUI() { return m_window; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Every indicator's button loses its marks; the active ones are selected again.
    void RefreshButtons();

    CWindowUI m_window;
    std::map<CString, int> m_mapIDs;
    std::vector<std::pair<CString, int>> m_arrActive;
    int m_nMaxGroup[3] = {1, 3, 1};
};

CBlockWnd* NewBlockIndTab(CPage* pPage, CPageItem* pItem);
