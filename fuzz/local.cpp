// What the machine itself hands the program, rather than the network: a skin pack and the
// skin it unpacks into (the store's colours, fonts and images, read through the resource
// manager), a shortcut entry on the desktop with its launcher line, and text pasted from the
// clipboard into edit fields. A selector byte picks the reader; the rest is its input.
#include "core/base/ShellRoutines.h"
#include "fuzz/FuzzSupport.h"
#include "platform/win/mfc/Afx.h"
#include "platform/win/controls/Controls.h"
#include "platform/win/kernel/LocalMemory.h"
#include "platform/win/base/TextCodec.h"
#include "platform/win/user/WinUser.h"
#include "platform/wqframe/ResourceManager.h"
#include "core/base/SkinPack.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

namespace
{

enum Reader
{
    kSkinPack, // the input is "Skin\fz.skn"; then the unpacked skin's keys are read
    kDesktop,  // the input is a ".desktop" entry; then also a command line
    kPaste,    // option: clipboard format and edit style; the input is the clipboard's text
    kReaderCount
};

namespace fs = std::filesystem;

bool IsBelow(const fs::path& path, const fs::path& folder)
{
    const fs::path rel = path.lexically_relative(folder);
    return !rel.empty() && *rel.begin() != "..";
}

// Every file below the program folder that is not inside the folder given, nor in the log
// folder (the unpacker's warnings are logged there).
std::set<std::string> FilesOutside(const fs::path& inside)
{
    std::set<std::string> files;
    const fs::path root(fuzz::ProgramFolder());
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!IsBelow(entry.path(), inside) && !IsBelow(entry.path(), root / "Log"))
            files.insert(entry.path().string());
    return files;
}

void RunSkinPack(const fuzz::Input& in)
{
    const fs::path skin = fs::path(fuzz::ProgramFolder()) / "Skin";
    const fs::path folder = skin / "fz";
    fuzz::WriteProgramFile("Skin/fz.skn", in.Rest(), in.RestSize());
    const std::set<std::string> before = FilesOutside(folder);
    (void)SkinPack::Unpack(CString((skin / "fz").string().c_str()), "skn");
    // Nothing may land outside the template's own folder, whatever the stored paths say.
    std::set<std::string> after = FilesOutside(folder);
    if (after != before)
    {
        for (const std::string& f : after)
            if (!before.count(f))
                std::fprintf(stderr, "written outside the template folder: %s\n", f.c_str());
        __builtin_trap();
    }

    // The unpacked skin as the program reads it.
    CResourceManager* rm = CResourceManager::getInstance();
    rm->SetResourcePath(CString(skin.string().c_str()) + "/");
    if (!rm->ChangeTemplate("fz"))
        __builtin_trap();
    static const char* const kKeys[] = {"rise",       "fall",     "text",       "background",
                                        "normaltext", "smallint", "largetextb", "f10_tabitem",
                                        "window_bk",  "a"};
    for (const char* key : kKeys)
    {
        (void)rm->GetAppColor(key);
        SkinFontSpec spec;
        (void)rm->GetAppFontSpec(key, spec);
        (void)rm->GetAppFont(key);
        if (CImage* image = rm->GetAppImage(key))
        {
            if (image->GetWidth() <= 0 || image->GetHeight() <= 0)
                __builtin_trap();
        }
    }
    // Images and fonts of the template go with it; the next input unpacks anew.
    rm->ChangeTemplate("none");
    SkinPack::RemoveUnpacked();
}

void RunDesktop(const fuzz::Input& in)
{
    const std::string path = fuzz::WriteProgramFile("Desktop/fz.desktop", in.Rest(), in.RestSize());
    CStringArray include;
    include.Add("交易");
    include.Add("fz");
    CStringArray paths;
    const CString folder = CString((fs::path(fuzz::ProgramFolder()) / "Desktop").string().c_str());
    (void)CollectMatchingFiles(paths, "*.desktop", folder + "\\", &include, nullptr, nullptr);
    CString target;
    (void)ResolveShortcut(CString(path.c_str()), target);
    FilterExeShortcuts(paths);
    // The input as a launcher's command line: split only, never run.
    CString name, dir, args;
    const CString line(in.RestString().c_str());
    if (SplitCommandLine(name, line, dir, args) && name.IsEmpty())
        __builtin_trap();
}

