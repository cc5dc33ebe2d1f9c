// The trading programs: the linked-program file read and written back, the search over a fake
// applications folder, the merge with the linked programs and the default chosen by itself, the
// lists after a choice by name, and the start of the default program as an argument vector.
#include "tests/core/CoreTestSupport.h"

#include "platform/win/kernel/Path.h"
#include "platform/win/kernel/Profile.h"
#include "platform/win/user/GuiApplication.h"
#include "trade/brokers/BrokerPrograms.h"
#include "trade/brokers/RelateInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace brokerprogramstest
{

namespace fs = std::filesystem;
using testsupport::U8;

class BrokerProgramsTest : public coretest::ProgramFolderTest
{
protected:
    void SetUp() override
    {
        // The environment belongs to the whole process, so the old values are kept for TearDown().
        // The new ones point the search at the temporary folder, where it meets the entries a test
        // has made and not those of the machine.
        SaveEnv("XDG_DESKTOP_DIR", m_desktopEnv);
        SaveEnv("XDG_DATA_HOME", m_dataEnv);
        ::setenv("XDG_DESKTOP_DIR", (m_home.path() / "Desktop").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (m_home.path() / "share").c_str(), 1);
        fs::create_directories(m_home.path() / "Desktop");
        fs::create_directories(Apps());
        // Replaces the real start: the argument vector is recorded and success reported, so no
        // process runs.
        SetBrokerProgramStarter(
            [this](const std::vector<std::string>& argv)
            {
                m_started.push_back(argv);
                return true;
            });
    }
    void TearDown() override
    {
        // An empty function brings back the real start. It also drops the lambda, which holds a
        // pointer to this fixture and must not outlive it.
        SetBrokerProgramStarter({});
        RestoreEnv("XDG_DESKTOP_DIR", m_desktopEnv);
        RestoreEnv("XDG_DATA_HOME", m_dataEnv);
    }

    fs::path Apps() const { return m_home.path() / "share" / "applications"; }

    // A program file (native name in UTF-8).
    fs::path MakeProgram(const std::string& name, bool bExecutable = true,
                         const std::string& text = "#!/bin/sh\n")
    {
        const fs::path program = m_home.path() / "bin" / name;
        testsupport::WriteFileBytes(program, text);
        // The execute permission is what makes the file a program here. owner_read replaces the
        // whole mode, so such a file exists and can be read but not run.
        fs::permissions(program, bExecutable ? fs::perms::owner_all : fs::perms::owner_read);
        return program;
    }
    // An application entry named by its (UTF-8) title.
    void Entry(const std::string& title, const fs::path& program)
    {
        testsupport::WriteFileBytes(Apps() / (title + ".desktop"),
                                    "[Desktop Entry]\nType=Application\nName=" + title +
                                        "\nExec=" + program.string() + "\n");
    }
    static CString P(const fs::path& path) { return pelvar::ProgramPath(path.string()); }
    // Paths read from the linked-program file come back in lower case, while the search keeps the
    // case it finds. Tests compare with Lower() for the first and with P() for the second.
    static CString Lower(const fs::path& path)
    {
        CString s = P(path);
        s.MakeLower();
        return s;
    }
    void WriteRelate(const std::string& text)
    {
        testsupport::WriteFileBytes(AppFile("RelateInf.dat"), text);
    }
    std::string ReadRelate() const { return testsupport::ReadFileBytes(AppFile("RelateInf.dat")); }
    static void DisableSearch(bool bDisable)
    {
        WritePrivateProfileString("System", "DisableAutoSearchBroker", bDisable ? "1" : "0",
                                  GetConfigFilePath());
    }

    testsupport::TempDir m_home;
    std::vector<std::vector<std::string>> m_started;

private:
    static void SaveEnv(const char* name, std::string& value)
    {
        const char* v = std::getenv(name);
        // The single byte 0x01 stands for a variable that was not set, so RestoreEnv() can tell it
        // from one set to an empty text and removes it again.
        value = v ? v : std::string("\x01");
    }
    static void RestoreEnv(const char* name, const std::string& value)
    {
        if (value == "\x01")
            ::unsetenv(name);
        else
            ::setenv(name, value.c_str(), 1);
    }
    std::string m_desktopEnv, m_dataEnv;
};

TEST_F(BrokerProgramsTest, RelateLinesLoadOnlyProgramsAndAreWrittenBackAlike)
{
    const fs::path program = MakeProgram("Xiadan");
    const fs::path script = MakeProgram("notes.txt", false);
    CString upper = P(program);
    upper.MakeUpper();
    // Besides the good first line the file holds a folder, a file that cannot be run, a missing
    // program, the first program again in its real case, and a line with too few fields. The first
    // path is in capitals and still finds the file named Xiadan.
    WriteRelate("*#\t委托\t" + std::string(upper.GetString()) + "\t-a\r\n" + "-\tfolder\t" +
                P(m_home.path() / "bin").GetString() + "\r\n" + "\tnot runnable\t" +
                P(script).GetString() + "\r\n" + "#\tgone\t" +
                P(m_home.path() / "bin" / "gone").GetString() + "\r\n" + "-\tagain\t" +
                P(program).GetString() + "\r\n" + "short\r\n");
    CRelateInfoArray arr;
    ASSERT_TRUE(LoadRelateInf(arr));
    // The repeated program is dropped although its name, its mark and the case of its path differ:
    // the first line wins.
    ASSERT_EQ(arr.size(), 1u);
    EXPECT_EQ(arr[0].m_nFlags, RELATE_DEFAULT | RELATE_BY_HAND);
    EXPECT_STREQ(arr[0].m_strName, "委托");
    EXPECT_STREQ(arr[0].m_strPath, Lower(program));
    EXPECT_STREQ(arr[0].m_strArgs, "-a");
    EXPECT_STREQ(GetCommandLine(arr[0]), "\"" + Lower(program) + "\" -a");

    ASSERT_TRUE(SaveRelateInf(&arr, nullptr));
    // The skipped lines do not come back on saving, and the path is written in the lower case it
    // was loaded in.
    EXPECT_EQ(ReadRelate(), "*#\t委托\t" + std::string(Lower(program).GetString()) + "\t-a\r\n");
}

TEST_F(BrokerProgramsTest, MarksAndTheSmallRoutines)
{
    // The mark for default or removed comes first and # follows it, with one tab after both. With
    // no flag there is neither mark nor tab, so the line starts with the name.
    const struct
    {
        int flags;
        const char* mark;
    } marks[] = {{0, ""},
                 {RELATE_DEFAULT, "*\t"},
                 {RELATE_REMOVED, "-\t"},
                 {RELATE_BY_HAND, "#\t"},
                 {RELATE_DEFAULT | RELATE_BY_HAND, "*#\t"},
                 {RELATE_REMOVED | RELATE_BY_HAND, "-#\t"}};
    for (const auto& m : marks)
    {
        RelateInfo info{m.flags, "名", "/p/x", "", 0};
        const CString line = FormatRelateLine(info);
        // Without arguments the line ends right after the path, with no tab in between.
        EXPECT_STREQ(line, CString(m.mark) + "名\t/p/x\r\n");
        RelateInfo back;
        ASSERT_TRUE(ParseRelateLine(line, back)) << m.mark;
        EXPECT_EQ(back.m_nFlags, m.flags) << m.mark;
    }
    // An entry without a name gives no line at all, and in the next check one without a path gives
    // no command, even if it has arguments.
    EXPECT_STREQ(FormatRelateLine(RelateInfo{0, "", "/p/x", "", 0}), "");
    EXPECT_STREQ(GetCommandLine(RelateInfo{0, "n", "", "-a", 0}), "");

    CRelateInfoArray arr = {{RELATE_DEFAULT, "a", "/p/a", "", 0},
                            {RELATE_DEFAULT | RELATE_BY_HAND, "b", "/p/b", "", 0},
                            {0, "c", "/p/c", "", 0}};
    // The path decides, without regard to case, although the name X fits nothing. In the next
    // check the path is empty, so the name B is used and finds entry 1.
    EXPECT_EQ(FindRelate(RelateInfo{0, "X", "/P/C", "", 0}, arr), 2);
    EXPECT_EQ(FindRelate(RelateInfo{0, "B", "", "", 0}, arr), 1);
    // With two defaults in the list the first one is returned.
    EXPECT_EQ(FindDefault(arr), &arr[0]);
    // Entry a was nothing but the default and is dropped. Entry b loses that flag but stays
    // because it was linked by hand, and c, which was no default, is not touched. Hence two
    // entries remain, with b in front.
    ResetDefaults(arr);
    ASSERT_EQ(arr.size(), 2u);
    EXPECT_EQ(arr[0].m_nFlags, RELATE_BY_HAND);
    EXPECT_TRUE(IsSameRelate(RelateInfo{0, "B", "/P/B", "", 0}, arr[0]));
    // The arguments count for equality, while the flags and the case of name and path do not.
    EXPECT_FALSE(IsSameRelate(RelateInfo{0, "b", "/p/b", "-a", 0}, arr[0]));
}

TEST_F(BrokerProgramsTest, TheSearchTakesBrokerTradingEntriesOfRunnablePrograms)
{
    // Of the five entries one passes. The others fail in turn because the title also says 卸载,
    // because it lacks 交易, because the file cannot be run, and because the title is not that of a
    // broker's program.
    const fs::path zxjt = MakeProgram("zxjt");
    Entry(U8(u8"中信建投交易"), zxjt);
    Entry(U8(u8"中信建投交易卸载"), MakeProgram("uninst"));
    Entry(U8(u8"中信建投"), MakeProgram("other"));
    Entry(U8(u8"东莞证券网上交易"), MakeProgram("dg", false));
    Entry(U8(u8"记事本"), MakeProgram("notes"));

    CStringArray paths;
    ASSERT_EQ(SearchBrokerPrograms(paths), 1);
    CRelateInfoArray found;
    SearchInstalledPrograms(found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_STREQ(found[0].m_strName, "中信建投交易");
    EXPECT_STREQ(found[0].m_strPath, P(zxjt));
    // A found program starts without flags; being the default or linked by hand is added later.
    EXPECT_EQ(found[0].m_nFlags, 0);

    // The setting is read on each search, so it takes effect without a restart.
    DisableSearch(true);
    EXPECT_EQ(SearchBrokerPrograms(paths), 0);
}

TEST_F(BrokerProgramsTest, WithTheSearchOffOnlyTheLinkedProgramsAreListed)
{
    // This entry would be found with the search on, so its absence from the list below is due to
    // the setting.
    Entry(U8(u8"中信建投交易"), MakeProgram("zxjt"));
    const fs::path linked = MakeProgram("mine");
    WriteRelate("#\tmine\t" + std::string(P(linked).GetString()) + "\r\n");
    DisableSearch(true);
    CRelateInfoArray arr;
    BuildProgramList(arr, false);
    ASSERT_EQ(arr.size(), 1u);
    EXPECT_STREQ(arr[0].m_strName, "mine");
    // The one program becomes the default by itself.
    EXPECT_EQ(arr[0].m_nFlags, RELATE_DEFAULT | RELATE_BY_HAND);
}

TEST_F(BrokerProgramsTest, OneFoundProgramBecomesTheDefaultAndIsWritten)
{
    const fs::path zxjt = MakeProgram("zxjt");
    Entry(U8(u8"中信建投交易"), zxjt);
    // Makes sure that the file read below was written by BuildProgramList().
    ASSERT_FALSE(fs::exists(AppFile("RelateInf.dat")));
    CRelateInfoArray arr;
    BuildProgramList(arr, false);
    ASSERT_EQ(arr.size(), 1u);
    EXPECT_EQ(arr[0].m_nFlags, RELATE_DEFAULT);
    // The line has * but no #, because the program was found and not linked by hand.
    EXPECT_EQ(ReadRelate(), "*\t中信建投交易\t" + std::string(P(zxjt).GetString()) + "\r\n");

    // Read back, the linked default takes the found program's name and path again.
    CRelateInfoArray again;
    BuildProgramList(again, false);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0].m_nFlags, RELATE_DEFAULT);
    EXPECT_STREQ(again[0].m_strPath, P(zxjt));
}

