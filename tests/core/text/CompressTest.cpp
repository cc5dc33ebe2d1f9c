/*
 * Packs and unpacks data with CCompress and checks its limits on damaged or hostile-looking
 * blocks. A call sequence is SetInput, then Compress or Decompress, which return 1 or 0, then
 * GetOutput and GetOutputLength. A block is the unpacked length in four bytes, low byte first,
 * followed by the packed stream. Decompress judges the prefix against its limits before unpacking;
 * once the prefix passes, the output has exactly the announced length whatever the stream holds.
 * Objects keep their buffers between calls, so several tests reuse them to show that nothing of an
 * earlier run leaks into a later one.
 */
#include "core/text/Compress.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

namespace
{

// Uses a new packer on each call, so the result can serve as the reference for reused ones. The
// output is copied because its buffer belongs to the packer, which ends with this function.
std::vector<BYTE> Pack(const std::vector<BYTE>& input)
{
    CCompress packer;
    packer.SetInput(input.data(), static_cast<int>(input.size()));
    EXPECT_EQ(1, packer.Compress());
    return std::vector<BYTE>(packer.GetOutput(), packer.GetOutput() + packer.GetOutputLength());
}

std::vector<BYTE> Bytes(const std::string& text)
{
    return std::vector<BYTE>(text.begin(), text.end());
}

// Builds a block by hand, so that a test can announce a length that does not fit the stream.
std::vector<BYTE> WithPrefix(int32_t prefix, const std::vector<BYTE>& stream)
{
    std::vector<BYTE> block(stream.size() + 4);
    // Shifting the unsigned value keeps negative prefixes well defined: -1 gives four 0xFF bytes,
    // and 4800 (0x12C0) gives C0 12 00 00.
    for (int i = 0; i < 4; ++i)
        block[i] = static_cast<BYTE>(static_cast<uint32_t>(prefix) >> (8 * i));
    std::copy(stream.begin(), stream.end(), block.begin() + 4);
    return block;
}

// Inputs of many shapes: text, runs, random bytes (incompressible), and a mix that makes the
// adaptive tree rebuild several times.
std::vector<BYTE> MakeInput(size_t size, int shape, unsigned seed)
{
    // The generator is seeded by the caller, so equal arguments give equal data and a failure can
    // be repeated.
    std::mt19937 rng(seed);
    std::vector<BYTE> data(size);
    switch (shape)
    {
    case 0: // random bytes
        for (auto& b : data)
            b = static_cast<BYTE>(rng());
        break;
    case 1: // one byte repeated
        std::fill(data.begin(), data.end(), 0);
        break;
    case 2: // text-like with repeats at all distances
    {
        static const char* words[] = {"股票",   "600000", " ",         "浦发银行",
                                      "\r\n",   "price=", "12.34",     "volume",
                                      "成交量", ",",      "{\"a\":1}", "abcabcabc"};
        size_t i = 0;
        while (i < size)
        {
            // The 12 must match the number of entries in words, or some would go unused or the
            // index would run past the end.
            const char* w = words[rng() % 12];
            // The last word is cut off where the data ends, so the result has exactly the
            // requested size.
            for (size_t k = 0; w[k] && i < size; ++k)
                data[i++] = static_cast<BYTE>(w[k]);
        }
        break;
    }
    // Each seventh byte is a random value from 0 to 3. The others hold a number that changes every
    // 64 bytes and starts again after 1024, so byte 65 is 1.
    default: // low-entropy records
        for (size_t i = 0; i < size; ++i)
            data[i] = static_cast<BYTE>((i % 7 == 0) ? rng() % 4 : (i / 64) % 16);
        break;
    }
    return data;
}

} // namespace

TEST(CompressTest, PartExampleAbcFourTimes)
{
    const std::vector<BYTE> input = Bytes("abcabcabcabc");
    const std::vector<BYTE> block = Pack(input);
    // Anything but empty input needs at least one stream byte behind the four of the prefix.
    ASSERT_GE(block.size(), 5u);
    int32_t prefix = 0;
    // The copy reads the prefix in the byte order of the host, which has to be low byte first for
    // this to give 12.
    std::memcpy(&prefix, block.data(), 4);
    EXPECT_EQ(12, prefix);

    CCompress unpacker;
    unpacker.SetInput(block.data(), static_cast<int>(block.size()));
    ASSERT_EQ(1, unpacker.Decompress());
    ASSERT_EQ(12, unpacker.GetOutputLength());
    EXPECT_EQ(0, std::memcmp(input.data(), unpacker.GetOutput(), 12));
}

