#pragma once
// CBlockCangWei ("blockcangwei"): the position gauge of the market overview. It shows how much
// of one's capital the market model advises to hold in stocks (0 to 100): a glass filled in
// quarters, the figure with an arrow for the last change, and a short-term and a mid-term
// strategy. The value comes only from message 3125, which the chart's position line sends
// through the position holder (CNewCWXManager), the main window and the page; the holder's
// rising flag chooses which advice table names the strategies. A gauge created or shown after
// the last 3125 takes the value the holder keeps.
#include "platform/wqframe/Page.h"
#include "platform/wqframe/ResourceManager.h"

#include <map>
#include <utility>

// Usage actions of a click on the gauge's halves.
#define CANGWEI_USAGE_LEFT 1902
#define CANGWEI_USAGE_RIGHT 1903

class CBlockCangWei : public CBlockWnd
{
    DECLARE_DYNAMIC(CBlockCangWei)
public:
    CBlockCangWei(CPage* pPage = nullptr, CPageItem* pItem = nullptr);
    ~CBlockCangWei() override;

    // 3125 (value, previous value): a new value takes the texts the table has for exactly it.
    LRESULT DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    void OnSkinChanged() override;
    // The gauge asks for nothing: its value arrives with 3125.
    void _RequestData() override {}
    void Draw(CDC* pDC) override;
    void LButtonUp(UINT nFlags, CPoint pt) override;

    // Short-term and mid-term texts by value.
    using AdviceTable = std::map<int, std::pair<CString, CString>>;

    // ---- State, read by tests ----
    int m_nValue = -1;
    int m_nPrevValue = -1;
    CString m_strShortTerm;
    CString m_strMidTerm;
    AdviceTable m_mapRising;
    AdviceTable m_mapFalling;
    _tagImageItem m_imgPool;
    _tagImageItem m_imgFiller;
    COLORREF m_clrHigh = 0; // values of 50 and more, and a rise
    COLORREF m_clrLow = 0;  // values below 50, and a fall
    CFont m_fontFigure;

    // The quarters of the glass that a value fills (0 to 4).
    static int FilledQuarters(int nValue);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    // The value the holder already has, as if its 3125 had come to this gauge.
    void TakeHeldValue();
    void LoadSkinItems();
    void CreateFigureFont();
    COLORREF ValueColor() const;
    void DrawGlass(CDC* pDC, const CRect& rcHalf);
    void DrawFigure(CDC* pDC, const CRect& rcHalf);
    void DrawStrategies(CDC* pDC, const CRect& rcHalf);
};

CBlockWnd* NewBlockCangWei(CPage* pPage, CPageItem* pItem);
