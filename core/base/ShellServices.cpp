/*
 * Holds process-wide state shared by windows and painting code: the main frame's handle, the
 * skin's colours, fonts and cursors, the chart images and a network slot. Colours, fonts and
 * cursors are gathered into local tables first and then put in place under a lock, so a reader
 * never meets a half-loaded table. The matching Get functions find nothing useful until the Load
 * function has run once, and it must run again after a skin change. Helpers for theme files,
 * paths, fonts and image alpha stand beside them.
 */
#include "core/base/ShellServices.h"

#include "platform/win/gdi/Gdi.h"
#include "platform/win/gdi/GdiObject.h"
#include "platform/win/base/Geometry.h"
#include "platform/win/gdi/Image.h"
#include "platform/win/kernel/Profile.h"
#include "platform/win/mfc/WinApp.h"
#include "platform/win/user/WinUser.h"
#include "platform/tavix/QNExp.h"
#include "platform/wqc/Network.h"
#include "core/base/AppPath.h"
#include "platform/wqframe/ResourceManager.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace
{

// Atomic, because the handle is stored and read without a lock. It is null until SetMainFrameHwnd
// is called.
std::atomic<HWND> g_hMainFrame{nullptr};

// Guards the colour map, the indicator line table, the font map and the digit sizes. The loaders
// take it only after their last call to the resource manager, so readers do not wait while
// resources load.
std::mutex g_skinLock;
std::map<CString, COLORREF> g_mapSkinColors;

// The colour keys the painting code reads from the cache, in the order they are read.
const char* const kSkinColorKeys[] = {"qkt_red",
                                      "qkt_blue",
                                      "grid_title_bk",
                                      "not_main_theme_text",
                                      "cur_volume",
                                      "frame_border",
                                      "border_line_dark",
                                      "border_line_light",
                                      "amount",
                                      "valueexplain",
                                      "title",
                                      "x_title",
                                      "stockname",
                                      "stockcode",
                                      "rise",
                                      "fall",
                                      "equal",
                                      "volume",
                                      "text",
                                      "plaintext",
                                      "line",
                                      "frame",
                                      "background",
                                      "high_background",
                                      "bk_ground_level1_begin",
                                      "bk_ground_level1_end",
                                      "bk_ground_level2_begin",
                                      "bk_ground_level2_end",
                                      "chart_background",
                                      "pic_bar",
                                      "pic_text",
                                      "pic_ind",
                                      "chart_rise",
                                      "chart_fall",
                                      "chart_equal",
                                      "chart_dynamic",
                                      "chart_average",
                                      "chart_close",
                                      "line_shade_begin",
                                      "line_shade_end",
                                      "chart_head_background",
                                      "price",
                                      "average",
                                      "little_border",
                                      "datetime",
                                      "pic_axe",
                                      "pic_tool",
                                      "tips_background",
                                      "chart_dynamic_vol_red",
                                      "chart_dynamic_vol_blue",
                                      "chart_dynamic_ex_line"};
// Read after the indicator line colours. "date_time" is not one of the skin's own keys in every
// template but the field drawing reads it, so it is cached with them.
const char* const kSkinColorKeysAfterLines[] = {"no_main_them_border_line_1",
                                                "no_main_them_border_line_2", "date_time"};

// The indicator line colours: entries 0 to 14 from "high_sel_text+1" to "+15", the last five
// stay black. The formula library keeps a pointer to the first entry, so the table never moves.
constexpr int kIndicatorLineColors = 20;
COLORREF g_indicatorLineColors[kIndicatorLineColors] = {};

// Each key must also stand in kSkinFontKeys: LoadSkinFonts looks these fonts up with operator[],
// which would enter a null font for a key it does not find.
const char* const kDigitFontKeys[] = {"largeint",  "normalint",  "smallint",  "vsmallint",
                                      "largeintb", "normalintb", "smallintb", "vsmallintb"};
std::map<CString, CSize> g_mapDigitFontSizes;

// The pointers come from the resource manager and are only borrowed: a reload replaces them
// without deleting a font.
std::map<CString, CFont*> g_mapSkinFonts;

const char* const kSkinFontKeys[] = {"largetext",  "normaltext",  "smalltext",  "vsmalltext",
                                     "largetextb", "normaltextb", "smalltextb", "vsmalltextb",
                                     "largeint",   "normalint",   "smallint",   "vsmallint",
                                     "largeintb",  "normalintb",  "smallintb",  "vsmallintb",
                                     "largedot",   "normaldot",   "largedotb",  "normaldotb"};

// Releases the network held in the slot when the process's static objects are destroyed. A slot
// that was never filled, or was set back to null, needs no release.
struct DSNetworkSlot
{
    INetwork* pNetwork = nullptr;
    ~DSNetworkSlot()
    {
        if (pNetwork != nullptr)
            INetwork::ReleaseNetwork(&pNetwork);
    }
};

} // namespace

