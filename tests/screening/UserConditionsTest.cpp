// The user's saved condition sets: "xguser.json" written byte for byte in its member order,
// texts that round-trip, the older files read and moved into it, the pattern file, the local
// data check, a partly read file kept beside the new one, and the cloud copy's download, guest
// merge and local-only saving.
#include "core/base/SignedXml.h"
#include "core/base/User.h"
#include "screening/DataXuanGu.h"
#include "screening/XGUserCondManager.h"
#include "tests/core/cloud/CloudTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

using cloudtest::CloudTest;
using cloudtest::kToken;
using cloudtest::kUid;

// Two conditions cover both cases the tests need: ID 7 has selmode 0 and value ranges, ID 37 has
// selmode 1 and one fixed value. Expected IDs and select modes further down come from here, so
// changing an attribute breaks those checks.
const char8_t kUserCatalogueText[] = u8R"(<?xml version="1.0" encoding="UTF-8" ?>
<XuanGu><Values><Conditions>
    <Condition name="总股本" selmode="0" ID="7">
        <Filters>
            <Filter operator="2" val1="10000" val2="50000" yszzt="2">1亿-5亿</Filter>
            <Filter operator="1" val1="100000" yszzt="1">10亿以上</Filter>
        </Filters>
    </Condition>
    <Condition name="综合评级" selmode="1" ID="37">
        <Filters><Filter operator="0" val1="12">A+</Filter></Filters>
    </Condition>
</Conditions></Values></XuanGu>
)";

// The type is set apart from the items, so a set may be built with no items at all, which several
// tests use as the smallest set that can be saved.
CXGCondSet MakeSet(const char* pszName, BYTE cType, std::vector<CXGCondItem> items)
{
    CXGCondSet set;
    set.m_strName = pszName;
    set.m_cType = cType;
    set.m_arrItems = std::move(items);
    return set;
}

// The fixed numbers reappear in the saved text: SelMode 0, OperType 1, Oper1 4, Oper2 3, CondType
// 2 and ID 7. The ID is that of "总股本" in the catalogue above; only category, unit and the two
// values vary.
CXGCondItem Range(const char* pszCate, const char* pszUnit, const char* pszLow, const char* pszHigh)
{
    CXGCondItem item;
    item.SetAll(0, 1, pszCate, pszUnit, pszLow, 4, pszHigh, 3, 2, 7);
    return item;
}

std::vector<std::string> SetNames(const std::vector<CXGCondSet>& sets)
{
    std::vector<std::string> names;
    for (const CXGCondSet& set : sets)
        names.push_back(set.m_strName.GetString());
    return names;
}

// Each test starts with a signed-in user and the small catalogue loaded. The condition managers,
// the user and the user-data object are reached through static accessors and outlive a test, so
// TearDown has to put them back.
class UserConditionsTest : public CloudTest
{
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        CUser::GetInstance().SetUser(kUid, kToken, "nick");
        // The text goes through SignXdatText before it is stored, and the file must be in place
        // before Load below. The cast is needed because a u8 literal is an array of char8_t, not
        // char.
        testsupport::WriteFileBytes(
            m_app.path() / "XuanguXML" / "XuanguConfig.xdat",
            SignXdatText(reinterpret_cast<const char*>(kUserCatalogueText)).GetString());
        CXGCondManager::GetInstance().Load(CString(m_app.str().c_str()));
    }
    void TearDown() override
    {
        // The user-data object goes first, while its user is still signed in. The handlers are
        // cleared because they may hold references to locals of the finished test, and loading
        // from "none" keeps this test's sets out of the next one.
        CDataXuanGu::DeleteInstance();
        SetUserDataFactory({});
        SetUserDataDownloadedHandler({});
        CXGUserCondManager::GetInstance().Load(CString(m_app.str().c_str()) + "none\\");
        CUser::GetInstance().SetUser("", "", "");
        CloudTest::TearDown();
    }
    // The registry's object of the signed-in user.
    CDataXuanGu* MakeUserObject()
    {
        // Any earlier object is dropped first so that the new one is made for the user set at this
        // moment. It must not be local-only, or the tests that wait for uploads would wait in
        // vain.
        CDataXuanGu::DeleteInstance();
        CDataXuanGu* pData = CDataXuanGu::CreateInstance();
        EXPECT_EQ(pData->IsDataLocalOnly(), FALSE);
        return pData;
    }
    CString Folder() { return Root() + "XuanGu\\"; }
    CXGUserCondManager& Manager() { return CXGUserCondManager::GetInstance(); }
    // Reads the sets back from disk, so a save that only changed memory would show. Load may also
    // write: it moves sets out of the older files.
    std::vector<CXGCondSet> LoadedSets()
    {
        Manager().Load(Folder());
        return Manager().GetSets();
    }
    // Accepts more writes than asked for, since repeated saves can add some. The result is false
    // when the time runs out, so callers have to check it.
    [[nodiscard]] bool WaitForUploads(size_t nWrites)
    {
        return wqc::PumpUntil([&] { return WrittenNames().size() >= nWrites; });
    }
};

