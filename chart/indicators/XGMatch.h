#pragma once
// The parts of a screening record that are not the indicator itself: the stored parameter
// values, one indicator line used as a dimension of a pattern (CIndExp), and the drawn price
// pattern (CMatch) with its points and its weighted ways of comparing bars (the method group).
//
// Streams, little-endian over CBuffer, texts in CBuffer's string form:
//   parameters   i16 count n, n x (string name, f64 value)
//   CIndExp      i16 data type, i16 period, i32 indicator id, string indicator name, the
//                indicator (the engine's form 1), i32 line index, string text, parameters
//   CMatch       string, string, u8 mode, i32 goods id, i16 data type, i16 period,
//                i32 bar count n, n x (u32 date, f64 open, high, low, close, volume),
//                i32 range start, i32 range end, i32 curve length, f64, f64 (the thresholds),
//                i16 point count m, m x (i32 index, f64 value), and for mode 0 only the method
//                group: string name, i16 item count k, k x (u8 kind, u8 enabled, i32 weight,
//                and for kind 10 the CIndExp stream)
//
// Every count is checked against the bytes left before anything is made for it: a count the
// rest of the stream cannot hold is damage (CBuffer::ErrBadLength). Readers throw CBuffer's
// codes and leave the record as it was.
#include "chart/indicators/QNInd.h"
#include "core/series/DayRecord.h"
#include "core/text/SortArray.h"
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

#include <vector>

class CBuffer;
class CGoods;

// One stored parameter value of a screening formula.
struct CXG_ParamValue
{
    CString m_strName;
    double m_dValue = 0;
};

// Stored parameter values, kept ordered by name (text comparison), one per name.
namespace xgparam
{

const CXG_ParamValue* Find(const std::vector<CXG_ParamValue>& list, const CString& strName);
// Adds a value under a name not yet held; false (nothing changed) for a held name.
bool Add(std::vector<CXG_ParamValue>& list, const CString& strName, double dValue);
// Reads the list in place of what `list` holds (a name read twice keeps its first value).
void Read(CBuffer& buffer, std::vector<CXG_ParamValue>& list);
void Write(CBuffer& buffer, const std::vector<CXG_ParamValue>& list);
// Checks a count of records of at least nMinBytes each against the bytes left; throws
// CBuffer::ErrBadLength when they cannot all be there (a negative count included).
void CheckCount(const CBuffer& buffer, long long nCount, unsigned nMinBytes);

} // namespace xgparam

// One indicator line used as a dimension of a bar pattern.
class CIndExp
{
public:
    CIndExp() = default;
    // Copies all but the goods id's run-time link.
    CIndExp(const CIndExp& other);
    CIndExp& operator=(const CIndExp& other);

    void Read(CBuffer& buffer);
    void Write(CBuffer& buffer) const;

    // Makes the indicator ready to compute: goods, data type and period, its parameters (a
    // stored value of the same name, else the default) and its formula parsed.
    void Prepare();
    // Computes the indicator over nCount period bars for the goods (null: none) from bar 0 to
    // nEnd (exclusive) and copies the chosen drawn line's nCount values and its first index
    // out. 1 when the line gave values; 0 without bars, for a data type whose records are not
    // period bars, or when the line is missing or has no values.
    int CalcLine(const CFDay* pBars, CGoods* pGoods, int nCount, int nEnd,
                 std::vector<double>& values, int& nFirst);

    int m_nGoodsID = 0; // run time, not stored
    short m_nDataType = 4;
    short m_nPeriod = 1;
    CQNInd m_Ind;
    int m_nLine = 0; // among the lines whose draw type is above 0
    CString m_strText;
    std::vector<CXG_ParamValue> m_arrParam; // ordered by name
};

// One drawn point of a curve pattern.
struct CMatchPoint
{
    int m_nIndex = 0;
    double m_dValue = 0;

    int GetSortKey() const { return m_nIndex; }
};

// One way of comparing bars and its prepared series.
struct CMethodItem
{
    // Series kinds; any other kind takes the item's indicator line (10 when stored with one).
    enum
    {
        kClose = 0,
        kVolume = 1,
        kChange = 2,
        kColour = 3,
        kVolumeChange = 4,
        kLine = 10,
        kNew = 255,
    };

    BYTE m_bEnabled = 0;
    int m_nWeight = 100;
    BYTE m_nKind = kNew;
    CIndExp m_Line;
    double m_dPercent = 0;           // computed: weight in percent of the enabled items' weights
    std::vector<double> m_arrSeries; // computed: the compared range of the bars
};

class CMethodGroup
{
public:
    // Reads name and items, then the percents; throws as the other readers.
    void Read(CBuffer& buffer);
    void Write(CBuffer& buffer) const;
    // Each enabled item's share of the enabled weights (a sum of 0 counts as 100); disabled
    // items 0.
    void UpdatePercents();

    CString m_strName;
    std::vector<CMethodItem> m_arrItem;
};

// A price pattern: a drawn curve (mode 1) or a stretch of real bars with its method group
// (mode 0).
class CMatch
{
public:
    // A curve longer than this, or a range of this many bars or more, is not a pattern the
    // screening draws: it prepares nothing.
    static constexpr int kMaxSpan = 32768;

    CMatch() = default;
    // Copies all but the prepared curve and series.
    CMatch(const CMatch& other);
    CMatch& operator=(const CMatch& other);

    void Read(CBuffer& buffer);
    void Write(CBuffer& buffer) const;

    // The curve (mode 1) or the enabled items' series (other modes) from the stored points or
    // bars. A range that does not lie within the bars prepares empty series.
    void Prepare();
    // Inserts a bar by date (a bar of a held date replaces it) and a point by index (a held
    // index refuses it: false).
    void SetBar(const CFDay& bar);
    bool AddPoint(int nIndex, double dValue);

    CString m_strText1;
    CString m_strText2;
    BYTE m_nMode = 0; // 1 drawn curve, 0 bar pattern
    int m_nGoodsID = 0;
    short m_nDataType = 0;
    short m_nPeriod = 0;
    CSortArray<CFDay> m_arrBar; // by date
    int m_nRangeStart = 0;
    int m_nRangeEnd = 0; // the bar after the range
    int m_nCurveLength = 24;
    double m_dThreshold1 = 15.0;
    double m_dThreshold2 = 10.0;
    CSortArray<CMatchPoint> m_arrPoint; // by index
    std::vector<double> m_arrCurve;     // computed
    CMethodGroup m_Methods;

private:
    void PrepareCurve();
    void PrepareBars();
};
