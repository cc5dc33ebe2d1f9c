#include "platform/wqframe/XmlText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

// The text in a heap block of exactly its size, with no terminator after it: a parser that
// reads past the end is caught by the address sanitizer.
std::unique_ptr<char[]> XmlTextExactCopy(const std::string& text)
{
    auto block = std::make_unique<char[]>(text.size());
    text.copy(block.get(), text.size());
    return block;
}

} // namespace

// Texts cut inside a multi-byte sequence or a reference, in every encoding the callers use:
// each ends in a document or an error, never in a read past the text.
TEST(XmlText, CutTextsParseSafely)
{
    const struct
    {
        const char* what;
        std::string text;
        bool parses;
    } cases[] = {
        {"whole", "<a b=\"\xE6\xB5\xA6\">\xE5\x8F\x91</a>", true},
        {"utf-8 cut in an attribute", "<a b=\"x\xF0", false},
        {"utf-8 lead byte alone in an attribute", "<a b=\"\xE6", false},
        {"utf-8 cut in element text", "<a>\xF0\x9F", false},
        {"utf-8 cut in a name", "<a\xF0", false},
        {"reference cut at the end", "<a>&#x4", false},
        {"entity cut at the end", "<a b=\"&am", false},
        {"declaration without encoding", "<?xml version=\"1.0\"?><a b=\"\xC3", false},
        {"zero inside", std::string("<a/>\0<b", 7), true},
    };
    for (TiXmlEncoding encoding :
         {TIXML_DEFAULT_ENCODING, TIXML_ENCODING_UTF8, TIXML_ENCODING_LEGACY})
    {
        for (const auto& c : cases)
        {
            auto block = XmlTextExactCopy(c.text);
            TiXmlDocument document;
            const bool parsed = wqframe::ParseXmlText(
                document, std::string_view(block.get(), c.text.size()), encoding);
            EXPECT_EQ(c.parses, parsed) << c.what << " " << encoding;
            EXPECT_EQ(!parsed, document.Error()) << c.what << " " << encoding;
        }
    }
}

TEST(XmlText, DeepNestingIsRefusedBeforeParsing)
{
    auto nested = [](int levels)
    {
        std::string s;
        for (int i = 0; i < levels; ++i)
            s += "<a x='>'>";
        for (int i = 0; i < levels; ++i)
            s += "</a>";
        return s;
    };
    TiXmlDocument atLimit;
    EXPECT_TRUE(wqframe::ParseXmlText(atLimit, nested(wqframe::kMaxXmlDepth)));
    TiXmlDocument tooDeep;
    EXPECT_FALSE(wqframe::ParseXmlText(tooDeep, nested(200000)));
    EXPECT_TRUE(tooDeep.Error());
    EXPECT_EQ(nullptr, tooDeep.RootElement());
    // empty elements, comments and CDATA add no level
    std::string flat = "<r>";
    for (int i = 0; i < 1000; ++i)
        flat += "<e/><!-- <x> --><![CDATA[<y>]]>";
    flat += "</r>";
    TiXmlDocument wide;
    EXPECT_TRUE(wqframe::ParseXmlText(wide, flat));
}
