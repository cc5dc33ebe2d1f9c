/*
 * Turns the text of a diagnosis document into plain strings and string lists. Most parsers hand
 * ForEachRoot a callback; it reads the text and runs the callback on each element of "root", and
 * the callback calls Walk with a path of array names and picks string members from the objects at
 * its end. A NotAnObject thrown during a walk travels up to ForEachRoot, which turns it into -1.
 * ParseDoctorHomeLists stands apart: it reads with JsonCpp, steps over elements of the wrong kind
 * and answers a bool. Nothing is kept between calls; results go only into the caller's variables.
 */
#include "core/diagnosis/DoctorDocuments.h"

#include "core/text/JsonModel.h"
#include "core/text/JsonRoutines.h"

#include <json/value.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace doctordocs
{

// An element on a walked path that is no object: the extraction fails.
struct NotAnObject
{
};

using ItemFn = std::function<void(const json::Object& item)>;
using Path = std::vector<const char*>;

// Walks the path below the object from position at: each name is an array member whose
// elements are objects; fn gets every object at the end of the path. Missing members and
// members of another kind are skipped.
void WalkFrom(const json::Object& object, const Path& path, size_t at, const ItemFn& fn)
{
    // With the path {"top", "data"} the call at 0 opens "top", the call at 1 opens "data" in each
    // of its elements, and the call at 2 equals the path size, so fn gets the object itself.
    if (at == path.size())
    {
        fn(object);
        return;
    }
    auto it = object.Find(path[at]);
    if (it == object.End() || it->element.Type() != json::ArrayElement)
        return;
    for (const json::UnknownElement& element : it->element.Get<json::Array>())
    {
        // A wrong element ends the whole extraction, while a missing array above merely yields
        // nothing. Objects that came before it in document order have already gone to fn, so their
        // values stay in the outputs.
        if (element.Type() != json::ObjectElement)
            throw NotAnObject();
        WalkFrom(element.Get<json::Object>(), path, at + 1, fn);
    }
}

void Walk(const json::Object& object, const Path& path, const ItemFn& fn)
{
    WalkFrom(object, path, 0, fn);
}

// The member's text when it is a string.
bool Text(const json::Object& object, const char* pszName, CString& strOut)
{
    // On false strOut is left untouched. Callers that ignore the result rely on this: a later item
    // without the member does not wipe what an earlier one gave.
    auto it = object.Find(pszName);
    if (it == object.End() || it->element.Type() != json::StringElement)
        return false;
    const std::string& value = it->element.Get<json::String>().Value();
    // The length is passed along, so the text is not cut at an embedded zero character.
    strOut = CString(value.c_str(), static_cast<int>(value.size()));
    return true;
}

// Adds an entry only when the member is a string. An empty string counts and is added, but a
// missing member adds nothing, so two lists filled from the same items have equal lengths only if
// each item carries both members.
void AppendText(const json::Object& object, const char* pszName, CStringArray& arr)
{
    CString str;
    if (Text(object, pszName, str))
        arr.Add(str);
}

// Reads the document and runs fn on every element of its "root": 0, or -1 for a text that is
// no JSON object or an element on a path that is no object.
int ForEachRoot(const CString& strText, const ItemFn& fn)
{
    // An empty text is turned down before the reader sees it.
    if (strText.IsEmpty())
        return -1;
    json::UnknownElement document;
    try
    {
        // The view points into strText's own buffer, which stays unchanged during the read.
        json::Reader::Read(document, std::string_view(strText.GetString(),
                                                      static_cast<size_t>(strText.GetLength())));
    }
    catch (const json::Exception&)
    {
        return -1;
    }
    // Valid JSON with an array or a bare value at the top is refused here, because Walk needs an
    // object to start from.
    if (document.Type() != json::ObjectElement)
        return -1;
    try
    {
        // The walks that fn starts for its own paths run inside this call, so a NotAnObject from
        // them is caught below too. The objects handed to fn belong to the local document and are
        // gone after the return; fn has to copy what it wants to keep.
        Walk(document.Get<json::Object>(), {"root"}, fn);
    }
    catch (const NotAnObject&)
    {
        return -1;
    }
    return 0;
}

// XWord/data: the DES of the TYPE given, last wins.
void KeywordOf(const json::Object& root, const char* pszType, CString& strOut)
{
    // The two members are gathered into parallel lists and paired by position, which counts on
    // every item having both. With types {"company", "industry"} and descriptions {"A", "B"},
    // asking for "industry" gives "B".
    CStringArray types, descriptions;
    Walk(root, {"XWord", "data"},
         [&](const json::Object& item)
         {
             AppendText(item, "TYPE", types);
             AppendText(item, "DES", descriptions);
         });
    // The loop does not stop at a match, which is what lets the last one win. Without a match
    // strOut keeps its value.
    for (INT_PTR i = 0; i < types.GetSize() && i < descriptions.GetSize(); ++i)
        if (types[i] == pszType)
            strOut = descriptions[i];
}

// The "title" of each element of the arrays named, and their lines group/data "Bright".
void TitledLines(const json::Object& root, const char* pszArray, CString& strTitle,
                 CString& strLines)
{
    // If the array holds several sections, the last title replaces the earlier ones, while the
    // lines of all sections run together in document order. strLines is only appended to, so text
    // the caller already had in it stays in front.
    Walk(root, {pszArray},
         [&](const json::Object& section)
         {
             Text(section, "title", strTitle);
             Walk(section, {"group", "data"},
                  [&](const json::Object& item)
                  {
                      // A fresh string for each item, so a missing "Bright" cannot repeat the line
                      // before it.
                      CString str;
                      if (Text(item, "Bright", str) && !str.IsEmpty())
                          strLines += str + "\n";
                  });
         });
}

} // namespace doctordocs

