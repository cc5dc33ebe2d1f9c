/*
 * The calculator's signal arrays are copied into a shared object, and for a single bar a text is
 * built that lists price and volume conditions for selling or buying. Prices, volumes and flags
 * come from the calculator passed in, but the buy and hold marks come from the shared copy, so
 * Update should have run for the same calculator first. While the copy is empty, a bar with enough
 * history gets the buy text.
 */
#include "chart/indicators/MLXSignal.h"

#include "core/text/NumberFormat.h"
#include "platform/tavix/CalcMLX.h"
#include "platform/win/base/Collections.h"

#include <algorithm>
#include <vector>

namespace mlxsignal
{

// Bars a text needs before the pointed one, counted from the range begin; the 74-bar average
// counts as 0 with fewer.
constexpr int kMinBars = 59;
constexpr int kLongAverageBars = 74;

// The window ends with nIndex itself: nIndex 60 and nBars 4 add up bars 57 to 60. The caller must
// make sure that many bars exist.
double AverageClose(const CCalcMLX& calc, int nIndex, int nBars)
{
    double dSum = 0;
    for (int k = nIndex - nBars + 1; k <= nIndex; ++k)
        dSum += calc.GetClose(k);
    return dSum / nBars;
}

double AverageVolume(const CCalcMLX& calc, int nIndex, int nBars)
{
    double dSum = 0;
    for (int k = nIndex - nBars + 1; k <= nIndex; ++k)
        dSum += calc.GetVolume(k);
    return dSum / nBars;
}

bool IsRising(const CCalcMLX& calc, int nIndex)
{
    return calc.GetOpen(nIndex) < calc.GetClose(nIndex);
}

// An index outside the array counts as unmarked, so callers need no range check of their own.
bool IsOne(const std::vector<double>& arr, int nIndex)
{
    return nIndex >= 0 && static_cast<size_t>(nIndex) < arr.size() &&
           arr[static_cast<size_t>(nIndex)] == 1.0;
}

CString VolumeText(double dVolume)
{
    CString strNumber, strUnit;
    FormatVolume(static_cast<__int64>(dVolume), strNumber, strUnit);
    return strNumber + strUnit;
}

struct Line
{
    CString strText;
    bool bCandidate = false;
};

// Inserts x after every candidate that sorts before it.
void AddCandidate(CArray<CPredictPV>& arr, const CPredictPV& x)
{
    // A new candidate equal in price and volume to a stored one goes in front of it, so on a tie
    // the line added later wins.
    INT_PTR nAt = 0;
    while (nAt < arr.GetSize() && arr[nAt].SortsBefore(x))
        ++nAt;
    arr.InsertAt(nAt, x);
}

CString SellText(const CCalcMLX& calc, int nIndex)
{
    const CMLXSignal& signal = CMLXSignal::GetInstance();
    // Walks back to the latest buy mark at or before the bar; that bar's open is the price limit
    // of the sell text. Without a mark there is no text.
    int j = nIndex;
    while (j >= 0 && !IsOne(signal.m_arrBuy, j))
        --j;
    if (j < 0)
        return CString();
    CString strText = "下列条件之一成立，卖出\n";
    strText.AppendFormat("1、收盘价<=%.02f\n", calc.GetOpen(j));
    return strText;
}

CString BuyText(const CCalcMLX& calc, int i, int nBegin)
{
    const double dClose = calc.GetClose(i);
    const double C4 = AverageClose(calc, i, 4);
    const double C5 = AverageClose(calc, i, 5);
    const double V4 = AverageVolume(calc, i, 4);
    const double MA19 = AverageClose(calc, i, 19);
    const double MA20 = AverageClose(calc, i, 20);
    const double MA59 = AverageClose(calc, i, 59);

    std::vector<Line> lines;
    CArray<CPredictPV> candidates;
    auto add = [&](const CString& strText, bool bCandidate, double dPrice, double dVolume)
    {
        if (bCandidate)
        {
            CPredictPV pv;
            pv.m_dPrice = dPrice;
            pv.m_dVolume = dVolume;
            // The line's index is taken before the line is appended, so it is the current size.
            pv.m_nLine = static_cast<int>(lines.size());
            AddCandidate(candidates, pv);
        }
        lines.push_back({strText, bCandidate});
    };
    CString s;

    // A: mostly rising bars lately.
    int nRising = 0;
    // Nine bars are looked at, i - 8 to i, and six must rise. A bar that closes at its open does
    // not count.
    for (int k = i - 8; k <= i; ++k)
        nRising += IsRising(calc, k) ? 1 : 0;
    if (nRising >= 6)
    {
        const double h = std::max(C4, MA19);
        s.Format("收盘为阳线,收盘价大于%.02f,成交量大于%s手\n", h, VolumeText(V4));
        add(s, true, h, V4);
    }

    // B: always.
    const double F = dClose * 1.05;
    // With a close of 10, F is 10.5. A rising bar that opens above F also closes above it, so C4
    // is named only when it is higher than F.
    if (C4 > F)
        s.Format("收盘为阳线,开盘价大于%.02f,收盘价大于%.02f\n", F, C4);
    else
        s.Format("收盘为阳线,开盘价大于%.02f\n", F);
    add(s, false, 0, 0);

    // C: a rising bar more than 5% above the previous close (none without a previous close).
    const double dPrev = calc.GetClose(i - 1);
    if (dPrev != 0 && (dClose - dPrev) / dPrev > 0.05 && IsRising(calc, i))
    {
        const double h = std::max(C4, dClose * 0.995);
        const double v = calc.GetVolume(i) * 0.95;
        // The sum of the last 20 closes less the sum of the last 19 is the close of bar i - 19.
        // That bar leaves the 20-bar average next, so the average rises when the next close is
        // above N.
        const double N = 20 * MA20 - 19 * MA19;
        const double J = std::min(19 * MA19 / 19.2020202020202, N);
        if (h < J)
        {
            s.Format("收盘价介于%.02f与%.02f之间,成交量大于%s手\n", h, J, VolumeText(v));
            add(s, false, 0, 0);
        }
        s.Format("收盘为阳线,收盘价大于%.02f,成交量大于%s手\n", std::max(h, N), VolumeText(v));
        add(s, true, std::max(h, MA19), v);
    }

    // D: between the short rise and the long average.
    {
        const double h = std::max({C4, dClose * 1.019, 4.975 * C5 - 4 * C4});
        // The average needs 74 bars including this one. With fewer, A74 is 0, M is then 0 for
        // positive prices, and the line is left out.
        const double A74 =
            i - nBegin >= kLongAverageBars - 1 ? AverageClose(calc, i, kLongAverageBars) : 0;
        const double A9 = AverageClose(calc, i, 9);
        const double M = std::min(A74 * 6438 / 7413, A9);
        if (M > h)
        {
            s.Format("收盘为阳线,收盘价介于%.02f与%.02f之间,成交量大于%s手\n", h, M,
                     VolumeText(V4));
            add(s, false, 0, 0);
        }
    }

    // E: always.
    {
        const double h = std::max(C4, dClose * 1.019);
        const double U = std::max(19.9 * MA20 - 19 * MA19, MA19);
        const double m = std::max(h, U);
        // In effect the lower of U and MA59, but not below h. With h 10, U 12 and MA59 11, m is 12
        // and p becomes 11; with MA59 13, p stays 12.
        const double p = m - MA59 < 0.001 ? m : std::max(h, MA59);
        s.Format("收盘为阳线,收盘价大于%.02f,成交量大于%s手\n", p, VolumeText(V4));
        add(s, true, p, V4);
    }

    // Of the candidate lines the first in sort order is kept; the other lines are all shown.
    // Numbers are given while writing, so they have no gaps: if B and E remain, they become 1 and
    // 2.
    const int nKeep = candidates.GetSize() > 0 ? candidates[0].m_nLine : -1;
    CString strText = "下列条件之一成立，买入\n";
    int nNumber = 0;
    for (size_t k = 0; k < lines.size(); ++k)
    {
        if (lines[k].bCandidate && static_cast<int>(k) != nKeep)
            continue;
        strText.AppendFormat("%d、%s", ++nNumber, lines[k].strText);
    }
    return strText;
}

} // namespace mlxsignal

