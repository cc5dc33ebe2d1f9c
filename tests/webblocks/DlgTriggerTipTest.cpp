// The first-day trigger tip: its list (keys, signature, write-back), the first-day rule, its
// place at the main window's lower right, its style per skin, and the fade-in schedule on the
// web engine with the shipped chart tip.
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/base/SignedXml.h"
#include "core/base/SystemInfo.h"
#include "core/text/DateRoutines.h"
#include "platform/wqframe/ResourceManager.h"
#include "tests/support/TestSupport.h"
#include "tests/webblocks/WebBlocksTestSupport.h"
#include "webblocks/DlgTriggerTip.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <tinyxml.h>

using namespace webblockstest;

namespace
{

// Paths such as "data/help/trigger/page_chart.html" are appended directly, so the macro has to end
// with a separator.
const std::string kTipSourceDir = PELVAR_SOURCE_DIR;

TEST(TriggerTipListTest, EntriesAreKeyedByPageAndIndexAndTheFirstOfAKeyWins)
{
    TiXmlDocument document;
    // A page without "#" gets index 0, so "page_chart" and "page_chart#0" share a key and the
    // second is dropped. "# 2 " is read as 2 despite the blanks, "#x" as 0, and a missing "show"
    // as 0.
    document.Parse(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><list>"
        "<item page=\"page_chart\" description=\"K\xe7\xba\xbf\" url=\"a.html\" show=\"1\"/>"
        "<item page=\"page_chart#0\" url=\"b.html\" show=\"1\"/>"
        "<other page=\"page_other\" url=\"o.html\" show=\"1\"/>"
        "<item page=\"page_multi# 2 \" url=\"c.html\" show=\"3\"/>"
        "<item page=\"page_odd#x\" url=\"d.html\"/>"
        "</list>",
        nullptr, TIXML_ENCODING_UTF8);
    CDlgTriggerTip::TipMap tips;
    CDlgTriggerTip::ReadTips(document, tips);
    const struct
    {
        const char* key;
        const char* url;
        int show;
    } expected[] = {
        {"page_chart#0", "a.html", 1},
        {"page_multi#2", "c.html", 3},
        {"page_odd#0", "d.html", 0},
        {"page_other#0", "o.html", 1}, // every element after the first item counts
    };
    // Five elements give four keys; the equal count shows that no further key slipped in beside
    // the expected ones.
    ASSERT_EQ(tips.size(), std::size(expected));
    for (const auto& e : expected)
    {
        const auto it = tips.find(e.key);
        ASSERT_NE(it, tips.end()) << e.key;
        EXPECT_STREQ(it->second.strUrl, e.url) << e.key;
        EXPECT_EQ(it->second.nShow, e.show) << e.key;
    }
    // The file's UTF-8 bytes must come out equal to the program's own string literal.
    EXPECT_STREQ(tips["page_chart#0"].strDescription, "K线");

    // Written back and read again: the same entries, the description as UTF-8 in the file.
    TiXmlDocument written;
    // WriteTips fills an empty document, which is both printed, to look at the bytes, and read
    // back with ReadTips.
    CDlgTriggerTip::WriteTips(tips, written);
    TiXmlPrinter printer;
    written.Accept(&printer);
    EXPECT_NE(std::string(printer.CStr()).find("K\xe7\xba\xbf"), std::string::npos);
    CDlgTriggerTip::TipMap again;
    CDlgTriggerTip::ReadTips(written, again);
    ASSERT_EQ(again.size(), tips.size());
    for (const auto& [key, tip] : tips)
    {
        EXPECT_STREQ(again[key].strPage, tip.strPage);
        EXPECT_EQ(again[key].nIndex, tip.nIndex);
        EXPECT_EQ(again[key].nShow, tip.nShow);
    }
}

TEST(TriggerTipRulesTest, FirstDayPlaceAndStyle)
{
    // Start of the day; the offsets in the table are seconds from here.
    const __int64 tDay = DateToTime(20260316);
    // The day ends between +86399 and +86400. With 20260315 as the first day, 10:00 on the 16th is
    // 34 hours after its start and too late. With 20260317 the clock is 14 hours early and the tip
    // is still allowed. A first day of 0 means none is known, so the answer is no.
    const struct
    {
        int first;
        __int64 now;
        bool expected;
    } days[] = {
        {20260316, tDay + 10 * 3600, true},
        {20260316, tDay + 86399, true},
        {20260316, tDay + 86400, false},
        {20260315, tDay + 10 * 3600, false}, // yesterday, now 10:00
        {20260317, tDay + 10 * 3600, true},  // a clock behind the first day by less than a day
        {0, tDay, false},
    };
    for (const auto& d : days)
        EXPECT_EQ(CDlgTriggerTip::IsFirstDayOfUse(d.first, d.now) != FALSE, d.expected)
            << d.first << " " << d.now - tDay;

    // The tip is 316 by 191, set 17 in from the right edge and 59 up from the bottom. Here right
    // is 1380 - 17 = 1363 and left 1363 - 316 = 1047; bottom is 850 - 59 = 791 and top 791 - 191 =
    // 600.
    const CRect rc = CDlgTriggerTip::TipRectFor(CRect(100, 50, 1380, 850));
    EXPECT_EQ(rc.Width(), 316);
    EXPECT_EQ(rc.Height(), 191);
    EXPECT_EQ(1380 - rc.right, 17);
    EXPECT_EQ(850 - rc.bottom, 59);

    // The folder is joined to the file name as it stands, so it must bring its trailing backslash.
    // The skin selects the style in the query: "black" gives img2, "blue" img1.
    EXPECT_STREQ(
        CDlgTriggerTip::TipAddressFor("C:\\p\\Help\\trigger\\", "page_chart.html", "black"),
        "C:\\p\\Help\\trigger\\page_chart.html?style=img2");
    EXPECT_STREQ(CDlgTriggerTip::TipAddressFor("F\\", "t.html", "blue"), "F\\t.html?style=img1");
    // The same form that ReadTips uses for its keys, so a page and index can be looked up directly
    // in the map.
    EXPECT_STREQ(CDlgTriggerTip::MakeKey("page_chart", 0), "page_chart#0");
}

// A main window, the shipped chart tip and its list signed in the program folder, and today as
// the first day of use.
class DlgTriggerTipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // After a skip in SetUp the test body does not run, but TearDown still does.
        if (!CDHtmlDialog::CanStartWebView())
            GTEST_SKIP() << "no web engine here";
        // Other tests of the program point the program folder elsewhere.
        pelvar::SetAppPathOverride(Folder().c_str());
        m_trigger = std::filesystem::path(Folder()) / "Help" / "trigger";
        std::filesystem::create_directories(m_trigger);
        std::filesystem::copy_file(kTipSourceDir + "data/help/trigger/page_chart.html",
                                   m_trigger / "page_chart.html",
                                   std::filesystem::copy_options::overwrite_existing);
        // The list in the source tree is plain XML; WriteList signs it on the way into the program
        // folder.
        WriteList(testsupport::ReadFileBytes(kTipSourceDir + "data/help/trigger/triggertip.xml"));
        m_main.CreateEx(0, AfxRegisterWndClass(0), "main", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 800,
                        nullptr, 0);
        // The tip takes its place from this window, so it has to be registered before a tip is
        // shown. Its 1280 by 800 size is what the expected rectangle below is reckoned from.
        SetMainFrameHwnd(m_main.GetSafeHwnd());
        const CTime now = CTime::GetCurrentTime();
        m_nFirstSaved = CSystemInfo::GetInstance().m_nFirstLoginDate;
        // The date is kept as one number: 16 March 2026 becomes 2026 * 10000 + 3 * 100 + 16 =
        // 20260316. With today in it, the tips are allowed.
        CSystemInfo::GetInstance().m_nFirstLoginDate =
            now.GetYear() * 10000 + now.GetMonth() * 100 + now.GetDay();
        CResourceManager::getInstance()->ChangeTemplate("blue");
    }
    void TearDown() override
    {
        // The tip goes first, while the main window it is placed by and the list's folder are
        // still there.
        CDlgTriggerTip::DeleteInstance();
        SetMainFrameHwnd(nullptr);
        // After a skipped SetUp no main window was created, hence the check.
        if (::IsWindow(m_main.GetSafeHwnd()))
            m_main.DestroyWindow();
        CSystemInfo::GetInstance().m_nFirstLoginDate = m_nFirstSaved;
    }

    // Signs the text before writing it, because a list whose signature does not match yields no
    // tips.
    void WriteList(const std::string& xml)
    {
        testsupport::WriteFileBytes(m_trigger / "triggertip.xdat",
                                    SignXdatText(xml.c_str()).GetString());
    }
    // The raw file, signature included, so a test can verify it or compare it byte for byte.
    std::string ListText() const
    {
        return testsupport::ReadFileBytes(m_trigger / "triggertip.xdat");
    }
    CRect TipWindowRect(CDlgTriggerTip& tip) const
    {
        CRect rc;
        tip.GetWindowRect(&rc);
        return rc;
    }

    std::filesystem::path m_trigger;
    CWnd m_main;
    // The first-login date found in the shared CSystemInfo, put back by TearDown.
    int m_nFirstSaved = 0;
};

