// Field drawing: the calls DrawFieldValue makes for a cell (texts, where they stand, their
// colours and fonts) for goods from the goods table and for block groups.
#include "core/groups/BlockGroups.h"
#include "core/quotes/FieldDraw.h"
#include "core/quotes/FieldText.h"
#include "core/goods/Fields.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "tests/core/DrawTestSupport.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace
{

using drawtest::kAmount;
using drawtest::kCurVolume;
using drawtest::kEqual;
using drawtest::kFall;
using drawtest::kRise;
using drawtest::kVolume;
using pelvar::DrawCall;

// SetUp fetches this entry from the goods table, and the cells find it again by the same ID, so a
// change made through m_pStock shows in the next Draw().
const DWORD kStock = MakeGoodsID(MARKET_SH, 600999);
const DWORD kFuture = MakeGoodsID(MARKET_IF, 77);
// Must stay out of the goods table: TextsNamesAndGroups draws it to show that an unknown ID
// produces no calls.
const DWORD kMissing = MakeGoodsID(MARKET_SH, 600998);

// Tests draw a cell through Draw(), keep the text calls with Texts() and compare them in
// ExpectTexts(). The expected x values follow from the fonts: one byte of text is 6 pixels wide in
// the normal font and 5 in the unit font. A right-aligned "10.50" therefore takes 30 pixels and
// starts at 70, while a "万" right of a number takes the last 10 pixels and moves the number's end
// to 90.
class FieldDrawTest : public drawtest::SkinnedDrawTest
{
protected:
    void SetUp() override
    {
        drawtest::SkinnedDrawTest::SetUp();
        m_pStock = GetGoodsTable()->GetGoods(kStock, TRUE);
        // The tests change the status, name and reference price, so each test starts from known
        // values. Status 0 means no trade direction.
        m_pStock->m_cStatus = 0;
        // The whole buffer is cleared because TextsNamesAndGroups copies in 6 bytes without a
        // terminator.
        std::memset(m_pStock->m_szName, 0, sizeof(m_pStock->m_szName));
        m_pStock->m_cMarket = MARKET_SH;
        m_pStock->m_dwCode = 600999;
        // Prices are held in thousandths, so this is 10.00. FIELD_LAST takes its rise, fall or
        // equal colour from the comparison with it.
        m_pStock->m_nPreClose = 10000;
    }

    // Draws one cell 100 x 20 at the origin and returns the texts drawn.
    std::vector<DrawCall> Draw(DWORD dwID, int nFieldID, INT64 nValue, int nMode = 0,
                               short nGroup = 0, int nColor = -1)
    {
        // Throws away calls recorded earlier, so the result holds this cell's calls only.
        Take();
        CField cell;
        cell.m_rect = RECT{0, 0, 100, 20};
        // Holds a goods ID, or the number of a block group when nGroup is 1.
        cell.m_nID = static_cast<int>(dwID);
        cell.m_nFieldID = static_cast<short>(nFieldID);
        cell.m_nMode = static_cast<short>(nMode);
        cell.m_nGroup = nGroup;
        // With -1 the cell has no colour of its own and the field's skin colour is used; any other
        // value replaces it, as the two name cases in TextsNamesAndGroups show.
        cell.m_nColor = nColor;
        DrawFieldValue(&m_dc, &cell, nValue);
        return Take();
    }
    // Keeps the drawing order, which ExpectTexts relies on: a unit is drawn before its number,
    // since the number ends where the unit begins.
    static std::vector<DrawCall> Texts(const std::vector<DrawCall>& calls)
    {
        std::vector<DrawCall> out;
        for (const DrawCall& c : calls)
            if (c.op == "DrawText")
                out.push_back(c);
        return out;
    }

    CGoods* m_pStock = nullptr;
};

// One text expected: its content, the x where it starts, the right edge of its rectangle and
// its colour.
struct Text
{
    const char* pszText;
    int x;
    int nRight;
    COLORREF clr;
};

void ExpectTexts(const std::vector<DrawCall>& texts, const std::vector<Text>& expected,
                 const char* pszWhat)
{
    // A fatal assertion leaves only this helper, so the calling test goes on with its next cell;
    // pszWhat tells which cell failed. It also keeps the loop from reading past the shorter list.
    ASSERT_EQ(texts.size(), expected.size()) << pszWhat;
    for (size_t i = 0; i < texts.size(); ++i)
    {
        EXPECT_EQ(texts[i].text, expected[i].pszText) << pszWhat << " #" << i;
        ASSERT_FALSE(texts[i].points.empty()) << pszWhat;
        EXPECT_EQ(texts[i].points[0].x, expected[i].x) << pszWhat << " #" << i;
        EXPECT_EQ(texts[i].rect.right, expected[i].nRight) << pszWhat << " #" << i;
        EXPECT_EQ(texts[i].color, expected[i].clr) << pszWhat << " #" << i;
    }
}

// The value is in shares and is shown in hands of 100: 12345600 becomes 123456 hands, which is
// 12.35万. Amounts are in thousandths, so 123456789000 becomes 123456789, or 1.235亿.
TEST_F(FieldDrawTest, UnitWordsStandRightInTheSmallFontWithTheNumberBeforeThem)
{
    // "万手" in the 10-pixel unit font is 20 wide; the number in 6-pixel digits ends there.
    ExpectTexts(Texts(Draw(kStock, FIELD_VOLUME, 12345600, FIELD_MODE_UNITS)),
                {{"万手", 80, 100, kVolume}, {"12.35", 50, 80, kVolume}}, "volume with units");
    ExpectTexts(Texts(Draw(kStock, FIELD_VOLUME, 12345600, FIELD_MODE_NORMAL)),
                {{"万", 90, 100, kVolume}, {"12.35", 60, 90, kVolume}}, "volume");
    ExpectTexts(Texts(Draw(kStock, FIELD_VOLUME, 12345600, FIELD_MODE_COMPACT)),
                {{"123456", 64, 100, kVolume}}, "compact volume: hands, no unit");
    ExpectTexts(Texts(Draw(kStock, FIELD_AMOUNT, 123456789000, FIELD_MODE_UNITS)),
                {{"亿元", 80, 100, kAmount}, {"1.235", 50, 80, kAmount}}, "amount");
    // "%" in the unit font (5 pixels), the signed number left of it.
    ExpectTexts(Texts(Draw(kStock, FIELD_CHANGEPCT, 123)),
                {{"%", 95, 100, kRise}, {"+1.23", 65, 95, kRise}}, "change percent");
}

// A zero volume or price means no data and gives "---", but a zero change is a real value and
// gives "0.00". The zero percentage is one text in the normal font, 5 x 6 = 30 pixels from x 70,
// unlike "+1.23" with its separate small "%".
TEST_F(FieldDrawTest, PlaceholdersAndZeros)
{
    ExpectTexts(Texts(Draw(kStock, FIELD_VOLUME, 0)), {{"---", 82, 100, kVolume}}, "no volume");
    ExpectTexts(Texts(Draw(kStock, FIELD_LAST, 0)), {{"---", 82, 100, kEqual}}, "no price");
    ExpectTexts(Texts(Draw(kStock, FIELD_CHANGE, 0)), {{"0.00", 76, 100, kEqual}}, "no change");
    ExpectTexts(Texts(Draw(kStock, FIELD_CHANGEPCT, 0)), {{"0.00%", 70, 100, kEqual}},
                "no change percent");
    // Without a reference price a percentage has no meaning, so even the value 123 must come out
    // as zero in the equal colour.
    m_pStock->m_nPreClose = 0;
    ExpectTexts(Texts(Draw(kStock, FIELD_CHANGEPCT, 123)), {{"0.00%", 70, 100, kEqual}},
                "no reference price");
}

// Only the price moves here, against the reference of 10.00 from SetUp. For the signed change,
// "0.25" is 24 pixels wide and starts at 76; the minus is a text of its own at 76 - 9 = 67.
TEST_F(FieldDrawTest, PricesTakeRiseAndFallColoursAndSigns)
{
    ExpectTexts(Texts(Draw(kStock, FIELD_LAST, 10500)), {{"10.50", 70, 100, kRise}}, "rise");
    ExpectTexts(Texts(Draw(kStock, FIELD_LAST, 9500)), {{"9.50", 76, 100, kFall}}, "fall");
    ExpectTexts(Texts(Draw(kStock, FIELD_LAST, 10000)), {{"10.00", 70, 100, kEqual}}, "equal");
    // The sign stands one and a half digit widths left of the number.
    ExpectTexts(Texts(Draw(kStock, FIELD_CHANGE, -250)),
                {{"0.25", 76, 100, kFall}, {"-", 67, 100, kFall}}, "signed change");
}

TEST_F(FieldDrawTest, CurrentVolumeWithDirectionTriangleAndOddShares)
{
    // Status 1 turns the triangle to the rise colour and -1 to the fall colour.
    m_pStock->m_cStatus = 1;
    const std::vector<DrawCall> calls = Draw(kStock, FIELD_CURVOLUME, 1234);
    std::vector<DrawCall> polygons;
    for (const DrawCall& c : calls)
        if (c.op == "Polygon")
            polygons.push_back(c);
    // Fatal, because the next checks read polygons[0].
    ASSERT_EQ(polygons.size(), 1u);
    EXPECT_EQ(polygons[0].color, kRise);
    EXPECT_GE(polygons[0].rect.left, 100 - 9); // within the last one and a half digits
    // The odd shares in the small font, then the hands; the triangle took 9 pixels.
    ExpectTexts(Texts(calls), {{".34", 76, 91, kCurVolume}, {"12", 64, 76, kCurVolume}},
                "current volume");

    m_pStock->m_cStatus = -1;
    const std::vector<DrawCall> down = Draw(kStock, FIELD_CURVOLUME, 5000);
    // The triangle comes before the texts. It takes 9 pixels on the right, so "50" ends at 91 and
    // starts at 91 - 12 = 79.
    ASSERT_EQ(down[0].op, "Polygon");
    EXPECT_EQ(down[0].color, kFall);
    ExpectTexts(Texts(down), {{"50", 79, 91, kCurVolume}}, "whole hands");
}

TEST_F(FieldDrawTest, TextsNamesAndGroups)
{
    // Three two-byte characters make 6 bytes, the length at which the name is spread out with
    // spaces.
    std::memcpy(m_pStock->m_szName, "浦发银", 6);
    ExpectTexts(Texts(Draw(kStock, FIELD_NAME, 0)), {{"浦 发 银", 0, 100, RGB(5, 5, 5)}},
                "name, left-aligned");
    ExpectTexts(Texts(Draw(kStock, FIELD_NAME, 0, 0, 0, RGB(1, 2, 3))),
                {{"浦 发 银", 0, 100, RGB(1, 2, 3)}}, "the cell's colour");
    // Drawing has its own placeholder for an empty industry; GetFieldText alone answers "---" for
    // the same field.
    ExpectTexts(Texts(Draw(kStock, FIELD_INDUSTRY, 0)), {{"\xA3\xAD", 0, 100, kCurVolume}},
                "no industry: the full-width hyphen");

    // The last argument of Draw() makes the cell look up a block group, so 2001 is a group number
    // here and not a goods ID.
    CGroup* pGroup = FindOrCreateBlockGroup(2001);
    pGroup->m_strName = "银行保险证券信托板块";
    // Field 0 of a group cell shows statistic 0 and not the value passed in, which is 0 below. It
    // is not turned into hands: 12345600 gives 1235万.
    pGroup->SetStatValue(0, XInt32(12345600));
    // 100 pixels hold 16 digits: the name is cut to 16 bytes.
    ExpectTexts(Texts(Draw(2001, FIELD_NAME, 0, 0, 1)),
                {{"银行保险证券信托", 0, 100, RGB(5, 5, 5)}}, "group name");
    ExpectTexts(Texts(Draw(2001, 0, 0, 0, 1)),
                {{"万", 90, 100, kAmount}, {"1235", 66, 90, kAmount}}, "group statistics");

    EXPECT_TRUE(Draw(kMissing, FIELD_LAST, 10000).empty());
    // No group 3999 was created, so nothing is drawn although a value of 100 is passed.
    EXPECT_TRUE(Draw(3999, 0, 100, 0, 1).empty());
    FreeBlockGroups();
    // The cells below bypass Draw(), so the recorder has to be emptied by hand.
    Take();
    CField empty;
    // The rectangle is left as CField creates it. Neither this cell nor a null DC may lead to a
    // drawing call.
    empty.m_nID = static_cast<int>(kStock);
    empty.m_nFieldID = FIELD_LAST;
    DrawFieldValue(&m_dc, &empty, 10000);
    DrawFieldValue(nullptr, &empty, 10000);
    EXPECT_TRUE(Take().empty());
}

TEST_F(FieldDrawTest, TradeNatureCountsAndTradingLine)
{
    // The trade nature is worked out from three members of the goods: direction, current volume
    // and change in open interest. An unchanged open interest with direction 1 gives "多换".
    CGoods* pFuture = GetGoodsTable()->GetGoods(kFuture, TRUE);
    pFuture->m_cMarket = MARKET_IF;
    pFuture->m_dwCode = 77;
    pFuture->m_cStatus = 1;
    pFuture->m_xCurVolume = 10;
    pFuture->m_xCurOIChange = 0;
    ExpectTexts(Texts(Draw(kFuture, FIELD_TRADENATURE, 0)), {{"多换", 76, 100, kRise}},
                "trade nature");
    // Without a direction there is no word, and the cell stays blank instead of showing a
    // placeholder.
    pFuture->m_cStatus = 0;
    EXPECT_TRUE(Draw(kFuture, FIELD_TRADENATURE, 0).empty());

    // Rising members left, falling right: "700/300".
    ExpectTexts(Texts(Draw(kStock, FIELD_RISEFALLCOUNT, 300 * 65536 + 700)),
                {{"300", 82, 100, kFall}, {"/", 76, 82, kEqual}, {"700", 58, 76, kRise}},
                "rising and falling");

    const std::vector<DrawCall> line = Draw(kStock, FIELD_TRADELINE, 1);
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line[0].op, "FillRect"); // the cell filled first
    EXPECT_EQ(line[0].color, kRise);
    EXPECT_EQ(line[0].rect.right, 100);
    // This text is centred: one 6-pixel letter in 100 pixels starts at (100 - 6) / 2 = 47.
    ExpectTexts(Texts(line), {{"B", 47, 100, 0x40FFFF}}, "trading line");
    EXPECT_TRUE(Draw(kStock, FIELD_TRADELINE, 0).empty());
}

