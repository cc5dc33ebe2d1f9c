// The drawing palettes over a test chart, painted with the program's skin and driven by the
// mouse: the common rows and extensions the masks give, the commands the tool, delete and
// close buttons send to the drawing manager, the extension kept on the screen, the main
// palette's buttons, placement and auto-hide, the trade-plan button by goods, and the overlay
// switches with their "all" toggle. A screenshot shows the line palette over a chart.
#include "tests/drawing/DrawTestPanel.h"

#include "core/base/AppPath.h"
#include "core/base/SystemInfo.h"
#include "core/goods/GoodsTable.h"
#include "drawing/DataDrawTool.h"
#include "drawing/DlgDrawToolMenu.h"
#include "drawing/DlgDrawToolRemove.h"
#include "drawing/DrawPaletteHost.h"
#include "drawing/DrawToolManager.h"
#include "platform/win/kernel/Clock.h"
#include "tests/support/ProgramSkin.h"
#include "ui/dialogs/DlgTxt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

// The test chart as the manager and the palettes see a K-line block.
class CPaletteTestHost : public IDrawChartHost, public IDrawPaletteHost
{
public:
    // Keeps references only, so the panel and the window must outlive the host. The fixture
    // ensures this by declaring them before it.
    CPaletteTestHost(drawingtest::CTestDrawPanel& panel, CWnd& wnd) : m_panel(panel), m_wnd(wnd) {}

    void GetPlotRect(RECT& rect) override { m_panel.GetPlotRect(rect); }
    double YToPrice(int y) override { return m_panel.YToPrice(y); }
    int PriceToY(double dPrice) override { return m_panel.PriceToY(dPrice); }
    int XToBar(int x) override { return m_panel.XToBar(x); }
    int BarToX(int nBar) override { return m_panel.BarToX(nBar); }
    int XToTime(int x) override { return m_panel.XToTime(x); }
    int TimeToX(int nTime) override { return m_panel.TimeToX(nTime); }
    double GetOpen(int nBar) override { return m_panel.GetOpen(nBar); }
    double GetClose(int nBar) override { return m_panel.GetClose(nBar); }
    double GetHigh(int nBar) override { return m_panel.GetHigh(nBar); }
    double GetLow(int nBar) override { return m_panel.GetLow(nBar); }
    double GetVolume(int nBar) override { return m_panel.GetVolume(nBar); }
    double GetBarWidth() override { return m_panel.GetBarWidth(); }
    // Fixed, unlike GetPaletteGoodsId: a test can change the goods the palettes see without
    // changing the chart's.
    int GetGoodsId() override { return 600000; }
    void SetDragging(int nFlag) override { m_panel.SetDragging(nFlag); }
    CDC* GetChartDC() override { return m_panel.GetChartDC(); }
    bool IsBarRangeValid(int nFrom, int nTo) override
    {
        return m_panel.IsBarRangeValid(nFrom, nTo);
    }
    CWnd* GetChartWnd() override { return &m_wnd; }
    int GetDrawChartType() override { return 0; }
    bool IsMinuteStyleChart() override { return false; }
    int GetDrawDataType() override { return 4; }
    int GetDrawPeriod() override { return 1; }
    bool IsCrossHairShown() override { return false; }
    // Nothing is repainted on request; the tests paint explicitly where they need a picture.
    void RepaintChart() override {}
    // The way from the chart side back to the palettes: the menu is told to let go of their
    // checked buttons. The pointer is null until SetUp has made the menu and again from the start
    // of TearDown, hence the check.
    void ReleasePaletteButtons() override
    {
        if (m_pMenu != nullptr)
            m_pMenu->ReleaseCheckedButtons();
    }

    IDrawChartHost* GetPaletteChart() override { return this; }
    // Gives null once the window is destroyed, so nobody gets an owner without a window.
    CWnd* GetPaletteOwner() override { return ::IsWindow(m_wnd.m_hWnd) ? &m_wnd : nullptr; }
    bool IsKLineOwner() override { return true; }
    DWORD GetPaletteGoodsId() override { return m_dwGoods; }
    // The number indexes the array directly, so it must lie between 0 and OVERLAY_COUNT - 1.
    bool IsOverlayOn(int nOverlay) override { return m_bOn[nOverlay]; }
    // The flag is inverted: 0 switches the overlay on and any other value switches it off. The
    // call is recorded first, then the state is updated so that IsOverlayOn agrees with it
    // afterwards.
    void SwitchOverlay(int nOverlay, int bOff) override
    {
        m_arrSwitches.emplace_back(nOverlay, bOff);
        m_bOn[nOverlay] = bOff == 0;
    }
    CWnd* GetPalettePage() override { return m_pPage; }

    CDlgDrawToolMenu* m_pMenu = nullptr;
    DWORD m_dwGoods = 600000;
    // Lists six values, all on. If OVERLAY_COUNT grew, the added overlays would start as off.
    bool m_bOn[OVERLAY_COUNT] = {true, true, true, true, true, true};
    // Every switch in the order it came, as the overlay's number and the "off" flag.
    std::vector<std::pair<int, int>> m_arrSwitches;
    // Not owned. A test that sets it to a local window has to put it back to null before that
    // window goes.
    CWnd* m_pPage = nullptr;

private:
    drawingtest::CTestDrawPanel& m_panel;
    CWnd& m_wnd;
};

