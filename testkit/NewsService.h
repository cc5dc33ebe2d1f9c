#pragma once
// NewsService: the quote server's answers to the company-information news requests of news
// type 100, made up for every A share of a synthetic Market (texts of ours; some sections carry
// the news provider's advertising lines that the program strips):
//
//   25201 list: string, i16 type, u32 goods id, i16 first, i16 count ->
//         string "", i16 type, u32 goods id, u8 clear, i16 total, i16 n, n items (u8 kind 1,
//         i16 0, i32 date, i32 time, string title, i32 body locator, i32 body length, i32
//         owner); the list comes in two replies (the first clears), or one when it is short
//   25301 body: string, i16 type, u32 owner, i32 locator, i32 length ->
//         per chunk: string "", i16 type, u32 owner, i32 locator, i32 total, i32 offset,
//         i16 chunk length, the chunk's bytes
//
// A request of another type, or for a goods without sections, gets an empty list; a body
// request that names no section of the goods gets no answer.
#include "testkit/Market.h"
#include "testkit/QuoteServer.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace testkit
{

struct NewsSection
{
    std::string title; // GBK
    std::string body;  // GBK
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

    const Market& m_market;
    mutable std::mutex m_lock;
    std::map<uint32_t, std::vector<NewsSection>> m_set;
    int m_nChunkSize = 4000;
    int m_nChunkLimit = 0;
    int m_nListRequests = 0;
    int m_nBodyRequests = 0;
};

} // namespace testkit
