/*
 * Runs one opening page through the states none, loading, shown and closed. ShowOpeningPage picks
 * the page and navigates while the window is hidden; StartOpeningTimer then starts a short tick
 * that waits for OnDocumentComplete to mark the document loaded. The tick fades the window in and
 * starts a second timer that ends the display. Timeouts, navigation errors, the page's script and
 * cancelling all end in CloseOpening, which sends the update check only if the window was visible.
 */
#include "shell/usercenter/DlgOpening.h"

#include "platform/wqframe/ResourceManager.h"

#include "core/base/Debugger.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/net/CheckUpdateData.h"
#include "core/text/DateRoutines.h"
#include "platform/win/kernel/Time.h"
#include "platform/wqc/Network.h"
#include "shell/usercenter/WebPageHosts.h"

#include <cstdlib>

IMPLEMENT_DYNAMIC(CDlgOpening, CDHtmlDialog)

BEGIN_MESSAGE_MAP(CDlgOpening, CDHtmlDialog)
ON_WM_TIMER()
ON_WM_DESTROY()
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

BEGIN_DISPATCH_MAP(CDlgOpening, CDHtmlDialog)
DISP_FUNCTION(CDlgOpening, "OnCloseHtml", OnCloseHtml, VT_EMPTY, VTS_NONE)
END_DISPATCH_MAP()

CDlgOpening* CDlgOpening::s_pMainOpening = nullptr;

CDlgOpening::CDlgOpening(CWnd* pParent) : CDHtmlDialog(IDD, 0, pParent) {}

// Clears the shared pointer only if it still names this window, so GetMainOpening does not return
// a deleted object and a newer window stays registered.
CDlgOpening::~CDlgOpening()
{
    if (s_pMainOpening == this)
        s_pMainOpening = nullptr;
}

BOOL CDlgOpening::CreateOpening(CWnd* pOwner)
{
    m_pFrame = pOwner;
    return Create(IDD, pOwner);
}

// The update test comes first, so an update page is chosen even on a later run of the same day. A
// last version of 0 skips that test.
CString CDlgOpening::ChooseOpeningPage(int nLastVersion, int nBuild, int nLoginTimesOneDay,
                                       int nFirstLoginDate, __int64 tNow, bool& bBadDate)
{
    bBadDate = false;
    if (nLastVersion != 0 && nLastVersion < nBuild)
        return "kj3.html";
    if (nLoginTimesOneDay != 0)
        return CString();
    const __int64 tFirst = DateToTime(nFirstLoginDate);
    if (tFirst < 0)
    {
        // Only a hand-edited settings file holds such a date; no page is the safe answer.
        bBadDate = true;
        return CString();
    }
    // Whole days, rounded down: 518399 seconds give 5 and "kj2.html", 518400 give 6 and
    // "kj4.html". The absolute value lets a clock set back before the first login count as a
    // distance too.
    const __int64 nDays = std::llabs(tNow - tFirst) / 86400;
    if (nDays == 0)
        return "kj1.html";
    if (nDays <= 5)
        return "kj2.html";
    return "kj4.html";
}

// For "kj1.html", tick 5 and skin "blue" the result ends in "kj1.html?time5=5&skin=blue". The
// changing tick makes the address differ from one run to the next.
CString CDlgOpening::BuildOpeningAddress(const CString& strFolder, const CString& strPage,
                                         DWORD dwTick, const CString& strSkin)
{
    CString strUrl = strFolder + strPage;
    CString strStamp;
    strStamp.Format("time%u=%u", static_cast<unsigned>(dwTick), static_cast<unsigned>(dwTick));
    strUrl += strUrl.Find('?') >= 0 ? "&" : "?";
    strUrl += strStamp;
    // The page over the terminal wears the terminal's skin; a template name is a plain folder
    // name, anything else is left out rather than sent.
    bool bPlain = !strSkin.IsEmpty();
    // An empty name starts as not plain, and one character outside letters, digits, "_" and "-"
    // drops the whole name. No escaping is needed for what remains.
    for (int i = 0; i < strSkin.GetLength() && bPlain; ++i)
    {
        const char c = strSkin[i];
        bPlain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '_' || c == '-';
    }
    if (bPlain)
        strUrl += "&skin=" + strSkin;
    return strUrl;
}

