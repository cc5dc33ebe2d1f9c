/*
 * Shows fired alarms in two modeless windows, each a single instance made on demand: a small popup
 * with the latest alarm and a grid with all of them. Both work on copies taken from
 * GoodsAlarmManager, which ShowAt, ShowAll and Refresh renew; painting reads only the copies.
 * Closing a window hides it, so the instance lives until DeleteInstance. The popup's button opens
 * the list, and a double click on a list row asks the main window for that goods' chart page. The
 * grid calls back into the list dialog for its drawing and its double clicks.
 */
#include "watchlist/dialogs/DlgZXGAlarm.h"

#include "core/base/ShellServices.h"
#include "platform/win/kernel/Profile.h"
#include "platform/wqframe/Page.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/app/ShellMessages.h"
#include "ui/dialogs/DlgWarning.h"

#include <iterator>
#include <memory>

namespace
{
// In the order of the column numbers in CellText; a new column needs an entry here, a case there
// and a width in LayoutGrid.
const char* const kAllAlarmTitles[] = {"日期", "时间", "股票", "预警项目"};
const char kAllAlarmSection[] = "System";
const char kAllAlarmNoWarningKey[] = "DeleteAlarmNoWarning";

// Returned by reference so that GetInstance can fill the holder and DeleteInstance can empty it;
// the static is made on the first call.
std::unique_ptr<CDlgZXGAlarm>& ZXGAlarmHolder()
{
    static std::unique_ptr<CDlgZXGAlarm> s_pPopup;
    return s_pPopup;
}

std::unique_ptr<CDlgZXGAllAlarm>& ZXGAllAlarmHolder()
{
    static std::unique_ptr<CDlgZXGAllAlarm> s_pList;
    return s_pList;
}

CWnd* ZXGAlarmParent()
{
    // Without a living main window the dialogs are created with no parent given.
    CWnd* pMain = AfxGetMainWnd();
    return (pMain && ::IsWindow(pMain->GetSafeHwnd())) ? pMain : nullptr;
}

// The text colour of the dialogs' statics: it reads on their skinned background.
COLORREF ZXGAlarmTextColor()
{
    return ReadThemeColor("Colours", "ButtonText", GetTemplateThemeFile(), RGB(0, 0, 0));
}

CFont* ZXGAlarmFont()
{
    return CResourceManager::getInstance()->GetAppFont("smalltext");
}

COLORREF ZXGAlarmColor(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

// The goods as an alarm names it: the name it had when it fired, else its code. The goods table
// is not asked: the goods may have left it since.
CString ZXGAlarmGoodsText(const GoodsAlarmItem& item)
{
    if (!item.strName.IsEmpty())
        return item.strName;
    CString strCode;
    // The last six digits are the code, padded with zeros: 1600000 gives "600000" and 1000001
    // gives "000001".
    strCode.Format("%06d", item.nGoodsID % 1000000);
    return strCode;
}

CSize ZXGAlarmTextSize(CDC* pDC, const CString& strText)
{
    // DT_CALCRECT only measures and draws nothing. The result depends on the font in the DC, so
    // the caller has to select its font first.
    CRect rc(0, 0, 0, 0);
    pDC->DrawText(strText, &rc, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    return rc.Size();
}

void FillZXGAlarmLine(CDC* pDC, int l, int r, int b, COLORREF clr)
{
    // One pixel high, on the last pixel row inside the bottom edge b.
    CRect rc(l, b - 1, r, b);
    pDC->FillSolidRect(&rc, clr);
}
} // namespace

// ---- CDlgZXGAlarm -----------------------------------------------------------------------------

CDlgZXGAlarm::CDlgZXGAlarm() : CDialogExt(IDD, nullptr) {}

CDlgZXGAlarm::~CDlgZXGAlarm()
{
    // Destroyed while the object is still a CDlgZXGAlarm, so the messages of the destruction still
    // reach this class's overrides.
    if (::IsWindow(GetSafeHwnd()))
        DestroyWindow();
}

CDlgZXGAlarm* CDlgZXGAlarm::GetInstance()
{
    std::unique_ptr<CDlgZXGAlarm>& pPopup = ZXGAlarmHolder();
    if (!pPopup)
        pPopup.reset(new CDlgZXGAlarm);
    // The window can be gone while the object lives on, for example after its parent was
    // destroyed; it is then made anew. The object is returned even if that fails, which is why
    // ShowAt tests again.
    pPopup->EnsureWindow();
    return pPopup.get();
}

CDlgZXGAlarm* CDlgZXGAlarm::FindInstance()
{
    // Null until GetInstance has run. Unlike GetInstance it creates nothing, so a caller can look
    // without bringing up a window.
    return ZXGAlarmHolder().get();
}

void CDlgZXGAlarm::DeleteInstance()
{
    // Pointers obtained from GetInstance or FindInstance are invalid after this.
    ZXGAlarmHolder().reset();
}

BOOL CDlgZXGAlarm::EnsureWindow()
{
    if (::IsWindow(GetSafeHwnd()))
        return TRUE;
    return Create(IDD, ZXGAlarmParent());
}

BOOL CDlgZXGAlarm::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    ModifyStyle(0, WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    LoadSkin();
    return TRUE;
}

void CDlgZXGAlarm::ShowAt(int x, int y)
{
    // The copy is renewed before the visibility test, so an open popup repaints with the newest
    // alarm. With no alarm fired the popup is hidden.
    if (!GoodsAlarmManager::GetInstance().GetLastTriggered(m_item))
    {
        if (::IsWindow(GetSafeHwnd()))
            ShowWindow(SW_HIDE);
        return;
    }
    if (!EnsureWindow())
        return;
    // An open popup stays where it is; x and y count only when it appears.
    if (IsWindowVisible())
    {
        RedrawWindow(nullptr, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        return;
    }
    CRect rc;
    GetWindowRect(&rc);
    // The point given is the lower right corner: for a popup of 200 by 100 at (1900, 1040) the
    // upper left corner goes to (1700, 940).
    SetWindowPos(nullptr, x - rc.Width(), y - rc.Height(), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(SW_SHOW);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void CDlgZXGAlarm::OnOK()
{
    // Hides instead of calling the base, whose EndDialog is meant for modal dialogs. The window
    // remains for the next ShowAt.
    ShowWindow(SW_HIDE);
}

void CDlgZXGAlarm::OnCancel()
{
    ShowWindow(SW_HIDE);
}

BOOL CDlgZXGAlarm::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_SHOW_ALL && HIWORD(wParam) == BN_CLICKED)
    {
        CDlgZXGAllAlarm::GetInstance()->ShowAll();
        OnCancel();
        return TRUE;
    }
    return CDialogExt::OnCommand(wParam, lParam);
}

LRESULT CDlgZXGAlarm::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT)
    {
        // The skinned background first, then the alarm over it.
        const LRESULT lResult = CDialogExt::WindowProc(message, wParam, lParam);
        // A client DC, because the base class has already handled the paint message and validated
        // the region; a paint DC opened now would have nothing left to draw in.
        CClientDC dc(this);
        Paint(&dc);
        return lResult;
    }
    return CDialogExt::WindowProc(message, wParam, lParam);
}

void CDlgZXGAlarm::Paint(CDC* pDC)
{
    CFont* pFont = ZXGAlarmFont();
    CFont* pOld = pFont ? pDC->SelectObject(pFont) : nullptr;
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(ZXGAlarmTextColor());
    CRect rcClient;
    GetClientRect(&rcClient);
    const CPoint origin(rcClient.left + 10, rcClient.top + 14);
    const UINT nFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;

    // The boxes are measured from sample texts and not from the actual ones, so date, time and
    // name keep their places from one alarm to the next.
    const CSize szDate = ZXGAlarmTextSize(pDC, "2011年11月11日");
    CRect rcDate(origin, szDate);
    CString strText;
    // The date is one number, year first: 20111111 splits into 2011, 11 and 11.
    strText.Format("%04d年%02d月%02d日", m_item.nDate / 10000, m_item.nDate / 100 % 100,
                   m_item.nDate % 100);
    pDC->DrawText(strText, &rcDate, nFormat);

    const CSize szTime = ZXGAlarmTextSize(pDC, "00:00");
    CRect rcTime(rcDate.right + 15, rcDate.top, rcDate.right + 15 + szTime.cx, rcDate.bottom);
    // Hours and minutes share one number, so 935 is shown as 09:35.
    strText.Format("%02d:%02d", m_item.nTime / 100, m_item.nTime % 100);
    pDC->DrawText(strText, &rcTime, nFormat);

    const CSize szName = ZXGAlarmTextSize(pDC, "股票名称");
    CRect rcName(CPoint(origin.x, rcDate.bottom + 25), szName);
    CString strName = ZXGAlarmGoodsText(m_item);
    pDC->DrawText(strName, &rcName, nFormat);

    // The alarm text is centred in all the width left to the right of the name.
    CRect rcAlarm(rcName.right + 20, rcName.top, rcClient.right, rcName.bottom);
    CString strAlarm = m_item.strText;
    pDC->DrawText(strAlarm, &rcAlarm, nFormat);
    if (pOld)
        pDC->SelectObject(pOld);
}

// ---- CDlgZXGAllAlarm --------------------------------------------------------------------------

CDlgZXGAllAlarm::CDlgZXGAllAlarm() : CDialogExt(IDD, nullptr) {}

CDlgZXGAllAlarm::~CDlgZXGAllAlarm()
{
    // As in the popup, the window goes while this class's overrides are still in force.
    if (::IsWindow(GetSafeHwnd()))
        DestroyWindow();
}

CDlgZXGAllAlarm* CDlgZXGAllAlarm::GetInstance()
{
    std::unique_ptr<CDlgZXGAllAlarm>& pList = ZXGAllAlarmHolder();
    if (!pList)
        pList.reset(new CDlgZXGAllAlarm);
    pList->EnsureWindow();
    return pList.get();
}

CDlgZXGAllAlarm* CDlgZXGAllAlarm::FindInstance()
{
    return ZXGAllAlarmHolder().get();
}

void CDlgZXGAllAlarm::DeleteInstance()
{
    ZXGAllAlarmHolder().reset();
}

BOOL CDlgZXGAllAlarm::EnsureWindow()
{
    if (::IsWindow(GetSafeHwnd()))
        return TRUE;
    return Create(IDD, ZXGAlarmParent());
}

BOOL CDlgZXGAllAlarm::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    ModifyStyle(0, WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    LoadSkin();
    // The remembered tick of the delete question, 0 when none was stored; ClearRecords writes it
    // back.
    m_nNoWarning = static_cast<int>(::GetProfileInt(kAllAlarmSection, kAllAlarmNoWarningKey, 0));
    return TRUE;
}

const GoodsAlarmItem* CDlgZXGAllAlarm::ItemOfRow(int nRow) const
{
    if (nRow < 0 || nRow >= static_cast<int>(m_items.size()))
        return nullptr;
    // Rows run against the order of the copy: of five items, row 0 shows item 4 and row 4 shows
    // item 0. The pointer holds only until m_items is next filled or cleared.
    return &m_items[m_items.size() - 1 - static_cast<size_t>(nRow)];
}

CString CDlgZXGAllAlarm::CellText(int nRow, int nColumn) const
{
    const GoodsAlarmItem* pItem = ItemOfRow(nRow);
    CString strText;
    // A row outside the copy gives an empty text, as does an unknown column.
    if (pItem == nullptr)
        return strText;
    switch (nColumn)
    {
    case 0:
        strText.Format("    %ld年%02d月%02d日", static_cast<long>(pItem->nDate / 10000),
                       pItem->nDate / 100 % 100, pItem->nDate % 100);
        break;
    case 1:
        strText.Format("%02d:%02d", pItem->nTime / 100, pItem->nTime % 100);
        break;
    case 2:
        strText = ZXGAlarmGoodsText(*pItem);
        break;
    case 3:
        strText = pItem->strText;
        break;
    default:
        break;
    }
    return strText;
}

// Leaves 7 pixels at each side, 2 at the top and 40 at the bottom. Paint copies only this
// rectangle to the screen, so controls below the grid are not painted over.
CRect CDlgZXGAllAlarm::GridRect() const
{
    CRect rc;
    GetClientRect(&rc);
    rc.left += 7;
    rc.right -= 7;
    rc.top += 2;
    rc.bottom -= 40;
    return rc;
}

// Needs the window, since the sizes come from its client area; ShowAll therefore calls it after
// EnsureWindow.
void CDlgZXGAllAlarm::LayoutGrid()
{
    m_grid.m_nHeaderHeight = kHeaderHeight;
    m_grid.m_nRowHeight = kRowHeight;
    m_grid.m_nRowCount = static_cast<int>(m_items.size());
    m_grid.RecalcLayout();
    CRect rcClient;
    GetClientRect(&rcClient);
    // The 14 are the two side margins of GridRect. The widths are 6, 3, 3 and 7 twentieths: w =
    // 400 gives 120, 60, 60 and 140, which leaves 20 pixels free at the right.
    const int w = rcClient.Width() - 14;
    m_grid.SetColumnWidths({w * 3 * 2 / 20, w * 3 / 20, w * 3 / 20, w * 7 / 20});
    m_grid.Init(m_hWnd, this);
    CResourceManager* pSkin = CResourceManager::getInstance();
    CScrollBarUI& bar = m_grid.m_scrollBar;
    bar.m_pBack = pSkin->GetAppImage("window_scrollv_dlgbk");
    bar.m_pThumb = pSkin->GetAppImage("window_scrollv_dlgthumb");
    bar.m_pArrow1 = pSkin->GetAppImage("window_scrollv_dlgup");
    bar.m_pArrow2 = pSkin->GetAppImage("window_scrollv_dlgdown");
    bar.m_pGrip = pSkin->GetAppImage("window_scrollv_dlgmark");
    m_grid.SetRect(GridRect());
}

void CDlgZXGAllAlarm::ShowAll()
{
    // The copy is taken first: with nothing to show, a visible list is hidden and no window is
    // created here.
    m_items.clear();
    if (!GoodsAlarmManager::GetInstance().CopyTriggered(m_items) || m_items.empty())
    {
        if (::IsWindow(GetSafeHwnd()))
            ShowWindow(SW_HIDE);
        return;
    }
    if (!EnsureWindow())
        return;
    LayoutGrid();
    CRect rcClient;
    GetClientRect(&rcClient);
    CPoint pt;
    ::GetCursorPos(&pt);
    // Puts the list up and to the left of the mouse pointer, by the size of its client area.
    SetWindowPos(nullptr, pt.x - rcClient.Width(), pt.y - rcClient.Height(), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(SW_SHOW);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// Renews the rows of a list that already has its window; it neither shows nor moves it. The row
// count must follow the new copy before the layout is worked out again.
void CDlgZXGAllAlarm::Refresh()
{
    m_items.clear();
    if (!GoodsAlarmManager::GetInstance().CopyTriggered(m_items) || m_items.empty())
        return;
    if (!::IsWindow(GetSafeHwnd()))
        return;
    m_grid.m_nRowCount = static_cast<int>(m_items.size());
    m_grid.RecalcLayout();
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CDlgZXGAllAlarm::ClearRecords()
{
    if (m_items.empty())
        return;
    CDlgWarning warning(this);
    warning.SetText("真的要删除全部记录吗？");
    GetWindowRect(&warning.m_rcCenter);
    warning.m_bShowCheck = 1;
    warning.m_nCheck = m_nNoWarning;
    // Any answer but OK leaves the records and the remembered tick unchanged.
    if (warning.DoModal() != IDOK)
        return;
    // The profile is written only when the tick has changed.
    if (warning.m_nCheck != m_nNoWarning)
    {
        m_nNoWarning = warning.m_nCheck;
        CString strValue;
        strValue.Format("%d", m_nNoWarning);
        ::WriteProfileString(kAllAlarmSection, kAllAlarmNoWarningKey, strValue);
    }
    // The grid's count drops before the items go, so the grid does not hold rows that have no item
    // behind them.
    m_grid.m_nRowCount = 0;
    m_grid.RecalcLayout();
    m_items.clear();
    OnCancel();
}

void CDlgZXGAllAlarm::OnOK()
{
    // Modeless like the popup: closing hides the window and keeps the instance for the next
    // ShowAll.
    ShowWindow(SW_HIDE);
}

void CDlgZXGAllAlarm::OnCancel()
{
    ShowWindow(SW_HIDE);
}

BOOL CDlgZXGAllAlarm::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDC_CLEAR && HIWORD(wParam) == BN_CLICKED)
    {
        ClearRecords();
        return TRUE;
    }
    return CDialogExt::OnCommand(wParam, lParam);
}

BOOL CDlgZXGAllAlarm::PreTranslateMessage(MSG* pMsg)
{
    // Alt would open the system menu of a list that has no use for it.
    if ((pMsg->message == WM_SYSKEYDOWN || pMsg->message == WM_SYSKEYUP) && pMsg->wParam == VK_MENU)
        return TRUE;
    // Windows sends wheel messages to the window with the focus, which may be a control of the
    // dialog; caught here, they still scroll the grid. Their coordinates are screen coordinates,
    // hence the comparison with the window rectangle.
    if (pMsg->message == WM_MOUSEWHEEL)
    {
        CRect rcWindow;
        GetWindowRect(&rcWindow);
        if (rcWindow.PtInRect(CPoint(GET_X_LPARAM(pMsg->lParam), GET_Y_LPARAM(pMsg->lParam))))
        {
            m_grid.OnMouseWheel(GET_WHEEL_DELTA_WPARAM(pMsg->wParam));
            return TRUE;
        }
    }
    return CDialogExt::PreTranslateMessage(pMsg);
}

LRESULT CDlgZXGAllAlarm::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Has a meaning only for the mouse messages below, where lParam holds client coordinates; the
    // other messages leave it unused.
    const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    switch (message)
    {
    case WM_PAINT:
    {
        const LRESULT lResult = CDialogExt::WindowProc(message, wParam, lParam);
        CClientDC dc(this);
        Paint(&dc);
        return lResult;
    }
    case WM_LBUTTONDOWN:
        // The grid has no window procedure of its own in this class's path, so the mouse messages
        // are handed to it here; after the break the base class gets them too.
        m_grid.OnLButtonDown(static_cast<UINT>(wParam), pt);
        break;
    case WM_LBUTTONUP:
        m_grid.OnLButtonUp(static_cast<UINT>(wParam), pt);
        break;
    case WM_LBUTTONDBLCLK:
        // The grid may close the dialog from its callback.
        if (m_grid.OnLButtonDblClk(pt) || !::IsWindow(m_hWnd))
            return 0;
        break;
    case WM_MOUSEMOVE:
        m_grid.OnMouseMove(static_cast<UINT>(wParam), pt);
        break;
    default:
        break;
    }
    return CDialogExt::WindowProc(message, wParam, lParam);
}

void CDlgZXGAllAlarm::Paint(CDC* pDC)
{
    // A paint message can come before LayoutGrid has tied the grid to the window; there is nothing
    // to draw then.
    if (m_grid.m_hWnd == nullptr)
        return;
    CRect rcClient;
    GetClientRect(&rcClient);
    if (rcClient.IsRectEmpty())
        return;
    // The grid is drawn into a bitmap as large as the client area and copied in one step, so no
    // half-drawn rows show on the screen. Both use the same coordinates, so GridRect serves as
    // source and target.
    CDC memDC;
    memDC.CreateCompatibleDC(pDC);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(pDC, rcClient.Width(), rcClient.Height());
    CBitmap* pOldBitmap = memDC.SelectObject(&bitmap);
    memDC.FillSolidRect(&rcClient, CDialogExt::GetBackgroundFrom());
    CFont* pFont = ZXGAlarmFont();
    CFont* pOldFont = pFont ? memDC.SelectObject(pFont) : nullptr;
    memDC.SetBkMode(TRANSPARENT);
    m_grid.Draw(&memDC);
    const CRect rcGrid = GridRect();
    pDC->BitBlt(rcGrid.left, rcGrid.top, rcGrid.Width(), rcGrid.Height(), &memDC, rcGrid.left,
                rcGrid.top, SRCCOPY);
    if (pOldFont)
        memDC.SelectObject(pOldFont);
    // The bitmap must leave the memory DC before either of them is destroyed.
    memDC.SelectObject(pOldBitmap);
}

void CDlgZXGAllAlarm::DrawGridBack(CGridUI*, CDC* pDC, int l, int t, int r, int b)
{
    // On the dialog's own background, in the skin's text colour that reads on it.
    CRect rc(l, t, r, b);
    pDC->FillSolidRect(&rc, CDialogExt::GetBackgroundFrom());
    // The helper takes the left edge ahead of the DC, and then the top, right and bottom edges.
    DrawRectOutline(l, pDC, t, r - 1, b - 1, ZXGAlarmColor("frame_border"));
}

// Draws only a separating line; the background comes from DrawGridBack, and rows are not marked in
// any other way.
void CDlgZXGAllAlarm::DrawRowBack(CGridUI*, CDC* pDC, int, int l, int, int r, int b, bool)
{
    FillZXGAlarmLine(pDC, l, r, b, ZXGAlarmColor("frame_border"));
}

void CDlgZXGAllAlarm::DrawTitleBack(CGridUI*, CDC* pDC, int l, int, int r, int b)
{
    FillZXGAlarmLine(pDC, l, r, b, ZXGAlarmColor("frame_border"));
}

void CDlgZXGAllAlarm::DrawCell(CGridUI*, CDC* pDC, int nRow, int nCol, int l, int t, int r, int b)
{
    if (ItemOfRow(nRow) == nullptr)
        return;
    CFont* pFont = ZXGAlarmFont();
    CFont* pOld = pFont ? pDC->SelectObject(pFont) : nullptr;
    pDC->SetTextColor(ZXGAlarmTextColor());
    // Together with DT_BOTTOM this sets the text 4 pixels above the row's lower edge, clear of the
    // line from DrawRowBack.
    CRect rc(l, t, r, b - 4);
    pDC->DrawText(CellText(nRow, nCol), &rc,
                  DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    if (pOld)
        pDC->SelectObject(pOld);
}

void CDlgZXGAllAlarm::DrawTitleCell(CGridUI*, CDC* pDC, int nCol, int l, int t, int r, int b)
{
    // Keeps a column number without a title from reading past the end of the array.
    if (nCol < 0 || nCol >= static_cast<int>(std::size(kAllAlarmTitles)))
        return;
    CFont* pFont = ZXGAlarmFont();
    CFont* pOld = pFont ? pDC->SelectObject(pFont) : nullptr;
    pDC->SetTextColor(ZXGAlarmTextColor());
    CRect rc(l, t, r, b);
    pDC->DrawText(kAllAlarmTitles[nCol], -1, &rc,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    if (pOld)
        pDC->SelectObject(pOld);
}

void CDlgZXGAllAlarm::OnDblClickRow(CGridUI*, int nRow, int, int, int)
{
    const GoodsAlarmItem* pItem = ItemOfRow(nRow);
    CWnd* pMain = AfxGetMainWnd();
    // Without a row or a main window to ask, the list simply stays open.
    if (pItem == nullptr || pMain == nullptr || !::IsWindow(pMain->GetSafeHwnd()))
        return;
    // Allocated with new because the message is posted: the map has to outlive this call, and the
    // receiver of the message takes it over. The page name can go as a bare pointer, since a
    // string literal lasts as long as the program.
    auto* pParams = new PageParamMap;
    CString strID;
    strID.Format("%d", pItem->nGoodsID);
    (*pParams)["goodsid"] = strID;
    // Nobody took the map: it is still ours.
    if (!::PostMessage(pMain->GetSafeHwnd(), WM_PELVAR_GOTOPAGE,
                       reinterpret_cast<WPARAM>("page_chart"), reinterpret_cast<LPARAM>(pParams)))
        delete pParams;
    // The list hides once the request has been tried, whether or not it could be posted.
    OnOK();
}
