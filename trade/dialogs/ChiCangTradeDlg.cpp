#include "trade/dialogs/ChiCangTradeDlg.h"

#include "core/base/SystemInfo.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "trade/DataUserTrade.h"

#include <algorithm>
#include <cstdlib>

namespace
{
CString ChiCangGoodsName(DWORD dwGoodsID)
{
    CGoods* pGoods = GetGoodsTable()->GetGoods(dwGoodsID, FALSE);
    return pGoods ? pGoods->GetName() : CString();
}

CString ChiCangGoodsCode(DWORD dwGoodsID)
{
    CGoods* pGoods = GetGoodsTable()->GetGoods(dwGoodsID, FALSE);
    return pGoods ? pGoods->GetCode() : CString();
}

// A positive number written out in full ("12.5", "100"); FALSE for anything else.
bool ChiCangParsePositive(const CString& strText, double& dValue)
{
    const CString strTrim = CString(strText).Trim();
    if (strTrim.IsEmpty())
        return false;
    char* pEnd = nullptr;
    dValue = std::strtod(strTrim, &pEnd);
    return pEnd && *pEnd == '\0' && dValue > 0;
}
} // namespace

// ---- Trade ---------------------------------------------------------------------------------

CChiCangTradeDlg::CChiCangTradeDlg(DWORD dwGoodsID, int nDirection, CWnd* pParent)
    : CDialogExt(IDD, pParent), m_dwGoodsID(dwGoodsID), m_nDirection(nDirection == 1 ? 1 : 2)
{
}

BOOL CChiCangTradeDlg::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    SetWindowText(m_nDirection == 1 ? "模拟买入" : "模拟卖出");
    SetDlgItemText(IDC_GOODS, ChiCangGoodsName(m_dwGoodsID) + " " + ChiCangGoodsCode(m_dwGoodsID));
    CString strPrice;
    if (CGoods* pGoods = GetGoodsTable()->GetGoods(m_dwGoodsID, FALSE);
        pGoods && pGoods->m_nLast > 0)
        strPrice.Format("%.2f", static_cast<double>(pGoods->m_nLast) / pGoods->GetPriceDivisor());
    SetDlgItemText(IDC_PRICE, strPrice);
    SetDlgItemText(IDC_QUANTITY, "100");
    SetDlgItemText(IDC_MESSAGE, "");
    LoadSkin();
    return TRUE;
}

void CChiCangTradeDlg::ShowMessage(const CString& strMessage)
{
    m_strMessage = strMessage;
    SetDlgItemText(IDC_MESSAGE, strMessage);
}

void CChiCangTradeDlg::OnOK()
{
    CString strPrice, strQuantity;
    GetDlgItemText(IDC_PRICE, strPrice);
    GetDlgItemText(IDC_QUANTITY, strQuantity);
    double dPrice = 0, dQuantity = 0;
    if (!ChiCangParsePositive(strPrice, dPrice))
    {
        ShowMessage("请输入正确的价格");
        return;
    }
    if (!ChiCangParsePositive(strQuantity, dQuantity) || dQuantity != static_cast<int>(dQuantity))
    {
        ShowMessage("请输入正确的数量");
        return;
    }
    CDataUserTrade* pTrades = CDataUserTrade::GetInstance();
    if (!pTrades)
    {
        ShowMessage("交易记录尚未载入，请稍后再试");
        return;
    }
    CUserTradeData trade;
    trade.m_dwGoodsID = m_dwGoodsID;
    trade.m_nDate = CSystemInfo::GetInstance().m_nCurDate;
    trade.m_dPrice = dPrice;
    trade.m_bySide = static_cast<BYTE>(m_nDirection);
    trade.m_nQuantity = static_cast<int>(dQuantity);
    CString strRefusal;
    if (!pTrades->CheckTrade(trade, strRefusal))
    {
        ShowMessage(strRefusal);
        return;
    }
    if (!pTrades->AddTrade(m_dwGoodsID, trade))
    {
        ShowMessage("交易记录保存失败");
        return;
    }
    m_dwTraded = m_dwGoodsID;
    CDialogExt::OnOK();
}

