/*
 * Keeps a position value with its advice texts and paints them as a gauge. Values enter through
 * DoMessage, either with message 3125 or through TakeHeldValue, which replays the holder's value
 * when the window is created or shown. DoMessage stores the value, its predecessor and the texts,
 * then invalidates; Draw later reads that state, giving the left half to DrawGlass and DrawFigure
 * and the right half to DrawStrategies. The images, the figure font and the two value colours are
 * prepared on WM_CREATE, so painting depends on that step having run; a skin change reloads the
 * images and colours.
 */
#include "quotes/overview/BlockCangWei.h"

#include "core/base/DrawRoutines.h"
#include "core/base/ShellServices.h"
#include "platform/win/gdi/GdiObject.h"
#include "shell/app/NewCWXManager.h"
#include "shell/app/ShellMessages.h"
#include "shell/app/UAClient.h"
#include "ui/xml/ControlUI.h"

#include <algorithm>
#include <cstdio>
#include <new>

IMPLEMENT_DYNAMIC(CBlockCangWei, CBlockWnd)

namespace blockcangwei
{

constexpr const char* kPositionLabel = " 仓 位 ";

// The arrows of the last change, as offsets from their top point's column and the text top.
constexpr POINT kArrowUp[] = {{0, 0}, {-4, 4}, {-2, 4}, {-2, 14}, {2, 14}, {2, 4}, {4, 4}};
constexpr POINT kArrowDown[] = {{0, 14}, {4, 10}, {2, 10}, {2, 0}, {-2, 0}, {-2, 10}, {-4, 10}};

COLORREF CangWeiSkinColor(const char* pszKey)
{
    return CResourceManager::getInstance()->GetAppColor(pszKey);
}

// Selects a font for the life of the object (a null font selects nothing).
class CangWeiFont
{
public:
    // A null font, or a selection that fails, leaves m_pOld null, and the destructor then restores
    // nothing. The DC must outlive this object.
    CangWeiFont(CDC* pDC, CFont* pFont)
        : m_pDC(pDC), m_pOld(pFont ? pDC->SelectObject(pFont) : nullptr)
    {
    }
    ~CangWeiFont()
    {
        if (m_pOld)
            m_pDC->SelectObject(m_pOld);
    }
    // A copy would put the old font back a second time, possibly after another font had been
    // selected.
    CangWeiFont(const CangWeiFont&) = delete;
    CangWeiFont& operator=(const CangWeiFont&) = delete;

private:
    CDC* m_pDC;
    CFont* m_pOld;
};

// Takes exactly seven offsets; the array reference makes the compiler refuse any other count. With
// x = 100 and y = 20, kArrowUp has its tip at (100, 20) and its foot at y = 34.
void DrawCangWeiArrow(CDC* pDC, const POINT (&offsets)[7], int x, int y, COLORREF clr)
{
    POINT pts[7];
    for (int i = 0; i < 7; ++i)
        pts[i] = POINT{x + offsets[i].x, y + offsets[i].y};
    CPen pen(PS_SOLID, 1, clr);
    CBrush brush(clr);
    CPen* pOldPen = pDC->SelectObject(&pen);
    CBrush* pOldBrush = pDC->SelectObject(&brush);
    const int nOldMode = pDC->SetPolyFillMode(ALTERNATE);
    pDC->Polygon(pts, 7);
    pDC->SetPolyFillMode(nOldMode);
    // The pen and brush are locals, so they must leave the DC before their destructors delete
    // them: a GDI object still selected cannot be deleted properly.
    pDC->SelectObject(pOldBrush);
    pDC->SelectObject(pOldPen);
}

} // namespace blockcangwei

using namespace blockcangwei;

// The keys are exact values, not lower bounds, and there is none for 75. Both tables agree at 0
// and 100; at 25 the short-term text differs, at 50 the mid-term one.
CBlockCangWei::CBlockCangWei(CPage* pPage, CPageItem* pItem) : CBlockWnd(pPage, pItem)
{
    m_mapRising[0] = {"耐心等待", "空仓休息"};
    m_mapRising[25] = {"谨慎做多", "轻仓试探"};
    m_mapRising[50] = {"控仓做多", "积极持仓"};
    m_mapRising[100] = {"积极做多", "重仓坚持"};
    m_mapFalling[0] = {"耐心等待", "空仓休息"};
    m_mapFalling[25] = {"注意风险", "轻仓试探"};
    m_mapFalling[50] = {"控仓做多", "减仓控制"};
    m_mapFalling[100] = {"积极做多", "重仓坚持"};
}

