#pragma once
// NewsService: the quote server's answers to the news requests, made up for the goods of a
// synthetic Market (texts of ours; some company-information sections carry the news provider's
// advertising lines that the program strips):
//
//   25201 list: string, i16 type, u32 goods id, i16 first, i16 count ->
//         string "", i16 type, u32 goods id, u8 clear, i16 total, i16 n, n items (u8 kind 1,
//         i16 0, i32 date, i32 time, string title, i32 body locator, i32 body length, i32
//         owner); the first reply clears. Type 100 (the F10 sections of an A share) comes in
//         two replies, or one when it is short; the other types (101 the minute chart's news
//         of stocks and indexes, 102 announcements over the past two years' trading days) in
//         replies of at most the chunk count of items, up to the count wanted
//   25301 body: string, i16 type, u32 owner, i32 locator, i32 length ->
//         per chunk: string "", i16 type, u32 owner, i32 locator, i32 total, i32 offset,
//         i16 chunk length, the chunk's bytes. Type 100: the F10 sections; 101 and 102: the
//         body set for the item, else a made-up one of the item's length
//   the packed bodies on the packets of the packed lists: i32 999999999 (800: the goods id),
//   i32 news id (not 0) -> i32 the same first value, i32 packed length, an LZHUF block of:
//         u8 1, string body, three strings "" (u8 0 alone when the id has no body)
//   the packed lists 32001 (801), 32101 (802), 28801 (803, or 800 with a goods id), 32301
//   (804), 32401 (805), 32501 (806): i32 999999999 (800: the goods id), i32 0 ->
//         i32 the same value, i32 packed length, an LZHUF block of: u8 error 0, i16 0, i32 n,
//         n items (u32 news id, string title, string date-time, string extra, two strings)
//
// A request of a type without items, or for a goods without them, gets an empty list; a body
// request that names no section of the goods gets no answer.
#include "testkit/Market.h"
#include "testkit/QuoteServer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace testkit
{

struct NewsSection
{
    std::string title; // GBK
    std::string body;  // GBK
};

// One item of a 25201 list.
struct NewsListItem
{
    int32_t date = 0;  // yyyymmdd
    int32_t time = 0;  // hhmmss
    std::string title; // GBK
    int32_t bodyPos = 0;
    int32_t bodyLen = 0;
};

// One item of a packed 80x list.
struct PackedNewsItem
{
    uint32_t newsId = 0;
    std::string title;    // GBK
    std::string dateTime; // "YYYY-MM-DD hh:mm:ss"
    std::string extra;    // GBK
};

class NewsService
{
public:
    static constexpr uint16_t kListPacket = 25201;
    static constexpr uint16_t kBodyPacket = 25301;
    static constexpr int16_t kCompanyType = 100;

    // Registers the handlers; the market must outlive the server's use of them.
    NewsService(QuoteServer& server, const Market& market);
    NewsService(const NewsService&) = delete;
    NewsService& operator=(const NewsService&) = delete;

    // The sections of a goods: the ones set for it, else the made-up ones of an A share (6 to
    // 12 of them), else none.
    std::vector<NewsSection> Sections(uint32_t goodsId) const;
    // The made-up sections alone.
    std::vector<NewsSection> MadeUpSections(uint32_t goodsId) const;
    // Replaces a goods' sections (an empty list: the goods has none).
    void SetSections(uint32_t goodsId, std::vector<NewsSection> sections);
    // The body locator of section i (its position in the list order).
    static int32_t BodyLocator(int index) { return (index + 1) * 1000; }

    // The 25201 items of a type and goods: the F10 sections for 100, the set ones, else the
    // made-up ones (101 and 102: stocks and indexes), newest last.
    std::vector<NewsListItem> ListItems(int16_t type, uint32_t goodsId) const;
    // Replaces the items of a type and goods (type 100: use SetSections).
    void SetListItems(int16_t type, uint32_t goodsId, std::vector<NewsListItem> items);
    // Items per 25201 reply of the types other than 100 (20 by default).
    void SetListChunk(int items);
    // Replies sent per 25201 request of those types before the answer stops (0: all), so that
    // a list stays unfinished.
    void SetListReplyLimit(int replies);

    // The packet of a packed list type, 0 for none.
    static uint16_t PackedPacketOf(int type);
    // The made-up items of a packed list type (800: of the goods), newest last.
    std::vector<PackedNewsItem> PackedItems(int type, uint32_t goodsId) const;
    // A whole packed reply body.
    static std::string PackedReply(int32_t check, uint8_t error,
                                   const std::vector<PackedNewsItem>& items);
    // Packed replies answered so far.
    int PackedRequests() const;

    // The 25301 body of an item of type 101 or 102 in place of the made-up one.
    void SetBody(int16_t type, uint32_t owner, int32_t locator, std::string body);
    // The 25301 body of an item of type 101 or 102: the set one, else made up to the length
    // of the list item with that locator; empty when the goods has no such item.
    std::string ItemBody(int16_t type, uint32_t owner, int32_t locator) const;

    // The packed body of a news id: the set one, else a made-up text (GBK).
    std::string PackedBody(uint32_t newsId) const;
    // Replaces the packed body of a news id (empty: the server has none for it).
    void SetPackedBody(uint32_t newsId, std::string body);
    // A whole packed body reply.
    static std::string PackedBodyReply(int32_t check, uint8_t code, const std::string& body);
    // Packed body requests answered so far.
    int PackedBodyRequests() const;

    // Body bytes per reply (4000 by default).
    void SetChunkSize(int bytes);
    // Chunks sent per body before the answer stops (0: all of them).
    void SetChunkLimit(int chunks);

    // Requests answered so far.
    int ListRequests() const;
    int BodyRequests() const;

private:
    void AnswerList(QuoteSession& session, const QuotePacket& request);
    void AnswerBody(QuoteSession& session, const QuotePacket& request);
    void AnswerPacked(QuoteSession& session, const QuotePacket& request);
    void AnswerPackedBody(QuoteSession& session, const QuotePacket& request, int32_t check,
                          uint32_t newsId);
    std::vector<NewsListItem> MadeUpItems(int16_t type, uint32_t goodsId) const;

    const Market& m_market;
    mutable std::mutex m_lock;
    std::map<uint32_t, std::vector<NewsSection>> m_set;
    std::map<std::pair<int16_t, uint32_t>, std::vector<NewsListItem>> m_items;
    std::map<std::tuple<int16_t, uint32_t, int32_t>, std::string> m_bodies;
    std::map<uint32_t, std::string> m_packedBodies;
    int m_nPackedBodyRequests = 0;
    int m_nListChunk = 20;
    int m_nListReplyLimit = 0;
    int m_nPackedRequests = 0;
    int m_nChunkSize = 4000;
    int m_nChunkLimit = 0;
    int m_nListRequests = 0;
    int m_nBodyRequests = 0;
};

// The short name (GBK) of a stock by its code as the web pages are asked ("sh600000"), for the
// HTTP service's news pages of the same market; empty when unknown.
std::function<std::string(const std::string& code)> MarketNewsNames(const Market& market);

} // namespace testkit
