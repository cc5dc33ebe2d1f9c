#pragma once
// CBitStream: the bit reader of the compressed quote replies, and the table-driven decoding of
// one value through a prefix-code table (the tables themselves are in BitCodeTables.h).
//
// Bits are read most significant first within a byte, bytes in ascending order. Over a reply
// buffer the stream takes the data in whole 32-bit words: the buffer's read position moves 4
// bytes each time a word is first needed, so once the stream is done the buffer stands right
// after the last word a bit was read from, and a plain field that follows starts on a 4-byte
// boundary counted from where the stream began.
//
// Failures are thrown as int codes, which every record decoder catches:
//   CBitStream::ErrNoData   (-2) the data ran out (or a buffer read failed)
//   CBitStream::ErrNoCode   (-3) no entry of the table matches (or no table / no entries)
//   CBitStream::ErrNoBuffer (-4) a buffer stream without a buffer
#include "platform/win/base/WinDef.h"
#include "platform/wqc/Buffer.h"
#include "platform/wqc/XInt32.h"

#include <bit>
#include <cstring>
#include <type_traits>

// The decoder's small readers are forced inline, so that each record form compiles to one
// straight routine. Unoptimised builds (the sanitizer build) keep them as calls: forced there,
// every form of the decoder grows to megabytes of checked code, linked into every program.
#if defined(__OPTIMIZE__)
#define PELVAR_FORCE_INLINE __attribute__((always_inline))
#else
#define PELVAR_FORCE_INLINE
#endif

// One entry of a prefix-code table. Kinds (d = the data bits unsigned, s = the same bits as a
// two's-complement number of that width):
//   'C' base (data bits, if any, are read and dropped)
//   'D' d + base
//   'I' s + base when s >= 0, s - base when s < 0
//   'H' (d + base) * 100
//   'h' as 'I', times 100
//   'O' the raw data bits: an escape, which stands for itself instead of a difference
//   other: 0
struct BitCode
{
    WORD wCode;     // the prefix code, right-aligned
    BYTE nCodeLen;  // its length in bits (1-16)
    char cKind;     // how the value is made
    BYTE nDataBits; // data bits after the code (0-32)
    INT32 nBase;    // the kind's constant
};

// A table's entry by the next 8 bits of a stream, 8 bytes:
// - for a short code (code and data together at most 8 of those bits): the value made and the
//   bits taken;
// - for any other entry those 8 bits find: its rule without the kind, so that the value needs no
//   look at the entry: the bits it takes, its data bits, the base (0 for an escape and for
//   kinds without one) and the flags below.
// Built at compile time from the same rules as the decoding by the entry. Both bit counts are
// kDirectNone where they do not apply, so that one comparison with the bits at hand says
// whether the entry serves.
struct BitCodeDirect
{
    enum : BYTE
    {
        FlagData = 1,    // the data bits count (not for 'C' and unknown kinds)
        FlagSigned = 2,  // the data bits are a two's-complement number
        FlagHundred = 4, // the value is times 100
        FlagEscape = 8,  // an escape: the data bits stand for themselves
    };
    static constexpr BYTE kDirectNone = 0xFF;
    INT32 nValue = 0;          // a short code's value; else the base
    BYTE nBits = kDirectNone;  // a short code's bits
    BYTE nTotal = kDirectNone; // code and data bits of the entry found
    BYTE nData = 0;            // data bits of the entry
    BYTE nFlags = 0;
};
static_assert(sizeof(BitCodeDirect) == 8, "one load per entry");

namespace bitstream_detail
{
// The direct entries of a table without an index: none serves, every value takes the search.
inline constexpr BitCodeDirect kNoDirect[256] = {};
} // namespace bitstream_detail

// A table: its entries, searched in order; the codes of one table are prefix-free.
// pByPrefix, when set, finds the entry by the next 8 bits without the search, and pDirect gives
// its value or rule (see BitCodePrefixIndex below).
struct BitCodeTable
{
    const BitCode* pCodes;
    int nCount;
    const BYTE* pByPrefix = nullptr;
    const BitCodeDirect* pDirect = bitstream_detail::kNoDirect;
};

inline bool IsEscape(const BitCode* pEntry)
{
    return pEntry && pEntry->cKind == 'O';
}

