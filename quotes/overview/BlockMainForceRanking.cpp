#include "quotes/overview/BlockMainForceRanking.h"

#include "shell/pages/XContext.h"
#include "platform/wqc/Network.h"

#include <new>

IMPLEMENT_DYNAMIC(CBlockMainForceRanking, CBlockWnd)

CMultiGridCellSpec MainForceCell(signed char cDirection, const char* pszTitle)
{
    CMultiGridCellSpec spec;
    spec.m_strTitle = pszTitle;
    spec.m_nSortField = MAINFORCE_FIELD_NETBUY;
    spec.m_cDirection = static_cast<BYTE>(cDirection);
    return spec;
}

CString FormatAmountYi(INT64 nYuan)
{
    CString str;
    if (nYuan < 100000000)
        str.Format("%.3f", static_cast<double>(nYuan + 5000) / 1e8);
    else if (nYuan < 1000000000)
    {
        const INT64 q = (nYuan + 50000) / 100000;
        str.Format("%lld.%03lld", q / 1000, q % 1000);
    }
    else if (nYuan < 10000000000LL)
    {
        const INT64 q = (nYuan + 500000) / 1000000;
        str.Format("%lld.%02lld", q / 100, q % 100);
    }
    else if (nYuan < 100000000000LL)
    {
        const INT64 q = (nYuan + 5000000) / 10000000;
        str.Format("%lld.%lld", q / 10, q % 10);
    }
    else
        // Past the top the sum would overflow: the largest amounts are whole anyway.
        str.Format("%lld", nYuan > INT64_MAX - 50000000 ? nYuan / 100000000
                                                        : (nYuan + 50000000) / 100000000);
    return str + "亿元";
}

CBlockMainForceRanking::CBlockMainForceRanking(CPage* pPage, CPageItem* pItem)
    : CBlockWnd(pPage, pItem)
{
}

CBlockMainForceRanking::~CBlockMainForceRanking()
{
    // The derived part is gone: only the request is let go here.
    CBlockMainForceRanking::_DeleteSocketData();
}

void CBlockMainForceRanking::SetRankedGroup()
{
    m_group = CGroup();
    m_group.m_strCategory = GROUP_CATEGORY_SYSTEM;
    m_group.m_strName = "行业板块";
    // A system group is found by its block mask (the request names it by category and name).
    m_group.m_dwMask = GetSystemBlockMask(m_group.m_strName);
}

int CBlockMainForceRanking::SetGoods(DWORD dwGoodsID)
{
    CBlockWnd::SetGoods(dwGoodsID);
    if (dwGoodsID == m_dwCurGoodsID)
        return 1;
    _DeleteSocketData();
    m_dwCurGoodsID = dwGoodsID;
    SetRankedGroup();
    if (IsVisible())
        _RequestData();
    OnGoodsChanged();
    if (::IsWindow(m_hWnd) && m_bShow)
    {
        Invalidate(TRUE);
        UpdateWindow();
    }
    return 1;
}

void CBlockMainForceRanking::SetVisible(BOOL bVisible)
{
    const BOOL bWasShown = m_bShow;
    CBlockWnd::SetVisible(bVisible);
    // Shown (again): the ranking is asked for (again) on a working link.
    if (bVisible && !bWasShown)
        _RequestData();
}

void CBlockMainForceRanking::OnAfterLogin(int nFlag)
{
    CBlockWnd::OnAfterLogin(nFlag);
    // A new connection does not know the old request: a new one goes out.
    _RequestData();
}

void CBlockMainForceRanking::_RequestData()
{
    auto* pContext = dynamic_cast<CXContext*>(m_pContext);
    if (!pContext || !m_bShow)
        return;
    INetwork* pNetwork = pContext->m_pNetwork;
    if (!pNetwork || pNetwork->GetState() != WQC_STATE_CONNECTED)
        return;
    if (!m_pRequest || !pNetwork->HasRequest(m_pRequest))
    {
        if (m_group.m_strCategory.IsEmpty())
            return;
        _DeleteSocketData();
        auto* pRequest = new (std::nothrow) CDS_MultiGridData;
        if (!pRequest)
            return;
        if (!DescribeCells(*pRequest))
        {
            pRequest->Release();
            return;
        }
        pRequest->SetGroup(m_group, RowsPerCell());
        // Rows to show before the server answers: the first boards with their own values.
        pRequest->FillFromGroup();
        pRequest->AddRef();
        pRequest->AddListener(this);
        m_pRequest = pRequest;
        pRequest->SetStatus(1);
        pNetwork->Send(pRequest);
        OnRequestMade();
        return;
    }
    // A request the connection holds goes out again when it is handed over again.
    m_pRequest->SetStatus(1);
    pNetwork->Send(m_pRequest);
}

void CBlockMainForceRanking::_DeleteSocketData()
{
    if (!m_pRequest)
        return;
    m_pRequest->RemoveListener(this);
    m_pRequest->SetStatus(4);
    m_pRequest->Release();
    m_pRequest = nullptr;
}

void CBlockMainForceRanking::OnSockDataRefreshed(CNetworkData* pData)
{
    if (!pData || pData != m_pRequest)
        return;
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}
