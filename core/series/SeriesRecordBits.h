#pragma once
// The small readers and the byte sum both series record decoders (days and minutes) use.
#include "core/wire/BitStream.h"
#include "core/goods/QuoteFieldCodec.h"
#include "core/goods/QuoteFieldRules.h"

namespace seriesrecord
{

// The wrapping byte sum of p[nFrom..nTo].
inline BYTE Sum(const BYTE* p, int nFrom, int nTo)
{
    BYTE s = 0;
    for (int i = nFrom; i <= nTo; ++i)
        s = static_cast<BYTE>(s + p[i]);
    return s;
}

inline DWORD Bit(CBitStream& s)
{
    return ReadBits(1, s, TRUE);
}

// A value of the table plus a base; an escape stands for itself.
inline INT32 Plus(CBitStream& s, const BitCodeTable& t, INT32 nBase)
{
    return quotecodec::ReadPlus(s, t, nBase);
}

// A base minus a value of the table; an escape stands for itself.
inline INT32 Minus(CBitStream& s, const BitCodeTable& t, INT32 nBase)
{
    return quotecodec::ReadMinus(s, t, nBase);
}

inline XInt32 XInt(CBitStream& s, const BitCodeTable& t, const XInt32* pPrev = nullptr)
{
    XInt32 x;
    DecodeXInt(x, s, t, pPrev);
    return x;
}

// A price in record units in stored units, wrapping like the 32-bit field it goes into: a
// damaged stream must not make the multiplication overflow.
inline INT32 Scaled(INT32 nPrice, int f)
{
    return quotecodec::Wrap(static_cast<INT64>(nPrice) * f);
}

} // namespace seriesrecord
