/*
 * Reads, writes and prepares the stored parts of a screening record: parameter values, indicator
 * lines used as dimensions, and patterns made of a curve or of bars. Reading goes from the pattern
 * to its method group, then to each item's line and that line's parameters, and each level fills a
 * local object that replaces the target only once all of it has been read. Preparing is a
 * separate, later step that turns points into a curve, or bars into one series per enabled item.
 * Indicator lines must be prepared before they are calculated, because calculation uses the parsed
 * formula.
 */
#include "chart/indicators/XGMatch.h"

#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "platform/tavix/BarRecord.h"
#include "platform/wqc/Buffer.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace xgmatch
{

// The least bytes of one stored record of each kind, for the count checks.
constexpr unsigned kParamBytes = 2 + 8;
// The date and five doubles, 44 bytes. The amount is not part of the stream.
constexpr unsigned kBarBytes = 4 + 5 * 8;
constexpr unsigned kPointBytes = 4 + 8;
// Kind, enabled flag and weight. An item with an indicator line takes more, so this is only the
// lower bound.
constexpr unsigned kItemBytes = 1 + 1 + 4;

// Compares an element with a bare name, the form std::lower_bound needs. Find and Add must share
// this order, or a held name could be missed.
auto ByName()
{
    return [](const CXG_ParamValue& p, const CString& s) { return p.m_strName.Compare(s) < 0; };
}

// The packed period-bar records the formula engine reads (platform/tavix/BarRecord.h) of the
// pattern's bars; the fields a pattern does not store stay 0.
struct BarArray
{
    void* p = nullptr;
    // Allocation and release are tied to the object's life, so the records are released even when
    // a calculation throws. Copying is barred because two owners would free the same block.
    explicit BarArray(int n) : p(CQNIndBase::AllocBarArray(n, 4)) {}
    ~BarArray() { CQNIndBase::FreeBarArray(p); }
    BarArray(const BarArray&) = delete;
    BarArray& operator=(const BarArray&) = delete;
};

// Writes one bar into record i of the packed array. The bytes are copied with memcpy because a
// packed record does not promise aligned doubles.
void PackBar(void* pBars, int i, const CFDay& bar)
{
    BYTE* p = static_cast<BYTE*>(pBars) + static_cast<size_t>(i) * tavix::kDayBarSize;
    const uint32_t dwTime = bar.m_dwTime;
    std::memcpy(p, &dwTime, 4);
    // The order is the record's layout, with the amount at 40 before the volume at 48. Swapping
    // entries would feed formulas the wrong field.
    const double fields[] = {bar.m_dOpen,  bar.m_dHigh,   bar.m_dLow,
                             bar.m_dClose, bar.m_dAmount, bar.m_dVolume};
    std::memcpy(p + 8, fields, sizeof(fields)); // open at 8 .. volume at 48, one after another
}

} // namespace xgmatch

// ---- stored parameters ------------------------------------------------------------------

const CXG_ParamValue* xgparam::Find(const std::vector<CXG_ParamValue>& list, const CString& strName)
{
    auto it = std::lower_bound(list.begin(), list.end(), strName, xgmatch::ByName());
    // lower_bound gives the first name that is not smaller, which may be a different name, so
    // equality is still tested.
    return it != list.end() && it->m_strName == strName ? &*it : nullptr;
}

bool xgparam::Add(std::vector<CXG_ParamValue>& list, const CString& strName, double dValue)
{
    auto it = std::lower_bound(list.begin(), list.end(), strName, xgmatch::ByName());
    if (it != list.end() && it->m_strName == strName)
        return false;
    // Inserting at the found position keeps the list sorted without another sort. Pointers that
    // Find gave out earlier may no longer hold after this.
    list.insert(it, CXG_ParamValue{strName, dValue});
    return true;
}

void xgparam::CheckCount(const CBuffer& buffer, long long nCount, unsigned nMinBytes)
{
    // The product is formed in 64 bits, so a large 32-bit count cannot wrap around to a small
    // size. Ten parameters of at least 10 bytes need 100 bytes: with 99 left this throws. The
    // negative test also keeps later casts to size_t from becoming huge.
    if (nCount < 0 || nCount * nMinBytes > buffer.GetBufferLen())
        throw CBuffer::ErrBadLength;
}

