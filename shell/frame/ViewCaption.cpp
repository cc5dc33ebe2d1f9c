/*
 * Draws and runs the caption row of the main window: the layout's buttons, the code input box and
 * the welcome text with the user's nickname. OnCreate loads the layout, builds the input box and
 * ties the action buttons to OnButtonClick. WindowProc offers messages to the layout first, and
 * what the layout takes does not reach the message map. Painting computes m_rcName, which the
 * mouse handlers then use for hover and clicks. The close question and the settings menu run
 * message loops of their own, so code after them must check a saved window handle before touching
 * the pane.
 */
#include "shell/frame/ViewCaption.h"

#include "core/base/AppPath.h"
#include "core/base/Debugger.h"
#include "core/base/ShellServices.h"
#include "core/base/SystemInfo.h"
#include "core/base/User.h"
#include "platform/win/kernel/Process.h"
#include "platform/win/kernel/Profile.h"
#include "platform/win/user/NotifyIcon.h"
#include "platform/wqframe/ResourceManager.h"
#include "platform/wqframe/XSystemTip.h"
#include "shell/settings/DlgSetting.h"
#include "shell/keyboard/InputResultListDlg.h"
#include "shell/keyboard/KeyBoardData.h"
#include "shell/frame/MainFrame.h"
#include "shell/app/ShellSeams.h"
#include "shell/app/ShellMessages.h"
#include "shell/app/UAClient.h"
#include "shell/dialogs/DlgHelp.h"
#include "shell/dialogs/ShellDialogs.h"
#include "ui/controls/NewMenu.h"
#include "ui/xml/ButtonUI.h"

#include <algorithm>
#include <iterator>

namespace viewcaption
{

enum : int
{
    kActionLogo = 3601,
    kActionMax = 3604,
    kActionMin = 3605,
    kActionLogin = 3606,
    kActionLogout = 3607,
    kActionNickname = 3608,
    kDefaultInputWidth = 127,
    kDefaultInputHeight = 21,
    kNameTop = 1,
    kNameBottom = 21,
};
enum : UINT
{
    kMsgPopupLogin = 2028,
    kMsgUserCenter = 3055,
};
const char kInputBackKey[] = "viewcaptionbar_inputbk";
const char kServiceSection[] = "Service";
const char kDefaultFeedbackHost[] = "https://bbs.ubpelvar.com";
const char kDefaultServiceHost[] = "https://chat.ubpelvar.com";

// Ties a layout button's index to the page it opens and the action number counted for it. The page
// name travels as a bare pointer in a posted message, so it has to be a literal that outlives the
// pane.
struct PageButton
{
    int nIndex;
    const char* pszPage;
    int nAction;
};
const PageButton kPageButtons[] = {
    {2, "page_zxg", 1301},    {3, "page_hangqing", 1302},   {4, "page_news", 1303},
    {5, "page_xuangu", 1304}, {6, "page_doctorhome", 1305}, {7, "page_dashi", 1306},
};

// Maps a page to the button marked for it. Several pages may share one: the chart page marks the
// same button as page_hangqing.
struct PageMark
{
    const char* pszPage;
    const char* pszButton;
};
const PageMark kPageMarks[] = {
    {"page_zxg", "caption_view_zxg"},         {"page_dashi", "caption_view_dashi"},
    {"page_hangqing", "caption_view_hq"},     {"page_chart", "caption_view_hq"},
    {"page_news", "caption_view_news"},       {"page_scannews", "caption_view_news"},
    {"page_xuangu", "caption_view_xg"},       {"page_doctorhome", "caption_view_zg"},
    {"page_doctordetail", "caption_view_zg"},
};

// The buttons whose clicks the pane takes itself, and the system tips of three of them.
const char* const kActionButtons[] = {
    "caption_close", "caption_max",      "caption_restore",  "caption_min",   "caption_config",
    "caption_skin",  "caption_userhome", "caption_feedback", "caption_login", "caption_inputbtn",
};
struct ButtonTip
{
    const char* pszButton;
    const char* pszTip;
};
const ButtonTip kButtonTips[] = {
    {"caption_config", "设置"},
    {"caption_userhome", "用户中心"},
    {"caption_feedback", "用户反馈"},
};

// The default stands in only for a missing key. A key that is present but blank comes back as an
// empty string, so a caller that needs a value must check for that itself.
CString ReadServiceSetting(const char* pszKey, const char* pszDefault)
{
    char sz[512] = {};
    GetPrivateProfileString(kServiceSection, pszKey, pszDefault, sz, sizeof(sz),
                            GetConfigFilePath());
    CString str = sz;
    str.Trim();
    return str;
}

// Trailing slashes go because callers append a path that begins with one. Blanks are trimmed
// first; otherwise a slash followed by a blank would survive. An entry that ends up empty falls
// back to the default.
CString ReadServiceHost(const char* pszKey, const char* pszDefault)
{
    CString strHost = ReadServiceSetting(pszKey, pszDefault);
    strHost.TrimRight('/');
    return strHost.IsEmpty() ? CString(pszDefault) : strHost;
}

void Warn(const char* pszWhat, const char* pszName)
{
    CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN, "CViewCaption: %s: no control \"%s\"\r\n",
                                 pszWhat, pszName);
}

} // namespace viewcaption

