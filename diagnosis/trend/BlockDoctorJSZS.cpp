/*
 * Shows the trend texts of a stock and of its sector, and a table of the stock's 5- to 30-day
 * changes and turnover next to the changes of its market index. _RequestData opens two paths: the
 * two trend documents, whose replies OnSockDataRefreshed passes to ShowDocument for the text
 * controls, and the quotes of goods and index, whose replies and value callbacks only make
 * UpdateDaysTable read the goods table again. _DeleteSocketData closes both paths before new
 * requests replace them. A second, independent block paints a right-aligned caption chosen by its
 * period type.
 */
#include "diagnosis/trend/BlockDoctorJSZS.h"

#include "core/base/DrawRoutines.h"
#include "core/base/ShellServices.h"
#include "core/diagnosis/DoctorDocuments.h"
#include "core/goods/Fields.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "platform/win/gdi/Image.h"

#include <algorithm>
#include <cstdlib>
#include <new>

IMPLEMENT_DYNAMIC(CBlockDoctorJSZS, CBlockWnd)
IMPLEMENT_DYNAMIC(CBlockDoctorJSZS_ChartHeader, CBlockWnd)

BEGIN_MESSAGE_MAP(CBlockDoctorJSZS, CBlockWnd)
ON_WM_CREATE()
ON_WM_SIZE()
END_MESSAGE_MAP()

