/*
 * Exercises shortcut search, shortcut filtering, command-line splitting and program starting. The
 * fixture redirects the desktop and applications folders into a temporary folder, so the searches
 * see only the shortcuts a test writes. Splitting needs no files at all, and the command-line
 * start goes through a replaceable runner that records the call and starts nothing. The waiting
 * test is the exception: it launches real processes and needs a working message queue.
 */
#include "core/base/FileRoutines.h"
#include "core/base/ShellRoutines.h"
#include "core/text/TextRoutines.h"
#include "platform/win/kernel/Process.h"
#include "platform/win/kernel/ShellFolder.h"
#include "platform/win/user/WinUser.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace
{

// Points the user's desktop and applications folders into a temporary folder.
class ShellRoutinesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The old values must be read before the variables are overwritten, or TearDown would put
        // the temporary paths back and leave them in place for later tests.
        Save("XDG_DESKTOP_DIR", m_desktop);
        Save("XDG_DATA_HOME", m_data);
        ::setenv("XDG_DESKTOP_DIR", (m_dir.path() / "Desktop").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_dir.path() / "share").c_str(), 1);
        fs::create_directories(m_dir.path() / "Desktop");
        fs::create_directories(Apps());
        // The arrays carry no count, so the closing null marks their end. A shortcut has to
        // contain a word from each include list, and one word of the exclude list is enough to
        // reject it.
        const char* include1[] = {"PelvarTestBroker", nullptr};
        const char* include2[] = {"交易", "Trade", nullptr};
        const char* exclude[] = {"卸载", "uninstall", nullptr};
        MakeKeywordArray(include1, m_include1);
        MakeKeywordArray(include2, m_include2);
        MakeKeywordArray(exclude, m_exclude);
    }
    void TearDown() override
    {
        Restore("XDG_DESKTOP_DIR", m_desktop);
        Restore("XDG_DATA_HOME", m_data);
    }

    // The same folder is expected for CSIDL_STARTMENU, so shortcuts written here are found by a
    // start menu search.
    fs::path Apps() const { return m_dir.path() / "share" / "applications"; }

    // A program the shortcuts can point at.
    fs::path MakeProgram(const std::string& name, bool executable = true)
    {
        const fs::path program = m_dir.path() / "bin" / name;
        WriteFileBytes(program, "#!/bin/sh\n");
        // The permissions are replaced as a whole: without the executable flag the file keeps
        // nothing but read access for its owner.
        fs::permissions(program, executable ? fs::perms::owner_all : fs::perms::owner_read);
        return program;
    }

    // The plain and the Chinese name are the same, so the outcome does not depend on which one is
    // read. The "%U" placeholder is added to every command, and resolving a shortcut has to drop
    // it to reach the bare program path.
    static void Entry(const fs::path& file, const std::string& name, const std::string& exec)
    {
        WriteFileBytes(file, "[Desktop Entry]\nType=Application\nName=" + name +
                                 "\nName[zh_CN]=" + name + "\nExec=" + exec + " %U\n");
    }

    static CString P(const fs::path& path) { return CString(path.string().c_str()); }

    TempDir m_dir;
    CStringArray m_include1, m_include2, m_exclude;

private:
    static void Save(const char* name, std::string& value)
    {
        const char* v = std::getenv(name);
        // A variable that is not set must be told apart from one that is set but empty. The
        // one-byte marker stands for "not set", and Restore then removes the variable where it
        // would otherwise assign an empty value.
        value = v ? v : std::string("\x01");
    }
    static void Restore(const char* name, const std::string& value)
    {
        if (value == "\x01")
            ::unsetenv(name);
        else
            ::setenv(name, value.c_str(), 1);
    }
    std::string m_desktop, m_data;
};

} // namespace

