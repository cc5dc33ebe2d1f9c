// The market overview's position gauge, title bar and index commentary: the gauge driven by
// message 3125 (quarters of the glass checked on its pixels, texts and arrows on the recorded
// calls), the title's labels filled from the goods record, and the commentary fetched from the
// test kit's HTTP service, cleaned, drawn with its "详细" link and opened in the news reader.
#include "core/base/AppPath.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/goods/Fields.h"
#include "core/quotes/FieldText.h"
#include "core/quotes/ValueDataManager.h"
#include "platform/win/kernel/Profile.h"
#include "platform/win/kernel/Time.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/HttpClient.h"
#include "platform/wqframe/ResourceManager.h"
#include "quotes/overview/BlockCangWei.h"
#include "quotes/overview/BlockDashiTitle.h"
#include "quotes/overview/BlockIndexReport.h"
#include "shell/app/NewCWXManager.h"
#include "shell/app/UAClient.h"
#include "shell/app/ShellMessages.h"
#include "testkit/IndexReportPages.h"
#include "testkit/LocalPort.h"
#include "tests/quotes/panels/PanelTestSupport.h"
#include "ui/dialogs/DlgNewsContent.h"
#include "ui/xml/ControlUI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace overviewblockstest
{

// u8 literals are arrays of char8_t, which std::string doesn't take; the cast passes their UTF-8
// bytes on unconverted. The argument must be a terminated string, not null.
std::string OverviewU8(const char8_t* psz)
{
    return std::string(reinterpret_cast<const char*>(psz));
}

COLORREF OverviewSkinColor(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

// Shared ground of the block tests. It owns the blocks placed through Make, collects the usage
// numbers they report, and puts the shared CNewCWXManager back as it was, since that object is one
// instance for the whole process and would carry values from test to test.
class OverviewBlocksTest : public paneltest::PanelFixture
{
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        // The sink captures this, so TearDown has to take it out again before the fixture goes.
        // The second argument of the record is dropped.
        SetUsageRecordSinkForTest([this](int nAction, int) { usage.push_back(nAction); });
        // Saved before Reset, so the value put back in TearDown is the one the test found,
        // whatever Reset does to it.
        m_nOldRising = CNewCWXManager::GetInstance()->m_nRising;
        CNewCWXManager::GetInstance()->Reset();
    }
    void TearDown() override
    {
        // The blocks go first, while the page they were built on and the usage sink are still
        // there. A test that deletes a block itself must take it off m_blocks before, or it would
        // be deleted twice here.
        for (CBlockWnd* pBlock : m_blocks)
            delete pBlock;
        m_blocks.clear();
        CDlgNewsContent::DestroyInstance();
        CValueDataManager::GetInstance().Clear();
        SetUsageRecordSinkForTest(nullptr);
        CNewCWXManager::GetInstance()->Reset();
        // After Reset, so that Reset can't overwrite the restored flag.
        CNewCWXManager::GetInstance()->m_nRising = m_nOldRising;
        PanelFixture::TearDown();
    }
    // Takes ownership of pBlock. It is listed before it is placed, so TearDown frees it even when
    // the placing fails.
    template <class T> T* Make(T* pBlock, const CRect& rc)
    {
        m_blocks.push_back(pBlock);
        return Place(pBlock, rc);
    }
    // Keeps the drawing order and repeated texts. A comparison with a whole vector therefore also
    // proves that no other text was drawn.
    static std::vector<std::string> DrawnTexts(const std::vector<pelvar::DrawCall>& calls)
    {
        std::vector<std::string> texts;
        for (const pelvar::DrawCall& c : calls)
            if (c.op == "DrawText")
                texts.push_back(c.text);
        return texts;
    }
    // Records the calls of one paint. Painting also updates the block's own state, such as the
    // commentary's m_rcLink, so tests call this before they read such members, at times for that
    // effect alone.
    std::vector<pelvar::DrawCall> Recorded(CBlockWnd* pBlock)
    {
        pelvar::StartDrawRecording(pBlock->GetSafeHwnd());
        std::vector<pelvar::DrawCall> calls = Paint(pBlock);
        pelvar::StopDrawRecording(pBlock->GetSafeHwnd());
        return calls;
    }
    // Sends both messages straight to the window, so the handlers have run by the time this
    // returns. The point is in the block's client coordinates.
    static void Click(CBlockWnd* pBlock, CPoint pt)
    {
        pBlock->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        pBlock->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    }

    // Owning pointers; see TearDown.
    std::vector<CBlockWnd*> m_blocks;
    // Usage numbers in the order they came, so an exact comparison also shows that no further
    // action was counted.
    std::vector<int> usage;
    int m_nOldRising = 1;
};

// ---- The position gauge -------------------------------------------------------------------

class CangWeiTest : public OverviewBlocksTest
{
protected:
    static constexpr int kWidth = 320, kHeight = 120;

    CBlockCangWei* MakeGauge()
    {
        return Make(new CBlockCangWei(&m_page), CRect(0, 0, kWidth, kHeight));
    }
    // Calls DoMessage directly, without the window's message path. The new value travels in WPARAM
    // and the previous one in LPARAM; the casts let a previous value of -1 arrive as -1.
    static void Post(CBlockCangWei* pGauge, int nValue, int nPrev)
    {
        pGauge->DoMessage(WM_PELVAR_POSITIONLINE, static_cast<WPARAM>(nValue),
                          static_cast<LPARAM>(nPrev));
    }
    // The middle of each quarter of the glass, lowest first, from the block's own geometry.
    std::vector<CPoint> QuarterPoints(const CBlockCangWei* pGauge) const
    {
        // Must follow the block's layout. With width 320 and height 120, x0 is 159 / 2 = 79 and y0
        // is 60. The glass is centred on y0 with 4 pixels left free above and below its filling.
        // For a glass 88 high, q is 80 * 25 / 100 = 20 and nBottom is 60 - 44 + 88 - 4 = 100, so
        // the points lie at y = 90, 70, 50 and 30, at x = 39.
        const int x0 = (kWidth / 2 - 1) / 2, y0 = kHeight / 2;
        const int nGlassH = pGauge->m_imgPool.pImage->GetHeight();
        const int q = (nGlassH - 8) * 25 / 100;
        const int nBottom = y0 - nGlassH / 2 + nGlassH - 4;
        std::vector<CPoint> points;
        for (int k = 0; k < 4; ++k)
            points.emplace_back(x0 / 2, nBottom - k * q - q / 2);
        return points;
    }
    std::vector<COLORREF> QuarterPixels(CBlockCangWei* pGauge)
    {
        // UpdateWindow paints at once, so the pixels read below belong to the gauge's present
        // value and not to an earlier paint.
        pGauge->Invalidate(FALSE);
        pGauge->UpdateWindow();
        std::vector<COLORREF> pixels;
        for (const CPoint& pt : QuarterPoints(pGauge))
            pixels.push_back(pelvar::GetWindowPixel(pGauge->GetSafeHwnd(), pt.x, pt.y));
        return pixels;
    }
    // Returns the first polygon, or null when none was drawn. The pointer leads into calls, so the
    // vector must outlive it and stay unchanged while it is used.
    static const pelvar::DrawCall* Arrow(const std::vector<pelvar::DrawCall>& calls)
    {
        for (const pelvar::DrawCall& c : calls)
            if (c.op == "Polygon")
                return &c;
        return nullptr;
    }
};

// A quarter counts as filled when its pixel differs from the same pixel at value 0, so the test
// needs no fixed colours and holds for whatever images the glass uses.
TEST_F(CangWeiTest, NoDataUntilAValueThenQuartersOfTheGlassAndTheRawFigure)
{
    CBlockCangWei* pGauge = MakeGauge();
    EXPECT_EQ(DrawnTexts(Recorded(pGauge)), std::vector<std::string>{"- 暂无数据 -"});
    // QuarterPoints reads the height through pImage, so a missing image has to end the test here.
    ASSERT_TRUE(IsImagePresent(pGauge->m_imgPool));
    ASSERT_TRUE(IsImagePresent(pGauge->m_imgFiller));

    CNewCWXManager::GetInstance()->m_nRising = 1;
    // Value 0 leaves the glass empty and gives the pixels the cases are compared with.
    Post(pGauge, 0, -1);
    const std::vector<COLORREF> empty = QuarterPixels(pGauge);
    // A quarter fills only when it is complete: 24 fills none, 25 one. 101 still fills four while
    // its figure is shown unclamped. 75 comes after 100 on purpose, as the check of the kept texts
    // below depends on that order.
    struct Case
    {
        int nValue;
        int nQuarters;
        const char* pszFigure;
    } const cases[] = {
        {24, 0, "24％"}, {25, 1, "25％"}, {100, 4, "100％"}, {101, 4, "101％"}, {75, 3, "75％"},
    };
    for (const Case& c : cases)
    {
        Post(pGauge, c.nValue, 0);
        EXPECT_EQ(CBlockCangWei::FilledQuarters(c.nValue), c.nQuarters) << c.nValue;
        const std::vector<COLORREF> pixels = QuarterPixels(pGauge);
        // Quarters are numbered from the bottom, so this checks their order too: at 25 only k = 0
        // may differ from the empty glass, at 75 k = 0 to 2.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(pixels[k] != empty[k], k < c.nQuarters) << c.nValue << " quarter " << k;
        const std::vector<std::string> texts = DrawnTexts(Recorded(pGauge));
        EXPECT_NE(std::find(texts.begin(), texts.end(), c.pszFigure), texts.end()) << c.nValue;
    }
    // 75 matches no key: the texts of 100 stay under it.
    EXPECT_EQ(pGauge->m_strShortTerm, "积极做多");
    EXPECT_EQ(pGauge->m_strMidTerm, "重仓坚持");
    // A value beyond the scale with texts is drawn; negative values fill nothing.
    EXPECT_EQ(CBlockCangWei::FilledQuarters(-5), 0);
}

// Both tables give the same short-term text for 50. What tells them apart is the short-term text
// at 25 and the mid-term text at 50, so both values are sent.
TEST_F(CangWeiTest, TheHoldersRisingFlagChoosesTheTablesAndTheArrowFollowsTheChange)
{
    struct Case
    {
        int nRising;
        const char* pszShort;
        const char* pszMid;
    } const cases[] = {{1, "控仓做多", "积极持仓"}, {0, "控仓做多", "减仓控制"}};
    for (const Case& c : cases)
    {
        // A new gauge for each case, so no value or text of the case before can be taken for a
        // result of this one.
        CBlockCangWei* pGauge = MakeGauge();
        // Set after the gauge was made and before the message: the flag counts at the moment a
        // value arrives.
        CNewCWXManager::GetInstance()->m_nRising = c.nRising;
        Post(pGauge, 25, -1);
        EXPECT_EQ(pGauge->m_strShortTerm, c.nRising ? "谨慎做多" : "注意风险");
        Post(pGauge, 50, 25);
        EXPECT_EQ(pGauge->m_strShortTerm, c.pszShort) << c.nRising;
        EXPECT_EQ(pGauge->m_strMidTerm, c.pszMid) << c.nRising;
        // Painted once and kept in a named vector, because pArrow below points into it.
        const std::vector<pelvar::DrawCall> calls = Recorded(pGauge);
        const std::vector<std::string> texts = DrawnTexts(calls);
        for (const char* psz : {"短期策略：", "中期策略：", c.pszShort, c.pszMid, "50％"})
            EXPECT_NE(std::find(texts.begin(), texts.end(), psz), texts.end()) << psz;
        // 50 is drawn in the upper colour, with the rising arrow pointing up.
        const pelvar::DrawCall* pArrow = Arrow(calls);
        ASSERT_NE(pArrow, nullptr);
        ASSERT_EQ(pArrow->points.size(), 7u);
        // y grows downwards: point 0 is the tip, and point 3 at the foot of the stem lies 14 below
        // it.
        EXPECT_EQ(pArrow->points[0].y + 14, pArrow->points[3].y);
        EXPECT_EQ(pArrow->color, OverviewSkinColor("color_ex53"));
    }
}

// The direction comes from comparing the value with the previous one, so the steps here send a
// rise, a repeat, a fall and an equal pair to one gauge.
TEST_F(CangWeiTest, ARepeatedValueIsIgnoredAndAFallTurnsTheArrowDown)
{
    CBlockCangWei* pGauge = MakeGauge();
    // The change from 25 to 50 sets the state that the repeat below must leave alone. Had the
    // repeat been taken, 50 against 80 would be a fall and turn the arrow.
    Post(pGauge, 25, -1);
    Post(pGauge, 50, 25);
    // The same value with another previous value: nothing changes, the arrow stays up.
    Post(pGauge, 50, 80);
    EXPECT_EQ(pGauge->m_nPrevValue, 25);
    const pelvar::DrawCall* pUp = nullptr;
    std::vector<pelvar::DrawCall> calls = Recorded(pGauge);
    pUp = Arrow(calls);
    ASSERT_NE(pUp, nullptr);
    EXPECT_LT(pUp->points[0].y, pUp->points[3].y);

    // A fall from 50 to 30. Assigning calls anew on the next line ends the life of what pUp points
    // to, so pUp must not be read from here on.
    Post(pGauge, 30, 50);
    calls = Recorded(pGauge);
    const pelvar::DrawCall* pDown = Arrow(calls);
    ASSERT_NE(pDown, nullptr);
    ASSERT_EQ(pDown->points.size(), 7u);
    // The down arrow's point is at the bottom, 14 below the top of its stem.
    EXPECT_EQ(pDown->points[0].y, pDown->points[3].y + 14);
    EXPECT_EQ(pDown->color, OverviewSkinColor("color_ex54"));
    // Texts of 50 stay (30 matches no key); the figure shows the value below 50 in the lower
    // colour.
    EXPECT_EQ(pGauge->m_strMidTerm, "积极持仓");
    // The colour is checked inside the loop, which would pass unnoticed if no such text were
    // drawn; the flag makes its absence a failure.
    bool bFigure = false;
    for (const pelvar::DrawCall& c : calls)
        if (c.op == "DrawText" && c.text == "30％")
        {
            bFigure = true;
            EXPECT_EQ(c.color, OverviewSkinColor("color_ex54"));
        }
    EXPECT_TRUE(bFigure);
    // Equal values after a message without a change of value: no arrow.
    Post(pGauge, 40, 40);
    EXPECT_EQ(Arrow(Recorded(pGauge)), nullptr);
}

// No message is sent in this test: the gauge reads the values from CNewCWXManager itself, once
// when it is made and again when it is shown.
TEST_F(CangWeiTest, AGaugeOpenedOrShownAfterTheLineSettledTakesTheHeldValue)
{
    // The first page's chart settled the line before the overview existed: its 3125 went to
    // that page.
    CNewCWXManager* pHolder = CNewCWXManager::GetInstance();
    // Has to be set before MakeGauge, as the gauge takes the held value while it is being made and
    // placed.
    pHolder->m_nValue = 75;
    pHolder->m_nPrevValue = 50;
    pHolder->m_nRising = 1;
    CBlockCangWei* pGauge = MakeGauge();
    EXPECT_EQ(pGauge->m_nValue, 75);
    EXPECT_EQ(pGauge->m_nPrevValue, 50);
    // 75 matches no key, and a new gauge has no earlier text to keep. The figure is drawn all the
    // same, in place of the no-data text.
    EXPECT_EQ(pGauge->m_strShortTerm, "");
    const std::vector<std::string> texts = DrawnTexts(Recorded(pGauge));
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "75％"), 1);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "- 暂无数据 -"), 0);

    // A change while another page was shown reaches the gauge when the overview shows again.
    pGauge->ShowWindow(SW_HIDE);
    pHolder->m_nValue = 100;
    pHolder->m_nPrevValue = 75;
    pGauge->ShowWindow(SW_SHOW);
    EXPECT_EQ(pGauge->m_nValue, 100);
    // 100 does match a key, so taking the held value fills the texts just as a message would.
    EXPECT_EQ(pGauge->m_strShortTerm, "积极做多");
    EXPECT_EQ(pGauge->m_strMidTerm, "重仓坚持");
}