// A page window that keeps the trade-plan requests it is sent.
class CTestPageWnd : public CWnd
{
public:
    std::vector<WPARAM> m_arrPlans;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The request is recorded and ends here; other messages take the usual way through CWnd.
        if (message == WM_DRAWMENU_PAGE_TRADE_PLAN)
        {
            m_arrPlans.push_back(wParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Answers the remove dialog with "lines" and keeps the message boxes' texts.
class PaletteRemoveAnswers
{
public:
    // Answers modal dialogs for as long as this object lives. The callback holds this pointer and
    // writes to the counters, so m_answerer is declared last: it is made after them and destroyed
    // before them.
    PaletteRemoveAnswers()
        : m_answerer(
              [this](const pelvar::ModalRequest& request, INT_PTR& result)
              {
                  // Ticks lines and unticks notes before answering OK, so the outcome does not
                  // depend on how the dialog set its boxes.
                  if (request.id == CDlgDrawToolRemove::IDD)
                  {
                      ++m_nDialogs;
                      ::CheckDlgButton(request.hwnd, CDlgDrawToolRemove::IDC_LINES, BST_CHECKED);
                      ::CheckDlgButton(request.hwnd, CDlgDrawToolRemove::IDC_NOTES, BST_UNCHECKED);
                      result = IDOK;
                      return true;
                  }
                  if (request.id == CDlgTxt::IDD)
                  {
                      // A message longer than 255 bytes would be cut here, so look for a short
                      // part of the text near its start.
                      char szText[256] = {};
                      ::GetDlgItemText(request.hwnd, CDlgTxt::IDC_TEXT, szText, sizeof(szText));
                      m_arrMessages.push_back(szText);
                      result = IDOK;
                      return true;
                  }
                  // Returning false marks the dialog as not answered by this object.
                  return false;
              })
    {
    }
    int m_nDialogs = 0;
    std::vector<std::string> m_arrMessages;

private:
    pelvar::ScopedModalAnswerer m_answerer;
};

// Puts the menu with its three palettes and the drawing manager on one test host. Clicks go in at
// a palette's window, and the results are read from the manager's command, the button states and
// the host's records.
class DrawPaletteTest : public ::testing::Test
{
protected:
    // The order matters. The skin is chosen before the palettes are made from it, and the path
    // override is set before the manager exists, so files go to the temporary folder. The host is
    // given the menu as soon as there is one, and the last line handles what creating the windows
    // has posted.
    void SetUp() override
    {
        m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "blue");
        pelvar::SetAppPathOverride(CString(m_app.str().c_str()));
        // Kept because showing the line palette changes this setting, which belongs to the whole
        // process.
        m_info = CSystemInfo::GetInstance().m_bShowDrawLines;
        GetGoodsTable()->GetGoods(600000, TRUE);
        ASSERT_TRUE(m_wnd.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP | WS_VISIBLE, 0, 0, 480,
                                   340, nullptr, nullptr));
        m_dc.Attach(::GetDC(m_wnd.m_hWnd));
        m_panel.SetChartDC(&m_dc);
        CDrawToolManager::CreateInstance(&m_host);
        m_pManager = CDrawToolManager::GetInstance();
        ASSERT_NE(m_pManager, nullptr);
        m_menu = std::make_unique<CDlgDrawToolMenu>(&m_host);
        m_host.m_pMenu = m_menu.get();
        ASSERT_TRUE(m_menu->CreateMenu());
        pelvar::ProcessPendingEvents();
    }
    // Takes things down in roughly the reverse order. The host forgets the menu before the menu is
    // deleted, so a late ReleasePaletteButtons finds null and not a dead object. The device
    // context goes back while its window still exists, and the process-wide setting, path and skin
    // are restored at the end.
    void TearDown() override
    {
        m_host.m_pMenu = nullptr;
        m_menu.reset();
        CDrawToolManager::DestroyInstance(&m_host);
        CDataDrawTool::DeleteInstance();
        ::ReleaseDC(m_wnd.m_hWnd, m_dc.Detach());
        m_wnd.DestroyWindow();
        pelvar::ProcessPendingEvents();
        CSystemInfo::GetInstance().m_bShowDrawLines = m_info;
        pelvar::SetAppPathOverride("");
        m_skin.Restore();
    }

    // The reference comes from the menu on each call, so calling it again after a rebuild gives
    // the palette the menu holds then.
    CDlgDrawToolLine& Line() { return *m_menu->GetLinePalette(); }
    CDlgDrawToolNote& Note() { return *m_menu->GetNotePalette(); }
    CDlgOverlayStatus& Overlay() { return *m_menu->GetOverlayPalette(); }

    // A click at the button's centre, and what it posts handled.
    static void Click(CDlgFloat& palette, const CFloatButton* pButton)
    {
        // A failed assertion leaves only this function, not the test that called it; the test goes
        // on with its next line.
        ASSERT_NE(pButton, nullptr);
        const POINT pt = pButton->m_rect.CenterPoint();
        // The pointer moves onto the button before it is pressed, as with a real mouse. The point
        // is in the palette's own client coordinates, like m_rect.
        pelvar::SimulateMouse(palette.m_hWnd, WM_MOUSEMOVE, pt);
        pelvar::SimulateMouse(palette.m_hWnd, WM_LBUTTONDOWN, pt);
        pelvar::SimulateMouse(palette.m_hWnd, WM_LBUTTONUP, pt);
        // The palettes post their commands, so without this the manager would still show the old
        // command when Click returns.
        pelvar::ProcessPendingEvents();
    }
    // The result may be null for a command the palette has no button for; Click reports that as a
    // failure.
    CFloatButton* Tool(CDlgDrawToolPalette& palette, UINT nCommand)
    {
        return palette.FindToolButton(nCommand);
    }
    static CRect WindowRect(CWnd& wnd)
    {
        CRect rc;
        wnd.GetWindowRect(&rc);
        return rc;
    }
    // A drag on the chart through the manager, as the K-line block hands it over.
    void DragOnChart(POINT from, POINT to)
    {
        m_pManager->OnLButtonDown(from, &m_host);
        m_pManager->OnMouseMove(to, &m_host);
        // Painted between the move and the release, so the object is also drawn once while the
        // drag is still open.
        m_pManager->Paint(&m_dc, &m_host, 1);
        m_pManager->OnLButtonUp(&m_host);
        pelvar::ProcessPendingEvents();
    }
    // What the manager has actually received, as opposed to GetActiveCommand, which is the
    // palette's own view. The tests compare both.
    UINT Command() const { return m_pManager->GetCommand(); }

    testsupport::ProgramSkin m_skin;
    testsupport::TempDir m_app;
    int m_info = 1;
    drawingtest::CTestChartWnd m_wnd;
    CDC m_dc;
    drawingtest::CTestDrawPanel m_panel;
    // Built from m_panel and m_wnd, so it has to stay below them in this list: members are
    // initialised in the order of their declaration.
    CPaletteTestHost m_host{m_panel, m_wnd};
    CDrawToolManager* m_pManager = nullptr;
    std::unique_ptr<CDlgDrawToolMenu> m_menu;
};

// Turns a row of buttons into their command numbers, in the order they are laid out, so that rows
// can be compared in one check.
std::vector<UINT> Commands(const CArray<CFloatButton*>& buttons)
{
    std::vector<UINT> out;
    for (INT_PTR i = 0; i < buttons.GetSize(); ++i)
        out.push_back(static_cast<UINT>(buttons[i]->m_wParam));
    return out;
}

} // namespace

