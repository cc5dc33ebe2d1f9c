#pragma once
// CPieChartWnd: a windowless pie chart that a host window owns. It draws itself with GDI+ into
// the host's device context inside a rectangle of the host's client area, and turns the host's
// mouse input into slice events for an IPieMouseTrackCallback. Slices are kept by id, which is
// their drawing and legend order; Regroup keeps the five largest and merges the rest.
#include "platform/win/gdi/GdiPlus.h"
#include "platform/win/mfc/AfxWin.h"

#include <map>
#include <vector>

struct TPieSlice
{
    double m_dValue = 0;
    float m_fFraction = 0;
    float m_fSweep = 0; // degrees
    float m_fStart = 0; // degrees after the control's start angle
    float m_fDarken = 0;
    float m_fLighten = 0;
    Gdiplus::ARGB m_clrDark = 0;
    Gdiplus::ARGB m_clrLight = 0;
    Gdiplus::ARGB m_clrBase = 0;
    CString m_strText;
    CString m_strName;
    CString m_strDetails;
    float m_fDrawnSweep = 0;
    int m_nAlpha = 255;
    int m_nID = 0;
    int m_bHighlighted = 0;
};

struct TPieLegendItem
{
    CString m_strText;
    double m_dFraction = 0;
    COLORREF m_clr = 0;
};

class IPieMouseTrackCallback
{
public:
    enum
    {
        PIE_BUTTON_DOWN = 1,
        PIE_BUTTON_UP = 2,
        PIE_MOUSE_LEAVE = 4,
        PIE_MOUSE_MOVE = 8,
        PIE_MOUSE_HOVER = 16,
    };
    virtual ~IPieMouseTrackCallback() = default;
    // The point is relative to the drawing rectangle; the slice returned is highlighted after
    // a button-down event.
    virtual TPieSlice* OnPieMouseTrack(int nEvent, TPieSlice* pSlice, CPoint pt) = 0;
};

class CPieChartWnd
{
public:
    static constexpr float kDefaultWidthRatio = 0.56f;
    static constexpr float kDefaultHeightRatio = 0.7f;
    static constexpr int kPaletteSize = 15;

    CPieChartWnd();
    virtual ~CPieChartWnd();
    CPieChartWnd(const CPieChartWnd&) = delete;
    CPieChartWnd& operator=(const CPieChartWnd&) = delete;

    // Starts GDI+ (once) and takes an existing host window; 1 on success.
    int Attach(CWnd* pHost);
    void SetRect(const RECT& rc) { m_rect = rc; }
    const RECT& GetRect() const { return m_rect; }
    void SetSizeRatios(float fWidth, float fHeight);
    void SetStartAngle(float fDegrees);
    void SetTilt(float fDegrees);
    void SetDarkenAmount(float fAmount);
    void SetLightenAmount(float fAmount);
    void SetCallback(IPieMouseTrackCallback* pCallback, DWORD dwMask)
    {
        m_pCallback = pCallback;
        m_dwMask = dwMask;
    }
    IPieMouseTrackCallback* GetCallback() const { return m_pCallback; }
    DWORD GetMask() const { return m_dwMask; }
    void SetLabelsOn(int bOn) { m_bLabels = bOn; }

    // Null when the name is empty or used, or the value is not above 0.
    TPieSlice* AddSlice(const CString& strName, const CString& strText, Gdiplus::ARGB clr,
                        double dValue);
    void Clear();
    void Regroup(float fMinFraction);
    void AssignColours();
    void Update();
    void Draw(CDC* pDC);
    // The slice under a point relative to the drawing rectangle; null outside the pie.
    TPieSlice* HitTest(CPoint pt) const;

    void OnLButtonDown(CPoint pt);
    void OnLButtonUp(CPoint pt);
    void OnMouseMove(CPoint pt);
    void OnMouseHover(CPoint pt);

    void GetLegend(std::vector<TPieLegendItem>& items) const;
    static CString GetSliceName(const TPieSlice* pSlice);

    // The pie's square in drawing-rectangle coordinates.
    RECT GetPieSquare() const;
    double GetTotal() const { return m_dTotal; }
    int GetSliceCount() const { return static_cast<int>(m_slices.size()); }
    // The slices in order.
    std::vector<const TPieSlice*> GetSlices() const;

    static Gdiplus::ARGB PaletteColour(int nIndex);
    static Gdiplus::ARGB Darken(Gdiplus::ARGB clr, float fAmount);
    static Gdiplus::ARGB Lighten(Gdiplus::ARGB clr, float fAmount);

private:
    void RecalcAngles();
    void Report(int nEvent, CPoint ptHost);

    CWnd* m_pHost = nullptr;
    RECT m_rect{0, 0, 0, 0};
    int m_nNextID = 0;
    float m_fStartAngle = 0;
    float m_fTilt = 0;
    double m_dTotal = 0;
    float m_fWidthRatio = kDefaultWidthRatio;
    float m_fHeightRatio = kDefaultHeightRatio;
    float m_fDarken = 120;
    float m_fLighten = 10;
    Gdiplus::ARGB m_clrHighlight;
    std::map<int, TPieSlice*> m_slices;
    ULONG_PTR m_gdiToken = 0;
    DWORD m_dwMask = 0;
    IPieMouseTrackCallback* m_pCallback = nullptr;
    int m_bLabels = 1;
    CString m_strSeparator = " ";
};
