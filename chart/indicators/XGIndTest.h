#pragma once
// The screening signal formulas the K-line chart runs over its bars: CXG_Ind, an indicator of
// the library with a condition on one of its lines and the parameter values to use; and
// CXG_IndTest, which adds a simple back-test of every signal and the mark settings the price
// pane draws the results with.
//
// This is the least the chart needs: records of kind 0 (an indicator) are read and written, the
// signal line is the indicator's last line as it stands (the condition is kept, not compiled),
// and a drawn price pattern (kind 1) cannot be read here: its stream stops the reading.
//
// Stream of a record, little-endian: data type i16, period i16, kind u8, indicator id i32,
// indicator name (string), the indicator (the engine's form 1), the condition (CInd_MRTJ),
// parameter count i16, then per parameter its name (string) and value f64.
#include "chart/indicators/QNInd.h"
#include "platform/tavix/Ind_MRTJ.h"
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

#include <vector>

class CBuffer;

// One stored parameter value of a screening formula.
struct CXG_ParamValue
{
    CString m_strName;
    double m_dValue = 0;
};

class CXG_Ind
{
public:
    CXG_Ind() = default;
    virtual ~CXG_Ind() = default;
    // Copies all but the signal and exit line.
    CXG_Ind(const CXG_Ind& other);
    CXG_Ind& operator=(const CXG_Ind& other);

    // The stream above. Throws CBuffer's codes when the data runs out or is damaged, and
    // CBuffer::ErrBadLength for a pattern record; the record is then left unchanged.
    BOOL Read(CBuffer& buffer);
    void Write(CBuffer& buffer) const;

    // The stored value of that parameter name, when the record keeps one.
    const CXG_ParamValue* FindParam(const CString& strName) const;
    // Stores a value under the name (a kept name takes the new value).
    void SetParam(const CString& strName, double dValue);

    // Makes the indicator ready to compute: its goods, data type and period, its parameters
    // parsed and set (a stored value of the same name, else what the indicator answers for the
    // goods), its formula parsed. Only for kind 0 and a data type above 0.
    void PrepareIndicator();

    int m_nGoodsID = 0; // set by the chart, not stored
    short m_nDataType = 4;
    short m_nPeriod = 1;
    BYTE m_nKind = 0; // 0 indicator condition, 1 price pattern
    CQNInd m_Ind;
    CInd_MRTJ m_Cond;
    std::vector<CXG_ParamValue> m_arrParam; // ordered by name
    int m_nSignalLine = -1;
    int m_nExitLine = -1;
};

// One back-test trial: its entry (the bar the mark is drawn at), its exit and its figures, and
// the two mark positions the price pane writes when it draws the result.
struct CTest_Result
{
    DWORD m_dwEntryDate = 0;
    double m_dEntryPrice = 0; // close of the entry bar
    int m_nEntryIndex = -1;
    // Flag bytes: a long trial takes the first custom mark colour, a short one the second; a
    // trial that the data ended (no exit signal) gets no exit mark.
    BYTE m_bLong = 1;
    BYTE m_bEndedByData = 0;
    DWORD m_dwExitDate = 0;
    double m_dExitPrice = 0;
    int m_nExitIndex = -1;
    BYTE m_nStatus = 0;     // 0 not complete, 1 the best move reached the threshold, 255 it did not
    double m_dBestMove = 0; // percent
    double m_dReturn = 0;   // percent
    POINT m_ptMark1{-1, -1};
    POINT m_ptMark2{-1, -1};
};

class CXG_IndTest : public CXG_Ind
{
public:
    CXG_IndTest() = default;

    // The formula kind the marks follow: the indicator's type (0 and 1 one mark per result,
    // other kinds an entry and an exit).
    short GetKind() const { return static_cast<short>(m_Ind.m_nType); }

    // Runs the back-test over the bars nBegin .. nEnd - 1 of a buffer of period-bar records
    // (the chart's buffer, data types 3 and 4) again: the results are emptied first, so a run
    // that cannot test leaves none. A trading system (indicator type 2) opens on its entry line
    // and closes on its exit line; other indicators open a trial of nHoldBars bars wherever the
    // signal line is not 0.
    void RunTest(const void* pBars, int nBegin, int nEnd, short nDataType, short nPeriod, int bLong,
                 int nHoldBars);
    // 1 when a result's entry lies at that bar, else 0.
    int HasTestResultAt(int nBar) const;

    // Set by the K-line chart for the formulas it runs itself.
    BOOL m_bChart = FALSE;
    int m_nHoldBars = 20;
    int m_nThreshold = 10;                 // percent
    std::vector<CTest_Result> m_arrResult; // ordered by entry date, one per date
    // Custom mark colours, each used while its flag is set.
    COLORREF m_clrMark1 = 0;
    COLORREF m_clrMark2 = 0;
    BOOL m_bUseMark1 = FALSE;
    BOOL m_bUseMark2 = FALSE;
    // The title strip's icon of this formula, for the chart's mouse hit test.
    RECT m_rcIcon{0, 0, 0, 0};

private:
    void RunSignalTest(const void* pBars, int nBegin, int nEnd, short nDataType, int bLong);
    void RunEntryExitTest(const void* pBars, int nBegin, int nEnd, short nDataType, int bLong);
    // Inserts in entry-date order; a result of a date already present is refused.
    void AddResult(const CTest_Result& result);
};
