// Shortcuts: the program-menu, desktop and SendTo lists of the script become
// link files (desktop entries on this host) in the shell folders, each file
// and each folder it needed recorded in the item's install logs.
#include "Es/Platform/shellLinks.hpp"
#include "Setup/builtInData.hpp"
#include "Setup/setupObject.hpp"
#include "Setup/setupText.hpp"

namespace Setup {

void SetupObject::CreateShortcutList(const std::vector<std::unique_ptr<SetupFileItem>> &list, int folder,
                                     bool group) {
  if (list.empty()) return;
  std::string base;
  if (!Platform::GetShellFolder(static_cast<Platform::ShellFolder>(folder), base)) return;
  base = AddTrailingBackslash(base);
  if (group) base = AddTrailingBackslash(base + programGroup);
  for (const auto &item : list) {
    std::string name = item->source;
    for (char &c : name)
      if (c == ':') c = ' ';
    // A title that names a sub-folder or a parent would put the link elsewhere.
    if (!IsSafePayloadName(name)) continue;
    const std::string linkPath = base + name + ".desktop";
    for (const std::string &log : item->logNames)
      if (!CreateFolderPath(log, linkPath, true)) return;
    if (item->logNames.empty() && !CreateFolderPath("", linkPath, true)) return;
    const std::string target = InsideInstallFolder(item->target);
    if (!target.empty()) (void)Platform::WriteShellLink(linkPath, target, item->source, item->arguments);
    for (const std::string &log : item->logNames) AddInstallLogEntry(log, 'F', linkPath);
  }
}

void SetupObject::CreateShortcut() {
  CreateShortcutList(menuShortcuts,
                     int(allUsers ? Platform::ShellFolder::CommonPrograms : Platform::ShellFolder::Programs), true);
}

void SetupObject::CreateDesktopShortcuts() {
  CreateShortcutList(desktopShortcuts,
                     int(allUsers ? Platform::ShellFolder::CommonDesktop : Platform::ShellFolder::Desktop), false);
}

void SetupObject::CreateSendToShortcuts() {
  CreateShortcutList(sendToShortcuts, int(Platform::ShellFolder::SendTo), false);
}

std::string SetupObject::InsideInstallFolder(std::string_view name) const {
  return JoinInsideFolder(RemoveTrailingBackslash(installFolder), name);
}

} // namespace Setup
