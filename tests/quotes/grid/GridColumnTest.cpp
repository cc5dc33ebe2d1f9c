// The column file of the quote grids: reading widths, titles and alignments, and writing a
// moved order back without touching what the file did not say.
#include "core/base/AppPath.h"
#include "core/goods/Fields.h"
#include "core/quotes/GridColumn.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace gridcolumntest
{

class GridColumnTest : public ::testing::Test
{
protected:
    void SetUp() override { pelvar::SetAppPathOverride(m_dir.str().c_str()); }
    void TearDown() override { pelvar::SetAppPathOverride(""); }

    CString Write(const char* pszName, const std::string& text)
    {
        testsupport::WriteFileBytes(m_dir.path() / "Config" / pszName, text);
        return GetConfigPath() + pszName;
    }
    std::string Read(const char* pszName) const
    {
        return testsupport::ReadFileBytes(m_dir.path() / "Config" / pszName);
    }

    testsupport::TempDir m_dir;
};

TEST_F(GridColumnTest, WidthsTitlesAndAlignmentsAsTheFileGivesThem)
{
    // An element before the first "field" is no column; any element after it is.
    const CString strPath =
        Write("cols.xml", "<grid>"
                          "<title id=\"77\" width=\"5\"/>"
                          "<field id=\"0\" text=\"序号\" format=\"2\"/>"
                          "<field id=\"-1\" text=\"名称\" width=\"80\" format=\"1\"/>"
                          "<field id=\"4\" text=\"最新\"/>"
                          "<column id=\"-140\" width=\"61\" format=\"7\"/>"
                          "<field text=\"无号\"/>"
                          "</grid>");
    std::vector<CGridColumn> columns(3); // what was there goes
    ASSERT_TRUE(LoadGridColumns(strPath, columns));
    struct Expected
    {
        short id;
        const char* title;
        int width;
        UINT format;
    } const expected[] = {
        {0, "序号", 100, GRID_FORMAT_CENTER}, // the first without width: 100
        {-1, "名称", 80, GRID_FORMAT_LEFT},
        {4, "最新", 80, GRID_FORMAT_RIGHT}, // the width of the column before it
        {-140, "", 61, GRID_FORMAT_RIGHT},  // another name still counts; unknown format: right
        {0, "无号", 61, GRID_FORMAT_RIGHT},
    };
    ASSERT_EQ(columns.size(), std::size(expected));
    for (size_t i = 0; i < columns.size(); ++i)
    {
        EXPECT_EQ(columns[i].m_nFieldID, expected[i].id) << i;
        EXPECT_EQ(columns[i].m_strTitle, expected[i].title) << i;
        EXPECT_EQ(columns[i].m_nWidth, expected[i].width) << i;
        EXPECT_EQ(columns[i].m_nFormat, expected[i].format) << i;
    }
    EXPECT_TRUE(columns[0].IsRowNumber());
    EXPECT_TRUE(columns[1].IsHandle());
}

TEST_F(GridColumnTest, AMovedOrderKeepsItsAlignmentsAndOnlyTheAttributesTheFileHad)
{
    const CString strPath =
        Write("cols.xml", "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<grid>"
                          "<field id=\"-1\" text=\"名称\" width=\"90\" format=\"1\"/>"
                          "<field id=\"4\" text=\"最新\" width=\"70\" format=\"2\"/>"
                          "<field id=\"-140\" text=\"涨幅\"/>"
                          "</grid>");
    std::vector<CGridColumn> columns;
    ASSERT_TRUE(LoadGridColumns(strPath, columns));
    // The right-aligned change moves into the centred element, the price into the last one.
    std::swap(columns[1], columns[2]);
    columns[1].m_nWidth = 66;
    ASSERT_TRUE(SaveGridColumns(strPath, columns));
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "Config" / "cols.xml.temp"));

    std::vector<CGridColumn> again;
    ASSERT_TRUE(LoadGridColumns(strPath, again));
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[1].m_nFieldID, -140);
    EXPECT_EQ(again[1].m_nWidth, 66);
    EXPECT_EQ(again[1].m_nFormat, GRID_FORMAT_RIGHT); // written as 3, not left as "2"
    EXPECT_EQ(again[2].m_nFieldID, 4);
    // The last element had neither width nor format: it gets none.
    EXPECT_EQ(again[2].m_nFormat, GRID_FORMAT_RIGHT);
    EXPECT_EQ(again[2].m_nWidth, 66);
    const std::string text = Read("cols.xml");
    EXPECT_EQ(text.find("encoding=\"GBK\""), text.find("encoding"));
    EXPECT_NE(text.find("<field id=\"4\" text=\"最新\" />"), std::string::npos) << text;
    EXPECT_EQ(again[0].m_nFormat, GRID_FORMAT_LEFT);
}

