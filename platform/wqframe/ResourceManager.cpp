/*
 * Resolves skin keys through the current template's ini file and caches the results by key.
 * Colours are dropped on a path or template change; fonts and images keep their objects and carry
 * a generation number, so a stale entry is refilled in place on its next request. m_lock guards
 * the strings, the maps and the generation. It is not recursive, so a method must release it
 * before calling another one that locks, and the skin files are read outside it.
 */
#include "platform/wqframe/ResourceManager.h"

#include "platform/win/kernel/Profile.h"
#include "platform/win/user/Resource.h"

#include <cstdlib>
#include <cstring>

namespace
{

const char kStoreFile[] = "skin.ini";

// "r g b" as three decimal numbers separated by blanks or tabs; a missing number counts 0.
COLORREF ParseColor(const CString& strValue)
{
    // Only the low byte of each number counts: "300 0 0" gives red 44, and "255 128" gives blue 0.
    int rgb[3] = {0, 0, 0};
    int nStart = 0;
    for (int i = 0; i < 3; ++i)
    {
        CString strToken = strValue.Tokenize(" \t", nStart);
        if (strToken.IsEmpty())
            break;
        rgb[i] = atoi(strToken);
    }
    return RGB(rgb[0] & 0xFF, rgb[1] & 0xFF, rgb[2] & 0xFF);
}

// Separators, colons and the dot names are refused so that a template stays a direct sub-folder of
// the resource path.
bool IsPlainName(const CString& strName)
{
    if (strName.IsEmpty() || strName == "." || strName == "..")
        return false;
    return strName.FindOneOf("\\/:*?\"<>|") < 0;
}

} // namespace

CResourceManager* CResourceManager::getInstance()
{
    static CResourceManager s_instance;
    return &s_instance;
}

void CResourceManager::SetResourcePath(const CString& strPath)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_strResourcePath = strPath;
    // The closing separator lets the path getters simply join the parts: "skins" with template
    // "blue" gives skins\blue\skin.ini. An empty path stays empty, which makes the joined path
    // relative.
    if (!m_strResourcePath.IsEmpty())
    {
        char chLast = m_strResourcePath[m_strResourcePath.GetLength() - 1];
        if (chLast != '\\' && chLast != '/')
            m_strResourcePath += "\\";
    }
    m_mapColors.clear();
    // Makes the cached fonts and images stale without destroying them, since callers may hold
    // pointers to the objects.
    ++m_nGeneration;
}

CString CResourceManager::GetResourcePath()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_strResourcePath;
}

BOOL CResourceManager::ChangeTemplate(const CString& strTemplate)
{
    if (!IsPlainName(strTemplate))
        return FALSE;
    std::lock_guard<std::mutex> lock(m_lock);
    m_strTemplate = strTemplate;
    m_mapColors.clear();
    ++m_nGeneration;
    return TRUE;
}

CString CResourceManager::GetTemplateName()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_strTemplate;
}

CString CResourceManager::GetSkinStorePath()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_strResourcePath + m_strTemplate + "\\" + kStoreFile;
}

CString CResourceManager::ReadValue(const char* pszSection, const CString& strKey)
{
    if (strKey.IsEmpty())
        return CString();
    // Room for 1023 characters and the terminator; a longer value is cut. A missing key and a
    // blank value both come back empty, so callers treat them alike.
    char szValue[1024] = {0};
    // GetSkinStorePath takes m_lock itself, so no caller may hold it here.
    GetPrivateProfileString(pszSection, strKey, "", szValue, sizeof(szValue), GetSkinStorePath());
    CString strValue(szValue);
    strValue.Trim();
    return strValue;
}

COLORREF CResourceManager::GetAppColor(const CString& strKey)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_mapColors.find(strKey);
        if (it != m_mapColors.end())
            return it->second;
    }
    CString strValue = ReadValue("Color", strKey);
    // The unset colour is cached as well, so a key the skin lacks is not looked up in the file
    // again until the next change.
    COLORREF clr = strValue.IsEmpty() ? SKIN_COLOR_UNSET : ParseColor(strValue);
    std::lock_guard<std::mutex> lock(m_lock);
    m_mapColors[strKey] = clr;
    return clr;
}

void CResourceManager::GetAppColor(_tagColorItem& item)
{
    item.clrValue = GetAppColor(item.strKey);
}

BOOL CResourceManager::GetAppFontSpec(const CString& strKey, SkinFontSpec& spec)
{
    CString strValue = ReadValue("Font", strKey);
    if (strValue.IsEmpty())
        return FALSE;
    int nStart = 0;
    // Fields are face, height, weight, italic: "Arial,12,700,1" is a bold italic Arial of height
    // 12.
    CString strFace = strValue.Tokenize(",", nStart);
    CString strHeight = strValue.Tokenize(",", nStart);
    CString strWeight = strValue.Tokenize(",", nStart);
    CString strItalic = strValue.Tokenize(",", nStart);
    spec.strFace = strFace.Trim();
    spec.nHeight = atoi(strHeight.Trim());
    // Trim changes strWeight in place, so atoi reads the trimmed text; an empty weight means
    // normal.
    spec.nWeight = strWeight.Trim().IsEmpty() ? 400 : atoi(strWeight);
    spec.bItalic = atoi(strItalic.Trim()) != 0;
    // A missing face or a zero height counts as undefined, although spec has been written to by
    // then.
    return !spec.strFace.IsEmpty() && spec.nHeight != 0;
}

