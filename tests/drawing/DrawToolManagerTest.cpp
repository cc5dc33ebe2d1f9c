// The drawing manager over a test chart: its one instance and the chart it belongs to, the
// claim value the chart obeys, drawing, selecting and moving objects, deleting by click, by
// key and through the remove dialog, text notes through the editor, and a change of record
// in the middle of a drag. Every change is checked in the record file it rewrites.
#include "tests/drawing/DrawTestPanel.h"

#include "core/base/AppPath.h"
#include "core/goods/GoodsTable.h"
#include "drawing/BoxTool.h"
#include "drawing/DataDrawTool.h"
#include "drawing/DlgDrawToolRemove.h"
#include "drawing/DrawToolManager.h"
#include "drawing/NoteTools.h"
#include "drawing/TextToolEdit.h"
#include "drawing/TriangleTool.h"
#include "ui/dialogs/DlgTxt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

using drawingtest::DrawingTest;

// The test chart as the manager sees a K-line block.
class CTestChartHost : public IDrawChartHost
{
public:
    // Keeps references only, so the panel and window must outlive the host. In the fixture they
    // are base class members and therefore do.
    CTestChartHost(drawingtest::CTestDrawPanel& panel, CWnd& wnd) : m_panel(panel), m_wnd(wnd) {}

    void GetPlotRect(RECT& rect) override { m_panel.GetPlotRect(rect); }
    double YToPrice(int y) override { return m_panel.YToPrice(y); }
    int PriceToY(double dPrice) override { return m_panel.PriceToY(dPrice); }
    int XToBar(int x) override { return m_panel.XToBar(x); }
    int BarToX(int nBar) override { return m_panel.BarToX(nBar); }
    // With m_bNoBars set, every x gives time 0, the same answer a panel without bars gives. The
    // other calls still reach the panel's real bars, so only the time lookup shows the loss.
    int XToTime(int x) override { return m_bNoBars ? 0 : m_panel.XToTime(x); }
    int TimeToX(int nTime) override { return m_panel.TimeToX(nTime); }
    double GetOpen(int nBar) override { return m_panel.GetOpen(nBar); }
    double GetClose(int nBar) override { return m_panel.GetClose(nBar); }
    double GetHigh(int nBar) override { return m_panel.GetHigh(nBar); }
    double GetLow(int nBar) override { return m_panel.GetLow(nBar); }
    double GetVolume(int nBar) override { return m_panel.GetVolume(nBar); }
    double GetBarWidth() override { return m_panel.GetBarWidth(); }
    int GetGoodsId() override { return 600000; }
    void SetDragging(int nFlag) override { m_panel.SetDragging(nFlag); }
    CDC* GetChartDC() override { return m_panel.GetChartDC(); }
    bool IsBarRangeValid(int nFrom, int nTo) override
    {
        return m_panel.IsBarRangeValid(nFrom, nTo);
    }

    CWnd* GetChartWnd() override { return &m_wnd; }
    int GetDrawChartType() override { return m_nChartType; }
    bool IsMinuteStyleChart() override { return false; }
    int GetDrawDataType() override { return 4; }
    // The period is part of the record key: data type 4 with period 1 goes to 600000.4001, and
    // with period 2 to 600000.4002.
    int GetDrawPeriod() override { return m_nPeriod; }
    bool IsCrossHairShown() override { return false; }
    // Repaint and palette requests are only counted. Nothing is painted unless a test calls Paint
    // itself.
    void RepaintChart() override { ++m_nRepaints; }
    void ReleasePaletteButtons() override { ++m_nPaletteReleases; }

    int m_nChartType = 0;
    int m_nPeriod = 1;
    bool m_bNoBars = false;
    int m_nRepaints = 0;
    int m_nPaletteReleases = 0;

private:
    drawingtest::CTestDrawPanel& m_panel;
    CWnd& m_wnd;
};

