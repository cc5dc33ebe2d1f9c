/*
 * Exercises the stock-diagnosis pages against a test market: the score drawing, the rating block,
 * the title bar and the home lists. The fixture opens a page and hands out its blocks. Tests then
 * either call a block directly with a document text, or connect the quote server and pump events
 * until the answer shows. Ratings and scores live in the global goods table, so a test sets them
 * there before the block reads them. Page changes and usage counts arrive through queued messages,
 * so events have to be processed before they are checked.
 */
#include "app/Registration.h"
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/diagnosis/DoctorData.h"
#include "core/diagnosis/DoctorDocuments.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "diagnosis/blocks/BlockDoctorHome.h"
#include "diagnosis/blocks/BlockDoctorTitleKeyBoard.h"
#include "diagnosis/blocks/BlockDoctorZHPJ.h"
#include "diagnosis/blocks/DoctorScoreGraph.h"
#include "diagnosis/pages/PageDoctor.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqframe/ResourceManager.h"
#include "platform/wqframe/ViewBackgroundPainter.h"
#include "quotes/grid/GridSeams.h"
#include "shell/app/ShellMessages.h"
#include "shell/app/ShellSeams.h"
#include "shell/app/UAClient.h"
#include "shell/pages/PageRegistry.h"
#include "shell/pages/XContext.h"
#include "shell/pages/XPageFactory.h"
#include "testkit/DoctorService.h"
#include "testkit/Market.h"
#include "testkit/QuoteListService.h"
#include "testkit/QuoteServer.h"
#include "tests/core/RequestTestSupport.h"
#include "tests/quotes/QuotesTestSupport.h"
#include "shell/keyboard/KeyBoardData.h"
#include "tests/support/GotoRecorder.h"
#include "tests/support/ProgramSkin.h"
#include "tests/diagnosis/DoctorPagesFixture.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/DlgTxt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace doctorblockstest
{

constexpr DWORD kDate = 20261216;

// Score fields of the six dimensions, as m_pdScore indexes (field -8000 - k is score k).
const int kScoreSlots[doctor::kDimensionCount] = {6, 7, 0, 2, 1, 3};

// The stock doctor pages of the program over the test market, and a quote server with the
// diagnosis and quote-list services when a test connects it.
class DoctorBlocksTest : public doctortest::DoctorPagesFixture
{
protected:
    // Opens the detail page on the tab that holds the rating block and looks the block up by name.
    // The result is null when the page does not open, so callers assert on it before use.
    CBlockDoctorZHPJ* OpenRating(DWORD dwGoodsID)
    {
        if (!OpenPage<CPageDoctorDetail>("page_doctordetail", {{"goodsid", IdText(dwGoodsID)},
                                                               {"doctordetail_tabid", "101"}}))
            return nullptr;
        return Block<CBlockDoctorZHPJ>("doctorzhpj");
    }

    // Takes the scores in dimension order and spreads them through kScoreSlots: the first value
    // lands in m_pdScore[6], the third in m_pdScore[0]. The index is not checked, so pass at most
    // six values. The goods must already be in the table, and the ASSERT leaves only this helper,
    // not the calling test.
    static void SetScores(DWORD id, std::initializer_list<double> scores, int nGrade)
    {
        CGoods* g = GetGoodsTable()->GetGoods(id, FALSE);
        ASSERT_NE(g, nullptr);
        int i = 0;
        for (double d : scores)
            g->m_pdScore[kScoreSlots[i++]] = d;
        g->m_nGrade = nGrade;
    }
};

// ---------------------------------------------------------------------------------------------
// The shared score pieces

TEST_F(DoctorBlocksTest, RatingFrameOfEachLevel)
{
    const DWORD share = m_shares[0];
    // Levels divisible by three take frames 0-3, those with remainder 1 frames 4-7, and those with
    // remainder 2 frames 8-11, the higher level first within each group. So 12 gives 0, 10 gives 4
    // and 11 gives 8. The last three cases lie outside 1-12 or on its edge and fall back to frame
    // 0.
    const std::pair<int, int> cases[] = {{12, 0}, {9, 1},  {6, 2}, {3, 3},  {10, 4},
                                         {7, 5},  {4, 6},  {1, 7}, {11, 8}, {8, 9},
                                         {5, 10}, {2, 11}, {0, 0}, {13, 0}, {-1, 0}};
    for (const auto& [level, frame] : cases)
    {
        // The loop shares its expectations, so the trace names the level that failed.
        SCOPED_TRACE(level);
        GetGoodsTable()->GetGoods(share, FALSE)->m_nGrade = level;
        EXPECT_EQ(GetRatingFrame(share), frame);
        // Frame 0 stands for no level too; only a level of 1-12 is a rating to show.
        EXPECT_EQ(IsRatedGoods(share), level >= 1 && level <= 12);
    }
    EXPECT_EQ(GetRatingFrame(999999), 0);
    EXPECT_FALSE(IsRatedGoods(999999));
    // Scores come back as whole hundredths: 7.56 reads 756 and 5.5 reads 550. Dimension 0 was
    // stored in slot 6 and dimension 5 in slot 3, so these reads also check the slot mapping.
    // Dimensions outside 0-5 read 0.
    SetScores(share, {7.56, 1, 2, 3, 4, 5.5}, 12);
    EXPECT_EQ(GetDimensionScore(0, share), 756);
    EXPECT_EQ(GetDimensionScore(5, share), 550);
    EXPECT_EQ(GetDimensionScore(6, share), 0);
    EXPECT_EQ(GetDimensionScore(-1, share), 0);
    EXPECT_EQ(GetDimensionScore(0, 999999), 0);
}

// A plain window whose painting is recorded and read back pixel by pixel.
class ScoreCanvas
{
public:
    // Recording starts before the DC is fetched and filled, and the first take throws away what
    // the fill recorded. What is taken later therefore comes from the code under test alone.
    ScoreCanvas()
    {
        // Each canvas registers the same class name and ignores the result, because a later canvas
        // can use the class that the first one left registered.
        WNDCLASS wc{};
        wc.lpfnWndProc = ::DefWindowProc;
        wc.lpszClassName = "PelvarScoreCanvas";
        ::RegisterClass(&wc);
        m_hWnd = ::CreateWindowEx(0, "PelvarScoreCanvas", "", WS_POPUP, 0, 0, 500, 240, nullptr,
                                  nullptr, nullptr, nullptr);
        pelvar::StartDrawRecording(m_hWnd);
        m_dc.Attach(::GetDC(m_hWnd));
        // A known colour over the whole client area lets a pixel test tell painted from untouched.
        m_dc.FillSolidRect(0, 0, 500, 240, kBack);
        pelvar::TakeDrawRecording(m_hWnd);
    }
    // The DC is detached before its release, otherwise the destructor of m_dc would delete a
    // handle that was already given back. The window goes last because the DC and the recording
    // both belong to it.
    ~ScoreCanvas()
    {
        ::ReleaseDC(m_hWnd, m_dc.Detach());
        pelvar::StopDrawRecording(m_hWnd);
        ::DestroyWindow(m_hWnd);
    }
    COLORREF Pixel(int x, int y) const { return pelvar::GetWindowPixel(m_hWnd, x, y); }
    // The recorded texts with their rectangles.
    std::vector<pelvar::DrawCall> Texts()
    {
        // This takes the recording out of the window, so call it once after the drawing and keep
        // the result. Calls without text, such as fills, are dropped.
        std::vector<pelvar::DrawCall> out;
        for (const pelvar::DrawCall& c : pelvar::TakeDrawRecording(m_hWnd))
            if (!c.text.empty())
                out.push_back(c);
        return out;
    }

    static constexpr COLORREF kBack = RGB(1, 2, 3);
    HWND m_hWnd = nullptr;
    CDC m_dc;
};

// Works out the layout a second time from the rectangle and the font heights, then compares it
// with the recorded label rectangles and, for the wide graph, with single pixels. A change to the
// drawing formulas has to be made here as well.
TEST_F(DoctorBlocksTest, ScoreBarsDrawEachScoreToScale)
{
    const DWORD share = m_shares[0];
    // Stock trend 7.56, sector trend below zero, company operation full, industry far beyond
    // the scale.
    SetScores(share, {7.56, -0.5, 10.0, 50.0, 0, 2.5}, 5);
    // The layout depends on these two font heights. The asserts below stop the test if a font has
    // no size, since the positions would then prove nothing.
    const int h0 = GetDigitFontSize("smallint").cy;
    const int hn = GetDigitFontSize("normalint").cy;
    ASSERT_GT(h0, 0);
    ASSERT_GT(hn, 0);
    struct Case
    {
        const char* name;
        CRect rect;
    };
    // 420 wide, and 150 wide: below 216 the same formulas put the bars left of the rectangle
    // and over each other.
    const Case cases[] = {{"wide", CRect(40, 10, 460, 210)}, {"narrow", CRect(60, 10, 210, 210)}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScoreCanvas canvas;
        DrawScoreBars(c.rect, &canvas.m_dc, share, doctor::kRatingStyle);
        // The width left after the fixed 216 pixels is shared out as gaps. The wide case has 420 -
        // 216 = 204; the narrow one has 150 - 216 = -66, which turns the gaps negative.
        const int w = c.rect.Width() - 216;
        const int t = c.rect.top + h0 + 8;
        const int b = c.rect.bottom - 8;
        // Two lines of the normal digit font plus one pixel are kept below the bars for the
        // dimension labels.
        const int band = 2 * hn + 1;
        const int areaBottom = b - band - 6;
        // A full score of 10 fills exactly this height, and the other bars are fractions of it.
        const int areaHeight = areaBottom - t;
        const std::vector<pelvar::DrawCall> texts = canvas.Texts();
        // The value labels, each 5 pixels above its bar, centred over the bar's column.
        const struct
        {
            // Labels cut the second decimal instead of rounding, so 7.56 reads 7.5. Scores are
            // held to the scale first: -0.5 reads 0.0 and 50 reads 10.0.
            const char* label;
            // Computed in whole numbers from the score in hundredths, where 1000 is the full
            // scale. The multiplication comes before the division, or each score below 10 would
            // give 0.
            int height;
        } bars[] = {{"7.5", areaHeight * 756 / 1000},
                    {"0.0", 0},
                    {"10.0", areaHeight},
                    {"10.0", areaHeight},
                    {"0.0", 0},
                    {"2.5", areaHeight * 250 / 1000}};
        // Left edge of the first column. Wide: 40 + 204/7 + 204/21 = 40 + 29 + 9 = 78. Narrow: 60
        // - 9 - 3 = 48, which is left of the rectangle.
        int x = c.rect.left + w / 7 + w / 21;
        if (std::string(c.name) == "narrow")
        {
            EXPECT_LT(x, c.rect.left);
        }
        for (int i = 0; i < 6; ++i)
        {
            SCOPED_TRACE(i);
            const int h = bars[i].height;
            bool found = false;
            // The labels 0.0 and 10.0 each occur twice, so a text alone does not identify a bar.
            // The column's left and right edges settle which one is meant.
            for (const pelvar::DrawCall& call : texts)
                if (call.text == bars[i].label && call.rect.left == x && call.rect.right == x + 32)
                {
                    EXPECT_EQ(call.rect.bottom, areaBottom - h - 5);
                    found = true;
                }
            EXPECT_TRUE(found) << bars[i].label;
            // Bars of the wide graph stand apart: their pixels are theirs.
            if (std::string(c.name) == "wide")
            {
                // Middle of the 32 pixel wide column, away from the bar's side edges.
                const int mid = x + 16;
                if (h > 0)
                {
                    // A bar covers the rows from areaBottom - h up to and including areaBottom -
                    // 1, so these two pixels are its lowest and highest row.
                    EXPECT_NE(canvas.Pixel(mid, areaBottom - 1), ScoreCanvas::kBack);
                    EXPECT_NE(canvas.Pixel(mid, areaBottom - h), ScoreCanvas::kBack);
                }
                else
                {
                    // A score of zero must not leave even a thin bar standing on the base line.
                    EXPECT_EQ(canvas.Pixel(mid, areaBottom - 2), ScoreCanvas::kBack);
                }
                // Between the bar and its label stays the background.
                EXPECT_EQ(canvas.Pixel(x + 1, areaBottom - h - 2), ScoreCanvas::kBack);
                // The row directly above the top of the bar catches a bar that is drawn one pixel
                // too high.
                EXPECT_EQ(canvas.Pixel(mid, areaBottom - h - 1), ScoreCanvas::kBack);
            }
            // The step is the column width plus one gap: 32 + 29 = 61 in the wide case. In the
            // narrow case it is 32 - 9 = 23, less than a column, which is why the bars overlap
            // there.
            x += 32 + w / 7;
        }
        // The scale and the labels of the first dimension.
        bool b10 = false, b0 = false, label = false;
        for (const pelvar::DrawCall& call : texts)
        {
            // The flags gather over the whole recording, so the order of the drawing calls does
            // not matter. Both ends of the scale start 21 pixels inside the right edge.
            b10 |= call.text == "10" && call.rect.left == c.rect.right - 21;
            b0 |= call.text == "0" && call.rect.left == c.rect.right - 21;
            label |= call.text == "个股";
        }
        EXPECT_TRUE(b10 && b0 && label);
    }
}

// ---------------------------------------------------------------------------------------------
// The comprehensive rating block

TEST_F(DoctorBlocksTest, RatingBlockShowsLoadingThenTheDocument)
{
    const DWORD share = m_shares[1];
    // Grade 7 decides two later checks: rating frame 5 and the encouraging verdict word.
    SetScores(share, {5, 6, 7, 8, 9, 4}, 7);
    // Without a connection the loading message stays.
    CBlockDoctorZHPJ* pBlock = OpenRating(share);
    ASSERT_NE(pBlock, nullptr);
    EXPECT_EQ(pBlock->GetControl(CBlockDoctorZHPJ::kVerdict).m_strText,
              CString("诊股数据正在加载..."));
    // The frame comes from the grade in the goods table, so it is right before a document has
    // arrived.
    EXPECT_EQ(pBlock->GetRatingFrameIndex(), 5);
    // The tip is there from the start.
    EXPECT_EQ(pBlock->GetControl(CBlockDoctorZHPJ::kTip).m_strText.Find("使用小贴士"), 0);

    // The reconnect asks again, and the document arrives.
    Connect();
    // Stands in for the login that follows a reconnect. The request has to be pending as soon as
    // the call returns; the pump below then lets the answer in. The hint serves as the signal
    // because it stays empty while the block is loading.
    pBlock->OnAfterLogin(1);
    ASSERT_NE(pBlock->GetPendingRequest(), nullptr);
    ASSERT_TRUE(pelvar::PumpUntil(
        [&] { return !pBlock->GetControl(CBlockDoctorZHPJ::kHint).m_strText.IsEmpty(); }));
    CString strSummarize, strHowToDo, strCon, strScore, strIndustry, strTech, strTechTitle,
        strTexture, strTextureTitle;
    // The expected texts come from running the same parser over the document that the service
    // sends. The checks below therefore cover which text goes to which control, not the parsing
    // itself.
    ASSERT_EQ(ParseDoctorRating(m_pDoctor->DocumentText(share, 40000).c_str(), strSummarize,
                                strHowToDo, strCon, strScore, strIndustry, strTech, strTechTitle,
                                strTexture, strTextureTitle),
              0);
    // The hint is indented by two spaces and the comment by four, while the trend and quality
    // lines are shown exactly as parsed.
    EXPECT_EQ(pBlock->GetControl(CBlockDoctorZHPJ::kHint).m_strText, "  " + strHowToDo);
    EXPECT_EQ(pBlock->GetControl(CBlockDoctorZHPJ::kHint).m_strTitle, CString("操作提示"));
    EXPECT_EQ(pBlock->GetControl(CBlockDoctorZHPJ::kComment).m_strText, "    " + strSummarize);
    EXPECT_EQ(pBlock->GetControl(CBlockDoctorZHPJ::kTrendLines).m_strText, strTech);
    EXPECT_EQ(pBlock->GetControl(CBlockDoctorZHPJ::kQualityLines).m_strText, strTexture);
    EXPECT_EQ(pBlock->GetControl(CBlockDoctorZHPJ::kVerdict).m_strTitle, CString("加油！"));
    EXPECT_EQ(pBlock->GetControl(CBlockDoctorZHPJ::kVerdict).m_strText,
              "评级高于" + strCon + "的股票");
    EXPECT_EQ(pBlock->GetRecord().m_strTechTitle, strTechTitle);
    EXPECT_EQ(pBlock->GetRecord().m_strTextureTitle, strTextureTitle);

    // A late answer for another goods, or of another type, changes nothing.
    pBlock->ShowDocument(m_shares[2], 40000, m_pDoctor->DocumentText(m_shares[2], 40000).c_str());
    // Each of the two calls differs from a valid answer in one point: the first has the wrong
    // goods, this one the wrong type. Both the goods and the type have to match before the block
    // takes a document.
    pBlock->ShowDocument(share, 50000, m_pDoctor->DocumentText(share, 40000).c_str());
    EXPECT_EQ(pBlock->GetControl(CBlockDoctorZHPJ::kComment).m_strText, "    " + strSummarize);

    // The page's goods change asks anew; a goods without a document reads the no-data text.
    m_pDoctor->SetDocument(m_shares[3], 40000, "");
    // The empty document must be in place before this call, because the change of goods sends the
    // request.
    m_pPage->SetGoods(m_shares[3]);
    ASSERT_TRUE(pelvar::PumpUntil(
        [&]
        {
            return pBlock->GetControl(CBlockDoctorZHPJ::kVerdict).m_strText ==
                   CString("该股票暂无诊股数据");
        }));
    // The hint and the headings are cleared too, so that nothing of the previous goods stays
    // beside the no-data text.
    EXPECT_TRUE(pBlock->GetControl(CBlockDoctorZHPJ::kHint).m_strText.IsEmpty());
    EXPECT_TRUE(pBlock->GetRecord().m_strTechTitle.IsEmpty());
    Shoot(m_pPage, "doctor-rating-nodata.png");
}

// Shows one unchanged document under different grades, so a change of the verdict word can come
// only from the goods table.
TEST_F(DoctorBlocksTest, RatingVerdictFollowsTheLevel)
{
    const DWORD share = m_shares[0];
    CBlockDoctorZHPJ* pBlock = OpenRating(share);
    ASSERT_NE(pBlock, nullptr);
    // Fetches the document without a connection. The temporary server and service live until the
    // end of this statement, and only the copied text is kept.
    const std::string text =
        testkit::DoctorService(*std::make_unique<testkit::QuoteServer>(), m_market)
            .DocumentText(share, 40000);
    // The cases sit on the edges of the bands: 1-3 warns, 4-8 encourages, 9-12 congratulates.
    // Level 0, which is no rating, gets the same word as the top band.
    const std::pair<int, const char*> cases[] = {{0, "恭喜！"}, {1, "注意！"}, {3, "注意！"},
                                                 {4, "加油！"}, {8, "加油！"}, {9, "恭喜！"},
                                                 {12, "恭喜！"}};
    for (const auto& [level, word] : cases)
    {
        SCOPED_TRACE(level);
        GetGoodsTable()->GetGoods(share, FALSE)->m_nGrade = level;
        // The grade is read while the document is shown, so the document has to be shown again
        // after each change of level.
        pBlock->ShowDocument(share, 40000, text.c_str());
        EXPECT_EQ(pBlock->GetControl(CBlockDoctorZHPJ::kVerdict).m_strTitle, CString(word));
    }
    // A document that does not parse leaves the controls and empties the headings.
    pBlock->ShowDocument(share, 40000, "not json");
    // The word still standing is the one from level 12, the last case of the loop, while the
    // record behind the headings has been emptied.
    EXPECT_EQ(pBlock->GetControl(CBlockDoctorZHPJ::kVerdict).m_strTitle, CString("恭喜！"));
    EXPECT_TRUE(pBlock->GetRecord().m_strSummarize.IsEmpty());

    // Outside the A shares the block says what it is for, whatever the state.
    ASSERT_NE(m_dwOther, 0u);
    pBlock->SetGoods(m_dwOther);
    // The same text is expected for loading and for no data, so the kind of goods is decided
    // before the state.
    for (BOOL bNoData : {FALSE, TRUE})
    {
        pBlock->ShowStatus(bNoData);
        EXPECT_EQ(pBlock->GetControl(CBlockDoctorZHPJ::kVerdict).m_strText,
                  CString("该功能只针对A股个股！"));
    }
    // A goods the table does not know: no verdict word.
    pBlock->SetGoods(1999999);
    // The document is passed under the id the block now has, so it is not dropped as a late
    // answer, and it is the missing table entry that empties the word.
    pBlock->ShowDocument(1999999, 40000, text.c_str());
    EXPECT_TRUE(pBlock->GetControl(CBlockDoctorZHPJ::kVerdict).m_strTitle.IsEmpty());
}

TEST_F(DoctorBlocksTest, RatingWheelScrollsOnlyAControlShowingItsBar)
{
    const DWORD share = m_shares[0];
    CBlockDoctorZHPJ* pBlock = OpenRating(share);
    ASSERT_NE(pBlock, nullptr);
    CString strLong;
    // Forty lines are more than the comment area can show, which brings up its scroll bar. The
    // trend control gets a single line and stays without one.
    for (int i = 0; i < 40; ++i)
        strLong += "第一行很长的综合评述文字，说明公司的运营情况与行业背景。\n";
    CBlockTextCtrl& comment = pBlock->GetControl(CBlockDoctorZHPJ::kComment);
    comment.SetText(strLong, GetSkinFont("smalltext"), 0, 0, TRUE);
    CBlockTextCtrl& trend = pBlock->GetControl(CBlockDoctorZHPJ::kTrendLines);
    trend.SetText("一行", GetSkinFont("smalltext"), 0, 0, TRUE);
    ASSERT_TRUE(comment.m_bScrollBarShown);
    ASSERT_FALSE(trend.m_bScrollBarShown);
    // The wheel is routed by position, so the centres of the two areas choose the control under
    // test.
    const CPoint inComment = pBlock->GetArea(CBlockDoctorZHPJ::R4).CenterPoint();
    const CPoint inTrend = pBlock->GetArea(CBlockDoctorZHPJ::R6).CenterPoint();
    // One wheel notch is 120, so -240 is two notches down and moves the top line from 0 to 2. The
    // return value tells whether a control used the wheel.
    EXPECT_TRUE(pBlock->HandleMouseWheel(0, -240, inComment));
    EXPECT_EQ(comment.m_nTopLine, 2);
    EXPECT_FALSE(pBlock->HandleMouseWheel(0, -240, inTrend));
    EXPECT_EQ(trend.m_nTopLine, 0);
    EXPECT_FALSE(pBlock->HandleMouseWheel(0, -120, CPoint(1, 1)));
}

// ---------------------------------------------------------------------------------------------
// The title bar

TEST_F(DoctorBlocksTest, TitleBarShowsTheGoodsAndTellsThePageOnce)
{
    // Opened without a goods, so the first SetGoods below is a real change for the title bar.
    auto* pPage = OpenPage<CPageDoctorDetail>("page_doctordetail", {{"doctordetail_tabid", "101"}});
    ASSERT_NE(pPage, nullptr);
    auto* pTitle = Block<CBlockDoctorTitleKeyBoard>("doctortitle");
    ASSERT_NE(pTitle, nullptr);
    // A Shenzhen share: its code keeps its leading zeros.
    DWORD share = 0;
    // Shenzhen ids are the six-digit code plus 1000000, so this finds the first share whose code
    // starts with zeros.
    for (DWORD id : m_shares)
        if (id > 1000000 && share == 0)
            share = id;
    ASSERT_NE(share, 0u);
    CGoods* pGoods = GetGoodsTable()->GetGoods(share, FALSE);
    ASSERT_NE(pGoods, nullptr);
    // Drops what opening the page may have counted, so the counts below belong to the title bar
    // alone.
    m_usage.clear();

    // The result is 1 for a new, a repeated, a zero and an unknown goods alike, so it does not
    // tell whether anything changed.
    EXPECT_EQ(pTitle->SetGoods(share), 1);
    CString strCode;
    // The remainder removes the market part of the id and %06u restores the zeros: 1000003 becomes
    // 000003.
    strCode.Format("%06u ", static_cast<unsigned>(share % 1000000));
    ASSERT_EQ(strCode.Left(2), CString("00"));
    EXPECT_EQ(pTitle->GetEntryText(), strCode + pGoods->GetName());
    CString strEntry;
    pTitle->GetInputBox().m_edit.GetWindowText(strEntry);
    EXPECT_EQ(strEntry, pTitle->GetEntryText());
    // The title bar tells the page by a queued message, so nothing is counted before the events
    // have run.
    pelvar::ProcessPendingEvents();
    // The page took the goods (3600, counted as a goods chosen on the page) once.
    EXPECT_EQ(m_usage, (std::vector<std::pair<int, int>>{{1801, static_cast<int>(share)}}));
    EXPECT_EQ(m_context.GetCurGoodsID(), share);

    // The same goods again: nothing.
    EXPECT_EQ(pTitle->SetGoods(share), 1);
    // Zero means no goods and is ignored like a repeated goods: the count below stays at one.
    EXPECT_EQ(pTitle->SetGoods(0), 1);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_usage.size(), 1u);

    // A goods the table does not know: empty entry, the page is still told.
    EXPECT_EQ(pTitle->SetGoods(1999999), 1);
    EXPECT_TRUE(pTitle->GetEntryText().IsEmpty());
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(m_usage.size(), 2u);
    EXPECT_EQ(m_usage[1], std::make_pair(1801, 1999999));

    // A pick of the wizard arrives as 2070 and is taken as the goods.
    auto* pPick = new InputResult_t;
    // The pick travels as a heap pointer in the message's first parameter, and the test does not
    // touch or free it after sending.
    pPick->nType = 3;
    pPick->dwGoodsID = m_shares[2];
    pTitle->SendMessage(WM_PELVAR_KEYBOARDPICK, reinterpret_cast<WPARAM>(pPick), 0);
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_context.GetCurGoodsID(), m_shares[2]);
    // The start button without a wizard list does nothing.
    const size_t nGotos = m_main.gotos.size();
    const RECT rcBegin = pTitle->GetButton(CBlockDoctorTitleKeyBoard::kBeginTest).GetRect();
    // A click is a press and a release at the same point, here three pixels inside the button's
    // corner.
    pTitle->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rcBegin.left + 3, rcBegin.top + 3));
    pTitle->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(rcBegin.left + 3, rcBegin.top + 3));
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(m_context.GetCurGoodsID(), m_shares[2]);
    EXPECT_EQ(m_main.gotos.size(), nGotos);

    // Two quick goods changes of the page leave it on the second: the bar tells the page
    // nothing that the page showed it.
    m_usage.clear();
    // No events run between the two changes. If the bar reported back what the page had just set,
    // a late message for the first goods could pull the page off the second.
    pPage->SetGoods(m_shares[3]);
    pPage->SetGoods(m_shares[4]);
    // Several rounds are run because handling one message can queue another, and an echo might
    // only appear then.
    for (int i = 0; i < 5; ++i)
        pelvar::ProcessPendingEvents();
    MSG msg;
    // Looks for a notice still waiting in the page's queue, without removing it. The usage count
    // checked below covers notices that were already handled.
    EXPECT_FALSE(::PeekMessage(&msg, pPage->GetSafeHwnd(), WM_DOCTOR_SWITCH_GOODS,
                               WM_DOCTOR_SWITCH_GOODS, PM_NOREMOVE));
    EXPECT_EQ(m_context.GetCurGoodsID(), m_shares[4]);
    // The name follows the code in the entry, so its position must be above zero; -1 would mean
    // that it is missing.
    EXPECT_GT(pTitle->GetEntryText().Find(m_market.Find(m_shares[4])->name.c_str()), 0);
    EXPECT_TRUE(m_usage.empty());

    // Back to quotes opens the goods' chart; back home the doctor home page.
    for (CBlockDoctorTitleKeyBoard::Button n :
         {CBlockDoctorTitleKeyBoard::kBackToQuotes, CBlockDoctorTitleKeyBoard::kBackToHome})
    {
        // The buttons are clicked in the order of the list above, so the first recorded jump
        // belongs to the quotes button and the second to the home button.
        const RECT rc = pTitle->GetButton(n).GetRect();
        const CPoint pt(rc.left + 3, rc.top + 3);
        pTitle->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        pTitle->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    }
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(m_main.gotos.size(), 2u);
    EXPECT_EQ(m_main.gotos[0].page, CString("page_chart"));
    EXPECT_EQ(m_main.gotos[0].params, (PageParamMap{{"goodsid", IdText(m_shares[4])}}));
    EXPECT_EQ(m_main.gotos[1].page, CString("page_doctorhome"));
    EXPECT_TRUE(m_main.gotos[1].params.empty());
}

