#pragma once
// CButtonExt: a push button drawn from a skin image strip over its parent's background (the
// parent-background request of docs/ui-controls.md), so that it looks transparent around the
// image. The strip holds five frames of equal height, top to bottom: normal, hover, pressed,
// disabled and a spare one.
#include "platform/win/mfc/AfxWin.h"
#include "platform/win/gdi/Image.h"

class CButtonExt : public CButton
{
    DECLARE_DYNAMIC(CButtonExt)
public:
    // Frames of the image strip.
    enum
    {
        FRAME_NORMAL = 0,
        FRAME_HOVER = 1,
        FRAME_PRESSED = 2,
        FRAME_DISABLED = 3,
        FRAME_COUNT = 5
    };

    CButtonExt();
    ~CButtonExt() override;

    // The strip is not owned; the owner keeps it alive while the button shows it.
    void SetImage(CImage* pImage) { m_pImage = pImage; }
    void SetDrawMode(int nDrawMode) { m_nDrawMode = nDrawMode; }
    // The frame the button shows now.
    int GetFrame() const;

    // The parent's background under the button.
    virtual void DrawBackground(CDC* pDC);
    // The frame of the current state, vertically centred, and the window text over it.
    virtual void DrawButton(CDC* pDC);

    CImage m_imgBack;
    CImage* m_pImage = nullptr;
    int m_bPressed = 0;
    int m_bHover = 0;
    int m_bTracking = 0;
    int m_nDrawMode = 0;

protected:
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnMouseLeave();

    DECLARE_MESSAGE_MAP()
};
