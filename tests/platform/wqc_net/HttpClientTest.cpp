/*
 * Drives IHttpClient against servers on the loopback address and checks what reaches its callback.
 * The fixture starts an HttpService for each test, a Recorder stores the callbacks, and a test
 * sends its requests and then pumps the event loop on its own thread until enough answers are
 * stored. Where an ordinary service would not send the bytes wanted, a RawServer sends prepared
 * ones. Proxy, answer limit and deadline are set through static calls and not held by the fixture,
 * so a test that changes one sets it back at its end.
 */
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/HttpClient.h"
#include "testkit/HttpService.h"
#include "testkit/RawServer.h"
#include "testkit/TinyProxy.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace
{

struct Answer
{
    DWORD id = 0;
    bool data = false;
    // Stays 0 in an answer from OnHttpData; the data flag tells which of the two callbacks made
    // the entry.
    int code = 0;
    std::string body;
    std::string message;
    LPVOID user = nullptr;
    // The thread the callback ran on, to be compared with s_uiThread.
    std::thread::id thread;
};

class Recorder : public IHttpClientCallback
{
public:
    // Copies by length and not up to a terminator, so a body holding zero bytes is kept whole and
    // outlives the caller's buffer.
    void OnHttpData(DWORD id, const char* p, int n, LPVOID user) override
    {
        Answer a;
        a.id = id;
        a.data = true;
        a.body.assign(p, static_cast<size_t>(n));
        a.user = user;
        a.thread = std::this_thread::get_id();
        // No lock guards the vector. The test reads it while pumping, so the callbacks have to run
        // on the pumping thread, which the tests check through the thread field.
        answers.push_back(a);
    }
    void OnHttpError(DWORD id, int code, LPCSTR text, LPVOID user) override
    {
        Answer a;
        a.id = id;
        a.code = code;
        // A std::string must not be built from a null pointer; null becomes empty text, which the
        // failure test then rejects.
        a.message = text ? text : "";
        a.user = user;
        a.thread = std::this_thread::get_id();
        answers.push_back(a);
    }
    void OnHttpProgress(DWORD id, int kind, INT64 value, LPVOID) override
    {
        progress.push_back({id, kind, value});
    }

    struct Progress
    {
        DWORD id;
        // The progress test reads 1 as the total size and 2 as the count of bytes received so far.
        int kind;
        INT64 value;
    };
    std::vector<Answer> answers;
    std::vector<Progress> progress;
};

class HttpClient : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        wqc::EnsureEventLoop();
        IHttpClient::Initial();
        // The tests run and pump on this same thread, so its id is what the callbacks' threads are
        // compared with.
        s_uiThread = std::this_thread::get_id();
    }
    static void TearDownTestSuite() { IHttpClient::Destory(); }

    void SetUp() override
    {
        // The body is 1 << 20 = 1,048,576 bytes, the number the progress test expects both as the
        // total and as the last count.
        service.Route("GET", "/big",
                      [](const testkit::HttpRequestInfo&)
                      {
                          // Of a type the service does not compress: the bytes counted
                          // are the bytes of the answer.
                          return testkit::HttpAnswer{200, std::string(1 << 20, 'z'),
                                                     "application/octet-stream"};
                      });
        // Holds its answer back until ReleaseSlow, so a test can act while the request is surely
        // unanswered.
        service.Route("GET", "/slow",
                      [this](const testkit::HttpRequestInfo&)
                      {
                          std::unique_lock<std::mutex> lock(m_slowLock);
                          // The predicate lets the wait end at once when the release came first,
                          // and goes on waiting after a spurious wake-up.
                          m_slowCv.wait(lock, [this] { return m_slowRelease; });
                          return testkit::HttpAnswer{200, "slow"};
                      });
        // Answers the file name, a line feed and the content, so one string comparison checks
        // both. A form without a part called "file" gets 400.
        service.Route(
            "POST", "/upload",
            [](const testkit::HttpRequestInfo& r)
            {
                auto it = r.files.find("file");
                if (it == r.files.end())
                    return testkit::HttpAnswer{400, "no file"};
                return testkit::HttpAnswer{200, it->second.filename + "\n" + it->second.content};
            });
        // A fatal failure here makes gtest skip the test body, while TearDown still runs.
        ASSERT_TRUE(service.Start());
        // A test that stopped at a failed ASSERT did not reach its own reset, so a proxy it set is
        // cleared here before the next one starts.
        IHttpClient::SetProxy(FALSE, nullptr);
    }

    void TearDown() override
    {
        // A handler may still be waiting in /slow on the fixture's condition variable; it is let
        // go before the service is stopped.
        ReleaseSlow();
        service.Stop();
    }

    // The flag stays set for the rest of the test, so a later /slow request answers without
    // waiting.
    void ReleaseSlow()
    {
        std::lock_guard<std::mutex> lock(m_slowLock);
        m_slowRelease = true;
        m_slowCv.notify_all();
    }

    std::string Url(const std::string& path) const { return service.BaseUrl() + path; }

    // Pumps the loop on the calling thread until at least n answers are stored. More than n also
    // passes, so a test that needs an exact number checks the size itself. The result is that of
    // PumpUntil and has to be asserted before answers[n - 1] is read.
    bool WaitAnswers(const Recorder& r, size_t n)
    {
        return wqc::PumpUntil([&] { return r.answers.size() >= n; });
    }

    static std::thread::id s_uiThread;
    testkit::HttpService service;
    std::mutex m_slowLock;
    std::condition_variable m_slowCv;
    bool m_slowRelease = false;
};

