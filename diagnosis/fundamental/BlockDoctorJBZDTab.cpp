/*
 * Keeps a vertical strip of tabs, draws a name and score on each, and tells the page which one the
 * mouse points at. OnCreate makes the tab items, OnSize places them, and SetGoods writes their
 * texts, so the items must exist before goods are set. MouseMove tests the same rectangles that
 * Draw paints. The selection is held twice, as an index in the strip and as a flag in the item,
 * and the two have to change together.
 */
#include "diagnosis/fundamental/BlockDoctorJBZDTab.h"

#include "core/base/DrawRoutines.h"
#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "diagnosis/pages/PageDoctor.h"
#include "platform/win/gdi/Image.h"

#include <new>

IMPLEMENT_DYNAMIC(CBlockDoctorJBZD_Tab, CBlockWnd)

BEGIN_MESSAGE_MAP(CBlockDoctorJBZD_Tab, CBlockWnd)
ON_WM_CREATE()
ON_WM_SIZE()
END_MESSAGE_MAP()

namespace blockdoctorjbzdtab
{

struct TabOfDimension
{
    const char* pszName;
    int nScoreField;
};

// The row order is the order on screen and also the index posted to the page, so moving a row
// changes what the page is told. The score fields do not follow that order: the second tab reads
// -8002, the third -8001.
const TabOfDimension kTabs[CBlockDoctorJBZD_Tab::kTabCount] = {
    {"公司运营", -8000}, {"行业背景", -8002}, {"消息测评", -8001}, {"机构动向", -8003}};

const char* const kImageKey = "doctor_jbzd_tabbk";

// Gives back the font to restore, or null when the skin has no such font and nothing was selected.
CFont* SelectFontOf(CDC* pDC, const char* pszKey)
{
    CFont* pFont = GetSkinFont(pszKey);
    return pFont != nullptr ? pDC->SelectObject(pFont) : nullptr;
}

} // namespace blockdoctorjbzdtab

CBlockWnd* NewBlockDoctorJBZD_Tab(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockDoctorJBZD_Tab(pPage, pItem);
}

CBlockDoctorJBZD_Tab::CBlockDoctorJBZD_Tab(CPage* pPage, CPageItem* pItem) : CBlockWnd(pPage, pItem)
{
}

CBlockDoctorJBZD_Tab::~CBlockDoctorJBZD_Tab()
{
    while (m_arrTabs.GetSize() > 0)
    {
        // The array holds untyped pointers; Tab() restores the type so that the destructor runs.
        delete Tab(0);
        m_arrTabs.RemoveAt(0);
    }
    // The tabs are gone by now, so handlers that run during the destruction find a count of 0 and
    // their tab loops do nothing.
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

CString CBlockDoctorJBZD_Tab::ScoreText(int nValue)
{
    CString str;
    // Integer division cuts instead of rounding: 809 gives 809 / 100 = 8 and 9 / 10 = 0, so "8.0".
    str.Format("%d.%d", nValue / 100, nValue % 100 / 10);
    return str;
}

void CBlockDoctorJBZD_Tab::PostToPage(int nTab)
{
    HWND hPage = m_pPage != nullptr ? m_pPage->GetSafeHwnd() : nullptr;
    // The message is posted, not sent, so the page handles it after the current handler here has
    // returned.
    if (hPage != nullptr && ::IsWindow(hPage))
        ::PostMessage(hPage, WM_DOCTOR_SUB_TAB, static_cast<WPARAM>(nTab), 0);
}

int CBlockDoctorJBZD_Tab::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CBlockWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    for (int i = 0; i < kTabCount; ++i)
    {
        auto* pTab = new CTabItem;
        pTab->m_image.strKey = blockdoctorjbzdtab::kImageKey;
        CResourceManager::getInstance()->GetAppImage(pTab->m_image);
        m_arrTabs.Add(pTab);
    }
    m_nSelected = 0;
    Tab(0)->m_nSelected = 1;
    // The page starts on the company operation tab.
    PostToPage(0);
    return 0;
}

void CBlockDoctorJBZD_Tab::OnSize(UINT nType, int cx, int cy)
{
    CBlockWnd::OnSize(nType, cx, cy);
    m_rcBlock.SetRect(0, 0, cx, cy);
    CRect rcInner = m_rcBlock;
    rcInner.DeflateRect(1, 1);
    // A pitch of 103 with a height of 102 leaves one free pixel row between tabs: the first covers
    // 1 to 103, the next starts at 104.
    for (int i = 0; i < GetTabCount(); ++i)
        Tab(i)->m_rect.SetRect(rcInner.left, rcInner.top + 103 * i, rcInner.left + kTabWidth,
                               rcInner.top + 103 * i + kTabHeight);
}

