// Tallyr as UbPelvar runs it: a child process in a program folder of its own, beside an owner
// window of this process, uploading to the test kit's HTTP service.
#include "platform/win/kernel/Process.h"
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/WinUser.h"
#include "tallyr/TallyrApp.h"
#include "testkit/HttpService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Each test gets a folder, an HTTP service, an owner window and at most one running child of its
// own. The child reads the two settings files SetUp writes, takes records through Send, and is
// judged by what the service received and what its log holds.
class TallyrProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        // A copy, not a link: Tallyr finds "ua.ini" beside its own resolved path.
        std::error_code error;
        // A hard link is a second name for the same file with no target to resolve, so the
        // program's own path stays in the test folder. It cannot cross file systems; then the
        // bytes are copied.
        std::filesystem::create_hard_link(PELVAR_TALLYR, Program(), error);
        if (error)
            std::filesystem::copy_file(PELVAR_TALLYR, Program());
        testkit::AddUsageUploadRoute(m_service);
        ASSERT_TRUE(m_service.Start());
        testsupport::WriteFileBytes(m_dir.path() / "ua.ini",
                                    "[UA]\nFilterURL=\nUrl=" + m_service.BaseUrl() +
                                        testkit::kUAUploadPath + "\n");
        // The log goes below m_dir, where Log() reads it and where it is removed with the folder.
        testsupport::WriteFileBytes(
            m_dir.path() / "Debugger.ini",
            "[Debugger]\nLevel=2\nPosition=2\nPath=" + (m_dir.path() / "Log").string() + "/\n");
        m_owner.CreateEx(0, nullptr, "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
        ASSERT_NE(nullptr, m_owner.GetSafeHwnd());
    }
    // Runs even when an ASSERT in SetUp failed, so the process and the window may never have been
    // made.
    void TearDown() override
    {
        if (m_pi.hProcess != nullptr)
        {
            // A wait of 0 ms only asks: WAIT_TIMEOUT means the child still runs, as after a failed
            // ASSERT, and it must not outlive the test.
            if (::WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT)
                ::TerminateProcess(m_pi.hProcess, 9);
            ::CloseHandle(m_pi.hProcess);
        }
        // Already null in the test that destroys the owner itself.
        if (m_owner.GetSafeHwnd())
            m_owner.DestroyWindow();
        m_service.Stop();
    }
    std::filesystem::path Program() const { return m_dir.path() / "Tallyr"; }
    // The handle goes in a form another process can use, in decimal behind a dash: 123 becomes
    // "-123", which ParseOwnerArgument reads back.
    std::string OwnerArgument() const
    {
        return "-" + std::to_string(pelvar::CrossProcessWindowHandle(m_owner.GetSafeHwnd()));
    }
    // Starts Tallyr with the arguments after its path (the folder may hold a blank).
    void Start(const std::vector<std::string>& args)
    {
        std::vector<std::string> all{Program().string()};
        all.insert(all.end(), args.begin(), args.end());
        // Not const, because CreateProcess takes the command line as a writable buffer.
        std::string line = pelvar::JoinCommandLineArgs(all);
        STARTUPINFO si{};
        si.cb = sizeof(si);
        ASSERT_TRUE(::CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                    m_dir.str().c_str(), &si, &m_pi));
        // Only the thread's handle is closed; its id stays in m_pi for PostThreadMessage.
        if (m_pi.hThread != nullptr)
            ::CloseHandle(m_pi.hThread);
    }
    // Tallyr's window, once it shows (null when the process ends first or after 10 s).
    HWND WaitForWindow()
    {
        // The title ends in the child's process id, so a Tallyr of another run is not mistaken for
        // this one.
        const std::string title = "Tallyr_" + std::to_string(m_pi.dwProcessId);
        HWND hFound = nullptr;
        pelvar::PumpUntil(
            [&]
            {
                hFound = ::FindWindow(nullptr, title.c_str());
                // Also stops when the process has ended, so a refused start does not cost the full
                // 10 s.
                return hFound != nullptr || ::WaitForSingleObject(m_pi.hProcess, 0) != WAIT_TIMEOUT;
            },
            10000);
        return hFound;
    }
    bool WaitForExit()
    {
        return pelvar::PumpUntil(
            [this] { return ::WaitForSingleObject(m_pi.hProcess, 0) != WAIT_TIMEOUT; }, 10000);
    }
    // SendMessage returns only after the window has answered, so the text need not live longer
    // than the call. The length leaves out the closing zero.
    LRESULT Send(HWND hTallyr, const std::string& text)
    {
        COPYDATASTRUCT cds{};
        cds.cbData = static_cast<DWORD>(text.size());
        cds.lpData = const_cast<char*>(text.data());
        return ::SendMessage(hTallyr, WM_COPYDATA, reinterpret_cast<WPARAM>(m_owner.GetSafeHwnd()),
                             reinterpret_cast<LPARAM>(&cds));
    }
    std::vector<testkit::HttpRequestInfo> Uploads() const
    {
        std::vector<testkit::HttpRequestInfo> uploads;
        for (const testkit::HttpRequestInfo& r : m_service.Requests())
            if (r.path == testkit::kUAUploadPath)
                uploads.push_back(r);
        return uploads;
    }
    // Joins the files of the log folder in no set order; empty while the folder does not exist.
    std::string Log() const
    {
        std::string all;
        if (std::filesystem::is_directory(m_dir.path() / "Log"))
            for (const auto& entry : std::filesystem::directory_iterator(m_dir.path() / "Log"))
                all += testsupport::ReadFileBytes(entry.path());
        return all;
    }

    // Declared first and so destroyed last: the folder outlasts the members that follow.
    testsupport::TempDir m_dir;
    testkit::HttpService m_service;
    CWnd m_owner;
    // Zeroed, since a null hProcess tells TearDown that there is no process to end.
    PROCESS_INFORMATION m_pi{};
};

