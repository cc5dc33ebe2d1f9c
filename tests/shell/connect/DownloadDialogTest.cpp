// The download dialog's window: its layout and texts, when progress shows it, hide and cancel.
#include "core/base/ShellServices.h"
#include "core/net/DlgDownload.h"
#include "core/net/StaticData.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqc/Network.h"
#include "shell/connect/DlgDownloadWnd.h"
#include "testkit/QuoteServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{

// Drives the download dialog through its own methods, without a login: the tests report progress
// or queue requests on the CDlgDownload singleton, then read the outcome from the window's
// visibility, its control texts and the dialog's packet, queue and chain state. The singleton, the
// window factory and the network slot are process-wide, so SetUp and TearDown rebuild and clear
// them around each test. The cancel test alone opens a connection, to a local server that leaves
// the request unanswered.
class DownloadDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        // A leftover instance goes first, since its hidden mark, queue or chain state would carry
        // over; the factory is set before the new dialog is asked for its window.
        CDlgDownload::DeleteInstance();
        SetDownloadWindowFactory(&CDlgDownloadWnd::Make);
        m_pDialog = CDlgDownload::GetInstance();
        // The cast yields null when the dialog has no window or one of another class; the fatal
        // assertion then skips the test body, while TearDown still runs.
        m_pWnd = dynamic_cast<CDlgDownloadWnd*>(m_pDialog->GetWindow());
        ASSERT_NE(m_pWnd, nullptr);
    }
    void TearDown() override
    {
        CDlgDownload::DeleteInstance();
        SetDownloadWindowFactory(nullptr);
        // The cancel test releases its network itself; this covers an assertion that returned
        // before it got there. The other tests leave the slot empty, hence the check.
        if (*GetDSNetworkSlot())
            INetwork::ReleaseNetwork(GetDSNetworkSlot());
    }
    CString ItemText(int nId)
    {
        CString s;
        m_pWnd->GetDlgItem(nId)->GetWindowText(s);
        return s;
    }
    CRect ItemRect(int nId)
    {
        CRect rc;
        m_pWnd->GetDlgItem(nId)->GetWindowRect(&rc);
        // Screen coordinates become client ones, so the expected rectangles hold wherever the
        // window stands.
        m_pWnd->ScreenToClient(&rc);
        return rc;
    }

    CDlgDownload* m_pDialog = nullptr;
    CDlgDownloadWnd* m_pWnd = nullptr;
};

