// The status pane: index blocks laid out from "Config\ViewStatus.xml", their separators and
// texts, the network icon and what a click on an index does.
#include "core/base/AppPath.h"
#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/win/user/GuiTesting.h"
#include "platform/wqframe/ResourceManager.h"
#include "platform/wqframe/XSystemTip.h"
#include "shell/app/ShellSeams.h"
#include "shell/app/UAClient.h"
#include "shell/app/ShellMessages.h"
#include "shell/frame/ViewStatus.h"
#include "tests/support/GotoRecorder.h"
#include "tests/support/ProgramSkin.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Builds the layout file with one blockindex per id. An empty string leaves the id element out
// altogether, which is how a case gets a block with no goods of its own.
std::string StatusLayout(int nWidth, const std::vector<std::string>& ids)
{
    std::string xml = "<?xml version=\"1.0\"?>\n<status>\n  <params index_width=\"" +
                      std::to_string(nWidth) + "\"/>\n";
    for (const std::string& id : ids)
    {
        xml += "  <blockindex>";
        if (!id.empty())
            xml += "<id>" + id + "</id>";
        xml += "<background>viewstatusbar_bk</background><margins>4,12,4,12</margins>"
               "</blockindex>\n";
    }
    return xml + "</status>\n";
}

// Stands in for the main window: records the pages asked for.
class GotoRecorder : public testsupport::GotoRecordingWindow
{
public:
    // The pages asked for, each with its "goodsid" parameter (empty without one).
    std::vector<std::pair<std::string, std::string>> Pages() const
    {
        std::vector<std::pair<std::string, std::string>> v;
        for (const Goto& go : gotos)
        {
            const auto it = go.params.find("goodsid");
            v.emplace_back(go.page.GetString(),
                           it != go.params.end() ? it->second.GetString() : "");
        }
        return v;
    }
};

// Hosts the pane in a recording window that takes the main frame's place. A case writes its layout
// first and then calls MakePane, because the blocks are there as soon as the pane is created;
// without WriteLayout the pane finds no file.
class StatusPaneTest : public ::testing::Test
{
protected:
    // The skin is selected before its colours, fonts and cursors are loaded, since they are read
    // from it. The host has to exist before it is made the main frame and the owner of the tip
    // window.
    void SetUp() override
    {
        pelvar::EnsureGuiApplication();
        pelvar::SetAppPathOverride(m_dir.str().c_str());
        DestroyGoodsTable(); // whatever earlier cases put there: only the goods a case adds
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        LoadSkinColors();
        LoadSkinFonts();
        LoadSkinCursors();
        ASSERT_TRUE(m_host.CreateEx(0, nullptr, "main", WS_POPUP | WS_VISIBLE, 0, 0, 800, 59,
                                    nullptr, nullptr));
        SetMainFrameHwnd(m_host.GetSafeHwnd());
        CXSystemTip::GetInstance()->CreateTipsWnd(&m_host, 200);
        // The sink captures the fixture itself, so TearDown has to remove it before the fixture
        // goes.
        SetUsageRecordSinkForTest([this](int nAction, int nExtra)
                                  { usage.emplace_back(nAction, nExtra); });
    }
    void TearDown() override
    {
        // The pane deletes itself with its window, so a case that destroys it early must set
        // m_pPane to null, or this test would read a freed object.
        if (m_pPane && ::IsWindow(m_pPane->GetSafeHwnd()))
            m_pPane->DestroyWindow(); // deletes the pane
        m_host.DestroyWindow();
        SetMainFrameHwnd(nullptr);
        GetShellSeams() = ShellSeams();
        SetUsageRecordSinkForTest(nullptr);
        // Colours and fonts are loaded again after the skin is restored, so that later tests don't
        // keep the ones of this skin.
        m_skin.Restore();
        LoadSkinColors();
        LoadSkinFonts();
        DestroyGoodsTable();
        pelvar::SetAppPathOverride("");
    }
    void WriteLayout(const std::string& xml)
    {
        testsupport::WriteFileBytes(m_dir.path() / "Config" / "ViewStatus.xml", xml);
    }
    // Uses EXPECT_TRUE because gtest's ASSERT macros can't be used in a function that returns a
    // value. UpdateWindow paints the pane before the case goes on.
    CViewStatus* MakePane(int cx = 800, int cy = 59)
    {
        m_pPane = new CViewStatus;
        EXPECT_TRUE(m_pPane->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, cx, cy),
                                    &m_host, AFX_IDW_PANE_FIRST, nullptr));
        m_pPane->UpdateWindow();
        return m_pPane;
    }
    // Gives the child's rectangle in the parent's client coordinates, so the expected values don't
    // depend on where the host stands on the screen.
    static CRect ChildRect(CWnd* pParent, CWnd* pChild)
    {
        CRect rc;
        pChild->GetWindowRect(&rc);
        pParent->ScreenToClient(&rc);
        return rc;
    }
    // Keeps the text calls in the order they were drawn, so a case can tell the texts of a block
    // apart by index.
    static std::vector<std::string> Texts(const std::vector<pelvar::DrawCall>& calls)
    {
        std::vector<std::string> texts;
        for (const auto& c : calls)
            if (c.op == "DrawText" || c.op == "TextOut")
                texts.push_back(c.text);
        return texts;
    }

    testsupport::TempDir m_dir;
    GotoRecorder m_host;
    CViewStatus* m_pPane = nullptr;
    testsupport::ProgramSkin m_skin;
    std::vector<std::pair<int, int>> usage;
};