using doctordocs::AppendText;
using doctordocs::ForEachRoot;
using doctordocs::Text;
using doctordocs::Walk;

int ParseDoctorRating(const CString& strText, CString& strSummarize, CString& strHowToDo,
                      CString& strCon, CString& strTotalScore, CString& strIndustryType,
                      CString& strTechText, CString& strTechTitle, CString& strTextureText,
                      CString& strTextureTitle)
{
    // The outputs are not reset first. A member the document lacks leaves the caller's value as it
    // was.
    return ForEachRoot(strText,
                       [&](const json::Object& root)
                       {
                           Walk(root, {"top", "data"},
                                [&](const json::Object& item)
                                {
                                    Text(item, "Summarize", strSummarize);
                                    Text(item, "HowToDo", strHowToDo);
                                    Text(item, "Con", strCon);
                                    Text(item, "TotalScore", strTotalScore);
                                    Text(item, "IndustryType", strIndustryType);
                                });
                           // TitledLines takes the title before the lines, the reverse of this
                           // function's own parameter order. Both are CString references, so the
                           // compiler would not notice a swap.
                           doctordocs::TitledLines(root, "stock_tech", strTechTitle, strTechText);
                           doctordocs::TitledLines(root, "stock_texture", strTextureTitle,
                                                   strTextureText);
                       });
}

int ParseStockTrend(const CString& strText, CStringArray& arrItems)
{
    return ForEachRoot(
        strText,
        [&](const json::Object& root)
        {
            Walk(root, {"top", "data"},
                 [&](const json::Object& item)
                 {
                     // Each item must fill exactly four slots in this order, so that entry k of
                     // item i sits at 4 * i + k when the list starts empty; LongDes of the second
                     // item is at 4 * 1 + 3 = 7.
                     for (const char* pszName : {"info", "techdes", "TodayDes", "LongDes"})
                     {
                         CString str;
                         // The result is ignored on purpose of the layout: a missing member adds
                         // the empty string, where AppendText would add nothing and shift the
                         // later entries.
                         Text(item, pszName, str);
                         arrItems.Add(str);
                     }
                 });
        });
}

int ParseSectorTrend(const CString& strText, CString& strInfo)
{
    return ForEachRoot(strText,
                       [&](const json::Object& root) {
                           // With several items the last "info" replaces the others.
                           Walk(root, {"top", "data"},
                                [&](const json::Object& item) { Text(item, "info", strInfo); });
                       });
}

int ParseCompanyOperation(const CString& strText, CString& strCompany, CStringArray& arrResults,
                          CString& strSummary, CStringArray& arrDates, CStringArray& arrValues)
{
    // The walks run one after the other, so a wrong element under "result" gives -1 with the
    // summary and company already set and the "grow" lists not yet touched. The lists are not
    // emptied here; a second call on the same arrays adds to them.
    return ForEachRoot(strText,
                       [&](const json::Object& root)
                       {
                           Walk(root, {"top", "data"},
                                [&](const json::Object& item) { Text(item, "info", strSummary); });
                           doctordocs::KeywordOf(root, "company", strCompany);
                           Walk(root, {"result", "group", "data"},
                                [&](const json::Object& item)
                                { AppendText(item, "info", arrResults); });
                           Walk(root, {"grow", "graph", "data"},
                                [&](const json::Object& item)
                                {
                                    AppendText(item, "Date", arrDates);
                                    AppendText(item, "line", arrValues);
                                });
                       });
}

int ParseIndustryKeyword(const CString& strText, CString& strIndustry)
{
    // Reads the same "XWord" section as ParseCompanyOperation, with another TYPE, so both can be
    // run on one document text.
    return ForEachRoot(strText, [&](const json::Object& root)
                       { doctordocs::KeywordOf(root, "industry", strIndustry); });
}

