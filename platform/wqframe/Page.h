#pragma once
// The page half of WqFrame: a page is a child window of the page pane holding blocks (child
// windows of the page) and splitter lines, laid out from a layout file (docs/layout-files.md).
// The page never names a block class itself: it asks its factory (PageController.h).
#include "platform/win/mfc/AfxWin.h"

#include <map>
#include <memory>
#include <vector>

class CBlockWnd;
class CContext;
class CItemSet;
class CPage;
class CPageController;
class CSplitterLine;
class IPageItemName2Object;
class TiXmlElement;

// Parameters of a page or block: key to value, both as the layout file or the caller wrote them.
using PageParamMap = std::map<CString, CString>;

namespace wqframe
{
// Where the framework's warnings go (one line each, ending in CR LF); without a sink they go to
// the debugger output as "WARN  <line>". The program points it at its log writer.
void SetLogSink(void (*pfnSink)(const char* pszLine));
void LogWarning(const CString& strText);
} // namespace wqframe

// One entry of a layout: a block, a splitter line or a set of entries. The page keeps the tree
// read from the layout file; a block or splitter line made for an entry is attached to it and
// follows its rectangle and visibility.
class CPageItem
{
public:
    enum
    {
        KIND_BLOCK = 0,
        KIND_SPLITTER = 1,
        KIND_SET = 2,
    };

    CPageItem() = default;
    virtual ~CPageItem() = default;
    CPageItem(const CPageItem&) = delete;
    CPageItem& operator=(const CPageItem&) = delete;

    virtual void SetRect(const CRect& rc);
    virtual void SetVisible(BOOL bVisible);
    // Reads name, class, kind, size, group, movable flag and the parameters of one element.
    virtual BOOL ReadProperty(const TiXmlElement* pElement);
    // Marks the entry as the active one of its page (or not).
    virtual void SetActiveStatus(BOOL bActive) { m_bActive = bActive; }
    // Hides the entry whatever its group says.
    virtual void HideAnyway() { SetVisible(FALSE); }
    virtual void SetGroupID(int nGroup) { m_nGroup = nGroup; }
    // Size along the parent set's direction: fixed pixels, or 0 for a share by weight.
    virtual int GetItemSize() const { return m_nFixed; }
    virtual void SetItemSize(int nPixels) { SetFixedSize(nPixels); }
    // The first entry of a group below this one (itself included); null when none.
    virtual CPageItem* GetItemByGroupID(int nGroup) { return m_nGroup == nGroup ? this : nullptr; }
    // The entry of that name below this one (itself included); null when none.
    virtual CPageItem* GetPageItemByName(const CString& strName)
    {
        return !strName.IsEmpty() && m_strName == strName ? this : nullptr;
    }
    // Lays the entry out again in its rectangle.
    virtual void CalcPageItemSize() { SetRect(m_rect); }

    // Item group: 0 always takes part; any other number only while that group is active.
    void SetGroup(int nGroup) { m_nGroup = nGroup; }
    int GetGroup() const { return m_nGroup; }
    // Size along the parent set's direction: a fixed number of pixels, or a share of what the
    // fixed entries leave (weight > 0).
    void SetFixedSize(int nPixels)
    {
        m_nFixed = nPixels < 0 ? 0 : nPixels;
        m_nWeight = 0;
    }
    void SetWeight(int nWeight)
    {
        m_nWeight = nWeight < 1 ? 1 : nWeight;
        m_nFixed = 0;
    }
    int GetFixedSize() const { return m_nFixed; }
    int GetWeight() const { return m_nWeight; }
    BOOL IsProportional() const { return m_nWeight > 0; }

    BOOL IsVisible() const { return m_bVisible; }
    BOOL IsActive() const { return m_bActive; }
    CRect GetRect() const { return m_rect; }
    CString GetName() const { return m_strName; }
    CString GetClassName() const { return m_strClass; }
    int GetKind() const { return m_nKind; }
    BOOL IsMovable() const { return m_bMovable; }
    const PageParamMap& GetParams() const { return m_mapParams; }
    CItemSet* GetParentSet() const { return m_pParent; }

    // The block or splitter line made for this entry (null when none).
    CBlockWnd* GetBlock() const { return m_pBlock; }
    CSplitterLine* GetSplitter() const { return m_pSplitter; }

protected:
    friend class CItemSet;
    friend class CPage;
    CString m_strName;
    CString m_strClass;
    int m_nKind = KIND_BLOCK;
    int m_nGroup = 0;
    int m_nFixed = 0;
    int m_nWeight = 1;
    BOOL m_bMovable = FALSE;
    BOOL m_bVisible = TRUE;
    BOOL m_bActive = FALSE;
    CRect m_rect;
    PageParamMap m_mapParams;
    CItemSet* m_pParent = nullptr;
    CBlockWnd* m_pBlock = nullptr;
    CSplitterLine* m_pSplitter = nullptr;
};