// A leading sign is replaced by an arrow only for a real change: "+12.30" becomes "↑12.30", but
// "+0.00" stays as it is. Dashes, the empty text and a number with no sign pass through unchanged,
// so "--" isn't taken for a fall.
TEST(StatusPaneTextTest, ChangeGetsItsArrow)
{
    struct Case
    {
        const char* text;
        const char* shown;
    };
    for (const Case& c :
         {Case{"+12.30", "↑12.30"}, Case{"-0.50", "↓0.50"}, Case{"0.00", "0.00"}, Case{"--", "--"},
          Case{"---", "---"}, Case{"", ""}, Case{"+0.00", "+0.00"}, Case{"12.30", "12.30"}})
        EXPECT_EQ(CBlockIndex::ArrowChangeText(c.text), c.shown) << c.text;
}

TEST_F(StatusPaneTest, ThreeIndicesAreLaidOutWithSeparatorsAfterTheFirstTwo)
{
    WriteLayout(StatusLayout(150, {"1", "1399001", "300"}));
    CViewStatus* pPane = MakePane(800, 59);
    ASSERT_EQ(pPane->GetIndexBlocks().size(), 3u);
    EXPECT_EQ(pPane->GetIndexWidth(), 150);
    // The first block starts at 10, and each next one follows after the block width and a gap of
    // 10: 10 + 150 + 10 = 170, then 330.
    const int xs[] = {10, 170, 330};
    for (int i = 0; i < 3; ++i)
    {
        CBlockIndex* pBlock = pPane->GetIndexBlocks()[i];
        EXPECT_EQ(ChildRect(pPane, pBlock), CRect(xs[i], 0, xs[i] + 150, 59)) << i;
        EXPECT_EQ(pBlock->GetDlgCtrlID(), i);
        CString strName;
        pBlock->GetWindowText(strName);
        EXPECT_EQ(strName, "index");
        EXPECT_TRUE(pBlock->IsWindowVisible());
    }
    EXPECT_EQ(pPane->GetIndexBlocks()[1]->GetGoodsID(), 1399001u);
    EXPECT_EQ(pPane->GetIndexBlocks()[0]->GetMargins(), CRect(4, 12, 4, 12));
    // The network icon and the alarm tip at the bottom right.
    EXPECT_EQ(ChildRect(pPane, &pPane->GetNetworkBlock()), CRect(800 - 57, 59 - 27, 790, 44));
    // Index blocks are numbered from 0, and the network block has the next number, 3 after three
    // of them.
    EXPECT_EQ(pPane->GetNetworkBlock().GetDlgCtrlID(), 3);
    ASSERT_NE(pPane->GetAlarmTipBlock(), nullptr);
    EXPECT_EQ(ChildRect(pPane, pPane->GetAlarmTipBlock()), CRect(757, 14, 773, 32));
    EXPECT_EQ(pPane->GetAlarmTipBlock()->GetDlgCtrlID(), CViewStatus::kAlarmTipId);
    CString strAlarm;
    pPane->GetAlarmTipBlock()->GetWindowText(strAlarm);
    EXPECT_EQ(strAlarm, "BlockAlarmTip");

    // Separators: two lines after the first and second blocks, none after the third.
    pPane->Invalidate(FALSE);
    pPane->UpdateWindow();
    const COLORREF clr1 = GetSkinColor("no_main_them_border_line_1");
    const COLORREF clr2 = GetSkinColor("no_main_them_border_line_2");
    // If the skin gave both lines the same colour, the pixel checks below couldn't tell one line
    // from the other.
    ASSERT_NE(clr1, clr2);
    HWND h = pPane->GetSafeHwnd();
    // The right edges of the first two blocks, 10 + 150 and 170 + 150. The lines stand 7 and 8
    // pixels beyond, within the gap of 10, so the first pair is at x 167 and 168.
    for (int right : {160, 320})
    {
        EXPECT_EQ(pelvar::GetWindowPixel(h, right + 7, 30), clr1) << right;
        EXPECT_EQ(pelvar::GetWindowPixel(h, right + 8, 30), clr2) << right;
        // The lines leave out the top and bottom of the row: row 13 is drawn, while row 12 and row
        // 59 - 13 = 46 are not.
        EXPECT_EQ(pelvar::GetWindowPixel(h, right + 7, 13), clr1) << right;
        EXPECT_NE(pelvar::GetWindowPixel(h, right + 7, 12), clr1) << right;
        EXPECT_NE(pelvar::GetWindowPixel(h, right + 8, 59 - 13), clr2) << right;
    }
    // 480 is the right edge of the third block, 330 + 150.
    EXPECT_NE(pelvar::GetWindowPixel(h, 480 + 7, 30), clr1);
    EXPECT_NE(pelvar::GetWindowPixel(h, 480 + 8, 30), clr2);

    // A wider row keeps the blocks and moves the icons with the right edge.
    pPane->MoveWindow(0, 0, 1000, 59);
    // The same distances from the new right edge: 1000 - 57 = 943 and 1000 - 10 = 990.
    EXPECT_EQ(ChildRect(pPane, &pPane->GetNetworkBlock()), CRect(943, 32, 990, 44));
    EXPECT_EQ(ChildRect(pPane, pPane->GetIndexBlocks()[2]), CRect(330, 0, 480, 59));
}

