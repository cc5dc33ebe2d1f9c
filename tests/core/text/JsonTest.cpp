/*
 * Holds two JSON layers to their contracts: the jsoncpp one (ParseJson, the GetJson getters,
 * JsonToString), which reports trouble through its return value, and the ordered document one
 * (ParseJsonDocument, the GetElement getters, json::Reader and json::Writer), which throws. Parsed
 * turns a literal into a jsoncpp value for the getters, while ThrownText turns whatever a call
 * throws into a string, so that a table can hold the expected failure beside the call. Expected
 * Chinese texts are plain narrow literals, so they match only while the compiler's execution
 * character set is the one the routines produce.
 */
#include "core/text/JsonRoutines.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>

namespace
{

// A failure is recorded with EXPECT because gtest's ASSERT macros need a function returning void;
// the caller then goes on with whatever the value holds.
Json::Value Parsed(const char* text)
{
    Json::Value value;
    EXPECT_TRUE(ParseJson(text, value)) << text;
    return value;
}

// Handlers are tried in the order written, so the two specific ones must stay ahead of
// json::Exception for their kind not to be lost in a general text. An exception of another type
// passes through and fails the test.
std::string ThrownText(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const json::TypeException& e)
    {
        return "kind " + std::to_string(e.GetType());
    }
    catch (const json::ParseException&)
    {
        return "parse error";
    }
    catch (const json::Exception& e)
    {
        return e.what();
    }
    return "no exception";
}

} // namespace

TEST(JsonTest, JsonCppTypedAccessIsStrict)
{
    const Json::Value object = Parsed(R"({"i":5,"r":5.0,"e":5e0,"s":"5","neg":-7,"big":4000000000,
        "huge":-30000000000,"a":[1,2],"n":null,"o":{"x":1},"t":true})");
    struct Case
    {
        // The expected values of a refused read are 0 and the empty string: the getters must
        // overwrite their output even when they return false.
        const char* name;
        bool isInt;
        int intValue;
        bool isDouble;
        double doubleValue;
        bool isString;
        bool isArray;
    };
    const Case cases[] = {
        {"i", true, 5, false, 0, false, false},
        {"r", false, 0, true, 5.0, false, false},
        {"e", false, 0, true, 5.0, false, false},
        {"s", false, 0, false, 0, true, false},
        {"neg", true, -7, false, 0, false, false},
        {"big", false, 0, false, 0, false, false},  // unsigned: not read
        {"huge", false, 0, false, 0, false, false}, // does not fit an int
        {"a", false, 0, false, 0, false, true},
        {"n", false, 0, false, 0, false, true}, // null iterates as an empty array
        {"missing", false, 0, false, 0, false, true},
        {"o", false, 0, false, 0, false, false},
        {"t", false, 0, false, 0, false, false},
        {"", false, 0, false, 0, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each output starts with a value no case expects, so one left untouched shows. For "s"
        // the int read must return false and also turn 99 into 0.
        int n = 99;
        EXPECT_EQ(c.isInt, GetJsonInt(c.name, n, object));
        EXPECT_EQ(c.intValue, n);
        double d = 99;
        EXPECT_EQ(c.isDouble, GetJsonDouble(c.name, d, object));
        EXPECT_EQ(c.doubleValue, d);
        CString s = "old";
        EXPECT_EQ(c.isString, GetJsonString(c.name, s, object));
        // The only string member in the table is "s", hence the fixed "5".
        EXPECT_EQ(c.isString ? CString("5") : CString(), s);
        // Starts non-null, so that a refused array read is seen to set the pointer to null.
        const Json::Value* array = &object;
        EXPECT_EQ(c.isArray, GetJsonArray(c.name, array, object));
        EXPECT_EQ(c.isArray, array != nullptr);
    }
    int n = 1;
    EXPECT_FALSE(GetJsonInt(nullptr, n, object));
    const Json::Value* missing = nullptr;
    // ASSERT, because the next line dereferences the pointer. A missing member gives true and an
    // empty array, so callers can loop without a special case.
    ASSERT_TRUE(GetJsonArray("missing", missing, object));
    EXPECT_EQ(0u, missing->size());
    // Members of something that is not an object are missing, never an exception.
    const Json::Value array = Parsed("[1,2]");
    EXPECT_FALSE(GetJsonInt("x", n, array));
    EXPECT_FALSE(GetJsonArray("x", missing, array));
    Json::Value notJson;
    EXPECT_FALSE(ParseJson("{\"a\":", notJson));
}

