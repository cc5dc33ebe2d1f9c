// The watchlist's alarm and note dialogs against the test kit's stock service, and the windows
// of fired alarms: the newest-alarm popup, the list of all alarms and the status pane's mark.
#include "tests/core/cloud/CloudTestSupport.h"

#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/base/User.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "platform/win/kernel/Profile.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "shell/app/ShellSeams.h"
#include "shell/frame/ViewStatus.h"
#include "tests/support/GotoRecorder.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/DlgTxt.h"
#include "ui/dialogs/DlgWarning.h"
#include "ui/dialogs/MessageBox.h"
#include "watchlist/DataZiXuanGu.h"
#include "watchlist/DataZiXuanGuAlarm.h"
#include "watchlist/DataZiXuanGuNote.h"
#include "watchlist/GoodsAlarmManager.h"
#include "watchlist/WatchlistSeam.h"
#include "watchlist/blocks/BlockAlarmTip.h"
#include "watchlist/dialogs/DlgAlarmSetting.h"
#include "watchlist/dialogs/DlgNoteSetting.h"
#include "watchlist/dialogs/DlgZXGAlarm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

using cloudtest::kToken;
using cloudtest::kUid;

// The first two ids cover both price formats: SetUp gives them last prices of 10000 and 4321,
// which the alarm dialog shows as "10.00" and "4.321", so the raw prices count thousandths. The
// stock service knows kStock as "sz000001".
constexpr DWORD kStock = 1000001; // sz000001 at 10.00
constexpr DWORD kFund = 510300;   // three decimals, at 4.321
// A goods whose note is kept without any request to the service.
constexpr DWORD kHongKong = 3000700;
// A block, for which the alarm dialog can be closed with OK although no alarm is kept.
constexpr DWORD kBlock = 2001001;

// Adds nothing to CWinApp; the fixture needs an application object whose m_pMainWnd it can point
// at the recording window.
class AlarmTestApp : public CWinApp
{
};

// Whether a window holds red pixels (the wrong-side colour of a distance label) in its picture.
bool HasRedPixels(HWND hwnd)
{
    CRect rc;
    ::GetClientRect(hwnd, &rc);
    for (int y = 0; y < rc.Height(); ++y)
        for (int x = 0; x < rc.Width(); ++x)
        {
            const COLORREF c = pelvar::GetWindowPixel(hwnd, x, y);
            // The limits take strong red only: RGB(255, 0, 0) counts, while an orange such as
            // RGB(255, 165, 0), white and greys fail on green or blue. One such pixel is enough,
            // so the scan stops there.
            if (GetRValue(c) > 200 && GetGValue(c) < 80 && GetBValue(c) < 80)
                return true;
        }
    return false;
}

// The pixels of a rectangle that stand far from its top-left pixel (the ground): text that
// reads.
int InkAgainstGround(HWND hwnd, const CRect& rc)
{
    // The rectangle must begin on bare background. If its top-left pixel lay on a letter, text and
    // ground would change places and the count would mean the opposite.
    const COLORREF ground = pelvar::GetWindowPixel(hwnd, rc.left, rc.top);
    int nInk = 0;
    for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x)
        {
            const COLORREF c = pelvar::GetWindowPixel(hwnd, x, y);
            // The comparison binds last, so each pixel adds 0 or 1, not its distance. The three
            // channel differences together reach at most 765: white on black counts with 765,
            // while RGB(100, 100, 100) on black gives exactly 300 and does not.
            nInk += std::abs(GetRValue(c) - GetRValue(ground)) +
                        std::abs(GetGValue(c) - GetGValue(ground)) +
                        std::abs(GetBValue(c) - GetBValue(ground)) >
                    300;
        }
    return nInk;
}

CString WindowText(HWND hwnd)
{
    // Texts longer than 255 bytes come back cut. The zeroed buffer makes a window without text, or
    // a failed call, read as an empty string, and the return copies it into a CString before the
    // buffer goes.
    char sz[256] = {};
    ::GetWindowText(hwnd, sz, sizeof(sz));
    return sz;
}