int CBlockDoctorJBZD_Tab::SetGoods(DWORD dwGoodsID)
{
    // Setting the same goods again returns here, so the scores are not read a second time.
    if (dwGoodsID == 0 || dwGoodsID == m_dwGoodsID)
        return 1;
    m_dwGoodsID = dwGoodsID;
    CGoods* pGoods = GetGoodsTable()->GetGoods(dwGoodsID, FALSE);
    if (pGoods == nullptr)
        return 1;
    for (int i = 0; i < GetTabCount() && i < kTabCount; ++i)
    {
        const auto v = static_cast<int>(
            static_cast<INT32>(pGoods->GetValue(blockdoctorjbzdtab::kTabs[i].nScoreField)));
        // DrawTab splits this text at the first "|", so a tab name must not contain one.
        Tab(i)->m_strText = CString(blockdoctorjbzdtab::kTabs[i].pszName) + "|" + ScoreText(v);
    }
    if (::IsWindow(m_hWnd))
        InvalidateRect(&m_rcBlock, FALSE);
    return 1;
}

void CBlockDoctorJBZD_Tab::MouseMove(UINT nFlags, CPoint pt)
{
    CBlockWnd::MouseMove(nFlags, pt);
    int nHit = -1;
    for (int i = 0; i < GetTabCount() && nHit < 0; ++i)
        if (Tab(i)->m_rect.PtInRect(pt))
            nHit = i;
    if (nHit < 0 || nHit == m_nSelected)
        return;
    // The old tab's flag has to be cleared while m_nSelected still holds its index.
    if (m_nSelected >= 0 && m_nSelected < GetTabCount())
        Tab(m_nSelected)->m_nSelected = 0;
    m_nSelected = nHit;
    Tab(nHit)->m_nSelected = 1;
    PostToPage(nHit);
    InvalidateRect(&m_rcBlock, FALSE);
}

void CBlockDoctorJBZD_Tab::OnSkinChanged()
{
    if (!::IsWindow(m_hWnd))
        return;
    CBlockWnd::OnSkinChanged();
    for (int i = 0; i < GetTabCount(); ++i)
    {
        Tab(i)->m_image.strKey = blockdoctorjbzdtab::kImageKey;
        CResourceManager::getInstance()->GetAppImage(Tab(i)->m_image);
    }
}

void CBlockDoctorJBZD_Tab::DrawTab(CDC* pDC, const CTabItem& tab, bool bLast)
{
    // Without the image the tab's text and divider are left out as well.
    const CImage* pImage = tab.m_image.pImage;
    if (pImage == nullptr || pImage->IsNull())
        return;
    const int w = pImage->GetWidth();
    // The image holds two states one above the other: the upper half normal, the lower half
    // selected. At a height of 204, h is 102 and a selected tab takes rows 102 to 204.
    const int h = pImage->GetHeight() / 2;
    const CRect rcSrc = tab.m_nSelected ? CRect(0, h, w, 2 * h) : CRect(0, 0, w, h);
    pImage->Draw(pDC->GetSafeHdc(), tab.m_rect, rcSrc);

    const int nBar = tab.m_strText.Find('|');
    // Before the first goods the text is empty, so just the image and the divider appear.
    if (nBar >= 0)
    {
        const CRect& rc = tab.m_rect;
        CRect rcName(rc.left, rc.top, rc.right, rc.top + rc.Height() / 2);
        // With a height of 102 the name sits on the bottom of the upper 51 rows and the score
        // starts 57 rows down, which leaves a gap of 6.
        CRect rcScore(rc.left, rc.bottom - rc.Height() / 2 + 6, rc.right, rc.bottom);
        CFont* pOldFont = blockdoctorjbzdtab::SelectFontOf(pDC, "largetext");
        const COLORREF clrOld = pDC->SetTextColor(GetSkinColor("x_title"));
        pDC->DrawText(tab.m_strText.Left(nBar), &rcName, DT_CENTER | DT_BOTTOM | DT_SINGLELINE);
        CFont* pBold = GetSkinFont("largetextb");
        if (pBold != nullptr)
            pDC->SelectObject(pBold);
        pDC->SetTextColor(CResourceManager::getInstance()->GetAppColor("doctor_jbzd_tabtext"));
        pDC->DrawText(tab.m_strText.Mid(nBar + 1) + " 分", &rcScore,
                      DT_CENTER | DT_TOP | DT_SINGLELINE);
        pDC->SetTextColor(clrOld);
        if (pOldFont != nullptr)
            pDC->SelectObject(pOldFont);
    }
    if (!bLast)
        DrawBorderLine(pDC, tab.m_rect, GetSkinColor("no_main_them_border_line_1"),
                       GetSkinColor("no_main_them_border_line_2"), 1);
}

void CBlockDoctorJBZD_Tab::Draw(CDC* pDC)
{
    if (pDC == nullptr)
        return;
    // The strip is taller than its tabs: the rest shows the ground of the tabs' pages.
    pDC->FillSolidRect(&m_rcBlock, CResourceManager::getInstance()->GetAppColor("color_ex0"));
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    for (int i = 0; i < GetTabCount(); ++i)
        DrawTab(pDC, *Tab(i), i == GetTabCount() - 1);
    pDC->SetBkMode(nOldMode);
}