// Runs the manager against a real window and real record files in a temporary directory. In these
// tests a handler's result of 1 means the manager has claimed the event, and 0 leaves it to the
// chart.
class DrawToolManagerTest : public DrawingTest
{
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        // The path is redirected before the manager exists, so its records are looked up and
        // written under the temporary directory and not in the user's own data.
        pelvar::SetAppPathOverride(CString(m_app.str().c_str()));
        GetGoodsTable()->GetGoods(600000, TRUE);
        CDrawToolManager::CreateInstance(&m_host);
        m_pManager = CDrawToolManager::GetInstance();
        ASSERT_NE(m_pManager, nullptr);
    }
    void TearDown() override
    {
        // The manager goes first, while its host, window and record directory still exist. The
        // base class then takes down the window and the skin.
        CDrawToolManager::DestroyInstance(&m_host);
        CDataDrawTool::DeleteInstance();
        pelvar::SetAppPathOverride("");
        DrawingTest::TearDown();
    }

    std::filesystem::path RecordPath(const char* pszKey = "600000.4001") const
    {
        return m_app.path() / "UserData" / "Guest" / "DrawTool" / (std::string(pszKey) + ".json");
    }
    // A missing file reads as an empty string, so Count gives 0 whether the record lacks the text
    // or does not exist.
    std::string Record(const char* pszKey = "600000.4001") const
    {
        const auto path = RecordPath(pszKey);
        return std::filesystem::exists(path) ? testsupport::ReadFileBytes(path) : std::string();
    }
    static int Count(const std::string& text, const std::string& what)
    {
        int n = 0;
        // The search resumes one character after each match, so overlapping matches would count
        // too. The class names searched for here cannot overlap themselves.
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    // A drag from one point to another with the command given.
    void Drag(UINT nCommand, POINT from, POINT to)
    {
        // The steps follow a user's drag: choose the tool, press, move once, paint while the
        // button is down, release. Painting with 1 belongs to the drag, while Symbol paints with 0
        // after the release.
        m_pManager->Command(&m_host, nCommand);
        m_pManager->OnLButtonDown(from, &m_host);
        m_pManager->OnMouseMove(to, &m_host);
        m_pManager->Paint(&m_dc, &m_host, 1);
        m_pManager->OnLButtonUp(&m_host);
    }
    CBoxTool* Rectangle(POINT from, POINT to)
    {
        Drag(34959, from, to);
        const auto objects = m_pManager->GetObjects().GetObjects();
        // This is the last object in the list, which is the new one only if the drag made one.
        // After a failed drag it is an older object, or null when the list is empty.
        return objects.empty() ? nullptr : objects.back();
    }
    // For objects placed by a single click, with no move between press and release. The command
    // must really add an object, because back() needs a list that is not empty.
    CBoxTool* Symbol(UINT nCommand, POINT at)
    {
        m_pManager->Command(&m_host, nCommand);
        m_pManager->OnLButtonDown(at, &m_host);
        m_pManager->OnLButtonUp(&m_host);
        m_pManager->Paint(&m_dc, &m_host, 0);
        return m_pManager->GetObjects().GetObjects().back();
    }
    // Anchors come back in chart pixels, so tests can feed them straight into the next press. They
    // may differ a little from the point that was dragged to, since positions go through bars and
    // prices.
    static POINT Anchor2(CBoxTool* pObject)
    {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        pObject->GetAnchors(x1, y1, x2, y2);
        return POINT{x2, y2};
    }
    static POINT Anchor1(CBoxTool* pObject)
    {
        int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        pObject->GetAnchors(x1, y1, x2, y2);
        return POINT{x1, y1};
    }

    testsupport::TempDir m_app;
    // Built after the base class members it refers to, and new for each test, so chart type,
    // period and counters start from their defaults.
    CTestChartHost m_host{m_panel, m_wnd};
    CDrawToolManager* m_pManager = nullptr;
};

TEST_F(DrawToolManagerTest, OneManagerBelongsToOneMainChartAndGoesWithIt)
{
    // It shares the panel and window with m_host, so the only thing that tells the two charts
    // apart is the host object itself.
    CTestChartHost other(m_panel, m_wnd);
    CDrawToolManager::CreateInstance(&other);
    // The second CreateInstance must leave the first manager in place and not replace it.
    EXPECT_EQ(CDrawToolManager::GetInstance(), m_pManager);
    // Another chart can neither use nor destroy it.
    EXPECT_EQ(m_pManager->OnLButtonDown(POINT{100, 100}, &other), 0);
    CDrawToolManager::DestroyInstance(&other);
    EXPECT_EQ(CDrawToolManager::GetInstance(), m_pManager);

    // A chart switched to the positions chart no longer qualifies, yet takes its manager along.
    m_host.m_nChartType = 9;
    // The host is still the owner here, so the 0 comes from the chart type alone.
    EXPECT_EQ(m_pManager->OnLButtonDown(POINT{100, 100}, &m_host), 0);
    CDrawToolManager::DestroyInstance(&m_host);
    EXPECT_EQ(CDrawToolManager::GetInstance(), nullptr);
    CDrawToolManager::CreateInstance(&m_host);
    // Creation checks the chart type as well: with type 9 nothing is made, although no manager
    // exists at this point.
    EXPECT_EQ(CDrawToolManager::GetInstance(), nullptr);
    m_host.m_nChartType = 0;
    CDrawToolManager::CreateInstance(&m_host);
    // The old pointer died with DestroyInstance, so it has to be fetched again before anything
    // uses it.
    m_pManager = CDrawToolManager::GetInstance();
    ASSERT_NE(m_pManager, nullptr);
}

