#pragma once
// CPageTab: a child window showing a row of tabs, each bound to a page window (a sibling child
// window) that the strip moves into its page area and shows while the tab is active. The row
// may also hold close, drop-down, previous and next buttons; tabs may carry an image, be
// disabled, be dragged to a new place and show a tooltip. Metrics, painting, mouse behaviour and
// tooltip creation are replaceable interfaces; the strip has built-in metrics, behaviour and
// tooltips (CPageTab::Service) but paints nothing without a drawing interface.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/gdi/ImageList.h"
#include "ui/tabs/PageTabHooks.h"

#include <cstdint>
#include <vector>

class CPageTab;

// One tab; made by AddTab and freed by the strip.
struct PageTabItem
{
    HWND hWndPage = nullptr;
    int nImage = -1;
    CString strText;
    CString strToolTip;
    BYTE bDisabled = 0;
    RECT rcItem{};  // set by the layout
    int nWidth = 0; // the wanted width, set by the layout
};

// Metrics of the row. Every question also gets the strip's own default metrics, so that a style
// can pass any of them on.
class IPageTabRecalc
{
public:
    virtual ~IPageTabRecalc() = default;
    virtual int GetBorderWidth(CPageTab* pTab, IPageTabRecalc* pBase) = 0;
    // The content height of the row; 0 measures the fonts.
    virtual int GetFixedHeight(CPageTab* pTab, IPageTabRecalc* pBase) = 0;
    // Between the row rectangle and the tab area.
    virtual CRect GetStripMargins(CPageTab* pTab, IPageTabRecalc* pBase) = 0;
    // Between the page area and a page window.
    virtual CRect GetPageMargins(CPageTab* pTab, IPageTabRecalc* pBase) = 0;
    // Left and right: space before and after every tab.
    virtual CRect GetItemSpacing(CPageTab* pTab, IPageTabRecalc* pBase) = 0;
    virtual CRect GetItemPadding(CPageTab* pTab, IPageTabRecalc* pBase) = 0;
    virtual int GetImageTextGap(CPageTab* pTab, IPageTabRecalc* pBase) = 0;
    virtual int GetItemExtraWidth(CPageTab* pTab, IPageTabRecalc* pBase, PageTabItem* pItem) = 0;
    virtual int GetMinItemWidth(CPageTab* pTab, IPageTabRecalc* pBase) = 0;
    virtual CRect GetPrevButtonSpacing(CPageTab* pTab, IPageTabRecalc* pBase) = 0;
    virtual CRect GetNextButtonSpacing(CPageTab* pTab, IPageTabRecalc* pBase) = 0;
    virtual CRect GetMenuButtonSpacing(CPageTab* pTab, IPageTabRecalc* pBase) = 0;
    virtual CRect GetCloseButtonSpacing(CPageTab* pTab, IPageTabRecalc* pBase) = 0;
};

// Painting, called with the strip and the drawing context.
class PageTabDraw
{
public:
    virtual ~PageTabDraw() = default;
    // True paints the inactive tabs first to last, false last to first.
    virtual bool IsForwardOrder(CPageTab* pTab) = 0;
    virtual void DrawBackground(CPageTab* pTab, CDC* pDC) = 0;
    virtual void DrawBorder(CPageTab* pTab, CDC* pDC, const CRect& rcClient) = 0;
    virtual void DrawStripBackground(CPageTab* pTab, CDC* pDC, const CRect& rcRow) = 0;
    virtual void DrawItem(CPageTab* pTab, CDC* pDC, PageTabItem* pItem, CRgn* pClip) = 0;
    virtual void DrawCloseButton(CPageTab* pTab, CDC* pDC, const CRect& rc, bool bHot,
                                 bool bPressed) = 0;
    virtual void DrawMenuButton(CPageTab* pTab, CDC* pDC, const CRect& rc, bool bHot, bool bPressed,
                                bool bEnabled) = 0;
    virtual void DrawPrevButton(CPageTab* pTab, CDC* pDC, const CRect& rc, bool bHot, bool bPressed,
                                bool bEnabled) = 0;
    virtual void DrawNextButton(CPageTab* pTab, CDC* pDC, const CRect& rc, bool bHot, bool bPressed,
                                bool bEnabled) = 0;
    virtual void DrawPageBackground(CPageTab* pTab, CDC* pDC, const CRect& rcPage) = 0;
    virtual void DrawFinish(CPageTab* pTab, CDC* pDC) = 0;
};

