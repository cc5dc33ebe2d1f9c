/*
 * Runs the drawings of one K-line chart: the mode set by a command, the object being made, the
 * selection, and the list of finished objects with its loading, saving and painting. A press makes
 * or grabs an object, moves record the pointer for the current tool, the preview paint passes that
 * point on, and the release commits, moves or deletes and then saves. An unfinished object belongs
 * to m_pDrawing and a finished one to m_objects, never to both. Presses, moves, keys, commands and
 * paints from a chart other than the one served are ignored.
 */
#include "drawing/DrawToolManager.h"

#include "core/base/ShellServices.h"
#include "core/goods/GoodsTable.h"
#include "drawing/BoxTool.h"
#include "drawing/DataDrawTool.h"
#include "drawing/DlgDrawToolRemove.h"
#include "drawing/DrawToolFactory.h"
#include "drawing/NoteTools.h"
#include "drawing/TextToolEdit.h"
#include "platform/win/mfc/AfxWin.h"
#include "ui/dialogs/DlgTxt.h"

#include <algorithm>
#include <cstring>

namespace
{
// Returns a reference to the pointer itself, so that CreateInstance and DestroyInstance can assign
// through it; null means no manager exists.
CDrawToolManager*& DrawManagerSlot()
{
    static CDrawToolManager* s_pManager = nullptr;
    return s_pManager;
}

// Wider than the factory's tables: 35000 counts as a draw command here although no object is made
// for it. 35049 to 35053 lie between the ranges and do not count.
bool ManagerIsDrawCommand(int nCommand)
{
    return nCommand == DRAWCMD_FIRST || (nCommand >= 34952 && nCommand <= 35048) ||
           (nCommand >= 35054 && nCommand <= 35095);
}

bool ManagerInPlot(IDrawToolsPanel* pPanel, POINT pt)
{
    RECT rcPlot{};
    pPanel->GetPlotRect(rcPlot);
    return ::PtInRect(&rcPlot, pt) != FALSE;
}
} // namespace

// The one manager ---------------------------------------------------------------------------------

CDrawToolManager* CDrawToolManager::GetInstance()
{
    return DrawManagerSlot();
}

bool CDrawToolManager::Qualifies(IDrawChartHost* pChart)
{
    return pChart != nullptr && pChart->GetDrawChartType() == 0 && !pChart->IsMinuteStyleChart();
}

void CDrawToolManager::CreateInstance(IDrawChartHost* pChart)
{
    // The first qualifying chart gets the manager; later charts are refused until that one is
    // destroyed.
    if (DrawManagerSlot() != nullptr || !Qualifies(pChart))
        return;
    DrawManagerSlot() = new CDrawToolManager(pChart);
}

void CDrawToolManager::DestroyInstance(IDrawChartHost* pChart)
{
    // Only the owner counts: a chart switched to another type since still takes its manager
    // with it, so none is left behind pointing at a chart that is gone.
    CDrawToolManager*& pManager = DrawManagerSlot();
    if (pManager == nullptr || pChart == nullptr || pManager->m_pChart != pChart)
        return;
    delete pManager;
    pManager = nullptr;
}

CDrawToolManager::CDrawToolManager(IDrawChartHost* pChart)
    : m_pChart(pChart), m_pSelect(std::make_unique<CSelectTool>(this))
{
}

CDrawToolManager::~CDrawToolManager()
{
    ClearCurrentTool();
    // A drag still running gives the chart's context back before the chart goes.
    CDrawToolDC& toolDC = GetDrawToolDC();
    if (toolDC.IsAttached())
    {
        toolDC.EndPreview();
        toolDC.Release(m_pChart->GetChartWnd());
    }
    // The editor is shared, so it is closed only when it stands on this chart.
    CTextToolEdit* pEditor = CTextToolEdit::GetInstance();
    if (pEditor->GetSafeHwnd() != nullptr && pEditor->GetOwnerChart() == m_pChart->GetChartWnd())
        pEditor->DestroyWindow();
    // An object still being made is not in the list, so RemoveAll would miss it.
    delete m_pDrawing;
    m_pDrawing = nullptr;
    m_pSelect->Select(nullptr, 0);
    m_objects.RemoveAll();
}

