#pragma once
// StaticDataService: the quote server's answers to the static downloads from a synthetic
// market, every list packed with the program's own CCompress and cut into chunks:
//
// - 21301, the goods table. The request carries the packed length and CRC-16 of the list the
//   client holds; when they match the server's list the answer is one chunk announcing 0 bytes
//   (nothing to download), otherwise the LZHUF-packed list of 12-byte entries (i32 goods id,
//   8-byte GBK name) in chunks of at most 65535 bytes: u8 flags (bit 0 first, bit 1 last), on
//   the first chunk u32 total, then u16 length and the bytes.
// - 21420, the version-paired downloads (u8 type, the client's pair): type 1 dividends
//   (56-byte records), 2 fundamentals (168-byte records), 5 the blocks as group lists, 12 the
//   block names, 15 the diagnosis industry map. A client pair equal to the server's (type 15:
//   its first value; type 12 always answers) gets total 0; the chunks are those of 21301 with
//   the server's pair (two i32) after the total.
// - 26601, the update package set with SetUpdatePackage: u8 flags (bit 1 first, bit 2 last);
//   first chunk i32 date, i32 time, i32 total, 16-byte MD5; i32 length and bytes. No package:
//   total 0. A client that already holds the package (size and MD5) gets flags 5 and an empty
//   chunk. The bytes are served as given: UpdateSigner signs them as the publisher does.
#include "testkit/Market.h"
#include "testkit/QuoteServer.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace testkit
{

// The server's version pairs of the 21420 downloads; the pairs of the login reply's defaults.
struct StaticVersions
{
    int32_t fhsp[2] = {20240101, 150000};
    int32_t jbm[2] = {20240101, 150000};
    int32_t group[2] = {20240101, 150000};
    int32_t doctorHY = 20240101;
};

struct UpdatePackage
{
    std::string bytes;        // the signed package as served; empty: no package (total 0)
    int32_t date = 0;         // yyyymmdd
    int32_t time = 0;         // hhmmss
    bool wrongDigest = false; // announce a digest the bytes do not have
};

class StaticDataService
{
public:
    static constexpr uint16_t kGoodsTablePacket = 21301;
    static constexpr uint16_t kStaticPacket = 21420;
    static constexpr uint16_t kUpdatePacket = 26601;
    static constexpr size_t kMaxChunk = 65535;
    static constexpr size_t kMaxUpdateChunk = 65536;

    // Registers the handler on the server; the market must outlive the server's use of it.
    StaticDataService(QuoteServer& server, const Market& market);
    StaticDataService(const StaticDataService&) = delete;
    StaticDataService& operator=(const StaticDataService&) = delete;

    // The handlers (called on the server's thread).
    void AnswerGoodsTable(QuoteSession& session, const QuotePacket& request) const;
    void AnswerStatic(QuoteSession& session, const QuotePacket& request);
    void AnswerUpdate(QuoteSession& session, const QuotePacket& request) const;

    // Settings (any thread).
    void SetVersions(const StaticVersions& versions);
    StaticVersions Versions() const;
    // Chunk size of the 21420 and 26601 answers (tests cut small lists into several).
    void SetChunkSize(size_t chunkSize);
    void SetUpdatePackage(const UpdatePackage& package);

    // The unpacked contents of the 21420 types.
    static std::string DividendRecords(const Market& market);
    static std::string FundamentalRecords(const Market& market);
    static std::string BlockContent(const Market& market);
    static std::string BlockNames(const Market& market);
    static std::string DoctorIndustries(const Market& market, int32_t version);
    // Bytes packed by CCompress (empty when packing fails or there is nothing).
    static std::string Pack(const std::string& data);
    // The 21420 reply bodies of packed data with the server's pair.
    static std::vector<std::string> StaticChunks(const std::string& packed, int32_t version1,
                                                 int32_t version2, size_t chunkSize);

    // The unpacked list: 12 bytes per goods in id order.
    static std::string GoodsTableEntries(const Market& market);
    // The entries packed as the client packs its own list (empty when packing fails).
    static std::string PackGoodsTable(const Market& market);
    // The reply bodies that carry data (an empty string: one chunk announcing 0 bytes).
    static std::vector<std::string> Chunks(const std::string& data, size_t chunkSize = kMaxChunk);

private:
    // The packed content of a 21420 type, made on first use.
    const std::string& PackedContent(int type);

    const Market& m_market;
    std::string m_packed;
    uint32_t m_packedLength = 0;
    uint16_t m_crc = 0;

    mutable std::mutex m_lock;
    StaticVersions m_versions;
    size_t m_chunkSize = kMaxChunk;
    UpdatePackage m_update;
    std::map<int, std::string> m_contents;
};

} // namespace testkit
