#pragma once
// Cases that decode stock records from a reply buffer run once through each build of the record
// readers (DecodeStockRecordInPlace(..., CBuffer&)): the build for any x86-64 processor and the
// one for processors with BMI2, which must give the same to the bit. Where this processor cannot
// run a build, its cases skip and say so.
#include "core/goods/QuoteFieldCodec.h"

#include <gtest/gtest.h>

#include <string>

namespace decoderbuilds
{

inline std::string NameOf(const ::testing::TestParamInfo<StockDecoderBuild>& info)
{
    return info.param == StockDecoderBuild::Baseline ? "Baseline" : "BitManipulation";
}

// Base: the fixture the cases had (its SetUp and TearDown still run around the build's switch).
template <typename Base = ::testing::Test>
class WithStockDecoderBuild : public Base, public ::testing::WithParamInterface<StockDecoderBuild>
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        if (!UseStockDecoderBuild(this->GetParam()))
            GTEST_SKIP() << "this processor lacks BMI2, LZCNT or MOVBE: the decoders' build for "
                            "them is not run here";
        ASSERT_EQ(this->GetParam(), GetStockDecoderBuild());
    }
    void TearDown() override
    {
        UseStockDecoderBuild(StockDecoderBuild::Automatic);
        Base::TearDown();
    }
};

} // namespace decoderbuilds

// Runs the parameterised cases of Suite (a WithStockDecoderBuild) through both builds.
#define PELVAR_FOR_EVERY_STOCK_DECODER_BUILD(Suite)                                                \
    INSTANTIATE_TEST_SUITE_P(                                                                      \
        Builds, Suite,                                                                             \
        ::testing::Values(StockDecoderBuild::Baseline, StockDecoderBuild::BitManipulation),        \
        decoderbuilds::NameOf)
