#pragma once
// Small helpers shared by the quote server's market services.
#include "testkit/QuoteServer.h"

#include "core/goods/Goods.h"

#include <cstdint>
#include <string>
#include <utility>

namespace testkit
{

// A kept request: the session it came on and its tag, which is unique on that connection only.
using SubscriptionKey = std::pair<const void*, uint32_t>;

inline SubscriptionKey KeyOf(const QuoteSession& session, const QuotePacket& request)
{
    return {&session, request.tag};
}

// The little-endian u32 at a request body's offset; 0 when the body is shorter.
inline uint32_t U32At(const std::string& body, size_t at)
{
    if (body.size() < at + 4)
        return 0;
    return static_cast<uint8_t>(body[at]) | static_cast<uint8_t>(body[at + 1]) << 8 |
           static_cast<uint8_t>(body[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(body[at + 3])) << 24;
}

inline int32_t I32At(const std::string& body, size_t at)
{
    return static_cast<int32_t>(U32At(body, at));
}

// A goods record of the id, for its market and price factor.
inline void MakeGoods(uint32_t id, CGoods& goods)
{
    goods.m_cMarket = static_cast<signed char>(id / 1000000);
    goods.m_dwCode = id % 1000000;
}

} // namespace testkit
