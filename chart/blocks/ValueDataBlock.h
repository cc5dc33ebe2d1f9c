#pragma once
// CValueDataBlock: a block that follows its goods' quote through the value-data service while it
// is shown and repaints on every update; the chart's header strips build on it.
#include "core/quotes/ValueDataManager.h"
#include "platform/wqframe/Page.h"

class CValueDataBlock : public CBlockWnd, public IValueDataCallback
{
    DECLARE_DYNAMIC(CValueDataBlock)
public:
    CValueDataBlock(CPage* pPage = nullptr, CPageItem* pItem = nullptr);
    // The service lets the block go first.
    ~CValueDataBlock() override;

    // Registers the block for its goods once (nothing without a goods).
    void _RequestData() override;
    // Unregisters the block from whatever goods it follows.
    void _DeleteSocketData() override;
    // Shown, the block follows its goods' quote; hidden, it lets the value data go.
    void SetVisible(BOOL bVisible) override;
    // The window repainted, once it exists.
    void OnValueDataChanged(DWORD dwGoodsID) override;
};
