// The screening condition catalogue: loading it from its signed twin (read, signature checked,
// parsed, every entry and filter turned into condition records) beside parsing the same XML
// unsigned with TinyXML alone in the same run.
// The back-test of a screening indicator: a signal test over 5,000 day bars of one goods (the
// condition compiled into its line, the indicator computed, every signal's trial measured)
// beside the engine's plain calculation of the same indicator over those bars.
#include "bench/ProgramFolder.h"
#include "bench/Reference.h"
#include "chart/blocks/BarRecords.h"
#include "chart/indicators/XGIndTest.h"
#include "core/base/SignedXml.h"
#include "core/base/FileRoutines.h"
#include "screening/XGCondManager.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

namespace
{

void BM_LoadConditionCatalogue(benchmark::State& state)
{
    std::ifstream in(PELVAR_XUANGU_CONFIG, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    benchsupport::ProgramFolder folder("screening", {"XuanguXML"});
    const CString signedText = SignXdatText(CString(text.str().c_str()));
    WriteWholeFile(folder.File("XuanguXML/XuanguConfig.xdat").c_str(), signedText);
    const std::string plain = folder.File("XuanguXML/Plain.xml");
    WriteWholeFile(plain.c_str(), CString(text.str().c_str()));
    const CString strFolder = folder.File("").c_str();

    CXGCondManager manager;
    int nEntries = 0;
    benchref::RunBeside(
        state,
        [&]
        {
            manager.Load(strFolder);
            nEntries = manager.GetCount();
            benchmark::DoNotOptimize(nEntries);
        },
        1.0,
        [&]
        {
            TiXmlDocument document;
            document.LoadFile(plain.c_str());
            benchmark::DoNotOptimize(document.RootElement());
        },
        1.0);
    if (nEntries == 0)
        state.SkipWithError("the catalogue did not load");
    state.counters["entries"] = nEntries;
}

constexpr int kTestBars = 5000;

// Day bars wandering around 10 in waves, so that the lines cross a few hundred times.
std::vector<unsigned char> WaveBars(int n)
{
    std::vector<unsigned char> bars(static_cast<size_t>(n) * sizeof(DayBar));
    for (int i = 0; i < n; ++i)
    {
        DayBar bar{};
        bar.dwTime = static_cast<uint32_t>(20000101 + i);
        bar.dClose = 10 + 2 * std::sin(i * 0.11) + 0.5 * std::sin(i * 0.7);
        bar.dOpen = bar.dClose - 0.1 * std::cos(i * 0.3);
        bar.dHigh = std::max(bar.dOpen, bar.dClose) + 0.2;
        bar.dLow = std::min(bar.dOpen, bar.dClose) - 0.2;
        bar.dVolume = 1000 + 100 * (i % 17);
        chartbars::WriteDayBar(bars.data(), i, bar);
    }
    return bars;
}

CQNInd KdjIndicator()
{
    CQNInd ind;
    ind.m_strName = "KDJ";
    ind.m_strExp = "KDJ";
    ind.m_strParam = "N,2,100,9";
    ind.m_strFormula = "RSV:=(C-LLV(L,N))/(HHV(H,N)-LLV(L,N))*100;K:SMA(RSV,3,1);D:SMA(K,3,1);";
    return ind;
}

void BM_SignalTest(benchmark::State& state)
{
    const std::vector<unsigned char> bars = WaveBars(kTestBars);
    CXG_IndTest test;
    test.m_Ind = KdjIndicator();
    test.m_Cond.m_strLine = "K";
    test.m_Cond.m_nOper = 4;
    test.m_Cond.m_strValue1 = "D";

    CQNInd plain = KdjIndicator();
    CString strError;
    int nPos = 0;
    int nLen = 0;
    plain.m_nDataType = 4;
    plain.m_nPeriod = 1;
    plain.Str2Param(plain.m_strParam, strError, nPos, nLen);
    plain.Str2Exp(plain.m_strExp, strError, nPos, nLen);
    size_t nResults = 0;
    benchref::RunBeside(
        state,
        [&]
        {
            test.RunTest(bars.data(), 0, kTestBars, 4, 1, 1, 20);
            nResults = test.m_arrResult.size();
            benchmark::DoNotOptimize(nResults);
        },
        1.0,
        [&]
        {
            plain.SetBars(const_cast<unsigned char*>(bars.data()), kTestBars, 0, kTestBars);
            plain.Alloc(kTestBars);
            plain.Change();
            plain.Calc(0, kTestBars);
            benchmark::DoNotOptimize(plain.m_aExp[1].m_pData);
        },
        1.0);
    if (nResults == 0)
        state.SkipWithError("the signal test found no signals");
    state.counters["trials"] = static_cast<double>(nResults);
}

} // namespace

BENCHMARK(BM_LoadConditionCatalogue)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_SignalTest)->Unit(benchmark::kMicrosecond)->UseManualTime();
