#pragma once
// CRangeSlider: two thumbs on one track choosing a range (low to high) inside fixed limits, with
// a histogram of how all stocks spread over the values below the track and the chosen values
// in two boxes at its ends. The owner sets limits, selection, histogram, name and unit; the
// slider tells its parent every change (the registered range message) and, in histogram mode,
// the release of a thumb (3551). The parent paints the slider's background (3553), so that the
// slider looks transparent over it.
//
// Every division is guarded: equal limits, a track of no pixels or a largest count of 1 leave
// the thumbs at the track's start, the drags and keys without effect and the bars 1 px high.
#include "platform/win/base/Collections.h"
#include "platform/win/mfc/AfxWin.h"

class CImage;

class CRangeSlider : public CWnd
{
    DECLARE_DYNAMIC(CRangeSlider)
public:
    // What the range message's wParam says changed.
    enum
    {
        CHANGED_NONE = -1,
        CHANGED_LOW = 0,
        CHANGED_HIGH = 1,
        CHANGED_BOTH = 2,
    };

    CRangeSlider();
    ~CRangeSlider() override;

    // "MFCRangeSlider" with double clicks, no background brush; once per module.
    static void RegisterWindowClass();
    // The registered range message, registered on first use.
    static UINT GetRangeMessage();

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParent, UINT nID);

    void LoadSkin();
    void SetRange(double a, double b);
    void SetSelection(double dLow, double dHigh);
    // Pulls the selection inside the limits, low not above high, telling the parent each move.
    void NormalizeRange();
    void SetDistribution(int nLargest, const CWordArray& arrCounts);
    void SetNameUnit(const CString& strName, const CString& strUnit);
    void SetHistogramMode(BOOL bOn) { m_bHistogramMode = bOn; }

    // Paints the whole face into a DC in client coordinates (the paint handler's off-screen
    // buffer, or any DC a caller gives).
    void Paint(CDC* pDC);

    // Pixel of a value on the track; 0 when limits or track give no scale.
    int ValueToPos(double v) const;
    // The text of a box: the value cut toward zero to one decimal.
    static CString FormatBoxValue(double v);
    // A bar's height in pixels: the logarithm of the count against that of the largest, at
    // least 1 and at most the area's height.
    static int BarHeight(int nCount, int nLargest, int nAreaHeight);

    double m_dMin = 0;
    double m_dMax = 1.0;
    double m_dLow = 0;
    double m_dHigh = 1.0;
    int m_nThumbWidth = 10;
    BOOL m_bHistogramMode = 0;
    int m_bDragging = 0;
    int m_nDragPart = 0;
    CRect m_rcLowThumb;
    CRect m_rcHighThumb;
    int m_nTrackWidth = 0;
    CPoint m_ptGrab;
    WORD m_nLargest = 0;
    CWordArray m_arrCounts;
    CRect m_rcHistogram;
    CRect m_rcLowBox;
    CRect m_rcHighBox;
    CString m_strUnit;
    CString m_strName;

    CImage* GetThumbImage(int nPart) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnPaintMessage();
    void OnButtonDown(CPoint pt);
    void OnMove(CPoint pt);
    void OnButtonUp();
    void OnKey(UINT nChar);
    void Notify(int nWhat);
    void Repaint();
    void DrawHistogram(CDC* pDC);
    void DrawThumbs(CDC* pDC, const CRect& rc);
    // The font of WM_SETFONT, else the skin's "smalltext".
    CFont* GetTextFont() const;
    bool IsDisabled() const { return !(m_dMax > m_dMin); }

    CImage* m_pImgUp = nullptr;
    CImage* m_pImgOver = nullptr;
    CImage* m_pImgDown = nullptr;
    CImage* m_pImgDisable = nullptr;
    CImage* m_pImgBack = nullptr;
    HFONT m_hFont = nullptr;
};