namespace blockdoctorjszs
{

constexpr DWORD kShenzhenIndex = 1399001;
constexpr DWORD kShanghaiIndex = 1;

COLORREF AppColor(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

bool IsMade(const CWnd& wnd)
{
    // False for a control whose window was never created or is already destroyed; callers then
    // skip the control.
    return ::IsWindow(wnd.GetSafeHwnd()) != FALSE;
}

// "%d.%d分  " of a score in hundredths.
CString ScoreText(INT64 nScore)
{
    CString str;
    // The second decimal is cut, not rounded: 853 and 859 both give 8.5.
    str.Format("%d.%d分  ", static_cast<int>(nScore / 100), static_cast<int>(nScore % 100 / 10));
    return str;
}

CTextCtrlItem Line(const CString& strLead, const CString& strTitle)
{
    CTextCtrlItem item;
    item.m_strLead = strLead;
    item.m_strTitle = strTitle;
    return item;
}

// The 5-, 10-, 20- and 30-day changes of a goods.
void ChangesOf(const CGoods& goods, int* pnOut)
{
    // Fills pnOut[0] to pnOut[3], so the caller provides room for four values; UpdateDaysTable
    // calls it with the goods' lock held.
    pnOut[0] = static_cast<int>(goods.GetValue(FIELD_CHANGE5));
    pnOut[1] = static_cast<int>(goods.GetValue(FIELD_CHANGE10));
    pnOut[2] = static_cast<int>(goods.GetValue(FIELD_CHANGE20));
    // Passing through UINT32 means that the widening to INT64 cannot produce a negative price.
    pnOut[3] = CBlockDoctorJSZS::ThirtyDayChange(static_cast<UINT32>(goods.m_nLast),
                                                 static_cast<UINT32>(goods.m_nDoctorPrice));
}

} // namespace blockdoctorjszs

CBlockWnd* NewBlockDoctorJSZS(CPage* pPage, CPageItem* pItem)
{
    // Gives null instead of throwing when memory runs out, as does the factory below.
    return new (std::nothrow) CBlockDoctorJSZS(pPage, pItem);
}

CBlockWnd* NewBlockDoctorJSZS_ChartHeader(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockDoctorJSZS_ChartHeader(pPage, pItem);
}

// ---------------------------------------------------------------------------------------------
// The days table

void CBlockDoctorJSZS::CDaysTable::SetValues(const CArray<int, int>& arrValues)
{
    // The array only grows: a shorter input overwrites the front and leaves the later values as
    // they were.
    if (m_arrValues.GetSize() < arrValues.GetSize())
        m_arrValues.SetSize(arrValues.GetSize());
    for (INT_PTR i = 0; i < arrValues.GetSize(); ++i)
        m_arrValues[i] = arrValues[i];
}

void CBlockDoctorJSZS::CDaysTable::EnsureValues()
{
    // Values already present are kept, so calling this again does not reset the table; only an
    // array that is too short is filled with zeros, which Draw shows as no change and no turnover.
    if (m_arrValues.GetSize() >= kValueCount)
        return;
    m_arrValues.SetSize(kValueCount);
    for (INT_PTR i = 0; i < kValueCount; ++i)
        m_arrValues[i] = 0;
}

CString CBlockDoctorJSZS::CDaysTable::ChangeText(int nValue)
{
    if (nValue == 0)
        return "0.00%";
    const double d = nValue / 100.0;
    CString str;
    str.Format(d > 99.99 || d < -99.99 ? "%+.01f%%" : "%+.02f%%", d);
    return str;
}

// Also in hundredths of a percent, 523 giving "5.23%", but without a sign; zero is shown as a
// dash, not as a figure.
CString CBlockDoctorJSZS::CDaysTable::TurnoverText(int nValue)
{
    if (nValue == 0)
        return " — ";
    CString str;
    str.Format("%.02f%%", nValue / 100.0);
    return str;
}

// Five rows, the first for the headers, and four columns, the first for the day counts. Heights
// come from the inner rectangle and widths from the outer one; with the sizes of OnSize, 104 and
// 501, a cell is 125 by 20 and the remainders of the divisions stay unused at the right and
// bottom.
CRect CBlockDoctorJSZS::CDaysTable::CellRect(int nRow, int nColumn) const
{
    const int rh = m_rcInner.Height() / 5;
    const int cw = m_rcOuter.Width() / 4;
    const int x = m_rcInner.left + nColumn * cw;
    const int y = m_rcInner.top + nRow * rh;
    return CRect(x, y, x + cw, y + rh);
}

void CBlockDoctorJSZS::CDaysTable::Draw(CDC* pDC)
{
    if (pDC == nullptr)
        return;
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    pDC->FillSolidRect(&m_rcOuter, blockdoctorjszs::AppColor("color_ex0"));
    const int rh = m_rcInner.Height() / 5;
    const int cw = m_rcOuter.Width() / 4;
    CPen pen(PS_SOLID, 1, GetSkinColor("little_border"));
    CPen* pOldPen = pDC->SelectObject(&pen);
    for (int k = 1; k <= 5; ++k)
    {
        const int y = m_rcInner.top + k * rh;
        pDC->MoveTo(m_rcOuter.left, y);
        pDC->LineTo(m_rcOuter.right - 1, y);
    }
    // The column lines start below the header row, so the header stays undivided.
    for (int k = 1; k <= 3; ++k)
    {
        const int x = m_rcInner.left + k * cw;
        pDC->MoveTo(x, m_rcInner.top + rh);
        pDC->LineTo(x, m_rcInner.bottom - 2);
    }
    // The old pen goes back before the local pen is destroyed, since GDI does not delete a pen
    // that is selected into a device context.
    pDC->SelectObject(pOldPen);

    constexpr UINT kFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    CFont* pOldFont = pDC->SelectObject(GetSkinFont("smalltext"));
    pDC->SetTextColor(GetSkinColor("x_title"));
    const char* const pszHeaders[] = {"日期", "涨跌", "换手", "大盘涨跌"};
    const char* const pszDays[] = {"5日", "10日", "20日", "30日"};
    for (int c = 0; c < 4; ++c)
    {
        CRect rc = CellRect(0, c);
        pDC->DrawText(pszHeaders[c], &rc, kFormat);
    }
    for (int r = 1; r <= 4; ++r)
    {
        CRect rc = CellRect(r, 0);
        pDC->DrawText(pszDays[r - 1], &rc, kFormat);
    }
    pDC->SelectObject(GetSkinFont("smallint"));
    for (int r = 1; r <= 4; ++r)
    {
        // The values lie column by column, four to each: 0 to 3 the stock's changes, 4 to 7 its
        // turnover, 8 to 11 the index's changes. Row 2, the 10 days, therefore reads 1, 5 and 9.
        // UpdateDaysTable fills the array in the same order.
        for (int c : {1, 3})
        {
            const int v = GetValue(c == 1 ? r - 1 : r + 7);
            pDC->SetTextColor(GetSkinColor(v == 0 ? "equal" : (v < 0 ? "fall" : "rise")));
            CRect rc = CellRect(r, c);
            pDC->DrawText(ChangeText(v), &rc, kFormat);
        }
        const int v = GetValue(r + 3);
        pDC->SetTextColor(v == 0 ? GetSkinColor("equal") : blockdoctorjszs::AppColor("cur_ind"));
        CRect rc = CellRect(r, 2);
        pDC->DrawText(TurnoverText(v), &rc, kFormat);
    }
    pDC->SelectObject(pOldFont);
    pDC->SetBkMode(nOldMode);
}

// ---------------------------------------------------------------------------------------------
// The block

CBlockDoctorJSZS::CBlockDoctorJSZS(CPage* pPage, CPageItem* pItem) : CBlockWnd(pPage, pItem)
{
    // The key stays in m_titleImage, so OnSkinChanged can fetch the image of the new skin with the
    // same call.
    m_titleImage.strKey = "doctor_jszs_zstitlebk";
    CResourceManager::getInstance()->GetAppImage(m_titleImage);
}

CBlockDoctorJSZS::~CBlockDoctorJSZS()
{
    // Cancels the requests and takes back the value callbacks, which would otherwise still point
    // to this block.
    _DeleteSocketData();
}

int CBlockDoctorJSZS::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CBlockWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    // The three controls only display text: clicks, image tips and item lines are off, and the
    // content is given as a list of items by ShowLines.
    for (CBlockTextCtrl* pControl : {&m_stockComment, &m_trendLines, &m_sectorComment})
    {
        pControl->Create(this);
        pControl->m_bClickable = FALSE;
        pControl->m_bImageTips = FALSE;
        pControl->m_bItemLines = FALSE;
        pControl->m_nMode = CBlockTextCtrl::MODE_ITEMS;
    }
    return 0;
}

