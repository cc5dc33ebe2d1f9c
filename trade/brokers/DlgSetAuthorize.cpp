/*
 * Shows up to six trading programs as radio rows in a drawn frame and keeps the two lists behind
 * them, shown and removed. OnInitDialog subclasses the controls, loads the lists and lays the page
 * out; Layout switches between the texts for an empty and a filled list and has ShowPrograms write
 * the rows. A default picked by a radio only changes flags in memory, while removing a program or
 * linking one by hand saves both lists at once. ApplySettings saves them too and compares the
 * default with m_oldDefault to decide on a start.
 */
#include "trade/brokers/DlgSetAuthorize.h"

#include "core/base/AppPath.h"
#include "core/base/Debugger.h"
#include "core/base/ShellServices.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/app/UAClient.h"
#include "trade/brokers/BrokerDialogs.h"
#include "trade/brokers/BrokerPrograms.h"

#include <algorithm>

namespace
{

constexpr COLORREF kAuthorizeMarkColor = RGB(160, 160, 160);
constexpr COLORREF kAuthorizeMarkHover = RGB(220, 0, 0);
constexpr int kAuthorizeRowHeight = 20;
constexpr int kAuthorizeUsageAction = 1204;

// Places the controls one after another from (x, y), each as wide as its text.
void PlaceAuthorizeRow(CWnd* pPage, std::initializer_list<UINT> ids, int x, int y)
{
    // A fresh DC holds the system font, so the page's font goes in before anything is measured.
    CClientDC dc(pPage);
    CFont* pOld = dc.SelectObject(pPage->GetFont());
    for (const UINT id : ids)
    {
        CWnd* pWnd = pPage->GetDlgItem(id);
        // A missing control leaves no gap, as x moves on only for those placed.
        if (pWnd == nullptr)
            continue;
        CString strText;
        pWnd->GetWindowText(strText);
        const CSize size = dc.GetTextExtent(strText);
        // Two pixels of slack in the width and two more as a gap: a text 50 wide at x = 40 gets a
        // control 52 wide, and the next control starts at 94.
        pWnd->MoveWindow(x, y, size.cx + 2, size.cy + 4);
        x += size.cx + 4;
    }
    dc.SelectObject(pOld);
}

void ShowAuthorizeItems(CWnd* pPage, std::initializer_list<UINT> ids, bool bShow)
{
    for (const UINT id : ids)
        if (CWnd* pWnd = pPage->GetDlgItem(id))
            pWnd->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

} // namespace

BEGIN_MESSAGE_MAP(CDlgSetAuthorize, CDialogExt)
ON_MESSAGE(WM_MYSTATIC_CLICKED, OnStaticClicked)
ON_CONTROL_RANGE(BN_CLICKED, CDlgSetAuthorize::IDC_PROGRAM_FIRST,
                 CDlgSetAuthorize::IDC_PROGRAM_FIRST + CDlgSetAuthorize::kShownPrograms - 1,
                 OnProgramClicked)
ON_WM_SHOWWINDOW()
ON_WM_SIZE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgSetAuthorize::CDlgSetAuthorize(CWnd* pParent) : CDialogExt(IDD, pParent) {}

CDlgSetAuthorize::~CDlgSetAuthorize() = default;

BOOL CDlgSetAuthorize::OnInitDialog()
{
    // Keeps the page's own painting, the filled frame above all, off the controls that stand on
    // it.
    ModifyStyle(0, WS_CLIPCHILDREN);
    CDialogExt::OnInitDialog();
    // The order counts: OnStaticClicked takes slots 0 and 1 as the online links and slots 2 and 3
    // as the manual ones.
    const UINT linkIds[4] = {IDC_ONLINE_NONE, IDC_ONLINE_MORE, IDC_MANUAL_NONE, IDC_MANUAL_MORE};
    for (int i = 0; i < 4; ++i)
    {
        // These two colours hold only until LoadSkin gives the links those of the skin.
        m_links[i] = std::make_unique<CBrokerLink>(RGB(0, 0, 255), RGB(128, 0, 255),
                                                   MST_TRACK_HOVER | MST_UNDERLINE);
        m_links[i]->SubclassDlgItem(linkIds[i], this);
        m_links[i]->SetBaseDrawing(TRUE);
    }
    const UINT textIds[8] = {IDC_HEADING,  IDC_NONE_TEXT, IDC_NONE_OR, IDC_NONE_CLICK,
                             IDC_NONE_ADD, IDC_MORE_TEXT, IDC_MORE_OR, IDC_MORE_OTHER};
    for (int i = 0; i < 8; ++i)
        m_texts[i].SubclassDlgItem(textIds[i], this);
    for (int i = 0; i < kShownPrograms; ++i)
    {
        // Mark i belongs to radio i; Layout, ShowRemoveMarkAt and OnStaticClicked all rely on the
        // shared index.
        m_removeMarks[i] = std::make_unique<CBrokerLink>(kAuthorizeMarkColor, kAuthorizeMarkHover,
                                                         MST_TRACK_HOVER | MST_HCENTER);
        m_removeMarks[i]->SubclassDlgItem(IDC_REMOVE_FIRST + static_cast<UINT>(i), this);
        m_removeMarks[i]->SetBaseDrawing(TRUE);
    }
    RefreshProgramLists(nullptr, m_arrPrograms, m_arrRemoved, false);
    // A copy, not a pointer: the array is refilled later, and ApplySettings needs the default as
    // it was when the page opened.
    if (const RelateInfo* pDefault = FindDefault(m_arrPrograms))
        m_oldDefault = *pDefault;
    Layout();
    LoadSkin();
    // OnDestroy cancels what is started here.
    if (!IsCurrent())
        Start(this);
    return TRUE;
}

// Sets the colours for later painting: DrawBackground uses the frame's two, WindowProc the text
// colour. The links are tested for null, so this may run before OnInitDialog has made them.
void CDlgSetAuthorize::LoadSkin()
{
    const CString strTheme =
        GetSkinWindowImagePath(CResourceManager::getInstance()->GetTemplateName()) + "theme.ini";
    m_clrBackground = ReadThemeColor("Colours", "UserBackground", strTheme, RGB(255, 255, 255));
    m_clrBorder = ReadThemeColor("Colours", "UserBorder", strTheme, RGB(255, 255, 255));
    CDialogExt::LoadSkin();
    m_clrText = GetBrokerTextColor();
    COLORREF clrLink, clrLinkHover;
    GetBrokerLinkColors(clrLink, clrLinkHover);
    for (auto& pLink : m_links)
        if (pLink)
            pLink->SetColors(clrLink, clrLinkHover);
}

// Places everything anew from the client size and the list, so it is called after each change of
// either. The marks are used without a null check and must exist by then. All of them end up
// hidden until the next mouse move shows one.
void CDlgSetAuthorize::Layout()
{
    CRect rcClient;
    GetClientRect(&rcClient);
    // The width follows the page, the height is fixed at 130 pixels.
    m_rcFrame.SetRect(rcClient.left + 26, rcClient.top + 40, rcClient.right - 26,
                      rcClient.top + 170);
    const bool bPrograms = !m_arrPrograms.empty();
    ShowAuthorizeItems(this,
                       {IDC_NONE_TEXT, IDC_NONE_OR, IDC_NONE_CLICK, IDC_NONE_ADD, IDC_ONLINE_NONE,
                        IDC_MANUAL_NONE},
                       !bPrograms);
    ShowAuthorizeItems(
        this,
        {IDC_HEADING, IDC_MORE_TEXT, IDC_ONLINE_MORE, IDC_MORE_OR, IDC_MANUAL_MORE, IDC_MORE_OTHER},
        bPrograms);
    if (CWnd* pHeading = GetDlgItem(IDC_HEADING))
    {
        // With a single program there is nothing to choose, so the heading leaves out the request
        // to pick a default.
        pHeading->SetWindowText(m_arrPrograms.size() == 1
                                    ? "系统已经安装了以下交易软件："
                                    : "系统已经安装了以下交易软件，请选择默认交易系统：");
        pHeading->MoveWindow(m_rcFrame.left, m_rcFrame.top - 24, m_rcFrame.Width(), 18);
    }
    for (int i = 0; i < kShownPrograms; ++i)
    {
        // The last of the six rows starts 8 + 5 * 20 = 108 below the frame's top and ends at 126,
        // still inside the 130; a larger kShownPrograms needs a higher frame.
        const int y = m_rcFrame.top + 8 + i * kAuthorizeRowHeight;
        // The radio ends 46 pixels before the frame's right edge and the mark starts 36 before it,
        // so the two do not overlap.
        if (CWnd* pRadio = GetDlgItem(IDC_PROGRAM_FIRST + static_cast<UINT>(i)))
            pRadio->MoveWindow(m_rcFrame.left + 14, y, m_rcFrame.Width() - 60, 18);
        m_removeMarks[i]->MoveWindow(m_rcFrame.right - 36, y, 18, 18);
        m_removeMarks[i]->ShowWindow(SW_HIDE);
    }
    PlaceAuthorizeRow(
        this, {IDC_MORE_TEXT, IDC_ONLINE_MORE, IDC_MORE_OR, IDC_MANUAL_MORE, IDC_MORE_OTHER},
        m_rcFrame.left, m_rcFrame.bottom + 10);
    if (CWnd* pNone = GetDlgItem(IDC_NONE_TEXT))
        pNone->MoveWindow(m_rcFrame.left + 14, m_rcFrame.top + 24, m_rcFrame.Width() - 28, 18);
    PlaceAuthorizeRow(this,
                      {IDC_NONE_CLICK, IDC_ONLINE_NONE, IDC_NONE_OR, IDC_MANUAL_NONE, IDC_NONE_ADD},
                      m_rcFrame.left + 28, m_rcFrame.top + 56);
    ShowPrograms();
    // The frame is part of the cached background.
    EnsureChildBackground(TRUE);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

// Rows past the end of the list are hidden. Programs past the sixth get no row, but stay in the
// array and are saved with it.
void CDlgSetAuthorize::ShowPrograms()
{
    const int nCount = static_cast<int>(m_arrPrograms.size());
    for (int i = 0; i < kShownPrograms; ++i)
    {
        // A plain window object: the radio buttons are not subclassed, so their check goes
        // through the dialog.
        const int nId = IDC_PROGRAM_FIRST + i;
        CWnd* pRadio = GetDlgItem(nId);
        if (pRadio == nullptr)
            continue;
        if (i >= nCount)
        {
            pRadio->ShowWindow(SW_HIDE);
            continue;
        }
        const RelateInfo& info = m_arrPrograms[static_cast<size_t>(i)];
        const bool bDefault = (info.m_nFlags & RELATE_DEFAULT) != 0;
        pRadio->SetWindowText(bDefault ? info.m_strName + "（默认）" : info.m_strName);
        // Set on each row in use and not just on the default one, so that the old row loses its
        // check.
        CheckDlgButton(nId, bDefault ? BST_CHECKED : BST_UNCHECKED);
        pRadio->ShowWindow(SW_SHOW);
    }
}

void CDlgSetAuthorize::ChooseDefault(int nIndex)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_arrPrograms.size()))
        return;
    for (size_t i = 0; i < m_arrPrograms.size(); ++i)
    {
        RelateInfo& info = m_arrPrograms[i];
        // Leaves exactly one default, which cannot be marked removed as well. The order stays as
        // it is, so a row does not jump away under the click.
        if (static_cast<int>(i) == nIndex)
            info.m_nFlags = (info.m_nFlags | RELATE_DEFAULT) & ~RELATE_REMOVED;
        else
            info.m_nFlags &= ~RELATE_DEFAULT;
    }
    ShowPrograms();
}

