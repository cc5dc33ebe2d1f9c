/*
 * Formats text by Microsoft printf rules from an array of tagged arguments instead of a va_list.
 * FormatPrintf parses each specification into a Spec and takes arguments in order, first for a *
 * width, then a * precision, then the value. Numbers go through BuildSpec and AppendFormatted to
 * the host's snprintf, while strings, wide characters and pointers are padded by AppendString.
 * TranslatePrintfFormat is separate: it only rewrites a format string for the host's printf and
 * touches no arguments.
 */
#include "platform/win/base/Printf.h"
#include "platform/win/base/TextCodec.h"

#include <cstdio>
#include <cstring>

namespace pelvar
{

static std::string WideToGbkForPrintf(const char16_t* s)
{
    return Utf16ToGbk(s);
}

namespace
{

enum class Size
{
    kDefault, // int (also MS "l": long is 32 bits there)
    kChar,
    kShort,
    kLong64,
    kPtr,
    kLongDouble,
    kWide, // "l" or "w" on c/s
};

struct Spec
{
    // At most 7 flags are stored, so the array keeps a terminating zero.
    char flags[8] = {};
    int nflags = 0;
    bool hasWidth = false;
    int width = 0;
    bool hasPrecision = false;
    int precision = 0;
    Size size = Size::kDefault;
    // Set by an l or w. It is kept apart from size because a single l leaves integers at 32 bits
    // but makes c take a wide character.
    bool longSeen = false;
    char conv = 0;
};

// Gives any argument as 64 bits, so a mismatch between format and argument kind still yields a
// value. A missing argument counts as 0, a double loses its fraction, and kinds other than numbers
// give their pointer.
int64_t ToSigned(const PrintfArg* a)
{
    if (!a)
        return 0;
    switch (a->kind)
    {
    case PrintfArg::kInt:
        return a->i;
    case PrintfArg::kUInt:
        // A value above the signed maximum turns negative here; the unsigned conversions cast it
        // back and recover the same bits.
        return static_cast<int64_t>(a->u);
    case PrintfArg::kDouble:
        return static_cast<int64_t>(a->d);
    default:
        return static_cast<int64_t>(reinterpret_cast<uintptr_t>(a->p));
    }
}

// Integers are converted by value, so %f with the integer 3 prints 3.000000. Pointers and missing
// arguments give 0.
double ToDouble(const PrintfArg* a)
{
    if (!a)
        return 0;
    switch (a->kind)
    {
    case PrintfArg::kInt:
        return static_cast<double>(a->i);
    case PrintfArg::kUInt:
        return static_cast<double>(a->u);
    case PrintfArg::kDouble:
        return a->d;
    default:
        return 0;
    }
}

// Builds "%<flags><width>.<precision><len><conv>" with explicit numbers.
void BuildSpec(char* buf, const Spec& s, const char* len, char conv)
{
    // The caller's 64 bytes are enough: a percent sign, up to 7 flags, two numbers of at most 11
    // characters each with the dot, "ll", the conversion and the terminator make 34.
    char* p = buf;
    *p++ = '%';
    for (int i = 0; i < s.nflags; ++i)
        *p++ = s.flags[i];
    if (s.hasWidth)
        p += std::snprintf(p, 16, "%d", s.width);
    if (s.hasPrecision)
        p += std::snprintf(p, 16, ".%d", s.precision);
    while (*len)
        *p++ = *len++;
    *p++ = conv;
    *p = 0;
}

// T must be exactly the type that spec names, since snprintf reads it as a variadic argument: long
// long for "ll", int for c, double for the floating conversions.
template <class T> void AppendFormatted(std::string& out, const char* spec, T value)
{
    char small[128];
    int n = std::snprintf(small, sizeof small, spec, value);
    if (n < 0)
        return;
    // A length of 128 already fails this test, because the buffer must also hold the terminator.
    if (static_cast<size_t>(n) < sizeof small)
    {
        out.append(small, static_cast<size_t>(n));
        return;
    }
    // Formats again straight into out. For n = 200 it grows by 201 to fit snprintf's terminator,
    // then shrinks by 1 to drop it.
    size_t old = out.size();
    out.resize(old + static_cast<size_t>(n) + 1);
    std::snprintf(out.data() + old, static_cast<size_t>(n) + 1, spec, value);
    out.resize(old + static_cast<size_t>(n));
}

void AppendString(std::string& out, const Spec& s, const char* str)
{
    if (!str)
        str = "(null)";
    if (!s.hasWidth && !s.hasPrecision)
    {
        out.append(str);
        return;
    }
    // strnlen never looks past the precision, so %.4s works on a 4-byte buffer without a
    // terminator. Width and precision count bytes, and padding is always spaces: "%-6.3s" with
    // "hello" gives "hel" and three spaces.
    size_t len = s.hasPrecision ? strnlen(str, static_cast<size_t>(s.precision)) : strlen(str);
    size_t width = s.hasWidth ? static_cast<size_t>(s.width) : 0;
    bool left = std::memchr(s.flags, '-', static_cast<size_t>(s.nflags)) != nullptr;
    if (!left && width > len)
        out.append(width - len, ' ');
    out.append(str, len);
    if (left && width > len)
        out.append(width - len, ' ');
}

} // namespace

// Appends to out and keeps what is already there; a null format adds nothing. args must hold count
// entries.
void FormatPrintf(std::string& out, const char* format, const PrintfArg* args, size_t count)
{
    if (!format)
        return;
    size_t next = 0;
    // Returns null once the arguments run out, so a format with too many conversions never reads
    // beyond args; numbers then print as 0 and strings as nothing.
    auto take = [&]() -> const PrintfArg* { return next < count ? &args[next++] : nullptr; };

    const char* p = format;
    while (*p)
    {
        if (*p != '%')
        {
            const char* q = p;
            while (*q && *q != '%')
                ++q;
            out.append(p, static_cast<size_t>(q - p));
            p = q;
            continue;
        }
        // Remembers the percent sign so that an incomplete or unknown specification can be copied
        // out as it was written.
        const char* start = p++;
        if (*p == '%')
        {
            out.push_back('%');
            ++p;
            continue;
        }
        Spec s;
        // The test of *p is needed because strchr also finds the terminating zero. Flags beyond
        // the seventh are skipped but still consumed.
        while (*p && std::strchr("-+ 0#", *p))
        {
            if (s.nflags < 7)
                s.flags[s.nflags++] = *p;
            ++p;
        }
        if (*p == '*')
        {
            s.hasWidth = true;
            s.width = static_cast<int>(ToSigned(take()));
            // A negative * width means left-justified, as in C: -8 becomes the flag '-' and width
            // 8.
            if (s.width < 0)
            {
                if (s.nflags < 7)
                    s.flags[s.nflags++] = '-';
                s.width = -s.width;
            }
            ++p;
        }
        else
            while (*p >= '0' && *p <= '9')
            {
                s.hasWidth = true;
                s.width = s.width * 10 + (*p++ - '0');
                // Clamping after each digit also keeps the next multiplication by 10 within int,
                // however many digits follow.
                if (s.width > 100000)
                    s.width = 100000;
            }
        if (*p == '.')
        {
            ++p;
            // A dot without digits means precision 0.
            s.hasPrecision = true;
            if (*p == '*')
            {
                s.precision = static_cast<int>(ToSigned(take()));
                // A negative * precision counts as none given; the stored number is then ignored.
                if (s.precision < 0)
                    s.hasPrecision = false;
                ++p;
            }
            else
                while (*p >= '0' && *p <= '9')
                {
                    s.precision = s.precision * 10 + (*p++ - '0');
                    if (s.precision > 100000)
                        s.precision = 100000;
                }
        }
        // Length modifiers, Microsoft and C99 spellings.
        for (bool more = true; more;)
        {
            switch (*p)
            {
            case 'h':
                // The second h of "hh" narrows from short to char.
                s.size = (s.size == Size::kShort) ? Size::kChar : Size::kShort;
                ++p;
                break;
            case 'l':
                // Only the second l selects 64 bits, so %ld reads 32 bits as on Windows, even
                // where the host's long is wider.
                if (s.longSeen)
                    s.size = Size::kLong64;
                else
                    s.longSeen = true;
                ++p;
                break;
            case 'w':
                s.longSeen = true;
                ++p;
                break;
            case 'L':
                s.size = Size::kLongDouble;
                ++p;
                break;
            case 'q':
            case 'j':
                s.size = Size::kLong64;
                ++p;
                break;
            case 'z':
            case 't':
                s.size = Size::kPtr;
                ++p;
                break;
            case 'I':
                if (p[1] == '6' && p[2] == '4')
                {
                    s.size = Size::kLong64;
                    p += 3;
                }
                else if (p[1] == '3' && p[2] == '2')
                {
                    s.size = Size::kDefault;
                    p += 3;
                }
                else
                {
                    s.size = Size::kPtr;
                    ++p;
                }
                break;
            default:
                more = false;
            }
        }
        s.conv = *p;
        if (!s.conv)
        {
            // The format ended inside a specification, so its text is copied as it stands: "50%"
            // prints "50%".
            out.append(start);
            break;
        }
        ++p;

        char spec[64];
        switch (s.conv)
        {
        case 'd':
        case 'i':
        {
            // Cuts the value to the size the format names, then widens it for "ll", so one host
            // format serves each size. 4294967295 with %d prints -1, and 70000 with %hd prints
            // 4464.
            int64_t v = ToSigned(take());
            switch (s.size)
            {
            case Size::kChar:
                v = static_cast<signed char>(v);
                break;
            case Size::kShort:
                v = static_cast<int16_t>(v);
                break;
            case Size::kLong64:
            case Size::kPtr:
                break;
            default:
                v = static_cast<int32_t>(v);
            }
            BuildSpec(spec, s, "ll", s.conv);
            AppendFormatted(out, spec, static_cast<long long>(v));
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X':
        {
            // Same narrowing without the sign: -1 prints 4294967295 with %u and
            // 18446744073709551615 with %llu.
            uint64_t v = static_cast<uint64_t>(ToSigned(take()));
            switch (s.size)
            {
            case Size::kChar:
                v = static_cast<uint8_t>(v);
                break;
            case Size::kShort:
                v = static_cast<uint16_t>(v);
                break;
            case Size::kLong64:
            case Size::kPtr:
                break;
            default:
                v = static_cast<uint32_t>(v);
            }
            BuildSpec(spec, s, "ll", s.conv);
            AppendFormatted(out, spec, static_cast<unsigned long long>(v));
            break;
        }
        case 'c':
        case 'C':
        {
            const PrintfArg* a = take();
            int64_t v = ToSigned(a);
            if (s.conv == 'C' || s.longSeen)
            {
                // A wide character goes through the string path because its converted form can
                // take more than one byte.
                char16_t w[2] = {static_cast<char16_t>(v), 0};
                std::string g = WideToGbkForPrintf(w);
                AppendString(out, s, g.c_str());
            }
            else
            {
                BuildSpec(spec, s, "", 'c');
                // A zero still adds one byte to out, because AppendFormatted goes by the returned
                // count and not by the terminator.
                AppendFormatted(out, spec, static_cast<int>(static_cast<unsigned char>(v)));
            }
            break;
        }
        case 's':
        case 'S':
        {
            const PrintfArg* a = take();
            // The argument's own kind decides between wide and narrow; neither the letter case nor
            // an l is consulted. An argument that is no string prints "(null)", and a missing one
            // adds nothing, not even padding.
            if (a && a->kind == PrintfArg::kWStr)
            {
                std::string g = a->ws ? WideToGbkForPrintf(a->ws) : std::string("(null)");
                AppendString(out, s, g.c_str());
            }
            else if (a && a->kind == PrintfArg::kStr)
                AppendString(out, s, a->s);
            else if (a)
                AppendString(out, s, nullptr);
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            // Length modifiers are dropped because the value passed is a plain double, even after
            // L.
            BuildSpec(spec, s, "", s.conv);
            AppendFormatted(out, spec, ToDouble(take()));
            break;
        case 'p':
        {
            char buf[32];
            // Pointers print as 16 uppercase hex digits without a prefix: 0x1234 gives
            // 0000000000001234.
            std::snprintf(buf, sizeof buf, "%016llX",
                          static_cast<unsigned long long>(ToSigned(take())));
            // Copies width and flags but not the precision, which AppendString would use to cut
            // off digits. %20p puts four spaces in front.
            Spec padded;
            padded.hasWidth = s.hasWidth;
            padded.width = s.width;
            std::memcpy(padded.flags, s.flags, sizeof s.flags);
            padded.nflags = s.nflags;
            AppendString(out, padded, buf);
            break;
        }
        case 'n':
            // Still uses up the argument, so that later conversions get theirs.
            take(); // never written through
            break;
        default:
            // An unknown conversion is copied as text and takes no value argument: "%y" prints
            // "%y".
            out.append(start, static_cast<size_t>(p - start));
            break;
        }
    }
}

// Turns Microsoft length modifiers into C99 ones: "%I64d" becomes "%lld", "%Iu" becomes "%zu" and
// "%ld" becomes "%d". Text, flags, widths and precisions pass unchanged, and null gives an empty
// string.
std::string TranslatePrintfFormat(const char* format)
{
    std::string out;
    if (!format)
        return out;
    const char* p = format;
    while (*p)
    {
        if (*p != '%')
        {
            out.push_back(*p++);
            continue;
        }
        out.push_back(*p++);
        // Both signs of "%%" are copied together, or the second would be read as the start of a
        // specification.
        if (*p == '%')
        {
            out.push_back(*p++);
            continue;
        }
        while (*p && std::strchr("-+ 0#*.0123456789", *p))
            out.push_back(*p++);
        std::string len;
        bool single_l = false;
        for (bool more = true; more;)
        {
            // "ll" has to be tested before a single l; otherwise "%lld" would be taken for "%ld"
            // and lose its 64-bit size.
            if (p[0] == 'I' && p[1] == '6' && p[2] == '4')
                len = "ll", p += 3;
            else if (p[0] == 'I' && p[1] == '3' && p[2] == '2')
                len.clear(), p += 3;
            else if (p[0] == 'I')
                len = "z", ++p;
            else if (p[0] == 'l' && p[1] == 'l')
                len = "ll", p += 2;
            else if (p[0] == 'l')
                len = "l", single_l = true, ++p;
            else if (p[0] == 'h' || p[0] == 'L' || p[0] == 'z' || p[0] == 'j' || p[0] == 't')
                len.push_back(*p++);
            else
                more = false;
        }
        // Windows' long is 32 bits: "%ld" reads an int there.
        if (single_l && *p && std::strchr("diouxX", *p))
            len.clear();
        // An l before c or s is still in len here, since those need it to mean wide text.
        out += len;
        // A format that ends within a specification has no conversion letter left to copy.
        if (*p)
            out.push_back(*p++);
    }
    return out;
}

} // namespace pelvar
