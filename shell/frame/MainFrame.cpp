/*
 * Runs the main window: a frame without a system caption whose fixed three-row splitter holds the
 * caption, the page area and the status line. OnCreate fills the skin caches, makes the panes and
 * then adds popups, hot key, tray icon and the first timer; OnDestroy undoes what needs the live
 * window, the destructor the rest. PreTranslateMessage decides whether a key, character or wheel
 * turn goes to the current page, to the caption's code box or the default way. Page changes and
 * keyboard picks arrive as messages carrying heap records, which their handlers free.
 */
#include "shell/frame/MainFrame.h"

#include "core/base/AppPath.h"
#include "core/base/Debugger.h"
#include "core/base/ShellServices.h"
#include "core/net/ServerListManager.h"
#include "core/base/SystemInfo.h"
#include "core/diagnosis/TingPaiManager.h"
#include "core/net/ClockData.h"
#include "core/quotes/ValueDataManager.h"
#include "platform/win/kernel/Time.h"
#include "platform/wqc/Network.h"
#include "platform/wqframe/ResourceManager.h"
#include "platform/wqframe/XSystemTip.h"
#include "shell/app/ShellSeams.h"
#include "ui/controls/NewMenu.h"
#include "ui/dialogs/DialogExt.h"
#include "ui/dialogs/DlgNewsContent.h"
#include "core/net/DlgDownload.h"
#include "platform/win/user/Menu.h"
#include "platform/win/user/NotifyIcon.h"
#include "platform/win/kernel/Process.h"
#include "platform/win/user/Resource.h"
#include "platform/wqc/HttpClient.h"
#include "platform/wqframe/Page.h"
#include "shell/keyboard/InputEdit.h"
#include "shell/keyboard/KeyBoardData.h"
#include "shell/connect/DlgDownloadWnd.h"
#include "shell/dialogs/DlgHelp.h"
#include "shell/dialogs/ShellDialogs.h"
#include "shell/settings/DlgSetting.h"
#include "shell/app/ShellMessages.h"
#include "shell/skin/StandardSkins.h"
#include "shell/app/UAClient.h"
#include "shell/usercenter/UserCenterWindows.h"
#include "shell/usercenter/UserHomeTip.h"
#include "shell/frame/ViewCaption.h"
#include "shell/frame/ViewStatus.h"
#include "shell/pages/ViewStock.h"
#include "shell/pages/XPageController.h"

#include <algorithm>
#include <initializer_list>
#include <memory>

namespace
{

enum : UINT
{
    // The two ranges must stay adjacent: PreTranslateMessage admits 3125 to 3224 with one test and
    // then splits them, so that 3174 still goes to the current page and 3175 to all pages.
    kFirstCurPageMessage = 3125,
    kLastCurPageMessage = 3174,
    kFirstAllPagesMessage = 3175,
    kLastAllPagesMessage = 3224,
    kMsgBeginGetDSAddr = 1912,
    kMsgWqLogin = 2025,
    kMsgPopupLogin = 2028,
    kMsgVexoLoginSuccess = 2030,
    kMsgReconnectLB = 2032,
    kMsgAlarmWaiting = 3034,
    kMsgUserCenter = 3055,
    kMsgTradePlanAlarm = 3462,
    kMsgKickOut = 42767,
    kMsgPointerRecord3066 = 3066,
    kCmdTrayShow = 694,
    kCmdTrayExit = 695,
    kCmdSysRestore = 35101,
    kCmdSysMinimize = 35102,
    kCmdSysMaximize = 35103,
    kCmdSysClose = 35104,
    kTrayIconId = 1,
    kClockPeriod = 5000,
    kConnected = 3, // the data-server connection's state when it is up
    kTaskbarRightClick = 0x313,
    kMsgPointerRecord3087 = 3087,
};

// Edit fields keep their keys: the edit, rich edit and date-time controls.
bool IsEditFieldClass(HWND hWnd)
{
    char szClass[64] = {0};
    ::GetClassName(hWnd, szClass, sizeof(szClass));
    // The whole class name is compared, without regard to case, so a control registered under
    // another name does not count as an edit field.
    for (const char* psz : {"Edit", "RichEdit20A", "RICHEDIT", "RichEdit20W", "SysDateTimePick32"})
        if (CString(szClass).CompareNoCase(psz) == 0)
            return true;
    return false;
}

bool IsDialogClass(HWND hWnd)
{
    char szClass[64] = {0};
    ::GetClassName(hWnd, szClass, sizeof(szClass));
    // The system's class name for dialog boxes.
    return CString(szClass) == "#32770";
}

// A letter or digit of the ASCII range: typed into the caption's code box.
bool IsCodeChar(UINT nChar)
{
    return (nChar >= '0' && nChar <= '9') || (nChar >= 'A' && nChar <= 'Z') ||
           (nChar >= 'a' && nChar <= 'z');
}

bool AskSeam(const std::function<BOOL()>& seam)
{
    // Calling an empty std::function throws, so a seam that was never set answers no.
    return seam && seam();
}

bool IsNewsReaderShown()
{
    const CDlgNewsContent* pReader = CDlgNewsContent::FindInstance();
    return pReader != nullptr && pReader->IsWindow() && pReader->IsWindowVisible();
}

bool IsRoutedKey(UINT nChar, bool bKeyDown)
{
    if (nChar >= VK_F1 && nChar <= VK_F12)
        return true;
    // VK_PRIOR to VK_DOWN is the unbroken run 0x21 to 0x28: Page Up, Page Down, End, Home and the
    // four arrows.
    if (nChar >= VK_PRIOR && nChar <= VK_DOWN)
        return true;
    switch (nChar)
    {
    case VK_INSERT:
    case VK_DELETE:
    case VK_ESCAPE:
    case VK_RETURN:
    case VK_TAB:
        return true;
    case VK_SPACE:
        // Only the press of Space is routed; its release takes the default way.
        return bKeyDown;
    default:
        return false;
    }
}

// Opens the first popup of a menu resource at the cursor; the choice comes as a command.
void TrackMenuAtCursor(CWnd* pWnd, UINT nMenuId, UINT nFlags)
{
    HMENU hMenu = ::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(nMenuId));
    if (hMenu == nullptr)
        return;
    // The tracking call returns when the menu has closed. Destroying the loaded menu also frees
    // the popup that was taken from it.
    POINT pt;
    ::GetCursorPos(&pt);
    ::TrackPopupMenu(::GetSubMenu(hMenu, 0), nFlags, pt.x, pt.y, 0, pWnd->GetSafeHwnd(), nullptr);
    ::DestroyMenu(hMenu);
}

} // namespace

