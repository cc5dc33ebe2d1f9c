// Stored files survive a crash at any moment: a child process keeps rewriting the settings
// file, the goods file, a group file and a local market-data file, and is killed (SIGKILL) at
// seeded random moments. After each kill every file loads and holds a whole generation, the one
// it held before or a newer one, never a cut or mixed one.
#include "core/base/AppPath.h"
#include "tests/crashwriter/CrashContent.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

// Runs the writer from generation `first` (count < 0: until killed) with its progress bytes on
// a pipe; the child's pid, and the pipe's reading end in fd.
pid_t StartWriter(const std::string& folder, DWORD first, long count, int& fd)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const std::string firstText = std::to_string(first);
    const std::string countText = std::to_string(count);
    char* argv[] = {const_cast<char*>(PELVAR_CRASHWRITER), const_cast<char*>(folder.c_str()),
                    const_cast<char*>(firstText.c_str()), const_cast<char*>(countText.c_str()),
                    nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, PELVAR_CRASHWRITER, &actions, nullptr, argv, environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    fd = pipeFds[0];
    return pid;
}

// Reads up to n progress bytes (fewer when the writer ended); how many came.
int ReadProgress(int fd, int n)
{
    int got = 0;
    char buffer[64];
    while (got < n)
    {
        const ssize_t r = ::read(fd, buffer, std::min<size_t>(sizeof buffer, n - got));
        if (r <= 0)
            break;
        got += static_cast<int>(r);
    }
    return got;
}

class CrashSafetyTest : public ::testing::Test
{
protected:
    CrashSafetyTest() { pelvar::SetAppPathOverride(m_dir.str().c_str()); }
    ~CrashSafetyTest() override { pelvar::SetAppPathOverride(""); }

    std::string Folder() const { return m_dir.path().string(); }

    testsupport::TempDir m_dir;
};

} // namespace

TEST_F(CrashSafetyTest, KilledWriterLeavesWholeFiles)
{
    // Generation 0, written whole.
    int fd = -1;
    pid_t pid = StartWriter(Folder(), 0, 1, fd);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(4, ReadProgress(fd, 1000));
    ::close(fd);
    int status = 0;
    ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    crashcontent::Found last = crashcontent::Check(Folder());
    ASSERT_EQ(0, last.ini);
    ASSERT_EQ(0, last.goods);
    ASSERT_EQ(0, last.group);
    ASSERT_EQ(0, last.series);

    std::mt19937 random(20261214);
    std::uniform_int_distribution<int> files(1, 400);
    DWORD next = 1;
    for (int kill = 0; kill < 20; ++kill)
    {
        SCOPED_TRACE(kill);
        pid = StartWriter(Folder(), next, -1, fd);
        ASSERT_GT(pid, 0);
        const int wanted = files(random);
        EXPECT_EQ(wanted, ReadProgress(fd, wanted));
        ::kill(pid, SIGKILL);
        ::close(fd);
        ASSERT_EQ(pid, ::waitpid(pid, &status, 0));
        ASSERT_TRUE(WIFSIGNALED(status));

        const crashcontent::Found now = crashcontent::Check(Folder());
        // Each file holds a whole generation, never an older one than before.
        EXPECT_GE(now.ini, last.ini);
        EXPECT_GE(now.goods, last.goods);
        EXPECT_GE(now.group, last.group);
        EXPECT_GE(now.series, last.series);
        EXPECT_TRUE(now.growingWhole);
        // The writer got at least as far as the bytes read tell.
        EXPECT_GE(now.series, static_cast<long long>(next) + wanted / 4 - 1);
        last = now;
        next = static_cast<DWORD>(std::max({now.ini, now.goods, now.group, now.series, 0LL})) + 1;
    }
    // Blocks left behind by rewrites are given back now and then.
    EXPECT_LT(std::filesystem::file_size(crashcontent::DayPath(Folder())), 24u << 20);
}
