// The broker list as the selection dialog reads it: Reload of a 300-broker list (its key checked
// over the whole body, every line parsed with its pinyin initials, the brokers sorted) and the
// dialog's filter for typed initials, timed beside reading the same file whole: "vs_ref" is then
// what the checking and parsing cost over the bare read.
#include "bench/Reference.h"
#include "core/base/AppPath.h"
#include "platform/win/kernel/Path.h"
#include "trade/brokers/BrokerDialogs.h"
#include "trade/brokers/BrokerList.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

constexpr int kBrokers = 300;

// Names of two to four GB2312 characters from the level-1 area, so their initials spread over
// the alphabet.
std::string BrokerBenchBody()
{
    std::string body;
    unsigned seed = 7;
    for (int i = 0; i < kBrokers; ++i)
    {
        std::string name;
        const int nChars = 2 + i % 3;
        for (int c = 0; c < nChars; ++c)
        {
            seed = seed * 1103515245u + 12345u;
            name += static_cast<char>(0xB0 + (seed >> 16) % 40);
            name += static_cast<char>(0xA1 + (seed >> 8) % 94);
        }
        name += "\xD6\xA4\xC8\xAF"; // "证券"
        body += name + "\thttps://dl.example.com/broker" + std::to_string(i) + "/setup.exe\t/S\r\n";
    }
    return body;
}

void BM_BrokerListReload(benchmark::State& state)
{
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("brokerbench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    pelvar::SetAppPathOverride((dir.string() + "/").c_str());
    const std::string list = SignBrokerList(BrokerBenchBody(), 3);
    const std::filesystem::path file = dir / "BrokerInf.dat";
    std::ofstream(file, std::ios::binary) << list;

    CBrokerInfoArray check;
    if (!CBrokerInfoArray::Reload(&check, CString(), nullptr) || check.GetSize() != kBrokers)
    {
        state.SkipWithError("the list does not load");
        return;
    }
    size_t nShown = 0;
    benchref::RunBeside(
        state,
        [&]
        {
            CBrokerInfoArray brokers;
            CBrokerInfoArray::Reload(&brokers, CString(), nullptr);
            nShown += SelectBrokersForFilter(brokers, "ZX").size();
            benchmark::DoNotOptimize(nShown);
        },
        static_cast<double>(list.size()),
        [&]
        {
            std::string bytes;
            if (FILE* f = std::fopen(file.c_str(), "rb"))
            {
                char buf[65536];
                size_t n;
                while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
                    bytes.append(buf, n);
                std::fclose(f);
            }
            benchmark::DoNotOptimize(bytes.data());
        },
        static_cast<double>(list.size()));
    pelvar::SetAppPathOverride("");
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_BrokerListReload)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
