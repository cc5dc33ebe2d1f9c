// The quote-field decoders and encoders: records written by hand bit by bit, the count and
// slot checks, and seeded random records sent through encoder and decoder.
#include "core/base/CpuFeatures.h"
#include "core/wire/BitCodeTables.h"
#include "core/wire/BitStream.h"
#include "testkit/codec/BitWriter.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsDynamic.h"
#include "core/goods/QuoteBookReaders.h"
#include "core/goods/QuoteFieldCodec.h"
#include "core/goods/QuoteFieldRules.h"
#include "testkit/codec/QuoteFieldEncoder.h"
#include "tests/core/goods/StockDecoderBuilds.h"
#include "platform/wqc/Buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace bc = bitcode;

namespace
{

// A stream written field by field with the code tables, independent of the record encoders.
class StreamBuilder
{
public:
    StreamBuilder& Bit(int b)
    {
        m_w.WriteBits(b ? 1 : 0, 1);
        return *this;
    }
    StreamBuilder& Bits(DWORD v, int n)
    {
        m_w.WriteBits(v, n);
        return *this;
    }
    StreamBuilder& Val(const BitCodeTable& t, INT32 v)
    {
        EXPECT_TRUE(EncodeValue(m_w, t, v)) << v;
        return *this;
    }
    StreamBuilder& Esc(const BitCodeTable& t, INT32 v)
    {
        for (int i = 0; i < t.nCount; ++i)
            if (IsEscape(&t.pCodes[i]))
            {
                WriteCode(m_w, t.pCodes[i], static_cast<DWORD>(v));
                return *this;
            }
        ADD_FAILURE() << "no escape";
        return *this;
    }
    StreamBuilder& X(const BitCodeTable& t, INT64 v, const XInt32* pPrev = nullptr)
    {
        EXPECT_TRUE(EncodeXInt(m_w, t, XInt32(v), pPrev)) << v;
        return *this;
    }
    // The byte sum of the 32-bit words given, as the record's last 8 bits.
    StreamBuilder& Sum(std::initializer_list<DWORD> words, int nExtra = 0)
    {
        DWORD s = static_cast<DWORD>(nExtra);
        for (DWORD v : words)
            s += (v & 0xFF) + ((v >> 8) & 0xFF) + ((v >> 16) & 0xFF) + (v >> 24);
        m_w.WriteBits(s & 0xFF, 8);
        return *this;
    }
    CBitWriter& Writer() { return m_w; }

private:
    CBitWriter m_w;
};

// A reply buffer holding the bits, and a stream over it.
struct Reply
{
    explicit Reply(const CBitWriter& w)
    {
        const std::vector<BYTE> bytes = w.GetBytes();
        buffer.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    }
    CBuffer buffer;
    CBitStream stream{&buffer};
};

DWORD W(const XInt32& x)
{
    return x.GetRawData();
}
DWORD W(int v)
{
    return static_cast<DWORD>(v);
}

void MakeGoods(CGoods& g, int market, DWORD code, int preClose)
{
    g.m_cMarket = static_cast<signed char>(market);
    g.m_dwCode = code;
    g.m_nPreClose = preClose;
}

// ---- Field-by-field comparison --------------------------------------------------------------

std::string Diff(const CDynamicQuote& a, const CDynamicQuote& b)
{
    std::ostringstream o;
    auto cmp = [&](const char* name, INT64 x, INT64 y)
    {
        if (x != y)
            o << name << ": " << x << " vs " << y << "\n";
    };
    cmp("time", a.m_dwTime, b.m_dwTime);
    cmp("open", a.m_nOpen, b.m_nOpen);
    cmp("high", a.m_nHigh, b.m_nHigh);
    cmp("low", a.m_nLow, b.m_nLow);
    cmp("last", a.m_nLast, b.m_nLast);
    cmp("volume", W(a.m_xVolume), W(b.m_xVolume));
    cmp("amount", W(a.m_xAmount), W(b.m_xAmount));
    cmp("trades", a.m_dwTradeCount, b.m_dwTradeCount);
    cmp("oi", W(a.m_xOpenInterest), W(b.m_xOpenInterest));
    cmp("bid levels", a.m_cBidLevels, b.m_cBidLevels);
    cmp("ask levels", a.m_cAskLevels, b.m_cAskLevels);
    for (int i = 0; i < 10; ++i)
    {
        cmp(("bid price " + std::to_string(i)).c_str(), a.m_pnBidPrice[i], b.m_pnBidPrice[i]);
        cmp(("ask price " + std::to_string(i)).c_str(), a.m_pnAskPrice[i], b.m_pnAskPrice[i]);
        cmp(("bid vol " + std::to_string(i)).c_str(), W(a.m_pxBidVolume[i]), W(b.m_pxBidVolume[i]));
        cmp(("ask vol " + std::to_string(i)).c_str(), W(a.m_pxAskVolume[i]), W(b.m_pxAskVolume[i]));
    }
    cmp("avg bid", a.m_nAvgBidPrice, b.m_nAvgBidPrice);
    cmp("total bid", W(a.m_xTotalBidVolume), W(b.m_xTotalBidVolume));
    cmp("avg ask", a.m_nAvgAskPrice, b.m_nAvgAskPrice);
    cmp("total ask", W(a.m_xTotalAskVolume), W(b.m_xTotalAskVolume));
    cmp("inner", W(a.m_xInnerVolume), W(b.m_xInnerVolume));
    cmp("cur", W(a.m_xCurVolume), W(b.m_xCurVolume));
    cmp("direction", a.m_cDirection, b.m_cDirection);
    cmp("oi change", W(a.m_xCurOIChange), W(b.m_xCurOIChange));
    cmp("earlier", a.m_nEarlierPrice, b.m_nEarlierPrice);
    cmp("strength", a.m_nStrength, b.m_nStrength);
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 4; ++i)
        {
            const COrderFlowBlock& x = a.m_pFlow[k];
            const COrderFlowBlock& y = b.m_pFlow[k];
            const std::string n = "flow " + std::to_string(k) + "." + std::to_string(i) + " ";
            cmp((n + "count1").c_str(), x.m_pdwCount1[i], y.m_pdwCount1[i]);
            cmp((n + "count2").c_str(), x.m_pdwCount2[i], y.m_pdwCount2[i]);
            cmp((n + "buy vol").c_str(), W(x.m_pxBuyVolume[i]), W(y.m_pxBuyVolume[i]));
            cmp((n + "sell vol").c_str(), W(x.m_pxSellVolume[i]), W(y.m_pxSellVolume[i]));
            cmp((n + "buy amt").c_str(), W(x.m_pxBuyAmount[i]), W(y.m_pxBuyAmount[i]));
            cmp((n + "sell amt").c_str(), W(x.m_pxSellAmount[i]), W(y.m_pxSellAmount[i]));
        }
    cmp("nominal", a.m_nNominalPrice, b.m_nNominalPrice);
    cmp("auction", a.m_cAuction, b.m_cAuction);
    return o.str();
}

std::string GoodsDiff(const CGoods& a, const CGoods& b)
{
    std::ostringstream o;
    auto cmp = [&](const char* name, INT64 x, INT64 y)
    {
        if (x != y)
            o << name << ": " << x << " vs " << y << "\n";
    };
    for (int id : {1, 2, 3, 4, 5, 6, 7, 13, 14, 15, 500, 501, 502, 503, 506, 507, 511, 512, -102})
        cmp(("field " + std::to_string(id)).c_str(), a.GetValue(id), b.GetValue(id));
    cmp("time", a.m_dwTime, b.m_dwTime);
    for (int i = 0; i < 20; ++i)
    {
        cmp(("price " + std::to_string(i)).c_str(), a.m_pnPrice[i], b.m_pnPrice[i]);
        cmp(("volume " + std::to_string(i)).c_str(), W(a.m_pxVolume[i]), W(b.m_pxVolume[i]));
    }
    for (int k = 0; k < 2; ++k)
        for (int i = 0; i < 4; ++i)
        {
            cmp("flow buy", W(a.m_queue.m_pFlow[k].m_pxBuyAmount[i]),
                W(b.m_queue.m_pFlow[k].m_pxBuyAmount[i]));
            cmp("flow sell", W(a.m_queue.m_pFlow[k].m_pxSellVolume[i]),
                W(b.m_queue.m_pFlow[k].m_pxSellVolume[i]));
        }
    return o.str();
}

// ---- Hand-written records -------------------------------------------------------------------

class QuoteFieldDecoderTest : public ::testing::Test
{
protected:
    QuoteFieldDecoderTest() { MakeGoods(m_goods, MARKET_SH, 600000, 10000); }
    CGoods m_goods;
};

// The same for the cases that read from a reply buffer too: once through each decoder build.
class QuoteFieldDecoderBuildTest
    : public decoderbuilds::WithStockDecoderBuild<QuoteFieldDecoderTest>
{
};
PELVAR_FOR_EVERY_STOCK_DECODER_BUILD(QuoteFieldDecoderBuildTest);

// A whole stock record without the order book: f = 1, time, prices from the previous close,
// plain amount and trade count.
StreamBuilder WholeStockPlain(int nSumAdjust = 0)
{
    StreamBuilder b;
    b.Bit(0).Bit(0); // level 1, whole
    b.Bit(0).Bits(93015, 18);
    b.Val(bc::T24, 50);   // open 10050
    b.Val(bc::T25, 100);  // high 10150
    b.Val(bc::T25, 60);   // low 9990
    b.Val(bc::T25, 70);   // last 10060
    b.Bit(1);             // plain
    b.X(bc::T38, 123400); // volume
    b.X(bc::T26, 1234567);
    b.Val(bc::T42, 321);
    b.Bit(0);            // no averages
    b.X(bc::T38, 5000);  // inner
    b.X(bc::T39, 200);   // current
    b.Bits(2, 2);        // direction 1
    b.Val(bc::T24, -10); // earlier 10050
    b.Val(bc::T28, -7);  // strength
    b.Sum({93015, 10050, 10150, 9990, 10060, W(XInt32(123400)), W(XInt32(1234567)), 321,
           W(XInt32(5000)), W(XInt32(200)), 10050, W(-7)},
          1 + nSumAdjust);
    return b;
}

TEST_F(QuoteFieldDecoderTest, WholeStockRecordWithoutBookReportsOne)
{
    StreamBuilder b = WholeStockPlain();
    Reply reply(b.Writer());
    CDynamicQuote r{};
    ASSERT_EQ(1, DecodeStockRecord(&m_goods, nullptr, r, reply.stream));
    EXPECT_EQ(93015u, r.m_dwTime);
    EXPECT_EQ(10050, r.m_nOpen);
    EXPECT_EQ(10150, r.m_nHigh);
    EXPECT_EQ(9990, r.m_nLow);
    EXPECT_EQ(10060, r.m_nLast);
    EXPECT_EQ(123400, r.m_xVolume.GetValue());
    EXPECT_EQ(1234567, r.m_xAmount.GetValue());
    EXPECT_EQ(321u, r.m_dwTradeCount);
    EXPECT_EQ(5000, r.m_xInnerVolume.GetValue());
    EXPECT_EQ(200, r.m_xCurVolume.GetValue());
    EXPECT_EQ(1, r.m_cDirection);
    EXPECT_EQ(10050, r.m_nEarlierPrice);
    EXPECT_EQ(-7, r.m_nStrength);
    EXPECT_EQ(0, r.m_pnBidPrice[9]);
}

// A whole stock record as literal bytes, derived from the code tables bit by bit (not by the
// encoder, which shares the decoder's reading of the tables). Previous close 10000.
//   0 level 1 | 0 whole | 0 f = 1 | 010110101101010111 time 93015
//   T24 110+8s: 110 00001010 -> 10 + 40 = 50: open 10050
//   T25 110+8: 110 00010100 -> 80 + 20 = 100: high 10150
//   T25 10+6: 10 101100 -> 16 + 44 = 60: low 10050 - 60 = 9990
//   T25 10+6: 10 110110 -> 16 + 54 = 70: last 9990 + 70 = 10060
//   1 plain | T38 110+12: 110 001111101000 -> 1000: volume
//   T26 00+16s: 00 0100111000100000 -> 20000: amount | T42 10+8: 10 00010101 -> 21 trades
//   0 no averages | T38 110 000110010000 -> 400 inner | T39 10+4 (x100): 10 0010 -> 200 current
//   10 direction 2 - 1 = 1 | T24 0+4s: 0 1011 -> -5: earlier 10055
//   T28 00+8s: 00 11111001 -> -7 strength
//   sum 11000101 = 197: the bytes of 93015 (0x57 0x6B 0x01), 10050 (0x42 0x27), 10150 (0xA6
//   0x27), 9990 (0x06 0x27), 10060 (0x4C 0x27), 1000 (0xE8 0x03), 20000 (0x20 0x4E), 21, 400
//   (0x90 0x01), 200, the status byte 1, 10055 (0x47 0x27), -7 (0xF9 0xFF 0xFF 0xFF), 8 bits
//   added with carries dropped; the stream is padded with zeros to whole words.
TEST_F(QuoteFieldDecoderTest, DecodesAWholeStockRecordWrittenFromTheTables)
{
    const BYTE kRecord[] = {0x0B, 0x5A, 0xBE, 0x0A, 0xC2, 0x95, 0x96, 0xDC, 0x7D, 0x02,
                            0x71, 0x04, 0x2A, 0xC3, 0x21, 0x14, 0xB3, 0xE7, 0x14, 0x00};
    CBitStream stream(kRecord, sizeof(kRecord));
    CDynamicQuote r{};
    ASSERT_EQ(1, DecodeStockRecord(&m_goods, nullptr, r, stream));
    EXPECT_EQ(93015u, r.m_dwTime);
    EXPECT_EQ(10050, r.m_nOpen);
    EXPECT_EQ(10150, r.m_nHigh);
    EXPECT_EQ(9990, r.m_nLow);
    EXPECT_EQ(10060, r.m_nLast);
    EXPECT_EQ(1000, r.m_xVolume.GetValue());
    EXPECT_EQ(20000, r.m_xAmount.GetValue());
    EXPECT_EQ(21u, r.m_dwTradeCount);
    EXPECT_EQ(400, r.m_xInnerVolume.GetValue());
    EXPECT_EQ(200, r.m_xCurVolume.GetValue());
    EXPECT_EQ(1, r.m_cDirection);
    EXPECT_EQ(10055, r.m_nEarlierPrice);
    EXPECT_EQ(-7, r.m_nStrength);
}

// The slow fields of a value-data reply as literal bytes, derived from the code tables bit by
// bit. Previous close 1000.
//   0 f = 1 | 1 quote level 2 | T26 00+16s: 00 0100111000100000 -> 20000 float shares
//   T26 00 0010011100010000 -> 20000 + 10000 = 30000 total shares
//   T31 1111+16 raw: 1111 0011111011001000 -> day 16072: 2024-01-02
//   T24 10+6s: 10 111110 -> -2 - 8 = -10: 990 | 0+4s: 0 0101 -> 1005 | 0 0000 -> 1000
//   110+8s: 110 00111100 -> 60 + 40: 1100 | 110 11000100 -> -60 - 40: 900
//   T38 110+12: 110 101110111000 -> 3000 | T26 00 0010111011100000 -> 12000
//   T26 00 1111111000001100 -> -500
//   sum 10010010 = 146: the level 2, the words of 20000 (0x20 0x4E), 30000 (0x30 0x75),
//   20240102 (0xE6 0xD6 0x34 0x01), the five prices 990 (0xDE 0x03), 1005 (0xED 0x03), 1000
//   (0xE8 0x03), 1100 (0x4C 0x04), 900 (0x84 0x03), 3000 (0xB8 0x0B), 12000 (0xE0 0x2E) and
//   -500 (0x0C 0xFE 0xFF 0x1F), carries dropped.
// A whole stock record with a five-level book as literal bytes, derived from the code tables
// bit by bit. Previous close 10000.
//   0 level 1 (L = 5, W = 4) | 0 whole | 0 f = 1 | 010110101101010111 time 93015
//   open, high, low, last 10050, 10150, 9990, 10060 as in the record above
//   0 not plain | T38 110 001111101000 -> 1000 volume
//   T26 00+16s: 00 1110110001111000 -> -5000 from the prediction (10150 + 9990) / 2 x 1000:
//   amount 10065000 | T42 10 00010101 -> 21 trades | 1 book | 0 not an auction
//   0 both counts L | 00 step mode 0 | T45 00 -> the marker: best ask = last 10060, the other
//   slots one unit apart: bids 10055-10059, asks 10060-10064
//   T39 10+4 (x100), slot by slot from the lowest bid: 10 0001 -> 100 ... 10 1010 -> 1000
//   0 no averages | inner 400, current 200, direction 1, earlier 10055, strength -7 as above
//   sum 11110001 = 241: the fields of the record above with the amount 10065000 (0x68 0x94
//   0x99), and the 10 prices and 10 volumes of the book, carries dropped.
TEST_F(QuoteFieldDecoderTest, DecodesAStockRecordWithItsBookWrittenFromTheTables)
{
    const BYTE kRecord[] = {0x0B, 0x5A, 0xBE, 0x0A, 0xC2, 0x95, 0x96, 0xCC, 0x7D, 0x07,
                            0x63, 0xC4, 0x2B, 0x02, 0x18, 0xA3, 0x92, 0x59, 0xA7, 0xA2,
                            0x9A, 0x98, 0x64, 0x22, 0x96, 0x7C, 0xF8, 0x80};
    CBitStream stream(kRecord, sizeof(kRecord));
    CDynamicQuote r{};
    ASSERT_EQ(0, DecodeStockRecord(&m_goods, nullptr, r, stream));
    EXPECT_EQ(10065000, r.m_xAmount.GetValue());
    EXPECT_EQ(21u, r.m_dwTradeCount);
    EXPECT_EQ(5, r.m_cBidLevels);
    EXPECT_EQ(5, r.m_cAskLevels);
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(10059 - i, r.m_pnBidPrice[9 - i]);
        EXPECT_EQ(500 - 100 * i, r.m_pxBidVolume[9 - i].GetValue());
        EXPECT_EQ(10060 + i, r.m_pnAskPrice[i]);
        EXPECT_EQ(600 + 100 * i, r.m_pxAskVolume[i].GetValue());
    }
    EXPECT_EQ(0, r.m_pnBidPrice[4]);
    EXPECT_EQ(0, r.m_pnAskPrice[5]);
    EXPECT_EQ(400, r.m_xInnerVolume.GetValue());
    EXPECT_EQ(-7, r.m_nStrength);
}

// A level-2 stock difference with its two order-flow blocks as literal bytes, derived from the
// code tables bit by bit. The previous record: 09:59:59, open 100, high 120, low 90, last
// 110, volume 1000, amount 110000, 9 trades, earlier price 105, strength 3, no order flow.
//   1 level 2 | 1 difference | 0 f = 1 | T37 0 -> 3 seconds: 10:00:02
//   001 e = 1: T24 0 0101 -> last 115 | 0 not plain | 1 trade moved:
//   T39 10+4 (x100): 10 0010 -> volume 1000 + 200 | T41 00+4s: 00 0000 -> amount as predicted,
//   110000 + 200 x 115 = 133000 | T43 01+4: 01 0000 -> 9 + 3 = 12 trades | 0 no book
//   0 averages, 0 last trade, 0 earlier price unchanged | T29 0+3s: 0 111 -> strength 3 - 1
//   first block, class 0: T43 00, 00 (counts 0); class 1: T43 101 -> count 2, 00,
//   T39 10 0001 -> buy volume 100, T41 101+16s: 101 0010010001100100 -> 9316 + 2184 = 11500,
//   10 0001 -> sell volume 100, 101 0010001001110000 -> 8816 + 2184 = 11000; classes 2 and 3:
//   00 00 10 0000 00 0000 10 0000 00 0000 (zeros)
//   second block, class 0: 00 10 0000 00 0000; classes 1 to 3: as the zero classes above
//   sum 10010010 = 146: 100002 (0xA2 0x86 0x01), 100, 120, 90, 115, 1200 (0xB0 0x04), 133000
//   (0x88 0x07 0x02), 12, 105, 2 and the first block's carried fields 2, 100, 11500 (0xEC
//   0x2C), 100, 11000 (0xF8 0x2A), carries dropped.
// Class 0 of the blocks is derived: buys and sells of the first from the volume and amount, the
// second's second count from the trade count.
TEST_F(QuoteFieldDecoderTest, DecodesALevel2DifferenceWrittenFromTheTables)
{
    const BYTE kRecord[] = {0xC2, 0x56, 0x20, 0x10, 0x07, 0x0A, 0x43, 0x49, 0x19, 0x21, 0xA4, 0x4E,
                            0x01, 0x00, 0x10, 0x00, 0x10, 0x01, 0x00, 0x04, 0x00, 0x04, 0x00, 0x40,
                            0x00, 0x40, 0x04, 0x00, 0x04, 0x00, 0x40, 0x04, 0x90, 0x00, 0x00, 0x00};
    CDynamicQuote prev{};
    prev.m_dwTime = 95959;
    prev.m_nOpen = 100;
    prev.m_nHigh = 120;
    prev.m_nLow = 90;
    prev.m_nLast = 110;
    prev.m_xVolume = 1000;
    prev.m_xAmount = 110000;
    prev.m_dwTradeCount = 9;
    prev.m_nEarlierPrice = 105;
    prev.m_nStrength = 3;
    CBitStream stream(kRecord, sizeof(kRecord));
    CDynamicQuote r{};
    ASSERT_EQ(1, DecodeStockRecord(&m_goods, &prev, r, stream));
    EXPECT_EQ(100002u, r.m_dwTime);
    EXPECT_EQ(115, r.m_nLast);
    EXPECT_EQ(120, r.m_nHigh);
    EXPECT_EQ(1200, r.m_xVolume.GetValue());
    EXPECT_EQ(133000, r.m_xAmount.GetValue());
    EXPECT_EQ(12u, r.m_dwTradeCount);
    EXPECT_EQ(105, r.m_nEarlierPrice);
    EXPECT_EQ(2, r.m_nStrength);
    const COrderFlowBlock& a = r.m_pFlow[0];
    EXPECT_EQ(2u, a.m_pdwCount1[1]);
    EXPECT_EQ(100, a.m_pxBuyVolume[1].GetValue());
    EXPECT_EQ(11500, a.m_pxBuyAmount[1].GetValue());
    EXPECT_EQ(100, a.m_pxSellVolume[1].GetValue());
    EXPECT_EQ(11000, a.m_pxSellAmount[1].GetValue());
    EXPECT_EQ(1100, a.m_pxBuyVolume[0].GetValue());
    EXPECT_EQ(121500, a.m_pxBuyAmount[0].GetValue());
    EXPECT_EQ(1100, a.m_pxSellVolume[0].GetValue());
    EXPECT_EQ(122000, a.m_pxSellAmount[0].GetValue());
    const COrderFlowBlock& b = r.m_pFlow[1];
    EXPECT_EQ(12u, b.m_pdwCount2[0]);
    EXPECT_EQ(1200, b.m_pxSellVolume[0].GetValue());
    EXPECT_EQ(133000, b.m_pxSellAmount[0].GetValue());
}

// A whole Hong Kong record as literal bytes, derived from the code tables bit by bit. Previous
// close 5000.
//   0 whole | 0 f = 1 | 011000011010100000 time 100000
//   T24 10+6s: 10 000010 -> 2 + 8: open 5010 | T25 10+6: 10 000100 -> 16 + 4: high 5030
//   T25 10 001110 -> 30: low 5010 - 30 = 4980 | T25 10 001001 -> 25: last 4980 + 25 = 5005
//   T38 110+12: 110 011111010000 -> 2000 volume
//   T26 00+16s: 00 1111100000110000 -> -2000 from (5030 + 4980) / 2 x 2000: amount 10008000
//   T24 0 0011 -> nominal 5003 | 0 no auction: T24 0 0100 -> best bid 5004, 0 0110 -> best
//   ask 5006 | T38 110 001100100000 -> 800 inner | T39 10+4 (x100): 10 0011 -> 300 current
//   11 direction 2 | T24 0 1011 -> -5: earlier 5000
//   sum 01011011 = 91: 100000 (0xA0 0x86 0x01), 5010 (0x92 0x13), 5030 (0xA6 0x13), 4980 (0x74
//   0x13), 5005 (0x8D 0x13), 2000 (0xD0 0x07), 10008000 (0xC0 0xB5 0x98), best ask 5006 (0x8E
//   0x13), best bid 5004 (0x8C 0x13), 800 (0x20 0x03), 300 (0x2C 0x01), the status byte 2,
//   5000 (0x88 0x13), 5003 (0x8B 0x13), carries dropped.
TEST(QuoteFieldHandWrittenTest, DecodesAWholeHongKongRecord)
{
    const BYTE kHK[] = {0x18, 0x6A, 0x08, 0x28, 0x48, 0xE8, 0x9C, 0xFA, 0x07, 0xC1,
                        0x80, 0xC4, 0x36, 0x32, 0x08, 0xF5, 0xAD, 0x80, 0x00, 0x00};
    CGoods goods;
    MakeGoods(goods, MARKET_HK, 700, 5000);
    CBitStream stream(kHK, sizeof(kHK));
    CDynamicQuote r{};
    ASSERT_EQ(0, DecodeHKRecord(r, &goods, stream, nullptr));
    EXPECT_EQ(100000u, r.m_dwTime);
    EXPECT_EQ(5010, r.m_nOpen);
    EXPECT_EQ(5030, r.m_nHigh);
    EXPECT_EQ(4980, r.m_nLow);
    EXPECT_EQ(5005, r.m_nLast);
    EXPECT_EQ(2000, r.m_xVolume.GetValue());
    EXPECT_EQ(10008000, r.m_xAmount.GetValue());
    EXPECT_EQ(5003, r.m_nNominalPrice);
    EXPECT_EQ(5004, r.m_pnBidPrice[9]);
    EXPECT_EQ(5006, r.m_pnAskPrice[0]);
    EXPECT_EQ(800, r.m_xInnerVolume.GetValue());
    EXPECT_EQ(300, r.m_xCurVolume.GetValue());
    EXPECT_EQ(2, r.m_cDirection);
    EXPECT_EQ(5000, r.m_nEarlierPrice);
}