TEST_F(UserConditionsTest, TheCurrentFileIsWrittenByteForByteAndUploadedWithTheOlderFilesTexts)
{
    MakeUserObject();
    Manager().Load(Folder());
    ASSERT_TRUE(
        Manager().AddSet(MakeSet("低价", 2, {Range("总股本", "1亿-5亿", "10000", "50000")})));
    // The whole text is compared, so member order, the lack of spaces and the quoting of numbers
    // as strings in Value1 and Value2 are all part of the format.
    EXPECT_EQ(
        ReadLocal("XuanGu/xguser.json"),
        std::string("{\"User\":\"10001\",\"ver\":1,\"xgtype\":\"xgnew\",\"Data\":[{\"Name\":"
                    "\"低价\",\"type\":2,\"Conditions\":[{\"Cate\":\"总股本\",\"Unit\":\"1亿-5"
                    "亿\",\"Value1\":\"10000\",\"Value2\":\"50000\",\"Oper1\":4,\"Oper2\":3,"
                    "\"SelMode\":0,\"OperType\":1,\"CondType\":2,\"ID\":7}]}]}"));
    // The empty forms of the older files differ: this one has a null Data placed first, the other
    // two an empty array placed last with xgtype in front.
    EXPECT_EQ(ReadLocal("XuanGu/JDSelfConfig.json"),
              "{\"Data\":null,\"User\":\"10001\",\"xgtype\":\"jd\"}");
    EXPECT_EQ(ReadLocal("XuanGu/XGSelfConfig.json"),
              "{\"xgtype\":\"zn\",\"User\":\"10001\",\"Data\":[]}");
    EXPECT_EQ(ReadLocal("XuanGu/ZDXGSelfConfig.json"),
              "{\"xgtype\":\"zd\",\"User\":\"10001\",\"Data\":[]}");
    ASSERT_TRUE(WaitForUploads(4));
    // The four uploads run side by side, each under its own key.
    std::vector<std::string> written = WrittenNames();
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"jd", "xgnew", "zd", "zn"}));
    // The value must be present before the next check dereferences the optional.
    ASSERT_TRUE(wqc::PumpUntil([&] { return PortalValue("xg", "xgnew").has_value(); }));
    EXPECT_EQ(*PortalValue("xg", "xgnew"), ReadLocal("XuanGu/xguser.json"));
    // Saving under a name that exists is refused.
    EXPECT_FALSE(Manager().AddSet(MakeSet("低价", 3, {})));
    ExpectNoTokenInLog();
}

