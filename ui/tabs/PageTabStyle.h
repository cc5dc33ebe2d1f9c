#pragma once
// Styles that paint a tab strip: the style interface IPageTabStyle, the base PageTabStyle_base
// that implements the strip's drawing interface through it, the pass-through metrics
// PageTabRecalcStub, and the program's skinned style PageTabStyle_Tarnel.
#include "platform/win/gdi/Image.h"
#include "ui/tabs/PageTab.h"

class PageTabDraw;

class IPageTabStyle
{
public:
    virtual ~IPageTabStyle() = default;
    virtual PageTabDraw* GetDraw() = 0;
    virtual IPageTabRecalc* GetRecalc() = 0;
    // Reserved values and colours: they hold their places; no painting reads them.
    virtual int GetStyleValueA() = 0;
    virtual int GetStyleValueB() = 0;
    virtual COLORREF GetStyleColorA() = 0;
    virtual COLORREF GetStyleColorB() = 0;
    virtual COLORREF GetStyleColorC() = 0;
    virtual COLORREF GetStyleColorD() = 0;
    virtual COLORREF GetStyleColorE() = 0;
    virtual COLORREF GetItemTextColor(CPageTab* pTab, PageTabItem* pItem) = 0;
    virtual COLORREF GetGlyphColor(CPageTab* pTab, bool bHot, bool bPressed) = 0;
    virtual COLORREF GetStyleColorF(CPageTab* pTab) = 0;
    virtual COLORREF GetStyleColorG(CPageTab* pTab) = 0;
    virtual void DrawItemBackground(CPageTab* pTab, CDC* pDC, PageTabItem* pItem, CRect& rc,
                                    CRgn* pClip) = 0;
    virtual void DrawItemContent(CPageTab* pTab, CDC* pDC, PageTabItem* pItem, CRect& rc,
                                 CRgn* pClip) = 0;
    virtual void DrawItemImage(CPageTab* pTab, CDC* pDC, PageTabItem* pItem, CRect& rc,
                               CRgn* pClip) = 0;
    virtual void DrawItemText(CPageTab* pTab, CDC* pDC, PageTabItem* pItem, CRect& rc,
                              CRgn* pClip) = 0;
    virtual void DrawButtonFrame(CPageTab* pTab, CDC* pDC, const CRect& rc, bool bHot,
                                 bool bPressed) = 0;
};

// Passes every metrics question on to the strip's defaults; a style supplies GetFixedHeight.
class PageTabRecalcStub : public IPageTabRecalc
{
public:
    int GetBorderWidth(CPageTab* pTab, IPageTabRecalc* pBase) override;
    CRect GetStripMargins(CPageTab* pTab, IPageTabRecalc* pBase) override;
    CRect GetPageMargins(CPageTab* pTab, IPageTabRecalc* pBase) override;
    CRect GetItemSpacing(CPageTab* pTab, IPageTabRecalc* pBase) override;
    CRect GetItemPadding(CPageTab* pTab, IPageTabRecalc* pBase) override;
    int GetImageTextGap(CPageTab* pTab, IPageTabRecalc* pBase) override;
    int GetItemExtraWidth(CPageTab* pTab, IPageTabRecalc* pBase, PageTabItem* pItem) override;
    int GetMinItemWidth(CPageTab* pTab, IPageTabRecalc* pBase) override;
    CRect GetPrevButtonSpacing(CPageTab* pTab, IPageTabRecalc* pBase) override;
    CRect GetNextButtonSpacing(CPageTab* pTab, IPageTabRecalc* pBase) override;
    CRect GetMenuButtonSpacing(CPageTab* pTab, IPageTabRecalc* pBase) override;
    CRect GetCloseButtonSpacing(CPageTab* pTab, IPageTabRecalc* pBase) override;
};

// Paints the strip through its own style slots: a tab is its background and then its content;
// a button is its frame and then its glyph from the strip's button image list.
class PageTabStyle_base : public IPageTabStyle, public PageTabDraw, public PageTabRecalcStub
{
public:
    PageTabDraw* GetDraw() override { return this; }
    IPageTabRecalc* GetRecalc() override { return this; }

