// The F10 text block's stripping of a section: the provider's advertising cut out and the text
// split into 72-byte lines that never split a GBK character, over a 200 KB section, beside
// splitting the same text at its line breaks alone.
#include "bench/Reference.h"
#include "quotes/f10/NewsBoilerplate.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

// A section of about 200 KB: the banner block first, the monthly block in the middle, the
// subscription line at the end, long lines that wrap and paragraphs between.
const std::string& Section()
{
    static const std::string text = []
    {
        int nCount = 0;
        const NewsBoilerplateMarker* pMarkers = GetNewsBoilerplateMarkers(nCount);
        std::string s = "【公司概况】\r\n";
        s += pMarkers[0].pszStart;
        s += "\r\n发送代码订阅公告提醒。\r\n";
        s += pMarkers[0].pszEnd;
        s += "\r\n";
        for (int i = 0; s.size() < 200 * 1024; ++i)
        {
            s += "报告期内公司实现营业收入" + std::to_string(i) +
                 "亿元，同比增长，归属于上市公司股东的净利润稳步提高，研发投入占营业收入的比例保持"
                 "稳定。";
            s += i % 5 == 0 ? "\r\n\r\n" : "\r\n";
            if (i == 1000)
            {
                s += pMarkers[1].pszStart;
                s += "：每日简报。\r\n";
                s += pMarkers[1].pszEnd;
                s += "\r\n";
            }
            if (i % 7 == 0)
                s += "每股收益\t0.52\t每股净资产\t4.81\r\n";
        }
        s += pMarkers[2].pszStart;
        s += "发送订阅至服务号。\r\n";
        return s;
    }();
    return text;
}

void BM_StripSection(benchmark::State& state)
{
    const std::string& text = Section();
    const double n = static_cast<double>(text.size());
    benchref::RunBeside(
        state,
        [&]
        {
            CStringArray lines;
            benchmark::DoNotOptimize(
                StripNewsBoilerplate(text.data(), static_cast<int>(text.size()), 72, lines));
            benchmark::DoNotOptimize(lines.GetSize());
        },
        n,
        [&]
        {
            CStringArray lines;
            size_t from = 0;
            while (from < text.size())
            {
                size_t end = text.find_first_of("\r\n", from);
                if (end == std::string::npos)
                    end = text.size();
                if (end > from)
                    lines.Add(CString(text.data() + from, static_cast<int>(end - from)));
                from = text.find_first_not_of("\r\n", end);
                if (from == std::string::npos)
                    break;
            }
            benchmark::DoNotOptimize(lines.GetSize());
        },
        n);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

} // namespace

BENCHMARK(BM_StripSection)->Unit(benchmark::kMicrosecond)->UseManualTime();