void xgparam::Read(CBuffer& buffer, std::vector<CXG_ParamValue>& list)
{
    const int n = buffer.ReadShort();
    CheckCount(buffer, n, xgmatch::kParamBytes);
    std::vector<CXG_ParamValue> read;
    read.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        // Name and value are read in two statements because the order in which call arguments are
        // evaluated is not fixed, and the stream has the name first.
        const CString strName = buffer.ReadString();
        const double dValue = buffer.ReadDouble();
        // Goes through Add rather than push_back, so names stored in any order end up sorted as
        // Find requires.
        Add(read, strName, dValue);
    }
    list = std::move(read);
}

void xgparam::Write(CBuffer& buffer, const std::vector<CXG_ParamValue>& list)
{
    buffer.WriteShort(static_cast<int>(list.size()));
    for (const CXG_ParamValue& param : list)
    {
        buffer.WriteString(param.m_strName);
        buffer.WriteDouble(param.m_dValue);
    }
}

// ---- CIndExp ----------------------------------------------------------------------------

CIndExp::CIndExp(const CIndExp& other)
    : m_nDataType(other.m_nDataType), m_nPeriod(other.m_nPeriod), m_Ind(other.m_Ind),
      m_nLine(other.m_nLine), m_strText(other.m_strText), m_arrParam(other.m_arrParam)
{
}

CIndExp& CIndExp::operator=(const CIndExp& other)
{
    if (this == &other)
        return *this;
    // The goods id is left out on purpose: the target keeps its own.
    m_nDataType = other.m_nDataType;
    m_nPeriod = other.m_nPeriod;
    m_Ind = other.m_Ind;
    m_nLine = other.m_nLine;
    m_strText = other.m_strText;
    m_arrParam = other.m_arrParam;
    return *this;
}

void CIndExp::Read(CBuffer& buffer)
{
    CIndExp read;
    read.m_nDataType = buffer.ReadShort();
    read.m_nPeriod = buffer.ReadShort();
    const int nID = buffer.ReadInt();
    const CString strIDText = buffer.ReadString();
    read.m_Ind.Read(buffer, 1);
    // The id and name come before the indicator in the stream but are set after its own Read, so
    // these two values have the last word.
    read.m_Ind.SetIndID(nID, strIDText);
    read.m_nLine = buffer.ReadInt();
    read.m_strText = buffer.ReadString();
    xgparam::Read(buffer, read.m_arrParam);
    // The stream has no goods id, so the record keeps the one it had before reading.
    const int nGoodsID = m_nGoodsID;
    *this = read;
    m_nGoodsID = nGoodsID;
}

// The order of fields must match Read exactly, since the stream has no tags to find them by.
void CIndExp::Write(CBuffer& buffer) const
{
    buffer.WriteShort(m_nDataType);
    buffer.WriteShort(m_nPeriod);
    buffer.WriteInt(m_Ind.m_nFileID);
    buffer.WriteString(m_Ind.m_strIDText);
    m_Ind.Write(buffer, 1);
    buffer.WriteInt(m_nLine);
    buffer.WriteString(m_strText);
    xgparam::Write(buffer, m_arrParam);
}

void CIndExp::Prepare()
{
    // Goods, data type and period are set first because the default parameter values are asked of
    // the indicator further down.
    m_Ind.SetStockID(m_nGoodsID);
    m_Ind.m_nDataType = m_nDataType;
    m_Ind.m_nPeriod = m_nPeriod;
    CString strError;
    int nPos = 0;
    int nLen = 0;
    // The texts are copied: parsing may rewrite the members they come from.
    const CString strParam = m_Ind.m_strParam;
    // Parsing the parameter text comes before the loop, which walks the parameters it yields. The
    // formula is parsed last, when their values are set.
    m_Ind.Str2Param(strParam, strError, nPos, nLen);
    for (int i = 0; i < m_Ind.GetParamCount(); ++i)
    {
        CQNParam& param = m_Ind.m_aParam[i];
        const CXG_ParamValue* pStored = xgparam::Find(m_arrParam, param.m_strName);
        param.SetValue(pStored ? pStored->m_dValue : m_Ind.GetDefaultParam(i));
    }
    const CString strExp = m_Ind.m_strExp;
    m_Ind.Str2Exp(strExp, strError, nPos, nLen);
}