IMPLEMENT_DYNCREATE(CViewCaption, CView)

BEGIN_MESSAGE_MAP(CViewCaption, CView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEMOVE()
ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CViewCaption::CViewCaption()
{
    // Only the key is set here; the picture is fetched in OnCreate and again in ReloadSkin.
    m_imgInputBk.strKey = viewcaption::kInputBackKey;
}

CViewCaption::~CViewCaption() = default;

// Index 2 gives "page_zxg"; an index outside the table gives nullptr, which the caller must
// expect. The returned text is static and needs no freeing.
const char* CViewCaption::PageOfIndex(int nIndex)
{
    for (const auto& b : viewcaption::kPageButtons)
        if (b.nIndex == nIndex)
            return b.pszPage;
    return nullptr;
}

// The comparison ignores case. A page without an entry is returned unchanged, so its own name is
// then looked up as a button name.
CString CViewCaption::ButtonOfPage(const char* pszPage)
{
    for (const auto& m : viewcaption::kPageMarks)
        if (CString(pszPage).CompareNoCase(m.pszPage) == 0)
            return m.pszButton;
    return pszPage;
}

// An empty name or one containing "X_" anywhere does not count as a named user. The welcome text,
// the login button's face and its action all depend on this test, so they stay in step.
BOOL CViewCaption::IsNamedUserLoggedIn()
{
    const CString strUser = CUser::GetInstance().GetUserName();
    return !strUser.IsEmpty() && strUser.Find("X_") < 0;
}

// Places the box from the row's bottom right corner, four pixels above the lower edge. A size of 0
// stands for a missing picture and takes the default: in a row 30 high the box then runs from 5 to
// 26.
CRect CViewCaption::CalcInputFrame(int cx, int cy, int nImageWidth, int nImageHeight)
{
    const int iw = nImageWidth > 0 ? nImageWidth : viewcaption::kDefaultInputWidth;
    const int ih = nImageHeight > 0 ? nImageHeight : viewcaption::kDefaultInputHeight;
    return CRect(cx - iw - kInputRightGap, cy - ih - 4, cx - kInputRightGap, cy - 4);
}

// The width is an estimate, bytes times one character width: 8 bytes at 6 pixels give 48. Names
// over kMaxNameBytes get no more room, and PaintWelcome cuts them with an ellipsis.
CRect CViewCaption::CalcNameRect(int nClientRight, int nNameBytes, int nCharWidth)
{
    const int n = std::min(nNameBytes, static_cast<int>(kMaxNameBytes));
    const int nRight = nClientRight - kNameRightGap;
    return CRect(nRight - n * nCharWidth, viewcaption::kNameTop, nRight, viewcaption::kNameBottom);
}

CString CViewCaption::GetFeedbackAddress()
{
    return viewcaption::ReadServiceHost("FeedbackHost", viewcaption::kDefaultFeedbackHost) +
           "/discuss/702_1.shtml";
}

CString CViewCaption::GetServiceAddress()
{
    CString strUrl;
    strUrl.Format(
        "%s/webc.htm?new=0&sid=%s&eid=%s&o=&q=7",
        viewcaption::ReadServiceHost("ServiceHost", viewcaption::kDefaultServiceHost).GetString(),
        viewcaption::ReadServiceSetting("ServiceSid", "1000").GetString(),
        viewcaption::ReadServiceSetting("ServiceEid", "ubpelvar").GetString());
    return strUrl;
}

// An unset hook or a zero answer selects the menu without the broker entry. The hook is tested
// first because calling an empty one would fail.
UINT CViewCaption::GetSettingsMenuId()
{
    const auto& launch = GetShellSeams().trade.launchBrokerPrograms;
    return launch && launch(0) != 0 ? kMenuWithBroker : kMenuWithoutBroker;
}

// The parent frame is preferred; the global handle serves while the pane has none. The result can
// be null, and callers check it.
CWnd* CViewCaption::GetMainWindow() const
{
    if (CFrameWnd* pFrame = GetParentFrame())
        return pFrame;
    return CWnd::FromHandle(GetMainFrameHwnd());
}

// Answers FALSE when there is no main window or its handle is no longer valid, so callers may ask
// at any time.
BOOL CViewCaption::IsMainMaximized() const
{
    CWnd* pMain = GetMainWindow();
    return pMain != nullptr && ::IsWindow(pMain->GetSafeHwnd()) && pMain->IsZoomed();
}

// ---------------------------------------------------------------------------------------------
// Creation and layout

int CViewCaption::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CView::OnCreate(lpCreateStruct) == -1)
        return -1;
    m_window.SetHost(this);
    const CString strLayout = GetConfigPath() + "ViewCaption.xml";
    // A layout that fails to load is only logged. Creation goes on, and later lookups of its
    // controls must cope with null.
    if (!m_window.LoadFromFile(strLayout))
        CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN,
                                     "CViewCaption: %s not loaded, the caption has no buttons\r\n",
                                     strLayout.GetString());
    CRect rc;
    GetClientRect(&rc);
    m_window.SetPos(rc);

    m_pKeyBoardData = std::make_unique<CKeyBoardData>();
    CResourceManager::getInstance()->GetAppImage(m_imgInputBk);
    // The back picture is handed over before Create, so the box already has it when its window is
    // made.
    m_inputBox.m_pBackImage = m_imgInputBk.pImage;
    // No owner window: picks go to the main window as 2070.
    m_inputBox.Create(this, m_pKeyBoardData.get(), nullptr);
    if (m_imgInputBk.pImage != nullptr)
        m_inputBox.UpdateBackBrush();
    m_inputBox.SetMargins(6, 4, 6, 4);
    // Registers the edit with the frame, which keeps a bare pointer to it. OnDestroy has to
    // withdraw it before this pane, which owns the box, goes away.
    if (auto* pMain = dynamic_cast<CMainFrame*>(GetParentFrame()))
        pMain->RegisterInputBox(&m_inputBox.m_edit);
    WireButtons();
    UpdateLoginButton();
    return 0;
}

