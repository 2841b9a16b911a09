// Saved state of an armed AI entity: archive text with any keys, values and
// "items" counts (user actions, event handlers, variables, object textures,
// the supply store, fire and tracking state), loaded in both passes into an
// entity of a fixed type with two hidden selections and a supply store,
// then saved again in a full and a reduced archive and reset.
#include <cstdint>
#include <memory>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"

namespace {

// A type with two hidden selections that gives supplies.
class AISaveFuzzType : public EntityAIType {
public:
  AISaveFuzzType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
    _name = "FuzzDepot";
    _maxSpeed = 36;
    _side = 1;
    _forceSupply = true;
    for (int i = 0; i < 2; ++i) {
      _hiddenSelections.push_back(std::make_unique<AnimationSection>());
      _hiddenSelectionsTextures.Add(GlobLoadTexture(i == 0 ? "data\\one.paa" : ""));
    }
  }
  bool IsAbstract() const override { return false; }
};

void AISaveFuzzRun(ParamArchiveLoad &ar) {
  World world;
  World *previousWorld = GWorld;
  GWorld = &world;
  world.SensorsMap().Resize(4);
  {
    Ref<AISaveFuzzType> type = new AISaveFuzzType();
    Ref<EntityAIFull> entity = new EntityAIFull(nullptr, type, CreateObjectId{});
    for (int pass = 1; pass <= 2; ++pass) {
      ar.SetPass(pass);
      if (entity->Serialize(ar) != LSOK) break;
    }
    for (int32_t version : {1, 0x10000}) {
      ParamArchiveSave save(version);
      (void)entity->Serialize(save);
    }
    entity->ResetStatus();
    entity->CleanUp();
  }
  GWorld = previousWorld;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  return FuzzWithEngine(200000, [&] { FuzzLoadArchive(data, size, AISaveFuzzRun); });
}
