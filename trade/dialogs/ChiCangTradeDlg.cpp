/*
 * Holds the dialogs around a recorded trade: the entry form, the tips and the history grid. In the
 * form the stock is known beforehand or arrives through OnKeyboardPick, the price is filled in
 * from the goods data, and UpdateFee follows each edit. SaveTrade then checks the input, the
 * store's rules and the number of held stocks before the record goes to CDataUserTrade. The
 * history reads its rows from the same store and draws them through the grid's callbacks. Side 1
 * is a buy and 2 a sell, and the history's filter mask uses the same two values as bits.
 */
#include "trade/dialogs/ChiCangTradeDlg.h"

#include "core/base/SystemInfo.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/goods/GoodsTable.h"
#include "core/text/NumberFormat.h"
#include "platform/wqframe/Page.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/app/ShellMessages.h"
#include "shell/keyboard/InputResultListDlg.h"
#include "shell/keyboard/KeyBoardData.h"
#include "trade/DataUserTrade.h"
#include "trade/TradePlanAlarm.h"
#include "trade/TradePlanManager.h"
#include "ui/dialogs/DlgTxt.h"
#include "ui/draw/SkinImage.h"

#include <cstdlib>
#include <iterator>

namespace
{
// Stocks with a trade plan at most; a tip offers no plan beyond them.
constexpr size_t kChiCangMaxPlannedStocks = 12;
// With both limits reached the amount is 5,000,000,000, too much for a 32-bit int, so amounts are
// worked out in double.
constexpr int kChiCangMaxShares = 10000000;
constexpr double kChiCangMaxPrice = 500.0;
// Applied to the amount whatever the side: 1000 shares at 10.00 make 10000, and the fee is 15.
constexpr double kChiCangFeeRate = 1.5 / 1000;

// Gives null for id 0 and while there is no goods table; callers have to test the result.
CGoods* ChiCangGoods(DWORD dwGoodsID)
{
    CGoodsTable* pTable = GetGoodsTable();
    return (pTable && dwGoodsID != 0) ? pTable->GetGoods(dwGoodsID, FALSE) : nullptr;
}

COLORREF ChiCangColour(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

CFont* ChiCangFont(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppFont(pszKey);
}

void ChiCangTip(const char* pszText)
{
    ShowDlgTxt("提示", pszText, CDlgTxt::TYPE_OK);
}

CString ChiCangItemText(const CWnd* pWnd, int nID)
{
    CString strText;
    pWnd->GetDlgItemText(nID, strText);
    return strText;
}

const char* const kChiCangColumnTitles[CChiCangTradeHistory::kColumns] = {
    "股票名称", "代码", "成交日期", "买卖方向", "成交价", "成交量(股)", "成交金额", "交易费"};
} // namespace

// ---- Entry ---------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CChiCangTradeDlg, CDialogExt)
ON_MESSAGE(WM_PELVAR_KEYBOARDPICK, OnKeyboardPick)
ON_CONTROL(EN_CHANGE, CChiCangTradeDlg::IDC_PRICE, OnPriceOrSharesChanged)
ON_CONTROL(EN_CHANGE, CChiCangTradeDlg::IDC_SHARES, OnPriceOrSharesChanged)
ON_CONTROL(STN_CLICKED, CChiCangTradeDlg::IDC_DETAIL, OnClickDetail)
ON_WM_NCLBUTTONDOWN()
END_MESSAGE_MAP()

CChiCangTradeDlg::CChiCangTradeDlg(CWnd* pParent) : CDialogExt(IDD, pParent) {}

CChiCangTradeDlg::~CChiCangTradeDlg()
{
    // The data manager was given a raw pointer to this dialog, which must be withdrawn before the
    // object goes.
    CValueDataManager::GetInstance().RemoveCallback(this);
}

BOOL CChiCangTradeDlg::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    ModifyStyle(0, WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    for (size_t i = 0; i < std::size(kStaticIds); ++i)
        m_statics[i].SubclassDlgItem(kStaticIds[i], this);
    LoadSkin();

    // The dialog owns the keyboard data and hands the input box a plain pointer to it. The mode is
    // set before the box is created.
    if (!m_pKeyBoardData)
    {
        m_pKeyBoardData = std::make_unique<CKeyBoardData>();
        m_pKeyBoardData->m_nMode = CKeyBoardData::kModeAShares;
        m_inputBox.Create(this, m_pKeyBoardData.get(), this);
        m_pInputBack = CResourceManager::getInstance()->GetAppImage("viewcaptionbar_inputbk");
        m_inputBox.m_pBackImage = m_pInputBack;
        // The box takes its brush from the image, so this is left out when the image is missing or
        // empty.
        if (m_pInputBack && !m_pInputBack->IsNull())
            m_inputBox.UpdateBackBrush();
    }
    // The anchor control only marks the place: the box takes its top left corner and a fixed size
    // of 127 by 21.
    if (CWnd* pAnchor = GetDlgItem(IDC_ANCHOR))
    {
        CRect rcAnchor;
        pAnchor->GetWindowRect(&rcAnchor);
        ScreenToClient(&rcAnchor);
        m_inputBox.SetMargins(6, 4, 6, 4);
        m_inputBox.SetRect(
            CRect(rcAnchor.left, rcAnchor.top, rcAnchor.left + 127, rcAnchor.top + 21));
    }
    // Comes last, because it hides or focuses the edit of the input box made above.
    UpdateInfo();
    return TRUE;
}

CString CChiCangTradeDlg::PriceText(DWORD dwGoodsID) const
{
    CGoods* pGoods = ChiCangGoods(dwGoodsID);
    if (!pGoods)
        return CString();
    // Value 4 is preferred, and value 0 stands in while value 4 is still zero.
    INT64 nPrice = pGoods->GetValue(4);
    if (nPrice == 0)
        nPrice = pGoods->GetValue(0);
    // Market 4 is tested first, so its goods take mode 2 whatever IsThreeDecimalPrice would say of
    // them.
    const int nMode = GetGoodsMarket(dwGoodsID) == 4 ? 2 : (IsThreeDecimalPrice(dwGoodsID) ? 1 : 0);
    // The call fills the fraction before the integer part; the strings must not be swapped.
    CString strFraction, strInteger;
    SplitFixedPoint(nPrice, nMode, strFraction, strInteger);
    return strInteger + "." + strFraction;
}

void CChiCangTradeDlg::UpdateInfo()
{
    // Only type 2 is a sell here; anything else gets the texts of a buy.
    const bool bSell = m_nTradeType == 2;
    SetWindowText(bSell ? "卖出股票" : "买入股票");
    SetDlgItemText(IDC_DATE_LABEL, bSell ? "卖出日期" : "买入日期");
    for (size_t i = 0; i < std::size(kStaticIds); ++i)
    {
        if (kStaticIds[i] == IDC_DETAIL)
            m_statics[i].SetTextFont(ChiCangFont("smalltextline"));
        if (kStaticIds[i] == IDC_DETAIL || kStaticIds[i] == IDC_WARNING)
            m_statics[i].SetOverrideTextColor(ChiCangColour("red"));
    }
    if (CGoods* pGoods = ChiCangGoods(m_nGoodsID))
    {
        CString strGoods;
        // The last six digits of the id are the code, with its leading zeros kept: id 1000001
        // shows as 000001.
        strGoods.Format("%06d %s", static_cast<int>(m_nGoodsID % 1000000),
                        pGoods->GetName().GetString());
        SetDlgItemText(IDC_GOODS, strGoods);
        const CString strPrice = PriceText(m_nGoodsID);
        SetDlgItemText(IDC_CUR_PRICE, strPrice);
        // Setting the price edit raises EN_CHANGE, so the fee is worked out without a call here.
        SetDlgItemText(IDC_PRICE, strPrice);
        CChiCangData holding;
        // A sell starts with the whole holding as its number of shares; the user can lower it.
        if (bSell)
            if (CDataUserTrade* pTrades = CDataUserTrade::GetInstance();
                pTrades && pTrades->GetHolding(m_nGoodsID, holding))
            {
                CString strShares;
                strShares.Format("%d", holding.m_nShares);
                SetDlgItemText(IDC_SHARES, strShares);
            }
    }
    if (m_nGoodsID != 0)
    {
        if (::IsWindow(m_inputBox.m_edit.GetSafeHwnd()))
            m_inputBox.m_edit.ShowWindow(SW_HIDE);
    }
    else
    {
        // The code box takes the place of the goods text, which would paint over it.
        if (CWnd* pGoods = GetDlgItem(IDC_GOODS))
            pGoods->ShowWindow(SW_HIDE);
        // Posted, so the edit handles it only after OnInitDialog has returned TRUE and the dialog
        // manager has placed the focus itself.
        if (::IsWindow(m_inputBox.m_edit.GetSafeHwnd()))
            m_inputBox.m_edit.PostMessage(WM_SETFOCUS, 0, 0);
    }
    const int nDate = CSystemInfo::GetInstance().m_nCurDate;
    CString strDate;
    // The date is a decimal yyyymmdd number: 20240315 gives 2024, 3 and 15, shown as 2024-03-15.
    strDate.Format("%04d-%02d-%02d", nDate / 10000, nDate / 100 % 100, nDate % 100);
    SetDlgItemText(IDC_DATE, strDate);
}

// In the selling phase the warning and its detail link replace the price label and the current
// price, and the edits and the OK button are disabled. FALSE undoes all of it, which is needed
// because the next pick may be another stock.
void CChiCangTradeDlg::ShowSellPhase(BOOL bSellPhase)
{
    for (int nID : {static_cast<int>(IDC_SHARES), static_cast<int>(IDC_PRICE), IDOK})
        if (CWnd* pWnd = GetDlgItem(nID))
            pWnd->EnableWindow(!bSellPhase);
    for (int nID : {static_cast<int>(IDC_DETAIL), static_cast<int>(IDC_WARNING)})
        if (CWnd* pWnd = GetDlgItem(nID))
            pWnd->ShowWindow(bSellPhase ? SW_SHOW : SW_HIDE);
    for (int nID : {static_cast<int>(IDC_PRICE_LABEL), static_cast<int>(IDC_CUR_PRICE)})
        if (CWnd* pWnd = GetDlgItem(nID))
            pWnd->ShowWindow(bSellPhase ? SW_HIDE : SW_SHOW);
}

LRESULT CChiCangTradeDlg::OnKeyboardPick(WPARAM wParam, LPARAM)
{
    // The message hands over a heap object; taking it into a unique_ptr at once frees it on each
    // way out.
    std::unique_ptr<InputResult_t> pPick(reinterpret_cast<InputResult_t*>(wParam));
    if (!pPick)
        return 0;
    // The price of the stock picked before is no longer awaited, or its callback would stay
    // registered.
    if (pPick->dwGoodsID != m_nGoodsID && m_nGoodsID != 0)
        CValueDataManager::GetInstance().RemoveGoodsCallback(m_nGoodsID, this);
    m_nGoodsID = pPick->dwGoodsID;
    pPick.reset();

    if (CGoods* pGoods = ChiCangGoods(m_nGoodsID))
    {
        CString strText;
        strText.Format("%s %06d", pGoods->GetName().GetString(),
                       static_cast<int>(m_nGoodsID % 1000000));
        if (::IsWindow(m_inputBox.m_edit.GetSafeHwnd()))
        {
            // Cue and text get the same string; OnOK later asks IsCueShown whether the box holds
            // something typed.
            m_inputBox.m_edit.m_strCue = strText;
            m_inputBox.m_edit.SetInputText(strText);
        }
    }

    // A probe buy tells whether the stock is in its selling phase, where buys are refused.
    BOOL bSellPhase = FALSE;
    if (CDataUserTrade* pTrades = CDataUserTrade::GetInstance())
    {
        // The probe is only checked and never added, so the trades stay as they are. It is a buy
        // even when the dialog sells.
        CUserTradeData probe;
        probe.m_dwGoodsID = m_nGoodsID;
        probe.m_nDate = CSystemInfo::GetInstance().m_nCurDate;
        probe.m_nTnum = 0;
        probe.m_dPrice = 10.0;
        probe.m_bySide = 1;
        probe.m_nQuantity = 100;
        CString strMessage;
        // The phase is recognised by the wording of the refusal, so this string must stay equal to
        // the one CheckTrade gives. A refusal for another reason does not count as the selling
        // phase.
        bSellPhase = !pTrades->CheckTrade(probe, strMessage) && strMessage == "出货期间不允许买入";
    }
    ShowSellPhase(bSellPhase);
    // In the selling phase the price edit is disabled, so no price is awaited for it.
    if (!bSellPhase)
        CValueDataManager::GetInstance().AddCallback(m_nGoodsID, this);
    return 0;
}

void CChiCangTradeDlg::OnValueDataChanged(DWORD dwGoodsID)
{
    // Drops values of a stock picked earlier and values that arrive when the window is gone.
    if (dwGoodsID != m_nGoodsID || !ChiCangGoods(dwGoodsID) || !::IsWindow(GetSafeHwnd()))
        return;
    const CString strPrice = PriceText(dwGoodsID);
    SetDlgItemText(IDC_CUR_PRICE, strPrice);
    // A price being typed is not overwritten. The handle is compared besides the id, since a
    // control of another dialog may carry the same id.
    CWnd* pFocus = CWnd::GetFocus();
    const bool bTyping = pFocus && pFocus->GetDlgCtrlID() == IDC_PRICE &&
                         pFocus->GetSafeHwnd() == ::GetDlgItem(GetSafeHwnd(), IDC_PRICE);
    if (!bTyping)
        SetDlgItemText(IDC_PRICE, strPrice);
    // Filled once after a pick; from then on the price is the user's.
    CValueDataManager::GetInstance().RemoveGoodsCallback(dwGoodsID, this);
}

void CChiCangTradeDlg::OnPriceOrSharesChanged()
{
    // The clamps below set the edits again; their change must not clamp twice.
    if (m_bUpdatingFee)
        return;
    // SetDlgItemText raises EN_CHANGE before it returns, so the nested call arrives while the flag
    // is still set.
    m_bUpdatingFee = TRUE;
    UpdateFee();
    m_bUpdatingFee = FALSE;
}

void CChiCangTradeDlg::UpdateFee()
{
    // Empty or unreadable text counts as 0, which leads to the "--" below and not to an error
    // while the user is still typing.
    double dPrice = std::atof(ChiCangItemText(this, IDC_PRICE));
    // Read as a 64-bit number, so that an entry too long for an int still reaches the clamp:
    // 3000000000 becomes 10000000.
    long long nShares = std::atoll(ChiCangItemText(this, IDC_SHARES));
    if (nShares > kChiCangMaxShares)
    {
        nShares = kChiCangMaxShares;
        CString strShares;
        strShares.Format("%d", kChiCangMaxShares);
        // The edit is corrected before the tip opens, so the user sees the clamped number behind
        // it.
        SetDlgItemText(IDC_SHARES, strShares);
        ChiCangTip("股数最大不能超过1000万股。");
    }
    if (dPrice > kChiCangMaxPrice)
    {
        // The local value is clamped along with the edit, so the fee below fits what is shown.
        dPrice = kChiCangMaxPrice;
        CString strPrice;
        strPrice.Format("%.2f", kChiCangMaxPrice);
        SetDlgItemText(IDC_PRICE, strPrice);
        ChiCangTip("价格最大不能超过500元。");
    }
    CString strFee = "--";
    // 200 shares at 12.50 make 2500, and the fee shows as 3.750. Without both a price and shares
    // it stays "--".
    if (dPrice > 0.000001 && nShares > 0)
        strFee.Format("%.3f", dPrice * static_cast<double>(nShares) * kChiCangFeeRate);
    SetDlgItemText(IDC_FEE, strFee);
}

void CChiCangTradeDlg::OnOK()
{
    // Enter in the goods box with typed text takes the wizard's match, not the trade.
    CInputEdit& edit = m_inputBox.m_edit;
    if (::IsWindow(edit.GetSafeHwnd()) && edit.IsWindowVisible() && !edit.IsCueShown())
    {
        CString strTyped;
        edit.GetWindowText(strTyped);
        if (!strTyped.IsEmpty())
        {
            // The return below comes even without a result list, so Enter on a half-typed code
            // never saves a trade for the stock picked before.
            if (CInputResultListDlg* pList = edit.GetResultList())
                pList->PickCurrent();
            return;
        }
    }
    SaveTrade();
}

// Each refusal returns with the dialog open and the input kept. Only a stored trade reaches the
// base's OnOK, so a result of IDOK means that the record was written.
void CChiCangTradeDlg::SaveTrade()
{
    CDataUserTrade* pTrades = CDataUserTrade::GetInstance();
    if (!pTrades || m_nGoodsID == 0)
        return;
    const double dPrice = std::atof(ChiCangItemText(this, IDC_PRICE));
    // Written as a negation so that a NaN, which atof can return, is refused as well.
    if (!(dPrice > 0.000001))
    {
        ChiCangTip("请输入合理的价格。");
        return;
    }
    const int nShares = std::atoi(ChiCangItemText(this, IDC_SHARES));
    if (nShares <= 0)
    {
        ChiCangTip("请输入合理的股数。");
        return;
    }
    CUserTradeData trade;
    trade.m_dwGoodsID = m_nGoodsID;
    trade.m_nDate = CSystemInfo::GetInstance().m_nCurDate;
    trade.m_nTnum = 0;
    trade.m_dPrice = dPrice;
    trade.m_bySide = m_nTradeType;
    trade.m_nQuantity = nShares;
    CString strMessage;
    // The store's own rules come after the plain input checks, and its message is shown to the
    // user as it is.
    if (!pTrades->CheckTrade(trade, strMessage))
    {
        ChiCangTip(strMessage);
        return;
    }
    m_bBuyTrade = m_nTradeType == 1 ? 1 : 0;
    std::vector<CChiCangData> holdings;
    pTrades->GetHoldings(holdings);
    bool bNewStock = true;
    for (const CChiCangData& holding : holdings)
        if (holding.m_dwGoodsID == m_nGoodsID)
            bNewStock = false;
    // Only the buy of a stock not yet held raises the number of held stocks, so sells and further
    // buys of a held one pass even at the limit.
    if (m_nTradeType == 1 && bNewStock &&
        static_cast<int>(holdings.size()) >= kChiCangMaxHeldStocks)
    {
        CChiCangMaxTipDlg tip(this);
        tip.DoModal();
        return;
    }
    // A record the store could not write is no saved trade: say so and stay open.
    if (!pTrades->AddTrade(m_nGoodsID, trade))
    {
        ChiCangTip("交易记录保存失败，请稍后再试。");
        return;
    }
    CDialogExt::OnOK();
}

void CChiCangTradeDlg::OnClickDetail()
{
    CGoods* pGoods = ChiCangGoods(m_nGoodsID);
    if (!pGoods)
        return;
    CChiCangBuySellTipDlg tip(this);
    // Has to be set before DoModal, as the tip writes the name into its control in OnInitDialog.
    tip.SetStockName(pGoods->GetName());
    tip.DoModal();
}

void CChiCangTradeDlg::OnNcLButtonDown(UINT nHitTest, CPoint point)
{
    // A press on the title bar may start a move, which would leave an open result list standing at
    // the old place.
    if (::IsWindow(m_inputBox.m_edit.GetSafeHwnd()))
        m_inputBox.m_edit.CloseResultList();
    CDialogExt::OnNcLButtonDown(nHitTest, point);
}

void CChiCangTradeDlg::DrawBackground(CDC* pDC)
{
    CDialogExt::DrawBackground(pDC);
    DrawImageBuffered(CResourceManager::getInstance()->GetAppImage("window_splitter_long"), pDC, 0,
                      58);
    // The box's image is painted by the dialog, as it fills the frame around the edit. The edit's
    // own style bit is asked because IsWindowVisible also depends on the parent being shown.
    if (m_pInputBack && !m_pInputBack->IsNull() && ::IsWindow(m_inputBox.m_edit.GetSafeHwnd()) &&
        (m_inputBox.m_edit.GetStyle() & WS_VISIBLE) && !m_inputBox.m_rcFrame.IsRectEmpty())
        m_pInputBack->Draw(pDC->GetSafeHdc(), m_inputBox.m_rcFrame);
}

// ---- Tips ----------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CChiCangBuyTipDlg, CDialogExt)
ON_BN_CLICKED(CChiCangBuyTipDlg::IDC_MAKE_PLAN, OnMakePlan)
ON_BN_CLICKED(CChiCangBuyTipDlg::IDC_LATER, OnLater)
ON_WM_TIMER()
END_MESSAGE_MAP()

CChiCangBuyTipDlg::CChiCangBuyTipDlg(CWnd* pParent) : CDialogExt(IDD, pParent) {}

// Only ever turns the offer of a plan off: for a sell, for a stock that has an active plan, and
// when the plans are used up. It must run before DoModal, because OnInitDialog sizes the tip by
// m_bOffer.
void CChiCangBuyTipDlg::SetTradeInfo(int bBuy, DWORD dwGoodsID)
{
    m_nGoodsID = dwGoodsID;
    m_bBuy = bBuy;
    if (!bBuy)
    {
        m_bOffer = 0;
        return;
    }
    CTradePlanData plan;
    // With 11 plans the offer still stands and would make the twelfth; with 12 it is dropped.
    if (CTradePlanManager::GetInstance()->GetActivePlan(static_cast<int>(dwGoodsID), plan))
        m_bOffer = 0;
    else if (CTradePlanAlarmManager::GetInstance()->GetPlans().size() >= kChiCangMaxPlannedStocks)
        m_bOffer = 0;
}

BOOL CChiCangBuyTipDlg::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    ModifyStyle(0, WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    // The order fixes the slots: m_statics[1], which gets the bold font and the colour below, is
    // the result line.
    const int ids[] = {IDC_GOODS, IDC_RESULT, IDC_QUESTION};
    for (size_t i = 0; i < std::size(ids); ++i)
        m_statics[i].SubclassDlgItem(ids[i], this);
    LoadSkin();
    m_statics[1].SetTextFont(ChiCangFont("smalltextb"));
    if (CGoods* pGoods = ChiCangGoods(m_nGoodsID))
    {
        CString strGoods;
        strGoods.Format("%s %s", pGoods->GetName().GetString(), pGoods->GetCode().GetString());
        SetDlgItemText(IDC_GOODS, strGoods);
    }
    m_statics[1].SetOverrideTextColor(ChiCangColour(m_bBuy ? "chicang_buy" : "chicang_sell"));
    SetDlgItemText(IDC_RESULT, m_bBuy ? "买入成功！" : "卖出成功！");
    if (!m_bOffer)
    {
        // Without an offer the row of buttons at the bottom is cut off and the tip goes alone.
        CRect rcWindow, rcClient;
        GetWindowRect(&rcWindow);
        GetClientRect(&rcClient);
        // The window's size includes its frame, so the frame is measured and added again: a window
        // 200 high with a client area of 170 has 30 of frame and becomes 170 - 43 + 30 = 157 high.
        const int nFrameX = rcWindow.Width() - rcClient.Width();
        const int nFrameY = rcWindow.Height() - rcClient.Height();
        SetWindowPos(nullptr, 0, 0, rcClient.Width() + nFrameX, rcClient.Height() - 43 + nFrameY,
                     SWP_NOMOVE | SWP_NOZORDER);
        SetTimer(kCloseTimer, kCloseDelay, nullptr);
    }
    return TRUE;
}

void CChiCangBuyTipDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == kCloseTimer)
    {
        // Stopped first, so the timer cannot fire again while the tip closes.
        KillTimer(kCloseTimer);
        // EndDialog only marks the modal loop to end; the object is still alive for the base call
        // below.
        EndDialog(IDCANCEL);
    }
    CDialogExt::OnTimer(nIDEvent);
}

