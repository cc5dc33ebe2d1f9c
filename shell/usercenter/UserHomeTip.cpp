/*
 * Shows a small tip window with a web page inside, fed by a list of tips that is kept in a file
 * and renewed over HTTP. CUserHomeTipManager loads the file, asks the site for tips, merges the
 * answer and decides the tip kind. CDlgUserHomeTip paints the frame and holds the page, a
 * CHDlgUserHomeTip. Its Show loads the page unseen and starts a timer; OnTimer brings the window
 * up if the page did not fail, uses one of the tip's showings and starts the timer that hides it
 * again. SaveProcessTips has to run before the crypto library is shut down.
 */
#include "shell/usercenter/UserHomeTip.h"

#include "core/base/AppPath.h"
#include "core/base/Debugger.h"
#include "core/base/FileRoutines.h"
#include "core/base/SystemInfo.h"
#include "core/text/CodePage.h"
#include "core/text/DateRoutines.h"
#include "core/base/SignedXml.h"
#include "platform/win/gdi/Dc.h"
#include "platform/win/gdi/Image.h"
#include "platform/win/kernel/Time.h"
#include "platform/wqframe/ResourceManager.h"
#include "platform/wqframe/XmlText.h"
#include "shell/app/UAClient.h"
#include "shell/usercenter/WebPageHosts.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace
{
constexpr int kSecondsPerDay = 86400;

} // namespace

// ---------------------------------------------------------------------------------------------
// The manager

namespace
{
// Set once GetInstance has made the manager, so that SaveProcessTips can tell whether there is one
// without making it, and with it a new request, at the program's end.
CUserHomeTipManager* g_pUserHomeTips = nullptr;
}

// The lambda runs on the first call only. Load comes before Fetch because the answer is merged
// into the tips the file held.
CUserHomeTipManager& CUserHomeTipManager::GetInstance()
{
    static CUserHomeTipManager* s_pManager = []
    {
        static CUserHomeTipManager manager;
        manager.Load();
        manager.Fetch();
        g_pUserHomeTips = &manager;
        return &manager;
    }();
    return *s_pManager;
}

void CUserHomeTipManager::SaveProcessTips()
{
    // Saving signs the file, and the crypto library is shut down before static objects go:
    // the process's tips are saved while the program still runs, never from the destructor.
    CUserHomeTipManager* pManager = g_pUserHomeTips;
    if (pManager == nullptr)
        return;
    if (pManager->m_dwRequestId != 0)
    {
        IHttpClient::CancelHttpRequest(pManager->m_dwRequestId);
        pManager->m_dwRequestId = 0;
    }
    if (pManager->m_bSaveAtExit)
        pManager->Save();
    // Cleared even when the save failed: the destructor then does not try to sign the file after
    // the crypto library has gone.
    pManager->m_bSaveAtExit = FALSE;
}

CUserHomeTipManager::CUserHomeTipManager() = default;

CUserHomeTipManager::~CUserHomeTipManager()
{
    if (m_dwRequestId != 0)
        IHttpClient::CancelHttpRequest(m_dwRequestId);
    if (m_bSaveAtExit)
        Save();
}

BOOL CUserHomeTipManager::ParseTips(const char* pszUtf8, size_t nLength, UserHomeTipMap& tips)
{
    return ParseUserHomeTips(pszUtf8, nLength, tips);
}

void CUserHomeTipManager::Load()
{
    m_localTips.clear();
    CString strText;
    const CString strPath = GetUserHomeUpdatePath();
    if (!ReadWholeFile(strPath, strText))
        return;
    // The signature is not checked: the file is our own cache of what the site published.
    if (!ParseTips(strText.GetString(), static_cast<size_t>(strText.GetLength()), m_localTips))
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CUserHomeTipManager::Load: %s does not parse\r\n",
                                     strPath.GetString());
}

// One request at a time: an earlier one is cancelled and its id dropped, so its answer no longer
// matches in OnHttpData. The new id is stored only after Get succeeded; until then 0 stands for no
// request.
BOOL CUserHomeTipManager::Fetch()
{
    m_remoteTips.clear();
    if (m_dwRequestId != 0)
        IHttpClient::CancelHttpRequest(m_dwRequestId);
    m_dwRequestId = 0;
    const CString strUrl = GetUserHomeTipsAddress();
    DWORD dwId = 0;
    if (!IHttpClient::Get(strUrl, this, &dwId))
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CUserHomeTipManager::Fetch: %s not requested\r\n",
                                     strUrl.GetString());
        return FALSE;
    }
    m_dwRequestId = dwId;
    return TRUE;
}

