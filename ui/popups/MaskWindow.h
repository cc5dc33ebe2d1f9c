#pragma once
// CMaskWindow: a translucent layered pop-up laid over its owner with holes: the holes stay fully
// transparent (the windows under them show through and take the mouse), the rest is dimmed and
// shows the forbidden-sign cursor. It is never activated: the keyboard stays with the window that
// has it, a dialog shown through a hole among them.
#include "platform/win/mfc/AfxWin.h"

#include <vector>

class CMaskWindow : public CWnd
{
    DECLARE_DYNAMIC(CMaskWindow)
public:
    CMaskWindow() = default;
    ~CMaskWindow() override;

    // A black mask of alpha 122, owned by the parent, visible but of no size until ShowMask, and
    // never the active window (a window manager gives it no focus either).
    BOOL Create(CWnd* pParent);
    // The holes (screen coordinates) and the mask's rectangle (screen coordinates).
    void ShowMask(const std::vector<RECT>& holes, int nLeft, int nTop, int nRight, int nBottom);

    BYTE GetAlpha() const { return m_nAlpha; }
    void SetAlpha(BYTE nAlpha) { m_nAlpha = nAlpha; }
    void SetColor(BYTE r, BYTE g, BYTE b)
    {
        m_byRed = r;
        m_byGreen = g;
        m_byBlue = b;
    }

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    // The mask as a 32-bit image with per-pixel alpha, handed to the layered window.
    void PaintMask();

    BYTE m_nAlpha = 255;
    BYTE m_byRed = 0;
    BYTE m_byGreen = 0;
    BYTE m_byBlue = 0;
    std::vector<RECT> m_holes;
};
