#pragma once
// DoctorService: the quote server's answers to the diagnosis requests from a synthetic market.
//
// - 31901 documents: one reply per asked key: i32 0, i32 goods id, i32 type, i32 packed length
//   and a CCompress block holding the document text (JSON, GBK) as a CBuffer string; a key of
//   an unknown goods gets i32 1. The rating document (type 40000) lists under
//   root[0].GoodStock[0].data the A shares of the goods' industry, the goods itself among them
//   ({"Code": six digits, "NAME"}), at most kMaxRelated in market order.
// - 31801 scores: i16 n, then per A share {i32 goods id, 8 f64 scores, 4-byte grade text};
//   the request is kept (Push resends).
// - 33001 quote figures: u16 n, then per known goods asked for {i32 goods id, f64 A (volume in
//   hands, lots for futures), B (five-day average volume), C (four-day volume), D (last price
//   in yuan), E (change ratio), F (turnover ratio), i32 G and H (closes 10 and 20 days back)}.
// - 35001 the suspension list (kind, version): i16 0 when the client's version is current,
//   else the document in chunks: i16 1, i32 version, i32 total, i32 chunk flag (0 first, 1
//   further), i32 length and bytes. The document lists the market's suspended goods, each from
//   the trading day after its last bar at 09:30, open-ended, unless SetSuspensionDocument gave
//   another one.
#include "testkit/Market.h"
#include "testkit/QuoteServer.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace testkit
{

class DoctorService
{
public:
    static constexpr uint16_t kDocumentPacket = 31901;
    static constexpr uint16_t kScoresPacket = 31801;
    static constexpr uint16_t kQuotePacket = 33001;
    static constexpr uint16_t kSuspensionPacket = 35001;
    // The diagnosis rating document, and the related stocks it lists at most.
    static constexpr int32_t kRatingType = 40000;
    static constexpr size_t kMaxRelated = 20;

    DoctorService(QuoteServer& server, const Market& market);
    DoctorService(const DoctorService&) = delete;
    DoctorService& operator=(const DoctorService&) = delete;

    void AnswerDocuments(QuoteSession& session, const QuotePacket& request) const;
    void AnswerScores(QuoteSession& session, const QuotePacket& request) const;
    void AnswerQuotes(QuoteSession& session, const QuotePacket& request) const;
    void AnswerSuspensions(QuoteSession& session, const QuotePacket& request) const;

    // The document text of a goods and type (GBK JSON); empty for an unknown goods.
    std::string DocumentText(DWORD goodsId, int32_t type) const;
    // The "data" elements of the rating document of a goods, comma-separated.
    std::string RelatedStocks(DWORD goodsId) const;
    // The scores body of 31801.
    std::string ScoresBody() const;
    // The suspension document that is served, and its version.
    std::string SuspensionDocument() const;
    int32_t SuspensionVersion() const;
    // The document and version to serve instead of the market's.
    void SetSuspensionDocument(const std::string& document, int32_t version);
    // Chunk size of the suspension document (tests cut it into several).
    void SetChunkSize(size_t chunkSize);

    // The grade text and scores the server gives a goods.
    static std::string GradeOf(DWORD goodsId);
    static double ScoreOf(DWORD goodsId, int index);

private:
    std::string MarketSuspensions() const;

    const Market& m_market;
    mutable std::mutex m_lock;
    std::string m_document;
    int32_t m_version = 0;
    bool m_bOwnDocument = false;
    size_t m_chunkSize = 4096;
};

} // namespace testkit
