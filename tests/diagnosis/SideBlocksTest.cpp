/*
 * Tests four blocks of the side columns: the rating summary, the fundamentals panel, the basic
 * financials and the rating sample. Most tests put one block on a recording page, give it a goods,
 * feed it a document by hand, from the local store or from the test server, and compare its texts,
 * rectangles and posted messages. The last two open real pages and check the blocks in their
 * layout. A block takes its figures partly from the goods in the global table and partly from
 * documents that arrive later, so tests either write to the goods before painting or pump until
 * the reply has come. Clicks are checked through what the page receives, which requires the queue
 * to be pumped first.
 */
#include "core/base/SignedXml.h"
#include "core/diagnosis/DoctorDocuments.h"
#include "core/base/ShellServices.h"
#include "core/goods/Fields.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/quotes/FieldText.h"
#include "diagnosis/side/BlockDoctorCompare.h"
#include "diagnosis/side/BlockJBMCompare.h"
#include "diagnosis/side/BlockJBMX2.h"
#include "diagnosis/side/BlockZGZPSample.h"
#include "tests/core/diagnosis/DoctorStoreSupport.h"
#include "ui/popups/FloatTipSet.h"
#include "ui/popups/PromptEntry.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqframe/ResourceManager.h"
#include "chart/pages/PageChart.h"
#include "quotes/grid/BlockGrid.h"
#include "tests/diagnosis/DoctorPagesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sideblockstest
{

// A page window that keeps what its blocks post to it.
class PostedPage : public CPage
{
public:
    // Each entry is the message with its (wParam, lParam). Tests clear the list before a click, so
    // its size counts what that click caused.
    std::vector<std::pair<UINT, std::pair<WPARAM, LPARAM>>> posted;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The two messages are kept and answered with 0 without reaching CPage, so no page opens
        // as a result. Everything else is handled as usual.
        if (message == WM_DOCTOR_COMPARE_OPEN_DETAIL || message == 3082)
        {
            posted.push_back({message, {wParam, lParam}});
            return 0;
        }
        return CPage::WindowProc(message, wParam, lParam);
    }
};

// Adds a recording page, as a child of the main window, to the shared fixture. Blocks are made on
// that page and not on one from the factory, so they can be tested with exact sizes and without a
// page layout.
class SideBlocksTest : public doctortest::DoctorPagesFixture
{
protected:
    void SetUp() override
    {
        // The base comes first: the page needs m_main and the search below needs m_market.
        doctortest::DoctorPagesFixture::SetUp();
        ASSERT_TRUE(m_page.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, 0, 0, 900, 600,
                                    m_main.GetSafeHwnd(), nullptr));
        // Keeps the first Hong Kong goods of the market. Without one the id stays 0, and the tests
        // that need it assert that it is not.
        for (const testkit::MarketGoods& g : m_market.Goods())
            if (g.cls == testkit::GoodsClass::HongKong && m_dwHongKong == 0)
                m_dwHongKong = g.id;
    }
    void TearDown() override
    {
        // The page is a child of m_main, so it is destroyed before the base takes its window down.
        m_page.DestroyWindow();
        doctortest::DoctorPagesFixture::TearDown();
    }

    // Builds a shown block on m_page, without a goods: the caller sets that, often after changing
    // the goods' data. The caller owns the block. Held in a local, it is gone before TearDown
    // destroys the page it points to.
    template <class BlockT>
    std::unique_ptr<BlockT> Make(const CRect& rc, const PageParamMap& params = {})
    {
        auto block = std::make_unique<BlockT>(&m_page, nullptr);
        // Parameters such as "has_title" and "show_no_data" are set before the window is created
        // and sized, so the first layout already knows them.
        block->SetParamers(params);
        EXPECT_TRUE(block->CreateBlock(&m_page, 4713));
        block->SetRect(rc);
        block->ShowWindow(SW_SHOW);
        return block;
    }
    // RDW_UPDATENOW paints before the call returns, and pumping then handles what the paint left
    // in the queue. Tests that click on the summary paint it before they read its hit rectangles.
    static void Paint(CWnd& wnd)
    {
        wnd.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
        pelvar::ProcessPendingEvents();
    }
    // The texts a paint of the window draws, in order.
    static std::vector<pelvar::DrawCall> DrawnTexts(CWnd& wnd)
    {
        // Recording has to be on before the paint and stay on until the calls are taken.
        pelvar::StartDrawRecording(wnd.GetSafeHwnd());
        Paint(wnd);
        std::vector<pelvar::DrawCall> texts;
        // Only text calls with something in them are kept, so tests can compare whole lists
        // without lines, fills or empty strings.
        for (pelvar::DrawCall& call : pelvar::TakeDrawRecording(wnd.GetSafeHwnd()))
            if ((call.op == "DrawText" || call.op == "TextOut") && !call.text.empty())
                texts.push_back(std::move(call));
        pelvar::StopDrawRecording(wnd.GetSafeHwnd());
        return texts;
    }
    // Drops positions and colours but keeps order and duplicates, for comparison with a plain
    // list.
    static std::vector<std::string> TextsOf(const std::vector<pelvar::DrawCall>& calls)
    {
        std::vector<std::string> texts;
        for (const pelvar::DrawCall& call : calls)
            texts.push_back(call.text);
        return texts;
    }
    // Press and release have their own points, so a test can let go outside the place it pressed.
    // The handlers are called directly, and pumping then delivers what the block posted to m_page.
    void Click(CBlockWnd& block, CPoint down, CPoint up)
    {
        block.LButtonDown(MK_LBUTTON, down);
        block.LButtonUp(0, up);
        pelvar::ProcessPendingEvents();
    }

    // A company document with the three growth items.
    static CString GrowthDocument(const char* pszRevenue, const char* pszCash,
                                  const char* pszProfit)
    {
        CString str;
        // The arguments stand in the document in the order revenue, cash flow, profit. They are
        // inserted as they are, so a quotation mark in one would break the JSON, and an empty
        // argument gives an item with an empty value.
        str.Format(
            R"({"root":[{"XData":[{"data":[{"TYPE":"主营收入增长率","Value":"%s"},)"
            R"({"TYPE":"每股现金流","Value":"%s"},{"TYPE":"净利润增长率","Value":"%s"}]}]}]})",
            pszRevenue, pszCash, pszProfit);
        return str;
    }
    // Records a failure for an unknown id but still returns null, so callers assert on the result
    // before they write to it.
    static CGoods* Goods(DWORD id)
    {
        CGoods* g = GetGoodsTable()->GetGoods(id, FALSE);
        EXPECT_NE(g, nullptr);
        return g;
    }
    // The first goods of the market of a class on a market byte.
    DWORD FirstOf(testkit::GoodsClass cls, int nMarket) const
    {
        for (const testkit::MarketGoods& g : m_market.Goods())
            if (g.cls == cls && static_cast<int>(g.id / 1000000) == nMarket)
                return g.id;
        return 0;
    }

    PostedPage m_page;
    DWORD m_dwHongKong = 0;
};

