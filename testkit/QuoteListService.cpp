/*
 * Answers four kinds of list request (a sorted grid, a multi-cell ranking, the boards a goods
 * belongs to, and value records) out of a synthetic market, and later pushes what moved. A handler
 * reads the request body, works out the goods, encodes a reply, stores a per-request state under
 * m_lock and subscribes the request. The Push methods start from that stored state, so they depend
 * on the handler having run for the request. Quotes and sort orders mostly come from a Board kept
 * for one clock second under m_boardLock, while the main force figures and an exchange's breadth
 * have caches and locks of their own.
 */
#include "testkit/QuoteListService.h"
#include "testkit/ScreeningRules.h"
#include "testkit/ServiceSupport.h"

#include "testkit/codec/BitWriter.h"
#include "core/groups/BlockGroups.h"
#include "testkit/codec/BlockGroupsEncoder.h"
#include "core/goods/Fields.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/groups/Group.h"
#include "core/quotes/MultiGridData.h"
#include "core/goods/QuoteFieldCodec.h"
#include "testkit/codec/QuoteFieldEncoder.h"
#include "platform/wqc/Buffer.h"

#include <algorithm>
#include <array>
#include <list>
#include <memory>

namespace testkit
{

namespace
{

// Copies by length, not up to a terminator, because the encoded bodies are binary and hold zero
// bytes.
std::string BodyOf(CBuffer& buffer)
{
    return std::string(reinterpret_cast<const char*>(buffer.GetBuffer()), buffer.GetBufferLen());
}

// Loads a request body into a buffer of its own, so the Read calls consume a copy and the stored
// packet stays whole for the reply, the subscription and the state key.
CBuffer ReaderOf(const std::string& body)
{
    CBuffer buffer;
    buffer.Write(body.data(), static_cast<UINT>(body.size()));
    return buffer;
}

// The goods record the server knows for a quote of the market.
std::unique_ptr<CGoods> GoodsOfQuote(const Market& market, const Quote& q)
{
    auto goods = std::make_unique<CGoods>();
    market.FillGoods(q, *goods);
    goods->m_dwSlowDate = market.TradingDate(); // the slow fields travel with their date
    return goods;
}

// A goods record of the market's goods at the clock, as the server knows it.
std::unique_ptr<CGoods> ServerGoods(const Market& market, uint32_t id, Quote* pQuote = nullptr)
{
    Quote q;
    if (!market.GetQuote(id, q))
        return nullptr;
    // The caller's quote is written only on success; for an unknown goods it keeps what it held,
    // which is why MultiGridReply passes a freshly made one.
    if (pQuote)
        *pQuote = q;
    return GoodsOfQuote(market, q);
}

// A field whose wire form is 0 has no value in a multi-grid row, so GetValue is not asked for it;
// WriteMultiValue then writes nothing for the same field.
INT64 ValueOf(const CGoods& goods, int16_t field)
{
    return GetMultiGridValueForm(field) == 0 ? 0 : goods.GetValue(field);
}

// The form of the field decides the width on the wire: form 1 is a clamped 32-bit number, form 2 a
// packed XInt32, and other forms add no bytes. In form 1 an amount of 3,000,000,000 goes out as
// 2,147,483,647.
void WriteMultiValue(CBuffer& out, int16_t field, INT64 value)
{
    const int form = GetMultiGridValueForm(field);
    if (form == 1)
        // An i32 on the wire: larger amounts stop at its ends instead of wrapping.
        out.WriteInt(static_cast<INT32>(std::clamp<INT64>(value, INT32_MIN, INT32_MAX)));
    else if (form == 2)
        out.WriteXInt(XInt32(value));
}

} // namespace

// Turns a quote into the bit-packed record of the goods' market. The quote is first copied into a
// common dynamic record, then the members that do not apply to the market are set to 0, and last
// one of three encoders is chosen: Hong Kong, futures or stock. The result is false when the
// encoder refuses the record, and WriteGoodsRecord then leaves the dynamic part out.
bool EncodeQuoteRecord(CBitWriter& writer, const CGoods& goods, const Quote& q)
{
    CQuoteRecordForm form;
    form.nPriceFactor = goods.GetPriceFactor();
    // Shares, funds and bonds carry their order flow, the main force's figures: the form with
    // it has room for ten levels, of which five are sent as before.
    const bool bFlow = !goods.IsHongKong() && goods.m_cMarket != MARKET_IF &&
                       goods.m_cMarket != MARKET_BLOCK && !goods.IsIndex();
    form.bLevel2 = bFlow ? TRUE : FALSE;
    form.bWithDepth = TRUE;
    CDynamicQuote r{};
    Market::ToDynamicQuote(q, form.nPriceFactor, r);
    // The depth is cut to the number of levels the market shows, whatever room the chosen form
    // has.
    Market::KeepDepthLevels(r, GetDepthShape(goods.m_cMarket, FALSE).nLevels);
    if (bFlow)
        Market::ToOrderFlow(q, r.m_pFlow);
    r.m_nNominalPrice = 0;
    if (goods.IsHongKong() || goods.m_cMarket == MARKET_IF)
    {
        r.m_dwTradeCount = 0;
        r.m_nAvgBidPrice = r.m_nAvgAskPrice = 0;
        r.m_xTotalBidVolume = r.m_xTotalAskVolume = 0;
        r.m_nStrength = 0;
    }
    // Open interest and its change are kept for the futures market alone; elsewhere they are
    // cleared before encoding.
    if (goods.m_cMarket != MARKET_IF)
    {
        r.m_xOpenInterest = 0;
        r.m_xCurOIChange = 0;
    }
    if (goods.IsHongKong())
        return EncodeHKRecord(writer, goods, nullptr, r, form) != FALSE;
    if (goods.m_cMarket == MARKET_IF)
        return EncodeFuturesRecord(writer, goods, nullptr, r, form) != FALSE;
    return EncodeStockRecord(writer, goods, nullptr, r, form) != FALSE;
}

// One goods of a row update or of a value reply; false when the market does not know it.
bool QuoteListService::WriteGoodsRecord(CBuffer& out, uint32_t id, bool bStatic, bool bValue) const
{
    const Market& market = m_market;
    Quote q;
    if (!BoardQuote(id, q))
        return false;
    std::unique_ptr<CGoods> goods = GoodsOfQuote(market, q);
    // Both parts are encoded into writers of their own before anything reaches the output, because
    // the flag byte that precedes them must tell which of them succeeded. Nothing is written
    // before the quote is found either, so a false result leaves the output as it was and callers
    // can simply not count the row.
    CBitWriter slow;
    if (bStatic)
    {
        const int f = goods->GetPriceFactor();
        // Futures have static fields of their own in both kinds of reply; for other goods the
        // value reply and the grid row use different encoders. A failed encoding clears bStatic,
        // so the name and previous close are left out together with the fields.
        BOOL ok = FALSE;
        if (goods->m_cMarket == MARKET_IF)
            ok = EncodeFuturesStaticFields(slow, *goods, f);
        else if (bValue)
            ok = EncodeValueStaticFields(slow, *goods, f);
        else
            ok = EncodeGoodsStaticFields(slow, *goods, f);
        bStatic = ok != FALSE;
    }
    CBitWriter dynamic;
    const bool bDynamic = EncodeQuoteRecord(dynamic, *goods, q);

    // Bit 0x10 is set on every record, 0x01 announces the static part and 0x02 the dynamic one. A
    // first full row therefore carries 0x13 and a later update 0x12.
    BYTE flags = 0x10;
    if (bStatic)
        flags |= 0x01;
    if (bDynamic)
        flags |= 0x02;
    out.WriteInt(static_cast<INT32>(id));
    out.WriteChar(flags);
    if (bStatic)
    {
        // The name goes out at the full fixed size of its array, not up to its terminator, so what
        // follows it starts at a constant distance.
        out.Write(goods->m_szName, sizeof(goods->m_szName));
        out.WriteString("");
        out.WriteInt(goods->m_nPreClose);
        out.WriteInt(0);
        slow.FlushTo(out);
    }
    const char prefix[4] = {};
    out.Write(prefix, sizeof(prefix));
    out.WriteChar(q.tradeState);
    if (bDynamic)
    {
        dynamic.FlushTo(out);
        // Only value records end with a breadth part, and only when the dynamic part is there: a
        // single 0 for most goods, or 1, 0 and six counts for a Shanghai or Shenzhen index.
        // Breadth fills the first three counts and the other three stay 0.
        if (bValue)
        {
            if (goods->IsIndex() &&
                (goods->m_cMarket == MARKET_SH || goods->m_cMarket == MARKET_SZ))
            {
                // The breadth of the index's exchange: rising, unchanged and falling A shares.
                WORD counts[6] = {};
                Breadth(goods->m_cMarket, counts);
                out.WriteChar(1);
                out.WriteChar(0);
                for (WORD w : counts)
                    out.WriteShort(w);
            }
            else
                out.WriteChar(0);
        }
    }
    return true;
}

// Writes three counts, rising, unchanged and falling, so the caller's array needs room for at
// least three. The lock is held while BoardQuote takes m_boardLock; code that already holds
// m_boardLock must therefore not call this, or the two locks would be taken in opposite orders.
void QuoteListService::Breadth(int exchange, WORD* counts) const
{
    // Every A share of the exchange: once a clock second is enough.
    DWORD date = 0;
    DWORD now = 0;
    Market::ClockNow(date, now);
    // Date and time are joined into one number so that the same time on another day does not
    // match: 20240105 and 93015 give 20240105093015.
    const uint64_t key = static_cast<uint64_t>(date) * 1000000 + now;
    std::lock_guard<std::mutex> lock(m_breadthLock);
    auto it = m_breadth.find(exchange);
    if (it == m_breadth.end() || it->second.first != key)
    {
        std::array<WORD, 3> made = {};
        for (const MarketGoods& g : m_market.Goods())
        {
            if (g.cls != GoodsClass::AShare || GetGoodsMarket(g.id) != exchange)
                continue;
            Quote m;
            // A share without a quote or without a last price is in none of the three counts, so
            // their sum can be smaller than the number of A shares of the exchange.
            if (!BoardQuote(g.id, m) || m.last == 0)
                continue;
            // The index picks the count: with a previous close of 1000, a last price of 1010 adds
            // to place 0, 1000 to place 1 and 990 to place 2.
            ++made[m.last > m.preClose ? 0 : (m.last == m.preClose ? 1 : 2)];
        }
        it = m_breadth.insert_or_assign(exchange, std::make_pair(key, made)).first;
    }
    std::copy(it->second.second.begin(), it->second.second.end(), counts);
}

QuoteListService::QuoteListService(QuoteServer& server, const Market& market)
    : m_server(server), m_market(market)
{
    // The handlers capture this, so the service must stay alive and at the same address for as
    // long as the server can call them.
    m_server.Handle(kGridPacket, [this](QuoteSession& s, const QuotePacket& r) { OnGrid(s, r); });
    m_server.Handle(kMultiGridPacket,
                    [this](QuoteSession& s, const QuotePacket& r) { OnMultiGrid(s, r); });
    m_server.Handle(kGroupRelatePacket,
                    [this](QuoteSession& s, const QuotePacket& r) { OnGroupRelate(s, r); });
    m_server.Handle(kValuePacket, [this](QuoteSession& s, const QuotePacket& r) { OnValue(s, r); });
}

// ---- Goods sets and orders ------------------------------------------------------------------

std::vector<uint32_t> QuoteListService::GroupGoods(uint32_t groupId, const std::string& category,
                                                   const std::string& name) const
{
    // Resolves a group from the most exact name to the least: a system block by id, any other id
    // as a board, a board by category and name, a system block by name, and last the A shares. The
    // last step is also the default set of a grid request that names none, since an empty category
    // gives mask 0.
    std::vector<uint32_t> ids;
    // A system block named by its id (1-42): its goods by the block's mask.
    if (groupId != 0 && groupId <= static_cast<uint32_t>(GetSystemBlockCount()))
        return GroupGoods(0, GROUP_CATEGORY_SYSTEM,
                          GetSystemBlockName(static_cast<int>(groupId) - 1));
    if (groupId != 0)
    {
        for (DWORD id : m_market.BlockMembers(groupId))
            ids.push_back(id);
        return ids;
    }
    // A concept, industry or region board named by its category and name: its members.
    const DWORD kind = category == GROUP_CATEGORY_CONCEPT    ? 1
                       : category == GROUP_CATEGORY_INDUSTRY ? 2
                       : category == GROUP_CATEGORY_REGION   ? 3
                                                             : 0;
    if (kind != 0)
    {
        // The board's kind is the thousands part of its code: an id ending in 002015 gives 2015 /
        // 1000 = 2, an industry. The kind is compared along with the name, so boards of different
        // kinds may share a name. The first match ends the search.
        for (const MarketGoods& g : m_market.Goods())
            if (g.cls == GoodsClass::Block && g.id % 1000000 / 1000 == kind && g.name == name)
            {
                for (DWORD id : m_market.BlockMembers(g.id))
                    ids.push_back(id);
                return ids;
            }
    }
    // A mask of 0, from a category other than the system one or from a block without a mask,
    // selects by class instead of by category bits.
    const DWORD mask = category == GROUP_CATEGORY_SYSTEM ? GetSystemBlockMask(name.c_str()) : 0;
    for (const MarketGoods& g : m_market.Goods())
        if (mask ? (g.category & mask) != 0 : g.cls == GoodsClass::AShare)
            ids.push_back(g.id);
    return ids;
}

// The market as the list pages sort it, at one second of the clock. Its values change only when
// the clock passes to another second, so every page asked within the second reads goods records
// made once and orders sorted once, as a real server answers a page from the order it keeps.
struct QuoteListService::Board
{
    // How many orders (a set, a field and a direction each) a board keeps: the lists open on
    // the clients, each sorted both ways.
    static constexpr size_t kKeptOrders = 8;

