/*
 * Draws the six scores of a goods as bars with a value axis, and turns its grade level into a
 * frame of the rating picture. DrawScoreBars builds a CGraphBarZG on the stack for each dimension:
 * Init splits the slot into bar and label areas, m_nValue is set from GetDimensionScore, and Draw
 * paints the result, so the three steps have to come in this order. Nothing is cached between
 * calls; grade and scores are read under the goods' lock each time.
 */
#include "diagnosis/blocks/DoctorScoreGraph.h"

#include "core/base/DrawRoutines.h"
#include "core/base/ShellServices.h"
#include "core/goods/Goods.h"
#include "core/goods/GoodsTable.h"
#include "platform/win/gdi/Dc.h"
#include "platform/win/kernel/Sync.h"
#include "platform/wqframe/ResourceManager.h"

#include <algorithm>

namespace doctorscoregraph
{

struct Dimension
{
    int nFieldID;
    const char* pszLine1;
    const char* pszLine2;
};

// The position is the nIndex of GetDimensionScore and Init, and DrawScoreBars gives the first two
// the technical look. The field IDs do not follow the order of the rows, so a row has to move as a
// whole.
const Dimension kDimensions[doctor::kDimensionCount] = {
    {-8006, "个股", "走势"}, {-8007, "板块", "走势"}, {-8000, "公司", "运营"},
    {-8002, "行业", "背景"}, {-8001, "消息", "测评"}, {-8003, "机构", "动向"},
};

// Frame of the rating picture by level 0-12: A+ B+ C+ D+, then the minus grades, then the plain
// ones.
const int kFrameOfLevel[13] = {0, 7, 11, 3, 6, 10, 2, 5, 9, 1, 4, 8, 0};

// The height of "a" in a digit font.
int LetterHeight(const char* pszFont)
{
    return GetDigitFontSize(pszFont).cy;
}

// Text in a font and colour into a rectangle; the DC's font and colour come back.
void DrawTextIn(CDC* pDC, const CString& strText, const CRect& rc, const char* pszFont,
                COLORREF clr, UINT nFormat)
{
    CFont* pFont = GetSkinFont(pszFont);
    CFont* pOld = pFont != nullptr ? pDC->SelectObject(pFont) : nullptr;
    const COLORREF clrOld = pDC->SetTextColor(clr);
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    // DrawText takes a rectangle it may write to, hence the copy. DT_NOPREFIX keeps an ampersand
    // as a character, and the callers' DT_BOTTOM works only together with DT_SINGLELINE.
    CRect rcText = rc;
    pDC->DrawText(strText, strText.GetLength(), &rcText, nFormat | DT_SINGLELINE | DT_NOPREFIX);
    pDC->SetBkMode(nOldMode);
    pDC->SetTextColor(clrOld);
    if (pOld != nullptr)
        pDC->SelectObject(pOld);
}

} // namespace doctorscoregraph

int GetRatingFrameOfLevel(int nLevel)
{
    if (nLevel < 0 || nLevel > 12)
        return 0;
    // Levels climb from D- to A+, while the picture groups the plus, minus and plain grades: level
    // 12 gives frame 0 (A+), level 3 frame 3 (D+) and level 1 frame 7 (D-).
    return doctorscoregraph::kFrameOfLevel[nLevel];
}

int GetRatingFrame(DWORD dwGoodsID)
{
    CGoods* pGoods = GetGoodsTable()->GetGoods(dwGoodsID, FALSE);
    if (pGoods == nullptr)
        return 0;
    int nLevel = 0;
    {
        CSingleLock lock(&pGoods->m_lock, TRUE);
        nLevel = pGoods->m_nGrade;
    }
    return GetRatingFrameOfLevel(nLevel);
}

bool IsRatedGoods(DWORD dwGoodsID)
{
    CGoods* pGoods = GetGoodsTable()->GetGoods(dwGoodsID, FALSE);
    if (pGoods == nullptr)
        return false;
    CSingleLock lock(&pGoods->m_lock, TRUE);
    return pGoods->m_nGrade >= 1 && pGoods->m_nGrade <= 12;
}

INT32 GetDimensionScore(int nIndex, DWORD dwGoodsID)
{
    if (nIndex < 0 || nIndex >= doctor::kDimensionCount)
        return 0;
    CGoods* pGoods = GetGoodsTable()->GetGoods(dwGoodsID, FALSE);
    if (pGoods == nullptr)
        return 0;
    CSingleLock lock(&pGoods->m_lock, TRUE);
    // The value is returned as stored; DrawScoreBars raises a negative score to 0 and
    // CGraphBarZG::Draw caps one that is too large.
    return static_cast<INT32>(pGoods->GetValue(doctorscoregraph::kDimensions[nIndex].nFieldID));
}

void CGraphBarZG::Init(int nLeft, int nTop, int nRight, int nBottom, int nStyle, int nIndex)
{
    m_rcSlot.SetRect(nLeft, nTop, nRight, nBottom);
    m_nStyle = nStyle;
    // Room for two label lines and one pixel. With a letter height of 12 the band is 25, so a slot
    // from 252 to 396 gets labels from 371 and a bar area down to 365. A slot of 31 pixels or less
    // is too short for that; its bar area is the upper 70 percent, 21 of 30 pixels.
    const int nBand = 2 * doctorscoregraph::LetterHeight("normalint") + 1;
    m_rcLabel.SetRect(nLeft, nBottom - nBand, nRight, nBottom);
    if (nBand + 6 < nBottom - nTop)
        m_rcBarArea.SetRect(nLeft, nTop, nRight, nBottom - nBand - 6);
    else
        m_rcBarArea.SetRect(nLeft, nTop, nRight, nTop + (nBottom - nTop) * 7 / 10);
    m_strLabel1.Empty();
    m_strLabel2.Empty();
    if (nIndex >= 0 && nIndex < doctor::kDimensionCount)
    {
        m_strLabel1 = doctorscoregraph::kDimensions[nIndex].pszLine1;
        m_strLabel2 = doctorscoregraph::kDimensions[nIndex].pszLine2;
    }
}

