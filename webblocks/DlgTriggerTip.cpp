/*
 * Shows an introductory web page in a corner of the main window during the first day of use.
 * Creating the window loads the signed list; ShowTip then picks an entry, places the window
 * hidden, starts the navigation and sets a timer, and OnTimer does the fading in and, later, the
 * fading out. The current key ties these steps together: CurrentTip looks the entry up by it, and
 * an emptied key makes the later steps do nothing. A shown entry is marked in memory only and
 * reaches the disk when the window is destroyed.
 */
#include "webblocks/DlgTriggerTip.h"

#include "core/base/AppPath.h"
#include "core/base/Debugger.h"
#include "core/base/FileRoutines.h"
#include "core/base/ShellServices.h"
#include "core/base/SignedXml.h"
#include "core/base/SystemInfo.h"
#include "core/text/DateRoutines.h"
#include "core/text/UrlRoutines.h"
#include "platform/win/base/TextCodec.h"
#include "platform/wqframe/ResourceManager.h"

#include <cstdlib>
#include <tinyxml.h>

namespace
{
// Owned here: made by GetInstance, deleted by DeleteInstance. The object can outlive its window,
// and GetInstance then makes a new window for it.
CDlgTriggerTip* g_pTriggerTip = nullptr;

CString TriggerTipFromUtf8(const char* psz)
{
    // TinyXML returns null for an absent attribute; that becomes an empty text.
    return CString(pelvar::Utf8ToGbk(psz ? psz : "").c_str());
}

std::string TriggerTipToUtf8(const CString& str)
{
    return pelvar::GbkToUtf8(str.GetString());
}
} // namespace

IMPLEMENT_DYNAMIC(CDlgTriggerTip, CDHtmlDialog)

BEGIN_MESSAGE_MAP(CDlgTriggerTip, CDHtmlDialog)
ON_WM_TIMER()
ON_WM_SIZE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

BEGIN_DISPATCH_MAP(CDlgTriggerTip, CDHtmlDialog)
DISP_FUNCTION(CDlgTriggerTip, "OnCloseHtml", OnCloseHtml, VT_EMPTY, VTS_NONE)
END_DISPATCH_MAP()

CDlgTriggerTip::CDlgTriggerTip() : CDHtmlDialog(IDD, 0, nullptr)
{
    // Needed before GetIDispatch in OnInitDialog can supply the object the page calls OnCloseHtml
    // on.
    EnableAutomation();
}

CDlgTriggerTip::~CDlgTriggerTip()
{
    // Destroyed here, while the object is still a CDlgTriggerTip, so that this class's OnDestroy
    // runs and saves the list.
    if (::IsWindow(m_hWnd))
        DestroyWindow();
    if (g_pTriggerTip == this)
        g_pTriggerTip = nullptr;
}

CDlgTriggerTip* CDlgTriggerTip::GetInstance()
{
    if (g_pTriggerTip == nullptr)
        g_pTriggerTip = new CDlgTriggerTip;
    if (!::IsWindow(g_pTriggerTip->m_hWnd))
        g_pTriggerTip->CreateTip(CWnd::FromHandle(GetMainFrameHwnd()));
    return g_pTriggerTip;
}

CDlgTriggerTip* CDlgTriggerTip::PeekInstance()
{
    return g_pTriggerTip;
}

BOOL CDlgTriggerTip::MayShowTips()
{
    if (!IsFirstDayOfUse(CSystemInfo::GetInstance().m_nFirstLoginDate,
                         CTime::GetCurrentTime().GetTime()))
        return FALSE;
    return ::GetFileAttributes(GetTriggerHelpPath() + "triggertip.xdat") != INVALID_FILE_ATTRIBUTES;
}

void CDlgTriggerTip::DeleteInstance()
{
    delete g_pTriggerTip;
    g_pTriggerTip = nullptr;
}

