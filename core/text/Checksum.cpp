/*
 * Computes two checksums over byte ranges and passes MD5 hashing on to CMD5Coder; a null pointer
 * or a length below one makes either checksum 0.
 */
#include "core/text/Checksum.h"

#include "platform/sigil/MD5Coder.h"

WORD CRC16(const BYTE* pData, int nLength)
{
    uint32_t crc = 0;
    for (int i = 0; pData != nullptr && i < nLength; ++i)
    {
        // The byte enters at bits 8 to 15, where the 0x8000 test meets it; what is shifted higher
        // is masked off at the end.
        crc ^= static_cast<uint32_t>(pData[i]) << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
    }
    return static_cast<WORD>(crc & 0xFFFF);
}

BYTE SumBytes(const BYTE* pData, int nLength)
{
    unsigned sum = 0;
    for (int i = 0; pData != nullptr && i < nLength; ++i)
        sum += pData[i];
    return static_cast<BYTE>(sum & 0xFF);
}

CString GetMD5Hex(const CString& strText)
{
    return CMD5Coder::EncodeMD5(strText);
}