// Tests the chart type anew on each call: a chart that has switched to minute bars still owns its
// manager but is not served until it switches back.
bool CDrawToolManager::Serves(IDrawChartHost* pChart) const
{
    return pChart != nullptr && pChart == m_pChart && Qualifies(pChart);
}

bool CDrawToolManager::ServesEnabled(IDrawChartHost* pChart) const
{
    return m_bEnabled && Serves(pChart);
}

// The chart's coordinates ---------------------------------------------------------------------

void CDrawToolManager::GetPlotRect(RECT& rect)
{
    // This and the forwarders below pass the tools' questions on to the chart, since a tool knows
    // only the manager as its panel. The chart needs no null check because CreateInstance refuses
    // a null one.
    m_pChart->GetPlotRect(rect);
}
double CDrawToolManager::YToPrice(int y)
{
    return m_pChart->YToPrice(y);
}
int CDrawToolManager::PriceToY(double dPrice)
{
    return m_pChart->PriceToY(dPrice);
}
int CDrawToolManager::XToBar(int x)
{
    return m_pChart->XToBar(x);
}
int CDrawToolManager::BarToX(int nBar)
{
    return m_pChart->BarToX(nBar);
}
int CDrawToolManager::XToTime(int x)
{
    return m_pChart->XToTime(x);
}
int CDrawToolManager::TimeToX(int nTime)
{
    return m_pChart->TimeToX(nTime);
}
double CDrawToolManager::GetOpen(int nBar)
{
    return m_pChart->GetOpen(nBar);
}
double CDrawToolManager::GetClose(int nBar)
{
    return m_pChart->GetClose(nBar);
}
double CDrawToolManager::GetHigh(int nBar)
{
    return m_pChart->GetHigh(nBar);
}
double CDrawToolManager::GetLow(int nBar)
{
    return m_pChart->GetLow(nBar);
}
double CDrawToolManager::GetVolume(int nBar)
{
    return m_pChart->GetVolume(nBar);
}
double CDrawToolManager::GetBarWidth()
{
    return m_pChart->GetBarWidth();
}
int CDrawToolManager::GetGoodsId()
{
    return m_pChart->GetGoodsId();
}
CDC* CDrawToolManager::GetChartDC()
{
    return m_pChart->GetChartDC();
}
bool CDrawToolManager::IsBarRangeValid(int nFrom, int nTo)
{
    return m_pChart->IsBarRangeValid(nFrom, nTo);
}

// State -----------------------------------------------------------------------------------------

CBoxTool* CDrawToolManager::GetSelected() const
{
    return m_pSelect->GetSelected();
}

int CDrawToolManager::GetSelectedPart() const
{
    return m_pSelect->GetPart();
}

// Answers 1 while an object is being made or selected, or while a draw or delete command waits for
// its press. Plain select mode with nothing selected answers 0.
int CDrawToolManager::GetClaim() const
{
    if (m_pDrawing != nullptr || GetSelected() != nullptr)
        return 1;
    return ManagerIsDrawCommand(static_cast<int>(m_nCommand)) ||
                   (m_nCommand >= DRAWCMD_DELETE && m_nCommand <= DRAWCMD_REMOVE_NOTES)
               ? 1
               : 0;
}

// Sorts objects into notes and lines by display name, compared exactly. Changing either name in
// its class without changing it here would turn those objects into lines for counting and
// deleting.
bool CDrawToolManager::IsNote(CBoxTool* pObject)
{
    if (pObject == nullptr)
        return false;
    const char* pszName = pObject->DisplayName();
    return std::strcmp(pszName, "文字工具") == 0 || std::strcmp(pszName, "符号") == 0;
}

int CDrawToolManager::CountKind(bool bNotes) const
{
    int nCount = 0;
    // Kept items are not objects and are not counted, so a record holding nothing else has neither
    // lines nor notes.
    for (CBoxTool* pObject : m_objects.GetObjects())
        if (IsNote(pObject) == bNotes)
            ++nCount;
    return nCount;
}

bool CDrawToolManager::HasGoods() const
{
    const int nGoods = m_pChart->GetGoodsId();
    return nGoods != 0 && GetGoodsTable()->GetGoods(static_cast<DWORD>(nGoods), FALSE) != nullptr;
}