void CChiCangBuyTipDlg::OnMakePlan()
{
    // On the heap, because the message is handled after this method has returned; the receiver of
    // the posted message takes the map over.
    auto* pParams = new PageParamMap;
    CString strID;
    strID.Format("%d", static_cast<int>(m_nGoodsID));
    (*pParams)["goodsid"] = strID;
    (*pParams)["KLineFromTradePlan"] = "1";
    (*pParams)["SetTradePlan"] = "1";
    // The page name can travel as a bare pointer, since a string literal lives as long as the
    // program.
    HWND hMain = CWnd::SafeHwnd(AfxGetMainWnd());
    // Nobody took the map: it is still ours.
    if (!hMain || !::PostMessage(hMain, WM_PELVAR_GOTOPAGE, reinterpret_cast<WPARAM>("page_chart"),
                                 reinterpret_cast<LPARAM>(pParams)))
        delete pParams;
    EndDialog(IDOK);
}

void CChiCangBuyTipDlg::OnLater()
{
    OnCancel();
}

CChiCangMaxTipDlg::CChiCangMaxTipDlg(CWnd* pParent) : CDialogExt(IDD, pParent) {}

BOOL CChiCangMaxTipDlg::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    ModifyStyle(0, WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    for (int i = 0; i < 4; ++i)
        m_statics[i].SubclassDlgItem(1050 + i, this);
    LoadSkin();
    return TRUE;
}

