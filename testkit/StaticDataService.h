#pragma once
// StaticDataService: the quote server's answer to the goods-table download (21301) from a
// synthetic market. The request carries the packed length and CRC-16 of the list the client
// holds; when they match the server's list the answer is one chunk announcing 0 bytes (nothing
// to download), otherwise the LZHUF-packed list of 12-byte entries (i32 goods id, 8-byte GBK
// name) in chunks of at most 65535 bytes: u8 flags (bit 0 first, bit 1 last), on the first
// chunk u32 total, then u16 length and the bytes.
#include "testkit/Market.h"
#include "testkit/QuoteServer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testkit
{

class StaticDataService
{
public:
    static constexpr uint16_t kGoodsTablePacket = 21301;
    static constexpr size_t kMaxChunk = 65535;

    // Registers the handler on the server; the market must outlive the server's use of it.
    StaticDataService(QuoteServer& server, const Market& market);
    StaticDataService(const StaticDataService&) = delete;
    StaticDataService& operator=(const StaticDataService&) = delete;

    // The handler itself (called on the server's thread).
    void AnswerGoodsTable(QuoteSession& session, const QuotePacket& request) const;

    // The unpacked list: 12 bytes per goods in id order.
    static std::string GoodsTableEntries(const Market& market);
    // The entries packed as the client packs its own list (empty when packing fails).
    static std::string PackGoodsTable(const Market& market);
    // The reply bodies that carry data (an empty string: one chunk announcing 0 bytes).
    static std::vector<std::string> Chunks(const std::string& data, size_t chunkSize = kMaxChunk);

private:
    const Market& m_market;
    std::string m_packed;
    uint32_t m_packedLength = 0;
    uint16_t m_crc = 0;
};

} // namespace testkit
