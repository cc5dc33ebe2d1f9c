// The K-line block as a window: construction, parameters, goods and period changes, painting,
// window operations and the chart layout files.
#include "chart/blocks/BlockKLine.h"

#include "chart/blocks/ChartDialogSeam.h"
#include "chart/blocks/ChartLayoutFile.h"
#include "chart/blocks/KLineDrawHost.h"
#include "chart/blocks/TipMulti.h"
#include "chart/blocks/ValueWnd.h"
#include "chart/indicators/IndColorThickManager.h"
#include "chart/indicators/XGSysIndFile.h"
#include "chart/pane/ChartDateRow.h"
#include "chart/pane/ChartPane.h"
#include "core/base/AppPath.h"
#include "core/base/DamagedFile.h"
#include "core/base/Debugger.h"
#include "core/base/SystemInfo.h"
#include "core/base/User.h"
#include "core/goods/Goods.h"
#include "drawing/DlgDrawToolMenu.h"
#include "drawing/DrawToolManager.h"
#include "platform/tavix/QNIndBase.h"
#include "platform/win/kernel/DurableFile.h"
#include "platform/win/kernel/FileSystem.h"
#include "platform/win/kernel/Path.h"
#include "platform/win/kernel/Profile.h"
#include "platform/wqframe/ResourceManager.h"
#include "shell/pages/XContext.h"
#include "ui/popups/FloatTipSet.h"
#include "ui/xml/ButtonUI.h"

#include <new>

namespace blocklinewnd
{

// Posted to the page when the chart's layout changed (both parameters 0).
constexpr UINT kLayoutChanged = 3080;

// Chart types whose panes hide their title strips.
bool HidesTitles(int nChartType)
{
    // ReadChartLayout applies this as its last step, once the panes exist, whether they came from
    // a file or from the default layout.
    return nChartType == 1 || nChartType == 3 || nChartType == 4 || nChartType == 9;
}

// Chart types with a period caption in place of the ex-rights button.
bool HasPeriodCaption(int nChartType)
{
    // DrawExtra paints either the caption or the ex-rights button, never both, and this test
    // decides which.
    return nChartType == 1 || nChartType == 2 || nChartType == 4 || nChartType == 6 ||
           nChartType == 9;
}

// Chart types whose default layout is the price pane alone.
bool PricePaneOnly(int nChartType)
{
    // For the other types BuildDefaultLayout adds a second pane and turns the zoom flag on.
    return nChartType == 1 || nChartType == 2 || nChartType == 4 || nChartType == 9;
}

} // namespace blocklinewnd

BEGIN_MESSAGE_MAP(CBlockKLine, CBlockChart)
ON_WM_CREATE()
// Input (BlockKLineInputMouse.cpp).
ON_WM_LBUTTONDBLCLK()
ON_WM_KILLFOCUS()
ON_WM_SHOWWINDOW()
ON_WM_CAPTURECHANGED()
ON_MESSAGE(WM_KLINE_DRAWTOOL_COMMAND, OnDrawToolCommand)
ON_MESSAGE(WM_KLINE_TEXT_EDIT_ENDED, OnTextEditEnded)
END_MESSAGE_MAP()

CBlockKLine::CBlockKLine(CPage* pPage, CPageItem* pItem)
    : CBlockChart(pPage, pItem), m_pExRights(std::make_unique<CButtonUI>(this)),
      m_pDrawHost(std::make_unique<CKLineDrawHost>(*this))
{
    // The block starts as a daily chart. These two values must agree with what SetDataType
    // compares against, because it returns early for an unchanged pair.
    m_nDataType = 4;
    m_nPeriod = 1;
    m_nBarsShown = 100;
    m_nLeftLabelWidth = 75;
    m_nRightLabelWidth = 0;
    m_byExRights = 2;
    m_bShowMA = 1;
    m_bShowMine = 1;
    // Start prices with the high above the low, so the range is 1.0 wide and not zero before there
    // is data.
    m_dRefPrice = 1.0;
    m_dDayHigh = 1.5;
    m_dDayLow = 0.5;
    // The pane buttons start hidden, and DrawExtra paints only the visible ones.
    for (auto& pButton : m_paneButtons)
    {
        pButton = std::make_unique<CButtonUI>(this);
        pButton->SetAttribute("sizetocontent", "true");
        pButton->SetVisible(false);
    }
    m_pExRights->SetAttribute("sizetocontent", "true");
    m_pExRights->SetAttribute("background_image", "chart_chuquan");
    m_pExRights->SetClickHandler(this, &CBlockKLine::OnBtnClickCQ);
    m_pExRights->SetSelected(true); // checked exactly in mode 2
    // The cast gives the braced list one element type. Each manager gets its chart here, before it
    // is asked to lay out or draw anything.
    for (COverlayItemManager* pManager :
         {&m_newsMarks, &m_tradePlanMarks, static_cast<COverlayItemManager*>(&m_eventMarks),
          &m_positionMarks})
        pManager->SetChart(this);
    CFloatTipSet::EnsureInstance();
}