    // One finished sort, found again by the asked set, the field and the direction together. The
    // sorted list may be shorter than the set, because goods without a quote are dropped.
    struct Order
    {
        std::vector<uint32_t> set; // as asked, compared whole
        int16_t field = -1;
        uint8_t dir = 0;
        std::vector<uint32_t> sorted;
    };

    uint64_t clock = 0; // date * 1000000 + hhmmss
    // By place in Market::Goods(): the quote of the goods at the clock and its record, each
    // made when first needed (state 0 nothing yet, 1 the quote, 2 the record too; 3 no quote).
    std::vector<Quote> quotes;
    // Held by pointer and filled one at a time, so a board costs records only for the goods that a
    // list asked about.
    std::vector<std::unique_ptr<CGoods>> goods;
    std::vector<uint8_t> state;
    std::list<Order> orders; // the last one asked first

    // The place of a goods in the market, or -1.
    static ptrdiff_t PlaceOf(const Market& market, uint32_t id)
    {
        // The binary search relies on Market::Goods() being in ascending order of id.
        const std::vector<MarketGoods>& all = market.Goods();
        const auto it = std::lower_bound(all.begin(), all.end(), id,
                                         [](const MarketGoods& g, uint32_t v) { return g.id < v; });
        return it == all.end() || it->id != id ? -1 : it - all.begin();
    }

