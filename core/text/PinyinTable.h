#pragma once
// Pinyin initials of the first level of GB2312, which is in pinyin order: a character between
// a row's first and last character (its two GBK bytes read as one number, lead byte high), or
// the row's full-width letter, has the row's initial. Shared by the goods record and the
// generator of the character lists, so both agree on which characters need no list entry.

namespace pinyin
{

struct InitialRow
{
    char cInitial;
    unsigned wFirst;
    unsigned wLast;
    unsigned wFullWidth;
};

inline constexpr InitialRow kInitialRows[] = {
    {'A', 0xB0A1, 0xB0C4, 0xA3C1}, {'B', 0xB0C5, 0xB2C0, 0xA3C2}, {'C', 0xB2C1, 0xB4ED, 0xA3C3},
    {'D', 0xB4EE, 0xB6E9, 0xA3C4}, {'E', 0xB6EA, 0xB7A1, 0xA3C5}, {'F', 0xB7A2, 0xB8C0, 0xA3C6},
    {'G', 0xB8C1, 0xB9FD, 0xA3C7}, {'H', 0xB9FE, 0xBBF6, 0xA3C8}, {'J', 0xBBF7, 0xBFA5, 0xA3CA},
    {'K', 0xBFA6, 0xC0AB, 0xA3CB}, {'L', 0xC0AC, 0xC2E7, 0xA3CC}, {'M', 0xC2E8, 0xC4C2, 0xA3CD},
    {'N', 0xC4C3, 0xC5B5, 0xA3CE}, {'O', 0xC5B6, 0xC5BD, 0xA3CF}, {'P', 0xC5BE, 0xC6D9, 0xA3D0},
    {'Q', 0xC6DA, 0xC8BA, 0xA3D1}, {'R', 0xC8BB, 0xC8F5, 0xA3D2}, {'S', 0xC8F6, 0xCBF9, 0xA3D3},
    {'T', 0xCBFA, 0xCDD9, 0xA3D4}, {'W', 0xCDDA, 0xCEF3, 0xA3D7}, {'X', 0xCEF4, 0xD1B8, 0xA3D8},
    {'Y', 0xD1B9, 0xD4D0, 0xA3D9}, {'Z', 0xD4D1, 0xD7F9, 0xA3DA},
};

// The table's initial of a double-byte character, or 0 when the table does not cover it.
inline char TableInitial(unsigned wChar)
{
    for (const InitialRow& row : kInitialRows)
    {
        if ((wChar >= row.wFirst && wChar <= row.wLast) || wChar == row.wFullWidth)
            return row.cInitial;
    }
    return 0;
}

} // namespace pinyin
