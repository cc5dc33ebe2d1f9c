// The engine's fast paths against its plain one, over every shipped indicator (the sources of
// data/indicators): pointwise operations fused into trees and prices read through the owner's
// log must give the same values, to the bit, as one register per operation and prices read by
// each indicator, computed whole and after edits.
#include "platform/tavix/BarLog.h"
#include "platform/tavix/Evaluator.h"
#include "platform/tavix/QNIndBase.h"
#include "platform/win/base/TextCodec.h"
#include "tests/platform/tavix/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

using namespace tavixtest;

namespace plainpathtest
{

struct Source
{
    std::string code, params, exp, formula; // GBK
};

// The parts of an indicator source the engine needs (docs/indicator-sources.md).
Source ReadSource(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Source s;
    std::string line, section;
    std::istringstream lines(text.str());
    while (std::getline(lines, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t colon = line.find(':');
        std::string key = colon == std::string::npos ? "" : line.substr(0, colon);
        bool header = !key.empty() &&
                      key.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos;
        if (header)
        {
            section = key;
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            if (key == "code")
                s.code = value;
            else if (key == "param")
                s.params += (s.params.empty() ? "" : ";") + value;
            else if (key == "exp")
                s.exp = pelvar::Utf8ToGbk(value);
            continue;
        }
        if (section == "formula")
            s.formula += pelvar::Utf8ToGbk(line) + "\n";
    }
    return s;
}

// Bars with a gap of missing data at the start, bars that close at their open (divisions by
// zero), and flat runs.
std::vector<Bar> MakeBars(std::mt19937& rng, int n)
{
    std::vector<Bar> bars;
    double price = 25;
    for (int i = 0; i < n; ++i)
    {
        Bar b;
        b.time = 20100104 + static_cast<uint32_t>(i);
        b.open = price;
        if (rng() % 7 != 0)
            price = std::max(1.0, price * (1 + (static_cast<int>(rng() % 61) - 30) * 1e-3));
        b.close = rng() % 9 == 0 ? b.open : price;
        b.high = std::max(b.open, b.close) * (1 + static_cast<double>(rng() % 20) * 1e-3);
        b.low = std::min(b.open, b.close) * (1 - static_cast<double>(rng() % 20) * 1e-3);
        b.volume = 1000 + static_cast<double>(rng() % 9000);
        b.amount = b.volume * b.close;
        bars.push_back(b);
    }
    return bars;
}

bool Prepare(CQNIndBase& ind, const Source& s)
{
    ind.m_strName = s.code.c_str();
    ind.m_strFormula = s.formula.c_str();
    CString err;
    int pos = 0, len = 0;
    return ind.Str2Param(s.params.c_str(), err, pos, len) &&
           ind.Str2Exp(s.exp.c_str(), err, pos, len);
}

void ExpectSameLines(const CQNIndBase& plain, const CQNIndBase& fast, int end,
                     const std::string& what)
{
    ASSERT_EQ(plain.m_aExp.GetSize(), fast.m_aExp.GetSize()) << what;
    auto same = [&](const CQNExp& a, const CQNExp& b, const std::string& line)
    {
        ASSERT_EQ(a.m_nFirst, b.m_nFirst) << line;
        ASSERT_EQ(a.m_nLast, b.m_nLast) << line;
        for (int i = 0; i < end; ++i)
        {
            ASSERT_EQ(a.IsValid(i), b.IsValid(i)) << line << " bar " << i;
            double x = a.GetValue(i), y = b.GetValue(i);
            ASSERT_EQ(0, std::memcmp(&x, &y, sizeof x))
                << line << " bar " << i << ": plain " << x << " fast " << y;
        }
    };
    for (INT_PTR k = 0; k < plain.m_aExp.GetSize(); ++k)
        same(plain.m_aExp[k], fast.m_aExp[k], what + " line " + std::to_string(k));
    ASSERT_EQ(plain.m_aArg.GetSize(), fast.m_aArg.GetSize()) << what;
    for (INT_PTR k = 0; k < plain.m_aArg.GetSize(); ++k)
        same(plain.m_aArg[k], fast.m_aArg[k], what + " argument " + std::to_string(k));
}

TEST(PlainPath, ShippedIndicatorsGiveTheSameBitsFusedAndLogged)
{
    const std::filesystem::path dir = PELVAR_IND_SOURCE_DIR;
    std::mt19937 rng(2024);
    int compiled = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
    {
        if (entry.path().extension() != ".ind")
            continue;
        const Source src = ReadSource(entry.path());
        const std::string what = entry.path().filename().string();
        constexpr int kBars = 420, kFirst = 5;
        std::vector<Bar> bars = MakeBars(rng, kBars);
        auto records = DayRecords(bars, 20);

        tavix::SetFusion(false);
        CQNIndBase plain;
        bool plainOk = Prepare(plain, src);
        tavix::SetFusion(true);
        CQNIndBase fast;
        ASSERT_EQ(plainOk, Prepare(fast, src)) << what;
        if (!plainOk)
            continue; // refers to what this engine alone cannot reach
        ++compiled;
        auto log = std::make_shared<tavix::BarLog>();
        fast.SetBarLog(log);
        for (CQNIndBase* ind : {&plain, &fast})
        {
            ind->m_nDataType = 4;
            ind->m_nPeriod = 1;
            ind->Alloc(kBars + 20);
        }
        auto compute = [&](int end)
        {
            tavix::SetFusion(false);
            plain.Change(); // the plain path computed whole every time
            plain.SetBars(records.data(), kBars + 20, kFirst, end);
            plain.Calc(0, end);
            tavix::SetFusion(true);
            fast.SetBars(records.data(), kBars + 20, kFirst, end);
            fast.Calc(0, end);
        };
        int end = kBars - 30;
        compute(end);
        ExpectSameLines(plain, fast, end, what + " whole");
        if (::testing::Test::HasFatalFailure())
            return;
        // live steps: appended bars, a moved last bar, an older edit, a removal
        for (int step = 0; step < 12; ++step)
        {
            int from;
            switch (step % 4)
            {
            case 0:
                from = end++;
                break;
            case 1:
                from = end - 1;
                bars[static_cast<size_t>(from)].close *= 1.004;
                break;
            case 2:
                from = kFirst + static_cast<int>(rng() % static_cast<unsigned>(end - kFirst));
                bars[static_cast<size_t>(from)].close = bars[static_cast<size_t>(from)].open;
                break;
            default:
                from = --end;
                break;
            }
            Bar& b = bars[static_cast<size_t>(from)];
            b.high = std::max(b.high, b.close);
            b.low = std::min(b.low, b.close);
            std::memcpy(records.data(), DayRecords(bars, 20).data(), records.size());
            log->Changed(from);
            compute(end);
            ExpectSameLines(plain, fast, end, what + " step " + std::to_string(step));
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
    tavix::SetFusion(true);
    EXPECT_GT(compiled, 50); // the set was found and read
}

// Recursions paired in one loop (two that do not read each other share a vector register),
// over values with gaps at every offset of their four-bar blocks (a close at its open divides
// by zero): the same bits as each recursion computed alone, whole and after edits.
TEST(PlainPath, PairedRecursionsOverGapsGiveTheSameBits)
{
    const char* const formulas[] = {
        "Q:=C/(C-O);A:EMA(Q,5);B:EMA(C,7);",
        "Q:=C/(C-O);A:EMA(C,9);B:SMA(Q,6,2);",
        "Q:=C/(C-O);R:=O/(C-O);A:SMA(Q,6,1);B:SMA(R,3,2);",
        "Q:=C/(C-O);A:DMA(Q,0.3);B:EMA(Q,26);",
        "Q:=C/(C-O);K:SMA(Q,3,1);D:SMA(K,3,1);J:3*K-2*D;",
        "DIF:EMA(C,12)-EMA(C/(C-O),26);DEA:EMA(DIF,9);",
    };
    std::mt19937 rng(56);
    for (const char* formula : formulas)
    {
        const std::string what = formula;
        constexpr int kBars = 300, kFirst = 3;
        std::vector<Bar> bars = MakeBars(rng, kBars);
        auto records = DayRecords(bars, 4);
        Source src;
        src.code = "PAIR";
        src.formula = formula;
        tavix::SetFusion(false);
        CQNIndBase plain;
        ASSERT_TRUE(Prepare(plain, src)) << what;
        tavix::SetFusion(true);
        CQNIndBase fast;
        ASSERT_TRUE(Prepare(fast, src)) << what;
        for (CQNIndBase* ind : {&plain, &fast})
        {
            ind->m_nDataType = 4;
            ind->m_nPeriod = 1;
            ind->Alloc(kBars + 4);
        }
        auto compute = [&](int end, int changed)
        {
            tavix::SetFusion(false);
            plain.Change();
            plain.SetBars(records.data(), kBars + 4, kFirst, end);
            plain.Calc(0, end);
            tavix::SetFusion(true);
            fast.SetBars(records.data(), kBars + 4, kFirst, end);
            fast.CalcChangedFrom(changed, end);
        };
        int end = kBars - 10;
        compute(end, 0);
        ExpectSameLines(plain, fast, end, what + " whole");
        if (::testing::Test::HasFatalFailure())
            return;
        // a gap made and filled again at each offset of a block, then bars appended
        for (int step = 0; step < 10; ++step)
        {
            int from = step < 8 ? end - 40 + step : end++;
            Bar& b = bars[static_cast<size_t>(from)];
            b.close = step % 2 ? b.open * 1.01 : b.open;
            b.high = std::max(b.high, b.close);
            b.low = std::min(b.low, b.close);
            std::memcpy(records.data(), DayRecords(bars, 4).data(), records.size());
            compute(end, from);
            ExpectSameLines(plain, fast, end, what + " step " + std::to_string(step));
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
    tavix::SetFusion(true);
}

} // namespace plainpathtest
