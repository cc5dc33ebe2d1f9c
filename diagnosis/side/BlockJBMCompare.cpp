/*
 * Lists ten basic financial figures of one stock under a title. SetGoods resets the two figures
 * that come from the company document, then reads that document from the local store or asks the
 * server through _RequestData; both routes end in ShowDocument, which accepts the current goods
 * alone. The other figures are not kept here: RowValue reads them from the goods table at each
 * draw. The rectangles are likewise computed from the client area during drawing, so a resize
 * needs no stored layout.
 */
#include "diagnosis/side/BlockJBMCompare.h"

#include "diagnosis/side/GrowthText.h"

#include "core/base/ShellServices.h"
#include "core/diagnosis/DoctorDocuments.h"
#include "core/diagnosis/InfoFile.h"
#include "core/goods/Fields.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/quotes/FieldText.h"
#include "platform/win/gdi/Image.h"

#include <cstdlib>
#include <new>

IMPLEMENT_DYNAMIC(CBlockJBMCompare, CBlockWnd)

namespace blockjbmcompare
{

// What the two document rows read until the goods' own document is shown.
const char* const kNoText = "---";

bool Loaded(const CImage* pImage)
{
    return pImage != nullptr && !pImage->IsNull();
}

} // namespace blockjbmcompare

// The order here is the order on screen. The entries 26 and 33 equal kProfitGrowthRow and
// kCashFlowRow and mark the two document rows; RowLabel and RowValue catch them before the ids
// reach the field functions.
const int CBlockJBMCompare::kRowFields[kRowCount] = {-161, 26,   1003, 1000, 1036,
                                                     1037, 1017, 1020, 1026, 33};

CBlockWnd* NewBlockJBMCompare(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockJBMCompare(pPage, pItem);
}

CBlockJBMCompare::CBlockJBMCompare(CPage* pPage, CPageItem* pItem) : CBlockWnd(pPage, pItem)
{
    m_titleImage.strKey = "doctor_compare_title";
    CResourceManager::getInstance()->GetAppImage(m_titleImage);
}

CBlockJBMCompare::~CBlockJBMCompare()
{
    // The pending request holds this object as its listener, so it is cancelled before the object
    // disappears.
    _DeleteSocketData();
}

int CBlockJBMCompare::SetGoods(DWORD dwGoodsID)
{
    if (dwGoodsID == m_dwGoodsID)
        return 1;
    CBlockWnd::SetGoods(dwGoodsID);
    m_dwGoodsID = dwGoodsID;
    // The previous stock's figures must not stand under the new one while its document is missing
    // or fails to parse.
    m_strProfitGrowth = blockjbmcompare::kNoText;
    m_strCashFlow = blockjbmcompare::kNoText;
    if (::IsWindow(m_hWnd))
        InvalidateRect(nullptr, TRUE);
    _DeleteSocketData();
    CString strText;
    // A result of 0 means that the store had the text. The store is read even for a hidden block,
    // whereas _RequestData checks visibility first. Goods id 0 also goes there and returns at
    // once.
    if (dwGoodsID != 0 &&
        CInfoFile::GetInstance().ReadCompanyText(static_cast<INT32>(dwGoodsID), strText) == 0)
        ShowDocument(dwGoodsID, strText);
    else
        _RequestData();
    return 1;
}

void CBlockJBMCompare::_RequestData()
{
    if (!IsVisible() || m_dwGoodsID == 0)
        return;
    CString strText;
    // The store is tried on every call, because showings and logins arrive here without passing
    // through SetGoods.
    if (CInfoFile::GetInstance().ReadCompanyText(static_cast<INT32>(m_dwGoodsID), strText) == 0)
    {
        ShowDocument(m_dwGoodsID, strText);
        return;
    }
    // Drops an earlier request first, so one at most is pending.
    _DeleteSocketData();
    m_request.Send(this, {{static_cast<INT32>(m_dwGoodsID), doctor::kCompanyDocument}});
}

void CBlockJBMCompare::_DeleteSocketData()
{
    m_request.Cancel();
}

void CBlockJBMCompare::OnSockDataRefreshed(CNetworkData* pData)
{
    if (CDS_DoctorInfoData* pReply = m_request.ReplyOf(pData))
    {
        const CString strText = pReply->m_strText;
        ShowDocument(static_cast<DWORD>(pReply->m_nGoodsID), strText);
    }
}

void CBlockJBMCompare::ShowDocument(DWORD dwGoodsID, const CString& strText)
{
    // A reply may name goods that have since been replaced; its figures are dropped.
    if (dwGoodsID != m_dwGoodsID || dwGoodsID == 0)
        return;
    CString strRevenue, strCash, strProfit;
    // On a parse failure both texts keep their earlier content, which is the placeholder right
    // after a change of goods.
    if (ParseGrowthItems(strText, strRevenue, strCash, strProfit) != 0)
        return;
    const float f = static_cast<float>(GrowthPercentOf(strProfit));
    // Two decimals are always written, so 12.5 reads 12.50%.
    m_strProfitGrowth.Format("%.2f%%", f);
    m_strCashFlow = strCash.IsEmpty() ? CString(blockjbmcompare::kNoText) : strCash;
    if (::IsWindow(m_hWnd))
        InvalidateRect(nullptr, FALSE);
}

void CBlockJBMCompare::OnSkinChanged()
{
    if (!::IsWindow(m_hWnd))
        return;
    CBlockWnd::OnSkinChanged();
    CResourceManager::getInstance()->GetAppImage(m_titleImage);
    InvalidateRect(nullptr, FALSE);
}

