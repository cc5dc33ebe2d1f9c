/*
 * Checks where the program looks for its files and where a user's data goes. The fixture replaces
 * the program folder with a fixed one, so the path routines can be compared with whole literal
 * paths on any machine. The user tests then set names and read back the folder derived from them:
 * guests share one, ordinary names keep their own, and names that could lead elsewhere are
 * escaped.
 */
#include "core/base/AppPath.h"
#include "core/base/User.h"
#include "tests/core/CoreTestSupport.h"

namespace
{

// Both kinds of separator count, the separator itself stays in the result, and a bare file name
// gives an empty folder.
TEST(AppPathTest, ProgramFolderIsCutAfterTheLastSeparator)
{
    EXPECT_EQ(pelvar::FolderOfProgramFile("C:\\A\\B\\UbPelvar.exe"), "C:\\A\\B\\");
    EXPECT_EQ(pelvar::FolderOfProgramFile("/opt/ubpelvar/UbPelvar"), "/opt/ubpelvar/");
    EXPECT_EQ(pelvar::FolderOfProgramFile("UbPelvar"), "");
}

TEST(AppPathTest, RunningProgramFolderEndsWithSeparator)
{
    CString strPath = GetAppPath();
    ASSERT_FALSE(strPath.IsEmpty());
    char chLast = strPath[strPath.GetLength() - 1];
    EXPECT_TRUE(chLast == '/' || chLast == '\\');
}

class AppPathRoutinesTest : public ::testing::Test
{
protected:
    // Given without a closing separator, while GetAppPath is expected to return one. The
    // destructor takes the override away, so later tests see the real program folder again.
    AppPathRoutinesTest() { pelvar::SetAppPathOverride("C:\\A\\B"); }
    ~AppPathRoutinesTest() override { pelvar::SetAppPathOverride(""); }
};

TEST_F(AppPathRoutinesTest, EveryRoutineBuildsItsPathFromTheProgramFolder)
{
    // The routines run while this array is being filled, which is after the fixture's constructor
    // has set the override. For the charts files a nonzero argument picks the Ind name; 5 is used
    // beside 1 to show that the choice is not a comparison with 1.
    const struct
    {
        CString actual;
        const char* expected;
    } cases[] = {
        {GetAppPath(), "C:\\A\\B\\"},
        {GetSkinRootPath(), "C:\\A\\B\\Skin\\"},
        {GetSkinPath("black"), "C:\\A\\B\\Skin\\black\\"},
        {GetSkinWindowImagePath("white"), "C:\\A\\B\\Skin\\white\\image\\window\\"},
        {GetConfigPath(), "C:\\A\\B\\Config\\"},
        {GetBlockFilePath("hy", "银行"), "C:\\A\\B\\Group\\hy\\银行.BLK"},
        {GetGoodsFilePath(), "C:\\A\\B\\Dat\\Goods5.dat"},
        {GetGroupFilePath(), "C:\\A\\B\\Dat\\Group2.dat"},
        {GetHZFilePath(), "C:\\A\\B\\Dat\\HZ.dat"},
        {GetDYZFilePath(), "C:\\A\\B\\Dat\\DYZ.dat"},
        {GetNewsCachePath(), "C:\\A\\B\\NewsContentCache\\"},
        {GetChartsFilePath(1), "C:\\A\\B\\L2Data\\ChartsInd.dat"},
        {GetChartsFilePath(0), "C:\\A\\B\\L2Data\\Charts.dat"},
        {GetQJChartsFilePath(5), "C:\\A\\B\\L2Data\\QJChartsInd.dat"},
        {GetQJChartsFilePath(0), "C:\\A\\B\\L2Data\\QJCharts.dat"},
        {GetDSChartsFilePath(), "C:\\A\\B\\L2Data\\DSCharts.dat"},
        {GetL2DataPath(), "C:\\A\\B\\L2Data\\"},
        {GetJbmFilePath(), "C:\\A\\B\\L2Data\\jbmL2.dat"},
        {GetDoctorInfoFilePath(), "C:\\A\\B\\L2Data\\DoctorInfo.dat"},
        {GetTriggerHelpPath(), "C:\\A\\B\\Help\\trigger\\"},
        {GetUserHomeUpdatePath(), "C:\\A\\B\\Help\\trigger\\userhomeupdate.xdat"},
        {GetAppExePath(), "C:\\A\\B\\UbPelvar"},
        {GetUpdaterPath(), "C:\\A\\B\\Temp\\ubL2Update.exe"},
        {GetUpdateKeyPath(), "C:\\A\\B\\UpdateKey.pem"},
        {GetConfigFilePath(), "C:\\A\\B\\pelvar.config"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}

// Lets a test have a user of its own that starts with empty fields, apart from the one
// CUser::GetInstance() returns.
class TestUser : public CUser
{
};

TEST_F(AppPathRoutinesTest, GuestNamesShareTheGuestFolder)
{
    TestUser user;
    // The mark X_ stands at the start, in the middle and at the end of the name, so its place does
    // not matter.
    for (const char* name : {"X_1234", "abcX_9", "guestX_"})
    {
        user.SetUser(name, "tok", "nick");
        EXPECT_EQ(user.GetUserDataPath(), "C:\\A\\B\\UserData\\Guest\\") << name;
        EXPECT_EQ(user.GetUserDataRoot(), "C:\\A\\B\\UserData\\");
    }
    // "x_" is not the guest mark: the test is case-sensitive.
    user.SetUser("x_1", "", "");
    EXPECT_EQ(user.GetUserDataPath(), "C:\\A\\B\\UserData\\x_1\\");
}

TEST_F(AppPathRoutinesTest, SetUserKeepsThePreviousNameAndTheCurrentFields)
{
    TestUser user;
    // Before the first SetUser the data path is empty, not the UserData root, so a caller has to
    // expect an empty string.
    EXPECT_TRUE(user.GetUserName().IsEmpty());
    EXPECT_TRUE(user.GetUserDataPath().IsEmpty());
    user.SetUser("alice", "t1", "Alice");
    user.SetUser("bob", "t2", "Bob");
    // One earlier name is kept: the second SetUser moves alice here, while token and nickname are
    // simply replaced.
    EXPECT_EQ(user.m_strPrevUserName, "alice");
    EXPECT_EQ(user.GetUserName(), "bob");
    EXPECT_EQ(user.GetToken(), "t2");
    EXPECT_EQ(user.GetNickName(), "Bob");
    EXPECT_EQ(user.GetUserDataPath(), "C:\\A\\B\\UserData\\bob\\");
}

TEST_F(AppPathRoutinesTest, UserNameNeverLeavesTheUserDataFolder)
{
    // Dots are escaped when they make up the whole name, as in "..", which becomes %2E%2E. In
    // "..\\..\\etc" they stay, because once the separators are %5C the rest is a single folder
    // name. Double-byte characters have to be stepped over as a pair; a check byte by byte would
    // escape the second half of one and spoil the name.
    const struct
    {
        const char* name;
        const char* folder;
    } cases[] = {
        // Ordinary names keep their folder name, Chinese ones too, even when a character's
        // second byte is '\\' (0x5C) or '|' (0x7C).
        {"trader_01", "trader_01"},
        {"张三", "张三"},
        {"乗嘰", "乗嘰"},
        {"亅", "亅"},
        {"a..b", "a..b"},
        // Names that would leave the folder or are no file name are written as %XX.
        {"..", "%2E%2E"},
        {".", "%2E"},
        {"..\\..\\etc", "..%5C..%5Cetc"},
        {"../../etc", "..%2F..%2Fetc"},
        {"a/b", "a%2Fb"},
        {"C:evil", "C%3Aevil"},
        {"*?", "%2A%3F"},
        {"a<b>|\"", "a%3Cb%3E%7C%22"},
        {"tab\there", "tab%09here"},
        {"del\x7f", "del%7F"},
        // '%' is encoded too, so an encoded name never equals another user's plain one.
        {"a%2Fb", "a%252Fb"},
    };
    TestUser user;
    for (const auto& c : cases)
    {
        user.SetUser(c.name, "", "");
        EXPECT_EQ(user.GetUserDataPath(), CString("C:\\A\\B\\UserData\\") + c.folder + "\\")
            << c.name;
    }
}

TEST_F(AppPathRoutinesTest, CurrentUserDataPathIsTheCurrentUsers)
{
    // Goes through the shared instance because GetCurrentUserDataPath takes no user and reads the
    // current one.
    CUser::GetInstance().SetUser("carol", "", "");
    EXPECT_EQ(GetCurrentUserDataPath(), "C:\\A\\B\\UserData\\carol\\");
}

} // namespace
