/*
 * Pins the 16-byte packet head: one exact byte image, the way back through DecodeHead, and the
 * error given for damaged or oversized heads.
 */
#include "platform/wqc/PacketHead.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(PacketHead, BytesFollowTheDocument)
{
    wqc::PacketHead h;
    h.packetId = 21103;
    h.tag = 1;
    BYTE bytes[16];
    wqc::EncodeHead(bytes, h);
    // Numbers are stored low byte first: id 21103 is 0x526F and appears as 6F 52, and the 4-byte
    // tag 1 starts at offset 8.
    const BYTE expected[16] = {0x55, 0x50, 0x6F, 0x52, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x61, 0xA7};
    EXPECT_EQ(std::memcmp(bytes, expected, 16), 0);

    wqc::PacketHead back;
    ASSERT_EQ(wqc::DecodeHead(bytes, back), wqc::HeadError::None);
    EXPECT_EQ(back.packetId, 21103);
    EXPECT_EQ(back.tag, 1u);
    EXPECT_EQ(back.bodyLength, 0u);
    EXPECT_EQ(back.flags, 0);
}

TEST(PacketHead, DamagedHeadsAreRefused)
{
    wqc::PacketHead h;
    h.packetId = 0xFFFF;
    h.bodyLength = wqc::kMaxBodyLength;
    h.tag = 0xFFFFFFFF;
    h.flags = wqc::kHeadFlagReply;
    BYTE good[16];
    wqc::EncodeHead(good, h);
    wqc::PacketHead out;
    EXPECT_EQ(wqc::DecodeHead(good, out), wqc::HeadError::None) << "the cap itself is allowed";
    EXPECT_EQ(out.bodyLength, wqc::kMaxBodyLength);

    // Every single flipped bit is caught by the magic or the check.
    for (int bit = 0; bit < 128; ++bit)
    {
        BYTE bad[16];
        std::memcpy(bad, good, 16);
        bad[bit / 8] ^= static_cast<BYTE>(1 << (bit % 8));
        EXPECT_NE(wqc::DecodeHead(bad, out), wqc::HeadError::None) << bit;
    }

    // EncodeHead does not enforce the cap, so this head is consistent in itself and the decoder
    // must refuse it for its length alone.
    h.bodyLength = wqc::kMaxBodyLength + 1;
    wqc::EncodeHead(good, h);
    EXPECT_EQ(wqc::DecodeHead(good, out), wqc::HeadError::TooLong);
    const BYTE zeros[16] = {};
    EXPECT_EQ(wqc::DecodeHead(zeros, out), wqc::HeadError::BadMagic);
}
