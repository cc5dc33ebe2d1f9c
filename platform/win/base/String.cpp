/*
 * Carries out CString's text operations on a std::string of GBK bytes, plus the character stepping
 * and va_list formatting they rest on. Searches, trims, tokenizing and case mapping start at a
 * byte taken to be a character start and advance by CharLen, so trail bytes are stepped over. Mid,
 * Left, Right, Insert and Delete use plain byte offsets instead. Tests against a set go through
 * InSet, reached directly, by Span or by the trim predicates. A caller who writes through
 * GetBuffer must call ReleaseBuffer before the length describes the text again.
 */
#include "platform/win/base/String.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

inline bool IsLead(char c)
{
    return IsDBCSLeadByte(static_cast<BYTE>(c));
}

// Byte count of the character at s[i] in a text of n bytes: 2 for a lead byte that has a
// trail, 1 otherwise (a lone lead byte at the end counts as one character).
inline size_t CharLen(const char* s, size_t i, size_t n)
{
    // The size test keeps s[i + 1] inside the text. A NUL is not taken as a trail, so a walk
    // cannot step over it.
    return (IsLead(s[i]) && i + 1 < n && s[i + 1] != 0) ? 2 : 1;
}

inline char ToLowerAscii(char c)
{
    // Plain ranges do not depend on the C locale, and bytes above 0x7F pass through unchanged.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

inline char ToUpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
}

inline bool IsSpaceAscii(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Whether the character s[i..i+len) is one of the characters of set (itself GBK text).
bool InSet(const char* s, size_t len, const char* set)
{
    size_t n = std::strlen(set);
    for (size_t j = 0; j < n;)
    {
        size_t l = CharLen(set, j, n);
        // Lengths must agree as well as bytes: with the pair 0xB0 0x5C in the set, a lone 0x5C in
        // the text is not a member. An empty set matches nothing.
        if (l == len && std::memcmp(set + j, s, len) == 0)
            return true;
        j += l;
    }
    return false;
}

// Bytes of the leading run of characters that are (or are not) in set.
size_t Span(const char* s, size_t n, const char* set, bool including)
{
    size_t i = 0;
    while (i < n)
    {
        size_t l = CharLen(s, i, n);
        // With including true the run ends at the first character outside the set, with false at
        // the first one inside it. An empty set therefore gives 0 or n respectively.
        if (InSet(s + i, l, set) != including)
            break;
        i += l;
    }
    return i;
}

} // namespace

LPSTR CharNextA(LPCSTR lpsz)
{
    // At the terminator the same pointer comes back, so a loop has to test *p itself to end.
    if (!lpsz || !*lpsz)
        return const_cast<LPSTR>(lpsz);
    // Without the test of the second byte, a lead byte just before the terminator would carry the
    // pointer past the NUL.
    if (IsLead(lpsz[0]) && lpsz[1])
        return const_cast<LPSTR>(lpsz + 2);
    return const_cast<LPSTR>(lpsz + 1);
}

LPSTR CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent)
{
    // The result never lies before lpszStart; a null start gives null.
    if (!lpszStart || !lpszCurrent || lpszCurrent <= lpszStart)
        return const_cast<LPSTR>(lpszStart);
    // Walk forward from the start: only there are the boundaries known.
    const char* p = lpszStart;
    // prev trails p by one character. For 'A' 0xB0 0xA1 with lpszCurrent at offset 3, p goes 0, 1,
    // 3 and prev ends at 1; offset 2, inside the pair, also gives 1. The cost grows with the
    // distance from the start.
    const char* prev = lpszStart;
    while (p < lpszCurrent && *p)
    {
        prev = p;
        p = CharNextA(p);
    }
    return const_cast<LPSTR>(prev);
}

CString::CString(const WCHAR* pwsz)
{
    if (pwsz)
        m_str = pelvar::Utf16ToGbk(pwsz);
}

CString::CString(const WCHAR* pwch, int nLength)
{
    // nLength counts UTF-16 units, so the GBK text may have a different byte length.
    if (pwch && nLength > 0)
        m_str = pelvar::Utf16ToGbk(std::u16string_view(pwch, static_cast<size_t>(nLength)));
}

CString::CString(const CStringW& ws) : m_str(pelvar::Utf16ToGbk(ws.View())) {}

