/*
 * Imitates a key-value portal and a stock-list service on an HttpService, with their whole state
 * kept as text in the service's KeyValueStore. AddCloudPages wraps each of its four handlers in
 * WithCloudFaults, which looks for a fault text in the store first and then refuses, distorts,
 * delays or passes on the request. The stock handlers share the keys made by StockServiceKey: a
 * list is split, changed and joined again, while notes and alarms lie under keys of their own and
 * meet the list again in the "show" answer.
 */
#include "testkit/CloudPages.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace testkit
{
namespace
{
constexpr const char* kCloudJsonType = "application/json; charset=utf-8";

// A JSON string: quote, backslash and control bytes escaped, other bytes (GBK) as they are.
std::string CloudJsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text)
    {
        if (c == '"' || c == '\\')
        {
            out += '\\';
            out += static_cast<char>(c);
        }
        else if (c < 0x20)
        {
            char sz[8];
            std::snprintf(sz, sizeof(sz), "\\u%04x", c);
            out += sz;
        }
        else
            out += static_cast<char>(c);
    }
    return out + "\"";
}

// The portal's own escape of the values it keeps.
std::string PortalEscape(const std::string& text)
{
    // This escape comes before the JSON one, so a reader has to undo two layers: a stored quote
    // becomes \" here and \\\" in the JSON text.
    std::string out;
    for (char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// A missing parameter and an empty one both come back as an empty string, so the callers' empty()
// checks cover both.
std::string CloudParam(const HttpRequestInfo& request, const char* name)
{
    auto it = request.params.find(name);
    return it == request.params.end() ? std::string() : it->second;
}

// A fault text taken apart: "slow:200" gives the kind "slow" and arg 200; without a colon arg
// stays 0.
struct CloudFault
{
    std::string kind;
    int arg = 0;
};

// The fault in force for a route, counting down a limited one.
std::optional<CloudFault> TakeCloudFault(KeyValueStore& store, const std::string& route)
{
    // Reading the counter and writing it back must be one step, or two requests at once could use
    // up the same count. The one lock serves all routes.
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    // Traced for "http500*2@1": the first request leaves "http500*2" and passes; the second fails
    // and leaves "http500*1"; the third fails and removes the key; the fourth is normal again.
    const std::string key = CloudFaultKey(route);
    auto value = store.Get(key);
    if (!value || value->empty())
        return std::nullopt;
    std::string spec = *value;
    // The "@" part is handled first and cut off with all that follows it, so "*N" has to stand
    // before "@N" in the text.
    const size_t at = spec.find('@');
    if (at != std::string::npos)
    {
        // "@N": the next N requests still answer normally.
        const int skip = std::atoi(spec.c_str() + at + 1);
        const std::string rest = spec.substr(0, at);
        store.Put(key, skip <= 1 ? rest : rest + "@" + std::to_string(skip - 1));
        if (skip >= 1)
            return std::nullopt;
        spec = rest;
    }
    const size_t star = spec.find('*');
    if (star != std::string::npos)
    {
        const int times = std::atoi(spec.c_str() + star + 1);
        spec.resize(star);
        if (times <= 1)
            store.Erase(key);
        else
            store.Put(key, spec + "*" + std::to_string(times - 1));
    }
    CloudFault fault;
    const size_t colon = spec.find(':');
    fault.kind = spec.substr(0, colon);
    if (colon != std::string::npos)
        fault.arg = std::atoi(spec.c_str() + colon + 1);
    return fault;
}

// The route with the faults of docs/testkit.md laid over its normal answers.
HttpRoute WithCloudFaults(KeyValueStore* pStore, const std::string& route,
                          const std::string& stateMember, HttpRoute normal)
{
    // The captures are copies, since the route runs long after this call has returned; only the
    // store is shared and must still exist then. The fault is taken before the request is looked
    // at, so a request the handler would refuse uses up a count too. An unknown kind ends in the
    // normal answer.
    return [pStore, route, stateMember, normal](const HttpRequestInfo& request)
    {
        auto fault = TakeCloudFault(*pStore, route);
        if (!fault)
            return normal(request);
        // The handler is not run for this fault or the next three, so a write that meets one of
        // them changes nothing in the store.
        if (fault->kind == "http500")
            return HttpAnswer{500, "internal error"};
        if (fault->kind == "nonjson")
            return HttpAnswer{200, "<html>busy</html>", "text/html; charset=utf-8"};
        if (fault->kind == "rtstate")
            return HttpAnswer{200, "{\"" + stateMember + "\":" + std::to_string(fault->arg) + "}",
                              kCloudJsonType};
        if (fault->kind == "empty")
            return HttpAnswer{200, "", kCloudJsonType};
        if (fault->kind == "half")
        {
            // A whole HTTP answer (its length says so) of half the body the route meant.
            HttpAnswer answer = normal(request);
            // The handler has already run, so a write has taken effect although its answer is
            // damaged: {"RtState":0} has 13 bytes and is cut to the 6 bytes {"RtSt.
            answer.body.resize(answer.body.size() / 2);
            return answer;
        }
        // The wait comes after TakeCloudFault has released its lock, so other requests are not
        // held up by it, and before the handler, so a write takes effect only after the delay.
        if (fault->kind == "slow")
            std::this_thread::sleep_for(std::chrono::milliseconds(fault->arg));
        return normal(request);
    };
}

// Empty pieces are dropped: "a||b|" gives a and b, and an empty text gives no codes.
std::vector<std::string> SplitCodes(const std::string& text)
{
    std::vector<std::string> codes;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find('|', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            codes.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return codes;
}

// The reverse of SplitCodes; as its codes are never empty, an empty text means that no separator
// is due yet.
std::string JoinCodes(const std::vector<std::string>& codes)
{
    std::string text;
    for (const std::string& code : codes)
        text += (text.empty() ? "" : "|") + code;
    return text;
}

HttpAnswer StockAnswer(const std::string& body)
{
    return HttpAnswer{200, body, kCloudJsonType};
}

// The list is read from the store again, so a caller must have put its change there first.
HttpAnswer StockListAnswer(KeyValueStore& store, const std::string& uin, const std::string& action)
{
    const std::string list = store.Get(StockServiceKey(uin, "list")).value_or("");
    return StockAnswer("{\"retcode\":0,\"action\":" + CloudJsonString(action) +
                       ",\"stocklist\":" + CloudJsonString(list) + "}");
}

// Whether a stored alarm text has a switch on: its fields 1, 3, 5 and 9 are the switches.
bool StockAlertIsOn(const std::string& alert)
{
    // Unlike SplitCodes this keeps empty fields, because the switches are found by position. A
    // text with too few fields counts the missing switches as off, and an empty text is off
    // altogether.
    std::vector<std::string> fields;
    size_t start = 0;
    while (start <= alert.size())
    {
        size_t end = alert.find('~', start);
        if (end == std::string::npos)
            end = alert.size();
        fields.push_back(alert.substr(start, end - start));
        start = end + 1;
    }
    for (size_t i : {0u, 2u, 4u, 8u})
        if (i < fields.size() && std::atoi(fields[i].c_str()) != 0)
            return true;
    return false;
}

// The service's list in its own text form: per code "code~kind~~~note~alarm|", the kind "idx"
// for the index ranges (sh000xxx, sz399xxx) and "stk" otherwise, the note as stored (UTF-8),
// alarm 1 when a stored alarm has a switch on.
HttpAnswer StockShowAnswer(KeyValueStore& store, const std::string& uin)
{
    std::string body;
    for (const std::string& code : SplitCodes(store.Get(StockServiceKey(uin, "list")).value_or("")))
    {
        // rfind with position 0 tests for the prefix only. An index sh000001 with the note "n" and
        // no alarm gives "sh000001~idx~~~n~0|".
        const bool index = code.rfind("sh000", 0) == 0 || code.rfind("sz399", 0) == 0;
        const std::string note = store.Get(StockServiceKey(uin, "notes/" + code)).value_or("");
        const std::string alert = store.Get(StockServiceKey(uin, "alert/" + code)).value_or("");
        body += code + "~" + (index ? "idx" : "stk") + "~~~" + note + "~" +
                (StockAlertIsOn(alert) ? "1" : "0") + "|";
    }
    return HttpAnswer{200, body};
}

HttpAnswer StockApiAnswer(KeyValueStore& store, const HttpRequestInfo& request)
{
    const std::string uin = CloudParam(request, "uin");
    const std::string action = CloudParam(request, "action");
    const std::string listKey = StockServiceKey(uin, "list");
    std::vector<std::string> list = SplitCodes(store.Get(listKey).value_or(""));
    if (action == "show")
        return StockShowAnswer(store, uin);
    // These actions touch the list alone: the note and alarm of a deleted code stay in the store
    // and show up again once the code is added back.
    if (action == "add" || action == "del" || action == "order")
    {
        const std::vector<std::string> codes =
            SplitCodes(CloudParam(request, action == "order" ? "stocklist" : "scode"));
        // "order" replaces the whole list, so a code it leaves out is gone; the loop below then
        // gets an empty vector. "add" appends a code only if it is not there yet, and "del" passes
        // over an unknown one.
        if (action == "order")
            list = codes;
        for (const std::string& code : action == "order" ? std::vector<std::string>() : codes)
        {
            auto it = std::find(list.begin(), list.end(), code);
            if (action == "add" && it == list.end())
                list.push_back(code);
            else if (action == "del" && it != list.end())
                list.erase(it);
        }
        store.Put(listKey, JoinCodes(list));
        return StockListAnswer(store, uin, action);
    }
    const std::string code = CloudParam(request, "scode");
    // A code without a stored alarm gets nine fields with the four switches that StockAlertIsOn
    // reads at 0.
    if (action == "showalert")
        return HttpAnswer{200, store.Get(StockServiceKey(uin, "alert/" + code))
                                   .value_or("0~0.00~0~0.00~0~0.00~0~0~0")};
    if (action == "updalert")
    {
        store.Put(StockServiceKey(uin, "alert/" + code), CloudParam(request, "alert"));
        return StockAnswer(
            "{\"retcode\":0,\"action\":\"updalert\",\"scode\":" + CloudJsonString(code) + "}");
    }
    return StockAnswer("{\"retcode\":-2,\"msg\":\"unknown action\"}");
}

} // namespace

void AddCloudPages(HttpService& service)
{
    KeyValueStore* pStore = &service.Store();
    service.Route(
        "POST", "/RoDuzuzUre/api/GetValueByKeyVexo",
        WithCloudFaults(
            pStore, "get", "RtState",
            [pStore](const HttpRequestInfo& request)
            {
                // Although this is a POST, its values are read from the request's parameters; a
                // body is refused before the login is checked.
                if (!request.body.empty())
                    return HttpAnswer{400, "the portal takes no body"};
                const std::string uid = CloudParam(request, "uid");
                // The token is only tested for being present; its value is not compared with
                // anything.
                if (uid.empty() || CloudParam(request, "token").empty())
                    return HttpAnswer{200, "{\"RtState\":1,\"Data\":\"\"}", kCloudJsonType};
                const std::string value = pStore
                                              ->Get(CloudValueKey(uid, CloudParam(request, "type"),
                                                                  CloudParam(request, "name")))
                                              .value_or("");
                return HttpAnswer{
                    200, "{\"RtState\":0,\"Data\":" + CloudJsonString(PortalEscape(value)) + "}",
                    kCloudJsonType};
            }));
    service.Route("POST", "/RoDuzuzUre/api/SetKeyValueVexo",
                  WithCloudFaults(pStore, "set", "RtState",
                                  [pStore](const HttpRequestInfo& request)
                                  {
                                      if (!request.body.empty())
                                          return HttpAnswer{400, "the portal takes no body"};
                                      const std::string uid = CloudParam(request, "uid");
                                      if (uid.empty() || CloudParam(request, "token").empty())
                                          return HttpAnswer{200, "{\"RtState\":1}", kCloudJsonType};
                                      const std::string key =
                                          CloudValueKey(uid, CloudParam(request, "type"),
                                                        CloudParam(request, "name"));
                                      const std::string value = CloudParam(request, "value");
                                      // A missing value parameter looks the same as an empty one
                                      // here and removes the key too.
                                      if (value.empty())
                                          pStore->Erase(key);
                                      else
                                          pStore->Put(key, value);
                                      return HttpAnswer{200, "{\"RtState\":0}", kCloudJsonType};
                                  }));
    service.Route("GET", "/pstock/view/pstockapi\\.php",
                  WithCloudFaults(pStore, "pstock", "retcode",
                                  [pStore](const HttpRequestInfo& request)
                                  {
                                      if (CloudParam(request, "uin").empty() ||
                                          CloudParam(request, "key").empty())
                                          return StockAnswer(
                                              "{\"retcode\":-1,\"msg\":\"not logged in\"}");
                                      return StockApiAnswer(*pStore, request);
                                  }));
    service.Route(
        "GET", "/pstock/view/manage\\.php",
        WithCloudFaults(pStore, "manage", "retcode",
                        [pStore](const HttpRequestInfo& request)
                        {
                            const std::string uin = CloudParam(request, "uin");
                            if (uin.empty() || CloudParam(request, "key").empty())
                                return StockAnswer("{\"retcode\":-1,\"msg\":\"not logged in\"}");
                            // The code comes in "code" here, but in "scode" on the other stock
                            // route.
                            const std::string code = CloudParam(request, "code");
                            if (CloudParam(request, "action") != "upd" || code.empty())
                                return StockAnswer("{\"retcode\":-2,\"msg\":\"unknown action\"}");
                            // The key has to match the one StockShowAnswer reads. The code need
                            // not be on the list; its note shows once it is.
                            pStore->Put(StockServiceKey(uin, "notes/" + code),
                                        CloudParam(request, "notes"));
                            return StockAnswer("{\"retcode\":0,\"action\":\"upd\",\"code\":" +
                                               CloudJsonString(code) + "}");
                        }));
}

} // namespace testkit