void CDlgSetAuthorize::OnProgramClicked(UINT nID)
{
    ChooseDefault(static_cast<int>(nID - IDC_PROGRAM_FIRST));
}

void CDlgSetAuthorize::ShowRemoveMarkAt(CPoint point)
{
    const int nCount = std::min<int>(kShownPrograms, static_cast<int>(m_arrPrograms.size()));
    for (int i = 0; i < kShownPrograms; ++i)
    {
        bool bOver = false;
        if (i < nCount)
        {
            CRect rcRadio, rcMark;
            GetDlgItem(IDC_PROGRAM_FIRST + static_cast<UINT>(i))->GetWindowRect(&rcRadio);
            m_removeMarks[i]->GetWindowRect(&rcMark);
            ScreenToClient(&rcRadio);
            ScreenToClient(&rcMark);
            // The mark's own rectangle counts too, or the mark would vanish under the mouse that
            // comes to click it.
            bOver = rcRadio.PtInRect(point) || rcMark.PtInRect(point);
        }
        // This runs for each mouse move over the page, so ShowWindow is called only when the state
        // changes.
        if (bOver != (m_removeMarks[i]->IsWindowVisible() != FALSE))
            m_removeMarks[i]->ShowWindow(bOver ? SW_SHOW : SW_HIDE);
    }
}

