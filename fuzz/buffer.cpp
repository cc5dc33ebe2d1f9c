// The reply buffer's readers, LZHUF unpacking and the compressed documents built on both. The
// first byte picks the routine; for the buffer readers each further selector byte names the
// next read, the rest being the buffer's content.
#include "core/text/Compress.h"
#include "core/diagnosis/CompressedDocument.h"
#include "fuzz/FuzzSupport.h"
#include "platform/wqc/Buffer.h"

#include <algorithm>
#include <vector>

namespace
{

void ReadFields(fuzz::Input& in)
{
    std::vector<uint8_t> ops;
    for (int i = 0; i < 32; ++i)
        ops.push_back(in.Byte());
    CBuffer buffer;
    in.FillBuffer(buffer);
    for (uint8_t op : ops)
    {
        try
        {
            switch (op % 15)
            {
            case 0:
                (void)buffer.ReadChar();
                break;
            case 1:
                (void)buffer.ReadByte();
                break;
            case 2:
                (void)buffer.ReadShort();
                break;
            case 3:
                (void)buffer.ReadWord();
                break;
            case 4:
                (void)buffer.ReadInt();
                break;
            case 5:
                (void)buffer.ReadDWord();
                break;
            case 6:
                (void)buffer.ReadInt64();
                break;
            case 7:
                (void)buffer.ReadFloat();
                break;
            case 8:
                (void)buffer.ReadDouble();
                break;
            case 9:
                (void)buffer.ReadXInt().GetValue();
                break;
            case 10:
                (void)buffer.ReadString();
                break;
            case 11:
                (void)buffer.ReadStringLong();
                break;
            case 12:
            {
                BYTE block[64];
                buffer.Read(block, op % 64u);
                break;
            }
            case 13:
                buffer.SkipData(op / 15u);
                break;
            default:
                buffer.Delete(op / 15u);
                break;
            }
        }
        catch (int)
        {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    fuzz::Input in(pData, nSize);
    switch (in.Byte() % 3)
    {
    case 0:
        ReadFields(in);
        break;
    case 1:
    {
        // Packed blocks as the static downloads carry them, up to 1 MiB unpacked (a larger
        // announced length is refused by size alone): blocks above 64 KiB are reached, and an
        // input's whole work stays bounded.
        CCompress unpack;
        unpack.SetInput(in.Rest(), static_cast<int>(in.RestSize()));
        if (unpack.Decompress(1 << 20))
        {
            // The unpacked bytes packed again must unpack to themselves, and packing them a
            // second time with the same packer gives the same block.
            const std::vector<BYTE> plain(unpack.GetOutput(),
                                          unpack.GetOutput() + unpack.GetOutputLength());
            CCompress pack;
            pack.SetInput(plain.data(), static_cast<int>(plain.size()));
            if (pack.Compress())
            {
                const std::vector<BYTE> packed(pack.GetOutput(),
                                               pack.GetOutput() + pack.GetOutputLength());
                CCompress again;
                again.SetInput(packed.data(), static_cast<int>(packed.size()));
                if (!again.Decompress(1 << 20) ||
                    again.GetOutputLength() != static_cast<int>(plain.size()) ||
                    !std::equal(plain.begin(), plain.end(), again.GetOutput()))
                    __builtin_trap();
                if (plain.size() <= (1u << 16))
                {
                    pack.SetInput(plain.data(), static_cast<int>(plain.size()));
                    if (!pack.Compress() ||
                        !std::equal(packed.begin(), packed.end(), pack.GetOutput(),
                                    pack.GetOutput() + pack.GetOutputLength()))
                        __builtin_trap();
                }
            }
        }
        break;
    }
    default:
    {
        fuzz::EnsureProgramFolder();
        CBuffer buffer;
        in.FillBuffer(buffer);
        int nStatus = 0, nGoodsID = 0, nType = 0;
        CString strText;
        try
        {
            ReadCompressedDocument(buffer, nStatus, nGoodsID, nType, strText, 1 << 20);
        }
        catch (int)
        {
        }
        break;
    }
    }
    return 0;
}
