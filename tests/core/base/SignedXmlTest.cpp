/*
 * Signed XML data files are put through signing, verifying, loading and saving here. Signing puts
 * a key attribute into the XML declaration, and verifying accepts a file only while that key fits
 * its text. Loading takes the requested .xml path, turns it into the .xdat twin and refuses a twin
 * that does not verify. The key depends on a module name and a signing word held for the whole
 * process, so the fixtures put them back between tests. Message boxes are answered in code and
 * recorded, which lets the load tests check what a user would be told.
 */
#include "core/base/FileRoutines.h"
#include "core/base/SignedXml.h"
#include "core/base/SystemInfo.h"
#include "platform/win/kernel/Profile.h"
#include "tests/core/CoreTestSupport.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

namespace
{

// The tamper tests look for "127", and the load test reads the server's name attribute, so both
// must stay in this text.
const char kXml[] = "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\r\n"
                    "<servers>\r\n  <server name=\"行情主站\" ip=\"127.0.0.1\" port=\"7709\" />\r\n"
                    "</servers>\r\n";

class SignedXmlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both settings outlive a test object, so they are set here as well as in TearDown; a test
        // then does not depend on what ran before it.
        SetXdatModuleName("UbPelvar");
        SetXdatSigningWord(XDAT_DEFAULT_SIGNING_WORD);
    }
    void TearDown() override
    {
        SetXdatModuleName("UbPelvar");
        SetXdatSigningWord(XDAT_DEFAULT_SIGNING_WORD);
    }
    // The name is appended without a separator, so this relies on str() ending in one; Read and
    // Write join through path() and must reach the same file.
    CString Path(const char* name) const { return CString(m_dir.str().c_str()) + name; }
    std::string Read(const char* name) const { return ReadFileBytes(m_dir.path() / name); }
    void Write(const char* name, const std::string& bytes) const
    {
        WriteFileBytes(m_dir.path() / name, bytes);
    }
    // A signed twin of kXml.
    void WriteSigned(const char* name) const
    {
        Write(name, kXml);
        // A failed ASSERT returns from this helper only, so the calling test still carries on with
        // its next line.
        ASSERT_TRUE(SignXdatFile(Path(name)));
    }

    TempDir m_dir;
};

// Collects message boxes instead of showing them.
struct MessageBoxes
{
    // The handler captures this, so an object must stay where it was built. Answering IDOK and
    // returning true lets the code under test go on without a user.
    MessageBoxes()
        : answerer(
              [this](const pelvar::ModalRequest& request, INT_PTR& result)
              {
                  texts.push_back(request.text);
                  types.push_back(request.type);
                  result = IDOK;
                  return true;
              })
    {
        pelvar::EnsureGuiApplication();
    }
    std::vector<std::string> texts;
    std::vector<UINT> types;
    // Declared last so that it is destroyed first: the handler is gone before the vectors it
    // fills.
    pelvar::ScopedModalAnswerer answerer;
};

} // namespace

