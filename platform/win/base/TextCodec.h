#pragma once
// Text conversion between GBK (the program's text), UTF-8 (files, network, the OS) and UTF-16
// (wide Win32 strings, Qt).
//
// GBK text is decoded as GB18030, so every GBK byte sequence and the four-byte forms the
// compiler puts into literals decode; the single byte 0x80 decodes to the euro sign as code
// page 936 does. Encoding produces GBK: a character GBK lacks (one that needs a four-byte
// GB18030 form) is an error in strict mode and '?' in lenient mode.
//
// Strict mode: invalid input (or a character GBK lacks) gives an empty result and, when error
// is given, where and why. Lenient mode never fails: each invalid byte (each lone surrogate in
// UTF-16) becomes '?'.
#include "platform/win/base/WinDef.h"

#include <cstddef>
#include <string>
#include <string_view>

#define CP_ACP 0
#define CP_OEMCP 1
#define CP_MACCP 2
#define CP_THREAD_ACP 3
#define CP_GBK 936
#define CP_UTF8 65001

#define MB_PRECOMPOSED 0x00000001
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_NO_BEST_FIT_CHARS 0x00000400
#define WC_ERR_INVALID_CHARS 0x00000080
#ifndef ERROR_NO_UNICODE_TRANSLATION
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#endif

namespace pelvar
{

struct CodecError
{
    size_t offset = 0;   // of the first bad byte (UTF-16: code unit) in the input
    std::string message; // e.g. "invalid GBK sequence"
};

std::string GbkToUtf8(std::string_view gbk, bool strict = false, CodecError* error = nullptr);
std::string Utf8ToGbk(std::string_view utf8, bool strict = false, CodecError* error = nullptr);
std::u16string GbkToUtf16(std::string_view gbk, bool strict = false, CodecError* error = nullptr);
std::string Utf16ToGbk(std::u16string_view utf16, bool strict = false, CodecError* error = nullptr);
std::u16string Utf8ToUtf16(std::string_view utf8, bool strict = false, CodecError* error = nullptr);
std::string Utf16ToUtf8(std::u16string_view utf16, bool strict = false,
                        CodecError* error = nullptr);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF) / well-formed GBK (GB18030 four-byte forms included).
bool IsValidUtf8(std::string_view text);
bool IsValidGbk(std::string_view text);

} // namespace pelvar

// Code pages CP_ACP, CP_OEMCP, CP_THREAD_ACP and 936 are GBK; CP_UTF8 is UTF-8; others fail
// with ERROR_INVALID_PARAMETER. A length of -1 means NUL-terminated, and the NUL is converted
// and counted too. An output size of 0 asks for the size needed. Too small a buffer fails with
// ERROR_INSUFFICIENT_BUFFER. Without MB_ERR_INVALID_CHARS / WC_ERR_INVALID_CHARS, invalid input
// becomes '?'; with them it fails with ERROR_NO_UNICODE_TRANSLATION.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCSTR lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);
// lpDefaultChar (GBK only; must be null for UTF-8) replaces characters GBK lacks, '?' when
// null; *lpUsedDefaultChar tells whether that happened.
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWSTR lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCSTR lpDefaultChar,
                        LPBOOL lpUsedDefaultChar);
