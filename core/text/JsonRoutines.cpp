/*
 * Turns text into JsonCpp values or into the order-keeping document model, and reads typed members
 * back out of both. The JsonCpp getters reset their output, find the member through Member and
 * then test its exact type, so a failed read leaves a known default. The document getters share
 * GetElement, which checks position, kind and name before they unwrap the element. References and
 * array pointers handed out point into the object that was passed in, so that object must outlive
 * them.
 */
#include "core/text/JsonRoutines.h"

#include <json/reader.h>
#include <json/writer.h>

#include <exception>
#include <memory>

namespace
{

// A null pointer and an empty string both count as "no name". Callers test this first because the
// JsonCpp lookup and the name comparison below read the pointer as a C string.
bool HasName(const char* pszName)
{
    return pszName != nullptr && *pszName != '\0';
}

// The member of an object, or null for a missing member; nullptr when the value cannot have
// members at all.
const Json::Value* Member(const char* pszName, const Json::Value& object)
{
    // JsonCpp's lookup by name is only defined for objects and null values; on an array or a
    // number it fails an assertion or throws. Testing the type first lets the getters answer false
    // instead.
    if (!HasName(pszName) || !(object.isObject() || object.isNull()))
        return nullptr;
    // The const lookup never inserts. A missing name yields JsonCpp's shared null value, so the
    // address stays usable after the return.
    return &object[pszName];
}

// A negative index selects lookup by name; otherwise the position decides and the name is only a
// cross-check. The result refers to the element inside the object, not to a copy.
const json::UnknownElement& GetElement(int nIndex, const char* pszName, json::ElementType type,
                                       const json::Object& object)
{
    const bool hasName = HasName(pszName);
    if (nIndex < 0)
    {
        if (!hasName)
            throw json::Exception("Name of element is empty !");
        auto it = object.Find(pszName);
        // The end test must come first, since the iterator may not be dereferenced there. A
        // missing member and one of the wrong kind give the same text.
        if (it == object.End() || it->element.Type() != type)
            throw json::Exception("Element not found or Type not match !");
        return it->element;
    }
    if (static_cast<size_t>(nIndex) >= object.Size())
        throw json::Exception("Index out of size !");
    const json::Object::Member& member = object.At(static_cast<size_t>(nIndex));
    const json::ElementType actual = member.element.Type();
    if (actual != type)
    {
        // A null at the position gets its own exception type, so a caller can tell "no value" from
        // a value of another kind.
        if (actual == json::NullElement)
            throw json::TypeException(actual);
        throw json::Exception("Type of element not match !");
    }
    // The kind is checked before the name, so a member that is wrong in both ways reports its
    // type. Without a name the position alone is enough.
    if (hasName && member.name != pszName)
        throw json::Exception("Name of element not match !");
    return member.element;
}

} // namespace

bool ParseJsonText(const char* pBegin, const char* pEnd, Json::Value& value, std::string* pErrors)
{
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    try
    {
        // The reader throws instead of answering false on some input, such as nesting deeper
        // than its stack limit: outside text must not end the program.
        const bool bParsed = reader->parse(pBegin, pEnd, &value, &errors);
        // Written on success too, so text left from an earlier call does not survive.
        if (pErrors)
            *pErrors = errors;
        return bParsed;
    }
    catch (const std::exception& e)
    {
        // The exception may have interrupted the reader halfway; the reset keeps callers from
        // seeing a partly built tree.
        value = Json::Value();
        if (pErrors)
            *pErrors = e.what();
        return false;
    }
}

bool ParseJson(const CString& strText, Json::Value& value)
{
    const char* begin = strText.GetString();
    return ParseJsonText(begin, begin + strText.GetLength(), value, nullptr);
}