namespace bitstream_detail
{

// The n-bit two's-complement reading of d (n 0-32).
constexpr INT32 SignExtend(DWORD d, int n)
{
    if (n <= 0)
        return 0;
    if (n >= 32)
        return static_cast<INT32>(d);
    const DWORD sign = DWORD(1) << (n - 1);
    d &= (sign << 1) - 1;
    return static_cast<INT32>(static_cast<INT64>(d ^ sign) - static_cast<INT64>(sign));
}

// Values wrap to 32 bits as the wire form does; the arithmetic itself stays defined.
constexpr INT32 Wrap(INT64 v)
{
    return static_cast<INT32>(static_cast<DWORD>(static_cast<UINT64>(v)));
}

constexpr INT32 SignedRule(INT32 s, INT32 base)
{
    return Wrap(s >= 0 ? INT64(s) + base : INT64(s) - base);
}

// The value an entry gives for its data bits d. Without a switch: which entry of a table
// matched changes with the data, and a jump on its kind would be mispredicted as often.
constexpr INT32 EntryValue(const BitCode& e, DWORD d)
{
    // Kinds as bits of a mask from 'C' ('h' is the highest).
    constexpr auto bit = [](char c) { return UINT64(1) << (c - 'C'); };
    const unsigned k = static_cast<unsigned>(static_cast<unsigned char>(e.cKind) - 'C');
    const UINT64 kind = k < 64 ? UINT64(1) << k : 0;
    if (!(kind & (bit('C') | bit('D') | bit('I') | bit('H') | bit('h') | bit('O'))))
        return 0;
    const bool bSigned = kind & (bit('I') | bit('h'));
    // The n data bits as a signed number, shifted up and back in two steps each so that n = 0
    // (a constant) gives 0 without a branch.
    const int up = 63 - e.nDataBits;
    const INT64 s = static_cast<INT64>((UINT64(d) << up) << 1) >> up >> 1;
    INT64 x = bSigned ? s : INT64(d);
    if (kind & bit('C'))
        x = 0;
    const INT64 base = (kind & bit('O')) ? 0 : e.nBase;
    x += x >= 0 ? base : -base;
    return Wrap((kind & (bit('H') | bit('h'))) ? x * 100 : x);
}

// The value of an entry's data bits d by its rule in a direct entry (x.nData bits): the same
// value as EntryValue, with the kind worked out beforehand.
inline INT32 DirectValue(const BitCodeDirect& x, DWORD d)
{
    const int up = 63 - x.nData;
    const INT64 s = static_cast<INT64>((UINT64(d) << up) << 1) >> up >> 1;
    INT64 v = (x.nFlags & BitCodeDirect::FlagSigned) ? s : INT64(d);
    if (!(x.nFlags & BitCodeDirect::FlagData))
        v = 0;
    const INT64 base = x.nValue;
    v += v >= 0 ? base : -base;
    return Wrap((x.nFlags & BitCodeDirect::FlagHundred) ? v * 100 : v);
}

// The same with the entry's data bits at the top of top (its code shifted out), read signed or
// unsigned straight from there: no shifting of the bits up again to extend their sign. Entries
// without data bits are never flagged signed, so the signed reading of none is 0 as well.
// R: the table's rules (BitCodeRules, declared below), which spare the looks at the flags that
// every longer code of the table answers alike.
template <auto R>
PELVAR_FORCE_INLINE inline INT32 DirectValueOfTop(const BitCodeDirect& x, UINT64 top)
{
    using Rules = decltype(R);
    const int down = 63 - x.nData;
    const INT64 sv = (static_cast<INT64>(top) >> 1) >> down;
    const INT64 uv = static_cast<INT64>((top >> 1) >> down);
    INT64 v = 0;
    if constexpr (R.nSigned == Rules::All)
        v = sv;
    else if constexpr (R.nSigned == Rules::None)
        v = uv;
    else
        v = (x.nFlags & BitCodeDirect::FlagSigned) ? sv : uv;
    if constexpr (R.nData == Rules::None)
        v = 0;
    else if constexpr (R.nData == Rules::Some)
    {
        if (!(x.nFlags & BitCodeDirect::FlagData))
            v = 0;
    }
    const INT64 base = x.nValue;
    if constexpr (R.nSigned == Rules::None)
        v += base; // an unsigned reading is never below 0
    else
        v += v >= 0 ? base : -base;
    if constexpr (R.nHundred == Rules::All)
        v *= 100;
    else if constexpr (R.nHundred == Rules::Some)
        v = (x.nFlags & BitCodeDirect::FlagHundred) ? v * 100 : v;
    return Wrap(v);
}

} // namespace bitstream_detail

namespace bitstream_detail
{
// The first entry (in search order) that the next B bits b find: its index; N when an entry
// with a longer code comes first or matches (the search's); N + 1 when no entry can match.
template <size_t N> constexpr size_t EntryByBits(const BitCode (&codes)[N], int b, int B)
{
    for (size_t i = 0; i < N; ++i)
    {
        const BitCode& e = codes[i];
        if (e.nCodeLen < 1 || e.nCodeLen > 16 || e.wCode >= (1u << e.nCodeLen))
            continue; // never matches
        if (e.nCodeLen <= B && (b >> (B - e.nCodeLen)) == e.wCode)
            return i;
        if (e.nCodeLen > B && (e.wCode >> (e.nCodeLen - B)) == b)
            return N;
    }
    return N + 1;
}

// The direct entry of e as the next B bits b find it (see BitCodeDirect): a short code's value
// when code and data fit in the B bits, else the entry's rule.
constexpr BitCodeDirect DirectEntry(const BitCode& e, int b, int B)
{
    BitCodeDirect x;
    const int total = e.nCodeLen + e.nDataBits;
    const char c = e.cKind;
    const bool bKind = c == 'C' || c == 'D' || c == 'I' || c == 'H' || c == 'h' || c == 'O';
    x.nTotal = static_cast<BYTE>(total);
    x.nData = e.nDataBits;
    x.nFlags = static_cast<BYTE>(
        (bKind && c != 'C' ? BitCodeDirect::FlagData : 0) |
        ((c == 'I' || c == 'h') && e.nDataBits > 0 ? BitCodeDirect::FlagSigned : 0) |
        (c == 'H' || c == 'h' ? BitCodeDirect::FlagHundred : 0) |
        (c == 'O' ? BitCodeDirect::FlagEscape : 0));
    x.nValue = bKind && c != 'O' ? e.nBase : 0;
    // An escape is never short: readers tell it by its rule.
    if (total <= B && c != 'O')
    {
        const DWORD d =
            static_cast<DWORD>(b >> (B - total)) & static_cast<DWORD>((1u << e.nDataBits) - 1);
        x.nValue = EntryValue(e, d);
        x.nBits = static_cast<BYTE>(total);
    }
    return x;
}
} // namespace bitstream_detail

// The entry of a table by the next 8 bits of a stream: 1 + the index of the first entry (in
// search order) that matches, kPrefixSearch when an entry with a longer code comes first or
// matches, kPrefixNoCode when no entry can match. Tables of up to 250 entries. pDirect: the
// short codes' values (BitCodeDirect).
constexpr BYTE kPrefixSearch = 0;
constexpr BYTE kPrefixNoCode = 0xFF;
template <size_t N> struct BitCodePrefixIndex
{
    BYTE pEntry[256] = {};
    BitCodeDirect pDirect[256] = {};

    constexpr explicit BitCodePrefixIndex(const BitCode (&codes)[N])
    {
        static_assert(N < 251, "a table of this size needs the search");
        for (int b = 0; b < 256; ++b)
        {
            const size_t i = bitstream_detail::EntryByBits(codes, b, 8);
            pEntry[b] = i == N ? kPrefixSearch : i > N ? kPrefixNoCode : static_cast<BYTE>(i + 1);
            if (i < N)
                pDirect[b] = bitstream_detail::DirectEntry(codes[i], b, 8);
        }
    }
};