TEST_F(DrawToolManagerTest, ARectangleIsDrawnSavedAndSelected)
{
    // 34959 is the command with which these tests draw rectangles, recorded as BoxTool.
    m_pManager->Command(&m_host, 34959);
    EXPECT_EQ(m_pManager->OnLButtonDown(POINT{100, 100}, &m_host), 1);
    EXPECT_EQ(m_pManager->GetCursorId(), static_cast<UINT>(DRAWCURSOR_DRAW));
    EXPECT_EQ(m_pManager->OnMouseMove(POINT{220, 200}, &m_host), 1);
    m_pManager->Paint(&m_dc, &m_host, 1);
    EXPECT_EQ(m_pManager->OnLButtonUp(&m_host), 1);
    ASSERT_EQ(m_pManager->GetObjects().GetObjectCount(), 1);
    CBoxTool* pBox = m_pManager->GetObjects().GetAt(0);
    EXPECT_EQ(m_pManager->GetSelected(), pBox);
    // Part 0 means the object is selected but no part of it is being held. During a drag the part
    // is the anchor's number, or 3 for the whole object.
    EXPECT_EQ(m_pManager->GetSelectedPart(), 0);
    // A tool serves for one object. After the release the manager is back in select mode and has
    // asked the host once to release its palette buttons.
    EXPECT_EQ(m_pManager->GetCommand(), static_cast<UINT>(DRAWCMD_SELECT));
    EXPECT_EQ(m_host.m_nPaletteReleases, 1);
    EXPECT_EQ(Count(Record(), "\"dt\":\"BoxTool\""), 1);
    EXPECT_EQ(m_pManager->GetRecordKey(), CString("600000.4001"));

    // A click without a drag makes nothing.
    Drag(34959, POINT{300, 250}, POINT{302, 251});
    // Both ends fall on bar 32, as (300 - 41) / 8 = 32.4 and (302 - 41) / 8 = 32.6, and they are
    // one pixel apart in height. The count stays at the rectangle from before.
    EXPECT_EQ(m_pManager->GetObjects().GetObjectCount(), 1);
    // Commands without an object kind make nothing, but the chart still keeps off the press.
    m_pManager->Command(&m_host, 35000);
    EXPECT_EQ(m_pManager->OnLButtonDown(POINT{300, 250}, &m_host), 1);
    m_pManager->OnLButtonUp(&m_host);
    EXPECT_EQ(m_pManager->GetObjects().GetObjectCount(), 1);
}

// The parallel line takes two press-drag-release steps; the second press belongs to it even
// on another object, and only the finished object is added and saved.
TEST_F(DrawToolManagerTest, AThreeAnchorObjectTakesItsSecondPressOverAnotherObject)
{
    CBoxTool* pBox = Rectangle(POINT{100, 100}, POINT{220, 200});
    ASSERT_NE(pBox, nullptr);
    // The middle of the top edge: halfway between the two anchors in x, at the first anchor's
    // height. It lies on the outline but far from both corners.
    const POINT edge{(Anchor1(pBox).x + Anchor2(pBox).x) / 2, Anchor1(pBox).y};
    Drag(34974, POINT{260, 120}, POINT{380, 160});
    // After the first drag the object is still being drawn. It is held apart from the list and the
    // record, so an unfinished object is never counted or saved here.
    ASSERT_NE(m_pManager->GetDrawing(), nullptr);
    EXPECT_STREQ(m_pManager->GetDrawing()->ClassName(), "NewPXXTool");
    EXPECT_EQ(m_pManager->GetObjects().GetObjectCount(), 1);
    EXPECT_EQ(Count(Record(), "NewPXXTool"), 0);

    // The press on the rectangle's edge is the parallel's third anchor, not a move.
    EXPECT_EQ(m_pManager->OnLButtonDown(edge, &m_host), 1);
    // Had the press been tested against existing objects, the rectangle would now be selected.
    EXPECT_EQ(m_pManager->GetSelected(), nullptr);
    // Eight pixels are exactly one bar, so the third anchor should end on the bar after the one
    // that was pressed.
    m_pManager->OnMouseMove(POINT{edge.x + 8, edge.y + 30}, &m_host);
    m_pManager->Paint(&m_dc, &m_host, 1);
    m_pManager->OnLButtonUp(&m_host);
    EXPECT_EQ(m_pManager->GetDrawing(), nullptr);
    ASSERT_EQ(m_pManager->GetObjects().GetObjectCount(), 2);
    auto* pParallel = dynamic_cast<CTriangleTool*>(m_pManager->GetObjects().GetAt(1));
    ASSERT_NE(pParallel, nullptr);
    EXPECT_TRUE(pParallel->IsComplete());
    // The third anchor is kept as the end of the second item, so its time must match the bar under
    // the last move and not the bar under the press.
    EXPECT_EQ(pParallel->GetItems()[1].nTime2, m_panel.XToTime(edge.x + 8));
    EXPECT_EQ(Count(Record(), "\"dt\":\"NewPXXTool\""), 1);
    EXPECT_EQ(Count(Record(), "\"lc\":2"), 1);
    // The rectangle did not move.
    EXPECT_EQ(Anchor1(pBox).y, edge.y);
    // The shared drawing DC has to be free again after painting, or it would go on holding the
    // chart's DC.
    EXPECT_FALSE(GetDrawToolDC().IsAttached());
}