// ---------------------------------------------------------------------------------------------
// The rating summary

TEST_F(SideBlocksTest, SummarySectionsFollowTheTitleAndTheMinimums)
{
    // A goods asks (without a connection): the net-buy list holds four zeros.
    auto block = Make<CBlockDoctorCompare>(CRect(0, 0, 300, 170));
    block->SetGoods(m_shares[0]);
    ASSERT_EQ(block->GetNetBuy(), std::vector<INT64>(4, 0));
    const int th = block->GetTitleHeight();
    // The numbers below need a real title height; with 0 they could not tell the title from the
    // first section.
    ASSERT_GT(th, 0) << "the skin has the title strip";
    // 170 high with the title strip: the minimums win over a third and a fifth of the rest.
    block->SetRect(CRect(0, 0, 300, 150 + th));
    EXPECT_EQ(block->GetTitleRect(), CRect(0, 0, 300, th));
    EXPECT_EQ(block->GetSection(0), CRect(0, th, 300, th + 56));
    EXPECT_EQ(block->GetSection(1), CRect(0, th + 56, 300, th + 106));
    EXPECT_EQ(block->GetSection(2), CRect(0, th + 106, 300, 150 + th));
    EXPECT_EQ(block->NetBuyRows(), 2);

    // "has_title" 0: no title height, the sections start at the top; a tall block divides.
    auto plain = Make<CBlockDoctorCompare>(CRect(0, 0, 300, 600), {{"has_title", "0"}});
    plain->SetGoods(m_shares[0]);
    EXPECT_TRUE(plain->GetTitleRect().IsRectEmpty());
    // At 600 pixels the shares exceed the minimums: a third is 200 and a fifth is 120, which puts
    // the second section at 200 to 320. The remaining 280 hold four rows, one for each net-buy
    // amount.
    EXPECT_EQ(plain->GetSection(0), CRect(0, 0, 300, 200));
    EXPECT_EQ(plain->GetSection(1), CRect(0, 200, 300, 320));
    EXPECT_EQ(plain->NetBuyRows(), 4);
    // Too low for section 3: no rows.
    plain->SetRect(CRect(0, 0, 300, 100));
    // The two minimums alone take 56 + 50 = 106 of the 100 pixels, so nothing is left for the
    // rows.
    EXPECT_EQ(plain->NetBuyRows(), 0);
}

TEST_F(SideBlocksTest, SummaryScoreTexts)
{
    // Scores are in hundredths and are cut, not rounded, to one decimal: 756 is 7.56 and reads
    // 7.5, 99 reads 0.9 and 5 reads 0.0.
    const std::pair<INT64, const char*> cases[] = {
        {1000, "10.0分"}, {5, "0.0分"}, {756, "7.5分"}, {0, "0.0分"}, {99, "0.9分"}};
    for (const auto& [score, text] : cases)
        EXPECT_EQ(CBlockDoctorCompare::ScoreText(score), CString(text)) << score;
}

TEST_F(SideBlocksTest, SummaryClicksAskForTheDetailTab)
{
    const DWORD share = m_shares[0];
    auto block = Make<CBlockDoctorCompare>(CRect(0, 0, 300, 220));
    block->SetGoods(share);
    Paint(*block);
    // The rectangles are copied once after the paint, in the same order as the codes below:
    // picture 101, trend 102, quality 103.
    const CRect pictures[] = {block->GetHitRect(CBlockDoctorCompare::kHitPicture),
                              block->GetHitRect(CBlockDoctorCompare::kHitTrend),
                              block->GetHitRect(CBlockDoctorCompare::kHitQuality)};
    const LPARAM codes[] = {101, 102, 103};
    for (int i = 0; i < 3; ++i)
    {
        // An empty rectangle would make its centre a meaningless place to click, so this stops the
        // test first.
        ASSERT_FALSE(pictures[i].IsRectEmpty()) << i;
        m_page.posted.clear();
        Click(*block, pictures[i].CenterPoint(), pictures[i].CenterPoint());
        ASSERT_EQ(m_page.posted.size(), 1u) << i;
        EXPECT_EQ(m_page.posted[0].first, static_cast<UINT>(WM_DOCTOR_COMPARE_OPEN_DETAIL));
        // The goods travels in wParam and the tab code in lParam.
        EXPECT_EQ(m_page.posted[0].second.first, share);
        EXPECT_EQ(m_page.posted[0].second.second, codes[i]);
    }
    // A press inside and a release outside: nothing; a release without a press: nothing.
    m_page.posted.clear();
    Click(*block, pictures[0].CenterPoint(), CPoint(295, 215));
    // This release lands on the picture after a press there that was let go elsewhere. It would
    // open the page if the block still remembered that press.
    block->LButtonUp(0, pictures[0].CenterPoint());
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(m_page.posted.empty());

    // Without the picture the rows sit as for a 50-pixel frame, 104 wide.
    block->SetRatingImage(nullptr);
    Paint(*block);
    const CRect& s1 = block->GetSection(0);
    // The frame is centred in the first section. That section is at least 56 high, so the offset
    // is at least (56 - 50) / 2 = 3.
    const int off = (s1.Height() - 50) / 2;
    EXPECT_EQ(block->GetHitRect(CBlockDoctorCompare::kHitPicture),
              CRect(5, s1.top + off, 109, s1.top + off + 50));
    // The score row takes the upper half of the 50-pixel frame.
    EXPECT_EQ(block->GetScoreRect().Height(), 25);
    EXPECT_EQ(block->GetScoreRect().top, s1.top + off);
}

