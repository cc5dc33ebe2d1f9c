#pragma once
// CBlockBrowser ("blockbrowser"): the user's custom web tabs. A strip of up to twenty named tabs
// with an add button ("+") and, when they do not all fit, a "more" button whose drop-down
// (CWebTabListWnd) lists the hidden ones; below the strip the page of the selected tab. Each
// tab's page lives in its own WqBrowser process (CSubObjectManager), started the first time the
// tab is chosen, navigated once, then kept hidden while other tabs show. The list is
// CWebUrlManager's; the block follows its notices and saves the list after each change the
// user makes. One block at a time: the process manager has one parent window.
#include "platform/wqframe/Page.h"
#include "ui/controls/WebButton.h"
#include "ui/xml/ButtonUI.h"
#include "webblocks/WebUrlManager.h"

#include <array>
#include <map>
#include <memory>
#include <vector>

class CSubObject;
class CBlockBrowser;

// Sent by the configuration dialog: wParam the entry; lParam 0 deletes it, 1 refreshes the list.
constexpr UINT WM_BLOCKBROWSER_URL = 2135;
// Posted by the drop-down list: an entry picked, an entry's delete icon clicked.
constexpr UINT WM_BLOCKBROWSER_PICK = 7690;
constexpr UINT WM_BLOCKBROWSER_DELETE = 8801;
// The usage record of a closed configuration dialog.
constexpr int kBlockBrowserConfigAction = 3101;

// The drop-down list of the tabs that do not fit the strip: one row button per entry.
class CWebTabListWnd : public CWnd
{
public:
    CWebTabListWnd() = default;
    ~CWebTabListWnd() override;

    // The hidden pop-up, owned by the block.
    BOOL Create(CBlockBrowser* pOwner);
    // The rows of the entries below (x, y), leftwards when they would pass the screen's right
    // edge; the current entry's row selected. Nothing without the row or delete image.
    void ShowList(WebUrlItem* pCurrent, int x, int y, const std::vector<WebUrlItem*>& arrEntries);
    void LoadImages();
    void HideList();

    size_t GetRowCount() const { return m_arrRows.size(); }
    CWebButton* GetRow(size_t n) const { return m_arrRows[n].get(); }
    WebUrlItem* GetRowEntry(size_t n) const { return m_arrEntries[n]; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DestroyRows();

    CBlockBrowser* m_pOwner = nullptr;
    CImage* m_pRowImage = nullptr;
    CImage* m_pBackImage = nullptr;
    CImage* m_pDeleteImage = nullptr;
    std::vector<std::unique_ptr<CWebButton>> m_arrRows;
    std::vector<WebUrlItem*> m_arrEntries;
};

class CBlockBrowser : public CBlockWnd
{
public:
    static constexpr int kTabCount = CWebUrlManager::kMaxUserUrls;
    static constexpr int kTabWidth = 100;

    CBlockBrowser(CPage* pPage = nullptr, CPageItem* pItem = nullptr);
    ~CBlockBrowser() override;

    void SetRect(const CRect& rc) override;
    void SetVisible(BOOL bVisible) override;
    void OnUserChanged() override;
    void OnSkinChanged() override;
    void MouseMove(UINT nFlags, CPoint pt) override;
    void MouseLeave() override;
    void LButtonDown(UINT nFlags, CPoint pt) override;
    void LButtonUp(UINT nFlags, CPoint pt) override;
    void Draw(CDC* pDC) override;
    virtual void DrawBackground(CDC* pDC);

    // What tests and the drop-down look at.
    const std::vector<WebUrlItem*>& GetEntries() const { return m_arrUrls; }
    WebUrlItem* GetCurrentEntry() const { return m_pCurEntry; }
    CSubObject* GetCurrentPage() const { return m_pCurPage; }
    CSubObject* GetPageOf(WebUrlItem* pEntry) const;
    size_t GetPageCount() const { return m_mapPages.size(); }
    int GetVisibleCount() const { return m_nVisibleCount; }
    const CButtonUI& GetTabButton(int n) const { return *m_arrTabs[n]; }
    const CButtonUI& GetAddButton() const { return m_btnAdd; }
    const CButtonUI& GetMoreButton() const { return m_btnMore; }
    const CButtonUI& GetDeleteButton() const { return m_btnDelete; }
    CRect GetStripRect() const { return m_rcStrip; }
    CWebTabListWnd& GetTabList() { return m_wndList; }

    // The add button's work; the dialog is modal.
    void _ShowConfigDialog();
    // The "more" button's work.
    void _ShowTabList();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnCreateBrowser();

    void _Layout();
    void _LayoutTabs();
    void _PlacePage();
    void _OpenUrl(WebUrlItem* pEntry);
    void _SelectButton(CButtonUI* pButton);
    void _DeleteUrl(WebUrlItem* pEntry);
    void _DeleteUrlFromList(WebUrlItem* pEntry);
    void _OnListPick(WebUrlItem* pEntry);
    void _ReloadUrls();
    void _RefreshUrls();
    void _CloseAllPages();
    void _SaveUrls();
    void _OnNotice(WPARAM nCode);
    // Hides the page of an entry and ends its process; the current page when it was that.
    void _RemovePage(WebUrlItem* pEntry);
    void _LoadSkin();
    void _RepaintStrip();
    int _TabIndexAt(CPoint pt) const;
    WebUrlItem* _EntryOfButton(const CButtonUI* pButton) const;

    std::vector<WebUrlItem*> m_arrUrls;
    WebUrlItem* m_pCurEntry = nullptr;
    CSubObject* m_pCurPage = nullptr;
    std::map<WebUrlItem*, CSubObject*> m_mapPages;
    // Counts every change that may free entries: a process start that pumped messages goes on
    // only when it did not change.
    unsigned m_nListGeneration = 0;

    std::array<std::unique_ptr<CButtonUI>, kTabCount> m_arrTabs;
    std::array<WebUrlItem*, kTabCount> m_arrTabEntries{};
    CButtonUI m_btnAdd;
    CButtonUI m_btnMore;
    CButtonUI m_btnDelete;
    int m_nHoverTab = -1;
    int m_nVisibleCount = 0;
    CRect m_rcClient;
    CRect m_rcStrip;
    CImage m_imgBackground;
    CImage* m_pStripImage = nullptr;
    COLORREF m_clrBand = 0;
    CString m_strLastUser;
    CWebTabListWnd m_wndList;
};

CBlockWnd* NewBlockBrowser(CPage* pPage, CPageItem* pItem);