// A whole index-futures record with its one-level book as literal bytes, derived from the code
// tables bit by bit. Previous close 3000.
//   0 level 1 (L = 1, W = 2) | 0 whole | 0 f = 1 | 010110101101001000 time 93000
//   T24 0 0010 -> open 3002 | T25 0+4: 0 1000 -> high 3010 | 0 0101 -> low 3002 - 5 = 2997
//   0 1001 -> last 2997 + 9 = 3006 | T38 110 000000110010 -> 50 volume
//   T26 01+24s: 01 000000011100100111110000 -> 117232 + 32768 = 150000 amount
//   T7 0+12s: 0 010010110000 -> 1200 open interest | 1 book: 0 both counts 1, 00 step mode 0,
//   T45 00 -> the marker: best ask = last 3006, best bid 3005 | T38 110 000000000111 -> bid
//   volume 7 | 110 000000001001 -> ask volume 9 | T38 110 000000010100 -> 20 inner
//   110 000000000010 -> 2 current | 01 direction 0 | T7 0 111111111101 -> -3 open-interest
//   change | T24 0 1010 -> -6: earlier 3000
//   sum 10000100 = 132: 93000 (0x48 0x6B 0x01), 3002 (0xBA 0x0B), 3010 (0xC2 0x0B), 2997 (0xB5
//   0x0B), 3006 (0xBE 0x0B), 50, 150000 (0xF0 0x49 0x02), 1200 (0xB0 0x04), the book's 3005
//   (0xBD 0x0B), 3006, 7 and 9, 20, 2, -3 (0xFD 0xFF 0xFF 0x1F) and 3000 (0xB8 0x0B), carries
//   dropped.
TEST(QuoteFieldHandWrittenTest, DecodesAWholeFuturesRecordWithItsBook)
{
    const BYTE kFutures[] = {0x0B, 0x5A, 0x40, 0x90, 0x54, 0xE0, 0x32, 0x40,
                             0x72, 0x7C, 0x09, 0x61, 0x06, 0x00, 0x7C, 0x01,
                             0x38, 0x05, 0x30, 0x01, 0x2F, 0xFD, 0x54, 0x20};
    CGoods goods;
    MakeGoods(goods, MARKET_IF, 1, 3000);
    CBitStream stream(kFutures, sizeof(kFutures));
    CDynamicQuote r{};
    ASSERT_EQ(0, DecodeFuturesRecord(&goods, nullptr, r, stream));
    EXPECT_EQ(93000u, r.m_dwTime);
    EXPECT_EQ(3002, r.m_nOpen);
    EXPECT_EQ(3010, r.m_nHigh);
    EXPECT_EQ(2997, r.m_nLow);
    EXPECT_EQ(3006, r.m_nLast);
    EXPECT_EQ(50, r.m_xVolume.GetValue());
    EXPECT_EQ(150000, r.m_xAmount.GetValue());
    EXPECT_EQ(1200, r.m_xOpenInterest.GetValue());
    EXPECT_EQ(3005, r.m_pnBidPrice[9]);
    EXPECT_EQ(7, r.m_pxBidVolume[9].GetValue());
    EXPECT_EQ(3006, r.m_pnAskPrice[0]);
    EXPECT_EQ(9, r.m_pxAskVolume[0].GetValue());
    EXPECT_EQ(0, r.m_pnBidPrice[8]);
    EXPECT_EQ(20, r.m_xInnerVolume.GetValue());
    EXPECT_EQ(2, r.m_xCurVolume.GetValue());
    EXPECT_EQ(0, r.m_cDirection);
    EXPECT_EQ(-3, r.m_xCurOIChange.GetValue());
    EXPECT_EQ(3000, r.m_nEarlierPrice);
}

// A stock difference that moves the order book by one operation, as literal bytes derived from
// the code tables bit by bit. The previous record holds a five-level book: bids 10055-10059
// with volumes 100-500 (lowest first), asks 10060-10064 with 600-1000; last 10060.
//   0 level 1 (L = 5, W = 4) | 1 difference | 0 f = 1 | T37 0 -> 3 seconds: 10:00:02
//   000 e = 0: prices unchanged | 0 not plain | 0 trade unchanged | 1 book | 0 not an auction
//   10 k = 2 | 0 both counts L | 0010 h = 2: the best bid (slot L - 1) drops, slot 0 opens and
//   the slots between move up one; T44 0 -> 1: slot 0 = 10055 - 1 = 10054
//   volumes carried by price: 10055-10058 keep 100-400, the asks theirs, 10054 starts at 0
//   0 volume changes listed | 01 one change | 0000 slot 0 | T40 0+6s (x100): 0 000010 -> +200
//   0 averages, 0 last trade, 0 earlier price unchanged | T29 0 000 -> strength 0
//   sum 10101110 = 174: 100002 (0xA2 0x86 0x01), 10050, 10150, 9990, 10060, 1000, 20000, 21,
//   the new prices 10054-10058 and 10060-10064 and volumes 200, 100-400, 600-1000, and the
//   earlier price 10055, carries dropped.
// A whole stock record in the call auction as literal bytes, derived from the code tables bit
// by bit: the record with its book above up to the book bits, then
//   1 book | 1 auction: T24 0 0000 -> auction price = last 10060 on both sides
//   T38 10+16: 10 0000001110001000 -> 4096 + 904 = 5000 matched on both sides
//   1 unmatched on the bid side: T38 110 000100101100 -> second bid volume 300
//   then the rest as in the record above; sum 00110101 = 53: that record's fields, 10060 twice
//   (0x4C 0x27), 5000 twice (0x88 0x13) and 300 (0x2C 0x01), carries dropped.
TEST_F(QuoteFieldDecoderTest, DecodesACallAuctionRecordWrittenFromTheTables)
{
    const BYTE kRecord[] = {0x0B, 0x5A, 0xBE, 0x0A, 0xC2, 0x95, 0x96, 0xCC, 0x7D, 0x07, 0x63, 0xC4,
                            0x2B, 0x82, 0x03, 0x88, 0xE1, 0x2C, 0x61, 0x90, 0x8A, 0x59, 0xF2, 0x6A};
    CBitStream stream(kRecord, sizeof(kRecord));
    CDynamicQuote r{};
    ASSERT_EQ(0, DecodeStockRecord(&m_goods, nullptr, r, stream));
    EXPECT_EQ(1, r.m_cAuction);
    EXPECT_EQ(10060, r.m_pnBidPrice[9]);
    EXPECT_EQ(10060, r.m_pnAskPrice[0]);
    EXPECT_EQ(5000, r.m_pxBidVolume[9].GetValue());
    EXPECT_EQ(5000, r.m_pxAskVolume[0].GetValue());
    EXPECT_EQ(300, r.m_pxBidVolume[8].GetValue());
    EXPECT_EQ(0, r.m_pxAskVolume[1].GetValue());
    EXPECT_EQ(-7, r.m_nStrength);
}

TEST_F(QuoteFieldDecoderTest, DecodesABookOperationWrittenFromTheTables)
{
    const BYTE kRecord[] = {0x40, 0x50, 0x84, 0x01, 0x00, 0xAE, 0x00, 0x00};
    CDynamicQuote prev{};
    prev.m_dwTime = 95959;
    prev.m_nOpen = 10050;
    prev.m_nHigh = 10150;
    prev.m_nLow = 9990;
    prev.m_nLast = 10060;
    prev.m_xVolume = 1000;
    prev.m_xAmount = 20000;
    prev.m_dwTradeCount = 21;
    prev.m_nEarlierPrice = 10055;
    prev.m_cBidLevels = prev.m_cAskLevels = 5;
    for (int i = 0; i < 5; ++i)
    {
        prev.m_pnBidPrice[5 + i] = 10055 + i;
        prev.m_pxBidVolume[5 + i] = 100 * (i + 1);
        prev.m_pnAskPrice[i] = 10060 + i;
        prev.m_pxAskVolume[i] = 100 * (i + 6);
    }
    CBitStream stream(kRecord, sizeof(kRecord));
    CDynamicQuote r{};
    ASSERT_EQ(0, DecodeStockRecord(&m_goods, &prev, r, stream));
    const int kBids[] = {10054, 10055, 10056, 10057, 10058};
    const INT64 kBidVolumes[] = {200, 100, 200, 300, 400};
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(kBids[i], r.m_pnBidPrice[5 + i]);
        EXPECT_EQ(kBidVolumes[i], r.m_pxBidVolume[5 + i].GetValue());
        EXPECT_EQ(10060 + i, r.m_pnAskPrice[i]);
        EXPECT_EQ(100 * (i + 6), r.m_pxAskVolume[i].GetValue());
    }
    EXPECT_EQ(100002u, r.m_dwTime);
    EXPECT_EQ(1000, r.m_xVolume.GetValue());
}

TEST_F(QuoteFieldDecoderTest, DecodesValueSlowFieldsWrittenFromTheTables)
{
    const BYTE kFields[] = {0x44, 0xE2, 0x00, 0x9C, 0x43, 0xCF, 0xB2, 0x2F, 0x8A, 0x0C,
                            0x79, 0xB1, 0x35, 0xDC, 0x05, 0xDC, 0x07, 0xF0, 0x64, 0x90};
    m_goods.m_nPreClose = 1000;
    CBitStream stream(kFields, sizeof(kFields));
    ASSERT_EQ(0, DecodeValueStaticFields(&m_goods, stream));
    EXPECT_EQ(2, m_goods.m_cQuoteLevel);
    EXPECT_EQ(20000, m_goods.m_xFloatShares.GetValue());
    EXPECT_EQ(30000, m_goods.m_xTotalShares.GetValue());
    EXPECT_EQ(20240102u, m_goods.m_dwSlowDate);
    EXPECT_EQ(990, m_goods.m_nClose2);
    EXPECT_EQ(1005, m_goods.m_nCloseWeek);
    EXPECT_EQ(1000, m_goods.m_nClose5);
    EXPECT_EQ(1100, m_goods.m_nLimitUp);
    EXPECT_EQ(900, m_goods.m_nLimitDown);
    EXPECT_EQ(3000, m_goods.m_xAvgVolume5.GetValue());
    EXPECT_EQ(12000, m_goods.m_xVolume4.GetValue());
    EXPECT_EQ(-500, m_goods.m_xMainNet4.GetValue());
}

TEST_F(QuoteFieldDecoderTest, ApplyTakesAGoodRecordAndDropsOneWithABadSum)
{
    m_goods.m_nPriceFactor = 10;
    {
        StreamBuilder b = WholeStockPlain();
        Reply reply(b.Writer());
        CDynamicQuote out{};
        ASSERT_EQ(1, m_goods.ApplyDynamicRecord(reply.stream, &out));
        EXPECT_EQ(100600, m_goods.m_nLast);
        EXPECT_EQ(100500, m_goods.m_nOpen);
        EXPECT_EQ(10060, out.m_nLast);
        EXPECT_TRUE(m_goods.m_bDynamicHeld);
    }
    // The same record with a sum off by one: refused, the goods keeps the first one.
    m_goods.m_nLast = 1;
    StreamBuilder b = WholeStockPlain(1);
    Reply reply(b.Writer());
    CDynamicQuote out{};
    out.m_nLast = 77;
    EXPECT_EQ(-5, m_goods.ApplyDynamicRecord(reply.stream, &out));
    EXPECT_EQ(1, m_goods.m_nLast);
    EXPECT_EQ(77, out.m_nLast);
    EXPECT_EQ(10060, m_goods.m_dynamic.m_nLast);
}

TEST_F(QuoteFieldDecoderTest, ADifferenceNeedsAPreviousRecord)
{
    StreamBuilder b;
    b.Bit(0).Bit(1).Bit(0).Val(bc::T37, 3).Bits(0, 3);
    Reply reply(b.Writer());
    CDynamicQuote r{};
    EXPECT_EQ(-1, DecodeStockRecord(&m_goods, nullptr, r, reply.stream));
    Reply reply2(b.Writer());
    EXPECT_EQ(-1, m_goods.ApplyDynamicRecord(reply2.stream, nullptr));
}

TEST_P(QuoteFieldDecoderBuildTest, DifferenceWithEFiveMovesLastAndHighOnly)
{
    CDynamicQuote prev{};
    prev.m_dwTime = 95959;
    prev.m_nOpen = 100;
    prev.m_nHigh = 120;
    prev.m_nLow = 90;
    prev.m_nLast = 110;
    prev.m_xVolume = 1000;
    prev.m_xAmount = 110000;
    prev.m_dwTradeCount = 9;
    prev.m_nEarlierPrice = 105;
    prev.m_nStrength = 3;
    StreamBuilder b;
    b.Bit(0).Bit(1).Bit(0);
    b.Val(bc::T37, 3);  // 10:00:02
    b.Bits(5, 3);       // e = 5
    b.Val(bc::T24, 15); // last 125
    b.Val(bc::T24, 5);  // high 125
    b.Bit(0).Bit(0);    // not plain, trade unchanged
    b.Bit(0);           // no book
    b.Bit(0).Bit(0).Bit(0);
    b.Val(bc::T29, -1); // strength 2
    b.Sum({100002, 100, 125, 90, 125, W(XInt32(1000)), W(XInt32(110000)), 9, 105, 2});
    Reply reply(b.Writer());
    CDynamicQuote r{};
    ASSERT_EQ(1, DecodeStockRecord(&m_goods, &prev, r, reply.stream));
    EXPECT_EQ(100002u, r.m_dwTime);
    EXPECT_EQ(125, r.m_nLast);
    EXPECT_EQ(125, r.m_nHigh);
    EXPECT_EQ(90, r.m_nLow);
    EXPECT_EQ(100, r.m_nOpen);
    EXPECT_EQ(1000, r.m_xVolume.GetValue());
    EXPECT_EQ(9u, r.m_dwTradeCount);
    EXPECT_EQ(105, r.m_nEarlierPrice);
    EXPECT_EQ(2, r.m_nStrength);
}

// A difference's time is the previous time plus a step of seconds, through the seconds of the
// day: within a minute, across a minute, an hour and midnight, and previous times that are not
// times of the day (the minutes or seconds above 59 carry as seconds do).
// A five-level difference that steps the time of prev by nStep seconds and moves nothing else,
// decoded by the copying decoder and in place (through a stream and straight from the buffer):
// each gives dwExpected and the record as it was otherwise.
void ExpectTimeStep(CGoods& goods, DWORD dwPrev, int nStep, DWORD dwExpected)
{
    SCOPED_TRACE(::testing::Message() << dwPrev << " + " << nStep);
    CDynamicQuote prev{};
    prev.m_dwTime = dwPrev;
    prev.m_nOpen = prev.m_nHigh = prev.m_nLow = prev.m_nLast = 100;
    prev.m_xVolume = 1000;
    prev.m_nStrength = 4;
    CDynamicQuote expected = prev;
    expected.m_dwTime = dwExpected;
    StreamBuilder b;
    b.Bit(0).Bit(1).Bit(0);
    b.Val(bc::T37, nStep);
    b.Bits(0, 3);           // no price moved
    b.Bit(0).Bit(0).Bit(0); // not plain, no trade, no book
    b.Bit(0).Bit(0).Bit(0); // no averages, last trade nor earlier price
    b.Val(bc::T29, 0);      // strength
    b.Bits(CheckStockRecordSum(expected, FALSE), 8);

    Reply copying(b.Writer());
    CDynamicQuote r{};
    ASSERT_EQ(1, DecodeStockRecord(&goods, &prev, r, copying.stream));
    EXPECT_EQ(dwExpected, r.m_dwTime);
    Reply inPlace(b.Writer());
    CDynamicQuote held = prev;
    ASSERT_EQ(1, DecodeStockRecordInPlace(&goods, held, TRUE, inPlace.stream));
    EXPECT_EQ(0, std::memcmp(&expected, &held, sizeof held)) << Diff(expected, held);
    Reply direct(b.Writer());
    held = prev;
    ASSERT_EQ(1, DecodeStockRecordInPlace(&goods, held, TRUE, direct.buffer));
    EXPECT_EQ(0, std::memcmp(&expected, &held, sizeof held)) << Diff(expected, held);
}

TEST_F(QuoteFieldDecoderTest, DifferenceTimeStepsThroughTheSecondsOfTheDay)
{
    const struct
    {
        DWORD dwPrev;
        int nStep;
        DWORD dwExpected;
    } cases[] = {
        {93000, 5, 93005},
        {93055, 4, 93059},
        {93055, 5, 93100},
        {93058, 15, 93113},
        {95959, 3, 100002},
        {235958, 3, 240001},
        {0, 0, 0},
        {0, 15, 15},
        {107030, 5, 111035},
        {100075, 0, 100115},
        {100075, 6, 100121},
        {250000, 5, 250005},
        // The usual step (T37's one-bit code): within the minute, to its edge and past it, and
        // from times that are not of the day (seconds or minutes of 60 and more, 24:00:00 on).
        {93056, 3, 93059},
        {93057, 3, 93100},
        {95957, 3, 100000},
        {235956, 3, 235959},
        {235957, 3, 240000},
        {100060, 3, 100103},
        {100099, 3, 100142},
        {106000, 3, 110003},
        {109955, 3, 113958},
        {240000, 3, 240003},
        {239999, 3, 244042},
        {0, 3, 3},
    };
    for (const auto& c : cases)
        ASSERT_NO_FATAL_FAILURE(ExpectTimeStep(m_goods, c.dwPrev, c.nStep, c.dwExpected));
}

// The usual step from every second of the minutes and hours at the edges of a time of the day
// (and past them): as the round trip through the seconds of the day gives it.
TEST_F(QuoteFieldDecoderTest, UsualTimeStepFromEverySecondNearTheEdgesOfTheDay)
{
    auto roundTrip = [](DWORD t, int nStep)
    {
        const int s = static_cast<int>(t / 10000 * 3600 + t / 100 % 100 * 60 + t % 100) + nStep;
        return static_cast<DWORD>(s / 3600 * 10000 + s % 3600 / 60 * 100 + s % 60);
    };
    for (const DWORD h : {0u, 9u, 15u, 23u, 24u, 25u, 99u, 429u})
        for (const DWORD m : {0u, 1u, 58u, 59u, 60u, 61u, 99u})
            for (DWORD sec = 0; sec < 100; ++sec)
            {
                const DWORD t = h * 10000 + m * 100 + sec;
                const bool bWithin = t < 240000 && m < 60 && sec + 3 < 60;
                ASSERT_NO_FATAL_FAILURE(
                    ExpectTimeStep(m_goods, t, 3, bWithin ? t + 3 : roundTrip(t, 3)));
            }
}

// A step of 0 from a previous word gives the word its value packs to: the word itself when it
// is in its shortest form, else the shorter word (a word sent raw need not be the shortest).
// The values next to each power of two below 2^nShifts, of both signs: every edge of XInt32's
// exponents and of the mantissa's sign among them.
static std::vector<INT64> QuoteFieldPackEdges(std::vector<INT64> values, int nShifts)
{
    for (int k = 0; k < nShifts; ++k)
        for (INT64 d = -2; d <= 2; ++d)
            for (const INT64 sign : {1, -1})
                values.push_back(sign * ((INT64(1) << k) + d));
    return values;
}

// The decoders pack a record's 32-bit values by a shorter rule than XInt32's: the same words at
// every edge of the exponents and the mantissa's sign, and over a spread of values.
TEST(QuoteFieldPackTest, ThirtyTwoBitValuesPackAsXInt32Does)
{
    std::vector<INT64> values = QuoteFieldPackEdges({INT32_MIN, INT32_MAX, 0}, 32);
    std::mt19937 rng(73);
    for (int i = 0; i < 20000; ++i)
        values.push_back(static_cast<INT32>(rng()));
    for (const INT64 v : values)
    {
        if (v < INT32_MIN || v > INT32_MAX)
            continue;
        ASSERT_EQ(XInt32::Pack(v), quotecodec::PackWord32(static_cast<INT32>(v))) << v;
    }
}

// The decoders' packing of 64-bit values (steps added to previous values, the order flow's
// derived words) takes the exact range apart: the same words as XInt32::Pack at the range's
// edges, every exponent's edges, both signs and beyond the largest word.
TEST(QuoteFieldPackTest, WideValuesPackAsXInt32Does)
{
    std::vector<INT64> values = QuoteFieldPackEdges(
        {0, INT64_MIN, INT64_MAX, XInt32::kMax, XInt32::kMin, XInt32::kMax + 1, XInt32::kMin - 1},
        63);
    std::mt19937_64 rng(73);
    for (int i = 0; i < 20000; ++i)
        values.push_back(static_cast<INT64>(rng()) >> (rng() % 64));
    for (const INT64 v : values)
    {
        ASSERT_EQ(XInt32::Pack(v), quotecodec::PackWord(v)) << v;
        // The order flow's derived amounts: their own way between 0 and the largest word.
        ASSERT_EQ(XInt32::Pack(v), quotecodec::PackFlowAmount(v)) << v;
    }
}

TEST_F(QuoteFieldDecoderTest, AZeroStepGivesThePreviousValueInItsShortestWord)
{
    auto word = [](DWORD e, INT32 m) { return (e << 29) | (static_cast<DWORD>(m) & 0x1FFFFFFFu); };
    const DWORD words[] = {
        XInt32(123400).GetRawData(),
        word(1, 5),              // 80, shortest with exponent 0
        word(3, 0),              // 0
        word(1, (1 << 24) - 1),  // just fits one exponent lower
        word(1, 1 << 24),        // 2^28: the shortest
        word(2, -(1 << 24)),     // -2^32: -2^28 at exponent 1
        word(1, -(1 << 24) - 1), // the shortest
        word(1, -(1 << 24)),     // -2^28 at exponent 0
        word(7, (1 << 28) - 1),  // the largest
        word(7, -(1 << 28)),     // the smallest
        word(0, -1),
    };
    for (const DWORD w : words)
    {
        XInt32 previous;
        previous.SetRawData(w);
        const XInt32 shortest(previous.GetValue());
        SCOPED_TRACE(::testing::Message()
                     << std::hex << w << " shortest " << shortest.GetRawData());
        CDynamicQuote prev{};
        prev.m_dwTime = 93000;
        prev.m_nOpen = prev.m_nHigh = prev.m_nLow = prev.m_nLast = 100;
        prev.m_xVolume = previous;
        prev.m_xAmount = 5000000;
        prev.m_dwTradeCount = 9;
        prev.m_xInnerVolume = previous;
        CDynamicQuote expected = prev;
        expected.m_dwTime = 93003;
        expected.m_xVolume = shortest;
        expected.m_dwTradeCount = 10;
        expected.m_xInnerVolume = shortest;
        expected.m_xCurVolume = 7;
        expected.m_cDirection = 1;
        StreamBuilder b;
        b.Bit(0).Bit(1).Bit(0);
        b.Val(bc::T37, 3).Bits(0, 3);
        b.Bit(1).Bit(1); // plain, traded
        b.Val(bc::T39, 0).Val(bc::T26, 0).Val(bc::T43, 1);
        b.Bit(0).Bit(1); // no averages; the last trade
        b.Val(bc::T39, 0).Val(bc::T39, 7).Bits(2, 2);
        b.Bit(0).Val(bc::T29, 0);
        b.Bits(CheckStockRecordSum(expected, FALSE), 8);

        Reply copying(b.Writer());
        CDynamicQuote r{};
        ASSERT_EQ(1, DecodeStockRecord(&m_goods, &prev, r, copying.stream));
        EXPECT_EQ(0, std::memcmp(&expected, &r, sizeof r)) << Diff(expected, r);
        Reply inPlace(b.Writer());
        CDynamicQuote held = prev;
        ASSERT_EQ(1, DecodeStockRecordInPlace(&m_goods, held, TRUE, inPlace.stream));
        EXPECT_EQ(0, std::memcmp(&expected, &held, sizeof held)) << Diff(expected, held);
    }
}