TEST_F(DrawToolManagerTest, AnAnchorDragMovesOneCornerAnEdgeDragTheWhole)
{
    CBoxTool* pBox = Rectangle(POINT{100, 100}, POINT{220, 200});
    ASSERT_NE(pBox, nullptr);
    const POINT a1 = Anchor1(pBox);
    const POINT a2 = Anchor2(pBox);
    // The record text is kept so that a later difference proves the drag was saved and not only
    // shown.
    const std::string before = Record();

    // Anchor 2 to another bar and price: the first anchor stays.
    EXPECT_EQ(m_pManager->OnLButtonDown(a2, &m_host), 1);
    // Part 2 is the second anchor, which was pressed exactly.
    EXPECT_EQ(m_pManager->GetSelectedPart(), 2);
    EXPECT_EQ(m_pManager->GetCursorId(), static_cast<UINT>(DRAWCURSOR_ANCHOR));
    m_pManager->OnMouseMove(POINT{a2.x + 40, a2.y + 30}, &m_host);
    m_pManager->Paint(&m_dc, &m_host, 1);
    m_pManager->OnLButtonUp(&m_host);
    EXPECT_EQ(Anchor1(pBox).x, a1.x);
    EXPECT_EQ(Anchor1(pBox).y, a1.y);
    // The move was 40 pixels, five bars, and 30 pixels down. The looser limits of 30 and 25 leave
    // room for snapping to a bar and for rounding the price.
    EXPECT_GT(Anchor2(pBox).x, a2.x + 30);
    EXPECT_GT(Anchor2(pBox).y, a2.y + 25);
    EXPECT_EQ(m_pManager->GetSelected(), pBox);
    EXPECT_EQ(m_pManager->GetSelectedPart(), 0);
    const std::string afterCorner = Record();
    EXPECT_NE(afterCorner, before);

    // The top edge: both anchors move by the drag.
    const POINT b1 = Anchor1(pBox);
    const POINT b2 = Anchor2(pBox);
    // Taken again from the current anchors, because the corner drag has changed the shape. The
    // middle of the edge keeps clear of the corners, where the press would take an anchor.
    const POINT edge{(b1.x + b2.x) / 2, b1.y};
    EXPECT_EQ(m_pManager->OnLButtonDown(edge, &m_host), 1);
    // Part 3 stands for the whole object, so both anchors follow the pointer.
    EXPECT_EQ(m_pManager->GetSelectedPart(), 3);
    EXPECT_EQ(m_pManager->GetCursorId(), static_cast<UINT>(DRAWCURSOR_MOVE));
    m_pManager->OnMouseMove(POINT{edge.x + 24, edge.y + 20}, &m_host);
    m_pManager->Paint(&m_dc, &m_host, 1);
    m_pManager->OnLButtonUp(&m_host);
    // A move of 24 pixels is three bars. The tolerance is one bar of 8 pixels across, and 2 pixels
    // down for the trip through prices.
    EXPECT_NEAR(Anchor1(pBox).x - b1.x, 24, 8);
    EXPECT_NEAR(Anchor2(pBox).x - b2.x, 24, 8);
    EXPECT_NEAR(Anchor1(pBox).y - b1.y, 20, 2);
    EXPECT_NEAR(Anchor2(pBox).y - b2.y, 20, 2);
    EXPECT_NE(Record(), afterCorner);
}

TEST_F(DrawToolManagerTest, APressOnEmptySpaceFallsThroughToTheChart)
{
    CBoxTool* pBox = Rectangle(POINT{100, 100}, POINT{220, 200});
    ASSERT_EQ(m_pManager->GetSelected(), pBox);
    // The point is inside the plot, which runs from 40 to 440 and from 20 to 320, but away from
    // the rectangle's outline. The manager drops its selection and still leaves the press to the
    // chart.
    EXPECT_EQ(m_pManager->OnLButtonDown(POINT{380, 280}, &m_host), 0);
    EXPECT_EQ(m_pManager->GetSelected(), nullptr);
    // Nothing was taken by the press, so the release belongs to the chart too.
    EXPECT_EQ(m_pManager->OnLButtonUp(&m_host), 0);
    // Outside the plot nothing changes and the chart has the press.
    EXPECT_EQ(m_pManager->OnLButtonDown(POINT{5, 5}, &m_host), 0);
    EXPECT_EQ(m_pManager->OnMouseMove(POINT{5, 5}, &m_host), 0);
}

TEST_F(DrawToolManagerTest, TheObjectAppendedLastIsHitFirst)
{
    CBoxTool* pFirst = Rectangle(POINT{100, 100}, POINT{220, 200});
    CBoxTool* pSecond = Rectangle(POINT{100, 100}, POINT{260, 240});
    ASSERT_NE(pFirst, pSecond);
    m_pManager->Paint(&m_dc, &m_host, 0);
    const POINT a1 = Anchor1(pSecond);
    ASSERT_EQ(Anchor1(pFirst).x, a1.x);
    // Both rectangles start at the same point and share their left edge, one reaching down to
    // about 200 and the other to about 240. Ten pixels below the corner both are under the
    // pointer, so only the list order can decide.
    m_pManager->OnLButtonDown(POINT{a1.x, a1.y + 10}, &m_host);
    EXPECT_EQ(m_pManager->GetSelected(), pSecond);
    m_pManager->OnLButtonUp(&m_host);
}

