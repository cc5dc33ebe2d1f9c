#pragma once
// CMainFrame: the program's one top-level window, borderless, split into three fixed rows: the
// caption pane, the page pane (CViewStock) and the status pane. Subsystems reach the shell by
// posting messages to it; it routes keys and the wheel to the current page.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/mfc/FrameWnd.h"
#include "platform/win/mfc/SplitterWnd.h"
#include "platform/wqc/Network.h"
#include "shell/connect/SpeedTestManager.h"
#include "shell/app/TrayIcon.h"

#include <vector>

class CData;
class CDlgSchedule;
class CInputEdit;
class CViewCaption;
class CViewStatus;
class CViewStock;
class CXPageController;

// The splitter of the three rows: no bars, gaps or borders, no dragging, and the wheel is
// swallowed (the main window routes it to the page).
class CMySplitterWnd : public CSplitterWnd
{
    DECLARE_DYNCREATE(CMySplitterWnd)
public:
    CMySplitterWnd();

protected:
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
    DECLARE_MESSAGE_MAP()

private:
    BOOL m_bTracking = FALSE;
    COLORREF m_clrBar = 0;
};

class CMainFrame : public CFrameWnd,
                   public ISpeedTestResultListener,
                   public INetworkStatusListener,
                   public ISockDataListener
{
    DECLARE_DYNCREATE(CMainFrame)
public:
    enum : int
    {
        kCaptionHeight = 60,
        kStatusHeight = 59,
        kMinWidth = 960,
        kMinHeight = 657,
        kEdgeBand = 4,
        kFrameWidth = 2,
    };
    static constexpr int kHotKeyId = 40961;

    CMainFrame();
    ~CMainFrame() override;

    // The page to open after the first login of this start: the one shown last when it is a
    // page of the caption's buttons, else the watchlist. Later logins open the watchlist.
    const char* TakeStartPage();

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;

    void RegisterWheelWindow(CWnd* pWnd);
    void UnregisterWheelWindow(CWnd* pWnd);
    size_t GetWheelWindowCount() const { return m_wheelWindows.size(); }

    // The code box the main window owns (the caption's): message 2069 and characters typed
    // outside every box reach it. Null unregisters; the box's owner does so before deleting it.
    void RegisterInputBox(CInputEdit* pEdit) { m_pInputBox = pEdit; }
    CInputEdit* GetInputBox() const { return m_pInputBox; }
    // Types a character into the registered box: 8 deletes the last character, any other value
    // goes through the box's character filter. Nothing without a box.
    void TypeIntoInputBox(UINT nChar);

    CViewStock* GetViewStock() const { return m_pViewStock; }
    CViewCaption* GetViewCaption() const { return m_pViewCaption; }
    CViewStatus* GetViewStatus() const { return m_pViewStatus; }
    const CTrayIcon& GetTrayIcon() const { return m_trayIcon; }
    // The popups made with the frame (null when one could not be made).
    CWnd* GetOpeningWindow() const { return m_pDlgOpening; }
    CWnd* GetUserHomeTip() const { return m_pDlgUserHomeTip; }
    CWnd* GetConnectInfo() const { return m_pDlgConnectInfo; }
    // The pop-up menu last opened over the frame, for the skins of standard windows.
    HMENU GetLastPopupMenu() const { return m_hLastPopupMenu; }
    CXPageController* GetPageController() const;
    // Reloads the skin of the frame and its panes (at creation and after a skin change).
    void ApplySkin();

    // The edge zone of a point in window coordinates of a window rect, HTNOWHERE while
    // maximised, 0 when the point lies in none.
    static LRESULT HitTestEdges(const CRect& rcWindow, CPoint ptScreen, BOOL bMaximized);

    // The speed test (MainFrameSpeedTest.cpp): a pass over every server unless one runs; the
    // fifth answer, or the end of the pass, chooses the server and posts 1912.
    void _TestSpeed();
    void OnSpeedTestComplete(SpeedTestResult* pResult) override;
    void OnSpeedTestAllComplete(const std::vector<SpeedTestEntry*>& entries) override;
    int GetFastServerId() const { return m_nFastServerId; }
    // Counts a goods picked in the keyboard wizard (usage action 3500 with the goods id).
    static void CountKeyboardGoodsPick(DWORD dwGoodsId);

    // ---- Connection and login sequence (MainFrameLogin.cpp) ----
    enum : UINT_PTR
    {
        TIMER_ID_CLOCK = 5,
        RECONNECT_TIMER_ID = 1000,
        TIMER_ID_RETESTSPEED = 1100,
        TIMER_ID_SYNC_CLOCK = 1200,
    };
    void OnNetworkStatusChange(INetwork* pNetwork, int nKind, int nState) override;
    void OnSockDataRefreshed(CNetworkData* pData) override;
    void _StartReconnect();
    // The data-server link is closed and nothing under way will open it again.
    BOOL IsDSLinkAbandoned() const;
    INetwork* GetDSNetwork() const { return m_pDSNetwork; }
    INetwork* GetLBNetwork() const { return m_pLBNetwork; }
    int GetReconnectCount() const { return m_nReconnectCount; }
    CNetworkData* GetClockRequest() const { return m_pClockRequest; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnMove(int x, int y);
    afx_msg LRESULT OnInitMenuPopup(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
    afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
    afx_msg void OnNcPaint();
    afx_msg LRESULT OnNcHitTest(CPoint point);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg LRESULT OnGotoPage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGoBack(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnGoodsTableReady(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnUserCenter(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnInputChar(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnKeyboardPick(WPARAM wParam, LPARAM lParam);
    afx_msg void OnTrayShow();
    afx_msg void OnTrayExit();
    afx_msg void OnSysRestore();
    afx_msg void OnSysMinimize();
    afx_msg void OnSysMaximize();
    afx_msg void OnSysClose();
    afx_msg void OnUpdateSysRestore(CCmdUI* pCmdUI);
    afx_msg void OnUpdateSysMaximize(CCmdUI* pCmdUI);

    // Connection and login sequence.
    afx_msg LRESULT OnBeginGetDSAddr(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnWqLogin(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnWqLoginError(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnWQLoginSuccess(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPopupVexoLogin(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnVexoLoginSuccess(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnReConnectLBServer(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnKickOut(WPARAM wParam, LPARAM lParam);
    // Timers 5, 1000, 1100 and 1200; FALSE for another id.
    BOOL OnLoginTimer(UINT_PTR nIDEvent);

    // Data handlers (MainFrameData.cpp).
    afx_msg LRESULT OnTradeDateChanged(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnAlarmWaiting(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnStartTradePlanMonitor(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTradePlanAlarm(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnUpdateCheck(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnBlockDownload(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    // The routing of PreTranslateMessage, one function per rule.
    BOOL TakesDefaultPath(const MSG* pMsg) const;
    BOOL RouteChar(MSG* pMsg);
    BOOL RouteKey(MSG* pMsg);
    void RunFunctionKey(UINT nChar);
    void HideOpeningWindow();
    BOOL IsTradePlanDialogVisible() const;
    void MarkCaptionPage(const CString& strPage);
    // The popups made with the frame, and their placing.
    void CreateFramePopups();
    void PlaceFramePopups();
    // Timers 5 (the server clock) and 1200 (the watchlist's clock sync); 1000 and 1100 belong
    // to the connection sequence.
    void OnWatchlistSyncTimer();
    void OnTrayNotify(WPARAM wParam, LPARAM lParam);
    void AddTrayIcon();
    // What a desktop program keeps between starts in the user's settings (section "Desktop"):
    // the page shown last and the window's place, written at exit and taken at the next start.
    void SaveDesktopState();
    void RestoreWindowPlace();
    BOOL m_bStartPageTaken = FALSE;
    BOOL RouteWheel(MSG* pMsg);
    void PostGotoChart(const char* pszGoodsId);
    // Timer 1100: a new speed test unless the data-server connection is up or on its way.
    void OnRetestSpeedTimer();

    CMySplitterWnd m_wndSplitter;
    BOOL m_bSplitterCreated = FALSE;
    CViewCaption* m_pViewCaption = nullptr;
    CViewStock* m_pViewStock = nullptr;
    CViewStatus* m_pViewStatus = nullptr;
    CTrayIcon m_trayIcon;
    std::vector<CWnd*> m_wheelWindows;
    CInputEdit* m_pInputBox = nullptr;
    int m_nFastServerId = 0;     // the server the speed test chose; 0 none
    int m_nSpeedTestAnswers = 0; // answered results of the current pass
    CWnd* m_pDlgOpening = nullptr;
    CWnd* m_pDlgUserHomeTip = nullptr;
    CWnd* m_pDlgConnectInfo = nullptr;
    HMENU m_hLastPopupMenu = nullptr;

    // Connection and login sequence.
    void SetupProxy(INetwork* pNetwork);
    void CancelLBLoginRequest();
    void CancelClockRequest();
    void SendClockRequest();
    void ReleaseIndexSeries();
    void ReleaseConnections();
    void DropValueDataNetwork();
    void QueueStaticDownloads();

    INetwork* m_pDSNetwork = nullptr;
    INetwork* m_pLBNetwork = nullptr;
    int m_nReconnectCount = 0;
    CNetworkData* m_pLBLoginRequest = nullptr;
    CNetworkData* m_pClockRequest = nullptr;
    CData* m_pIndexSeries[3] = {};
};
