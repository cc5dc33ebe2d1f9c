#pragma once
// The ratio and level tools: levels across the plot at fixed thousandths of the move from A to
// B (golden section, band and percentage lines), the golden-section tools A and B, the free
// ratio and turning rulers, the Gann box, the measured target, the range ruler and the
// time-space rectangle. Their ratios are class constants, never saved: a reloaded object shows
// its class's ratios.
#include "drawing/TimeTools.h"

#include <vector>

// A single-line text placed by one corner: its left or right end at x, its top or bottom at y.
void DrawToolTextAt(CDC* pDC, int x, int y, const CString& strText, bool bRightEnd,
                    bool bBottomAtY);
// A single-line text in the box of the two corners (in any order), placed by the DrawText
// flags given.
void DrawToolTextInBox(CDC* pDC, int xa, int ya, int xb, int yb, const CString& strText,
                       UINT nFormat);

// Horizontal levels across the plot at thousandths of the move from A (0) to B (1000).
class CGoldLineTool : public CDCLineTool
{
public:
    CGoldLineTool();
    CBoxTool* Clone() const override { return new CGoldLineTool(*this); }
    // Only the vertical extent counts: a sideways drag makes no levels.
    BOOL IsBigEnough() override;
    // Within 3 px of a level at any x.
    BOOL HitBody(int x, int y) override;
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "GoldLineTool"; }
    const char* DisplayName() const override { return "黄金分割线"; }

    const std::vector<int>& GetLevels() const { return m_arrLevels; }
    // The y of a level for the current anchors.
    int LevelY(int nLevel) const;

protected:
    std::vector<int> m_arrLevels;
};

class CBDLineTool : public CGoldLineTool
{
public:
    CBDLineTool();
    CBoxTool* Clone() const override { return new CBDLineTool(*this); }
    const char* ClassName() const override { return "BDLineTool"; }
    const char* DisplayName() const override { return "波段线"; }
};

class CBFBLineTool : public CGoldLineTool
{
public:
    CBFBLineTool();
    CBoxTool* Clone() const override { return new CBFBLineTool(*this); }
    const char* ClassName() const override { return "BFBLineTool"; }
    const char* DisplayName() const override { return "百分比线"; }
};

// The Gann box: the rectangle A-B with rays from a corner through its quarters, drawn from
// both the top and the bottom corner.
class CJNXTool : public CBoxTool
{
public:
    CBoxTool* Clone() const override { return new CJNXTool(*this); }
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "JNXTool"; }
    const char* DisplayName() const override { return "江恩箱"; }
};

// The free-ratio ruler: the move A-B with the points at its ratios and a 1.382 leg.
class CZYBLTool : public CJNXTool
{
public:
    CZYBLTool();
    CBoxTool* Clone() const override { return new CZYBLTool(*this); }
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "ZYBLTool"; }
    const char* DisplayName() const override { return "自由比例"; }

    const std::vector<double>& GetRatios() const { return m_arrRatios; }

protected:
    std::vector<double> m_arrRatios;
};

// The turning ruler: A-B, its mirrored leg, and at each ratio a tick with a leg of its own.
class CZZCTool : public CZYBLTool
{
public:
    CZZCTool();
    CBoxTool* Clone() const override { return new CZZCTool(*this); }
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "ZZCTool"; }
    const char* DisplayName() const override { return "转折尺"; }
    // The leg P-Q with ticks at the ratios of its width.
    virtual void DrawRatioLeg(CDC* pDC, CPen* pPen, int xP, int yP, int xQ, int yQ);
};

// Golden section A: B's level and levels beyond it at the ratios of the move.
class CHJFGX_ATool : public CZYBLTool
{
public:
    CHJFGX_ATool();
    CBoxTool* Clone() const override { return new CHJFGX_ATool(*this); }
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "HJFGX_ATool"; }
    const char* DisplayName() const override { return "黄金分割线A"; }
};

// Golden section B: both anchors' levels and levels from A at the ratios of the move.
class CHJFGX_BTool : public CHJFGX_ATool
{
public:
    CBoxTool* Clone() const override { return new CHJFGX_BTool(*this); }
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "HJFGX_BTool"; }
    const char* DisplayName() const override { return "黄金分割线B"; }
};

// The measured target: the move's two levels and targets one and two moves below the lower.
class CLDMBTool : public CBoxTool
{
public:
    CBoxTool* Clone() const override { return new CLDMBTool(*this); }
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "LDMBTool"; }
    const char* DisplayName() const override { return "量度目标"; }
};

// The range ruler: the move's two levels with its size and percentage.
class CFDCTool : public CBoxTool
{
public:
    CBoxTool* Clone() const override { return new CFDCTool(*this); }
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "FDCTool"; }
    const char* DisplayName() const override { return "幅度尺"; }
};

// The time-space rectangle: the move, its percentage and its bar count.
class CSKJXTool : public CBoxTool
{
public:
    CBoxTool* Clone() const override { return new CSKJXTool(*this); }
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    const char* ClassName() const override { return "SKJXTool"; }
    const char* DisplayName() const override { return "时空矩形"; }
};
