#pragma once
// Helpers of the series decoding tests: encoded bits as bytes and as a decoder's stream, and the
// prices of an order-queue array.
#include "core/wire/BitStream.h"
#include "core/goods/QueueMatrix.h"
#include "testkit/codec/BitWriter.h"

#include <string>
#include <vector>

namespace seriestest
{

inline std::string Bytes(const CBitWriter& w)
{
    const std::vector<BYTE> b = w.GetBytes();
    return std::string(b.begin(), b.end());
}

// A decoder's view of encoded bits.
struct Stream
{
    explicit Stream(const CBitWriter& w) : bytes(w.GetBytes()), stream(bytes.data(), Size()) {}
    UINT Size() const { return static_cast<UINT>(bytes.size()); }
    std::vector<BYTE> bytes;
    CBitStream stream;
};

inline std::vector<DWORD> Prices(const CSortArray<CHisOrderQueue>& arr)
{
    std::vector<DWORD> out;
    for (INT_PTR i = 0; i < arr.GetSize(); ++i)
        out.push_back(arr[i].m_dwPrice);
    return out;
}

} // namespace seriestest