CFont* CResourceManager::GetAppFont(const CString& strKey)
{
    unsigned nGeneration;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_mapFonts.find(strKey);
        // A current entry without a font handle records an earlier failure and gives null without
        // reading the file again.
        if (it != m_mapFonts.end() && it->second.nGeneration == m_nGeneration)
            return it->second.pFont->GetSafeHandle() != nullptr ? it->second.pFont.get() : nullptr;
        // The number is taken before the file is read. If the template changes meanwhile, the
        // entry is stored with the old number and refilled on the next call.
        nGeneration = m_nGeneration;
    }
    SkinFontSpec spec;
    const BOOL bDefined = GetAppFontSpec(strKey, spec);

    std::lock_guard<std::mutex> lock(m_lock);
    FontEntry& entry = m_mapFonts[strKey];
    if (!entry.pFont)
        entry.pFont = std::make_unique<CFont>();
    // Empties the CFont but keeps the object, so pointers handed out earlier see the new font. The
    // generation is set before the early return, which caches failures too.
    entry.pFont->DeleteObject();
    entry.nGeneration = nGeneration;
    if (!bDefined)
        return nullptr;
    LOGFONT lf = {};
    // GDI takes a negative height as character height and a positive one as cell height, so 12 is
    // passed as -12.
    lf.lfHeight = -spec.nHeight;
    lf.lfWeight = spec.nWeight;
    lf.lfItalic = spec.bItalic ? 1 : 0;
    lf.lfCharSet = GB2312_CHARSET;
    // At most 31 bytes are copied; the zeroed structure supplies the terminator.
    strncpy(lf.lfFaceName, spec.strFace, LF_FACESIZE - 1);
    if (!entry.pFont->CreateFontIndirect(&lf))
        return nullptr;
    return entry.pFont.get();
}

void CResourceManager::GetAppFont(_tagFontItem& item)
{
    item.pFont = GetAppFont(item.strKey);
}

CString CResourceManager::GetAppImagePath(const CString& strKey)
{
    CString strFile = ReadValue("Image", strKey);
    if (strFile.IsEmpty())
        return CString();
    std::lock_guard<std::mutex> lock(m_lock);
    return m_strResourcePath + m_strTemplate + "\\" + strFile;
}

namespace
{
// Colour channels times alpha, so that per-pixel blending draws the picture as its file means.
void Premultiply(CImage& image)
{
    if (image.IsNull() || image.GetBPP() != 32 || !image.HasAlphaChannel())
        return;
    // The size asked once: each question looks the picture up in the handle table.
    const int nWidth = image.GetWidth();
    const int nHeight = image.GetHeight();
    for (int y = 0; y < nHeight; ++y)
    {
        // The address is asked for row by row, since a bitmap may be stored bottom-up and its rows
        // padded.
        auto* row = static_cast<BYTE*>(image.GetPixelAddress(0, y));
        // The fourth byte is the alpha: a channel of 200 at alpha 128 becomes 25600 / 255 = 100.
        // Running this twice on one picture would darken it twice.
        for (int x = 0; x < nWidth; ++x, row += 4)
            for (int c = 0; c < 3; ++c)
                row[c] = static_cast<BYTE>(row[c] * row[3] / 255);
    }
}
} // namespace

CImage* CResourceManager::GetAppImage(const CString& strKey)
{
    unsigned nGeneration;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        auto it = m_mapImages.find(strKey);
        if (it != m_mapImages.end() && it->second.nGeneration == m_nGeneration)
            return it->second.pImage->IsNull() ? nullptr : it->second.pImage.get();
        nGeneration = m_nGeneration;
    }
    CString strPath = GetAppImagePath(strKey);
    // Loaded outside the lock: a picture file may be large.
    auto pLoaded = std::make_unique<CImage>();
    // A missing key or a failed load leaves pLoaded null, which is cached below as an empty image.
    if (!strPath.IsEmpty() && SUCCEEDED(pLoaded->Load(strPath)))
        Premultiply(*pLoaded);

    std::lock_guard<std::mutex> lock(m_lock);
    ImageEntry& entry = m_mapImages[strKey];
    if (!entry.pImage)
        entry.pImage = std::make_unique<CImage>();
    entry.pImage->Destroy();
    entry.nGeneration = nGeneration;
    if (pLoaded->IsNull())
        return nullptr;
    // Read before Detach empties pLoaded, then set on the kept object, because the bare bitmap
    // handle does not carry the flag.
    const bool bAlpha = pLoaded->HasAlphaChannel();
    entry.pImage->Attach(pLoaded->Detach());
    entry.pImage->SetHasAlphaChannel(bAlpha);
    return entry.pImage.get();
}

CImage* CResourceManager::LoadPngFromResource(UINT nId)
{
    std::string bytes;
    if (!pelvar::FindResourceBytes("PNG", MAKEINTRESOURCE(nId), bytes))
        return nullptr;
    auto pImage = std::make_unique<CImage>();
    if (FAILED(pImage->LoadFromMemory(bytes.data(), bytes.size())))
        return nullptr;
    Premultiply(*pImage);
    // Nothing is cached here: each call decodes a separate image, which template changes do not
    // touch.
    return pImage.release();
}

void CResourceManager::GetAppImage(_tagImageItem& item)
{
    item.pImage = GetAppImage(item.strKey);
}
