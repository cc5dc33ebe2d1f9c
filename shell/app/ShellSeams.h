#pragma once
// The shell's seams to the libraries above it, one group per library that fills it. The shell
// lies below them, so where it calls into one of them it calls a member of that library's group
// instead; the program registers each group as one piece before the application starts
// (app/Registration.cpp), and a library fills only its own group. An empty member does nothing or
// answers "none". The start-up and shut-down steps of the groups are called by the shell itself,
// each at its place in the shell's own order, so no library runs another's step.
//
// The page, block and splitter classes of those libraries come through the page factory's
// registry (shell/pages/PageRegistry.h), not through these groups.
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

#include <functional>
#include <map>

class CBlockWnd;
class CDialog;
class CWnd;

// The indicator catalogue of the chart library: category name to (indicator code to Chinese
// name), both in the catalogue's order.
using IndicatorCatalogue = std::map<CString, std::map<CString, CString>>;

struct ShellSeams
{
    // Charts and the indicator library (chart/).
    struct Chart
    {
        // Start-up, before the skin: the indicator, parameter, combination and common files.
        std::function<void()> loadIndicatorFiles;
        // Start-up, after the block groups: the catalogue of available indicators, then the
        // line colours and widths.
        std::function<void()> loadCatalogueAndColors;
        // Shut-down, first of all: the line colours and widths.
        std::function<void()> saveIndicatorColors;
        // The catalogue whose codes the keyboard wizard offers; without it (or with a null
        // answer) the wizard offers no indicator.
        std::function<const IndicatorCatalogue*()> indicatorCatalogue;
    } chart;

    // The chart dialogs (chartdialogs/).
    struct ChartDialogs
    {
        // The history-chart popup: made as a modeless child of the page host view when the
        // view is created, destroyed and forgotten with the view.
        std::function<void(CWnd* pParent)> createHistoryChart;
        std::function<void()> destroyHistoryChart;
        // Start-up, last of the stores: the signature-indicator tips file.
        std::function<void()> loadSignatureTips;
        // The main window's creation starts the download of the tips.
        std::function<void()> downloadSignatureTips;
        // The main window's deletion: the tips popup's window.
        std::function<void()> releaseFrameWindows;
    } chartDialogs;

    // Watchlist, alarms and cloud sync.
    struct Watchlist
    {
        // An action of the synced watchlist by name ("vexoskey_sync_clock").
        std::function<void(const char* pszAction)> runAction;
        // The alarm tip block of the status pane, made with new (the pane deletes it and makes
        // its window); without it the pane shows an empty block in its place.
        std::function<CBlockWnd*()> createAlarmTipBlock;
        // Message 3034: "an alarm waits" (or no more) for the alarm tip block.
        std::function<void(BOOL bWaiting)> setAlarmWaiting;
        // A new user: the goods alarms on or off.
        std::function<void(BOOL bActive)> setGoodsAlarmActive;
        // After a login: all synced user data released and its downloads started (when the user
        // changed or not all of it is loaded).
        std::function<void(BOOL bUserChanged)> reloadSyncedUserData;
        // The main window's deletion: every synced user data released.
        std::function<void()> releaseSyncedUserData;
        // Shut-down, with the other popups: the watchlist tip popup and the alarm popups
        // deleted where they exist.
        std::function<void()> deleteTipPopup;
        // A skin switch: those popups take the new skin's pictures and colours.
        std::function<void()> reloadPopupSkins;
    } watchlist;

    // News.
    struct News
    {
        // Start-up, after the screening cache: the read-state store and its file.
        std::function<void()> loadReadMarks;
        // Shut-down, after the settings: the body prefetcher deleted, which stops its thread.
        std::function<void()> stopPrefetcher;
    } news;

    // Stock screening.
    struct Screening
    {
        // Start-up, after the indicator catalogue; shut-down, after the goods table.
        std::function<void()> loadDistributionCache;
        std::function<void()> saveDistributionCache;
        // After each data-server login: the stock distribution asked for.
        std::function<void()> requestDistribution;
    } screening;

    // Stock diagnosis.
    struct Diagnosis
    {
        // Start-up, after the skin: the document chunk store opened; shut-down, after the news
        // prefetcher: closed.
        std::function<void()> openStore;
        std::function<void()> closeStore;
    } diagnosis;

    // Positions, brokers and trade plans.
    struct Trade
    {
        // Whether the trade-plan dialog is visible: it takes the keys and characters of the main
        // window, the tray and the chart page's own keys.
        std::function<BOOL()> isPlanDialogVisible;
        // A new user: the monitoring flag and list cleared.
        std::function<void()> resetPlanMonitor;
        // Message 3035 (a static download done): the monitor started.
        std::function<void()> startPlanMonitor;
        // Message 3462: a plan's alarm of a kind for a goods, its whole handling.
        std::function<void(int nKind, DWORD dwGoodsID)> onPlanAlarm;
        // The broker programs: 0 asks whether one can start, 1 starts them (nonzero when one
        // did); without it none can, and F12 and the menu open the settings on the broker tab.
        std::function<int(int nStart)> launchBrokerPrograms;
        // The broker page of the settings dialog: made with new as a child window of the tab
        // strip (pSettings is the dialog it belongs to, which deletes it), and its apply on OK
        // after the network page applied. Without the first the dialog shows an empty page.
        std::function<CDialog*(CWnd* pSettings, CWnd* pTabStrip)> createBrokerPage;
        std::function<void(CDialog* pPage)> applyBrokerPage;
    } trade;

    // Embedded web and trigger tips.
    struct Web
    {
        // Whether an input field of a web block has the keyboard: keys and characters then take
        // their default way.
        std::function<BOOL()> isInputFocused;
        // The trigger-tip popup: whether a tip is configured for a page and an index (the popup
        // forms the key "%s#%d"), and showing it.
        std::function<BOOL(const CString& strPage, int nIndex)> hasTriggerTip;
        std::function<void(const CString& strPage, int nIndex)> showTriggerTip;
        // The main window moved or changed size: the popup placed again.
        std::function<void()> placeTriggerTip;
        // Shut-down, with the other popups: the popup deleted where it exists.
        std::function<void()> deleteTriggerTip;
        // A skin switch: a tip on view loads again in the new skin's style.
        std::function<void()> reloadTriggerTip;
    } web;
};

// The one set of the process.
ShellSeams& GetShellSeams();

// Every member of every group by its name ("shell.news.loadReadMarks") and whether it is set.
void ForEachShellSeam(const std::function<void(const char* pszName, bool bSet)>& visit);
