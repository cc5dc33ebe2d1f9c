/*
 * Paints a five-level order book for one goods: sell levels on top, the last price in the middle,
 * buy levels below, each level with a volume bar. Values are not kept here. SetGoods registers the
 * panel with the value-data service, whose notifications lead to RefreshIfChanged; that compares
 * two update counters of the goods with the stored stamps and repaints on a difference. Draw then
 * reads the current values from the goods table, using the rectangles left by SetRect.
 */
#include "quotes/panels/BlockMmp_X2.h"

#include "core/base/DrawRoutines.h"
#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "core/diagnosis/TingPaiManager.h"
#include "core/quotes/FieldDraw.h"
#include "platform/win/gdi/Image.h"
#include "platform/wqframe/ResourceManager.h"

#include <algorithm>
#include <new>

IMPLEMENT_DYNAMIC(CBlockMmp_X2, CBlockWnd)

namespace mmpx2
{

// Field ids of CGoods::GetValue that the panel reads.
constexpr int kFieldPreClose = 0;
constexpr int kFieldLast = 4;
// A level's volume field is its price field + 500.
constexpr int kVolumeOffset = 500;
// The order book's volume fields, ten levels each side.
constexpr int kFirstBookVolume = 601;
constexpr int kLastBookVolume = 620;

constexpr int kBodyInset = 3;
constexpr int kInnerInset = 12;

// Returns null for id 0, without a table or for goods the table does not return, so callers check
// the result. They look the goods up on each use instead of holding the pointer.
CGoods* FindGoods(DWORD dwGoodsID)
{
    CGoodsTable* pTable = GetGoodsTable();
    return pTable && dwGoodsID != 0 ? pTable->GetGoods(dwGoodsID, FALSE) : nullptr;
}

} // namespace mmpx2

// DrawLevels depends on this order: entries 0 to 9 are the sell side, 10 and 11 the last price, 12
// to 19 the buy side. Even entries carry a label and the price, odd ones the volume of the same
// level, so 108 is followed by 608.
const CBlockMmp_X2::Item CBlockMmp_X2::s_items[kItemCount] = {
    {"卖⑤", 106}, {nullptr, 606}, {"卖④", 107}, {nullptr, 607}, {"卖③", 108},  {nullptr, 608},
    {"卖②", 109}, {nullptr, 609}, {"卖①", 110}, {nullptr, 610}, {"当前价", 4}, {nullptr, kNoField},
    {"买①", 111}, {nullptr, 611}, {"买②", 112}, {nullptr, 612}, {"买③", 113},  {nullptr, 613},
    {"买④", 114}, {nullptr, 614}, {"买⑤", 115}, {nullptr, 615},
};

CBlockMmp_X2::CBlockMmp_X2(CPage* pPage, CPageItem* pItem) : CBlockWnd(pPage, pItem)
{
    LoadImages();
}

CBlockMmp_X2::~CBlockMmp_X2()
{
    // The service holds a raw pointer to this panel, which must not outlive it. GetExisting can
    // return null, and then there is nothing to remove.
    if (CValueDataManager* pService = CValueDataManager::GetExisting())
        pService->RemoveCallback(this);
}

void CBlockMmp_X2::LoadImages()
{
    CResourceManager* pManager = CResourceManager::getInstance();
    m_pImgBuy = pManager->GetAppImage("chart_mmp_buy");
    m_pImgSell = pManager->GetAppImage("chart_mmp_sell");
}

int CBlockMmp_X2::SetGoods(DWORD dwGoodsID)
{
    // Setting the same goods again keeps the registration and the stamps; the result is 1 either
    // way.
    if (dwGoodsID != m_dwGoodsID)
    {
        m_dwGoodsID = dwGoodsID;
        m_pnStamps[0] = m_pnStamps[1] = 0;
        // Works although the id has already changed, because the callback is removed by panel and
        // not by goods.
        _DeleteSocketData();
        _RequestData();
        RefreshIfChanged();
    }
    return 1;
}

void CBlockMmp_X2::_RequestData()
{
    if (m_dwGoodsID != 0)
        CValueDataManager::GetInstance().AddCallback(m_dwGoodsID, this);
}

void CBlockMmp_X2::_DeleteSocketData()
{
    if (CValueDataManager* pService = CValueDataManager::GetExisting())
        pService->RemoveCallback(this);
}

void CBlockMmp_X2::OnAfterLogin(int nFlag)
{
    CBlockWnd::OnAfterLogin(nFlag);
    // A new connection starts the value-data service empty; until then the panel keeps its
    // last picture.
    _RequestData();
}

