#pragma once
// CPageXuangu ("page_xuangu"): the stock screening page. Four tabs of the page item
// "group_xuangu" (groups 101 simple, 102 smart, 103 diagnosis, 104 the user's saved sets), each
// with the set of conditions the user has chosen there. The tab's blocks post their gestures to
// the page, which changes the set, tells the tab's other blocks, saves sets, runs the tab's
// query and opens the chart or the multi-chart view on what was found.
#include "platform/wqframe/Page.h"
#include "screening/XGCondItem.h"
#include "screening/dialogs/DlgFlyTip.h"
#include "screening/dialogs/DlgPop.h"

class CBlockXGCondition;
class CBlockXGSelectCondition;
class CBlockXuanguGrid;
class CBlockXuanguResult;
class CBlockWnd;

class CPageXuangu : public CPage, public IXGChosenSetSource
{
    DECLARE_DYNAMIC(CPageXuangu)
public:
    static constexpr int kGroupSimple = 101;
    static constexpr int kGroupSmart = 102;
    static constexpr int kGroupDiagnosis = 103;
    static constexpr int kGroupMine = 104;
    static constexpr int kMaxConditions = 8;

    CPageXuangu();
    ~CPageXuangu() override;

    void SetParams(const PageParamMap& params) override;
    BOOL CreatePage(CWnd* pParent, const CString& strLayoutPath) override;
    void OnChangeSkin() override;

    bool GetCurrentChosenSet(CXGCondSet& set) const override;

    // The set of the active tab; null without "group_xuangu".
    CXGCondSet* GetCurrentCondSet();
    const CXGCondSet* GetCurrentCondSet() const;
    CXGCondSet& GetSet(int nGroup);
    // The active group of "group_xuangu"; 0 without it.
    int GetCurrentGroup() const;
    CBlockXGSelectCondition* GetSelConditionBlock() const;
    CBlockXGCondition* GetConditionBlock() const;
    CBlockXuanguResult* GetResultBlock() const;
    CBlockXuanguGrid* GetResultGrid() const;
    void RunCurrentQuery();
    void SyncGroupToContext();

    // The fly tip's text for a saved name: a name over 16 bytes cut at 15 (a double-byte
    // character kept whole) and "..." after it.
    static CString SavedTipText(const CString& strName);
    CString GetSelectedTabText() const { return m_strSelectedTab; }
    CDlgFlyTip& GetFlyTip() { return m_flyTip; }

    // The handlers of the page's messages.
    void OnGroupChanged(WPARAM wParam, int nGroup);
    void OnAddCondition(CXGCondItem* pItem);
    void OnRemoveCondition(CXGCondItem* pItem);
    void OnClearConditions();
    // The count goes to the strip of the sending grid's own tab (a late answer of a tab left
    // meanwhile must not show on the tab shown); without a sender, to the current tab's.
    void OnResultCount(int nCount, LPARAM lSender = 0);
    void OnRelayout();
    void OnSaveCondition();
    void OnLoadUserCondition(BOOL bRun, CString* pName);
    void OnClearUserCondition();
    void OnShowMultiView();
    void OnOpenChart(DWORD dwGoodsID);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    CBlockWnd* BlockOfTab(const char* pszKind, bool bMineToo) const;

    CXGCondSet m_sets[4];
    CDlgFlyTip m_flyTip;
    CString m_strSelectedTab;
};

CPage* NewPageXuangu();