// The same input gives the same block whatever the packer did before and whatever its memory
// held: short inputs leave most of the look-ahead unwritten, which the match search reads.
TEST(CompressTest, TheSameInputAlwaysPacksTheSame)
{
    auto packAgain = [](CCompress& packer, const std::vector<BYTE>& input)
    {
        packer.SetInput(input.data(), static_cast<int>(input.size()));
        EXPECT_EQ(1, packer.Compress());
        return std::vector<BYTE>(packer.GetOutput(), packer.GetOutput() + packer.GetOutputLength());
    };
    // These two packers start with different leftovers, one from a long run of spaces and one from
    // 70000 random bytes.
    CCompress afterSpaces;
    packAgain(afterSpaces, std::vector<BYTE>(5000, ' '));
    CCompress afterRandom;
    packAgain(afterRandom, MakeInput(70000, 0, 99));
    auto memory = std::make_unique<unsigned char[]>(sizeof(CCompress));
    // The memory is filled before the object is built in it, so a field the constructor leaves
    // unset starts as 0xA5 bytes and not as a lucky zero.
    std::memset(memory.get(), 0xA5, sizeof(CCompress));
    // There are no parentheses after the type on purpose: with them, a class without its own
    // constructor would be zeroed first and the fill would be lost.
    CCompress* junk = new (memory.get()) CCompress;

    std::mt19937 rng(7);
    for (int i = 0; i < 1400; ++i)
    {
        // Sizes run from 1 to 80 bytes, over all four shapes of MakeInput.
        const std::vector<BYTE> input =
            MakeInput(1 + rng() % 80, static_cast<int>(rng() % 4), rng());
        const std::vector<BYTE> fresh = Pack(input);
        ASSERT_EQ(fresh, packAgain(afterSpaces, input)) << i;
        ASSERT_EQ(fresh, packAgain(afterRandom, input)) << i;
        ASSERT_EQ(fresh, packAgain(*junk, input)) << i;
    }
    // An object made by placement new needs its destructor called by hand. The unique_ptr then
    // frees the memory as plain bytes.
    junk->~CCompress();
}

TEST(CompressTest, RoundTripsFromOneByteToMegabytes)
{
    const size_t sizes[] = {1, 2, 3, 59, 60, 61, 4035, 4096, 4097, 65536, 300001, 3 << 20};
    CCompress packer; // reused on purpose: buffers are kept between calls
    CCompress unpacker;
    unsigned seed = 1;
    for (size_t size : sizes)
    {
        for (int shape = 0; shape < 4; ++shape)
        {
            SCOPED_TRACE("size " + std::to_string(size) + " shape " + std::to_string(shape));
            // The seed grows with every round, so no two rounds share one.
            const std::vector<BYTE> input = MakeInput(size, shape, seed++);
            packer.SetInput(input.data(), static_cast<int>(input.size()));
            ASSERT_EQ(1, packer.Compress());
            // The unpacker is given the packer's own buffer, so the packer must not run again
            // until Decompress has finished.
            unpacker.SetInput(packer.GetOutput(), packer.GetOutputLength());
            ASSERT_EQ(1, unpacker.Decompress());
            ASSERT_EQ(static_cast<int>(size), unpacker.GetOutputLength());
            ASSERT_EQ(0, std::memcmp(input.data(), unpacker.GetOutput(), size));
        }
    }
}

TEST(CompressTest, RepetitiveDataShrinksWithinTheRatioBound)
{
    const std::vector<BYTE> zeros(4 << 20, 0);
    const std::vector<BYTE> block = Pack(zeros);
    // 4 MiB / 40 is 104857 bytes, which the whole block has to stay below.
    EXPECT_LT(block.size(), zeros.size() / 40);
    // Decompress refuses a prefix beyond MAX_RATIO times the stream length, so the packer's best
    // case must stay within it or its own blocks could not be unpacked. At 48 to 1, 4 MiB needs at
    // least 87382 stream bytes.
    EXPECT_GT((block.size() - 4) * CCompress::MAX_RATIO, zeros.size());
}

