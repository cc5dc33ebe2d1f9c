// The chart header blocks, the old indicator tab block and the chart splitter lines, driven by
// messages on real windows: the header's columns, layout and texts on recorded drawing calls,
// its buttons and the press on the name, the watchlist button, a repaint on pushed value data;
// the small header's two buttons; the tab block's switching through its shipped layout; the
// picture line hiding and showing its panel from page mouse clicks, the title line's formats;
// and screenshots of a page of all of them in each skin template.
#include "chart/ChartSeam.h"
#include "chart/blocks/BlockDynamic.h"
#include "chart/blocks/BlockHead.h"
#include "chart/blocks/BlockKLine.h"
#include "chart/blocks/BlockIndTab.h"
#include "chart/blocks/BlockSmallChartHead.h"
#include "chart/blocks/ChartSplitterLines.h"
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/goods/GoodsID.h"
#include "core/diagnosis/TingPaiManager.h"
#include "core/quotes/FieldText.h"
#include "core/quotes/ValueDataManager.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqframe/ResourceManager.h"
#include "platform/wqframe/ViewBackgroundPainter.h"
#include "quotes/grid/GridSeams.h"
#include "shell/app/ShellSeams.h"
#include "shell/app/UAClient.h"
#include "shell/pages/PageRegistry.h"
#include "shell/pages/XContext.h"
#include "shell/pages/XPageFactory.h"
#include "testkit/Market.h"
#include "testkit/QuoteListService.h"
#include "testkit/QuoteServer.h"
#include "tests/core/GoodsTestSupport.h"
#include "tests/core/RequestTestSupport.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/TestSupport.h"
#include "ui/xml/ButtonUI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace chartheadtest
{

constexpr DWORD kStock = 600000;
constexpr DWORD kIndex = 1;            // Shanghai 000001
constexpr DWORD kBlockIndex = 2001005; // a concept block's index
constexpr DWORD kFuture = 4000001;     // an index future
// The one trading day of all these tests: SetUp makes it the current and the value date, Suspend
// writes the same day into its reply as 202612160930, and the push test builds its market on it.
// Change one and the others have to follow.
constexpr DWORD kDate = 20261216;

using Posted = testsupport::Message;

// A page that keeps what its blocks post, and the two names of the switches sent to it.
class HeadTestPage : public testsupport::RecordingWindow<CPage>
{
public:
    // The range covers the numbers the tests read back through Of. The indicator switch does not
    // depend on it, because WindowProc below takes that message before the recording base sees it.
    HeadTestPage() { filter = testsupport::MessagesIn(1000, 3300); }

    // First the name switched on, then the name switched off, with an empty string on the side
    // where nothing happened: {"ARBR", "RSI"} is a replacement, {"", "MACD"} a plain removal.
    std::vector<std::pair<std::string, std::string>> switches;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Both parameters are pointers to characters, so the sender has to pass an empty string,
        // not null, for a missing name, and has to send rather than post. Copying into std::string
        // here is what lets a test compare the names after the call has returned.
        if (message == WM_CHART_SWITCH_INDICATOR)
        {
            // The texts live for the call only.
            switches.emplace_back(reinterpret_cast<const char*>(wParam),
                                  reinterpret_cast<const char*>(lParam));
            return 0;
        }
        return RecordingWindow::WindowProc(message, wParam, lParam);
    }
};

// Everything waiting in the thread's queue is handled.
void DrainHeadQueue()
{
    // The null window handle takes messages for every window of this thread, and PM_REMOVE without
    // waiting ends the loop once the queue is empty. What a block posts to the page reaches its
    // WindowProc only through such a dispatch, so tests drain before they count messages.
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        ::DispatchMessage(&msg);
}

// The part of a recorded drawing call the tests compare: what was written, where and in which
// colour.
struct Text
{
    std::string text;
    RECT rect;
    COLORREF color;
};

// Keeps the drawing order and leaves out empty strings, so a count of the result means visible
// texts. The test without goods relies on that when it expects exactly one.
std::vector<Text> TextsOf(const std::vector<pelvar::DrawCall>& calls)
{
    std::vector<Text> texts;
    for (const pelvar::DrawCall& c : calls)
        if ((c.op == "TextOut" || c.op == "DrawText") && !c.text.empty())
            texts.push_back({c.text, c.rect, c.color});
    return texts;
}

// An exact comparison, so the labels have to carry their trailing space, and the first match wins.
// The pointer points into the given vector: keep that vector alive and unchanged while using it.
// Passing a temporary works only where the result is compared with nullptr in the same expression.
const Text* FindText(const std::vector<Text>& texts, const std::string& text)
{
    for (const Text& t : texts)
        if (t.text == text)
            return &t;
    return nullptr;
}

// Builds the expected text with the program's own formatter, value and unit joined, so the tests
// follow a change of number format. The goods has to be in the table already. The tests pass 4 for
// the price, -120 for the change, -140 for the percentage and 505 for the circulating shares.
CString FieldTextOf(DWORD id, int nField)
{
    CString strText, strUnit;
    COLORREF clr = 0;
    GetFieldText(GetGoodsTable()->GetGoods(id, FALSE), nField, strText, strUnit, clr);
    return strText + strUnit;
}