namespace
{

// Formats into a fresh string: an argument may point into the CString being formatted.
std::string VFormat(const char* pszFormat, va_list args)
{
    std::string out;
    if (!pszFormat)
        return out;
    std::string fmt = pelvar::TranslatePrintfFormat(pszFormat);
    // vsnprintf uses up the list it is given, so both the measuring pass and the second pass work
    // on their own copy of args.
    va_list copy;
    va_copy(copy, args);
    char small[256];
    int n = std::vsnprintf(small, sizeof small, fmt.c_str(), copy);
    va_end(copy);
    // A formatting error gives empty text: FormatV then clears the string and AppendFormatV adds
    // nothing.
    if (n < 0)
        return out;
    // n leaves out the terminator: 255 bytes still fit in small, 256 need the second pass.
    if (static_cast<size_t>(n) < sizeof small)
        return std::string(small, static_cast<size_t>(n));
    // The extra byte takes the NUL that vsnprintf writes, and the last resize drops it again.
    out.resize(static_cast<size_t>(n) + 1);
    va_copy(copy, args);
    std::vsnprintf(out.data(), static_cast<size_t>(n) + 1, fmt.c_str(), copy);
    va_end(copy);
    out.resize(static_cast<size_t>(n));
    return out;
}

} // namespace

void CString::FormatV(const char* pszFormat, va_list args)
{
    m_str = VFormat(pszFormat, args);
}

void CString::AppendFormatV(const char* pszFormat, va_list args)
{
    m_str += VFormat(pszFormat, args);
}