// Only the button's release is sent, with no press before it: the release alone is counted. With a
// width of 320, x = 10 lies in the left half and x = 310 in the right.
TEST_F(CangWeiTest, ReleasesInTheHalvesAreCountedApartAndOtherMessagesIgnored)
{
    CBlockCangWei* pGauge = MakeGauge();
    pGauge->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 60));
    pGauge->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(kWidth - 10, 60));
    EXPECT_EQ(usage, (std::vector<int>{CANGWEI_USAGE_LEFT, CANGWEI_USAGE_RIGHT}));
    // The next message number with a plausible value. The gauge must stay at -1, its state before
    // the first value.
    pGauge->DoMessage(WM_PELVAR_POSITIONLINE + 1, 50, 0);
    EXPECT_EQ(pGauge->m_nValue, -1);
    // Sent to its window, as a page's DoMessage hands it on.
    pGauge->SendMessage(WM_PELVAR_POSITIONLINE, 100, 50);
    EXPECT_EQ(pGauge->m_nValue, 100);
    EXPECT_EQ(pGauge->m_nPrevValue, 50);
}

// ---- The title bar --------------------------------------------------------------------------

class DashiTitleTest : public OverviewBlocksTest
{
protected:
    void SetUp() override
    {
        // The base comes first. The layout must be in place before MakeTitle, and copy_file fails
        // when the target exists already, so the test's folder has to be a fresh one.
        OverviewBlocksTest::SetUp();
        std::filesystem::create_directories(m_dir.path() / "Config");
        std::filesystem::copy_file(PELVAR_SOURCE_DIR "data/Config/dashi_title.xml",
                                   m_dir.path() / "Config" / "dashi_title.xml");
    }
    CBlockDashiTitle* MakeTitle()
    {
        auto* pTitle = new CBlockDashiTitle(&m_page);
        // The parameters name the layout and the background and must be set before Make places the
        // block.
        pTitle->SetParamers({{"window", "dashi_title.xml"}, {"background_image", "dashi_title"}});
        return Make(pTitle, CRect(0, 0, 620, 40));
    }
    // Null when the layout has no control of that name, so a test asserts the controls once before
    // it goes through the pointers.
    static CControlUI* Control(CBlockDashiTitle* pTitle, const char* pszName)
    {
        return pTitle->GetWindowUI().FindControl(pszName);
    }
    // Asks the formatter for the text a label should show, unit included, and on request for its
    // colour. Expected values built this way follow the formatter and don't have to be kept in
    // step with it by hand.
    static CString Field(const CGoods* pGoods, int nField, COLORREF* pClr = nullptr)
    {
        CString strText, strUnit;
        COLORREF clr = 0;
        GetFieldText(pGoods, nField, strText, strUnit, clr, FIELD_MODE_UNITS);
        if (pClr)
            *pClr = clr;
        return strText + strUnit;
    }
};

