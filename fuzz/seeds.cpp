// Writes the seed corpora of the fuzz targets: valid encodings made with the program's own
// encoders and the test kit's synthetic market and reply writers. Run at build time:
//   fuzz_seeds <folder>   makes <folder>/<target>/<name> for every target.
#include "chart/blocks/ChartLayoutFile.h"
#include "chart/indicators/IndColorThickManager.h"
#include "chart/indicators/QNIndClass.h"
#include "chart/indicators/XGIndTest.h"
#include "chart/indicators/XGSysIndFile.h"
#include "core/wire/BitCodeTables.h"
#include "testkit/codec/BitWriter.h"
#include "core/groups/BlockGroups.h"
#include "testkit/codec/BlockGroupsEncoder.h"
#include "core/text/Compress.h"
#include "core/base/DataFile.h"
#include "core/series/DayRecord.h"
#include "testkit/codec/DayEncoder.h"
#include "core/goods/FHSP.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsJBM.h"
#include "core/goods/GoodsTable.h"
#include "core/groups/GroupFile.h"
#include "core/net/ServerListManager.h"
#include "core/series/Level2Record.h"
#include "core/series/MinuteRecord.h"
#include "core/wire/NetworkDataProxy.h"
#include "core/base/ParamFile.h"
#include "core/goods/QuoteFieldCodec.h"
#include "testkit/codec/QuoteFieldEncoder.h"
#include "core/base/SignedXml.h"
#include "core/base/SystemInfo.h"
#include "platform/tavix/Ind_MRTJ.h"
#include "platform/tavix/QNIndBase.h"
#include "platform/win/base/TextCodec.h"
#include "platform/win/kernel/Path.h"
#include "platform/wqc/PacketHead.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/Replies.h"
#include "testkit/DepthService.h"
#include "testkit/DoctorService.h"
#include "testkit/ListSeriesService.h"
#include "testkit/Market.h"
#include "testkit/NewsService.h"
#include "testkit/QuoteListService.h"
#include "testkit/QuoteServer.h"
#include "testkit/ScreeningService.h"
#include "core/quotes/XuanGuStockData.h"
#include "testkit/SeriesService.h"
#include "testkit/StaticDataService.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace testkit;
namespace fs = std::filesystem;

