/*
 * Prepares an indicator for a pane and divides the chart's height among panes. Each pane gets its
 * own copy of a library indicator, so compiling it or changing its line styles leaves the
 * library's entry as it was.
 */
#include "chart/blocks/PaneBuild.h"

#include "chart/indicators/IndColorThickManager.h"
#include "chart/indicators/QNIndClass.h"

namespace panebuild
{

std::unique_ptr<CQNInd> CopyLibraryIndicator(const CString& strName)
{
    CQNIndClass& library = CQNIndClass::GetInstance();
    const int i = library.FindInd(strName);
    if (i < 0)
        return nullptr;
    return std::make_unique<CQNInd>(library.m_arrInd[i]);
}

void CompileIndicator(CQNIndBase& ind)
{
    CString strError;
    int nPos = 0;
    int nLen = 0;
    // The texts are copied: parsing may rewrite the members they come from.
    const CString strParam = ind.m_strParam;
    const CString strAxe = ind.m_strAxe;
    const CString strExp = ind.m_strExp;
    // The error text and position are only there because the calls take them; they are dropped,
    // and a failure in one text does not stop the next.
    ind.Str2Param(strParam, strError, nPos, nLen);
    ind.Str2Axe(strAxe, strError, nPos, nLen);
    ind.Str2Exp(strExp, strError, nPos, nLen);
}

bool ApplyStoredLines(CQNIndBase& ind)
{
    CIndColorThick record;
    if (!CIndColorThickManager::GetInstance().GetIndColors(ind.m_strName, record))
        return false;
    record.ApplyTo(ind);
    return true;
}

std::vector<Band> CutBands(int nTop, int nBottom, const std::vector<int>& weights)
{
    // Rows 0 to 100 with weights 1, 1, 1 give 0-33, 33-66 and 66-100: the last band takes the row
    // lost to rounding. Bands touch, since each starts where the one before ended.
    int nSum = 0;
    for (int nWeight : weights)
        nSum += nWeight;
    const int nHeight = nBottom - nTop;
    std::vector<Band> bands;
    bands.reserve(weights.size());
    int nNext = nTop;
    for (size_t i = 0; i < weights.size(); ++i)
    {
        Band band;
        band.nTop = nNext;
        // Also keeps the division below from dividing by 0.
        if (nSum == 0)
        {
            band.nTop = nTop;
            band.nBottom = nBottom;
        }
        else if (i + 1 == weights.size())
            band.nBottom = nBottom;
        else
            band.nBottom = band.nTop + nHeight * weights[i] / nSum;
        nNext = band.nBottom;
        bands.push_back(band);
    }
    return bands;
}

} // namespace panebuild
