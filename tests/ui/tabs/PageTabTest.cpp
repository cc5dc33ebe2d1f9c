// The tab strip on a real window: layout and fitting, activation with disabled tabs, dragging a
// tab with Esc putting the order back, the scroll buttons' repeat on the test clock, tooltips,
// and destroying the strip from inside its own button notification.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/kernel/Clock.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "ui/tabs/PageTab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The parent is larger than every strip the tests create (at most 300 x 120), which leaves its
// bottom rows free for parking new page windows.
const int kParentWidth = 400;
const int kParentHeight = 200;

// Records which painting operations ran, with the rectangles they were given.
class RecordingDraw : public PageTabDraw
{
public:
    // One painting call. The rectangle and text are copied when the call happens, so a later
    // layout doesn't alter the record. Operations that receive neither store an empty rectangle
    // and an empty text.
    struct Call
    {
        std::string op;
        CRect rc;
        CString text;
    };
    std::vector<Call> calls;

    // Reduces the record to operation names in paint order, for tests that check which steps ran
    // rather than where.
    std::vector<std::string> Ops() const
    {
        std::vector<std::string> ops;
        for (const Call& c : calls)
            ops.push_back(c.op);
        return ops;
    }

    bool IsForwardOrder(CPageTab*) override { return true; }
    void DrawBackground(CPageTab*, CDC*) override { calls.push_back({"Background", {}, {}}); }
    void DrawBorder(CPageTab*, CDC*, const CRect& rc) override
    {
        calls.push_back({"Border", rc, {}});
    }
    void DrawStripBackground(CPageTab*, CDC*, const CRect& rc) override
    {
        calls.push_back({"Strip", rc, {}});
    }
    void DrawItem(CPageTab*, CDC*, PageTabItem* pItem, CRgn*) override
    {
        // The item is passed by pointer and its rectangle moves with scrolling and dragging, so
        // the values of this moment are stored instead of the pointer.
        calls.push_back({"Item", CRect(pItem->rcItem), pItem->strText});
    }
    void DrawCloseButton(CPageTab*, CDC*, const CRect& rc, bool, bool) override
    {
        calls.push_back({"Close", rc, {}});
    }
    void DrawMenuButton(CPageTab*, CDC*, const CRect& rc, bool, bool, bool) override
    {
        calls.push_back({"Menu", rc, {}});
    }
    void DrawPrevButton(CPageTab*, CDC*, const CRect& rc, bool, bool, bool) override
    {
        calls.push_back({"Prev", rc, {}});
    }
    void DrawNextButton(CPageTab*, CDC*, const CRect& rc, bool, bool, bool) override
    {
        calls.push_back({"Next", rc, {}});
    }
    void DrawPageBackground(CPageTab*, CDC*, const CRect& rc) override
    {
        calls.push_back({"Page", rc, {}});
    }
    void DrawFinish(CPageTab*, CDC*) override { calls.push_back({"Finish", {}, {}}); }
};

// Writes each notification as a verb and the tab's text, such as "down AAAA", so a test can
// compare a whole sequence with one list. An exact comparison also proves that no further
// notification came.
class RecordingListener : public IPageTabListener
{
public:
    std::vector<std::string> events;
    // Optional reaction to the close button, run inside the notification itself. Empty by default,
    // hence the check before the call.
    std::function<void(CPageTab*)> onClose;

    void OnItemLButtonDown(CPageTab*, PageTabItem* pItem, int, int) override
    {
        events.push_back("down " + std::string(pItem->strText.GetString()));
    }
    void OnActiveChanged(CPageTab*, PageTabItem* pItem) override
    {
        events.push_back("active " + std::string(pItem->strText.GetString()));
    }
    void OnBeginDrag(CPageTab*, PageTabItem* pItem, int, int) override
    {
        events.push_back("begin " + std::string(pItem->strText.GetString()));
    }
    void OnEndDrag(CPageTab*, PageTabItem* pItem, bool bCancelled) override
    {
        events.push_back(std::string(bCancelled ? "cancel " : "end ") + pItem->strText.GetString());
    }
    void OnCloseButton(CPageTab* pTab, const CRect&, int, int) override
    {
        // Recorded before the callback runs, because the callback may destroy the strip. Nothing
        // may touch pTab after onClose returns.
        events.push_back("close");
        if (onClose)
            onClose(pTab);
    }
};

