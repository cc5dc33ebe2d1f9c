/*
 * Draws eighteen figures of one stock in three labelled groups, with tips over the names and
 * labels that open a section of the page. Growth and cash-flow texts come from the company
 * document, taken from the local store or requested from the server, and are kept as strings;
 * ValueText reads the remaining figures from the goods table while drawing. The static rectangle
 * functions derive the grid from the client area, and drawing and tips share them. Label clicks
 * instead use the rectangles that DrawGroupLabel stored, so a label must have been painted before
 * it reacts. Goods changes and logins cancel the request and the value callback before asking
 * again.
 */
#include "diagnosis/side/BlockJBMX2.h"

#include "diagnosis/side/GrowthText.h"

#include "core/base/DrawRoutines.h"
#include "core/base/ShellServices.h"
#include "core/diagnosis/DoctorDocuments.h"
#include "core/diagnosis/InfoFile.h"
#include "core/goods/Fields.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "platform/wqframe/ResourceManager.h"
#include "ui/popups/FloatTipSet.h"

#include <algorithm>
#include <cstdlib>
#include <new>

IMPLEMENT_DYNAMIC(CBlockJBM_X2, CBlockWnd)

BEGIN_MESSAGE_MAP(CBlockJBM_X2, CBlockWnd)
ON_WM_KILLFOCUS()
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

namespace blockjbmx2
{

constexpr DWORD kAShareMask = 0x12002002;
constexpr UINT kHandCursor = 344;
// Width of the label strip at the left of each group; the two item columns share what remains.
constexpr int kLabelWidth = 28;
// What the growth and cash-flow figures read until the goods' own document is shown.
const char* const kNoText = " — ";
const char* const kGroupLabels[3] = {"估值", "股本", "业绩"};
// Indexed by group like the labels above. OpenSection may replace the last code, depending on the
// goods.
const int kSectionCodes[3] = {2, 4, 10};

const char* SignColour(double v)
{
    // The results are skin colour names, to be looked up through GetSkinColor.
    return v > 0 ? "rise" : (v < 0 ? "fall" : "equal");
}

} // namespace blockjbmx2

// The position decides the place: six items per group, filled left to right and then down. Moving
// an entry moves it on screen and can put it under another group's label.
const CBlockJBM_X2::Item CBlockJBM_X2::kItems[kItemCount] = {
    {"净利增长", kProfitGrowth}, {"市 盈 率", -161}, {"主营增长", kRevenueGrowth},
    {"市 净 率", -164},          {"每股收益", 1029}, {"每股净资", 1030},
    {"总 股 本", 1000},          {"总 市 值", -601}, {"流通股本", 505},
    {"流通市值", -602},          {"股东户数", 1036}, {"户均持股", 1037},
    {"主营收入", 1017},          {"营业利润", 1020}, {"净 利 润", 1026},
    {"主营利润", 1018},          {"净资收益", 1033}, {"现 金 流", kCashFlow},
};

CBlockWnd* NewBlockJBM_X2(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockJBM_X2(pPage, pItem);
}

CBlockJBM_X2::CBlockJBM_X2(CPage* pPage, CPageItem* pItem) : CBlockWnd(pPage, pItem)
{
    // The bubble set has to exist before the mouse handlers ask it for tips.
    CFloatTipSet::EnsureInstance();
}

CBlockJBM_X2::~CBlockJBM_X2()
{
    // The bubble set is the application's: only this block's bubbles go.
    CFloatTipSet::RemoveOwner(CFloatTipSet::Instance, this);
    _DeleteSocketData();
}

