#pragma once
// The current user's private configuration folder: what stands in for the parts of the
// Windows user profile that the program relies on (the registry hive, the data-protection
// key). It is $PELVAR_CONFIG_HOME when set, else $XDG_CONFIG_HOME/ubpelvar, else
// $HOME/.config/ubpelvar. Native path (UTF-8), with a trailing '/'.
#include <string>

namespace pelvar
{

std::string UserConfigFolder();
// Creates the folder (and its parents) when missing, private to the user (0700). False when
// it cannot be created.
bool EnsureUserConfigFolder();
// Points the folder elsewhere for this process (tests); empty goes back to the environment.
void SetUserConfigFolderOverride(const std::string& folder);

} // namespace pelvar
