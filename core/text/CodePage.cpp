/*
 * Turns text from outside the program, such as UTF-8, escaped text, automation values and XML
 * resources, into forms the program can use. The conversions pass through UTF-16 or go directly
 * from UTF-8 to GBK. The functions share no state, and they report failure differently:
 * ConvertCodePage by false, VariantToString by an exception, LoadXmlResource by -1.
 */
#include "core/text/CodePage.h"

#include "platform/win/kernel/Ole.h"
#include "platform/win/user/Resource.h"
#include "platform/win/base/TextCodec.h"

#include <cstring>
#include <string>
#include <tinyxml.h>

bool ConvertCodePage(CString& strText, UINT nFromCodePage, UINT nToCodePage)
{
    const int length = strText.GetLength();
    if (length == 0)
        return false;
    // Each direction takes two calls, one with no buffer to measure and one to fill. The explicit
    // length means that no terminator is counted or written.
    const int wideLength =
        ::MultiByteToWideChar(nFromCodePage, MB_ERR_INVALID_CHARS, strText, length, nullptr, 0);
    if (wideLength <= 0)
        return false;
    std::u16string wide(static_cast<size_t>(wideLength), u'\0');
    if (::MultiByteToWideChar(nFromCodePage, MB_ERR_INVALID_CHARS, strText, length, wide.data(),
                              wideLength) != wideLength)
        return false;
    // Flags of 0 make this direction lenient: a character the target page lacks is replaced and
    // does not fail the call.
    const int outLength = ::WideCharToMultiByte(nToCodePage, 0, wide.data(), wideLength, nullptr, 0,
                                                nullptr, nullptr);
    if (outLength <= 0)
        return false;
    std::string out(static_cast<size_t>(outLength), '\0');
    if (::WideCharToMultiByte(nToCodePage, 0, wide.data(), wideLength, out.data(), outLength,
                              nullptr, nullptr) != outLength)
        return false;
    // The only write to strText, reached after every step has succeeded.
    strText = CString(std::move(out));
    return true;
}

CString Utf8ToAnsi(const char* pszUtf8)
{
    if (pszUtf8 == nullptr)
        return CString();
    return CString(pelvar::Utf8ToGbk(pszUtf8));
}

CString GetNameAttribute(const TiXmlElement* pElement)
{
    const char* name = pElement != nullptr ? pElement->Attribute("name") : nullptr;
    return name != nullptr ? Utf8ToAnsi(name) : CString();
}

CString UnescapeUnicode(const CString& strText)
{
    const std::string_view text = strText.View();
    std::string out;
    std::u16string units; // a run of escaped code units, converted together
    // Has to run before anything else is appended to out, or the pending escaped characters would
    // land after text that follows them.
    auto flush = [&]
    {
        if (!units.empty())
        {
            out += pelvar::Utf16ToGbk(units);
            units.clear();
        }
    };
    size_t i = 0;
    while (i < text.size())
    {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size())
        {
            const char e = text[i + 1];
            if (e == 'u' && i + 6 <= text.size())
            {
                // Four bytes, read as a number as far as they are hexadecimal.
                unsigned value = 0;
                for (size_t k = i + 2; k < i + 6; ++k)
                {
                    const char h = text[k];
                    int digit;
                    if (h >= '0' && h <= '9')
                        digit = h - '0';
                    else if (h >= 'a' && h <= 'f')
                        digit = h - 'a' + 10;
                    else if (h >= 'A' && h <= 'F')
                        digit = h - 'A' + 10;
                    else
                        break;
                    value = value * 16 + static_cast<unsigned>(digit);
                }
                // No flush here: the two halves of a surrogate pair arrive as neighbouring escapes
                // and must be converted in one call.
                units += static_cast<char16_t>(value);
                i += 6;
                continue;
            }
            const char* simple = nullptr;
            switch (e)
            {
            case 'b':
                simple = "\b";
                break;
            case 'f':
                simple = "\f";
                break;
            case 'n':
                simple = "\n";
                break;
            case 'r':
                simple = "\r";
                break;
            case 't':
                simple = "\t";
                break;
            }
            flush();
            if (simple != nullptr)
            {
                out += simple;
                i += 2;
            }
            else
            {
                // Only the backslash is consumed; the next byte is examined afresh and may itself
                // begin an escape.
                out += '\\';
                ++i;
            }
            continue;
        }
        flush();
        out += c;
        ++i;
    }
    flush();
    return CString(std::move(out));
}

CString VariantToString(const VARIANT& var)
{
    VARIANT copy;
    VariantInit(&copy);
    HRESULT hr = VariantCopy(&copy, &var);
    if (FAILED(hr))
        throw _com_error(hr);
    // The type is changed in place, which is why it works on a copy: the caller's value keeps its
    // type.
    hr = VariantChangeType(&copy, &copy, 0, VT_BSTR);
    if (FAILED(hr))
    {
        // The copy may own a string or an object, so it is released before the exception leaves.
        VariantClear(&copy);
        throw _com_error(hr);
    }
    // A null BSTR is a valid empty string, and SysStringLen gives 0 for it. The text must be built
    // before VariantClear frees the BSTR.
    const CString text(pelvar::Utf16ToGbk(
        std::u16string_view(copy.bstrVal ? copy.bstrVal : u"", SysStringLen(copy.bstrVal))));
    VariantClear(&copy);
    return text;
}

int LoadXmlResource(HMODULE hModule, UINT nResourceId, char** ppBuffer)
{
    if (!ppBuffer)
        return -1;
    *ppBuffer = nullptr;
    HRSRC hRes = ::FindResource(hModule, MAKEINTRESOURCE(nResourceId), "XML");
    if (!hRes)
        return -1;
    HGLOBAL hData = ::LoadResource(hModule, hRes);
    const void* pData = hData ? ::LockResource(hData) : nullptr;
    if (!pData)
        return -1;
    DWORD nSize = ::SizeofResource(hModule, hRes);
    // Resource data carries no terminator of its own, so one extra byte is allocated for it.
    char* pBuffer = new char[nSize + 1];
    std::memcpy(pBuffer, pData, nSize);
    pBuffer[nSize] = 0;
    *ppBuffer = pBuffer;
    return static_cast<int>(nSize);
}
