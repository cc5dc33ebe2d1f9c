// The five-level bid/ask panel: its geometry and volume bars on the recording DC, the suspended
// mark, and which value updates repaint it. Driven by messages on Qt's offscreen platform.
#include "core/goods/Goods.h"
#include "core/diagnosis/TingPaiManager.h"
#include "core/quotes/ValueDataManager.h"
#include "quotes/panels/BlockMmp_X2.h"
#include "tests/quotes/panels/PanelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace blockmmptest
{

constexpr DWORD kStock = 600000;
constexpr int kPreClose = 10000;
constexpr int kWidth = 300;
constexpr int kHeight = 264;

class BlockMmpTest : public paneltest::PanelFixture
{
protected:
    void TearDown() override
    {
        delete m_pPanel;
        m_pPanel = nullptr;
        CTingPaiManager::DeleteInstance();
        PanelFixture::TearDown();
    }
    // The stock with its book: ask k at 10.00 + k * 0.01 (k = 1 ... 10), bid k at 10.00 -
    // (k - 1) * 0.01, the volumes given best level first.
    CGoods* Book(const std::vector<INT64>& asks, const std::vector<INT64>& bids)
    {
        CGoods* p = Goods(kStock);
        p->m_nPreClose = kPreClose;
        p->m_nLast = kPreClose;
        for (int k = 0; k < 10; ++k)
        {
            // Slots 0-9 hold ask 10 ... ask 1, slots 10-19 bid 1 ... bid 10.
            p->m_pnPrice[9 - k] = kPreClose + (k + 1) * 10;
            p->m_pnPrice[10 + k] = kPreClose - k * 10;
            p->m_pxVolume[9 - k] = k < static_cast<int>(asks.size()) ? asks[k] : 0;
            p->m_pxVolume[10 + k] = k < static_cast<int>(bids.size()) ? bids[k] : 0;
        }
        return p;
    }
    CBlockMmp_X2* Make(int nWidth = kWidth)
    {
        m_pPanel = Place(new CBlockMmp_X2(&m_page), CRect(0, 0, nWidth, kHeight));
        m_pPanel->SetGoods(kStock);
        pelvar::StartDrawRecording(m_pPanel->GetSafeHwnd());
        return m_pPanel;
    }
    // The panel's geometry as the tests expect it.
    struct Geometry
    {
        int L, R, v, X, valueRight, D, middle, h, aHeight;
    };
    Geometry Expected(int nWidth = kWidth) const
    {
        Geometry g{};
        const CSize a = GetDigitFontSize("normalint");
        const int left = 3, right = nWidth - 3;
        g.L = left + 12;
        g.R = right - 12;
        g.v = (g.R - g.L) * 3 / 10;
        g.X = left + g.v + 6 * a.cx;
        g.valueRight = g.X + 1 + g.v;
        g.D = g.R - (g.valueRight + 12);
        g.middle = kHeight / 2;
        g.h = kHeight / 12;
        g.aHeight = a.cy;
        return g;
    }
    // The bars: fills that end at R.
    std::vector<pelvar::DrawCall> Bars(const std::vector<pelvar::DrawCall>& calls) const
    {
        std::vector<pelvar::DrawCall> out;
        for (const pelvar::DrawCall& c : Only(calls, "FillRect"))
            if (c.rect.right == Expected().R && c.rect.left > Expected().valueRight)
                out.push_back(c);
        return out;
    }

    CBlockMmp_X2* m_pPanel = nullptr;
};

TEST_F(BlockMmpTest, BarsCompareEachLevelWithTheLargestVolumeOfTheBook)
{
    // Ask 1 has the largest volume of the book; ask 3 none; bid 1 a single share; bid 2 sits
    // at the previous close, bid 3 below it. The largest of the twenty volumes counts even
    // where it is not shown: ask 7.
    Book({400, 300, 0, 200, 100, 0, 800}, {1, 400, 600, 200, 100});
    Make();
    const Geometry g = Expected();
    ASSERT_GT(g.D, 0);
    const std::vector<pelvar::DrawCall> bars = Bars(Paint(m_pPanel));

    struct
    {
        INT64 volume;
        COLORREF color;
        int top; // the row's top
    } expected[] = {
        // Sell 5 ... sell 1 (items 1, 3, 5, 7, 9): all priced above the previous close, so in
        // the rise colour although they are sell levels; sell 3 has no bar.
        {100, GetSkinColor("rise"), 0 + g.h / 2 + 0 * g.h},
        {200, GetSkinColor("rise"), 0 + g.h / 2 + 1 * g.h},
        {300, GetSkinColor("rise"), 0 + g.h / 2 + 3 * g.h},
        {400, GetSkinColor("rise"), 0 + g.h / 2 + 4 * g.h},
        // Buy 1 ... buy 5: at the close, then below it.
        {1, GetSkinColor("equal"), g.middle + 2 * (g.h / 2) + 0 * g.h},
        {400, GetSkinColor("fall"), g.middle + 2 * (g.h / 2) + 1 * g.h},
        {600, GetSkinColor("fall"), g.middle + 2 * (g.h / 2) + 2 * g.h},
        {200, GetSkinColor("fall"), g.middle + 2 * (g.h / 2) + 3 * g.h},
        {100, GetSkinColor("fall"), g.middle + 2 * (g.h / 2) + 4 * g.h},
    };
    ASSERT_EQ(bars.size(), std::size(expected));
    for (size_t i = 0; i < bars.size(); ++i)
    {
        const INT64 nLength = std::max<INT64>(1, INT64(g.D) * expected[i].volume / 800);
        EXPECT_EQ(bars[i].rect.left, g.R - nLength) << i;
        EXPECT_EQ(bars[i].color, expected[i].color) << i;
        EXPECT_EQ(bars[i].rect.top, expected[i].top + g.aHeight / 3) << i;
        EXPECT_EQ(bars[i].rect.bottom, expected[i].top + g.aHeight - g.aHeight / 3) << i;
    }
    EXPECT_EQ(g.R - bars[4].rect.left, 1); // one share is still a pixel

    // The largest volume shown has the full length.
    Book({800}, {});
    const std::vector<pelvar::DrawCall> full = Bars(Paint(m_pPanel));
    ASSERT_EQ(full.size(), 1u);
    EXPECT_EQ(full[0].rect.left, g.R - g.D);
}

// Volumes of ten million shares: D x volume passes 32 bits.
TEST_F(BlockMmpTest, LargeVolumesKeepTheirProportions)
{
    Book({30000000, 60000000}, {});
    Make();
    const Geometry g = Expected();
    const std::vector<pelvar::DrawCall> bars = Bars(Paint(m_pPanel));
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].rect.left, g.R - g.D);     // sell 2
    EXPECT_EQ(bars[1].rect.left, g.R - g.D / 2); // sell 1
}

