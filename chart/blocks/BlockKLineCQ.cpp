// The K-line block's ex-rights modes and button, its trade-plan edit mode and the block
// messages about marks and display switches.
#include "chart/blocks/BlockKLine.h"

#include "chart/blocks/TipMulti.h"
#include "chart/indicators/XGIndTest.h"
#include "chart/overlays/OverlayTradePlan.h"
#include "chart/pane/ChartPane.h"
#include "trade/TradePlanManager.h"
#include "core/base/Debugger.h"
#include "core/base/SystemInfo.h"
#include "platform/wqframe/Page.h"
#include "ui/popups/FloatTipSet.h"
#include "ui/xml/ButtonUI.h"

namespace blockklinecq
{

// Block messages.
constexpr UINT kMsgExRights = 11;       // ex-rights mode; sender block
constexpr UINT kMsgBigEvent = 3088;     // the event's sequence in its list; sender block
constexpr UINT kMsgChartSwitch = 3089;  // switch number; 0 on, else off
constexpr UINT kMsgTradePlans = 3178;   // the trade plans changed
constexpr UINT kMsgGoodsCurrent = 3180; // the goods table is current

} // namespace blockklinecq

// Switches the ex-rights mode to 0, 1 or 2 and starts the bars anew. What was worked out for the
// old mode is dropped first, then the mode is stored, the button follows, and data is asked for
// only while the block is visible. The marks come last because the reset has emptied them.
void CBlockKLine::SetCQType(int nType)
{
    if (nType < 0 || nType >= 3)
        return;
    // The same mode counts as done only while bars are there. After a reset m_nValidEnd is 0, so a
    // repeated call still goes through.
    if (nType == m_byExRights && m_nValidEnd != 0)
        return;
    CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO,
                                 "[CBlockKLine::SetCQType]===> new ChuQuan Type:%d\r\n", nType);
    ResetExRights(m_dwGoodsID);
    // The reset emptied m_arrNews, so the titles are fetched again before RebuildMarks.
    if (m_pNews)
        m_pNews->GetTitles(m_arrNews);
    m_byExRights = static_cast<BYTE>(nType);
    // Only mode 2 puts the button in its selected state; modes 0 and 1 both leave it normal.
    if (nType == 2)
        m_pExRights->SetSelected(true);
    else
        m_pExRights->SetNormal();
    if (m_bVisible)
        _RequestData();
    RebuildMarks();
    RebuildTradePlanMarks();
}

void CBlockKLine::OnBtnClickCQ(CButtonUI* pButton)
{
    const int nOld = m_byExRights;
    // A click leads from 0 to 2, and from 1 or 2 back to 0. The button itself never picks mode 1,
    // while the ex-rights message can.
    const int nNew = nOld == 0 ? 2 : 0;
    CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO,
                                 "[CBlockKLine::OnBtnClickCQ]===> Old ChuQuan Type:%d\r\n", nOld);
    CDebugger::GetInstance().Log(CDebugger::LEVEL_INFO,
                                 "[CBlockKLine::OnBtnClickCQ]===> new ChuQuan Type:%d\r\n", nNew);
    // The block switches itself here because the page message names it as the sender, and
    // DoMarkMessage passes over the sender.
    SetCQType(nNew);
    // A panorama day chart takes its page's other charts along.
    if (pButton != nullptr && m_nChartType == 7 && m_nDataType == 4 && m_nPeriod == 1 && m_pPage)
        m_pPage->DoMessage(blockklinecq::kMsgExRights, static_cast<WPARAM>(nNew),
                           reinterpret_cast<LPARAM>(this));
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
    if (m_bVisible)
        _RequestData();
}

// Brings the block back to the state without bars and hands the goods to the panes. Nothing is
// requested here; that is left to the caller.
void CBlockKLine::ResetExRights(DWORD dwGoodsID)
{
    m_newsMarks.Clear();
    m_tradePlanMarks.Clear();
    m_arrNews.RemoveAll();
    FreeBars();
    m_nCount = 0;
    m_nValidBegin = 0;
    m_nValidEnd = 0;
    m_nFirstDrawn = 0;
    m_nEndDrawn = 0;
    m_nLoadedBegin = -1;
    m_nSeriesStamp = -1;
    if (m_nDataType == 3 || m_nDataType == 4)
    {
        m_calcMLX.SetPeriod(SignaturePeriodCode(m_nDataType, m_nPeriod));
        m_calcMLX.SetRange(0, 0);
        m_calcMLX.Change();
    }
    m_calcTWR.SetDataType(m_nDataType, m_nPeriod);
    // Both bounds were set to 0 above, so this is an empty range. Moved above those lines, it
    // would hand over the old one.
    m_calcTWR.SetRange(m_nValidBegin, m_nValidEnd);
    m_calcTWR.Change();
    for (CChartPane* pPane : m_panes)
        pPane->ResetGoods(dwGoodsID);
    if (m_nChartType == 0)
    {
        for (CXG_IndTest* pFormula : GetSignalFormulas())
        {
            pFormula->m_nGoodsID = static_cast<int>(dwGoodsID);
            pFormula->m_nDataType = m_nDataType;
            pFormula->m_nPeriod = m_nPeriod;
        }
    }
    // The cross-hair's index named a bar that has just been freed.
    m_bCrossHair = 0;
    m_nCrossBar = -1;
}

