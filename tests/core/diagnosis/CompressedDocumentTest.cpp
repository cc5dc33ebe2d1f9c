/*
 * Checks ReadCompressedDocument on hand-built replies. MakeReply packs a text the way the reader
 * expects it; the tests then look at the values read, at what is left in the buffer for the caller
 * and at what reached the local store through CInfoFile. Damaged replies must leave both the
 * caller's text and the store as they were. GetMD5Hex is checked on its own at the end.
 */
#include "core/text/Checksum.h"
#include "core/text/Compress.h"
#include "core/diagnosis/CompressedDocument.h"
#include "core/diagnosis/InfoFile.h"
#include "tests/core/diagnosis/DoctorStoreSupport.h"

#include <gtest/gtest.h>

namespace
{

// A document reply: status, goods id, type, packed length and the packed CBuffer string.
CBuffer MakeReply(int status, int goodsId, int type, const CString& text)
{
    // The text goes through WriteString first, so the packed bytes hold the buffer's own string
    // form and not just the characters.
    CBuffer plain(256, TRUE);
    plain.WriteString(text);
    CCompress packer;
    packer.SetInput(plain.GetBuffer(), static_cast<int>(plain.GetBufferLen()));
    // EXPECT is needed because ASSERT returns without a value and would not compile in a function
    // that returns a CBuffer.
    EXPECT_EQ(1, packer.Compress());

    CBuffer reply(256, TRUE);
    reply.WriteInt(status);
    // With any other status the reply ends after its first integer, so the remaining arguments go
    // unused.
    if (status == 0)
    {
        reply.WriteInt(goodsId);
        reply.WriteInt(type);
        reply.WriteInt(packer.GetOutputLength());
        reply.Write(packer.GetOutput(), static_cast<UINT>(packer.GetOutputLength()));
    }
    return reply;
}

} // namespace

TEST(CompressedDocumentTest, DocumentIsReadAndStored)
{
    // Reading a document also stores it, so the store has to be open before the first read.
    doctorstore::ScopedStore store;
    ASSERT_TRUE(store.Opened());
    const CString text = "{\"公司名称\":\"浦发银行\",\"code\":\"600000\"}";
    CBuffer reply = MakeReply(0, 600000, 10001, text);
    reply.WriteInt(77); // whatever follows stays for the caller
    int status = -1, goodsId = 0, type = 0;
    CString read;
    ReadCompressedDocument(reply, status, goodsId, type, read);
    EXPECT_EQ(0, status);
    EXPECT_EQ(600000, goodsId);
    EXPECT_EQ(10001, type);
    EXPECT_EQ(text, read);
    EXPECT_EQ(77, reply.ReadInt());

    CString stored;
    ASSERT_EQ(0, CInfoFile::GetInstance().ReadCompanyText(600000, stored));
    EXPECT_EQ(text, stored);
    // The variable still holds the text of 600000, so this also shows that a miss, answered with
    // 100, empties it.
    EXPECT_EQ(100, CInfoFile::GetInstance().ReadCompanyText(600001, stored));
    EXPECT_TRUE(stored.IsEmpty());
}

TEST(CompressedDocumentTest, OtherStatusReadsNothingMore)
{
    CBuffer reply = MakeReply(3, 0, 0, "");
    reply.WriteInt(55);
    // The starting values differ from anything in the reply, so an output that was touched would
    // show.
    int status = 0, goodsId = 9, type = 9;
    CString text = "kept";
    ReadCompressedDocument(reply, status, goodsId, type, text);
    EXPECT_EQ(3, status);
    EXPECT_EQ(9, goodsId);
    EXPECT_EQ(CString("kept"), text);
    EXPECT_EQ(55, reply.ReadInt());
}

TEST(CompressedDocumentTest, DamagedRepliesFailCleanly)
{
    doctorstore::ScopedStore store;
    ASSERT_TRUE(store.Opened());
    int status, goodsId, type;
    CString text = "kept";

    // A packed length beyond the reply: the buffer's error, nothing allocated or stored.
    CBuffer cut(64, TRUE);
    cut.WriteInt(0);
    cut.WriteInt(1);
    cut.WriteInt(10002);
    // The length claims far more than the four bytes that follow, and the read ends in a thrown
    // int before any unpacking.
    cut.WriteInt(0x7FFFFFFF);
    cut.WriteInt(0);
    EXPECT_THROW(ReadCompressedDocument(cut, status, goodsId, type, text), int);
    EXPECT_EQ(CString("kept"), text);

    // Packed bytes whose prefix is impossible: the text stays as it was.
    CBuffer bogus(64, TRUE);
    bogus.WriteInt(0);
    bogus.WriteInt(2);
    bogus.WriteInt(10003);
    const BYTE packed[8] = {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4};
    // The length is true this time, so the failure comes from unpacking: nothing is thrown, the
    // text is kept and goods 2 gets no store entry.
    bogus.WriteInt(8);
    bogus.Write(packed, 8);
    ReadCompressedDocument(bogus, status, goodsId, type, text);
    EXPECT_EQ(CString("kept"), text);
    CString stored;
    EXPECT_EQ(100, CInfoFile::GetInstance().ReadCompanyText(2, stored));
}

TEST(CompressedDocumentTest, Md5Texts)
{
    // These are standard MD5 test values, given in lower case, so the letter case of the result is
    // checked as well.
    EXPECT_EQ(CString("d41d8cd98f00b204e9800998ecf8427e"), GetMD5Hex(""));
    EXPECT_EQ(CString("900150983cd24fb0d6963f7d28e17f72"), GetMD5Hex("abc"));
}
