/*
 * Builds counted UTF-16 texts and the variant values that carry them on the plain heap. A text
 * block is a byte count, the characters and a NUL; callers hold a pointer to the characters, so
 * only SysFreeString can release it. The variant functions check the type with Known, then treat
 * texts as owned memory, interfaces as counted references and the rest as plain bits. Copy and
 * conversion finish the new value before clearing the destination, so a failure leaves the
 * destination as it was.
 */
#include "platform/win/kernel/Ole.h"

#include "platform/win/kernel/Time.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDropTarget = {0x00000122, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace
{

// The byte count of the characters sits in the four bytes before them.
constexpr size_t kPrefix = sizeof(UINT);

} // namespace

// Three characters take 4 + (3 + 1) * 2 = 12 bytes: the count holds 6 and the returned pointer is
// 4 bytes into the block. A null pch gives cch zero characters to fill in later; null comes back
// when the size does not fit or memory runs out.
BSTR SysAllocStringLen(const OLECHAR* pch, UINT cch)
{
    // The largest cch accepted is 2147483644, whose block of 4294967294 bytes still fits in a
    // UINT.
    if (cch > (std::numeric_limits<UINT>::max() - kPrefix) / sizeof(OLECHAR) - 1)
        return nullptr;
    auto* block = static_cast<BYTE*>(std::malloc(kPrefix + (cch + 1) * sizeof(OLECHAR)));
    if (!block)
        return nullptr;
    const UINT bytes = cch * static_cast<UINT>(sizeof(OLECHAR));
    std::memcpy(block, &bytes, kPrefix);
    auto* text = reinterpret_cast<OLECHAR*>(block + kPrefix);
    if (pch)
        std::memcpy(text, pch, cch * sizeof(OLECHAR));
    else
        std::memset(text, 0, cch * sizeof(OLECHAR));
    text[cch] = 0;
    return text;
}

BSTR SysAllocString(LPCOLESTR psz)
{
    if (!psz)
        return nullptr;
    UINT n = 0;
    while (psz[n])
        ++n;
    return SysAllocStringLen(psz, n);
}

void SysFreeString(BSTR bstr)
{
    // The heap block starts at the count, so the pointer must go back over it before free.
    if (bstr)
        std::free(reinterpret_cast<BYTE*>(bstr) - kPrefix);
}

UINT SysStringLen(BSTR bstr)
{
    if (!bstr)
        return 0;
    // The length comes from the prefix, not from a scan, so NULs inside the text count as
    // characters.
    UINT bytes;
    std::memcpy(&bytes, reinterpret_cast<BYTE*>(bstr) - kPrefix, kPrefix);
    return bytes / static_cast<UINT>(sizeof(OLECHAR));
}

void VariantInit(VARIANTARG* pvarg)
{
    if (!pvarg)
        return;
    // Whatever the variant held is overwritten, not released; a variant in use needs VariantClear.
    std::memset(pvarg, 0, sizeof(*pvarg));
    pvarg->vt = VT_EMPTY;
}

namespace
{

// True for types whose whole value lies in the variant, so a bitwise copy is complete and clearing
// has nothing to free.
bool IsScalar(VARTYPE vt)
{
    switch (vt)
    {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_BOOL:
    case VT_ERROR:
        return true;
    default:
        return false;
    }
}

bool Known(VARTYPE vt)
{
    return IsScalar(vt) || vt == VT_BSTR || vt == VT_UNKNOWN || vt == VT_DISPATCH;
}

BSTR MakeBstr(const std::u16string& text)
{
    return SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

std::u16string Ascii(const char* psz)
{
    std::u16string out;
    // Going through unsigned char keeps a byte of 0x80 or more from sign-extending.
    for (; *psz; ++psz)
        out += static_cast<char16_t>(static_cast<unsigned char>(*psz));
    return out;
}

// A double as the shortest text that reads back to it, at most 15 significant digits.
std::u16string DoubleText(double d)
{
    if (!std::isfinite(d))
        return Ascii(std::isnan(d) ? "NaN" : (d > 0 ? "Infinity" : "-Infinity"));
    char buf[40];
    // 0.25 prints as 0.2 with one digit, which reads back differently, then as 0.25 with two,
    // which matches and ends the loop.
    for (int digits = 1; digits <= 15; ++digits)
    {
        std::snprintf(buf, sizeof buf, "%.*G", digits, d);
        if (std::strtod(buf, nullptr) == d)
            return Ascii(buf);
    }
    // Reached when 15 digits cannot reproduce the value: the sum 0.1 + 0.2 comes out as 0.3.
    std::snprintf(buf, sizeof buf, "%.15G", d);
    return Ascii(buf);
}

// False means that the type has no text form here or that the date is invalid; VariantChangeType
// reports both as a type mismatch.
bool ToText(const VARIANT& v, USHORT wFlags, std::u16string& out)
{
    char buf[40];
    switch (v.vt)
    {
    case VT_EMPTY:
        out.clear();
        return true;
    case VT_BSTR:
        out.assign(v.bstrVal ? v.bstrVal : u"", SysStringLen(v.bstrVal));
        return true;
    case VT_BOOL:
        out = (wFlags & VARIANT_ALPHABOOL) ? Ascii(v.boolVal ? "True" : "False")
                                           : Ascii(v.boolVal ? "-1" : "0");
        return true;
    case VT_I1:
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(v.cVal));
        break;
    case VT_I2:
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(v.iVal));
        break;
    case VT_I4:
        std::snprintf(buf, sizeof buf, "%ld", static_cast<long>(v.lVal));
        break;
    case VT_INT:
        std::snprintf(buf, sizeof buf, "%d", v.intVal);
        break;
    case VT_I8:
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v.llVal));
        break;
    case VT_UI1:
        std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(v.bVal));
        break;
    case VT_UI2:
        std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(v.uiVal));
        break;
    case VT_UI4:
        std::snprintf(buf, sizeof buf, "%lu", static_cast<unsigned long>(v.ulVal));
        break;
    case VT_UINT:
        std::snprintf(buf, sizeof buf, "%u", v.uintVal);
        break;
    case VT_UI8:
        std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(v.ullVal));
        break;
    case VT_R4:
        out = DoubleText(static_cast<double>(v.fltVal));
        return true;
    case VT_R8:
        out = DoubleText(v.dblVal);
        return true;
    case VT_DATE:
    {
        COleDateTime t(v.date);
        if (t.GetStatus() != COleDateTime::valid)
            return false;
        out = pelvar::GbkToUtf16(t.Format(static_cast<DWORD>(0)).View());
        return true;
    }
    default:
        return false;
    }
    out = Ascii(buf);
    return true;
}

} // namespace

