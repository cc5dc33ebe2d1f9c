// Decoding speed of the compressed quote replies: a stream of mixed price differences and
// volumes, as the quote pushes carry them.
#include "core/wire/BitCodeTables.h"
#include "core/wire/BitStream.h"
#include "testkit/codec/BitWriter.h"
#include "platform/wqc/Buffer.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{

// MakeStream encodes one fixed sequence, and the benchmark decodes it afresh in each iteration.
// Both loops must keep the same order, tables and starting volume, since each volume is coded
// against the one before. kValues counts single values, so 10000 means 5000 pairs of difference
// and volume.
constexpr int kValues = 10000;

std::vector<BYTE> MakeStream()
{
    std::mt19937 rng(7);
    std::normal_distribution<double> step(0, 30);
    CBitWriter w;
    XInt32 volume(100000);
    for (int i = 0; i < kValues / 2; ++i)
    {
        EncodeValue(w, bitcode::T24, static_cast<INT32>(step(rng)));
        // Grows by 0 to 499900 in steps of 100, so the volume never falls.
        const XInt32 next(volume.GetValue() + static_cast<INT64>(rng() % 5000) * 100);
        EncodeXInt(w, bitcode::T39, next, &volume);
        volume = next;
    }
    return w.GetBytes();
}

void BM_DecodeQuoteStream(benchmark::State& state)
{
    const std::vector<BYTE> bytes = MakeStream();
    for (auto _ : state)
    {
        CBuffer buffer;
        buffer.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        CBitStream stream(&buffer);
        // Must equal the encoder's starting volume; DecodeXInt then takes the last result as its
        // base.
        XInt32 volume(100000);
        INT64 sum = 0;
        for (int i = 0; i < kValues / 2; ++i)
        {
            sum += DecodeValue(stream, bitcode::T24);
            DecodeXInt(volume, stream, bitcode::T39, &volume);
        }
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(volume);
    }
    state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_DecodeQuoteStream);

} // namespace
