#pragma once
// SeriesService: the quote server's answers to the intraday series requests, made from a
// synthetic Market with the test kit's minute encoders:
//
//   22829 today's minutes: goods id (u32), date (u32), the minutes so far as a minute stream;
//         the request is kept, and PushMinutes sends each kept request what formed since
//   26129 one past day: goods id, date, head prices and minutes of that day
//   26229 several past days: the number of past days there are, then one reply per day, the
//         newest first, as many as asked for
//   26801 bars: day bars of the market's history, or one-, five- or thirty-minute bars, by the
//         period asked for, of as many trading days as the program's bar file of the kind keeps:
//         the minute days' made of their minutes, the days before made of minutes made up from
//         their day bars. When the client's summary of its cached bars
//         (count, first and last key, byte sum) agrees with the server's bars, only the newer
//         bars travel; otherwise the head's drop key empties what the client holds and every bar
//         travels. The request is kept, and PushBars sends each kept request today's bars again
//
// Unknown goods get today's minutes and past days without minutes.
#include "core/series/DayRecord.h"
#include "testkit/Market.h"
#include "testkit/QuoteServer.h"
#include "testkit/ServiceSupport.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

namespace testkit
{

class SeriesService
{
public:
    static constexpr uint16_t kMinutePacket = 22829;
    static constexpr uint16_t kHisMinutePacket = 26129;
    static constexpr uint16_t kMultiHisMinutePacket = 26229;
    static constexpr uint16_t kBarPacket = 26801;

    // Registers the handlers; the market must outlive the server's use of them.
    SeriesService(QuoteServer& server, const Market& market);
    SeriesService(const SeriesService&) = delete;
    SeriesService& operator=(const SeriesService&) = delete;

    // Sends every kept minute request the minutes from its last one on (the minute that was
    // still forming is sent again); returns how many requests were reached.
    int PushMinutes();

    // The body of a minute reply of a goods with its minutes from index nFrom on, for tests
    // that feed replies of their own.
    std::string MinuteReply(uint32_t goodsId, size_t nFrom, bool bReplace, size_t* pnCount) const;
    std::string HisMinuteReply(uint32_t goodsId, uint32_t date) const;
    // One day of several; withTotal puts the number of past days in front.
    std::string MultiHisDayReply(uint32_t goodsId, uint32_t date, bool withTotal) const;
    // The past minute days, newest first; at most as many as the limit (0: no limit).
    std::vector<DWORD> PastDays() const;
    // The server holds no more than the newest nDays past days from now on (0: all of them).
    void LimitPastDays(size_t nDays) { m_nPastDayLimit = nDays; }

    // The body of a bar reply to a bar request body (see above); withHead puts the head (total,
    // drop key) in front. Empty when the request is too short.
    std::string BarReply(const std::string& request, bool withHead) const;
    // The market's raw bars of a goods for a bar kind (1 day, 2 one-minute, 3 five-minute, 4
    // thirty-minute): volumes in hands, amounts in yuan.
    std::vector<CDay> Bars(uint32_t goodsId, int kind) const;
    // Sends every kept bar request its bars of the trading date again (no head); returns how
    // many requests were reached.
    int PushBars();

private:
    QuoteServer& m_server;
    const Market& m_market;
    std::mutex m_lock;
    std::map<SubscriptionKey, size_t> m_sent; // a kept minute request -> minutes it has
    std::atomic<size_t> m_nPastDayLimit{0};
};

} // namespace testkit