CBlockKLine::~CBlockKLine()
{
    // The palettes go before the manager they command.
    m_pDrawMenu.reset();
    // The manager goes with the block it was made for, whatever its chart type is by now.
    CDrawToolManager::DestroyInstance(m_pDrawHost.get());
    // The loop runs over the addresses of the members, so the members themselves are set to null
    // and not copies of them.
    for (CTipMulti** ppTip : {&m_pPaneTip, &m_pEventTip})
    {
        // The window goes before the object: once the base destructors run, CTipMulti's own
        // overrides can no longer be called.
        if (*ppTip && (*ppTip)->GetSafeHwnd())
            (*ppTip)->DestroyWindow();
        delete *ppTip;
        *ppTip = nullptr;
    }
    if (m_pNews)
    {
        // A request still running is cancelled before its object is deleted. SetDataType and
        // _DeleteSocketData keep the same order.
        m_pNews->Cancel();
        delete m_pNews;
        m_pNews = nullptr;
    }
    // The set is the application's: only this block's bubbles go.
    CFloatTipSet::RemoveOwner(CFloatTipSet::Instance, this);
}

CBlockWnd* NewBlockKLine(CPage* pPage, CPageItem* pItem)
{
    // A failed allocation of the block gives a null pointer, which the caller must test.
    // Exceptions thrown inside the constructor still pass through.
    return new (std::nothrow) CBlockKLine(pPage, pItem);
}

// ---- Parameters, goods, data type ---------------------------------------------------------

void CBlockKLine::SetParamers(const PageParamMap& params)
{
    CBlockChart::SetParamers(params);
    // A missing or empty parameter keeps the present line type. It is read before the layout
    // because BuildDefaultLayout depends on it, type 3 giving a percent scale; a layout file that
    // can be read then replaces it.
    if (auto it = params.find("klinetype"); it != params.end() && !it->second.IsEmpty())
        m_nKLineType = static_cast<short>(atoi(it->second));
    ReadChartLayout();
    // Any value other than "true", in whatever case, turns the option off. Without the parameter
    // it stays as it was.
    if (auto it = params.find("enablexmove"); it != params.end())
        m_bEnableXMove = it->second.CompareNoCase("true") == 0;
    // The manager is made for this block's draw host before ReloadDrawings, which does nothing
    // unless the manager belongs to that host.
    CDrawToolManager::CreateInstance(m_pDrawHost.get());
    ReloadDrawings();
}

IDrawChartHost* CBlockKLine::GetDrawHost() const
{
    return m_pDrawHost.get();
}

CDrawToolManager* CBlockKLine::GetDrawManager() const
{
    CDrawToolManager* pManager = CDrawToolManager::GetInstance();
    // There is one draw manager at a time, and it may belong to another chart. Null is returned
    // then, so this block doesn't paint or reload drawings that aren't its own; callers must test
    // for it.
    return pManager != nullptr && pManager->GetChart() == m_pDrawHost.get() ? pManager : nullptr;
}

void CBlockKLine::ReloadDrawings()
{
    CDrawToolManager* pManager = GetDrawManager();
    if (pManager == nullptr)
        return;
    pManager->EnableDrawing(CSystemInfo::GetInstance().m_bShowDrawLines);
    pManager->LoadDrawings(m_pDrawHost.get());
}