// Stock title, comment, trend lines and table are stacked from the top at fixed offsets, while the
// sector title and text are measured from the bottom edge. The table ends at 281 and the sector
// title starts 83 above the bottom, so the two stay apart from a height of 364 upwards.
void CBlockDoctorJSZS::OnSize(UINT nType, int cx, int cy)
{
    CBlockWnd::OnSize(nType, cx, cy);
    m_rc0.SetRect(0, 0, cx, cy);
    const CRect& r = m_rc0;
    m_rcA.SetRect(r.right - 4, r.top + 25, r.right - 2, r.bottom - 5);
    m_rcB.SetRect(r.left + 30, r.top + 15, r.left + 194, r.top + 42);
    m_rcC.SetRect(r.left + 32, r.top + 42, r.left + 518, r.top + 88);
    m_rcD.SetRect(r.left + 20, m_rcC.bottom + 4, r.left + 521, m_rcC.bottom + 75);
    m_rcE.SetRect(r.left + 20, m_rcD.bottom + 4, r.left + 521, m_rcD.bottom + 118);
    m_table.m_rcOuter = m_rcE;
    m_table.m_rcInner.SetRect(r.left + 20, m_rcD.bottom + 9, r.left + 521, m_rcD.bottom + 113);
    m_rcG.SetRect(r.left + 32, r.bottom - 56, r.left + 518, r.bottom - 6);
    m_rcF.SetRect(r.left + 30, m_rcG.top - 27, r.left + 194, m_rcG.top);
    auto place = [](CBlockTextCtrl& control, const CRect& rc)
    {
        if (!blockdoctorjszs::IsMade(control))
            return;
        control.MoveWindow(rc.left, rc.top, rc.Width(), rc.Height(), TRUE);
        control.ShowWindow(SW_SHOW);
    };
    place(m_stockComment, m_rcC);
    place(m_trendLines, m_rcD);
    place(m_sectorComment, m_rcG);
}

