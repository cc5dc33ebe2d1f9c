#pragma once
// CResourceManager: resolves the skin keys of the current skin template. Every colour, font
// and image the program paints with is a key string; the values live in the template's skin
// store (docs/skin-store.md), read on first use of a key and kept until the template changes.
#include "platform/win/gdi/GdiObject.h"
#include "platform/win/gdi/Image.h"
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"

#include <map>
#include <memory>
#include <mutex>

// Colour of a key the skin does not define: magenta (red and blue 255, green 0).
#define SKIN_COLOR_UNSET RGB(255, 0, 255)

// A colour item: its key and, once resolved, its colour (magenta until then).
struct _tagColorItem
{
    CString strKey;
    COLORREF clrValue = SKIN_COLOR_UNSET;
};

// A font item: once resolved, the font of its key (owned by the resource manager; null when
// the skin does not define the key).
struct _tagFontItem
{
    CFont* pFont = nullptr;
    CString strKey;
};

// An image item: once resolved, the image of its key (owned by the resource manager; null when
// the skin does not define the key or its file does not load).
struct _tagImageItem
{
    CImage* pImage = nullptr;
    CString strKey;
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
    // The font of a key, owned by the resource manager; null when the template does not define
    // it. A key keeps its CFont object across template changes (the font inside is made anew),
    // so a pointer kept by a reader stays valid.
    CFont* GetAppFont(const CString& strKey);
    void GetAppFont(_tagFontItem& item);
    // The font description of a key; FALSE when the template does not define it.
    BOOL GetAppFontSpec(const CString& strKey, SkinFontSpec& spec);
    // The full path of a key's image file; empty when the template does not define it.
    CString GetAppImagePath(const CString& strKey);
    // The image of a key, owned by the resource manager; null when the template does not define
    // it or its file does not load. Images with alpha come premultiplied, ready for Draw. A key
    // keeps its CImage object across template changes (the picture inside is loaded anew).
    CImage* GetAppImage(const CString& strKey);
    void GetAppImage(_tagImageItem& item);

    // A new image (the caller deletes it) from a PNG picture among the program's resources,
    // premultiplied like the skin images; null when there is no such resource or it does not
    // decode.
    static CImage* LoadPngFromResource(UINT nId);

    // The path of the current template's skin store file.
    CString GetSkinStorePath();

private:
    CResourceManager() = default;
    CString ReadValue(const char* pszSection, const CString& strKey);

    std::mutex m_lock;
    CString m_strResourcePath;
    CString m_strTemplate = "blue";
    std::map<CString, COLORREF> m_mapColors;
    struct FontEntry
    {
        std::unique_ptr<CFont> pFont;
        unsigned nGeneration = 0;
    };
    std::map<CString, FontEntry> m_mapFonts;
    struct ImageEntry
    {
        std::unique_ptr<CImage> pImage;
        unsigned nGeneration = 0;
    };
    std::map<CString, ImageEntry> m_mapImages;
    unsigned m_nGeneration = 1; // moves on with every template or path change
};
