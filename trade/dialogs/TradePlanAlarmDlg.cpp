/*
 * Runs the modal dialog raised when a trade plan reaches its take-profit, stop-loss or
 * holding-period end, over a translucent black mask laid on the main window.
 * RunTradePlanAlarmDialog fills the dialog with the kind, plan and alarm, shows the mask, and only
 * then enters DoModal. The user either executes the plan or gives it up; both paths first check
 * the end price against the day's range, then show a small result dialog, and end the plan through
 * the trade plan manager. After closing, the hide choice is posted to the page then current.
 */
#include "trade/dialogs/TradePlanAlarmDlg.h"

#include "core/base/ShellServices.h"
#include "platform/wqframe/Page.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/frame/MainFrame.h"
#include "shell/pages/XPageController.h"
#include "trade/TradePlanManager.h"
#include "trade/dialogs/TradePlanDlg.h"
#include "ui/dialogs/DlgTxt.h"
#include "ui/draw/SkinImage.h"

#include <cstdlib>
#include <iterator>

namespace
{

COLORREF TradePlanAlarmColour(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

CFont* TradePlanAlarmFont(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppFont(pszKey);
}

CString TradePlanAlarmPrice(int nGoodsId, double dPrice)
{
    CString strText;
    strText.Format(CTradePlanData::GetPriceFormat(nGoodsId), dPrice);
    return strText;
}

// The day's range is compared in yuan with a little room for the binary fractions: an end price
// typed as the high or the low is inside.
constexpr double kTradePlanAlarmPriceRoom = 1e-6;

// One entry per alarm kind, indexed by m_nKind: 0 take profit, 1 stop loss, 2 holding period. The
// order must match the price chosen in OnInitDialog.
struct TradePlanAlarmKindText
{
    const char* pszTitle;
    const char* pszColour;
};
const TradePlanAlarmKindText kTradePlanAlarmKinds[] = {
    {"恭喜！  该股到达【止盈】目标计划", "rise"},
    {"注意！  该股到达【止损】目标计划", "fall"},
    {"注意！  该股到达【持股周期】目标计划", "fall"},
};

// Each step may yield null, and the window check comes last, so callers get either a live window
// handle or nullptr. FromHandlePermanent finds only windows MFC already maps, never a temporary
// wrapper.
HWND TradePlanAlarmCurrentPage()
{
    auto* pFrame = dynamic_cast<CMainFrame*>(CWnd::FromHandlePermanent(GetMainFrameHwnd()));
    CXPageController* pController = pFrame ? pFrame->GetPageController() : nullptr;
    CPage* pPage = pController ? pController->GetCurrentPage() : nullptr;
    return pPage && ::IsWindow(pPage->GetSafeHwnd()) ? pPage->GetSafeHwnd() : nullptr;
}

} // namespace

// ---- CTradePlanMask -------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTradePlanMask, CDialog)
ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

BOOL CTradePlanMask::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The layered style must be present before the alpha is set, or SetLayeredWindowAttributes
    // fails.
    ModifyStyleEx(0, WS_EX_LAYERED);
    ::SetLayeredWindowAttributes(m_hWnd, 0, kAlpha, LWA_ALPHA);
    CoverMainWindow();
    // FALSE stops the dialog manager from moving the focus to the mask.
    return FALSE;
}