int CIndExp::CalcLine(const CFDay* pBars, CGoods* pGoods, int nCount, int nEnd,
                      std::vector<double>& values, int& nFirst)
{
    // The pattern's bars are period bars: an indicator set to read another record kind would
    // read past them.
    if (pBars == nullptr || nCount <= 0 || tavix::BarRecordSize(m_nDataType) != tavix::kDayBarSize)
        return 0;
    // Limits the calculation to the bars that exist; a negative end computes none.
    nEnd = std::clamp(nEnd, 0, nCount);
    xgmatch::BarArray bars(nCount);
    for (int i = 0; i < nCount; ++i)
        xgmatch::PackBar(bars.p, i, pBars[i]);
    // The goods passed in take the place of those set by Prepare, and 0 stands for none.
    m_Ind.SetStockID(pGoods ? static_cast<int>(pGoods->GetID()) : 0);
    m_Ind.m_nDataType = m_nDataType;
    m_Ind.m_nPeriod = m_nPeriod;
    // The bars must be in place before the lines are allocated and calculated. The buffer belongs
    // to this call, which is why the pointer is taken back before returning.
    m_Ind.SetBars(bars.p, nCount, 0, nCount);
    m_Ind.Alloc(nCount);
    m_Ind.Change();
    m_Ind.Calc(0, nEnd);
    int nResult = 0;
    int nDrawn = 0;
    for (INT_PTR i = 0; i < m_Ind.m_aExp.GetSize(); ++i)
    {
        const CQNExp& line = m_Ind.m_aExp[i];
        if (line.m_nDrawType <= 0)
            continue;
        // Counts drawn lines only. With draw types 0, 1, 0, 2 and m_nLine 1, the second line is
        // drawn number 0 and the fourth is number 1, so the fourth is taken. A negative m_nLine
        // matches nothing.
        if (nDrawn++ != m_nLine)
            continue;
        // A chosen line without data leaves values and nFirst untouched and the result 0; no other
        // line is tried.
        if (line.HasData())
        {
            // Sized to all the bars, even if nEnd stopped the calculation earlier, so an index
            // into values is a bar index.
            values.resize(static_cast<size_t>(nCount));
            for (int k = 0; k < nCount; ++k)
                values[static_cast<size_t>(k)] = line.GetValue(k);
            nFirst = line.m_nFirst;
            nResult = 1;
        }
        break;
    }
    // The indicator keeps no pointer to the bars past the calculation.
    m_Ind.SetBars(nullptr, 0, 0, 0);
    return nResult;
}

// ---- the method group -------------------------------------------------------------------

void CMethodGroup::Read(CBuffer& buffer)
{
    CMethodGroup read;
    read.m_strName = buffer.ReadString();
    const int n = buffer.ReadShort();
    xgparam::CheckCount(buffer, n, xgmatch::kItemBytes);
    read.m_arrItem.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        CMethodItem item;
        item.m_nKind = buffer.ReadByte();
        item.m_bEnabled = buffer.ReadByte();
        item.m_nWeight = buffer.ReadInt();
        // Only kind 10 is followed by an indicator line in the stream. Reading one for another
        // kind would shift every later field.
        if (item.m_nKind == CMethodItem::kLine)
            item.m_Line.Read(buffer);
        read.m_arrItem.push_back(std::move(item));
    }
    // The shares are not stored, so they are worked out here, before the group replaces the old
    // one.
    read.UpdatePercents();
    *this = std::move(read);
}

void CMethodGroup::Write(CBuffer& buffer) const
{
    buffer.WriteString(m_strName);
    buffer.WriteShort(static_cast<int>(m_arrItem.size()));
    for (const CMethodItem& item : m_arrItem)
    {
        // Only kind, flag and weight are written; the percent and the series are computed values.
        buffer.WriteChar(item.m_nKind);
        buffer.WriteChar(item.m_bEnabled);
        buffer.WriteInt(item.m_nWeight);
        if (item.m_nKind == CMethodItem::kLine)
            item.m_Line.Write(buffer);
    }
}