    // Asks the market at most once per goods and board: state 3 remembers a failure just as state
    // 1 remembers a quote. The returned pointer stays good while the board lives, because the
    // vectors get their size when the board is made and are not resized later.
    const Quote* QuoteOf(const Market& market, uint32_t id)
    {
        const ptrdiff_t at = PlaceOf(market, id);
        if (at < 0)
            return nullptr;
        const size_t i = static_cast<size_t>(at);
        if (state[i] == 0)
            state[i] = market.GetQuote(id, quotes[i]) ? 1 : 3;
        return state[i] == 3 ? nullptr : &quotes[i];
    }

    // Makes the goods record on first use from the quote already kept, so both show the same
    // moment. The board owns the record, so callers use it only while they hold m_boardLock.
    const CGoods* Record(const Market& market, uint32_t id)
    {
        const Quote* q = QuoteOf(market, id);
        if (q == nullptr)
            return nullptr;
        // QuoteOf returns an element of quotes, so the distance from the start is the goods' place
        // and no second search is needed.
        const size_t i = static_cast<size_t>(q - quotes.data());
        if (state[i] == 1)
        {
            goods[i] = GoodsOfQuote(market, *q);
            state[i] = 2;
        }
        return goods[i].get();
    }
};

// Defined after Board, so that the type is complete where m_board is destroyed.
QuoteListService::~QuoteListService() = default;

// The caller must hold m_boardLock and keep it while using the reference: the next call in another
// second replaces the board, and with it the quotes, records and orders.
QuoteListService::Board& QuoteListService::BoardNow() const
{
    DWORD date = 0;
    DWORD now = 0;
    Market::ClockNow(date, now);
    const uint64_t clock = static_cast<uint64_t>(date) * 1000000 + now;
    // Any other second, earlier ones too (tests set the clock back), has values of its own.
    if (!m_board || m_board->clock != clock)
    {
        auto board = std::make_unique<Board>();
        board->clock = clock;
        // The three vectors run parallel to Market::Goods(), so that one place serves as the index
        // into each of them.
        board->quotes.resize(m_market.Goods().size());
        board->goods.resize(m_market.Goods().size());
        board->state.assign(m_market.Goods().size(), 0);
        m_board = std::move(board);
    }
    return *m_board;
}

// Copies the quote out under the lock, since the board may be replaced as soon as the lock is
// free. An unknown goods resets the caller's quote to a default one. The mutex is not recursive,
// so this must not be called from code that holds m_boardLock, such as Sorted.
bool QuoteListService::BoardQuote(uint32_t id, Quote& quote) const
{
    std::lock_guard<std::mutex> lock(m_boardLock);
    const Quote* q = BoardNow().QuoteOf(m_market, id);
    if (q == nullptr)
    {
        quote = Quote{};
        return false;
    }
    quote = *q;
    return true;
}

std::vector<uint32_t> QuoteListService::Sorted(const std::vector<uint32_t>& ids, int16_t field,
                                               uint8_t dir) const
{
    // The lock is held through the whole sort, because the entries point at records the board
    // owns. The result is returned as a copy for the same reason.
    std::lock_guard<std::mutex> lock(m_boardLock);
    Board& board = BoardNow();
    for (auto it = board.orders.begin(); it != board.orders.end(); ++it)
        if (it->field == field && it->dir == dir && it->set == ids)
        {
            // Moving the hit to the front keeps the list in order of last use. Splicing relinks
            // the node without copying it, so the iterator still reads the right order afterwards.
            board.orders.splice(board.orders.begin(), board.orders, it);
            return it->sorted;
        }

    struct Entry
    {
        uint32_t id;
        const CGoods* goods;
        INT64 value;
    };
    // The direction byte is a sign: 255 becomes -1 and sorts downwards, 1 sorts upwards. With -1
    // and the values 500 and 300, the larger yields -1, which is below 0, so 500 comes first.
    const int nDir = static_cast<signed char>(dir);
    // A plain value field compares the values, then the goods' own order (CGoods::Compare):
    // each goods' value is read once instead of twice a comparison.
    const bool bPlain = nDir != 0 && field != -1 && field != -8008 && field != FIELD_ENGLISHNAME &&
                        field != FIELD_PREFIX && field != FIELD_INDUSTRY;
    std::vector<Entry> known;
    known.reserve(ids.size());
    // Ids the market has no quote for are dropped here, so the length of the result, which OnGrid
    // sends as the total, counts only known goods.
    for (uint32_t id : ids)
        if (const CGoods* g = board.Record(m_market, id))
            known.push_back({id, g, g->GetValue(field)});
    // Goods without a value of the field (the list shows "---": nothing traded, no price) go
    // after all others whichever way the list is sorted; only the kinds that show a zero as
    // "0.00" have one at 0.
    const WORD kind = GetFieldFormatType(field);
    const bool bZeroIsValue = nDir == 0 || field == -1 || kind == 0 || kind == 5 || kind == 6;
    // Splits the goods before sorting, so a missing value cannot land among real ones. For changes
    // of 5, 0 and -3 in a kind where zero means no value, the groups are 5, -3 and then 0, whereas
    // one downward sort would put the 0 between them.
    const auto valued = std::stable_partition(
        known.begin(), known.end(), [&](const Entry& e) { return bZeroIsValue || e.value != 0; });
    auto before = [&](const Entry& a, const Entry& b)
    {
        if (!bPlain)
            return a.goods->Compare(*b.goods, field, nDir) < 0;
        if (a.value != b.value)
            return (a.value > b.value ? nDir : -nDir) < 0;
        // Equal values are settled by the goods' own order, taken in the same direction, so
        // turning the sort around turns the ties around too.
        return a.goods->Compare(*b.goods, -1, nDir) < 0;
    };
    // The two groups are sorted apart from each other, so the boundary found above stays where it
    // is.
    std::stable_sort(known.begin(), valued, before);
    std::stable_sort(valued, known.end(), before);

    Board::Order order;
    order.set = ids;
    order.field = field;
    order.dir = dir;
    order.sorted.reserve(known.size());
    for (const Entry& e : known)
        order.sorted.push_back(e.id);
    // The new order enters at the front, and a ninth one pushes out the order that has gone unused
    // the longest. The entry just added is never the one removed, so the front can be returned.
    board.orders.push_front(std::move(order));
    if (board.orders.size() > Board::kKeptOrders)
        board.orders.pop_back();
    return board.orders.front().sorted;
}

// Net amount of the main force: for a board the sum over its members, for other goods what parts 2
// and 3 of the flow bought less what they sold. A goods without a quote counts as 0.
int64_t QuoteListService::MainForceNet(uint32_t id) const
{
    // The day bar is made from the day's minutes: once a clock second per goods is enough.
    DWORD date = 0, now = 0;
    Market::ClockNow(date, now);
    {
        // The lock covers only the lookup and, further down, the store. It cannot be held in
        // between, because a board calls this method again for its members and the mutex is not
        // recursive. Two threads may thus work out the same goods at once, and the later store
        // stays.
        std::lock_guard<std::mutex> lock(m_netLock);
        auto it = m_net.find(id);
        if (it != m_net.end() && it->second.first == now)
            return it->second.second;
    }
    int64_t net = 0;
    if (GetGoodsMarket(id) == MARKET_BLOCK)
    {
        // A board's is what its members' main force did.
        for (DWORD member : m_market.BlockMembers(id))
            if (GetGoodsMarket(member) != MARKET_BLOCK)
                net += MainForceNet(member);
    }
    else
    {
        // The quote's flow is the day bar's so far.
        Quote q;
        // With 300 and 500 bought and 200 and 100 sold, the net is 800 - 300 = 500.
        if (m_market.GetQuote(id, q))
            net = q.buyAmount[2] + q.buyAmount[3] - q.sellAmount[2] - q.sellAmount[3];
    }
    std::lock_guard<std::mutex> lock(m_netLock);
    m_net[id] = {now, net};
    return net;
}

std::vector<uint32_t> QuoteListService::Ranked(std::vector<uint32_t> ids, int16_t field,
                                               uint8_t dir) const
{
    // The main force figure is worked out by this service and is not read from a goods record, so
    // it needs a sort of its own; other fields go through the cached Sorted. Here a 0 is an
    // ordinary value that ranks among the rest, and equal amounts keep the order of the given ids.
    if (field != kMainForceField)
        return Sorted(ids, field, dir);
    std::vector<std::pair<uint32_t, int64_t>> rows;
    for (uint32_t id : ids)
        if (m_market.Find(id))
            rows.emplace_back(id, MainForceNet(id));
    const bool bDescending = static_cast<signed char>(dir) < 0;
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const auto& a, const auto& b)
                     { return bDescending ? a.second > b.second : a.second < b.second; });
    std::vector<uint32_t> out;
    for (const auto& row : rows)
        out.push_back(row.first);
    return out;
}

