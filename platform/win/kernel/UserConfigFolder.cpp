/*
 * Works out the per-user configuration folder afresh on each call: a process-wide override first,
 * then environment variables, then the account database, and finally a relative folder. The lock
 * guards the override string alone. Folder creation uses the same lookup, so an override must be
 * set before it runs.
 */
#include "platform/win/kernel/UserConfigFolder.h"

#include <cstdlib>
#include <mutex>
#include <system_error>
#include <filesystem>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pelvar
{

namespace
{
std::mutex g_lock;
std::string g_override;

// An empty string stays empty instead of turning into the root folder "/".
std::string WithSlash(std::string s)
{
    if (!s.empty() && s.back() != '/')
        s += '/';
    return s;
}
} // namespace

std::string UserConfigFolder()
{
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!g_override.empty())
            return WithSlash(g_override);
    }
    // A variable set to the empty string counts as unset and the search moves on.
    if (const char* home = std::getenv("PELVAR_CONFIG_HOME"); home && *home)
        return WithSlash(home);
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return WithSlash(xdg) + "ubpelvar/";
    if (const char* home = std::getenv("HOME"); home && *home)
        return WithSlash(home) + ".config/ubpelvar/";
    // No HOME: the account's home folder from the user database.
    if (const struct passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && *pw->pw_dir)
        return WithSlash(pw->pw_dir) + ".config/ubpelvar/";
    return "./.ubpelvar/";
}

bool EnsureUserConfigFolder()
{
    const std::string folder = UserConfigFolder();
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec))
        return true;
    // The check that follows decides success, so a folder that another process creates meanwhile
    // also counts.
    std::filesystem::create_directories(folder, ec);
    if (!std::filesystem::is_directory(folder, ec))
        return false;
    ::chmod(folder.c_str(), 0700);
    return true;
}

void SetUserConfigFolderOverride(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_override = folder;
}

} // namespace pelvar
