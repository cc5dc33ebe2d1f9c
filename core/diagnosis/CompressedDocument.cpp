/*
 * Reads one packed document from a reply, unpacks it and files its text in the document store
 * under a key made from the content. The text passes through two temporary buffers, one to decode
 * the unpacked string and one to build the stored form.
 */
#include "core/diagnosis/CompressedDocument.h"

#include "core/text/Compress.h"
#include "core/diagnosis/InfoFile.h"
#include "platform/sigil/MD5Coder.h"

void ReadCompressedDocument(CBuffer& buffer, int& nStatus, int& nGoodsID, int& nType,
                            CString& strText, int nMaxLength)
{
    nStatus = buffer.ReadInt();
    if (nStatus != 0)
        return;
    nGoodsID = buffer.ReadInt();
    nType = buffer.ReadInt();
    const INT32 packedLength = buffer.ReadInt();
    if (packedLength < 0 || static_cast<UINT>(packedLength) > buffer.GetBufferLen())
        throw CBuffer::ErrBadLength;
    const BYTE* packed = buffer.GetBuffer();
    CCompress unpacker;
    unpacker.SetInput(packed, packedLength);
    // The input points into the reply buffer itself, so it is unpacked before its bytes are
    // skipped. They are skipped even when unpacking fails, which leaves strText untouched although
    // the ids are already set.
    const int unpacked = unpacker.Decompress(nMaxLength);
    buffer.SkipData(static_cast<UINT>(packedLength));
    if (!unpacked || unpacker.GetOutputLength() <= 0)
        return;

    CBuffer plain(8192, TRUE);
    plain.Write(unpacker.GetOutput(), static_cast<UINT>(unpacker.GetOutputLength()));
    strText = plain.ReadString();

    // The key's length and digest are taken over this stored form, not over the bare text, so they
    // describe exactly the bytes handed to Write.
    CBuffer stored(8192, TRUE);
    stored.WriteStringLong(strText);
    CNewsIndex key;
    key.nGoodsID = nGoodsID;
    key.nType = nType;
    key.nLength = stored.GetBufferLen();
    CMD5Coder::EncodeMD5Raw(stored.GetBuffer(), stored.GetBufferLen(), key.digest);
    key.nPacked = 0;
    CInfoFile::GetInstance().Write(key, stored.GetBuffer());
}
