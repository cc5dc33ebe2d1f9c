#pragma once
// CHeadCtrlExt: a list header painted flat in its own colours: the item titles centred in a
// 9-point "宋体", two bottom lines (a darker above a lighter one) and a height of its own.
#include "platform/win/mfc/AfxWin.h"

class CHeadCtrlExt : public CHeaderCtrl
{
    DECLARE_DYNAMIC(CHeadCtrlExt)
public:
    CHeadCtrlExt() = default;

    COLORREF m_clrBack = RGB(236, 233, 216);
    COLORREF m_clrText = RGB(0, 0, 0);
    COLORREF m_clrUpperLine = RGB(198, 193, 180);
    COLORREF m_clrLowerLine = RGB(255, 255, 255);
    int m_nHeight = 20;

protected:
    afx_msg void OnPaint();
    afx_msg LRESULT OnLayout(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};