// Hands out the address of the slot, so that callers can fill or clear it as well as read it. The
// static object is built at the first call and the address stays the same from then on.
INetwork** GetDSNetworkSlot()
{
    static DSNetworkSlot s_slot;
    return &s_slot.pNetwork;
}

const char* GetProgramBuildString()
{
    return "2026121401";
}

void PointApplicationProfileAt(const CString& strIniFile)
{
    CWinApp* pApp = AfxGetApp();
    if (pApp == nullptr)
        return;
    // The application object owns both texts (malloc'd); the registry key goes, so every
    // profile call of the process lands in the file.
    free(const_cast<char*>(pApp->m_pszRegistryKey));
    pApp->m_pszRegistryKey = nullptr;
    free(const_cast<char*>(pApp->m_pszProfileName));
    // The copy is made with strdup to match the free above, so a second call can release it.
    pApp->m_pszProfileName = strdup(strIniFile);
}

HWND GetMainFrameHwnd()
{
    return g_hMainFrame.load();
}

void SetMainFrameHwnd(HWND hWnd)
{
    g_hMainFrame.store(hWnd);
}

BOOL PostToMainFrame(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    // The handle is read once, so the value tested is also the value used, even if another thread
    // changes it in between.
    const HWND hWnd = GetMainFrameHwnd();
    return hWnd ? ::PostMessage(hWnd, nMsg, wParam, lParam) : FALSE;
}

// Waits for the window's answer, unlike PostToMainFrame. A result of 0 may come from the handler
// or mean that there is no main frame.
LRESULT SendToMainFrame(UINT nMsg, WPARAM wParam, LPARAM lParam)
{
    const HWND hWnd = GetMainFrameHwnd();
    return hWnd ? ::SendMessage(hWnd, nMsg, wParam, lParam) : 0;
}

CString ExtractFolderPath(const CString& strPath)
{
    // The later of the two kinds of separator counts: "a\b/c" gives "a\b/".
    int nPos = std::max(strPath.ReverseFind('\\'), strPath.ReverseFind('/'));
    if (nPos < 0)
        return CString();
    return strPath.Left(nPos + 1);
}

CString ExtractFileName(const CString& strPath)
{
    int nPos = std::max(strPath.ReverseFind('\\'), strPath.ReverseFind('/'));
    // Without a separator nPos is -1 and Mid(0) returns the whole path; a path that ends in a
    // separator gives an empty name.
    return strPath.Mid(nPos + 1);
}

namespace
{
bool IsThemeSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
} // namespace

// Returns the text up to the next blank, tab or line break and moves the cursor past that one
// separator. From "12 34" the first call gives "12" and leaves the cursor on "3". Two separators
// in a row therefore give an empty token between them. At the end of the text the cursor stays on
// the terminator, so further calls keep returning empty tokens.
CString ReadThemeToken(const char*& pszCursor)
{
    CString strToken;
    if (pszCursor == nullptr)
        return strToken;
    const char* p = pszCursor;
    while (*p != '\0' && !IsThemeSeparator(*p))
    {
        const auto lead = static_cast<unsigned char>(p[0]);
        // Reading one byte ahead stays inside the text: at worst it is the terminator, which is
        // below 64 and so never counts as a trail byte.
        const auto trail = static_cast<unsigned char>(p[1]);
        // A lead byte with its trail byte is one character: its second byte is never cut off.
        const int nLength = (lead > 128 && trail >= 64) ? 2 : 1;
        strToken += CString(p, nLength);
        p += nLength;
    }
    strToken.Trim(" \t\r\n");
    if (*p != '\0')
        ++p;
    pszCursor = p;
    return strToken;
}

