/*
 * Answers the screening distribution request with one record per category that has at least one
 * value among the market's A shares. The values are gathered per category, counted into equal
 * buckets between their lowest and highest, and written as little-endian integers. The records are
 * worked out anew for each request unless a replacement body is set; a mutex guards that body,
 * which may change while requests are served.
 */
#include "testkit/ScreeningService.h"

#include "testkit/ScreeningRules.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace testkit
{

namespace
{

// Writes the low byte first. The cast to unsigned keeps a negative value's two's complement, so -2
// in 2 bytes gives FE FF; bits beyond the given width are dropped.
void PutLE(std::string& out, int64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((static_cast<uint64_t>(value) >> (8 * i)) & 0xFF));
}

ScreeningDistribution Spread(int16_t id, const std::vector<int32_t>& values)
{
    ScreeningDistribution record;
    record.id = id;
    record.counts.assign(ScreeningService::kBuckets, 0);
    if (values.empty())
        return record;
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    record.low = *lo;
    record.high = *hi;
    const double width = static_cast<double>(record.high) - record.low;
    for (int32_t v : values)
    {
        // With low 0 and high 10, the value 5 gives 5 / 10 * 20 = bucket 10. The high end itself
        // gives 20, one past the last bucket, so the clamp puts it in 19. Equal values have no
        // width and land in bucket 0.
        int bucket =
            width > 0 ? static_cast<int>((v - record.low) / width * ScreeningService::kBuckets) : 0;
        bucket = std::clamp(bucket, 0, ScreeningService::kBuckets - 1);
        // A full count stays at the largest int16 instead of wrapping to a negative number.
        if (record.counts[static_cast<size_t>(bucket)] < INT16_MAX)
            ++record.counts[static_cast<size_t>(bucket)];
    }
    return record;
}

} // namespace

ScreeningService::ScreeningService(QuoteServer& server, const Market& market) : m_market(market)
{
    server.Handle(kDistributionPacket, [this](QuoteSession& session, const QuotePacket& request)
                  { AnswerDistribution(session, request); });
}

void ScreeningService::SetReplyBody(std::optional<std::string> body)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_body = std::move(body);
}

std::vector<ScreeningDistribution> ScreeningService::Distributions() const
{
    // The map's order gives the records their ascending ids; a category without any value gets no
    // record.
    std::map<int16_t, std::vector<int32_t>> values;
    for (const MarketGoods& g : m_market.Goods())
    {
        if (g.cls != GoodsClass::AShare)
            continue;
        for (int16_t id = 1; id <= 18; ++id)
        {
            int32_t value = 0;
            if (ScreeningValue(m_market, g, id, value))
                values[id].push_back(value);
        }
    }
    std::vector<ScreeningDistribution> records;
    for (const auto& [id, list] : values)
        records.push_back(Spread(id, list));
    return records;
}

std::string ScreeningService::DistributionBody(const std::vector<ScreeningDistribution>& records,
                                               int nCounts)
{
    std::string body;
    PutLE(body, 0, 4);
    PutLE(body, static_cast<int64_t>(records.size()), 2);
    PutLE(body, nCounts, 2);
    for (const ScreeningDistribution& r : records)
    {
        PutLE(body, r.id, 2);
        PutLE(body, r.low, 4);
        PutLE(body, r.high, 4);
        for (int i = 0; i < nCounts; ++i)
            PutLE(body,
                  i < static_cast<int>(r.counts.size()) ? r.counts[static_cast<size_t>(i)] : 0, 2);
    }
    return body;
}

void ScreeningService::AnswerDistribution(QuoteSession& session, const QuotePacket& request) const
{
    std::optional<std::string> body;
    {
        // The body is copied under the lock, so that computing and sending the reply do not hold
        // it.
        std::lock_guard<std::mutex> lock(m_lock);
        body = m_body;
    }
    session.Reply(request, body ? *body : DistributionBody(Distributions()));
}

} // namespace testkit
