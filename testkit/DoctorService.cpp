#include "testkit/DoctorService.h"

#include "core/text/Compress.h"
#include "core/diagnosis/DoctorData.h"
#include "core/goods/GoodsID.h"
#include "testkit/MarketShared.h"
#include "testkit/ServiceSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace testkit
{

namespace
{

using detail::Mix;

uint16_t ReadU16(const std::string& body, size_t offset)
{
    const auto* p = reinterpret_cast<const unsigned char*>(body.data() + offset);
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

std::string F64(double d)
{
    uint64_t bits = 0;
    memcpy(&bits, &d, sizeof(bits));
    std::string out(8, '\0');
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
    return out;
}

} // namespace

DoctorService::DoctorService(QuoteServer& server, const Market& market) : m_market(market)
{
    server.Handle(kDocumentPacket, [this](QuoteSession& session, const QuotePacket& request)
                  { AnswerDocuments(session, request); });
    server.Handle(kScoresPacket, [this](QuoteSession& session, const QuotePacket& request)
                  { AnswerScores(session, request); });
    server.Handle(kQuotePacket, [this](QuoteSession& session, const QuotePacket& request)
                  { AnswerQuotes(session, request); });
    server.Handle(kSuspensionPacket, [this](QuoteSession& session, const QuotePacket& request)
                  { AnswerSuspensions(session, request); });
}

namespace
{

// A share's six dimensions scatter this far (hundredths, either way) around a standing of its own,
// so that a strong share is strong in most of them.
constexpr int kDoctorSpread = 1500;
// The six dimensions of the scores block: company operation, news, industry background,
// institutions, stock trend and sector trend; the four first make the quality score.
constexpr int kDoctorDimensions[] = {0, 1, 2, 3, 6, 7};
constexpr int kDoctorFundamentals = 4;

// A dimension score of a share in hundredths of the 0-100 scale.
int DoctorDimensionHundredths(DWORD goodsId, int index)
{
    const int standing = static_cast<int>(Mix(goodsId * 16 + 15) % 10001);
    const int offset =
        static_cast<int>(Mix(goodsId * 16 + static_cast<DWORD>(index)) % (2 * kDoctorSpread + 1)) -
        kDoctorSpread;
    return std::clamp(standing + offset, 0, 10000);
}

// The mean of the first n of the six dimensions, rounded to hundredths.
int DoctorMeanHundredths(DWORD goodsId, int n)
{
    int sum = 0;
    for (int i = 0; i < n; ++i)
        sum += DoctorDimensionHundredths(goodsId, kDoctorDimensions[i]);
    return (sum + n / 2) / n;
}

} // namespace

std::string DoctorService::GradeOf(DWORD goodsId)
{
    return GradeForScore(ScoreOf(goodsId, kOverallScore));
}

std::string DoctorService::GradeForScore(double score)
{
    // Twelve equal steps of the 0-100 scale, "D-" lowest; a full score stays "A+".
    static const char* const kGrades[] = {"D-", "D", "D+", "C-", "C", "C+",
                                          "B-", "B", "B+", "A-", "A", "A+"};
    const int step = std::clamp(static_cast<int>(score * 12 / 100), 0, 11);
    return kGrades[step];
}

double DoctorService::DimensionScoreOf(DWORD goodsId, int index)
{
    return ScoreOf(goodsId, index) / 10.0;
}

double DoctorService::ScoreOf(DWORD goodsId, int index)
{
    // Scores 0-100 with two decimals: the overall is the mean of the six dimensions, the quality
    // score that of the four fundamental ones, so that the grade (from the overall) agrees with
    // the bars beside it.
    int hundredths = 0;
    if (index == kOverallScore)
        hundredths = DoctorMeanHundredths(goodsId, 6);
    else if (index == kQualityScore)
        hundredths = DoctorMeanHundredths(goodsId, kDoctorFundamentals);
    else
        hundredths = DoctorDimensionHundredths(goodsId, index);
    return hundredths / 100.0;
}

std::string DoctorService::RelatedStocks(DWORD goodsId) const
{
    const MarketGoods* g = m_market.Find(goodsId);
    std::string list;
    if (g == nullptr)
        return list;
    size_t count = 0;
    for (const MarketGoods& other : m_market.Goods())
    {
        if (other.cls != GoodsClass::AShare || other.industry != g->industry)
            continue;
        if (count++ == kMaxRelated)
            break;
        char item[96];
        const unsigned code = other.id >= 1000000 ? other.id - 1000000 : other.id;
        snprintf(item, sizeof(item), "%s{\"Code\":\"%06u\",\"NAME\":\"%s\"}",
                 list.empty() ? "" : ",", code, other.name.c_str());
        list += item;
    }
    return list;
}

std::string DoctorService::DocumentText(DWORD goodsId, int32_t type) const
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_documents.find({goodsId, type});
        if (it != m_documents.end())
            return it->second;
    }
    return MarketDocument(goodsId, type);
}

