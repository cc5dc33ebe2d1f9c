#pragma once
// The three-anchor line constructions: the parallel line, the parallelogram, the fence of
// parallels, the multi-channel and the pitchfork. The first press and drag give the base line
// A-B (item 0); the second gives the third anchor C, the end of item 1. Until the second drag
// starts only item 0 shows.
#include "drawing/TriangleTool.h"

// The line through A and B across the plot and its parallel through C.
class CNewPXXTool : public CTriangleTool
{
public:
    CBoxTool* Clone() const override { return new CNewPXXTool(*this); }
    const char* ClassName() const override { return "NewPXXTool"; }
    const char* DisplayName() const override { return "平行线"; }
    void DrawItem(int i, CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;

protected:
    // The y of the parallel to A-B through C at x; A-B must not be vertical.
    int ParallelY(int x) const;
};

// The parallelogram A, B, C and D = A + C - B.
class CPxsbxTool : public CNewPXXTool
{
public:
    CBoxTool* Clone() const override { return new CPxsbxTool(*this); }
    // Item 0 near A-B or B, else item 1 wherever the body is hit.
    void GetAnchorsAt(int x, int y, int& x1, int& y1, int& x2, int& y2) override;
    const char* ClassName() const override { return "PxsbxTool"; }
    const char* DisplayName() const override { return "平行四边形"; }
    void DrawItem(int i, CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
};

// Parallels to A-B filling the plot, spaced as C lies from A-B.
class CZLXTool : public CNewPXXTool
{
public:
    CBoxTool* Clone() const override { return new CZLXTool(*this); }
    const char* ClassName() const override { return "ZLXTool"; }
    const char* DisplayName() const override { return "栅栏形线"; }
    void DrawItem(int i, CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;

protected:
    // The parallel through C at the plot's left edge less the line A-B there (each quotient
    // truncated on its own).
    int LeftGap() const;
};

// The line A-B and five parallels from C toward it, a fifth of the gap apart.
class CDTDXTool : public CZLXTool
{
public:
    CBoxTool* Clone() const override { return new CDTDXTool(*this); }
    const char* ClassName() const override { return "DDTDTool"; }
    const char* DisplayName() const override { return "多通道线"; }
    void DrawItem(int i, CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
};

// The pitchfork: a median from A through the middle of B-C and tines parallel to it at
// quarters of B-C.
class CADLYCXTool : public CTriangleTool
{
public:
    CBoxTool* Clone() const override { return new CADLYCXTool(*this); }
    const char* ClassName() const override { return "ADLYCXTool"; }
    const char* DisplayName() const override { return "安德鲁音叉线"; }
    void DrawItem(int i, CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
};
