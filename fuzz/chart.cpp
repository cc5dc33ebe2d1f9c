// A K-line chart's panes as the chart builds them from its layout file ("L2Data\Charts.dat" and
// its kin): each pane's indicator copied out of the program's shipped indicator library by the
// name the file gives, compiled, given the user's stored line colours (the main chart only)
// and the file's, computed over day bars; the chart's height cut into the panes' bands by
// their weights; and each pane's value axis laid out in its band, with the file's scale type
// on the price pane, its grid steps found and every value mapped to a row.
//
// Input: options (bit 0: the main chart, whose stored colours apply; bits 1-2: the bars' price
// level), the chart's height (u16), then the layout file.
#include "chart/blocks/ChartLayoutFile.h"
#include "chart/blocks/PaneBuild.h"
#include "chart/indicators/IndColorThickManager.h"
#include "chart/indicators/QNIndClass.h"
#include "chart/pane/Axe.h"
#include "fuzz/FuzzSupport.h"
#include "platform/tavix/BarRecord.h"
#include "tools/indgen/IndGen.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr int kChartBars = 60;
constexpr int kChartTop = 20;
constexpr int kChartWidth = 640;

// The library the program ships, made once from its indicator sources (data/indicators) as the
// build makes "Dat\Sys2.daf" of them (the set's check against the catalogue is left out: this
// build's literals are UTF-8, the codes GBK); one stored colour record, as a user who recoloured
// MACD's lines leaves.
void EnsureChartLibrary()
{
    static const bool ready = []
    {
        CQNIndClass& library = CQNIndClass::GetInstance();
        const std::filesystem::path folder(PELVAR_SOURCE_DIR "/data/indicators");
        for (const auto& entry : std::filesystem::directory_iterator(folder))
        {
            if (entry.path().extension() != ".ind")
                continue;
            std::ifstream file(entry.path(), std::ios::binary);
            const std::string text((std::istreambuf_iterator<char>(file)),
                                   std::istreambuf_iterator<char>());
            indgen::Source source;
            std::string error;
            if (!indgen::ParseSource(entry.path().string(), text, source, error))
            {
                std::fprintf(stderr, "fuzz_chart: %s\n", error.c_str());
                __builtin_trap(); // a shipped source the build would refuse
            }
            CQNInd ind;
            ind.m_strName = source.code.c_str();
            ind.m_Group = CQNIndGroup(static_cast<short>(source.group), source.groupName.c_str());
            ind.m_strExp = source.exp.c_str();
            std::string params;
            for (const std::string& param : source.params)
                params += (params.empty() ? "" : ";") + param;
            ind.m_strParam = params.c_str();
            ind.m_strAxe = source.axis.c_str();
            ind.m_strFormula = source.formula.c_str();
            ind.m_bMainChart = source.mainChart;
            ind.m_bPrecis = source.precision;
            ind.m_nType = static_cast<BYTE>(source.type);
            ind.SetIndID(1, "");
            library.m_arrInd.Add(ind);
        }
        if (library.FindInd("MA") < 0 || library.FindInd("MACD") < 0)
            __builtin_trap(); // the target would fuzz nothing
        CIndColorThick stored;
        stored.m_strName = "MACD";
        for (COLORREF clr : {RGB(255, 0, 0), RGB(0, 128, 255), RGB(200, 200, 0)})
        {
            CColorThick line;
            line.m_bColor = 1;
            line.m_bThick = 1;
            line.m_crColor = clr;
            line.m_nThick = 2;
            stored.m_arrEntry.push_back(line);
        }
        CIndColorThickManager::GetInstance().SetIndColors(0, stored);
        return true;
    }();
    (void)ready;
}

// Day bars around a price level: a cent's share, a ten-yuan share or a ten-million index.
const std::vector<unsigned char>& ChartBars(int nLevel)
{
    static const double kLevels[] = {10.0, 0.01, 1.0e7, 0.0001};
    static std::vector<unsigned char> bars[4];
    std::vector<unsigned char>& buf = bars[nLevel & 3];
    if (buf.empty())
    {
        buf.assign(static_cast<size_t>(kChartBars) * tavix::kDayBarSize, 0);
        const double level = kLevels[nLevel & 3];
        for (int i = 0; i < kChartBars; ++i)
        {
            unsigned char* r = buf.data() + static_cast<size_t>(i) * tavix::kDayBarSize;
            const uint32_t time = 20240101 + static_cast<uint32_t>(i);
            const double close = level * (1 + (i % 9) * 0.03), open = close * 0.99,
                         high = close * 1.02, low = open * 0.98, volume = 1000 + 37 * i,
                         amount = volume * close;
            tavix::WriteDayBar(r, time, open, high, low, close, amount, volume);
        }
    }
    return buf;
}

double BarField(const std::vector<unsigned char>& bars, int i, size_t nOffset)
{
    double v = 0;
    std::memcpy(&v, bars.data() + static_cast<size_t>(i) * tavix::kDayBarSize + nOffset, 8);
    return v;
}