// ---- After the trade -----------------------------------------------------------------------

CChiCangBuyTipDlg::CChiCangBuyTipDlg(DWORD dwGoodsID, CWnd* pParent)
    : CDialogExt(IDD, pParent), m_dwGoodsID(dwGoodsID)
{
}

CString CChiCangBuyTipDlg::HoldingText(DWORD dwGoodsID)
{
    CString strText;
    CChiCangData holding;
    const CDataUserTrade* pTrades = CDataUserTrade::GetInstance();
    const CString strName = ChiCangGoodsName(dwGoodsID);
    if (pTrades && pTrades->GetHolding(dwGoodsID, holding) && holding.m_nShares > 0)
        strText.Format("%s：持有%d股，成本价%.2f元", strName.GetString(), holding.m_nShares,
                       holding.m_dCostPrice);
    else
        strText.Format("%s：已无持仓", strName.GetString());
    return strText;
}

BOOL CChiCangBuyTipDlg::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    SetDlgItemText(IDC_TEXT, HoldingText(m_dwGoodsID));
    LoadSkin();
    return TRUE;
}

// ---- History -------------------------------------------------------------------------------

CChiCangTradeHistory::CChiCangTradeHistory(CWnd* pParent) : CDialogExt(IDD, pParent) {}

std::vector<std::vector<CString>> CChiCangTradeHistory::BuildRows()
{
    std::vector<CUserTradeData> all;
    const CDataUserTrade* pTrades = CDataUserTrade::GetInstance();
    std::vector<DWORD> goods;
    if (pTrades && pTrades->GetTradeGoodsIds(goods))
        for (DWORD dwID : goods)
        {
            std::vector<CUserTradeData> trades;
            pTrades->GetTradeList(dwID, 3, trades);
            for (CUserTradeData& trade : trades)
                trade.m_dwGoodsID = dwID;
            all.insert(all.end(), trades.begin(), trades.end());
        }
    std::stable_sort(all.begin(), all.end(),
                     [](const CUserTradeData& a, const CUserTradeData& b)
                     {
                         if (a.m_nDate != b.m_nDate)
                             return a.m_nDate > b.m_nDate;
                         return a.m_nTnum > b.m_nTnum;
                     });
    std::vector<std::vector<CString>> rows;
    for (const CUserTradeData& trade : all)
    {
        CString strDate, strPrice, strQuantity;
        strDate.Format("%04d-%02d-%02d", trade.m_nDate / 10000, trade.m_nDate / 100 % 100,
                       trade.m_nDate % 100);
        strPrice.Format("%.2f", trade.m_dPrice);
        strQuantity.Format("%d", trade.m_nQuantity);
        rows.push_back({strDate, ChiCangGoodsCode(trade.m_dwGoodsID),
                        ChiCangGoodsName(trade.m_dwGoodsID), trade.m_bySide == 1 ? "买入" : "卖出",
                        strPrice, strQuantity});
    }
    return rows;
}

BOOL CChiCangTradeHistory::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    CListCtrl* pList = m_list.SubclassDlgItem(IDC_LIST, this) ? &m_list : nullptr;
    if (pList)
    {
        const char* titles[] = {"日期", "代码", "名称", "方向", "价格", "数量"};
        const int widths[] = {80, 60, 80, 44, 60, 60};
        for (int i = 0; i < 6; ++i)
            pList->InsertColumn(i, titles[i], i >= 4 ? LVCFMT_RIGHT : LVCFMT_LEFT, widths[i]);
        pList->SetExtendedStyle(pList->GetExtendedStyle() | LVS_EX_FULLROWSELECT);
        int nRow = 0;
        for (const std::vector<CString>& row : BuildRows())
        {
            pList->InsertItem(nRow, row[0]);
            for (int i = 1; i < static_cast<int>(row.size()); ++i)
                pList->SetItemText(nRow, i, row[i]);
            ++nRow;
        }
    }
    LoadSkin();
    return TRUE;
}
