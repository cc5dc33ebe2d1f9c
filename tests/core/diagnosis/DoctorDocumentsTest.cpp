/*
 * Feeds small literal JSON documents to the diagnosis parsers and compares what they write into
 * the caller's strings and arrays. Most parsers return 0 or -1, while the home list parser returns
 * a bool, and both kinds fill their results through reference arguments. Several tests therefore
 * put an old value into an argument first, to tell a parser that clears it from one that leaves it
 * alone. Array results pass through one helper, so a whole list is compared at once. Each test
 * builds its own input and shares no state with the others.
 */
#include "core/diagnosis/DoctorDocuments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace doctordocstest
{

// Copies an MFC-style array into a vector, because gtest can compare vectors with == and print
// both sides on a mismatch. The order is kept, and an empty array gives an empty vector.
std::vector<std::string> Strings(const CStringArray& arr)
{
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < arr.GetSize(); ++i)
        out.push_back(arr[i].GetString());
    return out;
}

using Texts = std::vector<std::string>;

TEST(DoctorDocumentsTest, RatingTakesItsTextsAndBrightLines)
{
    // One row of the table: a document, the return code and four of the nine output strings. The
    // other five outputs are passed to the parser but not compared.
    struct Case
    {
        const char* what;
        const char* text;
        int result;
        const char* summarize;
        const char* techTitle;
        const char* techText;
        const char* textureText;
    };
    // Rows differ in where the shape breaks. A missing root, or a root that is an object, is still
    // success with empty outputs, while a number inside the root or data array gives -1. In the
    // first row the Bright values b1, "" and b2 give "b1\nb2\n": each text ends with a newline and
    // the empty one adds no line.
    const std::vector<Case> cases = {
        {"full",
         R"({"root":[{"top":[{"data":[{"Summarize":"s1","HowToDo":"h","Con":"c",)"
         R"("TotalScore":"7.5","IndustryType":"i"}]}],)"
         R"("stock_tech":[{"title":"T","group":[{"data":[{"Bright":"b1"},{"Bright":""},)"
         R"({"Bright":"b2"}]}]}],"stock_texture":[{"title":"X","group":[{"data":[{"Bright":"x"}]}]}]}]})",
         0, "s1", "T", "b1\nb2\n", "x\n"},
        {"root as an object yields nothing", R"({"root":{"top":[]}})", 0, "", "", "", ""},
        {"no root", R"({"other":1})", 0, "", "", "", ""},
        {"last item wins, numbers skipped",
         R"({"root":[{"top":[{"data":[{"Summarize":"a"},{"Summarize":5},{"Summarize":"b"}]}]}]})",
         0, "b", "", "", ""},
        {"a data element that is no object fails after what it read",
         R"({"root":[{"top":[{"data":[{"Summarize":"a"},7]}]}]})", -1, "a", "", "", ""},
        {"a root element that is no object", R"({"root":[1]})", -1, "", "", "", ""},
        {"no JSON", "not json", -1, "", "", "", ""},
        {"an array is no object", R"([{"root":[]}])", -1, "", "", "", ""},
        {"empty text", "", -1, "", "", "", ""},
    };
    for (const Case& c : cases)
    {
        // Adds the row's name to any failure below, since all rows share the same assertion lines.
        SCOPED_TRACE(c.what);
        // Declared inside the loop so that every row starts with empty strings; otherwise a text
        // from an earlier row could satisfy or spoil a later one.
        CString summarize, howToDo, con, score, industry, techText, techTitle, textureText,
            textureTitle;
        EXPECT_EQ(ParseDoctorRating(c.text, summarize, howToDo, con, score, industry, techText,
                                    techTitle, textureText, textureTitle),
                  c.result);
        // Outputs are compared after a failure too: with data [{"Summarize":"a"},7] the result is
        // -1, yet "a" has already been written. A caller can't take -1 to mean that its strings
        // are untouched.
        EXPECT_STREQ(summarize.GetString(), c.summarize);
        EXPECT_STREQ(techTitle.GetString(), c.techTitle);
        EXPECT_STREQ(techText.GetString(), c.techText);
        EXPECT_STREQ(textureText.GetString(), c.textureText);
    }
}

TEST(DoctorDocumentsTest, TrendItemsComeInFours)
{
    CStringArray items;
    EXPECT_EQ(ParseStockTrend(R"({"root":[{"top":[{"data":[{"info":"i1","TodayDes":"t1",)"
                              R"("LongDes":"l1"},{"info":"i2","techdes":"d2","TodayDes":"t2",)"
                              R"("LongDes":"l2"}]}]}]})",
                              items),
              0);
    // Each item fills four slots in the order info, techdes, TodayDes, LongDes. The first item has
    // no techdes, so slot 1 holds an empty string; without it, i2 would move from index 4 to 3 and
    // every later item would be read wrongly.
    EXPECT_EQ(Strings(items), (Texts{"i1", "", "t1", "l1", "i2", "d2", "t2", "l2"}));

    // A document without info returns 0 and leaves the argument as it was, so success alone does
    // not show that a text was found.
    CString info = "kept";
    EXPECT_EQ(ParseSectorTrend(R"({"root":[{"top":[{"data":[{"other":"x"}]}]}]})", info), 0);
    EXPECT_EQ(info, CString("kept"));
    EXPECT_EQ(ParseSectorTrend(R"({"root":[{"top":[{"data":[{"info":"up"}]}]}]})", info), 0);
    EXPECT_EQ(info, CString("up"));
}