TEST_F(BrokerProgramsTest, TheTradeCommandStartsOnlyTheDefault)
{
    const fs::path zxjt = MakeProgram("zxjt");
    Entry(U8(u8"中信建投交易"), zxjt);
    // With false the call just tells whether there is a default to start; with true it starts it.
    EXPECT_TRUE(LaunchTradingProgram(false));
    EXPECT_TRUE(m_started.empty()) << "asking starts nothing";
    EXPECT_TRUE(LaunchTradingProgram(true));
    ASSERT_EQ(m_started.size(), 1u);
    EXPECT_EQ(m_started[0], std::vector<std::string>{P(zxjt).GetString()});

    // Two programs, none of them the default: nothing starts and the caller opens the page.
    m_started.clear();
    Entry(U8(u8"招商证券交易"), MakeProgram("zs"));
    // The calls above have written zxjt as the default. The file is emptied so that two programs
    // compete and neither is marked.
    WriteRelate("");
    EXPECT_FALSE(LaunchTradingProgram(true));
    EXPECT_FALSE(LaunchTradingProgram(false));
    EXPECT_TRUE(m_started.empty());

    // A hand-linked default with its arguments (the search does not know it).
    const fs::path mine = MakeProgram("mine");
    WriteRelate("*#\tmine\t" + std::string(P(mine).GetString()) + "\t-a --fast\r\n");
    EXPECT_TRUE(LaunchTradingProgram(true));
    ASSERT_EQ(m_started.size(), 1u);
    // The path is one element and the arguments are split at the blank. The path is in lower case
    // because it came from the file and not from the search.
    EXPECT_EQ(m_started[0], (std::vector<std::string>{Lower(mine).GetString(), "-a", "--fast"}));
}

