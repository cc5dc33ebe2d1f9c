#pragma once
// Shell special folders and program look-up, on the desktop's conventions here: the user's
// desktop folder (XDG), the user's and the system's application folders holding ".desktop"
// entries in place of the start menu's shortcuts.
#include "platform/win/base/WinDef.h"

// Special folder ids (the documented values).
#define CSIDL_PROGRAMS 0x0002
#define CSIDL_STARTUP 0x0007
#define CSIDL_STARTMENU 0x000b
#define CSIDL_DESKTOPDIRECTORY 0x0010
#define CSIDL_COMMON_STARTMENU 0x0016
#define CSIDL_COMMON_PROGRAMS 0x0017
#define CSIDL_COMMON_DESKTOPDIRECTORY 0x0019
#define CSIDL_FLAG_CREATE 0x8000

// The folder of a special folder id as a program path (GBK, no trailing separator), at most
// MAX_PATH bytes with its NUL:
//   CSIDL_DESKTOPDIRECTORY         the user's desktop ($XDG_DESKTOP_DIR, else ~/Desktop)
//   CSIDL_STARTUP                  the user's autostart entries ($XDG_CONFIG_HOME/autostart,
//                                  else ~/.config/autostart)
//   CSIDL_STARTMENU                the user's applications ($XDG_DATA_HOME/applications,
//                                  else ~/.local/share/applications)
//   CSIDL_COMMON_STARTMENU         /usr/share/applications
//   CSIDL_COMMON_PROGRAMS          /usr/local/share/applications
//   CSIDL_PROGRAMS, CSIDL_COMMON_DESKTOPDIRECTORY and others: none (FALSE); the first is the
//   start menu itself here and there is no desktop shared by all users.
// With fCreate a missing folder is created. FALSE when there is no such folder.
BOOL SHGetSpecialFolderPath(HWND hwndOwner, LPSTR lpszPath, int csidl, BOOL fCreate);

// Looks a program name up: a name with a separator is taken as it is, a bare name is searched
// in the folders of $PATH. Returns the length of the program path written to lpBuffer (GBK),
// 0 when not found, or the size needed (with the NUL) when nBufferLength is too small. Only
// the form SearchPath(NULL, name, NULL, ...) is supported.
DWORD SearchPath(LPCSTR lpPath, LPCSTR lpFileName, LPCSTR lpExtension, DWORD nBufferLength,
                 LPSTR lpBuffer, LPSTR* lpFilePart);

namespace pelvar
{
// Whether the program path names a regular file the user may execute.
bool IsExecutableFile(const char* programPath);
} // namespace pelvar
