// Writes the GBK/GB18030 tables of platform/win/base/TextCodec.cpp (docs/text-encoding.md):
//   pelvar_gbktablegen <output .inc>
// The bulk comes from the system's GB18030 converter (iconv) at build time; the codes on which
// the editions of the standard differ (and so the C libraries that follow one edition or
// another) are pinned below, so that every build gets the same tables and the program never
// asks the C library at run time. The tables are checked to decode no character twice.
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

constexpr int kLeads = 126;  // 0x81-0xFE
constexpr int kTrails = 191; // 0x40-0xFE (0x7F is never a trail)
constexpr int kBmpFour = 39420;

struct Pin
{
    uint32_t code; // two bytes (0xA6D9) or four (0x8135F437)
    uint32_t cp;   // 0: no character
};

// The edition pinned: the 2022 one, whose characters show in any font, against the private-use
// code points of the 2005 edition. A private-use code point that lost its two-byte code has no
// code at all (it is a character GBK lacks).
const Pin kPins[] = {
    {0xA6D9, 0xFE10},     {0xA6DA, 0xFE12},  {0xA6DB, 0xFE11},  {0xA6DC, 0xFE13},  {0xA6DD, 0xFE14},
    {0xA6DE, 0xFE15},     {0xA6DF, 0xFE16},  {0xA6EC, 0xFE17},  {0xA6ED, 0xFE18},  {0xA6F3, 0xFE19},
    {0xA8BC, 0x1E3F},     {0xFE51, 0x20087}, {0xFE52, 0x20089}, {0xFE53, 0x200CC}, {0xFE59, 0x9FB4},
    {0xFE61, 0x9FB5},     {0xFE66, 0x9FB6},  {0xFE67, 0x9FB7},  {0xFE6C, 0x215D7}, {0xFE6D, 0x9FB8},
    {0xFE76, 0x2298F},    {0xFE7E, 0x9FB9},  {0xFE90, 0x9FBA},  {0xFE91, 0x241FE}, {0xFEA0, 0x9FBB},
    {0x8135F437, 0xE7C7}, {0x82359037, 0},   {0x82359038, 0},   {0x82359039, 0},   {0x82359130, 0},
    {0x82359131, 0},      {0x82359132, 0},   {0x82359133, 0},   {0x82359134, 0},   {0x84318236, 0},
    {0x84318237, 0},      {0x84318238, 0},   {0x84318239, 0},   {0x84318330, 0},   {0x84318331, 0},
    {0x84318332, 0},      {0x84318333, 0},   {0x84318334, 0},   {0x84318335, 0},
};

uint32_t Decode(iconv_t cd, const unsigned char* bytes, size_t n)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* in = reinterpret_cast<char*>(const_cast<unsigned char*>(bytes));
    size_t inLeft = n;
    unsigned char out[16];
    char* op = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    if (iconv(cd, &in, &inLeft, &op, &outLeft) == static_cast<size_t>(-1) || inLeft != 0 ||
        sizeof out - outLeft != 4)
        return 0;
    return static_cast<uint32_t>(out[0]) | static_cast<uint32_t>(out[1]) << 8 |
           static_cast<uint32_t>(out[2]) << 16 | static_cast<uint32_t>(out[3]) << 24;
}

int FourIndex(uint32_t code)
{
    const int b1 = static_cast<int>(code >> 24), b2 = (code >> 16) & 0xFF, b3 = (code >> 8) & 0xFF,
              b4 = code & 0xFF;
    return (((b1 - 0x81) * 10 + (b2 - 0x30)) * 126 + (b3 - 0x81)) * 10 + (b4 - 0x30);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: pelvar_gbktablegen <output>\n");
        return 2;
    }
    iconv_t cd = iconv_open("UTF-32LE", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1))
    {
        std::fprintf(stderr, "pelvar_gbktablegen: the system cannot convert GB18030\n");
        return 1;
    }
    std::vector<uint32_t> pairs(static_cast<size_t>(kLeads) * kTrails, 0);
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail)
        {
            if (trail == 0x7F)
                continue;
            const unsigned char b[2] = {static_cast<unsigned char>(lead),
                                        static_cast<unsigned char>(trail)};
            pairs[static_cast<size_t>((lead - 0x81) * kTrails + (trail - 0x40))] = Decode(cd, b, 2);
        }
    std::vector<uint32_t> four(kBmpFour, 0);
    for (int i = 0; i < kBmpFour; ++i)
    {
        int k = i;
        unsigned char b[4];
        b[3] = static_cast<unsigned char>(0x30 + k % 10);
        k /= 10;
        b[2] = static_cast<unsigned char>(0x81 + k % 126);
        k /= 126;
        b[1] = static_cast<unsigned char>(0x30 + k % 10);
        k /= 10;
        b[0] = static_cast<unsigned char>(0x81 + k);
        four[static_cast<size_t>(i)] = Decode(cd, b, 4);
    }
    iconv_close(cd);

    for (const Pin& pin : kPins)
    {
        if (pin.code > 0xFFFF)
            four[static_cast<size_t>(FourIndex(pin.code))] = pin.cp;
        else
            pairs[static_cast<size_t>(((pin.code >> 8) - 0x81) * kTrails +
                                      ((pin.code & 0xFF) - 0x40))] = pin.cp;
    }

    // No character may come from two codes: the encoder would have to choose.
    std::map<uint32_t, std::string> seen;
    int assigned = 0;
    auto claim = [&](uint32_t cp, const std::string& where)
    {
        if (cp == 0)
            return true;
        ++assigned;
        if (cp >= 0xD800 && cp <= 0xDFFF)
            return false; // a surrogate is no character
        auto [it, fresh] = seen.emplace(cp, where);
        if (!fresh)
            std::fprintf(stderr, "pelvar_gbktablegen: U+%04X from %s and %s\n", cp,
                         it->second.c_str(), where.c_str());
        return fresh;
    };
    bool ok = true;
    for (size_t i = 0; i < pairs.size(); ++i)
        ok = claim(pairs[i], "pair " + std::to_string(i)) && ok;
    for (size_t i = 0; i < four.size(); ++i)
    {
        if (four[i] > 0xFFFF)
        {
            std::fprintf(stderr, "pelvar_gbktablegen: four-byte code %zu beyond the BMP\n", i);
            ok = false;
        }
        ok = claim(four[i], "four-byte " + std::to_string(i)) && ok;
    }
    if (!ok || assigned < 21000 + 39000)
    {
        std::fprintf(stderr, "pelvar_gbktablegen: the tables are not sound (%d characters)\n",
                     assigned);
        return 1;
    }

    FILE* f = std::fopen(argv[1], "w");
    if (!f)
        return 1;
    std::fprintf(f, "// Generated by pelvar_gbktablegen: do not edit.\n");
    std::fprintf(f, "// Two-byte codes: lead 0x81-0xFE, trail 0x40-0xFE; 0: no character.\n");
    std::fprintf(f, "static const uint32_t kGbkPairTable[%d] = {", kLeads * kTrails);
    for (size_t i = 0; i < pairs.size(); ++i)
        std::fprintf(f, "%s%u,", i % 16 ? "" : "\n", pairs[i]);
    std::fprintf(f, "\n};\n// Four-byte codes 0x81308130-0x8431A439 in order; 0: no character.\n");
    std::fprintf(f, "static const uint16_t kGbkFourTable[%d] = {", kBmpFour);
    for (size_t i = 0; i < four.size(); ++i)
        std::fprintf(f, "%s%u,", i % 16 ? "" : "\n", four[i]);
    std::fprintf(f, "\n};\n");
    return std::fclose(f) == 0 ? 0 : 1;
}
