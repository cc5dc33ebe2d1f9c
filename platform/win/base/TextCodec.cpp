/*
 * Converts text between GBK, UTF-8 and UTF-16, with UTF-16 as the hub: GBK to UTF-8 and back take
 * two steps through it unless the text is plain ASCII. Small decoders read one code point at a
 * position and return its length; the loops around them either fail with an offset or write a
 * replacement. GBK decoding indexes built-in tables directly, while encoding uses reverse tables
 * made from them on first use. The Win32-style functions at the end check arguments, run these
 * conversions, copy the result to the caller's buffer and turn failures into SetLastError codes.
 */
#include "platform/win/base/TextCodec.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <unordered_map>
#include <vector>

namespace pelvar
{
namespace
{

// Called on failure paths only, so a successful conversion leaves the caller's CodecError as it
// was. Code that tests message afterwards must therefore pass a fresh object.
void SetError(CodecError* error, size_t offset, const char* message)
{
    if (error)
    {
        error->offset = offset;
        error->message = message;
    }
}

// Tells whether a NUL-terminated string starts with a two-byte character. A NUL in p[0] fails the
// range test first, so p[1] is not read past the end of an empty string.
bool IsLeadPair(const char* p)
{
    unsigned char c = static_cast<unsigned char>(p[0]);
    return c >= 0x81 && c <= 0xFE && p[1];
}

// True for empty input as well, which lets the callers' ASCII shortcuts handle the empty string
// without a case of their own.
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
    // Starting at 0xC2 excludes 0xC0 and 0xC1, which could only begin overlong forms of ASCII, and
    // stopping at 0xF4 excludes leads whose values would all lie past U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF)
        len = 2, cp = c & 0x1F, min = 0x80;
    else if (c >= 0xE0 && c <= 0xEF)
        len = 3, cp = c & 0x0F, min = 0x800;
    else if (c >= 0xF0 && c <= 0xF4)
        len = 4, cp = c & 0x07, min = 0x10000;
    else
        return 0;
    // Must come before the loop, which reads up to s[i + len - 1] without looking at n again.
    if (i + len > n)
        return 0;
    for (size_t k = 1; k < len; ++k)
    {
        unsigned char t = s[i + k];
        if ((t & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: E2 82 AC starts as 0x2, becomes 0x82 and ends as
        // 0x20AC.
        cp = (cp << 6) | (t & 0x3F);
    }
    // The lead byte alone cannot rule these out: E0 80 80 has valid byte ranges but gives 0, below
    // the three-byte minimum of 0x800, and ED A0 80 gives the surrogate 0xD800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// Writes the shortest form and checks nothing, so cp must already be a valid code point. Its
// caller takes cp from DecodeUtf16, which does not yield surrogates or values past U+10FFFF.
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
    // Testing i + 1 < n first keeps a high surrogate in the last position from reading past the
    // end; it then counts as lone.
    if (u <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
    {
        // Ten bits come from each half: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        // On the failure path below cp stays unset, so callers must test the length before using
        // it.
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
        // Code points from U+10000 up take two UTF-16 units. For the letter A followed by U+1F600,
        // unit offset 3 is reached after 1 + 4 bytes, so the result is 5.
        u += cp >= 0x10000 ? 2 : 1;
        i += len;
    }
    return i;
}

// ---- GB18030 <-> UTF-16, through our own tables -------------------------------------------------

#include "GbkTables.inc"

constexpr uint32_t kSupplementaryFirst = 189000; // linear index of 0x90308130 (U+10000)

// The code point of the two-byte code, 0 when it has none.
uint32_t PairCodePoint(unsigned char lead, unsigned char trail)
{
    // Keeps the index inside the table's rows, which hold 191 trail positions each, 0x40 to 0xFE.
    // The slot for 0x7F exists so that the arithmetic stays simple, but it is refused here.
    if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE || trail == 0x7F)
        return 0;
    // For B0 A1 the index is 47 * 191 + 97 = 9074. GbkEncodeTables undoes this same formula, so
    // the two must change together.
    return kGbkPairTable[(lead - 0x81) * 191 + (trail - 0x40)];
}

// The code point of the four-byte code at p (its bytes already in range), 0 when none.
uint32_t FourCodePoint(const unsigned char* p)
{
    // Treats the four bytes as digits of a mixed-radix number with bases 126, 10, 126 and 10. 90
    // 30 81 30 gives 15 * 10 = 150, then 150 * 126 = 18900, then 18900 * 10 = 189000, the start of
    // the supplementary range.
    const uint32_t index =
        ((static_cast<uint32_t>(p[0] - 0x81) * 10 + (p[1] - 0x30)) * 126 + (p[2] - 0x81)) * 10 +
        (p[3] - 0x30);
    if (index < std::size(kGbkFourTable))
        return kGbkFourTable[index];
    // Supplementary code points follow in one unbroken run, so they need no table. The bound is
    // written as a difference so that the last accepted index maps exactly to U+10FFFF; indexes
    // between the table's end and this run have no character.
    if (index >= kSupplementaryFirst && index - kSupplementaryFirst <= 0x10FFFF - 0x10000)
        return 0x10000 + (index - kSupplementaryFirst);
    return 0;
}

void PutUtf16(std::u16string& out, uint32_t cp)
{
    // Inverse of the pair arithmetic in DecodeUtf16: 0x1F600 - 0x10000 is 0xF600, whose upper bits
    // give 0xD83D and whose lower ten bits give 0xDE00.
    if (cp >= 0x10000)
    {
        out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
    else
        out.push_back(static_cast<char16_t>(cp));
}

// Walks the bytes from left to right, since a GBK trail byte can look like ASCII or like a lead
// byte and a position means nothing without what came before it. Returns false only in strict
// mode, with out emptied.
bool DecodeGbk(std::string_view in, std::u16string& out, bool strict, CodecError* error)
{
    out.clear();
    if (IsAscii(in.data(), in.size()))
    {
        out.assign(in.begin(), in.end());
        return true;
    }
    // Enough for the whole result, as no sequence yields more UTF-16 units than it has bytes.
    out.reserve(in.size());
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    const size_t n = in.size();
    for (size_t pos = 0; pos < n;)
    {
        const unsigned char c = s[pos];
        if (c < 0x80)
        {
            out.push_back(c);
            ++pos;
            continue;
        }
        // Must be tested before the multi-byte cases, since 0x80 is no lead byte. Encoding has no
        // matching single-byte case, so this byte does not round-trip.
        if (c == 0x80)
        {
            out.push_back(u'\u20AC'); // code page 936's single-byte euro sign
            ++pos;
            continue;
        }
        uint32_t cp = 0;
        size_t len = 0;
        bool truncated = false;
        // A second byte of 0x30 to 0x39 lies below the two-byte trail range, which starts at 0x40,
        // so it alone settles that this can only be a four-byte form.
        if (c <= 0xFE && pos + 1 < n && s[pos + 1] >= 0x30 && s[pos + 1] <= 0x39)
        {
            // The sequence needs s[pos + 3]. Fewer bytes left means the input was cut off, which
            // is reported differently from bytes that are wrong.
            if (pos + 3 >= n)
                truncated = true;
            else if (s[pos + 2] >= 0x81 && s[pos + 2] <= 0xFE && s[pos + 3] >= 0x30 &&
                     s[pos + 3] <= 0x39)
            {
                cp = FourCodePoint(s + pos);
                len = 4;
            }
        }
        else if (c <= 0xFE && pos + 1 < n)
        {
            cp = PairCodePoint(c, s[pos + 1]);
            len = 2;
        }
        else
            truncated = c <= 0xFE;
        // Zero stands for every kind of failure: a bad byte, a cut-off sequence or a code without
        // a character. len is used only when cp was found.
        if (cp != 0)
        {
            PutUtf16(out, cp);
            pos += len;
            continue;
        }
        if (strict)
        {
            SetError(error, pos,
                     truncated ? "truncated GBK sequence at the end" : "invalid GBK sequence");
            out.clear();
            return false;
        }
        // Only the lead byte is given up and decoding resumes at the next one, so 81 30 41 41
        // becomes a question mark followed by 0AA. Skipping the whole presumed sequence would
        // swallow readable text.
        out.push_back(u'?');
        ++pos;
    }
    return true;
}

// The reverse tables, made once: the two-byte code of a code point (0 for none) and, for code
// points of the basic plane without one, their four-byte index plus one.
struct GbkEncodeTables
{
    // Keyed by code point; the value holds the lead byte in the high half and the trail byte in
    // the low half.
    std::unordered_map<uint32_t, uint16_t> pairs;
    // Indexed directly by code point, so a value of 0x10000 or more must be kept out before the
    // lookup.
    std::vector<uint16_t> fourOfBmp = std::vector<uint16_t>(0x10000, 0);
    GbkEncodeTables()
    {
        pairs.reserve(std::size(kGbkPairTable));
        // Turns table positions back into codes: 9074 is row 47, column 97, hence 0xB0A1. emplace
        // keeps an existing entry, so when several codes share a character the lowest code wins.
        for (size_t i = 0; i < std::size(kGbkPairTable); ++i)
            if (kGbkPairTable[i] != 0)
                pairs.emplace(kGbkPairTable[i],
                              static_cast<uint16_t>((0x81 + i / 191) << 8 | (0x40 + i % 191)));
        // The plus one keeps index 0 distinct from the zero that means no four-byte form.
        for (size_t i = 0; i < std::size(kGbkFourTable); ++i)
            if (kGbkFourTable[i] != 0)
                fourOfBmp[kGbkFourTable[i]] = static_cast<uint16_t>(i + 1);
    }
};

// A function-local static is built once, even when several threads arrive together, and is only
// read afterwards. Programs that only decode never pay for it.
const GbkEncodeTables& EncodeTables()
{
    static const GbkEncodeTables tables;
    return tables;
}

// Encodes to GBK. Lone surrogates and characters GBK lacks become `replacement` (lenient) or
// fail (strict). error->offset is in UTF-16 units.
bool EncodeGbk(std::u16string_view in, std::string& out, bool strict, CodecError* error,
               std::string_view replacement, bool* replaced)
{
    out.clear();
    bool any = false;
    // Every exit goes through here, so *replaced is set on failure too and a failed call leaves no
    // partial output.
    auto done = [&](bool ok)
    {
        if (replaced)
            *replaced = any;
        if (!ok)
            out.clear();
        return ok;
    };
    const GbkEncodeTables& tables = EncodeTables();
    out.reserve(in.size() * 2);
    for (size_t i = 0; i < in.size();)
    {
        char32_t cp;
        const size_t len = DecodeUtf16(in.data(), in.size(), i, cp);
        if (!len)
        {
            if (strict)
            {
                SetError(error, i, "unpaired surrogate in UTF-16 text");
                return done(false);
            }
            // The replacement is copied as raw bytes without checking, so it has to be valid GBK
            // already.
            out.append(replacement);
            any = true;
            ++i;
            continue;
        }
        if (cp < 0x80)
            out.push_back(static_cast<char>(cp));
        else if (auto it = tables.pairs.find(cp); it != tables.pairs.end())
        {
            // Lead byte first, as DecodeGbk reads it: 0xB0A1 is written as B0 and then A1.
            out.push_back(static_cast<char>(it->second >> 8));
            out.push_back(static_cast<char>(it->second & 0xFF));
        }
        else
        {
            // A four-byte form (or none at all): a character GBK lacks.
            const bool four = cp >= 0x10000 || tables.fourOfBmp[cp] != 0;
            // Both kinds of character are refused or replaced alike; the flag only chooses the
            // message.
            if (strict)
            {
                SetError(error, i, four ? "character not in GBK" : "character cannot be encoded");
                return done(false);
            }
            out.append(replacement);
            any = true;
        }
        // A surrogate pair has length 2, so a character such as U+1F600 leaves one replacement,
        // not two.
        i += len;
    }
    return done(true);
}

} // namespace

// ---- Public conversions ------------------------------------------------------------------------

std::u16string Utf8ToUtf16(std::string_view utf8, bool strict, CodecError* error)
{
    std::u16string out;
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
            // One mark per byte that cannot start a sequence: E2 82 41 becomes two question marks
            // and then A, because 82 is tried again as a lead byte.
            out.push_back(u'?');
            ++i;
            continue;
        }
        if (cp >= 0x10000)
        {
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        }
        else
            out.push_back(static_cast<char16_t>(cp));
        i += len;
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16, bool strict, CodecError* error)
{
    std::string out;
    // A starting guess only: a single unit can need three bytes, so the string may still grow.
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

std::u16string GbkToUtf16(std::string_view gbk, bool strict, CodecError* error)
{
    std::u16string out;
    // The return value can be ignored because DecodeGbk empties out when it fails; callers tell
    // failure from empty input through error.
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
    // This step runs lenient and without error, so an offset the caller sees always refers to
    // bytes of gbk.
    return Utf16ToUtf8(wide);
}

std::string Utf8ToGbk(std::string_view utf8, bool strict, CodecError* error)
{
    if (IsAscii(utf8.data(), utf8.size()))
        return std::string(utf8);
    std::u16string wide = Utf8ToUtf16(utf8, strict, error);
    // Non-empty input otherwise gives at least one unit, so an empty result here can only mean
    // that strict decoding failed. error already holds a byte offset and must not be converted
    // again.
    if (strict && wide.empty() && !utf8.empty())
        return {};
    std::string out;
    if (!EncodeGbk(wide, out, strict, error, "?", nullptr))
    {
        // EncodeGbk counts in UTF-16 units while the caller expects bytes of utf8. This point is
        // reached only in strict mode, after the input has proved well-formed, which the mapping
        // relies on.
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

bool IsValidGbk(std::string_view text)
{
    std::u16string out;
    // Runs the full strict decoder and drops its output, so validity cannot drift from what the
    // conversions accept. Empty text and a lone 0x80 both count as valid.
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

// Shared last step of both Win32 functions. Sizes are in units of the destination, and no
// terminator is added: one is present only if the input included it.
template <class Out, class Unit> int CopyOut(const Out& converted, Unit* dest, int destSize)
{
    // Checked before the cast below, since the API returns its count as an int.
    if (converted.size() > static_cast<size_t>(INT32_MAX))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int needed = static_cast<int>(converted.size());
    // Precedes the pointer test so that a size query may pass a null buffer.
    if (destSize == 0)
        return needed;
    if (!dest || needed > destSize)
    {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // memcpy takes bytes, hence the factor; it relies on Unit having the same size as the string's
    // own character type.
    std::memcpy(dest, converted.data(), converted.size() * sizeof(Unit));
    return needed;
}

} // namespace

// The last-error value is touched only on failure, so after a nonzero return it still holds
// whatever an earlier call left.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar)
{
    Page page = PageOf(CodePage);
    if (page == Page::kUnknown || !lpMultiByteStr || cbMultiByte == 0 || cbMultiByte < -1 ||
        cchWideChar < 0 || (cchWideChar > 0 && !lpWideCharStr))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the terminator is part of the input, so "ab" gives a length of 3. An explicit length
    // may contain NULs, which are converted like other characters.
    size_t n =
        cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
    std::string_view in(lpMultiByteStr, n);
    bool strict = (dwFlags & MB_ERR_INVALID_CHARS) != 0;
    pelvar::CodecError error;
    std::u16string out = page == Page::kGbk ? pelvar::GbkToUtf16(in, strict, &error)
                                            : pelvar::Utf8ToUtf16(in, strict, &error);
    // A recorded message is the failure signal, as the conversions return the text itself and no
    // status.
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
        // A default character that is an empty string falls back to the question mark. A two-byte
        // GBK character is taken whole, as half of it would corrupt the output; anything after the
        // first character is ignored.
        if (lpDefaultChar && *lpDefaultChar)
            replacement =
                std::string_view(lpDefaultChar, pelvar::IsLeadPair(lpDefaultChar) ? 2 : 1);
        pelvar::EncodeGbk(in, out, false, nullptr, replacement, &used);
        // Written before the buffer is checked, so a size query or a call with too small a buffer
        // reports it too. Lone surrogates count as replaced as well.
        if (lpUsedDefaultChar)
            *lpUsedDefaultChar = used ? TRUE : FALSE;
    }
    return CopyOut(out, lpMultiByteStr, cbMultiByte);
}
