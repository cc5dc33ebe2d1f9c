// The drawing store: records of drawn objects per stock and period, items this program cannot
// make written back unchanged, unreadable record files kept aside, deletions, numeric record
// names, the guest merge and drawings made before any login.
#include "tests/core/cloud/CloudTestSupport.h"

#include "core/base/User.h"
#include "drawing/BoxTool.h"
#include "drawing/DataDrawTool.h"
#include "drawing/DrawObjectList.h"
#include "drawing/DrawToolFactory.h"
#include "drawing/TriangleTool.h"
#include "tests/drawing/AllDrawClasses.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{

using cloudtest::CloudTest;
using cloudtest::kToken;
using cloudtest::kUid;

// The name also reads as a number, which matters where a portal value carries it unquoted.
constexpr const char* kRecord = "600000.3001";

// The tool writes its own text here, so an expected item has the number format and member order
// that the tool itself produces.
std::string BoxItem(int nTime1, double dPrice1, int nTime2, double dPrice2, COLORREF clr)
{
    CBoxTool box;
    box.SetData(nTime1, dPrice1, nTime2, dPrice2);
    box.SetColor(clr);
    CString strText;
    box.WriteJson(strText);
    // WriteJson gives the members without the enclosing braces, so they are added here to make a
    // complete item.
    return "{" + std::string(strText) + "}";
}

// Wraps ready item texts in a whole record file. The items go in unaltered, parted by a comma and
// a line break, so a test can later compare them byte for byte with what the store wrote back.
std::string RecordText(const std::string& strName, const std::vector<std::string>& items)
{
    std::string text = "{\"dtsi\":\"" + strName + "\",\"m5\":\"0123\",\"dat\":[\r\n";
    for (size_t i = 0; i < items.size(); ++i)
        text += (i ? ",\r\n" : "") + items[i];
    return text + "\r\n]}\r\n";
}

// The items of a record file as they stand in it.
std::vector<std::string> ItemsOf(const std::string& text)
{
    std::vector<std::string_view> views;
    // This is an EXPECT because gtest's fatal assertions cannot be used in a function that returns
    // a value. The views own no characters, so the result is made of string copies that can
    // outlive the text passed in.
    EXPECT_TRUE(SplitDrawRecordItems(text, views)) << text;
    return std::vector<std::string>(views.begin(), views.end());
}

class DataDrawToolTest : public CloudTest
{
protected:
    // Undoes the process-wide state a test may have set: the single store, the factory, the
    // download handler and the user. The factory and handler capture by reference, and a test's
    // locals are already gone when this runs, so neither may stay registered for the next test.
    ~DataDrawToolTest() override
    {
        CDataDrawTool::DeleteInstance();
        SetUserDataFactory({});
        SetUserDataDownloadedHandler({});
        CUser::GetInstance().SetUser("", "", "");
    }
    // Describes whose data a store works on. A local-only identity gets an empty token, and the
    // folder follows the user, so "Guest" and the account keep separate files within one test.
    UserDataIdentity Identity(const std::string& user = kUid, BOOL bLocalOnly = FALSE) const
    {
        UserDataIdentity identity;
        identity.strUserId = user.c_str();
        identity.strToken = bLocalOnly ? "" : kToken;
        identity.strFolder = Root(user);
        identity.bLocalOnly = bLocalOnly;
        return identity;
    }
    static std::string RecordFile(const char* pszName = kRecord)
    {
        return std::string("DrawTool/") + pszName + ".json";
    }
};

TEST_F(DataDrawToolTest, TheFactoryMakesKnownClassesOnly)
{
    // The factory returns a bare pointer, so the test takes ownership of the object here.
    std::unique_ptr<CBoxTool> pBox(MakeToolByClassName("BoxTool"));
    ASSERT_NE(pBox, nullptr);
    EXPECT_STREQ(pBox->ClassName(), "BoxTool");
    EXPECT_STREQ(pBox->DisplayName(), "矩形");
    // Names must match exactly: another case, a trailing blank, an empty name and an unknown name
    // each give null.
    for (const char* pszName : {"boxtool", "BoxTool ", "", "NoSuchTool"})
        EXPECT_EQ(MakeToolByClassName(pszName), nullptr) << pszName;
    EXPECT_EQ(MakeToolByClassName(nullptr), nullptr);
}

