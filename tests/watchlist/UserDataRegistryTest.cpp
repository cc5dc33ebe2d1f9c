// The registry of synced user data against the test kit's cloud: the objects made in their
// order after a login, 3178 posted once when the five watched kinds are loaded in any order, a
// guest that sends nothing, a second login that downloads nothing, a change of user that
// releases first, and the guest merge offered once per account.
#include "tests/core/cloud/CloudTestSupport.h"

#include "core/base/ShellServices.h"
#include "core/base/User.h"
#include "core/text/JsonRoutines.h"
#include "drawing/DataDrawTool.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "shell/app/ShellSeams.h"
#include "tests/support/RecordingWindow.h"
#include "trade/DataTradePlan.h"
#include "trade/DataUserTrade.h"
#include "trade/TradePlanManager.h"
#include "watchlist/DlgCustomMerge.h"
#include "watchlist/UserDataKinds.h"
#include "watchlist/UserDataRegistry.h"
#include "watchlist/WatchlistSeam.h"
#include "screening/DataXuanGu.h"
#include "webblocks/DataCustomNews.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace
{

using cloudtest::CloudTest;
using cloudtest::kToken;
using cloudtest::kUid;

constexpr int kAllWatched = USERDATA_DRAWTOOL | USERDATA_TRADEPLAN | USERDATA_ZIXUANGU |
                            USERDATA_CUSTOMNEWS | USERDATA_XUANGU;

class UserDataRegistryTest : public CloudTest
{
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        pelvar::EnsureGuiApplication();
        m_frame.filter = testsupport::OnlyMessages({WM_USERDATA_LOADED});
        m_savedSeams = GetShellSeams();
        RegisterWatchlistLibrary();
        ASSERT_TRUE(
            m_frame.CreateEx(0, nullptr, "frame", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
        SetMainFrameHwnd(m_frame.GetSafeHwnd());
    }
    void TearDown() override
    {
        ReleaseAllUserData();
        SetMainFrameHwnd(nullptr);
        m_frame.DestroyWindow();
        SetUserDataDownloadedHandler({});
        SetUserDataFactory({});
        GetShellSeams() = m_savedSeams;
        CUser::GetInstance().SetUser("", "", "");
        CloudTest::TearDown();
    }

    void Login(const char* pszUser, const char* pszToken = kToken)
    {
        CUser::GetInstance().SetUser(pszUser, pszToken, "nick");
    }
    // The 3178 messages the main window got since the last call.
    int TakeLoadedMessages()
    {
        wqc::PumpEvents();
        const int nCount = static_cast<int>(m_frame.Of(WM_USERDATA_LOADED).size());
        m_frame.messages.clear();
        return nCount;
    }
    void PumpUntilLoaded()
    {
        ASSERT_TRUE(wqc::PumpUntil([] { return IsAllUserDataLoaded(); }));
        // What else is under way (the trades' download) ends too: loaded, or nothing asked.
        ASSERT_TRUE(wqc::PumpUntil(
            []
            {
                CDataUserTrade* pTrade = CDataUserTrade::GetInstance();
                return pTrade->IsLoaded() != FALSE || pTrade->GetPendingRequests().empty();
            }));
    }
    std::vector<std::string> LoadedLines() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : m_log)
            if (line.rfind("user data loaded: ", 0) == 0)
                lines.push_back(line.substr(18));
        return lines;
    }
    std::string GuestMergeText() const
    {
        return testsupport::ReadFileBytes(m_app.path() / "UserData" / "GuestMerge.json");
    }
    // Guest data of the watchlist and of the trade plans in the shared guest folder.
    void WriteGuestData()
    {
        WriteLocal("ZXG/zxg.json", R"({"UserZXG":[{"id":600000}]})", "Guest");
        CDataTradePlan guestPlans(GetGuestIdentity());
        CTradePlanData plan;
        plan.SetValues(600036, "", "游客", 1, 20.0, 24.0, 19.0, 20261111, 20);
        ASSERT_TRUE(guestPlans.WriteRecord("600036", &plan, 1));
    }

    ShellSeams m_savedSeams;
    testsupport::RecordingWindow<CWnd> m_frame;
};

