/*
 * Works out the figures of a range of bars and shows them in a modal dialog over the chart.
 * ShowRangeStatistics copies the chart's goods, period, reference price and range into the dialog
 * before DoModal; OnInitDialog then binds the controls, calculates and places the arrows.
 * Recalculate picks the K-line or the minute calculation; both read the bars from the chart, share
 * ShowRange and write through SetField, which keeps text and colour in m_fields and passes them to
 * a bound control. Arrow clicks, button commands and the StepXxx methods end in Step, which moves
 * m_nStart or m_nEnd, tells the chart and recalculates.
 */
#include "chartdialogs/DlgStat.h"

#include "chart/blocks/BlockChart.h"
#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsID.h"
#include "core/series/IntervalStats.h"
#include "core/text/NumberFormat.h"
#include "core/text/TextRoutines.h"
#include "platform/wqframe/ResourceManager.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace dlgstat
{

// The labels of the template, black on their own background.
constexpr int kLabels[] = {8001, 8002, 8003, 8004, 8005, 8006, 8007, 8008, 8009,
                           8010, 8011, 8012, 8013, 8014, 8015, 1090, 1101};
// The value fields. The gap between 1146 and 1151 is the four step buttons, 1147 to 1150, which
// are bound separately through kButtons.
constexpr int kValues[] = {1144, 1145, 1146, 1151, 1152, 1153, 1154, 1155, 1156,
                           1157, 1158, 1159, 1160, 1161, 1162, 1163, 1164};
// The index in this array is the arrow number used by Step, m_arrows, m_buttons and kArrowImages,
// so the order must stay the same in all of them.
constexpr int kButtons[4] = {IDC_STAT_START_EARLIER, IDC_STAT_START_LATER, IDC_STAT_END_EARLIER,
                             IDC_STAT_END_LATER};
const char* const kArrowImages[4] = {"window_arrow_left", "window_arrow_right", "window_arrow_left",
                                     "window_arrow_right"};
// The arrow pairs' gap.
constexpr int kArrowGap = 3;

// A large number as text with FormatVolume's unit, and a word after it.
CString VolumeText(double dValue, const char* pszWord)
{
    CString strNumber, strUnit;
    // The cast drops the fraction toward zero, so 12345.9 is formatted as 12345.
    FormatVolume(static_cast<__int64>(dValue), strNumber, strUnit);
    return strNumber + strUnit + pszWord;
}

// A skin colour of the resource manager, black when the manager lacks it.
COLORREF AppColor(const char* pszKey)
{
    CResourceManager* pRes = CResourceManager::getInstance();
    return pRes != nullptr ? pRes->GetAppColor(pszKey) : 0;
}

} // namespace dlgstat

BEGIN_MESSAGE_MAP(CDlgStat, CDialogExt)
ON_WM_PAINT()
ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

CDlgStat::CDlgStat(CBlockChart* pChart) : CDialogExt(IDD_DLG_STAT, pChart), m_pChart(pChart)
{
    // The arrows are made here and not with the window, so Step and GetArrow can dereference them
    // before DoModal.
    for (auto& pArrow : m_arrows)
        pArrow = std::make_unique<CButtonUI>(this);
    // This text stays in place when Recalculate returns early and no calculation sets the label.
    m_strFirstLabel = "前收价:";
}

CDlgStat::~CDlgStat() = default;

// ---- Fields -------------------------------------------------------------------------------------

CString CDlgStat::GetFieldText(int nID) const
{
    auto it = m_fields.find(nID);
    return it != m_fields.end() ? it->second.strText : CString();
}

COLORREF CDlgStat::GetFieldColor(int nID) const
{
    auto it = m_fields.find(nID);
    return it != m_fields.end() ? it->second.clr : 0;
}

