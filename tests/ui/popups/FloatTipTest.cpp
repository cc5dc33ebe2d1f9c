// Tip bubbles and their shared set: finding and updating an owner's bubble, texts from the help
// prompt file, the layout around arrow and close button, the painted frame, and showing and
// hiding as the real mouse moves over an owner window (with a test clock).
#include "core/base/AppPath.h"
#include "core/base/SignedXml.h"
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/kernel/Clock.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/base/TextCodec.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/SkinImages.h"
#include "ui/popups/DlgFloatTip.h"
#include "ui/popups/FloatTipSet.h"
#include "ui/popups/PromptEntry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace
{

const COLORREF kTipKey = RGB(5, 3, 94);
const COLORREF kFramePiece = RGB(250, 240, 200);
const COLORREF kFrameEdge = RGB(120, 110, 90);
const COLORREF kArrow = RGB(220, 40, 40);
const COLORREF kTitle = RGB(0, 0, 160);
const COLORREF kText = RGB(30, 30, 30);

// Arrow images: 12 x 8 on the top and bottom side, 8 x 12 on the left and right; close button
// strip 15 x 30 (two 15 x 15 frames); frame pieces 6 x 6.
const int kArrowLong = 12;
const int kArrowShort = 8;
const int kClose = 15;
const int kPiece = 6;

// A window that feeds the messages it pre-translates to the shared set, as the blocks do.
class CTipOwner : public CDialog
{
public:
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        CFloatTipSet::RelayMouseEvent(CFloatTipSet::Instance, pMsg, this);
        return CDialog::PreTranslateMessage(pMsg);
    }
};

class FloatTipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_strModule = GetXdatModuleName();
        SetXdatModuleName("UbPelvar");
        pelvar::SetAppPathOverride(m_app.str().c_str());
        WriteSkin();
        CreateOwner(m_owner, 100, 100);
        CreateOwner(m_other, 600, 100);
        CFloatTipSet::EnsureInstance();
        m_pSet = CFloatTipSet::Instance;
        ASSERT_NE(nullptr, m_pSet);
    }
    void TearDown() override
    {
        CFloatTipSet::DeleteInstance();
        m_owner.DestroyWindow();
        m_other.DestroyWindow();
        pelvar::ProcessPendingEvents();
        pelvar::SetAppPathOverride("");
        SetXdatModuleName(m_strModule);
    }

    void WriteSkin()
    {
        using uitest::ImageBands;
        const char* const frames[] = {
            "dlgtip_topl",          "dlgtip_topm",          "dlgtip_topr",
            "dlgtip_midl",          "dlgtip_midr",          "dlgtip_bottoml",
            "dlgtip_bottomm",       "dlgtip_bottomr",       "study_tip_topleft",
            "study_tip_topmid",     "study_tip_topright",   "study_tip_midleft",
            "study_tip_midright",   "study_tip_bottomleft", "study_tip_bottommid",
            "study_tip_bottomright"};
        for (const char* key : frames)
            m_skin.AddImage(key, ImageBands{kPiece, kPiece, {kFrameEdge}});
        m_skin.AddImage("dlgtip_midm", ImageBands{kPiece, kPiece, {kFramePiece}});
        m_skin.AddImage("study_tip_midmid", ImageBands{kPiece, kPiece, {kFramePiece}});
        // Arrows: the arrow colour on the colour key, like a triangle's box.
        for (const char* key :
             {"dlgtip_arrowtop", "dlgtip_arrowbottom", "study_tip_arrow", "study_tip_arrow_down"})
            m_skin.AddImage(key, ImageBands{kArrowLong, kArrowShort, {kTipKey, kArrow, kTipKey}});
        for (const char* key : {"dlgtip_arrowleft", "dlgtip_arrowright"})
            m_skin.AddImage(key,
                            ImageBands{kArrowShort, kArrowLong, {kTipKey, kArrow, kTipKey}, true});
        m_skin.AddImage("drawtool_frameclose",
                        ImageBands{kClose, 2 * kClose, {RGB(90, 90, 90), RGB(200, 0, 0)}, true});
        m_skin.AddColour("not_main_theme_text", kText);
        m_skin.AddColour("stockname", kTitle);
        m_skin.AddColour("valueexplain", kText);
        m_skin.Activate();
    }
    void CreateOwner(CTipOwner& owner, int x, int y)
    {
        pelvar::DialogTemplate t;
        t.style = WS_POPUP | WS_VISIBLE;
        ASSERT_TRUE(owner.CreateIndirect(t, nullptr));
        owner.MoveWindow(x, y, 400, 300);
        pelvar::ProcessPendingEvents();
    }
    // The prompt file of the program folder, signed as the build signs it.
    void WritePrompt(const std::string& strGbk)
    {
        const auto path = m_app.path() / "help" / "prompt.xdat";
        testsupport::WriteFileBytes(path, pelvar::GbkToUtf8(strGbk));
        ASSERT_TRUE(SignXdatFile(GetAppPath() + "help\\prompt.xdat"));
    }
    void Move(CWnd& wnd, int x, int y)
    {
        pelvar::SimulateMouse(wnd.m_hWnd, WM_MOUSEMOVE, POINT{x, y});
        pelvar::ProcessPendingEvents();
    }
    void Wait(uint64_t ms)
    {
        m_clock.Advance(ms);
        pelvar::ProcessPendingEvents();
    }
    static bool Visible(CDlgFloatTip* pTip) { return pTip->IsWindowVisible() != FALSE; }

    testsupport::TempDir m_app;
    uitest::SkinImages m_skin;
    pelvar::ManualClock m_clock;
    pelvar::ScopedClock m_scopedClock{m_clock};
    CString m_strModule;
    CTipOwner m_owner;
    CTipOwner m_other;
    CFloatTipSet* m_pSet = nullptr;
};

} // namespace