int CString::Compare(const char* psz) const
{
    // strcmp stops at the first NUL, so bytes after an embedded one do not count. Null compares as
    // empty text.
    int r = std::strcmp(m_str.c_str(), psz ? psz : "");
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::CompareNoCase(const char* psz) const
{
    // Unsigned bytes make GBK characters sort above ASCII, as strcmp does.
    const unsigned char* a = reinterpret_cast<const unsigned char*>(m_str.c_str());
    const unsigned char* b = reinterpret_cast<const unsigned char*>(psz ? psz : "");
    // Fold only bytes that start a character in both texts, so trail bytes compare exactly.
    for (;;)
    {
        unsigned char ca = *a, cb = *b;
        bool leadA = IsDBCSLeadByte(ca) && a[1];
        bool leadB = IsDBCSLeadByte(cb) && b[1];
        // One side may be a pair while the other is a lone lead byte of the same value. The trail
        // then differs from the other text's NUL, so the function returns below, and the step of
        // two is taken only when both sides have a trail.
        if (leadA || leadB)
        {
            if (ca != cb)
                return ca < cb ? -1 : 1;
            // Same lead byte: both are double-byte characters.
            if (a[1] != b[1])
                return a[1] < b[1] ? -1 : 1;
            a += 2;
            b += 2;
            continue;
        }
        // Folding to lower case fixes the order against punctuation: '_' (0x5F) sorts before both
        // 'A' and 'a', which compare as 0x61.
        ca = static_cast<unsigned char>(ToLowerAscii(static_cast<char>(ca)));
        cb = static_cast<unsigned char>(ToLowerAscii(static_cast<char>(cb)));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (!ca)
            return 0;
        ++a;
        ++b;
    }
}

int CString::Find(char ch, int nStart) const
{
    size_t n = m_str.size();
    // A start equal to the length is refused here, while the overload for text accepts it because
    // an empty search text matches there.
    if (nStart < 0 || static_cast<size_t>(nStart) >= n)
        return -1;
    const char* s = m_str.c_str();
    for (size_t i = static_cast<size_t>(nStart); i < n;)
    {
        size_t l = CharLen(s, i, n);
        // In the bytes 0xB0 0x7C 0x7C a search for '|' returns 2, since the first 0x7C belongs to
        // the pair. nStart must be a character start for this to hold.
        if (l == 1 && s[i] == ch)
            return static_cast<int>(i);
        i += l;
    }
    return -1;
}

namespace
{
// Whether the m bytes at s[i] (i a character start) end where a character ends: a search text
// ending in a lone lead byte must not match the first half of a double-byte character.
bool EndsOnCharBoundary(const char* s, size_t i, size_t m, size_t n)
{
    // With the single byte 0xB0 searched in 0xB0 0xA1, j jumps from 0 to 2 and misses the wanted
    // end at 1, so the match is refused.
    size_t j = i;
    while (j < i + m)
        j += CharLen(s, j, n);
    return j == i + m;
}
} // namespace

int CString::Find(const char* pszSub, int nStart) const
{
    size_t n = m_str.size();
    if (!pszSub || nStart < 0 || static_cast<size_t>(nStart) > n)
        return -1;
    size_t m = std::strlen(pszSub);
    if (m == 0)
        return nStart;
    const char* s = m_str.c_str();
    // Written as a sum because n - m would wrap around when the search text is longer than this
    // one.
    for (size_t i = static_cast<size_t>(nStart); i + m <= n;)
    {
        if (s[i] == pszSub[0] && std::memcmp(s + i, pszSub, m) == 0 &&
            EndsOnCharBoundary(s, i, m, n))
            return static_cast<int>(i);
        // A failed comparison moves on by a whole character, so no match can begin on a trail
        // byte.
        i += CharLen(s, i, n);
    }
    return -1;
}

int CString::ReverseFind(char ch) const
{
    size_t n = m_str.size();
    const char* s = m_str.c_str();
    // Boundaries are only known from the front, so the whole text is walked and the last hit is
    // kept.
    int found = -1;
    for (size_t i = 0; i < n;)
    {
        size_t l = CharLen(s, i, n);
        if (l == 1 && s[i] == ch)
            found = static_cast<int>(i);
        i += l;
    }
    return found;
}

int CString::FindOneOf(const char* pszCharSet) const
{
    if (!pszCharSet)
        return -1;
    size_t n = m_str.size();
    const char* s = m_str.c_str();
    for (size_t i = 0; i < n;)
    {
        size_t l = CharLen(s, i, n);
        if (InSet(s + i, l, pszCharSet))
            return static_cast<int>(i);
        i += l;
    }
    return -1;
}

CString CString::Mid(int nFirst) const
{
    // A start past the end makes the count negative, which the other overload turns into 0: length
    // 5 and nFirst 8 give -3, hence empty text. A negative start counts as 0 and gives the whole
    // text.
    return Mid(nFirst, GetLength() - std::max(nFirst, 0));
}

CString CString::Mid(int nFirst, int nCount) const
{
    int n = GetLength();
    if (nFirst < 0)
        nFirst = 0;
    if (nCount < 0)
        nCount = 0;
    // This clamp comes before the subtraction below so that n - nFirst cannot be negative, and
    // substr would throw for a start beyond the end.
    if (nFirst > n)
        nFirst = n;
    // Comparing with the remainder avoids nFirst + nCount, which could overflow for a very large
    // nCount.
    if (nCount > n - nFirst)
        nCount = n - nFirst;
    return CString(m_str.substr(static_cast<size_t>(nFirst), static_cast<size_t>(nCount)));
}

CString CString::Left(int nCount) const
{
    if (nCount <= 0)
        return CString();
    return CString(m_str.substr(0, static_cast<size_t>(nCount)));
}

CString CString::Right(int nCount) const
{
    int n = GetLength();
    if (nCount <= 0)
        return CString();
    // Returning here keeps n - nCount positive below; a negative value would become a huge size_t.
    if (nCount >= n)
        return *this;
    return CString(m_str.substr(static_cast<size_t>(n - nCount)));
}

CString CString::SpanIncluding(const char* pszCharSet) const
{
    if (!pszCharSet)
        return CString();
    return Left(static_cast<int>(Span(m_str.c_str(), m_str.size(), pszCharSet, true)));
}

CString CString::SpanExcluding(const char* pszCharSet) const
{
    // With no set nothing is excluded, so the whole text is returned, whereas SpanIncluding
    // returns empty text.
    if (!pszCharSet)
        return *this;
    return Left(static_cast<int>(Span(m_str.c_str(), m_str.size(), pszCharSet, false)));
}

CString CString::Tokenize(const char* pszTokens, int& iStart) const
{
    size_t n = m_str.size();
    // A start of -1 stays -1, so calling again after the end is harmless.
    if (iStart < 0 || static_cast<size_t>(iStart) >= n)
    {
        iStart = -1;
        return CString();
    }
    const char* s = m_str.c_str();
    size_t i = static_cast<size_t>(iStart);
    if (!pszTokens || !*pszTokens)
    {
        // No delimiters: the rest is one token, and the next call ends.
        iStart = static_cast<int>(n);
        return CString(m_str.substr(i));
    }
    // Leading delimiters are skipped as a run, so neighbouring ones give no empty token between
    // them.
    i += Span(s + i, n - i, pszTokens, true);
    if (i >= n)
    {
        iStart = -1;
        return CString();
    }
    size_t len = Span(s + i, n - i, pszTokens, false);
    // For "a,b" split at ",", the first call returns "a" and sets iStart to 2. The second returns
    // "b" with end equal to n and sets iStart to 4, so only the third call gives -1. The last
    // token thus arrives with iStart still non-negative.
    size_t end = i + len;
    // Step over the whole delimiter character, which may be double-byte.
    iStart = static_cast<int>(end < n ? end + CharLen(s, end, n) : n + 1);
    return CString(m_str.substr(i, len));
}

int CString::Replace(char chOld, char chNew)
{
    int count = 0;
    size_t n = m_str.size();
    char* s = m_str.data();
    for (size_t i = 0; i < n;)
    {
        size_t l = CharLen(s, i, n);
        if (l == 1 && s[i] == chOld)
        {
            s[i] = chNew;
            ++count;
        }
        i += l;
    }
    return count;
}

int CString::Replace(const char* pszOld, const char* pszNew)
{
    // An empty search text would match everywhere and advance by 0 bytes, so the loop would not
    // end.
    if (!pszOld || !*pszOld)
        return 0;
    size_t m = std::strlen(pszOld);
    // Null pszNew acts as empty text and deletes the matches.
    const std::string repl = pszNew ? pszNew : "";
    size_t n = m_str.size();
    const char* s = m_str.c_str();
    std::string out;
    int count = 0;
    // Marks the end of the source text already carried into out. Replacing "--" by "+" in "a--b"
    // matches at 1, appends "a" and "+", sets copied to 3, and the tail after the loop adds "b".
    size_t copied = 0;
    for (size_t i = 0; i + m <= n;)
    {
        if (s[i] == pszOld[0] && std::memcmp(s + i, pszOld, m) == 0 &&
            EndsOnCharBoundary(s, i, m, n))
        {
            if (count == 0)
                out.reserve(n);
            out.append(s + copied, i - copied);
            out += repl;
            // The search resumes behind the match in the source, so inserted text is not searched
            // again: "a" to "aa" ends normally.
            i += m;
            copied = i;
            ++count;
        }
        else
            i += CharLen(s, i, n);
    }
    // Without a match m_str is left untouched. It is replaced only now because s, and possibly the
    // arguments, point into it.
    if (count)
    {
        out.append(s + copied, n - copied);
        m_str = std::move(out);
    }
    return count;
}

int CString::Remove(char ch)
{
    size_t n = m_str.size();
    char* s = m_str.data();
    // w never passes i, so kept characters can be moved down in place without overwriting unread
    // bytes.
    size_t w = 0;
    int count = 0;
    for (size_t i = 0; i < n;)
    {
        size_t l = CharLen(s, i, n);
        if (l == 1 && s[i] == ch)
            ++count;
        else
        {
            for (size_t k = 0; k < l; ++k)
                s[w++] = s[i + k];
        }
        i += l;
    }
    m_str.resize(w);
    return count;
}

int CString::Insert(int nIndex, char ch)
{
    // A NUL ch reaches the other overload as empty text and inserts nothing.
    return Insert(nIndex, std::string(1, ch).c_str());
}

int CString::Insert(int nIndex, const char* psz)
{
    if (nIndex < 0)
        nIndex = 0;
    // An index past the end appends.
    if (nIndex > GetLength())
        nIndex = GetLength();
    // The copy lets psz point into this string.
    if (psz)
        m_str.insert(static_cast<size_t>(nIndex), std::string(psz));
    return GetLength();
}

int CString::Delete(int nIndex, int nCount)
{
    if (nIndex < 0)
        nIndex = 0;
    int n = GetLength();
    // An index at or past the end, or a count below 1, leaves the text as it is.
    if (nCount > 0 && nIndex < n)
    {
        if (nCount > n - nIndex)
            nCount = n - nIndex;
        m_str.erase(static_cast<size_t>(nIndex), static_cast<size_t>(nCount));
    }
    return GetLength();
}

namespace
{

// Walks forward because a byte read from the end cannot be told apart as trail or single. Trimming
// spaces from "a b  " opens a run at 1, drops it at 'b', opens another at 3 and cuts to 3 bytes.
// The value n means that no run is open.
template <class Pred> void TrimRightIf(std::string& str, Pred inSet)
{
    size_t n = str.size();
    const char* s = str.c_str();
    size_t runStart = n; // start of the trailing run of matching characters
    for (size_t i = 0; i < n;)
    {
        size_t l = CharLen(s, i, n);
        if (inSet(s + i, l))
        {
            if (runStart == n)
                runStart = i;
        }
        else
            runStart = n;
        i += l;
    }
    str.resize(runStart);
}

template <class Pred> void TrimLeftIf(std::string& str, Pred inSet)
{
    size_t n = str.size();
    const char* s = str.c_str();
    size_t i = 0;
    while (i < n)
    {
        size_t l = CharLen(s, i, n);
        if (!inSet(s + i, l))
            break;
        i += l;
    }
    str.erase(0, i);
}

auto SpacePred()
{
    return [](const char* s, size_t l) { return l == 1 && IsSpaceAscii(*s); };
}

auto CharPred(char ch)
{
    return [ch](const char* s, size_t l) { return l == 1 && *s == ch; };
}

auto SetPred(const char* set)
{
    // Only the pointer is captured, so the set must outlive the predicate. A null set matches
    // nothing and the text stays unchanged.
    return [set](const char* s, size_t l) { return set && InSet(s, l, set); };
}

} // namespace

CString& CString::Trim()
{
    // Trimming the right end first leaves fewer bytes for the erase at the front to move.
    return TrimRight().TrimLeft();
}
CString& CString::Trim(char ch)
{
    return TrimRight(ch).TrimLeft(ch);
}
CString& CString::Trim(const char* pszTargets)
{
    return TrimRight(pszTargets).TrimLeft(pszTargets);
}
CString& CString::TrimLeft()
{
    TrimLeftIf(m_str, SpacePred());
    return *this;
}
CString& CString::TrimLeft(char ch)
{
    TrimLeftIf(m_str, CharPred(ch));
    return *this;
}
CString& CString::TrimLeft(const char* pszTargets)
{
    TrimLeftIf(m_str, SetPred(pszTargets));
    return *this;
}
CString& CString::TrimRight()
{
    TrimRightIf(m_str, SpacePred());
    return *this;
}
CString& CString::TrimRight(char ch)
{
    TrimRightIf(m_str, CharPred(ch));
    return *this;
}
CString& CString::TrimRight(const char* pszTargets)
{
    TrimRightIf(m_str, SetPred(pszTargets));
    return *this;
}

CString& CString::MakeUpper()
{
    size_t n = m_str.size();
    char* s = m_str.data();
    for (size_t i = 0; i < n;)
    {
        size_t l = CharLen(s, i, n);
        // A trail byte can have the value of an ASCII letter, and changing it would produce a
        // different character.
        if (l == 1)
            s[i] = ToUpperAscii(s[i]);
        i += l;
    }
    return *this;
}

CString& CString::MakeLower()
{
    size_t n = m_str.size();
    char* s = m_str.data();
    for (size_t i = 0; i < n;)
    {
        size_t l = CharLen(s, i, n);
        if (l == 1)
            s[i] = ToLowerAscii(s[i]);
        i += l;
    }
    return *this;
}

CString& CString::MakeReverse()
{
    size_t n = m_str.size();
    const char* s = m_str.c_str();
    std::string out(n, '\0');
    for (size_t i = 0; i < n;)
    {
        size_t l = CharLen(s, i, n);
        // Each character keeps its byte order while its place is mirrored: in 'A' 0xB0 0xA1, 'A'
        // goes to 2 and the pair to 3 - 1 - 2 = 0.
        std::memcpy(out.data() + (n - i - l), s + i, l);
        i += l;
    }
    m_str = std::move(out);
    return *this;
}

char* CString::GetBuffer(int nMinBufLength)
{
    // The buffer only grows here and existing text stays. Growing may reallocate, which
    // invalidates pointers obtained earlier.
    if (nMinBufLength > 0 && static_cast<size_t>(nMinBufLength) > m_str.size())
        m_str.resize(static_cast<size_t>(nMinBufLength), '\0');
    return m_str.data();
}

char* CString::GetBufferSetLength(int nNewLength)
{
    // Unlike GetBuffer this also shortens the text, and zero or a negative length empties it.
    m_str.resize(nNewLength > 0 ? static_cast<size_t>(nNewLength) : 0, '\0');
    return m_str.data();
}

void CString::ReleaseBuffer(int nNewLength)
{
    // The search is bounded by the size: a 5-byte buffer holding "abc" and two NULs shrinks to 3,
    // and one without a NUL keeps its full length. An explicit length keeps embedded NULs instead.
    if (nNewLength < 0)
        m_str.resize(strnlen(m_str.c_str(), m_str.size()));
    else if (static_cast<size_t>(nNewLength) <= m_str.size())
        m_str.resize(static_cast<size_t>(nNewLength));
    else
        m_str.resize(static_cast<size_t>(nNewLength), '\0');
}
