// An array of links to entities ("links": "items" and "Item%d" classes with
// object ids) loaded from mutated archive text in both passes, in a world
// whose objects with ids 1 to 3 are plain objects: they are not entities,
// so every loaded link must be null.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Entities/entityAI.hpp"
#include "tests/lib/World/objectFindingWorld.hpp"

namespace {

using EntityLinksFuzzWorld = worldtest::ObjectFindingWorld<>;

struct EntityLinksFuzzHolder : SerializeClass {
  AutoArray<SoftLink<EntityAI>> links;
  LSError Serialize(ParamArchive &ar) override { return ar.SerializeRefs("links", links, 1); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzLoadArchiveAtTime(0, data, size, [&](ParamArchiveLoad &ar) {
    WithFuzzWorld<EntityLinksFuzzWorld>([&](EntityLinksFuzzWorld &world) {
      Ref<Object> placed[3];
      for (int i = 0; i < 3; ++i) {
        placed[i] = new Object(nullptr, CreateObjectId{-1, ObjectId()});
        placed[i]->SetVehicleId(i);
        world.objects.push_back(placed[i].GetRef());
      }
      EntityLinksFuzzHolder holder;
      if (!FuzzLoadBothPasses(ar, holder)) return;
      for (const SoftLink<EntityAI> &link : holder.links)
        if (link.GetLink()) __builtin_trap();
    });
  });
}