BOOL CUserHomeTipManager::Save() const
{
    TiXmlDocument document;
    document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* pRoot = new TiXmlElement("root");
    document.LinkEndChild(pRoot);
    for (const auto& [nType, tip] : m_localTips)
    {
        auto* pTip = new TiXmlElement("tip");
        // The name is held in the ANSI code page, while the declaration says UTF-8; a copy is
        // converted so that the tip in memory stays as it was.
        CString strName = tip.strName;
        ConvertCodePage(strName, CP_ACP, CP_UTF8);
        pTip->SetAttribute("type", tip.nType);
        pTip->SetAttribute("name", strName.GetString());
        pTip->SetAttribute("url", tip.strUrl.GetString());
        pTip->SetAttribute("timestamp", tip.strTimestamp.GetString());
        pTip->SetAttribute("show", tip.nShow);
        pRoot->LinkEndChild(pTip);
    }
    // Written over the old file in one step: a failed save keeps what the file held.
    const CString strPath = GetUserHomeUpdatePath();
    if (SaveSignedXml(strPath, document))
        return TRUE;
    CDebugger::GetInstance().Log(CDebugger::LEVEL_ERROR,
                                 "CUserHomeTipManager::Save: %s not written\r\n",
                                 strPath.GetString());
    return FALSE;
}

// A tip unknown locally is added; a newer one replaces the local tip together with its show count.
// Equal timestamps keep the local tip, so showings already used stay used. The comparison is by
// text: "100" is below "200", but "9" is above "10", so the order holds only for timestamps of
// equal width. Local tips absent from the answer remain.
void CUserHomeTipManager::MergeRemote()
{
    for (const auto& [nType, remote] : m_remoteTips)
    {
        auto it = m_localTips.find(nType);
        if (it == m_localTips.end())
            m_localTips.emplace(nType, remote);
        else if (std::strcmp(it->second.strTimestamp.GetString(), remote.strTimestamp.GetString()) <
                 0)
            it->second = remote;
    }
}

// The first matching case wins. The distance counts both ways: a first login 10800 seconds before
// or after tNow is within 86400 and gives KIND_FIRST_DAY, 90000 does not. A negative tFirst never
// counts as the first day. Otherwise tip 3 decides, and only while it has showings left.
void CUserHomeTipManager::DecideKind(__int64 tNow, int nFirstLoginDate)
{
    const __int64 tFirst = DateToTime(nFirstLoginDate);
    if (tFirst >= 0 && std::llabs(tNow - tFirst) < kSecondsPerDay)
        m_nTipKind = KIND_FIRST_DAY;
    else if (const UserHomeTip* pTip = FindTip(3); pTip && pTip->nShow > 0)
        m_nTipKind = KIND_TYPE3;
    else
        m_nTipKind = KIND_OTHER;
}

UserHomeTip* CUserHomeTipManager::FindTip(int nType)
{
    auto it = m_localTips.find(nType);
    return it == m_localTips.end() ? nullptr : &it->second;
}

// Answers to cancelled or older requests carry another id and are dropped. The id is reset before
// the answer is used, so that Fetch and the destructor do not cancel a finished request.
void CUserHomeTipManager::OnHttpData(DWORD dwRequestId, const char* pData, int nLength, LPVOID)
{
    if (dwRequestId != m_dwRequestId || m_dwRequestId == 0)
        return;
    m_dwRequestId = 0;
    TakeAnswer(pData, nLength);
}

BOOL CUserHomeTipManager::TakeAnswer(const char* pData, int nLength)
{
    if (pData == nullptr || nLength <= 0)
        return FALSE;
    // Parsed into a map of its own, so a broken answer cannot leave half its tips in m_remoteTips.
    UserHomeTipMap remote;
    if (!ParseTips(pData, static_cast<size_t>(nLength), remote))
    {
        // The local tips stay as they are and the kind stays undecided.
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CUserHomeTipManager: the tips answer does not parse\r\n");
        return FALSE;
    }
    m_remoteTips = std::move(remote);
    MergeRemote();
    // Comes after the merge, because KIND_TYPE3 depends on tip 3 as merged.
    DecideKind(CTime::GetCurrentTime().GetTime(), CSystemInfo::GetInstance().m_nFirstLoginDate);
    CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO, "CUserHomeTipManager: %d tips, kind %d\r\n",
                                 static_cast<int>(m_localTips.size()), m_nTipKind);
    return TRUE;
}