// Direct entries by the next nIndexBits (9-12) bits, as BitCodePrefixIndex's by 8: for a table
// whose common codes with their data take a few bits more than 8, so that they are short codes
// too. Codes longer than nIndexBits find entries that never serve (the search reads them).
template <size_t N, int nIndexBits> struct BitCodeWideDirect
{
    static_assert(nIndexBits > 8 && nIndexBits <= 12);
    BitCodeDirect pDirect[1 << nIndexBits] = {};

    constexpr explicit BitCodeWideDirect(const BitCode (&codes)[N])
    {
        for (int b = 0; b < (1 << nIndexBits); ++b)
            if (const size_t i = bitstream_detail::EntryByBits(codes, b, nIndexBits); i < N)
                pDirect[b] = bitstream_detail::DirectEntry(codes[i], b, nIndexBits);
    }
};

// What a table's longer codes do (its escapes and every entry whose code and data take more
// than the 8 bits of a direct entry), worked out at compile time from its entries: a reader
// compiled against the table applies a rule all of them share without looking at the entry's
// flags. Each rule holds for all of them, none, or some (the flag decides).
struct BitCodeRules
{
    enum : BYTE
    {
        None = 0,
        All = 1,
        Some = 2,
    };
    BYTE nSigned = Some;  // the data bits read as a two's-complement number
    BYTE nHundred = Some; // the value times 100
    BYTE nData = Some;    // the data bits count
    constexpr bool operator==(const BitCodeRules&) const = default;
};

// The rules of any table: every flag looked at.
inline constexpr BitCodeRules kAnyRules{};

template <size_t N> constexpr BitCodeRules RulesOf(const BitCode (&codes)[N])
{
    bool pYes[3] = {};
    bool pNo[3] = {};
    for (const BitCode& e : codes)
    {
        if (e.nCodeLen < 1 || e.nCodeLen > 16 || e.wCode >= (1u << e.nCodeLen))
            continue; // never matches
        const char c = e.cKind;
        if (e.nCodeLen + e.nDataBits <= 8 && c != 'O')
            continue; // always given whole by its direct entry
        // The flags as BitCodePrefixIndex sets them.
        const bool bKind = c == 'C' || c == 'D' || c == 'I' || c == 'H' || c == 'h' || c == 'O';
        const bool pFlag[3] = {(c == 'I' || c == 'h') && e.nDataBits > 0, c == 'H' || c == 'h',
                               bKind && c != 'C'};
        for (int i = 0; i < 3; ++i)
        {
            // An escape of 32 data bits reads the same either way once wrapped to 32 bits (its
            // base is 0).
            if (i == 0 && c == 'O' && e.nDataBits == 32)
                continue;
            (pFlag[i] ? pYes : pNo)[i] = true;
        }
    }
    auto rule = [&](int i) -> BYTE
    {
        return pYes[i] && pNo[i] ? BitCodeRules::Some
                                 : (pYes[i] ? BitCodeRules::All : BitCodeRules::None);
    };
    return {rule(0), rule(1), rule(2)};
}

// Whether a table's short codes (code and data within the 8 bits of a direct entry) are its
// likely values: a prefix code of n bits is made for a value of about 2^-n, so the share of the
// 256 direct entries its short codes fill is the share of values they are expected to take. At
// three quarters or more a reader takes them before it looks at the window's fill (at half, the
// readers of the benchmark's records ran more instructions in all).
template <size_t N> constexpr bool ShortCodesFirst(const BitCode (&codes)[N])
{
    int nShort = 0;
    for (const BitCode& e : codes)
    {
        if (e.nCodeLen < 1 || e.nCodeLen > 8 || e.wCode >= (1u << e.nCodeLen))
            continue;
        if (e.nCodeLen + e.nDataBits <= 8 && e.cKind != 'O')
            nShort += 256 >> e.nCodeLen;
    }
    return 4 * nShort >= 3 * 256;
}

class CBitCursor;
class CBitStream
{
    friend class CBitCursor;

public:
    static constexpr int ErrNoData = -2;
    static constexpr int ErrNoCode = -3;
    static constexpr int ErrNoBuffer = -4;

    enum : BYTE
    {
        ModeBuffer = 0,   // over a CBuffer, from its read position
        ModeBlock = 1,    // over a memory block the caller keeps
        ModeOwnBlock = 2, // over a memory block (new[]) that the stream frees
    };

    // Over the unread bytes of a reply buffer.
    explicit CBitStream(CBuffer* pBuffer) : m_nMode(ModeBuffer), m_pBuffer(pBuffer) {}
    // Over nBytes of memory (ModeBlock or ModeOwnBlock).
    CBitStream(const BYTE* pBlock, UINT nBytes, BYTE nMode = ModeBlock);
    virtual ~CBitStream()
    {
        if (m_nMode == ModeOwnBlock)
            delete[] m_pBlock;
    }
    CBitStream(const CBitStream&) = delete;
    CBitStream& operator=(const CBitStream&) = delete;

    // Bits read so far, counted from the start of the stream.
    int GetPosition() const { return m_nPosition; }
    // Bits that can still be read: mode 0 counts the taken words' unread bits and the buffer's
    // unread bytes.
    INT64 GetBitsLeft() const;

    // The next nBits (1-32) as an unsigned number, the first bit read the highest. Without
    // bAdvance the bits are only looked at. Any other nBits gives 0 and reads nothing.
    DWORD Read(int nBits, BOOL bAdvance)
    {
        if (nBits < 1 || nBits > 32)
            return 0;
        if (m_nPosition + nBits > m_nWindowEnd)
        {
            Refill();
            if (m_nPosition + nBits > m_nWindowEnd)
                throw ErrNoData;
        }
        const DWORD bits = static_cast<DWORD>(m_qwWindow >> (64 - nBits));
        if (bAdvance)
            Skip(nBits);
        return bits;
    }

