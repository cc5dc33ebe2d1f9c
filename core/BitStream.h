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
#include "platform/win/WinDef.h"
#include "platform/wqc/XInt32.h"

class CBuffer;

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

// A table: its entries, searched in order; the codes of one table are prefix-free.
// pByPrefix, when set, finds the entry by the next 8 bits without the search (see
// BitCodePrefixIndex below).
struct BitCodeTable
{
    const BitCode* pCodes;
    int nCount;
    const BYTE* pByPrefix = nullptr;
};

// The entry of a table by the next 8 bits of a stream: 1 + the index of the first entry (in
// search order) that matches, kPrefixSearch when an entry with a longer code comes first or
// matches, kPrefixNoCode when no entry can match. Tables of up to 250 entries.
constexpr BYTE kPrefixSearch = 0;
constexpr BYTE kPrefixNoCode = 0xFF;
template <size_t N> struct BitCodePrefixIndex
{
    BYTE pEntry[256] = {};

    constexpr explicit BitCodePrefixIndex(const BitCode (&codes)[N])
    {
        static_assert(N < 251, "a table of this size needs the search");
        for (int b = 0; b < 256; ++b)
        {
            BYTE k = kPrefixNoCode;
            for (size_t i = 0; i < N; ++i)
            {
                const BitCode& e = codes[i];
                if (e.nCodeLen < 1 || e.nCodeLen > 16 || e.wCode >= (1u << e.nCodeLen))
                    continue; // never matches
                if (e.nCodeLen <= 8 && (b >> (8 - e.nCodeLen)) == e.wCode)
                {
                    k = static_cast<BYTE>(i + 1);
                    break;
                }
                if (e.nCodeLen > 8 && (e.wCode >> (e.nCodeLen - 8)) == b)
                {
                    k = kPrefixSearch;
                    break;
                }
            }
            pEntry[b] = k;
        }
    }
};

inline bool IsEscape(const BitCode* pEntry)
{
    return pEntry && pEntry->cKind == 'O';
}

class CBitStream
{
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
    explicit CBitStream(CBuffer* pBuffer);
    // Over nBytes of memory (ModeBlock or ModeOwnBlock).
    CBitStream(const BYTE* pBlock, UINT nBytes, BYTE nMode = ModeBlock);
    virtual ~CBitStream();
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
        // Bits within the word already taken from a reply buffer: the common case, inline.
        if (m_nMode == ModeBuffer && nBits >= 1 && nBits <= m_nBitCount)
        {
            const DWORD bits = nBits >= 32 ? m_dwWord : m_dwWord >> (32 - nBits);
            if (bAdvance)
            {
                m_dwWord = nBits >= 32 ? 0 : m_dwWord << nBits;
                m_nBitCount -= nBits;
                m_nPosition += nBits;
            }
            return bits;
        }
        return ReadSlow(nBits, bAdvance);
    }

private:
    DWORD ReadSlow(int nBits, BOOL bAdvance);
    DWORD Peek(int nBits) const;
    void Advance(int nBits);

    BYTE m_nMode = ModeBuffer;
    const BYTE* m_pBlock = nullptr;
    // Mode 0: unread bits of the taken word m_dwWord (0-32), its unread bits at the top.
    // Modes 1 and 2: total bits of the block.
    INT64 m_nBitCount = 0;
    CBuffer* m_pBuffer = nullptr;
    DWORD m_dwWord = 0;
    int m_nPosition = 0;
};

// The next nBits of the stream (see CBitStream::Read).
DWORD ReadBits(int nBits, CBitStream& stream, BOOL bAdvance);

// Reads one coded value: returns the matching entry, the value and the bits it took (code
// length + data bits). Throws the stream's codes.
const BitCode* DecodeValue(CBitStream& stream, const BitCode* pTable, int nCount, INT32& nValue,
                           int& nBits);
// The same with the table's prefix index, when it has one.
const BitCode* DecodeValue(CBitStream& stream, const BitCode* pTable, int nCount,
                           const BYTE* pByPrefix, INT32& nValue, int& nBits);
inline const BitCode* DecodeValue(CBitStream& stream, const BitCodeTable& table, INT32& nValue,
                                  int& nBits)
{
    return DecodeValue(stream, table.pCodes, table.nCount, table.pByPrefix, nValue, nBits);
}
// Convenience form for callers that need only the value and whether it was an escape.
INT32 DecodeValue(CBitStream& stream, const BitCodeTable& table, bool* pEscape = nullptr);

// Reads one coded value into an XInt32 and returns the bits it took. An escape sets the raw
// word; otherwise out = previous + value (the value sign-extended) or, without a previous,
// out = value. out is 0 until a value was read.
int DecodeXInt(XInt32& out, CBitStream& stream, const BitCode* pTable, int nCount,
               const XInt32* pPrevious);
int DecodeXInt(XInt32& out, CBitStream& stream, const BitCodeTable& table,
               const XInt32* pPrevious = nullptr);
