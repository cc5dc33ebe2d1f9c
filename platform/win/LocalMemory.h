#pragma once
// LocalAlloc/LocalFree: the allocator of memory that Win32 functions hand to their caller
// (data-protection output, formatted messages), freed by the caller with LocalFree.
#include "platform/win/WinDef.h"

#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes);
// Returns null on success, as on Windows.
HLOCAL LocalFree(HLOCAL hMem);
