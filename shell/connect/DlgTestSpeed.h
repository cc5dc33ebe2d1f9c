#pragma once
// CDlgTestSpeed: the preferred-server dialog of the network page. It measures every server at
// once through the speed-test manager, shows each one's response time and load in a grid as the
// answers come in, and returns the row the user double-clicked, or on confirming the fastest
// server that answered. Its face is XML layout 324 with a retest and a confirm button.
#include "platform/wqframe/ResourceManager.h"
#include "shell/connect/SpeedTestManager.h"
#include "ui/xml/DialogExt2.h"
#include "ui/xml/GridUI.h"

#include <vector>

struct ServerIPAddress;

class CDlgTestSpeed : public CDialogExt2, public ISpeedTestResultListener, public IGridCallback
{
public:
    enum : UINT
    {
        IDD_LAYOUT = 324,
        WM_START_TEST = 1124,
        // The layout buttons' message (10) arrives as 3059 with the button's data.
        WM_BUTTON = WM_UI_NOTIFY_BASE + 10,
    };
    enum : LPARAM
    {
        BUTTON_RETEST = 3,
        BUTTON_CONFIRM = 4,
    };
    static constexpr int kRowHeight = 20;

    explicit CDlgTestSpeed(CWnd* pParent = nullptr);
    ~CDlgTestSpeed() override;

    // The servers to measure, in the order of the caller's list (the network page's copies);
    // without a call, the server list manager's servers. Not owned; they must outlive the dialog.
    void SetServers(const std::vector<ServerIPAddress*>& servers);
    // After IDOK: the row chosen, an index into the list of servers; -1 when none answered.
    int GetChosenIndex() const { return m_nChosen; }

    const std::vector<SpeedTestResult>& GetRows() const { return m_rows; }
    CGridUI& GetGrid() { return m_grid; }
    // The text of a cell as the grid shows it.
    CString GetCellText(int nRow, int nCol) const;
    static CString FormatCellText(const SpeedTestResult& row, int nRow, int nCol);
    // The fastest answered row (the first of equal times); -1 when none answered.
    static int ChooseFastestRow(const std::vector<SpeedTestResult>& rows);

    // ISpeedTestResultListener
    void OnSpeedTestComplete(SpeedTestResult* pResult) override;
    void OnSpeedTestAllComplete(const std::vector<SpeedTestEntry*>& entries) override;

    // IGridCallback
    void DrawGridBack(CGridUI* pGrid, CDC* pDC, int l, int t, int r, int b) override;
    void DrawRowBack(CGridUI* pGrid, CDC* pDC, int nRow, int l, int t, int r, int b,
                     bool bSelected) override;
    void DrawCell(CGridUI* pGrid, CDC* pDC, int nRow, int nCol, int l, int t, int r,
                  int b) override;
    void DrawTitleBack(CGridUI* pGrid, CDC* pDC, int l, int t, int r, int b) override;
    void DrawTitleCell(CGridUI* pGrid, CDC* pDC, int nCol, int l, int t, int r, int b) override;
    void OnDblClickRow(CGridUI* pGrid, int nRow, int nCol, int x, int y) override;

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DrawClient(CDC* pDC, const RECT& rcClient) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    void StartTest();
    void TakeServers(std::vector<ServerIPAddress*>& servers) const;
    void PlaceGrid();
    void LeaveManager();

    CGridUI m_grid;
    _tagColorItem m_clrGridLine{"testspeed_gridline"};
    _tagColorItem m_clrGridSel{"testspeed_gridsel"};
    _tagColorItem m_clrGridBorder{"testspeed_gridborder"};
    _tagColorItem m_clrHeaderLine{"testspeed_gridheaderline"};
    std::vector<SpeedTestResult> m_rows;
    std::vector<ServerIPAddress*> m_servers;
    bool m_bServersGiven = false;
    int m_nChosen = 0;
    // The manager's pass this dialog started; results of another pass belong to someone else.
    LPARAM m_nPass = -1;
};
