// A 25201 news list reply of 1,000 items decoded and inserted into the provider's sorted list,
// beside the bare copy of the same 1,000 items into an unsorted array in the same run: what the
// decoding and the sorted insert cost over moving the items at all.
//
// A cached body of 200 KB opened by a body provider (the path made, the file found and read
// into the body), beside reading the same file into memory: the cost of the cache path that
// the user waits on when an article opens.
//
// A body of 200 KB cleaned (paragraphs, entities, the clean-up's expressions, the sanitiser) and
// filled into the article template, beside a plain copy of the same bytes: what showing an
// article costs over moving its text at all.
//
// A news list block of 84 items, tall enough to show every row, painted whole (head, dates,
// titles, read colours) beside filling the block's rectangle on the same bitmap: what the
// list's text costs over touching its pixels once.
#include "bench/ProgramFolder.h"
#include "bench/Reference.h"
#include "core/base/ShellServices.h"
#include "core/news/NewsContent.h"
#include "core/news/NewsTitleData.h"
#include "news/BlockNewsTitle.h"
#include "news/NewsHtml.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/wqframe/DibMgr.h"
#include "platform/wqframe/ResourceManager.h"
#include "platform/wqc/Buffer.h"
#include "testkit/QuoteServer.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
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

constexpr int kCachedBodyBytes = 200 * 1024;

void BM_NewsCachedBody(benchmark::State& state)
{
    benchsupport::ProgramFolder folder("newsbody", {"NewsContentCache"});
    news::CNewsTitle item;
    item.m_nType = 706;
    item.m_strId = "n1";
    item.m_strTitle = "收评：沪指收涨 成交额较昨日放大";
    item.m_strDateTime = "2026-12-16 15:05:00";
    std::string body;
    while (body.size() < static_cast<size_t>(kCachedBodyBytes))
        body += "<p>今日两市主要指数窄幅震荡，成交额较上一交易日略有放大。</p>";
    body.resize(kCachedBodyBytes);
    std::unique_ptr<news::CNewsContentData> writer(news::CreateNewsContentData(706, nullptr));
    writer->SetTitle(item);
    writer->m_content.m_strContent = CString(body.data(), static_cast<int>(body.size()));
    if (!writer->SaveCache())
    {
        state.SkipWithError("the body was not cached");
        return;
    }
    const std::string native =
        folder.File("NewsContentCache") + "/706/" + std::string(item.GetKey()) + ".dat";
    std::unique_ptr<news::CNewsContentData> reader(news::CreateNewsContentData(706, nullptr));
    reader->SetTitle(item);
    news::CNewsContent content;
    benchref::RunBeside(
        state,
        [&]
        {
            if (!reader->LoadCache())
                state.SkipWithError("the cached body did not open");
            reader->GetContent(content);
            benchmark::DoNotOptimize(content.m_strContent.GetLength());
        },
        kCachedBodyBytes,
        [&]
        {
            // The file read whole in one call, as the cache path does.
            std::ifstream in(native, std::ios::binary | std::ios::ate);
            std::string bytes(static_cast<size_t>(in.tellg()), '\0');
            in.seekg(0);
            in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            benchmark::DoNotOptimize(bytes.data());
        },
        kCachedBodyBytes);
    state.SetBytesProcessed(state.iterations() * kCachedBodyBytes);
}
BENCHMARK(BM_NewsCachedBody)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_NewsCleanAndFill(benchmark::State& state)
{
    std::string body;
    for (int i = 0; body.size() < static_cast<size_t>(kCachedBodyBytes); ++i)
        body += i % 7 == 3
                    ? "<!-- 编辑：某某 --><span class=\"s\">[图]</span>\r\n\r\n"
                    : "今日两市主要指数窄幅震荡，成交额&amp;较上一交易日<b>略有放大</b>。\r\n";
    body.resize(kCachedBodyBytes);
    const CString strBody(body.data(), static_cast<int>(body.size()));
    const CString strTemplate =
        "<h1>新闻标题</h1><div class=\"d\">日期</div><div class=\"c\">下载中</div>"
        "<div class=\"nav\"><a href=\"#上一篇\">上一篇</a><a href=\"#下一篇\">下一篇</a></div>";
    CString strPage;
    std::string copy;
    benchref::RunBeside(
        state,
        [&]
        {
            strPage = news::FillNewsTemplate(strTemplate, "证券时报", "收评：沪指收涨",
                                             "2026-12-16 15:05", news::CleanNewsBody(strBody));
            benchmark::DoNotOptimize(strPage.GetLength());
        },
        kCachedBodyBytes,
        [&]
        {
            copy.assign(body.data(), body.size());
            benchmark::DoNotOptimize(copy.data());
        },
        kCachedBodyBytes);
    state.SetBytesProcessed(state.iterations() * kCachedBodyBytes);
}
BENCHMARK(BM_NewsCleanAndFill)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_NewsListPaint(benchmark::State& state)
{
    pelvar::EnsureGuiApplication();
    CResourceManager::getInstance()->SetResourcePath(PELVAR_PROGRAM_DIR "Skin/");
    CResourceManager::getInstance()->ChangeTemplate("blue");
    LoadSkinColors();
    LoadSkinFonts();
    const int nItems = CBlockNewsTitle::kItemLimit;
    constexpr int kWidth = 600;
    constexpr int kLine = 20;
    const int nHeight = 30 + nItems * kLine;
    CSortArray<news::CNewsTitle> items(0);
    for (int i = 0; i < nItems; ++i)
    {
        news::CNewsTitle item;
        item.m_nType = 801;
        item.m_nNewsId = static_cast<UINT>(5000 + i);
        item.m_nSeq = i + 1;
        item.m_strTitle.Format("沪指震荡收涨 两市成交额较上一交易日放大 第%d条", i);
        item.m_strDateTime.Format("2026-12-%02d 14:%02d:00", 1 + i % 16, i % 60);
        item.m_bRead = i % 3 == 0 ? 1 : 0;
        items.Add(item);
    }
    {
        CPage page;
        page.CreateEx(0, nullptr, "bench", WS_POPUP | WS_VISIBLE, 0, 0, kWidth, nHeight, nullptr,
                      nullptr);
        CBlockNewsTitle block(&page, nullptr);
        block.SetParamers({{"news_type", "801"},
                           {"show_head", "true"},
                           {"head_title", "要闻"},
                           {"show_scroll", "true"},
                           {"show_date", "true"},
                           {"line_height", "20"}});
        block.CreateBlock(&page, 100);
        block.SetVisible(TRUE);
        block.SetRect(CRect(0, 0, kWidth, nHeight));
        block.SetTitles(items);
        if (block.GetCount() != nItems || block.GetEndRow() - block.GetTopRow() + 1 < nItems)
            state.SkipWithError("the block does not show every item");
        CDibMgr bitmap;
        bitmap.Create(static_cast<HDC>(nullptr), kWidth, nHeight);
        CDC* pDC = CDC::FromHandle(bitmap.GetSafeHdc());
        const CRect rc(0, 0, kWidth, nHeight);
        benchref::RunBeside(
            state, [&] { block.Draw(pDC); }, 1, [&] { pDC->FillSolidRect(&rc, RGB(8, 16, 32)); },
            1);
        state.SetItemsProcessed(state.iterations() * nItems);
        block.DestroyWindow();
        page.DestroyWindow();
    }
}
BENCHMARK(BM_NewsListPaint)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