void CMethodGroup::UpdatePercents()
{
    // Summed wide: stored weights are any i32.
    long long nSum = 0;
    for (const CMethodItem& item : m_arrItem)
        if (item.m_bEnabled)
            nSum += item.m_nWeight;
    // Avoids a division by zero when nothing is enabled or the weights cancel out. Enabled weights
    // 100 and 300 give 25 and 75 percent; 30 and -30 sum to 0 and so give 30 and -30.
    const double dSum = nSum == 0 ? 100.0 : static_cast<double>(nSum);
    for (CMethodItem& item : m_arrItem)
        item.m_dPercent = item.m_bEnabled ? item.m_nWeight * 100.0 / dSum : 0.0;
}

// ---- CMatch -----------------------------------------------------------------------------

CMatch::CMatch(const CMatch& other)
    : m_strText1(other.m_strText1), m_strText2(other.m_strText2), m_nMode(other.m_nMode),
      m_nGoodsID(other.m_nGoodsID), m_nDataType(other.m_nDataType), m_nPeriod(other.m_nPeriod),
      m_arrBar(other.m_arrBar), m_nRangeStart(other.m_nRangeStart), m_nRangeEnd(other.m_nRangeEnd),
      m_nCurveLength(other.m_nCurveLength), m_dThreshold1(other.m_dThreshold1),
      m_dThreshold2(other.m_dThreshold2), m_arrPoint(other.m_arrPoint), m_Methods(other.m_Methods)
{
    // The group is copied whole, series included, so the series are dropped here. The percents
    // stay, as they depend only on the weights and flags.
    for (CMethodItem& item : m_Methods.m_arrItem)
        item.m_arrSeries.clear();
}

CMatch& CMatch::operator=(const CMatch& other)
{
    if (this == &other)
        return *this;
    // Working from a copy gives a group whose series are already cleared and which can be moved
    // from without touching the source.
    CMatch copy(other);
    m_strText1 = copy.m_strText1;
    m_strText2 = copy.m_strText2;
    m_nMode = copy.m_nMode;
    m_nGoodsID = copy.m_nGoodsID;
    m_nDataType = copy.m_nDataType;
    m_nPeriod = copy.m_nPeriod;
    m_arrBar = copy.m_arrBar;
    m_nRangeStart = copy.m_nRangeStart;
    m_nRangeEnd = copy.m_nRangeEnd;
    m_nCurveLength = copy.m_nCurveLength;
    m_dThreshold1 = copy.m_dThreshold1;
    m_dThreshold2 = copy.m_dThreshold2;
    m_arrPoint = copy.m_arrPoint;
    // The old curve was made from the old points, so it goes; Prepare has to run again.
    m_arrCurve.clear();
    m_Methods = std::move(copy.m_Methods);
    return *this;
}

void CMatch::SetBar(const CFDay& bar)
{
    // Replacing in place is enough for a held date: the sort key is unchanged, so the order stays
    // right.
    const int i = m_arrBar.Find(bar.m_dwTime);
    if (i >= 0)
        m_arrBar.SetAt(i, bar);
    else
        m_arrBar.Add(bar);
}

bool CMatch::AddPoint(int nIndex, double dValue)
{
    return m_arrPoint.Add(CMatchPoint{nIndex, dValue}) >= 0;
}

