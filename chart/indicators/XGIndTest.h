#pragma once
// The screening indicator records the K-line chart runs over its bars and the indicator library
// keeps in its combination groups: CXG_Ind, an indicator of the library (kind 0) or a drawn
// price pattern (kind 1, CMatch) with a condition on one of its lines, the parameter values to
// use and the period it runs on; CXG_IndTest, which adds a simple back-test of every signal and
// the mark settings the price pane draws the results with; CXG_IndGroup, a named group of
// records.
//
// Before a record is computed its condition becomes one more formula line, "__Temp__": a
// statement built from the condition, checked and compiled by the engine's expression reader;
// that line is the signal line. Trading systems take their entry and exit lines instead.
//
// Stream of a record, little-endian: data type i16, period i16, kind u8; for kind 0 indicator
// id i32, indicator name (string), the indicator (the engine's form 1), for any other kind the
// pattern (CMatch); then the condition (CInd_MRTJ), parameter count i16, and per parameter its
// name (string) and value f64.
//
// Group stream: name (string), flag u8, record count i16, the records.
#include "chart/indicators/QNInd.h"
#include "chart/indicators/XGMatch.h"
#include "platform/tavix/Ind_MRTJ.h"
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

#include <vector>

class CBuffer;

class CXG_Ind
{
public:
    CXG_Ind() = default;
    virtual ~CXG_Ind() = default;
    // Copies all but the signal and exit line.
    CXG_Ind(const CXG_Ind& other);
    CXG_Ind& operator=(const CXG_Ind& other);

    // The stream above; returns TRUE. Throws CBuffer's codes when the data runs out or is
    // damaged; the record is then left unchanged.
    BOOL Read(CBuffer& buffer);
    void Write(CBuffer& buffer) const;

    // The stored value of that parameter name, when the record keeps one.
    const CXG_ParamValue* FindParam(const CString& strName) const;
    // Stores a value under the name (a kept name takes the new value).
    void SetParam(const CString& strName, double dValue);

    // Makes the indicator ready to compute: its goods, data type and period, its parameters
    // parsed and set (a stored value of the same name, else what the indicator answers for the
    // goods), its formula parsed. Only for kind 0 and a data type above 0. Both line indexes
    // become -1.
    void PrepareIndicator();
    // Prepares the record and finds its signal line (and a trading system's exit line): a
    // pattern prepares its series; an ordinary indicator gets its condition's statement
    // compiled as the line "__Temp__"; indicators of types 1 and 3 signal on their last line; a
    // trading system on "ENTERLONG" and "EXITLONG" when bTradingSystem is set, else on the
    // statement its condition's line name picks. A statement that cannot be built or that the
    // engine refuses leaves the signal line at -1 and is logged.
    void CompileSignal(BOOL bTradingSystem);

    // The statement of a condition on an ordinary indicator (operators 0 to 7, low byte), or
    // an empty text for another operator or for a line name or value that is not a plain name
    // or number: the texts come from files and are pasted into formula text.
    static CString BuildStatement(const CInd_MRTJ& cond);
    // A plain name (letters, digits and "_", not starting with a digit; Chinese characters
    // count as letters) or a decimal number with an optional sign.
    static bool IsPlainName(const CString& str);
    static bool IsPlainNumber(const CString& str);

    int m_nGoodsID = 0; // set by the chart, not stored
    short m_nDataType = 4;
    short m_nPeriod = 1;
    BYTE m_nKind = 0; // 0 indicator condition, 1 price pattern
    CQNInd m_Ind;
    CMatch m_Match;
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

// The back-test part of a record: its settings and results.
struct CXG_BackTest
{
    int m_nHoldBars = 20;
    int m_nThreshold = 10;                 // percent
    std::vector<CTest_Result> m_arrResult; // ordered by entry date, one per date
};

class CXG_IndTest : public CXG_Ind, public CXG_BackTest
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
    // signal line is not 0. Afterwards the indicator's lines are emptied: the next preparation
    // parses the formula anew.
    void RunTest(const void* pBars, int nBegin, int nEnd, short nDataType, short nPeriod, int bLong,
                 int nHoldBars);
    // 1 when a result's entry lies at that bar, else 0.
    int HasTestResultAt(int nBar) const;

    // Set by the K-line chart for the formulas it runs itself.
    BOOL m_bChart = FALSE;
    // Custom mark colours, each used while its flag is set.
    COLORREF m_clrMark1 = 0;
    COLORREF m_clrMark2 = 0;
    BOOL m_bUseMark1 = FALSE;
    BOOL m_bUseMark2 = FALSE;
    // The title strip's icon of this formula, for the chart's mouse hit test.
    RECT m_rcIcon{0, 0, 0, 0};

    // The two tests over bars nBegin .. nEnd - 1 once the record is compiled (CompileSignal):
    // a trial of the holding bars at every signal, or trades from the entry to the exit line
    // (a short test opens on "EXITSHORT" and closes on "ENTERSHORT"). A pattern record tests
    // nothing.
    void RunSignalTest(const void* pBars, int nBegin, int nEnd, short nDataType, int bLong);
    void RunEntryExitTest(const void* pBars, int nBegin, int nEnd, short nDataType, int bLong);

private:
    // Computes the compiled indicator over the bars; false for a pattern record.
    bool ComputeOver(const void* pBars, int nBegin, int nEnd);
    // Inserts in entry-date order; a result of a date already present is refused.
    void AddResult(const CTest_Result& result);
};

// A named group of screening records, as the indicator library's combination file holds them.
class CXG_IndGroup
{
public:
    // The group stream; throws CBuffer's codes when the data runs out or is damaged (the group
    // then keeps what it held before).
    void Read(CBuffer& buffer);
    void Write(CBuffer& buffer) const;

    CString m_strName;
    BYTE m_nFlag = 1;
    std::vector<CXG_Ind> m_arrInd;
};

// Fills the indicator library's seam through which it reads its combination groups.
void RegisterXGIndGroupReader();
