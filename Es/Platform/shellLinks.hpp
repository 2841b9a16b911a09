#pragma once
// Shortcuts of the desktop: the shell folders an installer puts links in and
// the link files themselves, written as freedesktop desktop entries
// (".desktop" files). Each folder has a setting that overrides it (tests set
// them):
// - the programs menu: CT_PROGRAMS_FOLDER, else $XDG_DATA_HOME/applications
//   (~/.local/share/applications);
// - the programs menu of all users: CT_COMMON_PROGRAMS_FOLDER, else
//   /usr/local/share/applications;
// - the desktop (the same for all users: the host has no common desktop):
//   CT_DESKTOP_FOLDER, else XDG_DESKTOP_DIR, else ~/Desktop;
// - SendTo: CT_SENDTO_FOLDER, else $XDG_DATA_HOME/content-tools/SendTo.
// All are host paths without a trailing '/'.
#include <string>
#include <string_view>

namespace Platform {

enum class ShellFolder { Programs, CommonPrograms, Desktop, CommonDesktop, SendTo };

// False when the folder cannot be named.
bool GetShellFolder(ShellFolder folder, std::string &path);

// Writes a desktop entry at linkPath (under a temporary name, then renamed):
// Type=Application, Name = the description, Exec = the target quoted as the
// desktop entry rules require followed by the arguments (split with the
// original system's command-line rules, each quoted likewise), Path = the
// target's folder. False when it cannot be written.
bool WriteShellLink(std::string_view linkPath, std::string_view target, std::string_view description,
                    std::string_view arguments);

} // namespace Platform
