// LZHUF packing and unpacking of a quote-like document, of incompressible bytes, and of a 2 MB
// goods list beside zlib (inflate, and deflate at level 6) on the same bytes.
#include "bench/Reference.h"
#include "core/text/Compress.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace
{

// Generates test data from fixed seeds, so repeated runs of one build pack the same bytes, and
// measures CCompress in both directions. Pack and Unpack time the packer alone on word-like or
// random input, while the goods list benchmarks run it beside zlib through RunBeside. Inputs, and
// for unpacking the packed blocks too, are made before the timed loop. Throughput is counted in
// unpacked bytes in both directions, so packing and unpacking figures can be compared directly.
std::vector<BYTE> Document(size_t size)
{
    std::mt19937 rng(7);
    const char* words[] = {"{\"code\":\"600000\",", "\"name\":\"浦发银行\",", "\"price\":12.34,",
                           "\"volume\":123456},", "\r\n"};
    std::vector<BYTE> data;
    while (data.size() < size)
    {
        const std::string w = words[rng() % 5];
        data.insert(data.end(), w.begin(), w.end());
    }
    data.resize(size);
    return data;
}

// Keeps the low byte of each generator output, which leaves the packer next to no repetition to
// use.
std::vector<BYTE> Random(size_t size)
{
    std::mt19937 rng(9);
    std::vector<BYTE> data(size);
    for (auto& b : data)
        b = static_cast<BYTE>(rng());
    return data;
}

void Pack(benchmark::State& state, const std::vector<BYTE>& input)
{
    CCompress packer;
    for (auto _ : state)
    {
        // The input is set again in each pass because one packer object serves the whole loop. Its
        // length is an int, so inputs must stay below 2 GB.
        packer.SetInput(input.data(), static_cast<int>(input.size()));
        benchmark::DoNotOptimize(packer.Compress());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

void Unpack(benchmark::State& state, const std::vector<BYTE>& input)
{
    CCompress packer;
    packer.SetInput(input.data(), static_cast<int>(input.size()));
    packer.Compress();
    // Copies the packed bytes out, so the block no longer depends on the packer's own buffer.
    const std::vector<BYTE> block(packer.GetOutput(),
                                  packer.GetOutput() + packer.GetOutputLength());
    CCompress unpacker;
    for (auto _ : state)
    {
        unpacker.SetInput(block.data(), static_cast<int>(block.size()));
        benchmark::DoNotOptimize(unpacker.Decompress());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input.size()));
}

void BM_PackDocument(benchmark::State& state)
{
    Pack(state, Document(static_cast<size_t>(state.range(0))));
}
void BM_UnpackDocument(benchmark::State& state)
{
    Unpack(state, Document(static_cast<size_t>(state.range(0))));
}
void BM_PackRandom(benchmark::State& state)
{
    Pack(state, Random(static_cast<size_t>(state.range(0))));
}

// A goods list as the goods-table download carries it: 12-byte entries, the goods id (u32) and
// its 8-byte GBK name, ascending ids in runs of codes.
std::vector<BYTE> GoodsList(size_t size)
{
    std::mt19937 rng(13);
    const char* syllables[] = {"银行", "科技", "能源", "医药", "电子", "地产", "证券", "汽车",
                               "中国", "华夏", "东方", "南方", "国泰", "招商", "平安", "中信"};
    std::vector<BYTE> data;
    DWORD id = 1000001;
    // Only whole entries are added, so the list can end up to 11 bytes short: 2,097,152 bytes hold
    // 174,762 entries, or 2,097,144 bytes.
    while (data.size() + 12 <= size)
    {
        id += 1 + rng() % 3;
        // About one entry in 500 jumps to the next million: 1000537 becomes (1 + 1) * 1000000 + 1
        // = 2000001. Ids therefore keep rising across the jump.
        if (rng() % 500 == 0)
            id = (id / 1000000 + 1) * 1000000 + 1; // the next market's codes
        // Lowest byte first, whatever the machine's byte order: 1000001 is 0x0F4241 and is stored
        // as 41 42 0F 00.
        for (int i = 0; i < 4; ++i)
            data.push_back(static_cast<BYTE>(id >> (8 * i)));
        // The ninth byte takes snprintf's terminator and is not copied. Longer names are cut and
        // shorter ones padded with zeros, so the name field is always eight bytes.
        char name[9] = {};
        snprintf(name, sizeof(name), "%s%s", syllables[rng() % 16], syllables[rng() % 16]);
        data.insert(data.end(), name, name + 8);
    }
    return data;
}

// Built on the first call and then shared by reference, so both goods list benchmarks work on the
// same bytes and the list is generated only once.
const std::vector<BYTE>& TwoMegabyteGoodsList()
{
    static const std::vector<BYTE> list = GoodsList(2 << 20);
    return list;
}

void BM_UnpackGoodsList(benchmark::State& state)
{
    const std::vector<BYTE>& list = TwoMegabyteGoodsList();
    CCompress packer;
    packer.SetInput(list.data(), static_cast<int>(list.size()));
    packer.Compress();
    const std::vector<BYTE> block(packer.GetOutput(),
                                  packer.GetOutput() + packer.GetOutputLength());
    // Both packed forms are made before timing starts, so only unpacking is compared.
    const std::vector<BYTE> zipped = benchref::Deflate(list.data(), list.size(), 6);
    // Sized to the full unpacked length in advance and reused by each inflate pass.
    std::vector<BYTE> inflated(list.size());
    CCompress unpacker;
    // Both sides are given the unpacked size as their amount of work, since the two packed blocks
    // may differ in length.
    const double n = static_cast<double>(list.size());
    benchref::RunBeside(
        state,
        [&]
        {
            unpacker.SetInput(block.data(), static_cast<int>(block.size()));
            benchmark::DoNotOptimize(unpacker.Decompress());
        },
        n, [&] { benchmark::DoNotOptimize(benchref::Inflate(zipped, inflated)); }, n);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * list.size()));
    // The two packed sizes are reported together, to show compression ratio beside speed.
    state.counters["packed_bytes"] = static_cast<double>(block.size());
    state.counters["zlib_bytes"] = static_cast<double>(zipped.size());
}

void BM_PackGoodsList(benchmark::State& state)
{
    const std::vector<BYTE>& list = TwoMegabyteGoodsList();
    CCompress packer;
    const double n = static_cast<double>(list.size());
    benchref::RunBeside(
        state,
        [&]
        {
            // SetInput belongs to the timed step here, as in Pack, because each pass needs it.
            packer.SetInput(list.data(), static_cast<int>(list.size()));
            benchmark::DoNotOptimize(packer.Compress());
        },
        n, [&] { benchmark::DoNotOptimize(benchref::Deflate(list.data(), list.size(), 6)); }, n);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * list.size()));
}

} // namespace

// With manual time the library reports the durations the benchmark code sets itself, not the whole
// loop, which also runs the zlib reference.
BENCHMARK(BM_UnpackGoodsList)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_PackGoodsList)->Unit(benchmark::kMillisecond)->UseManualTime();
// The arguments are input sizes in bytes, read through state.range(0): 64 << 10 is 65,536 and 4 <<
// 20 is 4,194,304.
BENCHMARK(BM_PackDocument)->Arg(64 << 10)->Arg(4 << 20);
BENCHMARK(BM_UnpackDocument)->Arg(64 << 10)->Arg(4 << 20);
BENCHMARK(BM_PackRandom)->Arg(1 << 20);
