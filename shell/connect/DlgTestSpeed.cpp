/*
 * Runs one pass of the shared speed-test manager and mirrors its results in rows of its own, which
 * the grid draws through callbacks into this class. Row i stands for server i of the list, so
 * results, drawing and the chosen index all meet by position. OnInitDialog builds the rows and
 * posts WM_START_TEST; StartTest starts the pass and notes its number, by which
 * OnSpeedTestComplete tells its own results from those of other passes. The manager keeps a plain
 * pointer to the dialog, so LeaveManager must run before the object goes.
 */
#include "shell/connect/DlgTestSpeed.h"

#include "core/net/ServerListManager.h"
#include "ui/dialogs/DialogExt.h"

#include <iterator>

namespace dlgtestspeed
{

struct Column
{
    const char* pszTitle;
    int nWidth;
    UINT nAlign;
};
constexpr Column kColumns[] = {{"序号", 50, DT_CENTER},
                               {"主站名称", 100, DT_CENTER},
                               {"网络速度", 80, DT_RIGHT},
                               {"拥挤程度", 100, DT_RIGHT}};
// DT_NOPREFIX keeps an ampersand in a server name as a character instead of turning it into an
// underline.
constexpr UINT kTextFormat = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS;

// The window's size: the four columns, the scroll bar and the margins, and some twelve rows.
constexpr int kWindowWidth = 400;
constexpr int kWindowHeight = 360;
// The grid's margins inside the body.
constexpr int kMarginSide = 15;
constexpr int kMarginTop = 8;
constexpr int kMarginBottom = 60;

// Takes edges, not a size, and draws nothing for an empty or inverted rectangle. FillSolidRect
// also leaves the DC's background colour changed, which transparent text does not show.
void FillSolid(CDC* pDC, int l, int t, int r, int b, COLORREF clr)
{
    if (r > l && b > t)
        pDC->FillSolidRect(l, t, r - l, b - t, clr);
}

} // namespace dlgtestspeed

CDlgTestSpeed::CDlgTestSpeed(CWnd* pParent) : CDialogExt2(pParent)
{
    SetLayoutID(IDD_LAYOUT);
}

CDlgTestSpeed::~CDlgTestSpeed()
{
    // This covers a dialog whose window was never made. After WM_DESTROY has already left the
    // manager it does nothing more, as m_nPass is -1 again.
    LeaveManager();
}

void CDlgTestSpeed::SetServers(const std::vector<ServerIPAddress*>& servers)
{
    m_servers = servers;
    // The flag, not the emptiness of the list, decides in TakeServers: an empty list given here
    // stays empty and does not fall back to the manager's servers.
    m_bServersGiven = true;
}

void CDlgTestSpeed::TakeServers(std::vector<ServerIPAddress*>& servers) const
{
    if (m_bServersGiven)
        servers = m_servers;
    else
        CServerListManager::GetInstance().GetAllServers(servers);
}

// Takes the dialog off the manager's list and ends its pass if that pass is still the current one.
// It may be called repeatedly, since removing an absent listener changes nothing and m_nPass is
// reset.
void CDlgTestSpeed::LeaveManager()
{
    CSpeedTestManager& manager = CSpeedTestManager::GetInstance();
    manager.RemoveListener(this);
    // Only a pass of its own: a later one belongs to the main window's login.
    if (m_nPass != -1 && manager.GetPassNumber() == m_nPass)
        manager.Stop();
    m_nPass = -1;
}