// Splits an amount into number and unit, keeping about three or four digits. Below 100,000 the
// number is written in full without a unit.
void CBlockJBM_X2::FormatWithUnit(INT64 nValue, CString& strNumber, CString& strUnit)
{
    const char* pszSign = nValue < 0 ? "-" : "";
    // Negating in unsigned arithmetic also works for the smallest INT64, whose positive
    // counterpart does not fit into the signed type.
    const UINT64 a = nValue < 0 ? 0 - static_cast<UINT64>(nValue) : static_cast<UINT64>(nValue);
    strUnit.Empty();
    // Divides with rounding to the nearest, halves upwards: a = 123456 and d = 100 give 1235.
    auto q = [a](UINT64 d) { return static_cast<long long>((a + d / 2) / d); };
    CString str;
    if (a < 100000ULL)
        str.Format("%lld", static_cast<long long>(a));
    else if (a < 1000000ULL)
        str.Format("%lld.%01lld", q(100) / 100, q(100) % 100 / 10);
    else if (a < 10000000ULL)
        str.Format("%lld.%01lld", q(1000) / 10, q(1000) % 10);
    else if (a < 100000000ULL)
        str.Format("%lld", q(10000));
    else if (a < 1000000000ULL)
        str.Format("%lld.%01lld", q(100000) / 1000, q(100000) % 1000 / 100);
    else if (a < 10000000000ULL)
        str.Format("%lld.%01lld", q(1000000) / 100, q(1000000) % 100 / 10);
    else if (a < 100000000000ULL)
        str.Format("%lld.%01lld", q(10000000) / 10, q(10000000) % 10);
    else
        str.Format("%lld", q(100000000));
    // The unit follows the amount before rounding, so 99,999,999 reads 10000 in ten-thousands and
    // does not move on to the larger unit.
    if (a >= 100000ULL)
        strUnit = a < 100000000ULL ? "万" : "亿";
    strNumber = pszSign + str;
}

void CBlockJBM_X2::ValueText(int nField, CString& strText, const char*& pszColour) const
{
    strText.Empty();
    pszColour = "equal";
    const CGoods* pGoods = GetGoodsTable()->GetGoods(m_dwGoodsID, FALSE);
    // The text stays empty without goods, and DrawItemValue then draws nothing.
    if (pGoods == nullptr)
        return;
    if (nField == kProfitGrowth || nField == kRevenueGrowth || nField == 1033)
    {
        // The document figures are stored as text, and atof stops at the percent sign: "12.34%"
        // gives 12.34, shown as 12.3%. The placeholder gives 0 and so becomes a dash. Field 1033
        // is held in hundredths, so 1234 takes the same course.
        const double v = nField == kProfitGrowth    ? std::atof(m_strProfitGrowth.GetString())
                         : nField == kRevenueGrowth ? std::atof(m_strRevenueGrowth.GetString())
                                                    : pGoods->GetValue(1033) / 100.0;
        pszColour = blockjbmx2::SignColour(v);
        if (v == 0)
            strText = "—";
        else
            strText.Format("%.01f%%", v);
        return;
    }
    if (nField == -161 || nField == -164 || nField == 1029 || nField == 1030)
    {
        // The field's format type selects the scale: 1250000 with type 21 gives 1.25, while 1250
        // with another type gives 12.50.
        const double v = static_cast<double>(pGoods->GetValue(nField)) /
                         (GetFieldFormatType(nField) == 21 ? 1000000.0 : 100.0);
        pszColour = blockjbmx2::SignColour(v);
        if (v == 0)
            strText = "0.0";
        else
            strText.Format("%.02f", v);
        return;
    }
    if (nField == kCashFlow)
    {
        pszColour = "not_main_theme_text";
        // The amount gets three decimals, 0.5 reading 0.500, and its colour does not depend on the
        // sign.
        strText.Format("%.3f元/股", std::atof(m_strCashFlow.GetString()));
        return;
    }
    // The remaining fields are whole amounts. Their colour depends on the format type, and types
    // not named below are coloured by sign.
    const INT64 a = FinanceShownAmount(nField, pGoods->GetValue(nField));
    const WORD k = GetFieldFormatType(nField);
    if (k == 23 || k == 2)
        pszColour = "volume";
    else if (k == 24 || k == 22)
        pszColour = "amount";
    else if (k == 57 || k == 59 || k == 61)
        pszColour = "not_main_theme_text";
    else
        pszColour = blockjbmx2::SignColour(static_cast<double>(a));
    if (a == 0)
    {
        strText = "—";
        return;
    }
    CString strNumber, strUnit;
    FormatWithUnit(a, strNumber, strUnit);
    // The remainder test picks the holder count, as 1036 % 1000 = 36. Negative ids keep a negative
    // remainder in C++ and cannot match it.
    const char* pszSuffix = nField % 1000 == 36 ? "户" : ((k == 23 || k == 2) ? "股" : "元");
    strText = strNumber + strUnit + pszSuffix;
}