TEST_F(FloatTipTest, ShowTipUpdatesTheBubbleFoundByKeyOrEqualRectangle)
{
    const CRect rc1(10, 10, 60, 30), rc2(10, 40, 60, 60);
    CFloatTipSet::ShowTip(m_pSet, &m_owner, "标题", "内容一", &rc1, 68, 2, "Key");
    ASSERT_EQ(1, m_pSet->GetCount());
    CDlgFloatTip* pTip = m_pSet->GetAt(0);
    ASSERT_NE(nullptr, pTip->GetSafeHwnd());
    EXPECT_FALSE(Visible(pTip)) << "made hidden";
    EXPECT_EQ(nullptr, m_pSet->GetCurrent()) << "a new bubble is not the current one yet";
    EXPECT_STREQ("标题", pTip->GetTitle());
    EXPECT_STREQ("内容一", pTip->GetContent());
    EXPECT_STREQ("stockname", pTip->GetSkinKeys().pszTitleColour) << "kind 2: the study skin";
    EXPECT_EQ(&m_owner, pTip->GetOwnerWnd());

    // The key in another case finds it: texts updated, anchor kept without a rectangle.
    const int nWidth = pTip->GetTipWidth();
    CFloatTipSet::ShowTip(m_pSet, &m_owner, "新标题", "内容二，比先前的长得多的内容", nullptr, 68,
                          2, "KEY");
    ASSERT_EQ(1, m_pSet->GetCount());
    EXPECT_STREQ("新标题", pTip->GetTitle());
    EXPECT_STREQ("内容二，比先前的长得多的内容", pTip->GetContent());
    EXPECT_GT(pTip->GetTipWidth(), nWidth);
    CRect rcWindow;
    pTip->GetWindowRect(&rcWindow);
    EXPECT_EQ(pTip->GetTipWidth(), rcWindow.Width()) << "the window follows the new texts";
    EXPECT_EQ(rc1, pTip->GetAnchor());
    EXPECT_EQ(pTip, m_pSet->GetCurrent());
    CFloatTipSet::ShowTip(m_pSet, &m_owner, "新标题", "内容二", &rc2, 68, 2, "kEy");
    ASSERT_EQ(1, m_pSet->GetCount());
    EXPECT_EQ(rc2, pTip->GetAnchor()) << "a given rectangle replaces the anchor";

    // No key: an equal rectangle finds the bubble.
    const CRect rc3(100, 10, 150, 30);
    CFloatTipSet::ShowTip(m_pSet, &m_owner, "", "甲", &rc3, 130, 0, nullptr);
    ASSERT_EQ(2, m_pSet->GetCount());
    CDlgFloatTip* pPlain = m_pSet->GetAt(1);
    EXPECT_STREQ("", pPlain->GetTitle());
    EXPECT_STREQ("not_main_theme_text", pPlain->GetSkinKeys().pszTitleColour) << "default skin";
    EXPECT_EQ(130, pPlain->GetArrowCode());
    const CRect rcEqual(100, 10, 150, 30);
    CFloatTipSet::ShowTip(m_pSet, &m_owner, "", "乙", &rcEqual, 130, 0, nullptr);
    ASSERT_EQ(2, m_pSet->GetCount());
    EXPECT_STREQ("乙", pPlain->GetContent());
    EXPECT_EQ(pPlain, m_pSet->GetCurrent());
    // An empty content is a single blank; an empty key is no key.
    CFloatTipSet::ShowTip(m_pSet, &m_owner, "", "", &rc3, 130, 0, "");
    ASSERT_EQ(2, m_pSet->GetCount());
    EXPECT_STREQ(" ", pPlain->GetContent());

    // Another owner has bubbles of its own.
    CFloatTipSet::ShowTip(m_pSet, &m_other, "", "丙", &rc3, 130, 0, nullptr);
    EXPECT_EQ(3, m_pSet->GetCount());
    EXPECT_EQ(m_pSet->GetAt(2), m_pSet->Find(&m_other, nullptr, &rc3));
    EXPECT_EQ(pPlain, m_pSet->Find(&m_owner, nullptr, &rc3));
    EXPECT_EQ(pTip, m_pSet->Find(&m_owner, "key", nullptr));
    EXPECT_EQ(nullptr, m_pSet->Find(&m_other, "key", nullptr));

    // Neither rectangle nor key, or no set: nothing.
    CFloatTipSet::ShowTip(m_pSet, &m_owner, "x", "y", nullptr, 68, 2, nullptr);
    CFloatTipSet::ShowTip(m_pSet, &m_owner, "x", "y", nullptr, 68, 2, "");
    CFloatTipSet::ShowTip(nullptr, &m_owner, "x", "y", &rc1, 68, 2, "k");
    EXPECT_EQ(3, m_pSet->GetCount());
}

