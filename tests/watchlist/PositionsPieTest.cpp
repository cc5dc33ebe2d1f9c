// The pie chart control (slices refused, regrouping into five and "其它", the pie square, hit
// tests), the positions pie block (by stock and by industry, the hover tip, the shared tip set
// after the block goes) and the positions strip (its guest notice and its two buttons' places).
#include "core/base/ShellServices.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqframe/ResourceManager.h"
#include "tests/quotes/QuotesTestSupport.h"
#include "tests/watchlist/PositionsTestSupport.h"
#include "ui/popups/DlgFloatTip.h"
#include "ui/popups/FloatTipSet.h"
#include "watchlist/positions/BlockChiCangSplitter.h"
#include "watchlist/positions/BlockPie.h"
#include "watchlist/positions/PieChartWnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Gdiplus::ARGB;

// Keeps the slices' own order, so comparing with a list checks the sorting as well as the names.
std::vector<std::string> PieNames(const CPieChartWnd& pie)
{
    std::vector<std::string> names;
    for (const TPieSlice* p : pie.GetSlices())
        names.push_back(p->m_strName.GetString());
    return names;
}

// A host window for the control.
class PieHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        ASSERT_TRUE(m_host.CreateEx(0, nullptr, "pie", WS_POPUP | WS_VISIBLE, 0, 0, 200, 200,
                                    nullptr, nullptr));
        // The host window has to exist before the control is attached to it; 1 is the result for
        // success.
        ASSERT_EQ(m_pie.Attach(&m_host), 1);
    }
    void TearDown() override { m_host.DestroyWindow(); }

    CWnd m_host;
    CPieChartWnd m_pie;
};

TEST_F(PieHostTest, AddSliceRefusesEmptyOrTakenNamesAndValuesNotAboveZero)
{
    ASSERT_NE(m_pie.AddSlice("甲", "甲", 0, 10), nullptr);
    // An empty name, a taken name, zero and a negative value. Each refusal must also leave the
    // count at 1 and the total at 10.
    const struct
    {
        const char* name;
        double value;
    } refused[] = {{"", 5}, {"甲", 5}, {"乙", 0}, {"丙", -3}};
    for (const auto& c : refused)
    {
        EXPECT_EQ(m_pie.AddSlice(c.name, c.name, 0, c.value), nullptr) << c.name << c.value;
        EXPECT_EQ(m_pie.GetSliceCount(), 1);
        EXPECT_DOUBLE_EQ(m_pie.GetTotal(), 10);
    }
    ASSERT_NE(m_pie.AddSlice("乙", "乙", 0, 30), nullptr);
    // Fractions and angles follow each add.
    const auto slices = m_pie.GetSlices();
    // 10 of 40 is 0.25, a sweep of 90 degrees, so the second slice starts at 90 and takes the
    // remaining 270.
    EXPECT_FLOAT_EQ(slices[0]->m_fFraction, 0.25f);
    EXPECT_FLOAT_EQ(slices[1]->m_fSweep, 270.0f);
    EXPECT_FLOAT_EQ(slices[1]->m_fStart, 90.0f);
    // Darker and lighter colours of the one given, channel by channel.
    EXPECT_EQ(CPieChartWnd::Darken(Gdiplus::Color::MakeARGB(255, 255, 100, 0), 120),
              Gdiplus::Color::MakeARGB(255, 135, 52, 0));
    // Each channel moves 10/255 of its way to 255: 0 becomes 10, 100 gains 155 * 10 / 255 = 6.08
    // and ends at 106, and 255 stays. Darkening by 120 scales by 135/255 instead, so 100 becomes
    // 52.9, cut to 52.
    EXPECT_EQ(CPieChartWnd::Lighten(Gdiplus::Color::MakeARGB(255, 255, 0, 100), 10),
              Gdiplus::Color::MakeARGB(255, 255, 10, 106));
}

