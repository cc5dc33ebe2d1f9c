#include "platform/tavix/CalcTWR.h"

#include "platform/tavix/BarRecord.h"

#include <algorithm>

void CCalcTWR::SetBars(const void* pBars, int nCapacity)
{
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
    m_pDir = n ? m_dir.data() : nullptr;
    m_pPrice1 = n ? m_p1.data() : nullptr;
    m_pPrice2 = n ? m_p2.data() : nullptr;
    m_pPrice3 = n ? m_p3.data() : nullptr;
    m_nResult = 0;
}

void CCalcTWR::SetDataType(short nDataType, short nPeriod)
{
    m_nDataType = nDataType;
    m_nPeriod = nPeriod;
}

void CCalcTWR::SetRange(int nBegin, int nEnd)
{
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
}

void CCalcTWR::CalcTWR(int /*nBegin*/, int nEnd)
{
    Change();
    int begin = m_nBegin;
    int end = std::min({nEnd, m_nEnd, m_nCount});
    if (!m_pBars || end <= begin || tavix::BarRecordSize(m_nDataType) == 0)
        return;
    auto close = [&](int i)
    { return tavix::ReadBarPrice(m_pBars, i, m_nDataType, tavix::DataField::Close); };
    double open0 = tavix::ReadBarPrice(m_pBars, begin, m_nDataType, tavix::DataField::Open);
    double c0 = close(begin);
    bool up = c0 >= open0;
    double top = std::max(open0, c0), bottom = std::min(open0, c0);
    m_dir[static_cast<size_t>(begin)] = up ? 1 : 0;
    m_p1[static_cast<size_t>(begin)] = up ? c0 : open0;
    m_p2[static_cast<size_t>(begin)] = up ? open0 : c0;
    m_p3[static_cast<size_t>(begin)] = m_p1[static_cast<size_t>(begin)];
    for (int i = begin + 1; i < end; ++i)
    {
        double prev = close(i - 1), c = close(i);
        double p1, p2, p3;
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
        top = std::max(p1, p2);
        bottom = std::min(p1, p2);
    }
    m_nResult = end;
}