class IPageTabBehavior
{
public:
    virtual ~IPageTabBehavior() = default;
    // The tab whose rectangle holds the client point (list order), or null outside the tab area.
    virtual PageTabItem* HitTest(CPageTab* pTab, IPageTabBehavior* pSelf, CPoint point) = 0;
    // True after setting the tab cursor: only with a tab cursor and a tab under the mouse.
    virtual bool SetTabCursor(CPageTab* pTab, IPageTabBehavior* pSelf) = 0;
};

class IPageTabToolTip
{
public:
    virtual ~IPageTabToolTip() = default;
    // The strip's tooltip control, made as its child; null when it cannot be made.
    virtual CToolTipCtrl* CreateToolTip(CPageTab* pTab) = 0;
};

// Run-time vetoes of the buttons by a derived strip.
class PageTabUserAbility
{
public:
    virtual ~PageTabUserAbility() = default;
    virtual bool CanShowCloseButton(CPageTab* pTab) = 0;
    virtual bool CanShowMenuButton(CPageTab* pTab) = 0;
    virtual bool CanShowScrollButtons(CPageTab* pTab) = 0;
};

// The owner's listener (points in screen coordinates). Not owned by the strip.
class IPageTabListener
{
public:
    virtual ~IPageTabListener() = default;
    virtual void OnBeforeAddItem(CPageTab*, HWND /*hWndPage*/, LPCTSTR /*text*/, int /*reserved*/)
    {
    }
    virtual void OnAfterAddItem(CPageTab*, PageTabItem*) {}
    virtual void OnBeforeRemoveItem(CPageTab*, PageTabItem*) {}
    virtual void OnCloseButton(CPageTab*, const CRect& /*rcButton*/, int /*x*/, int /*y*/) {}
    virtual void OnMenuButton(CPageTab*, const CRect& /*rcButton*/, int /*x*/, int /*y*/) {}
    virtual void OnActiveChanged(CPageTab*, PageTabItem*) {}
    virtual void OnItemLButtonDown(CPageTab*, PageTabItem*, int /*x*/, int /*y*/) {}
    virtual void OnItemDblClk(CPageTab*, PageTabItem*, int /*x*/, int /*y*/) {}
    virtual void OnItemRButtonDown(CPageTab*, PageTabItem*, int /*x*/, int /*y*/) {}
    virtual void OnItemRButtonUp(CPageTab*, PageTabItem*, int /*x*/, int /*y*/) {}
    virtual void OnBeginDrag(CPageTab*, PageTabItem*, int /*x*/, int /*y*/) {}
    virtual void OnDragging(CPageTab*, PageTabItem*, int /*x*/, int /*y*/, int /*outside*/) {}
    virtual void OnEndDrag(CPageTab*, PageTabItem*, bool /*cancelled*/) {}
};

// A DC for one paint: draws into a memory bitmap of the client size and copies it to the paint
// DC when it goes; works on the paint DC directly when the bitmap cannot be made.
class VirtualWindow : public CDC
{
public:
    VirtualWindow(CDC* pPaintDC, const CRect& rcClient);
    ~VirtualWindow() override;
    VirtualWindow(const VirtualWindow&) = delete;
    VirtualWindow& operator=(const VirtualWindow&) = delete;

    bool IsBuffered() const { return m_bBuffered; }

private:
    CDC* m_pPaintDC;
    CRect m_rcClient;
    CBitmap m_bitmap;
    CBitmap* m_pOldBitmap = nullptr;
    bool m_bBuffered = false;
};