TEST_F(FloatTipTest, PromptBubblesTakeTheirTextsFromTheHelpFile)
{
    WritePrompt("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<prompt>\n"
                "<tip name=\"ab\"><parameters><title>甲乙</title><content>甲乙的说明</content>"
                "</parameters></tip>\n</prompt>\n");
    struct Case
    {
        const char* name;
        const char* content; // the caller's
        const char* title;   // expected
        const char* shown;   // expected content
    };
    const Case cases[] = {
        {"a b", "调用者的内容", "甲乙", "甲乙的说明"}, // blanks do not count
        {"无此项", "调用者的内容", "", "调用者的内容"},
        {"无此项", "", "", " "},
    };
    int y = 0;
    for (const Case& c : cases)
    {
        const CRect rc(0, y, 50, y + 20);
        y += 20;
        CFloatTipSet::ShowTip(m_pSet, &m_owner, c.name, c.content, &rc, 68, 1, nullptr);
        CDlgFloatTip* pTip = m_pSet->Find(&m_owner, nullptr, &rc);
        ASSERT_NE(nullptr, pTip) << c.name;
        EXPECT_STREQ(c.title, pTip->GetTitle()) << c.name;
        EXPECT_STREQ(c.shown, pTip->GetContent()) << c.name;
        EXPECT_STREQ("valueexplain", pTip->GetSkinKeys().pszContentColour) << c.name;
    }
    // Found again, a prompt bubble keeps the file's texts.
    const CRect rcFirst(0, 0, 50, 20);
    CFloatTipSet::ShowTip(m_pSet, &m_owner, "a b", "别的内容", &rcFirst, 68, 1, nullptr);
    EXPECT_EQ(3, m_pSet->GetCount());
    EXPECT_STREQ("甲乙的说明", m_pSet->Find(&m_owner, nullptr, &rcFirst)->GetContent());

    // Without a prompt file the caller's content shows, quietly.
    CFloatTipSet::ShowTip(m_pSet, &m_other, "ab", "没有文件时", &rcFirst, 68, 1, nullptr);
    CDlgFloatTip* pOther = m_pSet->Find(&m_other, nullptr, &rcFirst);
    ASSERT_NE(nullptr, pOther);
    EXPECT_STREQ("甲乙", pOther->GetTitle()) << "the file is there for every owner";
    std::filesystem::remove(m_app.path() / "help" / "prompt.xdat");
    const CRect rcNew(200, 0, 250, 20);
    CFloatTipSet::ShowTip(m_pSet, &m_other, "ab", "没有文件时", &rcNew, 68, 1, nullptr);
    EXPECT_STREQ("", m_pSet->Find(&m_other, nullptr, &rcNew)->GetTitle());
    EXPECT_STREQ("没有文件时", m_pSet->Find(&m_other, nullptr, &rcNew)->GetContent());
}

TEST_F(FloatTipTest, SpacingMakesRoomForArrowAndCloseButton)
{
    struct Case
    {
        int code;
        BOOL close;
        bool study;
        int spacingX;
        int spacingY;
    };
    const int kThirdWidth = kClose / 3; // close image width / 3
    const int kThirdFrame = kClose / 3; // (close image height / 2) / 3
    const Case cases[] = {
        {68, TRUE, false, 16 + kThirdWidth, 16 + kArrowShort}, // top: no height for the close
        {68, FALSE, false, 16, 16 + kArrowShort},
        {18, TRUE, false, 16 + kArrowShort + kThirdWidth, 16 + kThirdFrame},  // left
        {34, TRUE, false, 16 + kArrowShort, 16 + kThirdFrame},                // right
        {130, TRUE, false, 16 + kThirdWidth, 16 + kArrowShort + kThirdFrame}, // bottom
        {19, TRUE, false, 16, 16}, // no such arrow: no arrow, no close room
        {18, FALSE, true, 16, 16}, // the study skin has no left arrow
        {132, FALSE, true, 16, 16 + kArrowShort},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        const CRect rcAnchor(10, 10, 50, 30);
        CDlgFloatTip tip;
        ASSERT_TRUE(tip.CreateTip("说明文字，测试用。", "标题", c.code, c.close, &m_owner,
                                  &rcAnchor, "k",
                                  c.study ? &TipSkinKeys::Study : &TipSkinKeys::Default));
        EXPECT_EQ(c.spacingX, tip.GetSpacingX());
        EXPECT_EQ(c.spacingY, tip.GetSpacingY());
        // The bubble is the texts plus the spacing, the title block one and a half lines.
        const CRect rcTitle = tip.GetTitleItem()->m_rect;
        const CRect rcContent = tip.GetContentItem()->m_rect;
        ASSERT_FALSE(rcTitle.IsRectEmpty());
        ASSERT_FALSE(rcContent.IsRectEmpty());
        const int nTitleBlock = rcTitle.Height() + rcTitle.Height() / 2;
        EXPECT_EQ(c.spacingX + std::max(rcTitle.Width(), rcContent.Width()), tip.GetTipWidth());
        EXPECT_EQ(c.spacingY + nTitleBlock + rcContent.Height(), tip.GetTipHeight());
        CRect rcClient;
        tip.GetClientRect(&rcClient);
        EXPECT_EQ(CSize(tip.GetTipWidth(), tip.GetTipHeight()), rcClient.Size());
        EXPECT_EQ(rcTitle.top + nTitleBlock, rcContent.top);
        // The texts sit in the middle of the frame.
        const CRect rcFrame = tip.GetFrame().m_rect;
        EXPECT_EQ(rcFrame.top + (rcFrame.Height() - rcContent.Height() - nTitleBlock) / 2,
                  rcTitle.top);
        if (c.close)
        {
            const CFloatButton& close = tip.GetCloseButton();
            EXPECT_EQ(CRect(tip.GetTipWidth() - kClose, 0, tip.GetTipWidth(), kClose),
                      close.m_rect);
            EXPECT_EQ(CRect(0, kClose / 3, -(kClose / 3), 0), tip.GetFrame().m_rcMargins);
        }
        EXPECT_LE(rcContent.Width(), static_cast<int>(CDlgFloatTip::WRAP_WIDTH));
    }
}