// Prices are held in thousandths: 2987660 against a previous close of 3000000 is -12340, shown as
// -12.34. The change label trades its sign for an arrow, while the percentage label keeps the
// formatter's text unchanged.
TEST_F(DashiTitleTest, TheChangeGetsItsArrowAndTheLabelsTheFormattersColours)
{
    CGoods* pGoods = Goods(300);
    pGoods->m_nPreClose = 3000000;
    CBlockDashiTitle* pTitle = MakeTitle();
    pTitle->SetGoods(300);
    EXPECT_TRUE(CValueDataManager::GetInstance().IsRegistered(300, pTitle));
    for (const char* psz : {"dashi_tipprice", "dashi_tipzd", "dashi_tipzdf"})
        ASSERT_NE(Control(pTitle, psz), nullptr) << psz;
    // Taken before any data arrives, so this is the colour given by the layout.
    const COLORREF clrPrice = Control(pTitle, "dashi_tipprice")->GetTextColorItem().clrValue;
    // A fall, a rise and no change. \"0.00\" has no sign, so there is nothing to replace and no
    // arrow appears.
    struct Case
    {
        int nLast;
        const char* pszRaw;
        const char* pszShown;
    } const cases[] = {
        {2987660, "-12.34", "↓12.34"},
        {3000500, "+0.50", "↑0.50"},
        {3000000, "0.00", "0.00"},
    };
    for (const Case& c : cases)
    {
        pGoods->m_nLast = c.nLast;
        CString strRaw, strUnit;
        COLORREF clrChange = 0;
        GetFieldText(pGoods, FIELD_CHANGE, strRaw, strUnit, clrChange, FIELD_MODE_UNITS);
        // Makes sure the formatter really gave the sign that is to be replaced; without it a wrong
        // label could not be told from a changed formatter.
        ASSERT_EQ(strRaw, c.pszRaw);
        // Writing to the goods record alone doesn't touch the labels; this notice makes the title
        // read it again.
        pTitle->OnValueDataChanged(300);
        EXPECT_EQ(Control(pTitle, "dashi_tipzd")->GetText(), CString(c.pszShown) + strUnit);
        EXPECT_EQ(Control(pTitle, "dashi_tipzd")->GetTextColorItem().clrValue, clrChange);
        COLORREF clrPct = 0;
        const CString strPct = Field(pGoods, FIELD_CHANGEPCT, &clrPct);
        EXPECT_EQ(Control(pTitle, "dashi_tipzdf")->GetText(), strPct);
        EXPECT_EQ(Control(pTitle, "dashi_tipzdf")->GetText().Find("↑"), -1);
        EXPECT_EQ(Control(pTitle, "dashi_tipzdf")->GetTextColorItem().clrValue, clrPct);
        EXPECT_EQ(Control(pTitle, "dashi_tipprice")->GetText(), Field(pGoods, FIELD_LAST));
        // The price keeps the layout's colour.
        EXPECT_EQ(Control(pTitle, "dashi_tipprice")->GetTextColorItem().clrValue, clrPrice);
    }
    // The labels are painted with those texts.
    const std::vector<std::string> texts = DrawnTexts(Recorded(pTitle));
    EXPECT_NE(std::find(texts.begin(), texts.end(), std::string(Field(pGoods, FIELD_LAST))),
              texts.end());
    // No trade yet: the change text has no arrow to take.
    pGoods->m_nLast = 0;
    pTitle->OnValueDataChanged(300);
    EXPECT_EQ(Control(pTitle, "dashi_tipzd")->GetText(), Field(pGoods, FIELD_CHANGE));
    EXPECT_EQ(Control(pTitle, "dashi_tipzd")->GetText().Find("↓"), -1);

    // Another goods' news changes nothing; nor does a goods the table lacks.
    Control(pTitle, "dashi_tipzd")->SetText("kept");
    pTitle->OnValueDataChanged(1);
    // Moves the registration from 300 to the new number, although the table has no such goods. The
    // lookup that follows proves that SetGoods didn't add one, and the notice must then be
    // survived without a record.
    pTitle->SetGoods(1399999);
    ASSERT_EQ(GetGoodsTable()->GetGoods(1399999, FALSE), nullptr);
    pTitle->OnValueDataChanged(1399999);
    EXPECT_EQ(Control(pTitle, "dashi_tipzd")->GetText(), "kept");
    EXPECT_FALSE(CValueDataManager::GetInstance().IsRegistered(300, pTitle));
    EXPECT_TRUE(CValueDataManager::GetInstance().IsRegistered(1399999, pTitle));
}