CRect CBlockJBM_X2::GroupRect(const CRect& r, int g)
{
    const int gh = r.Height() / 3;
    // One pixel separates the groups: a height of 302 gives groups of 100 starting at 0, 101 and
    // 202.
    const int gt = r.top + g * (gh + 1);
    // Ends one pixel short of the strip, leaving room for the vertical line that DrawGroupLabel
    // puts at the right edge.
    return CRect(r.left, gt, r.left + blockjbmx2::kLabelWidth - 1, gt + gh);
}

CRect CBlockJBM_X2::ItemRect(const CRect& r, int i)
{
    const int gh = r.Height() / 3;
    // A group is split into four row heights for three rows, and the spare one becomes half a row
    // of space above and below.
    const int rh = gh / 4;
    // Item 9 gives group 1, row 1 and the right column. With a height of 302 its top is 101 + 1 +
    // 12 + 25 = 139.
    const int g = i / 6, row = i % 6 / 2, c = i % 2;
    const int mid = r.left + blockjbmx2::kLabelWidth + (r.Width() - blockjbmx2::kLabelWidth) / 2;
    // Must stay the same formula as in GroupRect, or the items drift away from their labels.
    const int gt = r.top + g * (gh + 1);
    const int top = gt + 1 + rh / 2 + row * rh;
    return c == 0 ? CRect(r.left + blockjbmx2::kLabelWidth, top, mid, top + rh)
                  : CRect(mid, top, r.right, top + rh);
}

CRect CBlockJBM_X2::NameArea(const CRect& r, int i)
{
    const CRect rc = ItemRect(r, i);
    // Covers the name but not the value: it starts at the same 12-pixel indent as the drawn name
    // and ends before the value's indent of 72.
    return CRect(rc.left + 12, rc.top, rc.left + 62, rc.top + r.Height() / 12);
}

void CBlockJBM_X2::ClearTexts()
{
    m_strProfitGrowth = blockjbmx2::kNoText;
    m_strRevenueGrowth = blockjbmx2::kNoText;
    m_strCashFlow = blockjbmx2::kNoText;
}

int CBlockJBM_X2::SetGoods(DWORD dwGoodsID)
{
    if (dwGoodsID == m_dwGoodsID)
        return 1;
    m_dwGoodsID = dwGoodsID;
    // The previous stock's figures must not stand for this one's, whatever the store holds.
    ClearTexts();
    _DeleteSocketData();
    // Forgets which goods the last request was for, so _RequestData sees the new goods as not yet
    // asked.
    m_dwAsked = 0;
    CString strText;
    if (dwGoodsID != 0 &&
        CInfoFile::GetInstance().ReadCompanyText(static_cast<INT32>(dwGoodsID), strText) == 0)
        ShowDocument(strText, dwGoodsID);
    else
        _RequestData();
    if (::IsWindow(m_hWnd))
        InvalidateRect(nullptr, TRUE);
    return 1;
}

void CBlockJBM_X2::_RequestData()
{
    if (!IsVisible() || m_dwGoodsID == 0)
        return;
    CString strText;
    if (CInfoFile::GetInstance().ReadCompanyText(static_cast<INT32>(m_dwGoodsID), strText) == 0)
        ShowDocument(strText, m_dwGoodsID);
    else if (m_request.Get() == nullptr || m_dwAsked != m_dwGoodsID)
    {
        m_request.Cancel();
        if (m_request.Send(this, {{static_cast<INT32>(m_dwGoodsID), doctor::kCompanyDocument}}))
        {
            // Noted after a successful send only, so a failed one can be tried again by the next
            // call.
            m_dwAsked = m_dwGoodsID;
            ++m_nRequests;
        }
    }
    // Registered whether or not the store had the document, since the table figures change on
    // their own. SetGoods unregisters first, so the id given here is that of the current goods.
    if (!m_bCallback)
    {
        CValueDataManager::GetInstance().AddCallback(m_dwGoodsID, this);
        m_bCallback = true;
    }
}