LRESULT CDlgSetAuthorize::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The base goes first, so that the text colour set below is the last one before the control
    // draws.
    const LRESULT lResult = CDialogExt::WindowProc(message, wParam, lParam);
    // The program names stand on the frame's fill: in the skin's text colour.
    if (message == WM_CTLCOLORBTN || message == WM_CTLCOLORSTATIC)
    {
        const int nId = ::GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
        if (nId >= IDC_PROGRAM_FIRST && nId < IDC_PROGRAM_FIRST + kShownPrograms)
            ::SetTextColor(reinterpret_cast<HDC>(wParam), m_clrText);
    }
    return lResult;
}

BOOL CDlgSetAuthorize::PreTranslateMessage(MSG* pMsg)
{
    // Moves over a child window are sent to the child and not to the page, so they are caught here
    // before dispatch and mapped to the page's client area.
    if (pMsg->message == WM_MOUSEMOVE && pMsg->hwnd != nullptr &&
        (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd)))
    {
        POINT pt{GET_X_LPARAM(pMsg->lParam), GET_Y_LPARAM(pMsg->lParam)};
        ::MapWindowPoints(pMsg->hwnd, m_hWnd, &pt, 1);
        ShowRemoveMarkAt(CPoint(pt));
    }
    return CDialogExt::PreTranslateMessage(pMsg);
}