TEST_F(BlockMmpTest, LabelsAndPricesInTheirColumns)
{
    Book({100}, {100});
    Make();
    const Geometry g = Expected();
    const std::vector<pelvar::DrawCall> calls = Paint(m_pPanel);
    for (const char* psz : {"卖⑤", "卖①", "当前价", "买①", "买⑤"})
    {
        EXPECT_TRUE(HasText(calls, psz)) << psz;
    }
    for (const pelvar::DrawCall& c : Only(calls, "DrawText"))
    {
        if (c.text == "卖①")
        {
            EXPECT_EQ(c.rect.left, g.L);
            EXPECT_EQ(c.rect.right, g.X);
            EXPECT_EQ(c.color, GetSkinColor("valueexplain"));
        }
    }
}

TEST_F(BlockMmpTest, ASuspendedGoodsShowsTheMarkAndNoPrice)
{
    CSystemInfo& info = CSystemInfo::GetInstance();
    info.m_nValueDate = 20251215;
    info.m_nCurDate = 20251215;
    info.m_nCurTime = 100000;
    const std::string doc = R"({"root": [{"data": [{"S": "600000", "B": "202512120930"}]}]})";
    ASSERT_TRUE(
        CTingPaiManager::GetInstance().ParseReply(doc.c_str(), static_cast<int>(doc.size())));
    ASSERT_TRUE(CTingPaiManager::GetInstance().IsSuspended(static_cast<int>(kStock)));
    CGoods* p = Book({}, {});
    p->m_nLast = 12340;
    Make();
    const Geometry g = Expected();
    const int nTop = g.middle - g.aHeight / 2;
    const std::vector<pelvar::DrawCall> calls = Paint(m_pPanel);
    bool bMark = false;
    for (const pelvar::DrawCall& c : Only(calls, "DrawText"))
    {
        if (c.rect.top != nTop)
            continue;
        // The current price's row holds its label and the mark, nothing else.
        EXPECT_TRUE(c.text == "当前价" || c.text == "停牌") << c.text;
        if (c.text == "停牌")
        {
            bMark = true;
            EXPECT_EQ(c.rect.left, g.L + g.v);
            EXPECT_EQ(c.rect.right, g.X + g.v);
            EXPECT_EQ(c.color, GetSkinColor("rise"));
        }
    }
    EXPECT_TRUE(bMark);

    // The same goods trading again shows its price.
    CTingPaiManager::DeleteInstance();
    const std::vector<pelvar::DrawCall> trading = Paint(m_pPanel);
    EXPECT_FALSE(HasText(trading, "停牌"));
    int nPriceTexts = 0;
    for (const pelvar::DrawCall& c : Only(trading, "DrawText"))
        nPriceTexts += c.rect.top == nTop && c.text != "当前价";
    EXPECT_GT(nPriceTexts, 0);
}

