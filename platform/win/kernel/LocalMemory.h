#pragma once
// LocalAlloc/LocalFree: the allocator of memory that Win32 functions hand to their caller
// (data-protection output, formatted messages), freed by the caller with LocalFree.
#include "platform/win/base/WinDef.h"

#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes);
// Returns null on success, as on Windows.
HLOCAL LocalFree(HLOCAL hMem);

// GlobalAlloc and friends, for the blocks the clipboard takes and gives. Every block is fixed:
// the handle is the address and GlobalLock returns it.
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GMEM_DDESHARE 0x2000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes);
LPVOID GlobalLock(HGLOBAL hMem);
BOOL GlobalUnlock(HGLOBAL hMem);
// The size asked for when the block was made.
SIZE_T GlobalSize(HGLOBAL hMem);
// Returns null on success.
HGLOBAL GlobalFree(HGLOBAL hMem);
