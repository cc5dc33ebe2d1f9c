#pragma once
// ShellServices: what the core and the libraries between it and the shell need of the
// application shell, kept here because they may not include the shell: the program's build
// string, pointing the application profile at the settings file, the main window and its message
// numbers, the skin colour, font, image and cursor caches and the small theme-file helpers.
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

// The build string of the program; its numeric value is the build number.
const char* GetProgramBuildString();

// Points the application profile (GetProfileInt/String, WriteProfileInt/String of the
// application object) at an INI file. Without an application object (tests, tools) the
// settings object's own reads and writes go to the file anyway.
void PointApplicationProfileAt(const CString& strIniFile);

class INetwork;

// The address of the process-wide pointer to the data-server connection: null until the first
// user fills it with INetwork::CreateNetwork(1); given back at process exit.
INetwork** GetDSNetworkSlot();

// The main window, null until the shell has made it; request readers post to it.
HWND GetMainFrameHwnd();
void SetMainFrameHwnd(HWND hWnd);
// Posts or sends a message to the main window; nothing happens (FALSE, 0) while there is none.
BOOL PostToMainFrame(UINT nMsg, WPARAM wParam, LPARAM lParam);
LRESULT SendToMainFrame(UINT nMsg, WPARAM wParam, LPARAM lParam);

// Messages that the request readers post or send to the main window.
enum : UINT
{
    WM_DSLOGIN_FAILED = 2026,        // data-server login failed
    WM_DSLOGIN_SUCCESS = 2027,       // data-server login succeeded: start the static downloads
    WM_TRADE_DATE_CHANGED = 2031,    // new trading date
    WM_STATIC_DOWNLOAD_DONE = 3035,  // a static download of packet 21420 completed
    WM_GOODS_TABLE_READY = 3036,     // goods table current or downloaded
    WM_TRADE_DATE_RESET_DONE = 3180, // the intraday state of the old day has been cleared
    // wParam 0: newest version in lParam; 1: the update package is stored in Temp. The program
    // never runs a downloaded package: the handler tells the user that a new version exists.
    WM_UPDATE_CHECK = 32875,
    WM_BLOCK_DOWNLOAD = 34079, // wParam 2: block names downloaded
};

// The path up to and including its last backslash or slash; empty when it has neither.
CString ExtractFolderPath(const CString& strPath);
// The part after the last backslash or slash; the whole path when it has neither.
CString ExtractFileName(const CString& strPath);

// "Skin\<current template>\theme.ini": the colours of the skinned standard controls.
CString GetTemplateThemeFile();

// Cuts the next token off a theme value: the characters up to the first blank, tab or line
// break (a double-byte character is copied whole), trimmed, and moves the cursor past that one
// separator (to the end when there is none). Two separators in a row give an empty token.
CString ReadThemeToken(const char*& pszCursor);
// A colour "red green blue" from an INI file: three tokens (ReadThemeToken), each read with atoi
// and cut to its low byte; the default when the value is empty or missing. A token that is not
// a number, or is missing or empty, counts 0: "0,0,255" is black, "0  0 255" black as well.
COLORREF ReadThemeColor(const char* pszSection, const char* pszKey, const CString& strFile,
                        COLORREF clrDefault);

// The skin colour cache: the colours of a fixed set of keys, copied from the resource manager
// at start-up and after each skin change, read by painting code at the time of use.
void LoadSkinColors();
// LoadSkinColors also fills the indicator line colours (keys "high_sel_text+1" to "+15") and
// hands their table to the formula library (CQNExp::m_pColor).
// The cached colour of a key; magenta for a key that is not cached (or before LoadSkinColors).
COLORREF GetSkinColor(const char* pszKey);
// The colour of indicator line n (counted from 0): the table entry n modulo 20, a negative n
// taken into 0 to 19. Lines 15 to 19 of every twenty are black.
COLORREF GetIndicatorLineColor(int n);

class CImage;
// The chart image table: the report and big-event mark images ("chart_report_year", "_half",
// "_quarter", "_quarteryear", "_quarterhalf", "chart_bigevent_normal", "_selected"), owned by
// the resource manager. LoadChartImages fills it from the current skin (at start-up and on
// every skin change, beside the other skin caches); an absent key gives null and the mark draws
// nothing.
void LoadChartImages();
void SetChartImage(const char* pszKey, CImage* pImage);
CImage* GetChartImage(const char* pszKey);

class CFont;
// The skin font cache: the fonts of the twenty text, digit and decimal font keys ("largetext",
// "normaltext", "smalltext", "vsmalltext", their bold forms ending in "b", the "int" and "dot"
// forms), owned by the resource manager. An entry is null until LoadSkinFonts has run, and for a
// key the skin does not define.
// LoadSkinFonts also measures the letter "a" in the eight "int" fonts on the screen.
void LoadSkinFonts();
CFont* GetSkinFont(const char* pszKey);
class CSize;
// The width and height of "a" in a digit font ("largeint" ... "vsmallintb"); 0 by 0 for another
// key, a font the skin lacks, or before LoadSkinFonts.
CSize GetDigitFontSize(const char* pszKey);
// Creates a GDI font of these values (every other creation field 0) into font, replacing what
// it held.
BOOL CreateGdiFont(const char* pszFace, BYTE nPitchAndFamily, BYTE nCharSet, CFont& font,
                   int nHeight, int nWidth, int nWeight);

class CImage;
// Multiplies each colour channel of a 32-bit image by its alpha (c * a / 255), so that it can be
// drawn with per-pixel alpha blending. Images of other depths are left as they are.
void PremultiplyImageAlpha(CImage& image);

// The skin cursor cache: 13 slots, the system arrow in slot 0, then the program's cursors of
// resources 345, 349, 348, 346, 347, 350, 344, 339, 340, 342, 338, 343, loaded at start-up and
// after each skin change. A cursor the resources lack falls back to the system's hand cursor.
enum : int
{
    kSkinCursorSlots = 13
};
void LoadSkinCursors();
// The cursor of a resource id of the table; null for another id or before LoadSkinCursors.
HCURSOR GetSkinCursor(UINT nResourceId);
// The cursor of a slot 0 to 12; null for another slot or before LoadSkinCursors.
HCURSOR GetSkinCursorSlot(int nSlot);
