#pragma once
// The program folder and the paths of the program's files and folders below it.
//
// The program folder is the folder of the running program file, with a trailing separator;
// every path built here starts with it and goes on in the program's backslash form, which the
// file layer maps to the native one. None of these routines creates a folder or checks a file.
#include "platform/win/base/String.h"

// The program folder P.
CString GetAppPath();
CString GetSkinRootPath();                                  // P Skin\ .
CString GetSkinPath(const CString& strTemplate);            // P Skin\<name>\ .
CString GetSkinWindowImagePath(const CString& strTemplate); // P Skin\<name>\image\window\ .
CString GetConfigPath();                                    // P Config\ (page layout files)
CString GetBlockFilePath(const CString& strCategory, const CString& strGroup);
CString GetGoodsFilePath();
CString GetGroupFilePath();
CString GetHZFilePath();
CString GetDYZFilePath();
CString GetNewsCachePath();
CString GetChartsFilePath(int nFlag);
CString GetQJChartsFilePath(int nFlag);
CString GetDSChartsFilePath();
CString GetL2DataPath();
CString GetJbmFilePath();
CString GetDoctorInfoFilePath();
CString GetTriggerHelpPath();
CString GetUserHomeUpdatePath();
CString GetAppExePath();
CString GetUpdaterPath();
CString GetUpdateKeyPath();       // the update key "UpdateKey.pem" (core/net/UpdateSignature.h)
CString GetConfigFilePath();      // the settings file "pelvar.config"
CString GetCurrentUserDataPath(); // the current user's data folder

namespace pelvar
{
// Points the program folder elsewhere (a trailing separator is added when missing), so that
// tests and tools run the program code against a folder of their own. An empty text goes
// back to the running program file's folder.
void SetAppPathOverride(const CString& strFolder);
// The folder of a program file's path: up to and including its last backslash or slash.
CString FolderOfProgramFile(const CString& strProgramFile);
} // namespace pelvar
