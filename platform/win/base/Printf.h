#pragma once
// printf-style formatting with the Windows conventions the program is written in.
//
// The program formats with the Microsoft run-time's rules: "%ld" is 32 bits (LONG, DWORD),
// "%I64d" is 64 bits, "%Id" is pointer-sized, "%s" receives a CString directly and "%p" prints
// 16 upper-case hex digits. Arguments are captured with their C++ types (see FormatPrintf in
// String.h's CString::Format), so every conversion reads exactly the value that was passed:
// an integer is widened from its own type and then cut to the width the conversion asks for.
// A missing argument prints nothing, "%n" writes nothing.
#include <concepts>
#include <cstdint>
#include <string>
#include <type_traits>

namespace pelvar
{

struct PrintfArg
{
    enum Kind : uint8_t
    {
        kInt,
        kUInt,
        kDouble,
        kStr,
        kWStr,
        kPtr,
    };
    Kind kind;
    union
    {
        int64_t i;
        uint64_t u;
        double d;
        const char* s;
        const char16_t* ws;
        const void* p;
    };
};

// One argument per C++ type. Class types convertible to const char* (CString) pass their text.
template <std::integral T> inline PrintfArg MakePrintfArg(T v)
{
    PrintfArg a;
    if constexpr (std::is_signed_v<T>)
    {
        a.kind = PrintfArg::kInt;
        a.i = static_cast<int64_t>(v);
    }
    else
    {
        a.kind = PrintfArg::kUInt;
        a.u = static_cast<uint64_t>(v);
    }
    return a;
}

template <class T>
requires std::is_enum_v<T>
inline PrintfArg MakePrintfArg(T v)
{
    return MakePrintfArg(static_cast<std::underlying_type_t<T>>(v));
}

template <std::floating_point T> inline PrintfArg MakePrintfArg(T v)
{
    PrintfArg a;
    a.kind = PrintfArg::kDouble;
    a.d = static_cast<double>(v);
    return a;
}

inline PrintfArg MakePrintfArg(const char* s)
{
    PrintfArg a;
    a.kind = PrintfArg::kStr;
    a.s = s;
    return a;
}

inline PrintfArg MakePrintfArg(const unsigned char* s)
{
    return MakePrintfArg(reinterpret_cast<const char*>(s));
}

inline PrintfArg MakePrintfArg(const char16_t* s)
{
    PrintfArg a;
    a.kind = PrintfArg::kWStr;
    a.ws = s;
    return a;
}

inline PrintfArg MakePrintfArg(const std::string& s)
{
    return MakePrintfArg(s.c_str());
}

inline PrintfArg MakePrintfArg(std::nullptr_t)
{
    PrintfArg a;
    a.kind = PrintfArg::kPtr;
    a.p = nullptr;
    return a;
}

template <class T>
concept PrintfCharType = std::is_same_v < std::remove_cv_t<T>,
char > || std::is_same_v<std::remove_cv_t<T>, unsigned char> ||
    std::is_same_v<std::remove_cv_t<T>, char16_t>;

template <class T>
requires std::is_pointer_v<T> &&(!PrintfCharType<std::remove_pointer_t<T>>)inline PrintfArg
    MakePrintfArg(T p)
{
    PrintfArg a;
    a.kind = PrintfArg::kPtr;
    a.p = reinterpret_cast<const void*>(p);
    return a;
}

template <class T>
requires std::is_class_v<T> && std::is_convertible_v<const T&, const char*> &&
    (!std::is_same_v<T, std::string>)inline PrintfArg MakePrintfArg(const T& s)
{
    return MakePrintfArg(static_cast<const char*>(s));
}

// Appends the formatted text to out. Wide strings ("%S", "%ls") are converted to GBK.
void FormatPrintf(std::string& out, const char* format, const PrintfArg* args, size_t count);

// printf with Windows conventions into a std::string.
template <class... Args> std::string StringPrintf(const char* format, const Args&... args)
{
    std::string out;
    if constexpr (sizeof...(Args) == 0)
        FormatPrintf(out, format, nullptr, 0);
    else
    {
        const PrintfArg a[] = {MakePrintfArg(args)...};
        FormatPrintf(out, format, a, sizeof...(Args));
    }
    return out;
}

// Rewrites a Microsoft format string for the C library's vsnprintf: "%I64" becomes "%ll",
// "%I32" and the 32-bit "l" of integer conversions are dropped, "%I" becomes "%z". For
// functions that only have a va_list.
std::string TranslatePrintfFormat(const char* format);

} // namespace pelvar
