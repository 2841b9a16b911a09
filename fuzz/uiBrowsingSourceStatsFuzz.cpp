// An archive text of any content: its "source" member loaded as the session
// browser's browsing source, then its class "Mission" loaded (both passes)
// as the statistics of a mission, with the array of its events. The source
// is one of the names or the unknown value.
#include <cstdint>
#include <cstdlib>

#include "El/Enum/enumNames.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Ui/missionSession.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 1 << 16) return 0;
  return FuzzWithQuietFrame(0, [&] {
    FuzzLoadArchive(data, size, [](ParamArchiveLoad &ar) {
      BrowsingSource source = BSRemote;
      if (SerializeBrowsingSource(ar, "source", source, 1, BSLAN) == LSOK && source != BSLAN &&
          source != BSRemote && source != EnumValueNotFound)
        std::abort();
      AIStatsMission mission;
      if (!FuzzLoadBothPasses(ar, mission, "Mission")) return;
      for (int i = 0; i < mission._events.Size(); ++i)
        if (mission._events[i]) (void)mission._events[i]->killedName.GetLength();
    });
  });
}
