#pragma once
// What the processor offers beyond the x86-64 baseline the program is compiled for, asked once.
// Hot decoders compiled a second time for such processors pick their build by it.

// BMI1, BMI2 and LZCNT (shifts by a count in any register, bit-field extracts, leading and
// trailing zero counts in one instruction) and MOVBE (byte-swapped loads), which the processors
// that have BMI2 have too. False on other processors and on builds for other architectures.
inline bool CpuHasBitManipulation()
{
#if defined(__x86_64__)
    // Asked from static constructors too, before the run time has looked at the processor.
    static const bool bHas = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
               __builtin_cpu_supports("lzcnt") && __builtin_cpu_supports("movbe");
    }();
    return bHas;
#else
    return false;
#endif
}
