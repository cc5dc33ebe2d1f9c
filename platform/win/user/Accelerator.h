#pragma once
// Keyboard accelerator tables, key names (the scan codes of a US keyboard and the English names
// the system gives them) and the global atom table.
#include "platform/win/base/WinDef.h"

DECLARE_PELVAR_HANDLE(HACCEL);

#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

typedef struct tagACCEL
{
    BYTE fVirt;
    WORD key;
    WORD cmd;
} ACCEL, *LPACCEL;

HACCEL CreateAcceleratorTable(LPACCEL paccel, int cAccel);
BOOL DestroyAcceleratorTable(HACCEL hAccel);
// Copies up to cAccelEntries entries; with a null array returns the table's entry count.
int CopyAcceleratorTable(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries);

#define MAPVK_VK_TO_VSC 0
#define MAPVK_VSC_TO_VK 1
#define MAPVK_VK_TO_CHAR 2
UINT MapVirtualKey(UINT uCode, UINT uMapType);
// lParam holds the scan code in bits 16-23 and the extended-key flag in bit 24.
int GetKeyNameText(LONG lParam, LPTSTR lpString, int cchSize);

ATOM GlobalAddAtom(LPCTSTR lpString);
ATOM GlobalFindAtom(LPCTSTR lpString);
ATOM GlobalDeleteAtom(ATOM nAtom);
