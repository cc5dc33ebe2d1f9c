#include "testkit/HttpService.h"

#include <algorithm>

#include <httplib.h>

#include <cctype>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testkit
{

void KeyValueStore::Put(const std::string& key, const std::string& value)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_values[key] = value;
}

// Hands out a copy made under the lock, so the caller's string stays valid when another thread
// overwrites or erases the key. An absent key gives nullopt, which keeps it apart from a key
// stored with an empty value.
std::optional<std::string> KeyValueStore::Get(const std::string& key) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

bool KeyValueStore::Erase(const std::string& key)
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_values.erase(key) > 0;
}

std::map<std::string, std::string> KeyValueStore::All() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_values;
}

bool LoadStorePreload(KeyValueStore& store, const std::string& text, std::string& error)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    size_t start = 0;
    int line = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        // A last line without a newline ends at the text's end; start then becomes size + 1, which
        // ends the loop.
        if (end == std::string::npos)
            end = text.size();
        std::string row = text.substr(start, end - start);
        start = end + 1;
        // Counted before blank and '#' lines are skipped, so the number in error matches the
        // text's own lines.
        ++line;
        if (!row.empty() && row.back() == '\r')
            row.pop_back();
        if (row.empty() || row[0] == '#')
            continue;
        const size_t tab = row.find('\t');
        if (tab == std::string::npos || tab == 0)
        {
            error = "line " + std::to_string(line) +
                    (tab == 0 ? ": empty key" : ": no tab between key and value");
            return false;
        }
        // Split at the first tab, so the value may hold further tabs or be empty.
        pairs.emplace_back(row.substr(0, tab), row.substr(tab + 1));
    }
    // Put in the text's order: of two lines with the same key the later one wins.
    for (const auto& [key, value] : pairs)
        store.Put(key, value);
    return true;
}

class HttpService::Impl
{
public:
    httplib::Server m_server;
    // Joinable from a Start that launched it until Stop has joined it; Start and Stop use that as
    // the mark of a started service.
    std::thread m_thread;
    // Guards m_requests, which service threads append to while a test reads it.
    mutable std::mutex m_lock;
    std::vector<HttpRequestInfo> m_requests;
    // The routes of each method and path pattern, in the order they were registered. Filled
    // before Start only, so the service's threads read them without a lock.
    std::map<std::pair<std::string, std::string>, std::shared_ptr<std::vector<HttpRoute>>> m_routes;
};

namespace
{

// Copies what a route may need out of httplib's request. The query is the raw text after the first
// '?', so "/echo?a=1" gives "a=1", and stays empty without one. Headers, params and files become
// plain maps: a name that occurs more than once keeps the value visited last.
HttpRequestInfo Describe(const httplib::Request& req)
{
    HttpRequestInfo info;
    info.method = req.method;
    info.path = req.path;
    const size_t q = req.target.find('?');
    if (q != std::string::npos)
        info.query = req.target.substr(q + 1);
    info.body = req.body;
    for (const auto& [name, value] : req.headers)
    {
        std::string lower = name;
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which bytes above 127 can be where char is signed.
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        info.headers[lower] = value;
    }
    for (const auto& [name, value] : req.params)
        info.params[name] = value;
    for (const auto& [name, file] : req.files)
        info.files[name] = HttpFile{file.filename, file.content_type, file.content};
    return info;
}

} // namespace

HttpService::HttpService() : m_impl(std::make_unique<Impl>())
{
    auto& s = m_impl->m_server;
    // One request per connection: a stop never waits for idle keep-alive links to time out.
    s.set_keep_alive_max_count(1);
    // Recorded before the answer is written: a client that has its answer must find its
    // request in the list (the logger runs only after the answer went out).
    s.set_pre_routing_handler(
        [this](const httplib::Request& req, httplib::Response&)
        {
            std::lock_guard<std::mutex> lock(m_impl->m_lock);
            m_impl->m_requests.push_back(Describe(req));
            // Unhandled lets the server go on to its routes; a request that no route matches is in
            // the log as well.
            return httplib::Server::HandlerResponse::Unhandled;
        });
    Route("GET", "/echo", [](const HttpRequestInfo& r) { return HttpAnswer{200, r.query}; });
    Route("POST", "/echo", [](const HttpRequestInfo& r) { return HttpAnswer{200, r.body}; });
    Route("GET", "/kv/(.+)",
          [this](const HttpRequestInfo& r)
          {
              // Drops the four characters of "/kv/": "/kv/a/b" reads the key "a/b". The pattern's
              // ".+" guarantees at least one character after them.
              auto v = m_store.Get(r.path.substr(4));
              return v ? HttpAnswer{200, *v} : HttpAnswer{404, "no such key"};
          });
    auto put = [this](const HttpRequestInfo& r)
    {
        m_store.Put(r.path.substr(4), r.body);
        return HttpAnswer{200, "ok"};
    };
    Route("PUT", "/kv/(.+)", put);
    Route("POST", "/kv/(.+)", put);
    Route(
        "GET", "/ua/filter.xml",
        [this](const HttpRequestInfo&)
        {
            // Looked up on each request, so a SetUAFilter takes effect while the service runs. The
            // key lies in the common store, hence a PUT to /kv/ua/filter.xml replaces the filter
            // too.
            auto v = m_store.Get(kUAFilterKey);
            return HttpAnswer{200, v ? *v : std::string(kEmptyUAFilter), "text/xml; charset=utf-8"};
        });
}