TEST(CompressTest, PackRefusesMissingInput)
{
    CCompress packer;
    const BYTE one = 'x';
    // A null pointer is refused here because the length is not zero; with length 0 it is valid
    // input, as the next test shows.
    packer.SetInput(nullptr, 5);
    EXPECT_EQ(0, packer.Compress());
    packer.SetInput(&one, -1);
    EXPECT_EQ(0, packer.Compress());
    EXPECT_EQ(0, packer.GetOutputLength());
}

TEST(CompressTest, EmptyInputIsTheBarePrefixBothWays)
{
    const BYTE one = 'x';
    // The pointer must not matter when the length is 0, so both a real and a null one are tried.
    const BYTE* sources[] = {&one, nullptr};
    for (const BYTE* source : sources)
    {
        SCOPED_TRACE(source ? "empty span of a buffer" : "no buffer");
        CCompress packer;
        packer.SetInput(source, 0);
        ASSERT_EQ(1, packer.Compress());
        // Empty input gives four zero bytes and no stream at all, not even an end mark.
        ASSERT_EQ(4, packer.GetOutputLength());
        EXPECT_EQ(std::vector<BYTE>(4, 0),
                  std::vector<BYTE>(packer.GetOutput(), packer.GetOutput() + 4));

        CCompress unpacker;
        unpacker.SetInput(packer.GetOutput(), packer.GetOutputLength());
        EXPECT_EQ(1, unpacker.Decompress());
        EXPECT_EQ(0, unpacker.GetOutputLength());
    }
    // A packer that made a long block before still packs an empty input bare, and an unpacker
    // that held a long output reports none for the empty block.
    const std::vector<BYTE> text = MakeInput(5000, 2, 11);
    CCompress packer;
    packer.SetInput(text.data(), static_cast<int>(text.size()));
    ASSERT_EQ(1, packer.Compress());
    CCompress unpacker;
    unpacker.SetInput(packer.GetOutput(), packer.GetOutputLength());
    ASSERT_EQ(1, unpacker.Decompress());
    // The pointer still leads to 5000 bytes, but the length of 0 decides.
    packer.SetInput(text.data(), 0);
    ASSERT_EQ(1, packer.Compress());
    EXPECT_EQ(4, packer.GetOutputLength());
    // With a prefix of 0 the two bytes behind it are not looked at as data, and the block still
    // counts as valid.
    const std::vector<BYTE> bare = WithPrefix(0, {0x12, 0x34});
    unpacker.SetInput(bare.data(), static_cast<int>(bare.size()));
    EXPECT_EQ(1, unpacker.Decompress());
    EXPECT_EQ(0, unpacker.GetOutputLength());
}

