/*
 * Computes a 16-byte MD5-style digest over data that may arrive in pieces, with a seed mixed into
 * the starting state. The context carries everything between calls: Init must come first, Update
 * may follow any number of times, and Final pads the input and writes the digest. Update collects
 * bytes into 64-byte blocks and folds each full one into the state through Transform. Final feeds
 * its padding through Update as well, so a context needs a new Init before it hashes another
 * message.
 */
#include "core/text/SeededMD5.h"

#include <cstring>

namespace
{

// One fixed multiplier of the seed per chaining word.
constexpr UINT32 kSeedFactors[4] = {0x9E3779B9u, 0x7F4A7C15u, 0x85EBCA6Bu, 0xC2B2AE35u};
constexpr UINT32 kInitial[4] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};

constexpr UINT32 kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
constexpr int kShift[64] = {
    7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 7,  12, 17, 22, 5,  9,  14, 20, 5,  9,
    14, 20, 5,  9,  14, 20, 5,  9,  14, 20, 4,  11, 16, 23, 4,  11, 16, 23, 4,  11, 16, 23,
    4,  11, 16, 23, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21, 6,  10, 15, 21,
};

// n must lie between 1 and 31, since a shift by 32 is undefined; the values in kShift keep to
// that.
UINT32 RotateLeft(UINT32 x, int n)
{
    return (x << n) | (x >> (32 - n));
}

void Transform(UINT32 state[4], const BYTE block[64])
{
    UINT32 m[16];
    // Words are assembled low byte first, so the result does not depend on the machine's byte
    // order or on alignment. Bytes 01 02 03 04 give 0x04030201.
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<UINT32>(block[i * 4]) | static_cast<UINT32>(block[i * 4 + 1]) << 8 |
               static_cast<UINT32>(block[i * 4 + 2]) << 16 |
               static_cast<UINT32>(block[i * 4 + 3]) << 24;
    UINT32 a = state[0], b = state[1], c = state[2], d = state[3];
    // Each group of 16 steps has its own mixing function and visits all 16 words once in its own
    // order; the second group starts with words 1, 6 and 11.
    for (int i = 0; i < 64; ++i)
    {
        UINT32 f;
        int g;
        if (i < 16)
        {
            f = (b & c) | (~b & d);
            g = i;
        }
        else if (i < 32)
        {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        }
        else if (i < 48)
        {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        }
        else
        {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        // The order matters: f was computed from the old words, and d, c and b must each be passed
        // on before being overwritten.
        const UINT32 next = d;
        d = c;
        c = b;
        b = b + RotateLeft(a + f + kSine[i] + m[g], kShift[i]);
        a = next;
    }
    // Adding to the previous state, rather than replacing it, chains this block to those before
    // it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

} // namespace

void SeededMD5Init(UINT32 nSeed, SEEDED_MD5_CTX* pContext)
{
    std::memset(pContext, 0, sizeof(*pContext));
    // Unsigned arithmetic wraps modulo 2^32, so any seed is valid.
    for (int i = 0; i < 4; ++i)
        pContext->state[i] = kInitial[i] + nSeed * kSeedFactors[i];
}

void SeededMD5Update(SEEDED_MD5_CTX* pContext, const BYTE* pData, UINT32 nLength)
{
    // The fill level of the buffer is not stored but derived from the bit count, so it must be
    // read before the count changes.
    UINT32 used = (pContext->count[0] >> 3) & 0x3F;
    const UINT32 bitsLow = pContext->count[0] + (nLength << 3);
    // A sum smaller than the old count means the low word wrapped. The three bits that the shift
    // by 3 loses are added to the high word below: 0x20000000 bytes add 0 to the low word and 1 to
    // the high one.
    if (bitsLow < pContext->count[0])
        ++pContext->count[1];
    pContext->count[0] = bitsLow;
    pContext->count[1] += nLength >> 29;
    while (nLength > 0)
    {
        const UINT32 take = nLength < 64 - used ? nLength : 64 - used;
        std::memcpy(pContext->buffer + used, pData, take);
        used += take;
        pData += take;
        nLength -= take;
        // A full block is consumed at once, so the buffer holds at most 63 bytes on return.
        if (used == 64)
        {
            Transform(pContext->state, pContext->buffer);
            used = 0;
        }
    }
}

void SeededMD5Final(SEEDED_MD5_CTX* pContext)
{
    BYTE bits[8];
    // The length is saved before padding, because the Update calls below also advance the count.
    for (int i = 0; i < 4; ++i)
    {
        bits[i] = static_cast<BYTE>(pContext->count[0] >> (8 * i));
        bits[i + 4] = static_cast<BYTE>(pContext->count[1] >> (8 * i));
    }
    const UINT32 used = (pContext->count[0] >> 3) & 0x3F;
    static const BYTE padding[64] = {0x80};
    // Pads to 56 bytes modulo 64, leaving room for the 8 length bytes. With 3 bytes used, 53 are
    // added; with 60 used there is no room, so 60 are added and a further block results. At least
    // one byte is always added and at most 64, the size of the array.
    SeededMD5Update(pContext, padding, used < 56 ? 56 - used : 120 - used);
    // These 8 bytes complete the block and trigger the last Transform, so the state is final
    // before the digest is copied out.
    SeededMD5Update(pContext, bits, 8);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            pContext->digest[i * 4 + j] = static_cast<BYTE>(pContext->state[i] >> (8 * j));
}
