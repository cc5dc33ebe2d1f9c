#pragma once
#if defined(__x86_64__)
#include <cpuid.h>
#endif

// What the processor offers beyond the x86-64 baseline the program is compiled for, asked once.
// Hot decoders compiled a second time for such processors pick their build by it.

// BMI1, BMI2 and LZCNT (shifts by a count in any register, bit-field extracts, leading and
// trailing zero counts in one instruction) and MOVBE (byte-swapped loads), which the processors
// that have BMI2 have too. False on other processors and on builds for other architectures.
inline bool CpuHasBitManipulation()
{
#if defined(__x86_64__)
    // Read from CPUID itself: not every compiler's __builtin_cpu_supports knows LZCNT and MOVBE.
    // None of them needs the operating system to save more state, so CPUID alone says.
    static const bool bHas = []
    {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (!__get_cpuid(1, &a, &b, &c, &d))
            return false;
        const bool bMovbe = c & (1u << 22);
        if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
            return false;
        const bool bBmi = b & (1u << 3), bBmi2 = b & (1u << 8);
        if (!__get_cpuid(0x80000001u, &a, &b, &c, &d))
            return false;
        const bool bLzcnt = c & (1u << 5);
        return bMovbe && bBmi && bBmi2 && bLzcnt;
    }();
    return bHas;
#else
    return false;
#endif
}
