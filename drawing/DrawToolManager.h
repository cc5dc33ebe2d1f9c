#pragma once
// CDrawToolManager: the drawing controller of the K-line chart on show. It owns the drawn
// objects of the chart's stock and period, the select tool and the object being drawn; it
// takes the chart's presses, moves, releases, keys and paints and the palettes' commands, and
// loads and saves the objects through the drawing store. Toward the objects it is the chart.
//
// One manager in the program: the main K-line chart makes it with its parameters and destroys
// it with itself. Every operation given a chart does nothing (and returns 0) unless the
// manager belongs to that chart and the chart still qualifies.
#include "drawing/DrawChartHost.h"
#include "drawing/DrawObjectList.h"
#include "platform/win/base/WinDef.h"

#include <memory>

class CBoxTool;
class CDrawTool;
class CSelectTool;

// The commands of the palettes.
enum : UINT
{
    DRAWCMD_NONE = 1,       // drawing is off
    DRAWCMD_FIRST = 34950,  // the first id of the command range
    DRAWCMD_SELECT = 34951, // a press selects and moves
    DRAWCMD_TEXT = 34972,   // the text note
    DRAWCMD_DELETE = 35049, // delete what is clicked
    DRAWCMD_DELETE_LINES = 35050,
    DRAWCMD_DELETE_NOTES = 35051,
    DRAWCMD_REMOVE_LINES = 35052, // the remove dialog
    DRAWCMD_REMOVE_NOTES = 35053,
    DRAWCMD_LAST = 35095,
};

// The cursors of the manager (skin cursor resources); 0 is the arrow.
enum : UINT
{
    DRAWCURSOR_ARROW = 0,
    DRAWCURSOR_DELETE = 340,
    DRAWCURSOR_ANCHOR = 346,
    DRAWCURSOR_MOVE = 347,
    DRAWCURSOR_DRAW = 350,
};

class CDrawToolManager : public IDrawToolsPanel
{
public:
    // The editor a text note opens with.
    static constexpr int kEditorWidth = 130;
    static constexpr int kEditorHeight = 24;

    static CDrawToolManager* GetInstance();
    // Makes the manager for a main K-line chart when there is none.
    static void CreateInstance(IDrawChartHost* pChart);
    // Deletes the manager when it is this chart's, whatever the chart has become since.
    static void DestroyInstance(IDrawChartHost* pChart);
    // A main K-line chart of period bars.
    static bool Qualifies(IDrawChartHost* pChart);

    explicit CDrawToolManager(IDrawChartHost* pChart);
    ~CDrawToolManager() override;
    CDrawToolManager(const CDrawToolManager&) = delete;
    CDrawToolManager& operator=(const CDrawToolManager&) = delete;

    // IDrawToolsPanel over the chart.
    void GetPlotRect(RECT& rect) override;
    double YToPrice(int y) override;
    int PriceToY(double dPrice) override;
    int XToBar(int x) override;
    int BarToX(int nBar) override;
    int XToTime(int x) override;
    int TimeToX(int nTime) override;
    double GetOpen(int nBar) override;
    double GetClose(int nBar) override;
    double GetHigh(int nBar) override;
    double GetLow(int nBar) override;
    double GetVolume(int nBar) override;
    double GetBarWidth() override;
    int GetGoodsId() override;
    void SetDragging(int nFlag) override { m_nDragging = nFlag; }
    CDC* GetChartDC() override;
    bool IsBarRangeValid(int nFrom, int nTo) override;

    // The chart's operations.
    void EnableDrawing(int bEnabled);
    void LoadDrawings(IDrawChartHost* pChart);
    void Command(IDrawChartHost* pChart, UINT nId);
    // 1 when the chart must not handle the press, move or release itself.
    int OnLButtonDown(POINT pt, IDrawChartHost* pChart);
    int OnMouseMove(POINT pt, IDrawChartHost* pChart);
    int OnLButtonUp(IDrawChartHost* pChart);
    // 1 when the key is consumed.
    int OnKeyDown(UINT nKey, IDrawChartHost* pChart);
    // nPreviewOnly 0: the objects on the chart's picture; 1: the preview of the tool at work.
    void Paint(CDC* pDC, IDrawChartHost* pChart, int nPreviewOnly);
    // The text editor ended (1 cancels); 1 when an editor was open.
    int EndTextEdit(int bCancel);
    // Drops the object being drawn and ends a move; pChart may be null.
    void CancelDrawing(IDrawChartHost* pChart);
    void ResetObjectColors();

    // State.
    IDrawChartHost* GetChart() const { return m_pChart; }
    int IsEnabled() const { return m_bEnabled; }
    UINT GetCommand() const { return m_nCommand; }
    int GetPressCommand() const { return m_nPressCommand; }
    const CDrawObjectList& GetObjects() const { return m_objects; }
    CBoxTool* GetDrawing() const { return m_pDrawing; }
    CSelectTool* GetSelectTool() const { return m_pSelect.get(); }
    CBoxTool* GetSelected() const;
    int GetSelectedPart() const;
    CDrawTool* GetCurrentTool() const { return m_pCurrent; }
    // The cursor last set (DRAWCURSOR_...).
    UINT GetCursorId() const { return m_nCursorId; }
    // 1 with an object being drawn or a selection, or under a draw or delete command.
    int GetClaim() const;
    // The record key "%d.%d" of the chart's goods, data type and period.
    CString GetRecordKey() const;
    static bool IsNote(CBoxTool* pObject);
    int CountKind(bool bNotes) const;

private:
    bool Serves(IDrawChartHost* pChart) const;
    bool ServesEnabled(IDrawChartHost* pChart) const;
    bool HasGoods() const;
    bool HasBars();
    void Save();
    void SetCurrentTool(POINT pt, CDrawTool* pTool, bool bRedraw);
    void ClearCurrentTool();
    CBoxTool* HitTestAll(int x, int y, int& nPart);
    void DeleteObject(CBoxTool* pObject);
    void DeleteKind(bool bNotes);
    void DeleteAll();
    void ClearSelection();
    void DeleteDrawing();
    void Repaint();
    void ReleasePalette();
    UINT CursorFor(int nCommand, int x, int y);
    void SetCursor(UINT nCursorId);
    // Starts a move of the object hit at pt with the select tool.
    void StartMove(POINT pt, CBoxTool* pObject, int nPart);
    void RunRemoveDialog(UINT nId);
    // Deletes the selected object as the Delete key does.
    void DeleteSelected();
    void OpenTextEditor();

    IDrawChartHost* m_pChart;
    int m_bEnabled = 1;
    std::unique_ptr<CSelectTool> m_pSelect;
    CBoxTool* m_pDrawing = nullptr;
    UINT m_nCommand = DRAWCMD_SELECT;
    int m_nPressCommand = DRAWCMD_NONE;
    CDrawObjectList m_objects;
    int m_nDragging = 0;
    POINT m_ptLast{-1, -1};
    CDrawTool* m_pCurrent = nullptr;
    bool m_bCursorClipped = false;
    UINT m_nCursorId = DRAWCURSOR_ARROW;
};