// The decoders tell an order-flow class whose fields all stayed by comparing its codes at once:
// those codes must be what each table reads as a step of 0 (and what the encoder writes for it).
TEST(QuoteFieldFlowTest, ZeroStepCodesAreTheTablesStepsOfZero)
{
    const std::tuple<const char*, const BitCodeTable*, quotecodec::ZeroSteps> cases[] = {
        {"count", &bc::T43, quotecodec::kZeroCountStep},
        {"volume", &bc::T39, quotecodec::kZeroVolumeStep},
        {"amount", &bc::T41, quotecodec::kZeroAmountStep},
    };
    for (const auto& [name, table, zero] : cases)
    {
        SCOPED_TRACE(name);
        CBitWriter w;
        w.WriteBits(zero.dwBits, zero.nBits);
        w.WriteBits(0x5A5A5A5A, 32);
        Reply reply(w);
        bool bEscape = true;
        EXPECT_EQ(0, DecodeValue(reply.stream, *table, &bEscape));
        EXPECT_FALSE(bEscape);
        EXPECT_EQ(zero.nBits, reply.stream.GetPosition());

        CBitWriter encoded;
        ASSERT_TRUE(EncodeValue(encoded, *table, 0));
        CBitWriter expected;
        expected.WriteBits(zero.dwBits, zero.nBits);
        EXPECT_EQ(expected.GetBytes(), encoded.GetBytes());
    }
}

// The mask of a block's words not in their shortest form, worked out sixteen at once, says what
// IsShortestWord says of each word: words at every exponent with mantissas at the edges of the
// shortest rule (about +-2^24 and +-2^28) and at random, in every slot of the four arrays.
TEST(QuoteFieldFlowTest, LongWordsMaskFollowsTheShortestRule)
{
    std::vector<DWORD> words;
    for (DWORD e = 0; e < 8; ++e)
        for (const INT64 m :
             {INT64(0), INT64(1), INT64(-1), INT64(1) << 24, -(INT64(1) << 24),
              (INT64(1) << 28) - 1, -(INT64(1) << 28), INT64(1) << 20, -(INT64(1) << 20)})
            for (INT64 d = -2; d <= 2; ++d)
                words.push_back((e << 29) | (static_cast<DWORD>(m + d) & 0x1FFFFFFFu));
    std::mt19937 rng(731);
    for (int i = 0; i < 4000; ++i)
        words.push_back(static_cast<DWORD>(rng()));
    for (size_t first = 0; first < words.size(); first += 5)
    {
        COrderFlowBlock b{};
        XInt32* slots[16];
        for (int i = 0; i < 4; ++i)
        {
            slots[i] = &b.m_pxBuyVolume[i];
            slots[4 + i] = &b.m_pxSellVolume[i];
            slots[8 + i] = &b.m_pxBuyAmount[i];
            slots[12 + i] = &b.m_pxSellAmount[i];
        }
        unsigned expected = 0;
        for (int i = 0; i < 16; ++i)
        {
            const DWORD w = words[(first + 7 * static_cast<size_t>(i)) % words.size()];
            slots[i]->SetRawData(w);
            expected |= static_cast<unsigned>(!quotecodec::IsShortestWord(w)) << i;
        }
        ASSERT_EQ(expected, quotecodec::LongFlowWords(b)) << first;
    }
}

// The sums a block's derived class-0 words are made from, worked out four words at a time, are
// the sums of the words' values: words of every exponent with mantissas at their edges and at
// random, now and then a negative one (summed one by one then), counts up to the largest; the
// first block's class-0 words (derived, whatever they hold) left out.
TEST(QuoteFieldFlowTest, BlockSumsAreTheSumsOfTheWordsValues)
{
    std::mt19937 rng(1747);
    auto word = [&]
    {
        const DWORD e = rng() % 8;
        const INT32 edges[] = {0, 1, (1 << 24) - 1, 1 << 24, (1 << 28) - 1};
        INT32 m = rng() % 2 ? edges[rng() % 5] : static_cast<INT32>(rng() % (1u << 28));
        if (rng() % 40 == 0)
            m = rng() % 2 ? -(1 << 28) : -1 - static_cast<INT32>(rng() % (1u << 28));
        XInt32 x;
        x.SetRawData((e << 29) | (static_cast<DWORD>(m) & 0x1FFFFFFFu));
        return x;
    };
    int nWithNegative = 0;
    for (int n = 0; n < 4000; ++n)
    {
        COrderFlowBlock b{};
        for (int i = 0; i < 4; ++i)
        {
            b.m_pdwCount1[i] = rng() % 3 ? static_cast<DWORD>(rng()) : 0xFFFFFFFFu;
            b.m_pdwCount2[i] = rng() % 3 ? static_cast<DWORD>(rng()) : 0xFFFFFFFFu;
            b.m_pxBuyVolume[i] = word();
            b.m_pxSellVolume[i] = word();
            b.m_pxBuyAmount[i] = word();
            b.m_pxSellAmount[i] = word();
        }
        INT64 buyVol = 0, sellVol = 0, buyAmt = 0, sellAmt = 0;
        UINT64 counts = 0;
        bool bNegative = false;
        for (int i = 0; i < 4; ++i)
        {
            counts += b.m_pdwCount1[i];
            if (i == 0)
                continue;
            buyVol += b.m_pxBuyVolume[i].GetValue();
            sellVol += b.m_pxSellVolume[i].GetValue();
            buyAmt += b.m_pxBuyAmount[i].GetValue();
            sellAmt += b.m_pxSellAmount[i].GetValue();
            counts += b.m_pdwCount2[i];
            for (const XInt32* x : {&b.m_pxBuyVolume[i], &b.m_pxSellVolume[i], &b.m_pxBuyAmount[i],
                                    &b.m_pxSellAmount[i]})
                bNegative |= x->GetValue() < 0;
        }
        nWithNegative += bNegative;
        SCOPED_TRACE(::testing::Message() << "block " << n);
        const quotecodec::FlowSums first = quotecodec::FlowBlockSums<true>(b);
        EXPECT_EQ(buyVol, first.buyVol);
        EXPECT_EQ(sellVol, first.sellVol);
        EXPECT_EQ(buyAmt, first.buyAmt);
        EXPECT_EQ(sellAmt, first.sellAmt);

        const quotecodec::FlowSums second = quotecodec::FlowBlockSums<false>(b);
        EXPECT_EQ(buyVol + sellVol + b.m_pxBuyVolume[0].GetValue(), second.buyVol + second.sellVol);
        EXPECT_EQ(buyAmt + sellAmt + b.m_pxBuyAmount[0].GetValue(), second.buyAmt + second.sellAmt);
        EXPECT_EQ(counts, second.counts);
    }
    // Both ways were taken: four words at a time, and one by one.
    EXPECT_GT(nWithNegative, 400);
    EXPECT_LT(nWithNegative, 3600);
}

