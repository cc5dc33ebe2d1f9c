/*
 * Exercises how CSystemInfo loads, saves, migrates and repairs the program's settings, working on
 * real files in the fixture's program folder. Most tests seed pelvar.config or the registry
 * through the fixture's helpers, run Load or Save on a TestSystemInfo, then read the result back
 * through the profile functions or as raw bytes. Config/UseIni decides the source: once it is 1,
 * Load reads the file, and before that it takes over the registry values. Further tests cover
 * password sealing, DoctorHY.dat, the trading-time check and the L2Data record files. The
 * fixture's clock stands at 2026-12-16 10:00:00 until a test moves it with SetLocalTime.
 */
#include "core/base/Debugger.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/kernel/Profile.h"
#include "platform/win/kernel/Registry.h"
#include "platform/win/mfc/WinApp.h"
#include "tests/core/CoreTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// Lets a test create objects of its own beside the shared one from GetInstance. Each new object
// begins with the constructor's defaults, so a block with its own object stands for one program
// run.
class TestSystemInfo : public CSystemInfo
{
};

// The helpers address the same settings file and the same registry branch that CSystemInfo works
// with, so a test can prepare a start and inspect what it left behind without going through the
// class under test.
class SystemInfoTest : public coretest::ProgramFolderTest
{
protected:
    CString Config() const { return GetConfigFilePath(); }
    // The odd default is a value no test expects. A missing key therefore fails the comparison,
    // even where the expected value is 0, as for chart/resetEAR.
    int IniInt(const char* section, const char* key, int def = -12345) const
    {
        return static_cast<int>(GetPrivateProfileInt(section, key, def, Config()));
    }
    CString IniString(const char* section, const char* key) const
    {
        // The "<missing>" default tells an absent key from one stored empty. The buffer holds 1023
        // characters and the terminator, so a longer value would come back cut.
        char sz[1024] = {0};
        GetPrivateProfileString(section, key, "<missing>", sz, sizeof(sz), Config());
        return sz;
    }
    // A fatal assertion in a helper leaves only the helper. The calling test runs on with the
    // value unset, though it is already marked as failed.
    void IniWrite(const char* section, const char* key, const char* value) const
    {
        ASSERT_TRUE(WritePrivateProfileString(section, key, value, Config()));
    }
    // Section headers and key names of the settings file, in file order.
    std::vector<std::string> IniLayout() const
    {
        std::vector<std::string> layout;
        std::istringstream in(testsupport::ReadFileBytes(AppFile("pelvar.config")));
        std::string line;
        while (std::getline(in, line))
        {
            // getline splits at the line feed only, so the carriage return of a CRLF file is still
            // at the end of the line. Left there, it would make each section header differ from
            // the expected text.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty())
                continue;
            // A header keeps its brackets and a key loses its value: "Port=16801" becomes "Port".
            // A line without '=' is kept whole, because find then returns npos and substr runs to
            // the end.
            if (line[0] == '[')
                layout.push_back(line);
            else
                layout.push_back(line.substr(0, line.find('=')));
        }
        return layout;
    }
    // RegCreateKeyEx opens the key if it exists already, so several values can be set one after
    // another in the same section, and a later call replaces an earlier value.
    static void SetRegistryDword(const char* section, const char* name, DWORD value)
    {
        HKEY hKey = nullptr;
        CString key = CString("Software\\ubPelvar\\Stock\\") + section;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, &hKey,
                                 nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueEx(hKey, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                sizeof(value)),
                  ERROR_SUCCESS);
        RegCloseKey(hKey);
    }
    static void SetRegistryString(const char* section, const char* name, const char* value)
    {
        HKEY hKey = nullptr;
        CString key = CString("Software\\ubPelvar\\Stock\\") + section;
        ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, &hKey,
                                 nullptr),
                  ERROR_SUCCESS);
        // The size of a REG_SZ value includes the terminating NUL, hence the added 1: "trader" is
        // stored with 7 bytes.
        ASSERT_EQ(RegSetValueEx(hKey, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                                static_cast<DWORD>(strlen(value) + 1)),
                  ERROR_SUCCESS);
        RegCloseKey(hKey);
    }
    // Prepares a start that reads the settings file. Without UseIni=1 the load would take the
    // first-run path and look at the registry. Keys not named in the call stay as they are, so a
    // loop can call this again to replace a single value.
    void
    WriteSettings(std::initializer_list<std::tuple<const char*, const char*, const char*>> values)
    {
        IniWrite("Config", "UseIni", "1");
        for (const auto& [section, key, value] : values)
            IniWrite(section, key, value);
    }
};

