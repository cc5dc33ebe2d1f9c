#pragma once
// CHoverButton: an owner-drawn image button. Its image is a strip of four frames stacked
// vertically (normal, hover, pressed or checked, disabled) drawn with the colour key left out,
// under a centred caption in per-state colours. Push, toggle and radio modes; radio buttons form
// a group around a leader (a radio button without a leader of its own) that keeps the checked
// one and unchecks it when another member reports with WM_HOVERBUTTON_GROUP.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/gdi/Image.h"
#include "ui/draw/MyMemDC.h"

// Sent by a radio member to its group leader: wParam the member (CHoverButton*), lParam 1.
#define WM_HOVERBUTTON_GROUP 6024

// The double buffer of a hover button.
class CHoverButtonMemDC : public CMyMemDC
{
public:
    using CMyMemDC::CMyMemDC;
};

class CHoverButton : public CBitmapButton
{
    DECLARE_DYNAMIC(CHoverButton)
public:
    enum
    {
        MODE_PUSH = 0,
        MODE_TOGGLE = 1,
        MODE_RADIO = 2
    };
    enum
    {
        FRAME_NORMAL = 0,
        FRAME_HOVER = 1,
        FRAME_PRESSED = 2, // also checked
        FRAME_DISABLED = 3
    };

    CHoverButton();
    ~CHoverButton() override;

    // The strip (not owned); each frame is the image's width by a quarter of its height.
    void SetImage(CImage* pImage);
    void SetCaption(LPCTSTR lpszCaption);
    const CString& GetCaption() const { return m_strCaption; }
    // null: the button's own font.
    void SetCaptionFont(CFont* pFont) { m_pCurFont = pFont ? pFont : &m_font; }
    void SetMode(int nMode) { m_nMode = nMode; }
    int GetMode() const { return m_nMode; }
    void SetCheck(BOOL bChecked);
    BOOL GetCheck() const { return m_bChecked; }
    void SetAlwaysSwitch(BOOL bAlways) { m_bAlwaysSwitch = bAlways; }
    // The leader this radio member reports to; null makes the button a leader.
    void SetGroupLeader(CWnd* pLeader) { m_pGroupLeader = pLeader; }
    // The checked member of the group this button leads.
    CHoverButton* GetCurrent() const { return m_pCurrent; }
    void SetCurrent(CHoverButton* pCurrent) { m_pCurrent = pCurrent; }
    void SetDoubleBuffered(BOOL bDouble) { m_bDoubleBuffered = bDouble; }
    void SetColorKey(COLORREF clrKey) { m_clrKey = clrKey; }
    void SetColors(COLORREF clrNormal, COLORREF clrChecked, COLORREF clrDisabled,
                   COLORREF clrHover);
    // Points the colours used at an owner's (shared) colours; a null pointer keeps the own one.
    void ShareColors(COLORREF* pNormal, COLORREF* pChecked, COLORREF* pDisabled, COLORREF* pHover);
    BOOL IsHovering() const { return m_bHovering; }
    // The frame the button shows for an owner-draw state.
    int GetFrameIndex(UINT nItemState) const;
    // The caption colour for the button's state now.
    COLORREF GetLabelColor() const;

    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    virtual void DrawLabel(CDC* pDC);

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void PreSubclassWindow() override;

    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnMouseHover(UINT nFlags, CPoint point);
    afx_msg void OnMouseLeave();
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg LRESULT OnGroupMember(WPARAM wParam, LPARAM lParam);

    // Unchecks the group's current button (repainted at once) and makes pNew current.
    void SwitchCurrent(CHoverButton* pNew, BOOL bUncheckSame);

    BOOL m_bHovering = FALSE;
    BOOL m_bTracking = FALSE;
    CImage* m_pImage = nullptr;
    int m_nFrameWidth = 0;
    int m_nFrameHeight = 0;
    CString m_strCaption;
    CFont m_font;
    CFont* m_pCurFont;
    int m_nMode = MODE_PUSH;
    BOOL m_bChecked = FALSE;
    BOOL m_bAlwaysSwitch = FALSE;
    CWnd* m_pGroupLeader = nullptr;
    CHoverButton* m_pCurrent = nullptr;
    COLORREF m_clrNormal = RGB(0xF5, 0xF5, 0xF5);
    COLORREF m_clrChecked = 0;
    COLORREF m_clrDisabled = RGB(0x80, 0x80, 0x80);
    COLORREF m_clrHover = RGB(0xF5, 0xF5, 0xF5);
    COLORREF* m_pNormal;
    COLORREF* m_pChecked;
    COLORREF* m_pDisabled;
    COLORREF* m_pHover;
    CHoverButtonMemDC* m_pMemDC = nullptr;
    BOOL m_bDoubleBuffered = FALSE;
    COLORREF m_clrKey = RGB(5, 3, 94);

    DECLARE_MESSAGE_MAP()
};
