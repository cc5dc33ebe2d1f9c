#pragma once
// CQNParam: one parameter of an indicator, as its parameter text gives it (see
// docs/formula-language.md): name, range and default, and an optional fixed value that
// replaces the default for this copy of the indicator.
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

class CQNParam
{
public:
    CString m_strName;
    double m_dMax = 0;
    double m_dMin = 0;
    double m_dDefault = 0;
    double m_dValue = 0; // the fixed value, used while m_bFixed is set
    BOOL m_bFixed = FALSE;

    // Fixes the value of this parameter.
    void SetValue(double dValue)
    {
        m_dValue = dValue;
        m_bFixed = TRUE;
    }
    void ClearValue() { m_bFixed = FALSE; }
    // The fixed value when there is one, else the default.
    double GetValue() const { return m_bFixed ? m_dValue : m_dDefault; }
};