// The bands must cover the chart from its top to its bottom, in order, without a gap.
void CheckBands(const std::vector<panebuild::Band>& bands, int nTop, int nBottom, size_t nPanes)
{
    if (bands.size() != nPanes)
        __builtin_trap();
    if (bands.empty())
        return;
    if (bands.front().nTop != nTop || bands.back().nBottom != nBottom)
        __builtin_trap();
    for (size_t i = 0; i < bands.size(); ++i)
    {
        if (bands[i].nBottom < bands[i].nTop)
            __builtin_trap(); // a pane of negative height
        if (i > 0 && bands[i].nTop != bands[i - 1].nBottom)
            __builtin_trap();
    }
}

// The pane's axis over its band: rows stay in the plot and keep the values' order.
void CheckAxis(CAxeY& axis, std::vector<double> values)
{
    axis.CalcGridStep();
    if (!std::isfinite(axis.m_dGridStep) || !std::isfinite(axis.m_dLabelStep))
        __builtin_trap();
    values.erase(
        std::remove_if(values.begin(), values.end(), [](double v) { return !std::isfinite(v); }),
        values.end());
    std::sort(values.begin(), values.end());
    const int nTop = axis.m_rcPlot.top;
    const int nLast = std::max(nTop, axis.m_rcPlot.bottom - 1);
    int nPrevious = nLast;
    for (double v : values)
    {
        const int nRow = axis.ValueToPixel(v, TRUE);
        if (nRow < nTop || nRow > nLast)
            __builtin_trap();
        // A higher value never sits lower on an axis that is not reversed.
        if (nRow > nPrevious)
            __builtin_trap();
        nPrevious = nRow;
        (void)axis.PixelToValue(nRow);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    fuzz::EnsureProgramFolder();
    EnsureChartLibrary();
    fuzz::Input in(pData, nSize);
    const uint8_t options = in.Byte();
    const bool bMainChart = (options & 1) != 0;
    const int nHeight = in.Byte() | (in.Byte() << 8);
    const std::string path = fuzz::WriteProgramFile("L2Data/Charts.dat", in.Rest(), in.RestSize());
    std::string bytes;
    if (!chartlayout::ReadFileBytes(path.c_str(), bytes))
        return 0;
    chartlayout::LayoutRecord record;
    if (chartlayout::Parse(bytes.data(), bytes.size(), record) != chartlayout::ParseResult::Read)
        return 0; // the chart builds its default layout: nothing of the file is used
    const std::vector<unsigned char>& bars = ChartBars(options >> 1);
    // the engine only reads the bars
    void* pBars = const_cast<unsigned char*>(bars.data());

    std::vector<int> weights;
    std::vector<std::unique_ptr<CQNInd>> indicators;
    for (const chartlayout::PaneRecord& pane : record.panes)
    {
        weights.push_back(pane.nWeight);
        std::unique_ptr<CQNInd> pInd = panebuild::CopyLibraryIndicator(pane.strName);
        if (pInd)
        {
            if (pInd->m_strName != pane.strName)
                __builtin_trap(); // another indicator than the one named
            pInd->m_nDataType = 4;
            pInd->m_nPeriod = 1;
            panebuild::CompileIndicator(*pInd);
            if (bMainChart)
                panebuild::ApplyStoredLines(*pInd);
            if (!pane.lines.empty())
            {
                CIndColorThick lines;
                lines.m_arrEntry = pane.lines;
                lines.ApplyTo(*pInd);
            }
            pInd->Alloc(kChartBars);
            pInd->SetBars(pBars, kChartBars, 0, kChartBars);
            pInd->Calc(0, kChartBars);
        }
        indicators.push_back(std::move(pInd));
    }

    const int nBottom = kChartTop + nHeight;
    const std::vector<panebuild::Band> bands = panebuild::CutBands(kChartTop, nBottom, weights);
    CheckBands(bands, kChartTop, nBottom, record.panes.size());

    for (size_t k = 0; k < bands.size(); ++k)
    {
        const bool bPrice = k == 0;
        CAxeY axis(bPrice ? TRUE : FALSE, FALSE);
        if (bPrice)
            axis.m_nType = record.nScaleType;
        axis.m_nDecimals = bPrice ? 2 : -1;
        axis.SetRect(CRect(0, bands[k].nTop, kChartWidth, bands[k].nBottom));
        std::vector<double> values;
        double dMax = -HUGE_VAL, dMin = HUGE_VAL;
        if (bPrice)
            for (int i = 0; i < kChartBars; ++i)
            {
                values.push_back(BarField(bars, i, 16));
                values.push_back(BarField(bars, i, 24));
            }
        if (const CQNInd* pInd = indicators[k].get())
        {
            for (INT_PTR n = 0; n < pInd->m_aExp.GetSize(); ++n)
            {
                const CQNExp& line = pInd->m_aExp[n];
                if (line.m_nDrawType <= 0 || !line.HasData())
                    continue;
                int nFlag = 0;
                line.GetMaxMin(0, kChartBars, dMax, dMin, nFlag);
                for (int i = std::max(0, line.m_nFirst); i < kChartBars; ++i)
                    if (line.IsValid(i))
                        values.push_back(line.GetValue(i));
            }
        }
        for (double v : values)
        {
            dMax = std::max(dMax, v);
            dMin = std::min(dMin, v);
        }
        if (!values.empty())
        {
            axis.m_dMax = dMax;
            axis.m_dMin = dMin;
        }
        axis.m_dPercentBase = BarField(bars, 0, 32);
        axis.m_dRefValue = BarField(bars, kChartBars - 1, 32);
        CheckAxis(axis, values);
    }
    return 0;
}