CChiCangBuySellTipDlg::CChiCangBuySellTipDlg(CWnd* pParent) : CDialogExt(IDD, pParent) {}

BOOL CChiCangBuySellTipDlg::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    ModifyStyle(0, WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    // The order fixes the slots here too: the bold font goes to control 1051, the second of the
    // list.
    const int ids[] = {1050, 1051, 1052, 1053, 1054, 1055, 1056, 1058};
    for (size_t i = 0; i < std::size(ids); ++i)
        m_statics[i].SubclassDlgItem(ids[i], this);
    LoadSkin();
    m_statics[1].SetTextFont(ChiCangFont("smalltextb"));
    SetDlgItemText(IDC_NAME, m_strName);
    return TRUE;
}

void CChiCangBuySellTipDlg::DrawBackground(CDC* pDC)
{
    CDialogExt::DrawBackground(pDC);
    CImage* pImage = CResourceManager::getInstance()->GetAppImage("zxg_chicang_bstip");
    // Drawn after the base's background, which would cover it otherwise.
    if (pImage && !pImage->IsNull())
        DrawImageBuffered(pImage, pDC, 36, 43);
}

// ---- History -------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CChiCangTradeHistory, CDialogExt)
ON_CONTROL(CBN_SELCHANGE, CChiCangTradeHistory::IDC_STOCKS, OnSelChange)
ON_BN_CLICKED(CChiCangTradeHistory::IDC_BUY, OnClickBuy)
ON_BN_CLICKED(CChiCangTradeHistory::IDC_SELL, OnClickSell)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CChiCangTradeHistory::CChiCangTradeHistory(CWnd* pParent) : CDialogExt(IDD, pParent) {}

