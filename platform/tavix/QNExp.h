#pragma once
// CQNExp: one line of an indicator (or one argument of a drawing function) with its drawing
// attributes and, after a calculation, one value per bar.
//
// Values: m_pData holds one double per bar of the indicator's bar array. Bars without a value
// (before the line's first value, a division by zero, bars without data) hold m_dInvalid (0 by
// default) and are marked in m_pValid; the values are always finite numbers. m_nFirst and
// m_nLast are the first and last bar with a value (-1 when there is none); m_nCount is the bar
// after the last one calculated.
//
// A line of an indicator's formula, drawn or not, keeps no record of its own after a
// calculation: its values are read from the engine's register (NaN where none), m_pData and
// m_pValid stay null, and GetValue, IsValid, HasData and GetMaxMin answer as for a record. Read
// lines through those. A copy of such a line takes its values into a record of its own, and so
// does SetValue. (A line that is one of the bar prices as the owner's log holds them, and the
// drawing functions' arguments, keep records.)
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

#include <cstdint>

class alignas(64) CQNExp
{
public:
    CQNExp();
    CQNExp(const CQNExp& other);
    CQNExp(CQNExp&& other) noexcept;
    CQNExp& operator=(const CQNExp& other);
    CQNExp& operator=(CQNExp&& other) noexcept;
    ~CQNExp();

    // The default line colours (the skin's table of 20); null until the skin sets it.
    static COLORREF* m_pColor;

    // The colour to draw with: the pending colour when bUseNew and it was changed, else the
    // formula's colour when it has one, else entry nIndex % 20 of the default table.
    COLORREF GetColor(int nIndex, int bUseNew = 1) const;
    // The width to draw with: the pending width when bUseNew and it was changed, else the
    // formula's width.
    int GetThick(int bUseNew = 1) const;
    // Extends dMax/dMin by the values of bars [nBegin, nEnd); with nFlag set the first value
    // starts the range and nFlag is cleared. Nonzero when at least one value was found.
    int GetMaxMin(int nBegin, int nEnd, double& dMax, double& dMin, int& nFlag) const;

    BOOL HasData() const { return m_pData != nullptr || m_pView != nullptr; }
    BOOL IsValid(int nIndex) const
    {
        if (m_pValid)
            return nIndex >= 0 && nIndex < m_nSize && m_pValid[nIndex] != 0;
        return m_pView && nIndex >= m_nFirst && nIndex <= m_nLast && ViewFinite(nIndex);
    }
    // The value of a bar, or m_dInvalid outside the array.
    double GetValue(int nIndex) const
    {
        if (m_pData)
            return nIndex >= 0 && nIndex < m_nSize ? m_pData[nIndex] : m_dInvalid;
        return IsValid(nIndex) ? m_pView[nIndex] : m_dInvalid;
    }
    int GetSize() const { return m_nSize; }

    // Serves the values of bars [nBegin, nCount) from an array the line does not own (NaN or
    // infinite where none; bars before nBegin have none) and frees the line's record. The array
    // must stay put until the next ServeFrom, Alloc or ClearValues: the indicator that owns the
    // line sees to that. nChangedFrom: no bar before it changed since the line was last served
    // from the same array with the same nBegin (0: unknown).
    void ServeFrom(const double* pValues, int nBegin, int nCount, int nChangedFrom = 0);
    // Whether the values are served from such an array.
    bool IsServed() const { return m_pView != nullptr; }

    // Sets the value of a bar inside the array and marks it valid; served values are taken
    // into a record of the line's own first, so the engine's register is never written.
    void SetValue(int nIndex, double dValue);
    // Sizes the value array for nSize bars (values are kept up to the smaller size) or frees
    // it (0).
    void Alloc(int nSize);
    void Free() { Alloc(0); }
    // Forgets the values (m_bCalc cleared, every bar without a value).
    void ClearValues();

    // The texts are read-only here: a new text goes through SetName/SetExp/SetTexts, which
    // note the change for the indicator that holds the line.
    void SetName(const CString& strName);
    void SetExp(const CString& strExp);
    void SetTexts(const CString& strName, const CString& strExp);

    // What a calculation reads and writes, together in the record's first cache line; the
    // drawing attributes and the texts follow.
    double* m_pData;
    BYTE* m_pValid;

private:
    const double* m_pView = nullptr;

public:
    double m_dInvalid;

private:
    friend class CQNIndBase;
    // The token of the check in which the indicator holding the line found the line's texts
    // matching its program at this place in its list (tokens are never given twice); 0 after
    // whatever changes the texts or what this record holds (a copy or a move in, a move out),
    // so that a line still bearing the indicator's last token has not changed since.
    uint64_t m_nCheckedBy = 0;

public:
    int m_nFirst;
    int m_nLast;
    int m_nCount;

private:
    int m_nSize;

public:
    BOOL m_bCalc;
    short m_nDrawType; // 1 line, 2 VOLSTICK, 3 COLORSTICK ... 10 TRIGONLINE; 0 and below not drawn

    BOOL m_bColor; // the formula gives a colour
    COLORREF m_crColor;
    short m_nThick;
    short m_nLayer;
    short m_nPrecis;
    // Pending width and colour chosen by the user, each with its change flag.
    short m_nNewThick;
    BOOL m_bNewThick;
    COLORREF m_crNewColor;
    BOOL m_bNewColor;

private:
    CString m_name;
    CString m_exp;

public:
    const CString& m_strName = m_name; // as written in the formula; may be empty
    const CString& m_strExp = m_exp;   // source text of the expression (no name, no attributes)

private:
    void CopyFrom(const CQNExp& other);
    // Takes served values into a record of m_nSize bars.
    void TakeServed();
    bool ViewFinite(int nIndex) const
    {
        const double v = m_pView[nIndex];
        return v - v == 0;
    }
};

// One drawing-function statement: its kind (as the chart draws it, 0-7), its arguments
// [m_nFirst, m_nEnd) in the indicator's argument list, the text of a DRAWTEXT, and the
// statement's own source, kept so that a formula can be written back whole.
class CQNDrawFunc
{
public:
    short m_nKind = -1;
    int m_nFirst = 0;
    int m_nEnd = 0;
    CString m_strText;
    CString m_strSource;

    // The number of arguments the kind draws from; 0 for a kind that draws nothing.
    int ExpWant() const;
};