void CDlgSetAuthorize::RemoveProgram(int nIndex)
{
    if (nIndex < 0 || nIndex >= static_cast<int>(m_arrPrograms.size()))
        return;
    // The min keeps the index of a program without a row inside the array of marks.
    m_removeMarks[std::min(nIndex, kShownPrograms - 1)]->ShowWindow(SW_HIDE);
    CPoint pt;
    ::GetCursorPos(&pt);
    CDlgConfirm dlg(this, CPoint(pt.x - 100, pt.y));
    // The modal loop handles other messages too, so the page's window may be gone when it returns.
    if (dlg.DoModal() != IDOK || !::IsWindow(m_hWnd))
        return;
    // A copy, because the erase below destroys the element.
    RelateInfo info = m_arrPrograms[static_cast<size_t>(nIndex)];
    info.m_nFlags = (info.m_nFlags | RELATE_REMOVED) & ~RELATE_DEFAULT;
    // A program found by the search is remembered as removed, or the search would bring it
    // back; one linked by hand is simply forgotten.
    if (!(info.m_nFlags & RELATE_BY_HAND))
        m_arrRemoved.push_back(info);
    m_arrPrograms.erase(m_arrPrograms.begin() + nIndex);
    // Saved before the refresh, which builds both lists anew and has to find the removal recorded.
    SaveProgramList(m_arrPrograms, m_arrRemoved);
    RefreshProgramLists(nullptr, m_arrPrograms, m_arrRemoved, false);
    Layout();
}

// The clicked control arrives as a window object in wParam and is recognised by its address. The
// marks are tried first, then the links in pairs, one of each pair for the empty and one for the
// filled layout.
LRESULT CDlgSetAuthorize::OnStaticClicked(WPARAM wParam, LPARAM /*lParam*/)
{
    CWnd* pClicked = reinterpret_cast<CWnd*>(wParam);
    for (int i = 0; i < kShownPrograms; ++i)
        if (pClicked == m_removeMarks[i].get())
        {
            RemoveProgram(i);
            return 0;
        }
    if (pClicked == m_links[0].get() || pClicked == m_links[1].get())
        OnOnline();
    else if (pClicked == m_links[2].get() || pClicked == m_links[3].get())
        OnManual();
    return 0;
}

