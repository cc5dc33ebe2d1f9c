#pragma once
// CDlgOverlayStatus: the palette of the chart's overlay switches: drawings, notes, reports,
// trade plans, big events and own marks, each a toggle that switches its overlay through the
// chart, and "all", pressed in exactly when the six are.
#include "ui/popups/DlgFloat.h"

class IDrawPaletteHost;

enum : UINT
{
    WM_OVERLAY_DRAWINGS = 34149,
    WM_OVERLAY_NOTES = 34150,
    WM_OVERLAY_REPORTS = 34152,
    WM_OVERLAY_TRADE_PLANS = 34153,
    WM_OVERLAY_BIG_EVENTS = 34154,
    WM_OVERLAY_MINE = 34155,
    WM_OVERLAY_ALL = 34156,
};

class CDlgOverlayStatus : public CDlgFloat
{
public:
    enum
    {
        WIDTH = 200,
        HEIGHT = 114,
        TOGGLES = 6,
    };

    explicit CDlgOverlayStatus(IDrawPaletteHost* pHost);
    ~CDlgOverlayStatus() override;

    BOOL CreatePalette();
    // Each toggle pressed in when its overlay is on, then shown beside the chart.
    void ShowPalette();
    void Rebuild();

    void BuildItems() override;
    BOOL SetupWindow() override;
    void OnFloatDestroy() override;
    void LayoutItems(int cx, int cy) override;

    // The toggle of an overlay number (IDrawPaletteHost::OVERLAY_...), and "all".
    CFloatButton* GetToggle(int nOverlay) const;
    CFloatButton* GetAll() const { return m_pAll; }

protected:
    afx_msg LRESULT OnDrawings(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNotes(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnReports(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTradePlans(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnBigEvents(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnMine(WPARAM wParam, LPARAM lParam);
    LRESULT OnToggle(int nOverlay, LPARAM lParam);
    afx_msg LRESULT OnAll(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnClose(WPARAM wParam, LPARAM lParam);
    void UpdateAll();

    IDrawPaletteHost* m_pHost;
    CFloatButton* m_pToggles[TOGGLES] = {}; // in the order of the messages' table
    CFloatButton* m_pAll = nullptr;

    DECLARE_MESSAGE_MAP()
};
