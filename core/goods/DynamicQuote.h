#pragma once
// The dynamic quote part of a quote record and the order-flow block it carries.
#include "platform/win/base/WinDef.h"
#include "platform/wqc/XInt32.h"

#include <cstddef>
#include <cstring>

// Order-flow statistics of one goods by order class (0 smallest to 3 largest); 96 bytes in
// every stored form.
struct COrderFlowBlock
{
    DWORD m_pdwCount1[4]; // first count per class
    DWORD m_pdwCount2[4]; // second count per class
    XInt32 m_pxBuyVolume[4];
    XInt32 m_pxSellVolume[4];
    XInt32 m_pxBuyAmount[4];
    XInt32 m_pxSellAmount[4];

    void Clear() { *this = COrderFlowBlock{}; }
};

// One decoded dynamic quote record. Prices are in record units (the stored x1000 price divided
// by the record's price factor) unless a field says stored units. The twenty prices form one
// ascending ladder around the spread: bid level 10 .. bid level 1, ask level 1 .. ask level 10.
struct CDynamicQuote
{
    DWORD m_dwReserved; // not written by the decoders
    DWORD m_dwTime;     // HHMMSS
    int m_nOpen;
    int m_nHigh;
    int m_nLow;
    int m_nLast;
    XInt32 m_xVolume;
    XInt32 m_xAmount;
    DWORD m_dwTradeCount;
    XInt32 m_xOpenInterest;   // futures
    BYTE m_cBidLevels;        // number of bid levels present
    BYTE m_cAskLevels;        // number of ask levels present
    int m_pnBidPrice[10];     // level 10 first, the best bid last
    int m_pnAskPrice[10];     // the best ask first
    XInt32 m_pxBidVolume[10]; // level 10 first
    XInt32 m_pxAskVolume[10]; // level 1 first
    int m_nAvgBidPrice;       // stored units
    XInt32 m_xTotalBidVolume;
    int m_nAvgAskPrice; // stored units
    XInt32 m_xTotalAskVolume;
    XInt32 m_xInnerVolume;
    XInt32 m_xCurVolume;      // last trade
    signed char m_cDirection; // trade direction -1, 0, 1 or 2 as sent
    XInt32 m_xCurOIChange;    // futures
    int m_nEarlierPrice;      // the price some minutes back
    int m_nStrength;
    COrderFlowBlock m_pFlow[2];
    int m_nNominalPrice; // Hong Kong
    BYTE m_cAuction;     // 1 when the order book holds the call-auction state

    // Every byte zero. The decoders clear a record for each one they read: for an object of
    // this size the compiler's own clearing is a string instruction several times slower than
    // plain stores, so the zero is hidden from it and stored sixteen bytes at a time.
    void Clear()
    {
        UINT64 zero[2] = {};
        __asm__("" : : "r"(zero) : "memory");
        BYTE* p = reinterpret_cast<BYTE*>(this);
        size_t i = 0;
#pragma GCC unroll 32
        for (; i + 16 <= sizeof(*this); i += 16)
            std::memcpy(p + i, zero, 16);
        std::memcpy(p + i, zero, sizeof(*this) - i);
    }

    // A copy of another record (not itself). For the same reason as Clear, the compiler's own
    // copy of this size is a string instruction, about twice as slow here as sixteen bytes at a
    // time through a register.
    void CopyFrom(const CDynamicQuote& other)
    {
        const BYTE* from = reinterpret_cast<const BYTE*>(&other);
        BYTE* to = reinterpret_cast<BYTE*>(this);
        size_t i = 0;
#pragma GCC unroll 32
        for (; i + 16 <= sizeof(*this); i += 16)
        {
            BYTE chunk[16];
            std::memcpy(chunk, from + i, 16);
            std::memcpy(to + i, chunk, 16);
        }
        BYTE rest[sizeof(*this) % 16];
        std::memcpy(rest, from + i, sizeof(rest));
        std::memcpy(to + i, rest, sizeof(rest));
    }

    // A copy of another record's every field but the order flow, which is left as it was: the
    // part a five-level difference decoded into a record changes before it has decoded (it
    // clears the flow only then), so the part to set aside for a decode that may fail. In
    // sixteen-byte pieces as CopyFrom, the last one of the part before the flow overlapping the
    // one before it.
    void CopyAllButFlowFrom(const CDynamicQuote& other)
    {
        constexpr size_t nHead = offsetof(CDynamicQuote, m_pFlow);
        constexpr size_t nTail = offsetof(CDynamicQuote, m_nNominalPrice);
        static_assert(nHead >= 16 && nTail == nHead + sizeof(m_pFlow) &&
                      sizeof(*this) - nTail == 8);
        const BYTE* from = reinterpret_cast<const BYTE*>(&other);
        BYTE* to = reinterpret_cast<BYTE*>(this);
        auto piece = [&](size_t nAt)
        {
            BYTE chunk[16];
            std::memcpy(chunk, from + nAt, 16);
            std::memcpy(to + nAt, chunk, 16);
        };
        size_t i = 0;
#pragma GCC unroll 16
        for (; i + 16 <= nHead; i += 16)
            piece(i);
        if (i != nHead)
            piece(nHead - 16);
        UINT64 qwTail;
        std::memcpy(&qwTail, from + nTail, 8);
        std::memcpy(to + nTail, &qwTail, 8);
    }

    // The order flow as in a cleared record, sixteen bytes at a time (see Clear).
    void ClearFlow()
    {
        UINT64 zero[2] = {};
        __asm__("" : : "r"(zero) : "memory");
        BYTE* p = reinterpret_cast<BYTE*>(m_pFlow);
        static_assert(sizeof(m_pFlow) % 16 == 0);
#pragma GCC unroll 16
        for (size_t i = 0; i < sizeof(m_pFlow); i += 16)
            std::memcpy(p + i, zero, 16);
    }

    // Level i (1 = best) of each side.
    int GetBidPrice(int i) const
    {
        return m_pnBidPrice[10 - i];
    }
    XInt32 GetBidVolume(int i) const
    {
        return m_pxBidVolume[10 - i];
    }
    int GetAskPrice(int i) const
    {
        return m_pnAskPrice[i - 1];
    }
    XInt32 GetAskVolume(int i) const
    {
        return m_pxAskVolume[i - 1];
    }
};