void CDlgStat::SetField(int nID, const CString& strText, COLORREF clr)
{
    // The value is stored before the control is looked up, so the figures can be calculated and
    // read back through GetFieldText while no window exists.
    m_fields[nID] = Field{strText, clr};
    auto it = m_statics.find(nID);
    if (it == m_statics.end() || !it->second->GetSafeHwnd())
        return;
    it->second->SetTextColor(clr);
    it->second->SetBkColor(static_cast<COLORREF>(-1));
    it->second->SetWindowText(strText);
    it->second->Invalidate();
}

void CDlgStat::SetEmptyField(int nID)
{
    SetField(nID, "", 0);
}

CString CDlgStat::PriceText(double dPrice) const
{
    const DWORD dwID = m_pGoods != nullptr ? m_pGoods->GetID() : 0;
    CString str;
    // The number of decimals depends on the goods: 12.5 shows as 12.500 for a three-decimal price
    // and as 12.50 otherwise. Without goods the check is made on ID 0.
    str.Format(IsThreeDecimalPrice(dwID) ? "%.03f" : "%.02f", dPrice);
    return str;
}

COLORREF CDlgStat::RiseColor() const
{
    const COLORREF clr = GetSkinColor("rise");
    // A skin without the colour: the system's button text.
    return clr == RGB(255, 0, 255) ? ::GetSysColor(COLOR_BTNTEXT) : clr;
}

COLORREF CDlgStat::PriceColor(double dValue, double dCompare) const
{
    // Rise colour above the comparison value, kFallColor below it, and black when the two are
    // equal.
    if (dValue > dCompare)
        return RiseColor();
    if (dValue < dCompare)
        return kFallColor;
    return 0;
}

void CDlgStat::SetPriceField(int nID, double dPrice, double dCompare)
{
    SetField(nID, PriceText(dPrice), PriceColor(dPrice, dCompare));
}

// ---- Figures ------------------------------------------------------------------------------------

void CDlgStat::Recalculate()
{
    // These checks guarantee that the range holds at least one bar and lies inside the chart,
    // which ReadBars and the front() and back() calls of both calculations depend on. When one
    // fails, the fields keep their earlier values.
    if (m_pChart == nullptr || m_pChart->GetBarCount() <= 0 || m_nStart < 0 || m_nEnd < m_nStart ||
        m_nEnd >= m_pChart->GetBarCount())
        return;
    if (m_bKLine)
        CalcKLine();
    else
        CalcMinute();
}

std::vector<CFDay> CDlgStat::ReadBars() const
{
    // Both ends count, so bars 40 to 44 give five elements, and bar 42 lands at index 2.
    std::vector<CFDay> bars(static_cast<size_t>(m_nEnd - m_nStart + 1));
    for (int i = m_nStart; i <= m_nEnd; ++i)
        m_pChart->GetStatBar(i, bars[static_cast<size_t>(i - m_nStart)]);
    return bars;
}