TEST_F(UserDataRegistryTest, AfterLoginTheKindsAreMadeInOrderAnd3178ComesOnceAllFiveLoaded)
{
    // The first read the portal takes (requests run side by side) answers late: the other
    // cloud kinds finish before it.
    SetFault("get", "slow:1500*1");
    Login(kUid);
    DownloadAllUserData();
    for (int nKind : {1, 2, 4, 32, 64, 128})
        EXPECT_NE(GetUserDataInstance(nKind), nullptr) << nKind;
    EXPECT_FALSE(IsAllUserDataLoaded());
    auto cloudKindsLoaded = []
    {
        return (CDataDrawTool::GetInstance()->IsLoaded() ? 1 : 0) +
               (CDataCustomNews::GetInstance()->IsLoaded() ? 1 : 0) +
               (CDataTradePlan::GetInstance()->IsLoaded() ? 1 : 0) +
               (CDataXuanGu::GetInstance()->IsLoaded() ? 1 : 0);
    };
    ASSERT_TRUE(wqc::PumpUntil([&] { return cloudKindsLoaded() > 0; }));
    // One of the five still downloads: nothing told yet.
    const bool bAll = cloudKindsLoaded() == 4;
    EXPECT_FALSE(bAll);
    if (!bAll)
    {
        EXPECT_EQ(TakeLoadedMessages(), 0);
    }
    PumpUntilLoaded();
    EXPECT_EQ(TakeLoadedMessages(), 1);

    // Every kind loaded once (their order follows the answers); the five cloud kinds each read
    // their data once (the screening settings their four keys).
    const std::vector<std::string> loaded = LoadedLines();
    ASSERT_EQ(loaded.size(), 6u);
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), "watchlist"), loaded.end());
    std::vector<std::string> reads = ReadNames();
    std::sort(reads.begin(), reads.end());
    EXPECT_EQ(reads, (std::vector<std::string>{"index", "jd", "tpindex", "url_list", "utindex",
                                               "xgnew", "zd", "zn"}));
    // No guest data: nothing offered, the account recorded.
    EXPECT_NE(GuestMergeText().find(kUid), std::string::npos);
    ExpectNoTokenInLog();
}

TEST_F(UserDataRegistryTest, AGuestSendsNothingAndIsNeverLoaded)
{
    Login("X_00AA11BB22CC", "");
    DownloadAllUserData();
    for (int nKind : {1, 2, 4, 32, 64, 128})
    {
        ASSERT_NE(GetUserDataInstance(nKind), nullptr) << nKind;
        EXPECT_TRUE(GetUserDataInstance(nKind)->IsDataLocalOnly()) << nKind;
    }
    wqc::PumpUntil([] { return false; }, 300);
    EXPECT_TRUE(m_service.Requests().empty());
    EXPECT_FALSE(IsAllUserDataLoaded());
    EXPECT_EQ(TakeLoadedMessages(), 0);
    EXPECT_EQ(OfferGuestMerge(), 0);
}

