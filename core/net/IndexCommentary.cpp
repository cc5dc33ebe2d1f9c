#include "core/net/IndexCommentary.h"

#include "core/text/JsonRoutines.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace indexcommentary
{

namespace
{

// The tags the cleaner takes out, in this order.
constexpr const char* kCleanTags[] = {
    "html", "head", "title", "body", "form",  "div",    "ul",       "li",    "br",   "h1",
    "h2",   "h3",   "h4",    "h5",   "h6",    "strong", "a",        "b",     "p",    "u",
    "i",    "meta", "link",  "img",  "input", "span",   "textarea", "label", "font",
};

std::string UpperAscii(std::string_view s)
{
    std::string out(s);
    for (char& ch : out)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    return out;
}

// Every span from a start marker to the next end marker after it goes, both markers included.
// A start marker without a later end marker leaves the rest as it is.
void RemoveSpans(std::string& text, std::string_view start, std::string_view end)
{
    if (text.empty())
        return;
    std::string out;
    size_t pos = 0;
    for (;;)
    {
        const size_t i = text.find(start, pos);
        if (i == std::string::npos)
            break;
        const size_t j = text.find(end, i + start.size());
        if (j == std::string::npos)
            break;
        out.append(text, pos, i - pos);
        pos = j + end.size();
    }
    if (pos == 0)
        return;
    out.append(text, pos, std::string::npos);
    text.swap(out);
}

void RemoveAll(std::string& text, std::string_view marker)
{
    if (text.empty())
        return;
    std::string out;
    size_t pos = 0;
    for (size_t i; (i = text.find(marker, pos)) != std::string::npos; pos = i + marker.size())
        out.append(text, pos, i - pos);
    if (pos == 0)
        return;
    out.append(text, pos, std::string::npos);
    text.swap(out);
}

// A removal with its markers as given, then again in upper case when that makes a difference.
void RemoveSpansBothCases(std::string& text, std::string_view start, std::string_view end)
{
    RemoveSpans(text, start, end);
    const std::string upperStart = UpperAscii(start), upperEnd = UpperAscii(end);
    if (upperStart != start || upperEnd != end)
        RemoveSpans(text, upperStart, upperEnd);
}

void RemoveAllBothCases(std::string& text, std::string_view marker)
{
    RemoveAll(text, marker);
    const std::string upper = UpperAscii(marker);
    if (upper != marker)
        RemoveAll(text, upper);
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to)
{
    std::string out;
    size_t pos = 0;
    for (size_t i; (i = text.find(from, pos)) != std::string::npos; pos = i + from.size())
    {
        out.append(text, pos, i - pos);
        out.append(to);
    }
    if (pos == 0)
        return;
    out.append(text, pos, std::string::npos);
    text.swap(out);
}

// Tabs become four blanks and full-width blanks two, walking the text by characters: a
// full-width blank's bytes A1 A1 may also be the second byte of one character and the first of
// the next, which must stay.
void WidenBlanks(std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0x81 && b <= 0xFE && i + 1 < text.size())
        {
            if (b == 0xA1 && static_cast<unsigned char>(text[i + 1]) == 0xA1)
                out.append("  ");
            else
                out.append(text, i, 2);
            ++i;
        }
        else if (b == '\t')
            out.append("    ");
        else
            out.push_back(static_cast<char>(b));
    }
    text.swap(out);
}

// Lines of blanks only lose their blanks; the line breaks stay.
void EmptyBlankLines(std::string& text)
{
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    for (;;)
    {
        const size_t eol = text.find("\r\n", pos);
        const size_t end = eol == std::string::npos ? text.size() : eol;
        if (text.find_first_not_of(' ', pos) < end)
            out.append(text, pos, end - pos);
        if (eol == std::string::npos)
            break;
        out.append("\r\n");
        pos = eol + 2;
    }
    text.swap(out);
}

// Runs of line breaks become one.
void FoldLineBreaks(std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();)
    {
        if (text.compare(i, 2, "\r\n") == 0 && out.size() >= 2 &&
            out.compare(out.size() - 2, 2, "\r\n") == 0)
        {
            i += 2;
            continue;
        }
        out.push_back(text[i]);
        ++i;
    }
    text.swap(out);
}