// Each test gets a signed-in user, four priced goods and a main window that records what it is
// sent. The goods table, the alarm manager, the popups, the notice box, the seams and the system
// settings are shared by the whole process, so whatever a test changes there has to be put back in
// TearDown.
class WatchlistAlarmDialogsTest : public cloudtest::CloudTest
{
protected:
    // The order matters: skin, goods, main window, user and date are all in place before the
    // watchlist store is created. A fatal failure here skips the test body, but gtest still runs
    // TearDown, which may then meet a fixture that is only partly set up.
    void SetUp() override
    {
        CloudTest::SetUp();
        pelvar::EnsureGuiApplication();
        // The skin folder of the program: the dialogs take their theme's colours from it.
        std::filesystem::create_directory_symlink(PELVAR_PROGRAM_DIR "Skin", m_app.path() / "Skin");
        // Colours and fonts are loaded after the folder is selected, because a load takes them
        // from the skin selected at that moment. TearDown repeats the pair after Restore, so that
        // the next test does not inherit this skin.
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        LoadSkinColors();
        LoadSkinFonts();
        DestroyGoodsTable();
        SetGoods(kStock, "平安银行", 10000);
        SetGoods(kFund, "沪深基金", 4321);
        SetGoods(kHongKong, "港股名称", 52000);
        SetGoods(kBlock, "板块名称", 1000000);
        // Only these two messages are kept in the record, so the tests can compare their WPARAM
        // lists exactly without sorting out painting and activation. Page changes are read from
        // m_main.gotos instead.
        m_main.filter = testsupport::OnlyMessages({WM_ZXG_RECORDS_CHANGED, WM_GOODS_ALARM});
        ASSERT_TRUE(m_main.CreateEx(0, nullptr, "main", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 700,
                                    nullptr, nullptr));
        // The main window is made known in two ways, as the application's m_pMainWnd and as the
        // shell's frame handle. TearDown clears both before it destroys the window, so that
        // neither is left naming a dead one.
        m_winApp.m_pMainWnd = &m_main;
        SetMainFrameHwnd(m_main.GetSafeHwnd());
        CUser::GetInstance().SetUser(kUid, kToken, "nick");
        // A date written as the number yyyymmdd: 16 December 2026, the same day the tests expect
        // in the notes' date column and in the list of alarms.
        CSystemInfo::GetInstance().m_nValueDate = 20261216;
        ASSERT_NE(CDataZiXuanGu::CreateInstance(), nullptr);
    }
    // Takes things down from the outside in: the alarm windows go before the alarms and goods they
    // show, the main window's two references before the window itself, and the base class last,
    // since the test kit's service and folder belong to it.
    void TearDown() override
    {
        CDlgZXGAlarm::DeleteInstance();
        CDlgZXGAllAlarm::DeleteInstance();
        GoodsAlarmManager::GetInstance().ClearTriggered();
        CDataZiXuanGu::DeleteInstance();
        // The box object can exist without a window, when no notice was shown or it has already
        // gone, so the handle is checked first. A notice left standing would be read by the next
        // test's Notice().
        if (CMessageBox::GetInstance()->GetSafeHwnd())
            CMessageBox::GetInstance()->DestroyWindow();
        m_winApp.m_pMainWnd = nullptr;
        SetMainFrameHwnd(nullptr);
        m_main.DestroyWindow();
        CUser::GetInstance().SetUser("", "", "");
        // DeletingEveryNoteSendsAnEmptyNote switches this on. Left on, it would keep later tests
        // from seeing the questions they wait for.
        CSystemInfo::GetInstance().m_bZXGNoWarn = 0;
        // Drops the functions RegisterWatchlistLibrary put into the seams, for the tests that
        // called it.
        GetShellSeams() = ShellSeams();
        DestroyGoodsTable();
        m_skin.Restore();
        LoadSkinColors();
        LoadSkinFonts();
        CloudTest::TearDown();
    }
    // Adds the goods, or overwrites it when the id is already in the table, so a test may call it
    // again for a new name or price. The previous close equals the last price, which makes the
    // day's change zero.
    static void SetGoods(DWORD id, const char* pszName, int nLast)
    {
        CGoods* pGoods = GetGoodsTable()->GetGoods(id, TRUE);
        // strncpy fills the rest of the field with zeros, so nothing of a longer earlier name
        // remains. A name that fills the whole field would get no closing zero.
        std::strncpy(pGoods->m_szName, pszName, sizeof(pGoods->m_szName));
        pGoods->m_nLast = nLast;
        pGoods->m_nPreClose = nLast;
        // The time as hhmmss, 09:35:00; the alarm list shows it as "09:35".
        pGoods->m_dwTime = 93500;
    }
    // Runs a dialog; drive works on it while it is up, the answer ends it (IDOK and IDCANCEL
    // through the dialog's own button handling). Boxes it opens meanwhile are answered by box.
    INT_PTR Run(CDialog& dialog, UINT nIDD, INT_PTR answer, const std::function<void()>& drive,
                const std::function<INT_PTR(const pelvar::ModalRequest&)>& box = nullptr)
    {
        // The answerer stays in force until DoModal returns and is called for each modal window
        // that comes up. Boxes opened by a click inside drive therefore enter this same lambda
        // again, nested in the call that is still running drive.
        pelvar::ScopedModalAnswerer answerer(
            [&](const pelvar::ModalRequest& request, INT_PTR& result)
            {
                // Both id and handle must match, so a second dialog made from the same template
                // would be treated as a box and not driven.
                if (request.id == nIDD && request.hwnd == dialog.GetSafeHwnd())
                {
                    ::ShowWindow(request.hwnd, SW_SHOW);
                    drive();
                    // Set only after drive has returned: until then the dialog is up and can be
                    // clicked, filled and read.
                    result = answer;
                    return true;
                }
                // Recorded before the box callback is asked, so the callback can tell boxes apart
                // by count: while it answers the first box, m_boxes.size() is already 1.
                m_boxes.push_back(request.id);
                if (request.id == CDlgTxt::IDD)
                {
                    // The box sets its text off by two blanks.
                    CString strText = WindowText(::GetDlgItem(request.hwnd, CDlgTxt::IDC_TEXT));
                    m_boxTexts.push_back(strText.TrimLeft().GetString());
                }
                // Without a callback every box is answered with OK.
                result = box ? box(request) : IDOK;
                return true;
            });
        return dialog.DoModal();
    }
    // Sends the dialog the notification of a click, not the mouse messages. The handler has
    // finished when this returns, but the button itself is not touched: a check box does not
    // change its tick this way, which is why the tests use CheckDlgButton for those.
    static void Click(CWnd& dialog, int nID)
    {
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(dialog.GetSafeHwnd(), nID)));
    }
    static CString Text(CWnd& dialog, int nID)
    {
        CString strText;
        dialog.GetDlgItemText(nID, strText);
        return strText;
    }
    // The distance a label shows, as a number.
    static double Distance(CWnd& dialog, int nID)
    {
        const CString strText = Text(dialog, nID);
        // The label is double-byte text, so the two characters searched for take 4 bytes. In
        // "元（即比现价上涨超过-5.00%）" the number starts right behind them, and atof reads -5.00 and stops
        // at the percent sign. A label without them gives -999, which no expected distance comes
        // near.
        const int nAt = strText.Find("超过");
        return nAt < 0 ? -999 : std::atof(strText.Mid(nAt + 4));
    }
    // Looks the alarm up by goods id alone and returns whether there is one. The argument is reset
    // first, so nothing from an earlier lookup can pass for a stored value.
    static bool AlarmOf(DWORD id, CZXGAlarm& alarm)
    {
        alarm = CZXGAlarm();
        alarm.m_dwGoodsID = id;
        return GetAlarm(alarm, TRUE);
    }
    // A level of 0 leaves its switch off; any positive level switches it on. The assertion ends
    // only this helper, so after a failed save the calling test still runs on.
    static void PutAlarm(DWORD id, float fUp, float fDown)
    {
        CZXGAlarm alarm;
        alarm.m_dwGoodsID = id;
        alarm.m_bPriceUp = fUp > 0;
        alarm.m_fPriceUp = fUp;
        alarm.m_bPriceDown = fDown > 0;
        alarm.m_fPriceDown = fDown;
        ASSERT_TRUE(SetAlarm(alarm));
    }
    // The fading notice's text while it is up; empty when it is not.
    static std::string Notice()
    {
        // The box is a single shared object that can exist without a window; the handle decides
        // whether a notice is up.
        CMessageBox* pBox = CMessageBox::GetInstance();
        return ::IsWindow(pBox->GetSafeHwnd()) ? pBox->GetText().GetString() : "";
    }
    static void CloseNotice()
    {
        if (CMessageBox::GetInstance()->GetSafeHwnd())
            CMessageBox::GetInstance()->DestroyWindow();
    }
    // The condition is never true, so each of the twenty rounds runs to its limit. Uploads and
    // their answers get time to finish this way, which is needed before checking what the service
    // stores and also before claiming that no request was made.
    void Settle()
    {
        for (int i = 0; i < 20; ++i)
            wqc::PumpUntil([] { return false; }, 20);
    }
    // A note that is missing and one stored empty both read as "". A test that must tell them
    // apart also has to count the requests.
    std::string ServiceNote(const std::string& code)
    {
        return m_service.Store().Get(testkit::StockServiceKey(kUid, "notes/" + code)).value_or("");
    }

    // Declared first, so it is constructed before the recording window and destroyed after it.
    AlarmTestApp m_winApp;
    testsupport::GotoRecordingWindow m_main;
    testsupport::ProgramSkin m_skin;
    // The ids of the boxes opened besides the driven dialog, in the order they came up. The list
    // grows over all runs of a test, so a test that counts per run clears it or compares sizes.
    std::vector<UINT> m_boxes;
    // Filled for CDlgTxt boxes only, so its indexes need not match those of m_boxes.
    std::vector<std::string> m_boxTexts;
};

// ---- alarm settings ---------------------------------------------------------------------------

