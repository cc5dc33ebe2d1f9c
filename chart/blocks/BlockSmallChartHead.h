#pragma once
// CBlockSmallChartHead ("blocksmallcharthead"): the header of a small chart: goods name, code,
// "最新价" with the last price, and the push buttons "分时" and "日K" with which the page switches
// its small chart between the minute chart and the day K-line (message 1054 posted to the page
// with 1 or 2). It follows the goods' quote through the value-data service.
#include "chart/blocks/ValueDataBlock.h"

#include <memory>

class CButtonUI;
class CPushButtonUI;

#define WM_SMALLCHART_VARIANT 1054 // 1 minute chart, 2 day K-line

class CBlockSmallChartHead : public CValueDataBlock
{
    DECLARE_DYNAMIC(CBlockSmallChartHead)
public:
    CBlockSmallChartHead(CPage* pPage = nullptr, CPageItem* pItem = nullptr);
    ~CBlockSmallChartHead() override;

    int SetGoods(DWORD dwGoodsID) override;
    void OnSkinChanged() override;
    // The page's 1054 (1 minute, 2 day K-line) marks the button of the chart it shows, without
    // a message back.
    LRESULT DoMessage(UINT nMsg, WPARAM wParam, LPARAM lParam) override;
    void MouseMove(UINT nFlags, CPoint pt) override;
    void MouseLeave() override;
    void MouseHover(UINT nFlags, CPoint pt) override;
    void LButtonDown(UINT nFlags, CPoint pt) override;
    void LButtonUp(UINT nFlags, CPoint pt) override;
    void Draw(CDC* pDC) override;
    void SetRect(const CRect& rc) override;

    // Places the buttons at the bottom right of the client rectangle.
    void Layout();

    CPushButtonUI* GetMinuteButton() const { return m_pMinute.get(); }
    CPushButtonUI* GetDayButton() const { return m_pDay.get(); }

protected:
    // Both buttons' pictures from the skin, each button sized to its picture and text.
    void LoadButtonImages();
    void OnMinuteClick(CButtonUI* pButton);
    void OnDayClick(CButtonUI* pButton);
    // The other button back to normal, repainted, and the choice posted to the page.
    void Choose(CButtonUI* pOther, int nVariant);

    std::unique_ptr<CPushButtonUI> m_pMinute;
    std::unique_ptr<CPushButtonUI> m_pDay;
};

CBlockWnd* NewBlockSmallChartHead(CPage* pPage, CPageItem* pItem);
