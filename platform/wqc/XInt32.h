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
#include "platform/win/WinDef.h"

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
    XInt32& operator+=(INT64 value);
    XInt32& operator+=(const XInt32& other) { return *this += other.GetValue(); }

    INT64 GetValue() const { return Unpack(m_raw); }
    operator INT64() const { return GetValue(); }

    DWORD GetRawData() const { return m_raw; }
    void SetRawData(DWORD raw) { m_raw = raw; }

    static DWORD Pack(INT64 value);
    static INT64 Unpack(DWORD raw);

private:
    DWORD m_raw = 0;
};

static_assert(sizeof(XInt32) == 4, "XInt32 is one 32-bit word inside packed records");
