/*
 * Answers three request packets of the quote server from one market: a packed goods table,
 * version-checked lists and an update package. The constructor packs the goods table once and
 * registers the handlers; those fields stay fixed afterwards, so that answer takes no lock. The
 * version-checked lists are built by the static record functions on first request, packed, and
 * cached in m_contents. Chunks frames the first two kinds of reply, and StaticChunks adds the
 * version pair to its result. Versions, chunk size, package and cache are shared with the setters
 * under m_lock, which the handlers release before replying.
 */
#include "testkit/StaticDataService.h"

#include "core/text/Checksum.h"
#include "core/text/Compress.h"
#include "core/goods/FHSP.h"
#include "core/goods/GoodsID.h"
#include "testkit/ServiceSupport.h"
#include "core/goods/GoodsJBM.h"
#include "platform/sigil/MD5Coder.h"
#include "platform/wqc/Buffer.h"

#include <algorithm>

namespace testkit
{

// The handlers capture this, so the object must stay alive for as long as the server can call
// them.
StaticDataService::StaticDataService(QuoteServer& server, const Market& market)
    : m_market(market), m_packed(PackGoodsTable(market))
{
    // Length and CRC describe the packed bytes, not the 12-byte entries, so a client matches only
    // if it holds the same packed form. An empty table leaves both at 0.
    m_packedLength = static_cast<uint32_t>(m_packed.size());
    m_crc = m_packed.empty() ? 0
                             : CRC16(reinterpret_cast<const BYTE*>(m_packed.data()),
                                     static_cast<int>(m_packed.size()));
    // Registration comes last, after the fields that the handlers read are set.
    server.Handle(kGoodsTablePacket, [this](QuoteSession& session, const QuotePacket& request)
                  { AnswerGoodsTable(session, request); });
    server.Handle(kStaticPacket, [this](QuoteSession& session, const QuotePacket& request)
                  { AnswerStatic(session, request); });
    server.Handle(kUpdatePacket, [this](QuoteSession& session, const QuotePacket& request)
                  { AnswerUpdate(session, request); });
}

void StaticDataService::AnswerGoodsTable(QuoteSession& session, const QuotePacket& request) const
{
    // A body too short to hold the summary counts as a client that has no list.
    bool current = false;
    // Six bytes are a u32 length followed by a u16 CRC, both low byte first: 10 27 00 00 reads as
    // 10000.
    if (request.body.size() >= 6)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(request.body.data());
        // The top byte is widened to unsigned before the shift, because a value of 0x80 or more
        // shifted by 24 would not fit a signed int.
        const uint32_t length =
            p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
        const uint16_t crc = static_cast<uint16_t>(p[4] | (p[5] << 8));
        // A length of 0 never counts as current, even when the server's own table is empty and the
        // numbers agree.
        current = length != 0 && length == m_packedLength && crc == m_crc;
    }
    for (const std::string& body : Chunks(current ? std::string() : m_packed))
        session.Reply(request, body);
}

std::string StaticDataService::GoodsTableEntries(const Market& market)
{
    std::string entries;
    // Each entry takes 12 bytes: 4 for the id and 8 for the name.
    entries.reserve(market.Goods().size() * 12);
    for (const MarketGoods& g : market.Goods())
    {
        BodyWriter w;
        w.I32(static_cast<int32_t>(g.id));
        // The cut counts bytes, not characters. "ABC" gets five zero bytes, while a name of 8
        // bytes or more fills the field and has no terminator.
        std::string name = g.name.substr(0, 8);
        name.resize(8, '\0');
        w.Bytes(name);
        entries += w.Data();
    }
    return entries;
}

// Runs from the constructor's initialiser list before the other members are set up, so it works on
// its argument alone.
std::string StaticDataService::PackGoodsTable(const Market& market)
{
    const std::string entries = GoodsTableEntries(market);
    CCompress compress;
    compress.SetInput(entries.data(), static_cast<int>(entries.size()));
    if (!compress.Compress())
        return std::string();
    // The length is passed explicitly because packed data can contain zero bytes.
    return std::string(reinterpret_cast<const char*>(compress.GetOutput()),
                       static_cast<size_t>(compress.GetOutputLength()));
}

