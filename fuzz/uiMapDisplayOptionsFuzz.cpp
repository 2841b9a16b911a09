// A map display's shown options and its "MainMap" objects class loaded
// from an archive of any content. A load that fails leaves every option as
// it was before; the options are then saved again.
#include <cstdint>
#include <cstdlib>

#include "El/ParamArchive/paramArchive.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Ui/uiDisplays.hpp"

namespace {

struct MapDisplayFuzzObjects : SerializeClass {
  DisplayMap *display = nullptr;
  LSError Serialize(ParamArchive &ar) override { return display->SerializeObjects(ar); }
};

void RunMapDisplayOptionsFuzz(ParamArchiveLoad &ar) {
  Ref<DisplayMap> display = new DisplayMap;
  const bool map = display->IsMapShown(), watch = display->IsWatchShown();
  const bool compass = display->IsCompassShown(), gps = display->IsGPSShown();
  if (display->SerializeOptions(ar) != LSOK &&
      (display->IsMapShown() != map || display->IsWatchShown() != watch || display->IsCompassShown() != compass ||
       display->IsGPSShown() != gps))
    std::abort();
  MapDisplayFuzzObjects objects;
  objects.display = display;
  (void)ar.SerializeObject("MainMap", objects, 1);
  ParamArchiveSave save(2);
  (void)display->SerializeOptions(save);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzLoadArchiveAtTime(100000, data, size, RunMapDisplayOptionsFuzz);
}