void CMatch::Read(CBuffer& buffer)
{
    CMatch read;
    read.m_strText1 = buffer.ReadString();
    read.m_strText2 = buffer.ReadString();
    read.m_nMode = buffer.ReadByte();
    read.m_nGoodsID = buffer.ReadInt();
    read.m_nDataType = buffer.ReadShort();
    read.m_nPeriod = buffer.ReadShort();
    const int nBars = buffer.ReadInt();
    xgparam::CheckCount(buffer, nBars, xgmatch::kBarBytes);
    for (int i = 0; i < nBars; ++i)
    {
        CFDay bar;
        bar.m_dwTime = buffer.ReadDWord();
        bar.m_dOpen = buffer.ReadDouble();
        bar.m_dHigh = buffer.ReadDouble();
        bar.m_dLow = buffer.ReadDouble();
        bar.m_dClose = buffer.ReadDouble();
        bar.m_dVolume = buffer.ReadDouble();
        // Restores date order whatever the order in the stream. Since repeated dates merge, the
        // pattern may end up with fewer bars than the count said.
        read.SetBar(bar);
    }
    // The range and curve length are taken as stored; they are tested when the pattern is
    // prepared.
    read.m_nRangeStart = buffer.ReadInt();
    read.m_nRangeEnd = buffer.ReadInt();
    read.m_nCurveLength = buffer.ReadInt();
    read.m_dThreshold1 = buffer.ReadDouble();
    read.m_dThreshold2 = buffer.ReadDouble();
    const int nPoints = buffer.ReadShort();
    xgparam::CheckCount(buffer, nPoints, xgmatch::kPointBytes);
    for (int i = 0; i < nPoints; ++i)
    {
        const int nIndex = buffer.ReadInt();
        const double dValue = buffer.ReadDouble();
        // A refused point is dropped: the first point of an index stays, while for bars the last
        // one of a date stays.
        read.AddPoint(nIndex, dValue);
    }
    // Other modes have no method group in the stream, so theirs stays empty. Write uses the same
    // test.
    if (read.m_nMode == 0)
        read.m_Methods.Read(buffer);
    *this = read;
    // The percents are computed on reading, and a copy keeps them.
}

void CMatch::Write(CBuffer& buffer) const
{
    buffer.WriteString(m_strText1);
    buffer.WriteString(m_strText2);
    buffer.WriteChar(m_nMode);
    buffer.WriteInt(m_nGoodsID);
    buffer.WriteShort(m_nDataType);
    buffer.WriteShort(m_nPeriod);
    buffer.WriteInt(static_cast<INT32>(m_arrBar.GetSize()));
    for (INT_PTR i = 0; i < m_arrBar.GetSize(); ++i)
    {
        const CFDay& bar = m_arrBar[i];
        // Written as a signed value, but the same four bytes come back through ReadDWord.
        buffer.WriteInt(static_cast<INT32>(bar.m_dwTime));
        buffer.WriteDouble(bar.m_dOpen);
        buffer.WriteDouble(bar.m_dHigh);
        buffer.WriteDouble(bar.m_dLow);
        buffer.WriteDouble(bar.m_dClose);
        buffer.WriteDouble(bar.m_dVolume);
    }
    buffer.WriteInt(m_nRangeStart);
    buffer.WriteInt(m_nRangeEnd);
    buffer.WriteInt(m_nCurveLength);
    buffer.WriteDouble(m_dThreshold1);
    buffer.WriteDouble(m_dThreshold2);
    buffer.WriteShort(static_cast<int>(m_arrPoint.GetSize()));
    for (INT_PTR i = 0; i < m_arrPoint.GetSize(); ++i)
    {
        buffer.WriteInt(m_arrPoint[i].m_nIndex);
        buffer.WriteDouble(m_arrPoint[i].m_dValue);
    }
    if (m_nMode == 0)
        m_Methods.Write(buffer);
}

void CMatch::Prepare()
{
    // Any mode other than 1 takes the bar path; one read from a stream with a mode above 1 has no
    // items there and prepares nothing.
    if (m_nMode == 1)
        PrepareCurve();
    else
        PrepareBars();
}

void CMatch::PrepareCurve()
{
    m_arrCurve.clear();
    // The length comes from a file: a curve no one draws is not made.
    if (m_nCurveLength <= 0 || m_nCurveLength > kMaxSpan)
        return;
    const int n = m_nCurveLength;
    // Positions before the first point and after the last one stay 0, since only stretches between
    // two points are filled.
    m_arrCurve.assign(static_cast<size_t>(n), 0.0);
    const INT_PTR nPoints = m_arrPoint.GetSize();
    for (INT_PTR p = 0; p < nPoints; ++p)
    {
        const CMatchPoint& point = m_arrPoint[p];
        // A point outside the curve is not drawn, but it still serves as an end of the line to its
        // neighbour.
        if (point.m_nIndex >= 0 && point.m_nIndex < n)
            m_arrCurve[static_cast<size_t>(point.m_nIndex)] = point.m_dValue;
        if (p + 1 >= nPoints)
            break;
        const CMatchPoint& next = m_arrPoint[p + 1];
        // Taken in 64 bits because stored indexes may be far apart. Neighbouring positions have
        // nothing between them to fill.
        const long long nSpan = static_cast<long long>(next.m_nIndex) - point.m_nIndex;
        if (nSpan < 2)
            continue;
        // Straight line between the points: from (2, 10) to (6, 18) the step is 2, giving 12, 14
        // and 16 at positions 3 to 5.
        const double dStep = (next.m_dValue - point.m_dValue) / static_cast<double>(nSpan);
        // Only the positions of the curve between the two points.
        const long long kFrom = std::max<long long>(point.m_nIndex + 1LL, 0);
        // The end is exclusive, as the next point writes its own value in its turn. From (-2, 0)
        // to (2, 8) on the curve, positions 0 and 1 get 4 and 6.
        const long long kTo = std::min<long long>(next.m_nIndex, n);
        for (long long k = kFrom; k < kTo; ++k)
            m_arrCurve[static_cast<size_t>(k)] = point.m_dValue + dStep * (k - point.m_nIndex);
    }
}