void ReadDateKey(const CString& strDate, long long& llDay, long long& llTime)
{
    llDay = llTime = 0;
    if (strDate.IsEmpty())
        return;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    std::sscanf(strDate.GetString(), "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
    llDay = y * 10000LL + mo * 100LL + d;
    llTime = h * 10000LL + mi * 100LL + s;
}

// The first element of an answer; null when the answer is no array or an empty one.
const Json::Value& FirstElement(const Json::Value& root)
{
    static const Json::Value s_null;
    return root.isArray() && root.size() > 0 ? root[0u] : s_null;
}

} // namespace

CString ReadAnswerDate(const CString& strAnswer)
{
    CString strDate;
    Json::Value root;
    if (strAnswer.IsEmpty() || !ParseJson(strAnswer, root))
        return strDate;
    GetJsonString("CDate", strDate, FirstElement(root));
    return strDate;
}

bool ChoosesMorning(const CString& strMorningAnswer, const CString& strMorningDate,
                    const CString& strClosingAnswer, const CString& strClosingDate)
{
    long long llDay0 = 0, llTime0 = 0, llDay1 = 0, llTime1 = 0;
    ReadDateKey(strMorningDate, llDay0, llTime0);
    ReadDateKey(strClosingDate, llDay1, llTime1);
    const bool bMorningOlder = llDay0 < llDay1 || (llDay0 == llDay1 && llTime0 < llTime1);
    if (bMorningOlder)
        return strClosingAnswer.IsEmpty() && !strMorningAnswer.IsEmpty();
    return !strMorningAnswer.IsEmpty() || strClosingAnswer.IsEmpty();
}

CString ShortDate(const CString& strDate, int nYear)
{
    CString strYear;
    strYear.Format("%04d-", nYear);
    CString strShort = strDate;
    if (strShort.Replace(strYear, "") > 0)
    {
        strShort.Trim();
        if (strShort.GetLength() == 4)
            strShort.Insert(2, '-');
    }
    return strShort;
}

CString CleanHtml(const CString& strHtml)
{
    std::string text(strHtml.GetString(), static_cast<size_t>(strHtml.GetLength()));
    RemoveSpansBothCases(text, "<!", ">");
    RemoveSpansBothCases(text, "<script ", "</script>");
    RemoveSpansBothCases(text, "<style ", "</style>");
    ReplaceAll(text, "&nbsp;", " ");
    for (const char* pszTag : kCleanTags)
    {
        const std::string tag(pszTag);
        RemoveSpansBothCases(text, "<" + tag + " ", ">");
        RemoveAllBothCases(text, "<" + tag + ">");
        RemoveAllBothCases(text, "</" + tag + ">");
    }
    WidenBlanks(text);
    EmptyBlankLines(text);
    FoldLineBreaks(text);
    return CString(text.data(), static_cast<int>(text.size()));
}

CString ArticleHtml(const CString& strBody)
{
    // The text came from the web: what the cleaner left of markup is shown, never run. The
    // three characters are escaped byte by byte: they are single bytes below 0x40, never a
    // byte of a sound GBK character, and a damaged character before one (a lead byte alone)
    // must not hide it, as a search by characters would.
    std::string escaped;
    escaped.reserve(static_cast<size_t>(strBody.GetLength()));
    for (const char ch :
         std::string_view(strBody.GetString(), static_cast<size_t>(strBody.GetLength())))
    {
        if (ch == '&')
            escaped += "&amp;";
        else if (ch == '<')
            escaped += "&lt;";
        else if (ch == '>')
            escaped += "&gt;";
        else
            escaped += ch;
    }
    CString strHtml = "<p>" + CString(escaped.data(), static_cast<int>(escaped.size())) + "</p>";
    strHtml.Replace("\r\n", "</p><p>");
    strHtml.Replace("<p>　　", "<p>");
    return strHtml;
}

bool ReadCommentary(const CString& strAnswer, int nYear, Commentary& out)
{
    Json::Value root;
    if (!ParseJson(strAnswer, root))
        return false;
    const Json::Value& item = FirstElement(root);
    CString strDate, strTitle, strBody;
    GetJsonString("CDate", strDate, item);
    GetJsonString("Title1", strTitle, item);
    GetJsonString("Content", strBody, item);
    out.strDate = ShortDate(strDate, nYear);
    out.strTitle = strTitle;
    out.strBody = CleanHtml(strBody);
    return true;
}

} // namespace indexcommentary