TEST_F(DashiTitleTest, ASkinChangeRefillsTheLabelsWithoutNewDataAndTheNameIsCounted)
{
    CGoods* pGoods = Goods(300);
    pGoods->m_nPreClose = 3000000;
    pGoods->m_nLast = 2987660;
    CBlockDashiTitle* pTitle = MakeTitle();
    pTitle->SetGoods(300);
    pTitle->OnValueDataChanged(300);
    // No value notice follows this, so only OnSkinChanged can replace the stale text.
    Control(pTitle, "dashi_tipzd")->SetText("stale");
    SelectTemplate("white");
    pTitle->OnSkinChanged();
    // Position 0 means that the label starts with this text; a unit may follow it.
    EXPECT_EQ(Control(pTitle, "dashi_tipzd")->GetText().Find("↓12.34"), 0);
    // Read after the switch to the white template, so the label must have taken the new skin's
    // colour and not kept the old one.
    EXPECT_EQ(Control(pTitle, "dashi_tipzd")->GetTextColorItem().clrValue, GetSkinColor("fall"));
    EXPECT_TRUE(IsImagePresent(pTitle->GetBackgroundImage()));

    Click(pTitle, CPoint(100, 20));
    // Just beyond the part that counts as the name, so usage ends up with one entry for two
    // clicks.
    Click(pTitle, CPoint(DASHITITLE_CLICK_WIDTH + 5, 20));
    EXPECT_EQ(usage, std::vector<int>{DASHITITLE_USAGE_CLICK});
    // The block takes its registration with it.
    m_blocks.clear();
    delete pTitle;
    EXPECT_FALSE(CValueDataManager::GetInstance().HasCallback(pTitle));
}

