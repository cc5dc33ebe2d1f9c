/*
 * Edits the alarm settings of one security: price levels above and below, change, turnover and two
 * indicator switches. SetGoods must run before the dialog opens, as it loads the alarm and the
 * price that OnInitDialog shows. Each edit of a price level recalculates its distance label and a
 * validity flag; OnOK checks the texts, then these flags, and only then lets Save build a new
 * alarm from the controls. The alarm as loaded is kept aside, so that Save reports a success only
 * when something changed.
 */
#include "watchlist/dialogs/DlgAlarmSetting.h"

#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/goods/GoodsTable.h"
#include "ui/dialogs/DlgTxt.h"
#include "ui/dialogs/MessageBox.h"

#include <cstdlib>
#include <iterator>

namespace
{
// Colour of a distance label whose level lies on the wrong side of the price.
constexpr COLORREF kAlarmWrongSide = RGB(255, 0, 0);
// A fraction, multiplied by 100 for the labels: 0.25%.
constexpr double kAlarmProposalStep = 0.0025;
const char kAlarmUpFormat[] = "元（即比现价上涨超过%.02f%%）";
const char kAlarmDownFormat[] = "元（即比现价下跌超过%.02f%%）";

// The statics drawn by the skin, besides the two distance labels.
const int kAlarmStaticIds[] = {
    CDlgAlarmSetting::IDC_NAME,           CDlgAlarmSetting::IDC_CODE,
    CDlgAlarmSetting::IDC_PRICE_LABEL,    CDlgAlarmSetting::IDC_PRICE,
    CDlgAlarmSetting::IDC_GROUP_PRICE,    CDlgAlarmSetting::IDC_CHANGE_LABEL,
    CDlgAlarmSetting::IDC_TURNOVER_LABEL, CDlgAlarmSetting::IDC_GROUP_SPECIAL,
};
// FindBadLevelText reads no level unless one of these is ticked, and the clear button unticks them
// all.
const int kAlarmCheckIds[] = {
    CDlgAlarmSetting::IDC_CHECK_CHANGE, CDlgAlarmSetting::IDC_CHECK_UP,
    CDlgAlarmSetting::IDC_CHECK_DOWN,   CDlgAlarmSetting::IDC_CHECK_TURNOVER,
    CDlgAlarmSetting::IDC_CHECK_MACD,   CDlgAlarmSetting::IDC_CHECK_KDJ,
};
// FindBadLevelText pairs these by position with its list of switches; keep both in the same order.
const int kAlarmEditIds[] = {
    CDlgAlarmSetting::IDC_EDIT_CHANGE,
    CDlgAlarmSetting::IDC_EDIT_UP,
    CDlgAlarmSetting::IDC_EDIT_DOWN,
    CDlgAlarmSetting::IDC_EDIT_TURNOVER,
};

// Null for an id of 0, a missing table or an unknown security.
CGoods* FindAlarmSettingGoods(DWORD dwGoodsID)
{
    CGoodsTable* pTable = GetGoodsTable();
    return (pTable && dwGoodsID != 0) ? pTable->GetGoods(dwGoodsID, FALSE) : nullptr;
}

// Nothing but digits and ".": what the edits let be typed.
bool IsAlarmLevelTyping(const CString& strText)
{
    // An empty text passes here; IsAlarmLevelNumber is the stricter test that wants a digit.
    for (int i = 0; i < strText.GetLength(); ++i)
    {
        const char c = strText[i];
        if ((c < '0' || c > '9') && c != '.')
            return false;
    }
    return true;
}

// A number atof reads whole: digits with at most one ".", and at least one digit.
bool IsAlarmLevelNumber(const CString& strText)
{
    if (!IsAlarmLevelTyping(strText))
        return false;
    // "12.5" and ".5" pass; "1.2.3" and "." do not, though atof would quietly read them as 1.2 and
    // 0.
    int nDots = 0;
    int nDigits = 0;
    for (int i = 0; i < strText.GetLength(); ++i)
        (strText[i] == '.' ? nDots : nDigits) += 1;
    return nDots <= 1 && nDigits > 0;
}
} // namespace

CDlgAlarmSetting::CDlgAlarmSetting(CWnd* pParent) : CDialogExt(IDD, pParent) {}