    // One coded value through a table (see DecodeValue below).
    const BitCode* Decode(const BitCode* pTable, int nCount, const BYTE* pByPrefix, INT32& nValue,
                          int& nBits)
    {
        // The common case: a table with a prefix index, an entry found by the next 8 bits, and
        // code and data all in the window.
        if (pByPrefix && pTable && nCount >= 1)
        {
            if (Window() < 32)
                Fill();
            if (Window() >= 16)
            {
                const BYTE k = pByPrefix[m_qwWindow >> 56];
                if (k != kPrefixSearch && k != kPrefixNoCode &&
                    DecodeEntry(pTable[k - 1], nValue, nBits))
                    return pTable + (k - 1);
            }
        }
        return DecodeSlow(pTable, nCount, pByPrefix, nValue, nBits);
    }

    // The same through a table: a short code's value straight from its direct entry, any other
    // code by the entry the direct entry names, as above.
    const BitCode* Decode(const BitCodeTable& t, INT32& nValue, int& nBits)
    {
        if (t.pDirect && t.pCodes && t.nCount >= 1)
        {
            if (Window() < 32)
                Fill();
            const size_t b = m_qwWindow >> 56;
            const BitCodeDirect& x = t.pDirect[b];
            // The bits after the code's own may lie past the window's end: they are not used.
            if (x.nBits <= Window())
            {
                Skip(x.nBits);
                nValue = x.nValue;
                nBits = x.nBits;
                return t.pCodes + (t.pByPrefix[b] - 1);
            }
            if (x.nTotal != BitCodeDirect::kDirectNone && Window() >= 16)
            {
                const int total = x.nTotal;
                if (total > Window())
                    Refill(); // a long escape, or the end of the data
                if (total <= Window())
                {
                    const DWORD d = TakeCodeAndData(total - x.nData, x.nData);
                    nValue = bitstream_detail::DirectValue(x, d);
                    nBits = total;
                    return t.pCodes + (t.pByPrefix[b] - 1);
                }
            }
        }
        return DecodeSlow(t.pCodes, t.nCount, t.pByPrefix, nValue, nBits);
    }

private:
    // The value of entry e, whose code starts the window (at least 16 bits in it); false, with
    // nothing read, when code and data are not all in the data.
    bool DecodeEntry(const BitCode& e, INT32& nValue, int& nBits)
    {
        const int n = e.nDataBits;
        const int total = e.nCodeLen + n;
        if (total > Window())
            Refill(); // a long escape, or the end of the data
        if (total > Window())
            return false;
        const DWORD d = TakeCodeAndData(e.nCodeLen, n);
        nValue = bitstream_detail::EntryValue(e, d);
        nBits = total;
        return true;
    }
    // Moves past a code of nCodeLen bits and the nData bits after it, all in the window, and
    // returns those data bits.
    DWORD TakeCodeAndData(int nCodeLen, int nData)
    {
        const int total = nCodeLen + nData;
        if (total <= 32)
        {
            // Code and data in one move: the low bits are the data.
            const DWORD bits = static_cast<DWORD>(m_qwWindow >> (64 - total));
            Skip(total);
            return bits & static_cast<DWORD>((UINT64(1) << nData) - 1);
        }
        // An escape's word after its code (nData is above 16 here).
        const DWORD d = static_cast<DWORD>((m_qwWindow << nCodeLen) >> (64 - nData));
        Skip(nCodeLen);
        Skip(nData);
        return d;
    }
    // Moves past nBits (0-32) of the window, taking the next word of a reply buffer when they
    // reach into it.
    void Skip(int nBits)
    {
        if (m_nPosition + nBits > m_nTakenEnd)
        {
            // The next word of a reply buffer, whole in the window: taken inline.
            if (m_nMode == ModeBuffer && m_nWindowEnd - m_nTakenEnd >= 32 &&
                m_pBuffer->GetBufferLen() >= 4)
            {
                m_pBuffer->SkipData(4);
                m_nTakenEnd += 32;
            }
            else
                TakeWord();
        }
        m_qwWindow <<= nBits;
        m_nPosition += nBits;
    }
    // Valid bits in the window, and (mode 0) how many of them belong to taken words.
    int Window() const { return m_nWindowEnd - m_nPosition; }
    int Taken() const { return m_nTakenEnd - m_nPosition; }
    // Loads the window with as many bits as it holds (all that are left, near the end).
    void Refill();
    // The same, inline while a reply buffer has 8 unread bytes: the taken word's unread bits
    // stay at the top, the buffer's next 8 bytes follow them.
    void Fill()
    {
        if (m_nMode == ModeBuffer && m_pBuffer && m_pBuffer->GetBufferLen() >= 8)
        {
            UINT64 ahead;
            std::memcpy(&ahead, m_pBuffer->GetBuffer(), 8);
            if constexpr (std::endian::native == std::endian::little)
                ahead = __builtin_bswap64(ahead);
            const int nTaken = Taken();
            const UINT64 taken = nTaken > 0 ? m_qwWindow & ~(~UINT64(0) >> nTaken) : 0;
            m_qwWindow = taken | (ahead >> nTaken);
            m_nWindowEnd = m_nPosition + 64;
        }
        else
            Refill();
    }
    // Takes the word that follows the taken bits from the reply buffer (throws ErrNoData when
    // it is not whole).
    void TakeWord();
    const BitCode* DecodeSlow(const BitCode* pTable, int nCount, const BYTE* pByPrefix,
                              INT32& nValue, int& nBits);

    // Blocks take no words: the end of their taken bits stays out of reach.
    static constexpr int kNoWords = 1 << 30;

    // The bits from the position on, first bit at the top; valid up to position m_nWindowEnd
    // (at most 64 bits). Mode 0: the bits up to m_nTakenEnd belong to words already taken from
    // the buffer (at most 32 of them); the window's bits after them are looked at only, from the
    // buffer's unread bytes.
    UINT64 m_qwWindow = 0;
    int m_nPosition = 0;
    int m_nWindowEnd = 0;
    int m_nTakenEnd = 0;
    BYTE m_nMode = ModeBuffer;
    const BYTE* m_pBlock = nullptr;
    INT64 m_nBitCount = 0; // modes 1 and 2: total bits of the block
    CBuffer* m_pBuffer = nullptr;
};

