/*
 * Charts daily money flows for one goods and repeats a request whose answer was too short.
 * SetGoods empties the old state and asks CMajorCapitalFlows for days with this block as the
 * listener; OnDataUpdate then takes them and builds a new graph. OnDataNotify, which follows an
 * update, decides about the retry from m_bTaken and m_dwRetryGoodsID. The graph is replaced as a
 * whole whenever the days or the rectangle change, and Draw merely paints the current one.
 */
#include "quotes/overview/BlockCapitalFlows.h"

#include "platform/wqframe/ResourceManager.h"
#include "shell/app/UAClient.h"

#include <new>

IMPLEMENT_DYNAMIC(CBlockCapitalFlows, CBlockWnd)

namespace blockcapitalflows
{

// A click on the block counts.
constexpr int kUsageClick = 3609;
constexpr DWORD kHoverMs = 200;

} // namespace blockcapitalflows

using namespace blockcapitalflows;

CBlockCapitalFlows::CBlockCapitalFlows(CPage* pPage, CPageItem* pItem)
    : CBlockWnd(pPage, pItem),
      m_pFlows(std::make_unique<CMajorCapitalFlows>(this, CAPITALFLOWS_DAYS))
{
}

CBlockCapitalFlows::~CBlockCapitalFlows()
{
    m_pGraph.reset();
    // The flow source lets go of its series (and of this listener) as it goes.
    m_pFlows.reset();
}

// Setting the same goods again keeps the graph and sends nothing. A hidden block is emptied but
// makes no request here.
int CBlockCapitalFlows::SetGoods(DWORD dwGoodsID)
{
    if (dwGoodsID == m_dwGoodsID)
        return 1;
    m_dwGoodsID = dwGoodsID;
    ResetData();
    if (IsVisible())
        _RequestData();
    return 1;
}

void CBlockCapitalFlows::ResetData()
{
    if (m_pFlows)
    {
        m_pFlows->m_arrFlows.RemoveAll();
        if (CData* pData = m_pFlows->m_pData)
        {
            // The pointer is cleared before detaching, so an OnDataDelete arriving during these
            // calls finds nothing to match. Release comes last because pData may not be used after
            // it.
            m_pFlows->m_pData = nullptr;
            pData->RemoveDataListener(this);
            pData->Release();
        }
    }
    // With the flows emptied this yields a graph that has its title but no values, so the old
    // goods' columns vanish before any answer arrives.
    BuildGraph();
    if (::IsWindow(m_hWnd))
        Invalidate(TRUE);
}

void CBlockCapitalFlows::DeleteGraph()
{
    m_pGraph.reset();
}

// Works out the layout from the block's width. At 300 the plot runs from 12 to 288 and each of the
// ten slots is 276 / 10 = 27 pixels wide, the remaining 6 staying unused. The graph gets its own
// copy of the flows, so a change to m_arrFlows shows only after another build.
void CBlockCapitalFlows::BuildGraph()
{
    if (!m_pFlows)
        return;
    DeleteGraph();
    auto pGraph = std::make_unique<CStockDotGraphSample>(this);
    pGraph->m_strTitle.Format("近%d日资金流向", CAPITALFLOWS_DAYS);
    const int l = 0, t = 0, r = m_rect.Width();
    pGraph->m_rcTitle = CRect(l + 6, t + 10, r - 6, t + 30);
    pGraph->m_rcPlot = CRect(l + 12, t + 60, r - 12, t + 150);
    pGraph->m_nSlotWidth = (r - l - 24) / CAPITALFLOWS_DAYS;
    pGraph->m_arrValues.Copy(m_pFlows->m_arrFlows);
    // The rectangles, slot width and values must be in place first, since neither call is passed
    // any of them.
    pGraph->ComputeScale();
    pGraph->BuildTips();
    m_pGraph = std::move(pGraph);
}

void CBlockCapitalFlows::OnSkinChanged()
{
    if (::IsWindow(m_hWnd))
        CBlockWnd::OnSkinChanged();
}

void CBlockCapitalFlows::OnAfterLogin(int nFlag)
{
    CBlockWnd::OnAfterLogin(nFlag);
    // The days may have waited for the connection.
    if (IsVisible() && m_dwGoodsID != 0)
        _RequestData();
}

void CBlockCapitalFlows::MouseMove(UINT, CPoint pt)
{
    if (::IsWindow(m_hWnd))
    {
        // Windows ends hover tracking once it has reported a hover, so each move asks for it
        // again.
        TRACKMOUSEEVENT tme{sizeof(tme), TME_HOVER | TME_LEAVE, m_hWnd, kHoverMs};
        TrackMouseEvent(&tme);
    }
    if (m_pGraph && m_pGraph->m_rcPlot.PtInRect(pt))
        m_pGraph->OnMouseMove(pt);
}