bool CDrawToolManager::HasBars()
{
    // Without bars every point maps to time 0: nothing drawn then can be kept.
    RECT rcPlot{};
    m_pChart->GetPlotRect(rcPlot);
    return !::IsRectEmpty(&rcPlot) && m_pChart->XToTime(rcPlot.left) != 0;
}

// Goods 123 with data type 2 and period 5 gives "123.2005". Loading and saving both build the key
// here, so a changed format would no longer find records saved before.
CString CDrawToolManager::GetRecordKey() const
{
    CString strKey;
    strKey.Format("%d.%d", m_pChart->GetGoodsId(),
                  m_pChart->GetDrawDataType() * 1000 + m_pChart->GetDrawPeriod());
    return strKey;
}

// Loading and saving ------------------------------------------------------------------------

void CDrawToolManager::EnableDrawing(int bEnabled)
{
    // Reduced to 0 or 1 so that another nonzero value does not look like a change and reset the
    // mode.
    bEnabled = bEnabled ? 1 : 0;
    if (bEnabled == m_bEnabled)
        return;
    m_bEnabled = bEnabled;
    m_nCommand = bEnabled ? DRAWCMD_SELECT : DRAWCMD_NONE;
    Repaint();
}

void CDrawToolManager::LoadDrawings(IDrawChartHost* pChart)
{
    if (!Serves(pChart))
        return;
    // The running drag and the text editor are ended before the objects they may refer to are
    // deleted. The null argument skips the chart check, already made above.
    CancelDrawing(nullptr);
    // Done before the goods are checked, so a chart without known goods shows no drawings instead
    // of the previous ones.
    DeleteAll();
    if (!HasGoods())
        return;
    CDataDrawTool* pStore = CDataDrawTool::CreateInstance();
    if (pStore == nullptr)
        return;
    pStore->EnumRecords(GetRecordKey(), reinterpret_cast<INT_PTR>(&m_objects));
    // The objects get their coordinates through the manager, so it is set before they are first
    // painted.
    for (CBoxTool* pObject : m_objects.GetObjects())
        pObject->SetManager(this);
}

void CDrawToolManager::Save()
{
    if (!HasGoods())
        return;
    CDataDrawTool* pStore = CDataDrawTool::CreateInstance();
    if (pStore == nullptr)
        return;
    // Writes the whole list, with a count that includes the kept items. After the last deletion
    // the list is written empty, which keeps the deleted drawings from being loaded again.
    pStore->WriteRecord(GetRecordKey(), &m_objects, m_objects.GetCount());
}

// Commands --------------------------------------------------------------------------------------

void CDrawToolManager::Command(IDrawChartHost* pChart, UINT nId)
{
    if (!ServesEnabled(pChart) || nId < DRAWCMD_FIRST || nId > DRAWCMD_LAST)
        return;
    // A delete mode is entered only when there is something for it to delete and otherwise becomes
    // select. The two remove commands act at once through the dialog, while a draw command merely
    // waits in m_nCommand for the next press.
    if (nId == DRAWCMD_SELECT)
        m_nCommand = DRAWCMD_SELECT;
    else if (nId == DRAWCMD_DELETE)
        m_nCommand = m_objects.GetObjectCount() > 0 ? DRAWCMD_DELETE : DRAWCMD_SELECT;
    else if (nId == DRAWCMD_DELETE_LINES || nId == DRAWCMD_DELETE_NOTES)
        m_nCommand = CountKind(nId == DRAWCMD_DELETE_NOTES) != 0 ? nId : DRAWCMD_SELECT;
    else if (nId == DRAWCMD_REMOVE_LINES || nId == DRAWCMD_REMOVE_NOTES)
        RunRemoveDialog(nId);
    else
        m_nCommand = nId;
}

