// The synced trade plans: the alarm list holds every goods' running newest plan once the object
// is asked to download and again after the download, a download that was given up never sets
// loaded, the process-wide object takes its user's plans along when it goes, and a guest's
// plans merge into the account's.
#include "tests/core/cloud/CloudTestSupport.h"

#include "core/base/User.h"
#include "tests/support/DamagedFiles.h"
#include "tests/support/TestSupport.h"
#include "trade/DataTradePlan.h"
#include "trade/TradePlanManager.h"

#include <gtest/gtest.h>

namespace
{

using cloudtest::CloudTest;
using cloudtest::kToken;
using cloudtest::kUid;

CTradePlanData MakePlan(int nGoodsId, int nStartDate, double dStart, const char* pszNote)
{
    CTradePlanData plan;
    plan.SetValues(nGoodsId, "", pszNote, 1, dStart, dStart * 1.2, dStart * 0.95, nStartDate, 20);
    return plan;
}

class DataTradePlanTest : public CloudTest
{
protected:
    ~DataTradePlanTest() override
    {
        CDataTradePlan::DeleteInstance();
        SetUserDataFactory({});
        SetUserDataDownloadedHandler({});
        CTradePlanManager::GetInstance()->RemovePlans();
        CTradePlanAlarmManager::GetInstance()->RemovePlans();
    }
    UserDataIdentity Identity(const std::string& user = kUid, BOOL bLocalOnly = FALSE) const
    {
        UserDataIdentity identity;
        identity.strUserId = user.c_str();
        identity.strToken = bLocalOnly ? "" : kToken;
        identity.strFolder = Root(user);
        identity.bLocalOnly = bLocalOnly;
        return identity;
    }
    // Plans stored by a signed-in object, uploaded, and the local copies removed.
    void PutPlansInCloud(const std::vector<CTradePlanData>& plans, const char* pszGoods)
    {
        CDataTradePlan writer(Identity());
        ASSERT_TRUE(writer.WriteRecord(pszGoods, plans.data(), static_cast<int>(plans.size())));
        ASSERT_TRUE(wqc::PumpUntil([&] { return PortalValue("tp", "tpindex").has_value(); }));
        wqc::PumpUntil([&] { return writer.GetPendingRequests().empty(); });
        std::filesystem::remove_all(RootPath() / "TradePlan");
    }
};

TEST_F(DataTradePlanTest, DownloadedPlansReachTheRecordsAndTheAlarmList)
{
    PutPlansInCloud({MakePlan(600000, 20261201, 10.0, "第一"),
                     MakePlan(600000, 20261205, 11.0, "第二 \"引号\"")},
                    "600000");
    int nReports = 0;
    SetUserDataDownloadedHandler([&] { ++nReports; });

    CDataTradePlan plans(Identity());
    plans.Download(nullptr);
    ASSERT_TRUE(wqc::PumpUntil([&] { return plans.IsLoaded() != FALSE; }));
    EXPECT_EQ(nReports, 1);
    std::vector<CTradePlanData> read;
    ASSERT_TRUE(plans.EnumRecords("600000", reinterpret_cast<INT_PTR>(&read)));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].m_nGoodsId, 600000);
    EXPECT_EQ(read[1].m_nStartDate, 20261205);
    EXPECT_DOUBLE_EQ(read[1].m_dStartPrice, 11.0);
    EXPECT_EQ(CString(read[1].m_strNote), CString("第二 \"引号\""));
    EXPECT_TRUE(plans.HasLocalData());
    // The object is not the process-wide one: the alarm list is filled only when asked, with
    // the goods' newest plan.
    EXPECT_EQ(CTradePlanAlarmManager::GetInstance()->GetGoodsCount(), 0);
    plans.RebuildAlarmList();
    const auto& watched = CTradePlanAlarmManager::GetInstance()->GetPlans();
    ASSERT_EQ(watched.size(), 1u);
    EXPECT_EQ(watched[0].m_nStartDate, 20261205);
}

// A plan index cut in half turned off the alarms of every plan, and the next plan saved wrote an
// index of its own record alone. The index is made again from the plan records beside it.
TEST_F(DataTradePlanTest, ADamagedPlanIndexStillWatchesEveryPlan)
{
    CDataTradePlan writer(Identity(kUid, TRUE));
    const CTradePlanData first = MakePlan(600000, 20261201, 10.0, "");
    const CTradePlanData second = MakePlan(1000001, 20261120, 8.0, "");
    ASSERT_TRUE(writer.WriteRecord("600000", &first, 1));
    ASSERT_TRUE(writer.WriteRecord("1000001", &second, 1));
    const std::string index = testsupport::ReadFileBytes(RootPath() / "TradePlan" / "tpidx.json");
    for (const auto& damage : testsupport::DamagedCopiesOf(index))
    {
        SCOPED_TRACE(damage.kind);
        std::filesystem::remove(RootPath() / "TradePlan" / "600036.json");
        testsupport::WriteFileBytes(RootPath() / "TradePlan" / "tpidx.json", damage.bytes);
        CDataTradePlan plans(Identity(kUid, TRUE));
        plans.RebuildAlarmList();
        EXPECT_EQ(CTradePlanAlarmManager::GetInstance()->GetGoodsCount(), 2);
        EXPECT_TRUE(testsupport::ReadFileBytes(RootPath() / "TradePlan" / "tpidx.json.damaged") ==
                    damage.bytes);
        // The next plan joins the others.
        const CTradePlanData third = MakePlan(600036, 20261202, 5.0, "");
        ASSERT_TRUE(plans.WriteRecord("600036", &third, 1));
        plans.RebuildAlarmList();
        EXPECT_EQ(CTradePlanAlarmManager::GetInstance()->GetGoodsCount(), 3);
        std::filesystem::remove(RootPath() / "TradePlan" / "tpidx.json.damaged");
    }
}