BOOL CDlgTriggerTip::CreateTip(CWnd* pOwner)
{
    if (::IsWindow(m_hWnd))
        return TRUE;
    if (!Create(IDD, pOwner))
        return FALSE;
    // The tip never takes the keyboard (a window manager gives a new window the focus): a trader
    // typing a code as it fades in keeps typing in the main window. Its link still takes clicks.
    ModifyStyleEx(0, WS_EX_NOACTIVATE);
    return TRUE;
}

CString CDlgTriggerTip::MakeKey(const CString& strPage, int nIndex)
{
    CString strKey;
    strKey.Format("%s#%d", strPage.GetString(), nIndex);
    return strKey;
}

BOOL CDlgTriggerTip::OnInitDialog()
{
    // FALSE takes no extra reference on the dialog's own dispatch object.
    SetExternalDispatch(GetIDispatch(FALSE));
    CDHtmlDialog::OnInitDialog();
    LoadTips();
    return TRUE;
}

void CDlgTriggerTip::ReadTips(const TiXmlDocument& document, TipMap& tips)
{
    const TiXmlElement* pRoot = document.FirstChildElement();
    if (pRoot == nullptr)
        return;
    for (const TiXmlElement* pItem = pRoot->FirstChildElement("item"); pItem != nullptr;
         pItem = pItem->NextSiblingElement())
    {
        Tip tip;
        const CString strPage = pItem->Attribute("page") ? pItem->Attribute("page") : "";
        const int nHash = strPage.Find('#');
        // "quote#2" gives page "quote" and index 2. A plain "quote" keeps index 0, so it has the
        // same key as "quote#0".
        if (nHash >= 0)
        {
            tip.strPage = strPage.Left(nHash);
            CString strIndex = strPage.Mid(nHash + 1);
            strIndex.Trim();
            tip.nIndex = atoi(strIndex);
        }
        else
            tip.strPage = strPage;
        tip.strDescription = TriggerTipFromUtf8(pItem->Attribute("description"));
        tip.strUrl = pItem->Attribute("url") ? pItem->Attribute("url") : "";
        const char* pszShow = pItem->Attribute("show");
        tip.nShow = pszShow ? atoi(pszShow) : 0;
        tips.emplace(MakeKey(tip.strPage, tip.nIndex), tip);
    }
}

void CDlgTriggerTip::WriteTips(const TipMap& tips, TiXmlDocument& document)
{
    // LinkEndChild hands each node to its parent, which deletes it; nothing made here is freed by
    // hand.
    document.LinkEndChild(new TiXmlDeclaration("1.0", "UTF-8", ""));
    auto* pRoot = new TiXmlElement("root");
    document.LinkEndChild(pRoot);
    for (const auto& [key, tip] : tips)
    {
        auto* pItem = new TiXmlElement("item");
        // The key is written, not the original text, so an entry read as "quote" goes back as
        // "quote#0", which reads the same.
        pItem->SetAttribute("page", key.GetString());
        pItem->SetAttribute("description", TriggerTipToUtf8(tip.strDescription).c_str());
        pItem->SetAttribute("url", tip.strUrl.GetString());
        pItem->SetAttribute("show", tip.nShow);
        pRoot->LinkEndChild(pItem);
    }
}

void CDlgTriggerTip::LoadTips()
{
    m_tips.clear();
    // Cleared before the first exit, so that after any failure SaveTips leaves the file alone.
    m_bListRead = FALSE;
    const CString strPath = GetTriggerHelpPath() + "triggertip.xdat";
    CString strText;
    if (!ReadWholeFile(strPath, strText))
        return; // no list: no tips
    // The signature is checked on the raw text, before any of it is parsed.
    if (!VerifyXdatText(strText))
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "trigger tips: %s has a wrong signature, no tips\r\n",
                                     strPath.GetString());
        return;
    }
    TiXmlDocument document;
    document.Parse(strText.GetString(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error())
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "trigger tips: %s is no XML list, no tips\r\n",
                                     strPath.GetString());
        return;
    }
    ReadTips(document, m_tips);
    m_bListRead = TRUE;
}