// A level-2 difference whose order-flow classes move or stay, each block's fields written one by
// one: a class that stayed keeps its words (repacked where a word was not in its shortest
// form, as a step of 0 of any field), also when a step of 0 comes in a longer code; and a
// record cut inside such a class's codes fails.
TEST_P(QuoteFieldDecoderBuildTest, OrderFlowClassesThatStayedKeepTheirWords)
{
    auto word = [](DWORD e, INT32 m)
    {
        XInt32 x;
        x.SetRawData((e << 29) | (static_cast<DWORD>(m) & 0x1FFFFFFFu));
        return x;
    };
    CDynamicQuote prev{};
    prev.m_dwTime = 93000;
    prev.m_nOpen = prev.m_nHigh = prev.m_nLow = prev.m_nLast = 100;
    prev.m_xVolume = 900000;
    prev.m_xAmount = 500000000;
    prev.m_dwTradeCount = 900;
    for (int k = 0; k < 2; ++k)
    {
        COrderFlowBlock& b = prev.m_pFlow[k];
        for (int i = 0; i < 4; ++i)
        {
            b.m_pdwCount1[i] = static_cast<DWORD>(10 + 7 * i + k);
            b.m_pdwCount2[i] = static_cast<DWORD>(20 + 5 * i + k);
            b.m_pxBuyVolume[i] = 1000 * (i + 1) + k;
            b.m_pxSellVolume[i] = 1500 * (i + 1) + k;
            b.m_pxBuyAmount[i] = INT64(300000000) * (i + 1); // past 2^28: exponent 1
            b.m_pxSellAmount[i] = 170000 * (i + 1) + k;
        }
        CompleteOrderFlow(b, prev, k == 0);
    }

    enum Step
    {
        Stay,       // every field's step 0 in its shortest code
        StayLonger, // the buy volume's step 0 in a longer code
        Move,       // the buy volume moves by 300, the count by 1
        MoveLonger, // as Move, and the sell volume's step 0 in a longer code
    };
    struct Case
    {
        const char* name;
        Step steps[2][4];
        bool bRawWords; // the previous record holds words not in their shortest form
    };
    const Case cases[] = {
        {"all stayed", {{Stay, Stay, Stay, Stay}, {Stay, Stay, Stay, Stay}}, false},
        {"all stayed, raw words", {{Stay, Stay, Stay, Stay}, {Stay, Stay, Stay, Stay}}, true},
        {"longer zero codes",
         {{Stay, StayLonger, Stay, Stay}, {StayLonger, Stay, Stay, StayLonger}},
         false},
        {"some moved", {{Move, Stay, Move, Stay}, {Stay, Move, Stay, Stay}}, false},
        {"some moved, raw words", {{Stay, Move, Stay, Stay}, {Move, Stay, Stay, Move}}, true},
        // A moved class's side that stayed holds words not in their shortest form, or sends its
        // step 0 in a longer code: it is read field by field.
        {"moved, raw words on the side that stayed",
         {{Stay, Stay, Stay, Move}, {Stay, Stay, Move, Stay}},
         true},
        {"moved, the side that stayed in a longer zero code",
         {{Stay, MoveLonger, Stay, Stay}, {Stay, Stay, MoveLonger, Move}},
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CDynamicQuote held = prev;
        if (c.bRawWords)
        {
            held.m_pFlow[0].m_pxBuyVolume[1] = word(1, 5);        // 80
            held.m_pFlow[0].m_pxSellAmount[3] = word(2, -3);      // -768
            held.m_pFlow[1].m_pxBuyAmount[0] = word(3, 1 << 10);  // 2^22
            held.m_pFlow[1].m_pxSellVolume[2] = word(1, 1 << 20); // 2^24
        }
        CDynamicQuote expected = held;
        expected.m_dwTime = 93003;
        StreamBuilder b;
        b.Bit(1).Bit(1).Bit(0); // level 2, a difference, f = 1
        b.Val(bc::T37, 3).Bits(0, 3);
        b.Bit(1).Bit(0);        // plain, nothing traded
        b.Bit(0).Bit(0).Bit(0); // no averages, the last trade and earlier price as they were
        b.Val(bc::T29, 0);
        for (int k = 0; k < 2; ++k)
        {
            const COrderFlowBlock& p = held.m_pFlow[k];
            COrderFlowBlock& e = expected.m_pFlow[k];
            for (int i = 0; i < 4; ++i)
            {
                const Step step = c.steps[k][i];
                const int nCount = step == Move || step == MoveLonger ? 1 : 0;
                auto xstep =
                    [&](const XInt32& previous, XInt32& result, const BitCodeTable& t, bool bVolume)
                {
                    const bool bSellSide =
                        &result == &e.m_pxSellVolume[i] || &result == &e.m_pxSellAmount[i];
                    const bool bMoves = step == Move || (step == MoveLonger && !bSellSide);
                    const int v = bMoves && bVolume ? 300 : 0;
                    result = XInt32(previous.GetValue() + v); // a step repacks the word
                    if ((step == StayLonger || (step == MoveLonger && bSellSide)) && bVolume)
                        b.Bits(0b11100, 5).Bits(0, 12); // T39's 'D' entry of 12 data bits
                    else
                        b.Val(t, v);
                };
                b.Val(bc::T43, nCount);
                e.m_pdwCount1[i] = p.m_pdwCount1[i] + static_cast<DWORD>(nCount);
                if (i > 0 || k == 0)
                {
                    b.Val(bc::T43, 0);
                    e.m_pdwCount2[i] = p.m_pdwCount2[i];
                }
                if (i > 0 || k == 1)
                {
                    xstep(p.m_pxBuyVolume[i], e.m_pxBuyVolume[i], bc::T39, true);
                    xstep(p.m_pxBuyAmount[i], e.m_pxBuyAmount[i], bc::T41, false);
                }
                if (i > 0)
                {
                    xstep(p.m_pxSellVolume[i], e.m_pxSellVolume[i], bc::T39, true);
                    xstep(p.m_pxSellAmount[i], e.m_pxSellAmount[i], bc::T41, false);
                }
            }
            CompleteOrderFlow(e, expected, k == 0);
        }
        if (c.bRawWords)
        {
            // The raw words of the fields that stayed came back in their shortest form.
            EXPECT_NE(W(held.m_pFlow[0].m_pxBuyVolume[1]), W(expected.m_pFlow[0].m_pxBuyVolume[1]));
            EXPECT_EQ(80, expected.m_pFlow[0].m_pxBuyVolume[1].GetValue() -
                              (c.steps[0][1] == Move ? 300 : 0));
        }
        b.Bits(CheckStockRecordSum(expected, FALSE), 8);
        const std::vector<BYTE> bytes = b.Writer().GetBytes();

        Reply copying(b.Writer());
        CDynamicQuote r{};
        ASSERT_EQ(1, DecodeStockRecord(&m_goods, &held, r, copying.stream));
        EXPECT_EQ(0, std::memcmp(&expected, &r, sizeof r)) << Diff(expected, r);
        CDynamicQuote inPlace = held;
        CBuffer buffer;
        buffer.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        ASSERT_EQ(1, DecodeStockRecordInPlace(&m_goods, inPlace, TRUE, buffer));
        EXPECT_EQ(0, std::memcmp(&expected, &inPlace, sizeof inPlace)) << Diff(expected, inPlace);

        // Cut at every word: the record fails, never taking a class's codes it does not hold.
        for (size_t n = 4; n < bytes.size() - bytes.size() % 4; n += 4)
        {
            CBuffer cut;
            cut.Write(bytes.data(), static_cast<UINT>(n));
            CDynamicQuote partial = held;
            EXPECT_EQ(-2, DecodeStockRecordInPlace(&m_goods, partial, TRUE, cut)) << n;
            EXPECT_EQ(n, cut.GetBufferLen()) << n;
        }
    }
}

// ---- Order book -----------------------------------------------------------------------------

int LadderSlot(const CDynamicQuote& r, int L, int s)
{
    const int g = s + 10 - L;
    return g < 10 ? r.m_pnBidPrice[g] : r.m_pnAskPrice[g - 10];
}

TEST(PriceLadderTest, MarkerPutsTheBestAskAtTheLastPrice)
{
    StreamBuilder b;
    b.Bits(0, 2).Val(bc::T45, bc::kLadderMarker);
    Reply reply(b.Writer());
    int p[20] = {};
    ASSERT_EQ(0, DecodePriceLadder(5, reply.stream, 3, 2, p, 1000));
    EXPECT_EQ(1000, p[5]);
    EXPECT_EQ(999, p[4]);
    EXPECT_EQ(997, p[2]);
    EXPECT_EQ(0, p[1]);
    EXPECT_EQ(1001, p[6]);
    EXPECT_EQ(0, p[7]);
}

TEST(PriceLadderTest, AnchorAtTheBestBidWithMaskedSteps)
{
    // L = 5, two bids and three asks; gaps 3-4 (the spread) and 6-7 are wider than a tick.
    StreamBuilder s;
    s.Bits(2, 2).Val(bc::T45, -4); // best bid = last - 4
    // mask over gaps 3..6 (nb + na - 1 = 4 bits), bit j - 3 for gap j: gaps 4 and 6.
    s.Bits(0b1010, 4);
    s.Val(bc::T46, 3); // up: gap 4, ask 1 = bid 1 + 3
    s.Val(bc::T46, 7); // gap 6
    Reply reply(s.Writer());
    int p[20] = {};
    ASSERT_EQ(0, DecodePriceLadder(5, reply.stream, 2, 3, p, 2000));
    EXPECT_EQ(1995, p[3]);
    EXPECT_EQ(1996, p[4]);
    EXPECT_EQ(1999, p[5]);
    EXPECT_EQ(2000, p[6]);
    EXPECT_EQ(2007, p[7]);
    EXPECT_EQ(0, p[2]);
}

TEST(PriceLadderTest, RefusesBookSizesAndCountsItDoesNotKnow)
{
    for (auto [L, nb, na] : {std::tuple{4, 1, 1}, {5, 6, 1}, {5, 1, 6}, {10, 11, 0}, {1, 2, 0}})
    {
        StreamBuilder b;
        b.Bits(0, 2).Val(bc::T45, 0);
        Reply reply(b.Writer());
        int p[20] = {};
        p[0] = 42;
        EXPECT_EQ(-1, DecodePriceLadder(L, reply.stream, nb, na, p, 1000)) << L << nb << na;
        EXPECT_EQ(42, p[0]);
        EXPECT_EQ(0, reply.stream.GetPosition());
    }
}

// A whole record's ladder and order-flow blocks, read by their own routines, read what the
// difference form's routines read for a ladder sent whole and a block without a previous one:
// random data (every kind of ladder start, mask and step, every code of the flow's tables, long
// escapes), after every count of bits read before them and over data cut at every word. The
// result (or the failure), the slots or the block, and where the reader stands after.
TEST(QuoteFieldWholeTest, WholeLadderAndFlowReadAsTheDifferenceFormsReaders)
{
    using namespace quotecodec;
    std::mt19937 rng(97);
    // read(reader) after nBefore bits over the first nBytes: what it threw, else 0; then the
    // next 9 bits (where the reader stands).
    auto run =
        [](const std::vector<BYTE>& bytes, size_t nBytes, int nBefore, auto&& read, DWORD& dwNext)
    {
        CBitReader reader(bytes.data(), nBytes);
        try
        {
            for (int left = nBefore; left > 0; left -= 7)
                reader.Read(std::min(left, 7));
            read(reader);
            dwNext = reader.Read(9);
            return 0;
        }
        catch (int n)
        {
            return n;
        }
    };
    struct Ladder
    {
        int L, nBid, nAsk;
    };
    const Ladder ladders[] = {{10, 10, 10}, {10, 3, 10}, {10, 0, 7}, {10, 10, 0}, {5, 5, 5},
                              {5, 2, 4},    {5, 0, 0},   {1, 1, 1},  {1, 0, 1},   {10, 0, 0}};
    for (int round = 0; round < 60; ++round)
    {
        std::vector<BYTE> bytes(96);
        for (BYTE& c : bytes)
            c = static_cast<BYTE>(rng());
        CDynamicQuote record{};
        record.m_xVolume = INT64(rng() % 5000000) * 100;
        record.m_xAmount = INT64(rng() % 5000000) * 100000;
        record.m_dwTradeCount = rng() % 100000;
        const int nLast = static_cast<int>(rng() % 20000);
        for (size_t nBytes = 4; nBytes <= bytes.size(); nBytes += 4 + 8 * (nBytes > 24))
            for (int nBefore = 0; nBefore < 40; nBefore += 1 + 4 * (nBytes > 24))
            {
                SCOPED_TRACE(::testing::Message() << "round " << round << ", " << nBytes
                                                  << " bytes, " << nBefore << " before");
                for (const Ladder& d : ladders)
                {
                    int pSlots[2][20];
                    DWORD pNext[2] = {};
                    int pResult[2] = {};
                    int pCode[2] = {};
                    for (int k = 0; k < 2; ++k)
                    {
                        std::fill(pSlots[k], pSlots[k] + 20, 7);
                        pCode[k] = run(
                            bytes, nBytes, nBefore,
                            [&](CBitReader& reader)
                            {
                                pResult[k] = k == 0 ? ReadWholePriceLadder(reader, d.L, d.nBid,
                                                                           d.nAsk, pSlots[k], nLast)
                                                    : ReadPriceLadder(reader, d.L, d.nBid, d.nAsk,
                                                                      pSlots[k], nLast);
                            },
                            pNext[k]);
                    }
                    ASSERT_EQ(pCode[1], pCode[0]) << d.L << " " << d.nBid << " " << d.nAsk;
                    if (pCode[0] != 0)
                        continue;
                    ASSERT_EQ(pResult[1], pResult[0]);
                    ASSERT_EQ(0, std::memcmp(pSlots[0], pSlots[1], sizeof pSlots[0]))
                        << d.L << " " << d.nBid << " " << d.nAsk;
                    ASSERT_EQ(pNext[1], pNext[0]);
                }
                for (const bool bFirst : {true, false})
                {
                    COrderFlowBlock pBlock[2];
                    DWORD pNext[2] = {};
                    int pCode[2] = {};
                    for (int k = 0; k < 2; ++k)
                    {
                        std::memset(static_cast<void*>(&pBlock[k]), 0x5A, sizeof pBlock[k]);
                        pCode[k] = run(
                            bytes, nBytes, nBefore,
                            [&](CBitReader& reader)
                            {
                                if (k == 0 && bFirst)
                                    ReadWholeFlowBlock<true>(reader, pBlock[k], record);
                                else if (k == 0)
                                    ReadWholeFlowBlock<false>(reader, pBlock[k], record);
                                else if (bFirst)
                                    DecodeOrderFlowBlock<true>(reader, nullptr, pBlock[k], record);
                                else
                                    DecodeOrderFlowBlock<false>(reader, nullptr, pBlock[k], record);
                            },
                            pNext[k]);
                    }
                    ASSERT_EQ(pCode[1], pCode[0]) << bFirst;
                    if (pCode[0] != 0)
                        continue;
                    ASSERT_EQ(0, std::memcmp(&pBlock[0], &pBlock[1], sizeof pBlock[0])) << bFirst;
                    ASSERT_EQ(pNext[1], pNext[0]);
                }
            }
    }
}

// A level-2 stock record with the previous book of ten levels around 1000.
class DepthDifferenceTest : public ::testing::Test
{
protected:
    DepthDifferenceTest()
    {
        m_prev.m_nLast = 1000;
        m_prev.m_xVolume = 50000;
        m_prev.m_cBidLevels = 10;
        m_prev.m_cAskLevels = 10;
        for (int i = 0; i < 10; ++i)
        {
            m_prev.m_pnBidPrice[i] = 991 + i;  // 991 .. 1000
            m_prev.m_pnAskPrice[i] = 1001 + i; // 1001 .. 1010
            m_prev.m_pxBidVolume[i] = 100 * (i + 1);
            m_prev.m_pxAskVolume[i] = 1000 + i;
        }
        m_out.m_nLast = 1000;
        m_out.m_xVolume = 50000;
    }
    CDynamicQuote m_prev{};
    CDynamicQuote m_out{};
};

TEST_F(DepthDifferenceTest, ShiftOpZeroMovesEveryPriceOneSlotUp)
{
    StreamBuilder b;
    b.Bits(2, 2).Bit(0).Bits(0, 4).Val(bc::T44, 1); // h = 0, new lowest bid one tick below
    b.Bit(0).Bits(0, 2);                            // no volume changes
    Reply reply(b.Writer());
    DecodeDepth(TRUE, reply.stream, m_out, m_prev, MARKET_SH);
    for (int s = 1; s < 20; ++s)
        EXPECT_EQ(991 + s - 1, LadderSlot(m_out, 10, s)) << s;
    EXPECT_EQ(990, LadderSlot(m_out, 10, 0));
    // Volumes follow their prices to the same side only: 1000 moved from bid to ask.
    EXPECT_EQ(0, m_out.m_pxAskVolume[0].GetValue());
    EXPECT_EQ(1000, m_out.m_pxAskVolume[1].GetValue());
    EXPECT_EQ(100 * 9, m_out.m_pxBidVolume[9].GetValue()); // 999 was bid slot 8
    EXPECT_EQ(0, m_out.m_pxBidVolume[0].GetValue());
}

TEST_F(DepthDifferenceTest, ATradeAtTheBestBidTakesItsVolumeOffBeforeTheDeltas)
{
    m_out.m_xVolume = 50300; // 300 traded since the previous record, at the best bid 1000
    StreamBuilder b;
    b.Bits(1, 2);                    // prices and counts as before
    b.Bit(0).Bits(1, 2).Bits(11, 5); // one change, slot 11 (ask level 2)
    b.X(bc::T40, 1011, nullptr);     // + 1011 (-> 2012)
    Reply reply(b.Writer());
    DecodeDepth(TRUE, reply.stream, m_out, m_prev, MARKET_SH);
    EXPECT_EQ(1000 - 300, m_out.m_pxBidVolume[9].GetValue());
    EXPECT_EQ(900, m_out.m_pxBidVolume[8].GetValue());
    EXPECT_EQ(1000, m_out.m_pxAskVolume[0].GetValue());
    EXPECT_EQ(2012, m_out.m_pxAskVolume[1].GetValue());
    EXPECT_EQ(10, m_out.m_cBidLevels);
}

TEST_F(DepthDifferenceTest, InsertionsAndRemovalsRebuildTheLadder)
{
    // Three changes: remove old slot 2, insert at new slot 5 (+2 over slot 4), remove old 15.
    StreamBuilder b;
    b.Bits(2, 2).Bit(0).Bits(8 + 3, 4);
    b.Bits(2, 5).Bit(1);
    b.Bits(5, 5).Bit(0).Val(bc::T44, 2);
    b.Bits(15, 5).Bit(1);
    b.Bit(0).Bits(0, 2);
    Reply reply(b.Writer());
    DecodeDepth(TRUE, reply.stream, m_out, m_prev, MARKET_SH);
    const int expect[20] = {991,  992,  994,  995,  996,  998,  997,  998,  999,  1000,
                            1001, 1002, 1003, 1004, 1005, 1007, 1008, 1009, 1010, 0};
    for (int s = 0; s < 20; ++s)
        EXPECT_EQ(expect[s], LadderSlot(m_out, 10, s)) << s;
}

// ---- Count and slot checks ------------------------------------------------------------------

struct BadStreamCase
{
    const char* name;
    std::function<void(StreamBuilder&)> body;
};

TEST_F(DepthDifferenceTest, CountsAndSlotsOutsideTheBookAreStreamErrors)
{
    const std::vector<BadStreamCase> cases = {
        {"bid count above L", [](StreamBuilder& b) { b.Bits(3, 2).Bit(1).Bits(11, 4).Bits(3, 4); }},
        {"ask count above L", [](StreamBuilder& b) { b.Bits(2, 2).Bit(1).Bits(3, 4).Bits(15, 4); }},
        {"op 6", [](StreamBuilder& b) { b.Bits(2, 2).Bit(0).Bits(6, 4).Val(bc::T44, 1); }},
        {"op 7", [](StreamBuilder& b) { b.Bits(2, 2).Bit(0).Bits(7, 4).Val(bc::T44, 1); }},
        {"change position 20",
         [](StreamBuilder& b) { b.Bits(2, 2).Bit(0).Bits(9, 4).Bits(20, 5).Bit(1); }},
        {"volume slot 20",
         [](StreamBuilder& b) { b.Bits(1, 2).Bit(0).Bits(1, 2).Bits(20, 5).X(bc::T40, 5); }},
        {"volume slot 31",
         [](StreamBuilder& b) { b.Bits(1, 2).Bit(0).Bits(1, 2).Bits(31, 5).X(bc::T40, 5); }},
    };
    for (const BadStreamCase& c : cases)
    {
        StreamBuilder b;
        c.body(b);
        b.Bits(0, 32);
        Reply reply(b.Writer());
        CDynamicQuote out = m_out;
        int code = 0;
        try
        {
            DecodeDepth(TRUE, reply.stream, out, m_prev, MARKET_SH);
        }
        catch (int e)
        {
            code = e;
        }
        EXPECT_EQ(-2, code) << c.name;
    }
}

TEST_F(QuoteFieldDecoderTest, AWholeBookWithTooManyLevelsIsRejected)
{
    // Level-1 stock book: L = 5, counts in 3 bits; 7 bid levels cannot be stored.
    StreamBuilder b;
    b.Bit(0).Bit(0).Bit(0).Bits(93000, 18);
    b.Val(bc::T24, 0).Val(bc::T25, 0).Val(bc::T25, 0).Val(bc::T25, 0);
    b.Bit(0).X(bc::T38, 100).X(bc::T26, 0).Val(bc::T42, 1);
    b.Bit(1).Bit(0);                // book, not an auction
    b.Bit(1).Bits(7, 3).Bits(2, 3); // 7 bids
    b.Bits(0, 2).Val(bc::T45, 0);
    b.Bits(0, 32).Bits(0, 32);
    Reply reply(b.Writer());
    CDynamicQuote r{};
    EXPECT_EQ(-2, DecodeStockRecord(&m_goods, nullptr, r, reply.stream));
    Reply reply2(b.Writer());
    const int last = m_goods.m_nLast = 4321;
    EXPECT_EQ(-2, m_goods.ApplyDynamicRecord(reply2.stream, nullptr));
    EXPECT_EQ(last, m_goods.m_nLast);
}

TEST(DepthFullTest, FuturesBookOfOneLevel)
{
    StreamBuilder b;
    b.Bit(0).Bits(0, 2).Val(bc::T45, -1).X(bc::T38, 7).X(bc::T38, 9);
    Reply reply(b.Writer());
    CDynamicQuote r{};
    r.m_nLast = 30000;
    DecodeDepthFull(FALSE, r, reply.stream, MARKET_IF);
    EXPECT_EQ(29999, r.m_pnBidPrice[9]);
    EXPECT_EQ(30000, r.m_pnAskPrice[0]);
    EXPECT_EQ(7, r.m_pxBidVolume[9].GetValue());
    EXPECT_EQ(9, r.m_pxAskVolume[0].GetValue());
    EXPECT_EQ(0, r.m_pnBidPrice[8]);
}

TEST(AuctionTest, DifferenceTakesTheUnmatchedVolumeFromTheSideThatHeldIt)
{
    CDynamicQuote prev{};
    prev.m_pnBidPrice[9] = prev.m_pnAskPrice[0] = 5000;
    prev.m_pxBidVolume[9] = prev.m_pxAskVolume[0] = 10000;
    prev.m_pxAskVolume[1] = 300; // unmatched on the ask side
    StreamBuilder b;
    b.Val(bc::T24, 2).X(bc::T39, 12000, &prev.m_pxBidVolume[9]);
    b.Bit(1).X(bc::T39, 100, &prev.m_pxAskVolume[1]); // now on the bid side
    Reply reply(b.Writer());
    CDynamicQuote out{};
    DecodeAuction(prev, out, reply.stream);
    EXPECT_EQ(5002, out.m_pnBidPrice[9]);
    EXPECT_EQ(5002, out.m_pnAskPrice[0]);
    EXPECT_EQ(12000, out.m_pxBidVolume[9].GetValue());
    EXPECT_EQ(12000, out.m_pxAskVolume[0].GetValue());
    EXPECT_EQ(100, out.m_pxBidVolume[8].GetValue());
    EXPECT_EQ(0, out.m_pxAskVolume[1].GetValue());
    EXPECT_EQ(1, out.m_cAuction);
}

TEST(AuctionTest, WholeFormPricesFromTheLastTradeAndPutsTheUnmatchedVolumeOnTheSideNamed)
{
    for (const int nSide : {1, 0})
    {
        SCOPED_TRACE(nSide ? "unmatched on the bid side" : "unmatched on the ask side");
        StreamBuilder b;
        b.Val(bc::T24, -3).X(bc::T38, 8000).Bit(nSide).X(bc::T38, 250);
        Reply reply(b.Writer());
        CDynamicQuote out{};
        out.m_nLast = 4000;
        DecodeAuctionFull(out, reply.stream);
        EXPECT_EQ(3997, out.m_pnBidPrice[9]);
        EXPECT_EQ(3997, out.m_pnAskPrice[0]);
        EXPECT_EQ(8000, out.m_pxBidVolume[9].GetValue());
        EXPECT_EQ(8000, out.m_pxAskVolume[0].GetValue());
        EXPECT_EQ(nSide ? 250 : 0, out.m_pxBidVolume[8].GetValue());
        EXPECT_EQ(nSide ? 0 : 250, out.m_pxAskVolume[1].GetValue());
        EXPECT_EQ(1, out.m_cAuction);
    }
    // A stream that ends inside the part throws the stream's code.
    StreamBuilder cut;
    cut.Val(bc::T24, 1);
    Reply reply(cut.Writer());
    CDynamicQuote out{};
    EXPECT_THROW(DecodeAuctionFull(out, reply.stream), int);
}

// Both order-flow blocks, whole and as a difference from a previous block: the fields each
// form carries for the block, and the class-0 fields derived from the record.
TEST(OrderFlowTest, WholeAndDifferenceFormsCarryTheBlocksFieldsAndDeriveClassZero)
{
    CDynamicQuote record{};
    record.m_xVolume = 900000;
    record.m_xAmount = 60000000;
    record.m_dwTradeCount = 5000;
    for (const bool bFirst : {true, false})
    {
        SCOPED_TRACE(bFirst ? "first block" : "second block");
        // The carried fields of the block, and of a previous block for the difference.
        COrderFlowBlock want{}, prev{};
        for (int i = 0; i < 4; ++i)
        {
            want.m_pdwCount1[i] = static_cast<DWORD>(10 + i);
            prev.m_pdwCount1[i] = static_cast<DWORD>(7 + i);
            if (i > 0 || bFirst)
            {
                want.m_pdwCount2[i] = static_cast<DWORD>(20 + i);
                prev.m_pdwCount2[i] = static_cast<DWORD>(18 + i); // counts only grow
            }
            if (i > 0 || !bFirst)
            {
                want.m_pxBuyVolume[i] = 1000 * (i + 1);
                prev.m_pxBuyVolume[i] = 900 * (i + 1);
                want.m_pxBuyAmount[i] = 100000 * (i + 1);
                prev.m_pxBuyAmount[i] = 110000 * (i + 1);
            }
            if (i > 0)
            {
                want.m_pxSellVolume[i] = 2000 * (i + 1);
                prev.m_pxSellVolume[i] = 2000 * (i + 1);
                want.m_pxSellAmount[i] = 150000 * (i + 1);
                prev.m_pxSellAmount[i] = 140000 * i;
            }
        }
        auto write = [&](const COrderFlowBlock* pPrev)
        {
            StreamBuilder b;
            auto count = [&](DWORD dwWant, DWORD dwPrev)
            {
                if (pPrev)
                    b.Val(bc::T43, static_cast<INT32>(dwWant - dwPrev));
                else
                    b.Val(bc::T42, static_cast<INT32>(dwWant));
            };
            auto word = [&](const XInt32& xWant, const XInt32& xPrev, bool bVolume)
            {
                if (bVolume)
                    b.X(pPrev ? bc::T39 : bc::T38, xWant.GetValue(), pPrev ? &xPrev : nullptr);
                else
                    b.X(pPrev ? bc::T41 : bc::T26, xWant.GetValue(), pPrev ? &xPrev : nullptr);
            };
            for (int i = 0; i < 4; ++i)
            {
                count(want.m_pdwCount1[i], prev.m_pdwCount1[i]);
                if (i > 0 || bFirst)
                    count(want.m_pdwCount2[i], prev.m_pdwCount2[i]);
                if (i > 0 || !bFirst)
                {
                    word(want.m_pxBuyVolume[i], prev.m_pxBuyVolume[i], true);
                    word(want.m_pxBuyAmount[i], prev.m_pxBuyAmount[i], false);
                }
                if (i > 0)
                {
                    word(want.m_pxSellVolume[i], prev.m_pxSellVolume[i], true);
                    word(want.m_pxSellAmount[i], prev.m_pxSellAmount[i], false);
                }
            }
            return b;
        };
        // Class 0's fields the stream does not carry, from the record.
        COrderFlowBlock expected = want;
        INT64 buyVol = 0, sellVol = 0, buyAmt = 0, sellAmt = 0;
        for (int i = 1; i < 4; ++i)
        {
            buyVol += want.m_pxBuyVolume[i].GetValue();
            sellVol += want.m_pxSellVolume[i].GetValue();
            buyAmt += want.m_pxBuyAmount[i].GetValue();
            sellAmt += want.m_pxSellAmount[i].GetValue();
        }
        if (bFirst)
        {
            expected.m_pxBuyVolume[0] = 900000 - buyVol;
            expected.m_pxSellVolume[0] = 900000 - sellVol;
            expected.m_pxBuyAmount[0] = 60000000 - buyAmt;
            expected.m_pxSellAmount[0] = 60000000 - sellAmt;
        }
        else
        {
            // 46 first and 66 second counts, below the record's 5000 trades.
            expected.m_pdwCount2[0] = 5000 - (46 + 66);
            expected.m_pxSellVolume[0] =
                900000 - buyVol - want.m_pxBuyVolume[0].GetValue() - sellVol;
            expected.m_pxSellAmount[0] =
                60000000 - buyAmt - want.m_pxBuyAmount[0].GetValue() - sellAmt;
        }
        auto check = [&](const COrderFlowBlock& got)
        {
            for (int i = 0; i < 4; ++i)
            {
                SCOPED_TRACE(::testing::Message() << "class " << i);
                EXPECT_EQ(expected.m_pdwCount1[i], got.m_pdwCount1[i]);
                EXPECT_EQ(expected.m_pdwCount2[i], got.m_pdwCount2[i]);
                EXPECT_EQ(expected.m_pxBuyVolume[i].GetValue(), got.m_pxBuyVolume[i].GetValue());
                EXPECT_EQ(expected.m_pxSellVolume[i].GetValue(), got.m_pxSellVolume[i].GetValue());
                EXPECT_EQ(expected.m_pxBuyAmount[i].GetValue(), got.m_pxBuyAmount[i].GetValue());
                EXPECT_EQ(expected.m_pxSellAmount[i].GetValue(), got.m_pxSellAmount[i].GetValue());
            }
        };
        {
            SCOPED_TRACE("whole");
            StreamBuilder b = write(nullptr);
            b.Bits(0x1A5, 9);
            Reply reply(b.Writer());
            COrderFlowBlock got{};
            DecodeOrderFlowFull(reply.stream, got, record, bFirst);
            check(got);
            EXPECT_EQ(0x1A5u, reply.stream.Read(9, TRUE)) << "the part is read to its end";
        }
        {
            SCOPED_TRACE("difference");
            StreamBuilder b = write(&prev);
            b.Bits(0x0C3, 9);
            Reply reply(b.Writer());
            COrderFlowBlock got{};
            DecodeOrderFlow(prev, reply.stream, got, record, bFirst);
            check(got);
            EXPECT_EQ(0x0C3u, reply.stream.Read(9, TRUE)) << "the part is read to its end";
        }
    }
}

// ---- Slow fields ----------------------------------------------------------------------------

TEST_F(QuoteFieldDecoderTest, SlowFieldsApplyOnlyWithAGoodSum)
{
    CGoods src;
    MakeGoods(src, MARKET_SH, 600000, 10000);
    src.m_cQuoteLevel = 1;
    src.m_xFloatShares = 123456789;
    src.m_xTotalShares = 223456789;
    src.m_dwSlowDate = 20261214;
    src.m_nClose2 = 9900;
    src.m_nCloseWeek = 9500;
    src.m_nClose5 = 9600;
    src.m_nLimitUp = 11000;
    src.m_nLimitDown = 9000;
    src.m_nClose10 = 8800;
    src.m_nClose20 = 12000;
    src.m_xAvgVolume5 = 7777700;
    src.m_xVolume4 = 31111100;
    src.m_xMainNet4 = -5000000;
    src.m_nIndustry = 37;
    src.m_pcDayCount[0] = 3;
    src.m_pcDayCount[1] = 6;
    src.m_pcDayCount[2] = 11;
    src.m_cBuyStreak = 2;
    src.m_nTradingLine = -17;
    CBitWriter w;
    ASSERT_TRUE(EncodeGoodsStaticFields(w, src, 10));

    // A damaged copy: flip the last bit of the sum.
    std::vector<BYTE> bytes = w.GetBytes();
    const int sumBit = w.GetBitCount() - 1;
    bytes[sumBit / 8] ^= static_cast<BYTE>(0x80 >> (sumBit % 8));
    {
        CBuffer buf;
        buf.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        CBitStream s(&buf);
        EXPECT_EQ(-5, DecodeGoodsStaticFields(&m_goods, s));
        EXPECT_EQ(0, m_goods.m_nClose2);
        EXPECT_EQ(0, m_goods.m_xFloatShares.GetValue());
        EXPECT_EQ(2, m_goods.m_cQuoteLevel);
        EXPECT_EQ(0, m_goods.m_nTradingLine);
    }

    Reply reply(w);
    ASSERT_EQ(0, DecodeGoodsStaticFields(&m_goods, reply.stream));
    EXPECT_EQ(1, m_goods.m_cQuoteLevel);
    EXPECT_EQ(123456789, m_goods.m_xFloatShares.GetValue());
    EXPECT_EQ(223456789, m_goods.m_xTotalShares.GetValue());
    EXPECT_EQ(20261214u, m_goods.m_dwSlowDate);
    EXPECT_EQ(9900, m_goods.m_nClose2);
    EXPECT_EQ(9500, m_goods.m_nCloseWeek);
    EXPECT_EQ(9600, m_goods.m_nClose5);
    EXPECT_EQ(11000, m_goods.m_nLimitUp);
    EXPECT_EQ(9000, m_goods.m_nLimitDown);
    EXPECT_EQ(8800, m_goods.m_nClose10);
    EXPECT_EQ(12000, m_goods.m_nClose20);
    EXPECT_EQ(7777700, m_goods.m_xAvgVolume5.GetValue());
    EXPECT_EQ(31111100, m_goods.m_xVolume4.GetValue());
    EXPECT_EQ(-5000000, m_goods.m_xMainNet4.GetValue());
    EXPECT_EQ(37, m_goods.m_nIndustry);
    EXPECT_EQ(3, m_goods.m_pcDayCount[0]);
    EXPECT_EQ(11, m_goods.m_pcDayCount[2]);
    EXPECT_EQ(2, m_goods.m_cBuyStreak);
    EXPECT_EQ(-17, m_goods.m_nTradingLine);
}

TEST_F(QuoteFieldDecoderTest, SlowFieldsOfFuturesAndValueReplies)
{
    CGoods src;
    MakeGoods(src, MARKET_IF, 1, 35000);
    src.m_dwSlowDate = 19800101;
    src.m_nClose2 = 34990;
    src.m_nCloseWeek = 34000;
    src.m_nClose5 = 36000;
    src.m_nLimitUp = 38500;
    src.m_nLimitDown = 31500;
    src.m_nClose10 = 33000;
    src.m_nClose20 = 30000;
    src.m_nPreSettle = 34995;
    src.m_nSettle = 35010;
    src.m_xAvgVolume5 = 12345;
    src.m_xVolume4 = 45678;
    src.m_xPreOpenInterest = 99999;
    CGoods dst;
    MakeGoods(dst, MARKET_IF, 1, 35000);
    CBitWriter w;
    ASSERT_TRUE(EncodeFuturesStaticFields(w, src, 1));
    Reply reply(w);
    ASSERT_EQ(0, DecodeFuturesStaticFields(&dst, reply.stream));
    EXPECT_EQ(19800101u, dst.m_dwSlowDate);
    EXPECT_EQ(34995, dst.m_nPreSettle);
    EXPECT_EQ(35010, dst.m_nSettle);
    EXPECT_EQ(30000, dst.m_nClose20);
    EXPECT_EQ(99999, dst.m_xPreOpenInterest.GetValue());
    EXPECT_EQ(45678, dst.m_xVolume4.GetValue());

    // The value-data form carries five prices and no industry or day counts.
    src.m_cMarket = MARKET_SZ;
    src.m_xMainNet4 = 4242;
    src.m_nIndustry = 5;
    CGoods v;
    MakeGoods(v, MARKET_SZ, 1, 35000);
    CBitWriter w2;
    ASSERT_TRUE(EncodeValueStaticFields(w2, src, 1));
    Reply reply2(w2);
    ASSERT_EQ(0, DecodeValueStaticFields(&v, reply2.stream));
    EXPECT_EQ(31500, v.m_nLimitDown);
    EXPECT_EQ(0, v.m_nClose10);
    EXPECT_EQ(4242, v.m_xMainNet4.GetValue());
    EXPECT_EQ(0, v.m_nIndustry);
    CBitStream empty(nullptr, 0);
    EXPECT_EQ(-1, DecodeValueStaticFields(nullptr, empty));
    EXPECT_EQ(-2, DecodeValueStaticFields(&v, empty));
}

TEST(DayDateTest, DayNumbersFrom1980)
{
    for (auto [n, date] :
         {std::pair{0, 19800101u}, {59, 19800229u}, {366, 19810101u}, {17166, 20261231u}})
    {
        CBitWriter w;
        ASSERT_TRUE(WriteDayDate(w, date));
        Reply reply(w);
        EXPECT_EQ(date, ReadDayDate(reply.stream));
        EXPECT_EQ(n, DayNumberOfDate(date));
    }
}

// ---- Random round trips ---------------------------------------------------------------------

class RecordGenerator
{
public:
    explicit RecordGenerator(unsigned seed) : m_rng(seed) {}

    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    bool Chance(int percent) { return Int(0, 99) < percent; }
    INT64 Volume()
    {
        switch (Int(0, 3))
        {
        case 0:
            return Int(0, 99) * 100;
        case 1:
            return Int(0, 1000000);
        case 2:
            return INT64(Int(0, 1 << 30)) * Int(1, 5000);
        default:
            return -Int(0, 100000);
        }
    }
    int Price(int base) { return base + Int(-300, 300) + (Chance(3) ? Int(-200000, 200000) : 0); }

    // The book of an L-level record: counts, an ascending ladder and volumes, or an auction.
    void Book(CDynamicQuote& r, int L, bool bAuctionAllowed, const CDynamicQuote* pPrev)
    {
        if (bAuctionAllowed && Chance(10))
        {
            r.m_pnBidPrice[9] = r.m_pnAskPrice[0] = Price(r.m_nLast);
            r.m_pxBidVolume[9] = r.m_pxAskVolume[0] = Volume();
            if (Chance(50))
                r.m_pxBidVolume[8] = Int(1, 100000);
            else
                r.m_pxAskVolume[1] = Int(0, 100000);
            r.m_cAuction = 1;
            return;
        }
        if (pPrev && !pPrev->m_cAuction && Chance(50))
        {
            // Keep the previous ladder, or move it by one slot, and touch a few volumes.
            r.m_cBidLevels = pPrev->m_cBidLevels;
            r.m_cAskLevels = pPrev->m_cAskLevels;
            for (int i = 0; i < 10; ++i)
            {
                r.m_pnBidPrice[i] = pPrev->m_pnBidPrice[i];
                r.m_pnAskPrice[i] = pPrev->m_pnAskPrice[i];
                r.m_pxBidVolume[i] = pPrev->m_pxBidVolume[i];
                r.m_pxAskVolume[i] = pPrev->m_pxAskVolume[i];
            }
            for (int g = 0; g < 20; ++g)
                if (g < 10 - L || g > 9 + L)
                {
                    Slot(r, g) = 0;
                    VolumeSlot(r, g) = 0;
                }
            if (Chance(40) && r.m_cBidLevels == L && r.m_cAskLevels == L)
            {
                const int lo = 10 - L;
                const int hi = 9 + L;
                for (int g = hi; g > lo; --g)
                    Slot(r, g) = Slot(r, g - 1);
                Slot(r, lo) = Slot(r, lo + 1) - Int(1, 30);
            }
            for (int k = Int(0, 6); k > 0; --k)
            {
                const int g =
                    10 - r.m_cBidLevels + Int(0, std::max(0, r.m_cBidLevels + r.m_cAskLevels - 1));
                if (r.m_cBidLevels + r.m_cAskLevels > 0)
                    VolumeSlot(r, g) = Volume();
            }
            return;
        }
        const int nb = Chance(70) ? L : Int(0, L);
        const int na = Chance(70) ? L : Int(0, L);
        r.m_cBidLevels = static_cast<BYTE>(nb);
        r.m_cAskLevels = static_cast<BYTE>(na);
        int price = r.m_nLast - Int(0, 3) - (Chance(5) ? Int(0, 100000) : 0);
        for (int g = 9; g >= 10 - nb; --g)
        {
            Slot(r, g) = price;
            VolumeSlot(r, g) = Volume();
            price -= Chance(70) ? 1 : Int(2, 400);
        }
        price = r.m_nLast + Int(0, 3);
        for (int g = 10; g < 10 + na; ++g)
        {
            Slot(r, g) = price;
            VolumeSlot(r, g) = Volume();
            price += Chance(70) ? 1 : Int(2, 400);
        }
    }

    void Flow(CDynamicQuote& r)
    {
        for (int k = 0; k < 2; ++k)
        {
            COrderFlowBlock& b = r.m_pFlow[k];
            for (int i = 0; i < 4; ++i)
            {
                b.m_pdwCount1[i] = static_cast<DWORD>(Int(0, 5000));
                b.m_pdwCount2[i] = static_cast<DWORD>(Int(0, 5000));
                b.m_pxBuyVolume[i] = Volume();
                b.m_pxSellVolume[i] = Volume();
                b.m_pxBuyAmount[i] = Volume() * 10;
                b.m_pxSellAmount[i] = Volume() * 10;
            }
            CompleteOrderFlow(b, r, k == 0);
        }
    }

    // The trade part: a whole record, or moved on from the previous one.
    void Trade(CDynamicQuote& r, const CDynamicQuote* p, int nBase)
    {
        if (p)
        {
            r = *p;
            r.m_dwTime = p->m_dwTime;
            if (Chance(80))
            {
                const int s = (r.m_dwTime / 10000) * 3600 + (r.m_dwTime / 100 % 100) * 60 +
                              r.m_dwTime % 100 + Int(0, 20);
                r.m_dwTime = static_cast<DWORD>(s / 3600 * 10000 + s % 3600 / 60 * 100 + s % 60);
            }
            else if (Chance(20))
                r.m_dwTime = 91500;
            if (Chance(70))
                r.m_nLast = Price(p->m_nLast);
            if (Chance(30))
                r.m_nHigh = Price(p->m_nHigh);
            if (Chance(30))
                r.m_nLow = Price(p->m_nLow);
            if (Chance(10))
                r.m_nOpen = Price(p->m_nOpen);
            if (Chance(70))
            {
                r.m_xVolume = p->m_xVolume.GetValue() + Volume();
                r.m_xAmount = p->m_xAmount.GetValue() + Volume() * r.m_nLast;
                r.m_dwTradeCount = p->m_dwTradeCount + static_cast<DWORD>(Int(0, 300));
            }
            if (Chance(50))
            {
                r.m_nAvgBidPrice = Price(p->m_nAvgBidPrice);
                r.m_xTotalBidVolume = Volume();
                r.m_nAvgAskPrice = Price(p->m_nAvgAskPrice);
                r.m_xTotalAskVolume = Volume();
            }
            if (Chance(60))
            {
                r.m_xInnerVolume = Volume();
                r.m_xCurVolume = Volume();
                r.m_cDirection = static_cast<signed char>(Int(-1, 2));
            }
            if (Chance(30))
                r.m_nEarlierPrice = Price(r.m_nLast);
            r.m_nStrength = Int(-100000, 100000);
            r.m_xOpenInterest = p->m_xOpenInterest.GetValue() + Int(-500, 500);
            r.m_xCurOIChange = Int(-500, 500);
            r.m_nNominalPrice = Price(p->m_nNominalPrice);
        }
        else
        {
            r.m_dwTime = static_cast<DWORD>(Int(9, 15) * 10000 + Int(0, 59) * 100 + Int(0, 59));
            r.m_nOpen = Price(nBase);
            r.m_nHigh = r.m_nOpen + Int(0, 500);
            r.m_nLow = r.m_nOpen - Int(0, 500);
            r.m_nLast = Chance(5) ? Price(nBase) : Int(r.m_nLow, r.m_nHigh);
            r.m_xVolume = Volume();
            r.m_xAmount = Chance(50) ? Volume() * 1000 : Volume();
            r.m_dwTradeCount = static_cast<DWORD>(Int(0, 100000));
            if (Chance(60))
            {
                r.m_nAvgBidPrice = r.m_nLow * 10 - Int(0, 5000);
                r.m_xTotalBidVolume = Volume();
                r.m_nAvgAskPrice = r.m_nHigh * 10 + Int(0, 5000);
                r.m_xTotalAskVolume = Volume();
            }
            r.m_xInnerVolume = Volume();
            r.m_xCurVolume = Volume();
            r.m_cDirection = static_cast<signed char>(Int(-1, 2));
            r.m_nEarlierPrice = Price(r.m_nLast);
            r.m_nStrength = Int(-100000, 100000);
            r.m_xOpenInterest = Int(0, 1000000);
            r.m_xCurOIChange = Int(-500, 500);
            r.m_nNominalPrice = Price(nBase);
        }
    }

    static int& Slot(CDynamicQuote& r, int g)
    {
        return g < 10 ? r.m_pnBidPrice[g] : r.m_pnAskPrice[g - 10];
    }
    static XInt32& VolumeSlot(CDynamicQuote& r, int g)
    {
        return g < 10 ? r.m_pxBidVolume[g] : r.m_pxAskVolume[g - 10];
    }

    std::mt19937 m_rng;
};

// Clears what a form does not carry.
void ClearBook(CDynamicQuote& r)
{
    r.m_cBidLevels = r.m_cAskLevels = 0;
    r.m_cAuction = 0;
    for (int i = 0; i < 10; ++i)
    {
        r.m_pnBidPrice[i] = r.m_pnAskPrice[i] = 0;
        r.m_pxBidVolume[i] = r.m_pxAskVolume[i] = 0;
    }
}

enum class Kind
{
    Stock,
    HongKong,
    Futures
};

void RoundTrip(Kind kind, unsigned seed, int nRecords)
{
    RecordGenerator gen(seed);
    const int market =
        kind == Kind::Stock ? MARKET_SZ : (kind == Kind::HongKong ? MARKET_HK : MARKET_IF);
    CGoods client;
    CGoods direct; // stock records read from the reply buffer
    CGoods reference;
    MakeGoods(client, market, 2, 12340);
    MakeGoods(direct, market, 2, 12340);
    MakeGoods(reference, market, 2, 12340);
    const CDynamicQuote* pPrev = nullptr;
    for (int n = 0; n < nRecords; ++n)
    {
        CQuoteRecordForm form;
        form.nPriceFactor = gen.Chance(50) ? 10 : 1;
        form.bLevel2 = gen.Chance(60);
        form.bWithDepth = kind == Kind::HongKong || gen.Chance(80);
        form.bPlain = kind == Kind::Stock && gen.Chance(15);
        if (gen.Chance(10))
            pPrev = nullptr; // a whole record now and then

        CDynamicQuote r{};
        gen.Trade(r, pPrev, 12340 / form.nPriceFactor);
        ClearBook(r);
        const int L = GetDepthShape(market, form.bLevel2).nLevels;
        if (kind == Kind::HongKong)
        {
            if (gen.Chance(15))
            {
                r.m_pnBidPrice[9] = r.m_pnAskPrice[0] = gen.Price(r.m_nLast);
                r.m_pxBidVolume[9] = r.m_pxAskVolume[0] = gen.Volume();
                if (gen.Chance(50))
                    r.m_pxBidVolume[8] = gen.Int(1, 100000);
                else
                    r.m_pxAskVolume[1] = gen.Int(0, 100000);
                r.m_cAuction = 1;
            }
            else
            {
                r.m_pnBidPrice[9] = gen.Price(r.m_nLast);
                r.m_pnAskPrice[0] = gen.Price(r.m_nLast);
            }
            r.m_dwTradeCount = 0;
            r.m_xOpenInterest = 0;
            r.m_xCurOIChange = 0;
            r.m_nAvgBidPrice = r.m_nAvgAskPrice = 0;
            r.m_xTotalBidVolume = r.m_xTotalAskVolume = 0;
            r.m_nStrength = 0;
            for (COrderFlowBlock& b : r.m_pFlow)
                b.Clear();
        }
        else if (kind == Kind::Futures)
        {
            if (form.bWithDepth)
                gen.Book(r, L, false,
                         pPrev && pPrev->m_cBidLevels <= L && pPrev->m_cAskLevels <= L ? pPrev
                                                                                       : nullptr);
            r.m_dwTradeCount = 0;
            r.m_nAvgBidPrice = r.m_nAvgAskPrice = 0;
            r.m_xTotalBidVolume = r.m_xTotalAskVolume = 0;
            r.m_nStrength = 0;
            r.m_nNominalPrice = 0;
            for (COrderFlowBlock& b : r.m_pFlow)
                b.Clear();
        }
        else
        {
            if (form.bWithDepth && !form.bPlain)
                gen.Book(r, L, true,
                         pPrev && pPrev->m_cBidLevels <= L && pPrev->m_cAskLevels <= L ? pPrev
                                                                                       : nullptr);
            r.m_xOpenInterest = 0;
            r.m_xCurOIChange = 0;
            r.m_nNominalPrice = 0;
            if (form.bLevel2)
                gen.Flow(r);
            else
                for (COrderFlowBlock& b : r.m_pFlow)
                    b.Clear();
        }
        if (pPrev && !form.bWithDepth)
            ClearBook(r);

        CBitWriter w;
        BOOL ok = FALSE;
        if (kind == Kind::Stock)
            ok = EncodeStockRecord(w, client, pPrev, r, form);
        else if (kind == Kind::HongKong)
            ok = EncodeHKRecord(w, client, pPrev, r, form);
        else
            ok = EncodeFuturesRecord(w, client, pPrev, r, form);
        ASSERT_TRUE(ok) << "seed " << seed << " record " << n;

        Reply reply(w);
        CDynamicQuote out{};
        const int result = client.ApplyDynamicRecord(reply.stream, &out);
        const bool bDepth = kind != Kind::Stock || (form.bWithDepth && !form.bPlain);
        ASSERT_EQ(bDepth ? 0 : 1, result) << "seed " << seed << " record " << n;
        ASSERT_EQ("", Diff(r, out)) << "seed " << seed << " record " << n;
        ASSERT_EQ(reply.stream.GetPosition(), w.GetBitCount())
            << "seed " << seed << " record " << n;
        if (kind == Kind::Stock)
        {
            // Straight from the reply buffer (a plain byte after the record) into a goods that
            // held what the client held: the same record and goods, the buffer where the stream
            // leaves its own.
            CBuffer directBuffer;
            const std::vector<BYTE> bytes = w.GetBytes();
            directBuffer.Write(bytes.data(), static_cast<UINT>(bytes.size()));
            directBuffer.WriteChar(0x5A);
            CDynamicQuote directRow{};
            ASSERT_EQ(result, ApplyDynamicRecordOf(direct, directBuffer, &directRow, FALSE))
                << "seed " << seed << " record " << n;
            ASSERT_EQ("", Diff(r, directRow)) << "seed " << seed << " record " << n;
            ASSERT_EQ(0, std::memcmp(&client.m_dynamic, &direct.m_dynamic, sizeof r))
                << "seed " << seed << " record " << n;
            ASSERT_EQ(reply.buffer.GetBufferLen() + 1, directBuffer.GetBufferLen())
                << "seed " << seed << " record " << n;
        }
        reference.SetDynamicQuote(r, bDepth);
        if (kind == Kind::Futures)
            reference.m_cQuoteLevel = form.bLevel2 ? 2 : 1;
        ASSERT_EQ("", GoodsDiff(reference, client)) << "seed " << seed << " record " << n;
        pPrev = &client.m_dynamic;
    }
}

class QuoteFieldStockRoundTripTest : public decoderbuilds::WithStockDecoderBuild<>
{
};
PELVAR_FOR_EVERY_STOCK_DECODER_BUILD(QuoteFieldStockRoundTripTest);

TEST_P(QuoteFieldStockRoundTripTest, StockRecords)
{
    for (unsigned seed = 1; seed <= 40; ++seed)
        RoundTrip(Kind::Stock, seed, 100);
}

TEST(QuoteFieldRoundTripTest, HongKongRecords)
{
    for (unsigned seed = 1; seed <= 40; ++seed)
        RoundTrip(Kind::HongKong, seed, 100);
}

TEST(QuoteFieldRoundTripTest, FuturesRecords)
{
    for (unsigned seed = 1; seed <= 40; ++seed)
        RoundTrip(Kind::Futures, seed, 100);
}

// A level-2 stock record with its book and order flow, whole and as a difference, decodes the
// same into a record that holds old data (the decoder clears it, every byte), and cut short
// anywhere it fails with -2 and leaves the reply where the record began.
class QuoteFieldRecordTest : public decoderbuilds::WithStockDecoderBuild<>
{
};
PELVAR_FOR_EVERY_STOCK_DECODER_BUILD(QuoteFieldRecordTest);

TEST_P(QuoteFieldRecordTest, DirtyOutRecordsAndCutRecords)
{
    RecordGenerator gen(77);
    CGoods goods;
    MakeGoods(goods, MARKET_SH, 600000, 12340);
    CQuoteRecordForm form;
    form.bLevel2 = TRUE;
    CDynamicQuote first{};
    gen.Trade(first, nullptr, 12340);
    gen.Book(first, 10, false, nullptr);
    gen.Flow(first);
    CDynamicQuote second{};
    gen.Trade(second, &first, 12340);
    gen.Book(second, 10, false, &first);
    gen.Flow(second);
    for (CDynamicQuote* r : {&first, &second})
    {
        // Not carried by stock records.
        r->m_xOpenInterest = r->m_xCurOIChange = 0;
        r->m_nNominalPrice = 0;
    }
    const CDynamicQuote* const pPrevs[] = {nullptr, &first};
    for (const CDynamicQuote* pPrev : pPrevs)
    {
        const CDynamicQuote& r = pPrev ? second : first;
        CBitWriter w;
        ASSERT_TRUE(EncodeStockRecord(w, goods, pPrev, r, form));
        const std::vector<BYTE> bytes = w.GetBytes();
        SCOPED_TRACE(pPrev ? "difference" : "whole");

        CDynamicQuote dirty;
        std::memset(static_cast<void*>(&dirty), 0xA5, sizeof dirty);
        Reply reply(w);
        ASSERT_EQ(0, DecodeStockRecord(&goods, pPrev, dirty, reply.stream));
        EXPECT_EQ("", Diff(r, dirty));
        CDynamicQuote cleared;
        std::memset(static_cast<void*>(&cleared), 0xA5, sizeof cleared);
        cleared.Clear();
        EXPECT_TRUE(std::all_of(reinterpret_cast<const BYTE*>(&cleared),
                                reinterpret_cast<const BYTE*>(&cleared + 1),
                                [](BYTE b) { return b == 0; }));

        // Cut within the last word too: the stream reads whole words only.
        for (size_t cut = 0; cut < bytes.size() / 4 * 4; ++cut)
        {
            CBuffer buffer;
            buffer.Write(bytes.data(), static_cast<UINT>(cut));
            CBitStream stream(&buffer);
            CDynamicQuote out{};
            ASSERT_EQ(-2, DecodeStockRecord(&goods, pPrev, out, stream)) << cut;
            EXPECT_EQ(cut, buffer.GetBufferLen()) << cut;
            EXPECT_EQ(0, stream.GetPosition()) << cut;
            // Read straight from the buffer, in place: the same.
            CDynamicQuote held = pPrev ? *pPrev : CDynamicQuote{};
            ASSERT_EQ(-2, DecodeStockRecordInPlace(&goods, held, pPrev != nullptr, buffer)) << cut;
            EXPECT_EQ(cut, buffer.GetBufferLen()) << cut;
        }
    }
}

// The order flow over long chains of level-2 differences whose classes stay, move one side, move
// their counts or move whole, from held records that now and then hold words not in their
// shortest form (any of a block's sixteen volume and amount words, the derived ones too): both
// decoders give the record the encoder was given, its words in their shortest form and its
// derived class-0 words as CompleteOrderFlow makes them; cut anywhere, a record fails and leaves
// the buffer as it was.
class QuoteFieldFlowChainTest : public decoderbuilds::WithStockDecoderBuild<>
{
};
PELVAR_FOR_EVERY_STOCK_DECODER_BUILD(QuoteFieldFlowChainTest);

TEST_P(QuoteFieldFlowChainTest, LongChainsOfMovedAndSteadyClasses)
{
    int nLongWordsKept = 0; // steady fields over a word not in its shortest form
    for (unsigned seed = 1; seed <= 12; ++seed)
    {
        RecordGenerator gen(seed);
        CGoods goods;
        MakeGoods(goods, MARKET_SH, 600000, 12340);
        CQuoteRecordForm form;
        form.bLevel2 = TRUE;
        form.bWithDepth = FALSE;

        CDynamicQuote held{};
        gen.Trade(held, nullptr, 12340);
        ClearBook(held);
        held.m_xOpenInterest = held.m_xCurOIChange = 0;
        held.m_nNominalPrice = 0;
        gen.Flow(held);
        for (int n = 0; n < 150; ++n)
        {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << " record " << n);
            bool bLong[2][16] = {};
            if (gen.Chance(30))
                for (int c = gen.Int(1, 4); c > 0; --c)
                {
                    // A word of exponent 1-3 whose mantissa would fit one exponent lower.
                    const int k = gen.Int(0, 1);
                    const int w = gen.Int(0, 15);
                    const DWORD e = static_cast<DWORD>(gen.Int(1, 3));
                    const INT32 m = gen.Int(-(1 << 24), (1 << 24) - 1);
                    COrderFlowBlock& b = held.m_pFlow[k];
                    XInt32* const arrays[] = {b.m_pxBuyVolume, b.m_pxSellVolume, b.m_pxBuyAmount,
                                              b.m_pxSellAmount};
                    arrays[w / 4][w % 4].SetRawData((e << 29) |
                                                    (static_cast<DWORD>(m) & 0x1FFFFFFFu));
                    bLong[k][w] = true;
                }

            CDynamicQuote r{};
            gen.Trade(r, &held, 12340);
            ClearBook(r);
            r.m_xOpenInterest = r.m_xCurOIChange = 0; // not carried by stock records
            r.m_nNominalPrice = 0;
            for (int k = 0; k < 2; ++k)
            {
                COrderFlowBlock& b = r.m_pFlow[k];
                for (int i = 0; i < 4; ++i)
                {
                    const int choice = gen.Int(0, 9);
                    const bool bBuy = choice == 5 || choice >= 8;
                    const bool bSell = choice == 6 || choice >= 8;
                    if (choice == 7 || choice >= 8)
                    {
                        b.m_pdwCount1[i] = static_cast<DWORD>(gen.Int(0, 5000));
                        b.m_pdwCount2[i] = static_cast<DWORD>(gen.Int(0, 5000));
                    }
                    if (bBuy)
                    {
                        b.m_pxBuyVolume[i] = gen.Volume();
                        b.m_pxBuyAmount[i] = gen.Volume() * 10;
                    }
                    if (bSell)
                    {
                        b.m_pxSellVolume[i] = gen.Volume();
                        b.m_pxSellAmount[i] = gen.Volume() * 10;
                    }
                    nLongWordsKept += (!bBuy && (bLong[k][i] || bLong[k][8 + i])) +
                                      (!bSell && (bLong[k][4 + i] || bLong[k][12 + i]));
                }
                // Every word as packing its value gives it: the decoders repack a step of 0.
                for (XInt32& x : b.m_pxBuyVolume)
                    x = XInt32(x.GetValue());
                for (XInt32& x : b.m_pxSellVolume)
                    x = XInt32(x.GetValue());
                for (XInt32& x : b.m_pxBuyAmount)
                    x = XInt32(x.GetValue());
                for (XInt32& x : b.m_pxSellAmount)
                    x = XInt32(x.GetValue());
                CompleteOrderFlow(b, r, k == 0);
            }

            CBitWriter w;
            ASSERT_TRUE(EncodeStockRecord(w, goods, &held, r, form));
            const std::vector<BYTE> bytes = w.GetBytes();
            Reply reply(w);
            CDynamicQuote copied{};
            ASSERT_EQ(1, DecodeStockRecord(&goods, &held, copied, reply.stream));
            ASSERT_EQ(0, std::memcmp(&r, &copied, sizeof r)) << Diff(r, copied);
            CBuffer buffer;
            buffer.Write(bytes.data(), static_cast<UINT>(bytes.size()));
            CDynamicQuote inPlace = held;
            ASSERT_EQ(1, DecodeStockRecordInPlace(&goods, inPlace, TRUE, buffer));
            ASSERT_EQ(0, std::memcmp(&r, &inPlace, sizeof r)) << Diff(r, inPlace);
            if (n % 10 == 0)
                for (size_t cut = 0; cut < bytes.size() / 4 * 4; ++cut)
                {
                    CBuffer part;
                    part.Write(bytes.data(), static_cast<UINT>(cut));
                    CDynamicQuote partial = held;
                    ASSERT_EQ(-2, DecodeStockRecordInPlace(&goods, partial, TRUE, part)) << cut;
                    EXPECT_EQ(cut, part.GetBufferLen()) << cut;
                }
            held = r;
        }
    }
    // The chains took the path of a steady side over such a word.
    EXPECT_GT(nLongWordsKept, 20);
}