// Returns 0 when nothing changed and 1 after a switch. Everything tied to the old goods is dropped
// first, then the goods and the ex-rights mode are set, and only then are marks, drawings and data
// fetched, since those steps read both.
int CBlockKLine::SetGoods(DWORD dwGoodsID)
{
    auto* pContext = dynamic_cast<CXContext*>(m_pContext);
    // The same goods still goes through the full switch when the page's context asks for another
    // ex-rights mode. Without a context of that type the goods alone decides.
    if (dwGoodsID == m_dwGoodsID &&
        (pContext == nullptr || static_cast<BYTE>(pContext->m_dwExRights) == m_byExRights))
        return 0;
    DelSystemTips();
    if (m_pEventTip && m_pEventTip->GetSafeHwnd())
        m_pEventTip->Hide();
    // Drops the series and any running news request, so that late answers for the old goods don't
    // reach the new one.
    _DeleteSocketData();
    m_arrNews.RemoveAll();
    // The old goods' big events go with it; the page hands the new goods' ones.
    m_arrBigEvents.RemoveAll();
    m_curBigEvent = news::CNewsTitle();

    CBlockChart::SetGoods(dwGoodsID);
    m_dwGoodsID = dwGoodsID;
    // A new goods: no marks, no bars, no ranges, the calculators bound anew.
    m_newsMarks.Clear();
    m_tradePlanMarks.Clear();
    FreeBars();
    // -1 stands for nothing loaded, no known stamp and no bar under the cross-hair. Old indexes
    // would point into bars that were just freed.
    m_nLoadedBegin = -1;
    m_nSeriesStamp = -1;
    m_nCrossBar = -1;
    for (CChartPane* pPane : m_panes)
        pPane->ResetGoods(dwGoodsID);

    BYTE byMode = pContext ? static_cast<BYTE>(pContext->m_dwExRights) : m_byExRights;
    if (m_nChartType == 2)
        m_nBarsShown = kDefaultBarsShown;
    // These chart types ignore the mode in the context and always use mode 2 with their own bar
    // count.
    if (m_nChartType == 1 || m_nChartType == 4 || m_nChartType == 9)
    {
        m_nBarsShown = kSmallChartBarsShown;
        byMode = 2;
    }
    m_byExRights = byMode;
    // The button's checked state is set along with the mode, so it stays checked exactly in mode
    // 2.
    m_pExRights->SetSelected(m_byExRights == 2);
    ResetCalculators();
    // The news and event lists are empty at this point, so this brings the ex-rights marks and, on
    // chart type 9, the trade days. The events follow through SetBigEvents.
    RebuildMarks();
    RebuildTradePlanMarks();
    // Another goods: what was being drawn goes, the goods' own drawings come.
    ReloadDrawings();
    // A hidden chart asks for nothing. SetVisible makes the request later, when it finds no
    // series.
    if (m_bVisible)
        _RequestData();
    ClampWindow();
    UpdateView();
    if (::IsWindow(m_hWnd))
    {
        Invalidate(FALSE);
        ::UpdateWindow(m_hWnd);
    }
    return 1;
}

void CBlockKLine::SetDataType(short nDataType, short nPeriod)
{
    // A zero in either value is no valid pair and is ignored.
    if (nDataType == 0 || nPeriod == 0)
        return;
    // The history chart is told even when this chart already has the pair, so the call stands
    // before the early return.
    HistoryChartFollowDataType(nDataType, nPeriod);
    if (nDataType == m_nDataType && nPeriod == m_nPeriod)
        return;
    m_nSeriesStamp = -1;
    DelSystemTips();
    m_nDataType = nDataType;
    m_nPeriod = nPeriod;
    ReloadDrawings();
    // Without goods the new pair is only remembered; there are no bars or marks to renew.
    if (m_dwGoodsID == 0)
        return;
    m_nBarsShown = kDefaultBarsShown;
    // A news request of type 102 survives the period change; one of another type is cancelled and
    // deleted.
    if (m_pNews && m_pNews->GetType() != 102)
    {
        m_pNews->Cancel();
        delete m_pNews;
        m_pNews = nullptr;
    }
    FreeBars();
    m_nLoadedBegin = -1;
    m_pBarLog->Reset();
    if (m_bVisible)
        _RequestData();
    for (CChartPane* pPane : m_panes)
        pPane->ReloadIndicator();
    // The signature calculator is set up again only for data types 3 and 4. Its range is emptied
    // along with the period, as the old one counted bars of the old series.
    if (m_nDataType == 3 || m_nDataType == 4)
    {
        m_calcMLX.SetPeriod(SignaturePeriodCode(m_nDataType, m_nPeriod));
        m_calcMLX.SetRange(0, 0);
        m_calcMLX.Change();
    }
    // The marks depend on the bars: news, events and trades are shown on daily bars only, and the
    // ex-rights keys have another form on data type 3.
    RebuildMarks();
    RebuildTradePlanMarks();
    ClampWindow();
    UpdateView();
    if (::IsWindow(m_hWnd) && IsWindowVisible())
    {
        Invalidate(TRUE);
        ::UpdateWindow(m_hWnd);
    }
}

void CBlockKLine::SetChartType(int nChartType)
{
    if (nChartType == m_nChartType)
        return;
    m_nChartType = nChartType;
    // Plans are shown on chart types 0 and 9 only, so they are rebuilt at once. The panes and the
    // other marks are left as they are.
    RebuildTradePlanMarks();
}

