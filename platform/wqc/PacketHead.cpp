/*
 * Converts a packet head between its struct and its 16 wire bytes, multi-byte fields low byte
 * first. The last two bytes hold an XOR check over the 14 before them, which DecodeHead recomputes
 * before it takes any field.
 */
#include "platform/wqc/PacketHead.h"

namespace wqc
{

namespace
{

void Put16(BYTE* p, WORD v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}

void Put32(BYTE* p, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(v >> (8 * i));
}

WORD Get16(const BYTE* p)
{
    return static_cast<WORD>(p[0] | (p[1] << 8));
}

DWORD Get32(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) |
           (static_cast<DWORD>(p[2]) << 16) | (static_cast<DWORD>(p[3]) << 24);
}

// XORs the seed with the seven words at offsets 0 to 12. With packet id 1 and the other fields
// zero: 0xA55A ^ 0x5055 ^ 0x0001 = 0xF50E.
WORD Check(const BYTE* p)
{
    WORD c = kHeadCheckSeed;
    for (int i = 0; i < 14; i += 2)
        c ^= Get16(p + i);
    return c;
}

} // namespace

void EncodeHead(BYTE out[kHeadSize], const PacketHead& head)
{
    Put16(out, kHeadMagic);
    Put16(out + 2, head.packetId);
    Put32(out + 4, head.bodyLength);
    Put32(out + 8, head.tag);
    Put16(out + 12, head.flags);
    // Must come last, since the check covers the 14 bytes written above.
    Put16(out + 14, Check(out));
}

HeadError DecodeHead(const BYTE in[kHeadSize], PacketHead& head)
{
    if (Get16(in) != kHeadMagic)
        return HeadError::BadMagic;
    if (Get16(in + 14) != Check(in))
        return HeadError::BadCheck;
    head.packetId = Get16(in + 2);
    head.bodyLength = Get32(in + 4);
    head.tag = Get32(in + 8);
    head.flags = Get16(in + 12);
    // A length of exactly kMaxBodyLength passes. On TooLong the fields are already filled in,
    // while the two earlier errors leave head untouched.
    if (head.bodyLength > kMaxBodyLength)
        return HeadError::TooLong;
    return HeadError::None;
}

const char* HeadErrorText(HeadError error)
{
    switch (error)
    {
    case HeadError::None:
        return "no error";
    case HeadError::BadMagic:
        return "packet head without magic";
    case HeadError::BadCheck:
        return "packet head check mismatch";
    case HeadError::TooLong:
        return "packet body length over the limit";
    }
    return "unknown head error";
}

} // namespace wqc