IMPLEMENT_DYNCREATE(CMySplitterWnd, CSplitterWnd)

BEGIN_MESSAGE_MAP(CMySplitterWnd, CSplitterWnd)
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

CMySplitterWnd::CMySplitterWnd()
{
    // The panes touch: no bar, gap or border.
    m_cxSplitter = m_cySplitter = 0;
    m_cxSplitterGap = m_cySplitterGap = 0;
    m_cxBorder = m_cyBorder = 0;
    m_cxBorderShare = m_cyBorderShare = 0;
}

void CMySplitterWnd::OnLButtonDown(UINT nFlags, CPoint point)
{
    // In CSplitterWnd this press is what starts a drag. Passing it on only while a drag is already
    // running keeps the user from moving the rows, whose heights OnSize alone sets.
    if (m_bTracking)
        CSplitterWnd::OnLButtonDown(nFlags, point);
}

void CMySplitterWnd::OnMouseMove(UINT nFlags, CPoint point)
{
    // Outside a drag the base class would show its sizing cursor over the splitter.
    if (m_bTracking)
        CSplitterWnd::OnMouseMove(nFlags, point);
}

BOOL CMySplitterWnd::OnMouseWheel(UINT, short, CPoint)
{
    // TRUE marks the wheel as handled, so the splitter does not scroll its panes.
    return TRUE;
}

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_MOVE()
ON_MESSAGE(WM_INITMENUPOPUP, OnInitMenuPopup)
ON_WM_SETFOCUS()
ON_WM_GETMINMAXINFO()
ON_WM_NCCALCSIZE()
ON_WM_NCPAINT()
ON_WM_NCHITTEST()
ON_WM_TIMER()
ON_MESSAGE(WM_PELVAR_GOTOPAGE, OnGotoPage)
ON_MESSAGE(WM_PELVAR_GOBACK, OnGoBack)
ON_MESSAGE(WM_GOODS_TABLE_READY, OnGoodsTableReady)
ON_MESSAGE(kMsgBeginGetDSAddr, OnBeginGetDSAddr)
ON_MESSAGE(kMsgWqLogin, OnWqLogin)
ON_MESSAGE(WM_DSLOGIN_FAILED, OnWqLoginError)
ON_MESSAGE(WM_DSLOGIN_SUCCESS, OnWQLoginSuccess)
ON_MESSAGE(kMsgPopupLogin, OnPopupVexoLogin)
ON_MESSAGE(kMsgVexoLoginSuccess, OnVexoLoginSuccess)
ON_MESSAGE(WM_TRADE_DATE_CHANGED, OnTradeDateChanged)
ON_MESSAGE(kMsgReconnectLB, OnReConnectLBServer)
ON_MESSAGE(WM_PELVAR_INPUTCHAR, OnInputChar)
ON_MESSAGE(WM_PELVAR_KEYBOARDPICK, OnKeyboardPick)
ON_MESSAGE(kMsgAlarmWaiting, OnAlarmWaiting)
ON_MESSAGE(WM_STATIC_DOWNLOAD_DONE, OnStartTradePlanMonitor)
ON_MESSAGE(kMsgUserCenter, OnUserCenter)
ON_MESSAGE(kMsgTradePlanAlarm, OnTradePlanAlarm)
ON_MESSAGE(WM_UPDATE_CHECK, OnUpdateCheck)
ON_MESSAGE(WM_BLOCK_DOWNLOAD, OnBlockDownload)
ON_MESSAGE(kMsgKickOut, OnKickOut)
ON_COMMAND(kCmdTrayShow, OnTrayShow)
ON_COMMAND(kCmdTrayExit, OnTrayExit)
ON_COMMAND(kCmdSysRestore, OnSysRestore)
ON_COMMAND(kCmdSysMinimize, OnSysMinimize)
ON_COMMAND(kCmdSysMaximize, OnSysMaximize)
ON_COMMAND(kCmdSysClose, OnSysClose)
ON_UPDATE_COMMAND_UI(kCmdSysRestore, OnUpdateSysRestore)
ON_UPDATE_COMMAND_UI(kCmdSysMaximize, OnUpdateSysMaximize)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame()
{
    // The manager keeps plain pointers to its listeners, so the frame must leave its list before
    // it goes.
    CSpeedTestManager::GetInstance().RemoveListener(this);
    // The hot key and the tray icon went with the window (OnDestroy). The suspension list goes
    // here and again at shut-down, where deleting it once more does nothing; so does the news
    // reader, whose window went with the frame's.
    const ShellSeams& seams = GetShellSeams();
    if (seams.watchlist.releaseSyncedUserData)
        seams.watchlist.releaseSyncedUserData();
    CDlgNewsContent::DestroyInstance();
    if (seams.chartDialogs.releaseFrameWindows)
        seams.chartDialogs.releaseFrameWindows();
    ReleaseConnections();
    // The popups made with the frame: their windows went with the frame's.
    delete m_pDlgOpening;
    // Deleting null does nothing, so a popup that could not be made needs no test here.
    delete m_pDlgUserHomeTip;
    delete m_pDlgConnectInfo;
    if (GetMainFrameHwnd() == m_hWnd || GetMainFrameHwnd() == nullptr)
        SetMainFrameHwnd(nullptr);
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style &= ~(WS_SYSMENU | FWS_ADDTOTITLE);
    if (!CFrameWnd::PreCreateWindow(cs))
        return FALSE;
    // Cleared after the base class has run, because CFrameWnd adds the client edge in its own
    // PreCreateWindow. The thin border that remains is the work of OnNcCalcSize, OnNcPaint and
    // OnNcHitTest.
    cs.style &= ~(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME);
    cs.dwExStyle &= ~(WS_EX_CLIENTEDGE | WS_EX_DLGMODALFRAME);
    cs.cx = kMinWidth;
    cs.cy = kMinHeight;
    cs.lpszClass = AfxRegisterWndClass(0, nullptr, nullptr, nullptr);
    return TRUE;
}

