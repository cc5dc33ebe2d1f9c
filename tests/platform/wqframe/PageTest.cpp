/*
 * Drives page layout, group switching, splitter dragging, navigation and message routing through
 * CPageController, with real windows on a hidden-free popup pane. A test writes layout XML into
 * the factory's temporary folder, opens it by name with GotoPage, gives it a size with
 * CalcRelayout, and then reads back item rectangles, window visibility or what the recording
 * blocks received. The fixture holds the pane, context, factory and controller, which work on each
 * other through pointers, so they are built and released in a fixed order. Warnings are caught in
 * a global list that is emptied before each test.
 */
#include "platform/wqframe/PageController.h"

#include <gtest/gtest.h>

#include "platform/win/kernel/DebugOutput.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "tests/support/TestSupport.h"

#include <map>
#include <string>
#include <vector>

namespace
{

// A block that records what reaches it.
class TestBlock : public CBlockWnd
{
public:
    using CBlockWnd::CBlockWnd;
    // Only WM_USER + 7 answers with its wParam, so a test can tell that a block's return value
    // travels back to the sender; other messages are recorded and give 0.
    LRESULT DoMessage(UINT nMsg, WPARAM wParam, LPARAM) override
    {
        messages.push_back(nMsg);
        return nMsg == WM_USER + 7 ? static_cast<LRESULT>(wParam) : 0;
    }
    BOOL HandleKeyDown(UINT nChar, UINT, UINT) override
    {
        keys.push_back(nChar);
        return TRUE;
    }
    // With takesWheel off the block returns FALSE and leaves wheel unchanged, which lets a test
    // watch the turn pass on to the active block.
    BOOL HandleMouseWheel(UINT, short zDelta, CPoint) override
    {
        if (!takesWheel)
            return FALSE;
        wheel += zDelta;
        return TRUE;
    }
    // The fill depends on the block's own colour parameter: "red" from the layout gives the red
    // brush, and a missing or different value gives blue.
    void Draw(CDC* pDC) override
    {
        CRect rc;
        GetClientRect(&rc);
        pDC->FillSolidRect(&rc,
                           _GetParameter("colour") == "red" ? RGB(200, 40, 40) : RGB(40, 80, 200));
    }
    // Counts the call and still runs the base setter, because a test also checks that m_pContext
    // was really stored.
    void SetContext(CContext* pContext) override
    {
        ++contextCalls;
        CBlockWnd::SetContext(pContext);
    }
    std::vector<UINT> messages;
    std::vector<UINT> keys;
    int wheel = 0;
    bool takesWheel = true;
    int contextCalls = 0;
};

// The layouts a test writes, and blocks and splitters of known classes only.
class TestFactory : public CPageFactory
{
public:
    explicit TestFactory(CWnd* pView) : CPageFactory(pView) {}
    // Makes a TestBlock whatever class is asked for and notes the class name, so the length of
    // blockClasses is the number of blocks a layout created. The static_cast in PageTest::Block
    // relies on this.
    CBlockWnd* CreateBlock(LPCTSTR lpszClass, CPage* pPage, CPageItem* pItem) override
    {
        blockClasses.push_back(lpszClass);
        return new TestBlock(pPage, pItem);
    }
    CSplitterLine* CreateSplitter(LPCTSTR lpszName, CPage* pPage, CPageItem* pItem) override
    {
        // Any other class yields no splitter object; the layout entry itself must survive that, as
        // the test with "nosuchsplitter" expects.
        if (CString(lpszName) != "testsplitter")
            return nullptr;
        return new CSplitterLine(pPage, pItem);
    }
    CPage* CreatePage(const CString& strName, CString& strLayoutPath) override
    {
        // The path is filled in before the refusal below, so it is set even when no page is made.
        // No separator is added here, so dir.str() has to end with one for this to name the same
        // file that Write creates.
        strLayoutPath = CString(dir.str().c_str()) + strName + ".xml";
        if (strName == "page_none")
            return nullptr;
        return new CPage;
    }
    // The name is given without extension and must equal the page name later passed to GotoPage in
    // lower case, since CreatePage builds its path from that name.
    void Write(const char* pszName, const std::string& text)
    {
        testsupport::WriteFileBytes(dir.path() / (std::string(pszName) + ".xml"), text);
    }
    testsupport::TempDir dir;
    std::vector<CString> blockClasses;
};

// Stacks a fixed 100 pixel block, a 4 pixel movable splitter and a horizontal set that takes the
// rest. In that set "list" and "news" share one place through groups 1 and 2, while "side" has no
// group and keeps 120 pixels. The two params of "top" use both spellings, a value attribute and
// element text.
const char kTwoGroups[] = R"(<?xml version="1.0" encoding="GBK"?>
<page activegroup="1">
  <item name="top" class="testblock" size="100">
    <param name="caption" value="标题"/>
    <param name="mode">1</param>
  </item>
  <item name="split" class="testsplitter" kind="splitter" size="4" movable="1"/>
  <item name="bottom" kind="set" dir="h" size="*">
    <item name="list" class="testblock" group="1"><param name="colour" value="red"/></item>
    <item name="news" class="testblock" group="2"/>
    <item name="side" class="testblock" size="120"/>
  </item>
</page>)";

