// The trade-plan record's JSON text and price texts, the manager's plan lists and draft, the
// alarm manager's count and the make-a-plan dialog's correction of a dragged plan.
#include "core/text/JsonRoutines.h"
#include "trade/DataTradePlan.h"
#include "trade/TradePlanManager.h"
#include "trade/dialogs/TradePlanDlg.h"

#include "tests/core/CoreTestSupport.h"

#include <gtest/gtest.h>

namespace tradeplanstoretest
{

// Start price 10, take profit 12, stop loss 9.5 and period 20 are the same in each plan, so the
// tests tell plans apart by goods and start date.
CTradePlanData MakePlan(int nGoodsId, int nStartDate, int bActive)
{
    CTradePlanData plan;
    plan.SetValues(nGoodsId, "", "", bActive, 10.0, 12.0, 9.5, nStartDate, 20);
    return plan;
}

// The managers and the dialog are singletons that outlive a test, so their plans, draft and goods
// would leak into the next one. The fixtures call this both before and after each test for that
// reason.
void CleanPlans()
{
    CTradePlanManager::GetInstance()->RemovePlans();
    CTradePlanManager::GetInstance()->ClearDraftPlan();
    CTradePlanAlarmManager::GetInstance()->RemovePlans();
    CTradePlanDlg::GetInstance()->SetGoodsId(0);
}

class TradePlanStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { CleanPlans(); }
    void TearDown() override { CleanPlans(); }
};

// The manager on the synced store: a local-only store in a program folder of its own.
class TradePlanManagerStoreTest : public coretest::ProgramFolderTest
{
protected:
    // The work sits in the constructor and destructor, not in SetUp and TearDown: the base fixture
    // is fully constructed before the store is created, and is still there when the store is
    // deleted.
    TradePlanManagerStoreTest()
    {
        CleanPlans();
        CDataTradePlan::CreateInstance();
    }
    ~TradePlanManagerStoreTest() override
    {
        // The reverse of the constructor: the store goes first, so the managers are emptied while
        // no store instance exists, just as they were at the start.
        CDataTradePlan::DeleteInstance();
        CleanPlans();
    }
};

TEST_F(TradePlanStoreTest, JsonTextRoundTripsTheStoredFields)
{
    CTradePlanData plan;
    plan.m_dFactor = 2.0; // adjusted prices are twice the stored ones
    // The record stores prices divided by the factor: 20 / 2 = 10, 24 / 2 = 12 and 19 / 2 = 9.5,
    // which are the numbers expected in the text below. The note holds quotes and a backslash,
    // which break the JSON unless they are escaped.
    plan.SetValues(600000, "x", "买在\"低\"点\\卖在高点", 0, 20.0, 24.0, 19.0, 20240105, 15);
    // SetValues takes no end price, so the stored one is set directly, already without the factor.
    plan.m_dRawEndPrice = 11.5;
    plan.m_cDone = -1;
    plan.m_nEndType = 1;
    plan.m_nEndDate = 20240110;
    CString strText;
    ASSERT_TRUE(plan.WriteJson(strText));
    // A position of 0 means the text starts with these members: the version comes first, there is
    // no opening brace, and prices carry three decimals.
    EXPECT_EQ(0,
              strText.Find("\"ver\":2,\"sd\":20240105,\"sp\":10.000,\"hp\":12.000,\"lp\":9.500,"));
    // Only presence is checked here, since the place depends on the length of the texts written
    // before it.
    EXPECT_GE(strText.Find("\"do\":-1,\"et\":1,\"ed\":20240110"), 0);

    Json::Value item;
    // WriteJson gives bare members, so the braces that make them an object are added by the
    // caller.
    ASSERT_TRUE(ParseJson("{" + strText + "}", item));
    CTradePlanData back;
    ASSERT_TRUE(back.ReadJson(item));
    EXPECT_EQ(20240105, back.m_nStartDate);
    EXPECT_EQ(15, back.m_nPeriod);
    EXPECT_STREQ("x", back.m_strPt);
    EXPECT_STREQ("买在\"低\"点\\卖在高点", back.m_strNote);
    EXPECT_DOUBLE_EQ(10.0, back.m_dRawStartPrice);
    EXPECT_DOUBLE_EQ(12.0, back.m_dTakeProfit); // factor 1 until computed
    EXPECT_DOUBLE_EQ(9.5, back.m_dStopLoss);
    EXPECT_DOUBLE_EQ(11.5, back.m_dEndPrice);
    EXPECT_EQ(-1, back.m_cDone);
    // The signed -1 becomes 255 when read as a BYTE, so both readings of the flag survive the
    // round trip.
    EXPECT_EQ(255, static_cast<BYTE>(back.m_cDone));
    EXPECT_EQ(1, back.m_nEndType);
    EXPECT_EQ(20240110, back.m_nEndDate);
}

