/*
 * Shows the holdings as a pie with a legend, weighted by what they cost and split by stock or by
 * industry. Both builds read the store again through CollectHoldings, add slices and then assign
 * colours; m_nPieType decides which one a change of holdings repeats and which caption is painted.
 * RecalcLayout sets m_rcPie, which the painting and the tip positions rely on. Window mouse
 * messages go to the pie, whose callback OnPieMouseTrack shows a bubble for the slice and relays
 * the event to the tip set.
 */
#include "watchlist/positions/BlockPie.h"

#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/text/NumberFormat.h"
#include "platform/wqframe/ResourceManager.h"
#include "trade/DataUserTrade.h"
#include "ui/popups/FloatTipSet.h"

#include <algorithm>
#include <map>
#include <new>

namespace
{
// Has to stay equal to WM_CHICANG_CHANGED in the positions grid, as both name the same page
// message.
constexpr UINT kPieHoldingsChanged = 3180;

COLORREF PieBlockColour(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

CFont* PieBlockFont(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppFont(pszKey);
}

void PieBlockSetUpTab(CPushButtonUI& tab, const char* pszText, const char* pszImage)
{
    tab.SetAttribute("text", pszText);
    tab.SetAttribute("background_image", pszImage);
    tab.SetAttribute("sizetocontent", "true");
    tab.SetAttribute("text_mode", "center");
    // The skins' light text is for the selected tab's dark face; the other tab's face is light in
    // the white template, so it takes the button text colour.
    tab.SetAttribute("text_color", "btn_ex_text");
    tab.SetAttribute("text_color_selected", "high_sel_text_ex");
}
} // namespace

CBlockPie::CBlockPie(CPage* pPage, CPageItem* pItem)
    : CBlockWnd(pPage, pItem), m_tabIndustry(this), m_tabStock(this)
{
    PieBlockSetUpTab(m_tabIndustry, "行业", "chart_head_tableft");
    PieBlockSetUpTab(m_tabStock, "个股", "chart_head_tabright_nomenu");
    m_tabIndustry.SetClickHandler(this, &CBlockPie::OnIndustryTab);
    m_tabStock.SetClickHandler(this, &CBlockPie::OnStockTab);
    m_tabIndustry.SetSelected(true);
    // The tip set has to exist before the first hover, since the calls below work on the shared
    // CFloatTipSet::Instance.
    CFloatTipSet::EnsureInstance();
}

CBlockPie::~CBlockPie()
{
    // The tip set is the program's: only this block's bubbles go with it.
    CFloatTipSet::RemoveOwner(CFloatTipSet::Instance, this);
}

// ---- Building ------------------------------------------------------------------------------

void CBlockPie::CollectHoldings()
{
    // Emptying comes before the store is asked, so a missing store or a failed read gives an empty
    // pie and not outdated slices.
    m_holdings.RemoveAll();
    m_pie.Clear();
    CDataUserTrade* pStore = CDataUserTrade::GetInstance();
    std::vector<CChiCangData> holdings;
    if (!pStore || !pStore->GetHoldings(holdings))
        return;
    // The weight is the cost, not the market value: 500 shares bought at 12.00 count as 6000
    // whatever today's price is.
    for (const CChiCangData& holding : holdings)
        m_holdings.Insert(CGoodsCW{holding.m_dwGoodsID, holding.m_dCostPrice * holding.m_nShares});
}

void CBlockPie::BuildByStock()
{
    CollectHoldings();
    // Normally five stocks get a slice of their own and the others share one. With exactly six,
    // the shared slice would stand for a single stock, so that one is named too: six holdings give
    // six named slices, seven give five and a shared slice of two, provided all are in the goods
    // table.
    const bool bAllSix = m_holdings.GetSize() == 6;
    double dRest = 0;
    int k = 0;
    for (INT_PTR i = m_holdings.GetSize() - 1; i >= 0; --i, ++k)
    {
        const CGoodsCW& holding = m_holdings[i];
        CGoods* pGoods = GetGoodsTable()->GetGoods(holding.m_dwGoodsID, FALSE);
        if (!pGoods)
            continue;
        if (bAllSix || k < 5)
            m_pie.AddSlice(pGoods->GetName(), pGoods->GetName(),
                           Gdiplus::Color::MakeARGB(255, 0, 0, 0), holding.m_dValue);
        else
            dRest += holding.m_dValue;
    }
    // The shared slice is added after Regroup, so that step does not touch it, and only if it has
    // some value. AssignColours has to follow the last AddSlice, because slices are added in plain
    // black.
    m_pie.Regroup(0);
    if (dRest > 0.000000001)
        m_pie.AddSlice("其他股票", "其他股票", Gdiplus::Color::MakeARGB(255, 0, 0, 0), dRest);
    m_pie.AssignColours();
    if (::IsWindow(m_hWnd))
    {
        Invalidate(TRUE);
        UpdateWindow();
    }
}

void CBlockPie::BuildByIndustry()
{
    // Costs are summed per industry name: two stocks of one industry at 6000 and 4000 give one
    // slice of 10000. Unlike the split by stock there is no limit on slices, and they are added in
    // the map's order of names.
    CollectHoldings();
    std::map<CString, double> industries;
    for (INT_PTR i = m_holdings.GetSize() - 1; i >= 0; --i)
    {
        const CGoodsCW& holding = m_holdings[i];
        if (CGoods* pGoods = GetGoodsTable()->GetGoods(holding.m_dwGoodsID, FALSE))
            industries[pGoods->GetIndustryName()] += holding.m_dValue;
    }
    for (const auto& [strName, dValue] : industries)
        m_pie.AddSlice(strName, strName, Gdiplus::Color::MakeARGB(255, 0, 0, 0), dValue);
    m_pie.Regroup(0);
    m_pie.AssignColours();
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

// ---- Framework -----------------------------------------------------------------------------

void CBlockPie::SetParamers(const PageParamMap& params)
{
    CBlockWnd::SetParamers(params);
    const CString strType = _GetParameter("pietype");
    // Without the parameter nothing is built and the tabs stay as the constructor left them.
    if (strType.IsEmpty())
        return;
    // Only a value that atoi reads as 1 selects the industries; "2" or text without a number gives
    // the split by stock.
    m_nPieType = atoi(strType) == 1 ? 1 : 0;
    // The tabs show the pie the layout asks for.
    m_tabIndustry.SetSelected(m_nPieType == 1);
    m_tabStock.SetSelected(m_nPieType != 1);
    if (m_nPieType == 1)
        BuildByIndustry();
    else
        BuildByStock();
}

LRESULT CBlockPie::DoMessage(UINT nMsg, WPARAM, LPARAM)
{
    // The message's parameters are not used: any change of holdings rebuilds the split now on
    // show.
    if (nMsg == kPieHoldingsChanged)
    {
        if (m_nPieType == 1)
            BuildByIndustry();
        else
            BuildByStock();
    }
    return 0;
}

void CBlockPie::OnSkinChanged()
{
    if (!::IsWindow(m_hWnd))
        return;
    CBlockWnd::OnSkinChanged();
    m_tabIndustry.OnSkinChanged();
    m_tabStock.OnSkinChanged();
    CFloatTipSet::RebuildAll(CFloatTipSet::Instance);
}

void CBlockPie::OnIndustryTab(CButtonUI*)
{
    m_tabIndustry.SetSelected(true);
    m_tabStock.SetSelected(false);
    // Clears the hover state too, so the tab that loses the selection is not left painted as
    // hovered.
    m_tabStock.SetHover(false);
    m_nPieType = 1;
    BuildByIndustry();
}

void CBlockPie::OnStockTab(CButtonUI*)
{
    m_tabStock.SetSelected(true);
    m_tabIndustry.SetSelected(false);
    m_tabIndustry.SetHover(false);
    // Must come before BuildByStock, whose UpdateWindow paints at once: Draw picks the caption by
    // this value.
    m_nPieType = 0;
    BuildByStock();
}

void CBlockPie::RecalcLayout()
{
    if (!::IsWindow(m_hWnd))
        return;
    CRect rc;
    GetClientRect(&rc);
    // An empty client area, as in a minimised window, keeps the last layout.
    if (rc.IsRectEmpty())
        return;
    const int L = rc.left, T = rc.top, R = rc.right, B = rc.bottom;
    m_rcTitle = RECT{L + 15, T, R, T + 35};
    // The pie is a square as large as the left half and the height between the tabs and the
    // caption allow, and never negative. For a client area of 600 by 400 the limits are 290 and
    // 295, so it spans 10 to 300 across and 75 to 365 down.
    const int nSide = std::max(0, std::min((R - (R - L) / 2) - (L + 10), (B - 30) - (T + 75)));
    m_rcPie = RECT{L + 10, T + 75, L + 10 + nSide, T + 75 + nSide};
    m_pie.SetRect(m_rcPie);
    m_pie.Update();
    const RECT rcInd = m_tabIndustry.GetRect();
    const RECT rcStock = m_tabStock.GetRect();
    const int x = L + (R - L) / 2 + 10;
    // The minimums of 40 by 22 keep a tab visible and clickable while it has no size of its own.
    const int nIndW = std::max<int>(rcInd.right - rcInd.left, 40);
    const int nStockW = std::max<int>(rcStock.right - rcStock.left, 40);
    const int nIndH = std::max<int>(rcInd.bottom - rcInd.top, 22);
    const int nStockH = std::max<int>(rcStock.bottom - rcStock.top, 22);
    m_tabIndustry.SetPos(RECT{x, T + 43, x + nIndW, T + 43 + nIndH});
    m_tabStock.SetPos(RECT{x + nIndW, T + 43, x + nIndW + nStockW, T + 43 + nStockH});
}

// ---- Painting ------------------------------------------------------------------------------

void CBlockPie::Draw(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    const int L = rc.left, T = rc.top, R = rc.right, B = rc.bottom;
    pDC->FillSolidRect(&rc, PieBlockColour("gridback"));
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    CResourceManager* pSkin = CResourceManager::getInstance();
    // The title image is optional; without it the background colour shows behind the title.
    if (CImage* pTitle = pSkin->GetAppImage("dashi_title"); pTitle && !pTitle->IsNull())
        pTitle->Draw(pDC->GetSafeHdc(), L, T, R - L, 35);
    CFont* pOld = pDC->SelectObject(PieBlockFont("song_18"));
    pDC->SetTextColor(PieBlockColour("stockname"));
    RECT rcTitle = m_rcTitle;
    pDC->DrawText(m_strTitle, &rcTitle, DT_LEFT | DT_VCENTER | DT_SINGLELINE);

    CPen pen(PS_SOLID, 1, PieBlockColour("border_line_light"));
    CPen* pOldPen = pDC->SelectObject(&pen);
    pDC->MoveTo(L, T - 1);
    pDC->LineTo(L, B + 1);
    // The pen is a local object and must be out of the DC before it is destroyed.
    pDC->SelectObject(pOldPen);

    m_tabStock.Paint(pDC);
    m_tabIndustry.Paint(pDC);
    m_pie.Draw(pDC);

    // The font returned here is ignored on purpose: pOld still holds the caller's font, which is
    // the one to restore at the end.
    pDC->SelectObject(PieBlockFont("smallint"));
    pDC->SetTextColor(PieBlockColour("text"));
    std::vector<TPieLegendItem> legend;
    m_pie.GetLegend(legend);
    const int x = L + (R - L) / 2;
    // The legend starts level with the pie's top and takes 25 pixels a row, so the third row is at
    // T + 125. Name and percentage share one rectangle, aligned left and right.
    int y = T + 75;
    for (const TPieLegendItem& item : legend)
    {
        const RECT rcMark{x + 3, y + 3, x + 12, y + 12};
        pDC->FillSolidRect(&rcMark, item.m_clr);
        RECT rcText{x + 24, y, R - 10, y + 15};
        pDC->DrawText(item.m_strText, &rcText, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        CString strPercent;
        strPercent.Format("%.2f%%", item.m_dFraction * 100);
        pDC->DrawText(strPercent, &rcText, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        y += 25;
    }
    RECT rcCaption{L, B - 30, m_rcPie.right, B};
    pDC->DrawText(m_nPieType == 1 ? "行业占比" : "个股占比", &rcCaption,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (pOld)
        pDC->SelectObject(pOld);
    pDC->SetBkMode(nOldMode);
}

// ---- Mouse ---------------------------------------------------------------------------------

CString CBlockPie::TipText(double dValue, double dFraction)
{
    CString strCost;
    // Amounts below 10000 keep two decimals; larger ones lose their fraction in the cast, so
    // 12345.67 is formatted from 12345.
    if (dValue < 10000)
        strCost.Format("%.2f", dValue);
    else
    {
        CString strNumber, strUnit;
        FormatVolume(static_cast<__int64>(dValue), strNumber, strUnit);
        strCost = strNumber + strUnit;
    }
    CString strText;
    strText.Format("持仓成本：%s元\r\n占比：%.2f%%", strCost.GetString(), dFraction * 100);
    return strText;
}

void CBlockPie::Relay(UINT nMsg, WPARAM wParam, CPoint pt)
{
    // Builds the message as if the window had received it, with the point in the block's client
    // coordinates. It goes to the tip set alone and is not dispatched.
    MSG msg{};
    msg.hwnd = m_hWnd;
    msg.message = nMsg;
    msg.wParam = wParam;
    msg.lParam = MAKELPARAM(pt.x, pt.y);
    CFloatTipSet::RelayMouseEvent(CFloatTipSet::Instance, &msg, this);
}

TPieSlice* CBlockPie::OnPieMouseTrack(int nEvent, TPieSlice* pSlice, CPoint pt)
{
    // No slice under the cursor means no bubble. WindowProc also passes null when the cursor
    // leaves the window.
    if (!pSlice)
    {
        CFloatTipSet::HideAll(CFloatTipSet::Instance);
        return nullptr;
    }
    // The pie reports points relative to its own rectangle: with the pie at 10, 75 a point of 100,
    // 50 becomes 110, 123 in the block, the extra 2 pixels moving it up.
    const CPoint ptBlock(pt.x + m_rcPie.left, pt.y + m_rcPie.top - 2);
    if (nEvent == PIE_MOUSE_HOVER)
    {
        const CString strName = CPieChartWnd::GetSliceName(pSlice);
        const CString strText = TipText(pSlice->m_dValue, pSlice->m_fFraction);
        const RECT rcAnchor{ptBlock.x - 1, ptBlock.y - 1, ptBlock.x + 1, ptBlock.y + 1};
        // Has to be looked up before ShowTip, which adds the bubble. Bubbles are found by owner
        // and slice name.
        const bool bNew = CFloatTipSet::Instance != nullptr &&
                          CFloatTipSet::Instance->Find(this, strName, nullptr) == nullptr;
        CFloatTipSet::ShowTip(CFloatTipSet::Instance, this, strName, strText, &rcAnchor, 130,
                              CFloatTipSet::KIND_TITLED, strName);
        // A bubble the set has just made is hidden and not yet its current one, so the hover
        // notice relayed below would show nothing until the cursor moved and rested again:
        // asked once more, it becomes current and shows on this rest.
        if (bNew)
            CFloatTipSet::ShowTip(CFloatTipSet::Instance, this, strName, strText, &rcAnchor, 130,
                                  CFloatTipSet::KIND_TITLED, strName);
    }
    switch (nEvent)
    {
    case PIE_BUTTON_DOWN:
        Relay(WM_LBUTTONDOWN, MK_LBUTTON, ptBlock);
        break;
    case PIE_BUTTON_UP:
        Relay(WM_LBUTTONUP, 0, ptBlock);
        break;
    case PIE_MOUSE_LEAVE:
        Relay(WM_MOUSELEAVE, 0, ptBlock);
        break;
    case PIE_MOUSE_MOVE:
        Relay(WM_MOUSEMOVE, 0, ptBlock);
        break;
    case PIE_MOUSE_HOVER:
        // Relayed after ShowTip above, so the bubble is known to the set when the hover arrives.
        Relay(WM_MOUSEHOVER, 0, ptBlock);
        break;
    default:
        break;
    }
    return pSlice;
}

void CBlockPie::MouseMove(UINT nFlags, CPoint pt)
{
    // Both tabs get the move wherever it falls, so the one the cursor has left can notice it.
    m_tabStock.OnMouseMove(nFlags, pt);
    m_tabIndustry.OnMouseMove(nFlags, pt);
}

void CBlockPie::LButtonDown(UINT nFlags, CPoint pt)
{
    m_tabStock.OnLButtonDown(nFlags, pt);
    m_tabIndustry.OnLButtonDown(nFlags, pt);
}

void CBlockPie::LButtonUp(UINT nFlags, CPoint pt)
{
    m_tabStock.OnLButtonUp(nFlags, pt);
    m_tabIndustry.OnLButtonUp(nFlags, pt);
}

LRESULT CBlockPie::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The macros keep the sign, which matters for points left of or above the window during a
    // capture. The point has a meaning only for the mouse messages below.
    const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    switch (message)
    {
    case WM_CREATE:
    {
        // The base creates its part first; if it reports -1 the creation fails, and the pie is not
        // attached.
        const LRESULT lResult = CBlockWnd::WindowProc(message, wParam, lParam);
        if (lResult == -1)
            return -1;
        m_pie.Attach(this);
        m_pie.SetCallback(this, PIE_MOUSE_LEAVE | PIE_MOUSE_MOVE | PIE_MOUSE_HOVER);
        m_pie.SetSizeRatios(0.38f, 0.9f);
        m_pie.SetTilt(0);
        m_pie.SetStartAngle(40);
        m_pie.SetLabelsOn(0);
        m_pie.SetDarkenAmount(100);
        m_pie.SetLightenAmount(100);
        // The tabs' images and sizes come with the skin.
        m_tabIndustry.OnSkinChanged();
        m_tabStock.OnSkinChanged();
        // Comes after the tabs have taken their skin, since the layout reads their sizes.
        RecalcLayout();
        return lResult;
    }
    case WM_SIZE:
    {
        const LRESULT lResult = CBlockWnd::WindowProc(message, wParam, lParam);
        RecalcLayout();
        return lResult;
    }
    case WM_MOUSEMOVE:
    {
        // Tracking ends once a leave or hover has been reported, so it is requested again on each
        // move; without it Windows would send neither message.
        TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE | TME_HOVER, m_hWnd, kHoverMs};
        ::TrackMouseEvent(&tme);
        m_pie.OnMouseMove(pt);
        return CBlockWnd::WindowProc(message, wParam, lParam);
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    {
        const LRESULT lResult = CBlockWnd::WindowProc(message, wParam, lParam);
        if (message == WM_LBUTTONDOWN)
            m_pie.OnLButtonDown(pt);
        else
            m_pie.OnLButtonUp(pt);
        return lResult;
    }
    case WM_MOUSEHOVER:
        m_pie.OnMouseHover(pt);
        return CBlockWnd::WindowProc(message, wParam, lParam);
    case WM_MOUSELEAVE:
    {
        const LRESULT lResult = CBlockWnd::WindowProc(message, wParam, lParam);
        // The null slice makes OnPieMouseTrack hide the bubbles when the cursor leaves the block.
        if (m_pie.GetCallback() && (m_pie.GetMask() & PIE_MOUSE_LEAVE))
            m_pie.GetCallback()->OnPieMouseTrack(PIE_MOUSE_LEAVE, nullptr, CPoint(0, 0));
        return lResult;
    }
    default:
        break;
    }
    return CBlockWnd::WindowProc(message, wParam, lParam);
}

CBlockWnd* NewBlockPie(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockPie(pPage, pItem);
}