TEST_F(DrawToolManagerTest, KeysDeleteTheSelectionAndCancelDrawing)
{
    // Nothing is selected yet, so the key is left to the chart.
    EXPECT_EQ(m_pManager->OnKeyDown(VK_DELETE, &m_host), 0);
    Rectangle(POINT{100, 100}, POINT{220, 200});
    Rectangle(POINT{250, 100}, POINT{320, 200});
    EXPECT_EQ(Count(Record(), "BoxTool"), 2);
    // A newly drawn object is selected, so the key removes the second rectangle and the first one
    // stays.
    EXPECT_EQ(m_pManager->OnKeyDown(VK_DELETE, &m_host), 1);
    EXPECT_EQ(m_pManager->GetObjects().GetObjectCount(), 1);
    EXPECT_EQ(m_pManager->GetSelected(), nullptr);
    EXPECT_EQ(Count(Record(), "BoxTool"), 1);
    // Deleting does not select a neighbour. A second press of the key finds no selection and
    // removes nothing.
    EXPECT_EQ(m_pManager->OnKeyDown(VK_DELETE, &m_host), 0);

    // F5 mid-draw drops the new object, yet the chart sees the key.
    m_pManager->Command(&m_host, 34959);
    m_pManager->OnLButtonDown(POINT{300, 250}, &m_host);
    ASSERT_NE(m_pManager->GetDrawing(), nullptr);
    // The drawing is cancelled as a side effect, while the result of 0 lets the chart carry out
    // its own F5.
    EXPECT_EQ(m_pManager->OnKeyDown(VK_F5, &m_host), 0);
    EXPECT_EQ(m_pManager->GetDrawing(), nullptr);
    EXPECT_EQ(m_pManager->GetCommand(), static_cast<UINT>(DRAWCMD_SELECT));
    EXPECT_EQ(m_pManager->GetObjects().GetObjectCount(), 1);
    EXPECT_EQ(m_pManager->OnKeyDown('A', &m_host), 0);
}

TEST_F(DrawToolManagerTest, DeletingLinesByClickSparesNotesAndEndsWithTheLastLine)
{
    CBoxTool* pBox = Rectangle(POINT{100, 100}, POINT{220, 200});
    CBoxTool* pNote = Symbol(35060, POINT{300, 150});
    ASSERT_TRUE(CDrawToolManager::IsNote(pNote));
    ASSERT_FALSE(CDrawToolManager::IsNote(pBox));
    // Taken after both objects are made, because drawing releases the palette as well. Only the
    // change from here on is checked.
    const int nReleases = m_host.m_nPaletteReleases;
    m_pManager->Command(&m_host, DRAWCMD_DELETE_LINES);
    ASSERT_EQ(m_pManager->GetCommand(), static_cast<UINT>(DRAWCMD_DELETE_LINES));

    // Five pixels right and down of the second anchor, a point that hits the symbol.
    const POINT atNote{Anchor2(pNote).x + 5, Anchor2(pNote).y + 5};
    // The press is claimed but the note stays, and so does the mode, because a line is still left
    // to delete.
    EXPECT_EQ(m_pManager->OnLButtonDown(atNote, &m_host), 1);
    m_pManager->OnLButtonUp(&m_host);
    EXPECT_EQ(m_pManager->GetObjects().GetObjectCount(), 2);
    EXPECT_EQ(m_pManager->GetCommand(), static_cast<UINT>(DRAWCMD_DELETE_LINES));

    const POINT atLine = Anchor1(pBox);
    EXPECT_EQ(m_pManager->OnLButtonDown(atLine, &m_host), 1);
    EXPECT_EQ(m_pManager->GetCursorId(), static_cast<UINT>(DRAWCURSOR_DELETE));
    m_pManager->OnLButtonUp(&m_host);
    ASSERT_EQ(m_pManager->GetObjects().GetObjectCount(), 1);
    EXPECT_EQ(m_pManager->GetObjects().GetObjects().front(), pNote);
    // The rectangle was the last line, so the mode ends by itself and the palette is released once
    // more. The note that remains does not keep it alive.
    EXPECT_EQ(m_pManager->GetCommand(), static_cast<UINT>(DRAWCMD_SELECT));
    EXPECT_EQ(m_host.m_nPaletteReleases, nReleases + 1);
    EXPECT_EQ(Count(Record(), "BoxTool"), 0);
    EXPECT_EQ(Count(Record(), "RiseTool"), 1);

    // No line left: the mode is not taken at all.
    m_pManager->Command(&m_host, DRAWCMD_DELETE_LINES);
    EXPECT_EQ(m_pManager->GetCommand(), static_cast<UINT>(DRAWCMD_SELECT));
    // Delete by click takes any kind.
    m_pManager->Command(&m_host, DRAWCMD_DELETE);
    // The same point that was spared in the lines mode now deletes the note. With the list empty,
    // this mode ends too, and it cannot be entered again.
    m_pManager->OnLButtonDown(atNote, &m_host);
    m_pManager->OnLButtonUp(&m_host);
    EXPECT_EQ(m_pManager->GetObjects().GetObjectCount(), 0);
    EXPECT_EQ(m_pManager->GetCommand(), static_cast<UINT>(DRAWCMD_SELECT));
    m_pManager->Command(&m_host, DRAWCMD_DELETE);
    EXPECT_EQ(m_pManager->GetCommand(), static_cast<UINT>(DRAWCMD_SELECT));
}