void CDlgTriggerTip::SaveTips()
{
    if (!m_bListRead)
        return;
    TiXmlDocument document;
    WriteTips(m_tips, document);
    SaveSignedXml(GetTriggerHelpPath() + "triggertip.xml", document);
}

// More than a query: asking about another page cancels a pending fade-in and forgets the current
// key. The hide timer is left running, so a tip already on view still fades out.
BOOL CDlgTriggerTip::HasTip(const CString& strPage, int nIndex)
{
    const CString strKey = MakeKey(strPage, nIndex);
    if (strKey != m_strCurrentKey)
    {
        // Another page is shown: a tip still waiting to fade in belongs to the page left.
        if (m_nShowTimer)
        {
            KillTimer(m_nShowTimer);
            m_nShowTimer = 0;
        }
        m_strCurrentKey.Empty();
    }
    const auto it = m_tips.find(strKey);
    return it != m_tips.end() && it->second.nShow > 0;
}

BOOL CDlgTriggerTip::IsFirstDayOfUse(int nFirstLoginDate, __int64 tNow)
{
    const __int64 tFirst = DateToTime(nFirstLoginDate);
    if (tFirst < 0)
        return FALSE;
    // The distance counts both ways, so a clock slightly behind the first date still passes. 86399
    // seconds after that midnight is the first day, 86400 is not.
    const __int64 nDiff = tNow > tFirst ? tNow - tFirst : tFirst - tNow;
    return nDiff < 86400;
}

CRect CDlgTriggerTip::TipRectFor(const CRect& rcMain)
{
    // A main window of (0, 0, 1000, 800) gives (667, 550, 983, 741).
    return CRect(rcMain.right - 333, rcMain.bottom - 250, rcMain.right - 17, rcMain.bottom - 59);
}

CRect CDlgTriggerTip::GetTipRect() const
{
    const HWND hMain = GetMainFrameHwnd();
    if (hMain == nullptr || !::IsWindow(hMain))
        return CRect();
    CRect rcMain;
    ::GetWindowRect(hMain, &rcMain);
    return TipRectFor(rcMain);
}

CString CDlgTriggerTip::TipAddressFor(const CString& strFolder, const CString& strUrl,
                                      const CString& strSkin)
{
    return strFolder + strUrl + (strSkin == "black" ? "?style=img2" : "?style=img1");
}

// The pointer goes into m_tips, so a change through it is what SaveTips later writes; it dangles
// once LoadTips clears the map.
CDlgTriggerTip::Tip* CDlgTriggerTip::CurrentTip()
{
    const auto it = m_tips.find(m_strCurrentKey);
    return m_strCurrentKey.IsEmpty() || it == m_tips.end() ? nullptr : &it->second;
}

void CDlgTriggerTip::StopTimers()
{
    if (m_nShowTimer)
        KillTimer(m_nShowTimer);
    if (m_nHideTimer)
        KillTimer(m_nHideTimer);
    m_nShowTimer = 0;
    m_nHideTimer = 0;
}

void CDlgTriggerTip::ShowTip(const CString& strPage, int nIndex)
{
    if (!IsFirstDayOfUse(CSystemInfo::GetInstance().m_nFirstLoginDate,
                         CTime::GetCurrentTime().GetTime()))
        return;
    if (!::IsWindow(m_hWnd))
        return;
    // The previous tip is ended completely before the new one is looked up: no old timer can fire
    // for the new key, and an old navigation error cannot block it.
    StopTimers();
    m_nNavigateError = 0;
    if (IsWindowVisible())
        ShowWindow(SW_HIDE);
    const CString strKey = MakeKey(strPage, nIndex);
    const auto it = m_tips.find(strKey);
    if (it == m_tips.end() || it->second.nShow <= 0)
        return;
    m_strCurrentKey = strKey;
    const CRect rc = GetTipRect();
    SetWindowPos(nullptr, rc.left, rc.top, rc.Width(), rc.Height(),
                 SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER);
    // Navigation starts while the window is hidden, so the delay before the fade-in doubles as
    // loading time. The key must be set by now, since NavigateTip finds the address through it.
    NavigateTip();
    m_nShowTimer = SetTimer(TIMER_SHOW, SHOW_DELAY_MS, nullptr);
}