CBlockCangWei::~CBlockCangWei() = default;

// Counts the multiples of 25 that the value has reached, so a quarter is filled only when
// complete: 60 gives 2, 99 gives 3 and 100 gives 4. Clamping makes -1 count as 0 and 120 as 100.
int CBlockCangWei::FilledQuarters(int nValue)
{
    const int nClamped = std::clamp(nValue, 0, 100);
    int k = 0;
    while (k < 4 && nClamped >= 25 * (k + 1))
        ++k;
    return k;
}

LRESULT CBlockCangWei::DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    if (nMsg != WM_PELVAR_POSITIONLINE)
        return 0;
    const int nValue = static_cast<int>(wParam);
    // A repeat keeps the arrow of the change that came before it.
    if (nValue == m_nValue)
        return 0;
    m_nValue = nValue;
    m_nPrevValue = static_cast<int>(lParam);
    // The rising flag is read at the moment of the change. If it flips later while the value stays
    // the same, the repeat check above returns first and the texts stay as they were.
    const AdviceTable& table =
        CNewCWXManager::GetInstance()->m_nRising ? m_mapRising : m_mapFalling;
    auto it = table.find(m_nValue);
    // A value without an entry, such as 60, keeps the texts of the value before it.
    if (it != table.end())
    {
        m_strShortTerm = it->second.first;
        m_strMidTerm = it->second.second;
    }
    if (::IsWindow(m_hWnd))
        Invalidate(TRUE);
    return 0;
}

// Goes through DoMessage so that a held value obeys the same rules as a sent one. Showing the
// window again with an unchanged value therefore does nothing.
void CBlockCangWei::TakeHeldValue()
{
    // 3125 goes only to the page shown when the chart's line changes: a gauge created or shown
    // after that (the line of the first page's chart settles before the overview opens) would
    // wait for the next change, which may not come all day.
    const CNewCWXManager* pHolder = CNewCWXManager::GetInstance();
    // A negative value means that the holder has nothing to give yet, and the gauge keeps its own
    // state.
    if (pHolder->m_nValue >= 0)
        DoMessage(WM_PELVAR_POSITIONLINE, static_cast<WPARAM>(pHolder->m_nValue),
                  static_cast<LPARAM>(pHolder->m_nPrevValue));
}

void CBlockCangWei::LoadSkinItems()
{
    CResourceManager* pManager = CResourceManager::getInstance();
    m_imgPool.strKey = "dashi_cangwei_pool";
    m_imgFiller.strKey = "dashi_cangwei_filler";
    pManager->GetAppImage(m_imgPool);
    pManager->GetAppImage(m_imgFiller);
    m_clrHigh = CangWeiSkinColor("color_ex53");
    m_clrLow = CangWeiSkinColor("color_ex54");
}

