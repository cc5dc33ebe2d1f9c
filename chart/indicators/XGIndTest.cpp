#include "chart/indicators/XGIndTest.h"

#include "platform/wqc/Buffer.h"

#include <algorithm>

namespace xgindtest
{

// A signal of a line at a bar: a value is there and it is not 0.
bool Signals(const CQNExp& line, int nBar)
{
    return line.IsValid(nBar) && line.GetValue(nBar) != 0;
}

} // namespace xgindtest

CXG_Ind::CXG_Ind(const CXG_Ind& other)
    : m_nGoodsID(other.m_nGoodsID), m_nDataType(other.m_nDataType), m_nPeriod(other.m_nPeriod),
      m_nKind(other.m_nKind), m_Ind(other.m_Ind), m_Cond(other.m_Cond), m_arrParam(other.m_arrParam)
{
}

CXG_Ind& CXG_Ind::operator=(const CXG_Ind& other)
{
    if (this == &other)
        return *this;
    m_nGoodsID = other.m_nGoodsID;
    m_nDataType = other.m_nDataType;
    m_nPeriod = other.m_nPeriod;
    m_nKind = other.m_nKind;
    m_Ind = other.m_Ind;
    m_Cond = other.m_Cond;
    m_arrParam = other.m_arrParam;
    return *this;
}

BOOL CXG_Ind::Read(CBuffer& buffer)
{
    // Everything is read aside first, so that a damaged record changes nothing.
    const short nDataType = buffer.ReadShort();
    const short nPeriod = buffer.ReadShort();
    const BYTE nKind = buffer.ReadByte();
    if (nKind != 0)
        throw CBuffer::ErrBadLength; // a pattern's stream is not known here
    const int nID = buffer.ReadInt();
    const CString strIDText = buffer.ReadString();
    CQNInd ind;
    ind.Read(buffer, 1);
    ind.SetIndID(nID, strIDText);
    CInd_MRTJ cond;
    cond.Read(buffer);
    const int n = buffer.ReadShort();
    CXG_Ind record;
    for (int i = 0; i < n; ++i)
    {
        const CString strName = buffer.ReadString();
        const double dValue = buffer.ReadDouble();
        if (record.FindParam(strName) == nullptr) // a name read twice keeps its first value
            record.SetParam(strName, dValue);
    }
    m_nDataType = nDataType;
    m_nPeriod = nPeriod;
    m_nKind = nKind;
    m_Ind = ind;
    m_Cond = cond;
    m_arrParam = std::move(record.m_arrParam);
    return TRUE;
}

void CXG_Ind::Write(CBuffer& buffer) const
{
    buffer.WriteShort(m_nDataType);
    buffer.WriteShort(m_nPeriod);
    buffer.WriteChar(m_nKind);
    buffer.WriteInt(m_Ind.m_nFileID);
    buffer.WriteString(m_Ind.m_strIDText);
    m_Ind.Write(buffer, 1);
    m_Cond.Write(buffer);
    buffer.WriteShort(static_cast<int>(m_arrParam.size()));
    for (const CXG_ParamValue& param : m_arrParam)
    {
        buffer.WriteString(param.m_strName);
        buffer.WriteDouble(param.m_dValue);
    }
}

const CXG_ParamValue* CXG_Ind::FindParam(const CString& strName) const
{
    auto it = std::lower_bound(m_arrParam.begin(), m_arrParam.end(), strName,
                               [](const CXG_ParamValue& p, const CString& s)
                               { return p.m_strName.Compare(s) < 0; });
    return it != m_arrParam.end() && it->m_strName == strName ? &*it : nullptr;
}

void CXG_Ind::SetParam(const CString& strName, double dValue)
{
    auto it = std::lower_bound(m_arrParam.begin(), m_arrParam.end(), strName,
                               [](const CXG_ParamValue& p, const CString& s)
                               { return p.m_strName.Compare(s) < 0; });
    if (it != m_arrParam.end() && it->m_strName == strName)
        it->m_dValue = dValue;
    else
        m_arrParam.insert(it, CXG_ParamValue{strName, dValue});
}

void CXG_Ind::PrepareIndicator()
{
    m_nSignalLine = -1;
    m_nExitLine = -1;
    if (m_nDataType <= 0 || m_nKind != 0)
        return;
    m_Ind.SetStockID(m_nGoodsID);
    m_Ind.m_nDataType = m_nDataType;
    m_Ind.m_nPeriod = m_nPeriod;
    CString strError;
    int nPos = 0;
    int nLen = 0;
    // The texts are copied: parsing may rewrite the members they come from.
    const CString strParam = m_Ind.m_strParam;
    m_Ind.Str2Param(strParam, strError, nPos, nLen);
    for (int i = 0; i < m_Ind.GetParamCount(); ++i)
    {
        CQNParam& param = m_Ind.m_aParam[i];
        const CXG_ParamValue* pStored = FindParam(param.m_strName);
        param.SetValue(pStored ? pStored->m_dValue : m_Ind.GetParamValue(i));
    }
    const CString strExp = m_Ind.m_strExp;
    m_Ind.Str2Exp(strExp, strError, nPos, nLen);
}

void CXG_IndTest::RunTest(const void* pBars, int nBegin, int nEnd, short nDataType, short nPeriod,
                          int bLong, int nHoldBars)
{
    m_arrResult.clear();
    nBegin = std::max(0, nBegin);
    if (pBars == nullptr || nEnd <= nBegin)
        return;
    m_nDataType = nDataType;
    m_nPeriod = nPeriod;
    m_nHoldBars = nHoldBars;
    if (m_nKind != 0)
        return;
    PrepareIndicator();
    m_Ind.SetBars(const_cast<void*>(pBars), nEnd, nBegin, nEnd);
    m_Ind.Alloc(nEnd);
    m_Ind.Change();
    m_Ind.Calc(nBegin, nEnd);
    if (m_Ind.m_nType == 2)
        RunEntryExitTest(pBars, nBegin, nEnd, nDataType, bLong);
    else
        RunSignalTest(pBars, nBegin, nEnd, nDataType, bLong);
    // The indicator keeps no pointer to the caller's bars past the run.
    m_Ind.SetBars(nullptr, 0, 0, 0);
    m_Ind.SetStockID(m_nGoodsID);
    m_nSignalLine = -1;
    m_nExitLine = -1;
}

