/*
 * Implements LocalAlloc and LocalFree on malloc and free.
 */
#include "platform/win/LocalMemory.h"

#include <cstdlib>
#include <cstring>

HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes)
{
    // A zero-byte request still gets a block of its own.
    void* p = std::malloc(uBytes ? uBytes : 1);
    if (p != nullptr && (uFlags & LMEM_ZEROINIT) != 0)
        std::memset(p, 0, uBytes);
    return p;
}

HLOCAL LocalFree(HLOCAL hMem)
{
    std::free(hMem);
    return nullptr;
}
