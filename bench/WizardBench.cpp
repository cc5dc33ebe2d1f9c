// The keyboard wizard's matching over the synthetic market's goods table, each timed beside a
// plain lead-byte-aware Find over the same texts: a full run of "6" (a long list) and of "ZG"
// (pinyin initials), and the narrowing step from "6" to "60" beside filtering the shown lines
// of "6" with Find.
#include <benchmark/benchmark.h>

#include "bench/Reference.h"
#include "core/goods/GoodsTable.h"
#include "shell/keyboard/KeyBoardData.h"
#include "testkit/Market.h"

#include <algorithm>
#include <vector>

namespace
{

// The texts a full run searches: code, trimmed name and initials of every goods of the
// markets the wizard offers.
struct WizardTexts
{
    std::vector<CString> texts;
    int nGoods = 0;
};

const WizardTexts& LoadWizardMarket()
{
    static const WizardTexts s_texts = []
    {
        WizardTexts t;
        const testkit::Market market(7, 20251110);
        for (const testkit::MarketGoods& g : market.Goods())
        {
            CGoods* pGoods = GetGoodsTable()->GetGoods(g.id, TRUE);
            std::copy_n(g.name.begin(), std::min(g.name.size(), sizeof(pGoods->m_szName)),
                        pGoods->m_szName);
            pGoods->BuildInitials();
            if (pGoods->m_cMarket > MARKET_BLOCK)
                continue;
            ++t.nGoods;
            t.texts.push_back(pGoods->GetCode());
            CString strName = pGoods->GetName();
            t.texts.push_back(strName.Trim());
            for (INT_PTR k = 0; k < pGoods->m_arrInitials.GetSize(); ++k)
                t.texts.push_back(pGoods->m_arrInitials[k]);
        }
        return t;
    }();
    return s_texts;
}

int FindInAll(const std::vector<CString>& texts, const char* pszInput)
{
    int nHits = 0;
    for (const CString& str : texts)
        nHits += str.Find(pszInput) >= 0;
    return nHits;
}

void FullRunBesideFind(benchmark::State& state, const char* pszInput)
{
    const WizardTexts& texts = LoadWizardMarket();
    CKeyBoardData data;
    benchref::RunBeside(
        state,
        [&]
        {
            data.m_strLastInput.Empty(); // never narrows
            data.Match(pszInput);
            benchmark::DoNotOptimize(data.m_arrResult.GetSize());
        },
        texts.nGoods, [&] { benchmark::DoNotOptimize(FindInAll(texts.texts, pszInput)); },
        texts.nGoods);
    state.counters["results"] = static_cast<double>(data.m_arrResult.GetSize());
}

void BM_FullRunSix(benchmark::State& state)
{
    FullRunBesideFind(state, "6");
}

void BM_FullRunZG(benchmark::State& state)
{
    FullRunBesideFind(state, "ZG");
}

// Typing "0" after "6": the results of "6" filtered; the reference filters the same lines.
void BM_NarrowSixToSixty(benchmark::State& state)
{
    LoadWizardMarket();
    CKeyBoardData six;
    six.Match("6");
    std::vector<CString> shows;
    for (INT_PTR i = 0; i < six.m_arrResult.GetSize(); ++i)
        shows.push_back(six.m_arrResult[i].strShow);
    CKeyBoardData data;
    const double nLines = static_cast<double>(shows.size());
    benchref::RunBeside(
        state,
        [&]
        {
            data.m_arrResult = six.m_arrResult;
            data.m_strLastInput = "6";
            data.Match("60");
            benchmark::DoNotOptimize(data.m_arrResult.GetSize());
        },
        nLines,
        [&]
        {
            std::vector<CString> kept = shows;
            kept.erase(std::remove_if(kept.begin(), kept.end(),
                                      [](const CString& s) { return s.Find("60") < 0; }),
                       kept.end());
            benchmark::DoNotOptimize(kept.size());
        },
        nLines);
    state.counters["results"] = static_cast<double>(data.m_arrResult.GetSize());
}

} // namespace

BENCHMARK(BM_FullRunSix)->UseManualTime();
BENCHMARK(BM_FullRunZG)->UseManualTime();
BENCHMARK(BM_NarrowSixToSixty)->UseManualTime();
