// Saved state of a missile: the first byte picks the archive form (text, or
// binary where NaN and infinities survive), the ammunition (guided, manual
// or unpowered), whether the gunner has set a point and the step length;
// the rest is the archive with any keys and values ("Target" references,
// "thrust", "engine" and "lock" names, "effects" with its particle sources
// and sounds, and the shot's and entity's keys among them). The missile is
// loaded in both passes and stepped 100 times near a target that takes
// locks, over flat ground and beside a wall.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Math/random.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "El/SimpleExpression/simpleExpression.hpp"
#include "fuzz/fuzzEngineConfig.hpp"
#include "fuzz/saveFuzzWorld.hpp"
#include "lib/Engine/dataNameHooks.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landRayQueries.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/objectCollision.hpp"
#include "lib/Shots/shot.hpp"
#include "lib/Smokes/particleSourceTypes.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

namespace {

// The effect type of the exhaust: one light.
constexpr const char *MissileSaveEffectsText = R"(
class CfgLights { class Glow { color[] = {"intensity", 1, 1}; ambient[] = {0, 0, 0}; brightness = "interval"; }; };
class MissileFuzzFx { class L { simulation = "light"; type = "Glow"; intensity = 1; interval = 1; lifeTime = 1; position[] = {0, 0, 0}; }; };
)";

constexpr const char *MissileSaveAmmoText =
    "class Guided { simulation = \"shotMissile\"; timeToLive = 20; initTime = 0.1; thrustTime = 2; thrust = 300; "
    "maneuvrability = 3; trackOversteer = 1; trackLead = 1; maxControlRange = 3000; maxSpeed = 300; "
    "sideAirFriction = 1; effectsMissile = \"MissileFuzzFx\"; };\n"
    "class Manual { simulation = \"shotMissile\"; timeToLive = 20; thrustTime = 2; thrust = 300; "
    "maneuvrability = 2; trackOversteer = 1; maxControlRange = 200; manualControl = 1; maxSpeed = 100; "
    "sideAirFriction = 0.5; effectsMissile = \"MissileFuzzFx\"; };\n"
    "class Unpowered { simulation = \"shotRocket\"; timeToLive = 20; thrustTime = 0; maneuvrability = 1; "
    "trackOversteer = 1; maxControlRange = 3000; sideAirFriction = 2; };\n";

// The target: it takes locks and moves aside.
class MissileSaveTarget : public Entity {
public:
  using Entity::Entity;
  bool LockPossible(const AmmoType *) const override { return true; }
  void AimingPosition(Vector3P &out, const WeaponType *) const override { out = GetPosition(); }
};

class MissileSaveMissile : public Missile {
public:
  using Missile::Missile;
  float GetMass() const override { return 10.0f; }
  float GetInvMass() const override { return 0.1f; }
};

// Every saved identity names the target.
class MissileSaveWorld : public World {
public:
  SoftLink<Object> FindObject(const ObjectId &) override { return SoftLink<Object>(target); }
  Object *target = nullptr;
};

// Flat ground at y 0 and a wall across z at 60.
class MissileSaveRays : public LandRayQueries {
public:
  float IntersectWithGroundOrSea(const Landscape &, Vector3P *hit, const Vector3P &from, const Vector3P &direction,
                                 float, float maximum) const override {
    float t = 1.1f * maximum;
    if (direction.Y() < 0) t = std::min(t, from.Y() / -direction.Y());
    if (hit) *hit = from + direction * t;
    return t;
  }
  void ObjectCollision(Landscape &, CollisionBuffer &result, const Object *, const Object *, const Vector3P &from,
                       const Vector3P &to, float, int32_t, int32_t) const override {
    if (!(from.Z() < 60 && to.Z() >= 60)) return;
    const float f = (60 - from.Z()) / (to.Z() - from.Z());
    CollisionInfo &info = result.Append();
    info.pos = from + (to - from) * f;
    info.under = f;
    info.normal = Vector3P(0, 0, -3);
    info.object = wall;
    info.component = 1;
  }
  Ref<Object> wall;
};

