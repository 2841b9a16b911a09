#pragma once
// The user's folders and name, as the system's shell services gave them.
//
// - Documents: $XDG_DOCUMENTS_DIR, else the XDG_DOCUMENTS_DIR line of
//   $XDG_CONFIG_HOME/user-dirs.dirs (or ~/.config/user-dirs.dirs), else
//   ~/Documents.
// - Local application data: $XDG_DATA_HOME, else ~/.local/share.
// Both are host paths (absolute, no trailing '/'), created when missing.
//
// The user name comes from the password database; the setting CT_USER_NAME
// overrides it (tests use it).
#include <string>

namespace Platform {

// False (with the system's error) when the folder cannot be found or made.
bool GetDocumentsFolder(std::string &path);
bool GetLocalAppDataFolder(std::string &path);
// False when the process's user has no name.
bool GetUserName(std::string &name);

} // namespace Platform
