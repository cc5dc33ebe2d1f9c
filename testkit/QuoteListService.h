#pragma once
// QuoteListService: the quote server's answers to the quote-list and value-data requests,
// served from a synthetic Market with the test kit's quote-field and block-row encoders:
//
//   23239 grid: the goods set (an id list, a block by code, a system group by id or by name;
//         without a set the connection's last one; for the screening forms the goods their
//         conditions find by the rules of ScreeningRules.h) sorted by the field and direction
//         with the program's own order, the asked page as a sorted page, then the page's rows
//         with all their fields; the request is kept and PushGrids sends the rows that changed,
//         after a new sorted page (and the whole rows of the goods new on it) when the order
//         moved
//   25101 multi-grid: the top ten goods of every cell, then PushMultiGrids sends the values, or
//         the whole ranking again when the order moved; the main-force net buy (-165) is the day
//         bar's so far, in yuan
//   27305 related groups: the blocks of the goods with their statistics, names and the two
//         goods named by statistics 18 and 20; the request is kept and PushGroupRelates sends
//         the statistics again
//   21239 value data: the fields of every asked goods (the breadth of an index's market with
//         it); the request is kept and PushValues sends the goods whose quote changed
//
// Goods the market does not know are left out. Bodies are in docs/protocol.md.
#include "testkit/Market.h"
#include "testkit/QuoteServer.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

class CBitWriter;
class CBuffer;
class CGoods;

namespace testkit
{

// The dynamic record of a quote in the whole form of the goods' market: five levels (futures
// one); shares, funds and bonds in the form with the order flow (the main force's figures),
// indexes, boards, futures and Hong Kong without; the fields the form does not carry cleared.
// False when a value cannot be coded.
bool EncodeQuoteRecord(CBitWriter& writer, const CGoods& goods, const Quote& q);

class QuoteListService
{
public:
    static constexpr uint16_t kGridPacket = 23239;
    static constexpr uint16_t kMultiGridPacket = 25101;
    static constexpr uint16_t kGroupRelatePacket = 27305;
    static constexpr uint16_t kValuePacket = 21239;
    // The main-force net buy field of the overview's rankings.
    static constexpr int16_t kMainForceField = -165;
    // The condition parts of the screening forms of 23239 (after the paging fields).
    static constexpr int16_t kPatternTag = 31000;
    static constexpr int16_t kSmartTag = 30000;

    // Registers the handlers; the market must outlive the server's use of them.
    QuoteListService(QuoteServer& server, const Market& market);
    QuoteListService(const QuoteListService&) = delete;
    QuoteListService& operator=(const QuoteListService&) = delete;

    // Each kept request gets what changed since its last reply; returns how many were reached.
    int PushGrids();
    int PushMultiGrids();
    int PushValues();
    int PushGroupRelates();

    // ---- Reply bodies, for tests that feed replies of their own ----
    // A sorted page: kind 1, the sequence, nExtra extra values per row (zeros), the total,
    // the first index and the ids.
    static std::string PageReply(uint16_t sequence, int nExtra, int16_t total, int16_t first,
                                 const std::vector<uint32_t>& ids);
    // Row updates (kind 2) of the goods: with bStatic the name and slow fields, always the
    // state and the dynamic record. Goods the market does not know are left out.
    std::string RowUpdates(uint16_t sequence, const std::vector<uint32_t>& ids, bool bStatic) const;
    // Value-data entries of the goods, as RowUpdates, with the breadth after an index's record.
    std::string ValueReply(const std::vector<uint32_t>& ids, bool bStatic) const;
    // The goods set of a group as the server understands it: a block's members (by code), a
    // system group's goods (by id 1-42 or by name), all A shares for anything else.
    std::vector<uint32_t> GroupGoods(uint32_t groupId, const std::string& category,
                                     const std::string& name) const;
    // The goods sorted by a field and a direction byte (0xFF descending) with the program's
    // own goods order, those without a value of the field after all others. The market's values
    // change only when the clock passes to another second: within a second the same set, field
    // and direction are sorted once and then answered from the kept order.
    std::vector<uint32_t> Sorted(const std::vector<uint32_t>& ids, int16_t field,
                                 uint8_t dir) const;
    // The goods of a multi-grid cell in order: by the main-force net buy of MainForceNet for
    // -165 (ties in the given order), by Sorted for any other field.
    std::vector<uint32_t> Ranked(std::vector<uint32_t> ids, int16_t field, uint8_t dir) const;
    // The main force's net buying of a goods today in yuan: the large and extra-large orders'
    // buy amounts less their sell amounts in the day bar so far (0 before any trade); a board's
    // is the sum of its members'. The field travels as an i32, which larger sums stop at.
    int64_t MainForceNet(uint32_t id) const;
    // The 24 statistics of a block, as they travel, and its name.
    void BlockStats(uint32_t code, int64_t* values, std::string& name) const;
    // A related-groups reply: the blocks of the goods with the statistics of the field list.
    std::string GroupRelateReply(uint16_t sequence, uint32_t goodsId,
                                 const std::vector<short>& fields) const;

