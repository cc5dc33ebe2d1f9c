#pragma once
// CBlockMmp_X2: the five-level bid/ask panel ("blockmmp_x2"). The five best sell levels above,
// the current price in the middle and the five best buy levels below, each level with its price,
// its volume and a bar comparing the volume with the largest of the book. It has no series of
// its own: it follows its goods through the value-data service and paints from the goods'
// quote record, repainting only when the goods' update stamps move. A suspended goods shows
// "停牌" in place of the current price. User-interface thread only.
#include "core/quotes/ValueDataManager.h"
#include "platform/wqframe/Page.h"

class CImage;

class CBlockMmp_X2 : public CBlockWnd, public IValueDataCallback
{
    DECLARE_DYNAMIC(CBlockMmp_X2)
public:
    // One entry of the row tables: a label (or none) and a field of CGoods::GetValue.
    struct Item
    {
        const char* pszLabel;
        int nFieldID;
    };
    static constexpr int kItemCount = 22;
    // -9999: the item shows nothing.
    static constexpr int kNoField = -9999;
    static const Item s_items[kItemCount];

    CBlockMmp_X2(CPage* pPage = nullptr, CPageItem* pItem = nullptr);
    ~CBlockMmp_X2() override;

    // ---- The block's own operations ----
    // Repaints when the goods' update stamps moved since the last paint (only while shown).
    virtual void RefreshIfChanged();
    virtual void DrawLevels(CDC* pDC);
    virtual void DrawBackground(CDC* pDC);

    // ---- Page framework ----
    int SetGoods(DWORD dwGoodsID) override;
    void OnSkinChanged() override;
    void OnAfterLogin(int nFlag) override;
    void _RequestData() override;
    void _DeleteSocketData() override;
    void Draw(CDC* pDC) override;
    void SetRect(const CRect& rc) override;

    // ---- Value data ----
    void OnValueDataChanged(DWORD dwGoodsID) override;

    // ---- State, read by tests ----
    CImage* m_pImgBuy = nullptr;
    CImage* m_pImgSell = nullptr;
    int m_pnStamps[2] = {0, 0}; // the goods' quote and dynamic update counts last painted
    int m_nItemCount = kItemCount;
    CRect m_rcClient;
    CRect m_rcBody; // the client area less 3 pixels left and right

protected:
    void LoadImages();
};

// The creator of the page factory ("blockmmp_x2").
CBlockWnd* NewBlockMmp_X2(CPage* pPage, CPageItem* pItem);
