#pragma once
// The windows of the fired watchlist alarms: CDlgZXGAlarm, the small topmost popup "预警提示"
// with the newest alarm beside the status bar and a button to see all; CDlgZXGAllAlarm, the
// dialog "全部预警" that lists every fired alarm newest first, opens a row's chart on a double
// click and clears what it shows (the alarm manager keeps its list). Both are made once, their
// windows made again whenever they no longer exist, and hidden rather than destroyed.
#include "ui/dialogs/DialogExt.h"
#include "ui/xml/GridUI.h"
#include "watchlist/GoodsAlarmManager.h"

#include <vector>

class CDlgZXGAlarm : public CDialogExt
{
public:
    enum
    {
        IDD = 500,
        IDC_SHOW_ALL = 1163,
    };

    static CDlgZXGAlarm* GetInstance();
    // The popup when it was made; nothing is made.
    static CDlgZXGAlarm* FindInstance();
    static void DeleteInstance();

    // The newest alarm with the popup's bottom-right corner at screen point (x, y); hidden
    // when the manager holds none.
    void ShowAt(int x, int y);
    const GoodsAlarmItem& GetItem() const { return m_item; }

    ~CDlgZXGAlarm() override;

protected:
    CDlgZXGAlarm();
    BOOL EnsureWindow();
    BOOL OnInitDialog() override;
    // Closing hides the popup; its window stays for the next alarm.
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void Paint(CDC* pDC);

    GoodsAlarmItem m_item;
};

class CDlgZXGAllAlarm : public CDialogExt, public IGridCallback
{
public:
    enum
    {
        IDD = 353,
        IDC_CLEAR = 1164,
        kHeaderHeight = 30,
        kRowHeight = 22,
    };

    static CDlgZXGAllAlarm* GetInstance();
    static CDlgZXGAllAlarm* FindInstance();
    static void DeleteInstance();

    // Refills the list from the manager and shows the dialog at the cursor; hidden when the
    // manager holds none.
    void ShowAll();
    // Refills the list and repaints, neither moved nor shown.
    void Refresh();

    const std::vector<GoodsAlarmItem>& GetItems() const { return m_items; }
    CGridUI& GetGrid() { return m_grid; }
    // The item row r shows: row 0 the newest; null outside the list.
    const GoodsAlarmItem* ItemOfRow(int nRow) const;
    // The text of a cell as the grid shows it.
    CString CellText(int nRow, int nColumn) const;
    // The grid's rectangle in client coordinates.
    CRect GridRect() const;

    ~CDlgZXGAllAlarm() override;

    // IGridCallback
    void DrawGridBack(CGridUI*, CDC* pDC, int l, int t, int r, int b) override;
    void DrawRowBack(CGridUI*, CDC* pDC, int nRow, int l, int t, int r, int b,
                     bool bSelected) override;
    void DrawCell(CGridUI*, CDC* pDC, int nRow, int nCol, int l, int t, int r, int b) override;
    void DrawTitleBack(CGridUI*, CDC* pDC, int l, int t, int r, int b) override;
    void DrawTitleCell(CGridUI*, CDC* pDC, int nCol, int l, int t, int r, int b) override;
    void OnDblClickRow(CGridUI*, int nRow, int nCol, int x, int y) override;

protected:
    CDlgZXGAllAlarm();
    BOOL EnsureWindow();
    BOOL OnInitDialog() override;
    // Closing hides the list.
    void OnOK() override;
    void OnCancel() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void LayoutGrid();
    void ClearRecords();
    void Paint(CDC* pDC);

    std::vector<GoodsAlarmItem> m_items;
    CGridUI m_grid;
    int m_nNoWarning = 0;
};
