/*
 * Turns bar records into a tower chart's direction and price arrays, one entry per bar index.
 * SetBars sizes the arrays, SetRange must open a range (it starts empty), and CalcTWR then fills
 * them. Each box depends only on the previous box, its direction and two closes, so a pass can
 * resume from stored results when the bar log shows where changes start. The other setters decide
 * whether that resume point survives.
 */
#include "platform/tavix/CalcTWR.h"

#include "platform/tavix/BarRecord.h"

#include <algorithm>
#include <cstddef>

void CCalcTWR::SetBars(const void* pBars, int nCapacity)
{
    // Only the pointer is kept, so the records must outlive every later CalcTWR.
    m_pBars = pBars;
    Alloc(nCapacity);
}

void CCalcTWR::Alloc(int nCapacity)
{
    m_nCount = std::max(0, nCapacity);
    size_t n = static_cast<size_t>(m_nCount);
    m_dir.assign(n, 0);
    m_p1.assign(n, 0.0);
    m_p2.assign(n, 0.0);
    m_p3.assign(n, 0.0);
    // The public pointers alias the vectors, whose storage assign may move, so callers must fetch
    // them again after Alloc.
    m_pDir = n ? m_dir.data() : nullptr;
    m_pPrice1 = n ? m_p1.data() : nullptr;
    m_pPrice2 = n ? m_p2.data() : nullptr;
    m_pPrice3 = n ? m_p3.data() : nullptr;
    m_nResult = 0;
    m_nCalcBegin = -1;
}

void CCalcTWR::SetDataType(short nDataType, short nPeriod)
{
    if (nDataType != m_nDataType)
        m_nCalcBegin = -1; // the records are read another way
    m_nDataType = nDataType;
    m_nPeriod = nPeriod;
}

void CCalcTWR::SetRange(int nBegin, int nEnd)
{
    // Negative or reversed bounds collapse to an empty range: (-3, -5) becomes 0 to 0.
    m_nBegin = std::max(0, nBegin);
    m_nEnd = std::max(m_nBegin, nEnd);
}

void CCalcTWR::Change()
{
    std::fill(m_dir.begin(), m_dir.end(), 0);
    std::fill(m_p1.begin(), m_p1.end(), 0.0);
    std::fill(m_p2.begin(), m_p2.end(), 0.0);
    std::fill(m_p3.begin(), m_p3.end(), 0.0);
    m_nResult = 0;
    m_nCalcBegin = -1;
}

void CCalcTWR::SetBarLog(std::shared_ptr<tavix::BarLog> pLog)
{
    m_pLog = std::move(pLog);
    m_nCalcBegin = -1;
}

void CCalcTWR::CalcTWR(int /*nBegin*/, int nEnd)
{
    int begin = m_nBegin;
    int end = std::min({nEnd, m_nEnd, m_nCount});
    // The boxes before the first bar changed since the last pass stand: it carries on there.
    const bool bSameLog = m_pLog && m_nCalcBegin >= 0 && m_pLog->Id() == m_nLogId;
    // Capped by m_nResult because no box exists past it to carry on from.
    const int nFrom = bSameLog ? std::min({m_pLog->ChangedSince(m_nLogSerial), m_nResult, end}) : 0;
    const bool bResume = bSameLog && m_nCalcBegin == begin && nFrom > begin && m_pBars &&
                         tavix::BarRecordSize(m_nDataType) != 0;
    if (bResume)
    {
        const auto from = static_cast<std::ptrdiff_t>(nFrom);
        // Reaching to the old result count also clears leftovers when the end has shrunk: with 100
        // results and end 90, bars 90 to 99 become zero.
        const auto to = static_cast<std::ptrdiff_t>(std::max(m_nResult, end));
        std::fill(m_dir.begin() + from, m_dir.begin() + to, 0);
        std::fill(m_p1.begin() + from, m_p1.begin() + to, 0.0);
        std::fill(m_p2.begin() + from, m_p2.begin() + to, 0.0);
        std::fill(m_p3.begin() + from, m_p3.begin() + to, 0.0);
    }
    else
    {
        Change();
        m_nCalcBegin = -1;
        if (!m_pBars || end <= begin || tavix::BarRecordSize(m_nDataType) == 0)
            return;
    }
    auto close = [&](int i)
    { return tavix::ReadBarPrice(m_pBars, i, m_nDataType, tavix::DataField::Close); };
    bool up;
    double top, bottom;
    if (bResume)
    {
        // The last untouched box and its direction are all the state the loop needs.
        const auto k = static_cast<size_t>(nFrom - 1);
        up = m_dir[k] != 0;
        top = std::max(m_p1[k], m_p2[k]);
        bottom = std::min(m_p1[k], m_p2[k]);
    }
    else
    {
        double open0 = tavix::ReadBarPrice(m_pBars, begin, m_nDataType, tavix::DataField::Open);
        double c0 = close(begin);
        up = c0 >= open0;
        top = std::max(open0, c0);
        bottom = std::min(open0, c0);
        m_dir[static_cast<size_t>(begin)] = up ? 1 : 0;
        m_p1[static_cast<size_t>(begin)] = up ? c0 : open0;
        m_p2[static_cast<size_t>(begin)] = up ? open0 : c0;
        m_p3[static_cast<size_t>(begin)] = m_p1[static_cast<size_t>(begin)];
    }
    for (int i = bResume ? nFrom : begin + 1; i < end; ++i)
    {
        double prev = close(i - 1), c = close(i);
        double p1, p2, p3;
        // With a rising box 10 to 12, a close of 9 turns it: p1 = 12, p2 = 9, p3 = 10. A close of
        // exactly 10 keeps rising.
        if (up && c < bottom)
        {
            up = false; // turns down: the part below the old bottom is falling
            p1 = prev;
            p2 = c;
            p3 = bottom;
        }
        else if (!up && c > top)
        {
            up = true;
            p1 = c;
            p2 = prev;
            p3 = top;
        }
        else
        {
            p1 = std::max(prev, c);
            p2 = std::min(prev, c);
            p3 = p1;
        }
        size_t k = static_cast<size_t>(i);
        m_dir[k] = up ? 1 : 0;
        m_p1[k] = p1;
        m_p2[k] = p2;
        m_p3[k] = p3;
        // The whole box counts, turning part included: after that fall, only a close above 12
        // turns up again.
        top = std::max(p1, p2);
        bottom = std::min(p1, p2);
    }
    m_nResult = end;
    if (m_pLog)
    {
        // Stored only with a log; otherwise Change has left -1 and the next pass is whole.
        m_nCalcBegin = begin;
        m_nLogId = m_pLog->Id();
        m_nLogSerial = m_pLog->Serial();
    }
}