TEST_F(FloatTipTest, BubbleShowsItsFrameAndPointsAtItsAnchor)
{
    const CRect rcAnchor(100, 50, 160, 70);
    CFloatTipSet::ShowTip(m_pSet, &m_owner, "市盈率",
                          "股价除以每股收益，表示按当前盈利收回投资的年数。", &rcAnchor, 66, 2,
                          nullptr);
    CDlgFloatTip* pTip = m_pSet->GetAt(0);
    pTip->PopupShow();
    pelvar::ProcessPendingEvents();
    ASSERT_TRUE(Visible(pTip));
    pTip->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    pelvar::ProcessPendingEvents();
    ASSERT_TRUE(
        pelvar::SaveWindowPng(pTip->m_hWnd, testsupport::ScreenshotPath("tipset-bubble.png")));

    // The arrow (top side, middle) touches the anchor's bottom edge at its centre.
    const CFloatFrame& frame = pTip->GetFrame();
    CRect rcTip, rcOwner;
    pTip->GetWindowRect(&rcTip);
    m_owner.GetWindowRect(&rcOwner);
    EXPECT_EQ(rcOwner.left + rcAnchor.CenterPoint().x,
              rcTip.left + frame.m_nArrowX + kArrowLong / 2);
    EXPECT_EQ(rcOwner.top + rcAnchor.bottom, rcTip.top + frame.m_nArrowY);

    // Above the frame only the arrow is painted; the rest of that strip is see-through.
    const HWND hTip = pTip->m_hWnd;
    EXPECT_EQ(0u, pelvar::GetComposedWindowPixel(hTip, 1, 1) >> 24);
    EXPECT_EQ(0u,
              pelvar::GetComposedWindowPixel(hTip, frame.m_nArrowX + 1, frame.m_nArrowY + 1) >> 24)
        << "the arrow image's own key-coloured pixels are see-through";
    const DWORD arrow =
        pelvar::GetComposedWindowPixel(hTip, frame.m_nArrowX + kArrowLong / 2, frame.m_nArrowY + 3);
    EXPECT_EQ(0xFF000000u | (GetRValue(kArrow) << 16) | (GetGValue(kArrow) << 8) |
                  GetBValue(kArrow),
              arrow);
    // The frame's edge and its stretched centre; the title in its colour somewhere.
    EXPECT_EQ(kFrameEdge, pelvar::GetWindowPixel(hTip, 1, frame.m_rect.top + 1));
    EXPECT_EQ(kFramePiece, pelvar::GetWindowPixel(hTip, frame.m_rect.left + kPiece + 1,
                                                  frame.m_rect.bottom - kPiece - 1));
    const CRect rcTitle = pTip->GetTitleItem()->m_rect;
    int nTitlePixels = 0;
    for (int y = rcTitle.top; y < rcTitle.bottom; ++y)
        for (int x = rcTitle.left; x < rcTitle.right; ++x)
            nTitlePixels += pelvar::GetWindowPixel(hTip, x, y) == kTitle;
    EXPECT_GT(nTitlePixels, 10);
}

TEST_F(FloatTipTest, BubbleOnShowKeepsPointingAtItsAnchorWhenItsTextsOrAnchorChange)
{
    // New texts change the bubble's size, and with it where its arrow sits; a new anchor moves
    // the spot. A bubble on show must still touch its anchor.
    const CRect rcFirst(100, 150, 160, 170);
    const CRect rcMoved(40, 120, 80, 140);
    const char* const pszLonger = "股价除以每股收益，表示按当前盈利收回投资的年数。数值越低，估值越"
                                  "便宜；亏损公司的市盈率没有意义，不同行业之间也不宜直接比较。";
    for (const int nCode : {66, 130, 18})
    {
        SCOPED_TRACE(nCode);
        CFloatTipSet::ShowTip(m_pSet, &m_owner, "", "短", &rcFirst, nCode, 0, "pe");
        CDlgFloatTip* pTip = m_pSet->Find(&m_owner, "pe", nullptr);
        ASSERT_NE(nullptr, pTip);
        pTip->PopupShow();
        pelvar::ProcessPendingEvents();
        ASSERT_TRUE(Visible(pTip));
        auto expectTouching = [&](const CRect& rcAnchor)
        {
            const CFloatFrame& frame = pTip->GetFrame();
            CRect rcTip, rcOwner;
            pTip->GetWindowRect(&rcTip);
            m_owner.GetWindowRect(&rcOwner);
            const CPoint arrow(rcTip.left + frame.m_nArrowX, rcTip.top + frame.m_nArrowY);
            switch (nCode & 0xF0)
            {
            case CFloatFrame::ARROW_TOP:
                EXPECT_EQ(rcOwner.left + rcAnchor.CenterPoint().x, arrow.x + kArrowLong / 2);
                EXPECT_EQ(rcOwner.top + rcAnchor.bottom, arrow.y);
                break;
            case CFloatFrame::ARROW_BOTTOM:
                EXPECT_EQ(rcOwner.left + rcAnchor.CenterPoint().x, arrow.x + kArrowLong / 2);
                EXPECT_EQ(rcOwner.top + rcAnchor.top, arrow.y + kArrowShort);
                break;
            default: // left
                EXPECT_EQ(rcOwner.left + rcAnchor.right, arrow.x);
                EXPECT_EQ(rcOwner.top + rcAnchor.CenterPoint().y, arrow.y + kArrowLong / 2);
                break;
            }
        };
        expectTouching(rcFirst);
        CFloatTipSet::ShowTip(m_pSet, &m_owner, "市盈率", pszLonger, &rcFirst, nCode, 0, "pe");
        pelvar::ProcessPendingEvents();
        ASSERT_STREQ(pszLonger, pTip->GetContent());
        ASSERT_TRUE(Visible(pTip));
        expectTouching(rcFirst);
        CFloatTipSet::ShowTip(m_pSet, &m_owner, "市盈率", pszLonger, &rcMoved, nCode, 0, "pe");
        pelvar::ProcessPendingEvents();
        expectTouching(rcMoved);
        CFloatTipSet::RemoveOwner(m_pSet, &m_owner);
    }
}

