/*
 * Carries HTTP requests over Qt's network classes and reports progress, answers and errors to a
 * callback. The public methods at the end copy the caller's arguments into a RequestSpec, give it
 * an id and hand it to the one Engine on the UI thread. The engine keeps running requests in
 * m_pending by id, and an event that finds no entry there does nothing, which is how a cancelled
 * request falls silent. A finished body is decoded here under the size limit before the callback
 * sees it. Settings have their own lock, apart from the engine's, so they can be changed while
 * requests run.
 */
#include "platform/wqc/HttpClient.h"

#include "platform/win/kernel/Path.h"

#include "platform/wqc/WqcLog.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <zlib.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace wqc
{

namespace
{

// 256 MiB, or 268435456 bytes; SetMaxAnswer returns to it when given zero or less.
constexpr qint64 kDefaultMaxAnswer = 256LL * 1024 * 1024;

// What the client offers to decode. Left to itself the network library offers brotli as well
// and decodes it in a decoder that a damaged answer can crash; these two go through zlib here,
// bounded and checked to end where the answer ends.
constexpr const char* kAcceptEncoding = "gzip, deflate";

// What the engine remembers of a request until it ends. The last two flags are set just before an
// abort, because the reply itself would only report a cancel and Finished could not tell the
// reasons apart.
struct Pending
{
    // Null for a request refused before a reply was made; it also turns null by itself if the
    // reply is destroyed.
    QPointer<QNetworkReply> reply;
    IHttpClientCallback* callback = nullptr;
    LPVOID user = nullptr;
    bool totalSent = false;
    bool tooLarge = false;
    bool pastDeadline = false;
};

// Holds its own copies of the strings, because a queued request runs after Begin has returned and
// the caller may have freed them.
struct RequestSpec
{
    DWORD id = 0;
    bool post = false;
    std::string url;
    // Form text, or the path of the file to send when WQC_HTTP_POST_FILE is set.
    std::string body;
    IHttpClientCallback* callback = nullptr;
    LPVOID user = nullptr;
    DWORD flags = 0;
};

// m_pending has no lock, so the methods that touch it must run on the UI thread; callers get there
// through OnUi.
class Engine
{
public:
    static Engine* Get(bool create);
    static void Reset();

    void Start(const RequestSpec& spec);
    void Cancel(DWORD id);
    void CancelAll();
    void ApplyProxy();

private:
    Engine();
    void Finished(DWORD id);
    void Progress(DWORD id, qint64 received, qint64 total);
    void Fail(DWORD id, IHttpClientCallback* cb, LPVOID user, int code, const char* text);

    // Parent of the network manager and context of the engine's connections and delayed failures,
    // so they end with the engine.
    std::unique_ptr<QObject> m_ctx;
    QNetworkAccessManager* m_nam = nullptr;
    std::map<DWORD, Pending> m_pending;
    // Set by ApplyProxy and read by Start right after it.
    bool m_proxyUsable = true;
};

// Guards only the pointer below, not the work of the engine it points to.
std::mutex g_engineLock;
Engine* g_engine = nullptr;

// Ids and settings live apart from the engine: any thread may set them or take an id without
// waiting for the UI thread.
std::atomic<DWORD> g_nextId{1};

// The lock covers all the fields after it; readers copy what they need and let go.
struct Settings
{
    std::mutex lock;
    bool useProxy = false;
    WQC_PROXYINFO proxy{};
    // Milliseconds without any data before a request is given up.
    DWORD timeout = 30000;
    // Milliseconds for the request as a whole, however steadily data arrives.
    DWORD deadline = 300000;
    qint64 maxAnswer = kDefaultMaxAnswer;
    HWND transWnd = nullptr;
};

Settings& TheSettings()
{
    static Settings s;
    return s;
}

// Takes the settings lock, which is not recursive, so it must not be called by code that already
// holds it.
qint64 MaxAnswer()
{
    Settings& st = TheSettings();
    std::lock_guard<std::mutex> lock(st.lock);
    return st.maxAnswer;
}

// TooLarge is kept apart from Damaged so that DecodeBody does not try an oversized body a second
// time as raw deflate.
enum class Decoded
{
    Ok,
    Damaged,
    TooLarge,
};

// Inflates a whole zlib, gzip or raw deflate stream (by windowBits). Damaged: the stream is
// broken, ends before its end, or bytes follow its end.
Decoded Inflate(const QByteArray& in, int windowBits, qint64 limit, QByteArray& out)
{
    // The zeroed fields make zlib use its own allocator.
    z_stream zs{};
    if (inflateInit2(&zs, windowBits) != Z_OK)
        return Decoded::Damaged;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    zs.avail_in = static_cast<uInt>(in.size());
    out.clear();
    // Stays Damaged unless the loop proves otherwise, so a plain break reports a broken stream.
    Decoded result = Decoded::Damaged;
    char chunk[64 * 1024];
    for (;;)
    {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof chunk;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        const qint64 produced = static_cast<qint64>(sizeof chunk - zs.avail_out);
        // Checked before the append, so out never grows past the limit. With a limit of 100000 the
        // first 65536 bytes are kept, and a second full chunk would make 131072 and ends as
        // TooLarge.
        if (out.size() + produced > limit)
        {
            result = Decoded::TooLarge;
            break;
        }
        out.append(chunk, static_cast<qsizetype>(produced));
        if (rc == Z_STREAM_END)
        {
            result = zs.avail_in == 0 ? Decoded::Ok : Decoded::Damaged;
            break;
        }
        if (rc != Z_OK)
            break; // damaged, or the input ended before the stream did (Z_BUF_ERROR)
    }
    // Every way out of the loop comes through here, or zlib's state would leak.
    inflateEnd(&zs);
    if (result != Decoded::Ok)
        out.clear();
    return result;
}

// The answer's body as the server meant it, by its Content-Encoding.
Decoded DecodeBody(const QByteArray& encoding, QByteArray& body, qint64 limit)
{
    const QByteArray kind = encoding.trimmed().toLower();
    // An answer without the header gives an empty kind and is passed on as it came.
    if (kind.isEmpty() || kind == "identity")
        return Decoded::Ok;
    if (kind != "gzip" && kind != "x-gzip" && kind != "deflate")
        return Decoded::Damaged; // not asked for: never handed to a decoder
    // No bytes at all would count as a stream that ended early, so an empty body is accepted here.
    if (body.isEmpty())
        return Decoded::Ok;
    QByteArray out;
    // MAX_WBITS is 15 and means a zlib wrapper; adding 16 asks for a gzip wrapper, and a negative
    // value for none.
    Decoded result = Inflate(body, kind == "deflate" ? MAX_WBITS : 16 + MAX_WBITS, limit, out);
    // "deflate" is sent raw by some servers, without the zlib wrapper.
    if (result == Decoded::Damaged && kind == "deflate")
        result = Inflate(body, -MAX_WBITS, limit, out);
    if (result == Decoded::Ok)
        body = out;
    return result;
}

// Zero means "no request", so it is skipped when the counter wraps: after 4294967295 the first
// take gives 0 and the second gives 1.
DWORD NewId()
{
    DWORD id = g_nextId++;
    if (id == 0)
        id = g_nextId++;
    return id;
}

bool OnUiThread()
{
    return QCoreApplication::instance() &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Runs f on the UI thread: now when called there, else queued (or waited for when blocking).
template <typename F> void OnUi(F f, bool blocking)
{
    // A blocking queued call from the UI thread to itself would never return, so f is called
    // directly there.
    if (OnUiThread())
        f();
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), f,
                                  blocking ? Qt::BlockingQueuedConnection : Qt::QueuedConnection);
}

Engine::Engine() : m_ctx(std::make_unique<QObject>())
{
    m_nam = new QNetworkAccessManager(m_ctx.get());
    // Redirects are followed, but not from https to http.
    m_nam->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

Engine* Engine::Get(bool create)
{
    std::lock_guard<std::mutex> lock(g_engineLock);
    if (!g_engine && create)
        g_engine = new Engine();
    return g_engine;
}

// The pointer is cleared under the lock and the teardown runs outside it, so Get can no longer
// hand out the engine that is being deleted.
void Engine::Reset()
{
    Engine* e;
    {
        std::lock_guard<std::mutex> lock(g_engineLock);
        e = g_engine;
        g_engine = nullptr;
    }
    if (e)
    {
        e->CancelAll();
        delete e;
    }
}

// Runs at the start of each request, so a changed proxy takes effect with the next one.
void Engine::ApplyProxy()
{
    Settings& st = TheSettings();
    std::lock_guard<std::mutex> lock(st.lock);
    const WQC_PROXYINFO& m_proxy = st.proxy;
    m_proxyUsable = true;
    if (!st.useProxy)
    {
        // Named outright, because a default QNetworkProxy would fall back to the application's
        // proxy.
        m_nam->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
        return;
    }
    QNetworkProxy proxy;
    switch (m_proxy.nType)
    {
    case WQC_PROXY_SOCKS5:
    case WQC_PROXY_SOCKS5_AUTH:
        proxy.setType(QNetworkProxy::Socks5Proxy);
        break;
    case WQC_PROXY_HTTP:
    case WQC_PROXY_HTTP_AUTH:
        proxy.setType(QNetworkProxy::HttpProxy);
        break;
    default:
        // Start then refuses the request; it does not go out without the proxy that was asked for.
        m_proxyUsable = false;
        return;
    }
    proxy.setHostName(QString::fromLatin1(m_proxy.szHost));
    proxy.setPort(m_proxy.nPort);
    if (m_proxy.nType == WQC_PROXY_SOCKS5_AUTH || m_proxy.nType == WQC_PROXY_HTTP_AUTH)
    {
        proxy.setUser(QString::fromLatin1(m_proxy.szUser));
        proxy.setPassword(QString::fromLatin1(m_proxy.szPassword));
    }
    m_nam->setProxy(proxy);
}

void Engine::Fail(DWORD id, IHttpClientCallback* cb, LPVOID user, int code, const char* text)
{
    Log("http request %u failed (%d): %s", id, code, text);
    if (cb)
        cb->OnHttpError(id, code, text, user);
}

void Engine::Start(const RequestSpec& spec)
{
    ApplyProxy();
    const QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(spec.url), QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    const bool sync = spec.flags & WQC_HTTP_SYNC;
    auto failSoon = [this, spec, sync](int code, const char* text)
    {
        // Errors found before the request exists still arrive after the call returns, as
        // every other answer does (or before it returns for a synchronous request).
        if (sync)
            Fail(spec.id, spec.callback, spec.user, code, text);
        else
            QTimer::singleShot(0, m_ctx.get(),
                               [this, spec, code, text]
                               {
                                   // erase returns 0 when Cancel removed the entry in the
                                   // meantime, and then the callback stays silent.
                                   if (m_pending.erase(spec.id))
                                       Fail(spec.id, spec.callback, spec.user, code, text);
                               });
    };
    if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty())
    {
        // The entry without a reply lets Cancel still stop the failure while it is queued.
        m_pending[spec.id] = Pending{nullptr, spec.callback, spec.user};
        failSoon(WQC_HTTP_ERR_URL, "bad address");
        return;
    }
    if (!m_proxyUsable)
    {
        m_pending[spec.id] = Pending{nullptr, spec.callback, spec.user};
        failSoon(WQC_HTTP_ERR_PROXY, "the proxy kind cannot carry HTTP");
        return;
    }

    QNetworkRequest request(url);
    DWORD deadline = 0;
    {
        // Both times are copied here, so later changes do not touch a request already started.
        Settings& st = TheSettings();
        std::lock_guard<std::mutex> lock(st.lock);
        request.setTransferTimeout(static_cast<int>(st.timeout));
        deadline = st.deadline;
    }
    // Naming the encodings ourselves also keeps the library from decoding the answer.
    request.setRawHeader("Accept-Encoding", kAcceptEncoding);
    QNetworkReply* reply = nullptr;
    if (!spec.post)
        reply = m_nam->get(request);
    else if (spec.flags & WQC_HTTP_POST_FILE)
    {
        auto* file = new QFile(QString::fromStdString(pelvar::NativePath(spec.body.c_str())));
        if (!file->open(QIODevice::ReadOnly))
        {
            delete file;
            m_pending[spec.id] = Pending{nullptr, spec.callback, spec.user};
            failSoon(WQC_HTTP_ERR_FILE, "file to upload cannot be read");
            return;
        }
        auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentTypeHeader, "application/octet-stream");
        part.setHeader(
            QNetworkRequest::ContentDispositionHeader,
            QString("form-data; name=\"file\"; filename=\"%1\"").arg(QFileInfo(*file).fileName()));
        // The part does not own the file, which must stay open until it is sent. Hence the chain
        // of parents: the reply owns the multipart, and the multipart owns the file.
        part.setBodyDevice(file);
        file->setParent(multi);
        multi->append(part);
        reply = m_nam->post(request, multi);
        multi->setParent(reply);
    }
    else
    {
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        reply = m_nam->post(request, QByteArray::fromStdString(spec.body));
    }

    m_pending[spec.id] = Pending{reply, spec.callback, spec.user};
    // The lambdas keep the id and look the entry up again, since it may be gone when they run.
    const DWORD id = spec.id;
    QObject::connect(reply, &QNetworkReply::downloadProgress, m_ctx.get(),
                     [this, id](qint64 received, qint64 total) { Progress(id, received, total); });
    QObject::connect(reply, &QNetworkReply::finished, m_ctx.get(), [this, id] { Finished(id); });
    // The time-out above only bounds a silence; a server that trickles bytes is stopped here.
    auto* timer = new QTimer(reply);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, m_ctx.get(),
                     [this, id]
                     {
                         auto it = m_pending.find(id);
                         if (it == m_pending.end() || !it->second.reply)
                             return;
                         // Must come before the abort, which runs Finished at once and erases the
                         // entry.
                         it->second.pastDeadline = true;
                         it->second.reply->abort(); // finishes with an error at once
                     });
    timer->start(static_cast<int>(deadline));
    if (sync)
    {
        // The nested loop holds back mouse and key input, but timers and other requests go on, so
        // other callbacks can run before this call returns.
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // The answer is delivered by Finished, connected first; the loop only waits for it.
        if (m_pending.count(id))
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

// total is -1 when the server announces no length; it then passes both tests and only received
// counts. An announced length over the limit stops the request without waiting for the bytes.
// These are sizes before decoding; DecodeBody checks the size after it.
void Engine::Progress(DWORD id, qint64 received, qint64 total)
{
    auto it = m_pending.find(id);
    if (it == m_pending.end())
        return;
    const qint64 limit = MaxAnswer();
    if (received > limit || total > limit)
    {
        // Set before the abort, which runs Finished and erases the entry, so it must not be used
        // afterwards.
        it->second.tooLarge = true;
        if (it->second.reply)
            it->second.reply->abort(); // finishes with an error at once
        return;
    }
    // Copied because the callback may cancel the request and so erase the entry.
    IHttpClientCallback* cb = it->second.callback;
    LPVOID user = it->second.user;
    if (!cb)
        return;
    if (total > 0 && !it->second.totalSent)
    {
        // The total is told once, as kind 1, and the bytes so far as kind 2: a 5000-byte answer
        // may give (1, 5000), (2, 1200), (2, 5000).
        it->second.totalSent = true;
        cb->OnHttpProgress(id, 1, total, user);
        if (!m_pending.count(id))
            return; // cancelled from the callback
    }
    cb->OnHttpProgress(id, 2, received, user);
}

// The entry is taken out before any callback runs, so a request ends once and the callback may
// cancel or start requests freely.
void Engine::Finished(DWORD id)
{
    auto it = m_pending.find(id);
    if (it == m_pending.end())
        return;
    Pending p = it->second;
    m_pending.erase(it);
    QNetworkReply* reply = p.reply;
    if (!reply)
        return;
    // Deleted later, because this runs inside the reply's own signal and the reply is still read
    // below.
    reply->deleteLater();
    QByteArray data = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The flags come before the reply's error, since an abort of our own would otherwise be
    // reported as a time-out.
    if (p.tooLarge)
    {
        Fail(id, p.callback, p.user, WQC_HTTP_ERR_TOO_LARGE, "answer over the size limit");
        return;
    }
    if (p.pastDeadline)
    {
        Fail(id, p.callback, p.user, WQC_HTTP_ERR_TIMEOUT, "no whole answer within the deadline");
        return;
    }
    if (reply->error() == QNetworkReply::NoError)
    {
        switch (DecodeBody(reply->rawHeader("Content-Encoding"), data, MaxAnswer()))
        {
        case Decoded::Ok:
            break;
        case Decoded::TooLarge:
            Fail(id, p.callback, p.user, WQC_HTTP_ERR_TOO_LARGE, "answer over the size limit");
            return;
        case Decoded::Damaged:
            Fail(id, p.callback, p.user, WQC_HTTP_ERR_PROTOCOL,
                 "answer in an unknown encoding, damaged, or longer than its encoding");
            return;
        }
        // The data lies in a local buffer, so the callback must copy what it wants to keep.
        if (p.callback)
            p.callback->OnHttpData(id, data.constData(), static_cast<int>(data.size()), p.user);
        return;
    }
    // The server's own status becomes the error code, 404 for a missing page; the body of such an
    // answer is not passed on.
    if (status >= 400)
    {
        const std::string text = "HTTP status " + std::to_string(status);
        Fail(id, p.callback, p.user, status, text.c_str());
        return;
    }
    int code = WQC_HTTP_ERR_OTHER;
    switch (reply->error())
    {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::SslHandshakeFailedError:
        code = WQC_HTTP_ERR_CONNECT;
        break;
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::OperationCanceledError: // the transfer time-out aborts this way
        code = WQC_HTTP_ERR_TIMEOUT;
        break;
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProtocolFailure:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::UnknownContentError:
        code = WQC_HTTP_ERR_PROTOCOL;
        break;
    default:
        break;
    }
    const std::string text = reply->errorString().toStdString();
    Fail(id, p.callback, p.user, code, text.c_str());
}

// The callback hears nothing of a cancel. An unknown or finished id is ignored.
void Engine::Cancel(DWORD id)
{
    auto it = m_pending.find(id);
    if (it == m_pending.end())
        return;
    QPointer<QNetworkReply> reply = it->second.reply;
    m_pending.erase(it);
    if (reply)
    {
        // Cuts only the engine's connections. A synchronous Start waits on the same signal with
        // its own loop, and the abort below must still end that wait.
        reply->disconnect(m_ctx.get());
        reply->abort();
        reply->deleteLater();
    }
}

void Engine::CancelAll()
{
    // The ids are gathered first, because Cancel erases from the map being walked.
    std::vector<DWORD> ids;
    for (auto& [id, p] : m_pending)
        ids.push_back(id);
    for (DWORD id : ids)
        Cancel(id);
}

// TRUE means the request was handed over, not that it worked: a bad address, proxy or file is
// reported through the callback.
BOOL Begin(bool post, LPCSTR url, LPCSTR body, IHttpClientCallback* cb, DWORD* pId, LPVOID user,
           DWORD flags)
{
    if (pId)
        *pId = 0;
    if (!QCoreApplication::instance())
    {
        Log("http request without an application event loop");
        return FALSE;
    }
    RequestSpec spec;
    spec.post = post;
    spec.url = url ? url : "";
    spec.body = body ? body : "";
    spec.callback = cb;
    spec.user = user;
    spec.flags = flags;
    spec.id = NewId();
    // Written before the request starts, because a synchronous one runs its callbacks before this
    // function returns.
    if (pId)
        *pId = spec.id;
    OnUi(
        [spec]
        {
            // Makes the engine on first use, so a request works without a call to Initial.
            if (Engine* e = Engine::Get(true))
                e->Start(spec);
        },
        flags & WQC_HTTP_SYNC);
    return TRUE;
}

} // namespace

} // namespace wqc