// Only the extension changes, in whatever letter case it is written, and the rest of the path
// keeps its case. A path that is nothing but ".xml" has no name to keep and comes back unchanged,
// as do other extensions and the empty path.
TEST_F(SignedXmlTest, TwinPaths)
{
    struct Case
    {
        const char* path;
        const char* twin;
    };
    const Case cases[] = {
        {"Config\\servers.xml", "Config\\servers.xdat"},
        {"HELP\\PROMPT.XML", "HELP\\PROMPT.xdat"},
        {"a.Xml", "a.xdat"},
        {".xml", ".xml"},
        {"data.xdat", "data.xdat"},
        {"readme.txt", "readme.txt"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CString(c.twin), GetXdatPath(c.path)) << c.path;
}

TEST_F(SignedXmlTest, SignatureRoundTripAndWhatBreaksIt)
{
    WriteSigned("s.xdat");
    const std::string text = Read("s.xdat");
    EXPECT_EQ(std::string::npos, text.find("Pelvar")); // the word itself is never stored
    const size_t key = text.find("key=\"");
    ASSERT_NE(std::string::npos, key);
    // The key has to sit inside the declaration, that is before the first "?>".
    ASSERT_LT(key, text.find("?>"));
    EXPECT_TRUE(VerifyXdatFile(Path("s.xdat")));
    EXPECT_FALSE(fs::exists(m_dir.path() / "s.bak")); // the backup is gone after success

    struct Case
    {
        std::string text;
        bool verifies;
        const char* what;
    };
    std::string upper = text;
    // The 5 skips key=" so the loop starts at the first character of the signature and stops at
    // its closing quote; nothing else is capitalised.
    for (size_t i = key + 5; upper[i] != '"'; ++i)
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(upper[i])));
    std::string added = text;
    // The extra digit leaves the XML well formed, so a parser would not notice it; only the
    // signature can.
    added.insert(added.find("127"), "1");
    std::string blankInDeclaration = text;
    blankInDeclaration.insert(blankInDeclaration.find("?>"), " ");
    std::string noKey = kXml;
    const Case cases[] = {
        {text, true, "as signed"},
        {upper, true, "signature in capitals"},
        {"\r\n\r\n  " + text + "\n\n\t", true, "blank lines around the whole text"},
        {added, false, "one added character"},
        {blankInDeclaration, false, "a blank added inside the declaration"},
        {text.substr(0, text.size() / 2), false, "cut short"},
        {noKey, false, "no key attribute"},
        {"", false, "empty"},
    };
    for (const Case& c : cases)
    {
        Write("t.xdat", c.text);
        EXPECT_EQ(c.verifies, VerifyXdatFile(Path("t.xdat"))) << c.what;
    }
    EXPECT_FALSE(VerifyXdatFile(Path("missing.xdat")));
}

// The file on disk stays the same throughout; only the process settings change. The module name
// may be a full path, of which the folder does not count.
TEST_F(SignedXmlTest, SignatureDependsOnProgramNameAndWord)
{
    WriteSigned("s.xdat");
    SetXdatModuleName("/opt/ubpelvar/UbPelvar_d");
    EXPECT_TRUE(VerifyXdatFile(Path("s.xdat"))) << "a trailing _d is ignored";
    SetXdatModuleName("WqBrowser");
    EXPECT_FALSE(VerifyXdatFile(Path("s.xdat")));
    // The right name goes back first, so the last check can fail only because of the word.
    SetXdatModuleName("UbPelvar");
    SetXdatSigningWord("Abcdef");
    EXPECT_FALSE(VerifyXdatFile(Path("s.xdat")));
}

TEST_F(SignedXmlTest, SigningWithoutDeclarationAddsOne)
{
    Write("n.xdat", "<tips><tip id=\"1\">提示</tip></tips>");
    ASSERT_TRUE(SignXdatFile(Path("n.xdat")));
    const std::string text = Read("n.xdat");
    EXPECT_EQ(0u, text.find("<?xml key=\""));
    // The new declaration is followed by blank, carriage return, blank and then the old text.
    // These bytes are pinned because the verification below runs over the same file.
    EXPECT_NE(std::string::npos, text.find("\" ?> \r <tips>"));
    EXPECT_TRUE(VerifyXdatFile(Path("n.xdat")));
    EXPECT_FALSE(SignXdatFile(Path("missing.xdat")));
}

