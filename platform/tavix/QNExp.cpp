/*
 * Keeps the per-bar values of one line in one of two forms: an owned pair of arrays, m_pData with
 * m_pValid, or a borrowed array, m_pView. ServeFrom frees the owned pair before it borrows, while
 * Alloc and SetValue first turn a borrowed array into an owned pair, so the two forms do not
 * coexist. The marks m_nFirst, m_nLast and m_nCount describe whichever form is in force, and
 * GetMaxMin relies on them to bound its scan. Copies, moves and text changes zero m_nCheckedBy,
 * which makes the holding indicator compare the texts again.
 */
#include "platform/tavix/QNExp.h"

#include <algorithm>
#include <cstring>
#include <utility>

// GetColor reads entries 0 to 19, so a table set here needs 20 of them. Nothing in this class
// frees it.
COLORREF* CQNExp::m_pColor = nullptr;

namespace
{

// Used while the skin has not set its table.
const COLORREF kDefaultColors[20] = {
    RGB(255, 255, 255), RGB(255, 255, 0),   RGB(255, 0, 255),   RGB(0, 255, 0),
    RGB(0, 255, 255),   RGB(255, 128, 0),   RGB(128, 128, 255), RGB(255, 128, 192),
    RGB(0, 128, 255),   RGB(192, 192, 192), RGB(128, 255, 128), RGB(255, 64, 64),
    RGB(64, 160, 255),  RGB(200, 200, 0),   RGB(160, 80, 255),  RGB(0, 0, 0),
    RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
};

} // namespace

// The copy and move constructors delegate here first, because the assignment they then run deletes
// or tests the pointers, which must be null by then.
CQNExp::CQNExp()
    : m_pData(nullptr), m_pValid(nullptr), m_dInvalid(0), m_nFirst(-1), m_nLast(-1), m_nCount(0),
      m_nSize(0), m_bCalc(FALSE), m_nDrawType(1), m_bColor(FALSE), m_crColor(0), m_nThick(1),
      m_nLayer(4), m_nPrecis(3), m_nNewThick(1), m_bNewThick(FALSE), m_crNewColor(0),
      m_bNewColor(FALSE)
{
}

CQNExp::CQNExp(const CQNExp& other) : CQNExp()
{
    CopyFrom(other);
}

CQNExp::CQNExp(CQNExp&& other) noexcept : CQNExp()
{
    *this = std::move(other);
}

