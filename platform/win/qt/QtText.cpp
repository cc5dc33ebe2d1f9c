// GBK <-> QString at the edge of the window layer.
#include <QString>

#include <cerrno>
#include <cstring>
#include <iconv.h>
#include <mutex>

#include "platform/win/qt/WinCore.h"

namespace pelvar::win
{

namespace
{

// Converts with iconv; undecodable input bytes are replaced (decoding) or dropped (encoding)
// so that drawing never fails on damaged text.
// One converter per direction and thread: opening one per call costs more than converting.
iconv_t Converter(bool toUtf8)
{
    struct Holder
    {
        iconv_t cd[2] = {(iconv_t)-1, (iconv_t)-1};
        ~Holder()
        {
            for (iconv_t c : cd)
                if (c != (iconv_t)-1)
                    iconv_close(c);
        }
    };
    thread_local Holder h;
    iconv_t& cd = h.cd[toUtf8 ? 1 : 0];
    // A converter that is reused is first put back to its initial state by the call with null
    // buffers, so that a sequence cut short in the last text cannot affect this one. A failed open
    // leaves -1 in the slot and is tried again at the next call.
    if (cd == (iconv_t)-1)
        cd = toUtf8 ? iconv_open("UTF-8", "GB18030") : iconv_open("GB18030", "UTF-8");
    else
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return cd;
}

std::string Convert(bool toUtf8, const char* src, size_t len, const char* replacement,
                    size_t replacementLen)
{
    iconv_t cd = Converter(toUtf8);
    if (cd == (iconv_t)-1)
        return std::string();
    std::string out;
    // A first guess that seldom needs to grow: 10 input bytes start with 56 bytes of room.
    out.resize(len * 4 + 16);
    char* in = const_cast<char*>(src);
    size_t inLeft = len;
    char* outp = out.data();
    size_t outLeft = out.size();
    while (inLeft > 0)
    {
        size_t r = iconv(cd, &in, &inLeft, &outp, &outLeft);
        if (r != (size_t)-1)
            break;
        if (errno == E2BIG)
        {
            // Growing may move the buffer, so the write position is kept as an offset and rebuilt
            // afterwards.
            size_t used = outp - out.data();
            out.resize(out.size() * 2);
            outp = out.data() + used;
            outLeft = out.size() - used;
            continue;
        }
        // EILSEQ or EINVAL: skip one input byte and put the replacement.
        ++in;
        --inLeft;
        if (outLeft < replacementLen + 8)
        {
            size_t used = outp - out.data();
            out.resize(out.size() * 2 + replacementLen);
            outp = out.data() + used;
            outLeft = out.size() - used;
        }
        std::memcpy(outp, replacement, replacementLen);
        outp += replacementLen;
        outLeft -= replacementLen;
    }
    out.resize(outp - out.data());
    return out;
}

bool IsAscii(const char* s, size_t len)
{
    for (size_t i = 0; i < len; ++i)
        if (static_cast<unsigned char>(s[i]) >= 0x80)
            return false;
    return true;
}

} // namespace

QString FromGbk(const char* s, int len)
{
    if (!s)
        return QString();
    size_t n = len < 0 ? std::strlen(s) : static_cast<size_t>(len);
    // Bytes below 0x80 mean the same in both encodings, and a GBK double-byte character starts at
    // 0x81 or above, so pure ASCII can skip iconv.
    if (IsAscii(s, n))
        return QString::fromLatin1(s, static_cast<qsizetype>(n));
    std::string utf8 = Convert(true, s, n, "\xEF\xBF\xBD", 3);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string ToGbk(const QString& s)
{
    QByteArray utf8 = s.toUtf8();
    if (IsAscii(utf8.constData(), utf8.size()))
        return std::string(utf8.constData(), utf8.size());
    return Convert(false, utf8.constData(), utf8.size(), "?", 1);
}

// Cuts GBK text into characters, giving for each its byte count and the UTF-16 units it becomes,
// so that byte offsets can be matched to QString positions. "A" followed by D6 D0 gives {1,1} and
// {2,1}. The byte counts add up to the input length, even for damaged text.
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
            // Two-byte characters have no trail byte below 0x40, so a digit here can only mean the
            // four-byte form.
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
        // ASCII, a lead byte at the very end and a lead byte with an impossible trail all count as
        // one byte.
        out.push_back({1, 1});
        ++i;
    }
    return out;
}

// Makes names comparable without regard to ASCII case. Trail bytes are passed over because they
// may fall in the range of a to z: in 81 61 the 61 belongs to the character, and raising it to 41
// would make another one. Null gives an empty name.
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
