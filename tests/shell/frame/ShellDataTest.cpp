// The main window's data handlers (a new trading day, block membership, the update answer),
// the progress popup and the guest identity.
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/groups/BlockGroups.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsJBM.h"
#include "core/goods/GoodsTable.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/win/kernel/Path.h"
#include "platform/wqframe/Page.h"
#include "shell/dialogs/DlgAbout.h"
#include "shell/dialogs/DlgSchedule.h"
#include "shell/login/GuestIdentity.h"
#include "shell/frame/MainFrame.h"
#include "shell/frame/ShellDataHandlers.h"
#include "shell/app/UAClient.h"
#include "shell/pages/PageRegistry.h"
#include "shell/pages/XPageController.h"
#include "tests/support/RecordingWindow.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Each case passes a hand-made interface list, so the result doesn't depend on the machine's own
// adapters. The cases show that an entry is passed over when it is the loopback, has no address
// bytes or has only zero bytes, and that of two usable entries the first one listed wins.
TEST(GuestIdentityTest, FirstUsableInterfaceInIndexOrder)
{
    using pelvar::NetInterface;
    // The leading 0x00 and the letters a to e check that each byte gives two upper-case digits,
    // zeros kept: 00 1a 2b becomes "001A2B".
    const std::vector<unsigned char> mac1{0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    const std::vector<unsigned char> mac2{0xde, 0xad, 0xbe, 0xef, 0x00, 0x01};
    const std::vector<unsigned char> zero(6, 0);
    struct Case
    {
        const char* what;
        std::vector<NetInterface> interfaces;
        const char* expected; // null: none qualifies
    };
    const Case cases[] = {
        {"loopback skipped", {{1, "lo", true, mac2}, {2, "eth0", false, mac1}}, "001A2B3C4D5E"},
        {"zero address skipped",
         {{2, "tun0", false, zero}, {3, "eth1", false, mac2}},
         "DEADBEEF0001"},
        {"no address skipped", {{2, "ppp0", false, {}}, {3, "eth1", false, mac1}}, "001A2B3C4D5E"},
        {"first of two", {{2, "eth0", false, mac2}, {3, "eth1", false, mac1}}, "DEADBEEF0001"},
        {"only loopback", {{1, "lo", true, zero}}, nullptr},
        {"nothing listed", {}, nullptr},
    };
    for (const Case& c : cases)
    {
        // Twelve digits and the terminator fit in 16 bytes. The preset word shows on failure that
        // the buffer was left untouched.
        char sz[16] = "unchanged";
        const int nResult = GetAdapterAddressFrom(c.interfaces, sz);
        if (c.expected)
        {
            EXPECT_EQ(nResult, 0) << c.what;
            EXPECT_STREQ(sz, c.expected) << c.what;
        }
        else
        {
            EXPECT_NE(nResult, 0) << c.what;
            EXPECT_STREQ(sz, "unchanged") << c.what;
        }
    }
}

// This one reads the real machine, so both outcomes are accepted. GetAdapterAddress is asked again
// to learn which applies: non-zero means no usable address, and the id must then be the bare
// prefix.
TEST(GuestIdentityTest, GuestIdIsXAndTwelveUpperCaseDigitsOrXAlone)
{
    CString strId;
    MakeGuestUserId(strId);
    ASSERT_EQ(strId.Left(2), "X_");
    char sz[16] = {};
    if (GetAdapterAddress(sz) != 0)
    {
        EXPECT_EQ(strId, "X_");
        return;
    }
    // Two prefix characters and twelve digits make 14, so the digits stand at index 2 to 13.
    ASSERT_EQ(strId.GetLength(), 14);
    for (int i = 2; i < 14; ++i)
        EXPECT_TRUE((strId[i] >= '0' && strId[i] <= '9') || (strId[i] >= 'A' && strId[i] <= 'F'))
            << strId.GetString();
}

using RecordingDataPage = testsupport::RecordingPage<CPage>;

// The page registry stores a plain function pointer, so the recording page needs a free function
// to create it.
CPage* NewRecordingDataPage()
{
    return new RecordingDataPage;
}

// Runs the handlers in a real main frame over a temporary program directory. The goods table, the
// block groups and the page registry are shared by the whole process, so whatever a case leaves in
// them reaches later cases unless it is reset.
class ShellDataTest : public ::testing::Test
{
protected:
    // Order matters: the path override, the page file and the page creator have to stand before
    // the frame is loaded and asked for pages. If LoadFrame fails, the case body is skipped but
    // TearDown still runs, which is why it tests the window before destroying it.
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        pelvar::SetAppPathOverride(m_dir.str().c_str());
        testsupport::WriteFileBytes(m_dir.path() / "Config" / "page_zxg.xml",
                                    "<page><item name=\"body\" class=\"blocknone\"/></page>");
        GetPageRegistry().pageCreators["page_zxg"] = &NewRecordingDataPage;
        m_pFrame = new CMainFrame;
        m_app.m_pMainWnd = m_pFrame;
        ASSERT_TRUE(m_pFrame->LoadFrame(128, WS_OVERLAPPEDWINDOW));
    }
    void TearDown() override
    {
        // Not the application's main window any more: destroying that one would end the loop.
        m_app.m_pMainWnd = nullptr;
        if (m_pFrame && ::IsWindow(m_pFrame->GetSafeHwnd()))
            m_pFrame->DestroyWindow();
        m_app.m_pMainWnd = nullptr;
        // Assigning a default registry drops the recording creator, so later tests don't get this
        // page.
        GetPageRegistry() = PageRegistry();
        SetUsageRecordSinkForTest(nullptr);
        pelvar::SetAppPathOverride("");
    }
    // Writes a block file as plain 32-bit goods ids, low byte first, with no header. For example
    // 600321 is 0x00092901 and is stored as 01 29 09 00. With nExtraBytes not a multiple of four
    // the file length becomes invalid, which is how a damaged file is made.
    void WriteBlock(const char* pszCategory, const char* pszName, const std::vector<DWORD>& ids,
                    size_t nExtraBytes = 0)
    {
        std::string bytes;
        for (DWORD id : ids)
            for (int k = 0; k < 4; ++k)
                bytes.push_back(static_cast<char>((id >> (8 * k)) & 0xFF));
        bytes.append(nExtraBytes, '\x01');
        testsupport::WriteFileBytes(pelvar::NativePath(GetBlockFilePath(pszCategory, pszName)),
                                    bytes);
    }
    // Registers the group under its code and gives it the name the block file is written under.
    // Groups outlive the fixture until FreeBlockGroups is called.
    CGroup* Block(DWORD dwCode, const char* pszName)
    {
        CGroup* pGroup = FindOrCreateBlockGroup(dwCode);
        pGroup->m_strName = pszName;
        return pGroup;
    }

    testsupport::TempDir m_dir;
    CWinApp m_app;
    CMainFrame* m_pFrame = nullptr;
};

