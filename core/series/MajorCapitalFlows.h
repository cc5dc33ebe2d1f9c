#pragma once
// CMajorCapitalFlows: the main-force net inflow of a goods over its last N trading days, for
// the capital-flow block and the institutions page of the diagnosis. It takes the goods'
// shared day-bar series (type 4, period 1, adjustment 2, online), asks the server for the last
// N bars only when the local ones are not current, and turns the bars into (date, net inflow)
// pairs, oldest first.
//
// The owner calls RequestData whenever its goods changes, and GetData from its
// IDataListener::OnDataUpdate; then it reads m_arrFlows.
#include "platform/win/base/Collections.h"
#include "platform/win/base/WinDef.h"

class CData;
class CWnd;
class IDataListener;

// One day: net inflow = (buy amount - sell amount of order classes 2 and 3) / 10000.
struct CMajorCapitalInOut
{
    DWORD m_dwDate = 0; // yyyymmdd
    double m_dNetInflow = 0;
};

class CMajorCapitalFlows
{
public:
    // The owner's window must still exist when data are handed out.
    CMajorCapitalFlows(CWnd* pOwner, int nDays);
    // Lets go of the series (the listener removed, the reference released).
    virtual ~CMajorCapitalFlows();
    CMajorCapitalFlows(const CMajorCapitalFlows&) = delete;
    CMajorCapitalFlows& operator=(const CMajorCapitalFlows&) = delete;

    // Makes sure the goods' last N day bars are there or on their way: TRUE when they are
    // current (the listener is told at once) or requested (the listener is told when they
    // arrive); FALSE without a ready data-server connection, with N of 0 or less, or for a
    // goods the goods table does not know.
    BOOL RequestData(DWORD dwGoodsID, IDataListener* pListener);
    // Fills the flows from the series that changed; FALSE when it is not the held series, the
    // owner's window is gone or no bar is ready.
    BOOL GetData(CData* pData);
    // Lets go of the series held (the listener removed, the reference released).
    void ReleaseSeries();

    CWnd* m_pOwner;
    int m_nDays;
    CArray<CMajorCapitalInOut, const CMajorCapitalInOut&> m_arrFlows;
    CData* m_pData = nullptr;
    int m_nGoodsID = 0;
    IDataListener* m_pListener = nullptr;
};