void CDlgStat::ShowRange(double dFirst, double dLast, bool bChange,
                         const intervalstats::RangeSums& sums)
{
    CString str;
    str.Format("%d", m_nEnd - m_nStart + 1);
    SetField(IDC_STAT_COUNT, str);
    SetPriceField(IDC_STAT_FIRST_PRICE, dFirst, m_dRefPrice);
    SetPriceField(IDC_STAT_LAST_PRICE, dLast, m_dRefPrice);
    if (bChange)
    {
        // Change in percent: from 10.00 to 10.50 is (10.5 / 10 - 1) * 100 = 5.00%. The caller
        // clears bChange when dFirst is zero, which keeps this division defined.
        const double dChange = (dLast / dFirst - 1) * 100;
        str.Format("%.02f%%", dChange);
        SetField(IDC_STAT_CHANGE, str, PriceColor(dChange, 0));
    }
    else
    {
        SetEmptyField(IDC_STAT_CHANGE);
    }

    const double dShares = intervalstats::CirculatingShares(m_pGoods);
    if (dShares > 0)
        SetField(IDC_STAT_SHARES, dlgstat::VolumeText(dShares, "股"));
    else
        SetEmptyField(IDC_STAT_SHARES);
    SetPriceField(IDC_STAT_HIGH, sums.dHigh, m_dRefPrice);
    SetPriceField(IDC_STAT_LOW, sums.dLow, m_dRefPrice);
    // A zero low would divide by zero, so the amplitude is left empty then. A high of 11 over a
    // low of 10 gives 10.00%.
    if (sums.dLow != 0)
    {
        str.Format("%.02f%%", (sums.dHigh / sums.dLow - 1) * 100);
        SetField(IDC_STAT_AMPLITUDE, str);
    }
    else
    {
        SetEmptyField(IDC_STAT_AMPLITUDE);
    }
    SetField(IDC_STAT_VOLUME, dlgstat::VolumeText(sums.dVolume, "手"));
    SetField(IDC_STAT_NET_FLOW, dlgstat::VolumeText(sums.dNet, ""));
    if (dShares > 0)
    {
        // The volume is in lots of 100 shares, so the factor 10000 is 100 shares per lot times 100
        // for percent. 5000 lots of 10,000,000 circulating shares give 5.000%.
        str.Format("%.03f%%", sums.dVolume / dShares * 10000);
        SetField(IDC_STAT_TURNOVER, str);
    }
    else
    {
        SetEmptyField(IDC_STAT_TURNOVER);
    }
}

void CDlgStat::CalcKLine()
{
    m_strFirstLabel = "前收价:";
    m_bBalanceShown = true;
    const std::vector<CFDay> bars = ReadBars();
    SetField(IDC_STAT_START_TIME, FormatBarTime(bars.front().m_dwTime, m_nDataType));
    SetField(IDC_STAT_END_TIME, FormatBarTime(bars.back().m_dwTime, m_nDataType));

    CFDay before;
    double dFirst = 0;
    // The change is measured from the close before the range, so the first selected bar's own move
    // is included. Bar 0 has no predecessor and uses its open instead. If the earlier bar can't be
    // read, dFirst stays 0 and the change field is left empty.
    if (m_nStart == 0)
        dFirst = bars.front().m_dOpen;
    else if (m_pChart->GetStatBar(m_nStart - 1, before))
        dFirst = before.m_dClose;
    const double dLast = bars.back().m_dClose;
    const intervalstats::RangeSums sums = intervalstats::SumRange(
        bars.data(), static_cast<int>(bars.size()), intervalstats::RangePrices::HighLow);
    // A zero last price also suppresses the change, which would otherwise show as -100%.
    ShowRange(dFirst, dLast, dLast != 0 && dFirst != 0, sums);
    if (sums.dAmount > 0)
        SetField(IDC_STAT_AMOUNT, dlgstat::VolumeText(sums.dAmount, ""));
    else
        SetEmptyField(IDC_STAT_AMOUNT);
    // Amount divided by lots and by 100 shares per lot gives the price per share: 1,050,000 / 1000
    // / 100 = 10.50.
    if (sums.dAmount != 0 && sums.dVolume != 0)
        SetPriceField(IDC_STAT_AVERAGE, sums.dAmount / sums.dVolume / 100, m_dRefPrice);
    else
        SetEmptyField(IDC_STAT_AVERAGE);

    const double dBalance =
        intervalstats::BalancePrice(bars.data(), static_cast<int>(bars.size()),
                                    intervalstats::CirculatingShares(m_pGoods), m_pGoods);
    // A result of zero or less is treated as no balance price, and the field is cleared.
    if (dBalance > 0)
        SetField(IDC_STAT_BALANCE, PriceText(dBalance));
    else
        SetEmptyField(IDC_STAT_BALANCE);
    CalcMarketChange();
}

