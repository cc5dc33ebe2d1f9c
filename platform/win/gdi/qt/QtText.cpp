// GBK <-> QString at the edge of the window layer.
#include <QString>

#include <cstring>

#include "platform/win/base/TextCodec.h"
#include "platform/win/user/qt/WinCore.h"

namespace pelvar::win
{

namespace
{

// Converts text between GBK bytes and QString, splits GBK bytes into characters, and folds names
// to upper case. Both converters scan for pure ASCII first and skip the code tables when they find
// it. Where a length is taken, a negative one means the text ends at its NUL.
bool IsAscii(const char* s, size_t len)
{
    for (size_t i = 0; i < len; ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80)
            return false;
    return true;
}

} // namespace

// Lenient both ways: damaged text still draws, one '?' per bad byte.
QString FromGbk(const char* s, int len)
{
    if (!s)
        return QString();
    size_t n = len < 0 ? std::strlen(s) : static_cast<size_t>(len);
    if (IsAscii(s, n))
        return QString::fromLatin1(s, static_cast<qsizetype>(n));
    std::u16string u = pelvar::GbkToUtf16(std::string_view(s, n));
    // QChar and char16_t are both one UTF-16 unit, and QString copies them before u goes away.
    return QString(reinterpret_cast<const QChar*>(u.data()), static_cast<qsizetype>(u.size()));
}

std::string ToGbk(const QString& s)
{
    bool ascii = true;
    for (QChar c : s)
        if (c.unicode() >= 0x80)
        {
            ascii = false;
            break;
        }
    // toStdString gives UTF-8, which equals GBK for ASCII alone.
    if (ascii)
        return s.toStdString();
    return pelvar::Utf16ToGbk(
        std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()), s.size()));
}

// Each entry holds a character's byte count and its UTF-16 unit count, so the byte counts add up
// to the whole length.
std::vector<GbkChar> SplitGbk(const char* s, int len)
{
    std::vector<GbkChar> out;
    if (!s)
        return out;
    size_t n = len < 0 ? std::strlen(s) : static_cast<size_t>(len);
    size_t i = 0;
    while (i < n)
    {
        auto u = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
        unsigned char c = u(i);
        if (c >= 0x81 && c <= 0xFE && i + 1 < n)
        {
            unsigned char t = u(i + 1);
            // A digit as second byte marks the long form: 81 30 81 30 gives {4, 1}, 90 30 81 30
            // gives {4, 2}. If cut short, the lead byte counts alone, since digits lie below 0x40.
            if (t >= 0x30 && t <= 0x39 && i + 3 < n)
            {
                // Four-byte GB18030: the BMP part starts with 0x81-0x84.
                out.push_back({4, c <= 0x84 ? 1 : 2});
                i += 4;
                continue;
            }
            if (t >= 0x40 && t <= 0xFE && t != 0x7F)
            {
                out.push_back({2, 1});
                i += 2;
                continue;
            }
        }
        out.push_back({1, 1});
        ++i;
    }
    return out;
}

// Only ASCII letters outside double-byte characters change; null gives an empty string.
std::string FoldName(const char* s)
{
    std::string k = s ? s : "";
    bool trail = false;
    for (char& c : k)
    {
        unsigned char u = static_cast<unsigned char>(c);
        if (trail)
        {
            trail = false;
            continue;
        }
        // A trail byte can look like a letter: in 81 61 the 0x61 must stay, or the character would
        // become another one.
        if (u >= 0x81 && u <= 0xFE)
        {
            trail = true;
            continue;
        }
        if (u >= 'a' && u <= 'z')
            c = static_cast<char>(u - 'a' + 'A');
    }
    return k;
}

} // namespace pelvar::win
