#include "platform/win/kernel/DurableFile.h"

#include "platform/win/kernel/Path.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelvar
{

namespace
{

std::string FolderOfDurable(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAllDurable(int fd, const void* pData, size_t nSize, int& err)
{
    const char* p = static_cast<const char*>(pData);
    for (size_t done = 0; done < nSize;)
    {
        const ssize_t n = ::write(fd, p + done, nSize - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            err = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The process's umask without changing it (umask(2) can only read it by setting it, which
// would race with other threads creating files).
mode_t CurrentUmaskDurable()
{
    if (FILE* f = std::fopen("/proc/self/status", "r"))
    {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, f))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(f);
        if (found)
            return static_cast<mode_t>(mask);
    }
    return 022;
}

} // namespace

bool SyncFolderOf(const std::string& nativePath)
{
    const int fd = ::open(FolderOfDurable(nativePath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Some file systems cannot flush a folder at all; theirs is no failure of ours.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
    ::close(fd);
    return ok;
}

bool ReplaceFileContents(const std::string& nativePath, const void* pData, size_t nSize,
                         WriteMode mode, mode_t newMode)
{
    std::string target = nativePath;
    char real[PATH_MAX];
    if (::realpath(nativePath.c_str(), real))
        target = real;
    else
    {
        // A link to a file not made yet: follow it (a few levels) to where the file goes.
        for (int level = 0; level < 8; ++level)
        {
            const ssize_t n = ::readlink(target.c_str(), real, sizeof real - 1);
            if (n <= 0)
                break;
            const std::string link(real, static_cast<size_t>(n));
            target = link[0] == '/' ? link : FolderOfDurable(target) + "/" + link;
        }
    }
    const size_t slash = target.rfind('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // Unique per process and call, and made with O_EXCL: no two writers share a temporary,
    // and a name left by a crashed run is never written through.
    static std::atomic<unsigned> counter{0};
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%d-%u.tmp", static_cast<int>(::getpid()),
                  counter.fetch_add(1));
    const std::string temp =
        (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + "." + name +
        suffix;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
    {
        SetLastErrorFromErrno(errno, target);
        return false;
    }
    int err = 0;
    bool ok = WriteAllDurable(fd, pData, nSize, err);
    struct stat st;
    mode_t bits;
    if (::stat(target.c_str(), &st) == 0)
        bits = st.st_mode & 07777;
    else
        bits = newMode & ~CurrentUmaskDurable();
    if (ok)
        ::fchmod(fd, bits);
    if (ok && mode == WriteMode::Durable && ::fsync(fd) != 0)
    {
        ok = false;
        err = errno;
    }
    if (::close(fd) != 0 && ok)
    {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0)
    {
        ok = false;
        err = errno;
    }
    if (!ok)
    {
        ::unlink(temp.c_str());
        SetLastErrorFromErrno(err, target);
        return false;
    }
    // The new content is in place even when the folder entry cannot be forced to the disk:
    // that is success (a caller must not write it again), with the doubt said on stderr.
    if (mode == WriteMode::Durable && !SyncFolderOf(target))
        std::fprintf(stderr, "%s: replaced, but its folder could not be synced: %s\n",
                     target.c_str(), std::strerror(errno));
    return true;
}

} // namespace pelvar
