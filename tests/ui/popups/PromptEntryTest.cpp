#include "ui/popups/PromptEntry.h"

#include "core/base/AppPath.h"
#include "core/base/SignedXml.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/base/TextCodec.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Collects message boxes instead of showing them.
struct CollectedMessageBoxes
{
    CollectedMessageBoxes()
        : answerer(
              [this](const pelvar::ModalRequest& request, INT_PTR& result)
              {
                  texts.push_back(request.text);
                  result = IDOK;
                  return true;
              })
    {
    }
    std::vector<std::string> texts;
    pelvar::ScopedModalAnswerer answerer;
};

// A prompt file written from GBK text (the tests' literals) as the UTF-8 the file holds.
class PromptEntryTest : public ::testing::Test
{
protected:
    // The files are signed for the program, not for the test program.
    void SetUp() override
    {
        m_strModule = GetXdatModuleName();
        SetXdatModuleName("UbPelvar");
    }
    void TearDown() override { SetXdatModuleName(m_strModule); }

    CString Path(const char* pszName) const { return CString(m_dir.str().c_str()) + pszName; }
    void WriteUtf8(const char* pszName, const std::string& strGbk) const
    {
        testsupport::WriteFileBytes(m_dir.path() / pszName, pelvar::GbkToUtf8(strGbk));
    }
    // Writes the plain file and its signed twin.
    void WriteSigned(const char* pszXml, const char* pszXdat, const std::string& strGbk) const
    {
        WriteUtf8(pszXml, strGbk);
        WriteUtf8(pszXdat, strGbk);
        ASSERT_TRUE(SignXdatFile(Path(pszXdat)));
    }

    testsupport::TempDir m_dir;
    CString m_strModule;
};

const char kPrompt[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
    "<!-- a comment before the root -->\n"
    "<anyroot>\n"
    "  <tip name=\"ab\"><parameters><title>甲乙</title>"
    "<content>甲乙的说明，带“引号”和（括号）</content></parameters></tip>\n"
    "  <tip name=\"市盈率\"><parameters><title>市盈率（PE）</title>"
    "<content>股价除以每股收益</content></parameters></tip>\n"
    "  <note name=\"cd\"><parameters><title>不是tip</title></parameters></note>\n"
    "  <tip name=\"empty\"><parameters><title></title></parameters></tip>\n"
    "  <tip name=\"empty\"><parameters><title>后来的</title></parameters></tip>\n"
    "  <tip name=\"titleonly\"><parameters><title>只有标题</title>"
    "</parameters></tip>\n"
    "  <tip name=\"bare\" />\n"
    "  <tip><parameters><title>无名</title></parameters></tip>\n"
    "</anyroot>\n";

} // namespace

TEST_F(PromptEntryTest, FindsTheFirstTipByNameWithoutBlanks)
{
    WriteSigned("prompt.xml", "prompt.xdat", kPrompt);
    struct Case
    {
        const char* name;
        BOOL found;
        const char* title;
        const char* content;
    };
    const Case cases[] = {
        {"ab", TRUE, "甲乙", "甲乙的说明，带“引号”和（括号）"}, // UTF-8 in the file, GBK out
        {"a b", TRUE, "甲乙", "甲乙的说明，带“引号”和（括号）"},
        {"  a  b ", TRUE, "甲乙", "甲乙的说明，带“引号”和（括号）"},
        {"市 盈 率", TRUE, "市盈率（PE）", "股价除以每股收益"},
        {"AB", FALSE, "", ""},    // names compare case-sensitively
        {"cd", FALSE, "", ""},    // only "tip" elements count
        {"empty", FALSE, "", ""}, // the first tip of the name decides, empty or not
        {"titleonly", TRUE, "只有标题", ""},
        {"bare", FALSE, "", ""}, // no parameters
        {"missing", FALSE, "", ""},
    };
    for (const Case& c : cases)
    {
        CString title = "old title", content = "old content";
        EXPECT_EQ(c.found, ReadPromptEntry(c.name, Path("prompt.xml"), title, content)) << c.name;
        EXPECT_STREQ(c.title, title) << c.name;
        EXPECT_STREQ(c.content, content) << c.name;
    }
}