// ---- The index commentary: cleaning, dates and choice -----------------------------------------

TEST(IndexReportTextTest, CleanHtmlTakesOutMarkupAndFoldsBlankLines)
{
    // Tags are matched by spelling, not parsed: <div> and <DIV> style cases are separate from
    // <Div>, which stays. A script is recognised only with a blank after its name, so
    // <script>x()</script> passes through, and ArticleHtml later has to escape it. One &nbsp;
    // becomes one space, a tab four and a full-width blank two.
    struct Case
    {
        const char* pszWhat;
        const char* pszIn;
        const char* pszOut;
    } const cases[] = {
        {"paragraphs in both cases", "<p>one</p><P>two</P>", "onetwo"},
        {"mixed case stays", "<Div>x</Div><div class=\"a\">y</div>", "<Div>x</Div>y"},
        {"comments and doctype", "<!DOCTYPE html><!-- c -->text", "text"},
        {"scripts and styles with attributes",
         "a<script type=\"t\">x()</script>b<STYLE media=\"s\">p{}</STYLE>c", "abc"},
        {"a script without a blank stays", "<script>x()</script>", "<script>x()</script>"},
        {"a start without its end ends the pass", "a<span class=\"x\"", "a<span class=\"x\""},
        {"entities and tabs", "a&nbsp;b\tc", "a b    c"},
        {"full-width blanks", "　　正文", "    正文"},
        {"whitespace lines between paragraphs",
         "<p>第一段</p>\r\n   \r\n\t\r\n\r\n<p>第二段</p>\r\n\r\n", "第一段\r\n第二段\r\n"},
        {"tags in order, with attributes",
         "<html><body><h1>T</h1><font color=\"red\">r</font><br><img src=\"i\"></body></html>",
         "Tr"},
        {"empty", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CBlockIndexReport::CleanHtml(c.pszIn), c.pszOut) << c.pszWhat;
    // A1 A1 across two characters ("啊" B0 A1 then "、" A1 A2) is no full-width blank.
    EXPECT_EQ(CBlockIndexReport::CleanHtml("啊、"), "啊、");
}

TEST(IndexReportTextTest, DatesLoseTheCurrentYearAndAFourDigitDayGetsItsDash)
{
    // The order of the steps shows in the rows: blanks are trimmed, the given year and its dash
    // are dropped, and a rest of four digits gets a dash. \"2013-0730\" becomes \"0730\" and then
    // \"07-30\", while a bare \"0730\" had no year to lose and stays. Another year leaves the text
    // whole.
    struct Case
    {
        const char* pszIn;
        int nYear;
        const char* pszOut;
    } const cases[] = {
        {"2013-07-30 08:40:00", 2013, "07-30 08:40:00"},
        {"2013-0730", 2013, "07-30"},
        {" 2013-0730 ", 2013, "07-30"},
        {"2013-07-30 08:40:00", 2014, "2013-07-30 08:40:00"},
        {"0730", 2013, "0730"},
        {"", 2013, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CBlockIndexReport::ShortDate(c.pszIn, c.nYear), c.pszOut) << c.pszIn;
}

TEST(IndexReportTextTest, TheNewerAnswerWinsATieGoesToTheMorningAndEmptyNeverWins)
{
    // The closing text has the later time of day but the earlier day, so comparing times alone
    // would choose wrongly.
    const std::string morning =
        testkit::IndexReportJson("2013-07-30 08:40:00", "m", "morning text");
    const std::string closing =
        testkit::IndexReportJson("2013-07-29 15:30:00", "c", "closing text");
    const std::string sameSecond = testkit::IndexReportJson("2013-07-30 08:40:00", "c", "x");
    const std::string later = testkit::IndexReportJson("2013-07-30 15:30:00", "c", "x");
    // An answer that isn't JSON yields an empty date, which loses to a real one. With nothing to
    // choose between the two, the morning is the result.
    struct Case
    {
        const char* pszWhat;
        std::string m, c;
        int nChosen;
    } const cases[] = {
        {"morning newer", morning, closing, CBlockIndexReport::REQUEST_MORNING},
        {"closing newer", morning, later, CBlockIndexReport::REQUEST_CLOSING},
        {"same second", morning, sameSecond, CBlockIndexReport::REQUEST_MORNING},
        {"closing empty", closing, "", CBlockIndexReport::REQUEST_MORNING},
        {"morning empty, closing older", "", closing, CBlockIndexReport::REQUEST_CLOSING},
        {"no JSON loses to a date", "garbage", closing, CBlockIndexReport::REQUEST_CLOSING},
        {"both empty", "", "", CBlockIndexReport::REQUEST_MORNING},
    };
    for (const Case& c : cases)
    {
        CBlockIndexReport::Request m, cl;
        m.strAnswer = CString(c.m.c_str());
        cl.strAnswer = CString(c.c.c_str());
        // ChooseAnswer receives the dates already read, so strDate has to be filled from strAnswer
        // before the call.
        m.strDate = CBlockIndexReport::ReadAnswerDate(m.strAnswer);
        cl.strDate = CBlockIndexReport::ReadAnswerDate(cl.strAnswer);
        EXPECT_EQ(CBlockIndexReport::ChooseAnswer(m, cl), c.nChosen) << c.pszWhat;
    }
    EXPECT_EQ(CBlockIndexReport::ReadAnswerDate(CString(morning.c_str())), "2013-07-30 08:40:00");
    // The date is taken only from an array whose entry holds it as a string: a bare object, an
    // empty array and a numeric CDate each give an empty date rather than an error.
    for (const char* psz : {"", "garbage", "{\"CDate\":\"2013-01-01\"}", "[]", "[{\"CDate\":5}]"})
        EXPECT_EQ(CBlockIndexReport::ReadAnswerDate(psz), "") << psz;
    // The reader's paragraphs: one a line, the full-width indent dropped, markup escaped.
    EXPECT_EQ(CBlockIndexReport::ArticleHtml("　　第一段\r\n　　a<b>&c"),
              "<p>第一段</p><p>a&lt;b&gt;&amp;c</p>");
    // A damaged character (a lead byte alone, as "\u4e01" in the answer decodes to) must not
    // hide the markup after it from the escaping.
    EXPECT_EQ(CBlockIndexReport::ArticleHtml(CString("a\x81"
                                                     "<img src=x onerror=f()>&")),
              "<p>a\x81"
              "&lt;img src=x onerror=f()&gt;&amp;</p>");
    // The second argument ends up as the value of _r; one cycle gives both its requests the same
    // one.
    EXPECT_EQ(CBlockIndexReport::RequestPath(CBlockIndexReport::REQUEST_CLOSING, 42),
              "/softservices/DataServices/IndexSP/3070102?_r=42");
}

// ---- The index commentary against the test kit's HTTP service ----------------------------------

class IndexReportTest : public OverviewBlocksTest
{
protected:
    static constexpr int kWidth = 320, kHeight = 260;

    void SetUp() override
    {
        OverviewBlocksTest::SetUp();
        // The client must be ready before a block sends its first request. The address can be
        // written only after Start, when the service has one.
        IHttpClient::Initial();
        testkit::AddIndexReportPages(m_site);
        ASSERT_TRUE(m_site.Start());
        PointAt(m_site.BaseUrl());
    }
    void TearDown() override
    {
        // The blocks go before the service stops: their deletion cancels what is still pending, so
        // no request is left running against a stopped server.
        OverviewBlocksTest::TearDown();
        m_site.Stop();
    }
    // Writes the host into the program's own configuration file, so a test changes the target by
    // calling this before the Refresh that should use it.
    void PointAt(const std::string& host)
    {
        WritePrivateProfileString("Web", "DataServicesHost", host.c_str(), GetConfigFilePath());
    }
    // Sets both answers and the morning's status on each call, so a 500 from one step is back at
    // 200 in the next unless it is given again.
    void Answers(const std::string& morning, const std::string& closing, int nMorningStatus = 200)
    {
        m_site.Store().Put(testkit::kIndexReportMorningKey, morning);
        m_site.Store().Put(testkit::kIndexReportClosingKey, closing);
        m_site.Store().Put(std::string(testkit::kIndexReportMorningKey) +
                               testkit::kIndexReportStatusSuffix,
                           std::to_string(nMorningStatus));
    }
    CBlockIndexReport* MakeReport()
    {
        return Make(new CBlockIndexReport(&m_page), CRect(0, 0, kWidth, kHeight));
    }
    // One cycle, until neither request is pending.
    static bool Cycle(CBlockIndexReport* pReport)
    {
        // Refresh sets both ids before it returns, so the wait can't end before the cycle has
        // begun. An id falls back to 0 on a failed request too; whether an answer came is told by
        // bAnswered.
        pReport->Refresh();
        return wqc::PumpUntil(
            [&] { return pReport->m_requests[0].dwId == 0 && pReport->m_requests[1].dwId == 0; },
            20000);
    }
    static std::string Answer(const char* pszDate, const char8_t* pszTitle, const char8_t* pszBody)
    {
        return testkit::IndexReportJson(pszDate, OverviewU8(pszTitle), OverviewU8(pszBody));
    }

    testkit::HttpService m_site;
};

TEST_F(IndexReportTest, TheFirstGoodsStartsTheCycleAndTheNewerCommentaryIsShown)
{
    // The answers are stored before SetGoods, because SetGoods starts the requests by itself.
    Answers(Answer("2013-07-30 08:40:00", u8"早盘提示", u8"<p>　　早盘正文</p>"),
            Answer("2013-07-29 15:30:00", u8"收盘点评", u8"<p>收盘正文</p>"));
    CBlockIndexReport* pReport = MakeReport();
    EXPECT_EQ(DrawnTexts(Recorded(pReport)), std::vector<std::string>{"- 暂无数据 -"});
    pReport->SetGoods(300);
    ASSERT_TRUE(wqc::PumpUntil([&] { return !pReport->m_strTitle.IsEmpty(); }, 20000));
    EXPECT_EQ(pReport->m_strTitle, "早盘提示");
    // The tags are gone and the two full-width blanks have become four spaces: the body is stored
    // in cleaned form.
    EXPECT_EQ(pReport->m_strBody, "    早盘正文");
    // Both asked with one tick value; the answers converted from UTF-8.
    const std::vector<testkit::HttpRequestInfo> requests = m_site.Requests();
    // Ends the test on a wrong count, as the lines below index both entries.
    ASSERT_EQ(requests.size(), 2u);
    // Two connections: the server may take either first.
    std::vector<std::string> paths{requests[0].path, requests[1].path};
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"/softservices/DataServices/IndexSP/3070102",
                                               "/softservices/DataServices/IndexZP/3070102"}));
    EXPECT_EQ(requests[0].params.count("_r"), 1u);
    EXPECT_EQ(requests[0].params.at("_r"), requests[1].params.at("_r"));

    struct Case
    {
        const char* pszWhat;
        std::string morning, closing;
        const char* pszTitle;
    } const cases[] = {
        {"closing newer", Answer("2013-07-30 08:40:00", u8"早", u8"a"),
         Answer("2013-07-30 15:30:00", u8"收", u8"b"), "收"},
        {"same second", Answer("2013-07-30 08:40:00", u8"早", u8"a"),
         Answer("2013-07-30 08:40:00", u8"收", u8"b"), "早"},
        {"closing empty, morning older", Answer("2013-07-29 08:40:00", u8"早", u8"a"), "", "早"},
    };
    // One block runs through the cases, so a cycle has to replace the title left by the one
    // before, not just fill an empty block.
    for (const Case& c : cases)
    {
        Answers(c.morning, c.closing);
        ASSERT_TRUE(Cycle(pReport)) << c.pszWhat;
        EXPECT_EQ(pReport->m_strTitle, c.pszTitle) << c.pszWhat;
    }
}