// The millions digit of the id picks the market: 1000001 / 1000000 is 1 and gives the Shenzhen
// index, 600000 gives 0 and the Shanghai index.
DWORD CBlockDoctorJSZS::ReferenceIndexOf(DWORD dwGoodsID)
{
    return dwGoodsID / 1000000 == 1 ? blockdoctorjszs::kShenzhenIndex
                                    : blockdoctorjszs::kShanghaiIndex;
}

// The change in hundredths of a percent, rounded half away from zero. One extra digit is computed
// and then rounded off: 1016 against 1013 gives n = 296, then 301 / 10 = 30, or 0.30%. For a fall
// the 5 is subtracted, because integer division cuts towards zero: 1013 against 1016 gives -295,
// then -30. A missing price or close yields 0, which also keeps the division from a zero divisor.
int CBlockDoctorJSZS::ThirtyDayChange(INT64 nPrice, INT64 nClose30)
{
    if (nPrice == 0 || nClose30 == 0 || nPrice == nClose30)
        return 0;
    const INT64 n = (nPrice - nClose30) * 100000 / nClose30;
    return static_cast<int>(nPrice > nClose30 ? (n + 5) / 10 : (n - 5) / 10);
}

int CBlockDoctorJSZS::SetGoods(DWORD dwGoodsID)
{
    if (dwGoodsID == 0 || dwGoodsID == m_dwGoodsID)
        return 1;
    m_dwGoodsID = dwGoodsID;
    // Needed besides the cancel inside _RequestData, which a hidden block never reaches;
    // SetVisible relies on the old request being gone to ask for the new goods.
    _DeleteSocketData();
    _RequestData();
    return 1;
}

void CBlockDoctorJSZS::SetVisible(BOOL bVisible)
{
    const BOOL bWasVisible = IsVisible();
    CBlockWnd::SetVisible(bVisible);
    // Asks only on the step from hidden to visible and only when no document request is held.
    if (bVisible && !bWasVisible && m_documents.Get() == nullptr)
        _RequestData();
}

void CBlockDoctorJSZS::OnAfterLogin(int nFlag)
{
    CBlockWnd::OnAfterLogin(nFlag);
    _RequestData();
}

void CBlockDoctorJSZS::_RequestData()
{
    if (!IsVisible() || m_dwGoodsID == 0)
        return;
    if (const CGoods* pGoods = GetGoodsTable()->GetGoods(m_dwGoodsID, FALSE))
    {
        // The scores are read before the documents are asked for, because ShowDocument puts them
        // in front of the texts when the replies come.
        m_strStockScore = blockdoctorjszs::ScoreText(pGoods->GetValue(-8006));
        m_strSectorScore = blockdoctorjszs::ScoreText(pGoods->GetValue(-8007));
    }
    ClearContent();
    // Also empties m_unanswered, so the loop below starts from an empty list.
    _DeleteSocketData();
    const INT32 nIndustry = GetDoctorIndustryID(m_dwGoodsID);
    // The sector document is asked for under the industry's id, not the stock's. If nothing is
    // sent, the quotes and the callbacks are left out too.
    if (!m_documents.Send(this, {{static_cast<INT32>(m_dwGoodsID), doctor::kStockTrendDocument},
                                 {nIndustry, doctor::kSectorTrendDocument}}))
        return;
    // Notes the keys as the request holds them; OnSockDataRefreshed strikes them off one by one as
    // the replies come.
    const CSortArray<CNewsIndex>& keys = m_documents.Get()->m_arrKeys;
    for (INT_PTR i = 0; i < keys.GetSize(); ++i)
        m_unanswered.emplace_back(keys[i].nGoodsID, keys[i].nType);
    const DWORD dwIndex = ReferenceIndexOf(m_dwGoodsID);
    // Goods and index are both asked for and watched, since the table shows the changes of both.
    m_quotes.Send(this, {m_dwGoodsID, dwIndex});
    CValueDataManager& values = CValueDataManager::GetInstance();
    values.AddCallback(m_dwGoodsID, this);
    values.AddCallback(dwIndex, this);
    m_bCallbacks = true;
}

