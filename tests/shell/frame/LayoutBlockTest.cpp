// The layout blocks: a tab bar and a widget row built from a control layout of "Config", whose
// notifications reach the owning page posted and unchanged.
#include "core/base/AppPath.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqframe/ResourceManager.h"
#include "platform/wqframe/XSystemTip.h"
#include "shell/frame/BlockTab.h"
#include "shell/pages/XPageFactory.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/TestSupport.h"
#include "ui/xml/ButtonUI.h"
#include "ui/xml/TabUI.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

// Both tabs share msgid 7, so a notification's message number cannot tell them apart and only
// userdata does. A click on "zxb" arrives as 3049 + 7 = 3056 with 12 as its lParam.
const char kLayoutTabs[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<window>
  <tab>
    <param id="gridsubtab" pos="0,0" size="300,24"/>
    <tabitem id="hs" text="沪深" size="80,24" msgid="7" userdata="11"/>
    <tabitem id="zxb" text="中小板" size="80,24" msgid="7" userdata="12"/>
  </tab>
</window>)";

// The tests below count on these details: "btncompare" alone has a tooltip, message 10 arrives as
// 3049 + 10 = 3059 with data as the lParam, and the layout holds exactly three controls.
const char kLayoutWidgets[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<window>
  <button><param id="btncompare" text="对比" pos="4,2" size="60,20" message="10" data="3"
                 tooltips="两股对比"/></button>
  <button><param id="plain" text="周期" pos="70,2" size="60,20" message="10" data="4"/></button>
  <label><param id="caption" text="标题" pos="140,2" size="80,20"/></label>
</window>)";

// Shares no id with the widget layout, so a lookup by id shows which of the two a block currently
// holds.
const char kLayoutOther[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<window>
  <button><param id="btnother" text="其他" pos="4,2" size="60,20" message="10" data="9"/></button>
</window>)";

// A page that records the control notifications reaching its window, then handles them.
class RecordingLayoutPage : public testsupport::RecordingWindow<CPage>
{
public:
    RecordingLayoutPage()
    {
        // Narrows the record to the band where control notifications lie, so that mouse, paint and
        // other window traffic does not upset the tests' message counts.
        filter = testsupport::MessagesIn(3049, 3300);
        kept = testsupport::KeptMessage::HandedOn;
    }
};

class LayoutBlockTest : public ::testing::Test
{
protected:
    // The path override and the layout files have to be in place before any block gets its
    // parameters, because blocks name their layouts only by file name. "no-page.xml" is not among
    // the files written, yet CreatePage still has to succeed.
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        pelvar::SetAppPathOverride(m_dir.str().c_str());
        testsupport::WriteFileBytes(m_dir.path() / "Config" / "tabs.xml", kLayoutTabs);
        testsupport::WriteFileBytes(m_dir.path() / "Config" / "widgets.xml", kLayoutWidgets);
        testsupport::WriteFileBytes(m_dir.path() / "Config" / "other.xml", kLayoutOther);
        ASSERT_TRUE(m_host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 0, 0, 420, 120,
                                    nullptr, nullptr));
        CXSystemTip::GetInstance()->CreateTipsWnd(&m_host, 200);
        ASSERT_TRUE(m_page.CreatePage(&m_host, GetConfigPath() + "no-page.xml"));
        m_page.MoveWindow(0, 0, 420, 120);
        m_page.ShowWindow(SW_SHOW);
    }
    // Takes things down from the inside out: blocks go while the page they were built on still has
    // its window, then the page, then its host. The override is replaced last so that it no longer
    // points into this test's temporary directory. GoogleTest also runs this after a failed
    // assertion in SetUp.
    void TearDown() override
    {
        m_blocks.clear();
        m_page.DestroyWindow();
        m_host.DestroyWindow();
        pelvar::SetAppPathOverride("");
    }
    // Builds a block the way a page would: window first, then rectangle and visibility, then the
    // parameters that load the layout. The fixture keeps ownership; the returned pointer stays
    // good until TearDown, since growth of the vector moves the unique_ptrs and not the blocks.
    template <class Block> Block* Make(const char* pszWindow, const CRect& rc)
    {
        auto pBlock = std::make_unique<Block>(&m_page, nullptr);
        Block* p = pBlock.get();
        // The id comes from the count before this block is added: 100 for the first, 101 for the
        // second. EXPECT is used because a fatal ASSERT cannot stand in a function that returns a
        // value.
        EXPECT_TRUE(p->CreateBlock(&m_page, 100 + static_cast<UINT>(m_blocks.size())));
        p->SetRect(rc);
        p->SetVisible(TRUE);
        p->SetParamers(PageParamMap{{"window", pszWindow}});
        m_blocks.push_back(std::move(pBlock));
        return p;
    }
    // Takes client coordinates of pWnd. SendMessage returns only after the window has handled each
    // step, so whatever has not reached the page by then must have been posted.
    static void Click(CWnd* pWnd, POINT pt)
    {
        pWnd->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
        pWnd->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        pWnd->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    }
    // For "btncompare", at 4,2 with size 60 by 20, this gives (4 + 64) / 2 = 34 and (2 + 22) / 2 =
    // 12.
    static POINT Centre(const RECT& rc)
    {
        return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    }
    // The condition never holds, so the queue runs until the limit of 30 is used up. Call it to
    // drain leftovers before clearing the record, or before expecting that nothing arrived.
    void Pump()
    {
        pelvar::PumpUntil([] { return false; }, 30);
    }

    testsupport::TempDir m_dir;
    CWnd m_host;
    RecordingLayoutPage m_page;
    // Declared last and so destroyed first, ahead of the page the blocks refer to.
    std::vector<std::unique_ptr<CBlockWnd>> m_blocks;
};

