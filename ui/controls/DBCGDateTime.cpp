/*
 * Wraps the Windows date-time picker and converts between its SYSTEMTIME and an OLE date, for
 * example 1.5 for noon on 1899-12-31; without a window, reading gives 0 and setting does nothing.
 */
#include "ui/controls/DBCGDateTime.h"

IMPLEMENT_DYNCREATE(CDBCGDateTime, CWnd)

BOOL CDBCGDateTime::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(DATETIMEPICK_CLASS, nullptr, dwStyle, rect, pParentWnd, nID);
}

double CDBCGDateTime::GetValue() const
{
    SYSTEMTIME st{};
    // A picker whose check box is cleared answers GDT_NONE and ends here too.
    if (!::IsWindow(m_hWnd) ||
        ::SendMessage(m_hWnd, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)) != GDT_VALID)
        return 0.0;
    const COleDateTime value(st);
    return value.GetStatus() == COleDateTime::valid ? static_cast<DATE>(value) : 0.0;
}

void CDBCGDateTime::SetValue(double dtValue)
{
    SYSTEMTIME st{};
    if (!::IsWindow(m_hWnd) || !COleDateTime(dtValue).GetAsSystemTime(st))
        return;
    ::SendMessage(m_hWnd, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
}