// Cuts data into framed bodies. 150000 bytes at the default size give 65535, 65535 and 18930 bytes
// with flags 1, 0 and 2; only the first body carries the total.
std::vector<std::string> StaticDataService::Chunks(const std::string& data, size_t chunkSize)
{
    std::vector<std::string> bodies;
    // The lower limit keeps offset moving, since a size of 0 would loop forever. The upper limit
    // keeps each length within the u16 field.
    chunkSize = std::clamp<size_t>(chunkSize, 1, kMaxChunk);
    size_t offset = 0;
    // The test comes after the body so that empty data still gives one chunk, with flags 3, total
    // 0 and length 0. Callers rely on at least one body.
    do
    {
        const size_t n = std::min(chunkSize, data.size() - offset);
        const bool first = offset == 0;
        const bool last = offset + n == data.size();
        BodyWriter w;
        w.U8(static_cast<uint8_t>((first ? 1 : 0) | (last ? 2 : 0)));
        if (first)
            w.I32(static_cast<int32_t>(data.size()));
        // Lengths above 32767 do not fit a positive int16_t, so the casts carry the bit pattern:
        // 65535 goes out as FF FF.
        w.I16(static_cast<int16_t>(static_cast<uint16_t>(n)));
        w.Bytes(data.substr(offset, n));
        bodies.push_back(w.Data());
        offset += n;
    } while (offset < data.size());
    return bodies;
}

// ---------------------------------------------------------------------------------------------
// 21420

namespace
{

// Lays the value out low byte first: 258 becomes 02 01 and six zeros. Shifting the unsigned form
// makes negative values come out as two's complement, so -1 gives eight FF bytes.
std::string I64(int64_t v)
{
    std::string out(8, '\0');
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF);
    return out;
}

} // namespace

// All pairs change under one lock, so AnswerStatic never compares a client with a half-replaced
// set.
void StaticDataService::SetVersions(const StaticVersions& versions)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_versions = versions;
}

StaticVersions StaticDataService::Versions() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_versions;
}

// The value is stored as given and limited where it is used: Chunks allows up to 65535 bytes,
// AnswerUpdate up to 65536. The goods table always uses the default size.
void StaticDataService::SetChunkSize(size_t chunkSize)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_chunkSize = chunkSize;
}

// AnswerUpdate works on its own copy, so a replacement affects later requests and not one already
// being answered.
void StaticDataService::SetUpdatePackage(const UpdatePackage& package)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_update = package;
}

std::string StaticDataService::DividendRecords(const Market& market)
{
    std::string records;
    for (const MarketGoods& g : market.Goods())
    {
        // Only A shares contribute records; one without dividends adds nothing.
        if (g.cls != GoodsClass::AShare)
            continue;
        for (const CFHSP& f : market.Dividends(g.id))
        {
            // The record is 56 bytes: two i32, four i64, then three i32 and a closing zero i32, or
            // 8 + 32 + 12 + 4.
            BodyWriter w;
            w.I32(static_cast<int32_t>(f.m_dwGoodsID)).I32(static_cast<int32_t>(f.m_dwDate));
            w.Bytes(I64(f.m_nCash)).Bytes(I64(f.m_nBonus)).Bytes(I64(f.m_nCapital));
            w.Bytes(I64(f.m_nRights));
            w.I32(static_cast<int32_t>(f.m_dwRightsPrice));
            w.I32(static_cast<int32_t>(f.m_dwValue1)).I32(static_cast<int32_t>(f.m_dwValue2));
            w.I32(0);
            records += w.Data();
        }
    }
    return records;
}

std::string StaticDataService::FundamentalRecords(const Market& market)
{
    CBuffer buf;
    for (const MarketGoods& g : market.Goods())
    {
        // Cleared for each goods so that no value carries over from the previous one. Goods for
        // which Fundamentals returns false get no record at all.
        CGoodsJBM jbm = {};
        if (market.Fundamentals(g.id, jbm))
            jbm.Write(buf);
    }
    return std::string(reinterpret_cast<const char*>(buf.GetBuffer()), buf.GetBufferLen());
}