TEST_F(UserDataRegistryTest, ASecondLoginOfTheSameUserDownloadsNothingAChangeReleasesFirst)
{
    Login(kUid);
    GetShellSeams().watchlist.reloadSyncedUserData(TRUE);
    PumpUntilLoaded();
    EXPECT_EQ(TakeLoadedMessages(), 1);
    const size_t nRequests = m_service.Requests().size();
    CDataInterface* pPlans = GetUserDataInstance(USERDATA_TRADEPLAN);

    GetShellSeams().watchlist.reloadSyncedUserData(FALSE);
    wqc::PumpUntil([] { return false; }, 200);
    EXPECT_EQ(m_service.Requests().size(), nRequests);
    EXPECT_EQ(GetUserDataInstance(USERDATA_TRADEPLAN), pPlans);
    EXPECT_EQ(TakeLoadedMessages(), 0);

    // Another user: every object is the new user's.
    CTradePlanData plan;
    plan.SetValues(600000, "", "", 1, 10.0, 12.0, 9.5, 20261201, 20);
    CTradePlanManager::GetInstance()->AddPlan(plan);
    Login("20002");
    GetShellSeams().watchlist.reloadSyncedUserData(TRUE);
    // The plans held were the first user's: the next read comes from the new user's store.
    EXPECT_EQ(CTradePlanManager::GetInstance()->GetPlanCount(), 0);
    EXPECT_EQ(CTradePlanManager::GetInstance()->GetGoodsId(), 0);
    EXPECT_EQ(CString(CDataTradePlan::GetInstance()->GetUserId()), CString("20002"));
    EXPECT_EQ(CString(CDataUserTrade::GetInstance()->GetUserId()), CString("20002"));
    EXPECT_EQ(CString(CDataCustomNews::GetInstance()->GetUserId()), CString("20002"));
    PumpUntilLoaded();
    EXPECT_EQ(TakeLoadedMessages(), 1);
}

TEST_F(UserDataRegistryTest, ReleasedPointersAreEmptyAndTheShellsReleaseEmptiesThem)
{
    Login(kUid);
    DownloadAllUserData();
    GetShellSeams().watchlist.releaseSyncedUserData();
    for (int nKind : {1, 2, 4, 32, 64, 128})
        EXPECT_EQ(GetUserDataInstance(nKind), nullptr) << nKind;
    EXPECT_EQ(CDataTradePlan::GetInstance(), nullptr);
    EXPECT_EQ(CDataUserTrade::GetInstance(), nullptr);
    EXPECT_EQ(CDataCustomNews::GetInstance(), nullptr);
    EXPECT_FALSE(IsAllUserDataLoaded());
    // Answers still arriving for the deleted objects reach nobody.
    wqc::PumpUntil([] { return false; }, 300);
    EXPECT_EQ(TakeLoadedMessages(), 0);
    ReleaseAllUserData(); // twice is harmless
}

TEST_F(UserDataRegistryTest, TheMergeIsOfferedOncePerAccountWithTheAccountRecordedFirst)
{
    WriteGuestData();
    Login(kUid);
    int nAsked = 0;
    std::string listWhenAsked;
    std::vector<int> shownBoxes;
    {
        pelvar::ScopedModalAnswerer answerer(
            [&](const pelvar::ModalRequest& request, INT_PTR& result)
            {
                ++nAsked;
                listWhenAsked = GuestMergeText();
                for (int nKind : {1, 2, 4, 32, 64})
                    if (::GetWindowLong(
                            ::GetDlgItem(request.hwnd, CDlgCustomMerge::GetCheckBoxId(nKind)),
                            GWL_STYLE) &
                        WS_VISIBLE)
                        shownBoxes.push_back(nKind);
                result = IDOK;
                return true;
            });
        DownloadAllUserData();
        PumpUntilLoaded();
    }
    EXPECT_EQ(nAsked, 1);
    EXPECT_NE(listWhenAsked.find(std::string("\"user\" : \"") + kUid + "\""), std::string::npos)
        << listWhenAsked;
    EXPECT_EQ(shownBoxes, (std::vector<int>{USERDATA_TRADEPLAN, USERDATA_ZIXUANGU}));
    EXPECT_EQ(TakeLoadedMessages(), 1);
    // The guest's plan is the account's now, and uploaded.
    EXPECT_TRUE(LocalExists("TradePlan/600036.json"));
    ASSERT_TRUE(wqc::PumpUntil([&] { return PortalValue("tp", "600036").has_value(); }));
    // The watchlist has no store yet: its guest data stays.
    EXPECT_TRUE(LocalExists("ZXG/zxg.json", "Guest"));

    // The next login of the account is not asked, and still told that all is loaded.
    nAsked = 0;
    {
        pelvar::ScopedModalAnswerer answerer(
            [&](const pelvar::ModalRequest&, INT_PTR& result)
            {
                ++nAsked;
                result = IDCANCEL;
                return true;
            });
        ReleaseAllUserData();
        DownloadAllUserData();
        PumpUntilLoaded();
    }
    EXPECT_EQ(nAsked, 0);
    EXPECT_EQ(TakeLoadedMessages(), 1);
}

