// The man type: configuration text holding one class "FuzzMan" of
// CfgVehicles (simulation "soldier"; any "SoundBreath", "HitDamage",
// "identityTypes", "respawnWeapons" and "respawnMagazines"), loaded through
// the type factory; then the breath pick of every row from -1 to the row
// count + 1 at the levels -1, 0, 0.5, 1, 2, NaN and 1e38. Then the type's
// model set-up on a fixed model (levels of resolution 1, 1000 and 1105 and
// a memory level with the man's points): InitShape, every level bound and
// unbound, DeinitShape; the selection, memory point, "boneHead", "moves"
// and "triggerAnim" keys may be of any kind.
#include <cstdint>
#include <iterator>
#include <limits>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Engine/engDummy.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Soldiers/manType.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Objects/boxModels.hpp"

namespace {

// Boxes of resolution 1, 1000 and 1105 with the selections "personality"
// and "headhide", and a memory level of one point per man's point.
Ref<LODShapeWithShadow> FuzzManModel() {
  std::vector<p3dwriter::Level> levels;
  for (float resolution : {1.0f, 1000.0f, 1105.0f}) {
    p3dwriter::Level level = boxmodels::Box(1, resolution, false);
    std::vector<uint8_t> faces(12, 0);
    faces[0] = 1;
    level.tags = {p3dwriter::Selection("personality", std::vector<uint8_t>(8, 1), faces),
                  p3dwriter::Selection("headhide", std::vector<uint8_t>(8, 1), faces)};
    levels.push_back(level);
  }
  p3dwriter::Level memory;
  memory.resolution = 1e15f;
  const char *names[] = {"pilot", "lstep", "rstep", "aim", "camera", "aimaxis", "leanaxis", "headaxis", "grenade", "damage"};
  for (size_t i = 0; i < std::size(names); ++i) {
    memory.points.push_back({float(i), 0, 0});
    std::vector<uint8_t> bytes(std::size(names), 0);
    bytes[i] = 1;
    memory.tags.push_back(p3dwriter::Selection(names[i], bytes, {}));
  }
  levels.push_back(memory);
  return boxmodels::LoadModel(levels);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static EngineDummy engine;
  if (!GEngine) GEngine = &engine;
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  if (Pars().ParseText(reinterpret_cast<const char *>(data), size, "config.cpp") == LSOK) {
    VehicleTypes().Init();
    Ref<EntityType> type = VehicleTypes().New("FuzzMan");
    if (const auto *man = dynamic_cast<const ManType *>(type.GetRef())) {
      const float levels[] = {-1.0f, 0.0f, 0.5f, 1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN(), 1e38f};
      for (int row = -1; row <= man->GetBreathSounds().Size() + 1; ++row)
        for (float level : levels) {
          (void)man->GetBreathSound(row, level);
          (void)man->GetBreathSound(row, level, 0.5f);
        }
      // A type of its own for the model, as the type machinery binds one.
      Ref<ManType> own = new ManType(man->GetParamEntry());
      own->Load(man->GetParamEntry(), "");
      // One model for every run, kept for the program's life: each run
      // binds and releases all it takes of it, so the runs stay
      // independent.
      static LODShapeWithShadow *const model = [] {
        Ref<LODShapeWithShadow> made = FuzzManModel();
        made->AddRef();
        return made.GetRef();
      }();
      own->SetShape(model);
      for (int level = 0; level < model->NLevels(); ++level) own->InitShapeLevel(level);
      for (int level = 0; level < model->NLevels(); ++level) own->DeinitShapeLevel(level);
      own->DeinitShape();
    }
    type.Free();
    VehicleTypes().Clear();
    MovesTypeManBank().Clear();
    MovesTypeGestureManBank().Clear();
    GAnimationRTBank().Clear();
  }
  Pars().Clear();
  GFrameFunctions = previousFrame;
  return 0;
}