CMLXSignal& CMLXSignal::GetInstance()
{
    static CMLXSignal signal;
    return signal;
}

void CMLXSignal::Update(const CCalcMLX& calc)
{
    // Limited to the bars the calculator holds, and a negative count becomes 0 before the cast to
    // an unsigned type.
    const size_t n = static_cast<size_t>(std::max(0, std::min(calc.m_nResult, calc.m_nCount)));
    // After a Calc that carried on the one copied last, the results before its first bar are
    // those copied already.
    const size_t from = calc.m_nPrevCalc != 0 && calc.m_nPrevCalc == m_nCopiedCalc
                            ? std::min(n, static_cast<size_t>(std::max(0, calc.m_nCalcFrom)))
                            : 0;
    // Set after from was worked out, because that compares with the serial of the previous copy.
    m_nCopiedCalc = calc.m_nCalcSerial;
    // With n 100 and from 98 just two values are copied. An array shorter than from is copied
    // whole, since resizing it would leave zeros in the gap.
    auto copy = [n, from](std::vector<double>& arr, const double* p)
    {
        if (p == nullptr)
            arr.clear();
        else if (from == 0 || arr.size() < from)
            arr.assign(p, p + n);
        else
        {
            arr.resize(n);
            std::copy(p + from, p + n, arr.begin() + static_cast<std::ptrdiff_t>(from));
        }
    };
    copy(m_arrBuy, calc.m_pBuy);
    copy(m_arrSell, calc.m_pSell);
    copy(m_arrHold, calc.m_pHold);
}

void CMLXSignal::Clear()
{
    // With serial 0 the next Update cannot count as a continuation and copies everything.
    m_nCopiedCalc = 0;
    m_arrBuy.clear();
    m_arrSell.clear();
    m_arrHold.clear();
}

CString BuildMLXSignalText(const CCalcMLX& calc, int nIndex)
{
    using namespace mlxsignal;
    const int nBegin = calc.GetRangeBegin();
    // The longest average used without a further check spans 59 bars, and this test covers it.
    // With a range begin of 0, bar 59 is the first to get a text.
    if (nIndex - nBegin < kMinBars || nIndex >= calc.m_nCount)
        return CString();
    const CMLXSignal& signal = CMLXSignal::GetInstance();
    const size_t i = static_cast<size_t>(nIndex);
    const bool bHeldFlag = calc.m_pFlag && (calc.m_pFlag[i] & 0x80) != 0;
    // The sizes are tested because the copied arrays can be shorter than the calculator's bars. A
    // mark alone is not enough: without the flag bit the buy text follows.
    if (i < signal.m_arrBuy.size() && i < signal.m_arrHold.size() &&
        (signal.m_arrBuy[i] == 1.0 || signal.m_arrHold[i] == 1.0) && bHeldFlag)
        return SellText(calc, nIndex);
    return BuyText(calc, nIndex, nBegin);
}
