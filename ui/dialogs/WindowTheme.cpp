/*
 * Turns a theme file's entries into image paths, colours and a border width, and loads the strips
 * those paths name. Both readers send image values through ThemeImagePath, which ties them to the
 * theme's own folder. A missing image ends the frame's reading but only leaves a button's path
 * empty, while missing colours fall back to defaults.
 */
#include "ui/dialogs/WindowTheme.h"

#include "core/base/ShellServices.h"
#include "platform/win/mfc/AfxWin.h"
#include "ui/dialogs/DialogExt.h"

BOOL ReadDialogFrameTheme(const CString& strTheme, DialogFrameTheme& theme)
{
    // The keys stand in the order of the FRAMEIMAGE_ values, which index strImages; a change to
    // one order needs the same change to the other.
    static const char* const kKeys[FRAMEIMAGE_COUNT] = {
        "caption", "ButtonMax", "ButtonMin", "ButtonClose", "ButtonRestore", "ButtonHelp"};
    for (int i = 0; i < FRAMEIMAGE_COUNT; ++i)
    {
        char szFile[MAX_PATH] = {};
        ::GetPrivateProfileString("Personality", kKeys[i], "", szFile, sizeof(szFile), strTheme);
        theme.strImages[i] = ThemeImagePath(strTheme, szFile);
        // The images read before this one stay in theme, so a caller must not use a theme that
        // came with FALSE as a whole.
        if (theme.strImages[i].IsEmpty())
            return FALSE;
    }
    theme.clrCaptionText =
        ReadThemeColor("Colours", "CaptionText", strTheme, ::GetSysColor(COLOR_CAPTIONTEXT));
    theme.clrCaptionGrayText = ReadThemeColor("Colours", "CaptionGrayText", strTheme,
                                              ::GetSysColor(COLOR_INACTIVECAPTIONTEXT));
    theme.clrFace = ReadThemeColor("Colours", "3DFace", strTheme, ::GetSysColor(COLOR_3DFACE));
    // The key colour has no system counterpart, so its fallback is fixed.
    theme.clrTransparent = ReadThemeColor("Colours", "Transparent", strTheme, RGB(255, 0, 255));
    theme.clrBorderInner =
        ReadThemeColor("Colours", "BorderInnerColor", strTheme, ::GetSysColor(COLOR_ACTIVEBORDER));
    theme.clrBorderOuter =
        ReadThemeColor("Colours", "BorderOutterColor", strTheme, ::GetSysColor(COLOR_ACTIVEBORDER));
    // The frame takes the width off the window's rectangle on each side: a damaged value must
    // not leave the client area outside the window, nor carry the sums past the int range.
    const int nBorderWidth =
        static_cast<int>(::GetPrivateProfileInt("Personality", "BorderWidth", 2, strTheme));
    // 0 and 64 are kept, while 65 becomes 2 rather than being cut to 64.
    theme.nBorderWidth =
        nBorderWidth >= 0 && nBorderWidth <= kMaxFrameBorderWidth ? nBorderWidth : 2;
    return TRUE;
}

void ReadButtonTheme(const CString& strTheme, const char* pszImageKey, ButtonTheme& theme)
{
    // Emptied first so that a reused structure does not keep another kind's strip when pszImageKey
    // is null.
    theme.strImage.Empty();
    if (pszImageKey != nullptr)
    {
        char szFile[MAX_PATH] = {};
        ::GetPrivateProfileString("Personality", pszImageKey, "", szFile, sizeof(szFile), strTheme);
        theme.strImage = ThemeImagePath(strTheme, szFile);
    }
    theme.clrText = ReadThemeColor("Colours", "ButtonText", strTheme, ::GetSysColor(COLOR_BTNTEXT));
    theme.clrDisabledText =
        ReadThemeColor("Colours", "ButtonDisableText", strTheme, ::GetSysColor(COLOR_GRAYTEXT));
    theme.clrFace = ReadThemeColor("Colours", "3DFace", strTheme, ::GetSysColor(COLOR_3DFACE));
    theme.clrBorder =
        ReadThemeColor("Colours", "BorderOutterColor", strTheme, ::GetSysColor(COLOR_ACTIVEBORDER));
}

CString ThemeImagePath(const CString& strTheme, const CString& strValue)
{
    const CString strName = ExtractFileName(strValue);
    if (strName.IsEmpty())
        return CString();
    // Joined without a separator, so the folder path has to bring its own at the end.
    return ExtractFolderPath(strTheme) + strName;
}

BOOL LoadSkinStrip(CImage& image, const CString& strFile, int nFrames)
{
    image.Destroy();
    // Also keeps a frame count of 0 away from the modulo below.
    if (strFile.IsEmpty() || nFrames <= 0)
        return FALSE;
    LoadImageFile(image, strFile);
    // For 4 frames a height of 92 gives 23 each, while 90 leaves 2 over and is refused. The first
    // test catches a height of 0, which would pass the modulo.
    if (!image.IsNull() && (image.GetHeight() < nFrames || image.GetHeight() % nFrames != 0))
        image.Destroy();
    return image.IsNull() ? FALSE : TRUE;
}