void CDrawToolManager::RunRemoveDialog(UINT /*nId*/)
{
    // The mode ends as select whatever the dialog does.
    m_nCommand = DRAWCMD_SELECT;
    int nChoice = CDlgDrawToolRemove::CHOICE_NONE;
    bool bNothing = m_objects.GetObjectCount() == 0;
    if (!bNothing)
    {
        CDlgDrawToolRemove dlg(m_pChart->GetChartWnd());
        dlg.DoModal();
        nChoice = dlg.GetChoice();
        if (nChoice == CDlgDrawToolRemove::CHOICE_BOTH)
        {
            DeleteAll();
            Save();
            Repaint();
        }
        else if (nChoice == CDlgDrawToolRemove::CHOICE_LINES ||
                 nChoice == CDlgDrawToolRemove::CHOICE_NOTES)
        {
            const bool bNotes = nChoice == CDlgDrawToolRemove::CHOICE_NOTES;
            // With three lines and no notes, choosing notes deletes and saves nothing and leads to
            // the message below.
            if (CountKind(bNotes) != 0)
            {
                DeleteKind(bNotes);
                Save();
                Repaint();
            }
            else
            {
                bNothing = true;
            }
        }
    }
    // Set again because the modal dialog runs its own message loop, in which the mode can change.
    m_nCommand = DRAWCMD_SELECT;
    if (bNothing)
        ShowDlgTxt("删除画线或标注", "没有可删除的元素。", CDlgTxt::TYPE_OK);
}

// The mouse -------------------------------------------------------------------------------------

void CDrawToolManager::StartMove(POINT pt, CBoxTool* pObject, int nPart)
{
    // Selected first, because SetCurrentTool reads the selection to decide about confining the
    // cursor, and the press then starts the drag on it.
    m_pSelect->Select(pObject, nPart);
    SetCurrentTool(pt, m_pSelect.get(), true);
    m_pSelect->OnLButtonDown(m_pChart->GetChartWnd(), pt.x, pt.y);
}

int CDrawToolManager::OnLButtonDown(POINT pt, IDrawChartHost* pChart)
{
    if (!ServesEnabled(pChart))
        return 0;
    // Text typed so far is committed, not discarded. Closing an open editor also sets the mode to
    // select, so the rest of this press is handled as a select press.
    EndTextEdit(0);
    ClearCurrentTool();
    if (!ManagerInPlot(this, pt))
        return GetClaim();
    if (m_pDrawing != nullptr && m_pDrawing->IsMultiStep() && !m_pDrawing->IsComplete())
    {
        // The object takes its next step, wherever the press lies.
        m_pDrawing->OnLButtonDown(m_pChart->GetChartWnd(), pt.x, pt.y);
        return 1;
    }
    // Reached with an object only when that object is single-step or already complete; it was not
    // committed, so it is dropped.
    DeleteDrawing();
    if (GetSelected() != nullptr)
    {
        ClearSelection();
        Repaint();
    }
    // The command is remembered for the whole drag, so the release and the cursor go by the mode
    // in which the press was made.
    m_nPressCommand = static_cast<int>(m_nCommand);
    if (m_nCommand == DRAWCMD_SELECT || m_nCommand == DRAWCMD_DELETE)
    {
        int nPart = 0;
        if (CBoxTool* pHit = HitTestAll(pt.x, pt.y, nPart))
            StartMove(pt, pHit, nPart);
        else if (m_nCommand == DRAWCMD_SELECT)
            m_nPressCommand = DRAWCMD_NONE;
    }
    else if (m_nCommand == DRAWCMD_DELETE_LINES || m_nCommand == DRAWCMD_DELETE_NOTES)
    {
        int nPart = 0;
        CBoxTool* pHit = HitTestAll(pt.x, pt.y, nPart);
        // In these modes the press is claimed even when it hits nothing or an object of the other
        // kind, but no drag starts.
        if (pHit == nullptr || IsNote(pHit) != (m_nCommand == DRAWCMD_DELETE_NOTES))
            return 1;
        StartMove(pt, pHit, nPart);
    }
    if (CBoxTool* pNew = MakeToolForCommand(static_cast<UINT>(m_nPressCommand)))
    {
        // Stored before SetCurrentTool, which recognises an object being made by comparing it with
        // m_pDrawing.
        m_pDrawing = pNew;
        pNew->SetManager(this);
        SetCurrentTool(pt, pNew, false);
        pNew->OnLButtonDown(m_pChart->GetChartWnd(), pt.x, pt.y);
    }
    SetCursor(CursorFor(m_nPressCommand, pt.x, pt.y));
    return GetClaim();
}