// Starts from the stock GUI font so that the fields not set below have usable values. The old
// handle is deleted before a new font is created, which lets the method run more than once without
// leaking one.
void CBlockCangWei::CreateFigureFont()
{
    LOGFONT lf{};
    ::GetObject(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    lf.lfHeight = 30;
    lf.lfWeight = 700;
    lf.lfItalic = 0;
    lf.lfUnderline = 0;
    lf.lfStrikeOut = 0;
    lf.lfCharSet = 134;
    lf.lfPitchAndFamily = 2;
    std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", "宋体");
    m_fontFigure.DeleteObject();
    m_fontFigure.CreateFontIndirect(&lf);
}

void CBlockCangWei::OnSkinChanged()
{
    CBlockWnd::OnSkinChanged();
    LoadSkinItems();
    if (::IsWindow(m_hWnd))
        Invalidate(FALSE);
}

// The boundary belongs to the high side: 49 gets the low colour, 50 the high one. The figure, its
// label and both strategy texts share this colour, while the arrow is coloured by its direction.
COLORREF CBlockCangWei::ValueColor() const
{
    return m_nValue < 50 ? m_clrLow : m_clrHigh;
}

void CBlockCangWei::Draw(CDC* pDC)
{
    CBlockWnd::Draw(pDC);
    CRect rc;
    GetClientRect(&rc);
    const int nOldMode = pDC->SetBkMode(TRANSPARENT);
    // The placeholder needs both an unusable value and empty texts, as in the initial state with
    // -1. Once texts have been taken, the gauge is drawn whatever the value.
    if ((m_nValue < 0 || m_nValue > 100) && m_strShortTerm.IsEmpty() && m_strMidTerm.IsEmpty())
    {
        DrawNoDataText(m_hWnd, pDC, rc);
        pDC->SetBkMode(nOldMode);
        return;
    }
    // The halves leave two pixels between them: a client width of 300 gives c = 150, a left half
    // of 0 to 149 and a right half of 151 to 300.
    const int c = (rc.left + rc.right) / 2;
    const CRect rcLeft(rc.left, rc.top, c - 1, rc.bottom);
    const CRect rcRight(c + 1, rc.top, rc.right, rc.bottom);
    DrawGlass(pDC, rcLeft);
    DrawFigure(pDC, rcLeft);
    DrawStrategies(pDC, rcRight);
    pDC->SetBkMode(nOldMode);
}

// Centres the glass in the left part of its half, as DrawFigure uses the part right of the middle.
// For a half from 0 to 149, x0 is 74 and the glass is centred on 37. Without the glass picture
// nothing is drawn here; without the filler the glass stays empty.
void CBlockCangWei::DrawGlass(CDC* pDC, const CRect& rcHalf)
{
    if (!IsImagePresent(m_imgPool))
        return;
    const int x0 = (rcHalf.left + rcHalf.right) / 2;
    const int y0 = (rcHalf.top + rcHalf.bottom) / 2;
    const int nGlassW = m_imgPool.pImage->GetWidth();
    const int nGlassH = m_imgPool.pImage->GetHeight();
    const int xCentre = (rcHalf.left + x0) / 2;
    const CRect rcGlass(xCentre - nGlassW / 2, y0 - nGlassH / 2, xCentre - nGlassW / 2 + nGlassW,
                        y0 - nGlassH / 2 + nGlassH);
    DrawUIImage(pDC, m_imgPool.pImage, RECT{0, 0, nGlassW, nGlassH}, rcGlass, UI_IMAGE_NORMAL);
    if (!IsImagePresent(m_imgFiller))
        return;
    // The filler holds four quarter slices one above the other, the lowest quarter first.
    const int q = (nGlassH - 8) * 25 / 100;
    const int nFillW = m_imgFiller.pImage->GetWidth();
    const int nSliceH = m_imgFiller.pImage->GetHeight() / 4;
    const int nQuarters = FilledQuarters(m_nValue);
    for (int k = 1; k <= nQuarters; ++k)
    {
        // The 8 taken off the glass height is a margin of 4 at the bottom and 4 at the top. A
        // glass 108 high gives q = 25, so the first quarter ends 4 pixels above the glass bottom
        // and the second 29 above it.
        const int nBottom = rcGlass.bottom - 4 - (k - 1) * q;
        const RECT rcSrc{0, (k - 1) * nSliceH, nFillW, k * nSliceH};
        DrawUIImage(pDC, m_imgFiller.pImage, rcSrc,
                    RECT{rcGlass.left, nBottom - q, rcGlass.right, nBottom}, UI_IMAGE_FILL);
    }
}

void CBlockCangWei::DrawFigure(CDC* pDC, const CRect& rcHalf)
{
    const int x0 = (rcHalf.left + rcHalf.right) / 2;
    const int y0 = (rcHalf.top + rcHalf.bottom) / 2;
    CRect rcText(x0, y0 - 30, rcHalf.right, y0 + 26);
    const COLORREF clrValue = ValueColor();
    const COLORREF clrOld = pDC->SetTextColor(clrValue);
    int nLabelWidth = 0;
    {
        // The inner scope puts the old font back before the figure's font is selected, so the two
        // selections do not overlap.
        CangWeiFont font(pDC, GetSkinFont("normaltextb"));
        const CString strLabel = kPositionLabel;
        nLabelWidth = pDC->GetTextExtent(strLabel).cx;
        CRect rcLabel = rcText;
        pDC->DrawText(strLabel, &rcLabel, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The arrow reaches 4 pixels to each side of x, which leaves 6 of these 10 as a gap after the
    // label. Equal values draw no arrow.
    const int x = x0 + nLabelWidth + 10;
    if (m_nPrevValue < m_nValue)
        DrawCangWeiArrow(pDC, kArrowUp, x, y0 - 30, m_clrHigh);
    else if (m_nValue < m_nPrevValue)
        DrawCangWeiArrow(pDC, kArrowDown, x, y0 - 30, m_clrLow);
    {
        // If the font could not be created, the figure is drawn in the font the DC already has.
        CangWeiFont font(pDC, m_fontFigure.m_hObject ? &m_fontFigure : nullptr);
        CString strFigure;
        // The full-width percent sign is not a format character, so it is not doubled.
        strFigure.Format("%d％", m_nValue);
        pDC->DrawText(strFigure, &rcText, DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
    }
    pDC->SetTextColor(clrOld);
}

void CBlockCangWei::DrawStrategies(CDC* pDC, const CRect& rcHalf)
{
    const int m = (rcHalf.top + rcHalf.bottom) / 2;
    CFont* pNormal = GetSkinFont("normaltext");
    CFont* pBold = GetSkinFont("normaltextb");
    int nLabel = 0;
    {
        CangWeiFont font(pDC, pNormal);
        // Each label is five full-width characters, reckoned as ten widths of "a" plus a gap of 4.
        // With an "a" 7 pixels wide, both values start 74 pixels after their labels.
        nLabel = 10 * pDC->GetTextExtent(CString("a")).cx + 4;
    }
    // One line of advice. The upper row is aligned to the bottom of its rectangle and the lower
    // row to the top, so both keep close to the middle line m whatever the block's height.
    struct Row
    {
        CRect rc;
        UINT nAlign;
        const char* pszLabel;
        const CString* pText;
    } const rows[] = {
        {CRect(rcHalf.left + 12, rcHalf.top - 10, rcHalf.right, m - 18), DT_BOTTOM, "短期策略：",
         &m_strShortTerm},
        {CRect(rcHalf.left + 12, m + 8, rcHalf.right, rcHalf.bottom), DT_TOP, "中期策略：",
         &m_strMidTerm},
    };
    const COLORREF clrOld = pDC->GetTextColor();
    for (const Row& row : rows)
    {
        CRect rcLabel = row.rc;
        {
            CangWeiFont font(pDC, pNormal);
            pDC->SetTextColor(CangWeiSkinColor("title"));
            pDC->DrawText(CString(row.pszLabel), &rcLabel,
                          DT_LEFT | row.nAlign | DT_SINGLELINE | DT_NOPREFIX);
        }
        CRect rcValue = row.rc;
        rcValue.left += nLabel;
        CangWeiFont font(pDC, pBold);
        pDC->SetTextColor(ValueColor());
        pDC->DrawText(*row.pText, &rcValue, DT_LEFT | row.nAlign | DT_SINGLELINE | DT_NOPREFIX);
    }
    pDC->SetTextColor(clrOld);
}

void CBlockCangWei::LButtonUp(UINT, CPoint pt)
{
    CRect rc;
    GetClientRect(&rc);
    // The middle column belongs to the right half: with a width of 300, x = 149 counts as left and
    // x = 150 as right.
    CountUserAction(pt.x < (rc.left + rc.right) / 2 ? CANGWEI_USAGE_LEFT : CANGWEI_USAGE_RIGHT, 0);
}

LRESULT CBlockCangWei::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Both messages still go on to the base after the gauge has done its part. For WM_SHOWWINDOW a
    // nonzero wParam means that the window is being shown; hiding takes no value.
    if (message == WM_CREATE)
    {
        CreateFigureFont();
        LoadSkinItems();
        TakeHeldValue();
    }
    else if (message == WM_SHOWWINDOW && wParam)
    {
        TakeHeldValue();
    }
    return CBlockWnd::WindowProc(message, wParam, lParam);
}

// Returns null when there is no memory for the block, so the result must be checked.
CBlockWnd* NewBlockCangWei(CPage* pPage, CPageItem* pItem)
{
    return new (std::nothrow) CBlockCangWei(pPage, pItem);
}