// Gives the levels the decimals in which the security's price is shown: 1.5 becomes "1.500" or
// "1.50".
CString CDlgAlarmSetting::FormatLevel(DWORD dwGoodsID, double dValue)
{
    CString strText;
    strText.Format(IsThreeDecimalPrice(dwGoodsID) ? "%.3f" : "%.2f", dValue);
    return strText;
}

void CDlgAlarmSetting::SetGoods(DWORD dwGoodsID)
{
    CGoods* pGoods = FindAlarmSettingGoods(dwGoodsID);
    // For an unknown security the dialog keeps what it held before.
    if (pGoods == nullptr)
        return;
    m_alarm = CZXGAlarm();
    m_alarm.m_dwGoodsID = dwGoodsID;
    GetAlarm(m_alarm, TRUE);
    // Set again, so that the id holds whatever the lookup did to the record it was given.
    m_alarm.m_dwGoodsID = dwGoodsID;
    m_strName = pGoods->GetName();
    m_strCode = pGoods->GetCode();
    const INT64 nPrice = pGoods->GetValue(4);
    // The price is held in thousandths, 12.34 as 12340. A value that is not positive becomes 0,
    // which switches the distance calculation off.
    m_dwPrice = nPrice > 0 ? static_cast<DWORD>(nPrice) : 0;
    // The state Save compares with to decide whether anything changed.
    m_loaded = m_alarm;
}

BOOL CDlgAlarmSetting::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    ModifyStyle(0, WS_CLIPCHILDREN | WS_CLIPSIBLINGS);
    // The controls exist only after the base call above. Ids and wrappers go by index, so
    // m_statics needs an element for each id in the list.
    for (size_t i = 0; i < std::size(kAlarmStaticIds); ++i)
        m_statics[i].SubclassDlgItem(kAlarmStaticIds[i], this);
    m_labelUp.SubclassDlgItem(IDC_UP_LABEL, this);
    m_labelDown.SubclassDlgItem(IDC_DOWN_LABEL, this);
    LoadSkin();

    // Built from whole numbers and cut, not rounded: 12345 shows as "12.345" with three decimals
    // and as "12.34" with two.
    if (IsThreeDecimalPrice(m_alarm.m_dwGoodsID))
        m_strPriceText.Format("%d.%03d", static_cast<int>(m_dwPrice / 1000),
                              static_cast<int>(m_dwPrice % 1000));
    else
        m_strPriceText.Format("%d.%02d", static_cast<int>(m_dwPrice / 1000),
                              static_cast<int>(m_dwPrice % 1000 / 10));

    if (HICON hIcon = ::LoadIcon(AfxGetResourceHandle(), MAKEINTRESOURCE(IDI_ALARM_MARK)))
    {
        SetIcon(hIcon, TRUE);
        SetIcon(hIcon, FALSE);
    }
    FillControls(FALSE);
    return TRUE;
}

CString CDlgAlarmSetting::EditText(int nID) const
{
    CString strText;
    GetDlgItemText(nID, strText);
    return strText;
}