TEST_F(WatchlistAlarmDialogsTest, AlarmDialogProposesLevelsAQuarterPercentAway)
{
    struct Case
    {
        DWORD id;
        const char* price;
        int decimals;
    };
    // One goods with two decimals and one with three: the proposed levels must use the decimals of
    // the price beside them.
    for (const Case& c : {Case{kStock, "10.00", 2}, Case{kFund, "4.321", 3}})
    {
        SCOPED_TRACE(c.price);
        CDlgAlarmSetting dialog;
        dialog.SetGoods(c.id);
        Run(dialog, CDlgAlarmSetting::IDD, IDCANCEL,
            [&]
            {
                EXPECT_EQ(c.price, Text(dialog, CDlgAlarmSetting::IDC_PRICE));
                EXPECT_EQ(GetGoodsTable()->GetGoods(c.id, FALSE)->GetName(),
                          Text(dialog, CDlgAlarmSetting::IDC_NAME));
                const CString strUp = Text(dialog, CDlgAlarmSetting::IDC_EDIT_UP);
                const CString strDown = Text(dialog, CDlgAlarmSetting::IDC_EDIT_DOWN);
                const double dPrice = std::atof(c.price);
                // The tolerance leaves room for rounding to two decimals: 10.00 * 1.0025 is
                // 10.025, and both 10.02 and 10.03 lie within 0.0051 of it.
                EXPECT_NEAR(dPrice * 1.0025, std::atof(strUp), 0.0051);
                EXPECT_NEAR(dPrice * 0.9975, std::atof(strDown), 0.0051);
                // Counts the digits behind the point: "10.03" has length 5 with its point at index
                // 2, and 5 - 2 - 1 = 2.
                EXPECT_EQ(c.decimals, strUp.GetLength() - strUp.Find('.') - 1) << strUp;
                EXPECT_EQ(c.decimals, strDown.GetLength() - strDown.Find('.') - 1) << strDown;
                // The label tells the distance of the rounded level, not of the exact quarter
                // percent. From 10.00, a level of 10.03 is 0.30% away and 10.02 is 0.20%, each
                // 0.05 off, hence the tolerance of 0.06.
                EXPECT_NEAR(0.25, Distance(dialog, CDlgAlarmSetting::IDC_UP_LABEL), 0.06);
                EXPECT_NEAR(0.25, Distance(dialog, CDlgAlarmSetting::IDC_DOWN_LABEL), 0.06);
                // The level is only a proposal: its switch stays off until the user ticks it.
                EXPECT_EQ(BST_UNCHECKED, dialog.IsDlgButtonChecked(CDlgAlarmSetting::IDC_CHECK_UP));
            });
        // Escape saves nothing.
        CZXGAlarm alarm;
        EXPECT_FALSE(AlarmOf(c.id, alarm));
    }
}

TEST_F(WatchlistAlarmDialogsTest, ALevelOnTheWrongSideIsRedAndRefusedWhileTicked)
{
    CDlgAlarmSetting dialog;
    dialog.SetGoods(kStock);
    const INT_PTR nResult = Run(
        dialog, CDlgAlarmSetting::IDD, IDOK,
        [&]
        {
            const HWND hUpLabel =
                ::GetDlgItem(dialog.GetSafeHwnd(), CDlgAlarmSetting::IDC_UP_LABEL);
            const HWND hDownLabel =
                ::GetDlgItem(dialog.GetSafeHwnd(), CDlgAlarmSetting::IDC_DOWN_LABEL);
            dialog.SetDlgItemText(CDlgAlarmSetting::IDC_EDIT_UP, "9.50");
            dialog.CheckDlgButton(CDlgAlarmSetting::IDC_CHECK_UP, BST_CHECKED);
            // (9.50 - 10.00) / 10.00 is -5.00%: an up level below the price shows as a negative
            // rise.
            EXPECT_EQ("元（即比现价上涨超过-5.00%）", Text(dialog, CDlgAlarmSetting::IDC_UP_LABEL));
            EXPECT_FALSE(dialog.IsUpValid());
            EXPECT_TRUE(HasRedPixels(hUpLabel));

            // OK with the box ticked: refused, said why, the dialog stays.
            Click(dialog, IDOK);
            EXPECT_TRUE(::IsWindow(dialog.GetSafeHwnd()));
            EXPECT_EQ("请重新输入，需高于当前股价[10.00]元！", dialog.GetRefusal());
            // An assertion in the lambda leaves only the lambda; Run then still gives its answer
            // and the dialog is ended.
            ASSERT_EQ(1u, m_boxTexts.size());
            EXPECT_EQ("请重新输入，需高于当前股价[10.00]元！", m_boxTexts[0]);
            CZXGAlarm alarm;
            EXPECT_FALSE(AlarmOf(kStock, alarm));

            // A down level above the price: red too.
            dialog.SetDlgItemText(CDlgAlarmSetting::IDC_EDIT_DOWN, "10.50");
            // The down distance counts the other way round, (10.00 - 10.50) / 10.00, so a level
            // above the price is negative here too.
            EXPECT_EQ("元（即比现价下跌超过-5.00%）",
                      Text(dialog, CDlgAlarmSetting::IDC_DOWN_LABEL));
            EXPECT_FALSE(dialog.IsDownValid());
            EXPECT_TRUE(HasRedPixels(hDownLabel));
            dialog.SetDlgItemText(CDlgAlarmSetting::IDC_EDIT_DOWN, "9.80");
            EXPECT_TRUE(dialog.IsDownValid());
            EXPECT_FALSE(HasRedPixels(hDownLabel));

            // An emptied edit is the whole price away, on the right side.
            dialog.SetDlgItemText(CDlgAlarmSetting::IDC_EDIT_UP, "");
            EXPECT_EQ("元（即比现价上涨超过100.00%）",
                      Text(dialog, CDlgAlarmSetting::IDC_UP_LABEL));
            // This concerns the side of the price only. A ticked switch with an empty edit is
            // still refused on OK, as the next test shows.
            EXPECT_TRUE(dialog.IsUpValid());
            EXPECT_FALSE(HasRedPixels(hUpLabel));
            // The wrong level is put back before the switch is cleared. The OK that follows can
            // then succeed only because the switch is off, and the saved 9.5 further down shows
            // that the text was still read.
            dialog.SetDlgItemText(CDlgAlarmSetting::IDC_EDIT_UP, "9.50");
            // Unticked, the wrong-side level no longer holds OK back.
            dialog.CheckDlgButton(CDlgAlarmSetting::IDC_CHECK_UP, BST_UNCHECKED);
            dialog.CheckDlgButton(CDlgAlarmSetting::IDC_CHECK_DOWN, BST_CHECKED);
        });
    EXPECT_EQ(IDOK, nResult);
    CZXGAlarm alarm;
    ASSERT_TRUE(AlarmOf(kStock, alarm));
    EXPECT_FALSE(alarm.m_bPriceUp);
    EXPECT_TRUE(alarm.m_bPriceDown);
    EXPECT_FLOAT_EQ(9.8f, alarm.m_fPriceDown);
    // Every level is kept, whether its switch is on or not.
    EXPECT_FLOAT_EQ(9.5f, alarm.m_fPriceUp);
    EXPECT_EQ("设置自选股预警成功。", Notice());
    // The change message may still be waiting in the queue, so it is delivered before the record
    // is read.
    pelvar::ProcessPendingEvents();
    EXPECT_FALSE(m_main.WParamsOf(WM_ZXG_RECORDS_CHANGED).empty());
}

