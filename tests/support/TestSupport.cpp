#include "tests/support/TestSupport.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

namespace testsupport
{

namespace
{

constexpr const char* kRootVariable = "PELVAR_TEST_ROOT";

// One folder per test run holds every TempDir. Child processes (death tests, helpers the
// tests start) inherit it through the environment and often leave with _exit or a signal,
// never destroying their fixtures: the process that made the folder removes it all at exit.
const std::filesystem::path& RunRoot()
{
    // Never destroyed: the exit handler below runs after static destructors would have.
    static const std::filesystem::path* root = []
    {
        if (const char* inherited = std::getenv(kRootVariable);
            inherited && *inherited && std::filesystem::is_directory(inherited))
            return new std::filesystem::path(inherited);
        std::random_device rd;
        std::ostringstream name;
        name << "pelvar-test-" << ::getpid() << "-" << rd();
        std::filesystem::path made = std::filesystem::temp_directory_path() / name.str();
        std::filesystem::create_directories(made);
        ::setenv(kRootVariable, made.c_str(), 1);
        std::atexit(
            []
            {
                std::error_code ec;
                std::filesystem::remove_all(RunRoot(), ec);
            });
        return new std::filesystem::path(made);
    }();
    return *root;
}

} // namespace

TempDir::TempDir()
{
    static std::atomic<unsigned> counter{0};
    std::random_device rd;
    std::ostringstream name;
    name << ::getpid() << "-" << counter++ << "-" << rd();
    m_path = RunRoot() / name.str();
    std::filesystem::create_directories(m_path);
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

FileSizeLimit::FileSizeLimit(std::uintmax_t nBytes)
{
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) != 0)
        return;
    m_oldCurrent = limit.rlim_cur;
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    limit.rlim_cur = static_cast<rlim_t>(nBytes);
    m_ok = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    struct rlimit limit;
    if (m_ok && ::getrlimit(RLIMIT_FSIZE, &limit) == 0)
    {
        limit.rlim_cur = static_cast<rlim_t>(m_oldCurrent);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (m_oldHandler != SIG_ERR)
        std::signal(SIGXFSZ, m_oldHandler);
}

void WriteFileBytes(const std::filesystem::path& file, const std::string& bytes)
{
    if (file.has_parent_path())
        std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadFileBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string ScreenshotPath(const char* pszName)
{
    if (const char* pszDir = std::getenv("PELVAR_SCREENSHOT_DIR"); pszDir && *pszDir)
        return (std::filesystem::path(pszDir) / pszName).string();
    return (RunRoot() / pszName).string();
}

} // namespace testsupport
