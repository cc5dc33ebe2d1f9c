// Number formats and the value texts of fields: texts, unit words and colours by display kind.
#include "core/quotes/FieldText.h"
#include "core/goods/Fields.h"
#include "core/goods/Goods.h"
#include "core/text/NumberFormat.h"
#include "core/base/ShellServices.h"
#include "platform/wqframe/ResourceManager.h"
#include "tests/core/DrawTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace
{

// Turns the text into a std::string so that EXPECT_EQ compares contents and prints both sides on
// failure.
std::string S(const CString& s)
{
    return s.GetString();
}

// The row is chosen by magnitude before rounding: plain digits below 100000, then 万, and 亿 from
// 100000000. Inside a unit the decimals shrink as the number grows, keeping about four digits.
// 999999 is still in the two-decimal row, so 99.9999 rounds to "100.00", while 1000000 gives
// "100.0".
TEST(NumberFormatTest, FormatVolume)
{
    struct Case
    {
        INT64 v;
        const char* pszNumber;
        const char* pszUnit;
    };
    const Case cases[] = {
        {0, "0", ""},
        {99999, "99999", ""},
        {100000, "10.00", "万"},
        {123456, "12.35", "万"},
        {999949, "99.99", "万"},
        {999999, "100.00", "万"}, // rounding carries within the row
        {1000000, "100.0", "万"},
        {1234567, "123.5", "万"},
        {12345678, "1235", "万"},
        {123456789, "1.235", "亿"},
        {1234567890, "12.35", "亿"},
        {12345678901, "123.5", "亿"},
        {123456789012, "1235", "亿"},
        {-150000, "-15.00", "万"},
        {-99999, "-99999", ""},
        {std::numeric_limits<INT64>::min(), "-92233720369", "亿"},
    };
    for (const Case& c : cases)
    {
        // Both outputs start with junk to show that they are overwritten, above all the unit,
        // which must become empty for plain numbers.
        CString strNumber = "junk", strUnit = "junk";
        FormatVolume(c.v, strNumber, strUnit);
        EXPECT_EQ(S(strNumber), c.pszNumber) << c.v;
        EXPECT_EQ(S(strUnit), c.pszUnit) << c.v;
    }
}

// The value is in hundredths of a percent. From 100% on, one decimal is shown instead of two: 9999
// gives "99.99%" and 10000 gives "100.0%". With bUnsigned FALSE a positive value gets a plus, but
// zero never gets a sign.
TEST(NumberFormatTest, FormatPercent)
{
    struct Case
    {
        INT64 h;
        BOOL bUnsigned;
        const char* pszText;
    };
    const Case cases[] = {
        {0, TRUE, "0.00%"},      {0, FALSE, "0.00%"},        {12345, TRUE, "123.5%"},
        {9999, TRUE, "99.99%"},  {10000, TRUE, "100.0%"},    {123, FALSE, "+1.23%"},
        {-123, FALSE, "-1.23%"}, {-10001, FALSE, "-100.0%"}, {5, TRUE, "0.05%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(FormatPercent(c.h, c.bUnsigned)), c.pszText) << c.h;
}

// Modes 0 and 1 read the value as thousandths and show two or three decimals; mode 2 reads tenths
// and shows one. Mode 0 rounds and can carry into the integer: 12995 is 12.995 and becomes 13 and
// 00. FormatSignedPrice must take the sign from the value itself, since the integer part of -500
// is just "0".
TEST(NumberFormatTest, SplitFixedPointAndSignedPrices)
{
    struct Case
    {
        INT64 v;
        int nMode;
        const char* pszInteger;
        const char* pszFraction;
        const char* pszSigned;
    };
    const Case cases[] = {
        {12345, 0, "12", "35", "+12.35"},
        {12344, 0, "12", "34", "+12.34"},
        {12995, 0, "13", "00", "+13.00"},
        {12345, 1, "12", "345", "+12.345"},
        {35678, 2, "3567", "8", "+3567.8"},
        {-500, 0, "0", "50", "-0.50"}, // the sign of a value below 1 is lost in the integer
        {-1500, 1, "-1", "500", "-1.500"},
        {-35678, 2, "-3567", "8", "-3567.8"},
        {0, 0, "0", "00", "0.00"},
        {7, 1, "0", "007", "+0.007"},
    };
    for (const Case& c : cases)
    {
        CString strFraction, strInteger;
        SplitFixedPoint(c.v, c.nMode, strFraction, strInteger);
        EXPECT_EQ(S(strInteger), c.pszInteger) << c.v << " mode " << c.nMode;
        EXPECT_EQ(S(strFraction), c.pszFraction) << c.v << " mode " << c.nMode;
        EXPECT_EQ(S(FormatSignedPrice(c.v, c.nMode)), c.pszSigned) << c.v << " mode " << c.nMode;
    }
}

// A third number equal to the second gives "双开", and its exact opposite gives "双平", whatever the
// direction. Zero gives "换", a smaller positive number "开" and a smaller negative one "平". For "平"
// the side is reversed: direction 1 with -4 gives "空平". Direction 0 gives no word at all.
TEST(FieldTextTest, TradeNatureWords)
{
    struct Case
    {
        int nDirection;
        int c;
        int d;
        const char* pszWord;
    };
    const Case cases[] = {
        {1, 10, 10, "双开"}, {-1, 10, 10, "双开"}, {1, 10, -10, "双平"}, {-1, 10, -10, "双平"},
        {1, 10, 0, "多换"},  {-1, 10, 0, "空换"},  {1, 10, 4, "多开"},   {-1, 10, 4, "空开"},
        {1, 10, -4, "空平"}, {-1, 10, -4, "多平"}, {0, 10, 4, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(GetTradeNatureText(c.nDirection, c.c, c.d)), c.pszWord)
            << c.nDirection << " " << c.c << " " << c.d;
}

// Only names of five or six bytes change. With six bytes the spaces fall after bytes 2 and 4, so
// "ST" stays together. With five bytes one space goes before the single-byte character unless it
// comes first. The scan has to step by whole characters: in the last row the trail byte 0x41 looks
// like the letter A but must not be taken for one.
TEST(FieldTextTest, NameSpacing)
{
    struct Case
    {
        const char* pszName;
        const char* pszShown;
    };
    const Case cases[] = {
        {"浦发银", "浦 发 银"}, // three characters
        {"ST中信", "ST 中 信"}, // any six bytes
        {"万科A", "万科 A"},    // five bytes: a space before the single-byte character
        {"中A信", "中 A信"},
        {"A中信", "A中信"},       // none after the first byte
        {"中信", "中信"},         // four bytes unchanged
        {"平安银行", "平安银行"}, // eight bytes unchanged
        // A trail byte in the ASCII range belongs to its character.
        {"\x81\x41\x81\x42z", "\x81\x41\x81\x42 z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(SpreadGoodsName(c.pszName)), c.pszShown) << c.pszName;
}

// A skin whose colours are all different, so every rule can be told apart.
class FieldTextSkinTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Rise, fall and equal have to agree with kRise, kFall and kEqual from the test support,
        // because the expected rows use those constants. The other colours are written as RGB(n,
        // n, n) in the rows.
        testsupport::WriteFileBytes(m_skin.path() / "blue" / "skin.ini",
                                    "[Color]\r\n"
                                    "rise=255 0 0\r\n"
                                    "fall=0 255 0\r\n"
                                    "equal=200 200 200\r\n"
                                    "volume=1 1 1\r\n"
                                    "cur_volume=2 2 2\r\n"
                                    "amount=3 3 3\r\n"
                                    "stockcode=4 4 4\r\n"
                                    "stockname=5 5 5\r\n"
                                    "valueexplain=6 6 6\r\n"
                                    "datetime=7 7 7\r\n"
                                    "title=8 8 8\r\n"
                                    "NotMainThemeText=9 9 9\r\n");
        CResourceManager* manager = CResourceManager::getInstance();
        manager->SetResourcePath(m_skin.str().c_str());
        // The path must be set before the template is chosen, and the colours loaded after both;
        // otherwise the rows would be checked against colours from another skin.
        ASSERT_TRUE(manager->ChangeTemplate("blue"));
        LoadSkinColors();
    }
    void TearDown() override
    {
        CResourceManager::getInstance()->SetResourcePath("");
        // Loads the colours again after the path has changed, so the test colours do not stay in
        // force for later tests.
        LoadSkinColors();
    }

    // Lives as long as the fixture. TearDown runs before it is destroyed, so the resource manager
    // has been pointed elsewhere by then.
    testsupport::TempDir m_skin;
};

using drawtest::kEqual;
using drawtest::kFall;
using drawtest::kRise;

// One row for RunTextCases. Market and code matter as much as the value, since they decide the
// decimals and whether shares become hands. With nValue 0 the field is read from the goods that
// setup prepared.
struct TextCase
{
    const char* pszWhat;
    int nMarket;
    DWORD dwCode;
    std::function<void(CGoods&)> setup;
    int nFieldID;
    int nMode;
    INT64 nValue;
    const char* pszText;
    const char* pszUnit;
    COLORREF clr;
};

void RunTextCases(const std::vector<TextCase>& cases)
{
    for (const TextCase& c : cases)
    {
        // A fresh object for each row keeps one row's setup from reaching the next.
        auto goods = std::make_unique<CGoods>();
        goods->m_cMarket = static_cast<signed char>(c.nMarket);
        goods->m_dwCode = c.dwCode;
        c.setup(*goods);
        CString strText, strUnit;
        COLORREF clr = 0;
        // Checked without stopping, so one wrong row still lets the others run; pszWhat names the
        // row.
        EXPECT_TRUE(GetFieldText(goods.get(), c.nFieldID, strText, strUnit, clr, c.nMode, c.nValue))
            << c.pszWhat;
        EXPECT_EQ(S(strText), c.pszText) << c.pszWhat;
        EXPECT_EQ(S(strUnit), c.pszUnit) << c.pszWhat;
        EXPECT_EQ(clr, c.clr) << c.pszWhat;
    }
}

void NoSetup(CGoods&) {}

// A reference price of 10.00 in thousandths, for stocks and funds. The futures row sets the
// settlement price instead, as futures are compared with that.
void PreClose10(CGoods& g)
{
    g.m_nPreClose = 10000;
}

TEST_F(FieldTextSkinTest, PricesVolumesAndPercentages)
{
    // Scales differ by goods: 10500 is 10.50 for a stock, 10125 is 10.125 for the three-decimal
    // code, and 40125 is 4012.5 for the future. Stock volumes are divided by 100, but float shares
    // and index volumes are not. Zero gives "---" for prices, volumes and the order ratio, yet
    // "0.00" for changes and amplitude. Inner and outer volume have their own format: 2345600
    // shares are 23456 hands and already shown as "2.35 " with a trailing space, where
    // FormatVolume would keep five plain digits.
    RunTextCases({
        {"price above the reference", 0, 600000, PreClose10, FIELD_LAST, 0, 10500, "10.50", "",
         kRise},
        {"price below", 0, 600000, PreClose10, FIELD_LAST, 0, 9500, "9.50", "", kFall},
        {"price at the reference", 0, 600000, PreClose10, FIELD_LAST, 0, 10000, "10.00", "",
         kEqual},
        {"three-decimal goods", 0, 510050, PreClose10, FIELD_LAST, 0, 10125, "10.125", "", kRise},
        {"futures price x 10", 4, 1, [](CGoods& g) { g.m_nPreSettle = 40000; }, FIELD_LAST, 0,
         40125, "4012.5", "", kRise},
        {"price read from the goods", 0, 600000,
         [](CGoods& g)
         {
             // The value passed for this row is 0, so the text must come from m_nHigh: 10990 gives
             // "10.99", above the reference and so in the rise colour.
             g.m_nPreClose = 10000;
             g.m_nHigh = 10990;
         },
         FIELD_HIGH, 0, 0, "10.99", "", kRise},
        {"no price", 0, 600000, PreClose10, FIELD_LAST, 0, 0, "---", "", kEqual},
        {"volume in hands", 0, 600000, NoSetup, FIELD_VOLUME, 0, 12345600, "12.35", "万",
         RGB(1, 1, 1)},
        {"volume with the hand word", 0, 600000, NoSetup, FIELD_VOLUME, FIELD_MODE_UNITS, 12345600,
         "12.35", "万手", RGB(1, 1, 1)},
        {"float shares are not made hands", 0, 600000, NoSetup, FIELD_FLOATSHARES, FIELD_MODE_UNITS,
         12345600, "1235", "万手", RGB(1, 1, 1)},
        {"index volume unconverted", 0, 1, NoSetup, FIELD_VOLUME, 0, 12345600, "1235", "万",
         RGB(1, 1, 1)},
        {"order-book volume", 0, 600000, NoSetup, FIELD_BIDVOLUME1, 0, 5000, "50", "",
         RGB(2, 2, 2)},
        {"no volume", 0, 600000, NoSetup, FIELD_VOLUME, 0, 0, "---", "", RGB(1, 1, 1)},
        {"amount", 0, 600000, NoSetup, FIELD_AMOUNT, FIELD_MODE_UNITS, 123456789000, "1.235",
         "亿元", RGB(3, 3, 3)},
        {"current volume shows no number", 0, 600000, NoSetup, FIELD_CURVOLUME, 0, 300, "---", "",
         RGB(2, 2, 2)},
        {"change in price", 0, 600000, PreClose10, FIELD_CHANGE, 0, -250, "-0.25", "", kFall},
        {"change of a future", 4, 1, NoSetup, FIELD_CHANGE, 0, 15, "+1.5", "", kRise},
        {"no change", 0, 600000, PreClose10, FIELD_CHANGE, 0, 0, "0.00", "", kEqual},
        {"change percent", 0, 600000, PreClose10, FIELD_CHANGEPCT, 0, 123, "+1.23", "%", kRise},
        {"no reference price", 0, 600000, NoSetup, FIELD_CHANGEPCT, 0, 123, "0.00", "%", kEqual},
        {"no change percent", 0, 600000, PreClose10, FIELD_CHANGEPCT, 0, 0, "0.00", "%", kEqual},
        {"no amplitude", 0, 600000, PreClose10, FIELD_AMPLITUDE, 0, 0, "0.00", "%", kEqual},
        {"amplitude unsigned and equal", 0, 600000, PreClose10, FIELD_AMPLITUDE, 0, 12345, "123.5",
         "%", kEqual},
        {"order ratio", 0, 600000, NoSetup, FIELD_ORDERRATIO, 0, -5000, "-50.00", "%", kFall},
        {"no order ratio", 0, 600000, NoSetup, FIELD_ORDERRATIO, 0, 0, "---", "", kEqual},
        {"order difference by magnitude", 0, 600000, NoSetup, FIELD_ORDERDIFF, 0, -15000000,
         "15.00", "万", kFall},
        {"volume ratio", 0, 600000, NoSetup, FIELD_VOLUMERATIO, 0, 153, "1.53", "", RGB(2, 2, 2)},
        {"inner volume in 万", 0, 600000, NoSetup, FIELD_INNERVOLUME, 0, 2345600, "2.35 ", "万",
         kFall},
        {"outer volume small", 0, 600000, NoSetup, FIELD_OUTERVOLUME, 0, 500000, "5000", "", kRise},
        {"outer volume in 亿", 0, 600000, NoSetup, FIELD_OUTERVOLUME, 0, 25000000000, "2.50 ", "亿",
         kRise},
    });
}

// Covers the fields with scales or colour rules of their own. Earnings per share are in
// millionths, so -450000 is -0.45, and they keep the equal colour even when negative. The
// big-order ratio is in thousandths: -375 is -0.375. A score of 7245 is 72.45 and shown as "72.4".
// The trading line shows "B" and "S" for 1 and -1 but a plain count for -3, with the colour giving
// the side.
TEST_F(FieldTextSkinTest, CountsRatiosAndTexts)
{
    // Rising and falling counts use both outputs: the falling 300 comes back as the text and the
    // rising 700 in the place of the unit, so a caller must not treat that second string as a unit
    // word here.
    RunTextCases({
        {"rising members", 0, 1, NoSetup, FIELD_RISECOUNT, 0, 700, "700", "", kRise},
        {"no flat members", 0, 1, NoSetup, FIELD_FLATCOUNT, 0, 0, "0", "", kEqual},
        {"rising and falling", 0, 1, NoSetup, FIELD_RISEFALLCOUNT, 0, 300 * 65536 + 700, "300",
         "700", kEqual},
        {"price-earnings", 0, 600000, NoSetup, FIELD_PE, 0, -1234, "-12.34", "", kFall},
        {"no price-earnings", 0, 600000, NoSetup, FIELD_PE, 0, 0, "---", "", kEqual},
        {"block PE always fall", 2, 2001001, NoSetup, FIELD_BLOCKPE, 0, 1234, "12.34", "", kFall},
        {"turnover", 0, 600000, NoSetup, FIELD_TURNOVER, 0, 333, "3.33%", "", RGB(2, 2, 2)},
        {"earnings per share", 0, 600000, NoSetup, FIELD_EPS, 0, -450000, "-0.45", "", kEqual},
        {"market value", 0, 600000, NoSetup, FIELD_MARKETVALUE, 0, 12340000000, "123.4", "亿",
         RGB(3, 3, 3)},
        {"main-force net", 0, 600000, NoSetup, FIELD_MAINNET, 0, -250000, "-25.00", "万", kFall},
        {"volume per trade in hands", 0, 600000, NoSetup, FIELD_VOLUMEPERTRADE, 0, 1234, "12.3", "",
         RGB(2, 2, 2)},
        {"volume per trade of an index", 0, 1, NoSetup, FIELD_VOLUMEPERTRADE, 0, 1234, "1234", "",
         RGB(2, 2, 2)},
        {"trade count", 0, 600000, NoSetup, FIELD_TRADECOUNT, 0, 4321, "4321", "", RGB(4, 4, 4)},
        {"open interest", 4, 1, NoSetup, FIELD_OPENINTEREST, 0, 5000, "5000", "", RGB(6, 6, 6)},
        {"big-order ratio", 0, 600000, NoSetup, FIELD_BIGORDERRATIO, 0, -375, "-0.375", "", kFall},
        {"trading line buy", 0, 600000, NoSetup, FIELD_TRADELINE, 0, 1, "B", "", 0x40FFFF},
        {"trading line sell", 0, 600000, NoSetup, FIELD_TRADELINE, 0, -1, "S", "", 0xE10000},
        {"trading line count", 0, 600000, NoSetup, FIELD_TRADELINE, 0, -3, "3", "", 0xE10000},
        {"block average shares", 2, 2001001, NoSetup, FIELD_BLOCKAVGSHARES, 0, 1234, "12.34", "亿",
         RGB(1, 1, 1)},
        {"block market value", 2, 2001001, NoSetup, FIELD_BLOCKMARKETVALUE, 0, 1234, "12.34",
         "万亿", RGB(3, 3, 3)},
        {"score", 0, 600000, NoSetup, FIELD_SCORE_OVERALL, 0, 7245, "72.4", "", RGB(8, 8, 8)},
        {"negative score", 0, 600000, NoSetup, FIELD_SCORE_OVERALL, 0, -321, "-3.2", "",
         RGB(8, 8, 8)},
        {"rating", 0, 600000,
         [](CGoods& g)
         {
             // Only two letters are copied, and the text is expected padded with spaces to four.
             // The grade set next to them does not appear in it.
             std::memcpy(g.m_szRating, "AB", 2);
             g.m_nGrade = 5;
         },
         FIELD_GRADE, 0, 0, "AB  ", "", RGB(8, 8, 8)},
        {"report date", 0, 600000, [](CGoods& g) { g.m_jbm.m_dwDate = 20240331; }, FIELD_JBM_DATE,
         0, 0, "2024/03/31", "", RGB(7, 7, 7)},
        {"finance shares", 0, 600000, [](CGoods& g) { g.m_jbm.m_pxItems[0] = 123456789; }, 1000, 0,
         0, "1.235", "亿", RGB(1, 1, 1)},
        {"finance profit signed", 0, 600000, NoSetup, 1026, 0, -150000, "-15.00", "万", kFall},
        // Stored ten thousand times its shares: 8,649 shares, not 8649万.
        {"finance average holding", 0, 600000, [](CGoods& g) { g.m_jbm.m_pxItems[37] = 86490000; },
         1037, 0, 0, "8649", "", RGB(1, 1, 1)},
        {"finance average holding rounds", 0, 600000, NoSetup, 1037, 0, 1234567, "123", "",
         RGB(1, 1, 1)},
        {"finance per-share", 0, 600000, NoSetup, 1029, 0, 450000, "0.45", "", kEqual},
        {"code", 1, 2500, NoSetup, FIELD_CODE, 0, 0, "002500", "", RGB(4, 4, 4)},
        {"fundamentals goods id shows the code", 4, 1, NoSetup, FIELD_JBM_GOODSID, 0, 0, "IF0001",
         "", RGB(4, 4, 4)},
        {"name spread out", 0, 600000, [](CGoods& g) { std::memcpy(g.m_szName, "浦发银", 6); },
         FIELD_NAME, 0, 0, "浦 发 银", "", RGB(5, 5, 5)},
        {"empty name", 0, 600000, NoSetup, FIELD_NAME, 0, 0, "---", "", RGB(5, 5, 5)},
        {"trading state", 0, 600000, [](CGoods& g) { g.m_cTradeState = 7; }, FIELD_TRADESTATE, 0, 0,
         "闭市", "", RGB(6, 6, 6)},
        {"no industry", 0, 600000, NoSetup, FIELD_INDUSTRY, 0, 0, "---", "", RGB(2, 2, 2)},
        {"a kind without text", 0, 600000, NoSetup, FIELD_CLOSEWEEK, 0, 12000, "---", "", kEqual},
    });
}

// Checks the return value as well: FALSE tells the caller that there is nothing to show.
TEST_F(FieldTextSkinTest, TradeNatureAndMissingGoods)
{
    CString strText, strUnit;
    COLORREF clr = 0;
    // Null goods are refused, but the outputs are still filled with the placeholder and the equal
    // colour, so they can be used without checking the result.
    EXPECT_FALSE(GetFieldText(nullptr, FIELD_LAST, strText, strUnit, clr));
    EXPECT_EQ(S(strText), "---");
    EXPECT_EQ(clr, kEqual);

    CGoods future;
    future.m_cMarket = MARKET_IF;
    future.m_dwCode = 1;
    future.m_xCurVolume = 10;
    future.m_xCurOIChange = 0;
    // Relies on a new CGoods having status 0. The drawing test sees the same case as a cell
    // without any calls.
    EXPECT_FALSE(GetFieldText(&future, FIELD_TRADENATURE, strText, strUnit, clr)) << "no direction";
    future.m_cStatus = 1;
    EXPECT_TRUE(GetFieldText(&future, FIELD_TRADENATURE, strText, strUnit, clr));
    EXPECT_EQ(S(strText), "多换");
    EXPECT_EQ(clr, kRise);
    // Direction -1 with a change of -10 against a volume of 10 closes on both sides. "双平" is the
    // same word for either direction, so the fall colour here comes from the direction and not
    // from the word.
    future.m_cStatus = -1;
    future.m_xCurOIChange = -10;
    EXPECT_TRUE(GetFieldText(&future, FIELD_TRADENATURE, strText, strUnit, clr));
    EXPECT_EQ(S(strText), "双平");
    EXPECT_EQ(clr, kFall);
}

} // namespace
