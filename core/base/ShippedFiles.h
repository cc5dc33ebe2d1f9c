#pragma once
// The program files the installation ships and the program reads at start, "Dat\Sys2.daf" and
// the skin packs "Skin\<template>.skn", are checked against the size and MD5 digest the build
// wrote into "Dat\Shipped.md5" (cmake/ShippedDigests.cmake): one line a file,
// "<md5> <size> <path below the program folder, '/' separated>". A damaged file otherwise
// degrades the window without a word (a chart without indicators, a skin without pictures).
#include "platform/win/base/String.h"

#include <vector>

#define SHIPPED_DIGEST_FILE "Dat\\Shipped.md5"

// Checks every file the list names below the program folder (given with a trailing
// separator). Returns the listed paths ('\' separated) of the files that are missing or whose
// size or digest differ, each logged as an ERROR. Without a list nothing is checked (a build
// tree's program folder without one, a test's folder).
std::vector<CString> FindDamagedShippedFiles(const CString& strProgramFolder);

// True when the path (as FindDamagedShippedFiles returns them) is among the damaged ones,
// ignoring case.
bool IsShippedFileDamaged(const std::vector<CString>& damaged, const CString& strPath);

// The message that tells the user the installation is damaged, naming the files.
CString FormatDamagedInstallationMessage(const std::vector<CString>& damaged);

// The skin to show at start when packs may be damaged.
struct StartSkin
{
    CString strTemplate; // the template the resource manager is pointed at
    bool bUnpack;        // false: its folder, left unpacked by an earlier run, is used as it is
};

// The chosen template when its pack ("Skin\<template>.skn") is sound; else the same template
// from the folder an earlier run left unpacked below strSkinRoot (given with a trailing
// separator); else the first of "blue", "black" and "white" whose pack exists and is sound;
// else the chosen template as it stands (nothing better is installed).
StartSkin ChooseStartSkin(const CString& strSkinRoot, const CString& strTemplate,
                          const std::vector<CString>& damaged);
