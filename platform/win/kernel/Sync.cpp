/*
 * Implements handles, mutexes, events and waits on one process-wide lock and one condition
 * variable. A handle is the address of a heap entry that shares ownership of its object; calls
 * look the object up, change it under KernelLock() and use KernelNotify() to make blocked waiters
 * test their objects again. Names map to weak references under NamesLock(), which is taken before
 * KernelLock() wherever both are needed. A named mutex also keeps a lock file open so that other
 * processes can see the name. Critical sections use none of this and sleep on a futex word of
 * their own.
 */
#include "platform/win/kernel/Sync.h"

#include "platform/win/kernel/KernelObject.h"
#include "platform/win/kernel/Thread.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <linux/futex.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace pelvar
{

namespace
{

// The address of an entry is the HANDLE value. Each open handle has its own entry and so its own
// share in the object.
struct HandleEntry
{
    std::shared_ptr<KernelObject> object;
};

// Guarded by KernelLock(). Allocated once and never destroyed, so threads and static destructors
// still running at exit can use it.
std::unordered_set<HandleEntry*>& HandleTable()
{
    static auto* table = new std::unordered_set<HandleEntry*>;
    return *table;
}

// Named objects of this process. Guarded by NamesLock(), never taken inside KernelLock().
// An object's destructor takes it to forget its name, so no object may die while it is held.
std::mutex& NamesLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

// The references are weak so that a name alone does not keep its object alive; handles and running
// waits do that.
std::unordered_map<std::string, std::weak_ptr<KernelObject>>& Names()
{
    static auto* names = new std::unordered_map<std::string, std::weak_ptr<KernelObject>>;
    return *names;
}

void ForgetName(const std::string& name)
{
    if (name.empty())
        return;
    std::lock_guard<std::mutex> lock(NamesLock());
    auto it = Names().find(name);
    // A new object of the same name may have been made while this one was going away.
    if (it != Names().end() && it->second.expired())
        Names().erase(it);
}

// An event with two ways to let a waiter through: the lasting signal, and a pulse that reaches
// only the threads already waiting. Once the event is shared, its state is read and changed under
// KernelLock(), which the callers take.
class EventObject : public KernelObject
{
public:
    EventObject(bool manual, bool signaled) : m_manual(manual), m_signaled(signaled) {}
    ~EventObject() override { ForgetName(m_name); }

    bool CanAcquire(DWORD, uint64_t mark) const override
    {
        // A waiter passes on a pulse when the count has moved since its mark was taken. With mark
        // 3, a pulse that raises the count to 4 lets it through, while a thread arriving later
        // reads 4 as its mark and keeps waiting.
        return m_signaled || (mark != m_pulses && (m_manual || m_pulseTokens > 0));
    }
    void Acquire(DWORD, uint64_t mark) override
    {
        // The signal is used up before any pulse token. Call this only after CanAcquire returned
        // true under the same lock, or the token count could drop below zero.
        if (m_signaled)
        {
            if (!m_manual)
                m_signaled = false;
        }
        else if (mark != m_pulses && !m_manual)
            --m_pulseTokens;
    }
    uint64_t PulseMark() const override { return m_pulses; }
    void WaiterCount(int delta) override { m_waiters += delta; }

    void Set(bool signaled) { m_signaled = signaled; }
    int Waiters() const { return m_waiters; }
    void Pulse()
    {
        ++m_pulses;
        // Assigned, not added, so a token left from an earlier pulse does not pile up: two waiters
        // on an auto-reset event still get one token, and no waiters get none.
        m_pulseTokens = (!m_manual && m_waiters > 0) ? 1 : 0;
        m_signaled = false;
    }

private:
    bool m_manual;
    bool m_signaled;
    uint64_t m_pulses = 0;
    int m_pulseTokens = 0;
    int m_waiters = 0;
};

class MutexObject;

// The mutexes a thread owns, so that its end can abandon them as Windows does: the next waiter
// gets the mutex with WAIT_ABANDONED instead of waiting for ever. Touched only by its own
// thread (Acquire and Release run on the owning thread).
struct OwnedMutexes
{
    // Weak, so owning a mutex does not keep it alive after its last handle is closed.
    std::vector<std::weak_ptr<MutexObject>> list;
    ~OwnedMutexes();
};
// Its destructor runs when the thread ends, and that is what abandons the mutexes still held.
thread_local OwnedMutexes t_ownedMutexes;

// A re-entrant mutex: m_owner is 0 when free, and m_count is how many releases the owner still
// owes. Acquire needs weak_from_this(), so objects must be created through a shared_ptr.
class MutexObject : public KernelObject, public std::enable_shared_from_this<MutexObject>
{
public:
    explicit MutexObject(int lockFd) : m_lockFd(lockFd) {}
    ~MutexObject() override
    {
        ForgetName(m_name);
        // Closing the descriptor gives up the shared lock that marks the name as in use. An fd of
        // -1 means there is no lock file.
        if (m_lockFd >= 0)
            ::close(m_lockFd);
    }

    bool CanAcquire(DWORD tid, uint64_t) const override { return m_owner == 0 || m_owner == tid; }
    void Acquire(DWORD tid, uint64_t) override
    {
        // Only the first acquisition enters the mutex in the thread's list; nested ones just raise
        // the count, so one Forget() at the last release is enough.
        if (m_count++ == 0)
            t_ownedMutexes.list.push_back(weak_from_this());
        m_owner = tid;
    }
    // Reads and clears the flag in one go, so only the first thread to take the mutex after the
    // abandonment is told.
    bool TakeAbandoned() override { return std::exchange(m_abandoned, false); }
    bool Release(DWORD tid)
    {
        if (m_owner != tid || m_count <= 0)
            return false;
        if (--m_count == 0)
        {
            m_owner = 0;
            Forget();
        }
        return true;
    }
    // The owning thread ends.
    void Abandon()
    {
        // Drops all nested acquisitions at once. The thread's list is left alone, because
        // OwnedMutexes' destructor is iterating over it while calling this.
        m_owner = 0;
        m_count = 0;
        m_abandoned = true;
    }

private:
    void Forget()
    {
        auto& list = t_ownedMutexes.list;
        for (auto it = list.begin(); it != list.end(); ++it)
        {
            if (it->lock().get() == this)
            {
                list.erase(it);
                return;
            }
        }
    }

    int m_lockFd;
    DWORD m_owner = 0;
    LONG m_count = 0;
    bool m_abandoned = false;
};

OwnedMutexes::~OwnedMutexes()
{
    if (list.empty())
        return;
    // Waiters in other threads read the owner and the abandoned flag, so the change has to happen
    // under the kernel lock.
    std::lock_guard<std::mutex> lock(KernelLock());
    for (auto& weak : list)
        if (auto m = weak.lock())
            m->Abandon();
    list.clear();
    KernelNotify();
}

// Windows puts "Global\" and "Local\" in front of names to pick a session name space.
std::string StripNamespace(const std::string& name)
{
    // The comparison is case-sensitive and at most one prefix is removed: "Global\App" becomes
    // "App".
    for (const char* prefix : {"Global\\", "Local\\"})
    {
        const size_t n = std::char_traits<char>::length(prefix);
        if (name.compare(0, n, prefix) == 0)
            return name.substr(n);
    }
    return name;
}

// A file name made of safe ASCII bytes for any object name.
std::string LockFileName(const std::string& name)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "mutex-";
    // Other bytes become % and two hex digits, so "My App/1" gives "mutex-My%20App%2F1.lock". The
    // % sign is escaped as well, which keeps an escaped name distinct from one that literally
    // contains "%20".
    for (unsigned char c : StripNamespace(name))
    {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '_' || c == '-' || c == '.')
            out += static_cast<char>(c);
        else
        {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    // Linux file systems commonly limit a file name to 255 bytes. A long name keeps 180
    // characters, then "~" and 16 hex digits, then ".lock": 202 in all. The hash covers the whole
    // name, so names that differ only after the cut still get different files in practice.
    if (out.size() > 200)
    {
        uint64_t h = 1469598103934665603ull;
        for (unsigned char c : name)
            h = (h ^ c) * 1099511628211ull;
        char buf[24];
        snprintf(buf, sizeof buf, "~%016llx", static_cast<unsigned long long>(h));
        out = out.substr(0, 180) + buf;
    }
    return out + ".lock";
}

// Joins the named mutex across processes. Every holder keeps the lock file share-locked; the
// test for other holders (an exclusive try-lock) and the switch to the shared lock happen under
// a gate lock, so two processes never both see themselves first. Returns the file descriptor
// (-1 when the runtime folder cannot be used: the mutex is then local to the process) and
// whether another process held the name.
int JoinNamedMutex(const std::string& name, bool openOnly, bool& existed)
{
    existed = false;
    const std::string folder = RuntimeFolder();
    if (folder.empty())
        return -1;
    const int gate = ::open((folder + "/gate.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (gate < 0)
        return -1;
    // A signal can interrupt the blocking flock, which is then simply tried again.
    while (::flock(gate, LOCK_EX) != 0 && errno == EINTR)
    {
    }
    int fd =
        ::open((folder + "/" + LockFileName(name)).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0)
    {
        // flock locks belong to the open file, not the process, so a second open of the same name
        // here would conflict with our own shared lock. MakeMutex therefore looks in Names()
        // first.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        {
            // Getting the exclusive lock proves that nobody holds the name, so there is nothing to
            // open; closing the descriptor also gives the lock up.
            if (openOnly)
            {
                ::close(fd);
                fd = -1;
            }
            else
                ::flock(fd, LOCK_SH | LOCK_NB);
        }
        else
        {
            existed = true;
            ::flock(fd, LOCK_SH | LOCK_NB);
        }
    }
    ::close(gate);
    // The caller owns the descriptor and must keep it open for as long as the name is to count as
    // in use.
    return fd;
}

} // namespace

namespace
{

// A child forked while another thread held a lock would find it locked forever.
void LockBeforeFork()
{
    // Same order as in the named create and open calls, names first and then kernel; the reverse
    // could deadlock against them.
    NamesLock().lock();
    KernelLock().lock();
}

// Runs in the parent and in the child, since both come out of fork with the two locks held by the
// forking thread.
void UnlockAfterFork()
{
    KernelLock().unlock();
    NamesLock().unlock();
}

} // namespace

std::mutex& KernelLock()
{
    // The static initialiser runs once even when threads race for it, so the fork handlers are
    // registered a single time.
    static auto* lock = []
    {
        auto* m = new std::mutex;
        ::pthread_atfork(LockBeforeFork, UnlockAfterFork, UnlockAfterFork);
        return m;
    }();
    return *lock;
}

std::condition_variable& KernelCondition()
{
    static auto* cv = new std::condition_variable;
    return *cv;
}

void KernelNotify()
{
    // All objects share one condition, so waking a single thread could pick one that waits on
    // something else and lose the wake-up.
    KernelCondition().notify_all();
}

// Takes KernelLock() itself, and that lock is not recursive, so the caller must not hold it.
HANDLE RegisterHandle(std::shared_ptr<KernelObject> object)
{
    auto* entry = new HandleEntry{std::move(object)};
    std::lock_guard<std::mutex> lock(KernelLock());
    HandleTable().insert(entry);
    return entry;
}

// The handle is only compared with the table's entries, so a value that is not in the table is
// never dereferenced. The returned reference keeps the object alive even if another thread closes
// the handle meanwhile.
std::shared_ptr<KernelObject> LookupHandle(HANDLE h)
{
    {
        std::lock_guard<std::mutex> lock(KernelLock());
        auto it = HandleTable().find(static_cast<HandleEntry*>(h));
        if (it != HandleTable().end())
            return (*it)->object;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

std::string RuntimeFolder()
{
    static const std::string folder = []
    {
        std::string dir;
        if (const char* env = std::getenv("PELVAR_RUNTIME_DIR"); env && *env)
            dir = env;
        else if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg)
            dir = std::string(xdg) + "/pelvar";
        else
            dir = "/tmp/pelvar-" + std::to_string(::getuid());
        ::mkdir(dir.c_str(), 0700);
        // mkdir's result is not looked at, because the folder usually exists already and this
        // check covers both cases. lstat does not follow links, so a symbolic link in the folder's
        // place fails the S_ISDIR test.
        struct stat st;
        // A folder that is not ours (a shared /tmp) is not trusted with the lock files.
        if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
            return std::string();
        return dir;
    }();
    return folder;
}

} // namespace pelvar

using pelvar::EventObject;
using pelvar::KernelLock;
using pelvar::KernelNotify;
using pelvar::MutexObject;

// ---- critical sections -----------------------------------------------------------------------

DWORD pelvar::CacheCriticalSectionThread()
{
    // A cached value of 0 means not fetched yet, so CriticalSectionThread() normally comes here
    // once per thread.
    t_dwCriticalSectionThread = GetCurrentThreadId();
    return t_dwCriticalSectionThread;
}

// If A holds the word at 1, B swaps in 2 and sleeps; A's leave swaps in 0, sees the 2 and wakes B,
// whose next swap returns 0 and makes it the holder. The kernel sleeps only while the word is
// still 2, so a leave between the swap and the call is not missed.
void pelvar::WaitForCriticalSection(LPCRITICAL_SECTION cs)
{
    // Marks the word as waited on, then sleeps while it stays held; whoever takes it this way
    // leaves it marked, so its leave wakes the next sleeper.
    while (__atomic_exchange_n(&cs->LockWord, 2, __ATOMIC_ACQUIRE) != 0)
        ::syscall(SYS_futex, &cs->LockWord, FUTEX_WAIT_PRIVATE, 2, nullptr, nullptr, 0);
}

void pelvar::WakeCriticalSectionWaiter(LPCRITICAL_SECTION cs)
{
    ::syscall(SYS_futex, &cs->LockWord, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

// Must not run on a section that is in use, as it would wipe the holder. An OwningThread of 0
// stands for no owner.
void InitializeCriticalSection(LPCRITICAL_SECTION cs)
{
    cs->LockWord = 0;
    cs->OwningThread = 0;
    cs->RecursionCount = 0;
}

// The spin count is ignored; a thread that finds the section held goes straight to the futex.
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD)
{
    InitializeCriticalSection(cs);
    return TRUE;
}

// Nothing to free: the whole state lives in the caller's structure.
void DeleteCriticalSection(LPCRITICAL_SECTION) {}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION cs)
{
    const DWORD dwThread = pelvar::CriticalSectionThread();
    if (__atomic_load_n(&cs->OwningThread, __ATOMIC_RELAXED) == dwThread)
    {
        ++cs->RecursionCount;
        return TRUE;
    }
    // One attempt to go from 0 to 1. On failure the word is not marked 2, because this thread will
    // not sleep and needs no wake-up.
    int nFree = 0;
    if (!__atomic_compare_exchange_n(&cs->LockWord, &nFree, 1, false, __ATOMIC_ACQUIRE,
                                     __ATOMIC_RELAXED))
        return FALSE;
    __atomic_store_n(&cs->OwningThread, dwThread, __ATOMIC_RELAXED);
    cs->RecursionCount = 1;
    return TRUE;
}

// ---- mutexes and events ----------------------------------------------------------------------

namespace
{

// keep holds the object found so that it outlives the names lock of the caller.
template <class T>
std::shared_ptr<T> FindNamed(const std::string& name, bool& wrongKind,
                             std::shared_ptr<pelvar::KernelObject>& keep)
{
    // The caller must hold NamesLock(). A null result with wrongKind false means the name is free;
    // with wrongKind true, a live object of another type has it.
    wrongKind = false;
    auto it = pelvar::Names().find(name);
    if (it == pelvar::Names().end())
        return nullptr;
    // This fails for an object whose last reference is gone but whose destructor has not yet
    // removed the name; it counts as absent.
    keep = it->second.lock();
    if (!keep)
        return nullptr;
    auto typed = std::dynamic_pointer_cast<T>(keep);
    wrongKind = !typed;
    return typed;
}

// Serves both CreateMutex and OpenMutex. A named request is first matched against this process's
// objects, and only then against other processes through the lock file.
HANDLE MakeMutex(BOOL bInitialOwner, LPCSTR lpName, bool openOnly)
{
    if (!lpName || !*lpName)
    {
        auto m = std::make_shared<MutexObject>(-1);
        // Done without KernelLock(), which is fine here because no other thread can reach the
        // object before it is registered.
        if (bInitialOwner)
            m->Acquire(GetCurrentThreadId(), 0);
        SetLastError(ERROR_SUCCESS);
        return pelvar::RegisterHandle(std::move(m));
    }
    const std::string name = lpName;
    // Declared before the guard so that it is destroyed after the unlock. If it were the last
    // reference and died under NamesLock(), ForgetName would take that lock again and deadlock.
    std::shared_ptr<pelvar::KernelObject> keep;
    std::lock_guard<std::mutex> names(pelvar::NamesLock());
    bool wrongKind;
    if (auto existing = FindNamed<MutexObject>(name, wrongKind, keep))
    {
        // bInitialOwner has no effect on an existing mutex; the caller has to wait for it like any
        // other thread.
        HANDLE h = pelvar::RegisterHandle(std::move(existing));
        SetLastError(openOnly ? ERROR_SUCCESS : ERROR_ALREADY_EXISTS);
        return h;
    }
    if (wrongKind)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    bool existed = false;
    const int fd = pelvar::JoinNamedMutex(name, openOnly, existed);
    if (openOnly && fd < 0)
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    // When creating, fd may be -1 because the runtime folder cannot be used; the mutex then works
    // inside this process only.
    auto m = std::make_shared<MutexObject>(fd);
    m->m_name = name;
    if (bInitialOwner && !existed)
        m->Acquire(GetCurrentThreadId(), 0);
    // May overwrite the expired entry of an older object. That object's ForgetName then finds a
    // live entry and leaves it in place.
    pelvar::Names()[name] = m;
    HANDLE h = pelvar::RegisterHandle(std::move(m));
    SetLastError(existed && !openOnly ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

std::shared_ptr<EventObject> LookupEvent(HANDLE h)
{
    auto e = pelvar::LookupHandleAs<EventObject>(h);
    if (!e)
        SetLastError(ERROR_INVALID_HANDLE);
    return e;
}

} // namespace

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCSTR lpName)
{
    return MakeMutex(bInitialOwner, lpName, false);
}

HANDLE OpenMutex(DWORD, BOOL, LPCSTR lpName)
{
    // Without this check MakeMutex would answer a missing name with a new unnamed mutex.
    if (!lpName || !*lpName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return MakeMutex(FALSE, lpName, true);
}

BOOL ReleaseMutex(HANDLE hMutex)
{
    // Looked up before KernelLock() is taken, since the look-up locks it too. Being declared
    // first, the reference is also dropped after the unlock, so a destructor does not run under
    // the lock.
    auto m = pelvar::LookupHandleAs<MutexObject>(hMutex);
    if (!m)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(KernelLock());
    if (!m->Release(GetCurrentThreadId()))
    {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    KernelNotify();
    return TRUE;
}

HANDLE CreateEvent(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName)
{
    if (!lpName || !*lpName)
    {
        SetLastError(ERROR_SUCCESS);
        return pelvar::RegisterHandle(std::make_shared<EventObject>(bManualReset, bInitialState));
    }
    const std::string name = lpName;
    std::shared_ptr<pelvar::KernelObject> keep;
    std::lock_guard<std::mutex> names(pelvar::NamesLock());
    bool wrongKind;
    // The reset mode and initial state passed in are ignored when the name already exists; the
    // event keeps its own.
    if (auto existing = FindNamed<EventObject>(name, wrongKind, keep))
    {
        HANDLE h = pelvar::RegisterHandle(std::move(existing));
        SetLastError(ERROR_ALREADY_EXISTS);
        return h;
    }
    if (wrongKind)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    auto e = std::make_shared<EventObject>(bManualReset, bInitialState);
    e->m_name = name;
    pelvar::Names()[name] = e;
    HANDLE h = pelvar::RegisterHandle(std::move(e));
    SetLastError(ERROR_SUCCESS);
    return h;
}

HANDLE OpenEvent(DWORD, BOOL, LPCSTR lpName)
{
    if (!lpName || !*lpName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<pelvar::KernelObject> keep;
    std::lock_guard<std::mutex> names(pelvar::NamesLock());
    bool wrongKind;
    if (auto existing = FindNamed<EventObject>(lpName, wrongKind, keep))
        return pelvar::RegisterHandle(std::move(existing));
    SetLastError(wrongKind ? ERROR_INVALID_HANDLE : ERROR_FILE_NOT_FOUND);
    return nullptr;
}

BOOL SetEvent(HANDLE hEvent)
{
    auto e = LookupEvent(hEvent);
    if (!e)
        return FALSE;
    std::lock_guard<std::mutex> lock(KernelLock());
    e->Set(true);
    // Every waiter wakes and tests again. For an auto-reset event the first to get the lock clears
    // the signal, and the rest go back to sleep.
    KernelNotify();
    return TRUE;
}

BOOL ResetEvent(HANDLE hEvent)
{
    auto e = LookupEvent(hEvent);
    if (!e)
        return FALSE;
    std::lock_guard<std::mutex> lock(KernelLock());
    // No notification is needed, because clearing the signal cannot satisfy a wait.
    e->Set(false);
    return TRUE;
}

BOOL PulseEvent(HANDLE hEvent)
{
    auto e = LookupEvent(hEvent);
    if (!e)
        return FALSE;
    std::lock_guard<std::mutex> lock(KernelLock());
    e->Pulse();
    KernelNotify();
    return TRUE;
}

int pelvar::EventWaiterCount(HANDLE hEvent)
{
    auto e = LookupEvent(hEvent);
    if (!e)
        return 0;
    std::lock_guard<std::mutex> lock(KernelLock());
    return e->Waiters();
}

BOOL CloseHandle(HANDLE hObject)
{
    // Lives outside the inner block so that the last reference is not dropped under KernelLock():
    // the destructors take NamesLock(), which must not be taken inside it.
    std::shared_ptr<pelvar::KernelObject> last;
    {
        std::lock_guard<std::mutex> lock(KernelLock());
        auto it = pelvar::HandleTable().find(static_cast<pelvar::HandleEntry*>(hObject));
        if (it == pelvar::HandleTable().end())
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        pelvar::HandleEntry* entry = *it;
        pelvar::HandleTable().erase(it);
        last = std::move(entry->object);
        delete entry;
    }
    // The object may go away here, outside the kernel lock.
    return TRUE;
}

// ---- waiting ---------------------------------------------------------------------------------

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds)
{
    return WaitForMultipleObjects(1, &hHandle, TRUE, dwMilliseconds);
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll,
                             DWORD dwMilliseconds)
{
    if (nCount == 0 || nCount > MAXIMUM_WAIT_OBJECTS || !lpHandles)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // These references keep the objects alive for the whole wait, even if their handles are closed
    // meanwhile.
    std::vector<std::shared_ptr<pelvar::KernelObject>> objects(nCount);
    for (DWORD i = 0; i < nCount; ++i)
    {
        objects[i] = pelvar::LookupHandle(lpHandles[i]);
        if (!objects[i] || !objects[i]->IsWaitable())
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        // Waiting for all of a list that names one object twice would take a mutex twice.
        for (DWORD j = 0; bWaitAll && j < i; ++j)
        {
            // Compares objects rather than handles, so two handles to the same named object are
            // caught too.
            if (objects[j] == objects[i])
            {
                SetLastError(ERROR_INVALID_PARAMETER);
                return WAIT_FAILED;
            }
        }
    }
    const DWORD tid = GetCurrentThreadId();
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(dwMilliseconds);
    std::vector<uint64_t> marks(nCount);

    std::unique_lock<std::mutex> lock(KernelLock());
    // Taken once, under the lock and before the first test: earlier pulses are ignored, while one
    // that arrives during any later sleep still shows as a difference.
    for (DWORD i = 0; i < nCount; ++i)
        marks[i] = objects[i]->PulseMark();
    bool waiting = false;
    bool timedOut = false;
    DWORD result = WAIT_TIMEOUT;
    for (;;)
    {
        if (bWaitAll)
        {
            // Nothing is acquired until every object is available, so a thread waiting for two
            // mutexes does not hold one while blocked on the other.
            bool all = true;
            for (DWORD i = 0; i < nCount && all; ++i)
                all = objects[i]->CanAcquire(tid, marks[i]);
            if (all)
            {
                bool abandoned = false;
                for (DWORD i = 0; i < nCount; ++i)
                {
                    objects[i]->Acquire(tid, marks[i]);
                    // TakeAbandoned() stands on the left of || so that it runs, and clears the
                    // flag, for each object even after one was found abandoned.
                    abandoned = objects[i]->TakeAbandoned() || abandoned;
                }
                result = abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0;
                break;
            }
        }
        else
        {
            // The lowest ready index wins. With objects 1 and 2 ready the result is WAIT_OBJECT_0
            // + 1, or 0x81 if object 1 was an abandoned mutex.
            DWORD found = nCount;
            for (DWORD i = 0; i < nCount && found == nCount; ++i)
                if (objects[i]->CanAcquire(tid, marks[i]))
                    found = i;
            if (found < nCount)
            {
                objects[found]->Acquire(tid, marks[found]);
                result =
                    (objects[found]->TakeAbandoned() ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + found;
                break;
            }
        }
        // Reached after the test, so a zero time-out still polls once, and a wait whose time ran
        // out gets one last try.
        if (timedOut || dwMilliseconds == 0)
            break;
        // Counted only once, when the thread is first about to sleep. Pulse() relies on this
        // count, so a mere poll must not appear in it.
        if (!waiting)
        {
            for (auto& o : objects)
                o->WaiterCount(+1);
            waiting = true;
        }
        if (dwMilliseconds == INFINITE)
            pelvar::KernelCondition().wait(lock);
        else if (pelvar::KernelCondition().wait_until(lock, deadline) == std::cv_status::timeout)
            timedOut = true;
    }
    if (waiting)
        for (auto& o : objects)
            o->WaiterCount(-1);
    // Taking a mutex or an auto-reset event changes what other waiters may see.
    if (result != WAIT_TIMEOUT)
        KernelNotify();
    lock.unlock();
    return result;
}

// ---- MFC classes -----------------------------------------------------------------------------

CSyncObject::~CSyncObject()
{
    // CCriticalSection derives from this class but leaves the handle null.
    if (m_hObject)
        ::CloseHandle(m_hObject);
}

BOOL CSyncObject::Lock(DWORD dwTimeout)
{
    const DWORD r = ::WaitForSingleObject(m_hObject, dwTimeout);
    // WAIT_ABANDONED also means that the mutex is now owned; reporting failure would leave it
    // locked with nobody to release it.
    return r == WAIT_OBJECT_0 || r == WAIT_ABANDONED;
}

CMutex::CMutex(BOOL bInitiallyOwn, LPCSTR lpszName, LPSECURITY_ATTRIBUTES lpsaAttribute)
    : CSyncObject(lpszName)
{
    m_hObject = ::CreateMutex(lpsaAttribute, bInitiallyOwn, lpszName);
}

BOOL CMutex::Unlock()
{
    return ::ReleaseMutex(m_hObject);
}

CEvent::CEvent(BOOL bInitiallyOwn, BOOL bManualReset, LPCSTR lpszName,
               LPSECURITY_ATTRIBUTES lpsaAttribute)
    : CSyncObject(lpszName)
{
    // The two flags change places: CreateEvent takes the reset mode first, and bInitiallyOwn
    // serves as the initial signalled state.
    m_hObject = ::CreateEvent(lpsaAttribute, bManualReset, bInitiallyOwn, lpszName);
}

CSingleLock::CSingleLock(CSyncObject* pObject, BOOL bInitialLock) : m_pObject(pObject)
{
    if (bInitialLock)
        Lock();
}

BOOL CSingleLock::LockObject(DWORD dwTimeOut)
{
    if (!m_pObject)
        return FALSE;
    // A time-out or failure stores FALSE, so the destructor does not release a lock that was never
    // obtained.
    m_bAcquired = m_pObject->Lock(dwTimeOut);
    return m_bAcquired;
}

BOOL CSingleLock::UnlockObject()
{
    // A failed Unlock() leaves m_bAcquired TRUE and the result FALSE. Without a lock held nothing
    // is called and the result is TRUE, so unlocking by hand before the destructor runs does no
    // harm.
    if (m_pObject && m_bAcquired)
        m_bAcquired = !m_pObject->Unlock();
    return !m_bAcquired;
}