// Kept at namespace scope because CaptureLog is a plain function with no fixture to write into;
// SetUp must therefore clear it, or lines of an earlier test would satisfy LogNames.
std::vector<std::string> g_log;
void CaptureLog(const char* pszLine)
{
    g_log.emplace_back(pszLine);
}

class PageTest : public ::testing::Test
{
protected:
    // The application object comes first, then the pane, then the factory that takes the pane's
    // address, and last the controller that takes the factory and context. The log sink is set at
    // the end, on an already emptied list.
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "PageTestPane";
        // Runs again for every test; when the class is already registered the call fails, and the
        // result is ignored because the existing class serves as well.
        RegisterClass(&wc);
        // WS_VISIBLE matters: IsWindowVisible is true for a child only if its ancestors are
        // visible too, so a hidden pane would make every visibility check on pages and blocks
        // fail.
        m_hPane = CreateWindowEx(0, "PageTestPane", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480,
                                 nullptr, nullptr, nullptr, nullptr);
        m_pane.Attach(m_hPane);
        m_factory = std::make_unique<TestFactory>(&m_pane);
        m_controller = std::make_unique<CPageController>(m_factory.get(), &m_context);
        g_log.clear();
        wqframe::SetLogSink(CaptureLog);
    }
    void TearDown() override
    {
        wqframe::SetLogSink(nullptr);
        // The controller goes while the pane window and the factory still exist, since its pages
        // are children of the pane. Detach then takes the handle out of m_pane before the window
        // is destroyed, so the wrapper never holds a dead handle.
        m_controller.reset();
        m_pane.Detach();
        DestroyWindow(m_hPane);
    }
    // The name must occur in the layout, as the result is dereferenced unchecked. The rectangle is
    // in page coordinates.
    static CRect RectOf(CPage* pPage, const char* pszName)
    {
        return pPage->GetPageItemByName(pszName)->GetRect();
    }
    // The cast is valid only because TestFactory creates nothing but TestBlock objects.
    static TestBlock* Block(CPage* pPage, const char* pszName)
    {
        return static_cast<TestBlock*>(pPage->GetBlockByName(pszName));
    }
    // True if the text occurs anywhere within a captured line, so the wording around a path or
    // page name is free to change.
    bool LogNames(const CString& strText) const
    {
        for (const std::string& line : g_log)
            if (line.find(strText.GetString()) != std::string::npos)
                return true;
        return false;
    }

    HWND m_hPane = nullptr;
    CWnd m_pane;
    CContext m_context;
    std::unique_ptr<TestFactory> m_factory;
    std::unique_ptr<CPageController> m_controller;
};