int ParseIndustryCompare(const CString& strText, CString& strLess, CString& strMore,
                         CString& strNew, CString& strQuit)
{
    return ForEachRoot(strText,
                       [&](const json::Object& root)
                       {
                           // The four texts are taken independently; they may come from one item
                           // or be spread over several.
                           Walk(root, {"XDataIndustry", "data"},
                                [&](const json::Object& item)
                                {
                                    Text(item, "less", strLess);
                                    Text(item, "more", strMore);
                                    Text(item, "new", strNew);
                                    Text(item, "quit", strQuit);
                                });
                       });
}

int ParseGrowthItems(const CString& strText, CString& strRevenueGrowth, CString& strCashFlow,
                     CString& strProfitGrowth)
{
    return ForEachRoot(strText,
                       [&](const json::Object& root)
                       {
                           // The lists live inside the callback, so every root element pairs its
                           // own types and values and nothing carries over to the next.
                           CStringArray types, values;
                           Walk(root, {"XData", "data"},
                                [&](const json::Object& item)
                                {
                                    AppendText(item, "TYPE", types);
                                    AppendText(item, "Value", values);
                                });
                           // Pairs by position up to the shorter list, so a type without a value
                           // is not looked up. With types[1] "每股现金流" and values[1] "0.52",
                           // strCashFlow becomes "0.52". Other types are passed over, and a
                           // repeated one overwrites the earlier value.
                           for (INT_PTR i = 0; i < types.GetSize() && i < values.GetSize(); ++i)
                           {
                               // The labels are matched as narrow text, so the encoding of this
                               // source has to agree with that of the documents.
                               if (types[i] == "主营收入增长率")
                                   strRevenueGrowth = values[i];
                               else if (types[i] == "每股现金流")
                                   strCashFlow = values[i];
                               else if (types[i] == "净利润增长率")
                                   strProfitGrowth = values[i];
                           }
                       });
}

int ParseIndustryBackground(const CString& strText, CString& strPosition, CString& strEvaluation,
                            CString& strCurrent, CString& strFuture)
{
    return ForEachRoot(strText,
                       [&](const json::Object& root)
                       {
                           Walk(root, {"stockinfo", "data"},
                                [&](const json::Object& item) { Text(item, "info", strPosition); });
                           Walk(root, {"nowfuture", "data"},
                                [&](const json::Object& item)
                                {
                                    Text(item, "cur", strCurrent);
                                    Text(item, "future", strFuture);
                                });
                           // The order of the names fixes the order of the lines, whatever order
                           // the document has. Each path has a single name, so the items are the
                           // elements of these arrays themselves, with no "data" level.
                           for (const char* pszArray : {"evaluate", "grow", "posi", "rank"})
                               Walk(root, {pszArray},
                                    [&](const json::Object& item)
                                    {
                                        CString str;
                                        Text(item, "title", str);
                                        // An item without a title still adds its line break:
                                        // titles "A", missing, "B" give "A\n\nB\n". The text grows
                                        // from whatever the caller passed in.
                                        strEvaluation += str + "\n";
                                    });
                       });
}

int ParseStockNews(const CString& strText, CString& strSummary, CStringArray& arrDates,
                   CStringArray& arrDescriptions, CStringArray& arrInfos, CStringArray& arrNewsIDs)
{
    return ForEachRoot(strText,
                       [&](const json::Object& root)
                       {
                           // Emptying happens inside the callback, so a text that cannot be read,
                           // or one without root elements, leaves the caller's old lists in place.
                           // It also runs for each root element, so with two of them only the news
                           // of the second remains.
                           arrDates.RemoveAll();
                           arrDescriptions.RemoveAll();
                           arrInfos.RemoveAll();
                           arrNewsIDs.RemoveAll();
                           Walk(root, {"recentNews", "data"},
                                [&](const json::Object& item)
                                {
                                    AppendText(item, "Date", arrDates);
                                    AppendText(item, "DES", arrDescriptions);
                                    AppendText(item, "Info", arrInfos);
                                    AppendText(item, "NewsID", arrNewsIDs);
                                });
                           Walk(root, {"top", "data"},
                                [&](const json::Object& item) { Text(item, "info", strSummary); });
                       });
}

int ParseIndustryNews(const CString& strText, CStringArray& arrDates, CStringArray& arrEffects,
                      CStringArray& arrTitles, CStringArray& arrNewsIDs)
{
    // Emptied before the text is read, unlike in ParseStockNews: the old entries are gone even
    // when the answer is -1, and the news of several root elements add up.
    arrDates.RemoveAll();
    arrEffects.RemoveAll();
    arrTitles.RemoveAll();
    arrNewsIDs.RemoveAll();
    return ForEachRoot(strText,
                       [&](const json::Object& root)
                       {
                           Walk(root, {"news", "data"},
                                [&](const json::Object& item)
                                {
                                    AppendText(item, "date", arrDates);
                                    AppendText(item, "effect", arrEffects);
                                    AppendText(item, "title", arrTitles);
                                    AppendText(item, "NewsID", arrNewsIDs);
                                });
                       });
}

