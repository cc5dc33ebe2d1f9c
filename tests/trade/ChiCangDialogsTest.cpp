// The simulated trade dialogs offscreen: the entry's clamps and fee, its refusals that keep it
// open (also a record the disk would not take), the limit of 15 held stocks, the sell that
// starts with the held shares and the selling-phase pick; the tip after a trade with its
// offer of a plan or its own close; and the history's combo, side filters and cell texts.
#include "tests/core/CoreTestSupport.h"

#include "core/base/ShellServices.h"
#include "core/base/SkinPack.h"
#include "core/base/SystemInfo.h"
#include "core/base/User.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqframe/Page.h"
#include "shell/app/ShellMessages.h"
#include "shell/keyboard/KeyBoardData.h"
#include "shell/skin/StandardSkins.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/TestSupport.h"
#include "tests/trade/TradeDialogTestSupport.h"
#include "trade/DataUserTrade.h"
#include "trade/dialogs/ChiCangTradeDlg.h"
#include "ui/dialogs/DlgTxt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace chicangdialogstest
{

// Drives the trade dialogs without a user: a modal answerer is called for each dialog DoModal
// opens, and there the test types text, sends commands and reads the controls back. The fixture
// prepares the goods, a fixed trading date, a main window that records page requests and the
// process-wide trade store. Tests seed that store directly through Trade, run a dialog, then
// compare its result, the recorded message texts and dialog ids, and the stored trades. Message
// boxes raised by a click inside the entry come back through the same answerer while the entry's
// own callback is still running, so their order can be checked.
constexpr int kToday = 20261216;
// The first of seventeen consecutive goods made in SetUp, 600000 to 600016, which gives the limit
// test fifteen other stocks to hold.
constexpr DWORD kStock = 600000;
// The number alone puts nothing in a selling phase. A test first has to store a buy and then a
// smaller sell, such as 1200 bought and 200 sold, which leaves 1000 held.
constexpr DWORD kSellPhase = 600100;
constexpr INT_PTR kLeftOpen = 77;

// Constructing a CWinApp registers it as the program's application object, so code that asks MFC
// for the main window gets the m_pMainWnd set in SetUp.
class ChiCangTestApp : public CWinApp
{
};

// The main window: counts what is posted to it.
class ChiCangMainWnd : public CWnd
{
public:
    // Page name and parameters of each request, in order of arrival. Both are copies, so they stay
    // valid after the message has been handled.
    std::vector<std::pair<CString, PageParamMap>> pages;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PELVAR_GOTOPAGE)
        {
            // The sender gives up the heap-allocated map with the message, and the unique_ptr
            // frees it on return. A null lParam is accepted and recorded as an empty map.
            std::unique_ptr<PageParamMap> pParams(reinterpret_cast<PageParamMap*>(lParam));
            pages.emplace_back(reinterpret_cast<const char*>(wParam),
                               pParams ? *pParams : PageParamMap());
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

std::string ItemText(HWND hDlg, int nID)
{
    // Starts zeroed, so a control that does not exist reads as an empty string. Text over 255
    // bytes is cut.
    char sz[256] = {};
    ::GetDlgItemText(hDlg, nID, sz, sizeof(sz));
    return sz;
}

bool Shown(HWND hDlg, int nID)
{
    // Reads the control's own style bit. IsWindowVisible would also ask for visible parents, and
    // so would depend on how the dialog itself is shown.
    return (::GetWindowLong(::GetDlgItem(hDlg, nID), GWL_STYLE) & WS_VISIBLE) != 0;
}

class ChiCangDialogsTest : public coretest::ProgramFolderTest
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        // The date is process-wide state, so the old value is kept here and put back at the end of
        // TearDown.
        m_nSavedDate = CSystemInfo::GetInstance().m_nCurDate;
        CSystemInfo::GetInstance().m_nCurDate = kToday;
        CUser::GetInstance().SetUser("", "", "");
        for (DWORD dwID = kStock; dwID <= kStock + 16; ++dwID)
            AddGoods(dwID, "股票", 10500);
        // Prices are held in thousandths: 12340 is 12.34, and the 10500 of the other goods is
        // 10.50.
        AddGoods(kSellPhase, "出货股", 12340);
        ASSERT_TRUE(m_main.CreateEx(0, AfxRegisterWndClass(0), "main", WS_POPUP, 0, 0, 100, 100,
                                    nullptr, nullptr));
        m_theApp.m_pMainWnd = &m_main;
        // Trade, TradeCount and the dialogs work on this one process-wide object, so it has to
        // exist before a test body runs. TearDown deletes it, and the next test starts with a new
        // one.
        ASSERT_NE(CDataUserTrade::CreateInstance(), nullptr);
    }
    void TearDown() override
    {
        // Only tests that called UseTemplate have a skin to undo. The colours and fonts are loaded
        // again after the skin is restored, so that they come from the restored one.
        if (m_bSkinned)
        {
            RemoveStandardSkins();
            SkinPack::RemoveUnpacked();
            m_skin.Restore();
            LoadSkinColors();
            LoadSkinFonts();
        }
        CDataUserTrade::DeleteInstance();
        // The application's pointer is cleared before the window is destroyed, so nothing can
        // reach a dead main window through it.
        m_theApp.m_pMainWnd = nullptr;
        m_main.DestroyWindow();
        DestroyGoodsTable();
        CSystemInfo::GetInstance().m_nCurDate = m_nSavedDate;
    }
    // Being an ASSERT in a helper, a failure here leaves only this function. The caller goes on,
    // with the test marked as failed.
    static void AddGoods(DWORD dwID, const char* pszName, int nLast)
    {
        CGoods* pGoods = GetGoodsTable()->GetGoods(dwID, TRUE);
        ASSERT_NE(pGoods, nullptr);
        std::strncpy(pGoods->m_szName, pszName, sizeof(pGoods->m_szName));
        pGoods->m_nLast = nLast;
    }
    // Puts a trade straight into the store, past the checks of the entry dialog. bySide is 1 for a
    // buy and 2 for a sell. The default date lies before kToday, so a trade entered through the
    // dialog is the later one.
    static void Trade(DWORD dwID, BYTE bySide, int nShares, int nDate = 20261201,
                      double dPrice = 10.0)
    {
        CUserTradeData trade;
        trade.m_dwGoodsID = dwID;
        trade.m_nDate = nDate;
        trade.m_bySide = bySide;
        trade.m_nQuantity = nShares;
        trade.m_dPrice = dPrice;
        ASSERT_TRUE(CDataUserTrade::GetInstance()->AddTrade(dwID, trade));
    }
    void UseTemplate(const char* pszTemplate)
    {
        // Set before the template is loaded, so TearDown also cleans up after a load that failed
        // halfway.
        m_bSkinned = true;
        tradetestsupport::UseBuiltTemplate(m_app.path(), m_skin, pszTemplate);
    }
    static void Shot(HWND hWnd, const std::string& name)
    {
        tradetestsupport::ShotDialog(hWnd, name);
    }
    // Moves the test clock first and pumps the messages afterwards. Timers that fell due through
    // the step get to run before this returns.
    void Advance(int nMs)
    {
        m_clock.Advance(nMs);
        pelvar::ProcessPendingEvents();
    }
    static int TradeCount(DWORD dwID)
    {
        std::vector<CUserTradeData> trades;
        return CDataUserTrade::GetInstance()->GetTrades(dwID, trades);
    }

    testsupport::ProgramSkin m_skin;
    bool m_bSkinned = false;
    ChiCangTestApp m_theApp;
    ChiCangMainWnd m_main;
    int m_nSavedDate = 0;
    // The texts of the message boxes shown, in order.
    std::vector<std::string> messages;
    // Ids of the modal dialogs in the order they opened. An id is added before the dialog is
    // driven, so the entry comes ahead of a tip that its OK click raises.
    std::vector<UINT> dialogs;

    // Answers the message boxes (recording their texts) and the limit tip; the entry dialog
    // itself is driven by the function given.
    pelvar::ModalAnswerer Answerer(std::function<INT_PTR(HWND)> entry)
    {
        // The entry function is captured by copy and may be a temporary at the call. The fixture
        // is captured by pointer, so the answerer must not outlive the test.
        return [this, entry](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            dialogs.push_back(r.id);
            if (r.id == CDlgTxt::IDD)
            {
                // The box pads its text with blanks in front.
                const std::string text = ItemText(r.hwnd, CDlgTxt::IDC_TEXT);
                // For a text that is empty or all blanks find_first_not_of gives npos. The min
                // turns that into the text's length, so substr yields an empty string and does not
                // throw.
                messages.push_back(text.substr(std::min(text.size(), text.find_first_not_of(' '))));
            }
            // Whatever is not the entry is answered with OK, so a nested message box or limit tip
            // closes at once and the click that raised it can finish.
            result = r.id == CChiCangTradeDlg::IDD ? entry(r.hwnd) : IDOK;
            return true;
        };
    }
};