TEST_F(DlgTriggerTipTest, ChartTipFadesInAtTheLowerRightIsWrittenBackShownAndClosesByItsLink)
{
    ASSERT_TRUE(CDlgTriggerTip::MayShowTips());
    CDlgTriggerTip* pTip = CDlgTriggerTip::GetInstance();
    ASSERT_TRUE(::IsWindow(pTip->GetSafeHwnd()));
    ASSERT_TRUE(pTip->HasTip("page_chart", 0));
    // ShowTip loads the page and leaves the window hidden; a pending show makes it visible later.
    pTip->ShowTip("page_chart", 0);
    EXPECT_TRUE(pTip->IsShowPending());
    EXPECT_FALSE(pTip->IsWindowVisible()) << "hidden while it loads";
    // 333 is the width 316 plus the margin 17, and 250 is the height 191 plus the margin 59. The
    // window is already in place before it becomes visible.
    EXPECT_EQ(TipWindowRect(*pTip), CRect(1280 - 333, 800 - 250, 1280 - 17, 800 - 59));

    ASSERT_TRUE(Wait([&] { return pTip->IsWindowVisible() != FALSE; }, 10000));
    // Once the tip is visible, its hiding is scheduled at the same time.
    EXPECT_TRUE(pTip->IsHidePending());
    // The entry drops from 1 to 0 in memory as soon as the tip is shown; the file follows when the
    // instance is deleted.
    EXPECT_EQ(pTip->GetTips().at("page_chart#0").nShow, 0);
    EXPECT_EQ(RunScript(*pTip, "document.body.className"), "img1");
    // The title bar painted.
    const std::string shot = testsupport::ScreenshotPath("trigger_tip_blue.png");
    EXPECT_TRUE(SaveShotWhenPainted(*pTip, shot, 20, 10)) << shot;

    // The page's close link.
    RunScript(*pTip, "document.getElementById('close').click(); 'ok'");
    EXPECT_TRUE(Wait([&] { return !pTip->IsWindowVisible(); }, 5000));

    // Written back on the way out, signed, and not shown after a restart.
    CDlgTriggerTip::DeleteInstance();
    EXPECT_TRUE(VerifyXdatText(ListText().c_str()));
    EXPECT_NE(ListText().find("show=\"0\""), std::string::npos) << ListText();
    // A new instance reads the list that was just written, and an entry with show 0 no longer
    // counts as a tip.
    EXPECT_FALSE(CDlgTriggerTip::GetInstance()->HasTip("page_chart", 0));
}