TEST_F(PageTest, LayoutPlacesFixedProportionalAndSplitterAlsoInAnEmptyHeight)
{
    m_factory->Write("page_a", kTwoGroups);
    CPage* pPage = m_controller->GotoPage("page_a", {});
    ASSERT_NE(pPage, nullptr);
    // top, list, news and side: blocks of an inactive group are created along with the page, and
    // the splitter goes through CreateSplitter and is not counted.
    EXPECT_EQ(m_factory->blockClasses.size(), 4u);

    struct Case
    {
        int cx, cy;
        // For 400x300 the set starts at 100 + 4 = 104 and "list" gets 400 - 120 = 280 in width. At
        // 100x50 "top" takes all 50 pixels, the splitter gets none, and "side" is cut from 120 to
        // 100, leaving "list" no width.
        CRect top, split, list, side;
    } cases[] = {
        {400, 300, {0, 0, 400, 100}, {0, 100, 400, 104}, {0, 104, 280, 300}, {280, 104, 400, 300}},
        {400, 0, {0, 0, 400, 0}, {0, 0, 400, 0}, {0, 0, 280, 0}, {280, 0, 400, 0}},
        // Too little room: fixed entries in order take what is left, nothing leaves the page.
        {100, 50, {0, 0, 100, 50}, {0, 50, 100, 50}, {0, 50, 0, 50}, {0, 50, 100, 50}},
    };
    // The cases run on one page in turn, so "top" goes from 100 to 0 and back to 50. This holds
    // only if the size from the layout is kept apart from the size last given.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.cx << "x" << c.cy);
        m_controller->CalcRelayout(0, 0, c.cx, c.cy);
        EXPECT_EQ(RectOf(pPage, "top"), c.top);
        EXPECT_EQ(RectOf(pPage, "split"), c.split);
        EXPECT_EQ(RectOf(pPage, "list"), c.list);
        EXPECT_EQ(RectOf(pPage, "side"), c.side);
        CRect rcWnd;
        Block(pPage, "top")->GetWindowRect(&rcWnd);
        // Only width and height are compared, because GetWindowRect answers in screen coordinates
        // while the expected rectangles are relative to the page.
        EXPECT_EQ(rcWnd.Width(), c.top.Width());
        EXPECT_EQ(rcWnd.Height(), c.top.Height());
    }
}

TEST_F(PageTest, SetGroupActiveSwitchesTheGroups)
{
    m_factory->Write("page_a", kTwoGroups);
    CPage* pPage = m_controller->GotoPage("page_a", {});
    m_controller->CalcRelayout(0, 0, 400, 300);
    TestBlock* pList = Block(pPage, "list");
    TestBlock* pNews = Block(pPage, "news");
    EXPECT_TRUE(pList->IsWindowVisible());
    EXPECT_FALSE(pNews->IsWindowVisible());
    // An item of a group not shown takes no room, so its rectangle is empty and not merely covered
    // by its neighbour.
    EXPECT_TRUE(pNews->GetRect().IsRectEmpty());

    pPage->SetGroupActive(2);
    EXPECT_FALSE(pList->IsWindowVisible());
    EXPECT_TRUE(pNews->IsWindowVisible());
    // "news" takes over exactly the place "list" had, and "side" below must not move.
    EXPECT_EQ(pNews->GetRect(), CRect(0, 104, 280, 300));
    EXPECT_EQ(RectOf(pPage, "side"), CRect(280, 104, 400, 300));

    std::vector<CBlockWnd*> blocks;
    static_cast<CItemSet*>(pPage->GetPageItemByName("bottom"))->GetAllBlocks(blocks);
    // GetAllBlocks counts the hidden "list" too, so it reports what the set holds and not what is
    // on show.
    EXPECT_EQ(blocks.size(), 3u);
}

// Two places of a page switch their groups apart: a group shows in place of the others of its
// own set, a set without an item of the group keeps what it shows.
const char kTwoPlaces[] = R"(<?xml version="1.0" encoding="GBK"?>
<page activegroup="1">
  <item name="lists" kind="set" dir="h" size="*">
    <item name="list1" class="testblock" group="1"/>
    <item name="list2" class="testblock" group="2"/>
  </item>
  <item name="charts" kind="set" dir="h" size="100">
    <item name="min" class="testblock" group="10"/>
    <item name="day" class="testblock" group="11"/>
    <item name="always" class="testblock" size="50"/>
  </item>
</page>)";