CString GetTemplateThemeFile()
{
    return GetSkinPath(CResourceManager::getInstance()->GetTemplateName()) + "theme.ini";
}

COLORREF ReadThemeColor(const char* pszSection, const char* pszKey, const CString& strFile,
                        COLORREF clrDefault)
{
    char szValue[1001] = {0};
    GetPrivateProfileString(pszSection, pszKey, "", szValue, 1000, strFile);
    // A missing key and a key with an empty value look the same here, and both give the default.
    if (szValue[0] == '\0')
        return clrDefault;
    const char* pszCursor = szValue;
    int rgb[3] = {0, 0, 0};
    // Each pass moves pszCursor on by one token. "255 128 0" gives 255, 128 and 0, and "255 128"
    // leaves blue at 0, since atoi of an empty token is 0. Commas do not separate: "255,128,0" is
    // a single token that atoi reads as 255.
    for (int& value : rgb)
        value = atoi(ReadThemeToken(pszCursor));
    // The mask keeps the low byte and does not clamp: 300 becomes 44.
    return RGB(rgb[0] & 0xFF, rgb[1] & 0xFF, rgb[2] & 0xFF);
}

void LoadSkinColors()
{
    CResourceManager* pManager = CResourceManager::getInstance();
    std::map<CString, COLORREF> colors;
    for (const char* pszKey : kSkinColorKeys)
        colors[pszKey] = pManager->GetAppColor(pszKey);
    COLORREF lines[kIndicatorLineColors] = {};
    for (int i = 0; i < 15; ++i)
    {
        CString strKey;
        strKey.Format("high_sel_text+%d", i + 1);
        lines[i] = pManager->GetAppColor(strKey);
    }
    for (const char* pszKey : kSkinColorKeysAfterLines)
        colors[pszKey] = pManager->GetAppColor(pszKey);
    std::lock_guard<std::mutex> lock(g_skinLock);
    // The swap also drops keys of the previous load. The old map now sits in the local variable,
    // which is destroyed after the lock is released.
    g_mapSkinColors.swap(colors);
    // The values are copied into the existing array, because the pointer set below must stay valid
    // from one load to the next.
    std::copy(std::begin(lines), std::end(lines), g_indicatorLineColors);
    CQNExp::m_pColor = g_indicatorLineColors;
}

COLORREF GetIndicatorLineColor(int n)
{
    // Line numbers come from callers that count on their own; a negative one would read before
    // the table, so the remainder is taken into 0 to 19.
    int nIndex = n % kIndicatorLineColors;
    // In C++ the remainder keeps the sign of n: -3 gives -3, which becomes 17 here, while 23 gives
    // 3.
    if (nIndex < 0)
        nIndex += kIndicatorLineColors;
    std::lock_guard<std::mutex> lock(g_skinLock);
    return g_indicatorLineColors[nIndex];
}

COLORREF GetSkinColor(const char* pszKey)
{
    std::lock_guard<std::mutex> lock(g_skinLock);
    auto it = g_mapSkinColors.find(pszKey);
    // A key outside the cached lists gets SKIN_COLOR_UNSET, and so does every key before the first
    // LoadSkinColors.
    return it == g_mapSkinColors.end() ? SKIN_COLOR_UNSET : it->second;
}