// Gives each test a visible host window, a recording page filling it, four known goods and the
// blue template. Dates, shell seams, page registry, usage sink and skin belong to the whole
// process, so SetUp keeps or replaces them and TearDown puts them back for the tests that follow.
class ChartHeadTest : public goodstest::GoodsFixture
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        SelectTemplate("blue");
        CSystemInfo& info = CSystemInfo::GetInstance();
        // CSystemInfo is a singleton shared with the other tests of the process, hence the three
        // saved values that TearDown writes back.
        m_nOldDate = info.m_nCurDate;
        m_nOldValueDate = info.m_nValueDate;
        m_nOldTime = info.m_nCurTime;
        info.m_nCurDate = info.m_nValueDate = static_cast<int>(kDate);
        info.m_nCurTime = 100000;
        ASSERT_TRUE(m_host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, 0, 0, 1200, 700,
                                    nullptr, nullptr));
        ASSERT_TRUE(m_page.CreateEx(0, nullptr, "", WS_CHILD | WS_VISIBLE, 0, 0, 1200, 700,
                                    m_host.GetSafeHwnd(), nullptr));
        // Saved before any test changes them. HeadPageTest registers the chart library after this
        // point, so restoring the copies in TearDown also undoes that registration.
        m_savedSeams = GetShellSeams();
        m_savedPages = GetPageRegistry();
        // The lambda captures this fixture, so the sink must be cleared in TearDown before the
        // object goes away.
        SetUsageRecordSinkForTest([this](int nAction, int nExtra)
                                  { m_usage.emplace_back(nAction, nExtra); });
        // The stock rises by 230 on 10000, which is 2.3 percent, and the colour test counts on
        // that rise. The index is the falling one, 3185500 against 3200000.
        MakeGoods(kStock, "浦发银行", 10000, 10230);
        MakeGoods(kIndex, "上证指数", 3200000, 3185500);
        MakeGoods(kBlockIndex, "锂电池", 1000000, 1012000);
        MakeGoods(kFuture, "股指", 40000, 40120);
    }
    void TearDown() override
    {
        // The blocks go first because they hold pointers to m_page and m_context. Draining comes
        // next, while the page window still exists to receive what they posted, and the windows
        // follow, child before parent.
        for (CWnd* pBlock : m_blocks)
            delete pBlock;
        m_blocks.clear();
        DrainHeadQueue();
        m_page.DestroyWindow();
        m_host.DestroyWindow();
        CValueDataManager::GetInstance().Clear();
        // Drops the suspensions that Suspend entered, which would otherwise show the suspended
        // word in place of the price in a later test.
        CTingPaiManager::DeleteInstance();
        GetShellSeams() = m_savedSeams;
        GetPageRegistry() = m_savedPages;
        SetUsageRecordSinkForTest(nullptr);
        CSystemInfo& info = CSystemInfo::GetInstance();
        info.m_nCurDate = m_nOldDate;
        info.m_nValueDate = m_nOldValueDate;
        info.m_nCurTime = m_nOldTime;
        // Restoring the skin selection is not enough: colours, fonts and the background painter
        // hold what they loaded, so they are reloaded in the same order as in SelectTemplate.
        m_skin.Restore();
        LoadSkinColors();
        LoadSkinFonts();
        CViewBackgroundPainter::getInstance()->OnSkinChanged();
    }

    // Switches the resources but does not tell windows that already exist. A test that calls it
    // with a page open has to call the page's OnChangeSkin afterwards, as the screenshot test
    // does.
    void SelectTemplate(const char* pszTemplate)
    {
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", pszTemplate);
        LoadSkinColors();
        LoadSkinFonts();
        CViewBackgroundPainter::getInstance()->OnSkinChanged();
    }

    // Passing TRUE adds the goods when the table lacks it. The other prices are derived from the
    // two given: 10000 and 10230 give open 10010, high 10280, low 9960 and limits 11000 and 9000.
    // With the values used here the last price differs from all of these, so a search for the
    // price text cannot hit another column.
    static CGoods* MakeGoods(DWORD id, const char* pszName, int nPreClose, int nLast)
    {
        CGoods* pGoods = GetGoodsTable()->GetGoods(id, TRUE);
        goodstest::SetName(*pGoods, pszName);
        pGoods->m_nPreClose = nPreClose;
        pGoods->m_nOpen = nPreClose + 10;
        pGoods->m_nHigh = nLast + 50;
        pGoods->m_nLow = nPreClose - 40;
        pGoods->m_nLast = nLast;
        pGoods->m_xVolume = 1234567;
        pGoods->m_xAmount = 987654321;
        // Multiplied before dividing to keep the digits, in plain int: a previous close above
        // about 195 million would overflow. The largest one used here is 3200000.
        pGoods->m_nLimitUp = nPreClose * 11 / 10;
        pGoods->m_nLimitDown = nPreClose * 9 / 10;
        return pGoods;
    }

    // A block made on the page, placed, shown and skinned.
    template <class Block> Block* Place(Block* pBlock, const CRect& rc)
    {
        // Entered in the list before anything can fail, so TearDown deletes the block in every
        // case. The list's length also gives each block its own window id, starting at 1001.
        m_blocks.push_back(pBlock);
        // The context is set before the window is created, and the skin is handed over last, when
        // the block has its place and is visible. Pending events are then run so that a first
        // paint does not end up in a later recording.
        pBlock->m_pContext = &m_context;
        EXPECT_TRUE(pBlock->CreateBlock(&m_page, 1000 + static_cast<UINT>(m_blocks.size())));
        pBlock->SetRect(rc);
        pBlock->SetVisible(TRUE);
        pBlock->OnSkinChanged();
        pelvar::ProcessPendingEvents();
        return pBlock;
    }
    CBlockHead* MakeHead(DWORD id, int nWidth, const PageParamMap& params = {})
    {
        // The parameters go in before the block gets its rectangle, since they decide where name,
        // buttons and columns start. The goods comes last, once the header is visible, because a
        // visible header registers for value data as soon as it is given a goods.
        auto* pHead = new CBlockHead(&m_page);
        pHead->SetParamers(params);
        Place(pHead, CRect(0, 0, nWidth, 60));
        pHead->SetGoods(id);
        return pHead;
    }
    static std::vector<pelvar::DrawCall> Paint(CWnd* pWnd)
    {
        const HWND hWnd = pWnd->GetSafeHwnd();
        // Starting and at once taking the recording throws away whatever was drawn before.
        // UpdateWindow then paints synchronously, so the calls taken afterwards are those of this
        // paint. Just this one window is recorded: painting a page does not bring in the texts of
        // its blocks, which have windows of their own.
        pelvar::StartDrawRecording(hWnd);
        pelvar::TakeDrawRecording(hWnd);
        pWnd->Invalidate(FALSE);
        ::UpdateWindow(hWnd);
        std::vector<pelvar::DrawCall> calls = pelvar::TakeDrawRecording(hWnd);
        pelvar::StopDrawRecording(hWnd);
        return calls;
    }
    static void Click(CWnd* pWnd, CPoint pt)
    {
        // The messages go straight to the block's window, so it makes no difference that later
        // blocks lie on top of it. They come in the order of real input, and the queue is drained
        // so that posted answers have reached the page when this returns.
        pWnd->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
        pWnd->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        pWnd->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
        DrainHeadQueue();
    }
    static CPoint Centre(const RECT& rc)
    {
        return CPoint((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    }
    void Suspend(DWORD id)
    {
        // Feeds the manager a reply in the service's form instead of setting a flag, so the
        // reading of the goods id and time is exercised as well.
        CString strDoc;
        strDoc.Format(R"({"root": [{"data": [{"S": "%u", "B": "202612160930"}]}]})",
                      static_cast<unsigned>(id));
        // A failed ASSERT leaves this helper only, and the calling test runs on. The second check
        // makes a failure here visible before the header's texts are compared.
        ASSERT_TRUE(CTingPaiManager::GetInstance().ParseReply(strDoc, strDoc.GetLength()));
        ASSERT_TRUE(CTingPaiManager::GetInstance().IsSuspended(static_cast<int>(id)));
    }

    testsupport::ProgramSkin m_skin;
    int m_nOldDate = 0, m_nOldValueDate = 0, m_nOldTime = 0;
    CWnd m_host;
    HeadTestPage m_page;
    CXContext m_context;
    ShellSeams m_savedSeams;
    PageRegistry m_savedPages;
    // Pairs of action and extra number in the order they were counted. For the indicators the
    // extra is 0 for switched on and -1 for switched off.
    std::vector<std::pair<int, int>> m_usage;
    // Owns the blocks: TearDown deletes them, so a test must not. Heads made in a loop stay alive
    // until then.
    std::vector<CWnd*> m_blocks;
};

// ---- The header: columns, layout, texts ------------------------------------------------------

TEST_F(ChartHeadTest, IndexLikeGoodsGetFourWiderColumnsAndStocksAllEight)
{
    struct Case
    {
        DWORD id;
        int nGap;
        std::vector<const char*> labels; // first row of each column
        std::vector<int> widths;
    };
    // The trailing spaces are part of the labels as drawn, and FindText would miss them without.
    const std::vector<const char*> four{"成交量 ", "换手 ", "开 ", "高 "};
    const Case cases[] = {
        {kIndex, 40, four, {120, 100, 100, 100}},
        {kBlockIndex, 40, four, {120, 100, 100, 100}},
        {kFuture, 20, four, {120, 100, 100, 100}},
        {kStock,
         20,
         {"成交量 ", "换手 ", "市盈率 ", "开 ", "高 ", "内盘 ", "5日换手 ", "涨停 "},
         {120, 90, 105, 95, 83, 90, 115, 85}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        CBlockHead* pHead = MakeHead(c.id, 1200);
        // The gap separates the index and the concept block, 40, from the future, 20, though all
        // three get the same four columns. A future counts as index-like for the columns but not
        // for the gap.
        EXPECT_EQ(pHead->GetNameGap(), c.nGap);
        ASSERT_EQ(pHead->GetColumns().size(), c.widths.size());
        EXPECT_EQ(pHead->GetMaxRows(), 2);

        // Each column from the area's left, its width on; rows of 25 of the 50 pixels.
        const std::vector<Text> texts = TextsOf(Paint(pHead));
        const CRect& rcFields = pHead->GetFieldRect();
        // The left edge 310 leaves room for name, price and both buttons, the right edge is the
        // width 1200 less 10, and 4 to 54 gives the two rows 25 pixels each.
        EXPECT_EQ(rcFields, CRect(310, 4, 1190, 54));
        int x = rcFields.left;
        for (size_t i = 0; i < c.widths.size(); ++i)
        {
            EXPECT_EQ(pHead->GetColumns()[i].nWidth, c.widths[i]);
            const Text* pLabel = FindText(texts, c.labels[i]);
            ASSERT_NE(pLabel, nullptr) << c.labels[i];
            EXPECT_EQ(pLabel->rect.left, x) << c.labels[i];
            EXPECT_EQ(pLabel->rect.top, rcFields.top);
            // The second label is taken from the header's own column table, because this check is
            // about its row and not its wording.
            const Text* pSecond = FindText(texts, pHead->GetColumns()[i].rows[1].first.GetString());
            ASSERT_NE(pSecond, nullptr);
            EXPECT_EQ(pSecond->rect.top, rcFields.top + 25);
            // The running sum is the expected left edge: the second column starts at 310 + 120 =
            // 430, and for the stock the third at 430 + 90 = 520.
            x += c.widths[i];
        }
        // The name in the skin's colour at the bar's top left, the code below it.
        const Text* pName =
            FindText(texts, GetGoodsTable()->GetGoods(c.id, FALSE)->GetName().GetString());
        ASSERT_NE(pName, nullptr);
        EXPECT_EQ(pName->rect.left, 60);
        EXPECT_EQ(pName->rect.top, 4);
        EXPECT_EQ(pName->color, CResourceManager::getInstance()->GetAppColor("stockname"));
        const Text* pCode =
            FindText(texts, GetGoodsTable()->GetGoods(c.id, FALSE)->GetCode().GetString());
        ASSERT_NE(pCode, nullptr);
        EXPECT_GT(pCode->rect.top, pName->rect.bottom);
    }
}

TEST_F(ChartHeadTest, ANarrowHeaderDropsWholeColumnsFromTheRight)
{
    const char* const labels[] = {"成交量 ", "换手 ", "市盈率 ",  "开 ",
                                  "高 ",     "内盘 ", "5日换手 ", "涨停 "};
    // A column shows only if it fits whole. The stock's eight widths add up to 783, so 310 + 783 +
    // 10 = 1103 holds them all and 1102 loses the last. Four columns need 310 + 410 + 10 = 730,
    // one needs 310 + 120 + 10 = 440, and without the buttons one needs 230 + 120 + 10 = 360.
    struct Case
    {
        int nWidth;
        const char* pszPrevNext;
        int nColumns;
    };
    // With the buttons the fields start at 310, without at 230; 10 pixels stay free at the right.
    const Case cases[] = {
        {1103, "true", 8}, {1102, "true", 7}, {730, "true", 4}, {729, "true", 3},
        {440, "true", 1},  {439, "true", 0},  {320, "true", 0}, {360, "false", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nWidth);
        CBlockHead* pHead = MakeHead(kStock, c.nWidth, {{"showprevnext", c.pszPrevNext}});
        const std::vector<Text> texts = TextsOf(Paint(pHead));
        // Checking all eight labels shows two things at once: the first nColumns are there, and
        // none behind them is, so no column is skipped to make room for a narrower one.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(FindText(texts, labels[i]) != nullptr, i < c.nColumns) << labels[i];
        // The price bar is drawn whatever fits of the fields.
        EXPECT_NE(FindText(texts, FieldTextOf(kStock, 4).GetString()), nullptr);
    }
}

TEST_F(ChartHeadTest, TheSmallStyleDrawsPriceChangeAndPercentOnOneLineWithoutTheWatchlistButton)
{
    // The value is compared without regard to case: here it is in capitals, and the suspended test
    // writes it in small letters with the same result.
    CBlockHead* pHead = MakeHead(kStock, 1200, {{"pricebar_drawstyle", "SMALL"}});
    EXPECT_EQ(pHead->GetDrawStyle(), HEAD_STYLE_SMALL);
    EXPECT_FALSE(pHead->GetWatchlistButton()->IsVisible());
    // The bar is 160 pixels wide here against 190 in the normal style, and the fields begin 5
    // pixels behind it, at 225 instead of 310.
    EXPECT_EQ(pHead->GetPriceBarRect(), CRect(60, 4, 220, 44));
    EXPECT_EQ(pHead->GetFieldRect().left, 225);

    const std::vector<Text> texts = TextsOf(Paint(pHead));
    const Text* pPrice = FindText(texts, FieldTextOf(kStock, 4).GetString());
    const Text* pPct = FindText(texts, FieldTextOf(kStock, -140).GetString());
    const Text* pChange = FindText(texts, FieldTextOf(kStock, -120).GetString());
    ASSERT_NE(pPrice, nullptr);
    ASSERT_NE(pPct, nullptr);
    ASSERT_NE(pChange, nullptr);
    EXPECT_EQ(pPrice->rect.left, 60);
    EXPECT_EQ(pPrice->rect.top, 4);
    EXPECT_EQ(pPct->rect.top, 5);
    EXPECT_EQ(pChange->rect.top, 5);
    // Each text is placed from the measured end of the one before, so a longer price pushes
    // percentage and change to the right instead of running into them.
    EXPECT_EQ(pPct->rect.left, pPrice->rect.right + 20);
    EXPECT_EQ(pChange->rect.left, pPct->rect.right + 20);
    // Rising: the formatter's colour.
    EXPECT_EQ(pPrice->color, CResourceManager::getInstance()->GetAppColor("rise"));
    // No name in this style.
    EXPECT_EQ(FindText(texts, "浦发银行"), nullptr);

    // Any other value is the normal style, with the button.
    CBlockHead* pNormal = MakeHead(kStock, 1200, {{"pricebar_drawstyle", "large"}});
    EXPECT_EQ(pNormal->GetDrawStyle(), HEAD_STYLE_NORMAL);
    EXPECT_TRUE(pNormal->GetWatchlistButton()->IsVisible());
    EXPECT_EQ(pNormal->GetPriceBarRect(), CRect(60, 4, 250, 44));
}

TEST_F(ChartHeadTest, TheNormalStyleCentresThePriceWithTheChangeEitherSideOfTheCentre)
{
    CBlockHead* pHead = MakeHead(kStock, 1200);
    const std::vector<Text> texts = TextsOf(Paint(pHead));
    const Text* pPrice = FindText(texts, FieldTextOf(kStock, 4).GetString());
    const Text* pPct = FindText(texts, FieldTextOf(kStock, -140).GetString());
    const Text* pChange = FindText(texts, FieldTextOf(kStock, -120).GetString());
    ASSERT_NE(pPrice, nullptr);
    ASSERT_NE(pPct, nullptr);
    ASSERT_NE(pChange, nullptr);
    // The two texts are drawn outwards from the middle of the price, 14 pixels apart. Halving an
    // odd sum loses half a pixel, which is what the tolerance of 1 allows for.
    const int xCentre = (pPrice->rect.left + pPrice->rect.right) / 2;
    EXPECT_NEAR(pChange->rect.right, xCentre - 7, 1);
    EXPECT_NEAR(pPct->rect.left, xCentre + 7, 1);
    EXPECT_GT(pChange->rect.top, pPrice->rect.top);
    EXPECT_EQ(pChange->rect.top, pPct->rect.top);
    // The price stays right of the name.
    const Text* pName = FindText(texts, "浦发银行");
    ASSERT_NE(pName, nullptr);
    EXPECT_GT(pChange->rect.left, pName->rect.right);
}

TEST_F(ChartHeadTest, ASuspendedStockShowsTheSuspendedWordInsteadOfPriceAndChange)
{
    // Entered before the headers are made, so they find the goods suspended when they are handed
    // it.
    Suspend(kStock);
    for (const char* pszStyle : {"normal", "small"})
    {
        SCOPED_TRACE(pszStyle);
        CBlockHead* pHead = MakeHead(kStock, 1200, {{"pricebar_drawstyle", pszStyle}});
        const std::vector<Text> texts = TextsOf(Paint(pHead));
        EXPECT_NE(FindText(texts, "停牌"), nullptr);
        // The goods still has its last price, so FieldTextOf gives a real text here. Its absence
        // shows that the header chose the word over the price, not that there was no price to
        // draw.
        EXPECT_EQ(FindText(texts, FieldTextOf(kStock, 4).GetString()), nullptr);
        EXPECT_EQ(FindText(texts, FieldTextOf(kStock, -120).GetString()), nullptr);
        EXPECT_EQ(FindText(texts, FieldTextOf(kStock, -140).GetString()), nullptr);
        // The columns still show.
        EXPECT_NE(FindText(texts, "成交量 "), nullptr);
    }
}

TEST_F(ChartHeadTest, TheCirculatingSharesKeepOneDigitBehindThePoint)
{
    struct Case
    {
        INT64 nShares;
        const char* pszFormatter; // what the field formatter gives
        const char* pszShown;     // what the header shows
    };
    // The formatter keeps four digits, so 123456789 becomes 1.235亿 and the header shortens it to
    // 1.2亿. A number without a point, 98765, has nothing to shorten and must come through
    // unchanged.
    const Case cases[] = {
        {123456789LL, "1.235亿", "1.2亿"},
        {4321098765LL, "43.21亿", "43.2亿"},
        {98765LL, "98765", "98765"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nShares);
        // Set before the head is made, so that the header already finds the number when it is
        // given the goods.
        GetGoodsTable()->GetGoods(kStock, FALSE)->m_xFloatShares = c.nShares;
        // Pins the formatter's own text first. If that ever changes, this line fails and tells it
        // apart from a fault in the header's shortening.
        EXPECT_EQ(FieldTextOf(kStock, 505), CString(c.pszFormatter));
        CBlockHead* pHead = MakeHead(kStock, 1200);
        const std::vector<Text> texts = TextsOf(Paint(pHead));
        const Text* pLabel = FindText(texts, "流通股 ");
        const Text* pValue = FindText(texts, c.pszShown);
        ASSERT_NE(pLabel, nullptr);
        ASSERT_NE(pValue, nullptr);
        // 8 pixels after the label, one higher.
        EXPECT_EQ(pValue->rect.left, pLabel->rect.right + 8);
        EXPECT_EQ(pValue->rect.top, pLabel->rect.top - 1);
    }
}

TEST_F(ChartHeadTest, WithoutGoodsTheCodeIsThePlaceholderAndNothingElseIsDrawn)
{
    CBlockHead* pHead = MakeHead(0, 1200);
    EXPECT_TRUE(pHead->GetColumns().empty());
    EXPECT_FALSE(pHead->GetWatchlistButton()->IsVisible());
    const std::vector<Text> texts = TextsOf(Paint(pHead));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].text, "---");
    EXPECT_EQ(texts[0].rect.left, 60);

    // A goods the table does not hold draws the same, and a goods arriving later shows.
    pHead->SetGoods(600999);
    EXPECT_EQ(TextsOf(Paint(pHead)).size(), 1u);
    // Handed again once the table holds it, it gets its columns.
    MakeGoods(600999, "新股", 1000, 1100);
    // The same id a second time, with the table now holding the goods. SetGoods therefore must not
    // return early on an unchanged id, or the header would stay on its placeholder.
    pHead->SetGoods(600999);
    EXPECT_EQ(pHead->GetColumns().size(), 8u);
    EXPECT_NE(FindText(TextsOf(Paint(pHead)), "新股"), nullptr);
    pHead->SetGoods(kStock);
    EXPECT_NE(FindText(TextsOf(Paint(pHead)), "浦发银行"), nullptr);
}