// ---------------------------------------------------------------------------------------------
// The home block and its lists

std::string HomeEntry(const CString& code, const char* name, const char* change, const char* value,
                      const char* extra = nullptr)
{
    // Builds one list member as JSON. Nothing is escaped, so the arguments must not contain quotes
    // or backslashes. A given extra becomes one more key with the value 1, as used for the Fifth
    // mark.
    std::string s = std::string("{\"Change\":\"") + change + "\",\"SecuCode\":\"" +
                    code.GetString() + "\",\"SecuName\":\"" + name + "\",\"Value\":\"" + value +
                    "\"";
    if (extra)
        s += std::string(",\"") + extra + "\":\"1\"";
    return s + "}";
}

TEST_F(DoctorBlocksTest, ListsTakeSixRowsOfTheirKind)
{
    CBlockDoctorGrid grid;
    // A Shenzhen and a Shanghai share of the market, by the codes the document gives.
    DWORD sz = 0, sh = 0;
    for (DWORD id : m_shares)
    {
        // The reference picks the slot for the id's market, and the zero test keeps the first
        // share found for each.
        DWORD& slot = id > 1000000 ? sz : sh;
        if (slot == 0)
            slot = id;
    }
    ASSERT_TRUE(sz != 0 && sh != 0);
    CString strSz, strSh;
    strSz.Format("%06u", static_cast<unsigned>(sz % 1000000));
    strSh.Format("%06u", static_cast<unsigned>(sh));
    GetGoodsTable()->GetGoods(sz, FALSE)->m_nGrade = 9;
    // Three bytes include the terminating zero. Only this share gets a rating text, which
    // separates the two sources of the total score below.
    memcpy(GetGoodsTable()->GetGoods(sz, FALSE)->m_szRating, "B+", 3);
    std::string data;
    // Nine members are offered so that the limit of six rows shows. The first two carry real codes
    // of the test market and the rest repeat 000003.
    for (int i = 0; i < 9; ++i)
        data += std::string(i ? "," : "") + HomeEntry(i == 0   ? strSz
                                                      : i == 1 ? strSh
                                                               : "000003",
                                                      "名称", "3~5", "12");
    // This entry goes into the first group of the document, so a list that took the first group
    // instead of the one of its own type would show it.
    const std::string other = HomeEntry("000009", "别的", "1~2", "9");
    const std::string doc = "{\"root\":[{\"item\":[{\"type\":\"MostHot\",\"group\":[{\"data\":[" +
                            other + "]}]},{\"type\":\"RisenTexture\",\"group\":[{\"data\":[" +
                            data + "]}]},{\"type\":\"MedicalStar\",\"group\":[{\"data\":[" +
                            HomeEntry(strSz, "甲", "1~2", "88.5") + "," +
                            HomeEntry(strSh, "乙", "1~2", "77", "Fifth") + "," + "null," +
                            HomeEntry("999998", "丙", "1~2", "66") + "]}]}]}]}";

    // The second argument is the kind of list: 0 reads RisenTexture, 1 reads MedicalStar and 2
    // reads MostHot.
    grid.CreateList(&m_main, 0);
    grid.LoadRows(doc.c_str());
    ASSERT_EQ(grid.GetRowCount(), 6);
    // The lists turn codes back into ids: a Shenzhen code gets 1000000 added, a Shanghai code
    // stays as it is, and 000003 becomes 1000003.
    EXPECT_EQ(grid.GetRow(0).m_dwGoodsID, sz);
    EXPECT_EQ(grid.GetRow(1).m_dwGoodsID, sh);
    EXPECT_EQ(grid.GetRow(2).m_dwGoodsID, 1000003u);
    EXPECT_EQ(grid.GetRow(0).m_strScoreChange, CString("3~5"));
    EXPECT_EQ(grid.GetRow(0).m_strChange, CString("+0.0%"));

    CBlockDoctorGrid stars;
    stars.CreateList(&m_main, 1);
    stars.LoadRows(doc.c_str());
    // The fifth member and the null entry are skipped; the total reads the goods' rating.
    ASSERT_EQ(stars.GetRowCount(), 2);
    // The goods' own rating wins over the 88.5 of the document. The goods 999998 further down has
    // no rating to show, so its 66 comes from the document.
    EXPECT_EQ(stars.GetRow(0).m_strTotalScore, CString("B+"));
    EXPECT_EQ(stars.GetRow(1).m_dwGoodsID, 999998u);
    EXPECT_EQ(stars.GetRow(1).m_strTotalScore, CString("66"));

    CBlockDoctorGrid hot;
    hot.CreateList(&m_main, 2);
    hot.LoadRows(doc.c_str());
    ASSERT_EQ(hot.GetRowCount(), 1);
    EXPECT_EQ(hot.GetRow(0).m_strTestCount, CString("9"));
    EXPECT_EQ(hot.GetRow(0).m_strName, CString("别的"));

    // An unreadable document empties the list.
    hot.LoadRows("{broken");
    EXPECT_EQ(hot.GetRowCount(), 0);

    // Changes from the goods: -123 hundredths of a percent reads -1.2%, 0 reads +0.0%.
    CGoods* pDown = GetGoodsTable()->GetGoods(sz, FALSE);
    CGoods* pFlat = GetGoodsTable()->GetGoods(sh, FALSE);
    // With a previous close of 10000, a last price of 9877 is 123 lower, that is -1.23 percent or
    // -123 hundredths. One decimal is shown, so the text is -1.2%.
    pDown->m_nPreClose = 10000;
    pDown->m_nLast = 9877;
    pFlat->m_nPreClose = 10000;
    pFlat->m_nLast = 10000;
    ASSERT_EQ(pDown->GetValue(-140), -123);
    ASSERT_EQ(pFlat->GetValue(-140), 0);
    // Rewrites only the change texts of the rows already loaded, from the current prices in the
    // goods table; the document is not read again.
    grid.UpdateChanges();
    EXPECT_EQ(grid.GetRow(0).m_strChange, CString("-1.2%"));
    EXPECT_EQ(grid.GetRow(1).m_strChange, CString("+0.0%"));
}