TEST_F(TradePlanStoreTest, JsonOfAnotherVersionOrKindIsNotTaken)
{
    // A refused record must leave the fresh plan as it was, start price 0 and end type -1. An
    // accepted one with a member of the wrong kind still returns TRUE and reads that member as 0:
    // the quoted price "10.5" gives 0, and the end type 2.0 gives 0 because it is not written as
    // an integer.
    struct Case
    {
        const char* text;
        BOOL ok;
        double startPrice;
        int endType;
    } cases[] = {
        {R"({"ver":1,"sp":10.5,"et":2})", FALSE, 0, -1},
        {R"({"sp":10.5})", FALSE, 0, -1},
        // A price written without a fraction keeps its value; a missing end type reads 0.
        {R"({"ver":2,"sp":10,"hp":12.5})", TRUE, 10, 0},
        {R"({"ver":2,"sp":"10.5","et":1})", TRUE, 0, 1},
        {R"({"ver":2,"sp":10.5,"et":2.0})", TRUE, 10.5, 0},
    };
    for (const auto& c : cases)
    {
        Json::Value item;
        ASSERT_TRUE(ParseJson(c.text, item)) << c.text;
        CTradePlanData plan;
        EXPECT_EQ(c.ok, plan.ReadJson(item)) << c.text;
        EXPECT_DOUBLE_EQ(c.startPrice, plan.m_dStartPrice) << c.text;
        EXPECT_EQ(c.endType, plan.m_nEndType) << c.text;
    }
}

TEST_F(TradePlanStoreTest, PriceTextsFollowTheGoods)
{
    // 12.3456 separates rounding from cutting off: two decimals give 12.35 and not 12.34, three
    // give 12.346 and not 12.345. The number of decimals comes from the goods id alone, as nothing
    // else differs between the cases.
    struct Case
    {
        int goods;
        const char* text;
    } cases[] = {
        {600000, "12.35"},
        {4000001, "12.3"}, // market 4: one decimal
        {510050, "12.346"},
        {1159915, "12.346"},
    };
    for (const auto& c : cases)
    {
        CTradePlanData plan;
        plan.m_nGoodsId = c.goods;
        // All four prices get the same value, so one expected text serves the four getters.
        plan.m_dTakeProfit = plan.m_dStartPrice = plan.m_dStopLoss = plan.m_dEndPrice = 12.3456;
        EXPECT_STREQ(c.text, plan.GetTakeProfitText()) << c.goods;
        EXPECT_STREQ(c.text, plan.GetStartPriceText()) << c.goods;
        EXPECT_STREQ(c.text, plan.GetStopLossText()) << c.goods;
        EXPECT_STREQ(c.text, plan.GetEndPriceText()) << c.goods;
    }
    CTradePlanData reset;
    reset.m_nGoodsId = 5;
    reset.m_dFactor = 3;
    // Reset goes back to the values of a new plan, which are not all zero: the end type is -1, as
    // 0 is a value a record can hold, and the factor is 1 so that prices stay unscaled.
    reset.Reset();
    EXPECT_EQ(0, reset.m_nGoodsId);
    EXPECT_EQ(-1, reset.m_nEndType);
    EXPECT_DOUBLE_EQ(1.0, reset.m_dFactor);
}