LRESULT CBlockKLine::DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    // The page hands the data type and period it was asked for.
    if (nMsg == WM_CHART_SET_DATATYPE)
    {
        SetDataType(static_cast<short>(wParam), static_cast<short>(lParam));
        return 1;
    }
    // DoMarkMessage tells by its return value whether it took the message and puts the answer in
    // lResult, so a handled message may well answer 0. What it leaves goes to the base.
    if (LRESULT lResult = 0; DoMarkMessage(nMsg, wParam, lParam, lResult))
        return lResult;
    return CBlockChart::DoMessage(nMsg, wParam, lParam);
}

void CBlockKLine::OnAfterLogin(int nFlag)
{
    const ChartDialogSeam& dialogs = GetChartDialogSeam();
    // Both hooks may be unset, so each is tested before it is called.
    if (dialogs.isHistoryChartVisible && dialogs.isHistoryChartVisible() &&
        dialogs.historyChartAfterLogin)
        dialogs.historyChartAfterLogin(dynamic_cast<CXContext*>(m_pContext));
    if (m_nChartType == 0 || m_nChartType == 6 || m_nChartType == 7)
    {
        RebuildMarks();
        RebuildTradePlanMarks();
    }
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
    CBlockChart::OnAfterLogin(nFlag);
    // The request went out on the link that was lost: the series is asked again, so that its
    // pushes come on the new one.
    _RequestData();
}

void CBlockKLine::_DeleteSocketData()
{
    CBlockChart::_DeleteSocketData();
    m_pLoadedSeries = nullptr; // a series made later may take the freed one's address
    if (m_pSeries)
    {
        // The block takes itself off the listeners before it lets go of the series. Once the
        // pointer is gone there is no way left to unsubscribe, and a series that lives on would
        // call into this block.
        m_pSeries->RemoveDataListener(this);
        m_pSeries->Release();
        m_pSeries = nullptr;
    }
    if (m_pNews)
    {
        m_pNews->Cancel();
        delete m_pNews;
        m_pNews = nullptr;
    }
}

void CBlockKLine::OnSkinChanged()
{
    CBlockChart::OnSkinChanged();
    // Before the window exists there is nothing to renew; OnCreate loads the button images when it
    // is made.
    if (!::IsWindow(m_hWnd))
        return;
    m_pExRights->SetAttribute("background_image", "chart_chuquan");
    m_pExRights->OnSkinChanged();
    RefreshPaneButtonImages();
    ReloadMarkSkin();
    // Drawn objects hold colours of their own, so they are reset here, and only when the manager
    // belongs to this chart.
    if (CDrawToolManager* pManager = GetDrawManager())
        pManager->ResetObjectColors();
    if (m_pDrawMenu != nullptr)
        m_pDrawMenu->Rebuild();
    for (CTipMulti* pTip : {m_pPaneTip, m_pEventTip})
        if (pTip && pTip->GetSafeHwnd())
            pTip->Invalidate(FALSE);
    CFloatTipSet::RebuildAll(CFloatTipSet::Instance);
}

// ---- Painting -------------------------------------------------------------------------------

void CBlockKLine::Draw(CDC* pDC)
{
    // The base builds the three layers (the live one is the top-layer redraw) and the band.
    CBlockChart::Draw(pDC);
}

void CBlockKLine::DrawPanes(CDC* pDC)
{
    // The panes come first, so that the lines lie over their content.
    CBlockChart::DrawPanes(pDC);
    // The time labels as vertical lines through every pane.
    for (CChartPane* pPane : m_panes)
        for (const TimeLabel& label : m_pDateRow->m_labels)
            pPane->DrawTimeLine(label, pDC);
}

// An empty string means no caption, and DrawExtra then draws none.
CString CBlockKLine::PeriodCaption(short nDataType, short nPeriod)
{
    if (nDataType == 4)
    {
        switch (nPeriod)
        {
        case 1:
            return "日K";
        case 2:
            return "周K";
        case 3:
            return "月K";
        case 4:
            return "季线";
        default:
            return "";
        }
    }
    // Only these four minute periods have a caption: data type 3 with period 15 gives "15分", while
    // period 1 gives an empty string.
    if (nDataType == 3 && (nPeriod == 5 || nPeriod == 15 || nPeriod == 30 || nPeriod == 60))
    {
        CString str;
        str.Format("%d分", static_cast<int>(nPeriod));
        return str;
    }
    return "";
}