BOOL CDlgTestSpeed::OnInitDialog()
{
    CDialogExt2::OnInitDialog();
    SetWindowText("优选主站");
    SetWindowPos(nullptr, 0, 0, dlgtestspeed::kWindowWidth, dlgtestspeed::kWindowHeight,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    // The servers keep their ids: the rows follow the list by position.
    std::vector<ServerIPAddress*> servers;
    TakeServers(servers);
    // StartTest adds the listener again, which is harmless: the manager ignores one it already
    // has.
    CSpeedTestManager::GetInstance().AddListener(this);
    m_rows.clear();
    for (const ServerIPAddress* pServer : servers)
    {
        SpeedTestResult row;
        row.m_nServerId = static_cast<short>(pServer->m_nId);
        row.m_strServerName = pServer->m_strName;
        m_rows.push_back(row);
    }

    m_grid.m_nHeaderHeight = kRowHeight;
    m_grid.m_nRowHeight = kRowHeight;
    m_grid.m_nRowCount = static_cast<int>(m_rows.size());
    std::vector<int> widths;
    for (const auto& column : dlgtestspeed::kColumns)
        widths.push_back(column.nWidth);
    m_grid.SetColumnWidths(widths);
    m_grid.Init(m_hWnd, this);
    // Posted rather than called, so the test starts from the message loop, after the rest of this
    // method has loaded the colours and images and placed the grid.
    PostMessage(WM_START_TEST, 0, 0);

    CResourceManager* pSkin = CResourceManager::getInstance();
    for (_tagColorItem* pItem : {&m_clrGridLine, &m_clrGridSel, &m_clrGridBorder, &m_clrHeaderLine})
        pSkin->GetAppColor(*pItem);
    CScrollBarUI& bar = m_grid.m_scrollBar;
    bar.m_pBack = pSkin->GetAppImage("window_scrollv_dlgbk");
    bar.m_pThumb = pSkin->GetAppImage("window_scrollv_dlgthumb");
    bar.m_pArrow1 = pSkin->GetAppImage("window_scrollv_dlgup");
    bar.m_pArrow2 = pSkin->GetAppImage("window_scrollv_dlgdown");
    bar.m_pGrip = pSkin->GetAppImage("window_scrollv_dlgmark");
    PlaceGrid();
    CenterWindow();
    return TRUE;
}

// Fits the grid into the body less its margins; called at start and after each WM_SIZE. A body
// smaller than the margins gives an empty rectangle, not an inverted one: with a height of 50 the
// bottom would be 50 - 60 = -10 against a top of 8, so it is set to 8.
void CDlgTestSpeed::PlaceGrid()
{
    const RECT& rcBody = GetClientArea();
    RECT rc{rcBody.left + dlgtestspeed::kMarginSide, rcBody.top + dlgtestspeed::kMarginTop,
            rcBody.right - dlgtestspeed::kMarginSide, rcBody.bottom - dlgtestspeed::kMarginBottom};
    if (rc.right < rc.left)
        rc.right = rc.left;
    if (rc.bottom < rc.top)
        rc.bottom = rc.top;
    m_grid.SetRect(rc);
}

void CDlgTestSpeed::StartTest()
{
    CSpeedTestManager& manager = CSpeedTestManager::GetInstance();
    // The manager is shared, so this also ends a pass that someone else started.
    manager.Stop();
    for (SpeedTestResult& row : m_rows)
    {
        row.m_nState = SpeedTestResult::STATE_WAITING;
        row.m_nElapse = SpeedTestResult::ELAPSE_NOT_MEASURED;
        // A capacity of 1 with a load of 0 makes the load column read 0% until the answer comes.
        row.m_nCapacity = 1;
        row.m_nLoad = 0;
    }
    Invalidate(FALSE);
    // Paints the cleared rows at once, before the connections are started.
    UpdateWindow();
    std::vector<ServerIPAddress*> servers;
    TakeServers(servers);
    // The list is taken afresh for each test, and the rows are rebuilt only when its length
    // differs from theirs.
    if (servers.size() != m_rows.size())
    {
        // The list changed under the dialog (a login announced servers): one row per server.
        m_rows.assign(servers.size(), SpeedTestResult());
        for (size_t i = 0; i < servers.size(); ++i)
        {
            m_rows[i].m_nServerId = static_cast<short>(servers[i]->m_nId);
            m_rows[i].m_strServerName = servers[i]->m_strName;
        }
        m_grid.m_nRowCount = static_cast<int>(m_rows.size());
        m_grid.RecalcLayout();
    }
    manager.AddListener(this);
    manager.Start(servers);
    // Read after Start, which raises the number. No result can be missed in between, because the
    // manager posts results and they arrive only through the message loop.
    m_nPass = manager.GetPassNumber();
}

void CDlgTestSpeed::OnSpeedTestComplete(SpeedTestResult* pResult)
{
    CSpeedTestManager& manager = CSpeedTestManager::GetInstance();
    if (pResult == nullptr || manager.GetPassNumber() != m_nPass)
        return;
    const std::vector<SpeedTestEntry*>& entries = manager.GetEntries();
    // The entry's position gives the row. The figures are copied, so the rows stay valid when the
    // manager deletes its results at the next Start.
    for (size_t i = 0; i < entries.size() && i < m_rows.size(); ++i)
    {
        if (entries[i]->m_pResult != pResult)
            continue;
        SpeedTestResult& row = m_rows[i];
        row.m_nState = pResult->m_nState;
        row.m_nElapse = pResult->m_nElapse;
        row.m_nCapacity = pResult->m_nCapacity;
        row.m_nLoad = pResult->m_nLoad;
        Invalidate(FALSE);
        break;
    }
}

void CDlgTestSpeed::OnSpeedTestAllComplete(const std::vector<SpeedTestEntry*>&)
{
    auto* pButton = dynamic_cast<CButtonUI*>(FindControl("speedtest"));
    if (pButton != nullptr && pButton->IsDisabled())
    {
        pButton->SetDisabled(false);
        pButton->Invalidate();
    }
}

int CDlgTestSpeed::ChooseFastestRow(const std::vector<SpeedTestResult>& rows)
{
    int nBest = -1;
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const SpeedTestResult& row = rows[i];
        if (row.m_nState != SpeedTestResult::STATE_ANSWERED || row.m_nElapse < 0)
            continue;
        // The strict comparison keeps the earlier of equal times: 40, 25 and 25 ms give row 1.
        // Rows still waiting or failed were passed over above.
        if (nBest == -1 || row.m_nElapse < rows[nBest].m_nElapse)
            nBest = static_cast<int>(i);
    }
    return nBest;
}