TEST_F(WatchlistAlarmDialogsTest, LevelTextsThatAreNoNumberAreNeverSaved)
{
    // A letter behind a digit, nothing, two points, a full-width digit and a sign. "-1" is refused
    // as a text with a wrong character, not as a level below the price.
    for (const char* pszText : {"1a", "", "1.2.3", "９", "-1"})
    {
        SCOPED_TRACE(pszText);
        // The record runs on over all runs of a test; without clearing it, the count of one box
        // would fail from the second text on.
        m_boxTexts.clear();
        CDlgAlarmSetting dialog;
        dialog.SetGoods(kStock);
        Run(dialog, CDlgAlarmSetting::IDD, IDCANCEL,
            [&]
            {
                dialog.CheckDlgButton(CDlgAlarmSetting::IDC_CHECK_UP, BST_CHECKED);
                dialog.SetDlgItemText(CDlgAlarmSetting::IDC_EDIT_UP, pszText);
                Click(dialog, IDOK);
                EXPECT_TRUE(::IsWindow(dialog.GetSafeHwnd()));
            });
        const std::string strWanted =
            std::string("您输入的预期金额[") + pszText + "]有非法字符，请确认！";
        // Read after DoModal has returned: the refusal is kept in the dialog object, not in its
        // window.
        EXPECT_EQ(strWanted, dialog.GetRefusal().GetString());
        ASSERT_EQ(1u, m_boxTexts.size());
        EXPECT_EQ(strWanted, m_boxTexts[0]);
        CZXGAlarm alarm;
        EXPECT_FALSE(AlarmOf(kStock, alarm));
    }
}

TEST_F(WatchlistAlarmDialogsTest, AllUntickedRemovesTheAlarmAndUnchangedValuesTellNothing)
{
    // Stored without the dialog, so no notice is left over that the first block could mistake for
    // its own.
    PutAlarm(kStock, 11.0f, 9.0f);
    {
        // Saved as it was: nothing to tell.
        CDlgAlarmSetting dialog;
        dialog.SetGoods(kStock);
        Run(dialog, CDlgAlarmSetting::IDD, IDOK,
            [&]
            {
                EXPECT_EQ(BST_CHECKED, dialog.IsDlgButtonChecked(CDlgAlarmSetting::IDC_CHECK_UP));
                EXPECT_EQ("11.00", Text(dialog, CDlgAlarmSetting::IDC_EDIT_UP));
                EXPECT_EQ("9.00", Text(dialog, CDlgAlarmSetting::IDC_EDIT_DOWN));
                // 11.00 against a price of 10.00 is a rise of 10.00%.
                EXPECT_NEAR(10.0, Distance(dialog, CDlgAlarmSetting::IDC_UP_LABEL), 0.001);
            });
        EXPECT_EQ("", Notice());
    }
    {
        // "清空设置" unticks everything; OK then removes the alarm.
        CDlgAlarmSetting dialog;
        dialog.SetGoods(kStock);
        Run(dialog, CDlgAlarmSetting::IDD, IDOK,
            [&]
            {
                Click(dialog, CDlgAlarmSetting::IDC_CLEAR);
                EXPECT_EQ(BST_UNCHECKED, dialog.IsDlgButtonChecked(CDlgAlarmSetting::IDC_CHECK_UP));
                EXPECT_EQ("", Text(dialog, CDlgAlarmSetting::IDC_EDIT_UP));
            });
        CZXGAlarm alarm;
        EXPECT_FALSE(AlarmOf(kStock, alarm));
        EXPECT_EQ("删除自选股预警成功。", Notice());
    }
    Settle();
    // The service heard of the removal as an all-zero alarm.
    EXPECT_EQ(std::optional<std::string>("0~0.00~0~0.00~0~0.00~0~0~0"),
              m_service.Store().Get(testkit::StockServiceKey(kUid, "alert/sz000001")));
}

// OK is accepted and closes the dialog, yet nothing is stored; the notice is the only sign for the
// user.
TEST_F(WatchlistAlarmDialogsTest, ABlockIsToldItsAlarmIsNotKept)
{
    CDlgAlarmSetting dialog;
    dialog.SetGoods(kBlock);
    Run(dialog, CDlgAlarmSetting::IDD, IDOK,
        [&]
        {
            dialog.CheckDlgButton(CDlgAlarmSetting::IDC_CHECK_CHANGE, BST_CHECKED);
            dialog.SetDlgItemText(CDlgAlarmSetting::IDC_EDIT_CHANGE, "3");
        });
    CZXGAlarm alarm;
    EXPECT_FALSE(AlarmOf(kBlock, alarm));
    EXPECT_EQ("板块不能设置预警，预警未保存。", Notice());
}

// ---- notes ------------------------------------------------------------------------------------

class NoteDialogTest : public WatchlistAlarmDialogsTest
{
protected:
    // Replaces whatever the edit holds, then presses the add button, so one call stands for one
    // attempt to add a note.
    static void AddNote(CDlgNoteSetting& dialog, const char* pszText)
    {
        dialog.GetEdit().SetWindowText(pszText);
        Click(dialog, CDlgNoteSetting::IDC_ADD);
    }
    // Column 0 is the text, 1 the date and 2 the delete mark, read from the top row down. The top
    // row is the newest note, the reverse of the order in the stored array.
    static std::vector<std::string> Rows(CDlgNoteSetting& dialog, int nColumn)
    {
        std::vector<std::string> rows;
        for (int i = 0; i < dialog.GetList().GetItemCount(); ++i)
            rows.push_back(dialog.GetList().GetItemText(i, nColumn).GetString());
        return rows;
    }
    // A click on a row's cell, as the mouse gives it.
    static void ClickCell(CDlgNoteSetting& dialog, int nRow, int nColumn)
    {
        CListCtrl& list = dialog.GetList();
        CRect rc;
        ASSERT_TRUE(list.GetItemRect(nRow, &rc, LVIR_BOUNDS));
        // The row's bounds start at column 0, so the widths of the columns before the wanted one
        // are added: for column 2, left + width 0 + width 1. The click lands 6 pixels inside that
        // cell, at half the row's height.
        int x = rc.left;
        for (int i = 0; i < nColumn; ++i)
            x += list.GetColumnWidth(i);
        const LPARAM at = MAKELPARAM(x + 6, rc.top + rc.Height() / 2);
        list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        list.SendMessage(WM_LBUTTONUP, 0, at);
    }
};

