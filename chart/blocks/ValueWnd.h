#pragma once
// CValueWnd: the small floating value bar of a chart. While the chart's cross-hair is on it lists
// the values of the bar under the cursor: time, price, average, change, volume and amount of a
// minute bar, or date, open, high, low, close, change, volume, amount and turnover of a K-line
// bar. A layered popup without caption (magenta is its colour key), skinned by one background
// image, with a close button; dragged by any other point. The chart block that owns it decides
// when and where it shows, and writes mode, data kind, reference price and goods before it
// hands a bar over.
#include "chart/blocks/BarRecords.h"
#include "platform/win/mfc/AfxWin.h"

#include <memory>

class CButtonUI;
class CGoods;
class CImage;

// Posted to the owner window when the close button hid the value bar (wParam 0).
#define WM_VALUEWND_CLOSED 1147

class CValueWnd : public CWnd
{
    DECLARE_DYNCREATE(CValueWnd)
public:
    enum
    {
        MODE_MINUTE = 1,
        MODE_KLINE = 2,
    };

    CValueWnd();
    ~CValueWnd() override;

    // Makes the hidden window, a child of the block's window, which also becomes its owner.
    BOOL Create(CWnd* pBlock);
    // Background image of the mode and the close button's strip; sizes the window to the image
    // (position kept) and places the button in its top right corner.
    void LoadSkin();
    // Copies the bar and repaints; a null bar changes nothing.
    void SetMinuteBar(const MinuteBar* pBar);
    void SetKLineBar(const DayBar* pBar);

    // What WM_PAINT shows, drawn into pDC (the window paints it through an off-screen bitmap).
    void PaintContent(CDC* pDC);

    const MinuteBar& GetMinuteBar() const { return m_minuteBar; }
    const DayBar& GetKLineBar() const { return m_klineBar; }
    CButtonUI* GetCloseButton() const { return m_pCloseButton.get(); }
    HWND GetOwnerWnd() const { return m_hOwnerWnd; }

    int m_nMode = MODE_MINUTE;
    short m_nDataKind = 2;
    double m_dRefPrice = 0;
    CGoods* m_pGoods = nullptr;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg LRESULT OnNcHitTest(CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseLeave();
    DECLARE_MESSAGE_MAP()

private:
    void OnCloseClick(CButtonUI* pButton);
    void DrawMinuteList(CDC* pDC, const CRect& rcList);
    void DrawKLineList(CDC* pDC, const CRect& rcList);

    MinuteBar m_minuteBar{};
    DayBar m_klineBar{};
    std::unique_ptr<CButtonUI> m_pCloseButton;
    CImage* m_pBackground = nullptr; // owned by the resource manager
    HWND m_hOwnerWnd = nullptr;
};
