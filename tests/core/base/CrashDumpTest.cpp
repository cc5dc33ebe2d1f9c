/*
 * Checks the crash report by really crashing a child process and looking at what it left on disk.
 * CrashOnPurpose fixes the clock, installs the filter and writes to a bad address; the parent then
 * reads the dump, whose name it can work out because the time is fixed. The dump has the same name
 * in each test, so the fixture removes it before and after.
 */
#include "core/base/CrashDump.h"
#include "platform/win/kernel/Clock.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace
{

// 2013-07-30 14:05:09 in Asia/Shanghai (UTC+8), the zone the tests run in.
constexpr int64_t kCrashTimeMs = 1375164309000;

std::filesystem::path ExpectedDump()
{
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
    return program.parent_path() / (program.stem().string() + "_20130730_140509.dmp");
}

[[noreturn]] void CrashOnPurpose()
{
    pelvar::ManualClock clock(1000, kCrashTimeMs);
    pelvar::ScopedClock installed(clock);
    InstallCrashDumpFilter();
    // The page at address 0 is not mapped, so the store faults and 0x10 appears in the report as
    // the fault address. volatile keeps the compiler from dropping the store.
    volatile uintptr_t address = 0x10;
    *reinterpret_cast<volatile int*>(address) = 42;
    std::abort();
}

LONG WINAPI LeaveWith77(PEXCEPTION_POINTERS)
{
    // _exit skips exit handlers, and 77 differs from the 139 of an ordinary crash here, so the
    // code proves that this filter ran.
    _exit(77);
}

class CrashDumpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        std::filesystem::remove(ExpectedDump());
    }
    void TearDown() override { std::filesystem::remove(ExpectedDump()); }
};

} // namespace

TEST_F(CrashDumpTest, ChildThatCrashesWritesATextReportBesideTheProgram)
{
    // 128 + 11 = 139: the child ends by an exit with this code, not by the signal itself.
    EXPECT_EXIT(CrashOnPurpose(), ::testing::ExitedWithCode(128 + SIGSEGV), "");
    const std::string report = testsupport::ReadFileBytes(ExpectedDump());
    ASSERT_FALSE(report.empty()) << ExpectedDump();
    EXPECT_NE(std::string::npos, report.find("Time: 2013-07-30 14:05:09"));
    EXPECT_NE(std::string::npos, report.find("Signal: 11 (SIGSEGV)"));
    EXPECT_NE(std::string::npos, report.find("Fault address: 0x0000000000000010"));
    EXPECT_NE(std::string::npos, report.find("Exception code: 0xc0000005"));
    EXPECT_NE(std::string::npos, report.find("Stack:\n"));
    EXPECT_NE(std::string::npos, report.find("Memory map:\n"));
    EXPECT_NE(std::string::npos,
              report.find(std::filesystem::read_symlink("/proc/self/exe").string()));
}

TEST_F(CrashDumpTest, FilterReplacedAtStartUpIsCalledAfterTheReport)
{
    EXPECT_EXIT(
        {
            ::SetUnhandledExceptionFilter(LeaveWith77);
            CrashOnPurpose();
        },
        ::testing::ExitedWithCode(77), "");
    EXPECT_TRUE(std::filesystem::exists(ExpectedDump()));
}

TEST_F(CrashDumpTest, RestoredFilterWritesNothing)
{
    EXPECT_EXIT(
        {
            pelvar::ManualClock clock(1000, kCrashTimeMs);
            pelvar::ScopedClock installed(clock);
            InstallCrashDumpFilter();
            RestoreCrashDumpFilter();
            std::raise(SIGABRT);
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_FALSE(std::filesystem::exists(ExpectedDump()));
}
