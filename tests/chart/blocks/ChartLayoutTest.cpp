// The chart layout file: its bytes at their offsets, the parser's refusals of damaged files,
// the block's layouts from the file and by default per chart type, the write that keeps the old
// file when it fails and writes through nothing beside it, and the tip counters' profile file.
#include "chart/blocks/BlockKLine.h"
#include "chart/blocks/ChartLayoutFile.h"
#include "chart/blocks/PaneBuild.h"
#include "chart/indicators/IndColorThickManager.h"
#include "chart/pane/ChartPane.h"
#include "core/base/AppPath.h"
#include "core/base/User.h"
#include "platform/tavix/QNIndBase.h"
#include "platform/win/user/GuiApplication.h"
#include "tests/chart/ChartTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace chartlayouttest
{

using chartlayout::LayoutRecord;
using chartlayout::PaneRecord;
using chartlayout::ParseResult;

// Builds one line setting. The two flags stand apart from the colour and the width, so a record
// can carry a width of 1 with its width flag off, as the first line in TwoPanes does.
CColorThick Line(BYTE byColor, BYTE byThick, COLORREF clr, short nThick)
{
    CColorThick line;
    line.m_bColor = byColor;
    line.m_bThick = byThick;
    line.m_crColor = clr;
    line.m_nThick = nThick;
    return line;
}

// The sound layout that most tests start from and then alter. The offsets in the first test depend
// on its exact values: a two-letter name and two line records in the first pane, a three-letter
// name and no lines in the second.
LayoutRecord TwoPanes()
{
    LayoutRecord record;
    record.nScaleType = 0;
    record.byShowMA = 1;
    record.nKLineType = 1;
    record.byShowMine = 0;
    record.byShowMaxMin = 1;
    PaneRecord price;
    price.nWeight = 30;
    price.strName = "MA";
    price.lines = {Line(1, 0, RGB(255, 0, 0), 1), Line(0, 1, RGB(0, 0, 255), 3)};
    PaneRecord volume;
    volume.nWeight = 10;
    volume.strName = "VOL";
    record.panes = {price, volume};
    return record;
}

// Copies the bytes out because fields follow each other without padding: the pane count sits at 39
// and a colour at 57, where a direct 32-bit read would be misaligned. The caller must keep off + 4
// within the string.
uint32_t U32At(const std::string& s, size_t off)
{
    uint32_t v = 0;
    std::memcpy(&v, s.data() + off, 4);
    return v;
}

uint16_t U16At(const std::string& s, size_t off)
{
    uint16_t v = 0;
    std::memcpy(&v, s.data() + off, 2);
    return v;
}

TEST(ChartLayoutFile, FieldsSitAtTheirOffsets)
{
    const std::string s = chartlayout::Serialize(TwoPanes());
    // The tag has 17 characters and is filled with 15 zeros to a 32-byte field, so the numbers
    // begin at offset 32.
    EXPECT_EQ(std::string("wq-charts-ver-0.1") + std::string(15, '\0'), s.substr(0, 32));
    EXPECT_EQ(0u, U16At(s, 32));      // scale type
    EXPECT_EQ(1, s[34]);              // show MA
    EXPECT_EQ(1u, U16At(s, 35));      // K-line type
    EXPECT_EQ(0, s[37]);              // show mine
    EXPECT_EQ(1, s[38]);              // show max/min
    // The header ends after this count, at 39 + 4 = 43, where the first pane record begins.
    EXPECT_EQ(2u, U32At(s, 39));      // panes
    EXPECT_EQ(1u, U16At(s, 43));      // record version
    EXPECT_EQ(30u, U32At(s, 45));     // weight
    EXPECT_EQ(2u, U16At(s, 49));      // name length
    EXPECT_EQ("MA", s.substr(51, 2)); // no terminator
    EXPECT_EQ(2u, U16At(s, 53));      // line records
    // A line record takes 1 + 1 + 4 + 2 = 8 bytes: both flags, the colour, then the width. The
    // first runs from 55 to 62.
    EXPECT_EQ(1, s[55]);              // colour flag
    EXPECT_EQ(0, s[56]);              // width flag
    EXPECT_EQ(static_cast<uint32_t>(RGB(255, 0, 0)), U32At(s, 57));
    EXPECT_EQ(1u, U16At(s, 61));
    // The second line record begins at 55 + 8 = 63 and its width lies 6 bytes in, at 69. That ends
    // the first pane at 71.
    EXPECT_EQ(3u, U16At(s, 69));                  // second line's width
    // The 13 bytes after 71 are version, weight, name length, the three letters and a line count
    // of zero, 84 in all. A pane without lines still writes its count.
    EXPECT_EQ(71u + 2 + 4 + 2 + 3 + 2, s.size()); // the VOL record ends the file

    LayoutRecord back;
    ASSERT_EQ(ParseResult::Read, chartlayout::Parse(s.data(), s.size(), back));
    ASSERT_EQ(2u, back.panes.size());
    EXPECT_EQ(CString("VOL"), back.panes[1].strName);
    EXPECT_EQ(TwoPanes().panes[0].lines, back.panes[0].lines);
    EXPECT_EQ(1, back.nKLineType);
    EXPECT_EQ(1, back.byShowMaxMin);
}

TEST(ChartLayoutFile, ReadingNormalisesWeightsAndTheSignatureKLineType)
{
    LayoutRecord record = TwoPanes();
    // K-line type 4 can be written but reads back as 0. It is the type that chart type 8 takes by
    // default, so a file cannot hand it to another chart.
    record.nKLineType = 4;
    // Both weights lie just outside the accepted range. They are replaced by 200 and the file
    // still counts as read, unlike a bad count or length.
    record.panes[0].nWeight = 0;
    record.panes[1].nWeight = 1000;
    std::string s = chartlayout::Serialize(record);
    // Only the first 17 characters are the tag.
    std::memset(s.data() + 17, 'x', 15);
    LayoutRecord back;
    ASSERT_EQ(ParseResult::Read, chartlayout::Parse(s.data(), s.size(), back));
    EXPECT_EQ(0, back.nKLineType);
    EXPECT_EQ(200, back.panes[0].nWeight);
    EXPECT_EQ(200, back.panes[1].nWeight);

    // The range includes its ends: 1 and 999 come back unchanged. The second pane still holds 1000
    // here, so only the first is checked.
    for (int nWeight : {1, 999})
    {
        record.panes[0].nWeight = nWeight;
        s = chartlayout::Serialize(record);
        ASSERT_EQ(ParseResult::Read, chartlayout::Parse(s.data(), s.size(), back));
        EXPECT_EQ(nWeight, back.panes[0].nWeight);
    }
}

// Each damage at its field, in a file that is otherwise sound.
TEST(ChartLayoutFile, DamagedFilesAreRefused)
{
    // The lambdas below copy this string before they patch it, so a case carries one damage and
    // none reaches the next.
    const std::string good = chartlayout::Serialize(TwoPanes());
    auto with16 = [&](size_t off, int16_t v)
    {
        std::string s = good;
        std::memcpy(s.data() + off, &v, 2);
        return s;
    };
    auto with32 = [&](size_t off, int32_t v)
    {
        std::string s = good;
        std::memcpy(s.data() + off, &v, 4);
        return s;
    };
    // The length field and the name agree here, so nothing but the limit on name length can refuse
    // this file.
    std::string longName = chartlayout::Serialize(
        []
        {
            LayoutRecord r = TwoPanes();
            r.panes[0].strName = CString(std::string(128, 'N').c_str());
            return r;
        }());
    std::string manyPanes = chartlayout::Serialize(
        []
        {
            LayoutRecord r = TwoPanes();
            // Fifteen copies of the volume pane bring the two panes to 17. The count matches the
            // records that follow, so the refusal comes from the limit and not from missing bytes.
            r.panes.resize(17, r.panes[1]);
            return r;
        }());
    std::string manyLines = chartlayout::Serialize(
        []
        {
            LayoutRecord r = TwoPanes();
            // The 65 records are split 40 and 25 on purpose: a parser that held each pane's own
            // count against 64 would let this file through. The count has to run over the whole
            // file.
            r.panes[0].lines.assign(40, Line(1, 1, 0, 1));
            r.panes[1].lines.assign(25, Line(1, 1, 0, 1));
            return r;
        }());
    // The cuts fall inside fields: 40 bytes end within the pane count at 39 to 42, 52 leave one
    // letter of "MA", and 60 leave three of the four colour bytes. One byte short breaks the last
    // pane's line count.
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"negative pane count", with32(39, -1)},
        {"17 panes", manyPanes},
        {"negative name length", with16(49, -1)},
        {"name of 128 bytes", longName},
        {"negative line count", with16(53, -2)},
        {"65 line records", manyLines},
        {"cut in the header", good.substr(0, 40)},
        {"cut in a name", good.substr(0, 52)},
        {"cut in a line record", good.substr(0, 60)},
        {"one byte short", good.substr(0, good.size() - 1)},
    };
    for (const auto& c : cases)
    {
        // The record starts with two panes, so finding it empty afterwards shows that a refusal
        // clears the output and leaves neither old panes nor half-read ones.
        LayoutRecord back = TwoPanes();
        EXPECT_EQ(ParseResult::Damaged, chartlayout::Parse(c.bytes.data(), c.bytes.size(), back))
            << c.what;
        EXPECT_TRUE(back.panes.empty()) << c.what;
    }
    LayoutRecord back;
    // Only the last character of the tag differs; all that follows is sound. The tag is judged
    // before the rest and has its own result, apart from damage.
    const std::string other = "wq-charts-ver-0.2" + good.substr(17);
    EXPECT_EQ(ParseResult::OtherTag, chartlayout::Parse(other.data(), other.size(), back));
    // These 31 bytes hold the whole 17-character tag but not the full 32-byte field, and that
    // counts as another tag, not as damage. A null pointer with size 0 is answered the same way.
    EXPECT_EQ(ParseResult::OtherTag, chartlayout::Parse(good.data(), 31, back));
    EXPECT_EQ(ParseResult::OtherTag, chartlayout::Parse(nullptr, 0, back));
}

