/*
 * Provides the Win32 local and global memory calls on top of malloc and free. A local block is a
 * bare malloc block, while a global one has its size stored in front, so each kind must go back to
 * its own free function.
 */
#include "platform/win/kernel/LocalMemory.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes)
{
    // A request for zero bytes still takes one, so null means only that memory ran out.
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

namespace
{
// The block's size sits in front of it, aligned as malloc aligns.
constexpr size_t kHead = alignof(std::max_align_t);
} // namespace

HGLOBAL GlobalAlloc(UINT uFlags, SIZE_T dwBytes)
{
    // With a kHead of 16, a request for 100 bytes takes 116 and the caller gets the address 16
    // bytes in.
    auto* p = static_cast<unsigned char*>(std::malloc(kHead + (dwBytes ? dwBytes : 1)));
    if (!p)
        return nullptr;
    std::memcpy(p, &dwBytes, sizeof dwBytes);
    if (uFlags & GMEM_ZEROINIT)
        std::memset(p + kHead, 0, dwBytes);
    return p + kHead;
}

LPVOID GlobalLock(HGLOBAL hMem)
{
    return hMem;
}

BOOL GlobalUnlock(HGLOBAL)
{
    return FALSE; // no lock count is kept: "unlocked"
}

SIZE_T GlobalSize(HGLOBAL hMem)
{
    if (!hMem)
        return 0;
    SIZE_T size;
    std::memcpy(&size, static_cast<unsigned char*>(hMem) - kHead, sizeof size);
    return size;
}

HGLOBAL GlobalFree(HGLOBAL hMem)
{
    if (hMem)
        std::free(static_cast<unsigned char*>(hMem) - kHead);
    return nullptr;
}
