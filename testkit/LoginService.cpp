/*
 * Plays the server's side of the login sequence by registering packet handlers that build their
 * replies from one shared configuration. Each handler takes a copy of the configuration under the
 * lock and writes the reply from that copy, so SetConfig takes effect from the next request on.
 * Data-server logins are also parsed and recorded for Logins. The login reply and the clock get
 * their dates and times from the same resolution step.
 */
#include "testkit/LoginService.h"

#include "testkit/MarketClock.h"

#include "platform/wqc/Buffer.h"

namespace testkit
{

// Held by shared_ptr in the service and in the handlers, so the handlers keep working after the
// LoginService object is gone.
struct LoginService::State
{
    mutable std::mutex lock;
    LoginServerConfig config;
    std::vector<LoginRecord> logins;
    uint16_t ownPort = 0;

    // Returns a copy, so one reply cannot mix old and new settings. The mutex is not recursive: do
    // not call this with the lock held.
    LoginServerConfig Get() const
    {
        std::lock_guard<std::mutex> guard(lock);
        return config;
    }
};

namespace
{

struct DateTime
{
    int32_t serverDate, serverTime, tradeDate, dataTime;
};

DateTime Resolve(const LoginServerConfig& c)
{
    // The market's time: the process's clock read as China time.
    uint32_t date = 0;
    uint32_t time = 0;
    ChinaNow(date, time);
    const int32_t today = static_cast<int32_t>(date);
    const int32_t now = static_cast<int32_t>(time);
    DateTime d;
    const int32_t kNow = LoginServerConfig::kNow;
    // The server's values must be settled first, since the trading date and data time fall back on
    // them. With serverDate 20240105 and the rest kNow, tradeDate is 20240105 too, while both
    // times come from the clock.
    d.serverDate = c.serverDate != kNow ? c.serverDate : today;
    d.serverTime = c.serverTime != kNow ? c.serverTime : now;
    d.tradeDate = c.tradeDate != kNow ? c.tradeDate : d.serverDate;
    d.dataTime = c.dataTime != kNow ? c.dataTime : d.serverTime;
    return d;
}

LoginRecord ParseLogin(const std::string& body)
{
    LoginRecord r;
    CBuffer b;
    b.Write(body.data(), static_cast<UINT>(body.size()));
    try
    {
        const CString user = b.ReadString();
        // Copied by length, so a zero byte inside the text does not cut it short.
        r.user.assign(user.GetString(), static_cast<size_t>(user.GetLength()));
        const CString token = b.ReadString();
        r.token.assign(token.GetString(), static_cast<size_t>(token.GetLength()));
        r.sid = b.ReadInt();
        r.tid = b.ReadInt();
        // Reached only when all four reads succeeded. A short body leaves complete false, and the
        // fields read before the failure are kept in the record.
        r.complete = true;
    }
    catch (int)
    {
    }
    return r;
}

} // namespace

LoginService::LoginService(QuoteServer& server, LoginServerConfig config)
    : m_state(std::make_shared<State>())
{
    m_state->config = std::move(config);
    std::shared_ptr<State> state = m_state;
    QuoteServer* pServer = &server;

    server.Handle(30201,
                  [state](QuoteSession& s, const QuotePacket& p)
                  {
                      const LoginServerConfig c = state->Get();
                      s.Reply(p, BodyWriter().I32(c.speedCapacity).I32(c.speedLoad).Data());
                  });

    server.Handle(30103,
                  [state, pServer](QuoteSession& s, const QuotePacket& p)
                  {
                      const LoginServerConfig c = state->Get();
                      BodyWriter w;
                      w.U8(c.lbResult);
                      if (c.lbResult == 1)
                      {
                          // The server's port is asked for at each request, not when the handler
                          // is registered.
                          const uint16_t port = c.dsPort ? c.dsPort : pServer->Port();
                          // The cast keeps the port's 16 bits: 50000 is written as -15536 and
                          // reads back as 50000 when taken as unsigned.
                          w.String(c.dsAddress).I16(static_cast<int16_t>(port));
                      }
                      if (c.sendServerList)
                      {
                          // An empty list still sends its count of 0, whereas sendServerList false
                          // sends no count at all.
                          w.I16(static_cast<int16_t>(c.servers.size()));
                          for (const LoginServerConfig::Server& e : c.servers)
                              w.String(e.name).String(e.address).I16(e.extra);
                      }
                      s.Reply(p, w.Data());
                  });

    server.Handle(21603,
                  [state](QuoteSession& s, const QuotePacket& p)
                  {
                      const LoginServerConfig c = state->Get();
                      {
                          // The login is recorded before the result is looked at, so refused and
                          // incomplete ones appear in Logins too.
                          std::lock_guard<std::mutex> guard(state->lock);
                          state->logins.push_back(ParseLogin(p.body));
                      }
                      BodyWriter w;
                      w.U8(c.loginResult).String(c.loginMessage);
                      // A refusal ends after the message; the dates and versions follow only for
                      // an admitted user.
                      if (c.loginResult == 0)
                      {
                          const DateTime d = Resolve(c);
                          w.I32(d.tradeDate).I32(d.dataTime);
                          for (int32_t v : c.versions)
                              w.I32(v);
                      }
                      s.Reply(p, w.Data());
                  });

    server.SetClock(
        [state]
        {
            // Resolved at every call, so values left at kNow advance with the clock.
            const DateTime d = Resolve(state->Get());
            return std::vector<int32_t>{d.serverDate, d.serverTime, d.tradeDate, d.dataTime};
        });

    server.Handle(
        25803,
        [state](QuoteSession& s, const QuotePacket& p)
        {
            const LoginServerConfig c = state->Get();
            s.Reply(
                p,
                BodyWriter().I32(c.newestBuild).I32(c.updateExtra[0]).I32(c.updateExtra[1]).Data());
        });
}

void LoginService::SetConfig(const LoginServerConfig& config)
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    m_state->config = config;
}

LoginServerConfig LoginService::Config() const
{
    return m_state->Get();
}

std::vector<LoginRecord> LoginService::Logins() const
{
    std::lock_guard<std::mutex> guard(m_state->lock);
    return m_state->logins;
}

std::vector<int32_t> LoginService::ClockValues() const
{
    // The same four values in the same order as the function given to SetClock; the two must be
    // changed together.
    const DateTime d = Resolve(m_state->Get());
    return {d.serverDate, d.serverTime, d.tradeDate, d.dataTime};
}

} // namespace testkit