TEST_F(BrokerProgramsTest, ThePathIsStartedAsItIsNeverThroughAShell)
{
    // Drops the recording starter of SetUp(), so this test runs a real process.
    SetBrokerProgramStarter({});
    const fs::path marker = m_home.path() / "ran";
    const fs::path hacked = m_home.path() / "bin" / "hacked";
    // A name a shell would split into two commands.
    const fs::path program =
        MakeProgram("trade;touch hacked", true, "#!/bin/sh\necho \"$1\" > \"$2\"\n");
    // The script gets ok as its first argument and the marker's path as its second, and writes the
    // one into the other. The marker can appear only if the whole name, semicolon included, was
    // run as one path.
    RelateInfo info{RELATE_DEFAULT, "t", P(program), CString("ok ") + P(marker), 0};
    ASSERT_TRUE(StartBrokerProgram(info));
    ASSERT_TRUE(pelvar::PumpUntil([&] { return fs::exists(marker); }, 5000));
    // A second wait is needed because the shell creates the file for the redirection before echo
    // writes to it, so the marker can exist while it is still empty.
    EXPECT_TRUE(
        pelvar::PumpUntil([&] { return testsupport::ReadFileBytes(marker) == "ok\n"; }, 2000));
    EXPECT_FALSE(fs::exists(hacked));

    // A document is no program: it is not handed to the desktop's opener either.
    const fs::path document = MakeProgram("readme", false);
    EXPECT_FALSE(StartBrokerProgram(RelateInfo{RELATE_DEFAULT, "d", P(document), "", 0}));
}

