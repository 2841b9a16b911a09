// A saved game's server state of any shape: the input is the text of an
// archive loaded in both passes through the server's SerializeMP, with the
// archive test classes registered (a saveable class and one that cannot be
// saved). A load keeps no null message and no message of a class that
// cannot be saved, whether it succeeds or fails, and what it kept saves
// again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "El/ParamArchive/paramArchive.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Network/networkServer.hpp"
#include "tests/lib/Network/networkArchiveFixture.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"

namespace {

void CheckKept(NetworkServer &server) {
  for (const NetworkQueuedMessage &kept : server.GetInitMessages())
    if (!kept.message || !kept.message->CanBeSaved()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  archivetest::RegisterArchiveTestTypes();
  servertest::ServerClock clock;
  clock.makeTransport = false;
  NetworkServer server(nullptr);
  FuzzLoadArchive(data, size, [&](ParamArchiveLoad &ar) {
    const int32_t first = server.SerializeMP(ar);
    CheckKept(server);
    if (first != 0) return;
    ar.SetPass(2);
    (void)server.SerializeMP(ar);
    CheckKept(server);
    ParamArchiveSave saved(1);
    (void)server.SerializeMP(saved);
  });
  return 0;
}
