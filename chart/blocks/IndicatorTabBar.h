#pragma once
// What the chart pages ask of the indicator tab bar under their K-line (the bar itself lives in
// chartdialogs/, which links the pages): an indicator typed into the keyboard wizard is selected
// in the bar and switched on in the chart.
#include "platform/win/base/String.h"

class IIndicatorTabBar
{
public:
    virtual ~IIndicatorTabBar() = default;
    // Selects the indicator's tab (adding one when the list lacks it) and switches the
    // indicator on; always 1.
    virtual int SelectIndicator(const CString& strName) = 0;
};