TEST_F(ShellRoutinesTest, SpecialFolders)
{
    CString folder;
    ASSERT_TRUE(GetSpecialFolderPath(CSIDL_DESKTOPDIRECTORY, folder));
    // Folder paths are returned with a closing backslash, even after a path written with slashes,
    // so a file name can be appended directly.
    EXPECT_EQ(P(m_dir.path() / "Desktop") + "\\", folder);
    ASSERT_TRUE(GetSpecialFolderPath(CSIDL_STARTMENU, folder));
    EXPECT_EQ(P(Apps()) + "\\", folder);
    EXPECT_FALSE(GetSpecialFolderPath(CSIDL_PROGRAMS, folder));
    // The variable still held the start menu path from the call before, so this shows that a
    // failure clears the output.
    EXPECT_TRUE(folder.IsEmpty());
    EXPECT_FALSE(GetSpecialFolderPath(CSIDL_COMMON_DESKTOPDIRECTORY, folder));
}

TEST_F(ShellRoutinesTest, ShortcutSearchByNamesAndFolders)
{
    const std::string prog = MakeProgram("broker").string();
    // Matched by its shown names (UTF-8 in the file).
    Entry(Apps() / "a.desktop", "PelvarTestBroker \xE7\xBD\x91\xE4\xB8\x8A\xE4\xBA\xA4\xE6\x98\x93",
          prog);
    // Matched by its file name.
    Entry(Apps() / "PelvarTestBroker-Trade.desktop", "x", prog);
    // Excluded word.
    Entry(Apps() / "b.desktop", "PelvarTestBroker Trade uninstall", prog);
    // Missing the second include word.
    Entry(Apps() / "c.desktop", "PelvarTestBroker Help", prog);
    // Not a shortcut.
    WriteFileBytes(Apps() / "PelvarTestBroker Trade.txt", "x");
    // A sub-folder entered on level 0 only with both include words, deeper with list 1.
    Entry(Apps() / "PelvarTestBroker Trade" / "Tools PelvarTestBroker" / "d.desktop",
          "PelvarTestBroker Trade", prog);
    // The folder name has the word of the first list but none of the second, so it is not entered,
    // although the shortcut inside would match.
    Entry(Apps() / "PelvarTestBroker only" / "e.desktop", "PelvarTestBroker Trade", prog);
    // An excluded word in a folder name shuts out the whole folder, whatever its shortcuts are
    // called.
    Entry(Apps() / "PelvarTestBroker Trade uninstall" / "f.desktop", "PelvarTestBroker Trade",
          prog);
    // On the desktop too.
    Entry(m_dir.path() / "Desktop" / "g.desktop", "PelvarTestBroker Trade", prog);

    CStringArray paths;
    const int found = FindProgramShortcuts(paths, &m_include1, &m_include2, &m_exclude);
    // Folder listings come in no fixed order, so the bare names are compared as a set.
    std::set<std::string> names;
    for (int i = 0; i < paths.GetSize(); ++i)
    {
        CString name;
        GetFileNameFromPath(paths[i], name, true);
        names.insert(name.GetString());
    }
    EXPECT_EQ(found, paths.GetSize());
    EXPECT_EQ((std::set<std::string>{"a.desktop", "PelvarTestBroker-Trade.desktop", "d.desktop",
                                     "g.desktop"}),
              names);

    // Depth 0: the folder itself only.
    CStringArray top;
    // The two hits are "a.desktop" and "PelvarTestBroker-Trade.desktop". The desktop is not
    // searched, since only the given folder is, and "d.desktop" lies too deep.
    EXPECT_EQ(2, FindFilesInFolder("*.desktop", P(Apps()), 0, top, &m_include1, &m_include2,
                                   &m_exclude, 0));
    // No lists: everything matching the pattern.
    CStringArray all;
    // Without lists the excluded "b.desktop" and the incomplete "c.desktop" count too, which makes
    // four. The text file fails the pattern, and the shortcuts in sub-folders are not collected.
    EXPECT_EQ(4,
              CollectMatchingFiles(all, "*.desktop", P(Apps()) + "\\", nullptr, nullptr, nullptr));
}