// Every list an entity made by a hit may sit in.
void ClearMissileSaveLists(World &world) {
  world.FastVehicles().Clear();
  world.Vehicles().Clear();
  world.Animals().Clear();
  world.SlowVehicles().Clear();
  world.VerySlowVehicles().Clear();
  world.Cloudlets().Clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  static QuietFrame quiet;
  AppFrameFunctions *previousFrame = GFrameFunctions;
  GFrameFunctions = &quiet;
  SetDataNameFunctions(&GFuzzRefuseFiles);
  if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
  RegisterSimpleExpressions();
  World *previousWorld = GWorld;
  {
    banktest::DummyEngineScope engineScope;
    // The ammunition lives in the global configuration, which goes last:
    // the types made from it (and cached by the bank) go before it.
    const std::string config = worldtest::WorldConfigText({{"DefaultWorld", {}}}, "water") +
                               MissileSaveEffectsText + MissileSaveAmmoText;
    Pars().Clear();
    if (Pars().ParseText(config.c_str(), config.size(), "config.cpp") == LSOK) {
      {
        MissileSaveWorld world;
        GWorld = &world;
        Glob().time = 0;
        GRandGen = RandomGenerator(0, 5);
        SceneDouble scene;
        GScene = &scene;
        {
          Landscape land(GEngine, &world, true);
          [[maybe_unused]] bool sized = land.SetDimensions(8, 8, 8, 8, Landscape::DefaultLandGrid);
          auto owned = std::make_unique<MissileSaveRays>();
          owned->wall = new Object(nullptr, CreateObjectId{});
          land.SetRayQueries(std::move(owned));
          GLandscape = &land;
          const char *names[] = {"Guided", "Manual", "Unpowered", "Guided"};
          ParamEntryPtr cls = Pars().FindEntry(names[(data[0] >> 1) & 3]);
          Ref<AmmoType> type = new AmmoType(cls);
          type->Load(cls, "");
          Ref<savefuzz::FuzzEntityType> targetType = new savefuzz::FuzzEntityType();
          Ref<MissileSaveTarget> target = new MissileSaveTarget(nullptr, targetType, CreateObjectId{});
          target->SetPosition(Vector3P(20, 30, 150));
          target->SetSpeed(Vector3P(-5, 0, 0));
          world.target = target;
          Ref<MissileSaveTarget> gunner = new MissileSaveTarget(nullptr, targetType, CreateObjectId{});
          gunner->SetPosition(Vector3P(0, 30, -5));
          Ref<MissileSaveMissile> missile = new MissileSaveMissile(gunner, type, target);
          missile->SetPosition(Vector3P(0, 30, 0));
          missile->SetSpeed(Vector3P(0, 0, 80));
          std::vector<uint8_t> bytes(data + 1, data + size);
          QIStrStream in(reinterpret_cast<const char *>(bytes.data()), static_cast<uint32_t>(bytes.size()));
          ParamArchiveLoad ar(in, nullptr, data[0] & 1);
          if (ar.IsLoaded()) {
            bool loaded = true;
            for (int pass = 1; pass <= 2 && loaded; ++pass) {
              ar.SetPass(pass);
              loaded = missile->Serialize(ar) == LSOK;
            }
            if (data[0] & 8) missile->SetControlPos(Vector3P(10, 30, 1500));
            const float steps[4] = {0.02f, 0.1f, 0.5f, 0.0f};
            const float step = steps[(data[0] >> 4) & 3];
            for (int i = 0; i < 100 && !missile->IsDeleted(); ++i) missile->Simulate(step, i % 3);
          }
          missile->CleanUp();
          missile = nullptr;
          world.target = nullptr;
          target = nullptr;
          gunner = nullptr;
          type = nullptr;
          ClearMissileSaveLists(world);
          GLandscape = nullptr;
        }
        ClearMissileSaveLists(world);
        GScene = nullptr;
        GWorld = previousWorld;
      }
      VehicleTypes().Clear();
      EffectsSourceTypes().Clear();
      ParticleSourceTypes().Clear();
    }
    Pars().Clear();
  }
  GWorld = previousWorld;
  GFrameFunctions = previousFrame;
  return 0;
}