TEST_F(DataDrawToolTest, ItemsThatCannotBeMadeAreWrittenBackInPlace)
{
    // Two boxes enclose two items the factory cannot turn into objects: one of an unknown class
    // and one without a "dt" member. The unknown one holds "12.000", escaped quotes, a nested
    // object and a null, so parsing it and writing it out again in another format would show up in
    // the comparison.
    const std::vector<std::string> items = {
        BoxItem(20261001, 10.5, 20261105, 12.0, 0x0000FF),
        R"({"dt":"FanTool","ver":4,"t":12.000,"name":"扇形 \"a\"","pts":[1,2.50,{"k":null}]})",
        R"({"ver":4,"l":20261001,"t":9.5})",
        BoxItem(20261102, 11.25, 20261201, 9.0, 0x00FF00),
    };
    WriteLocal(RecordFile(), RecordText(kRecord, items));
    CDataDrawTool store(Identity(kUid, TRUE));
    CDrawObjectList objects;
    ASSERT_TRUE(store.EnumRecords(kRecord, reinterpret_cast<INT_PTR>(&objects)));
    // GetCount counts positions and includes the items that could not be made, while
    // GetObjectCount counts the real objects. At a kept item's position GetAt returns null, so a
    // loop over positions has to check for it.
    ASSERT_EQ(objects.GetCount(), 4);
    EXPECT_EQ(objects.GetObjectCount(), 2);
    ASSERT_NE(objects.GetAt(0), nullptr);
    EXPECT_EQ(objects.GetAt(1), nullptr);
    EXPECT_EQ(objects.GetAt(2), nullptr);
    ASSERT_NE(objects.GetAt(3), nullptr);
    EXPECT_EQ(objects.GetAt(0)->GetColor(), 0x0000FFu);
    EXPECT_DOUBLE_EQ(objects.GetAt(3)->GetPrice1(), 11.25);

    // The count passed is the number of positions, 4, not the 2 objects; the kept items have to be
    // counted to be written back in their places.
    ASSERT_TRUE(store.WriteRecord(kRecord, &objects, objects.GetCount()));
    EXPECT_EQ(ItemsOf(ReadLocal(RecordFile())), items);

    // An object deleted by the user goes; the kept items stay where they were.
    objects.Remove(objects.GetAt(0));
    ASSERT_TRUE(store.WriteRecord(kRecord, &objects, objects.GetCount()));
    EXPECT_EQ(ItemsOf(ReadLocal(RecordFile())),
              (std::vector<std::string>{items[1], items[2], items[3]}));
}

TEST_F(DataDrawToolTest, ARecordThatIsNoRecordIsKeptAsideAndStartsEmpty)
{
    CDataDrawTool store(Identity(kUid, TRUE));
    // Each damage keeps a copy of its own.
    const struct
    {
        // The four texts are a record cut short, something that is not JSON, JSON whose "dat" is a
        // number, and an empty file. The suffixes depend on the order of the cases: they share one
        // file name and earlier copies stay, so the first becomes ".damaged" and the second
        // ".damaged.2".
        const char* text;
        const char* kept;
    } cases[] = {{"{\"dtsi\":\"600000.3001\",\"dat\":[{\"dt\":\"BoxTool\"", ".damaged"},
                 {"not json", ".damaged.2"},
                 {"{\"dtsi\":\"600000.3001\",\"dat\":5}", ".damaged.3"},
                 {"", ".damaged.4"}};
    for (const auto& c : cases)
    {
        WriteLocal(RecordFile(), c.text);
        CDrawObjectList objects;
        EXPECT_FALSE(store.EnumRecords(kRecord, reinterpret_cast<INT_PTR>(&objects)));
        EXPECT_EQ(objects.GetCount(), 0);
        // The bad file is moved away, not just copied, so a later load does not meet it again and
        // a later save starts a new file.
        EXPECT_FALSE(LocalExists(RecordFile())) << c.text;
        EXPECT_TRUE(LocalExists(RecordFile() + c.kept)) << c.text;
        EXPECT_EQ(ReadLocal(RecordFile() + c.kept), c.text);
    }
    CDrawObjectList objects;
    objects.Add(new CBoxTool());
    // Saving after the damage makes a fresh record and leaves the copy set aside where it is.
    ASSERT_TRUE(store.WriteRecord(kRecord, &objects, 1));
    EXPECT_TRUE(LocalExists(RecordFile()));
    EXPECT_TRUE(LocalExists(RecordFile() + ".damaged"));
    // A missing record loads nothing and moves nothing.
    CDrawObjectList none;
    EXPECT_FALSE(store.EnumRecords("600036.3001", reinterpret_cast<INT_PTR>(&none)));
    EXPECT_FALSE(LocalExists("DrawTool/600036.3001.json.damaged"));
}