void CDlgTriggerTip::UpdatePosition()
{
    if (!::IsWindow(m_hWnd) || CurrentTip() == nullptr)
        return;
    const CRect rc = GetTipRect();
    SetWindowPos(nullptr, rc.left, rc.top, rc.Width(), rc.Height(), SWP_NOACTIVATE | SWP_NOZORDER);
}

void CDlgTriggerTip::NavigateTip()
{
    const Tip* pTip = CurrentTip();
    if (pTip == nullptr)
        return;
    Navigate(AddTimeStampParam(TipAddressFor(GetTriggerHelpPath(), pTip->strUrl,
                                             CResourceManager::getInstance()->GetTemplateName())));
}

void CDlgTriggerTip::OnNavigateError(LPDISPATCH, LPCTSTR szUrl, LPCTSTR, LONG nStatusCode, BOOL*)
{
    CString strUrl = szUrl ? szUrl : "";
    strUrl.Trim();
    if (!strUrl.IsEmpty() && strUrl != "http:///")
        m_nNavigateError = nStatusCode;
}

void CDlgTriggerTip::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == TIMER_SHOW)
    {
        // A window timer repeats until killed; killing it first makes this a single shot even when
        // the tip is not shown.
        KillTimer(TIMER_SHOW);
        m_nShowTimer = 0;
        const HWND hMain = GetMainFrameHwnd();
        Tip* pTip = CurrentTip();
        if (m_nNavigateError != 0 || hMain == nullptr || !::IsWindow(hMain) || ::IsIconic(hMain) ||
            pTip == nullptr)
            return; // stays to show another time
        ::AnimateWindow(m_hWnd, FADE_MS, AW_BLEND);
        // The keyboard stays with the main window; a control of it that has the keyboard (the
        // code box a trader types in as the tip comes) keeps it.
        const HWND hFocus = ::GetFocus();
        if (hFocus != hMain && !::IsChild(hMain, hFocus))
            ::SetFocus(hMain);
        // Marked only after the fade-in, so a tip held back by an error or a minimised main window
        // stays due. AnimateWindow returns when the fade is over, so the hide delay counts from
        // full visibility.
        pTip->nShow = 0;
        m_nHideTimer = SetTimer(TIMER_HIDE, HIDE_DELAY_MS, nullptr);
        return;
    }
    if (nIDEvent == TIMER_HIDE)
    {
        KillTimer(TIMER_HIDE);
        m_nHideTimer = 0;
        ::AnimateWindow(m_hWnd, FADE_MS, AW_HIDE | AW_BLEND);
        return;
    }
    CDHtmlDialog::OnTimer(nIDEvent);
}

void CDlgTriggerTip::OnSize(UINT nType, int cx, int cy)
{
    CDHtmlDialog::OnSize(nType, cx, cy);
    CRgn rgn;
    // The region leaves out its right and bottom edges, hence the + 1. Detach is needed because
    // the system owns the region after SetWindowRgn.
    if (rgn.CreateRoundRectRgn(0, 0, cx + 1, cy + 1, 4, 4))
        SetWindowRgn(static_cast<HRGN>(rgn.Detach()), TRUE);
}

void CDlgTriggerTip::OnDestroy()
{
    StopTimers();
    // The only place the list is saved; entries marked shown since loading are lost if the window
    // is not destroyed in order.
    SaveTips();
    CDHtmlDialog::OnDestroy();
}

void CDlgTriggerTip::OnCloseHtml()
{
    // Only hidden: window and list stay ready for the next ShowTip.
    ShowWindow(SW_HIDE);
}

// Empty so that Enter does not end the dialog.
void CDlgTriggerTip::OnOK() {}

void CDlgTriggerTip::OnCancel()
{
    ShowWindow(SW_HIDE);
}