// ---- The header: mouse, buttons, messages ----------------------------------------------------

TEST_F(ChartHeadTest, ButtonsPostPreviousAndNextAndThePressOnTheNameOpensTheChart)
{
    struct Case
    {
        PageParamMap params;
        bool bButtons;
        bool bJump;
    };
    // Case does not matter, but the word does: "FALSE" turns the buttons off while "no" leaves
    // them on, and "TRUE" turns the jump on while "1" leaves it off. An unknown word keeps the
    // default, buttons shown and no jump.
    const Case cases[] = {
        {{}, true, false},
        {{{"jumptochart", "TRUE"}}, true, true},
        {{{"showprevnext", "FALSE"}, {"jumptochart", "true"}}, false, true},
        {{{"showprevnext", "no"}, {"jumptochart", "1"}}, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.params.empty() ? std::string("defaults")
                                      : c.params.begin()->second.GetString());
        // The page is shared by all cases, so the messages of the last one have to go before the
        // counts below mean anything.
        m_page.messages.clear();
        CBlockHead* pHead = MakeHead(kStock, 1200, c.params);
        EXPECT_EQ(pHead->IsShowPrevNext() != FALSE, c.bButtons);
        EXPECT_EQ(pHead->IsJumpToChart() != FALSE, c.bJump);
        // The left edge of the name: 60 with the buttons, and 20 without them, when the name moves
        // into their room.
        const int m = c.bButtons ? 60 : 20;
        const CRect rcPrev(pHead->GetPrevButton()->GetRect());
        const CRect rcNext(pHead->GetNextButton()->GetRect());
        EXPECT_EQ(pHead->GetPrevButton()->IsVisible(), c.bButtons);
        EXPECT_EQ(pHead->GetNextButton()->IsVisible(), c.bButtons);
        // Beside the name and price, centred in the 40 pixels from the top + 4.
        EXPECT_FALSE(rcPrev.IsRectEmpty());
        EXPECT_EQ(rcPrev.right, m - 10);
        EXPECT_EQ(rcNext.left, pHead->GetPriceBarRect().right + 20);
        // Centring depends on the image's height: a button 20 pixels tall would start at 4 + 10 =
        // 14.
        EXPECT_EQ(rcPrev.top, 4 + (40 - rcPrev.Height()) / 2);
        EXPECT_EQ(rcNext.top, 4 + (40 - rcNext.Height()) / 2);

        // Hidden buttons keep their rectangles, so the same two clicks are made in every case and
        // must post nothing where the buttons are off.
        Click(pHead, Centre(rcPrev));
        Click(pHead, Centre(rcNext));
        // With m at 60 this is (80, 12), inside the name's rectangle of 66 to 145 by 4 to 28. The
        // second point, (210, 40), misses it both ways but is still on the bar, so one message at
        // most may come from the two presses.
        const CPoint ptName(m + 20, 12);
        Click(pHead, ptName);
        Click(pHead, CPoint(m + 150, 40)); // on the bar, off the name
        EXPECT_EQ(m_page.Of(WM_CHART_HEAD_PREV_GOODS).size(), c.bButtons ? 1u : 0u);
        EXPECT_EQ(m_page.Of(WM_CHART_HEAD_NEXT_GOODS).size(), c.bButtons ? 1u : 0u);
        const std::vector<Posted> opens = m_page.Of(WM_CHART_HEAD_OPEN_CHART);
        ASSERT_EQ(opens.size(), c.bJump ? 1u : 0u);
        if (c.bJump)
        {
            EXPECT_EQ(opens[0].wParam, kStock);
            EXPECT_EQ(pHead->GetNameRect(), CRect(m + 6, 4, m + 85, 28));
        }
    }
}

