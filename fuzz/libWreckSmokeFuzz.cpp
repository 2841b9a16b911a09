// Wreck smoke sources from saved games: saved states of the free-standing
// source and of the one on a vehicle whose keys hold any text a number or
// a time may be written as (NaN, infinities, negative times) or go
// missing, loaded in both passes and stepped 200 times with any step
// lengths and precisions, exploding or not. A loaded source keeps no light
// past the flash's end.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/appFrame.hpp"
#include "fuzz/fuzzBytes.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/destructionEntities.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

namespace {

// Explosion inherits Smoke's keys and sets only interval and sourceSize itself, so a key added to
// Smoke reaches both.
const char *const WreckFuzzConfig = R"(
class CfgAmmo { class FuelExplosion { simulation = "shotShell"; hit = 100; indirectHit = 40; indirectHitRange = 8; }; };
class CfgCloudlets {
  class Smoke { interval = 0.3; cloudletShape = ""; cloudletDuration = 2; cloudletAnimPeriod = 1; cloudletSize = 1;
    cloudletAlpha = 1; cloudletGrowUp = 1; cloudletFadeIn = 0; cloudletFadeOut = 1; cloudletAccY = 0;
    cloudletMinYSpeed = -10; cloudletMaxYSpeed = 10; cloudletColor[] = {1, 1, 1, 1}; initT = 0; deltaT = 0;
    initYSpeed = 1; density = 1; size = 0.5; timeToLive = 1; in = 1; out = 1; };
  class Explosion : Smoke { interval = 0.02; sourceSize = 0.2; };
};
)";

class WreckFuzzType : public EntityAIType {
public:
  WreckFuzzType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
};

class WreckFuzzVehicle : public EntityAI {
public:
  WreckFuzzVehicle(LODShapeWithShadow *model, EntityAIType *type)
      : EntityAI(model, type, CreateObjectId{1, ObjectId::Vehicle(1)}) {}
  // Lets the input choose the vehicle's explosion strength; the initial 200 is replaced before any
  // source is made.
  float GetSecondaryExplosion() const override { return strength; }
  float strength = 200;
};

// The world finds the vehicle by its object id.
class WreckFuzzWorld : public World {
public:
  // Answers for the vehicle, which is not added to the world here, by comparing ids; other ids
  // take the usual search.
  SoftLink<Object> FindObject(const ObjectId &id) override {
    if (vehicle && vehicle->GetObjectIdRaw() == id) return SoftLink<Object>(vehicle);
    return World::FindObject(id);
  }
  // Not owned: the Ref in LLVMFuzzerTestOneInput keeps the vehicle alive while sources are loaded
  // and stepped.
  Object *vehicle = nullptr;
};
using WreckFuzzInput = FuzzBytes;

void StepSmoke(SmokeSourceVehicle &smoke, WreckFuzzInput &in) {
  for (int step = 0; step < 200 && !smoke.IsDeleted(); ++step) {
    // Steps run from 0 to 1.75 in quarters: byte 13 gives 13 % 8 = 5, so 1.25. Zero-length steps
    // are meant to occur.
    smoke.Simulate(float(in.Byte() % 8) * 0.25f, SimulationImportance(in.Byte() % 4));
    // Written as a negated "less than" so that a NaN light time aborts too; ">=" would let it
    // through.
    if (smoke.GetLight() && !(smoke.GetLightTime() < SmokeSourceVehicle::LightDuration)) std::abort();
  }
}