void CBlockDoctorJSZS::_DeleteSocketData()
{
    m_documents.Cancel();
    m_unanswered.clear();
    m_quotes.Cancel();
    // The flag keeps RemoveCallback to the case where _RequestData got as far as adding the
    // callbacks.
    if (m_bCallbacks)
    {
        // GetExisting may give null, and then there is nothing to take the callbacks from.
        if (CValueDataManager* pValues = CValueDataManager::GetExisting())
            pValues->RemoveCallback(this);
        m_bCallbacks = false;
    }
}

void CBlockDoctorJSZS::OnSockDataRefreshed(CNetworkData* pData)
{
    if (CDS_DoctorInfoData* pReply = m_documents.ReplyOf(pData))
    {
        // An empty reply answers the first document asked that has none yet; the server
        // answers in the order asked, stock trend first.
        if (pReply->m_strText.IsEmpty())
        {
            if (!m_unanswered.empty())
            {
                const int nType = m_unanswered.front().second;
                m_unanswered.erase(m_unanswered.begin());
                ClearContent(nType);
            }
            return;
        }
        // An answered key leaves the list, so that a later empty reply is matched to the right
        // document: once the stock trend has come with text, an empty reply stands for the sector
        // trend and clears only the sector comment.
        const CDoctorRequest::Key key(pReply->m_nGoodsID, pReply->m_nType);
        auto it = std::find(m_unanswered.begin(), m_unanswered.end(), key);
        if (it != m_unanswered.end())
            m_unanswered.erase(it);
        const CString strText = pReply->m_strText;
        ShowDocument(pReply->m_nType, strText, static_cast<DWORD>(pReply->m_nGoodsID));
        return;
    }
    // The quote reply serves only as a signal; the figures themselves are read from the goods
    // table.
    if (m_quotes.ReplyOf(pData) != nullptr)
        UpdateDaysTable();
}

void CBlockDoctorJSZS::OnValueDataChanged(DWORD dwGoodsID)
{
    // Lets through only the two ids the table is built from; the zero test keeps a block without
    // goods from matching.
    if (dwGoodsID != 0 && (dwGoodsID == m_dwGoodsID || dwGoodsID == ReferenceIndexOf(m_dwGoodsID)))
        UpdateDaysTable();
}

void CBlockDoctorJSZS::Invalidate0()
{
    // No background erase is asked for, as Draw fills the whole of m_rc0 itself.
    if (::IsWindow(m_hWnd))
        InvalidateRect(&m_rc0, FALSE);
}

void CBlockDoctorJSZS::ShowLines(CBlockTextCtrl& control, const std::vector<CTextCtrlItem>& lines,
                                 BOOL bLeadColumn)
{
    if (!blockdoctorjszs::IsMade(control))
        return;
    // Only the trend lines use the lead column, 80 pixels wide for captions such as "今日走势"; the
    // two comments pass FALSE and get a width of 0.
    control.m_bShowDateColumn = bLeadColumn;
    control.m_nDateColumnWidth = bLeadColumn ? 80 : 0;
    control.m_pDateFont = GetSkinFont("normaltext");
    control.m_clrDate = blockdoctorjszs::AppColor("color_ex44");
    const COLORREF clrText = blockdoctorjszs::AppColor("color_ex45");
    control.SetTextItems(lines, clrText, GetSkinFont("smalltext"), clrText,
                         blockdoctorjszs::AppColor("color_ex0"), FALSE);
}