TEST_F(UserConditionsTest, NamesAndValuesWithQuotesBackslashBytesAndGbkTextRoundTrip)
{
    MakeUserObject();
    Manager().Load(Folder());
    // "\x95\x5C" is one GBK character whose trail byte is a backslash.
    const char* const names[] = {"引号\"内\"", "\x95\x5C结尾\x95\x5C", "back\\slash", "形态/条件"};
    std::vector<CXGCondSet> written;
    for (const char* pszName : names)
    {
        // The same text serves as set name and as the item's unit, so each awkward string passes
        // through both places. The values add a negative number and an empty string.
        CXGCondSet set = MakeSet(pszName, 1, {Range("总股本", pszName, "-5", "")});
        ASSERT_TRUE(Manager().AddSet(set));
        written.push_back(set);
    }
    const std::vector<CXGCondSet> read = LoadedSets();
    ASSERT_EQ(read.size(), written.size());
    for (size_t i = 0; i < read.size(); ++i)
    {
        EXPECT_EQ(read[i].m_strName, written[i].m_strName);
        EXPECT_EQ(read[i].m_cType, written[i].m_cType);
        EXPECT_EQ(read[i].m_arrItems, written[i].m_arrItems);
    }
    // Looks at the raw file as well: equal sets alone would not show that the inner quotes are
    // stored as JSON escapes.
    EXPECT_NE(ReadLocal("XuanGu/xguser.json").find("\"引号\\\"内\\\"\""), std::string::npos);
}

TEST_F(UserConditionsTest, OlderSetsMoveIntoTheCurrentFileWhichWinsOnANameAndTheOlderFilesEmpty)
{
    MakeUserObject();
    // The key is spelled "Conditon" in this format and has to stay so. Set A matches a filter of
    // the catalogue by condition and filter text; set B names a condition that is not there.
    WriteLocal(
        "XuanGu/XGSelfConfig.json",
        R"({"xgtype":"zn","User":"10001","Data":[)"
        R"({"Name":"A","Conditions":[{"ClassName":"c","Conditon":"总股本","Filter":"1亿-5亿","x":0,"CondType":2,"MinVal":1.7,"MaxVal":5.2}]},)"
        R"({"Name":"B","Conditions":[{"ClassName":"c","Conditon":"未知","Filter":"f","x":0,"CondType":1,"MinVal":1,"MaxVal":2}]}]})");
    WriteLocal(
        "XuanGu/ZDXGSelfConfig.json",
        R"({"xgtype":"zd","User":"10001","Data":[{"Name":"D","Conditions":[)"
        R"({"ClassName":"c","Conditon":"综合评级","Filter":"A+","x":0,"CondType":0,"MinVal":12,"MaxVal":0}]}]})");
    // The pattern file has its own shape: "Condition" in place of "Conditions", with lower-case
    // "filter" and "id". The empty object checks that an entry without members still becomes an
    // item.
    WriteLocal(
        "XuanGu/JDSelfConfig.json",
        R"({"User":"10001","xgtype":"jd","Data":[{"Name":"J","Condition":[{"filter":"MACD金叉","id":2},{}]}]})");
    Manager().Load(Folder());
    WriteLocal("XuanGu/xguser.json", ReadLocal("XuanGu/xguser.json")); // as written
    const std::vector<CXGCondSet> first = Manager().GetSets();
    // The order follows the older files: A and B from XGSelfConfig, then D from ZDXGSelfConfig,
    // then J from JDSelfConfig. The file also decides the type: 2, 3 and 1 in that order.
    EXPECT_EQ(SetNames(first), (std::vector<std::string>{"A", "B", "D", "J"}));
    ASSERT_EQ(first[0].GetCount(), 1);
    EXPECT_EQ(first[0].m_cType, 2);
    CXGCondItem expected;
    // MinVal 1.7 becomes "1" and MaxVal 5.2 becomes "5": the fraction is dropped, not rounded. The
    // older entry carries no ID, so 7 is taken from the catalogue.
    expected.SetAll(0, 1, "总股本", "1亿-5亿", "1", 4, "5", 3, 2, 7);
    EXPECT_EQ(first[0].m_arrItems[0], expected);
    // An entry the catalogue lacks: the set stays, without items.
    EXPECT_EQ(first[1].GetCount(), 0);
    EXPECT_EQ(first[2].m_cType, 3);
    EXPECT_EQ(first[2].m_arrItems[0].m_nID, 37);
    // The older entry has no select mode; 1 is the catalogue's selmode for ID 37.
    EXPECT_EQ(first[2].m_arrItems[0].m_cSelMode, 1);
    ASSERT_EQ(first[3].GetCount(), 2);
    EXPECT_EQ(first[3].m_cType, 1);
    EXPECT_EQ(first[3].m_arrItems[0].GetCate(), CString("形态条件"));
    EXPECT_EQ(first[3].m_arrItems[0].GetUnit(), CString("MACD金叉"));
    EXPECT_EQ(first[3].m_arrItems[0].GetValue1(), CString("2"));
    EXPECT_TRUE(first[3].m_arrItems[1].GetValue1().IsEmpty());
    EXPECT_EQ(ReadLocal("XuanGu/XGSelfConfig.json"),
              "{\"xgtype\":\"zn\",\"User\":\"10001\",\"Data\":[]}");

    // A later older file with "A" again: the current file's "A" wins, and stands last.
    const std::string current = ReadLocal("XuanGu/xguser.json");
    // This "A" has no conditions while the current file's has one, so comparing the items
    // afterwards tells which of the two was kept.
    WriteLocal(
        "XuanGu/XGSelfConfig.json",
        R"({"xgtype":"zn","User":"10001","Data":[{"Name":"A","Conditions":[]},{"Name":"N","Conditions":[]}]})");
    const std::vector<CXGCondSet> second = LoadedSets();
    // Sets from the older file come before those already in the current one: N is new and leads,
    // the older A is dropped, and A, B, D, J keep their order.
    EXPECT_EQ(SetNames(second), (std::vector<std::string>{"N", "A", "B", "D", "J"}));
    EXPECT_EQ(second[1].m_arrItems, first[0].m_arrItems);
    EXPECT_NE(ReadLocal("XuanGu/xguser.json"), current);
    // A second load gives the same list, because the first one already emptied the older file and
    // nothing is left to move.
    EXPECT_EQ(SetNames(LoadedSets()), (std::vector<std::string>{"N", "A", "B", "D", "J"}));
}