// A trader typing a code in a box of the main window as the tip fades in keeps typing there.
TEST_F(DlgTriggerTipTest, TheTipLeavesTheKeyboardWithTheControlThatHasIt)
{
    CWnd box;
    ASSERT_TRUE(
        box.CreateEx(0, "Edit", "", WS_CHILD | WS_VISIBLE, CRect(10, 10, 200, 30), &m_main, 1001));
    // The main window is made active before the box takes the focus. The check after it confirms
    // the starting point, without which the final comparison would say nothing about the tip.
    m_main.SetActiveWindow();
    box.SetFocus();
    ASSERT_EQ(::GetFocus(), box.GetSafeHwnd());
    CDlgTriggerTip* pTip = CDlgTriggerTip::GetInstance();
    ASSERT_TRUE(pTip->HasTip("page_chart", 0));
    pTip->ShowTip("page_chart", 0);
    ASSERT_TRUE(Wait([&] { return pTip->IsWindowVisible() != FALSE; }, 10000));
    EXPECT_EQ(::GetFocus(), box.GetSafeHwnd());
}

TEST_F(DlgTriggerTipTest, TipOfAPageLeftWithinThreeSecondsNeverFadesIn)
{
    CDlgTriggerTip* pTip = CDlgTriggerTip::GetInstance();
    pTip->ShowTip("page_chart", 0);
    ASSERT_TRUE(pTip->IsShowPending());
    // Asking for a page that has no tip also cancels the pending show; this side effect of HasTip
    // is how leaving a page stops its tip.
    EXPECT_FALSE(pTip->HasTip("page_zxg", 0));
    EXPECT_FALSE(pTip->IsShowPending());
    // Waits past the delay, so a timer that had survived the cancel would have fired by now.
    Settle(CDlgTriggerTip::SHOW_DELAY_MS + 800);
    EXPECT_FALSE(pTip->IsWindowVisible());
    // A tip that was not seen keeps its 1 and stays available.
    EXPECT_EQ(pTip->GetTips().at("page_chart#0").nShow, 1);
}