// The in-place stock decoder (the record holds the previous one and a difference changes it)
// against the copying decoder, over chains of records of every form: level 2 or not (the book's
// size changing under a held record), with and without the book, plain, call auctions, whole
// records now and then, a record without a held one, and damaged copies of the records (a bit
// flipped). Both must give the same result and leave the stream at the same place; on success
// the records must be the same in every byte. A goods applying the damaged records keeps its
// held record as it was.
// The in-place decoder's cases, once through each build of its readers.
class QuoteFieldInPlaceTest : public decoderbuilds::WithStockDecoderBuild<>
{
};
PELVAR_FOR_EVERY_STOCK_DECODER_BUILD(QuoteFieldInPlaceTest);

TEST_P(QuoteFieldInPlaceTest, InPlaceDecoderMatchesTheCopyingDecoder)
{
    int nDamagedFailed = 0;
    for (unsigned seed = 1; seed <= 30; ++seed)
    {
        RecordGenerator gen(seed);
        CGoods goods;
        MakeGoods(goods, MARKET_SZ, 2, 12340);
        CGoods client;
        MakeGoods(client, MARKET_SZ, 2, 12340);
        CDynamicQuote held{};
        bool bHeld = false;
        for (int n = 0; n < 80; ++n)
        {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << " record " << n);
            CQuoteRecordForm form;
            form.nPriceFactor = gen.Chance(50) ? 10 : 1;
            form.bLevel2 = gen.Chance(60);
            form.bWithDepth = gen.Chance(80);
            form.bPlain = gen.Chance(15);
            const CDynamicQuote* pPrev = bHeld && !gen.Chance(10) ? &held : nullptr;

            CDynamicQuote r{};
            gen.Trade(r, pPrev, 12340 / form.nPriceFactor);
            ClearBook(r);
            const int L = GetDepthShape(MARKET_SZ, form.bLevel2).nLevels;
            if (form.bWithDepth && !form.bPlain)
                gen.Book(r, L, true,
                         pPrev && pPrev->m_cBidLevels <= L && pPrev->m_cAskLevels <= L ? pPrev
                                                                                       : nullptr);
            r.m_xOpenInterest = 0;
            r.m_xCurOIChange = 0;
            r.m_nNominalPrice = 0;
            if (form.bLevel2)
                gen.Flow(r);
            else
                for (COrderFlowBlock& b : r.m_pFlow)
                    b.Clear();
            CBitWriter w;
            ASSERT_TRUE(EncodeStockRecord(w, goods, pPrev, r, form));
            std::vector<BYTE> bytes = w.GetBytes();
            const bool bDamaged = gen.Chance(25);
            if (bDamaged)
                bytes[static_cast<size_t>(gen.Int(0, static_cast<int>(bytes.size()) - 1))] ^=
                    static_cast<BYTE>(1 << gen.Int(0, 7));
            // A difference now and then given to a decoder that holds no record.
            const bool bWithoutHeld = pPrev && gen.Chance(3);

            CBuffer copyingBuffer;
            copyingBuffer.Write(bytes.data(), static_cast<UINT>(bytes.size()));
            CBitStream copyingStream(&copyingBuffer);
            CDynamicQuote copied{};
            const int nCopying =
                DecodeStockRecord(&goods, bWithoutHeld ? nullptr : &held, copied, copyingStream);

            CBuffer inPlaceBuffer;
            inPlaceBuffer.Write(bytes.data(), static_cast<UINT>(bytes.size()));
            CBitStream inPlaceStream(&inPlaceBuffer);
            CDynamicQuote inPlace = held;
            const int nInPlace =
                DecodeStockRecordInPlace(&goods, inPlace, bHeld && !bWithoutHeld, inPlaceStream);
            ASSERT_EQ(nCopying, nInPlace);
            ASSERT_EQ(copyingStream.GetPosition(), inPlaceStream.GetPosition());
            ASSERT_EQ(copyingBuffer.GetBufferLen(), inPlaceBuffer.GetBufferLen());
            if (nCopying >= 0)
            {
                ASSERT_EQ(0, std::memcmp(&copied, &inPlace, sizeof copied))
                    << Diff(copied, inPlace);
            }

            // Straight from the reply buffer, without a stream, with a plain field after the
            // record: the same result, the buffer where the stream leaves it, the same record.
            CBuffer directBuffer;
            directBuffer.Write(bytes.data(), static_cast<UINT>(bytes.size()));
            directBuffer.WriteChar(0x5A);
            CDynamicQuote direct = held;
            const int nDirect =
                DecodeStockRecordInPlace(&goods, direct, bHeld && !bWithoutHeld, directBuffer);
            ASSERT_EQ(nCopying, nDirect);
            ASSERT_EQ(copyingBuffer.GetBufferLen() + 1, directBuffer.GetBufferLen());
            if (nCopying >= 0)
            {
                ASSERT_EQ(0, std::memcmp(&copied, &direct, sizeof copied)) << Diff(copied, direct);
            }
            if (!bDamaged && !bWithoutHeld)
            {
                ASSERT_GE(nCopying, 0);
            }

            // The goods' path: a failed record keeps the held record.
            if (!bWithoutHeld)
            {
                const CDynamicQuote before = client.m_dynamic;
                const BOOL bClientHeld = client.m_bDynamicHeld;
                CBuffer buffer;
                buffer.Write(bytes.data(), static_cast<UINT>(bytes.size()));
                CBitStream stream(&buffer);
                CDynamicQuote row{};
                const int nApplied = client.ApplyDynamicRecord(stream, &row);
                ASSERT_EQ(nCopying, nApplied);
                const CDynamicQuote& expected = nApplied >= 0 ? copied : before;
                ASSERT_EQ(0, std::memcmp(&expected, &client.m_dynamic, sizeof expected))
                    << Diff(expected, client.m_dynamic);
                if (nApplied >= 0)
                {
                    ASSERT_EQ(0, std::memcmp(&copied, &row, sizeof row));
                }

                // The same record applied from the buffer by a goods in the same state.
                CGoods twin;
                MakeGoods(twin, MARKET_SZ, 2, 12340);
                twin.m_dynamic = before;
                twin.m_bDynamicHeld = bClientHeld;
                CBuffer twinBuffer;
                twinBuffer.Write(bytes.data(), static_cast<UINT>(bytes.size()));
                CDynamicQuote twinRow{};
                ASSERT_EQ(nApplied, ApplyDynamicRecordOf(twin, twinBuffer, &twinRow, FALSE));
                ASSERT_EQ(buffer.GetBufferLen(), twinBuffer.GetBufferLen());
                ASSERT_EQ(0, std::memcmp(&client.m_dynamic, &twin.m_dynamic, sizeof expected))
                    << Diff(client.m_dynamic, twin.m_dynamic);
                if (nApplied >= 0)
                {
                    ASSERT_EQ(0, std::memcmp(&row, &twinRow, sizeof row));
                    EXPECT_EQ(client.m_nLast, twin.m_nLast);
                    EXPECT_EQ(client.m_xVolume.GetRawData(), twin.m_xVolume.GetRawData());
                }
            }
            if (nCopying < 0)
                ++nDamagedFailed;
            if (nCopying >= 0 && !bWithoutHeld)
            {
                held = copied;
                bHeld = true;
            }
            else if (!bWithoutHeld)
            {
                // Both sides go on from the record as sent.
                CBitWriter again;
                ASSERT_TRUE(EncodeStockRecord(again, goods, pPrev, r, form));
                Reply reply(again);
                CDynamicQuote good{};
                ASSERT_GE(DecodeStockRecord(&goods, pPrev, good, reply.stream), 0);
                Reply replyClient(again);
                ASSERT_GE(client.ApplyDynamicRecord(replyClient.stream, nullptr), 0);
                held = good;
                bHeld = true;
                ASSERT_EQ(0, std::memcmp(&held, &client.m_dynamic, sizeof held));
            }
        }
    }
    // The damaged records did reach the failure paths.
    EXPECT_GT(nDamagedFailed, 50);
}

