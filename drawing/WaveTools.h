#pragma once
// The wave and pattern tools. The user draws the first wave in one drag; on release the tool
// appends the further waves, each as long in time as the one before it and as tall as a fixed
// multiple of the first wave, and the object is complete. The formulas are the class's own and
// are never saved: a reload takes the class's formulas and the saved items as they were moved.
// The wave ruler is drawn in two steps like the line constructions.
#include "drawing/TriangleTool.h"

#include <initializer_list>
#include <vector>

class C3LANGTool : public CTriangleTool
{
public:
    struct CFormulaItem
    {
        // The new wave's height as a multiple of the source item's (negative turns it).
        double dRatio = 0.0;
        int nSource = 0;
        int nSign = 1;
    };

    C3LANGTool();
    ~C3LANGTool() override = default;

    // The first wave ends: the further waves are appended and the object is complete.
    void OnLButtonUp(CWnd* pWnd) override;
    CBoxTool* Clone() const override { return new C3LANGTool(*this); }
    // The item whose segment passes within 3 px of the press.
    void GetAnchorsAt(int x, int y, int& x1, int& y1, int& x2, int& y2) override;
    const char* ClassName() const override { return "3LANGTool"; }
    const char* DisplayName() const override { return "三浪线"; }
    void DrawItem(int i, CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    // Item i + 1 from item i by formula i, for every formula.
    virtual void BuildWaves();

    const std::vector<CFormulaItem>& GetFormulas() const { return m_arrFormulas; }

protected:
    // The formulas of a class: the ratios in order, source item 0; the first sign -1 and the
    // rest +1, or all +1.
    void SetFormulas(std::initializer_list<double> ratios, bool bAllPlus);
    // Picks the first item one of whose nSegments recorded segments passes near the press.
    void PickItemBySegments(int x, int y, size_t nSegments, int& x1, int& y1, int& x2, int& y2);

    std::vector<CFormulaItem> m_arrFormulas;
};

class C5LANGTool : public C3LANGTool
{
public:
    C5LANGTool();
    CBoxTool* Clone() const override { return new C5LANGTool(*this); }
    const char* ClassName() const override { return "5LANGTool"; }
    const char* DisplayName() const override { return "五浪线"; }
};

class C8LANGTool : public C3LANGTool
{
public:
    C8LANGTool();
    CBoxTool* Clone() const override { return new C8LANGTool(*this); }
    const char* ClassName() const override { return "8LANGTool"; }
    const char* DisplayName() const override { return "八浪线"; }
};

// Three waves, each with its right-angle legs; the second and third show the area of their
// leg rectangle as a ratio of the first's.
class CMJBLTool : public C3LANGTool
{
public:
    CMJBLTool();
    CBoxTool* Clone() const override { return new CMJBLTool(*this); }
    // Each item owns three recorded segments.
    void GetAnchorsAt(int x, int y, int& x1, int& y1, int& x2, int& y2) override;
    const char* ClassName() const override { return "MJBLTool"; }
    const char* DisplayName() const override { return "面积比例"; }
    void DrawItem(int i, CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
};

class CTJXTool : public C3LANGTool
{
public:
    CTJXTool();
    CBoxTool* Clone() const override { return new CTJXTool(*this); }
    const char* ClassName() const override { return "TJXTool"; }
    const char* DisplayName() const override { return "头肩形"; }
};

class CWTMDTool : public C3LANGTool
{
public:
    CWTMDTool();
    CBoxTool* Clone() const override { return new CWTMDTool(*this); }
    const char* ClassName() const override { return "WTMDTool"; }
    const char* DisplayName() const override { return "W头M底"; }
};

// The wave ruler: the height of the wave A-B projected from C at Fibonacci levels.
class CBoLangTool : public CTriangleTool
{
public:
    CBoLangTool();
    ~CBoLangTool() override = default;
    CBoxTool* Clone() const override { return new CBoLangTool(*this); }
    const char* ClassName() const override { return "BoLangTool"; }
    const char* DisplayName() const override { return "波浪尺"; }
    void DrawItem(int i, CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;

private:
    // In thousandths.
    std::vector<int> m_arrLevels;
};