TEST_F(FloatTipTest, RestingOnAnAnchorShowsItsBubbleAndLeavingHidesAll)
{
    const CRect rcA(20, 20, 80, 40), rcB(120, 20, 180, 40);
    CFloatTipSet::ShowTip(m_pSet, &m_owner, "", "甲的说明", &rcA, 68, 0, nullptr);
    CFloatTipSet::ShowTip(m_pSet, &m_owner, "", "乙的说明", &rcB, 68, 0, nullptr);
    CDlgFloatTip* pA = m_pSet->Find(&m_owner, nullptr, &rcA);
    CDlgFloatTip* pB = m_pSet->Find(&m_owner, nullptr, &rcB);
    ASSERT_TRUE(pA && pB);

    const HWND hActive = ::GetActiveWindow();
    Move(m_owner, 30, 30);
    EXPECT_EQ(pA, m_pSet->GetCurrent());
    Wait(299);
    EXPECT_FALSE(Visible(pA)) << "299 ms after entering";
    Wait(1);
    EXPECT_TRUE(Visible(pA)) << "300 ms after entering";
    EXPECT_FALSE(Visible(pB));

    // Straight into the other anchor: that one becomes current and shows after its rest.
    Move(m_owner, 130, 30);
    EXPECT_EQ(pB, m_pSet->GetCurrent());
    EXPECT_FALSE(Visible(pB));
    Wait(300);
    EXPECT_TRUE(Visible(pB));
    EXPECT_TRUE(Visible(pA)) << "a bubble on show stays until all are hidden";
    EXPECT_EQ(hActive, ::GetActiveWindow()) << "bubbles do not take the keyboard";

    // Off every anchor: all hidden at once.
    Move(m_owner, 100, 100);
    EXPECT_FALSE(Visible(pA));
    EXPECT_FALSE(Visible(pB));
    EXPECT_EQ(nullptr, m_pSet->GetCurrent());
    Wait(1000);
    EXPECT_FALSE(Visible(pA));

    // A click hides; so does the mouse leaving the owner.
    Move(m_owner, 30, 30);
    Wait(300);
    ASSERT_TRUE(Visible(pA));
    pelvar::SimulateMouse(m_owner.m_hWnd, WM_LBUTTONDOWN, POINT{30, 30});
    pelvar::SimulateMouse(m_owner.m_hWnd, WM_LBUTTONUP, POINT{30, 30});
    pelvar::ProcessPendingEvents();
    EXPECT_FALSE(Visible(pA));
    EXPECT_EQ(nullptr, m_pSet->GetCurrent());
    Move(m_owner, 32, 30);
    Wait(300);
    ASSERT_TRUE(Visible(pA));
    Move(m_other, 30, 30);
    EXPECT_FALSE(Visible(pA)) << "left the owner";
}

TEST_F(FloatTipTest, PointsAreReadAsUnsignedWords)
{
    // An anchor reaching left of the owner's client area.
    const CRect rcEdge(-10, 50, 40, 70);
    CFloatTipSet::ShowTip(m_pSet, &m_owner, "", "边上的说明", &rcEdge, 68, 0, nullptr);
    CDlgFloatTip* pTip = m_pSet->GetAt(0);
    Move(m_owner, 5, 60);
    ASSERT_EQ(pTip, m_pSet->GetCurrent());
    // x = -1 travels as 0xFFFF: far right, on no anchor.
    m_owner.PostMessage(WM_MOUSEMOVE, 0, MAKELPARAM(-1, 60));
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(nullptr, m_pSet->GetCurrent());
    EXPECT_FALSE(Visible(pTip));
}

