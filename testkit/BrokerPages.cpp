/*
 * Serves a broker list and the installers it names from an HttpService. The list route answers
 * with what the store holds, or else builds the sample body on the request's own base address and
 * signs it, so that its links lead back to the installer route. Query parameters in the sample's
 * addresses select how that route answers. Installer bytes are computed for each request, not
 * stored.
 */
#include "testkit/BrokerPages.h"

#include "core/text/SeededMD5.h"

#include <cstdio>
#include <cstdlib>

namespace testkit
{

std::string SignedBrokerList(const std::string& body, int version)
{
    return SignedBrokerList(body, version, SEEDED_MD5_BROKER_SEED);
}

// The digest covers the body alone, so the header can carry the version and the key without
// changing it. The version is part of the seed, so a reader must take it from the header before it
// can check the key.
std::string SignedBrokerList(const std::string& body, int version, uint32_t addend)
{
    SEEDED_MD5_CTX ctx;
    SeededMD5Init(static_cast<UINT32>(version) + addend, &ctx);
    SeededMD5Update(&ctx, reinterpret_cast<const BYTE*>(body.data()),
                    static_cast<UINT32>(body.size()));
    SeededMD5Final(&ctx);
    std::string key;
    for (const BYTE b : ctx.digest)
    {
        // Room for two digits and the terminating zero; "%02x" keeps a leading zero, so the byte
        // 0x0A gives "0a".
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned>(b));
        key += hex;
    }
    return "BROKERLIST VER:" + std::to_string(version) + " KEY:" + key + "\r\n" + body;
}

std::string SampleBrokerListBody(const std::string& baseUrl)
{
    // This file is compiled to GBK literals: the list is GBK, as the terminal reads it.
    const std::string soft = baseUrl + "/soft/broker/";
    std::string body;
    // The tab is joined to the std::string first, because name and "\t" are both plain character
    // pointers and cannot be added.
    auto line = [&](const char* name, const std::string& rest)
    { body += name + ("\t" + rest) + "\r\n"; };
    line("中信建投证券", soft + "zxjt_setup.exe\t/S");
    line("中信证券", soft + "zxzq_setup.exe");
    line("招商证券", soft + "zszq_setup.exe");
    line("国泰君安", soft + "gtja_setup.exe?chunked=1");
    // This entry has one more field between the name and the address.
    line("广发证券", std::string("广发\t") + soft + "gfzq_setup.exe");
    line("华泰证券", soft + "htzq_setup.exe?size=3000000");
    line("海通证券", soft + "htsec_setup.exe");
    line("东莞证券", soft + "dgzq_setup.exe");
    line("东方证券", soft + "dfzq_setup.exe");
    line("平安证券", soft + "pazq_setup.exe");
    line("银河证券", soft + "yhzq_setup.exe");
    line("长江证券", "@" + soft + "cjzq_site.html");
    line("兴业证券", soft + "xyzq_setup.exe?cut=1");
    line("渤海证券", soft + "bhzq_setup.exe");
    return body;
}

std::string BrokerInstallerBytes(size_t size)
{
    std::string bytes(size, '\0');
    // A xorshift generator with a fixed start gives repeatable bytes, and a shorter installer is a
    // prefix of a longer one. The start must not be zero, or the state would stay zero.
    uint32_t x = 2463534242u;
    for (size_t i = 0; i < size; ++i)
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = static_cast<char>(x & 0xFF);
    }
    return bytes;
}

void AddBrokerPages(HttpService& service)
{
    HttpService* pService = &service;
    service.Route("GET", "/soft/stockconfig/allbrokerlist\\.dat",
                  [pService](const HttpRequestInfo& request)
                  {
                      KeyValueStore& store = pService->Store();
                      if (auto list = store.Get(kBrokerListKey))
                      {
                          const auto status = store.Get(kBrokerListStatusKey);
                          HttpAnswer answer{status ? std::atoi(status->c_str()) : 200, *list,
                                            "application/octet-stream"};
                          if (list->find("<html>") != std::string::npos)
                              answer.contentType = "text/html; charset=gbk";
                          return answer;
                      }
                      return HttpAnswer{
                          200, SignedBrokerList(SampleBrokerListBody(RequestBaseUrl(request)), 1),
                          "application/octet-stream"};
                  });
    service.Route(
        "GET", "/soft/broker/([^/]+)",
        [](const HttpRequestInfo& request)
        {
            if (request.path.find(".html") != std::string::npos)
                return HtmlAnswer("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                                  "<title>broker</title></head><body>site</body></html>");
            size_t size = 300000;
            const auto p = request.params.find("size");
            if (p != request.params.end())
                size = static_cast<size_t>(std::strtoul(p->second.c_str(), nullptr, 10));
            HttpAnswer answer{200, BrokerInstallerBytes(size), "application/octet-stream"};
            // Presence alone counts, here and for "cut": "chunked=0" switches it on as well.
            answer.chunked = request.params.count("chunked") > 0;
            if (request.params.count("cut") > 0)
                answer.cutAfter = size / 2;
            return answer;
        });
}

} // namespace testkit