TEST(ChartLayoutFile, NoPanesIsAHeaderAlone)
{
    LayoutRecord record = TwoPanes();
    record.panes.clear();
    const std::string s = chartlayout::Serialize(record);
    // A layout without panes is valid to the parser and is just the 43-byte header. It is the
    // block that falls back to its default layout for such a file.
    EXPECT_EQ(43u, s.size());
    EXPECT_EQ(0u, U32At(s, 39));
    LayoutRecord back;
    EXPECT_EQ(ParseResult::Read, chartlayout::Parse(s.data(), s.size(), back));
    EXPECT_TRUE(back.panes.empty());
}

// The chart's height is cut by the panes' weights from the top: each band its share rounded
// down, the last one what is left; no weight at all gives every pane the whole.
TEST(ChartPaneBands, WeightsCutTheHeightFromTheTop)
{
    using Bands = std::vector<std::pair<int, int>>;
    // For 20 to 120 with three equal weights, each share is 100 / 3 = 33, giving cuts at 53 and
    // 86, and the last band takes 34. Two zero weights must not lead to a division by their sum,
    // an empty height gives empty bands, and no weights give no bands.
    const struct
    {
        int top, bottom;
        std::vector<int> weights;
        Bands expected;
    } cases[] = {
        {0, 400, {30, 10}, {{0, 300}, {300, 400}}},
        {20, 120, {1, 1, 1}, {{20, 53}, {53, 86}, {86, 120}}}, // the rounding goes to the last
        {0, 100, {999}, {{0, 100}}},
        {10, 90, {0, 0}, {{10, 90}, {10, 90}}},
        {50, 50, {200, 200}, {{50, 50}, {50, 50}}},
        {0, 100, {}, {}},
    };
    for (const auto& c : cases)
    {
        Bands got;
        for (const panebuild::Band& band : panebuild::CutBands(c.top, c.bottom, c.weights))
            got.emplace_back(band.nTop, band.nBottom);
        EXPECT_EQ(got, c.expected) << c.top << ".." << c.bottom << " over " << c.weights.size();
    }
}

