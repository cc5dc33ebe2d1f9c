#include "core/base/SystemInfo.h"
#include "core/diagnosis/TingPaiManager.h"
#include "tests/core/GoodsTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using goodstest::GoodsFixture;

namespace
{

class TingPaiManagerTest : public GoodsFixture
{
protected:
    TingPaiManagerTest()
        : m_nDate(CSystemInfo::GetInstance().m_nValueDate),
          m_nTime(CSystemInfo::GetInstance().m_nCurTime)
    {
        CTingPaiManager::DeleteInstance();
    }
    ~TingPaiManagerTest() override
    {
        CTingPaiManager::DeleteInstance();
        CSystemInfo::GetInstance().m_nValueDate = m_nDate;
        CSystemInfo::GetInstance().m_nCurTime = m_nTime;
    }

    static BOOL Parse(const std::string& text)
    {
        return CTingPaiManager::GetInstance().ParseReply(text.c_str(),
                                                         static_cast<int>(text.size()));
    }
    // The settings object's trading date and current time (hhmmss).
    static BOOL SuspendedAt(int nGoodsID, int nDate, int nTime)
    {
        CSystemInfo& info = CSystemInfo::GetInstance();
        info.m_nValueDate = nDate;
        info.m_nCurTime = nTime;
        return CTingPaiManager::GetInstance().IsSuspended(nGoodsID);
    }

    const int m_nDate;
    const int m_nTime;
};

const char* const kSuspensionDocument = R"({"root": [{"data": [
    {"S": "600001", "B": "201306030930", "R": "重大事项"},
    {"S": "1000002", "B": "201306030930", "E": "201306051500", "R": "x"},
    {"S": "600003", "B": "201306100000", "E": ""},
    {"S": "1000002", "B": "201301010000", "E": "201312310000"},
    {"S": "abc", "B": "201306030930"}
]}]})";

TEST_F(TingPaiManagerTest, OpenEndedSuspensionStartsAtItsMinuteAndEndsWithTrading)
{
    ASSERT_TRUE(Parse(kSuspensionDocument));
    EXPECT_FALSE(SuspendedAt(600001, 20130602, 100000));
    EXPECT_FALSE(SuspendedAt(600001, 20130603, 92959));
    EXPECT_TRUE(SuspendedAt(600001, 20130603, 93000));
    EXPECT_TRUE(SuspendedAt(600001, 20130604, 93000));

    // On a later day the goods is suspended until it shows volume; on its first day whatever.
    CGoods* pGoods = GetGoodsTable()->GetGoods(600001, TRUE);
    EXPECT_TRUE(SuspendedAt(600001, 20130604, 93000));
    pGoods->m_xVolume = 100;
    EXPECT_FALSE(SuspendedAt(600001, 20130604, 93000));
    EXPECT_TRUE(SuspendedAt(600001, 20130603, 93100));
}

TEST_F(TingPaiManagerTest, SuspensionEndsAtItsEndMinute)
{
    ASSERT_TRUE(Parse(kSuspensionDocument));
    EXPECT_TRUE(SuspendedAt(1000002, 20130603, 93000));
    EXPECT_TRUE(SuspendedAt(1000002, 20130605, 145959));
    EXPECT_FALSE(SuspendedAt(1000002, 20130605, 150000));
    EXPECT_FALSE(SuspendedAt(1000002, 20130606, 90000));
    // The first record of a goods counts: the second one would still hold in July.
    EXPECT_FALSE(SuspendedAt(1000002, 20130701, 100000));
    // Volume does not end a suspension with an end.
    GetGoodsTable()->GetGoods(1000002, TRUE)->m_xVolume = 100;
    EXPECT_TRUE(SuspendedAt(1000002, 20130604, 100000));
}

TEST_F(TingPaiManagerTest, RecordsKeepTheDocumentsFields)
{
    ASSERT_TRUE(Parse(kSuspensionDocument));
    const std::vector<CTingPaiRecord>& records = CTingPaiManager::GetInstance().GetRecords();
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].m_nGoodsID, 600001);
    EXPECT_EQ(records[0].m_dwBeginDate, 20130603u);
    EXPECT_EQ(records[0].m_dwBeginTime, 930u);
    EXPECT_EQ(records[0].m_dwEndDate, 0u);
    EXPECT_EQ(records[0].m_strReason, "重大事项");
    EXPECT_EQ(records[1].m_dwEndDate, 20130605u);
    EXPECT_EQ(records[1].m_dwEndTime, 1500u);
    EXPECT_EQ(records[2].m_dwEndDate, 0u); // empty "E": open-ended
    EXPECT_EQ(records[4].m_nGoodsID, 0);   // "S" not a number
    EXPECT_FALSE(SuspendedAt(600009, 20130603, 93000));
}

TEST_F(TingPaiManagerTest, DocumentsWithoutDataKeepTheOldRecords)
{
    ASSERT_TRUE(Parse(kSuspensionDocument));
    const char* const bad[] = {
        "",
        "not json",
        R"({"root": [{"data": [)",
        R"({"other": 1})",
        R"({"root": []})",
        R"({"root": [null]})",
        R"({"root": [{"list": []}]})",
        R"([1, 2])",
    };
    for (const char* psz : bad)
    {
        SCOPED_TRACE(psz);
        EXPECT_FALSE(Parse(psz));
        EXPECT_EQ(CTingPaiManager::GetInstance().GetRecords().size(), 5u);
        EXPECT_TRUE(SuspendedAt(600001, 20130603, 93000));
    }
    EXPECT_FALSE(CTingPaiManager::GetInstance().ParseReply(nullptr, 3));

    // Items of any shape are kept, with zero fields where keys are missing.
    ASSERT_TRUE(Parse(R"({"root": [{"data": [{}, 7, {"B": "2013"}, {"S": 600001}]}]})"));
    const std::vector<CTingPaiRecord>& records = CTingPaiManager::GetInstance().GetRecords();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].m_nGoodsID, 0);
    EXPECT_EQ(records[2].m_dwBeginDate, 2013u);
    EXPECT_EQ(records[3].m_nGoodsID, 0); // a number, not a text
    EXPECT_FALSE(SuspendedAt(600001, 20130603, 93000));

    // An empty list is a list.
    ASSERT_TRUE(Parse(R"({"root": [{"data": []}]})"));
    EXPECT_TRUE(CTingPaiManager::GetInstance().GetRecords().empty());
}

} // namespace