void CDlgSetAuthorize::OnOnline()
{
    CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO, "CDlgSetAuthorize: online install\r\n");
    const bool bChanged = ChooseProgram(m_arrPrograms, m_arrRemoved, CHOOSE_ONLINE, this);
    // The program may have closed meanwhile, the settings with it.
    if (!::IsWindow(m_hWnd))
        return;
    if (bChanged)
        Layout();
    TakeBackActivation();
}

void CDlgSetAuthorize::OnManual()
{
    RelateInfo program;
    const bool bChosen = BrowseForProgram(program, this);
    if (!::IsWindow(m_hWnd))
        return;
    // Done before bChosen is looked at, so a cancelled choice gives the keys back as well.
    TakeBackActivation();
    if (!bChosen)
        return;
    // The old default marks are reset, and the chosen program becomes the new default at the top
    // of the list.
    RefreshProgramLists(&program, m_arrPrograms, m_arrRemoved, true);
    SaveProgramList(m_arrPrograms, m_arrRemoved);
    Layout();
}

void CDlgSetAuthorize::TakeBackActivation()
{
    // The program's message box belongs to the main window, which is activated when the box
    // closes: the dialog this page is part of takes the keys back.
    const HWND hTop = ::GetAncestor(m_hWnd, GA_ROOT);
    // A disabled top window is left alone, as it is usually waiting for a modal dialog of its own.
    if (hTop != nullptr && hTop != m_hWnd && ::IsWindowVisible(hTop) && ::IsWindowEnabled(hTop))
        ::SetActiveWindow(hTop);
}

void CDlgSetAuthorize::ApplySettings()
{
    SaveProgramList(m_arrPrograms, m_arrRemoved);
    const RelateInfo* pDefault = FindDefault(m_arrPrograms);
    // The list is saved in any case, but a program starts only when the default differs from the
    // remembered one. That one is moved on before the start, so applying twice starts it once.
    if (pDefault == nullptr || IsSameRelate(*pDefault, m_oldDefault))
        return;
    m_oldDefault = *pDefault;
    LaunchTradingProgram(true);
}

void CDlgSetAuthorize::DrawBackground(CDC* pDC)
{
    if (m_rcFrame.IsRectEmpty())
        return;
    CPen pen(PS_SOLID, 1, m_clrBorder);
    CBrush brush(m_clrBackground);
    CPen* pOldPen = pDC->SelectObject(&pen);
    CBrush* pOldBrush = pDC->SelectObject(&brush);
    pDC->RoundRect(m_rcFrame.left, m_rcFrame.top, m_rcFrame.right, m_rcFrame.bottom, 5, 5);
    // The old objects go back in before the local pen and brush are destroyed, as a GDI object
    // must not be deleted while selected.
    pDC->SelectObject(pOldBrush);
    pDC->SelectObject(pOldPen);
}

// A size message can come before OnInitDialog has set up the controls; the test of the first link
// holds Layout back until then.
void CDlgSetAuthorize::OnSize(UINT nType, int cx, int cy)
{
    CDialogExt::OnSize(nType, cx, cy);
    // The tab strip sizes the page after it was made: the frame follows.
    if (m_links[0] && m_links[0]->GetSafeHwnd())
        Layout();
}

void CDlgSetAuthorize::OnShowWindow(BOOL bShow, UINT nStatus)
{
    CDialogExt::OnShowWindow(bShow, nStatus);
    if (bShow)
        CountUserAction(kAuthorizeUsageAction, 0);
}

void CDlgSetAuthorize::OnDestroy()
{
    Cancel();
    // The transfer window is released only while it is this page, as another window may have taken
    // the role since.
    if (IHttpClient::GetTransWnd() == m_hWnd)
        IHttpClient::ReleaseTransWnd();
    CDialogExt::OnDestroy();
}
