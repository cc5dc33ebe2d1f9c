/*
 * Draws up a trade plan for one goods, and shows a stored plan that can be cancelled. The goods id
 * has to be set first, since the proposal, ranges and checks come from that goods' day bars. A
 * proposal or a corrected box rewrites the draft in CTradePlanManager and posts a message to the
 * owner page; UpdateFromDraftPlan brings a changed draft back into the boxes. Confirming checks
 * the values, drops the draft and gives the plan to the plan and alarm managers. m_shown mirrors
 * the plan, so prices, period and date can be read before the window exists.
 */
#include "trade/dialogs/TradePlanDlg.h"

#include "core/base/SystemInfo.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/series/DayData.h"
#include "platform/wqframe/Page.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/pages/ChartSurface.h"
#include "trade/TradePlanAlarm.h"
#include "trade/dialogs/TradePlanAlarmDlg.h"
#include "ui/dialogs/DlgTxt.h"
#include "ui/draw/SkinImage.h"
#include "ui/xml/ButtonUI.h"

#include <cstdlib>

namespace
{

// Splits a yyyymmdd number, so 20240315 gives 2024, 3 and 15. It tests ranges only, not the length
// of the month; 0, the value of an unset date, fails on the year.
bool TradePlanDlgIsCalendarDate(int nDate)
{
    const int y = nDate / 10000;
    const int m = nDate / 100 % 100;
    const int d = nDate % 100;
    return y >= 1900 && m >= 1 && m <= 12 && d >= 1 && d <= 31;
}

// Null for goods id 0 or while there is no goods table, so callers test one pointer for both
// cases.
CGoods* TradePlanDlgGoods(int nGoodsId)
{
    CGoodsTable* pTable = GetGoodsTable();
    return (pTable && nGoodsId != 0) ? pTable->GetGoods(static_cast<DWORD>(nGoodsId), FALSE)
                                     : nullptr;
}

COLORREF TradePlanDlgColour(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

CFont* TradePlanDlgFont(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppFont(pszKey);
}

// An image object that holds no picture is returned as null too, so the drawing code can use the
// size of what it gets without a further test.
CImage* TradePlanDlgImage(const char* pszKey)
{
    CImage* pImage = CResourceManager::getInstance()->GetAppImage(pszKey);
    return pImage && !pImage->IsNull() ? pImage : nullptr;
}

// The goods' day series (ex-rights mode 2) as the charts keep it, held while in use.
class TradePlanDays
{
public:
    // An unknown goods, or data that is not a CNewDayData, leaves m_pDays null; Count is then 0
    // and Find gives -1.
    explicit TradePlanDays(int nGoodsId)
    {
        if (CGoods* pGoods = TradePlanDlgGoods(nGoodsId))
            m_pDays = dynamic_cast<CNewDayData*>(pGoods->GetData(4, 1, 2, 1));
    }
    // Gives back the reference taken by the constructor. Anything read through Bar must be copied
    // out before this object goes, as FindDayBar and GetLastDayBar do.
    ~TradePlanDays()
    {
        if (m_pDays)
            m_pDays->Release();
    }
    // A copy would release the same series a second time, so copying is ruled out.
    TradePlanDays(const TradePlanDays&) = delete;
    TradePlanDays& operator=(const TradePlanDays&) = delete;
    int Count() const { return m_pDays ? static_cast<int>(m_pDays->m_arrFDay.GetSize()) : 0; }
    // No check here: i must lie within 0 and Count() - 1, which also rules out a missing series.
    const CFDay& Bar(int i) const { return m_pDays->m_arrFDay[i]; }
    // Exact match on the day, scanned from the oldest index up; a day without trading gives -1,
    // not its neighbour.
    int Find(int nDate) const
    {
        for (int i = 0; i < Count(); ++i)
            if (static_cast<int>(Bar(i).m_dwTime) == nDate)
                return i;
        return -1;
    }

private:
    CNewDayData* m_pDays = nullptr;
};

// Ties a result code of CheckPlan to the message OnConfirm shows and to the control that gets the
// focus afterwards.
struct TradePlanCheckText
{
    int nCode;
    const char* pszText;
    int nFocus;
};

// The codes must stay in step with the numbers set in CheckPlan, and the limits named in the texts
// with the factors tested there: twice the start price for code 9, 0.8 of it for code 10.
const TradePlanCheckText kTradePlanCheckTexts[] = {
    {1, "买入价超出该天价格区间", CTradePlanDlg::IDC_START},
    {2, "止盈价小于起始价", CTradePlanDlg::IDC_TAKE_PROFIT},
    {3, "止损价大于起始价", CTradePlanDlg::IDC_STOP_LOSS},
    {4, "选择日期为非交易日", CTradePlanDlg::IDC_DATE},
    {5, "请输入合理持股周期（2～120个交易日）", CTradePlanDlg::IDC_PERIOD},
    {6, "请输入起始价格", CTradePlanDlg::IDC_START},
    {7, "请输入止盈价", CTradePlanDlg::IDC_TAKE_PROFIT},
    {8, "请输入止损价", CTradePlanDlg::IDC_STOP_LOSS},
    {9, "止盈价超过最大止盈百分比（100%）", CTradePlanDlg::IDC_TAKE_PROFIT},
    {10, "止损价超过最大止损百分比（-20%）", CTradePlanDlg::IDC_STOP_LOSS},
    {11, "最小持股周期需要大于当前日期", CTradePlanDlg::IDC_PERIOD},
};

// The statics the skin draws, with the colour key of those that have their own.
struct TradePlanStaticLook
{
    // Looked up by control id in ApplyControlLooks; a null colour key leaves the static with the
    // colour it already has.
    int nID;
    const char* pszColour;
};
const TradePlanStaticLook kTradePlanStatics[] = {
    {CTradePlanDlg::IDC_NAME, nullptr},
    {CTradePlanDlg::IDC_CODE, nullptr},
    {CTradePlanDlg::IDC_INTRO, "title"},
    {610, nullptr},
    {CTradePlanDlg::IDC_DAY_RANGE, nullptr},
    {611, "red"},
    {612, nullptr},
    {613, nullptr},
    {CTradePlanDlg::IDC_TAKE_PROFIT_PCT, "rise"},
    {614, nullptr},
    {CTradePlanDlg::IDC_STOP_LOSS_PCT, "fall"},
    {615, "red"},
    {616, nullptr},
    {617, nullptr},
    {618, "grey"},
    {619, "grey"},
    {620, "red"},
    {621, "title"},
    {622, "title"},
};

// The windowless return button of the intro picture (client pixels).
const RECT kTradePlanReturnRect = {126, 363, 201, 385};
// Layout in pixels: the title's left edge in the caption band, then the gap to the main window's
// right edge and the drop below the owner page's top, both used by ResetNewPlan.
constexpr int kTradePlanTitleX = 30;
constexpr int kTradePlanRightMargin = 18;
constexpr int kTradePlanTopOffset = 95;

} // namespace

// One shared set of callbacks to the watchlist. Either may be empty, so OnConfirm tests each
// before calling it.
TradePlanWatchlistLinks& GetTradePlanWatchlistLinks()
{
    static TradePlanWatchlistLinks s_links;
    return s_links;
}

// ---- CTradePlanDlg --------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTradePlanDlg, CDialogExt)
ON_CONTROL(EN_KILLFOCUS, CTradePlanDlg::IDC_START, OnStartKillFocus)
ON_CONTROL(EN_KILLFOCUS, CTradePlanDlg::IDC_TAKE_PROFIT, OnTakeProfitKillFocus)
ON_CONTROL(EN_KILLFOCUS, CTradePlanDlg::IDC_STOP_LOSS, OnStopLossKillFocus)
ON_CONTROL(EN_KILLFOCUS, CTradePlanDlg::IDC_PERIOD, OnPeriodKillFocus)
ON_CONTROL(EN_SETFOCUS, CTradePlanDlg::IDC_NOTE, OnNoteSetFocus)
ON_CONTROL(EN_KILLFOCUS, CTradePlanDlg::IDC_NOTE, OnNoteKillFocus)
ON_NOTIFY(DTN_DATETIMECHANGE, CTradePlanDlg::IDC_DATE, OnDateChange)
ON_BN_CLICKED(CTradePlanDlg::IDC_CONFIRM, OnConfirm)
ON_BN_CLICKED(CTradePlanDlg::IDC_CLOSE, OnCloseButton)
ON_CONTROL(STN_CLICKED, CTradePlanDlg::IDC_INTRO, OnIntro)
ON_WM_PAINT()
ON_WM_DRAWITEM()
ON_WM_CTLCOLOR()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CTradePlanDlg::CTradePlanDlg() : CDialogExt(IDD, nullptr) {}

// Defined here, where ButtonUI.h is included, because destroying the owned return button needs the
// complete CButtonUI type.
CTradePlanDlg::~CTradePlanDlg() = default;

// One dialog object for the whole process, made on the first call. Its window is created
// separately, so m_shown and the goods id can be set before there is one and outlive it.
CTradePlanDlg* CTradePlanDlg::GetInstance()
{
    static CTradePlanDlg s_dialog;
    return &s_dialog;
}

// Reads the dialog's own style bit, so a hidden parent does not make the answer FALSE, as it would
// with IsWindowVisible.
BOOL CTradePlanDlg::IsShownWindow() const
{
    return HasWindow() && (GetStyle() & WS_VISIBLE) != 0;
}

BOOL CTradePlanDlg::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    // With WS_CLIPCHILDREN the dialog's own painting leaves out the area of its visible children.
    // That is why OnDrawItem has to draw the caption band under the close button itself.
    ModifyStyle(0, WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    // Only ids found in the template are subclassed, and m_statics is filled without gaps. An
    // index in it therefore need not match the row in kTradePlanStatics, and ApplyControlLooks
    // goes by control id.
    m_nStatics = 0;
    for (const TradePlanStaticLook& look : kTradePlanStatics)
        if (::GetDlgItem(m_hWnd, look.nID) != nullptr)
            m_statics[m_nStatics++].SubclassDlgItem(look.nID, this);
    m_date.SubclassDlgItem(IDC_DATE, this);
    m_date.SetFormat("yyyy-MM-dd");
    LoadSkin();
    ApplyControlLooks();

    // This button has no window of its own: OnPaint draws it and the three mouse handlers feed it,
    // all only while the intro is shown. It starts hidden, and its click leads back to the fields.
    m_pReturn = std::make_unique<CButtonUI>(this);
    m_pReturn->SetAttribute("background_image", "chart_ind_extdlg_btn");
    m_pReturn->SetAttribute("text", "返回");
    m_pReturn->SetAttribute("text_mode", "center");
    for (const char* pszFont :
         {"text_font", "text_font_hover", "text_font_selected", "text_font_disable"})
        m_pReturn->SetAttribute(pszFont, "smalltext");
    m_pReturn->OnSkinChanged();
    m_pReturn->SetTextColor(RGB(8, 8, 8));
    m_pReturn->SetPos(kTradePlanReturnRect);
    m_pReturn->SetClickHandler([this](CButtonUI*) { ShowIntro(FALSE); });
    m_pReturn->SetVisible(false);

    CRect rcWindow;
    GetWindowRect(&rcWindow);
    // The system owns the region once it is set, so the handle is not deleted here. FALSE skips a
    // redraw.
    SetWindowRgn(::CreateRoundRectRgn(0, 0, rcWindow.Width() + 1, rcWindow.Height() + 1, 5, 5),
                 FALSE);

    // The fields show what was set before the window existed.
    if (CGoods* pGoods = TradePlanDlgGoods(m_nGoodsId))
    {
        SetDlgItemText(IDC_NAME, pGoods->GetName());
        SetDlgItemText(IDC_CODE, pGoods->GetCode());
    }
    ShowNoteCue(TRUE);
    return TRUE;
}

// Run at creation and again on each new plan, after LoadSkin in both cases, so fonts and colours
// are fetched anew from the resource manager.
void CTradePlanDlg::ApplyControlLooks()
{
    for (int i = 0; i < m_nStatics; ++i)
    {
        const int nID = m_statics[i].GetDlgCtrlID();
        m_statics[i].SetTextFont(
            TradePlanDlgFont(nID == IDC_INTRO ? "smalltextline" : "smalltextb"));
        for (const TradePlanStaticLook& look : kTradePlanStatics)
            if (look.nID == nID && look.pszColour)
                m_statics[i].SetOverrideTextColor(TradePlanDlgColour(look.pszColour));
    }
}

// The button was built on this window and goes with it. The dialog object lives on, and a later
// OnInitDialog makes a new one.
void CTradePlanDlg::OnDestroy()
{
    m_pReturn.reset();
    CDialogExt::OnDestroy();
}

// The same id changes nothing, so values already entered survive. A new id clears the mirrored
// plan, because its prices belong to the former goods.
void CTradePlanDlg::SetGoodsId(int nGoodsId)
{
    if (nGoodsId == m_nGoodsId)
        return;
    m_nGoodsId = nGoodsId;
    m_shown.Reset();
    CGoods* pGoods = TradePlanDlgGoods(nGoodsId);
    if (pGoods && HasWindow())
    {
        SetDlgItemText(IDC_NAME, pGoods->GetName());
        SetDlgItemText(IDC_CODE, pGoods->GetCode());
    }
}

// The temporary holds the series just for this expression and releases it at once.
BOOL CTradePlanDlg::HasDaySeries() const
{
    return TradePlanDays(m_nGoodsId).Count() > 0;
}

// Copies the bar out, so it stays usable after the series is released. When the day has no bar,
// nIndex is -1 and bar is left untouched, but nCount is still set.
BOOL CTradePlanDlg::FindDayBar(int nDate, CFDay& bar, int& nIndex, int& nCount) const
{
    TradePlanDays days(m_nGoodsId);
    nCount = days.Count();
    nIndex = days.Find(nDate);
    if (nIndex < 0)
        return FALSE;
    bar = days.Bar(nIndex);
    return TRUE;
}

// Besides the last bar it gives the date at which the last kMaxPeriod bars begin. With 300 bars
// and a maximum of 120 that is index 180; a shorter series starts at index 0.
BOOL CTradePlanDlg::GetLastDayBar(CFDay& bar, int& nFirstOfLast120) const
{
    TradePlanDays days(m_nGoodsId);
    const int nCount = days.Count();
    if (nCount <= 0)
        return FALSE;
    bar = days.Bar(nCount - 1);
    nFirstOfLast120 = static_cast<int>(days.Bar(std::max(0, nCount - kMaxPeriod)).m_dwTime);
    return TRUE;
}

// ---- Fields ---------------------------------------------------------------------------------

double CTradePlanDlg::ReadPrice(int nID) const
{
    // While the window exists its text counts, not m_shown. atof gives 0 for an empty box, which
    // the callers treat as no price.
    if (HasWindow())
    {
        CString strText;
        GetDlgItemText(nID, strText);
        return std::atof(strText);
    }
    switch (nID)
    {
    case IDC_START:
        return m_shown.m_dStartPrice;
    case IDC_TAKE_PROFIT:
        return m_shown.m_dTakeProfit;
    case IDC_STOP_LOSS:
        return m_shown.m_dStopLoss;
    default:
        return 0;
    }
}

// Without a window only the period has a stored value; other ids give 0.
int CTradePlanDlg::ReadInt(int nID) const
{
    if (HasWindow())
    {
        CString strText;
        GetDlgItemText(nID, strText);
        return std::atoi(strText);
    }
    return nID == IDC_PERIOD ? m_shown.m_nPeriod : 0;
}

// Stores the exact value in m_shown first and then writes the rounded text. With the window up,
// ReadPrice returns the rounded one: at two decimals 12.036 is shown and read back as 12.04. A
// price of 0 or less empties the box.
void CTradePlanDlg::WritePrice(int nID, double dPrice)
{
    switch (nID)
    {
    case IDC_START:
        m_shown.m_dStartPrice = dPrice;
        break;
    case IDC_TAKE_PROFIT:
        m_shown.m_dTakeProfit = dPrice;
        break;
    case IDC_STOP_LOSS:
        m_shown.m_dStopLoss = dPrice;
        break;
    default:
        break;
    }
    if (!HasWindow())
        return;
    CString strText;
    if (dPrice > 0)
        strText.Format(CTradePlanData::GetPriceFormat(m_nGoodsId), dPrice);
    SetDlgItemText(nID, strText);
}

// Signed change against the start price: from 10, a price of 12 gives 20.00% and 9.5 gives -5.00%.
// A start of 0 or less empties the text and avoids the division.
void CTradePlanDlg::WritePercent(int nID, double dPrice, double dStart)
{
    if (!HasWindow())
        return;
    CString strText;
    if (dStart > 0)
        strText.Format("%.2f%%", (dPrice - dStart) / dStart * 100);
    SetDlgItemText(nID, strText);
}

// A null bar stands for a day without trading and puts a notice where the low and high would be.
void CTradePlanDlg::WriteDayRange(const CFDay* pBar)
{
    if (!HasWindow())
        return;
    if (pBar == nullptr)
    {
        SetDlgItemText(IDC_DAY_RANGE, "该日无交易");
        return;
    }
    const CString strFormat = CTradePlanData::GetPriceFormat(m_nGoodsId);
    CString strLow, strHigh, strText;
    strLow.Format(strFormat, pBar->m_dLow);
    strHigh.Format(strFormat, pBar->m_dHigh);
    strText.Format("(%s-%s)", strLow.GetString(), strHigh.GetString());
    SetDlgItemText(IDC_DAY_RANGE, strText);
}

// Gives yyyymmdd. A picker without a valid date gives 0, which UpdateDraft and CheckPlan take as
// no date.
int CTradePlanDlg::ReadDate() const
{
    if (!HasWindow())
        return m_shown.m_nStartDate;
    SYSTEMTIME st{};
    if (m_date.GetTime(&st) != GDT_VALID)
        return 0;
    return st.wYear * 10000 + st.wMonth * 100 + st.wDay;
}

void CTradePlanDlg::WriteDate(int nDate)
{
    m_shown.m_nStartDate = nDate;
    if (!HasWindow())
        return;
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(nDate / 10000);
    st.wMonth = static_cast<WORD>(nDate / 100 % 100);
    st.wDay = static_cast<WORD>(nDate % 100);
    m_date.SetTime(&st);
}

// The grey cue is real text in the box, so it has to be kept out of the note. Both the flag and
// the text are compared, which covers a box whose text equals the cue while the flag is off.
CString CTradePlanDlg::ReadNote() const
{
    if (!HasWindow() || m_bNoteCue)
        return CString();
    CString strNote;
    GetDlgItemText(IDC_NOTE, strNote);
    return strNote == kNoteCue ? CString() : strNote;
}

// The flag is set before the text, because OnCtlColor picks grey or black by it when the box
// repaints.
void CTradePlanDlg::ShowNoteCue(BOOL bShow)
{
    m_bNoteCue = bShow;
    if (HasWindow())
    {
        SetDlgItemText(IDC_NOTE, bShow ? kNoteCue : "");
        if (CWnd* pNote = GetDlgItem(IDC_NOTE))
            pNote->Invalidate();
    }
}

HBRUSH CTradePlanDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    HBRUSH hBrush = CDialogExt::OnCtlColor(pDC, pWnd, nCtlColor);
    if (pWnd && pWnd->GetDlgCtrlID() == IDC_NOTE)
        pDC->SetTextColor(m_bNoteCue ? RGB(153, 153, 153) : RGB(0, 0, 0));
    return hBrush;
}

