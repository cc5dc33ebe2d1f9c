#include "quotes/f10/NewsBoilerplate.h"

#include <cstring>
#include <string>

namespace newsboilerplate
{

// The provider's wording of its banner and subscription lines is ours; the fixed parts (the
// stars, the dash line, "手机短信包月订制服务", the start and end of the subscription line) are
// what the sections carry.
const NewsBoilerplateMarker kMarkers[] = {
    {"★★★本资讯平台手机短信服务 个股动态随时掌握★★★", "──────────"},
    {"手机短信包月订制服务", "──────────"},
    {"手机短信订阅分享本平台证券专家最新的研究成果。订阅方式：", ""},
};

bool IsLeadByte(unsigned char c)
{
    return c >= 0x81 && c <= 0xFE;
}

// The first place at or after nFrom where the marker starts on a character boundary (a GBK
// trail byte and the next lead byte never make a match); npos when none.
size_t FindOnBoundary(const std::string& text, size_t nFrom, const char* pszMarker)
{
    const size_t nMarker = std::strlen(pszMarker);
    if (nMarker == 0)
        return std::string::npos;
    const char* pText = text.data();
    const size_t nText = text.size();
    size_t i = 0;
    while (i < nText)
    {
        if (i >= nFrom && nText - i >= nMarker && pText[i] == pszMarker[0] &&
            std::memcmp(pText + i, pszMarker, nMarker) == 0)
            return i;
        i += IsLeadByte(static_cast<unsigned char>(pText[i])) && i + 1 < nText ? 2 : 1;
    }
    return std::string::npos;
}

// Marks that close what stands before them: one never starts a line, the full line takes it.
const char* const kClosingMarks[] = {"。", "，", "、", "；", "：", "？", "！", "）", "」",
                                     "』", "》", "〉", "】", "”",  "’",  "…",  "％"};

// The length of the closing mark at text[i] (2 for a two-byte one, 1 for ASCII), 0 for none.
size_t ClosingMarkAt(const std::string& text, size_t i)
{
    const char c = text[i];
    if (c != '\0' && std::strchr(",.;:!?)]}%", c) != nullptr)
        return 1;
    if (i + 1 >= text.size() || !IsLeadByte(static_cast<unsigned char>(c)))
        return 0;
    for (const char* pszMark : kClosingMarks)
        if (pszMark[0] == c && pszMark[1] == text[i + 1])
            return 2;
    return 0;
}

} // namespace newsboilerplate

const NewsBoilerplateMarker* GetNewsBoilerplateMarkers(int& nCount)
{
    nCount = static_cast<int>(std::size(newsboilerplate::kMarkers));
    return newsboilerplate::kMarkers;
}

CString StripNewsBoilerplate(const char* pBody, int nLength, int nLineWidth, CStringArray& arLines)
{
    using namespace newsboilerplate;
    CString strLongest;
    if (pBody == nullptr || nLength <= 0)
        return strLongest;
    std::string text(pBody, static_cast<size_t>(nLength));
    // The body ends at its first zero byte, as a text does.
    if (const size_t nZero = text.find('\0'); nZero != std::string::npos)
        text.resize(nZero);

    for (const NewsBoilerplateMarker& marker : kMarkers)
    {
        const size_t nStart = FindOnBoundary(text, 0, marker.pszStart);
        if (nStart == std::string::npos)
            continue;
        const size_t nEnd = *marker.pszEnd != '\0' ? FindOnBoundary(text, nStart, marker.pszEnd)
                                                   : std::string::npos;
        if (nEnd == std::string::npos)
            text.resize(nStart);
        else
            text.erase(nStart, nEnd - nStart);
    }

    const size_t nWidth = nLineWidth > 0 ? static_cast<size_t>(nLineWidth) : 0;
    std::string line;
    line.reserve(nWidth + 8);
    auto flush = [&]()
    {
        if (line.empty())
            return;
        if (line.size() > static_cast<size_t>(strLongest.GetLength()))
            strLongest = CString(line);
        arLines.Add(CString(line));
        line.clear();
    };
    // The last byte added began a two-byte character: its trail byte joins it whatever the
    // width.
    bool bTrailDue = false;
    // The full line took a closing mark already.
    bool bMarkTaken = false;
    const size_t nText = text.size();
    for (size_t i = 0; i < nText; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r' || c == '\n')
        {
            flush();
            bMarkTaken = false;
            while (i + 1 < nText && (text[i + 1] == '\r' || text[i + 1] == '\n'))
                ++i;
            bTrailDue = false;
            continue;
        }
        if (line.size() > nWidth && !bTrailDue)
        {
            // A closing mark stays with the text it closes (once a line), so that no line
            // starts with "。" or a lone "%".
            const size_t nMark = bMarkTaken ? 0 : ClosingMarkAt(text, i);
            if (nMark == 0)
            {
                flush();
                bMarkTaken = false;
            }
            else
            {
                line.append(text, i, nMark);
                i += nMark - 1;
                bMarkTaken = true;
                continue;
            }
        }
        if (bTrailDue)
        {
            line.push_back(static_cast<char>(c));
            bTrailDue = false;
        }
        else if (c == '\t')
            line.append(4, ' ');
        else
        {
            line.push_back(static_cast<char>(c));
            bTrailDue = IsLeadByte(c);
        }
    }
    flush();
    return strLongest;
}