// A set of entries laid side by side (horizontal) or one below the other (vertical).
class CItemSet : public CPageItem
{
public:
    CItemSet() { m_nKind = KIND_SET; }

    BOOL ReadProperty(const TiXmlElement* pElement) override;
    void SetRect(const CRect& rc) override;
    void SetVisible(BOOL bVisible) override;

    BOOL IsHorizontal() const { return m_bHorizontal; }
    void SetHorizontal(BOOL bHorizontal) { m_bHorizontal = bHorizontal; }
    CPageItem* AddItem(std::unique_ptr<CPageItem> pItem);
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    CPageItem* GetItemAt(int nIndex) const { return m_items[nIndex].get(); }
    // Every block below this set, in layout order.
    void GetAllBlocks(std::vector<CBlockWnd*>& arrBlocks) const;
    // The entry of that name below this set (the set itself included); null when none.
    CPageItem* FindItem(const CString& strName);
    CPageItem* GetItemByGroupID(int nGroup) override;
    CPageItem* GetPageItemByName(const CString& strName) override { return FindItem(strName); }
    // Lays the entries out again in the current rectangle (after a group or size change).
    void Relayout() { SetRect(m_rect); }
    // Which entries take part: group 0 and the active group; for this set and every set below.
    void SetActiveGroup(int nGroup);
    // The group shows in place of the others of its place: every set (this one and those below)
    // that holds an entry of the group makes it its active group; the other sets keep theirs.
    void ShowGroup(int nGroup);
    int GetActiveGroup() const { return m_nActiveGroup; }

private:
    BOOL TakesPart(const CPageItem* pItem) const
    {
        return pItem->GetGroup() == 0 || pItem->GetGroup() == m_nActiveGroup;
    }

    BOOL m_bHorizontal = FALSE;
    int m_nActiveGroup = 0;
    std::vector<std::unique_ptr<CPageItem>> m_items;
};

// A line between two entries of a set, drawn by the page; a movable one is dragged with the
// mouse and moves the border between its neighbours.
class CSplitterLine : public CPageItem
{
public:
    CSplitterLine(CPage* pPage, CPageItem* pItem);
    ~CSplitterLine() override = default;

    virtual void SetParamers(const PageParamMap& params);
    virtual void Draw(CDC* pDC);
    virtual void OnSkinChanged() {}
    virtual void StartDrag(CPoint pt);
    // Ends a drag at pt: moves the border by the distance dragged and lays the set out again.
    virtual void EndDrag(CPoint pt);
    BOOL IsMovable() const { return m_pItem && m_pItem->IsMovable(); }
    BOOL IsDragging() const { return m_bDragging; }
    virtual void Redraw();
    // The value of a parameter of the line's entry; empty when absent.
    CString _GetParameter(const CString& strKey) const;

    CPageItem* GetPageItem() const { return m_pItem; }
    CPage* GetPage() const { return m_pPage; }

protected:
    CPage* m_pPage;
    CPageItem* m_pItem;
    BOOL m_bDragging = FALSE;
    CPoint m_ptDragStart;
};

// A block: a child window of its page holding one entry of the layout. The parameters of its
// entry, and any that come later, reach it through SetParamers; a later call merges (docs/
// layout-files.md).
class CBlockWnd : public CWnd, public CPageItem
{
    DECLARE_DYNAMIC(CBlockWnd)
public:
    CBlockWnd(CPage* pPage = nullptr, CPageItem* pItem = nullptr);
    ~CBlockWnd() override;

    // The keys named replace earlier values; the others stay. Overrides call it first.
    virtual void SetParamers(const PageParamMap& params);
    // Nonzero: the block shows the goods now.
    virtual int SetGoods(DWORD dwGoodsID);
    virtual void OnAfterLogin(int nFlag);
    virtual void OnAfterLoginEx(int nFlag);
    virtual void OnUserChanged();
    virtual void OnSkinChanged();
    virtual LRESULT DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam);
    virtual void ShowSystemTips(const CString& strText, const CRect& rc);
    virtual void DelSystemTips();
    // Nonzero: handled.
    virtual BOOL HandleKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    virtual BOOL HandleKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    virtual BOOL HandleMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    virtual void MouseMove(UINT nFlags, CPoint pt);
    virtual void MouseLeave();
    virtual void MouseHover(UINT nFlags, CPoint pt);
    virtual void LButtonDown(UINT nFlags, CPoint pt);
    virtual void LButtonUp(UINT nFlags, CPoint pt);
    virtual void _RequestData() {}
    virtual void _RequestDataEx() {}
    virtual void _DeleteSocketData() {}
    virtual void Draw(CDC* pDC);
    // The page context the block reads goods, group, data type and period from.
    virtual void SetContext(CContext* pContext) { m_pContext = pContext; }

    // Makes the window as a child of the page (hidden until laid out).
    BOOL CreateBlock(CWnd* pParent, UINT nID);
    void SetRect(const CRect& rc) override;
    void SetVisible(BOOL bVisible) override;
    // The value of a parameter; empty when absent.
    CString _GetParameter(const CString& strKey) const;
    // Repaints now.
    void UpdateWindow();

    DWORD m_dwGoodsID = 0;
    BOOL m_bShow = FALSE;
    CPage* m_pPage;
    CContext* m_pContext = nullptr;
    CString m_strColorKey; // background colour key of the skin
    CString m_strText;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