TEST_F(PieHostTest, RegroupKeepsFiveAndMergesTheRestIntoOther)
{
    // Added out of order on purpose, so that the result shows the sort from large to small. The
    // total is 280.
    for (int v : {30, 10, 70, 50, 20, 60, 40})
    {
        CString s;
        s.Format("s%d", v);
        ASSERT_NE(m_pie.AddSlice(s, s, 0, v), nullptr);
    }
    m_pie.Regroup(0);
    EXPECT_EQ(PieNames(m_pie),
              (std::vector<std::string>{"s70", "s60", "s50", "s40", "s30", "其它"}));
    const TPieSlice* pRest = m_pie.GetSlices().back();
    // The merged slice is worth 20 + 10 = 30. Its details keep one line for each slice it took in,
    // larger first, with shares of the whole pie: 20 / 280 is 7.14 and 10 / 280 is 3.57 percent.
    EXPECT_DOUBLE_EQ(pRest->m_dValue, 30);
    EXPECT_EQ(std::string(pRest->m_strDetails.GetString()), "s20 7.14％\r\ns10 3.57％");
    // The angles must be worked out again after the merge and still close the circle; the
    // tolerance is for float rounding.
    float fSweeps = 0;
    for (const TPieSlice* p : m_pie.GetSlices())
        fSweeps += p->m_fSweep;
    EXPECT_NEAR(fSweeps, 360.0f, 0.01f);

    // Six slices stay six under their own names.
    CPieChartWnd six;
    for (int v : {10, 60, 20, 50, 30, 40})
    {
        CString s;
        s.Format("t%d", v);
        six.AddSlice(s, s, 0, v);
    }
    // Regrouping still sorts here, but merging a single slice would only hide its name, so merging
    // begins at seven. This pie is never attached to a window, which regrouping and colouring do
    // not need.
    six.Regroup(0);
    EXPECT_EQ(PieNames(six), (std::vector<std::string>{"t60", "t50", "t40", "t30", "t20", "t10"}));
    // Colours go by place in the list, so they are assigned after the sort: the first belongs to
    // t60 and the sixth to t10.
    six.AssignColours();
    EXPECT_EQ(six.GetSlices()[0]->m_clrBase, Gdiplus::Color::MakeARGB(255, 0, 131, 175));
    EXPECT_EQ(six.GetSlices()[5]->m_clrBase, Gdiplus::Color::MakeARGB(255, 207, 201, 81));
}

TEST_F(PieHostTest, ThePieSquareAndItsHitTests)
{
    m_pie.SetRect(RECT{20, 30, 120, 130});
    m_pie.SetSizeRatios(0.38f, 0.9f);
    // The square is relative to the control, without its offset of (20, 30). A height of 100 at
    // 0.9 gives a side of 90, which leaves (100 - 90) / 2 = 5 on each side.
    const RECT sq = m_pie.GetPieSquare();
    EXPECT_EQ(sq.left, 5);
    EXPECT_EQ(sq.top, 5);
    EXPECT_EQ(sq.right - sq.left, 90);
    // Out-of-range ratios fall back to the defaults: 0.7 of the height.
    m_pie.SetSizeRatios(0, 1.5f);
    EXPECT_EQ(m_pie.GetPieSquare().right - m_pie.GetPieSquare().left, 70);
    // The hit points below count on the 90 pixel square, with its centre at (50, 50) and a radius
    // of 45.
    m_pie.SetSizeRatios(0.38f, 0.9f);

    // Empty: nothing is hit anywhere.
    EXPECT_EQ(m_pie.HitTest(CPoint(50, 50)), nullptr);
    // One quarter from 0° clockwise (screen y down), the rest after it.
    TPieSlice* pQuarter = m_pie.AddSlice("q", "q", 0, 1);
    TPieSlice* pRest = m_pie.AddSlice("r", "r", 0, 3);
    EXPECT_EQ(m_pie.HitTest(CPoint(70, 70)), pQuarter); // lower right of the centre (50, 50)
    // 20 left of and 20 above the centre is 225 degrees clockwise, inside the second slice's range
    // of 90 to 360.
    EXPECT_EQ(m_pie.HitTest(CPoint(30, 30)), pRest);
    // This point and the next lie outside the circle of radius 45: (2, 2) is about 68 from the
    // centre and (99, 50) is 49.
    EXPECT_EQ(m_pie.HitTest(CPoint(2, 2)), nullptr);
    EXPECT_EQ(m_pie.HitTest(CPoint(99, 50)), nullptr);

    // Drawn: the slices' colours inside, nothing outside the pie.
    m_pie.AssignColours();
    CClientDC dc(&m_host);
    CRect rc(0, 0, 200, 200);
    // The white ground is painted first, so a pixel of another colour must come from the pie.
    dc.FillSolidRect(&rc, RGB(255, 255, 255));
    m_pie.Draw(&dc);
    // Window pixels need the control's offset added. (60, 55) in the control is right of and below
    // the centre, so it falls in the quarter slice.
    const COLORREF clrInQuarter = pelvar::GetWindowPixel(m_host.GetSafeHwnd(), 20 + 60, 30 + 55);
    EXPECT_NE(clrInQuarter, RGB(255, 255, 255));
    EXPECT_EQ(pelvar::GetWindowPixel(m_host.GetSafeHwnd(), 20 + 2, 30 + 2), RGB(255, 255, 255));
}