// The order here is the stacking order: pane buttons, marks, then the caption or the ex-rights
// button, and the drawn objects last.
void CBlockKLine::DrawExtra(CDC* pDC)
{
    if (pDC == nullptr)
        return;
    for (auto& pButton : m_paneButtons)
        if (pButton->IsVisible())
            pButton->Paint(pDC);
    if (m_nChartType == 0 || m_nChartType == 7)
    {
        m_newsMarks.Draw(pDC);
        // The setting governs the selected event's mark only; the news marks are drawn either way.
        if (CSystemInfo::GetInstance().m_bShowEvent)
            m_eventMarks.DrawSelected(pDC);
    }
    // The same conditions under which RebuildMarks fills these marks. They must stay the same in
    // both places, or old trade days would appear on other charts.
    if (m_nChartType == 9 && m_nDataType == 4 && m_nPeriod == 1)
        m_positionMarks.Draw(pDC);
    if (blocklinewnd::HasPeriodCaption(m_nChartType))
    {
        const CString strCaption = PeriodCaption(m_nDataType, m_nPeriod);
        if (!strCaption.IsEmpty())
        {
            CResourceManager* pRes = CResourceManager::getInstance();
            // Font, colour and background mode are put back afterwards, because the DC is shared
            // with whatever is drawn next.
            CFont* pOldFont = pDC->SelectObject(pRes->GetAppFont("smalltext"));
            const COLORREF clrOld = pDC->SetTextColor(pRes->GetAppColor("text"));
            const int nOldMode = pDC->SetBkMode(TRANSPARENT);
            pDC->TextOut(m_rcChart.left - 35, m_rcChart.bottom + 3, strCaption);
            pDC->SetBkMode(nOldMode);
            pDC->SetTextColor(clrOld);
            pDC->SelectObject(pOldFont);
        }
    }
    else if (m_pExRights->IsVisible())
    {
        m_pExRights->Paint(pDC);
    }
    // The drawn objects over the marks, under the cross-hair.
    if (CDrawToolManager* pManager = GetDrawManager())
        pManager->Paint(pDC, m_pDrawHost.get(), 0);
}

void CBlockKLine::DrawOverlays(CDC* pDC)
{
    if (pDC)
        m_tradePlanMarks.Draw(pDC);
}

void CBlockKLine::RedrawTopLayer(CDC* pDC)
{
    if (pDC == nullptr || !m_dibLive.GetSafeHdc())
        return;
    // Starting again from the finished lower layer wipes the previous time label and titles, so a
    // move of the cross-hair needs no redraw of the panes.
    m_dibLive.CopyFrom(m_dibExtra);
    CDC* pLive = CDC::FromHandle(m_dibLive.GetSafeHdc());
    // The hot mark is painted once more on the live layer, so it lies over neighbouring marks and
    // drawn objects.
    if (COverlayItem* pHot = m_newsMarks.GetHot())
        pHot->Draw(this, pLive);
    DrawCrossTimeLabel(pLive);
    // -1 says that no bar is under the cross-hair.
    DrawPaneTitles(pLive, m_bCrossHair ? m_nCrossBar : -1);
    m_dibLive.DrawTo(pDC);
}

void CBlockKLine::UpdateValueWnd()
{
    if (m_pBars == nullptr || m_pValueWnd == nullptr || !m_pValueWnd->GetSafeHwnd() ||
        m_nDragMode == 2)
        return;
    const int a = m_nCrossBar;
    // Despite how it reads, InValid is true for a bar inside the valid range. The reads of bar a,
    // and of a - 1 below, depend on this test.
    if (!InValid(a))
        return;
    m_pValueWnd->m_nMode = CValueWnd::MODE_KLINE;
    m_pValueWnd->m_nDataKind = m_nDataType;
    // The reference is the previous bar's close: for bar 5 that is the close of bar 4. The first
    // valid bar has none before it, so its own open is used.
    m_pValueWnd->m_dRefPrice = a == m_nValidBegin ? GetOpen(a) : GetClose(a - 1);
    m_pValueWnd->m_pGoods = GetCurGoods();
    const DayBar bar = chartbars::ReadDayBar(m_pBars, a);
    // The bar is a local variable, so the pointer is good only during this call.
    m_pValueWnd->SetKLineBar(&bar);
}

// ---- Window ---------------------------------------------------------------------------------

BOOL CBlockKLine::PreTranslateMessage(MSG* pMsg)
{
    // Relayed before the base handles the message, so the bubbles see the mouse even when the base
    // consumes it.
    CFloatTipSet::RelayMouseEvent(CFloatTipSet::Instance, pMsg, this);
    return CBlockChart::PreTranslateMessage(pMsg);
}