TEST_F(DataTradePlanTest, TheProcessWideObjectFillsTheAlarmListAndEmptiesItWhenItGoes)
{
    CDataTradePlan local(Identity(kUid, TRUE));
    const CTradePlanData plan = MakePlan(1000001, 20261120, 8.0, "");
    ASSERT_TRUE(local.WriteRecord("1000001", &plan, 1));

    CUser::GetInstance().SetUser(kUid, kToken, "nick");
    CDataTradePlan* pPlans = CDataTradePlan::CreateInstance();
    ASSERT_NE(pPlans, nullptr);
    EXPECT_FALSE(pPlans->IsDataLocalOnly());
    pPlans->Download(nullptr);
    // The local plans are watched at once, before the cloud answered.
    CTradePlanAlarmManager* pAlarms = CTradePlanAlarmManager::GetInstance();
    EXPECT_EQ(pAlarms->GetGoodsCount(), 1);
    ASSERT_TRUE(wqc::PumpUntil([&] { return pPlans->IsLoaded() != FALSE; }));
    // The cloud held no plan: its empty index removed the local ones.
    EXPECT_EQ(pAlarms->GetGoodsCount(), 0);

    // The manager writes through the process-wide store.
    CTradePlanManager* pManager = CTradePlanManager::GetInstance();
    ASSERT_TRUE(pManager->AddPlan(plan));
    pPlans->RebuildAlarmList();
    EXPECT_EQ(pAlarms->GetGoodsCount(), 1);
    CDataTradePlan::DeleteInstance();
    EXPECT_EQ(CDataTradePlan::GetInstance(), nullptr);
    EXPECT_EQ(pAlarms->GetGoodsCount(), 0);
    EXPECT_EQ(pManager->GetPlanCount(), 0);
    CUser::GetInstance().SetUser("", "", "");
}

TEST_F(DataTradePlanTest, ADownloadGivenUpNeverSetsLoaded)
{
    SetFault("get", "http500");
    int nReports = 0;
    SetUserDataDownloadedHandler([&] { ++nReports; });
    CDataTradePlan plans(Identity());
    plans.Download(nullptr);
    ASSERT_TRUE(wqc::PumpUntil([&] { return plans.GetPendingRequests().empty(); }));
    wqc::PumpUntil([&] { return RequestsTo("/RoDuzuzUre/api/GetValueByKeyVexo").size() >= 3; });
    wqc::PumpUntil([&] { return plans.GetPendingRequests().empty(); });
    EXPECT_EQ(RequestsTo("/RoDuzuzUre/api/GetValueByKeyVexo").size(), 3u);
    EXPECT_FALSE(plans.IsLoaded());
    EXPECT_EQ(nReports, 0);
}

TEST_F(DataTradePlanTest, AGuestsPlansMergeIntoTheAccount)
{
    const std::string guest = "Guest";
    {
        CDataTradePlan guestPlans(Identity(guest, TRUE));
        const CTradePlanData plan = MakePlan(600036, 20261111, 20.0, "游客的计划");
        ASSERT_TRUE(guestPlans.WriteRecord("600036", &plan, 1));
    }
    SetUserDataFactory(
        [&](int nKind, BOOL bGuest) -> CDataInterface*
        {
            if (nKind != USERDATA_TRADEPLAN)
                return nullptr;
            return new CDataTradePlan(bGuest ? Identity(guest, TRUE) : Identity());
        });
    CDataTradePlan guestOnly(Identity(guest, TRUE));
    EXPECT_FALSE(guestOnly.MergeFrom(nullptr)); // never into a local-only object

    CDataTradePlan plans(Identity());
    EXPECT_FALSE(plans.HasLocalData());
    ASSERT_TRUE(plans.MergeFrom(nullptr));
    EXPECT_TRUE(LocalExists("TradePlan/600036.json"));
    ASSERT_TRUE(wqc::PumpUntil([&] { return PortalValue("tp", "600036").has_value(); }));
    std::vector<CTradePlanData> merged;
    ASSERT_TRUE(plans.EnumRecords("600036", reinterpret_cast<INT_PTR>(&merged)));
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_EQ(merged[0].m_nGoodsId, 600036);
    EXPECT_EQ(CString(merged[0].m_strNote), CString("游客的计划"));
    // The guest's own plans stay where they were.
    EXPECT_TRUE(LocalExists("TradePlan/600036.json", guest));
}

} // namespace