std::string StaticDataService::BlockContent(const Market& market)
{
    // Concept, industry and region blocks, in this order.
    BodyWriter w;
    // Each group spans the codes strictly between its start and the next thousand: 2005 falls in
    // the second group, 2000 in none.
    for (DWORD first : {1000u, 2000u, 3000u})
    {
        std::vector<const MarketGoods*> blocks;
        for (DWORD id : market.Blocks())
        {
            const DWORD code = GetGoodsCode(id);
            if (code > first && code < first + 1000)
                blocks.push_back(market.Find(id));
        }
        // The count precedes the blocks, which is why they are collected first. An empty group
        // still writes its 0, so a reader can rely on three groups.
        w.I16(static_cast<int16_t>(blocks.size()));
        for (const MarketGoods* b : blocks)
        {
            const std::vector<DWORD> members = market.BlockMembers(b->id);
            w.String(b->name).I16(static_cast<int16_t>(members.size()));
            for (DWORD m : members)
                w.I32(static_cast<int32_t>(m));
        }
    }
    return w.Data();
}

std::string StaticDataService::BlockNames(const Market& market)
{
    const std::vector<DWORD> blocks = market.Blocks();
    BodyWriter w;
    w.I16(static_cast<int16_t>(blocks.size()));
    // This list is flat, with one count for all groups. It writes the bare code, whereas
    // BlockContent writes members as full ids.
    for (DWORD id : blocks)
        w.I32(static_cast<int32_t>(GetGoodsCode(id))).String(market.Find(id)->name);
    return w.Data();
}

std::string StaticDataService::DoctorIndustries(const Market& market, int32_t version)
{
    // Each A share to its industry block.
    std::vector<std::pair<int32_t, int32_t>> pairs;
    // Adding 2000 turns an industry number into a code of BlockContent's second group: industry 5
    // becomes 2005. Shares with industry 0 are left out.
    for (const MarketGoods& g : market.Goods())
        if (g.cls == GoodsClass::AShare && g.industry != 0)
            pairs.emplace_back(static_cast<int32_t>(g.id), 2000 + g.industry);
    BodyWriter w;
    // The version is part of the content itself, besides the pair that StaticChunks puts into the
    // frame.
    w.I32(version).I16(static_cast<int16_t>(pairs.size()));
    for (const auto& [key, value] : pairs)
        w.I32(key).I32(value);
    return w.Data();
}

// Empty input and failed packing both give an empty string, which StaticChunks turns into a reply
// with total 0.
std::string StaticDataService::Pack(const std::string& data)
{
    if (data.empty())
        return std::string();
    CCompress compress;
    compress.SetInput(data.data(), static_cast<int>(data.size()));
    if (!compress.Compress())
        return std::string();
    return std::string(reinterpret_cast<const char*>(compress.GetOutput()),
                       static_cast<size_t>(compress.GetOutputLength()));
}

std::vector<std::string> StaticDataService::StaticChunks(const std::string& packed,
                                                         int32_t version1, int32_t version2,
                                                         size_t chunkSize)
{
    std::vector<std::string> bodies = Chunks(packed, chunkSize);
    // The pair follows the total of the first chunk (flags u8, total u32).
    bodies.front().insert(5, BodyWriter().I32(version1).I32(version2).Data());
    return bodies;
}

// The caller must hold m_lock: the cache and versions are read here without locking, and the mutex
// cannot be locked twice by one thread. The reference points into a map node, which later
// insertions do not move.
const std::string& StaticDataService::PackedContent(int type)
{
    auto it = m_contents.find(type);
    if (it != m_contents.end())
        return it->second;
    std::string data;
    switch (type)
    {
    case 1:
        data = DividendRecords(m_market);
        break;
    case 2:
        data = FundamentalRecords(m_market);
        break;
    case 5:
        data = BlockContent(m_market);
        break;
    case 12:
        data = BlockNames(m_market);
        break;
    case 15:
        data = DoctorIndustries(m_market, m_versions.doctorHY);
        break;
    default:
        break;
    }
    return m_contents[type] = Pack(data);
}

