#pragma once
// CBlockF10Tab ("blockf10tab"): the row of tabs above the F10 text, one per section of the
// stock's company information (the news list of type 100 of the block's goods). Choosing a tab
// posts a heap copy of its news item to the page (3066), which hands it to the text block. The
// chosen position survives a change of goods; the tabs change only when a complete list is in.
#include "core/news/NewsTitleData.h"
#include "platform/wqframe/Page.h"
#include "ui/xml/TabUI.h"

// To the page: wParam a heap news::CNewsTitle copy (the page deletes it) or 0, lParam 0.
#define WM_F10_SECTION_CHOSEN 3066

// Frees the section copies posted to a page's window and not yet taken (the page is going).
void FreePostedF10Sections(HWND hWnd);

class CBlockF10Tab : public CBlockWnd, public news::IUpdateNewsTitleDataListener
{
    DECLARE_DYNAMIC(CBlockF10Tab)
public:
    // The news type of the company-information sections.
    static constexpr int kNewsType = 100;
    // Sections asked for at most.
    static constexpr int kMaxSections = 1000;

    CBlockF10Tab(CPage* pPage, CPageItem* pItem);
    ~CBlockF10Tab() override;

    int SetGoods(DWORD dwGoodsID) override;
    void _RequestData() override;
    void _DeleteSocketData() override {}
    void OnSkinChanged() override;
    void Draw(CDC* pDC) override;
    void SetRect(const CRect& rc) override;
    void MouseMove(UINT nFlags, CPoint pt) override;
    void MouseLeave() override;
    void MouseHover(UINT nFlags, CPoint pt) override;
    void LButtonDown(UINT nFlags, CPoint pt) override;
    void LButtonUp(UINT nFlags, CPoint pt) override;

    // The provider's list is complete.
    void OnUpdateNewsTitle();
    void OnTabClick(CTabUI* pTab, CTabItemUI* pItem);
    // Picks a section by position; with bNotify its item goes to the page.
    void SelectTab(int nIndex, BOOL bNotify);

    // news::IUpdateNewsTitleDataListener: only the complete list is acted on.
    void OnNewsTitleUpdated() override {}
    void OnNewsTitleCompleted() override { OnUpdateNewsTitle(); }

    // State, for the pages and tests.
    const CSortArray<news::CNewsTitle>& GetItems() const { return m_arItems; }
    int GetSelectedIndex() const { return m_nSelected; }
    CTabUI& GetTabs() { return m_tabs; }
    news::CNewsTitleData_Socket* GetProvider() const { return m_pProvider; }
    // The least width of a tab: a quarter of the tab picture's width, 20 without one.
    int GetMinTabWidth() const;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    DECLARE_MESSAGE_MAP()

private:
    void PostItem(int nIndex);
    void ApplySkin();

    news::CNewsTitleData_Socket* m_pProvider = nullptr;
    CSortArray<news::CNewsTitle> m_arItems{1};
    _tagImageItem m_imgTab;
    CTabUI m_tabs;
    int m_nSelected = 0;
};

CBlockWnd* NewBlockF10Tab(CPage* pPage, CPageItem* pItem);