// The reading state of a stream as plain values, for decoders that keep it in registers: the
// window, how many of its bits are valid and the next bytes to load, with no word bookkeeping
// per value. A decoder copies it into a local variable for a run of fields and copies it back
// after them; its members are of types that record fields never have (64-bit numbers,
// pointers), so stores into a record do not make the compiler reload it, and its rare paths take
// its members by value. It is opened on a stream by a CBitCursor.
class CBitReader
{
public:
    CBitReader() = default;
    // Over the nBytes at p as a reply buffer's stream reads them: its whole words only (the
    // bytes after the last whole word are never read). A record decoder that reads a reply
    // buffer straight through it, without a stream, moves the buffer past WordBytesRead(p)
    // when it is done.
    CBitReader(const BYTE* p, size_t nBytes) : m_pNext(p) { SetEnd(p + (nBytes & ~size_t(3))); }
    // The bytes of the whole words the bits read since p reach into.
    PELVAR_FORCE_INLINE UINT WordBytesRead(const BYTE* p) const
    {
        const INT64 nRead = (m_pNext - p) * 8 - m_nBits;
        return static_cast<UINT>(((nRead + 31) >> 5) * 4);
    }

    // The next nBits (1-32) as an unsigned number, the first bit read the highest; any other
    // nBits gives 0 and reads nothing. Throws as the stream does past the end.
    PELVAR_FORCE_INLINE DWORD Read(int nBits)
    {
        if (nBits < 1 || nBits > 32)
            return 0;
        if (m_nBits < nBits && !TopUp(nBits))
            Fail(m_nEndCode);
        const DWORD bits = static_cast<DWORD>(m_qwWindow >> (64 - nBits));
        Drop(nBits);
        return bits;
    }

    // One coded value through a table, and whether it was an escape. Short codes come straight
    // from the table's direct entry, other codes of up to 8 bits by their entry's rule; longer
    // codes, tables without an index and the end of the data take the search. R: the table's
    // rules when the caller knows them (RulesOf), kAnyRules otherwise. bShortFirst: the table's
    // short codes are its likely values (ShortCodesFirst), which are then taken without a look
    // at the window's fill.
    // nDirectBits: the bits t's direct entries are found by (8, or BitCodeWideDirect's).
    template <BitCodeRules R = kAnyRules, bool bShortFirst = false, int nDirectBits = 8>
    INT32 Decode(const BitCodeTable& t, bool& bEscape);

    // Decode with the value handed to use(value, bEscape) where each path has it, use's result
    // returned: on a short code's path bEscape is std::false_type, so that what the caller does
    // with the value is compiled there without the escape's test.
    template <BitCodeRules R = kAnyRules, bool bShortFirst = false, int nDirectBits = 8,
              typename Use>
    auto DecodeThen(const BitCodeTable& t, Use&& use);

    // Whether the next nBits (1-32) are the given bits, which are read if so. False when fewer
    // are left too: the caller reads them one by one then, failing where the data ends. A
    // decoder tells a run of values it knows the codes of (unmoved fields) in one comparison.
    PELVAR_FORCE_INLINE bool SkipIfNext(DWORD bits, int nBits)
    {
        if (m_nBits < nBits && !TopUp(nBits))
            return false;
        if (static_cast<DWORD>(m_qwWindow >> (64 - nBits)) != bits)
            return false;
        Drop(nBits);
        return true;
    }

    // The next nBits (1-32) looked at, not read: a decoder tells a group of flags and short
    // codes that follow each other from one look and reads what they took with Skip. Bits past
    // the data's end look as whatever follows them; Skip fails on them.
    PELVAR_FORCE_INLINE DWORD Peek(int nBits)
    {
        if (m_nBits < nBits)
            Refill();
        return static_cast<DWORD>(m_qwWindow >> (64 - nBits));
    }

    // Reads nBits (0-32) that Peek looked at; fails as Read does where the data ends.
    PELVAR_FORCE_INLINE void Skip(INT64 nBits)
    {
        if (m_nBits < nBits)
            Fail(m_nEndCode);
        Drop(nBits);
    }

    // A field of nHead bits (1-8) and the coded value after it, read together: the window is
    // checked once, and where the value's code is short (its direct entry's, by nDirectBits)
    // field and value are dropped at once. Any other value is read as Decode reads it, after the
    // field. head: the field.
    template <BitCodeRules R = kAnyRules, int nDirectBits = 8>
    PELVAR_FORCE_INLINE INT32 DecodeAfterHead(int nHead, const BitCodeTable& t, DWORD& head,
                                              bool& bEscape)
    {
        if (m_nBits < 32 && !TopUp<true>(nHead))
            Fail(m_nEndCode);
        head = static_cast<DWORD>(m_qwWindow >> (64 - nHead));
        // Bits past the valid ones may be looked at, as in Decode: the entry's bits say whether
        // the valid ones hold the code.
        const BitCodeDirect& x = t.pDirect[(m_qwWindow >> (64 - nHead - nDirectBits)) &
                                           ((UINT64(1) << nDirectBits) - 1)];
        const INT64 nTaken = nHead + static_cast<INT64>(x.nBits);
        if (nTaken <= m_nBits)
        {
            Drop(nTaken);
            bEscape = false;
            return x.nValue;
        }
        Drop(nHead);
        return Decode<R, false, nDirectBits>(t, bEscape);
    }

    // ---- Looks at 32 held bits (the whole records' tables read by their classes) ----
    // The next 32 bits into top when the data hold them all; false otherwise, with nothing read
    // (the caller reads through a checked path then). Bits that PeekHeld showed are taken with
    // SkipHeld (nBits 0-32), which needs no check of the window.
    PELVAR_FORCE_INLINE bool PeekHeld(DWORD& top)
    {
        if (m_nBits < 32 && !TopUp(32))
            return false;
        top = static_cast<DWORD>(m_qwWindow >> 32);
        return true;
    }
    PELVAR_FORCE_INLINE void SkipHeld(INT64 nBits) { Drop(nBits); }

