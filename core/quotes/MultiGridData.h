#pragma once
// CDS_MultiGridData (25101): several small ranked lists (cells) of one group in one packet,
// for the market overview blocks. Each cell names a sort field and a direction; the server
// answers with the top rows of every cell (a full ranking) and then pushes changed values.
// A reply whose sequence number or cell count differs from the last send is dropped whole.
#include "core/groups/Group.h"
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"
#include "platform/wqc/NetworkData.h"

#include <vector>

// Rows a cell holds at most, and cells a request can name (a u8 count).
#define MULTIGRID_CELL_ROWS 10
#define MULTIGRID_MAX_CELLS 255

#define MULTIGRID_REPLY_RANKING 1

struct CMultiGridCellSpec
{
    CString m_strTitle;
    short m_nSortField = -1;
    BYTE m_cDirection = 0;
};

struct CMultiGridCell
{
    CString m_strTitle;
    CGroup m_group;
    short m_nSortField = -1;
    BYTE m_cDirection = 0;
    short m_nRowsAsked = 0; // rows the owner shows of the cell
    short m_nRows = 0;
    DWORD m_pdwGoodsID[MULTIGRID_CELL_ROWS] = {};
    INT64 m_pnValue[MULTIGRID_CELL_ROWS] = {};
};

class CDS_MultiGridData : public CNetworkData
{
public:
    CDS_MultiGridData() = default;

    int ReadReply(const BYTE* pHead, CBuffer& buffer) override;
    BOOL WriteRequest(CBuffer& buffer) override;

    // New cells: columns x rows of them, one per cell description. 0 (and no cells) when the
    // product is not positive, differs from the number of descriptions or exceeds 255.
    virtual BOOL SetCells(int nColumns, int nRows, const std::vector<CMultiGridCellSpec>& specs);
    // Every cell takes the rows asked for and the group's id, system-block mask, category and
    // name, and reloads its goods (a system group finds them by its mask).
    virtual void SetGroup(const CGroup& group, short nRowsAsked);
    // Fills every cell from its group's goods and their current values, without the server.
    virtual void FillFromGroup();

    // The largest absolute value of the rows whose goods exist (0 without cells).
    INT64 GetMaxAbsValue() const;

    CGroup m_group;
    int m_nColumns = 1;
    int m_nRows = 1;
    std::vector<CMultiGridCell> m_arrCell;
    WORD m_wSequence = 0;
    // The owning block's selection, kept on a row that exists after a ranking.
    short m_nSelCell = 0;
    short m_nSelRow = 0;
};

// How a ranking value of a sort field travels: 0 nothing (-140, -120), 1 an i32 (-499..499),
// 2 an XInt32.
int GetMultiGridValueForm(int nSortField);