TEST_F(DataDrawToolTest, SavingNoObjectsDeletesTheRecordEverywhere)
{
    CDataDrawTool store(Identity());
    CDrawObjectList objects;
    CBoxTool* pBox = new CBoxTool();
    pBox->SetData(20261001, 10.0, 20261020, 11.0);
    objects.Add(pBox);
    ASSERT_TRUE(store.WriteRecord(kRecord, &objects, 1));
    // Saving only queues the uploads. The wait ends when the index has reached the portal and the
    // queue is empty, and the checks on the cloud side rely on both.
    ASSERT_TRUE(wqc::PumpUntil(
        [&] { return PortalValue("dt", "index").has_value() && store.GetUploadQueue().empty(); }));
    // The result is not checked: this gives requests still under way time to finish, so that they
    // do not mix with those of the deletion below.
    wqc::PumpUntil([&] { return store.GetPendingRequests().empty(); });
    ASSERT_TRUE(PortalValue("dt", kRecord).has_value());
    EXPECT_NE(PortalValue("dt", kRecord)->find("\"dt\":\"BoxTool\""), std::string::npos);
    EXPECT_NE(ReadLocal("DrawTool/dtidx.json").find(kRecord), std::string::npos);

    objects.RemoveAll();
    // An empty list with a count of 0 turns the save into a deletion: the file goes, and the local
    // index no longer names the record.
    ASSERT_TRUE(store.WriteRecord(kRecord, &objects, 0));
    EXPECT_FALSE(LocalExists(RecordFile()));
    EXPECT_EQ(ReadLocal("DrawTool/dtidx.json").find(kRecord), std::string::npos);
    // The cloud is told with an empty value, which the portal takes as a removal.
    ASSERT_TRUE(wqc::PumpUntil(
        [&]
        {
            // The first save sent a request under the same name, but with the record's text as its
            // value. The test for an empty value is what tells the removal from it.
            for (const auto& request : RequestsTo("/RoDuzuzUre/api/SetKeyValueVexo"))
                if (request.params.at("name") == kRecord && request.params.at("value").empty())
                    return true;
            return false;
        }));
    // The service records a request as it arrives and stores it after: wait for the store.
    EXPECT_TRUE(wqc::PumpUntil([&] { return !PortalValue("dt", kRecord).has_value(); }));
    wqc::PumpUntil([&] { return store.GetPendingRequests().empty(); });
    // A missing index passes as well: "x" stands in for it and does not contain the record's name.
    EXPECT_EQ(PortalValue("dt", "index").value_or("x").find(kRecord), std::string::npos);
}

TEST_F(DataDrawToolTest, ANumericRecordNameSurvivesTheDownload)
{
    const std::string item = BoxItem(20261001, 10.0, 20261020, 11.0, 0x00808080);
    // Both the index and the record give the name as a bare number, while the portal's key and the
    // later lookup use text. The store has to get from the number 600000.3001 back to exactly that
    // text.
    SetPortalValue("dt", "index",
                   "{\"dtidx\":[\r\n{\"dtsi\":600000.3001,\"m5\":\"abc\"}\r\n]}\r\n");
    SetPortalValue("dt", kRecord,
                   "{\"dtsi\":600000.3001,\"m5\":\"abc\",\"dat\":[\r\n" + item + "\r\n]}\r\n");
    int nReports = 0;
    SetUserDataDownloadedHandler([&] { ++nReports; });
    CDataDrawTool store(Identity());
    store.Download(nullptr);
    ASSERT_TRUE(wqc::PumpUntil([&] { return store.IsLoaded() != FALSE; }));
    // One download gives one report, although it brings both an index and a record.
    EXPECT_EQ(nReports, 1);
    EXPECT_TRUE(store.HasLocalData());
    CDrawObjectList objects;
    // Looks the record up by its text name; a name formatted with more or fewer digits on the way
    // would not be found here.
    ASSERT_TRUE(store.EnumRecords(kRecord, reinterpret_cast<INT_PTR>(&objects)));
    ASSERT_EQ(objects.GetObjectCount(), 1);
    EXPECT_EQ(objects.GetAt(0)->GetTime2(), 20261020);
    EXPECT_EQ(objects.GetAt(0)->GetColor(), 0x00808080u);
}

