// The second-stock picker's reading of a rating document that lists 500 related stocks into its
// proposals (the JSON parse, the walk down to the list and the six proposals taken), beside
// parsing the same document alone.
#include "bench/Reference.h"
#include "core/text/JsonRoutines.h"
#include "quotes/compare/CompareWnd.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace
{

// The page's own stock and the one already compared come first and again further on, so the
// picker has to pass over them before it has its six.
const CString& Document()
{
    static const CString text = []
    {
        std::string data;
        for (int i = 0; i < 500; ++i)
        {
            const int code = i < 4 ? (i % 2 == 0 ? 600000 : 1) : (i % 2 == 0 ? 600000 + i : i);
            char item[96];
            std::snprintf(item, sizeof(item), "%s{\"Code\":\"%06d\",\"NAME\":\"相关股票%d\"}",
                          data.empty() ? "" : ",", code, i);
            data += item;
        }
        const std::string doc =
            "{\"root\":[{\"grade\":\"B+\",\"GoodStock\":[{\"data\":[" + data + "]}]}]}";
        return CString(doc.c_str());
    }();
    return text;
}

void BM_RelatedStocksIntoProposals(benchmark::State& state)
{
    const CString& text = Document();
    CCompareWnd picker;
    picker.m_dwPrimaryGoodsID = 600000;
    picker.m_dwSecondGoodsID = 1000001;
    const double n = static_cast<double>(text.GetLength());
    benchref::RunBeside(
        state,
        [&]
        {
            picker.ParseAnswer(text);
            benchmark::DoNotOptimize(picker.GetProposals().size());
        },
        n,
        [&]
        {
            Json::Value document;
            benchmark::DoNotOptimize(ParseJson(text, document));
            benchmark::DoNotOptimize(document.size());
        },
        n);
    if (picker.GetProposals().size() != 6)
        state.SkipWithError("the picker did not take six proposals");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.GetLength());
}

} // namespace

BENCHMARK(BM_RelatedStocksIntoProposals)->Unit(benchmark::kMicrosecond)->UseManualTime();