// A button missing from the layout is logged and skipped, so one gap in the file doesn't leave the
// remaining buttons dead.
void CViewCaption::WireButtons()
{
    for (const char* pszName : viewcaption::kActionButtons)
    {
        auto* pButton = dynamic_cast<CButtonUI*>(m_window.FindControl(pszName));
        if (pButton == nullptr)
        {
            viewcaption::Warn("button action", pszName);
            continue;
        }
        pButton->SetClickHandler(this, &CViewCaption::OnButtonClick);
    }
}

void CViewCaption::OnDestroy()
{
    if (auto* pMain = dynamic_cast<CMainFrame*>(GetParentFrame()))
        if (pMain->GetInputBox() == &m_inputBox.m_edit)
            pMain->RegisterInputBox(nullptr);
    CXSystemTip::GetInstance()->DelSystemTips(m_hWnd);
    CView::OnDestroy();
}

void CViewCaption::OnSize(UINT nType, int cx, int cy)
{
    CView::OnSize(nType, cx, cy);
    const CImage* pImage = m_imgInputBk.pImage;
    // Without a picture the sizes go in as 0, and CalcInputFrame uses its defaults.
    m_inputBox.SetRect(
        CalcInputFrame(cx, cy, pImage ? pImage->GetWidth() : 0, pImage ? pImage->GetHeight() : 0));
    if (IsMainMaximized())
        ShowMaximized(true);
    Invalidate(FALSE);
}