QuoteListService::Signature QuoteListService::SignatureOf(uint32_t id) const
{
    // The signature holds what makes a row worth sending again: time, last price, volume and
    // trading state. ChangedSince compares it with the one sent before, so a change in another
    // part of the quote, such as the depth, does not by itself send the row. An unknown goods has
    // the empty signature.
    Quote q;
    if (!BoardQuote(id, q))
        return {};
    // Before a goods' first trade (and all day for a suspended one) its quote's time is the
    // clock's: only a new trading state makes it news then.
    return {q.volume > 0 ? q.time : 0, q.last, q.volume, q.tradeState};
}

// ---- Grid -----------------------------------------------------------------------------------

std::string QuoteListService::PageReply(uint16_t sequence, int nExtra, int16_t total, int16_t first,
                                        const std::vector<uint32_t>& ids)
{
    // The leading 1 marks a page of ids, where RowUpdates starts with 2. The total is the length
    // of the whole sorted list, while the count that follows is that of this page only.
    CBuffer out;
    out.WriteChar(1);
    out.WriteShort(sequence);
    out.WriteChar(nExtra);
    out.WriteShort(total);
    out.WriteShort(first);
    out.WriteShort(static_cast<int>(ids.size()));
    // Number of filler integers after each id, by the extra level: 0, 2, 4 or 5 for levels 0 to 3.
    const int nSkip = (nExtra >= 1 ? 2 : 0) + (nExtra >= 2 ? 2 : 0) + (nExtra >= 3 ? 1 : 0);
    for (uint32_t id : ids)
    {
        out.WriteInt(static_cast<INT32>(id));
        for (int i = 0; i < nSkip; ++i)
            out.WriteInt(0);
    }
    return BodyOf(out);
}

