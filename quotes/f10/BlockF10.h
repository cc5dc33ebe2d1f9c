#pragma once
// CBlockF10 ("blockf10"): one section of a stock's company information (F10) as plain text in a
// centred column of 74 characters, with a page counter, a vertical and a horizontal skinned scroll
// bar, paging keys and the wheel. Its page hands it a news item of the section (posted by the
// tab strip); the block fetches the body through the body provider of the item's news type
// (the cache first), strips the provider's advertising and splits it into lines of 72 bytes.
#include "core/news/NewsContent.h"
#include "platform/wqframe/Page.h"
#include "ui/controls/XScrollBar.h"

// The one line of a section without content (or the tab strip's placeholder while it loads).
#define F10_NO_CONTENT_TEXT "本标签下无内容"

class CBlockF10 : public CBlockWnd, public news::IUpdateNewsContentDataListener
{
    DECLARE_DYNAMIC(CBlockF10)
public:
    enum
    {
        LINE_WIDTH = 72,  // bytes per line when splitting a body
        TEXT_COLUMN = 74, // characters the text column is wide
        BAR_SIZE = 16,    // width of the vertical bar, height of the horizontal one
    };

    CBlockF10(CPage* pPage, CPageItem* pItem);
    ~CBlockF10() override;

    // Shows the section of the item; the same item again (type, title and goods) changes
    // nothing once there are lines.
    void SetNewsTitle(const news::CNewsTitle& title);
    // Fetches the body of the current item (the cache first).
    void RequestContent();
    // The body is ready (the provider calls back, or the cache had it).
    void OnUpdateNewsContent();

    // news::IUpdateNewsContentDataListener
    void OnNewsContentUpdated() override { OnUpdateNewsContent(); }

    void Draw(CDC* pDC) override;
    void OnSkinChanged() override;
    BOOL HandleKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    BOOL HandleMouseWheel(UINT nFlags, short zDelta, CPoint pt) override;
    void SetRect(const CRect& rc) override;

    void LayoutScrollBars();
    void UpdateVScroll();
    void UpdateHScroll();

    // State, for the page and tests.
    const CStringArray& GetLines() const { return m_arLines; }
    const news::CNewsTitle& GetNewsTitle() const { return m_title; }
    news::CNewsContentData* GetProvider() const { return m_pProvider; }
    int GetLinesPerPage() const { return m_nLinesPerPage; }
    int GetFirstLine() const { return m_nFirstLine; }
    int GetLastFirstLine() const { return m_nLastFirstLine; }
    int GetHOffset() const { return m_nHOffset; }
    int GetMaxHOffset() const { return m_nMaxHOffset; }
    int GetLeftMargin() const { return m_nLeftMargin; }
    int GetLineHeight() const { return m_nLineHeight; }
    CString GetLongestLine() const { return m_strLongest; }
    // "第%d页/共%d页" as the block draws it.
    CString GetPageCounterText() const;
    CXScrollBar& GetVScrollBar() { return m_vScroll; }
    CXScrollBar& GetHScrollBar() { return m_hScroll; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    DECLARE_MESSAGE_MAP()

private:
    void DeleteProvider();
    // Both bars, then repaint at once.
    void AfterMove();
    void RepaintNow();
    int CharWidth() const;
    BOOL IsBarVisible(const CXScrollBar& bar) const;

    CStringArray m_arLines;
    news::CNewsTitle m_title;
    news::CNewsContentData* m_pProvider = nullptr;
    int m_nLineHeight = 12;
    int m_nLinesPerPage = 20;
    int m_nFirstLine = 0;
    int m_nMaxHOffset = 0;
    int m_nHOffset = 0;
    CXScrollBar m_hScroll;
    int m_nLastFirstLine = 0;
    CXScrollBar m_vScroll;
    CString m_strLongest;
    int m_nLineWidth = LINE_WIDTH;
    int m_nTextColumn = TEXT_COLUMN;
    int m_nLeftMargin = 0;
};

CBlockWnd* NewBlockF10(CPage* pPage, CPageItem* pItem);
