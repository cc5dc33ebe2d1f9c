#pragma once
// CMyScrollWnd: a scroll container whose inner field (CMyScrollField) holds controls made at run
// time; the owner sets the field's size and the container scrolls it by 8-pixel horizontal and
// 4-pixel vertical units. The field forwards the clicks of its controls to its owner window.
#include "platform/win/mfc/AfxWin.h"
#include "ui/controls/StaticExt.h"
#include "ui/controls/UnitScroller.h"

#include <vector>

// Posted with wParam the control (CWnd*): a CMyStaticText was pressed, a CMyButtonText of check
// style (bit 0x2) or of radio style (bit 0x4) was clicked. The field passes them on to its owner
// with lParam the value recorded for the control (0 when it is not recorded).
#define WM_MYSTATIC_CLICKED 32136
#define WM_MYBUTTON_CHECK_CLICKED 32137
#define WM_MYBUTTON_RADIO_CLICKED 32138

class CMyScrollField : public CStaticExt
{
    DECLARE_DYNAMIC(CMyScrollField)
public:
    enum
    {
        KIND_ADOPTED_STATIC = 1,
        KIND_ADOPTED_BUTTON = 2,
        KIND_CHECK_BUTTON = 3,
        KIND_RADIO_BUTTON = 4,
        KIND_CREATED_STATIC = 5,
        KIND_CREATED_BUTTON = 6
    };
    struct ControlRecord
    {
        CWnd* pControl;
        int nKind;
        int nValue;
    };
    struct LineSegment
    {
        int x1, y1, x2, y2;
    };

    CMyScrollField() = default;
    ~CMyScrollField() override;

    // Receives the forwarded clicks and lends its font to the controls.
    void SetOwnerWnd(CWnd* pOwner) { m_pOwnerWnd = pOwner; }
    CWnd* GetOwnerWnd() const { return m_pOwnerWnd; }

    // Creates the static (a new CStatic when pStatic is null) in the field with id 0 and records
    // it; the field owns it from then on (so an adopted one must be made with new).
    CStatic* AddStatic(CStatic* pStatic, LPCTSTR lpszText, const RECT& rect);
    // The same for a button with the given style.
    CButton* AddButton(CButton* pButton, DWORD dwStyle, LPCTSTR lpszText, const RECT& rect);
    // The value passed on with the control's clicks.
    void SetControlValue(CWnd* pControl, int nValue);
    const ControlRecord* FindControl(const CWnd* pControl) const;
    int GetControlCount() const { return static_cast<int>(m_aControls.GetSize()); }
    // Destroys and deletes every recorded control and forgets the line segments.
    void RemoveAllControls();

    void AddLine(int x1, int y1, int x2, int y2) { m_aLines.push_back({x1, y1, x2, y2}); }
    // The brush the field's background is filled with (not owned); null: the class background.
    void SetBackBrush(HBRUSH hBrush) { m_hBackBrush = hBrush; }
    void SetLineColor(COLORREF clr) { m_clrLine = clr; }

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void Record(CWnd* pControl, int nKind);

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg LRESULT OnControlClicked(WPARAM wParam, LPARAM lParam);

    CWnd* m_pOwnerWnd = nullptr;
    CPtrArray m_aControls; // of ControlRecord*, owned
    COLORREF m_clrLine = RGB(0x66, 0x66, 0x66);
    std::vector<LineSegment> m_aLines;
    HBRUSH m_hBackBrush = nullptr;

    DECLARE_MESSAGE_MAP()
};

class CMyScrollWnd : public CWnd
{
    DECLARE_DYNAMIC(CMyScrollWnd)
public:
    enum
    {
        IDC_FIELD = 560
    };

    CMyScrollWnd();
    ~CMyScrollWnd() override;

    // Registers "CMyScrollWnd" once; a resource exception when that fails.
    static void RegisterWindowClass();
    // Once, on the window (made by the dialog's template or Create): the field fills the client
    // area and the dialog becomes its owner.
    void Setup(CWnd* pParentDlg);
    // FALSE when the size is the same; else resizes the field and starts scrolling anew.
    BOOL SetFieldSize(int nWidth, int nHeight, BOOL bRedraw);
    // Back to the origin, ranges from the field and client sizes.
    void UpdateScrollRange(BOOL bRedraw);
    // The owner's wheel: delta / -10 units, within the range.
    BOOL DoMouseWheel(int nDelta);

    CMyScrollField& GetField() { return m_field; }
    int GetVertPos() const { return m_scroller.m_nVPos; }
    int GetHorzPos() const { return m_scroller.m_nHPos; }
    int GetLastVertPos() const { return m_scroller.m_nLastVPos; }
    int GetLastHorzPos() const { return m_scroller.m_nLastHPos; }
    const CRect& GetPositionRect() const { return m_rcPosition; }
    // The size of "啊" in the dialog's font.
    CSize GetCharSize() const { return m_sizeChar; }

protected:
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);

    CMyScrollField m_field;
    CRect m_rcPosition;
    CRect m_rcClient;
    CUnitScroller m_scroller;
    int m_nFieldWidth = 0;
    int m_nFieldHeight = 0;
    int m_cyHScroll = 0;
    int m_cxVScroll = 0;
    CSize m_sizeChar;
    BOOL m_bSetup = FALSE;

    DECLARE_MESSAGE_MAP()
};
