/*
 * Tries an indicator's signals on a range of bars, and reads and writes the records and groups
 * that hold such indicators. RunTest picks the signal line, compiling the record's condition into
 * an added line where needed, and computes the lines over the bars. RunSignalTest then measures a
 * fixed number of bars after each signal, while RunEntryExitTest pairs entries with exits. Both
 * store through AddResult, which keeps one result per entry date, in date order. m_nSignalLine and
 * m_nExitLine index the lines of m_Ind and hold only until these are parsed again.
 */
#include "chart/indicators/XGIndTest.h"

#include "chart/indicators/NewExpReader.h"
#include "chart/indicators/QNIndClass.h"
#include "chart/indicators/XGIndGroupReader.h"
#include "core/base/Debugger.h"
#include "platform/wqc/Buffer.h"

#include <algorithm>

namespace xgindtest
{

// A signal of a line at a bar: a value is there and it is not 0.
bool Signals(const CQNExp& line, int nBar)
{
    return line.IsValid(nBar) && line.GetValue(nBar) != 0;
}

bool IsAsciiLetter(BYTE c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsDigit(BYTE c)
{
    return c >= '0' && c <= '9';
}

// A Chinese character of the GB2312 rows (lead 0xB0-0xF7, trail 0xA1-0xFE) at p: neither byte
// can be read as ASCII, and full-width punctuation (rows 0xA1-0xA9), which the formula language
// takes as its ASCII form, is not among them.
bool IsHanzi(const BYTE* p, size_t nLeft)
{
    return nLeft >= 2 && p[0] >= 0xB0 && p[0] <= 0xF7 && p[1] >= 0xA1 && p[1] <= 0xFE;
}

// Logs why a record's condition gives no signal line.
void LogNoSignal(const CXG_Ind& record, const char* pszWhy, const CString& strDetail)
{
    CDebugger::GetInstance().Log(CDebugger::LEVEL_WARN, "CXG_Ind::CompileSignal: %s: %s%s\r\n",
                                 record.m_Ind.m_strName.GetString(), pszWhy, strDetail.GetString());
}

} // namespace xgindtest

// m_nSignalLine and m_nExitLine are not copied: they index lines compiled for one run, and
// PrepareIndicator resets them before CompileSignal finds them again. A new field that belongs to
// the record has to be added here and in the assignment.
CXG_Ind::CXG_Ind(const CXG_Ind& other)
    : m_nGoodsID(other.m_nGoodsID), m_nDataType(other.m_nDataType), m_nPeriod(other.m_nPeriod),
      m_nKind(other.m_nKind), m_Ind(other.m_Ind), m_Match(other.m_Match), m_Cond(other.m_Cond),
      m_arrParam(other.m_arrParam)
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
    m_Match = other.m_Match;
    m_Cond = other.m_Cond;
    m_arrParam = other.m_arrParam;
    return *this;
}

BOOL CXG_Ind::Read(CBuffer& buffer)
{
    // Everything is read aside first, so that a damaged record changes nothing.
    CXG_Ind record;
    record.m_nDataType = buffer.ReadShort();
    record.m_nPeriod = buffer.ReadShort();
    record.m_nKind = buffer.ReadByte();
    // The kind byte decides what follows: the match data for a nonzero kind, or the file id, its
    // text and the indicator for zero. Write has to keep the same order.
    if (record.m_nKind != 0)
    {
        record.m_Match.Read(buffer);
    }
    else
    {
        const int nID = buffer.ReadInt();
        const CString strIDText = buffer.ReadString();
        record.m_Ind.Read(buffer, 1);
        record.m_Ind.SetIndID(nID, strIDText);
    }
    record.m_Cond.Read(buffer);
    xgparam::Read(buffer, record.m_arrParam);
    // The goods is not part of the stored data, so the assignment below would put the fresh
    // record's goods in place of this one's. It is kept here and set again afterwards.
    const int nGoodsID = m_nGoodsID;
    *this = record;
    m_nGoodsID = nGoodsID;
    return TRUE;
}

void CXG_Ind::Write(CBuffer& buffer) const
{
    buffer.WriteShort(m_nDataType);
    buffer.WriteShort(m_nPeriod);
    buffer.WriteChar(m_nKind);
    if (m_nKind != 0)
    {
        m_Match.Write(buffer);
    }
    else
    {
        buffer.WriteInt(m_Ind.m_nFileID);
        buffer.WriteString(m_Ind.m_strIDText);
        m_Ind.Write(buffer, 1);
    }
    m_Cond.Write(buffer);
    xgparam::Write(buffer, m_arrParam);
}

