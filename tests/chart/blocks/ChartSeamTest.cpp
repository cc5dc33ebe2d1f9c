// The chart library's start-up and exit steps through its group of the shell's seams.
#include "chart/ChartSeam.h"
#include "chart/indicators/AvailableIndManager.h"
#include "chart/indicators/IndColorThickManager.h"
#include "core/base/ParamFile.h"
#include "tests/chart/ChartTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using charttest::IndFileBytes;
using charttest::MakeInd;

// The indicator library comes from the base fixture. The colour manager is a separate process-wide
// singleton, so this class cleans it up itself.
class ChartSeamTest : public charttest::LibraryFixture
{
protected:
    // Without this, MACD's colours and a set changed flag would carry over into whichever test
    // runs next in the process.
    ~ChartSeamTest() override
    {
        CIndColorThickManager::GetInstance().m_map.clear();
        CIndColorThickManager::GetInstance().m_bChanged = FALSE;
    }
    std::filesystem::path ColorFile() const { return AppFile("L2Data/Charts.ict"); }
};

TEST_F(ChartSeamTest, StartUpLoadsEveryFileInOrderAndExitWritesColoursOnlyAfterAChange)
{
    // Both files define MACD, with different formulas. The library must end with 2 indicators, not
    // 3, and keep S:C; from the file read first, while the second header string comes from the
    // file read last.
    testsupport::WriteFileBytes(AppFile("Dat/Sys2.daf"),
                                IndFileBytes(3, 1, "sys", "sys2", {MakeInd("MACD", "S:C;")}));
    testsupport::WriteFileBytes(
        AppFile("Self/Self.daf"),
        IndFileBytes(3, 2, "self", "self2", {MakeInd("MACD", "U:C;"), MakeInd("MINE", "M:C;")}));
    CSortArray<CParamValue> values;
    values.Add(CParamValue{1, "MACD", "N", 4, 1, 8});
    ASSERT_TRUE(WriteParamFile(GetIndParamFilePath(), values));
    // The layout is a header string, a count and then that many names, so the short must match the
    // number of names written after it.
    CBuffer common;
    common.WriteString(IND_CY_FILE_HEADER);
    common.WriteShort(1);
    common.WriteString("MACD");
    ASSERT_TRUE(common.FileWrite(GetCommonIndFilePath()));

    const ShellSeams::Chart seam = MakeChartSeam();
    ASSERT_TRUE(seam.loadIndicatorFiles && seam.loadCatalogueAndColors &&
                seam.saveIndicatorColors && seam.indicatorCatalogue);

    seam.loadIndicatorFiles();
    EXPECT_EQ(2, Library().m_arrInd.GetSize());
    EXPECT_EQ(CString("S:C;"), Library().m_arrInd[Library().FindInd("MACD")].m_strFormula);
    EXPECT_EQ(CString("self2"), Library().m_strHeader2);
    EXPECT_EQ(1, Library().m_arrParamValue.GetSize());
    ASSERT_EQ(1, Library().m_arrCommonInd.GetSize());

    seam.loadCatalogueAndColors();
    const IndicatorCatalogue* pCatalogue = seam.indicatorCatalogue();
    ASSERT_NE(nullptr, pCatalogue);
    EXPECT_EQ(CString("均价公式"), pCatalogue->at("趋向").at("MA"));

    // No colour change: nothing written, even without a file.
    seam.saveIndicatorColors();
    EXPECT_FALSE(std::filesystem::exists(ColorFile()));
    CIndColorThick record;
    record.m_strName = "MACD";
    record.m_arrEntry = {{1, 0, RGB(1, 2, 3), 1}};
    // Setting colours through the manager is what makes the next save write the file; the save
    // before it had no change to store.
    CIndColorThickManager::GetInstance().SetIndColors(0, record);
    seam.saveIndicatorColors();
    ASSERT_TRUE(std::filesystem::exists(ColorFile()));

    // The next start reads the colours back.
    CIndColorThickManager::GetInstance().m_map.clear();
    // The map was emptied just before, so the one record found for MACD can come only from the
    // file.
    seam.loadCatalogueAndColors();
    EXPECT_EQ(1, CIndColorThickManager::GetInstance().GetIndColors("MACD", record));
}

} // namespace