TEST_F(DataDrawToolTest, AGuestsDrawingsMergeIntoTheAccountByClass)
{
    // The three boxes differ in colour, so the checks after the merge can tell whose box is at
    // which position.
    const std::string guestBox = BoxItem(20261001, 10.0, 20261020, 11.0, 0x0000FF);
    const std::string ownBox = BoxItem(20261105, 12.0, 20261110, 13.0, 0x00FF00);
    const std::string guestOnly = BoxItem(20261002, 20.0, 20261003, 21.0, 0xFF0000);
    WriteLocal(RecordFile(), RecordText(kRecord, {guestBox}), "Guest");
    WriteLocal("DrawTool/dtidx.json",
               "{\"dtidx\":[\r\n{\"dtsi\":\"600000.3001\",\"m5\":\"g1\"},\r\n"
               "{\"dtsi\":\"600036.3001\",\"m5\":\"g2\"}\r\n]}\r\n",
               "Guest");
    WriteLocal(RecordFile("600036.3001"), RecordText("600036.3001", {guestOnly}), "Guest");
    // Answers requests for the guest's drawing store and gives null for other kinds of data or for
    // a store that is not the guest's. Each answer is a new local-only store over the guest's
    // folder.
    SetUserDataFactory(
        [&](int nKind, BOOL bGuest) -> CDataInterface*
        {
            if (nKind != USERDATA_DRAWTOOL || !bGuest)
                return nullptr;
            return new CDataDrawTool(Identity("Guest", TRUE));
        });
    CDataDrawTool guest(Identity("Guest", TRUE));
    EXPECT_FALSE(guest.MergeFrom(nullptr)); // never into a local-only store

    CDataDrawTool account(Identity());
    CDrawObjectList own;
    CBoxTool* pOwn = new CBoxTool();
    // Parses the account's box text at once into an object that ReadJson can read, so the box in
    // the list equals the one described by ownBox.
    const json::Object ownObject = [&]
    {
        json::Object object;
        json::Reader::Read(object, ownBox);
        return object;
    }();
    pOwn->ReadJson(&ownObject);
    own.Add(pOwn);
    // The account must have a record of the same name before the merge; otherwise the guest's
    // would simply be copied and the two lists would not be joined.
    ASSERT_TRUE(account.WriteRecord(kRecord, &own, 1));
    ASSERT_TRUE(account.MergeFrom(nullptr));
    // The pair of one class: the account's first, then the guest's that differs.
    CDrawObjectList merged;
    ASSERT_TRUE(account.EnumRecords(kRecord, reinterpret_cast<INT_PTR>(&merged)));
    ASSERT_EQ(merged.GetObjectCount(), 2);
    EXPECT_EQ(merged.GetAt(0)->GetColor(), 0x00FF00u);
    EXPECT_EQ(merged.GetAt(1)->GetColor(), 0x0000FFu);
    EXPECT_DOUBLE_EQ(merged.GetAt(1)->GetPrice2(), 11.0);
    // A record only the guest has is copied as it stands.
    EXPECT_EQ(ItemsOf(ReadLocal(RecordFile("600036.3001"))), (std::vector<std::string>{guestOnly}));
    // The merge also has to reach the cloud: the record copied from the guest is uploaded under
    // the account.
    ASSERT_TRUE(wqc::PumpUntil([&] { return PortalValue("dt", "600036.3001").has_value(); }));
    wqc::PumpUntil([&] { return account.GetPendingRequests().empty(); });
}