BOOL CChiCangTradeHistory::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    ModifyStyle(0, WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
    m_combo.SubclassDlgItem(IDC_STOCKS, this);
    m_checkBuy.SubclassDlgItem(IDC_BUY, this);
    m_checkSell.SubclassDlgItem(IDC_SELL, this);
    LoadSkin();

    m_combo.ResetContent();
    // Runs parallel to the combo box: entry i holds the stock of combo line i, with 0 for all
    // stocks. Both grow together, and a stock missing from the goods table enters neither; a combo
    // that sorted its lines would break the match.
    m_comboGoods.clear();
    m_rows.clear();
    const CDataUserTrade* pTrades = CDataUserTrade::GetInstance();
    if (pTrades)
    {
        m_combo.AddString("所有股票");
        m_comboGoods.push_back(0);
        std::vector<DWORD> goods;
        pTrades->GetTradeGoodsIds(goods);
        for (DWORD dwID : goods)
            if (CGoods* pGoods = ChiCangGoods(dwID))
            {
                CString strEntry;
                strEntry.Format("%s  %s", pGoods->GetName().GetString(),
                                pGoods->GetCode().GetString());
                m_combo.AddString(strEntry);
                m_comboGoods.push_back(dwID);
            }
        m_combo.SetCurSel(0);
        // Mask 3 is buys and sells together, in keeping with the two boxes checked below.
        pTrades->GetTradeList(0, 3, m_rows);
    }
    m_grid.m_nHeaderHeight = 20;
    m_grid.m_nRowHeight = 30;
    m_grid.m_nRowCount = static_cast<int>(m_rows.size());
    // The eight columns of 65 make 520 pixels.
    m_grid.SetColumnWidths(std::vector<int>(kColumns, 65));
    m_grid.Init(GetSafeHwnd(), this);
    CheckDlgButton(IDC_BUY, BST_CHECKED);
    CheckDlgButton(IDC_SELL, BST_CHECKED);
    CRect rcClient;
    GetClientRect(&rcClient);
    // The margins are repeated as plain numbers in OnPaint, which copies just this area to the
    // screen; the two have to change together.
    m_grid.SetRect(
        CRect(rcClient.left + 15, rcClient.top + 40, rcClient.right - 15, rcClient.bottom - 20));
    return TRUE;
}