// ---- The pie block -------------------------------------------------------------------------

class PositionsPieBlockTest : public quotestest::GridFixture
{
protected:
    PositionsPieBlockTest() : GridFixture(420, 260) {}

    void SetUp() override
    {
        GridFixture::SetUp();
        // The store is made after the base fixture is up and before any block, because the pie
        // reads its holdings from it.
        ASSERT_NE(positionstest::MakeGuestStore(), nullptr);
    }
    void TearDown() override
    {
        // The block goes before the store it reads and before the base fixture takes down the page
        // it sits on. Deleting null is harmless for tests that made no block or have already
        // deleted it.
        delete m_pPie;
        m_pPie = nullptr;
        CDataUserTrade::DeleteInstance();
        GridFixture::TearDown();
    }
    // Builds the block in working order: the context before creation, then the size, then the
    // type. A null type leaves the block's default. The fixture holds one block at a time, so a
    // test must delete the old one before calling this again.
    CBlockPie* MakePie(const char* pszType)
    {
        m_pPie = new CBlockPie(&m_page, nullptr);
        m_pPie->m_pContext = &m_context;
        EXPECT_TRUE(m_pPie->CreateBlock(&m_page, 1001));
        m_pPie->SetRect(CRect(0, 0, 420, 260));
        m_pPie->SetVisible(TRUE);
        if (pszType)
            m_pPie->SetParamers({{"pietype", pszType}});
        // Lets queued messages run, so the caller gets a block that has settled.
        pelvar::ProcessPendingEvents();
        return m_pPie;
    }
    // n stocks held for 1000, 2000, ... yuan, stock i in industry i % nIndustries.
    void Hold(int n, int nIndustries = 0)
    {
        for (int i = 0; i < n; ++i)
        {
            const DWORD id = 600000 + static_cast<DWORD>(i);
            CString strName;
            strName.Format("股%d", i + 1);
            // Industry numbers start at 1 and 0 stands for none. With 8 industries, stock i = 7
            // gets number 8.
            const short nIndustry = nIndustries ? static_cast<short>(1 + i % nIndustries) : 0;
            positionstest::MakeStock(id, strName, 10, 10, nIndustry);
            // 100 more shares for each stock at a price of 10 make the amounts differ, so the
            // order of the slices is certain.
            positionstest::Trade(id, 1, 10, 100 * (i + 1));
        }
        // The same numbers 1 to nIndustries as given to the stocks above, so that each one used
        // has a name.
        for (int k = 1; k <= nIndustries; ++k)
        {
            CString strName;
            strName.Format("行业%d", k);
            positionstest::MakeIndustry(static_cast<short>(k), strName);
        }
    }