TEST_F(StatusPaneTest, AMissingOrBrokenLayoutLeavesTheNetworkAndAlarmBlocksOnly)
{
    // The empty string stands for no file at all and has to come first, as the file written for
    // the second round stays in the directory. The second layout breaks off inside a blockindex,
    // and not even that block may appear.
    for (const char* pszLayout : {"", "<status><params index_width=\"150\"/><blockindex>"})
    {
        SCOPED_TRACE(pszLayout);
        if (*pszLayout)
            WriteLayout(pszLayout);
        CViewStatus* pPane = MakePane();
        EXPECT_TRUE(pPane->GetIndexBlocks().empty());
        EXPECT_TRUE(::IsWindow(pPane->GetNetworkBlock().GetSafeHwnd()));
        ASSERT_NE(pPane->GetAlarmTipBlock(), nullptr);
        EXPECT_TRUE(::IsWindow(pPane->GetAlarmTipBlock()->GetSafeHwnd()));
        // Each round makes its own pane, so this one is destroyed here and its pointer cleared for
        // TearDown.
        m_pPane->DestroyWindow();
        m_pPane = nullptr;
    }
}

TEST_F(StatusPaneTest, AlarmTipBlockOfTheWatchlistTakesItsPlace)
{
    CBlockWnd* pMade = nullptr;
    // The factory has to be set before the pane is made, because the pane asks for the alarm block
    // while it is being created. It captures a local variable, and TearDown resets the seams.
    GetShellSeams().watchlist.createAlarmTipBlock = [&]
    {
        pMade = new CBlockWnd(nullptr, nullptr);
        return pMade;
    };
    CViewStatus* pPane = MakePane();
    EXPECT_EQ(pPane->GetAlarmTipBlock(), pMade);
    EXPECT_EQ(pMade->GetDlgCtrlID(), CViewStatus::kAlarmTipId);
}