namespace
{
// "theme.ini" in the current template's window image folder.
CString StandardSkinThemePath()
{
    return GetSkinWindowImagePath(CResourceManager::getInstance()->GetTemplateName()) + "theme.ini";
}
} // namespace

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    // These carry pointers into this process: from another process they would make the
    // handlers read and free foreign addresses.
    for (UINT nMsg : std::initializer_list<UINT>{WM_PELVAR_GOTOPAGE, WM_PELVAR_KEYBOARDPICK,
                                                 kMsgPointerRecord3066, kMsgPointerRecord3087})
        pelvar::RefuseForeignMessage(nMsg);
    pelvar::SetForeignMessageSink(
        [](UINT nMsg, DWORD dwPid)
        {
            CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                         "CMainFrame: message %u from process %u dropped\r\n", nMsg,
                                         static_cast<unsigned>(dwPid));
        });

    // Dialogs made from here on get the skins of standard windows.
    InstallStandardSkins(StandardSkinThemePath());
    // The panes paint from the skin caches, so they are filled before the panes exist.
    LoadSkinColors();
    LoadSkinFonts();
    LoadSkinCursors();
    LoadChartImages();

    ModifyStyleEx(WS_EX_CLIENTEDGE, 0);
    ModifyStyle(WS_CAPTION, 0);
    // The base class calls OnCreateClient from here, so the three panes come into being inside
    // this call. Whatever they need must be ready above this line, and whatever uses them must
    // come below it.
    if (CFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (HICON hIcon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(128)))
    {
        SetIcon(hIcon, TRUE);
        SetIcon(hIcon, FALSE);
    }
    ModifyStyle(WS_CAPTION, 0, SWP_FRAMECHANGED);
    SetMainFrameHwnd(m_hWnd);
    // The download queue's window is made on its first use, with this window as parent.
    SetDownloadWindowFactory(&CDlgDownloadWnd::Make);

    ApplySkin();
    CenterWindow();
    RestoreWindowPlace();
    // The list is loaded before the timer is set, so that it is there when the first speed test
    // begins.
    CServerListManager::GetInstance().Load();
    // The first speed test starts one second after creation.
    SetTimer(TIMER_ID_RETESTSPEED, 1000, nullptr);
    CXSystemTip::GetInstance()->CreateTipsWnd(this, 200);
    CreateFramePopups();
    ::RegisterHotKey(m_hWnd, kHotKeyId, MOD_CONTROL | MOD_SHIFT, 'X');
    AddTrayIcon();
    SetForegroundWindow();
    // Local time as 14 digits without separators, from year down to second, so stamps compare as
    // text in order of time.
    CSystemInfo::GetInstance().m_strStartStamp = CTime::GetCurrentTime().Format("%Y%m%d%H%M%S");
    if (const auto& download = GetShellSeams().chartDialogs.downloadSignatureTips)
        download();
    return 0;
}

// This window is passed as the parent, so its handle must exist by now. The destructor deletes
// what the three members hold, and nothing else may.
void CMainFrame::CreateFramePopups()
{
    m_pDlgOpening = CreateOpeningWindow(this);
    m_pDlgUserHomeTip = CreateUserHomeTipWindow(this);
    m_pDlgConnectInfo = CreateConnectInfoWindow(this);
}

// Called after the frame was moved or sized, because the popups do not follow it by themselves.
void CMainFrame::PlaceFramePopups()
{
    PlaceOpeningWindow();
    if (const auto& place = GetShellSeams().web.placeTriggerTip)
        place();
    PlaceUserHomeTip();
}

void CMainFrame::HideOpeningWindow()
{
    // PreTranslateMessage comes here on left clicks, so repeated calls must do no harm: a window
    // that is gone or already hidden is left alone.
    if (m_pDlgOpening == nullptr || !::IsWindow(m_pDlgOpening->GetSafeHwnd()) ||
        !m_pDlgOpening->IsWindowVisible())
        return;
    m_pDlgOpening->ShowWindow(SW_HIDE);
    CloseOpeningWindow(m_pDlgOpening);
}

BOOL CMainFrame::IsTradePlanDialogVisible() const
{
    return AskSeam(GetShellSeams().trade.isPlanDialogVisible);
}

void CMainFrame::MarkCaptionPage(const CString& strPage)
{
    if (m_pViewCaption != nullptr)
        m_pViewCaption->SelectPageButton(strPage);
}

void CMainFrame::AddTrayIcon()
{
    m_trayIcon.Add(this);
    // Loaded at 16 by 16, so that the small picture of the icon is used where it has one.
    m_trayIcon.SetIcon(static_cast<HICON>(
        ::LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(128), IMAGE_ICON, 16, 16, 0)));
    m_trayIcon.ShowBalloon("", "", NIIF_INFO);
}

