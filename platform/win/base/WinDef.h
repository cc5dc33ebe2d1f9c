/*
 * Supplies the Win32 vocabulary of integer types, handles, structures, packing macros and error
 * codes on top of standard C++ headers, so that code written for that API compiles without the
 * platform's own. Fixed-width types keep structure and message layouts the same across compilers,
 * and words such as WINAPI expand to nothing. Little here runs: apart from the macros there are
 * only a GUID comparison and a scaled division, with the last-error functions merely declared.
 */
#pragma once
// Basic Win32 types and macros the program is written against.
// Sizes follow the Windows data model (LONG and DWORD are 32-bit; handles and the message
// parameters are pointer-sized).
#include <cstddef>
#include <cstdint>

// An int, not bool, so any nonzero value may mean true; test it against zero instead of comparing
// with TRUE.
typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
// Fixed at 32 bits because unsigned long is 64 bits wide under some data models, which would
// change structure sizes and wraparound.
typedef uint32_t DWORD;
typedef uint32_t UINT;
typedef int32_t INT;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef char CHAR;
typedef unsigned char UCHAR;
typedef char TCHAR;
// 16 bits even where wchar_t has 32, so wide literals need the u prefix and std::u16string, not L
// and std::wstring.
typedef char16_t WCHAR;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef int64_t __int64;
typedef int64_t INT64;
typedef uint64_t UINT64;
typedef int32_t INT32;
typedef uint32_t UINT32;
typedef int16_t INT16;
typedef uint16_t UINT16;
typedef int8_t INT8;
typedef uint8_t UINT8;
typedef uint64_t DWORD64;
typedef uint64_t QWORD;
typedef float FLOAT;

typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef ULONG_PTR DWORD_PTR;
typedef DWORD_PTR* PDWORD_PTR;
typedef ULONG_PTR SIZE_T;
typedef LONG_PTR SSIZE_T;

// Pointer-sized because messages may carry pointers; storing one in a DWORD would cut it on 64-bit
// systems.
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef LONG HRESULT;
typedef DWORD COLORREF;
typedef WORD ATOM;

typedef void* LPVOID;
typedef void* PVOID;
typedef const void* LPCVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef const char* PCSTR;
typedef char* PSTR;
typedef void* PVOID;
typedef char* LPTSTR;
typedef const char* LPCTSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef BYTE* LPBYTE;
typedef BYTE* PBYTE;
typedef DWORD* LPDWORD;
typedef LONG* LPLONG;
typedef WORD* LPWORD;
typedef int* LPINT;
typedef BOOL* LPBOOL;
typedef BOOL* PBOOL;
typedef COLORREF* LPCOLORREF;

// Gives each handle its own pointer to a struct that is only declared, so passing an HDC where an
// HWND is wanted does not compile. The pointers still convert implicitly to void*, and so to
// HANDLE and HGDIOBJ; going back needs a cast.
#define DECLARE_PELVAR_HANDLE(name)                                                                \
    struct name##__;                                                                               \
    typedef struct name##__* name

typedef void* HANDLE;
typedef HANDLE* LPHANDLE;
DECLARE_PELVAR_HANDLE(HWND);
DECLARE_PELVAR_HANDLE(HINSTANCE);
DECLARE_PELVAR_HANDLE(HDC);
DECLARE_PELVAR_HANDLE(HFONT);
DECLARE_PELVAR_HANDLE(HPEN);
DECLARE_PELVAR_HANDLE(HBRUSH);
DECLARE_PELVAR_HANDLE(HBITMAP);
DECLARE_PELVAR_HANDLE(HRGN);
DECLARE_PELVAR_HANDLE(HICON);
DECLARE_PELVAR_HANDLE(HMENU);
DECLARE_PELVAR_HANDLE(HKEY);
DECLARE_PELVAR_HANDLE(HHOOK);
DECLARE_PELVAR_HANDLE(HPALETTE);
DECLARE_PELVAR_HANDLE(HIMAGELIST);
DECLARE_PELVAR_HANDLE(HMONITOR);
DECLARE_PELVAR_HANDLE(HGLOBAL__PELVAR);
// The same type as HICON, so a function cannot be overloaded on the two.
typedef HICON HCURSOR;
typedef HINSTANCE HMODULE;
typedef void* HGDIOBJ;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef NULL
#define NULL nullptr
#endif

#define CONST const
#define WINAPI
#define CALLBACK
#define APIENTRY
#define AFXAPI
#define PASCAL
#define AFX_CDECL
#define __stdcall
#define __cdecl
// Leaves literals narrow, matching TCHAR being char.
#define _T(x) x
#define _TEXT(x) x
#define TEXT(x) x
// For true arrays only; given a pointer it compiles and yields a wrong count.
#define _countof(a) (sizeof(a) / sizeof((a)[0]))
#define UNREFERENCED_PARAMETER(p) ((void)(p))

// All bits set, so it is not null; a test against null does not detect it.
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)))
#define INFINITE 0xFFFFFFFFu
#define MAX_PATH 260

#define S_OK ((HRESULT)0)
#define S_FALSE ((HRESULT)1)
#define E_FAIL ((HRESULT)0x80004005L)
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define E_INVALIDARG ((HRESULT)0x80070057L)
#define E_POINTER ((HRESULT)0x80004003L)
// Looks only at the sign of a 32-bit value: 0x80004005 is negative and so a failure, while S_FALSE
// is 1 and counts as success.
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
#define FAILED(hr) (((HRESULT)(hr)) < 0)

