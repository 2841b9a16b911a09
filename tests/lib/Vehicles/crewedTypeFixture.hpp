#pragma once
// Crewed vehicle types as the tests build them: the keys of crewedKeys.hpp,
// a memory level with the named points the model pass reads, and a type
// made straight from a class.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lib/Entities/entityAIType.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/Vehicles/turretFunctors.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Objects/boxModels.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/Vehicles/crewedKeys.hpp"

namespace crewtest {

// The crewman classes and a tank "Fixture" with the turrets T0 (the
// primary gunner) and T1, neither commanding (for UseCrew).
inline const char *const TwoTurretTankConfig = R"(
class NewTurret { TURRET_KEYS; };
class CfgVehicles {
  CREWMAN_CLASSES;
  class Vehicle { scope = 2; simulation = "tank"; VEHICLE_KEYS; };
  class Fixture : Vehicle {
    class Turrets {
      class T0 : NewTurret { primaryGunner = 1; commanding = 0; };
      class T1 : NewTurret { primaryGunner = 0; commanding = 0; };
    };
  };
};
)";

// Memory points by index: 0 "gun muzzle" (0, 2, 3), 1 "gun breech"
// (0, 2, 1), 2 and 3 "pos driver" (2, 0, 0) and (-2, 0, 0), 4 "pos driver
// dir" (-2.5, 0, 0), 5 "pos cargo a" (1, 0, -2), 6 "pos cargo b" (-1, 0, -2),
// 7 "dir a" (1.5, 0, -2), 8 "pos gunner" (0, 1, 0), 9 and 10 "pos gunner
// dir" (0.5, 1, 0) and (0.4, 1, 0), 11 "gunner view" (0, 1.5, 0); "pos
// cargo" is point 5 and "pos codriver" point 6; 12 "slope high" (0, 3, 3)
// and 13 "slope low" (0, 2, 2).
inline p3dwriter::Level CrewMemoryLevel() {
  p3dwriter::Level memory;
  memory.points = {{0, 2, 3},  {0, 2, 1},  {2, 0, 0},   {-2, 0, 0}, {-2.5f, 0, 0}, {1, 0, -2},
                   {-1, 0, -2}, {1.5f, 0, -2}, {0, 1, 0}, {0.5f, 1, 0}, {0.4f, 1, 0}, {0, 1.5f, 0},
                   {0, 3, 3},  {0, 2, 2}};
  memory.resolution = 1e15f;
  const auto only = [](std::initializer_list<int> indices) {
    std::vector<uint8_t> weights(14, 0);
    for (int i : indices) weights[size_t(i)] = 1;
    return weights;
  };
  using p3dwriter::Selection;
  memory.tags = {Selection("gun muzzle", only({0}), {}),     Selection("gun breech", only({1}), {}),
                 Selection("pos driver", only({2, 3}), {}),  Selection("pos driver dir", only({4}), {}),
                 Selection("pos cargo a", only({5}), {}),    Selection("pos cargo b", only({6}), {}),
                 Selection("dir a", only({7}), {}),          Selection("pos gunner", only({8}), {}),
                 Selection("pos gunner dir", only({9, 10}), {}), Selection("gunner view", only({11}), {}),
                 Selection("pos cargo", only({5}), {}),      Selection("pos codriver", only({6}), {}),
                 Selection("slope high", only({12}), {}),    Selection("slope low", only({13}), {})};
  return memory;
}

// A visual box, a geometry box that keeps the model where it is (no
// centring) and, when asked for, the memory level.
inline Ref<LODShapeWithShadow> CrewModel(bool withMemory = true) {
  p3dwriter::Level geometry = boxmodels::Box(2, 1e13f);
  geometry.tags.push_back(p3dwriter::Property("autocenter", "0"));
  std::vector<p3dwriter::Level> levels = {boxmodels::Box(2, 1, false), geometry};
  if (withMemory) levels.push_back(CrewMemoryLevel());
  return boxmodels::LoadModel(levels);
}