TEST_F(PageTest, AGroupShowsInPlaceOfTheOthersOfItsSetOnly)
{
    m_factory->Write("page_b", kTwoPlaces);
    CPage* pPage = m_controller->GotoPage("page_b", {});
    m_controller->CalcRelayout(0, 0, 400, 300);
    auto shown = [&](const char* psz) { return Block(pPage, psz)->IsWindowVisible() != FALSE; };
    // At first every set shows the layout's group: the chart place shows none of its own.
    EXPECT_TRUE(shown("list1"));
    EXPECT_FALSE(shown("min"));
    EXPECT_TRUE(shown("always"));
    struct
    {
        // Each step starts from the state the last one left. Group 10 brings up "min" and leaves
        // "list1", as the lists set has no group 10; group 2 then swaps the lists and leaves
        // "min". Reordering the steps changes the expected values.
        int group;
        bool list1, list2, min, day;
    } const steps[] = {
        {10, true, false, true, false}, {2, false, true, true, false},
        {11, false, true, false, true}, {1, true, false, false, true},
        {99, true, false, false, true}, // a group no set holds changes nothing
    };
    for (const auto& s : steps)
    {
        pPage->SetGroupActive(s.group);
        // The page reports the requested number even for 99, where no set changes what it shows.
        EXPECT_EQ(pPage->GetActiveGroup(), s.group);
        EXPECT_EQ(shown("list1"), s.list1) << s.group;
        EXPECT_EQ(shown("list2"), s.list2) << s.group;
        EXPECT_EQ(shown("min"), s.min) << s.group;
        EXPECT_EQ(shown("day"), s.day) << s.group;
        EXPECT_TRUE(shown("always"));
    }
    // "charts" is the lowest 100 of 300 pixels, and "always" keeps 50 of the 400 in width, which
    // leaves 350 for "day".
    EXPECT_EQ(RectOf(pPage, "day"), CRect(0, 200, 350, 300));
}

TEST_F(PageTest, BlocksReceiveTheirParametersAndALaterSetMerges)
{
    m_factory->Write("page_a", kTwoGroups);
    CPage* pPage = m_controller->GotoPage("page_a", {});
    TestBlock* pTop = Block(pPage, "top");
    // The expected value is the same literal that stands in the layout text, so the caption must
    // come through reading with its bytes unchanged.
    EXPECT_EQ(pTop->_GetParameter("caption"), "标题");
    EXPECT_EQ(pTop->_GetParameter("mode"), "1");
    // A parameter that was never set reads as an empty string.
    EXPECT_EQ(pTop->_GetParameter("absent"), "");
    EXPECT_EQ(Block(pPage, "list")->_GetParameter("colour"), "red");

    pTop->SetParamers({{"mode", "2"}, {"extra", "x"}});
    EXPECT_EQ(pTop->_GetParameter("mode"), "2");
    EXPECT_EQ(pTop->_GetParameter("extra"), "x");
    EXPECT_EQ(pTop->_GetParameter("caption"), "标题"); // not named again: stays
}

TEST_F(PageTest, DraggingAMovableSplitterMovesTheBorder)
{
    m_factory->Write("page_a", kTwoGroups);
    CPage* pPage = m_controller->GotoPage("page_a", {});
    m_controller->CalcRelayout(0, 0, 400, 300);
    // The press at y 102 lies on the splitter, which covers 100 to 104. Releasing at 152 moves it
    // by 50, so "top" grows to 150 and the set starts at 150 + 4 = 154. No mouse move is sent: the
    // release alone has to apply the new position.
    pPage->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 102));
    pPage->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 152));
    EXPECT_EQ(RectOf(pPage, "top"), CRect(0, 0, 400, 150));
    EXPECT_EQ(RectOf(pPage, "list"), CRect(0, 154, 280, 300));
    // Beyond the end: the neighbour shrinks to nothing, the page keeps its height.
    pPage->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 152));
    // The splitter keeps its 4 pixels, so "top" can reach at most 300 - 4 = 296 and the set is
    // left with no height at 300.
    pPage->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 900));
    EXPECT_EQ(RectOf(pPage, "top"), CRect(0, 0, 400, 296));
    EXPECT_EQ(RectOf(pPage, "list"), CRect(0, 300, 280, 300));
}

