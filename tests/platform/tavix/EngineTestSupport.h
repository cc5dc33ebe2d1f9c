#pragma once
// Helpers for the formula engine tests: day-bar records built byte by byte, and a small runner
// that compiles a formula and evaluates it without the indicator classes.
#include "platform/tavix/BarRecord.h"
#include "platform/tavix/Evaluator.h"
#include "platform/tavix/Program.h"
#include "platform/tavix/Syntax.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace tavixtest
{

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Ten closes with rises, falls and a repeated value, the input of most series tests.
inline const std::vector<double> kCloses = {10, 11, 12, 11, 13, 14, 12, 15, 16, 14};

// Each value equal to the expected one (NaN where NaN is expected), relatively to 1e-9.
inline void ExpectSeries(const std::vector<double>& want, const std::vector<double>& got,
                         const std::string& what)
{
    ASSERT_EQ(want.size(), got.size()) << what;
    for (size_t i = 0; i < want.size(); ++i)
    {
        if (std::isnan(want[i]))
            EXPECT_TRUE(std::isnan(got[i])) << what << " bar " << i << " got " << got[i];
        else
            EXPECT_NEAR(want[i], got[i], 1e-9 * std::max(1.0, std::fabs(want[i])))
                << what << " bar " << i;
    }
}

struct Bar
{
    uint32_t time = 0;
    double open = 0, high = 0, low = 0, close = 0, amount = 0, volume = 0;
};

// 180-byte day bar records, packed as the chart's buffer holds them.
inline std::vector<unsigned char> DayRecords(const std::vector<Bar>& bars, int extra = 0)
{
    std::vector<unsigned char> buf((bars.size() + static_cast<size_t>(extra)) * tavix::kDayBarSize,
                                   0);
    for (size_t i = 0; i < bars.size(); ++i)
    {
        const auto& b = bars[i];
        tavix::WriteDayBar(buf.data() + i * tavix::kDayBarSize, b.time, b.open, b.high, b.low,
                           b.close, b.amount, b.volume);
    }
    return buf;
}

// Bars whose close runs through the given values; open = previous close, high/low around.
inline std::vector<Bar> BarsFromCloses(const std::vector<double>& closes)
{
    std::vector<Bar> bars;
    for (size_t i = 0; i < closes.size(); ++i)
    {
        Bar b;
        b.time = 20240101 + static_cast<uint32_t>(i);
        b.close = closes[i];
        b.open = i ? closes[i - 1] : closes[i];
        b.high = std::max(b.open, b.close) + 1;
        b.low = std::min(b.open, b.close) - 1;
        b.volume = 100 + static_cast<double>(i);
        b.amount = b.volume * b.close;
        bars.push_back(b);
    }
    return bars;
}

class Runner : public tavix::EvalHost
{
public:
    std::map<std::string, double> params;
    std::map<int, double> dyna;

    // Compiles; returns the error text (empty on success).
    std::string Compile(const std::string& formula)
    {
        m_names.clear();
        for (auto& p : params)
            m_names.push_back(p.first);
        tavix::CompileContext ctx;
        ctx.findParam = [this](const std::string& key)
        {
            for (size_t i = 0; i < m_names.size(); ++i)
                if (tavix::UpperKey(m_names[i]) == key)
                    return static_cast<int>(i);
            return -1;
        };
        try
        {
            tavix::Compiler compiler(ctx);
            auto statements = tavix::ParseFormula(formula, [&](const std::string& key)
                                                  { return compiler.IsKnown(key); });
            for (auto& st : statements)
            {
                if (st.drawKind >= 0)
                    compiler.AddDrawArgs(*st.expr, formula);
                else
                    compiler.AddLine(st.name, st.exprText, *st.expr);
            }
            m_eval = std::make_unique<tavix::Evaluator>(compiler.Finish());
            return "";
        }
        catch (const tavix::FormulaError& e)
        {
            m_eval.reset();
            return e.Describe();
        }
    }

    void Run(const std::vector<unsigned char>& records, int begin, int end, int count)
    {
        tavix::BarInput in;
        in.bars = records.data();
        in.dataType = 4;
        in.count = count;
        in.begin = begin;
        in.end = end;
        m_eval->Run(in, end, *this);
    }

    // Values of line k (NaN where missing).
    std::vector<double> Line(size_t k) const
    {
        const auto& prog = m_eval->GetProgram();
        const double* v = m_eval->Values(prog.lines[k].reg);
        return std::vector<double>(v + m_eval->Begin(), v + m_eval->End());
    }
    std::vector<double> Line(const std::string& name) const
    {
        const auto& prog = m_eval->GetProgram();
        for (size_t k = 0; k < prog.lines.size(); ++k)
            if (prog.lines[k].name == name)
                return Line(k);
        return {};
    }
    tavix::Evaluator& Eval() { return *m_eval; }

    double ParamValue(int index) override { return params[m_names[static_cast<size_t>(index)]]; }
    double HostNumber(tavix::HostValue kind, int arg) override
    {
        if (kind == tavix::HostValue::DynaInfo)
            return dyna[arg];
        return 0;
    }
    void ExternSeries(int, const tavix::ExternKey&, const tavix::BarInput&, int, double*) override
    {
    }

private:
    std::vector<std::string> m_names;
    std::unique_ptr<tavix::Evaluator> m_eval;
};

} // namespace tavixtest
