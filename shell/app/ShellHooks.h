#pragma once
// The shell's seams to the subsystems above it. The shell lies below the feature folders, so
// where it calls into one of them it calls a hook of this table instead; the program fills the
// table before the main window exists, each feature folder its own entries. An empty hook does
// nothing or answers "none". The page, block and splitter classes of the feature folders come in
// the same way: a name whose creator is not registered behaves as a name the factory does not
// know.
#include "platform/wqframe/PageController.h"

#include <functional>
#include <map>

// The indicator catalogue of the chart library: category name to (indicator code to Chinese
// name), both in the catalogue's order.
using IndicatorCatalogue = std::map<CString, std::map<CString, CString>>;

class CDialog;

using PageCreator = CPage* (*)();
using BlockCreator = CBlockWnd* (*)(CPage* pPage, CPageItem* pItem);
using SplitterCreator = CSplitterLine* (*)(CPage* pPage, CPageItem* pItem);

struct ShellHooks
{
    // The history-chart popup of the chart dialogs: made as a modeless child of the page host
    // view when the view is created, destroyed and forgotten with the view.
    std::function<void(CWnd* pParent)> createHisDynamic;
    std::function<void()> destroyHisDynamic;
    // The trigger-tip popup of the embedded web: whether a tip is configured for a page and an
    // index (the popup forms the key "%s#%d"), and showing it.
    std::function<BOOL(const CString& strPage, int nIndex)> triggerTipHasTip;
    std::function<void(const CString& strPage, int nIndex)> triggerTipShowTip;

    // Start-up and shut-down of the feature folders' stores, around the core's own (settings,
    // dividends, fundamentals, goods, block groups), in this order. At start-up, before the main
    // window exists: loadIndicatorFiles (the indicator, parameter, combination and common
    // files), after the skin openDiagnosisStore, after the block groups loadLaterStores (the
    // indicator catalogue with its colours, the screening cache, the news state, the signature
    // tips). At shut-down: saveIndicatorColors first, closeEarlyStores after the settings (the news
    // prefetcher, the diagnosis store), saveLaterStores after the goods file (the screening
    // cache), then, after the system tip window and the suspension list, deleteExitPopups (the
    // news reader, the download dialog, the trigger tip and the watchlist tip, where they
    // exist).
    std::function<void()> loadIndicatorFiles;
    std::function<void()> openDiagnosisStore;
    std::function<void()> loadLaterStores;
    std::function<void()> saveIndicatorColors;
    std::function<void()> closeEarlyStores;
    std::function<void()> saveLaterStores;
    std::function<void()> deleteExitPopups;
    // The about box of the application's about command.
    std::function<void()> showAboutDialog;

    // The main window's popups of the feature folders, made when it is created: the opening
    // window (placed and shown by itself when it has a page to show), the user-center tip
    // popup (hidden) and the connection-information dialog (hidden). Each returns its window
    // object, made with new, which the main window deletes when it is deleted; null when none
    // was made. openingWindowClosed tells the opening window that a click closed it;
    // placeFramePopups places the opening window, the trigger tip and the user-center tip
    // again after the main window moved or changed size; startSignatureTipsDownload runs
    // during the main window's creation.
    std::function<CWnd*(CWnd* pFrame)> createOpeningWindow;
    std::function<void(CWnd* pOpening)> openingWindowClosed;
    std::function<CWnd*(CWnd* pFrame)> createUserHomeTip;
    std::function<CWnd*(CWnd* pFrame)> createConnectInfo;
    std::function<void(CWnd* pFrame)> placeFramePopups;
    std::function<void()> startSignatureTipsDownload;
    // The feature folders' part of the main window's deletion, before the suspension list and
    // the connections go: every synced user data released, the news reader popup and the
    // message box popup deleted.
    std::function<void()> releaseFrameFeatures;

