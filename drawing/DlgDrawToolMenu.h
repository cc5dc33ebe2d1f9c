#pragma once
// CDlgDrawToolMenu: the chart's small drawing palette: four buttons that open the line
// palette, the note palette and the overlay palette, and show the goods' trade plan on the
// chart's page. It owns the three sub-palettes, made with it and hidden and shown, never made
// again. It hides itself a while after it was shown unless the cursor rests on it.
#include "drawing/DlgDrawToolPalette.h"
#include "drawing/DlgOverlayStatus.h"

#include <memory>

class IDrawPaletteHost;

// Usage events of the palette's buttons.
enum
{
    UA_DRAWTOOL_LINE = 3424,
    UA_DRAWTOOL_OVERLAY = 3425,
    UA_DRAWTOOL_NOTE = 3426,
    UA_DRAWTOOL_TRADE_PLAN = 3427,
};

// The message that asks the chart's page for the goods' trade plan (goods id in wParam).
#define WM_DRAWMENU_PAGE_TRADE_PLAN 3463

class CDlgDrawToolMenu : public CDlgFloat
{
public:
    explicit CDlgDrawToolMenu(IDrawPaletteHost* pHost);
    ~CDlgDrawToolMenu() override;

    // Creates the hidden palette and its sub-palettes owned by the chart's window.
    BOOL CreateMenu();
    // Beside the chart (or the cursor) within the screen, the trade-plan button set for the
    // goods; the sub-palettes let their buttons go and hide.
    void ShowMenu();
    void HideMenu();
    void ShowLinePalette();
    void ShowNotePalette();
    void ShowOverlayPalette();
    // Its own pressed-in buttons and the line and note palettes' go.
    void ReleaseCheckedButtons() override;
    // Every face anew (another skin).
    void Rebuild();

    void BuildItems() override;
    BOOL SetupWindow() override;
    void OnFloatDestroy() override;
    void LayoutItems(int cx, int cy) override;

    CDlgDrawToolLine* GetLinePalette() const { return m_pLine.get(); }
    CDlgDrawToolNote* GetNotePalette() const { return m_pNote.get(); }
    CDlgOverlayStatus* GetOverlayPalette() const { return m_pOverlay.get(); }
    CFloatButton* GetLineButton() const { return m_pBtnLine; }
    CFloatButton* GetNoteButton() const { return m_pBtnNote; }
    CFloatButton* GetTradePlanButton() const { return m_pBtnPlan; }
    CFloatButton* GetOverlayButton() const { return m_pBtnOverlay; }
    DWORD GetAutoHideDeadline() const { return m_dwAutoHideDeadline; }

protected:
    afx_msg LRESULT OnLine(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNote(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTradePlan(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnOverlay(WPARAM wParam, LPARAM lParam);
    // The drawings switch on, and the manager told so.
    void EnableDrawings();

    IDrawPaletteHost* m_pHost;
    std::unique_ptr<CDlgDrawToolLine> m_pLine;
    std::unique_ptr<CDlgDrawToolNote> m_pNote;
    std::unique_ptr<CDlgOverlayStatus> m_pOverlay;
    CFloatButton* m_pBtnLine = nullptr;
    CFloatButton* m_pBtnNote = nullptr;
    CFloatButton* m_pBtnPlan = nullptr;
    CFloatButton* m_pBtnOverlay = nullptr;

    DECLARE_MESSAGE_MAP()
};
