#pragma once
// What the skins of the standard windows read from a template's theme file
// ("Skin\<template>\image\window\theme.ini"): the dialog frame's images, colours and border
// width, and a button kind's strip image and colours. Readers without windows, so that the
// fuzz build runs them over damaged theme files; the skins (shell/skin) call them.
#include "platform/win/base/String.h"
#include "platform/win/base/WinDef.h"
#include "platform/win/gdi/Image.h"

// The dialog frame's images, in the order the frame keeps them.
enum
{
    FRAMEIMAGE_CAPTION,
    FRAMEIMAGE_MAX,
    FRAMEIMAGE_MIN,
    FRAMEIMAGE_CLOSE,
    FRAMEIMAGE_RESTORE,
    FRAMEIMAGE_HELP,
    FRAMEIMAGE_COUNT
};

// The widest frame border a theme may ask for; a width outside 0 .. this reads as the default
// of 2.
constexpr int kMaxFrameBorderWidth = 64;

struct DialogFrameTheme
{
    // The files of "caption", "ButtonMax", "ButtonMin", "ButtonClose", "ButtonRestore" and
    // "ButtonHelp" of "Personality", each beside the theme file.
    CString strImages[FRAMEIMAGE_COUNT];
    COLORREF clrCaptionText = 0;
    COLORREF clrCaptionGrayText = 0;
    COLORREF clrFace = 0;
    COLORREF clrTransparent = RGB(255, 0, 255);
    COLORREF clrBorderInner = 0;
    COLORREF clrBorderOuter = 0;
    int nBorderWidth = 2;
};

// Reads the frame's entries; FALSE at the first image the file does not name or names no file
// of (the colours are then not read). Colours missing from the file take the system's.
BOOL ReadDialogFrameTheme(const CString& strTheme, DialogFrameTheme& theme);

struct ButtonTheme
{
    // The kind's strip beside the theme file; empty when the file names none.
    CString strImage;
    COLORREF clrText = 0;
    COLORREF clrDisabledText = 0;
    COLORREF clrFace = 0;
    COLORREF clrBorder = 0;
};

// Reads a button kind's strip (pszImageKey of "Personality": "PushButton", "CheckButton",
// "RadioButton"; null for a kind without image) and its colours ("ButtonText",
// "ButtonDisableText", "3DFace", "BorderOutterColor").
void ReadButtonTheme(const CString& strTheme, const char* pszImageKey, ButtonTheme& theme);

// The file a theme value names: only its file name counts, taken from the theme file's folder,
// so that a value naming another folder stays beside the theme. Empty for a value that names no
// file (empty, or ending in a separator): the theme's folder itself is never an image.
CString ThemeImagePath(const CString& strTheme, const CString& strValue);

// Loads a strip of nFrames frames stacked from the top (premultiplied, as LoadImageFile); a
// strip whose height does not divide into its frames would show parts of two states and is
// refused, leaving the image empty. FALSE when no strip was loaded.
BOOL LoadSkinStrip(CImage& image, const CString& strFile, int nFrames);
