// The watchlist with its alarm and note records against the test kit's stock service, and the
// goods alarm manager's checks.
#include "tests/core/cloud/CloudTestSupport.h"

#include "core/base/ShellServices.h"
#include "core/base/User.h"
#include "core/goods/GoodsTable.h"
#include "core/groups/Group.h"
#include "core/groups/GroupFile.h"
#include "core/quotes/ValueDataManager.h"
#include "platform/win/user/GuiApplication.h"
#include "quotes/grid/GridSeams.h"
#include "shell/app/ShellSeams.h"
#include "tests/support/DamagedFiles.h"
#include "tests/support/RecordingWindow.h"
#include "watchlist/DataZiXuanGu.h"
#include "watchlist/DataZiXuanGuAlarm.h"
#include "watchlist/DataZiXuanGuNote.h"
#include "watchlist/GoodsAlarmManager.h"
#include "watchlist/WatchlistSeam.h"
#include "watchlist/ZXGFileBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace
{

using cloudtest::CloudTest;
using cloudtest::kToken;
using cloudtest::kUid;

// Copies the group's ids into a std::vector in stored order, so that a test compares both content
// and order with one EXPECT_EQ and gets the ids printed on a mismatch. An empty group gives an
// empty vector.
std::vector<DWORD> WatchlistGroupIds()
{
    CArray<DWORD, DWORD> arrIds;
    GetGroupGoodsIds(GROUP_CATEGORY_USER, GROUP_NAME_WATCHLIST, arrIds);
    return std::vector<DWORD>(arrIds.GetData(), arrIds.GetData() + arrIds.GetSize());
}

// Fixture for the watchlist tests. SetUp fills the goods table, installs a recording window as the
// main frame and logs the test user in; a test then creates the watchlist instance with Make,
// changes it through the zxg functions or the instance, and compares three places: the in-memory
// group, the local files and the stock service's store. These are process-wide objects, so
// TearDown has to undo them, or one test would see another's state.
class WatchlistDataTest : public CloudTest
{
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        pelvar::EnsureGuiApplication();
        // The table is rebuilt with a fixed set of goods because adding to the watchlist is
        // refused for an id the table does not know. Ids 1 and 1399001 are the two indexes that
        // fill an emptied watchlist, 2001001 is the block goods and 58000700 the Hong Kong one.
        DestroyGoodsTable();
        for (DWORD id : {1u, 1399001u, 600000u, 600036u, 1000001u, 2001001u, 58000700u})
            GetGoodsTable()->GetGoods(id, TRUE);
        // The filter keeps other window traffic out of the record, so tests can compare the
        // recorded messages exactly.
        m_frame.filter =
            testsupport::OnlyMessages({WM_ZXG_CHANGED, WM_ZXG_RECORDS_CHANGED, WM_GOODS_ALARM});
        ASSERT_TRUE(
            m_frame.CreateEx(0, nullptr, "frame", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
        SetMainFrameHwnd(m_frame.GetSafeHwnd());
        // The same user id goes into the service's store keys, so List and the notes and alert
        // lookups read what this user's requests wrote.
        CUser::GetInstance().SetUser(kUid, kToken, "nick");
    }
    void TearDown() override
    {
        // The instance goes first, while the window, the user and the goods table it worked with
        // still stand. The main frame handle is then cleared before the window is destroyed, so
        // nobody is left holding a dead handle.
        CDataZiXuanGu::DeleteInstance();
        SetMainFrameHwnd(nullptr);
        m_frame.DestroyWindow();
        CUser::GetInstance().SetUser("", "", "");
        DestroyGoodsTable();
        CloudTest::TearDown();
    }
    // Call it after the user is set and after any file or fault that the start should see. The
    // instance is shared: the zxg functions work on it without being given the pointer, and it is
    // released through DeleteInstance, not by the caller. The check makes sure the user counts as
    // one with a service behind him.
    CDataZiXuanGu* Make()
    {
        CDataZiXuanGu* p = CDataZiXuanGu::CreateInstance();
        EXPECT_FALSE(p->IsDataLocalOnly());
        return p;
    }
    // A key that was never written and one holding an empty text both read as "" here; tests that
    // must tell them apart compare the optional from the store.
    std::string List()
    {
        return m_service.Store().Get(testkit::StockServiceKey(kUid, "list")).value_or("");
    }
    // nCount is the total of /pstock requests recorded so far, not the number of new ones, so
    // callers add to a count taken beforehand. A timeout fails the test but returns from this
    // helper alone; the test body runs on.
    void PumpRequests(size_t nCount)
    {
        ASSERT_TRUE(wqc::PumpUntil([&] { return RequestsTo("/pstock").size() >= nCount; }));
        wqc::PumpEvents();
    }
    // Waits until the service went quiet: every request it got has been answered.
    void Settle()
    {
        // The predicate never holds, so each of the 20 rounds pumps events until its timeout runs
        // out. Waiting by time is what allows a test to check that something did not happen, such
        // as a request not being sent.
        for (int i = 0; i < 20; ++i)
            wqc::PumpUntil([] { return false; }, 20);
    }

    // Stands in for the main frame and keeps the filtered messages; tests clear its messages
    // between cases to count afresh.
    testsupport::RecordingWindow<CWnd> m_frame;
};

TEST_F(WatchlistDataTest, AddAndRemoveKeepGroupFileJsonAndServiceInStep)
{
    Make();
    ASSERT_TRUE(zxg::AddToWatchlist(600000, FALSE));
    ASSERT_TRUE(zxg::AddToWatchlist(1000001, FALSE));
    EXPECT_FALSE(zxg::AddToWatchlist(600000, FALSE)); // already there
    EXPECT_FALSE(zxg::AddToWatchlist(777777, FALSE)); // unknown to the goods table
    // A block goods is stored, never sent.
    ASSERT_TRUE(zxg::AddToWatchlist(2001001, FALSE));
    // The group keeps the order of adding, and the two refused calls left no trace in it.
    EXPECT_EQ((std::vector<DWORD>{600000, 1000001, 2001001}), WatchlistGroupIds());
    EXPECT_EQ(R"({"UserZXG":[{"id":600000},{"id":1000001},{"id":2001001}]})",
              ReadLocal("ZXG/zxg.json"));
    Settle();
    // The service uses market codes: 600000 is sh600000, and 1000001 is sz000001, that is
    // 1,000,000 plus the code for Shenzhen. The block goods 2001001 has no entry here although it
    // is in the group and in the file.
    EXPECT_EQ("sh600000|sz000001", List());

    ASSERT_TRUE(zxg::RemoveFromWatchlist(600000, FALSE));
    EXPECT_FALSE(zxg::RemoveFromWatchlist(600000, FALSE));
    Settle();
    // Removing a goods also blanks its note in the service. The next check expects an optional
    // holding "", so the key must have been written with an empty text; a key that does not exist
    // would fail it.
    EXPECT_EQ("sz000001", List());
    EXPECT_EQ(std::optional<std::string>(""),
              m_service.Store().Get(testkit::StockServiceKey(kUid, "notes/sh600000")));
    EXPECT_EQ(R"({"UserZXG":[{"id":1000001},{"id":2001001}]})", ReadLocal("ZXG/zxg.json"));
    EXPECT_TRUE(zxg::IsInWatchlist(1000001));

    // The grid's removal goes through the same way.
    RegisterWatchlistLibrary();
    // This is the function the grid calls, not the zxg one used above. It takes out 1000001, which
    // leaves the block goods as the last entry for the next line to remove.
    EXPECT_TRUE(RemoveFromWatchlist(1000001, 1));
    EXPECT_TRUE(zxg::RemoveFromWatchlist(2001001, FALSE));
    // The last one gone: the two indexes come back, and the service hears of them.
    EXPECT_EQ((std::vector<DWORD>{1, 1399001}), WatchlistGroupIds());
    Settle();
    // Both indexes have market codes, so unlike the block goods they are sent: 1 becomes sh000001
    // and 1399001 becomes sz399001.
    EXPECT_EQ("sh000001|sz399001", List());
    // The seams are global, so the functions registered above are taken out again; otherwise they
    // would stay in place for the tests that follow.
    GetGridSeams() = GridSeams();
    GetShellSeams() = ShellSeams();
}

TEST_F(WatchlistDataTest, AShowAnswerSetsListNotesAndAlarmDownloads)
{
    CDataZiXuanGu* pList = Make();
    WriteLocal("ZXG/zxg.json", R"({"UserZXG":[{"id":600000},{"id":2001001}]})");
    std::vector<CString> codes;
    // Items end with "|" and their fields are parted by "~": code, kind, two fields not looked at
    // here, the note, and a last flag. The flag 1 on sz000001 puts that code into codes, the goods
    // whose alarms are to be fetched; sh600036 has 0 and is left out. The line end after the last
    // bar does no harm.
    ASSERT_TRUE(pList->ParseShowReply("sz000001~stk~a~b~buy~1|sh600036~stk~~~~0|\r\n", codes));
    ASSERT_EQ(1u, codes.size());
    EXPECT_EQ("sz000001", codes[0]);
    // The block goods of the local file stays.
    EXPECT_EQ((std::vector<DWORD>{1000001, 600036, 2001001}), WatchlistGroupIds());
    EXPECT_TRUE(pList->IsListFromService());
    CZXGNote note;
    // The record is both question and answer: the goods id selects it and the call fills in the
    // rest.
    note.m_dwGoodsID = 1000001;
    ASSERT_TRUE(GetNote(note, TRUE));
    ASSERT_EQ(1, note.m_arrNotes.GetSize());
    EXPECT_EQ("buy", note.m_arrNotes[0].strText);
    EXPECT_EQ(1, note.m_arrNotes[0].bCurrent);
    // The answer carries no time for a note, so a note new to this machine is dated today at
    // midnight.
    EXPECT_EQ(GetNoteTodayMidnight(), note.m_arrNotes[0].tTime);
    // Items of no goods kind, and of other markets, are passed over.
    ASSERT_TRUE(pList->ParseShowReply("header~x|hk00700~stk~~~~0|sh600000~idx~~~~0|", codes));
    // Of the three items sh600000 alone counts, so the kind idx is accepted beside stk. The result
    // replaces the goods of the first answer, while the block goods stays again.
    EXPECT_EQ((std::vector<DWORD>{600000, 2001001}), WatchlistGroupIds());
}

TEST_F(WatchlistDataTest, AShowAnswerThatIsNoWholeListChangesNothing)
{
    CDataZiXuanGu* pList = Make();
    WriteLocal("ZXG/zxg.json", R"({"UserZXG":[{"id":600000},{"id":600036}]})");
    // Puts the file's two goods into the group, so there is a known list that a refused answer
    // could have spoilt.
    zxg::LoadLocalWatchlist();
    // A sound answer from which the cut cases are made. Without its last three characters it loses
    // "~0|", so the second item has no flag and no closing bar; its first six characters are just
    // "sz0000".
    const std::string whole = "sz000001~stk~a~b~sell~1|sh600036~stk~~~~0|";
    const struct
    {
        const char* what;
        std::string answer;
    } cases[] = {
        {"empty", ""},
        {"blanks only", " \r\n"},
        {"cut inside the last item", whole.substr(0, whole.size() - 3)},
        {"cut inside the first item", whole.substr(0, 6)},
        {"cut inside the code", "sz000001~stk~a~b~sell~1|sh6000"},
        {"a code of five digits", "sz00001~stk~~~~0|"},
        {"a code with other characters", "sz00a001~stk~~~~0|"},
        {"no goods item", "x|"},
        {"the service's JSON", R"({"retcode":-1,"msg":"not logged in"})"},
        {"an HTML page", "<html>busy</html>"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Filled beforehand to prove that a refused answer empties the list, so a caller cannot
        // start alarm downloads for codes left from before.
        std::vector<CString> codes{"stale"};
        EXPECT_FALSE(pList->ParseShowReply(c.answer.c_str(), codes));
        EXPECT_TRUE(codes.empty());
        EXPECT_EQ((std::vector<DWORD>{600000, 600036}), WatchlistGroupIds());
        EXPECT_FALSE(pList->IsListFromService());
        // Not even the notes of the items before the damage are taken.
        CZXGNote note;
        // 1000001 is the first item of the answers cut later on and has the note "sell". Either
        // outcome is accepted, no record or a record without notes; what must not appear is a note
        // taken from a refused answer.
        note.m_dwGoodsID = 1000001;
        EXPECT_FALSE(GetNote(note, TRUE) && note.m_arrNotes.GetSize() > 0);
    }
}

// The first download answers 200 with an empty or half body: the user's list stays on the
// machine and in the service, no order is built from it, and the next sound download brings
// the service's list back.
TEST_F(WatchlistDataTest, ADamagedFirstDownloadLosesNothingAnywhere)
{
    // The same goods in the same order as the local list below, so the list alone cannot show
    // where it came from at first; IsListFromService tells the two apart.
    const std::string cloud = "sh600036|sz000001|sh600000";
    const std::string mine = R"({"UserZXG":[{"id":600036},{"id":1000001},{"id":600000}]})";
    // A fault ending in "*1" strikes one request: the second download in the same round is
    // answered properly although the fault is not erased.
    const struct
    {
        const char* fault;
        bool localFile;
        std::vector<DWORD> kept;
    } cases[] = {
        {"empty*1", true, {600036, 1000001, 600000}},
        {"half*1", true, {600036, 1000001, 600000}},
        // A new machine: the local list is the two indexes, and it must not reach the service.
        {"empty*1", false, {1, 1399001}},
        {"half*1", false, {1, 1399001}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.fault) + (c.localFile ? " with" : " without") + " a local file");
        // All rounds share one fixture, so each sets back what the last one changed: the instance,
        // the log, the service's list, which ended in a new order, and the local file.
        CDataZiXuanGu::DeleteInstance();
        m_log.clear();
        m_service.Store().Put(testkit::StockServiceKey(kUid, "list"), cloud);
        std::filesystem::remove(RootPath() / "ZXG" / "zxg.json");
        if (c.localFile)
            WriteLocal("ZXG/zxg.json", mine);
        SetFault("pstock", c.fault);
        CDataZiXuanGu* pList = Make();
        pList->Download("downzxg");
        // A refused 200 answer still ends the download, so IsLoaded turns true. It therefore does
        // not mean that the list came from the service; IsListFromService below says that.
        ASSERT_TRUE(wqc::PumpUntil([&] { return pList->IsLoaded() != FALSE; }));
        EXPECT_EQ(c.kept, WatchlistGroupIds());
        EXPECT_FALSE(pList->IsListFromService());
        // The user's file must be the same to the byte. Without one, none may be written, because
        // a file with the two indexes would later pass for a list the user had made.
        if (c.localFile)
            EXPECT_EQ(mine, ReadLocal("ZXG/zxg.json"));
        else
            EXPECT_FALSE(LocalExists("ZXG/zxg.json"));
        EXPECT_EQ(cloud, List());
        // The log was emptied at the start of the round, so this is one refusal for this download.
        EXPECT_EQ(1, std::count_if(m_log.begin(), m_log.end(),
                                   [](const std::string& line) {
                                       return line.find("watchlist answer refused") !=
                                              std::string::npos;
                                   }));

        // The user moves a row: the local files follow, the service hears of no order.
        std::vector<DWORD> moved = c.kept;
        // With a local file {600036, 1000001, 600000} becomes {1000001, 600036, 600000}, which
        // differs from the service's order. That makes the last part of the round telling, since
        // the old order can then come back only from the service.
        std::swap(moved[0], moved[1]);
        CArray<DWORD, DWORD> arrMoved;
        for (DWORD id : moved)
            arrMoved.Add(id);
        // The group is saved first: the JSON and the order text are built from the saved list, so
        // the other way round they would carry the old order.
        SaveGroupIds(GROUP_CATEGORY_USER, GROUP_NAME_WATCHLIST, arrMoved);
        zxg::SaveWatchlistJson();
        pList->Command("orderzxg~" + CDataZiXuanGu::BuildLocalOrderText());
        ASSERT_TRUE(wqc::PumpUntil([&] { return pList->GetPendingRequests().empty(); }));
        Settle();
        // The command is given while the list is not known to be the service's, so it ends without
        // touching the stored list. For the round without a file this keeps the two indexes from
        // replacing the user's three goods.
        EXPECT_EQ(cloud, List());
        EXPECT_EQ(BuildWatchlistJson(moved).GetString(), ReadLocal("ZXG/zxg.json"));

        // The next start, every answer sound: the service's list is the user's list.
        CDataZiXuanGu::DeleteInstance();
        // A new instance starts without a list from the service, as after a restart of the
        // program; the moved order is now what the local files hold.
        pList = Make();
        pList->Download("downzxg");
        ASSERT_TRUE(wqc::PumpUntil([&] { return pList->IsLoaded() != FALSE; }));
        EXPECT_EQ((std::vector<DWORD>{600036, 1000001, 600000}), WatchlistGroupIds());
        EXPECT_TRUE(pList->IsListFromService());
        EXPECT_EQ(cloud, List());
        // From a list the service gave, an order goes out.
        pList->Command("orderzxg~sh600000~0|sh600036~0|sz000001~0");
        // The service stores the order text as sent, with "~0" after each code, so the text
        // differs from the plain list put in at the start.
        ASSERT_TRUE(wqc::PumpUntil([&] { return List() == "sh600000~0|sh600036~0|sz000001~0"; }));
    }
}

TEST_F(WatchlistDataTest, AFailedOrSilentShowChangesNothing)
{
    WriteLocal("ZXG/zxg.json", R"({"UserZXG":[{"id":600000}]})");
    m_service.Store().Put(testkit::StockServiceKey(kUid, "list"), "sz000001");
    SetFault("pstock", "http500");
    CDataZiXuanGu* pList = Make();
    pList->Download("downzxg");
    // One Download call has to lead to at least three requests, so a failing show is sent again by
    // itself. This fault has no count and lasts until it is erased.
    PumpRequests(3);
    Settle();
    EXPECT_EQ((std::vector<DWORD>{600000}), WatchlistGroupIds());
    // An HTTP failure leaves the download open, unlike the refused 200 answer of the test above,
    // which counts as loaded.
    EXPECT_FALSE(pList->IsLoaded());

    // Answered at last: the service's list is taken.
    m_service.Store().Erase(testkit::CloudFaultKey("pstock"));
    pList->Download("downzxg");
    ASSERT_TRUE(wqc::PumpUntil([&] { return pList->IsLoaded() != FALSE; }));
    // The service's list replaces the local one and is not merged with it: 600000 is gone.
    EXPECT_EQ((std::vector<DWORD>{1000001}), WatchlistGroupIds());

    // A keep-alive's answer is no download, and its failure changes nothing either.
    m_service.Store().Put(testkit::StockServiceKey(kUid, "list"), "sh600036");
    // The service's list was just changed to sh600036, so if the answer to this request were taken
    // for a list, the group would change and the last check would fail.
    pList->Download("vexoskey_sync_clock");
    const size_t nBefore = RequestsTo("/pstock").size();
    PumpRequests(nBefore);
    Settle();
    EXPECT_EQ((std::vector<DWORD>{1000001}), WatchlistGroupIds());
}

TEST_F(WatchlistDataTest, AlarmsRoundTripSyncAndSurviveDownloads)
{
    CDataZiXuanGu* pList = Make();
    // Three records with different fates: the first has a switch the service knows and a turnover
    // it is never told of, the second has MACD alone, and the third belongs to a market that is
    // not sent.
    CZXGAlarm change;
    change.m_dwGoodsID = 600000;
    change.m_bChange = 1;
    change.m_fChange = 5.0f;
    change.m_bTurnover = 1;
    change.m_fTurnover = 3.5f;
    CZXGAlarm macd;
    macd.m_dwGoodsID = 600036;
    macd.m_bMACD = 1;
    CZXGAlarm hk;
    hk.m_dwGoodsID = 58000700;
    hk.m_bPriceUp = 1;
    hk.m_fPriceUp = 400.0f;
    for (const CZXGAlarm& a : {change, macd, hk})
        ASSERT_TRUE(SetAlarm(a));
    Settle();
    // A 4-byte count and 26 bytes a record: 4 for the goods id, four pairs of a 1-byte switch and
    // a 4-byte float, and two switches of 1 byte. Three records make 82 bytes.
    EXPECT_EQ(4u + 26u * 3u, ReadLocal("ZXG/ZXGAlarm.dat").size());
    // The text starts with three pairs of switch and level, for change, price up and price down,
    // and its ninth and last field is KDJ. The turnover set above appears nowhere in it, which is
    // why a download must not wipe it.
    EXPECT_EQ(std::optional<std::string>("1~5.00~0~0.00~0~0.00~0~0~0"),
              m_service.Store().Get(testkit::StockServiceKey(kUid, "alert/sh600000")));
    // Hong Kong is never sent.
    for (const auto& r : RequestsTo("/pstock"))
        EXPECT_EQ(std::string::npos, r.query.find("hk")) << r.query;

    // Read back: the same records.
    CDataZiXuanGuAlarm reread(GetCurrentIdentity());
    CString strIgnored;
    reread.ReadLocalEx("ZXGAlarm", strIgnored, TRUE);
    std::vector<CZXGAlarm> arrRead;
    reread.CopyAlarms(arrRead);
    ASSERT_EQ(3u, arrRead.size());
    EXPECT_TRUE(IsSameAlarm(change, arrRead[0]));
    EXPECT_TRUE(IsSameAlarm(macd, arrRead[1]));

    // A download: the service changes the threshold; the local turnover and the MACD-only record
    // stay.
    m_service.Store().Put(testkit::StockServiceKey(kUid, "alert/sh600000"),
                          "1~7.00~0~0.00~0~0.00~0~0~1");
    m_service.Store().Put(testkit::StockServiceKey(kUid, "list"), "sh600000|sh600036");
    pList->GetAlarmPart()->ReadLocal("ZXGAlarm", strIgnored);
    pList->Download("downzxg");
    // Waits for the alarm itself to change: 6 lies between the old level 5 and the new level 7.
    ASSERT_TRUE(wqc::PumpUntil(
        [&]
        {
            CZXGAlarm a;
            a.m_dwGoodsID = 600000;
            return GetAlarm(a, TRUE) && a.m_fChange > 6.0f;
        }));
    CZXGAlarm got;
    got.m_dwGoodsID = 600000;
    ASSERT_TRUE(GetAlarm(got, TRUE));
    // The download is laid over the local record: change and KDJ come from the service, while the
    // turnover, which its text cannot carry, keeps its local value.
    EXPECT_EQ(1, got.m_bTurnover);
    EXPECT_FLOAT_EQ(3.5f, got.m_fTurnover);
    EXPECT_EQ(1, got.m_bKDJ);
    got.m_dwGoodsID = 600036;
    ASSERT_TRUE(GetAlarm(got, TRUE));
    EXPECT_EQ(1, got.m_bMACD);

    // All off: the record goes and the service gets the all-zero text.
    CZXGAlarm off;
    // A new record has its switches off, and setting one means deletion: the stored record is
    // removed, yet the service is still sent a text so that it turns its own alarm off.
    off.m_dwGoodsID = 600000;
    ASSERT_TRUE(SetAlarm(off));
    Settle();
    EXPECT_FALSE(GetAlarm(off, FALSE));
    EXPECT_EQ(std::optional<std::string>("0~0.00~0~0.00~0~0.00~0~0~0"),
              m_service.Store().Get(testkit::StockServiceKey(kUid, "alert/sh600000")));
}

TEST_F(WatchlistDataTest, AFailedAlarmDownloadKeepsTheRecord)
{
    CDataZiXuanGu* pList = Make();
    ASSERT_TRUE(zxg::AddToWatchlist(600000, FALSE));
    CZXGAlarm a;
    a.m_dwGoodsID = 600000;
    a.m_bPriceUp = 1;
    a.m_fPriceUp = 12.0f;
    ASSERT_TRUE(SetAlarm(a));
    Settle();
    m_service.Store().Put(testkit::StockServiceKey(kUid, "list"), "sh600000");
    // The show answers; every alarm send then fails, or answers with no alarm text.
    for (const char* fault : {"http500@1", "nonjson@1", "empty@1", "half@1"})
    {
        SCOPED_TRACE(fault);
        SetFault("pstock", fault);
        // Requests add up over the rounds, so the count is taken before the download; two more
        // mean the show and at least one alarm request.
        const size_t nBefore = RequestsTo("/pstock").size();
        pList->Download("downzxg");
        PumpRequests(nBefore + 2);
        Settle();
        m_service.Store().Erase(testkit::CloudFaultKey("pstock"));
        CZXGAlarm kept;
        kept.m_dwGoodsID = 600000;
        ASSERT_TRUE(GetAlarm(kept, TRUE));
        EXPECT_FLOAT_EQ(12.0f, kept.m_fPriceUp);
    }
    // An alarm text cut after its seventh field ends in a digit, but that is no KDJ switch.
    m_service.Store().Put(testkit::StockServiceKey(kUid, "alert/sh600000"),
                          "1~5.00~1~12.00~0~0.00~1");
    // The stored text has seven of the nine fields: "1~5.00", "1~12.00", "0~0.00" and a lone "1".
    const size_t nBefore = RequestsTo("/pstock").size();
    pList->Download("downzxg");
    PumpRequests(nBefore + 2);
    Settle();
    CZXGAlarm kept;
    kept.m_dwGoodsID = 600000;
    ASSERT_TRUE(GetAlarm(kept, TRUE));
    // The first pair of the short text would have switched the change alarm on at 5 %. It stays
    // off, so a text without its full number of fields is refused as a whole and not taken up to
    // the cut.
    EXPECT_EQ(0, kept.m_bChange);
    EXPECT_EQ(0, kept.m_bKDJ);
    EXPECT_FLOAT_EQ(12.0f, kept.m_fPriceUp);
}

// Three goods' alarms on a 2.5 % change, the records of an alarm file.
CSortArray<CZXGAlarm> ThreeChangeAlarms()
{
    CSortArray<CZXGAlarm> arrAlarms;
    // The ids rise, so the sorted array and the file written from it have the records in this
    // order.
    for (DWORD id : {600000u, 600036u, 1000001u})
    {
        CZXGAlarm a;
        a.m_dwGoodsID = id;
        a.m_bChange = 1;
        a.m_fChange = 2.5f;
        arrAlarms.Add(a);
    }
    return arrAlarms;
}

TEST_F(WatchlistDataTest, ACutAlarmFileKeepsTheRecordsBeforeTheCut)
{
    const CSortArray<CZXGAlarm> arrAlarms = ThreeChangeAlarms();
    const CString strPath = Root() + "ZXG\\ZXGAlarm.dat";
    std::filesystem::create_directories(RootPath() / "ZXG");
    ASSERT_TRUE(WriteZXGAlarmFile(strPath, arrAlarms));
    std::string bytes = ReadLocal("ZXG/ZXGAlarm.dat");
    // 82 bytes less 5 leave 77: the count, two whole records up to byte 56, and 21 of the 26 bytes
    // of the third. The count still says 3, which is how the reader can tell that something is
    // missing.
    WriteLocal("ZXG/ZXGAlarm.dat", bytes.substr(0, bytes.size() - 5));
    std::vector<CZXGAlarm> arrRead;
    // FALSE does not mean an empty result: the records read before the cut are handed over all the
    // same.
    EXPECT_FALSE(ReadZXGAlarmFile(strPath, arrRead));
    ASSERT_EQ(2u, arrRead.size());
    EXPECT_EQ(600036u, arrRead[1].m_dwGoodsID);
}

// A damaged watchlist file used to be read for what it held and then overwritten at the next
// save with no copy kept (an empty alarm file read as "no alarms" without a word). Each is
// moved aside whole as it is read, once per damage, and written again from what could be read.
TEST_F(WatchlistDataTest, DamagedWatchlistFilesAreKeptAsideAndWrittenAgain)
{
    const CSortArray<CZXGAlarm> arrAlarms = ThreeChangeAlarms();
    std::filesystem::create_directories(RootPath() / "ZXG");
    ASSERT_TRUE(WriteZXGAlarmFile(Root() + "ZXG\\ZXGAlarm.dat", arrAlarms));
    const std::string alarms = ReadLocal("ZXG/ZXGAlarm.dat");
    CSortArray<CZXGNote> arrNotes;
    CZXGNote note;
    note.m_dwGoodsID = 600000;
    CZXGNoteInfo info;
    info.strText = "a note of some length";
    info.tTime = 1715000000;
    info.bCurrent = 1;
    note.m_arrNotes.Add(info);
    arrNotes.Add(note);
    note.m_dwGoodsID = 600036;
    arrNotes.Add(note);
    const std::string notes = BuildZXGNoteFile(arrNotes);
    const std::string watchlist = R"({"UserZXG":[{"id":600000},{"id":600036},{"id":1000001}]})";
    const struct
    {
        const char* file;
        std::string sound;
    } files[] = {
        {"ZXG/ZXGAlarm.dat", alarms}, {"ZXG/ZXGNote.dat", notes}, {"ZXG/zxg.json", watchlist}};
    for (const auto& f : files)
        for (const auto& damage : testsupport::DamagedCopiesOf(f.sound))
        {
            SCOPED_TRACE(std::string(f.file) + ", " + damage.kind);
            // All three files are put back sound in each round, so that one damaged file at a time
            // is tested and the others cannot be left over from the last round.
            for (const auto& other : files)
                WriteLocal(other.file, other.sound);
            // Without this a copy kept in an earlier round could pass for the one expected below.
            std::filesystem::remove(RootPath() / (std::string(f.file) + ".damaged"));
            WriteLocal(f.file, damage.bytes);
            CDataZiXuanGu::DeleteInstance();
            CDataZiXuanGu* pList = Make();
            CString strText;
            pList->ReadLocal("zxg", strText);
            // Compared inside EXPECT_TRUE so that a failure does not print binary data; the kept
            // copy must equal the damaged bytes exactly.
            EXPECT_TRUE(ReadLocal(std::string(f.file) + ".damaged") == damage.bytes);
            // What is left in place reads whole, and again without a new copy.
            const std::string now = ReadLocal(f.file);
            if (std::string(f.file) == "ZXG/ZXGAlarm.dat")
            {
                std::vector<CZXGAlarm> arrRead;
                EXPECT_TRUE(ReadZXGAlarmFile(Root() + "ZXG\\ZXGAlarm.dat", arrRead));
                // After a cut one whole record is left, so the cut copy of the 82-byte alarm file
                // ends at byte 30 or later but before byte 56. The other damages leave no record;
                // for random bytes the number is not fixed, and it is enough that the rewritten
                // file reads whole.
                if (std::string(damage.kind) != "random")
                    EXPECT_EQ(std::string(damage.kind) == "cut" ? 1u : 0u, arrRead.size());
            }
            else if (std::string(f.file) == "ZXG/ZXGNote.dat")
            {
                std::vector<CZXGNote> arrRead;
                EXPECT_TRUE(ReadZXGNoteFile(now, arrRead));
                if (std::string(damage.kind) != "random")
                    EXPECT_EQ(std::string(damage.kind) == "cut" ? 1u : 0u, arrRead.size());
            }
            else if (std::string(damage.kind) == "cut")
                EXPECT_EQ(R"({"UserZXG":[{"id":600000}]})", now);
            else
                EXPECT_TRUE(now.empty() || now.rfind("{\"UserZXG\":[{\"id\":", 0) == 0) << now;
            // The second start must find nothing to set aside. If the file had been left damaged,
            // the copy removed here would appear again.
            std::filesystem::remove(RootPath() / (std::string(f.file) + ".damaged"));
            CDataZiXuanGu::DeleteInstance();
            Make()->ReadLocal("zxg", strText);
            EXPECT_FALSE(std::filesystem::exists(RootPath() / (std::string(f.file) + ".damaged")));
        }
}

TEST_F(WatchlistDataTest, NotesRoundTripAndReadOlderLayouts)
{
    // Built by hand to mix layouts. The file starts with the number of records; a record is the
    // goods id, the number of notes and the notes. A note in the current layout is a length and
    // text, a length and time, and a mark for the current note, with 4 bytes for each number.
    std::string bytes;
    zxgbytes::PutU32(bytes, 2);
    zxgbytes::PutU32(bytes, 600000);
    zxgbytes::PutU32(bytes, 3);
    // The oldest layout: text, "|" and the date.
    zxgbytes::PutU32(bytes, 14);
    // 3 letters, the bar and 10 characters of date make the 14 given as length. Neither a time
    // field nor a mark follows; the next number already belongs to the next note.
    bytes += "old|2020-05-06";
    // A note without a current field.
    zxgbytes::PutU32(bytes, 3);
    bytes += "mid";
    zxgbytes::PutU32(bytes, 10);
    // No mark follows this date: the next number is 3, the length of "bad". The reader has to
    // notice that, or it would lose its place for the rest of the file.
    bytes += "2021-01-02";
    // A time out of range: the default time, and reading goes on; its count written in text
    // mode (CR before the LF byte).
    zxgbytes::PutU32(bytes, 3);
    bytes += "bad";
    zxgbytes::PutU32(bytes, 10);
    // There is no month 13. The note itself is kept, and the 0 after it is its mark.
    bytes += "2021-13-02";
    zxgbytes::PutU32(bytes, 0);
    // The length 5 is given because the literal holds zero bytes, at which a plain C string would
    // end. Without the CR the bytes 0A 00 00 00 are the number 10.
    bytes += std::string("\x0D\x0A\x00\x00\x00", 5); // goods id 10 of the second record
    zxgbytes::PutU32(bytes, 1);
    zxgbytes::PutU32(bytes, 2);
    bytes += "hi";
    zxgbytes::PutU32(bytes, 19);
    bytes += "2022-03-04 05:06:07";
    zxgbytes::PutU32(bytes, 1);
    std::vector<CZXGNote> arrNotes;
    ASSERT_TRUE(ReadZXGNoteFile(bytes, arrNotes));
    ASSERT_EQ(2u, arrNotes.size());
    ASSERT_EQ(3, arrNotes[0].m_arrNotes.GetSize());
    EXPECT_EQ("old", arrNotes[0].m_arrNotes[0].strText);
    EXPECT_EQ("2020-05-06", FormatNoteTime(arrNotes[0].m_arrNotes[0].tTime));
    EXPECT_EQ(0, arrNotes[0].m_arrNotes[0].bCurrent);
    // A note without a mark counts as the current one, while the oldest layout above reads as not
    // current.
    EXPECT_EQ(1, arrNotes[0].m_arrNotes[1].bCurrent);
    EXPECT_EQ("2012-01-01", FormatNoteTime(arrNotes[0].m_arrNotes[2].tTime));
    EXPECT_EQ(10u, arrNotes[1].m_dwGoodsID);
    EXPECT_EQ("2022-03-04 05:06:07", FormatNoteTime(arrNotes[1].m_arrNotes[0].tTime));

    // Written anew and read back: the same.
    CSortArray<CZXGNote> arrSorted;
    // The writer takes a sorted array, so goods 10 moves before 600000, and what was record 0 is
    // record 1 when read back.
    for (const CZXGNote& n : arrNotes)
        arrSorted.Add(n);
    std::vector<CZXGNote> arrAgain;
    ASSERT_TRUE(ReadZXGNoteFile(BuildZXGNoteFile(arrSorted), arrAgain));
    ASSERT_EQ(2u, arrAgain.size());
    // Sorted by goods id now: goods 10 first.
    ASSERT_EQ(3, arrAgain[1].m_arrNotes.GetSize());
    EXPECT_EQ(arrNotes[0].m_arrNotes[1].tTime, arrAgain[1].m_arrNotes[1].tTime);
    // Building from what was read back gives the same bytes, so the rewritten file is in one
    // settled layout and further saves do not change it.
    EXPECT_EQ(BuildZXGNoteFile(arrSorted),
              [&]
              {
                  CSortArray<CZXGNote> s2;
                  for (const CZXGNote& n : arrAgain)
                      s2.Add(n);
                  return BuildZXGNoteFile(s2);
              }());
}

TEST_F(WatchlistDataTest, NotesTravelEncodedAndComeBackAsOne)
{
    CDataZiXuanGu* pList = Make();
    ASSERT_TRUE(zxg::AddToWatchlist(600000, FALSE));
    CZXGNote note;
    note.m_dwGoodsID = 600000;
    CZXGNoteInfo info;
    // A "~" inside a note would be taken for a field separator, so it travels as the full-width
    // tilde, in UTF-8 EF BD 9E. The text is then percent-encoded with lower-case digits: the space
    // is %20 and the Chinese character %e4%b9%b0.
    info.strText = "a~b 买";
    info.tTime = 1700000000;
    info.bCurrent = 1;
    note.m_arrNotes.Add(info);
    const CString strCommand = BuildNotesCommand(note);
    EXPECT_EQ("updnoteszxg~sh600000~a%ef%bd%9eb%20%e4%b9%b0", strCommand);
    ASSERT_TRUE(SetNote(strCommand, note));
    Settle();
    EXPECT_EQ(std::optional<std::string>("a\xEF\xBD\x9E"
                                         "b \xE4\xB9\xB0"),
              m_service.Store().Get(testkit::StockServiceKey(kUid, "notes/sh600000")));
    // The show brings it back (as "a～b 买"): still one note, the current one.
    pList->Download("downzxg");
    ASSERT_TRUE(wqc::PumpUntil([&] { return pList->IsLoaded() != FALSE; }));
    CZXGNote back;
    back.m_dwGoodsID = 600000;
    ASSERT_TRUE(GetNote(back, TRUE));
    // The text that comes back has the full-width tilde and the local one a plain "~". They must
    // count as equal, or each download would add another copy of the note.
    ASSERT_EQ(1, back.m_arrNotes.GetSize());
    EXPECT_EQ(1, back.m_arrNotes[0].bCurrent);
    // The local time stays. A note taken as new would be dated today at midnight.
    EXPECT_EQ(1700000000, back.m_arrNotes[0].tTime);

    // A service note equal to an older note changes no mark.
    CZXGNote two = back;
    CZXGNoteInfo older;
    older.strText = "older";
    older.tTime = 1600000000;
    // Put in front, so index 0 is the older note without a mark and index 1 the current one.
    two.m_arrNotes.InsertAt(0, older);
    pList->GetNotePart()->PutNote(two);
    // The text matches the note at index 0, which is known already, so it is neither added again
    // nor made current.
    pList->GetNotePart()->ApplyServiceNote(600000, "older");
    ASSERT_TRUE(GetNote(back, TRUE));
    EXPECT_EQ(0, back.m_arrNotes[0].bCurrent);
    EXPECT_EQ(1, back.m_arrNotes[1].bCurrent);
}

// The two record files as their readers elsewhere expect them, field by field.
TEST_F(WatchlistDataTest, TheAlarmAndNoteFilesLayTheirFieldsOutInOrder)
{
    // Writes the number low byte first by hand, so that the expected bytes do not come from the
    // same helpers as the files under test.
    auto u32 = [](uint32_t v)
    {
        std::string s(4, '\0');
        for (int i = 0; i < 4; ++i)
            s[i] = static_cast<char>(v >> (8 * i));
        return s;
    };
    // Takes over the bit pattern of the float; converting the value to an integer would lose the
    // fraction.
    auto f32 = [&](float f)
    {
        uint32_t v = 0;
        std::memcpy(&v, &f, 4);
        return u32(v);
    };
    Make();
    CZXGAlarm alarm;
    alarm.m_dwGoodsID = 600000;
    alarm.m_bChange = 1;
    // The four levels differ from one another and have exact float values, so two fields in the
    // wrong order would show up as different bytes.
    alarm.m_fChange = 5.25f;
    alarm.m_bPriceUp = 1;
    alarm.m_fPriceUp = 12.5f;
    alarm.m_bPriceDown = 1;
    alarm.m_fPriceDown = 9.75f;
    alarm.m_bTurnover = 1;
    alarm.m_fTurnover = 3.5f;
    alarm.m_bMACD = 0;
    alarm.m_bKDJ = 1;
    ASSERT_TRUE(SetAlarm(alarm));
    // One record makes 4 + 26 = 30 bytes. The zero switch is added as a single char, because a
    // string literal would end at its zero byte and add nothing.
    const std::string alarmBytes = u32(1) + u32(600000) + '\x01' + f32(5.25f) + '\x01' +
                                   f32(12.5f) + '\x01' + f32(9.75f) + '\x01' + f32(3.5f) + '\x00' +
                                   '\x01';
    EXPECT_EQ(alarmBytes, ReadLocal("ZXG/ZXGAlarm.dat"));

    CZXGNote note;
    note.m_dwGoodsID = 1000001;
    CZXGNoteInfo first;
    // The file holds text in GBK, two bytes for each of these characters: c2 f2 and c8 eb. The
    // length before it is therefore 4, counting bytes and not characters. The service, in
    // contrast, gets UTF-8.
    first.strText = "买入";
    first.tTime = 1700000000;
    CZXGNoteInfo second;
    second.strText = "hold";
    second.tTime = 1700086400;
    second.bCurrent = 1;
    note.m_arrNotes.Add(first);
    note.m_arrNotes.Add(second);
    CSortArray<CZXGNote> notes;
    notes.Add(note);
    // The expected time comes from the formatter because its text has no fixed length: a bare date
    // has 10 characters, a date with a time 19. The length field has to follow it.
    const std::string t1 = FormatNoteTime(first.tTime).GetString();
    const std::string t2 = FormatNoteTime(second.tTime).GetString();
    const std::string noteBytes = u32(1) + u32(1000001) + u32(2) + u32(4) + "\xc2\xf2\xc8\xeb" +
                                  u32(static_cast<uint32_t>(t1.size())) + t1 + u32(0) + u32(4) +
                                  "hold" + u32(static_cast<uint32_t>(t2.size())) + t2 + u32(1);
    EXPECT_EQ(noteBytes, BuildZXGNoteFile(notes));
}

// A guest's watchlist, alarms and notes merged into the account: the account's own records win,
// the guest's others are added, stored and sent at once.
TEST_F(WatchlistDataTest, TheGuestsWatchlistMergesIntoTheAccountAndIsStoredAtOnce)
{
    CDataZiXuanGu* pList = Make();
    ASSERT_TRUE(zxg::AddToWatchlist(600036, FALSE));
    CZXGAlarm own;
    own.m_dwGoodsID = 600036;
    own.m_bChange = 1;
    own.m_fChange = 2.0f;
    ASSERT_TRUE(SetAlarm(own));
    Settle();

    // The last argument selects the guest's folder. 600036 is in both lists on purpose, to show
    // how a conflict is settled.
    WriteLocal("ZXG/zxg.json", R"({"UserZXG":[{"id":600000},{"id":600036}]})", "Guest");
    CSortArray<CZXGAlarm> guestAlarms;
    CZXGAlarm guestNew;
    guestNew.m_dwGoodsID = 600000;
    guestNew.m_bPriceUp = 1;
    guestNew.m_fPriceUp = 12.5f;
    // The same goods and switch as the account's own alarm but with level 9 in place of 2, so the
    // checks can see which of the two was kept.
    CZXGAlarm guestOther = own;
    guestOther.m_fChange = 9.0f;
    guestAlarms.Add(guestNew);
    guestAlarms.Add(guestOther);
    ASSERT_TRUE(WriteZXGAlarmFile(Root("Guest") + "ZXG\\ZXGAlarm.dat", guestAlarms));
    CSortArray<CZXGNote> guestNotes;
    CZXGNote note;
    note.m_dwGoodsID = 600000;
    CZXGNoteInfo info;
    info.strText = "guest";
    info.tTime = 1700000000;
    info.bCurrent = 1;
    note.m_arrNotes.Add(info);
    guestNotes.Add(note);
    WriteLocal("ZXG/ZXGNote.dat", BuildZXGNoteFile(guestNotes), "Guest");

    // With nullptr the records come from the guest's files written above.
    ASSERT_TRUE(pList->MergeFrom(nullptr));
    // Run after both merges. The ids are sorted first since the order of merged goods is not
    // fixed, and a failed ASSERT leaves the lambda, not the test.
    auto check = [&]
    {
        std::vector<DWORD> ids = WatchlistGroupIds();
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ((std::vector<DWORD>{600000, 600036}), ids);
        CZXGAlarm got;
        got.m_dwGoodsID = 600000;
        ASSERT_TRUE(GetAlarm(got, TRUE));
        EXPECT_TRUE(IsSameAlarm(guestNew, got));
        got.m_dwGoodsID = 600036;
        ASSERT_TRUE(GetAlarm(got, TRUE));
        EXPECT_TRUE(IsSameAlarm(own, got));
        CZXGNote back;
        back.m_dwGoodsID = 600000;
        ASSERT_TRUE(GetNote(back, TRUE));
        ASSERT_EQ(1, back.m_arrNotes.GetSize());
        EXPECT_EQ("guest", back.m_arrNotes[0].strText);
    };
    check();
    // Registered for the checks and stored before any download or exit; the account's own
    // alarm on a goods the guest had too stays registered.
    for (DWORD id : {600000u, 600036u})
        EXPECT_TRUE(
            CValueDataManager::GetInstance().IsRegistered(id, &GoodsAlarmManager::GetInstance()))
            << id;
    // Read straight from the disk while the instance is still alive, so the merge itself must have
    // written the file.
    std::vector<CZXGAlarm> stored;
    ASSERT_TRUE(ReadZXGAlarmFile(Root() + "ZXG\\ZXGAlarm.dat", stored));
    ASSERT_EQ(2u, stored.size());
    EXPECT_TRUE(IsSameAlarm(guestNew, stored[0]));
    EXPECT_TRUE(IsSameAlarm(own, stored[1]));
    std::vector<CZXGNote> storedNotes;
    ASSERT_TRUE(ReadZXGNoteFile(ReadLocal("ZXG/ZXGNote.dat"), storedNotes));
    ASSERT_EQ(1u, storedNotes.size());
    EXPECT_EQ(600000u, storedNotes[0].m_dwGoodsID);
    EXPECT_NE(std::string::npos, ReadLocal("ZXG/zxg.json").find("{\"id\":600000}"));
    Settle();
    const std::string list = List();
    EXPECT_TRUE(list == "sh600000|sh600036" || list == "sh600036|sh600000") << list;
    // The guest's price alarm of 12.5 fills the second pair of the text, so the merge sent it to
    // the service as well.
    EXPECT_EQ(std::optional<std::string>("0~0.00~1~12.50~0~0.00~0~0~0"),
              m_service.Store().Get(testkit::StockServiceKey(kUid, "alert/sh600000")));
    EXPECT_EQ(std::optional<std::string>("1~2.00~0~0.00~0~0.00~0~0~0"),
              m_service.Store().Get(testkit::StockServiceKey(kUid, "alert/sh600036")));

    // A second merge adds nothing twice.
    ASSERT_TRUE(pList->MergeFrom(nullptr));
    // The same checks again: one note on 600000, not two, and no goods listed twice.
    check();
}

// The manager ------------------------------------------------------------------------------------

class GoodsAlarmManagerTest : public WatchlistDataTest
{
protected:
    // The turnover is the volume over 1,000,000 float shares: 35,000 is 3.50 %.
    void SetQuote(DWORD id, int nLast, int nPreClose, DWORD dwTime, INT64 nVolume = 0)
    {
        // Prices are whole numbers in thousandths: 10510 stands for 10.51. The time is written as
        // HHMMSS, so 93500 is 9:35:00.
        CGoods* pGoods = GetGoodsTable()->GetGoods(id, TRUE);
        pGoods->m_nLast = nLast;
        pGoods->m_nPreClose = nPreClose;
        pGoods->m_dwTime = dwTime;
        pGoods->m_xFloatShares = 1000000;
        pGoods->m_xVolume = nVolume;
    }
    std::vector<WPARAM> Alarms()
    {
        // Posted messages reach the window only when events are pumped, so this comes before the
        // reading.
        wqc::PumpEvents();
        return m_frame.WParamsOf(WM_GOODS_ALARM);
    }
};

TEST_F(GoodsAlarmManagerTest, ChecksRaiseOneItemPerTypeAndGoods)
{
    // Time moves only through Advance, so the 30 seconds before the checks start cost no waiting.
    // The clock is declared before the scope that installs it and so outlives it.
    pelvar::ManualClock clock;
    pelvar::ScopedClock scoped(clock);
    Make();
    struct Case
    {
        const char* name;
        CZXGAlarm alarm;
        int nLast, nPreClose;
        DWORD dwTime;
        const char* text; // nullptr: nothing
        // Last and with a default, so that the rows on price and change can leave it out.
        INT64 nVolume = 0;
    };
    auto rec = [](BYTE c, float fc, BYTE up, float fu, BYTE down, float fd, BYTE macd, BYTE kdj)
    {
        CZXGAlarm a;
        a.m_dwGoodsID = 600000;
        a.m_bChange = c;
        a.m_fChange = fc;
        a.m_bPriceUp = up;
        a.m_fPriceUp = fu;
        a.m_bPriceDown = down;
        a.m_fPriceDown = fd;
        a.m_bMACD = macd;
        a.m_bKDJ = kdj;
        return a;
    };
    auto turnover = [](float fLevel)
    {
        CZXGAlarm a;
        a.m_dwGoodsID = 600000;
        a.m_bTurnover = 1;
        a.m_fTurnover = fLevel;
        return a;
    };
    // Levels must be passed, not just reached: 10500 against 10000 is exactly +5 % and raises
    // nothing, 10510 is +5.1 % and does. A fall counts by its size. With both price switches on,
    // 10.01 is above 10 and below 20, yet the upper alarm alone is raised. A quote without time or
    // price raises nothing, nor do the MACD and KDJ switches here.
    const Case cases[] = {
        {"+5.1 %", rec(1, 5, 0, 0, 0, 0, 0, 0), 10510, 10000, 93500, "涨跌幅超过 5.00%"},
        {"-5.1 %", rec(1, 5, 0, 0, 0, 0, 0, 0), 9490, 10000, 93500, "涨跌幅超过 5.00%"},
        {"-5.0 %", rec(1, 5, 0, 0, 0, 0, 0, 0), 9500, 10000, 93500, nullptr},
        {"price at the level", rec(0, 0, 1, 10, 0, 0, 0, 0), 10000, 9000, 93500, nullptr},
        {"price above", rec(0, 0, 1, 10, 0, 0, 0, 0), 10010, 9000, 93500, "价格上涨达到 10.01"},
        {"both switches", rec(0, 0, 1, 10, 1, 20, 0, 0), 10010, 9000, 93500, "价格上涨达到 10.01"},
        {"price below", rec(0, 0, 0, 0, 1, 10, 0, 0), 9990, 9000, 93500, "价格下跌达到 9.99"},
        {"quote time 0", rec(1, 5, 0, 0, 0, 0, 0, 0), 10510, 10000, 0, nullptr},
        {"price 0", rec(0, 0, 0, 0, 1, 10, 0, 0), 0, 10000, 93500, nullptr},
        {"MACD and KDJ", rec(0, 0, 0, 0, 0, 0, 1, 1), 10510, 10000, 93500, nullptr},
        {"+5.0 %", rec(1, 5, 0, 0, 0, 0, 0, 0), 10500, 10000, 93500, nullptr},
        {"price at the lower level", rec(0, 0, 0, 0, 1, 10, 0, 0), 10000, 9000, 93500, nullptr},
        {"turnover at the level", turnover(3.5f), 10000, 10000, 93500, nullptr, 35000},
        {"turnover above", turnover(3.5f), 10000, 10000, 93500, "换手率超过 3.50%", 35100},
        {"turnover below", turnover(3.5f), 10000, 10000, 93500, nullptr, 34900},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new manager for each case, because it remembers what it has raised; a shared one would
        // keep a later case on the same goods silent.
        GoodsAlarmManager manager;
        m_frame.messages.clear();
        SetQuote(600000, c.nLast, c.nPreClose, c.dwTime, c.nVolume);
        ASSERT_TRUE(SetAlarm(c.alarm));
        // Even a quote that meets its alarm raises nothing until the manager has become active.
        manager.OnValueDataChanged(600000);
        EXPECT_TRUE(Alarms().empty()); // nothing before the arm
        manager.ArmCheckTimer();
        // The delay is 30,000 ms: at 29,000 the manager is still inactive, and the next 1,000 make
        // it active. The timer id is 0 afterwards, so the timer fires once and does not repeat.
        clock.Advance(29000);
        wqc::PumpEvents();
        EXPECT_EQ(0, manager.IsActive());
        clock.Advance(1000);
        wqc::PumpEvents();
        EXPECT_EQ(1, manager.IsActive());
        EXPECT_EQ(0u, manager.GetTimerId());
        manager.OnValueDataChanged(600000); // repeats are silent
        std::vector<GoodsAlarmItem> items;
        manager.CopyTriggered(items);
        if (c.text == nullptr)
        {
            EXPECT_TRUE(items.empty());
            EXPECT_TRUE(Alarms().empty());
            continue;
        }
        ASSERT_EQ(1u, items.size());
        EXPECT_EQ(c.text, items[0].strText);
        // The item keeps hours and minutes: 93500 / 100 = 935.
        EXPECT_EQ(935, items[0].nTime);
        // One message with 1 for the whole case, although the quote was reported again after the
        // activation.
        EXPECT_EQ(std::vector<WPARAM>{1}, Alarms());
        m_frame.messages.clear();
        // Switching the manager off drops the raised items and tells the main frame with a 0.
        manager.SetActive(0);
        EXPECT_EQ(0, manager.CopyTriggered(items));
        EXPECT_EQ(std::vector<WPARAM>{0}, Alarms());
    }
}

TEST(GoodsAlarmTexts, EachTypeHasItsText)
{
    // The level goes into the text for types 1 to 4, as a percentage for change and turnover and
    // as a price for the other two. For types 5 to 8 it has no effect.
    const struct
    {
        int type;
        const char* text;
    } cases[] = {{1, "涨跌幅超过 7.25%"}, {2, "价格上涨达到 7.25"}, {3, "价格下跌达到 7.25"},
                 {4, "换手率超过 7.25%"}, {5, "MACD 金叉"},         {6, "MACD 死叉"},
                 {7, "KDJ 金叉"},         {8, "KDJ 死叉"}};
    for (const auto& c : cases)
        EXPECT_EQ(CString(c.text), GoodsAlarmManager::FormatAlarmText(c.type, 7.25)) << c.type;
}

TEST_F(GoodsAlarmManagerTest, DestroyingItWithTheTimerArmedIsClean)
{
    pelvar::ManualClock clock;
    pelvar::ScopedClock scoped(clock);
    {
        // The inner scope ends the manager's life while its timer is still armed.
        GoodsAlarmManager manager;
        manager.ArmCheckTimer();
        EXPECT_NE(0u, manager.GetTimerId());
    }
    // 31,000 ms is past the 30,000 at which the timer would have fired. A timer left behind would
    // now call into a destroyed object, so the destructor has to stop it.
    clock.Advance(31000);
    wqc::PumpEvents();
    EXPECT_TRUE(Alarms().empty());
}

} // namespace