// The two buttons are switched as a pair so that exactly one of them is meant to be visible.
void CViewCaption::ShowMaximized(bool bMaximized)
{
    ShowWindowButton("caption_restore", bMaximized);
    ShowWindowButton("caption_max", !bMaximized);
}

void CViewCaption::ShowWindowButton(const char* pszName, bool bShow)
{
    CControlUI* pControl = m_window.FindControl(pszName);
    if (pControl == nullptr)
    {
        viewcaption::Warn("window button", pszName);
        return;
    }
    pControl->SetVisible(bShow);
    pControl->Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Painting

void CViewCaption::OnDraw(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    // An empty client area has nothing to show and would give no usable bitmap.
    if (rc.IsRectEmpty())
        return;
    CDC dcMem;
    dcMem.CreateCompatibleDC(pDC);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(pDC, rc.Width(), rc.Height());
    // Everything is composed off screen and copied in one step, which avoids flicker. The order
    // matters: layout first, then the input box's picture, then the welcome text on top.
    CBitmap* pOldBmp = dcMem.SelectObject(&bmp);
    // The layout's background picture covers the row; without it the level colour does.
    if (!IsImagePresent(m_window.GetBackgroundImage()))
        dcMem.FillSolidRect(&rc, GetSkinColor("bk_ground_level1_begin"));
    const int nOldMode = dcMem.SetBkMode(TRANSPARENT);
    m_window.Paint(&dcMem);
    if (IsImagePresent(m_imgInputBk))
    {
        const CRect& rcFrame = m_inputBox.m_rcFrame;
        DrawUIImage(&dcMem, m_imgInputBk.pImage,
                    RECT{0, 0, m_imgInputBk.pImage->GetWidth(), m_imgInputBk.pImage->GetHeight()},
                    rcFrame, UI_IMAGE_FILL);
    }
    PaintWelcome(&dcMem, rc);
    dcMem.SetBkMode(nOldMode);
    pDC->BitBlt(0, 0, rc.Width(), rc.Height(), &dcMem, 0, 0, SRCCOPY);
    // The bitmap must leave the device context before its destructor runs, because GDI does not
    // delete a bitmap that is still selected.
    dcMem.SelectObject(pOldBmp);
}

// Also sets m_rcName for the mouse handlers. With no named user or no nickname it is emptied, and
// since an empty rectangle contains no point, hover and click on the name switch off as well.
void CViewCaption::PaintWelcome(CDC* pDC, const CRect& rcClient)
{
    const CString strNick = CUser::GetInstance().GetNickName();
    if (!IsNamedUserLoggedIn() || strNick.IsEmpty())
    {
        m_rcName.SetRectEmpty();
        return;
    }
    CFont* pFont = GetSkinFont("smalltext");
    CFont* pOld = pFont ? pDC->SelectObject(pFont) : nullptr;
    // At least 1, so a failed measurement can't collapse the name's rectangle to zero width.
    const int c = std::max(1, static_cast<int>(pDC->GetTextExtent("a", 1).cx));
    m_rcName = CalcNameRect(rcClient.right, strNick.GetLength(), c);
    // White and cyan on the dark rows; the light template has darker ones of its own.
    CResourceManager* pSkin = CResourceManager::getInstance();
    const COLORREF clrWhite = pSkin->GetAppColor("viewcaption_text");
    const COLORREF clrHover = pSkin->GetAppColor("viewcaption_text_hover");
    // Room for six characters, ending one pixel before the name: with the name at 500 and a width
    // of 6 it spans 463 to 499.
    CRect rcWelcome(m_rcName.left - 6 * c - 1, m_rcName.top, m_rcName.left - 1, m_rcName.bottom);
    pDC->SetTextColor(clrWhite);
    pDC->DrawText("欢迎：", &rcWelcome, DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    const COLORREF clrName = m_bNameHover ? clrHover : clrWhite;
    pDC->SetTextColor(clrName);
    CRect rcText = m_rcName;
    pDC->DrawText(strNick, &rcText,
                  DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    // A one-pixel underline marks the name as clickable. With the bottom at 21 it lies at 18.
    if (m_bNameHover)
        pDC->FillSolidRect(m_rcName.left, m_rcName.bottom - 3, m_rcName.Width(), 1, clrName);
    if (pOld)
        pDC->SelectObject(pOld);
}

// ---------------------------------------------------------------------------------------------
// Messages

LRESULT CViewCaption::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Reports the background as erased, since OnDraw covers the whole client area; a separate
    // erase would flash before each paint.
    if (message == WM_ERASEBKGND)
        return 1;
    // The system tip sees the mouse first: it hides a tip the mouse has left.
    if ((message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_MOUSELEAVE)
    {
        MSG msg{};
        msg.hwnd = m_hWnd;
        msg.message = message;
        msg.wParam = wParam;
        msg.lParam = lParam;
        CXSystemTip::GetInstance()->RelayEvent(&msg);
    }
    LRESULT lResult = 0;
    // A nonzero result means the layout took the message. It is returned below without the message
    // map, so OnMouseMove and the button handlers see only what the layout left.
    RelayMessage(message, wParam, lParam, lResult, &m_window);
    if (lResult != 0)
    {
        // Tips are raised here because a move taken by a control never reaches OnMouseMove.
        if (message == WM_MOUSEMOVE)
        {
            const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            CControlUI* pControl = m_window.ControlFromPoint(pt);
            for (const auto& tip : viewcaption::kButtonTips)
                if (pControl != nullptr && pControl->GetName().CompareNoCase(tip.pszButton) == 0)
                    CXSystemTip::GetInstance()->ShowSystemTips(m_hWnd, tip.pszTip,
                                                               pControl->GetRect());
        }
        return lResult;
    }
    // lParam carries the button's index from kPageButtons. An unknown index matches no entry and
    // is swallowed.
    if (message == kMsgPageButton)
    {
        for (const auto& b : viewcaption::kPageButtons)
        {
            if (b.nIndex != static_cast<int>(lParam))
                continue;
            CountUserAction(b.nAction, 0);
            // Posted, not sent, so the page changes after this handler has returned.
            if (CWnd* pMain = GetMainWindow())
                pMain->PostMessage(WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>(b.pszPage), 0);
        }
        return 0;
    }
    return CView::WindowProc(message, wParam, lParam);
}

void CViewCaption::OnMouseMove(UINT nFlags, CPoint point)
{
    CView::OnMouseMove(nFlags, point);
    // Leave tracking is one-shot: Windows drops the request after reporting the leave. The flag
    // avoids asking again on each move, and OnMouseLeave clears it so the next entry asks anew.
    if (!m_bTrackingLeave)
    {
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE | TME_HOVER, m_hWnd, 100};
        m_bTrackingLeave = ::TrackMouseEvent(&tme);
    }
    const BOOL bHover = m_rcName.PtInRect(point);
    // Repaints only when the state flips, not on every move within the name.
    if (bHover != m_bNameHover)
    {
        m_bNameHover = bHover;
        InvalidateRect(nullptr, FALSE);
    }
}

LRESULT CViewCaption::OnMouseLeave(WPARAM, LPARAM)
{
    m_bTrackingLeave = FALSE;
    m_window.OnMouseLeave();
    if (m_bNameHover)
    {
        m_bNameHover = FALSE;
        InvalidateRect(nullptr, FALSE);
    }
    return 0;
}

void CViewCaption::OnLButtonDown(UINT nFlags, CPoint point)
{
    // The point is tested again because m_rcName may have changed with a repaint since the last
    // move. The capture brings the release here even if the mouse has left the pane by then.
    if (m_bNameHover && m_rcName.PtInRect(point))
    {
        CountUserAction(viewcaption::kActionNickname, 0);
        SetCapture();
        return;
    }
    CWnd* pMain = GetMainWindow();
    if (pMain != nullptr && !IsMainMaximized())
    {
        CPoint ptScreen = point;
        ClientToScreen(&ptScreen);
        // Passes the press on as one on a title bar, in screen coordinates as that message
        // requires, so that Windows drags the main window. The call returns only when the drag is
        // over. A maximized window is left in place.
        pMain->SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(ptScreen.x, ptScreen.y));
    }
    // A press beside the code box ends its typing: a shown list of matches closes.
    if (m_inputBox.m_edit.IsResultListVisible() || ::GetFocus() == m_inputBox.m_edit.GetSafeHwnd())
        m_inputBox.m_edit.CloseResultList();
    CView::OnLButtonDown(nFlags, point);
}

void CViewCaption::OnLButtonUp(UINT nFlags, CPoint point)
{
    // Released before anything else, so no path below can leave the mouse captured.
    if (GetCapture() == this)
        ::ReleaseCapture();
    if (m_bNameHover && m_rcName.PtInRect(point))
    {
        if (CWnd* pMain = GetMainWindow())
            pMain->PostMessage(viewcaption::kMsgUserCenter, 0, 0);
        return;
    }
    // A click on the logo is only counted; it triggers nothing else here.
    if (CControlUI* pLogo = m_window.FindControl("logo"))
        if (::PtInRect(&pLogo->GetRect(), point))
            CountUserAction(viewcaption::kActionLogo, 0);
    CView::OnLButtonUp(nFlags, point);
}

void CViewCaption::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    // The row acts like a title bar and toggles between maximized and restored, but a double click
    // on the input box's frame must not.
    if (!m_inputBox.m_rcFrame.PtInRect(point))
    {
        if (IsMainMaximized())
            OnRestoreButton();
        else
            OnMaxButton();
        Invalidate(FALSE);
    }
    CView::OnLButtonDblClk(nFlags, point);
}

