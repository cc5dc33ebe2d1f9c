#pragma once
// Fundamentals: one CGoodsJBM record per goods (168 bytes stored), the process-wide table of
// them with its file "L2Data\jbmL2.dat", and the names of the 38 finance items.
#include "core/text/SortArray.h"
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"
#include "platform/wqc/Buffer.h"
#include "platform/wqc/XInt32.h"

#define JBM_ITEM_COUNT 38

struct CGoodsJBM
{
    DWORD m_dwGoodsID;
    DWORD m_dwDate;                   // report date YYYYMMDD (field 1103)
    XInt32 m_pxItems[JBM_ITEM_COUNT]; // finance items 0-37 (fields 1000-1037)
    DWORD m_dwValue1;                 // carried unchanged
    DWORD m_dwValue2;                 // carried unchanged

    DWORD GetSortKey() const { return m_dwGoodsID; }

    // The item divided by its scale; 0 for an item outside 0-37.
    double GetFinanceValue(int nItem) const;

    void Read(CBuffer& buf);
    void Write(CBuffer& buf) const;
};

// The amount a field shows in shares, yuan or households. Every finance item is stored as the
// shown amount except the average holding (field 1037), which is stored ten thousand times its
// shares: shown raw it would read "8649万股" for 8,649 shares. Rounds half away from zero.
INT64 FinanceShownAmount(int nFieldID, INT64 nStored);

// Name of a finance item: 0-37, "代码" for 102, "报告日期" for 103, "名称" otherwise.
CString GetFinanceFieldName(int nItem);

class CGoodsJBMTable
{
public:
    CSortArray<CGoodsJBM> m_arrJBM; // ascending goods id
    DWORD m_dwVersion1 = 0;         // version values of the fundamentals download
    DWORD m_dwVersion2 = 0;
};

// The process-wide fundamentals table.
CGoodsJBMTable& GetGoodsJBMTable();

// The file: i16 version (1), the two version values, an i32 count and the records. Loading
// merges into the table (a later record of the same goods wins) and keeps what was read
// before a damaged part. The path defaults to "L2Data\jbmL2.dat" in the program folder.
BOOL LoadGoodsJBM(CGoodsJBMTable& table, LPCSTR lpszPath = nullptr);
BOOL SaveGoodsJBM(const CGoodsJBMTable& table, LPCSTR lpszPath = nullptr);

// Copies the record of that goods from the process-wide table; all zero when there is none.
void LookupJBM(DWORD dwGoodsID, CGoodsJBM& jbm);