TEST_F(ChartHeadTest, TheWatchlistButtonAddsTheGoodsAndFollowsTheWatchlist)
{
    CBlockHead* pHead = MakeHead(kStock, 1200);
    CButtonUI* pButton = pHead->GetWatchlistButton();
    ASSERT_TRUE(pButton->IsVisible());
    EXPECT_EQ(pButton->GetBackImageItem().strKey, CString("chart_head_addzxg"));
    const CRect rc(pButton->GetRect());
    EXPECT_EQ(rc.TopLeft(), CPoint(110, 29));
    EXPECT_FALSE(rc.IsRectEmpty());

    // The click changes the watchlist and the button's image without any broadcast from the page.
    Click(pHead, Centre(rc));
    EXPECT_TRUE(IsInWatchlist(kStock));
    EXPECT_EQ(pButton->GetBackImageItem().strKey, CString("chart_head_delzxg"));

    // Removed elsewhere: the page's broadcast 3175 puts the add image back.
    ASSERT_TRUE(RemoveFromWatchlist(kStock, 1));
    // The header does not watch the list itself. After a change made elsewhere it keeps the old
    // image until the message tells it to look again.
    EXPECT_EQ(pButton->GetBackImageItem().strKey, CString("chart_head_delzxg"));
    pHead->DoMessage(WM_CHART_WATCHLIST_CHANGED, 0, 0);
    EXPECT_EQ(pButton->GetBackImageItem().strKey, CString("chart_head_addzxg"));

    // Another goods already in the list shows the remove image at once.
    ASSERT_TRUE(AddToWatchlist(kIndex));
    pHead->SetGoods(kIndex);
    EXPECT_EQ(pButton->GetBackImageItem().strKey, CString("chart_head_delzxg"));
}

