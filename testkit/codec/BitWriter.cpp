/*
 * Writes values as prefix codes taken from bit code tables, into a byte vector that grows one bit
 * at a time. The encoders all choose an entry through Best, which asks EntryCodes whether each
 * table entry can express the value and keeps the cheapest match; WriteCode then puts out the code
 * bits followed by the data bits. An entry is chosen before anything is written, so a value that
 * no entry fits leaves the writer as it was.
 */
#include "testkit/codec/BitWriter.h"

#include "platform/wqc/Buffer.h"

namespace
{

constexpr INT64 kInt32Min = -(INT64(1) << 31);
constexpr INT64 kInt32Max = (INT64(1) << 31) - 1;

DWORD Mask(int n)
{
    // Shifting a 32-bit value by 32 is undefined in C++, so full width has its own branch.
    return n >= 32 ? 0xFFFFFFFFu : ((DWORD(1) << n) - 1);
}

// The data bits d (0 <= d < 2^n) that give v.
bool UnsignedFits(INT64 v, int n, DWORD& d)
{
    if (v < 0 || (n < 32 && v > INT64(Mask(n))) || v > INT64(0xFFFFFFFFu))
        return false;
    d = static_cast<DWORD>(v);
    return true;
}

// The data bits of an n-bit signed s with the 'I' rule (s + base for s >= 0, s - base below).
bool SignedFits(INT64 v, int n, INT32 base, DWORD& d)
{
    // The range is that of an n-bit two's complement number, and a width of 0 leaves only 0.
    const INT64 lo = n > 0 ? -(INT64(1) << (n - 1)) : 0;
    const INT64 hi = n > 0 ? (INT64(1) << (n - 1)) - 1 : 0;
    const INT64 up = v - base;
    if (up >= 0 && up <= hi)
    {
        d = static_cast<DWORD>(up) & Mask(n);
        return true;
    }
    // Values closer to zero than the base have no code in this entry. With n = 8 and base 100, 100
    // to 227 give 0 to 127 and -101 to -228 give -1 to -128, while -100 to 99 fit neither branch.
    const INT64 down = v + base;
    if (down < 0 && down >= lo)
    {
        d = static_cast<DWORD>(static_cast<UINT64>(down)) & Mask(n);
        return true;
    }
    return false;
}

// Inverts one table entry: true when reading the entry with data bits d would give v. For 'D' with
// base 10, v = 15 gives d = 5; 'H' does the same in hundreds, so 1500 also gives 5 and 1550 is
// refused.
bool EntryCodes(const BitCode& e, INT64 v, DWORD& d)
{
    const int n = e.nDataBits;
    d = 0;
    switch (e.cKind)
    {
    case 'C':
        return v == e.nBase;
    case 'D':
        return UnsignedFits(v - e.nBase, n, d);
    case 'I':
        return SignedFits(v, n, e.nBase, d);
    case 'H':
        return v % 100 == 0 && UnsignedFits(v / 100 - e.nBase, n, d);
    case 'h':
        return v % 100 == 0 && SignedFits(v / 100, n, e.nBase, d);
    case 'O':
        // The raw bits stand for the value read back as a 32-bit number.
        if (n >= 32)
        {
            d = static_cast<DWORD>(static_cast<UINT64>(v));
            return v >= kInt32Min && v <= kInt32Max;
        }
        return UnsignedFits(v, n, d);
    default:
        return v == 0;
    }
}

// The shortest entry: a coded one that gives v (when bCoded) or an escape that carries raw
// (when bEscapes).
const BitCode* Best(const BitCodeTable& table, bool bCoded, INT64 v, bool bEscapes, INT64 raw,
                    DWORD& d)
{
    const BitCode* best = nullptr;
    int bestBits = 0;
    for (int i = 0; i < table.nCount; ++i)
    {
        const BitCode& e = table.pCodes[i];
        DWORD data = 0;
        // An escape is tested against raw and a coded entry against v, since the two differ when v
        // is a difference and raw the whole number.
        const bool ok = IsEscape(&e) ? (bEscapes && EntryCodes(e, raw, data))
                                     : (bCoded && EntryCodes(e, v, data));
        if (!ok)
            continue;
        const int bits = e.nCodeLen + e.nDataBits;
        if (!best || bits < bestBits)
        {
            best = &e;
            bestBits = bits;
            // Set only for a winning entry, so data from a longer match cannot overwrite it.
            d = data;
        }
    }
    return best;
}

} // namespace