bool GetJsonString(const char* pszName, CString& strOut, const Json::Value& object)
{
    strOut.Empty();
    const Json::Value* member = Member(pszName, object);
    if (member == nullptr || !member->isString())
        return false;
    const char* begin = nullptr;
    const char* end = nullptr;
    // The begin and end pointers give the exact length, so a zero byte inside the string does not
    // cut it short. If there is no text to fetch, the output stays empty and the answer is still
    // true.
    if (member->getString(&begin, &end))
        strOut = CString(begin, static_cast<int>(end - begin));
    return true;
}

bool GetJsonArray(const char* pszName, const Json::Value*& pArray, const Json::Value& object)
{
    pArray = nullptr;
    const Json::Value* member = Member(pszName, object);
    if (member == nullptr || !(member->isArray() || member->isNull()))
        return false;
    pArray = member;
    return true;
}

bool GetJsonInt(const char* pszName, int& nOut, const Json::Value& object)
{
    nOut = 0;
    const Json::Value* member = Member(pszName, object);
    // isInt alone would also accept 3.0 and small unsigned values, so the stored type is tested
    // first. isInt then checks the range: 3000000000 is stored as a 64-bit integer and is refused.
    if (member == nullptr || member->type() != Json::intValue || !member->isInt())
        return false;
    nOut = member->asInt();
    return true;
}

bool GetJsonDouble(const char* pszName, double& dOut, const Json::Value& object)
{
    dOut = 0.0;
    const Json::Value* member = Member(pszName, object);
    if (member == nullptr || member->type() != Json::realValue)
        return false;
    dOut = member->asDouble();
    return true;
}

bool JsonToString(CString& strOut, const Json::Value& value, bool bCompact)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    builder["emitUTF8"] = true; // write text bytes as they are: GBK is not UTF-8
    std::string text = Json::writeString(builder, value);
    if (!text.empty())
        text += '\n';
    if (bCompact)
    {
        std::string compact;
        compact.reserve(text.size());
        // Working byte by byte does not split double-byte characters, because GBK trail bytes
        // start at 0x40. {"a b" : 1} becomes {"ab":1}, while a line feed inside a string is
        // already written as an escape and stays.
        for (const char c : text)
            if (c != ' ' && c != '\r' && c != '\n' && c != '\t')
                compact += c;
        text.swap(compact);
    }
    strOut = CString(std::move(text));
    return !strOut.IsEmpty();
}

double GetElementNumber(int nIndex, const char* pszName, const json::Object& object)
{
    return GetElement(nIndex, pszName, json::NumberElement, object).Get<json::Number>().Value();
}

CString GetElementString(int nIndex, const char* pszName, const json::Object& object)
{
    return CString(
        GetElement(nIndex, pszName, json::StringElement, object).Get<json::String>().Value());
}

const json::Array& GetElementArray(int nIndex, const char* pszName, const json::Object& object)
{
    return GetElement(nIndex, pszName, json::ArrayElement, object).Get<json::Array>();
}

bool LooksLikeJson(const CString& strText)
{
    // Character searches: '{' and '}' are also GBK trail bytes.
    int pos = strText.Find('{');
    // Each search starts one past the previous hit, which enforces the order. For {"a":1} the hits
    // are 0, 1, 4 and 6. An empty object {} fails because it has no quote.
    for (const char next : {'"', ':', '}'})
    {
        if (pos < 0)
            return false;
        pos = strText.Find(next, pos + 1);
    }
    return pos >= 0;
}

void ParseJsonDocument(const CString& strText, json::Object& document)
{
    if (!LooksLikeJson(strText))
        throw json::Exception("input string not json !");
    json::Reader::Read(document, strText.View());
}

CString EscapeJsonText(const CString& strText)
{
    CString strOut;
    for (int i = 0; i < strText.GetLength(); ++i)
    {
        const unsigned char c = static_cast<unsigned char>(strText[i]);
        if (c == '"' || c == '\\')
        {
            strOut += '\\';
            strOut += static_cast<char>(c);
        }
        else if (c < 0x20)
            strOut.AppendFormat("\\u%04x", static_cast<unsigned>(c));
        else
            strOut += static_cast<char>(c);
    }
    return strOut;
}