// Writes the alarm into the controls or, with bClear, empties them. Clearing touches only the
// controls: the stored alarm stays until OK is pressed.
void CDlgAlarmSetting::FillControls(BOOL bClear)
{
    SetDlgItemText(IDC_NAME, m_strName);
    SetDlgItemText(IDC_CODE, m_strCode);
    SetDlgItemText(IDC_PRICE, m_strPriceText);
    if (bClear)
    {
        for (int nID : kAlarmCheckIds)
            CheckDlgButton(nID, BST_UNCHECKED);
        for (int nID : kAlarmEditIds)
            SetDlgItemText(nID, "");
        return;
    }
    const DWORD dwGoodsID = m_alarm.m_dwGoodsID;
    CString strText;
    CheckDlgButton(IDC_CHECK_CHANGE, m_alarm.m_bChange ? BST_CHECKED : BST_UNCHECKED);
    strText.Format("%.02f", m_alarm.m_fChange);
    SetDlgItemText(IDC_EDIT_CHANGE, strText);
    CheckDlgButton(IDC_CHECK_UP, m_alarm.m_bPriceUp ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(IDC_EDIT_UP, FormatLevel(dwGoodsID, m_alarm.m_fPriceUp));
    CheckDlgButton(IDC_CHECK_DOWN, m_alarm.m_bPriceDown ? BST_CHECKED : BST_UNCHECKED);
    SetDlgItemText(IDC_EDIT_DOWN, FormatLevel(dwGoodsID, m_alarm.m_fPriceDown));
    // A level not in use is proposed a quarter of a percent away from the price.
    const double dPrice = m_dwPrice / 1000.0;
    // Overwrites the level written above, but leaves the box unticked. At a price of 20.00 the
    // proposals are 20.05 above and 19.95 below.
    if (!m_alarm.m_bPriceUp)
    {
        CString strLabel;
        strLabel.Format(kAlarmUpFormat, kAlarmProposalStep * 100);
        m_labelUp.SetWindowText(strLabel);
        SetDlgItemText(IDC_EDIT_UP, FormatLevel(dwGoodsID, dPrice * (1 + kAlarmProposalStep)));
    }
    if (!m_alarm.m_bPriceDown)
    {
        CString strLabel;
        strLabel.Format(kAlarmDownFormat, kAlarmProposalStep * 100);
        m_labelDown.SetWindowText(strLabel);
        SetDlgItemText(IDC_EDIT_DOWN, FormatLevel(dwGoodsID, dPrice * (1 - kAlarmProposalStep)));
    }
    CheckDlgButton(IDC_CHECK_TURNOVER, m_alarm.m_bTurnover ? BST_CHECKED : BST_UNCHECKED);
    strText.Format("%.02f", m_alarm.m_fTurnover);
    SetDlgItemText(IDC_EDIT_TURNOVER, strText);
    CheckDlgButton(IDC_CHECK_MACD, m_alarm.m_bMACD ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(IDC_CHECK_KDJ, m_alarm.m_bKDJ ? BST_CHECKED : BST_UNCHECKED);
    // The labels follow the levels now shown, whether or not setting the text told the dialog.
    OnUpLevelChanged();
    OnDownLevelChanged();
}

void CDlgAlarmSetting::ShowDistance(CStaticExt& label, const char* pszFormat, double dPercent,
                                    BOOL bValid)
{
    // The level lies so far above the price that the distance means nothing: left as it was.
    const double dPriceText = std::atof(m_strPriceText);
    // The label may not be attached yet, and without a positive price there is no distance to
    // show.
    if (!::IsWindow(label.GetSafeHwnd()) || dPriceText <= 0)
        return;
    CString strLabel;
    strLabel.Format(pszFormat, dPercent);
    label.SetOverrideTextColor(bValid ? 0 : kAlarmWrongSide);
    label.SetWindowText(strLabel);
    label.Invalidate();
    // Painted at once, so the label keeps up with the typing.
    label.UpdateWindow();
}

// Turns the typed level into a distance above the price and notes whether it lies on the right
// side. At a price of 10.00 (m_dwPrice 10000) a level of 11 gives 10% and is valid; 9 gives -10%,
// is invalid and turns the label red.
void CDlgAlarmSetting::OnUpLevelChanged()
{
    const CString strText = EditText(IDC_EDIT_UP);
    // Unreadable text or an unknown price leaves flag and label as they were.
    if (!IsAlarmLevelTyping(strText) || m_dwPrice == 0)
        return;
    const double dValue = std::atof(strText);
    double dPercent = (dValue * 1000 / m_dwPrice - 1) * 100;
    // Exactly -100 means a level of 0, as from an emptied edit; it is let through, so that the
    // label does not turn red while the user retypes.
    m_bUpValid = (dPercent < 0 && dPercent != -100) ? FALSE : TRUE;
    const double dPriceText = std::atof(m_strPriceText);
    // The flag is already set, only the label is left alone. The price text can read 0 although
    // m_dwPrice is not 0: 5 thousandths show as "0.00" with two decimals, and the test comes
    // before the division.
    if (dPriceText <= 0 || dValue / dPriceText > 1000)
        return;
    // An emptied edit (a level of 0) reads as the whole price away.
    if (dPercent == -100)
        dPercent = 100;
    ShowDistance(m_labelUp, kAlarmUpFormat, dPercent, m_bUpValid);
}

// The mirror of the upper level: at a price of 10.00 a level of 9 gives 10% and is valid, 11 gives
// -10% and is not. An emptied edit needs no special case, since a level of 0 gives 100 by itself.
void CDlgAlarmSetting::OnDownLevelChanged()
{
    const CString strText = EditText(IDC_EDIT_DOWN);
    if (!IsAlarmLevelTyping(strText) || m_dwPrice == 0)
        return;
    const double dValue = std::atof(strText);
    const double dPercent = (1 - dValue * 1000 / m_dwPrice) * 100;
    m_bDownValid = dPercent < 0 ? FALSE : TRUE;
    const double dPriceText = std::atof(m_strPriceText);
    if (dPriceText <= 0 || dValue / dPriceText > 1000)
        return;
    ShowDistance(m_labelDown, kAlarmDownFormat, dPercent, m_bDownValid);
}

BOOL CDlgAlarmSetting::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT nID = LOWORD(wParam);
    const UINT nCode = HIWORD(wParam);
    if (nCode == EN_CHANGE && nID == IDC_EDIT_UP)
    {
        OnUpLevelChanged();
        return TRUE;
    }
    if (nCode == EN_CHANGE && nID == IDC_EDIT_DOWN)
    {
        OnDownLevelChanged();
        return TRUE;
    }
    if (nCode == BN_CLICKED && nID == IDC_CLEAR)
    {
        // Drawing is held back while the many controls change. Switching it on again repaints
        // nothing by itself, hence the explicit redraw of the dialog and its children.
        SetRedraw(FALSE);
        FillControls(TRUE);
        SetRedraw(TRUE);
        RedrawWindow(nullptr, nullptr,
                     RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        return TRUE;
    }
    return CDialogExt::OnCommand(wParam, lParam);
}

BOOL CDlgAlarmSetting::PreTranslateMessage(MSG* pMsg)
{
    // Space would tick the focused box or press the focused button behind the user's back.
    if ((pMsg->message == WM_KEYDOWN || pMsg->message == WM_CHAR) && pMsg->wParam == VK_SPACE)
        return TRUE;
    if (pMsg->message == WM_CHAR)
    {
        // The filter applies only while one of the level edits has the focus. It judges single
        // characters, so "1.2.3" can still be typed, and text inserted by the edit's paste menu
        // does not come this way; FindBadLevelText therefore checks the whole text on OK.
        const HWND hFocus = ::GetFocus();
        bool bLevelEdit = false;
        for (int nID : kAlarmEditIds)
            bLevelEdit = bLevelEdit || (hFocus != nullptr && hFocus == ::GetDlgItem(m_hWnd, nID));
        const WPARAM c = pMsg->wParam;
        if (bLevelEdit && !((c >= '0' && c <= '9') || c == '.' || c == VK_BACK))
            return TRUE;
    }
    return CDialogExt::PreTranslateMessage(pMsg);
}

// True when a level cannot be taken, with the offending text in strText.
BOOL CDlgAlarmSetting::FindBadLevelText(CString& strText) const
{
    BOOL bAnyOn = FALSE;
    for (int nID : kAlarmCheckIds)
        bAnyOn = bAnyOn || IsDlgButtonChecked(nID) == BST_CHECKED;
    // With every switch off no level is read.
    if (!bAnyOn)
        return FALSE;
    // Same order as kAlarmEditIds: the switch at an index belongs to the edit at that index.
    const int kSwitchOfEdit[] = {IDC_CHECK_CHANGE, IDC_CHECK_UP, IDC_CHECK_DOWN,
                                 IDC_CHECK_TURNOVER};
    for (size_t i = 0; i < std::size(kAlarmEditIds); ++i)
    {
        const CString strEdit = EditText(kAlarmEditIds[i]);
        // An empty edit reads as 0: harmless beside a switch that is off, a level of nothing
        // beside one that is on.
        if (strEdit.IsEmpty() && IsDlgButtonChecked(kSwitchOfEdit[i]) != BST_CHECKED)
            continue;
        // Text that is there has to be a number even beside an unticked switch, because Save reads
        // all four edits as soon as one switch is on.
        if (!IsAlarmLevelNumber(strEdit))
        {
            strText = strEdit;
            return TRUE;
        }
    }
    return FALSE;
}

void CDlgAlarmSetting::Refuse(const CString& strText)
{
    // Remembered as well as shown; OnOK empties it once the input passes.
    m_strRefusal = strText;
    ShowDlgTxt("提示", strText, CDlgTxt::TYPE_OK);
}

void CDlgAlarmSetting::OnOK()
{
    CString strText;
    CString strBad;
    // Comes first, because the validity flags rest on atof, which reads malformed text only up to
    // the bad character. Each refusal returns before the base call, so the dialog stays open with
    // the input intact.
    if (FindBadLevelText(strBad))
    {
        strText.Format("您输入的预期金额[%s]有非法字符，请确认！", strBad.GetString());
        Refuse(strText);
        return;
    }
    // The flag counts only beside a ticked switch: a level on the wrong side does not matter while
    // it is not in use.
    if (!m_bUpValid && IsDlgButtonChecked(IDC_CHECK_UP) == BST_CHECKED)
    {
        strText.Format("请重新输入，需高于当前股价[%s]元！", m_strPriceText.GetString());
        Refuse(strText);
        return;
    }
    if (!m_bDownValid && IsDlgButtonChecked(IDC_CHECK_DOWN) == BST_CHECKED)
    {
        strText.Format("请重新输入，需低于当前股价[%s]元！", m_strPriceText.GetString());
        Refuse(strText);
        return;
    }
    m_strRefusal.Empty();
    Save();
    CDialogExt::OnOK();
}

void CDlgAlarmSetting::Save()
{
    const DWORD dwGoodsID = m_alarm.m_dwGoodsID;
    if (FindAlarmSettingGoods(dwGoodsID) == nullptr)
        return;
    // Starts from a fresh record, so nothing of the loaded alarm survives that the controls do not
    // show.
    m_alarm = CZXGAlarm();
    m_alarm.m_dwGoodsID = dwGoodsID;
    m_alarm.m_bChange = IsDlgButtonChecked(IDC_CHECK_CHANGE) == BST_CHECKED;
    m_alarm.m_bPriceUp = IsDlgButtonChecked(IDC_CHECK_UP) == BST_CHECKED;
    m_alarm.m_bPriceDown = IsDlgButtonChecked(IDC_CHECK_DOWN) == BST_CHECKED;
    m_alarm.m_bTurnover = IsDlgButtonChecked(IDC_CHECK_TURNOVER) == BST_CHECKED;
    m_alarm.m_bMACD = IsDlgButtonChecked(IDC_CHECK_MACD) == BST_CHECKED;
    m_alarm.m_bKDJ = IsDlgButtonChecked(IDC_CHECK_KDJ) == BST_CHECKED;
    // With every switch off the levels keep the record's initial values and the edits, perhaps
    // empty, are not read.
    if (m_alarm.HasAnySwitch())
    {
        m_alarm.m_fChange = static_cast<float>(std::atof(EditText(IDC_EDIT_CHANGE)));
        m_alarm.m_fPriceUp = static_cast<float>(std::atof(EditText(IDC_EDIT_UP)));
        m_alarm.m_fPriceDown = static_cast<float>(std::atof(EditText(IDC_EDIT_DOWN)));
        m_alarm.m_fTurnover = static_cast<float>(std::atof(EditText(IDC_EDIT_TURNOVER)));
    }
    // Blocks have no alarms: say so rather than close as if it were kept.
    if (dwGoodsID / 10000 == 200)
    {
        CMessageBox::GetInstance()->Popup("提示", "板块不能设置预警，预警未保存。");
        return;
    }
    SetAlarm(m_alarm);
    // Read back into a new record, so that the message rests on what is stored and not on what was
    // asked for. An alarm that is found and differs from the loaded one is reported as set; when
    // none is found, a difference from the loaded one is reported as a deletion. Pressing OK
    // without a change shows no message.
    CZXGAlarm now;
    now.m_dwGoodsID = dwGoodsID;
    if (GetAlarm(now, TRUE))
    {
        if (!IsSameAlarm(now, m_loaded))
            CMessageBox::GetInstance()->Popup("提示", "设置自选股预警成功。");
    }
    else if (!IsSameAlarm(m_alarm, m_loaded))
        CMessageBox::GetInstance()->Popup("提示", "删除自选股预警成功。");
}