// Adds nothing to CWinApp; the fixture holds one so that an application object exists while a test
// runs.
class LayoutApp : public CWinApp
{
};

// Fills the indicator library with the four names the layouts use. MA alone is marked for the main
// chart. A layout stores names only, so a pane can be restored only if the library knows its
// indicator.
class ChartLayoutTest : public charttest::LibraryFixture
{
protected:
    ChartLayoutTest()
    {
        pelvar::EnsureGuiApplication();
        // The colour manager is shared by the whole process, so colours stored by one test would
        // reach the charts of the next. It is emptied here and again in the destructor, which also
        // resets its changed flag.
        CIndColorThickManager::GetInstance().m_map.clear();
        // MA draws three lines. The tests on line settings rely on that number when they expect
        // three entries.
        Add(charttest::MakeInd("MA", "MA1:MA(CLOSE,5);MA2:MA(CLOSE,10);MA3:MA(CLOSE,20);"), TRUE);
        Add(charttest::MakeInd("VOL", "VOLUME:VOL,VOLSTICK;MA1:MA(VOL,5);"), FALSE);
        Add(charttest::MakeInd("KDJ", "K:CLOSE;D:CLOSE*2;"), FALSE);
        CQNInd position = charttest::MakeInd("仓位", "P:CLOSE*2;");
        Add(position, FALSE);
    }
    ~ChartLayoutTest() override
    {
        CIndColorThickManager::GetInstance().m_map.clear();
        CIndColorThickManager::GetInstance().m_bChanged = FALSE;
    }

