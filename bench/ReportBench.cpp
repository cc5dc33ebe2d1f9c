// The index commentary's cleaning of a 200 KB commentary (tags of both cases, comments,
// scripts, entities, tabs, full-width blanks and blank lines), beside one pass copying the same
// text.
#include "bench/Reference.h"
#include "quotes/overview/BlockIndexReport.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

// Times CBlockIndexReport::CleanHtml over one generated page against a byte-by-byte copy of it.
// The page is built on the first call and kept in a static, so the returned reference stays valid
// and later calls cost nothing. Both sides count the page's bytes as units, which makes vs_ref a
// ratio of throughputs.
const std::string& ReportCommentary()
{
    static const std::string text = []
    {
        std::string s = "<!DOCTYPE html><html><head><title>收评</title>"
                        "<style type=\"text/css\">p{margin:0}</style></head><body>\r\n";
        // The size is tested before each paragraph, so the text ends a little past 204,800 bytes
        // and never inside a tag. Round 0 has upper-case tags, blank lines and the script block;
        // round 1 has none of them.
        for (int i = 0; s.size() < 200 * 1024; ++i)
        {
            s += i % 3 == 0 ? "<P>" : "<p class=\"text\">";
            s += "　　今日两市窄幅震荡，沪深300指数收报" + std::to_string(3000 + i % 500) +
                 "点，<strong>成交额</strong>较前一交易日略有萎缩，&nbsp;权重板块表现平稳。";
            s += i % 3 == 0 ? "</P>" : "</p>";
            s += i % 4 == 0 ? "\r\n  \t \r\n\r\n" : "\r\n";
            if (i % 50 == 0)
                s += "<!-- 广告位 --><script type=\"text/javascript\">var a = 1;</script>"
                     "<div><span style=\"color:red\">风险提示</span></div><br>\r\n";
        }
        s += "</body></html>";
        return s;
    }();
    return text;
}

void BM_CleanCommentary(benchmark::State& state)
{
    const std::string& text = ReportCommentary();
    const CString strText(text.data(), static_cast<int>(text.size()));
    const double n = static_cast<double>(text.size());
    benchref::RunBeside(
        state, [&] { benchmark::DoNotOptimize(CBlockIndexReport::CleanHtml(strText)); }, n,
        [&]
        {
            std::string copy;
            // Reserving keeps reallocation out of the reference, leaving one visit per byte.
            copy.reserve(text.size());
            for (const char ch : text)
                copy.push_back(ch);
            benchmark::DoNotOptimize(copy.data());
        },
        n);
    // Counts the markup going in, not the shorter text coming out.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

} // namespace

BENCHMARK(BM_CleanCommentary)->Unit(benchmark::kMicrosecond)->UseManualTime();
