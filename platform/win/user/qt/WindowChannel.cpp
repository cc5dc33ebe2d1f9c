// Window messages between our own processes (docs/ipc.md). Each process that has windows listens
// on a local socket in the user's runtime folder; a request is one connection: the request, the
// reply, close. A window of another process is a handle that carries that process's id.
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/win/kernel/Process.h"
#include "platform/win/kernel/Sync.h"
#include "platform/win/user/qt/WinCore.h"

namespace pelvar::win
{

namespace
{

// A foreign handle keeps this tag in its top two bits (01), the owner's process id in bits 32 to
// 61 and the owner's window number in the low 32 bits. Window 5 of process 0x1234 is
// 0x4000123400000005.
constexpr uint64_t kForeignTag = 0x4000000000000000ull;
constexpr uint32_t kMagic = 0x314D5750; // "PWM1"
// ReadFrame checks the announced size against this before it allocates, so a bad header cannot ask
// for up to 4 GiB.
constexpr uint32_t kMaxBody = 16u << 20;
// A window procedure of the other process may take its time; a dead peer is noticed at once
// (the connection closes), so this only guards against a hung one.
constexpr int kReplyTimeoutMs = 30000;
// A peer whose queue of calls is full does not take them (stopped, or never back in its message
// loop): it is given this long before it counts as unreachable.
constexpr int kConnectTimeoutMs = 250;
// Bounds how long a client that connects but sends no complete request can hold the thread that
// serves it.
constexpr int kRequestTimeoutMs = 2000;

// These numbers are the first field of each request, so both ends must agree on them: changing one
// breaks exchanges with a running process that has the old value.
enum Kind : uint32_t
{
    kFind = 1,
    kSend = 2,
    kPost = 3,
    kPostThread = 4,
    kCall = 5,
};

// How the wParam of a message is carried.
enum WParamKind : uint8_t
{
    kPlain = 0,
    kSenderWindow = 1,  // a window of the sender: becomes a foreign handle at the receiver
    kForeignWindow = 2, // a foreign handle of the sender (perhaps one of the receiver's own)
};

// Builds a frame body with integers in little-endian order, whatever the host: U32(0x400) appends
// 00 04 00 00. Nothing in the bytes names the fields, so a Reader must take them in exactly the
// order they were written.
class Writer
{
public:
    Writer& U8(uint8_t v)
    {
        m_b.push_back(static_cast<char>(v));
        return *this;
    }
    Writer& U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    Writer& U64(uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            m_b.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    // The length goes first as 32 bits, so the data may hold zero bytes.
    Writer& Bytes(const void* p, size_t n)
    {
        U32(static_cast<uint32_t>(n));
        m_b.append(static_cast<const char*>(p), n);
        return *this;
    }
    Writer& Str(const char* s) { return Bytes(s ? s : "", s ? std::strlen(s) : 0); }
    // A text that may be absent (a null class or title).
    Writer& OptStr(const char* s)
    {
        // The flag keeps null apart from an empty string, which the length alone (0 in both cases)
        // could not.
        U8(s ? 1 : 0);
        return Str(s);
    }
    const std::string& Data() const { return m_b; }

private:
    std::string m_b;
};

// The counterpart of Writer. The first read past the end clears m_ok for good, and from then on
// reads give 0 or an empty string, so a caller can read a whole record and test Ok() once before
// using it. It holds a reference, so the string must outlive the Reader.
class Reader
{
public:
    explicit Reader(const std::string& b) : m_b(b) {}
    bool Ok() const { return m_ok; }
    uint8_t U8() { return Need(1) ? static_cast<uint8_t>(m_b[m_pos++]) : 0; }
    uint32_t U32() { return static_cast<uint32_t>(Uint(4)); }
    uint64_t U64() { return Uint(8); }
    std::string Bytes()
    {
        const uint32_t n = U32();
        if (!Need(n))
            return std::string();
        std::string s = m_b.substr(m_pos, n);
        m_pos += n;
        return s;
    }
    // An absent text reads as false; its bytes go to out.
    bool OptStr(std::string& out)
    {
        const bool present = U8() != 0;
        out = Bytes();
        return present;
    }

private:
    bool Need(size_t n)
    {
        // Written as a subtraction because m_pos never exceeds the size, whereas m_pos + n could
        // wrap for a huge n.
        if (!m_ok || m_b.size() - m_pos < n)
            m_ok = false;
        return m_ok;
    }
    uint64_t Uint(int n)
    {
        if (!Need(static_cast<size_t>(n)))
            return 0;
        uint64_t v = 0;
        // The step through unsigned char matters: where char is signed, a byte such as 0x80 would
        // otherwise sign-extend and set the higher bits of the value.
        for (int i = 0; i < n; ++i)
            v |= static_cast<uint64_t>(static_cast<unsigned char>(m_b[m_pos++])) << (8 * i);
        return v;
    }
    const std::string& m_b;
    size_t m_pos = 0;
    bool m_ok = true;
};

// Stays -1 until StartWindowChannel has a listening socket; ReadAll and ServeIncoming take a
// negative value as "nothing to serve".
int g_listenFd = -1;
std::string g_listenPath;
QSocketNotifier* g_notifier = nullptr;

// Zero or negative once the deadline has passed.
int64_t MsLeft(std::chrono::steady_clock::time_point deadline)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                 std::chrono::steady_clock::now())
        .count();
}

bool WriteAll(int fd, const char* p, size_t n)
{
    while (n > 0)
    {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer
        // into an EPIPE error instead of a SIGPIPE that would end the process.
        const ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0)
            return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

// A frame is an 8-byte header, magic then body size, followed by the body. An empty body is a
// valid frame.
bool SendFrame(int fd, const std::string& body)
{
    Writer head;
    head.U32(kMagic).U32(static_cast<uint32_t>(body.size()));
    return WriteAll(fd, head.Data().data(), head.Data().size()) &&
           WriteAll(fd, body.data(), body.size());
}

void ServeIncoming();

// Reads n bytes by the deadline. With serve set, requests of other processes that come in
// meanwhile are answered (a window procedure of the peer may be sending back to us).
bool ReadAll(int fd, char* p, size_t n, std::chrono::steady_clock::time_point deadline, bool serve)
{
    while (n > 0)
    {
        const int64_t left = MsLeft(deadline);
        if (left <= 0)
            return false;
        pollfd fds[2] = {{fd, POLLIN, 0}, {g_listenFd, POLLIN, 0}};
        const int nfds = (serve && g_listenFd >= 0) ? 2 : 1;
        // Waits in slices of at most a second, and the loop works out the remaining time before
        // each one. With 2500 ms left and a silent peer, the waits are about 1000, 1000 and 500
        // ms.
        const int r = ::poll(fds, nfds, static_cast<int>(std::min<int64_t>(left, 1000)));
        if (r < 0 && errno != EINTR)
            return false;
        if (r <= 0)
            continue;
        // Without this, two processes sending to each other would each wait for a reply the other
        // is not free to give. Window procedures can run in here, so callers must expect window
        // state to have changed when ReadAll returns.
        if (nfds == 2 && (fds[1].revents & POLLIN))
            ServeIncoming();
        // Hang-up and error count as readable too: recv then returns what is left, or reports the
        // end, which ends the wait early.
        if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        const ssize_t k = ::recv(fd, p, n, 0);
        if (k < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (k <= 0)
            return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

bool ReadFrame(int fd, std::string& body, int timeoutMs, bool serve)
{
    // One deadline covers header and body together.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char head[8];
    if (!ReadAll(fd, head, sizeof head, deadline, serve))
        return false;
    const std::string h(head, sizeof head);
    Reader r(h);
    const uint32_t magic = r.U32();
    const uint32_t size = r.U32();
    if (magic != kMagic || size > kMaxBody)
        return false;
    body.assign(size, '\0');
    return ReadAll(fd, body.data(), size, deadline, serve);
}

// The peer's process id when it runs as our user; -1 otherwise.
pid_t PeerOfOurUser(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || cred.uid != ::getuid())
        return -1;
    return cred.pid;
}

bool FillAddress(const std::string& path, sockaddr_un& addr)
{
    addr = sockaddr_un{};
    addr.sun_family = AF_UNIX;
    // The terminating zero must fit as well: with the usual 108-byte sun_path, a path of 107 bytes
    // passes and one of 108 is rejected. An empty path also fails.
    if (path.empty() || path.size() >= sizeof addr.sun_path)
        return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// One request to process pid; false when it cannot be reached or does not answer.
bool Request(DWORD pid, const std::string& body, std::string& reply)
{
    const std::string path = pelvar::WindowChannelPath(pid);
    sockaddr_un addr;
    if (!FillAddress(path, addr))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool ok = false;
    // Without a bound a connect to such a peer waits for it forever, and every search of the
    // windows with it.
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectTimeoutMs);
    int connected = -1;
    // A non-blocking connect on a Unix socket fails with EAGAIN while the listener's backlog is
    // full. It is retried every 10 ms until the deadline, roughly 25 tries in 250 ms.
    while ((connected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr)) != 0 &&
           (errno == EINTR || (errno == EAGAIN && std::chrono::steady_clock::now() < deadline)))
        if (errno == EAGAIN)
            ::poll(nullptr, 0, 10);
    // The fcntl that follows may overwrite errno, and the choice between a stale socket and a busy
    // one further down depends on connect's own value.
    const int connectError = errno;
    ::fcntl(fd, F_SETFL, flags);
    errno = connectError;
    if (connected == 0)
    {
        // The socket must be the one the process itself made, as our user.
        if (PeerOfOurUser(fd) == static_cast<pid_t>(pid))
            ok = SendFrame(fd, body) && ReadFrame(fd, reply, kReplyTimeoutMs, IsUiThread());
    }
    else if ((errno == ECONNREFUSED || errno == ENOENT) &&
             ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        ::unlink(path.c_str()); // left behind by a process that was killed
    ::close(fd);
    return ok;
}

// Finds candidates by file name alone, so a listed process may be dead; Request finds that out.
std::vector<DWORD> PeerProcesses()
{
    std::vector<DWORD> out;
    const std::string folder = pelvar::RuntimeFolder();
    if (folder.empty())
        return out;
    DIR* d = ::opendir(folder.c_str());
    if (!d)
        return out;
    const DWORD self = static_cast<DWORD>(::getpid());
    while (dirent* e = ::readdir(d))
    {
        unsigned long pid = 0;
        char tail[8] = {};
        // The tail takes up to 7 characters, two more than ".sock", so that a longer ending shows
        // up and fails the comparison. "wnd-42.sock" gives 42, while "wnd-42.sock2" is skipped.
        if (std::sscanf(e->d_name, "wnd-%lu%7s", &pid, tail) == 2 &&
            std::strcmp(tail, ".sock") == 0 && pid != self && pid > 0)
            out.push_back(static_cast<DWORD>(pid));
    }
    ::closedir(d);
    // readdir has no fixed order; sorting makes a search ask the processes by ascending id.
    std::sort(out.begin(), out.end());
    return out;
}

// Meaningful only for a handle that passes IsForeignWindow; for a plain local handle it gives 0.
DWORD ForeignPid(HWND h)
{
    return static_cast<DWORD>((reinterpret_cast<uint64_t>(h) & ~kForeignTag) >> 32);
}

uint32_t ForeignLocal(HWND h)
{
    return static_cast<uint32_t>(reinterpret_cast<uint64_t>(h));
}

// Number 0 stays null, so "not found" survives the trip. A window of this very process comes back
// as its plain local handle, because Win and the local calls work with that form.
HWND MakeForeign(DWORD pid, uint32_t local)
{
    if (!local)
        return nullptr;
    if (pid == static_cast<DWORD>(::getpid()))
        return reinterpret_cast<HWND>(static_cast<uint64_t>(local));
    return reinterpret_cast<HWND>(kForeignTag | (static_cast<uint64_t>(pid) << 32) | local);
}

uint32_t LocalNumber(HWND h)
{
    return static_cast<uint32_t>(reinterpret_cast<uint64_t>(h));
}

// Messages whose parameters are plain numbers travel as they are; WM_COPYDATA carries its
// record; system messages with pointers cannot cross.
bool CrossesProcesses(UINT msg)
{
    // Example: WM_USER + 5 passes, while WM_SETTEXT, whose lParam is a pointer, does not. Both the
    // sending functions and the receiving handlers ask this, so a new message must be accepted by
    // both processes.
    return msg >= WM_USER || msg == WM_COPYDATA || msg == WM_NULL || msg == WM_CLOSE ||
           msg == WM_SYSCOMMAND || msg == WM_QUIT;
}

// Writes the fields in the order HandleMessage reads them; change the two together.
void AppendMessage(Writer& w, HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    uint8_t kind = kPlain;
    if (msg == WM_COPYDATA)
    {
        // By convention the wParam of WM_COPYDATA is the sending window. If it is neither a
        // foreign handle nor a live local window it travels as a plain number.
        HWND sender = reinterpret_cast<HWND>(wp);
        if (IsForeignWindow(sender))
            kind = kForeignWindow;
        else if (IsLiveWindow(sender))
            kind = kSenderWindow;
    }
    w.U32(ForeignLocal(h)).U32(msg).U64(wp).U64(static_cast<uint64_t>(lp)).U8(kind);
    const auto* cds = msg == WM_COPYDATA ? reinterpret_cast<const COPYDATASTRUCT*>(lp) : nullptr;
    // This flag tells the receiver whether a record follows, so a null lParam arrives as null.
    w.U8(cds ? 1 : 0);
    if (cds)
    {
        w.U64(cds->dwData);
        // A null lpData is sent with length 0, whatever cbData says.
        w.Bytes(cds->cbData ? cds->lpData : "", cds->lpData ? cds->cbData : 0);
    }
}

// Guards both the set and the sink.
std::mutex g_refusedLock;
std::set<UINT> g_refused;
pelvar::ForeignMessageSink g_refusedSink;

// A message of the refused set from another process: told to the sink, never delivered.
bool IsRefused(UINT msg, DWORD senderPid)
{
    pelvar::ForeignMessageSink sink;
    {
        std::lock_guard<std::mutex> lock(g_refusedLock);
        if (!g_refused.count(msg))
            return false;
        // The sink is copied and then called without the lock, so it may itself call
        // RefuseForeignMessage or SetForeignMessageSink; under this non-recursive mutex that would
        // deadlock.
        sink = g_refusedSink;
    }
    if (sink)
        sink(msg, senderPid);
    return true;
}

// ok tells Handle whether the message was handed on, separately from the result, since 0 is a
// legitimate answer of a window procedure. It stays false for a truncated request, a message that
// may not cross, an unknown window and a refused message.
LRESULT HandleMessage(Reader& r, DWORD senderPid, bool post, bool& ok)
{
    // Only the 32-bit number was sent, so the handle has no tag and can name only a window of this
    // process.
    HWND h = reinterpret_cast<HWND>(static_cast<uint64_t>(r.U32()));
    const UINT msg = r.U32();
    WPARAM wp = static_cast<WPARAM>(r.U64());
    LPARAM lp = static_cast<LPARAM>(r.U64());
    const uint8_t kind = r.U8();
    const bool hasRecord = r.U8() != 0;
    COPYDATASTRUCT cds{};
    std::string data;
    if (hasRecord)
    {
        cds.dwData = static_cast<ULONG_PTR>(r.U64());
        data = r.Bytes();
    }
    ok = false;
    // A posted WM_COPYDATA is turned away because its record lives in this function's locals,
    // which are gone by the time a queue would deliver it.
    if (!r.Ok() || !CrossesProcesses(msg) || !Win(h) || (post && msg == WM_COPYDATA))
        return 0;
    if (IsRefused(msg, senderPid))
        return 0;
    // The sender's number means nothing here without its process id. Number 7 from process 0x20
    // becomes 0x4000002000000007, a handle that can be used to answer. The id is the one the
    // kernel reported, not one from the request.
    if (kind == kSenderWindow)
        wp = reinterpret_cast<WPARAM>(MakeForeign(senderPid, static_cast<uint32_t>(wp)));
    else if (kind == kForeignWindow)
    {
        HWND f = reinterpret_cast<HWND>(wp);
        // Rebuilding the handle turns it into a plain local one if it names a window of this
        // process; otherwise it comes out with the same process id and number.
        wp = reinterpret_cast<WPARAM>(MakeForeign(ForeignPid(f), ForeignLocal(f)));
    }
    if (msg == WM_COPYDATA)
    {
        if (hasRecord)
        {
            // The pointer sent in lParam was an address in the other process, so it is replaced by
            // a record built here. It is valid only until SendMessage returns.
            cds.cbData = static_cast<DWORD>(data.size());
            cds.lpData = data.empty() ? nullptr : data.data();
            lp = reinterpret_cast<LPARAM>(&cds);
        }
        else
            lp = 0;
    }
    ok = true;
    if (post)
        return PostMessage(h, msg, wp, lp);
    return SendMessage(h, msg, wp, lp);
}

// Turns one request body into one reply body. An unknown kind gives an empty reply, which the
// asking side's Reader reports as a failure.
std::string Handle(const std::string& body, DWORD senderPid)
{
    Reader r(body);
    Writer out;
    const uint32_t kind = r.U32();
    switch (kind)
    {
    case kFind:
    {
        std::string cls, title;
        const bool hasCls = r.OptStr(cls);
        const bool hasTitle = r.OptStr(title);
        // A null class or title must stay null here rather than become "", which is why the
        // presence flags are kept.
        HWND h = r.Ok() ? FindLocalTopLevel(hasCls ? cls.c_str() : nullptr,
                                            hasTitle ? title.c_str() : nullptr)
                        : nullptr;
        out.U32(LocalNumber(h));
        break;
    }
    case kSend:
    case kPost:
    {
        const bool post = kind == kPost;
        bool ok = false;
        const LRESULT res = HandleMessage(r, senderPid, post, ok);
        out.U8(ok ? 1 : 0).U64(static_cast<uint64_t>(res));
        break;
    }
    case kPostThread:
    {
        const DWORD tid = r.U32();
        const UINT msg = r.U32();
        const WPARAM wp = static_cast<WPARAM>(r.U64());
        const LPARAM lp = static_cast<LPARAM>(r.U64());
        // Only the threads of this process, and never into a foreign queue again.
        const bool ok = r.Ok() && CrossesProcesses(msg) && msg != WM_COPYDATA &&
                        PostLocalThreadMessage(tid, msg, wp, lp);
        out.U8(ok ? 1 : 0);
        break;
    }
    case kCall:
    {
        const int op = static_cast<int>(r.U32());
        HWND h = reinterpret_cast<HWND>(static_cast<uint64_t>(r.U32()));
        const LONG_PTR arg = static_cast<LONG_PTR>(r.U64());
        ForeignCallMore more;
        const uint32_t n = r.U32();
        // Stops after 8 values whatever count was sent; a larger count then makes the result 0
        // below, as the fields after it would be read from the wrong place.
        for (uint32_t i = 0; i < n && i < 8 && r.Ok(); ++i)
            more.values.push_back(static_cast<int64_t>(r.U64()));
        more.name = r.Bytes();
        std::string text;
        LONG_PTR res = (r.Ok() && n <= 8) ? LocalCall(op, h, arg, &text, more, senderPid) : 0;
        // Cut to the bare window number here; ForeignCall adds the process id back. Any new
        // operation that returns a window needs both steps.
        if (op == kCallLastActivePopup)
            res = static_cast<LONG_PTR>(LocalNumber(reinterpret_cast<HWND>(res)));
        out.U64(static_cast<uint64_t>(res)).Str(text.c_str());
        break;
    }
    default:
        break;
    }
    return out.Data();
}

// Serves a single request; the caller keeps ownership of fd and closes it. Other requests are not
// served while this one is being read.
void ServeConnection(int fd)
{
    const pid_t peer = PeerOfOurUser(fd);
    if (peer <= 0)
        return; // another user's process: refused
    std::string body;
    if (!ReadFrame(fd, body, kRequestTimeoutMs, false))
        return;
    SendFrame(fd, Handle(body, static_cast<DWORD>(peer)));
}

// Accepts until the queue is empty, which relies on the listening socket being non-blocking:
// otherwise the last accept4 would hang. It is entered from the notifier and, nested, from
// ReadAll, so a request may be served while an earlier one is still in its window procedure.
void ServeIncoming()
{
    if (g_listenFd < 0)
        return;
    for (;;)
    {
        const int fd = ::accept4(g_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
        {
            if (errno == EINTR)
                continue;
            return; // EAGAIN: nothing more
        }
        ServeConnection(fd);
        ::close(fd);
    }
}

void RemoveChannel()
{
    if (!g_listenPath.empty())
        ::unlink(g_listenPath.c_str());
}

} // namespace

LONG_PTR LocalCallBasic(int op, HWND h, LONG_PTR arg, std::string* text);

bool IsForeignWindow(HWND h)
{
    const uint64_t v = reinterpret_cast<uint64_t>(h);
    // Both top bits are compared, so sign-extended values such as HWND_TOPMOST (-1), which have
    // bit 63 set, are not taken for foreign. A tag with process id 0 is rejected too.
    return (v & 0xC000000000000000ull) == kForeignTag && ((v >> 32) & 0x3FFFFFFF) != 0;
}

// Makes a single attempt per process: if it fails, later calls do nothing and the process can
// still send but not be reached. A call from another thread returns before tried is set and does
// not use up the attempt.
void StartWindowChannel()
{
    static bool tried = false;
    if (tried || !IsUiThread())
        return;
    tried = true;
    const std::string path = pelvar::WindowChannelPath(static_cast<DWORD>(::getpid()));
    sockaddr_un addr;
    if (!FillAddress(path, addr))
        return;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return;
    ::unlink(path.c_str()); // a process of ours with our id is dead
    // The socket file gets its mode from the umask at bind: 0777 without 0177 leaves 0600, access
    // for our user only. The umask belongs to the whole process, so it is put back right after.
    const mode_t old = ::umask(0177);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::umask(old);
    if (!bound || ::listen(fd, 16) != 0)
    {
        ::close(fd);
        return;
    }
    // Set only once listen has succeeded, so that ReadAll never polls a half-made socket and
    // RemoveChannel unlinks only a file this process bound.
    g_listenFd = fd;
    g_listenPath = path;
    std::atexit(RemoveChannel);
    g_notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    QObject::connect(g_notifier, &QSocketNotifier::activated, [] { ServeIncoming(); });
}

// The request is the same for each process, so it is built once. The first match wins, and a
// process that fails to answer is passed over.
HWND ForeignFindWindow(LPCTSTR cls, LPCTSTR title)
{
    if (cls && IS_INTRESOURCE(cls))
        return nullptr; // atoms are per process
    Writer w;
    w.U32(kFind).OptStr(cls).OptStr(title);
    for (DWORD pid : PeerProcesses())
    {
        std::string reply;
        if (!Request(pid, w.Data(), reply))
            continue;
        Reader r(reply);
        const uint32_t h = r.U32();
        if (r.Ok() && h)
            return MakeForeign(pid, h);
    }
    return nullptr;
}

// A result of 0 is ambiguous, so callers that need to know whether the message arrived must pass
// delivered; it is set only after a complete, positive reply. For a post the result is that of
// PostMessage in the other process.
LRESULT ForeignSend(HWND h, UINT msg, WPARAM wp, LPARAM lp, bool post, bool* delivered)
{
    if (delivered)
        *delivered = false;
    if (!CrossesProcesses(msg) || (post && msg == WM_COPYDATA))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Writer w;
    w.U32(post ? kPost : kSend);
    AppendMessage(w, h, msg, wp, lp);
    std::string reply;
    if (!Request(ForeignPid(h), w.Data(), reply))
    {
        SetLastError(1400); // ERROR_INVALID_WINDOW_HANDLE
        return 0;
    }
    Reader r(reply);
    const bool ok = r.U8() != 0;
    const LRESULT res = static_cast<LRESULT>(r.U64());
    // The receiver's refusal and a truncated reply look the same to the caller as an unreachable
    // process.
    if (!r.Ok() || !ok)
    {
        SetLastError(1400);
        return 0;
    }
    if (delivered)
        *delivered = true;
    return res;
}

bool ForeignPostThread(DWORD tid, UINT msg, WPARAM wp, LPARAM lp)
{
    // The thread id doubles as the process id to connect to, so an id equal to our own would mean
    // a request to ourselves.
    if (!CrossesProcesses(msg) || msg == WM_COPYDATA || tid == static_cast<DWORD>(::getpid()))
        return false;
    Writer w;
    w.U32(kPostThread).U32(tid).U32(msg).U64(wp).U64(static_cast<uint64_t>(lp));
    std::string reply;
    // Our programs run their windows on the main thread, whose id is the process id.
    if (!Request(tid, w.Data(), reply))
        return false;
    Reader r(reply);
    return r.U8() != 0 && r.Ok();
}

// Runs op in the process that owns h. A failure to reach it gives 0, the same as LocalCall gives
// for an unknown window. At most 8 extra values are accepted by the other side.
LONG_PTR ForeignCall(int op, HWND h, LONG_PTR arg, std::string* text, const ForeignCallMore& more)
{
    Writer w;
    w.U32(kCall)
        .U32(static_cast<uint32_t>(op))
        .U32(ForeignLocal(h))
        .U64(static_cast<uint64_t>(arg))
        .U32(static_cast<uint32_t>(more.values.size()));
    for (int64_t v : more.values)
        w.U64(static_cast<uint64_t>(v));
    w.Str(more.name.c_str());
    std::string reply;
    if (!Request(ForeignPid(h), w.Data(), reply))
        return 0;
    Reader r(reply);
    LONG_PTR res = static_cast<LONG_PTR>(r.U64());
    std::string t = r.Bytes();
    if (!r.Ok())
        return 0;
    if (text)
        *text = t;
    if (op == kCallLastActivePopup)
        res = reinterpret_cast<LONG_PTR>(MakeForeign(ForeignPid(h), static_cast<uint32_t>(res)));
    return res;
}

DWORD ForeignProcessId(HWND h)
{
    return ForeignPid(h);
}

uint32_t ForeignWindowNumber(HWND h)
{
    return ForeignLocal(h);
}

// Asks the owner of each child whether the window still exists and drops the dead ones from the
// parent's list. A child whose process does not answer counts as dead.
std::vector<HWND> LiveForeignChildren(HWND parent)
{
    WindowRec* p = Win(parent);
    if (!p || p->foreignChildren.empty())
        return {};
    // Works on a copy, because a request served during the calls may change or free the parent's
    // record.
    const std::vector<HWND> held = p->foreignChildren;
    std::vector<HWND> live;
    for (HWND c : held)
        if (ForeignCall(kCallIsWindow, c, 0, nullptr))
            live.push_back(c);
    // The calls above may have let other requests run: look the parent up again.
    if ((p = Win(parent)) != nullptr)
        std::erase_if(p->foreignChildren,
                      [&](HWND c)
                      {
                          // Removes only children that were asked about and found dead. If held is
                          // {A, B}, only A is live and C was adopted meanwhile, B goes and C
                          // stays.
                          return std::find(held.begin(), held.end(), c) != held.end() &&
                                 std::find(live.begin(), live.end(), c) == live.end();
                      });
    return live;
}

// Handles the operations that need the extra values, the name or the sender, and leaves the rest
// to LocalCallBasic. The window is checked first, so an unknown handle gives 0 for every
// operation.
LONG_PTR LocalCall(int op, HWND h, LONG_PTR arg, std::string* text, const ForeignCallMore& more,
                   DWORD senderPid)
{
    WindowRec* w = Win(h);
    if (!w)
        return 0;
    switch (op)
    {
    case kCallGetProp:
        return reinterpret_cast<LONG_PTR>(GetProp(h, more.name.c_str()));
    case kCallGetWindowLong:
        // Only numbers cross; a procedure or instance pointer means nothing elsewhere.
        switch (static_cast<int>(arg))
        {
        case GWL_STYLE:
        case GWL_EXSTYLE:
        case GWLP_USERDATA:
        case GWLP_ID:
            return GetWindowLongPtr(h, static_cast<int>(arg));
        default:
            return 0;
        }
    case kCallSetWindowPos:
    {
        // The five values are x, y, width, height and the place in the z-order.
        if (more.values.size() != 5)
            return 0;
        UINT flags = static_cast<UINT>(arg);
        // Only the fixed places of the z-order cross; a window of the asking process does not.
        HWND after = reinterpret_cast<HWND>(static_cast<intptr_t>(more.values[4]));
        if (after != HWND_TOP && after != HWND_BOTTOM && after != HWND_TOPMOST &&
            after != HWND_NOTOPMOST)
        {
            after = nullptr;
            // The position and size still apply; only the change of order is dropped.
            flags |= SWP_NOZORDER;
        }
        return SetWindowPos(h, after, static_cast<int>(more.values[0]),
                            static_cast<int>(more.values[1]), static_cast<int>(more.values[2]),
                            static_cast<int>(more.values[3]), flags);
    }
    case kCallAdoptChild:
    case kCallReleaseChild:
    {
        // The child is identified by the sender's process id, so a call without a foreign sender
        // has no meaning here. The number must fit the 32 bits of a handle and must not be 0.
        if (!senderPid || senderPid == static_cast<DWORD>(::getpid()) || arg <= 0 ||
            arg > 0xFFFFFFFF)
            return 0;
        HWND child = MakeForeign(senderPid, static_cast<uint32_t>(arg));
        // Erasing before inserting keeps the list free of duplicates: adopting a child again moves
        // it to the front. A release uses the same lines and just does not insert.
        std::erase(w->foreignChildren, child);
        std::erase(w->foreignHidden, child);
        if (op == kCallAdoptChild)
            w->foreignChildren.insert(w->foreignChildren.begin(), child);
        return TRUE;
    }
    default:
        break;
    }
    return LocalCallBasic(op, h, arg, text);
}

LONG_PTR LocalCallBasic(int op, HWND h, LONG_PTR arg, std::string* text)
{
    if (!Win(h))
        return 0;
    switch (op)
    {
    case kCallIsWindow:
        return TRUE;
    case kCallIsVisible:
        return IsWindowVisible(h);
    case kCallIsIconic:
        return IsIconic(h);
    case kCallIsZoomed:
        return IsZoomed(h);
    case kCallThreadId:
        return static_cast<LONG_PTR>(GetWindowThreadProcessId(h, nullptr));
    case kCallGetText:
    {
        const int n = GetWindowTextLength(h);
        std::string t(static_cast<size_t>(n) + 1, '\0');
        // The buffer has one extra byte for the terminating zero; the resize then trims it to the
        // length actually copied.
        t.resize(static_cast<size_t>(GetWindowText(h, t.data(), n + 1)));
        if (text)
            *text = t;
        return static_cast<LONG_PTR>(t.size());
    }
    case kCallClassName:
    {
        char buf[256];
        const int n = GetClassName(h, buf, sizeof buf);
        if (text)
            text->assign(buf, static_cast<size_t>(n));
        return n;
    }
    case kCallShowWindow:
        return ShowWindow(h, static_cast<int>(arg));
    case kCallSetForeground:
        return SetForegroundWindow(h);
    case kCallBringToTop:
        return BringWindowToTop(h);
    case kCallLastActivePopup:
        return reinterpret_cast<LONG_PTR>(GetLastActivePopup(h));
    default:
        return 0;
    }
}

} // namespace pelvar::win

namespace pelvar
{

// Affects only requests from other processes, since the set is consulted in HandleMessage;
// messages sent within this process are not checked against it.
void RefuseForeignMessage(UINT nMsg)
{
    std::lock_guard<std::mutex> lock(win::g_refusedLock);
    win::g_refused.insert(nMsg);
}

// An empty sink is allowed: refused messages are then dropped without a report.
void SetForeignMessageSink(ForeignMessageSink sink)
{
    std::lock_guard<std::mutex> lock(win::g_refusedLock);
    win::g_refusedSink = std::move(sink);
}

// Gives a form of the handle that can be passed to another process. Unlike MakeForeign it tags our
// own windows too: window 5 in process 0x1234 gives 0x4000123400000005. Null and handles that are
// already foreign come back unchanged.
uint64_t CrossProcessWindowHandle(HWND hWnd)
{
    const uint64_t v = reinterpret_cast<uint64_t>(hWnd);
    if (v == 0 || win::IsForeignWindow(hWnd))
        return v;
    return win::kForeignTag | (static_cast<uint64_t>(::getpid()) << 32) | static_cast<uint32_t>(v);
}

} // namespace pelvar