void CBlockDoctorJSZS::ClearContent(int nType)
{
    // Type 0 clears the texts of both documents, another type only its own. The table is merely
    // given its size here; figures already in it stay until UpdateDaysTable replaces them.
    m_table.EnsureValues();
    if (nType == 0 || nType == doctor::kStockTrendDocument)
    {
        ShowLines(m_stockComment, {}, FALSE);
        ShowLines(m_trendLines, {}, FALSE);
    }
    if (nType == 0 || nType == doctor::kSectorTrendDocument)
        ShowLines(m_sectorComment, {}, FALSE);
    Invalidate0();
}

void CBlockDoctorJSZS::ShowDocument(int nType, const CString& strText, DWORD dwGoodsID)
{
    if (nType == doctor::kStockTrendDocument && dwGoodsID == m_dwGoodsID && dwGoodsID != 0)
    {
        CStringArray arrItems;
        // On a parse failure the controls keep what they show and nothing is repainted.
        if (ParseStockTrend(strText, arrItems) != 0)
            return;
        CString pstr[4];
        // Exactly four entries are made whatever the document holds; missing and empty ones become
        // a blank, so each line still has a text.
        for (int i = 0; i < 4; ++i)
        {
            // A document without items reads as four empty entries.
            pstr[i] = i < arrItems.GetSize() ? arrItems[i] : CString();
            if (pstr[i].IsEmpty())
                pstr[i] = " ";
        }
        // The document's order differs from the display: entry 0 is the comment, 1 the short-term,
        // 2 today's and 3 the long-term trend. Today's is shown first.
        ShowLines(m_trendLines,
                  {blockdoctorjszs::Line("今日走势", pstr[2]),
                   blockdoctorjszs::Line("短期走势", pstr[1]),
                   blockdoctorjszs::Line("长期走势", pstr[3])},
                  TRUE);
        ShowLines(m_stockComment, {blockdoctorjszs::Line(m_strStockScore, pstr[0])}, FALSE);
    }
    else if (nType == doctor::kSectorTrendDocument &&
             static_cast<INT32>(dwGoodsID) == GetDoctorIndustryID(m_dwGoodsID))
    {
        // A sector reply carries the industry's id, so it is checked against the industry of the
        // current goods; a reply for a former goods in another industry changes no text.
        CString strInfo;
        if (ParseSectorTrend(strText, strInfo) != 0)
            return;
        // Line breaks are taken out without a blank in their place, so the text becomes one
        // paragraph.
        strInfo.Remove('\n');
        strInfo.Remove('\r');
        if (strInfo.IsEmpty())
            strInfo = " ";
        ShowLines(m_sectorComment, {blockdoctorjszs::Line(m_strSectorScore, strInfo)}, FALSE);
    }
    Invalidate0();
}