void CBlockCapitalFlows::MouseHover(UINT, CPoint pt)
{
    if (m_pGraph && m_pGraph->m_rcPlot.PtInRect(pt))
        m_pGraph->OnMouseHover(pt);
}

void CBlockCapitalFlows::_RequestData()
{
    if (m_pFlows)
        m_pFlows->RequestData(m_dwGoodsID, this);
}

void CBlockCapitalFlows::Draw(CDC* pDC)
{
    CBlockWnd::Draw(pDC);
    // The plain text is a fallback for when there is no graph: before the first BuildGraph, or
    // after WM_DESTROY has dropped it.
    if (m_pGraph)
    {
        m_pGraph->Draw(pDC);
        return;
    }
    CResourceManager* pManager = CResourceManager::getInstance();
    CFont* pOldFont = pDC->SelectObject(pManager->GetAppFont("normaltext"));
    const COLORREF clrOld = pDC->SetTextColor(pManager->GetAppColor("text"));
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    CRect rc(0, 0, m_rect.Width(), m_rect.Height());
    pDC->DrawText(m_strText, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    pDC->SetBkMode(nOldMode);
    pDC->SetTextColor(clrOld);
    if (pOldFont)
        pDC->SelectObject(pOldFont);
}

// The graph's rectangles are fixed when it is built, so a new size needs a new graph. The base
// runs first because BuildGraph reads m_rect.
void CBlockCapitalFlows::SetRect(const CRect& rc)
{
    CBlockWnd::SetRect(rc);
    BuildGraph();
    if (m_bShow && ::IsWindow(m_hWnd))
        Invalidate(TRUE);
}

void CBlockCapitalFlows::OnDataUpdate(CData* pData)
{
    // Cleared first so that an update that is not taken cannot leave the mark of an earlier one
    // for OnDataNotify.
    m_bTaken = FALSE;
    if (!m_pFlows || !m_pFlows->GetData(pData))
        return;
    m_bTaken = TRUE;
    BuildGraph();
    if (::IsWindow(m_hWnd))
        Invalidate(TRUE);
}

void CBlockCapitalFlows::OnDataNotify(CData* pData, int nNotified)
{
    // Only the series' answers count for the retry: what a listener is shown on attaching is
    // what the series already held, not an answer.
    const BOOL bTaken = m_bTaken;
    m_bTaken = FALSE;
    if (nNotified != 1 || !bTaken || !m_pFlows || pData != m_pFlows->m_pData)
        return;
    // The goods ID marks a retry under way. A first answer with one day stores the ID and starts
    // the timer; if the second is short too, the IDs match and the mark is cleared instead of
    // asking a third time.
    if (m_pFlows->m_arrFlows.GetSize() >= 2 || m_dwGoodsID == m_dwRetryGoodsID)
    {
        m_dwRetryGoodsID = 0;
        if (::IsWindow(m_hWnd))
            KillTimer(CAPITALFLOWS_RETRY_TIMER);
    }
    else
    {
        m_dwRetryGoodsID = m_dwGoodsID;
        if (::IsWindow(m_hWnd))
        {
            KillTimer(CAPITALFLOWS_RETRY_TIMER);
            SetTimer(CAPITALFLOWS_RETRY_TIMER, CAPITALFLOWS_RETRY_MS, nullptr);
        }
    }
}

// The series is going away by itself, so the pointer is just forgotten, without detaching or
// releasing.
void CBlockCapitalFlows::OnDataDelete(CData* pData)
{
    if (m_pFlows && pData && pData == m_pFlows->m_pData)
        m_pFlows->m_pData = nullptr;
}

void CBlockCapitalFlows::OnRetryTimer()
{
    // A window timer repeats until it is killed, and the retry must run once.
    KillTimer(CAPITALFLOWS_RETRY_TIMER);
    // When asking again the mark stays set, so that the coming answer counts as the second one. If
    // enough days came meanwhile, the mark is cleared.
    if (m_pFlows && m_pFlows->m_arrFlows.GetSize() < 2)
        _RequestData();
    else
        m_dwRetryGoodsID = 0;
}

LRESULT CBlockCapitalFlows::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_LBUTTONUP:
        CountUserAction(kUsageClick, 0);
        break;
    case WM_TIMER:
        if (wParam == CAPITALFLOWS_RETRY_TIMER)
        {
            OnRetryTimer();
            return 0;
        }
        break;
    // The timer is killed while the window still exists. The flow source stays until the
    // destructor.
    case WM_DESTROY:
        m_dwRetryGoodsID = 0;
        KillTimer(CAPITALFLOWS_RETRY_TIMER);
        DeleteGraph();
        break;
    default:
        break;
    }
    return CBlockWnd::WindowProc(message, wParam, lParam);
}

CBlockWnd* NewBlockCapitalFlows(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockCapitalFlows(pPage, pItem);
}
