// The landscape's save-game state: arbitrary archive text (with
// "lastObjectID", "Objects", "items", "Item%d" and the weather's members)
// loaded through passes 1 and 2 into a small world of a few static objects.
#include <cstdint>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/object.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

// A static object that asks to be saved, so both directions have items.
class LandscapeSaveObject : public Object {
public:
  explicit LandscapeSaveObject(const ObjectId &id) : Object(nullptr, CreateObjectId{1, id}) {}
  bool MustBeSaved() const override { return true; }
};

struct LandscapeSaveWorld {
  LandscapeSaveWorld() {
    GEngine = new EngineDummy();
    world = new World();
    GWorld = world;
    land = new Landscape(GEngine, world, true);
    GLandscape = land;
    (void)land->SetDimensions(8, 8, 8, 8, Landscape::DefaultLandGrid);
    for (int i = 0; i < 4; ++i) {
      const int x = i, z = 7 - i;
      Ref<Object> object = new LandscapeSaveObject(ObjectId::Static(x, z, i));
      object->SetPosition(Vector3P((float(x) + 0.5f) * 50, 0, (float(z) + 0.5f) * 50));
      land->AddObjectToSquare(object, x, z);
    }
  }
  World *world;
  Landscape *land;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  static LandscapeSaveWorld *world = new LandscapeSaveWorld();
  {
    QIStrStream in(reinterpret_cast<const char *>(data), static_cast<uint32_t>(size));
    ParamArchiveLoad load(in);
    if (load.IsLoaded() && world->land->Serialize(load) == LSOK) {
      load.SetPass(2);
      (void)world->land->Serialize(load);
    }
    // And back out: what was loaded saves again.
    ParamArchiveSave save(1);
    (void)world->land->Serialize(save);
  }
  GFrameFunctions = previousFrame;
  return 0;
}
