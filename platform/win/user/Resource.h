#pragma once
// The program's resources by numeric id (or name): dialog templates, strings, menus, bitmaps,
// icons, cursors, PNG pictures and XML documents. They are resource scripts ("*.rc.xml", see
// docs/resources.md) and the files they name, compiled into the executable with Qt's resource
// compiler below ":/pelvar/"; the module handle passed to these calls is not looked at, as the
// program has one resource module.
#include <string>
#include <vector>

#include "platform/win/user/DialogTemplate.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/user/WinUser.h"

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
// LoadBitmap, LoadImage, LoadIcon and LoadCursor (Gdi.h, WinUser.h) find their pictures here
// (bitmap, icon and cursor entries by id) through the image resource loader (ImageResource.h).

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
