/*
 * Splits a decimal-packed time: type 4 turns 20240315 into 2024-03-15, other types turn 2403151430
 * into 15日 14:30.
 */
#include "shell/ChartSurface.h"

CString FormatBarDateTime(DWORD dwTime, int nDataType)
{
    CString str;
    if (nDataType == 4)
        str.Format("%04u-%02u-%02u", dwTime / 10000, dwTime / 100 % 100, dwTime % 100);
    else
        str.Format("%02u日 %02u:%02u", dwTime / 10000 % 100, dwTime / 100 % 100, dwTime % 100);
    return str;
}