// Each edit is handled while its text is being set, so the clamped values can be read straight
// after. The fee is 0.15 percent of the amount after clamping: 600 becomes 500.00, and 500.00 x
// 100 = 50000 gives 75.000. Both limits are inclusive, and a value that is within them keeps the
// form in which it was typed, so "500" does not become "500.00". With no shares or a zero price
// the fee shows "--".
TEST_F(ChiCangDialogsTest, TheEntryClampsWhatIsTypedAndShowsTheFee)
{
    struct Case
    {
        const char* price;
        const char* shares;
        const char* priceAfter;
        const char* sharesAfter;
        const char* fee;
        const char* message;
    } cases[] = {
        {"10.00", "1000", "10.00", "1000", "15.000", nullptr},
        {"600", "100", "500.00", "100", "75.000", "价格最大不能超过500元。"},
        {"500", "100", "500", "100", "75.000", nullptr},
        {"10", "20000000", "10", "10000000", "150000.000", "股数最大不能超过1000万股。"},
        {"10.00", "", "10.00", "", "--", nullptr},
        {"0", "100", "0", "100", "--", nullptr},
    };
    CChiCangTradeDlg dialog;
    dialog.m_nGoodsID = kStock;
    pelvar::ScopedModalAnswerer answerer(Answerer(
        [&](HWND hDlg)
        {
            // All cases run in one open dialog, so every case starts from the texts the one before
            // left. The shares are set while the old price still stands.
            for (const Case& c : cases)
            {
                SCOPED_TRACE(std::string(c.price) + " x " + c.shares);
                // Emptied for each case, so the comparison below also shows that a clamp raises
                // its message exactly once.
                messages.clear();
                ::SetDlgItemText(hDlg, CChiCangTradeDlg::IDC_SHARES, c.shares);
                ::SetDlgItemText(hDlg, CChiCangTradeDlg::IDC_PRICE, c.price);
                EXPECT_EQ(ItemText(hDlg, CChiCangTradeDlg::IDC_PRICE), c.priceAfter);
                EXPECT_EQ(ItemText(hDlg, CChiCangTradeDlg::IDC_SHARES), c.sharesAfter);
                EXPECT_EQ(ItemText(hDlg, CChiCangTradeDlg::IDC_FEE), c.fee);
                if (c.message)
                    EXPECT_EQ(messages, std::vector<std::string>{c.message});
                else
                    EXPECT_TRUE(messages.empty());
            }
            return static_cast<INT_PTR>(IDCANCEL);
        }));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Cancelling stores nothing, although valid values had been typed.
    EXPECT_EQ(TradeCount(kStock), 0);
}