void StaticDataService::AnswerStatic(QuoteSession& session, const QuotePacket& request)
{
    // Nine bytes are the u8 type and the client's two i32; anything shorter gets no reply.
    if (request.body.size() < 9)
        return;
    const int type = static_cast<unsigned char>(request.body[0]);
    const int32_t v1 = I32At(request.body, 1);
    const int32_t v2 = I32At(request.body, 5);

    std::vector<std::string> bodies;
    {
        // The bodies are completed under the lock and sent after it, so setters do not wait for
        // the replies.
        std::lock_guard<std::mutex> lock(m_lock);
        int32_t server[2] = {0, 0};
        bool current = false;
        switch (type)
        {
        case 1:
            std::copy(m_versions.fhsp, m_versions.fhsp + 2, server);
            current = v1 == server[0] && v2 == server[1];
            break;
        case 2:
            std::copy(m_versions.jbm, m_versions.jbm + 2, server);
            current = v1 == server[0] && v2 == server[1];
            break;
        // Both types report the group pair, but only type 5 can be current; type 12 sends its
        // content whatever pair the client has.
        case 5:
        case 12:
            std::copy(m_versions.group, m_versions.group + 2, server);
            current = type == 5 && v1 == server[0] && v2 == server[1];
            break;
        // Only the first value counts here: v2 is ignored and the second value of the reply stays
        // 0.
        case 15:
            server[0] = m_versions.doctorHY;
            current = v1 == server[0];
            break;
        // An unknown type is answered like a current list, with total 0 and the pair 0, 0, and
        // PackedContent is not called for it.
        default:
            current = true;
            break;
        }
        const std::string packed = current ? std::string() : PackedContent(type);
        bodies = StaticChunks(packed, server[0], server[1], m_chunkSize);
    }
    for (const std::string& body : bodies)
        session.Reply(request, body);
}

// ---------------------------------------------------------------------------------------------
// 26601

void StaticDataService::AnswerUpdate(QuoteSession& session, const QuotePacket& request) const
{
    UpdatePackage package;
    size_t chunkSize = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        package = m_update;
        chunkSize = std::clamp<size_t>(m_chunkSize, 1, kMaxUpdateChunk);
    }
    // Flags 6 mark the chunk as both first and last. It ends after the zero total, without a
    // digest or length field.
    if (package.bytes.empty())
    {
        session.Reply(request,
                      BodyWriter().U8(0x06).I32(package.date).I32(package.time).I32(0).Data());
        return;
    }
    BYTE digest[16];
    CMD5Coder::EncodeMD5Raw(package.bytes.data(), package.bytes.size(), digest);
    const std::string md5(reinterpret_cast<const char*>(digest), sizeof(digest));

    // The client's own file: i32 1, i32 total, i32 received, 16-byte MD5.
    if (request.body.size() >= 28)
    {
        const int32_t total = I32At(request.body, 4);
        const int32_t received = I32At(request.body, 8);
        // A negative total turns into a huge size_t and cannot match. The comparison uses the real
        // digest, so wrongDigest does not affect a client that already holds the package.
        if (static_cast<size_t>(total) == package.bytes.size() && received == total &&
            request.body.compare(12, 16, md5) == 0)
        {
            session.Reply(request, BodyWriter().U8(0x05).I32(0).Data());
            return;
        }
    }
    std::string announced = md5;
    // Flipping every bit of one byte guarantees a difference: 3C becomes C3.
    if (package.wrongDigest)
        announced[0] = static_cast<char>(announced[0] ^ 0xFF);
    size_t offset = 0;
    // The bytes are not empty here, so at least one chunk goes out. 150000 bytes at 65536 give
    // 65536, 65536 and 18928 with flags 2, 0 and 4; these bits differ from those of Chunks, and
    // the length is an i32.
    while (offset < package.bytes.size())
    {
        const size_t n = std::min(chunkSize, package.bytes.size() - offset);
        const bool first = offset == 0;
        const bool last = offset + n == package.bytes.size();
        BodyWriter w;
        w.U8(static_cast<uint8_t>((first ? 2 : 0) | (last ? 4 : 0)));
        if (first)
            w.I32(package.date)
                .I32(package.time)
                .I32(static_cast<int32_t>(package.bytes.size()))
                .Bytes(announced);
        w.I32(static_cast<int32_t>(n)).Bytes(package.bytes.substr(offset, n));
        session.Reply(request, w.Data());
        offset += n;
    }
}

} // namespace testkit
