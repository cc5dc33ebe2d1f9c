#pragma once
// CString: the multibyte MFC string on code page 936, holding GBK bytes.
//
// Lengths and indexes are in bytes. Mid/Left/Right cut bytes (they may split a character,
// exactly as on Windows); every search, replace, trim and tokenize walks the text character by
// character, so a byte that is the trail of a double-byte character (0x40-0xFE, which includes
// '|', '~', '\\', '[' and ']') never matches a single-byte character. A GB18030 four-byte
// character walks as two pairs, so none of its bytes matches either.
// Case mapping and CompareNoCase touch ASCII letters only.
// Format takes CString arguments for "%s" directly. A CString passed to a C "..." function of
// our own (which would receive the object, not its text) is a compile error: pass GetString().
#include "platform/win/base/Printf.h"
#include "platform/win/base/TextCodec.h"
#include "platform/win/base/WinDef.h"

#include <compare>
#include <cstddef>
#include <cstdarg>
#include <functional>
#include <string>
#include <string_view>

// GBK lead byte (code page 936): 0x81-0xFE.
inline BOOL IsDBCSLeadByte(BYTE b)
{
    return b >= 0x81 && b <= 0xFE;
}
// Code page 936 (and the ANSI code page, which is 936 here); other code pages have none.
inline BOOL IsDBCSLeadByteEx(UINT codePage, BYTE b)
{
    if (codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_THREAD_ACP ||
        codePage == CP_GBK)
        return IsDBCSLeadByte(b);
    return FALSE;
}
// Next / previous character boundary in GBK text.
LPSTR CharNextA(LPCSTR lpsz);
LPSTR CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent);
#define CharNext CharNextA
#define CharPrev CharPrevA

class CStringW;