    // ---- The moving state in two words (a run of fields read by a routine of its own) ----
    // The window, and the next byte to load with the window's valid bits (0-64) in the low 7
    // bits below it (user-space addresses leave its top 7 bits free). A routine that takes the
    // state and gives it back by value has it in registers at both ends: a 16-byte value is
    // passed and returned in two. The end and the failure's code go to it as they are.
    struct Carried
    {
        UINT64 qwWindow;
        UINT64 qwNextAndBits;
    };
    PELVAR_FORCE_INLINE Carried Carry() const
    {
        return {m_qwWindow,
                (reinterpret_cast<UINT64>(m_pNext) << 7) | static_cast<UINT64>(m_nBits)};
    }
    PELVAR_FORCE_INLINE void TakeCarried(Carried c)
    {
        m_qwWindow = c.qwWindow;
        m_nBits = static_cast<INT64>(c.qwNextAndBits & 127);
        m_pNext = reinterpret_cast<const BYTE*>(c.qwNextAndBits >> 7);
    }
    PELVAR_FORCE_INLINE const BYTE* End() const
    {
        return reinterpret_cast<const BYTE*>(m_nLastLoad + 8);
    }
    PELVAR_FORCE_INLINE INT64 EndCode() const { return m_nEndCode; }
    // A reader over the state a Carry gave, with the end and the failure's code of the reader
    // it came from.
    PELVAR_FORCE_INLINE static CBitReader FromCarried(Carried c, const BYTE* pEnd, INT64 nEndCode)
    {
        CBitReader r;
        r.TakeCarried(c);
        r.SetEnd(pEnd);
        r.m_nEndCode = nEndCode;
        return r;
    }

protected:
    // The state of a copy that was read from (the end and the failure stay).
    PELVAR_FORCE_INLINE void Take(const CBitReader& r)
    {
        m_qwWindow = r.m_qwWindow;
        m_nBits = r.m_nBits;
        m_pNext = r.m_pNext;
    }
    PELVAR_FORCE_INLINE void Drop(INT64 nBits)
    {
        m_qwWindow <<= nBits;
        m_nBits -= nBits;
    }
    // Tops the window (0-63 valid bits) up to at least 56 valid bits, or all that are left, and
    // says whether it holds nNeed bits (at most 56) after. The window's bits past the valid ones
    // are zeros or the data that follows, so the next bytes can be or-ed in. A top-up from 8
    // whole bytes always holds them: only a top-up from the data's last bytes needs the caller's
    // check again.
    // bCarried: the rare top-up from the data's last bytes gives its state back in two registers
    // (RefillTailCarried), which spares a reader's loop the stack buffer of RefillTail's result
    // and a register for its address (the five-level book's slot changes; the whole records' reads
    // took more instructions so).
    template <bool bCarried = false> PELVAR_FORCE_INLINE bool TopUp(INT64 nNeed)
    {
        if (reinterpret_cast<INT64>(m_pNext) <= m_nLastLoad)
        {
            UINT64 ahead;
            std::memcpy(&ahead, m_pNext, 8);
            if constexpr (std::endian::native == std::endian::little)
                ahead = __builtin_bswap64(ahead);
            m_qwWindow |= ahead >> m_nBits;
            m_pNext += (63 - m_nBits) >> 3;
            m_nBits |= 56;
            return true;
        }
        if constexpr (bCarried)
            TakeCarried(RefillTailCarried(m_qwWindow, m_nBits, m_pNext, m_nLastLoad));
        else
            SetState(RefillTail(m_qwWindow, m_nBits, m_pNext, m_nLastLoad));
        return m_nBits >= nNeed;
    }
    PELVAR_FORCE_INLINE void Refill() { TopUp(0); }
    // The end of the bytes that can be read.
    PELVAR_FORCE_INLINE void SetEnd(const BYTE* pEnd)
    {
        m_nLastLoad = reinterpret_cast<INT64>(pEnd) - 8;
    }

    UINT64 m_qwWindow = 0;         // the next bits, first at the top
    INT64 m_nBits = 0;             // valid bits in the window (0-64)
    const BYTE* m_pNext = nullptr; // the next byte to load
    // The end of the bytes that can be read less 8, as a number: the last byte a load of 8 bytes
    // may start at, so that the top-up's test of the end is one comparison with the next byte
    // (below 0 for a reader without data, whose next byte is no address).
    INT64 m_nLastLoad = -8;
    // What a read past the end throws: ErrNoBuffer over a buffer stream without a buffer. All
    // members are 8 bytes wide, so that copies of the reader are plain moves of its members
    // (which the compiler keeps in registers) rather than copies of its bytes.
    INT64 m_nEndCode = CBitStream::ErrNoData;

private:
    // The rare paths take the reader's members and give back the moving ones, so that a reader
    // in registers never has to be stored for them.
    struct State
    {
        UINT64 qwWindow;
        INT64 nBits;
        const BYTE* pNext;
    };
    struct Searched;
    PELVAR_FORCE_INLINE void SetState(const State& state)
    {
        m_qwWindow = state.qwWindow;
        m_nBits = state.nBits;
        m_pNext = state.pNext;
    }
    static State RefillTail(UINT64 qwWindow, INT64 nBits, const BYTE* pNext, INT64 nLastLoad);
    static Carried RefillTailCarried(UINT64 qwWindow, INT64 nBits, const BYTE* pNext,
                                     INT64 nLastLoad);
    static Searched DecodeSearch(UINT64 qwWindow, INT64 nBits, const BYTE* pNext, INT64 nLastLoad,
                                 INT64 nEndCode, const BitCodeTable& t);
    [[noreturn]] static void Fail(INT64 nCode);
};

struct CBitReader::Searched
{
    State state;
    INT32 nValue;
    bool bEscape;
};