TEST_F(LayoutBlockTest, TabClickReachesThePagePostedWithItsParameters)
{
    CBlockTab* pTab = Make<CBlockTab>("tabs.xml", CRect(0, 0, 400, 24));
    EXPECT_EQ(pTab->GetWindowName(), "tabs.xml");
    auto* pStrip = dynamic_cast<CTabUI*>(pTab->GetWindowUI().FindControl("gridsubtab"));
    ASSERT_NE(pStrip, nullptr);
    ASSERT_EQ(pStrip->GetItemCount(), 2);
    // Flushes what creation may have queued, so that the single message expected below can only
    // come from the click.
    Pump();
    m_page.messages.clear();

    Click(pTab, Centre(pStrip->GetItem(1)->GetRect()));
    // Posted, not sent: nothing has reached the page before the queue runs.
    EXPECT_TRUE(m_page.messages.empty());
    ASSERT_TRUE(pelvar::PumpUntil([&] { return !m_page.messages.empty(); }));
    ASSERT_EQ(m_page.messages.size(), 1u);
    EXPECT_EQ(m_page.messages[0].msg, 3049u + 7u);
    EXPECT_EQ(m_page.messages[0].wParam, reinterpret_cast<WPARAM>(pStrip));
    EXPECT_EQ(m_page.messages[0].lParam, 12);
    EXPECT_EQ(pStrip->GetSelectedItem(), pStrip->GetItem(1));

    // Selecting by name: quietly, or reported as a click.
    m_page.messages.clear();
    // If this quiet selection posted anything, it would come first in the queue and the lParam
    // read below would be 11 instead of 12.
    pTab->SelectTabItem("gridsubtab", "hs", FALSE);
    EXPECT_EQ(pStrip->GetSelectedItem(), pStrip->GetItem(0));
    pTab->SelectTabItem("gridsubtab", "zxb", TRUE);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return !m_page.messages.empty(); }));
    EXPECT_EQ(m_page.messages[0].lParam, 12);
    // Unknown names do nothing.
    pTab->SelectTabItem("nosuchtab", "hs", TRUE);
    pTab->SelectTabItem("gridsubtab", "nosuchitem", TRUE);
    Pump();
    // Still the one message from the reported selection of "zxb".
    EXPECT_EQ(m_page.messages.size(), 1u);
    EXPECT_EQ(pStrip->GetSelectedItem(), pStrip->GetItem(1));
}