TEST_F(BrokerProgramsTest, AChoiceByNameFallsBackToTheNameCutBeforeSecurities)
{
    const fs::path zxjt = MakeProgram("zxjt");
    const fs::path zs = MakeProgram("zs");
    Entry(U8(u8"中信建投交易"), zxjt);
    Entry(U8(u8"招商证券交易"), zs);
    // The whole name is tried first: 招商证券 is part of 招商证券交易. No title holds 中信建投证券, so it is cut
    // to 中信建投, which fits. 海通证券 is cut to 海通 and still fits nothing.
    const struct
    {
        const char* given;
        const char* chosen; // empty: no default
    } cases[] = {
        {"中信建投证券", "中信建投交易"},
        {"招商证券交易", "招商证券交易"},
        {"招商证券", "招商证券交易"},
        {"证券之家", ""}, // "证券" first: not cut, and no program holds the whole name
        {"海通证券", ""},
    };
    for (const auto& c : cases)
    {
        // The round before may have saved a default, which would otherwise be read back and hide a
        // name that fits nothing.
        WriteRelate("");
        RelateInfo named;
        named.m_strName = c.given;
        CRelateInfoArray shown, removed;
        RefreshProgramLists(&named, shown, removed, false);
        // Both programs stay in the list even when the name fits neither; a miss costs just the
        // default.
        ASSERT_EQ(shown.size(), 2u) << c.given;
        const RelateInfo* pDefault = FindDefault(shown);
        if (*c.chosen == '\0')
        {
            EXPECT_EQ(pDefault, nullptr) << c.given;
            continue;
        }
        // The chosen program is moved to the front, whichever of the two it is.
        ASSERT_EQ(pDefault, &shown[0]) << c.given;
        EXPECT_STREQ(shown[0].m_strName, c.chosen) << c.given;
        EXPECT_TRUE(SaveProgramList(shown, removed));
        EXPECT_EQ(ReadRelate().rfind(std::string("*\t") + c.chosen + "\t", 0), 0u) << c.given;
    }
}