TEST_F(DoctorBlocksTest, HomeListsFillFromTheServerAndOpenTheDiagnosis)
{
    // Connected before the page opens, so that the lists' first requests can be answered.
    Connect();
    OpenPage<CPageDoctorHome>("page_doctorhome", {});
    auto* pHome = Block<CBlockDoctorHome>("doctorhome");
    ASSERT_NE(pHome, nullptr);
    // True once each list holds its full six rows; the pump calls it again after handling events.
    auto filled = [&]
    {
        for (int k = 0; k < CBlockDoctorGrid::kKindCount; ++k)
            if (pHome->GetList(k).GetRowCount() != 6)
                return false;
        return true;
    };
    ASSERT_TRUE(pelvar::PumpUntil(filled));
    // The changes arrive with the quote request of each list.
    CBlockDoctorGrid& list = pHome->GetList(0);
    ASSERT_NE(list.GetQuoteRequest(), nullptr);
    // A change of zero counts as not yet arrived, because a row without a quote also reads +0.0%
    // and would pass too early.
    auto changed = [&]
    {
        for (int i = 0; i < list.GetRowCount(); ++i)
        {
            CGoods* g = GetGoodsTable()->GetGoods(list.GetRow(i).m_dwGoodsID, FALSE);
            CString strWanted;
            strWanted.Format("%+.01f%%", static_cast<double>(g->GetValue(-140)) / 100);
            if (g->GetValue(-140) == 0 || list.GetRow(i).m_strChange != strWanted)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(pelvar::PumpUntil(changed));
    for (int k = 0; k < CBlockDoctorGrid::kKindCount; ++k)
        EXPECT_EQ(pHome->GetList(k).GetRow(0).m_strName,
                  CString(m_market.Find(pHome->GetList(k).GetRow(0).m_dwGoodsID)->name.c_str()));
    CRect rcList;
    list.GetWindowRect(&rcList);
    EXPECT_EQ(rcList.Width(), 240);
    EXPECT_EQ(rcList.Height(), 217);
    // The page is told of the new skin after the skin is selected, so that the picture shows the
    // new one.
    for (const char* tmpl : {"blue", "black", "white"})
    {
        SelectSkin(tmpl);
        m_pPage->OnChangeSkin();
        Shoot(m_pPage, std::string("doctor-home-") + tmpl + ".png");
    }

    // Hovering a row marks it; a click on an A-share row opens its diagnosis.
    const CRect rcRow = list.GetRow(2).m_rcRow;
    list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(rcRow.left + 20, rcRow.top + 5));
    EXPECT_EQ(list.GetHoverRow(), 2);
    m_usage.clear();
    // Only the press is sent: the list acts on the button going down. The jump comes through the
    // event queue, hence the wait.
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(rcRow.left + 20, rcRow.top + 5));
    ASSERT_TRUE(pelvar::PumpUntil([&] { return !m_main.gotos.empty(); }));
    const DWORD chosen = list.GetRow(2).m_dwGoodsID;
    // A row click is counted under 1802, while a pick through the entry is counted under 1801.
    EXPECT_EQ(m_usage, (std::vector<std::pair<int, int>>{{1802, static_cast<int>(chosen)}}));
    EXPECT_EQ(m_main.gotos[0].page, CString("page_doctordetail"));
    EXPECT_EQ(m_main.gotos[0].params, (PageParamMap{{"goodsid", IdText(chosen)}}));
    EXPECT_EQ(m_context.GetCurGoodsID(), chosen);
    list.SendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(list.GetHoverRow(), -1);
}