HANDLE Block(const void* pData, size_t nSize)
{
    HGLOBAL h = ::GlobalAlloc(GMEM_MOVEABLE, nSize);
    if (nSize > 0)
        std::memcpy(::GlobalLock(h), pData, nSize);
    ::GlobalUnlock(h);
    return h;
}

void RunPaste(const fuzz::Input& in, uint8_t option)
{
    // Bit 0: the text arrives as UTF-16 rather than GBK. Bit 1: a multi-line field. Bits 2-7:
    // a length limit (0: none).
    const bool bWide = option & 1;
    const bool bMulti = option & 2;
    const int nLimit = option >> 2;
    if (!::OpenClipboard(nullptr))
        __builtin_trap();
    ::EmptyClipboard();
    if (bWide)
    {
        std::string wide(reinterpret_cast<const char*>(in.Rest()), in.RestSize() & ~size_t(1));
        wide.append(2, '\0');
        ::SetClipboardData(CF_UNICODETEXT, Block(wide.data(), wide.size()));
    }
    else
    {
        std::string text = in.RestString();
        text.push_back('\0');
        ::SetClipboardData(CF_TEXT, Block(text.data(), text.size()));
    }
    // Both forms read back as the program's readers do.
    for (UINT format : {CF_TEXT, CF_UNICODETEXT})
        if (HANDLE h = ::GetClipboardData(format))
        {
            const size_t n = ::GlobalSize(h);
            const char* p = static_cast<const char*>(::GlobalLock(h));
            if (p == nullptr || n == 0 || p[n - 1] != '\0')
                __builtin_trap(); // a clipboard text always ends in its terminator
            ::GlobalUnlock(h);
        }
    ::CloseClipboard();

    DWORD style = WS_CHILD | ES_AUTOHSCROLL;
    if (bMulti)
        style |= ES_MULTILINE | ES_AUTOVSCROLL;
    static HWND hParent = ::CreateWindowEx(0, "STATIC", "", WS_POPUP, 0, 0, 200, 100, nullptr,
                                           nullptr, nullptr, nullptr);
    HWND hEdit =
        ::CreateWindowEx(0, "EDIT", "ab", style, 0, 0, 180, 60, hParent, nullptr, nullptr, nullptr);
    if (hEdit == nullptr)
        __builtin_trap();
    if (nLimit > 0)
        ::SendMessage(hEdit, EM_LIMITTEXT, nLimit, 0);
    ::SendMessage(hEdit, EM_SETSEL, 1, 1);
    ::SendMessage(hEdit, WM_PASTE, 0, 0);
    char text[4096] = {0};
    const int n = ::GetWindowText(hEdit, text, sizeof text);
    const std::string got(text, static_cast<size_t>(std::max(n, 0)));
    // A limited field holds no more than its limit (plus the two characters it began with when
    // the limit was already below them); a single-line field holds one line; whole characters.
    if (nLimit > 0 && static_cast<int>(got.size()) > std::max(nLimit, 2))
        __builtin_trap();
    if (!bMulti && got.find_first_of("\r\n") != std::string::npos)
        __builtin_trap();
    if (static_cast<size_t>(n) < sizeof text - 1 && !pelvar::IsValidGbk(got))
        __builtin_trap();
    ::DestroyWindow(hEdit);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    fuzz::EnsureProgramFolder();
    static const bool quiet = []
    {
        SkinPack::SetWarningSink({});
        return true;
    }();
    (void)quiet;
    fuzz::Input in(pData, nSize);
    const int reader = in.Byte() % kReaderCount;
    const uint8_t option = in.Byte();
    switch (reader)
    {
    case kSkinPack:
        RunSkinPack(in);
        break;
    case kDesktop:
        RunDesktop(in);
        break;
    case kPaste:
        RunPaste(in, option);
        break;
    default:
        break;
    }
    return 0;
}
