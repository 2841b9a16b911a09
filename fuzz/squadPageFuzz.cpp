// A squad page from the input, checked for a fixed identity of a new squad
// whose page address is not fetched (downloads run on the calling thread).
// When the check passes, the picture path is empty or lies in the squads
// folder of the session folder, one plain nick and picture name below it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Network/squadCheck.hpp"
#include "tests/support/tempDir.hpp"

namespace {

bool SquadPageFuzzNoThread(MultiThread::ThreadBase &) { return false; }

void SquadPageFuzzRun(const uint8_t *data, size_t size) {
  PlayerIdentity identity;
  identity.id = "123";
  identity.name = "Bob";
  identity.squadId = "a/b/squad.xml";
  Ref<SquadIdentity> squad = new SquadIdentity;
  squad->id = identity.squadId;
  CheckSquadObject check(identity, squad, true, RString(), nullptr);
  check.Page().assign(reinterpret_cast<const char *>(data), reinterpret_cast<const char *>(data) + size);
  if (!check.ParseSquadPage()) return;
  const std::string path = check.GetPicturePath().Data() ? check.GetPicturePath().Data() : "";
  if (path.empty()) return;
  const std::string folder = std::string(GetNetworkTmpDir().Data()) + "\\squads\\";
  if (path.compare(0, folder.size(), folder) != 0) __builtin_trap();
  const std::string rest = path.substr(folder.size());
  const size_t cut = rest.find('\\');
  if (cut == std::string::npos || cut == 0 || rest.find_first_of("\\/:", cut + 1) != std::string::npos)
    __builtin_trap();
  const std::string nick = rest.substr(0, cut), picture = rest.substr(cut + 1);
  if (nick.find_first_of("/:") != std::string::npos || nick == "." || nick == ".." || picture.empty() ||
      picture == "." || picture == "..")
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static testsupport::TempDir home;
  ::setenv("XDG_DATA_HOME", home.Path().string().c_str(), 1);
  SetNetworkTmpName("Tmp1");
  SetSquadThreadStart(&SquadPageFuzzNoThread);
  FuzzWithQuietFrame(0, [&] { SquadPageFuzzRun(data, size); });
  SetSquadThreadStart(nullptr);
  return 0;
}