TEST_F(IndexReportTest, ErrorsAndUnreadableAnswersKeepWhatIsShown)
{
    CBlockIndexReport* pReport = MakeReport();
    // Gives the block something to lose; without a shown title the later checks would prove
    // nothing.
    Answers(Answer("2013-07-30 08:40:00", u8"早盘提示", u8"正文"), "");
    ASSERT_TRUE(Cycle(pReport));
    ASSERT_EQ(pReport->m_strTitle, "早盘提示");

    // A server error on one request: the other's answer is kept, nothing is shown from the cycle.
    Answers("", Answer("2013-07-31 15:30:00", u8"收盘点评", u8"正文"), 500);
    ASSERT_TRUE(Cycle(pReport));
    // The failed request is finished but not answered, and a cycle is shown only when both are
    // answered.
    EXPECT_FALSE(pReport->m_requests[0].bAnswered);
    EXPECT_TRUE(pReport->m_requests[1].bAnswered);
    EXPECT_EQ(pReport->m_strTitle, "早盘提示");

    // Not JSON, chosen as the only non-empty answer: nothing changes.
    Answers("<html>busy</html>", "");
    ASSERT_TRUE(Cycle(pReport));
    // An empty reply with status 200 counts as answered. So the cycle did reach the choice, and
    // the title was kept because the chosen text couldn't be read.
    EXPECT_TRUE(pReport->m_requests[0].bAnswered && pReport->m_requests[1].bAnswered);
    EXPECT_EQ(pReport->m_strTitle, "早盘提示");

    // JSON without the members: empty texts and the no-data text.
    Answers("[{\"CDate\":7}]", "[]");
    ASSERT_TRUE(Cycle(pReport));
    EXPECT_TRUE(pReport->m_strTitle.IsEmpty());
    EXPECT_TRUE(pReport->m_strBody.IsEmpty());
    EXPECT_EQ(DrawnTexts(Recorded(pReport)), std::vector<std::string>{"- 暂无数据 -"});
}

