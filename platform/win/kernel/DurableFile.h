#pragma once
// The one routine that replaces a whole file. The bytes go to a temporary file of a unique
// name beside the target, which is then renamed over it, so that a reader never sees half a
// file and two writers never share a temporary. A durable write (user data: settings, groups,
// parameter values) also forces the temporary to the disk before the rename and the folder
// after it, so that after a power loss the path holds either the old or the new content whole;
// caches rebuilt from the server skip the two flushes.
#include <cstddef>
#include <string>

#include <sys/types.h>

namespace pelvar
{

enum class WriteMode
{
    Replace, // renamed in place; what the system has not written yet may be lost
    Durable, // flushed to the disk before and after the rename
};

// Writes the bytes as the file at the native path (a symbolic link stays a link: its target
// is replaced). The file keeps the permissions of the file it replaces; a new one gets
// `newMode` less the umask. False on any failure (errno-based last error set), the old file
// then untouched and no temporary left behind.
bool ReplaceFileContents(const std::string& nativePath, const void* pData, size_t nSize,
                         WriteMode mode, mode_t newMode = 0666);

// The first replacement of a file in a run also removes the temporaries that interrupted saves
// of earlier runs left beside it (RemoveStaleTemporaries).

// True when the folder entry is named as a temporary of ours for the file name:
// "." name "." pid "-" counter ".tmp", or the same without the leading dot.
bool IsOwnTemporaryName(const std::string& entry, const std::string& name);

// Removes the plain files beside the native path named as our temporaries of it and last
// modified before this process started; returns how many went.
int RemoveStaleTemporaries(const std::string& nativePath);

// Removes the temporaries of interrupted saves of earlier runs left in the folder, whatever
// file they were for (the next start sweeps the user's folders, so that a file never saved
// again leaves none behind); returns how many went.
int RemoveStaleTemporariesInFolder(const std::string& nativeFolder);

// Forces the folder's entries (a rename or a new file in it) to the disk.
bool SyncFolderOf(const std::string& nativePath);

} // namespace pelvar