TEST_F(DrawPaletteTest, TheDefaultMasksGiveTheCommonRowsAndTheRestUnfolds)
{
    // Line palette: 压/撑, 趋势, 矩形, 回归带, 弧形 and the text tool after five buttons, each
    // with its label; the others in column pairs from x = 234.
    CDlgDrawToolLine& line = Line();
    EXPECT_EQ(Commands(line.GetCommonButtons()),
              (std::vector<UINT>{34952, 34953, 34959, 34957, 34966, 34972}));
    const char* const labels[] = {"压/撑", "趋势", "矩形", "回归带", "弧形", "文本"};
    const CSize size = line.GetButtonSize();
    EXPECT_EQ(size, CSize(24, 24));
    for (int k = 0; k < 6; ++k)
    {
        const CFloatButton* pButton = line.GetCommonButtons()[k];
        EXPECT_STREQ(pButton->m_label.m_strText, labels[k]);
        EXPECT_TRUE(pButton->m_label.m_bVisible) << k;
        // The buttons are 24 wide and 10 apart, so the lefts are 12, 46, 80 and so on up to 182.
        // The last one ends at 206, inside the base width of 214.
        EXPECT_EQ(pButton->m_rect.TopLeft(), CPoint(12 + k * (10 + 24), 34)) << k;
        EXPECT_EQ(pButton->m_nGroup, CFloatButton::GROUP_RADIO_FIRST);
        EXPECT_EQ(pButton->m_nFrames, 4);
    }
    EXPECT_EQ(Commands(line.GetGroupButtons(0)), (std::vector<UINT>{34954, 34955}));
    // The order is that of the palette's table, not of the numbers: 34960 comes before 34956.
    EXPECT_EQ(Commands(line.GetGroupButtons(1)), (std::vector<UINT>{34960, 34956, 34958}));
    EXPECT_EQ(Commands(line.GetGroupButtons(2)),
              (std::vector<UINT>{34961, 34962, 34963, 34964, 34965}));
    EXPECT_EQ(Commands(line.GetGroupButtons(3)), (std::vector<UINT>{34967, 34968, 34969}));
    // Columns of two, 5 apart; groups 20 apart; separators 10 left of each later group.
    const CArray<CFloatButton*>& channels = line.GetGroupButtons(1);
    // The first group has two tools, which fill one column of 24. With the gap of 20 the second
    // group therefore starts at 278.
    const int nGroup1 = 234 + 24 + 20;
    EXPECT_EQ(channels[0]->m_rect.TopLeft(), CPoint(nGroup1, 20));
    EXPECT_EQ(channels[1]->m_rect.TopLeft(), CPoint(nGroup1, 20 + 24 + 5));
    // The third tool opens a second column at 278 + 24 + 5 = 307, back at the top.
    EXPECT_EQ(channels[2]->m_rect.TopLeft(), CPoint(nGroup1 + 24 + 5, 20));
    EXPECT_FALSE(channels[0]->m_label.m_bVisible) << "a tooltip only";
    EXPECT_STREQ(channels[0]->m_label.m_strText, "通道");
    EXPECT_EQ(line.GetSeparator(1)->m_rect.left, nGroup1 - 10);
    EXPECT_EQ(line.GetSeparator(1)->m_rect.bottom, 114);
    // The group is 53 wide and its heading is centred by half of a width of 20. 53 / 2 is an
    // integer division, so the left edge is 278 + 26 - 10 = 294.
    EXPECT_EQ(line.GetHeading(1)->m_rect.TopLeft(), CPoint(nGroup1 + 53 / 2 - 10, 94));
    // Two, three, five and three tools make 1, 2, 3 and 2 columns, hence widths of 24, 53, 82 and
    // 53. A gap of 20 follows each group, the last one included: 234 + 212 + 80 = 526.
    EXPECT_EQ(line.GetExtendedWidth(), 234 + 24 + 53 + 82 + 53 + 4 * 20);
    EXPECT_EQ(WindowRect(line).Size(), CSize(214, 114));
    // Bottom row: three-state strips ending at y = 112.
    EXPECT_EQ(line.GetClearOne()->m_rect, CRect(10, 88, 34, 112));
    EXPECT_EQ(line.GetClearAll()->m_rect.left, 24 + 15);
    // The button for the extension keeps 10 from the right edge of the folded palette: 214 - 10 =
    // 204.
    EXPECT_EQ(line.GetAdd()->m_rect.right, 204);
    EXPECT_EQ(line.GetClearAll()->m_wParam, static_cast<WPARAM>(35052));
    EXPECT_STREQ(line.GetClearAll()->m_label.m_strText, "删除所有画线");
    EXPECT_STREQ(line.GetClearOne()->m_label.m_strText, "选择性删除");
    EXPECT_STREQ(line.GetTitle()->m_strText, "常用线形");

    // Note palette: positions 0 to 3, 20 and 21, no labels; the first group has nothing left
    // for the extension: no heading, no width, no separator before the next group.
    CDlgDrawToolNote& note = Note();
    EXPECT_EQ(Commands(note.GetCommonButtons()),
              (std::vector<UINT>{34972, 35054, 34973, 34970, 35085, 35086}));
    for (int k = 0; k < 6; ++k)
    {
        // The gap is 7 here and not 10, so the lefts are 12, 43, 74 up to 167. The sixth button
        // ends at 191, inside the base width of 200.
        EXPECT_EQ(note.GetCommonButtons()[k]->m_rect.TopLeft(), CPoint(12 + k * (7 + 24), 34));
        EXPECT_TRUE(note.GetCommonButtons()[k]->m_label.m_strText.IsEmpty());
    }
    EXPECT_EQ(note.GetGroupButtons(0).GetSize(), 0);
    EXPECT_EQ(note.GetGroupButtons(1).GetSize(), 10);
    EXPECT_EQ(note.GetGroupButtons(2).GetSize(), 8);
    EXPECT_FALSE(note.GetHeading(0)->m_bVisible) << "基础标注";
    EXPECT_FALSE(note.GetSeparator(1)->m_bVisible) << "before 数字标注";
    EXPECT_TRUE(note.GetHeading(1)->m_bVisible);
    EXPECT_TRUE(note.GetSeparator(2)->m_bVisible);
    // 220 is the base width of 200 plus one gap of 20, the place where the first group would have
    // begun.
    EXPECT_EQ(note.GetGroupButtons(1)[0]->m_rect.left, 220) << "the empty group takes no width";
    EXPECT_EQ(note.GetHeading(1)->m_rect.left, 220 + (140 - 48) / 2);
    // Ten tools make five columns, 5 * 24 + 4 * 5 = 140 wide, and eight make four, 4 * 24 + 3 * 5
    // = 111. With a gap after each group the total is 511.
    EXPECT_EQ(note.GetExtendedWidth(), 220 + 140 + 20 + 111 + 20);
    EXPECT_EQ(note.GetClearAll()->m_wParam, static_cast<WPARAM>(35053));
    EXPECT_EQ(note.GetAdd()->m_rect.right, 190);
    EXPECT_EQ(WindowRect(note).Size(), CSize(200, 114));
}

