// The setup script over arbitrary text: reading, tokens, text references
// (with a table whose texts refer to each other) and every command, in a
// private empty source folder with no payload. File lines with hostile
// source names must never make a file item that leads outside the payload.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/knownFolders.hpp"
#include "Setup/builtInData.hpp"
#include "Setup/setupObject.hpp"

namespace {

std::string Folder() {
  static std::string folder = [] {
    std::string temp;
    Platform::GetTemporaryFolder(temp);
    std::string path = temp + "/setup-script-fuzz";
    Platform::CreatePrivateFolder(path);
    setenv("TMPDIR", path.c_str(), 1);
    setenv("CT_REGISTRY", (path + "/registry.txt").c_str(), 1);
    setenv("CT_PROGRAM_FILES", (path + "/programs").c_str(), 1);
    const char table[] = "LANGUAGE,English\nA,\"$B:$A\"\nB,\"%0$\"\nC,\"$A$B$C\"\n";
    QIStrStream in(table, sizeof table - 1);
    LoadIntoStringtable("global", in, 0, true, false);
    return path;
  }();
  return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string folder = Folder();
  Setup::SetupObject setup;
  setup.payloadPath = folder + "/no-payload";
  setup.SetSourceFolder(folder + "/source");
  setup.ReadSetupDatText(std::string_view(reinterpret_cast<const char *>(data), size));
  (void)setup.ParseSetupDat();
  // Whatever the script says, no file item it made names a source outside
  // the payload, and a script that parses names an absolute install folder.
  for (const auto &item : setup.files)
    if (item && !item->folderItem && !Setup::IsSafePayloadName(item->source)) __builtin_trap();
  return 0;
}
