#include "platform/win/kernel/DurableFile.h"

#include "platform/win/kernel/Path.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <mutex>
#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include <dirent.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

bool OlderThanDurableRaw(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// When this process started (boot time plus the process's start in clock ticks), read once:
// a temporary modified before it cannot belong to a save of this run.
struct timespec ProcessStartDurable()
{
    static const struct timespec start = []
    {
        struct timespec now = {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        long long boot = -1;
        if (FILE* f = std::fopen("/proc/stat", "r"))
        {
            char line[256];
            while (boot < 0 && std::fgets(line, sizeof line, f))
                if (std::sscanf(line, "btime %lld", &boot) != 1)
                    boot = -1;
            std::fclose(f);
        }
        unsigned long long ticks = 0;
        bool haveTicks = false;
        if (FILE* f = std::fopen("/proc/self/stat", "r"))
        {
            char text[1024];
            const size_t n = std::fread(text, 1, sizeof text - 1, f);
            std::fclose(f);
            text[n] = '\0';
            // The command name may hold spaces and brackets: fields count from the last ')'.
            if (const char* p = std::strrchr(text, ')'))
            {
                // Field 22 (starttime) is the 20th after the name.
                int field = 2;
                for (++p; *p && field < 22; ++p)
                    if (*p == ' ')
                        ++field;
                haveTicks = std::sscanf(p, "%llu", &ticks) == 1;
            }
        }
        const long hz = ::sysconf(_SC_CLK_TCK);
        if (boot < 0 || !haveTicks || hz <= 0)
            return now; // unknown: what exists before the first save counts as before us
        struct timespec ts = {};
        ts.tv_sec = static_cast<time_t>(boot + static_cast<long long>(ticks / hz));
        ts.tv_nsec = static_cast<long>((ticks % hz) * (1000000000LL / hz));
        // btime is whole seconds: never claim a start later than now.
        return OlderThanDurableRaw(now, ts) ? now : ts;
    }();
    return start;
}

} // namespace

bool IsOwnTemporaryName(const std::string& entry, const std::string& name)
{
    // [.] name "." pid "-" counter ".tmp", both numbers decimal digits; the leading dot is
    // left out by the text-file writer's older names.
    if (name.empty())
        return false;
    size_t at = 0;
    if (entry.compare(0, name.size(), name) != 0)
    {
        if (entry.empty() || entry[0] != '.' || entry.compare(1, name.size(), name) != 0)
            return false;
        at = 1;
    }
    at += name.size();
    if (entry.size() < at + 8 || entry[at] != '.' ||
        entry.compare(entry.size() - 4, 4, ".tmp") != 0)
        return false;
    const std::string numbers = entry.substr(at + 1, entry.size() - at - 5);
    const size_t dash = numbers.find('-');
    if (dash == std::string::npos || dash == 0 || dash + 1 == numbers.size())
        return false;
    for (size_t i = 0; i < numbers.size(); ++i)
        if (i != dash && (numbers[i] < '0' || numbers[i] > '9'))
            return false;
    return true;
}

namespace
{

// Removes, of the folder's entries, the stale temporaries of the file name: ours by name, not
// of this process, plain files last modified before this process started.
int RemoveStaleTemporariesAmong(const std::string& folder, const std::string& name,
                                const std::vector<std::string>& entries)
{
    const struct timespec start = ProcessStartDurable();
    const std::string ownPid = name + "." + std::to_string(::getpid()) + "-";
    int removed = 0;
    for (const std::string& entry : entries)
    {
        // Those of this process are saves under way.
        if (!IsOwnTemporaryName(entry, name) || entry.find(ownPid) <= 1)
            continue;
        const std::string path = folder + "/" + entry;
        struct stat st;
        // Only plain files of a save interrupted before this run; a save under way in another
        // instance started after us is left alone.
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            !OlderThanDurableRaw(st.st_mtim, start))
            continue;
        if (::unlink(path.c_str()) == 0)
        {
            ++removed;
            std::fprintf(stderr, "%s: removed the temporary of an interrupted save\n",
                         path.c_str());
        }
    }
    return removed;
}

// The folder's entries that may be temporaries (named "*.tmp"); an empty list when it cannot
// be read.
std::vector<std::string> TemporaryLookingEntries(const std::string& folder)
{
    std::vector<std::string> entries;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return entries;
    while (const struct dirent* e = ::readdir(dir))
    {
        const size_t n = std::strlen(e->d_name);
        if (n > 4 && std::strcmp(e->d_name + n - 4, ".tmp") == 0)
            entries.emplace_back(e->d_name);
    }
    ::closedir(dir);
    return entries;
}

// The first save of a file in this run: its stale temporaries go. A temporary left before this
// run existed when the folder was first read in the run, so each folder is read once (many
// files written into one folder, a skin's unpacking, would otherwise read it once per file). A
// folder made anew since (another birth time: a removed folder's inode may come back) is read
// again, and so is every folder whose birth time the file system does not keep.
void SweepBeforeFirstSave(const std::string& target, const std::string& name)
{
    using FolderId = std::tuple<dev_t, ino_t, long long, unsigned>;
    // Never destroyed: saves run from the destructors of other objects at exit.
    static auto* swept = new std::mutex;
    static auto* sweptTargets = new std::set<std::string>;
    static auto* listed = new std::map<std::string, std::pair<FolderId, std::vector<std::string>>>;
    std::lock_guard<std::mutex> lock(*swept);
    if (!sweptTargets->insert(target).second)
        return;
    const std::string folder = FolderOfDurable(target);
    struct statx sx;
    if (::statx(AT_FDCWD, folder.c_str(), 0, STATX_INO | STATX_BTIME, &sx) != 0 ||
        !(sx.stx_mask & STATX_BTIME))
    {
        RemoveStaleTemporariesAmong(folder, name, TemporaryLookingEntries(folder));
        return;
    }
    const FolderId id(makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino, sx.stx_btime.tv_sec,
                      sx.stx_btime.tv_nsec);
    auto it = listed->find(folder);
    if (it == listed->end() || it->second.first != id)
        it = listed->insert_or_assign(folder, std::make_pair(id, TemporaryLookingEntries(folder)))
                 .first;
    RemoveStaleTemporariesAmong(folder, name, it->second.second);
}

} // namespace