// Each form of stock record (level 2 or five levels, whole or a difference, the book's volumes
// moved alone, its prices moved, a call auction, no book) read straight from a reply buffer:
// with any one bit of the record flipped it gives what the copying decoder gives (result, where
// the buffer ends, every byte of the record), and cut after any byte it fails with -2, leaves
// the buffer where the record began and a goods applying it keeps its held record.
// A held record as the goods hold it: with its order flow in the level-2 form, without the
// fields a stock record does not carry, decoded.
void HoldAsDecoded(RecordGenerator& gen, CGoods& goods, const CQuoteRecordForm& form,
                   CDynamicQuote& held)
{
    if (form.bLevel2)
        gen.Flow(held);
    held.m_xOpenInterest = held.m_xCurOIChange = 0;
    held.m_nNominalPrice = 0;
    CBitWriter w;
    ASSERT_TRUE(EncodeStockRecord(w, goods, nullptr, held, form));
    Reply reply(w);
    CDynamicQuote decoded{};
    ASSERT_GE(DecodeStockRecord(&goods, nullptr, decoded, reply.stream), 0);
    held = decoded;
}

// A stock record's bytes (encoded from r against held) decoded in place into held with each bit
// flipped in turn (the whole record first) and cut after every byte: the in-place decoder gives
// what the copying decoder gives, leaves the buffer where it does, and a goods applying a cut
// record keeps its held record.
// pSent: the record the bytes were encoded from, which the whole bytes must give (null when they
// are decoded against another held record than the one they were encoded against).
// pnDecoded: if given, the damaged records that still decoded are added to it.
// bApplied: whether a goods of the market of goods applies the record (an index future's goods
// apply futures records, not stock records).
void ExpectDamagedOrCutAsTheCopyingDecoder(CGoods& goods, const CDynamicQuote& held,
                                           const CDynamicQuote* pSent,
                                           const std::vector<BYTE>& bytes, int* pnDecoded = nullptr,
                                           bool bApplied = true)
{
    // With a plain byte after the record.
    for (int nBit = -1; nBit < static_cast<int>(bytes.size() * 8); ++nBit)
    {
        std::vector<BYTE> damaged = bytes;
        if (nBit >= 0)
            damaged[static_cast<size_t>(nBit / 8)] ^= static_cast<BYTE>(0x80 >> (nBit % 8));
        CBuffer copyingBuffer;
        copyingBuffer.Write(damaged.data(), static_cast<UINT>(damaged.size()));
        CBitStream copyingStream(&copyingBuffer);
        CDynamicQuote copied{};
        const int nCopying = DecodeStockRecord(&goods, &held, copied, copyingStream);
        if (nBit < 0)
        {
            ASSERT_GE(nCopying, 0);
            if (pSent)
            {
                ASSERT_EQ("", Diff(*pSent, copied));
            }
        }
        CBuffer directBuffer;
        directBuffer.Write(damaged.data(), static_cast<UINT>(damaged.size()));
        directBuffer.WriteChar(0x5A);
        CDynamicQuote direct = held;
        ASSERT_EQ(nCopying, DecodeStockRecordInPlace(&goods, direct, TRUE, directBuffer))
            << "bit " << nBit;
        ASSERT_EQ(copyingBuffer.GetBufferLen() + 1, directBuffer.GetBufferLen()) << "bit " << nBit;
        if (nCopying >= 0)
        {
            ASSERT_EQ(0, std::memcmp(&copied, &direct, sizeof copied))
                << "bit " << nBit << Diff(copied, direct);
            if (pnDecoded && nBit >= 0)
                ++*pnDecoded;
        }
    }

    // Cut after every byte (within the last word too: only whole words are read).
    for (size_t nCut = 0; nCut < bytes.size(); ++nCut)
    {
        CBuffer buffer;
        buffer.Write(bytes.data(), static_cast<UINT>(nCut));
        CDynamicQuote direct = held;
        ASSERT_EQ(-2, DecodeStockRecordInPlace(&goods, direct, TRUE, buffer)) << nCut;
        ASSERT_EQ(nCut, buffer.GetBufferLen());
        if (!bApplied)
            continue;

        CGoods client;
        MakeGoods(client, MARKET_SH, 600001, 12340);
        client.m_dynamic = held;
        client.m_bDynamicHeld = TRUE;
        CBuffer clientBuffer;
        clientBuffer.Write(bytes.data(), static_cast<UINT>(nCut));
        ASSERT_EQ(-2, ApplyDynamicRecordOf(client, clientBuffer, nullptr, FALSE)) << nCut;
        ASSERT_EQ(nCut, clientBuffer.GetBufferLen());
        ASSERT_EQ(0, std::memcmp(&held, &client.m_dynamic, sizeof held))
            << nCut << Diff(held, client.m_dynamic);
    }
}

// r sent as a difference from held (into w, its bytes into bytes), decoded as the copying decoder
// decodes it with each bit flipped and cut after every byte.
void SendDifferenceAsTheCopyingDecoder(CGoods& goods, const CDynamicQuote& held,
                                       const CDynamicQuote& r, const CQuoteRecordForm& form,
                                       CBitWriter& w, std::vector<BYTE>& bytes)
{
    ASSERT_TRUE(EncodeStockRecord(w, goods, &held, r, form));
    bytes = w.GetBytes();
    ASSERT_EQ(1, (bytes[0] >> 6) & 1);
    ASSERT_NO_FATAL_FAILURE(ExpectDamagedOrCutAsTheCopyingDecoder(goods, held, &r, bytes));
}

TEST_P(QuoteFieldInPlaceTest, EveryFormDamagedOrCutAnywhereAsTheCopyingDecoder)
{
    enum class Book
    {
        None,
        VolumesOnly,
        PricesMoved,
        Auction
    };
    struct Case
    {
        const char* name;
        bool bLevel2;
        bool bDifference;
        Book book;
        // The usual difference: 3 s on, the earlier price and the strength as held (the reader
        // tells these from groups of bits; every bit flipped leads it down the other ways).
        bool bUsual = false;
    };
    const Case cases[] = {
        {"level 2, whole", true, false, Book::PricesMoved},
        {"level 2, difference, volumes moved", true, true, Book::VolumesOnly},
        {"level 2, difference, prices moved", true, true, Book::PricesMoved},
        {"five levels, whole", false, false, Book::PricesMoved},
        {"five levels, whole, no book", false, false, Book::None},
        {"five levels, difference, volumes moved", false, true, Book::VolumesOnly},
        {"five levels, difference, prices moved", false, true, Book::PricesMoved},
        {"five levels, difference, call auction", false, true, Book::Auction},
        {"five levels, difference, no book", false, true, Book::None},
        {"level 2, difference, volumes moved, usual", true, true, Book::VolumesOnly, true},
        {"five levels, difference, volumes moved, usual", false, true, Book::VolumesOnly, true},
        {"five levels, difference, prices moved, usual", false, true, Book::PricesMoved, true},
        {"five levels, difference, no book, usual", false, true, Book::None, true},
    };
    for (const Case& c : cases)
        for (unsigned seed = 1; seed <= 6; ++seed)
        {
            SCOPED_TRACE(::testing::Message() << c.name << ", seed " << seed);
            RecordGenerator gen(seed * 31 + (c.bLevel2 ? 1 : 0));
            CGoods goods;
            MakeGoods(goods, MARKET_SH, 600001, 12340);
            CQuoteRecordForm form;
            form.bLevel2 = c.bLevel2;
            form.bWithDepth = c.book != Book::None;
            const int L = GetDepthShape(MARKET_SH, form.bLevel2).nLevels;

            // The held record: a full book, or (every other seed) fewer levels a side.
            CDynamicQuote held{};
            gen.Trade(held, nullptr, 12340);
            ClearBook(held);
            if (form.bWithDepth)
            {
                for (int n = 0; n < 20 && (held.m_cAuction || held.m_cBidLevels == 0); ++n)
                {
                    ClearBook(held);
                    gen.Book(held, L, false, nullptr);
                }
                if (seed % 2 == 0 && held.m_cBidLevels > 1)
                {
                    // The lowest bid level dropped.
                    const int g = 10 - held.m_cBidLevels;
                    held.m_pnBidPrice[g] = 0;
                    held.m_pxBidVolume[g] = 0;
                    held.m_cBidLevels = static_cast<BYTE>(held.m_cBidLevels - 1);
                }
            }
            ASSERT_NO_FATAL_FAILURE(HoldAsDecoded(gen, goods, form, held));
            // A held record may carry a volume outside its levels, which a difference drops.
            if (seed % 2 == 0 && held.m_cBidLevels > 0 && held.m_cBidLevels < L)
                held.m_pxBidVolume[9 - held.m_cBidLevels] = 777;

            CDynamicQuote r{};
            gen.Trade(r, c.bDifference ? &held : nullptr, 12340);
            r.m_xOpenInterest = r.m_xCurOIChange = 0;
            r.m_nNominalPrice = 0;
            if (c.bDifference)
            {
                r.m_xVolume = held.m_xVolume.GetValue() + 300 * seed;
                r.m_xAmount = held.m_xAmount.GetValue() + INT64(300) * seed * r.m_nLast;
            }
            if (c.bUsual)
            {
                // Within the minute for most seeds, into the next minute for the others.
                held.m_dwTime = 103000 + (seed % 3 == 0 ? 58 : 10 * seed);
                const int s = 10 * 3600 + 30 * 60 + static_cast<int>(held.m_dwTime % 100) + 3;
                r.m_dwTime = static_cast<DWORD>(s / 3600 * 10000 + s % 3600 / 60 * 100 + s % 60);
                r.m_nEarlierPrice = held.m_nEarlierPrice;
                r.m_nStrength = held.m_nStrength;
            }
            if (c.book == Book::None)
                ClearBook(r);
            else if (c.book == Book::Auction)
            {
                ClearBook(r);
                r.m_pnBidPrice[9] = r.m_pnAskPrice[0] = r.m_nLast;
                r.m_pxBidVolume[9] = r.m_pxAskVolume[0] = gen.Volume();
                r.m_pxAskVolume[1] = gen.Int(0, 100000);
                r.m_cAuction = 1;
            }
            else if (c.book == Book::VolumesOnly)
            {
                // The held ladder with two volumes moved, one of them the best bid's.
                r.m_cBidLevels = held.m_cBidLevels;
                r.m_cAskLevels = held.m_cAskLevels;
                std::memcpy(r.m_pnBidPrice, held.m_pnBidPrice, sizeof r.m_pnBidPrice);
                std::memcpy(r.m_pnAskPrice, held.m_pnAskPrice, sizeof r.m_pnAskPrice);
                std::memcpy(static_cast<void*>(r.m_pxBidVolume), held.m_pxBidVolume,
                            sizeof r.m_pxBidVolume);
                std::memcpy(static_cast<void*>(r.m_pxAskVolume), held.m_pxAskVolume,
                            sizeof r.m_pxAskVolume);
                r.m_nLast = held.m_pnBidPrice[9];
                r.m_pxBidVolume[9] = gen.Volume();
                r.m_pxAskVolume[0] = gen.Volume();
            }
            else
            {
                ClearBook(r);
                gen.Book(r, L, false, nullptr);
            }
            if (c.bLevel2)
                gen.Flow(r);
            CBitWriter w;
            ASSERT_TRUE(EncodeStockRecord(w, goods, c.bDifference ? &held : nullptr, r, form));
            const std::vector<BYTE> bytes = w.GetBytes();
            ASSERT_EQ(c.bLevel2 ? 1 : 0, bytes[0] >> 7);
            ASSERT_EQ(c.bDifference ? 1 : 0, (bytes[0] >> 6) & 1);

            ASSERT_NO_FATAL_FAILURE(ExpectDamagedOrCutAsTheCopyingDecoder(goods, held, &r, bytes));
        }
}

// Whole five-level records (a value push's form), one case for each way their book and amount
// are read: a full book one tick apart from the last price at the best ask or from the best bid,
// full books with one and with several steps, fewer levels on either side or none, a book
// wrapping past the top of the int range, a call auction, a futures goods' book of one level, the
// plain form; amounts whose prediction lies beyond the largest word or wraps below 0. Each with
// every bit flipped and cut after every byte, as the copying decoder decodes it.
TEST_P(QuoteFieldInPlaceTest, WholeFiveLevelRecordsDamagedOrCutAsTheCopyingDecoder)
{
    constexpr int kNone = INT32_MIN; // the end of a side's list
    struct Case
    {
        const char* name;
        int bids[6];       // offsets from the last price, best bid first
        int asks[6];       // the same for the asks, best ask first
        int nLast = 12345; // the last price (high and low around it)
        INT64 nVolume = 0; // 0: a generated volume
        bool bAuction = false;
        bool bPlain = false;
        int nMarket = MARKET_SH;
    };
    const Case cases[] = {
        {"full, one tick apart, last at the best ask",
         {-1, -2, -3, -4, -5, kNone},
         {0, 1, 2, 3, 4, kNone}},
        {"full, one tick apart, from the best bid",
         {-2, -3, -4, -5, -6, kNone},
         {1, 2, 3, 4, 5, kNone}},
        {"full, one step", {-1, -2, -3, -4, -5, kNone}, {0, 1, 2, 9, 10, kNone}},
        {"full, several steps", {-1, -3, -4, -10, -11, kNone}, {2, 3, 7, 8, 20, kNone}},
        {"three bids", {-1, -2, -3, kNone}, {0, 1, 2, 3, 4, kNone}},
        {"four asks", {-1, -2, -3, -4, -5, kNone}, {1, 2, 3, 4, kNone}},
        {"no bids", {kNone}, {1, 2, kNone}},
        {"no asks", {-1, -2, -3, -4, -5, kNone}, {kNone}},
        {"no levels", {kNone}, {kNone}},
        {"past the top of the int range",
         {-1, -2, -3, -4, -5, kNone},
         {0, 1, 2, 3, 4, kNone},
         INT32_MAX - 2},
        {"amount predicted beyond the largest word",
         {-1, -2, -3, -4, -5, kNone},
         {0, 1, 2, 3, 4, kNone},
         1 << 20,
         INT64(1) << 38},
        {"amount predicted past 2^63",
         {-1, -2, -3, -4, -5, kNone},
         {0, 1, 2, 3, 4, kNone},
         (1 << 29) + 1,
         INT64(3) << 30},
        {"negative volume", {-1, -2, -3, -4, -5, kNone}, {0, 1, 2, 3, 4, kNone}, 12345, -70000},
        {"call auction", {kNone}, {kNone}, 12345, 0, true},
        {"plain", {kNone}, {kNone}, 12345, 0, false, true},
        {"futures goods, one level", {-1, kNone}, {0, kNone}, 12345, 0, false, false, MARKET_IF},
    };
    int nDecoded = 0;
    for (const Case& c : cases)
        for (unsigned seed = 1; seed <= 4; ++seed)
        {
            SCOPED_TRACE(::testing::Message() << c.name << ", seed " << seed);
            RecordGenerator gen(seed * 17);
            CGoods goods;
            MakeGoods(goods, c.nMarket, 600001, 12340);
            CQuoteRecordForm form;
            form.nPriceFactor = seed % 2 ? 10 : 1;
            form.bPlain = c.bPlain;

            CDynamicQuote held{};
            gen.Trade(held, nullptr, 12340);
            ClearBook(held);
            gen.Book(held, GetDepthShape(c.nMarket, FALSE).nLevels, true, nullptr);
            ASSERT_NO_FATAL_FAILURE(HoldAsDecoded(gen, goods, form, held));

            CDynamicQuote r{};
            gen.Trade(r, nullptr, 12340);
            r.m_xOpenInterest = r.m_xCurOIChange = 0;
            r.m_nNominalPrice = 0;
            r.m_nLast = r.m_nOpen = c.nLast;
            r.m_nHigh = static_cast<int>(std::min<INT64>(INT64(c.nLast) + 40, INT32_MAX));
            r.m_nLow = c.nLast - 40;
            if (c.nVolume != 0)
            {
                r.m_xVolume = c.nVolume;
                r.m_xAmount = c.nVolume * 7;
            }
            ClearBook(r);
            if (c.bAuction)
            {
                r.m_pnBidPrice[9] = r.m_pnAskPrice[0] = r.m_nLast;
                r.m_pxBidVolume[9] = r.m_pxAskVolume[0] = gen.Volume();
                r.m_pxAskVolume[1] = gen.Int(0, 100000);
                r.m_cAuction = 1;
            }
            else if (!c.bPlain)
            {
                for (int i = 0; i < 5 && c.bids[i] != kNone; ++i)
                {
                    r.m_pnBidPrice[9 - i] = quotecodec::Wrap(INT64(c.nLast) + c.bids[i]);
                    r.m_pxBidVolume[9 - i] = gen.Volume();
                    r.m_cBidLevels = static_cast<BYTE>(i + 1);
                }
                for (int i = 0; i < 5 && c.asks[i] != kNone; ++i)
                {
                    r.m_pnAskPrice[i] = quotecodec::Wrap(INT64(c.nLast) + c.asks[i]);
                    r.m_pxAskVolume[i] = gen.Volume();
                    r.m_cAskLevels = static_cast<BYTE>(i + 1);
                }
            }
            CBitWriter w;
            ASSERT_TRUE(EncodeStockRecord(w, goods, nullptr, r, form));
            const std::vector<BYTE> bytes = w.GetBytes();
            ASSERT_EQ(0, bytes[0] >> 6); // five levels, whole

            // The undamaged record decodes (through both decoders) to what was sent where the
            // sender's form holds it; the ends of the ranges are compared between the decoders.
            const bool bExact = c.nLast < (1 << 20) && c.nVolume >= 0;
            ASSERT_NO_FATAL_FAILURE(ExpectDamagedOrCutAsTheCopyingDecoder(
                goods, held, bExact ? &r : nullptr, bytes, &nDecoded));
        }
    // Flipped bits that still decode took the readers' other ways.
    EXPECT_GT(nDecoded, 100);
}

// A difference's traded volume (the amount's prediction, the volume taken off the book's slot at
// the last price) comes from the volume's word as stepped: within the exact range, across its
// edge and above it (where a damaged step's sum is not the word's value), a step of 0 over a
// word longer than its value needs, and a step wider than the table's codes. Each with its bits
// flipped in turn and cut anywhere, as the copying decoder decodes it; and against a held volume
// that drifted from the sender's.
TEST_P(QuoteFieldInPlaceTest, SteppedVolumesDamagedOrCutAsTheCopyingDecoder)
{
    constexpr INT64 k28 = INT64(1) << 28;
    auto word = [](INT64 v) { return XInt32(v).GetRawData(); };
    const struct
    {
        const char* name;
        DWORD dwHeldVolume; // the held record's word
        INT64 nVolume;
    } cases[] = {
        {"within the exact range", word(1000000), 1012345},
        {"up across the exact range's edge", word(k28 - 5000), k28 + 70000},
        {"up across the edge by a short code", word(k28 - 50), k28 + 50},
        {"to the edge's last exact value by a short code", word(k28 - 101), k28 - 1},
        {"below 0, stepped by a short code", word(-50), 50},
        {"above the exact range", word(4 * k28 + 160), 4 * k28 + 3360},
        {"as held, in a longer word than it needs", (DWORD(1) << 29) | 100u, 1600},
        {"a step wider than the table's codes", word(1000), 1000 + 200000000},
    };
    for (const bool bLevel2 : {false, true})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(::testing::Message() << c.name << (bLevel2 ? ", level 2" : ""));
            RecordGenerator gen(bLevel2 ? 11 : 7);
            CGoods goods;
            MakeGoods(goods, MARKET_SH, 600001, 12340);
            CQuoteRecordForm form;
            form.bLevel2 = bLevel2 ? TRUE : FALSE;
            form.bWithDepth = true;
            const int L = GetDepthShape(MARKET_SH, bLevel2).nLevels;

            CDynamicQuote held{};
            gen.Trade(held, nullptr, 12340);
            for (int n = 0; n < 20 && (n == 0 || held.m_cAuction || held.m_cBidLevels == 0); ++n)
            {
                ClearBook(held);
                gen.Book(held, L, false, nullptr);
            }
            ASSERT_GT(held.m_cBidLevels, 0);
            ASSERT_NO_FATAL_FAILURE(HoldAsDecoded(gen, goods, form, held));
            held.m_xVolume.SetRawData(c.dwHeldVolume);

            // An amount fine enough to show a wrong traded volume in its prediction.
            held.m_xAmount = 1000000;

            // Traded at the best bid, whose volume loses the traded volume and a little more,
            // and the best ask's moved.
            CDynamicQuote r = held;
            r.m_dwTime = held.m_dwTime + 3;
            r.m_nLast = held.m_pnBidPrice[9];
            r.m_xVolume = c.nVolume;
            const INT64 nTraded = r.m_xVolume.GetValue() - held.m_xVolume.GetValue();
            r.m_xAmount = held.m_xAmount.GetValue() + nTraded * r.m_nLast + 17;
            r.m_dwTradeCount = held.m_dwTradeCount + 1;
            r.m_pxBidVolume[9] = held.m_pxBidVolume[9].GetValue() - nTraded - 100;
            r.m_pxAskVolume[0] = gen.Volume();
            r.m_xCurVolume = 100;
            if (bLevel2)
                gen.Flow(r);
            CBitWriter w;
            std::vector<BYTE> bytes;
            ASSERT_NO_FATAL_FAILURE(
                SendDifferenceAsTheCopyingDecoder(goods, held, r, form, w, bytes));

            // The same bytes against a held volume 5 lower (a goods whose record drifted), their
            // sum byte set to what the copying decoder accepts: above the exact range the step's
            // sum is then not the new word's value.
            CDynamicQuote drifted = held;
            drifted.m_xVolume = held.m_xVolume.GetValue() - 5;
            std::vector<BYTE> resummed = bytes;
            const int nSumBit = w.GetBitCount() - 8;
            bool bAccepted = false;
            for (int nSum = 0; nSum < 256 && !bAccepted; ++nSum)
            {
                for (int b = 0; b < 8; ++b)
                {
                    BYTE& byte = resummed[static_cast<size_t>((nSumBit + b) / 8)];
                    const BYTE mask = static_cast<BYTE>(0x80 >> ((nSumBit + b) % 8));
                    byte = static_cast<BYTE>((nSum >> (7 - b)) & 1 ? byte | mask : byte & ~mask);
                }
                CBuffer buffer;
                buffer.Write(resummed.data(), static_cast<UINT>(resummed.size()));
                CBitStream stream(&buffer);
                CDynamicQuote copied{};
                bAccepted = DecodeStockRecord(&goods, &drifted, copied, stream) >= 0;
            }
            ASSERT_TRUE(bAccepted);
            ASSERT_NO_FATAL_FAILURE(
                ExpectDamagedOrCutAsTheCopyingDecoder(goods, drifted, nullptr, resummed));
        }
}