TEST_F(DownloadDialogTest, LayoutCaptionAndTexts)
{
    EXPECT_FALSE(m_pWnd->IsWindowVisible()) << "made hidden";
    CRect rcWindow, rcClient;
    m_pWnd->GetWindowRect(&rcWindow);
    m_pWnd->GetClientRect(&rcClient);
    EXPECT_EQ(rcWindow.Width(), 300);
    EXPECT_EQ(rcWindow.Height(), 160);
    CString strCaption;
    m_pWnd->GetWindowText(strCaption);
    EXPECT_EQ(strCaption, "UbPelvarV1.8版");
    EXPECT_EQ(ItemText(CDlgDownloadWnd::IDC_HIDE), "隐藏(&H)");
    EXPECT_EQ(ItemText(IDCANCEL), "取消(&C)");

    const CRect rcCancel = ItemRect(IDCANCEL), rcHide = ItemRect(CDlgDownloadWnd::IDC_HIDE);
    EXPECT_EQ(rcCancel.right, rcClient.right - 4);
    EXPECT_EQ(rcCancel.bottom, rcClient.bottom - 10);
    EXPECT_EQ(rcHide.right, rcCancel.left - 8);
    EXPECT_EQ(rcHide.bottom, rcCancel.bottom);
    // Bar and text keep 20 pixels free on both sides: a client area 294 wide would put them from x
    // = 20 to 20 + 294 - 40 = 274.
    EXPECT_EQ(ItemRect(CDlgDownloadWnd::IDC_PROGRESS),
              CRect(20, 55, 20 + rcClient.Width() - 40, 65));
    EXPECT_EQ(ItemRect(CDlgDownloadWnd::IDC_TEXT), CRect(20, 71, 20 + rcClient.Width() - 40, 97));
    EXPECT_EQ(m_pWnd->GetTextRect(), ItemRect(CDlgDownloadWnd::IDC_TEXT));

    // Progress shows it, with the request's text, and the end of the download says so.
    CDS_GoodsTableData goods;
    m_pDialog->OnDownloadProgress(&goods, 40, 100);
    ASSERT_TRUE(m_pWnd->IsWindowVisible());
    EXPECT_EQ(ItemText(CDlgDownloadWnd::IDC_TEXT),
              "正在下载股票代码：共 100K 字节, 已下载 40K 字节...");
    // RDW_UPDATENOW paints before the call returns, so the picture shows the new state without
    // pumping messages. The PNG is for the eye; nothing compares it.
    m_pWnd->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    pelvar::SaveWindowPng(m_pWnd->GetSafeHwnd(), testsupport::ScreenshotPath("DlgDownload.png"));
    CProgressCtrl& bar = m_pWnd->GetProgressCtrl();
    EXPECT_EQ(bar.GetPos(), 40);
    m_pDialog->OnDownloadProgress(&goods, 100, 100);
    EXPECT_EQ(ItemText(CDlgDownloadWnd::IDC_TEXT), "数据更新完成");
    int nLow = -1, nHigh = -1;
    bar.GetRange(nLow, nHigh);
    EXPECT_EQ(nHigh, 100);
    EXPECT_EQ(bar.GetPos(), 100);
    m_pWnd->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    pelvar::SaveWindowPng(m_pWnd->GetSafeHwnd(),
                          testsupport::ScreenshotPath("DlgDownloadDone.png"));

    // A total of 0 (under 1 KB) changes nothing; nor does a report without a request.
    m_pDialog->OnDownloadProgress(&goods, 0, 0);
    // Taken at face value, 5 of 10 would move the bar off 100 and replace the finished text; the
    // checks below would show it.
    m_pDialog->OnDownloadProgress(nullptr, 5, 10);
    EXPECT_EQ(ItemText(CDlgDownloadWnd::IDC_TEXT), "数据更新完成");
    EXPECT_EQ(bar.GetPos(), 100);

    // An empty queue hides it.
    m_pDialog->SendNextRequest();
    EXPECT_FALSE(m_pWnd->IsWindowVisible());
    EXPECT_EQ(m_pDialog->GetCurrentPacketID(), 0);
}

TEST_F(DownloadDialogTest, OnceHiddenOnlyTheUpdatePackageShowsItAgain)
{
    CDS_GoodsTableData goods;
    m_pDialog->OnDownloadProgress(&goods, 1, 10);
    ASSERT_TRUE(m_pWnd->IsWindowVisible());
    // SendMessage returns after the window handled the click, so the result can be checked at once
    // without running the message loop.
    m_pWnd->SendMessage(
        WM_COMMAND, MAKEWPARAM(CDlgDownloadWnd::IDC_HIDE, BN_CLICKED),
        reinterpret_cast<LPARAM>(m_pWnd->GetDlgItem(CDlgDownloadWnd::IDC_HIDE)->GetSafeHwnd()));
    EXPECT_FALSE(m_pWnd->IsWindowVisible());
    EXPECT_TRUE(m_pDialog->IsHiddenByUser());

    CDS_JBMData fundamentals;
    m_pDialog->OnDownloadProgress(&goods, 2, 10);
    m_pDialog->OnDownloadProgress(&fundamentals, 1, 10);
    EXPECT_FALSE(m_pWnd->IsWindowVisible()) << "static data stays unseen";
    EXPECT_EQ(ItemText(CDlgDownloadWnd::IDC_TEXT), "正在下载基本面：共 10K 字节, 已下载 1K 字节...")
        << "the text still follows";

    CDS_UpdateData update;
    m_pDialog->OnDownloadProgress(&update, 1, 300);
    EXPECT_TRUE(m_pWnd->IsWindowVisible());
}

// Progress comes up beside the page the user types in: the keys stay there, so an Esc meant
// for a chart never reaches the cancel button and its downloads.
TEST_F(DownloadDialogTest, ProgressLeavesTheKeysWithTheWindowTheUserWorksIn)
{
    CWnd work;
    ASSERT_TRUE(work.CreateEx(0, "Static", "work", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600),
                              nullptr, 0));
    work.SetActiveWindow();
    ASSERT_EQ(::GetActiveWindow(), work.GetSafeHwnd());

    CDS_GoodsTableData goods;
    m_pDialog->OnDownloadProgress(&goods, 1, 10);
    ASSERT_TRUE(m_pWnd->IsWindowVisible());
    m_pWnd->TakeFocus();
    // An activation that was only posted would take effect here, before the checks, instead of
    // slipping past them.
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(::GetActiveWindow(), work.GetSafeHwnd());
    EXPECT_NE(::GetFocus(), m_pWnd->GetSafeHwnd());

    // Once the user clicked into the download window, it keeps the keys it was given.
    m_pWnd->SetActiveWindow();
    m_pWnd->TakeFocus();
    EXPECT_EQ(::GetActiveWindow(), m_pWnd->GetSafeHwnd());
    work.DestroyWindow();
}