TEST_F(ShellDataTest, NewTradingDayClearsEveryGoodsAndTellsAllPages)
{
    // Opens the page first, as the notice checked at the end can be recorded only by a page that
    // exists.
    m_pFrame->SendMessage(2050, reinterpret_cast<WPARAM>("page_zxg"), 0);
    auto* pPage =
        dynamic_cast<RecordingDataPage*>(m_pFrame->GetPageController()->FindPage("page_zxg"));
    ASSERT_NE(pPage, nullptr);

    CGoods* pGoods = GetGoodsTable()->GetGoods(600123, TRUE);
    pGoods->m_nLast = 12340;
    pGoods->m_cTradeState = 2;
    pGoods->m_dwTime = 101500;
    // Zeroed here while the shared JBM table holds a record for the same goods, so the later date
    // can only have come from that table.
    pGoods->m_jbm.m_dwDate = 0;
    CGoodsJBM jbm{};
    jbm.m_dwGoodsID = 600123;
    jbm.m_dwDate = 20260930;
    GetGoodsJBMTable().m_arrJBM.SetOrAdd(jbm);
    CSystemInfo::GetInstance().m_nValueDate = 20261216;
    // SendMessage returns after the handler is done, so the goods can be checked at once. The page
    // notice 3180 is waited for with the message loop running.
    m_pFrame->SendMessage(2031, 0, 0);
    EXPECT_EQ(pGoods->m_nLast, 0);
    EXPECT_EQ(pGoods->m_cTradeState, -1);
    EXPECT_EQ(pGoods->m_dwDate, 20261216u);
    EXPECT_EQ(pGoods->m_dwTime, 0u);
    EXPECT_EQ(pGoods->m_jbm.m_dwDate, 20260930u) << "fundamentals loaded again";
    EXPECT_TRUE(pelvar::PumpUntil([&] { return pPage->Of(3180).size() == 1; }));
}