TEST_F(NoteDialogTest, ANoteIsStoredWithAFullWidthTildeAndSentOnEscape)
{
    CDlgNoteSetting dialog;
    dialog.SetGoods(kStock);
    Run(dialog, CDlgNoteSetting::IDD, IDCANCEL,
        [&]
        {
            EXPECT_EQ("平安银行的备注", WindowText(dialog.GetSafeHwnd()));
            // The blanks around the text are cut off. The tilde is changed because "~" separates
            // the fields of the command sent on closing; a plain one inside the note would look
            // like another field.
            AddNote(dialog, "  买入~观察  ");
            EXPECT_EQ("", WindowText(dialog.GetEdit().GetSafeHwnd()));
            EXPECT_EQ((std::vector<std::string>{"买入～观察"}), Rows(dialog, 0));
            EXPECT_EQ((std::vector<std::string>{"2026-12-16"}), Rows(dialog, 1));
            EXPECT_EQ((std::vector<std::string>{"×"}), Rows(dialog, 2));
        });
    // Escape kept the note as the close button does.
    CZXGNote note;
    note.m_dwGoodsID = kStock;
    ASSERT_TRUE(GetNote(note, TRUE));
    ASSERT_EQ(1, note.m_arrNotes.GetSize());
    EXPECT_EQ("买入～观察", note.m_arrNotes[0].strText);
    EXPECT_EQ(1, note.m_arrNotes[0].bCurrent);
    // The time kept is the midnight of the day, not the moment of typing, so notes of one day
    // carry equal times.
    EXPECT_EQ(GetNoteTodayMidnight(), note.m_arrNotes[0].tTime);
    // UTF-8 of "买入～观察", percent-encoded.
    EXPECT_EQ("updnoteszxg~sz000001~%e4%b9%b0%e5%85%a5%ef%bd%9e%e8%a7%82%e5%af%9f",
              std::string(dialog.GetSentCommand().GetString()));
    // Closing the dialog starts the upload but does not wait for it, so the service's store is
    // read only after settling.
    Settle();
    EXPECT_EQ("\xE4\xB9\xB0\xE5\x85\xA5\xEF\xBD\x9E\xE8\xA7\x82\xE5\xAF\x9F",
              ServiceNote("sz000001"));
}

TEST_F(NoteDialogTest, TheSameTextTwiceADayIsOneRowAndOnAnotherDayTwo)
{
    CDlgNoteSetting dialog;
    dialog.SetGoods(kStock);
    Run(dialog, CDlgNoteSetting::IDD, IDOK,
        [&]
        {
            // Three attempts leave one row: the repeated text of the same day and the text of
            // blanks alone are both dropped.
            AddNote(dialog, "止损9.5");
            AddNote(dialog, "止损9.5");
            AddNote(dialog, "   ");
            EXPECT_EQ((std::vector<std::string>{"止损9.5"}), Rows(dialog, 0));
            // A click on the text puts it back into the edit; adding it again changes nothing.
            ClickCell(dialog, 0, 0);
            EXPECT_EQ("止损9.5", WindowText(dialog.GetEdit().GetSafeHwnd()));
            Click(dialog, CDlgNoteSetting::IDC_ADD);
            EXPECT_EQ(1, dialog.GetList().GetItemCount());

            // Moves the clock to the next day while the dialog stays open. The text is the same
            // but its date is not, so a second row appears, above the older one.
            SetLocalTime(2026, 12, 17, 9, 30, 0);
            AddNote(dialog, "止损9.5");
            EXPECT_EQ((std::vector<std::string>{"2026-12-17", "2026-12-16"}), Rows(dialog, 1));
            // Enter ends nothing.
            dialog.SendMessage(WM_COMMAND, IDOK, 0);
            EXPECT_TRUE(::IsWindow(dialog.GetSafeHwnd()));
            // The dialog has to be closed from inside drive: an IDOK, which is also the answer Run
            // gives, does not end it.
            Click(dialog, CDlgNoteSetting::IDC_CLOSE);
        });
    // Neither the repeated nor the blank text brought up a box; they were ignored silently.
    EXPECT_TRUE(m_boxes.empty());
    CZXGNote note;
    note.m_dwGoodsID = kStock;
    ASSERT_TRUE(GetNote(note, TRUE));
    ASSERT_EQ(2, note.m_arrNotes.GetSize());
    // Oldest first, the newest current.
    EXPECT_EQ("2026-12-16", std::string(FormatNoteTime(note.m_arrNotes[0].tTime)));
    EXPECT_EQ("2026-12-17", std::string(FormatNoteTime(note.m_arrNotes[1].tTime)));
    EXPECT_EQ(0, note.m_arrNotes[0].bCurrent);
    EXPECT_EQ(1, note.m_arrNotes[1].bCurrent);
}

TEST_F(NoteDialogTest, DeletingEveryNoteSendsAnEmptyNote)
{
    CZXGNote stored;
    stored.m_dwGoodsID = kStock;
    for (const char* pszText : {"第一", "第二", "第三"})
    {
        CZXGNoteInfo info;
        info.strText = pszText;
        info.tTime = GetNoteTodayMidnight();
        stored.m_arrNotes.Add(info);
    }
    // Written straight to the store, so the dialog opens with three notes of one day that it did
    // not add itself.
    ASSERT_TRUE(SetNote("", stored));
    CDlgNoteSetting dialog;
    dialog.SetGoods(kStock);
    Run(
        dialog, CDlgNoteSetting::IDD, IDOK,
        [&]
        {
            // The last of the array stands at the top.
            EXPECT_EQ((std::vector<std::string>{"第三", "第二", "第一"}), Rows(dialog, 0));
            // The delete mark asks first; "取消" keeps the row.
            ClickCell(dialog, 1, 2);
            // Row 1 is "第二". The callback at the end of Run answers the first box with cancel, so
            // all three rows are still there; the second click is answered with OK.
            EXPECT_EQ(3, dialog.GetList().GetItemCount());
            ClickCell(dialog, 1, 2);
            EXPECT_EQ((std::vector<std::string>{"第三", "第一"}), Rows(dialog, 0));
            // With the no-warning setting on, clearing asks nothing.
            CSystemInfo::GetInstance().m_bZXGNoWarn = 1;
            // Compared with the count afterwards, because the two questions about the single row
            // are already in the record.
            const size_t nAsked = m_boxes.size();
            Click(dialog, CDlgNoteSetting::IDC_CLEAR);
            EXPECT_EQ(0, dialog.GetList().GetItemCount());
            EXPECT_EQ(nAsked, m_boxes.size());
            Click(dialog, CDlgNoteSetting::IDC_CLOSE);
        },
        [this](const pelvar::ModalRequest&) -> INT_PTR
        { return m_boxes.size() == 1 ? IDCANCEL : IDOK; });
    // Two questions in all, both for the delete mark: clearing and closing added none.
    EXPECT_EQ((std::vector<UINT>{IDD_DLG_WARNING, IDD_DLG_WARNING}), m_boxes);
    // The field behind the last "~" is empty, which tells the service to hold no text for the
    // stock.
    EXPECT_EQ("updnoteszxg~sz000001~", std::string(dialog.GetSentCommand().GetString()));
    CZXGNote note;
    note.m_dwGoodsID = kStock;
    EXPECT_FALSE(GetNote(note, TRUE));
    Settle();
    EXPECT_EQ("", ServiceNote("sz000001"));
    // An empty result from ServiceNote could also mean that nothing was sent. The single request
    // proves that the empty note went out, and that two deletions and a close caused one upload,
    // not three.
    EXPECT_EQ(1u, RequestsTo("/pstock/view/manage.php").size());
}

TEST_F(NoteDialogTest, AHongKongGoodsKeepsItsNoteHereOnly)
{
    CDlgNoteSetting dialog;
    dialog.SetGoods(kHongKong);
    Run(dialog, CDlgNoteSetting::IDD, IDCANCEL, [&] { AddNote(dialog, "港股备注"); });
    EXPECT_TRUE(dialog.GetSentCommand().IsEmpty());
    CZXGNote note;
    note.m_dwGoodsID = kHongKong;
    ASSERT_TRUE(GetNote(note, TRUE));
    EXPECT_EQ("港股备注", note.m_arrNotes[0].strText);
    // Time is given first, so that a request sent late would be caught by the check that there is
    // none.
    Settle();
    EXPECT_TRUE(RequestsTo("/pstock/view/manage.php").empty());
}