TEST_F(IndexReportTest, ANewCycleCancelsThePendingOneAndTheBlockCancelsOnItsWay)
{
    // This port accepts no conversation to its end: the requests stay pending, so their ids can't
    // drop to 0 between the two calls of Refresh.
    testkit::LocalPort silent(testkit::LocalPort::Mode::Silent);
    PointAt("http://127.0.0.1:" + std::to_string(silent.Port()));
    CBlockIndexReport* pReport = MakeReport();
    pReport->Refresh();
    // Copied, because the second Refresh overwrites both members.
    const DWORD first[2] = {pReport->m_requests[0].dwId, pReport->m_requests[1].dwId};
    ASSERT_NE(first[0], 0u);
    ASSERT_NE(first[1], 0u);
    pReport->Refresh();
    // Each new id is compared with both old ones, so an id that merely changed places between the
    // two requests is found as well.
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_NE(pReport->m_requests[i].dwId, 0u);
        EXPECT_NE(pReport->m_requests[i].dwId, first[0]);
        EXPECT_NE(pReport->m_requests[i].dwId, first[1]);
    }
    // An answer for a cancelled or unknown id is no answer of this cycle.
    pReport->OnHttpData(first[0], "[]", 2, nullptr);
    EXPECT_FALSE(pReport->m_requests[0].bAnswered);

    // Against the service: the block goes while its requests run; nothing calls it afterwards
    // (the sanitizer build would see it).
    PointAt(m_site.BaseUrl());
    pReport->Refresh();
    // The list is emptied first, since the block is deleted here and not by TearDown.
    m_blocks.clear();
    delete pReport;
    // Gives callbacks already on their way the chance to run while the block is gone.
    for (int i = 0; i < 20; ++i)
        wqc::PumpEvents();
    // A block that stays gets its answers.
    CBlockIndexReport* pNext = MakeReport();
    Answers(Answer("2013-07-30 08:40:00", u8"早盘提示", u8"正文"), "");
    ASSERT_TRUE(Cycle(pNext));
    EXPECT_EQ(pNext->m_strTitle, "早盘提示");
}

