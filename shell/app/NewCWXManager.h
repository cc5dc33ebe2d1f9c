#pragma once
// CNewCWXManager: the process-wide state of the chart's position line; a change of its value
// becomes message 3125 to the main window, which passes it to the current page.
#include "platform/win/base/WinDef.h"

class CNewCWXManager
{
public:
    static CNewCWXManager* GetInstance();
    virtual ~CNewCWXManager() = default;

    // Nothing happens when the value is the stored one; otherwise all three are stored and 3125
    // (value, previous value) is posted to the main window.
    void UpdatePosition(int nValue, int nPrevValue, int nRising);
    // Back to (-1, -1, 1), as after a new login.
    void Reset();

    int m_nValue = -1;
    int m_nPrevValue = -1;
    int m_nRising = 1;

private:
    CNewCWXManager() = default;
};