int ParseIndustryNewsTitles(const CString& strText, CStringArray& arrTitles)
{
    // Takes the three lists the caller has no use for; the titles are emptied and filled by
    // ParseIndustryNews under its rules.
    CStringArray dates, effects, ids;
    return ParseIndustryNews(strText, dates, effects, arrTitles, ids);
}

int ParseInstitutions(const CString& strText, CString& strSummary, CStringArray& arrTradeDates,
                      CStringArray& arrNetCapitals, CStringArray& arrCapitalTypes,
                      CStringArray& arrCapitals, CStringArray& arrEndDates, CStringArray& arrRates)
{
    return ForEachRoot(strText,
                       [&](const json::Object& root)
                       {
                           // Each pair of lists is emptied just before its own walk. If an element
                           // under "share" is wrong, the trade lists are already new, the rate
                           // lists hold what came before that element, and the capital lists still
                           // have the caller's old entries.
                           arrTradeDates.RemoveAll();
                           arrNetCapitals.RemoveAll();
                           Walk(root, {"CapitalInOutGraph", "data"},
                                [&](const json::Object& item)
                                {
                                    AppendText(item, "TradeDate", arrTradeDates);
                                    AppendText(item, "NetCapital", arrNetCapitals);
                                });
                           arrRates.RemoveAll();
                           arrEndDates.RemoveAll();
                           Walk(root, {"share", "data"},
                                [&](const json::Object& item)
                                {
                                    AppendText(item, "Rate", arrRates);
                                    AppendText(item, "EndDate", arrEndDates);
                                });
                           arrCapitalTypes.RemoveAll();
                           arrCapitals.RemoveAll();
                           Walk(root, {"CapitalInOut", "data"},
                                [&](const json::Object& item)
                                {
                                    AppendText(item, "Type", arrCapitalTypes);
                                    AppendText(item, "Capital", arrCapitals);
                                });
                           Walk(root, {"info", "data"},
                                [&](const json::Object& item) { Text(item, "info", strSummary); });
                       });
}

bool ParseDoctorHomeLists(const CString& strText, std::vector<DoctorHomeList>& lists)
{
    // Emptied first, so a failed read cannot leave lists from an earlier document.
    lists.clear();
    Json::Value document;
    std::string errors;
    if (!ParseJsonText(strText.GetString(), strText.GetString() + strText.GetLength(), document,
                       &errors))
    {
        std::printf("Failed to parse configuration\n%s", errors.c_str());
        std::fflush(stdout);
        return false;
    }
    // Readable JSON without a "root" array counts as success with no lists; false is kept for text
    // the reader rejects.
    if (!document.isObject())
        return true;
    const Json::Value* pRoot = nullptr;
    if (!GetJsonArray("root", pRoot, document))
        return true;
    for (const Json::Value& element : *pRoot)
    {
        const Json::Value* pItems = nullptr;
        // Elements of the wrong kind are stepped over here and on the levels below, so one bad
        // element does not cost the rest of the document.
        if (!element.isObject() || !GetJsonArray("item", pItems, element))
            continue;
        for (const Json::Value& item : *pItems)
        {
            if (!item.isObject())
                continue;
            DoctorHomeList list;
            // The result is not checked: an item without a type or without groups still becomes a
            // list, keeping its place in the order.
            GetJsonString("type", list.strType, item);
            const Json::Value* pGroups = nullptr;
            if (GetJsonArray("group", pGroups, item))
                for (const Json::Value& group : *pGroups)
                {
                    const Json::Value* pData = nullptr;
                    // Groups without a "data" array get no place in list.groups. If the second of
                    // three lacks it, the third ends up at index 1.
                    if (!group.isObject() || !GetJsonArray("data", pData, group))
                        continue;
                    std::vector<DoctorHomeEntry> rows;
                    for (const Json::Value& data : *pData)
                    {
                        if (!data.isObject())
                            continue;
                        DoctorHomeEntry row;
                        // A row is added for every object, whichever of the four members it has.
                        GetJsonString("Change", row.strChange, data);
                        GetJsonString("SecuCode", row.strCode, data);
                        GetJsonString("SecuName", row.strName, data);
                        GetJsonString("Value", row.strValue, data);
                        rows.push_back(row);
                    }
                    // Added even when rows is empty, so a group whose "data" holds nothing still
                    // keeps its index.
                    list.groups.push_back(rows);
                }
            lists.push_back(list);
        }
    }
    return true;
}