// The first argument is the low half: MAKEWORD(0x34, 0x12) is 0x1234. Masking keeps excess bits of
// one half out of the other.
#define MAKEWORD(a, b)                                                                             \
    ((WORD)(((BYTE)((DWORD_PTR)(a)&0xff)) | ((WORD)((BYTE)((DWORD_PTR)(b)&0xff))) << 8))
#define MAKELONG(a, b)                                                                             \
    ((LONG)(((WORD)((DWORD_PTR)(a)&0xffff)) | ((DWORD)((WORD)((DWORD_PTR)(b)&0xffff))) << 16))
#define LOWORD(l) ((WORD)((DWORD_PTR)(l)&0xffff))
#define HIWORD(l) ((WORD)(((DWORD_PTR)(l) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)((DWORD_PTR)(w)&0xff))
#define HIBYTE(w) ((BYTE)(((DWORD_PTR)(w) >> 8) & 0xff))
// The step through DWORD prevents sign extension: a high word of 0xFFFF gives 0xFFFF0000, where a
// negative LONG widened directly would fill the upper 32 bits as well.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
// The cast to short restores the sign, so 0xFFF6 reads as -10. Plain LOWORD would give 65526,
// wrong for positions left of the origin on multi-monitor desktops.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))

// Red is the lowest byte: RGB(0x11, 0x22, 0x33) is 0x00332211.
#define RGB(r, g, b)                                                                               \
    ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))
// RGB leaves the top byte zero, so no colour it builds equals this value. CLR_NONE is the same
// number, and the two cannot be told apart.
#define CLR_INVALID 0xFFFFFFFFu
#define CLR_NONE 0xFFFFFFFFu

typedef struct tagPOINT
{
    LONG x;
    LONG y;
} POINT, *PPOINT, *LPPOINT;

typedef struct tagSIZE
{
    LONG cx;
    LONG cy;
} SIZE, *PSIZE, *LPSIZE;

typedef struct tagRECT
{
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
} RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;

typedef struct tagPOINTS
{
    SHORT x;
    SHORT y;
} POINTS;

// Two 32-bit halves, so its alignment is 4, not 8. Combine them by shifting rather than by casting
// the pointer to a 64-bit type.
typedef struct _FILETIME
{
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
} FILETIME, *LPFILETIME;

typedef struct _SYSTEMTIME
{
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
} SYSTEMTIME, *LPSYSTEMTIME;

typedef union _LARGE_INTEGER
{
    // Overlays QuadPart; LowPart matches its low half only on little-endian machines.
    struct
    {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
} LARGE_INTEGER;

typedef union _ULARGE_INTEGER
{
    struct
    {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
} ULARGE_INTEGER;

typedef struct _SECURITY_ATTRIBUTES
{
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

typedef struct _GUID
{
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
} GUID;
// One comparison for interface ids and GDI+ class ids alike.
inline bool operator==(const GUID& a, const GUID& b)
{
    // Compares member by member, without relying on the structure being free of padding.
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3;
}

// Error codes of GetLastError that the program tests.
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_FILE_EXISTS 80L
#define ERROR_NO_MORE_FILES 18L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_TOO_MANY_OPEN_FILES 4L
#define ERROR_INVALID_DRIVE 15L
#define ERROR_CURRENT_DIRECTORY 16L
#define ERROR_NOT_SAME_DEVICE 17L
#define ERROR_WRITE_PROTECT 19L
#define ERROR_HANDLE_EOF 38L
#define ERROR_NOT_SUPPORTED 50L
#define ERROR_HANDLE_DISK_FULL 39L
#define ERROR_DISK_FULL 112L
#define ERROR_NEGATIVE_SEEK 131L
#define ERROR_SEEK 25L
#define ERROR_BUSY 170L
#define ERROR_BAD_PATHNAME 161L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_INVALID_NAME 123L
#define ERROR_NOT_OWNER 288L
#define ERROR_LOCK_VIOLATION 33L
#define ERROR_GEN_FAILURE 31L
#define ERROR_INVALID_FUNCTION 1L

DWORD GetLastError();
void SetLastError(DWORD dwErrCode);

// (nNumber * nNumerator) / nDenominator in 64 bits, rounded half away from zero; -1 when the
// denominator is 0 or the result does not fit an int.
inline int MulDiv(int nNumber, int nNumerator, int nDenominator)
{
    // The error value -1 can also be a genuine quotient, so callers that care must check the
    // denominator themselves.
    if (nDenominator == 0)
        return -1;
    // Widened before multiplying; the largest magnitude, 2^62, fits.
    int64_t product = static_cast<int64_t>(nNumber) * nNumerator;
    const bool negative = (product < 0) != (nDenominator < 0);
    // Rounding is done on magnitudes because integer division truncates towards zero, which would
    // treat negative halves differently.
    const int64_t num = product < 0 ? -product : product;
    // Widened before negating, since the smallest int has no positive counterpart in 32 bits.
    const int64_t den = nDenominator < 0 ? -static_cast<int64_t>(nDenominator) : nDenominator;
    // Adding half the divisor rounds to nearest: 5 * 1 / 2 gives (5 + 1) / 2 = 3, and -5 gives -3
    // once the sign is back.
    int64_t q = (num + den / 2) / den;
    if (negative)
        q = -q;
    // Tested after the sign is applied, because a magnitude of 2147483648 fits only as a negative
    // result.
    if (q > INT32_MAX || q < INT32_MIN)
        return -1;
    return static_cast<int>(q);
}
