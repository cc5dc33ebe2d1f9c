#pragma once
// CDBCGDateTime: the date editor of the news scan windows (used in pairs as a date range). The
// window is a date-time picker; its value travels as an OLE date (days since 1899-12-30, the
// time of day as the fraction).
#include "platform/win/mfc/AfxWin.h"

class CDBCGDateTime : public CWnd
{
    DECLARE_DYNCREATE(CDBCGDateTime)
public:
    CDBCGDateTime() = default;
    ~CDBCGDateTime() override = default;

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // The value as an OLE date; 0 when the editor holds no date.
    double GetValue() const;
    // A value that is no date the editor can hold changes nothing.
    void SetValue(double dtValue);
};
