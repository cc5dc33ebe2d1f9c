#include "platform/wqc/XInt32.h"

DWORD XInt32::Pack(INT64 value)
{
    if (value > kMax)
        value = kMax;
    else if (value < kMin)
        value = kMin;
    int e = 0;
    INT64 m = value;
    // Division truncates toward zero, so a non-zero value never packs to a zero mantissa: the
    // smallest exponent that fits leaves at least 2^24 in magnitude.
    while (m > kMantissaMax || m < kMantissaMin)
    {
        ++e;
        m = value / (INT64(1) << (4 * e));
    }
    return (static_cast<DWORD>(e) << 29) | (static_cast<DWORD>(m) & 0x1FFFFFFFu);
}

INT64 XInt32::Unpack(DWORD raw)
{
    INT64 m = static_cast<INT64>(raw & 0x1FFFFFFFu);
    if (m & 0x10000000)
        m -= INT64(1) << 29;
    const int e = static_cast<int>(raw >> 29);
    return m * (INT64(1) << (4 * e));
}

XInt32& XInt32::operator+=(INT64 value)
{
    INT64 sum;
    if (__builtin_add_overflow(GetValue(), value, &sum))
        sum = value > 0 ? kMax : kMin;
    m_raw = Pack(sum);
    return *this;
}