class CPageTab : public CWnd,
                 public PageTabUserAbility,
                 public ActivityHook::INotify,
                 public KeyboardHook::Notify
{
public:
    // The strip's built-in metrics, behaviour and tooltip creation.
    class Service : public IPageTabRecalc, public IPageTabBehavior, public IPageTabToolTip
    {
    public:
        int GetBorderWidth(CPageTab* pTab, IPageTabRecalc* pBase) override;
        int GetFixedHeight(CPageTab* pTab, IPageTabRecalc* pBase) override;
        CRect GetStripMargins(CPageTab* pTab, IPageTabRecalc* pBase) override;
        CRect GetPageMargins(CPageTab* pTab, IPageTabRecalc* pBase) override;
        CRect GetItemSpacing(CPageTab* pTab, IPageTabRecalc* pBase) override;
        CRect GetItemPadding(CPageTab* pTab, IPageTabRecalc* pBase) override;
        int GetImageTextGap(CPageTab* pTab, IPageTabRecalc* pBase) override;
        int GetItemExtraWidth(CPageTab* pTab, IPageTabRecalc* pBase, PageTabItem* pItem) override;
        int GetMinItemWidth(CPageTab* pTab, IPageTabRecalc* pBase) override;
        CRect GetPrevButtonSpacing(CPageTab* pTab, IPageTabRecalc* pBase) override;
        CRect GetNextButtonSpacing(CPageTab* pTab, IPageTabRecalc* pBase) override;
        CRect GetMenuButtonSpacing(CPageTab* pTab, IPageTabRecalc* pBase) override;
        CRect GetCloseButtonSpacing(CPageTab* pTab, IPageTabRecalc* pBase) override;

        PageTabItem* HitTest(CPageTab* pTab, IPageTabBehavior* pSelf, CPoint point) override;
        bool SetTabCursor(CPageTab* pTab, IPageTabBehavior* pSelf) override;

        CToolTipCtrl* CreateToolTip(CPageTab* pTab) override;

    private:
        CToolTipCtrl m_toolTip;
    };

    // The values the hot and pressed slots hold for the buttons.
    enum Button : uintptr_t
    {
        BUTTON_CLOSE = 1,
        BUTTON_MENU = 2,
        BUTTON_PREV = 3,
        BUTTON_NEXT = 4,
    };
    // Width and most height of the previous and next buttons a strip without a button image
    // list shows when its fitted row overflows.
    static constexpr int ARROW_BUTTON_SIZE = 16;
    // Glyph indices in the button image list.
    enum Glyph
    {
        GLYPH_CLOSE = 0,
        GLYPH_MENU = 1,
        GLYPH_MENU_OVERFLOW = 2,
        GLYPH_PREV = 3,
        GLYPH_PREV_DISABLED = 4,
        GLYPH_NEXT = 5,
        GLYPH_NEXT_DISABLED = 6,
    };
    enum TimerId : UINT_PTR
    {
        TIMER_PREV_DELAY = 1,
        TIMER_PREV_REPEAT = 2,
        TIMER_NEXT_DELAY = 3,
        TIMER_NEXT_REPEAT = 4,
    };

    CPageTab();
    ~CPageTab() override;
    CPageTab(const CPageTab&) = delete;
    CPageTab& operator=(const CPageTab&) = delete;

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // The class and window names are ignored.
    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, UINT nID, CCreateContext* pContext = nullptr) override;

    // Appends (nPos -1 or past the end) or inserts a tab. Throws std::bad_alloc when memory runs
    // out. Neither lays out nor repaints.
    PageTabItem* AddTab(LPCTSTR lpszText, HWND hWndPage, int nPos = -1);
    // Activates the tab at the index (nothing for a disabled or already active tab); neither
    // lays out nor repaints the row.
    void SetActiveTab(int nIndex);
    // Hides the control and puts the strip on its rectangle in its parent.
    void MoveOverPlaceholder(CWnd* pControl);
    void RemoveAllTabs();
    void Recalc();

    // ---- settings (set before Create where they concern creation) ----
    void SetStripAtBottom(BOOL bBottom) { m_nStripAtBottom = bBottom ? 1 : 0; }
    void SetScrollMode(int nMode) { m_nScrollMode = nMode; }
    void SetButtonImageList(CImageList* pList, int cx, int cy);
    void SetFonts(CFont* pNormal, CFont* pSelected);
    // Destroyed with the window.
    void SetTabCursor(HCURSOR hCursor);
    void SetBorder(BOOL b) { m_bBorder = b ? 1 : 0; }
    void SetEqualWidths(BOOL b) { m_bEqualWidths = b ? 1 : 0; }
    void SetDragReorder(BOOL b) { m_bDragReorder = b ? 1 : 0; }
    void SetHideSingleTabRow(BOOL b) { m_bHideSingleRow = b ? 1 : 0; }
    void SetShowCloseButton(BOOL b) { m_bShowClose = b ? 1 : 0; }
    void SetShowMenuButton(BOOL b) { m_bShowMenu = b ? 1 : 0; }
    void SetShowScrollButtons(BOOL b) { m_bShowScroll = b ? 1 : 0; }
    void SetToolTips(BOOL b) { m_bToolTips = b ? 1 : 0; }
    void SetScrollStep(int nStep) { m_nScrollStep = nStep; }
    void SetWatchFocus(BOOL b) { m_bWatchFocus = b ? 1 : 0; }
    void SetDrawInterface(PageTabDraw* p) { m_pDraw = p; }
    void SetRecalcInterface(IPageTabRecalc* p) { m_pRecalc = p ? p : &m_service; }
    void SetBehaviorInterface(IPageTabBehavior* p) { m_pBehavior = p ? p : &m_service; }
    void SetToolTipInterface(IPageTabToolTip* p) { m_pToolTipIf = p; }
    void SetAbilityInterface(PageTabUserAbility* p) { m_pAbility = p ? p : this; }
    void SetListener(IPageTabListener* p) { m_pListener = p; }

    // ---- state ----
    int GetTabCount() const { return static_cast<int>(m_tabs.size()); }
    PageTabItem* GetTab(int nIndex) const;
    int FindTab(const PageTabItem* pItem) const;
    PageTabItem* GetActiveTab() const { return m_pActive; }
    // The hot (under the mouse) and pressed items: a tab, a Button value, or null.
    void* GetHotItem() const { return m_pHot; }
    void* GetPressedItem() const { return m_pPressed; }
    PageTabItem* GetHotTab() const { return IsButton(m_pHot) ? nullptr : AsTab(m_pHot); }
    static bool IsButton(const void* p);
    static void* ButtonItem(Button b) { return reinterpret_cast<void*>(static_cast<uintptr_t>(b)); }

    int GetScrollOffset() const { return m_nScrollOffset; }
    int GetMaxScrollOffset() const { return m_nMaxScrollOffset; }
    bool IsRowOverflowing() const { return m_bOverflow != 0; }
    bool CanScrollBack() const { return m_bCanScrollBack != 0; }
    bool CanScrollForward() const { return m_bCanScrollForward != 0; }
    bool IsDragging() const { return m_bDragging != 0; }
    bool IsFocusInside() const { return m_bFocusInside != 0; }
    bool IsStripAtBottom() const { return m_nStripAtBottom != 0; }
    CRect GetRowRect() const { return m_rcRow; }
    CRect GetTabAreaRect() const { return m_rcTabArea; }
    CRect GetPageRect() const { return m_rcPage; }
    CRect GetCloseButtonRect() const { return m_rcClose; }
    CRect GetMenuButtonRect() const { return m_rcMenu; }
    CRect GetPrevButtonRect() const { return m_rcPrev; }
    CRect GetNextButtonRect() const { return m_rcNext; }
    CToolTipCtrl* GetToolTipCtrl() const { return m_pToolTip; }
    // The tooltip text for what is hot now (empty: no tip).
    CString GetToolTipText() const;

    CFont* GetNormalFont() const { return m_pFont; }
    CFont* GetSelectedFont() const { return m_pSelFont; }
    CImageList* GetImageList() const { return m_pImageList; }
    CImageList* GetDisabledImageList() const { return m_pDisabledImageList; }
    CImageList* GetButtonImageList() const { return m_pButtonImageList; }
    // The image list and image size for the tab's state (enabled or disabled).
    CImageList* GetItemImageList(const PageTabItem* pItem) const;
    CSize GetItemImageSize(const PageTabItem* pItem) const;
    IPageTabRecalc* GetRecalc() const { return m_pRecalc; }
    IPageTabRecalc* GetDefaultRecalc() { return &m_service; }
    HCURSOR GetTabCursor() const { return m_hTabCursor; }

    // PageTabUserAbility: every button may be shown.
    bool CanShowCloseButton(CPageTab*) override { return true; }
    bool CanShowMenuButton(CPageTab*) override { return true; }
    bool CanShowScrollButtons(CPageTab*) override { return true; }

    void OnActivity(bool bInside, HWND hWnd) override;
    void OnKeyDown(UINT nVirtKey, LPARAM lKeyFlags) override;

