#pragma once
// The field readers of the quote-field decoders (QuoteFieldCodec.h, QuoteBookCodec.h,
// QuoteSlowFields.h). They and the parts of a record are forced inline into the record
// decoders: each decoder reads through a CBitReader in a local variable, which stays in
// registers across the record only while no call takes its address. For the decoders' own
// sources only.
#include "core/goods/Goods.h"
#include "core/wire/BitCodeTables.h"
#include "core/wire/BitStream.h"
#include "core/goods/QuoteFieldRules.h"

#include <type_traits>
#include <utility>

namespace quotecodec
{

namespace bc = bitcode;
// The tables with their rules known here (see BitCodeRules).
namespace rc = bitcode::ruled;
// Tables with direct entries by 10 bits (BitCodeWideDirect), where their common codes are longer.
namespace wc = bitcode::wide;

// A count or position that does not fit the record is a damaged stream.
inline constexpr int kBadStream = CBitStream::ErrNoData;

PELVAR_FORCE_INLINE inline DWORD Bit(CBitReader& s)
{
    return s.Read(1);
}

PELVAR_FORCE_INLINE inline DWORD Bits(CBitReader& s, int n)
{
    return s.Read(n);
}

template <typename Table> PELVAR_FORCE_INLINE inline CodedValue Coded(CBitReader& s, const Table& t)
{
    return ReadCoded(s, t);
}

template <typename Table>
PELVAR_FORCE_INLINE inline INT32 Plus(CBitReader& s, const Table& t, INT64 base)
{
    return ReadPlus(s, t, base);
}

template <typename Table>
PELVAR_FORCE_INLINE inline INT32 Minus(CBitReader& s, const Table& t, INT64 base)
{
    return ReadMinus(s, t, base);
}

// Through a table whose rules are known (rc::, wc::), the readers below use the value on each
// path of its read: a short code is never an escape, and its value is used without that test.

template <BitCodeRules R, bool bShortFirst, int nDirectBits, typename Use>
PELVAR_FORCE_INLINE inline auto
DecodeThen(CBitReader& s, BitCodeTableRef<R, bShortFirst, nDirectBits> t, Use&& use)
{
    return s.DecodeThen<R, bShortFirst, nDirectBits>(t.table, std::forward<Use>(use));
}

template <BitCodeRules R, bool bShortFirst, int nDirectBits>
PELVAR_FORCE_INLINE inline INT32 Plus(CBitReader& s, BitCodeTableRef<R, bShortFirst, nDirectBits> t,
                                      INT64 base)
{
    return DecodeThen(s, t,
                      [&](INT32 v, auto bEscape) PELVAR_FORCE_INLINE
                      { return bEscape ? v : Wrap(base + v); });
}

template <BitCodeRules R, bool bShortFirst, int nDirectBits>
PELVAR_FORCE_INLINE inline INT32 Minus(CBitReader& s,
                                       BitCodeTableRef<R, bShortFirst, nDirectBits> t, INT64 base)
{
    return DecodeThen(s, t,
                      [&](INT32 v, auto bEscape) PELVAR_FORCE_INLINE
                      { return bEscape ? v : Wrap(base - v); });
}

// As DecodeXInt: the value's word, packed from its 32 bits.
template <typename Table> PELVAR_FORCE_INLINE inline XInt32 XInt(CBitReader& s, const Table& t)
{
    bool bEscape = false;
    const INT32 v = DecodeValue(s, t, &bEscape);
    XInt32 x;
    x.SetRawData(bEscape ? static_cast<DWORD>(v) : PackWord32(v));
    return x;
}

// Whether every short code of a table (code and data within nDirectBits, not an escape) gives a
// value of the exact range: its own word, which needs no packing.
template <size_t N> constexpr bool ShortValuesAreWords(const BitCode (&codes)[N], int nDirectBits)
{
    for (const BitCode& e : codes)
    {
        if (e.nCodeLen < 1 || e.nCodeLen > 16 || e.wCode >= (1u << e.nCodeLen) || e.cKind == 'O' ||
            e.nCodeLen + e.nDataBits > nDirectBits)
            continue;
        for (DWORD d = 0; d < (DWORD(1) << e.nDataBits); ++d)
        {
            const INT32 v = bitstream_detail::EntryValue(e, d);
            if (v < -(INT32(1) << 28) || v >= (INT32(1) << 28))
                return false;
        }
    }
    return true;
}

// XInt(s, t) above through a table whose short codes all give words of the exact range (kCodes:
// its entries): a short code's value is stored as its word, only the longer codes' are packed.
template <const auto& kCodes, BitCodeRules R, bool bShortFirst, int nDirectBits>
PELVAR_FORCE_INLINE inline XInt32 XIntOfShortWords(CBitReader& s,
                                                   BitCodeTableRef<R, bShortFirst, nDirectBits> t)
{
    static_assert(ShortValuesAreWords(kCodes, nDirectBits));
    return DecodeThen(s, t,
                      [](INT32 v, auto bEscape) PELVAR_FORCE_INLINE
                      {
                          XInt32 x;
                          if constexpr (std::is_same_v<decltype(bEscape), std::false_type>)
                              x.SetRawData(static_cast<DWORD>(v) & 0x1FFFFFFFu);
                          else
                              x.SetRawData(bEscape ? static_cast<DWORD>(v) : PackWord32(v));
                          return x;
                      });
}

// XInt32::Pack with its common case first: a value of the exact range (-2^28 .. 2^28-1) is its
// own mantissa at exponent 0. Inline at each field, so that each field's jump follows that
// field's values (a volume is mostly exact, a large amount mostly not).
PELVAR_FORCE_INLINE inline DWORD PackWord(INT64 v)
{
    if (static_cast<UINT64>(v) + (UINT64(1) << 28) < (UINT64(1) << 29))
        return static_cast<DWORD>(v) & 0x1FFFFFFFu;
    return XInt32::Pack(v);
}
PELVAR_FORCE_INLINE inline XInt32 XIntOf(INT64 v)
{
    XInt32 x;
    x.SetRawData(PackWord(v));
    return x;
}

// Whether packing the word's value gives the word back: its exponent is 0, or its mantissa
// would not fit one exponent lower (outside -2^24 .. 2^24-1). Words sent raw need not be.
PELVAR_FORCE_INLINE inline bool IsShortestWord(DWORD raw)
{
    return raw < (DWORD(1) << 29) || ((raw + (DWORD(1) << 24)) & 0x1FFFFFFFu) >= (DWORD(1) << 25);
}

// A held word moved by a value read (v the new word itself when it is an escape), as DecodeXInt
// steps it. Most differences leave most fields where they were: a step of 0 keeps the word
// without unpacking and packing it, when packing would give the same word. Without the
// saturating add: a word's value and a 32-bit step cannot overflow 64 bits. Pack packs the sum
// (a field whose values mostly lie above the exact range has a packer of its own).
template <auto Pack = PackWord>
PELVAR_FORCE_INLINE inline XInt32 StepWord(const XInt32& prev, INT32 v, bool bEscape)
{
    XInt32 x;
    if (bEscape)
        x.SetRawData(static_cast<DWORD>(v));
    else if (v == 0 && IsShortestWord(prev.GetRawData()))
        x = prev;
    else
        x.SetRawData(Pack(prev.GetValue() + v));
    return x;
}

// The previous value plus the value read, as DecodeXInt.
template <typename Table>
PELVAR_FORCE_INLINE inline XInt32 XInt(CBitReader& s, const Table& t, const XInt32* pPrev)
{
    bool bEscape = false;
    const INT32 v = DecodeValue(s, t, &bEscape);
    return StepWord(*pPrev, v, bEscape);
}

// A held word moved by a step, with the step in value: the new word's value less the held one's.
struct SteppedWord
{
    XInt32 x;
    INT64 nDelta;
};

// XInt(s, t, &prev) with the change in value: what the general path of XIntStepped below
// gives. Out of line: it takes no registers of the record's reader.
[[gnu::noinline]] inline SteppedWord StepWordInValue(XInt32 prev, INT32 v, bool bEscape)
{
    SteppedWord r;
    r.x = StepWord(prev, v, bEscape);
    r.nDelta = r.x.GetValue() - prev.GetValue();
    return r;
}

// XInt(s, t, &prev) with the change in value, for a field whose step is mostly not 0 (a traded
// volume): a held word of exponent 0 and not negative (below 2^28) is its own value, so a step
// that is not an escape is added to it with no unpacking and, when the sum stays exact, is the
// change itself. Any other word or step is stepped as XInt steps it, out of line.
template <typename Table>
PELVAR_FORCE_INLINE inline SteppedWord XIntStepped(CBitReader& s, const Table& t, XInt32 prev)
{
    bool bEscape = false;
    const INT32 v = DecodeValue(s, t, &bEscape);
    const DWORD raw = prev.GetRawData();
    const INT64 n = static_cast<INT64>(raw) + v;
    if (!bEscape && raw < (DWORD(1) << 28) &&
        static_cast<UINT64>(n) + (UINT64(1) << 28) < (UINT64(1) << 29))
    {
        SteppedWord r;
        r.x.SetRawData(static_cast<DWORD>(n) & 0x1FFFFFFFu);
        r.nDelta = v;
        return r;
    }
    return StepWordInValue(prev, v, bEscape);
}

// ---- Whole records: tables read by their classes (bitcode::whole) ----

namespace wt = bitcode::whole;

// As XInt above through a table's classes: a value that is its own word (BitCodeClasses'
// bExactWords) is not packed, and where every value is (bWordIsValue) an escape's raw word is the
// value as well.
template <const auto& kCodes, const auto& kRef>
PELVAR_FORCE_INLINE inline XInt32 XInt(CBitReader& s, bc::BitCodeClassTable<kCodes, kRef> t)
{
    using C = bc::BitCodeClasses<kCodes>;
    bool bEscape = false;
    const INT32 v = DecodeValue(s, t, &bEscape);
    XInt32 x;
    if constexpr (C::bWordIsValue)
        x.SetRawData(static_cast<DWORD>(v));
    else if constexpr (C::bExactWords)
        x.SetRawData(bEscape ? static_cast<DWORD>(v) : static_cast<DWORD>(v) & 0x1FFFFFFFu);
    else
        x.SetRawData(bEscape ? static_cast<DWORD>(v) : PackWord32(v));
    return x;
}

PELVAR_FORCE_INLINE inline signed char Direction(CBitReader& s)
{
    return static_cast<signed char>(static_cast<int>(Bits(s, 2)) - 1);
}

PELVAR_FORCE_INLINE inline int PriceFactor(CBitReader& s)
{
    return Bit(s) ? 10 : 1;
}

// The goods' previous close in record units.
inline INT32 RefClose(const CGoods& goods, int f)
{
    return static_cast<INT32>(static_cast<DWORD>(goods.m_nPreClose) / static_cast<DWORD>(f));
}

PELVAR_FORCE_INLINE inline bool SumMatches(CBitReader& s, BYTE sum)
{
    return static_cast<BYTE>(Bits(s, 8)) == sum;
}

// Runs read(reader, args...) over a stream through a copy of a cursor's reader in a local
// variable, which stays in registers as read is inline, and gives it back when read is done (a
// part that throws leaves the stream where it began).
template <auto Read, typename... Args> inline auto ReadThrough(CBitStream& source, Args&&... args)
{
    CBitCursor cursor(source);
    CBitReader reader = cursor;
    if constexpr (std::is_void_v<decltype(Read(reader, args...))>)
    {
        Read(reader, std::forward<Args>(args)...);
        cursor.SetReader(reader);
    }
    else
    {
        const auto result = Read(reader, std::forward<Args>(args)...);
        cursor.SetReader(reader);
        return result;
    }
}

// A record read into the cleared record out by read(reader, out, args...): its result, or -2
// when the stream ran out or held what does not fit the record.
template <auto Read, typename... Args>
inline int ReadRecordThrough(CBitStream& source, CDynamicQuote& out, Args&&... args)
{
    out.Clear();
    try
    {
        return ReadThrough<Read>(source, out, std::forward<Args>(args)...);
    }
    catch (int)
    {
        return -2;
    }
}

// The byte sums of a field's four bytes, as the records' sums add them.
inline DWORD Sum(DWORD v)
{
    return WordByteSum(v);
}
inline DWORD Sum(int v)
{
    return WordByteSum(static_cast<DWORD>(v));
}
inline DWORD Sum(const XInt32& x)
{
    return WordByteSum(x.GetRawData());
}

} // namespace quotecodec