void CGraphBarZG::Draw(CDC* pDC) const
{
    if (pDC == nullptr)
        return;
    CResourceManager* pSkin = CResourceManager::getInstance();
    const bool bTechnical = m_nStyle == kTechnical;
    const COLORREF clrEdge = pSkin->GetAppColor(bTechnical ? "color_ex3" : "color_ex1");
    const COLORREF clrHigh = pSkin->GetAppColor(bTechnical ? "color_ex4" : "color_ex2");
    const COLORREF clrValue = bTechnical ? GetSkinColor("text") : RGB(0, 196, 255);

    // Scores come from the server: one beyond the scale must not draw outside the slot.
    const int v = std::clamp(static_cast<int>(m_nValue), 0, doctor::kFullScore);
    const int l = m_rcBarArea.left, t = m_rcBarArea.top, r = m_rcBarArea.right,
              b = m_rcBarArea.bottom;
    // In a bar area 113 high a score of 856 gives h = 96 and the text 8.5, as the second decimal
    // is cut off and not rounded. A score of 0 leaves an empty rectangle and no bar, but its value
    // is still written.
    const int h = (b - t) * v / doctor::kFullScore;
    const CRect rcBar(l + 1, b - h, r - 1, b);
    if (!rcBar.IsRectEmpty())
        FillPeakGradient(clrHigh, rcBar, clrEdge, pDC);

    CString strValue;
    strValue.Format("%d.%d", v / 100, (v % 100) / 10);
    const int hn = doctorscoregraph::LetterHeight("normalint");
    doctorscoregraph::DrawTextIn(pDC, strValue, CRect(l, b - h - 5 - hn, r, b - h - 5), "smallint",
                                 clrValue, DT_CENTER | DT_BOTTOM);

    const COLORREF clrText = GetSkinColor("text");
    doctorscoregraph::DrawTextIn(pDC, m_strLabel1, m_rcLabel, "smalltext", clrText,
                                 DT_CENTER | DT_TOP);
    doctorscoregraph::DrawTextIn(pDC, m_strLabel2, m_rcLabel, "smalltext", clrText,
                                 DT_CENTER | DT_BOTTOM);
}

void DrawScoreBars(const CRect& rect, CDC* pDC, DWORD dwGoodsID, int nStyle)
{
    if (pDC == nullptr || rect.IsRectEmpty())
        return;
    const int L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
    // Six bars of 32 pixels take 192 of the 216; what the width has beyond 216 sets the gaps. A
    // width of 417 gives c = 201, a first bar at L + 37 and a step of 32 + 28 = 60.
    const int c = (R - L) - 216;
    const int h0 = doctorscoregraph::LetterHeight("smallint");
    // The space left above the bars holds the value text of a full bar, which stands 5 pixels over
    // it.
    const int t = T + h0 + 8;
    const int b = B - 8;

    int f = b;
    int x = L + c / 7 + c / 21;
    for (int i = 0; i < doctor::kDimensionCount; ++i)
    {
        CGraphBarZG bar;
        bar.Init(x, t, x + 32, b, i < 2 ? CGraphBarZG::kTechnical : CGraphBarZG::kFundamental, i);
        bar.m_nValue = std::max<INT32>(GetDimensionScore(i, dwGoodsID), 0);
        bar.Draw(pDC);
        if (i == 0)
            f = bar.m_rcBarArea.bottom + 1;
        x = x + 32 + c / 7;
    }

    const bool bRating = nStyle == doctor::kRatingStyle;
    const COLORREF clrOuter =
        GetSkinColor(bRating ? "no_main_them_border_line_2" : "border_line_light");
    const COLORREF clrInner =
        GetSkinColor(bRating ? "no_main_them_border_line_1" : "border_line_dark");
    DrawBorderLine(pDC, CRect(L + c / 14, f - 2, R - 25, f), clrInner, clrOuter, 1);
    DrawBorderLine(pDC, CRect(R - 26, t, R - 24, f), clrInner, clrOuter, 2);
    const int s = (f - t) / 10;
    for (int i = 0; i < 10; ++i)
    {
        // With t = 252 and f = 366 the step s is 11, and y runs from 253 to 352. The ticks for 10
        // and 5 are 2 pixels longer; 0 has no tick, as the base line marks it.
        const int y = t + 1 + i * s;
        const int e = (i == 0 || i == 5) ? 2 : 0;
        DrawBorderLine(pDC, CRect(R - 29 - e, y - 2, R - 26, y), clrInner, clrOuter, 1);
    }

    const CRect rcScale(R - 21, t - 5, R - 3, f + 5);
    const char* pszFont = bRating ? "smallintb" : "smallint";
    const COLORREF clrText = GetSkinColor("text");
    doctorscoregraph::DrawTextIn(pDC, "10", rcScale, pszFont, clrText, DT_LEFT | DT_TOP);
    doctorscoregraph::DrawTextIn(pDC, "0", rcScale, pszFont, clrText, DT_LEFT | DT_BOTTOM);
}