std::string QuoteListService::RowUpdates(uint16_t sequence, const std::vector<uint32_t>& ids,
                                         bool bStatic) const
{
    // The rows are collected apart because their count stands before them and is known only after
    // unknown goods were skipped. Without any row the body still has its header, with a count of
    // 0.
    CBuffer rows;
    int n = 0;
    for (uint32_t id : ids)
        if (WriteGoodsRecord(rows, id, bStatic, false))
            ++n;
    CBuffer out;
    out.WriteChar(2);
    out.WriteShort(sequence);
    out.WriteShort(n);
    out.Write(rows.GetBuffer(), rows.GetBufferLen());
    return BodyOf(out);
}

// The reads below follow the order of the wire exactly; an added or moved read shifts everything
// after it.
void QuoteListService::OnGrid(QuoteSession& session, const QuotePacket& request)
{
    std::vector<uint32_t> set;
    uint16_t sequence = 0;
    int16_t field = -1;
    uint8_t dir = 0;
    int rows = 0;
    int start = 0;
    int extra = 0;
    bool hasSet = false;
    bool screened = false;
    try
    {
        CBuffer in = ReaderOf(request.body);
        sequence = in.ReadWord();
        // A 0 here means that the request names no goods set and the set of the session's last
        // request is used again. Otherwise a second byte tells a plain list of ids (0) from a
        // group.
        if (in.ReadByte() != 0)
        {
            hasSet = true;
            if (in.ReadByte() == 0)
            {
                const int n = in.ReadWord();
                for (int i = 0; i < n; ++i)
                    set.push_back(in.ReadDWord());
            }
            else
            {
                const uint32_t groupId = in.ReadDWord();
                std::string category, name;
                // The category and name are on the wire only when the group id is 0, so reading
                // them in the other case would eat the sort field that follows.
                if (groupId == 0)
                {
                    category = static_cast<LPCSTR>(in.ReadString());
                    name = static_cast<LPCSTR>(in.ReadString());
                }
                set = GroupGoods(groupId, category, name);
            }
        }
        field = in.ReadShort();
        dir = in.ReadByte();
        rows = in.ReadWord();
        start = in.ReadWord();
        extra = in.ReadByte();
        // The screening forms: their conditions pick the goods set.
        const int tag = in.GetBufferLen() >= 2 ? in.ReadShort() : 0;
        // The tag is optional: with fewer than two bytes left it counts as 0, which is neither
        // form. A screening replaces a goods set read earlier in the same request.
        if (tag == kPatternTag)
        {
            std::vector<int32_t> patterns(in.ReadWord());
            for (int32_t& p : patterns)
                p = in.ReadInt();
            screened = true;
            set = PatternScreeningMatches(m_market, patterns);
        }
        else if (tag == kSmartTag)
        {
            SmartScreening query;
            in.ReadByte();
            query.mask = in.ReadInt();
            // The three code lists lie one after another, each with its own count, so the order in
            // this list is the order on the wire.
            for (std::vector<uint16_t>* list : {&query.industry, &query.region, &query.concepts})
            {
                list->resize(in.ReadWord());
                for (uint16_t& code : *list)
                    code = in.ReadWord();
            }
            query.filters.resize(in.ReadWord());
            for (ScreeningFilter& f : query.filters)
            {
                f.id = in.ReadShort();
                f.op = in.ReadByte();
                f.value1 = in.ReadInt();
                f.value2 = in.ReadInt();
            }
            screened = true;
            set = SmartScreeningMatches(m_market, query);
        }
    }
    catch (int)
    {
        return; // a request the server cannot read gets no answer
    }
    if (!screened)
    {
        // A set that was named is remembered for the session's later requests without one; a
        // session that has named none yet gets the A shares. Screened sets are not remembered, so
        // a screening leaves the earlier set in place.
        std::lock_guard<std::mutex> lock(m_lock);
        if (hasSet)
            m_lastSet[&session] = set;
        else
        {
            auto it = m_lastSet.find(&session);
            set = it != m_lastSet.end() ? it->second : GroupGoods(0, "", "");
        }
    }
    const std::vector<uint32_t> sorted = Sorted(set, field, dir);
    const std::vector<uint32_t> page = PageOf(sorted, start, rows);
    GridState state;
    state.sequence = sequence;
    state.set = set;
    state.field = field;
    state.dir = dir;
    state.start = start;
    state.rows = rows;
    state.extra = extra;
    state.page = page;
    // The signatures are taken before the rows are encoded. If the clock moves on in between, the
    // next push sends a row once more; the other order would record a change that the client never
    // got.
    for (uint32_t id : page)
        state.sent[id] = SignatureOf(id);
    // The total is a signed 16-bit number on the wire, so a list of 40,000 goods is announced as
    // 32,767.
    const std::string pageBody = PageReply(
        sequence, extra ? 1 : 0, static_cast<int16_t>(std::min<size_t>(sorted.size(), 32767)),
        static_cast<int16_t>(start), page);
    const std::string rowBody = RowUpdates(sequence, page, true);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Stored before the request is subscribed, so that a push coming right after the
        // subscription finds its state.
        m_grids[KeyOf(session, request)] = std::move(state);
    }
    // The page goes first and the rows second: the page sets the order of the ids, and the rows
    // then bring their contents.
    session.Reply(request, pageBody);
    session.Reply(request, rowBody);
    session.Subscribe(request);
}

