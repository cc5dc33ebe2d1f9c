#pragma once
// CResourceManager: resolves the skin keys of the current skin template. Every colour, font
// and image the program paints with is a key string; the values live in the template's skin
// store (docs/skin-store.md), read on first use of a key and kept until the template changes.
#include "platform/win/String.h"
#include "platform/win/WinDef.h"

#include <map>
#include <mutex>

// Colour of a key the skin does not define: magenta (red and blue 255, green 0).
#define SKIN_COLOR_UNSET RGB(255, 0, 255)

// A colour item: its key and, once resolved, its colour (magenta until then).
struct _tagColorItem
{
    CString strKey;
    COLORREF clrValue = SKIN_COLOR_UNSET;
};

// The description of a skin font: face name, height in pixels, weight (400 normal, 700 bold),
// italic flag.
struct SkinFontSpec
{
    CString strFace;
    int nHeight = 0;
    int nWeight = 400;
    BOOL bItalic = FALSE;
};

class CResourceManager
{
public:
    static CResourceManager* getInstance();

    // The folder that holds the skin templates (one sub-folder per template).
    void SetResourcePath(const CString& strPath);
    CString GetResourcePath();
    // Selects a template ("blue", "black" or "white"); forgets every value resolved so far.
    // FALSE (and nothing changed) for a name that is empty or not a plain folder name.
    BOOL ChangeTemplate(const CString& strTemplate);
    CString GetTemplateName();

    // The colour of a key; magenta for a key the template does not define, or an empty key.
    COLORREF GetAppColor(const CString& strKey);
    void GetAppColor(_tagColorItem& item);
    // The font description of a key; FALSE when the template does not define it.
    BOOL GetAppFontSpec(const CString& strKey, SkinFontSpec& spec);
    // The full path of a key's image file; empty when the template does not define it.
    CString GetAppImagePath(const CString& strKey);

    // The path of the current template's skin store file.
    CString GetSkinStorePath();

private:
    CResourceManager() = default;
    CString ReadValue(const char* pszSection, const CString& strKey);

    std::mutex m_lock;
    CString m_strResourcePath;
    CString m_strTemplate = "blue";
    std::map<CString, COLORREF> m_mapColors;
};