// Saves the original as text, alters the values, and loads the result into a fresh source from
// make, which must be of the same kind as the original.
template <class Make> void LoadAndStep(SmokeSourceVehicle &original, WreckFuzzInput &in, Make make) {
  std::string text;
  if (!FuzzSaveText(static_cast<Entity &>(original), text)) return;
  text = FuzzRewriteSavedValues(text, in);
  // Runs after the general rewrite, so that cannot overwrite what is put here. Each key takes one
  // byte whether or not it is hit; bytes 0, 7, 14 and so on hit it.
  for (const char *key : {"_exploded", "_explosionTime", "_lightTime", "outTime"})
    if (in.Byte() % 7 == 0) text = FuzzReplaceSavedValues(text, key, "");
  QIStrStream stream(text.data(), static_cast<uint32_t>(text.size()));
  ParamArchiveLoad load(stream);
  Ref<SmokeSourceVehicle> loaded = make();
  Entity &entity = *loaded;
  // A refused load is a valid outcome, not a failure.
  if (!load.IsLoaded() || !FuzzLoadBothPasses(load, entity)) return;
  // Checked before the first step and even without a light, a case StepSmoke does not test.
  if (!std::isfinite(loaded->GetLightTime())) std::abort();
  StepSmoke(*loaded, in);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  SetDataNameFunctions(&GFuzzRefuseFiles);
  QuietFrame frame;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &frame;
  // Parsed once per process and kept, so unlike the input's objects the configuration is not
  // cleared at the end.
  static const bool parsed = [] {
    const std::string text = WreckFuzzConfig;
    if (Pars().ParseText(text.c_str(), text.size(), "config.cpp") != LSOK) return false;
    VehicleTypes().Init();
    return true;
  }();
  // The text is fixed, so a failure here is never the input's doing.
  if (!parsed) std::abort();
  World *previousWorld = GWorld;
  AbstractScene *previousScene = GScene;
  SceneDouble scene;
  scene.camera = Vector3P(0, 0, 0);
  GScene = &scene;
  const int32_t previousTime = Glob().time;
  Glob().time = 400000;
  {
    WreckFuzzWorld world;
    GWorld = &world;
    Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
    Ref<WreckFuzzType> type = new WreckFuzzType();
    Ref<WreckFuzzVehicle> vehicle = new WreckFuzzVehicle(model, type);
    world.vehicle = vehicle.GetRef();
    WreckFuzzInput in(data, size);
    // The order of reads from here on is the input's format: an extra read shifts the meaning of
    // every later byte.
    vehicle->strength = in.EdgeFloat();
    const ParamEntryPtr cls = Pars() >> "CfgCloudlets" >> "Smoke";
    const float strength = in.EdgeFloat();
    const bool onVehicle = in.Byte() & 1;
    Ref<SmokeSourceVehicle> original;
    if (onVehicle)
      original = new SmokeSourceOnVehicle(cls, 1, strength, nullptr, vehicle, Vector3P(1, 2, 0));
    else
      original = new SmokeSourceVehicle(cls, 1, strength, nullptr);
    if (in.Byte() & 1) original->StartAt(IExplosion::TimeEarliest);
    // Ages the source by 0 to 7 steps before saving: byte 14 gives 6 steps, 1.5 in all.
    for (int step = in.Byte() % 8; step > 0; --step) original->Simulate(0.25f, 1);
    // Strength 1 and a zero position differ from the original's arguments, so the original's
    // values can reach the loaded source only through the saved text.
    LoadAndStep(*original, in, [&]() -> Ref<SmokeSourceVehicle> {
      if (onVehicle) return new SmokeSourceOnVehicle(cls, 1, 1, nullptr, vehicle, Vector3P(0, 0, 0));
      return new SmokeSourceVehicle(cls, 1, 1, nullptr);
    });
    // The source is released while its world is still GWorld and the vehicle still exists.
    original = nullptr;
    world.Clear();
    GWorld = previousWorld;
  }
  // The fuel explosion's type goes back to the bank's cache when the
  // explosion lets it go; free it with the input.
  VehicleTypes().FreeAll();
  // The clock is global, and scene and frame are locals, so all three globals must be restored
  // before returning.
  Glob().time = previousTime;
  GScene = previousScene;
  GFrameFunctions = previousFrame;
  return 0;
}