TEST_F(UserConditionsTest, APatternFileOfAnotherTypeGivesNoSetsAndEmptyTextsAreNoLocalData)
{
    CDataXuanGu* pData = MakeUserObject();
    EXPECT_FALSE(pData->HasLocalData());
    // Apart from its xgtype of "zn" the file is well formed, so only the type can be the reason
    // that no set is read.
    WriteLocal(
        "XuanGu/JDSelfConfig.json",
        R"({"User":"10001","xgtype":"zn","Data":[{"Name":"J","Condition":[{"filter":"x","id":2}]}]})");
    EXPECT_TRUE(LoadedSets().empty());
    // The files now exist but hold no sets; local data is judged by content, not by the presence
    // of a file.
    for (const char* pszName : {"JDSelfConfig", "XGSelfConfig", "ZDXGSelfConfig"})
        WriteLocal(std::string("XuanGu/") + pszName + ".json",
                   BuildLegacyCondText(pszName, kUid).GetString());
    EXPECT_FALSE(pData->HasLocalData());
    WriteLocal("XuanGu/xguser.json", "not json at all");
    EXPECT_FALSE(pData->HasLocalData());
    // One set is enough to count as local data, even without items.
    WriteLocal("XuanGu/xguser.json", BuildUserCondText({MakeSet("S", 1, {})}, kUid).GetString());
    EXPECT_TRUE(pData->HasLocalData());
}