const CXG_ParamValue* CXG_Ind::FindParam(const CString& strName) const
{
    return xgparam::Find(m_arrParam, strName);
}

void CXG_Ind::SetParam(const CString& strName, double dValue)
{
    if (!xgparam::Add(m_arrParam, strName, dValue))
        for (CXG_ParamValue& param : m_arrParam)
            if (param.m_strName == strName)
                param.m_dValue = dValue;
}

void CXG_Ind::PrepareIndicator()
{
    m_nSignalLine = -1;
    m_nExitLine = -1;
    if (m_nDataType <= 0 || m_nKind != 0)
        return;
    // The key of a stored parameter value includes the data type and period, so these and the
    // goods are set before GetParamValue is called below.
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

// The name ends up inside formula text, so whatever could end or extend the expression is refused:
// MA5 passes, while 5MA, MA(5) and "A;B" do not.
bool CXG_Ind::IsPlainName(const CString& str)
{
    const BYTE* p = reinterpret_cast<const BYTE*>(str.GetString());
    const size_t n = static_cast<size_t>(str.GetLength());
    if (n == 0 || xgindtest::IsDigit(p[0]))
        return false;
    for (size_t i = 0; i < n; ++i)
    {
        if (xgindtest::IsAsciiLetter(p[i]) || xgindtest::IsDigit(p[i]))
            continue;
        if (!xgindtest::IsHanzi(p + i, n - i))
            return false;
        ++i;
    }
    return true;
}

bool CXG_Ind::IsPlainNumber(const CString& str)
{
    const char* p = str.GetString();
    if (*p == '+' || *p == '-')
        ++p;
    // Digits on both sides of the point are counted together, so "5." and ".5" pass while a lone
    // point or sign does not. An exponent needs digits of its own: 1.5e-3 passes, 1.5e does not.
    int nDigits = 0;
    while (xgindtest::IsDigit(static_cast<BYTE>(*p)))
        ++p, ++nDigits;
    if (*p == '.')
        for (++p; xgindtest::IsDigit(static_cast<BYTE>(*p)); ++p)
            ++nDigits;
    if (nDigits == 0)
        return false;
    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        if (!xgindtest::IsDigit(static_cast<BYTE>(*p)))
            return false;
        while (xgindtest::IsDigit(static_cast<BYTE>(*p)))
            ++p;
    }
    // The whole text, with no byte after a terminating zero inside it.
    return p == str.GetString() + str.GetLength();
}

CString CXG_Ind::BuildStatement(const CInd_MRTJ& cond)
{
    // Only the low byte counts. An operator of -1 becomes 255 and is refused below, like the
    // others above 7.
    const int nOper = cond.m_nOper & 0xFF;
    if (nOper > 7)
        return CString();
    const CString& L = cond.m_strLine;
    const CString& V1 = cond.m_strValue1;
    const CString& V2 = cond.m_strValue2;
    auto plain = [](const CString& s) { return IsPlainName(s) || IsPlainNumber(s); };
    // Operators 0, 1, 2, 4 and 5 do not use the second value.
    const bool bUsesV2 = nOper == 3 || nOper >= 6;
    // One refused part is enough to give the empty string, which CompileSignal logs and takes as
    // no signal. The second value is not judged for operators that leave it out, so odd text there
    // does not block them.
    if (!IsPlainName(L) || !plain(V1) || (bUsesV2 && !plain(V2)))
        return CString();
    CString str;
    // With line MA5 and values 10 and 20, operator 3 gives "MA5 >= 10 && MA5 <= 20;". With values
    // 3 and MA10, operator 6 gives "LONGCROSS(MA5, MA10, 3);", where the first value goes last.
    // Operators 5 and 7 are 4 and 6 with the crossing sides swapped.
    switch (nOper)
    {
    case 0:
        str.Format("%s > %s;", L.GetString(), V1.GetString());
        break;
    case 1:
        str.Format("%s < %s;", L.GetString(), V1.GetString());
        break;
    case 2:
        str.Format("%s == %s;", L.GetString(), V1.GetString());
        break;
    case 3:
        str.Format("%s >= %s && %s <= %s;", L.GetString(), V1.GetString(), L.GetString(),
                   V2.GetString());
        break;
    case 4:
        str.Format("CROSS(%s, %s);", L.GetString(), V1.GetString());
        break;
    case 5:
        str.Format("CROSS(%s, %s);", V1.GetString(), L.GetString());
        break;
    case 6:
        str.Format("LONGCROSS(%s, %s, %s);", L.GetString(), V2.GetString(), V1.GetString());
        break;
    default:
        str.Format("LONGCROSS(%s, %s, %s);", V2.GetString(), L.GetString(), V1.GetString());
        break;
    }
    return str;
}