std::vector<uint32_t> QuoteListService::PageOf(const std::vector<uint32_t>& sorted, int start,
                                               int rows)
{
    // Stops at the end of the list: start 20 with 10 rows in a list of 25 gives places 20 to 24,
    // and a start past the end gives an empty page.
    std::vector<uint32_t> page;
    for (int i = start; i < start + rows && i < static_cast<int>(sorted.size()); ++i)
        page.push_back(sorted[static_cast<size_t>(i)]);
    return page;
}

std::vector<uint32_t> QuoteListService::ChangedSince(const std::vector<uint32_t>& ids,
                                                     std::map<uint32_t, Signature>& sent) const
{
    std::vector<uint32_t> changed;
    for (uint32_t id : ids)
    {
        const Signature s = SignatureOf(id);
        // Looking up an id that is not in the map adds it with an empty signature, so a goods not
        // sent before counts as changed as soon as it has a quote. The map is brought up to date
        // here, so the caller must really send the returned rows.
        if (sent[id] != s)
        {
            changed.push_back(id);
            sent[id] = s;
        }
    }
    return changed;
}

int QuoteListService::PushGrids()
{
    return m_server.PushEach(
        kGridPacket,
        [this](QuoteSession& session, const QuotePacket& request)
        {
            GridState state;
            {
                // Works on a copy, so m_lock is not held during sorting and encoding; the result
                // is put back at the end.
                std::lock_guard<std::mutex> lock(m_lock);
                state = m_grids[KeyOf(session, request)];
            }
            std::string body;
            // A sorted list follows the market: when prices moved the goods across the page's
            // bounds or within it, the page goes again before its rows.
            std::vector<uint32_t> page = state.page;
            // Without a direction or a sort field the page keeps its goods, and only their rows
            // are updated.
            if (state.dir != 0 && state.field != -1)
            {
                const std::vector<uint32_t> sorted = Sorted(state.set, state.field, state.dir);
                page = PageOf(sorted, state.start, state.rows);
                if (page != state.page)
                {
                    session.Reply(request, PageReply(state.sequence, state.extra ? 1 : 0,
                                                     static_cast<int16_t>(
                                                         std::min<size_t>(sorted.size(), 32767)),
                                                     static_cast<int16_t>(state.start), page));
                    // Goods new to the page need a full row with the name and static fields, which
                    // the client has not been given for this page. If the page goes from 1, 2, 3
                    // to 2, 1, 4, the new order is sent and a full row for 4 only; 1 and 2 follow
                    // below if they changed.
                    std::vector<uint32_t> fresh;
                    for (uint32_t id : page)
                        if (std::find(state.page.begin(), state.page.end(), id) == state.page.end())
                        {
                            fresh.push_back(id);
                            state.sent[id] = SignatureOf(id);
                        }
                    if (!fresh.empty())
                        session.Reply(request, RowUpdates(state.sequence, fresh, true));
                }
            }
            // The new goods got their signature a moment ago, so they normally do not appear again
            // among the changed ones.
            const std::vector<uint32_t> changed = ChangedSince(page, state.sent);
            body = RowUpdates(state.sequence, changed, false);
            std::lock_guard<std::mutex> lock(m_lock);
            GridState& kept = m_grids[KeyOf(session, request)];
            // A request sent again meanwhile has stored a state with another sequence; that one is
            // kept and the results of this push are not written over it.
            if (kept.sequence == state.sequence)
            {
                kept.page = page;
                kept.sent = state.sent;
            }
            return body;
        });
}

// ---- Multi-grid -----------------------------------------------------------------------------

std::string QuoteListService::MultiGridReply(const MultiState& state, bool bRanking) const
{
    // A ranking (1) carries the name and previous close of each row, while a value update (2) has
    // only the id, last price and value. Both list the rows of the cells in their stored order.
    CBuffer out;
    out.WriteChar(bRanking ? 1 : 2);
    out.WriteShort(state.sequence);
    out.WriteChar(static_cast<int>(state.cells.size()));
    for (const MultiCell& cell : state.cells)
    {
        out.WriteChar(static_cast<int>(cell.rows.size()));
        for (uint32_t id : cell.rows)
        {
            Quote q;
            std::unique_ptr<CGoods> goods = ServerGoods(m_market, id, &q);
            out.WriteInt(static_cast<INT32>(id));
            if (bRanking)
            {
                // The name field is always eight bytes. The literal has seven written zeros and
                // its own terminator, so an unknown goods also supplies eight bytes to copy.
                const char* name = goods ? goods->m_szName : "\0\0\0\0\0\0\0";
                out.Write(name, 8);
                out.WriteInt(q.preClose);
            }
            out.WriteInt(q.last);
            // The main force figure comes from this service's own calculation, other fields from
            // the goods record, and a goods without a record shows 0. The width written after that
            // depends on the field alone, so unknown goods do not shift the rows behind them.
            const INT64 value = cell.field == kMainForceField ? MainForceNet(id)
                                : goods                       ? ValueOf(*goods, cell.field)
                                                              : 0;
            WriteMultiValue(out, cell.field, value);
        }
    }
    return BodyOf(out);
}

