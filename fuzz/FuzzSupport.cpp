/*
 * Gives the fuzz targets a fixed environment: sample goods picked by a selector, a temporary
 * program folder, a standing clock and a GUI application. Function-local statics do the setup once
 * per process, so repeated calls cost little. Call EnsureProgramFolder before running code that
 * looks up program paths or the time.
 */
#include "fuzz/FuzzSupport.h"

#include "core/base/AppPath.h"
#include "core/goods/Goods.h"
#include "platform/win/kernel/Clock.h"
#include "platform/win/kernel/Path.h"
#include "platform/win/kernel/UserConfigFolder.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fuzz
{

namespace
{

constexpr DWORD kGoodsIds[kGoodsKinds] = {600000, 1159915, 1, 3000700, 4000001, 2001001};

} // namespace

DWORD GoodsId(int nKind)
{
    // The unsigned cast keeps a negative selector in range: -1 becomes 4294967295, and modulo 6
    // that picks entry 3.
    return kGoodsIds[static_cast<unsigned>(nKind) % kGoodsKinds];
}

// Sets only the market and the code; the other members stay as the caller left them.
void MakeGoods(int nKind, CGoods& goods)
{
    const DWORD id = GoodsId(nKind);
    goods.m_cMarket = static_cast<signed char>(GetGoodsMarket(id));
    goods.m_dwCode = GetGoodsCode(id);
}

const std::string& ProgramFolder()
{
    static const std::string folder = []
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a literal.
        char pattern[] = "/tmp/pelvar-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr)
            std::abort();
        return std::string(made) + "/";
    }();
    return folder;
}

void EnsureProgramFolder()
{
    static const bool ready = []
    {
        // This builds the folder string before the exit handler below is registered. Exit work
        // runs in reverse order, so the string still exists when the handler removes the folder.
        const std::filesystem::path app(ProgramFolder());
        for (const char* sub : {"Dat", "L2Data", "Config", "Data"})
            std::filesystem::create_directories(app / sub);
        pelvar::SetAppPathOverride(ProgramFolder().c_str());
        // The clock is static because SetClock receives its address and the clock has to outlive
        // this lambda.
        pelvar::SetUserConfigFolderOverride((app / "Config").string() + "/");
        // A trading morning, standing still: what the readers compare with today stays put.
        static pelvar::ManualClock clock(1000, 1797386400000); // 2026-12-16 10:00 China time
        pelvar::SetClock(&clock);
        // The window layer needs a GUI application (offscreen), made before anything else
        // makes a plain one; message boxes a loader shows are answered at once.
        pelvar::EnsureGuiApplication();
        pelvar::SetModalAnswerer(
            [](const pelvar::ModalRequest&, INT_PTR& result)
            {
                result = IDOK;
                return true;
            });
        // The folder goes with the process.
        std::atexit([] { std::filesystem::remove_all(ProgramFolder()); });
        return true;
    }();
    (void)ready;
}

std::string WriteProgramFile(const std::string& name, const uint8_t* pData, size_t nSize)
{
    // The name must be relative, as joining an absolute path would discard the program folder.
    const std::filesystem::path path = std::filesystem::path(ProgramFolder()) / name;
    std::filesystem::create_directories(path.parent_path());
    // Truncating keeps bytes of a longer earlier input from trailing behind a shorter one.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(pData), static_cast<std::streamsize>(nSize));
    return path.string();
}

std::string WriteFileAtProgramPath(const char* pszProgramPath, const uint8_t* pData, size_t nSize)
{
    const std::filesystem::path path(pelvar::NativePath(pszProgramPath));
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Empty input still leaves an empty file, since opening the stream creates it.
    if (nSize > 0)
        out.write(reinterpret_cast<const char*>(pData), static_cast<std::streamsize>(nSize));
    return path.string();
}

} // namespace fuzz