TEST_F(SideBlocksTest, SummaryOfAGoodsOutsideTheASharesOpensNothing)
{
    ASSERT_NE(m_dwHongKong, 0u);
    auto block = Make<CBlockDoctorCompare>(CRect(0, 0, 300, 220), {{"show_no_data", "0"}});
    block->SetGoods(m_shares[0]);
    Paint(*block);
    // A copy, because the block's own rectangle is emptied once the Hong Kong goods is painted.
    // The click below needs the old place.
    const CRect old = block->GetHitRect(CBlockDoctorCompare::kHitPicture);
    ASSERT_FALSE(old.IsRectEmpty());
    block->SetGoods(m_dwHongKong);
    Paint(*block);
    // The picture's old place no longer opens the doctor page.
    for (int i = 0; i < CBlockDoctorCompare::kHitCount; ++i)
        EXPECT_TRUE(block->GetHitRect(CBlockDoctorCompare::Hit(i)).IsRectEmpty()) << i;
    m_page.posted.clear();
    Click(*block, old.CenterPoint(), old.CenterPoint());
    EXPECT_TRUE(m_page.posted.empty());
}

TEST_F(SideBlocksTest, SummaryPaintsScoresAndNetBuyingOrOnlyTheTitle)
{
    const DWORD share = m_shares[0];
    CGoods* g = GetGoodsTable()->GetGoods(share, FALSE);
    ASSERT_NE(g, nullptr);
    // The goods holds scores as plain numbers and the summary reads them times 100, so 10.0 is
    // drawn as "10.0分" and 0.05, which is 5, as "0.0分".
    g->m_pdScore[6] = 10.0; // stock trend: 1000
    g->m_pdScore[5] = 0.05; // quality: 5
    auto block = Make<CBlockDoctorCompare>(CRect(0, 0, 300, 220));
    block->SetGoods(share);
    std::vector<pelvar::DrawCall> calls = DrawnTexts(*block);
    std::vector<std::string> texts = TextsOf(calls);
    // Each text only has to occur somewhere among those drawn. "0元" does because no connection was
    // made and the net-buy amounts are still zero.
    for (const char* text : {"诊股评级", "走势:", "10.0分", "质地:", "0.0分", "机构进出",
                             "机构当日净买", "机构5日净买", "0元"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
    for (const pelvar::DrawCall& call : calls)
    {
        if (call.text == "10.0分")
        {
            EXPECT_EQ(call.color, CResourceManager::getInstance()->GetAppColor("color_ex21"));
        }
        else if (call.text == "0元")
        {
            EXPECT_EQ(call.color, GetSkinColor("equal"));
        }
    }

    // A Hong Kong stock: the title strip, and the notice only with "show_no_data".
    ASSERT_NE(m_dwHongKong, 0u);
    // The lists are compared whole, so a score or net-buy text drawn for the Hong Kong stock would
    // fail the test in both rounds.
    for (const char* pszNoData : {"0", "1"})
    {
        auto other =
            Make<CBlockDoctorCompare>(CRect(0, 0, 300, 220), {{"show_no_data", pszNoData}});
        other->SetGoods(m_dwHongKong);
        std::vector<std::string> expected = {"诊股评级"};
        if (pszNoData[0] == '1')
            expected.push_back("诊股功能只针对A股个股");
        EXPECT_EQ(TextsOf(DrawnTexts(*other)), expected) << pszNoData;
    }
}

TEST_F(SideBlocksTest, SummaryDocumentsFillThePrefixedTexts)
{
    const DWORD share = m_shares[1];
    auto block = Make<CBlockDoctorCompare>(CRect(0, 0, 300, 220));
    block->SetGoods(share);
    // The connection comes after SetGoods, so the first request of the block went nowhere.
    // _RequestData below asks again, now with a link.
    Connect();
    // The quote reply's reader writes the goods' diagnosis price and then tells the block, in one
    // go: a price no reply carries shows when it has come. The block's net-buy rows are there
    // (zeros) from the request on, so their number says nothing of the reply.
    CGoods* g = GetGoodsTable()->GetGoods(share, FALSE);
    ASSERT_NE(g, nullptr);
    // A mark for the wait further down: the quote reply overwrites it, and any other value means
    // that the reply has been read.
    g->m_nDoctorPrice = -1;
    block->_RequestData();
    ASSERT_NE(block->GetPendingDocuments(), nullptr);
    // The trend title and the left text do not come from the same document, so the wait is for
    // both.
    ASSERT_TRUE(pelvar::PumpUntil(
        [&] { return !block->GetTrendTitle().IsEmpty() && block->GetLeftText().GetLength() > 5; }));
    CString strLess, strMore, strNew, strQuit;
    // The expected parts come from running the same parser on the server's document. What is
    // tested is therefore which part goes to which text and the prefix put before it.
    ASSERT_EQ(ParseIndustryCompare(m_pDoctor->DocumentText(share, 10000).c_str(), strLess, strMore,
                                   strNew, strQuit),
              0);
    EXPECT_EQ(block->GetReducedText(), "减持 " + strLess);
    EXPECT_EQ(block->GetAddedText(), "增持 " + strMore);
    EXPECT_EQ(block->GetNewText(), "新进 " + strNew);
    EXPECT_EQ(block->GetLeftText(), "退出 " + strQuit);
    // The quote reply fills the four net-buy amounts from the goods.
    ASSERT_TRUE(pelvar::PumpUntil([&] { return g->m_nDoctorPrice != -1; }));
    const INT64 nToday = g->GetValue(FIELD_MAINNET);
    // The block's list is today, five days and two further spans. The goods holds those last two
    // without today's amount, so today is added to each.
    EXPECT_EQ(block->GetNetBuy(), (std::vector<INT64>{nToday, g->GetValue(FIELD_MAINNET5),
                                                      nToday + g->m_pxDoctorNetBuy[0].GetValue(),
                                                      nToday + g->m_pxDoctorNetBuy[1].GetValue()}));
    // With zero here the last entry would equal today's amount, and the comparison above would not
    // show that the sum is formed.
    EXPECT_NE(g->m_pxDoctorNetBuy[1].GetValue(), 0);

    // A document of another goods or one that does not parse changes nothing.
    const CString strLeft = block->GetLeftText();
    // The first call has another goods' id and the second the right id with unreadable content, so
    // each is turned away for a reason of its own.
    block->ShowDocument(m_shares[2], "{}", 10000);
    block->ShowDocument(share, "not a document", 40000);
    EXPECT_EQ(block->GetLeftText(), strLeft);
    EXPECT_FALSE(block->GetTrendTitle().IsEmpty());
}

// ---------------------------------------------------------------------------------------------
// The fundamentals panel

TEST_F(SideBlocksTest, PanelFormatsAmountsWithUnits)
{
    // Up to 99999 the number stands alone. Above that 万 counts ten thousands with one decimal,
    // which large values drop: 123456 is 12.3456 and reads 12.3, 999960 is 99.996 and reads 100.0,
    // 56789012 is 5678.9 and reads 5679. A negative value reads like its positive one with a minus
    // sign.
    const struct
    {
        INT64 value;
        const char* number;
        const char* unit;
    } cases[] = {
        {0, "0", ""},
        {99999, "99999", ""},
        {-99999, "-99999", ""},
        {123456, "12.3", "万"},
        {999960, "100.0", "万"},
        {1234567, "123.5", "万"},
        {56789012, "5679", "万"},
        {-56789012, "-5679", "万"},
        {123456789, "1.2", "亿"},
        {2345678901LL, "23.4", "亿"},
        {98765432109LL, "987.7", "亿"},
        {123456789012LL, "1235", "亿"},
    };
    for (const auto& c : cases)
    {
        CString strNumber, strUnit;
        CBlockJBM_X2::FormatWithUnit(c.value, strNumber, strUnit);
        EXPECT_EQ(strNumber, CString(c.number)) << c.value;
        EXPECT_EQ(strUnit, CString(c.unit)) << c.value;
    }
}

TEST_F(SideBlocksTest, PanelValuesAndTheirColours)
{
    const DWORD share = m_shares[0];
    CGoods* g = Goods(share);
    ASSERT_NE(g, nullptr);
    // Field numbers in the table below are 1000 plus the index in m_pxItems, so item 0 is field
    // 1000 and item 37 is field 1037.
    g->m_jbm.m_pxItems[0] = 2345678901LL; // total shares, format type 23
    g->m_jbm.m_pxItems[26] = -56789012;   // net profit, format type 25
    g->m_jbm.m_pxItems[36] = 123456;      // shareholders
    g->m_jbm.m_pxItems[37] = 86490000;    // average holding: 8,649 shares, stored times 10,000
    auto block = Make<CBlockJBM_X2>(CRect(0, 0, 300, 200));
    block->SetGoods(share);
    // The profit of 0.1234 is a fraction and becomes 12.34%. A revenue growth of "0" reads as no
    // value, just like an empty text.
    block->ShowDocument(GrowthDocument("0", "", "0.1234"), share);
    EXPECT_EQ(block->GetProfitGrowthText(), CString("12.34%"));
    EXPECT_EQ(block->GetRevenueGrowthText(), CString(" — "));
    EXPECT_EQ(block->GetCashFlowText(), CString(" — "));
    // ValueText gives the form that is drawn, which differs from the stored text: 12.34% is
    // shortened to 12.3%, and the empty cash flow reads "0.000元/股" where the getter gives a dash.
    // Field 1020 was not set by this test and shows the dash.
    const struct
    {
        int field;
        const char* text;
        const char* colour;
    } cases[] = {
        {1000, "23.4亿股", "volume"},
        {1026, "-5679万元", "fall"},
        {1036, "12.3万户", "volume"},
        {1037, "8649股", "volume"},
        {CBlockJBM_X2::kProfitGrowth, "12.3%", "rise"},
        {CBlockJBM_X2::kRevenueGrowth, "—", "equal"},
        {CBlockJBM_X2::kCashFlow, "0.000元/股", "not_main_theme_text"},
        {1020, "—", "equal"},
    };
    for (const auto& c : cases)
    {
        CString strText;
        // Receives the name of a colour and not a colour value, which is why it is compared as a
        // string.
        const char* pszColour = nullptr;
        block->ValueText(c.field, strText, pszColour);
        EXPECT_EQ(strText, CString(c.text)) << c.field;
        EXPECT_STREQ(pszColour, c.colour) << c.field;
    }
    // A document that does not parse leaves the texts.
    block->ShowDocument("no document", share);
    EXPECT_EQ(block->GetProfitGrowthText(), CString("12.34%"));
    // A value written as a percentage is one already.
    block->ShowDocument(GrowthDocument("-3.5%", "0.42", "12.29%"), share);
    EXPECT_EQ(block->GetProfitGrowthText(), CString("12.29%"));
    EXPECT_EQ(block->GetRevenueGrowthText(), CString("-3.50%"));
    CString strText;
    const char* pszColour = nullptr;
    block->ValueText(CBlockJBM_X2::kRevenueGrowth, strText, pszColour);
    // The stored text has two decimals, "-3.50%", and the drawn one has one. The minus sign turns
    // the colour to "fall".
    EXPECT_EQ(strText, CString("-3.5%"));
    EXPECT_STREQ(pszColour, "fall");
    // Nothing is checked after this; the paint just has to get through with these values set.
    Paint(*block);
}

TEST_F(SideBlocksTest, PanelItemNamesHaveHelpBubbles)
{
    // The program's prompt file, signed into the program folder as the build signs it.
    std::filesystem::create_directories(m_dir.path() / "help");
    std::filesystem::copy_file(PELVAR_SOURCE_DIR "data/help/prompt.xml",
                               m_dir.path() / "help" / "prompt.xdat");
    // The copy must be signed before it is read. GetAppPath points at the temporary folder, so the
    // file in the source tree stays as it is.
    ASSERT_TRUE(SignXdatFile(GetAppPath() + "help\\prompt.xdat"));
    const CString strPath = GetPromptFilePath();
    // The displayed item name is also the key into the prompt file, down to the spaces inside a
    // name such as "市 盈 率". Renaming an item therefore means renaming its entry in that file too.
    for (const CBlockJBM_X2::Item& item : CBlockJBM_X2::kItems)
    {
        CString strTitle, strContent;
        EXPECT_TRUE(ReadPromptEntry(item.pszName, strPath, strTitle, strContent)) << item.pszName;
    }
}

TEST_F(SideBlocksTest, PanelNamesShowTheirBubblesAndTheBlockTakesOnlyItsOwnAway)
{
    const CRect rc(0, 0, 300, 210);
    auto block = Make<CBlockJBM_X2>(rc);
    block->SetGoods(m_shares[0]);
    Paint(*block);
    // The set is shared through a static pointer and does not belong to the block under test.
    CFloatTipSet* pSet = CFloatTipSet::Instance;
    ASSERT_NE(pSet, nullptr);
    // Over the name of "市 盈 率" its bubble is made, keyed by the name; over a value none.
    const CRect rcName = CBlockJBM_X2::NameArea(rc, 1);
    block->MouseMove(0, rcName.CenterPoint());
    EXPECT_NE(pSet->Find(block.get(), "市 盈 率", nullptr), nullptr);
    // The count is taken with the bubble already there, so the move over the value must add
    // nothing to it.
    const int nCount = pSet->GetCount();
    // 100 pixels right of the name's left edge is well past its 50-pixel width and so over the
    // value.
    block->MouseMove(0, CPoint(rcName.left + 100, rcName.CenterPoint().y));
    EXPECT_EQ(pSet->GetCount(), nCount);
    // The name areas are 50 pixels wide and a twelfth of the block high.
    EXPECT_EQ(rcName.Width(), 50);
    // Integer division: 210 / 12 is 17 and not 17.5.
    EXPECT_EQ(rcName.Height(), 210 / 12);
    // A block that goes takes its bubbles with it, not the set.
    CBlockJBM_X2* pGone = block.get();
    block.reset();
    EXPECT_EQ(CFloatTipSet::Instance, pSet);
    EXPECT_EQ(pSet->Find(pGone, "市 盈 率", nullptr), nullptr);
}

TEST_F(SideBlocksTest, PanelReadsTheStoreFirstAndAsksOnceOnAMiss)
{
    doctorstore::ScopedStore store;
    ASSERT_TRUE(store.Opened());
    const DWORD stored = m_shares[0], missing = m_shares[1];
    // Only the first share gets a stored document, so the two shares take the two different paths,
    // store and server.
    ASSERT_EQ(doctorstore::WriteDocument(doctorstore::MakeDocument(
                  static_cast<INT32>(stored), 10000, GrowthDocument("0.2", "1.5", "0.05"))),
              0);
    // The link is up before either share is set. No request for the stored share then means that
    // the store answered, not that there was no way to ask.
    Connect();
    auto block = Make<CBlockJBM_X2>(CRect(0, 0, 300, 200));
    block->SetGoods(stored);
    EXPECT_EQ(block->GetProfitGrowthText(), CString("5.00%"));
    EXPECT_EQ(block->GetCashFlowText(), CString("1.5"));
    EXPECT_EQ(block->GetPendingRequest(), nullptr);
    EXPECT_EQ(block->GetRequestCount(), 0);

    // A miss asks the server once, however often the block is asked to request.
    block->SetGoods(missing);
    EXPECT_EQ(block->GetProfitGrowthText(), CString(" — "));
    ASSERT_NE(block->GetPendingRequest(), nullptr);
    // Asking again and painting while the first request is pending must not raise the count above
    // 1.
    block->_RequestData();
    Paint(*block);
    EXPECT_EQ(block->GetRequestCount(), 1);
    CString strRevenue, strCash, strProfit;
    ASSERT_EQ(ParseGrowthItems(m_pDoctor->DocumentText(missing, 10000).c_str(), strRevenue, strCash,
                               strProfit),
              0);
    // The placeholder is the sign that nothing has arrived yet, so the wait ends when the text
    // differs from it.
    ASSERT_TRUE(pelvar::PumpUntil([&] { return block->GetProfitGrowthText() != " — "; }));
    // The server writes the growth as a percentage ("26.88%").
    ASSERT_EQ(strProfit.Right(1), CString("%"));
    CString strExpected;
    // atof stops at the percent sign, so "26.88%" gives 26.88 and is formatted back with two
    // decimals. Scaling by 100, as for a plain fraction, would be wrong here.
    strExpected.Format("%.2f%%", std::atof(strProfit.GetString()));
    EXPECT_EQ(block->GetProfitGrowthText(), strExpected);
}

TEST_F(SideBlocksTest, PanelDropsThePreviousStocksFiguresOnAGoodsChange)
{
    // No store and no link: the new stock's figures read " — ", not the previous ones.
    const DWORD first = m_shares[0], second = m_shares[1];
    auto block = Make<CBlockJBM_X2>(CRect(0, 0, 300, 200));
    block->SetGoods(first);
    block->ShowDocument(GrowthDocument("0.3", "2.25", "0.1"), first);
    // Makes sure the first stock's figures were really shown; otherwise the dashes after the
    // change would prove nothing.
    ASSERT_EQ(block->GetCashFlowText(), CString("2.25"));
    block->SetGoods(second);
    EXPECT_EQ(block->GetProfitGrowthText(), CString(" — "));
    EXPECT_EQ(block->GetRevenueGrowthText(), CString(" — "));
    EXPECT_EQ(block->GetCashFlowText(), CString(" — "));
    // A late reply for the first stock is not shown as the second's.
    block->ShowDocument(GrowthDocument("0.3", "2.25", "0.1"), first);
    EXPECT_EQ(block->GetCashFlowText(), CString(" — "));
}

TEST_F(SideBlocksTest, PanelGroupLabelsOpenTheirSections)
{
    const DWORD chinext = m_shares[0];
    CGoods* g = Goods(chinext);
    ASSERT_NE(g, nullptr);
    auto block = Make<CBlockJBM_X2>(CRect(0, 0, 300, 210));
    block->SetGoods(chinext);
    Paint(*block);
    // With category 0x10000000 the groups 0, 1 and 2 ask for sections 2, 4 and 7. With 0x2 group 2
    // asks for 10 instead, so the code depends on the category as well as on the label.
    const struct
    {
        DWORD category;
        int group;
        LPARAM code;
    } cases[] = {{0x10000000, 2, 7}, {0x10000000, 0, 2}, {0x10000000, 1, 4}, {0x2, 2, 10}};
    for (const auto& c : cases)
    {
        // Written to the goods in the table after the block was given it, so the block has to look
        // at the category when it is clicked.
        g->m_dwCategory = c.category;
        m_page.posted.clear();
        const CPoint pt = block->GetGroupLabel(c.group).CenterPoint();
        Click(*block, pt, pt);
        ASSERT_EQ(m_page.posted.size(), 1u) << c.group;
        EXPECT_EQ(m_page.posted[0].first, 3082u);
        EXPECT_EQ(m_page.posted[0].second.first, chinext);
        EXPECT_EQ(m_page.posted[0].second.second, c.code);
    }
    // A fund of either market opens nothing.
    const std::pair<signed char, DWORD> funds[] = {{1, 0x1000}, {1, 0x20000000}, {0, 8}};
    // The market of the table's goods is changed in the loop, so it is kept here and put back
    // afterwards.
    const signed char market = g->m_cMarket;
    // Which category bit marks a fund depends on the market: 0x1000 or 0x20000000 on market 1, and
    // 8 on market 0. The label is still there to be clicked, but the click posts nothing.
    for (const auto& [m, mask] : funds)
    {
        g->m_cMarket = m;
        g->m_dwCategory = mask;
        EXPECT_FALSE(block->CanOpenSection()) << mask;
        m_page.posted.clear();
        const CPoint pt = block->GetGroupLabel(2).CenterPoint();
        Click(*block, pt, pt);
        EXPECT_TRUE(m_page.posted.empty()) << mask;
    }
    g->m_cMarket = market;
    // A goods the table lacks: nothing clickable.
    block->SetGoods(999999);
    EXPECT_FALSE(block->CanOpenSection());
}

// ---------------------------------------------------------------------------------------------
// The basic financials

TEST_F(SideBlocksTest, FinancialsDocumentTexts)
{
    const DWORD share = m_shares[0];
    auto block = Make<CBlockJBMCompare>(CRect(0, 0, 260, 240));
    block->SetGoods(share);
    // Nothing has supplied a document yet, so both texts start as the placeholder.
    EXPECT_EQ(block->GetProfitGrowthText(), CString("---"));
    EXPECT_EQ(block->GetCashFlowText(), CString("---"));
    // Profit growth without a percent sign is a fraction, so 0.05 becomes 5.00%, the same as "5%";
    // text that is no number counts as 0. Cash flow is passed through as written, and only an
    // empty one becomes "---".
    const struct
    {
        const char* profit;
        const char* cash;
        const char* profitText;
        const char* cashText;
    } cases[] = {
        {"0.05", "0.75", "5.00%", "0.75"}, {"abc", "", "0.00%", "---"},
        {"0", "-1.2", "0.00%", "-1.2"},    {"-0.125", "3", "-12.50%", "3"},
        {"5%", "0.1", "5.00%", "0.1"},     {"-12.29%", "0.1", "-12.29%", "0.1"},
    };
    for (const auto& c : cases)
    {
        block->ShowDocument(share, GrowthDocument("0.1", c.cash, c.profit));
        EXPECT_EQ(block->GetProfitGrowthText(), CString(c.profitText)) << c.profit;
        EXPECT_EQ(block->GetCashFlowText(), CString(c.cashText)) << c.cash;
        CString strText, strUnit;
        COLORREF clr = 0;
        // Rows 1 and 9 show the two document texts, so RowValue has to agree with the getters for
        // them.
        block->RowValue(1, strText, strUnit, clr);
        EXPECT_EQ(strText, CString(c.profitText));
        block->RowValue(9, strText, strUnit, clr);
        EXPECT_EQ(strText, CString(c.cashText));
    }
    // Another goods' document or one that does not parse changes nothing.
    block->ShowDocument(m_shares[1], GrowthDocument("0.1", "9", "0.9"));
    // The previous case left "-12.29%", and both rejected documents must leave it standing.
    block->ShowDocument(share, "no document");
    EXPECT_EQ(block->GetProfitGrowthText(), CString("-12.29%"));
    // A goods change reads "---" until the new document.
    block->SetGoods(m_shares[1]);
    EXPECT_EQ(block->GetProfitGrowthText(), CString("---"));
    EXPECT_EQ(block->GetCashFlowText(), CString("---"));
}

TEST_F(SideBlocksTest, FinancialsRowsAndLabels)
{
    const DWORD share = m_shares[0];
    auto block = Make<CBlockJBMCompare>(CRect(0, 0, 260, 240));
    block->SetGoods(share);
    // Most rows checked here take their label from the field vocabulary; rows 1 and 9 have fixed
    // labels because their values come from the document.
    EXPECT_EQ(block->RowLabel(0), GetFieldName(-161));
    EXPECT_EQ(block->RowLabel(1), CString("净利增长率%"));
    EXPECT_EQ(block->RowLabel(3), GetFieldName(1000));
    EXPECT_EQ(block->RowLabel(9), CString("每股现金流"));
    // Field rows read as the field vocabulary has them.
    CString strText, strUnit, strExpected, strExpectedUnit;
    COLORREF clr = 0, clrExpected = 0;
    block->RowValue(3, strText, strUnit, clr);
    // The expected text and unit come from the field function itself, so the test holds whatever
    // value the market gave this goods.
    GetFieldText(Goods(share), 1000, strExpected, strExpectedUnit, clrExpected);
    EXPECT_EQ(strText, strExpected);
    EXPECT_EQ(strUnit, strExpectedUnit);
    // A goods the table lacks shows "---" in black.
    block->SetGoods(999999);
    block->RowValue(3, strText, strUnit, clr);
    EXPECT_EQ(strText, CString("---"));
    EXPECT_EQ(clr, 0u);

    // Rows stop above the bottom; lower than the title and 20 pixels: the title only.
    const CRect rcClient(0, 0, 260, 150);
    const int th = block->TitleRect(rcClient).Height();
    ASSERT_GT(th, 0);
    const int n = block->VisibleRows(rcClient);
    ASSERT_LT(n, 10);
    // Rows are 20 high but start 18 apart. With a title of 24, for example, (150 - 24 - 20) / 18 +
    // 1 is 6: the sixth row ends at 24 + 5 * 18 + 20 = 134, and a seventh would end at 152, below
    // the edge.
    EXPECT_EQ(n, (150 - th - 20) / 18 + 1);
    EXPECT_LE(block->RowRect(rcClient, n - 1).bottom, 150);
    EXPECT_GT(block->RowRect(rcClient, n).bottom, 150);
    EXPECT_EQ(block->VisibleRows(CRect(0, 0, 260, th + 19)), 0);
    EXPECT_EQ(block->VisibleRows(CRect(0, 0, 260, th + 20)), 1);
    // The height alone would allow 380 / 18 + 1 = 22 rows, but the block has ten.
    EXPECT_EQ(block->VisibleRows(CRect(0, 0, 260, th + 400)), 10);
    // Without the title picture the title is the whole block and the rows start at its top.
    block->SetTitleImage(nullptr);
    EXPECT_EQ(block->TitleRect(rcClient), rcClient);
    // The rows are inset by 8 pixels on each side of the 260.
    EXPECT_EQ(block->RowRect(rcClient, 0), CRect(8, 0, 252, 20));
}

TEST_F(SideBlocksTest, FinancialsReadTheStoreBeforeAsking)
{
    doctorstore::ScopedStore store;
    ASSERT_TRUE(store.Opened());
    const DWORD stored = m_shares[0], missing = m_shares[1];
    ASSERT_EQ(doctorstore::WriteDocument(doctorstore::MakeDocument(
                  static_cast<INT32>(stored), 10000, GrowthDocument("0.2", "", "0.05"))),
              0);
    Connect();
    auto block = Make<CBlockJBMCompare>(CRect(0, 0, 260, 240));
    block->SetGoods(stored);
    EXPECT_EQ(block->GetProfitGrowthText(), CString("5.00%"));
    EXPECT_EQ(block->GetCashFlowText(), CString("---"));
    // The link is up, so the absence of a request shows that the stored document was enough, even
    // with its cash flow empty.
    EXPECT_EQ(block->GetPendingRequest(), nullptr);
    block->SetGoods(missing);
    ASSERT_NE(block->GetPendingRequest(), nullptr);
    // The second share is not in the store, so its text can only leave "---" through the server's
    // reply.
    ASSERT_TRUE(pelvar::PumpUntil([&] { return block->GetProfitGrowthText() != "---"; }));
    Paint(*block);
}

// ---------------------------------------------------------------------------------------------
// The rating sample

TEST_F(SideBlocksTest, SampleLayoutLeavesTheGraphOutWhenLow)
{
    auto block = Make<CBlockZGZPSample>(CRect(0, 0, 280, 400));
    block->SetGoods(m_shares[0]);
    // The hint's height is taken from the block, and the other expectations are worked out from
    // it.
    const int h3 = block->GetHintRect().Height();
    ASSERT_GT(h3, 0);
    EXPECT_EQ(block->GetHintRect(), CRect(17, 3, 275, 3 + h3));
    // Tall: the comment gets half of what the hint leaves, the graph the rest.
    const int avail = 400 - 12, half = (avail - h3) / 2;
    EXPECT_EQ(block->GetCommentRect(), CRect(17, 6 + h3, 275, 6 + h3 + half));
    EXPECT_EQ(block->GetGraphRect(), CRect(5, 9 + h3 + half, 275, 397));
    EXPECT_EQ(block->GetComment().GetSafeHwnd() != nullptr, true);
    CRect rcWindow;
    block->GetComment().GetWindowRect(&rcWindow);
    // GetWindowRect answers in screen coordinates, while the block's rectangles are in its own, so
    // the result is converted before comparing.
    block->ScreenToClient(&rcWindow);
    EXPECT_EQ(rcWindow, block->GetCommentRect());

    // Less than 106 pixels under the two halves: all the room to the comment, no graph.
    for (int height : {12 + h3 + 2 * 105, 12 + h3 + 60, 100})
    {
        block->SetRect(CRect(0, 0, 280, height));
        const int a = height - 12;
        EXPECT_EQ(block->GetCommentRect().Height(), a - h3) << height;
        EXPECT_TRUE(block->GetGraphRect().IsRectEmpty()) << height;
    }
    // Just enough: the graph keeps its 106 pixels.
    const int height = 12 + h3 + 2 * 106;
    block->SetRect(CRect(0, 0, 280, height));
    EXPECT_EQ(block->GetGraphRect().Height(), 106);
    Paint(*block);
}

TEST_F(SideBlocksTest, SampleOutsideTheASharesShowsNoDataAndStillAsks)
{
    ASSERT_NE(m_dwHongKong, 0u);
    Connect();
    auto block = Make<CBlockZGZPSample>(CRect(0, 0, 280, 400));
    block->SetGoods(m_dwHongKong);
    EXPECT_TRUE(block->IsOutsideAShares());
    // The request goes out for the Hong Kong goods too, although its texts stay hidden.
    EXPECT_NE(block->GetPendingRequest(), nullptr);
    Paint(*block);
    EXPECT_FALSE(block->GetHint().IsWindowVisible());
    EXPECT_FALSE(block->GetComment().IsWindowVisible());

    // An A share: its document fills the two texts and the controls show again.
    const DWORD share = m_shares[2];
    block->SetGoods(share);
    EXPECT_FALSE(block->IsOutsideAShares());
    // The text starts with two spaces, so a length above 2 means that real content has come.
    ASSERT_TRUE(pelvar::PumpUntil([&] { return block->GetHint().m_strText.GetLength() > 2; }));
    CString strSummarize, strHowToDo, strCon, strScore, strIndustry, strTech, strTechTitle,
        strTexture, strTextureTitle;
    ASSERT_EQ(ParseDoctorRating(m_pDoctor->DocumentText(share, 40000).c_str(), strSummarize,
                                strHowToDo, strCon, strScore, strIndustry, strTech, strTechTitle,
                                strTexture, strTextureTitle),
              0);
    // The hint is indented by two spaces and the comment by four; the expected parts come from the
    // same parser run on the server's document.
    EXPECT_EQ(block->GetHint().m_strText, "  " + strHowToDo);
    EXPECT_EQ(block->GetHint().m_strTitle, CString("操作提示"));
    EXPECT_EQ(block->GetComment().m_strText, "    " + strSummarize);
    EXPECT_EQ(block->GetComment().m_strTitle, CString("综合评述"));
    EXPECT_TRUE(block->GetComment().IsWindowVisible());
    // A later document that does not parse leaves them.
    block->ShowDocument("not a document", share, 40000);
    EXPECT_EQ(block->GetHint().m_strText, "  " + strHowToDo);
    Paint(*block);

    // Goods 0 is stored, shows the placeholder and asks nothing new.
    const CDS_DoctorInfoData* pLast = block->GetPendingRequest();
    block->SetGoods(0);
    EXPECT_EQ(block->m_dwGoodsID, 0u);
    EXPECT_TRUE(block->IsOutsideAShares());
    EXPECT_EQ(block->GetPendingRequest(), pLast);
    // A fresh block on goods 0 never asks.
    auto fresh = Make<CBlockZGZPSample>(CRect(0, 0, 280, 400));
    fresh->SetGoods(0);
    EXPECT_TRUE(fresh->IsOutsideAShares());
    // The earlier block still held its old request, so only a new block can show that goods 0 by
    // itself asks for nothing.
    EXPECT_EQ(fresh->GetPendingRequest(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The side columns of the pages

TEST_F(SideBlocksTest, ChartPageSideColumnShowsTheBlocksBesideAReadableChart)
{
    const DWORD share = m_shares[0];
    Connect();
    // The whole sequence runs once per skin, as a skin may change the measures as well as the
    // colours. OpenPage replaces the page each time.
    for (const char* pszSkin : {"blue", "black", "white"})
    {
        SCOPED_TRACE(pszSkin);
        SelectSkin(pszSkin);
        CPage* pPage = OpenPage<CPage>("page_chart", {{"goodsid", IdText(share)}});
        ASSERT_NE(pPage, nullptr);
        // The main window is enlarged together with the page, so the page is not cut off in the
        // screenshots.
        m_main.MoveWindow(0, 0, 1600, 1000);
        pPage->SetRect(CRect(0, 0, 1600, 1000));
        pelvar::ProcessPendingEvents();
        // The market tab: the summary between the order book and the trades.
        auto* pSummary = Block<CBlockDoctorCompare>("doctorcompare");
        ASSERT_NE(pSummary, nullptr);
        EXPECT_TRUE(pSummary->IsWindowVisible());
        EXPECT_EQ(pSummary->m_dwGoodsID, share);
        // Waits for the rating document, so the screenshot shows filled texts.
        ASSERT_TRUE(pelvar::PumpUntil([&] { return !pSummary->GetTrendTitle().IsEmpty(); }));
        Shoot(pPage, std::string("side-blocks-chart-market-") + pszSkin + ".png");
        EXPECT_FALSE(pSummary->GetScoreRect().IsRectEmpty());
        // Today's and the 5-day net buying fit under the summary's institutions.
        EXPECT_EQ(pSummary->NetBuyRows(), 2);
        // The trades keep room for their rows.
        CBlockWnd* pTrades = pPage->GetBlockByName("bargain");
        ASSERT_NE(pTrades, nullptr);
        CRect rcTrades;
        pTrades->GetClientRect(&rcTrades);
        EXPECT_GE(rcTrades.Height(), 250);
        // The chart keeps the page's width less the side column.
        CBlockWnd* pChart = pPage->GetBlockByName("main_dynamic");
        ASSERT_NE(pChart, nullptr);
        CRect rcChart;
        pChart->GetClientRect(&rcChart);
        // Of the 1600 pixels at most 350 may go to everything beside the chart.
        EXPECT_GE(rcChart.Width(), 1250);

        // The diagnosis tab: the fundamentals panel, the basic financials and the rating sample.
        pPage->SendMessage(WM_CHART_INFO_TAB, 0, 608);
        pelvar::ProcessPendingEvents();
        auto* pPanel = Block<CBlockJBM_X2>("jbm");
        auto* pBasics = Block<CBlockJBMCompare>("jbmcompare");
        auto* pSample = Block<CBlockZGZPSample>("zgzpsample");
        // Fatal, because all three blocks are dereferenced from here on.
        ASSERT_TRUE(pPanel && pBasics && pSample);
        for (CBlockWnd* pBlock : std::initializer_list<CBlockWnd*>{pPanel, pBasics, pSample})
        {
            EXPECT_TRUE(pBlock->IsWindowVisible()) << pBlock->GetName();
            EXPECT_EQ(pBlock->m_dwGoodsID, share) << pBlock->GetName();
        }
        // The summary belongs to the market tab and has to give way when the diagnosis tab is
        // chosen.
        EXPECT_FALSE(pSummary->IsWindowVisible());
        ASSERT_TRUE(pelvar::PumpUntil(
            [&]
            {
                // Each block marks missing data in its own way: the panel with " — ", the
                // financials with "---" and the sample with its bare two-space indent. The picture
                // waits until none of them is left.
                return pPanel->GetCashFlowText() != " — " && pBasics->GetCashFlowText() != "---" &&
                       pSample->GetHint().m_strText.GetLength() > 2;
            }));
        Shoot(pPage, std::string("side-blocks-chart-doctor-") + pszSkin + ".png");
        EXPECT_FALSE(pPanel->GetGroupLabel(2).IsRectEmpty());
        CRect rcBasics;
        pBasics->GetClientRect(&rcBasics);
        // The column is high enough for all ten rows, so none is cut off.
        EXPECT_EQ(pBasics->VisibleRows(rcBasics), 10);
        EXPECT_FALSE(pSample->GetGraphRect().IsRectEmpty());
        // Another stock keeps the tab.
        pPage->SetGoods(m_shares[1]);
        pelvar::ProcessPendingEvents();
        // Setting another goods must neither hide the tab's blocks nor leave them on the old
        // goods.
        EXPECT_TRUE(pPanel->IsWindowVisible());
        EXPECT_EQ(pPanel->m_dwGoodsID, m_shares[1]);
    }
}

TEST_F(SideBlocksTest, QuoteListPageShowsTheSummaryOfTheSelectedStock)
{
    const DWORD share = m_shares[1];
    Connect();
    CPage* pPage = OpenPage<CPage>("page_hangqing", {});
    ASSERT_NE(pPage, nullptr);
    m_main.MoveWindow(0, 0, 1600, 1000);
    pPage->SetRect(CRect(0, 0, 1600, 1000));
    // Sent straight to the page as the notice that a stock was selected in the list, so no row has
    // to be clicked.
    pPage->SendMessage(WM_GRID_SELGOODS, share, 0);
    pelvar::ProcessPendingEvents();
    auto* pSummary = Block<CBlockDoctorCompare>("doctorcompare_201");
    ASSERT_NE(pSummary, nullptr);
    EXPECT_TRUE(pSummary->IsWindowVisible());
    EXPECT_EQ(pSummary->m_dwGoodsID, share);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return !pSummary->GetQualityTitle().IsEmpty(); }));
    Shoot(pPage, "side-blocks-hangqing.png");
    // A click on the picture asks the page for the stock doctor.
    const CPoint pt = pSummary->GetHitRect(CBlockDoctorCompare::kHitPicture).CenterPoint();
    // The block's handlers are called directly. Its message then reaches the real page through the
    // queue, and the page turns it into a goto on the main window.
    pSummary->LButtonDown(MK_LBUTTON, pt);
    pSummary->LButtonUp(0, pt);
    pelvar::ProcessPendingEvents();
    ASSERT_FALSE(m_main.gotos.empty());
    EXPECT_EQ(m_main.gotos.back().page, "page_doctordetail");
    // 101 is the code the summary posts for its picture; the page passes it on as the tab id of
    // the detail page.
    EXPECT_EQ(m_main.gotos.back().params["doctordetail_tabid"], CString("101"));
}

} // namespace sideblockstest
