// hzgen: writes "HZ.dat" and "DYZ.dat", the two character lists from which the keyboard wizard
// takes the pinyin initials of goods names.
//
//   hzgen <Unihan_Readings.txt> <output folder>
//
// Input is the Unihan readings table of the Unicode character database (Debian: unicode-data,
// /usr/share/unicode/Unihan_Readings.txt.bz2, decompressed). Each output line is one initial
// letter followed by the GBK characters that have it, characters in GBK order, lines in letter
// order, ended by a line feed.
//
// HZ.dat lists the characters whose initial the fixed table of the goods record does not give
// (everything outside the first level of GB2312, whose pinyin order that table covers); their
// initial is that of the character's most common Mandarin reading. DYZ.dat lists polyphonic
// characters under one further initial, never the one the character already gets: the most
// frequent other reading of the corpus frequencies (kHanyuPinlu) when the character has them,
// else another modern reading (Xiandai Hanyu Cidian, the 2013 general table). A character whose
// frequencies know no other reading stays out, so that rare readings do not double the
// initials of common names.
#include "core/text/PinyinTable.h"

#include <iconv.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// First code point of a UTF-8 text.
unsigned FirstCodePoint(const std::string& s)
{
    if (s.empty())
        return 0;
    unsigned char c = static_cast<unsigned char>(s[0]);
    if (c < 0x80)
        return c;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    unsigned cp = c & (0x3F >> extra);
    for (int i = 1; i <= extra && i < static_cast<int>(s.size()); ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    return cp;
}

// Upper-case base letter of the first letter of a pinyin syllable written with tone marks.
char SyllableInitial(const std::string& syllable)
{
    unsigned cp = FirstCodePoint(syllable);
    if (cp < 0x80)
    {
        if (cp >= 'a' && cp <= 'z')
            return static_cast<char>(cp - 'a' + 'A');
        if (cp >= 'A' && cp <= 'Z')
            return static_cast<char>(cp);
        return 0;
    }
    struct Accent
    {
        unsigned cp;
        char base;
    };
    static const Accent kAccents[] = {
        {0xE0, 'A'},  {0xE1, 'A'},   {0x101, 'A'}, {0x1CE, 'A'},  {0xE8, 'E'},   {0xE9, 'E'},
        {0xEA, 'E'},  {0x113, 'E'},  {0x11B, 'E'}, {0x1EBF, 'E'}, {0x1EC1, 'E'}, {0xEC, 'I'},
        {0xED, 'I'},  {0x12B, 'I'},  {0x1D0, 'I'}, {0xF2, 'O'},   {0xF3, 'O'},   {0x14D, 'O'},
        {0x1D2, 'O'}, {0xF9, 'U'},   {0xFA, 'U'},  {0xFC, 'U'},   {0x16B, 'U'},  {0x1D4, 'U'},
        {0x1D6, 'U'}, {0x1D8, 'U'},  {0x1DA, 'U'}, {0x1DC, 'U'},  {0x144, 'N'},  {0x148, 'N'},
        {0x1F9, 'N'}, {0x1E3F, 'M'},
    };
    for (const Accent& a : kAccents)
    {
        if (a.cp == cp)
            return a.base;
    }
    return 0;
}

// Readings of one field value: "0442.080:háng 0443.050:hàng", "20811.060:háng,xìng",
// "xíng(2943) háng(218)" or "xíng". Frequencies in brackets go to freq when given.
std::vector<std::string> SplitReadings(const std::string& value, std::vector<int>* freq = nullptr)
{
    std::vector<std::string> out;
    std::istringstream in(value);
    std::string token;
    while (in >> token)
    {
        size_t colon = token.rfind(':');
        if (colon != std::string::npos)
            token = token.substr(colon + 1);
        int f = 0;
        size_t paren = token.find('(');
        if (paren != std::string::npos)
        {
            f = std::atoi(token.c_str() + paren + 1);
            token = token.substr(0, paren);
        }
        std::istringstream parts(token);
        std::string part;
        while (std::getline(parts, part, ','))
        {
            if (part.empty())
                continue;
            out.push_back(part);
            if (freq)
                freq->push_back(f);
        }
    }
    return out;
}

struct Readings
{
    std::string mandarin;
    std::string xhc;
    std::string tghz;
    std::string pinlu;
};

// GBK code of one code point, 0 when GBK has no two-byte form for it.
unsigned ToGbk(iconv_t cd, unsigned cp)
{
    char in[4] = {static_cast<char>(cp & 0xFF), static_cast<char>((cp >> 8) & 0xFF),
                  static_cast<char>((cp >> 16) & 0xFF), static_cast<char>((cp >> 24) & 0xFF)};
    char out[8] = {};
    char* pin = in;
    char* pout = out;
    size_t inLeft = sizeof(in);
    size_t outLeft = sizeof(out);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &pin, &inLeft, &pout, &outLeft) == static_cast<size_t>(-1))
        return 0;
    if (pout - out != 2)
        return 0;
    unsigned char b0 = static_cast<unsigned char>(out[0]);
    unsigned char b1 = static_cast<unsigned char>(out[1]);
    if (b0 < 0x81 || b1 < 0x40)
        return 0;
    return (static_cast<unsigned>(b0) << 8) | b1;
}