void CDlgStat::CalcMarketChange()
{
    CFDay base, last;
    // The base is the same bar that CalcKLine takes its first price from, so the index's change
    // covers the same span as the goods' own change.
    const int nBase = m_nStart == 0 ? 0 : m_nStart - 1;
    double dChange = 0;
    // The chain stops at the first failure, so a bar that can't be read or an index change that
    // can't be worked out empties the field.
    if (m_pChart->GetStatBar(nBase, base) && m_pChart->GetStatBar(m_nEnd, last) &&
        intervalstats::MarketIndexChange(intervalstats::MarketIndexOf(m_pGoods), m_nDataType,
                                         m_nPeriod, base.m_dwTime, intervalstats::IndexBase::AtTime,
                                         m_nStart == 0, last.m_dwTime, dChange))
    {
        CString str;
        str.Format("%.02f%%", dChange);
        SetField(IDC_STAT_MARKET, str, PriceColor(dChange, 0));
        return;
    }
    SetEmptyField(IDC_STAT_MARKET);
}

void CDlgStat::CalcMinute()
{
    m_strFirstLabel = "开盘价:";
    m_bBalanceShown = false;
    const DWORD dwID = m_pGoods != nullptr ? m_pGoods->GetID() : 0;
    const bool bIndex = m_pGoods != nullptr && m_pGoods->IsIndex();
    const std::vector<CFDay> bars = ReadBars();
    const CFDay& first = bars.front();
    const CFDay& last = bars.back();
    CString str;
    // The last four decimal digits of the bar time are hours and minutes: a time ending in 0935
    // gives 935 / 100 = 9 and 935 % 100 = 35, shown as 9:35.
    str.Format("%d:%02d", static_cast<int>(first.m_dwTime % 10000 / 100),
               static_cast<int>(first.m_dwTime % 100));
    SetField(IDC_STAT_START_TIME, str);
    str.Format("%d:%02d", static_cast<int>(last.m_dwTime % 10000 / 100),
               static_cast<int>(last.m_dwTime % 100));
    SetField(IDC_STAT_END_TIME, str);

    const intervalstats::RangeSums sums = intervalstats::SumRange(
        bars.data(), static_cast<int>(bars.size()), intervalstats::RangePrices::Close);
    // Unlike a K-line range, the first price is the close of the range's own first bar, so a range
    // of one bar shows a change of 0.00%.
    ShowRange(first.m_dClose, last.m_dClose, first.m_dClose != 0, sums);
    // An index's amounts are counted in tens.
    const double dAmount = bIndex ? sums.dAmount / 10 : sums.dAmount;
    // The factor of ten for a volume unit of 1 affects only the displayed amount; the average
    // below works from dAmount without it.
    if (dAmount > 0)
        SetField(IDC_STAT_AMOUNT,
                 dlgstat::VolumeText(GetVolumeUnit(dwID) == 1 ? dAmount * 10 : dAmount, ""));
    else
        SetEmptyField(IDC_STAT_AMOUNT);
    // Tiny volumes or amounts count as none, which avoids dividing by almost zero. For an index
    // the factor 10 cancels the earlier division by ten, so the average rests on the full summed
    // amount.
    if (sums.dVolume > 0.0001 && dAmount > 0.0001)
        SetPriceField(IDC_STAT_AVERAGE, dAmount / sums.dVolume / 100 * (bIndex ? 10 : 1),
                      m_dRefPrice);
    else
        SetEmptyField(IDC_STAT_AVERAGE);
    // The balance price and the market change are worked out for K-line ranges only.
    SetEmptyField(IDC_STAT_BALANCE);
    SetEmptyField(IDC_STAT_MARKET);
}

// ---- Arrows -------------------------------------------------------------------------------------

bool CDlgStat::StepStartEarlier()
{
    return Step(0);
}

bool CDlgStat::StepStartLater()
{
    return Step(1);
}

bool CDlgStat::StepEndEarlier()
{
    return Step(2);
}

