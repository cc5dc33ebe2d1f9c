#pragma once
// LZHUF packing (LZSS with adaptive Huffman coding) of static downloads, diagnosis documents
// and news replies. A packed block is a 4-byte little-endian unpacked length followed by the
// bit stream, most significant bit first.
#include "platform/win/base/WinDef.h"

#include <cstdint>
#include <memory>

class CCompress
{
public:
    // The largest unpacked length a block may announce.
    static constexpr int MAX_UNPACKED = 0x10000000;
    // The format's largest expansion: a literal costs at least 1 bit and a match of at most
    // 60 bytes at least 10 (a 1-bit character code, a 3-bit position code and 6 plain bits),
    // so no stream yields more than 6 bytes per bit, 48 per packed byte. A prefix beyond this
    // multiple of the stream's size cannot be genuine and is refused before anything is
    // allocated.
    static constexpr int MAX_RATIO = 48;

    CCompress();
    virtual ~CCompress();
    CCompress(const CCompress&) = delete;
    CCompress& operator=(const CCompress&) = delete;

    // The input of the next call; not owned, it must outlive the call.
    void SetInput(const void* pData, int nLength)
    {
        m_pInput = static_cast<const BYTE*>(pData);
        m_nInputLen = nLength;
    }

    // Packs the input. 0 when the input is missing (a null pointer with a length, or a negative
    // length) or memory ran out, else 1 with the packed block as the output. An empty input
    // packs to the bare length prefix 0.
    int Compress();

    // Unpacks the input. 0 when the length prefix is missing or negative, above nMaxLength (at
    // most MAX_UNPACKED) or above MAX_RATIO times the size of the stream behind it, or when
    // memory ran out; else 1 with exactly the announced number of bytes as the output (none for
    // a prefix of 0). Bits missing at the end of a cut stream read as zero.
    int Decompress(int nMaxLength = MAX_UNPACKED);

    // The result of the last successful call; stays valid until the next call.
    const BYTE* GetOutput() const { return m_pOutput.get(); }
    int GetOutputLength() const { return m_nResultLen; }

private:
    static constexpr int N = 4096;
    static constexpr int F = 60;
    static constexpr int THRESHOLD = 2;
    static constexpr int NIL = N;
    static constexpr int N_CHAR = 256 - THRESHOLD + F;
    static constexpr int T = N_CHAR * 2 - 1;
    static constexpr int R = T - 1;
    static constexpr unsigned MAX_FREQ = 0x8000;

    bool EnsureOutput(size_t nSize);
    void PutByte(BYTE b);
    void PutBits(int nCount, uint32_t nBits);
    void FlushBits();
    int GetBit();
    int GetByte();

    void StartHuff();
    void Reconstruct();
    void Update(int c);
    void EncodeChar(int c);
    void EncodePosition(int c);
    int DecodeChar();
    int DecodePosition();

    void InitTree();
    void InsertNode(int r);
    void DeleteNode(int p);

    const BYTE* m_pInput = nullptr;
    int m_nInputLen = 0;
    std::unique_ptr<BYTE[]> m_pOutput;
    size_t m_nOutputSize = 0;
    int m_nResultLen = 0;

    // Coder state of one call.
    BYTE m_ring[N + F - 1];
    uint32_t m_freq[T + 1];
    int16_t m_prnt[T + N_CHAR];
    int16_t m_son[T];
    int16_t m_lson[N + 1];
    int16_t m_rson[N + 257];
    int16_t m_dad[N + 1];
    int m_matchPosition = 0;
    int m_matchLength = 0;
    uint32_t m_putBuf = 0;
    int m_putLen = 0;
    uint32_t m_getBuf = 0;
    int m_getLen = 0;
    size_t m_readPos = 0;
    size_t m_writePos = 0;
};