void CBitWriter::WriteBits(DWORD value, int nBits)
{
    for (int i = nBits - 1; i >= 0; --i)
    {
        // A new byte is opened only when a bit needs it. Writing 5 in 3 bits to an empty writer
        // gives the single byte 0xA0.
        if (m_nBits % 8 == 0)
            m_bytes.push_back(0);
        // Widths above 32 pad with zeros in front of the value.
        if (i < 32 && ((value >> i) & 1u))
            m_bytes.back() |= static_cast<BYTE>(0x80u >> (m_nBits % 8));
        ++m_nBits;
    }
}

std::vector<BYTE> CBitWriter::GetBytes() const
{
    std::vector<BYTE> out = m_bytes;
    // Rounds up to a multiple of four: 5 bytes become 8, and an empty stream stays empty.
    out.resize((out.size() + 3) / 4 * 4, 0);
    return out;
}

void CBitWriter::FlushTo(CBuffer& buffer)
{
    const std::vector<BYTE> bytes = GetBytes();
    buffer.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    Clear();
}

void CBitWriter::Clear()
{
    m_bytes.clear();
    m_nBits = 0;
}

const BitCode* FindCode(const BitCodeTable& table, INT32 nValue, DWORD& dwData, bool bAllowEscape)
{
    dwData = 0;
    return Best(table, true, nValue, bAllowEscape, nValue, dwData);
}

void WriteCode(CBitWriter& writer, const BitCode& entry, DWORD dwData)
{
    writer.WriteBits(entry.wCode, entry.nCodeLen);
    writer.WriteBits(dwData, entry.nDataBits);
}

bool EncodeValue(CBitWriter& writer, const BitCodeTable& table, INT32 nValue)
{
    DWORD d = 0;
    const BitCode* e = FindCode(table, nValue, d, true);
    if (!e)
        return false;
    WriteCode(writer, *e, d);
    return true;
}

bool EncodeDelta(CBitWriter& writer, const BitCodeTable& table, INT32 nTarget, INT32 nBase)
{
    DWORD d = 0;
    // The subtraction is done in 64 bits because two 32-bit numbers can lie further apart than 32
    // bits hold.
    const BitCode* e = Best(table, true, INT64(nTarget) - nBase, true, nTarget, d);
    if (!e)
        return false;
    WriteCode(writer, *e, d);
    return true;
}

bool EncodeXInt(CBitWriter& writer, const BitCodeTable& table, XInt32 value,
                const XInt32* pPrevious)
{
    // A coded value v gives previous + v (or v): it must give back the very same word.
    INT64 v = pPrevious ? value.GetValue() - pPrevious->GetValue() : value.GetValue();
    bool exact = v >= kInt32Min && v <= kInt32Max;
    if (exact)
    {
        XInt32 back = pPrevious ? *pPrevious : XInt32();
        if (pPrevious)
            back += v;
        else
            back = v;
        // Equal values may have different raw words, so the words are compared. A mismatch rules
        // out only the coded entries; an escape can still carry the word.
        exact = back.GetRawData() == value.GetRawData();
    }
    DWORD d = 0;
    // Going through INT32 keeps a word with its top bit set inside the range that a 32-bit escape
    // accepts: 0xFFFFFFFF becomes -1.
    const INT64 raw = static_cast<INT32>(value.GetRawData());
    const BitCode* e = Best(table, exact, v, true, raw, d);
    if (!e)
        return false;
    WriteCode(writer, *e, d);
    return true;
}
