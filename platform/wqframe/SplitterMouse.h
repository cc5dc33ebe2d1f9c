#pragma once
// A splitter line that takes the mouse itself (a button drawn on it, say) implements this beside
// CSplitterLine. The page hands every mouse move over its client area to each such line of the
// page, and a press and a release to the one under the mouse; a line that takes a press (answers
// nonzero) starts no drag. Points are in the page's client coordinates; leaving the page comes as
// a move to a point far outside every line.
#include "platform/win/mfc/AfxWin.h"

class ISplitterMouse
{
public:
    virtual ~ISplitterMouse() = default;
    virtual BOOL MouseMove(CPoint pt) = 0;
    virtual BOOL LButtonDown(CPoint pt) = 0;
    virtual BOOL LButtonUp(CPoint pt) = 0;
};