// With only the goods given, the dialog opens as a buy. The last price of 10500 thousandths fills
// both the current price and the price to edit as "10.50", and the date is the trading date
// kToday, not the computer's.
TEST_F(ChiCangDialogsTest, TheEntryShowsTheGoodsItsPriceAndTheTradingDate)
{
    CChiCangTradeDlg dialog;
    dialog.m_nGoodsID = kStock;
    pelvar::ScopedModalAnswerer answerer(Answerer(
        [&](HWND hDlg)
        {
            EXPECT_EQ(ItemText(hDlg, CChiCangTradeDlg::IDC_GOODS), "600000 股票");
            EXPECT_EQ(ItemText(hDlg, CChiCangTradeDlg::IDC_CUR_PRICE), "10.50");
            EXPECT_EQ(ItemText(hDlg, CChiCangTradeDlg::IDC_PRICE), "10.50");
            EXPECT_EQ(ItemText(hDlg, CChiCangTradeDlg::IDC_DATE), "2026-12-16");
            EXPECT_EQ(ItemText(hDlg, CChiCangTradeDlg::IDC_DATE_LABEL), "买入日期");
            char szTitle[64] = {};
            ::GetWindowText(hDlg, szTitle, sizeof(szTitle));
            EXPECT_STREQ(szTitle, "买入股票");
            EXPECT_FALSE(Shown(hDlg, CChiCangTradeDlg::IDC_WARNING));
            // The stock was given by the opener, so the box for picking another one stays hidden.
            EXPECT_FALSE(dialog.GetInputBox().m_edit.GetStyle() & WS_VISIBLE);
            return static_cast<INT_PTR>(IDCANCEL);
        }));
    dialog.DoModal();
}