TEST_F(DownloadDialogTest, CancelDropsThePacketInFlightAndTheQueue)
{
    // A data server that takes the goods-table request and keeps it unanswered.
    testkit::QuoteServer server;
    server.Handle(21301, [](testkit::QuoteSession& session, const testkit::QuotePacket& request)
                  { session.Subscribe(request); });
    ASSERT_TRUE(server.Start());
    *GetDSNetworkSlot() = INetwork::CreateNetwork(1);
    INetwork* pNetwork = *GetDSNetworkSlot();
    ASSERT_NE(pNetwork, nullptr);
    pNetwork->Connect("127.0.0.1", server.Port(), 0);

    auto* pGoods = new CDS_GoodsTableData;
    auto* pDividends = new CDS_FHSPData;
    m_pDialog->AddRequest(pGoods);
    m_pDialog->AddRequest(pDividends);
    m_pDialog->AddRequest(pGoods);
    EXPECT_EQ(m_pDialog->GetQueueCount(), 2) << "a queued request is not queued twice";

    m_pDialog->BeginChain();
    // This sends the goods table, the first one added; the dividends still wait, so the cancel
    // below has both a packet in flight and a queued one to drop.
    m_pDialog->SendNextRequest();
    EXPECT_EQ(m_pDialog->GetCurrentPacketID(), 21301);
    EXPECT_FALSE(m_pDialog->IsChainEnded()) << "a request is out";
    // The request must have arrived before the cancel: otherwise the later wait for a count of 0
    // would pass without the server having been told anything.
    ASSERT_TRUE(pelvar::PumpUntil([&] { return server.SubscriptionCount(21301) == 1; }));
    m_pDialog->OnDownloadProgress(pGoods, 1, 10);
    ASSERT_TRUE(m_pWnd->IsWindowVisible());

    m_pWnd->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    EXPECT_FALSE(m_pWnd->IsWindowVisible());
    EXPECT_TRUE(::IsWindow(m_pWnd->GetSafeHwnd())) << "modeless: only hidden";
    EXPECT_EQ(m_pDialog->GetCurrentPacketID(), 0);
    EXPECT_EQ(m_pDialog->GetQueueCount(), 0);
    EXPECT_TRUE(m_pDialog->IsChainEnded()) << "cancelled is ended";
    // The connection let go of it and told the server.
    EXPECT_TRUE(pelvar::PumpUntil([&] { return server.SubscriptionCount(21301) == 0; }));
    // The dividends request would go out here had the cancel dropped only the packet in flight.
    m_pDialog->SendNextRequest();
    EXPECT_EQ(m_pDialog->GetCurrentPacketID(), 0);
    INetwork::ReleaseNetwork(GetDSNetworkSlot());
    server.Stop();
}

// What a scenario waits for before it types: the chain a login starts has run out, whether or
// not its window was ever shown.
TEST_F(DownloadDialogTest, TheChainEndsWhenItsQueueRunsOut)
{
    EXPECT_FALSE(m_pDialog->IsChainEnded()) << "no login has started one";
    m_pDialog->SendNextRequest();
    // Ended takes two things, a BeginChain and a SendNextRequest that then finds nothing to send.
    // Were the first not asked for, a scenario could type before the login had queued anything.
    EXPECT_FALSE(m_pDialog->IsChainEnded()) << "an empty queue before any chain ends none";

    m_pDialog->BeginChain();
    EXPECT_FALSE(m_pDialog->IsChainEnded());
    m_pDialog->SendNextRequest();
    EXPECT_TRUE(m_pDialog->IsChainEnded());
    EXPECT_FALSE(m_pWnd->IsWindowVisible());

    // The next login's chain starts afresh.
    m_pDialog->BeginChain();
    EXPECT_FALSE(m_pDialog->IsChainEnded());
}

} // namespace
