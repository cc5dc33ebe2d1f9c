/*
 * Converts text between GBK, UTF-8 and UTF-16 and builds the two Win32 conversion calls on top.
 * UTF-8 and UTF-16 are decoded by hand, one code point at a time; GBK goes through per-thread
 * iconv handles opened as GB18030, and GBK to UTF-8 or back passes through UTF-16. Strict mode
 * stops at the first bad sequence, records its offset and gives empty output, while lenient mode
 * puts in a replacement and goes on. An empty result can therefore mean empty input or a strict
 * failure, and the CodecError message tells which.
 */
#include "platform/win/TextCodec.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <iconv.h>

namespace pelvar
{
namespace
{

// The byte order is named because plain "UTF-16" lets iconv write or expect a byte order mark. In
// native order the bytes copy straight to and from char16_t.
constexpr const char* kUtf16Native =
    std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
// What iconv_open returns on failure; it also marks a handle not opened yet.
const iconv_t kNoHandle = reinterpret_cast<iconv_t>(-1);

// iconv handles are not thread-safe and slow to open: one pair per thread, reset before use.
struct IconvHandles
{
    iconv_t decode = kNoHandle; // GB18030 -> UTF-16
    iconv_t encode = kNoHandle; // UTF-16 -> GB18030
    ~IconvHandles()
    {
        if (decode != kNoHandle)
            iconv_close(decode);
        if (encode != kNoHandle)
            iconv_close(encode);
    }
    // Opens the handle on first use and then resets it on every call, dropping any state the last
    // conversion left. If opening throws, h still equals kNoHandle, so the next call tries again.
    static iconv_t Open(iconv_t& h, const char* to, const char* from)
    {
        if (h == kNoHandle)
        {
            h = iconv_open(to, from);
            if (h == kNoHandle)
                throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
        }
        iconv(h, nullptr, nullptr, nullptr, nullptr);
        return h;
    }
};
thread_local IconvHandles t_handles;

// Called on failure only: a successful conversion leaves *error as it was, so a caller that tests
// the message must pass a fresh CodecError.
void SetError(CodecError* error, size_t offset, const char* message)
{
    if (error)
    {
        error->offset = offset;
        error->message = message;
    }
}

// Whether p starts with a two-byte GBK character. p[1] is read only after a lead byte, and a
// terminator there means no pair.
bool IsLeadPair(const char* p)
{
    unsigned char c = static_cast<unsigned char>(p[0]);
    return c >= 0x81 && c <= 0xFE && p[1];
}

bool IsAscii(const char* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
}

// ---- UTF-8 <-> UTF-16, by hand --------------------------------------------------------------

// Decodes one code point at s[i]; returns its length, or 0 when the bytes there are not
// well-formed UTF-8.
size_t DecodeUtf8(const unsigned char* s, size_t n, size_t i, char32_t& cp)
{
    unsigned char c = s[i];
    if (c < 0x80)
    {
        cp = c;
        return 1;
    }
    size_t len;
    char32_t min;
    // C0 and C1 could only start overlong forms, and F5 upwards only values past U+10FFFF, so they
    // fail here like stray continuation bytes. min is the smallest value that needs len bytes. For
    // E4 BD A0, cp starts as 4, becomes 0x13D and ends as 0x4F60.
    if (c >= 0xC2 && c <= 0xDF)
        len = 2, cp = c & 0x1F, min = 0x80;
    else if (c >= 0xE0 && c <= 0xEF)
        len = 3, cp = c & 0x0F, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4)
        len = 4, cp = c & 0x07, min = 0x10000;
    else
        return 0;
    // A character cut off by the end fails as a whole. Lenient callers then step one byte, so a
    // trailing E4 BD becomes two question marks.
    if (i + len > n)
        return 0;
    for (size_t k = 1; k < len; ++k)
    {
        unsigned char t = s[i + k];
        if ((t & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (t & 0x3F);
    }
    // Catches what the lead byte lets through: E0 80 80 gives 0, below min; F4 90 80 80 gives
    // 0x110000; ED A0 80 gives the surrogate 0xD800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// Does not check cp, which must be a valid code point as the decoders deliver it. 0x4F60 takes the
// three-byte branch and becomes E4 BD A0.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80)
        out.push_back(static_cast<char>(cp));
    else if (cp < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else if (cp < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The code point at s[i] and its length in units; 0 for a lone surrogate.
size_t DecodeUtf16(const char16_t* s, size_t n, size_t i, char32_t& cp)
{
    char16_t u = s[i];
    if (u < 0xD800 || u > 0xDFFF)
    {
        cp = u;
        return 1;
    }
    if (u <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
    {
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
        return 2;
    }
    return 0;
}

// Byte offset in utf8 of the UTF-16 unit offset `units` (the input being well-formed).
size_t Utf8OffsetOfUnit(std::string_view utf8, size_t units)
{
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t i = 0, u = 0;
    while (i < utf8.size() && u < units)
    {
        char32_t cp;
        size_t len = DecodeUtf8(s, utf8.size(), i, cp);
        if (!len)
            len = 1;
        // Code points from 0x10000 up take two units. For "a" followed by a three-byte character,
        // unit offset 2 is byte offset 4.
        u += cp >= 0x10000 ? 2 : 1;
        i += len;
    }
    return i;
}

// ---- GB18030 <-> UTF-16, through iconv --------------------------------------------------------

bool DecodeGbk(std::string_view in, std::u16string& out, bool strict, CodecError* error)
{
    out.clear();
    if (IsAscii(in.data(), in.size()))
    {
        out.assign(in.begin(), in.end());
        return true;
    }
    // GB18030 extends GBK with four-byte forms, so these decode too, even in strict mode, although
    // EncodeGbk does not write them.
    iconv_t cd = IconvHandles::Open(t_handles.decode, kUtf16Native, "GB18030");
    // Two output bytes per input byte: an ASCII byte becomes one unit, and longer forms need less
    // per byte.
    std::string buf(in.size() * 2 + 16, '\0');
    size_t used = 0, pos = 0;
    auto put = [&](char16_t u)
    {
        if (buf.size() - used < 2)
            buf.resize(buf.size() * 2);
        std::memcpy(buf.data() + used, &u, 2);
        used += 2;
    };
    // Each pass converts as far as iconv gets; pos and used carry the progress over to the next
    // pass.
    while (pos < in.size())
    {
        char* ip = const_cast<char*>(in.data() + pos);
        size_t il = in.size() - pos;
        char* op = buf.data() + used;
        size_t ol = buf.size() - used;
        size_t r = iconv(cd, &ip, &il, &op, &ol);
        // Read at once, before another library call can change errno.
        int err = errno;
        pos = static_cast<size_t>(ip - in.data());
        used = static_cast<size_t>(op - buf.data());
        if (r != static_cast<size_t>(-1))
            break;
        if (err == E2BIG)
        {
            buf.resize(buf.size() * 2);
            continue;
        }
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // Tested before the strict check, so a 0x80 that iconv refuses is accepted in both modes.
        if (static_cast<unsigned char>(in[pos]) == 0x80)
        {
            put(u'\u20AC'); // code page 936's single-byte euro sign
            ++pos;
            continue;
        }
        if (strict)
        {
            SetError(error, pos,
                     err == EINVAL ? "truncated GBK sequence at the end" : "invalid GBK sequence");
            out.clear();
            return false;
        }
        // Only one byte is given up, so the byte after a bad lead byte is read afresh: 81 20
        // becomes a question mark and a space.
        put(u'?');
        ++pos;
    }
    out.resize(used / 2);
    std::memcpy(out.data(), buf.data(), out.size() * 2);
    return true;
}

// Converts units of well-formed UTF-16 to raw GB18030 until the end or the first code point
// iconv refuses; returns how many units it converted.
size_t IconvEncodeRun(iconv_t cd, const char16_t* p, size_t units, std::string& raw)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // A first guess of two bytes per unit. Characters of one unit can need four bytes, so a long
    // run of them fills the buffer and the E2BIG path below doubles it: 40 such units need 160
    // bytes, but start with 96.
    raw.resize(units * 2 + 16);
    char* ip = const_cast<char*>(reinterpret_cast<const char*>(p));
    size_t il = units * 2;
    size_t used = 0;
    while (il)
    {
        char* op = raw.data() + used;
        size_t ol = raw.size() - used;
        size_t r = iconv(cd, &ip, &il, &op, &ol);
        int err = errno;
        used = static_cast<size_t>(op - raw.data());
        if (r != static_cast<size_t>(-1))
            break;
        if (err != E2BIG)
            break;
        raw.resize(raw.size() * 2);
    }
    raw.resize(used);
    // il is the number of input bytes left over, two per unit.
    return units - il / 2;
}

// Encodes to GBK. Lone surrogates and characters GBK lacks become `replacement` (lenient) or
// fail (strict). error->offset is in UTF-16 units.
bool EncodeGbk(std::u16string_view in, std::string& out, bool strict, CodecError* error,
               std::string_view replacement, bool* replaced)
{
    out.clear();
    bool any = false;
    // Every return after this point goes through done, so *replaced is always set and a failure
    // leaves out empty.
    auto done = [&](bool ok)
    {
        if (replaced)
            *replaced = any;
        if (!ok)
            out.clear();
        return ok;
    };
    bool ascii = true;
    for (char16_t u : in)
        if (u >= 0x80)
        {
            ascii = false;
            break;
        }
    if (ascii)
    {
        out.assign(in.begin(), in.end());
        return done(true);
    }
    iconv_t cd = IconvHandles::Open(t_handles.encode, "GB18030", kUtf16Native);
    out.reserve(in.size() * 2);
    std::string raw;
    // Appends raw GB18030 text encoding the input from unit `unit` on, one character per code
    // point; four-byte forms are characters GBK lacks.
    auto emit = [&](size_t unit)
    {
        for (size_t i = 0; i < raw.size();)
        {
            unsigned char c = static_cast<unsigned char>(raw[i]);
            size_t len = 2;
            // The second byte tells the forms apart: a digit 0x30 to 0x39 means four bytes, as
            // two-byte characters have 0x40 or more there. Raw 41 C4 E3 94 39 FC 36 is split into
            // lengths 1, 2 and 4, and the last becomes the replacement.
            if (c < 0x80)
                len = 1;
            else if (i + 1 < raw.size() && raw[i + 1] >= 0x30 && raw[i + 1] <= 0x39)
                len = 4;
            if (len == 4)
            {
                if (strict)
                {
                    SetError(error, unit, "character not in GBK");
                    return false;
                }
                out.append(replacement);
                any = true;
            }
            else
                out.append(raw, i, len);
            i += len;
            char32_t cp;
            // Steps through the input alongside raw, so that a strict error names the unit where
            // the refused character starts. This relies on the run being well-formed.
            unit += DecodeUtf16(in.data(), in.size(), unit, cp);
        }
        return true;
    };
    for (size_t i = 0; i < in.size();)
    {
        // Lone surrogates are kept away from iconv: the input is cut into well-formed runs, and
        // the surrogate that ends a run is handled after it.
        size_t j = i; // end of the run of well-formed text
        for (char32_t cp; j < in.size();)
        {
            size_t len = DecodeUtf16(in.data(), in.size(), j, cp);
            if (!len)
                break;
            j += len;
        }
        for (size_t k = i; k < j;)
        {
            size_t converted = IconvEncodeRun(cd, in.data() + k, j - k, raw);
            if (!emit(k))
                return done(false);
            // converted may be 0 when iconv refuses the first character; the replacement branch
            // then moves k on, so the loop still ends.
            k += converted;
            if (k < j)
            {
                // GB18030 covers all of Unicode, so this is not expected; refuse it safely.
                if (strict)
                {
                    SetError(error, k, "character cannot be encoded");
                    return done(false);
                }
                out.append(replacement);
                any = true;
                char32_t cp;
                k += DecodeUtf16(in.data(), in.size(), k, cp);
            }
        }
        if (j < in.size())
        {
            if (strict)
            {
                SetError(error, j, "unpaired surrogate in UTF-16 text");
                return done(false);
            }
            out.append(replacement);
            any = true;
            ++j;
        }
        i = j;
    }
    return done(true);
}

} // namespace

// ---- Public conversions ------------------------------------------------------------------------

std::u16string Utf8ToUtf16(std::string_view utf8, bool strict, CodecError* error)
{
    std::u16string out;
    // Enough for any input: no sequence gives more units than it has bytes, and a bad byte gives
    // one unit.
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    for (size_t i = 0; i < utf8.size();)
    {
        char32_t cp;
        size_t len = DecodeUtf8(s, utf8.size(), i, cp);
        if (!len)
        {
            if (strict)
            {
                SetError(error, i, "invalid UTF-8 sequence");
                return {};
            }
            out.push_back(u'?');
            ++i;
            continue;
        }
        if (cp >= 0x10000)
        {
            // The reverse of DecodeUtf16: 0x1F600 less 0x10000 is 0xF600, whose upper bits give
            // D83D and lower ten bits DE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
        else
            out.push_back(static_cast<char16_t>(cp));
        i += len;
    }
    return out;
}

// A lone surrogate costs one unit and becomes one question mark in lenient mode, so the text after
// it is kept.
std::string Utf16ToUtf8(std::u16string_view utf16, bool strict, CodecError* error)
{
    std::string out;
    out.reserve(utf16.size() * 3 / 2);
    for (size_t i = 0; i < utf16.size();)
    {
        char32_t cp;
        size_t len = DecodeUtf16(utf16.data(), utf16.size(), i, cp);
        if (!len)
        {
            if (strict)
            {
                SetError(error, i, "unpaired surrogate in UTF-16 text");
                return {};
            }
            out.push_back('?');
            ++i;
            continue;
        }
        AppendUtf8(out, cp);
        i += len;
    }
    return out;
}

// The result of DecodeGbk can be dropped because it clears out on failure.
std::u16string GbkToUtf16(std::string_view gbk, bool strict, CodecError* error)
{
    std::u16string out;
    DecodeGbk(gbk, out, strict, error);
    return out;
}

std::string Utf16ToGbk(std::u16string_view utf16, bool strict, CodecError* error)
{
    std::string out;
    EncodeGbk(utf16, out, strict, error, "?", nullptr);
    return out;
}

std::string GbkToUtf8(std::string_view gbk, bool strict, CodecError* error)
{
    if (IsAscii(gbk.data(), gbk.size()))
        return std::string(gbk);
    std::u16string wide;
    if (!DecodeGbk(gbk, wide, strict, error))
        return {};
    // Lenient is enough here, as DecodeGbk has already reported the errors of the GBK input.
    return Utf16ToUtf8(wide);
}

std::string Utf8ToGbk(std::string_view utf8, bool strict, CodecError* error)
{
    if (IsAscii(utf8.data(), utf8.size()))
        return std::string(utf8);
    std::u16string wide = Utf8ToUtf16(utf8, strict, error);
    // Non-empty valid text gives at least one unit, so an empty result here can only be a strict
    // failure, with the byte offset already in *error.
    if (strict && wide.empty() && !utf8.empty())
        return {};
    std::string out;
    if (!EncodeGbk(wide, out, strict, error, "?", nullptr))
    {
        // EncodeGbk counts in UTF-16 units, but the caller expects a byte offset in its own UTF-8
        // text. It fails in strict mode only, so the text is known to be well-formed.
        if (error)
            error->offset = Utf8OffsetOfUnit(utf8, error->offset);
        return {};
    }
    return out;
}

bool IsValidUtf8(std::string_view text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();)
    {
        char32_t cp;
        size_t len = DecodeUtf8(s, text.size(), i, cp);
        if (!len)
            return false;
        i += len;
    }
    return true;
}

// Accepts what strict decoding accepts, which includes the single byte 0x80 and four-byte GB18030
// forms.
bool IsValidGbk(std::string_view text)
{
    std::u16string out;
    return DecodeGbk(text, out, true, nullptr);
}

} // namespace pelvar

// ---- Win32 ---------------------------------------------------------------------------------

namespace
{

enum class Page
{
    kGbk,
    kUtf8,
    kUnknown,
};

// The ANSI, OEM and thread code pages all mean GBK here, whatever the locale of the host.
Page PageOf(UINT codePage)
{
    switch (codePage)
    {
    case CP_ACP:
    case CP_OEMCP:
    case CP_THREAD_ACP:
    case CP_GBK:
        return Page::kGbk;
    case CP_UTF8:
        return Page::kUtf8;
    default:
        return Page::kUnknown;
    }
}

// Shared ending of both Win32 calls. A destSize of 0 asks for the needed length, and a buffer that
// is too small gets nothing at all, not a shortened text. Sizes count in Unit, which must be as
// wide as the elements of Out.
template <class Out, class Unit> int CopyOut(const Out& converted, Unit* dest, int destSize)
{
    if (converted.size() > static_cast<size_t>(INT32_MAX))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int needed = static_cast<int>(converted.size());
    if (destSize == 0)
        return needed;
    if (!dest || needed > destSize)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(dest, converted.data(), converted.size() * sizeof(Unit));
    return needed;
}

} // namespace

int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar)
{
    Page page = PageOf(CodePage);
    // A length of -1 means null-terminated; 0 and other negative lengths are errors. A null output
    // buffer is allowed only with size 0, the length query.
    if (page == Page::kUnknown || !lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 ||
        cchWideChar < 0 || (cchWideChar > 0 && !lpWideCharStr))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the terminator is converted and counted too, so "ab" returns 3; with an explicit
    // length no terminator is added.
    size_t n =
        cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
    std::string_view in(lpMultiByteStr, n);
    bool strict = (dwFlags & MB_ERR_INVALID_CHARS) != 0;
    pelvar::CodecError error;
    std::u16string out = page == Page::kGbk ? pelvar::GbkToUtf16(in, strict, &error)
                                            : pelvar::Utf8ToUtf16(in, strict, &error);
    // A strict failure returns an empty string, which CopyOut would report as 0 without setting an
    // error code.
    if (strict && !error.message.empty())
    {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    return CopyOut(out, lpWideCharStr, cchWideChar);
}

int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        LPBOOL lpUsedDefaultChar)
{
    Page page = PageOf(CodePage);
    // As on Windows, UTF-8 takes neither a default character nor the flag that reports its use.
    if (page == Page::kUnknown || !lpWideCharStr || cchWideChar == 0 || cchWideChar < -1 ||
        cbMultiByte < 0 || (cbMultiByte > 0 && !lpMultiByteStr) ||
        (page == Page::kUtf8 && (lpDefaultChar || lpUsedDefaultChar)))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t n = cchWideChar == -1 ? std::char_traits<char16_t>::length(lpWideCharStr) + 1
                                 : static_cast<size_t>(cchWideChar);
    std::u16string_view in(lpWideCharStr, n);
    std::string out;
    if (page == Page::kUtf8)
    {
        // This flag is looked at for UTF-8 only; the GBK branch below is always lenient.
        bool strict = (dwFlags & WC_ERR_INVALID_CHARS) != 0;
        pelvar::CodecError error;
        out = pelvar::Utf16ToUtf8(in, strict, &error);
        if (strict && !error.message.empty())
        {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
    }
    else
    {
        bool used = false;
        std::string_view replacement = "?";
        // The default character may be one byte or a two-byte GBK character; anything after it is
        // ignored, and an empty string keeps the question mark.
        if (lpDefaultChar && *lpDefaultChar)
            replacement =
                std::string_view(lpDefaultChar, pelvar::IsLeadPair(lpDefaultChar) ? 2 : 1);
        pelvar::EncodeGbk(in, out, false, nullptr, replacement, &used);
        // Set before the size check in CopyOut, so a length query or a buffer that is too small
        // reports it as well.
        if (lpUsedDefaultChar)
            *lpUsedDefaultChar = used ? TRUE : FALSE;
    }
    return CopyOut(out, lpMultiByteStr, cbMultiByte);
}