void CBlockJBM_X2::_DeleteSocketData()
{
    m_request.Cancel();
    if (m_bCallback)
    {
        // With no manager there is no registration left to remove, and resetting the flag is
        // enough.
        if (CValueDataManager* pValues = CValueDataManager::GetExisting())
            pValues->RemoveCallback(this);
        m_bCallback = false;
    }
}

void CBlockJBM_X2::OnSockDataRefreshed(CNetworkData* pData)
{
    if (CDS_DoctorInfoData* pReply = m_request.ReplyOf(pData))
    {
        const CString strText = pReply->m_strText;
        ShowDocument(strText, static_cast<DWORD>(pReply->m_nGoodsID));
    }
}

void CBlockJBM_X2::OnValueDataChanged(DWORD dwGoodsID)
{
    // A repaint is enough, because ValueText reads the table values anew on each draw.
    if (dwGoodsID != 0 && dwGoodsID == m_dwGoodsID && ::IsWindow(m_hWnd))
        InvalidateRect(nullptr, TRUE);
}

void CBlockJBM_X2::ShowDocument(const CString& strText, DWORD dwGoodsID)
{
    // Keeps a late reply for earlier goods from filling in the figures of the current ones.
    if (dwGoodsID != m_dwGoodsID || dwGoodsID == 0)
        return;
    CString strRevenue, strCash, strProfit;
    // After a failed parse the three texts stay untouched; following a change of goods these are
    // the dashes.
    if (ParseGrowthItems(strText, strRevenue, strCash, strProfit) != 0)
        return;
    auto percent = [](const CString& str)
    {
        const double v = GrowthPercentOf(str);
        CString strOut;
        // Zero growth is stored as the placeholder, so a missing figure and a true zero look
        // alike.
        if (v == 0)
            strOut = blockjbmx2::kNoText;
        else
            strOut.Format("%.2f%%", v);
        return strOut;
    };
    m_strProfitGrowth = percent(strProfit);
    m_strRevenueGrowth = percent(strRevenue);
    m_strCashFlow = strCash.IsEmpty() ? CString(blockjbmx2::kNoText) : strCash;
    if (::IsWindow(m_hWnd))
        InvalidateRect(nullptr, TRUE);
}

void CBlockJBM_X2::Draw(CDC* pDC)
{
    if (pDC == nullptr)
        return;
    CBlockWnd::Draw(pDC); // the background, else old figures show through
    CRect r;
    GetClientRect(&r);
    // Without goods the bare background remains. Label places from an earlier draw may still be
    // stored, but CanOpenSection refuses to open anything then.
    if (GetGoodsTable()->GetGoods(m_dwGoodsID, FALSE) == nullptr || r.Height() / 3 < 0)
        return;
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    // The pen is a local object and must be deselected before it is destroyed, which the restoring
    // lines at the end take care of.
    CPen pen(PS_SOLID, 1, GetSkinColor("not_main_theme_text"));
    CPen* pOldPen = pDC->SelectObject(&pen);
    CFont* pOldFont = pDC->SelectObject(GetSkinFont("normaltext"));
    const COLORREF clrOld = pDC->GetTextColor();
    for (int g = 0; g < 3; ++g)
    {
        const CRect rcGroup = GroupRect(r, g);
        DrawGroupLabel(pDC, blockjbmx2::kGroupLabels[g], rcGroup, g);
        DrawSolidLine(pDC, r.left, rcGroup.top, g == 0 ? r.right : r.right - 4, rcGroup.top,
                      GetSkinColor(g == 0 ? "little_border" : "pic_axe"));
        for (int i = g * 6; i < g * 6 + 6; ++i)
        {
            const CRect rc = ItemRect(r, i);
            DrawItemName(pDC, CRect(rc.left + 12, rc.top, rc.right - 3, rc.bottom),
                         kItems[i].pszName);
            // Values begin 60 pixels to the right of the names, in both columns.
            DrawItemValue(pDC, CRect(rc.left + 72, rc.top, rc.right - 3, rc.bottom),
                          kItems[i].nField);
        }
    }
    pDC->SetTextColor(clrOld);
    pDC->SelectObject(pOldFont);
    pDC->SelectObject(pOldPen);
    pDC->SetBkMode(nOldMode);
}

