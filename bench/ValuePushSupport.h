#pragma once
// What the value-data benchmarks push: the test server's reply of each goods' state and its
// whole dynamic record in the plain five-level form, and a callback that only counts.
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/goods/QuoteFieldCodec.h"
#include "core/quotes/ValueDataManager.h"
#include "platform/wqc/Buffer.h"
#include "testkit/codec/BitWriter.h"
#include "testkit/codec/QuoteFieldEncoder.h"

#include <vector>

namespace benchpush
{

class Counter : public IValueDataCallback
{
public:
    void OnValueDataChanged(DWORD) override { ++m_nCalls; }
    INT64 m_nCalls = 0;
};

inline CDynamicQuote Record(int i, int nStep)
{
    CDynamicQuote r{};
    const int close = 1000 + i % 700;
    r.m_dwTime = 100500 + static_cast<DWORD>(nStep) * 3;
    r.m_nOpen = close + 2;
    r.m_nHigh = close + 9;
    r.m_nLow = close - 7;
    r.m_nLast = close + nStep % 5;
    r.m_xVolume = INT64(1000 + i) * 100 * (nStep + 1);
    r.m_xAmount = r.m_xVolume.GetValue() * r.m_nLast * 10;
    r.m_dwTradeCount = static_cast<DWORD>(300 + i + nStep);
    r.m_cBidLevels = r.m_cAskLevels = 5;
    for (int k = 0; k < 5; ++k)
    {
        r.m_pnBidPrice[9 - k] = r.m_nLast - k - 1;
        r.m_pnAskPrice[k] = r.m_nLast + k;
        r.m_pxBidVolume[9 - k] = INT64(10 + k + i % 13) * 100;
        r.m_pxAskVolume[k] = INT64(20 + k + i % 7) * 100;
    }
    r.m_nAvgBidPrice = r.m_nLow * 10 - 50;
    r.m_xTotalBidVolume = INT64(5000 + i) * 100;
    r.m_nAvgAskPrice = r.m_nHigh * 10 + 70;
    r.m_xTotalAskVolume = INT64(4000 + i) * 100;
    r.m_xInnerVolume = r.m_xVolume.GetValue() / 2;
    r.m_xCurVolume = INT64(nStep + 1) * 100;
    r.m_cDirection = 1;
    r.m_nEarlierPrice = r.m_nLast - 5;
    return r;
}

// The goods ids: Shanghai shares from 600000.
inline DWORD IdOf(int i)
{
    return MARKET_SH * 1000000 + 600000 + static_cast<DWORD>(i);
}

// A push of the goods first .. first + count - 1: each one's state and whole dynamic record.
inline std::vector<BYTE> Push(int nStep, int nFirst, int nCount)
{
    CQuoteRecordForm form;
    form.nPriceFactor = 10;
    CBuffer out;
    out.WriteShort(nCount);
    for (int i = nFirst; i < nFirst + nCount; ++i)
    {
        CGoods* g = GetGoodsTable()->GetGoods(IdOf(i), FALSE);
        CBitWriter w;
        EncodeStockRecord(w, *g, nullptr, Record(i, nStep), form);
        out.WriteInt(static_cast<INT32>(IdOf(i)));
        out.WriteChar(0x12); // state and dynamic record
        const char prefix[4] = {};
        out.Write(prefix, sizeof(prefix));
        out.WriteChar(0);
        w.FlushTo(out);
        out.WriteChar(0); // no market breadth
    }
    return std::vector<BYTE>(out.GetBuffer(), out.GetBuffer() + out.GetBufferLen());
}

} // namespace benchpush