void CMainFrame::OnDestroy()
{
    // The state is saved before anything below is taken down.
    SaveDesktopState();
    // The icon is removed while the window that owns it still exists.
    m_trayIcon.Remove();
    ::UnregisterHotKey(m_hWnd, kHotKeyId);
    // The uploader is told to end while the window system still runs, not at process exit.
    ua::CUAClient::GetInstance().Stop();
    RemoveStandardSkins();
    IHttpClient::Destory();
    // Cleared before the existing download window goes, so that a later first use cannot make a
    // new one with this dying window as its parent.
    SetDownloadWindowFactory(nullptr);
    if (IDownloadWindow* pDownload = CDlgDownload::GetInstance()->GetWindow())
        pDownload->DestroyDialog();
    // Only the frame's own entry is cleared; a handle that another frame has set stays.
    if (GetMainFrameHwnd() == m_hWnd)
        SetMainFrameHwnd(nullptr);
    CFrameWnd::OnDestroy();
}

BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext)
{
    // Three rows and one column. The id AFX_IDW_PANE_FIRST makes the splitter the window that the
    // frame's layout stretches over the client area.
    if (!m_wndSplitter.CreateStatic(this, 3, 1, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST))
        return FALSE;
    // The heights given here are only a start, as OnSize sets the rows anew. Without a create
    // structure the minimum height is taken, and a height of 100 gives the middle pane 0 rather
    // than -31.
    const int cy = lpcs ? lpcs->cy : kMinHeight;
    if (!m_wndSplitter.CreateView(0, 0, RUNTIME_CLASS(CViewCaption), CSize(0, kCaptionHeight),
                                  pContext) ||
        !m_wndSplitter.CreateView(1, 0, RUNTIME_CLASS(CViewStock), CSize(0, std::max(0, cy - 131)),
                                  pContext) ||
        !m_wndSplitter.CreateView(2, 0, RUNTIME_CLASS(CViewStatus), CSize(0, kStatusHeight),
                                  pContext))
        return FALSE;
    // Set only when all three panes exist, since OnSize takes it as leave to size the rows.
    m_bSplitterCreated = TRUE;
    // The unchecked casts rest on the runtime classes given to CreateView above; change a row's
    // class there and its cast here together.
    m_pViewCaption = static_cast<CViewCaption*>(m_wndSplitter.GetPane(0, 0));
    m_pViewStock = static_cast<CViewStock*>(m_wndSplitter.GetPane(1, 0));
    m_pViewStatus = static_cast<CViewStatus*>(m_wndSplitter.GetPane(2, 0));
    SetActiveView(m_pViewStock);
    return TRUE;
}

CXPageController* CMainFrame::GetPageController() const
{
    // Null until the panes exist, so callers test the result.
    return m_pViewStock ? m_pViewStock->GetPageController() : nullptr;
}

void CMainFrame::ApplySkin()
{
    // The theme comes first, so that the panes and popups below reload with the new one in force.
    ApplySkinTheme(StandardSkinThemePath());
    if (m_pViewStock)
        m_pViewStock->OnChangeSkin();
    if (m_pViewCaption)
        m_pViewCaption->ReloadSkin();
    if (m_pViewStatus)
        m_pViewStatus->OnSkinChanged();
    // The cast gives null for a null pointer as well as for a window of another class, and the tip
    // is then passed over.
    if (auto* pTip = dynamic_cast<CDlgUserHomeTip*>(m_pDlgUserHomeTip))
        pTip->LoadSkin();
    if (const auto& reload = GetShellSeams().watchlist.reloadPopupSkins)
        reload();
    if (const auto& reloadTip = GetShellSeams().web.reloadTriggerTip)
        reloadTip();
}

void CMainFrame::OnSize(UINT nType, int cx, int cy)
{
    // Keep the window on its monitor: the work area while maximised, else the whole monitor.
    if (nType != SIZE_MINIMIZED)
    {
        MONITORINFO mi{};
        mi.cbSize = sizeof(mi);
        if (::GetMonitorInfo(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &mi))
        {
            const CRect rcArea = nType == SIZE_MAXIMIZED ? mi.rcWork : mi.rcMonitor;
            CRect rcWnd;
            GetWindowRect(&rcWnd);
            CRect rcNew = rcWnd;
            // Size first, then position: once the window is no larger than the area, pulling in
            // one edge cannot push the opposite one out. In an area from 0 to 1920, a window from
            // 1800 to 2600 keeps its width of 800 and moves by -680 to 1120 to 1920.
            if (rcNew.Width() > rcArea.Width())
                rcNew.right = rcNew.left + rcArea.Width();
            if (rcNew.Height() > rcArea.Height())
                rcNew.bottom = rcNew.top + rcArea.Height();
            if (rcNew.left < rcArea.left)
                rcNew.OffsetRect(rcArea.left - rcNew.left, 0);
            if (rcNew.right > rcArea.right)
                rcNew.OffsetRect(rcArea.right - rcNew.right, 0);
            if (rcNew.top < rcArea.top)
                rcNew.OffsetRect(0, rcArea.top - rcNew.top);
            if (rcNew.bottom > rcArea.bottom)
                rcNew.OffsetRect(0, rcArea.bottom - rcNew.bottom);
            // Moved only on a real change, because MoveWindow can send WM_SIZE and so enter this
            // method again; a window that already fits ends the recursion.
            if (rcNew != rcWnd)
                MoveWindow(&rcNew);
        }
    }
    CFrameWnd::OnSize(nType, cx, cy);
    // However the window was maximised or restored (caption, keys, the desktop).
    if (nType != SIZE_MINIMIZED && m_pViewCaption)
        m_pViewCaption->ShowMaximized(nType == SIZE_MAXIMIZED);
    if (nType != SIZE_MINIMIZED && m_bSplitterCreated)
    {
        CRect rc;
        GetClientRect(&rc);
        m_wndSplitter.SetRowInfo(0, kCaptionHeight, 0);
        // The middle row gets what 123 pixels leave over: a client height of 720 gives 597, and
        // one below 123 gives 0 instead of a negative height. SetRowInfo only stores the heights;
        // RecalcLayout then moves the panes.
        m_wndSplitter.SetRowInfo(1, std::max(0, rc.Height() - 123), 0);
        m_wndSplitter.SetRowInfo(2, kStatusHeight, 0);
        m_wndSplitter.RecalcLayout();
        PlaceFramePopups();
    }
    if (m_pViewStock)
        m_pViewStock->SetFocus();
}