void CBlockKLine::SetRect(const CRect& rc)
{
    CBlockChart::SetRect(rc);
    // Before the window is created only the base's rectangles are set; there is nothing to place
    // or paint yet.
    if (!::IsWindow(m_hWnd))
        return;
    PlacePaneButtons();
    LayoutMarks();
    Invalidate(FALSE);
    ::UpdateWindow(m_hWnd);
}

void CBlockKLine::SetVisible(BOOL bVisible)
{
    // Hidden: the base has the chart leave the screen (LeaveScreen).
    CBlockChart::SetVisible(bVisible);
    if (!bVisible)
        return;
    // RebuildMarks reads the stored trades afresh, so trades made while the chart was hidden
    // appear when it is shown again.
    if (m_nChartType == 9)
        RebuildMarks();
    // Shown again without its series (dropped while hidden): ask for it.
    if (m_pSeries == nullptr && m_dwGoodsID != 0)
        _RequestData();
}

void CBlockKLine::LeaveScreen()
{
    CBlockChart::LeaveScreen();
    HideTips();
    CFloatTipSet::HideAll(CFloatTipSet::Instance);
    // The palettes float above the page: they leave with the chart.
    if (m_pDrawMenu != nullptr)
        m_pDrawMenu->HideMenu();
    // So does the past day's minute chart a double-click opened from it.
    const ChartDialogSeam& dialogs = GetChartDialogSeam();
    if (dialogs.isHistoryChartVisible && dialogs.isHistoryChartVisible() &&
        dialogs.hideHistoryChart)
        dialogs.hideHistoryChart();
}

int CBlockKLine::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    // -1 from the base makes window creation fail, so nothing further is built.
    if (CBlockChart::OnCreate(lpCreateStruct) == -1)
        return -1;
    for (CTipMulti** ppTip : {&m_pPaneTip, &m_pEventTip})
    {
        // Deleting what the member holds first keeps a second creation of the window from leaking
        // the tip; deleting null does nothing.
        delete *ppTip;
        *ppTip = new CTipMulti;
        (*ppTip)->Create(this);
    }
    if (m_pValueWnd)
    {
        m_pValueWnd->m_nMode = CValueWnd::MODE_KLINE;
        // Sized by its image now: a window left without a size is never mapped on the screen.
        m_pValueWnd->LoadSkin();
    }
    // OnSkinChanged skips these steps while there is no window, so the first load of the images
    // happens here.
    m_pExRights->OnSkinChanged();
    RefreshPaneButtonImages();
    return 0;
}

// ---- Chart layout files ---------------------------------------------------------------------

bool CBlockKLine::ReadsLayoutFile() const
{
    // The types named here always start from the default layout, and ReadChartLayout also keeps
    // their ex-rights button hidden.
    return m_nChartType != 6 && m_nChartType != 8 && m_nChartType != 1 && m_nChartType != 2 &&
           m_nChartType != 4;
}

CString CBlockKLine::GetLayoutFilePath() const
{
    switch (m_nChartType)
    {
    case 6:
        // Type 6 has no file, and WriteChartLayout returns before it asks for a path.
        return "";
    case 7:
        return GetQJChartsFilePath(0);
    case 8:
        return GetDSChartsFilePath();
    default:
        // The remaining types share one file, so a layout saved from one of them is what the next
        // one reads.
        return GetChartsFilePath(0);
    }
}

void CBlockKLine::BuildDefaultLayout()
{
    for (CChartPane* pPane : m_panes)
        delete pPane;
    m_panes.clear();
    // The main pane was among those just deleted, so its pointer is cleared until AddPane makes
    // the new one.
    m_pMainPane = nullptr;
    m_bShowZoom = 0;
    CChartPane* pPrice = AddPane(TRUE, FALSE);
    // The weights are 30 for the price pane and 10 for the lower one, three to one.
    pPrice->m_nWeight = 30;
    pPrice->SetIndicator("MA");
    pPrice->ResetGoods(m_dwGoodsID);
    if (!blocklinewnd::PricePaneOnly(m_nChartType))
    {
        m_bShowZoom = 1;
        CChartPane* pLower = AddPane(FALSE, FALSE);
        pLower->m_nWeight = 10;
        if (m_nChartType == 8)
        {
            pLower->SetIndicator("仓位");
            // Chart type 8 sets line type 4 here, whatever the parameters said.
            m_nKLineType = 4;
        }
        else
        {
            pLower->SetIndicator("VOL");
        }
        pLower->ResetGoods(m_dwGoodsID);
    }
    if (m_nKLineType == 3)
    {
        // The scale type is held in three places, the pane and its two axes, and they have to be
        // changed together. ReadChartLayout does the same for the first pane.
        pPrice->m_nScaleType = AXE_PERCENT;
        pPrice->m_axePrice.m_nType = AXE_PERCENT;
        pPrice->m_axeLine.m_nType = AXE_PERCENT;
    }
}