std::thread::id HttpClient::s_uiThread;

// The text packed by zlib: windowBits 15 a zlib stream, -15 raw deflate, 31 gzip.
std::string Pack(const std::string& text, int windowBits)
{
    // Zeroing the struct leaves the allocator pointers null, which makes zlib use its own
    // allocation functions.
    z_stream zs{};
    EXPECT_EQ(Z_OK, deflateInit2(&zs, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY));
    // The bound is asked for after deflateInit2, so it takes the chosen wrapper into account. With
    // room for the whole output, a single deflate call with Z_FINISH can reach Z_STREAM_END.
    std::string out(deflateBound(&zs, static_cast<uLong>(text.size())) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    zs.avail_in = static_cast<uInt>(text.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(Z_STREAM_END, deflate(&zs, Z_FINISH));
    // Cuts the buffer to the bytes produced. Zeros left behind would count as bytes after the end
    // of the stream, which the client is expected to refuse.
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Content-Length is the size of the body as given, still encoded. A cut gzip body is therefore
// complete as an HTTP message, and the damage shows first when it is decoded.
std::string RawAnswer(const std::string& encoding, const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: " + encoding +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
           body;
}

} // namespace

TEST_F(HttpClient, GetAndPostAnswerOnTheUiThreadWithTheirIds)
{
    Recorder r;
    int user = 0;
    DWORD getId = 0, postId = 0;
    // The escapes in the query have to come back as they were sent, not decoded.
    ASSERT_TRUE(IHttpClient::Get(Url("/echo?a=1&b=%E4%B8%AD").c_str(), &r, &getId, &user));
    ASSERT_TRUE(IHttpClient::Post(Url("/echo").c_str(), "uin=1&content=hi", &r, &postId));
    EXPECT_NE(getId, 0u);
    EXPECT_NE(postId, 0u);
    EXPECT_NE(getId, postId);
    EXPECT_TRUE(r.answers.empty()) << "answers come later, from the event loop";
    ASSERT_TRUE(WaitAnswers(r, 2));
    // Two requests under way may be answered in either order, so each answer is matched by its id
    // and not by its place.
    for (const Answer& a : r.answers)
    {
        EXPECT_TRUE(a.data);
        EXPECT_EQ(a.thread, s_uiThread);
        if (a.id == getId)
        {
            EXPECT_EQ(a.body, "a=1&b=%E4%B8%AD");
            EXPECT_EQ(a.user, &user);
        }
        else
        {
            EXPECT_EQ(a.id, postId);
            EXPECT_EQ(a.body, "uin=1&content=hi");
        }
    }
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& q : requests)
    {
        if (q.method == "POST")
        {
            // The service's map has header names in lower case. A missing header makes at() throw,
            // which fails the test.
            EXPECT_EQ(q.headers.at("content-type"), "application/x-www-form-urlencoded");
        }
    }
}

TEST_F(HttpClient, FailuresReachTheErrorCallback)
{
    testkit::RawServer garbage("\x01\x02 not HTTP at all \xff\xfe\r\n\r\n");
    ASSERT_TRUE(garbage.Start());
    // Announces 1000 bytes and sends 11, so the answer is cut although its head is valid.
    testkit::RawServer cut("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nonly a part");
    ASSERT_TRUE(cut.Start());
    testkit::RawServer nothing("");
    ASSERT_TRUE(nothing.Start());
    // The port is read while the server runs. After Stop nothing listens there, so a connection to
    // it is refused.
    const uint16_t deadPort = nothing.Port();
    nothing.Stop();

    const struct
    {
        const char* what;
        std::string url;
        // Either the server's own status, such as 404, or a WQC_HTTP_ERR_ value when there is no
        // usable answer.
        int code;
    } cases[] = {
        {"not found", Url("/no/such/route"), 404},
        {"nobody listening", "http://127.0.0.1:" + std::to_string(deadPort) + "/",
         WQC_HTTP_ERR_CONNECT},
        {"garbage answer", "http://127.0.0.1:" + std::to_string(garbage.Port()) + "/",
         WQC_HTTP_ERR_PROTOCOL},
        {"answer cut short", "http://127.0.0.1:" + std::to_string(cut.Port()) + "/",
         WQC_HTTP_ERR_PROTOCOL},
        {"not an address", "no address", WQC_HTTP_ERR_URL},
        {"not http", "ftp://127.0.0.1/file", WQC_HTTP_ERR_URL},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Recorder r;
        DWORD id = 0;
        // Get returns TRUE even for an address it cannot use; the failure comes through the
        // callback like the others.
        ASSERT_TRUE(IHttpClient::Get(c.url.c_str(), &r, &id));
        ASSERT_TRUE(WaitAnswers(r, 1));
        // WaitAnswers accepts more than one answer, so this makes sure that a failure is reported
        // once.
        ASSERT_EQ(r.answers.size(), 1u);
        EXPECT_FALSE(r.answers[0].data);
        EXPECT_EQ(r.answers[0].id, id);
        EXPECT_EQ(r.answers[0].code, c.code) << r.answers[0].message;
        EXPECT_FALSE(r.answers[0].message.empty());
        EXPECT_EQ(r.answers[0].thread, s_uiThread);
    }
}

TEST_F(HttpClient, ACancelledRequestCallsNothingBack)
{
    Recorder slow, other;
    DWORD slowId = 0, otherId = 0;
    ASSERT_TRUE(IHttpClient::Get(Url("/slow").c_str(), &slow, &slowId));
    // The service cannot answer before ReleaseSlow, so the cancel is certain to come before the
    // answer.
    IHttpClient::CancelHttpRequest(slowId);
    // The slow answer is let go, so that the silence checked below comes from the cancel and not
    // from a handler still waiting.
    ReleaseSlow();
    // A later request on the same client comes back, and the cancelled one stays silent.
    ASSERT_TRUE(IHttpClient::Get(Url("/echo?after").c_str(), &other, &otherId));
    ASSERT_TRUE(WaitAnswers(other, 1));
    EXPECT_TRUE(other.answers[0].data);
    EXPECT_TRUE(slow.answers.empty());
    IHttpClient::CancelHttpRequest(otherId); // finished already: no effect
    // Ids handed out are checked to be non-zero in the first test, so 0 names no request and has
    // to be accepted quietly.
    IHttpClient::CancelHttpRequest(0);
}

TEST_F(HttpClient, ASynchronousRequestHasAnsweredWhenTheCallReturns)
{
    Recorder r;
    DWORD id = 0;
    ASSERT_TRUE(IHttpClient::Post(Url("/echo").c_str(), "sync=1", &r, &id, nullptr, WQC_HTTP_SYNC));
    // Nothing is pumped before this check, since pumping would hide an answer that came after the
    // call returned.
    ASSERT_EQ(r.answers.size(), 1u);
    EXPECT_EQ(r.answers[0].body, "sync=1");
    EXPECT_EQ(r.answers[0].id, id);

    Recorder bad;
    // The id pointer may be null, and an address refused before anything is sent still answers
    // inside the call.
    ASSERT_TRUE(IHttpClient::Get("nonsense", &bad, nullptr, nullptr, WQC_HTTP_SYNC));
    ASSERT_EQ(bad.answers.size(), 1u);
    EXPECT_EQ(bad.answers[0].code, WQC_HTTP_ERR_URL);
}

TEST_F(HttpClient, RequestsFromAWorkerThreadAnswerOnTheUiThread)
{
    IHttpClient::Destory(); // the worker's call must not wait for the UI thread to make one
    Recorder r;
    DWORD id = 0;
    std::thread worker([&] { IHttpClient::Get(Url("/echo?from=worker").c_str(), &r, &id); });
    // This thread sits in join and pumps nothing, so a Get that waited for the UI thread would
    // hang here. The join also makes the id written by the worker visible to this thread.
    worker.join();
    EXPECT_NE(id, 0u) << "the id is known when the call returns";
    ASSERT_TRUE(WaitAnswers(r, 1));
    EXPECT_EQ(r.answers[0].id, id);
    EXPECT_EQ(r.answers[0].body, "from=worker");
    EXPECT_EQ(r.answers[0].thread, s_uiThread);
}

TEST_F(HttpClient, ProgressReportsTheTotalAndTheBytesReceived)
{
    Recorder r;
    DWORD id = 0;
    ASSERT_TRUE(IHttpClient::Get(Url("/big").c_str(), &r, &id));
    ASSERT_TRUE(WaitAnswers(r, 1));
    ASSERT_TRUE(r.answers[0].data);
    EXPECT_EQ(r.answers[0].body.size(), 1u << 20);
    // The total has to come exactly once. The other reports are running counts and not steps: each
    // is at least the one before, and the last equals the whole 1,048,576 bytes.
    int totals = 0;
    INT64 last = 0;
    for (const auto& p : r.progress)
    {
        EXPECT_EQ(p.id, id);
        if (p.kind == 1)
        {
            ++totals;
            EXPECT_EQ(p.value, 1 << 20);
        }
        else
        {
            EXPECT_EQ(p.kind, 2);
            EXPECT_GE(p.value, last);
            last = p.value;
        }
    }
    EXPECT_EQ(totals, 1);
    EXPECT_EQ(last, 1 << 20);
}

TEST_F(HttpClient, PostUploadsAFile)
{
    testsupport::TempDir dir;
    // A program path: GBK folder name, backslash.
    testsupport::WriteFileBytes(dir.path() / std::filesystem::path(u8"图片/share.png"),
                                std::string("\x89PNG picture bytes", 18));
    const std::string path = dir.str() + "图片\\share.png";
    Recorder r;
    // With WQC_HTTP_POST_FILE the second argument is the path of a file to upload, not a form
    // body.
    ASSERT_TRUE(IHttpClient::Post(Url("/upload").c_str(), path.c_str(), &r, nullptr, nullptr,
                                  WQC_HTTP_POST_FILE));
    ASSERT_TRUE(WaitAnswers(r, 1));
    ASSERT_TRUE(r.answers[0].data) << r.answers[0].message;
    // Only the last part of the path travels as the file name, not its folder. 18 is the literal's
    // length: the byte 0x89 and 17 characters.
    EXPECT_EQ(r.answers[0].body, "share.png\n" + std::string("\x89PNG picture bytes", 18));

    Recorder missing;
    ASSERT_TRUE(IHttpClient::Post(Url("/upload").c_str(), (dir.str() + "gone.png").c_str(),
                                  &missing, nullptr, nullptr, WQC_HTTP_POST_FILE));
    // A file that cannot be found does not make Post return FALSE; it is reported through the
    // error callback.
    ASSERT_TRUE(WaitAnswers(missing, 1));
    EXPECT_EQ(missing.answers[0].code, WQC_HTTP_ERR_FILE);
}

TEST_F(HttpClient, ProxiesCarryHttpAndUnsupportedKindsRefuseRatherThanGoAround)
{
    const struct
    {
        int type;
        bool auth;
        const char* logged;
    } cases[] = {
        {WQC_PROXY_SOCKS5, false, "socks5 127.0.0.1:"},
        {WQC_PROXY_SOCKS5_AUTH, true, "socks5 127.0.0.1:"},
        {WQC_PROXY_HTTP, false, "http 127.0.0.1:"},
        {WQC_PROXY_HTTP_AUTH, true, "http 127.0.0.1:"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        testkit::TinyProxy tiny;
        if (c.auth)
            tiny.RequireCredentials("user", "secret");
        ASSERT_TRUE(tiny.Start());
        WQC_PROXYINFO proxy{};
        std::strcpy(proxy.szHost, "127.0.0.1");
        proxy.nPort = tiny.Port();
        // The credentials are filled in for each kind, also for those whose proxy does not ask for
        // them.
        std::strcpy(proxy.szUser, "user");
        std::strcpy(proxy.szPassword, "secret");
        proxy.nType = static_cast<WORD>(c.type);
        IHttpClient::SetProxy(TRUE, &proxy);
        Recorder r;
        ASSERT_TRUE(IHttpClient::Get(Url("/echo?via=proxy").c_str(), &r, nullptr));
        ASSERT_TRUE(WaitAnswers(r, 1));
        ASSERT_TRUE(r.answers[0].data) << r.answers[0].message;
        EXPECT_EQ(r.answers[0].body, "via=proxy");
        // An HTTP proxy asks for the credentials first (407) and the client answers the challenge.
        ASSERT_FALSE(tiny.Log().empty());
        EXPECT_EQ(tiny.Log().back(), c.logged + std::to_string(service.Port()));
        // Taken off before the proxy stops, so that no later request is sent to a proxy that is
        // gone.
        IHttpClient::SetProxy(FALSE, nullptr);
        tiny.Stop();
    }

    WQC_PROXYINFO socks4{};
    std::strcpy(socks4.szHost, "127.0.0.1");
    socks4.nPort = 1;
    socks4.nType = WQC_PROXY_SOCKS4;
    IHttpClient::SetProxy(TRUE, &socks4);
    Recorder r;
    ASSERT_TRUE(IHttpClient::Get(Url("/echo?direct").c_str(), &r, nullptr));
    ASSERT_TRUE(WaitAnswers(r, 1));
    // The error must name the proxy kind, not a failed connection to port 1.
    EXPECT_EQ(r.answers[0].code, WQC_HTTP_ERR_PROXY);
    // The proxied requests above are already in the service's list, so it is the query of the last
    // entry that decides.
    EXPECT_TRUE(service.Requests().empty() || service.Requests().back().query != "direct")
        << "the request did not go around the proxy";
    IHttpClient::SetProxy(FALSE, nullptr);
}

TEST_F(HttpClient, ABrotliAnswerWithBytesAfterItsEndIsRefusedNotDecoded)
{
    // A sound brotli stream of {"news":["sound brotli answer"]} and then 1 MiB of other bytes:
    // the network library's own brotli decoder crashes on it. The client never asks for brotli,
    // and what comes anyway is refused, whatever follows it.
    const std::string brotli("\x8b\x0f\x80\x7b\x22\x6e\x65\x77\x73\x22\x3a\x5b\x22\x73"
                             "\x6f\x75\x6e\x64\x20\x62\x72\x6f\x74\x6c\x69\x20\x61\x6e"
                             "\x73\x77\x65\x72\x22\x5d\x7d\x03",
                             36);
    // The empty tail shows that the encoding alone is enough for the refusal; the long one adds
    // the bytes after the end.
    for (const std::string& tail : {std::string(), std::string(1 << 20, 'x')})
    {
        SCOPED_TRACE(tail.size());
        testkit::RawServer server(RawAnswer("br", brotli + tail));
        ASSERT_TRUE(server.Start());
        Recorder r;
        ASSERT_TRUE(IHttpClient::Get(
            ("http://127.0.0.1:" + std::to_string(server.Port()) + "/news").c_str(), &r, nullptr));
        ASSERT_TRUE(WaitAnswers(r, 1));
        EXPECT_FALSE(r.answers[0].data);
        EXPECT_EQ(WQC_HTTP_ERR_PROTOCOL, r.answers[0].code) << r.answers[0].message;
        std::string head = server.LastRequest();
        // Header names may be written in any case, so the request is lowered before the search.
        for (char& c : head)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The line ends on both sides make this match the whole header line, so "gzip, deflate,
        // br" would not pass.
        EXPECT_NE(std::string::npos, head.find("\r\naccept-encoding: gzip, deflate\r\n")) << head;
        // Searches the whole request, so a path or another header with these two letters would
        // fail it as well.
        EXPECT_EQ(std::string::npos, head.find("br")) << head;
    }
}

TEST_F(HttpClient, CompressedAnswersAreTakenOnlyWholeAndWithinTheLimit)
{
    const std::string text = R"({"list":")" + std::string(5000, 'a') + R"("})";
    const std::string gzip = Pack(text, 31);
    // Both zlib and raw deflate have to be accepted under the name "deflate". Without its last
    // byte a gzip stream lacks only part of its trailer: all the text could be decoded, and the
    // answer must still be refused.
    const struct
    {
        const char* what;
        std::string encoding;
        std::string body;
        int code; // 0: the text comes
    } cases[] = {
        {"gzip", "gzip", gzip, 0},
        {"gzip named in capitals", "GZIP", gzip, 0},
        {"zlib deflate", "deflate", Pack(text, 15), 0},
        {"raw deflate", "deflate", Pack(text, -15), 0},
        {"identity", "identity", text, 0},
        {"gzip followed by other bytes", "gzip", gzip + std::string(4096, 'x'),
         WQC_HTTP_ERR_PROTOCOL},
        {"gzip twice", "gzip", gzip + gzip, WQC_HTTP_ERR_PROTOCOL},
        {"gzip cut in half", "gzip", gzip.substr(0, gzip.size() / 2), WQC_HTTP_ERR_PROTOCOL},
        {"gzip without its last byte", "gzip", gzip.substr(0, gzip.size() - 1),
         WQC_HTTP_ERR_PROTOCOL},
        {"not gzip at all", "gzip", text, WQC_HTTP_ERR_PROTOCOL},
        {"an encoding not asked for", "compress", text, WQC_HTTP_ERR_PROTOCOL},
        {"two encodings", "gzip, br", gzip, WQC_HTTP_ERR_PROTOCOL},
        {"decoded beyond the limit", "gzip", Pack(std::string(3 << 20, 'z'), 31),
         WQC_HTTP_ERR_TOO_LARGE},
    };
    // The limit of 2 << 20 = 2,097,152 applies to decoded bytes. The last case decodes to
    // 3,145,728 bytes but is sent as a small fraction of that, while the 5011 bytes of the text
    // pass.
    IHttpClient::SetMaxAnswer(2 << 20);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        testkit::RawServer server(RawAnswer(c.encoding, c.body));
        ASSERT_TRUE(server.Start());
        Recorder r;
        ASSERT_TRUE(IHttpClient::Get(
            ("http://127.0.0.1:" + std::to_string(server.Port()) + "/").c_str(), &r, nullptr));
        ASSERT_TRUE(WaitAnswers(r, 1));
        if (c.code == 0)
        {
            ASSERT_TRUE(r.answers[0].data) << r.answers[0].message;
            EXPECT_EQ(text, r.answers[0].body);
        }
        else
        {
            EXPECT_FALSE(r.answers[0].data);
            EXPECT_EQ(c.code, r.answers[0].code) << r.answers[0].message;
        }
    }
    IHttpClient::SetMaxAnswer(0);
}

TEST_F(HttpClient, ATricklingAnswerEndsAtItsDeadlineAndTheNextRequestGoesOn)
{
    // One byte every 200 ms: never silent for the idle time-out, never done (1000 bytes).
    testkit::RawServer trickle("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" +
                               std::string(1000, 't'));
    trickle.SetTrickle(40, 200);
    ASSERT_TRUE(trickle.Start());
    // At one byte every 200 ms the body would take some 200 seconds, so this 1500 ms limit on the
    // whole request ends it long before.
    IHttpClient::SetDeadline(1500);
    Recorder slow, next;
    DWORD slowId = 0;
    ASSERT_TRUE(IHttpClient::Get(
        ("http://127.0.0.1:" + std::to_string(trickle.Port()) + "/news").c_str(), &slow, &slowId));
    ASSERT_TRUE(WaitAnswers(slow, 1));
    EXPECT_EQ(slowId, slow.answers[0].id);
    EXPECT_FALSE(slow.answers[0].data);
    EXPECT_EQ(WQC_HTTP_ERR_TIMEOUT, slow.answers[0].code) << slow.answers[0].message;
    // Progress reports prove that data did arrive, so the time-out is that of the whole request
    // and not of a silent link.
    EXPECT_FALSE(slow.progress.empty()) << "bytes were coming all along";
    // The client goes on with the next request.
    ASSERT_TRUE(IHttpClient::Get(Url("/echo?after=deadline").c_str(), &next, nullptr));
    ASSERT_TRUE(WaitAnswers(next, 1));
    EXPECT_EQ("after=deadline", next.answers[0].body);
    IHttpClient::SetDeadline(0);
    trickle.Stop();
}