void CBlockDoctorJSZS::UpdateDaysTable()
{
    m_table.EnsureValues();
    CGoods* pGoods = GetGoodsTable()->GetGoods(m_dwGoodsID, FALSE);
    // Without the goods the table keeps its former values and is only repainted.
    if (pGoods == nullptr)
    {
        Invalidate0();
        return;
    }
    CArray<int, int> arrValues;
    arrValues.SetSize(CDaysTable::kValueCount);
    int* pn = arrValues.GetData();
    // The zeros remain wherever no source is found: without the index in the table, its column
    // reads "0.00%".
    for (int i = 0; i < CDaysTable::kValueCount; ++i)
        pn[i] = 0;
    {
        // Holds the goods' lock for the reads of this block only. It is released before the
        // index's lock is taken, so the two are never held together here.
        CSingleLock lock(&pGoods->m_lock, TRUE);
        blockdoctorjszs::ChangesOf(*pGoods, pn);
        pn[4] = static_cast<int>(pGoods->GetValue(FIELD_TURNOVER5));
        const INT64 nShares = pGoods->GetValue(FIELD_FLOATSHARES);
        const INT64 nVolume = pGoods->m_xVolume.GetValue();
        // The 10-, 20- and 30-day turnover: today's volume plus the stored amount of the period,
        // over the float shares, in hundredths of a percent. With 1,000,000 plus 9,000,000 over
        // 200,000,000 shares this is 500, shown as "5.00%". Adding 0.5 before the cast rounds to
        // the nearest value, and a share count of zero or less gives 0 instead of a division.
        for (int k = 0; k < 3; ++k)
            pn[5 + k] =
                nShares > 0
                    ? static_cast<int>(
                          static_cast<double>(nVolume + pGoods->m_pxDoctorAmount[k].GetValue()) *
                              10000.0 / static_cast<double>(nShares) +
                          0.5)
                    : 0;
    }
    if (CGoods* pIndex = GetGoodsTable()->GetGoods(ReferenceIndexOf(m_dwGoodsID), FALSE))
    {
        CSingleLock lock(&pIndex->m_lock, TRUE);
        // The index's four changes go to slots 8 to 11, the last column of the table.
        blockdoctorjszs::ChangesOf(*pIndex, pn + 8);
    }
    m_table.SetValues(arrValues);
    Invalidate0();
}

void CBlockDoctorJSZS::Draw(CDC* pDC)
{
    if (pDC == nullptr)
        return;
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    pDC->FillSolidRect(&m_rc0, blockdoctorjszs::AppColor("color_ex0"));
    DrawBorderLine(pDC, m_rcA, GetSkinColor("no_main_them_border_line_1"),
                   GetSkinColor("no_main_them_border_line_2"), 3);
    CImage* pImage = m_titleImage.pImage;
    // Without a title image the two captions are still drawn, on the plain background.
    if (pImage != nullptr && !pImage->IsNull())
    {
        // The same image is stretched over both title bars, its full size being the source
        // rectangle.
        for (const CRect* pRect : {&m_rcB, &m_rcF})
            pImage->Draw(pDC->GetSafeHdc(), *pRect,
                         CRect(0, 0, pImage->GetWidth(), pImage->GetHeight()));
    }
    CFont* pOldFont = pDC->SelectObject(GetSkinFont("normaltextb"));
    pDC->SetTextColor(GetSkinColor("stockname"));
    constexpr UINT kLeft = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
    pDC->DrawText("  个股走势:", &m_rcB, kLeft);
    pDC->DrawText("  板块走势:", &m_rcF, kLeft);
    pDC->SelectObject(GetSkinFont("largetextb"));
    pDC->SetTextColor(blockdoctorjszs::AppColor("doctor_jbzd_tabtext"));
    constexpr UINT kCentre = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    // The scores are centred in the right half of each title bar, x 112 to 194, so that they stay
    // clear of the captions at the left.
    CRect rcStock((m_rcB.left + m_rcB.right) / 2, m_rcB.top, m_rcB.right, m_rcB.bottom);
    CRect rcSector((m_rcF.left + m_rcF.right) / 2, m_rcF.top, m_rcF.right, m_rcF.bottom);
    pDC->DrawText(m_strStockScore, &rcStock, kCentre);
    pDC->DrawText(m_strSectorScore, &rcSector, kCentre);
    pDC->SelectObject(pOldFont);
    m_table.Draw(pDC);
    pDC->SetBkMode(nOldMode);
}