// Answers the remove dialog with the boxes given and the message box with OK, keeping the
// message texts.
class RemoveAnswers
{
public:
    // The handler captures this, so the object must stay where it was built for as long as the
    // answerer is active.
    RemoveAnswers(bool bLines, bool bNotes, bool bCancel = false)
        : m_answerer(
              [this, bLines, bNotes, bCancel](const pelvar::ModalRequest& request, INT_PTR& result)
              {
                  if (request.id == CDlgDrawToolRemove::IDD)
                  {
                      ++m_nDialogs;
                      ::CheckDlgButton(request.hwnd, CDlgDrawToolRemove::IDC_LINES,
                                       bLines ? BST_CHECKED : BST_UNCHECKED);
                      ::CheckDlgButton(request.hwnd, CDlgDrawToolRemove::IDC_NOTES,
                                       bNotes ? BST_CHECKED : BST_UNCHECKED);
                      // The boxes are set even when the answer is Cancel, so a test can show that
                      // ticks do not count once the dialog is cancelled.
                      result = bCancel ? IDCANCEL : IDOK;
                      return true;
                  }
                  if (request.id == CDlgTxt::IDD)
                  {
                      char szText[256] = {};
                      ::GetDlgItemText(request.hwnd, CDlgTxt::IDC_TEXT, szText, sizeof(szText));
                      // The text is read while the message box is still open. The buffer holds 255
                      // bytes and the closing zero, and a longer text would be cut.
                      m_arrMessages.push_back(szText);
                      result = IDOK;
                      return true;
                  }
                  // Any other dialog is left unanswered by this handler.
                  return false;
              })
    {
    }
    int m_nDialogs = 0;
    std::vector<std::string> m_arrMessages;

private:
    // Declared last, so it is built after the counters its handler writes to and removed before
    // they are destroyed.
    pelvar::ScopedModalAnswerer m_answerer;
};

TEST_F(DrawToolManagerTest, TheRemoveDialogClearsWhatItIsTold)
{
    {
        // Each block has its own answers object, so one set of answers is gone before the next
        // begins and the counts start from zero.
        RemoveAnswers answers(true, true);
        m_pManager->Command(&m_host, DRAWCMD_REMOVE_LINES);
        // With nothing on the chart the manager goes straight to the message and never opens the
        // dialog.
        EXPECT_EQ(answers.m_nDialogs, 0);
        ASSERT_EQ(answers.m_arrMessages.size(), 1u);
        EXPECT_NE(answers.m_arrMessages[0].find("没有可删除的元素。"), std::string::npos);
    }
    // Two symbols from different commands, both of the note kind.
    Symbol(34973, POINT{300, 150});
    Symbol(35054, POINT{200, 200});
    {
        // Lines alone when only notes exist: the message, and nothing goes.
        RemoveAnswers answers(true, false);
        m_pManager->Command(&m_host, DRAWCMD_REMOVE_LINES);
        // Objects exist this time, so the dialog does open. The message comes afterwards, when the
        // choice turns out to match nothing.
        EXPECT_EQ(answers.m_nDialogs, 1);
        ASSERT_EQ(answers.m_arrMessages.size(), 1u);
        EXPECT_NE(answers.m_arrMessages[0].find("没有可删除的元素。"), std::string::npos);
        EXPECT_EQ(m_pManager->GetObjects().GetObjectCount(), 2);
        EXPECT_EQ(m_pManager->GetCommand(), static_cast<UINT>(DRAWCMD_SELECT));
    }
    Rectangle(POINT{100, 100}, POINT{220, 200});
    {
        RemoveAnswers answers(true, true, true);
        m_pManager->Command(&m_host, DRAWCMD_REMOVE_NOTES);
        // Both boxes were ticked, yet the two notes and the rectangle all remain because the
        // dialog was cancelled.
        EXPECT_EQ(m_pManager->GetObjects().GetObjectCount(), 3);
    }
    {
        RemoveAnswers answers(false, true);
        m_pManager->Command(&m_host, DRAWCMD_REMOVE_NOTES);
        EXPECT_TRUE(answers.m_arrMessages.empty());
        // Only the notes box is ticked, so both symbols go and the rectangle stays, in the list
        // and in the record alike.
        ASSERT_EQ(m_pManager->GetObjects().GetObjectCount(), 1);
        EXPECT_EQ(Count(Record(), "RiseTool"), 0);
        EXPECT_EQ(Count(Record(), "BoxTool"), 1);
    }
    Symbol(34970, POINT{300, 150});
    {
        RemoveAnswers answers(true, true);
        // Both boxes are ticked here, so everything goes although the command names lines only:
        // the choice in the dialog decides.
        m_pManager->Command(&m_host, DRAWCMD_REMOVE_LINES);
        EXPECT_EQ(m_pManager->GetObjects().GetCount(), 0);
        // An empty record is no record.
        EXPECT_FALSE(std::filesystem::exists(RecordPath()));
    }
}