TEST_F(UserConditionsTest, APartlyReadFileKeepsItsOriginalBesideTheNextWrite)
{
    MakeUserObject();
    const std::string good = BuildUserCondText({MakeSet("S1", 2, {})}, kUid).GetString();
    // The second set has "type" before "Name": out of place, so reading stops there.
    std::string damaged = good;
    // The text ends in "]}", closing the Data array and the object. Inserting two characters
    // before the end therefore adds S2 and S3 to the array. S3 is well formed, yet it is lost too
    // because reading has stopped at S2.
    damaged.replace(
        damaged.size() - 2, 0,
        R"(,{"type":2,"Name":"S2","Conditions":[]},{"Name":"S3","type":2,"Conditions":[]})");
    WriteLocal("XuanGu/xguser.json", damaged);
    EXPECT_EQ(SetNames(LoadedSets()), (std::vector<std::string>{"S1"}));
    ASSERT_TRUE(Manager().AddSet(MakeSet("S4", 2, {})));
    // The copy is the damaged file byte for byte, so S2 and S3 can still be recovered although the
    // new file holds only S1 and S4.
    EXPECT_EQ(ReadLocal("XuanGu/xguser.json.damaged"), damaged);
    EXPECT_EQ(SetNames(LoadedSets()), (std::vector<std::string>{"S1", "S4"}));
    // The kept copy is written once: the next save finds a file read whole.
    ASSERT_TRUE(Manager().AddSet(MakeSet("S5", 2, {})));
    EXPECT_FALSE(LocalExists("XuanGu/xguser.json.damaged.2"));

    // A file that is no JSON at all is kept the same way, beside the first copy.
    WriteLocal("XuanGu/xguser.json", "{broken");
    EXPECT_TRUE(LoadedSets().empty());
    ASSERT_TRUE(Manager().AddSet(MakeSet("S6", 2, {})));
    // The second copy gets a number instead of replacing the first, which the next check finds
    // unchanged.
    EXPECT_EQ(ReadLocal("XuanGu/xguser.json.damaged.2"), "{broken");
    EXPECT_EQ(ReadLocal("XuanGu/xguser.json.damaged"), damaged);
    // Saves made while an upload runs are sent together after it: the last one reaches the
    // cloud, whatever the number of uploads it took.
    ASSERT_TRUE(wqc::PumpUntil(
        [&] { return PortalValue("xg", "xgnew") == ReadLocal("XuanGu/xguser.json"); }));
}

TEST_F(UserConditionsTest, WithoutTheRegistrysObjectTheSetsAreStillSavedLocally)
{
    CDataXuanGu::DeleteInstance();
    Manager().Load(Folder());
    ASSERT_TRUE(Manager().AddSet(MakeSet("local", 2, {})));
    EXPECT_EQ(SetNames(LoadedSets()), (std::vector<std::string>{"local"}));
    // The condition is never true, so this pumps events until its limit of 200 runs out and gives
    // an unwanted upload time to appear.
    wqc::PumpUntil([] { return false; }, 200);
    EXPECT_TRUE(WrittenNames().empty());
}

TEST_F(UserConditionsTest, AGuestsSetsAreWrittenLocallyOnly)
{
    CUser::GetInstance().SetUser("X_00AA11BB22CC", "", "");
    CDataXuanGu::DeleteInstance();
    // The object is made anew after the change of user; one created earlier would belong to the
    // signed-in user.
    CDataXuanGu* pGuest = CDataXuanGu::CreateInstance();
    ASSERT_TRUE(pGuest->IsDataLocalOnly());
    const CString strFolder = pGuest->GetFolder();
    Manager().Load(strFolder);
    ASSERT_TRUE(Manager().AddSet(MakeSet("游客", 2, {})));
    Manager().Load(strFolder);
    EXPECT_EQ(SetNames(Manager().GetSets()), (std::vector<std::string>{"游客"}));
    wqc::PumpUntil([] { return false; }, 200);
    // Stricter than looking at writes alone: a guest must not cause requests of any kind, reads
    // included.
    EXPECT_TRUE(m_service.Requests().empty());
}

