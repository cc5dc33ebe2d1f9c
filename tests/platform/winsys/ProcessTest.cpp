/*
 * Tests the command-line splitter and joiner, then real child processes, then ShellExecute. The
 * children are copies of one helper program at PELVAR_PEER, steered by its first argument: "args"
 * writes the remaining arguments to a file and ends with code 7, "exit" ends with the given code,
 * and "sleep" keeps running. A test waits for the child before it reads that file, since the child
 * is what fills it. The ShellExecuteTest fixture swaps the runner for a recorder, so its tests
 * look at the argument list that would have been started.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/win/kernel/Process.h"
#include "platform/win/kernel/Sync.h"
#include "platform/win/base/TextCodec.h"
#include "platform/win/user/WinUser.h"

namespace
{

namespace fs = std::filesystem;

using Args = std::vector<std::string>;

struct TempDir
{
    TempDir()
    {
        // A writable array, because mkdtemp replaces the six X in place and returns that same
        // buffer. The path is copied into the string before the array goes out of scope.
        char tmpl[] = "/tmp/pelvar-proc-XXXXXX";
        path = ::mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string path;
};

// The NUL-ended arguments the peer wrote.
Args ReadArgs(const std::string& file)
{
    // Binary mode keeps the bytes as written. Each NUL ends one argument, so the bytes "a", NUL,
    // NUL give {"a", ""} and empty arguments survive. Bytes after the last NUL are dropped, and a
    // file that can't be opened gives an empty list.
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string all = ss.str();
    Args out;
    size_t start = 0;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == '\0')
        {
            out.push_back(all.substr(start, i - start));
            start = i + 1;
        }
    return out;
}

// Waits up to ten seconds, so a hung child fails the test instead of blocking the run. EXPECT is
// used because the ASSERT macros can't be used in a function that returns a value.
DWORD WaitExit(HANDLE process)
{
    EXPECT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    return code;
}

// Both handles belong to the caller after a successful start. The fields keep their old values, so
// pi.hProcess still holds the closed handle afterwards.
void CloseProcess(PROCESS_INFORMATION& pi)
{
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

TEST(CommandLineTest, SplitsAsWindowsProgramsDo)
{
    struct Case
    {
        const char* line;
        Args args;
    };
    const Case cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"  prog\t a  ", {"prog", "a"}},
        {"\"C:\\Program Files\\x.exe\" -browser -2 -123",
         {"C:\\Program Files\\x.exe", "-browser", "-2", "-123"}},
        {"p \"a b\" c", {"p", "a b", "c"}},
        {"p a\\\"b", {"p", "a\"b"}},
        {"p \"a\\\\\" b", {"p", "a\\", "b"}},
        {"p a\\\\b", {"p", "a\\\\b"}},
        {"p \"\"", {"p", ""}},
        {"p \"say \"\"hi\"\"\"", {"p", "say \"hi\""}},
        {"p ab\"c d\"e", {"p", "abc de"}},
        // The program name takes no escapes: a backslash before the quote is plain.
        {"\"C:\\dir\\\" x", {"C:\\dir\\", "x"}},
        // A GBK character whose second byte is '\' escapes nothing.
        {"p \"\x95\x5c\" x", {"p", "\x95\x5c", "x"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pelvar::SplitCommandLineArgs(c.line), c.args) << c.line;
}

TEST(CommandLineTest, JoinedArgumentsSplitBackUnchanged)
{
    // Each entry stresses one quoting rule: blanks, an empty argument, inner quotes, backslashes
    // at the end or before a quote, and a GBK character whose second byte is a backslash. If an
    // argument ending in a backslash were quoted without doubling it, the closing quote would be
    // swallowed and the next argument would run into it.
    const Args args = {"/opt/my prog/run", "plain",        "with space",          "",
                       "quote\"inside",    "trailing\\",   "\\\\server\\share\\", "both \\\"x\\\" ",
                       "\x95\x5c",         "涨停 \"龙头\""};
    const std::string line = pelvar::JoinCommandLineArgs(args);
    EXPECT_EQ(pelvar::SplitCommandLineArgs(line.c_str()), args) << line;
}

TEST(ProcessTest, ArgumentsReachTheProgramIntactAndTheExitCodeComesBack)
{
    TempDir dir;
    const std::string out = dir.path + "/args.bin";
    const Args args = {"a b", "say \"hi\"", "back\\slash\\", "", "$(id); `id` | *", "中文 参数"};
    std::string line = pelvar::JoinCommandLineArgs({PELVAR_PEER, "args", out});
    // The first element of a joined line is the program name, which follows other quoting rules.
    // The one-letter placeholder takes that place so that "a b" is quoted as an ordinary argument.
    // Cutting one character then turns x "a b" ... into a tail that starts with the separating
    // blank, ready to append. This needs the placeholder to be written without quotes.
    Args joined = {"x"};
    joined.insert(joined.end(), args.begin(), args.end());
    std::string rest = pelvar::JoinCommandLineArgs(joined);
    line += rest.substr(1);

    PROCESS_INFORMATION pi{};
    STARTUPINFO si{};
    si.cb = sizeof si;
    // The command line is passed as a modifiable buffer, hence data() on a non-const string.
    ASSERT_TRUE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                              dir.path.c_str(), &si, &pi));
    EXPECT_GT(pi.dwProcessId, 0u);
    EXPECT_EQ(GetProcessId(pi.hProcess), pi.dwProcessId);
    EXPECT_EQ(WaitExit(pi.hProcess), 7u);
    // The thread handle is signalled with the process.
    EXPECT_EQ(WaitForSingleObject(pi.hThread, 0), WAIT_OBJECT_0);
    CloseProcess(pi);

    // The literals here are GBK, but the child receives UTF-8, so the expected values are
    // converted before comparing. For the plain ASCII entries the conversion changes nothing.
    Args expected;
    for (const std::string& a : args)
        expected.push_back(pelvar::GbkToUtf8(a));
    EXPECT_EQ(ReadArgs(out), expected);
}

TEST(ProcessTest, VectorStartKeepsEveryArgumentWhole)
{
    TempDir dir;
    const std::string out = dir.path + "/v.bin";
    PROCESS_INFORMATION pi{};
    // The arguments go in as a list, so "-n 1" has to arrive as one argument and not as "-n" and
    // "1". The last one is a backslash followed by a quote, the pair that a splitter would
    // otherwise take as an escape.
    ASSERT_TRUE(
        pelvar::StartProcess({PELVAR_PEER, "args", out, "x\" y", "-n 1", "\\\""}, nullptr, &pi));
    EXPECT_EQ(WaitExit(pi.hProcess), 7u);
    CloseProcess(pi);
    EXPECT_EQ(ReadArgs(out), (Args{"x\" y", "-n 1", "\\\""}));
}

TEST(ProcessTest, UnquotedProgramPathWithBlanksIsFoundByItsLongestPrefix)
{
    TempDir dir;
    const std::string folder = dir.path + "/My Programs";
    fs::create_directories(folder);
    const std::string program = folder + "/peer app";
    fs::copy_file(PELVAR_PEER, program);
    const std::string out = dir.path + "/p.bin";
    // The line has no quotes, so the end of the program name must be found by trying the cuts at
    // blanks. The cuts ending in "/My" and "/My Programs/peer" name nothing that exists; the one
    // ending in "/peer app" does, and what follows it becomes the arguments.
    std::string line = program + " args " + out + " -browser -2";
    PROCESS_INFORMATION pi{};
    STARTUPINFO si{};
    ASSERT_TRUE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &si, &pi));
    EXPECT_EQ(WaitExit(pi.hProcess), 7u);
    CloseProcess(pi);
    EXPECT_EQ(ReadArgs(out), (Args{"-browser", "-2"}));
}

TEST(ProcessTest, ExitCodesAndTermination)
{
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(pelvar::StartProcess({PELVAR_PEER, "exit", "42"}, nullptr, &pi));
    EXPECT_EQ(WaitExit(pi.hProcess), 42u);
    EXPECT_FALSE(TerminateProcess(pi.hProcess, 1)); // already ended
    CloseProcess(pi);

    ASSERT_TRUE(pelvar::StartProcess({PELVAR_PEER, "sleep"}, nullptr, &pi));
    // While the child sleeps, asking for its code succeeds and yields STILL_ACTIVE, and a wait of
    // zero milliseconds only polls. The value given to TerminateProcess then becomes the exit
    // code.
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_TIMEOUT);
    EXPECT_TRUE(TerminateProcess(pi.hProcess, 9));
    EXPECT_EQ(WaitExit(pi.hProcess), 9u);
    CloseProcess(pi);

    // Killed from outside: the signal shows in the code.
    ASSERT_TRUE(pelvar::StartProcess({PELVAR_PEER, "sleep"}, nullptr, &pi));
    ::kill(static_cast<pid_t>(pi.dwProcessId), SIGTERM);
    // A child ended by a signal reports 128 plus the signal number, as shells do: SIGTERM is 15,
    // so the code is 143.
    EXPECT_EQ(WaitExit(pi.hProcess), 128u + SIGTERM);
    // A program without windows is idle at once as far as its starter can tell.
    EXPECT_EQ(WaitForInputIdle(pi.hProcess, 100), WAIT_FAILED);
    CloseProcess(pi);
    EXPECT_FALSE(GetExitCodeProcess(pi.hProcess, &code)); // closed
}

TEST(ProcessTest, FailuresAreReported)
{
    PROCESS_INFORMATION pi{};
    STARTUPINFO si{};
    std::string missing = "/nonexistent/program -a";
    EXPECT_FALSE(CreateProcess(nullptr, missing.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &si, &pi));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    std::string bare = "no-such-program-pelvar";
    EXPECT_FALSE(CreateProcess(nullptr, bare.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &si, &pi));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // The program itself exists here, so the failure can come only from the working folder, and it
    // has its own error code.
    std::string peer = std::string(PELVAR_PEER) + " exit 0";
    EXPECT_FALSE(CreateProcess(nullptr, peer.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               "/nonexistent/folder", &si, &pi));
    EXPECT_EQ(GetLastError(), 267u); // ERROR_DIRECTORY
    std::string empty;
    EXPECT_FALSE(CreateProcess(nullptr, empty.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &si, &pi));
}

// ---- ShellExecute ----

struct Recorded
{
    Args argv;
    std::string folder;
    int calls = 0;
};

// Records what ShellExecute hands to the runner. The lambda captures this, so TearDown must remove
// it before the fixture is destroyed, or a later call would write into a dead object.
class ShellExecuteTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelvar::SetShellRunner(
            [this](const Args& argv, const char* folder)
            {
                m_rec.argv = argv;
                // A null folder is stored as an empty string, since std::string can't be assigned
                // from a null pointer.
                m_rec.folder = folder ? folder : "";
                ++m_rec.calls;
                return true;
            });
    }
    void TearDown() override { pelvar::SetShellRunner(nullptr); }

    // Clears the record first, so it describes the latest call. ShellExecute returns a number
    // dressed as a handle: above 32 means success, otherwise it is an error code. The cast goes
    // through intptr_t because a pointer may be wider than int.
    int Run(const char* verb, const char* file, const char* params = nullptr,
            const char* folder = nullptr)
    {
        m_rec = Recorded{};
        return static_cast<int>(reinterpret_cast<intptr_t>(
            ShellExecute(nullptr, verb, file, params, folder, SW_SHOWNORMAL)));
    }

    Recorded m_rec;
    TempDir m_dir;
};

TEST_F(ShellExecuteTest, UrlsGoToTheOpenerAsOneArgument)
{
    // The blanks, semicolon, backquotes and $( ) would mean something to a shell. They must stay
    // inside one argument.
    const char* url = "http://example.com/a?x=1;rm -rf ~&y=`id`|$(id)";
    EXPECT_GT(Run("open", url), 32);
    EXPECT_EQ(m_rec.argv, (Args{"xdg-open", url}));
    EXPECT_GT(Run(nullptr, "https://h/p"), 32);
    EXPECT_EQ(m_rec.argv, (Args{"xdg-open", "https://h/p"}));
    // The browser by name with the address as its parameter.
    EXPECT_GT(Run("open", "IEXPLORE", "http://share.example/x y"), 32);
    EXPECT_EQ(m_rec.argv, (Args{"xdg-open", "http://share.example/x y"}));
}

TEST_F(ShellExecuteTest, DocumentsGoToTheOpenerByAbsolutePath)
{
    const std::string doc = m_dir.path + "/-rf 报告.txt";
    // The file is created under its UTF-8 name, while ShellExecute is given the GBK one. The
    // recorder sees the path still in GBK, which is why it is compared with doc unconverted.
    std::ofstream(pelvar::GbkToUtf8(doc)) << "x";
    // Relative to the folder given: the opener gets an absolute path, never an option.
    EXPECT_GT(Run("open", "-rf 报告.txt", nullptr, m_dir.path.c_str()), 32);
    ASSERT_EQ(m_rec.argv.size(), 2u);
    EXPECT_EQ(m_rec.argv[0], "xdg-open");
    EXPECT_EQ(m_rec.argv[1], doc);
    // A folder opens too.
    EXPECT_GT(Run("open", m_dir.path.c_str()), 32);
    EXPECT_EQ(m_rec.argv, (Args{"xdg-open", m_dir.path}));
}

TEST_F(ShellExecuteTest, ProgramsRunThemselvesWithTheirParametersSplit)
{
    EXPECT_GT(Run("open", PELVAR_PEER, "args \"a b\" c", "/tmp"), 32);
    EXPECT_EQ(m_rec.argv, (Args{PELVAR_PEER, "args", "a b", "c"}));
    EXPECT_EQ(m_rec.folder, "/tmp");
}

TEST_F(ShellExecuteTest, RefusalsStartNothing)
{
    // A missing file, a scheme that isn't opened and a browser parameter that isn't a URL all
    // report "not found". An unsupported verb on a good URL reports "no association" instead.
    EXPECT_EQ(Run("open", "/nonexistent/file.txt"), SE_ERR_FNF);
    EXPECT_EQ(Run("open", "javascript:alert(1)"), SE_ERR_FNF);
    EXPECT_EQ(Run("open", "IEXPLORE", "not a url"), SE_ERR_FNF);
    EXPECT_EQ(Run("print", "http://example.com/"), SE_ERR_NOASSOC);
    EXPECT_EQ(m_rec.calls, 0);
}

TEST(ShellExecuteProcessTest, StartedProgramCanBeWaitedFor)
{
    SHELLEXECUTEINFO info{};
    info.cbSize = sizeof info;
    // With this flag the call hands back the process handle, which the caller must close. No
    // recorder is installed in this test, so a real child runs.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = "open";
    info.lpFile = PELVAR_PEER;
    info.lpParameters = "exit 5";
    info.nShow = SW_SHOWNORMAL;
    ASSERT_TRUE(ShellExecuteEx(&info));
    ASSERT_NE(info.hProcess, nullptr);
    EXPECT_EQ(WaitExit(info.hProcess), 5u);
    CloseHandle(info.hProcess);
}

} // namespace