void CBlockDoctorJSZS::OnSkinChanged()
{
    if (!::IsWindow(m_hWnd))
        return;
    CBlockWnd::OnSkinChanged();
    // The table needs no such refresh, because it fetches its colours and fonts at each Draw.
    CResourceManager::getInstance()->GetAppImage(m_titleImage);
    for (CBlockTextCtrl* pControl : {&m_stockComment, &m_trendLines, &m_sectorComment})
    {
        if (!blockdoctorjszs::IsMade(*pControl))
            continue;
        // The controls keep the colours ShowLines gave them, so these are replaced before
        // RefreshSkin.
        pControl->m_clrText = blockdoctorjszs::AppColor("color_ex45");
        pControl->m_clrBack = blockdoctorjszs::AppColor("color_ex0");
        pControl->m_clrTail = blockdoctorjszs::AppColor("color_ex45");
        pControl->m_clrDate = blockdoctorjszs::AppColor("color_ex44");
        pControl->RefreshSkin();
    }
}

// ---------------------------------------------------------------------------------------------
// The chart header

CBlockDoctorJSZS_ChartHeader::CBlockDoctorJSZS_ChartHeader(CPage* pPage, CPageItem* pItem)
    : CBlockWnd(pPage, pItem)
{
}

void CBlockDoctorJSZS_ChartHeader::SetParamers(const PageParamMap& params)
{
    CBlockWnd::SetParamers(params);
    auto it = params.find("period_type");
    // A missing or non-numeric parameter gives 0, for which HeaderTexts returns nothing and Draw
    // paints only the background.
    m_nPeriodType = it != params.end() ? std::atoi(it->second.GetString()) : 0;
}

int CBlockDoctorJSZS_ChartHeader::SetGoods(DWORD dwGoodsID)
{
    // An unchanged goods returns 0 without reaching the base class or repainting.
    if (dwGoodsID == m_dwGoodsID)
        return 0;
    const int nResult = CBlockWnd::SetGoods(dwGoodsID);
    if (::IsWindow(m_hWnd))
        InvalidateRect(nullptr, TRUE);
    return nResult;
}

// The texts are listed from right to left, the order in which Draw places them: for period type 2
// the screen reads "趋势叠加图", then the index, then the goods' name at the right edge. Type 1 has a
// fixed text and needs no goods; type 2 gives nothing when the goods is not in the table.
std::vector<std::pair<CString, const char*>> CBlockDoctorJSZS_ChartHeader::HeaderTexts() const
{
    if (m_nPeriodType == 1)
        return {{"日K", "text"}};
    if (m_nPeriodType != 2)
        return {};
    const CGoods* pGoods = GetGoodsTable()->GetGoods(m_dwGoodsID, FALSE);
    if (pGoods == nullptr)
        return {};
    CString strName;
    strName.Format("--%s", pGoods->GetName().GetString());
    CString strIndex;
    // The same test of the millions digit as in ReferenceIndexOf; the two have to agree, or the
    // caption names another index than the one the days table uses.
    strIndex.Format("--%s", m_dwGoodsID / 1000000 == 1 ? "深证成指" : "上证综指");
    return {{strName, "pic_bar"}, {strIndex, "pic_ind"}, {"趋势叠加图", "text"}};
}

void CBlockDoctorJSZS_ChartHeader::Draw(CDC* pDC)
{
    if (pDC == nullptr)
        return;
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    CRect rcClient;
    GetClientRect(&rcClient);
    pDC->FillSolidRect(&rcClient, blockdoctorjszs::AppColor("color_ex0"));
    CFont* pOldFont = pDC->SelectObject(GetSkinFont("smalltext"));
    CRect rcText = rcClient;
    rcText.right -= 25;
    rcText.bottom -= 2;
    for (const auto& [strText, pszColour] : HeaderTexts())
    {
        pDC->SetTextColor(GetSkinColor(pszColour));
        pDC->DrawText(strText, &rcText, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE);
        // Moves the right edge to the start of the text just drawn, so the next one ends there.
        // The width is measured with the font still selected, which makes it match the drawn text.
        rcText.right -= pDC->GetTextExtent(strText).cx;
    }
    pDC->SelectObject(pOldFont);
    pDC->SetBkMode(nOldMode);
}
