#include "core/series/DayData.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/series/MajorCapitalFlows.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "platform/win/user/WinUser.h"
#include "platform/win/mfc/Wnd.h"
#include "platform/wqc/EventLoop.h"
#include "platform/wqc/Network.h"
#include "platform/wqc/PacketHead.h"
#include "testkit/Market.h"
#include "testkit/QuoteServer.h"
#include "testkit/SeriesService.h"
#include "tests/core/RequestTestSupport.h"
#include "tests/core/GoodsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{

// The owner's listener: it hands each update to the flows, as the capital-flow block does.
struct FlowListener : IDataListener
{
    void OnDataUpdate(CData* p) override
    {
        ++updates;
        filled = flows->GetData(p);
    }
    void OnDataDelete(CData*) override {}
    CMajorCapitalFlows* flows = nullptr;
    int updates = 0;
    BOOL filled = FALSE;
};

// A period bar of the day with the amounts of order classes 2 and 3.
CFDay Bar(DWORD date, double buy2, double buy3, double sell2, double sell3)
{
    CFDay bar;
    bar.m_dwTime = date;
    bar.m_dClose = 10;
    bar.m_pdFlow[5] = 1e9; // a volume group: not part of the inflow
    bar.m_pdFlow[6] = 7e9; // class 1 buy amount: not a main-force order
    bar.m_pdFlow[7] = buy2;
    bar.m_pdFlow[8] = buy3;
    bar.m_pdFlow[9] = 3e9;
    bar.m_pdFlow[10] = sell2;
    bar.m_pdFlow[11] = sell3;
    return bar;
}

class MajorCapitalFlowsTest : public goodstest::GoodsFixture
{
protected:
    MajorCapitalFlowsTest()
    {
        wqc::EnsureEventLoop();
        info.m_nCurDate = 20261216;
        static bool registered = false;
        if (!registered)
        {
            WNDCLASS wc{};
            wc.lpfnWndProc = DefWindowProc;
            wc.lpszClassName = "CapitalFlowOwner";
            registered = RegisterClass(&wc) != 0;
        }
        owner.Attach(CreateWindowEx(0, "CapitalFlowOwner", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                    nullptr, nullptr, nullptr));
    }
    ~MajorCapitalFlowsTest() override
    {
        if (HWND h = owner.Detach())
            DestroyWindow(h);
        INetwork** slot = GetDSNetworkSlot();
        if (*slot)
            INetwork::ReleaseNetwork(slot);
        wqc::PumpEvents();
    }

    CSystemInfo& info = CSystemInfo::GetInstance();
    CWnd owner;
};

} // namespace

TEST_F(MajorCapitalFlowsTest, FlowsAreTheLastDaysOldestFirst)
{
    CGoods* goods = GetGoodsTable()->GetGoods(1600000, TRUE);
    struct Case
    {
        int bars;
        int days;
        int want;
    };
    for (const Case& c : {Case{250, 10, 10}, Case{4, 10, 4}, Case{12, 5, 5}})
    {
        SCOPED_TRACE(c.bars);
        auto flows = std::make_unique<CMajorCapitalFlows>(&owner, c.days);
        auto* series = static_cast<CNewDayData*>(goods->GetData(DATA_TYPE_DAY_BARS, 1, 2, 1));
        ASSERT_NE(nullptr, series);
        series->m_arrFDay.RemoveAll();
        for (int i = 0; i < c.bars; ++i)
            series->m_arrFDay.Add(Bar(20250101 + i, 1e6 * i, 2e4, 1e4, 1.5e4));
        series->m_nTotalCount = c.bars;
        flows->m_pData = series;
        ASSERT_TRUE(flows->GetData(series));
        ASSERT_EQ(c.want, flows->m_arrFlows.GetSize());
        for (int k = 0; k < c.want; ++k)
        {
            const int i = c.bars - c.want + k;
            EXPECT_EQ(static_cast<DWORD>(20250101 + i), flows->m_arrFlows[k].m_dwDate);
            EXPECT_DOUBLE_EQ((1e6 * i + 2e4 - 2.5e4) / 10000, flows->m_arrFlows[k].m_dNetInflow);
        }
        // A day updated in place keeps its slot.
        series->m_arrFDay[c.bars - 1] = Bar(20250101 + c.bars - 1, 3e4, 2e4, 1e4, 1.5e4);
        ASSERT_TRUE(flows->GetData(series));
        ASSERT_EQ(c.want, flows->m_arrFlows.GetSize());
        EXPECT_DOUBLE_EQ(2.5, flows->m_arrFlows[c.want - 1].m_dNetInflow);
        flows.reset(); // releases the series
        EXPECT_EQ(0, goods->m_arrData.GetSize());
    }
}

