// The screening condition catalogue: loading it from its signed twin (read, signature checked,
// parsed, every entry and filter turned into condition records) beside parsing the same XML
// unsigned with TinyXML alone in the same run.
// The back-test of a screening indicator: a signal test over 5,000 day bars of one goods (the
// condition compiled into its line, the indicator computed, every signal's trial measured)
// beside the engine's plain calculation of the same indicator over those bars.
// The diagnosis screening done on this side: ratings and a score range over the whole synthetic
// market's goods table, beside one pass over the same goods reading their ratings.
#include "bench/ProgramFolder.h"
#include "bench/Reference.h"
#include "chart/blocks/BarRecords.h"
#include "chart/indicators/XGIndTest.h"
#include "core/base/SignedXml.h"
#include "core/base/FileRoutines.h"
#include "screening/XGCondManager.h"
#include "core/base/ShellServices.h"
#include "platform/win/user/GuiApplication.h"
#include "platform/wqframe/ResourceManager.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "screening/controls/RangeSlider.h"
#include "screening/grid/XuanguLocalScreen.h"
#include "testkit/DoctorService.h"
#include "testkit/Market.h"
#include "ui/draw/MyMemDC.h"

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

namespace
{

// One drag step of a range slider's thumb with the repaint of its 100-bar histogram into the
// off-screen buffer, beside a plain fill of the slider's rectangle in the same buffer.
void BM_RangeSliderDragStep(benchmark::State& state)
{
    pelvar::EnsureGuiApplication();
    CResourceManager::getInstance()->SetResourcePath(PELVAR_PROGRAM_DIR "Skin/");
    CResourceManager::getInstance()->ChangeTemplate("blue");
    LoadSkinColors();
    LoadSkinFonts();
    CWnd host;
    host.CreateEx(0, nullptr, "slider bench", WS_POPUP | WS_VISIBLE, 0, 0, 480, 80, nullptr,
                  nullptr);
    CRangeSlider slider;
    slider.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 460, 58), &host, 2000);
    slider.SetHistogramMode(TRUE);
    slider.SetRange(0, 100);
    slider.SetSelection(10, 90);
    CWordArray counts;
    for (int i = 0; i < 100; ++i)
        counts.Add(static_cast<WORD>((i * 37) % 1000 + 1));
    slider.SetDistribution(1000, counts);
    const CRect rc(0, 0, 460, 58);
    CMyMemDC mem(rc, nullptr);
    CBitmap* pOld = mem.SelectObject(mem.GetBitmap());
    slider.Paint(&mem); // the geometry the drag reads
    const CPoint ptGrab = slider.m_rcLowThumb.CenterPoint();
    slider.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ptGrab.x, ptGrab.y));
    int x = ptGrab.x;
    int nStep = 1;
    benchref::RunBeside(
        state,
        [&]
        {
            x += nStep;
            if (x > 300 || x < ptGrab.x)
                nStep = -nStep;
            slider.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, ptGrab.y));
            slider.Paint(&mem);
        },
        1, [&] { mem.FillSolidRect(&rc, RGB(20, 42, 78)); }, 1);
    slider.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, ptGrab.y));
    if (!(slider.m_dLow > 0))
        state.SkipWithError("the thumb did not move");
    mem.SelectObject(pOld);
    slider.DestroyWindow();
    host.DestroyWindow();
}

} // namespace

BENCHMARK(BM_RangeSliderDragStep)->Unit(benchmark::kMicrosecond)->UseManualTime();
BENCHMARK(BM_SignalTest)->Unit(benchmark::kMicrosecond)->UseManualTime();

namespace
{

// The goods table of the synthetic market with the diagnosis figures the data server gives;
// goods it gives no grade keep none, as they do in the program.
CArray<CGoods*, CGoods*> LoadScreeningMarket()
{
    CArray<CGoods*, CGoods*> arrGoods;
    const testkit::Market market(7, 20251110);
    for (const testkit::MarketGoods& g : market.Goods())
    {
        CGoods* pGoods = GetGoodsTable()->GetGoods(g.id, TRUE);
        pGoods->Classify();
        const std::string strGrade = testkit::DoctorService::GradeOf(g.id);
        std::memset(pGoods->m_szRating, 0, sizeof(pGoods->m_szRating));
        if (!strGrade.empty())
        {
            std::memcpy(pGoods->m_szRating, strGrade.data(),
                        std::min(strGrade.size(), sizeof(pGoods->m_szRating) - 1));
            for (int i = 0; i < 6; ++i)
                pGoods->m_pdScore[i] = testkit::DoctorService::DimensionScoreOf(g.id, i);
        }
        arrGoods.Add(pGoods);
    }
    return arrGoods;
}

void BM_LocalDiagnosisScreening(benchmark::State& state)
{
    const CArray<CGoods*, CGoods*> arrGoods = LoadScreeningMarket();
    CXGCondSet set;
    set.m_cType = 3;
    for (const char* pszRating : {"A+", "A"})
    {
        CXGCondItem item;
        item.SetCateUnit("综合评级", pszRating);
        set.AddItem(item);
    }
    CXGCondItem range;
    range.SetCateUnit("公司运营", "自定义");
    range.SetValue1("5");
    range.SetValue2("10");
    set.AddItem(range);

    CGroup group;
    int nFound = 0;
    int nRated = 0;
    benchref::RunBeside(
        state,
        [&]
        {
            nFound = ScreenGoodsLocally(set, group);
            benchmark::DoNotOptimize(nFound);
        },
        1.0,
        [&]
        {
            nRated = 0;
            for (INT_PTR i = 0; i < arrGoods.GetSize(); ++i)
                nRated += arrGoods[i]->GetRatingText().IsEmpty() ? 0 : 1;
            benchmark::DoNotOptimize(nRated);
        },
        1.0);
    if (nFound == 0)
        state.SkipWithError("the screening found nothing");
    state.counters["goods"] = static_cast<double>(arrGoods.GetSize());
    state.counters["rated"] = nRated;
    state.counters["found"] = nFound;
    DestroyGoodsTable();
}

} // namespace

BENCHMARK(BM_LocalDiagnosisScreening)->Unit(benchmark::kMicrosecond)->UseManualTime();
