// A 25201 news list reply of 1,000 items decoded and inserted into the provider's sorted list,
// beside the bare copy of the same 1,000 items into an unsorted array in the same run: what the
// decoding and the sorted insert cost over moving the items at all.
#include "bench/Reference.h"
#include "core/news/NewsTitleData.h"
#include "platform/wqc/Buffer.h"
#include "testkit/QuoteServer.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{

constexpr int kItems = 1000;
constexpr int kGoods = 600000;

struct QuietListener : news::IUpdateNewsTitleDataListener
{
    void OnNewsTitleUpdated() override {}
};

// A reply of the items in the order the server sends them (oldest first).
std::string NewsReply()
{
    testkit::BodyWriter w;
    w.String("").I16(101).I32(kGoods).U8(1).I16(kItems).I16(kItems);
    for (int i = 0; i < kItems; ++i)
    {
        const int nDate = 20260101 + (i / 4) % 28 + (i / 112) * 100;
        w.U8(1).I16(0).I32(nDate).I32(93000 + (i % 4) * 10000);
        w.String("公司公告：关于第" + std::to_string(i) + "号事项的进展情况说明");
        w.I32(i + 1).I32(800).I32(kGoods);
    }
    return w.Data();
}

void BM_NewsListReply(benchmark::State& state)
{
    const std::string reply = NewsReply();
    QuietListener listener;
    news::CNewsTitleData_Socket provider(&listener, 101);
    provider.m_nId = kGoods;
    provider.m_nCount = kItems;
    // The reference: the decoded items copied as they are into an unsorted array.
    {
        CBuffer buffer;
        buffer.Write(reply.data(), static_cast<UINT>(reply.size()));
        provider.Parse(buffer);
    }
    std::vector<news::CNewsTitle> decoded;
    for (INT_PTR i = 0; i < provider.GetItems().GetSize(); ++i)
        decoded.push_back(provider.GetItems()[i]);
    if (decoded.size() != static_cast<size_t>(kItems))
    {
        state.SkipWithError("the reply did not decode whole");
        return;
    }
    CArray<news::CNewsTitle, const news::CNewsTitle&> copy;
    benchref::RunBeside(
        state,
        [&]
        {
            CBuffer buffer;
            buffer.Write(reply.data(), static_cast<UINT>(reply.size()));
            provider.Parse(buffer);
            benchmark::DoNotOptimize(provider.GetItems().GetSize());
        },
        kItems,
        [&]
        {
            copy.RemoveAll();
            for (const news::CNewsTitle& item : decoded)
                copy.Add(item);
            benchmark::DoNotOptimize(copy.GetSize());
        },
        kItems);
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_NewsListReply)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
