// The skin switch of the settings dialog's OK: the pack unpacked, the resource manager switched,
// the skin caches filled again and the main window's skin-change step with its repaint, beside
// the unpacking of the same pack alone. The program folder is the bench's own, with the packs the
// build drew; each run switches to the other of two templates.
#include "bench/ProgramFolder.h"
#include "bench/Reference.h"
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/settings/DlgSetting.h"
#include "shell/frame/MainFrame.h"
#include "core/base/SkinPack.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace
{

void BM_SkinSwitchBesideUnpack(benchmark::State& state)
{
    pelvar::EnsureGuiApplication();
    benchsupport::ProgramFolder folder("skinswitch", {"Skin", "Config", "L2Data"});
    for (const char* pszPack : {"blue.skn", "black.skn"})
        std::filesystem::copy_file(std::filesystem::path(PELVAR_PROGRAM_DIR "Skin") / pszPack,
                                   std::filesystem::path(folder.File("Skin")) / pszPack);
    SkinPack::Unpack(GetSkinRootPath() + "blue", "skn");
    CResourceManager* pSkin = CResourceManager::getInstance();
    pSkin->SetResourcePath(GetSkinRootPath());
    pSkin->ChangeTemplate("blue");

    CWinApp app;
    auto* pFrame = new CMainFrame; // deleted with its window
    app.m_pMainWnd = pFrame;
    if (!pFrame->LoadFrame(128, 13598720))
    {
        state.SkipWithError("the main window could not be made");
        return;
    }
    pFrame->ShowWindow(SW_SHOWNORMAL);
    pelvar::ProcessPendingEvents();

    bool bBlack = false;
    benchref::RunBeside(
        state,
        [&]
        {
            bBlack = !bBlack;
            CDlgSetting::SwitchSkin(bBlack ? "black" : "blue");
            pFrame->UpdateWindow();
        },
        1.0, [&] { SkinPack::Unpack(GetSkinRootPath() + (bBlack ? "black" : "blue"), "skn"); },
        1.0);
    state.counters["switches"] = 1;
    pFrame->DestroyWindow();
    app.m_pMainWnd = nullptr;
    SkinPack::RemoveUnpacked();
}
BENCHMARK(BM_SkinSwitchBesideUnpack)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
