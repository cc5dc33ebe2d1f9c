// The seams the program leaves empty once every library is registered, each with the library it
// waits for. An empty seam missing from the table was forgotten when its library was wired; a
// seam of the table that is filled has its library now, and its line goes.
#include "app/Registration.h"
#include "chart/blocks/ChartDialogSeam.h"
#include "quotes/grid/GridSeams.h"
#include "shell/app/ShellSeams.h"
#include "shell/pages/PageRegistry.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{

struct WaitingSeam
{
    const char* seam;
    const char* library;
};

// Empty now that every library is wired: a seam added without its library gets its line here.
const std::vector<WaitingSeam> kWaitingSeams = {};

// The program's registration, taken back when the test ends so that the other tests of this
// program start from empty seams.
class EmptySeamsTest : public ::testing::Test
{
protected:
    EmptySeamsTest()
        : m_shell(GetShellSeams()), m_grid(GetGridSeams()), m_chartDialogs(GetChartDialogSeam()),
          m_pages(GetPageRegistry())
    {
    }
    ~EmptySeamsTest() override
    {
        GetShellSeams() = m_shell;
        GetGridSeams() = m_grid;
        GetChartDialogSeam() = m_chartDialogs;
        GetPageRegistry() = m_pages;
    }

    ShellSeams m_shell;
    GridSeams m_grid;
    ChartDialogSeam m_chartDialogs;
    PageRegistry m_pages;
};

TEST_F(EmptySeamsTest, EveryEmptySeamOfTheProgramWaitsForTheLibraryNamedForIt)
{
    RegisterProgram();
    std::map<std::string, bool> seams; // name -> set
    auto collect = [&](const char* pszName, bool bSet)
    { EXPECT_TRUE(seams.emplace(pszName, bSet).second) << pszName << " is listed twice"; };
    ForEachShellSeam(collect);
    ForEachGridSeam(collect);
    ForEachChartDialogSeam(collect);

    std::set<std::string> waiting;
    for (const WaitingSeam& line : kWaitingSeams)
    {
        EXPECT_TRUE(waiting.insert(line.seam).second) << line.seam << " is in the table twice";
        const auto it = seams.find(line.seam);
        if (it == seams.end())
            ADD_FAILURE() << line.seam << " is no seam of the program";
        else
            EXPECT_FALSE(it->second)
                << line.seam << " is filled now (" << line.library << "): its line goes";
    }
    for (const auto& [name, bSet] : seams)
    {
        if (!bSet)
        {
            EXPECT_TRUE(waiting.count(name))
                << name << " is empty and waits for no library: its wiring was forgotten";
        }
    }
}

} // namespace
