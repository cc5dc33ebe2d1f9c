/*
 * Keeps TinyXML's recursion and its reads past the terminator within bounds for text held in
 * memory. A single forward scan, which needs only a counter and no recursion, measures the element
 * nesting first; text that passes is copied into a zero-padded buffer and parsed from there. The
 * order matters, because the parser itself would already descend into text that is too deep.
 */
#include "platform/wqframe/XmlText.h"

#include <algorithm>
#include <string>

namespace wqframe
{

bool XmlNestsDeeperThan(std::string_view text, int nLimit)
{
    // Gives the index just after the terminator, or the text's size when there is none, so
    // unfinished markup ends the scan.
    auto skipPast = [&](size_t from, std::string_view end)
    {
        const size_t at = text.find(end, from);
        return at == std::string_view::npos ? text.size() : at + end.size();
    };
    int depth = 0;
    size_t i = 0;
    while ((i = text.find('<', i)) != std::string_view::npos)
    {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with("<!--"))
            i = skipPast(i + 4, "-->");
        else if (rest.starts_with("<![CDATA["))
            i = skipPast(i + 9, "]]>");
        else if (rest.starts_with("<?"))
            i = skipPast(i + 2, "?>");
        else if (rest.starts_with("<!"))
            i = skipPast(i + 2, ">");
        else if (rest.starts_with("</"))
        {
            // Held at zero, so that surplus closing tags cannot offset openings that follow them.
            depth = std::max(0, depth - 1);
            i = skipPast(i + 2, ">");
        }
        else
        {
            // An opening tag: up to its '>' outside quotes.
            char quote = 0;
            size_t j = i + 1;
            for (; j < text.size(); ++j)
            {
                const char c = text[j];
                if (quote != 0)
                    quote = c == quote ? 0 : quote;
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    break;
            }
            const bool bEmpty = j < text.size() && text[j - 1] == '/';
            // With nLimit 1, "<a><b>" reaches depth 2 and returns true, while "<a><b/>" stays at
            // 1. A tag without its '>' counts as a level.
            if (!bEmpty && ++depth > nLimit)
                return true;
            i = j < text.size() ? j + 1 : text.size();
        }
    }
    return false;
}

bool ParseXmlText(TiXmlDocument& document, std::string_view text, TiXmlEncoding encoding)
{
    const size_t end = text.find('\0');
    if (end != std::string_view::npos)
        text = text.substr(0, end);
    if (XmlNestsDeeperThan(text, kMaxXmlDepth))
    {
        document.Clear();
        document.SetError(TiXmlBase::TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, encoding);
        return false;
    }
    // The longest step TinyXML takes past a terminator is one UTF-8 sequence (4 bytes) or an
    // unfinished reference; zeros after the text keep every such read inside the buffer.
    std::string padded;
    padded.reserve(text.size() + 64);
    padded.assign(text);
    padded.append(64, '\0');
    document.Parse(padded.c_str(), nullptr, encoding);
    return !document.Error();
}

} // namespace wqframe
