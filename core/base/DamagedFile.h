#pragma once
// Damaged user files: before the program replaces a file of the user's (settings, chart
// layouts, groups, indicator parameters, the synced user data) that it could not read, the
// damaged content is kept beside it as "<name>.damaged", so that nothing the user had is lost
// without a trace.
#include "platform/win/base/String.h"

#include <cstdint>

// The settings reader refuses a settings file larger than this.
constexpr uint64_t kMaxSettingsFileSize = 4u * 1024u * 1024u;

// How many damaged copies of one file are kept: "<name>.damaged", then "<name>.damaged.2" up
// to "<name>.damaged.4"; a fifth damage replaces the oldest copy.
constexpr int kMaxDamagedCopies = 4;

// "<path>.damaged".
CString GetDamagedFilePath(const CString& strPath);

// Copy nIndex (0 .. kMaxDamagedCopies - 1) of the file: "<path>.damaged", "<path>.damaged.2"...
CString GetDamagedCopyPath(const CString& strPath, int nIndex);

// Keeps the file as a damaged copy and logs one WARN line naming the copy and why. Each damage
// gets a copy of its own (the first free name, else the oldest copy is replaced); a content
// already kept is not kept or logged again. With bMoveAway the file itself is moved there, so
// the program goes on without it; otherwise it is copied and stays until the program rewrites
// it. False when the file is missing or could not be kept (logged too).
bool KeepDamagedFile(const CString& strPath, const char* pszWhy, bool bMoveAway);

// Checks the settings file (an INI text the program writes itself): a file over
// kMaxSettingsFileSize, or one holding control bytes an INI text never has (below 0x20 but
// tab, CR and LF), is refused and moved to "<name>.damaged", so that reading starts from the
// defaults and the next save writes a clean file. True when the file is missing or sound.
bool CheckSettingsFile(const CString& strPath);