using wqc::Engine;

BOOL IHttpClient::Initial()
{
    if (!QCoreApplication::instance())
        return FALSE;
    Engine::Get(true);
    return TRUE;
}

// Waits until the engine is gone. Called from another thread, it needs the UI thread to be running
// its event loop and not waiting for the caller.
void IHttpClient::Destory()
{
    if (!QCoreApplication::instance())
        return;
    wqc::OnUi([] { Engine::Reset(); }, true);
}

BOOL IHttpClient::Get(LPCSTR lpszUrl, IHttpClientCallback* pCallback, DWORD* pRequestId,
                      LPVOID pUserData, DWORD dwFlags)
{
    return wqc::Begin(false, lpszUrl, nullptr, pCallback, pRequestId, pUserData, dwFlags);
}

BOOL IHttpClient::Post(LPCSTR lpszUrl, LPCSTR lpszBody, IHttpClientCallback* pCallback,
                       DWORD* pRequestId, LPVOID pUserData, DWORD dwFlags)
{
    return wqc::Begin(true, lpszUrl, lpszBody, pCallback, pRequestId, pUserData, dwFlags);
}

// From another thread the cancel is only queued, so a callback can still arrive after this
// returns.
void IHttpClient::CancelHttpRequest(DWORD dwRequestId)
{
    if (!dwRequestId || !QCoreApplication::instance())
        return;
    wqc::OnUi(
        [dwRequestId]
        {
            if (Engine* e = Engine::Get(false))
                e->Cancel(dwRequestId);
        },
        false);
}