void CMainFrame::OnMove(int x, int y)
{
    CFrameWnd::OnMove(x, y);
    PlaceFramePopups();
}

LRESULT CMainFrame::OnInitMenuPopup(WPARAM wParam, LPARAM)
{
    HMENU hMenu = reinterpret_cast<HMENU>(wParam);
    // The frame's own enabling of the window commands (the update handlers of its map).
    for (int i = 0, n = ::GetMenuItemCount(hMenu); i < n; ++i)
    {
        // Only the restore and maximise entries have a rule here. Separators and submenus report
        // ids that match neither, so they are skipped like the other commands and keep their
        // state.
        CCmdUI state;
        state.m_nID = ::GetMenuItemID(hMenu, i);
        state.m_nIndex = static_cast<UINT>(i);
        if (state.m_nID == kCmdSysRestore)
            OnUpdateSysRestore(&state);
        else if (state.m_nID == kCmdSysMaximize)
            OnUpdateSysMaximize(&state);
        else
            continue;
        ::EnableMenuItem(hMenu, state.m_nID,
                         MF_BYCOMMAND | (state.m_bEnabled ? MF_ENABLED : MF_GRAYED));
    }
    m_hLastPopupMenu = hMenu;
    CNewMenu::SetMenuOpening(hMenu);
    // The permanent map knows only menus that a lasting object wraps. One loaded as a bare handle,
    // as in TrackMenuAtCursor, gives null and is not rebuilt.
    if (auto* pMenu = dynamic_cast<CNewMenu*>(CMenu::FromHandlePermanent(hMenu)))
        pMenu->Rebuild();
    return 0;
}

void CMainFrame::OnSetFocus(CWnd*)
{
    // The focus is not handed to a view.
}

void CMainFrame::OnGetMinMaxInfo(MINMAXINFO* lpMMI)
{
    lpMMI->ptMinTrackSize.x = kMinWidth;
    lpMMI->ptMinTrackSize.y = kMinHeight;
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    HMONITOR hMonitor = ::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST);
    if (hMonitor && ::GetMonitorInfo(hMonitor, &mi))
    {
        const CRect rcWork(mi.rcWork);
        // The limits lie slightly above the work area: 1920 by 1040 gives 1924 by 1042. OnSize
        // afterwards trims a maximised window to the work area itself.
        lpMMI->ptMaxSize.x = lpMMI->ptMaxTrackSize.x = rcWork.Width() + 4;
        lpMMI->ptMaxSize.y = lpMMI->ptMaxTrackSize.y = rcWork.Height() + 2;
        lpMMI->ptMaxPosition.x += rcWork.left;
        lpMMI->ptMaxPosition.y += rcWork.top;
    }
}

void CMainFrame::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS* lpncsp)
{
    // The first rectangle is the window's on entry and the client area's on return, whichever form
    // the message has. Shrinking it leaves the band that OnNcPaint draws in.
    if (lpncsp)
        ::InflateRect(&lpncsp->rgrc[0], -kFrameWidth, -kFrameWidth);
}

void CMainFrame::OnNcPaint()
{
    CWindowDC dc(this);
    CRect rc;
    GetWindowRect(&rc);
    // A window device context has its origin at the window's own corner, so the screen rectangle
    // is moved to 0, 0.
    rc.OffsetRect(-rc.left, -rc.top);
    // Outer pixel black, inner pixel silver.
    dc.Draw3dRect(&rc, RGB(0, 0, 0), RGB(0, 0, 0));
    rc.DeflateRect(1, 1);
    dc.Draw3dRect(&rc, RGB(192, 192, 192), RGB(192, 192, 192));
}

// Tells which edge or corner a screen point lies on, with 0 for none. The far sides are exclusive:
// for a window from x 100 to 900 and a band of, say, 4 pixels, 100 to 103 is the left edge, 896 to
// 899 the right one, and 900 lies outside.
LRESULT CMainFrame::HitTestEdges(const CRect& rcWindow, CPoint pt, BOOL bMaximized)
{
    const bool left = pt.x >= rcWindow.left && pt.x < rcWindow.left + kEdgeBand;
    const bool right = pt.x < rcWindow.right && pt.x >= rcWindow.right - kEdgeBand;
    const bool top = pt.y >= rcWindow.top && pt.y < rcWindow.top + kEdgeBand;
    const bool bottom = pt.y < rcWindow.bottom && pt.y >= rcWindow.bottom - kEdgeBand;
    if (!rcWindow.PtInRect(pt) || !(left || right || top || bottom))
        return 0;
    // HTNOWHERE is 0, the same as no edge, so OnNcHitTest asks the base class and a maximised
    // window offers no sizing edges.
    if (bMaximized)
        return HTNOWHERE;
    // Corners come before sides, since a corner point lies in two bands and would otherwise size
    // the window in one direction only.
    if (top && left)
        return HTTOPLEFT;
    if (top && right)
        return HTTOPRIGHT;
    if (bottom && left)
        return HTBOTTOMLEFT;
    if (bottom && right)
        return HTBOTTOMRIGHT;
    if (top)
        return HTTOP;
    if (bottom)
        return HTBOTTOM;
    return left ? HTLEFT : HTRIGHT;
}

LRESULT CMainFrame::OnNcHitTest(CPoint point)
{
    CRect rc;
    GetWindowRect(&rc);
    if (LRESULT hit = HitTestEdges(rc, point, IsZoomed()))
        return hit;
    return CFrameWnd::OnNcHitTest(point);
}

void CMainFrame::OnTimer(UINT_PTR nIDEvent)
{
    OnLoginTimer(nIDEvent);
    CFrameWnd::OnTimer(nIDEvent);
}