HRESULT VariantClear(VARIANTARG* pvarg)
{
    if (!pvarg)
        return E_INVALIDARG;
    if (!Known(pvarg->vt))
        return DISP_E_BADVARTYPE;
    if (pvarg->vt == VT_BSTR)
        SysFreeString(pvarg->bstrVal);
    else if ((pvarg->vt == VT_UNKNOWN || pvarg->vt == VT_DISPATCH) && pvarg->punkVal)
        pvarg->punkVal->Release();
    // Back to VT_EMPTY, so that a second clear finds nothing to free or release.
    VariantInit(pvarg);
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc)
{
    if (!pvargDest || !pvargSrc)
        return E_INVALIDARG;
    if (!Known(pvargSrc->vt))
        return DISP_E_BADVARTYPE;
    if (pvargDest == pvargSrc)
        return S_OK;
    // The copy takes its own text or reference before the destination is cleared: if both variants
    // share an object, clearing first could drop its last reference.
    VARIANT copy = *pvargSrc;
    if (copy.vt == VT_BSTR && copy.bstrVal)
    {
        copy.bstrVal = SysAllocStringLen(pvargSrc->bstrVal, SysStringLen(pvargSrc->bstrVal));
        if (!copy.bstrVal)
            return E_OUTOFMEMORY;
    }
    else if ((copy.vt == VT_UNKNOWN || copy.vt == VT_DISPATCH) && copy.punkVal)
        copy.punkVal->AddRef();
    const HRESULT hr = VariantClear(pvargDest);
    if (FAILED(hr))
    {
        VariantClear(&copy);
        return hr;
    }
    *pvargDest = copy;
    return S_OK;
}

HRESULT VariantChangeType(VARIANTARG* pvargDest, const VARIANTARG* pvarSrc, USHORT wFlags,
                          VARTYPE vt)
{
    if (!pvargDest || !pvarSrc)
        return E_INVALIDARG;
    if (!Known(pvarSrc->vt))
        return DISP_E_BADVARTYPE;
    if (vt == pvarSrc->vt)
        return VariantCopy(pvargDest, pvarSrc);
    // Text is the only target besides the source's own type.
    if (vt != VT_BSTR)
        return DISP_E_TYPEMISMATCH;
    std::u16string text;
    if (!ToText(*pvarSrc, wFlags, text))
        return DISP_E_TYPEMISMATCH;
    BSTR b = MakeBstr(text);
    if (!b)
        return E_OUTOFMEMORY;
    // The source may be the destination: it is cleared only now.
    const HRESULT hr = VariantClear(pvargDest);
    if (FAILED(hr))
    {
        SysFreeString(b);
        return hr;
    }
    pvargDest->vt = VT_BSTR;
    pvargDest->bstrVal = b;
    return S_OK;
}

CString _com_error::ErrorMessage() const
{
    CString s;
    // The cast to ULONG comes first so that a negative code does not spread its sign bit into a
    // wider unsigned long.
    s.Format("Unknown error 0x%08lX", static_cast<unsigned long>(static_cast<ULONG>(m_hr)));
    return s;
}
