#pragma once
// CBlockChiCangSplitter: the narrow strip above the positions grid ("blockchicangsplitter"). Its
// XML window holds "btnaddchicang" (a buy of a stock to hold) and "btnchicangjx" (the trade
// history); the strip keeps the first centred and the second beside it, and tells a guest that
// guest positions are not uploaded.
#include "shell/frame/BlockTab.h"

class CBlockChiCangSplitter : public CBlockWidgets
{
public:
    CBlockChiCangSplitter(CPage* pPage, CPageItem* pItem) : CBlockWidgets(pPage, pItem) {}

    void SetRect(const CRect& rc) override;
    void OnAfterLogin(int nFlag) override;
    void Draw(CDC* pDC) override;

    // Whether the current user has an account (no "X_" in the name); 0 until the first login.
    BOOL IsRegisteredUser() const { return m_bRegistered; }
    // The guest notice.
    static const char* GuestNotice() { return "  游客持仓数据不支持上传到云端"; }

private:
    int m_bRegistered = 0;
};

// The creator of the page factory ("blockchicangsplitter").
CBlockWnd* NewBlockChiCangSplitter(CPage* pPage, CPageItem* pItem);
