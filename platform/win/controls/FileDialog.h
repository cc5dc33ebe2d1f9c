#pragma once
// The file-open chooser: GetOpenFileName over the toolkit's file dialog. The filter is Windows'
// list of pairs, a name and its patterns ("*.txt;*.log"), each ended by a 0 byte, the list by
// another. On the offscreen platform there is no one to choose: the call answers FALSE.
#include "platform/win/base/WinDef.h"

#define OFN_READONLY 0x00000001
#define OFN_HIDEREADONLY 0x00000004
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000

struct OPENFILENAME
{
    DWORD lStructSize = sizeof(OPENFILENAME);
    HWND hwndOwner = nullptr;
    LPCSTR lpstrFilter = nullptr; // pairs, as above; null: every file
    DWORD nFilterIndex = 0;       // the pair chosen first, from 1
    LPSTR lpstrFile = nullptr;    // in: the file offered; out: the chosen path (GBK)
    DWORD nMaxFile = 0;           // the size of lpstrFile
    LPCSTR lpstrInitialDir = nullptr;
    LPCSTR lpstrTitle = nullptr;
    DWORD Flags = 0;
    LPCSTR lpstrDefExt = nullptr;
};
using LPOPENFILENAME = OPENFILENAME*;

// TRUE with the chosen file's path in lpstrFile; FALSE for a cancel, a path that does not fit,
// or no record.
BOOL GetOpenFileName(LPOPENFILENAME lpofn);