// The pictures behind the two halves sit on the third level of each side: a mark of a direction
// there would read as that level's move, the same on every goods at every moment.
TEST_F(BlockMmpTest, TheHalvesPicturesShowNoMarkOverTheThirdLevels)
{
    Book({100}, {100});
    // Too narrow for texts and bars: what is left is the background and the halves' pictures.
    m_pPanel = Place(new CBlockMmp_X2(&m_page), CRect(0, 0, 30, kHeight));
    m_pPanel->SetGoods(kStock);
    Paint(m_pPanel);
    const HWND hWnd = m_pPanel->GetSafeHwnd();
    int nMarked = 0;
    for (int nCentre : {kHeight / 4, kHeight * 3 / 4})
        for (int y = nCentre - 10; y <= nCentre + 10; ++y)
        {
            // Left of the body (3 pixels wide) only the background shows on the row.
            const COLORREF clrBack = pelvar::GetWindowPixel(hWnd, 1, y);
            for (int x = 3; x < 27; ++x)
                nMarked += pelvar::GetWindowPixel(hWnd, x, y) != clrBack;
        }
    EXPECT_EQ(nMarked, 0);
}

TEST_F(BlockMmpTest, ANarrowBodyShowsTheBackgroundOnly)
{
    Book({100}, {100});
    // The view's background and the two double lines across the body: no bar.
    auto expectNoBars = [](const std::vector<pelvar::DrawCall>& calls, int nWidth)
    {
        for (const pelvar::DrawCall& c : Only(calls, "FillRect"))
        {
            const bool bLine = c.rect.bottom - c.rect.top == 1;
            EXPECT_TRUE(bLine || (c.rect.left == 0 && c.rect.top == 0)) << nWidth;
        }
    };
    auto make = [&](int nWidth)
    {
        delete m_pPanel;
        m_pPanel = Place(new CBlockMmp_X2(&m_page), CRect(0, 0, nWidth, kHeight));
        m_pPanel->SetGoods(kStock);
        pelvar::StartDrawRecording(m_pPanel->GetSafeHwnd());
        return Paint(m_pPanel);
    };
    for (int nWidth : {30, 29, 6})
    {
        const std::vector<pelvar::DrawCall> calls = make(nWidth);
        EXPECT_TRUE(Only(calls, "DrawText").empty()) << nWidth;
        expectNoBars(calls, nWidth);
    }
    // One pixel wider: every label and value, though there is no room for bars.
    ASSERT_LE(Expected(31).D, 0);
    const std::vector<pelvar::DrawCall> wider = make(31);
    for (const char* psz : {"卖⑤", "卖①", "当前价", "买①", "买⑤", "10.01", "10.00"})
    {
        EXPECT_TRUE(HasText(wider, psz)) << psz;
    }
    expectNoBars(wider, 31);
}

