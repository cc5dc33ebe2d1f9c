/*
 * Reads bits from a reply buffer or a memory block and turns prefix codes into numbers. Reads that
 * the inline Read cannot serve go to ReadSlow, which looks at the bits with Peek and then moves on
 * with Advance. DecodeValue looks ahead up to 16 bits to find the table row, consumes code and
 * data, and applies the row's rule; the DecodeXInt forms put the result into an XInt32, alone or
 * on top of a previous value. Errors are thrown as ints and pass through all these layers.
 */
#include "core/BitStream.h"

#include "platform/wqc/Buffer.h"

#include <algorithm>

namespace
{

// The first 1-4 bytes of p as the top bytes of a word (missing bytes are zeros).
DWORD WordFrom(const BYTE* p, UINT nBytes)
{
    DWORD w = 0;
    // Always four rounds, so a short tail still lands at the top: the bytes AB CD give 0xABCD0000.
    for (UINT i = 0; i < 4; ++i)
        w = (w << 8) | (i < nBytes ? p[i] : 0u);
    return w;
}

// The n-bit two's-complement reading of d (n 0-32).
INT32 SignExtend(DWORD d, int n)
{
    if (n <= 0)
        return 0;
    if (n >= 32)
        return static_cast<INT32>(d);
    // Flipping the sign bit and subtracting it extends the sign: for n = 4, 1101 becomes 5, and 5
    // - 8 = -3; 0101 becomes 13, and 13 - 8 = 5.
    const DWORD sign = DWORD(1) << (n - 1);
    d &= (sign << 1) - 1;
    return static_cast<INT32>(static_cast<INT64>(d ^ sign) - static_cast<INT64>(sign));
}

// Values wrap to 32 bits as the wire form does; the arithmetic itself stays defined.
INT32 Wrap(INT64 v)
{
    return static_cast<INT32>(static_cast<DWORD>(static_cast<UINT64>(v)));
}

// Moves s away from zero by base, so that signed ranges join without overlap: with base 2, s = 0
// gives 2 and s = -1 gives -3.
INT32 SignedRule(INT32 s, INT32 base)
{
    return Wrap(s >= 0 ? INT64(s) + base : INT64(s) - base);
}

} // namespace

// No word is taken yet; the buffer stays where it is until the first Advance.
CBitStream::CBitStream(CBuffer* pBuffer) : m_nMode(ModeBuffer), m_pBuffer(pBuffer) {}

// Any mode but ModeOwnBlock becomes ModeBlock, so this form never reads from a buffer. A null
// block counts as empty.
CBitStream::CBitStream(const BYTE* pBlock, UINT nBytes, BYTE nMode)
    : m_nMode(nMode == ModeOwnBlock ? ModeOwnBlock : ModeBlock), m_pBlock(pBlock),
      m_nBitCount(pBlock ? INT64(nBytes) * 8 : 0)
{
}

CBitStream::~CBitStream()
{
    if (m_nMode == ModeOwnBlock)
        delete[] m_pBlock;
}

INT64 CBitStream::GetBitsLeft() const
{
    if (m_nMode != ModeBuffer)
        return m_pBlock ? m_nBitCount - m_nPosition : 0;
    if (!m_pBuffer)
        return 0;
    // Counts an incomplete last word too. Peek can look at its bits, but Advance takes whole words
    // only and throws ErrNoData there.
    return m_nBitCount + INT64(m_pBuffer->GetBufferLen()) * 8;
}