// Each case opens a fresh dialog and must raise exactly one message. The sell is refused because
// no trade of kStock is stored, so no shares are held. The selling-phase case has valid values, so
// the phase is the only ground for refusing it.
TEST_F(ChiCangDialogsTest, OkRefusesBadEntriesAndStaysOpen)
{
    Trade(kSellPhase, 1, 1200);
    Trade(kSellPhase, 2, 200, 20261202);
    struct Case
    {
        DWORD goods;
        BYTE side;
        const char* price;
        const char* shares;
        const char* message;
    } cases[] = {
        {kStock, 1, "0", "100", "请输入合理的价格。"},
        {kStock, 1, "10.00", "", "请输入合理的股数。"},
        {kStock, 2, "10.00", "100", "可卖出股数不足"},
        // Given by the opener, a stock in its selling phase is not probed: OK refuses it.
        {kSellPhase, 1, "10.00", "100", "出货期间不允许买入"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        messages.clear();
        CChiCangTradeDlg dialog;
        dialog.m_nGoodsID = c.goods;
        dialog.m_nTradeType = c.side;
        bool bStillOpen = false;
        pelvar::ScopedModalAnswerer answerer(Answerer(
            [&](HWND hDlg)
            {
                EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(hDlg, IDOK)));
                ::SetDlgItemText(hDlg, CChiCangTradeDlg::IDC_PRICE, c.price);
                ::SetDlgItemText(hDlg, CChiCangTradeDlg::IDC_SHARES, c.shares);
                ::SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                // Looked at before the callback returns, as the IDCANCEL returned next ends the
                // dialog in any case.
                bStillOpen = ::IsWindow(hDlg) && ::GetDlgItem(hDlg, IDOK) != nullptr;
                return static_cast<INT_PTR>(IDCANCEL);
            }));
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        EXPECT_TRUE(bStillOpen);
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
    }
    EXPECT_EQ(TradeCount(kStock), 0);
    // The two trades seeded at the start are still the only ones; the refused buy added none.
    EXPECT_EQ(TradeCount(kSellPhase), 2);
}

TEST_F(ChiCangDialogsTest, ASaveTheDiskRefusesIsToldAndTheDialogStaysOpen)
{
    CChiCangTradeDlg dialog;
    // The price is never typed in this test. The entry has filled it with 10.50, so the shares are
    // all that is needed for a valid buy.
    dialog.m_nGoodsID = kStock;
    pelvar::ScopedModalAnswerer answerer(Answerer(
        [&](HWND hDlg)
        {
            ::SetDlgItemText(hDlg, CChiCangTradeDlg::IDC_SHARES, "100");
            // The limit holds until the callback returns, so it covers the save made by the OK
            // click but not the count read after DoModal. Ok is checked because without a working
            // limit the save would go through.
            testsupport::FileSizeLimit limit(8);
            EXPECT_TRUE(limit.Ok());
            ::SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
            return static_cast<INT_PTR>(IDCANCEL);
        }));
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(messages, std::vector<std::string>{"交易记录保存失败，请稍后再试。"});
    // The failed trade must not remain in memory either, or the user's next try would store it
    // twice.
    EXPECT_EQ(TradeCount(kStock), 0);
}