TEST_F(UserConditionsTest, TheDownloadReadsTheFourKeysAndCountsAsLoadedOnlyAfterAll)
{
    // Three keys get a value and "zd" gets none here; a key without a stored text must still count
    // as answered, or the download would not finish.
    SetPortalValue("xg", "xgnew", BuildUserCondText({MakeSet("云端", 2, {})}, kUid).GetString());
    SetPortalValue("xg", "zn",
                   R"({"xgtype":"zn","User":"10001","Data":[{"Name":"旧","Conditions":[]}]})");
    SetPortalValue("xg", "jd", BuildLegacyCondText("JDSelfConfig", kUid).GetString());
    int nReports = 0;
    SetUserDataDownloadedHandler([&] { ++nReports; });
    CDataXuanGu* pData = MakeUserObject();
    // Delays a single read, and must be set before the download starts. Which key is hit does not
    // matter, as the wait below counts the bits of the received mask: three set means one answer
    // is missing.
    SetFault("get", "slow:1500*1");
    pData->Download("xuangu");
    // Three answers in, the late one still out.
    ASSERT_TRUE(wqc::PumpUntil([&] { return std::popcount(unsigned(pData->GetReceived())) == 3; }));
    EXPECT_FALSE(pData->IsLoaded());
    EXPECT_EQ(nReports, 0);
    ASSERT_TRUE(wqc::PumpUntil([&] { return pData->IsLoaded() != FALSE; }, 5000));
    // One report for the whole download, not one for each of the four answers.
    EXPECT_EQ(nReports, 1);
    std::vector<std::string> reads = ReadNames();
    std::sort(reads.begin(), reads.end());
    EXPECT_EQ(reads, (std::vector<std::string>{"jd", "xgnew", "zd", "zn"}));
    // Reloaded, the older set moved into the current file and the older file emptied.
    EXPECT_EQ(SetNames(Manager().GetSets()), (std::vector<std::string>{"旧", "云端"}));
    EXPECT_FALSE(LocalExists("XuanGu/ZDXGSelfConfig.json") &&
                 ReadLocal("XuanGu/ZDXGSelfConfig.json").find("Name") != std::string::npos);
    EXPECT_EQ(ReadLocal("XuanGu/XGSelfConfig.json"),
              "{\"xgtype\":\"zn\",\"User\":\"10001\",\"Data\":[]}");
    ExpectNoTokenInLog();
}

TEST_F(UserConditionsTest, TheGuestMergeAddsOnlyNewNames)
{
    const CString strGuestRoot = Root("Guest");
    // The folder is captured by value because the factory stays registered until TearDown, after
    // the test's locals are gone. Requests for another kind, or for a user who is not a guest, get
    // no object.
    SetUserDataFactory(
        [strGuestRoot](int nKind, BOOL bGuest) -> CDataInterface*
        {
            if (nKind != USERDATA_XUANGU || !bGuest)
                return nullptr;
            UserDataIdentity identity;
            identity.strUserId = "X_00AA11BB22CC";
            identity.strFolder = strGuestRoot;
            return new CDataXuanGu(identity);
        });
    // Both files hold a set "A" whose items differ in their unit, "mine" against "guest", so the
    // check on the unit shows whose set survived.
    WriteLocal("XuanGu/xguser.json",
               BuildUserCondText({MakeSet("A", 2, {Range("总股本", "mine", "1", "2")})}, kUid)
                   .GetString());
    WriteLocal("XuanGu/xguser.json",
               BuildUserCondText(
                   {MakeSet("A", 2, {Range("总股本", "guest", "3", "4")}), MakeSet("G", 3, {})},
                   "X_00AA11BB22CC")
                   .GetString(),
               "Guest");
    CDataXuanGu* pData = MakeUserObject();
    // No guest object is handed over, yet the set G from the guest's folder is expected in the
    // result.
    EXPECT_TRUE(pData->MergeFrom(nullptr));
    const std::vector<CXGCondSet> sets = Manager().GetSets();
    EXPECT_EQ(SetNames(sets), (std::vector<std::string>{"A", "G"}));
    EXPECT_EQ(sets[0].m_arrItems[0].GetUnit(), CString("mine"));
    EXPECT_EQ(sets[1].m_cType, 3);
    // The merge is saved like any other change: all four keys are uploaded, and the cloud copy
    // ends up equal to the local file.
    ASSERT_TRUE(WaitForUploads(4));
    ASSERT_TRUE(wqc::PumpUntil([&] { return PortalValue("xg", "xgnew").has_value(); }));
    EXPECT_EQ(*PortalValue("xg", "xgnew"), ReadLocal("XuanGu/xguser.json"));
}

} // namespace