bool CDlgStat::StepEndLater()
{
    return Step(3);
}

bool CDlgStat::Step(int nArrow)
{
    if (m_pChart == nullptr)
        return false;
    // The start is kept within the bars the chart has drawn, with m_nEndDrawn exclusive. Negative
    // values are treated as 0.
    const int nFirstShown = std::max(0, m_pChart->m_nFirstDrawn);
    const int nEndShown = std::max(0, m_pChart->m_nEndDrawn);
    switch (nArrow)
    {
    case 0:
        if (m_nStart < 1 || m_nStart - 1 < nFirstShown)
            return false;
        --m_nStart;
        break;
    case 1:
        // A range of one bar can't shrink from the left, as the start would pass the end.
        if (m_nEnd < m_nStart + 1 || m_nStart + 1 >= nEndShown)
            return false;
        ++m_nStart;
        break;
    case 2:
        // The matching limit from the right: the end never moves before the start.
        if (m_nStart >= m_nEnd)
            return false;
        --m_nEnd;
        break;
    default:
        // The end is bounded by m_nValidEnd rather than by the drawn bars, so it may move past the
        // last bar drawn.
        if (m_nEnd + 1 >= m_pChart->m_nValidEnd)
            return false;
        ++m_nEnd;
        break;
    }
    ShowRangeOnChart();
    Recalculate();
    // Steps also work without a window; only the arrow's repaint needs one.
    if (GetSafeHwnd())
        m_arrows[static_cast<size_t>(nArrow)]->Invalidate();
    return true;
}

void CDlgStat::ShowRangeOnChart()
{
    if (m_pChart)
        m_pChart->SetStatRange(m_nStart, m_nEnd);
}

void CDlgStat::OnArrowButton(UINT nID)
{
    for (int i = 0; i < 4; ++i)
        if (static_cast<int>(nID) == dlgstat::kButtons[i])
            Step(i);
}

// ---- Window -------------------------------------------------------------------------------------

BOOL CDlgStat::OnInitDialog()
{
    CDialogExt::OnInitDialog();
    // Labels and values are bound before Recalculate runs, because SetField writes only to
    // controls it finds in m_statics. A control missing from the template is left out of the map.
    for (int nID : dlgstat::kLabels)
    {
        auto pStatic = std::make_unique<CColorStatic>();
        if (pStatic->SubclassDlgItem(nID, this))
        {
            pStatic->SetTextColor(0);
            m_statics[nID] = std::move(pStatic);
        }
    }
    for (int nID : dlgstat::kValues)
    {
        auto pStatic = std::make_unique<CColorStatic>();
        if (pStatic->SubclassDlgItem(nID, this))
            m_statics[nID] = std::move(pStatic);
    }
    for (int i = 0; i < 4; ++i)
        m_buttons[static_cast<size_t>(i)].SubclassDlgItem(dlgstat::kButtons[i], this);

    // The time fields sized to the longest text they take.
    CWnd* pStartTime = GetDlgItem(IDC_STAT_START_TIME);
    CRect rcBefore;
    if (pStartTime)
    {
        // The right edge has to be taken before the field is resized below, as the buttons are
        // shifted by the difference.
        pStartTime->GetWindowRect(&rcBefore);
        ScreenToClient(&rcBefore);
    }
    // A whole date, so that no day is cut off.
    const char* pszSample = m_bKLine ? "0000-00-00" : "00:00";
    for (int nID : {IDC_STAT_START_TIME, IDC_STAT_END_TIME})
    {
        if (CWnd* pField = GetDlgItem(nID))
        {
            // The sample serves only to measure the width; Recalculate later replaces it with the
            // real time.
            pField->SetWindowText(pszSample);
            CStaticExt::FitWindowToText(pField);
        }
    }
    if (!m_bKLine && pStartTime)
    {
        // The buttons follow the start time field's new right edge.
        CRect rcAfter;
        pStartTime->GetWindowRect(&rcAfter);
        ScreenToClient(&rcAfter);
        // If the field's right edge goes from 150 to 120, dx is -30 and the buttons move 30 pixels
        // left. This must come before PlaceArrows, which reads the buttons' positions.
        const int dx = rcAfter.right - rcBefore.right;
        for (CButtonExt& button : m_buttons)
        {
            if (!button.GetSafeHwnd())
                continue;
            CRect rc;
            button.GetWindowRect(&rc);
            ScreenToClient(&rc);
            rc.OffsetRect(dx, 0);
            button.MoveWindow(&rc, FALSE);
        }
    }
    SetWindowText(m_bKLine ? "区域统计" : "盘口揭密");
    // Runs before the label and balance steps below, because the calculation sets m_strFirstLabel
    // and m_bBalanceShown.
    Recalculate();
    if (auto it = m_statics.find(IDC_STAT_FIRST_LABEL); it != m_statics.end())
        it->second->SetWindowText(m_strFirstLabel);
    if (!m_bBalanceShown)
    {
        for (int nID : {IDC_STAT_BALANCE_LABEL, IDC_STAT_BALANCE})
            if (CWnd* pWnd = GetDlgItem(nID))
                pWnd->ShowWindow(SW_HIDE);
    }
    m_clrPanel = dlgstat::AppColor("edit_background");
    m_clrBorder = dlgstat::AppColor("user_border");
    m_clrLine = dlgstat::AppColor("user_line");
    PlaceArrows();
    ShowRangeOnChart();
    return TRUE;
}