void LoadSkinFonts()
{
    CResourceManager* pManager = CResourceManager::getInstance();
    std::map<CString, CFont*> fonts;
    for (const char* pszKey : kSkinFontKeys)
        fonts[pszKey] = pManager->GetAppFont(pszKey);

    // Panels size their rows and columns by the letter "a" of the digit fonts.
    std::map<CString, CSize> sizes;
    // The screen's DC serves only to measure text; nothing is drawn on it.
    HDC hdc = ::GetDC(nullptr);
    HGDIOBJ hFirst = nullptr;
    bool bSelected = false;
    for (const char* pszKey : kDigitFontKeys)
    {
        CFont* pFont = fonts[pszKey];
        SIZE size{0, 0};
        if (hdc != nullptr && pFont != nullptr && pFont->GetSafeHandle() != nullptr)
        {
            HGDIOBJ hOld = ::SelectObject(hdc, pFont->GetSafeHandle());
            if (!bSelected)
            {
                // Only the first SelectObject returns the DC's own font; the later ones return the
                // digit font selected before. The first is kept so that it can be put back before
                // the DC is released.
                hFirst = hOld;
                bSelected = true;
            }
            ::GetTextExtentPoint32(hdc, "a", 1, &size);
        }
        // An entry is stored even when the font is missing or no DC was available, with the size
        // (0, 0).
        sizes[pszKey] = CSize(size.cx, size.cy);
    }
    if (hdc != nullptr)
    {
        if (bSelected)
            ::SelectObject(hdc, hFirst);
        ::ReleaseDC(nullptr, hdc);
    }

    std::lock_guard<std::mutex> lock(g_skinLock);
    // Fonts and sizes change under one lock, so they belong to the same skin. Two separate Get
    // calls can still fall on either side of a reload.
    g_mapSkinFonts.swap(fonts);
    g_mapDigitFontSizes.swap(sizes);
}

CSize GetDigitFontSize(const char* pszKey)
{
    std::lock_guard<std::mutex> lock(g_skinLock);
    auto it = g_mapDigitFontSizes.find(pszKey);
    // (0, 0) stands for an unknown key as well as for a font that could not be measured, so a
    // caller that divides by the size has to test it first.
    return it == g_mapDigitFontSizes.end() ? CSize(0, 0) : it->second;
}

BOOL CreateGdiFont(const char* pszFace, BYTE nPitchAndFamily, BYTE nCharSet, CFont& font,
                   int nHeight, int nWidth, int nWeight)
{
    LOGFONT lf{};
    lf.lfHeight = nHeight;
    lf.lfWidth = nWidth;
    lf.lfWeight = nWeight;
    lf.lfCharSet = nCharSet;
    lf.lfPitchAndFamily = nPitchAndFamily;
    // One byte less than the field is copied, and the structure was zeroed, so a face name that is
    // too long is cut but still ends in a zero.
    if (pszFace != nullptr)
        strncpy(lf.lfFaceName, pszFace, sizeof(lf.lfFaceName) - 1);
    // The old font must go first, since CreateFontIndirect attaches the new handle to this same
    // object. If creation then fails, the object is left without a font.
    font.DeleteObject();
    return font.CreateFontIndirect(&lf);
}

CFont* GetSkinFont(const char* pszKey)
{
    std::lock_guard<std::mutex> lock(g_skinLock);
    auto it = g_mapSkinFonts.find(pszKey);
    // The pointer is borrowed from the cache, so the caller must not delete it; it is null for an
    // unknown key.
    return it == g_mapSkinFonts.end() ? nullptr : it->second;
}

// Multiplies the three colour bytes of each pixel by its alpha, the form AlphaBlend expects. Run
// it once per image, because a second pass darkens it again: a channel of 200 with alpha 128
// becomes 100, then 50.
void PremultiplyImageAlpha(CImage& image)
{
    if (image.IsNull() || image.GetBPP() != 32)
        return;
    // The size asked once: each question looks the picture up in the handle table.
    const int nWidth = image.GetWidth();
    const int nHeight = image.GetHeight();
    for (int y = 0; y < nHeight; ++y)
    {
        // The address is asked for again on each row, so row padding and bottom-up storage need no
        // arithmetic here.
        auto* row = static_cast<BYTE*>(image.GetPixelAddress(0, y));
        for (int x = 0; x < nWidth; ++x, row += 4)
            for (int c = 0; c < 3; ++c)
                row[c] = static_cast<BYTE>(row[c] * row[3] / 255);
    }
}