void HttpService::SetUAFilter(const std::string& xml)
{
    m_store.Put(kUAFilterKey, xml);
}

HttpService::~HttpService()
{
    // The thread and the handlers use m_impl and m_store, so the loop must have ended before the
    // members are destroyed.
    Stop();
}

void HttpService::Route(const std::string& method, const std::string& pathPattern, HttpRoute route)
{
    // Several services may answer under one path (the partner's "/Quonk/" serves the user pages
    // and the news by address, told apart by the query): a route that answers 404 leaves the
    // request to the next one registered for the same path.
    auto& routes = m_impl->m_routes[{method, pathPattern}];
    // The handler registered for the first route shares this vector, so appending is enough.
    // Sharing needs the identical pattern text: a 404 does not pass on to a different pattern that
    // happens to match the same path.
    if (routes)
    {
        routes->push_back(std::move(route));
        return;
    }
    routes = std::make_shared<std::vector<HttpRoute>>(1, std::move(route));
    auto handler = [routes](const httplib::Request& req, httplib::Response& res)
    {
        const HttpRequestInfo info = Describe(req);
        // Shared because httplib calls the content providers below after this handler has
        // returned; their copies of the pointer keep the body alive. The list holds at least one
        // route, so the pointer is set after the loop, and if all answer 404 the last one's answer
        // goes out.
        std::shared_ptr<HttpAnswer> a;
        for (const HttpRoute& each : *routes)
        {
            a = std::make_shared<HttpAnswer>(each(info));
            if (a->status != 404)
                break;
        }
        res.status = a->status;
        static constexpr size_t kPiece = 16 * 1024;
        // Asked first, so cutAfter has no effect on a chunked answer. The default cutAfter, npos,
        // exceeds any body size and leads to the plain answer at the end.
        if (a->chunked)
            res.set_chunked_content_provider(a->contentType,
                                             [a](size_t offset, httplib::DataSink& sink)
                                             {
                                                 // httplib calls again with the offset advanced by
                                                 // what was written: a body of 40000 bytes goes out
                                                 // as 16384, 16384 and 7232, and the fourth call
                                                 // reports the end.
                                                 if (offset >= a->body.size())
                                                     sink.done();
                                                 else
                                                     sink.write(
                                                         a->body.data() + offset,
                                                         std::min(kPiece, a->body.size() - offset));
                                                 return true;
                                             });
        else if (a->cutAfter < a->body.size())
            res.set_content_provider(a->body.size(), a->contentType,
                                     [a](size_t offset, size_t length, httplib::DataSink& sink)
                                     {
                                         // What lies beyond the cut is never sent: the connection
                                         // ends there.
                                         if (offset >= a->cutAfter)
                                             return false;
                                         // With a body of 100 bytes and cutAfter 40, the first
                                         // call writes 40 of the 100 announced bytes and the next,
                                         // at offset 40, fails.
                                         sink.write(
                                             a->body.data() + offset,
                                             std::min({length, kPiece, a->cutAfter - offset}));
                                         return true;
                                     });
        else
            res.set_content(a->body, a->contentType.c_str());
    };
    auto& s = m_impl->m_server;
    if (method == "GET")
        s.Get(pathPattern, handler);
    else if (method == "POST")
        s.Post(pathPattern, handler);
    else if (method == "PUT")
        s.Put(pathPattern, handler);
    else if (method == "DELETE")
        s.Delete(pathPattern, handler);
}

bool HttpService::Start(uint16_t port)
{
    // Already started: the port asked for is ignored and the present one stays.
    if (m_impl->m_thread.joinable())
        return true;
    auto& s = m_impl->m_server;
    if (port == 0)
    {
        const int bound = s.bind_to_any_port("127.0.0.1");
        if (bound <= 0)
            return false;
        m_port = static_cast<uint16_t>(bound);
    }
    else
    {
        if (!s.bind_to_port("127.0.0.1", port))
            return false;
        m_port = port;
    }
    // Set when the listening call returns for whatever reason, so that the wait below also ends if
    // the loop never gets running.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    m_impl->m_thread = std::thread(
        [this, ended]
        {
            m_impl->m_server.listen_after_bind();
            *ended = true;
        });
    // The server's stop does nothing until its loop runs: a Stop right after Start would
    // otherwise leave the loop running and the join waiting for ever.
    while (!s.is_running() && !*ended)
        std::this_thread::yield();
    return !*ended;
}

std::string HttpService::BaseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_port);
}

// Does nothing without a started thread, so it can be called twice. A route must not call it: the
// join waits for the loop, which in turn waits for its workers.
void HttpService::Stop()
{
    if (!m_impl->m_thread.joinable())
        return;
    m_impl->m_server.stop();
    m_impl->m_thread.join();
}

std::vector<HttpRequestInfo> HttpService::Requests() const
{
    std::lock_guard<std::mutex> lock(m_impl->m_lock);
    return m_impl->m_requests;
}

// Must be called before Start, like Route. The callback finishes before "OK" is answered, so a
// client that has its answer can rely on onQuery having run.
void AddUsageUploadRoute(HttpService& service, std::function<void(const std::string&)> onQuery)
{
    service.Route("POST", kUAUploadPath,
                  [onQuery](const HttpRequestInfo& r)
                  {
                      if (onQuery)
                          onQuery(r.query);
                      return HttpAnswer{200, "OK"};
                  });
}

} // namespace testkit
