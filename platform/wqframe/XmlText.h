#pragma once
// The one way XML text held in memory reaches TinyXML. TinyXML reads a few bytes past the
// terminator in some cases (a character reference or a multi-byte UTF-8 sequence cut by the
// end of the text) and descends one call per element level, both in parsing and in freeing the
// document. ParseXmlText refuses text nested deeper than kMaxXmlDepth and hands the parser a
// copy followed by zeros, so that any bytes at all end in a document or an error.
#include <string_view>

#include <tinyxml.h>

namespace wqframe
{

constexpr int kMaxXmlDepth = 256;

// Whether the element nesting of the text goes deeper than nLimit. Comments, CDATA sections,
// declarations and other "<!" or "<?" markup are skipped as the parser skips them; quoted
// attribute values may hold '>'; an empty element ("<a/>") adds no level.
bool XmlNestsDeeperThan(std::string_view text, int nLimit);

// Parses the text (up to its first zero byte, as TinyXML does) into the document; false when
// it does not parse or nests too deep (the document then holds an error).
bool ParseXmlText(TiXmlDocument& document, std::string_view text,
                  TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);

} // namespace wqframe