TEST_F(DrawPaletteTest, OtherMasksPickOtherCommonRows)
{
    // One palette built from a given mask, with the common row it must show.
    struct Case
    {
        DWORD dwMask;
        bool bLine;
        std::vector<UINT> common;
        int nLeftOut; // tools of the mask beyond the six the row holds
    };
    // Each set bit asks for the tool at that position, and the row holds six. 0x1F03 sets seven
    // bits: positions 0 and 1, then 8 to 12. The first six tools fill the row, one is left out,
    // and no place remains for the text tool. 0x3FF00000 sets ten bits, so four are left out.
    const Case cases[] = {
        {0x0000001F, false, {34972, 35054, 34973, 34970}, 0},
        {0x0000000F, true, {34952, 34953, 34954, 34955}, 0},
        // Five tools at the end of a group: the text tool follows them.
        {0x00001F00, true, {34960, 34959, 34956, 34957, 34958, 34972}, 0},
        {0x00001F03, true, {34952, 34953, 34960, 34959, 34956, 34957}, 1},
        {0x00000000, true, {}, 0},
        {0x3FF00000, false, {35085, 35086, 35088, 35090, 35087, 35089}, 4},
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<CDlgDrawToolPalette> pPalette;
        if (c.bLine)
            pPalette = std::make_unique<CDlgDrawToolLine>(&m_host, c.dwMask);
        else
            pPalette = std::make_unique<CDlgDrawToolNote>(&m_host, c.dwMask);
        ASSERT_TRUE(pPalette->CreatePalette());
        EXPECT_EQ(Commands(pPalette->GetCommonButtons()), c.common) << std::hex << c.dwMask;
        // Every other tool is in the extension, once.
        int nAll = static_cast<int>(pPalette->GetCommonButtons().GetSize());
        // Adds up the groups of the extension; together with the common row this is every tool
        // button the palette has.
        for (int g = 0; g < pPalette->GetSpec().nGroups; ++g)
            nAll += static_cast<int>(pPalette->GetGroupButtons(g).GetSize());
        // The text tool, 34972, can stand in the line palette's row without being one of the tools
        // its table counts, so the sum below allows one more when it is there.
        const bool bText =
            c.bLine && std::find(c.common.begin(), c.common.end(), 34972u) != c.common.end();
        // Tools of the mask that do not fit in the row are not put into the extension either,
        // which is why they are added here to reach the table's total.
        EXPECT_EQ(nAll + c.nLeftOut, pPalette->GetSpec().nTools + (bText ? 1 : 0))
            << std::hex << c.dwMask;
        // The window is destroyed before the smart pointer deletes its object at the end of the
        // round.
        pPalette->DestroyWindow();
    }
}

TEST_F(DrawPaletteTest, ToolButtonsCommandTheManagerAndSelectWhenReleased)
{
    m_menu->ShowLinePalette();
    CDlgDrawToolLine& line = Line();
    Click(line, Tool(line, 34953));
    EXPECT_EQ(Command(), 34953u) << "趋势";
    EXPECT_EQ(line.GetActiveCommand(), 34953u);
    // Another tool: the first lets go (select), then the new command.
    Click(line, Tool(line, 34959));
    EXPECT_EQ(Command(), 34959u);
    EXPECT_EQ(Tool(line, 34953)->m_nState, CFloatButton::STATE_NORMAL);
    // The tools exclude each other, so after the second click just one button is pressed.
    EXPECT_EQ(line.GetPressedButtons(), std::vector<CFloatButton*>{Tool(line, 34959)});
    // The same again: released, select.
    Click(line, Tool(line, 34959));
    // Select is the command the manager falls back to whenever a tool's button is let go.
    EXPECT_EQ(Command(), static_cast<UINT>(DRAWCMD_SELECT));
    EXPECT_TRUE(line.GetPressedButtons().empty());
    EXPECT_EQ(line.GetActiveCommand(), 0u);
    // An extension tool commands as well.
    Click(line, line.GetAdd());
    // This tool lies beyond the folded width, so the extension had to be opened by the click
    // before.
    Click(line, Tool(line, 34969));
    EXPECT_EQ(Command(), 34969u) << "甘氏线";

    // Delete by click while there is an object; its release selects again.
    Click(line, Tool(line, 34959));
    DragOnChart(POINT{100, 100}, POINT{200, 180});
    // The finished drag has already released the rectangle's button, so the delete button starts
    // from select.
    ASSERT_EQ(m_pManager->GetObjects().GetObjectCount(), 1);
    Click(line, line.GetClearOne());
    EXPECT_EQ(Command(), static_cast<UINT>(DRAWCMD_DELETE));
    EXPECT_EQ(line.GetActiveCommand(), static_cast<UINT>(DRAWCMD_DELETE));
    Click(line, line.GetClearOne());
    EXPECT_EQ(Command(), static_cast<UINT>(DRAWCMD_SELECT));

    // The note palette takes note commands only.
    const CDlgDrawToolNote& note = Note();
    // The note commands are not one unbroken range: 34971 and 35053 are refused, although numbers
    // on both sides of each are used. 35053 is the note palette's own button for deleting all,
    // which is not a tool.
    for (UINT nCommand : {34970u, 34972u, 34973u, 35054u, 35055u, 35094u})
        EXPECT_TRUE(note.IsToolCommand(nCommand)) << nCommand;
    for (UINT nCommand : {34951u, 34953u, 34971u, 35049u, 35053u, 35095u})
        EXPECT_FALSE(note.IsToolCommand(nCommand)) << nCommand;
    m_menu->ShowNotePalette();
    Click(Note(), Tool(Note(), 35086));
    EXPECT_EQ(Command(), 35086u);
}

