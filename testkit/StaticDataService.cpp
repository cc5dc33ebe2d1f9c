#include "testkit/StaticDataService.h"

#include "core/Checksum.h"
#include "core/Compress.h"

#include <algorithm>

namespace testkit
{

StaticDataService::StaticDataService(QuoteServer& server, const Market& market)
    : m_market(market), m_packed(PackGoodsTable(market))
{
    m_packedLength = static_cast<uint32_t>(m_packed.size());
    m_crc = m_packed.empty() ? 0
                             : CRC16(reinterpret_cast<const BYTE*>(m_packed.data()),
                                     static_cast<int>(m_packed.size()));
    server.Handle(kGoodsTablePacket, [this](QuoteSession& session, const QuotePacket& request)
                  { AnswerGoodsTable(session, request); });
}

void StaticDataService::AnswerGoodsTable(QuoteSession& session, const QuotePacket& request) const
{
    // A body too short to hold the summary counts as a client that has no list.
    bool current = false;
    if (request.body.size() >= 6)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(request.body.data());
        const uint32_t length =
            p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
        const uint16_t crc = static_cast<uint16_t>(p[4] | (p[5] << 8));
        current = length != 0 && length == m_packedLength && crc == m_crc;
    }
    for (const std::string& body : Chunks(current ? std::string() : m_packed))
        session.Reply(request, body);
}

std::string StaticDataService::GoodsTableEntries(const Market& market)
{
    std::string entries;
    entries.reserve(market.Goods().size() * 12);
    for (const MarketGoods& g : market.Goods())
    {
        BodyWriter w;
        w.I32(static_cast<int32_t>(g.id));
        std::string name = g.name.substr(0, 8);
        name.resize(8, '\0');
        w.Bytes(name);
        entries += w.Data();
    }
    return entries;
}

std::string StaticDataService::PackGoodsTable(const Market& market)
{
    const std::string entries = GoodsTableEntries(market);
    CCompress compress;
    compress.SetInput(entries.data(), static_cast<int>(entries.size()));
    if (!compress.Compress())
        return std::string();
    return std::string(reinterpret_cast<const char*>(compress.GetOutput()),
                       static_cast<size_t>(compress.GetOutputLength()));
}

std::vector<std::string> StaticDataService::Chunks(const std::string& data, size_t chunkSize)
{
    std::vector<std::string> bodies;
    chunkSize = std::clamp<size_t>(chunkSize, 1, kMaxChunk);
    size_t offset = 0;
    do
    {
        const size_t n = std::min(chunkSize, data.size() - offset);
        const bool first = offset == 0;
        const bool last = offset + n == data.size();
        BodyWriter w;
        w.U8(static_cast<uint8_t>((first ? 1 : 0) | (last ? 2 : 0)));
        if (first)
            w.I32(static_cast<int32_t>(data.size()));
        w.I16(static_cast<int16_t>(static_cast<uint16_t>(n)));
        w.Bytes(data.substr(offset, n));
        bodies.push_back(w.Data());
        offset += n;
    } while (offset < data.size());
    return bodies;
}

} // namespace testkit