TEST(DoctorDocumentsTest, CompanyDocumentSections)
{
    // One document serves four parsers, each picking its own sections. The XWord item without DES
    // stands last, so it does not shift the pairing of the types and texts before it.
    const CString text =
        R"({"root":[{"top":[{"data":[{"info":"summary"}]}],)"
        R"("XWord":[{"data":[{"TYPE":"company","DES":"makes things"},{"TYPE":"industry",)"
        R"("DES":"banks"},{"TYPE":"other"}]}],)"
        R"("result":[{"group":[{"data":[{"info":"r1","GoodBad":"1"},{"info":"r2"}]}]}],)"
        R"("grow":[{"graph":[{"data":[{"Date":"2023","line":"1.5"},{"Date":"2024","line":"2.5"}]}]}],)"
        R"("XDataIndustry":[{"data":[{"less":"3","more":"4","new":"5","quit":"6"}]}],)"
        R"("XData":[{"data":[{"TYPE":"主营收入增长率","Value":"12%"},{"TYPE":"每股现金流",)"
        R"("Value":"0.8"},{"TYPE":"净利润增长率","Value":"9%"},{"TYPE":"其他","Value":"x"}]}]}]})";
    CString company, summary;
    CStringArray results, dates, values;
    ASSERT_EQ(ParseCompanyOperation(text, company, results, summary, dates, values), 0);
    EXPECT_EQ(company, CString("makes things"));
    EXPECT_EQ(summary, CString("summary"));
    EXPECT_EQ(Strings(results), (Texts{"r1", "r2"}));
    EXPECT_EQ(Strings(dates), (Texts{"2023", "2024"}));
    EXPECT_EQ(Strings(values), (Texts{"1.5", "2.5"}));

    CString industry;
    ASSERT_EQ(ParseIndustryKeyword(text, industry), 0);
    EXPECT_EQ(industry, CString("banks"));

    CString less, more, added, quit;
    ASSERT_EQ(ParseIndustryCompare(text, less, more, added, quit), 0);
    // Joining the four strings checks values and order together: less 3, more 4, new 5 and quit 6
    // give "3456", and two swapped arguments would change it.
    EXPECT_EQ(less + more + added + quit, CString("3456"));

    CString revenue, cash, profit;
    ASSERT_EQ(ParseGrowthItems(text, revenue, cash, profit), 0);
    EXPECT_EQ(revenue, CString("12%"));
    EXPECT_EQ(cash, CString("0.8"));
    EXPECT_EQ(profit, CString("9%"));

    // TYPE and DES pair up by their positions in the two lists, not by item.
    CString shifted = "kept";
    // The lists here are {"industry"} and {"d"}, so index 0 matches index 0 although the two
    // fields come from different items.
    ASSERT_EQ(ParseIndustryKeyword(
                  R"({"root":[{"XWord":[{"data":[{"TYPE":"industry"},{"DES":"d"}]}]}]})", shifted),
              0);
    EXPECT_EQ(shifted, CString("d"));
}

TEST(DoctorDocumentsTest, IndustryBackgroundLinesKeepEmptyTitles)
{
    CString position, evaluation, current, future;
    // The rank section comes first in the text but last in the result, which shows that the
    // document's order does not decide the order of the lines.
    ASSERT_EQ(ParseIndustryBackground(
                  R"({"root":[{"stockinfo":[{"data":[{"info":"p"}]}],)"
                  R"("rank":[{"title":"r"}],"evaluate":[{"title":"e1"},{"title":""}],)"
                  R"("grow":[{"title":"g"}],"posi":[{"other":1}],)"
                  R"("nowfuture":[{"data":[{"cur":"c","future":"f"}]}]}]})",
                  position, evaluation, current, future),
              0);
    EXPECT_EQ(position, CString("p"));
    // In the order evaluate, grow, posi, rank; a missing title is an empty line too.
    EXPECT_EQ(evaluation, CString("e1\n\ng\n\nr\n"));
    EXPECT_EQ(current, CString("c"));
    EXPECT_EQ(future, CString("f"));
}