// Holds 600001 to 600015, fifteen stocks. Buying 600000 would open a sixteenth position and raises
// the limit tip, while 600003 is already held and its second buy goes through.
TEST_F(ChiCangDialogsTest, FifteenHeldStocksRefuseASixteenthButTakeMoreOfOne)
{
    for (DWORD dwID = kStock + 1; dwID <= kStock + 15; ++dwID)
        Trade(dwID, 1, 100);
    for (DWORD dwGoods : {kStock, kStock + 3})
    {
        dialogs.clear();
        CChiCangTradeDlg dialog;
        dialog.m_nGoodsID = dwGoods;
        pelvar::ScopedModalAnswerer answerer(Answerer(
            [&](HWND hDlg)
            {
                ::SetDlgItemText(hDlg, CChiCangTradeDlg::IDC_SHARES, "300");
                ::SendMessage(hDlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
                // Not a button: only a dialog that stayed open is ended, as cancelled.
                return static_cast<INT_PTR>(kLeftOpen);
            }));
        const INT_PTR nResult = dialog.DoModal();
        if (dwGoods == kStock)
        {
            EXPECT_EQ(nResult, IDCANCEL);
            // The exact list shows that the refusal comes as the limit tip and not as a message
            // box, and that it opens after the entry.
            EXPECT_EQ(dialogs, (std::vector<UINT>{CChiCangTradeDlg::IDD, CChiCangMaxTipDlg::IDD}));
            EXPECT_EQ(TradeCount(kStock), 0);
        }
        else
        {
            EXPECT_EQ(nResult, IDOK);
            EXPECT_EQ(dialog.m_bBuyTrade, 1);
            EXPECT_EQ(dialogs, (std::vector<UINT>{CChiCangTradeDlg::IDD}));
            // The seeded buy and the one just entered: adding to a held stock makes a second
            // record and does not change the first.
            EXPECT_EQ(TradeCount(kStock + 3), 2);
        }
    }
}

// Nothing is typed: the held 1200 shares, the last price and the trading date are the entry's own
// starting values, and accepting them must store a sell of the whole holding.
TEST_F(ChiCangDialogsTest, ASellStartsWithTheHeldSharesAndIsSaved)
{
    Trade(kStock, 1, 1200);
    CChiCangTradeDlg dialog;
    dialog.m_nGoodsID = kStock;
    dialog.m_nTradeType = 2;
    pelvar::ScopedModalAnswerer answerer(Answerer(
        [&](HWND hDlg)
        {
            EXPECT_EQ(ItemText(hDlg, CChiCangTradeDlg::IDC_SHARES), "1200");
            EXPECT_EQ(ItemText(hDlg, CChiCangTradeDlg::IDC_DATE_LABEL), "卖出日期");
            // A button id as the result stands for pressing that button, so the entry's OK
            // handling runs and saves the trade.
            return static_cast<INT_PTR>(IDOK);
        }));
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_bBuyTrade, 0);
    std::vector<CUserTradeData> trades;
    ASSERT_EQ(CDataUserTrade::GetInstance()->GetTrades(kStock, trades), 2);
    // Index 0 is the seeded buy of 20261201, index 1 the sell made by the dialog on kToday.
    EXPECT_EQ(trades[1].m_bySide, 2);
    EXPECT_EQ(trades[1].m_nQuantity, 1200);
    EXPECT_EQ(trades[1].m_nDate, kToday);
    EXPECT_DOUBLE_EQ(trades[1].m_dPrice, 10.5);
}