    void DrawItem(CPageTab* pTab, CDC* pDC, PageTabItem* pItem, CRgn* pClip) override;
    void DrawCloseButton(CPageTab* pTab, CDC* pDC, const CRect& rc, bool bHot,
                         bool bPressed) override;
    void DrawMenuButton(CPageTab* pTab, CDC* pDC, const CRect& rc, bool bHot, bool bPressed,
                        bool bEnabled) override;
    void DrawPrevButton(CPageTab* pTab, CDC* pDC, const CRect& rc, bool bHot, bool bPressed,
                        bool bEnabled) override;
    void DrawNextButton(CPageTab* pTab, CDC* pDC, const CRect& rc, bool bHot, bool bPressed,
                        bool bEnabled) override;

    void DrawItemContent(CPageTab* pTab, CDC* pDC, PageTabItem* pItem, CRect& rc,
                         CRgn* pClip) override;
    void DrawItemImage(CPageTab* pTab, CDC* pDC, PageTabItem* pItem, CRect& rc,
                       CRgn* pClip) override;
    void DrawItemText(CPageTab* pTab, CDC* pDC, PageTabItem* pItem, CRect& rc,
                      CRgn* pClip) override;

protected:
    // The glyph of the button image list at the rectangle's top-left, in the style's glyph
    // colour when the list has a mask for it.
    void DrawGlyph(CPageTab* pTab, CDC* pDC, const CRect& rc, int nGlyph, bool bHot, bool bPressed);
    void DrawArrowGlyph(CPageTab* pTab, CDC* pDC, const CRect& rc, int nGlyph, bool bHot,
                        bool bPressed);
};

// The program's style: tab frames and the row's separator from skin images, text colours from
// the skin, a highlighted frame behind hot buttons.
class PageTabStyle_Tarnel : public PageTabStyle_base
{
public:
    PageTabStyle_Tarnel() = default;
    ~PageTabStyle_Tarnel() override;

    int GetStyleValueA() override { return 0; }
    int GetStyleValueB() override { return 0; }
    COLORREF GetStyleColorA() override;
    COLORREF GetStyleColorB() override;
    COLORREF GetStyleColorC() override { return RGB(46, 64, 94); }
    COLORREF GetStyleColorD() override;
    COLORREF GetStyleColorE() override;
    COLORREF GetItemTextColor(CPageTab* pTab, PageTabItem* pItem) override;
    COLORREF GetGlyphColor(CPageTab* pTab, bool bHot, bool bPressed) override;
    COLORREF GetStyleColorF(CPageTab* pTab) override;
    COLORREF GetStyleColorG(CPageTab*) override { return RGB(46, 64, 94); }
    void DrawItemBackground(CPageTab* pTab, CDC* pDC, PageTabItem* pItem, CRect& rc,
                            CRgn* pClip) override;
    void DrawButtonFrame(CPageTab* pTab, CDC* pDC, const CRect& rc, bool bHot,
                         bool bPressed) override;

    // PageTabDraw
    bool IsForwardOrder(CPageTab*) override { return true; }
    void DrawBackground(CPageTab* pTab, CDC* pDC) override;
    void DrawBorder(CPageTab*, CDC*, const CRect&) override {}
    void DrawStripBackground(CPageTab* pTab, CDC* pDC, const CRect& rcRow) override;
    void DrawPageBackground(CPageTab*, CDC*, const CRect&) override {}
    void DrawFinish(CPageTab*, CDC*) override {}

    // IPageTabRecalc
    int GetBorderWidth(CPageTab*, IPageTabRecalc*) override { return 0; }
    int GetFixedHeight(CPageTab* pTab, IPageTabRecalc* pBase) override;
    CRect GetStripMargins(CPageTab*, IPageTabRecalc*) override { return CRect(15, 0, 15, 0); }
    CRect GetPageMargins(CPageTab*, IPageTabRecalc*) override { return CRect(0, 0, 0, 0); }
    CRect GetItemPadding(CPageTab*, IPageTabRecalc*) override { return CRect(0, 0, 0, 0); }
    int GetMinItemWidth(CPageTab*, IPageTabRecalc*) override { return 62; }

    // Four equal frames top to bottom: normal, hot, active, disabled.
    CImage m_imgTab;
    // Stretched over the whole row.
    CImage m_imgSeparator;
    COLORREF m_clrText = 0;
    COLORREF m_clrSelText = 0;
};