// The flag alone is not enough. Chart, period and ex-rights mode are tested at each call, so a
// change to mode 0 ends editing at once even while m_bTradePlanEdit is still set.
BOOL CBlockKLine::IsTradePlanEditMode() const
{
    return m_bTradePlanEdit && m_nChartType == 0 && m_nDataType == 4 && m_nPeriod == 1 &&
           m_byExRights == 2;
}

void CBlockKLine::SetTradePlanEditMode(BOOL bOn)
{
    // A request on an unsuitable chart is stored as off, so a later change to a suitable one does
    // not start editing by itself.
    m_bTradePlanEdit =
        bOn && m_nChartType == 0 && m_nDataType == 4 && m_nPeriod == 1 && m_byExRights == 2;
}

void CBlockKLine::ShowChiCangTip(const CString& strText, const CRect& rc)
{
    // The same condition under which MouseMove feeds the position marks.
    if (m_nChartType != 9 || m_nDataType != 4 || m_nPeriod != 1)
        return;
    CFloatTipSet::ShowTip(CFloatTipSet::Instance, this, "", strText, &rc, 68, 2, nullptr);
}

// Answers the mark and switch messages; false leaves the message to the rest of DoMessage.
bool CBlockKLine::DoMarkMessage(UINT nMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult)
{
    using namespace blockklinecq;
    CSystemInfo& info = CSystemInfo::GetInstance();
    switch (nMsg)
    {
    case kMsgExRights:
        if (reinterpret_cast<CBlockKLine*>(lParam) != this)
            SetCQType(static_cast<int>(wParam));
        return false;
    case kMsgBigEvent:
    {
        lResult = 0;
        // The message counts as answered in these cases too, but the selection stays as it was.
        if (reinterpret_cast<CBlockKLine*>(lParam) == this || !IsActive() || !info.m_bShowEvent)
            return true;
        for (INT_PTR i = 0; i < m_arrBigEvents.GetSize(); ++i)
        {
            if (m_arrBigEvents[i].m_nSeq != static_cast<int>(wParam))
                continue;
            m_curBigEvent = m_arrBigEvents[i];
            m_eventMarks.SetSelectedEvent(m_curBigEvent);
            if (::IsWindow(m_hWnd))
            {
                Invalidate(FALSE);
                ::UpdateWindow(m_hWnd);
            }
            // The rectangle belongs to the selected event, so SetSelectedEvent has to come first.
            ShowBigEventTip(m_eventMarks.GetSelectedRect());
            break;
        }
        return true;
    }
    case kMsgChartSwitch:
    {
        // The sense is inverted: lParam 0 switches on, and any other value switches off.
        const int bOn = lParam == 0 ? 1 : 0;
        switch (wParam)
        {
        case 0:
            info.m_bShowMine = bOn;
            break;
        case 1:
            info.m_bShowReport = bOn;
            break;
        case 2:
            info.m_bShowCQ = bOn;
            break;
        case 3:
            info.m_bShowTradePlan = bOn;
            RebuildTradePlanMarks();
            DelSystemTips();
            break;
        case 4:
            info.m_bShowEvent = bOn;
            // Without this the tip would stay on the screen after its marks are switched off.
            if (!bOn && m_pEventTip && m_pEventTip->GetSafeHwnd())
                m_pEventTip->Hide();
            break;
        case 5:
            info.m_bShowDrawLines = bOn;
            ReloadDrawings();
            break;
        // An unknown number changes no flag, yet the flags are still saved and the chart
        // repainted.
        default:
            break;
        }
        info.SaveChartFlags();
        if (::IsWindow(m_hWnd))
            Invalidate(FALSE);
        return false;
    }
    case kMsgTradePlans:
        // The user's data is loaded: the drawings of the download too.
        ReloadDrawings();
        // The plans are loaded before the marks are rebuilt, so that the rebuilding can see the
        // new ones.
        CTradePlanManager::GetInstance()->LoadPlans(static_cast<int>(m_dwGoodsID));
        RebuildTradePlanMarks();
        if (::IsWindow(m_hWnd))
            Invalidate(FALSE);
        return false;
    case kMsgGoodsCurrent:
        if (::IsWindow(m_hWnd))
        {
            RebuildMarks();
            Invalidate(FALSE);
        }
        return false;
    default:
        return false;
    }
}
