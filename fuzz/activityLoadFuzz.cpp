// Loads activities, references to activities and action contexts from
// mutated archives, text when the first byte is even and binary otherwise:
// an activity by its type name (then its own members), an event's reference
// in both passes, and a context by its kind with its events; what loaded
// saves again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "El/ParamArchive/activityTypes.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Platform/debugOutput.hpp"
#include "lib/Soldiers/actionContext.hpp"
#include "lib/Soldiers/activities.hpp"

namespace {

void ActivityLoadQuiet(const char *) {}

struct Root : SerializeClass {
  Ref<Activity> activity;
  ActivityEvent event;
  Ref<ActionContextBase> context;
  LSError Serialize(ParamArchive &ar) override {
    ParamArchive sub;
    if (ar.OpenSubclass("act", sub)) {
      if (ar.IsLoading() && ar.GetPass() == 1) activity = LoadActivity(sub);
      if (activity) static_cast<void>(activity->Serialize(sub));
      ar.CloseSubclass(sub);
    }
    static_cast<void>(ar.Serialize("ctx", context, 1));
    return event.Serialize(ar);
  }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Platform::SetDebugOutputCapture(ActivityLoadQuiet);
  if (GActivityTypes.Size() == 0) {
    RegisterActivityType(&ActivityTypeGetIn());
    RegisterActivityType(&ActivityTypeUIAction());
    RegisterActivityType(&ActivityTypeGear());
  }
  if (size == 0) return 0;
  const bool binary = data[0] & 1;
  std::vector<uint8_t> bytes(data + 1, data + size);
  QIStrStream in(bytes.data(), static_cast<uint32_t>(bytes.size()));
  ParamArchiveLoad ar(in, nullptr, binary);
  if (!ar.IsLoaded()) return 0;
  Root root;
  static_cast<void>(root.Serialize(ar));
  ar.SetPass(2);
  static_cast<void>(root.Serialize(ar));
  // A loaded activity stands in for the referenced one when saving.
  root.event._activity = root.activity.GetRef();
  ParamArchiveSave out(ar.GetArVersion());
  static_cast<void>(root.Serialize(out));
  QOStrStream stream;
  static_cast<void>(out.SaveStream(stream, binary));
  return 0;
}
