// The news web control's texts: the body clean-up, the sanitiser, the template fill and the
// list lines, as strings.
#include "news/NewsHtml.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// One row of the clean-up table. The name becomes part of the test's name, and expected is the
// whole result, compared in full and not as a fragment.
struct TidyCase
{
    const char* name;
    const char* body;
    const char* expected;
};

// The rows pin rules that act on each other: text is wrapped in a paragraph unless it already
// begins with one in either case, and a line break closes one paragraph and opens the next.
// Decoding runs on its own output, so "&amp;lt;" turns into "&lt;" and then into "<".
const TidyCase kTidyCases[] = {
    {"blank line between two lines", "a\r\n\r\nb", "<p>a</p><p>b</p>"},
    {"one line break", "a\r\nb", "<p>a</p><p>b</p>"},
    {"ampersand before lt decodes twice", "x &amp;lt; y", "<p>x < y</p>"},
    {"entities", "&quot;q&quot;&nbsp;&gt;", "<p>\"q\" ></p>"},
    {"comment", "a<!-- hidden\r\nline -->b", "<p>ab</p>"},
    {"span opening tag", "<span class=\"x\">t</span>", "<p>t</span></p>"},
    {"bracketed tag", "[img]x[/img]y", "<p>xy</p>"},
    {"link keeps its text", "<a href=\"http://x\">go</a> <A HREF=y>on</A>", "<p>go on</p>"},
    {"font and bold", "<font color=red>r</font><strong>s</strong><b>b</b>", "<p>rsb</p>"},
    {"triple break", "a<BR><BR><BR>b", "<p>a<BR>b</p>"},
    {"starting paragraph kept", "<p>x</p>", "<p>x</p>"},
    {"starting capital paragraph kept", "<P>x</P>", "<P>x</P>"},
};

// Adds no state; it only ties the table's row type to TEST_P, so each row runs and fails as a test
// of its own.
class NewsTidyTest : public ::testing::TestWithParam<TidyCase>
{
};

TEST_P(NewsTidyTest, CleansAsTheServicesTextsNeed)
{
    // Turned into std::string so that gtest compares the characters and prints them when they
    // differ.
    EXPECT_EQ(std::string(news::TidyNewsBody(GetParam().body)), GetParam().expected);
}