// Replaces all panes, either from the layout file or, when that gives none, from
// BuildDefaultLayout. Formulas, pane layout, the notice to the page and the title strips follow
// for both cases, since each needs the panes to exist.
void CBlockKLine::ReadChartLayout()
{
    const CString strPath = GetLayoutFilePath();
    m_pExRights->SetVisible(false);
    bool bRead = false;
    if (ReadsLayoutFile())
    {
        m_pExRights->SetVisible(true);
        std::string bytes;
        chartlayout::LayoutRecord record;
        const bool bFile = chartlayout::ReadFileBytes(strPath, bytes);
        // A file that can't be read counts as OtherTag and leads to the default layout. Nothing is
        // kept as damaged then, as there are no bytes to keep.
        const chartlayout::ParseResult result =
            bFile ? chartlayout::Parse(bytes.data(), bytes.size(), record)
                  : chartlayout::ParseResult::OtherTag;
        // The default layout replaces an unreadable file at the next save: its bytes are kept.
        if (bFile && !bytes.empty() && result != chartlayout::ParseResult::Read)
            KeepDamagedFile(strPath,
                            result == chartlayout::ParseResult::Damaged
                                ? "chart layout out of bounds, the default layout is used"
                                : "not a chart layout, the default layout is used",
                            false);
        // A record that parses but holds no panes is passed over too, because the chart needs its
        // price pane. The old panes are deleted only after this test.
        if (result == chartlayout::ParseResult::Read && !record.panes.empty())
        {
            for (CChartPane* pPane : m_panes)
                delete pPane;
            m_panes.clear();
            m_pMainPane = nullptr;
            m_nPriceScaleType = record.nScaleType;
            m_bShowMA = record.byShowMA != 0;
            m_nKLineType = record.nKLineType;
            m_bShowMine = record.byShowMine;
            m_bShowMaxMin = record.byShowMaxMin;
            for (size_t k = 0; k < record.panes.size(); ++k)
            {
                const chartlayout::PaneRecord& paneRecord = record.panes[k];
                // The first pane in the file becomes the main pane, so the order of the records
                // matters.
                CChartPane* pPane = AddPane(k == 0 ? TRUE : FALSE, FALSE);
                if (k == 0)
                {
                    pPane->m_nScaleType = record.nScaleType;
                    pPane->m_axePrice.m_nType = record.nScaleType;
                    pPane->m_axeLine.m_nType = record.nScaleType;
                }
                pPane->m_nWeight = paneRecord.nWeight;
                pPane->SetIndicator(paneRecord.strName);
                // The stored line colours need an indicator to go to, so they are applied after
                // SetIndicator and only if it made one.
                if (pPane->m_pInd && !paneRecord.lines.empty())
                {
                    CIndColorThick lines;
                    lines.m_arrEntry = paneRecord.lines;
                    lines.ApplyTo(*pPane->m_pInd);
                }
                pPane->ResetGoods(m_dwGoodsID);
            }
            bRead = !m_panes.empty();
        }
    }
    if (!bRead)
        BuildDefaultLayout();
    // The main K-line chart runs the test formulas of "Self\L2SysInd.dat".
    if (m_nChartType == 0)
    {
        CXG_SysIndFile file;
        ReadL2SysIndFile(GetL2SysIndFilePath(), m_nDataType, m_nPeriod,
                         static_cast<int>(m_dwGoodsID), file);
        // release() hands the formula over from the file object to the block. Without it the file
        // object would delete the formula at the end of this scope.
        SetMainFormula(file.pMain.release());
        // The old signal formulas are removed before the new ones are added, so reading the layout
        // again doesn't double them.
        RemoveSignalFormulas();
        for (std::unique_ptr<CXG_IndTest>& pFormula : file.list)
            AddSignalFormula(pFormula.release());
    }
    LayoutPanes();
    // Posted and not sent, so the page deals with the change after this method has finished, title
    // strips included.
    if (HWND hTarget = MessageTarget())
        ::PostMessage(hTarget, blocklinewnd::kLayoutChanged, 0, 0);
    if (blocklinewnd::HidesTitles(m_nChartType))
        for (CChartPane* pPane : m_panes)
            pPane->m_bTitleShown = 0;
}

