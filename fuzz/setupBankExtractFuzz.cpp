// Bank extraction over arbitrary banks: every file written lands inside the
// extraction folder, whatever the entry names say.
#include <cstdint>
#include <string>
#include <vector>

#include "Es/Platform/files.hpp"
#include "Es/Platform/knownFolders.hpp"
#include "Setup/builtInData.hpp"

namespace {

void RemoveTree(const std::string &folder) {
  std::vector<Platform::FolderEntry> entries;
  if (Platform::ListFolder(folder, "*", entries))
    for (const auto &entry : entries) {
      std::string path = folder + "/" + entry.name;
      if (entry.isFolder) RemoveTree(path);
      else Platform::DeleteFile(path);
    }
  Platform::DeleteFolder(folder);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const std::string root = [] {
    std::string temp;
    Platform::GetTemporaryFolder(temp);
    std::string path = temp + "/setup-bank-extract-fuzz";
    RemoveTree(path);
    Platform::CreatePrivateFolder(path);
    return path;
  }();
  const std::string inside = root + "/inside";
  Platform::CreateFolder(inside);
  Setup::ExtractBankBytes(std::string(reinterpret_cast<const char *>(data), size), inside);
  // Only the extraction folder may exist beside it.
  std::vector<Platform::FolderEntry> entries;
  Platform::ListFolder(root, "*", entries);
  if (entries.size() != 1 || entries[0].name != "inside") __builtin_trap();
  RemoveTree(inside);
  return 0;
}