TEST(JsonTest, JsonToStringKeepsGbkAndCompactsEverything)
{
    Json::Value value;
    value["name"] = std::string("浦发 银行");
    value["list"].append(1);
    value["list"].append("a b");
    CString styled;
    ASSERT_TRUE(JsonToString(styled, value, false));
    EXPECT_GE(styled.Find("浦发 银行"), 0) << styled.GetString();
    EXPECT_GE(styled.Find('\n'), 0);

    CString compact;
    ASSERT_TRUE(JsonToString(compact, value, true));
    // The compact form drops blanks inside strings too: "a b" becomes "ab" and the name loses its
    // space. Members come in name order, list before name, although name was set first.
    EXPECT_EQ(CString("{\"list\":[1,\"ab\"],\"name\":\"浦发银行\"}"), compact);

    Json::Value back;
    // Read back from the styled text, since the compact one has already lost the blank in the
    // name.
    ASSERT_TRUE(ParseJson(styled, back));
    CString name;
    ASSERT_TRUE(GetJsonString("name", name, back));
    EXPECT_EQ(CString("浦发 银行"), name);
}

TEST(JsonTest, DocumentModelKeepsOrderAndBytes)
{
    const CString text =
        "{ \"z\" : 1, \"a\" : \"深发展\\\\A\", \"m\" : [1, 2.5, \"x\"], \"n\" : null,"
        " \"u\" : \"\\u0041\\u0062\", \"q\" : \"say \\\"hi\\\"\\n\", \"b\" : true }";
    json::Object doc;
    ParseJsonDocument(text, doc);
    ASSERT_EQ(7u, doc.Size());
    // The order of the text, neither sorted nor grouped by type.
    const char* order[] = {"z", "a", "m", "n", "u", "q", "b"};
    size_t i = 0;
    for (const auto& member : doc)
        EXPECT_EQ(order[i++], member.name);
    // Four backslashes in the C++ literal are two in the JSON text and one in the value.
    EXPECT_EQ(CString("深发展\\A"), GetElementString(1, "a", doc));
    EXPECT_EQ(CString("Ab"), GetElementString(-1, "u", doc));
    EXPECT_EQ(CString("say \"hi\"\n"), GetElementString(-1, "q", doc));
    EXPECT_EQ(3u, GetElementArray(2, "m", doc).Size());
    EXPECT_TRUE(json_cast<const json::Boolean&>(doc["b"]).Value());

    // Written and read again: the same document, GBK bytes unchanged in the text.
    std::string written;
    json::Writer::Write(doc, written);
    EXPECT_NE(std::string::npos, written.find("深发展"));
    json::Object again;
    json::Reader::Read(again, written);
    EXPECT_TRUE(again == doc);
    std::string compact;
    json::Writer::Write(doc, compact, false);
    EXPECT_EQ(std::string("{\"z\":1,\"a\":\"深发展\\\\A\",\"m\":[1,2.5,\"x\"],\"n\":null,"
                          "\"u\":\"Ab\",\"q\":\"say \\\"hi\\\"\\n\",\"b\":true}"),
              compact);
}