TEST_F(DlgTriggerTipTest, BlackSkinLoadsTheSecondStyle)
{
    // The style is part of the address built for the page, so the template is changed before
    // ShowTip.
    CResourceManager::getInstance()->ChangeTemplate("black");
    CDlgTriggerTip* pTip = CDlgTriggerTip::GetInstance();
    pTip->ShowTip("page_chart", 0);
    ASSERT_TRUE(WaitDocuments(*pTip, 1));
    EXPECT_NE(std::string(pTip->GetCurrentUrl()).find("style=img2"), std::string::npos);
    EXPECT_EQ(RunScript(*pTip, "document.body.className"), "img2");
    ASSERT_TRUE(Wait([&] { return pTip->IsWindowVisible() != FALSE; }, 10000));
    // The title bar painted.
    const std::string shot = testsupport::ScreenshotPath("trigger_tip_black.png");
    EXPECT_TRUE(SaveShotWhenPainted(*pTip, shot, 20, 10)) << shot;
    // The resource manager is shared by the whole program, so the skin is set back.
    CResourceManager::getInstance()->ChangeTemplate("blue");
}

TEST_F(DlgTriggerTipTest, NoTipsWithoutAListOrOnALaterDayOrWithABadSignature)
{
    // Without a list file no tips may be shown, even on the first day.
    std::filesystem::remove(m_trigger / "triggertip.xdat");
    EXPECT_FALSE(CDlgTriggerTip::MayShowTips());

    WriteList(testsupport::ReadFileBytes(kTipSourceDir + "data/help/trigger/triggertip.xml"));
    // The list is back, so the old date is now the sole reason for the refusal.
    CSystemInfo::GetInstance().m_nFirstLoginDate = 20000101;
    EXPECT_FALSE(CDlgTriggerTip::MayShowTips());
    CDlgTriggerTip* pTip = CDlgTriggerTip::GetInstance();
    // ShowTip applies the day rule too, so a caller that did not ask MayShowTips first still
    // schedules nothing.
    pTip->ShowTip("page_chart", 0);
    EXPECT_FALSE(pTip->IsShowPending()) << "a later day shows nothing";
    // The list is read by the instance, so the old one is dropped before the file is altered.
    CDlgTriggerTip::DeleteInstance();

    // A list edited by hand: its signature no longer matches; no tips, and the file stays.
    std::string text = ListText();
    // Both strings are 8 characters long, so one digit changes and the signature is left as it
    // was. If the text were not found, replace would throw and the test would fail here.
    text.replace(text.find("show=\"1\""), 8, "show=\"9\"");
    testsupport::WriteFileBytes(m_trigger / "triggertip.xdat", text);
    const CTime now = CTime::GetCurrentTime();
    // Today is the first day again, which leaves the bad signature as the reason for the empty
    // list.
    CSystemInfo::GetInstance().m_nFirstLoginDate =
        now.GetYear() * 10000 + now.GetMonth() * 100 + now.GetDay();
    pTip = CDlgTriggerTip::GetInstance();
    EXPECT_TRUE(pTip->GetTips().empty());
    EXPECT_FALSE(pTip->HasTip("page_chart", 0));
    CDlgTriggerTip::DeleteInstance();
    // Deleting an instance normally writes its tips back; after a failed signature that would
    // replace the edited file with an empty list, so the bytes are compared.
    EXPECT_EQ(ListText(), text);
}

} // namespace