TEST_F(UserDataRegistryTest, CancelMergesNothingAndAnUntickedKindIsNotMerged)
{
    WriteGuestData();
    struct Case
    {
        const char* user;
        INT_PTR answer;
        bool untickPlans;
    };
    for (const Case& c : {Case{"30003", IDCANCEL, false}, Case{"40004", IDOK, true}})
    {
        SCOPED_TRACE(c.user);
        Login(c.user);
        int nAsked = 0;
        pelvar::ScopedModalAnswerer answerer(
            [&](const pelvar::ModalRequest& request, INT_PTR& result)
            {
                ++nAsked;
                if (c.untickPlans)
                    ::SendMessage(::GetDlgItem(request.hwnd, CDlgCustomMerge::IDC_MERGE_TRADEPLAN),
                                  BM_SETCHECK, BST_UNCHECKED, 0);
                result = c.answer;
                return true;
            });
        ReleaseAllUserData();
        DownloadAllUserData();
        PumpUntilLoaded();
        EXPECT_EQ(nAsked, 1);
        EXPECT_EQ(TakeLoadedMessages(), 1);
        EXPECT_FALSE(LocalExists("TradePlan/600036.json", c.user));
        EXPECT_FALSE(IsGuestMergePending(c.user));
    }
    EXPECT_TRUE(m_log.end() !=
                std::find_if(m_log.begin(), m_log.end(),
                             [](const std::string& l)
                             { return l.find("guest merge: offered 0x06, cancelled") == 0; }));
}

TEST_F(UserDataRegistryTest, AnUnreadableListCountsAsEmptyAndIsWrittenAnew)
{
    testsupport::WriteFileBytes(m_app.path() / "UserData" / "GuestMerge.json", "{not json");
    EXPECT_TRUE(IsGuestMergePending(kUid));
    Login(kUid);
    DownloadAllUserData();
    PumpUntilLoaded();
    Json::Value document;
    ASSERT_TRUE(ParseJson(GuestMergeText().c_str(), document));
    ASSERT_TRUE(document["MergeList"].isArray());
    EXPECT_STREQ(document["MergeList"][0]["user"].asCString(), kUid);
    EXPECT_FALSE(IsGuestMergePending(kUid));
    EXPECT_TRUE(IsGuestMergePending("50005"));
    EXPECT_EQ(TakeLoadedMessages(), 1);
}

TEST_F(UserDataRegistryTest, OnlyAGuestsSaveOfAMergedKindRemovesTheList)
{
    Login("X_00AA11BB22CC", "");
    ASSERT_TRUE(RecordGuestMerge(kUid));
    DownloadAllUserData();
    // Trade plans and trades a guest saves leave the list.
    CTradePlanData plan;
    plan.SetValues(600000, "", "", 1, 10.0, 12.0, 9.5, 20261201, 20);
    ASSERT_TRUE(CDataTradePlan::GetInstance()->WriteRecord("600000", &plan, 1));
    CUserTradeData trade;
    trade.m_nDate = 20261201;
    CDataUserTrade::GetInstance()->AddTrade(600000, trade);
    EXPECT_FALSE(IsGuestMergePending(kUid));
    // Custom news is a merged kind: its save brings the offer back to every account.
    ASSERT_TRUE(CDataCustomNews::GetInstance()->Save("url", R"({"UserData":[]})"));
    EXPECT_TRUE(IsGuestMergePending(kUid));
    // A signed-in user's save leaves the list alone.
    ASSERT_TRUE(RecordGuestMerge(kUid));
    ReleaseAllUserData();
    Login(kUid);
    DownloadAllUserData();
    ASSERT_TRUE(CDataCustomNews::GetInstance()->Save("url", R"({"UserData":[]})"));
    EXPECT_FALSE(IsGuestMergePending(kUid));
}

} // namespace