TEST_F(NoteDialogTest, AFailedUploadKeepsTheNoteAndIsLogged)
{
    // Set before the dialog runs, since the upload starts when it closes.
    SetFault("manage", "http500");
    CDlgNoteSetting dialog;
    dialog.SetGoods(kStock);
    Run(dialog, CDlgNoteSetting::IDD, IDCANCEL, [&] { AddNote(dialog, "失败也留"); });
    Settle();
    CZXGNote note;
    note.m_dwGoodsID = kStock;
    ASSERT_TRUE(GetNote(note, TRUE));
    EXPECT_EQ("失败也留", note.m_arrNotes[0].strText);
    bool bLogged = false;
    for (const std::string& line : m_log)
        bLogged = bLogged || line.find("note upload failed") != std::string::npos;
    EXPECT_TRUE(bLogged);
    ExpectNoTokenInLog();
}

// ---- fired alarms -----------------------------------------------------------------------------

class FiredAlarmTest : public WatchlistAlarmDialogsTest
{
protected:
    // The base SetUp comes first because it empties the goods table; goods added before it would
    // be lost. The block is a child at (150, 10) of a window at (600, 650), so the popup has a
    // known corner to align to.
    void SetUp() override
    {
        WatchlistAlarmDialogsTest::SetUp();
        SetGoods(600000, "浦发银行", 8000);
        SetGoods(600036, "招商银行", 30000);
        ASSERT_TRUE(m_holder.CreateEx(0, nullptr, "status", WS_POPUP | WS_VISIBLE, 600, 650, 200,
                                      40, nullptr, nullptr));
        m_pBlock = new CBlockAlarmTip;
        ASSERT_TRUE(m_pBlock->CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), "BlockAlarmTip",
                                       WS_CHILD | WS_VISIBLE, 150, 10, 16, 18, m_holder.m_hWnd,
                                       nullptr));
        // Fills the shell's seams, through which Fire reaches the block. The base TearDown empties
        // them again.
        RegisterWatchlistLibrary();
    }
    // The block is destroyed and deleted by hand before the window that holds it, and the base
    // class comes last, since it deletes the alarm windows and the goods.
    void TearDown() override
    {
        m_pBlock->DestroyWindow();
        delete m_pBlock;
        m_holder.DestroyWindow();
        WatchlistAlarmDialogsTest::TearDown();
    }
    // An alarm fires as the manager raises it, and 3034 reaches the block through the seam.
    void Fire(DWORD id, int nType = 2)
    {
        // Raising the alarm makes the manager tell the main window, but that window here only
        // records. The seam call below does what the frame would do on that message; without it
        // neither mark nor popup would appear.
        ASSERT_TRUE(GoodsAlarmManager::GetInstance().RaiseAlarm(
            nType, GetGoodsTable()->GetGoods(id, FALSE), 12.34));
        GetShellSeams().watchlist.setAlarmWaiting(TRUE);
    }
    static CDlgZXGAlarm* Popup() { return CDlgZXGAlarm::FindInstance(); }
    static CDlgZXGAllAlarm* List() { return CDlgZXGAllAlarm::FindInstance(); }
    static bool Visible(CWnd* pWnd)
    {
        // Popup() and List() may give null when their window was never made, so the pointer is
        // tested before the handle and the visibility.
        return pWnd && ::IsWindow(pWnd->GetSafeHwnd()) && pWnd->IsWindowVisible();
    }
    // Reads the name column of every row. The list must already exist, since its pointer is used
    // unchecked.
    std::vector<std::string> ListedNames()
    {
        std::vector<std::string> names;
        for (int r = 0; r < static_cast<int>(List()->GetItems().size()); ++r)
            names.push_back(List()->CellText(r, 2).GetString());
        return names;
    }

    CWnd m_holder;
    CBlockAlarmTip* m_pBlock = nullptr;
};

TEST_F(FiredAlarmTest, ThePopupShowsTheNewestAndTheListNewestFirst)
{
    // Raised in this order, the last one, kStock, must be in the popup and at the top of the list.
    Fire(600000);
    Fire(600036);
    Fire(kStock);
    EXPECT_EQ(1, m_pBlock->GetAlarmPending());
    ASSERT_TRUE(Visible(Popup()));
    EXPECT_EQ(static_cast<int>(kStock), Popup()->GetItem().nGoodsID);
    // Its bottom-right corner at the block's top-left.
    CRect rcBlock, rcPopup;
    m_pBlock->GetWindowRect(&rcBlock);
    Popup()->GetWindowRect(&rcPopup);
    EXPECT_EQ(rcBlock.TopLeft(), rcPopup.BottomRight());
    EXPECT_NE(0, ::GetWindowLong(Popup()->GetSafeHwnd(), GWL_EXSTYLE) & WS_EX_TOPMOST);

    Click(*Popup(), CDlgZXGAlarm::IDC_SHOW_ALL);
    EXPECT_FALSE(Visible(Popup()));
    ASSERT_TRUE(Visible(List()));
    EXPECT_EQ((std::vector<std::string>{"平安银行", "招商银行", "浦发银行"}), ListedNames());
    EXPECT_EQ("    2026年12月16日", std::string(List()->CellText(0, 0).GetString()));
    EXPECT_EQ("09:35", std::string(List()->CellText(0, 1).GetString()));
    EXPECT_EQ("价格上涨达到 12.34", std::string(List()->CellText(0, 3).GetString()));
    EXPECT_EQ(3, List()->GetGrid().m_nRowCount);
    std::vector<int> widths;
    List()->GetGrid().GetColumnWidths(widths);
    CRect rcClient;
    List()->GetClientRect(&rcClient);
    // The columns get 6, 3, 3 and 7 of 20 parts of the width left after 14 pixels. Each is
    // multiplied before it is divided, so only the final fraction is lost: a width of 400 gives
    // 120, 60, 60 and 140.
    const int w = rcClient.Width() - 14;
    EXPECT_EQ((std::vector<int>{w * 3 * 2 / 20, w * 3 / 20, w * 3 / 20, w * 7 / 20}), widths);

    // With the list open a new alarm comes as its top row, not as the popup.
    Fire(600000, 3);
    EXPECT_FALSE(Visible(Popup()));
    // The same goods stands there twice: an alarm of another type is a row of its own and does not
    // replace the earlier one.
    EXPECT_EQ((std::vector<std::string>{"浦发银行", "平安银行", "招商银行", "浦发银行"}),
              ListedNames());
    EXPECT_EQ(4, List()->GetGrid().m_nRowCount);
}

// An alarm lists its goods as it was when the alarm fired: by its name, or by its code when it
// had none, whether or not the goods table still holds it.
TEST_F(FiredAlarmTest, AnAlarmOfAGoodsGoneFromTheTableIsListedByItsCode)
{
    SetGoods(600519, "", 100000);
    Fire(600519);
    Fire(kStock);
    // The table is emptied before the list is filled, so the names can only come from what the
    // alarms themselves kept.
    DestroyGoodsTable();
    CDlgZXGAllAlarm::GetInstance()->ShowAll();
    EXPECT_EQ((std::vector<std::string>{"平安银行", "600519"}), ListedNames());
    List()->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    m_pBlock->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(4, 8));
    EXPECT_EQ(static_cast<int>(kStock), Popup()->GetItem().nGoodsID);
}

