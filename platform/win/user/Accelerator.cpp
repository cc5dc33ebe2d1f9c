/*
 * Keeps accelerator tables and named atoms in process-wide maps, and answers key lookups from two
 * constant tables. Accelerator handles and atoms are plain map keys drawn from rising counters;
 * the functions that touch those maps or counters hold one mutex for the whole operation. Key
 * lookups take no lock because their tables never change. The main key table is searched before
 * the extended one when a virtual key is turned into a scan code, but after it when an extended
 * key is named.
 */
#include "platform/win/user/Accelerator.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/win/user/WinUser.h"

namespace
{

// Guards both maps and both counters. It isn't recursive, so a function holding it must not call
// another one here that locks.
std::mutex g_lock;
std::map<HACCEL, std::vector<ACCEL>> g_tables;
// Stepped by 4 before use, so the first handle is 0x5C0004. A handle is only a key into g_tables,
// not an address to dereference.
uintptr_t g_nextTable = 0x5C0000;

// Scan code, virtual key, name; the order of a US keyboard's main block.
struct KeyName
{
    UINT scan;
    UINT vk;
    const char* name;
};

// Lookups by virtual key return the first match, so the order of rows matters wherever a key
// appears twice.
const KeyName kKeys[] = {
    {0x01, VK_ESCAPE, "Esc"},
    {0x02, '1', "1"},
    {0x03, '2', "2"},
    {0x04, '3', "3"},
    {0x05, '4', "4"},
    {0x06, '5', "5"},
    {0x07, '6', "6"},
    {0x08, '7', "7"},
    {0x09, '8', "8"},
    {0x0A, '9', "9"},
    {0x0B, '0', "0"},
    {0x0C, 0xBD, "-"},
    {0x0D, 0xBB, "="},
    {0x0E, VK_BACK, "Backspace"},
    {0x0F, VK_TAB, "Tab"},
    {0x10, 'Q', "Q"},
    {0x11, 'W', "W"},
    {0x12, 'E', "E"},
    {0x13, 'R', "R"},
    {0x14, 'T', "T"},
    {0x15, 'Y', "Y"},
    {0x16, 'U', "U"},
    {0x17, 'I', "I"},
    {0x18, 'O', "O"},
    {0x19, 'P', "P"},
    {0x1A, 0xDB, "["},
    {0x1B, 0xDD, "]"},
    {0x1C, VK_RETURN, "Enter"},
    {0x1D, VK_CONTROL, "Ctrl"},
    {0x1E, 'A', "A"},
    {0x1F, 'S', "S"},
    {0x20, 'D', "D"},
    {0x21, 'F', "F"},
    {0x22, 'G', "G"},
    {0x23, 'H', "H"},
    {0x24, 'J', "J"},
    {0x25, 'K', "K"},
    {0x26, 'L', "L"},
    {0x27, 0xBA, ";"},
    {0x28, 0xDE, "'"},
    {0x29, 0xC0, "`"},
    {0x2A, VK_SHIFT, "Shift"},
    {0x2B, 0xDC, "\\"},
    {0x2C, 'Z', "Z"},
    {0x2D, 'X', "X"},
    {0x2E, 'C', "C"},
    {0x2F, 'V', "V"},
    {0x30, 'B', "B"},
    {0x31, 'N', "N"},
    {0x32, 'M', "M"},
    {0x33, 0xBC, ","},
    {0x34, 0xBE, "."},
    {0x35, 0xBF, "/"},
    {0x37, VK_MULTIPLY, "Num *"},
    {0x38, VK_MENU, "Alt"},
    {0x39, VK_SPACE, "Space"},
    {0x3A, VK_CAPITAL, "Caps Lock"},
    {0x3B, VK_F1, "F1"},
    {0x3C, VK_F2, "F2"},
    {0x3D, VK_F3, "F3"},
    {0x3E, VK_F4, "F4"},
    {0x3F, VK_F5, "F5"},
    {0x40, VK_F6, "F6"},
    {0x41, VK_F7, "F7"},
    {0x42, VK_F8, "F8"},
    {0x43, VK_F9, "F9"},
    {0x44, VK_F10, "F10"},
    {0x45, VK_NUMLOCK, "Pause"},
    {0x46, VK_SCROLL, "Scroll Lock"},
    // Without the extended flag these scan codes name the numeric keypad.
    {0x47, VK_HOME, "Num 7"},
    {0x48, VK_UP, "Num 8"},
    {0x49, VK_PRIOR, "Num 9"},
    {0x4A, VK_SUBTRACT, "Num -"},
    {0x4B, VK_LEFT, "Num 4"},
    {0x4C, VK_CLEAR, "Num 5"},
    {0x4D, VK_RIGHT, "Num 6"},
    {0x4E, VK_ADD, "Num +"},
    {0x4F, VK_END, "Num 1"},
    {0x50, VK_DOWN, "Num 2"},
    {0x51, VK_NEXT, "Num 3"},
    {0x52, VK_INSERT, "Num 0"},
    {0x53, VK_DELETE, "Num Del"},
    {0x57, VK_F11, "F11"},
    {0x58, VK_F12, "F12"},
};

// Names of the extended keys (flag in bit 24).
const KeyName kExtended[] = {
    {0x1C, VK_RETURN, "Num Enter"}, {0x1D, VK_CONTROL, "Right Ctrl"}, {0x35, VK_DIVIDE, "Num /"},
    {0x38, VK_MENU, "Right Alt"},   {0x47, VK_HOME, "Home"},          {0x48, VK_UP, "Up"},
    {0x49, VK_PRIOR, "Page Up"},    {0x4B, VK_LEFT, "Left"},          {0x4D, VK_RIGHT, "Right"},
    {0x4F, VK_END, "End"},          {0x50, VK_DOWN, "Down"},          {0x51, VK_NEXT, "Page Down"},
    {0x52, VK_INSERT, "Insert"},    {0x53, VK_DELETE, "Delete"},
};

struct AtomRec
{
    std::string name;
    // Successful adds not yet matched by a delete; the record goes away when this reaches zero.
    int refs = 0;
};
std::map<ATOM, AtomRec> g_atoms;
// String atoms start at 0xC000, since Windows reserves the lower values for integer atoms.
ATOM g_nextAtom = 0xC000;

bool SameName(const std::string& a, const char* b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

} // namespace

HACCEL CreateAcceleratorTable(LPACCEL paccel, int cAccel)
{
    if (!paccel || cAccel <= 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_lock);
    auto h = reinterpret_cast<HACCEL>(g_nextTable += 4);
    // The entries are copied, so the caller keeps its array and may free it afterwards.
    g_tables[h].assign(paccel, paccel + cAccel);
    return h;
}

BOOL DestroyAcceleratorTable(HACCEL hAccel)
{
    std::lock_guard<std::mutex> lock(g_lock);
    // An unknown or already destroyed handle erases nothing and gives FALSE.
    return g_tables.erase(hAccel) ? TRUE : FALSE;
}

int CopyAcceleratorTable(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries)
{
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_tables.find(hAccelSrc);
    if (it == g_tables.end())
        return 0;
    const int n = static_cast<int>(it->second.size());
    if (!lpAccelDst)
        return n;
    // With 3 entries stored and room for 2, the first 2 are copied and 2 is returned.
    const int copied = cAccelEntries < n ? cAccelEntries : n;
    for (int i = 0; i < copied; ++i)
        lpAccelDst[i] = it->second[static_cast<size_t>(i)];
    return copied;
}

UINT MapVirtualKey(UINT uCode, UINT uMapType)
{
    switch (uMapType)
    {
    // Keys found in both tables get the main table's scan code. VK_DIVIDE is only in the extended
    // one, so it is found by the second loop as 0x35, without any sign of the extended flag.
    case MAPVK_VK_TO_VSC:
        for (const KeyName& k : kKeys)
            if (k.vk == uCode)
                return k.scan;
        for (const KeyName& k : kExtended)
            if (k.vk == uCode)
                return k.scan;
        return 0;
    case MAPVK_VSC_TO_VK:
        for (const KeyName& k : kKeys)
            if (k.scan == uCode)
                return k.vk;
        return 0;
    case MAPVK_VK_TO_CHAR:
        // Virtual keys for digits and letters equal their ASCII codes, so the code is its own
        // answer.
        if ((uCode >= '0' && uCode <= '9') || (uCode >= 'A' && uCode <= 'Z'))
            return uCode;
        return 0;
    default:
        return 0;
    }
}

int GetKeyNameText(LONG lParam, LPTSTR lpString, int cchSize)
{
    if (!lpString || cchSize <= 0)
        return 0;
    // For example, 0x01480000 gives scan code 0x48 with the extended flag set, hence "Up";
    // 0x00480000 gives "Num 8".
    const UINT scan = (static_cast<UINT>(lParam) >> 16) & 0xFF;
    const bool extended = (static_cast<UINT>(lParam) >> 24) & 1;
    const char* name = nullptr;
    if (extended)
        for (const KeyName& k : kExtended)
            if (k.scan == scan)
                name = k.name;
    // Also reached by an extended key that kExtended lacks, which then takes its main-table name.
    if (!name)
        for (const KeyName& k : kKeys)
            if (k.scan == scan)
                name = k.name;
    if (!name)
    {
        lpString[0] = 0;
        return 0;
    }
    // One place is kept for the terminator: "Backspace" with cchSize 5 becomes "Back" and returns
    // 4.
    const size_t n = std::min<size_t>(std::strlen(name), static_cast<size_t>(cchSize - 1));
    std::memcpy(lpString, name, n);
    lpString[n] = 0;
    return static_cast<int>(n);
}

ATOM GlobalAddAtom(LPCTSTR lpString)
{
    if (!lpString || !*lpString)
        return 0;
    std::lock_guard<std::mutex> lock(g_lock);
    // Names match without regard to case, so adding "Foo" and then "FOO" yields one atom with two
    // references and the first spelling kept.
    for (auto& [atom, rec] : g_atoms)
        if (SameName(rec.name, lpString))
        {
            ++rec.refs;
            return atom;
        }
    const ATOM atom = g_nextAtom++;
    g_atoms[atom] = AtomRec{lpString, 1};
    return atom;
}

ATOM GlobalFindAtom(LPCTSTR lpString)
{
    if (!lpString)
        return 0;
    std::lock_guard<std::mutex> lock(g_lock);
    for (auto& [atom, rec] : g_atoms)
        if (SameName(rec.name, lpString))
            return atom;
    return 0;
}

// Returns 0 on success and the atom itself when it is unknown, the reverse of the usual success
// value.
ATOM GlobalDeleteAtom(ATOM nAtom)
{
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_atoms.find(nAtom);
    if (it == g_atoms.end())
        return nAtom;
    // A name added twice survives the first delete and can still be found until the second.
    if (--it->second.refs <= 0)
        g_atoms.erase(it);
    return 0;
}