TEST_F(TradePlanManagerStoreTest, ManagerListsAGoodsPlansAndOnlyTheNewestCountsAsActive)
{
    CTradePlanManager* pManager = CTradePlanManager::GetInstance();
    EXPECT_TRUE(pManager->AddPlan(MakePlan(600000, 20240102, 1)));
    EXPECT_TRUE(pManager->AddPlan(MakePlan(600000, 20240201, 0)));
    EXPECT_FALSE(pManager->AddPlan(MakePlan(0, 20240201, 1))); // goods 0 is not kept
    EXPECT_TRUE(pManager->AddPlan(MakePlan(1, 20240301, 1)));

    CTradePlanData plan;
    // The plan of 20240102 is active, but the newer one of 20240201 is not, and only the newest is
    // looked at. The call also makes 600000 the manager's current goods, which the next two checks
    // rely on.
    EXPECT_EQ(0, pManager->GetActivePlan(600000, plan)) << "an older active plan is not found";
    EXPECT_EQ(600000, pManager->GetGoodsId());
    EXPECT_EQ(2, pManager->GetPlanCount());
    EXPECT_EQ(20240201, pManager->GetPlan(600000, 1).m_nStartDate);
    // With two plans the valid indexes are 0 and 1. Both 2 and -1 give an empty plan, with start
    // date 0 and end type -1, instead of failing.
    EXPECT_EQ(0, pManager->GetPlan(600000, 2).m_nStartDate);
    EXPECT_EQ(-1, pManager->GetPlan(600000, -1).m_nEndType);
    EXPECT_EQ(1, pManager->GetActivePlan(1, plan));
    EXPECT_EQ(20240301, plan.m_nStartDate);
    EXPECT_EQ(1, pManager->GetGoodsId());
    // Asking for a goods without plans still switches the list, so the count drops to 0 and does
    // not keep the plan of goods 1.
    EXPECT_EQ(0, pManager->GetActivePlan(2, plan));
    EXPECT_EQ(0, pManager->GetPlanCount());

    // A plan added to the current goods shows in its list at once.
    pManager->LoadPlans(600000);
    pManager->AddPlan(MakePlan(600000, 20240305, 1));
    EXPECT_EQ(3, pManager->GetPlanCount());
    EXPECT_EQ(1, pManager->GetActivePlan(600000, plan));
    // Both goods' newest plans run: both are watched once the store lists them.
    CDataTradePlan::GetInstance()->RebuildAlarmList();
    // The count is of goods, not plans: four plans are stored by now, three for 600000 and one for
    // goods 1.
    EXPECT_EQ(2, CTradePlanAlarmManager::GetInstance()->GetGoodsCount());

    pManager->SetDraftPlan(MakePlan(600000, 20240306, 1));
    // A draft with goods 0 is ignored and the earlier draft stays.
    pManager->SetDraftPlan(MakePlan(0, 20240307, 1));
    EXPECT_EQ(20240306, pManager->GetDraftPlan().m_nStartDate);
}

TEST_F(TradePlanStoreTest, DialogBringsADraggedDraftBackIntoItsLimits)
{
    CTradePlanDlg* pDlg = CTradePlanDlg::GetInstance();
    CTradePlanManager* pManager = CTradePlanManager::GetInstance();
    // The dialog takes a draft only when its goods matches its own, so the goods is set before the
    // first draft.
    pDlg->SetGoodsId(600000);
    // The start price is 10 in each case, so the limits can be read as prices: a take profit of
    // 10.1 becomes 10 * 1.2 = 12, and a stop loss of 7 becomes 10 * 0.8 = 8.
    struct Case
    {
        double tp, sl;
        BOOL apply;
        double wantTp, wantSl;
    } cases[] = {
        {12, 9, TRUE, 12, 9},
        {10.1, 9.9, TRUE, 12, 9.5},    // too close: 1.2 and 0.95 of the start
        {25, 7, TRUE, 20, 8},          // too far: 2 and 0.8 of the start
        {10.1, 9.9, FALSE, 10.1, 9.9}, // shown as dragged
    };
    for (const auto& c : cases)
    {
        CTradePlanData draft;
        draft.SetValues(600000, "", "", 1, 10.0, c.tp, c.sl, 20240105, 20);
        pManager->SetDraftPlan(draft);
        pDlg->UpdateFromDraftPlan(c.apply);
        EXPECT_EQ(c.apply ? 1 : 0, pDlg->m_nLastApply);
        EXPECT_DOUBLE_EQ(c.wantTp, pDlg->GetShownPlan().m_dTakeProfit) << c.tp;
        EXPECT_DOUBLE_EQ(c.wantSl, pDlg->GetShownPlan().m_dStopLoss) << c.sl;
        // The correction is written back to the manager's draft as well as shown. Without apply,
        // both keep the dragged value.
        EXPECT_DOUBLE_EQ(c.wantTp, pManager->GetDraftPlan().m_dTakeProfit) << c.tp;
    }
    // Another goods' draft leaves the fields alone.
    pManager->SetDraftPlan(MakePlan(1, 20240105, 1));
    pDlg->UpdateFromDraftPlan(TRUE);
    EXPECT_EQ(600000, pDlg->GetShownPlan().m_nGoodsId);
    // A new plan needs a calendar date.
    pDlg->FillNewPlan(20241305, 10, 12, 9.5);
    // Month 13 is refused before the draft is touched, so the draft of goods 1 from the step above
    // is still there.
    EXPECT_EQ(1, pManager->GetDraftPlan().m_nGoodsId);
    pDlg->FillNewPlan(20241205, 10, 12, 9.5);
    // The new draft takes its goods from the dialog and a period of 20 by default, as the call
    // passes neither.
    EXPECT_EQ(600000, pManager->GetDraftPlan().m_nGoodsId);
    EXPECT_EQ(20, pManager->GetDraftPlan().m_nPeriod);
}

} // namespace tradeplanstoretest