// The rectangle stands for every two-point tool here: it is the one the factory makes so far.
TEST_F(DrawPaletteTest, AFinishedObjectLetsItsButtonGoAndTheManagerSelects)
{
    m_menu->ShowLinePalette();
    CDlgDrawToolLine& line = Line();
    Click(line, Tool(line, 34959));
    ASSERT_EQ(Command(), 34959u);
    DragOnChart(POINT{80, 200}, POINT{300, 90});
    // The drag ends the object, and the button comes up without a click on the palette. The
    // palette and the manager must then agree again: nothing pressed, and select.
    EXPECT_EQ(m_pManager->GetObjects().GetObjectCount(), 1);
    EXPECT_TRUE(line.GetPressedButtons().empty());
    EXPECT_EQ(Command(), static_cast<UINT>(DRAWCMD_SELECT));
    EXPECT_EQ(line.GetActiveCommand(), 0u);
    // The next press on the same button draws again.
    Click(line, Tool(line, 34959));
    EXPECT_EQ(Command(), 34959u);
    // Showing the palette again returns every button without a word.
    m_menu->ShowLinePalette();
    // Here the two differ on purpose: the buttons are up, but the manager keeps the rectangle
    // command because a silent return sends nothing.
    EXPECT_TRUE(line.GetPressedButtons().empty());
    EXPECT_EQ(Command(), 34959u) << "nothing was sent";
    // Another button's object lets its button go the same way: the trend line.
    Click(line, Tool(line, 34953));
    DragOnChart(POINT{80, 200}, POINT{300, 90});
    ASSERT_EQ(m_pManager->GetObjects().GetObjectCount(), 2);
    // Objects are kept in the order they were drawn, so the trend line is at index 1, after the
    // rectangle.
    EXPECT_STREQ(m_pManager->GetObjects().GetAt(1)->ClassName(), "QSLineTool");
    EXPECT_TRUE(line.GetPressedButtons().empty());
    EXPECT_EQ(Command(), static_cast<UINT>(DRAWCMD_SELECT));
}

TEST_F(DrawPaletteTest, ASkinChangeKeepsThePressedButtonsAndSwitches)
{
    m_menu->ShowLinePalette();
    Click(Line(), Line().GetAdd());
    Click(Line(), Tool(Line(), 34959));
    // Set before the palette is shown, because showing it is what reads the switches from the
    // host.
    m_host.m_bOn[IDrawPaletteHost::OVERLAY_REPORTS] = false;
    m_menu->ShowOverlayPalette();
    m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", "white");
    // The new skin takes effect in the palettes only with this call. The checks below fetch the
    // palette and its buttons anew and use no pointer from before it.
    m_menu->Rebuild();
    pelvar::ProcessPendingEvents();
    // Both are pressed at once: the tool and the button that holds the extension open. The tool is
    // listed first.
    EXPECT_EQ(Line().GetPressedButtons(),
              (std::vector<CFloatButton*>{Tool(Line(), 34959), Line().GetAdd()}));
    EXPECT_EQ(Line().GetActiveCommand(), 34959u);
    EXPECT_EQ(Command(), 34959u);
    // The extension stays open across the change because its button is still pressed.
    EXPECT_EQ(WindowRect(Line()).Width(), Line().GetExtendedWidth());
    EXPECT_EQ(Overlay().GetToggle(IDrawPaletteHost::OVERLAY_REPORTS)->m_nState,
              CFloatButton::STATE_NORMAL);
    EXPECT_EQ(Overlay().GetToggle(IDrawPaletteHost::OVERLAY_MINE)->m_nState,
              CFloatButton::STATE_PRESSED);
    // The button pressed before the change still lets go as it should.
    Click(Line(), Tool(Line(), 34959));
    EXPECT_EQ(Command(), static_cast<UINT>(DRAWCMD_SELECT));
    // The extension's button does not belong to the tools' exclusive set, so releasing a tool
    // leaves it pressed.
    EXPECT_EQ(Line().GetPressedButtons(), std::vector<CFloatButton*>{Line().GetAdd()});
}

TEST_F(DrawPaletteTest, ClearAllLetsGoAndOpensTheRemoveDialog)
{
    m_menu->ShowLinePalette();
    CDlgDrawToolLine& line = Line();
    {
        // The answers live in a block of their own, so the second run below starts again with
        // empty records.
        PaletteRemoveAnswers answers;
        Click(line, line.GetClearAll());
        // With no object to delete, a message appears in place of the dialog.
        EXPECT_EQ(answers.m_nDialogs, 0);
        ASSERT_EQ(answers.m_arrMessages.size(), 1u);
        EXPECT_NE(answers.m_arrMessages[0].find("没有可删除的元素。"), std::string::npos);
    }
    Click(line, Tool(line, 34959));
    DragOnChart(POINT{100, 100}, POINT{200, 180});
    // Another tool is pressed first, so that there is a button and a command for the deletion to
    // let go.
    Click(line, Tool(line, 34953));
    ASSERT_EQ(Command(), 34953u);
    {
        PaletteRemoveAnswers answers;
        Click(line, line.GetClearAll());
        EXPECT_EQ(answers.m_nDialogs, 1);
        EXPECT_TRUE(answers.m_arrMessages.empty());
    }
    // The rectangle counts as a line, so the ticked box in the answered dialog is enough to remove
    // it.
    EXPECT_EQ(m_pManager->GetObjects().GetObjectCount(), 0);
    EXPECT_TRUE(line.GetPressedButtons().empty());
    EXPECT_EQ(Command(), static_cast<UINT>(DRAWCMD_SELECT));

    // Close: released and hidden.
    Click(line, Tool(line, 34952));
    ASSERT_EQ(Command(), 34952u);
    Click(line, &line.GetCloseButton());
    EXPECT_FALSE(line.IsWindowVisible());
    EXPECT_TRUE(line.GetPressedButtons().empty());
    EXPECT_EQ(Command(), static_cast<UINT>(DRAWCMD_SELECT));
}