TEST(JsonTest, DocumentModelElementAccessThrowsFixedTexts)
{
    json::Object doc;
    ParseJsonDocument("{\"RtState\":0,\"Data\":\"abc\",\"none\":null,\"list\":[]}", doc);
    struct Case
    {
        // Held as a function so that it runs inside ThrownText's try block, not while the table is
        // being built.
        std::function<void()> call;
        const char* thrown;
    };
    // Index -1 looks the element up by name, which must then not be empty; an absent name and a
    // wrong type share one text. An index from 0 up picks by position, and a name, if given, must
    // match the element there. The range is checked before the name: with four members, index 4
    // and the unknown name "x" report the index. A null element read as a string gives the type
    // exception instead of a fixed text.
    const Case cases[] = {
        {[&] { EXPECT_EQ(0.0, GetElementNumber(-1, "RtState", doc)); }, "no exception"},
        {[&] { EXPECT_EQ(0.0, GetElementNumber(0, "RtState", doc)); }, "no exception"},
        {[&] { EXPECT_EQ(0.0, GetElementNumber(0, "", doc)); }, "no exception"},
        {[&] { EXPECT_EQ(CString("abc"), GetElementString(1, nullptr, doc)); }, "no exception"},
        {[&] { GetElementNumber(-1, "", doc); }, "Name of element is empty !"},
        {[&] { GetElementNumber(-1, nullptr, doc); }, "Name of element is empty !"},
        {[&] { GetElementNumber(-1, "Data", doc); }, "Element not found or Type not match !"},
        {[&] { GetElementNumber(-1, "nothing", doc); }, "Element not found or Type not match !"},
        {[&] { GetElementString(4, "x", doc); }, "Index out of size !"},
        {[&] { GetElementString(0, "RtState", doc); }, "Type of element not match !"},
        {[&] { GetElementString(2, "none", doc); }, "kind 5"},
        {[&] { GetElementNumber(0, "Data", doc); }, "Name of element not match !"},
        {[&] { GetElementArray(3, "list", doc); }, "no exception"},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(std::string(cases[i].thrown), ThrownText(cases[i].call)) << "case " << i;

    json::Object two;
    ParseJsonDocument("{\"a\":\"1\",\"b\":\"2\"}", two);
    // An empty name skips the name check but not the range check; with two members, index 2 is the
    // first one out.
    EXPECT_EQ("Index out of size !", ThrownText([&] { GetElementString(2, "", two); }));
}

TEST(JsonTest, NotJsonIsRefused)
{
    struct Case
    {
        const char* text;
        const char* thrown;
    };
    // Two stages show in the texts. Without an opening brace, a colon and a closing brace in that
    // order the input is refused as not JSON; past that, errors come from parsing. So "[{...}]"
    // gets through the first stage and fails in the second, and text after the closing brace is
    // ignored.
    const Case cases[] = {
        {"", "input string not json !"},
        {"{\"a\" 1}", "input string not json !"}, // no colon
        {"}\"a\":1{", "input string not json !"}, // wrong order
        {"{\"a\":}", "parse error"},              // looks like JSON, is not
        {"{\"a\":1", "input string not json !"},
        {"[{\"a\":1}]", "parse error"}, // not an object
        {"{\"a\":\"\\q\"}", "parse error"},
        {"{\"a\":01x}", "parse error"},
        {"{\"a\":1} trailing", "no exception"},
    };
    for (const Case& c : cases)
    {
        json::Object doc;
        EXPECT_EQ(std::string(c.thrown), ThrownText([&] { ParseJsonDocument(c.text, doc); }))
            << c.text;
    }
    EXPECT_TRUE(LooksLikeJson("{\"a\":1}"));
    EXPECT_FALSE(LooksLikeJson("\"a\":1}"));
}

TEST(JsonTest, DeepNestingIsRefusedNotACrash)
{
    std::string deep = "{\"a\":";
    for (int i = 0; i < 100000; ++i)
        deep += '[';
    // Only the outer brace is closed, enough to get past the first check and reach the reader. The
    // text is malformed at any depth; what counts is that the reader throws before 100000 levels
    // exhaust the stack, which no handler here could catch.
    deep += '}';
    json::Object doc;
    EXPECT_EQ("parse error", ThrownText([&] { ParseJsonDocument(CString(deep), doc); }));

    std::string fine = "{\"a\":";
    // A hundred properly closed levels must still be read, so the limit may not be set below that.
    for (int i = 0; i < 100; ++i)
        fine += '[';
    for (int i = 0; i < 100; ++i)
        fine += ']';
    fine += '}';
    EXPECT_EQ("no exception", ThrownText([&] { ParseJsonDocument(CString(fine), doc); }));
}

TEST(JsonTest, UnicodeEscapesBecomeGbk)
{
    json::Object doc;
    ParseJsonDocument("{\"u\":\"\\u6d66\\u53d1 \\ud83d\\ude00\"}", doc);
    // The surrogate pair is one character without a GBK code, so it becomes a single question
    // mark, not two.
    EXPECT_EQ(CString("浦发 ?"), GetElementString(0, "u", doc));
}

TEST(JsonTest, GbkTrailBytesThatLookLikeEscapesRoundTrip)
{
    // 0x95 0x5C is one GBK character whose second byte is a backslash.
    json::Object doc;
    doc["name"] = std::string("\x95\x5C\xB9\xC9");
    // The trail byte 0x7B is an opening brace in ASCII, while the quote after it is a real one
    // that the writer has to escape.
    doc["quote"] = std::string("\x81\x7B\"");
    for (const bool styled : {true, false})
    {
        std::string text;
        json::Writer::Write(doc, text, styled);
        json::Object back;
        json::Reader::Read(back, text);
        EXPECT_TRUE(back == doc) << text;
    }
}

// All 5000 brackets are closed, so nothing but the depth can be the reason for refusing the text.
TEST(JsonRoutinesTest, NestingPastTheReaderLimitIsRefusedNotThrown)
{
    // The reader throws past its nesting limit; outside text must get false, never an exception.
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    Json::Value value;
    // Starts true, so that the false expected below can only come from the call.
    bool bParsed = true;
    EXPECT_NO_THROW(bParsed = ParseJson(CString(deep.c_str()), value));
    EXPECT_FALSE(bParsed);
    std::string errors;
    EXPECT_FALSE(ParseJsonText(deep.data(), deep.data() + deep.size(), value, &errors));
    EXPECT_FALSE(errors.empty());
}