void CMatch::PrepareBars()
{
    const int nBars = static_cast<int>(m_arrBar.GetSize());
    // The end is exclusive: with 10 bars, 4 to 10 gives six values and 4 to 11 is refused. Equal
    // ends are allowed and give an empty series. The earlier tests make the subtraction free of
    // overflow.
    const bool bRange = m_nRangeStart >= 0 && m_nRangeStart <= m_nRangeEnd &&
                        m_nRangeEnd <= nBars && m_nRangeEnd - m_nRangeStart < kMaxSpan;
    CGoods* pGoods = nullptr;
    bool bGoodsLooked = false;
    for (CMethodItem& item : m_Methods.m_arrItem)
    {
        // A disabled item is left as it is, any earlier series included.
        if (!item.m_bEnabled)
            continue;
        item.m_arrSeries.clear();
        if (!bRange)
            continue; // a range outside the bars compares nothing
        // Values are made for all the bars and cut to the range at the end, because changes and
        // indicators look back at bars before the range starts.
        std::vector<double> values(static_cast<size_t>(nBars), 0.0);
        for (int i = 0; i < nBars; ++i)
        {
            const CFDay& bar = m_arrBar[i];
            double& v = values[static_cast<size_t>(i)];
            switch (item.m_nKind)
            {
            case CMethodItem::kClose:
                v = bar.m_dClose;
                break;
            case CMethodItem::kVolume:
                v = bar.m_dVolume;
                break;
            case CMethodItem::kChange:
            {
                const double dPrev = i > 0 ? m_arrBar[i - 1].m_dClose : 0;
                // A fraction, not a percent: a close going from 10 to 10.5 gives 0.05. The first
                // bar, or a previous close that is not above 0, gives 0.
                v = i > 0 && dPrev > 0 ? bar.m_dClose / dPrev - 1 : 0;
                break;
            }
            case CMethodItem::kColour:
                // A bar that closes where it opened counts with the rising ones, as 1.
                v = bar.m_dOpen > bar.m_dClose ? 0 : 1;
                break;
            case CMethodItem::kVolumeChange:
                // The plain difference in volume, not a ratio, so it needs no test for a zero
                // divisor.
                v = i > 0 ? bar.m_dVolume - m_arrBar[i - 1].m_dVolume : 0;
                break;
            default:
                break;
            }
        }
        // Covers every kind above 4, not just 10. The switch left their values at 0.
        if (item.m_nKind > CMethodItem::kVolumeChange)
        {
            if (!bGoodsLooked)
            {
                // Looked up at most once per call, and only if an item needs it. The flag, not the
                // pointer, remembers this, so goods that were not found are not searched for
                // again.
                pGoods = GetGoodsTable()->GetGoods(static_cast<DWORD>(m_nGoodsID), FALSE);
                bGoodsLooked = true;
            }
            item.m_Line.Prepare();
            int nFirst = -1;
            // The result may be ignored: when the line gives nothing, values keeps its zeros and
            // the item gets a flat series. When it succeeds, values still has nBars entries, so
            // the cut below stays within it.
            item.m_Line.CalcLine(m_arrBar.GetData(), pGoods, nBars, nBars, values, nFirst);
        }
        // Entry 0 of the series is the bar at m_nRangeStart.
        item.m_arrSeries.assign(values.begin() + m_nRangeStart, values.begin() + m_nRangeEnd);
    }
}
