#pragma once
// The program's resources by numeric id (or name): dialog templates, strings, menus, bitmaps,
// icons, cursors, PNG pictures and XML documents. They are resource scripts ("*.rc.xml", see
// docs/resources.md) and the files they name, compiled into the executable with Qt's resource
// compiler below ":/pelvar/"; the module handle passed to these calls is not looked at, as the
// program has one resource module.
#include <string>
#include <vector>

#include "platform/win/DialogTemplate.h"
#include "platform/win/WinUser.h"

#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)
#define RT_HTML MAKEINTRESOURCE(23)

#define LR_DEFAULTCOLOR 0x00000000
#define LR_MONOCHROME 0x00000001
#define LR_LOADFROMFILE 0x00000010
#define LR_LOADTRANSPARENT 0x00000020
#define LR_DEFAULTSIZE 0x00000040
#define LR_CREATEDIBSECTION 0x00002000
#define LR_SHARED 0x00008000

struct HRSRC__PELVAR;
typedef HRSRC__PELVAR* HRSRC;

HRSRC FindResource(HMODULE hModule, LPCTSTR lpName, LPCTSTR lpType);
HGLOBAL LoadResource(HMODULE hModule, HRSRC hResInfo);
// The bytes stay valid while the program runs. RT_DIALOG resources read as DLGTEMPLATE bytes.
LPVOID LockResource(HGLOBAL hResData);
DWORD SizeofResource(HMODULE hModule, HRSRC hResInfo);
BOOL FreeResource(HGLOBAL hResData);

// The string of the string table, GBK; the length copied, 0 when there is no such string.
// With cchBufferMax 0, *lpBuffer receives a read-only pointer to the string.
int LoadString(HINSTANCE hInstance, UINT uID, LPTSTR lpBuffer, int cchBufferMax);
HMENU LoadMenu(HINSTANCE hInstance, LPCTSTR lpMenuName);
// A new bitmap (DeleteObject it) from a bitmap or PNG resource.
HBITMAP LoadBitmap(HINSTANCE hInstance, LPCTSTR lpBitmapName);
// IMAGE_BITMAP, IMAGE_ICON or IMAGE_CURSOR from a resource, or from a file with
// LR_LOADFROMFILE (a GBK path). cx/cy scale icons and cursors (0: their own size).
HANDLE LoadImage(HINSTANCE hInst, LPCTSTR name, UINT type, int cx, int cy, UINT fuLoad);
HICON CopyIcon(HICON hIcon);

namespace pelvar
{

// The raw bytes of a resource (type such as RT_BITMAP, "PNG" or "XML"); false when missing.
bool FindResourceBytes(LPCTSTR type, LPCTSTR name, std::string& out);
// A dialog template resource.
bool LoadDialogResource(LPCTSTR name, DialogTemplate& out);
// Adds the resource scripts of a folder on disk or below a Qt resource path (tests, tools);
// the program's own are found by themselves. Returns false when a script is damaged: the
// error (script, line, what) is logged and given in *error, and that script is left out.
bool AddResourceScripts(const std::string& folder, std::string* error = nullptr);
// The first error met while reading resource scripts (empty when none).
std::string ResourceError();

} // namespace pelvar