void CDlgStat::PlaceArrows()
{
    CRect rcPlace[4];
    for (int i = 0; i < 4; ++i)
    {
        CButtonUI& arrow = *m_arrows[static_cast<size_t>(i)];
        arrow.SetAttribute("sizetocontent", "true");
        arrow.SetAttribute("background_image", dlgstat::kArrowImages[i]);
        arrow.OnSkinChanged();
        // The index is captured by value, since the loop variable is gone when the click comes.
        // The dialog owns the arrows, so the captured pointer stays valid as long as they do.
        arrow.SetClickHandler([this, i](CButtonUI*) { Step(i); });
    }
    // The earlier arrows take their buttons' left edges, vertically centred in the buttons'
    // places; the later ones sit right of them. The buttons stay, hidden, under the arrows.
    for (int i : {0, 2})
    {
        CButtonExt& button = m_buttons[static_cast<size_t>(i)];
        CButtonUI& arrow = *m_arrows[static_cast<size_t>(i)];
        // Without its button the pair's rectangles stay empty, and the second loop leaves those
        // arrows unplaced.
        if (!button.GetSafeHwnd())
            continue;
        CRect rcButton;
        button.GetWindowRect(&rcButton);
        ScreenToClient(&rcButton);
        arrow.SetPos(CRect(rcButton.left, rcButton.top, rcButton.left + 1, rcButton.top + 1));
        arrow.SizeToContent();
        CRect rcArrow(arrow.GetRect());
        const int nHeight = rcArrow.Height();
        // An arrow 12 high in a button 20 high with its top at 100 starts at 100 + (20 - 12) / 2 =
        // 104.
        const int nTop = rcButton.top + (rcButton.Height() - nHeight) / 2;
        rcPlace[i].SetRect(rcButton.left, nTop, rcButton.left + rcArrow.Width(), nTop + nHeight);
        rcPlace[i + 1] = rcPlace[i];
        // With an arrow 10 wide at left 50, the earlier one covers 50 to 60 and the later one
        // starts at 63.
        rcPlace[i + 1].OffsetRect(rcArrow.Width() + dlgstat::kArrowGap, 0);
    }
    for (int i = 0; i < 4; ++i)
    {
        CButtonExt& button = m_buttons[static_cast<size_t>(i)];
        if (!rcPlace[i].IsRectEmpty())
        {
            m_arrows[static_cast<size_t>(i)]->SetPos(rcPlace[i]);
            if (button.GetSafeHwnd())
                button.MoveWindow(&rcPlace[i], FALSE);
        }
        if (button.GetSafeHwnd())
            button.ShowWindow(SW_HIDE);
    }
}

