// The HTTP service's store preload: what a scenario gives the test kit's cloud stores before the
// terminal starts (a user's watchlist and alarms).
#include "testkit/CloudPages.h"
#include "testkit/HttpService.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

TEST(StorePreloadTest, LinesBecomeKeysAndValues)
{
    testkit::KeyValueStore store;
    std::string error;
    const std::string alert = testkit::StockServiceKey("alice", "alert/sh600000");
    const std::string text = "# alice's watchlist and an alarm\r\n"
                             "\n" +
                             testkit::StockServiceKey("alice", "list") +
                             "\tsh600000|sz000001|\r\n" + alert +
                             "\t0~0.00~1~1.00~0~0.00~0~0~0\n"
                             "empty/value\t\n"
                             "tab/in/value\ta\tb";
    ASSERT_TRUE(testkit::LoadStorePreload(store, text, error)) << error;
    EXPECT_EQ(store.Get(testkit::StockServiceKey("alice", "list")), "sh600000|sz000001|");
    EXPECT_EQ(store.Get(alert), "0~0.00~1~1.00~0~0.00~0~0~0");
    EXPECT_EQ(store.Get("empty/value"), "");
    EXPECT_EQ(store.Get("tab/in/value"), "a\tb");
    EXPECT_EQ(store.All().size(), 4u);
}

// A damaged preload stores nothing at all, so a scenario never runs on half its data.
TEST(StorePreloadTest, ABadLineRefusesTheWholeText)
{
    struct
    {
        const char* text;
        const char* error;
    } const cases[] = {
        {"good\tvalue\nno tab here\n", "line 2: no tab between key and value"},
        {"good\tvalue\n\n\tvalue without key\n", "line 3: empty key"},
    };
    for (const auto& c : cases)
    {
        testkit::KeyValueStore store;
        store.Put("kept", "before");
        std::string error;
        EXPECT_FALSE(testkit::LoadStorePreload(store, c.text, error)) << c.text;
        EXPECT_EQ(error, c.error);
        EXPECT_FALSE(store.Get("good").has_value());
        EXPECT_EQ(store.Get("kept"), "before");
    }
}

} // namespace