// Changes nothing in the stream or the buffer, so a failed look can be followed by another read.
// Expects nBits 1-32, which ReadSlow checks.
DWORD CBitStream::Peek(int nBits) const
{
    if (m_nMode != ModeBuffer)
    {
        if (!m_pBlock || m_nPosition + INT64(nBits) > m_nBitCount)
            throw ErrNoData;
        // Gather the bytes that hold the bits, then cut them out.
        UINT64 acc = 0;
        // Up to five bytes can be involved, hence the 64-bit accumulator. At position 5, 6 bits
        // span bytes 0 and 1, and the 5 bits after them are shifted out.
        const int first = m_nPosition / 8;
        const int last = (m_nPosition + nBits - 1) / 8;
        for (int i = first; i <= last; ++i)
            acc = (acc << 8) | m_pBlock[i];
        const int tail = (last + 1) * 8 - (m_nPosition + nBits);
        acc >>= tail;
        return static_cast<DWORD>(nBits == 32 ? acc : acc & ((UINT64(1) << nBits) - 1));
    }
    if (!m_pBuffer)
        throw ErrNoBuffer;
    // The unread bits of the taken word first, then the head of the next word.
    const int have = static_cast<int>(m_nBitCount);
    UINT64 acc = have > 0 ? (UINT64(m_dwWord) >> (32 - have)) : 0;
    if (nBits <= have)
        return static_cast<DWORD>((acc >> (have - nBits)) & ((UINT64(1) << nBits) - 1));
    const int more = nBits - have;
    const UINT nUnread = m_pBuffer->GetBufferLen();
    if (nUnread == 0 || UINT(more) > 8 * std::min<UINT>(nUnread, 4))
        throw ErrNoData;
    const DWORD next = WordFrom(m_pBuffer->GetBuffer(), std::min<UINT>(nUnread, 4));
    // With 5 bits left and 12 wanted, the top 7 bits of the next word are appended. The 64-bit
    // types keep the shift defined when all 32 bits come from the next word.
    acc = (acc << more) | (UINT64(next) >> (32 - more));
    return static_cast<DWORD>(acc & ((UINT64(1) << nBits) - 1));
}

void CBitStream::Advance(int nBits)
{
    if (m_nMode != ModeBuffer)
    {
        if (!m_pBlock || m_nPosition + INT64(nBits) > m_nBitCount)
            throw ErrNoData;
        m_nPosition += nBits;
        return;
    }
    if (!m_pBuffer)
        throw ErrNoBuffer;
    if (nBits <= m_nBitCount)
    {
        // Shifting a DWORD by 32 is undefined, so a fully used word is set to 0 directly.
        m_dwWord = nBits >= 32 ? 0 : m_dwWord << nBits;
        m_nBitCount -= nBits;
        m_nPosition += nBits;
        return;
    }
    // The bits reach into the next word: take it from the buffer now.
    if (m_pBuffer->GetBufferLen() < 4)
        throw ErrNoData;
    // Copy the word before SkipData moves the read position past it.
    const DWORD next = WordFrom(m_pBuffer->GetBuffer(), 4);
    // A failed skip is reported with the stream's own code; the members are still unchanged then.
    try
    {
        m_pBuffer->SkipData(4);
    }
    catch (int)
    {
        throw ErrNoData;
    }
    // With 5 bits left and 12 consumed, 7 come from the new word and 25 remain in it.
    const int used = nBits - static_cast<int>(m_nBitCount);
    m_dwWord = used >= 32 ? 0 : next << used;
    m_nBitCount = 32 - used;
    m_nPosition += nBits;
}

DWORD CBitStream::ReadSlow(int nBits, BOOL bAdvance)
{
    if (nBits < 1 || nBits > 32)
        return 0;
    // Peek comes first: it throws on missing data before anything moves, and Advance drops the old
    // word's bits.
    const DWORD bits = Peek(nBits);
    if (bAdvance)
        Advance(nBits);
    return bits;
}

DWORD ReadBits(int nBits, CBitStream& stream, BOOL bAdvance)
{
    return stream.Read(nBits, bAdvance);
}

const BitCode* DecodeValue(CBitStream& stream, const BitCode* pTable, int nCount, INT32& nValue,
                           int& nBits)
{
    return DecodeValue(stream, pTable, nCount, nullptr, nValue, nBits);
}