TEST_F(BlockMmpTest, OnlyMovedStampsOfItsOwnGoodsRepaint)
{
    CGoods* p = Book({100}, {100});
    CGoods* pOther = Goods(1);
    Make();
    pelvar::ProcessPendingEvents();
    const HWND hWnd = m_pPanel->GetSafeHwnd();
    pelvar::TakeDrawRecording(hWnd);
    EXPECT_TRUE(CValueDataManager::GetInstance().IsRegistered(kStock, m_pPanel));

    // A value update that left the stamps as they were.
    m_pPanel->OnValueDataChanged(kStock);
    EXPECT_TRUE(pelvar::TakeDrawRecording(hWnd).empty());
    // Another goods' update, whatever it changed.
    ++pOther->m_pnUpdateCount[2];
    ++p->m_pnUpdateCount[1]; // the status stamp is not one of the two
    m_pPanel->OnValueDataChanged(1);
    m_pPanel->OnValueDataChanged(kStock);
    EXPECT_TRUE(pelvar::TakeDrawRecording(hWnd).empty());
    // Each of the two stamps repaints at once.
    for (int nSlot : {0, 2})
    {
        ++p->m_pnUpdateCount[nSlot];
        m_pPanel->OnValueDataChanged(kStock);
        EXPECT_FALSE(pelvar::TakeDrawRecording(hWnd).empty()) << nSlot;
    }
    // A hidden panel leaves them alone until it shows.
    m_pPanel->SetVisible(FALSE);
    ++p->m_pnUpdateCount[0];
    m_pPanel->OnValueDataChanged(kStock);
    EXPECT_EQ(m_pPanel->m_pnStamps[0], p->m_pnUpdateCount[0] - 1);
}

TEST_F(BlockMmpTest, OneSubscriptionAtATimeUntilItGoes)
{
    Book({100}, {100});
    Goods(1);
    Make();
    CValueDataManager& service = CValueDataManager::GetInstance();
    EXPECT_TRUE(service.IsRegistered(kStock, m_pPanel));
    EXPECT_EQ(m_pPanel->SetGoods(1), 1);
    EXPECT_FALSE(service.IsRegistered(kStock, m_pPanel));
    EXPECT_TRUE(service.IsRegistered(1, m_pPanel));
    EXPECT_EQ(m_pPanel->SetGoods(1), 1); // the same goods again: taken, nothing changes

    // A new connection starts the service empty; the panel asks again after the login.
    service.Clear();
    m_pPanel->OnAfterLogin(1);
    EXPECT_TRUE(service.IsRegistered(1, m_pPanel));

    const int nEntries = service.GetEntryCount();
    delete m_pPanel;
    m_pPanel = nullptr;
    EXPECT_EQ(service.GetEntryCount(), nEntries - 1);
}

// A goods the table does not know: the labels, no values and no bars.
TEST_F(BlockMmpTest, AGoodsMissingFromTheTableShowsNoValues)
{
    m_pPanel = Place(new CBlockMmp_X2(&m_page), CRect(0, 0, kWidth, kHeight));
    m_pPanel->SetGoods(600001);
    pelvar::StartDrawRecording(m_pPanel->GetSafeHwnd());
    const std::vector<pelvar::DrawCall> calls = Paint(m_pPanel);
    EXPECT_TRUE(HasText(calls, "当前价"));
    EXPECT_EQ(Only(calls, "DrawText").size(), 11u); // the eleven labels
    EXPECT_TRUE(Bars(calls).empty());
}

} // namespace blockmmptest
