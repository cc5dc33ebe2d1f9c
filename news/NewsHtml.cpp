/*
 * Turns a news item's raw body, title, source and date into HTML and puts them into a page
 * template. A body goes through two stages: a tidy-up, which decodes entities and strips some
 * markup by regular expression, and then a sanitiser, which writes a new text from listed tags and
 * attributes. Titles, sources and dates are plain text and are escaped instead. The finished
 * pieces replace placeholder marks in the template in a single pass. The only state kept between
 * calls is the set of compiled expressions, built at first use and only read afterwards.
 */
#include "news/NewsHtml.h"

#include "core/text/TextRoutines.h"

// Must stand before the include: it selects the library for 8-bit units, which the unsuffixed
// pcre2 names then refer to.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

namespace news
{

// The marks are compared with the template byte for byte, so these literals must be compiled in
// the encoding the template uses.
const char* const kNewsTitleMark = "新闻标题";
const char* const kNewsBodyMark = "下载中";
const char* const kNewsDateMark = "日期";
const char* const kNewsListMark = "内容列表";
const char* const kNewsPrevMark = "#上一篇";
const char* const kNewsNextMark = "#下一篇";

namespace
{

// An empty search text has to return early, since it would match at every position without
// advancing. The text put in is not searched again, so a run can shrink by only one step per call:
// with "\r\n\r\n" to "\r\n", four line ends become two, not one.
void ReplaceAllNewsHtml(std::string& s, std::string_view from, std::string_view to)
{
    if (from.empty() || s.find(from) == std::string::npos)
        return;
    std::string out;
    out.reserve(s.size());
    size_t pos = 0;
    for (size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size())
    {
        out.append(s, pos, hit - pos);
        out.append(to);
    }
    out.append(s, pos, std::string::npos);
    s.swap(out);
}

// The clean-up's expressions, compiled once. They work on the GBK bytes; matching is case
// sensitive (the link tags name both cases themselves).
class NewsBodyPatterns
{
public:
    // The pattern list and m_codes must have the same length, because the loop indexes the list by
    // the size of m_codes. The order counts as well: RemoveAll applies the expressions as listed.
    NewsBodyPatterns()
    {
        static const char* const kPatterns[] = {
            R"(<!--[\S\s]*?-->)",
            R"(<span[^>]*>)",
            R"(\[[^\]]+\])",
            // No empty alternative: removing an empty match changes nothing, and it would cost a
            // second match at every byte.
            R"(<[Aa][^>]*>|</[Aa]>)",
            R"(<font[^>]+>|</font>|<strong>|</strong>|<b>|</b>)",
        };
        for (size_t i = 0; i < m_codes.size(); ++i)
        {
            int nError = 0;
            PCRE2_SIZE nOffset = 0;
            // Option 0 leaves UTF mode off, so GBK bytes are matched one by one and are not
            // rejected as malformed UTF-8.
            m_codes[i] = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kPatterns[i]),
                                       PCRE2_ZERO_TERMINATED, 0, &nError, &nOffset, nullptr);
            // Compiled to machine code where the library can; the interpreter serves otherwise.
            if (m_codes[i])
                pcre2_jit_compile(m_codes[i], PCRE2_JIT_COMPLETE);
        }
    }
    ~NewsBodyPatterns()
    {
        // Entries whose expression failed to compile are null, which pcre2_code_free accepts.
        for (pcre2_code* p : m_codes)
            pcre2_code_free(p);
    }
    // The object owns the compiled codes; a copy would free them a second time.
    NewsBodyPatterns(const NewsBodyPatterns&) = delete;
    NewsBodyPatterns& operator=(const NewsBodyPatterns&) = delete;

    // Removes every match of each expression in turn; an expression that cannot be applied
    // leaves the text as it is and the rest are skipped.
    void RemoveAll(std::string& s) const
    {
        for (pcre2_code* pCode : m_codes)
            if (!pCode || !RemoveMatches(pCode, s))
                return;
    }

private:
    // Returns false on a matching error and then leaves s untouched, as the result is built in a
    // separate buffer.
    static bool RemoveMatches(pcre2_code* pCode, std::string& s)
    {
        // Nothing is put in, so the result is never longer than the text.
        std::string out(s.size() + 1, '\0');
        // In and out value: the buffer's capacity going in, with room for the terminating zero
        // (hence the extra byte), and the result's length without that zero coming out.
        PCRE2_SIZE nOut = out.size();
        const int rc = pcre2_substitute(pCode, reinterpret_cast<PCRE2_SPTR>(s.data()), s.size(), 0,
                                        PCRE2_SUBSTITUTE_GLOBAL, nullptr, nullptr,
                                        reinterpret_cast<PCRE2_SPTR>(""), 0,
                                        reinterpret_cast<PCRE2_UCHAR*>(out.data()), &nOut);
        // Zero means no match and is not a failure; out then holds an unchanged copy of the text.
        if (rc < 0)
            return false;
        out.resize(nOut);
        s.swap(out);
        return true;
    }