void CUserHomeTipManager::OnHttpError(DWORD dwRequestId, int nCode, LPCSTR, LPVOID)
{
    if (dwRequestId != m_dwRequestId || m_dwRequestId == 0)
        return;
    m_dwRequestId = 0;
    CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                 "CUserHomeTipManager: no tips answer (%d)\r\n", nCode);
}

// ---------------------------------------------------------------------------------------------
// The page inside

IMPLEMENT_DYNAMIC(CHDlgUserHomeTip, CDHtmlDialog)

CHDlgUserHomeTip::CHDlgUserHomeTip(CDlgUserHomeTip* pTip) : CDHtmlDialog(IDD, 0, pTip), m_pTip(pTip)
{
}

void CHDlgUserHomeTip::OnNavigateError(LPDISPATCH pDisp, LPCTSTR szUrl, LPCTSTR szFrame,
                                       LONG nStatusCode, BOOL* pbCancel)
{
    CDHtmlDialog::OnNavigateError(pDisp, szUrl, szFrame, nStatusCode, pbCancel);
    if (IsNoPageAddress(szUrl))
        return;
    if (m_pTip)
        m_pTip->SetNavigateError(nStatusCode);
}

// Enter in the page must do nothing: the base OnOK would call EndDialog, which hides a modeless
// dialog and would leave the frame empty.
void CHDlgUserHomeTip::OnOK() {}

void CHDlgUserHomeTip::OnCancel()
{
    if (m_pTip && ::IsWindow(m_pTip->GetSafeHwnd()))
        m_pTip->ShowWindow(SW_HIDE);
}

// ---------------------------------------------------------------------------------------------
// The window

IMPLEMENT_DYNAMIC(CDlgUserHomeTip, CDialog)

BEGIN_MESSAGE_MAP(CDlgUserHomeTip, CDialog)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_TIMER()
ON_WM_DESTROY()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

CDlgUserHomeTip* CDlgUserHomeTip::s_pMainTip = nullptr;

CDlgUserHomeTip::CDlgUserHomeTip(CWnd* pFrame) : CDialog(IDD, pFrame), m_pFrame(pFrame) {}

CDlgUserHomeTip::~CDlgUserHomeTip()
{
    if (s_pMainTip == this)
        s_pMainTip = nullptr;
    // DestroyWindow runs here, while the message map is still this class's: OnDestroy stops the
    // timers and deletes the page, and the delete below then meets null.
    if (::IsWindow(GetSafeHwnd()))
        DestroyWindow();
    delete m_pPage;
}

BOOL CDlgUserHomeTip::CreateTip(CWnd* pFrame)
{
    m_pFrame = pFrame;
    return Create(IDD, pFrame);
}

CUserHomeTipManager& CDlgUserHomeTip::Manager()
{
    return m_pManager ? *m_pManager : CUserHomeTipManager::GetInstance();
}

BOOL CDlgUserHomeTip::OnInitDialog()
{
    CDialog::OnInitDialog();
    // With the colour key, pixels painted in kColorKey are transparent, which gives the window the
    // outline of its background image.
    ModifyStyleEx(0, WS_EX_LAYERED);
    ::SetLayeredWindowAttributes(GetSafeHwnd(), kColorKey, 0, LWA_COLORKEY);

    // LoadSkin comes before the page is made, since it computes m_rcPage. DestroyPage lets a
    // repeated initialisation start without the old page.
    LoadSkin();
    DestroyPage();
    m_pPage = new CHDlgUserHomeTip(this);
    if (m_pPage->Create(CHDlgUserHomeTip::IDD, this))
    {
        m_pPage->MoveWindow(&m_rcPage);
        m_pPage->ShowWindow(SW_SHOW);
    }
    else
    {
        // The frame goes on without a page: a tip then never shows.
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CDlgUserHomeTip: the tip page could not be made\r\n");
        delete m_pPage;
        m_pPage = nullptr;
    }
    return TRUE;
}