    CBlockPie* m_pPie = nullptr;
};

TEST_F(PositionsPieBlockTest, ByStockFiveSixOrFiveAndOthersLast)
{
    // The cost of the first n stocks held, buy fees included.
    auto costOfFirst = [](int n)
    {
        std::vector<CChiCangData> holdings;
        EXPECT_TRUE(CDataUserTrade::GetInstance()->GetHoldings(holdings));
        double d = 0;
        // Stock numbers rise with the amount held, so the first n are also the n smallest. Their
        // cost is read from the store and not taken as 1000, 2000 and so on, because the buy fees
        // are part of it.
        for (const CChiCangData& h : holdings)
            if (h.m_dwGoodsID < 600000u + static_cast<DWORD>(n))
                d += h.m_dCostPrice * h.m_nShares;
        return d;
    };
    // The cases stand around the limit: five and six stocks keep their own names, and seven is the
    // first count that merges, leaving five names and one slice for the remaining two.
    const struct
    {
        int held;
        std::vector<std::string> names;
        int rest; // the smallest holdings in "其他股票"
    } cases[] = {
        {5, {"股5", "股4", "股3", "股2", "股1"}, 0},
        {6, {"股6", "股5", "股4", "股3", "股2", "股1"}, 0},
        {7, {"股7", "股6", "股5", "股4", "股3", "其他股票"}, 2},
    };
    for (const auto& c : cases)
    {
        // Each case needs a fresh store, or the stocks of the case before would be added to.
        ASSERT_NE(positionstest::MakeGuestStore(), nullptr);
        Hold(c.held);
        CBlockPie* pPie = MakePie("0");
        EXPECT_EQ(PieNames(pPie->GetPie()), c.names) << c.held;
        if (c.rest > 0)
        {
            // For seven stocks this is the cost of 股1 and 股2, 3000 yuan plus their fees.
            EXPECT_NEAR(pPie->GetPie().GetSlices().back()->m_dValue, costOfFirst(c.rest), 1e-6);
            // The others take the palette colour after the single stocks'.
            EXPECT_EQ(pPie->GetPie().GetSlices().back()->m_clrBase, CPieChartWnd::PaletteColour(5));
        }
        // The block is deleted before the next round replaces the store and MakePie overwrites the
        // pointer.
        delete m_pPie;
        m_pPie = nullptr;
    }
}

TEST_F(PositionsPieBlockTest, ByIndustryFiveAndOtherAndTheTabsSwitch)
{
    // One stock to each of eight industries, so industry 8 holds the largest amount and the three
    // smallest fall into the last slice.
    Hold(8, 8);
    CBlockPie* pPie = MakePie("1");
    EXPECT_EQ(pPie->GetPieType(), 1);
    const auto names = PieNames(pPie->GetPie());
    ASSERT_EQ(names.size(), 6u);
    EXPECT_EQ(names[0], "行业8");
    EXPECT_EQ(names[5], "其它");
    std::vector<CChiCangData> holdings;
    ASSERT_TRUE(CDataUserTrade::GetInstance()->GetHoldings(holdings));
    ASSERT_EQ(holdings.size(), 8u);
    // Relies on the store listing the holdings in the order they were bought, which puts the three
    // smallest first.
    const double dThreeSmallest = holdings[0].m_dCostPrice * holdings[0].m_nShares +
                                  holdings[1].m_dCostPrice * holdings[1].m_nShares +
                                  holdings[2].m_dCostPrice * holdings[2].m_nShares;
    EXPECT_NEAR(pPie->GetPie().GetSlices()[5]->m_dValue, dThreeSmallest, 1e-6);

    // The stock tab: by stock, its tab selected.
    const RECT rcTab = pPie->GetStockTab().GetRect();
    // The click goes to the middle of the tab as move, press and release. SendMessage returns
    // after each is handled, so the type can be checked at once.
    const CPoint pt((rcTab.left + rcTab.right) / 2, (rcTab.top + rcTab.bottom) / 2);
    pPie->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
    pPie->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    pPie->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
    EXPECT_EQ(pPie->GetPieType(), 0);
    EXPECT_TRUE(pPie->GetStockTab().IsSelected());
    EXPECT_FALSE(pPie->GetIndustryTab().IsSelected());
    // The merged slice has a different name by stock than by industry, so this also shows that the
    // pie was built again.
    EXPECT_EQ(PieNames(pPie->GetPie())[5], "其他股票");

    // No store: an empty pie, the caption still drawn.
    CDataUserTrade::DeleteInstance();
    // The block takes its holdings anew on this message; with the store gone it must drop the old
    // slices and not keep showing them.
    pPie->DoMessage(3180, 0, 0);
    EXPECT_EQ(pPie->GetPie().GetSliceCount(), 0);
}

