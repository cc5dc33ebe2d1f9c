// Routes of the test kit's HTTP service that share a path, and the article bodies the news
// lists point to, asked of the service as scripts/run puts it together.
#include "testkit/HttpService.h"
#include "testkit/LoginPages.h"
#include "testkit/NewsPages.h"
#include "tests/testkit/HttpGetSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

namespace
{

using Reply = testsupport::HttpGetReply;

// A GET on the service at 127.0.0.1:port; status 0 when no answer could be read.
Reply Get(uint16_t port, const std::string& target)
{
    return testsupport::HttpGet(port, target);
}

std::string FormEncode(const std::string& text)
{
    std::string out;
    for (unsigned char c : text)
    {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.')
            out += static_cast<char>(c);
        else
        {
            char sz[4];
            std::snprintf(sz, sizeof(sz), "%%%02X", c);
            out += sz;
        }
    }
    return out;
}

} // namespace

// The first route of a path that answers other than 404 answers; a 404 goes on to the next.
TEST(HttpRoutesTest, RoutesOfOnePathAreAskedInTurnUntilOneKnowsTheRequest)
{
    testkit::HttpService http;
    http.Route("GET", "/shared/",
               [](const testkit::HttpRequestInfo& r)
               {
                   return r.params.count("first") ? testkit::HttpAnswer{200, "first"}
                                                  : testkit::HttpAnswer{404, "not mine"};
               });
    http.Route("GET", "/shared/",
               [](const testkit::HttpRequestInfo& r)
               {
                   return r.params.count("second") ? testkit::HttpAnswer{200, "second"}
                                                   : testkit::HttpAnswer{404, "nobody's"};
               });
    ASSERT_TRUE(http.Start());
    struct Case
    {
        const char* target;
        int status;
        const char* body;
    } const cases[] = {
        {"/shared/?first=1", 200, "first"},
        {"/shared/?second=1", 200, "second"},
        {"/shared/?first=1&second=1", 200, "first"},
        {"/shared/?third=1", 404, "nobody's"},
    };
    for (const Case& c : cases)
    {
        const Reply reply = Get(http.Port(), c.target);
        EXPECT_EQ(reply.status, c.status) << c.target;
        EXPECT_EQ(reply.body, c.body) << c.target;
    }
    http.Stop();
}

// Every article a web news list points to by address is served, with the user pages that share
// the partner's path registered first, as the service's program registers them.
TEST(HttpRoutesTest, EveryArticleTheNewsListsPointToIsServedBesideTheUserPages)
{
    testkit::HttpService http;
    testkit::AddLoginPages(http);
    testkit::AddNewsPages(http);
    ASSERT_TRUE(http.Start());
    static const std::regex kAddress("http://stocknews\\.vexo\\.com/[^\"']+");
    int nArticles = 0;
    for (const char* list :
         {"/index.php?q=sh600000,sz000001&modid=1", "/more.php?q=sh600000&page=1"})
    {
        const Reply reply = Get(http.Port(), list);
        ASSERT_EQ(reply.status, 200) << list;
        for (auto it = std::sregex_iterator(reply.body.begin(), reply.body.end(), kAddress);
             it != std::sregex_iterator(); ++it)
        {
            const std::string address = it->str();
            const Reply article =
                Get(http.Port(),
                    "/Quonk/?_c=news&_a=getNewsByUrl&q=" + FormEncode(address) + "&fmt=xml&time=1");
            EXPECT_EQ(article.status, 200) << address;
            EXPECT_NE(article.body.find("<content>"), std::string::npos) << address;
            EXPECT_EQ(article.body.find("<content></content>"), std::string::npos) << address;
            ++nArticles;
        }
    }
    EXPECT_GE(nArticles, 6);
    // The user pages still answer under the same path.
    EXPECT_EQ(Get(http.Port(), "/Quonk/?_c=user&_a=getUserInfo").status, 200);
    EXPECT_EQ(Get(http.Port(), "/Quonk/?_c=nothing").status, 404);
    http.Stop();
}