TEST_F(LayoutBlockTest, WidgetButtonsTipsTextsAndTheCompareButton)
{
    CBlockWidgets* pRow = Make<CBlockWidgets>("widgets.xml", CRect(0, 30, 400, 54));
    CWindowUI& ui = pRow->GetWindowUI();
    auto* pCompare = dynamic_cast<CButtonUI*>(ui.FindControl("btncompare"));
    CControlUI* pPlain = ui.FindControl("plain");
    ASSERT_NE(pCompare, nullptr);
    ASSERT_NE(pPlain, nullptr);
    Pump();
    m_page.messages.clear();

    // A button click: sent to the block, posted on to the page unchanged.
    Click(pRow, Centre(pCompare->GetRect()));
    ASSERT_TRUE(pelvar::PumpUntil([&] { return !m_page.messages.empty(); }));
    EXPECT_EQ(m_page.messages[0].msg, 3059u);
    EXPECT_EQ(m_page.messages[0].lParam, 3);

    // Hovering: the control without a tip shows none, the one with a tip shows it.
    CXSystemTip* pTip = CXSystemTip::GetInstance();
    const POINT ptPlain = Centre(pPlain->GetRect());
    pRow->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(ptPlain.x, ptPlain.y));
    // The hover message is sent by hand, so the test needs neither a resting cursor nor the
    // system's hover delay.
    pRow->SendMessage(WM_MOUSEHOVER, 0, MAKELPARAM(ptPlain.x, ptPlain.y));
    EXPECT_FALSE(pTip->IsTipVisible() && pTip->GetTipText() != "");
    EXPECT_TRUE(pTip->GetTipText().IsEmpty());
    const POINT ptCompare = Centre(pCompare->GetRect());
    pRow->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(ptCompare.x, ptCompare.y));
    pRow->SendMessage(WM_MOUSEHOVER, 0, MAKELPARAM(ptCompare.x, ptCompare.y));
    EXPECT_EQ(pTip->GetTipText(), "两股对比");
    // The tip object is shared across tests, so this block's tips are removed by its window
    // handle.
    pTip->DelSystemTips(pRow->GetSafeHwnd());

    // Texts and states by name; a name the layout lacks changes nothing.
    pRow->SetControlText("caption", "新标题");
    EXPECT_EQ(ui.FindControl("caption")->GetText(), "新标题");
    pRow->SetControlText("nosuchcontrol", "x");
    // The unknown name must not have added a control either.
    EXPECT_EQ(ui.GetControls().size(), 3u);
    // State 0 hides the control and 1 shows it again.
    pRow->SetControlState("plain", 0);
    EXPECT_FALSE(pPlain->IsVisible());
    pRow->SetControlState("plain", 1);
    EXPECT_TRUE(pPlain->IsVisible());
    pRow->SetControlState("nosuchcontrol", 0);

    pRow->PressCompareButton();
    EXPECT_TRUE(pCompare->IsSelected());
    EXPECT_EQ(pCompare->GetStateIndex(), 2); // the strip's pressed frame
    // Turns hover on explicitly, so the checks below show that releasing clears both the selection
    // and the hover.
    pCompare->SetHover(true);
    pRow->ReleaseCompareButton();
    EXPECT_FALSE(pCompare->IsSelected());
    EXPECT_FALSE(pCompare->IsHover());
    EXPECT_EQ(pCompare->GetStateIndex(), 0);
}

