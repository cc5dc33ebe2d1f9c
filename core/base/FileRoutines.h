#pragma once
// Whole-file reading and writing and file-name helpers, on program paths (GBK, '\' or '/').
#include "platform/win/base/Collections.h"
#include "platform/win/base/String.h"

// Reads all bytes of the file. False, with an empty text, when the path is empty, the file
// cannot be opened, is empty or reads short, or any file error occurs.
bool ReadWholeFile(const CString& strPath, CString& strText);

// A user file the program wrote whole: false with bDamaged set when the file exists but cannot
// be taken whole (empty, unreadable, or larger than nMaxSize, which is then not read at all);
// false without it when the file is missing.
bool ReadUserFile(const CString& strPath, unsigned long long nMaxSize, CString& strText,
                  bool& bDamaged);

// Writes all bytes of the text as the file's new content. The bytes go to a temporary file
// beside it that then replaces the file, so a crash leaves either the old or the new content,
// never a file cut short. Missing folders of the path are created when the first attempt
// fails (a path without a folder part, or whose only separator is its first character, then
// fails). False on any failure; the old content is then untouched.
bool WriteWholeFile(const CString& strPath, const CString& strText);

// Removes what saves interrupted in earlier runs left in the folder (program path), once per
// folder and run: the user's folders are swept as their stores start, so that no temporary
// waits for its file to be saved again.
void SweepInterruptedSaves(const CString& strFolder);

// True when the path is not empty, names no folder and exists.
bool IsFileExist(const CString& strPath);

// The part after the last backslash (else after the last slash, else the whole path); without
// bKeepExtension the part from its last dot on is cut unless that dot is its first character.
// Returns the name's length.
int GetFileNameFromPath(const CString& strPath, CString& strName, bool bKeepExtension);

// GetFileNameFromPath without extension for each path, in order; returns the count.
int ExtractFileTitles(const CStringArray& arrPaths, CStringArray& arrTitles);