TEST(CompressTest, RefusedPrefixes)
{
    // A stream of 100 bytes puts the ratio bound at 4800.
    const std::vector<BYTE> stream(100, 0x55);
    struct Case
    {
        int32_t prefix;
        int maxLength;
        const char* why;
    };
    // Three limits apply: the absolute one, the ratio bound and the caller's own. 4801 is one past
    // the ratio bound, while 1001 is well within it and is refused just because the caller allows
    // 1000.
    const Case cases[] = {
        {-1, CCompress::MAX_UNPACKED, "negative"},
        {INT32_MIN, CCompress::MAX_UNPACKED, "most negative"},
        {0x10000001, CCompress::MAX_UNPACKED, "above the absolute limit"},
        {48 * 100 + 1, CCompress::MAX_UNPACKED, "beyond what 100 packed bytes can hold"},
        {1001, 1000, "beyond what the caller can use"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        const std::vector<BYTE> block = WithPrefix(c.prefix, stream);
        CCompress unpacker;
        unpacker.SetInput(block.data(), static_cast<int>(block.size()));
        EXPECT_EQ(0, unpacker.Decompress(c.maxLength));
        EXPECT_EQ(0, unpacker.GetOutputLength());
    }
    // A block too short to hold a prefix, and a prefix with no stream behind it.
    const BYTE three[3] = {1, 0, 0};
    CCompress unpacker;
    unpacker.SetInput(three, 3);
    EXPECT_EQ(0, unpacker.Decompress());
    // One byte is announced but there are no stream bytes, and 48 times 0 leaves no room for it.
    const std::vector<BYTE> bare = WithPrefix(1, {});
    unpacker.SetInput(bare.data(), static_cast<int>(bare.size()));
    EXPECT_EQ(0, unpacker.Decompress());
    // The largest expansion itself is still unpacked.
    const std::vector<BYTE> largest = WithPrefix(48 * 100, stream);
    unpacker.SetInput(largest.data(), static_cast<int>(largest.size()));
    // Exactly 48 to 1 is accepted, so the bound is inclusive. The same stream with 4801 is refused
    // above.
    EXPECT_EQ(1, unpacker.Decompress());
    EXPECT_EQ(48 * 100, unpacker.GetOutputLength());
}

TEST(CompressTest, FourMegabytesAnnouncingTheAbsoluteLimitAreRefusedAtOnce)
{
    // 4 MiB of stream can yield at most 192 MiB: a prefix of 256 MiB is refused from the
    // prefix alone, before any output is made (the old bound let it through and unpacked
    // a quarter of a gigabyte of zero bits).
    const std::vector<BYTE> stream(4 << 20, 0);
    const std::vector<BYTE> block = WithPrefix(CCompress::MAX_UNPACKED, stream);
    CCompress unpacker;
    unpacker.SetInput(block.data(), static_cast<int>(block.size()));
    EXPECT_EQ(0, unpacker.Decompress());
    EXPECT_EQ(0, unpacker.GetOutputLength());
    // A null output shows that no buffer was allocated. This needs a new unpacker, as a used one
    // would still hold its old buffer.
    EXPECT_EQ(nullptr, unpacker.GetOutput());
}

TEST(CompressTest, CutStreamStillYieldsTheAnnouncedLength)
{
    const std::vector<BYTE> input = MakeInput(20000, 2, 7);
    std::vector<BYTE> block = Pack(input);
    // The cut takes 20 bytes off the end of the stream, while the prefix goes on announcing 20000.
    block.resize(block.size() - 20);
    CCompress unpacker;
    unpacker.SetInput(block.data(), static_cast<int>(block.size()));
    // Running out of stream is not an error, so a result of 1 does not prove that the data arrived
    // whole. A caller who needs to know that must check it by other means.
    ASSERT_EQ(1, unpacker.Decompress());
    ASSERT_EQ(20000, unpacker.GetOutputLength());
    // What the stream still held comes out right.
    EXPECT_EQ(0, std::memcmp(input.data(), unpacker.GetOutput(), 10000));
}

TEST(CompressTest, DamagedStreamsNeverOverrunTheAnnouncedLength)
{
    // Random garbage behind plausible prefixes: each must give exactly the announced length
    // (the sanitizer build catches any write past it).
    std::mt19937 rng(42);
    for (int round = 0; round < 200; ++round)
    {
        std::vector<BYTE> stream(1 + rng() % 300);
        for (auto& b : stream)
            b = static_cast<BYTE>(rng());
        // The prefix stays between 1 and 48 times the stream length, so it is never refused: 10
        // stream bytes allow 1 to 480. That way every round reaches the unpacking itself.
        const int32_t prefix = 1 + static_cast<int32_t>(rng() % (stream.size() * 48));
        const std::vector<BYTE> block = WithPrefix(prefix, stream);
        CCompress unpacker;
        unpacker.SetInput(block.data(), static_cast<int>(block.size()));
        // Garbage unpacks to some bytes without a failure, so just the length can be checked.
        ASSERT_EQ(1, unpacker.Decompress());
        ASSERT_EQ(prefix, unpacker.GetOutputLength());
    }
}

TEST(CompressTest, OutputBufferIsReusedAndShrinksNothing)
{
    CCompress packer;
    const std::vector<BYTE> big = MakeInput(100000, 2, 3);
    packer.SetInput(big.data(), static_cast<int>(big.size()));
    ASSERT_EQ(1, packer.Compress());
    const BYTE* first = packer.GetOutput();
    const std::vector<BYTE> small = Bytes("hello hello hello");
    packer.SetInput(small.data(), static_cast<int>(small.size()));
    ASSERT_EQ(1, packer.Compress());
    // The small result goes into the buffer made for the big one, at the same address. A pointer
    // from GetOutput therefore shows new content after the next Compress, and a caller who needs
    // the old bytes must copy them first.
    EXPECT_EQ(first, packer.GetOutput());

    CCompress unpacker;
    unpacker.SetInput(packer.GetOutput(), packer.GetOutputLength());
    ASSERT_EQ(1, unpacker.Decompress());
    EXPECT_EQ(std::string("hello hello hello"),
              std::string(reinterpret_cast<const char*>(unpacker.GetOutput()),
                          static_cast<size_t>(unpacker.GetOutputLength())));
}