TEST_F(GridColumnTest, AMissingOrDamagedFileGivesNoColumnsAndIsNotWritten)
{
    std::vector<CGridColumn> columns(2);
    EXPECT_FALSE(LoadGridColumns(GetConfigPath() + "none.xml", columns));
    EXPECT_TRUE(columns.empty());
    CGridColumn one;
    one.m_nFieldID = 4;
    EXPECT_FALSE(SaveGridColumns(GetConfigPath() + "none.xml", {one}));
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "Config" / "none.xml"));

    const std::string damaged = "<grid><field id=\"4\" width=\"70\"";
    const CString strPath = Write("bad.xml", damaged);
    EXPECT_FALSE(LoadGridColumns(strPath, columns));
    EXPECT_TRUE(columns.empty());
    EXPECT_FALSE(SaveGridColumns(strPath, {one}));
    EXPECT_EQ(Read("bad.xml"), damaged);
}

TEST_F(GridColumnTest, AFailedWriteBackLeavesTheOldFile)
{
    const std::string text = "<grid><field id=\"4\" width=\"70\"/></grid>";
    const CString strPath = Write("cols.xml", text);
    // The temporary name is taken by a folder: the new file cannot be made there.
    std::filesystem::create_directories(m_dir.path() / "Config" / "cols.xml.temp" / "x");
    CGridColumn one;
    one.m_nFieldID = 5;
    one.m_nWidth = 12;
    EXPECT_FALSE(SaveGridColumns(strPath, {one}));
    EXPECT_EQ(Read("cols.xml"), text);
}

} // namespace gridcolumntest

namespace gridcolumntest
{

TEST(ShippedGridColumnsTest, EveryQuoteGridFileHasItsRowNumberAndHandleColumns)
{
    for (const char* pszName :
         {"grid_index.xml", "grid_stock.xml", "grid_block.xml", "grid_zhuli.xml"})
    {
        std::vector<CGridColumn> columns;
        ASSERT_TRUE(LoadGridColumns(CString(PELVAR_SOURCE_DIR "data/Config/") + pszName, columns))
            << pszName;
        ASSERT_GE(columns.size(), 3u) << pszName;
        EXPECT_TRUE(columns[0].IsRowNumber()) << pszName;
        EXPECT_EQ(1, std::count_if(columns.begin(), columns.end(),
                                   [](const CGridColumn& c) { return c.IsHandle(); }))
            << pszName;
        for (const CGridColumn& column : columns)
        {
            EXPECT_GT(column.m_nWidth, 0) << pszName << " " << column.m_nFieldID;
            EXPECT_FALSE(column.m_strTitle.IsEmpty()) << pszName << " " << column.m_nFieldID;
        }
    }
}

// A heading that is a field's own title shows that field: "涨速" over the price's five-minute
// difference in yuan misled a trader reading it as the percent it names.
TEST(ShippedGridColumnsTest, AHeadingNamingAFieldShowsThatField)
{
    std::map<std::string, int> fieldOfTitle;
    for (int id = -1000; id < 1000; ++id)
    {
        const CString strTitle = GetFieldName(id);
        if (!strTitle.IsEmpty())
            fieldOfTitle.emplace(strTitle.GetString(), id);
    }
    ASSERT_EQ(fieldOfTitle.count("涨速"), 1u);
    int nFiles = 0;
    for (const auto& item : std::filesystem::directory_iterator(PELVAR_SOURCE_DIR "data/Config/"))
    {
        const std::string name = item.path().filename().string();
        if (name.rfind("grid_", 0) != 0 || item.path().extension() != ".xml")
            continue;
        std::vector<CGridColumn> columns;
        if (!LoadGridColumns(CString(item.path().string().c_str()), columns))
            continue;
        ++nFiles;
        for (const CGridColumn& column : columns)
        {
            const auto it = fieldOfTitle.find(column.m_strTitle.GetString());
            if (it != fieldOfTitle.end() && !column.IsRowNumber())
                EXPECT_EQ(column.m_nFieldID, it->second) << name << " " << it->first;
        }
    }
    EXPECT_GE(nFiles, 4);
}

} // namespace gridcolumntest