// Leaves the line to watch in m_nSignalLine, or -1 when there is none. PrepareIndicator has to
// come first, because the condition is checked against the parsed lines and its own line is added
// after them. A record of nonzero kind has its match prepared and gets no line.
void CXG_Ind::CompileSignal(BOOL bTradingSystem)
{
    PrepareIndicator();
    if (m_nKind != 0)
    {
        m_Match.Prepare();
        return;
    }
    if (m_nDataType < 1)
        return;
    CString strStatement;
    switch (m_Ind.m_nType)
    {
    case 0:
        strStatement = BuildStatement(m_Cond);
        if (strStatement.IsEmpty())
        {
            xgindtest::LogNoSignal(*this, "condition refused: ", m_Cond.m_strLine);
            return;
        }
        break;
    case 1:
    case 3:
        m_nSignalLine = static_cast<int>(m_Ind.m_aExp.GetSize()) - 1;
        return;
    case 2:
        if (bTradingSystem)
        {
            m_nSignalLine = m_Ind.FindExp("ENTERLONG");
            m_nExitLine = m_Ind.FindExp("EXITLONG");
            return;
        }
        // "Any" is asked first: a name holding both words takes both signals.
        if (m_Cond.m_strLine.Find("任意") >= 0)
            strStatement = "ENTERLONG<>0 || EXITLONG<>0;";
        else if (m_Cond.m_strLine.Find("多头买入") >= 0)
            strStatement = "ENTERLONG<>0;";
        else if (m_Cond.m_strLine.Find("多头卖出") >= 0)
            strStatement = "EXITLONG<>0;";
        else
            return;
        break;
    default:
        return;
    }
    CNewExpReader reader;
    CQNExp temp;
    temp.SetName("__Temp__");
    temp.m_nDrawType = -1; // never drawn
    CString strError;
    if (reader.CheckExp(strStatement, &m_Ind, &temp, 0.0, 1, &strError) != 0)
    {
        xgindtest::LogNoSignal(*this, "", strError);
        return;
    }
    m_Ind.m_aExp.Add(temp);
    m_nSignalLine = static_cast<int>(m_Ind.m_aExp.GetSize()) - 1;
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
    const bool bTradingSystem = m_nKind == 0 && m_Ind.m_nType == 2;
    CompileSignal(bTradingSystem ? TRUE : FALSE);
    if (bTradingSystem)
        RunEntryExitTest(pBars, nBegin, nEnd, nDataType, bLong);
    else
        RunSignalTest(pBars, nBegin, nEnd, nDataType, bLong);
    // The indicator keeps no pointer to the caller's bars past the run, and loses the compiled
    // condition: the next preparation parses the formula anew.
    m_Ind.SetBars(nullptr, 0, 0, 0);
    m_Ind.SetStockID(m_nGoodsID);
    m_nSignalLine = -1;
    m_nExitLine = -1;
    m_Ind.m_aExp.RemoveAll();
}

// Returns false for a record of nonzero kind, and the runs then store no result. Alloc gets nEnd
// rather than the length of the range, since the runs read a line's values by the bar's own index.
bool CXG_IndTest::ComputeOver(const void* pBars, int nBegin, int nEnd)
{
    if (m_nKind != 0)
        return false;
    m_Ind.SetStockID(m_nGoodsID);
    m_Ind.m_nDataType = m_nDataType;
    m_Ind.m_nPeriod = m_nPeriod;
    m_Ind.SetBars(const_cast<void*>(pBars), nEnd, nBegin, nEnd);
    m_Ind.Alloc(nEnd);
    m_Ind.Change();
    m_Ind.Calc(nBegin, nEnd);
    return true;
}