    // What the main window's key, character and wheel routing asks of the feature folders:
    // whether an input field of a web block has the keyboard, whether the trade-plan dialog or
    // the news reader is visible (a code box being typed in is told by its own marker,
    // g_InputBoxActive).
    std::function<BOOL()> isWebInputFocused;
    std::function<BOOL()> isTradePlanDialogVisible;
    std::function<BOOL()> isNewsReaderVisible;
    // F1: the local help dialog. F12: the broker programs (launchTradingProgram with 0 asks
    // whether one can start, with 1 starts them), else the settings dialog on its broker tab.
    std::function<void()> showLocalHelp;
    std::function<int(int nStart)> launchTradingProgram;
    std::function<void()> showBrokerSettings;
    // The broker page of the settings dialog: made with new as a child window of the tab strip
    // (pSettings is the dialog it belongs to, which deletes it), and its apply on OK after the
    // network page applied. Without the first the dialog shows an empty page in its place.
    std::function<CDialog*(CWnd* pSettings, CWnd* pTabStrip)> createBrokerPage;
    std::function<void(CDialog* pPage)> applyBrokerPage;
    // The close question of the caption's close button: its dialog result (IDOK to act) and
    // the choice (1 close the program, else hide the window). Without it the program closes.
    std::function<INT_PTR(CWnd* pParent, int& nChoice)> runCloseDialog;
    // An action of the synced watchlist by name ("vexoskey_sync_clock").
    std::function<void(const char* pszAction)> watchlistAction;

    // The catalogue of available indicators, built at start-up by the indicator library; the
    // keyboard wizard offers its codes. Without the hook (or a null answer) it is empty.
    std::function<const IndicatorCatalogue*()> indicatorCatalogue;

    // The connection and login sequence and the main window's data handlers reach the popups
    // and feature folders through these (each empty hook does nothing).
    // Besides the status pane, which the main window tells itself: the data-server connection's
    // state as the network block shows it (connection states of the network library), and the
    // after-login call of its blocks; the alarm tip block's "an alarm waits".
    std::function<void(int nState)> statusNetworkState;
    std::function<void(int nFlag)> statusAfterLogin;
    std::function<void(BOOL bWaiting)> statusAlarmWaiting;
    // The watchlist's alarm tip block for the status pane, made with new (the pane deletes it
    // and makes its window); without the hook the pane shows an empty block in its place.
    std::function<CBlockWnd*()> createAlarmTipBlock;
    // The opening window: its state (-1 when it does not exist; 1 a page chosen, 2 loaded and
    // waiting) and the start of its closing.
    std::function<int()> openingWindowState;
    std::function<void()> openingStartClosing;
    // The user-center tip popup: place it and show its current tip.
    std::function<void()> userHomeTipShow;
    // Message 3055: the tip popup hidden, then the user center, modal over the main window.
    std::function<void(CWnd* pFrame)> showUserCenter;
    // Watchlist and cloud data: the goods alarms on or off; release all synced user data and
    // start its downloads (when the user changed or not all of it is loaded).
    std::function<void(BOOL bActive)> goodsAlarmSetActive;
    std::function<void(BOOL bUserChanged)> reloadSyncedUserData;
    // Trade plans: clear the monitoring flag and list; start the monitor; a plan's alarm of a
    // kind for a goods (the whole handling of message 3462).
    std::function<void()> tradePlanResetMonitor;
    std::function<void()> tradePlanStartMonitor;
    std::function<void(int nKind, DWORD dwGoodsID)> tradePlanAlarm;
    // The chart's position-line state back to (-1, -1, 1).
    std::function<void()> resetPositionLine;
    // Usage statistics: start the client (it starts the uploader once per run); send a record
    // (where set, the shell's records go here instead of the client: CountUserAction).
    std::function<void()> startUsageClient;
    std::function<void(int nAction, int nExtra)> sendUsageRecord;
    // Screening: ask for the stock distribution after a login.
    std::function<void()> requestScreeningDistribution;

    // Creators by the names of the page factory (exact case).
    std::map<CString, PageCreator> pageCreators;
    std::map<CString, BlockCreator> blockCreators;
    std::map<CString, SplitterCreator> splitterCreators;
};

// The one table of the process.
ShellHooks& GetShellHooks();