void CBlockJBM_X2::DrawGroupLabel(CDC* pDC, const char* pszLabel, const CRect& rc, int g)
{
    if (rc.Width() <= 0 || rc.Height() <= 0)
        return;
    // Stored for GroupAt. A group too small to draw returns above and leaves its old entry
    // unchanged.
    m_rcGroup[g] = rc;
    pDC->FillSolidRect(&rc, CResourceManager::getInstance()->GetAppColor("color_ex51"));
    // Two 14-pixel characters with a gap of 14 need 42 pixels. In a strip 27 by 100 they start at
    // x = 6, y = 29, the second at y = 57; if either direction is too small, both offsets become
    // 0.
    int x = (rc.Width() - 14) / 2, y = (rc.Height() - 42) / 2;
    if (x < 0 || y < 0)
        x = y = 0;
    pDC->SelectObject(GetSkinFont("normaltext"));
    pDC->SetTextColor(GetSkinColor("stockname"));
    // Each label is two characters of two bytes.
    const CString strLabel(pszLabel);
    for (int k = 0; k < 2; ++k)
    {
        CRect rcChar(rc.left + x, rc.top + y + 28 * k, rc.left + x + 14, rc.top + y + 28 * k + 14);
        pDC->DrawText(strLabel.Mid(2 * k, 2), &rcChar, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    DrawSolidLine(pDC, rc.right, rc.top, rc.right, rc.bottom, GetSkinColor("little_border"));
}

void CBlockJBM_X2::DrawItemName(CDC* pDC, const CRect& rc, const char* pszName)
{
    pDC->SelectObject(GetSkinFont("smalltext"));
    pDC->SetTextColor(GetSkinColor("not_main_theme_text"));
    CRect rcText = rc;
    pDC->DrawText(pszName, &rcText, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

void CBlockJBM_X2::DrawItemValue(CDC* pDC, const CRect& rc, int nField)
{
    CString strText;
    const char* pszColour = "equal";
    ValueText(nField, strText, pszColour);
    if (strText.IsEmpty())
        return;
    pDC->SelectObject(GetSkinFont("smallint"));
    pDC->SetTextColor(GetSkinColor(pszColour));
    CRect rcText = rc;
    pDC->DrawText(strText, &rcText, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

BOOL CBlockJBM_X2::CanOpenSection() const
{
    const CGoods* pGoods = GetGoodsTable()->GetGoods(m_dwGoodsID, FALSE);
    if (pGoods == nullptr)
        return FALSE;
    const DWORD m = pGoods->m_dwCategory;
    // The categories are compared as whole values, not as bits, so one that combines a listed bit
    // with others is not excluded. Markets other than 0 and 1 open nothing.
    if (pGoods->m_cMarket == 1)
        return m != 0x1000 && m != 0x8000 && m != 0x10000 && m != 0x20000 && m != 0x20000000;
    if (pGoods->m_cMarket == 0)
        return m != 1 && m != 8 && m != 16 && m != 32 && m != 1024;
    return FALSE;
}

void CBlockJBM_X2::OpenSection(int nCode)
{
    const CGoods* pGoods = GetGoodsTable()->GetGoods(m_dwGoodsID, FALSE);
    // Goods with this category bit get code 7 in place of 10; the codes of the other two groups
    // pass unchanged.
    if (nCode == 10 && pGoods != nullptr && (pGoods->m_dwCategory & 0x10000000) != 0)
        nCode = 7;
    if (m_pPage != nullptr && ::IsWindow(m_pPage->GetSafeHwnd()))
        m_pPage->PostMessage(WM_JBM_OPEN_SECTION, m_dwGoodsID, nCode);
}

int CBlockJBM_X2::GroupAt(CPoint pt) const
{
    // Tests the places last painted; -1 means that the point lies on no label.
    for (int g = 0; g < 3; ++g)
        if (m_rcGroup[g].PtInRect(pt))
            return g;
    return -1;
}

void CBlockJBM_X2::ShowItemTip(CPoint pt)
{
    CRect r;
    GetClientRect(&r);
    for (int i = 0; i < kItemCount; ++i)
    {
        // Computed from the client area like the drawing, so the tips need no stored rectangles.
        const CRect rc = NameArea(r, i);
        if (rc.PtInRect(pt))
        {
            CFloatTipSet::ShowTip(CFloatTipSet::Instance, this, kItems[i].pszName, "", &rc, 68,
                                  CFloatTipSet::KIND_PROMPT, kItems[i].pszName);
            return;
        }
    }
}

void CBlockJBM_X2::MouseMove(UINT nFlags, CPoint pt)
{
    CBlockWnd::MouseMove(nFlags, pt);
    if (GroupAt(pt) >= 0)
    {
        if (CanOpenSection())
            ::SetCursor(GetSkinCursor(blockjbmx2::kHandCursor));
        // Labels have no tip, so the search through the item names is skipped, whether or not the
        // label can be opened.
        return;
    }
    ShowItemTip(pt);
}

void CBlockJBM_X2::MouseLeave()
{
    CBlockWnd::MouseLeave();
    ::SetCursor(GetSkinCursorSlot(0));
}

void CBlockJBM_X2::LButtonDown(UINT nFlags, CPoint pt)
{
    CBlockWnd::LButtonDown(nFlags, pt);
    if (GroupAt(pt) >= 0)
        SetCapture();
}

void CBlockJBM_X2::LButtonUp(UINT nFlags, CPoint pt)
{
    CBlockWnd::LButtonUp(nFlags, pt);
    // Without the capture the press did not start on a label, and the release is ignored.
    if (!::IsWindow(m_hWnd) || ::GetCapture() != m_hWnd)
        return;
    ::ReleaseCapture();
    const int g = GroupAt(pt);
    // The label under the release counts, even if the press was on another. CanOpenSection is
    // asked again because the cursor check in MouseMove is for display alone.
    if (g >= 0 && CanOpenSection())
        OpenSection(blockjbmx2::kSectionCodes[g]);
}

BOOL CBlockJBM_X2::PreTranslateMessage(MSG* pMsg)
{
    // The bubbles see the message before it is dispatched; it is passed on, not consumed.
    CFloatTipSet::RelayMouseEvent(CFloatTipSet::Instance, pMsg, this);
    return CBlockWnd::PreTranslateMessage(pMsg);
}

void CBlockJBM_X2::OnKillFocus(CWnd* pNewWnd)
{
    CBlockWnd::OnKillFocus(pNewWnd);
    // Giving up the capture cancels a press in progress, so its release opens no section.
    if (::IsWindow(m_hWnd) && ::GetCapture() == m_hWnd)
        ::ReleaseCapture();
}

void CBlockJBM_X2::OnShowWindow(BOOL bShow, UINT nStatus)
{
    CBlockWnd::OnShowWindow(bShow, nStatus);
    if (!bShow)
        CFloatTipSet::HideAll(CFloatTipSet::Instance);
}

void CBlockJBM_X2::OnSkinChanged()
{
    CFloatTipSet::RebuildAll(CFloatTipSet::Instance);
    CBlockWnd::OnSkinChanged();
}

void CBlockJBM_X2::SetVisible(BOOL bVisible)
{
    // Taken before the base call so that a real change from hidden to shown can be told from a
    // repeated call.
    const BOOL bWasVisible = IsVisible();
    CBlockWnd::SetVisible(bVisible);
    if (bVisible && !bWasVisible && m_request.Get() == nullptr)
        _RequestData();
}

void CBlockJBM_X2::OnAfterLogin(int nFlag)
{
    CBlockWnd::OnAfterLogin(nFlag);
    // Besides dropping the old request, this clears the registration even for a hidden block,
    // where _RequestData does nothing.
    _DeleteSocketData();
    _RequestData();
}