TEST_F(FloatTipTest, BubbleGoesAwayWhenTouched)
{
    const CRect rcAnchor(20, 20, 80, 40);
    CDlgFloatTip* pTip = new CDlgFloatTip;
    ASSERT_TRUE(
        pTip->CreateTip("可以关闭的说明", "标题", 68, TRUE, &m_owner, &rcAnchor, "close", nullptr));
    std::unique_ptr<CDlgFloatTip> owned(pTip);
    const CRect rcClose = pTip->GetCloseButton().m_rect;
    struct Touch
    {
        UINT message;
        POINT point;
    };
    const Touch touches[] = {
        {WM_LBUTTONDOWN, {rcClose.left + 3, rcClose.top + 3}}, // the close button posts, pressed
        {WM_LBUTTONDOWN, {10, pTip->GetTipHeight() - 10}},     // a click on the face
        {WM_MOUSEMOVE, {10, pTip->GetTipHeight() - 10}},       // the cursor reaching it
    };
    for (const Touch& t : touches)
    {
        pTip->PopupShow();
        pelvar::ProcessPendingEvents();
        ASSERT_TRUE(Visible(pTip));
        pTip->SendMessage(t.message, t.message == WM_LBUTTONDOWN ? MK_LBUTTON : 0,
                          MAKELPARAM(t.point.x, t.point.y));
        pTip->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(t.point.x, t.point.y));
        pelvar::ProcessPendingEvents();
        EXPECT_FALSE(Visible(pTip)) << t.message << " at " << t.point.x << "," << t.point.y;
    }
}

TEST_F(FloatTipTest, SkinChangeRebuildsAndOwnersTakeTheirBubblesAlong)
{
    const CRect rc(10, 10, 60, 30);
    CFloatTipSet::ShowTip(m_pSet, &m_owner, "标题", "内容", &rc, 68, 0, nullptr);
    CFloatTipSet::ShowTip(m_pSet, &m_other, "标题", "内容", &rc, 68, 0, nullptr);
    CDlgFloatTip* pTip = m_pSet->GetAt(0);
    const int nHeight = pTip->GetTipHeight();

    // A skin whose top arrow is taller: the bubble and its window grow.
    uitest::SkinImages taller;
    taller.AddImage("dlgtip_arrowtop", uitest::ImageBands{kArrowLong, 20, {kArrow}});
    taller.Activate();
    EXPECT_EQ(2, CFloatTipSet::RebuildAll(m_pSet));
    EXPECT_EQ(nHeight + 20 - kArrowShort, pTip->GetTipHeight());
    CRect rcClient;
    pTip->GetClientRect(&rcClient);
    EXPECT_EQ(pTip->GetTipHeight(), rcClient.Height());
    EXPECT_EQ(0, CFloatTipSet::RebuildAll(nullptr));

    // An owner that goes away removes its own bubbles; the set and the others stay.
    const HWND hTip = pTip->m_hWnd;
    Move(m_owner, 20, 20);
    ASSERT_EQ(pTip, m_pSet->GetCurrent());
    CFloatTipSet::RemoveOwner(m_pSet, &m_owner);
    EXPECT_EQ(1, m_pSet->GetCount());
    EXPECT_EQ(nullptr, m_pSet->GetCurrent());
    EXPECT_FALSE(::IsWindow(hTip));
    EXPECT_EQ(&m_other, m_pSet->GetAt(0)->GetOwnerWnd());

    // An owner window destroyed before its bubbles are removed takes their windows along; the
    // bubbles stay harmless until removed.
    CDlgFloatTip* pOrphan = m_pSet->GetAt(0);
    m_other.DestroyWindow();
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(nullptr, pOrphan->GetSafeHwnd());
    EXPECT_EQ(1, CFloatTipSet::RebuildAll(m_pSet));
    CFloatTipSet::HideAll(m_pSet);
    Move(m_owner, 20, 20);
    CFloatTipSet::RemoveOwner(m_pSet, &m_other);
    EXPECT_EQ(0, m_pSet->GetCount());
    CreateOwner(m_other, 600, 100);

    // Only the application deletes the set, windows and all.
    CFloatTipSet::ShowTip(m_pSet, &m_other, "", "新的", &rc, 68, 0, nullptr);
    const HWND hOther = m_pSet->GetAt(0)->m_hWnd;
    ASSERT_TRUE(::IsWindow(hOther));
    CFloatTipSet::DeleteInstance();
    EXPECT_EQ(nullptr, CFloatTipSet::Instance);
    EXPECT_FALSE(::IsWindow(hOther));
    CFloatTipSet::HideAll(CFloatTipSet::Instance); // every operation tolerates no set
    CFloatTipSet::ShowTip(CFloatTipSet::Instance, &m_owner, "", "x", &rc, 68, 0, nullptr);
    Move(m_owner, 20, 20);
    CFloatTipSet::EnsureInstance();
    EXPECT_NE(nullptr, CFloatTipSet::Instance);
    EXPECT_EQ(0, CFloatTipSet::Instance->GetCount());
}