// Prefers the mask's owner and falls back to the main frame; with neither, the position stays as
// it is. The move keeps the z-order and does not activate, so it can be repeated without
// disturbing the focus.
void CTradePlanMask::CoverMainWindow()
{
    HWND hMain = ::GetWindow(m_hWnd, GW_OWNER);
    if (hMain == nullptr)
        hMain = GetMainFrameHwnd();
    if (hMain == nullptr)
        return;
    CRect rcMain;
    ::GetWindowRect(hMain, &rcMain);
    SetWindowPos(nullptr, rcMain.left, rcMain.top, rcMain.Width(), rcMain.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

// Paints solid black; the window's alpha turns it into a dimming. TRUE tells Windows that the
// background is done.
BOOL CTradePlanMask::OnEraseBkgnd(CDC* pDC)
{
    CRect rcClient;
    GetClientRect(&rcClient);
    pDC->FillSolidRect(&rcClient, RGB(0, 0, 0));
    return TRUE;
}

// ---- CTradePlanResultDlg --------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTradePlanResultDlg, CDialogExt)
ON_WM_TIMER()
END_MESSAGE_MAP()

CTradePlanResultDlg::CTradePlanResultDlg(CWnd* pParent) : CDialogExt(IDD, pParent) {}

BOOL CTradePlanResultDlg::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    ModifyStyle(0, WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    const int ids[] = {IDC_THANKS, IDC_KEPT, IDC_QUESTION, 654};
    for (size_t i = 0; i < std::size(ids); ++i)
        m_statics[i].SubclassDlgItem(ids[i], this);
    LoadSkin();
    for (int i = 0; i < 3; ++i)
    {
        m_statics[i].SetTextFont(TradePlanAlarmFont("normaltextb"));
        m_statics[i].SetOverrideTextColor(TradePlanAlarmColour("title"));
    }
    if (HICON hIcon = ::LoadIcon(nullptr, MAKEINTRESOURCE(636)))
    {
        SetIcon(hIcon, TRUE);
        SetIcon(hIcon, FALSE);
    }
    // Mode 1 is the thanks, which has no OK button and closes itself by the timer; any other mode
    // asks the question and waits for an answer.
    const bool bThanks = m_nMode == 1;
    for (int nID : {IDOK, static_cast<int>(IDC_QUESTION), static_cast<int>(IDC_PICTURE)})
        if (CWnd* pWnd = GetDlgItem(nID))
            pWnd->ShowWindow(bThanks ? SW_HIDE : SW_SHOW);
    for (int nID : {static_cast<int>(IDC_THANKS), static_cast<int>(IDC_KEPT)})
        if (CWnd* pWnd = GetDlgItem(nID))
            pWnd->ShowWindow(bThanks ? SW_SHOW : SW_HIDE);
    if (bThanks)
        SetTimer(kCloseTimer, kCloseDelay, nullptr);
    return TRUE;
}

void CTradePlanResultDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kCloseTimer)
    {
        KillTimer(kCloseTimer);
        // The caller ignores the result of the thanks, so IDCANCEL carries no refusal here.
        EndDialog(IDCANCEL);
        return;
    }
    CDialogExt::OnTimer(nIDEvent);
}

// ---- CTradePlanAlarmDlg ---------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTradePlanAlarmDlg, CDialogExt)
ON_BN_CLICKED(CTradePlanAlarmDlg::IDC_EXECUTE, OnExecute)
ON_CONTROL(STN_CLICKED, CTradePlanAlarmDlg::IDC_GIVE_UP, OnGiveUp)
END_MESSAGE_MAP()

CTradePlanAlarmDlg::CTradePlanAlarmDlg(CWnd* pParent) : CDialogExt(IDD, pParent) {}

// The dialog is owned by the mask, and Windows destroys owned windows with their owner, so the
// mask must outlast the modal loop.
CTradePlanAlarmDlg::~CTradePlanAlarmDlg()
{
    // The mask goes with the dialog.
    if (::IsWindow(m_mask.GetSafeHwnd()))
        m_mask.DestroyWindow();
}

// A plan without goods, or one whose goods differ from the alarm's, is ignored and the earlier
// values stay, so plan and alarm always describe the same goods.
void CTradePlanAlarmDlg::SetAlarm(const CTradePlanData& plan, const TradePlanAlarm& alarm)
{
    if (plan.m_nGoodsId == 0 || plan.m_nGoodsId != alarm.nGoodsId)
        return;
    m_plan = plan;
    m_alarm = alarm;
}