bool CBlockKLine::WriteChartLayout()
{
    // Type 6 has no layout file, so there is nothing to save and this counts as success.
    if (m_nChartType == 6)
        return true;
    chartlayout::LayoutRecord record;
    record.nScaleType = 0;
    record.byShowMA = m_bShowMA ? 1 : 0;
    record.nKLineType = m_nKLineType;
    record.byShowMine = static_cast<BYTE>(m_bShowMine);
    record.byShowMaxMin = static_cast<BYTE>(m_bShowMaxMin);
    for (const CChartPane* pPane : m_panes)
    {
        chartlayout::PaneRecord paneRecord;
        paneRecord.nWeight = pPane->m_nWeight;
        paneRecord.strName = pPane->GetIndName();
        CIndColorThick lines;
        // The lines are recorded only when the pane has an indicator and its colours can be taken;
        // otherwise the pane is saved with its weight and name alone.
        if (pPane->m_pInd && CIndColorThick::FromIndicator(*pPane->m_pInd, lines))
        {
            paneRecord.lines = lines.m_arrEntry;
            if (!lines.m_arrEntry.empty())
            {
                lines.m_strName = pPane->m_pInd->m_strName;
                // The colours also go to the manager under the chart type and the indicator's
                // name, which is why the name is filled in first.
                CIndColorThickManager::GetInstance().SetIndColors(m_nChartType, lines);
            }
        }
        record.panes.push_back(std::move(paneRecord));
    }
    if (m_nChartType == 0)
    {
        std::vector<CXG_IndTest*> others = GetSignalFormulas();
        // The list starts with the main formula when there is one. It is taken off because it is
        // passed separately below and would otherwise be written twice; without one the first
        // entry is a signal formula and stays.
        if (GetMainFormula())
            others.erase(others.begin());
        WriteL2SysIndFile(GetL2SysIndFilePath(), GetMainFormula(), others);
    }
    const CString strPath = GetLayoutFilePath();
    ::MakeSureDirectoryPathExists(GetL2DataPath());
    // The user's layout: a failed or interrupted write must leave the old file whole.
    const std::string bytes = chartlayout::Serialize(record);
    if (!pelvar::ReplaceFileContents(pelvar::NativePath(strPath), bytes.data(), bytes.size(),
                                     pelvar::WriteMode::Durable))
    {
        CDebugger::GetInstance().Log(CDebugger::LEVEL_ERROR,
                                     "CBlockKLine::WriteChartLayout: %s could not be written\r\n",
                                     strPath.GetString());
        // The formula file and the colour manager have already been updated by now; false speaks
        // of the layout file only.
        return false;
    }
    return true;
}

// The key comes before the section here, while WriteLineTipIni takes the section first. Both are
// plain strings, so the compiler won't notice a swap.
int CBlockKLine::ReadLineTipIni(LPCSTR lpszKey, LPCSTR lpszSection)
{
    // Without a user there is no user folder: the file of the program's working folder is
    // nobody's.
    const CString strFolder = CUser::GetInstance().GetUserDataPath();
    // 0 is also the default for a key that isn't in the file, so callers see a missing user and a
    // missing value alike.
    if (strFolder.IsEmpty())
        return 0;
    const CString strPath = strFolder + "MLineTip.ini";
    return static_cast<int>(::GetPrivateProfileInt(lpszSection, lpszKey, 0, strPath));
}

void CBlockKLine::WriteLineTipIni(LPCSTR lpszSection, LPCSTR lpszKey, int nValue)
{
    const CString strFolder = CUser::GetInstance().GetUserDataPath();
    // Without a user the value is dropped silently, which matches the 0 that ReadLineTipIni
    // returns in that case.
    if (strFolder.IsEmpty())
        return;
    const CString strPath = strFolder + "MLineTip.ini";
    // The value is written once; if that fails, the folder is made and the write is tried a second
    // time. An error is logged only when the folder can't be made or the second write fails as
    // well.
    CString strValue;
    strValue.Format("%d", nValue);
    // A user folder nothing was stored in yet (a new guest's) is made here: a value that is not
    // written is read as 0 again and the once-only tips come back.
    if (!::WritePrivateProfileString(lpszSection, lpszKey, strValue, strPath) &&
        (!MakeSureDirectoryPathExists(strFolder) ||
         !::WritePrivateProfileString(lpszSection, lpszKey, strValue, strPath)))
        CDebugger::GetInstance().Log(CDebugger::LEVEL_ERROR,
                                     "CBlockKLine::WriteLineTipIni: %s not written\r\n",
                                     strPath.GetString());
}