TEST_F(PageTest, BadLayoutsGiveAnEmptyPageAndAWarningNamingTheFile)
{
    struct Case
    {
        const char* name;
        const char* text; // null: no file
    } cases[] = {
        {"page_missing", nullptr},
        {"page_broken", "<page><item name=\"x\" class=\"a\"></page>"},
        {"page_notpage", "<layout><item name=\"x\" class=\"a\"/></layout>"},
        {"page_binary", "\x01\x02\xff\xfe garbage"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that a warning has to come from this very layout.
        g_log.clear();
        if (c.text)
            m_factory->Write(c.name, c.text);
        CPage* pPage = m_controller->GotoPage(c.name, {});
        ASSERT_NE(pPage, nullptr);
        // A page that could not be read still becomes the current one, unlike a page the factory
        // refuses to make.
        EXPECT_EQ(m_controller->GetCurrentPage(), pPage);
        std::vector<CBlockWnd*> blocks;
        pPage->GetRootSet()->GetAllBlocks(blocks);
        EXPECT_TRUE(blocks.empty());
        EXPECT_TRUE(LogNames(pPage->GetLayoutPath()));
        // Laying out a page without any entries has to work as well; there is no result to
        // compare.
        m_controller->CalcRelayout(0, 0, 200, 100);
    }
}

TEST_F(PageTest, WithoutASinkWarningsGoToTheDebuggerOutput)
{
    // SetUp installed CaptureLog, which has to be removed before warnings take the other way out.
    wqframe::SetLogSink(nullptr);
    std::vector<std::string> lines;
    pelvar::SetDebugOutputSink([&](const char* psz) { lines.emplace_back(psz); });
    CPage* pPage = m_controller->GotoPage("page_gone", {});
    // The lambda refers to the local vector, so it is taken out before ASSERT_EQ, which leaves the
    // function at once when it fails.
    pelvar::SetDebugOutputSink(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0],
              "WARN  page layout missing: " + std::string(pPage->GetLayoutPath()) + "\r\n");
}

TEST_F(PageTest, OddSizesAreClampedAndAnUnknownSplitterKeepsItsRoomEmpty)
{
    m_factory->Write("page_odd", R"(<page>
      <item name="a" class="testblock" size="-40"/>
      <item name="line" class="nosuchsplitter" kind="splitter" size="6"/>
      <item name="b" class="testblock" size="99999"/>
      <item name="c" class="testblock" size="*0"/>
    </page>)");
    CPage* pPage = m_controller->GotoPage("page_odd", {});
    m_controller->CalcRelayout(0, 0, 300, 200);
    // Sizes are settled in order within 200 pixels: -40 counts as 0, the line takes 6, and 99999
    // is cut to the 194 left. The weight of 0 then gets an empty strip at the lower edge.
    EXPECT_EQ(RectOf(pPage, "a"), CRect(0, 0, 300, 0));
    EXPECT_EQ(RectOf(pPage, "line"), CRect(0, 0, 300, 6));
    EXPECT_EQ(pPage->GetPageItemByName("line")->GetSplitter(), nullptr);
    EXPECT_EQ(RectOf(pPage, "b"), CRect(0, 6, 300, 200));
    EXPECT_EQ(RectOf(pPage, "c"), CRect(0, 200, 300, 200));
    // The point lies in the 6 pixels reserved for the line, but with no splitter object there is
    // nothing to take hold of.
    EXPECT_EQ(pPage->SplitterAt(CPoint(5, 3)), nullptr);
}

TEST_F(PageTest, WeightsNearTheIntLimitStillShareTheRoomByWeight)
{
    // Their sum passes the int range: the room must still be shared, not all given to the last.
    m_factory->Write("page_heavy", R"(<page>
      <item name="a" class="testblock" size="*2147483647"/>
      <item name="b" class="testblock" size="*2147483647"/>
      <item name="c" class="testblock" size="*2147483646"/>
    </page>)");
    CPage* pPage = m_controller->GotoPage("page_heavy", {});
    m_controller->CalcRelayout(0, 0, 300, 300);
    EXPECT_EQ(RectOf(pPage, "a"), CRect(0, 0, 300, 100));
    EXPECT_EQ(RectOf(pPage, "b"), CRect(0, 100, 300, 200));
    // The exact share of "c" is a hair under 100, so cutting it to a whole number alone would give
    // 99; the last entry still has to end at the page's edge.
    EXPECT_EQ(RectOf(pPage, "c"), CRect(0, 200, 300, 300));
}