TEST_F(SystemInfoTest, ConstructionHoldsTheDefaults)
{
    TestSystemInfo info;
    EXPECT_EQ(info.m_nLBPort, 16801);
    EXPECT_FALSE(info.m_strLBAddress.IsEmpty());
    EXPECT_TRUE(info.m_strDSAddress.IsEmpty());
    EXPECT_EQ(info.m_nFirstLoginDate, 20000101);
    EXPECT_EQ(info.m_nLastLoginDate, 20000101);
    EXPECT_EQ(info.m_strStartStamp, "20120917103820");
    EXPECT_EQ(info.m_nMLXStatus, 1);
    // Seven flags of 0 or 1 add up to 7 only when every one of them is on.
    EXPECT_EQ(info.m_bShowMine + info.m_bShowDrawLines + info.m_bShowNote + info.m_bShowTradePlan +
                  info.m_bShowCQ + info.m_bShowEvent + info.m_bShowReport,
              7);
    EXPECT_EQ(info.m_nMultiRow, 2);
    EXPECT_EQ(info.m_nMultiCol, 3);
    EXPECT_EQ(info.m_bNoDelIndWarn, 0);
    // The spot checks fit steps of one over four letters with three forms each: D- is 1, B is 8
    // and A+ is 12. The size is asserted first, and a missing grade would make at() throw.
    ASSERT_EQ(info.m_mapGrade.size(), 12u);
    EXPECT_EQ(info.m_mapGrade.at("A+"), 12);
    EXPECT_EQ(info.m_mapGrade.at("B"), 8);
    EXPECT_EQ(info.m_mapGrade.at("D-"), 1);
    EXPECT_EQ(info.m_mapGrade.count("E"), 0u);
}

TEST_F(SystemInfoTest, FirstStartWritesTheDefaultsAndSecondStartReadsThemBack)
{
    {
        // The test does not call Save in this block, so the keys checked after it must have been
        // written by the class on its own during a first start.
        TestSystemInfo info;
        info.Load();
        // Dates are packed as YYYYMMDD and times as HHMMSS in plain integers, so ten o'clock is
        // 100000.
        EXPECT_EQ(info.m_nCurDate, 20261216);
        EXPECT_EQ(info.m_nCurTime, 100000);
        EXPECT_EQ(info.m_nFirstLoginDate, 20261216);
        // Unlike the login dates, this default does not follow the clock.
        EXPECT_EQ(info.m_nValueDate, 20020601);
        EXPECT_EQ(info.m_nLastClearNewsCacheDate, 20261216);
        EXPECT_EQ(info.m_fileDay.GetPath(), GetL2DataPath() + "Day.dat");
        EXPECT_EQ(info.m_fileMinute3.GetPath(), GetL2DataPath() + "Minute3.dat");
    }
    EXPECT_EQ(IniInt("Config", "UseIni"), 1);
    EXPECT_EQ(IniInt("Opening", "FirstLoginDate"), 20261216);
    EXPECT_EQ(IniInt("Opening", "LastLoginDate"), 20261216);
    EXPECT_EQ(IniString("System", "SkinTemplate"), "blue");
    for (const char* key : {"showmine", "showdrawlines", "shownote", "showtradeplan", "showcq",
                            "showevent", "showreport"})
        EXPECT_EQ(IniInt("chart", key), 1) << key;
    EXPECT_EQ(IniInt("chart", "resetEAR"), 0);
    EXPECT_EQ(IniInt("multi", "col"), 3);
    EXPECT_EQ(IniInt("multi", "row"), 2);
    EXPECT_EQ(IniInt("L2LB", "Port"), 16801);
    EXPECT_EQ(IniInt("L2LB", "Protocol"), 1);
    EXPECT_EQ(IniInt("L2DS", "Protocol"), 1);
    EXPECT_EQ(IniInt("chicang", "showjx"), 1);
    EXPECT_EQ(IniInt("SystemL2", "ValueDate"), 20020601);
    EXPECT_EQ(IniInt("System", "LastClearNewsCacheDate"), 20261216);
    // atoi stops at the first character that is not a digit, so only the leading number of the
    // build string counts here.
    EXPECT_EQ(IniInt("Opening", "LastVersion"), atoi(GetProgramBuildString()));

    // The run changes some values and saves them.
    {
        // Each value set here differs from what the first start stored or the constructor gives,
        // for example 4 columns instead of 3 and "black" instead of "blue". The last run can
        // therefore not pass on defaults alone.
        TestSystemInfo info;
        info.Load();
        info.m_bShowEvent = 0;
        info.m_nMultiCol = 4;
        info.m_strSkinTemplate = "black";
        info.m_nSID = 77;
        info.m_nCloseType = 1;
        info.m_strDSAddress = "10.1.2.3";
        info.m_nDSPort = 7709;
        EXPECT_TRUE(info.Save());
    }
    // Two days later, a first login date taken from the clock would be 20261218. Finding 20261216
    // proves that it came from the file.
    SetLocalTime(2026, 12, 18, 9, 0, 0);
    TestSystemInfo info;
    info.Load();
    EXPECT_EQ(info.m_nFirstLoginDate, 20261216);
    EXPECT_EQ(info.m_bShowEvent, 0);
    EXPECT_EQ(info.m_bShowMine, 1);
    EXPECT_EQ(info.m_nMultiCol, 4);
    EXPECT_EQ(info.m_strSkinTemplate, "black");
    EXPECT_EQ(info.m_nSID, 77);
    EXPECT_EQ(info.m_nCloseType, 1);
    EXPECT_EQ(info.m_strDSAddress, "10.1.2.3");
    EXPECT_EQ(info.m_nDSPort, 7709);
}

