#pragma once
// CBitWriter and the table-driven encoders: the writing side of CBitStream, used by the test
// server to build replies and by tests (the program only reads bit streams). Bits go out most
// significant first within a byte, bytes in ascending order; a finished stream is padded with
// zero bits to a whole 32-bit word, so a plain field written after it starts where the reader's
// buffer stands.
#include "core/wire/BitStream.h"

#include <vector>

class CBuffer;

class CBitWriter
{
public:
    // The low nBits (0-32) of value, the highest of them first.
    void WriteBits(DWORD value, int nBits);
    int GetBitCount() const { return m_nBits; }
    // The bits so far, padded with zeros to whole 32-bit words.
    std::vector<BYTE> GetBytes() const;
    // Appends GetBytes() to the buffer and starts a new stream.
    void FlushTo(CBuffer& buffer);
    void Clear();

private:
    std::vector<BYTE> m_bytes;
    int m_nBits = 0;
};

// The shortest entry of the table (ties: the first) that decodes to nValue, with the data bits
// to write after its code; nullptr when none does. Escapes are considered only with
// bAllowEscape, and then code the value as their raw data bits.
const BitCode* FindCode(const BitCodeTable& table, INT32 nValue, DWORD& dwData, bool bAllowEscape);
// Writes one entry's code and data bits.
void WriteCode(CBitWriter& writer, const BitCode& entry, DWORD dwData);

// Writes nValue with the table (an escape when that is the shortest way); false, writing
// nothing, when the table cannot code it.
bool EncodeValue(CBitWriter& writer, const BitCodeTable& table, INT32 nValue);
// EncodeValue of a 64-bit value; false, writing nothing, outside the 32-bit range.
inline bool EncodeValue64(CBitWriter& writer, const BitCodeTable& table, INT64 nValue)
{
    return nValue >= INT32_MIN && nValue <= INT32_MAX &&
           EncodeValue(writer, table, static_cast<INT32>(nValue));
}
// Writes nTarget as a difference from nBase, or as an escape standing for itself; false,
// writing nothing, when neither fits.
bool EncodeDelta(CBitWriter& writer, const BitCodeTable& table, INT32 nTarget, INT32 nBase);
// Writes an XInt32 so that DecodeXInt with the same previous value gives back the same word:
// a coded value (a difference when there is a previous) or an escape carrying the raw word.
bool EncodeXInt(CBitWriter& writer, const BitCodeTable& table, XInt32 value,
                const XInt32* pPrevious = nullptr);