TEST_F(ShellRoutinesTest, FilterKeepsFirstShortcutOfEachExistingProgram)
{
    const fs::path prog = MakeProgram("xiadan");
    const fs::path other = MakeProgram("other");
    const fs::path plain = MakeProgram("readme", false);
    Entry(Apps() / "1.desktop", "a", prog.string());
    // The quotes have to be removed before targets are compared, or this would pass for a second
    // program.
    Entry(Apps() / "2.desktop", "b", "\"" + prog.string() + "\""); // same program again
    Entry(Apps() / "3.desktop", "c", (m_dir.path() / "bin" / "missing").string());
    Entry(Apps() / "4.desktop", "d", (m_dir.path() / "bin").string()); // a folder
    Entry(Apps() / "5.desktop", "e", plain.string());                  // not executable
    Entry(Apps() / "6.desktop", "f", other.string());
    WriteFileBytes(Apps() / "7.desktop", "[Desktop Entry]\nName=no exec\n");

    CStringArray paths;
    // The order of adding matters, since the filter keeps the first of several shortcuts to one
    // program.
    for (int i = 1; i <= 7; ++i)
        paths.Add(P(Apps() / (std::to_string(i) + ".desktop")));
    // The array is filtered in place. Shortcut 1 stays, 2 repeats its program, 3 to 5 do not lead
    // to an executable file, 6 stays, and 7 has no command at all.
    FilterExeShortcuts(paths);
    ASSERT_EQ(2, paths.GetSize());
    EXPECT_EQ(P(Apps() / "1.desktop"), paths[0]); // kept as shortcut paths
    EXPECT_EQ(P(Apps() / "6.desktop"), paths[1]);

    CString target;
    ASSERT_TRUE(ResolveShortcut(P(Apps() / "2.desktop"), target));
    EXPECT_EQ(P(prog), target);
    Entry(Apps() / "sh.desktop", "shell", "sh -c true");
    ASSERT_TRUE(ResolveShortcut(P(Apps() / "sh.desktop"), target));
    // Only the last part of the path is compared, because the folder that holds the shell differs
    // between systems.
    EXPECT_EQ(CString("sh"), CString(fs::path(target.GetString()).filename().c_str()));
    EXPECT_EQ('/', target[0]); // found in PATH
    EXPECT_FALSE(ResolveShortcut(P(Apps() / "7.desktop"), target));
    EXPECT_FALSE(ResolveShortcut(P(Apps() / "none.desktop"), target));
}

TEST(ShellRoutines, SplitCommandLine)
{
    CString name = "x", folder = "x", args = "x";
    // The quoted part is split after its last separator. The folder keeps that separator, and the
    // arguments keep the space that followed the closing quote, so joining the pieces gives back
    // the line without its quotes.
    ASSERT_TRUE(
        SplitCommandLine(name, "\"C:\\Program Files\\券商\\xiadan.exe\" -u 1", folder, args));
    EXPECT_EQ(CString("xiadan.exe"), name);
    EXPECT_EQ(CString("C:\\Program Files\\券商\\"), folder);
    EXPECT_EQ(CString(" -u 1"), args);
    ASSERT_TRUE(SplitCommandLine(name, "\"/opt/broker/run\"", folder, args));
    EXPECT_EQ(CString("run"), name);
    EXPECT_EQ(CString("/opt/broker/"), folder);
    EXPECT_TRUE(args.IsEmpty());

    // Refused are a program without quotes, empty quotes, a missing closing quote, an empty line
    // and a quoted folder with no file name. Each refusal also clears all three outputs, which
    // start as "x" to make that visible.
    for (const char* bad :
         {"C:\\a\\b.exe -x", "\"\" -x", "\"unclosed", "", "\"/bin/\" -x", "\"C:\\a\\\""})
    {
        name = folder = args = "x";
        EXPECT_FALSE(SplitCommandLine(name, bad, folder, args)) << bad;
        EXPECT_TRUE(name.IsEmpty() && folder.IsEmpty() && args.IsEmpty());
    }
    EXPECT_FALSE(IsFlashInstalled());
}