// The order matters: the window takes the background's size first, then the client area is
// measured for the rectangles. With a 300 x 200 client and a 20 x 80 close image, a row is 20
// high, m_rcClose is (280, 0, 300, 20) moved to (279, 12, 299, 32), and m_rcPage is (4, 34, 296,
// 191).
void CDlgUserHomeTip::LoadSkin()
{
    if (!::IsWindow(GetSafeHwnd()))
        return;
    CResourceManager* pSkin = CResourceManager::getInstance();
    m_pBackground = pSkin->GetAppImage("viewcaptionbar_userhometip_bk");
    m_pCloseImage = pSkin->GetAppImage("viewcaptionbar_userhometip_close");
    if (m_pBackground && !m_pBackground->IsNull())
        SetWindowPos(nullptr, 0, 0, m_pBackground->GetWidth(), m_pBackground->GetHeight(),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    CRect rcClient;
    GetClientRect(&rcClient);
    m_rcClose.SetRectEmpty();
    if (m_pCloseImage && !m_pCloseImage->IsNull())
    {
        const int nWidth = m_pCloseImage->GetWidth();
        const int nHeight = m_pCloseImage->GetHeight() / 4;
        m_rcClose.SetRect(rcClient.right - nWidth, rcClient.top, rcClient.right,
                          rcClient.top + nHeight);
        m_rcClose.OffsetRect(-1, 12);
    }
    m_rcPage.SetRect(rcClient.left + 4, rcClient.top + 34, rcClient.right - 4, rcClient.bottom - 9);

    if (m_pPage && ::IsWindow(m_pPage->GetSafeHwnd()))
        m_pPage->MoveWindow(&m_rcPage);
    Invalidate(FALSE);
}

void CDlgUserHomeTip::DestroyPage()
{
    if (m_pPage == nullptr)
        return;
    if (::IsWindow(m_pPage->GetSafeHwnd()))
        m_pPage->DestroyWindow();
    delete m_pPage;
    m_pPage = nullptr;
}

BOOL CDlgUserHomeTip::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CDlgUserHomeTip::OnPaint()
{
    CPaintDC dc(this);
    CRect rcClient;
    GetClientRect(&rcClient);
    // What the background leaves uncovered is the colour key: transparent.
    dc.FillSolidRect(&rcClient, kColorKey);
    if (m_pBackground && !m_pBackground->IsNull())
        m_pBackground->AlphaBlend(dc.GetSafeHdc(), 0, 0);
    if (m_pCloseImage && !m_pCloseImage->IsNull() && !m_rcClose.IsRectEmpty())
    {
        // The close image holds four rows one above the other; normal, hover and pressed take rows
        // 0, 1 and 2. With rows 20 high, pressed is read from y = 40.
        const int nRow = m_nCloseState == CLOSE_PRESSED ? 2 : m_nCloseState == CLOSE_HOVER ? 1 : 0;
        const int nRowHeight = m_pCloseImage->GetHeight() / 4;
        m_pCloseImage->AlphaBlend(dc.GetSafeHdc(), m_rcClose.left, m_rcClose.top, m_rcClose.Width(),
                                  m_rcClose.Height(), 0, nRow * nRowHeight, m_rcClose.Width(),
                                  nRowHeight);
    }
}

void CDlgUserHomeTip::SetCloseState(int nState)
{
    if (m_nCloseState == nState)
        return;
    m_nCloseState = nState;
    InvalidateRect(&m_rcClose, FALSE);
}

// TrackMouseEvent reports a leave once, so OnMouseLeave clears m_bTrackingMouse and the next move
// asks anew. A pressed button stays pressed while the mouse moves on it; off the button it turns
// normal.
void CDlgUserHomeTip::OnMouseMove(UINT nFlags, CPoint point)
{
    if (!m_bTrackingMouse)
    {
        TRACKMOUSEEVENT tme = {};
        tme.cbSize = sizeof(tme);
        tme.dwFlags = TME_HOVER | TME_LEAVE;
        tme.hwndTrack = GetSafeHwnd();
        tme.dwHoverTime = kHoverMs;
        m_bTrackingMouse = ::TrackMouseEvent(&tme);
    }
    if (m_rcClose.PtInRect(point))
    {
        if (m_nCloseState != CLOSE_HOVER && m_nCloseState != CLOSE_PRESSED)
            SetCloseState(CLOSE_HOVER);
    }
    else
        SetCloseState(CLOSE_NORMAL);
    CDialog::OnMouseMove(nFlags, point);
}

void CDlgUserHomeTip::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (m_rcClose.PtInRect(point))
        SetCloseState(CLOSE_PRESSED);
    CDialog::OnLButtonDown(nFlags, point);
}