BOOL CDlgOpening::OnInitDialog()
{
    // GetIDispatch needs automation enabled first; the dispatch object is what the page's script
    // reaches as window.external.
    EnableAutomation();
    SetExternalDispatch(GetIDispatch(FALSE));
    // Only the opening pages' own site may call back.
    CDHtmlDialog::AddTrustedOrigin(GetOpeningPageFolder());
    return CDHtmlDialog::OnInitDialog();
}

void CDlgOpening::ShowOpeningPage()
{
    // Stays in force on the early returns below, so StartOpeningTimer does nothing when no page
    // was chosen.
    m_nState = STATE_NONE;
    // The pages need a web view; without one nothing is shown and no check is sent.
    if (!CDHtmlDialog::CanStartWebView())
        return;
    const CSystemInfo& info = CSystemInfo::GetInstance();
    bool bBadDate = false;
    const CString strPage =
        ChooseOpeningPage(info.m_nLastVersion, info.m_nVersion, info.m_nLoginTimesOneDay,
                          info.m_nFirstLoginDate, CTime::GetCurrentTime().GetTime(), bBadDate);
    if (bBadDate)
        CDebugger::GetInstance().Log(
            CDebugger::LEVEL_WARN,
            "CDlgOpening::ShowOpeningPage: FirstLoginDate %d is no date, no opening page\r\n",
            info.m_nFirstLoginDate);
    if (strPage.IsEmpty())
        return;
    // Set before Navigate, so that an error reported during that call finds the loading state and
    // its closed state is not overwritten afterwards.
    m_nState = STATE_LOADING;
    m_nNavigateError = 0;
    const CString strUrl = BuildOpeningAddress(GetOpeningPageFolder(), strPage, ::GetTickCount(),
                                               CResourceManager::getInstance()->GetTemplateName());
    CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO, "CDlgOpening::ShowOpeningPage: %s\r\n",
                                 strUrl.GetString());
    Navigate(strUrl);
}

void CDlgOpening::PlaceOpeningDialog()
{
    CWnd* pMain = m_pFrame;
    if (!::IsWindow(GetSafeHwnd()) || pMain == nullptr || !::IsWindow(pMain->GetSafeHwnd()))
        return;
    CRect rc;
    pMain->GetClientRect(&rc);
    rc.top += kTopMargin;
    rc.bottom -= kBottomMargin;
    // A low main window gives height 0, not a negative one: a client height of 100 makes top 60
    // and bottom 45, and bottom becomes 60.
    if (rc.bottom < rc.top)
        rc.bottom = rc.top;
    pMain->ClientToScreen(&rc);
    SetWindowPos(nullptr, rc.left, rc.top, rc.Width(), rc.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

// The document may already have loaded before the login; the first tick then shows it. Calling
// this again while loading restarts the 5000 ms limit, as SetTimer replaces the timer with the
// same id.
void CDlgOpening::StartOpeningTimer()
{
    if (m_nState != STATE_LOADING || m_nNavigateError != 0 || !::IsWindow(GetSafeHwnd()))
        return;
    m_bWaiting = TRUE;
    m_dwWaitStart = ::GetTickCount();
    SetTimer(TIMER_WAIT, kWaitPeriodMs, nullptr);
}

void CDlgOpening::OnDocumentComplete(LPDISPATCH pDisp, LPCTSTR szUrl)
{
    CDHtmlDialog::OnDocumentComplete(pDisp, szUrl);
    if (szUrl == nullptr || *szUrl == '\0')
        return;
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100 is
    // 512 ms. A load that ends too late closes the page instead of marking it ready.
    if (m_bWaiting && ::GetTickCount() - m_dwWaitStart >= kWaitLimitMs)
    {
        KillTimer(TIMER_WAIT);
        CloseOpening();
        return;
    }
    // Only marks the load; showing is left to the TIMER_WAIT tick, which runs only after the
    // login.
    m_bDocumentComplete = TRUE;
}

void CDlgOpening::OnNavigateError(LPDISPATCH pDisp, LPCTSTR szUrl, LPCTSTR szFrame,
                                  LONG nStatusCode, BOOL* pbCancel)
{
    CDHtmlDialog::OnNavigateError(pDisp, szUrl, szFrame, nStatusCode, pbCancel);
    if (IsNoPageAddress(szUrl))
        return;
    CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                 "CDlgOpening: the opening page failed (%ld)\r\n",
                                 static_cast<long>(nStatusCode));
    // A nonzero code also keeps a later StartOpeningTimer from waiting for the failed page.
    m_nNavigateError = nStatusCode;
    CloseOpening();
}

void CDlgOpening::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_WAIT)
    {
        // A closed page never comes back, whatever loads after the close.
        if (m_nState != STATE_LOADING)
        {
            KillTimer(TIMER_WAIT);
            return;
        }
        // Tested before the time limit, so a document already marked as loaded is shown even if
        // this tick comes late.
        if (m_bDocumentComplete)
        {
            KillTimer(TIMER_WAIT);
            m_nState = STATE_SHOWN;
            ::AnimateWindow(GetSafeHwnd(), kFadeMs, AW_BLEND);
            // Started after the fade, so the 8000 ms do not include it.
            SetTimer(TIMER_SHOWN, kShownMs, nullptr);
            return;
        }
        if (::GetTickCount() - m_dwWaitStart >= kWaitLimitMs)
        {
            KillTimer(TIMER_WAIT);
            CloseOpening();
        }
        return;
    }
    if (nIDEvent == TIMER_SHOWN)
    {
        KillTimer(TIMER_SHOWN);
        CloseOpening();
        return;
    }
    CDHtmlDialog::OnTimer(nIDEvent);
}

