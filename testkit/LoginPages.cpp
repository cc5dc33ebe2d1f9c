/*
 * Serves a login form and the pages it leads to, and makes the token and nickname escapes they
 * contain. The form submits by GET to /Quonk/ on the partner host, where the _a parameter chooses
 * the page. The result text is built from the submitted user and nickname alone, so no state is
 * kept between the requests.
 */
#include "testkit/LoginPages.h"

#include <cstdio>

namespace testkit
{
namespace
{
// The pages are UTF-8 and this file is compiled to GBK literals: Chinese goes in as entities.
std::string HtmlEscape(const std::string& text)
{
    // Each input character is handled once, so the ampersand of an entity just added is not
    // escaped again. Bytes of multi-byte UTF-8 characters match no case and pass unchanged.
    std::string out;
    for (char c : text)
    {
        switch (c)
        {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string Param(const HttpRequestInfo& r, const char* name)
{
    // A missing parameter and an empty one look alike to the caller.
    auto it = r.params.find(name);
    return it == r.params.end() ? std::string() : it->second;
}

std::string PartnerOf(const LoginPagesOptions& options, const HttpRequestInfo& r)
{
    if (!options.partnerBase.empty())
        return options.partnerBase;
    std::string host = r.headers.count("host") ? r.headers.at("host") : std::string();
    const size_t colon = host.rfind(':');
    return "http://localhost" + (colon == std::string::npos ? std::string() : host.substr(colon));
}

// The title goes in unescaped, because the callers pass it as character entities.
std::string ResultPage(const std::string& title, const std::string& user, const std::string& nick)
{
    // The user name and nickname are the site's own (letters, digits): a quote in them would
    // end the value early, as it would on the real site.
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + title +
           "</title></head><body><div id=\"r\">result='" + HtmlEscape(user) + "~" +
           LoginTokenFor(user) + "~" + EscapeUnicode(nick) + "'</div></body></html>";
}
} // namespace

std::string LoginTokenFor(const std::string& user)
{
    // This is the 32-bit FNV-1a hash, with unsigned wraparound as part of it, so a name gives the
    // same token on every run. The unsigned char keeps bytes above 0x7F from being sign-extended.
    // An empty name leaves the start value and gives "tk811c9dc5".
    unsigned h = 2166136261u;
    for (unsigned char c : user)
        h = (h ^ c) * 16777619u;
    char sz[16];
    std::snprintf(sz, sizeof sz, "tk%08x", h);
    return sz;
}

std::string EscapeUnicode(const std::string& utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size();)
    {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        unsigned cp = c;
        size_t n = 1;
        // The lead byte sets the sequence length, and the size tests keep the reads inside the
        // text. A stray continuation byte, or a lead byte at the very end, is taken alone as its
        // own value.
        if (c >= 0xF0 && i + 3 < utf8.size())
        {
            cp = ((c & 0x07u) << 18) | ((utf8[i + 1] & 0x3Fu) << 12) |
                 ((utf8[i + 2] & 0x3Fu) << 6) | (utf8[i + 3] & 0x3Fu);
            n = 4;
        }
        else if (c >= 0xE0 && i + 2 < utf8.size())
        {
            cp = ((c & 0x0Fu) << 12) | ((utf8[i + 1] & 0x3Fu) << 6) | (utf8[i + 2] & 0x3Fu);
            n = 3;
        }
        else if (c >= 0xC0 && i + 1 < utf8.size())
        {
            cp = ((c & 0x1Fu) << 6) | (utf8[i + 1] & 0x3Fu);
            n = 2;
        }
        i += n;
        char sz[16];
        if (cp < 0x80)
        {
            out += static_cast<char>(cp);
            continue;
        }
        if (cp >= 0x10000)
        {
            const unsigned v = cp - 0x10000;
            std::snprintf(sz, sizeof sz, "\\u%04x\\u%04x", 0xD800 + (v >> 10),
                          0xDC00 + (v & 0x3FF));
        }
        else
            std::snprintf(sz, sizeof sz, "\\u%04x", cp);
        out += sz;
    }
    return out;
}

void AddLoginPages(HttpService& service, const LoginPagesOptions& options)
{
    // The handler holds its own copy of the options, so later changes to the caller's object have
    // no effect.
    service.Route(
        "GET", "/stock/sother/tarnelXLogin2.htm",
        [options](const HttpRequestInfo& r)
        {
            if (options.loginStatus != 200)
                return HtmlAnswer(
                    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>"
                    "<h1 id=\"siteError\">&#x9875;&#x9762;&#x4E0D;&#x5B58;&#x5728;</h1><p>The "
                    "login page is resting."
                    "</p></body></html>",
                    options.loginStatus);
            // Submitting a GET form replaces the query of its action address, so _c and _a travel
            // as hidden fields. The partner address is worked out per request, as it may depend on
            // the Host header.
            const std::string page =
                "<!DOCTYPE html><html><head><meta "
                "charset=\"utf-8\"><title>&#x767B;&#x5F55;</title></head>"
                "<body style=\"margin:0;padding:16px 24px;background:#f4f7fb;"
                "font:14px sans-serif;color:#1d2b3a\">"
                "<form id=\"loginForm\" method=\"get\" action=\"" +
                PartnerOf(options, r) +
                "/Quonk/\"><input type=\"hidden\" name=\"_c\" value=\"user\">"
                "<input type=\"hidden\" name=\"_a\" value=\"loginDone\">"
                "<p>&#x8D26;&#x53F7; <input id=\"user\" name=\"user\" value=\"\"></p>"
                "<p>&#x6635;&#x79F0; <input id=\"nick\" name=\"nick\" value=\"\"></p>"
                "<p><button id=\"login\" type=\"submit\">&#x767B;&#x5F55;</button> "
                "<button id=\"ButtonCancel\" type=\"button\">&#x53D6;&#x6D88;</button></p>"
                "</form></body></html>";
            return HtmlAnswer(page);
        });
    service.Route("GET", "/Quonk/",
                  [](const HttpRequestInfo& r)
                  {
                      const std::string action = Param(r, "_a");
                      // A login without a user name falls through to the 404 answer below.
                      if (action == "loginDone" && !Param(r, "user").empty())
                          return HtmlAnswer(
                              ResultPage("&#x6B22;&#x8FCE;", Param(r, "user"), Param(r, "nick")));
                      if (action == "getUserInfo")
                          return HtmlAnswer(
                              ResultPage("&#x7528;&#x6237;&#x4FE1;&#x606F;", "infopage", "Info"));
                      return HtmlAnswer("<html><body>no such page</body></html>", 404);
                  });
}

} // namespace testkit
