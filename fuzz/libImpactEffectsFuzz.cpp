// Hits of arbitrary ammunition: the input's first 24 bytes give six raw
// floats (the hit position, the shot's velocity x, the damage factor and the
// explosion factor, any of them may be not finite), the rest is the body of
// an ammunition class ("hit", "indirectHit", "indirectHitRange",
// "explosive", sound lists, "HitEffects", ...). The hit then lands on a
// small flat landscape with static objects and crewed entities, directly on
// one of them or on the ground.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Shots/shot.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/quietFrame.hpp"
#include "tests/lib/Landscape/landscapeFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"

namespace {

class ImpactFuzzEntity : public EntityAIFull {
public:
  explicit ImpactFuzzEntity(float halfSize)
      : EntityAIFull(objlisttest::Cube("fuzzTarget", halfSize).GetRef(), nullptr, CreateObjectId{}) {
    _type = TypeVehicle;
    SetDestructType(DestructDefault);
  }
  float GetMass() const override { return 50.0f; }
  float GetInvMass() const override { return 1.0f / 50.0f; }
};

float RawFloat(const uint8_t *data) {
  float f;
  std::memcpy(&f, data, sizeof f);
  return f;
}

void RunImpactFuzzHit(objlisttest::SquareListScope<> &scope, ParamFile &file, const std::string &text,
                      const uint8_t *data);

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  constexpr size_t Head = 24;
  if (size < Head) return 0;
  static QuietFrame quiet;
  objlisttest::SquareListScope<> scope(8);
  LandscapeTestAccess::SetSeaLevel(*scope.land, -100);
  SceneDouble scene;
  scene.camera = Vector3P(120, 2, 120);
  GScene = &scene;
  GRandGen = RandomGenerator(0, 7);

  const std::string text = "class Shell {" + std::string(reinterpret_cast<const char *>(data + Head), size - Head) +
                           "\n};\n";
  ParamFile file;
  RunImpactFuzzHit(scope, file, text, data);
  scope.world.EffectEntities().Clear();
  scope.world.Vehicles().Clear();
  GScene = nullptr;
  // The released types wait in the bank's cache; they go before the file
  // their class lives in.
  VehicleTypes().Clear();
  return 0;
}

namespace {

void RunImpactFuzzHit(objlisttest::SquareListScope<> &scope, ParamFile &file, const std::string &text,
                      const uint8_t *data) {
  Ref<AmmoType> ammo;
  if (file.ParseText(text.c_str(), text.size(), "ammo.cpp") == LSOK) {
    ParamEntryPtr cls = file.FindEntry("Shell");
    if (cls && cls->IsClass()) {
      ammo = new AmmoType(cls);
      ammo->Load(cls, "");
    }
  }

  std::vector<Ref<Object>> objects;
  for (int i = 0; i < 6; ++i) {
    Ref<Object> object;
    if (i % 2) object = new ImpactFuzzEntity(0.5f + i);
    else object = new objlisttest::TestObject(objlisttest::Cube("fuzzStatic", 1.0f + i).GetRef(),
                                             ObjectId::Static(2, 2, i + 1));
    object->SetPosition(Vector3P(100.0f + 4 * i, 1.0f, 100.0f + 3 * i));
    int x, z;
    scope.land->PositionToSquare(object->GetPosition().X(), object->GetPosition().Z(), x, z);
    scope.land->AddObjectToSquare(object.GetRef(), x, z);
    objects.push_back(object);
  }

  const Vector3P pos(RawFloat(data), RawFloat(data + 4), RawFloat(data + 8));
  const Vector3P velocity(RawFloat(data + 12), -10, 0);
  const float factor = RawFloat(data + 16), effectsFactor = RawFloat(data + 20);
  Ref<ShotShell> shell = new ShotShell(nullptr, ammo.GetRef(), true);
  shell->SetSpeed(velocity);
  const HitInfo info(ammo.GetRef(), pos, Vector3P(0, 1, 0), velocity, VZero);
  Object *direct = objects[data[0] % objects.size()].GetRef();
  const bool withDirect = data[1] & 1;
  scope.land->ExplosionDamage(nullptr, data[2] & 1 ? shell.GetRef() : nullptr, withDirect ? direct : nullptr, info,
                              withDirect ? direct : nullptr, int(int8_t(data[3])) % 4, factor, effectsFactor);
  scope.world.EffectEntities().Clear();
  scope.world.Vehicles().Clear();
}

} // namespace