CString CBlockJBMCompare::RowLabel(int nRow) const
{
    // There is no range check, so nRow has to lie between 0 and kRowCount - 1, as it does in the
    // Draw loop.
    const int nField = kRowFields[nRow];
    if (nField == kProfitGrowthRow)
        return "净利增长率%";
    if (nField == kCashFlowRow)
        return "每股现金流";
    return GetFieldName(nField);
}

void CBlockJBMCompare::RowValue(int nRow, CString& strText, CString& strUnit, COLORREF& clr) const
{
    const int nField = kRowFields[nRow];
    strUnit.Empty();
    if (nField == kProfitGrowthRow || nField == kCashFlowRow)
    {
        strText = nField == kProfitGrowthRow ? m_strProfitGrowth : m_strCashFlow;
        clr = GetSkinColor("text");
        return;
    }
    // These defaults stand when the table lacks the goods: dashes in colour 0, which is black.
    strText = "---";
    clr = 0;
    if (const CGoods* pGoods = GetGoodsTable()->GetGoods(m_dwGoodsID, FALSE))
        GetFieldText(pGoods, nField, strText, strUnit, clr);
}

CRect CBlockJBMCompare::TitleRect(const CRect& r) const
{
    if (blockjbmcompare::Loaded(m_titleImage.pImage))
        return CRect(r.left, r.top, r.right, r.top + m_titleImage.pImage->GetHeight());
    // Without a picture the title has no height of its own, and its text is centred in the whole
    // rectangle.
    return r;
}

CRect CBlockJBMCompare::RowRect(const CRect& r, int nRow) const
{
    // TitleRect's bottom would be the client's bottom without a picture, so the rows then start at
    // the top instead.
    const int y0 = blockjbmcompare::Loaded(m_titleImage.pImage) ? TitleRect(r).bottom : r.top;
    // Rows advance by 18 pixels but are 20 high, so neighbours overlap by 2.
    const int top = y0 + kRowStep * nRow;
    return CRect(r.left + 8, top, r.right - 8, top + kRowHeight);
}

int CBlockJBMCompare::VisibleRows(const CRect& r) const
{
    int n = 0;
    // Counts rows that fit completely. With a title 28 high and a client height of 150, the sixth
    // row ends at 28 + 90 + 20 = 138 and the seventh at 156, so six are drawn; all ten need 210.
    while (n < kRowCount && RowRect(r, n).bottom <= r.bottom)
        ++n;
    return n;
}

void CBlockJBMCompare::Draw(CDC* pDC)
{
    if (pDC == nullptr)
        return;
    CRect r;
    GetClientRect(&r);
    CBlockWnd::Draw(pDC); // the background, else old figures show through
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    CRect rcTitle = TitleRect(r);
    if (blockjbmcompare::Loaded(m_titleImage.pImage))
        m_titleImage.pImage->Draw(
            pDC->GetSafeHdc(), rcTitle,
            CRect(0, 0, m_titleImage.pImage->GetWidth(), m_titleImage.pImage->GetHeight()));
    CFont* pOldFont = pDC->SelectObject(GetSkinFont("smalltextb"));
    const COLORREF clrOld = pDC->SetTextColor(GetSkinColor("x_title"));
    pDC->DrawText("基本财务", &rcTitle, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    constexpr UINT kLeft = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    const int nRows = VisibleRows(r);
    for (int i = 0; i < nRows; ++i)
    {
        CRect rc = RowRect(r, i);
        pDC->SelectObject(GetSkinFont("smalltext"));
        pDC->SetTextColor(GetSkinColor("x_title"));
        pDC->DrawText(RowLabel(i), &rc, kLeft);
        // Values start at 4/7 of the inner width: a client 156 wide puts them at 8 + 80 = 88. They
        // may run to the client's edge, past the row's own right margin.
        CRect rcValue(r.left + 8 + (r.Width() - 16) * 4 / 7, rc.top, r.right, rc.bottom);
        CString strText, strUnit;
        COLORREF clr = 0;
        RowValue(i, strText, strUnit, clr);
        pDC->SelectObject(GetSkinFont("smallint"));
        pDC->SetTextColor(clr);
        pDC->DrawText(strText, &rcValue, kLeft);
        if (!strUnit.IsEmpty())
        {
            CRect rcUnit = rcValue;
            // The unit follows the number at a distance of 2 pixels. The width must be measured
            // while the number's font is still selected.
            rcUnit.left += pDC->GetTextExtent(strText).cx + 2;
            // A long number can use up the whole column, and then the unit is left out.
            if (rcUnit.left < rcUnit.right)
                pDC->DrawText(strUnit, &rcUnit, kLeft | DT_END_ELLIPSIS);
        }
    }
    pDC->SetTextColor(clrOld);
    pDC->SelectObject(pOldFont);
    pDC->SetBkMode(nOldMode);
}

void CBlockJBMCompare::SetVisible(BOOL bVisible)
{
    const BOOL bWasVisible = IsVisible();
    CBlockWnd::SetVisible(bVisible);
    // A document found in the store sends no request, so showing the block again simply reads the
    // store again.
    if (bVisible && !bWasVisible && m_request.Get() == nullptr)
        _RequestData();
}

void CBlockJBMCompare::OnAfterLogin(int nFlag)
{
    CBlockWnd::OnAfterLogin(nFlag);
    // Needed for a hidden block, where _RequestData returns before it reaches its own cancel.
    _DeleteSocketData();
    _RequestData();
}