// Owns the parent window, the pages and one strip at a time. A test calls MakeStrip, sets options,
// then CreateStrip, Add and Layout, and only then reads rectangles or sends mouse input.
class PageTabTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_parent.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0,
                                      kParentWidth, kParentHeight, nullptr, nullptr));
    }
    void TearDown() override
    {
        // The strip goes first, while its pages, the parent, the draw object and the listener
        // still exist. Left to member destruction, the listener and the draw object would go
        // before the strip, since they are declared after it, and a strip destroyed in mid-drag
        // still reports a cancel.
        m_strip.reset();
        m_pages.clear();
        m_parent.DestroyWindow();
    }

    // Makes the strip object without a window, so a test can set options before CreateStrip. Any
    // earlier strip is replaced, and the returned reference holds only until m_strip is reset or
    // replaced.
    CPageTab& MakeStrip()
    {
        m_strip = std::make_unique<CPageTab>();
        m_strip->SetDrawInterface(&m_draw);
        m_strip->SetListener(&m_listener);
        return *m_strip;
    }
    void CreateStrip(int cx, int cy)
    {
        // Placed at the parent's origin, so strip coordinates and parent coordinates are the same
        // numbers. The page rectangle checks and the close button test rely on this. The assertion
        // leaves only this helper when it fails, not the calling test.
        ASSERT_TRUE(m_strip->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, cx, cy), &m_parent, 3001));
    }
    // Pages are children of the parent, beside the strip and not inside it. Each starts as a 4 x 4
    // window in the bottom left corner, clear of the strip, until the strip places it. EXPECT is
    // used because ASSERT can't return from a function with a result.
    HWND MakePage()
    {
        auto page = std::make_unique<CWnd>();
        EXPECT_TRUE(page->CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE,
                                   CRect(0, kParentHeight - 4, 4, kParentHeight), &m_parent,
                                   static_cast<UINT>(100 + m_pages.size())));
        m_pages.push_back(std::move(page));
        return m_pages.back()->m_hWnd;
    }
    PageTabItem* Add(const char* text) { return m_strip->AddTab(text, MakePage()); }
    // Items have usable rectangles only after this. Pending events are handled too, so that checks
    // don't run ahead of queued work.
    void Layout()
    {
        m_strip->Recalc();
        pelvar::ProcessPendingEvents();
    }
    std::vector<std::string> Order() const
    {
        std::vector<std::string> order;
        for (int i = 0; i < m_strip->GetTabCount(); ++i)
            order.push_back(m_strip->GetTab(i)->strText.GetString());
        return order;
    }
    CPoint Centre(const PageTabItem* pItem) const { return CRect(pItem->rcItem).CenterPoint(); }
    // Takes the point in strip coordinates and handles the resulting events before returning, so
    // the caller can check the outcome at once. Moves with the button held must pass MK_LBUTTON,
    // because the default reports no button.
    void Mouse(UINT msg, CPoint pt, UINT mk = 0)
    {
        pelvar::SimulateMouse(m_strip->m_hWnd, msg, pt, mk);
        pelvar::ProcessPendingEvents();
    }
    void Click(CPoint pt)
    {
        // The move comes first so the strip sees the pointer arrive before the button goes down,
        // as with a real mouse.
        Mouse(WM_MOUSEMOVE, pt);
        Mouse(WM_LBUTTONDOWN, pt);
        Mouse(WM_LBUTTONUP, pt);
    }
    // Window rectangles come in screen coordinates. Converting them to the parent's makes them
    // comparable with the strip's own rectangles.
    CRect PageRectInParent(HWND hPage) const
    {
        CRect rc;
        ::GetWindowRect(hPage, &rc);
        m_parent.ScreenToClient(&rc);
        return rc;
    }

    CWnd m_parent;
    std::vector<std::unique_ptr<CWnd>> m_pages;
    std::unique_ptr<CPageTab> m_strip;
    RecordingDraw m_draw;
    RecordingListener m_listener;
};