// A skin switch reaches the popups through the shell's seam: they repaint on the new skin's
// ground.
TEST_F(FiredAlarmTest, ASkinSwitchRepaintsThePopupsOnTheNewGround)
{
    Fire(kStock);
    ASSERT_TRUE(Visible(Popup()));
    CDlgZXGAllAlarm::GetInstance()->ShowAll();
    auto ground = [](CWnd* pWnd)
    {
        // The window is painted at once, children included, before the pixel is read; otherwise
        // the colour could still be that of the old skin. The pixel lies near the bottom-left
        // corner, away from the texts.
        pWnd->RedrawWindow(nullptr, nullptr,
                           RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        CRect rc;
        pWnd->GetClientRect(&rc);
        return pelvar::GetWindowPixel(pWnd->GetSafeHwnd(), 2, rc.bottom - 2);
    };
    const COLORREF popupBlue = ground(Popup());
    const COLORREF listBlue = ground(List());
    m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "white");
    // This test makes no LoadSkinColors call of its own, so the new ground has to come from this
    // one seam call.
    GetShellSeams().watchlist.reloadPopupSkins();
    EXPECT_NE(popupBlue, ground(Popup()));
    EXPECT_NE(listBlue, ground(List()));
    EXPECT_EQ(ground(Popup()), ground(List()));
}

TEST_F(FiredAlarmTest, ClearingTheListKeepsTheManagersAndNoWarningSurvivesARestart)
{
    Fire(600000);
    Fire(kStock);
    CDlgZXGAllAlarm::GetInstance()->ShowAll();
    ASSERT_TRUE(Visible(List()));
    {
        // Asked first; the box ticked on the way.
        pelvar::ScopedModalAnswerer answerer(
            [&](const pelvar::ModalRequest& request, INT_PTR& result)
            {
                m_boxes.push_back(request.id);
                ::CheckDlgButton(request.hwnd, IDC_WARNING_CHECK, BST_CHECKED);
                result = IDOK;
                return true;
            });
        // The tick and the OK are given while this call runs. When it returns, the list is already
        // emptied and hidden.
        Click(*List(), CDlgZXGAllAlarm::IDC_CLEAR);
    }
    EXPECT_EQ((std::vector<UINT>{IDD_DLG_WARNING}), m_boxes);
    EXPECT_FALSE(Visible(List()));
    EXPECT_TRUE(List()->GetItems().empty());
    // The choice is in the profile by now, where a list created later can find it.
    EXPECT_EQ(1u, ::GetProfileInt("System", "DeleteAlarmNoWarning", 0));
    std::vector<GoodsAlarmItem> held;
    GoodsAlarmManager::GetInstance().CopyTriggered(held);
    // Clearing empties only the window's own copy. The manager still holds both alarms, and the
    // next ShowAll fills the list from there.
    EXPECT_EQ(2u, held.size());

    // "查看全部" again: the same alarms.
    CDlgZXGAllAlarm::GetInstance()->ShowAll();
    EXPECT_EQ((std::vector<std::string>{"平安银行", "浦发银行"}), ListedNames());

    // A new start reads the choice: clearing asks nothing now.
    CDlgZXGAllAlarm::DeleteInstance();
    CDlgZXGAllAlarm::GetInstance()->ShowAll();
    m_boxes.clear();
    {
        pelvar::ScopedModalAnswerer answerer(
            [&](const pelvar::ModalRequest& request, INT_PTR& result)
            {
                m_boxes.push_back(request.id);
                // Any question would be answered with cancel, which would keep the list. That it
                // is emptied all the same shows that nothing was asked.
                result = IDCANCEL;
                return true;
            });
        Click(*List(), CDlgZXGAllAlarm::IDC_CLEAR);
    }
    EXPECT_FALSE(Visible(List()));
    EXPECT_TRUE(List()->GetItems().empty());
}

TEST_F(FiredAlarmTest, ADoubleClickOnARowOpensItsChart)
{
    Fire(600036);
    Fire(kStock);
    CDlgZXGAllAlarm::GetInstance()->ShowAll();
    ASSERT_TRUE(Visible(List()));
    // Below the row count nothing happens.
    const CRect rcSecond = List()->GetGrid().GetCellRect(1, 2);
    // With two alarms, row 1 is the last one. A point at least 30 pixels below it is still in the
    // grid's area but on no row.
    const CRect rcEmpty(rcSecond.left, rcSecond.bottom + 30, rcSecond.right, rcSecond.bottom + 40);
    List()->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON,
                        MAKELPARAM(rcEmpty.CenterPoint().x, rcEmpty.CenterPoint().y));
    pelvar::ProcessPendingEvents();
    EXPECT_TRUE(m_main.gotos.empty());
    EXPECT_TRUE(Visible(List()));

    // The double click comes after a full first click, in the order Windows delivers them.
    List()->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON,
                        MAKELPARAM(rcSecond.CenterPoint().x, rcSecond.CenterPoint().y));
    List()->SendMessage(WM_LBUTTONUP, 0,
                        MAKELPARAM(rcSecond.CenterPoint().x, rcSecond.CenterPoint().y));
    List()->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON,
                        MAKELPARAM(rcSecond.CenterPoint().x, rcSecond.CenterPoint().y));
    pelvar::ProcessPendingEvents();
    ASSERT_EQ(1u, m_main.gotos.size());
    EXPECT_EQ("page_chart", m_main.gotos[0].page);
    // Row 1 is the alarm raised first, because the newest stands at the top.
    EXPECT_EQ("600036", m_main.gotos[0].params.at("goodsid"));
    EXPECT_FALSE(Visible(List()));
}

TEST_F(FiredAlarmTest, TheMarkFollowsPendingAlarmsAndAChangeOfUserClearsIt)
{
    // No alarm waits: a double click on the block does nothing.
    m_pBlock->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(4, 8));
    EXPECT_FALSE(Visible(Popup()));

    Fire(kStock);
    ASSERT_TRUE(Visible(Popup()));
    // Closing the popup does not take the alarm back: the block still counts it as pending, so a
    // double click brings the popup up again.
    Popup()->SendMessage(WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(Visible(Popup()));
    m_pBlock->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(4, 8));
    EXPECT_TRUE(Visible(Popup()));

    // A change of user switches checking off: the manager's list empties and 3034 says so.
    GoodsAlarmManager::GetInstance().SetActive(0);
    pelvar::ProcessPendingEvents();
    // The 1 came with the raised alarm, the 0 from switching the manager off. The recording window
    // passes neither on, so the next line gives the 0 to the block by hand.
    EXPECT_EQ((std::vector<WPARAM>{1, 0}), m_main.WParamsOf(WM_GOODS_ALARM));
    GetShellSeams().watchlist.setAlarmWaiting(FALSE);
    EXPECT_EQ(0, m_pBlock->GetAlarmPending());
    // The popup stays until closed; "查看全部" then shows no list.
    EXPECT_TRUE(Visible(Popup()));
    // The manager holds no alarm any more, so there is nothing to list: the popup closes and no
    // empty list opens in its place.
    Click(*Popup(), CDlgZXGAlarm::IDC_SHOW_ALL);
    EXPECT_FALSE(Visible(Popup()));
    EXPECT_FALSE(Visible(List()));
}