void CBlockMmp_X2::OnValueDataChanged(DWORD dwGoodsID)
{
    if (dwGoodsID == m_dwGoodsID)
        RefreshIfChanged();
}

void CBlockMmp_X2::RefreshIfChanged()
{
    // Leaves before the stamps are stored, so a change that arrives while the panel is hidden
    // still counts as new at the next call.
    if (!m_bShow)
        return;
    const CGoods* pGoods = mmpx2::FindGoods(m_dwGoodsID);
    if (!pGoods)
        return;
    const int nQuote = pGoods->m_pnUpdateCount[0];
    const int nDynamic = pGoods->m_pnUpdateCount[2];
    if (nQuote == m_pnStamps[0] && nDynamic == m_pnStamps[1])
        return;
    // Stored before painting, since UpdateWindow paints synchronously: a nested call already finds
    // the counters equal.
    m_pnStamps[0] = nQuote;
    m_pnStamps[1] = nDynamic;
    if (::IsWindow(m_hWnd))
    {
        Invalidate(TRUE);
        ::UpdateWindow(m_hWnd);
    }
}

void CBlockMmp_X2::SetRect(const CRect& rc)
{
    CBlockWnd::SetRect(rc);
    // The size passed in serves until the window exists; after that its real client area replaces
    // it.
    m_rcClient.SetRect(0, 0, rc.Width(), rc.Height());
    if (::IsWindow(m_hWnd))
        GetClientRect(&m_rcClient);
    m_rcBody = m_rcClient;
    m_rcBody.left += mmpx2::kBodyInset;
    m_rcBody.right -= mmpx2::kBodyInset;
}

void CBlockMmp_X2::OnSkinChanged()
{
    if (::IsWindow(m_hWnd))
    {
        CBlockWnd::OnSkinChanged();
        // The image pointers are fetched again so that drawing uses those of the new skin.
        LoadImages();
    }
}

void CBlockMmp_X2::Draw(CDC* pDC)
{
    // The view's background first: the levels are drawn over it without a fill of their own.
    CBlockWnd::Draw(pDC);
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    DrawBackground(pDC);
    DrawLevels(pDC);
    pDC->SetBkMode(nOldMode);
}

void CBlockMmp_X2::DrawBackground(CDC* pDC)
{
    const CRect& body = m_rcBody;
    if (body.IsRectEmpty())
        return;
    // DrawLevels computes the same middle; both must change together, or the last price leaves its
    // band.
    const int nMiddle = (body.top + body.bottom) / 2;
    auto centred = [&](CImage* pImage, int nTop, int nBottom)
    {
        if (!pImage || pImage->IsNull())
            return;
        const int w = pImage->GetWidth();
        const int h = pImage->GetHeight();
        const int x = body.left + (body.Width() - w) / 2;
        const int y = nTop + (nBottom - nTop - h) / 2;
        DrawTransparentImage(CRect(0, 0, w, h), CRect(x, y, x + w, y + h), pImage, pDC);
    };
    centred(m_pImgSell, body.top, nMiddle);
    centred(m_pImgBuy, nMiddle, body.bottom);

    const COLORREF clrLight = GetSkinColor("border_line_light");
    const COLORREF clrDark = GetSkinColor("border_line_dark");
    // Two two-pixel lines frame the last price. With a body from 0 to 300 the middle is 150, and
    // they start at 138 and 162.
    for (int y : {nMiddle - 12, nMiddle + 12})
    {
        pDC->FillSolidRect(body.left, y, body.Width(), 1, clrLight);
        pDC->FillSolidRect(body.left, y + 1, body.Width(), 1, clrDark);
    }
}