TEST_F(ChartHeadTest, PushedValueDataRepaintsThePrice)
{
    testkit::Market market{5, kDate};
    testkit::QuoteServer server;
    testkit::QuoteListService quotes{server, market};
    DWORD id = 0;
    // A suspended goods would show the suspended word and no price, and the wait below would run
    // out, so the first A share that trades is taken.
    for (const testkit::MarketGoods& g : market.Goods())
        if (g.cls == testkit::GoodsClass::AShare && !g.suspended)
        {
            id = g.id;
            break;
        }
    ASSERT_NE(id, 0u);
    // The goods has to be in the table before the header is made. Otherwise the header would draw
    // its placeholder, and GetGoods with FALSE in the lambda would have nothing to read from.
    GetGoodsTable()->GetGoods(id, TRUE);
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(requesttest::ConnectDSNetwork(server.Port()));
    // The manager gets its network before the header registers, so that the request for the values
    // has a connection to go out on.
    CValueDataManager::GetInstance().SetNetwork(*GetDSNetworkSlot());

    CBlockHead* pHead = MakeHead(id, 1200);
    EXPECT_TRUE(CValueDataManager::GetInstance().IsRegistered(id, pHead));
    const HWND hHead = pHead->GetSafeHwnd();
    // The first reply, then a push at a later minute: each time the header asks to be drawn
    // again and shows the goods' new last price.
    auto ShowsPrice = [&](int nPrice)
    {
        pelvar::StartDrawRecording(hHead);
        std::vector<Text> texts;
        const bool bShown = wqc::PumpUntil(
            [&]
            {
                const CGoods* pGoods = GetGoodsTable()->GetGoods(id, FALSE);
                if (pGoods->m_nLast == nPrice)
                    return false;
                RECT rcUpdate{};
                // Unlike Paint, nothing here invalidates the window. It is updated only if an
                // update region is already there, so the test fails if the header does not ask for
                // the repaint itself.
                if (::GetUpdateRect(hHead, &rcUpdate, FALSE))
                    ::UpdateWindow(hHead);
                const std::vector<Text> got = TextsOf(pelvar::TakeDrawRecording(hHead));
                // Collected over all rounds, because taking the recording empties it and the pump
                // may have painted the header in an earlier round.
                texts.insert(texts.end(), got.begin(), got.end());
                return FindText(texts, FieldTextOf(id, 4).GetString()) != nullptr;
            });
        pelvar::StopDrawRecording(hHead);
        return bShown;
    };
    ASSERT_TRUE(ShowsPrice(0));
    const int nFirst = GetGoodsTable()->GetGoods(id, FALSE)->m_nLast;
    // Moves the market's clock to 14:30:00, so that the pushed price can differ from the first
    // one. The wait below needs a changed price to end.
    m_clock.SetUnixMs(testkit::Market::UnixMsAt(kDate, 143000));
    EXPECT_GE(quotes.PushValues(), 1);
    EXPECT_TRUE(ShowsPrice(nFirst));

    // Another goods: the old registration goes with it.
    pHead->SetGoods(kStock);
    EXPECT_FALSE(CValueDataManager::GetInstance().IsRegistered(id, pHead));
    // Order matters: registrations are dropped and the manager is detached while the network still
    // exists, then the network is released, and the server stops last.
    CValueDataManager::GetInstance().Clear();
    CValueDataManager::GetInstance().SetNetwork(nullptr);
    requesttest::ReleaseDSNetwork();
    server.Stop();
}

TEST_F(ChartHeadTest, ButtonsHaveTheirSizeBeforeAnySkinChange)
{
    // A page lays its blocks out as it makes them; no skin change has reached them yet.
    CBlockHead head(&m_page);
    head.SetRect(CRect(0, 0, 1200, 60));
    for (CButtonUI* pButton : {head.GetPrevButton(), head.GetNextButton()})
        EXPECT_FALSE(CRect(pButton->GetRect()).IsRectEmpty());
    // The name starts at 60 and the button ends 10 before it. An image size of zero at this point
    // would leave the button there but empty, hence the check above.
    EXPECT_EQ(head.GetPrevButton()->GetRect().right, 50);
    CBlockSmallChartHead small(&m_page);
    small.SetRect(CRect(0, 0, 340, 54));
    EXPECT_FALSE(CRect(small.GetMinuteButton()->GetRect()).IsRectEmpty());
    EXPECT_EQ(CRect(small.GetDayButton()->GetRect()).TopLeft(),
              CPoint(small.GetMinuteButton()->GetRect().right, 54 - 27));
}

TEST_F(ChartHeadTest, HeadersFollowValueDataOnlyWhileShown)
{
    auto* pHead = new CBlockHead(&m_page);
    auto* pSmall = new CBlockSmallChartHead(&m_page);
    // Both classes go through the same steps by way of their common base, hidden before they get
    // the goods, so that SetGoods alone must not register them.
    for (CBlockWnd* pBlock : {static_cast<CBlockWnd*>(pHead), static_cast<CBlockWnd*>(pSmall)})
    {
        m_blocks.push_back(pBlock);
        pBlock->m_pContext = &m_context;
        // Ids from 1601 on stay clear of the 1001 and up that Place gives out.
        ASSERT_TRUE(pBlock->CreateBlock(&m_page, 1600 + static_cast<UINT>(m_blocks.size())));
        pBlock->SetVisible(FALSE);
        pBlock->SetGoods(kStock);
    }
    CValueDataManager& values = CValueDataManager::GetInstance();
    EXPECT_FALSE(values.IsRegistered(kStock, pHead));
    EXPECT_FALSE(values.IsRegistered(kStock, pSmall));
    // A page shows its blocks after handing them the goods: they follow it from then on.
    pHead->SetVisible(TRUE);
    pSmall->SetVisible(TRUE);
    EXPECT_TRUE(values.IsRegistered(kStock, pHead));
    EXPECT_TRUE(values.IsRegistered(kStock, pSmall));
    pHead->SetVisible(TRUE); // every relayout passes here
    // One entry for two headers: entries go by goods, and both follow the same stock. Showing a
    // header again must not add another.
    EXPECT_EQ(values.GetEntryCount(), 1);
    pHead->SetGoods(kIndex);
    EXPECT_TRUE(values.IsRegistered(kIndex, pHead));
    EXPECT_FALSE(values.IsRegistered(kStock, pHead));
    pHead->SetVisible(FALSE);
    pSmall->SetVisible(FALSE);
    // HasCallback asks for any goods, so it would also find a registration left behind under the
    // former stock.
    EXPECT_FALSE(values.HasCallback(pHead));
    EXPECT_FALSE(values.HasCallback(pSmall));
}

// ---- The small chart header ------------------------------------------------------------------

TEST_F(ChartHeadTest, TheSmallHeaderSwitchesBetweenItsTwoButtons)
{
    auto* pHead = Place(new CBlockSmallChartHead(&m_page), CRect(0, 0, 340, 40));
    pHead->SetGoods(kStock);
    CPushButtonUI* pMinute = pHead->GetMinuteButton();
    CPushButtonUI* pDay = pHead->GetDayButton();
    // The minute button is the selected one from the start, before the page has said anything.
    EXPECT_TRUE(pMinute->IsSelected());
    EXPECT_FALSE(pDay->IsSelected());
    const CRect rcMinute(pMinute->GetRect());
    const CRect rcDay(pDay->GetRect());
    // From the right and bottom edges: 340 - 85 = 255 and 40 - 27 = 13. The day button joins on at
    // the minute button's right edge.
    EXPECT_EQ(rcMinute.TopLeft(), CPoint(340 - 85, 40 - 27));
    EXPECT_EQ(rcDay.TopLeft(), CPoint(rcMinute.right, rcMinute.top));
    EXPECT_FALSE(rcMinute.IsRectEmpty());

    Click(pHead, Centre(rcDay));
    EXPECT_TRUE(pDay->IsSelected());
    EXPECT_FALSE(pMinute->IsSelected());
    Click(pHead, Centre(rcMinute));
    EXPECT_TRUE(pMinute->IsSelected());
    EXPECT_FALSE(pDay->IsSelected());
    const std::vector<Posted> variants = m_page.Of(WM_SMALLCHART_VARIANT);
    ASSERT_EQ(variants.size(), 2u);
    // The message carries the chart to show, 2 for the day button and 1 for the minute button, in
    // the order of the clicks.
    EXPECT_EQ(variants[0].wParam, 2u);
    EXPECT_EQ(variants[1].wParam, 1u);

    // The page telling which chart it shows marks that button and hears nothing back.
    pHead->DoMessage(WM_SMALLCHART_VARIANT, 2, 0);
    DrainHeadQueue();
    EXPECT_TRUE(pDay->IsSelected());
    EXPECT_FALSE(pMinute->IsSelected());
    // A number that belongs to neither button leaves the selection as it was.
    pHead->DoMessage(WM_SMALLCHART_VARIANT, 7, 0);
    EXPECT_TRUE(pDay->IsSelected());
    EXPECT_EQ(m_page.Of(WM_SMALLCHART_VARIANT).size(), 2u);
}