TEST_F(ShellDataTest, ProgressPopupShowsEveryTenthCodeAndTheIndex)
{
    // At least 25 goods make the popup pass several multiples of ten. Other cases may have left
    // goods in the table, so the expected values below are worked out from the real count.
    for (DWORD id = 600001; id <= 600025; ++id)
        GetGoodsTable()->GetGoods(id, TRUE);
    CDlgSchedule popup;
    popup.m_strCaption = "清除前一天行情...";
    ASSERT_TRUE(popup.CreateHidden(m_pFrame));
    EXPECT_FALSE(popup.IsWindowVisible());
    popup.ShowWindow(SW_SHOWNA);
    ClearPreviousDayQuotes(&popup);
    CString strCaption;
    popup.GetWindowText(strCaption);
    EXPECT_EQ(strCaption, "清除前一天行情...");
    CString strStatus;
    popup.GetDlgItem(CDlgSchedule::IDC_STATUS)->GetWindowText(strStatus);
    // The last goods whose index is a multiple of ten.
    const INT_PTR nCount = GetGoodsTable()->GetCount();
    CArray<CGoods*, CGoods*> all;
    GetGoodsTable()->GetAllGoods(all);
    CString strExpected;
    // Integer division rounds the last index down to a multiple of ten: with 25 goods, 24 / 10 *
    // 10 is 20, so the status line stays at goods 20 while the bar goes on to 24.
    strExpected.Format("正在处理: %06ld", static_cast<long>(all[(nCount - 1) / 10 * 10]->m_dwCode));
    EXPECT_EQ(strStatus, strExpected);
    HWND hBar = popup.GetDlgItem(CDlgSchedule::IDC_PROGRESS)->GetSafeHwnd();
    EXPECT_EQ(::SendMessage(hBar, PBM_GETPOS, 0, 0), nCount - 1);
    // With FALSE as wParam, PBM_GETRANGE returns the upper limit. Being equal to the position, it
    // shows that the bar ended full.
    EXPECT_EQ(::SendMessage(hBar, PBM_GETRANGE, FALSE, 0), nCount - 1);
    popup.RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    pelvar::SaveWindowPng(popup.GetSafeHwnd(), testsupport::ScreenshotPath("DlgSchedule.png"));
    popup.DestroyWindow();
}