namespace
{

// Builds valid starting inputs and stores them as files, one folder for each target. main sets
// g_out, makes a synthetic market with the services that answer from it, and calls the seed
// functions in turn. These put the selector bytes a target reads first in front of an encoded body
// and pass the result to Seed, which writes it and counts it in g_written. An empty string travels
// through the helpers as the sign that an input could not be made. The selectors are plain
// numbers, so they have to follow the order of the readers in the targets.
fs::path g_out;
// Goes up once for each call of Seed that reaches the write; two seeds of the same target and name
// would count twice but leave one file.
int g_written = 0;

// The one place where seeds reach the disk. Empty bytes are reported on stderr and skipped, and
// the run goes on with the next seed, so one encoder that gives nothing does not stop the rest.
void Seed(const std::string& target, const std::string& name, const std::string& bytes)
{
    if (bytes.empty())
    {
        std::fprintf(stderr, "fuzz_seeds: %s/%s could not be made\n", target.c_str(), name.c_str());
        return;
    }
    // An ofstream does not create folders, so the target's folder has to exist before the file is
    // opened. An existing folder is no error here.
    fs::create_directories(g_out / target);
    // Binary mode keeps line ends and zero bytes as they are. The stream is a temporary, so the
    // file is flushed and closed at the end of this statement, and later steps can read it.
    std::ofstream(g_out / target / name, std::ios::binary) << bytes;
    ++g_written;
}

std::string Bytes(const CBitWriter& writer)
{
    // GetBytes is called once and its result kept, so that begin and end belong to the same
    // vector.
    const std::vector<BYTE> bytes = writer.GetBytes();
    return std::string(bytes.begin(), bytes.end());
}

std::string ReadFile(const fs::path& path)
{
    // A file that cannot be opened gives an empty string rather than an error, which Seed later
    // reports as a seed that could not be made.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string U32(DWORD v)
{
    // Low byte first, the order in which the replies target puts its goods id together: 600000 is
    // 0x000927C0 and becomes C0 27 09 00.
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}

std::string Tail(const std::string& body, size_t from)
{
    // Cuts a reply's leading bytes off to reach its bit stream. A body no longer than the cut
    // gives an empty string instead of an exception from substr, so a bare head leads to no seed.
    return body.size() > from ? body.substr(from) : std::string();
}

// Takes the first goods of the class, in market order, that is not suspended, or null if there is
// none. The seed functions use the result straight away, so the market must hold such an A share,
// Hong Kong goods and future. The pointer refers to the market's goods and must not outlive the
// market.
const MarketGoods* FirstOf(const Market& market, GoodsClass cls)
{
    for (const MarketGoods& g : market.Goods())
        if (g.cls == cls && !g.suspended)
            return &g;
    return nullptr;
}

// ---- Record decoders --------------------------------------------------------------------------

// The records target's selector bytes: decoder, then goods kind (FuzzSupport.h) and options.
std::string RecordSeed(int nDecoder, int nForm, const std::string& stream)
{
    // An empty stream stays empty instead of becoming a two-byte seed, so that Seed can still see
    // the failure.
    return stream.empty()
               ? std::string()
               : std::string{static_cast<char>(nDecoder), static_cast<char>(nForm)} + stream;
}

// The whole quote record of a market goods, as the quote-list replies send it.
std::string QuoteStream(const Market& market, const MarketGoods& source)
{
    Quote q;
    // Goods without a quote give an empty stream, which RecordSeed passes on and Seed reports.
    if (!market.GetQuote(source.id, q))
        return {};
    CGoods goods;
    // The encoder takes the goods and the quote together, so the goods are filled from this same
    // quote before anything is encoded.
    market.FillGoods(q, goods);
    CBitWriter writer;
    return EncodeQuoteRecord(writer, goods, q) ? Bytes(writer) : std::string();
}

// Encodes one stream for each record decoder. The first number given to RecordSeed is a position
// in the Decoder enum of records.cpp, from 0 for raw bits to 14 for group rows; a decoder inserted
// there shifts the numbers needed here. The second is the form byte: goods kind in the low four
// bits, 0x80 for a stream over a memory block.
void RecordSeeds(const Market& market, const SeriesService& series, const ListSeriesService& lists,
                 const DepthService& depth, const QuoteListService& quotes)
{
    const MarketGoods* share = FirstOf(market, GoodsClass::AShare);
    const MarketGoods* hk = FirstOf(market, GoodsClass::HongKong);
    const MarketGoods* future = FirstOf(market, GoodsClass::Future);
    const DWORD date = market.TradingDate();
    // A series without past days falls back on the trading date, since front() of an empty list is
    // undefined.
    const DWORD past = series.PastDays().empty() ? date : series.PastDays().front();
    const std::string target = "records";

    // The decoder starts at the bit stream, so the 8 bytes the reply carries before it are cut
    // off.
    const std::string minutes = Tail(series.MinuteReply(share->id, 0, true, nullptr), 8);
    // The 64 zero bytes are the selectors RawBits takes from the front. Selector 0 has bits 7 and
    // 6 clear, so it asks for table 0 without a previous value; the minute stream behind them
    // supplies the bits.
    Seed(target, "rawbits", RecordSeed(0, 0, std::string(64, '\0') + minutes));
    Seed(target, "stock", RecordSeed(1, 0, QuoteStream(market, *share)));
    // The same stock record again with form 0x80, so that the stream runs over a memory block
    // instead of a reply buffer.
    Seed(target, "stock-block", RecordSeed(1, 0x80, QuoteStream(market, *share)));
    // Forms 3 and 4 choose the goods kind that MakeGoods builds in the target. It has to suit the
    // record, as the Hong Kong and futures decoders read their streams with that goods.
    Seed(target, "hk", RecordSeed(2, 3, QuoteStream(market, *hk)));
    Seed(target, "futures", RecordSeed(3, 4, QuoteStream(market, *future)));

    // Slow fields of the goods as the server fills it.
    Quote q;
    if (market.GetQuote(share->id, q))
    {
        CGoods goods;
        market.FillGoods(q, goods);
        // The target decodes into goods made by MakeGoods(0), so the fields are encoded with the
        // price factor of such goods and not with that of the market's share. With another factor
        // the stream would be read back at the wrong scale.
        CGoods own;
        fuzz::MakeGoods(0, own);
        CBitWriter writer;
        if (EncodeGoodsStaticFields(writer, goods, own.GetPriceFactor()))
            Seed(target, "slow", RecordSeed(4, 0, Bytes(writer)));
    }
    Seed(target, "minutes", RecordSeed(5, 0, minutes));
    Seed(target, "minutes-futures",
         RecordSeed(5, 4, Tail(series.MinuteReply(future->id, 0, true, nullptr), 8)));
    // The cuts differ because the heads do: 8 bytes before the stream of a one-day history, 4
    // before that of several days.
    Seed(target, "hisminutes", RecordSeed(6, 0, Tail(series.HisMinuteReply(share->id, past), 8)));
    Seed(target, "multihisday",
         RecordSeed(7, 0, Tail(series.MultiHisDayReply(share->id, past, true), 4)));

    // The newest bars of each kind, as the bar reply's tail sends them.
    for (int kind = BAR_KIND_DAY; kind <= BAR_KIND_MIN30; ++kind)
    {
        std::vector<CDay> bars = series.Bars(share->id, kind);
        // Keeps the twelve at the end of the list: of 250 bars the first 238 are erased.
        if (bars.size() > 12)
            bars.erase(bars.begin(), bars.end() - 12);
        // Encoded for goods kind 0, and the target rebuilds the same kind: (kind - 1) << 5 leaves
        // the low five bits of the form byte clear, so it hands 0 to MakeGoods.
        CGoods goods;
        fuzz::MakeGoods(0, goods);
        CBitWriter writer;
        writer.WriteBits(0, 1); // no head
        if (EncodeBars(writer, goods, bars, kind, FALSE))
            Seed(target, "bars-" + std::to_string(kind),
                 RecordSeed(8, (kind - 1) << 5, Bytes(writer)));
    }
    // Pairs each list packet with its place in the Decoder enum: ticks 9, trades 10, orders 11.
    const std::pair<uint16_t, int> listKinds[] = {{ListSeriesService::kBargainPacket, 9},
                                                  {ListSeriesService::kTradePacket, 10},
                                                  {ListSeriesService::kOrderPacket, 11}};
    for (const auto& [packet, decoder] : listKinds)
    {
        // The service may answer with several bodies; the first one is enough for a seed. The
        // check below keeps front() away from an empty list.
        const std::vector<std::string> bodies =
            lists.Replies(packet, share->id, -12, 0, 0, nullptr);
        if (!bodies.empty())
            Seed(target, "list-" + std::to_string(packet),
                 RecordSeed(decoder, 0, Tail(bodies.front(), 4)));
    }
    std::vector<CTradePV> rows = depth.PriceVolumeRows(share->id);
    // Shortening before the reply is written keeps its row count and its rows in agreement;
    // cutting the finished bytes would not.
    if (rows.size() > 12)
        rows.resize(12);
    Seed(target, "pricevolume", RecordSeed(12, 0, Tail(DepthService::PVReply(share->id, rows), 4)));
    CQueueMatrix queue;
    depth.QueueMatrixOf(share->id, nullptr, queue);
    Seed(target, "queue",
         RecordSeed(13, 0, Tail(DepthService::QueueReply(share->id, nullptr, queue), 4)));

    // Related-group rows: two blocks, the second a difference from a first row of the same block.
    static const short kFields[] = {0, 1, 2, 5, 12, 10, 22, 23};
    // Both rows go into one writer, code and row in turn, because the target's loop reads them in
    // turn from one stream.
    CBitWriter rowsWriter;
    bool ok = true;
    const std::vector<DWORD> blocks = market.Blocks();
    for (size_t i = 0; i < blocks.size() && i < 2 && ok; ++i)
    {
        CGroupValue row;
        // Keeps the last six digits of the block's id, so 2000001 becomes 1. The rows carry this
        // code, and BlockStats is asked with it.
        row.m_dwCode = blocks[i] % 1000000;
        // Starts at zero, so a statistic that BlockStats leaves alone is encoded as 0 and not as a
        // random value.
        int64_t values[GROUP_STAT_COUNT] = {};
        std::string name;
        quotes.BlockStats(row.m_dwCode, values, name);
        for (int k = 0; k < GROUP_STAT_COUNT; ++k)
            row.m_pxValue[k] = values[k];
        // A row that fails ends the loop through ok, and the seed is then not written at all, as
        // the writer may hold half a row.
        ok = EncodeBlockCode(rowsWriter, row.m_dwCode) &&
             EncodeBlockStatRow(rowsWriter, row, nullptr, kFields,
                                static_cast<int>(std::size(kFields)));
    }
    if (ok)
        Seed(target, "grouprows", RecordSeed(14, 0, Bytes(rowsWriter)));
}

// ---- Reply readers -----------------------------------------------------------------------------

std::string ReplySeed(fuzzreplies::Kind kind, DWORD dwGoodsID, const std::string& body)
{
    // The six leading bytes are those the replies target reads: the request kind, an option byte
    // and the goods id. Option 0 delivers the body once and picks the first news type.
    return body.empty() ? std::string()
                        : std::string{static_cast<char>(kind), '\0'} + U32(dwGoodsID) + body;
}

// The body of the request a series writes first.
std::string SeriesRequestBody(DWORD dwGoodsID, fuzzreplies::Kind kind)
{
    // The goods get their market and code from the id in the same way as in RunRequest of
    // replies.cpp, so the series asks for what the target will ask for.
    CGoods goods;
    goods.m_cMarket = static_cast<signed char>(GetGoodsMarket(dwGoodsID));
    goods.m_dwCode = GetGoodsCode(dwGoodsID);
    const fuzzreplies::SeriesKey& key = fuzzreplies::SeriesOf(kind);
    // Not every key need give a series; without one the body stays empty, and the bar seeds that
    // depend on it are reported as not made.
    CData* p = goods.GetData(key.type, key.period, 0, 1);
    std::string body;
    if (p == nullptr)
        return body;
    // Asking from the start is what creates the pending request; m_pRequest is looked at only
    // afterwards and may still be null.
    p->RequestFrom(0, TRUE);
    if (p->m_pRequest)
    {
        CBuffer out(1024, TRUE);
        // The first 16 bytes in the buffer are the packet head. Only what follows them is
        // returned, and a request with nothing behind its head counts as empty.
        if (p->m_pRequest->WriteRequest(out) && out.GetBufferLen() > 16)
            body.assign(reinterpret_cast<const char*>(out.GetBuffer()) + 16,
                        out.GetBufferLen() - 16);
    }
    // Ends the pending request while the goods are still alive; they go out of scope at the
    // return.
    p->CancelAndRelease();
    return body;
}

// A bar request of the series as sent by a client that already holds all but the newest bars,
// so that the reply stays small.
std::string BarReplyOfCachedClient(const SeriesService& series, DWORD id, fuzzreplies::Kind kind,
                                   int nBarKind)
{
    // Starts from the request a client without bars would send and rewrites the part that tells
    // what is already held.
    std::string request = SeriesRequestBody(id, kind);
    // The highest byte changed below is number 26, so the request needs at least 27 bytes.
    if (request.size() < 27)
        return {};
    const std::vector<CDay> bars = series.Bars(id, nBarKind);
    // With 13 bars or fewer the request goes to the service unchanged, and the answer is short
    // enough anyway.
    if (bars.size() < 14)
        return series.BarReply(request, true);
    // Gathers count, first time, last time and check sum of the bars claimed as held. With 100
    // bars the loop runs over 0 to 87, so 88 are claimed and the newest 12 are left for the reply.
    // Writing i + 12 on the left avoids an unsigned subtraction that could wrap.
    DWORD count = 0, first = 0, last = 0;
    uint8_t sum = 0;
    for (size_t i = 0; i + 12 < bars.size(); ++i)
    {
        if (count++ == 0)
            first = bars[i].m_dwTime;
        last = bars[i].m_dwTime;
        // The sum is kept in one byte and wraps at 256, because the request has a single byte for
        // it.
        sum = static_cast<uint8_t>(sum + CheckDayRecordSum(bars[i]));
    }
    // The claim sits at fixed offsets: count at 14, first time at 18, last time at 22, sum at 26.
    // The replacements have the length of what they replace, so the later offsets still hold.
    request.replace(14, 4, U32(count));
    request.replace(18, 4, U32(first));
    request.replace(22, 4, U32(last));
    request[26] = static_cast<char>(sum);
    return series.BarReply(request, true);
}

// The news lists' replies as the news service sends them: the 25201 list of each type for the
// first A share (its first chunk of items), and each packed list.
void NewsSeeds(const Market& market, const NewsService& news)
{
    using fuzzreplies::Kind;
    // The share's id goes into the seed head and also into the bodies. The target sets its
    // provider up from the head, so the two have to agree.
    const DWORD id = FirstOf(market, GoodsClass::AShare)->id;
    auto seed = [&](Kind kind, int nOptions, DWORD dwCheck, const std::string& name,
                    const std::string& body)
    {
        // Unlike ReplySeed this one sets the option byte, which carries the news type. It also has
        // no check for an empty body, so a seed is written in any case.
        Seed("replies", name,
             std::string{static_cast<char>(kind), static_cast<char>(nOptions)} + U32(dwCheck) +
                 body);
    };
    for (size_t i = 0; i < std::size(fuzzreplies::kNewsListTypes); ++i)
    {
        // The table's index goes into the option byte and its value into the body. The target
        // looks the type up by that index, so both must come from the same i.
        const int16_t type = static_cast<int16_t>(fuzzreplies::kNewsListTypes[i]);
        std::vector<NewsListItem> items = news.ListItems(type, id);
        // A cap of twenty items keeps the seed small.
        if (items.size() > 20)
            items.resize(20);
        BodyWriter w;
        w.String("")
            .I16(type)
            .I32(static_cast<int32_t>(id))
            .U8(1)
            .I16(static_cast<int16_t>(items.size() + 5));
        // This count covers the items that follow, while the one before it is five larger: with 20
        // items sent the reply speaks of 25, so it stands for a part of a longer list.
        w.I16(static_cast<int16_t>(items.size()));
        // The fields have no names or lengths apart from the strings' own, so their order and
        // widths are the format; a change here shifts whatever comes after it.
        for (const NewsListItem& item : items)
            w.U8(1)
                .I16(0)
                .I32(item.date)
                .I32(item.time)
                .String(item.title)
                .I32(item.bodyPos)
                .I32(item.bodyLen)
                .I32(static_cast<int32_t>(id));
        // Twice: the second reply adds to the first.
        seed(Kind::NewsList, static_cast<int>(i) << 1 | 1, id, "news-" + std::to_string(type),
             w.Data());
    }
    for (size_t i = 0; i < std::size(fuzzreplies::kNewsPackedTypes); ++i)
    {
        const int type = fuzzreplies::kNewsPackedTypes[i];
        // A list of type 800 carries the share's id in this place, the other packed types the
        // fixed number 999999999. The seed head keeps the share's id in both cases.
        const int32_t check = type == 800 ? static_cast<int32_t>(id) : 999999999;
        seed(Kind::NewsPacked, static_cast<int>(i) << 1, id, "news-" + std::to_string(type),
             NewsService::PackedReply(check, 0, news.PackedItems(type, id)));
    }
    // The bodies: one whole 25301 chunk of a minute-news item, and a packed body of each type.
    const std::string text(static_cast<size_t>(fuzzreplies::kNewsBodyLength), 'x');
    for (size_t i = 0; i < std::size(fuzzreplies::kNewsBodyTypes); ++i)
    {
        // Types below 800 have their text in a plain chunk, the others in a packed body.
        const int type = fuzzreplies::kNewsBodyTypes[i];
        // The index is shifted past bit 0, so that bit stays clear and the body is delivered once:
        // index 3 gives 6. The plain body uses the locator and length that NewsBody puts into its
        // item, and its text is exactly that long, so one delivery completes it.
        const int nOptions = static_cast<int>(i) << 1;
        if (type < 800)
            seed(Kind::NewsBody, nOptions, id, "newsbody-" + std::to_string(type),
                 BodyWriter()
                     .String("")
                     .I16(static_cast<int16_t>(type))
                     .I32(static_cast<int32_t>(id))
                     .I32(fuzzreplies::kNewsBodyLocator)
                     .I32(fuzzreplies::kNewsBodyLength)
                     .I32(0)
                     .I16(static_cast<int16_t>(text.size()))
                     .Bytes(text)
                     .Data());
        else
            seed(Kind::NewsBody, nOptions, id, "newsbody-" + std::to_string(type),
                 NewsService::PackedBodyReply(type == 800 ? static_cast<int32_t>(id) : 999999999, 1,
                                              news.PackedBody(id)));
    }
}

// Writes whole reply bodies with their leading bytes, where RecordSeeds cuts them off, because
// here the request object reads the reply from its start.
void ReplySeeds(const Market& market, const SeriesService& series, const ListSeriesService& lists,
                const DepthService& depth, const QuoteListService& quotes,
                const DoctorService& doctor, const ScreeningService& screening)
{
    using fuzzreplies::Kind;
    const MarketGoods* share = FirstOf(market, GoodsClass::AShare);
    const DWORD id = share->id;
    const std::string target = "replies";
    auto seed = [&](Kind kind, const std::string& name, const std::string& body)
    { Seed(target, name, ReplySeed(kind, id, body)); };

    seed(Kind::Minute, "minute", series.MinuteReply(id, 0, true, nullptr));
    // The date has to be kHisMinuteDate, the day for which RunRequest creates the series.
    seed(Kind::HisMinute, "hisminute", series.HisMinuteReply(id, fuzzreplies::kHisMinuteDate));
    seed(Kind::MultiHisMinute, "multihisminute",
         series.MultiHisDayReply(id, fuzzreplies::kHisMinuteDate, true));
    // The bar kind must be the one this series asks for; otherwise the count, times and sum put
    // into the request would describe other bars.
    seed(Kind::DayBars, "daybars", BarReplyOfCachedClient(series, id, Kind::DayBars, BAR_KIND_DAY));
    seed(Kind::MinuteBars, "minutebars",
         BarReplyOfCachedClient(series, id, Kind::MinuteBars, BAR_KIND_MIN5));
    const std::pair<Kind, uint16_t> lists3[] = {{Kind::Ticks, ListSeriesService::kBargainPacket},
                                                {Kind::Trades, ListSeriesService::kTradePacket},
                                                {Kind::Orders, ListSeriesService::kOrderPacket}};
    for (const auto& [kind, packet] : lists3)
    {
        // Takes the first body and keeps its head, unlike the list seeds of the record decoders,
        // which start behind it.
        const std::vector<std::string> bodies = lists.Replies(packet, id, -12, 0, 0, nullptr);
        if (!bodies.empty())
            seed(kind, "list-" + std::to_string(packet), bodies.front());
    }
    std::vector<CTradePV> rows = depth.PriceVolumeRows(id);
    // Twelve rows at most, cut before encoding so that the reply's own count stays right.
    if (rows.size() > 12)
        rows.resize(12);
    seed(Kind::PriceVolume, "pricevolume", DepthService::PVReply(id, rows));
    CQueueMatrix queue;
    depth.QueueMatrixOf(id, nullptr, queue);
    seed(Kind::OrderQueue, "queue", DepthService::QueueReply(id, nullptr, queue));

    // Up to four A shares in market order. Suspended ones count too, since only the class is
    // looked at, so the list may begin with another share than the one in the seed head.
    std::vector<uint32_t> ids;
    for (const MarketGoods& g : market.Goods())
        if (g.cls == GoodsClass::AShare && ids.size() < 4)
            ids.push_back(g.id);
    seed(Kind::Grid, "grid-page", QuoteListService::PageReply(1, 0, 40, 0, ids));
    // A grid request can be answered by a page or by updates of rows, so the same ids are encoded
    // in both forms.
    seed(Kind::Grid, "grid-rows", quotes.RowUpdates(1, ids, true));
    seed(Kind::XGGrid, "xggrid-page", QuoteListService::PageReply(1, 0, 40, 0, ids));
    seed(Kind::Value, "value", quotes.ValueReply({id}, true));
    seed(Kind::DoctorScores, "doctorscores", doctor.ScoresBody());
    // The screening distribution of a few categories, and one without counts.
    std::vector<testkit::ScreeningDistribution> distributions = screening.Distributions();
    // Four categories at most; the seed without counts is made from the same shortened list.
    if (distributions.size() > 4)
        distributions.resize(4);
    seed(Kind::XuanGuDistribution, "xuangu-distribution",
         ScreeningService::DistributionBody(distributions));
    seed(Kind::XuanGuDistribution, "xuangu-nocounts",
         ScreeningService::DistributionBody(distributions, 0));

    // The static downloads' first chunks: small lists only.
    const StaticVersions versions;
    // The target delivers a single body, so only the first chunk is of use. No chunks at all give
    // an empty string, which becomes a reported seed.
    auto firstChunk = [](const std::vector<std::string>& chunks)
    { return chunks.empty() ? std::string() : chunks.front(); };
    // The list is packed first and then cut into chunks of up to 4096 bytes, so the chunk limit
    // applies to the compressed size.
    seed(Kind::BlockNames, "blocknames",
         firstChunk(StaticDataService::StaticChunks(
             StaticDataService::Pack(StaticDataService::BlockNames(market)), versions.group[0],
             versions.group[1], 4096)));
    seed(
        Kind::DoctorIndustries, "doctorindustries",
        firstChunk(StaticDataService::StaticChunks(
            StaticDataService::Pack(StaticDataService::DoctorIndustries(market, versions.doctorHY)),
            versions.doctorHY, 0, 4096)));
    std::string dividends = StaticDataService::DividendRecords(market);
    // Cuts to eight records of 56 bytes, 448 in all. The minimum matters because resize would
    // otherwise fill a shorter list up with zero bytes.
    dividends.resize(std::min<size_t>(dividends.size(), 56 * 8));
    seed(Kind::Dividends, "dividends",
         firstChunk(StaticDataService::StaticChunks(StaticDataService::Pack(dividends),
                                                    versions.fhsp[0], versions.fhsp[1], 4096)));
    std::string jbm = StaticDataService::FundamentalRecords(market);
    // The same cut with four records of 168 bytes, 672 in all. Both lengths are multiples of the
    // record size, so the last record stays whole.
    jbm.resize(std::min<size_t>(jbm.size(), 168 * 4));
    seed(Kind::Fundamentals, "fundamentals",
         firstChunk(StaticDataService::StaticChunks(StaticDataService::Pack(jbm), versions.jbm[0],
                                                    versions.jbm[1], 4096)));
    std::string table = StaticDataService::GoodsTableEntries(market);
    // Sixteen entries of 12 bytes, 192 in all.
    table.resize(std::min<size_t>(table.size(), 12 * 16));
    // The goods table goes through Chunks, which takes no version numbers, where the other
    // downloads give theirs to StaticChunks.
    seed(Kind::GoodsTable, "goodstable",
         firstChunk(StaticDataService::Chunks(StaticDataService::Pack(table), 4096)));
    // The rest start from an empty body, which every reader must refuse.
    for (int k = 0; k < static_cast<int>(Kind::Count); ++k)
        Seed(target, "empty-" + std::to_string(k),
             ReplySeed(static_cast<Kind>(k), id, std::string(8, '\0')));
}

// ---- Buffers, files, JSON ----------------------------------------------------------------------

std::string Pack(const std::string& plain)
{
    // Compresses with the program's own compressor. A failure gives an empty string; on success
    // the output is copied by its length before the compressor goes out of scope.
    CCompress pack;
    pack.SetInput(plain.data(), static_cast<int>(plain.size()));
    if (!pack.Compress())
        return {};
    return std::string(reinterpret_cast<const char*>(pack.GetOutput()), pack.GetOutputLength());
}

void BufferSeeds(const std::string& sample)
{
    // Three inputs with the mode in the first byte: 0 for single fields, 1 for compressed data, 2
    // for a compressed document with a head.
    CBuffer fields;
    fields.WriteChar(7);
    fields.WriteShort(-2);
    fields.WriteInt(600000);
    fields.WriteInt64(1234567890123LL);
    fields.WriteDouble(3.25);
    // 5000000000 does not fit into 32 bits, so this value goes through the wide form of the
    // number.
    fields.WriteXInt(XInt32(INT64{5000000000}));
    fields.WriteString("上证指数");
    fields.WriteStringLong("深证成指");
    // Ten read selectors, filled up with 0x0e to 32. Together with the mode byte they put the
    // first written field at offset 33.
    const std::string ops = {0, 2, 4, 6, 8, 9, 10, 11, 12, 13};
    Seed("buffer", "fields",
         std::string(1, '\0') + ops + std::string(32 - ops.size(), '\x0e') +
             std::string(reinterpret_cast<const char*>(fields.GetBuffer()), fields.GetBufferLen()));
    Seed("buffer", "lzhuf", std::string(1, '\1') + Pack(sample));
    CBuffer text;
    text.WriteString("{\"title\":\"诊断\",\"score\":72}");
    // The text is compressed as WriteString stored it, with whatever framing that call adds, and
    // not as bare JSON. The length in the seed's head is that of the compressed bytes.
    const std::string packed =
        Pack(std::string(reinterpret_cast<const char*>(text.GetBuffer()), text.GetBufferLen()));
    Seed("buffer", "document",
         std::string(1, '\2') + U32(0) + U32(600000) + U32(1) +
             U32(static_cast<DWORD>(packed.size())) + packed);
}

// A data file in the files target's compact form (files.cpp, RunDataFile).
std::string CompactDataFile(const fs::path& path, int nKindIndex)
{
    // Takes out the unused part of the entry table: what stays is the head up to kEntryOffset, the
    // entries in use, and everything from kHeaderSize on.
    const std::string file = ReadFile(path);
    // Checked before the entry count is read and the pieces are cut, so that both stay within the
    // file. A short or absent file gives no seed.
    if (file.size() < CDataFileBase::kHeaderSize)
        return {};
    DWORD entries = 0;
    // The number of entries stands at offset 44. Copying it out avoids reading a DWORD through a
    // pointer that may not be aligned.
    std::memcpy(&entries, file.data() + 44, 4);
    // At most 15 entries are kept. A file with two entries keeps kEntryOffset + 2 * kEntrySize
    // bytes of its head.
    const size_t n = std::min<DWORD>(entries, 15);
    return std::string{'\x09', static_cast<char>(nKindIndex), static_cast<char>(n)} +
           file.substr(0, CDataFileBase::kEntryOffset + n * CDataFileBase::kEntrySize) +
           file.substr(CDataFileBase::kHeaderSize);
}

// Most blocks let the program save a file below the program folder and read it back, so the seed
// has the real format. The first byte is the loader's number, written in decimal where seedFile
// adds it and as an escape elsewhere, so '\x0b' is loader 11 and '\x14' is loader 20.
void FileSeeds(const Market& market, const SeriesService& series, const ScreeningService& screening)
{
    const fs::path app(fuzz::ProgramFolder());
    const std::string target = "files";
    auto seedFile = [&](int nLoader, const std::string& name, const fs::path& path)
    {
        // A file that was not written reads as empty and stays empty, so it is reported instead of
        // becoming a seed of one selector byte.
        const std::string bytes = ReadFile(path);
        Seed(target, name,
             bytes.empty() ? bytes : std::string(1, static_cast<char>(nLoader)) + bytes);
    };

    // Used twice: signed by SignXdatText for loader 0 and as plain text for loader 1.
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<Root><Item id=\"1\" name=\"自选股\"/>"
        "<Item id=\"2\"><Text>板块</Text></Item></Root>\n";
    Seed(target, "xdat", std::string(1, '\0') + std::string(SignXdatText(xml.c_str()).GetString()));
    Seed(target, "xml", std::string(1, '\1') + xml);
    Seed(target, "ini",
         std::string(1, '\2') +
             "[Main]\r\nServer=127.0.0.1\r\nPort=7709\r\n; note\r\n[用户]\r\n名称=张三\r\n");

    // The goods file of a few goods of the market.
    {
        CGoodsTable table;
        int n = 0;
        for (const MarketGoods& g : market.Goods())
        {
            // The counter goes up for every goods visited, so only the first six of the market are
            // candidates and one without a quote uses up its place.
            Quote q;
            if (n++ >= 6 || !market.GetQuote(g.id, q))
                continue;
            if (CGoods* p = table.GetGoods(g.id, TRUE))
                market.FillGoods(q, *p);
        }
        const fs::path path = app / "Dat" / "SeedGoods.dat";
        table.Save(path.string().c_str());
        seedFile(3, "goods", path);
    }
    // The screening distribution file as the program writes it.
    {
        CXuanGuDistributionCache cache;
        // The cache is filled by decoding a reply instead of by hand, so the saved records have
        // the shape real ones get. Three are kept to make the file small.
        const std::string body = ScreeningService::DistributionBody(screening.Distributions());
        CBuffer reply;
        reply.Write(body.data(), static_cast<UINT>(body.size()));
        std::vector<CXuanGuStockData> records;
        CDS_XuanGuStockDistributionData::DecodeReply(reply, records);
        if (records.size() > 3)
            records.resize(3);
        cache.Merge(records);
        const fs::path path = app / "SeedXuanGuData.dat";
        cache.SaveFile(path.string().c_str());
        seedFile(15, "xuangudata", path);
    }
    // A group file: the members' ids, nothing else.
    Seed(target, "group", std::string(1, '\4') + U32(600000) + U32(1000001) + U32(1300750));
    {
        // Blocks are created in the program's shared group store, up to three of them, because
        // SaveBlockGroups takes no list and writes that store.
        const std::vector<DWORD> blocks = market.Blocks();
        for (size_t i = 0; i < blocks.size() && i < 3; ++i)
            FindOrCreateBlockGroup(blocks[i] % 1000000);
        const fs::path path = app / "Dat" / "SeedGroup2.dat";
        SaveBlockGroups(path.string().c_str());
        // Empties the shared store again once the file is written, so these groups do not reach
        // later seeds.
        FreeBlockGroups();
        seedFile(5, "blockgroups", path);
    }
    const MarketGoods* share = FirstOf(market, GoodsClass::AShare);
    {
        // The dividend store is shared as well. It is cleared before filling, so that the file
        // holds these records alone, and again after saving.
        GetFHSPStore().Clear();
        // Counts records over all goods, not per goods: the file gets the first six dividends of
        // the market.
        int n = 0;
        for (const MarketGoods& g : market.Goods())
            for (const CFHSP& f : market.Dividends(g.id))
                if (n++ < 6)
                    AddFHSP(f);
        const fs::path path = app / "Dat" / "SeedFhsp.dat";
        SaveFHSPData(path.string().c_str());
        GetFHSPStore().Clear();
        seedFile(6, "dividends", path);
    }
    {
        CGoodsJBMTable table;
        CGoodsJBM jbm;
        // Without fundamentals the table stays empty and is saved all the same, so the seed may be
        // a file with no records.
        if (market.Fundamentals(share->id, jbm))
            table.m_arrJBM.Add(jbm);
        const fs::path path = app / "Dat" / "SeedJbm.dat";
        SaveGoodsJBM(table, path.string().c_str());
        seedFile(7, "fundamentals", path);
    }
    {
        CSortArray<CParamValue> list;
        CParamValue v;
        v.m_nID = 3;
        v.m_strIndName = "MACD";
        v.m_strParamName = "SHORT";
        v.m_nDataType = 4;
        v.m_nPeriod = 1;
        v.m_dValue = 12;
        list.Add(v);
        // The same value is changed and added again, so the two parameters differ in name and
        // number only: SHORT is 12, LONG is 26.
        v.m_strParamName = "LONG";
        v.m_dValue = 26;
        list.Add(v);
        const fs::path path = app / "SeedParam.par";
        WriteParamFile(path.string().c_str(), list);
        seedFile(8, "params", path);
    }
    {
        const fs::path path = app / "L2Data" / "SeedDay.dat";
        CDataFile<CDay> file;
        file.SetPath(path.string().c_str());
        std::vector<CDay> bars = series.Bars(share->id, BAR_KIND_DAY);
        // Keeps the hundred newest bars, which are at the end of the list.
        if (bars.size() > 100)
            bars.erase(bars.begin(), bars.end() - 100);
        file.Write(share->id, bars.data(), static_cast<int>(bars.size()));
        // A second goods with the first ten of the same bars gives the entry table two entries.
        // The count is fixed, so the series must hold at least ten bars.
        file.Write(share->id + 1, bars.data(), 10);
        Seed(target, "datafile-day", CompactDataFile(path, 0));
    }
    // The indicator library's files, from its writers where it has them.
    {
        CQNIndClass library;
        // Two indicators that differ in name and expression but share formula and parameters. Both
        // carry m_nFileID 1, the same number that SaveIndFile is given.
        for (const char* pszName : {"MACD", "KDJ"})
        {
            CQNInd ind;
            ind.m_Group = CQNIndGroup(1, "趋向指标");
            ind.m_strName = pszName;
            ind.m_strExp = pszName;
            ind.m_strParam = "N,1,100,9";
            ind.m_strFormula = "K:SMA(C,N,1);\r\nD:SMA(K,3,1);";
            ind.m_strUsage = "用法";
            ind.m_nFileID = 1;
            library.m_arrInd.Add(ind);
        }
        const fs::path path = app / "Dat" / "SeedSys2.daf";
        library.SaveIndFile(path.string().c_str(), 1, "系统指标");
        seedFile(10, "indicators", path);
    }
    {
        // Put together by hand: the header, one group, its name, a byte and a count of 0, so the
        // group has no records. The combinations made further down hold three.
        CBuffer buf;
        buf.WriteString(IND_ZH_FILE_HEADER);
        buf.WriteShort(1);
        buf.WriteString("组合");
        buf.WriteChar(1);
        buf.WriteShort(0);
        Seed(target, "combinations",
             std::string(1, '\x0b') +
                 std::string(reinterpret_cast<const char*>(buf.GetBuffer()), buf.GetBufferLen()));
    }
    // Screening records: an indicator with a condition, a bar pattern with an indicator line,
    // a drawn curve; a combination group of them and the K-line's test formula file.
    {
        CXG_Ind indicator;
        indicator.m_Ind.m_strName = "KDJ";
        indicator.m_Ind.m_strExp = "KDJ";
        indicator.m_Ind.m_strParam = "N,1,100,9";
        indicator.m_Ind.m_strFormula = "K:SMA(C,N,1);\r\nD:SMA(K,3,1);";
        indicator.m_Cond.m_strLine = "K";
        indicator.m_Cond.m_nOper = 4;
        indicator.m_Cond.m_strValue1 = "D";
        // Sets N to 5, away from the 9 in the parameter text but within its 1 and 100, so the
        // record carries a changed parameter.
        indicator.SetParam("N", 5);
        CXG_Ind bars;
        bars.m_nKind = 1;
        CMatch& pattern = bars.m_Match;
        pattern.m_nGoodsID = 600000;
        pattern.m_nDataType = 4;
        pattern.m_nPeriod = 1;
        // Six rising bars whose close stays between low and high. For i = 1 the open is 10.1, the
        // high 10.4, the low 9.9, the close 10.3 and the volume 1050; for even i the close lies
        // 0.1 below the open.
        for (int i = 0; i < 6; ++i)
        {
            CFDay bar;
            bar.m_dwTime = 20240102 + i;
            bar.m_dOpen = 10 + i * 0.1;
            bar.m_dHigh = bar.m_dOpen + 0.3;
            bar.m_dLow = bar.m_dOpen - 0.2;
            bar.m_dClose = bar.m_dOpen + (i % 2 ? 0.2 : -0.1);
            bar.m_dVolume = 1000 + 50 * i;
            pattern.SetBar(bar);
        }
        // Both ends lie within the six bars set above, so the range is valid but leaves part of
        // the pattern out.
        pattern.m_nRangeStart = 1;
        pattern.m_nRangeEnd = 5;
        for (BYTE nKind : {0, 2, 10})
        {
            CMethodItem item;
            item.m_nKind = nKind;
            item.m_bEnabled = 1;
            // The method of kind kLine compares an indicator line and needs the indicator's
            // definition; the other kinds keep an empty one.
            if (nKind == CMethodItem::kLine)
                item.m_Line.m_Ind = indicator.m_Ind;
            pattern.m_Methods.m_arrItem.push_back(item);
        }
        CXG_Ind curve;
        curve.m_nKind = 1;
        curve.m_Match.m_nMode = 1;
        curve.m_Match.AddPoint(0, 1);
        curve.m_Match.AddPoint(6, 4);
        // Generic, because an indicator, a bar pattern and a curve are all written by their own
        // Write into a buffer.
        auto bytes = [](const auto& record)
        {
            CBuffer buf;
            record.Write(buf);
            return std::string(reinterpret_cast<const char*>(buf.GetBuffer()), buf.GetBufferLen());
        };
        Seed(target, "xgind-indicator", std::string(1, '\x10') + bytes(indicator));
        Seed(target, "xgind-bars", std::string(1, '\x10') + bytes(bars));
        Seed(target, "xgind-curve", std::string(1, '\x10') + bytes(curve));
        CXG_IndGroup group;
        group.m_strName = "组合";
        // The records stored singly above go into one group here, so the group reader meets the
        // three sorts one after the other.
        group.m_arrInd = {indicator, bars, curve};
        CBuffer zh;
        zh.WriteString(IND_ZH_FILE_HEADER);
        // The number of groups that follow; it has to match the single Write below.
        zh.WriteShort(1);
        group.Write(zh);
        Seed(target, "combinations-records",
             std::string(1, '\x0b') +
                 std::string(reinterpret_cast<const char*>(zh.GetBuffer()), zh.GetBufferLen()));
        CXG_IndTest main;
        // Assigning through the base reference copies the CXG_Ind part alone; the members
        // CXG_IndTest adds keep their initial values.
        static_cast<CXG_Ind&>(main) = indicator;
        CXG_IndTest other;
        static_cast<CXG_Ind&>(other) = bars;
        const fs::path path = app / "Self" / "SeedL2SysInd.dat";
        // The folder must exist before the writer opens its file in it.
        fs::create_directories(path.parent_path());
        WriteL2SysIndFile(path.string().c_str(), &main, {&other});
        seedFile(17, "testformulas", path);
    }
    {
        CBuffer buf;
        buf.WriteString(IND_CY_FILE_HEADER);
        // The number of names that follow. A name added below needs this count raised.
        buf.WriteShort(2);
        buf.WriteString("MACD");
        buf.WriteString("成交量");
        Seed(target, "common",
             std::string(1, '\x0c') +
                 std::string(reinterpret_cast<const char*>(buf.GetBuffer()), buf.GetBufferLen()));
    }
    {
        CIndColorThickManager store;
        CIndColorThick record;
        record.m_strName = "MACD";
        record.m_arrEntry = {{1, 0, 0x0000FF, 1}, {0, 1, 0, 2}};
        store.SetIndColors(0, record);
        const fs::path path = app / "L2Data" / "SeedCharts.ict";
        store.Save(path.string().c_str());
        seedFile(13, "indcolors", path);
    }
    {
        chartlayout::LayoutRecord layout;
        chartlayout::PaneRecord price;
        // The panes weigh 30 and 10, so the heights are meant as three to one. The first has two
        // line styles, the second none, which gives the reader both a filled and an empty list.
        price.nWeight = 30;
        price.strName = "MA";
        price.lines = {{1, 0, 0x0000FF, 1}, {0, 1, 0, 2}};
        chartlayout::PaneRecord volume;
        volume.nWeight = 10;
        volume.strName = "VOL";
        layout.panes = {price, volume};
        Seed(target, "chartlayout", std::string(1, '\x0e') + chartlayout::Serialize(layout));
    }
    // The settings file as the first start writes it, with a sealed proxy password.
    {
        struct SeedSystemInfo : CSystemInfo
        {
        };
        const fs::path path = app / "pelvar.config";
        // Removed first, so that Load finds no settings and the object starts from the first-start
        // values before the proxy fields are set.
        fs::remove(path);
        {
            SeedSystemInfo info;
            info.Load();
            info.m_bUseProxy = 1;
            info.m_nProxyType = 2;
            info.m_strProxyAddress = "10.0.0.8";
            info.m_nProxyPort = 1080;
            info.m_strProxyName = "张三";
            info.m_strProxyPassword = "secret";
            info.Save();
        }
        seedFile(18, "settings", path);
        // Removed again after reading, so that nothing run later in this program folder loads the
        // proxy settings.
        fs::remove(path);
    }
    // A server list as the program writes it, as the built-in and as the user's list.
    {
        CServerListManager manager;
        // One entry has a numeric address and 0 as its last argument, the other a host name and 1,
        // so both forms appear in the file.
        manager.AddServer(CServerListManager::KIND_BUILTIN, "电信主站", "10.1.2.3", 16801, 0);
        manager.AddServer(CServerListManager::KIND_BUILTIN, "web", "quote.example.com", 80, 1);
        manager.Save();
        const fs::path path(pelvar::NativePath(CServerListManager::GetBuiltinListPath()));
        const std::string bytes = ReadFile(path);
        // The byte behind the loader's number tells which lists the content stands for: 1 for the
        // built-in one, 3 for both. The file content is the same in the two seeds.
        Seed(target, "serverlist-builtin", std::string("\x14\x01") + bytes);
        Seed(target, "serverlist-both", std::string("\x14\x03") + bytes);
        // Deleted once it has been read, so that the seed's servers are not taken for the
        // program's list.
        fs::remove(path);
    }
    // The shipped files' list naming files the folder holds (sound, cut and missing).
    {
        // Three bytes go to the first file and two of them to the second, while the list states 3
        // for both; the third name is not written here. That gives one sound, one cut and one
        // absent file.
        const std::string abc = "abc";
        fuzz::WriteProgramFile("Dat/Sys2.daf", reinterpret_cast<const uint8_t*>(abc.data()),
                               abc.size());
        fuzz::WriteProgramFile("Skin/blue.skn", reinterpret_cast<const uint8_t*>(abc.data()), 2);
        Seed(target, "shippedlist",
             std::string(1, '\x13') + "900150983cd24fb0d6963f7d28e17f72 3 Dat/Sys2.daf\n"
                                      "900150983cd24fb0d6963f7d28e17f72 3 Skin/blue.skn\n"
                                      "d41d8cd98f00b204e9800998ecf8427e 0 Skin/white.skn\r\n");
    }
}

void JsonSeeds()
{
    // The key to look up comes first, then a zero byte, then the document. The zero is added as a
    // character, because inside a string literal it would end the text.
    Seed("json", "object",
         std::string("title") + '\0' +
             "{\"title\":\"诊断\",\"score\":72,\"ratio\":0.5,\"items\":[{\"a\":1},{\"b\":\"x\"}],"
             "\"none\":null}");
    Seed("json", "array",
         std::string("list") + '\0' + "{\"list\":[1,2.5,\"3\",true,false,null,{\"k\":[]}]}");
    // The news bodies of the web types.
    Seed("json", "newsevent",
         std::string("root") + '\0' +
             "{\"root\":[{\"data\":[{\"Title\":\"t\",\"Date\":\"20261216\",\"Content\":"
             "\"<p>x</p>\"}]}]}");
    Seed("json", "newsannounce",
         std::string("data") + '\0' + "{\"code\":0,\"data\":[{\"detail\":\"\\u516c\\u544a\"}]}");
    // The article is XML with its HTML in a CDATA section, so this target's input is not JSON in
    // every case.
    Seed("json", "newsarticle",
         std::string("info") + '\0' +
             "<?xml version=\"1.0\" encoding=\"utf-8\"?><info><data><content><![CDATA[<p>x</p>]]>"
             "</content></data></info>");
}

std::string BufferBytes(const CBuffer& buffer)
{
    // Copied by length, since the buffer may hold zero bytes.
    return std::string(reinterpret_cast<const char*>(buffer.GetBuffer()), buffer.GetBufferLen());
}

// Small on purpose: the targets run them in CI.
void FormulaSeeds()
{
    Seed("formula", "macd",
         std::string("\0\0") + "DIF:EMA(CLOSE,N)-EMA(CLOSE,M),COLORRED;DEA:=EMA(DIF,9);"
                               "MACD:2*(DIF-DEA),COLORSTICK;DRAWTEXT(CROSS(DIF,DEA),L,'X');");
    Seed("formula", "params", std::string("\1\0") + "N,1,100,12;M,2,200,26\nP,0,1,0.5");
    CQNIndBase ind;
    ind.m_strName = "KDJ";
    ind.m_strParam = "N,1,100,9";
    ind.m_strAxe = "20,80";
    ind.m_strFormula = "K:SMA(RSV,3,1);RSV:=(C-LLV(L,N))/(HHV(H,N)-LLV(L,N))*100;D:SMA(K,3,1);";
    ind.m_strExp = "KDJ";
    ind.m_strUsage = "用法";
    CBuffer v2;
    ind.Write(v2, 1);
    Seed("formula", "record-v2", std::string("\2\1") + BufferBytes(v2));
    CBuffer v3;
    ind.WriteV3(v3);
    // Written twice on purpose: the second record starts where the first ends, so a reader that
    // takes too many or too few bytes goes wrong on it.
    ind.WriteV3(v3);
    Seed("formula", "record-v3", std::string("\3\0") + BufferBytes(v3));
    // The operands are kept as text and may be more than a number: the first value is a formula
    // expression, the second a plain 20.
    CInd_MRTJ condition;
    condition.m_strLine = "K";
    condition.m_nOper = 3;
    condition.m_strValue1 = "C>MA(C,5)";
    condition.m_strValue2 = "20";
    CBuffer conditions;
    condition.Write(conditions);
    Seed("formula", "condition", std::string("\4\0") + BufferBytes(conditions));
}

// A whole packet as a server frames it: a reply of packet 21103 with tag 1.
std::string FramedReply(const std::string& body)
{
    // Used for both the net and the link seeds, so that their packets pass the same head decoder.
    // EncodeHead is given the finished fields, because it writes the whole head from them.
    wqc::PacketHead head;
    head.packetId = 21103;
    head.tag = 1;
    head.flags = wqc::kHeadFlagReply;
    // The length comes from the body itself. Framing skips head plus bodyLength, so a second
    // packet put behind this one is found exactly where it starts.
    head.bodyLength = static_cast<DWORD>(body.size());
    BYTE raw[wqc::kHeadSize];
    wqc::EncodeHead(raw, head);
    return std::string(reinterpret_cast<const char*>(raw), sizeof raw) + body;
}

void NetSeeds()
{
    const std::string packet = FramedReply("\1\2\3\4");
    Seed("net", "heads", std::string("\0\0") + packet + packet);
    // SOCKS5 without user name (kind 2): method chosen, then the connect answer
    Seed("net", "socks5",
         std::string("\1\x12") +
             std::string("\x05\x00\x05\x00\x00\x01\x7f\x00\x00\x01\x1e\x1d", 12));
    // SOCKS5 with user name (kind 3)
    Seed("net", "socks5-auth",
         std::string("\1\x03") +
             std::string("\x05\x02\x01\x00\x05\x00\x00\x01\x7f\x00\x00\x01\x1e\x1d", 14));
    // Option 4 chooses the HTTP proxy without a login, and its upper bits are 0, so RunHandshake
    // feeds the answer in pieces of one byte.
    Seed("net", "http", std::string("\1\x04") + "HTTP/1.1 200 Connection established\r\n\r\n");
    Seed("net", "socks4",
         std::string("\1\x00") + std::string("\x00\x5a\x1e\x1d\x7f\x00\x00\x01", 8));
    Seed("net", "tingpai",
         std::string("\2\0") +
             "{\"root\":[{\"data\":[{\"code\":\"600000\",\"begin\":20240101,\"end\":20240110}]}]}");
}

// The link target's packets: target, tag, flags, body length (u16), body.
std::string LinkPacket(uint8_t target, uint8_t tag, uint8_t flags, const std::string& body)
{
    // The length takes two bytes, low first, so a body of 300 bytes is announced as 2C 01. A body
    // must not exceed 65535 bytes if the length is to describe what follows.
    std::string out{static_cast<char>(target), static_cast<char>(tag), static_cast<char>(flags),
                    static_cast<char>(body.size() & 0xFF),
                    static_cast<char>((body.size() >> 8) & 0xFF)};
    return out + body.substr(0, 0xFFFF);
}

void LinkSeeds(const Market& market, const QuoteListService& quotes)
{
    const DWORD id = FirstOf(market, GoodsClass::AShare)->id;
    // The ids for the grid page: the first four A shares, picked in the same way as in ReplySeeds.
    std::vector<uint32_t> ids;
    for (const MarketGoods& g : market.Goods())
        if (g.cls == GoodsClass::AShare && ids.size() < 4)
            ids.push_back(g.id);
    const uint8_t reply = wqc::kHeadFlagReply;
    // Requests 1 (value data, tag 2) and 2 (grid, tag 3) answered, one of them twice, in
    // pieces of one byte and of 64.
    const std::string answers =
        LinkPacket(1, 2, reply, quotes.ValueReply({id}, true)) +
        LinkPacket(2, 3, reply, QuoteListService::PageReply(1, 0, 40, 0, ids)) +
        LinkPacket(1, 2, reply, quotes.ValueReply({id}, true));
    // The explicit length 1 keeps the zero option byte; a string built from the literal alone
    // would be empty.
    Seed("link", "answers-bytewise", std::string("\0", 1) + answers);
    Seed("link", "answers", std::string("\4") + answers);
    // A reply for a tag no request has, one whose packet id belongs to another request, a
    // packet without the reply flag, a keep-alive answer and the session ended by the server.
    Seed("link", "strays",
         std::string("\4") + LinkPacket(0, 9, reply, "abcd") + LinkPacket(0, 2, reply, "abcd") +
             LinkPacket(1, 2, 0, "abcd") + LinkPacket(4, 0, 0, "") +
             LinkPacket(4, 0, wqc::kHeadFlagKick, std::string("\2", 1)));
    // Raw bytes: a whole packet, then a head whose check is wrong.
    const std::string packet = FramedReply("\1\2");
    // A copy with one bit of its fourth byte flipped. It follows the whole packet, so the reader
    // has accepted one before it meets the bad head.
    std::string damaged = packet;
    damaged[3] = static_cast<char>(damaged[3] ^ 0x40);
    Seed("link", "raw", std::string("\x80", 1) + packet + damaged);
}

// The local target's inputs: a selector byte, an option byte, then the reader's input.
void PutLocalUint32(std::string& out, uint32_t v)
{
    // Appends the number low byte first: 260 becomes 04 01 00 00.
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void LocalSeeds()
{
    // A skin pack: the store, an image it names, an entry that would climb out of the folder.
    static const unsigned char kPng[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
        0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9C, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01, 0x0D, 0x0A, 0x2D, 0xB4, 0x00,
        0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    // The skin file has a colour of three numbers and one of two, fonts with and without a fourth
    // value, and an image path that leads upwards. The stored names use backslashes.
    const std::pair<std::string, std::string> entries[] = {
        {"fz\\skin.ini", "[Color]\r\nrise=255 50 50\r\ntext=220 220\r\n[Font]\r\n"
                         "normaltext=宋体,12,400\r\nsmallint=Arial,11,700,1\r\n[Image]\r\n"
                         "f10_tabitem=image\\a.png\r\na=..\\..\\fz.skn\r\n"},
        {"fz\\image\\a.png", std::string(reinterpret_cast<const char*>(kPng), sizeof kPng)},
        {"fz\\..\\..\\out.txt", "x"},
    };
    std::string pack;
    // The pack opens with the number of entries, taken from the array so that it stays right when
    // one is added.
    PutLocalUint32(pack, static_cast<uint32_t>(std::size(entries)));
    for (const auto& [stored, bytes] : entries)
    {
        std::string head = stored;
        // A name occupies 260 bytes, filled up with zeros; a longer one would be cut. With the
        // size behind it, an entry is 264 bytes plus its content.
        head.resize(260, '\0');
        pack += head;
        PutLocalUint32(pack, static_cast<uint32_t>(bytes.size()));
        pack += bytes;
    }
    Seed("local", "skin-pack", std::string("\0\0", 2) + pack);
    // Also uses selector 1, like the bare command line that follows. The entry has a quoted
    // program, a %U field and a second section whose Name must not be mistaken for the first.
    Seed("local", "desktop",
         std::string("\1\0", 2) +
             "[Desktop Entry]\nType=Application\nName=fz 交易\nExec=\"/bin/true\" --x %U\n"
             "[Other]\nName=no\n");
    Seed("local", "command-line", std::string("\1\0", 2) + "\"/usr/bin/fz\" -a \"b c\"");
    // Paste: GBK into a single-line field with a limit of 8; UTF-16 into a multi-line one.
    Seed("local", "paste-gbk", std::string("\2\x20", 2) + "600000 涨停\r\n第二行");
    // Two bytes for each unit, in the byte order of the machine that makes the seed, hence the
    // length times two below.
    const std::u16string wide = u"行情\n第二行\r\n";
    Seed("local", "paste-utf16",
         std::string("\2\3", 2) +
             std::string(reinterpret_cast<const char*>(wide.data()), wide.size() * 2));
}

void TextSeeds()
{
    // Bytes of two encodings and written-out escapes stand in one text, so no single conversion
    // fits the whole of it.
    Seed("text", "conversions",
         std::string("\0\x06") + "\xD6\xD0\xCE\xC4 abc \\u4e2d\\n \xE4\xB8\xAD");
    // 0x7C is the sign '|' and also a legal second byte in GBK, so behind a lone \xD6 it is read
    // differently byte by byte and character by character.
    Seed("text", "search", std::string("\1\x02") + "\xD6|\xD6\xD0\x7C\\a,b,,c");
    Seed("text", "password", std::string("\2\0") + "0123456789ABCDEF0123456789ABCDEF");
    // Covers a string, a dword and a byte list that goes on in the next line after a backslash,
    // which the reader has to join into one value of three bytes.
    Seed("text", "registry",
         std::string("\3\0") +
             "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\ubPelvar\\Stock\\Socket]\r\n"
             "\"ProxyPassword\"=\"x\"\r\n\"UseProxy\"=dword:00000001\r\n"
             "\"Bytes\"=hex:01,02,\\\r\n  03\r\n");
    // A date, the number of pairs, then the pairs 1-10 and 2-20. The loop writes four numbers, so
    // the count of 2 fits.
    CBuffer doctor;
    doctor.WriteInt(20240105);
    doctor.WriteInt(2);
    for (int v : {1, 10, 2, 20})
        doctor.WriteInt(v);
    Seed("text", "doctorhy", std::string("\4\0") + BufferBytes(doctor));
    Seed("text", "pinyin", std::string("\5\1") + "a\xB0\xA1\xB0\xA2\r\nb\xB0\xC5\r\nz\xD6\xD0\r\n");
    // A payload with a trailer: 64 equal bytes, their length 0x40 in four bytes with the low one
    // first, and the mark PELVSIG1. The explicit length 4 keeps the zeros of the number.
    Seed("text", "update",
         std::string("\6\0") + "payload" + std::string(64, '\x11') + std::string("\x40\0\0\0", 4) +
             "PELVSIG1");
}

void ConfigSeeds()
{
    // Every key Load reads, a sealed proxy password among them.
    const std::string sealed = static_cast<const char*>(CSystemInfo::ProtectPassword("secret"));
    Seed("config", "settings",
         std::string("\0", 1) +
             "[Config]\r\nUseIni=1\r\n[System]\r\nSID=3\r\nTID=4\r\nAutoStart=1\r\nCloseType=2\r\n"
             "SkinTemplate=black\r\nLastClearNewsCacheDate=20261201\r\n[SystemL2]\r\n"
             "ValueDate=20261215\r\nValueTime=150000\r\n[L2LB]\r\nAddress=127.0.0.1\r\n"
             "Port=8000\r\nProtocol=1\r\n[L2DS]\r\nAddress=ds.example.com\r\nPort=8001\r\n"
             "[Socket]\r\nUseProxy=1\r\nL2ProxyType=2\r\nProxyAddress=10.0.0.1\r\n"
             "ProxyPort=1080\r\nProxyName=me\r\nProxyPassword=" +
             sealed +
             "\r\n[Opening]\r\nLastVersion=100\r\nFirstLoginDate=20250101\r\n"
             "LastLoginDate=20261216\r\nLoginTimesOneDay=3\r\n");
    // Registry dwords are hexadecimal, so the port 00000438 is 1080. The password is plain text
    // here, where the settings seed holds it sealed.
    Seed(
        "config", "registry-move",
        std::string("\1") +
            "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\ubPelvar\\Stock\\Socket]\r\n"
            "\"UseProxy\"=dword:00000001\r\n\"L2ProxyType\"=dword:00000002\r\n"
            "\"ProxyAddress\"=\"10.0.0.1\"\r\n\"ProxyPort\"=dword:00000438\r\n"
            "\"ProxyName\"=\"me\"\r\n\"ProxyPassword\"=\"pw\"\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\ubPelvar\\Stock\\System]\r\n\"SID\"=dword:00000003\r\n");
    // Three hosts: an IPv4 address, an IPv6 address, and a host name without the protocol
    // attribute. The names are GBK bytes, as the XML head announces.
    const std::string hosts =
        "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n<root>\n"
        "    <host name=\"\xB5\xE7\xD0\xC5\" ip=\"127.0.0.1\" port=\"8000\" protocol=\"0\" />\n"
        "    <host name=\"v6\" ip=\"::1\" port=\"8001\" protocol=\"1\" />\n"
        "    <host name=\"named\" ip=\"quote.example.com\" port=\"80\" />\n</root>\n";
    Seed("config", "server-list", "\2" + hosts);
    // The same list behind a signature, with the same selector, so one reader gets it both signed
    // and plain.
    Seed("config", "server-list-signed",
         "\2" + std::string(static_cast<const char*>(SignXdatText(CString(hosts.c_str())))));
    Seed("config", "user-servers", "\3" + hosts);
    Seed("config", "ua-ini", "\4[UA]\r\nFilterURL=http://127.0.0.1:8080/ua/filter.xml\r\n");
    // Two numeric ids and one that is no number, to show the reader an entry it cannot convert.
    Seed("config", "ua-filter",
         "\5<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root><filter id=\"1201\"/>"
         "<filter id=\"3400\"/><filter id=\"x\"/></root>\n");
    Seed("config", "ua-filter-all", "\5<root><filter id=\"all\"/></root>");
    Seed("config", "login-result",
         "\6<html><script>var result='u123~tk0123456789abcdef~\\u6635\\u79f0';</script></html>");
    Seed("config", "login-result-runs", "\6result='~~user~~~token';");
    // The columns differ where a reader must decide: an id of -1, a column without a format, and
    // an element that is not called field.
    Seed("config", "grid-columns",
         "\7<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n<root>\n"
         "  <field id=\"-1\" text=\"\" width=\"8\" format=\"2\" />\n"
         "  <field id=\"0\" text=\"\xD0\xF2\xBA\xC5\" width=\"40\" format=\"1\" />\n"
         "  <field id=\"1\" text=\"\xB4\xFA\xC2\xEB\" width=\"60\" />\n"
         "  <other id=\"12\" text=\"x\" width=\"70\" format=\"3\" />\n</root>\n");
    CBuffer tabs;
    // The number of names below, the empty one included.
    tabs.WriteInt(3);
    for (const char* name : {"MACD", "", "KDJ"})
        tabs.WriteStringLong(name);
    Seed("config", "indicator-tabs", "\x08" + BufferBytes(tabs));
    // Type 3 occurs twice with different content, and a name and a URL have blanks around them, so
    // repeated types and trimming both come into play.
    Seed("config", "user-home-tips",
         "\x0A<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<root>\n"
         "  <tip type=\"3\" name=\" \xE4\xB8\xAD \" url=\"http://a/3.html\" timestamp=\"20261201\" "
         "show=\"2\"/>\n"
         "  <tip type=\"3\" name=\"again\" url=\"x\" timestamp=\"1\" show=\"1\"/>\n"
         "  <tip type=\"5\" name=\"n\" url=\" http://a/5.html \" timestamp=\"20261202\" "
         "show=\"0\"/>\n"
         "</root>\n");
    // Holds a tip by count, one by date, and an element of another name with a width of -1.
    Seed("config", "mlx-tips",
         "\x09<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<tips>\n"
         "  <mlx type=\"count\" time=\"1\" width=\"400\" height=\"300\" url=\"http://a/1.html\"/>\n"
         "  <mlx type=\"date\" time=\"20261216\" width=\"400\" height=\"300\" url=\" "
         "http://a/\xE4\xB8\xAD.html \"/>\n"
         "  <other type=\"count\" time=\"2\" width=\"-1\" height=\"300\" url=\"x\"/>\n</tips>\n");
}

// Answers of the index commentary service as its pages give them: an array of one object, the
// body HTML with the markup the overview takes out.
void CommentarySeeds()
{
    // The markup is escaped as it stands inside a JSON string: attributes, wide and non-breaking
    // spaces, line ends and a script element with its content.
    const std::string morning =
        "[{\"CDate\":\"2026-12-16 08:40:00\",\"Title1\":\"\xE6\x97\xA9\xE7\x9B\x98\","
        "\"Content\":\"<p style=\\\"x\\\">\xE3\x80\x80\xE3\x80\x80\xE5\xA4\xA7\xE7\x9B\x98"
        "&nbsp;<b>up</b><br/>\\r\\n\\r\\n<script type=\\\"t\\\">x()</script>\\tend</p>\"}]";
    // The second answer uses upper-case tags, a comment and a style element, none of which the
    // first one has.
    const std::string closing =
        "[{\"CDate\":\"2026-12-15 15:10:00\",\"Title1\":\"close\",\"Content\":\"<DIV>a<!-- c "
        "-->b</DIV><style type=1>p{}</style>\"}]";
    Seed("config", "commentary", "\x0B" + morning);
    // A chart's layout as the chart writes it, and the same cut short.
    chartlayout::LayoutRecord layout;
    // The value differs from the chart seeds, whose generated layouts use 0 to 2.
    layout.nKLineType = 3;
    chartlayout::PaneRecord price;
    price.nWeight = 60;
    price.strName = "MA";
    // The first two values of the five lines go through their four combinations of 0 and 1, and
    // the last line is zero throughout.
    price.lines = {
        {1, 0, 0x0000FF, 1}, {0, 1, 0, 2}, {1, 1, 0x00FF00, 3}, {1, 0, 0xFF0000, 1}, {0, 0, 0, 0}};
    chartlayout::PaneRecord volume;
    volume.nWeight = 20;
    volume.strName = "VOL";
    // Copied from the volume pane, so it keeps the weight 20; name and lines are then its own.
    chartlayout::PaneRecord macd = volume;
    macd.strName = "MACD";
    macd.lines = {{1, 1, 0x808080, 2}};
    layout.panes = {price, volume, macd};
    const std::string charts = chartlayout::Serialize(layout);
    Seed("config", "chart-layout", "\x0C" + charts);
    // Half of the same bytes, so the parser meets the end of its input inside a layout that began
    // well.
    Seed("config", "chart-layout-cut", "\x0C" + charts.substr(0, charts.size() / 2));
    // Two answers in one input, divided by a zero byte, so that a later answer is read after an
    // earlier one.
    Seed("config", "commentary-cycle", "\x0B" + morning + std::string(1, '\0') + closing);
}

std::string ReadSourceFile(const fs::path& path)
{
    // An unreadable file gives empty text. A theme made from it is then empty and reported, while
    // a dialog layout would still be written with its leading bytes alone.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A theme file with every entry of the skin description the templates are drawn from
// ("Section.Key = kind argument" lines): colours as three numbers, images as the file the
// callback names for the key (its argument with ".png" when it names none).
std::string ThemeFromDescription(
    const std::function<std::string(const std::string& key, const std::string& arg)>& image)
{
    // The source folder is fixed when this program is compiled, so the run needs the source tree
    // in its place.
    const fs::path source(PELVAR_SOURCE_DIR);
    std::istringstream desc(ReadSourceFile(source / "data" / "skin" / "skin.desc"));
    std::string line, theme, section;
    while (std::getline(desc, line))
    {
        // The first dot ends the section and the first " = " ends the key: "Colours.Text = colour
        // 1 2 3" gives Colours, Text, the kind colour and the argument "1 2 3".
        const size_t dot = line.find('.'), eq = line.find(" = ");
        // Skips lines without both marks, with the dot behind the equals sign, or with a blank or
        // '#' before the dot, which covers comments and indented lines.
        if (dot == std::string::npos || eq == std::string::npos || dot > eq ||
            line.find_first_of(" \t#") < dot)
            continue;
        const std::string sec = line.substr(0, dot), key = line.substr(dot + 1, eq - dot - 1);
        if (sec != "Personality" && sec != "Colours" && sec != "PageTab")
            continue;
        const std::string value = line.substr(eq + 3);
        // A value without a blank is a kind with no argument; find then gives npos, and substr(0,
        // npos) takes the whole value.
        const size_t sp = value.find(' ');
        const std::string kind = value.substr(0, sp);
        const std::string arg = sp == std::string::npos ? "" : value.substr(sp + 1);
        // A section line is written when the section changes, and the assignment inside the
        // expression remembers it. A section that returns after another gets its line again.
        if (sec != section)
            theme += "[" + (section = sec) + "]\r\n";
        std::string named = kind == "image" ? image(key, arg) : std::string();
        // Every colour becomes the same three numbers, whatever the description says; an entry
        // that is neither colour nor image keeps its argument.
        theme += key + "=" +
                 (kind == "colour"  ? "30 60 90"
                  : kind == "image" ? (named.empty() ? arg + ".png" : named)
                                    : arg) +
                 "\r\n";
    }
    return theme;
}

// The layouts the program ships (data/Config, the dialog layouts of resources/files) and a
// theme file made from the skin description the templates are drawn from.
void LayoutSeeds()
{
    const fs::path source(PELVAR_SOURCE_DIR);
    // Sizes and a drag distance before each page layout, two sizes before a control layout.
    for (const auto& entry : fs::directory_iterator(source / "data" / "Config"))
    {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 tests the beginning of the name. The grid_ files describe columns,
        // not layouts, and are left out.
        if (entry.path().extension() != ".xml" || name.rfind("grid_", 0) == 0)
            continue;
        // A page layout has selector 0 and three bytes before the file, a control layout selector
        // 1 and two. The explicit lengths keep the zero selector in the string.
        const bool page = name.rfind("page_", 0) == 0;
        Seed("layout", name,
             (page ? std::string("\0\x80\x60\x05", 4) : std::string("\1\x64\x3C", 3)) +
                 ReadSourceFile(entry.path()));
    }
    for (const char* name : {"dialog_frame.xml", "speedtest.xml"})
        Seed("layout", name,
             std::string("\2\x64\x4B", 3) + ReadSourceFile(source / "resources" / "files" / name));
    // The callback names no file, so each image falls back on its argument with ".png".
    const std::string theme =
        ThemeFromDescription([](const std::string&, const std::string&) { return std::string(); });
    // An empty theme is passed on without its selector, so that Seed reports it.
    Seed("layout", "theme.ini", theme.empty() ? theme : "\3" + theme);
}

// Chart layouts over the shipped indicators: the two default layouts a K-line chart builds,
// then every indicator of data/indicators in a pane below the price pane, four to a layout,
// under each scale type, with line colours and widths as the chart writes them; each at a
// chart height of its own. Input: options, height (u16), the file.
void ChartSeeds()
{
    const fs::path source(PELVAR_SOURCE_DIR);
    std::vector<std::string> codes;
    for (const auto& entry : fs::directory_iterator(source / "data" / "indicators"))
    {
        if (entry.path().extension() != ".ind")
            continue;
        std::istringstream text(ReadSourceFile(entry.path()));
        std::string line;
        // Takes the first line that starts with "code: " and leaves the loop; a file without such
        // a line adds nothing. The six characters of the mark are cut off before the code is
        // converted to GBK.
        while (std::getline(text, line))
            if (line.rfind("code: ", 0) == 0)
            {
                codes.push_back(pelvar::Utf8ToGbk(line.substr(6)));
                break;
            }
    }
    // The order in which a folder is listed is not defined, so sorting is what keeps the numbered
    // layouts the same from one machine to another.
    std::sort(codes.begin(), codes.end());
    auto seed = [](const std::string& name, uint8_t options, int height,
                   const chartlayout::LayoutRecord& layout)
    {
        std::string head(3, '\0');
        head[0] = static_cast<char>(options);
        // The height is stored low byte first: 420 is 0x01A4 and becomes A4 01.
        head[1] = static_cast<char>(height & 0xFF);
        head[2] = static_cast<char>(height >> 8);
        Seed("chart", name, head + chartlayout::Serialize(layout));
    };
    auto pane = [](const std::string& name, int weight)
    {
        chartlayout::PaneRecord record;
        record.strName = name.c_str();
        record.nWeight = weight;
        return record;
    };
    chartlayout::LayoutRecord kline;
    kline.panes = {pane("MA", 30), pane("VOL", 10)};
    seed("default-kline", 1, 420, kline);
    chartlayout::LayoutRecord price;
    price.panes = {pane("MA", 30)};
    seed("default-price-only", 0, 300, price);
    // Steps through the codes in fours, with n numbering the layouts; ten codes make three layouts
    // with 4, 4 and 2 indicators.
    for (size_t first = 0, n = 0; first < codes.size(); first += 4, ++n)
    {
        chartlayout::LayoutRecord layout;
        // The two types run with different periods, 4 and 3, so twelve layouts go through all
        // their pairs.
        layout.nScaleType = static_cast<short>(n % 4);
        layout.nKLineType = static_cast<short>(n % 3);
        chartlayout::PaneRecord main = pane("MA", 40);
        main.lines = {{1, 1, 0x0000FF, 2}, {0, 1, 0, 3}, {1, 0, 0x00FF00, 1}};
        layout.panes.push_back(main);
        // The minimum stops at the last code when the final group is not full.
        for (size_t k = first; k < std::min(codes.size(), first + 4); ++k)
        {
            // The weights go through 10, 17, 24, 31 and 38, so the panes of one layout differ in
            // height.
            chartlayout::PaneRecord lower = pane(codes[k], 10 + static_cast<int>(k % 5) * 7);
            // A multiple of 0x102030, so neighbouring panes get different colours: 0x102030 for
            // the first code, 0x204060 for the second.
            lower.lines = {{1, 1, static_cast<COLORREF>(0x102030 * (k + 1)), 1}};
            layout.panes.push_back(lower);
        }
        // Bit 0 of the options is that of n and the next two bits are n % 4: layout 3 gets options
        // 7 and a height of 470.
        seed("indicators-" + std::to_string(n), static_cast<uint8_t>((n & 1) | ((n % 4) << 1)),
             200 + 90 * static_cast<int>(n), layout);
    }
}

// The standard windows' theme: the description's entries with the frame's and buttons' images
// naming the strips the skin target lays beside the theme file (whole, or one that divides into
// no kind's frames), and with values naming other folders.
void SkinSeeds()
{
    auto strips = [](const std::string& odd)
    {
        // The inner function takes its copy of odd, because it is called after the parameter of
        // the outer one is gone.
        return [odd](const std::string& key, const std::string&) -> std::string
        {
            if (key == "PushButton")
                return odd.empty() ? "push.png" : odd;
            if (key == "CheckButton" || key == "RadioButton")
                return "check.png";
            // Tests for names that begin with "Button", so PushButton and CheckButton do not fall
            // in here. Other keys return an empty name and keep the description's image.
            if (key == "caption" || key.rfind("Button", 0) == 0)
                return "frames.bmp";
            return std::string();
        };
    };
    Seed("skin", "theme.ini", ThemeFromDescription(strips("")));
    Seed("skin", "theme-odd-strip.ini", ThemeFromDescription(strips("odd.png")));
    // A second [Personality] section is put behind the generated one, so CheckButton is given
    // again with an absolute path, and BorderWidth with the largest 32-bit integer.
    Seed("skin", "theme-other-folders.ini",
         ThemeFromDescription(strips("..\\..\\push.png")) +
             "[Personality]\r\nCheckButton=/tmp/check.png\r\nBorderWidth=2147483647\r\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
        return 2;
    }
    // Seed builds its paths from this, so it has to be set before the first seed function is
    // called.
    g_out = argv[1];
    // FileSeeds saves its files below this folder, which therefore must exist by then.
    fuzz::EnsureProgramFolder();
    Market market(7, 20261216);
    // The services below are built on the server and the market. Declared after both, they are
    // destroyed before them.
    QuoteServer server;
    SeriesService series(server, market);
    ListSeriesService lists(server, market);
    DepthService depth(server, market);
    QuoteListService quotes(server, market);
    DoctorService doctor(server, market);
    NewsService news(server, market);
    ScreeningService screening(server, market);

    RecordSeeds(market, series, lists, depth, quotes);
    ReplySeeds(market, series, lists, depth, quotes, doctor, screening);
    NewsSeeds(market, news);
    // A real minute reply serves as the text to compress, so the packed seed comes from data like
    // that of a download.
    BufferSeeds(series.MinuteReply(FirstOf(market, GoodsClass::AShare)->id, 0, true, nullptr));
    // Uses the shared group and dividend stores and empties them after use, so the functions after
    // it start without its data.
    FileSeeds(market, series, screening);
    JsonSeeds();
    FormulaSeeds();
    NetSeeds();
    LinkSeeds(market, quotes);
    LocalSeeds();
    TextSeeds();
    ConfigSeeds();
    CommentarySeeds();
    LayoutSeeds();
    ChartSeeds();
    SkinSeeds();
    // The number covers the seeds written. Those that could not be made appear on stderr alone,
    // and the exit code is still 0.
    std::printf("fuzz_seeds: %d seeds in %s\n", g_written, argv[1]);
    return 0;
}