// Some cells drawn for real on a black window: each shows its colours inside its own
// rectangle and nothing lands outside the cells.
TEST_F(FieldDrawTest, SomeCellsInPixels)
{
    m_dc.FillSolidRect(0, 0, 300, 100, RGB(0, 0, 0));
    // Gives the current-volume cell its triangle, whose rise colour is expected below.
    m_pStock->m_cStatus = 1;
    const struct
    {
        int nFieldID;
        INT64 v;
        int nMode;
        std::vector<COLORREF> colors; // each shows in the cell
    } cells[] = {{FIELD_VOLUME, 12345600, FIELD_MODE_UNITS, {kVolume}},
                 {FIELD_LAST, 10500, 0, {kRise}},
                 {FIELD_CHANGE, -250, 0, {kFall}},
                 {FIELD_CHANGEPCT, 123, 0, {kRise}},
                 {FIELD_CURVOLUME, 1234, 0, {kRise, kCurVolume}},
                 {FIELD_TRADELINE, 1, 0, {kRise, 0x40FFFF}}};
    std::vector<CRect> rects;
    for (const auto& c : cells)
    {
        const int i = static_cast<int>(rects.size());
        // Three columns at a pitch of 100 x 24 with cells of 98 x 22 leave a 2-pixel black gap,
        // where anything drawn past an edge is counted as outside. Cell 5 covers x 200 to 297 and
        // y 24 to 45.
        rects.emplace_back((i % 3) * 100, (i / 3) * 24, (i % 3) * 100 + 98, (i / 3) * 24 + 22);
        CField cell;
        cell.m_rect = rects.back();
        cell.m_nID = static_cast<int>(kStock);
        cell.m_nFieldID = static_cast<short>(c.nFieldID);
        cell.m_nMode = static_cast<short>(c.nMode);
        DrawFieldValue(&m_dc, &cell, c.v);
    }
    EXPECT_TRUE(pelvar::SaveWindowPng(m_hWnd, testsupport::ScreenshotPath("field_cells.png")));

    std::vector<std::map<COLORREF, int>> inCell(rects.size());
    int nOutside = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 300; ++x)
        {
            const COLORREF clr = pelvar::GetWindowPixel(m_hWnd, x, y);
            const auto it = std::find_if(rects.begin(), rects.end(),
                                         [&](const CRect& rc) {
                                             return rc.PtInRect({x, y});
                                         });
            if (it != rects.end())
                ++inCell[static_cast<size_t>(it - rects.begin())][clr];
            else if (clr != RGB(0, 0, 0))
                ++nOutside;
        }
    EXPECT_EQ(nOutside, 0);
    for (size_t i = 0; i < rects.size(); ++i)
        for (COLORREF clr : cells[i].colors)
            EXPECT_GT(inCell[i][clr], 0) << "cell " << i << " colour " << std::hex << clr;
    // The trading line fills its cell: the rise colour covers most of it.
    EXPECT_GT(inCell[5][kRise], rects[5].Width() * rects[5].Height() / 2);
}

// Cells share one DC, so a font, colour or mode left behind would change whatever is drawn next.
// The two cells cover the switch to the unit font and the separately placed sign.
TEST_F(FieldDrawTest, TheDcKeepsItsFontColourAndMode)
{
    HGDIOBJ hFont = ::GetCurrentObject(m_dc, OBJ_FONT);
    m_dc.SetTextColor(RGB(7, 7, 7));
    m_dc.SetBkMode(OPAQUE);
    Draw(kStock, FIELD_VOLUME, 12345600, FIELD_MODE_UNITS);
    Draw(kStock, FIELD_CHANGE, -250);
    EXPECT_EQ(::GetCurrentObject(m_dc, OBJ_FONT), hFont);
    EXPECT_EQ(m_dc.GetTextColor(), RGB(7, 7, 7));
    EXPECT_EQ(m_dc.GetBkMode(), OPAQUE);
}

} // namespace