void CMainFrame::OnWatchlistSyncTimer()
{
    if (const auto& run = GetShellSeams().watchlist.runAction)
        run("vexoskey_sync_clock");
}

void CMainFrame::RegisterWheelWindow(CWnd* pWnd)
{
    // Null and repeated windows are refused. The list holds plain pointers, so a window must be
    // unregistered before its object is deleted; RouteWheel can only weed out objects that still
    // exist but have lost their window.
    if (pWnd &&
        std::find(m_wheelWindows.begin(), m_wheelWindows.end(), pWnd) == m_wheelWindows.end())
        m_wheelWindows.push_back(pWnd);
}

void CMainFrame::UnregisterWheelWindow(CWnd* pWnd)
{
    m_wheelWindows.erase(std::remove(m_wheelWindows.begin(), m_wheelWindows.end(), pWnd),
                         m_wheelWindows.end());
}

LRESULT CMainFrame::OnGotoPage(WPARAM wParam, LPARAM lParam)
{
    // The sender makes the map with new and hands it over; it is deleted below even when there is
    // no page name or controller. The name is only borrowed, so it must outlive the message, as
    // the literal in PostGotoChart does.
    auto* pParams = reinterpret_cast<PageParamMap*>(lParam);
    const char* pszPage = reinterpret_cast<const char*>(wParam);
    CXPageController* pController = GetPageController();
    if (pszPage != nullptr && pController != nullptr)
    {
        MarkCaptionPage(pszPage);
        pController->GotoPage(pszPage, pParams ? *pParams : PageParamMap());
    }
    delete pParams;
    return 0;
}

LRESULT CMainFrame::OnGoBack(WPARAM, LPARAM)
{
    if (CXPageController* pController = GetPageController())
        pController->GoBack();
    return 0;
}

LRESULT CMainFrame::OnGoodsTableReady(WPARAM, LPARAM)
{
    // Posted, so that it is handled only after this handler has returned to the message loop.
    PostMessage(WM_TRADE_DATE_RESET_DONE, 0, 0);
    return 0;
}

LRESULT CMainFrame::OnUserCenter(WPARAM, LPARAM)
{
    ShowUserCenterOver(this);
    return 0;
}

void CMainFrame::TypeIntoInputBox(UINT nChar)
{
    if (m_pInputBox == nullptr || !::IsWindow(m_pInputBox->GetSafeHwnd()))
        return;
    // Backspace has the code 8 as a key and as a character, so either form deletes instead of
    // being typed.
    if (nChar == VK_BACK)
        m_pInputBox->DeleteChar();
    else
        m_pInputBox->InputChar(nChar);
}

LRESULT CMainFrame::OnInputChar(WPARAM wParam, LPARAM)
{
    TypeIntoInputBox(static_cast<UINT>(wParam));
    return 0;
}

// A pick of the keyboard wizard goes to the page controller by its kind; the record is freed
// in every case.
LRESULT CMainFrame::OnKeyboardPick(WPARAM wParam, LPARAM)
{
    std::unique_ptr<InputResult_t> pPick(reinterpret_cast<InputResult_t*>(wParam));
    CXPageController* pController = GetPageController();
    if (pPick == nullptr || pController == nullptr)
        return 0;
    switch (pPick->nType)
    {
    case 1:
        pController->OnInputHotKey(pPick->strCode);
        break;
    case 2:
        pController->OnInputIndicator(pPick->strCode);
        break;
    case 3:
        CountKeyboardGoodsPick(pPick->dwGoodsID);
        pController->OnInputGoods(pPick->dwGoodsID);
        break;
    default:
        break;
    }
    return 0;
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The tray message's number comes from a call, and it is caught here before the message map is
    // searched.
    if (message == CTrayIcon::GetCallbackMessage())
    {
        OnTrayNotify(wParam, lParam);
        return 0;
    }
    if (message == kTaskbarRightClick)
    {
        // The menu's lower edge is put at the cursor, so it opens upwards from a taskbar at the
        // bottom.
        TrackMenuAtCursor(this, 35100, TPM_BOTTOMALIGN | TPM_RIGHTBUTTON);
        return 0;
    }
    return CFrameWnd::WindowProc(message, wParam, lParam);
}

void CMainFrame::OnTrayNotify(WPARAM wParam, LPARAM lParam)
{
    if (wParam != kTrayIconId || IsTradePlanDialogVisible())
        return;
    if (lParam == WM_LBUTTONDBLCLK)
        OnSysRestore();
    else if (lParam == WM_RBUTTONUP)
    {
        // Windows closes such a menu on a click elsewhere only when its owner is in the
        // foreground. The empty message posted afterwards belongs to the same well-known routine:
        // it makes the switch back take effect, so that the next menu stays open.
        SetForegroundWindow();
        // The menu's loop may close and delete the frame (its exit command, or a close from
        // elsewhere while the menu is up).
        const HWND hWnd = m_hWnd;
        TrackMenuAtCursor(this, 693, TPM_RIGHTALIGN);
        // From here on only the local handle may be used; reading a member could touch a deleted
        // object.
        if (::IsWindow(hWnd))
            ::PostMessage(hWnd, WM_NULL, 0, 0);
    }
}

void CMainFrame::OnTrayShow()
{
    if (!IsTradePlanDialogVisible())
        OnSysRestore();
}

void CMainFrame::OnTrayExit()
{
    // Posted, so that the window closes only after this command has returned.
    if (!IsTradePlanDialogVisible())
        PostMessage(WM_CLOSE, 0, 0);
}

// The window commands run the caption's window buttons; without the caption pane they go
// through the system commands.
void CMainFrame::OnSysRestore()
{
    // The double click on the tray icon lands here too. The minimised case is tested first because
    // it needs SW_RESTORE; a window that was merely hidden comes back through SW_SHOW in the size
    // it had.
    if (IsIconic())
        ShowWindow(SW_RESTORE);
    else if (IsZoomed() || !IsWindowVisible())
        ShowWindow(SW_SHOW);
    else if (m_pViewCaption)
        m_pViewCaption->OnRestoreButton();
    else
        PostMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
}