TEST_F(StatusPaneTest, ClickOnAnIndexCountsAndOpensItsChart)
{
    WriteLayout(StatusLayout(150, {"1399001", ""}));
    CViewStatus* pPane = MakePane();
    ASSERT_EQ(pPane->GetIndexBlocks().size(), 2u);
    // Sends a full click, press and release, to each block in turn, so both lists below must come
    // out in block order.
    for (CBlockIndex* pBlock : pPane->GetIndexBlocks())
    {
        pBlock->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 20));
        pBlock->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(20, 20));
    }
    // The page requests are collected with the message loop running, not read straight after the
    // clicks.
    ASSERT_TRUE(pelvar::PumpUntil([&] { return m_host.gotos.size() == 2; }));
    EXPECT_EQ(m_host.Pages()[0], (std::pair<std::string, std::string>{"page_chart", "1399001"}));
    // Without an "id" the goods is 0.
    EXPECT_EQ(m_host.Pages()[1], (std::pair<std::string, std::string>{"page_chart", "0"}));
    EXPECT_EQ(usage, (std::vector<std::pair<int, int>>{{3602, 1399001}, {3602, 0}}));
}

TEST_F(StatusPaneTest, IndexTextsFromTheGoodsAndBackgroundOnlyWithoutIt)
{
    WriteLayout(StatusLayout(180, {"1", "300"}));
    CGoods* pGoods = GetGoodsTable()->GetGoods(1, TRUE);
    ASSERT_NE(pGoods, nullptr);
    std::memcpy(pGoods->m_szName, "上证指数", 8);
    pGoods->m_nPreClose = 3000000;
    // The last price is 12300 above the previous close, a rise of 0.41 percent, so the change text
    // must start with the up arrow.
    pGoods->m_nLast = 3012300;
    CViewStatus* pPane = MakePane();
    ASSERT_EQ(pPane->GetIndexBlocks().size(), 2u);
    CBlockIndex* pShown = pPane->GetIndexBlocks()[0];
    CBlockIndex* pMissing = pPane->GetIndexBlocks()[1];
    // Checked after the pane is built: laying out a block for goods 300 must not create that
    // goods, or the block would have texts to draw.
    ASSERT_EQ(GetGoodsTable()->GetGoods(300, FALSE), nullptr);

    // Recording is started for each window before it is invalidated, so it holds just the one
    // repaint that UpdateWindow forces.
    pelvar::StartDrawRecording(pShown->GetSafeHwnd());
    pelvar::StartDrawRecording(pMissing->GetSafeHwnd());
    pShown->Invalidate(FALSE);
    pShown->UpdateWindow();
    pMissing->Invalidate(FALSE);
    pMissing->UpdateWindow();
    const auto shown = Texts(pelvar::TakeDrawRecording(pShown->GetSafeHwnd()));
    const auto missing = Texts(pelvar::TakeDrawRecording(pMissing->GetSafeHwnd()));
    pelvar::StopDrawRecording(pShown->GetSafeHwnd());
    pelvar::StopDrawRecording(pMissing->GetSafeHwnd());
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
    // The order is part of what is tested: the name comes first, the change third and the
    // percentage fourth.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0], "上证指数");
    // A rise: the change gets its arrow, the percentage keeps its sign.
    EXPECT_EQ(shown[2].rfind("↑", 0), 0u) << shown[2];
    EXPECT_EQ(shown[3].find("↑"), std::string::npos) << shown[3];

    // A value-data update of the goods repaints the block.
    pelvar::StartDrawRecording(pShown->GetSafeHwnd());
    pShown->OnValueDataChanged(1);
    // The data change only marks the block for repainting, so pending events have to run before
    // the recording is read.
    pelvar::ProcessPendingEvents();
    EXPECT_FALSE(Texts(pelvar::TakeDrawRecording(pShown->GetSafeHwnd())).empty());
    pelvar::StopDrawRecording(pShown->GetSafeHwnd());
    // Registered for its goods; the block without goods is not.
    EXPECT_TRUE(CValueDataManager::GetInstance().IsRegistered(1, pShown));
    // Registration goes by the goods id from the layout, so id 300 is registered even though the
    // table holds no such goods.
    EXPECT_TRUE(CValueDataManager::GetInstance().IsRegistered(300, pMissing));
    // After a new connection the service starts empty; the login registers the blocks again.
    CValueDataManager::GetInstance().Clear();
    pPane->OnAfterLogin(1);
    EXPECT_TRUE(CValueDataManager::GetInstance().IsRegistered(1, pShown));
    // The pane takes its registrations with it.
    m_pPane->DestroyWindow();
    m_pPane = nullptr;
    // A count of zero covers both blocks; an entry left behind would point to a window that no
    // longer exists.
    EXPECT_EQ(CValueDataManager::GetInstance().GetEntryCount(), 0);
}

