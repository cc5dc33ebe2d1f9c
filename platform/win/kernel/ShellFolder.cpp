/*
 * Answers two questions for the program: which folder stands behind a special folder id, and where
 * a named program lies. The helpers build native paths from environment variables and report an
 * unknown folder as an empty string. The public functions turn a native path into a program path
 * with pelvar::ProgramPath just before copying it to the caller's buffer, so native and program
 * strings must not be mixed. Nothing is cached: each call reads the environment again.
 */
#include "platform/win/kernel/ShellFolder.h"

#include "platform/win/kernel/FileSystem.h"
#include "platform/win/kernel/Path.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

std::string Home()
{
    const char* home = std::getenv("HOME");
    return home != nullptr ? home : "";
}

// XDG_DESKTOP_DIR from the environment or from user-dirs.dirs ("$HOME/Desktop" form).
std::string DesktopFolder()
{
    if (const char* dir = std::getenv("XDG_DESKTOP_DIR"); dir && *dir)
        return dir;
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const std::string config =
        (configHome && *configHome) ? std::string(configHome) : Home() + "/.config";
    std::ifstream dirs(config + "/user-dirs.dirs");
    std::string line;
    // The first matching line that yields an absolute path wins; a relative or empty value is
    // passed over and the scan goes on.
    while (std::getline(dirs, line))
    {
        const std::string key = "XDG_DESKTOP_DIR=";
        if (line.compare(0, key.size(), key) != 0)
            continue;
        std::string value = line.substr(key.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // With HOME=/home/u the value "$HOME/Desk" has lost its quotes by now; dropping the 5
        // characters of $HOME leaves /Desk, giving /home/u/Desk.
        if (value.compare(0, 5, "$HOME") == 0)
            value = Home() + value.substr(5);
        if (!value.empty() && value[0] == '/')
            return value;
    }
    return Home().empty() ? std::string() : Home() + "/Desktop";
}

std::string UserApplications()
{
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return std::string(data) + "/applications";
    return Home().empty() ? std::string() : Home() + "/.local/share/applications";
}

// The desktop starts the ".desktop" entries of this folder when the user logs in.
std::string UserAutostart()
{
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config)
        return std::string(config) + "/autostart";
    return Home().empty() ? std::string() : Home() + "/.config/autostart";
}

// Directories usually carry execute permission too, hence the regular-file test. stat follows
// symbolic links, so a link to a program counts.
bool IsRegularExecutable(const std::string& native)
{
    struct stat st;
    return ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(native.c_str(), X_OK) == 0;
}

// Success returns the length without the NUL, a short or null buffer the size with it. For the 9
// characters of "/bin/true", size 9 writes nothing and returns 10, while size 10 copies 10 bytes
// and returns 9.
DWORD CopyOut(const CString& path, DWORD size, LPSTR buffer, LPSTR* filePart)
{
    const DWORD length = static_cast<DWORD>(path.GetLength());
    if (buffer == nullptr || size <= length)
        return length + 1;
    std::memcpy(buffer, path.GetString(), length + 1);
    if (filePart != nullptr)
        *filePart = ::PathFindFileName(buffer);
    return length;
}

} // namespace

BOOL SHGetSpecialFolderPath(HWND, LPSTR lpszPath, int csidl, BOOL fCreate)
{
    if (lpszPath == nullptr)
        return FALSE;
    // Set before the id is examined, so every later FALSE return leaves an empty string behind.
    lpszPath[0] = '\0';
    std::string native;
    switch (csidl & ~CSIDL_FLAG_CREATE)
    {
    case CSIDL_DESKTOPDIRECTORY:
        native = DesktopFolder();
        break;
    case CSIDL_STARTUP:
        native = UserAutostart();
        break;
    case CSIDL_STARTMENU:
        native = UserApplications();
        break;
    case CSIDL_COMMON_STARTMENU:
        native = "/usr/share/applications";
        break;
    case CSIDL_COMMON_PROGRAMS:
        native = "/usr/local/share/applications";
        break;
    default:
        return FALSE;
    }
    // A lone "/" is kept, since stripping it would turn the root folder into the "no folder" case
    // below.
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    if (native.empty())
        return FALSE;
    const CString path = pelvar::ProgramPath(native);
    // MakeSureDirectoryPathExists takes what follows the last separator for a file name, so
    // without the added "/" the last folder would not be made.
    if ((fCreate || (csidl & CSIDL_FLAG_CREATE)) && !::PathIsDirectory(path))
        ::MakeSureDirectoryPathExists(path + "/");
    if (path.GetLength() >= MAX_PATH)
        return FALSE;
    std::memcpy(lpszPath, path.GetString(), static_cast<size_t>(path.GetLength()) + 1);
    return TRUE;
}

DWORD SearchPath(LPCSTR lpPath, LPCSTR lpFileName, LPCSTR, DWORD nBufferLength, LPSTR lpBuffer,
                 LPSTR* lpFilePart)
{
    if (lpPath != nullptr || lpFileName == nullptr || *lpFileName == '\0')
    {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const CString name = lpFileName;
    // A name with a separator bypasses $PATH and only has to exist; execute permission is not
    // tested on this branch.
    if (name.FindOneOf("\\/") >= 0)
    {
        if (!::PathFileExists(name))
        {
            ::SetLastError(ERROR_FILE_NOT_FOUND);
            return 0;
        }
        return CopyOut(name, nBufferLength, lpBuffer, lpFilePart);
    }
    const char* pathList = std::getenv("PATH");
    const std::string folders = pathList != nullptr ? pathList : "/usr/local/bin:/usr/bin:/bin";
    const std::string nativeName = pelvar::NativePath(name);
    size_t start = 0;
    // An empty entry means the current folder. The list "/a::/b" gives "/a", "." and "/b"; the <=
    // lets a trailing colon or an empty list yield its "." too.
    while (start <= folders.size())
    {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = end > start ? folders.substr(start, end - start) : ".";
        const std::string candidate = folder + "/" + nativeName;
        if (IsRegularExecutable(candidate))
            return CopyOut(pelvar::ProgramPath(candidate), nBufferLength, lpBuffer, lpFilePart);
        start = end + 1;
    }
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
}

namespace pelvar
{
bool IsExecutableFile(const char* programPath)
{
    return programPath != nullptr && *programPath != '\0' &&
           IsRegularExecutable(NativePath(programPath));
}
} // namespace pelvar