TEST_F(MajorCapitalFlowsTest, NothingIsHandedOutWithoutLinkGoodsDaysOrOwner)
{
    CGoods* goods = GetGoodsTable()->GetGoods(1600000, TRUE);
    CMajorCapitalFlows flows(&owner, 10);
    FlowListener listener;
    listener.flows = &flows;
    // No connection to the data server.
    EXPECT_FALSE(flows.RequestData(1600000, &listener));
    EXPECT_EQ(0, goods->m_arrData.GetSize());

    testkit::QuoteServer server;
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(requesttest::ConnectDSNetwork(server.Port()));
    // A goods the table does not know is not created.
    EXPECT_FALSE(flows.RequestData(1600123, &listener));
    EXPECT_EQ(nullptr, GetGoodsTable()->GetGoods(1600123, FALSE));
    CMajorCapitalFlows none(&owner, 0);
    EXPECT_FALSE(none.RequestData(1600000, &listener));
    EXPECT_EQ(0, goods->m_arrData.GetSize());

    // Asked: the series is held and listened to.
    ASSERT_TRUE(flows.RequestData(1600000, &listener));
    ASSERT_NE(nullptr, flows.m_pData);
    EXPECT_EQ(1, goods->m_arrData.GetSize());
    auto* series = static_cast<CNewDayData*>(flows.m_pData);
    series->m_arrFDay.Add(Bar(20261215, 3e4, 2e4, 1e4, 1.5e4));
    series->m_nTotalCount = 1;
    // Another series is not the one asked for; once the owner's window is gone nothing is
    // handed out.
    CData* other = goods->GetData(DATA_TYPE_DAY_BARS, 0, 0, 1);
    EXPECT_FALSE(flows.GetData(other));
    other->Release();
    EXPECT_TRUE(flows.GetData(series));
    DestroyWindow(owner.Detach());
    EXPECT_FALSE(flows.GetData(series));
    server.Stop();
    info.m_fileDay.SetPath("");
}

// End to end: the synthetic market's day bars through the test server; the second request for
// the same goods is answered at once; a new trading day asks again.
TEST_F(MajorCapitalFlowsTest, FlowsOfTheMarketAndASecondRequestAnsweredAtOnce)
{
    testkit::Market market(5, 20261216);
    DWORD id = 0;
    id = requesttest::FirstGoods(
        market, [](const testkit::MarketGoods& g)
        { return g.cls == testkit::GoodsClass::AShare && !g.suspended && !g.st; });
    ASSERT_NE(0u, id);
    m_clock.SetUnixMs(testkit::Market::UnixMsAt(20261216, 160000));
    info.m_nCurDate = 20261216;
    // The bars are saved after each reply; a series made again loads them from there.
    info.m_fileDay.SetPath(GetL2DataPath() + "Day.dat");

    testkit::QuoteServer server;
    testkit::SeriesService service(server, market);
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(requesttest::ConnectDSNetwork(server.Port()));
    auto barRequests = [&]
    {
        int n = 0;
        for (const testkit::QuotePacket& p : server.Received())
            n += p.packetId == 26801 && !(p.flags & wqc::kHeadFlagCancel);
        return n;
    };

    CGoods* goods = GetGoodsTable()->GetGoods(id, TRUE);
    goods->m_cMarket = static_cast<signed char>(id / 1000000);
    goods->m_dwCode = id % 1000000;
    CMajorCapitalFlows flows(&owner, 10);
    FlowListener listener;
    listener.flows = &flows;
    ASSERT_TRUE(flows.RequestData(id, &listener));
    ASSERT_TRUE(wqc::PumpUntil([&] { return flows.m_arrFlows.GetSize() == 10; }));
    EXPECT_TRUE(listener.filled);
    EXPECT_EQ(1, barRequests());

    const std::vector<testkit::DayBar> bars = market.DayBars(id);
    ASSERT_GE(bars.size(), 10u);
    for (int k = 0; k < 10; ++k)
    {
        const testkit::DayBar& b = bars[bars.size() - 10 + k];
        const double buy = double(b.buyAmount[2]) + double(b.buyAmount[3]);
        const double sell = double(b.sellAmount[2]) + double(b.sellAmount[3]);
        EXPECT_EQ(b.date, flows.m_arrFlows[k].m_dwDate);
        // Amounts travel as XInt32: 24 significant bits.
        EXPECT_NEAR((buy - sell) / 10000, flows.m_arrFlows[k].m_dNetInflow,
                    (buy + sell) / 10000 * 1e-6 + 1e-9);
    }

    // The same goods again: told at once, nothing sent.
    const int updates = listener.updates;
    ASSERT_TRUE(flows.RequestData(id, &listener));
    EXPECT_EQ(updates + 1, listener.updates);
    EXPECT_TRUE(listener.filled);
    EXPECT_EQ(10, flows.m_arrFlows.GetSize());
    for (int i = 0; i < 5; ++i)
        wqc::PumpEvents();
    EXPECT_EQ(1, barRequests());

    // The next trading day: the bars are not current any more, even for the same goods.
    info.m_nCurDate = 20261217;
    ASSERT_TRUE(flows.RequestData(id, &listener));
    ASSERT_TRUE(wqc::PumpUntil([&] { return barRequests() == 2; }));
    server.Stop();
    info.m_fileDay.SetPath("");
}
