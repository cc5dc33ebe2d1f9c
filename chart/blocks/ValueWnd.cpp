/*
 * Shows the values of one chart bar as labelled rows in a small floating window, for a minute bar
 * or a K-line bar depending on m_nMode. The setters copy a bar and invalidate; OnPaint then has
 * PaintContent draw the matching list off screen. Create makes the window 0 by 0, so LoadSkin must
 * follow it to give the window the size of its background image. The close button has no window of
 * its own: it is painted here and the mouse handlers pass their messages on to it.
 */
#include "chart/blocks/ValueWnd.h"

#include "core/base/SystemInfo.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/quotes/FieldDraw.h"
#include "core/goods/Fields.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqframe/DibMgr.h"
#include "platform/wqframe/ResourceManager.h"
#include "core/base/TrackMouse.h"
#include "ui/xml/ButtonUI.h"

#include <cmath>

namespace valuewnd
{

constexpr COLORREF kColorKey = RGB(255, 0, 255);
// The index of a label is its row number, so the order has to match the rows that DrawMinuteList
// and DrawKLineList fill.
const char* const kMinuteLabels[] = {"时间", "价格", "均价", "涨跌幅", "成交", "金额"};
const char* const kKLineLabels[] = {"日期",   "开盘", "最高", "最低",  "收盘",
                                    "涨跌幅", "成交", "金额", "换手率"};

COLORREF Color(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

CFont* Font(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppFont(pszKey);
}

// Equal prices, and a NaN on either side, fail both comparisons and get the neutral colour.
COLORREF PriceColor(double dPrice, double dRef)
{
    if (dRef < dPrice)
        return Color("rise");
    if (dRef > dPrice)
        return Color("fall");
    return Color("equal");
}

// Halves round away from zero, so 2.5 gives 3. The clamp to 9.0e18 stays inside the INT64 range,
// beyond which the result of llround is unspecified; NaN and infinities become 0.
INT64 Rounded(double d)
{
    if (!std::isfinite(d))
        return 0;
    return static_cast<INT64>(std::llround(std::fmax(-9.0e18, std::fmin(9.0e18, d))));
}

// The change against the reference price in hundredths of a percent, and its colour.
void DrawChange(CDC* pDC, double dPrice, double dRef, const CRect& rc)
{
    double dChange = 0;
    COLORREF clr = Color("equal");
    // A missing reference price of 0 would divide by zero; it shows as no change in the neutral
    // colour.
    if (dRef > 0)
    {
        dChange = dPrice / dRef - 1;
        if (dChange > 0)
            clr = Color("rise");
        else if (dChange < 0)
            clr = Color("fall");
    }
    CFont* pFont = Font("smallint");
    // 10.50 against 10.00 is passed as 500, meaning 5.00%. The colour comes from the unrounded
    // change, so 10.0001 against 10.00 is coloured as a rise although it rounds to 0.
    DrawPercentText(pDC, Rounded(dChange * 10000), pFont, pFont, FALSE, rc, clr);
}

void DrawRowLabel(CDC* pDC, const char* pszLabel, const CRect& rc)
{
    CFont* pOld = nullptr;
    if (CFont* pFont = Font("smalltext"))
        pOld = pDC->SelectObject(pFont);
    pDC->SetTextColor(Color("stockcode"));
    // DrawText takes a modifiable rectangle, hence the copy.
    CRect r(rc);
    pDC->DrawText(pszLabel, -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (pOld)
        pDC->SelectObject(pOld);
}

// Right-aligned in the same rectangle that DrawRowLabel fills from the left, so label and value
// share one row.
void DrawRowText(CDC* pDC, const CString& strText, COLORREF clr, const CRect& rc)
{
    CFont* pOld = nullptr;
    if (CFont* pFont = Font("smallint"))
        pOld = pDC->SelectObject(pFont);
    pDC->SetTextColor(clr);
    CRect r(rc);
    pDC->DrawText(strText, &r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    if (pOld)
        pDC->SelectObject(pOld);
}

} // namespace valuewnd

IMPLEMENT_DYNCREATE(CValueWnd, CWnd)

BEGIN_MESSAGE_MAP(CValueWnd, CWnd)
ON_WM_CREATE()
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_NCHITTEST()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

CValueWnd::CValueWnd() : m_pCloseButton(std::make_unique<CButtonUI>(this))
{
    m_pCloseButton->SetAttribute("background_image", "chart_valuebar_close");
}

CValueWnd::~CValueWnd()
{
    // Members outlive the destructor's body, so the close button still exists while the window is
    // being destroyed.
    if (::IsWindow(m_hWnd))
        DestroyWindow();
}

BOOL CValueWnd::Create(CWnd* pBlock)
{
    LPCTSTR lpszClass =
        AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
    const HWND hParent = CWnd::SafeHwnd(pBlock);
    if (!CreateEx(WS_EX_TOOLWINDOW | WS_EX_LAYERED, lpszClass, "ValueBar", WS_POPUP, 0, 0, 0, 0,
                  hParent, nullptr))
        return FALSE;
    // Set only after CreateEx returns; messages handled during creation still find it null, which
    // is why its users test it.
    m_hOwnerWnd = hParent;
    return TRUE;
}

int CValueWnd::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    ModifyStyle(WS_CAPTION, 0);
    // Only LWA_COLORKEY is in force, so the alpha of 0 is ignored. Adding LWA_ALPHA would make the
    // whole window invisible.
    ModifyStyleEx(0, WS_EX_LAYERED);
    ::SetLayeredWindowAttributes(m_hWnd, valuewnd::kColorKey, 0, LWA_COLORKEY);
    m_pCloseButton->SetClickHandler(this, &CValueWnd::OnCloseClick);
    return 0;
}

// The background depends on m_nMode, so this has to run again after the mode changes. Without a
// usable image or a window, the size and the button's position stay as they were.
void CValueWnd::LoadSkin()
{
    CResourceManager* pSkin = CResourceManager::getInstance();
    m_pBackground = pSkin->GetAppImage(m_nMode == MODE_KLINE ? "chart_valuebar_kline"
                                                             : "chart_valuebar_dynamic");
    m_pCloseButton->OnSkinChanged();
    CImage* pClose = pSkin->GetAppImage("chart_valuebar_close");
    if (m_pBackground == nullptr || m_pBackground->IsNull() || !::IsWindow(m_hWnd))
        return;
    const int cx = m_pBackground->GetWidth();
    const int cy = m_pBackground->GetHeight();
    SetWindowPos(nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const int nCloseW = pClose ? pClose->GetWidth() : 0;
    const int nCloseH = pClose ? pClose->GetHeight() : 0;
    // The button is as wide as its image but only a quarter as high: a 16 by 64 image in a window
    // 200 wide gives (183, 4)-(199, 20).
    m_pCloseButton->SetPos(CRect(cx - nCloseW - 1, 4, cx - 1, 4 + nCloseH / 4));
    Invalidate(FALSE);
}

void CValueWnd::SetMinuteBar(const MinuteBar* pBar)
{
    // A null bar leaves the previous values on display.
    if (pBar == nullptr)
        return;
    m_minuteBar = *pBar;
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

void CValueWnd::SetKLineBar(const DayBar* pBar)
{
    if (pBar == nullptr)
        return;
    m_klineBar = *pBar;
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

BOOL CValueWnd::OnEraseBkgnd(CDC*)
{
    return TRUE;
}

void CValueWnd::OnPaint()
{
    // Constructed before the early return, because it validates the update region; otherwise
    // WM_PAINT would keep coming when the bitmap cannot be made.
    CPaintDC dc(this);
    CRect rcClient;
    GetClientRect(&rcClient);
    CDibMgr dib;
    if (!dib.Create(&dc, rcClient.Width(), rcClient.Height()))
        return;
    PaintContent(CDC::FromHandle(dib.GetSafeHdc()));
    dib.DrawTo(&dc);
}

void CValueWnd::PaintContent(CDC* pDC)
{
    CRect rcClient;
    GetClientRect(&rcClient);
    // The plain fill comes first so that the rows still have a background when the image is
    // missing.
    pDC->FillSolidRect(&rcClient, valuewnd::Color("chart_head_background"));
    pDC->SetBkMode(TRANSPARENT);
    if (m_pBackground != nullptr && !m_pBackground->IsNull())
        m_pBackground->Draw(pDC->GetSafeHdc(), 0, 0);
    CRect rcList(rcClient);
    rcList.DeflateRect(12, 16, 12, 4);
    if (m_nMode == MODE_KLINE)
        DrawKLineList(pDC, rcList);
    else
        DrawMinuteList(pDC, rcList);
    // Painted last, so that neither the background nor the rows cover it.
    m_pCloseButton->Paint(pDC);
}

void CValueWnd::DrawMinuteList(CDC* pDC, const CRect& rcList)
{
    // Integer division: a list 130 high gives rows of 21 pixels and leaves 4 unused at the bottom.
    const int nRow = rcList.Height() / 6;
    auto row = [&](int i) {
        return CRect(rcList.left, rcList.top + i * nRow, rcList.right, rcList.top + (i + 1) * nRow);
    };
    for (int i = 0; i < 6; ++i)
        valuewnd::DrawRowLabel(pDC, valuewnd::kMinuteLabels[i], row(i));

    const MinuteBar bar = m_minuteBar;
    // The last six digits are day, hour and minute: a time ending in 140935 gives day 14 and 935,
    // shown as 09:35.
    const int nHHMM = static_cast<int>(bar.dwTime % 10000);
    const int nDay = static_cast<int>(bar.dwTime / 10000 % 100);
    CString strTime;
    // The day is put in front, as in 14/09:35, only for this kind and only when it differs from
    // the current day of the month.
    if (m_nDataKind == 6 && nDay != CSystemInfo::GetInstance().m_nCurDate % 100)
        strTime.Format("%02d/%02d:%02d", nDay, nHHMM / 100, nHHMM % 100);
    else
        strTime.Format("%02d:%02d", nHHMM / 100, nHHMM % 100);
    valuewnd::DrawRowText(pDC, strTime, valuewnd::Color("text"), row(0));

    const COLORREF clrPrice = valuewnd::PriceColor(bar.dPrice, m_dRefPrice);
    // Without goods only the price is replaced by dashes and the average row stays empty; the rows
    // below are still drawn.
    if (m_pGoods == nullptr)
        valuewnd::DrawRowText(pDC, "---", clrPrice, row(1));
    else
    {
        // Price and average need the goods' decimals.
        const DWORD dwID = m_pGoods->GetID();
        const bool bFutures = GetGoodsMarket(dwID) == MARKET_IF;
        CString strPrice;
        strPrice.Format(bFutures ? "%.1f" : (IsThreeDecimalPrice(dwID) ? "%.3f" : "%.2f"),
                        bar.dPrice);
        valuewnd::DrawRowText(pDC, strPrice, clrPrice, row(1));
        // The average is passed as a whole number, in tenths for futures and in thousandths
        // otherwise: 3512.4 becomes 35124 and 3.456 becomes 3456.
        const int nMultiplier = bFutures ? 10 : 1000;
        DrawPriceText(pDC, valuewnd::Rounded(bar.dAverage * nMultiplier),
                      valuewnd::Font("smallint"), GetPriceFormatMode(dwID), FALSE, row(2),
                      valuewnd::PriceColor(bar.dAverage, m_dRefPrice));
    }
    valuewnd::DrawChange(pDC, bar.dPrice, m_dRefPrice, row(3));
    DrawVolumeText(pDC, valuewnd::Rounded(bar.dVolume), row(4), valuewnd::Color("volume"));
    DrawVolumeText(pDC, valuewnd::Rounded(bar.dAmount), row(5), valuewnd::Color("amount"));
}

void CValueWnd::DrawKLineList(CDC* pDC, const CRect& rcList)
{
    // Unlike the minute list, nothing is drawn without goods, not even the labels.
    if (m_pGoods == nullptr)
        return;
    // An index has only eight rows but keeps the height for nine, so the rows sit at the same
    // places for all goods.
    const int nRow = rcList.Height() / 9;
    auto row = [&](int i) {
        return CRect(rcList.left, rcList.top + i * nRow, rcList.right, rcList.top + (i + 1) * nRow);
    };
    const bool bIndex = m_pGoods->IsIndex() != FALSE;
    for (int i = 0; i < 9; ++i)
        if (i < 8 || !bIndex)
            valuewnd::DrawRowLabel(pDC, valuewnd::kKLineLabels[i], row(i));

    const DayBar bar = m_klineBar;
    CString strDate;
    if (m_nDataKind == 4)
    {
        // The last six digits are printed in pairs: a key ending in 250314 shows as 25/03/14.
        const int nDate = static_cast<int>(bar.dwTime);
        strDate.Format("%02d/%02d/%02d", nDate / 10000 % 100, nDate / 100 % 100, nDate % 100);
    }
    else
    {
        // Minute-period keys are YYMMDDHHMM; the server date is yyyymmdd, so its last six digits
        // name the same day.
        const int nHHMM = static_cast<int>(bar.dwTime % 10000);
        const int nYYMMDD = static_cast<int>(bar.dwTime / 10000);
        // Year and month count here too, whereas DrawMinuteList compares only the day of the
        // month.
        if (nYYMMDD == CSystemInfo::GetInstance().m_nCurDate % 1000000)
            strDate.Format("%02d:%02d", nHHMM / 100, nHHMM % 100);
        else
            strDate.Format("%02d/%02d:%02d", nYYMMDD % 100, nHHMM / 100, nHHMM % 100);
    }
    valuewnd::DrawRowText(pDC, strDate, valuewnd::Color("text"), row(0));

    const DWORD dwID = m_pGoods->GetID();
    const int nMultiplier = GetGoodsMarket(dwID) == MARKET_IF ? 10 : 1000;
    const int nMode = GetPriceFormatMode(dwID);
    CFont* pFont = valuewnd::Font("smallint");
    const double prices[4] = {bar.dOpen, bar.dHigh, bar.dLow, bar.dClose};
    // Rows 1 to 4 follow the label order, and each price is coloured against the reference price,
    // not against the open.
    for (int i = 0; i < 4; ++i)
        DrawPriceText(pDC, valuewnd::Rounded(prices[i] * nMultiplier), pFont, nMode, FALSE,
                      row(1 + i), valuewnd::PriceColor(prices[i], m_dRefPrice));
    valuewnd::DrawChange(pDC, bar.dClose, m_dRefPrice, row(5));
    DrawVolumeText(pDC, valuewnd::Rounded(bar.dVolume), row(6), valuewnd::Color("volume"));
    DrawVolumeText(pDC, valuewnd::Rounded(bar.dAmount), row(7), valuewnd::Color("amount"));
    if (bIndex)
        return;
    const double dFloat = static_cast<double>(m_pGoods->GetValue(FIELD_FLOATSHARES));
    double dTurnover = 0;
    // The threshold keeps the division away from zero; without a float the row shows 0.00%. A
    // volume of 5000 in units of 100 against 10,000,000 shares gives 5.00%.
    if (dFloat > 0.00001)
        dTurnover = bar.dVolume * GetVolumeUnit(dwID) / dFloat * 100;
    CString strTurnover;
    strTurnover.Format("%.02f%%", dTurnover);
    valuewnd::DrawRowText(pDC, strTurnover, valuewnd::Color("text"), row(8));
}

// Reporting the caption everywhere but on the button lets Windows drag the window by its whole
// surface. Over a caption no client mouse moves arrive, so the button is told here that the mouse
// has left it.
LRESULT CValueWnd::OnNcHitTest(CPoint point)
{
    CPoint pt(point);
    ScreenToClient(&pt);
    if (::PtInRect(&m_pCloseButton->GetRect(), pt))
        return HTCLIENT;
    m_pCloseButton->OnMouseLeave();
    return HTCAPTION;
}

void CValueWnd::OnMouseMove(UINT nFlags, CPoint point)
{
    m_pCloseButton->OnMouseMove(nFlags, point);
    // Requests the WM_MOUSELEAVE that OnMouseLeave needs to clear the button when the mouse goes
    // straight out of the window.
    TrackMouse(TME_LEAVE, HOVER_DEFAULT, m_hWnd);
}

void CValueWnd::OnLButtonDown(UINT nFlags, CPoint point)
{
    m_pCloseButton->OnLButtonDown(nFlags, point);
}

void CValueWnd::OnLButtonUp(UINT nFlags, CPoint point)
{
    m_pCloseButton->OnLButtonUp(nFlags, point);
}

void CValueWnd::OnMouseLeave()
{
    m_pCloseButton->OnMouseLeave();
}

// The window is hidden, not destroyed, so it can be shown again. The owner is told by a posted
// message, which it handles after this click is finished.
void CValueWnd::OnCloseClick(CButtonUI*)
{
    ShowWindow(SW_HIDE);
    if (m_hOwnerWnd != nullptr)
        ::PostMessage(m_hOwnerWnd, WM_VALUEWND_CLOSED, 0, 0);
}

// Sees the keys before the message map does. Alt combinations arrive as WM_SYSKEYDOWN and so take
// the normal way.
LRESULT CValueWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KEYDOWN || message == WM_KEYUP || message == WM_CHAR)
    {
        // The chart answers the keys: they travel on to it, and it takes the focus.
        if (m_hOwnerWnd != nullptr && ::IsWindow(m_hOwnerWnd))
        {
            ::PostMessage(m_hOwnerWnd, message, wParam, lParam);
            ::SetFocus(m_hOwnerWnd);
        }
        // The key counts as handled even when there is no owner window to receive it.
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
