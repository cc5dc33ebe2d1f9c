#pragma once
// XInt32: a 64-bit count (volume, amount, shares) packed into one 32-bit word, so that quote
// records keep their fixed 4-byte fields. The packing is documented in docs/protocol.md:
//   bits 0-28   mantissa m, a signed 29-bit number (bit 28 is its sign)
//   bits 29-31  exponent e (0-7)
//   value       m * 16^e
// Values from -2^28 to 2^28-1 are exact (e = 0). Larger magnitudes take the smallest exponent
// whose mantissa fits, rounding toward zero; magnitudes beyond the largest word saturate.
// The sign of the value is the sign of the mantissa, so a word whose low 29 bits read as a
// signed number above 0 always holds a value above 0.
#include "platform/win/base/WinDef.h"

class XInt32
{
public:
    static constexpr INT64 kMantissaMax = (INT64(1) << 28) - 1;
    static constexpr INT64 kMantissaMin = -(INT64(1) << 28);
    static constexpr int kExponentMax = 7;
    // Largest and smallest values a word can hold.
    static constexpr INT64 kMax = kMantissaMax << (4 * kExponentMax);
    static constexpr INT64 kMin = kMantissaMin << (4 * kExponentMax);

    XInt32() = default;
    XInt32(INT64 value) : m_raw(Pack(value)) {}
    XInt32& operator=(INT64 value)
    {
        m_raw = Pack(value);
        return *this;
    }
    // Saturates at kMax / kMin instead of wrapping.
    XInt32& operator+=(INT64 value)
    {
        INT64 sum;
        if (__builtin_add_overflow(GetValue(), value, &sum))
            sum = value > 0 ? kMax : kMin;
        m_raw = Pack(sum);
        return *this;
    }
    XInt32& operator+=(const XInt32& other) { return *this += other.GetValue(); }

    INT64 GetValue() const { return Unpack(m_raw); }
    operator INT64() const { return GetValue(); }

    DWORD GetRawData() const { return m_raw; }
    void SetRawData(DWORD raw) { m_raw = raw; }

    // Inline: the quote decoders pack and unpack several words per record. Without a jump on
    // whether the value is exact: amounts lie on both sides of 2^28 and the jump would be
    // mispredicted as often as taken.
    static DWORD Pack(INT64 value)
    {
        value = value > kMax ? kMax : value;
        value = value < kMin ? kMin : value;
        const bool bNegative = value < 0;
        const UINT64 u = bNegative ? UINT64(0) - static_cast<UINT64>(value) : UINT64(value);
        // The smallest exponent whose mantissa fits, from the magnitude's bit width: its bits
        // above the 28 a mantissa holds, in hexadecimal digits.
        const int width = 64 - __builtin_clzll(u | 1);
        int e = (width - 25) >> 2;
        e = e < 0 ? 0 : e;
        // A negative mantissa reaches -2^28, one step further than a positive one.
        const int below = e > 0 ? e - 1 : 0;
        e -= bNegative && e > 0 && (u >> (4 * below)) == (UINT64(1) << 28);
        const UINT64 m = u >> (4 * e);
        const UINT64 signedM = bNegative ? UINT64(0) - m : m;
        return (static_cast<DWORD>(e) << 29) | (static_cast<DWORD>(signedM) & 0x1FFFFFFFu);
    }
    static INT64 Unpack(DWORD raw)
    {
        // The low 29 bits as a signed number, scaled by 16^e.
        // m * 16^e as a shift: at most 57 bits, so it cannot overflow.
        const INT64 m = static_cast<INT64>(static_cast<INT32>(raw << 3) >> 3);
        return static_cast<INT64>(static_cast<UINT64>(m) << (4 * (raw >> 29)));
    }

private:
    DWORD m_raw = 0;
};

static_assert(sizeof(XInt32) == 4, "XInt32 is one 32-bit word inside packed records");