const BitCode* DecodeValue(CBitStream& stream, const BitCode* pTable, int nCount,
                           const BYTE* pByPrefix, INT32& nValue, int& nBits)
{
    nValue = 0;
    nBits = 0;
    if (!pTable || nCount < 1)
        throw CBitStream::ErrNoCode;

    const INT64 left = stream.GetBitsLeft();
    if (left <= 0)
    {
        stream.Read(1, FALSE); // a buffer stream without a buffer reports that first
        throw CBitStream::ErrNoData;
    }
    // Near the end fewer than 16 bits are looked at; p holds them right-aligned, so the shifts
    // below depend on a.
    const int a = static_cast<int>(std::min<INT64>(left, 16));
    const WORD p = static_cast<WORD>(stream.Read(a, FALSE));

    const BitCode* pEntry = nullptr;
    // The index is keyed by 8 full bits; with fewer left, the search does the work.
    if (pByPrefix && a >= 8)
    {
        const BYTE k = pByPrefix[p >> (a - 8)];
        if (k == kPrefixNoCode)
            throw CBitStream::ErrNoCode;
        if (k != kPrefixSearch)
            pEntry = &pTable[k - 1];
    }
    for (int i = 0; !pEntry && i < nCount; ++i)
    {
        const BitCode& e = pTable[i];
        // Codes longer than the remaining bits are skipped, so data that ends inside a code gives
        // ErrNoCode, not ErrNoData.
        if (e.nCodeLen < 1 || e.nCodeLen > a)
            continue;
        if (static_cast<WORD>(p >> (a - e.nCodeLen)) == e.wCode)
        {
            pEntry = &e;
            break;
        }
    }
    if (!pEntry)
        throw CBitStream::ErrNoCode;

    const int n = pEntry->nDataBits;
    DWORD d = 0;
    // Read takes at most 32 bits, so a 4-bit code with 32 data bits needs two reads. Too little
    // data also goes that way: the code may already be consumed when the data read throws.
    if (pEntry->nCodeLen + n <= 32 && pEntry->nCodeLen + n <= left)
    {
        // Code and data in one read: the low n bits are the data.
        const DWORD bits = stream.Read(pEntry->nCodeLen + n, TRUE);
        d = n > 0 ? bits & static_cast<DWORD>((UINT64(1) << n) - 1) : 0;
    }
    else
    {
        stream.Read(pEntry->nCodeLen, TRUE);
        d = n > 0 ? stream.Read(n, TRUE) : 0;
    }

    switch (pEntry->cKind)
    {
    case 'C':
        nValue = pEntry->nBase;
        break;
    case 'D':
        nValue = Wrap(INT64(d) + pEntry->nBase);
        break;
    case 'I':
        nValue = SignedRule(SignExtend(d, n), pEntry->nBase);
        break;
    case 'H':
        nValue = Wrap((INT64(d) + pEntry->nBase) * 100);
        break;
    // The base is applied before the factor: s = -1 with base 32 gives -33, then -3300.
    case 'h':
        nValue = Wrap(INT64(SignedRule(SignExtend(d, n), pEntry->nBase)) * 100);
        break;
    // The raw bits look like any other value, so the caller must test the returned entry with
    // IsEscape.
    case 'O':
        nValue = static_cast<INT32>(d);
        break;
    default:
        nValue = 0;
        break;
    }
    nBits = pEntry->nCodeLen + n;
    return pEntry;
}

// *pEscape is written only after a successful decode; when a code is thrown it keeps its old
// value.
INT32 DecodeValue(CBitStream& stream, const BitCodeTable& table, bool* pEscape)
{
    INT32 v = 0;
    int bits = 0;
    const BitCode* pEntry = DecodeValue(stream, table, v, bits);
    if (pEscape)
        *pEscape = IsEscape(pEntry);
    return v;
}

namespace
{

int DecodeXIntWith(XInt32& out, CBitStream& stream, const BitCode* pTable, int nCount,
                   const BYTE* pByPrefix, const XInt32* pPrevious)
{
    // The previous value may be the out value itself.
    const XInt32 previous = pPrevious ? *pPrevious : XInt32();
    // Cleared before decoding, so a throw leaves 0 here, even when out was also the previous
    // value.
    out.SetRawData(0);
    INT32 v = 0;
    int bits = 0;
    const BitCode* pEntry = DecodeValue(stream, pTable, nCount, pByPrefix, v, bits);
    // An escape replaces the value outright; the previous one plays no part.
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

} // namespace

// Passes no prefix index, so the rows are searched in order; the form below hands on the table's
// index if it has one.
int DecodeXInt(XInt32& out, CBitStream& stream, const BitCode* pTable, int nCount,
               const XInt32* pPrevious)
{
    return DecodeXIntWith(out, stream, pTable, nCount, nullptr, pPrevious);
}

int DecodeXInt(XInt32& out, CBitStream& stream, const BitCodeTable& table, const XInt32* pPrevious)
{
    return DecodeXIntWith(out, stream, table.pCodes, table.nCount, table.pByPrefix, pPrevious);
}