// Clears the cue so that typing starts in an empty box. OnNoteKillFocus brings it back only if the
// box is left empty, so a typed note is never replaced.
void CTradePlanDlg::OnNoteSetFocus()
{
    if (m_bNoteCue)
        ShowNoteCue(FALSE);
}

void CTradePlanDlg::OnNoteKillFocus()
{
    CString strNote;
    GetDlgItemText(IDC_NOTE, strNote);
    if (strNote.IsEmpty())
        ShowNoteCue(TRUE);
}

// ---- The plan proposed and followed ---------------------------------------------------------

void CTradePlanDlg::ResetNewPlan()
{
    CSystemInfo& info = CSystemInfo::GetInstance();
    // Starting a plan turns this flag on and saves it, whether or not the goods has a day series.
    info.m_bShowTradePlan = 1;
    info.SaveChartFlags();
    CFDay last;
    int nFirstDate = 0;
    if (GetLastDayBar(last, nFirstDate))
    {
        WriteDayRange(&last);
        // Proposes the last close as start price, 20% above it as take-profit and 5% below as
        // stop-loss. A close of 10 gives 12 and 9.5, well inside the limits of CheckPlan.
        FillNewPlan(static_cast<int>(last.m_dwTime), last.m_dClose, last.m_dClose * 1.2,
                    last.m_dClose * 0.95);
        // The picker is confined to the last kMaxPeriod bars. FillNewPlan has already set it to
        // the last day, which lies inside that range.
        if (HasWindow() && TradePlanDlgIsCalendarDate(nFirstDate))
        {
            const int nLast = static_cast<int>(last.m_dwTime);
            const CTime first(nFirstDate / 10000, nFirstDate / 100 % 100, nFirstDate % 100, 0, 0,
                              0);
            const CTime end(nLast / 10000, nLast / 100 % 100, nLast % 100, 0, 0, 0);
            m_date.SetRange(&first, &end);
        }
        m_shown.m_strNote.Empty();
        if (HasWindow())
            ShowNoteCue(TRUE);
    }
    // Up to here the plan exists as data only, which is enough without a window; the rest is skin,
    // placement and showing.
    if (!HasWindow())
        return;
    LoadSkin();
    ApplyControlLooks();
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    // Stands in when there is no main window: its right edge makes the horizontal sum below come
    // out near 0 instead of off the screen.
    CRect rcMain(0, 0, rcWindow.Width() + kTradePlanRightMargin, 0);
    if (HWND hMain = CWnd::SafeHwnd(AfxGetMainWnd()))
        ::GetWindowRect(hMain, &rcMain);
    // The height follows the owner page when it has a window, else the main window.
    CRect rcOwner(rcMain);
    if (m_pOwnerPage && ::IsWindow(m_pOwnerPage->GetSafeHwnd()))
        m_pOwnerPage->GetWindowRect(&rcOwner);
    CRect rcClient;
    GetClientRect(&rcClient);
    // Placed against the main window's right edge: with that edge at 1900 and a client width of
    // 220, the left side is 1900 - 220 - 18 = 1662.
    SetWindowPos(nullptr, rcMain.right - rcClient.Width() - kTradePlanRightMargin,
                 rcOwner.top + kTradePlanTopOffset, rcClient.Width(), rcClient.Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(SW_SHOW);
    ShowIntro(FALSE);
    Invalidate();
}

void CTradePlanDlg::FillNewPlan(int nDate, double dStart, double dTakeProfit, double dStopLoss)
{
    // The bars give calendar dates; anything else is no plan.
    if (!TradePlanDlgIsCalendarDate(nDate))
        return;
    WriteDate(nDate);
    WritePrice(IDC_START, dStart);
    WritePrice(IDC_TAKE_PROFIT, dTakeProfit);
    WritePrice(IDC_STOP_LOSS, dStopLoss);
    // A percentage is written only when the price lies on its proper side of the start price.
    if (dTakeProfit > 0 && dStart < dTakeProfit)
        WritePercent(IDC_TAKE_PROFIT_PCT, dTakeProfit, dStart);
    if (dStopLoss > 0 && dStart > dStopLoss)
        WritePercent(IDC_STOP_LOSS_PCT, dStopLoss, dStart);
    if (HasWindow())
        SetDlgItemText(IDC_PERIOD, "20");
    // The draft carries no note; the text is read from the box only on confirming. The period of
    // 20 here must match the one written to the box above.
    CTradePlanData plan;
    plan.SetValues(m_nGoodsId, "", "", 1, dStart, dTakeProfit, dStopLoss, nDate, 20);
    m_shown = plan;
    // The draft has to be stored before the message is posted, as the page handles it later and on
    // its own.
    CTradePlanManager::GetInstance()->SetDraftPlan(plan);
    PostToOwner(kMsgShowMarks, 1, 0);
}

// Takes the draft over into the fields. With bApply the prices are also adjusted, stored back as
// the draft and announced to the page; without it only the display and m_shown change.
void CTradePlanDlg::UpdateFromDraftPlan(BOOL bApply)
{
    // Recorded before the checks below, so it is set even when the draft is refused.
    m_nLastApply = bApply ? 1 : 0;
    if (m_bIntroShown)
        ShowIntro(FALSE);
    CTradePlanManager* pManager = CTradePlanManager::GetInstance();
    CTradePlanData plan = pManager->GetDraftPlan();
    // A draft of another goods, or one without a usable date, must not overwrite these fields.
    if (m_nGoodsId == 0 || plan.m_nGoodsId != m_nGoodsId ||
        !TradePlanDlgIsCalendarDate(plan.m_nStartDate))
        return;
    WriteDate(plan.m_nStartDate);
    CFDay bar;
    int nIndex = -1, nCount = 0;
    const BOOL bBar = FindDayBar(plan.m_nStartDate, bar, nIndex, nCount);
    double p = plan.m_dStartPrice;
    if (bBar)
    {
        WriteDayRange(&bar);
        // A start price outside the day's range is replaced by the close. When applying, the
        // middle of the range wins in either case: low 9 and high 11 give 10.
        if (p < bar.m_dLow || p > bar.m_dHigh)
            p = bar.m_dClose;
        if (bApply)
            p = (bar.m_dLow + bar.m_dHigh) / 2;
    }
    else
        WriteDayRange(nullptr);
    double tp = plan.m_dTakeProfit;
    double sl = plan.m_dStopLoss;
    if (bApply)
    {
        // Keeps the targets at a distance from the new start price. For p = 10, a take-profit of
        // 10.1 is too near (10 >= 9.898) and becomes 12, while one of 25 is cut to 20; a stop-loss
        // of 9.9 becomes 9.5 and one of 7 is raised to 8.
        if (p >= tp * 0.98)
            tp = p * 1.2;
        else if (tp >= p * 2)
            tp = p * 2;
        if (p <= sl * 1.02)
            sl = p * 0.95;
        else if (sl <= p * 0.8)
            sl = p * 0.8;
    }
    plan.SetValues(plan.m_nGoodsId, plan.m_strPt, plan.m_strNote, plan.m_bActive, p, tp, sl,
                   plan.m_nStartDate, plan.m_nPeriod);
    WritePrice(IDC_START, p);
    WritePrice(IDC_TAKE_PROFIT, tp);
    WritePrice(IDC_STOP_LOSS, sl);
    WritePercent(IDC_TAKE_PROFIT_PCT, tp, p);
    WritePercent(IDC_STOP_LOSS_PCT, sl, p);
    if (HasWindow())
        SetDlgItemInt(IDC_PERIOD, static_cast<UINT>(plan.m_nPeriod), FALSE);
    m_shown = plan;
    if (bApply)
    {
        pManager->SetDraftPlan(plan);
        PostToOwner(kMsgRefreshMarks, 1, 0);
    }
}

// Posted, not sent, so the caller finishes before the page reacts. Without a live owner window the
// message is dropped.
void CTradePlanDlg::PostToOwner(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    if (m_pOwnerPage && ::IsWindow(m_pOwnerPage->GetSafeHwnd()))
        ::PostMessage(m_pOwnerPage->GetSafeHwnd(), nMsg, wParam, lParam);
}

// ---- Corrections when a box is left ---------------------------------------------------------

void CTradePlanDlg::OnStartKillFocus()
{
    double p = ReadPrice(IDC_START);
    const double tp = ReadPrice(IDC_TAKE_PROFIT);
    const double sl = ReadPrice(IDC_STOP_LOSS);
    // The start price gives way to the two targets here: with a stop-loss of 9.5 and a take-profit
    // of 12 it is held between 9.69 and 11.76. The stop-loss side is tested first.
    if (p <= sl * 1.02)
        p = sl * 1.02;
    else if (p >= tp * 0.98)
        p = tp * 0.98;
    WritePrice(IDC_START, p);
    UpdateDraft();
}

void CTradePlanDlg::OnTakeProfitKillFocus()
{
    const double p = ReadPrice(IDC_START);
    double tp = ReadPrice(IDC_TAKE_PROFIT);
    // Here the start price stays and the take-profit moves: not above the start becomes 1.2 times
    // it, more than double is cut to double. From 10, 9 becomes 12 and 25 becomes 20.
    if (tp <= p)
        tp = p * 1.2;
    else if (tp > p * 2)
        tp = p * 2;
    WritePrice(IDC_TAKE_PROFIT, tp);
    if (p > 0)
        WritePercent(IDC_TAKE_PROFIT_PCT, tp, p);
    UpdateDraft();
}

void CTradePlanDlg::OnStopLossKillFocus()
{
    const double p = ReadPrice(IDC_START);
    double sl = ReadPrice(IDC_STOP_LOSS);
    // Mirror of the take-profit rule: at or above the start price it becomes 0.95 of it, under 0.8
    // it is raised to 0.8. From 10, 11 becomes 9.5 and 7 becomes 8.
    if (sl >= p)
        sl = p * 0.95;
    else if (sl < p * 0.8)
        sl = p * 0.8;
    WritePrice(IDC_STOP_LOSS, sl);
    if (p > 0 && sl > 0)
        WritePercent(IDC_STOP_LOSS_PCT, sl, p);
    UpdateDraft();
}

void CTradePlanDlg::OnPeriodKillFocus()
{
    CFDay bar;
    int nIndex = -1, nCount = 0;
    const int nDate = ReadDate();
    const BOOL bSeries = HasDaySeries();
    // With a series but no bar on the chosen day nothing can be counted, so the period and the
    // draft stay as they are.
    if (bSeries && !FindDayBar(nDate, bar, nIndex, nCount))
        return;
    // The bars after the chosen day: the period must reach past the last one.
    const int d = bSeries ? nCount - nIndex - 1 : 0;
    int nPeriod = ReadInt(IDC_PERIOD);
    // d + 2 is the smallest period CheckPlan accepts. With 100 bars and the chosen day at index
    // 95, d is 4 and the minimum 6; CheckPlan refuses 5 and less with code 11.
    if (nPeriod < d + 2)
        nPeriod = d + 2;
    else if (nPeriod > kMaxPeriod)
        nPeriod = kMaxPeriod;
    SetDlgItemInt(IDC_PERIOD, static_cast<UINT>(nPeriod), FALSE);
    UpdateDraft();
}

void CTradePlanDlg::OnDateChange(NMHDR*, LRESULT* pResult)
{
    if (pResult)
        *pResult = 0;
    const int nDate = ReadDate();
    CFDay bar;
    int nIndex = -1, nCount = 0;
    // A day without trading only changes the range text; the period and the stored draft are kept.
    if (!FindDayBar(nDate, bar, nIndex, nCount))
    {
        WriteDayRange(nullptr);
        return;
    }
    WriteDayRange(&bar);
    // The draft still holds the former start day at this point, and the shift of the period is
    // measured from it. UpdateDraft must therefore come last, since it overwrites that day.
    const CTradePlanData& draft = CTradePlanManager::GetInstance()->GetDraftPlan();
    IChartSurface* pChart =
        m_pOwnerPage ? dynamic_cast<IChartSurface*>(m_pOwnerPage->GetBlockByName("main_kline"))
                     : nullptr;
    if (draft.m_nGoodsId == m_nGoodsId && m_nGoodsId != 0 && pChart)
    {
        // The end day stays where it was.
        int nPeriod = ReadInt(IDC_PERIOD) +
                      pChart->FindBarByTime(static_cast<MINUTEKEY>(draft.m_nStartDate)) -
                      pChart->FindBarByTime(static_cast<MINUTEKEY>(nDate));
        // Moving the start from chart bar 50 back to bar 47 turns a period of 20 into 23. The
        // limits win over the fixed end day when the result falls outside them.
        nPeriod = std::clamp<int>(nPeriod, kMinPeriod, kMaxPeriod);
        SetDlgItemInt(IDC_PERIOD, static_cast<UINT>(nPeriod), FALSE);
    }
    UpdateDraft();
}

void CTradePlanDlg::UpdateDraft()
{
    // Without a focused control that has an id, or with the focus on the close button, neither the
    // draft nor the page's marks are touched.
    CWnd* pFocus = CWnd::GetFocus();
    if (pFocus == nullptr || pFocus->GetDlgCtrlID() <= 0 || pFocus->GetDlgCtrlID() == IDC_CLOSE)
        return;
    CTradePlanManager* pManager = CTradePlanManager::GetInstance();
    const int nDate = ReadDate();
    const double p = ReadPrice(IDC_START);
    const double tp = ReadPrice(IDC_TAKE_PROFIT);
    const double sl = ReadPrice(IDC_STOP_LOSS);
    const int nPeriod = ReadInt(IDC_PERIOD);
    if (nDate != 0 && p > 0 && tp > 0 && sl > 0 && nPeriod >= kMinPeriod)
    {
        CFDay bar;
        int nIndex = -1, nCount = 0;
        // A complete plan on a day without a bar neither replaces nor clears the draft. Missing
        // values do clear it, in the else branch below.
        if (FindDayBar(nDate, bar, nIndex, nCount))
        {
            CTradePlanData plan;
            plan.SetValues(m_nGoodsId, "", "", 1, p, tp, sl, nDate, nPeriod);
            m_shown = plan;
            pManager->SetDraftPlan(plan);
        }
    }
    else
        pManager->ClearDraftPlan();
    PostToOwner(kMsgRefreshMarks, 1, 0);
}

// ---- Typing ---------------------------------------------------------------------------------

BOOL CTradePlanDlg::PreTranslateMessage(MSG* pMsg)
{
    // Swallows the Alt key itself, so it does not reach the dialog's default handling.
    if ((pMsg->message == WM_SYSKEYDOWN || pMsg->message == WM_SYSKEYUP) && pMsg->wParam == VK_MENU)
        return TRUE;
    // Only characters going to direct children of this dialog are filtered. Returning TRUE eats
    // the character: price boxes take digits, the dot and backspace.
    if (pMsg->message == WM_CHAR && HasWindow() && ::GetParent(pMsg->hwnd) == m_hWnd)
    {
        const int nID = ::GetDlgCtrlID(pMsg->hwnd);
        const auto ch = static_cast<UINT>(pMsg->wParam);
        const bool bDotOrBack = ch == '.' || ch == VK_BACK;
        if (nID == IDC_START || nID == IDC_TAKE_PROFIT || nID == IDC_STOP_LOSS)
        {
            if (!bDotOrBack && (ch < '0' || ch > '9'))
                return TRUE;
        }
        else if (nID == IDC_NOTE && !bDotOrBack)
        {
            // The box's bytes: a Chinese character counts two.
            CString strNote;
            GetDlgItemText(IDC_NOTE, strNote);
            if (strNote.GetLength() >= kMaxNoteBytes)
                return TRUE;
        }
    }
    return CDialogExt::PreTranslateMessage(pMsg);
}

// ---- Confirm, close, intro ------------------------------------------------------------------

int CTradePlanDlg::CheckPlan(int nDate, int nPeriod, double dStart, double dTakeProfit,
                             double dStopLoss)
{
    // -1 means there is nothing to check; it has no row in the message table.
    if (m_nGoodsId == 0 || nDate == 0)
        return -1;
    // Later tests overwrite earlier codes, so the order is a ranking: a missing price outranks a
    // bad period, which outranks what the day bar shows. With several missing prices the stop-loss
    // is named.
    int nCode = 0;
    BOOL bValid = FALSE;
    const BOOL bSeries = HasDaySeries();
    if (bSeries)
    {
        CFDay bar;
        int nIndex = -1, nCount = 0;
        if (!FindDayBar(nDate, bar, nIndex, nCount))
        {
            WriteDayRange(nullptr);
            nCode = 4;
        }
        else
        {
            // Equal prices count as valid here: take-profit and stop-loss may both sit on the
            // start price.
            bValid = bar.m_dLow <= dStart && dStart <= bar.m_dHigh && dTakeProfit >= dStart &&
                     dStopLoss <= dStart && dStopLoss > 0;
            if (dStart < bar.m_dLow || dStart > bar.m_dHigh)
                nCode = 1;
            // Guards the two divisions below.
            if (dStart > 0)
            {
                if (dTakeProfit > 0 && dTakeProfit < dStart)
                    nCode = 2;
                // The 0.0005 allows for prices rounded to the display format. From 10, a
                // take-profit of 20 passes, while 20.01 gives 2.001 - 0.0005 = 2.0005 and code 9.
                if (dTakeProfit / dStart - 0.0005 > 2)
                    nCode = 9;
                if (dStopLoss > 0 && dStopLoss > dStart)
                    nCode = 3;
                // The same slack downwards: from 10, 8 passes, while 7.99 gives 0.7995 and code
                // 10.
                if (dStopLoss / dStart + 0.0005 < 0.8)
                    nCode = 10;
            }
            // The period has to reach beyond the last known bar. nCount - nIndex counts the bars
            // from the chosen day on, itself included, so it must be larger than that.
            if (nPeriod != 0 && nPeriod <= nCount - nIndex)
                nCode = 11;
        }
    }
    if (nPeriod < kMinPeriod || nPeriod > kMaxPeriod)
        nCode = 5;
    if (dStart <= 0)
        nCode = 6;
    if (dTakeProfit <= 0)
        nCode = 7;
    if (dStopLoss <= 0)
        nCode = 8;
    if (nCode != 0)
        return nCode;
    // Without a day series no price could be compared with a bar, so even tidy values do not give
    // 0.
    return bSeries && bValid ? 0 : -1;
}

void CTradePlanDlg::OnConfirm()
{
    const int nDate = ReadDate();
    const double p = ReadPrice(IDC_START);
    const double tp = ReadPrice(IDC_TAKE_PROFIT);
    const double sl = ReadPrice(IDC_STOP_LOSS);
    const int nPeriod = ReadInt(IDC_PERIOD);
    const CString strNote = ReadNote();
    // Only 0 lets the plan through; with another code the dialog stays open and the draft is
    // untouched.
    const int nCode = CheckPlan(nDate, nPeriod, p, tp, sl);
    if (nCode != 0)
    {
        const char* pszText = "";
        int nFocus = 0;
        for (const TradePlanCheckText& text : kTradePlanCheckTexts)
            if (text.nCode == nCode)
            {
                pszText = text.pszText;
                nFocus = text.nFocus;
            }
        ShowDlgTxt("", pszText, CDlgTxt::TYPE_OK);
        if (nFocus != 0 && HasWindow())
            if (CWnd* pBox = GetDlgItem(nFocus))
                pBox->SetFocus();
        return;
    }
    const auto dwGoods = static_cast<DWORD>(m_nGoodsId);
    const TradePlanWatchlistLinks& links = GetTradePlanWatchlistLinks();
    // Adds the goods to the watchlist unless it is known to be there. Without a contains callback
    // it is added without asking.
    if (links.add && !(links.contains && links.contains(dwGoods)))
        links.add(dwGoods);
    CTradePlanData plan;
    plan.SetValues(m_nGoodsId, "", strNote, 1, p, tp, sl, nDate, nPeriod);
    CTradePlanManager* pManager = CTradePlanManager::GetInstance();
    // The draft ends here and the same plan goes to both managers, the store and the alarms.
    // OnCancelPlan of the other dialog has to undo both.
    pManager->ClearDraftPlan();
    pManager->AddPlan(plan);
    CTradePlanAlarmManager::GetInstance()->AddPlan(plan);
    m_shown = plan;
    // wParam 0 marks the end of editing, against 1 for a fresh proposal; lParam carries the hide
    // check, read while the window still exists.
    PostToOwner(kMsgShowMarks, 0, IsDlgButtonChecked(IDC_HIDE_AFTER) == BST_CHECKED ? 1 : 0);
    // Hidden, not destroyed: the window and its controls are used again for the next plan.
    ShowWindow(SW_HIDE);
}

// Drops the draft without a question; OnCloseButton is the path that asks first. Plans already
// stored are not touched.
void CTradePlanDlg::CancelPlan()
{
    CTradePlanManager::GetInstance()->ClearDraftPlan();
    PostToOwner(kMsgShowMarks, 0, 0);
    if (HasWindow())
        ShowWindow(SW_HIDE);
}

void CTradePlanDlg::OnCloseButton()
{
    if (ShowDlgTxt("", "确定取消制定交易计划？", CDlgTxt::TYPE_OK_CANCEL) == IDOK)
        CancelPlan();
}

void CTradePlanDlg::OnOK()
{
    // Enter belongs to the boxes (the note takes new lines); the plan is added by its button.
}

void CTradePlanDlg::OnCancel()
{
    // Escape does not throw the plan away: the close button asks first.
}

void CTradePlanDlg::OnIntro()
{
    ShowIntro(TRUE);
}

// Switches between the fields and the intro picture. Every direct child but the close button is
// hidden for the intro, so the dialog can still be closed from it. The flag is kept even without a
// window.
void CTradePlanDlg::ShowIntro(BOOL bShow)
{
    m_bIntroShown = bShow;
    if (!HasWindow())
        return;
    for (HWND hChild = ::GetWindow(m_hWnd, GW_CHILD); hChild != nullptr;
         hChild = ::GetWindow(hChild, GW_HWNDNEXT))
        if (::GetDlgCtrlID(hChild) != IDC_CLOSE)
            ::ShowWindow(hChild, bShow ? SW_HIDE : SW_SHOW);
    if (m_pReturn)
        m_pReturn->SetVisible(bShow != FALSE);
    Invalidate();
}

// ---- Painting and the mouse -----------------------------------------------------------------

void CTradePlanDlg::DrawBackground(CDC* pDC)
{
    CDialogExt::DrawBackground(pDC);
    CRect rcClient;
    GetClientRect(&rcClient);
    // Height of the caption band when the skin has no caption picture. With one, the picture holds
    // two bands on top of each other and the upper half is used.
    int nBand = 26;
    if (CImage* pCaption = TradePlanDlgImage("window_framecaption"))
    {
        nBand = pCaption->GetHeight() / 2;
        DrawSkinImage(CRect(0, 0, pCaption->GetWidth(), nBand), SKINIMAGE_STRETCH, pCaption,
                      CRect(0, 0, rcClient.Width(), nBand), pDC);
    }
    if (CImage* pLine = TradePlanDlgImage("window_line"))
        DrawSkinImage(CRect(0, 0, pLine->GetWidth(), pLine->GetHeight()), SKINIMAGE_STRETCH, pLine,
                      CRect(0, nBand, rcClient.Width(), nBand + pLine->GetHeight()), pDC);
    CFont* pOld = pDC->SelectObject(TradePlanDlgFont("smalltextb"));
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(TradePlanDlgColour("window_caption_text"));
    CRect rcTitle(kTradePlanTitleX, 0, rcClient.Width(), nBand);
    pDC->DrawText("交易计划", &rcTitle, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    // The font is shared through the resource manager, so it must not stay selected in the DC.
    if (pOld)
        pDC->SelectObject(pOld);
}

void CTradePlanDlg::OnPaint()
{
    CPaintDC dc(this);
    if (!m_bIntroShown)
        return;
    if (CImage* pTip = TradePlanDlgImage("chart_tradeplan_tip"))
        DrawImageBuffered(pTip, &dc, 5, 44);
    if (m_pReturn)
        m_pReturn->Paint(&dc);
}

void CTradePlanDlg::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    // Only the close button is drawn here; other owner-drawn controls go to the base class.
    if (nIDCtl != IDC_CLOSE || lpDrawItemStruct == nullptr)
    {
        CDialogExt::OnDrawItem(nIDCtl, lpDrawItemStruct);
        return;
    }
    CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
    const CRect rcItem(lpDrawItemStruct->rcItem);
    // The caption band under the button first: its up picture is see-through.
    CRect rcButton;
    ::GetWindowRect(lpDrawItemStruct->hwndItem, &rcButton);
    ScreenToClient(&rcButton);
    CRect rcClient;
    GetClientRect(&rcClient);
    if (CImage* pCaption = TradePlanDlgImage("window_framecaption"))
    {
        const int nBand = pCaption->GetHeight() / 2;
        // The DC starts at the button's corner, not the dialog's, so the band is shifted back by
        // the button's position. For a button at x = 200 in a client width of 220 it runs from
        // -200 to 20.
        DrawSkinImage(CRect(0, 0, pCaption->GetWidth(), nBand), SKINIMAGE_STRETCH, pCaption,
                      CRect(-rcButton.left, -rcButton.top, rcClient.Width() - rcButton.left,
                            nBand - rcButton.top),
                      pDC);
    }
    if (CImage* pClose = TradePlanDlgImage("window_close"))
    {
        // The picture holds four states on top of each other; the first is used at rest and the
        // third while pressed.
        const int nFrame = pClose->GetHeight() / 4;
        const int nState = (lpDrawItemStruct->itemState & ODS_SELECTED) ? 2 : 0;
        DrawSkinImage(CRect(0, nState * nFrame, pClose->GetWidth(), (nState + 1) * nFrame),
                      SKINIMAGE_STRETCH, pClose, rcItem, pDC);
    }
}

// The return button has no window, so the mouse has to be passed on by hand, here and in the two
// handlers below.
void CTradePlanDlg::OnMouseMove(UINT nFlags, CPoint point)
{
    if (m_bIntroShown && m_pReturn)
        m_pReturn->OnMouseMove(nFlags, point);
    CDialogExt::OnMouseMove(nFlags, point);
}

void CTradePlanDlg::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (m_bIntroShown && m_pReturn)
        m_pReturn->OnLButtonDown(nFlags, point);
    CDialogExt::OnLButtonDown(nFlags, point);
}