TEST_F(BrokerProgramsTest, AHandLinkedProgramIsChosenAndKept)
{
    // Two found programs, so that neither becomes the default by itself and the choice below
    // decides.
    Entry(U8(u8"中信建投交易"), MakeProgram("zxjt"));
    Entry(U8(u8"招商证券交易"), MakeProgram("zs"));
    const fs::path mine = MakeProgram("mine");
    // Takes the place of the file dialog: the path goes out through strPath, and true means that a
    // file was chosen. The lambda refers to a local of this test, so it is removed again after
    // use.
    SetBrokerFileChooser(
        [&](CWnd*, CString& strPath)
        {
            strPath = P(mine);
            return true;
        });
    CRelateInfoArray shown, removed;
    ASSERT_TRUE(ChooseProgram(shown, removed, CHOOSE_BY_HAND, nullptr));
    SetBrokerFileChooser({});
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_STREQ(shown[0].m_strName, "mine");
    EXPECT_EQ(shown[0].m_nFlags, RELATE_DEFAULT | RELATE_BY_HAND);
    // The list shows three programs, but just the linked one is written: the two found ones have
    // no flags and turn up again with the next search.
    EXPECT_EQ(ReadRelate(), "*#\tmine\t" + std::string(P(mine).GetString()) + "\r\n");

    // A chosen file that is no program is not linked.
    const fs::path text = MakeProgram("readme.txt", false);
    SetBrokerFileChooser(
        [&](CWnd*, CString& strPath)
        {
            strPath = P(text);
            return true;
        });
    EXPECT_FALSE(ChooseProgram(shown, removed, CHOOSE_BY_HAND, nullptr));
    SetBrokerFileChooser({});
}

} // namespace brokerprogramstest