TEST_F(StatusPaneTest, NetworkIconIsNormalOnlyWhenConnected)
{
    WriteLayout(StatusLayout(180, {"1", "1399001", "300", "1399006"}));
    CViewStatus* pPane = MakePane(960, 59);
    CBlockNetwork& net = pPane->GetNetworkBlock();
    ASSERT_NE(net.GetIcon(TRUE), nullptr);
    ASSERT_NE(net.GetIcon(FALSE), nullptr);
    EXPECT_EQ(net.GetIcon(TRUE)->GetWidth(), 47);
    EXPECT_EQ(net.GetIcon(FALSE)->GetHeight(), 12);
    // A new pane starts in state 1, which counts as not connected: the tip already tells of a
    // network fault before any state is set.
    EXPECT_EQ(pPane->GetNetworkState(), 1);
    EXPECT_EQ(net.GetTipText(), "网络异常,双击图标设置");

    HWND h = net.GetSafeHwnd();
    // Reads all 47 by 12 pixels of the icon, so two states can be compared by what is really on
    // the screen.
    auto picture = [&]
    {
        std::vector<COLORREF> pixels;
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 47; ++x)
                pixels.push_back(pelvar::GetWindowPixel(h, x, y));
        return pixels;
    };
    // Sets the state the pane already has, so that the reference picture is taken from a fresh
    // paint.
    pPane->SetNetworkState(1); // painted now
    const auto abnormal = picture();
    pPane->SetNetworkState(3);
    const auto normal = picture();
    EXPECT_NE(normal, abnormal);
    EXPECT_EQ(net.GetTipText(), "网络正常");
    // Just state 3 shows the normal picture. The values on both sides of it and 0 must give the
    // abnormal one, so the test is for equality and not for a minimum.
    for (int nState : {2, 4, 0})
    {
        pPane->SetNetworkState(nState);
        EXPECT_EQ(picture(), abnormal) << nState;
    }
    // The tip follows the mouse over the icon.
    net.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    // The loop above ended with state 0, so the tip shown is the abnormal one.
    EXPECT_EQ(CXSystemTip::GetInstance()->GetTipText(), "网络异常,双击图标设置");
    CXSystemTip::GetInstance()->DelSystemTips(h);
    pPane->SetNetworkState(3);

    // A double click opens the settings on their network page, unless they are open already.
    std::vector<UINT> dialogs;
    pelvar::ScopedModalAnswerer answerer(
        [&](const pelvar::ModalRequest& r, INT_PTR& result)
        {
            dialogs.push_back(r.id);
            // A second double click while the dialog runs opens nothing.
            net.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
            result = IDCANCEL;
            return true;
        });
    net.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(dialogs, (std::vector<UINT>{331}));

    // The picture of the row as it stands, every block painted.
    ::RedrawWindow(pPane->GetSafeHwnd(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    const std::string path = testsupport::ScreenshotPath("status-pane.png");
    ASSERT_TRUE(pelvar::SaveWindowPng(pPane->GetSafeHwnd(), path));
}

} // namespace