TEST_F(DataDrawToolTest, ARectangleDrawnBeforeLoginSurvivesTheLoginsDownload)
{
    // Before any login (here after a sign-out, which leaves an empty user name) the store is
    // the shared guest folder's, on local files alone.
    CUser::GetInstance().SetUser("", "", "");
    CDataDrawTool* pStore = CDataDrawTool::CreateInstance();
    ASSERT_NE(pStore, nullptr);
    EXPECT_TRUE(pStore->IsDataLocalOnly());
    CDrawObjectList objects;
    CBoxTool* pBox = new CBoxTool();
    pBox->SetData(20261201, 10.0, 20261208, 10.8);
    pBox->SetColor(0x00A0B0C0);
    objects.Add(pBox);
    ASSERT_TRUE(pStore->WriteRecord(kRecord, &objects, 1));
    EXPECT_TRUE(LocalExists(RecordFile(), "Guest"));
    // No request under the service's path may have been made, so the guest's save stayed on the
    // disk.
    EXPECT_TRUE(RequestsTo("/RoDuzuzUre").empty());

    // The login: the account's store replaces it, downloads an empty cloud and takes the
    // guest's drawings when the merge is chosen.
    CUser::GetInstance().SetUser(kUid, kToken, "nick");
    SetUserDataFactory(
        [&](int nKind, BOOL bGuest) -> CDataInterface*
        {
            if (nKind != USERDATA_DRAWTOOL || !bGuest)
                return nullptr;
            return new CDataDrawTool(Identity("Guest", TRUE));
        });
    // The store is deleted and made again so that the new one starts with the logged-in user. The
    // old pointer is invalid from here until the next line replaces it.
    CDataDrawTool::DeleteInstance();
    pStore = CDataDrawTool::CreateInstance();
    EXPECT_FALSE(pStore->IsDataLocalOnly());
    pStore->Download(nullptr);
    ASSERT_TRUE(wqc::PumpUntil([&] { return pStore->IsLoaded() != FALSE; }));
    ASSERT_TRUE(pStore->MergeFrom(nullptr));
    CDrawObjectList loaded;
    ASSERT_TRUE(pStore->EnumRecords(kRecord, reinterpret_cast<INT_PTR>(&loaded)));
    ASSERT_EQ(loaded.GetObjectCount(), 1);
    EXPECT_EQ(loaded.GetAt(0)->GetTime2(), 20261208);
    EXPECT_EQ(loaded.GetAt(0)->GetColor(), 0x00A0B0C0u);
    ASSERT_TRUE(wqc::PumpUntil([&] { return PortalValue("dt", kRecord).has_value(); }));
    // Lets the remaining requests finish before the fixture deletes the store.
    wqc::PumpUntil([&] { return pStore->GetPendingRequests().empty(); });
}

TEST_F(DataDrawToolTest, ARecordOfEveryClassSavesAndReloadsByteForByte)
{
    // Ties the list to the literal 58 used in the checks below: when a class is added or removed,
    // the build stops here until those numbers are changed too.
    static_assert(std::size(drawingtest::kAllDrawClasses) == 58);
    CDataDrawTool store(Identity(kUid, TRUE));
    CDrawObjectList objects;
    // Gives every object its own anchors, so swapped objects would be noticed. The prices move in
    // steps of 1 and 0.25 from eighths, which a double holds exactly. The times are plain numbers:
    // the last is 20261001 + 57 = 20261058, which is no calendar day.
    int i = 0;
    for (const char* pszName : drawingtest::kAllDrawClasses)
    {
        CBoxTool* pObject = MakeToolByClassName(pszName);
        ASSERT_NE(pObject, nullptr) << pszName;
        EXPECT_STREQ(pObject->ClassName(), pszName);
        // Anchors of its own for each, three-anchor objects with their second item too.
        pObject->SetData(20261001 + i, 10.125 + i, 20261101 + i, 12.5 - i * 0.25);
        // The factory returns every class as a CBoxTool pointer, so the cast picks out the objects
        // that carry line items of their own.
        if (auto* pSteps = dynamic_cast<CTriangleTool*>(pObject))
        {
            pSteps->Items().resize(2);
            pSteps->Items()[0] =
                CLineItem{0, 0, 0, 0, 0, 1, 20261001 + i, 20261101 + i, 10.5, 11.0};
            pSteps->Items()[1] = CLineItem{1, 0, 0, 0, 0, 1, 20261102, 20261201 + i, 9.75, 12.25};
        }
        objects.Add(pObject);
        ++i;
    }
    // The table holds these names and no others.
    EXPECT_EQ(GetDrawToolClassNames().size(), std::size(drawingtest::kAllDrawClasses));
    ASSERT_TRUE(store.WriteRecord(kRecord, &objects, objects.GetCount()));
    const std::string saved = ReadLocal(RecordFile());
    ASSERT_EQ(ItemsOf(saved).size(), 58u);

    CDrawObjectList back;
    ASSERT_TRUE(store.EnumRecords(kRecord, reinterpret_cast<INT_PTR>(&back)));
    ASSERT_EQ(back.GetObjectCount(), 58);
    // The order in the file is the order of the objects, so position n must hold the n-th class of
    // the list.
    for (int n = 0; n < back.GetCount(); ++n)
        EXPECT_STREQ(back.GetAt(n)->ClassName(), drawingtest::kAllDrawClasses[n]);
    // Saving the loaded objects must give the same file as before. The comparison covers the whole
    // text, header included, so a value that changes its format on a reload is caught.
    ASSERT_TRUE(store.WriteRecord(kRecord, &back, back.GetCount()));
    EXPECT_EQ(ReadLocal(RecordFile()), saved);
}

} // namespace
