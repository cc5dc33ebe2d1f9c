#pragma once
// CDlgPop: the value pop-up of the screening blocks, one for the program. A bubble under a
// caption that offers the choices of one category ("总股本": its ranges) and, when the category
// has one, a custom range on a range slider; the choice goes to the owner page as a heap
// CXGCondItem (3549), preceded, for a pop-up opened from a saved set, by the set's name (3557).
// Layered with the colour key 0x5E0305, so that everything outside the bubble is see-through.
#include "platform/win/mfc/AfxWin.h"
#include "screening/XGCondItem.h"
#include "ui/xml/ButtonUI.h"

#include <memory>
#include <vector>

class CImage;
class CRangeSlider;

#define IDD_XG_POP 685
#define IDC_XG_POP_SLIDER 3000

// The page's chosen conditions of its current tab group, which the pop-up marks. The screening
// page implements it; an owner page without it gets no marks from source 0.
class IXGChosenSetSource
{
public:
    virtual ~IXGChosenSetSource() = default;
    virtual bool GetCurrentChosenSet(CXGCondSet& set) const = 0;
};

class CDlgPop : public CDialog
{
    DECLARE_DYNAMIC(CDlgPop)
public:
    enum
    {
        BTN_CUSTOM = 0,
        BTN_CONFIRM,
        BTN_RETURN,
        BTN_COUNT
    };
    static constexpr COLORREF kKeyColor = 0x5E0305;

    // One offered value.
    struct Choice
    {
        CString caption;
        CRect rect;
        bool selected = false;
    };

    // The pop-up, its window made (hidden) under the main window when missing.
    static CDlgPop& GetInstance();
    // A block that goes away: the pop-up it opened hides and forgets it (nothing is made).
    static void ForgetOwner(CWnd* pBlock);

    CDlgPop();
    ~CDlgPop() override;

    void SetOwners(CWnd* pPage, CWnd* pBlock);
    void SetConditionSet(const CXGCondSet& set);
    // 0 from the catalogue, 1 from the user's saved set of that name.
    void SetSource(int nSource, const CString& strName);
    // Lays the bubble out under the anchor (owner block's client coordinates) and shows it;
    // nothing while it is visible.
    void ShowAt(const RECT& rcAnchor, int nOffset);
    void Hide();
    virtual void LoadSkin();

    // Test entry points of the three buttons.
    void OnCustom(CButtonUI* = nullptr);
    void OnConfirm(CButtonUI* = nullptr);
    void OnReturn(CButtonUI* = nullptr);

    // Places choices of those caption widths left to right in cells of the widest plus 15, from
    // x 10 and y nTop, a new row 25 px lower when a cell would pass W; W grows for a list too
    // long for 15 rows. Returns whether the rows wrapped; nRows is their count.
    static bool PlaceChoices(const std::vector<int>& widths, int nFrames, int nTop, int& W,
                             int& nRows, std::vector<Choice>& choices);

    bool IsRangeMode() const { return m_bRangeMode; }
    bool HasListButton() const { return m_bListWithButton; }
    int GetContentHeight() const { return m_nContentHeight; }
    int GetArrowX() const { return m_nArrowX; }
    const std::vector<Choice>& GetChoices() const { return m_choices; }
    CRangeSlider* GetSlider() const { return m_pSlider.get(); }
    CButtonUI& GetButton(int n) { return *m_buttons[n]; }
    const CXGCondSet& GetConditionSet() const { return m_set; }
    const RECT& GetAnchor() const { return m_rcAnchor; }
    int GetSource() const { return m_nSource; }
    // Whether the slider is shown reversed (values kept as their negatives).
    bool m_bInverted = false;

protected:
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void CreateSlider();
    void Layout(int nOffset);
    void MarkChoices();
    void Paint(CDC* pDC);
    void PaintBubble(CDC* pDC, const CRect& rc);
    int TopFrameHeight() const;
    int BottomFrameHeight() const;
    // Arrow x for a bubble whose left edge is at x (screen), pointing at the anchor's centre.
    int ArrowFor(int nBubbleLeft, int nWidth) const;
    CRect AnchorOnScreen() const;
    // x moved so that a bubble of that width lies within the work area of the monitor nearest
    // the point; one wider than the work area starts at its left.
    static int KeptOnScreen(int x, int nWidth, CPoint ptNear);
    void SendChosen(const CXGCondItem& item);
    void OnRelease(CPoint pt);

    CXGCondSet m_set;
    CWnd* m_pOwnerPage = nullptr;
    CWnd* m_pOwnerBlock = nullptr;
    int m_nSource = 0;
    CString m_strSetName;
    RECT m_rcAnchor{};
    std::vector<Choice> m_choices;
    std::unique_ptr<CRangeSlider> m_pSlider;
    std::unique_ptr<CButtonUI> m_buttons[BTN_COUNT];
    bool m_bListWithButton = false;
    bool m_bRangeMode = false;
    int m_nArrowX = 0;
    int m_nContentHeight = 0;
    CRect m_rcList;
    BOOL m_bTracking = FALSE;

    CImage* m_pMid = nullptr;
    CImage* m_pMidLeftRight = nullptr;
    CImage* m_pTop = nullptr;
    CImage* m_pBottom = nullptr;
    CImage* m_pArrow = nullptr;
    CImage* m_pTopLeft = nullptr;
    CImage* m_pTopRight = nullptr;
    CImage* m_pBottomLeft = nullptr;
    CImage* m_pBottomRight = nullptr;
    CImage* m_pButtonImage = nullptr;
};