TEST_F(ShellDataTest, BlockFilesGiveIndustryRegionAndConcepts)
{
    const DWORD dwStock = 600321, dwOther = 1000002;
    GetGoodsTable()->GetGoods(dwStock, TRUE);
    CGoods* pOther = GetGoodsTable()->GetGoods(dwOther, TRUE);
    // A known industry set beforehand, so that the damaged file naming this goods would show if it
    // were applied.
    pOther->m_nIndustry = 7;
    // Twenty concept files name the stock; one of them is concept 130.
    for (int k = 0; k < 20; ++k)
    {
        // Concept numbers are the group code less 1000: the codes run from 1001 to 1019, and the
        // last file has 1130. Industry 2015 and region 3011 below give 15 and 11 in the same way.
        const DWORD dwCode = k == 19 ? 1130 : 1001 + static_cast<DWORD>(k);
        CString strName;
        strName.Format("概念%d", k);
        Block(dwCode, strName);
        WriteBlock("概念板块", strName, {dwStock, 9999999});
    }
    Block(2015, "银行");
    WriteBlock("行业板块", "银行", {dwStock});
    Block(3011, "上海");
    WriteBlock("地区板块", "上海", {dwStock});
    // A damaged file (length not a multiple of 4) and a missing one change nothing.
    Block(2016, "坏");
    WriteBlock("行业板块", "坏", {dwOther}, 2);
    Block(2017, "无");

    m_pFrame->SendMessage(34079, 2, 0);
    const CGoods* pStock = GetGoodsTable()->GetGoods(dwStock, FALSE);
    EXPECT_EQ(pStock->m_nIndustry, 15);
    EXPECT_EQ(pStock->m_nRegion, 11);
    // Twenty concepts meet a list of 16. The first 15 keep their places, and each further one
    // overwrites the last slot: 16, 17, 18, 19 and finally 130. The bit words still hold the
    // concepts that the list lost.
    ASSERT_EQ(pStock->m_nConceptCount, 16);
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ(pStock->m_pnConcept[k], k + 1);
    EXPECT_EQ(pStock->m_pnConcept[15], 130) << "the last one read";
    EXPECT_EQ(pStock->m_pdwSysBlock[0], 0x7FFFFu) << "concepts 1 to 19";
    EXPECT_EQ(pStock->m_pdwSysBlock[3] & 2u, 2u) << "130 - 97 = 33, bit 1";
    EXPECT_EQ(pOther->m_nIndustry, 7);
    EXPECT_EQ(GetGoodsTable()->GetGoods(9999999, FALSE), nullptr) << "no goods is created";

    // A second pass counts the concepts afresh.
    m_pFrame->SendMessage(34079, 2, 0);
    EXPECT_EQ(pStock->m_nConceptCount, 16);
    EXPECT_EQ(pStock->m_pnConcept[0], 1);
    // The groups are global, so they are released here and don't reach the next case.
    FreeBlockGroups();
}

TEST_F(ShellDataTest, UpdateAnswerOfTheOwnBuildTellsThatNoneIsNewer)
{
    std::vector<std::pair<std::string, std::string>> boxes;
    CRect rcBox;
    // The message box is modal and would hold SendMessage until somebody answered. The handler
    // notes title, text and position while the box still exists, then closes it with Cancel.
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& request, INT_PTR& result)
        {
            char szTitle[128] = {}, szText[256] = {};
            ::GetWindowRect(request.hwnd, &rcBox);
            ::GetWindowText(request.hwnd, szTitle, sizeof(szTitle));
            ::GetDlgItemText(request.hwnd, 414, szText, sizeof(szText));
            std::string strText = szText;
            strText.erase(0, strText.find_first_not_of(' ')); // the box indents its text
            boxes.emplace_back(szTitle, strText);
            result = IDCANCEL;
            return true;
        });
    int nUsage = 0;
    // The sink writes to a local variable, so it must not be called after the case ends; TearDown
    // removes it.
    SetUsageRecordSinkForTest([&](int nAction, int) { nUsage = nAction; });
    // lParam carries the build number on offer, so sending the program's own number means nothing
    // newer, and one more means an update.
    const LPARAM nOwn = std::atol(GetProgramBuildString());
    m_pFrame->SendMessage(32875, 0, nOwn);
    ASSERT_EQ(boxes.size(), 1u);
    // Titled by the program and shown on the main window, not at the screen's corner.
    EXPECT_EQ(boxes[0].first, std::string(CDlgAbout::ProductName()));
    EXPECT_FALSE(boxes[0].first.empty());
    EXPECT_EQ(boxes[0].second, "网上没有更新的版本!");
    CRect rcFrame;
    m_pFrame->GetWindowRect(&rcFrame);
    // One pixel of tolerance, as halving an odd width or height rounds.
    EXPECT_NEAR(rcBox.CenterPoint().x, rcFrame.CenterPoint().x, 1);
    EXPECT_NEAR(rcBox.CenterPoint().y, rcFrame.CenterPoint().y, 1);

    // A newer build asks; Cancel starts nothing.
    m_pFrame->SendMessage(32875, 0, nOwn + 1);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].second, "网上有新版本, 需要更新吗?");
    EXPECT_EQ(nUsage, 0);
    // Another wParam does nothing.
    m_pFrame->SendMessage(32875, 7, nOwn + 1);
    EXPECT_EQ(boxes.size(), 2u);
}

} // namespace
