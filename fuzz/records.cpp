// The bit-stream reader and the record decoders of the compressed replies. The first byte
// picks the decoder, the second the goods (low bits) and whether the stream runs over a reply
// buffer or a plain memory block (high bit); the rest is the stream. Framing in front of the
// records (counts, list heads, leading bits) is read as the reply readers read it.
#include "core/wire/BitCodeTables.h"
#include "core/wire/BitStream.h"
#include "core/groups/BlockGroups.h"
#include "core/series/DayRecord.h"
#include "core/goods/Goods.h"
#include "core/series/Level2Record.h"
#include "core/series/MinuteData.h"
#include "core/series/MinuteRecord.h"
#include "core/goods/QueueMatrix.h"
#include "core/goods/QuoteFieldCodec.h"
#include "fuzz/FuzzSupport.h"
#include "platform/wqc/Buffer.h"

#include <memory>
#include <vector>

namespace
{

// Turns one fuzz input into a decoding run: LLVMFuzzerTestOneInput takes the decoder number and
// the form byte, builds the goods and a bit stream over the rest, and hands them to Run. Run
// decodes until a decoder refuses, the stream is used up or a fixed number of rounds is reached.
// The raw-bits decoder goes its own way, with 64 selector bytes ahead of its stream. Nothing
// checks the decoded values; a run fails only by crashing or by letting an exception out. The
// enumerators' order is a contract with the numbers RecordSeeds passes in seeds.cpp.
enum Decoder
{
    kRawBits,
    kStockRecord,
    kHKRecord,
    kFuturesRecord,
    kSlowFields,
    kMinutes,
    kHisMinutes,
    kMultiHisDay,
    kBars,
    kTicks,
    kTrades,
    kOrders,
    kPriceVolume,
    kOrderQueue,
    kGroupRows,
    kDecoderCount
};

// Up to 64 reads of values through the tables the selector bytes name, and plain bit reads.
void RawBits(fuzz::Input& in, CBitStream& stream)
{
    for (int i = 0; i < 64; ++i)
    {
        // Bit 7 set means a plain read: 0xC5 asks for 5 bits with the second argument true.
        // Otherwise op % 49 names a table, so 0x43 (67) takes table 18, and bit 6 passes the
        // previous value i * 1000. A number without a table uses up its selector and reads
        // nothing.
        const uint8_t op = in.Byte();
        if (op & 0x80)
            stream.Read(op & 0x3F, (op & 0x40) != 0);
        else if (const BitCodeTable* pTable = bitcode::TableByNumber(op % 49))
        {
            XInt32 x;
            const XInt32 prev(static_cast<INT64>(i) * 1000);
            DecodeXInt(x, stream, *pTable, (op & 0x40) ? &prev : nullptr);
        }
    }
}

// A whole record, then differences from the last good one while the stream holds them.
template <class Whole, class Diff>
void Records(CGoods& goods, CBitStream& stream, Whole whole, Diff diff)
{
    CDynamicQuote prev{};
    if (whole(prev) < 0)
        return;
    for (int i = 0; i < 16 && stream.GetBitsLeft() > 0; ++i)
    {
        CDynamicQuote out{};
        if (diff(prev, out) < 0)
            return;
        // Moves on only after a good decode, so a refused difference never becomes the base of the
        // next one.
        prev = out;
    }
    (void)goods;
}

// Cases that read framing bits themselves catch int, which a read may throw. The others have no
// handler, so a code escaping from their decoders ends the run as a crash.
void Run(int nDecoder, CGoods& goods, BOOL bLevel2, CBitStream& stream)
{
    switch (nDecoder)
    {
    case kStockRecord:
        Records(
            goods, stream,
            [&](CDynamicQuote& out) { return DecodeStockRecordFull(&goods, bLevel2, out, stream); },
            [&](const CDynamicQuote& prev, CDynamicQuote& out)
            { return DecodeStockRecord(&goods, &prev, out, stream); });
        break;
    case kHKRecord:
        Records(
            goods, stream,
            [&](CDynamicQuote& out) { return DecodeHKRecordFull(&goods, out, stream); },
            [&](const CDynamicQuote& prev, CDynamicQuote& out)
            { return DecodeHKRecord(out, &goods, stream, &prev); });
        break;
    case kFuturesRecord:
        Records(
            goods, stream,
            [&](CDynamicQuote& out)
            { return DecodeFuturesRecordFull(&goods, bLevel2, out, stream); },
            [&](const CDynamicQuote& prev, CDynamicQuote& out)
            { return DecodeFuturesRecord(&goods, &prev, out, stream); });
        break;
    case kSlowFields:
        DecodeGoodsStaticFields(&goods, stream);
        DecodeFuturesStaticFields(&goods, stream);
        DecodeValueStaticFields(&goods, stream);
        break;
    case kMinutes:
    {
        // The array is kept between rounds, so later calls meet the minutes of earlier ones. The
        // loop stops on a negative result or an empty stream, so a successful call has to consume
        // bits.
        CSortArray<CMinute> arr;
        while (DecodeMinutes(stream, &goods, arr) >= 0 && stream.GetBitsLeft() > 0)
        {
        }
        break;
    }
    case kHisMinutes:
    {
        int head[3] = {};
        CSortArray<CHisMin> arr;
        DecodeHisMinutes(stream, head, arr);
        break;
    }
    case kMultiHisDay:
        try
        {
            // One bit says whether a count comes first; after that a 1 bit stands before each day
            // and a 0 bit ends the list.
            if (ReadBits(1, stream, TRUE))
                ReadCount(stream);
            while (ReadBits(1, stream, TRUE))
            {
                CMultiHisMin day;
                if (DecodeMultiHisDay(day, stream) < 0)
                    break;
            }
        }
        catch (int)
        {
        }
        break;
    case kBars:
    {
        CSortArray<CDay> arr;
        for (int kind = BAR_KIND_DAY; kind <= BAR_KIND_MIN30; ++kind)
            if (DecodeBars(stream, &goods, arr, kind) < 0)
                break;
        break;
    }
    case kTicks:
    case kTrades:
    case kOrders:
        try
        {
            CListReplyHead head;
            ReadListReplyHead(stream, head);
            // The count is whatever the stream says, so the decoders must cope with a huge one, or
            // a negative one after the cast.
            const int n = static_cast<int>(head.dwCount);
            if (nDecoder == kTicks)
            {
                std::vector<CBargain> out;
                DecodeTicks(stream, &goods, n, out);
            }
            else if (nDecoder == kTrades)
            {
                std::vector<CTrade> out;
                DecodeTrades(stream, &goods, n, out);
            }
            else
            {
                std::vector<COrder> out;
                DecodeOrders(stream, &goods, n, out);
            }
        }
        catch (int)
        {
        }
        break;
    case kPriceVolume:
        try
        {
            std::vector<CTradePV> out;
            DecodePVRows(stream, &goods, static_cast<int>(ReadCount(stream)), out);
        }
        catch (int)
        {
        }
        break;
    case kOrderQueue:
    {
        // One matrix serves up to eight rounds, so a later decode works on what the earlier ones
        // left. Only -2 ends the loop early; other results go on.
        auto matrix = std::make_unique<CQueueMatrix>();
        for (int i = 0; i < 8 && stream.GetBitsLeft() > 0; ++i)
            if (DecodeQueueMatrix(*matrix, stream) == -2)
                break;
        break;
    }
    case kGroupRows:
    {
        // Field order decides how the bits are read, so this list must equal kFields in
        // RecordSeeds of seeds.cpp.
        static const short kFields[] = {0, 1, 2, 5, 12, 10, 22, 23};
        CSortArray<CGroupValue> rows;
        for (int i = 0; i < 32 && stream.GetBitsLeft() > 0; ++i)
        {
            DWORD dwCode = 0;
            CGroupValue row;
            if (DecodeBlockCode(stream, dwCode) != 0 ||
                DecodeBlockStatRow(stream, dwCode, kFields, static_cast<int>(std::size(kFields)),
                                   rows, row) != 0)
                break;
        }
        break;
    }
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    fuzz::Input in(pData, nSize);
    // Bytes 0x11 0x93 give 17 % 15 = 2, the Hong Kong decoder, with goods kind 3, bLevel2 set and
    // the memory-block stream.
    const int nDecoder = in.Byte() % kDecoderCount;
    const uint8_t form = in.Byte();
    CGoods goods;
    fuzz::MakeGoods(form & 0x0F, goods);
    const BOOL bLevel2 = (form & 0x10) != 0;
    if (nDecoder == kRawBits)
    {
        // The selector bytes of the reads come from the front, the stream is the rest.
        std::vector<uint8_t> ops;
        // These bytes must be taken before FillBuffer, so that the stream starts at offset 66 of
        // the input, behind the two leading bytes and the 64 selectors.
        for (int i = 0; i < 64; ++i)
            ops.push_back(in.Byte());
        fuzz::Input opIn(ops.data(), ops.size());
        CBuffer buffer;
        in.FillBuffer(buffer);
        CBitStream stream(&buffer);
        try
        {
            RawBits(opIn, stream);
        }
        catch (int)
        {
        }
        return 0;
    }
    if (form & 0x80)
    {
        CBitStream stream(in.Rest(), static_cast<UINT>(in.RestSize()));
        Run(nDecoder, goods, bLevel2, stream);
    }
    else
    {
        CBuffer buffer;
        in.FillBuffer(buffer);
        CBitStream stream(&buffer);
        Run(nDecoder, goods, bLevel2, stream);
    }
    return 0;
}