private:
    BOOL m_bTracking = FALSE;
};

// A page: one child window of the page pane built from a layout file.
class CPage : public CWnd
{
    DECLARE_DYNAMIC(CPage)
public:
    CPage();
    ~CPage() override;

    // The page parameters of GotoPage; the keys named replace earlier values.
    virtual void SetParams(const PageParamMap& params);
    // Nonzero: the page shows the goods now. The base hands it to every block.
    virtual int SetGoods(DWORD dwGoodsID);
    // Makes the window (hidden) under the page pane and its blocks from the layout file. A
    // missing or damaged file gives an empty page and a warning naming the file.
    virtual BOOL CreatePage(CWnd* pParent, const CString& strLayoutPath);
    virtual void OnChangeSkin();
    virtual void Draw(CDC* pDC);
    virtual void OnAfterLogin(int nFlag);
    virtual void OnAfterLoginEx(int nFlag);
    virtual void OnUserChanged();
    // Moves the window and lays the page out in its client area.
    virtual void SetRect(const CRect& rc);
    virtual BOOL HandleKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    virtual BOOL HandleKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
    virtual BOOL HandleMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    // Nonzero: handled.
    virtual int OnInputHotKey(const CString& strCode);
    virtual int OnInputIndicator(const CString& strCode);
    // The base hands the message to every block's DoMessage and answers the last nonzero.
    virtual LRESULT DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam);

    CString GetPageName() const { return m_strPageName; }
    CBlockWnd* GetBlockByName(const CString& strName) const;
    void GetBlocksByClassName(const CString& strClass, std::vector<CBlockWnd*>& arrBlocks) const;
    // An entry of the layout by name; a set answers GetAllBlocks.
    CPageItem* GetPageItemByName(const CString& strName) const;
    CItemSet* GetRootSet() const { return m_pRoot.get(); }
    // The group's entries take part in the layout from now on in place of the other groups of
    // their sets; sets without an entry of the group keep the group they show.
    void SetGroupActive(int nGroup);
    int GetActiveGroup() const { return m_nActiveGroup; }
    CString _GetParameter(const CString& strKey) const;
    // Sets one page parameter (replacing an earlier value).
    void _ChangeParameter(const CString& strKey, const CString& strValue);
    // Lays the page out again in its client area (after a group or size change).
    void ReSize();
    const PageParamMap& GetParams() const { return m_mapParams; }

    CBlockWnd* GetActiveBlock() const { return m_pActiveBlock; }
    void SetActiveBlock(CBlockWnd* pBlock) { m_pActiveBlock = pBlock; }
    CContext* GetContext() const { return m_pContext; }
    CPageController* GetController() const { return m_pController; }
    CString GetLayoutPath() const { return m_strLayoutPath; }

    // Set by the controller before CreatePage.
    void Attach(CPageController* pController, CContext* pContext, IPageItemName2Object* pFactory,
                const CString& strName);

    // The splitter line under a point of the client area; null when none.
    CSplitterLine* SplitterAt(CPoint pt) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

    CString m_strPageName;
    PageParamMap m_mapParams;

private:
    BOOL LoadLayout(const CString& strPath);
    void BuildObjects(CItemSet* pSet, UINT& nNextID);

    std::unique_ptr<CItemSet> m_pRoot;
    std::vector<std::unique_ptr<CSplitterLine>> m_splitters;
    std::vector<CBlockWnd*> m_blocks; // owned: destroyed and deleted with the page
    CBlockWnd* m_pActiveBlock = nullptr;
    CSplitterLine* m_pDragging = nullptr;
    CContext* m_pContext = nullptr;
    CPageController* m_pController = nullptr;
    IPageItemName2Object* m_pFactory = nullptr;
    CString m_strLayoutPath;
    int m_nActiveGroup = 0;
};
