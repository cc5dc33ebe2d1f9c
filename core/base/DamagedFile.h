#pragma once
// Damaged user files: before the program replaces a file of the user's (settings, chart
// layouts, groups, indicator parameters) that it could not read, the damaged content is kept
// beside it as "<name>.damaged", so that nothing the user had is lost without a trace.
#include "platform/win/base/String.h"

#include <cstdint>

// The settings reader refuses a settings file larger than this.
constexpr uint64_t kMaxSettingsFileSize = 4u * 1024u * 1024u;

// "<path>.damaged".
CString GetDamagedFilePath(const CString& strPath);

// Keeps the file as "<name>.damaged" (replacing an older copy) and logs one WARN line naming
// the copy and why; a copy that already holds the same content is left as it is, unlogged. With
// bMoveAway the file itself is moved there, so the program starts without it; otherwise it is
// copied and stays until the program rewrites it. False when the file is missing or could not be
// kept (logged too).
bool KeepDamagedFile(const CString& strPath, const char* pszWhy, bool bMoveAway);

// Checks the settings file (an INI text the program writes itself): a file over
// kMaxSettingsFileSize, or one holding control bytes an INI text never has (below 0x20 but
// tab, CR and LF), is refused and moved to "<name>.damaged", so that reading starts from the
// defaults and the next save writes a clean file. True when the file is missing or sound.
bool CheckSettingsFile(const CString& strPath);