class CString
{
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    CString(const char* psz) : m_str(psz ? psz : "") {}
    CString(const unsigned char* psz) : CString(reinterpret_cast<const char*>(psz)) {}
    CString(const char* pch, int nLength)
        : m_str(pch && nLength > 0 ? std::string(pch, static_cast<size_t>(nLength)) : std::string())
    {
    }
    CString(char ch, int nRepeat = 1) : m_str(nRepeat > 0 ? static_cast<size_t>(nRepeat) : 0, ch) {}
    CString(const std::string& s) : m_str(s) {}
    CString(std::string&& s) noexcept : m_str(std::move(s)) {}
    explicit CString(std::string_view s) : m_str(s) {}
    // UTF-16 text converted to GBK (characters GBK lacks become '?').
    CString(const WCHAR* pwsz);
    CString(const WCHAR* pwch, int nLength);
    CString(const CStringW& ws);

    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const char* psz)
    {
        // psz may point into this string.
        if (psz)
            m_str.assign(std::string(psz));
        else
            m_str.clear();
        return *this;
    }
    CString& operator=(const unsigned char* psz)
    {
        return *this = reinterpret_cast<const char*>(psz);
    }
    CString& operator=(char ch)
    {
        m_str.assign(1, ch);
        return *this;
    }
    CString& operator=(const std::string& s)
    {
        m_str = s;
        return *this;
    }
    CString& operator=(const WCHAR* pwsz) { return *this = CString(pwsz); }

    CString& operator+=(const CString& s)
    {
        m_str += s.m_str;
        return *this;
    }
    CString& operator+=(const char* psz)
    {
        if (psz)
            m_str.append(std::string(psz));
        return *this;
    }
    CString& operator+=(char ch)
    {
        m_str.push_back(ch);
        return *this;
    }
    CString& operator+=(const std::string& s)
    {
        m_str += s;
        return *this;
    }

    friend CString operator+(const CString& a, const CString& b)
    {
        return CString(a.m_str + b.m_str);
    }
    friend CString operator+(const CString& a, const char* b)
    {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(const char* a, const CString& b)
    {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(const CString& a, char b)
    {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(char a, const CString& b)
    {
        CString r(a);
        r += b;
        return r;
    }
    friend CString operator+(CString&& a, const CString& b)
    {
        a += b;
        return std::move(a);
    }
    friend CString operator+(CString&& a, const char* b)
    {
        a += b;
        return std::move(a);
    }
    friend CString operator+(CString&& a, char b)
    {
        a += b;
        return std::move(a);
    }

    // Byte-wise comparisons, as strcmp.
    friend bool operator==(const CString& a, const CString& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
    friend bool operator==(const CString& a, char b)
    {
        return a.m_str.size() == 1 && a.m_str[0] == b;
    }
    // Whole bytes as unsigned, so it agrees with == also on texts holding NULs.
    friend std::strong_ordering operator<=>(const CString& a, const CString& b)
    {
        return a.m_str.compare(b.m_str) <=> 0;
    }
    friend std::strong_ordering operator<=>(const CString& a, const char* b)
    {
        return a.Compare(b) <=> 0;
    }

    operator const char*() const noexcept { return m_str.c_str(); }
    const char* GetString() const noexcept { return m_str.c_str(); }
    std::string_view View() const noexcept { return m_str; }
    const std::string& StdString() const noexcept { return m_str; }

    int GetLength() const noexcept { return static_cast<int>(m_str.size()); }
    BOOL IsEmpty() const noexcept { return m_str.empty(); }
    void Empty() noexcept { m_str.clear(); }
    char GetAt(int i) const { return m_str[static_cast<size_t>(i)]; }
    void SetAt(int i, char ch) { m_str[static_cast<size_t>(i)] = ch; }
    char operator[](int i) const { return m_str[static_cast<size_t>(i)]; }
    void SetString(const char* psz) { *this = psz; }
    void SetString(const char* pch, int nLength) { *this = CString(pch, nLength); }
    void Append(const CString& s) { m_str += s.m_str; }
    void Append(const char* psz) { *this += psz; }
    void Append(const char* pch, int nLength)
    {
        if (pch && nLength > 0)
            m_str.append(std::string(pch, static_cast<size_t>(nLength)));
    }
    void AppendChar(char ch) { m_str.push_back(ch); }
    void Truncate(int nNewLength)
    {
        if (nNewLength >= 0 && static_cast<size_t>(nNewLength) < m_str.size())
            m_str.resize(static_cast<size_t>(nNewLength));
    }
    void Preallocate(int nLength)
    {
        if (nLength > 0)
            m_str.reserve(static_cast<size_t>(nLength));
    }

    // printf with Windows conventions (see Printf.h): "%I64d", 32-bit "%ld", CString for "%s".
    template <class... Args> void Format(const char* pszFormat, const Args&... args)
    {
        std::string out;
        FormatArgs(out, pszFormat, args...);
        m_str = std::move(out);
    }
    template <class... Args> void AppendFormat(const char* pszFormat, const Args&... args)
    {
        // Formatted aside: an argument may be this string itself.
        std::string out;
        FormatArgs(out, pszFormat, args...);
        m_str += out;
    }
    // The caller's own va_list: the C library formats it after "%I64"/"%ld" are translated.
    void FormatV(const char* pszFormat, va_list args);
    void AppendFormatV(const char* pszFormat, va_list args);

    int Compare(const char* psz) const;
    int CompareNoCase(const char* psz) const;
    int Collate(const char* psz) const { return Compare(psz); }
    int CollateNoCase(const char* psz) const { return CompareNoCase(psz); }

    // Searches return a byte index or -1.
    int Find(char ch, int nStart = 0) const;
    int Find(const char* pszSub, int nStart = 0) const;
    int ReverseFind(char ch) const;
    int FindOneOf(const char* pszCharSet) const;

    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Left(int nCount) const;
    CString Right(int nCount) const;
    CString SpanIncluding(const char* pszCharSet) const;
    CString SpanExcluding(const char* pszCharSet) const;
    // The next token after skipping delimiters; iStart moves past it, or becomes -1 at the end.
    CString Tokenize(const char* pszTokens, int& iStart) const;

    int Replace(char chOld, char chNew);
    int Replace(const char* pszOld, const char* pszNew);
    int Remove(char ch);
    int Insert(int nIndex, char ch);
    int Insert(int nIndex, const char* psz);
    int Delete(int nIndex, int nCount = 1);

    // Whitespace is ASCII space, tab, CR, LF, VT and FF.
    CString& Trim();
    CString& Trim(char ch);
    CString& Trim(const char* pszTargets);
    CString& TrimLeft();
    CString& TrimLeft(char ch);
    CString& TrimLeft(const char* pszTargets);
    CString& TrimRight();
    CString& TrimRight(char ch);
    CString& TrimRight(const char* pszTargets);

    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();

    // A writable buffer of at least nMinBufLength bytes (plus the terminating NUL). Until
    // ReleaseBuffer, GetLength counts the whole buffer.
    char* GetBuffer(int nMinBufLength);
    char* GetBuffer() { return m_str.data(); }
    char* GetBufferSetLength(int nNewLength);
    // nNewLength -1: up to the first NUL of the buffer.
    void ReleaseBuffer(int nNewLength = -1);
    void ReleaseBufferSetLength(int nNewLength) { ReleaseBuffer(nNewLength); }
    char* LockBuffer() { return m_str.data(); }
    void UnlockBuffer() {}
    void FreeExtra() { m_str.shrink_to_fit(); }
    int GetAllocLength() const noexcept { return static_cast<int>(m_str.capacity()); }

private:
    template <class... Args>
    static void FormatArgs(std::string& out, const char* fmt, const Args&... args)
    {
        if constexpr (sizeof...(Args) == 0)
            pelvar::FormatPrintf(out, fmt, nullptr, 0);
        else
        {
            const pelvar::PrintfArg a[] = {pelvar::MakePrintfArg(args)...};
            pelvar::FormatPrintf(out, fmt, a, sizeof...(Args));
        }
    }

    std::string m_str;
};

typedef CString CStringA;

template <> struct std::hash<CString>
{
    size_t operator()(const CString& s) const noexcept
    {
        return std::hash<std::string_view>()(s.View());
    }
};

// A UTF-16 string for the few wide Win32 calls; converts from and to GBK CString.
class CStringW
{
public:
    CStringW() = default;
    CStringW(const WCHAR* pwsz) : m_str(pwsz ? pwsz : u"") {}
    CStringW(const WCHAR* pwch, int nLength)
        : m_str(pwch && nLength > 0 ? std::u16string(pwch, static_cast<size_t>(nLength))
                                    : std::u16string())
    {
    }
    CStringW(const std::u16string& s) : m_str(s) {}
    CStringW(std::u16string&& s) noexcept : m_str(std::move(s)) {}
    CStringW(const char* pszGbk) : m_str(pelvar::GbkToUtf16(pszGbk ? pszGbk : "")) {}
    CStringW(const CString& s) : m_str(pelvar::GbkToUtf16(s.View())) {}

    operator const WCHAR*() const noexcept { return m_str.c_str(); }
    const WCHAR* GetString() const noexcept { return m_str.c_str(); }
    std::u16string_view View() const noexcept { return m_str; }
    int GetLength() const noexcept { return static_cast<int>(m_str.size()); }
    BOOL IsEmpty() const noexcept { return m_str.empty(); }
    void Empty() noexcept { m_str.clear(); }
    WCHAR GetAt(int i) const { return m_str[static_cast<size_t>(i)]; }
    WCHAR operator[](int i) const { return m_str[static_cast<size_t>(i)]; }

    CStringW& operator+=(const CStringW& s)
    {
        m_str += s.m_str;
        return *this;
    }
    CStringW& operator+=(WCHAR ch)
    {
        m_str.push_back(ch);
        return *this;
    }
    friend CStringW operator+(const CStringW& a, const CStringW& b)
    {
        return CStringW(a.m_str + b.m_str);
    }
    friend bool operator==(const CStringW& a, const CStringW& b) { return a.m_str == b.m_str; }
    friend bool operator==(const CStringW& a, const WCHAR* b) { return a.m_str == (b ? b : u""); }
    friend std::strong_ordering operator<=>(const CStringW& a, const CStringW& b)
    {
        return a.m_str.compare(b.m_str) <=> 0;
    }

    // Same rules as CString's GetBuffer / ReleaseBuffer, in UTF-16 units.
    WCHAR* GetBuffer(int nMinBufLength)
    {
        if (nMinBufLength > 0 && static_cast<size_t>(nMinBufLength) > m_str.size())
            m_str.resize(static_cast<size_t>(nMinBufLength), u'\0');
        return m_str.data();
    }
    void ReleaseBuffer(int nNewLength = -1)
    {
        if (nNewLength < 0)
            m_str.resize(std::char_traits<char16_t>::length(m_str.c_str()));
        else
            m_str.resize(static_cast<size_t>(nNewLength), u'\0');
    }

private:
    std::u16string m_str;
};

// The ATL conversion helpers: text in one code page as text in another, for one expression.
class CA2W
{
public:
    explicit CA2W(LPCSTR psz, UINT nCodePage = CP_ACP)
    {
        if (psz)
            m_str = nCodePage == CP_UTF8 ? pelvar::Utf8ToUtf16(psz) : pelvar::GbkToUtf16(psz);
    }
    operator LPWSTR() const noexcept { return const_cast<LPWSTR>(m_str.c_str()); }

private:
    std::u16string m_str;
};

class CW2A
{
public:
    explicit CW2A(LPCWSTR psz, UINT nCodePage = CP_ACP)
    {
        if (psz)
            m_str = nCodePage == CP_UTF8 ? pelvar::Utf16ToUtf8(psz) : pelvar::Utf16ToGbk(psz);
    }
    operator LPSTR() const noexcept { return const_cast<LPSTR>(m_str.c_str()); }

private:
    std::string m_str;
};

typedef CA2W CT2W;
typedef CW2A CW2T;