void CDlgStat::DrawBackground(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    rc.DeflateRect(10, 4, 10, 10);
    CBrush brush(m_clrPanel);
    CPen pen(PS_SOLID, 1, m_clrBorder);
    CBrush* pOldBrush = pDC->SelectObject(&brush);
    CPen* pOldPen = pDC->SelectObject(&pen);
    pDC->RoundRect(&rc, CPoint(5, 5));
    // The old pen and brush go back before the local ones are destroyed, because a GDI object must
    // not be deleted while selected into a device context.
    pDC->SelectObject(pOldPen);
    pDC->SelectObject(pOldBrush);
}

void CDlgStat::OnPaint()
{
    CPaintDC dc(this);
    CRect rcClient;
    GetClientRect(&rcClient);
    CPen pen(PS_SOLID, 1, m_clrLine);
    CPen* pOld = dc.SelectObject(&pen);
    // The separator controls supply only the height of each line; its ends come from the client
    // area, 14 pixels in from both sides. The loop needs the IDs from first to last to be
    // consecutive.
    for (int nID = IDC_STAT_LINE_FIRST; nID <= IDC_STAT_LINE_LAST; ++nID)
    {
        CWnd* pField = GetDlgItem(nID);
        if (pField == nullptr)
            continue;
        CRect rc;
        pField->GetWindowRect(&rc);
        ScreenToClient(&rc);
        dc.MoveTo(rcClient.left + 14, rc.top);
        dc.LineTo(rcClient.right - 14, rc.top);
    }
    dc.SelectObject(pOld);
    // The arrows have no windows of their own, so the dialog has to draw them in its paint
    // handler.
    for (auto& pArrow : m_arrows)
        pArrow->Paint(&dc);
}

void CDlgStat::OnShowWindow(BOOL bShow, UINT nStatus)
{
    CDialogExt::OnShowWindow(bShow, nStatus);
    if (bShow)
        ShowRangeOnChart();
}

LRESULT CDlgStat::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The arrows see each message first. A button click they don't take is handled here when its
    // ID lies in the consecutive range 1147 to 1150; other messages go on to the base class.
    if (!RouteMouseToButtons(m_hWnd, m_bTracking, message, wParam, lParam, m_arrows) &&
        message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
    {
        const UINT nID = LOWORD(wParam);
        if (nID >= IDC_STAT_START_EARLIER && nID <= IDC_STAT_END_LATER)
        {
            OnArrowButton(nID);
            return 0;
        }
    }
    return CDialogExt::WindowProc(message, wParam, lParam);
}

// ---- The chart's entry -----------------------------------------------------------------------

void ShowRangeStatistics(CBlockChart* pChart, int nFirst, int nLast)
{
    if (pChart == nullptr)
        return;
    CDlgStat dlg(pChart);
    dlg.m_pGoods = pChart->GetCurGoods();
    dlg.m_nDataType = pChart->m_nDataType;
    dlg.m_nPeriod = pChart->m_nPeriod;
    dlg.m_dRefPrice = pChart->m_dRefPrice;
    // The two ends may come in either order, for example from a selection dragged leftwards, while
    // the dialog needs start <= end.
    dlg.m_nStart = std::min(nFirst, nLast);
    dlg.m_nEnd = std::max(nFirst, nLast);
    dlg.m_bKLine = pChart->IsMinuteChart() ? 0 : 1;
    // The members above must be set by now, since OnInitDialog calculates from them during this
    // call.
    dlg.DoModal();
    if (pChart->GetSafeHwnd())
        pChart->Invalidate(FALSE);
}
