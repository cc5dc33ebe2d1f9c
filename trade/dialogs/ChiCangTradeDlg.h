#pragma once
// The simulated trade dialogs of the positions: the entry of one buy or sell of an A share,
// checked against the user's trade records and kept in them; the tips around it (the saved
// trade with the offer of a trade plan, the limit of 15 held stocks, the two trading phases);
// and the list of the trades made.
#include "core/base/UserTradeData.h"
#include "core/quotes/ValueDataManager.h"
#include "platform/win/controls/StdControls.h"
#include "shell/keyboard/InputEdit.h"
#include "ui/controls/StaticExt.h"
#include "ui/dialogs/DialogExt.h"
#include "ui/xml/GridUI.h"

#include <memory>
#include <vector>

class CKeyBoardData;

// At most this many stocks are held at once: a buy of another one is refused.
constexpr int kChiCangMaxHeldStocks = 15;

class CChiCangTradeDlg : public CDialogExt, public IValueDataCallback
{
public:
    enum
    {
        IDD = 374,
        IDC_ANCHOR = 1023,
        IDC_PRICE = 1025,
        IDC_SHARES = 1026,
        IDC_PRICE_LABEL = 1028,
        IDC_CUR_PRICE = 1029,
        IDC_DATE_LABEL = 1030,
        IDC_FEE = 1034,
        IDC_WARNING = 1050,
        IDC_DETAIL = 1058,
        IDC_DATE = 1059,
        IDC_GOODS = 1060,
    };
    // The statics of the template, drawn by the skin.
    static constexpr int kStaticIds[] = {1028, 1029, 1030, 1031, 1032, 1033, 1034,
                                         1035, 1052, 1050, 1058, 1059, 1060};

    explicit CChiCangTradeDlg(CWnd* pParent = nullptr);
    ~CChiCangTradeDlg() override;

    BOOL OnInitDialog() override;
    void OnValueDataChanged(DWORD dwGoodsID) override;

    // Clamps the price and the shares typed and shows the fee they cost.
    void UpdateFee();
    CInputEditBox& GetInputBox() { return m_inputBox; }

    DWORD m_nGoodsID = 0;  // 0 while none is chosen
    BYTE m_nTradeType = 1; // 1 buy, 2 sell
    // Set when a trade passed the check: 1 a buy, 0 a sell; read by the opener after OK.
    int m_bBuyTrade = 0;

protected:
    void OnOK() override;
    void DrawBackground(CDC* pDC) override;
    afx_msg LRESULT OnKeyboardPick(WPARAM wParam, LPARAM lParam);
    afx_msg void OnPriceOrSharesChanged();
    afx_msg void OnClickDetail();
    afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void UpdateInfo();
    void SaveTrade();
    // The goods' latest price (or the previous close) as the price texts show it; empty for an
    // unknown goods.
    CString PriceText(DWORD dwGoodsID) const;
    void ShowSellPhase(BOOL bSellPhase);

    CStaticExt m_statics[std::size(kStaticIds)];
    CInputEditBox m_inputBox;
    std::unique_ptr<CKeyBoardData> m_pKeyBoardData;
    CImage* m_pInputBack = nullptr;
    BOOL m_bUpdatingFee = FALSE;
};

// The tip after a saved trade; after a buy of a stock without an active plan (and while fewer
// than 12 stocks have plans) it offers to make one, otherwise it closes by itself.
class CChiCangBuyTipDlg : public CDialogExt
{
public:
    enum
    {
        IDD = 376,
        IDC_GOODS = 1045,
        IDC_RESULT = 1046,
        IDC_QUESTION = 1047,
        IDC_MAKE_PLAN = 1048,
        IDC_LATER = 1049,
        kCloseTimer = 101,
        kCloseDelay = 1500,
    };

    explicit CChiCangBuyTipDlg(CWnd* pParent = nullptr);

    void SetTradeInfo(int bBuy, DWORD dwGoodsID);
    BOOL OnInitDialog() override;
    BOOL OffersPlan() const { return m_bOffer; }

protected:
    afx_msg void OnMakePlan();
    afx_msg void OnLater();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

private:
    CStaticExt m_statics[3];
    DWORD m_nGoodsID = 0;
    int m_bOffer = 1;
    int m_bBuy = 0;
};

// Told instead of saving a buy of a sixteenth stock.
class CChiCangMaxTipDlg : public CDialogExt
{
public:
    enum
    {
        IDD = 377
    };
    explicit CChiCangMaxTipDlg(CWnd* pParent = nullptr);
    BOOL OnInitDialog() override;

private:
    CStaticExt m_statics[4];
};

// The two trading phases explained for a stock in its selling phase.
class CChiCangBuySellTipDlg : public CDialogExt
{
public:
    enum
    {
        IDD = 378,
        IDC_NAME = 1051,
    };
    explicit CChiCangBuySellTipDlg(CWnd* pParent = nullptr);
    void SetStockName(const CString& strName) { m_strName = strName; }
    BOOL OnInitDialog() override;

protected:
    void DrawBackground(CDC* pDC) override;

private:
    CStaticExt m_statics[8];
    CString m_strName;
};

// "交易明细": the trade records of every stock or one, filtered by side, in a grid.
class CChiCangTradeHistory : public CDialogExt, public IGridCallback
{
public:
    enum
    {
        IDD = 375,
        IDC_STOCKS = 1042,
        IDC_BUY = 1043,
        IDC_SELL = 1044,
        kColumns = 8,
    };

    explicit CChiCangTradeHistory(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void ReloadTrades();

    // The text of a cell; empty beyond the rows or for a goods the goods table lacks.
    CString CellText(int nRow, int nCol) const;
    // An amount or a fee as the grid shows it: below 10000 with the decimals given, else in the
    // compact volume form of its integer part.
    static CString AmountText(double dValue, int nDecimals);

    const std::vector<CUserTradeData>& GetRows() const { return m_rows; }
    const std::vector<DWORD>& GetComboGoods() const { return m_comboGoods; }
    CGridUI& GetGrid() { return m_grid; }

    // IGridCallback
    void DrawGridBack(CGridUI*, CDC* pDC, int l, int t, int r, int b) override;
    void DrawRowBack(CGridUI*, CDC* pDC, int nRow, int l, int t, int r, int b,
                     bool bSelected) override;
    void DrawCell(CGridUI*, CDC* pDC, int nRow, int nCol, int l, int t, int r, int b) override;
    void DrawTitleBack(CGridUI*, CDC* pDC, int l, int t, int r, int b) override;
    void DrawTitleCell(CGridUI*, CDC* pDC, int nCol, int l, int t, int r, int b) override;

protected:
    afx_msg void OnSelChange();
    afx_msg void OnClickBuy();
    afx_msg void OnClickSell();
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

private:
    void FlipCheck(int nID);

    CComboBox m_combo;
    CButton m_checkBuy;
    CButton m_checkSell;
    CGridUI m_grid;
    std::vector<CUserTradeData> m_rows;
    std::vector<DWORD> m_comboGoods;
};
