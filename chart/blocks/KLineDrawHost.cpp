/*
 * Answers the drawing tools' questions about a K-line chart by passing them to the block. Prices
 * go through the main pane, bars and times through the block's index mapping, and HasBars guards
 * the answers that need a valid bar. GetChartDC lends out the block's live layer through a CDC
 * that does not own the handle. Repaints and overlay switches go the other way, from the tools
 * into the block.
 */
#include "chart/blocks/KLineDrawHost.h"

#include "chart/blocks/BlockKLine.h"
#include "core/base/SystemInfo.h"
#include "drawing/DlgDrawToolMenu.h"
#include "platform/wqframe/Page.h"

#include <algorithm>

bool CKLineDrawHost::HasBars() const
{
    // The valid bars run from m_nValidBegin up to but not including m_nValidEnd, so equal ends
    // mean none.
    return m_block.m_pBars != nullptr && m_block.m_nValidEnd > m_block.m_nValidBegin;
}

void CKLineDrawHost::GetPlotRect(RECT& rect)
{
    ::SetRectEmpty(&rect);
    if (CChartPane* pPane = m_block.GetMainPane())
        rect = pPane->m_axePrice.m_rcPlot;
}

double CKLineDrawHost::YToPrice(int y)
{
    return m_block.GetMainPane() != nullptr ? m_block.MainYToValue(y) : -1.0;
}

int CKLineDrawHost::PriceToY(double dPrice)
{
    return m_block.GetMainPane() != nullptr ? m_block.MainValueToY(dPrice) : 0;
}

int CKLineDrawHost::XToBar(int x)
{
    const int nBar = m_block.XToIndex(x);
    if (!HasBars())
        return nBar;
    // Bars 20 to 100 (exclusive) turn any x left of them into 20 and any x right of them into 99.
    // The check above must come first: with no bars the upper bound would lie below the lower,
    // which std::clamp does not allow.
    return std::clamp(nBar, m_block.m_nValidBegin, m_block.m_nValidEnd - 1);
}

int CKLineDrawHost::BarToX(int nBar)
{
    return m_block.IndexToX(nBar);
}

int CKLineDrawHost::XToTime(int x)
{
    if (!HasBars())
        return 0;
    return static_cast<int>(m_block.GetTime(XToBar(x)));
}

int CKLineDrawHost::TimeToX(int nTime)
{
    if (!HasBars())
        return -1;
    return m_block.TimeToX(static_cast<MINUTEKEY>(nTime));
}

double CKLineDrawHost::GetOpen(int nBar)
{
    return m_block.GetOpen(nBar);
}
double CKLineDrawHost::GetClose(int nBar)
{
    return m_block.GetClose(nBar);
}
double CKLineDrawHost::GetHigh(int nBar)
{
    return m_block.GetHigh(nBar);
}
double CKLineDrawHost::GetLow(int nBar)
{
    return m_block.GetLow(nBar);
}
double CKLineDrawHost::GetVolume(int nBar)
{
    return m_block.GetVolume(nBar);
}

double CKLineDrawHost::GetBarWidth()
{
    return m_block.GetBarWidth();
}

int CKLineDrawHost::GetGoodsId()
{
    return static_cast<int>(m_block.GetChartGoodsID());
}

CKLineDrawHost::~CKLineDrawHost()
{
    // The layer's context belongs to the layer.
    m_dcLive.Detach();
}

CDC* CKLineDrawHost::GetChartDC()
{
    const HDC hDC = m_block.GetLiveLayer().GetSafeHdc();
    if (hDC == nullptr)
        return nullptr;
    // When the layer's handle has changed, the same CDC object is pointed at the new one, so
    // pointers handed out earlier stay usable. Detach lets the old handle go without deleting it.
    if (m_dcLive.GetSafeHdc() != hDC)
    {
        m_dcLive.Detach();
        m_dcLive.Attach(hDC);
    }
    return &m_dcLive;
}

bool CKLineDrawHost::IsBarRangeValid(int nFrom, int nTo)
{
    // nTo is included in the range: with valid bars 20 to 100 (exclusive), 20 to 99 passes and 20
    // to 100 fails.
    return HasBars() && nFrom >= m_block.m_nValidBegin && nTo < m_block.m_nValidEnd;
}

CWnd* CKLineDrawHost::GetChartWnd()
{
    return &m_block;
}

int CKLineDrawHost::GetDrawChartType()
{
    return m_block.m_nChartType;
}

bool CKLineDrawHost::IsMinuteStyleChart()
{
    return m_block.IsMinuteChart() != FALSE;
}

int CKLineDrawHost::GetDrawDataType()
{
    return m_block.GetChartDataType();
}

int CKLineDrawHost::GetDrawPeriod()
{
    return m_block.GetChartPeriod();
}

bool CKLineDrawHost::IsCrossHairShown()
{
    return m_block.m_bCrossHair != 0;
}

void CKLineDrawHost::RepaintChart()
{
    if (!::IsWindow(m_block.GetSafeHwnd()))
        return;
    // FALSE skips erasing the background; UpdateWindow then paints at once instead of waiting for
    // the message queue.
    m_block.Invalidate(FALSE);
    ::UpdateWindow(m_block.GetSafeHwnd());
}

void CKLineDrawHost::ReleasePaletteButtons()
{
    if (CDlgDrawToolMenu* pMenu = m_block.GetDrawMenu())
        pMenu->ReleaseCheckedButtons();
}

CWnd* CKLineDrawHost::GetPaletteOwner()
{
    return ::IsWindow(m_block.GetSafeHwnd()) ? &m_block : nullptr;
}

DWORD CKLineDrawHost::GetPaletteGoodsId()
{
    return m_block.GetChartGoodsID();
}

bool CKLineDrawHost::IsOverlayOn(int nOverlay)
{
    // The switches the block's own switch message sets, by the same numbers.
    const CSystemInfo& info = CSystemInfo::GetInstance();
    switch (nOverlay)
    {
    case OVERLAY_MINE:
        return info.m_bShowMine != 0;
    case OVERLAY_REPORTS:
        return info.m_bShowReport != 0;
    case OVERLAY_NOTES:
        return info.m_bShowCQ != 0;
    case OVERLAY_TRADE_PLANS:
        return info.m_bShowTradePlan != 0;
    case OVERLAY_BIG_EVENTS:
        return info.m_bShowEvent != 0;
    case OVERLAY_DRAWINGS:
        return info.m_bShowDrawLines != 0;
    default:
        return false;
    }
}

void CKLineDrawHost::SwitchOverlay(int nOverlay, int bOff)
{
    // bOff has the opposite sense of IsOverlayOn, so passing that method's result for the same
    // overlay flips the switch.
    m_block.DoMessage(kSwitchMessage, static_cast<WPARAM>(nOverlay), static_cast<LPARAM>(bOff));
}

CWnd* CKLineDrawHost::GetPalettePage()
{
    return m_block.m_pPage;
}