namespace
{
// The cursor table by slot; slot 0 is the system arrow. Resource 341 is shipped and not loaded.
const UINT kSkinCursorIds[kSkinCursorSlots] = {0,   345, 349, 348, 346, 347, 350,
                                               344, 339, 340, 342, 338, 343};
// Guards g_skinCursors alone; the cursor functions do not take g_skinLock.
std::mutex g_cursorLock;
HCURSOR g_skinCursors[kSkinCursorSlots] = {};

// System cursors are shared by the whole process and must not be destroyed. The hand and the arrow
// are the two that LoadSkinCursors puts into the table itself.
bool IsSystemCursor(HCURSOR h)
{
    return h == LoadCursor(nullptr, IDC_HAND) || h == LoadCursor(nullptr, IDC_ARROW);
}
} // namespace

void LoadSkinCursors()
{
    HCURSOR loaded[kSkinCursorSlots] = {};
    loaded[0] = LoadCursor(nullptr, IDC_ARROW);
    for (int i = 1; i < kSkinCursorSlots; ++i)
    {
        HANDLE h = LoadImage(nullptr, MAKEINTRESOURCE(kSkinCursorIds[i]), IMAGE_CURSOR, 0, 0,
                             LR_DEFAULTSIZE);
        // A cursor that fails to load is replaced by the system hand, so one bad resource does not
        // leave its slot empty.
        loaded[i] = h ? static_cast<HCURSOR>(h) : LoadCursor(nullptr, IDC_HAND);
    }
    std::lock_guard<std::mutex> lock(g_cursorLock);
    // Old cursors are destroyed and replaced under the same lock, so a getter cannot return a
    // handle that is already gone. A skin cursor fetched before a reload is no longer valid after
    // it, so callers have to ask again.
    for (HCURSOR& h : g_skinCursors)
    {
        if (h != nullptr && !IsSystemCursor(h))
            DestroyCursor(h);
        h = nullptr;
    }
    std::copy(std::begin(loaded), std::end(loaded), g_skinCursors);
}

HCURSOR GetSkinCursor(UINT nResourceId)
{
    std::lock_guard<std::mutex> lock(g_cursorLock);
    // The search starts at 1 because slot 0 has the id 0, which names no resource; asking for id 0
    // gives null.
    for (int i = 1; i < kSkinCursorSlots; ++i)
        if (kSkinCursorIds[i] == nResourceId)
            return g_skinCursors[i];
    return nullptr;
}

HCURSOR GetSkinCursorSlot(int nSlot)
{
    // The range test keeps the index inside the table; slot 0 is allowed here and gives the arrow.
    if (nSlot < 0 || nSlot >= kSkinCursorSlots)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_cursorLock);
    return g_skinCursors[nSlot];
}

namespace shellservices_images
{

const char* const kChartImageKeys[] = {"chart_report_half",        "chart_report_year",
                                       "chart_report_quarterhalf", "chart_report_quarteryear",
                                       "chart_report_quarter",     "chart_bigevent_selected",
                                       "chart_bigevent_normal"};

// The table is built at first use, so it is ready even for a call made while other static objects
// are being set up. It has no lock of its own.
std::map<CString, CImage*>& Table()
{
    static std::map<CString, CImage*> s_table;
    return s_table;
}

} // namespace shellservices_images

void LoadChartImages()
{
    CResourceManager* pManager = CResourceManager::getInstance();
    // A key whose image the manager does not have arrives as null and is erased, so a reload
    // leaves no pointer from the previous skin under it.
    for (const char* pszKey : shellservices_images::kChartImageKeys)
        SetChartImage(pszKey, pManager->GetAppImage(pszKey));
}

// The table stores the pointer as given and does not own the image: replacing or erasing an entry
// deletes nothing. The caller must keep the image alive while it is listed.
void SetChartImage(const char* pszKey, CImage* pImage)
{
    if (pszKey == nullptr)
        return;
    if (pImage)
        shellservices_images::Table()[pszKey] = pImage;
    else
        shellservices_images::Table().erase(pszKey);
}

CImage* GetChartImage(const char* pszKey)
{
    if (pszKey == nullptr)
        return nullptr;
    auto& table = shellservices_images::Table();
    // Uses find, since operator[] would add an empty entry for every unknown key that is asked
    // for.
    auto it = table.find(pszKey);
    return it == table.end() ? nullptr : it->second;
}