    // The indicator comes by value, so the main chart flag is set on this copy and not on the
    // caller's object.
    static void Add(CQNInd ind, BOOL bMainChart)
    {
        ind.m_bMainChart = bMainChart;
        Library().m_arrInd.Add(ind);
    }
    // Binary mode keeps the bytes as given, which the offset checks and damaged files need. An
    // empty string still creates the file, with size 0.
    static void WriteFile(const CString& strPath, const std::string& bytes)
    {
        std::ofstream file(pelvar::NativePath(strPath), std::ios::binary);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Drops the result of ReadFileBytes, so a caller has to judge by the bytes it gets.
    static std::string ReadFile(const CString& strPath)
    {
        std::string bytes;
        chartlayout::ReadFileBytes(strPath, bytes);
        return bytes;
    }
    // A directory iterator promises no order, so the names are sorted to let two listings of the
    // same folder compare equal.
    static std::vector<std::string> FolderEntries(const std::filesystem::path& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::vector<CString> PaneNames(const CBlockKLine& chart)
    {
        std::vector<CString> names;
        for (const CChartPane* pPane : chart.GetPanes())
            names.push_back(pPane->GetIndName());
        return names;
    }

    // As a member it is built before the constructor's body, so it already exists when the GUI
    // application is set up, and it outlives the destructor's body.
    LayoutApp m_winApp;
};

TEST_F(ChartLayoutTest, DefaultLayoutPerChartType)
{
    // Types 0, 3 and 6 get price and volume with zoom; 1, 2, 4 and 9 get price alone without it.
    // Type 8 pairs the price with its own second indicator and is the one that starts with K-line
    // type 4.
    const struct
    {
        int nChartType;
        std::vector<CString> panes;
        short nKLineType;
        int bZoom;
    } cases[] = {
        {0, {"MA", "VOL"}, 0, 1},  {1, {"MA"}, 0, 0}, {2, {"MA"}, 0, 0},
        {3, {"MA", "VOL"}, 0, 1},  {4, {"MA"}, 0, 0}, {6, {"MA", "VOL"}, 0, 1},
        {8, {"MA", "仓位"}, 4, 1}, {9, {"MA"}, 0, 0},
    };
    for (const auto& c : cases)
    {
        CBlockKLine chart;
        CString strType;
        strType.Format("%d", c.nChartType);
        chart.SetParamers({{"charttype", strType}});
        EXPECT_EQ(c.panes, PaneNames(chart)) << c.nChartType;
        EXPECT_EQ(c.nKLineType, chart.m_nKLineType) << c.nChartType;
        EXPECT_EQ(c.bZoom, chart.m_bShowZoom) << c.nChartType;
        ASSERT_FALSE(chart.GetPanes().empty());
        EXPECT_EQ(30, chart.GetPanes()[0]->m_nWeight);
        EXPECT_EQ(chart.GetMainPane(), chart.GetPanes()[0]);
        // The title does not follow the pane list: types 0 and 3 have the same panes, but 3 hides
        // the title of its price pane.
        const bool bHidden =
            c.nChartType == 1 || c.nChartType == 3 || c.nChartType == 4 || c.nChartType == 9;
        EXPECT_EQ(bHidden ? 0 : 1, chart.GetPanes()[0]->m_bTitleShown) << c.nChartType;
    }
}

TEST_F(ChartLayoutTest, PercentKLineTypeGivesThePricePaneThePercentScale)
{
    CBlockKLine chart;
    // Type 6 starts with K-line type 0 by default, so the percent scale can come only from the
    // klinetype parameter. Both axes of the pane must take it.
    chart.SetParamers({{"charttype", "6"}, {"klinetype", "3"}});
    ASSERT_FALSE(chart.GetPanes().empty());
    EXPECT_EQ(AXE_PERCENT, chart.GetPanes()[0]->m_axePrice.m_nType);
    EXPECT_EQ(AXE_PERCENT, chart.GetPanes()[0]->m_axeLine.m_nType);
}

TEST_F(ChartLayoutTest, FileLayoutWithLineSettings)
{
    LayoutRecord record = TwoPanes();
    record.panes[1].strName = "KDJ";
    // A pane record with an empty line list is valid; its weight of 15 is checked below to show
    // that weights follow their panes. The file must be in place before SetParamers, which reads
    // it.
    record.panes.push_back(PaneRecord{15, "VOL", {}});
    WriteFile(GetChartsFilePath(0), chartlayout::Serialize(record));

    // The main chart and a plain one read Charts.dat; the small charts keep the default.
    for (const char* pszType : {"0", "3"})
    {
        CBlockKLine chart;
        chart.SetParamers({{"charttype", pszType}});
        EXPECT_EQ((std::vector<CString>{"MA", "KDJ", "VOL"}), PaneNames(chart)) << pszType;
        ASSERT_EQ(3u, chart.GetPanes().size());
        EXPECT_EQ(15, chart.GetPanes()[2]->m_nWeight);
        // These three come from the file's header. The default K-line type is 0, so a 1 here shows
        // that the file was used.
        EXPECT_EQ(1, chart.m_nKLineType);
        EXPECT_EQ(1, chart.m_bShowMaxMin);
        EXPECT_EQ(0, chart.m_bShowMine);
        // Two records for the three coloured lines of MA: the third keeps its own settings.
        CIndColorThick lines;
        // Reads the settings back from the pane's own indicator, so the check covers their way
        // from the file to what is drawn.
        ASSERT_TRUE(CIndColorThick::FromIndicator(*chart.GetPanes()[0]->m_pInd, lines));
        ASSERT_EQ(3u, lines.m_arrEntry.size());
        EXPECT_EQ(record.panes[0].lines[0], lines.m_arrEntry[0]);
        EXPECT_EQ(record.panes[0].lines[1], lines.m_arrEntry[1]);
        EXPECT_EQ(0, lines.m_arrEntry[2].m_bColor);
        EXPECT_EQ(0, lines.m_arrEntry[2].m_bThick);
    }
    for (const char* pszType : {"1", "2", "4", "8"})
    {
        CBlockKLine chart;
        chart.SetParamers({{"charttype", pszType}});
        EXPECT_EQ(CString("MA"), PaneNames(chart).front()) << pszType;
        // The defaults of these types have one or two panes, so three would mean that Charts.dat
        // had been read after all.
        EXPECT_NE(3u, chart.GetPanes().size()) << pszType;
    }
}

TEST_F(ChartLayoutTest, UnreadableFilesGiveTheDefaultLayout)
{
    // Held as an array because it contains a zero byte, at which a plain C string would end. The
    // size less one drops only the terminator.
    static const char kRandomLayoutBytes[] = "\x9C\x01\xFE random \x00\x07 bytes of no layout";
    LayoutRecord empty = TwoPanes();
    empty.panes.clear();
    std::string damaged = chartlayout::Serialize(TwoPanes());
    // Written over the name length at offset 49. It is above the limit, so the tag stays right
    // while the file is damaged.
    const int16_t nBad = 500;
    std::memcpy(damaged.data() + 49, &nBad, 2);
    const CString strKept = GetChartsFilePath(0) + ".damaged";
    // A file is kept when it holds bytes that could not be read as a layout. A sound layout
    // without panes and an empty file also give the default, but no copy is made of them.
    const struct
    {
        std::string bytes;
        bool kept; // a file the default layout will replace is kept beside it first
    } cases[] = {
        {chartlayout::Serialize(empty), false},
        {damaged, true},
        {std::string("not a layout file at all, no"), true},
        {std::string(kRandomLayoutBytes, sizeof(kRandomLayoutBytes) - 1), true},
        {std::string(), false},
    };
    for (const auto& c : cases)
    {
        // Removes the copy left by the case before, so that its existence speaks for this case
        // alone. Removing a missing file is no error.
        std::filesystem::remove(pelvar::NativePath(strKept));
        WriteFile(GetChartsFilePath(0), c.bytes);
        CBlockKLine chart;
        chart.SetParamers({{"charttype", "0"}});
        EXPECT_EQ((std::vector<CString>{"MA", "VOL"}), PaneNames(chart));
        // Checked before any save, so the copy must already be made while the layout is read.
        EXPECT_EQ(c.kept, std::filesystem::exists(pelvar::NativePath(strKept))) << c.bytes;
        if (!c.kept)
            continue;
        EXPECT_EQ(c.bytes, ReadFile(strKept));
        // The save that replaces the file leaves the kept bytes alone, and so does a second
        // window reading the file before it.
        CBlockKLine second;
        // The second chart reads the bad file while it is still in place, and the first then saves
        // over it. Neither step may change the copy.
        second.SetParamers({{"charttype", "0"}});
        ASSERT_TRUE(chart.WriteChartLayout());
        EXPECT_EQ(c.bytes, ReadFile(strKept));
        LayoutRecord back;
        const std::string saved = ReadFile(GetChartsFilePath(0));
        EXPECT_EQ(ParseResult::Read, chartlayout::Parse(saved.data(), saved.size(), back));
    }
}

TEST_F(ChartLayoutTest, WriteThenReadKeepsThePanes)
{
    CBlockKLine chart;
    // Type 7 has a layout file of its own, so this round trip leaves Charts.dat alone, and the
    // type 6 check below can still expect that file to be absent.
    chart.SetParamers({{"charttype", "7"}});
    ASSERT_EQ(2u, chart.GetPanes().size());
    chart.GetPanes()[1]->SetIndicator("KDJ");
    chart.GetPanes()[1]->m_nWeight = 12;
    chart.m_bShowMaxMin = 1;
    ASSERT_TRUE(chart.WriteChartLayout());
    EXPECT_FALSE(std::filesystem::exists(pelvar::NativePath(GetQJChartsFilePath(0) + ".temp")));
    const std::string bytes = ReadFile(GetQJChartsFilePath(0));
    ASSERT_GE(bytes.size(), 43u);
    EXPECT_EQ(0u, U16At(bytes, 32)); // the scale type is always written 0

    CBlockKLine again;
    again.SetParamers({{"charttype", "7"}});
    EXPECT_EQ((std::vector<CString>{"MA", "KDJ"}), PaneNames(again));
    EXPECT_EQ(12, again.GetPanes()[1]->m_nWeight);
    EXPECT_EQ(1, again.m_bShowMaxMin);
    // Chart type 0 alone keeps the lines in the colour store.
    EXPECT_TRUE(CIndColorThickManager::GetInstance().m_map.empty());

    // Chart type 6 writes nothing; 8 writes the file it never reads.
    CBlockKLine loose;
    loose.SetParamers({{"charttype", "6"}});
    // TRUE means that nothing failed, not that a file was written.
    EXPECT_TRUE(loose.WriteChartLayout());
    EXPECT_FALSE(std::filesystem::exists(pelvar::NativePath(GetChartsFilePath(0))));
    CBlockKLine position;
    position.SetParamers({{"charttype", "8"}});
    EXPECT_TRUE(position.WriteChartLayout());
    EXPECT_TRUE(std::filesystem::exists(pelvar::NativePath(GetDSChartsFilePath())));
}

TEST_F(ChartLayoutTest, FailedWriteKeepsTheOldFileWholeAndLeavesNothingBeside)
{
    const std::string old = chartlayout::Serialize(TwoPanes());
    WriteFile(GetChartsFilePath(0), old);
    const std::filesystem::path folder =
        std::filesystem::path(pelvar::NativePath(GetChartsFilePath(0))).parent_path();
    // Listed before the chart reads the file. The old layout has to be sound, since a damaged one
    // would add its kept copy to the folder and the listings would differ.
    const std::vector<std::string> before = FolderEntries(folder);
    CBlockKLine chart;
    chart.SetParamers({{"charttype", "0"}});
    chart.GetPanes()[1]->SetIndicator("KDJ");
    {
        // The disk fills after the first bytes of the new layout.
        testsupport::FileSizeLimit limit(16);
        ASSERT_TRUE(limit.Ok());
        EXPECT_FALSE(chart.WriteChartLayout());
    }
    EXPECT_EQ(old, ReadFile(GetChartsFilePath(0)));
    EXPECT_EQ(before, FolderEntries(folder));
}

TEST_F(ChartLayoutTest, NamesBesideTheFileAreNeitherWrittenThroughNorInTheWay)
{
    // Whatever stands beside the layout under a name a writer might pick for its temporary
    // (left by a crashed run, or a link planted there) is not the writer's to use.
    testsupport::TempDir elsewhere;
    const std::filesystem::path victim = elsewhere.path() / "notes.txt";
    testsupport::WriteFileBytes(victim, "the user's own notes");
    const std::string strNative = pelvar::NativePath(GetChartsFilePath(0));
    // A writer that opened this fixed name would follow the link and overwrite the notes in the
    // other folder.
    std::filesystem::create_symlink(victim, strNative + ".temp");

    CBlockKLine chart;
    chart.SetParamers({{"charttype", "0"}});
    chart.GetPanes()[1]->SetIndicator("KDJ");
    ASSERT_TRUE(chart.WriteChartLayout());
    EXPECT_EQ("the user's own notes", testsupport::ReadFileBytes(victim));
    // Renaming the link onto the layout's name would also spare the notes but leave the layout as
    // a link, so the result must be a file of its own.
    EXPECT_FALSE(std::filesystem::is_symlink(strNative));
    CBlockKLine again;
    again.SetParamers({{"charttype", "0"}});
    EXPECT_EQ((std::vector<CString>{"MA", "KDJ"}), PaneNames(again));
}

TEST_F(ChartLayoutTest, MainChartStoresLineColours)
{
    CBlockKLine chart;
    chart.SetParamers({{"charttype", "0"}});
    // Index 1 is the second line, MA2; counting starts at 0.
    CChartPane::SetLineColor(chart.GetPanes()[0], 1, RGB(1, 2, 3));
    ASSERT_TRUE(chart.WriteChartLayout());
    CIndColorThick stored;
    ASSERT_TRUE(CIndColorThickManager::GetInstance().GetIndColors("MA", stored));
    // All three lines are stored under the indicator's name, not just the one that was changed.
    ASSERT_EQ(3u, stored.m_arrEntry.size());
    EXPECT_EQ(RGB(1, 2, 3), stored.m_arrEntry[1].m_crColor);
    EXPECT_EQ(1, stored.m_arrEntry[1].m_bColor);
}

TEST_F(ChartLayoutTest, LineTipIniRoundTrip)
{
    CUser& user = CUser::GetInstance();
    // The user object is shared by the process, so its name, token and nickname are saved here and
    // put back at the end. The checks between are all EXPECT, which let the test run on to that
    // step when they fail.
    const CString strName = user.GetUserName();
    const CString strToken = user.GetToken();
    const CString strNick = user.GetNickName();
    user.SetUser("X_guest", "", "");
    // A new user's folder does not exist yet: the first write makes it.
    std::filesystem::remove_all(pelvar::NativePath(CUser::GetInstance().GetUserDataPath()));
    // The two calls take their names in opposite order: reading wants the key first, writing the
    // section first. Both are strings, so a swap would still compile.
    EXPECT_EQ(0, CBlockKLine::ReadLineTipIni("MLXTIPCnt", "BlockPic"));
    CBlockKLine::WriteLineTipIni("BlockPic", "MLXTIPCnt", 7);
    CBlockKLine::WriteLineTipIni("BlockPic", "MLXTIPNEW", -3);
    EXPECT_EQ(7, CBlockKLine::ReadLineTipIni("MLXTIPCnt", "BlockPic"));
    EXPECT_EQ(-3, CBlockKLine::ReadLineTipIni("MLXTIPNEW", "BlockPic"));
    // A missing entry reads as 0, so it cannot be told from a stored 0.
    EXPECT_EQ(0, CBlockKLine::ReadLineTipIni("MLXTIPCnt", "Other"));
    std::string text;
    std::ifstream file(pelvar::NativePath(CUser::GetInstance().GetUserDataPath() + "MLineTip.ini"));
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // Looks at the text itself, since a reader and a writer that share a mistake would still agree
    // with each other.
    EXPECT_NE(std::string::npos, text.find("MLXTIPCnt=7"));
    user.SetUser(strName, strToken, strNick);
}

} // namespace chartlayouttest
