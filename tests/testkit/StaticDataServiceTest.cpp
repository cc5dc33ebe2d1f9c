/*
 * Drives the goods table service with hand-built requests and checks the bytes it answers with. A
 * request names the length and CRC16 of the packed list the client holds, and the session keeps
 * each reply body. ReadChunks joins those bodies into one download, which the tests unpack record
 * by record or compare with the source data. Framing errors end up in its ok flag, so each test
 * looks at that before trusting the rest.
 */
#include "core/text/Checksum.h"
#include "core/text/Compress.h"
#include "platform/wqc/Buffer.h"
#include "testkit/StaticDataService.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using testkit::Market;
using testkit::QuotePacket;
using testkit::StaticDataService;

namespace
{

// Keeps what a handler answers.
class RecordingSession : public testkit::QuoteSession
{
public:
    void Reply(const QuotePacket&, const std::string& body) override { replies.push_back(body); }
    void Subscribe(const QuotePacket&) override {}
    void SendRaw(const std::string&) override {}
    void Close() override {}
    void CloseAfterWrites() override {}

    std::vector<std::string> replies;
};

// The chunks read back as the terminal reads them: total and the joined bytes.
struct Download
{
    bool ok = true;
    uint32_t total = 0;
    std::string data;
    int chunks = 0;
};

Download ReadChunks(const std::vector<std::string>& replies)
{
    Download d;
    for (size_t i = 0; i < replies.size(); ++i)
    {
        CBuffer buf;
        buf.Write(replies[i].data(), static_cast<UINT>(replies[i].size()));
        try
        {
            const BYTE flags = buf.ReadByte();
            // Bit 0 must be set on the first reply and no other, bit 1 on the last and no other. A
            // single reply therefore carries both.
            if (((flags & 1) != 0) != (i == 0) || ((flags & 2) != 0) != (i + 1 == replies.size()))
                d.ok = false;
            // The total travels in the first chunk alone, so its header is 1 + 4 + 2 bytes and a
            // later one 1 + 2.
            if (flags & 1)
                d.total = buf.ReadDWord();
            const WORD n = buf.ReadWord();
            std::string bytes(n, '\0');
            if (n)
                buf.Read(bytes.data(), n);
            d.data += bytes;
            // Bytes left behind the announced count are an error too. The flag is only ever
            // cleared, so a good later chunk cannot hide a bad one.
            d.ok = d.ok && buf.GetBufferLen() == 0;
            ++d.chunks;
        }
        catch (int)
        {
            // A read that throws spoils the result but not the loop, and such a chunk is not
            // counted.
            d.ok = false;
        }
    }
    return d;
}

QuotePacket Request(uint32_t length, uint16_t crc)
{
    QuotePacket p;
    p.packetId = StaticDataService::kGoodsTablePacket;
    testkit::BodyWriter w;
    // The casts keep the bit pattern: a checksum above 0x7FFF turns negative, yet the same 16 bits
    // are written.
    w.I32(static_cast<int32_t>(length)).I16(static_cast<int16_t>(crc));
    p.body = w.Data();
    return p;
}

} // namespace

TEST(StaticDataService, GoodsTableDownloadUnpacksToEveryGoodsWithItsName)
{
    const Market market(3, 20251110);
    testkit::QuoteServer server;
    const StaticDataService service(server, market);
    // An empty local list, and a body too short to hold a summary, both download.
    for (const std::string& body : {Request(0, 0).body, std::string("\x01\x02", 2)})
    {
        QuotePacket request = Request(0, 0);
        request.body = body;
        RecordingSession session;
        service.AnswerGoodsTable(session, request);
        const Download d = ReadChunks(session.replies);
        ASSERT_TRUE(d.ok);
        ASSERT_EQ(d.total, d.data.size());
        CCompress unpack;
        unpack.SetInput(d.data.data(), static_cast<int>(d.data.size()));
        ASSERT_EQ(unpack.Decompress(), 1);
        // A record is 12 bytes: a 4-byte id, then 8 bytes of name. A name that fills all 8 has no
        // terminator, hence strnlen below.
        ASSERT_EQ(unpack.GetOutputLength(), static_cast<int>(market.Goods().size() * 12));
        const BYTE* p = unpack.GetOutput();
        for (const testkit::MarketGoods& g : market.Goods())
        {
            DWORD id = 0;
            std::memcpy(&id, p, 4);
            EXPECT_EQ(id, g.id);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(p + 4),
                                  strnlen(reinterpret_cast<const char*>(p + 4), 8)),
                      g.name);
            p += 12;
        }
    }
}

TEST(StaticDataService, AClientHoldingTheSameListIsToldThereIsNothingToDownload)
{
    const Market market(3, 20251110);
    testkit::QuoteServer server;
    const StaticDataService service(server, market);
    const std::string packed = StaticDataService::PackGoodsTable(market);
    // The checksum covers the packed bytes, not the unpacked records.
    const WORD crc =
        CRC16(reinterpret_cast<const BYTE*>(packed.data()), static_cast<int>(packed.size()));

    RecordingSession same;
    service.AnswerGoodsTable(same, Request(static_cast<uint32_t>(packed.size()), crc));
    const Download d = ReadChunks(same.replies);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.chunks, 1);
    EXPECT_EQ(d.total, 0u);

    // Another market's list (or a damaged checksum) is not current.
    RecordingSession other;
    // The length still matches here, so the one flipped checksum bit alone must cause the full
    // download.
    service.AnswerGoodsTable(other, Request(static_cast<uint32_t>(packed.size()), crc ^ 1));
    EXPECT_EQ(ReadChunks(other.replies).total, packed.size());
}

TEST(StaticDataService, LongDataIsCutIntoChunksMarkedFirstAndLast)
{
    std::string data(150000, '\0');
    // The pattern repeats every 256 bytes and 65535 is no multiple of that, so swapped chunks
    // would show. A WORD length allows 65535 bytes a chunk, so 150000 bytes need three.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    const std::vector<std::string> bodies = StaticDataService::Chunks(data);
    ASSERT_EQ(bodies.size(), 3u);
    const Download d = ReadChunks(bodies);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.total, data.size());
    EXPECT_EQ(d.data, data);
    // Exactly one full chunk.
    EXPECT_EQ(StaticDataService::Chunks(std::string(65535, 'x')).size(), 1u);
}