void CChiCangTradeHistory::ReloadTrades()
{
    const int nSel = m_combo.GetSafeHwnd() ? m_combo.GetCurSel() : CB_ERR;
    // Covers CB_ERR, which is negative, and a combo left empty because there was no trade store.
    if (nSel < 0 || nSel >= static_cast<int>(m_comboGoods.size()))
        return;
    int nMask = 0;
    if (IsDlgButtonChecked(IDC_BUY) == BST_CHECKED)
        nMask |= 1;
    if (IsDlgButtonChecked(IDC_SELL) == BST_CHECKED)
        nMask |= 2;
    const CDataUserTrade* pTrades = CDataUserTrade::GetInstance();
    if (!pTrades)
        return;
    // Read into a local list, so a failed read leaves the old rows and their count in place.
    std::vector<CUserTradeData> rows;
    if (!pTrades->GetTradeList(m_comboGoods[static_cast<size_t>(nSel)], nMask, rows))
        return;
    m_rows = std::move(rows);
    // The row count has to follow m_rows before the grid lays itself out again, as the grid asks
    // for cells by row number.
    m_grid.m_nRowCount = static_cast<int>(m_rows.size());
    m_grid.RecalcLayout();
    Invalidate(FALSE);
}

void CChiCangTradeHistory::OnSelChange()
{
    ReloadTrades();
}

