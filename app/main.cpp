// UbPelvar: the terminal. A build with PELVAR_SCENARIO carries the scenario runner
// (app/scenario, docs/scenarios.md), which plays the scenario PELVAR_SCENARIO_FILE names.
#include "app/Registration.h"
#include "shell/app/PelvarApp.h"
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
    // Every library's seams and pages are in place before the application starts.
    RegisterProgram();
#ifdef PELVAR_SCENARIO
    NoteScenarioProgramStart();
    return FinishScenario(AfxWinMain());
#else
    return AfxWinMain();
#endif
}
