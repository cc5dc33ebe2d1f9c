#pragma once
// The two news pages and the splitter line of their layouts.
// CPageNews ("page_news"): a tab strip of news lists, one list block per tab group (101 to
// 105), with the body block "blocknewscontent" (group 201) beside them; the list's cursor item
// is shown in the body block.
// CPageScanNews ("page_scannews"): the news of one goods, filtered by date, beside the body.
// CNewsSplitterLine ("newssplitterline"): a splitter line with a button that hides and shows
// the layout entry its parameter "controlitem" names.
#include "platform/wqframe/Page.h"
#include "platform/wqframe/SplitterMouse.h"

class CBlockNewsTitle;
class CImage;

// Draws the rcSrc part of an image stretched into rcDest in the image's own mode (alpha, a
// transparent colour, or a plain copy); FALSE when nothing could be drawn.
BOOL DrawImageRect(const RECT& rcSrc, const RECT& rcDest, CImage* pImage, CDC* pDC);

class CPageNews : public CPage
{
    DECLARE_DYNAMIC(CPageNews)
public:
    // The page's own messages.
    static constexpr UINT kMsgShowCurrent = 3025;
    static constexpr UINT kMsgPrevNext = 3026;
    static constexpr UINT kMsgGroup = 3349;
    // lParam: a microblog group; the first view is shown.
    static constexpr UINT kMsgWeiboTab = 3350;
    // lParam: a group made active as it stands.
    static constexpr UINT kMsgWeiboGroup = 3351;
    // wParam 1 to 4: a microblog view (any other value: no group).
    static constexpr UINT kMsgWeiboView = 3352;
    static constexpr int kBodyGroup = 201;

    BOOL CreatePage(CWnd* pParent, const CString& strLayoutPath) override;
    void SetParams(const PageParamMap& params) override;
    void SetRect(const CRect& rc) override;
    void Draw(CDC* pDC) override;

    int GetCurrentGroup() const { return m_nCurGroup; }
    // The list block of a group (101 to 105), or null.
    CBlockNewsTitle* GetListBlock(int nGroup) const;
    int GetLastWeiboGroup() const { return m_nLastWeiboGroup; }
    // The start address of microblog view 1 to 4: MicroblogHost of [Web] and the view block's
    // "start_path"; empty without the block or its path.
    CString GetWeiboStartUrl(int nView) const;
    static CString GetMicroblogHost();

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // Shows the cursor item of a list block in the body block.
    void ShowCurrent(CBlockNewsTitle* pList);
    void ShowWeiboView(int nView);

    int m_nCurGroup = 100;
    int m_nLastWeiboGroup = 0;
};

class CPageScanNews : public CPage
{
    DECLARE_DYNAMIC(CPageScanNews)
public:
    // The default date range when the caller gives none: the last 365 days.
    static constexpr int kDefaultDays = 365;

    void SetParams(const PageParamMap& params) override;
    void SetRect(const CRect& rc) override;
    CBlockNewsTitle* GetListBlock() const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CNewsSplitterLine : public CSplitterLine, public ISplitterMouse
{
public:
    CNewsSplitterLine(CPage* pPage, CPageItem* pItem);

    void SetRect(const CRect& rc) override;
    void Draw(CDC* pDC) override;
    void OnSkinChanged() override;
    void StartDrag(CPoint pt) override;
    void EndDrag(CPoint pt) override;
    BOOL MouseMove(CPoint pt) override;
    BOOL LButtonDown(CPoint pt) override;
    BOOL LButtonUp(CPoint pt) override;

    // The entry the button hides and shows (parameter "controlitem"), or null.
    CPageItem* GetAttachedItem() const;
    BOOL IsExpanded() const { return m_bExpanded; }
    const CRect& GetButtonRect() const { return m_rcButton; }
    int GetButtonState() const { return m_nButtonState; }

private:
    BOOL m_bLineDragging = FALSE;
    BOOL m_bExpanded = TRUE;
    CRect m_rcButton;
    CImage* m_pBack = nullptr;
    CImage* m_pUp = nullptr;
    CImage* m_pDown = nullptr;
    int m_nButtonState = 0;
    // The attached entry's size before it was collapsed: a layout pass shows every entry of
    // the active group again, so a collapsed entry keeps no room rather than only a hidden flag.
    int m_nSavedSize = 0;
    int m_nSavedWeight = 0;
};

CPage* NewPageNews();
CPage* NewPageScanNews();
CSplitterLine* NewNewsSplitterLine(CPage* pPage, CPageItem* pItem);