void CChiCangTradeHistory::FlipCheck(int nID)
{
    // The handler sets the check itself, and it does so first because ReloadTrades reads both
    // boxes.
    CheckDlgButton(nID, IsDlgButtonChecked(nID) == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    ReloadTrades();
}

void CChiCangTradeHistory::OnClickBuy()
{
    FlipCheck(IDC_BUY);
}

void CChiCangTradeHistory::OnClickSell()
{
    FlipCheck(IDC_SELL);
}

CString CChiCangTradeHistory::AmountText(double dValue, int nDecimals)
{
    CString strText;
    // Amounts from 10000 up lose their fraction and are shortened with a unit by FormatVolume;
    // nDecimals counts only below that. 2500 with 2 decimals gives 2500.00.
    if (dValue < 10000)
    {
        strText.Format("%.*f", nDecimals, dValue);
        return strText;
    }
    CString strNumber, strUnit;
    FormatVolume(static_cast<__int64>(dValue), strNumber, strUnit);
    return strNumber + strUnit;
}

CString CChiCangTradeHistory::CellText(int nRow, int nCol) const
{
    if (nRow < 0 || nRow >= static_cast<int>(m_rows.size()))
        return CString();
    const CUserTradeData& trade = m_rows[static_cast<size_t>(nRow)];
    // A stock that has left the goods table blanks its whole row, even the cells that need only
    // the trade.
    CGoods* pGoods = ChiCangGoods(trade.m_dwGoodsID);
    if (!pGoods)
        return CString();
    CString strText;
    const double dAmount = trade.m_dPrice * trade.m_nQuantity;
    switch (nCol)
    {
    case 0:
        return pGoods->GetName();
    case 1:
        return pGoods->GetCode();
    case 2:
        // Not padded, unlike the date of the entry form: 20240305 reads 2024-3-5.
        strText.Format("%d-%d-%d", trade.m_nDate / 10000, trade.m_nDate / 100 % 100,
                       trade.m_nDate % 100);
        return strText;
    case 3:
        return trade.m_bySide == 1 ? "买入" : "卖出";
    case 4:
        strText.Format("%.2f", trade.m_dPrice);
        return strText;
    case 5:
        strText.Format("%d", trade.m_nQuantity);
        return strText;
    case 6:
        return AmountText(dAmount, 2);
    case 7:
        // The fee is worked out from the amount and the fixed rate each time and is not read from
        // the record.
        return AmountText(dAmount * kChiCangFeeRate, 3);
    default:
        return CString();
    }
}

void CChiCangTradeHistory::DrawGridBack(CGridUI*, CDC* pDC, int l, int t, int r, int b)
{
    const CRect rc(l, t, r, b);
    pDC->FillSolidRect(&rc, ChiCangColour("white"));
    // The left edge goes before the DC in this function's arguments. Right and bottom are lowered
    // by one to keep the lines inside the area.
    DrawRectOutline(l, pDC, t, r - 1, b - 1, ChiCangColour("text"));
}

void CChiCangTradeHistory::DrawRowBack(CGridUI*, CDC* pDC, int, int l, int, int r, int b, bool)
{
    // A row has no fill of its own, just a line one pixel high along its bottom edge.
    pDC->FillSolidRect(l, b - 1, r - l, 1, ChiCangColour("text"));
}

void CChiCangTradeHistory::DrawCell(CGridUI*, CDC* pDC, int nRow, int nCol, int l, int t, int r,
                                    int b)
{
    const CString strText = CellText(nRow, nCol);
    if (strText.IsEmpty())
        return;
    COLORREF clrText = ChiCangColour("black");
    // Indexing is within bounds here, because CellText returns no text for a row outside the list
    // and the method has already left.
    if (nCol == 3)
        clrText = ChiCangColour(m_rows[static_cast<size_t>(nRow)].m_bySide == 1 ? "chicang_buy"
                                                                                : "chicang_sell");
    CFont* pOld = pDC->SelectObject(ChiCangFont("smalltext"));
    pDC->SetTextColor(clrText);
    pDC->SetBkMode(TRANSPARENT);
    CRect rc(l, t, r, b);
    pDC->DrawText(strText, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (pOld)
        pDC->SelectObject(pOld);
}

void CChiCangTradeHistory::DrawTitleBack(CGridUI*, CDC* pDC, int l, int t, int r, int b)
{
    // One pixel is left free at the left, top and right, where the grid's outline runs.
    pDC->FillSolidRect(l + 1, t + 1, r - l - 2, b - t - 1, ChiCangColour("window_bk_from"));
}

void CChiCangTradeHistory::DrawTitleCell(CGridUI*, CDC* pDC, int nCol, int l, int t, int r, int b)
{
    // Guards the title table, which has exactly kColumns entries.
    if (nCol < 0 || nCol >= kColumns)
        return;
    CFont* pOld = pDC->SelectObject(ChiCangFont("smalltext"));
    pDC->SetTextColor(ChiCangColour("black"));
    pDC->SetBkMode(TRANSPARENT);
    CRect rc(l, t, r, b);
    pDC->DrawText(kChiCangColumnTitles[nCol], &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (pOld)
        pDC->SelectObject(pOld);
}

void CChiCangTradeHistory::OnPaint()
{
    // Made before the test for an empty area: it validates the window, and without it WM_PAINT
    // would come again and again.
    CPaintDC dc(this);
    CRect rcClient;
    GetClientRect(&rcClient);
    if (rcClient.IsRectEmpty())
        return;
    CDC memDC;
    memDC.CreateCompatibleDC(&dc);
    CBitmap bitmap;
    // As large as the whole client area, so the grid can draw at its usual coordinates and the
    // copy needs no offset.
    bitmap.CreateCompatibleBitmap(&dc, rcClient.Width(), rcClient.Height());
    CBitmap* pOldBitmap = memDC.SelectObject(&bitmap);
    m_grid.Draw(&memDC);
    // Only the grid is copied: the rest is the dialog's skinned background.
    dc.BitBlt(15, 40, rcClient.Width() - 30, rcClient.Height() - 60, &memDC, 15, 40, SRCCOPY);
    // Taken out again before the bitmap and the memory DC are destroyed.
    memDC.SelectObject(pOldBitmap);
}

void CChiCangTradeHistory::OnLButtonDown(UINT nFlags, CPoint point)
{
    m_grid.OnLButtonDown(nFlags, point);
}

void CChiCangTradeHistory::OnLButtonUp(UINT nFlags, CPoint point)
{
    m_grid.OnLButtonUp(nFlags, point);
}

void CChiCangTradeHistory::OnMouseMove(UINT nFlags, CPoint point)
{
    m_grid.OnMouseMove(nFlags, point);
}

BOOL CChiCangTradeHistory::PreTranslateMessage(MSG* pMsg)
{
    // The wheel message goes to the window with the focus, often a child, so it is caught here
    // before dispatch and given to the grid when the mouse is over it.
    if (pMsg->message == WM_MOUSEWHEEL)
    {
        // The position is in screen coordinates and may be negative on a monitor left of the main
        // one; the cast to short keeps the sign, so 0xFFF6 is -10 and not 65526.
        const POINT pt{static_cast<short>(LOWORD(pMsg->lParam)),
                       static_cast<short>(HIWORD(pMsg->lParam))};
        CRect rcGrid(m_grid.GetRect());
        ClientToScreen(&rcGrid);
        if (rcGrid.PtInRect(pt))
        {
            // The wheel's turn is the signed high word; its sign tells the direction.
            m_grid.OnMouseWheel(static_cast<short>(HIWORD(pMsg->wParam)));
            return TRUE;
        }
    }
    // Swallows the Alt key itself, pressed or released. Alt together with another key carries that
    // key in wParam and passes on.
    if ((pMsg->message == WM_SYSKEYDOWN || pMsg->message == WM_SYSKEYUP) && pMsg->wParam == VK_MENU)
        return TRUE;
    return CDialogExt::PreTranslateMessage(pMsg);
}
