#pragma once
// Checksums and digests of byte ranges.
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

// CRC-16/XMODEM: polynomial 0x1021, most significant bit first, start 0, no final XOR.
WORD CRC16(const BYTE* pData, int nLength);

// The sum of all bytes modulo 256; 0 for an empty range.
BYTE SumBytes(const BYTE* pData, int nLength);

// The MD5 of the text's bytes as 32 lower-case hexadecimal digits.
CString GetMD5Hex(const CString& strText);