// Screenshots of the alarm dialog, the popup and the status pane's mark in a light-text and a
// dark-text skin. The mark is the orange alarm icon at the block's left, on the row's own
// background; without a pending alarm the place shows the row alone.
TEST_F(WatchlistAlarmDialogsTest, ScreenshotsOfTheAlarmWindowsInTwoSkins)
{
    SetGoods(600036, "招商银行", 30000);
    // This test uses the plain alarm fixture, because its block comes from a real status pane, so
    // it has to fill the seams itself. They must be filled before the alarm is announced below.
    RegisterWatchlistLibrary();
    for (const char* pszSkin : {"blue", "black"})
    {
        SCOPED_TRACE(pszSkin);
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", pszSkin);
        LoadSkinColors();
        LoadSkinFonts();
        const std::string strSkin = pszSkin;

        CDlgAlarmSetting dialog;
        dialog.SetGoods(kStock);
        Run(dialog, CDlgAlarmSetting::IDD, IDCANCEL,
            [&]
            {
                dialog.CheckDlgButton(CDlgAlarmSetting::IDC_CHECK_UP, BST_CHECKED);
                // A level on the wrong side, so that the picture also shows the red label in each
                // skin.
                dialog.SetDlgItemText(CDlgAlarmSetting::IDC_EDIT_UP, "9.50");
                dialog.RedrawWindow(nullptr, nullptr,
                                    RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                EXPECT_TRUE(pelvar::SaveWindowPng(
                    dialog.GetSafeHwnd(),
                    testsupport::ScreenshotPath(("alarm-setting-" + strSkin + ".png").c_str())));
            });

        CDlgNoteSetting notes;
        notes.SetGoods(kStock);
        Run(notes, CDlgNoteSetting::IDD, IDCANCEL,
            [&]
            {
                notes.GetEdit().SetWindowText("放量突破前高，关注");
                Click(notes, CDlgNoteSetting::IDC_ADD);
                // The first note has gone into the list and this one stays in the edit, so one
                // picture shows text in both places. It is never added.
                notes.GetEdit().SetWindowText("回踩五日线可加仓");
                notes.RedrawWindow(nullptr, nullptr,
                                   RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
                EXPECT_TRUE(pelvar::SaveWindowPng(
                    notes.GetSafeHwnd(),
                    testsupport::ScreenshotPath(("note-setting-" + strSkin + ".png").c_str())));
            });

        CWnd host;
        ASSERT_TRUE(host.CreateEx(0, nullptr, "status", WS_POPUP | WS_VISIBLE, 0, 640, 800, 59,
                                  nullptr, nullptr));
        auto* pPane = new CViewStatus;
        ASSERT_TRUE(pPane->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 800, 59),
                                  &host, AFX_IDW_PANE_FIRST, nullptr));
        auto* pBlock = dynamic_cast<CBlockAlarmTip*>(pPane->GetAlarmTipBlock());
        ASSERT_NE(pBlock, nullptr);
        ASSERT_EQ(pBlock, CBlockAlarmTip::GetLive());
        CRect rcBlock;
        pBlock->GetWindowRect(&rcBlock);
        host.ScreenToClient(&rcBlock);
        // A square of 12 by 12 pixels at the block's left edge, centred on its height. For a block
        // 18 high with its top at 10, it spans the rows 13 up to 25.
        const CRect rcMark(rcBlock.left, rcBlock.top + rcBlock.Height() / 2 - 6, rcBlock.left + 12,
                           rcBlock.top + rcBlock.Height() / 2 + 6);
        auto markPixels = [&]
        {
            pPane->RedrawWindow(nullptr, nullptr,
                                RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            int nOrange = 0;
            for (int y = rcMark.top; y < rcMark.bottom; ++y)
                for (int x = rcMark.left; x < rcMark.right; ++x)
                {
                    // The rectangle is in the host's coordinates, while the pixel is read from the
                    // block's window, hence the subtraction.
                    const COLORREF c = pelvar::GetWindowPixel(pBlock->GetSafeHwnd(),
                                                              x - rcBlock.left, y - rcBlock.top);
                    // Orange needs a middle green: RGB(255, 165, 0) counts, pure red fails on too
                    // little green and white on too much. Light or dark status texts and grounds
                    // are therefore not taken for the mark.
                    nOrange += GetRValue(c) > 200 && GetGValue(c) > 100 && GetGValue(c) < 200 &&
                               GetBValue(c) < 120;
                }
            return nOrange;
        };
        EXPECT_EQ(0, markPixels());
        ASSERT_TRUE(GoodsAlarmManager::GetInstance().RaiseAlarm(
            2, GetGoodsTable()->GetGoods(600036, FALSE), 30.0));
        GetShellSeams().watchlist.setAlarmWaiting(TRUE);
        // More than 40 of the square's 144 pixels; a few blended edge pixels would not be enough.
        EXPECT_GT(markPixels(), 40);
        EXPECT_TRUE(pelvar::SaveWindowPng(
            host.GetSafeHwnd(),
            testsupport::ScreenshotPath(("alarm-mark-" + strSkin + ".png").c_str())));
        CDlgZXGAlarm* pPopup = CDlgZXGAlarm::FindInstance();
        ASSERT_TRUE(pPopup && pPopup->IsWindowVisible());
        pPopup->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
        EXPECT_GT(InkAgainstGround(pPopup->GetSafeHwnd(), CRect(10, 14, 100, 30)), 20);
        EXPECT_TRUE(pelvar::SaveWindowPng(
            pPopup->GetSafeHwnd(),
            testsupport::ScreenshotPath(("alarm-popup-" + strSkin + ".png").c_str())));
        CDlgZXGAllAlarm::GetInstance()->ShowAll();
        // The list's texts read on its background: their ink stands far from the ground.
        EXPECT_GT(InkAgainstGround(CDlgZXGAllAlarm::FindInstance()->GetSafeHwnd(),
                                   CDlgZXGAllAlarm::FindInstance()->GetGrid().GetCellRect(0, 2)),
                  20);
        EXPECT_TRUE(pelvar::SaveWindowPng(
            CDlgZXGAllAlarm::FindInstance()->GetSafeHwnd(),
            testsupport::ScreenshotPath(("alarm-list-" + strSkin + ".png").c_str())));

        // Everything made in this round goes before the next skin starts: a remaining alarm could
        // spoil the check that the mark is absent at first, and a kept popup or list would have
        // been created under the old skin.
        GoodsAlarmManager::GetInstance().ClearTriggered();
        CDlgZXGAlarm::DeleteInstance();
        CDlgZXGAllAlarm::DeleteInstance();
        pPane->DestroyWindow();
        host.DestroyWindow();
        // The live pointer has to go with its pane, or the next round would find a block that no
        // longer exists.
        EXPECT_EQ(nullptr, CBlockAlarmTip::GetLive());
    }
}

} // namespace
