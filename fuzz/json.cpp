// The JSON access routines: the text read by JsonCpp and by the document model, then every
// member read through the typed routines, by name and by position. The same text then goes to
// the news body readers of the web types (JSON of three shapes, and XML).
#include "core/news/NewsContent.h"
#include "core/text/JsonRoutines.h"
#include "fuzz/FuzzSupport.h"

#include <json/value.h>

#include <string>
#include <vector>

namespace
{

void WalkJsonCpp(const Json::Value& value, int nDepth)
{
    if (nDepth > 16 || !value.isObject())
        return;
    CString strText;
    JsonToString(strText, value, nDepth % 2 == 0);
    for (const std::string& name : value.getMemberNames())
    {
        CString s;
        int n = 0;
        double d = 0;
        const Json::Value* pArray = nullptr;
        GetJsonString(name.c_str(), s, value);
        GetJsonInt(name.c_str(), n, value);
        GetJsonDouble(name.c_str(), d, value);
        if (GetJsonArray(name.c_str(), pArray, value) && pArray)
            for (const Json::Value& element : *pArray)
                WalkJsonCpp(element, nDepth + 1);
        WalkJsonCpp(value[name], nDepth + 1);
    }
}

void WalkDocument(const json::Object& object, const char* pszName, int nDepth);

void WalkElement(const json::UnknownElement& element, const char* pszName, int nDepth)
{
    if (element.Type() == json::ObjectElement)
        WalkDocument(element.Get<json::Object>(), pszName, nDepth + 1);
    else if (element.Type() == json::ArrayElement)
        for (const json::UnknownElement& item : element.Get<json::Array>())
            WalkElement(item, pszName, nDepth + 1);
}

// The typed reads of the wanted name and of each member's own name, by name and position.
void WalkDocument(const json::Object& object, const char* pszName, int nDepth)
{
    if (nDepth > 16)
        return;
    std::vector<std::string> names = {pszName};
    for (const json::Object::Member& member : object)
        names.push_back(member.name);
    for (size_t n = 0; n < names.size() && n < 8; ++n)
        for (int i = -1; i < 4; ++i)
        {
            const char* pName = names[n].c_str();
            try
            {
                (void)GetElementNumber(i, pName, object);
            }
            catch (const json::Exception&)
            {
            }
            try
            {
                (void)GetElementString(i, pName, object);
            }
            catch (const json::Exception&)
            {
            }
            try
            {
                (void)GetElementArray(i, pName, object).Size();
            }
            catch (const json::Exception&)
            {
            }
        }
    for (const json::Object::Member& member : object)
        WalkElement(member.element, pszName, nDepth);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    fuzz::Input in(pData, nSize);
    // The name the typed routines look for comes first, up to its NUL.
    std::string name;
    while (in.RestSize() > 0 && name.size() < 16)
    {
        const char c = static_cast<char>(in.Byte());
        if (c == '\0')
            break;
        name += c;
    }
    const CString strText(in.RestString().c_str());
    Json::Value value;
    if (ParseJson(strText, value))
        WalkJsonCpp(value, 0);
    (void)LooksLikeJson(strText);
    try
    {
        json::Object document;
        ParseJsonDocument(strText, document);
        WalkDocument(document, name.c_str(), 0);
    }
    catch (const json::Exception&)
    {
    }
    // The body of each web shape: the maker's, the announcements', the event documents' and
    // the article service's XML.
    const std::string rest = strText.StdString();
    for (int nType : {706, 710, 900, 700})
    {
        news::CNewsContentData_Http body(nullptr);
        news::CNewsTitle item;
        item.m_nType = nType;
        body.SetTitle(item);
        body.ParseText(rest.data(), static_cast<int>(rest.size()));
        news::CNewsContent content;
        body.GetContent(content);
    }
    return 0;
}