void DoctorService::SetDocument(DWORD key, int32_t type, const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_documents[{key, type}] = text;
}

void DoctorService::AnswerDocuments(QuoteSession& session, const QuotePacket& request) const
{
    if (request.body.size() < 2)
        return;
    const uint16_t n = ReadU16(request.body, 0);
    for (uint16_t i = 0; i < n && 2 + (i + 1) * 28u <= request.body.size(); ++i)
    {
        const size_t at = 2 + i * 28u;
        const DWORD goodsId = static_cast<DWORD>(I32At(request.body, at));
        const int32_t type = I32At(request.body, at + 4);
        const std::string text = DocumentText(goodsId, type);
        if (text.empty())
        {
            session.Reply(request, BodyWriter().I32(1).Data());
            continue;
        }
        const std::string plain = BodyWriter().String(text).Data();
        CCompress packer;
        packer.SetInput(plain.data(), static_cast<int>(plain.size()));
        if (!packer.Compress())
            continue;
        const std::string packed(reinterpret_cast<const char*>(packer.GetOutput()),
                                 static_cast<size_t>(packer.GetOutputLength()));
        session.Reply(request, BodyWriter()
                                   .I32(0)
                                   .I32(static_cast<int32_t>(goodsId))
                                   .I32(type)
                                   .I32(static_cast<int32_t>(packed.size()))
                                   .Bytes(packed)
                                   .Data());
    }
}

std::string DoctorService::ScoresBody() const
{
    std::vector<DWORD> ids;
    for (const MarketGoods& g : m_market.Goods())
        if (g.cls == GoodsClass::AShare)
            ids.push_back(g.id);
    BodyWriter w;
    w.I16(static_cast<int16_t>(ids.size()));
    for (DWORD id : ids)
    {
        w.I32(static_cast<int32_t>(id));
        for (int k = 0; k < 8; ++k)
            w.Bytes(F64(DimensionScoreOf(id, k)));
        std::string grade = GradeOf(id);
        grade.resize(4, '\0');
        w.Bytes(grade);
    }
    return w.Data();
}

void DoctorService::AnswerScores(QuoteSession& session, const QuotePacket& request) const
{
    session.Subscribe(request);
    session.Reply(request, ScoresBody());
}