TEST_F(PageTest, GotoPageKeepsPagesHidesThePreviousAndGoBackReturns)
{
    m_factory->Write("page_a", kTwoGroups);
    m_factory->Write("page_b", "<page><item name=\"only\" class=\"testblock\"/></page>");
    // The size is given before there is any page, so the controller has to remember it and apply
    // it to pages opened later.
    m_controller->CalcRelayout(0, 0, 400, 300);
    CPage* pA = m_controller->GotoPage("page_a", {{"goodsid", "1"}});
    // Page names ignore case: the page is reported as "page_b", the name its layout file was
    // written under.
    CPage* pB = m_controller->GotoPage("PAGE_B", {});
    ASSERT_NE(pA, pB);
    EXPECT_EQ(pB->GetPageName(), "page_b");
    EXPECT_FALSE(pA->IsWindowVisible());
    EXPECT_TRUE(pB->IsWindowVisible());
    EXPECT_EQ(pB->GetParent()->GetSafeHwnd(), m_hPane);
    CRect rc;
    pB->GetClientRect(&rc);
    EXPECT_EQ(rc, CRect(0, 0, 400, 300)); // laid out when first shown

    EXPECT_EQ(m_controller->GotoPage("page_a", {{"period", "5"}}), pA); // kept, not made again
    EXPECT_EQ(m_controller->GetPageCount(), 2);
    // Opening a kept page again merges parameters: "goodsid" from the first visit stays beside the
    // new "period".
    EXPECT_EQ(pA->_GetParameter("goodsid"), "1");
    EXPECT_EQ(pA->_GetParameter("period"), "5");

    // The visits were A, B, A, so going back gives B, then A, and then null with A still current.
    EXPECT_EQ(m_controller->GoBack(), pB);
    EXPECT_EQ(m_controller->GetCurrentPage(), pB);
    EXPECT_TRUE(pB->IsWindowVisible());
    EXPECT_FALSE(pA->IsWindowVisible());
    EXPECT_EQ(m_controller->GoBack(), pA);
    EXPECT_EQ(m_controller->GoBack(), nullptr); // history used up: nothing changes
    EXPECT_EQ(m_controller->GetCurrentPage(), pA);

    g_log.clear();
    // The factory makes no page for this name, so GotoPage returns the page already current and
    // logs a warning.
    EXPECT_EQ(m_controller->GotoPage("page_none", {}), pA);
    EXPECT_EQ(m_controller->GetCurrentPage(), pA);
    EXPECT_TRUE(LogNames("page_none"));

    m_controller->ClearAllPages();
    EXPECT_EQ(m_controller->GetCurrentPage(), nullptr);
    EXPECT_EQ(m_controller->GoBack(), nullptr);
}

TEST_F(PageTest, MessagesKeysAndWheelReachThePageAndItsBlocks)
{
    m_factory->Write("page_a", kTwoGroups);
    m_factory->Write("page_b", "<page><item name=\"only\" class=\"testblock\"/></page>");
    CPage* pA = m_controller->GotoPage("page_a", {});
    CPage* pB = m_controller->GotoPage("page_b", {});
    m_controller->CalcRelayout(0, 0, 400, 300);

    EXPECT_EQ(m_controller->DoMessage_To_CurPage(WM_USER + 7, 42, 0), 42);
    // Exactly one message: opening and laying out the page must not themselves pass through
    // DoMessage.
    EXPECT_EQ(Block(pB, "only")->messages.size(), 1u);
    EXPECT_TRUE(Block(pA, "top")->messages.empty());
    m_controller->DoMessage_To_AllPages(3125, 50, 40);
    EXPECT_EQ(Block(pB, "only")->messages.back(), 3125u);
    // Page A is hidden here and "news" is in an inactive group, yet both get the broadcast;
    // visibility plays no part in it.
    for (const char* name : {"top", "list", "news", "side"})
        EXPECT_EQ(Block(pA, name)->messages.back(), 3125u) << name;
    // A message posted to the page's window takes the same road.
    pB->SendMessage(3090, 7, 0);
    EXPECT_EQ(Block(pB, "only")->messages.back(), 3090u);

    // A click makes a block active; keys and the wheel on any block of the page reach it.
    m_controller->GoBack();
    TestBlock* pSide = Block(pA, "side");
    pSide->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(pA->GetActiveBlock(), pSide);
    // Sent to "top" but expected at "side": a key goes to the active block, not to the window that
    // received it.
    Block(pA, "top")->SendMessage(WM_KEYDOWN, VK_UP, 0);
    pA->SendMessage(WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(pSide->keys, (std::vector<UINT>{VK_UP, VK_DOWN}));
    // The wheel goes to the block under the pointer (a point on the screen), else to the active
    // block; so does what the block under the pointer leaves.
    auto wheelAt = [&](const char* pszName, int dy)
    {
        CRect rc;
        Block(pA, pszName)->GetWindowRect(&rc);
        const CPoint pt = rc.CenterPoint();
        // The turn is in the high word of wParam, where a negative value such as -240 is recovered
        // by reading it as a signed short.
        pA->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, dy), MAKELPARAM(pt.x, pt.y));
    };
    TestBlock* pTop = Block(pA, "top");
    wheelAt("side", 120);
    // "side" is both under the pointer and active, and must count the turn once, not twice.
    EXPECT_EQ(pSide->wheel, 120);
    wheelAt("top", -240);
    EXPECT_EQ(pTop->wheel, -240);
    EXPECT_EQ(pSide->wheel, 120);
    pTop->takesWheel = false;
    wheelAt("top", 120);
    EXPECT_EQ(pTop->wheel, -240);
    EXPECT_EQ(pSide->wheel, 240);
    pA->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), MAKELPARAM(-100, -100)); // off the page
    EXPECT_EQ(pSide->wheel, 360);
}