void QuoteListService::OnMultiGrid(QuoteSession& session, const QuotePacket& request)
{
    MultiState state;
    std::vector<uint32_t> set;
    try
    {
        CBuffer in = ReaderOf(request.body);
        state.sequence = in.ReadWord();
        in.ReadByte(); // marker
        const uint32_t groupId = in.ReadDWord();
        std::string category, name;
        if (groupId == 0)
        {
            category = static_cast<LPCSTR>(in.ReadString());
            name = static_cast<LPCSTR>(in.ReadString());
        }
        set = GroupGoods(groupId, category, name);
        // The cells differ in field and direction but share the one goods set read above.
        const int cells = in.ReadByte();
        for (int i = 0; i < cells; ++i)
        {
            MultiCell cell;
            cell.field = in.ReadShort();
            cell.dir = in.ReadByte();
            state.cells.push_back(cell);
        }
    }
    catch (int)
    {
        return;
    }
    state.set = std::move(set);
    // The cells have no rows until this call, so it must come before the reply is built.
    RankMultiCells(state);
    const std::string body = MultiGridReply(state, true);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_multis[KeyOf(session, request)] = state;
    }
    session.Reply(request, body);
    session.Subscribe(request);
}

bool QuoteListService::RankMultiCells(MultiState& state) const
{
    // Ranks the cells anew and tells whether the rows of any of them changed, in membership or in
    // order. The comparison comes before the move, since it needs the old rows still in the cell,
    // and a set smaller than the cell size simply gives fewer rows.
    bool moved = false;
    for (MultiCell& cell : state.cells)
    {
        std::vector<uint32_t> rows = Ranked(state.set, cell.field, cell.dir);
        if (rows.size() > MULTIGRID_CELL_ROWS)
            rows.resize(MULTIGRID_CELL_ROWS);
        moved = moved || rows != cell.rows;
        cell.rows = std::move(rows);
    }
    return moved;
}

int QuoteListService::PushMultiGrids()
{
    return m_server.PushEach(kMultiGridPacket,
                             [this](QuoteSession& session, const QuotePacket& request)
                             {
                                 const auto key = KeyOf(session, request);
                                 MultiState state;
                                 {
                                     std::lock_guard<std::mutex> lock(m_lock);
                                     state = m_multis[key];
                                 }
                                 // Ranked again as the values moved: a new order goes out whole,
                                 // as a ranking, else the values of the rows shown.
                                 const bool moved = RankMultiCells(state);
                                 // When nothing moved, the ranked rows equal the stored ones and
                                 // there is nothing to save.
                                 if (moved)
                                 {
                                     // Kept unless the request was sent again meanwhile.
                                     std::lock_guard<std::mutex> lock(m_lock);
                                     MultiState& kept = m_multis[key];
                                     if (kept.sequence == state.sequence && kept.set == state.set)
                                         kept = state;
                                 }
                                 return MultiGridReply(state, moved);
                             });
}

// ---- Related groups -------------------------------------------------------------------------

void QuoteListService::BlockStats(uint32_t code, int64_t* values, std::string& name) const
{
    // The caller's array must hold GROUP_STAT_COUNT values, since every one of them is written. A
    // member adds to amount and volume as soon as it has a quote, but joins the change figures
    // only with both a last price and a previous close.
    std::fill(values, values + GROUP_STAT_COUNT, 0);
    const DWORD blockId = MakeGoodsID(MARKET_BLOCK, code);
    const MarketGoods* block = m_market.Find(blockId);
    name = block ? block->name : std::string();
    struct Member
    {
        uint32_t id;
        int change; // hundredths of a percent
    };
    std::vector<Member> members;
    int64_t amount = 0;
    int64_t hands = 0;
    int up = 0;
    int down = 0;
    for (DWORD id : m_market.BlockMembers(code))
    {
        Quote q;
        const MarketGoods* g = m_market.Find(id);
        if (!g || !BoardQuote(id, q))
            continue;
        amount += q.amount;
        // Volume is counted in hands by the member's own unit, rounded down: 12,345 shares at 100
        // to the hand add 123.
        hands += q.volume / g->volumeUnit;
        if (q.preClose <= 0 || q.last <= 0)
            continue;
        // A rise from 1000 to 1025 gives 25 * 10000 / 1000 = 250, that is 2.50 percent. The
        // multiplication is done in 64 bits to stay in range. The division drops the remainder, so
        // a move below a hundredth of a percent counts as unchanged.
        const int change =
            static_cast<int>((static_cast<int64_t>(q.last - q.preClose) * 10000) / q.preClose);
        members.push_back({id, change});
        up += change > 0;
        down += change < 0;
    }
    // The largest change comes first, so the best members stand at the front and the worst at the
    // back.
    std::stable_sort(members.begin(), members.end(),
                     [](const Member& a, const Member& b) { return a.change > b.change; });
    int64_t sum = 0;
    for (const Member& m : members)
        sum += m.change;
    // Statistics without a meaning here are made up; the others come from the members: 13 the
    // mean change, 10 the board's own change (hundredths of a percent), 11 the members that
    // traded, 12 and 16 the rising ones, 15 the unchanged, 17 the falling, 22 and 23 amount
    // (yuan) and volume (hands), which the program keeps multiplied by 10000, 18-21 the two best
    // and the two worst members.
    for (int c = 0; c < GROUP_STAT_COUNT; ++c)
        values[c] = c * 100 + static_cast<int64_t>(code % 100);
    // Column 10 comes from the board's own quote, not from the members; without a usable price it
    // is 0.
    Quote board;
    values[10] = BoardQuote(blockId, board) && board.preClose > 0 && board.last > 0
                     ? (static_cast<int64_t>(board.last) - board.preClose) * 10000 / board.preClose
                     : 0;
    values[11] = static_cast<int64_t>(members.size());
    values[12] = up;
    // A plain mean without weights, rounded towards zero, with 0 for a board that has no member to
    // count.
    values[13] = members.empty() ? 0 : sum / static_cast<int64_t>(members.size());
    // What is neither rising nor falling: 10 members with 6 up and 3 down leave 1.
    values[15] = static_cast<int64_t>(members.size()) - up - down;
    values[16] = up;
    values[17] = down;
    // Adding half of 10,000 first rounds to the nearest unit: 12,345,678 becomes 12,350,678 /
    // 10,000 = 1235.
    values[22] = (amount + 5000) / 10000;
    values[23] = (hands + 5000) / 10000;
    // With one counted member, it is both the best and the worst, and the second places are 0.
    // With two members A and B in falling order, the columns 18 to 21 hold A, B, B, A.
    values[18] = members.size() > 0 ? members[0].id : 0;
    values[19] = members.size() > 1 ? members[1].id : 0;
    values[20] = members.size() > 0 ? members.back().id : 0;
    values[21] = members.size() > 1 ? members[members.size() - 2].id : 0;
}