namespace
{

// Holds what the last start was given and how many starts there were, so a test can also show that
// none took place.
struct StartLog
{
    std::vector<std::string> argv;
    std::string folder;
    int calls = 0;
};

class ScopedRunner
{
public:
    // The runner keeps a reference to the log, so the log must outlive this object. Declaring the
    // log first in the test ensures that, as locals are destroyed in reverse order.
    explicit ScopedRunner(StartLog& log)
    {
        pelvar::SetShellRunner(
            [&log](const std::vector<std::string>& argv, const char* folder)
            {
                log.argv = argv;
                log.folder = folder ? folder : "";
                ++log.calls;
                // Reports a successful start to the caller although no process is created.
                return true;
            });
    }
    // Removing the runner in the destructor also covers a test that leaves early through a failed
    // ASSERT. Otherwise later starts would write to a log that is gone.
    ~ScopedRunner() { pelvar::SetShellRunner(nullptr); }
};

} // namespace

TEST(ShellRoutines, RunCommandLineStartsTheQuotedProgramInItsFolder)
{
    TempDir dir;
    // Spaces in both the folder and the file name show that the quoted program stays one argument.
    const fs::path prog = dir.path() / "My Broker" / "run trade";
    fs::create_directories(prog.parent_path());
    WriteFileBytes(prog, "#!/bin/true\n");
    fs::permissions(prog, fs::perms::owner_all);
    StartLog log;
    ScopedRunner runner(log);
    // No shell interprets this line. Quotes group "张 三" into one argument, while the semicolon and
    // the tilde are passed on as ordinary characters.
    const CString line = CString("\"") + prog.c_str() + "\" -u \"张 三\" ;rm -rf ~";
    ASSERT_TRUE(RunCommandLine(line));
    ASSERT_EQ(1, log.calls);
    EXPECT_EQ((std::vector<std::string>{prog.string(), "-u", "张 三", ";rm", "-rf", "~"}),
              log.argv);
    EXPECT_EQ(prog.parent_path().string() + "/", log.folder);

    EXPECT_FALSE(RunCommandLine("no quoted program"));
    EXPECT_FALSE(RunCommandLine(CString("\"") + (dir.path() / "missing").c_str() + "\""));
    // Both refused lines failed before the runner was reached, so the count stays at one.
    EXPECT_EQ(1, log.calls);
}

TEST(ShellRoutines, ShellExecuteWaitWaitsWhileDispatchingMessages)
{
    // A message posted before the wait is handled during it.
    int handled = 0;
    WNDCLASS wc{};
    // A lambda without captures converts to the plain function pointer the window class needs. The
    // counter is therefore reached through the window's user data.
    wc.lpfnWndProc = [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT
    {
        if (m == WM_APP)
            ++*reinterpret_cast<int*>(GetWindowLongPtr(h, GWLP_USERDATA));
        return DefWindowProc(h, m, wp, lp);
    };
    wc.lpszClassName = "PelvarShellWaitTest";
    RegisterClass(&wc);
    HWND h = CreateWindowEx(0, "PelvarShellWaitTest", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                            nullptr, nullptr);
    // Has to be set before the first WM_APP is dispatched, because the handler uses the pointer
    // without checking it for null.
    SetWindowLongPtr(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&handled));
    // Posting only queues the message. Nothing in this test dispatches it, so the handler runs
    // only if the wait below does.
    PostMessage(h, WM_APP, 0, 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(ShellExecuteWait("sleep", "0.3", nullptr, TRUE));
    // The bound lies a little under the 300 milliseconds of sleep, to leave room for timing
    // differences.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    EXPECT_EQ(1, handled);
    DestroyWindow(h);

    // A program that cannot be started is reported as a failure, even when waiting was asked for.
    EXPECT_FALSE(ShellExecuteWait("/nonexistent/program", nullptr, nullptr, TRUE));
    EXPECT_TRUE(ShellExecuteWait("sleep", "0", nullptr, FALSE));
}