void CXG_IndTest::RunSignalTest(const void* pBars, int nBegin, int nEnd, short nDataType, int bLong)
{
    if (m_Ind.m_aExp.GetSize() == 0)
        return;
    m_nSignalLine = static_cast<int>(m_Ind.m_aExp.GetSize()) - 1;
    const CQNExp& line = m_Ind.m_aExp[m_nSignalLine];
    if (!line.HasData())
        return;
    const int nLast = nEnd - 1;
    for (int j = nBegin; j <= nLast; ++j)
    {
        if (!xgindtest::Signals(line, j))
            continue;
        const double c = CQNIndBase::GetClose(pBars, j, nDataType);
        if (c <= 0)
            continue; // a bar without a price gives no trial to measure
        CTest_Result result;
        result.m_dwEntryDate = CQNIndBase::GetTime(pBars, j, nDataType);
        result.m_nEntryIndex = j;
        result.m_dEntryPrice = c;
        result.m_nStatus = 1;
        int e = j + m_nHoldBars;
        if (e > nLast)
        {
            result.m_nStatus = 0;
            e = nLast;
        }
        double h = 0;
        double l = 0;
        for (int k = j + 1; k <= e; ++k)
        {
            const double dHigh = CQNIndBase::GetHigh(pBars, k, nDataType);
            const double dLow = CQNIndBase::GetLow(pBars, k, nDataType);
            h = k == j + 1 ? dHigh : std::max(h, dHigh);
            l = k == j + 1 ? dLow : std::min(l, dLow);
        }
        const double x = CQNIndBase::GetClose(pBars, e, nDataType);
        result.m_dBestMove = bLong ? (h / c - 1) * 100 : (1 - l / c) * 100;
        result.m_dReturn = bLong ? (x / c - 1) * 100 : (1 - x / c) * 100;
        if (result.m_nStatus == 1 && result.m_dBestMove < m_nThreshold)
            result.m_nStatus = 255;
        AddResult(result);
    }
}

void CXG_IndTest::RunEntryExitTest(const void* pBars, int nBegin, int nEnd, short nDataType,
                                   int bLong)
{
    if (m_Ind.m_aExp.GetSize() < 2)
        return;
    // The short test opens on the short exit and closes on the short entry.
    m_nSignalLine = m_Ind.FindExp(bLong ? "ENTERLONG" : "EXITSHORT");
    m_nExitLine = m_Ind.FindExp(bLong ? "EXITLONG" : "ENTERSHORT");
    if (m_nSignalLine < 0 || m_nExitLine < 0)
        return;
    const CQNExp& entry = m_Ind.m_aExp[m_nSignalLine];
    const CQNExp& exit = m_Ind.m_aExp[m_nExitLine];
    const int nLast = nEnd - 1;
    bool bOpen = false;
    double w = 0;
    double extreme = 0;
    CTest_Result result;
    for (int i = nBegin; i <= nLast; ++i)
    {
        if (!bOpen)
        {
            if (!xgindtest::Signals(entry, i))
                continue;
            w = CQNIndBase::GetClose(pBars, i, nDataType);
            if (w <= 0)
                continue; // no price to measure the trade against
            result = CTest_Result();
            result.m_dwEntryDate = CQNIndBase::GetTime(pBars, i, nDataType);
            result.m_nEntryIndex = i;
            result.m_dEntryPrice = w;
            result.m_bLong = bLong ? 1 : 0;
            extreme = bLong ? 0 : 1e12;
            bOpen = true;
            if (i != nLast)
                continue;
        }
        extreme = bLong ? std::max(extreme, CQNIndBase::GetHigh(pBars, i, nDataType))
                        : std::min(extreme, CQNIndBase::GetLow(pBars, i, nDataType));
        const bool bExit = xgindtest::Signals(exit, i);
        if (!bExit && i != nLast)
            continue;
        result.m_dBestMove = bLong ? (extreme / w - 1) * 100 : (1 - extreme / w) * 100;
        result.m_nStatus = result.m_dBestMove >= m_nThreshold ? 1 : 255;
        result.m_dwExitDate = CQNIndBase::GetTime(pBars, i, nDataType);
        result.m_nExitIndex = i;
        result.m_dExitPrice = CQNIndBase::GetClose(pBars, i, nDataType);
        result.m_dReturn =
            bLong ? (result.m_dExitPrice / w - 1) * 100 : (1 - result.m_dExitPrice / w) * 100;
        result.m_bEndedByData = bExit ? 0 : 1;
        AddResult(result);
        bOpen = false;
    }
}

void CXG_IndTest::AddResult(const CTest_Result& result)
{
    auto it = std::lower_bound(m_arrResult.begin(), m_arrResult.end(), result.m_dwEntryDate,
                               [](const CTest_Result& r, DWORD d) { return r.m_dwEntryDate < d; });
    if (it != m_arrResult.end() && it->m_dwEntryDate == result.m_dwEntryDate)
        return;
    m_arrResult.insert(it, result);
}

int CXG_IndTest::HasTestResultAt(int nBar) const
{
    for (const CTest_Result& result : m_arrResult)
        if (result.m_nEntryIndex == nBar)
            return 1;
    return 0;
}