TEST_F(PromptEntryTest, UnreadableFilesFindNothing)
{
    CollectedMessageBoxes boxes;
    CString title = "x", content = "y";
    // Neither the file nor its twin: nothing, quietly.
    EXPECT_FALSE(ReadPromptEntry("ab", Path("prompt.xml"), title, content));
    EXPECT_TRUE(title.IsEmpty());
    EXPECT_TRUE(content.IsEmpty());
    EXPECT_TRUE(boxes.texts.empty());

    // Only the plain file: the loader reports the missing twin.
    WriteUtf8("plain.xml", kPrompt);
    EXPECT_FALSE(ReadPromptEntry("ab", Path("plain.xml"), title, content));
    ASSERT_EQ(1u, boxes.texts.size());
    EXPECT_EQ(std::string("数据文件 [") + Path("plain.xml").GetString() + "] 不存在！",
              boxes.texts[0]);

    // A twin that is no XML document, or has no root, finds nothing.
    WriteSigned("broken.xml", "broken.xdat", "<?xml version=\"1.0\" ?><prompt><tip name=\"ab\">");
    WriteSigned("noroot.xml", "noroot.xdat", "<?xml version=\"1.0\" ?><!-- nothing -->");
    EXPECT_FALSE(ReadPromptEntry("ab", Path("broken.xml"), title, content));
    EXPECT_FALSE(ReadPromptEntry("ab", Path("noroot.xml"), title, content));
    EXPECT_EQ(1u, boxes.texts.size());

    // A signed file made to hurt: nested deeper than the parser's stack reaches, or a tip whose
    // texts would make a bubble of hundreds of thousands of pixels. Refused, the outputs empty;
    // the other tips of the file still serve.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    WriteSigned("deep.xml", "deep.xdat",
                std::string("<?xml version=\"1.0\" ?><prompt>") + deep + "</prompt>");
    title = "x";
    content = "y";
    EXPECT_FALSE(ReadPromptEntry("ab", Path("deep.xml"), title, content));
    EXPECT_TRUE(title.IsEmpty());
    EXPECT_TRUE(content.IsEmpty());

    std::string huge;
    for (int i = 0; i < 20000; ++i)
        huge += "很长";
    WriteSigned("huge.xml", "huge.xdat",
                std::string("<?xml version=\"1.0\" ?><prompt>") +
                    "<tip name=\"longcontent\"><parameters><title>甲</title><content>" + huge +
                    "</content></parameters></tip>"
                    "<tip name=\"longtitle\"><parameters><title>" +
                    huge +
                    "</title><content>乙</content></parameters></tip>"
                    "<tip name=\"ab\"><parameters><title>甲乙</title><content>说明</content>"
                    "</parameters></tip></prompt>");
    for (const char* pszName : {"longcontent", "longtitle"})
    {
        title = "x";
        content = "y";
        EXPECT_FALSE(ReadPromptEntry(pszName, Path("huge.xml"), title, content)) << pszName;
        EXPECT_TRUE(title.IsEmpty()) << pszName;
        EXPECT_TRUE(content.IsEmpty()) << pszName;
    }
    EXPECT_TRUE(ReadPromptEntry("ab", Path("huge.xml"), title, content));
    EXPECT_STREQ("说明", content);
    EXPECT_EQ(1u, boxes.texts.size());
}

TEST_F(PromptEntryTest, DamagedTwinIsReportedAndEndsTheRun)
{
    WriteSigned("prompt.xml", "prompt.xdat", kPrompt);
    std::string text = testsupport::ReadFileBytes(m_dir.path() / "prompt.xdat");
    text.insert(text.find("name=\"ab\""), " ");
    testsupport::WriteFileBytes(m_dir.path() / "prompt.xdat", text);

    CollectedMessageBoxes boxes;
    CString title, content;
    EXPECT_FALSE(ReadPromptEntry("ab", Path("prompt.xml"), title, content));
    EXPECT_TRUE(title.IsEmpty());
    ASSERT_EQ(1u, boxes.texts.size());
    EXPECT_EQ(std::string("数据文件 [") + Path("prompt.xdat").GetString() +
                  "] 被损坏！软件无法正常运行。\n请重新安装本软件，或者联系客服。",
              boxes.texts[0]);
    // The quit message ends the message loop, so the program's exit processing runs.
    EXPECT_EQ(1, pelvar::RunMessageLoop());
}

// The prompt file the build signs into the program folder has a help text for every figure of
// the fundamentals panel, found by the name the panel shows (with its blanks).
TEST_F(PromptEntryTest, ShippedFileExplainsTheFundamentalsFigures)
{
    pelvar::SetAppPathOverride(PELVAR_PROGRAM_DIR);
    const CString strPath = GetPromptFilePath();
    pelvar::SetAppPathOverride("");
    const char* const names[] = {"净利增长", "市 盈 率", "主营增长", "市 净 率", "每股收益",
                                 "每股净资", "总 股 本", "总 市 值", "流通股本", "流通市值",
                                 "股东户数", "户均持股", "主营收入", "营业利润", "净 利 润",
                                 "主营利润", "净资收益", "现 金 流"};
    CollectedMessageBoxes boxes;
    for (const char* name : names)
    {
        CString title, content;
        EXPECT_TRUE(ReadPromptEntry(name, strPath, title, content)) << name;
        EXPECT_FALSE(title.IsEmpty()) << name;
        EXPECT_GT(content.GetLength(), 20) << name;
        EXPECT_TRUE(pelvar::IsValidGbk(content.GetString())) << name;
    }
    EXPECT_TRUE(boxes.texts.empty());
}