TEST_F(PageTest, TheSurfaceChartBlocksUse)
{
    m_factory->Write("page_a", kTwoGroups);
    CPage* pPage = m_controller->GotoPage("page_a", {});
    m_controller->CalcRelayout(0, 0, 400, 300);
    // The context reaches a block through its virtual setter.
    TestBlock* pTop = Block(pPage, "top");
    // Exactly one call, so the context is neither skipped nor handed over twice while the page is
    // built.
    EXPECT_EQ(1, pTop->contextCalls);
    EXPECT_EQ(&m_context, pTop->m_pContext);

    // Entries by group and by name, from the root set down.
    CItemSet* pRoot = pPage->GetRootSet();
    // "news" sits inside the set "bottom", so the search from the root has to go down into nested
    // sets.
    CPageItem* pNews = pRoot->GetItemByGroupID(2);
    ASSERT_NE(nullptr, pNews);
    EXPECT_EQ(CString("news"), pNews->GetName());
    EXPECT_EQ(nullptr, pRoot->GetItemByGroupID(9));
    EXPECT_EQ(pPage->GetPageItemByName("side"), pRoot->GetPageItemByName("side"));
    EXPECT_EQ(nullptr, pRoot->GetPageItemByName(""));

    // Hiding a block whatever its group, and marking it active.
    TestBlock* pList = Block(pPage, "list");
    EXPECT_TRUE(pList->IsWindowVisible());
    // Group 1 is still the active one, so "list" would be on show by its group alone.
    pList->HideAnyway();
    EXPECT_FALSE(pList->IsWindowVisible());
    pList->SetActiveStatus(TRUE);
    EXPECT_TRUE(pList->IsActive());

    // Page parameters changed one at a time; a splitter's parameters.
    pPage->_ChangeParameter("goodsid", "600000");
    EXPECT_EQ(CString("600000"), pPage->_GetParameter("goodsid"));
    pPage->_ChangeParameter("goodsid", "1");
    EXPECT_EQ(CString("1"), pPage->_GetParameter("goodsid"));
    CPageItem* pSplitItem = pPage->GetPageItemByName("split");
    ASSERT_NE(nullptr, pSplitItem);
    ASSERT_NE(nullptr, pSplitItem->GetSplitter());
    pSplitItem->GetSplitter()->SetParamers({{"colour", "line"}});
    EXPECT_EQ(CString("line"), pSplitItem->GetSplitter()->_GetParameter("colour"));
    EXPECT_EQ(CString(), pSplitItem->GetSplitter()->_GetParameter("absent"));

    // ReSize lays the page out again in its client area.
    pPage->SetWindowPos(nullptr, 0, 0, 400, 200, SWP_NOMOVE | SWP_NOZORDER);
    pPage->ReSize();
    // Of the new height of 200, "top" and the splitter keep 104, which leaves 96 for the set; the
    // widths stay as they were.
    EXPECT_EQ(CRect(280, 104, 400, 200), RectOf(pPage, "side"));
}

} // namespace
