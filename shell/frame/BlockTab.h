#pragma once
// CBlockTab and CBlockWidgets: blocks that show a window of the program's XML-described controls
// whose layout file the block parameter "window" names ("Config" relative): a tab bar with which
// a page switches between groups of its blocks, and a row of buttons over a background picture
// (the chart command bar and other button bars; without a "background_image" the skin colour
// named by "background_color" fills it, else the page's background). The controls' own
// notifications (3049 and up)
// reach the owning page, posted unchanged; the page's handlers act on them.
#include "platform/wqframe/Page.h"
#include "ui/xml/WindowUI.h"

class CBlockTab : public CBlockWnd
{
    DECLARE_DYNAMIC(CBlockTab)
public:
    CBlockTab(CPage* pPage, CPageItem* pItem) : CBlockWnd(pPage, pItem) {}

    void SetParamers(const PageParamMap& params) override;
    void OnUserChanged() override {}
    void OnSkinChanged() override;
    void Draw(CDC* pDC) override;

    // The "window" parameter as it was given (pages pass it on as "head_window_config").
    CString GetWindowName() const { return _GetParameter("window"); }
    // Selects the item of a tab control; with bNotify the tab reports it as a click would. A
    // missing control or item does nothing.
    void SelectTabItem(const char* pszTab, const char* pszItem, BOOL bNotify);

    CWindowUI& GetWindowUI() { return m_window; }

    // The window procedure of the layout blocks: the controls first (with their tips on
    // hover), then the controls' notifications posted to the page; FALSE leaves the message to
    // the block's own procedure.
    static BOOL RouteLayoutMessage(CBlockWnd* pBlock, CWindowUI& window, UINT message,
                                   WPARAM wParam, LPARAM lParam, LRESULT& lResult);
    // Loads the layout named by the block's "window" parameter into the window.
    static void LoadLayout(CBlockWnd* pBlock, CWindowUI& window);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CWindowUI m_window;
};

class CBlockWidgets : public CBlockWnd
{
    DECLARE_DYNAMIC(CBlockWidgets)
public:
    CBlockWidgets(CPage* pPage, CPageItem* pItem) : CBlockWnd(pPage, pItem) {}

    void SetParamers(const PageParamMap& params) override;
    void OnSkinChanged() override;
    void Draw(CDC* pDC) override;

    // Shows (1) or hides (0) a control and repaints its rectangle.
    void SetControlState(const char* pszName, int nValue);
    // Sets a control's text and repaints its rectangle; nothing for a name the layout lacks.
    void SetControlText(const char* pszName, const CString& strText);
    // The "btncompare" button pressed, or back to normal.
    void PressCompareButton();
    void ReleaseCompareButton();

    CWindowUI& GetWindowUI() { return m_window; }
    const _tagImageItem& GetBackgroundImage() const { return m_imgBack; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CWindowUI m_window;
    _tagImageItem m_imgBack;
};