// If focus goes while the name is pressed, the button release may never arrive, so the capture is
// given up here too.
void CViewCaption::OnKillFocus(CWnd* pNewWnd)
{
    CView::OnKillFocus(pNewWnd);
    if (GetCapture() == this)
        ::ReleaseCapture();
}

// ---------------------------------------------------------------------------------------------
// Operations of the main window

void CViewCaption::SelectPageButton(const char* pszPage)
{
    if (pszPage == nullptr)
        return;
    m_window.SelectControl(ButtonOfPage(pszPage));
    // The mark is set even before the window exists; only the repaint needs a handle. UpdateWindow
    // paints at once instead of waiting for the queue to run dry.
    if (::IsWindow(m_hWnd))
    {
        Invalidate(FALSE);
        UpdateWindow();
    }
}

// Sets the button's picture and text from the current login state. It does not watch for changes,
// so it has to be called again after each login or logout.
void CViewCaption::UpdateLoginButton()
{
    auto* pLogin = dynamic_cast<CButtonUI*>(m_window.FindControl("caption_login"));
    if (pLogin == nullptr)
    {
        viewcaption::Warn("login button", "caption_login");
        return;
    }
    const BOOL bNamed = IsNamedUserLoggedIn();
    pLogin->SetAttribute("background_image",
                         bNamed ? "viewcaptionbar_logout" : "viewcaptionbar_login");
    // The picture alone does not say which it is: the button names its action too.
    pLogin->SetAttribute("text", bNamed ? "注销" : "登录");
    // Called after both attributes are set, so that the refresh works with the new values.
    pLogin->OnSkinChanged();
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

void CViewCaption::ReloadSkin()
{
    m_window.OnSkinChanged();
    CResourceManager::getInstance()->GetAppImage(m_imgInputBk);
    // The box holds a bare pointer to the picture, so it must be renewed after the fetch and
    // before the brush is rebuilt; otherwise the brush would come from the old one.
    m_inputBox.m_pBackImage = m_imgInputBk.pImage;
    m_inputBox.UpdateBackBrush();
    if (::IsWindow(m_inputBox.m_edit.GetSafeHwnd()))
        m_inputBox.m_edit.Invalidate();
    // The edit and the result list are windows of their own and need their own repaint. The list
    // may not exist yet.
    if (CInputResultListDlg* pList = m_inputBox.m_edit.GetResultList())
        if (::IsWindow(pList->GetSafeHwnd()))
            pList->Invalidate();
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

void CViewCaption::OnCloseButton()
{
    CWnd* pMain = GetMainWindow();
    if (pMain == nullptr)
        return;
    const CSystemInfo& info = CSystemInfo::GetInstance();
    BOOL bClose;
    // Zero means ask each time. Otherwise the stored close type decides without a question: 1
    // closes, anything else hides or minimizes.
    if (info.m_bCheckOnce == 0)
    {
        // The close question: closing the program or hiding the window, or nothing on cancel.
        // Its message loop may close and delete the main window, and this pane with it.
        const HWND hMain = pMain->GetSafeHwnd();
        int nChoice = 1;
        const INT_PTR nResult = RunCloseQuestion(this, nChoice);
        // After the question pMain may dangle, so the saved handle is tested before the pointer is
        // used again.
        if (nResult != IDOK || !::IsWindow(hMain))
            return;
        bClose = nChoice == 1;
    }
    else
        bClose = info.m_nCloseType == 1;
    if (bClose)
        pMain->PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    else if (pelvar::HasSystemTray())
        pMain->ShowWindow(SW_HIDE); // the tray icon brings it back
    else
        pMain->ShowWindow(SW_MINIMIZE); // hidden without a tray, nothing would show it again
}

void CViewCaption::OnMaxButton()
{
    CountUserAction(viewcaption::kActionMax, 0);
    if (CWnd* pMain = GetMainWindow())
        pMain->PostMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    // The request is only posted, so the window is not maximized yet. The buttons are switched
    // from the known target, not from IsMainMaximized, which would still give the old state.
    ShowMaximized(true);
}

void CViewCaption::OnRestoreButton()
{
    if (CWnd* pMain = GetMainWindow())
        pMain->PostMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    ShowMaximized(false);
}

void CViewCaption::OnMinButton()
{
    CountUserAction(viewcaption::kActionMin, 0);
    if (CWnd* pMain = GetMainWindow())
        pMain->PostMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

// Names are compared without case. The close and settings branches may end with this pane deleted,
// so no code that uses members may be added after the chain.
void CViewCaption::OnButtonClick(CButtonUI* pButton)
{
    const CString strName = pButton->GetName();
    CWnd* pMain = GetMainWindow();
    if (strName.CompareNoCase("caption_close") == 0)
        OnCloseButton();
    else if (strName.CompareNoCase("caption_max") == 0)
        OnMaxButton();
    else if (strName.CompareNoCase("caption_restore") == 0)
        OnRestoreButton();
    else if (strName.CompareNoCase("caption_min") == 0)
        OnMinButton();
    else if (strName.CompareNoCase("caption_config") == 0)
        ShowSettingsMenu();
    else if (strName.CompareNoCase("caption_userhome") == 0)
    {
        if (pMain)
            pMain->PostMessage(viewcaption::kMsgUserCenter, 0, 0);
    }
    else if (strName.CompareNoCase("caption_feedback") == 0)
        ::ShellExecute(nullptr, "open", GetFeedbackAddress(), nullptr, nullptr, SW_SHOWNORMAL);
    else if (strName.CompareNoCase("caption_login") == 0)
    {
        // Read once, so that the counted action and the posted wParam agree: 1 for a named user,
        // who would log out, and 0 for a login.
        const BOOL bNamed = IsNamedUserLoggedIn();
        CountUserAction(bNamed ? viewcaption::kActionLogout : viewcaption::kActionLogin, 0);
        if (pMain)
            pMain->PostMessage(viewcaption::kMsgPopupLogin, bNamed ? 1 : 0, 0);
    }
    else if (strName.CompareNoCase("caption_inputbtn") == 0)
    {
        // Acts on the result list's current entry, and does nothing when no list has been created.
        if (CInputResultListDlg* pList = m_inputBox.m_edit.GetResultList())
            if (::IsWindow(pList->GetSafeHwnd()))
                pList->PickCurrent();
    }
    // "caption_skin" has no action of its own.
}

// ---------------------------------------------------------------------------------------------
// The settings menu

void CViewCaption::ShowSettingsMenu()
{
    CNewMenu menu;
    if (!menu.LoadMenu(GetSettingsMenuId()))
        return;
    CResourceManager* pManager = CResourceManager::getInstance();
    CImage* pUp = pManager->GetAppImage("viewcaptionbar_menuup");
    CImage* pOver = pManager->GetAppImage("viewcaptionbar_menuover");
    // The skin is applied only with both pictures present; with one missing, the menu keeps the
    // look it had.
    if (pUp != nullptr && pOver != nullptr)
        CNewMenu::SetMenuSkin(pUp, pOver, pManager->GetAppColor("menu_text"),
                              pManager->GetAppColor("menu_text_sel"));
    CRect rc;
    GetWindowRect(&rc);
    CWnd* pOwner = GetMainWindow();
    // The menu's loop may close and delete the main window, and this pane with it.
    const HWND hWnd = m_hWnd;
    // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND, and 0 when
    // the menu is dismissed. The menu opens 150 pixels left of the pane's right edge: at 1000 it
    // starts at 850.
    const UINT nCmd = static_cast<UINT>(::TrackPopupMenu(
        ::GetSubMenu(menu.GetSafeHmenu(), 0), TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD,
        rc.right - 150, rc.top + 20, 0, pOwner ? pOwner->GetSafeHwnd() : m_hWnd, nullptr));
    menu.DestroyMenu();
    // hWnd is a local copy, so this test works even if the pane is gone; RunCommand uses the pane
    // and may run only if it still exists.
    if (nCmd != 0 && ::IsWindow(hWnd))
        RunCommand(nCmd);
}

void CViewCaption::OpenSettings(int nTab)
{
    // Only one settings dialog at a time: a second request is dropped, and the open dialog keeps
    // its tab.
    if (CDlgSetting::IsOpen())
        return;
    CDlgSetting dlg(this);
    // Set before DoModal, which returns only after the dialog has closed.
    dlg.m_nFirstTab = nTab;
    dlg.DoModal();
}

void CViewCaption::RunCommand(UINT nId)
{
    const auto& launch = GetShellSeams().trade.launchBrokerPrograms;
    switch (nId)
    {
    case kCmdGeneral:
        OpenSettings(CDlgSetting::TAB_GENERAL);
        break;
    case kCmdNetwork:
        OpenSettings(CDlgSetting::TAB_NETWORK);
        break;
    case kCmdSkin:
        OpenSettings(CDlgSetting::TAB_SKIN);
        break;
    case kCmdTrade:
        // The authorize tab is the fallback when the hook is unset or returns 0; a nonzero result
        // ends the command here.
        if (!launch || launch(1) == 0)
            OpenSettings(CDlgSetting::TAB_AUTHORIZE);
        break;
    case kCmdHelp:
        ShowLocalHelpDialog(AfxGetMainWnd());
        break;
    case kCmdService:
        ::ShellExecute(nullptr, "open", GetServiceAddress(), nullptr, nullptr, SW_SHOWNORMAL);
        break;
    case kCmdAbout:
        ShowAboutDialog();
        break;
    default:
        break;
    }
}