TEST_F(DrawToolManagerTest, TheRemoveDialogReportsItsChoice)
{
    const struct
    {
        bool bLines, bNotes, bCancel;
        // The choice adds 1 for lines and 2 for notes, so both give 3 and neither gives 0. Cancel
        // gives 0 whatever is ticked.
        int nChoice;
    } cases[] = {{true, true, false, 3},
                 {true, false, false, 1},
                 {false, true, false, 2},
                 {false, false, false, 0},
                 {true, true, true, 0}};
    for (const auto& c : cases)
    {
        RemoveAnswers answers(c.bLines, c.bNotes, c.bCancel);
        CDlgDrawToolRemove dlg(&m_wnd);
        dlg.DoModal();
        // Read after DoModal has returned, so the dialog must have stored its choice before its
        // window closed. The streamed flags show which case failed.
        EXPECT_EQ(dlg.GetChoice(), c.nChoice) << c.bLines << c.bNotes << c.bCancel;
    }
}

TEST_F(DrawToolManagerTest, ATextNoteIsTypedInTheEditorAndSaved)
{
    m_pManager->Command(&m_host, DRAWCMD_TEXT);
    EXPECT_EQ(m_pManager->OnLButtonDown(POINT{150, 160}, &m_host), 1);
    m_pManager->OnLButtonUp(&m_host);
    CTextToolEdit* pEditor = CTextToolEdit::GetInstance();
    ASSERT_NE(pEditor->GetSafeHwnd(), nullptr);
    // While the editor is open the note exists only as the object being drawn. It joins the list
    // once its text is accepted.
    ASSERT_NE(m_pManager->GetDrawing(), nullptr);
    EXPECT_EQ(m_pManager->GetObjects().GetObjectCount(), 0);
    RECT rcEditor{};
    pEditor->GetWindowRect(&rcEditor);
    // The window rectangle is in screen coordinates and the anchors are in chart pixels, so it is
    // converted before they are compared.
    m_wnd.ScreenToClient(&rcEditor);
    const POINT a1 = Anchor1(m_pManager->GetDrawing());
    const POINT a2 = Anchor2(m_pManager->GetDrawing());
    EXPECT_EQ(rcEditor.left, a1.x);
    // The editor's left side is at the first anchor and its bottom at the second anchor's height,
    // so it opens upward from there.
    EXPECT_EQ(rcEditor.top, a2.y - CDrawToolManager::kEditorHeight);
    EXPECT_EQ(rcEditor.right - rcEditor.left, CDrawToolManager::kEditorWidth);
    EXPECT_EQ(rcEditor.bottom - rcEditor.top, CDrawToolManager::kEditorHeight);

    pEditor->SetWindowText("突破\t前高");
    // The test window only stores the editor's notice, so the test ends the edit directly. The
    // result of 1 says that an open editor was closed.
    EXPECT_EQ(m_pManager->EndTextEdit(0), 1);
    EXPECT_EQ(pEditor->GetSafeHwnd(), nullptr);
    ASSERT_EQ(m_pManager->GetObjects().GetObjectCount(), 1);
    auto* pText = dynamic_cast<CTextTool*>(m_pManager->GetObjects().GetAt(0));
    ASSERT_NE(pText, nullptr);
    EXPECT_STREQ(pText->GetText(), "突破\t前高");
    // The tab typed in the text must appear in the JSON as the two characters of its escape. The
    // doubled backslash here is the C++ spelling of that.
    EXPECT_EQ(Count(Record(), "\"txt\":\"突破\\t前高\""), 1);
    // A late notice from the editor finds it closed.
    EXPECT_EQ(m_pManager->EndTextEdit(0), 0);

    // An empty text drops the note.
    m_pManager->Command(&m_host, DRAWCMD_TEXT);
    m_pManager->OnLButtonDown(POINT{250, 160}, &m_host);
    m_pManager->OnLButtonUp(&m_host);
    // No text was set, so this also shows that a reopened editor does not bring back the previous
    // note's text. The edit still counts as ended, but nothing is added.
    EXPECT_EQ(m_pManager->EndTextEdit(0), 1);
    EXPECT_EQ(m_pManager->GetObjects().GetObjectCount(), 1);
    EXPECT_EQ(m_pManager->GetDrawing(), nullptr);

    // Escape closes the editor first, dropping what was typed; the next one cancels drawing.
    m_pManager->Command(&m_host, DRAWCMD_TEXT);
    m_pManager->OnLButtonDown(POINT{250, 160}, &m_host);
    m_pManager->OnLButtonUp(&m_host);
    pEditor->SetWindowText("x");
    // Claimed, since the key was used up by the editor. The typed text is thrown away and the
    // count stays at one.
    EXPECT_EQ(m_pManager->OnKeyDown(VK_ESCAPE, &m_host), 1);
    EXPECT_EQ(pEditor->GetSafeHwnd(), nullptr);
    EXPECT_EQ(m_pManager->GetObjects().GetObjectCount(), 1);
    m_pManager->Command(&m_host, 34959);
    // No editor is open now, so the same key ends the drawing command and is also passed on to the
    // chart.
    EXPECT_EQ(m_pManager->OnKeyDown(VK_ESCAPE, &m_host), 0);
    EXPECT_EQ(m_pManager->GetCommand(), static_cast<UINT>(DRAWCMD_SELECT));

    // A press elsewhere commits an open editor.
    m_pManager->Command(&m_host, DRAWCMD_TEXT);
    m_pManager->OnLButtonDown(POINT{300, 100}, &m_host);
    m_pManager->OnLButtonUp(&m_host);
    pEditor->SetWindowText("y");
    // The press is outside the plot, where it would otherwise do nothing, and still it commits the
    // text. That gives two notes, the first one and this one.
    m_pManager->OnLButtonDown(POINT{5, 5}, &m_host);
    EXPECT_EQ(m_pManager->GetObjects().GetObjectCount(), 2);
}