// Opened without a goods, the dialog lets the user pick one. Picking a stock in its selling phase
// locks the price, the shares and OK and puts the warning in place of the current price; picking
// another stock has to undo all of that.
TEST_F(ChiCangDialogsTest, ASellingPhasePickDisablesTheEntryAndAnotherPickEnablesIt)
{
    Trade(kSellPhase, 1, 1200);
    Trade(kSellPhase, 2, 200, 20261202);
    CChiCangTradeDlg dialog;
    auto pick = [](HWND hDlg, DWORD dwGoods)
    {
        // Goes to the dialog as a bare pointer in the message, so it must be on the heap. Nothing
        // here frees it.
        auto* pPick = new InputResult_t;
        pPick->nType = 3;
        pPick->dwGoodsID = dwGoods;
        ::SendMessage(hDlg, WM_PELVAR_KEYBOARDPICK, reinterpret_cast<WPARAM>(pPick), 0);
    };
    pelvar::ScopedModalAnswerer answerer(Answerer(
        [&](HWND hDlg)
        {
            EXPECT_TRUE(dialog.GetInputBox().m_edit.GetStyle() & WS_VISIBLE);
            pick(hDlg, kSellPhase);
            EXPECT_EQ(dialog.m_nGoodsID, kSellPhase);
            // The picked stock reads name first, then number, the reverse of the order in
            // IDC_GOODS. It must appear both as the cue and as the box's text.
            EXPECT_EQ(dialog.GetInputBox().m_edit.m_strCue, "出货股 600100");
            CString strShown;
            dialog.GetInputBox().m_edit.GetWindowText(strShown);
            EXPECT_EQ(strShown, "出货股 600100");
            CRect rcEdit;
            dialog.GetInputBox().m_edit.GetWindowRect(&rcEdit);
            // Only guards against a collapsed edit control; the exact size is left open.
            EXPECT_GT(rcEdit.Width(), 60);
            EXPECT_GT(rcEdit.Height(), 8);
            for (int nID :
                 {int(CChiCangTradeDlg::IDC_PRICE), int(CChiCangTradeDlg::IDC_SHARES), IDOK})
                EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(hDlg, nID))) << nID;
            EXPECT_TRUE(Shown(hDlg, CChiCangTradeDlg::IDC_WARNING));
            EXPECT_TRUE(Shown(hDlg, CChiCangTradeDlg::IDC_DETAIL));
            EXPECT_FALSE(Shown(hDlg, CChiCangTradeDlg::IDC_CUR_PRICE));

            pick(hDlg, kStock);
            for (int nID :
                 {int(CChiCangTradeDlg::IDC_PRICE), int(CChiCangTradeDlg::IDC_SHARES), IDOK})
                EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(hDlg, nID))) << nID;
            EXPECT_FALSE(Shown(hDlg, CChiCangTradeDlg::IDC_WARNING));
            EXPECT_TRUE(Shown(hDlg, CChiCangTradeDlg::IDC_CUR_PRICE));
            // The price comes once from the quotes after the pick, then stays the user's.
            CValueDataManager& values = CValueDataManager::GetInstance();
            // Quote notices follow the pick. If the earlier stock stayed registered, its quotes
            // would still reach a dialog that now shows another one.
            EXPECT_FALSE(values.IsRegistered(kSellPhase, &dialog));
            EXPECT_TRUE(values.IsRegistered(kStock, &dialog));
            ::SetDlgItemText(hDlg, CChiCangTradeDlg::IDC_PRICE, "");
            // The price was emptied just before, so the text that appears can only come from this
            // quote: 11000 thousandths is "11.00". The notice is delivered by a direct call,
            // without waiting for the quotes to send one.
            GetGoodsTable()->GetGoods(kStock, FALSE)->m_nLast = 11000;
            dialog.OnValueDataChanged(kStock);
            EXPECT_EQ(ItemText(hDlg, CChiCangTradeDlg::IDC_PRICE), "11.00");
            EXPECT_EQ(ItemText(hDlg, CChiCangTradeDlg::IDC_CUR_PRICE), "11.00");
            // Taking the price ends the registration, so later quotes cannot overwrite what the
            // user types.
            EXPECT_FALSE(values.IsRegistered(kStock, &dialog));
            return static_cast<INT_PTR>(IDCANCEL);
        }));
    dialog.DoModal();
}

// The test stores no plan for kStock, so whether one is offered depends on the side alone. The
// sell runs first and must close by itself without asking for a page; the buy is answered with the
// plan button and must open the chart page.
TEST_F(ChiCangDialogsTest, TheTipAfterATradeOffersAPlanOnlyAfterABuyWithoutOne)
{
    Trade(kStock, 1, 100);
    for (int bBuy : {0, 1})
    {
        SCOPED_TRACE(bBuy);
        m_main.pages.clear();
        CChiCangBuyTipDlg tip;
        // The side and the goods have to be set before DoModal, as the texts and the size of the
        // tip depend on them.
        tip.SetTradeInfo(bBuy, kStock);
        EXPECT_EQ(tip.OffersPlan(), bBuy);
        bool bAnswered = false;
        pelvar::ScopedModalAnswerer answerer(
            [&](const pelvar::ModalRequest& r, INT_PTR& result)
            {
                EXPECT_EQ(r.id, static_cast<UINT>(CChiCangBuyTipDlg::IDD));
                bAnswered = true;
                EXPECT_EQ(ItemText(r.hwnd, CChiCangBuyTipDlg::IDC_GOODS), "股票 600000");
                EXPECT_EQ(ItemText(r.hwnd, CChiCangBuyTipDlg::IDC_RESULT),
                          bBuy ? "买入成功！" : "卖出成功！");
                CRect rcClient;
                ::GetClientRect(r.hwnd, &rcClient);
                RECT rcButton{};
                ::GetWindowRect(::GetDlgItem(r.hwnd, CChiCangBuyTipDlg::IDC_MAKE_PLAN), &rcButton);
                // GetWindowRect gives screen coordinates, so the corner is converted before it is
                // compared with the client area's bottom edge. The control exists in both cases;
                // without an offer the tip is just too short to show it.
                POINT ptButton{rcButton.left, rcButton.top};
                ::ScreenToClient(r.hwnd, &ptButton);
                // The buttons lie inside the client area only when a plan is offered.
                EXPECT_EQ(ptButton.y < rcClient.bottom, bBuy == 1);
                if (bBuy)
                {
                    ::SendMessage(r.hwnd, WM_COMMAND,
                                  MAKEWPARAM(CChiCangBuyTipDlg::IDC_MAKE_PLAN, BN_CLICKED), 0);
                    // Not a button id, so it cannot press anything. The IDOK seen after DoModal
                    // comes from the click.
                    result = -5;
                    return true;
                }
                // Without an offer it goes by itself after 1.5 s.
                Advance(1499);
                EXPECT_TRUE(::IsWindow(r.hwnd));
                // Together with the step before this makes 1501 ms, just past the limit, while at
                // 1499 ms the tip still had to be there.
                Advance(2);
                result = -5;
                return true;
            });
        const INT_PTR nResult = tip.DoModal();
        EXPECT_TRUE(bAnswered);
        // A posted page request arrives only when messages are pumped. Without this the buy would
        // find no page, and the empty list after the sell would prove nothing.
        pelvar::ProcessPendingEvents();
        if (bBuy)
        {
            EXPECT_EQ(nResult, IDOK);
            ASSERT_EQ(m_main.pages.size(), 1u);
            EXPECT_EQ(m_main.pages[0].first, "page_chart");
            EXPECT_EQ(m_main.pages[0].second, (PageParamMap{{"goodsid", "600000"},
                                                            {"KLineFromTradePlan", "1"},
                                                            {"SetTradePlan", "1"}}));
        }
        else
        {
            EXPECT_EQ(nResult, IDCANCEL);
            EXPECT_TRUE(m_main.pages.empty());
        }
    }
}

