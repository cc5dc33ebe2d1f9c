#pragma once
// The kinds of damage a user file meets on a disk: cut in the middle (a write killed half way),
// overwritten with random bytes, emptied (a write in place killed before its first byte) and
// grown far past any size of ours (here the sound bytes followed by zeros up to 20 MB).
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport
{

struct DamagedCopy
{
    const char* kind;
    std::string bytes;
};

inline std::vector<DamagedCopy> DamagedCopiesOf(const std::string& sound)
{
    std::string random(sound.size() < 64 ? 64 : sound.size(), '\0');
    uint32_t state = 0x2545F491u;
    for (char& c : random)
    {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    std::string large = sound;
    large.resize(20u * 1024u * 1024u, '\0');
    return {{"cut", sound.substr(0, sound.size() / 2)},
            {"random", random},
            {"empty", std::string()},
            {"very large", large}};
}

} // namespace testsupport