TEST_F(IndexReportTest, TheDetailLinkShowsForACutTextAndOpensTheReaderWithTheTextEscaped)
{
    CBlockIndexReport* pReport = MakeReport();
    // The texts are set directly, as drawing and clicking need no request.
    pReport->m_strTitle = "收盘点评";
    pReport->m_strDate = "07-30";
    pReport->m_strBody = "短评。";
    std::vector<pelvar::DrawCall> calls = Recorded(pReport);
    std::vector<std::string> texts = DrawnTexts(calls);
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "详细"), texts.end());
    // The rectangle is set by painting: empty means that the whole text fitted and there is no
    // link to click.
    EXPECT_TRUE(pReport->m_rcLink.IsRectEmpty());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "收盘点评"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "07-30"), texts.end());

    CString strLong;
    // Forty paragraphs are far more than a block 260 high can show, so the text is cut and the
    // link appears.
    for (int i = 0; i < 40; ++i)
        strLong += "　　市场今日震荡整理，成交量有所萎缩，权重板块表现平稳。\r\n";
    // The script has no blank after its name, so CleanHtml leaves it, and it leaves &lt; as well.
    // Both have to be dealt with on the way to the reader.
    pReport->m_strBody =
        CBlockIndexReport::CleanHtml("<p>开头</p><script>alert(1)</script>&lt;" + strLong);
    calls = Recorded(pReport);
    texts = DrawnTexts(calls);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "详细"), texts.end());
    // A copy: a later paint with a short text empties the member, but the click at the end still
    // needs the place.
    const CRect rcLink = pReport->m_rcLink;
    ASSERT_FALSE(rcLink.IsRectEmpty());
    EXPECT_GT(rcLink.top, 63);
    EXPECT_LE(rcLink.bottom, kHeight - 20);
    // The cut last line takes the left half of the body: the link is not drawn over it.
    EXPECT_GE(rcLink.left, 10 + (kWidth - 20) / 2);
    // The link is underlined in its colour.
    bool bUnderline = false;
    for (const pelvar::DrawCall& c : calls)
        bUnderline |= c.op == "Line" && c.color == INDEXREPORT_LINK_COLOR &&
                      c.points[0].y == rcLink.bottom - 2;
    EXPECT_TRUE(bUnderline);

    // The header band counts; the link opens the whole text in the reader.
    Click(pReport, CPoint(kWidth / 2, 20));
    Click(pReport, rcLink.CenterPoint());
    EXPECT_EQ(usage, (std::vector<int>{INDEXREPORT_USAGE_HEADER, INDEXREPORT_USAGE_DETAIL}));
    CDlgNewsContent* pReader = CDlgNewsContent::GetInstance();
    ASSERT_NE(pReader, nullptr);
    EXPECT_TRUE(pReader->IsWindowVisible());
    EXPECT_EQ(pReader->GetLayoutMode(), CDlgNewsContent::LAYOUT_ARTICLE);
    CString strTitle, strDate;
    pReader->GetDlgItem(CDlgNewsContent::IDC_NEWS_TITLE)->GetWindowText(strTitle);
    pReader->GetDlgItem(CDlgNewsContent::IDC_NEWS_TIME)->GetWindowText(strDate);
    EXPECT_EQ(strTitle, "收盘点评");
    CString strWantDate;
    // The block holds the date without its year; the reader gets the current one put back in
    // front, so 07-30 becomes 2013-07-30 during 2013.
    strWantDate.Format("%04d-07-30", CTime::GetCurrentTime().GetYear());
    EXPECT_EQ(strDate, strWantDate);
    // The script the cleaner left reaches the reader escaped, and shows as text.
    const CString strHtml = pReader->GetArticleHtml();
    EXPECT_EQ(strHtml.Find("<script>"), -1);
    // The body holds the four characters &lt; as plain text, so they are escaped to &amp;lt; and
    // the reader shows them as they stood. Escaping the < of <script> the same way keeps it from
    // becoming a tag.
    EXPECT_EQ(strHtml.Find("<p>开头&lt;script&gt;alert(1)&lt;/script&gt;&amp;lt;    市场"), 0);
    EXPECT_EQ(strHtml.Right(4), "</p>");
    const CString strText = pReader->GetBodyText();
    EXPECT_EQ(strText.Find("开头<script>alert(1)</script>&lt;    市场"), 0);

    // A short text again: where the link stood, a click does nothing.
    pReport->m_strBody = "短评。";
    // Painted for its effect on m_rcLink: the click below is judged by the rectangle of the last
    // paint.
    Recorded(pReport);
    EXPECT_TRUE(pReport->m_rcLink.IsRectEmpty());
    // Hidden first, so that a reader opened by the click would be noticed as visible again.
    pReader->ShowWindow(SW_HIDE);
    Click(pReport, rcLink.CenterPoint());
    EXPECT_FALSE(pReader->IsWindowVisible());
    EXPECT_EQ(usage.size(), 2u);
}

} // namespace overviewblockstest