TEST(DoctorDocumentsTest, NewsListsTakeOnlyWhatIsPresent)
{
    CString summary;
    CStringArray dates, descriptions, infos, ids;
    // The old entry must be gone afterwards, so the parser empties the array before filling it.
    descriptions.Add("stale");
    ASSERT_EQ(ParseStockNews(R"({"root":[{"recentNews":[{"data":[{"Date":"d1","DES":"x1",)"
                             R"("Info":"i1","NewsID":"11"},{"Date":"d2","Info":"i2",)"
                             R"("NewsID":"12"}]}],"top":[{"data":[{"info":"sum"}]}]}]})",
                             summary, dates, descriptions, infos, ids),
              0);
    EXPECT_EQ(Strings(dates), (Texts{"d1", "d2"}));
    // Two news items but one description: an absent field adds no placeholder, unlike in the stock
    // trend list. Equal indexes in these arrays therefore need not belong to the same item.
    EXPECT_EQ(Strings(descriptions), (Texts{"x1"}));
    EXPECT_EQ(Strings(ids), (Texts{"11", "12"}));
    EXPECT_EQ(summary, CString("sum"));

    CStringArray effects, titles;
    dates.Add("stale");
    const CString industryNews = R"({"root":[{"news":[{"data":[{"date":"d","effect":"+",)"
                                 R"("title":"t1","NewsID":"5"},{"title":"t2"}]}]}]})";
    ASSERT_EQ(ParseIndustryNews(industryNews, dates, effects, titles, ids), 0);
    EXPECT_EQ(Strings(dates), (Texts{"d"}));
    EXPECT_EQ(Strings(titles), (Texts{"t1", "t2"}));
    CStringArray onlyTitles;
    ASSERT_EQ(ParseIndustryNewsTitles(industryNews, onlyTitles), 0);
    EXPECT_EQ(Strings(onlyTitles), (Texts{"t1", "t2"}));
    // A cut-off document gives -1; what the arrays hold after that is not checked here.
    EXPECT_EQ(ParseIndustryNews("{", dates, effects, titles, ids), -1);
}

TEST(DoctorDocumentsTest, InstitutionsListsInPairs)
{
    CString summary;
    CStringArray tradeDates, netCapitals, types, capitals, endDates, rates;
    rates.Add("stale");
    ASSERT_EQ(ParseInstitutions(
                  R"({"root":[{"CapitalInOutGraph":[{"data":[{"TradeDate":"0601",)"
                  R"("NetCapital":"-3"}]}],"share":[{"data":[{"Rate":"1.2","EndDate":"0331"},)"
                  R"({"Rate":"1.4","EndDate":"0630"}]}],"CapitalInOut":[{"data":[{"Type":"fund",)"
                  R"("Capital":"7"}]}],"info":[{"data":[{"info":"inst"}]}]}]})",
                  summary, tradeDates, netCapitals, types, capitals, endDates, rates),
              0);
    // The sections stand in a different order in the document than in the argument list, so each
    // pair is checked against its own section.
    EXPECT_EQ(Strings(tradeDates), (Texts{"0601"}));
    EXPECT_EQ(Strings(netCapitals), (Texts{"-3"}));
    EXPECT_EQ(Strings(rates), (Texts{"1.2", "1.4"}));
    EXPECT_EQ(Strings(endDates), (Texts{"0331", "0630"}));
    EXPECT_EQ(Strings(types), (Texts{"fund"}));
    EXPECT_EQ(Strings(capitals), (Texts{"7"}));
    EXPECT_EQ(summary, CString("inst"));
}

TEST(DoctorDocumentsTest, HomeListsWithJsonCpp)
{
    std::vector<DoctorHomeList> lists;
    // The data array ends with a bare 5, which is skipped while the parse still succeeds. The
    // rating parser differs: it returns -1 for such an element.
    ASSERT_TRUE(ParseDoctorHomeLists(
        R"({"root":[{"item":[{"type":"MostHot","group":[{"data":[{"Change":"1.2",)"
        R"("SecuCode":"600000","SecuName":"N","Value":"9"},5]}]},{"type":"MedicalStar",)"
        R"("group":[]}]}]})",
        lists));
    // ASSERT stops the test here, because the lines below index into the vectors and would read
    // out of range if an entry were missing.
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].strType, CString("MostHot"));
    ASSERT_EQ(lists[0].groups.size(), 1u);
    ASSERT_EQ(lists[0].groups[0].size(), 1u); // the number is no entry
    EXPECT_EQ(lists[0].groups[0][0].strCode, CString("600000"));
    EXPECT_EQ(lists[0].groups[0][0].strValue, CString("9"));
    // A type with an empty group array still gets its own list entry.
    EXPECT_TRUE(lists[1].groups.empty());

    // The parse error is printed to standard output, so the capture must start before the call and
    // be ended by GetCapturedStdout.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(ParseDoctorHomeLists("{\"root\":", lists));
    const std::string out = testing::internal::GetCapturedStdout();
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(out.rfind("Failed to parse configuration\n", 0), 0u);
    // The prefix is 29 characters plus a newline, 30 in all, so a longer output must hold more
    // text.
    EXPECT_GT(out.size(), 30u); // the reader's error follows
    // The two lists from the successful parse are gone, so a failed call leaves no old results
    // behind.
    EXPECT_TRUE(lists.empty());
}

} // namespace doctordocstest