int RemoveStaleTemporaries(const std::string& nativePath)
{
    const size_t slash = nativePath.rfind('/');
    const std::string folder = FolderOfDurable(nativePath);
    const std::string name = slash == std::string::npos ? nativePath : nativePath.substr(slash + 1);
    return RemoveStaleTemporariesAmong(folder, name, TemporaryLookingEntries(folder));
}

int RemoveStaleTemporariesInFolder(const std::string& nativeFolder)
{
    int removed = 0;
    for (const std::string& entry : TemporaryLookingEntries(nativeFolder))
    {
        // "." name "." pid "-" counter ".tmp": the name is what lies between.
        const size_t dot = entry.rfind('.', entry.size() - 5);
        if (entry.size() < 2 || entry[0] != '.' || dot == std::string::npos || dot <= 1)
            continue;
        const std::string name = entry.substr(1, dot - 1);
        if (IsOwnTemporaryName(entry, name))
            removed += RemoveStaleTemporariesAmong(nativeFolder, name, {entry});
    }
    return removed;
}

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
    // Once per file and run: the first save of a file clears what interrupted saves of earlier
    // runs left beside it.
    SweepBeforeFirstSave(target, name);
    // Unique per process and call, and made with O_EXCL: no two writers share a temporary,
    // and a name left by a crashed run is never written through.
    static std::atomic<unsigned> counter{0};
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%d-%u.tmp", static_cast<int>(::getpid()),
                  counter.fetch_add(1));
    const std::string temp =
        (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + "." + name +
        suffix;
    // A file replaced keeps its permissions, set once written; a new one is made with newMode,
    // which the system narrows by the umask as it creates the temporary.
    struct stat st;
    const bool bReplacing = ::stat(target.c_str(), &st) == 0;
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          bReplacing ? 0600 : newMode);
    if (fd < 0)
    {
        SetLastErrorFromErrno(errno, target);
        return false;
    }
    int err = 0;
    bool ok = WriteAllDurable(fd, pData, nSize, err);
    if (ok && bReplacing)
        ::fchmod(fd, st.st_mode & 07777);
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