int CDrawToolManager::OnMouseMove(POINT pt, IDrawChartHost* pChart)
{
    if (!ServesEnabled(pChart) || m_pChart->IsCrossHairShown())
        return 0;
    // A selection with part 0 is only highlighted; a nonzero part means it is being dragged.
    const bool bDragging = m_pDrawing != nullptr || (GetSelected() != nullptr && GetSelectedPart());
    if (!ManagerInPlot(this, pt))
    {
        if (!bDragging)
            return 0;
        // Where the desktop cannot keep the cursor in the plot, the drag stays on its edge.
        RECT rcPlot{};
        GetPlotRect(rcPlot);
        // An empty plot has no edge to stay on, and std::clamp requires its lower bound not to
        // exceed the upper one.
        if (::IsRectEmpty(&rcPlot))
            return 0;
        // One less than the right edge, because PtInRect excludes that edge: in a plot from 50 to
        // 400, x = 420 becomes 399. With 400 the tool would ignore the point.
        pt.x = std::clamp<LONG>(pt.x, rcPlot.left, rcPlot.right - 1);
        pt.y = std::clamp<LONG>(pt.y, rcPlot.top, rcPlot.bottom - 1);
    }
    ClearCurrentTool();
    UINT nCursor = DRAWCURSOR_ARROW;
    if (m_pDrawing != nullptr)
    {
        nCursor = CursorFor(m_nPressCommand, pt.x, pt.y);
        // Only records the tool and the point. The object itself follows in Paint, whose preview
        // pass hands the recorded point to the tool.
        SetCurrentTool(pt, m_pDrawing, false);
    }
    else if (GetSelected() != nullptr && GetSelectedPart() != 0)
    {
        nCursor = CursorFor(m_nPressCommand, pt.x, pt.y);
        SetCurrentTool(pt, m_pSelect.get(), false);
    }
    else
    {
        nCursor = CursorFor(static_cast<int>(m_nCommand), pt.x, pt.y);
    }
    SetCursor(nCursor);
    // Hovering over an object in select mode changes the cursor, so that move is claimed although
    // nothing is selected.
    return nCursor != DRAWCURSOR_ARROW ? 1 : GetClaim();
}

int CDrawToolManager::OnLButtonUp(IDrawChartHost* /*pChart*/)
{
    if (!m_bEnabled)
        return 0;
    SetCursor(DRAWCURSOR_ARROW);
    ClearCurrentTool();
    if (m_pDrawing != nullptr)
    {
        CBoxTool* pNew = m_pDrawing;
        // Ends the drag and gives the context back before the object is committed or deleted
        // below.
        pNew->OnLButtonUp(m_pChart->GetChartWnd());
        ClearSelection();
        ReleasePalette();
        if (m_nPressCommand >= static_cast<int>(DRAWCMD_FIRST) && pNew->IsBigEnough() && HasBars())
        {
            if (m_nPressCommand == static_cast<int>(DRAWCMD_TEXT))
            {
                // The note stays in m_pDrawing while it is typed; EndTextEdit commits or deletes
                // it.
                OpenTextEditor();
            }
            else if (!pNew->IsMultiStep() || pNew->IsComplete())
            {
                // Ownership passes to the list, so the pointer is cleared and a later
                // DeleteDrawing cannot delete a listed object.
                m_pDrawing = nullptr;
                m_objects.Add(pNew);
                // Part 0 shows the handles of the new object without letting the next move drag
                // it.
                m_pSelect->Select(pNew, 0);
                Save();
            }
            m_nCommand = DRAWCMD_SELECT;
        }
        else
        {
            DeleteDrawing();
        }
        Repaint();
    }
    else if (CBoxTool* pSelected = GetSelected(); pSelected != nullptr && GetSelectedPart() != 0)
    {
        if (m_nCommand == DRAWCMD_DELETE)
        {
            // In a delete mode the object is grabbed on the press and deleted only on the release.
            // The mode lasts until nothing it could delete is left.
            DeleteSelected();
            if (m_objects.GetObjectCount() == 0)
            {
                m_nCommand = DRAWCMD_SELECT;
                ReleasePalette();
            }
        }
        else if (m_nCommand == DRAWCMD_DELETE_LINES || m_nCommand == DRAWCMD_DELETE_NOTES)
        {
            const bool bNotes = m_nCommand == DRAWCMD_DELETE_NOTES;
            if (IsNote(pSelected) == bNotes)
                DeleteSelected();
            if (CountKind(bNotes) == 0)
            {
                m_nCommand = DRAWCMD_SELECT;
                ReleasePalette();
            }
        }
        else
        {
            m_pSelect->OnLButtonUp(m_pChart->GetChartWnd());
            // A move over a chart that lost its bars would save times of 0.
            if (HasBars())
                Save();
            Repaint();
            // The object stays selected, but moves after the release no longer drag it.
            m_pSelect->SetPart(0);
        }
    }
    return GetClaim();
}

