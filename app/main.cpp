// UbPelvar: the terminal. A build with PELVAR_SCENARIO carries the scenario runner
// (app/scenario, docs/scenarios.md), which plays the scenario PELVAR_SCENARIO_FILE names.
#include "chart/ChartHooks.h"
#include "chartdialogs/DlgHisDynamic.h"
#include "quotes/grid/BlockGrid.h"
#include "shell/app/PelvarApp.h"
#include "shell/dialogs/ShellDialogs.h"
#include "shell/app/ShellHooks.h"
#include "shell/usercenter/UserCenterHooks.h"
#ifdef PELVAR_SCENARIO
#include "app/scenario/ScenarioProgram.h"
#endif

namespace
{

class CPelvarProgram : public CPelvarApp
{
public:
    BOOL InitInstance() override
    {
        // The feature folders' entries of the shell's tables, before the main window exists.
        RegisterQuoteBlocks();
        if (!CPelvarApp::InitInstance())
            return FALSE;
#ifdef PELVAR_SCENARIO
        StartScenarioFromEnvironment(m_pMainWnd);
#endif
        return TRUE;
    }
};

CPelvarProgram theApp;

} // namespace

int main()
{
    // The feature folders' hooks are in place before the application starts.
    RegisterChartHooks(GetShellHooks());
    RegisterChartDialogs(GetShellHooks());
    RegisterShellDialogs(GetShellHooks());
    RegisterUserCenterWindows(GetShellHooks());
#ifdef PELVAR_SCENARIO
    return FinishScenario(AfxWinMain());
#else
    return AfxWinMain();
#endif
}
