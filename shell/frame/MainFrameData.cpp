// CMainFrame: the data handlers: a new trading day (2031), the alarm mark (3034), the trade-plan
// monitor and alarm (3035, 3462), the program update (32875) and the block membership (34079).
#include "core/base/Debugger.h"
#include "core/base/ShellServices.h"
#include "core/net/DlgDownload.h"
#include "core/net/StaticData.h"
#include "shell/dialogs/DlgSchedule.h"
#include "shell/frame/MainFrame.h"
#include "shell/app/UAClient.h"
#include "shell/frame/ShellDataHandlers.h"
#include "shell/app/ShellSeams.h"
#include "shell/usercenter/UserCenterWindows.h"
#include "ui/dialogs/DlgTxt.h"

#include <cstdlib>

namespace
{

// kDataMsgAllPagesNewDay is posted by the frame to itself once the old quotes are cleared;
// kDataUsageUpdate is counted when the user agrees to an update.
enum : UINT
{
    kDataMsgAllPagesNewDay = 3180,
    kDataUsageUpdate = 100,
};

// strtoll stops at the first character that is not a digit: "120 b" gives 120, and a text without
// leading digits gives 0, so that any positive online number then counts as newer.
long long OwnBuildNumber()
{
    return std::strtoll(GetProgramBuildString(), nullptr, 10);
}

} // namespace

LRESULT CMainFrame::OnTradeDateChanged(WPARAM, LPARAM)
{
    CDlgSchedule progress;
    progress.m_strCaption = "清除前一天行情...";
    BOOL bShown = FALSE;
    // The window only shows progress. If it can't be created, the clearing still runs, with
    // nullptr in its place.
    if (progress.CreateHidden(this))
    {
        // The opening window, when it is up, is not covered.
        const int nState = GetOpeningWindowState();
        if (nState >= 0 && nState != 1 && nState != 2)
        {
            // SW_SHOWNA shows the window without activating it, so the user's focus stays where it
            // is.
            progress.ShowWindow(SW_SHOWNA);
            bShown = TRUE;
        }
    }
    CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO, "CMainFrame: new trading day%s\r\n",
                                 bShown ? "" : " (no progress shown)");
    ClearPreviousDayQuotes(progress.GetSafeHwnd() ? &progress : nullptr);
    if (progress.GetSafeHwnd())
        progress.DestroyWindow();
    // Posted only after the clearing has finished, so whoever handles it finds the new day's state
    // and not a half-cleared table.
    PostMessage(kDataMsgAllPagesNewDay, 0, 0);
    return 0;
}

LRESULT CMainFrame::OnAlarmWaiting(WPARAM wParam, LPARAM)
{
    // The hook may be unset; the message then does nothing and still returns 0. The trade-plan
    // handlers below follow the same rule.
    if (const auto& set = GetShellSeams().watchlist.setAlarmWaiting)
        set(wParam != 0);
    return 0;
}

LRESULT CMainFrame::OnStartTradePlanMonitor(WPARAM, LPARAM)
{
    if (const auto& start = GetShellSeams().trade.startPlanMonitor)
        start();
    return 0;
}

LRESULT CMainFrame::OnTradePlanAlarm(WPARAM wParam, LPARAM lParam)
{
    if (const auto& alarm = GetShellSeams().trade.onPlanAlarm)
        alarm(static_cast<int>(wParam), static_cast<DWORD>(lParam));
    return 0;
}

// wParam 0 brings the online build number in lParam, wParam 1 reports a finished download, and
// other values are ignored.
LRESULT CMainFrame::OnUpdateCheck(WPARAM wParam, LPARAM lParam)
{
    if (wParam == 0)
    {
        // Strictly greater: with own build 120, an online 121 asks the question, while 120 only
        // reports that there is nothing newer.
        if (static_cast<long long>(lParam) > OwnBuildNumber())
        {
            // The question's message loop may close and delete the frame.
            const HWND hWnd = m_hWnd;
            // The handle is a local copy because members can't be read once the frame is gone.
            // IsWindow must therefore be tested before m_pDSNetwork is touched below.
            if (ShowDlgTxt("", "网上有新版本, 需要更新吗?", CDlgTxt::TYPE_OK_CANCEL) != IDOK ||
                !::IsWindow(hWnd))
                return 0;
            CountUserAction(kDataUsageUpdate, 0);
            if (m_pDSNetwork == nullptr)
                return 0;
            CDlgDownload* pDownload = CDlgDownload::GetInstance();
            pDownload->AddRequest(new CDS_UpdateData);
            // Sending is started here only when no packet is current; otherwise the request just
            // stays added.
            if (pDownload->GetCurrentPacketID() == 0)
                pDownload->SendNextRequest();
        }
        else
            ShowDlgTxt("", "网上没有更新的版本!", CDlgTxt::TYPE_OK);
    }
    else if (wParam == 1)
    {
        // The program never runs a downloaded package itself: the user installs it.
        ShowDlgTxt("", "新版本已下载到程序的Temp文件夹，请退出程序后手动安装。", CDlgTxt::TYPE_OK);
    }
    return 0;
}

LRESULT CMainFrame::OnBlockDownload(WPARAM, LPARAM)
{
    ApplyBlockMembership();
    return 0;
}
