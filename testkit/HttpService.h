#pragma once
// HttpService: the test kit's local HTTP service (cpp-httplib on 127.0.0.1). It carries a route
// table that the services of the program fill, an in-memory key-value store, and a log of the
// requests it received, for assertions. Built-in routes (for tests and tools):
//   GET  /echo?...      answers the query string
//   POST /echo          answers the body
//   GET  /kv/<key>      the stored value, 404 when absent
//   PUT or POST /kv/<key>  stores the body
//   GET  /ua/filter.xml  the usage statistics' filter of SetUAFilter (UTF-8 XML; by default
//                      one that switches nothing off)
// Routes are served on the service's own threads; handlers must be thread-safe.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace testkit
{

struct HttpFile
{
    std::string filename;
    std::string contentType;
    std::string content;
};

struct HttpRequestInfo
{
    std::string method;
    std::string path;
    std::string query; // without '?'
    std::string body;
    std::map<std::string, std::string> headers; // names in lower case
    std::map<std::string, std::string> params;  // query and form parameters
    std::map<std::string, HttpFile> files;      // multipart form fields by name
};

struct HttpAnswer
{
    int status = 200;
    std::string body;
    std::string contentType = "text/plain; charset=utf-8";
    // Sent in pieces without a Content-Length (chunked), as a download of unknown size.
    bool chunked = false;
    // Announces the whole body's length but ends the connection after this many bytes, as a
    // download cut off.
    size_t cutAfter = std::string::npos;
};

// A page of UTF-8 HTML.
inline HttpAnswer HtmlAnswer(std::string body, int status = 200)
{
    return HttpAnswer{status, std::move(body), "text/html; charset=utf-8"};
}

// "http://" and the host the client asked for (its "host" header, else 127.0.0.1): pages that
// name further pages of the service name them on the host the client knows it by.
inline std::string RequestBaseUrl(const HttpRequestInfo& request)
{
    const auto host = request.headers.find("host");
    return "http://" + (host != request.headers.end() ? host->second : std::string("127.0.0.1"));
}

using HttpRoute = std::function<HttpAnswer(const HttpRequestInfo& request)>;

class KeyValueStore
{
public:
    void Put(const std::string& key, const std::string& value);
    std::optional<std::string> Get(const std::string& key) const;
    bool Erase(const std::string& key);
    std::map<std::string, std::string> All() const;

private:
    mutable std::mutex m_lock;
    std::map<std::string, std::string> m_values;
};

// Fills the store from a preload text: one "key<TAB>value" a line (the value up to the line's
// end, CR dropped), blank lines and lines starting with '#' skipped. A line without a tab or with
// an empty key refuses the whole text: nothing is stored and error names the line.
bool LoadStorePreload(KeyValueStore& store, const std::string& text, std::string& error);

class HttpService
{
public:
    HttpService();
    ~HttpService();
    HttpService(const HttpService&) = delete;
    HttpService& operator=(const HttpService&) = delete;

    // Routes by method ("GET", "POST", "PUT", "DELETE") and a regular-expression path.
    // Register before Start. Routes registered for the same method and pattern are asked in
    // their order until one answers other than 404.
    void Route(const std::string& method, const std::string& pathPattern, HttpRoute route);

    // Listens on 127.0.0.1:port (0: a free port); false when it cannot.
    bool Start(uint16_t port = 0);
    uint16_t Port() const { return m_port; }
    // "http://127.0.0.1:<port>"
    std::string BaseUrl() const;
    void Stop();

    KeyValueStore& Store() { return m_store; }
    // The answer of /ua/filter.xml (kept in the store under kUAFilterKey).
    void SetUAFilter(const std::string& xml);
    static constexpr const char* kUAFilterKey = "ua/filter.xml";
    static constexpr const char* kEmptyUAFilter =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<filters>\n</filters>\n";
    std::vector<HttpRequestInfo> Requests() const;

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
    KeyValueStore m_store;
    uint16_t m_port = 0;
};

// POST /ua/upload: the usage uploader's batches, the records in the query and the body empty;
// answers "OK". onQuery, when given, sees each query as it came (on a service thread).
inline constexpr const char* kUAUploadPath = "/ua/upload";
void AddUsageUploadRoute(HttpService& service,
                         std::function<void(const std::string& query)> onQuery = {});

} // namespace testkit