TEST_F(SystemInfoTest, LoadPointsTheApplicationProfileAtTheSettingsFile)
{
    // Load works on the application object that exists at that moment, so this one has to be
    // constructed before the call. SetRegistryKey first directs its profile functions to the
    // registry, which is the state Load must undo.
    CWinApp app("UbPelvar");
    app.SetRegistryKey("ubPelvar");
    TestSystemInfo info;
    info.Load();
    // MFC's profile functions use the registry while m_pszRegistryKey is set and the file in
    // m_pszProfileName when it is null. Both members have to change together for the calls below
    // to reach the settings file.
    EXPECT_EQ(app.m_pszRegistryKey, nullptr);
    EXPECT_EQ(CString(app.m_pszProfileName), GetConfigFilePath());
    ASSERT_TRUE(app.WriteProfileInt("Trade", "LastAccount", 42));
    EXPECT_EQ(IniInt("Trade", "LastAccount"), 42);
    // The default passed is 0, so the 3 must come from the file, where the first start stored it.
    EXPECT_EQ(app.GetProfileInt("multi", "col", 0), 3u);
}

TEST_F(SystemInfoTest, SaveWritesTheKeysInItsOrder)
{
    // Save runs here without a Load, on a folder with no settings yet. New sections and keys are
    // appended as they are written, so the layout of the file shows the order of the writes.
    TestSystemInfo info;
    ASSERT_TRUE(info.Save());
    const std::vector<std::string> expected = {"[System]",
                                               "SID",
                                               "TID",
                                               "WeiboRadioIndex",
                                               "AutoStart",
                                               "CheckOnce",
                                               "CloseType",
                                               "ZXGGridDelNoWarn",
                                               "ZXGNoWarn",
                                               "LastClearNewsCacheDate",
                                               "SkinTemplate",
                                               "[SystemL2]",
                                               "ValueDate",
                                               "ValueTime",
                                               "[L2DS]",
                                               "Address",
                                               "Port",
                                               "Protocol",
                                               "[Socket]",
                                               "UseProxy",
                                               "L2ProxyType",
                                               "ProxyAddress",
                                               "ProxyPort",
                                               "ProxyName",
                                               "ProxyPassword",
                                               "[L2LB]",
                                               "Address",
                                               "Port",
                                               "Protocol",
                                               "[Opening]",
                                               "LoginTimesOneDay",
                                               "LastLoginDate",
                                               "LastVersion",
                                               "[Group]",
                                               "Date",
                                               "Time",
                                               "[BlockPic]",
                                               "MLXStatus",
                                               "[multi]",
                                               "col",
                                               "row",
                                               "[chicang]",
                                               "showjx",
                                               "[chart]",
                                               "resetEAR",
                                               "showmine",
                                               "showdrawlines",
                                               "shownote",
                                               "showtradeplan",
                                               "showcq",
                                               "showevent",
                                               "showreport"};
    // The comparison is exact, so a key added to Save, dropped or moved needs the same change in
    // the list. Config/UseIni and Opening/FirstLoginDate are not in it: Save does not write them,
    // and they come from the load.
    EXPECT_EQ(IniLayout(), expected);
    // Save also writes the DoctorHY file, even though its map is empty here.
    EXPECT_TRUE(std::filesystem::exists(AppFile("DoctorHY.dat")));
}

