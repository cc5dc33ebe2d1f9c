#pragma once
// The simulated trade dialogs of the positions: a buy or sell of one goods at a price and
// quantity the user gives, checked against the user's trade records and then kept in them; the
// short note after a trade with the holding it leaves; and the list of every trade made.
#include "platform/win/controls/StdControls.h"
#include "ui/dialogs/DialogExt.h"

class CChiCangTradeDlg : public CDialogExt
{
public:
    enum
    {
        IDD = 641,
        IDC_GOODS = 1001,
        IDC_PRICE = 1002,
        IDC_QUANTITY = 1003,
        IDC_MESSAGE = 1004,
    };

    // nDirection 1 buy, anything else a sell.
    CChiCangTradeDlg(DWORD dwGoodsID, int nDirection, CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    // The goods traded when the dialog ended with OK; 0 otherwise.
    DWORD GetTradedGoods() const { return m_dwTraded; }
    // The message shown for the last refused input; empty when none was refused.
    const CString& GetMessage() const { return m_strMessage; }

protected:
    void OnOK() override;

private:
    void ShowMessage(const CString& strMessage);

    DWORD m_dwGoodsID;
    int m_nDirection;
    DWORD m_dwTraded = 0;
    CString m_strMessage;
};

class CChiCangBuyTipDlg : public CDialogExt
{
public:
    enum
    {
        IDD = 642,
        IDC_TEXT = 1001,
    };

    explicit CChiCangBuyTipDlg(DWORD dwGoodsID, CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    // "<name>：持有N股，成本价X.XX元" after a trade, or that none is held any more.
    static CString HoldingText(DWORD dwGoodsID);

private:
    DWORD m_dwGoodsID;
};

class CChiCangTradeHistory : public CDialogExt
{
public:
    enum
    {
        IDD = 643,
        IDC_LIST = 1001,
    };

    explicit CChiCangTradeHistory(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    // The rows of the list, newest first: date, code, name, side, price, quantity.
    static std::vector<std::vector<CString>> BuildRows();

private:
    // The template's list control, subclassed so that its list operations are really its own.
    CListCtrl m_list;
};
