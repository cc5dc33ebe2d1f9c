#pragma once
// CBlockTextCtrl: a child window with an optional title line over text that it wraps to its
// width and scrolls line by line with its own skinned scroll bar. Plain mode shows one body
// text; item mode shows a list of CTextCtrlItem records, each as one or more wrapped lines with
// an optional image, date column, right-aligned tail, separator lines and an image tip, and a
// click on an item opens it as a news article in the news reader. Owners (the diagnosis blocks)
// set the layout fields directly, then call a setter, which lays out again and scrolls to the
// top. Painting is double-buffered; wrapping runs only on layout.
#include "platform/win/mfc/AfxWin.h"
#include "ui/controls/TextCtrlItem.h"
#include "ui/controls/XScrollBar.h"

#include <map>
#include <vector>

class CImage;

class CBlockTextCtrl : public CWnd
{
    DECLARE_DYNAMIC(CBlockTextCtrl)
public:
    enum
    {
        MODE_PLAIN = 0,
        MODE_ITEMS = 1,
        // Lines kept of one text; the rest is not shown.
        MAX_WRAPPED_LINES = 300,
        // Skin cursor shown over clickable lines.
        IDC_SKIN_HAND = 339,
    };

    CBlockTextCtrl();
    ~CBlockTextCtrl() override;

    // Shows the tip of an item image under the point (client coordinates), if any.
    virtual void ShowItemTip(CPoint point);
    // A visible child of the parent with an empty rectangle; FALSE when it cannot be made.
    virtual BOOL Create(CWnd* pParent);
    using CWnd::Create;

    void SetTitle(const CString& strTitle, CFont* pFont, COLORREF clrText, COLORREF clrBack,
                  UINT nFormat);
    void SetText(const CString& strText, CFont* pFont, COLORREF clrText, COLORREF clrBack,
                 BOOL bBreakAtNewlines);
    // Copies the records (keys 0, 1, 2 ... in order) and shows them in the skin's "smalltext"
    // font. The mode is not changed: the owner sets it.
    void SetTextItems(const std::vector<CTextCtrlItem>& items, COLORREF clrText, CFont* pTailFont,
                      COLORREF clrTail, COLORREF clrBack, BOOL bItemImages);
    // The icon left of the first plain line (null: none); takes effect at the next layout.
    void SetIcon(CImage* pImage);
    void RefreshSkin();
    // Scrolls one line per wheel notch (a positive delta scrolls up); returns TRUE.
    BOOL ScrollByWheel(int nDelta);
    // Measures, wraps, places the scroll bar, scrolls to the top and repaints.
    void RecalcLayout();

    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Paints the whole control into the DC (client coordinates); OnPaint calls it on a memory DC.
    void Draw(CDC* pDC);
    // The wrapped lines of plain mode, or of both modes together.
    int GetLineCount() const;
    // The text of an overall line (item mode: across items in order); empty past the end.
    CString GetLineText(int nLine) const;
    // The key of the item an overall line belongs to and the line's index within the item;
    // FALSE past the end or in plain mode.
    BOOL FindItemLine(int nLine, int& nKey, int& nIndexInItem) const;
    // The stored copy of a record (hit rectangle included); null for an unknown key.
    const CTextCtrlItem* GetItem(int nKey) const;

    // ---- state and settings, read and written by owners ----
    BOOL m_bImageTips = FALSE;
    CXScrollBar m_scrollBar;
    BOOL m_bScrollBarShown = FALSE;
    int m_nLastTopLine = 0;
    int m_nScrollBarWidth = 16;
    int m_nLinesPerPage = 0;
    int m_nTopLine = 0;
    UINT m_nTitleFormat = 0;
    CString m_strTitle;
    COLORREF m_clrTitle;
    COLORREF m_clrTitleBack;
    CFont* m_pTitleFont;
    CFont* m_pTextFont;
    COLORREF m_clrText;
    COLORREF m_clrBack;
    CString m_strText;
    CStringArray m_arLines;
    BOOL m_bItemLines = TRUE;
    BOOL m_bClickable = FALSE;
    BOOL m_bBreakLines = TRUE;
    int m_nLineHeight = 0;
    CRect m_rcTitle;
    CRect m_rcText;
    CRect m_rcClient;
    int m_nLineSpacing = 5;
    int m_nMarginLeft = 0;
    int m_nMarginRight = 0;
    int m_nMarginTop = 0;
    int m_nMarginBottom = 0;
    BOOL m_bShowTitleIcon = FALSE;
    CImage* m_pTitleIcon = nullptr;
    BOOL m_bShowFirstIcon = FALSE;
    CImage* m_pFirstIcon = nullptr;
    int m_nIconIndent = 0;
    COLORREF m_clrTail;
    CFont* m_pTailFont = nullptr;
    std::map<int, std::vector<CString>> m_mapItemLines;
    std::map<int, CTextCtrlItem> m_mapItems;
    BYTE m_nMode = MODE_PLAIN;
    int m_nLeftColumnWidth = 80;
    BOOL m_bItemImages = FALSE;
    BOOL m_bShowDateColumn = FALSE;
    int m_nDateColumnWidth = 0;
    COLORREF m_clrDate;
    CFont* m_pDateFont = nullptr;
    BOOL m_bFillBack = TRUE;

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    // Wraps the content to the width in the DC's text font.
    void WrapLines(CDC* pDC, int nWidth);
    void UpdateScrollInfo();
    // Moves the top line (clamped) and repaints at once when it changed.
    void ScrollTo(int nTopLine);
    // The rectangle of visible row k.
    CRect RowRect(int nRow) const;
    // Each item's hit rectangle becomes the rows it shows on (empty when it is scrolled away).
    void UpdateItemHitRects();
    // Opens the item under the point in the news reader.
    void OpenItemAt(CPoint point);
    void DrawItemLine(CDC* pDC, int nLine, CRect rcRow);
};