void CDlgUserHomeTip::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (m_rcClose.PtInRect(point))
    {
        SetCloseState(CLOSE_NORMAL);
        // The showing was counted when the window came up.
        ShowWindow(SW_HIDE);
    }
    CDialog::OnLButtonUp(nFlags, point);
}

void CDlgUserHomeTip::OnMouseLeave()
{
    m_bTrackingMouse = FALSE;
    SetCloseState(CLOSE_NORMAL);
}

void CDlgUserHomeTip::StopTimers()
{
    KillTimer(TIMER_PREPARED);
    KillTimer(TIMER_SHOWN);
    m_bPrepared = FALSE;
}

void CDlgUserHomeTip::UseOneShowing()
{
    if (UserHomeTip* pTip = Manager().GetCurrentTip(); pTip && pTip->nShow > 0)
        --pTip->nShow;
}

// Flag 0 hides the window and uses a showing; any other flag prepares one. Both first stop the
// timers and clear the last navigation error, so an earlier page neither brings the window up nor
// blocks the next. Navigate alone shows nothing: the page gets kPreparedMs to load or fail, then
// OnTimer decides.
void CDlgUserHomeTip::Show(int nFlag)
{
    if (!::IsWindow(GetSafeHwnd()))
        return;
    StopTimers();
    m_nNavigateError = 0;
    if (nFlag == 0)
    {
        ShowWindow(SW_HIDE);
        UseOneShowing();
        return;
    }
    const UserHomeTip* pTip = Manager().GetCurrentTip();
    if (pTip == nullptr || pTip->nShow <= 0 || pTip->strUrl.IsEmpty() || m_pPage == nullptr)
        return;
    // A version label of "5.12.3" adds "?v=5.12".
    const CString strUrl = pTip->strUrl + "?v=" + CString(GetProgramVersionLabel()).Left(4);
    m_pPage->Navigate(strUrl);
    SetTimer(TIMER_PREPARED, kPreparedMs, nullptr);
    m_bPrepared = TRUE;
}

void CDlgUserHomeTip::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_PREPARED)
    {
        // Window timers repeat, so each is killed on its first tick to act once.
        KillTimer(TIMER_PREPARED);
        m_bPrepared = FALSE;
        const BOOL bFrameUp =
            m_pFrame && ::IsWindow(m_pFrame->GetSafeHwnd()) && !::IsIconic(m_pFrame->GetSafeHwnd());
        // A page that failed never shows; a minimised main window skips this showing without
        // using it.
        if (m_nNavigateError != 0 || !bFrameUp)
            return;
        // Shown without activation, so the keyboard focus stays where it was. Only now is the
        // showing used.
        SetWindowPos(&wndTop, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
        UseOneShowing();
        SetTimer(TIMER_SHOWN, kShownMs, nullptr);
        return;
    }
    if (nIDEvent == TIMER_SHOWN)
    {
        KillTimer(TIMER_SHOWN);
        ShowWindow(SW_HIDE);
        return;
    }
    CDialog::OnTimer(nIDEvent);
}

void CDlgUserHomeTip::Place()
{
    // The first placing makes the manager, so that its answer is in before a login asks.
    CUserHomeTipManager& manager = Manager();
    (void)manager;
    if (!::IsWindow(GetSafeHwnd()) || m_pFrame == nullptr || !::IsWindow(m_pFrame->GetSafeHwnd()) ||
        ::IsIconic(m_pFrame->GetSafeHwnd()))
        return;
    // The corner is taken from the frame's client area and turned into screen coordinates; a
    // minimised frame has no useful one and was left out above.
    CRect rc;
    m_pFrame->GetClientRect(&rc);
    m_pFrame->ClientToScreen(&rc);
    SetWindowPos(&wndTop, rc.right - kRightOffset, rc.top + kTopOffset, 0, 0,
                 SWP_NOSIZE | SWP_NOACTIVATE);
}

void CDlgUserHomeTip::OnOK() {}

void CDlgUserHomeTip::OnCancel()
{
    ShowWindow(SW_HIDE);
}

// The timers stop first, so that no tick finds the page gone, and the page is destroyed while its
// parent window still exists.
void CDlgUserHomeTip::OnDestroy()
{
    StopTimers();
    m_nNavigateError = 0;
    DestroyPage();
    CDialog::OnDestroy();
}
