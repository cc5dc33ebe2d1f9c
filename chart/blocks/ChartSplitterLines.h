#pragma once
// The splitter lines of the chart pages. CSplitterLinePic ("splitterlinepic"): the line beside
// a side panel, with a small picture button in its middle that hides the panel or shows it
// again (the panel is the entry its parameter "controlitem" names; a hidden panel takes no room
// in its set). Without that parameter the line is drawn without a button. CTitleSplitterLine
// ("titlesplitterline"): a line drawn as a title bar with a text.
#include "platform/wqframe/Page.h"
#include "platform/wqframe/SplitterMouse.h"

class CImage;

class CSplitterLinePic : public CSplitterLine, public ISplitterMouse
{
public:
    CSplitterLinePic(CPage* pPage, CPageItem* pItem);
    ~CSplitterLinePic() override = default;

    void SetRect(const CRect& rc) override;
    void Draw(CDC* pDC) override;
    void OnSkinChanged() override;
    BOOL MouseMove(CPoint pt) override;
    BOOL LButtonDown(CPoint pt) override;
    BOOL LButtonUp(CPoint pt) override;

    // Shows the panel again when it is hidden, and lays the page out.
    void ShowPanel();
    // The entry the line hides and shows, by the name its parameter "controlitem" gives; null
    // without one.
    CPageItem* GetControlItem() const;

    // The picture of the current state: "chart_side_hide" while the panel shows, else
    // "chart_side_show"; four state rows stacked, normal, hot, pressed and a fourth.
    CImage* GetCurrentImage() const { return m_bHidden ? m_pShowImage : m_pHideImage; }
    BOOL IsHidden() const { return m_bHidden; }
    int GetButtonState() const { return m_nState; }
    const CRect& GetButtonRect() const { return m_rcButton; }

protected:
    // Hides the panel (it gives its room to its neighbours) or shows it again with the size it
    // had, and lays the page out.
    void SetPanelHidden(CPageItem* pControl, BOOL bHide);

    BOOL m_bHidden = FALSE;
    CRect m_rcButton;
    int m_nState = 0; // 0 normal, 1 hot, 2 pressed
    CImage* m_pHideImage = nullptr;
    CImage* m_pShowImage = nullptr;
    // The panel's size before it was hidden: fixed pixels, or a weight.
    int m_nSavedFixed = 0;
    int m_nSavedWeight = 0;
};

class CTitleSplitterLine : public CSplitterLine
{
public:
    CTitleSplitterLine(CPage* pPage, CPageItem* pItem);
    ~CTitleSplitterLine() override = default;

    // The line's parameters: "text"; "text_format" 1 left, 2 centred, any other value right
    // (single line, vertically centred); "disable_back_image" (non-zero: a plain fill);
    // "frame_space_left" and "frame_space_right" (pixels kept free beside the text). An empty
    // value keeps what was there.
    void SetParamers(const PageParamMap& params) override;
    void Draw(CDC* pDC) override;
    void OnSkinChanged() override;

    CString GetText() const { return m_strText; }
    UINT GetTextFormat() const { return m_nTextFormat; }
    BOOL IsBackImageOff() const { return m_bBackImageOff; }
    int GetSpaceLeft() const { return m_nSpaceLeft; }
    int GetSpaceRight() const { return m_nSpaceRight; }

protected:
    CString m_strText;
    UINT m_nTextFormat = 36;
    BOOL m_bBackImageOff = FALSE;
    int m_nSpaceLeft = 0;
    int m_nSpaceRight = 0;
    CImage* m_pBackImage = nullptr;
};

CSplitterLine* NewSplitterLinePic(CPage* pPage, CPageItem* pItem);
CSplitterLine* NewTitleSplitterLine(CPage* pPage, CPageItem* pItem);