BOOL IHttpClient::RelayMessage(UINT, WPARAM, LPARAM)
{
    return FALSE;
}

HWND IHttpClient::GetTransWnd()
{
    wqc::Settings& st = wqc::TheSettings();
    std::lock_guard<std::mutex> lock(st.lock);
    return st.transWnd;
}

void IHttpClient::SetTransWnd(HWND hWnd)
{
    wqc::Settings& st = wqc::TheSettings();
    std::lock_guard<std::mutex> lock(st.lock);
    st.transWnd = hWnd;
}

void IHttpClient::ReleaseTransWnd()
{
    SetTransWnd(nullptr);
}

// Asking for a proxy without giving its data turns the proxy off.
void IHttpClient::SetProxy(BOOL bUse, const WQC_PROXYINFO* pInfo)
{
    wqc::Settings& st = wqc::TheSettings();
    std::lock_guard<std::mutex> lock(st.lock);
    st.useProxy = bUse && pInfo;
    st.proxy = pInfo ? *pInfo : WQC_PROXYINFO{};
    // The last byte of each text is forced to zero, so a field filled to its end cannot be read
    // past it.
    st.proxy.szHost[sizeof st.proxy.szHost - 1] = 0;
    st.proxy.szUser[sizeof st.proxy.szUser - 1] = 0;
    st.proxy.szPassword[sizeof st.proxy.szPassword - 1] = 0;
}

void IHttpClient::SetTimeout(DWORD dwMilliseconds)
{
    wqc::Settings& st = wqc::TheSettings();
    std::lock_guard<std::mutex> lock(st.lock);
    st.timeout = dwMilliseconds ? dwMilliseconds : 30000;
}

void IHttpClient::SetDeadline(DWORD dwMilliseconds)
{
    wqc::Settings& st = wqc::TheSettings();
    std::lock_guard<std::mutex> lock(st.lock);
    st.deadline = dwMilliseconds ? dwMilliseconds : 300000;
}

// Read anew on each progress report and before decoding, so a change also reaches requests already
// running.
void IHttpClient::SetMaxAnswer(INT64 nBytes)
{
    wqc::Settings& st = wqc::TheSettings();
    std::lock_guard<std::mutex> lock(st.lock);
    st.maxAnswer = nBytes > 0 ? nBytes : wqc::kDefaultMaxAnswer;
}