TEST_F(ChartHeadTest, TheSmallHeaderPlacesItsTextsAndShowsPlaceholdersWithoutGoods)
{
    auto* pHead = Place(new CBlockSmallChartHead(&m_page), CRect(0, 0, 340, 40));
    std::vector<Text> texts = TextsOf(Paint(pHead));
    EXPECT_EQ(
        std::count_if(texts.begin(), texts.end(), [](const Text& t) { return t.text == "---"; }),
        2);

    struct Case
    {
        DWORD id;
        // Index and concept block start the label 25 pixels further left, at 220 instead of 245,
        // which leaves more room for their longer prices.
        int nLabelX;
    };
    for (const Case& c :
         {Case{kStock, 340 - 95}, Case{kIndex, 340 - 120}, Case{kBlockIndex, 340 - 120}})
    {
        SCOPED_TRACE(c.id);
        pHead->SetGoods(c.id);
        texts = TextsOf(Paint(pHead));
        const CGoods* pGoods = GetGoodsTable()->GetGoods(c.id, FALSE);
        const Text* pName = FindText(texts, pGoods->GetName().GetString());
        // The code as the lists write it: a board's "BK1005", not the file name's "001005".
        const Text* pCode = FindText(texts, pGoods->GetCode().GetString());
        const Text* pLabel = FindText(texts, "最新价");
        const Text* pPrice = FindText(texts, FieldTextOf(c.id, 4).GetString());
        ASSERT_NE(pName, nullptr);
        ASSERT_NE(pCode, nullptr);
        ASSERT_NE(pLabel, nullptr);
        EXPECT_EQ(CPoint(pName->rect.left, pName->rect.top), CPoint(10, 10));
        EXPECT_EQ(CPoint(pCode->rect.left, pCode->rect.top), CPoint(80, 8));
        EXPECT_EQ(pLabel->rect.left, c.nLabelX);
        ASSERT_NE(pPrice, nullptr);
        // The price is right-aligned 10 pixels from the edge. Together the two checks allow its
        // right side to be 329 or 330.
        EXPECT_LE(pPrice->rect.right, 340 - 10);
        EXPECT_GE(pPrice->rect.right, 340 - 11);
    }

    Suspend(kStock);
    pHead->SetGoods(kStock);
    texts = TextsOf(Paint(pHead));
    EXPECT_NE(FindText(texts, "停牌"), nullptr);
    EXPECT_EQ(FindText(texts, FieldTextOf(kStock, 4).GetString()), nullptr);
}

// ---- The old indicator tab block -------------------------------------------------------------

class IndTabTest : public ChartHeadTest
{
protected:
    CBlockIndTab* MakeTab(const PageParamMap& extra = {})
    {
        // The block loads its layout by file name from the application's Config folder, which is a
        // test folder here, so the shipped file is copied there first.
        std::filesystem::create_directories(m_app.path() / "Config");
        std::filesystem::copy_file(PELVAR_IND_SOURCE_DIR "/../Config/chart_indtab.xml",
                                   m_app.path() / "Config" / "chart_indtab.xml",
                                   std::filesystem::copy_options::overwrite_existing);
        auto* pTab = new CBlockIndTab(&m_page);
        m_blocks.push_back(pTab);
        pTab->m_pContext = &m_context;
        EXPECT_TRUE(pTab->CreateBlock(&m_page, 1500));
        // A test's own entries overwrite the default under the same key. That is how the missing
        // layout test swaps the file name.
        PageParamMap params{{"window", "chart_indtab.xml"}};
        for (const auto& [k, v] : extra)
            params[k] = v;
        // Follows CreateBlock and comes before SetRect, so the layout's controls exist when the
        // block is given its size. This order is why the block is not made through Place.
        pTab->SetParamers(params);
        pTab->SetRect(CRect(0, 0, 800, 24));
        pTab->SetVisible(TRUE);
        pTab->OnSkinChanged();
        return pTab;
    }
    static CButtonUI* Button(CBlockIndTab* pTab, const char* pszName)
    {
        // Gives null both for a name the layout lacks and for a control that is not a button, so
        // callers check before use.
        return dynamic_cast<CButtonUI*>(pTab->GetWindowUI().FindControl(pszName));
    }
    static std::vector<std::string> SelectedButtons(CBlockIndTab* pTab)
    {
        std::vector<std::string> names;
        for (const auto& [strName, nID] : pTab->GetIndicatorIDs())
            if (CButtonUI* pButton = Button(pTab, strName))
                if (pButton->IsSelected())
                    names.emplace_back(strName.GetString());
        // Sorted because the button test asks which are selected and not in what order, so
        // expected lists have to be written alphabetically.
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::vector<std::string> ActiveNames(CBlockIndTab* pTab)
    {
        // Left in the block's own order, because it matters: a full group gives up its last
        // member.
        std::vector<std::string> names;
        for (const auto& [strName, nID] : pTab->GetActive())
            names.emplace_back(strName.GetString());
        return names;
    }
    void Press(CBlockIndTab* pTab, const char* pszName)
    {
        CButtonUI* pButton = Button(pTab, pszName);
        // Ends only this helper, not the test, so a missing button shows up here by name and again
        // in the comparisons that follow.
        ASSERT_NE(pButton, nullptr) << pszName;
        Click(pTab, Centre(pButton->GetRect()));
    }
    using Switch = std::pair<std::string, std::string>;
};

TEST_F(IndTabTest, ButtonsSwitchIndicatorsWithinTheGroupLimitsAndTellThePage)
{
    CBlockIndTab* pTab = MakeTab();
    // The layout names every indicator, each button carrying its id.
    for (const auto& [strName, nID] : pTab->GetIndicatorIDs())
    {
        CButtonUI* pButton = Button(pTab, strName);
        ASSERT_NE(pButton, nullptr) << strName.GetString();
        EXPECT_EQ(pButton->GetData(), nID);
        EXPECT_EQ(CBlockIndTab::IndicatorName(nID), strName);
    }
    EXPECT_EQ(pTab->GetIndicatorIDs().size(), 13u);
    // The hundreds digit of the id is the group. Group 2 starts with three members and is full,
    // group 3 with one and is full too.
    pTab->SetActive({{"MACD", 202}, {"KDJ", 203}, {"RSI", 208}, {"BOLL", 302}});

    // ARBR, 204, takes the place of RSI, the last in group 2. MA, 301, takes the place of BOLL in
    // group 3. MACD is active already, so pressing it just removes it.
    Press(pTab, "ARBR");
    Press(pTab, "MA");
    Press(pTab, "MACD");
    const std::vector<Switch> expected{{"ARBR", "RSI"}, {"MA", "BOLL"}, {"", "MACD"}};
    EXPECT_EQ(m_page.switches, expected);
    EXPECT_EQ(ActiveNames(pTab), (std::vector<std::string>{"KDJ", "ARBR", "MA"}));
    EXPECT_EQ(SelectedButtons(pTab), (std::vector<std::string>{"ARBR", "KDJ", "MA"}));
    // Each added indicator counts 0, each removed one -1, by group.
    const std::vector<std::pair<int, int>> usage{
        {3233 + 204, 0}, {3233 + 208, -1}, {3141 + 301, 0}, {3141 + 302, -1}, {3233 + 202, -1}};
    EXPECT_EQ(m_usage, usage);

    // The signature lines: on and off, counted under their own id.
    m_usage.clear();
    Press(pTab, "MLX");
    Press(pTab, "MLX");
    EXPECT_EQ(m_usage, (std::vector<std::pair<int, int>>{{3433, 0}, {3433, -1}}));
    EXPECT_EQ(m_page.switches.back(), Switch("", "MLX"));
}

TEST_F(IndTabTest, LimitsFromParametersAndIdsWithoutAName)
{
    // A limit of 0 never replaces: every indicator of the group is appended.
    CBlockIndTab* pTab = MakeTab({{"maxindgroup3", "0"}});
    EXPECT_EQ(pTab->GetGroupLimit(3), 0);
    for (const char* pszName : {"MA", "BOLL", "EMA", "SAR"})
        Press(pTab, pszName);
    EXPECT_EQ(ActiveNames(pTab), (std::vector<std::string>{"MA", "BOLL", "EMA", "SAR"}));
    for (const Switch& s : m_page.switches)
        EXPECT_EQ(s.second, "");
    EXPECT_EQ(SelectedButtons(pTab), (std::vector<std::string>{"BOLL", "EMA", "MA", "SAR"}));

    // Ids the table does not name change nothing and send nothing, by message as by call.
    const size_t nSent = m_page.switches.size();
    const size_t nCounted = m_usage.size();
    // Ids just outside the named ones, whole hundreds, zero and a negative one. Each goes both
    // ways, since message and call have to apply the same check.
    for (const int nID : {305, 399, 400, 209, 102, 100, 0, -202})
    {
        pTab->SendMessage(WM_CHART_SWITCH_INDICATOR, 0, nID);
        pTab->SwitchIndicator(nID);
    }
    EXPECT_EQ(m_page.switches.size(), nSent);
    EXPECT_EQ(m_usage.size(), nCounted);
    EXPECT_EQ(ActiveNames(pTab).size(), 4u);

    // An empty value keeps the limit; a later value replaces it.
    pTab->SetParamers({{"maxindgroup2", "2"}});
    pTab->SetParamers({{"maxindgroup2", ""}, {"maxindgroup1", ""}});
    EXPECT_EQ(pTab->GetGroupLimit(2), 2);
    EXPECT_EQ(pTab->GetGroupLimit(1), 1);
    // VOL and MACD fill the new limit of 2, so KDJ pushes out MACD, the later of them, and VOL
    // stays.
    Press(pTab, "VOL");
    Press(pTab, "MACD");
    Press(pTab, "KDJ"); // the second of group 2 is replaced
    EXPECT_EQ(m_page.switches.back(), Switch("KDJ", "MACD"));
}

TEST_F(IndTabTest, AMissingLayoutGivesNoButtonsButTheSwitchesStillReachThePage)
{
    CBlockIndTab* pTab = MakeTab({{"window", "no_such_layout.xml"}});
    EXPECT_TRUE(pTab->GetWindowUI().GetControls().empty());
    EXPECT_EQ(Button(pTab, "MACD"), nullptr);
    // The name MACD for 202 comes from the block's own table and not from the layout, so switching
    // works without a single button.
    pTab->SendMessage(WM_CHART_SWITCH_INDICATOR, 0, 202);
    ASSERT_EQ(m_page.switches.size(), 1u);
    EXPECT_EQ(m_page.switches[0], Switch("MACD", ""));
}

// ---- Splitter lines and a page of all the blocks ----------------------------------------------

class HeadPageTest : public ChartHeadTest
{
protected:
    void SetUp() override
    {
        // The base comes first because it saves the page registry that RegisterChartLibrary then
        // fills.
        ChartHeadTest::SetUp();
        RegisterChartLibrary();
        std::filesystem::create_directories(m_app.path() / "Config");
        std::filesystem::copy_file(PELVAR_IND_SOURCE_DIR "/../Config/chart_indtab.xml",
                                   m_app.path() / "Config" / "chart_indtab.xml",
                                   std::filesystem::copy_options::overwrite_existing);
        testsupport::WriteFileBytes(m_app.path() / "Config" / "head_test.xml", kLayout);
    }
    void TearDown() override
    {
        // The page is deleted before the factory it was attached to, and both before the base
        // destroys the host window the page lives in.
        delete m_pPage;
        m_pPage = nullptr;
        m_pFactory.reset();
        ChartHeadTest::TearDown();
    }
    CPage* MakePage()
    {
        // The recording page fills the same host and would cover the page made here.
        m_page.ShowWindow(SW_HIDE);
        m_pFactory = std::make_unique<CXPageFactory>(&m_host);
        m_pPage = new CPage;
        // Context and factory have to be attached before CreatePage, which needs them to make the
        // blocks named in the file. Size, skin and goods follow once the items exist.
        m_pPage->Attach(nullptr, &m_context, m_pFactory.get(), "head_test");
        EXPECT_TRUE(m_pPage->CreatePage(&m_host, GetConfigPath() + "head_test.xml"));
        m_pPage->SetRect(CRect(0, 0, 1000, 400));
        m_pPage->ShowWindow(SW_SHOW);
        m_pPage->OnChangeSkin();
        m_pPage->SetGoods(kStock);
        pelvar::ProcessPendingEvents();
        return m_pPage;
    }
    CSplitterLinePic* PicLine() const
    {
        // The item has to be in the layout. The cast then gives null if its splitter is of another
        // class, which the tests check.
        return dynamic_cast<CSplitterLinePic*>(
            m_pPage->GetPageItemByName("sidesplit")->GetSplitter());
    }
    CTitleSplitterLine* TitleLine() const
    {
        return dynamic_cast<CTitleSplitterLine*>(
            m_pPage->GetPageItemByName("title")->GetSplitter());
    }
    void PageClick(CPoint pt)
    {
        // Coordinates are the page's own, as are the rectangles of the lines. The lines act during
        // the calls, so no draining follows as it does in Click.
        m_pPage->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
        m_pPage->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        m_pPage->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    }
    void Shot(const std::string& name)
    {
        pelvar::ProcessPendingEvents();
        m_pPage->Invalidate(TRUE);
        ::UpdateWindow(m_pPage->GetSafeHwnd());
        // Each block has its own window and is not repainted with the page, so all of them are
        // updated before the picture is saved.
        std::vector<CBlockWnd*> blocks;
        m_pPage->GetRootSet()->GetAllBlocks(blocks);
        for (CBlockWnd* p : blocks)
        {
            p->Invalidate(TRUE);
            ::UpdateWindow(p->GetSafeHwnd());
        }
        EXPECT_TRUE(pelvar::SaveWindowPng(m_pPage->GetSafeHwnd(),
                                          testsupport::ScreenshotPath(name.c_str())));
    }