void CMainFrame::OnSysMinimize()
{
    if (m_pViewCaption)
        m_pViewCaption->OnMinButton();
    else
        PostMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

void CMainFrame::OnSysMaximize()
{
    if (m_pViewCaption)
        m_pViewCaption->OnMaxButton();
    else
        PostMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
}

void CMainFrame::OnSysClose()
{
    if (m_pViewCaption)
        m_pViewCaption->OnCloseButton();
    else
        PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
}

void CMainFrame::OnUpdateSysRestore(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(IsZoomed());
}

void CMainFrame::OnUpdateSysMaximize(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!IsZoomed());
}

void CMainFrame::PostGotoChart(const char* pszGoodsId)
{
    // Once posted, the map belongs to OnGotoPage. A failed post leaves it with this method, which
    // then frees it.
    auto* pParams = new PageParamMap;
    (*pParams)["goodsid"] = pszGoodsId;
    if (!PostMessage(WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>("page_chart"),
                     reinterpret_cast<LPARAM>(pParams)))
        delete pParams;
}

// TRUE sends a message straight to the base class, past all routing of characters, keys, clicks
// and wheel. PreTranslateMessage asks this only after the hot key and the page messages, which
// therefore work while a modal dialog is open.
BOOL CMainFrame::TakesDefaultPath(const MSG* pMsg) const
{
    // A skinned modal dialog or a disabled main window keeps everything for itself.
    if (CDialogExt::GetOpenModalCount() > 0 || !IsWindowEnabled())
        return TRUE;
    HWND hFocus = ::GetFocus();
    if (hFocus == nullptr)
        return FALSE;
    // This holds when the focus is on the pop-up dialog window itself. A control inside it is
    // normally a child window and goes on to the edit field test.
    if ((::GetWindowLong(hFocus, GWL_STYLE) & WS_POPUP) && ::IsWindowVisible(hFocus) &&
        IsDialogClass(hFocus))
        return TRUE;
    // An edit field of a shown window keeps its keys, but for key releases and Esc.
    if (IsEditFieldClass(hFocus) && ::IsWindowVisible(::GetParent(hFocus)))
    {
        // With the caret in a field, pressing A is left to the field, while releasing it and
        // pressing Esc still reach RouteKey. Clicks and wheel turns take the default path as well.
        const bool bKeyUp = pMsg->message == WM_KEYUP || pMsg->message == WM_SYSKEYUP;
        const bool bEsc = (pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN) &&
                          pMsg->wParam == VK_ESCAPE;
        return !(bKeyUp || bEsc);
    }
    return FALSE;
}

BOOL CMainFrame::RouteChar(MSG* pMsg)
{
    // FALSE lets the character travel on to the web page's input field; TRUE, further down, means
    // it is swallowed.
    if (AskSeam(GetShellSeams().web.isInputFocused))
        return FALSE;
    if (IsTradePlanDialogVisible())
        return TRUE;
    // A code box being typed in takes its characters its own way.
    if (g_InputBoxActive)
        return FALSE;
    // Letters, digits and "/" (either slash key types it) go to the caption's code box, which
    // takes the focus; other characters are dropped.
    const UINT nChar = static_cast<UINT>(pMsg->wParam);
    // Without a code box there is nowhere to type, and the character is dropped.
    if (m_pInputBox == nullptr || !::IsWindow(m_pInputBox->GetSafeHwnd()))
        return TRUE;
    if (IsCodeChar(nChar) || nChar == '/')
    {
        // The message was addressed to the window that had the focus before, so the character is
        // sent on by hand after the focus has moved. Otherwise the first character of a typed code
        // would be lost.
        m_pInputBox->SetFocus();
        m_pInputBox->SendMessage(WM_CHAR, nChar, pMsg->lParam);
    }
    return TRUE;
}

void CMainFrame::RunFunctionKey(UINT nChar)
{
    const auto& launch = GetShellSeams().trade.launchBrokerPrograms;
    CXPageController* pController = GetPageController();
    switch (nChar)
    {
    case VK_F1:
        if (m_pViewCaption != nullptr)
            ShowLocalHelpDialog(AfxGetMainWnd());
        break;
    case VK_F3:
    case VK_F4:
        PostGotoChart(nChar == VK_F3 ? "1" : "1399001");
        break;
    case VK_F6:
        if (pController)
            pController->OnInputHotKey("06");
        break;
    case VK_F12:
        // The broker programs when one can start, else the settings on their tab.
        if (m_pViewCaption == nullptr)
            break;
        // The call with 1 is made only after the call with 0 has said yes. An unset seam or a no
        // leads to the settings instead.
        if (launch && launch(0))
            launch(1);
        else if (!CDlgSetting::IsOpen())
        {
            CDlgSetting dlg(this);
            // The tab must be chosen before DoModal, which returns only when the dialog has
            // closed.
            dlg.m_nFirstTab = CDlgSetting::TAB_AUTHORIZE;
            dlg.DoModal();
        }
        break;
    default:
        break;
    }
}

// A block window hands the keys it is given to its page, which RouteKey has just asked: letting
// the key reach the block as well would run the page's keys twice (Space would switch a
// K-line's averages off and on again).
static bool IsFocusOnBlockOf(const CPage* pPage)
{
    const HWND hFocus = ::GetFocus();
    if (pPage == nullptr || hFocus == nullptr || pPage->GetSafeHwnd() == nullptr)
        return false;
    // The permanent map makes no temporary wrapper, so the cast finds true block objects only.
    // IsChild then makes sure that the block belongs to this page and not to another one.
    return dynamic_cast<CBlockWnd*>(CWnd::FromHandlePermanent(hFocus)) != nullptr &&
           ::IsChild(pPage->GetSafeHwnd(), hFocus);
}