bool WriteList(const std::string& path, const std::map<char, std::set<unsigned>>& lists)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    for (const auto& [initial, chars] : lists)
    {
        if (chars.empty())
            continue;
        out.put(initial);
        for (unsigned gbk : chars)
        {
            out.put(static_cast<char>(gbk >> 8));
            out.put(static_cast<char>(gbk & 0xFF));
        }
        out.put('\n');
    }
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: hzgen <Unihan_Readings.txt> <output folder>\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in)
    {
        std::cerr << "hzgen: cannot read " << argv[1] << "\n";
        return 1;
    }

    std::map<unsigned, Readings> table;
    std::string line;
    while (std::getline(in, line))
    {
        if (line.size() < 3 || line[0] != 'U' || line[1] != '+')
            continue;
        size_t tab1 = line.find('\t');
        size_t tab2 = tab1 == std::string::npos ? tab1 : line.find('\t', tab1 + 1);
        if (tab2 == std::string::npos)
            continue;
        unsigned cp = static_cast<unsigned>(std::strtoul(line.c_str() + 2, nullptr, 16));
        std::string field = line.substr(tab1 + 1, tab2 - tab1 - 1);
        std::string value = line.substr(tab2 + 1);
        if (!value.empty() && value.back() == '\r')
            value.pop_back();
        Readings& r = table[cp];
        if (field == "kMandarin")
            r.mandarin = value;
        else if (field == "kXHC1983")
            r.xhc = value;
        else if (field == "kTGHZ2013")
            r.tghz = value;
        else if (field == "kHanyuPinlu")
            r.pinlu = value;
    }

    iconv_t cd = iconv_open("GBK", "UTF-32LE");
    if (cd == reinterpret_cast<iconv_t>(-1))
    {
        std::cerr << "hzgen: no GBK converter\n";
        return 1;
    }

    std::map<char, std::set<unsigned>> hz;
    std::map<char, std::set<unsigned>> dyz;
    for (const auto& [cp, r] : table)
    {
        if (r.mandarin.empty())
            continue;
        unsigned gbk = ToGbk(cd, cp);
        if (gbk == 0)
            continue;
        std::vector<std::string> mandarin = SplitReadings(r.mandarin);
        char initial = pinyin::TableInitial(gbk);
        if (initial == 0)
        {
            initial = mandarin.empty() ? 0 : SyllableInitial(mandarin.front());
            if (initial == 0)
                continue;
            hz[initial].insert(gbk);
        }

        // Another modern reading with a different initial makes the character polyphonic.
        std::vector<std::string> modern = SplitReadings(r.xhc);
        for (const std::string& s : SplitReadings(r.tghz))
            modern.push_back(s);
        std::vector<int> freq;
        std::vector<std::string> pinlu = SplitReadings(r.pinlu, &freq);
        char best = 0;
        int bestFreq = -1;
        for (size_t i = 0; i < pinlu.size(); ++i)
        {
            char c = SyllableInitial(pinlu[i]);
            if (c != 0 && c != initial && freq[i] > bestFreq)
            {
                best = c;
                bestFreq = freq[i];
            }
        }
        // Without corpus frequencies, any other modern reading counts.
        if (best == 0 && pinlu.empty())
        {
            for (const std::string& s : modern)
            {
                char c = SyllableInitial(s);
                if (c != 0 && c != initial)
                {
                    best = c;
                    break;
                }
            }
        }
        if (best != 0)
            dyz[best].insert(gbk);
    }
    iconv_close(cd);

    std::string folder = argv[2];
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    if (!WriteList(folder + "HZ.dat", hz) || !WriteList(folder + "DYZ.dat", dyz))
    {
        std::cerr << "hzgen: cannot write into " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