void CDrawToolManager::OpenTextEditor()
{
    CTextToolEdit* pEditor = CTextToolEdit::GetInstance();
    CWnd* pChartWnd = m_pChart->GetChartWnd();
    if (pEditor->GetSafeHwnd() == nullptr)
    {
        const RECT rc{0, 0, kEditorWidth, kEditorHeight};
        if (!pEditor->Create(pChartWnd, rc))
        {
            // No window to type in: the note cannot be made.
            DeleteDrawing();
            return;
        }
    }
    pEditor->ApplySkin();
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    m_pDrawing->GetAnchors(x1, y1, x2, y2);
    // The editor's left edge stands at the first anchor's x and its bottom edge at the second
    // anchor's y.
    pEditor->SetWindowPos(nullptr, x1, y2 - kEditorHeight, 0, 0,
                          SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW);
    pEditor->SetWindowText("");
    pEditor->ShowWindow(SW_SHOW);
    pEditor->SetFocus();
}

// Keys ------------------------------------------------------------------------------------------

void CDrawToolManager::DeleteSelected()
{
    CBoxTool* pSelected = GetSelected();
    if (pSelected == nullptr)
        return;
    // A drag still running is ended while the object exists, since ending it draws the object once
    // more and frees the shared context.
    if (m_pCurrent == m_pSelect.get() || GetDrawToolDC().IsAttached())
        m_pSelect->OnLButtonUp(m_pChart->GetChartWnd());
    // Cleared before the deletion so the select tool does not keep a pointer to a deleted object.
    m_pSelect->Select(nullptr, 0);
    DeleteObject(pSelected);
    Save();
    Repaint();
}

int CDrawToolManager::OnKeyDown(UINT nKey, IDrawChartHost* pChart)
{
    if (!ServesEnabled(pChart))
        return 0;
    switch (nKey)
    {
    case VK_ESCAPE:
        // The editor goes first; the next Escape cancels drawing.
        if (EndTextEdit(1))
            return 1;
        CancelDrawing(pChart);
        return 0;
    case VK_F5:
        // An open editor is closed inside CancelDrawing, discarding its text, so this key needs
        // one press where Escape needs two.
        CancelDrawing(pChart);
        return 0;
    case VK_DELETE:
        if (GetSelected() == nullptr)
            return 0;
        DeleteSelected();
        return 1;
    default:
        return 0;
    }
}

// Painting --------------------------------------------------------------------------------------

void CDrawToolManager::Paint(CDC* pDC, IDrawChartHost* pChart, int nPreviewOnly)
{
    if (pDC == nullptr || !ServesEnabled(pChart))
        return;
    CTextToolEdit::GetInstance()->DrawBorder(pDC, m_pChart->GetChartWnd());
    if (nPreviewOnly)
    {
        // The preview pass leaves the finished objects alone and moves only the current tool, to
        // the last recorded point.
        if (m_pCurrent != nullptr && m_pCurrent->GetManager() != nullptr)
            m_pCurrent->OnMouseMove(0, m_ptLast.x, m_ptLast.y);
        return;
    }
    CBoxTool* pSelected = GetSelected();
    // The object being moved is drawn with a flag of its own, set only while the select tool is
    // current.
    const bool bMoving = m_pCurrent != nullptr && m_pCurrent == m_pSelect.get();
    for (CBoxTool* pObject : m_objects.GetObjects())
        pObject->Draw(pDC, bMoving && pObject == pSelected);
    // Drawn after all objects, so the handles of the selected one are not covered by objects above
    // it.
    if (pSelected != nullptr)
        pSelected->DrawHandles(pDC);
}

// The text editor -------------------------------------------------------------------------------