void CBlockMmp_X2::DrawLevels(CDC* pDC)
{
    const CRect& body = m_rcBody;
    const int nMiddle = (body.top + body.bottom) / 2;
    // Twelve row heights hold five levels a side plus the middle band. For a body from 0 to 300, h
    // is 25: sell rows start at 12, 37 up to 112, buy rows at 174 up to 274.
    const int h = body.Height() / 12;
    const int L = body.left + mmpx2::kInnerInset;
    const int R = body.right - mmpx2::kInnerInset;
    if (R <= L)
        return;
    const CSize sizeA = GetDigitFontSize("normalint");
    // Example: a body from 3 to 303 gives L 15, R 291 and v 82. With digits 7 wide, X is 127, the
    // volumes span 128 to 210 and D is 69.
    const int v = (R - L) * 3 / 10;
    const int X = body.left + v + 6 * sizeA.cx;
    const int nValueLeft = X + 1;
    const int nValueRight = X + 1 + v;
    // The room of the bars, right of the value column.
    const int D = R - (nValueRight + mmpx2::kInnerInset);

    const CGoods* pGoods = mmpx2::FindGoods(m_dwGoodsID);
    const INT64 nRefPrice = pGoods ? pGoods->GetValue(mmpx2::kFieldPreClose) : 1000;
    // Starts at 1 so the division below is never by zero. The scan covers all twenty book volumes,
    // not just the ten shown, so a large hidden level shortens the visible bars.
    INT64 nLargest = 1;
    if (pGoods)
        for (int f = mmpx2::kFirstBookVolume; f <= mmpx2::kLastBookVolume; ++f)
            nLargest = std::max(nLargest, pGoods->GetValue(f));
    const BOOL bSuspended =
        pGoods && CTingPaiManager::GetInstance().IsSuspended(static_cast<int>(m_dwGoodsID));

    CFont* pOldFont = pDC->GetCurrentFont();
    const COLORREF clrOldText = pDC->GetTextColor();
    for (int i = 0; i < m_nItemCount && i < kItemCount; ++i)
    {
        const Item& item = s_items[i];
        int nTop = 0;
        if (i < 10)
            nTop = body.top + h / 2 + (i / 2) * h;
        else if (i < 12)
            nTop = nMiddle - sizeA.cy / 2;
        else
            nTop = nMiddle + 2 * (h / 2) + ((i - 12) / 2) * h;
        const int nBottom = nTop + sizeA.cy;
        const BOOL bFirst = (i % 2) == 0;
        CRect rcCell =
            bFirst ? CRect(L, nTop, X, nBottom) : CRect(nValueLeft, nTop, nValueRight, nBottom);

        if (CFont* pFont = GetSkinFont(i == 10 || i == 11 ? "normaltextb" : "normaltext"))
            pDC->SelectObject(pFont);
        if (bFirst && item.pszLabel)
        {
            pDC->SetTextColor(GetSkinColor("valueexplain"));
            pDC->DrawText(item.pszLabel, -1, &rcCell, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        }
        if (item.nFieldID == kNoField)
            continue;
        // Suspended goods show the mark in place of the last price, moved right by one value
        // width.
        if (item.nFieldID == mmpx2::kFieldLast && bSuspended)
        {
            CRect rcMark = rcCell;
            rcMark.OffsetRect(v, 0);
            DrawSuspendedMark(pDC, rcMark, DT_RIGHT | DT_VCENTER | DT_SINGLELINE, FALSE);
        }
        else
        {
            CField field;
            field.m_rect = rcCell;
            field.m_nID = static_cast<int>(m_dwGoodsID);
            field.m_nFieldID = static_cast<short>(item.nFieldID);
            DrawFieldValue(pDC, &field);
        }

        // The volume bar of a level. Without room for bars the values are still drawn.
        if (bFirst || item.nFieldID == mmpx2::kFieldLast || !pGoods || D <= 0)
            continue;
        const INT64 nVolume = pGoods->GetValue(item.nFieldID);
        if (nVolume <= 0)
            continue;
        CRect rcBar = rcCell;
        rcBar.DeflateRect(0, sizeA.cy / 3);
        // 64-bit: a volume of ten million shares times a few hundred pixels is past 32 bits.
        const INT64 nLength = std::max<INT64>(1, INT64(D) * nVolume / nLargest);
        rcBar.left = R - static_cast<int>(std::min<INT64>(nLength, D));
        rcBar.right = R;
        const INT64 nPrice = pGoods->GetValue(item.nFieldID - mmpx2::kVolumeOffset);
        // The bar's colour compares the level's price with the previous close; it does not tell
        // buy from sell.
        const char* pszColor = nPrice > nRefPrice ? "rise" : nPrice < nRefPrice ? "fall" : "equal";
        pDC->FillSolidRect(&rcBar, GetSkinColor(pszColor));
    }
    pDC->SetTextColor(clrOldText);
    if (pOldFont)
        pDC->SelectObject(pOldFont);
}

CBlockWnd* NewBlockMmp_X2(CPage* pPage, CPageItem* pItem)
{
    // Gives null when memory runs out, so the caller has to check.
    return new (std::nothrow) CBlockMmp_X2(pPage, pItem);
}