BOOL CMainFrame::RouteKey(MSG* pMsg)
{
    const UINT nChar = static_cast<UINT>(pMsg->wParam);
    if (AskSeam(GetShellSeams().web.isInputFocused))
        return FALSE;
    // While the trade plan dialog shows, only the up and down arrows get past this point; other
    // keys are swallowed.
    if (IsTradePlanDialogVisible() && nChar != VK_UP && nChar != VK_DOWN)
        return TRUE;
    const bool bDown = pMsg->message == WM_KEYDOWN || pMsg->message == WM_SYSKEYDOWN;
    if (!IsRoutedKey(nChar, bDown))
        return FALSE;
    // Alt is read from the message and, failing that, from the keyboard state, so F4 with Alt is
    // never taken for the chart key.
    if (nChar == VK_F4 &&
        ((HIWORD(pMsg->lParam) & KF_ALTDOWN) || (::GetKeyState(VK_MENU) & 0x8000)))
        return FALSE; // Alt+F4 closes
    CXPageController* pController = GetPageController();
    CPage* pPage = pController ? pController->GetCurrentPage() : nullptr;
    // The low word of lParam is the repeat count and the high word holds the key flags, split as
    // the page's key handlers take them.
    const UINT nRep = LOWORD(pMsg->lParam);
    const UINT nFlags = HIWORD(pMsg->lParam);
    if (!bDown)
        return pPage && (pPage->HandleKeyUp(nChar, nRep, nFlags) || IsFocusOnBlockOf(pPage));
    // A function key can run a modal dialog (F12: the settings), in whose loop pages can be
    // rebuilt or the frame closed: ask again for what is there afterwards.
    const HWND hWnd = m_hWnd;
    // Keys without a function of their own do nothing here. Those that have one are still offered
    // to the page below, so F3 posts the page change and then goes to the page shown at that
    // moment.
    RunFunctionKey(nChar);
    // With the frame gone no member may be read any more; TRUE makes PreTranslateMessage return at
    // once, too.
    if (!::IsWindow(hWnd))
        return TRUE;
    pController = GetPageController();
    pPage = pController ? pController->GetCurrentPage() : nullptr;
    if (pPage && pPage->HandleKeyDown(nChar, nRep, nFlags))
        return TRUE;
    // Esc goes back only when the page itself had no use for it. With no page to return to, FALSE
    // leaves the key to the default handling.
    if (nChar == VK_ESCAPE && pController)
    {
        // Back one page; the caption marks the page shown.
        CPage* pBack = pController->GoBack();
        if (pBack == nullptr)
            return FALSE;
        MarkCaptionPage(pBack->GetPageName());
        return TRUE;
    }
    return IsFocusOnBlockOf(pPage);
}

BOOL CMainFrame::RouteWheel(MSG* pMsg)
{
    if (IsNewsReaderShown())
        return FALSE;
    // The wheel message carries screen coordinates, which fit GetWindowRect below. The macros keep
    // the sign, as a monitor left of or above the main one has negative positions.
    CPoint pt(GET_X_LPARAM(pMsg->lParam), GET_Y_LPARAM(pMsg->lParam));
    // Runs from the last entry down to 0, so that erasing entry i shifts only entries already
    // looked at.
    for (size_t i = m_wheelWindows.size(); i-- > 0;)
    {
        CWnd* pWnd = m_wheelWindows[i];
        if (pWnd->GetSafeHwnd() == nullptr || !::IsWindow(pWnd->GetSafeHwnd()))
        {
            m_wheelWindows.erase(m_wheelWindows.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        CRect rc;
        pWnd->GetWindowRect(&rc);
        // The pointer is over a registered window, so the turn is left to the default handling
        // instead of moving the page behind it.
        if (rc.PtInRect(pt))
            return FALSE;
    }
    // Anywhere else the current page gets the turn, whichever window has the focus; without a page
    // it stays unhandled.
    CXPageController* pController = GetPageController();
    CPage* pPage = pController ? pController->GetCurrentPage() : nullptr;
    return pPage && pPage->HandleMouseWheel(GET_KEYSTATE_WPARAM(pMsg->wParam),
                                            GET_WHEEL_DELTA_WPARAM(pMsg->wParam), pt);
}

BOOL CMainFrame::PreTranslateMessage(MSG* pMsg)
{
    const UINT nMsg = pMsg->message;
    if (nMsg == WM_HOTKEY && pMsg->wParam == static_cast<WPARAM>(kHotKeyId))
    {
        ShowWindow(IsWindowVisible() ? SW_HIDE : SW_SHOW);
        return TRUE;
    }
    // Only posted messages pass through here, so these numbers must be posted: one sent directly
    // goes to the window procedure and misses the pages. Without a controller the message is
    // dropped.
    if (nMsg >= kFirstCurPageMessage && nMsg <= kLastAllPagesMessage)
    {
        if (CXPageController* pController = GetPageController())
        {
            if (nMsg <= kLastCurPageMessage)
                pController->DoMessage_To_CurPage(nMsg, pMsg->wParam, pMsg->lParam);
            else
                pController->DoMessage_To_AllPages(nMsg, pMsg->wParam, pMsg->lParam);
        }
        return TRUE;
    }
    if (TakesDefaultPath(pMsg))
        return CFrameWnd::PreTranslateMessage(pMsg);
    switch (nMsg)
    {
    case WM_CHAR:
        if (RouteChar(pMsg))
            return TRUE;
        break;
    case WM_LBUTTONDOWN:
        // The click is not used up: after the opening window is hidden, it goes on to the window
        // it was meant for.
        HideOpeningWindow();
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (RouteKey(pMsg))
            return TRUE;
        break;
    case WM_MOUSEWHEEL:
        if (RouteWheel(pMsg))
            return TRUE;
        break;
    default:
        break;
    }
    return CFrameWnd::PreTranslateMessage(pMsg);
}