void CDlgTestSpeed::OnOK()
{
    // The time alone decides here; the login's own choice also weighs the load.
    m_nChosen = ChooseFastestRow(m_rows);
    // The choice is stored first, because the caller reads it once the dialog has closed; it is -1
    // when no row has answered.
    CDialogExt2::OnOK();
}

void CDlgTestSpeed::OnDblClickRow(CGridUI*, int nRow, int, int, int)
{
    if (nRow < 0 || nRow >= static_cast<int>(m_rows.size()))
        return;
    // The user's pick counts whatever the state of the row, even if it is still waiting or has
    // failed.
    m_nChosen = nRow;
    EndDialog(IDOK);
}

CString CDlgTestSpeed::GetCellText(int nRow, int nCol) const
{
    if (nRow < 0 || nRow >= static_cast<int>(m_rows.size()))
        return CString();
    return FormatCellText(m_rows[nRow], nRow, nCol);
}

CString CDlgTestSpeed::FormatCellText(const SpeedTestResult& row, int nRow, int nCol)
{
    CString s;
    switch (nCol)
    {
    case 0:
        s.Format("%d", nRow + 1);
        break;
    case 1:
        s = row.m_strServerName;
        break;
    case 2:
        // Zero is a real measurement and shows as 0ms. Negative values are markers: a failed
        // connection and a closed one have their own words, and the rest, such as a row not yet
        // measured, reads as unknown.
        if (row.m_nElapse >= 0)
            s.Format("%dms", row.m_nElapse);
        else if (row.m_nElapse == SpeedTestResult::ELAPSE_CONNECT_FAILED)
            s = "连接失败";
        else if (row.m_nElapse == SpeedTestResult::ELAPSE_CLOSED)
            s = "超时";
        else
            s = "未知";
        break;
    case 3:
        // The share is cut to a whole percent: a load of 50 on a capacity of 120 gives 5000 / 120
        // = 41%. The test keeps a zero capacity out of the division.
        if (row.m_nCapacity != 0)
            s.Format("%u%%", static_cast<unsigned>(row.m_nLoad) * 100u /
                                 static_cast<unsigned>(row.m_nCapacity));
        else
            s = "0%";
        break;
    default:
        break;
    }
    return s;
}

void CDlgTestSpeed::DrawClient(CDC* pDC, const RECT&)
{
    pDC->SetBkMode(TRANSPARENT);
    // The stock font belongs to the system and is not deleted; the former font goes back into the
    // DC after drawing.
    CFont* pOld = pDC->SelectObject(
        CFont::FromHandle(static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT))));
    m_grid.Draw(pDC);
    if (pOld != nullptr)
        pDC->SelectObject(pOld);
}

void CDlgTestSpeed::DrawGridBack(CGridUI*, CDC* pDC, int l, int t, int r, int b)
{
    dlgtestspeed::FillSolid(pDC, l, t, r, b, m_clrGridLine.clrValue);
    // The outline starts one pixel left of and above the filled area. Note the order of the
    // arguments: the DC comes second, after the left edge.
    DrawRectOutline(l - 1, pDC, t - 1, r, b, m_clrGridBorder.clrValue);
}

// A selected row is filled whole; any other gets just a line along its last pixel row, so with b =
// 60 the strip from 59 to 60.
void CDlgTestSpeed::DrawRowBack(CGridUI*, CDC* pDC, int, int l, int t, int r, int b, bool bSelected)
{
    if (bSelected)
        dlgtestspeed::FillSolid(pDC, l, t, r, b, m_clrGridSel.clrValue);
    else
        dlgtestspeed::FillSolid(pDC, l, b - 1, r, b, m_clrGridLine.clrValue);
}