TEST_F(SignedXmlTest, LoadReadsTheVerifiedTwin)
{
    WriteSigned("servers.xdat");
    MessageBoxes boxes;
    TiXmlDocument doc;
    // The twin path keeps the capitals of the request, SERVERS.xdat, while the file is
    // servers.xdat, so the load must find it regardless of letter case.
    ASSERT_TRUE(LoadSignedXml(doc, Path("SERVERS.XML")));
    ASSERT_NE(nullptr, doc.RootElement());
    EXPECT_STREQ("servers", doc.RootElement()->Value());
    EXPECT_STREQ("行情主站", doc.RootElement()->FirstChildElement("server")->Attribute("name"));
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(SignedXmlTest, MissingTwin)
{
    MessageBoxes boxes;
    TiXmlDocument doc;
    EXPECT_FALSE(LoadSignedXml(doc, Path("none.xml")));
    EXPECT_TRUE(boxes.texts.empty()) << "neither file: no message";
    EXPECT_TRUE(doc.Error());
    EXPECT_EQ(TiXmlBase::TIXML_ERROR_OPENING_FILE, doc.ErrorId());

    Write("plain.xml", kXml);
    TiXmlDocument doc2;
    // The unsigned file is not used as a fallback: its presence only turns the silent failure into
    // a message naming the .xml path.
    EXPECT_FALSE(LoadSignedXml(doc2, Path("plain.xml")));
    ASSERT_EQ(1u, boxes.texts.size());
    EXPECT_EQ(std::string("数据文件 [") + Path("plain.xml").GetString() + "] 不存在！",
              boxes.texts[0]);
    // The type also carries button flags, so the icon bits are masked out before comparing.
    EXPECT_EQ(static_cast<UINT>(MB_ICONERROR), boxes.types[0] & MB_ICONMASK);
    EXPECT_FALSE(LoadSignedXml(doc2, "")) << "empty path";
}

TEST_F(SignedXmlTest, NestingTooDeepForTheParserIsRefused)
{
    // The parser descends one call per element level: a signed file nested a hundred thousand
    // deep would run it off the stack. Refused quietly, as unreadable; ordinary depths load,
    // and markup inside comments, CDATA, attribute values and empty elements adds no depth.
    struct Case
    {
        const char* what;
        std::string body;
        bool loads;
    };
    auto nested = [](int nDepth)
    {
        std::string text;
        for (int i = 0; i < nDepth; ++i)
            text += "<a>";
        for (int i = 0; i < nDepth; ++i)
            text += "</a>";
        return text;
    };
    // The real depth is two, but each round holds three "<a>" that are not elements. A scan that
    // counted them would reach 15000 open levels and wrongly refuse the file. The quoted '>'
    // checks that a tag does not end inside an attribute value.
    std::string flat = "<r>";
    for (int i = 0; i < 5000; ++i)
        flat += "<!-- <a> --><![CDATA[<a>]]><b v=\"<a>\" /><c x='>'></c>";
    flat += "</r>";
    // Each "<a>" is three characters, so the first 300000 characters of the nested text are
    // exactly its hundred thousand opening tags with no closing one.
    const Case cases[] = {
        {"a hundred thousand levels", nested(100000), false},
        {"never closed", nested(100000).substr(0, 300000), false},
        {"two hundred levels", nested(200), true},
        {"many siblings", flat, true},
    };
    MessageBoxes boxes;
    for (const Case& c : cases)
    {
        Write("deep.xdat", "<?xml version=\"1.0\" ?>" + c.body);
        // Every body is signed, so a refusal cannot come from a bad signature.
        ASSERT_TRUE(SignXdatFile(Path("deep.xdat")));
        TiXmlDocument doc;
        EXPECT_EQ(c.loads, LoadSignedXml(doc, Path("deep.xml"))) << c.what;
        EXPECT_EQ(c.loads, doc.RootElement() != nullptr) << c.what;
    }
    EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(SignedXmlTest, DamagedTwinEndsTheRunThroughTheNormalExit)
{
    WriteSigned("tips.xdat");
    std::string text = Read("tips.xdat");
    text.insert(text.find("127"), "1");
    // Written back without signing again, so the key still belongs to the text before the
    // insertion.
    Write("tips.xdat", text);

    MessageBoxes boxes;
    TiXmlDocument doc;
    EXPECT_FALSE(LoadSignedXml(doc, Path("tips.xml")));
    EXPECT_EQ(TiXmlBase::TIXML_ERROR_OPENING_FILE, doc.ErrorId());
    ASSERT_EQ(1u, boxes.texts.size());
    EXPECT_EQ(std::string("数据文件 [") + Path("tips.xdat").GetString() +
                  "] 被损坏！软件无法正常运行。\n请重新安装本软件，或者联系客服。",
              boxes.texts[0]);
    // The process was not killed: the quit message ends the message loop, whose caller then
    // runs the program's exit processing.
    EXPECT_EQ(1, pelvar::RunMessageLoop());
}

TEST_F(SignedXmlTest, SaveWritesASignedTwin)
{
    TiXmlDocument doc;
    // LinkEndChild hands the node to the document, which deletes it; that is why nothing here
    // frees the declaration or the root.
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "gb2312", ""));
    auto* root = new TiXmlElement("prompt");
    root->SetAttribute("text", "涨停提示");
    doc.LinkEndChild(root);
    ASSERT_TRUE(SaveSignedXml(Path("help\\prompt.xml"), doc)); // the folder is created
    EXPECT_TRUE(VerifyXdatFile(Path("help\\prompt.xdat")));
    ASSERT_TRUE(SaveSignedXml(Path("prompt.xml"), doc));
    // Saving under an .xml name leaves just the twin, with no readable copy beside it.
    EXPECT_FALSE(fs::exists(m_dir.path() / "prompt.xml"));
    EXPECT_TRUE(VerifyXdatFile(Path("prompt.xdat")));
    MessageBoxes boxes;
    TiXmlDocument back;
    ASSERT_TRUE(LoadSignedXml(back, Path("prompt.xml")));
    EXPECT_STREQ("涨停提示", back.RootElement()->Attribute("text"));
    EXPECT_FALSE(SaveSignedXml("", doc));
}