template <BitCodeRules R, bool bShortFirst, int nDirectBits>
PELVAR_FORCE_INLINE inline INT32 CBitReader::Decode(const BitCodeTable& t, bool& bEscape)
{
    const BitCodeDirect* px = nullptr;
    if constexpr (bShortFirst)
    {
        // Bits past the valid ones may be looked at: the entry a code finds depends on the
        // code's own bits only, and its bit counts say whether the valid bits hold it. A short
        // code needs no look at the window first; it is topped up only when a code does not fit.
        px = &t.pDirect[m_qwWindow >> (64 - nDirectBits)];
        if (px->nBits <= m_nBits)
        {
            Drop(px->nBits);
            bEscape = false;
            return px->nValue;
        }
        if (m_nBits < 32)
        {
            Refill();
            px = &t.pDirect[m_qwWindow >> (64 - nDirectBits)];
        }
    }
    else
    {
        // 32 bits serve every value but the longer escapes, which the search reads.
        if (m_nBits < 32)
            Refill();
        px = &t.pDirect[m_qwWindow >> (64 - nDirectBits)];
    }
    const BitCodeDirect& x = *px;
    // Bits past the valid ones may be looked at: they are not used.
    if (x.nBits <= m_nBits)
    {
        Drop(x.nBits);
        bEscape = false;
        return x.nValue;
    }
    if (x.nTotal <= m_nBits)
    {
        // The data bits after the code, read from the top (in two shifts so that none is by 64).
        const UINT64 top = m_qwWindow << (x.nTotal - x.nData);
        Drop(x.nTotal);
        bEscape = x.nFlags & BitCodeDirect::FlagEscape;
        return bitstream_detail::DirectValueOfTop<R>(x, top);
    }
    const Searched r = DecodeSearch(m_qwWindow, m_nBits, m_pNext, m_nLastLoad, m_nEndCode, t);
    SetState(r.state);
    bEscape = r.bEscape;
    return r.nValue;
}

// The same steps as Decode, each path handing its value on. Decode is kept apart: made through
// this, it took the value-push differences 6 instructions a record more (their registers).
template <BitCodeRules R, bool bShortFirst, int nDirectBits, typename Use>
PELVAR_FORCE_INLINE inline auto CBitReader::DecodeThen(const BitCodeTable& t, Use&& use)
{
    const BitCodeDirect* px = nullptr;
    if constexpr (bShortFirst)
    {
        // Bits past the valid ones may be looked at: the entry a code finds depends on the
        // code's own bits only, and its bit counts say whether the valid bits hold it. A short
        // code needs no look at the window first; it is topped up only when a code does not fit.
        px = &t.pDirect[m_qwWindow >> (64 - nDirectBits)];
        if (px->nBits <= m_nBits)
        {
            Drop(px->nBits);
            return use(px->nValue, std::false_type());
        }
        if (m_nBits < 32)
        {
            Refill();
            px = &t.pDirect[m_qwWindow >> (64 - nDirectBits)];
        }
    }
    else
    {
        // 32 bits serve every value but the longer escapes, which the search reads.
        if (m_nBits < 32)
            Refill();
        px = &t.pDirect[m_qwWindow >> (64 - nDirectBits)];
    }
    const BitCodeDirect& x = *px;
    // Bits past the valid ones may be looked at: they are not used.
    if (x.nBits <= m_nBits)
    {
        Drop(x.nBits);
        return use(x.nValue, std::false_type());
    }
    if (x.nTotal <= m_nBits)
    {
        // The data bits after the code, read from the top (in two shifts so that none is by 64).
        const UINT64 top = m_qwWindow << (x.nTotal - x.nData);
        Drop(x.nTotal);
        const bool bEscape = x.nFlags & BitCodeDirect::FlagEscape;
        return use(bitstream_detail::DirectValueOfTop<R>(x, top), bEscape);
    }
    const Searched r = DecodeSearch(m_qwWindow, m_nBits, m_pNext, m_nLastLoad, m_nEndCode, t);
    SetState(r.state);
    return use(r.nValue, r.bEscape);
}

// Opens a reader on a stream: it reads on from the stream's position, over the same bits the
// stream would read (a reply buffer's whole words, a block's bytes), and fails as the stream
// does. Close (or the destructor, also when a read threw) moves the stream past what was read
// and a reply buffer past the words those bits lie in, as the stream's own reads would have. The
// stream must not be read while a cursor is open on it.
class CBitCursor : public CBitReader
{
public:
    // Inline for a stream over a reply buffer that has not read a bit into its last word (a
    // record's stream, opened for one record): the reader starts at the buffer's read position.
    explicit CBitCursor(CBitStream& stream) : m_pStream(&stream)
    {
        if (stream.m_nMode == CBitStream::ModeBuffer && stream.m_pBuffer &&
            stream.m_nTakenEnd == stream.m_nPosition)
        {
            m_pStart = m_pNext = stream.m_pBuffer->GetBuffer();
            SetEnd(m_pStart + (stream.m_pBuffer->GetBufferLen() & ~3u));
        }
        else
            Open(stream);
    }
    ~CBitCursor() { Close(); }
    CBitCursor(const CBitCursor&) = delete;
    CBitCursor& operator=(const CBitCursor&) = delete;

    // Writes the position back to the stream; reading after it is not allowed. Inline for a
    // reply buffer's stream, as above, that has read nothing else.
    void Close()
    {
        CBitStream* s = m_pStream;
        if (s && s->m_nMode == CBitStream::ModeBuffer && s->m_pBuffer && s->m_nPosition == 0 &&
            s->m_nTakenEnd == 0 && m_nBase == 0)
        {
            // The words the read bits reach into are taken; the window is topped up to hold
            // the last one's unread bits (the word is whole in the data).
            m_pStream = nullptr;
            const INT64 nRead = GetRead();
            const INT64 nWords = (nRead + 31) >> 5;
            s->m_nPosition = static_cast<int>(nRead);
            s->m_nTakenEnd = static_cast<int>(nWords * 32);
            s->m_pBuffer->SkipData(static_cast<UINT>(nWords * 4));
            if (m_nBits < nWords * 32 - nRead)
                Refill();
            s->m_qwWindow = m_qwWindow;
            s->m_nWindowEnd = static_cast<int>(nRead + m_nBits);
        }
        else if (s)
            CloseOther();
    }

    // Bits read since the cursor was opened.
    INT64 GetRead() const { return (m_pNext - m_pStart) * 8 - m_nBits - m_nBase; }

    // Takes back the state of a copy that was read from: a decoder reads through a copy in a
    // local variable, which the compiler keeps in registers, and gives it back when it is done.
    // After a failure it need not: the stream then stays where the cursor was opened.
    void SetReader(const CBitReader& reader) { Take(reader); }

private:
    void Open(CBitStream& stream);
    void CloseOther();