    std::array<pcre2_code*, 5> m_codes{};
};

// Built by the first call, and only once even if several threads enter together. Callers can share
// it because matching keeps no state in the compiled codes.
const NewsBodyPatterns& GetNewsBodyPatterns()
{
    static const NewsBodyPatterns patterns;
    return patterns;
}

// ---- the sanitiser ----

bool IsNewsTagChar(char c)
{
    // The cast is needed because GBK bytes are negative as plain char, and the character functions
    // are undefined for such values.
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

std::string LowerNewsText(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool IsOneOfNews(const std::string& name, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* p) { return name == p; });
}

// Tags whose content goes with them.
bool DropsNewsContent(const std::string& name)
{
    // Expects a lower-case name, as do the other lists. A tag in neither this list nor the allowed
    // one loses only the tag itself: "<a>text</a>" leaves "text".
    return IsOneOfNews(name, {"script", "style", "iframe", "frame", "frameset", "object", "embed",
                              "applet", "noscript", "noembed", "noframes", "textarea", "xmp",
                              "template", "title", "svg", "math", "select", "head"});
}

bool IsAllowedNewsTag(const std::string& name)
{
    return IsOneOfNews(
        name, {"p",  "br",  "div",     "span",  "b",        "strong", "i",          "em",    "u",
               "s",  "sub", "sup",     "small", "big",      "center", "blockquote", "pre",   "code",
               "hr", "h1",  "h2",      "h3",    "h4",       "h5",     "h6",         "ul",    "ol",
               "li", "dl",  "dt",      "dd",    "table",    "thead",  "tbody",      "tfoot", "tr",
               "td", "th",  "caption", "col",   "colgroup", "img"});
}

bool IsAllowedNewsAttribute(const std::string& tag, const std::string& name)
{
    // The tag matters only for these two names; the rest are allowed on every kept tag. Whatever
    // is not listed, such as style, href or the on... handlers, is dropped.
    if (name == "src" || name == "alt")
        return tag == "img";
    return IsOneOfNews(name, {"align", "valign", "width", "height", "colspan", "rowspan", "border",
                              "cellpadding", "cellspacing", "class", "title"});
}

// An image address is kept only when it is a web address: no script, data or file address.
bool IsSafeNewsSource(std::string_view value)
{
    size_t i = 0;
    while (i < value.size() && std::isspace(static_cast<unsigned char>(value[i])))
        ++i;
    const std::string head = LowerNewsText(value.substr(i, 8));
    return head.rfind("http://", 0) == 0 || head.rfind("https://", 0) == 0;
}