TEST_F(DoctorBlocksTest, HomeOpensNothingForOtherGoods)
{
    OpenPage<CPageDoctorHome>("page_doctorhome", {});
    auto* pHome = Block<CBlockDoctorHome>("doctorhome");
    ASSERT_NE(pHome, nullptr);
    ASSERT_NE(m_dwOther, 0u);
    // Collects the text of each message box, so that both the number of refusals and their wording
    // can be checked.
    std::vector<std::string> shown;
    // Must exist before the first refused choice, since a modal box with nobody to answer it would
    // hold up the test.
    pelvar::ScopedModalAnswerer answer(
        [&](const pelvar::ModalRequest& request, INT_PTR& result)
        {
            char szText[256] = {};
            ::GetWindowText(::GetDlgItem(request.hwnd, CDlgTxt::IDC_TEXT), szText, sizeof(szText));
            shown.push_back(szText);
            result = IDOK;
            return true;
        });
    CString strWanted;
    strWanted.Format("%s[%d] 目前只针对沪深A股诊断。",
                     GetGoodsTable()->GetGoods(m_dwOther, FALSE)->GetName().GetString(),
                     static_cast<int>(m_dwOther));
    pHome->ChooseGoods(m_dwOther, 1802, pHome);
    // This goods has no name in the table, so the expected text below starts directly with the
    // bracketed id.
    pHome->ChooseGoods(1999999, 1801, pHome);
    // A pick of the entry takes the same road.
    auto* pPick = new InputResult_t;
    pPick->dwGoodsID = m_dwOther;
    pHome->SendMessage(WM_PELVAR_KEYBOARDPICK, reinterpret_cast<WPARAM>(pPick), 0);
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(m_main.gotos.empty());
    EXPECT_TRUE(m_usage.empty());
    // Two direct choices and one pick of the entry make three refusals, with no jump and no usage
    // count.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_NE(shown[0].find(strWanted.GetString()), std::string::npos) << shown[0];
    EXPECT_NE(shown[1].find("[1999999] 目前只针对沪深A股诊断。"), std::string::npos) << shown[1];

    // An A share picked in the entry opens it, counted as an entry pick.
    pPick = new InputResult_t;
    // The counterpart: the same message with an A share opens the diagnosis, so the refusals above
    // were due to the goods and not to the route.
    pPick->dwGoodsID = m_shares[0];
    pHome->SendMessage(WM_PELVAR_KEYBOARDPICK, reinterpret_cast<WPARAM>(pPick), 0);
    ASSERT_TRUE(pelvar::PumpUntil([&] { return !m_main.gotos.empty(); }));
    EXPECT_EQ(m_usage, (std::vector<std::pair<int, int>>{{1801, static_cast<int>(m_shares[0])}}));
}

TEST_F(DoctorBlocksTest, DetailPageRatingScreenshots)
{
    Connect();
    const DWORD share = m_shares[0];
    // Set before the page opens so that the first painting already has them. Grade 11 leads to
    // frame 8, checked below.
    SetScores(share, {7.56, 6.2, 8.8, 5.1, 3.4, 9.0}, 11);
    CBlockDoctorZHPJ* pBlock = OpenRating(share);
    ASSERT_NE(pBlock, nullptr);
    // Waits for the comment text, otherwise the pictures could show the loading message.
    ASSERT_TRUE(pelvar::PumpUntil(
        [&] { return !pBlock->GetControl(CBlockDoctorZHPJ::kComment).m_strText.IsEmpty(); }));
    EXPECT_EQ(pBlock->GetRatingFrameIndex(), 8);
    for (const char* tmpl : {"blue", "black", "white"})
    {
        SelectSkin(tmpl);
        m_pPage->OnChangeSkin();
        Shoot(m_pPage, std::string("doctor-rating-") + tmpl + ".png");
    }
}

} // namespace doctorblockstest