    ~QuoteListService();

private:
    // The market at one second of the clock as the list pages sort it (QuoteListService.cpp).
    struct Board;

    // Time of the last trade, last price, volume, trading state.
    using Signature = std::tuple<uint32_t, int, int64_t, int>;

    struct GridState
    {
        uint16_t sequence = 0;
        // What the page was asked for: the goods set, the order and the rows.
        std::vector<uint32_t> set;
        int16_t field = -1;
        uint8_t dir = 0;
        int start = 0;
        int rows = 0;
        int extra = 0;
        std::vector<uint32_t> page;
        std::map<uint32_t, Signature> sent;
    };
    struct MultiCell
    {
        int16_t field = -1;
        uint8_t dir = 0;
        std::vector<uint32_t> rows;
    };
    struct MultiState
    {
        uint16_t sequence = 0;
        // The goods set the cells rank.
        std::vector<uint32_t> set;
        std::vector<MultiCell> cells;
    };
    struct RelateState
    {
        uint16_t sequence = 0;
        uint32_t goodsId = 0;
        std::vector<short> fields;
    };
    struct ValueState
    {
        std::vector<uint32_t> ids;
        std::map<uint32_t, Signature> sent;
    };

    void OnGrid(QuoteSession& session, const QuotePacket& request);
    void OnMultiGrid(QuoteSession& session, const QuotePacket& request);
    void OnGroupRelate(QuoteSession& session, const QuotePacket& request);
    void OnValue(QuoteSession& session, const QuotePacket& request);

    Signature SignatureOf(uint32_t id) const;
    // One goods of a row update (bValue false) or of a value reply; false for a goods the
    // market does not know.
    bool WriteGoodsRecord(CBuffer& out, uint32_t id, bool bStatic, bool bValue) const;
    // Rising, unchanged and falling A shares of an exchange at the clock.
    void Breadth(int exchange, WORD* counts) const;
    // The rows start to start + rows - 1 of a sorted set.
    static std::vector<uint32_t> PageOf(const std::vector<uint32_t>& sorted, int start, int rows);
    // The ids whose quote changed since it was last sent; sent is brought up to date.
    std::vector<uint32_t> ChangedSince(const std::vector<uint32_t>& ids,
                                       std::map<uint32_t, Signature>& sent) const;
    std::string MultiGridReply(const MultiState& state, bool bRanking) const;
    // Ranks the cells of a multi-grid from its set again; true when a row changed.
    bool RankMultiCells(MultiState& state) const;
    // The board of the clock's second: the one kept while the clock stands in it, else a new
    // one. m_boardLock held.
    Board& BoardNow() const;
    // The quote of a goods at the clock as the board of its second holds it (made once a
    // second); false for a goods the market does not know.
    bool BoardQuote(uint32_t id, Quote& quote) const;

    QuoteServer& m_server;
    const Market& m_market;
    std::mutex m_lock;
    // By kept request (session and tag).
    std::map<std::pair<const void*, uint32_t>, GridState> m_grids;
    std::map<std::pair<const void*, uint32_t>, MultiState> m_multis;
    std::map<std::pair<const void*, uint32_t>, ValueState> m_values;
    std::map<std::pair<const void*, uint32_t>, RelateState> m_relates;
    std::map<const void*, std::vector<uint32_t>> m_lastSet; // a connection's last goods set
    mutable std::mutex m_breadthLock;
    mutable std::map<int, std::pair<uint64_t, std::array<WORD, 3>>> m_breadth; // by exchange
    mutable std::mutex m_boardLock;
    mutable std::unique_ptr<Board> m_board;
    mutable std::mutex m_netLock;
    mutable std::map<uint32_t, std::pair<DWORD, int64_t>> m_net; // goods -> (clock, net buy)
};

} // namespace testkit