// A list of seven 12 x 12 button glyphs (close, drop-down x2, previous x2, next x2): black
// crosses on the transparent colour.
void MakeButtonGlyphs(CImageList& list)
{
    const int n = 7;
    list.Create(12, 12, ILC_COLOR32 | ILC_MASK, n, 0);
    CClientDC screen(nullptr);
    CDC dc;
    dc.CreateCompatibleDC(&screen);
    CBitmap bm;
    // Made compatible with the screen and not with the memory DC, which starts out with a
    // monochrome bitmap and would pass that format on.
    bm.CreateCompatibleBitmap(&screen, 12 * n, 12);
    CBitmap* pOld = dc.SelectObject(&bm);
    // Magenta is the mask colour given to Add below, so whatever the crosses leave uncovered
    // becomes transparent.
    dc.FillSolidRect(0, 0, 12 * n, 12, RGB(255, 0, 255));
    for (int i = 0; i < n; ++i)
        for (int k = 2; k < 10; ++k)
        {
            // The two pixels of each row draw the two diagonals. In the first glyph, row 2 gets x
            // = 2 and x = 9, and row 9 gets x = 9 and x = 2, which leaves a margin of two pixels
            // all round.
            dc.SetPixel(i * 12 + k, k, RGB(0, 0, 0));
            dc.SetPixel(i * 12 + 11 - k, k, RGB(0, 0, 0));
        }
    // The bitmap has to leave the DC before the image list reads it, since a bitmap still selected
    // into a DC can't be added.
    dc.SelectObject(pOld);
    list.Add(&bm, RGB(255, 0, 255));
}