// Must run before DoModal, which takes its parent from m_pParentWnd. If the mask cannot be
// created, the parent given to the constructor stays in use.
void CTradePlanAlarmDlg::ShowMask(CWnd* pMain)
{
    if (!::IsWindow(m_mask.GetSafeHwnd()) && !m_mask.Create(CTradePlanMask::IDD, pMain))
        return;
    // A dialog left at its template's corner is centred after its initialisation: a main
    // window at the screen's corner would lose its mask to that.
    m_mask.CoverMainWindow();
    m_mask.ShowWindow(SW_SHOWNOACTIVATE);
    // Owned by its mask, the dialog stays above it: a window system keeps an owned window over
    // its owner, and the mask over the main window.
    m_pParentWnd = &m_mask;
}

BOOL CTradePlanAlarmDlg::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    ModifyStyle(0, WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    // The table runs parallel to m_statics: the title must stay first and the give-up link last,
    // because both are addressed by position below. A null colour leaves the static's own.
    struct Look
    {
        int nID;
        const char* pszColour;
    };
    static const Look looks[] = {
        {IDC_TITLE, nullptr}, {642, "grey"},          {643, nullptr},     {644, nullptr},
        {645, "grey"},        {647, "red"},           {IDC_DATE, "grey"}, {663, "grey"},
        {IDC_RANGE, "grey"},  {IDC_GIVE_UP, "title"},
    };
    static_assert(std::size(looks) == sizeof(m_statics) / sizeof(m_statics[0]));
    for (size_t i = 0; i < std::size(looks); ++i)
        m_statics[i].SubclassDlgItem(looks[i].nID, this);
    LoadSkin();
    for (size_t i = 0; i < std::size(looks); ++i)
        if (looks[i].pszColour)
            m_statics[i].SetOverrideTextColor(TradePlanAlarmColour(looks[i].pszColour));
    m_statics[0].SetTextFont(TradePlanAlarmFont("largetextb"));
    // A CFont may hold only one handle, so the underlined link font is created once.
    if (m_linkFont.GetSafeHandle() == nullptr)
        m_linkFont.CreateFont(-12, 0, 0, 0, FW_NORMAL, FALSE, TRUE, FALSE, GB2312_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                              DEFAULT_PITCH, "宋体");
    m_statics[std::size(looks) - 1].SetTextFont(&m_linkFont);

    const int nGoods = m_plan.m_nGoodsId;
    if (m_nKind >= 0 && m_nKind < static_cast<int>(std::size(kTradePlanAlarmKinds)))
    {
        const TradePlanAlarmKindText& kind = kTradePlanAlarmKinds[m_nKind];
        SetDlgItemText(IDC_TITLE, kind.pszTitle);
        m_statics[0].SetOverrideTextColor(TradePlanAlarmColour(kind.pszColour));
        // The suggested end price is the plan's own target for kinds 0 and 1, and the day's open
        // for the holding period, which has no target price.
        const double dPrice = m_nKind == 0   ? m_plan.m_dTakeProfit
                              : m_nKind == 1 ? m_plan.m_dStopLoss
                                             : m_alarm.dOpen;
        SetDlgItemText(IDC_END_PRICE, TradePlanAlarmPrice(nGoods, dPrice));
    }
    CString strDate;
    // The date is packed as yyyymmdd: 20240315 gives 2024, then 202403 % 100 = 3, then 15, shown
    // as 2024.3.15 without leading zeros.
    strDate.Format("%d.%d.%d", m_alarm.nDate / 10000, m_alarm.nDate / 100 % 100,
                   m_alarm.nDate % 100);
    SetDlgItemText(IDC_DATE, strDate);
    CString strRange;
    strRange.Format("(%s-%s)", TradePlanAlarmPrice(nGoods, m_alarm.dLow).GetString(),
                    TradePlanAlarmPrice(nGoods, m_alarm.dHigh).GetString());
    SetDlgItemText(IDC_RANGE, strRange);
    return TRUE;
}

void CTradePlanAlarmDlg::DrawBackground(CDC* pDC)
{
    CDialogExt::DrawBackground(pDC);
    CImage* pSplitter = CResourceManager::getInstance()->GetAppImage("window_splitter_long");
    if (pSplitter && !pSplitter->IsNull())
    {
        DrawImageBuffered(pSplitter, pDC, 0, 60);
        DrawImageBuffered(pSplitter, pDC, 0, 135);
    }
}