// A difference whose book only moved volumes, against a held book of nBidLevels and nAskLevels.
struct MovedVolumesCase
{
    const char* name;
    int nBidLevels, nAskLevels; // the held book's
    int nTradedAt;              // the slot traded at (-1: between the best bid and ask)
    std::vector<std::pair<int, INT64>> moved;     // slot (bids first, then asks), its new volume
    int nPriceStep;                               // added to the best ask's price
    bool bFlowMoved = false;                      // level 2: a class of each order-flow block moved
    std::vector<std::pair<int, INT64>> held = {}; // slot, its held volume (others as the ladder's)
    // The held record a level-2 record (up to ten levels a side), the difference sent against
    // its book cut to L levels a side.
    bool bHeldLevel2 = false;
};

// Each case's difference of a book of L levels a side (5: a value push's form, 10: level 2) with
// each bit flipped and cut after every byte, decoded in place as the copying decoder decodes it.
void ExpectMovedVolumesAsTheCopyingDecoder(int L, unsigned seed, DWORD dwCode,
                                           const std::vector<MovedVolumesCase>& cases)
{
    const bool bLevel2 = L == 10;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordGenerator gen(seed);
        CGoods goods;
        MakeGoods(goods, MARKET_SH, dwCode, 12340);
        CQuoteRecordForm form;
        form.bWithDepth = true;
        form.bLevel2 = bLevel2 ? TRUE : FALSE;

        CDynamicQuote held{};
        gen.Trade(held, nullptr, 12340);
        ClearBook(held);
        held.m_cBidLevels = static_cast<BYTE>(c.nBidLevels);
        held.m_cAskLevels = static_cast<BYTE>(c.nAskLevels);
        for (int i = 0; i < c.nBidLevels; ++i)
        {
            held.m_pnBidPrice[9 - i] = held.m_nLast - i - 1;
            held.m_pxBidVolume[9 - i] = 1000 * (i + 1);
        }
        for (int i = 0; i < c.nAskLevels; ++i)
        {
            held.m_pnAskPrice[i] = held.m_nLast + i;
            held.m_pxAskVolume[i] = 2000 * (i + 1);
        }
        auto volume = [L](CDynamicQuote& r, int slot) -> XInt32&
        { return slot < L ? r.m_pxBidVolume[10 - L + slot] : r.m_pxAskVolume[slot - L]; };
        for (const auto& [slot, v] : c.held)
            volume(held, slot) = v;
        CQuoteRecordForm heldForm = form;
        heldForm.bLevel2 = c.bHeldLevel2 ? TRUE : form.bLevel2;
        ASSERT_NO_FATAL_FAILURE(HoldAsDecoded(gen, goods, heldForm, held));
        // The book as a difference of L levels a side reads it: the levels past L gone.
        CDynamicQuote sentAgainst = held;
        sentAgainst.m_cBidLevels = static_cast<BYTE>(std::min<int>(held.m_cBidLevels, L));
        sentAgainst.m_cAskLevels = static_cast<BYTE>(std::min<int>(held.m_cAskLevels, L));
        for (int i = L; i < 10; ++i)
        {
            sentAgainst.m_pnBidPrice[9 - i] = sentAgainst.m_pnAskPrice[i] = 0;
            sentAgainst.m_pxBidVolume[9 - i] = sentAgainst.m_pxAskVolume[i] = XInt32();
        }

        CDynamicQuote r = sentAgainst;
        if (!bLevel2)
            r.m_pFlow[0] = r.m_pFlow[1] = COrderFlowBlock{}; // not in a five-level record
        r.m_dwTime = held.m_dwTime + 3;
        const INT64 nTraded = 300;
        if (c.nTradedAt >= 0)
        {
            r.m_nLast = c.nTradedAt < L ? held.m_pnBidPrice[10 - L + c.nTradedAt]
                                        : held.m_pnAskPrice[c.nTradedAt - L];
            volume(r, c.nTradedAt) = volume(held, c.nTradedAt).GetValue() - nTraded;
        }
        r.m_xVolume = held.m_xVolume.GetValue() + nTraded;
        r.m_xAmount = held.m_xAmount.GetValue() + nTraded * r.m_nLast + 11;
        r.m_dwTradeCount = held.m_dwTradeCount + 1;
        for (const auto& [slot, v] : c.moved)
            volume(r, slot) = v;
        r.m_pnAskPrice[0] += c.nPriceStep;
        r.m_xCurVolume = nTraded;
        for (int k = 0; bLevel2 && k < 2; ++k)
        {
            COrderFlowBlock& b = r.m_pFlow[k];
            if (c.bFlowMoved)
            {
                b.m_pdwCount1[2] += 1;
                b.m_pxBuyVolume[2] = b.m_pxBuyVolume[2].GetValue() + nTraded;
                b.m_pxBuyAmount[2] = b.m_pxBuyAmount[2].GetValue() + nTraded * r.m_nLast;
            }
            CompleteOrderFlow(b, r, k == 0);
        }
        CBitWriter w;
        ASSERT_TRUE(EncodeStockRecord(w, goods, &sentAgainst, r, form));
        const std::vector<BYTE> bytes = w.GetBytes();
        ASSERT_EQ(bLevel2 ? 3 : 1, (bytes[0] >> 6) & 3); // the form's level 2 and difference bits
        ASSERT_NO_FATAL_FAILURE(ExpectDamagedOrCutAsTheCopyingDecoder(goods, held, &r, bytes));
    }
}

// Five-level differences whose book only moved volumes (the usual book, whose flags and count of
// moved slots are read in one look, and the books beside it: no volume moved, more than three by
// mask, the prices moved), from held books of every count of levels on a side, traded at the best
// bid, at the best ask or between them, with short and long steps and an escape: each bit flipped
// and cut after every byte as the copying decoder decodes them.
TEST_P(QuoteFieldInPlaceTest, FiveLevelBooksOfMovedVolumesDamagedOrCutAsTheCopyingDecoder)
{
    ExpectMovedVolumesAsTheCopyingDecoder(
        5, 23, 600001,
        {
            {"one slot, a short step", 5, 5, 5, {{5, 2900}}, 0},
            {"two slots, short and long", 5, 5, 4, {{4, 100}, {7, 3 * 1000000 + 7}}, 0},
            {"three slots, an escape", 5, 5, -1, {{0, 1}, {9, INT64(1) << 40}, {6, 0}}, 0},
            {"no volume moved", 5, 5, -1, {}, 0},
            {"four slots by mask", 5, 5, 5, {{1, 10}, {2, 20}, {5, 30}, {8, 40}}, 0},
            {"a price moved", 5, 5, 5, {{5, 2900}}, 1},
            {"three bids and two asks held", 3, 2, 4, {{3, 500}, {5, 700}}, 0},
            {"no bids held", 0, 5, 5, {{6, 800}}, 0},
            {"no asks held", 4, 0, 4, {{2, 900}}, 0},
            // Held volumes outside the exact range (negative, with an exponent) and at its edge,
            // stepped across it both ways, traded at the best ask (so that the three slots are
            // sent by index).
            {"held volumes outside the exact range",
             5,
             5,
             5,
             {{3, 7}, {6, (INT64(1) << 30) + 5}, {8, 123}},
             0,
             false,
             {{3, -20}, {6, INT64(1) << 33}, {8, (INT64(1) << 28) + 16}}},
            {"held volumes at the exact range's edge",
             5,
             5,
             5,
             {{1, INT64(1) << 28}, {2, (INT64(1) << 28) - 2}, {7, 5}},
             0,
             false,
             {{1, (INT64(1) << 28) - 1}, {2, (INT64(1) << 28) - 1}, {7, (INT64(1) << 28) - 1}}},
            {"a held volume with an exponent, traded at",
             5,
             5,
             5,
             {{5, (INT64(1) << 32) + 1}},
             0,
             false,
             {{5, INT64(1) << 32}}},
            // Volumes of the exact range that leave it below 0: more traded than held at the
            // slot, a slot stepped from its held volume to one below 0.
            {"more traded than held, a volume stepped below 0",
             5,
             5,
             5,
             {{2, -50}, {5, -200}},
             0,
             false,
             {{5, 100}}},
            // Held books uneven by side, of a level-2 record: levels past five on one side only.
            {"ten bids and five asks held", 10, 5, 5, {{3, 500}, {6, 700}}, 0, false, {}, true},
            {"five bids and ten asks held", 5, 10, 4, {{2, 400}, {8, 900}}, 0, false, {}, true},
            {"seven bids and four asks held", 7, 4, 5, {{1, 300}}, 0, false, {}, true},
            {"ten bids and ten asks held", 10, 10, -1, {{0, 100}, {9, 200}}, 0, false, {}, true},
        });
}

// Level-2 differences whose ten-level book only moved volumes (the usual book, whose kind, index
// flag and count of moved slots are read in one look, and the books beside it, as above, also
// over held volumes outside the exact range), the order flow moved in one class or none.
TEST_P(QuoteFieldInPlaceTest, TenLevelBooksOfMovedVolumesDamagedOrCutAsTheCopyingDecoder)
{
    ExpectMovedVolumesAsTheCopyingDecoder(
        10, 29, 600002,
        {
            {"one slot, a short step", 10, 10, 10, {{10, 2900}}, 0, true},
            {"two slots, short and long", 10, 10, 9, {{9, 100}, {17, 3 * 1000000 + 7}}, 0},
            {"three slots, an escape",
             10,
             10,
             -1,
             {{0, 1}, {19, INT64(1) << 40}, {13, 0}},
             0,
             true},
            {"no volume moved", 10, 10, -1, {}, 0, true},
            {"four slots by mask", 10, 10, 10, {{1, 10}, {5, 20}, {12, 30}, {18, 40}}, 0},
            {"a price moved", 10, 10, 10, {{10, 2900}}, 1, true},
            {"seven bids and three asks held", 7, 3, 9, {{4, 500}, {11, 700}}, 0, true},
            {"no bids held", 0, 10, 10, {{16, 800}}, 0},
            {"no asks held", 8, 0, 9, {{3, 900}}, 0, true},
            // Held volumes outside the exact range (negative, with an exponent) and at its edge,
            // stepped across it both ways, traded at the best ask (so that the slots are sent by
            // index).
            {"held volumes outside the exact range",
             10,
             10,
             10,
             {{3, 7}, {14, (INT64(1) << 30) + 5}, {18, 123}},
             0,
             true,
             {{3, -20}, {14, INT64(1) << 33}, {18, (INT64(1) << 28) + 16}}},
            {"held volumes at the exact range's edge",
             10,
             10,
             10,
             {{1, INT64(1) << 28}, {12, (INT64(1) << 28) - 2}, {17, 5}},
             0,
             false,
             {{1, (INT64(1) << 28) - 1}, {12, (INT64(1) << 28) - 1}, {17, (INT64(1) << 28) - 1}}},
            {"a held volume with an exponent, traded at",
             10,
             10,
             10,
             {{10, (INT64(1) << 32) + 1}},
             0,
             true,
             {{10, INT64(1) << 32}}},
            {"more traded than held, a volume stepped below 0",
             10,
             10,
             10,
             {{4, -50}, {10, -200}},
             0,
             false,
             {{10, 100}}},
        });
}

// A five-level difference's first nine bits (form, price factor, the time's step, which prices
// moved, the trade's flags) are told from one look when they are the usual ones: the time stepped
// by three seconds, no price moved, the trade moved, not plain. Records of that shape and records
// changed one field at a time out of it decode straight from the buffer as the copying decoder
// decodes them, whole, with each bit flipped and cut after every byte.
TEST_P(QuoteFieldInPlaceTest, FiveLevelDifferencesOutOfTheUsualFrontAsTheCopyingDecoder)
{
    const struct
    {
        const char* name;
        bool bUsualFront; // what the record's first nine bits are
        int nPriceFactor;
        DWORD dwHeldTime;
        DWORD dwTime;
        int nLastStep, nLowStep, nHighStep, nOpenStep;
        bool bTraded;
        bool bPlain;
        bool bWithDepth;
    } cases[] = {
        {"usual", true, 10, 100503, 100506, 0, 0, 0, 0, true, false, true},
        {"usual, prices in record units", true, 1, 100503, 100506, 0, 0, 0, 0, true, false, true},
        {"usual, the step ends the minute", true, 10, 100556, 100559, 0, 0, 0, 0, true, false,
         true},
        {"usual code past the minute", true, 10, 100558, 100601, 0, 0, 0, 0, true, false, true},
        {"usual code past the hour", true, 10, 105959, 110002, 0, 0, 0, 0, true, false, true},
        {"a step of five seconds", false, 10, 100503, 100508, 0, 0, 0, 0, true, false, true},
        {"a step of six seconds", false, 10, 100503, 100509, 0, 0, 0, 0, true, false, true},
        {"a jump of the time", false, 10, 100503, 133000, 0, 0, 0, 0, true, false, true},
        {"the last price moved", false, 10, 100503, 100506, 1, 0, 0, 0, true, false, true},
        {"last and low moved", false, 10, 100503, 100506, -2, -2, 0, 0, true, false, true},
        {"last and high moved", false, 10, 100503, 100506, 3, 0, 3, 0, true, false, true},
        {"every price moved", false, 10, 100503, 100506, 1, -1, 2, 1, true, false, true},
        {"no trade", false, 10, 100503, 100506, 0, 0, 0, 0, false, false, true},
        {"plain", false, 10, 100503, 100506, 0, 0, 0, 0, true, true, false},
        {"no book", true, 10, 100503, 100506, 0, 0, 0, 0, true, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (unsigned seed = 1; seed <= 3; ++seed)
        {
            RecordGenerator gen(seed);
            CGoods goods;
            MakeGoods(goods, MARKET_SH, 600001, 12340);
            CQuoteRecordForm form;
            form.nPriceFactor = c.nPriceFactor;
            form.bWithDepth = c.bWithDepth;
            form.bPlain = c.bPlain;

            CDynamicQuote held{};
            gen.Trade(held, nullptr, 12340 / c.nPriceFactor);
            ClearBook(held);
            held.m_cBidLevels = held.m_cAskLevels = 5;
            for (int i = 0; i < 5; ++i)
            {
                held.m_pnBidPrice[9 - i] = held.m_nLast - i - 1;
                held.m_pxBidVolume[9 - i] = 1000 * (i + 1);
                held.m_pnAskPrice[i] = held.m_nLast + i;
                held.m_pxAskVolume[i] = 2000 * (i + 1);
            }
            held.m_dwTime = c.dwHeldTime;
            ASSERT_NO_FATAL_FAILURE(HoldAsDecoded(gen, goods, form, held));

            CDynamicQuote r = held;
            r.m_dwTime = c.dwTime;
            r.m_nLast += c.nLastStep;
            r.m_nLow += c.nLowStep;
            r.m_nHigh += c.nHighStep;
            r.m_nOpen += c.nOpenStep;
            const INT64 nTraded = c.bTraded ? 100 * gen.Int(1, 50) : 0;
            r.m_xVolume = held.m_xVolume.GetValue() + nTraded;
            if (c.bTraded)
                r.m_xAmount = held.m_xAmount.GetValue() + nTraded * r.m_nLast * c.nPriceFactor +
                              gen.Int(-40, 40);
            r.m_dwTradeCount = held.m_dwTradeCount + (c.bTraded ? 2 : 0);
            if (c.bWithDepth)
            {
                r.m_pxAskVolume[0] = held.m_pxAskVolume[0].GetValue() - nTraded;
                r.m_pxBidVolume[7] = 300 * gen.Int(1, 50);
            }
            else
                ClearBook(r);
            r.m_xCurVolume = nTraded;
            r.m_xInnerVolume = held.m_xInnerVolume.GetValue() + nTraded / 2;
            CBitWriter w;
            ASSERT_TRUE(EncodeStockRecord(w, goods, &held, r, form));
            const std::vector<BYTE> bytes = w.GetBytes();
            ASSERT_EQ(0b01, bytes[0] >> 6);
            const DWORD front = (DWORD(bytes[0]) << 1) | (bytes[1] >> 7);
            EXPECT_EQ(c.bUsualFront, (front & 0b110111111u) == 0b010000001u);
            ASSERT_NO_FATAL_FAILURE(ExpectDamagedOrCutAsTheCopyingDecoder(goods, held, &r, bytes));
        }
    }
}

// After a difference's book the averages' flag, the last trade's and the inner volume's code are
// told from one look when the flags are the usual ones (the averages stayed, the last trade moved)
// and the code is short. Records of that shape with inner volumes stepped by every kind of code
// and held in every kind of word, and records with the other flags, decode straight from the
// buffer as the copying decoder decodes them, whole, with each bit flipped and cut after every
// byte, in both forms (the level-2 form reads the same fields after its book).
TEST_P(QuoteFieldInPlaceTest, TradeAfterTheBookDamagedOrCutAsTheCopyingDecoder)
{
    constexpr INT64 k28 = INT64(1) << 28;
    auto word = [](INT64 v) { return XInt32(v).GetRawData(); };
    const struct
    {
        const char* name;
        DWORD dwHeldInner;          // the held record's inner volume word
        INT64 nInner;               // the new inner volume
        INT64 nCurrent;             // the new last trade's volume (held: 500)
        bool bAverages;             // the averages moved
        signed char cDirection = 1; // held: 0
    } cases[] = {
        {"inner volume as held", word(120000), 120000, 300, false},
        {"inner volume up by its shortest code", word(120000), 120500, 500, false},
        {"inner volume up by a code of eight data bits", word(120000), 140000, 2000, false},
        {"inner volume up by a code longer than the look", word(120000), 900000, 700, false},
        {"inner volume up by a step wider than the codes", word(120000), 90000000, 700, false},
        {"inner volume down (an escape)", word(120000), 110000, 700, false},
        {"inner volume as held in a longer word than it needs", (DWORD(1) << 29) | 100u, 1600, 300,
         false},
        {"inner volume stepped in a longer word than it needs", (DWORD(1) << 29) | 100u, 1900, 300,
         false},
        {"inner volume held above the exact range", word(4 * k28 + 160), 4 * k28 + 3360, 300,
         false},
        {"inner volume stepped across the exact range's edge", word(k28 - 200), k28 + 1400, 300,
         false},
        {"only the direction moved", word(120000), 120000, 500, false, 2},
        {"only the direction moved, down", word(120000), 120000, 500, false, -1},
        {"the last trade as held", word(120000), 120000, 500, false, 0},
        {"the averages moved, the last trade as held", word(120000), 120000, 500, true, 0},
        {"the averages and the last trade moved", word(120000), 120300, 300, true},
    };
    for (const bool bLevel2 : {false, true})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(::testing::Message() << c.name << (bLevel2 ? ", level 2" : ""));
            RecordGenerator gen(bLevel2 ? 5 : 3);
            CGoods goods;
            MakeGoods(goods, MARKET_SH, 600001, 12340);
            CQuoteRecordForm form;
            form.nPriceFactor = 10;
            form.bLevel2 = bLevel2 ? TRUE : FALSE;

            CDynamicQuote held{};
            gen.Trade(held, nullptr, 1234);
            ClearBook(held);
            held.m_cBidLevels = held.m_cAskLevels = 5;
            for (int i = 0; i < 5; ++i)
            {
                held.m_pnBidPrice[9 - i] = held.m_nLast - i - 1;
                held.m_pxBidVolume[9 - i] = 1000 * (i + 1);
                held.m_pnAskPrice[i] = held.m_nLast + i;
                held.m_pxAskVolume[i] = 2000 * (i + 1);
            }
            held.m_dwTime = 100503;
            held.m_xCurVolume = 500;
            held.m_cDirection = 0;
            ASSERT_NO_FATAL_FAILURE(HoldAsDecoded(gen, goods, form, held));
            held.m_xInnerVolume.SetRawData(c.dwHeldInner);

            // The usual difference up to the book: 3 s on, a trade at the best ask.
            CDynamicQuote r = held;
            r.m_dwTime = 100506;
            const INT64 nTraded = 100 * gen.Int(1, 50);
            r.m_xVolume = held.m_xVolume.GetValue() + nTraded;
            r.m_xAmount = held.m_xAmount.GetValue() + nTraded * r.m_nLast * 10 + gen.Int(-40, 40);
            r.m_dwTradeCount = held.m_dwTradeCount + 2;
            r.m_pxAskVolume[0] = held.m_pxAskVolume[0].GetValue() - nTraded;
            r.m_pxBidVolume[7] = 300 * gen.Int(1, 50);
            r.m_xInnerVolume = c.nInner;
            r.m_xCurVolume = c.nCurrent;
            r.m_cDirection = c.cDirection;
            if (c.bAverages)
            {
                r.m_nAvgBidPrice = held.m_nAvgBidPrice - 3;
                r.m_xTotalBidVolume = held.m_xTotalBidVolume.GetValue() + 1000;
            }
            if (bLevel2)
                gen.Flow(r);
            CBitWriter w;
            std::vector<BYTE> bytes;
            ASSERT_NO_FATAL_FAILURE(
                SendDifferenceAsTheCopyingDecoder(goods, held, r, form, w, bytes));
        }
}

} // namespace

