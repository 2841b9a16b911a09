// A map location ("location"), a script-made location ("dynamic") and a
// location reference ("ref") loaded from a text archive in both passes; the
// loaded locations are saved again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzzEngineConfig.hpp"
#include "fuzz/locationFuzzSetup.hpp"

namespace {

struct LocationFuzzRefHolder : SerializeClass {
  LLink<Location> link;
  LSError Serialize(ParamArchive &ar) override { return ar.SerializeRef("ref", link, 1); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return LocationFuzzRun([&](Landscape &, World &) {
    FuzzLoadArchive(data, size, [&](ParamArchiveLoad &ar) {
      std::string text;
      Ref<Location> plain = new Location();
      if (FuzzLoadBothPasses(ar, *plain, "location")) (void)FuzzSaveText(*plain, text);
      Ref<DynamicLocation> dynamic = new DynamicLocation();
      if (FuzzLoadBothPasses(ar, *dynamic, "dynamic")) (void)FuzzSaveText(*dynamic, text);
      LocationFuzzRefHolder holder;
      if (FuzzLoadBothPasses(ar, holder) && holder.link.GetLink()) (void)holder.link->GetPosition();
    });
  });
}