TEST_F(SignedXmlTest, ToolSignsForTheProgram)
{
    Write("list.xml", kXml);
    const std::string tool = PELVAR_XDATSIGN;
    const std::string xml = (m_dir.path() / "list.xml").string();
    // Given only an input, the tool writes the twin next to it, and with no options its word and
    // module must match the defaults set by the fixture. The single quotes keep the shell from
    // splitting the path.
    ASSERT_EQ(0, std::system((tool + " '" + xml + "'").c_str()));
    EXPECT_TRUE(VerifyXdatFile(Path("list.xdat")));
    EXPECT_EQ(0, std::system(
                     (tool + " --verify '" + (m_dir.path() / "list.xdat").string() + "'").c_str()));

    // Another word and module, into a named output.
    const std::string out = (m_dir.path() / "other.xdat").string();
    ASSERT_EQ(
        0,
        std::system((tool + " --word Qwerty --module Tallyr '" + xml + "' '" + out + "'").c_str()));
    // The same file fails under the fixture's settings and passes once both the module and the
    // word match the tool's options, which shows that the options reached the signature.
    EXPECT_FALSE(VerifyXdatFile(Path("other.xdat")));
    SetXdatModuleName("Tallyr");
    SetXdatSigningWord("Qwerty");
    EXPECT_TRUE(VerifyXdatFile(Path("other.xdat")));

    Write("bad.xdat", "<?xml key=\"00\" ?><a/>");
    EXPECT_NE(0, std::system(
                     (tool + " --verify '" + (m_dir.path() / "bad.xdat").string() + "' 2>/dev/null")
                         .c_str()));
    // Run without arguments, the tool must report failure through its exit status; its error text
    // is discarded to keep the test output readable.
    EXPECT_NE(0, std::system((tool + " 2>/dev/null").c_str()));
}

namespace
{
class WordTestSystemInfo : public CSystemInfo
{
};

class SigningWordSettingTest : public coretest::ProgramFolderTest
{
protected:
    // Load changes the word for the whole process, and the destructor restores it even when an
    // ASSERT ends the test early.
    ~SigningWordSettingTest() override { SetXdatSigningWord(XDAT_DEFAULT_SIGNING_WORD); }
};
} // namespace

// Without a setting, Load leaves the default word in force. After XdatSigningWord is written to
// the Config section, a fresh object's Load must switch the process to "Qwerty".
TEST_F(SigningWordSettingTest, TheSettingsGiveTheSigningWord)
{
    {
        WordTestSystemInfo info;
        info.Load();
        EXPECT_EQ(CString(XDAT_DEFAULT_SIGNING_WORD), GetXdatSigningWord());
    }
    ASSERT_TRUE(
        WritePrivateProfileString("Config", "XdatSigningWord", "Qwerty", GetConfigFilePath()));
    WordTestSystemInfo info;
    info.Load();
    EXPECT_EQ(CString("Qwerty"), GetXdatSigningWord());
}