    CBitStream* m_pStream = nullptr;
    const BYTE* m_pStart = nullptr;
    // Loaded bits that are not read from the start: the first bits of a block's first byte,
    // minus the taken word's bits a buffer cursor starts with.
    INT64 m_nBase = 0;
};

// A table whose rules are known at compile time (BitCodeRules, RulesOf its entries): reads
// through it apply them.
// bShortFirst: its short codes are its likely values (ShortCodesFirst). nDirectBits: the bits its
// direct entries are found by (BitCodeWideDirect's when more than 8).
template <BitCodeRules R, bool bShortFirst = false, int nDirectBits = 8> struct BitCodeTableRef
{
    const BitCodeTable& table;
};

template <BitCodeRules R, bool bShortFirst, int nDirectBits>
PELVAR_FORCE_INLINE inline INT32 DecodeValue(CBitReader& reader,
                                             BitCodeTableRef<R, bShortFirst, nDirectBits> table,
                                             bool* pEscape = nullptr)
{
    bool bEscape = false;
    const INT32 v = reader.Decode<R, bShortFirst, nDirectBits>(table.table, bEscape);
    if (pEscape)
        *pEscape = bEscape;
    return v;
}

// CBitReader::DecodeAfterHead through a table whose rules are known at compile time.
template <BitCodeRules R, bool bShortFirst, int nDirectBits>
PELVAR_FORCE_INLINE inline INT32 DecodeAfterHead(CBitReader& reader, int nHead,
                                                 BitCodeTableRef<R, bShortFirst, nDirectBits> table,
                                                 DWORD& head, bool& bEscape)
{
    return reader.DecodeAfterHead<R, nDirectBits>(nHead, table.table, head, bEscape);
}

// The value and escape flag through a reader (as DecodeValue through a stream).
PELVAR_FORCE_INLINE inline INT32 DecodeValue(CBitReader& reader, const BitCodeTable& table,
                                             bool* pEscape = nullptr)
{
    bool bEscape = false;
    const INT32 v = reader.Decode(table, bEscape);
    if (pEscape)
        *pEscape = bEscape;
    return v;
}

// An XInt32 through a reader: an escape is the raw word, otherwise the value, or the previous
// value plus the value (as DecodeXInt).
PELVAR_FORCE_INLINE inline XInt32 DecodeXInt(CBitReader& reader, const BitCodeTable& table)
{
    bool bEscape = false;
    const INT32 v = reader.Decode(table, bEscape);
    XInt32 x;
    if (bEscape)
        x.SetRawData(static_cast<DWORD>(v));
    else
        x = static_cast<INT64>(v);
    return x;
}
PELVAR_FORCE_INLINE inline XInt32 DecodeXInt(CBitReader& reader, const BitCodeTable& table,
                                             XInt32 previous)
{
    bool bEscape = false;
    const INT32 v = reader.Decode(table, bEscape);
    if (bEscape)
        previous.SetRawData(static_cast<DWORD>(v));
    else
        previous += static_cast<INT64>(v);
    return previous;
}

// The next nBits of the stream (see CBitStream::Read).
inline DWORD ReadBits(int nBits, CBitStream& stream, BOOL bAdvance)
{
    return stream.Read(nBits, bAdvance);
}

// Reads one coded value: returns the matching entry, the value and the bits it took (code
// length + data bits). Throws the stream's codes.
inline const BitCode* DecodeValue(CBitStream& stream, const BitCode* pTable, int nCount,
                                  INT32& nValue, int& nBits)
{
    return stream.Decode(pTable, nCount, nullptr, nValue, nBits);
}
// The same with the table's prefix index, when it has one.
inline const BitCode* DecodeValue(CBitStream& stream, const BitCode* pTable, int nCount,
                                  const BYTE* pByPrefix, INT32& nValue, int& nBits)
{
    return stream.Decode(pTable, nCount, pByPrefix, nValue, nBits);
}
inline const BitCode* DecodeValue(CBitStream& stream, const BitCodeTable& table, INT32& nValue,
                                  int& nBits)
{
    return stream.Decode(table, nValue, nBits);
}
// Convenience form for callers that need only the value and whether it was an escape.
inline INT32 DecodeValue(CBitStream& stream, const BitCodeTable& table, bool* pEscape = nullptr)
{
    INT32 v = 0;
    int bits = 0;
    const BitCode* pEntry = DecodeValue(stream, table, v, bits);
    if (pEscape)
        *pEscape = IsEscape(pEntry);
    return v;
}

// Reads one coded value into an XInt32 and returns the bits it took. An escape sets the raw
// word; otherwise out = previous + value (the value sign-extended) or, without a previous,
// out = value. out is 0 until a value was read. decode(value, bits) reads it and returns the
// entry.
template <typename Decoder>
inline int DecodeXIntBy(XInt32& out, const XInt32* pPrevious, Decoder&& decode)
{
    // The previous value may be the out value itself.
    const XInt32 previous = pPrevious ? *pPrevious : XInt32();
    out.SetRawData(0);
    INT32 v = 0;
    int bits = 0;
    const BitCode* pEntry = decode(v, bits);
    if (IsEscape(pEntry))
        out.SetRawData(static_cast<DWORD>(v));
    else if (pPrevious)
    {
        out = previous;
        out += static_cast<INT64>(v);
    }
    else
        out = static_cast<INT64>(v);
    return bits;
}
inline int DecodeXInt(XInt32& out, CBitStream& stream, const BitCode* pTable, int nCount,
                      const BYTE* pByPrefix, const XInt32* pPrevious)
{
    return DecodeXIntBy(out, pPrevious,
                        [&](INT32& v, int& bits)
                        { return stream.Decode(pTable, nCount, pByPrefix, v, bits); });
}
inline int DecodeXInt(XInt32& out, CBitStream& stream, const BitCode* pTable, int nCount,
                      const XInt32* pPrevious)
{
    return DecodeXInt(out, stream, pTable, nCount, nullptr, pPrevious);
}
inline int DecodeXInt(XInt32& out, CBitStream& stream, const BitCodeTable& table,
                      const XInt32* pPrevious = nullptr)
{
    return DecodeXIntBy(out, pPrevious,
                        [&](INT32& v, int& bits) { return stream.Decode(table, v, bits); });
}
