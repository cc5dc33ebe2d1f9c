#pragma once
// The note objects: a text note and a symbol note (rise and fall arrows, a price mark, forty
// glyphs). Both are anchored at one point, the second anchor B; a plain click makes them.
// CPointTool gives them the one handle and hit test at B; a move drags B or the whole note.
#include "drawing/BoxTool.h"
#include "platform/win/gdi/GdiObject.h"

class CPointTool : public CBoxTool
{
public:
    CBoxTool* Clone() const override { return new CPointTool(*this); }
    // A click is enough: a note needs no drag.
    BOOL IsBigEnough() override { return TRUE; }
    // One inverted square around B where it meets the plot.
    void DrawHandles(CDC* pDC) override;
    // 2 on B's square, 3 on the body, 0 elsewhere: there is no first-anchor handle.
    int HitTest(int x, int y) override;
    // No figure of its own.
    void DrawShape(CDC* /*pDC*/, CPen* /*pPen*/, CPen* /*pDotPen*/, int /*nLabels*/,
                   int /*nDragging*/) override
    {
        m_arrSegments.clear();
    }
    int GetX2() const { return m_x2; }
    int GetY2() const { return m_y2; }
};

class CTextTool : public CPointTool
{
public:
    // The box a long text wraps into.
    static constexpr int kWrapWidth = 130;
    static constexpr int kWrapHeight = 24;

    CTextTool();
    CTextTool(const CTextTool& other);
    CTextTool& operator=(const CTextTool&) = delete;
    ~CTextTool() override;

    CBoxTool* Clone() const override { return new CTextTool(*this); }
    // The text with its bottom-left corner at B, wrapped in 130 x 24 when it is wider.
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    BOOL HitBody(int x, int y) override;
    const char* ClassName() const override { return "TextTool"; }
    const char* DisplayName() const override { return "文字工具"; }
    int ReadJson(const json::Object* pObject) override;
    void WriteJson(CString& strText) const override;

    const CString& GetText() const { return m_strText; }
    void SetText(const CString& strText) { m_strText = strText; }
    // Where the last drawing put the text.
    const RECT& GetTextRect() const { return m_rcText; }

    // The text as a JSON string body: backslash and quote escaped, and every control
    // character too (\r, \n, \t, others as \u00XX), so that a pasted line break cannot
    // break the record. Bytes of 0x80 and above stay as they are.
    static CString EscapeJsonText(const CString& strText);

private:
    CString m_strText = "vdk";
    RECT m_rcText{};
    CFont m_font;
};

class CBMPTool : public CPointTool
{
public:
    // Symbol numbers: the arrows, the price mark, and the first and last glyph.
    enum
    {
        kRiseArrow = 0,
        kFallArrow = 1,
        kPriceMark = 1000,
        kFirstGlyph = 2,
        kLastGlyph = 41,
    };
    // The colour of the price mark's marker and box.
    static constexpr COLORREF kPriceMarkColor = RGB(186, 70, 151);

    explicit CBMPTool(int nSymbol = kRiseArrow) : m_nSymbol(nSymbol) {}

    CBoxTool* Clone() const override { return new CBMPTool(*this); }
    void DrawShape(CDC* pDC, CPen* pPen, CPen* pDotPen, int nLabels, int nDragging) override;
    BOOL HitBody(int x, int y) override;
    const char* ClassName() const override
    {
        return m_nSymbol == kFallArrow ? "FallTool" : "RiseTool";
    }
    const char* DisplayName() const override { return "符号"; }
    int ReadJson(const json::Object* pObject) override;
    void WriteJson(CString& strText) const override;

    int GetSymbol() const { return m_nSymbol; }
    void SetSymbol(int nSymbol) { m_nSymbol = nSymbol; }
    // The price mark's label box of the last drawing.
    const RECT& GetLabelBox() const { return m_rcBox; }

private:
    void DrawPriceMark(CDC* pDC, CPen* pPen, int nLabels);
    void DrawGlyph(CDC* pDC, CPen* pPen, int nLabels);

    int m_nSymbol;
    RECT m_rcBox{};
};

// The forty glyphs of the symbol notes, as double-byte texts; null outside 0 to 39.
const char* GetDrawGlyph(int nGlyph);
constexpr int kDrawGlyphCount = 40;