    // In a page of 1000 by 400 the fixed heights 54, 24 and 24 leave 298 for the body. Its width
    // splits into 690 for the chart, 10 for the line and 300 for the side panel. The tests below
    // expect exactly these widths, and controlitem names the panel the line hides.
    static constexpr const char* kLayout = R"(<?xml version="1.0" encoding="UTF-8"?>
<page>
  <item name="head" class="blockhead" size="54"/>
  <item name="title" class="titlesplitterline" kind="splitter" size="24">
    <param name="text" value="分笔成交"/>
    <param name="text_format" value="1"/>
    <param name="frame_space_left" value="8"/>
  </item>
  <item name="body" kind="set" dir="h" size="*">
    <item name="chart" class="blockblank" size="*"/>
    <item name="sidesplit" class="splitterlinepic" kind="splitter" size="10">
      <param name="controlitem" value="side"/>
    </item>
    <item name="side" kind="set" size="300">
      <item name="smallhead" class="blocksmallcharthead" size="54"/>
      <item name="sidechart" class="blockblank" size="*"/>
    </item>
  </item>
  <item name="indtab" class="blockindtab" size="24">
    <param name="window" value="chart_indtab.xml"/>
  </item>
</page>)";

    std::unique_ptr<CXPageFactory> m_pFactory;
    CPage* m_pPage = nullptr;
};

// The quote list page's small chart under its small header is a real chart, a minute chart and a
// day K-line of the small kind, not an empty block.
TEST_F(HeadPageTest, TheQuoteListPagesSmallChartIsAMinuteChartAndADayKLine)
{
    std::filesystem::copy_file(PELVAR_IND_SOURCE_DIR "/../Config/page_hangqing.xml",
                               m_app.path() / "Config" / "page_hangqing.xml",
                               std::filesystem::copy_options::overwrite_existing);
    m_page.ShowWindow(SW_HIDE);
    m_pFactory = std::make_unique<CXPageFactory>(&m_host);
    m_pPage = new CPage;
    m_pPage->Attach(nullptr, &m_context, m_pFactory.get(), "page_hangqing");
    // Created but neither sized nor shown: the test asks just which classes and chart settings the
    // shipped file produces.
    ASSERT_TRUE(m_pPage->CreatePage(&m_host, GetConfigPath() + "page_hangqing.xml"));
    EXPECT_NE(dynamic_cast<CBlockSmallChartHead*>(m_pPage->GetBlockByName("smallcharthead")),
              nullptr);
    auto* pMinute = dynamic_cast<CBlockDynamic*>(m_pPage->GetBlockByName("smallchart_min"));
    auto* pDay = dynamic_cast<CBlockKLine*>(m_pPage->GetBlockByName("smallchart_day"));
    ASSERT_NE(pMinute, nullptr);
    ASSERT_NE(pDay, nullptr);
    EXPECT_EQ(pMinute->m_nChartType, 1);
    EXPECT_EQ(pMinute->m_nDataType, 2);
    EXPECT_EQ(pDay->m_nChartType, 1);
    EXPECT_EQ(pDay->m_nDataType, 4);
}