// The last argument makes a test name from each row. Spaces and hyphens become underscores,
// because gtest takes only letters, digits and underscores there. Names must still differ after
// that, or the registration fails.
INSTANTIATE_TEST_SUITE_P(Cases, NewsTidyTest, ::testing::ValuesIn(kTidyCases),
                         [](const ::testing::TestParamInfo<TidyCase>& info)
                         {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

// One row of the sanitiser table. Both checks look for fragments, so a row states only the part of
// the result it is about.
struct SanitizeCase
{
    const char* name;
    const char* body;      // as the service sends it
    const char* forbidden; // must not be in the cleaned body
    const char* kept;      // must be in it (may be empty)
};

// Escaped tags are decoded before the sanitiser sees them, so they are dropped like plain ones,
// and a less-than sign that opens no tag is escaped again. Script, iframe and object lose their
// content with the tag, while a refused attribute goes alone: "<img src=\"javascript:alert(1)\">"
// leaves "<img>".
const SanitizeCase kSanitizeCases[] = {
    {"script tag", "a<script>alert(1)</script>b", "script", "<p>ab</p>"},
    {"escaped script tag", "&lt;script&gt;alert(1)&lt;/script&gt;x", "alert", "<p>x</p>"},
    {"onerror attribute", "<img src=\"http://i/x.png\" onerror=\"alert(1)\">", "onerror",
     "<img src=\"http://i/x.png\">"},
    {"script address image", "<img src=\"javascript:alert(1)\">", "javascript", "<img>"},
    {"iframe with content", "x<iframe src=\"http://e\">in</iframe>y", "iframe", "xy"},
    {"object and embed", "<object data=x><embed src=y></object>z", "object", "z"},
    {"event attribute in any case", "<div ONCLICK='go()' align=center>d</div>", "go()",
     "<div align=\"center\">d</div>"},
    {"a lone less-than sign", "1 &lt; 2", "< 2", "1 &lt; 2"},
    {"unclosed tag", "x <img src=x onerror=alert(1)", "onerror", "x <img>"},
    {"less-than at the end", "a <", "a <", "a &lt;"},
    {"escaped link with script address",
     "&lt;a href=&quot;javascript:alert(1)&quot;&gt;x&lt;/a&gt;", "javascript", "x"},
};

class NewsSanitizeTest : public ::testing::TestWithParam<SanitizeCase>
{
};

// The search is case-sensitive. That is why the row with ONCLICK looks for the handler's text
// "go()" and not for the attribute's name.
TEST_P(NewsSanitizeTest, LeavesNothingThatRuns)
{
    // The cast picks the character pointer of the returned string, and std::string copies the text
    // before that temporary ends with the statement.
    const std::string cleaned = static_cast<LPCTSTR>(news::CleanNewsBody(GetParam().body));
    EXPECT_EQ(cleaned.find(GetParam().forbidden), std::string::npos) << cleaned;
    EXPECT_NE(cleaned.find(GetParam().kept), std::string::npos) << cleaned;
}

INSTANTIATE_TEST_SUITE_P(Cases, NewsSanitizeTest, ::testing::ValuesIn(kSanitizeCases),
                         [](const ::testing::TestParamInfo<SanitizeCase>& info)
                         {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return n;
                         });

// Guards against a clean-up whose cost or depth grows with the length of a comment, which the
// short table rows would not show.
TEST(NewsCleanTest, ALongBodyWithALongCommentIsCleaned)
{
    // 200 KB: a comment of 100 KB between two halves of text.
    std::string body(50 * 1024, 'a');
    body += "\r\n<!--" + std::string(100 * 1024, 'c') + "-->\r\n";
    body += std::string(50 * 1024, 'b');
    const std::string cleaned = static_cast<LPCTSTR>(news::CleanNewsBody(body.c_str()));
    // The empty paragraph is expected. The breaks on either side of the comment are not adjacent
    // while it stands, so they are not merged the way "a\r\n\r\nb" is in the table.
    EXPECT_EQ(cleaned, "<p>" + std::string(50 * 1024, 'a') + "</p><p></p><p>" +
                           std::string(50 * 1024, 'b') + "</p>");
}

// In the two-byte Chinese code pages the second byte of a character can equal an ASCII sign such
// as '[', so the clean-up must step over whole characters.
TEST(NewsCleanTest, TwoByteCharactersPassUntouched)
{
    EXPECT_EQ(std::string(news::CleanNewsBody("中文正文\r\n第二段")),
              "<p>中文正文</p><p>第二段</p>");
}

// Builds an item with just the fields that the date and list functions are tested on; the rest
// stay as the constructor leaves them.
news::CNewsTitle NewsHtmlItem(int nType, const char* pszDate, const char* pszTitle = "t",
                              const char* pszMedia = "")
{
    news::CNewsTitle t;
    t.m_nType = nType;
    t.m_strDateTime = pszDate;
    t.m_strTitle = pszTitle;
    t.m_strMedia = pszMedia;
    return t;
}

TEST(NewsDateTest, ArticleAndListDatesByType)
{
    struct Case
    {
        int type;
        const char* date;
        const char* article;
        const char* list;
    };
    // The article date is cut to the day except for type 700, which keeps the minutes. The list
    // date keeps minutes for 101, only the day for 102 and the full text for the others.
    // "2024-05-06 9:30" is 15 characters, shorter than the 16 of a cut at the minutes, and passes
    // whole.
    const Case cases[] = {
        {101, "2024-05-06 09:30:15", "2024-05-06", "2024-05-06 09:30"},
        {102, "2024-05-06 09:30:15", "2024-05-06", "2024-05-06"},
        {803, "2024-05-06 09:30:15", "2024-05-06", "2024-05-06 09:30:15"},
        {806, "2024-05-06 09:30:15", "2024-05-06", "2024-05-06 09:30:15"},
        {900, "2024-05-06 09:30:15", "2024-05-06", "2024-05-06 09:30:15"},
        {700, "2024-05-06 09:30:15", "2024-05-06 09:30", "2024-05-06 09:30:15"},
        {700, "2024-05-06 9:30", "2024-05-06 9:30", "2024-05-06 9:30"},
    };
    for (const Case& c : cases)
    {
        const news::CNewsTitle t = NewsHtmlItem(c.type, c.date);
        EXPECT_EQ(std::string(news::GetNewsArticleDate(t)), c.article) << c.type << " " << c.date;
        EXPECT_EQ(std::string(news::GetNewsListDate(t)), c.list) << c.type << " " << c.date;
    }
}

TEST(NewsFillTest, TitleSourceDateAndBodyGoInOnce)
{
    // The placeholders are ordinary words in the template, so the same words can also turn up in a
    // title or a body. Filling must therefore not search text it has just put in.
    const CString tmpl = "<h1>新闻标题</h1><div>日期</div><div>下载中</div>";
    EXPECT_EQ(std::string(news::FillNewsTemplate(tmpl, "M", "T", "2024-05-06", "<p>b</p>")),
              "<h1>T</h1><div>来源：M&nbsp;&nbsp;2024-05-06</div><div><p>b</p></div>");
    // Without a source the date stands alone.
    EXPECT_EQ(std::string(news::FillNewsTemplate(tmpl, "", "T", "2024-05-06", "x")),
              "<h1>T</h1><div>2024-05-06</div><div>x</div>");
    // A placeholder inside a filled-in text stays text: the title's "下载中" and the body's
    // "日期" are not replaced.
    EXPECT_EQ(
        std::string(news::FillNewsTemplate(tmpl, "", "数据下载中", "D", "<p>日期与新闻标题</p>")),
        "<h1>数据下载中</h1><div>D</div><div><p>日期与新闻标题</p></div>");
}

// Title, source and date are plain text and get escaped, whereas the body in the test above goes
// in as markup. This template has no place for the body, so "body" does not appear in the result.
TEST(NewsFillTest, TitleSourceAndDateAreEscaped)
{
    const std::string filled = static_cast<LPCTSTR>(
        news::FillNewsTemplate("新闻标题|日期", "<b>M</b>", "<script>x</script>&", "<i>", "body"));
    EXPECT_EQ(
        filled,
        "&lt;script&gt;x&lt;/script&gt;&amp;|来源：&lt;b&gt;M&lt;/b&gt;&nbsp;&nbsp;&lt;i&gt;");
}

TEST(NewsFillTest, AHalfCharacterAtTheTitlesEndIsCut)
{
    CString title = "标题";
    title = title.Left(3); // one whole character and a lone lead byte
    // Left alone, the lone lead byte would pair with the "]" after it and swallow the bracket, and
    // in a page the start of a tag.
    EXPECT_EQ(std::string(news::FillNewsTemplate("[新闻标题]", "", title, "", "")), "[标]");
}

TEST(NewsListTest, LinesCallTheListClickWithTheirIndex)
{
    CSortArray<news::CNewsTitle> items(1);
    items.InsertAt(0, NewsHtmlItem(101, "2024-05-06 09:30:15", "一号"));
    items.InsertAt(1, NewsHtmlItem(102, "2024-05-05 08:00:00", "<二号>"));
    items.InsertAt(2, NewsHtmlItem(700, "2024-05-04 07:00:00", "三号"));
    const std::string lines = static_cast<LPCTSTR>(news::MakeNewsListLines(items));
    // The number in each link is the item's place in the array, so lines and array must keep the
    // same order. The dates follow the list rule of each type, and titles are escaped.
    EXPECT_EQ(lines, "<a href=\"javascript:window.external.OnJSCallListClick(0)\"><span "
                     "class=\"t\">2024-05-06 09:30</span>一号</a> \r\n"
                     "<a href=\"javascript:window.external.OnJSCallListClick(1)\"><span "
                     "class=\"t\">2024-05-05</span>&lt;二号&gt;</a> \r\n"
                     "<a href=\"javascript:window.external.OnJSCallListClick(2)\"><span "
                     "class=\"t\">2024-05-04 07:00:00</span>三号</a> \r\n");
    // The list template knows only its own placeholder; the words that the article template
    // replaces stay untouched.
    EXPECT_EQ(std::string(news::FillNewsListTemplate("<div>日期 新闻标题</div>内容列表", "L")),
              "<div>日期 新闻标题</div>L");
}

} // namespace
