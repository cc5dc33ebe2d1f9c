/*
 * Fills the trade entries of the shell's seam table with lambdas, so the shell can start the
 * default program and make or apply the broker page without knowing the page's class.
 */
#include "trade/brokers/BrokerSeam.h"

#include "core/base/Debugger.h"
#include "shell/app/ShellSeams.h"
#include "trade/brokers/BrokerPrograms.h"
#include "trade/brokers/DlgSetAuthorize.h"

#include <memory>

void RegisterBrokerSeams()
{
    ShellSeams::Trade& seams = GetShellSeams().trade;
    seams.launchBrokerPrograms = [](int nStart)
    { return LaunchTradingProgram(nStart != 0) ? 1 : 0; };
    seams.createBrokerPage = [](CWnd* /*pSettings*/, CWnd* pTabStrip) -> CDialog*
    {
        auto pPage = std::make_unique<CDlgSetAuthorize>(pTabStrip);
        if (!pPage->Create(CDlgSetAuthorize::IDD, pTabStrip))
        {
            CDebugger::GetInstance().Log(CDebugger::LEVEL_ERROR,
                                         "the broker page could not be made\r\n");
            return nullptr;
        }
        // Ownership passes to the caller here; the unique_ptr has deleted the page if its window
        // could not be made.
        return pPage.release();
    };
    seams.applyBrokerPage = [](CDialog* pPage)
    {
        if (auto* pAuthorize = dynamic_cast<CDlgSetAuthorize*>(pPage))
            pAuthorize->ApplySettings();
    };
}