void CDlgTestSpeed::DrawTitleBack(CGridUI*, CDC* pDC, int l, int, int r, int b)
{
    dlgtestspeed::FillSolid(pDC, l, b - 1, r, b, m_clrHeaderLine.clrValue);
}

void CDlgTestSpeed::DrawTitleCell(CGridUI*, CDC* pDC, int nCol, int l, int t, int r, int b)
{
    if (nCol < 0 || nCol >= static_cast<int>(std::size(dlgtestspeed::kColumns)))
        return;
    const auto& column = dlgtestspeed::kColumns[nCol];
    pDC->SetTextColor(CResourceManager::getInstance()->GetAppColor("black"));
    CRect rc(l, t, r, b);
    pDC->DrawText(column.pszTitle, -1, &rc, dlgtestspeed::kTextFormat | column.nAlign);
}

void CDlgTestSpeed::DrawCell(CGridUI* pGrid, CDC* pDC, int nRow, int nCol, int l, int t, int r,
                             int b)
{
    // Guards the column table below. The row needs no test here, as GetCellText returns an empty
    // text for one out of range.
    if (nCol < 0 || nCol >= static_cast<int>(std::size(dlgtestspeed::kColumns)))
        return;
    // The selected row lies on the selection colour, where the ordinary text colour reads.
    const bool bSelected = pGrid != nullptr && pGrid->GetCurSel() == nRow;
    pDC->SetTextColor(CResourceManager::getInstance()->GetAppColor(bSelected ? "text" : "black"));
    CRect rc(l, t, r, b);
    pDC->DrawText(GetCellText(nRow, nCol), &rc,
                  dlgtestspeed::kTextFormat | dlgtestspeed::kColumns[nCol].nAlign);
}

BOOL CDlgTestSpeed::PreTranslateMessage(MSG* pMsg)
{
    // Keys move the grid's selection before the dialog's own keys (Enter, Esc) are looked at.
    if (pMsg->message == WM_KEYDOWN)
        m_grid.OnKeyDown(static_cast<UINT>(pMsg->wParam));
    else if (pMsg->message == WM_KEYUP)
        m_grid.OnKeyUp(static_cast<UINT>(pMsg->wParam));
    // The grid does not consume the key: the base class sees it as well.
    return CDialogExt2::PreTranslateMessage(pMsg);
}

LRESULT CDlgTestSpeed::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Worked out for every message but meaningful only for mouse messages in client coordinates.
    // WM_MOUSEWHEEL carries screen coordinates, so its case leaves the point unused.
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message)
    {
    case WM_START_TEST:
        StartTest();
        return 0;
    case WM_BUTTON:
        if (lParam == BUTTON_RETEST)
            StartTest();
        else if (lParam == BUTTON_CONFIRM)
            OnOK();
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased, so Windows does not clear it before each repaint,
        // which would flicker as results come in.
        return 1;
    case WM_LBUTTONDOWN:
        m_grid.OnLButtonDown(static_cast<UINT>(wParam), pt);
        // Breaks out instead of returning, so the base class gets the mouse message too and the
        // layout's own controls keep working.
        break;
    case WM_LBUTTONUP:
        m_grid.OnLButtonUp(static_cast<UINT>(wParam), pt);
        break;
    case WM_LBUTTONDBLCLK:
        // The grid may end the dialog from its callback.
        if (m_grid.OnLButtonDblClk(pt) || !::IsWindow(m_hWnd))
            return 0;
        break;
    case WM_MOUSEMOVE:
        m_grid.OnMouseMove(static_cast<UINT>(wParam), pt);
        break;
    case WM_MOUSEWHEEL:
        m_grid.OnMouseWheel(GET_WHEEL_DELTA_WPARAM(wParam));
        break;
    case WM_DESTROY:
        // Leaves while the window still exists, so no result reaches a dialog without one.
        LeaveManager();
        break;
    default:
        break;
    }
    const LRESULT lResult = CDialogExt2::WindowProc(message, wParam, lParam);
    // Done after the base class has handled the new size. The handle test skips the WM_SIZE that
    // OnInitDialog's own resizing causes before the grid is initialised.
    if (message == WM_SIZE && m_grid.m_hWnd != nullptr)
        PlaceGrid();
    return lResult;
}
