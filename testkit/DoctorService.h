#pragma once
// DoctorService: the quote server's answers to the diagnosis requests from a synthetic market.
//
// - 31901 documents: one reply per asked key: i32 0, i32 goods id, i32 type, i32 packed length
//   and a CCompress block holding the document text (JSON, GBK) as a CBuffer string; a key
//   without a document gets i32 1. The documents are made from the market in the layouts the
//   program reads: an A share has the types 10000 (company), 20000 (news), 30000 (industry
//   background), 40000 (rating), 50000 (technical trend) and 80000 (institutions); an industry,
//   keyed by its diagnosis industry id (2000 + n, as the industry map gives it), has 60000
//   (industry news) and 70000 (sector trend); 999999999 has 90000, the three home lists of six
//   A shares each. Every known goods has a rating document: under root[0].GoodStock[0].data
//   it lists the A shares of the goods' industry, the goods itself among them ({"Code": six
//   digits, "NAME"}), at most kMaxRelated in market order. The company document's revenue
//   graph gives the last four quarter ends (yyyymmdd) with the main business revenue of the
//   year so far in 10 000 yuan. Tests may add or replace documents.
// - 31801 scores: i16 n, then per A share {i32 goods id, 8 f64 scores on the 0-10 scale,
//   4-byte grade text};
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
#include <map>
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
    // The document types, and the related stocks the rating document lists at most.
    static constexpr int32_t kCompanyType = 10000;
    static constexpr int32_t kStockNewsType = 20000;
    static constexpr int32_t kIndustryBackgroundType = 30000;
    static constexpr int32_t kRatingType = 40000;
    static constexpr int32_t kStockTrendType = 50000;
    static constexpr int32_t kIndustryNewsType = 60000;
    static constexpr int32_t kSectorTrendType = 70000;
    static constexpr int32_t kInstitutionsType = 80000;
    static constexpr int32_t kHomeListsType = 90000;
    static constexpr size_t kMaxRelated = 20;
    // The key of the home lists, the first diagnosis industry id, and the rows of a home list.
    static constexpr DWORD kHomeListsKey = 999999999;
    static constexpr DWORD kIndustryKeyBase = 2000;
    static constexpr size_t kHomeListRows = 6;

    DoctorService(QuoteServer& server, const Market& market);
    DoctorService(const DoctorService&) = delete;
    DoctorService& operator=(const DoctorService&) = delete;

    void AnswerDocuments(QuoteSession& session, const QuotePacket& request) const;
    void AnswerScores(QuoteSession& session, const QuotePacket& request) const;
    void AnswerQuotes(QuoteSession& session, const QuotePacket& request) const;
    void AnswerSuspensions(QuoteSession& session, const QuotePacket& request) const;

    // The document text of a key (goods, industry or the home lists) and type (GBK JSON);
    // empty when there is none.
    std::string DocumentText(DWORD goodsId, int32_t type) const;
    // Serves this text for the key and type from now on (an empty text: no document).
    void SetDocument(DWORD key, int32_t type, const std::string& text);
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

    // The grade text and scores the server gives a goods: ScoreOf on the documents' 0-100
    // scale, DimensionScoreOf the same score on the 0-10 scale of the scores packet. Score k is
    // field -8000 - k: 0 company operation, 1 news, 2 industry background, 3 institutions,
    // 4 overall (the mean of the six dimensions), 5 quality (the mean of 0-3), 6 stock trend,
    // 7 sector trend. The grade follows the overall score in twelve equal steps, "D-" below
    // 8.33 of 100 up to "A+" from 91.67 (GradeForScore).
    static constexpr int kCompanyScore = 0;
    static constexpr int kOverallScore = 4;
    static constexpr int kQualityScore = 5;
    static constexpr int kStockTrendScore = 6;
    static std::string GradeOf(DWORD goodsId);
    static std::string GradeForScore(double score);
    static double ScoreOf(DWORD goodsId, int index);
    static double DimensionScoreOf(DWORD goodsId, int index);

private:
    std::string MarketSuspensions() const;
    // The market's documents by type (DoctorServiceDocuments.cpp); empty when the key has none.
    std::string MarketDocument(DWORD key, int32_t type) const;
    std::string CompanyDocument(const MarketGoods& g) const;
    std::string StockNewsDocument(const MarketGoods& g) const;
    std::string IndustryBackgroundDocument(const MarketGoods& g) const;
    std::string RatingDocument(DWORD goodsId) const;
    std::string StockTrendDocument(const MarketGoods& g) const;
    std::string IndustryNewsDocument(DWORD industryKey) const;
    std::string SectorTrendDocument(DWORD industryKey) const;
    std::string InstitutionsDocument(const MarketGoods& g) const;
    std::string HomeListsDocument() const;
    // The name of an industry (by its n), and the A shares in it.
    std::string IndustryName(int industry) const;
    std::vector<const MarketGoods*> IndustryShares(int industry) const;

    const Market& m_market;
    mutable std::mutex m_lock;
    std::string m_document;
    int32_t m_version = 0;
    bool m_bOwnDocument = false;
    size_t m_chunkSize = 4096;
    // Documents the tests gave, by (key, type).
    std::map<std::pair<DWORD, int32_t>, std::string> m_documents;
};

} // namespace testkit