std::string QuoteListService::GroupRelateReply(uint16_t sequence, uint32_t goodsId,
                                               const std::vector<short>& fields) const
{
    const std::vector<DWORD> blocks = m_market.BlocksOf(goodsId);
    CBuffer rows;
    int n = 0;
    for (DWORD code : blocks)
    {
        int64_t values[GROUP_STAT_COUNT];
        std::string name;
        BlockStats(code, values, name);
        CGroupValue row;
        row.m_dwCode = code;
        for (int c = 0; c < GROUP_STAT_COUNT; ++c)
        {
            // Columns 18 to 21 hold goods ids and not amounts, so their 32 bits are put in raw,
            // without the conversion an assigned number goes through.
            if (c >= 18 && c <= 21)
                row.m_pxValue[c].SetRawData(static_cast<DWORD>(values[c]));
            else
                row.m_pxValue[c] = values[c];
        }
        CBitWriter writer;
        // The writer belongs to this one board, so a row that fails to encode is dropped without
        // leaving bits in the reply.
        if (!EncodeBlockCode(writer, code) ||
            !EncodeBlockStatRow(writer, row, nullptr, fields.data(),
                                static_cast<int>(fields.size())))
            continue;
        writer.FlushTo(rows);
        rows.WriteString(name.c_str());
        // After the name come the previous close and last price of the best and then the worst
        // member. A board without counted members has id 0 there, and the pairs are taken from a
        // default quote so that the row keeps its layout.
        for (int c : {18, 20})
        {
            Quote q;
            if (!BoardQuote(static_cast<DWORD>(values[c]), q))
                q = Quote{};
            rows.WriteXInt(XInt32(q.preClose));
            rows.WriteXInt(XInt32(q.last));
        }
        ++n;
    }
    CBuffer out;
    out.WriteShort(sequence);
    out.WriteChar(1);
    out.WriteShort(static_cast<int>(fields.size()));
    // Two counts are sent: the boards the goods belongs to, and the rows that really follow. They
    // differ when a row could not be encoded.
    out.WriteShort(static_cast<int>(blocks.size()));
    out.WriteShort(n);
    out.Write(rows.GetBuffer(), rows.GetBufferLen());
    return BodyOf(out);
}

void QuoteListService::OnGroupRelate(QuoteSession& session, const QuotePacket& request)
{
    RelateState state;
    try
    {
        CBuffer in = ReaderOf(request.body);
        state.sequence = in.ReadWord();
        state.goodsId = in.ReadDWord();
        const int n = in.ReadWord();
        for (int i = 0; i < n; ++i)
        {
            const short f = in.ReadShort();
            // A field is an index into the statistics columns, so one outside them is dropped. The
            // reply's field count is that of the fields kept, not of those asked for.
            if (f >= 0 && f < GROUP_STAT_COUNT)
                state.fields.push_back(f);
        }
    }
    catch (int)
    {
        return;
    }
    const std::string body = GroupRelateReply(state.sequence, state.goodsId, state.fields);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_relates[KeyOf(session, request)] = state;
    }
    session.Reply(request, body);
    // The client keeps the request: the blocks' statistics follow the market.
    session.Subscribe(request);
}

int QuoteListService::PushGroupRelates()
{
    return m_server.PushEach(kGroupRelatePacket,
                             [this](QuoteSession& session, const QuotePacket& request)
                             {
                                 RelateState state;
                                 {
                                     std::lock_guard<std::mutex> lock(m_lock);
                                     state = m_relates[KeyOf(session, request)];
                                 }
                                 // Nothing is compared with the last reply here: the statistics
                                 // are worked out anew and sent whole at each push.
                                 return GroupRelateReply(state.sequence, state.goodsId,
                                                         state.fields);
                             });
}

// ---- Value data -----------------------------------------------------------------------------

std::string QuoteListService::ValueReply(const std::vector<uint32_t>& ids, bool bStatic) const
{
    // Unlike the grid replies, this body has no kind byte and no sequence, just a count and the
    // records. Goods the market does not know are left out of both.
    CBuffer entries;
    int n = 0;
    for (uint32_t id : ids)
        if (WriteGoodsRecord(entries, id, bStatic, true))
            ++n;
    CBuffer out;
    out.WriteShort(n);
    out.Write(entries.GetBuffer(), entries.GetBufferLen());
    return BodyOf(out);
}

void QuoteListService::OnValue(QuoteSession& session, const QuotePacket& request)
{
    ValueState state;
    try
    {
        CBuffer in = ReaderOf(request.body);
        const int n = in.ReadWord();
        for (int i = 0; i < n; ++i)
            state.ids.push_back(in.ReadDWord());
    }
    catch (int)
    {
        return;
    }
    // Taken before the encoding, as in OnGrid, so that a trade in between is sent again and not
    // missed.
    for (uint32_t id : state.ids)
        state.sent[id] = SignatureOf(id);
    // The static part travels only in this first answer; PushValues sends records without it.
    const std::string body = ValueReply(state.ids, true);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_values[KeyOf(session, request)] = state;
    }
    session.Reply(request, body);
    session.Subscribe(request);
}

int QuoteListService::PushValues()
{
    return m_server.PushEach(kValuePacket,
                             [this](QuoteSession& session, const QuotePacket& request)
                             {
                                 ValueState state;
                                 {
                                     std::lock_guard<std::mutex> lock(m_lock);
                                     state = m_values[KeyOf(session, request)];
                                 }
                                 const std::vector<uint32_t> changed =
                                     ChangedSince(state.ids, state.sent);
                                 // Only the goods that traded since: nothing when none did.
                                 const std::string body =
                                     changed.empty() ? std::string() : ValueReply(changed, false);
                                 std::lock_guard<std::mutex> lock(m_lock);
                                 // Only the signatures are written back, since the push does not
                                 // change the list of ids.
                                 m_values[KeyOf(session, request)].sent = state.sent;
                                 return body;
                             });
}

} // namespace testkit