// The stock record's byte sum counts exactly the fields the record carries: each of them,
// holding 0x01020304 (bytes 1+2+3+4) alone in an empty record, adds 10; the fields it does not
// carry (reserved word, futures and Hong Kong fields, the book levels without the book, the
// order flow's derived class-0 fields) add nothing.
// A five-level difference (the value push's usual record) that moves every kind of field it
// carries, sent over a held level-2 record with its ten-level book and order flow. Each way a
// goods applies it (into a row that holds the goods' record, into a row that does not, from a
// stream) leaves the goods' record and the row as the copying decoder's record, to the byte, the
// order flow cleared; with any one bit flipped so that it fails, or cut anywhere, the goods'
// record and both rows stay as they were to the byte, order flow and all.
TEST_P(QuoteFieldInPlaceTest, FiveLevelDifferenceOverALevel2RecordOnEveryGoodsPath)
{
    int nFailed = 0;
    for (unsigned seed = 1; seed <= 4; ++seed)
    {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        RecordGenerator gen(seed);
        CGoods goods;
        MakeGoods(goods, MARKET_SH, 600001, 12340);
        CQuoteRecordForm level2;
        level2.nPriceFactor = 10;
        level2.bLevel2 = TRUE;
        CDynamicQuote held{};
        gen.Trade(held, nullptr, 1234);
        gen.Book(held, 10, false, nullptr);
        ASSERT_NO_FATAL_FAILURE(HoldAsDecoded(gen, goods, level2, held));
        CBitWriter wholeWriter;
        ASSERT_TRUE(EncodeStockRecord(wholeWriter, goods, nullptr, held, level2));
        const std::vector<BYTE> whole = wholeWriter.GetBytes();

        // Every field kind moved: time, the four prices, the trade, the book (five levels, new
        // prices and volumes), the averages and totals, the last trade, the earlier price and the
        // strength.
        CDynamicQuote next = held;
        const DWORD s =
            held.m_dwTime / 10000 * 3600 + held.m_dwTime / 100 % 100 * 60 + held.m_dwTime % 100 + 7;
        next.m_dwTime = s / 3600 * 10000 + s % 3600 / 60 * 100 + s % 60;
        next.m_nLast = held.m_nLast + 3;
        next.m_nHigh = std::max(held.m_nHigh, next.m_nLast) + 1;
        next.m_nLow = held.m_nLow - 2;
        next.m_nOpen = held.m_nOpen + 1;
        next.m_xVolume = held.m_xVolume.GetValue() + 12300;
        next.m_xAmount = held.m_xAmount.GetValue() + INT64(12300) * next.m_nLast;
        next.m_dwTradeCount = held.m_dwTradeCount + 9;
        ClearBook(next);
        next.m_cBidLevels = next.m_cAskLevels = 5;
        for (int i = 0; i < 5; ++i)
        {
            next.m_pnBidPrice[9 - i] = next.m_nLast - 1 - i;
            next.m_pnAskPrice[i] = next.m_nLast + i;
            next.m_pxBidVolume[9 - i] = INT64(gen.Int(1, 5000)) * 100;
            next.m_pxAskVolume[i] = INT64(gen.Int(1, 5000)) * 100;
        }
        next.m_nAvgBidPrice = held.m_nAvgBidPrice + 5;
        next.m_xTotalBidVolume = held.m_xTotalBidVolume.GetValue() + 700;
        next.m_nAvgAskPrice = held.m_nAvgAskPrice - 5;
        next.m_xTotalAskVolume = held.m_xTotalAskVolume.GetValue() + 900;
        next.m_xInnerVolume = held.m_xInnerVolume.GetValue() + 4400;
        next.m_xCurVolume = held.m_xCurVolume.GetValue() + 1100;
        next.m_cDirection = static_cast<signed char>(held.m_cDirection == 1 ? -1 : 1);
        next.m_nEarlierPrice = held.m_nEarlierPrice + 11;
        next.m_nStrength = held.m_nStrength + 13;
        for (COrderFlowBlock& b : next.m_pFlow)
            b.Clear();
        CQuoteRecordForm fiveLevels;
        fiveLevels.nPriceFactor = 10;
        CBitWriter w;
        ASSERT_TRUE(EncodeStockRecord(w, goods, &held, next, fiveLevels));
        const std::vector<BYTE> bytes = w.GetBytes();
        ASSERT_EQ(1, bytes[0] >> 6); // five levels, a difference
        {
            // What the order flow held, so that a failure that cleared it would show.
            COrderFlowBlock cleared{};
            ASSERT_NE(0, std::memcmp(&held.m_pFlow[1], &cleared, sizeof cleared));
        }

        // Each bit flipped in turn (the whole record first), then cut after each byte.
        const int nBits = static_cast<int>(bytes.size() * 8);
        for (int nCase = -1; nCase < nBits + static_cast<int>(bytes.size()); ++nCase)
        {
            SCOPED_TRACE(::testing::Message() << "case " << nCase);
            std::vector<BYTE> sent = bytes;
            if (nCase >= nBits)
                sent.resize(static_cast<size_t>(nCase - nBits));
            else if (nCase >= 0)
                sent[static_cast<size_t>(nCase / 8)] ^= static_cast<BYTE>(0x80 >> (nCase % 8));
            CBuffer copyingBuffer;
            copyingBuffer.Write(sent.data(), static_cast<UINT>(sent.size()));
            CBitStream copyingStream(&copyingBuffer);
            CDynamicQuote copied{};
            const int nCopying = DecodeStockRecord(&goods, &held, copied, copyingStream);
            if (nCase < 0)
            {
                ASSERT_EQ(0, nCopying);
                ASSERT_EQ("", Diff(next, copied));
            }
            if (nCopying < 0)
                ++nFailed;
            const CDynamicQuote& expected = nCopying >= 0 ? copied : held;

            // Into a row that holds the goods' record (a value push's row).
            CGoods pushed;
            MakeGoods(pushed, MARKET_SH, 600001, 12340);
            CGoodsDynamic row;
            row.m_dwGoodsID = pushed.GetID();
            CBuffer wholeBuffer;
            wholeBuffer.Write(whole.data(), static_cast<UINT>(whole.size()));
            ASSERT_EQ(0, ApplyDynamicRecordOf(pushed, wholeBuffer, row, FALSE));
            ASSERT_EQ(0, std::memcmp(&held, &pushed.m_dynamic, sizeof held))
                << Diff(held, pushed.m_dynamic);
            ASSERT_EQ(0, std::memcmp(&held, &row.m_dynamic, sizeof held));
            CBuffer rowBuffer;
            rowBuffer.Write(sent.data(), static_cast<UINT>(sent.size()));
            ASSERT_EQ(nCopying, ApplyDynamicRecordOf(pushed, rowBuffer, row, FALSE));
            ASSERT_EQ(0, std::memcmp(&expected, &pushed.m_dynamic, sizeof held))
                << Diff(expected, pushed.m_dynamic);
            ASSERT_EQ(0, std::memcmp(&expected, &row.m_dynamic, sizeof held))
                << Diff(expected, row.m_dynamic);

            // Into a row of other bytes (a list's row): the goods keep a copy for the decode.
            CGoods listed;
            MakeGoods(listed, MARKET_SH, 600001, 12340);
            listed.m_dynamic = held;
            listed.m_bDynamicHeld = TRUE;
            CDynamicQuote dirty;
            std::memset(static_cast<void*>(&dirty), 0xA5, sizeof dirty);
            CDynamicQuote listRow = dirty;
            CBuffer listBuffer;
            listBuffer.Write(sent.data(), static_cast<UINT>(sent.size()));
            ASSERT_EQ(nCopying, ApplyDynamicRecordOf(listed, listBuffer, &listRow, FALSE));
            ASSERT_EQ(0, std::memcmp(&expected, &listed.m_dynamic, sizeof held))
                << Diff(expected, listed.m_dynamic);
            ASSERT_EQ(0, std::memcmp(nCopying >= 0 ? &copied : &dirty, &listRow, sizeof held));

            // From a stream.
            CGoods streamed;
            MakeGoods(streamed, MARKET_SH, 600001, 12340);
            streamed.m_dynamic = held;
            streamed.m_bDynamicHeld = TRUE;
            CBuffer streamBuffer;
            streamBuffer.Write(sent.data(), static_cast<UINT>(sent.size()));
            CBitStream stream(&streamBuffer);
            CDynamicQuote streamRow{};
            ASSERT_EQ(nCopying, streamed.ApplyDynamicRecord(stream, &streamRow));
            ASSERT_EQ(0, std::memcmp(&expected, &streamed.m_dynamic, sizeof held))
                << Diff(expected, streamed.m_dynamic);
        }
    }
    // The flipped bits and the cuts did reach the failure paths.
    EXPECT_GT(nFailed, 100);
}

TEST(QuoteFieldSumTest, StockRecordSumCountsTheCarriedFieldsOnly)
{
    using Field = std::function<void(CDynamicQuote&, DWORD)>;
    auto xint = [](XInt32& x, DWORD v) { x.SetRawData(v); };
    std::vector<std::pair<std::string, Field>> carried = {
        {"time", [](CDynamicQuote& r, DWORD v) { r.m_dwTime = v; }},
        {"open", [](CDynamicQuote& r, DWORD v) { r.m_nOpen = static_cast<int>(v); }},
        {"high", [](CDynamicQuote& r, DWORD v) { r.m_nHigh = static_cast<int>(v); }},
        {"low", [](CDynamicQuote& r, DWORD v) { r.m_nLow = static_cast<int>(v); }},
        {"last", [](CDynamicQuote& r, DWORD v) { r.m_nLast = static_cast<int>(v); }},
        {"volume", [&](CDynamicQuote& r, DWORD v) { xint(r.m_xVolume, v); }},
        {"amount", [&](CDynamicQuote& r, DWORD v) { xint(r.m_xAmount, v); }},
        {"trades", [](CDynamicQuote& r, DWORD v) { r.m_dwTradeCount = v; }},
        {"avg bid", [](CDynamicQuote& r, DWORD v) { r.m_nAvgBidPrice = static_cast<int>(v); }},
        {"total bid", [&](CDynamicQuote& r, DWORD v) { xint(r.m_xTotalBidVolume, v); }},
        {"avg ask", [](CDynamicQuote& r, DWORD v) { r.m_nAvgAskPrice = static_cast<int>(v); }},
        {"total ask", [&](CDynamicQuote& r, DWORD v) { xint(r.m_xTotalAskVolume, v); }},
        {"inner", [&](CDynamicQuote& r, DWORD v) { xint(r.m_xInnerVolume, v); }},
        {"current", [&](CDynamicQuote& r, DWORD v) { xint(r.m_xCurVolume, v); }},
        {"earlier", [](CDynamicQuote& r, DWORD v) { r.m_nEarlierPrice = static_cast<int>(v); }},
        {"strength", [](CDynamicQuote& r, DWORD v) { r.m_nStrength = static_cast<int>(v); }},
    };
    std::vector<std::pair<std::string, Field>> book;
    for (int i = 0; i < 10; ++i)
    {
        const std::string n = std::to_string(i);
        book.push_back({"bid price " + n, [i](CDynamicQuote& r, DWORD v)
                        { r.m_pnBidPrice[i] = static_cast<int>(v); }});
        book.push_back({"ask price " + n, [i](CDynamicQuote& r, DWORD v)
                        { r.m_pnAskPrice[i] = static_cast<int>(v); }});
        book.push_back({"bid volume " + n,
                        [i](CDynamicQuote& r, DWORD v) { r.m_pxBidVolume[i].SetRawData(v); }});
        book.push_back({"ask volume " + n,
                        [i](CDynamicQuote& r, DWORD v) { r.m_pxAskVolume[i].SetRawData(v); }});
    }
    std::vector<std::pair<std::string, Field>> never = {
        {"reserved", [](CDynamicQuote& r, DWORD v) { r.m_dwReserved = v; }},
        {"open interest", [&](CDynamicQuote& r, DWORD v) { xint(r.m_xOpenInterest, v); }},
        {"interest change", [&](CDynamicQuote& r, DWORD v) { xint(r.m_xCurOIChange, v); }},
        {"nominal", [](CDynamicQuote& r, DWORD v) { r.m_nNominalPrice = static_cast<int>(v); }},
    };
    for (int k = 0; k < 2; ++k)
    {
        const std::string b = "flow " + std::to_string(k) + " ";
        for (int i = 0; i < 4; ++i)
        {
            const std::string n = std::to_string(i);
            // Class 0 of the first block: counts sent, volumes and amounts derived; of the second:
            // the first count, buy volume and buy amount sent, the rest derived.
            auto& count2 = (i > 0 || k == 0) ? carried : never;
            auto& buy = (i > 0 || k == 1) ? carried : never;
            auto& sell = i > 0 ? carried : never;
            carried.push_back({b + "count1 " + n, [k, i](CDynamicQuote& r, DWORD v)
                               { r.m_pFlow[k].m_pdwCount1[i] = v; }});
            count2.push_back({b + "count2 " + n, [k, i](CDynamicQuote& r, DWORD v)
                              { r.m_pFlow[k].m_pdwCount2[i] = v; }});
            buy.push_back({b + "buy volume " + n, [k, i](CDynamicQuote& r, DWORD v)
                           { r.m_pFlow[k].m_pxBuyVolume[i].SetRawData(v); }});
            buy.push_back({b + "buy amount " + n, [k, i](CDynamicQuote& r, DWORD v)
                           { r.m_pFlow[k].m_pxBuyAmount[i].SetRawData(v); }});
            sell.push_back({b + "sell volume " + n, [k, i](CDynamicQuote& r, DWORD v)
                            { r.m_pFlow[k].m_pxSellVolume[i].SetRawData(v); }});
            sell.push_back({b + "sell amount " + n, [k, i](CDynamicQuote& r, DWORD v)
                            { r.m_pFlow[k].m_pxSellAmount[i].SetRawData(v); }});
        }
    }
    const DWORD word = 0x01020304;
    for (const auto& [name, set] : carried)
    {
        CDynamicQuote r{};
        set(r, word);
        EXPECT_EQ(10, CheckStockRecordSum(r, FALSE)) << name;
        EXPECT_EQ(10, CheckStockRecordSum(r, TRUE)) << name;
    }
    for (const auto& [name, set] : book)
    {
        CDynamicQuote r{};
        set(r, word);
        EXPECT_EQ(0, CheckStockRecordSum(r, FALSE)) << name;
        EXPECT_EQ(10, CheckStockRecordSum(r, TRUE)) << name;
    }
    for (const auto& [name, set] : never)
    {
        CDynamicQuote r{};
        set(r, word);
        EXPECT_EQ(0, CheckStockRecordSum(r, TRUE)) << name;
    }
    // The direction counts as its one byte; a full record wraps at 256.
    CDynamicQuote r{};
    r.m_cDirection = -1;
    EXPECT_EQ(0xFF, CheckStockRecordSum(r, TRUE));
    DWORD all = 0xFF;
    for (const auto& [name, set] : carried)
        set(r, 0xFFFFFFFF), all += 4 * 0xFF;
    for (const auto& [name, set] : book)
        set(r, 0xFFFFFFFF), all += 4 * 0xFF;
    for (const auto& [name, set] : never)
        set(r, 0xFFFFFFFF);
    EXPECT_EQ(static_cast<BYTE>(all), CheckStockRecordSum(r, TRUE));
}

// The n-th form the high-byte cases cycle through: both price factors, with and without a book,
// every sixth one plain.
CQuoteRecordForm HighBytesForm(int n, bool bLevel2)
{
    CQuoteRecordForm form;
    form.bLevel2 = bLevel2 ? TRUE : FALSE;
    form.nPriceFactor = n % 2 ? 10 : 1;
    form.bWithDepth = n % 3 != 0;
    form.bPlain = n % 6 == 5;
    return form;
}

// A record's fields outside its book and order flow, each of high bytes (high() gives words whose
// every byte is at least 0xC0), so that byte sums taken by lanes wrap.
template <typename High> void HighRecordFields(CDynamicQuote& r, High& high)
{
    r.m_nOpen = static_cast<int>(high());
    r.m_nHigh = static_cast<int>(high());
    r.m_nLow = static_cast<int>(high());
    r.m_nLast = static_cast<int>(high());
    r.m_xVolume.SetRawData(high());
    r.m_xAmount.SetRawData(high());
    r.m_dwTradeCount = high();
    r.m_nAvgBidPrice = static_cast<int>(high());
    r.m_xTotalBidVolume.SetRawData(high());
    r.m_nAvgAskPrice = static_cast<int>(high());
    r.m_xTotalAskVolume.SetRawData(high());
    r.m_xInnerVolume.SetRawData(high());
    r.m_xCurVolume.SetRawData(high());
    r.m_cDirection = -1;
    r.m_nEarlierPrice = static_cast<int>(high());
    r.m_nStrength = static_cast<int>(high());
}

// A five-level difference's byte sum is taken modulo 256 lane by lane: records whose every byte
// is high (each byte's lane wraps many times over) decode in place as the copying decoder
// decodes them, whole and with each bit flipped in turn (result, every byte of the record).
class QuoteFieldInPlaceSumTest : public decoderbuilds::WithStockDecoderBuild<>
{
};
PELVAR_FOR_EVERY_STOCK_DECODER_BUILD(QuoteFieldInPlaceSumTest);

TEST_P(QuoteFieldInPlaceSumTest, FiveLevelDifferencesOfHighBytesAsTheCopyingDecoder)
{
    std::mt19937 rng(73);
    auto high = [&rng] { return static_cast<DWORD>(rng()) | 0xC0C0C0C0u; };
    auto highRecord = [&](CDynamicQuote& r, bool bBook)
    {
        HighRecordFields(r, high);
        ClearBook(r);
        if (!bBook)
            return;
        r.m_cBidLevels = r.m_cAskLevels = 5;
        for (int i = 0; i < 5; ++i)
        {
            r.m_pnBidPrice[5 + i] = static_cast<int>(high());
            r.m_pnAskPrice[i] = static_cast<int>(high());
            r.m_pxBidVolume[5 + i].SetRawData(high());
            r.m_pxAskVolume[i].SetRawData(high());
        }
    };
    CGoods goods;
    MakeGoods(goods, MARKET_SZ, 2, 12340);
    int nChecked = 0;
    for (int n = 0; n < 24; ++n)
    {
        SCOPED_TRACE(::testing::Message() << "record " << n);
        const CQuoteRecordForm form = HighBytesForm(n, false);
        const bool bBook = form.bWithDepth && !form.bPlain;
        CDynamicQuote held{};
        held.m_dwTime = 93000;
        highRecord(held, bBook);
        CDynamicQuote next = held;
        next.m_dwTime = 93003;
        highRecord(next, bBook);
        CBitWriter w;
        ASSERT_TRUE(EncodeStockRecord(w, goods, &held, next, form));
        const std::vector<BYTE> bytes = w.GetBytes();
        CBuffer wholeBuffer;
        wholeBuffer.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        CBitStream wholeStream(&wholeBuffer);
        CDynamicQuote whole{};
        ASSERT_EQ(bBook ? 0 : 1, DecodeStockRecord(&goods, &held, whole, wholeStream));
        ASSERT_NO_FATAL_FAILURE(
            ExpectDamagedOrCutAsTheCopyingDecoder(goods, held, &next, bytes, &nChecked));
    }
    // The check byte's own bits refused alike (-5) is not all: some flips still decode.
    EXPECT_GT(nChecked, 24);
}

// A level-2 difference's byte sum is added by byte lanes over its whole book and order flow,
// the flow's derived words masked off; its book's less usual changes (prices moved, an index
// future's five levels) are read by a routine of their own. Fields whose every byte is high (the
// lanes' sums wrap), with a ten-level book or an index future's five levels, with no book, and
// with an order flow that moved or stayed, decode straight from the buffer as the copying
// decoder decodes them, whole, with each bit flipped and cut after every byte.
TEST_P(QuoteFieldInPlaceSumTest, Level2DifferencesOfHighBytesAsTheCopyingDecoder)
{
    std::mt19937 rng(74);
    auto high = [&rng] { return static_cast<DWORD>(rng()) | 0xC0C0C0C0u; };
    auto highRecord = [&](CDynamicQuote& r, int L, bool bBook, bool bFlow)
    {
        HighRecordFields(r, high);
        for (int k = 0; bFlow && k < 2; ++k)
        {
            COrderFlowBlock& b = r.m_pFlow[k];
            for (int i = 0; i < 4; ++i)
            {
                b.m_pdwCount1[i] = high();
                b.m_pdwCount2[i] = high();
                b.m_pxBuyVolume[i].SetRawData(high());
                b.m_pxSellVolume[i].SetRawData(high());
                b.m_pxBuyAmount[i].SetRawData(high());
                b.m_pxSellAmount[i].SetRawData(high());
            }
        }
        for (int k = 0; k < 2; ++k)
            CompleteOrderFlow(r.m_pFlow[k], r, k == 0);
        ClearBook(r);
        if (!bBook)
            return;
        r.m_cBidLevels = r.m_cAskLevels = static_cast<BYTE>(L);
        for (int i = 0; i < L; ++i)
        {
            r.m_pnBidPrice[10 - L + i] = static_cast<int>(high());
            r.m_pnAskPrice[i] = static_cast<int>(high());
            r.m_pxBidVolume[10 - L + i].SetRawData(high());
            r.m_pxAskVolume[i].SetRawData(high());
        }
    };
    int nChecked = 0;
    for (const int nMarket : {MARKET_SZ, MARKET_IF})
        for (int n = 0; n < 12; ++n)
        {
            SCOPED_TRACE(::testing::Message() << "market " << nMarket << ", record " << n);
            CGoods goods;
            MakeGoods(goods, nMarket, 2, 12340);
            const int L = GetDepthShape(nMarket, TRUE).nLevels;
            const CQuoteRecordForm form = HighBytesForm(n, true);
            const bool bBook = form.bWithDepth && !form.bPlain;
            CDynamicQuote held{};
            held.m_dwTime = 93000;
            highRecord(held, L, bBook, true);
            CDynamicQuote next = held;
            next.m_dwTime = 93003;
            highRecord(next, L, bBook, n % 4 != 1);
            CBitWriter w;
            ASSERT_TRUE(EncodeStockRecord(w, goods, &held, next, form));
            const std::vector<BYTE> bytes = w.GetBytes();
            ASSERT_EQ(3, (bytes[0] >> 6) & 3); // level 2 and a difference
            ASSERT_NO_FATAL_FAILURE(ExpectDamagedOrCutAsTheCopyingDecoder(
                goods, held, &next, bytes, &nChecked, nMarket != MARKET_IF));
        }
    EXPECT_GT(nChecked, 24);
}

// The automatic choice of the stock readers' build: the processor's fastest, unless the
// environment asks for the baseline; a build the processor cannot run is refused and the one in
// use stays.
TEST(StockDecoderBuildTest, AutomaticChoiceFollowsTheProcessorAndTheEnvironment)
{
    const StockDecoderBuild fastest =
        CpuHasBitManipulation() ? StockDecoderBuild::BitManipulation : StockDecoderBuild::Baseline;
    const struct
    {
        const char* pszSetting; // nullptr: unset
        StockDecoderBuild expected;
    } cases[] = {
        {nullptr, fastest},
        {"baseline", StockDecoderBuild::Baseline},
        {"", fastest},
        {"bmi2", fastest},
    };
    for (const auto& c : cases)
    {
        if (c.pszSetting)
            ::setenv("PELVAR_DECODER_BUILD", c.pszSetting, 1);
        else
            ::unsetenv("PELVAR_DECODER_BUILD");
        ASSERT_TRUE(UseStockDecoderBuild(StockDecoderBuild::Automatic));
        EXPECT_EQ(c.expected, GetStockDecoderBuild()) << (c.pszSetting ? c.pszSetting : "unset");
    }
    ::unsetenv("PELVAR_DECODER_BUILD");

    ASSERT_TRUE(UseStockDecoderBuild(StockDecoderBuild::Baseline));
    EXPECT_EQ(CpuHasBitManipulation(), UseStockDecoderBuild(StockDecoderBuild::BitManipulation));
    EXPECT_EQ(fastest, GetStockDecoderBuild());
    ASSERT_TRUE(UseStockDecoderBuild(StockDecoderBuild::Automatic));
    EXPECT_EQ(fastest, GetStockDecoderBuild());
}

// A held word stepped by one coded value with its change in value (XIntStepped), against the
// general step (XInt from the word) and the values' difference: held words at every exponent's
// edges of both signs and in longer words than they need, stepped by 0, by short codes, by longer
// codes and by an escape, up and (T40's signed steps) down, within the exact range and out of it.
TEST(QuoteFieldReadersTest, SteppedWordAsTheGeneralStepAtEveryEdge)
{
    constexpr INT64 k28 = INT64(1) << 28;
    std::vector<DWORD> held = {0, 1, 100, (DWORD(1) << 29) | 100u, (DWORD(2) << 29) | 7u};
    for (int e = 0; e <= 7; ++e)
        for (const INT64 edge : {k28 << (4 * e), -k28 << (4 * e)})
            for (const INT64 d : {-301, -101, -100, -99, -50, -1, 0, 1, 50, 99, 100, 101, 301})
                held.push_back(XInt32(edge + d * (INT64(1) << (4 * e))).GetRawData());
    const DWORD escapes[] = {5, (DWORD(1) << 29) | 12345u, 0x1FFFFFFFu, 0xE0000001u};
    using quotecodec::SteppedWord;
    auto run = [&](const auto& wide, const auto& ruled, const auto& codes, const auto& steps)
    {
        const BitCodeTable& table = ruled.table;
        for (const DWORD h : held)
        {
            XInt32 prev;
            prev.SetRawData(h);
            auto check = [&](const CBitWriter& w, INT64 v)
            {
                std::vector<BYTE> bytes = w.GetBytes();
                bytes.resize((bytes.size() + 3) / 4 * 4 + 8, 0);
                CBitReader stepped(bytes.data(), bytes.size());
                const SteppedWord r = quotecodec::XIntStepped(stepped, wide, prev);
                CBitReader general(bytes.data(), bytes.size());
                const XInt32 x = quotecodec::XInt(general, ruled, &prev);
                EXPECT_EQ(x.GetRawData(), r.x.GetRawData()) << std::hex << h << " by " << v;
                EXPECT_EQ(x.GetValue() - prev.GetValue(), r.nDelta) << std::hex << h << " by " << v;
                EXPECT_EQ(general.WordBytesRead(bytes.data()), stepped.WordBytesRead(bytes.data()));
            };
            for (const INT64 v : steps)
            {
                CBitWriter w;
                ASSERT_TRUE(EncodeValue(w, table, static_cast<INT32>(v))) << v;
                check(w, v);
            }
            for (const DWORD raw : escapes)
            {
                CBitWriter w;
                WriteCode(w, codes[std::size(codes) - 1], raw);
                check(w, raw);
            }
        }
    };
    // T39's steps: its short codes (to 27,100 by 100, and by 1 to 4,095 in 10 bits or fewer with
    // their data) and longer ones. T40's: signed, both ways.
    const INT64 pT39Steps[] = {0, 100, 1500, 1600, 27100, 3, 4095, 4096, 70000, 436700, 20000000};
    run(bc::wide::T39, bc::ruled::T39, bc::codes::kT39, pT39Steps);
    const INT64 pT40Steps[] = {0, 1, -1, 100, -100, 3100, -3100, 4000, -4000, 70000, -70000};
    run(bc::wide::T40, bc::ruled::T40, bc::codes::kT40, pT40Steps);
}