TEST_F(DrawToolManagerTest, AChangeOfRecordMidDrawDropsOnlyTheNewObject)
{
    Rectangle(POINT{100, 100}, POINT{220, 200});
    // Kept for comparison: neither the weekly chart nor the dropped drawing may change the daily
    // record.
    const std::string daily = Record();
    ASSERT_FALSE(daily.empty());

    m_pManager->Command(&m_host, 34959);
    m_pManager->OnLButtonDown(POINT{250, 120}, &m_host);
    m_pManager->OnMouseMove(POINT{320, 220}, &m_host);
    // The chart turns to weekly bars before the release.
    m_host.m_nPeriod = 2;
    // Loading switches to the other record in the middle of a drag. The unfinished object is
    // dropped and the list is refilled from the weekly record, which does not exist yet.
    m_pManager->LoadDrawings(&m_host);
    EXPECT_EQ(m_pManager->GetDrawing(), nullptr);
    EXPECT_EQ(m_pManager->GetObjects().GetCount(), 0);
    // The release that ends the old drag must not add the dropped object to the new record, nor
    // create a file for it.
    m_pManager->OnLButtonUp(&m_host);
    EXPECT_EQ(m_pManager->GetObjects().GetCount(), 0);
    EXPECT_FALSE(std::filesystem::exists(RecordPath("600000.4002")));
    EXPECT_EQ(Record(), daily);

    // Back on daily bars the rectangle is there again.
    m_host.m_nPeriod = 1;
    m_pManager->LoadDrawings(&m_host);
    ASSERT_EQ(m_pManager->GetObjects().GetObjectCount(), 1);
    // Objects read from the file must be tied to the manager just like drawn ones.
    EXPECT_EQ(m_pManager->GetObjects().GetAt(0)->GetManager(), m_pManager);

    // A chart whose bars are gone keeps nothing drawn on it.
    m_host.m_bNoBars = true;
    // Each x now gives time 0, so the new object has no date to hang on. The drag ends without
    // adding it, and the record is not rewritten.
    Drag(34959, POINT{250, 120}, POINT{320, 220});
    EXPECT_EQ(m_pManager->GetObjects().GetObjectCount(), 1);
    EXPECT_EQ(Record(), daily);
}

TEST_F(DrawToolManagerTest, DrawingOffIgnoresInputAndAMoveOutsideThePlotStaysOnItsEdge)
{
    m_pManager->EnableDrawing(0);
    // Switched off, the manager holds no command. The tool chosen next has no effect, and presses
    // and keys go to the chart.
    EXPECT_EQ(m_pManager->GetCommand(), static_cast<UINT>(DRAWCMD_NONE));
    m_pManager->Command(&m_host, 34959);
    EXPECT_EQ(m_pManager->OnLButtonDown(POINT{100, 100}, &m_host), 0);
    EXPECT_EQ(m_pManager->OnKeyDown(VK_DELETE, &m_host), 0);
    m_pManager->EnableDrawing(1);
    // Switching on again starts in select mode. The rectangle tool asked for while drawing was off
    // is not remembered.
    EXPECT_EQ(m_pManager->GetCommand(), static_cast<UINT>(DRAWCMD_SELECT));

    RECT rcPlot{};
    m_panel.GetPlotRect(rcPlot);
    m_pManager->Command(&m_host, 34959);
    m_pManager->OnLButtonDown(POINT{100, 100}, &m_host);
    // The pointer is 50 pixels beyond the right and bottom sides. The move is still claimed,
    // because the drag began inside the plot.
    EXPECT_EQ(m_pManager->OnMouseMove(POINT{rcPlot.right + 50, rcPlot.bottom + 50}, &m_host), 1);
    m_pManager->Paint(&m_dc, &m_host, 1);
    m_pManager->OnLButtonUp(&m_host);
    ASSERT_EQ(m_pManager->GetObjects().GetObjectCount(), 1);
    const POINT a2 = Anchor2(m_pManager->GetObjects().GetAt(0));
    // The last column inside the plot is 439, and (439 - 41) / 8 = 49.75 gives bar 49 with its
    // centre at 437. This lies between 430 and 440, so the corner ends on the last shown bar.
    EXPECT_GE(a2.x, rcPlot.right - 10);
    EXPECT_LT(a2.x, rcPlot.right);
    // The bottom pixel row inside the plot is 319, with one pixel allowed for turning the price
    // back into a height.
    EXPECT_NEAR(a2.y, rcPlot.bottom - 1, 1);
}

} // namespace
