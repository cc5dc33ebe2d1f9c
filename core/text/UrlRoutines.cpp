/*
 * Percent-encodes text byte by byte and adds a changing parameter to URLs. The three encoders
 * share Encode and differ only in the bytes they keep and in what a blank becomes.
 */
#include "core/text/UrlRoutines.h"

#include "platform/win/kernel/Time.h"

#include <cstring>

namespace
{

bool IsAsciiAlnum(BYTE b)
{
    return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

template <class Keep> CString Encode(const CString& text, const char* blank, Keep keep)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(static_cast<size_t>(text.GetLength()) * 3);
    for (const char c : text.View())
    {
        const BYTE b = static_cast<BYTE>(c);
        // The keep test comes first, so blank matters only for a space it rejects; with a null
        // blank the space ends up as "%20".
        if (keep(b))
            out += c;
        else if (b == ' ' && blank != nullptr)
            out += blank;
        else
        {
            // High half first: byte 0xB0 becomes "%b0".
            out += '%';
            out += hex[b >> 4];
            out += hex[b & 0x0F];
        }
    }
    return CString(std::move(out));
}

} // namespace

CString UrlEncode(const CString& strText)
{
    // strchr also finds the terminating zero, so a zero byte has to be ruled out before the call.
    return Encode(strText, "%20",
                  [](BYTE b) { return IsAsciiAlnum(b) || (b != 0 && std::strchr("!'()*-.", b)); });
}

CString UrlEncodeForm(const CString& strText)
{
    return Encode(strText, "+",
                  [](BYTE b) { return IsAsciiAlnum(b) || (b != 0 && std::strchr("-.!~*'()", b)); });
}

CString EscapeUrl(const CString& strText)
{
    // '%' lies in the kept range, so escapes already in the text pass through unchanged.
    return Encode(strText, nullptr, [](BYTE b) { return b >= '!' && b <= '~'; });
}

CString AddTimeStampParam(const CString& strUrl)
{
    if (strUrl.IsEmpty())
        return CString();
    const DWORD ticks = ::GetTickCount();
    CString url = strUrl;
    url += url.Find('?') < 0 ? '?' : '&';
    url.AppendFormat("time%d=%d", static_cast<int>(ticks), static_cast<int>(ticks));
    return url;
}