// Quotes are escaped because the value is always written between double quotes, while its source
// may have used single ones: alt='a"b' becomes alt="a&quot;b". An ampersand passes unchanged, so
// entities already in the value are not escaped twice.
void AppendNewsAttributeValue(std::string& out, std::string_view value)
{
    for (char c : value)
    {
        if (c == '"')
            out += "&quot;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
}

// The end of a tag that starts at s[begin] == '<': the index of its '>' outside quotes, or
// npos.
size_t FindNewsTagEnd(const std::string& s, size_t begin)
{
    // Holds the open quote character, or 0 outside quotes. In <img alt="a>b"> the '>' at index 11
    // is inside quotes and is passed over, and 14 is returned. A quote that is never closed gives
    // npos.
    char quote = 0;
    for (size_t i = begin + 1; i < s.size(); ++i)
    {
        const char c = s[i];
        if (quote)
        {
            if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
            quote = c;
        else if (c == '>')
            return i;
    }
    return std::string::npos;
}

// The kept form of an allowed opening tag: its name and the allowed attributes, re-quoted.
std::string RebuildNewsTag(const std::string& name, std::string_view inner)
{
    // Nothing of the source tag is copied as it stands; each attribute is read, judged and written
    // anew. For "img" with the inner text " WIDTH=5 onclick='x'/" the result is <img width="5">.
    std::string out = "<" + name;
    size_t i = 0;
    while (i < inner.size())
    {
        while (i < inner.size() &&
               (std::isspace(static_cast<unsigned char>(inner[i])) || inner[i] == '/'))
            ++i;
        const size_t nameBegin = i;
        while (i < inner.size() && !std::isspace(static_cast<unsigned char>(inner[i])) &&
               inner[i] != '=' && inner[i] != '/')
            ++i;
        const std::string attr = LowerNewsText(inner.substr(nameBegin, i - nameBegin));
        while (i < inner.size() && std::isspace(static_cast<unsigned char>(inner[i])))
            ++i;
        std::string_view value;
        bool bHasValue = false;
        if (i < inner.size() && inner[i] == '=')
        {
            ++i;
            while (i < inner.size() && std::isspace(static_cast<unsigned char>(inner[i])))
                ++i;
            bHasValue = true;
            if (i < inner.size() && (inner[i] == '"' || inner[i] == '\''))
            {
                const char quote = inner[i++];
                const size_t end = inner.find(quote, i);
                // Without a closing quote the value runs to the end of the tag's text.
                const size_t stop = end == std::string_view::npos ? inner.size() : end;
                value = inner.substr(i, stop - i);
                i = stop == inner.size() ? stop : stop + 1;
            }
            else
            {
                const size_t begin = i;
                // Only white space ends an unquoted value, so the slashes of an address stay in
                // it, whereas a slash ends an attribute name.
                while (i < inner.size() && !std::isspace(static_cast<unsigned char>(inner[i])))
                    ++i;
                value = inner.substr(begin, i - begin);
            }
        }
        // Judged only after the value has been read, so that the inside of a refused value, as in
        // onclick="width=5", is not taken for further attributes. The name is empty after trailing
        // blanks or before a stray '='.
        if (attr.empty() || !IsAllowedNewsAttribute(name, attr))
            continue;
        // Only the src is left out; the img tag stays with its other attributes.
        if (attr == "src" && !IsSafeNewsSource(value))
            continue;
        out += " " + attr;
        // An attribute written without '=' is kept as a bare name.
        if (bHasValue)
        {
            out += "=\"";
            AppendNewsAttributeValue(out, value);
            out += '"';
        }
    }
    out += '>';
    return out;
}

// Where the content of a dropped element ends: past its closing tag, or the text's end.
size_t SkipNewsElementContent(const std::string& s, size_t from, const std::string& name)
{
    const std::string close = "</" + name;
    // Starts just past the opening tag. Nested elements of the same name are not counted: the
    // first closing tag ends the skip, and the caller goes on filtering from there.
    for (size_t i = from; (i = s.find('<', i)) != std::string::npos; ++i)
    {
        // The character after the name must not continue it, so "</scripts>" does not close a
        // script element.
        if (i + close.size() <= s.size() && LowerNewsText(s.substr(i, close.size())) == close &&
            (i + close.size() == s.size() || !IsNewsTagChar(s[i + close.size()])))
        {
            const size_t end = s.find('>', i);
            return end == std::string::npos ? s.size() : end + 1;
        }
    }
    return s.size();
}

} // namespace

// The result is not ready for display: decoding can turn escaped text into real tags, which
// SanitizeNewsHtml has to filter afterwards.
CString TidyNewsBody(const CString& strBody)
{
    std::string s(static_cast<LPCTSTR>(strBody), static_cast<size_t>(strBody.GetLength()));
    // Blank lines are folded before line ends become paragraph breaks, or each would give an empty
    // paragraph: "a\r\n\r\nb" becomes "a\r\nb", then "a</p><p>b".
    ReplaceAllNewsHtml(s, "\r\n\r\n", "\r\n");
    ReplaceAllNewsHtml(s, "\r\n", "</p><p>");
    // Mends the doubling left where the source had its own paragraphs: "</p>\r\n<p>" has just
    // become "</p></p><p><p>".
    ReplaceAllNewsHtml(s, "</p></p><p><p>", "</p><p>");
    // Decoded ahead of the other entities, so text escaped twice is resolved fully: "&amp;lt;"
    // becomes "&lt;" here and "<" in the next step.
    ReplaceAllNewsHtml(s, "&amp;", "&");
    ReplaceAllNewsHtml(s, "&lt;", "<");
    ReplaceAllNewsHtml(s, "&gt;", ">");
    ReplaceAllNewsHtml(s, "&quot;", "\"");
    ReplaceAllNewsHtml(s, "&nbsp;", " ");
    // Two passes take a run of four down to one: the first three become one, and the two then left
    // become one.
    ReplaceAllNewsHtml(s, "<BR><BR><BR>", "<BR>");
    ReplaceAllNewsHtml(s, "<BR><BR>", "<BR>");
    // Runs after decoding, so that tags which arrived as entities are removed too.
    GetNewsBodyPatterns().RemoveAll(s);
    // Gives the paragraph breaks put in above their outer pair: "a</p><p>b" becomes
    // "<p>a</p><p>b</p>". An empty body becomes "<p></p>".
    if (s.rfind("<p", 0) != 0 && s.rfind("<P", 0) != 0)
        s = "<p>" + s + "</p>";
    return CString(s.c_str(), static_cast<int>(s.size()));
}

CString SanitizeNewsHtml(const CString& strHtml)
{
    const std::string s(static_cast<LPCTSTR>(strHtml), static_cast<size_t>(strHtml.GetLength()));
    std::string out;
    out.reserve(s.size() + s.size() / 8);
    size_t i = 0;
    while (i < s.size())
    {
        // Scanning byte by byte cannot split a GBK character: second bytes start at 0x40, above
        // the codes of '<', '>', '/' and the quotes.
        const char c = s[i];
        if (c == '>')
        {
            out += "&gt;";
            ++i;
            continue;
        }
        if (c != '<')
        {
            out += c;
            ++i;
            continue;
        }
        const char next = i + 1 < s.size() ? s[i + 1] : '\0';
        const bool bClosing = next == '/';
        const bool bMarkup = next == '!' || next == '?';
        // A tag needs a letter right after "<" or "</", so "a < b" and "x<5" remain text. The zero
        // used past the end is no letter, which makes a final '<' text as well.
        if (!bMarkup && !std::isalpha(static_cast<unsigned char>(
                            bClosing ? (i + 2 < s.size() ? s[i + 2] : '\0') : next)))
        {
            out += "&lt;"; // no tag: a less-than sign of the text
            ++i;
            continue;
        }
        // Has to come before the search for the tag's end, because a comment may contain '>' or a
        // lone quote. A comment never closed takes the rest of the text with it.
        if (s.compare(i, 4, "<!--") == 0)
        {
            const size_t end = s.find("-->", i + 4);
            i = end == std::string::npos ? s.size() : end + 3;
            continue;
        }
        const size_t end = FindNewsTagEnd(s, i);
        if (end == std::string::npos)
        {
            // An opening never closed: shown as text, never read as a tag.
            out += "&lt;";
            // Only the '<' is consumed; what follows is scanned again and may still contain tags.
            ++i;
            continue;
        }
        if (bMarkup)
        {
            i = end + 1;
            continue;
        }
        size_t nameBegin = i + (bClosing ? 2 : 1);
        size_t nameEnd = nameBegin;
        // The name stops at the first character that is no letter or digit, so "<o:p>" reads as
        // "o", which is not allowed, and only the tag disappears.
        while (nameEnd < end && IsNewsTagChar(s[nameEnd]))
            ++nameEnd;
        const std::string name =
            LowerNewsText(std::string_view(s).substr(nameBegin, nameEnd - nameBegin));
        // Moves past the tag before it is judged, so each continue below drops it.
        i = end + 1;
        if (DropsNewsContent(name))
        {
            // A closing tag on its own has no content to skip; skipping from it would swallow the
            // text that follows.
            if (!bClosing)
                i = SkipNewsElementContent(s, i, name);
            continue;
        }
        if (!IsAllowedNewsTag(name))
            continue;
        // Opening and closing tags are judged separately and not paired, so unbalanced markup in
        // the source stays unbalanced.
        if (bClosing)
            out += "</" + name + ">";
        else
            out += RebuildNewsTag(name, std::string_view(s).substr(nameEnd, end - nameEnd));
    }
    return CString(out.c_str(), static_cast<int>(out.size()));
}

// The order must not be swapped: "&lt;script&gt;" becomes a tag only in the tidy-up, and the
// sanitiser must still see it. Plain signs survive both: "a &lt; b" is decoded to "a < b" and
// leaves as "<p>a &lt; b</p>".
CString CleanNewsBody(const CString& strBody)
{
    return SanitizeNewsHtml(TidyNewsBody(strBody));
}

// For plain text only, and to be applied once: a second call would turn "&lt;" into "&amp;lt;".
// Single quotes are left alone, so the result suits text and double-quoted attributes.
CString EscapeNewsHtml(const CString& strText)
{
    std::string out;
    const int n = strText.GetLength();
    out.reserve(static_cast<size_t>(n) + 16);
    for (int i = 0; i < n; ++i)
    {
        const char c = strText[i];
        switch (c)
        {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return CString(out.c_str(), static_cast<int>(out.size()));
}

// Cuts differently from GetNewsListDate: for type 101 a 19-character date-time gives 10 characters
// here and 16 in the list. Shorter strings come back whole.
CString GetNewsArticleDate(const CNewsTitle& title)
{
    switch (title.m_nType)
    {
    case 101:
    case 102:
    case 803:
    case 806:
    case 900:
        return title.m_strDateTime.Left(10);
    default:
        return title.m_strDateTime.GetLength() < 16 ? title.m_strDateTime
                                                    : title.m_strDateTime.Left(16);
    }
}

CString GetNewsListDate(const CNewsTitle& title)
{
    if (title.m_nType == 101)
        return title.m_strDateTime.Left(16);
    if (title.m_nType == 102)
        return title.m_strDateTime.Left(10);
    return title.m_strDateTime;
}

namespace
{

// Holds pointers only; the texts must outlive the call that fills the template.
struct NewsPlaceholder
{
    const char* mark;
    const CString* text;
};

// One pass over the template: a placeholder is looked for at each character of the template
// only, never in a text already put in.
CString FillNewsPlaceholders(const CString& strTemplate,
                             std::initializer_list<NewsPlaceholder> places)
{
    const std::string_view t(static_cast<LPCTSTR>(strTemplate),
                             static_cast<size_t>(strTemplate.GetLength()));
    std::string out;
    out.reserve(t.size() * 2);
    size_t i = 0;
    while (i < t.size())
    {
        bool bReplaced = false;
        // The first mark that fits wins, so a mark that begins another would have to come after
        // it. Near the template's end compare takes only the bytes left, which then differ from
        // the longer mark.
        for (const NewsPlaceholder& p : places)
        {
            const size_t n = std::strlen(p.mark);
            if (t.compare(i, n, p.mark) == 0)
            {
                out.append(static_cast<LPCTSTR>(*p.text), static_cast<size_t>(p.text->GetLength()));
                i += n;
                bReplaced = true;
                break;
            }
        }
        if (bReplaced)
            continue;
        // A two-byte character is copied whole, so that no placeholder is found across two.
        const size_t step = static_cast<unsigned char>(t[i]) >= 0x81 && i + 1 < t.size() ? 2 : 1;
        out.append(t.substr(i, step));
        i += step;
    }
    return CString(out.c_str(), static_cast<int>(out.size()));
}

} // namespace

// Title, source and date are taken as plain text and escaped here. strBodyHtml goes in as it is,
// so it must already be finished HTML, such as the result of CleanNewsBody.
CString FillNewsTemplate(const CString& strTemplate, const CString& strSource,
                         const CString& strTitle, const CString& strDate,
                         const CString& strBodyHtml)
{
    CString strCutTitle = strTitle;
    const CString strTitleHtml = EscapeNewsHtml(TrimHalfDbcsChar(strCutTitle));
    CString strDateHtml;
    // The parts are escaped one by one before joining; escaping the joined line would show the
    // "&nbsp;" literally.
    if (!strSource.IsEmpty())
        strDateHtml = CString("来源：") + EscapeNewsHtml(strSource) + "&nbsp;&nbsp;" +
                      EscapeNewsHtml(strDate);
    else
        strDateHtml = EscapeNewsHtml(strDate);
    return FillNewsPlaceholders(strTemplate, {{kNewsTitleMark, &strTitleHtml},
                                              {kNewsBodyMark, &strBodyHtml},
                                              {kNewsDateMark, &strDateHtml}});
}

// Each link passes its zero-based index in arTitles to the host, which must look it up in a list
// of the same order.
CString MakeNewsListLines(const CSortArray<CNewsTitle>& arTitles)
{
    CString strLines;
    for (int i = 0; i < arTitles.GetSize(); ++i)
    {
        CString strTitle = arTitles[i].m_strTitle;
        CString strLine;
        // Titles and dates enter as arguments, so a percent sign in them is not read as a format.
        // The temporary strings live until the call ends, which keeps their pointers valid.
        strLine.Format("<a href=\"javascript:window.external.OnJSCallListClick(%d)\"><span "
                       "class=\"t\">%s</span>%s</a> \r\n",
                       i, static_cast<LPCTSTR>(EscapeNewsHtml(GetNewsListDate(arTitles[i]))),
                       static_cast<LPCTSTR>(EscapeNewsHtml(TrimHalfDbcsChar(strTitle))));
        strLines += strLine;
    }
    return strLines;
}

// strLines is inserted without escaping; MakeNewsListLines has already escaped the texts inside
// its markup.
CString FillNewsListTemplate(const CString& strTemplate, const CString& strLines)
{
    return FillNewsPlaceholders(strTemplate, {{kNewsListMark, &strLines}});
}

} // namespace news