TEST_F(LayoutBlockTest, NewParametersReplaceTheControlsAndAMissingLayoutLeavesNone)
{
    CBlockWidgets* pRow = Make<CBlockWidgets>("widgets.xml", CRect(0, 30, 400, 54));
    ASSERT_NE(pRow->GetWindowUI().FindControl("btncompare"), nullptr);
    // Controls are replaced on a live block, so pointers into its earlier layout should be looked
    // up again rather than kept.
    pRow->SetParamers(PageParamMap{{"window", "other.xml"}});
    EXPECT_EQ(pRow->GetWindowUI().FindControl("btncompare"), nullptr);
    CControlUI* pOther = pRow->GetWindowUI().FindControl("btnother");
    ASSERT_NE(pOther, nullptr);
    // Laid out in the block at once.
    EXPECT_EQ(pOther->GetRect().left, 4);
    // Left 4 plus width 60, with no resize or pumping in between.
    EXPECT_EQ(pOther->GetRect().right, 64);

    CBlockTab* pTab = Make<CBlockTab>("tabs.xml", CRect(0, 60, 400, 84));
    // The block starts with a good layout, so an empty control list shows that a failed load also
    // drops the old controls. The requested name is kept all the same.
    pTab->SetParamers(PageParamMap{{"window", "missing.xml"}});
    EXPECT_TRUE(pTab->GetWindowUI().GetControls().empty());
    EXPECT_EQ(pTab->GetWindowName(), "missing.xml");
    // A click on the empty block reaches nobody.
    Pump();
    m_page.messages.clear();
    Click(pTab, POINT{40, 12});
    Pump();
    EXPECT_TRUE(m_page.messages.empty());
    // A broken file is refused the same way.
    testsupport::WriteFileBytes(m_dir.path() / "Config" / "broken.xml", "<window><button>");
    // The file leaves both its elements open, so it is not well-formed XML. The row held the
    // "btnother" layout until now.
    pRow->SetParamers(PageParamMap{{"window", "broken.xml"}});
    EXPECT_TRUE(pRow->GetWindowUI().GetControls().empty());
}

TEST_F(LayoutBlockTest, FactoryMakesTheLayoutBlocksByName)
{
    CXPageFactory factory(nullptr);
    struct Case
    {
        const char* name;
        bool tab;
        bool widgets;
    };
    // Names are case-sensitive: "BlockTab" still yields a block, but of neither layout type.
    // "blockchartcmd" is a second name for the widget row.
    for (const Case& c : {Case{"blocktab", true, false}, Case{"blockwidgets", false, true},
                          Case{"blockchartcmd", false, true}, Case{"BlockTab", false, false}})
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CBlockWnd> pBlock(factory.CreateBlock(c.name, &m_page, nullptr));
        ASSERT_NE(pBlock, nullptr);
        EXPECT_EQ(dynamic_cast<CBlockTab*>(pBlock.get()) != nullptr, c.tab);
        EXPECT_EQ(dynamic_cast<CBlockWidgets*>(pBlock.get()) != nullptr, c.widgets);
    }
}

TEST_F(LayoutBlockTest, WidgetRowOnItsBackgroundInTheScreenshot)
{
    testsupport::ProgramSkin skin(PELVAR_PROGRAM_DIR "Skin/", "blue");
    // Built without Make because it needs a second parameter and has to be destroyed before the
    // skin is restored.
    auto pRow = std::make_unique<CBlockWidgets>(&m_page, nullptr);
    ASSERT_TRUE(pRow->CreateBlock(&m_page, 7));
    pRow->SetRect(CRect(0, 30, 400, 54));
    pRow->SetVisible(TRUE);
    pRow->SetParamers(
        PageParamMap{{"window", "widgets.xml"}, {"background_image", "viewstatusbar_bk"}});
    ASSERT_NE(pRow->GetBackgroundImage().pImage, nullptr);
    // Paints at once, so the screenshot and the pixel read below see a finished row.
    pRow->UpdateWindow();
    const std::string path = testsupport::ScreenshotPath("layout-widgets.png");
    ASSERT_TRUE(pelvar::SaveWindowPng(pRow->GetSafeHwnd(), path));
    // The background picture fills the row where no control lies.
    CImage* pBack = pRow->GetBackgroundImage().pImage;
    // The reference colour is taken from the middle of the picture. The row is read at 300,12,
    // halfway down its height of 24 and well right of the caption, which ends at 140 + 80 = 220.
    const COLORREF clrTop = pBack->GetPixel(pBack->GetWidth() / 2, pBack->GetHeight() / 2);
    EXPECT_TRUE(
        testsupport::Near(pelvar::GetWindowPixel(pRow->GetSafeHwnd(), 300, 12), clrTop, 24));
    // The row goes first, while the skin that supplied its picture is still in place.
    pRow.reset();
    skin.Restore();
}

} // namespace
