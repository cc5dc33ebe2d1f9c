#pragma once
// ScreeningService: the quote server's answer to the screening distribution request 34001
// from a synthetic market. The request body is i32 0, i16 0, i16 110; the reply is i32 0, i16
// n, i16 m (kBuckets), then per category {i16 id, i32 low, i32 high, m i16 counts}: the value
// range of the market's A shares in the category's stored unit and how many fall in each of m
// equal parts of it (the last part takes the high end). The categories are the six diagnosis
// dimensions (ids 1-6, scores 0-10 as DoctorService gives them), the capital structure (7
// total and 8 float shares in 10 000 shares, 9 and 10 their values in 10 000 yuan), the
// valuation (11 price-earnings and 12 price-book ratios x 100, 13 return on equity in
// hundredths of a percent, 14 earnings a share in millionths of a yuan) and the day's trading
// (15 price in thousandths of a yuan, 16 change, 17 turnover and 18 volume ratio x 100).
// Tests may replace the reply body.
#include "testkit/Market.h"
#include "testkit/QuoteServer.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace testkit
{

struct ScreeningDistribution
{
    int16_t id = 0;
    int32_t low = 0;
    int32_t high = 0;
    std::vector<int16_t> counts;
};

class ScreeningService
{
public:
    static constexpr uint16_t kDistributionPacket = 34001;
    static constexpr int kBuckets = 20;

    ScreeningService(QuoteServer& server, const Market& market);
    ScreeningService(const ScreeningService&) = delete;
    ScreeningService& operator=(const ScreeningService&) = delete;

    void AnswerDistribution(QuoteSession& session, const QuotePacket& request) const;

    // The market's distributions, ascending id (computed at the clock).
    std::vector<ScreeningDistribution> Distributions() const;
    // The reply body of the distributions.
    static std::string DistributionBody(const std::vector<ScreeningDistribution>& records,
                                        int nCounts = kBuckets);
    // Serves this body from now on instead of the market's (nullopt: the market's again).
    void SetReplyBody(std::optional<std::string> body);

private:
    const Market& m_market;
    mutable std::mutex m_lock;
    std::optional<std::string> m_body;
};

} // namespace testkit