// Four trades on four days fix the row order: row 0 is the goods unknown to the table, row 1 the
// sell of 600001, row 2 its buy and row 3 the buy of 600000. Their prices are chosen so that each
// amount takes a different form.
TEST_F(ChiCangDialogsTest, TheHistoryListsByStockAndSideWithItsTexts)
{
    Trade(kStock, 1, 1000, 20261201, 9.99999);
    Trade(kStock + 1, 1, 1000, 20261202, 12.3456);
    Trade(kStock + 1, 2, 1000, 20261203, 123.4567);
    Trade(7777777, 1, 100, 20261204);
    CChiCangTradeHistory dialog;
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            const HWND hCombo = ::GetDlgItem(r.hwnd, CChiCangTradeHistory::IDC_STOCKS);
            std::vector<std::string> entries;
            const int nCount = static_cast<int>(::SendMessage(hCombo, CB_GETCOUNT, 0, 0));
            for (int i = 0; i < nCount; ++i)
            {
                char sz[64] = {};
                ::SendMessage(hCombo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(sz));
                entries.push_back(sz);
            }
            // The unknown goods 7777777 gets no entry of its own, and 600001 appears once although
            // it has two trades.
            EXPECT_EQ(entries,
                      (std::vector<std::string>{"所有股票", "股票  600000", "股票  600001"}));
            // Newest first; a goods the table lacks keeps its row with empty cells.
            EXPECT_EQ(dialog.GetRows().size(), 4u);
            EXPECT_EQ(dialog.GetGrid().m_nRowCount, 4);
            EXPECT_EQ(dialog.CellText(0, 0), "");
            // The day carries no leading zero here.
            EXPECT_EQ(dialog.CellText(1, 2), "2026-12-3");
            EXPECT_EQ(dialog.CellText(1, 3), "卖出");
            // 123.4567 x 1000 = 123456.7 is shown in units of ten thousand and rounded to two
            // decimals.
            EXPECT_EQ(dialog.CellText(1, 6), "12.35万");
            // 12.3456 x 1000 = 12345.6 is cut to whole units, not rounded to 12346. The fee beside
            // it is still worked out from the full amount: 12345.6 x 0.0015 = 18.5184, shown as
            // 18.518.
            EXPECT_EQ(dialog.CellText(2, 6), "12345");
            EXPECT_EQ(dialog.CellText(2, 7), "18.518");
            // 9.99999 x 1000 stays just below ten thousand and keeps its two decimals.
            EXPECT_EQ(dialog.CellText(3, 6), "9999.99");
            EXPECT_EQ(dialog.CellText(3, 1), "600000");
            EXPECT_EQ(dialog.CellText(3, 5), "1000");

            auto click = [&](int nID)
            { ::SendMessage(r.hwnd, WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), 0); };
            // Both sides are listed at first, and each click switches its side off or on. Sells
            // off leaves the three buys, buys off as well leaves nothing, and sells on again
            // brings back the single sell.
            click(CChiCangTradeHistory::IDC_SELL);
            EXPECT_EQ(dialog.GetRows().size(), 3u);
            click(CChiCangTradeHistory::IDC_BUY);
            EXPECT_TRUE(dialog.GetRows().empty());
            EXPECT_EQ(dialog.GetGrid().m_nRowCount, 0);
            click(CChiCangTradeHistory::IDC_SELL);
            EXPECT_EQ(dialog.GetRows().size(), 1u);
            for (const CUserTradeData& row : dialog.GetRows())
                EXPECT_EQ(row.m_bySide, 2);
            // One stock: the first has no sells.
            ::SendMessage(hCombo, CB_SETCURSEL, 1, 0);
            ::SendMessage(r.hwnd, WM_COMMAND,
                          MAKEWPARAM(CChiCangTradeHistory::IDC_STOCKS, CBN_SELCHANGE),
                          reinterpret_cast<LPARAM>(hCombo));
            // Setting the selection by message does not notify the dialog, hence the CBN_SELCHANGE
            // sent by hand. The side filter outlives the change of stock: only sells are on, and
            // 600000 has just a buy, which the next click brings back.
            EXPECT_TRUE(dialog.GetRows().empty());
            click(CChiCangTradeHistory::IDC_BUY);
            EXPECT_EQ(dialog.GetRows().size(), 1u);
            result = IDCANCEL;
            return true;
        });
    dialog.DoModal();
}