int CDrawToolManager::EndTextEdit(int bCancel)
{
    CTextToolEdit* pEditor = CTextToolEdit::GetInstance();
    // 0 tells the caller that no editor was open, which lets Escape go on to cancel the drawing.
    if (pEditor->GetSafeHwnd() == nullptr)
        return 0;
    CString strText;
    pEditor->GetWindowText(strText);
    // Gives null for an object of another class and also when nothing is being made; both are then
    // treated like a cancelled edit.
    auto* pText = dynamic_cast<CTextTool*>(m_pDrawing);
    if (strText.IsEmpty() || bCancel || pText == nullptr)
    {
        DeleteDrawing();
        ClearSelection();
    }
    else
    {
        pText->SetText(strText);
        // Cleared before the object joins the list, so it has one owner.
        m_pDrawing = nullptr;
        m_objects.Add(pText);
        m_pSelect->Select(pText, 0);
        Save();
    }
    ClearCurrentTool();
    pEditor->DestroyWindow();
    m_nCommand = m_bEnabled ? DRAWCMD_SELECT : DRAWCMD_NONE;
    Repaint();
    return 1;
}

void CDrawToolManager::CancelDrawing(IDrawChartHost* pChart)
{
    // A null chart means the caller has already checked, as LoadDrawings does.
    if (pChart != nullptr && !Serves(pChart))
        return;
    if (m_pDrawing != nullptr)
    {
        // The release ends the object's drag on the shared context, so it has to come before the
        // object is deleted.
        m_pDrawing->OnLButtonUp(m_pChart->GetChartWnd());
        DeleteDrawing();
    }
    if (m_pCurrent == m_pSelect.get() && GetDrawToolDC().IsAttached())
        m_pSelect->OnLButtonUp(m_pChart->GetChartWnd());
    ClearSelection();
    if (Serves(m_pChart))
        EndTextEdit(1);
    m_nCommand = m_bEnabled ? DRAWCMD_SELECT : DRAWCMD_NONE;
    ClearCurrentTool();
}

void CDrawToolManager::ResetObjectColors()
{
    for (CBoxTool* pObject : m_objects.GetObjects())
        pObject->ResetColor();
    // The object being made is not in the list and needs its own call.
    if (m_pDrawing != nullptr)
        m_pDrawing->ResetColor();
}

// Tools, hits and deletions ---------------------------------------------------------------------

void CDrawToolManager::SetCurrentTool(POINT pt, CDrawTool* pTool, bool bRedraw)
{
    if (pTool == nullptr)
    {
        ClearCurrentTool();
    }
    else
    {
        // Not owned: the tool is the select tool or an object, so whatever deletes an object must
        // clear this first.
        m_pCurrent = pTool;
        m_ptLast = pt;
        CBoxTool* pObject = nullptr;
        if (pTool == m_pSelect.get())
        {
            m_pSelect->SetManager(this);
            pObject = GetSelected();
        }
        else if (pTool == m_pDrawing)
        {
            m_pDrawing->SetManager(this);
            pObject = m_pDrawing;
        }
        // The cursor stays in the plot while an object is drawn or moved; a text note is
        // typed, so the cursor stays free.
        CWnd* pChartWnd = m_pChart->GetChartWnd();
        if (pObject != nullptr && std::strcmp(pObject->ClassName(), "TextTool") != 0 &&
            pChartWnd != nullptr && pChartWnd->GetSafeHwnd() != nullptr)
        {
            RECT rcPlot{};
            GetPlotRect(rcPlot);
            // The plot is in client coordinates, whereas ClipCursor expects screen coordinates.
            POINT ptTopLeft{rcPlot.left, rcPlot.top};
            POINT ptBottomRight{rcPlot.right, rcPlot.bottom};
            ::ClientToScreen(pChartWnd->GetSafeHwnd(), &ptTopLeft);
            ::ClientToScreen(pChartWnd->GetSafeHwnd(), &ptBottomRight);
            const RECT rcScreen{ptTopLeft.x, ptTopLeft.y, ptBottomRight.x, ptBottomRight.y};
            ::ClipCursor(&rcScreen);
            // Remembered so that ClearCurrentTool lifts only a confinement set here.
            m_bCursorClipped = true;
        }
    }
    if (bRedraw)
        Repaint();
}

// ClipCursor holds the cursor for the whole desktop, so a path that drops the current tool should
// come through here; setting m_pCurrent to null alone would leave the cursor confined.
void CDrawToolManager::ClearCurrentTool()
{
    m_pCurrent = nullptr;
    if (m_bCursorClipped)
    {
        ::ClipCursor(nullptr);
        m_bCursorClipped = false;
    }
}

