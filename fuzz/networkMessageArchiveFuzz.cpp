// A saved network message of any shape: the input is the text of an
// archive whose class "Message" is loaded in both passes with the archive
// test classes registered (a saveable class with a reference, plain values
// and itself nested; one that cannot be saved). A loaded message is null or
// of a class that can be saved, and is saved again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Network/networkMessageArchive.hpp"
#include "tests/lib/Network/networkArchiveFixture.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  archivetest::RegisterArchiveTestTypes();
  return FuzzWithQuietFrame(0, [&] {
    FuzzLoadArchive(data, size, [](ParamArchiveLoad &ar) {
      Ref<NetworkMessage> message;
      if (SerializeNetworkMessageRef(ar, "Message", message, 1) != LSOK) return;
      ar.SetPass(2);
      (void)SerializeNetworkMessageRef(ar, "Message", message, 1);
      if (message && !message->CanBeSaved()) std::abort();
      (void)archivetest::SaveMessageText(message);
    });
  });
}