const char* const kTallyrRecord = "uid=ann&token=secret-tk&value=1301,5&timestamp=77";

} // namespace

TEST(TallyrArguments, TheModeWordAndTheOwnerHandle)
{
    // Case, outer dashes and outer blanks do not matter; a dash inside the word or a further
    // letter does.
    for (const char* word : {"-ua", "--UA", "ua", " -Ua- "})
        EXPECT_TRUE(CTallyrApp::IsUploaderModeArgument(word)) << word;
    for (const char* word : {"-browser", "-u-a", "", "-uaa"})
        EXPECT_FALSE(CTallyrApp::IsUploaderModeArgument(word)) << word;
    struct Case
    {
        const char* arg;
        // 4611686018427387905 is 2^62 + 1, which cut to 32 bits would be 1. Text that is no
        // number, or one too large for 64 bits, gives 0.
        uint64_t handle;
    };
    // The handle is the full 64-bit value another process names our window by.
    const Case cases[] = {
        {"-123", 123}, {"-4611686018427387905", 0x4000000000000001ull},
        {"--77", 77},  {"-0", 0},
        {"-abc", 0},   {"-12x", 0},
        {"-", 0},      {"-99999999999999999999999", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.handle, reinterpret_cast<uintptr_t>(CTallyrApp::ParseOwnerArgument(c.arg)))
            << c.arg;
}

TEST_F(TallyrProcessTest, ARefusedStartEndsAtOnceWithoutAWindow)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> args;
        bool removeSettings;
    };
    const std::vector<Case> cases = {
        {"no ua.ini", {"-ua", OwnerArgument()}, true},
        {"too few arguments", {"-ua"}, false},
        {"a wrong mode word", {"-browser", OwnerArgument()}, false},
        {"parent 0", {"-ua", "-0"}, false},
        {"a parent that is no window", {"-ua", "-4611686018427387905"}, false},
    };
    // Kept because the first case deletes the file and the later ones need it back, to be refused
    // for their own reason only.
    const std::string settings = testsupport::ReadFileBytes(m_dir.path() / "ua.ini");
    for (const Case& c : cases)
    {
        if (c.removeSettings)
            std::filesystem::remove(m_dir.path() / "ua.ini");
        else
            testsupport::WriteFileBytes(m_dir.path() / "ua.ini", settings);
        Start(c.args);
        EXPECT_EQ(nullptr, WaitForWindow()) << c.name;
        // A null window may also mean that the 10 s ran out, so the exit is checked by itself.
        EXPECT_TRUE(WaitForExit()) << c.name;
        ::CloseHandle(m_pi.hProcess);
        // Cleared so that TearDown does not close the same handle again.
        m_pi = {};
    }
}

TEST_F(TallyrProcessTest, TheExitMessageEndsItAfterAnUploadWithTheTokenMaskedInTheLog)
{
    Start({"--UA", OwnerArgument()});
    const HWND hTallyr = WaitForWindow();
    ASSERT_NE(nullptr, hTallyr);
    EXPECT_EQ(1, Send(hTallyr, kTallyrRecord));
    EXPECT_EQ(1, Send(hTallyr, "uid=ann&token=secret-tk&value=1402,0&timestamp=78"));
    // The log writer drops what is queued at the end: the receipt is looked at while it runs.
    ASSERT_TRUE(pelvar::PumpUntil(
        [this]
        { return Log().find("UA-Receive: [uid=ann&token=&value=1402,0") != std::string::npos; },
        10000))
        << Log();
    // Shows that the upload found further down comes from the exit and not from an earlier one.
    EXPECT_TRUE(Uploads().empty()) << "the ten-minute timer has not run";
    // Posted to the child's thread, not to its window.
    ASSERT_TRUE(::PostThreadMessage(m_pi.dwThreadId, GetTallyrExitMessage(), 0, 0));
    ASSERT_TRUE(WaitForExit());
    const std::vector<testkit::HttpRequestInfo> uploads = Uploads();
    ASSERT_EQ(1u, uploads.size());
    EXPECT_EQ("1301,5#1402,0", uploads[0].params.at("value"));
    // The masking touches the log alone; the service still gets the real token.
    EXPECT_EQ("secret-tk", uploads[0].params.at("token"));
    // The receipt was found in the log above, so this does not pass merely because nothing was
    // logged.
    EXPECT_EQ(std::string::npos, Log().find("secret-tk"));
}

TEST_F(TallyrProcessTest, TheOwnersEndEndsItAfterAnUpload)
{
    Start({"-ua", OwnerArgument()});
    const HWND hTallyr = WaitForWindow();
    ASSERT_NE(nullptr, hTallyr);
    EXPECT_EQ(1, Send(hTallyr, kTallyrRecord));
    // Only the window goes, while this process runs on: the loss of the owner window alone must
    // end Tallyr.
    m_owner.DestroyWindow();
    ASSERT_TRUE(WaitForExit());
    const std::vector<testkit::HttpRequestInfo> uploads = Uploads();
    ASSERT_EQ(1u, uploads.size());
    EXPECT_EQ("1301,5", uploads[0].params.at("value"));
    EXPECT_EQ("77", uploads[0].params.at("timestamp"));
}