protected:
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnCaptureChanged(CWnd* pWnd);
    afx_msg void OnMouseLeave();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnSetFocus(CWnd* pOldWnd);

    DECLARE_MESSAGE_MAP()

private:
    static PageTabItem* AsTab(void* p) { return static_cast<PageTabItem*>(p); }
    int RowHeight();
    void ComputeWidths(CDC* pDC);
    int ButtonHeight() const;
    bool ButtonListUsable() const;
    bool ScrollButtonsAllowed();
    void PlaceButtons(bool bFitOverflow);
    void PlaceItem(PageTabItem* pItem, int& x, int nWidth, const CRect& rcSpacing);
    std::vector<int> FittedWidths(int nTotal, int nAvailable, const CRect& rcSpacing);
    void PlacePageWindow(HWND hWndPage, bool bRepaint);
    void ValidateActiveTab();
    bool ActivateItem(PageTabItem* pItem);
    void EmptyRowRects();
    void UpdateToolRect();
    void UpdateHotItem(CPoint point);
    void* ComputeHotItem(CPoint point);
    void Repaint();
    void ButtonDown(CPoint point, bool bDoubleClick);
    void ReleasePressedButton();
    void ScrollBy(int nDelta);
    void DragMove(CPoint point);
    void EndDrag(bool bCancelled, bool bLayOut = true);
    void FocusActivePage();
    CPoint ToScreen(CPoint point) const;

    int m_nStripAtBottom = 0;
    int m_nScrollMode = 0;
    CImageList m_imageList;
    CImageList* m_pImageList = nullptr;
    CImageList m_disabledImageList;
    CImageList* m_pDisabledImageList = nullptr;
    int m_cxImage = 0;
    int m_cyImage = 0;
    int m_cxDisabledImage = 0;
    int m_cyDisabledImage = 0;
    CImageList m_buttonImageList;
    CImageList* m_pButtonImageList = nullptr;
    int m_cxButton = 0;
    int m_cyButton = 0;
    CFont m_font;
    CFont* m_pFont = nullptr;
    CFont m_selFont;
    CFont* m_pSelFont = nullptr;
    HCURSOR m_hTabCursor = nullptr;
    HCURSOR* m_phCursor = nullptr;
    CString m_strToolTip;
    CString m_strCloseText;
    CString m_strMenuText;
    CString m_strPrevText;
    CString m_strNextText;
    BYTE m_bBorder = 1;
    BYTE m_bEqualWidths = 0;
    BYTE m_bDragReorder = 0;
    BYTE m_bHideSingleRow = 0;
    BYTE m_bShowClose = 1;
    BYTE m_bShowMenu = 1;
    BYTE m_bShowScroll = 1;
    BYTE m_bToolTips = 1;
    int m_nScrollStep = 15;
    PageTabDraw* m_pDraw = nullptr;
    IPageTabRecalc* m_pRecalc;
    IPageTabBehavior* m_pBehavior;
    IPageTabToolTip* m_pToolTipIf;
    PageTabUserAbility* m_pAbility;
    IPageTabListener* m_pListener = nullptr;
    PageTabItem* m_pActive = nullptr;
    void* m_pHot = nullptr;
    void* m_pPressed = nullptr;
    int m_nScrollOffset = 0;
    int m_nMaxScrollOffset = 0;
    BYTE m_bOverflow = 0;
    BYTE m_bCanScrollBack = 0;
    BYTE m_bCanScrollForward = 0;
    BYTE m_bDragging = 0;
    CPoint m_ptDragStart;
    BYTE m_bWatchFocus = 0;
    BYTE m_bFocusInside = 0;
    CRect m_rcRow;
    CRect m_rcTabArea;
    CRect m_rcPage;
    CRect m_rcClose;
    CRect m_rcMenu;
    CRect m_rcPrev;
    CRect m_rcNext;
    CToolTipCtrl* m_pToolTip = nullptr;
    std::vector<PageTabItem*> m_tabs;
    std::vector<PageTabItem*> m_savedOrder;
    BYTE* m_pAlive = nullptr;
    Service m_service;
};