TEST_F(DrawPaletteTest, AddUnfoldsTheExtensionWithinTheScreen)
{
    m_menu->ShowLinePalette();
    CDlgDrawToolLine& line = Line();
    const int nScreen = ::GetSystemMetrics(SM_CXSCREEN);
    // Without a screen wider than the open palette, the positions below could not hold.
    ASSERT_GT(nScreen, line.GetExtendedWidth());
    // At the screen's right edge: moved left just enough.
    line.SetWindowPos(nullptr, nScreen - 214, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Click(line, line.GetAdd());
    // The right edge stays on the screen's edge and the left moves by the added width, 526 - 214 =
    // 312.
    EXPECT_EQ(WindowRect(line), CRect(nScreen - line.GetExtendedWidth(), 40, nScreen, 154));
    EXPECT_EQ(line.GetAdd()->m_nState, CFloatButton::STATE_PRESSED);
    // The close button follows the right edge of the window, here the extended one.
    EXPECT_EQ(line.GetCloseButton().m_rect.right, line.GetExtendedWidth());
    // Folded: the base width where it stands.
    Click(line, line.GetAdd());
    // Folding does not undo the earlier move: the left edge stays, so the palette no longer
    // touches the screen's edge.
    EXPECT_EQ(WindowRect(line), CRect(nScreen - line.GetExtendedWidth(), 40,
                                      nScreen - line.GetExtendedWidth() + 214, 154));
    EXPECT_EQ(line.GetAdd()->m_nState, CFloatButton::STATE_NORMAL);
    // Room enough: it stays.
    line.SetWindowPos(nullptr, 10, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Click(line, line.GetAdd());
    EXPECT_EQ(WindowRect(line), CRect(10, 30, 10 + line.GetExtendedWidth(), 144));
}

TEST_F(DrawPaletteTest, TheMainPaletteStacksItsButtonsAndOpensThePalettes)
{
    // The frame's size; four buttons in equal gaps of (126 - 4 * 24) / 5 = 6.
    EXPECT_EQ(WindowRect(*m_menu).Size(), CSize(32, 126));
    int y = 6;
    for (const CFloatButton* pButton : {m_menu->GetLineButton(), m_menu->GetNoteButton(),
                                        m_menu->GetTradePlanButton(), m_menu->GetOverlayButton()})
    {
        // The 24 wide buttons are centred in a frame of 32, which gives x = 4. The tops are 6, 36,
        // 66 and 96, so the last button ends at 120 with the same gap of 6 below it.
        EXPECT_EQ(pButton->m_rect.TopLeft(), CPoint(4, y));
        y += 24 + 6;
    }
    // Beside the chart, 30 above its top, kept on the screen.
    m_wnd.MoveWindow(100, 200, 400, 300);
    m_menu->ShowMenu();
    EXPECT_TRUE(m_menu->IsWindowVisible());
    // The chart's right edge is 100 + 400 = 500, and its top less 30 is 170.
    EXPECT_EQ(WindowRect(*m_menu).TopLeft(), CPoint(500, 170));
    const int nScreen = ::GetSystemMetrics(SM_CXSCREEN);
    m_wnd.MoveWindow(nScreen - 100, 10, 400, 300);
    m_menu->ShowMenu();
    // Here 10 - 30 would be above the screen and the chart's edge lies beyond its right side, so
    // both values are limited: x to the screen's width less 32, and y to 0.
    EXPECT_EQ(WindowRect(*m_menu).TopLeft(), CPoint(nScreen - 32, 0));

    // The line button: the drawings switch on, the palette beside the chart.
    CSystemInfo::GetInstance().m_bShowDrawLines = 0;
    // Both the stored setting and the manager are off beforehand, so the checks after the click
    // show that the button switches on each of them.
    m_pManager->EnableDrawing(0);
    m_wnd.MoveWindow(0, 0, 480, 340);
    m_menu->ShowMenu();
    Click(*m_menu, m_menu->GetLineButton());
    EXPECT_FALSE(m_menu->IsWindowVisible());
    EXPECT_TRUE(Line().IsWindowVisible());
    EXPECT_EQ(WindowRect(Line()).TopLeft(), CPoint(480, 0));
    EXPECT_EQ(CSystemInfo::GetInstance().m_bShowDrawLines, 1);
    EXPECT_EQ(m_pManager->IsEnabled(), 1);
    // Opening the palette turns the drawings on but chooses no tool.
    EXPECT_EQ(Command(), static_cast<UINT>(DRAWCMD_SELECT));
    // A tool pressed, then the main palette again: the sub-palettes let go and hide.
    Click(Line(), Tool(Line(), 34953));
    m_menu->ShowMenu();
    EXPECT_FALSE(Line().IsWindowVisible());
    // ShowMenu is called directly, not through Click, so the posted select command has to be
    // handled here before it can be read.
    pelvar::ProcessPendingEvents();
    EXPECT_EQ(Command(), static_cast<UINT>(DRAWCMD_SELECT));
    Click(*m_menu, m_menu->GetNoteButton());
    EXPECT_TRUE(Note().IsWindowVisible());
    EXPECT_FALSE(Line().IsWindowVisible());
    m_menu->ShowMenu();
    Click(*m_menu, m_menu->GetOverlayButton());
    EXPECT_TRUE(Overlay().IsWindowVisible());
    EXPECT_FALSE(Note().IsWindowVisible());
    // Hiding the menu also closes the sub-palette that was opened from it.
    m_menu->HideMenu();
    EXPECT_FALSE(Overlay().IsWindowVisible());
}

TEST_F(DrawPaletteTest, TheTradePlanButtonServesStocksOnly)
{
    struct Case
    {
        DWORD dwGoods;
        bool bEnabled;
    };
    const Case cases[] = {{600000, true},   {1000001, true},  {2001001, false}, {2002005, false},
                          {2003010, false}, {1399001, false}, {1, false}};
    for (const Case& c : cases)
    {
        m_host.m_dwGoods = c.dwGoods;
        // The button's state is taken from the host's goods when the menu is shown, so the goods
        // have to be set before this call.
        m_menu->ShowMenu();
        EXPECT_EQ(m_menu->GetTradePlanButton()->m_nState,
                  c.bEnabled ? CFloatButton::STATE_NORMAL : CFloatButton::STATE_DISABLED)
            << c.dwGoods;
    }
    // Pressed: the page is asked for the goods' plan.
    CTestPageWnd page;
    ASSERT_TRUE(
        page.CreateEx(0, AfxRegisterWndClass(0), "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    m_host.m_pPage = &page;
    m_host.m_dwGoods = 600000;
    m_menu->ShowMenu();
    Click(*m_menu, m_menu->GetTradePlanButton());
    // The request carries the number of the goods as its WPARAM, and the menu closes once it has
    // been sent.
    EXPECT_EQ(page.m_arrPlans, std::vector<WPARAM>{600000});
    EXPECT_FALSE(m_menu->IsWindowVisible());
    // Disabled: the click does nothing.
    m_host.m_dwGoods = 2001001;
    m_menu->ShowMenu();
    Click(*m_menu, m_menu->GetTradePlanButton());
    // The count is still the one from before, and the menu stays open, so the disabled button
    // neither sends nor closes.
    EXPECT_EQ(page.m_arrPlans.size(), 1u);
    EXPECT_TRUE(m_menu->IsWindowVisible());
    // The page is a local object, so the host lets go of it before its window is destroyed.
    m_host.m_pPage = nullptr;
    page.DestroyWindow();
}

TEST_F(DrawPaletteTest, TheMainPaletteHidesUnlessTheCursorRestsOnIt)
{
    pelvar::ManualClock clock(100000);
    // From here on time moves only when the test advances it, until the scope ends.
    pelvar::ScopedClock scoped(clock);
    // Time advances in steps of 100 with the events handled after each, so a timer comes due near
    // its proper moment and not after one long jump.
    auto wait = [&](int ms)
    {
        for (int t = 0; t < ms; t += 100)
        {
            clock.Advance(100);
            pelvar::ProcessPendingEvents();
        }
    };
    // A palette of its own, made under the test clock.
    CDlgDrawToolMenu menu(&m_host);
    ASSERT_TRUE(menu.CreateMenu());
    ::SetCursorPos(5, 300);
    // The cursor was set to (5, 300) first. The chart is 480 wide, and the menu stands beside it,
    // so the cursor is clearly off the menu.
    menu.ShowMenu();
    ASSERT_TRUE(menu.IsAutoHide());
    wait(2000);
    EXPECT_TRUE(menu.IsWindowVisible());
    // The menu is still there after 2000 ms and gone after 3100 in all, so the limit lies between
    // these two.
    wait(1100);
    EXPECT_FALSE(menu.IsWindowVisible());
    // The cursor on it keeps it.
    menu.ShowMenu();
    const CRect rc = WindowRect(menu);
    ::SetCursorPos(rc.left + 2, rc.top + 2);
    // Nearly twice the time that hid the menu before, yet the resting cursor keeps it open.
    wait(6000);
    EXPECT_TRUE(menu.IsWindowVisible());
    ::SetCursorPos(5, 300);
    // Once the cursor has left, the same span as in the first run is enough to hide it.
    wait(3100);
    EXPECT_FALSE(menu.IsWindowVisible());
}

TEST_F(DrawPaletteTest, OverlayTogglesSwitchTheChartAndKeepAllInStep)
{
    m_host.m_bOn[IDrawPaletteHost::OVERLAY_NOTES] = false;
    m_host.m_bOn[IDrawPaletteHost::OVERLAY_REPORTS] = false;
    m_menu->ShowOverlayPalette();
    CDlgOverlayStatus& overlay = Overlay();
    EXPECT_EQ(overlay.GetToggle(IDrawPaletteHost::OVERLAY_NOTES)->m_nState,
              CFloatButton::STATE_NORMAL);
    EXPECT_EQ(overlay.GetToggle(IDrawPaletteHost::OVERLAY_DRAWINGS)->m_nState,
              CFloatButton::STATE_PRESSED);
    // "all" is pressed only while every overlay is on, and two are off here.
    EXPECT_EQ(overlay.GetAll()->m_nState, CFloatButton::STATE_NORMAL);
    EXPECT_EQ(overlay.GetToggle(IDrawPaletteHost::OVERLAY_TRADE_PLANS)->m_rect.TopLeft(),
              CPoint(100, 10));
    EXPECT_EQ(overlay.GetAll()->m_rect.bottom, 108);

    // "all" switches on the two that were off, and only those.
    Click(overlay, overlay.GetAll());
    // The second value of a pair is the "off" flag, so 0 means switched on. The four that were
    // already on get no call.
    EXPECT_EQ(m_host.m_arrSwitches,
              (std::vector<std::pair<int, int>>{{IDrawPaletteHost::OVERLAY_NOTES, 0},
                                                {IDrawPaletteHost::OVERLAY_REPORTS, 0}}));
    EXPECT_EQ(overlay.GetAll()->m_nState, CFloatButton::STATE_PRESSED);
    // One off: "all" goes out.
    m_host.m_arrSwitches.clear();
    Click(overlay, overlay.GetToggle(IDrawPaletteHost::OVERLAY_BIG_EVENTS));
    EXPECT_EQ(m_host.m_arrSwitches,
              (std::vector<std::pair<int, int>>{{IDrawPaletteHost::OVERLAY_BIG_EVENTS, 1}}));
    EXPECT_EQ(overlay.GetAll()->m_nState, CFloatButton::STATE_NORMAL);
    // On again: "all" back in.
    Click(overlay, overlay.GetToggle(IDrawPaletteHost::OVERLAY_BIG_EVENTS));
    EXPECT_EQ(overlay.GetAll()->m_nState, CFloatButton::STATE_PRESSED);
    // "all" released: all six off.
    m_host.m_arrSwitches.clear();
    Click(overlay, overlay.GetAll());
    // Every overlay was on, so releasing "all" has to send one call for each of the six.
    EXPECT_EQ(m_host.m_arrSwitches.size(), 6u);
    for (bool bOn : m_host.m_bOn)
        EXPECT_FALSE(bOn);
    EXPECT_EQ(overlay.GetAll()->m_nState, CFloatButton::STATE_NORMAL);
    // Shown again: the switches as they stand.
    m_host.m_bOn[IDrawPaletteHost::OVERLAY_MINE] = true;
    m_menu->ShowOverlayPalette();
    // The change was made in the host behind the palette's back; showing the palette again is what
    // picks it up.
    EXPECT_EQ(overlay.GetToggle(IDrawPaletteHost::OVERLAY_MINE)->m_nState,
              CFloatButton::STATE_PRESSED);
    EXPECT_EQ(overlay.GetToggle(IDrawPaletteHost::OVERLAY_DRAWINGS)->m_nState,
              CFloatButton::STATE_NORMAL);
}

// The line palette unfolded over a chart of the program's skins, "趋势" pressed in, composed as
// the screen shows it and saved to look at.
class DrawPaletteScreenshotTest : public DrawPaletteTest,
                                  public ::testing::WithParamInterface<const char*>
{
};

TEST_P(DrawPaletteScreenshotTest, TheLinePaletteOverAChart)
{
    // SetUp has already built the palettes with the blue skin, so they are rebuilt after the
    // parameter's skin is chosen.
    m_skin.Select(PELVAR_PROGRAM_DIR "Skin/", GetParam());
    m_menu->Rebuild();
    m_wnd.MoveWindow(0, 0, 640, 360);
    // The plot keeps 10 from each side of the enlarged 640 x 360 window.
    m_panel.SetPlot(RECT{10, 10, 630, 350});
    m_menu->ShowLinePalette();
    CDlgDrawToolLine& line = Line();
    line.SetWindowPos(nullptr, 60, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    Click(line, line.GetAdd());
    Click(line, Tool(line, 34953));
    // Moves the pointer to a corner away from the buttons, so that none is drawn as hovered in the
    // comparison.
    pelvar::SimulateMouse(line.m_hWnd, WM_MOUSEMOVE, POINT{2, 2});
    pelvar::ProcessPendingEvents();
    const CFloatButton* pTrend = Tool(line, 34953);
    ASSERT_EQ(pTrend->m_nState, CFloatButton::STATE_PRESSED);

    // The pressed button shows the strip's third frame.
    CImage* pStrip = pTrend->m_pImage;
    ASSERT_NE(pStrip, nullptr);
    int nChecked = 0;
    // Samples 25 points, at 2, 6, 10, 14 and 18 both ways, in a button of 24 x 24. The frames lie
    // below one another in the strip, so the third one begins at 2 * 24 = 48.
    for (int y = 2; y < 22; y += 4)
        for (int x = 2; x < 22; x += 4)
        {
            const COLORREF clrFrame = pStrip->GetPixel(x, 2 * 24 + y);
            // This is the colour key: such pixels let the background through, so the window does
            // not show the strip's colour there.
            if (clrFrame == RGB(5, 3, 94))
                continue;
            EXPECT_TRUE(
                testsupport::Near(pelvar::GetWindowPixel(line.m_hWnd, pTrend->m_rect.left + x,
                                                         pTrend->m_rect.top + y),
                                  clrFrame, 2))
                << x << "," << y;
            ++nChecked;
        }
    // Guards against a loop that passed because nearly all of its points were skipped as
    // see-through.
    EXPECT_GT(nChecked, 10);
    // A button at rest lets the frame show through its clear pixels: its corner is the frame's.
    const CFloatButton* pLevels = Tool(line, 34952);
    ASSERT_EQ(pLevels->m_nState, CFloatButton::STATE_NORMAL);
    // The reference pixel lies two to the left of the button, on the bare frame.
    EXPECT_EQ(pelvar::GetWindowPixel(line.m_hWnd, pLevels->m_rect.left, pLevels->m_rect.top),
              pelvar::GetWindowPixel(line.m_hWnd, pLevels->m_rect.left - 2, pLevels->m_rect.top));

    // The chart, then the palette as the screen shows it (its colour key see-through) over it.
    CClientDC dc(&m_wnd);
    m_panel.PaintChart(&dc);
    const std::string strPalette = (m_app.path() / "palette.png").string();
    // The palette goes through a file in the temporary folder, which is then loaded as an image to
    // be drawn over the chart.
    ASSERT_TRUE(pelvar::SaveWindowPng(line.m_hWnd, strPalette));
    CImage face;
    ASSERT_TRUE(SUCCEEDED(face.Load(strPalette.c_str())));
    const CRect rcPalette = WindowRect(line);
    // Screen coordinates serve as client coordinates here. That works because the chart is a
    // borderless popup at (0, 0).
    face.Draw(dc.GetSafeHdc(), rcPalette.left, rcPalette.top);
    pelvar::ProcessPendingEvents();
    // Checks the centre of the pressed button in the composed picture, which proves that the
    // palette was drawn at the right place.
    EXPECT_TRUE(testsupport::Near(pelvar::GetWindowPixel(m_wnd.m_hWnd,
                                                         rcPalette.left + pTrend->m_rect.left + 12,
                                                         rcPalette.top + pTrend->m_rect.top + 12),
                                  pStrip->GetPixel(12, 2 * 24 + 12), 2));
    // The skin's name is part of the file name, so the runs do not overwrite each other's picture.
    const std::string path = testsupport::ScreenshotPath(
        (std::string("drawing-palette-") + GetParam() + ".png").c_str());
    EXPECT_TRUE(pelvar::SaveWindowPng(m_wnd.m_hWnd, path));
}

// Each value is a skin name passed to Select, so a new skin can be covered by adding its name
// here.
INSTANTIATE_TEST_SUITE_P(Skins, DrawPaletteScreenshotTest, ::testing::Values("blue", "white"));