TEST_F(PositionsPieBlockTest, RestingOnASliceShowsItsCostAndShare)
{
    // From 10000 yuan on, the cost is given in 万: 123456.78 / 10000 rounds to 12.35. The second
    // case, 9999.5, stays just below and is shown in 元. The share comes in as a fraction, so 0.25
    // reads 25.00%.
    EXPECT_EQ(std::string(CBlockPie::TipText(123456.78, 0.25).GetString()),
              "持仓成本：12.35万元\r\n占比：25.00%");
    EXPECT_EQ(std::string(CBlockPie::TipText(9999.5, 1).GetString()),
              "持仓成本：9999.50元\r\n占比：100.00%");

    positionstest::MakeStock(600000, "甲股份", 10, 10);
    // 123300 yuan and the buy fee: 12.35万.
    positionstest::Trade(600000, 1, 123.3, 1000);
    CBlockPie* pPie = MakePie("0");
    ASSERT_EQ(pPie->GetPie().GetSliceCount(), 1);
    const RECT rcPie = pPie->GetPieRect();
    // A few pixels off the centre, to be clearly inside the slice. The only holding fills the
    // whole circle.
    const CPoint pt((rcPie.left + rcPie.right) / 2 + 5, (rcPie.top + rcPie.bottom) / 2 + 5);
    pPie->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(pt.x, pt.y));
    // The hover message is sent directly, so the test does not have to wait for the mouse to rest.
    pPie->SendMessage(WM_MOUSEHOVER, 0, MAKELPARAM(pt.x, pt.y));
    ASSERT_NE(CFloatTipSet::Instance, nullptr);
    // A tip is found by its owner and a key, which for the pie is the name of the slice.
    CDlgFloatTip* pTip = CFloatTipSet::Instance->Find(pPie, "甲股份", nullptr);
    ASSERT_NE(pTip, nullptr);
    EXPECT_EQ(std::string(pTip->GetTitle().GetString()), "甲股份");
    EXPECT_EQ(std::string(pTip->GetContent().GetString()), "持仓成本：12.35万元\r\n占比：100.00%");
    EXPECT_EQ(pTip->GetArrowCode(), 130);
    // The first rest shows it: the cursor does not have to move and rest again.
    EXPECT_TRUE(pTip->IsWindowVisible());

    // The block goes; the tip set stays, without its bubbles, for the others.
    CWnd other;
    ASSERT_TRUE(other.CreateEx(0, nullptr, "other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    const RECT rcOther{0, 0, 5, 5};
    // A tip of another owner, which must outlive the pie block.
    CFloatTipSet::ShowTip(CFloatTipSet::Instance, &other, "t", "c", &rcOther, 130,
                          CFloatTipSet::KIND_TITLED, "k");
    delete m_pPie;
    m_pPie = nullptr;
    ASSERT_NE(CFloatTipSet::Instance, nullptr);
    EXPECT_NE(CFloatTipSet::Instance->Find(&other, "k", nullptr), nullptr);
    // One tip is left: the block took its own with it and did not touch the other window's.
    EXPECT_EQ(CFloatTipSet::Instance->GetCount(), 1);
    // The tip is removed before its owner window is destroyed, since the set lives on after this
    // test.
    CFloatTipSet::RemoveOwner(CFloatTipSet::Instance, &other);
    other.DestroyWindow();
}

// ---- The strip -----------------------------------------------------------------------------

TEST_F(PositionsPieBlockTest, TheStripPlacesItsButtonsAndTellsAGuest)
{
    // The layout has to be on disk before the strip is given the file's name below.
    testsupport::WriteFileBytes(
        m_dir.path() / "Config" / "strip.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><window>"
        "<button><param id=\"btnaddchicang\" message=\"44\" data=\"1\" pos=\"0,0\" "
        "size=\"64,22\"/></button>"
        "<button><param id=\"btnchicangjx\" message=\"45\" pos=\"0,2\" size=\"50,20\"/>"
        "</button></window>");
    // The guest account is set before the strip is created, so the strip starts out with a guest.
    CUser::GetInstance().SetUser("X_guest", "", "");
    CBlockChiCangSplitter strip(&m_page, nullptr);
    strip.m_pContext = &m_context;
    ASSERT_TRUE(strip.CreateBlock(&m_page, 1002));
    strip.SetParamers({{"window", "strip.xml"}});
    strip.SetVisible(TRUE);
    // An even and an odd width. For 301 the half is cut to 150, so the buttons start at 118 and
    // 192; for 400 they start at 168 and 242.
    for (int nWidth : {400, 301})
    {
        strip.SetRect(CRect(0, 0, nWidth, 26));
        const RECT rcAdd = strip.GetWindowUI().FindControl("btnaddchicang")->GetRect();
        const RECT rcJx = strip.GetWindowUI().FindControl("btnchicangjx")->GetRect();
        // The x in the layout file is not what places the button: it is centred, half of its 64
        // pixels on each side of the middle.
        EXPECT_EQ(rcAdd.left, nWidth / 2 - 32) << nWidth;
        EXPECT_EQ(rcAdd.top, 0);
        EXPECT_EQ(rcAdd.right - rcAdd.left, 64);
        // The second button stands 10 pixels after the right edge of the first, while its top of 2
        // is the one in the file.
        EXPECT_EQ(rcJx.left, nWidth / 2 + 32 + 10) << nWidth;
        EXPECT_EQ(rcJx.top, 2);
        EXPECT_EQ(rcJx.right - rcJx.left, 50);
    }
    // A guest sees the notice before and after the login; an account does not.
    EXPECT_FALSE(strip.IsRegisteredUser());
    strip.OnAfterLogin(1);
    EXPECT_FALSE(strip.IsRegisteredUser());
    // Repaints the strip and looks for the notice among the texts drawn. Recording must start
    // before the repaint, and UpdateWindow paints at once, so the calls are there to be taken on
    // the next line.
    auto drawnNotice = [&strip]()
    {
        pelvar::StartDrawRecording(strip.GetSafeHwnd());
        strip.Invalidate(FALSE);
        strip.UpdateWindow();
        bool bFound = false;
        for (const pelvar::DrawCall& call : pelvar::TakeDrawRecording(strip.GetSafeHwnd()))
            bFound = bFound || call.text == CBlockChiCangSplitter::GuestNotice();
        pelvar::StopDrawRecording(strip.GetSafeHwnd());
        return bFound;
    };
    EXPECT_TRUE(drawnNotice());
    // Changing the user alone does not alter the strip: it keeps its own answer and renews it only
    // in OnAfterLogin, so the notice is still drawn here.
    CUser::GetInstance().SetUser("trader01", "t", "");
    EXPECT_TRUE(drawnNotice()); // until the login event
    strip.OnAfterLogin(1);
    EXPECT_TRUE(strip.IsRegisteredUser());
    EXPECT_FALSE(drawnNotice());
}

} // namespace
