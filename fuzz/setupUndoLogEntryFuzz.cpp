// The undo of one install log entry over arbitrary text, and the folder-tree
// clean-up, inside a sandbox folder with a scratch registry store and the
// library stand-ins recording. Paths are made to start in the sandbox (and
// ".." components are refused); the sandbox holds links that point outside
// it, and the target beside it must never change.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "Es/Platform/files.hpp"
#include "Es/Platform/knownFolders.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Platform/registry.hpp"
#include "Setup/installSteps.hpp"

namespace {

std::string Base() {
  static std::string base = [] {
    std::string temp;
    Platform::GetTemporaryFolder(temp);
    std::string path = temp + "/setup-undo-fuzz";
    Platform::CreatePrivateFolder(path);
    setenv("CT_REGISTRY", (path + "/registry.txt").c_str(), 1);
    setenv("CT_STANDIN_RECORD", (path + "/record.txt").c_str(), 1);
    Platform::CreateFolder(path + "/outside");
    Platform::WriteFileAtomic(path + "/outside/keep.txt", "keep", 4);
    return path;
  }();
  return base;
}

void Abort(const char *what) {
  fprintf(stderr, "setup undo fuzz: %s\n", what);
  abort();
}

// The sandbox: files, folders, a stand-in library, and links to the outside.
void MakeSandbox(const std::string &sandbox) {
  Platform::CreateFolders(sandbox + "/a/b");
  Platform::WriteFileAtomic(sandbox + "/a/b/file.txt", "x", 1);
  Platform::WriteFileAtomic(sandbox + "/a/top.txt", "x", 1);
  const char library[] = "exports=RemoveFromGameExplorer,RemoveTasks\n";
  Platform::WriteFileAtomic(sandbox + "/lib.dll", library, sizeof library - 1);
  std::error_code error;
  std::filesystem::create_directory_symlink(Base() + "/outside", sandbox + "/a/link", error);
  std::filesystem::create_symlink(Base() + "/outside/keep.txt", sandbox + "/filelink", error);
  Platform::RegistryWriteString("HKEY_LOCAL_MACHINE\\Software\\Fuzz\\Key", "v", "x");
  Platform::RegistryWriteString("HKEY_CLASSES_ROOT\\.fuzz", "", "x");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string base = Base();
  const std::string sandbox = base + "/sandbox";
  MakeSandbox(sandbox);
  if (size >= 2) {
    const std::string rest(reinterpret_cast<const char *>(data) + 2, size - 2);
    const char letter = char(data[0]);
    const bool flag = data[1] & 1;
    bool parent = false;
    for (size_t pos = rest.find(".."); pos != std::string::npos; pos = rest.find("..", pos + 1)) parent = true;
    if (!parent && rest.find('\0') == std::string::npos) {
      const bool pathLetter = letter == 'D' || letter == 'd' || letter == 'F' || letter == 'f';
      Setup::UndoLogEntry(std::string(1, letter) + ':' + (pathLetter ? sandbox + "/" + rest : rest));
      Setup::DeleteFolderTree(sandbox + "/" + rest, flag);
    }
  }
  Platform::FileInfo info;
  if (!Platform::FolderExists(base + "/outside") || !Platform::GetFileInfo(base + "/outside/keep.txt", info) ||
      info.size != 4)
    Abort("the folder outside the sandbox changed");
  Setup::DeleteFolderTree(sandbox, true);
  if (Platform::PathExists(sandbox)) Abort("the sandbox was not removed");
  return 0;
}