// The state changes first, so a second call returns at once and the update check is not sent twice
// for one page.
void CDlgOpening::CloseOpening()
{
    if (m_nState == STATE_CLOSED)
        return;
    m_nState = STATE_CLOSED;
    if (!::IsWindow(GetSafeHwnd()))
        return;
    // Nothing that was waiting may show the page after this.
    KillTimer(TIMER_WAIT);
    KillTimer(TIMER_SHOWN);
    // A page that failed or timed out while still hidden ends here, without an update check.
    if (!IsWindowVisible())
        return;
    ShowWindow(SW_HIDE);
    SendUpdateCheck();
}

void CDlgOpening::SendUpdateCheck()
{
    // The slot is shared: a connection made here is stored in it, and later calls find it there.
    INetwork** ppSlot = GetDSNetworkSlot();
    if (*ppSlot == nullptr)
        *ppSlot = INetwork::CreateNetwork(1);
    INetwork* pNetwork = *ppSlot;
    if (pNetwork == nullptr || pNetwork->GetState() != WQC_STATE_CONNECTED)
    {
        CDebugger::GetInstance().Log(
            CDebugger::LEVEL_INFO, "CDlgOpening::CloseOpening: not connected, no update check\r\n");
        return;
    }
    // The connection owns the request.
    pNetwork->Send(new CDS_CheckUpdateData);
}

void CDlgOpening::OnCloseHtml()
{
    CloseOpening();
    // Posted, not sent, so the script's call can return before the window handles the close.
    PostMessage(WM_CLOSE, 0, 0);
}

void CDlgOpening::OnOK()
{
    // Enter in the page: the window stays (hidden); it lives as long as the main window.
}

void CDlgOpening::OnCancel()
{
    // Esc or WM_CLOSE: the page ends, the window stays for the main window's life.
    CloseOpening();
    // CloseOpening returns early when the state is already closed, so the window is hidden here in
    // any case.
    if (::IsWindow(GetSafeHwnd()))
        ShowWindow(SW_HIDE);
}

void CDlgOpening::OnDestroy()
{
    KillTimer(TIMER_WAIT);
    KillTimer(TIMER_SHOWN);
    CDHtmlDialog::OnDestroy();
}

// Reports the background as erased, which keeps the default fill from being painted before the
// page.
BOOL CDlgOpening::OnEraseBkgnd(CDC*)
{
    return TRUE;
}
