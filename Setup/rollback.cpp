// Rollback of a failed or cancelled install from the in-memory log entries,
// and the clean-up every run ends with. Every undo ignores failures and the
// rollback always goes on with the next entry.
#include "Es/Platform/files.hpp"
#include "Es/Platform/registry.hpp"
#include "Setup/builtInData.hpp"
#include "Setup/installSteps.hpp"
#include "Setup/setupObject.hpp"
#include "Setup/setupText.hpp"

namespace Setup {

namespace {
constexpr size_t MaxUndoArgument = 999;
}

void DeleteFileIfPresent(std::string_view path) {
  if (Platform::FileExists(path) || Platform::IsSymbolicLink(path)) Platform::DeleteFile(path);
}

// The host can remove a folder that is some process's working folder, so the
// working folder stays as it is.
void RemoveEmptyFolder(std::string_view path) {
  if (!Platform::IsSymbolicLink(path)) Platform::DeleteFolder(path);
}

void DeleteKeyWithoutSubkeys(RegistryRoot root, std::string_view keyPath) {
  // A path that names the root itself is never deleted.
  if (Platform::NormalizeRegistryKey(keyPath).empty()) return;
  const std::string key = RegistryRootKey(root, keyPath);
  if (!Platform::RegistryKeyExists(key)) return;
  std::vector<std::string> subkeys;
  if (!Platform::RegistrySubkeys(key, subkeys) || !subkeys.empty()) return;
  (void)Platform::RegistryDeleteKey(key);
}

void DeleteFolderTree(std::string_view path, bool removeSelf) {
  if (path.empty()) return;
  const std::string folder(path);
  std::vector<Platform::FolderEntry> entries;
  if (!Platform::IsSymbolicLink(folder) && Platform::ListFolderNames(folder, "*", entries)) {
    for (const Platform::FolderEntry &entry : entries) {
      const std::string child = folder + "\\" + entry.name;
      // A link is removed as a link; its target is never entered or changed.
      if (Platform::IsSymbolicLink(child)) {
        Platform::DeleteFile(child);
      } else if (entry.isFolder) {
        DeleteFolderTree(child, true);
      } else {
        Platform::MakeWritable(child);
        Platform::DeleteFile(child);
      }
    }
  }
  if (removeSelf) {
    if (Platform::IsSymbolicLink(folder)) {
      Platform::DeleteFile(folder);
      return;
    }
    Platform::MakeWritable(folder);
    Platform::DeleteFolder(folder);
  }
}

void UndoLogEntry(std::string_view entry) {
  if (entry.size() < 3 || entry[1] != ':') return;
  const std::string_view argument = entry.substr(2);
  if (argument.size() > MaxUndoArgument) return;
  switch (entry[0]) {
  case 'C':
  case 'c': DeleteKeyWithoutSubkeys(RegistryRoot::ClassesRoot, argument); break;
  case 'D':
  case 'd': RemoveEmptyFolder(argument); break;
  case 'F':
  case 'f': DeleteFileIfPresent(argument); break;
  case 'G':
  case 'g': RemoveGameExplorerEntry(argument); break;
  case 'K':
  case 'k': DeleteKeyWithoutSubkeys(RegistryRoot::LocalMachine, argument); break;
  default: break;
  }
}

void SetupObject::RollBack() {
  // The log files this run kept go first, so their folders can go too.
  const std::string folder = AddTrailingBackslash(installFolder);
  for (const auto &log : logs)
    if (log && log->kept) DeleteFileIfPresent(folder + log->name);
  for (const auto &log : logs) {
    if (!log) continue;
    for (auto it = log->entries.rbegin(); it != log->entries.rend(); ++it) UndoLogEntry(*it);
  }
  for (auto it = unloggedCopies.rbegin(); it != unloggedCopies.rend(); ++it) DeleteFileIfPresent(*it);
  for (auto it = createdFolders.rbegin(); it != createdFolders.rend(); ++it) RemoveEmptyFolder(*it);
  // A log an earlier run left (a finished install, a killed run) is put
  // back as it was: it still tells what that run made.
  for (const auto &log : logs) {
    if (!log || !log->kept || !log->earlierExisted || !Platform::FolderExists(installFolder)) continue;
    Platform::FileHandle file = Platform::OpenWriteReplacingLink(folder + log->name);
    if (file == Platform::InvalidFile) continue;
    (void)Platform::WriteFile(file, log->earlierText.data(), log->earlierText.size());
    Platform::CloseFile(file);
  }
}

void SetupObject::EndOfRunCleanUp() {
  for (const std::string &name : endDeleteFiles) {
    const std::string path = InsideInstallFolder(name);
    if (!path.empty()) DeleteFileIfPresent(path);
  }
  for (const std::string &name : endRemoveFolders) {
    const std::string path = InsideInstallFolder(name);
    if (!path.empty()) RemoveEmptyFolder(path);
  }
  const std::string temp = GetInstallerTempFolder(productName);
  if (!temp.empty()) DeleteFolderTree(temp, true);
}

} // namespace Setup
