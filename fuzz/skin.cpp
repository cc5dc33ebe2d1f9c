// The standard windows' skins as they read a template's theme file
// ("Skin\<template>\image\window\theme.ini"): the dialog frame's images, colours and border
// width (ReadDialogFrameTheme, as CSkinWin::LoadSkin) with each named image loaded as the frame
// loads it, and the push button's, check box's and radio button's strips and colours
// (ReadButtonTheme and LoadSkinStrip, as CSkinButton::LoadSkin). Beside the theme file lie a
// few strips the theme may name: frames that divide into 5, 8 and 12 and one that divides into
// nothing.
//
// Input: the theme file.
#include "core/base/AppPath.h"
#include "fuzz/FuzzSupport.h"
#include "platform/win/gdi/Image.h"
#include "platform/win/kernel/Path.h"
#include "platform/wqframe/ResourceManager.h"
#include "ui/dialogs/WindowTheme.h"

#include <filesystem>
#include <string>

namespace
{

// The theme's folder, with the strips written into it once.
const CString& SkinFolder()
{
    static const CString folder = []
    {
        const CString strFolder =
            GetSkinWindowImagePath(CResourceManager::getInstance()->GetTemplateName());
        std::filesystem::create_directories(pelvar::NativePath(strFolder));
        const struct
        {
            const char* name;
            int height;
        } strips[] = {{"push.png", 60}, {"check.png", 24}, {"frames.bmp", 120}, {"odd.png", 7}};
        for (const auto& strip : strips)
        {
            CImage image;
            if (!image.Create(8, strip.height, 32, CImage::createAlphaChannel))
                __builtin_trap();
            for (int y = 0; y < strip.height; ++y)
            {
                auto* row = static_cast<BYTE*>(image.GetPixelAddress(0, y));
                for (int x = 0; x < 8 * 4; ++x)
                    row[x] = static_cast<BYTE>(y * 9 + x);
            }
            if (image.Save(strFolder + strip.name) != S_OK)
                __builtin_trap();
        }
        return strFolder;
    }();
    return folder;
}

bool IsColour(COLORREF clr)
{
    return clr <= 0xFFFFFF;
}

// A theme value names a file beside the theme file and nothing else.
void CheckBeside(const CString& strPath)
{
    if (strPath.IsEmpty())
        return;
    const CString& strFolder = SkinFolder();
    if (strPath.GetLength() <= strFolder.GetLength() ||
        strPath.Left(strFolder.GetLength()) != strFolder)
        __builtin_trap();
    const CString strName = strPath.Mid(strFolder.GetLength());
    if (strName.Find('/') >= 0 || strName.Find('\\') >= 0)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t nSize)
{
    fuzz::EnsureProgramFolder();
    const CString strTheme = SkinFolder() + "theme.ini";
    fuzz::Input in(pData, nSize);
    fuzz::WriteFileAtProgramPath(strTheme, in.Rest(), in.RestSize());

    DialogFrameTheme frame;
    if (ReadDialogFrameTheme(strTheme, frame))
    {
        for (const CString& strImage : frame.strImages)
        {
            if (strImage.IsEmpty())
                __builtin_trap(); // a frame without one of its images is not read
            CheckBeside(strImage);
            CImage image;
            (void)image.Load(strImage);
        }
        // The frame takes the width off the window's rectangle on each side.
        if (frame.nBorderWidth < 0 || frame.nBorderWidth > kMaxFrameBorderWidth)
            __builtin_trap();
        for (COLORREF clr : {frame.clrCaptionText, frame.clrCaptionGrayText, frame.clrFace,
                             frame.clrTransparent, frame.clrBorderInner, frame.clrBorderOuter})
            if (!IsColour(clr))
                __builtin_trap();
    }

    static const struct
    {
        const char* key;
        int frames;
    } kinds[] = {{"PushButton", 5}, {"CheckButton", 12}, {"RadioButton", 8}, {nullptr, 0}};
    for (const auto& kind : kinds)
    {
        ButtonTheme button;
        ReadButtonTheme(strTheme, kind.key, button);
        CheckBeside(button.strImage);
        if (kind.key == nullptr && !button.strImage.IsEmpty())
            __builtin_trap(); // a kind without image reads none
        for (COLORREF clr :
             {button.clrText, button.clrDisabledText, button.clrFace, button.clrBorder})
            if (!IsColour(clr))
                __builtin_trap();
        CImage strip;
        const BOOL bLoaded = LoadSkinStrip(strip, button.strImage, kind.frames);
        if (bLoaded != (strip.IsNull() ? FALSE : TRUE))
            __builtin_trap();
        // Every frame of a strip taken is whole.
        if (bLoaded && (kind.frames <= 0 || strip.GetHeight() % kind.frames != 0))
            __builtin_trap();
    }
    return 0;
}
