#pragma once
// What the trade dialogs' tests share: a skin template of the build made current in a test's
// program folder, and a dialog's screenshot.
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/base/SkinPack.h"
#include "platform/win/user/GuiTesting.h"
#include "shell/skin/StandardSkins.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tradetestsupport
{

// The template's pack from the build, unpacked into the program folder and made current.
inline void UseBuiltTemplate(const std::filesystem::path& programFolder,
                             testsupport::ProgramSkin& skin, const char* pszTemplate)
{
    const std::filesystem::path folder = programFolder / "Skin";
    std::filesystem::create_directories(folder);
    const std::string pack = std::string(pszTemplate) + ".skn";
    if (!std::filesystem::exists(folder / pack))
        std::filesystem::copy_file(std::filesystem::path(PELVAR_PROGRAM_DIR "Skin") / pack,
                                   folder / pack);
    SkinPack::Unpack(GetSkinRootPath() + pszTemplate, "skn");
    skin.Select(GetSkinRootPath(), pszTemplate);
    LoadSkinColors();
    LoadSkinFonts();
    RemoveStandardSkins();
    InstallStandardSkins(GetSkinWindowImagePath(pszTemplate) + "theme.ini");
}

// Shows (a modal dialog is asked for before it shows itself), repaints and saves a dialog.
inline void ShotDialog(HWND hWnd, const std::string& name)
{
    ::ShowWindow(hWnd, SW_SHOW);
    ::RedrawWindow(hWnd, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(pelvar::SaveWindowPng(hWnd, testsupport::ScreenshotPath(name.c_str())));
}

} // namespace tradetestsupport
