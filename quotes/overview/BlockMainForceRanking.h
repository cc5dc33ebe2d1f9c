#pragma once
// CBlockMainForceRanking: what the two main-force blocks of the market overview share. Each
// ranks the industry boards ("行业板块" of the system blocks) by the main-force net buy (field
// -165) in one multi-grid request (25101) of its own and repaints on every answer; a new goods
// starts the request again. Rows of the boards' current values show before the server answers.
// The request goes out only while the block shows and its context's data-server connection is
// up; otherwise the block keeps what it shows.
#include "core/groups/Group.h"
#include "core/quotes/MultiGridData.h"
#include "platform/wqframe/Page.h"
#include "platform/wqc/NetworkData.h"

#include <vector>

// Posted to the page's window when a board is clicked (wParam the board's goods id, lParam 0).
#define WM_OVERVIEW_OPENGOODS 3081

// The main-force net buy field that both blocks rank by.
#define MAINFORCE_FIELD_NETBUY (-165)

class CBlockMainForceRanking : public CBlockWnd, public ISockDataListener
{
    DECLARE_DYNAMIC(CBlockMainForceRanking)
public:
    CBlockMainForceRanking(CPage* pPage, CPageItem* pItem);
    ~CBlockMainForceRanking() override;

    int SetGoods(DWORD dwGoodsID) override;
    void SetVisible(BOOL bVisible) override;
    void OnAfterLogin(int nFlag) override;
    void _RequestData() override;
    void _DeleteSocketData() override;
    void OnSockDataRefreshed(CNetworkData* pData) override;

    CDS_MultiGridData* GetRequest() const { return m_pRequest; }
    const CGroup& GetRankedGroup() const { return m_group; }

protected:
    // The cells of a new request, and the rows the block shows of each.
    virtual BOOL DescribeCells(CDS_MultiGridData& request) = 0;
    virtual short RowsPerCell() const = 0;
    // Between the new goods' request and its repaint.
    virtual void OnGoodsChanged() {}
    // After a new request was made.
    virtual void OnRequestMade() {}

    DWORD m_dwCurGoodsID = 0;
    CGroup m_group;
    CDS_MultiGridData* m_pRequest = nullptr;

private:
    void SetRankedGroup();
};

// An amount in yuan as hundred-million yuan with "亿元" after it: three decimals below 10^9
// (and for any negative amount), two below 10^10, one below 10^11, none beyond; rounded half up.
CString FormatAmountYi(INT64 nYuan);

// The board cell of a multi-grid request: {field, direction (1 ascending, -1 descending),
// title}.
CMultiGridCellSpec MainForceCell(signed char cDirection, const char* pszTitle);