TEST_F(SystemInfoTest, RegistryProxyKindsConvertToTheSettingsCodes)
{
    // Kinds 0 and 1 have two codes each, the higher one when a user name is given: kind 1 gives
    // 102 without a name and 103 with one. Kinds 2 and 3 ignore the name, and the values outside 0
    // to 3 tried here come back unchanged.
    const struct
    {
        int registry;
        const char* name;
        int code;
    } cases[] = {{0, "", 104},  {0, "u", 105}, {1, "", 102},  {1, "u", 103}, {2, "", 100},
                 {2, "u", 100}, {3, "", 101},  {3, "u", 101}, {4, "u", 4},   {-1, "", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(CSystemInfo::ConvertRegistryProxyType(c.registry, c.name), c.code)
            << c.registry << " '" << c.name << "'";
}

TEST_F(SystemInfoTest, FirstRunMigratesTheRegistryValuesOnce)
{
    // UseIni is not set, so the coming load is a first run. Kind 1 together with the name "trader"
    // has to arrive as 103, which means that the name takes part in converting the kind.
    SetRegistryDword("System", "SID", 7);
    SetRegistryDword("System", "TID", 12);
    SetRegistryDword("Socket", "UseProxy", 1);
    SetRegistryDword("Socket", "L2ProxyType", 1);
    SetRegistryString("Socket", "ProxyAddress", "10.0.0.5");
    SetRegistryDword("Socket", "ProxyPort", 1080);
    SetRegistryString("Socket", "ProxyName", "trader");
    SetRegistryString("Socket", "ProxyPassword", "s3cret");
    {
        TestSystemInfo info;
        info.Load();
        EXPECT_EQ(info.m_nSID, 7);
        EXPECT_EQ(info.m_nTID, 12);
        EXPECT_EQ(info.m_bUseProxy, 1);
        EXPECT_EQ(info.m_nProxyType, 103);
        EXPECT_EQ(info.m_strProxyAddress, "10.0.0.5");
        EXPECT_EQ(info.m_nProxyPort, 1080);
        EXPECT_EQ(info.m_strProxyName, "trader");
        EXPECT_EQ(info.m_strProxyPassword, "s3cret");
    }
    // The migration marks itself as done with UseIni=1 and stores the converted code 103 instead
    // of the registry's 1, so the next start can use the file's value without converting it.
    EXPECT_EQ(IniInt("Config", "UseIni"), 1);
    EXPECT_EQ(IniInt("Socket", "L2ProxyType"), 103);
    EXPECT_EQ(IniInt("System", "SID"), 7);
    EXPECT_EQ(IniString("Socket", "ProxyName"), "trader");
    // The sealed password is stored: the registry's clear copy is gone, the rest stays.
    const std::string registry = testsupport::ReadFileBytes(pelvar::RegistryFilePath());
    EXPECT_EQ(registry.find("s3cret"), std::string::npos);
    EXPECT_NE(registry.find("trader"), std::string::npos);

    // Later starts read the settings file; the registry values are left where they were.
    SetRegistryDword("Socket", "L2ProxyType", 2);
    // Were the registry still read, kind 2 would turn up as code 100 and SID as 99. The password
    // has no clear copy left there, so the value expected below can only come from the sealed one
    // in the file.
    SetRegistryDword("System", "SID", 99);
    TestSystemInfo info;
    info.Load();
    EXPECT_EQ(info.m_nProxyType, 103);
    EXPECT_EQ(info.m_nSID, 7);
    EXPECT_EQ(info.m_strProxyPassword, "s3cret");
}

TEST_F(SystemInfoTest, RegistryProxyKindWithoutUserNameMigratesToTheAnonymousCode)
{
    // No ProxyName is stored, and a missing name counts as an empty one: kind 1 becomes 102, not
    // 103.
    SetRegistryDword("Socket", "L2ProxyType", 1);
    TestSystemInfo info;
    info.Load();
    EXPECT_EQ(info.m_nProxyType, 102);
    EXPECT_EQ(IniInt("Socket", "L2ProxyType"), 102);
}

TEST_F(SystemInfoTest, ProxyPasswordIsNeverStoredInClear)
{
    // The password mixes punctuation, a space and multibyte characters, so the round trip has to
    // preserve every byte and not just ASCII letters.
    const char* const password = "p@ss 密码";
    {
        TestSystemInfo info;
        info.m_strProxyPassword = password;
        ASSERT_TRUE(info.Save());
    }
    const std::string file = testsupport::ReadFileBytes(AppFile("pelvar.config"));
    EXPECT_EQ(file.find("p@ss"), std::string::npos);
    CString stored = IniString("Socket", "ProxyPassword");
    EXPECT_FALSE(stored.IsEmpty());
    // SpanIncluding returns the leading run of characters from the given set. It equals the whole
    // string only if the stored value consists of uppercase hex digits throughout.
    EXPECT_EQ(stored.SpanIncluding("0123456789ABCDEF"), stored);

    // The key is the user's alone.
    struct stat st;
    ASSERT_EQ(stat(ConfigFile("dataprotection.key").c_str(), &st), 0);
    // The mask drops the file type bits from st_mode and leaves the permissions: 0600 is read and
    // write for the owner and nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Save does not write this flag. Without it the new object would take the first-run path and
    // look for the password in the registry instead of unsealing the stored one.
    IniWrite("Config", "UseIni", "1");
    TestSystemInfo info;
    info.Load();
    EXPECT_EQ(info.m_strProxyPassword, password);
}

TEST_F(SystemInfoTest, PlainPasswordOfAnOlderVersionIsUsedAndStoredProtected)
{
    WriteSettings({{"Socket", "ProxyPassword", "oldplain"}});
    TestSystemInfo info;
    info.Load();
    EXPECT_EQ(info.m_strProxyPassword, "oldplain");
    // sealed at load, not at the next save
    EXPECT_EQ(testsupport::ReadFileBytes(AppFile("pelvar.config")).find("oldplain"),
              std::string::npos);
    // By now the stored value is sealed already. Saving again must seal the clear password held in
    // memory, not the sealed text, or the last load would not get "oldplain" back.
    ASSERT_TRUE(info.Save());
    EXPECT_NE(IniString("Socket", "ProxyPassword"), "oldplain");
    TestSystemInfo again;
    again.Load();
    EXPECT_EQ(again.m_strProxyPassword, "oldplain");
}

// A sealed value the user's key does not open (a settings folder copied from another user)
// is left in the file as it stands, not taken for a clear password and sealed over.
TEST_F(SystemInfoTest, SealedPasswordThatDoesNotOpenIsKeptAsItIs)
{
    CString foreign;
    {
        // ProtectPassword uses the key in the current user config folder. Pointing that folder
        // elsewhere for one call gives a well-formed value sealed with a different key.
        testsupport::TempDir other;
        pelvar::SetUserConfigFolderOverride(other.str());
        foreign = CSystemInfo::ProtectPassword("elsewhere");
        // The fixture's own folder has to be back before Load runs. Otherwise the value would open
        // with the key that sealed it, and the test would prove nothing.
        pelvar::SetUserConfigFolderOverride(m_config.str());
    }
    ASSERT_FALSE(foreign.IsEmpty());
    WriteSettings({{"Socket", "ProxyPassword", foreign.GetString()}});
    TestSystemInfo info;
    info.Load();
    // The object shows an empty password while the file keeps the sealed text. Treating that text
    // as a clear password would have replaced it with a new sealing and lost the original.
    EXPECT_TRUE(info.m_strProxyPassword.IsEmpty());
    EXPECT_EQ(IniString("Socket", "ProxyPassword"), foreign);
}

// A password that cannot be sealed (the user's key cannot be read) is neither stored in clear
// nor replaced by an empty one: the sealed value stored before stays and the user is told.
TEST_F(SystemInfoTest, FailedSealIsReportedAndKeepsTheStoredPassword)
{
    // The first save succeeds and leaves a sealed "first" in the file, the value that the failing
    // save must not touch.
    TestSystemInfo info;
    info.m_strProxyPassword = "first";
    ASSERT_TRUE(info.Save());
    const CString before = IniString("Socket", "ProxyPassword");

    const std::filesystem::path key = ConfigFile("dataprotection.key");
    const std::filesystem::path kept = ConfigFile("dataprotection.kept");
    // The key is moved aside rather than deleted, because the end of the test needs it to open the
    // earlier value.
    std::filesystem::rename(key, kept);
    // A folder under the key's name blocks both ways out: it cannot be read as a key, and no new
    // key file can be created in its place.
    std::filesystem::create_directory(key); // unreadable as a key
    std::vector<std::string> boxes;
    {
        pelvar::EnsureGuiApplication();
        // The answerer stands in for the user: it records the text of each message box and answers
        // IDOK, so Save does not wait for a click. It lives only for this block, around the one
        // save that is expected to complain.
        pelvar::ScopedModalAnswerer answerer(
            [&](const pelvar::ModalRequest& request, INT_PTR& result)
            {
                boxes.push_back(request.text);
                result = IDOK;
                return true;
            });
        info.m_strProxyPassword = "second";
        EXPECT_FALSE(info.Save());
    }
    // The empty folder has to go first, since a file cannot be renamed onto a folder.
    std::filesystem::remove(key);
    std::filesystem::rename(kept, key);

    // The user is told once, not once per retry or per key, and the text has to mention the
    // password.
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[0].find("密码"));
    EXPECT_EQ(before, IniString("Socket", "ProxyPassword"));
    EXPECT_EQ(testsupport::ReadFileBytes(AppFile("pelvar.config")).find("second"),
              std::string::npos);
    CString opened;
    // With the key back in place the old value still opens, so neither the stored text nor the key
    // was harmed by the failed save.
    ASSERT_TRUE(CSystemInfo::UnprotectPassword(before, opened));
    EXPECT_EQ(opened, "first");
}

TEST_F(SystemInfoTest, PasswordProtectionIsBoundToTheUsersKey)
{
    CString stored = CSystemInfo::ProtectPassword("topsecret");
    CString plain;
    ASSERT_TRUE(CSystemInfo::UnprotectPassword(stored, plain));
    EXPECT_EQ(plain, "topsecret");
    // Two sealings of one password differ (fresh nonce).
    EXPECT_NE(CSystemInfo::ProtectPassword("topsecret"), stored);
    // One flipped digit fails the check.
    CString damaged = stored;
    // A last digit of '0' becomes '1' and any other becomes '0', so the digit changes in every
    // case and the text remains valid hex. The refusal then comes from the integrity check and not
    // from parsing.
    damaged.SetAt(damaged.GetLength() - 1, damaged[damaged.GetLength() - 1] == '0' ? '1' : '0');
    EXPECT_FALSE(CSystemInfo::UnprotectPassword(damaged, plain));
    // Another user's key does not open it.
    testsupport::TempDir other;
    pelvar::SetUserConfigFolderOverride(other.str());
    EXPECT_FALSE(CSystemInfo::UnprotectPassword(stored, plain));
    // Text that is not hex at all is refused with a plain false as well, which lets a caller pass
    // any stored string.
    EXPECT_FALSE(CSystemInfo::UnprotectPassword("not hex", plain));
}

TEST_F(SystemInfoTest, SkinTemplateOutsideTheThreeFallsBackToBlue)
{
    // The comparison is exact in case. "Blue" only seems to be accepted, since the fallback gives
    // the same result; "BLACK" shows the rule, because it loads as "blue" and not as "black".
    const struct
    {
        const char* stored;
        const char* loaded;
    } cases[] = {{"blue", "blue"},  {"black", "black"}, {"white", "white"}, {"Blue", "blue"},
                 {"BLACK", "blue"}, {"red", "blue"},    {"", "blue"}};
    for (const auto& c : cases)
    {
        WriteSettings({{"System", "SkinTemplate", c.stored}});
        TestSystemInfo info;
        info.Load();
        EXPECT_EQ(info.m_strSkinTemplate, c.loaded) << c.stored;
    }
}

// A settings file the program cannot have written (control bytes of a damaged file, or more
// than 4 MB) is kept aside whole as "pelvar.config.damaged"; the start reads the defaults and
// the next save writes a clean file instead of adding keys to the junk.
TEST_F(SystemInfoTest, DamagedOrOversizedSettingsAreKeptAsideAndTheDefaultsUsed)
{
    // The sound part asks for the black skin while the default is blue, so the skin after Load
    // tells whether the file was read or refused.
    const std::string valid = "[Config]\r\nUseIni=1\r\n[System]\r\nSkinTemplate=black\r\n";
    std::string junk = valid;
    // The factor 197 is odd, so the low byte runs through all 256 values in every 256 steps (11,
    // 208, 149 and so on). The 991 bytes thus contain NUL and the other control bytes, and they
    // are the same in every run.
    for (int i = 0; i < 991; ++i)
        junk += static_cast<char>((i * 197 + 11) % 256);
    std::string oversized = valid;
    // Each added comment line has 128 bytes: a semicolon, 125 letters and CRLF. The loop ends
    // above 4 MB, so the resize can only cut, to 4194305 bytes, and never pads with NUL bytes. The
    // size alone is then the reason for refusal.
    while (oversized.size() <= 4u * 1024 * 1024)
        oversized += ";" + std::string(125, 'x') + "\r\n";
    oversized.resize(4u * 1024 * 1024 + 1);
    // Tabs, line ends and bytes from 0x80 up belong to a sound file, as the GBK case shows. A
    // single NUL or escape byte is enough to refuse the whole file.
    const struct
    {
        const char* name;
        std::string bytes;
        bool refused;
    } cases[] = {
        {"sound", valid, false},
        {"GBK and tabs", valid + "[Broker]\r\nName=\xB9\xC9\tx\r\n", false},
        {"random bytes", junk, true},
        {"one NUL", valid + std::string(1, '\0'), true},
        {"an escape byte", valid + "[Web]\r\nA=\x1B\r\n", true},
        {"over 4 MB", oversized, true},
    };
    for (const auto& c : cases)
    {
        // A file kept by the previous case would satisfy or spoil the existence check below, so
        // each case starts without one.
        std::filesystem::remove(AppFile("pelvar.config.damaged"));
        testsupport::WriteFileBytes(AppFile("pelvar.config"), c.bytes);
        TestSystemInfo info;
        info.Load();
        EXPECT_EQ(info.m_strSkinTemplate, c.refused ? "blue" : "black") << c.name;
        ASSERT_EQ(std::filesystem::exists(AppFile("pelvar.config.damaged")), c.refused) << c.name;
        if (!c.refused)
            continue;
        EXPECT_TRUE(testsupport::ReadFileBytes(AppFile("pelvar.config.damaged")) == c.bytes)
            << c.name;
        EXPECT_TRUE(info.Save()) << c.name;
        const std::string written = testsupport::ReadFileBytes(AppFile("pelvar.config"));
        // The limit lies far below the oversized input. Together with the check of each byte it
        // shows that Save started a new file and did not add its keys to the old content.
        EXPECT_LT(written.size(), 4096u) << c.name;
        // The cast matters where char is signed: without it bytes from 0x80 up would be negative
        // and fail the test for being at least 0x20.
        for (const char ch : written)
            ASSERT_TRUE(static_cast<unsigned char>(ch) >= 0x20 || ch == '\r' || ch == '\n')
                << c.name;
        EXPECT_EQ(IniString("System", "SkinTemplate"), "blue") << c.name;
    }
}

TEST_F(SystemInfoTest, KeptSettingsFileIsNamedInOneWarnLine)
{
    // In this style the child process starts the test program anew instead of only forking, so no
    // threads or logger state of the parent are carried into it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child writes the logger's settings before anything else and loads a file of control
    // bytes. StopAndWait must come before the log is read, so that pending lines are on disk. It
    // exits with 0 only if the warning occurs exactly once and the kept file's name is in the log;
    // _Exit ends it without running static destructors.
    EXPECT_EXIT(
        {
            testsupport::WriteFileBytes(AppFile("Debugger.ini"),
                                        "[Debugger]\r\nLevel=0\r\nPosition=2\r\n");
            testsupport::WriteFileBytes(AppFile("pelvar.config"), std::string("\x01\x02junk", 6));
            TestSystemInfo info;
            info.Load();
            CDebugger::GetInstance().StopAndWait();
            std::string log;
            for (const auto& entry : std::filesystem::directory_iterator(AppFile("Log")))
                log += testsupport::ReadFileBytes(entry.path());
            const size_t at = log.find("[WARN ]: KeepDamagedFile:");
            const bool once = at != std::string::npos &&
                              log.find("[WARN ]: KeepDamagedFile:", at + 1) == std::string::npos;
            const bool named = log.find("pelvar.config.damaged]") != std::string::npos;
            std::_Exit(once && named ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(SystemInfoTest, LoginCountIsKeptOnTheSameDayAndResetOnALaterOne)
{
    WriteSettings({{"Opening", "FirstLoginDate", "20200101"},
                   {"Opening", "LastLoginDate", "20261216"},
                   {"Opening", "LoginTimesOneDay", "5"}});
    // The last second of the stored login date still counts as the same day. The count stays at 5,
    // so Load itself does not add a login.
    SetLocalTime(2026, 12, 16, 23, 59, 59);
    {
        TestSystemInfo info;
        info.Load();
        EXPECT_EQ(info.m_nLoginTimesOneDay, 5);
        EXPECT_EQ(info.m_nFirstLoginDate, 20200101);
    }
    // Only two seconds have passed, but the date has changed. The reset depends on the calendar
    // day and not on the time elapsed.
    SetLocalTime(2026, 12, 17, 0, 0, 1);
    TestSystemInfo info;
    info.Load();
    EXPECT_EQ(info.m_nLoginTimesOneDay, 0);
}

TEST_F(SystemInfoTest, FormatDateTimeUsesTheCurrentDateAndTime)
{
    TestSystemInfo info;
    // The time 93005 splits into 9, 30 and 5, and the format pads them to 09:30:05. The format
    // receives six integers from year to second, so it needs six matching fields in that order.
    info.m_nCurDate = 20130730;
    info.m_nCurTime = 93005;
    EXPECT_EQ(info.FormatDateTime("%04d%02d%02d,%02d:%02d:%02d"), "20130730,09:30:05");
}

TEST_F(SystemInfoTest, IsTradingTimeAtTheSessionBoundaries)
{
    // Both sessions include their end points: 9:30:00 to 11:30:00 and 13:00:00 to 15:00:00, with
    // one second outside already false. Weekends are excluded whatever the time, and dates with
    // month 13, day 0, a year before 1900 or the value 0 give false as well.
    const struct
    {
        int date;
        int time;
        bool trading;
    } cases[] = {
        {20261216, 93000, true}, // Wednesday
        {20261216, 150000, true},  {20261216, 113000, true},  {20261216, 130000, true},
        {20261216, 92959, false},  {20261216, 113001, false}, {20261216, 125959, false},
        {20261216, 150001, false}, {20261216, 0, false},      {20261214, 100000, true}, // Monday
        {20261218, 140000, true},                                                       // Friday
        {20261219, 100000, false},                                                      // Saturday
        {20261220, 100000, false},                                                      // Sunday
        {20261316, 100000, false}, {20261200, 100000, false}, {18991231, 100000, false},
        {0, 100000, false},
    };
    // IsTradingTime takes no arguments and reads the shared object, so a TestSystemInfo would have
    // no effect here. The object outlives the test, hence the saved values that are put back at
    // the end.
    CSystemInfo& info = CSystemInfo::GetInstance();
    const int savedDate = info.m_nCurDate;
    const int savedTime = info.m_nCurTime;
    for (const auto& c : cases)
    {
        info.m_nCurDate = c.date;
        info.m_nCurTime = c.time;
        EXPECT_EQ(IsTradingTime(), c.trading) << c.date << " " << c.time;
    }
    info.m_nCurDate = savedDate;
    info.m_nCurTime = savedTime;
}

// Builds the expected file content by shifts, low byte first, so it does not depend on the byte
// order of the machine. The value 20261201 is 0x01352951 and gives 51 29 35 01. The cast to
// unsigned makes a negative value such as -5 come out as FB FF FF FF.
std::string DoctorHYBytes(std::initializer_list<int32_t> values)
{
    std::string bytes;
    for (int32_t v : values)
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
    return bytes;
}

TEST_F(SystemInfoTest, DoctorHYWithAShortTailKeepsThePairsRead)
{
    // The integers are the date, the number of pairs and then the pairs. The count claims five,
    // but only (1,10), (2,20) and half of a third follow; the lone 3 is dropped.
    std::string bytes = DoctorHYBytes({20261201, 5, 1, 10, 2, 20, 3});
    testsupport::WriteFileBytes(AppFile("DoctorHY.dat"), bytes);
    TestSystemInfo info;
    info.LoadDoctorHY();
    EXPECT_EQ(info.m_nDoctorHYDate, 20261201);
    EXPECT_EQ(info.m_mapDoctorHY, (std::map<int, int>{{1, 10}, {2, 20}}));
}

TEST_F(SystemInfoTest, DoctorHYRoundTripAndDamagedFiles)
{
    {
        TestSystemInfo info;
        info.m_nDoctorHYDate = 20261130;
        info.m_mapDoctorHY = {{30, 3}, {-5, 1}, {7, 70}};
        ASSERT_TRUE(info.SaveDoctorHY());
    }
    // The map is ordered by key, so the pairs are stored as -5, 7, 30 whatever order they were
    // added in. Three pairs make 8 integers, or 32 bytes.
    EXPECT_EQ(testsupport::ReadFileBytes(AppFile("DoctorHY.dat")),
              DoctorHYBytes({20261130, 3, -5, 1, 7, 70, 30, 3}));
    TestSystemInfo info;
    info.LoadDoctorHY();
    EXPECT_EQ(info.m_nDoctorHYDate, 20261130);
    EXPECT_EQ(info.m_mapDoctorHY, (std::map<int, int>{{-5, 1}, {7, 70}, {30, 3}}));

    // A file too short for the date gives 0, and a date without a count is still kept. A negative
    // count yields no pairs. With the largest count, reading ends where the data ends, after the
    // one pair present.
    const struct
    {
        std::string bytes;
        int date;
        size_t pairs;
    } damaged[] = {{"", 0, 0},
                   {std::string("\x01\x02", 2), 0, 0},
                   {DoctorHYBytes({20261201}), 20261201, 0},
                   {DoctorHYBytes({20261201, -3, 1, 2}), 20261201, 0},
                   {DoctorHYBytes({20261201, 0x7FFFFFFF, 1, 2}), 20261201, 1}};
    for (const auto& d : damaged)
    {
        testsupport::WriteFileBytes(AppFile("DoctorHY.dat"), d.bytes);
        // A new object for each file keeps pairs of the previous one out of the count.
        TestSystemInfo fresh;
        fresh.LoadDoctorHY();
        EXPECT_EQ(fresh.m_nDoctorHYDate, d.date);
        EXPECT_EQ(fresh.m_mapDoctorHY.size(), d.pairs);
    }
}

TEST_F(SystemInfoTest, FailedSaveIsReported)
{
    // A folder where the settings file should be: no write can succeed.
    std::filesystem::create_directories(AppFile("pelvar.config"));
    TestSystemInfo info;
    EXPECT_FALSE(info.Save());
    EXPECT_FALSE(info.SaveChartFlags());
}

TEST_F(SystemInfoTest, FailedSaveIsLogged)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The failure is provoked in a child process, whose logger can be stopped for good. Its exit
    // code is 0 only if Save returned false and the error line reached the log; reading the log
    // before StopAndWait could miss that line.
    EXPECT_EXIT(
        {
            testsupport::WriteFileBytes(AppFile("Debugger.ini"),
                                        "[Debugger]\r\nLevel=0\r\nPosition=2\r\n");
            std::filesystem::create_directories(AppFile("pelvar.config"));
            TestSystemInfo info;
            const bool saved = info.Save();
            CDebugger::GetInstance().StopAndWait();
            std::string log;
            for (const auto& entry : std::filesystem::directory_iterator(AppFile("Log")))
                log += testsupport::ReadFileBytes(entry.path());
            const bool logged = log.find("[ERROR (0)]: CSystemInfo::Save") != std::string::npos;
            std::_Exit(!saved && logged ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(SystemInfoTest, NewTradingDateEmptiesTheIntradayFilesOnly)
{
    TestSystemInfo info;
    // The record files get their paths in Load, so it has to run before the first write.
    info.Load();
    // The entries refer to the members of info and do not copy them, so the table writes, resets
    // and reads the very files that ResetIntradayFiles works on.
    struct File
    {
        const char* name;
        CDataFileBase& file;
        bool emptied;
    };
    const File files[] = {
        {"Day.dat", info.m_fileDay, false},        {"Min1.dat", info.m_fileMin1, false},
        {"Min5.dat", info.m_fileMin5, false},      {"Min30.dat", info.m_fileMin30, false},
        {"Order.dat", info.m_fileOrder, true},     {"Trade.dat", info.m_fileTrade, true},
        {"Bargain.dat", info.m_fileBargain, true}, {"PartOrder.dat", info.m_filePartOrder, true},
        {"Minute3.dat", info.m_fileMinute3, true},
    };
    for (const File& f : files)
    {
        // Record sizes differ from file to file, so the buffer is sized from the file itself. The
        // non-zero fill makes these three records real content instead of blank space.
        const std::vector<BYTE> records(static_cast<size_t>(f.file.GetRecordSize()) * 3, 0x5A);
        ASSERT_EQ(0, f.file.WriteRecords(1600000, records.data(), 3, 0)) << f.name;
    }
    info.ResetIntradayFiles();
    for (const File& f : files)
    {
        SCOPED_TRACE(f.name);
        std::vector<BYTE> records;
        int n = 0;
        DWORD start = 0;
        // For an emptied file the read has to report -1 and no records, while the others must
        // return 0 and all three.
        EXPECT_EQ(f.emptied ? -1 : 0, f.file.ReadRecords(1600000, records, n, start));
        EXPECT_EQ(f.emptied ? 0 : 3, n);
        // Emptied does not mean zero bytes long: such a file keeps exactly 1 MB, and stored
        // records take it beyond that size.
        const auto size = std::filesystem::file_size(AppFile(std::string("L2Data/") + f.name));
        if (f.emptied)
            EXPECT_EQ(1024u * 1024u, size);
        else
            EXPECT_GT(size, 1024u * 1024u);
    }
}

} // namespace
