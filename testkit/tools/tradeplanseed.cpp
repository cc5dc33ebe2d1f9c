// tradeplanseed: writes a guest's running trade plan on one stock into a program folder, chosen
// from the test kit's market so that a later day's high has crossed its take-profit.
// Usage: tradeplanseed PROGRAM_FOLDER [--code N] [--seed N] [--date YYYYMMDD]
// The market is the quote server's (same seed, the full size, the same trading date: without
// --date the last weekday up to today, China time). The plan starts on a day after the stock's
// last ex-rights date, at that day's close; its take-profit lies halfway between that close and
// the highest high of the days since (before the trading date), its stop-loss under every low
// since, and its holding period outlasts them all, so that the take-profit is what the alarm
// meets. The files are the guest's plan store: "UserData\Guest\TradePlan\<id>.json" and its
// index "tpidx.json", in the store's own record form. The chosen plan is printed.
#include "testkit/Market.h"
#include "testkit/MarketClock.h"

#include "core/text/Checksum.h"
#include "core/text/DateRoutines.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{

struct SeededPlan
{
    DWORD startDate = 0;
    int start = 0; // stored units (x 1000)
    int takeProfit = 0;
    int stopLoss = 0;
    int period = 0;
    DWORD crossDate = 0; // the first day whose high reaches the take-profit
};

// The latest start day (from 10 days before the last past day back to 60) that leaves room for
// a crossing of at least three ticks above its close; false when the stock never gives one.
bool ChoosePlan(const std::vector<testkit::DayBar>& bars, DWORD lastExDate, int tick,
                SeededPlan& plan)
{
    const int nBars = static_cast<int>(bars.size());
    for (int back = 10; back <= 60 && back < nBars; ++back)
    {
        const int s = nBars - 1 - back;
        const testkit::DayBar& first = bars[static_cast<size_t>(s)];
        if (first.date <= lastExDate)
            break;
        int highest = 0;
        int lowest = first.low;
        for (int i = s + 1; i < nBars; ++i)
        {
            highest = std::max(highest, bars[static_cast<size_t>(i)].high);
            lowest = std::min(lowest, bars[static_cast<size_t>(i)].low);
        }
        const int takeProfit = (first.close + highest) / 2 / tick * tick;
        if (takeProfit < first.close + 3 * tick || takeProfit <= first.high)
            continue;
        plan.startDate = first.date;
        plan.start = first.close;
        plan.takeProfit = takeProfit;
        plan.stopLoss = lowest * 95 / 100 / tick * tick;
        plan.period = back + 30;
        for (int i = s + 1; i < nBars && plan.crossDate == 0; ++i)
            if (bars[static_cast<size_t>(i)].high >= takeProfit)
                plan.crossDate = bars[static_cast<size_t>(i)].date;
        return true;
    }
    return false;
}

bool WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out.flush());
}

void Usage()
{
    std::fprintf(stderr,
                 "usage: tradeplanseed PROGRAM_FOLDER [--code N] [--seed N] [--date YYYYMMDD]\n");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        Usage();
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    unsigned long code = 600000;
    unsigned long long seed = 1;
    long date = 0;
    for (int i = 2; i < argc; ++i)
    {
        const bool hasValue = i + 1 < argc;
        char* end = nullptr;
        if (std::strcmp(argv[i], "--code") == 0 && hasValue)
            code = std::strtoul(argv[++i], &end, 10);
        else if (std::strcmp(argv[i], "--seed") == 0 && hasValue)
            seed = std::strtoull(argv[++i], &end, 10);
        else if (std::strcmp(argv[i], "--date") == 0 && hasValue)
            date = std::strtol(argv[++i], &end, 10);
        else
        {
            Usage();
            return 2;
        }
        if (*end != 0 || (date != 0 && !IsValidDate(static_cast<int>(date))))
        {
            std::fprintf(stderr, "tradeplanseed: bad value %s\n", argv[i]);
            return 2;
        }
    }

    // The quote server's trading date and market.
    const testkit::ClockChoice clock;
    const uint32_t tradingDate = testkit::ServedTradingDate(clock, static_cast<uint32_t>(date),
                                                            pelvar::SystemClock().UnixMs());
    const std::unique_ptr<testkit::MarketClock> marketClock =
        testkit::MakeProgramClock(clock, tradingDate);
    if (marketClock)
        pelvar::SetClock(marketClock.get());
    const testkit::Market market(seed, tradingDate, testkit::MarketSize::Full);
    const DWORD id = static_cast<DWORD>(code);
    const testkit::MarketGoods* pGoods = market.Find(id);
    if (pGoods == nullptr)
    {
        std::fprintf(stderr, "tradeplanseed: the market has no goods %lu\n", code);
        return 1;
    }
    // The days before the trading date only: today's bar still moves.
    std::vector<testkit::DayBar> bars = market.DayBars(id);
    while (!bars.empty() && bars.back().date >= tradingDate)
        bars.pop_back();
    DWORD lastExDate = 0;
    for (const CFHSP& event : market.Dividends(id))
        lastExDate = std::max(lastExDate, event.m_dwDate);
    SeededPlan plan;
    if (!ChoosePlan(bars, lastExDate, std::max(pGoods->tick, 1), plan))
    {
        std::fprintf(stderr, "tradeplanseed: goods %lu gives no plan to cross\n", code);
        return 1;
    }

    // One record of one plan, as the plan store writes it.
    const std::string name = std::to_string(id);
    const std::string item =
        "{\"ver\":2,\"sd\":" + std::to_string(plan.startDate) +
        ",\"sp\":" + testkit::StoredPriceText(plan.start) +
        ",\"hp\":" + testkit::StoredPriceText(plan.takeProfit) +
        ",\"lp\":" + testkit::StoredPriceText(plan.stopLoss) +
        ",\"pp\":" + std::to_string(plan.period) +
        ",\"pt\":\"\",\"pn\":\"\",\"active\":1,\"ep\":0.000,\"do\":0,\"et\":-1,\"ed\":0}";
    const std::string data = "[\r\n" + item + "\r\n]";
    const std::string digest = GetMD5Hex(CString(data.c_str())).GetString();
    const std::string record =
        "{\"tpgoodsid\":\"" + name + "\",\"m5\":\"" + digest + "\",\"dat\":" + data + "}\r\n";
    const std::string index =
        "{\"tpidx\":[\r\n{\"tpgoodsid\":\"" + name + "\",\"m5\":\"" + digest + "\"}\r\n]}\r\n";

    const std::filesystem::path store = folder / "UserData" / "Guest" / "TradePlan";
    std::error_code error;
    std::filesystem::create_directories(store, error);
    if (!WriteText(store / (name + ".json"), record) || !WriteText(store / "tpidx.json", index))
    {
        std::fprintf(stderr, "tradeplanseed: %s could not be written\n", store.c_str());
        return 1;
    }
    std::printf("plan on %s from %u at %s: take-profit %s (reached %u), stop-loss %s, %d days\n",
                name.c_str(), static_cast<unsigned>(plan.startDate),
                testkit::StoredPriceText(plan.start).c_str(),
                testkit::StoredPriceText(plan.takeProfit).c_str(),
                static_cast<unsigned>(plan.crossDate),
                testkit::StoredPriceText(plan.stopLoss).c_str(), plan.period);
    return 0;
}
