#pragma once
// The page controller, the factory interface and the page context of WqFrame. The controller
// keeps the pages it made (by lower-case name), the current page and a history for GoBack;
// pages are created on first use and kept, a page switch only hides the previous page.
#include "platform/wqframe/Page.h"

#include <vector>

// The context every page and block reaches: the program derives its own.
class CContext
{
public:
    virtual ~CContext() = default;
    virtual DWORD GetCurGoodsID() { return 0; }
    virtual void SetCurGoodsID(DWORD /*dwGoodsID*/) {}
};

// Makes the objects a layout names.
class IPageItemName2Object
{
public:
    // A new block for a class name (owned by the page from then on).
    virtual CBlockWnd* CreateBlock(LPCTSTR lpszClass, CPage* pPage, CPageItem* pItem) = 0;
    // A new splitter line by name, or null: the entry then keeps its room but shows nothing.
    virtual CSplitterLine* CreateSplitter(LPCTSTR lpszName, CPage* pPage, CPageItem* pItem) = 0;
    virtual ~IPageItemName2Object() = default;
};

class CPageFactory : public IPageItemName2Object
{
public:
    explicit CPageFactory(CWnd* pView) : m_pView(pView) {}
    CBlockWnd* CreateBlock(LPCTSTR lpszClass, CPage* pPage, CPageItem* pItem) override;
    CSplitterLine* CreateSplitter(LPCTSTR lpszName, CPage* pPage, CPageItem* pItem) override;
    ~CPageFactory() override = default;
    virtual BOOL IsHomePage(const CString& /*strName*/) { return FALSE; }
    // A new page for a name and the path of its layout file; null when there is none.
    virtual CPage* CreatePage(const CString& strName, CString& strLayoutPath);

    // The window that holds the pages.
    CWnd* GetView() const { return m_pView; }

private:
    CWnd* m_pView;
};

class IPageListener
{
public:
    virtual ~IPageListener() = default;
    virtual void OnPageShow(const CString& strName) = 0;
    virtual void OnPageShowEx(const CString& strName, int nIndex) = 0;
    virtual void OnInputHotKey(const CString& strCode) = 0;
    virtual void OnInputGoods(DWORD dwGoodsID) = 0;
    virtual void OnInputIndicator(const CString& strCode) = 0;
};

class CPageController : public IPageListener
{
public:
    CPageController(CPageFactory* pFactory, CContext* pContext);
    ~CPageController() override;
    CPageController(const CPageController&) = delete;
    CPageController& operator=(const CPageController&) = delete;

    void OnPageShow(const CString& strName) override;
    void OnPageShowEx(const CString& strName, int nIndex) override;
    // The current page's own answers; the program adds its built-in actions.
    void OnInputHotKey(const CString& strCode) override;
    void OnInputGoods(DWORD dwGoodsID) override;
    void OnInputIndicator(const CString& strCode) override;
    // Shows the page of that name (any case), made on first use, and hands it the parameters.
    // A name the factory makes no page for is logged and the current page stays. Returns the
    // page now shown (null when there is none).
    virtual CPage* GotoPage(const CString& strName, const PageParamMap& params);
    // Shows the page shown before the current one; returns it, or null (nothing changes) when
    // the history is empty.
    virtual CPage* GoBack();

    CPage* GetCurrentPage() const { return m_pCurPage; }
    // The page of that name when it has been made; null otherwise.
    CPage* FindPage(const CString& strName) const;
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    void UserChanged();
    void AfterLogin(int nFlag);
    void ChangeSkin(const CString& strTemplate);
    // The pages' rectangle in the page pane; the current page is laid out at once, the others
    // when next shown.
    void CalcRelayout(int x, int y, int cx, int cy);
    CRect GetPageRect() const { return m_rcPage; }
    // Destroys every page and forgets the history.
    void ClearAllPages();
    LRESULT DoMessage_To_CurPage(UINT nMsg, WPARAM wParam, LPARAM lParam);
    void DoMessage_To_AllPages(UINT nMsg, WPARAM wParam, LPARAM lParam);

    CContext* GetContext() const { return m_pContext; }
    CPageFactory* GetFactory() const { return m_pFactory; }

private:
    void ShowPage(CPage* pPage);

    struct PageEntry
    {
        CString strName;
        CPage* pPage;
        CRect rcLaid; // rectangle the page was last laid out in
    };
    PageEntry* FindEntry(CPage* pPage);

    CPageFactory* m_pFactory;
    CContext* m_pContext;
    std::vector<PageEntry> m_pages;
    std::vector<CPage*> m_history;
    CPage* m_pCurPage = nullptr;
    CRect m_rcPage;
};
