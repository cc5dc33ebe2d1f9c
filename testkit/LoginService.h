#pragma once
// LoginService: the quote server's answers to the connection sequence of the terminal: the
// speed test (30201), the load-balance login (30103), the data-server login (21603), the clock
// (21103) and the update check (25803), all from one small configuration that tests change
// while the server runs. The same server plays the load-balance and the data server.
#include "testkit/QuoteServer.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace testkit
{

struct LoginServerConfig
{
    // 30201: the two figures of the speed test (capacity, load).
    int32_t speedCapacity = 1000;
    int32_t speedLoad = 0;

    // 30103: result 1 hands out the data server; anything else refuses.
    uint8_t lbResult = 1;
    std::string dsAddress = "127.0.0.1";
    uint16_t dsPort = 0; // 0: this server's own port
    // The server list that follows (omitted entirely when sendServerList is false).
    struct Server
    {
        std::string name;    // GBK
        std::string address; // GBK
        int16_t extra = 0;
    };
    bool sendServerList = true;
    std::vector<Server> servers;

    // 21603: result 0 admits the user; a nonzero result refuses with the message.
    uint8_t loginResult = 0;
    std::string loginMessage; // GBK
    // Static data versions in the order dividends, fundamentals, block groups, spare.
    int32_t versions[8] = {20240101, 150000, 20240101, 150000, 20240101, 150000, 0, 0};

    // Dates and times (yyyymmdd, hhmmss). kNow takes the market's date or time (the process's
    // clock read as China time, testkit/MarketClock.h) for the server's, and the server's for the
    // trading date and data time; any other value (0 included) is sent as it is. The login reply
    // carries the trading date and data time, the clock all four.
    static constexpr int32_t kNow = -1;
    int32_t serverDate = kNow;
    int32_t serverTime = kNow;
    int32_t tradeDate = kNow;
    int32_t dataTime = kNow;

    // 25803: the newest build and two numbers the client does not use.
    int32_t newestBuild = 0;
    int32_t updateExtra[2] = {0, 0};
};

// One data-server login as it arrived.
struct LoginRecord
{
    std::string user; // GBK
    std::string token;
    int32_t sid = 0;
    int32_t tid = 0;
    bool complete = false; // the body held all four fields
};

class LoginService
{
public:
    // Registers the handlers of the five packets on the server (replacing its built-in clock).
    explicit LoginService(QuoteServer& server, LoginServerConfig config = {});

    void SetConfig(const LoginServerConfig& config);
    LoginServerConfig Config() const;
    std::vector<LoginRecord> Logins() const;

    // The i32 values of the clock reply now (configured values, or the market's time).
    std::vector<int32_t> ClockValues() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
};

} // namespace testkit
