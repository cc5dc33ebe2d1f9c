// What the skins of standard windows cost a dialog: creating and destroying a captioned dialog
// with three buttons and a progress bar while the skin hook watches, beside the same with the
// hook removed. Then the skin object list and the resident memory after 1,000 message boxes.
#include "Reference.h"
#include "platform/win/user/DialogTemplate.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/skin/StandardSkins.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace
{

const std::string kSkinHookBenchSkins = std::string(PELVAR_PROGRAM_DIR) + "Skin/";

pelvar::DialogTemplate BenchDialog()
{
    pelvar::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.caption = "下载";
    t.fontFace = "宋体";
    t.cx = 195;
    t.cy = 74;
    auto item = [&t](const char* pszClass, const char* pszText, DWORD dwStyle, int x, int id)
    { t.AddItem(pszClass, pszText, dwStyle, x, 56, 50, 14, id); };
    item("msctls_progress32", "", 0, 13, 595);
    item("Button", "隐藏(&H)", BS_PUSHBUTTON, 24, 597);
    item("Button", "取消(&C)", BS_PUSHBUTTON, 80, 2);
    item("Button", "不再提醒", BS_AUTOCHECKBOX, 136, 1019);
    return t;
}

void MakeAndDestroy(const pelvar::DialogTemplate& t)
{
    HWND h = pelvar::CreateDialogFromTemplate(t, nullptr, nullptr, 0);
    benchmark::DoNotOptimize(h);
    ::DestroyWindow(h);
}

CString BenchTheme()
{
    return (kSkinHookBenchSkins + "blue/image/window/theme.ini").c_str();
}

void SetUpSkins()
{
    pelvar::EnsureGuiApplication();
    CResourceManager::getInstance()->SetResourcePath(kSkinHookBenchSkins.c_str());
    CResourceManager::getInstance()->ChangeTemplate("blue");
}

void BM_SkinnedDialogBesidePlain(benchmark::State& state)
{
    SetUpSkins();
    const pelvar::DialogTemplate t = BenchDialog();
    benchref::RunBeside(
        state,
        [&]
        {
            InstallStandardSkins(BenchTheme());
            MakeAndDestroy(t);
            RemoveStandardSkins();
        },
        1.0, [&] { MakeAndDestroy(t); }, 1.0);
    state.counters["dialogs"] = 1;
}
BENCHMARK(BM_SkinnedDialogBesidePlain)->UseManualTime()->Unit(benchmark::kMicrosecond);

long ResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// 1,000 message boxes answered at once, under the hook (state.range(0) 1) or without it (0),
// so that what the skins keep shows beside what the boxes themselves leave.
void BM_ThousandMessageBoxes(benchmark::State& state)
{
    SetUpSkins();
    const bool bSkinned = state.range(0) != 0;
    if (bSkinned)
        InstallStandardSkins(BenchTheme());
    pelvar::ScopedModalAnswerer answer(
        [](const pelvar::ModalRequest&, INT_PTR& result)
        {
            result = IDOK;
            return true;
        });
    const long nStartKb = ResidentKilobytes();
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
            ::MessageBox(nullptr, "认证失败或认证已经过期，请重新登录。", "UbPelvar", MB_OK);
    const long nEndKb = ResidentKilobytes();
    state.counters["skin_objects"] = static_cast<double>(GetSkinObjectList().GetCount());
    state.counters["rss_growth_kb"] = static_cast<double>(nEndKb - nStartKb);
    std::printf(
        "after %lld message boxes %s: %lld skin objects listed, resident %ld kB (%+ld kB)\n",
        static_cast<long long>(state.iterations()) * 1000,
        bSkinned ? "under the hook" : "without it",
        static_cast<long long>(GetSkinObjectList().GetCount()), nEndKb, nEndKb - nStartKb);
    RemoveStandardSkins();
}
BENCHMARK(BM_ThousandMessageBoxes)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