CBoxTool* CDrawToolManager::HitTestAll(int x, int y, int& nPart)
{
    nPart = 0;
    const std::vector<CBoxTool*> arrObjects = m_objects.GetObjects();
    // The topmost, drawn last, first.
    for (auto it = arrObjects.rbegin(); it != arrObjects.rend(); ++it)
    {
        const int nHit = (*it)->HitTest(x, y);
        if (nHit != 0)
        {
            nPart = nHit;
            return *it;
        }
    }
    return nullptr;
}

void CDrawToolManager::DeleteObject(CBoxTool* pObject)
{
    if (pObject == nullptr)
        return;
    // The pointers to the object are dropped first, because Remove deletes it.
    if (m_pCurrent == pObject)
        ClearCurrentTool();
    if (GetSelected() == pObject)
        m_pSelect->Select(nullptr, 0);
    m_objects.Remove(pObject);
}

void CDrawToolManager::DeleteKind(bool bNotes)
{
    ClearSelection();
    // GetObjects returns a separate vector, so DeleteObject can erase from the list while this
    // loop runs.
    for (CBoxTool* pObject : m_objects.GetObjects())
        if (IsNote(pObject) == bNotes)
            DeleteObject(pObject);
    // Items of classes this program cannot make are lines of another version: they go with
    // the lines.
    if (!bNotes)
        m_objects.RemoveKept();
}

void CDrawToolManager::DeleteAll()
{
    ClearSelection();
    // An object being made is not in the list and survives the clearing, so it may remain the
    // current tool.
    if (m_pCurrent != nullptr && m_pCurrent != m_pDrawing)
        ClearCurrentTool();
    m_objects.RemoveAll();
}

void CDrawToolManager::ClearSelection()
{
    m_pSelect->Select(nullptr, 0);
}

void CDrawToolManager::DeleteDrawing()
{
    if (m_pDrawing == nullptr)
        return;
    if (m_pCurrent == m_pDrawing)
        ClearCurrentTool();
    delete m_pDrawing;
    m_pDrawing = nullptr;
}

// Does nothing while the chart has no window, as can happen before it is made.
void CDrawToolManager::Repaint()
{
    CWnd* pChartWnd = m_pChart->GetChartWnd();
    if (pChartWnd != nullptr && pChartWnd->GetSafeHwnd() != nullptr)
        m_pChart->RepaintChart();
}

void CDrawToolManager::ReleasePalette()
{
    m_pChart->ReleasePaletteButtons();
}

UINT CDrawToolManager::CursorFor(int nCommand, int x, int y)
{
    // Covers only part of the draw commands: 34972, the text note, falls through and gets the
    // arrow, as nothing is selected while it is drawn.
    if (nCommand >= 34952 && nCommand <= 34969)
        return DRAWCURSOR_DRAW;
    if (nCommand >= static_cast<int>(DRAWCMD_DELETE) &&
        nCommand <= static_cast<int>(DRAWCMD_DELETE_NOTES))
        return DRAWCURSOR_DELETE;
    if (GetSelected() == nullptr && nCommand != static_cast<int>(DRAWCMD_SELECT))
        return DRAWCURSOR_ARROW;
    int nPart = 0;
    // During a drag the grabbed part decides without a hit test, so the cursor keeps its shape
    // even when the pointer is off the object.
    if (GetSelected() != nullptr && GetSelectedPart() != 0)
        nPart = GetSelectedPart();
    else if (HitTestAll(x, y, nPart) == nullptr)
        return DRAWCURSOR_ARROW;
    return nPart == 1 || nPart == 2 ? DRAWCURSOR_ANCHOR : DRAWCURSOR_MOVE;
}

void CDrawToolManager::SetCursor(UINT nCursorId)
{
    m_nCursorId = nCursorId;
    HCURSOR hCursor =
        nCursorId == DRAWCURSOR_ARROW ? GetSkinCursorSlot(0) : GetSkinCursor(nCursorId);
    // Falls back to the system arrow when the skin has no such cursor, since setting a null cursor
    // would hide the pointer.
    if (hCursor == nullptr)
        hCursor = ::LoadCursor(nullptr, IDC_ARROW);
    ::SetCursor(hCursor);
}