void CTradePlanDlg::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (m_bIntroShown && m_pReturn)
        m_pReturn->OnLButtonUp(nFlags, point);
    CDialogExt::OnLButtonUp(nFlags, point);
}

// ---- CTradePlanShowDlg ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTradePlanShowDlg, CDialogExt)
ON_BN_CLICKED(CTradePlanShowDlg::IDC_CANCEL_PLAN, OnCancelPlan)
END_MESSAGE_MAP()

CTradePlanShowDlg::CTradePlanShowDlg(CWnd* pParent) : CDialogExt(IDD, pParent) {}

// Has to be called before the dialog is run, as OnInitDialog fills the texts from m_plan. A plan
// without goods is ignored.
void CTradePlanShowDlg::SetPlan(const CTradePlanData& plan)
{
    if (plan.m_nGoodsId != 0)
        m_plan = plan;
}

BOOL CTradePlanShowDlg::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    ModifyStyle(0, WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    struct Look
    {
        int nID;
        const char* pszFont;
        const char* pszColour;
    };
    static const Look looks[] = {
        {662, "smalltextb", nullptr}, {663, nullptr, nullptr},     {664, nullptr, nullptr},
        {665, nullptr, nullptr},      {666, nullptr, nullptr},     {667, nullptr, nullptr},
        {668, nullptr, "title"},      {669, "smalltext", "title"}, {671, "smalltextb", "red"},
    };
    for (size_t i = 0; i < std::size(looks); ++i)
        m_statics[i].SubclassDlgItem(looks[i].nID, this);
    LoadSkin();
    for (size_t i = 0; i < std::size(looks); ++i)
    {
        if (looks[i].pszFont)
            m_statics[i].SetTextFont(TradePlanDlgFont(looks[i].pszFont));
        if (looks[i].pszColour)
            m_statics[i].SetOverrideTextColor(TradePlanDlgColour(looks[i].pszColour));
    }
    if (HICON hIcon = ::LoadIcon(nullptr, MAKEINTRESOURCE(636)))
    {
        SetIcon(hIcon, TRUE);
        SetIcon(hIcon, FALSE);
    }
    SetDlgItemText(IDC_NOTE, m_plan.m_strNote);
    CString strRange;
    strRange.Format("%s-%s 元", m_plan.GetStopLossText().GetString(),
                    m_plan.GetTakeProfitText().GetString());
    SetDlgItemText(IDC_RANGE, strRange);
    CString strPeriod;
    strPeriod.Format("从%d年%d月%d日起的%d个交易日", m_plan.m_nStartDate / 10000,
                     m_plan.m_nStartDate / 100 % 100, m_plan.m_nStartDate % 100, m_plan.m_nPeriod);
    SetDlgItemText(IDC_PERIOD, strPeriod);
    return TRUE;
}

// Asks through the result dialog in mode 0 and goes on only with IDOK. The plan is then taken from
// the store and, by goods id, from the alarms, before the parent is told to renew its marks.
void CTradePlanShowDlg::OnCancelPlan()
{
    CTradePlanResultDlg confirm(this);
    confirm.m_nMode = 0;
    if (confirm.DoModal() != IDOK)
        return;
    // The plan goes from the store; it is not ended.
    CTradePlanManager::GetInstance()->RemovePlan(m_plan);
    CTradePlanAlarmManager::GetInstance()->RemovePlan(m_plan.m_nGoodsId);
    if (m_pParentWnd && ::IsWindow(m_pParentWnd->GetSafeHwnd()))
        ::PostMessage(m_pParentWnd->GetSafeHwnd(), CTradePlanDlg::kMsgShowMarks, 0, 0);
    EndDialog(IDCANCEL);
}