void CXG_IndTest::RunSignalTest(const void* pBars, int nBegin, int nEnd, short nDataType, int bLong)
{
    if (!ComputeOver(pBars, nBegin, nEnd))
        return;
    // The compiled condition (or the last line of types 1 and 3); a condition that did not
    // compile signals nothing, rather than on whichever line happens to be last.
    if (m_nSignalLine < 0 || m_nSignalLine >= m_Ind.m_aExp.GetSize())
        return;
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
        // With 100 bars, a signal at 97 and 5 bars to hold, the end would be 102: the trial is cut
        // at 99 and gets status 0.
        int e = j + m_nHoldBars;
        if (e > nLast)
        {
            result.m_nStatus = 0;
            e = nLast;
        }
        double h = 0;
        double l = 0;
        // The signal bar is left out, because entry is at its close and its high and low came
        // before that. The first bar after it sets both extremes; otherwise the starting 0 would
        // stay the lowest low.
        for (int k = j + 1; k <= e; ++k)
        {
            const double dHigh = CQNIndBase::GetHigh(pBars, k, nDataType);
            const double dLow = CQNIndBase::GetLow(pBars, k, nDataType);
            h = k == j + 1 ? dHigh : std::max(h, dHigh);
            l = k == j + 1 ? dLow : std::min(l, dLow);
        }
        const double x = CQNIndBase::GetClose(pBars, e, nDataType);
        // Both figures are percentages of the entry price. Entry at 10, high 12, low 9 and last
        // close 11 give a long trial a best move of 20 and a return of 10, and a short one 10 and
        // -10.
        result.m_dBestMove = bLong ? (h / c - 1) * 100 : (1 - l / c) * 100;
        result.m_dReturn = bLong ? (x / c - 1) * 100 : (1 - x / c) * 100;
        // Only a trial of full length can get 255. One cut short by the end of the bars keeps
        // status 0 even when its move stays below the threshold.
        if (result.m_nStatus == 1 && result.m_dBestMove < m_nThreshold)
            result.m_nStatus = 255;
        AddResult(result);
    }
}

void CXG_IndTest::RunEntryExitTest(const void* pBars, int nBegin, int nEnd, short nDataType,
                                   int bLong)
{
    if (!ComputeOver(pBars, nBegin, nEnd) || m_Ind.m_aExp.GetSize() < 2)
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
            // The trade is measured from the bar after the entry. On the last bar there is none,
            // so the code goes on and closes the trade at once, at the entry price and with a
            // return of 0.
            if (i != nLast)
                continue;
        }
        extreme = bLong ? std::max(extreme, CQNIndBase::GetHigh(pBars, i, nDataType))
                        : std::min(extreme, CQNIndBase::GetLow(pBars, i, nDataType));
        const bool bExit = xgindtest::Signals(exit, i);
        // A trade ends on the exit signal or on the last bar, and the next entry is looked for
        // from the bar after. m_bEndedByData tells the two apart; an exit signal on the last bar
        // counts as an exit.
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
    // Finds the first result not older than the new one. If its date is equal, the result already
    // held stays and the new one is dropped. Otherwise inserting here keeps the list sorted, which
    // the next search needs.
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

void CXG_IndGroup::Read(CBuffer& buffer)
{
    // The least bytes of a record: data type, period, kind, an empty condition (two counts of
    // texts, operator, two more counts) and a parameter count.
    constexpr unsigned kRecordBytes = 2 + 2 + 1 + 7 + 2;
    CXG_IndGroup group;
    group.m_strName = buffer.ReadString();
    group.m_nFlag = buffer.ReadByte();
    const int n = buffer.ReadShort();
    // Called before the reserve, where a negative count cast to size_t would become a huge one. A
    // record takes at least 14 bytes, so 3 records need 42.
    xgparam::CheckCount(buffer, n, kRecordBytes);
    group.m_arrInd.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        CXG_Ind record;
        record.Read(buffer);
        group.m_arrInd.push_back(record);
    }
    *this = std::move(group);
}

void CXG_IndGroup::Write(CBuffer& buffer) const
{
    buffer.WriteString(m_strName);
    buffer.WriteChar(m_nFlag);
    buffer.WriteShort(static_cast<int>(m_arrInd.size()));
    for (const CXG_Ind& record : m_arrInd)
        record.Write(buffer);
}

void RegisterXGIndGroupReader()
{
    // Fills in the shared reader, so it has to run before LoadZHIndFile, which reads no group
    // unless all three functions are set. Groups are made with new and freed with delete here,
    // where their type is complete.
    XGIndGroupReader& reader = GetXGIndGroupReader();
    reader.create = [] { return new CXG_IndGroup; };
    reader.read = [](CXG_IndGroup* pGroup, CBuffer& buffer) { pGroup->Read(buffer); };
    reader.destroy = [](CXG_IndGroup* pGroup) { delete pGroup; };
}