CQNExp& CQNExp::operator=(const CQNExp& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

// Takes over the arrays, or the borrowed pointer, without copying a value. A borrowed array must
// therefore stay put for the target as it did for the source. The source keeps its drawing
// attributes but is left with no texts and no values.
CQNExp& CQNExp::operator=(CQNExp&& other) noexcept
{
    // Without this test a self-move would delete the very arrays it is about to take.
    if (this == &other)
        return *this;
    delete[] m_pData;
    delete[] m_pValid;
    // both records change: neither holds what its indicator checked
    m_name = std::move(other.m_name);
    m_exp = std::move(other.m_exp);
    m_nCheckedBy = 0;
    other.m_nCheckedBy = 0;
    other.m_name.Empty();
    other.m_exp.Empty();
    m_nDrawType = other.m_nDrawType;
    m_bColor = other.m_bColor;
    m_crColor = other.m_crColor;
    m_nThick = other.m_nThick;
    m_nLayer = other.m_nLayer;
    m_nPrecis = other.m_nPrecis;
    m_nFirst = other.m_nFirst;
    m_nLast = other.m_nLast;
    m_nCount = other.m_nCount;
    m_pData = std::exchange(other.m_pData, nullptr);
    m_pValid = std::exchange(other.m_pValid, nullptr);
    m_pView = std::exchange(other.m_pView, nullptr);
    m_nSize = std::exchange(other.m_nSize, 0);
    m_bCalc = other.m_bCalc;
    m_dInvalid = other.m_dInvalid;
    m_nNewThick = other.m_nNewThick;
    m_bNewThick = other.m_bNewThick;
    m_crNewColor = other.m_crNewColor;
    m_bNewColor = other.m_bNewColor;
    other.m_nCount = 0;
    other.m_nFirst = other.m_nLast = -1;
    other.m_bCalc = FALSE;
    return *this;
}

CQNExp::~CQNExp()
{
    delete[] m_pData;
    delete[] m_pValid;
}

void CQNExp::CopyFrom(const CQNExp& other)
{
    m_name = other.m_name;
    m_exp = other.m_exp;
    m_nCheckedBy = 0;
    m_nDrawType = other.m_nDrawType;
    m_bColor = other.m_bColor;
    m_crColor = other.m_crColor;
    m_nThick = other.m_nThick;
    m_nLayer = other.m_nLayer;
    m_nPrecis = other.m_nPrecis;
    m_bCalc = other.m_bCalc;
    m_dInvalid = other.m_dInvalid;
    m_nNewThick = other.m_nNewThick;
    m_bNewThick = other.m_bNewThick;
    m_crNewColor = other.m_crNewColor;
    m_bNewColor = other.m_bNewColor;
    // Alloc would otherwise copy the served values into a record first, only for them to be
    // overwritten below.
    if (m_pView)
    {
        m_pView = nullptr; // its values are replaced whole
        m_nSize = 0;
    }
    Alloc(other.m_nSize);
    if (m_nSize > 0 && other.m_pData)
    {
        std::memcpy(m_pData, other.m_pData, sizeof(double) * static_cast<size_t>(m_nSize));
        std::memcpy(m_pValid, other.m_pValid, static_cast<size_t>(m_nSize));
    }
    else
        for (int i = 0; i < m_nSize; ++i)
        {
            // served values: the copy keeps them in its own record
            m_pValid[i] = other.IsValid(i) ? 1 : 0;
            m_pData[i] = other.GetValue(i);
        }
    // Set last, since Alloc may have trimmed the old marks to the new size.
    m_nFirst = other.m_nFirst;
    m_nLast = other.m_nLast;
    m_nCount = other.m_nCount;
}

void CQNExp::SetName(const CString& strName)
{
    SetTexts(strName, m_exp);
}

void CQNExp::SetExp(const CString& strExp)
{
    SetTexts(m_name, strExp);
}

void CQNExp::SetTexts(const CString& strName, const CString& strExp)
{
    // either argument may be this line's own text
    CString name(strName), exp(strExp);
    m_name = std::move(name);
    m_exp = std::move(exp);
    m_nCheckedBy = 0;
}

COLORREF CQNExp::GetColor(int nIndex, int bUseNew) const
{
    if (bUseNew && m_bNewColor)
        return m_crNewColor;
    if (m_bColor)
        return m_crColor;
    // The second modulo brings a negative index into range: -1 gives -1 + 20 = 19, while 25 gives
    // 5.
    int k = ((nIndex % 20) + 20) % 20;
    return m_pColor ? m_pColor[k] : kDefaultColors[k];
}

int CQNExp::GetThick(int bUseNew) const
{
    return bUseNew && m_bNewThick ? m_nNewThick : m_nThick;
}

// Clips the asked range to the bars that can hold a value: bars 0 to 100 of a line with values
// from 9 to 79 are scanned from 9 up to 79. When nothing is found, dMax, dMin and nFlag stay as
// they came.
int CQNExp::GetMaxMin(int nBegin, int nEnd, double& dMax, double& dMin, int& nFlag) const
{
    if (!HasData() || m_nFirst < 0)
        return 0;
    int b = std::max({nBegin, m_nFirst, 0});
    int e = std::min({nEnd, m_nLast + 1, m_nCount, m_nSize});
    int found = 0;
    for (int i = b; i < e; ++i)
    {
        if (m_pValid ? !m_pValid[i] : !ViewFinite(i))
            continue;
        double v = m_pData ? m_pData[i] : m_pView[i];
        if (nFlag)
        {
            dMax = dMin = v;
            nFlag = 0;
        }
        else
        {
            if (v > dMax)
                dMax = v;
            if (v < dMin)
                dMin = v;
        }
        found = 1;
    }
    return found;
}

void CQNExp::ServeFrom(const double* pValues, int nBegin, int nCount, int nChangedFrom)
{
    if (m_pData || m_pValid)
    {
        delete[] m_pData;
        delete[] m_pValid;
        m_pData = nullptr;
        m_pValid = nullptr;
    }
    // The first value stays where it was when the bars before the change are the same array's
    // unchanged ones: a live update reads the array's last bars only.
    const bool keepFirst = nChangedFrom > 0 && pValues && m_pView == pValues && m_nFirst >= 0 &&
                           m_nFirst < nChangedFrom && m_nFirst < nCount;
    // keepFirst compares the old pointer with the new one, so it is worked out before this
    // assignment.
    m_pView = pValues;
    m_nSize = std::max(nCount, 0);
    m_nCount = m_nSize;
    if (!m_pView)
        m_nSize = m_nCount = 0;
    if (!keepFirst)
    {
        m_nFirst = -1;
        for (int i = std::max(nBegin, 0); i < m_nSize; ++i)
            if (ViewFinite(i))
            {
                m_nFirst = i;
                break;
            }
    }
    // Searches backwards and stops at the first finite value, so a long line costs few reads. With
    // no first value the loop does not start and -1 stays.
    m_nLast = -1;
    for (int i = m_nSize - 1; m_nFirst >= 0 && i >= m_nFirst; --i)
        if (ViewFinite(i))
        {
            m_nLast = i;
            break;
        }
}

void CQNExp::TakeServed()
{
    const double* view = std::exchange(m_pView, nullptr);
    if (m_nSize <= 0)
    {
        m_nSize = 0;
        return;
    }
    m_pData = new double[static_cast<size_t>(m_nSize)];
    m_pValid = new BYTE[static_cast<size_t>(m_nSize)];
    for (int i = 0; i < m_nSize; ++i)
    {
        const double v = view[i];
        // v - v is NaN for NaN and for infinities, so just finite values pass. The range test also
        // drops finite numbers that the array may hold before the bar where serving began.
        const bool ok = i >= m_nFirst && i <= m_nLast && v - v == 0;
        m_pData[i] = ok ? v : m_dInvalid;
        m_pValid[i] = ok ? 1 : 0;
    }
}

// An index outside the array is ignored. m_nFirst, m_nLast and m_nCount are left as they are.
void CQNExp::SetValue(int nIndex, double dValue)
{
    if (m_pView)
        TakeServed();
    if (nIndex < 0 || nIndex >= m_nSize || !m_pData)
        return;
    m_pData[nIndex] = dValue;
    m_pValid[nIndex] = 1;
}

// Growing from 100 to 150 bars keeps bars 0 to 99 and marks 100 to 149 as without a value. An
// equal size returns early with the values untouched.
void CQNExp::Alloc(int nSize)
{
    if (nSize < 0)
        nSize = 0;
    if (m_pView)
        TakeServed(); // a record from now on, the served values kept
    if (nSize == m_nSize)
        return;
    double* data = nullptr;
    BYTE* valid = nullptr;
    if (nSize > 0)
    {
        data = new double[static_cast<size_t>(nSize)];
        valid = new BYTE[static_cast<size_t>(nSize)];
        int keep = std::min(nSize, m_nSize);
        if (keep > 0)
        {
            std::memcpy(data, m_pData, sizeof(double) * static_cast<size_t>(keep));
            std::memcpy(valid, m_pValid, static_cast<size_t>(keep));
        }
        std::fill(data + keep, data + nSize, m_dInvalid);
        std::fill(valid + keep, valid + nSize, BYTE(0));
    }
    delete[] m_pData;
    delete[] m_pValid;
    m_pData = data;
    m_pValid = valid;
    m_nSize = nSize;
    if (m_nCount > nSize)
        m_nCount = nSize;
    // The last value was cut off, so the nearest remaining one is looked for. If none is left, or
    // the size is 0, both marks become -1.
    if (m_nLast >= nSize)
    {
        m_nLast = -1;
        for (int i = nSize - 1; i >= 0; --i)
            if (m_pValid[i])
            {
                m_nLast = i;
                break;
            }
        if (m_nLast < 0)
            m_nFirst = -1;
    }
}

// A borrowed array is just let go, while an owned record keeps its memory for the next
// calculation.
void CQNExp::ClearValues()
{
    if (m_pView)
    {
        m_pView = nullptr;
        m_nSize = 0;
    }
    if (m_nSize > 0)
    {
        std::fill(m_pData, m_pData + m_nSize, m_dInvalid);
        std::fill(m_pValid, m_pValid + m_nSize, BYTE(0));
    }
    m_nFirst = m_nLast = -1;
    m_nCount = 0;
    m_bCalc = FALSE;
}

int CQNDrawFunc::ExpWant() const
{
    switch (m_nKind)
    {
    case 0:
        return 3;
    case 1:
    case 4:
        return 5;
    case 2:
    case 3:
    case 5:
    case 7:
        return 2;
    default:
        return 0;
    }
}