// Makes a picture of each dialog in each of the three templates and compares nothing. The trades
// give the history rows of both sides and put kSellPhase into its selling phase for the pick.
TEST_F(ChiCangDialogsTest, ScreenshotsInEachTemplate)
{
    Trade(kStock, 1, 1000, 20261201, 10.2);
    Trade(kStock + 1, 1, 1000, 20261202, 12.3456);
    Trade(kStock + 1, 2, 1000, 20261203, 123.4567);
    Trade(kSellPhase, 1, 1200);
    Trade(kSellPhase, 2, 200, 20261204);
    // The dialogs' texts are drawn in the skin's own fonts.
    for (const char* pszTemplate : {"blue", "black", "white"})
    {
        // Has to come before the dialogs of this round are created, so that they are built with
        // the template's fonts and colours.
        UseTemplate(pszTemplate);
        const std::string suffix = std::string("-") + pszTemplate + ".png";
        // The answerer holds this by reference, so each block below must set it before its
        // DoModal; otherwise its picture would be saved under the previous dialog's name.
        std::string name;
        pelvar::ScopedModalAnswerer answerer(
            [&](const pelvar::ModalRequest& r, INT_PTR& result)
            {
                // The plain entry and the pick share one dialog id, so the name tells them apart.
                // The pick is sent before the picture is taken, which then shows the warning and
                // the locked fields.
                if (r.id == CChiCangTradeDlg::IDD && name == "chicang-pick")
                {
                    auto* pPick = new InputResult_t;
                    pPick->dwGoodsID = kSellPhase;
                    ::SendMessage(r.hwnd, WM_PELVAR_KEYBOARDPICK, reinterpret_cast<WPARAM>(pPick),
                                  0);
                }
                Shot(r.hwnd, name + suffix);
                result = IDCANCEL;
                return true;
            });
        {
            name = "chicang-entry";
            CChiCangTradeDlg dialog;
            dialog.m_nGoodsID = kStock;
            dialog.DoModal();
        }
        {
            name = "chicang-pick";
            CChiCangTradeDlg dialog;
            dialog.DoModal();
        }
        {
            name = "chicang-history";
            CChiCangTradeHistory dialog;
            dialog.DoModal();
        }
        {
            name = "chicang-buytip";
            CChiCangBuyTipDlg tip;
            tip.SetTradeInfo(1, kStock);
            tip.DoModal();
        }
        {
            name = "chicang-selltip";
            CChiCangBuyTipDlg tip;
            tip.SetTradeInfo(0, kStock);
            tip.DoModal();
        }
        {
            name = "chicang-max";
            CChiCangMaxTipDlg tip;
            tip.DoModal();
        }
        {
            name = "chicang-phases";
            CChiCangBuySellTipDlg tip;
            tip.SetStockName("出货股");
            tip.DoModal();
        }
    }
}

} // namespace chicangdialogstest
