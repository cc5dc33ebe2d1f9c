// LZHUF packing and unpacking of a quote-like document and of incompressible bytes.
#include "core/Compress.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace
{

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
    const std::vector<BYTE> block(packer.GetOutput(), packer.GetOutput() + packer.GetOutputLength());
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

} // namespace

BENCHMARK(BM_PackDocument)->Arg(64 << 10)->Arg(4 << 20);
BENCHMARK(BM_UnpackDocument)->Arg(64 << 10)->Arg(4 << 20);
BENCHMARK(BM_PackRandom)->Arg(1 << 20);