TEST_F(FloatTipTest, PopupForPointsAtTheRectangleUnderTheCursor)
{
    const CRect rcAnchor(0, 0, 20, 10);
    CDlgFloatTip tip;
    ASSERT_TRUE(tip.CreateTip("", "", 68, FALSE, &m_owner, &rcAnchor, nullptr, nullptr));
    const CRect rcHit(50, 50, 90, 70);
    Move(m_owner, 10, 10);
    EXPECT_FALSE(tip.PopupFor(&m_owner, &rcHit, "说明", "题")) << "cursor outside";
    Move(m_owner, 60, 60);
    EXPECT_FALSE(tip.PopupFor(&m_owner, &rcHit, "", "题")) << "no content";
    EXPECT_FALSE(tip.PopupFor(&m_owner, nullptr, "说明", "题")) << "no rectangle";
    EXPECT_FALSE(tip.PopupFor(nullptr, &rcHit, "说明", "题")) << "no owner";
    ASSERT_TRUE(tip.PopupFor(&m_owner, &rcHit, "说明", "题"));
    EXPECT_STREQ("说明", tip.GetContent());
    EXPECT_STREQ("题", tip.GetTitle());
    // The arrow touches the bottom of an anchor-sized box around the rectangle's centre.
    CRect rcTip, rcOwner;
    tip.GetWindowRect(&rcTip);
    m_owner.GetWindowRect(&rcOwner);
    EXPECT_EQ(rcOwner.left + rcHit.CenterPoint().x,
              rcTip.left + tip.GetFrame().m_nArrowX + kArrowLong / 2);
    EXPECT_EQ(rcOwner.top + rcHit.CenterPoint().y + rcAnchor.Height() / 2,
              rcTip.top + tip.GetFrame().m_nArrowY);

    // Over a float popup, the hidden caption of the button under the cursor is the tip.
    CDlgFloatTip popup;
    ASSERT_TRUE(popup.CreateTip("有关闭按钮", "", 0, TRUE, &m_owner, nullptr, nullptr, nullptr));
    popup.SetWindowPos(nullptr, 300, 400, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    popup.ShowWindow(SW_SHOWNOACTIVATE);
    CFloatButton& close = popup.GetCloseButton();
    close.m_label.m_strText = "关闭";
    close.m_label.m_bVisible = FALSE;
    Move(popup, close.m_rect.CenterPoint().x, close.m_rect.CenterPoint().y);
    EXPECT_TRUE(tip.PopupFor(&popup, nullptr, nullptr, "按钮"));
    EXPECT_STREQ("关闭", tip.GetContent());
    close.m_label.m_bVisible = TRUE;
    EXPECT_FALSE(tip.PopupFor(&popup, nullptr, nullptr, "按钮")) << "the caption shows already";
}

// A bubble near each corner of the screen stays inside the work area, going to the other side
// of its anchor or sliding along it, and its arrow still touches the anchor at its centre.
TEST_F(FloatTipTest, BubbleNearAScreenCornerStaysOnScreenPointingAtItsAnchor)
{
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    ASSERT_TRUE(::GetMonitorInfo(::MonitorFromPoint(POINT{1, 1}, MONITOR_DEFAULTTOPRIMARY), &mi));
    const CRect rcWork(mi.rcWork);
    const char* const pszContent =
        "股价除以每股收益，表示按当前盈利收回投资的年数；市盈率越低，回本越快。"
        "亏损的公司没有市盈率。";
    struct Case
    {
        const char* pszName;
        int nOwnerX, nOwnerY; // the owner's top-left, relative to the work area's corner
        bool bRight, bBottom; // the corner
        int nArrowCode;
    };
    const Case cases[] = {
        {"top-left", 0, 0, false, false, 130},     // wants to be above: goes below
        {"top-right", -400, 0, true, false, 130},  // above and past the right edge
        {"bottom-left", 0, -300, false, true, 66}, // wants to be below: goes above
        {"bottom-right", -400, -300, true, true, 68},
        {"right-edge", -400, 250, true, false, 18}, // right of the anchor: goes left of it
        {"left-edge", 0, 250, false, false, 34},
        {"no-arrow", -400, -300, true, true, 0}, // moved in whole
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        const int x = (c.bRight ? rcWork.right : rcWork.left) + c.nOwnerX;
        const int y = (c.bBottom ? rcWork.bottom : rcWork.top) + c.nOwnerY;
        m_owner.MoveWindow(x, y, 400, 300);
        pelvar::ProcessPendingEvents();
        // An anchor in the owner's corner that touches the screen's corner.
        const int nLeft = c.bRight ? 330 : 4;
        const int nTop = c.bBottom ? 276 : 4;
        const bool bMiddleRow = c.nArrowCode == 18 || c.nArrowCode == 34;
        const CRect rcAnchor(nLeft, bMiddleRow ? 140 : nTop, nLeft + 66,
                             (bMiddleRow ? 140 : nTop) + 20);
        CDlgFloatTip tip;
        ASSERT_TRUE(tip.CreateTip(pszContent, "市盈率", c.nArrowCode, FALSE, &m_owner, &rcAnchor,
                                  nullptr, nullptr));
        tip.PopupShow();
        pelvar::ProcessPendingEvents();
        CRect rcTip;
        tip.GetWindowRect(&rcTip);
        EXPECT_GE(rcTip.left, rcWork.left);
        EXPECT_GE(rcTip.top, rcWork.top);
        EXPECT_LE(rcTip.right, rcWork.right);
        EXPECT_LE(rcTip.bottom, rcWork.bottom);

        CRect rcOwner;
        m_owner.GetWindowRect(&rcOwner);
        CRect rcScreenAnchor = rcAnchor;
        rcScreenAnchor.OffsetRect(rcOwner.TopLeft());
        const CFloatFrame& frame = tip.GetFrame();
        if (c.nArrowCode == 0)
        {
            EXPECT_EQ(frame.m_nArrowCode, 0);
            tip.DestroyWindow();
            continue;
        }
        ASSERT_NE(frame.m_nArrowCode, 0);
        switch (frame.m_nArrowCode & 0xF0)
        {
        case CFloatFrame::ARROW_TOP:
            EXPECT_EQ(rcTip.top + frame.m_nArrowY, rcScreenAnchor.bottom);
            EXPECT_EQ(rcTip.left + frame.m_nArrowX + kArrowLong / 2,
                      rcScreenAnchor.CenterPoint().x);
            break;
        case CFloatFrame::ARROW_BOTTOM:
            EXPECT_EQ(rcTip.top + frame.m_nArrowY + kArrowShort, rcScreenAnchor.top);
            EXPECT_EQ(rcTip.left + frame.m_nArrowX + kArrowLong / 2,
                      rcScreenAnchor.CenterPoint().x);
            break;
        case CFloatFrame::ARROW_LEFT:
            EXPECT_EQ(rcTip.left + frame.m_nArrowX, rcScreenAnchor.right);
            EXPECT_EQ(rcTip.top + frame.m_nArrowY + kArrowLong / 2, rcScreenAnchor.CenterPoint().y);
            break;
        default:
            EXPECT_EQ(rcTip.left + frame.m_nArrowX + kArrowShort, rcScreenAnchor.left);
            EXPECT_EQ(rcTip.top + frame.m_nArrowY + kArrowLong / 2, rcScreenAnchor.CenterPoint().y);
            break;
        }
        // The arrow is painted where the frame says.
        const bool bAcross = (frame.m_nArrowCode & 0xF0) >= CFloatFrame::ARROW_TOP;
        EXPECT_EQ(kArrow, pelvar::GetWindowPixel(tip.m_hWnd, frame.m_nArrowX + (bAcross ? 6 : 3),
                                                 frame.m_nArrowY + (bAcross ? 3 : 6)));
        tip.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        pelvar::ProcessPendingEvents();
        EXPECT_TRUE(pelvar::SaveWindowPng(
            tip.m_hWnd, testsupport::ScreenshotPath(
                            (std::string("tip-bubble-") + c.pszName + ".png").c_str())));
        // Made again for another place, it starts from the side it was made with.
        EXPECT_EQ(tip.GetArrowCode(), c.nArrowCode);
        tip.DestroyWindow();
    }
}

// The content is broken by the rules of Chinese text: every line fits the wrap width, none
// starts with "。" or another closing mark, and "12月20日" stays whole.
TEST_F(FloatTipTest, ContentLinesFitAndNeverStartWithClosingPunctuation)
{
    CString strContent;
    for (int i = 0; i < 4; ++i)
        strContent += "本股于12月20日除权除息，当日开盘参考价为前收盘价减去每股现金红利。";
    const CRect rcAnchor(100, 50, 160, 70);
    CDlgFloatTip tip;
    ASSERT_TRUE(
        tip.CreateTip(strContent, "除权", 66, FALSE, &m_owner, &rcAnchor, nullptr, nullptr));
    CFloatText* pContent = tip.GetContentItem();
    ASSERT_NE(pContent, nullptr);
    EXPECT_EQ(tip.GetContent(), strContent);
    CString strShown = pContent->m_strText;
    strShown.Replace("\r\n", "\n");
    CString strJoined;
    int nLines = 0;
    CClientDC dc(&tip);
    CFont* pOld = dc.SelectObject(tip.GetTextFont());
    for (int nFrom = 0; nFrom <= strShown.GetLength(); ++nLines)
    {
        int nEnd = strShown.Find('\n', nFrom);
        if (nEnd < 0)
            nEnd = strShown.GetLength();
        const CString strLine = strShown.Mid(nFrom, nEnd - nFrom);
        strJoined += strLine;
        EXPECT_LE(dc.GetTextExtent(strLine).cx, CDlgFloatTip::WRAP_WIDTH) << strLine.GetString();
        // The box the content is drawn in holds every line whole.
        EXPECT_LE(dc.GetTextExtent(strLine).cx, pContent->m_rect.Width()) << strLine.GetString();
        for (const char* pszClosing : {"，", "。", "、", "；"})
            EXPECT_NE(strLine.Left(2), pszClosing) << strLine.GetString();
        EXPECT_NE(strLine.Right(1), "2") << strLine.GetString();
        nFrom = nEnd + 1;
    }
    dc.SelectObject(pOld);
    EXPECT_GT(nLines, 2);
    EXPECT_EQ(strJoined, strContent);

    // Painted, the text stays inside the frame's edge pieces.
    tip.PopupShow();
    tip.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    pelvar::ProcessPendingEvents();
    const CFloatFrame& frame = tip.GetFrame();
    int nRightmost = -1;
    for (int y = pContent->m_rect.top; y < pContent->m_rect.bottom; ++y)
        for (int x = 0; x < tip.GetTipWidth(); ++x)
        {
            const COLORREF p = pelvar::GetWindowPixel(tip.m_hWnd, x, y);
            if (GetRValue(p) < 120 && GetGValue(p) < 120 && GetBValue(p) < 120)
                nRightmost = std::max(nRightmost, x);
        }
    EXPECT_GT(nRightmost, pContent->m_rect.left);
    EXPECT_LT(nRightmost, frame.m_rect.right - kPiece) << pContent->m_rect.right;
    EXPECT_TRUE(
        pelvar::SaveWindowPng(tip.m_hWnd, testsupport::ScreenshotPath("tip-bubble-lines.png")));
}