namespace
{

// The calendar date n days before a yyyymmdd date.
DWORD DoctorServiceDaysBack(DWORD date, int n)
{
    std::tm t = {};
    t.tm_year = static_cast<int>(date / 10000) - 1900;
    t.tm_mon = static_cast<int>(date / 100 % 100) - 1;
    t.tm_mday = static_cast<int>(date % 100) - n;
    t.tm_hour = 12;
    std::mktime(&t);
    return static_cast<DWORD>((t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday);
}

} // namespace

void DoctorService::AnswerQuotes(QuoteSession& session, const QuotePacket& request) const
{
    if (request.body.size() < 2)
        return;
    const uint16_t n = ReadU16(request.body, 0);
    std::vector<std::string> rows;
    for (uint16_t i = 0; i < n && 2 + (i + 1) * 4u <= request.body.size(); ++i)
    {
        const DWORD id = static_cast<DWORD>(I32At(request.body, 2 + i * 4u));
        const MarketGoods* g = m_market.Find(id);
        Quote q;
        if (g == nullptr || !m_market.GetQuote(id, q))
            continue;
        const double factor = CDS_DoctorHQData::GetAmountFactor(id);
        const double divisor = GetPriceDivisor(id);
        // The bases cover the days before today, newest first: today's own figures are added
        // by the terminal.
        std::vector<DayBar> before = m_market.DayBars(
            id, DoctorServiceDaysBack(m_market.TradingDate(), 70), m_market.TradingDate() - 1);
        std::reverse(before.begin(), before.end());
        int64_t volume[3] = {};
        int64_t netBuy[2] = {};
        for (size_t k = 0; k < before.size() && k < 29; ++k)
        {
            const DayBar& bar = before[k];
            const int64_t net =
                bar.buyAmount[2] + bar.buyAmount[3] - bar.sellAmount[2] - bar.sellAmount[3];
            volume[0] += k < 9 ? bar.volume : 0;
            volume[1] += k < 19 ? bar.volume : 0;
            volume[2] += bar.volume;
            netBuy[0] += k < 9 ? net : 0;
            netBuy[1] += k < 19 ? net : 0;
        }
        const int close30 = before.size() > 29 ? before[29].close : 0;
        BodyWriter w;
        w.I32(static_cast<int32_t>(id));
        for (int64_t v : volume)
            w.Bytes(F64(static_cast<double>(v) / factor));
        w.Bytes(F64(close30 / divisor));
        w.Bytes(F64(static_cast<double>(netBuy[0]))).Bytes(F64(static_cast<double>(netBuy[1])));
        w.I32(q.close10).I32(q.close20);
        rows.push_back(w.Data());
    }
    BodyWriter body;
    body.I16(static_cast<int16_t>(rows.size()));
    for (const std::string& row : rows)
        body.Bytes(row);
    session.Reply(request, body.Data());
}

std::string DoctorService::MarketSuspensions() const
{
    std::string items;
    for (const MarketGoods& g : m_market.Goods())
    {
        if (!g.suspended)
            continue;
        const std::vector<DayBar> bars = m_market.DayBars(g.id);
        DWORD begin = g.listDate;
        if (!bars.empty())
        {
            const std::vector<DWORD> days =
                Market::TradingDays(bars.back().date, m_market.TradingDate());
            begin = days.size() > 1 ? days[1] : m_market.TradingDate();
        }
        char item[128];
        snprintf(item, sizeof(item), "%s{\"S\":\"%u\",\"B\":\"%u0930\",\"R\":\"%s\"}",
                 items.empty() ? "" : ",", static_cast<unsigned>(g.id),
                 static_cast<unsigned>(begin), "重大事项停牌");
        items += item;
    }
    return "{\"root\":[{\"data\":[" + items + "]}]}";
}

std::string DoctorService::SuspensionDocument() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bOwnDocument ? m_document : MarketSuspensions();
}

int32_t DoctorService::SuspensionVersion() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bOwnDocument ? m_version : static_cast<int32_t>(m_market.TradingDate());
}

void DoctorService::SetSuspensionDocument(const std::string& document, int32_t version)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_document = document;
    m_version = version;
    m_bOwnDocument = true;
}

void DoctorService::SetChunkSize(size_t chunkSize)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_chunkSize = std::max<size_t>(chunkSize, 1);
}

void DoctorService::AnswerSuspensions(QuoteSession& session, const QuotePacket& request) const
{
    session.Subscribe(request);
    const int32_t clientVersion = request.body.size() >= 6 ? I32At(request.body, 2) : 0;
    const int32_t version = SuspensionVersion();
    if (clientVersion == version)
    {
        session.Reply(request, BodyWriter().I16(0).Data());
        return;
    }
    const std::string document = SuspensionDocument();
    size_t chunkSize = 0;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        chunkSize = m_chunkSize;
    }
    for (size_t offset = 0; offset < document.size(); offset += chunkSize)
    {
        const std::string part = document.substr(offset, chunkSize);
        session.Reply(request, BodyWriter()
                                   .I16(1)
                                   .I32(version)
                                   .I32(static_cast<int32_t>(document.size()))
                                   .I32(offset == 0 ? 0 : 1)
                                   .I32(static_cast<int32_t>(part.size()))
                                   .Bytes(part)
                                   .Data());
    }
}

} // namespace testkit