TEST_F(HeadPageTest, ThePictureButtonHidesAndShowsThePanelAndLaysThePageOut)
{
    MakePage();
    CSplitterLinePic* pLine = PicLine();
    ASSERT_NE(pLine, nullptr);
    CPageItem* pSide = m_pPage->GetPageItemByName("side");
    CBlockWnd* pChart = m_pPage->GetBlockByName("chart");
    CBlockWnd* pSmall = m_pPage->GetBlockByName("smallhead");
    ASSERT_NE(pChart, nullptr);
    ASSERT_NE(dynamic_cast<CBlockSmallChartHead*>(pSmall), nullptr);
    ASSERT_NE(dynamic_cast<CBlockHead*>(m_pPage->GetBlockByName("head")), nullptr);
    ASSERT_NE(dynamic_cast<CBlockIndTab*>(m_pPage->GetBlockByName("indtab")), nullptr);
    EXPECT_EQ(pChart->GetRect().Width(), 690);

    // The button: the picture's width at the line's left, a quarter of its height tall, in the
    // line's middle.
    CImage* pImage = pLine->GetCurrentImage();
    ASSERT_NE(pImage, nullptr);
    const CRect rcLine = pLine->GetRect();
    const CRect rcButton = pLine->GetButtonRect();
    EXPECT_EQ(rcButton.left, rcLine.left);
    EXPECT_EQ(rcButton.Width(), pImage->GetWidth());
    // Half of a quarter is an eighth, so the button starts that far above the line's middle: a
    // picture 80 pixels high gives a button of 20, starting 10 above it.
    EXPECT_EQ(rcButton.Height(), pImage->GetHeight() / 4);
    EXPECT_EQ(rcButton.top, (rcLine.top + rcLine.bottom) / 2 - pImage->GetHeight() / 8);

    // Hot under the mouse, back to normal away from it.
    m_pPage->SendMessage(WM_MOUSEMOVE, 0,
                         MAKELPARAM(rcButton.CenterPoint().x, rcButton.CenterPoint().y));
    EXPECT_EQ(pLine->GetButtonState(), 1);
    m_pPage->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(rcButton.CenterPoint().x, rcLine.top + 2));
    EXPECT_EQ(pLine->GetButtonState(), 0);

    PageClick(rcButton.CenterPoint());
    EXPECT_TRUE(pLine->IsHidden());
    EXPECT_TRUE(pSide->GetRect().IsRectEmpty());
    EXPECT_FALSE(pSmall->IsWindowVisible());
    // With the panel gone its 300 pixels go to the chart, 1000 - 10 = 990. The line itself stays,
    // or there would be nothing left to click to bring the panel back.
    EXPECT_EQ(pChart->GetRect().Width(), 990);
    EXPECT_EQ(pLine->GetCurrentImage(),
              CResourceManager::getInstance()->GetAppImage("chart_side_show"));
    Shot("chart_head-side-hidden.png");

    // Asked for again because the line has moved with the layout, from 690 to 990. A click at the
    // old place would land on the chart.
    const CRect rcButton2 = pLine->GetButtonRect();
    PageClick(rcButton2.CenterPoint());
    EXPECT_FALSE(pLine->IsHidden());
    EXPECT_EQ(pSide->GetRect().Width(), 300);
    EXPECT_TRUE(pSmall->IsWindowVisible());
    EXPECT_EQ(pChart->GetRect().Width(), 690);

    // A click on the line off the button changes nothing; ShowPanel of a shown panel neither.
    PageClick(CPoint(rcLine.left + 2, rcLine.top + 3));
    pLine->ShowPanel();
    EXPECT_EQ(pSide->GetRect().Width(), 300);
    // Hidden again, the page shows it through ShowPanel.
    PageClick(rcButton.CenterPoint());
    EXPECT_TRUE(pSide->GetRect().IsRectEmpty());
    pLine->ShowPanel();
    EXPECT_EQ(pSide->GetRect().Width(), 300);
    EXPECT_TRUE(pSmall->IsWindowVisible());
}

TEST_F(HeadPageTest, AMissingSideImageDrawsNoButtonAndTheLineTakesNoClick)
{
    testsupport::TempDir empty;
    // The template's folder exists but has no files, so the skin can be selected while every image
    // lookup comes back empty.
    std::filesystem::create_directories(empty.path() / "blue");
    m_skin.Select(empty.str().c_str(), "blue");
    MakePage();
    CSplitterLinePic* pLine = PicLine();
    ASSERT_NE(pLine, nullptr);
    EXPECT_EQ(pLine->GetCurrentImage(), nullptr);
    EXPECT_TRUE(pLine->GetButtonRect().IsRectEmpty());
    const CRect rcLine = pLine->GetRect();
    // The middle of the line is where the button would be. Without a picture its rectangle is
    // empty, and the click must not hide the panel.
    PageClick(rcLine.CenterPoint());
    EXPECT_FALSE(pLine->IsHidden());
    EXPECT_EQ(m_pPage->GetPageItemByName("side")->GetRect().Width(), 300);
}

TEST_F(HeadPageTest, TheTitleLineReadsItsFormatAndSpacesAndDrawsItsText)
{
    MakePage();
    CTitleSplitterLine* pTitle = TitleLine();
    ASSERT_NE(pTitle, nullptr);
    EXPECT_EQ(pTitle->GetText(), CString("分笔成交"));
    // These are DrawText flags: DT_SINGLELINE, 32, and DT_VCENTER, 4, make 36 with left alignment.
    EXPECT_EQ(pTitle->GetTextFormat(), 36u);
    EXPECT_EQ(pTitle->GetSpaceLeft(), 8);

    struct Case
    {
        const char* pszFormat;
        UINT nFormat;
    };
    // "1" is left, 36, "2" adds DT_CENTER for 37, and everything else, the empty value included,
    // adds DT_RIGHT for 38. The order makes each of the first three cases change the format.
    const Case cases[] = {{"2", 37}, {"1", 36}, {"3", 38}, {"0", 38}, {"x", 38}, {"", 38}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszFormat);
        pTitle->SetParamers({{"text_format", c.pszFormat}});
        EXPECT_EQ(pTitle->GetTextFormat(), c.nFormat);
    }
    // Empty text and space leave the old values standing, unlike an empty format, which the last
    // case above turned into right alignment.
    pTitle->SetParamers({{"frame_space_right", "12"}, {"text", ""}, {"frame_space_left", ""}});
    EXPECT_EQ(pTitle->GetText(), CString("分笔成交"));
    EXPECT_EQ(pTitle->GetSpaceLeft(), 8);
    EXPECT_EQ(pTitle->GetSpaceRight(), 12);

    // Right-aligned in the line less its spaces, in the skin's title colour.
    const CRect rcLine = pTitle->GetRect();
    std::vector<Text> texts = TextsOf(Paint(m_pPage));
    const Text* pText = FindText(texts, "分笔成交");
    ASSERT_NE(pText, nullptr);
    // Relies on the format left by the last case, right-aligned, and on the right space of 12 set
    // above.
    EXPECT_NEAR(pText->rect.right, rcLine.right - 12, 1);
    EXPECT_EQ(pText->color, CResourceManager::getInstance()->GetAppColor("title"));

    // Off the back image: the chart background fills the line.
    pTitle->SetParamers({{"disable_back_image", "1"}});
    EXPECT_TRUE(pTitle->IsBackImageOff());
    const std::vector<pelvar::DrawCall> calls = Paint(m_pPage);
    const COLORREF clrBack = CResourceManager::getInstance()->GetAppColor("chart_background");
    // Compares colour and whole rectangle, so a fill of the page's background or of part of the
    // line does not count.
    EXPECT_TRUE(std::any_of(calls.begin(), calls.end(),
                            [&](const pelvar::DrawCall& c)
                            { return c.color == clrBack && CRect(c.rect) == rcLine; }));
}

TEST_F(HeadPageTest, HeadersAndLinesInEachTemplate)
{
    MakePage();
    auto* pTab = dynamic_cast<CBlockIndTab*>(m_pPage->GetBlockByName("indtab"));
    ASSERT_NE(pTab, nullptr);
    // Switches on one indicator of group 2 and one of group 3, so the pictures show selected
    // buttons beside normal ones.
    pTab->SwitchIndicator(202);
    pTab->SwitchIndicator(302);
    for (const char* pszTemplate : {"blue", "black", "white"})
    {
        SCOPED_TRACE(pszTemplate);
        SelectTemplate(pszTemplate);
        // The page is told after the resources have been reloaded, so its blocks pick up the new
        // template and not the last one.
        m_pPage->OnChangeSkin();
        CResourceManager* pSkin = CResourceManager::getInstance();
        for (const char* pszImage :
             {"chart_head_prevgoods", "chart_head_nextgoods", "chart_head_addzxg",
              "chart_head_delzxg", "chart_head_tableft", "chart_head_tabright_nomenu",
              "chart_side_hide", "chart_side_show", "chart_info_titlesplitterbk"})
        {
            CImage* pImage = pSkin->GetAppImage(pszImage);
            // EXPECT instead of ASSERT here and below, so that one run names every missing
            // resource in all three templates.
            EXPECT_TRUE(pImage && !pImage->IsNull()) << pszImage;
        }
        for (const char* pszFont : {"largetextb", "largeint", "normalintb", "smallintb", "smallint",
                                    "smalltext", "normaltextb", "normalint", "normaltext"})
            EXPECT_NE(pSkin->GetAppFont(pszFont), nullptr) << pszFont;
        for (const char* pszColour : {"high_sel_text_ex", "stockname", "stockcode", "title",
                                      "x_title", "chart_background", "chart_head_background"})
            EXPECT_NE(pSkin->GetAppColor(pszColour), RGB(255, 0, 255)) << pszColour;
        Shot(std::string("chart_head-") + pszTemplate + ".png");
    }
}

} // namespace chartheadtest