TEST_F(PageTabTest, NoTabsPaintsOnlyBackgroundPageAndBorder)
{
    MakeStrip();
    CreateStrip(300, 120);
    Layout();
    EXPECT_TRUE(m_strip->GetRowRect().IsRectEmpty());
    EXPECT_TRUE(m_strip->GetTabAreaRect().IsRectEmpty());
    EXPECT_TRUE(m_strip->GetCloseButtonRect().IsRectEmpty());
    EXPECT_TRUE(m_strip->GetNextButtonRect().IsRectEmpty());
    // The client area of 300 x 120 less a border of one pixel on each side; with no row, nothing
    // else is taken off.
    EXPECT_EQ(m_strip->GetPageRect(), CRect(1, 1, 299, 119));
    // Drops whatever was painted during creation and layout, so the list holds just the forced
    // repaint below.
    m_draw.calls.clear();
    ::RedrawWindow(m_strip->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    pelvar::ProcessPendingEvents();
    // The order matters as well as the set: the border is drawn after the page background, and no
    // "Strip" appears because the row is empty.
    EXPECT_EQ(m_draw.Ops(), (std::vector<std::string>{"Background", "Page", "Border", "Finish"}));
}

TEST_F(PageTabTest, SingleTabWithHiddenRowGivesThePageTheWholeClientArea)
{
    MakeStrip().SetHideSingleTabRow(TRUE);
    CreateStrip(300, 120);
    PageTabItem* pOnly = Add("行情");
    EXPECT_EQ(m_strip->GetActiveTab(), pOnly);
    Layout();
    EXPECT_TRUE(m_strip->GetRowRect().IsRectEmpty());
    EXPECT_TRUE(CRect(pOnly->rcItem).IsRectEmpty());
    // Page area = client less the 1-pixel border, the strip sitting at (0, 0) of the parent.
    EXPECT_EQ(PageRectInParent(pOnly->hWndPage), CRect(1, 1, 299, 119));
    EXPECT_TRUE(::IsWindowVisible(pOnly->hWndPage));
    m_draw.calls.clear();
    ::RedrawWindow(m_strip->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    pelvar::ProcessPendingEvents();
    for (const RecordingDraw::Call& c : m_draw.calls)
        EXPECT_TRUE(c.op != "Strip" && c.op != "Item") << c.op;

    // A second tab brings the row back.
    Add("资讯");
    // The option applies only while there is a single tab, so the row must return although the
    // option is still set.
    Layout();
    EXPECT_FALSE(m_strip->GetRowRect().IsRectEmpty());
}

TEST_F(PageTabTest, AddingKeepsTheFirstPageAndHidesTheOthers)
{
    MakeStrip();
    CreateStrip(300, 120);
    PageTabItem* pFirst = Add("一");
    PageTabItem* pSecond = Add("二");
    EXPECT_EQ(m_strip->GetActiveTab(), pFirst);
    // Checked before Layout on purpose: adding a tab must by itself show the first page and hide
    // the later ones.
    EXPECT_TRUE(::IsWindowVisible(pFirst->hWndPage));
    EXPECT_FALSE(::IsWindowVisible(pSecond->hWndPage));
    Layout();
    // Row at the top: 1 border + content (12-pixel font + padding 3 + 3) + margins 1 + 2.
    const CRect rcRow = m_strip->GetRowRect();
    // The row ends at 1 + 12 + 6 + 3 = 22, and the page begins on that same line, so the two
    // neither overlap nor leave a gap.
    EXPECT_EQ(rcRow, CRect(1, 1, 299, 1 + 12 + 6 + 3));
    EXPECT_EQ(PageRectInParent(pFirst->hWndPage), CRect(1, rcRow.bottom, 299, 119));
}

// Latin text in the default font is 6 pixels a character and the default padding adds 10, so
// a tab of n letters wants 6n + 10 pixels. With a strip 259 wide the tab area runs from 4 to
// 255 and 250 pixels are available.
TEST_F(PageTabTest, FittingShrinksOnlyWideTabsInProportionAndEndsOnePixelBeforeTheEdge)
{
    // Tabs touch each other, so each left edge equals the right edge before it. In the last case
    // the minimum width wins over the space available: three tabs of 10 from 4 end at 34, beyond
    // the 30-pixel window.
    struct Case
    {
        int cx;
        std::vector<const char*> texts;
        std::vector<int> lefts;
        std::vector<int> rights;
    };
    const Case cases[] = {
        // 22 + 70 + 130 + 58 = 280 > 250: share 62, excess 8 + 68 = 76; the 30 pixels are cut
        // as 3 and 27, and the last tab takes the rest up to one pixel before the edge (255).
        {259,
         {"AA", "AAAAAAAAAA", "AAAAAAAAAAAAAAAAAAAA", "AAAAAAAA"},
         {4, 26, 93, 196},
         {26, 93, 196, 254}},
        // Everything fits: tabs keep their widths.
        {300, {"AA", "AAAAAAAAAA"}, {4, 26}, {26, 96}},
        // No room: the last tab still gets the minimum width (10).
        {30, {"AAAA", "AAAA", "AAAA"}, {4, 14, 24}, {14, 24, 34}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cx);
        MakeStrip();
        CreateStrip(c.cx, 60);
        for (const char* text : c.texts)
            Add(text);
        Layout();
        for (size_t i = 0; i < c.texts.size(); ++i)
        {
            EXPECT_EQ(m_strip->GetTab(static_cast<int>(i))->rcItem.left, c.lefts[i]) << i;
            EXPECT_EQ(m_strip->GetTab(static_cast<int>(i))->rcItem.right, c.rights[i]) << i;
        }
        m_strip.reset();
    }
}

// Twelve tabs at their least width (10) still overrun a 120-pixel strip's fitted row: the
// previous and next buttons are cut from the row's right end (16 pixels wide without a button
// image list, the glyph width with one, after the close and drop-down buttons) and scroll the
// row; an owner that turned the scroll buttons off keeps the row as it was.
TEST_F(PageTabTest, FittedRowThatStillOverflowsScrollsWithThePreviousAndNextButtons)
{
    struct Case
    {
        const char* name;
        bool glyphs;
        bool scrollButtons;
        // Only left and right are compared, so top and bottom stay 0. In both cases with buttons
        // the tab area ends 8 pixels before the previous button: 76 against 84, and 48 against 56.
        CRect prev, next;
        int areaRight;
    };
    // Client 120 less the border and the strip margins: the tab area runs from 4 to 116.
    const Case cases[] = {
        {"no button images", false, true, CRect(84, 0, 100, 0), CRect(100, 0, 116, 0), 76},
        {"12-pixel glyphs", true, true, CRect(56, 0, 68, 0), CRect(68, 0, 80, 0), 48},
        {"scroll buttons off", false, false, CRect(), CRect(), 116},
    };
    CImageList glyphs;
    MakeButtonGlyphs(glyphs);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CPageTab& strip = MakeStrip();
        // Options are set before the window exists, so the first layout already knows the button
        // size and whether scroll buttons are wanted.
        if (c.glyphs)
            strip.SetButtonImageList(&glyphs, 12, 12);
        strip.SetShowScrollButtons(c.scrollButtons);
        CreateStrip(120, 60);
        std::vector<PageTabItem*> tabs;
        for (int i = 0; i < 12; ++i)
            tabs.push_back(Add("AAAA"));
        Layout();
        const CRect rcPrev = strip.GetPrevButtonRect();
        const CRect rcNext = strip.GetNextButtonRect();
        EXPECT_EQ(rcPrev.left, c.prev.left);
        EXPECT_EQ(rcPrev.right, c.prev.right);
        EXPECT_EQ(rcNext.left, c.next.left);
        EXPECT_EQ(rcNext.right, c.next.right);
        EXPECT_EQ(strip.GetTabAreaRect().right, c.areaRight);
        EXPECT_EQ(tabs.front()->rcItem.left, 4);
        EXPECT_EQ(tabs.back()->rcItem.right, 124); // twelve tabs of 10 from 4
        if (c.scrollButtons)
        {
            EXPECT_FALSE(rcNext.IsRectEmpty());
            EXPECT_EQ(rcNext.top, rcPrev.top);
            // The range is the width of the tabs, 120, less the visible part, which starts at 4
            // and stops one pixel before the area's edge. Without images that is 120 - 71 = 49,
            // with glyphs 120 - 43 = 77.
            EXPECT_EQ(strip.GetMaxScrollOffset(), 120 - (c.areaRight - 4 - 1));
            Click(rcNext.CenterPoint());
            // One click is one step of 15. Both ranges are larger than that, so the step isn't cut
            // short, and the first tab moves left to -11.
            EXPECT_EQ(strip.GetScrollOffset(), 15);
            EXPECT_EQ(tabs.front()->rcItem.left, 4 - 15);
            EXPECT_TRUE(strip.CanScrollBack());
            // Painted: the buttons with their enabled states.
            m_draw.calls.clear();
            ::RedrawWindow(strip.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            const std::vector<std::string> ops = m_draw.Ops();
            EXPECT_NE(std::find(ops.begin(), ops.end(), "Prev"), ops.end());
            EXPECT_NE(std::find(ops.begin(), ops.end(), "Next"), ops.end());
            Click(rcPrev.CenterPoint());
            EXPECT_EQ(strip.GetScrollOffset(), 0);
            EXPECT_EQ(tabs.front()->rcItem.left, 4);
        }
        else
        {
            // Without scroll buttons the tabs still run to 124, but no space is cut from the row
            // and the tab area keeps its right edge at 116.
            EXPECT_TRUE(rcPrev.IsRectEmpty());
            EXPECT_TRUE(rcNext.IsRectEmpty());
        }
        // The strip is destroyed before its pages, as in TearDown. Clearing the pages also
        // restarts their control ids at 100 for the next case.
        m_strip.reset();
        m_pages.clear();
    }
}

TEST_F(PageTabTest, DisabledTabIsNeverActivated)
{
    MakeStrip();
    CreateStrip(300, 120);
    PageTabItem* pA = Add("AAAA");
    PageTabItem* pB = Add("BBBB");
    PageTabItem* pC = Add("CCCC");
    // The flag is written straight into the item, so the strip learns of it at the next Recalc,
    // which Layout runs.
    pB->bDisabled = 1;
    Layout();

    Click(Centre(pB));
    EXPECT_EQ(m_strip->GetActiveTab(), pA);
    // The press on a disabled tab is still reported, but no activation follows. As the list is
    // complete, it also shows that the first tab becoming active on being added sent no
    // notification.
    EXPECT_EQ(m_listener.events, (std::vector<std::string>{"down BBBB"}));
    // Activation by index must refuse the disabled tab just as a click does.
    m_strip->SetActiveTab(1);
    EXPECT_EQ(m_strip->GetActiveTab(), pA);
    EXPECT_FALSE(::IsWindowVisible(pB->hWndPage));

    // A click on an enabled tab activates it and shows its page in place of the old one.
    Click(Centre(pC));
    EXPECT_EQ(m_strip->GetActiveTab(), pC);
    EXPECT_TRUE(::IsWindowVisible(pC->hWndPage));
    EXPECT_FALSE(::IsWindowVisible(pA->hWndPage));

    // The active tab disabled: the next enabled after it, else the nearest before it.
    pC->bDisabled = 1;
    // Recalc moves the activation off a disabled tab. Nothing follows C, and B before it is
    // disabled too, so the search ends at A.
    Layout();
    EXPECT_EQ(m_strip->GetActiveTab(), pA);
    EXPECT_TRUE(::IsWindowVisible(pA->hWndPage));
    EXPECT_FALSE(::IsWindowVisible(pC->hWndPage));
    pC->bDisabled = 0;
    m_strip->SetActiveTab(2);
    // Now A and B are both disabled, but C is active and enabled, so the layout has no reason to
    // move the activation.
    pA->bDisabled = 1;
    Layout();
    EXPECT_EQ(m_strip->GetActiveTab(), pC);
}

TEST_F(PageTabTest, DragStartsAfterThreePixelsAndEscPutsTheOrderBack)
{
    MakeStrip().SetDragReorder(TRUE);
    CreateStrip(300, 120);
    PageTabItem* pA = Add("AAAA");
    Add("BBBB");
    PageTabItem* pC = Add("CCCC");
    Layout();

    // Kept as a value because the tab's rectangle moves once the order changes. Each tab is 34
    // wide (6 x 4 + 10), so A spans 4 to 38, and C ends at 106.
    const CPoint start = Centre(pA);
    Mouse(WM_MOUSEMOVE, start);
    Mouse(WM_LBUTTONDOWN, start);
    // Two pixels either way stay inside the square around the press point, so this is still a
    // click.
    Mouse(WM_MOUSEMOVE, CPoint(start.x + 2, start.y - 2), MK_LBUTTON);
    EXPECT_FALSE(m_strip->IsDragging());
    Mouse(WM_MOUSEMOVE, CPoint(start.x - 3, start.y), MK_LBUTTON); // left edge is inside
    EXPECT_FALSE(m_strip->IsDragging());
    Mouse(WM_MOUSEMOVE, CPoint(start.x + 3, start.y), MK_LBUTTON); // right edge is outside
    EXPECT_TRUE(m_strip->IsDragging());

    // Over the right end of the last tab: the dragged tab moves behind it.
    Mouse(WM_MOUSEMOVE, CPoint(pC->rcItem.right - 2, start.y), MK_LBUTTON);
    EXPECT_EQ(Order(), (std::vector<std::string>{"BBBB", "CCCC", "AAAA"}));

    pelvar::SimulateKey(VK_ESCAPE, true);
    pelvar::ProcessPendingEvents();
    EXPECT_FALSE(m_strip->IsDragging());
    EXPECT_EQ(Order(), (std::vector<std::string>{"AAAA", "BBBB", "CCCC"}));
    EXPECT_EQ(m_strip->GetTab(0)->rcItem.left, 4);
    // The strip must leave the keyboard hook once the drag is over, whichever way it ended.
    EXPECT_FALSE(KeyboardHook::IsRegistered(m_strip.get()));
    // The user still has the button down after Esc. Its release must not count as the end of a
    // drag, which the exact list below proves by having no "end".
    Mouse(WM_LBUTTONUP, CPoint(pC->rcItem.right - 2, start.y));
    EXPECT_EQ(m_listener.events,
              (std::vector<std::string>{"down AAAA", "begin AAAA", "cancel AAAA"}));

    // A drag that ends with the button keeps the new order.
    m_listener.events.clear();
    Mouse(WM_MOUSEMOVE, Centre(pA));
    Mouse(WM_LBUTTONDOWN, Centre(pA));
    // This move only starts the drag. At 10 pixels right of its centre the pointer is still over
    // A, so the order changes with the next move.
    Mouse(WM_MOUSEMOVE, CPoint(Centre(pA).x + 10, start.y), MK_LBUTTON);
    Mouse(WM_MOUSEMOVE, CPoint(pC->rcItem.right - 2, start.y), MK_LBUTTON);
    Mouse(WM_LBUTTONUP, CPoint(pC->rcItem.right - 2, start.y));
    EXPECT_EQ(Order(), (std::vector<std::string>{"BBBB", "CCCC", "AAAA"}));
    EXPECT_EQ(m_listener.events, (std::vector<std::string>{"down AAAA", "begin AAAA", "end AAAA"}));
}

TEST_F(PageTabTest, DestroyingTheStripDuringADragLeavesNoStaleTabs)
{
    MakeStrip().SetDragReorder(TRUE);
    CreateStrip(300, 120);
    PageTabItem* pA = Add("AAAA");
    Add("BBBB");
    Layout();
    Mouse(WM_MOUSEMOVE, Centre(pA));
    Mouse(WM_LBUTTONDOWN, Centre(pA));
    Mouse(WM_MOUSEMOVE, CPoint(Centre(pA).x + 10, Centre(pA).y), MK_LBUTTON);
    // An assertion, because without a running drag the checks below would pass without proving
    // anything.
    ASSERT_TRUE(m_strip->IsDragging());
    // Only the window is destroyed. The object remains in m_strip, so its tab count can still be
    // read, but pA is no longer used because the tab list is emptied.
    m_strip->DestroyWindow();
    EXPECT_EQ(m_strip->GetTabCount(), 0);
    EXPECT_FALSE(KeyboardHook::IsRegistered(m_strip.get()));
    // The listener hears that the drag was cancelled even though the window is going away, so
    // every "begin" gets its counterpart.
    EXPECT_EQ(m_listener.events.back(), "cancel AAAA");
}

TEST_F(PageTabTest, ScrollButtonRepeatsAfter300MsEvery20Ms)
{
    // Time stands still unless the test advances it. Each Advance is followed by
    // ProcessPendingEvents, which lets the timers that have come due run.
    pelvar::ManualClock clock(10000);
    pelvar::ScopedClock useClock(clock);
    CImageList glyphs;
    MakeButtonGlyphs(glyphs);
    CPageTab& strip = MakeStrip();
    strip.SetScrollMode(1);
    strip.SetButtonImageList(&glyphs, 12, 12);
    CreateStrip(200, 80);
    // Eight letters want 6 x 8 + 10 = 58 pixels, so eight tabs want 464 in a strip of 200. The
    // range of more than 100 asserted below leaves room for several unclamped steps of 15.
    for (int i = 0; i < 8; ++i)
        Add("AAAAAAAA");
    Layout();
    ASSERT_FALSE(strip.GetNextButtonRect().IsRectEmpty());
    ASSERT_GT(strip.GetMaxScrollOffset(), 100);
    EXPECT_TRUE(strip.CanScrollForward());
    EXPECT_FALSE(strip.CanScrollBack());

    const CPoint next = strip.GetNextButtonRect().CenterPoint();
    Mouse(WM_MOUSEMOVE, next);
    Mouse(WM_LBUTTONDOWN, next);
    // The press itself makes the first step, without waiting for the timer.
    EXPECT_EQ(strip.GetScrollOffset(), 15);
    clock.Advance(299);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(strip.GetScrollOffset(), 15);
    // Reaching 300 ms only ends the initial wait and starts the 20 ms repeat. The first repeated
    // step therefore falls at 320 ms and the second at 340 ms.
    clock.Advance(1);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(strip.GetScrollOffset(), 15);
    clock.Advance(20);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(strip.GetScrollOffset(), 30);
    clock.Advance(20);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(strip.GetScrollOffset(), 45);
    EXPECT_EQ(strip.GetTab(0)->rcItem.left, strip.GetTabAreaRect().left - 45);

    // Held long enough, it stops at the maximum.
    for (int i = 0; i < 40; ++i)
    {
        clock.Advance(20);
        pelvar::ProcessPendingEvents();
    }
    EXPECT_EQ(strip.GetScrollOffset(), strip.GetMaxScrollOffset());
    EXPECT_FALSE(strip.CanScrollForward());

    // Released: no more steps. The previous button steps back at once.
    Mouse(WM_LBUTTONUP, next);
    const CPoint prev = strip.GetPrevButtonRect().CenterPoint();
    Mouse(WM_MOUSEMOVE, prev);
    Mouse(WM_LBUTTONDOWN, prev);
    Mouse(WM_LBUTTONUP, prev);
    const int after = strip.GetScrollOffset();
    EXPECT_EQ(after, strip.GetMaxScrollOffset() - 15);
    // Long enough for both the wait and many repeats, so a timer left running after the release
    // would show up as a changed offset.
    clock.Advance(1000);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(strip.GetScrollOffset(), after);

    // While held but with the mouse off the button, the repeat does nothing.
    Mouse(WM_MOUSEMOVE, prev);
    Mouse(WM_LBUTTONDOWN, prev);
    // The press has already stepped back once, to after - 15, and this ends the wait, so the
    // repeat is running when the pointer leaves.
    clock.Advance(300);
    pelvar::ProcessPendingEvents();
    // y = 70 lies below the tab row in the 80-pixel strip. The next 100 ms would hold five
    // repeats, none of which may scroll.
    Mouse(WM_MOUSEMOVE, CPoint(prev.x, 70), MK_LBUTTON);
    clock.Advance(100);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(strip.GetScrollOffset(), after - 15);
    Mouse(WM_LBUTTONUP, CPoint(prev.x, 70));
}

TEST_F(PageTabTest, ToolTipShowsForCutTabsAndButtons)
{
    CImageList glyphs;
    MakeButtonGlyphs(glyphs);
    CPageTab& strip = MakeStrip();
    strip.SetButtonImageList(&glyphs, 12, 12);
    CreateStrip(120, 80);
    PageTabItem* pShort = Add("AA");
    PageTabItem* pLong = Add("AAAAAAAAAAAAAAAAAAAA");
    Layout();
    // nWidth is the width the text wants, 130 here. The test needs the tab to be laid out narrower
    // than that, since a cut text is what calls for a tooltip.
    ASSERT_LT(pLong->rcItem.right - pLong->rcItem.left, pLong->nWidth);

    Mouse(WM_MOUSEMOVE, Centre(pShort));
    EXPECT_EQ(strip.GetToolTipText(), "");
    Mouse(WM_MOUSEMOVE, Centre(pLong));
    EXPECT_EQ(strip.GetToolTipText(), "AAAAAAAAAAAAAAAAAAAA");
    // A tab's own tooltip text shows even though its caption fits. The pointer was on the other
    // tab in between, so this move enters the tab anew.
    pShort->strToolTip = "短";
    Mouse(WM_MOUSEMOVE, Centre(pShort));
    EXPECT_EQ(strip.GetToolTipText(), "短");
    Mouse(WM_MOUSEMOVE, strip.GetCloseButtonRect().CenterPoint());
    EXPECT_EQ(strip.GetToolTipText(), "关闭");
    Mouse(WM_MOUSEMOVE, strip.GetMenuButtonRect().CenterPoint());
    EXPECT_EQ(strip.GetToolTipText(), "下拉");

    // The control asks the strip for the text.
    NMTTDISPINFO info{};
    // The request is built by hand, so the test needn't wait for a tooltip to pop up. It names the
    // strip's own tooltip control as sender, and the answer belongs to the last hovered item, the
    // drop-down button.
    info.hdr.hwndFrom = strip.GetToolTipCtrl()->m_hWnd;
    info.hdr.code = TTN_GETDISPINFO;
    strip.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    ASSERT_NE(info.lpszText, nullptr);
    EXPECT_STREQ(info.lpszText, "下拉");
}

TEST_F(PageTabTest, DestroyingTheStripFromItsCloseNotificationIsSafe)
{
    CImageList glyphs;
    MakeButtonGlyphs(glyphs);
    // First only the window is destroyed and the object lives on until the reset at the end of the
    // round; then the object itself is deleted while its own notification is still running.
    for (bool bDelete : {false, true})
    {
        SCOPED_TRACE(bDelete);
        CPageTab& strip = MakeStrip();
        strip.SetButtonImageList(&glyphs, 12, 12);
        CreateStrip(200, 80);
        Add("AAAA");
        Add("BBBB");
        Layout();
        // Saved now, because the strip reference may no longer be valid after the click.
        const HWND hStrip = strip.m_hWnd;
        m_listener.events.clear();
        m_listener.onClose = [&](CPageTab* pTab)
        {
            if (bDelete)
                m_strip.reset();
            else
                pTab->DestroyWindow();
        };
        const CPoint close = strip.GetCloseButtonRect().CenterPoint();
        Mouse(WM_MOUSEMOVE, close);
        Mouse(WM_LBUTTONDOWN, close);
        // Sent through the parent, which outlives the strip. With the strip at the parent's
        // origin, the same point lies on the close button in both windows.
        pelvar::SimulateMouse(m_parent.m_hWnd, WM_LBUTTONUP, close);
        pelvar::ProcessPendingEvents();
        EXPECT_EQ(m_listener.events, (std::vector<std::string>{"close"}));
        EXPECT_FALSE(::IsWindow(hStrip));
        // The callback holds a reference to bDelete, which ends with this round, so it must not
        // stay installed.
        m_listener.onClose = nullptr;
        m_strip.reset();
    }

    // A strip that survives the notification shows the button released again.
    CPageTab& strip = MakeStrip();
    strip.SetButtonImageList(&glyphs, 12, 12);
    CreateStrip(200, 80);
    Add("AAAA");
    Layout();
    const CPoint close = strip.GetCloseButtonRect().CenterPoint();
    m_listener.events.clear();
    Click(close);
    EXPECT_EQ(m_listener.events, (std::vector<std::string>{"close"}));
    // The pressed state has to be cleared on release, or the button would go on looking held down.
    EXPECT_EQ(strip.GetPressedItem(), nullptr);
}

TEST_F(PageTabTest, FocusHookTracksTheFocusInsideTheStrip)
{
    CPageTab& strip = MakeStrip();
    // Set before the window is created; the check below expects the hook to be registered once
    // creation is done.
    strip.SetWatchFocus(TRUE);
    CreateStrip(200, 80);
    EXPECT_TRUE(ActivityHook::IsRegistered(&strip));
    CWnd inner;
    ASSERT_TRUE(inner.CreateEx(0, AfxRegisterWndClass(0), "", WS_CHILD | WS_VISIBLE,
                               CRect(150, 50, 160, 60), &strip, 9));
    // A page is a child of the parent and not of the strip, so focus on it counts as outside.
    HWND outside = MakePage();
    ::SetFocus(inner.m_hWnd);
    EXPECT_TRUE(strip.IsFocusInside());
    ::SetFocus(outside);
    EXPECT_FALSE(strip.IsFocusInside());
    inner.DestroyWindow();
    // Deleting the strip must also remove it from the hook, which would otherwise go on holding a
    // pointer to a deleted object.
    m_strip.reset();
    EXPECT_FALSE(ActivityHook::IsRegistered(&strip));
}

} // namespace