// Swallows Escape and Enter, which would otherwise reach the default cancel and OK handling and
// close the dialog without ending the plan. The Alt key on its own is swallowed too.
BOOL CTradePlanAlarmDlg::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_RETURN))
        return TRUE;
    if ((pMsg->message == WM_SYSKEYDOWN || pMsg->message == WM_SYSKEYUP) && pMsg->wParam == VK_MENU)
        return TRUE;
    return CDialogExt::PreTranslateMessage(pMsg);
}

// With a range of 10.00 to 10.50, 10.50 passes and 10.51 is refused with a message and the focus
// back in the box. Text that is no number reads as 0, so it fails whenever the low is above the
// room. dPrice is written even on failure; use it only after TRUE.
BOOL CTradePlanAlarmDlg::ReadEndPrice(double& dPrice)
{
    CString strText;
    GetDlgItemText(IDC_END_PRICE, strText);
    dPrice = std::atof(strText);
    if (dPrice > m_alarm.dHigh + kTradePlanAlarmPriceRoom ||
        dPrice < m_alarm.dLow - kTradePlanAlarmPriceRoom)
    {
        ShowDlgTxt("", "请先输入合理的交易计划结束价格", CDlgTxt::TYPE_OK);
        if (CWnd* pBox = GetDlgItem(IDC_END_PRICE))
            pBox->SetFocus();
        return FALSE;
    }
    return TRUE;
}

// nDone is 1 for an executed plan and -1 for one given up. The check box is read while the window
// still exists and kept in a member, because the opener needs it after DoModal. Removing the goods
// from the alarm manager follows the ending of the plan.
void CTradePlanAlarmDlg::EndPlan(int nDone, double dPrice)
{
    m_bHidePlan = IsDlgButtonChecked(IDC_HIDE_AFTER) == BST_CHECKED ? 1 : 0;
    CTradePlanManager::GetInstance()->EndPlan(nDone, m_nKind, m_alarm.nDate, m_plan, dPrice);
    CTradePlanAlarmManager::GetInstance()->RemovePlan(m_plan.m_nGoodsId);
}

void CTradePlanAlarmDlg::OnGiveUp()
{
    double dPrice = 0;
    if (!ReadEndPrice(dPrice))
        return;
    CTradePlanResultDlg confirm(this);
    confirm.m_nMode = 0;
    // Declining returns to the alarm dialog with the plan untouched.
    if (confirm.DoModal() != IDOK)
        return;
    EndPlan(-1, dPrice);
    EndDialog(IDCANCEL);
}

void CTradePlanAlarmDlg::OnExecute()
{
    double dPrice = 0;
    if (!ReadEndPrice(dPrice))
        return;
    CTradePlanResultDlg thanks(this);
    thanks.m_nMode = 1;
    // Blocks until the thanks closes, so the plan is ended only afterwards.
    thanks.DoModal();
    EndPlan(1, dPrice);
    EndDialog(IDOK);
}

void RunTradePlanAlarmDialog(int nKind, const CTradePlanData& plan, const TradePlanAlarm& alarm)
{
    const HWND hMain = GetMainFrameHwnd();
    CWnd* pMain = hMain ? CWnd::FromHandle(hMain) : nullptr;
    CTradePlanAlarmDlg dialog(pMain);
    dialog.m_nKind = nKind;
    dialog.SetAlarm(plan, alarm);
    if (pMain)
        dialog.ShowMask(pMain);
    dialog.DoModal();
    // The page is looked up after the modal loop, so the message goes to the one current at that
    // moment. It is sent however the dialog ended, and posting does not wait for the page to
    // handle it.
    if (HWND hPage = TradePlanAlarmCurrentPage())
        ::PostMessage(hPage, CTradePlanDlg::kMsgShowMarks, 0, dialog.m_bHidePlan);
}