// A crewed type whose typical cargo the tests set.
class OpenTransportType : public TransportType {
public:
  using TransportType::TransportType;
  void AddTypicalCargo(EntityAIType *type) { _typicalCargo.Add(Ref<EntityAIType>(type)); }
};

class CrewedTypeTest : public typetest::TypeConfigTest {
protected:
  // The game's world and clock go back as they were before UseWorld, then
  // the types and the configuration go.
  void TearDown() override {
    if (_usesWorld) GWorld = _previousWorld;
    if (_setsTime) Glob().time = _previousTime;
    _usesWorld = _setsTime = false;
    ClearTypesAndConfig();
  }
  // The world is the game's until the test ends; with a time, so is the
  // clock's reading.
  void UseWorld(World &world) {
    _previousWorld = GWorld;
    GWorld = &world;
    _usesWorld = true;
  }
  void UseWorld(World &world, int32_t time) {
    UseWorld(world);
    _previousTime = Glob().time;
    Glob().time = time;
    _setsTime = true;
  }
  void UseCrew(const std::string &source) { Use(WithCrewKeys(source)); }
  // The type of a class of CfgVehicles, loaded; on the model when one is
  // given, every level of it initialised.
  Ref<OpenTransportType> Make(const char *name, LODShapeWithShadow *model = nullptr) {
    Ref<OpenTransportType> type = typetest::LoadType<OpenTransportType>(name);
    if (model) {
      type->SetShape(model);
      for (int level = 0; level < model->NLevels(); ++level) type->InitShapeLevel(level);
    }
    return type;
  }
  // Lines holding the text.
  int Lines(const std::string &text) const {
    int n = 0;
    for (const std::string &line : lines.lines) n += line.find(text) != std::string::npos;
    return n;
  }
  banktest::DummyEngineScope scope;
  modelcache::ModelCacheScope cache;
  banktest::FrameLines lines;

private:
  World *_previousWorld = nullptr;
  int32_t _previousTime = 0;
  bool _usesWorld = false, _setsTime = false;
};

// A level with one proxy per (name, number), placed 4 m apart along x and
// turned a little each.
inline Ref<Shape> CrewProxyLevel(const std::vector<std::pair<const char *, int>> &proxies) {
  Ref<Shape> level = new Shape;
  EXPECT_TRUE(level->Resize(3));
  level->TexCoord(0).Init(0, 0, 1, 1);
  const Vector3P points[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
  for (int i = 0; i < 3; ++i) {
    level->SetPos(i) = points[i];
    level->SetNormal(i, Vector3P(0, 1, 0));
    level->TexCoord(0).SetUV(i, 0, 0);
  }
  level->AddFaceOnly(Poly{0, 1, 2});
  level->SetSingleSection(SectionProperties());
  for (size_t i = 0; i < proxies.size(); ++i) {
    Ref<ProxyObject> proxy = new ProxyObject;
    proxy->name = RString(proxies[i].first);
    proxy->id = proxies[i].second;
    proxy->index = int(i);
    Matrix4P transform;
    transform.SetRotationY(0.5f * float(i));
    transform.SetPosition(Vector3P(float(4 * i), 2, 0));
    proxy->transform = transform;
    proxy->invTransform = transform.InverseGeneral();
    level->AddProxy(proxy);
  }
  level->RecalculateFaceFlags();
  level->CalculateMinMax();
  return level;
}

// Lets every person of the vehicle's seats go: driver, commander, cargo and
// the turrets' gunners, so that a test's persons and vehicles can be freed.
inline void EmptySeats(Transport &vehicle) {
  vehicle.SetDriver(nullptr);
  vehicle.SetEffCommander(nullptr);
  for (int i = 0; i < vehicle.GetMaxCargo(); ++i) vehicle.SetCargoMan(i, nullptr);
  CleanUpGunner cleanUp;
  vehicle.ForEachTurret(cleanUp);
}

} // namespace crewtest
