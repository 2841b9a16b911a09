#pragma once
// The sensor matrix as tests build it: a landscape whose view test counts
// its calls and answers a set value, persons and vehicles on fixture types
// with a set visible size, a world that finds them by identity, and units
// in groups of side centres.
#include <cfloat>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/sensorList.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"

namespace sensortest {

// Counts the view tests and answers `answer`.
class VisLandscape : public Landscape {
public:
  VisLandscape() : Landscape(GEngine, nullptr, true) {}
  float VisibleFromObject(const Object *, const Object *, float, int) override {
    ++calls;
    return answer;
  }
  int calls = 0;
  float answer = 0.5f;
};

// An AI type whose flags and infrared ranges the test sets.
class SensorType : public EntityAITypePlain {
public:
  SensorType() : EntityAITypePlain(ParamEntryPtr()) {}
  void SetFlag(Flag flag, bool on = true) { _flags[flag] = on; }
  void SetIr(float factor, float minimum, float maximum) {
    _irScanToEyeFactor = factor;
    _irScanRangeMin = minimum;
    _irScanRangeMax = maximum;
  }
};

// A person with a name and a visible size.
class TestPerson : public Person {
public:
  TestPerson(EntityAIType *type, int id, std::string name)
      : Person(nullptr, type, CreateObjectId{id, ObjectId::Vehicle(id)}), _name(std::move(name)) {}
  RString GetDebugName() const override { return _name.c_str(); }
  float VisibleSize() const override { return size; }
  float size = 1.0f;

private:
  std::string _name;
};

// A vehicle with a name and a visible size.
class TestVehicle : public EntityAI {
public:
  TestVehicle(EntityAIType *type, int id, std::string name)
      : EntityAI(nullptr, type, CreateObjectId{id, ObjectId::Vehicle(id)}), _name(std::move(name)) {}
  RString GetDebugName() const override { return _name.c_str(); }
  float VisibleSize() const override { return size; }
  float size = 1.0f;

private:
  std::string _name;
};

// The world that finds the test's entities by identity, with a camera
// object the test sets.
class SensorWorld : public entitytest::WorldDouble {
public:
  SoftLink<Object> FindObject(const ObjectId &id) override {
    for (const auto &[objectId, object] : objects)
      if (objectId == id) return SoftLink<Object>(object);
    return SoftLink<Object>();
  }
  // The entities by the identity their references save.
  std::vector<std::pair<ObjectId, Object *>> objects;
};

// The world, the landscape, the view distance and the game time of a test,
// put back at its end; the fixture's entities and units.
class SensorScene {
public:
  SensorScene() : _world(GWorld), _land(GLandscape), _viewDistance(GViewDistance), _time(Glob().time) {
    world = std::make_unique<SensorWorld>();
    GWorld = world.get();
    land = std::make_unique<VisLandscape>();
    GLandscape = land.get();
    GViewDistance = 900.0f;
    Glob().time = 1000000;
    west->SetFriendship(0, 0.0f);
    east->SetFriendship(1, 0.0f);
  }
  ~SensorScene() {
    SensorList::SetTimeLeftHook(nullptr, nullptr);
    world->Sensors().Clear();
    for (Ref<AIBrain> &brain : brains) {
      brain->SetPerson(nullptr);
      brain->SetInVehicle(nullptr);
    }
    for (Ref<EntityAI> &entity : entities) entity->SetBrain(nullptr);
    entities.clear();
    world.reset();
    GWorld = _world;
    land.reset();
    GLandscape = _land;
    GViewDistance = _viewDistance;
    Glob().time = _time;
  }
  SensorScene(const SensorScene &) = delete;
  SensorScene &operator=(const SensorScene &) = delete;

  // A group of the centre.
  AIGroup *Group(AICenter *center) {
    groups.push_back(new AIGroup());
    groups.back()->SetCenter(center);
    return groups.back();
  }
  // A person at the position with a living brain in the group (none for a
  // null group; no brain at all without one).
  TestPerson *Man(const char *name, Vector3P position, AIGroup *group, bool brain = true) {
    const int id = nextId++;
    auto *person = new TestPerson(personType, id, name);
    entities.push_back(Ref<EntityAI>(person));
    world->objects.push_back({ObjectId::Vehicle(id), person});
    person->Move(position);
    if (brain) {
      brains.push_back(new AIBrain());
      AIBrain *unit = brains.back();
      unit->SetPerson(person);
      person->SetBrain(unit);
      if (group) group->AddUnit(unit);
    }
    return person;
  }
  TestVehicle *Vehicle(const char *name, Vector3P position, EntityAIType *type = nullptr) {
    const int id = nextId++;
    auto *vehicle = new TestVehicle(type ? type : vehicleType.GetRef(), id, name);
    entities.push_back(Ref<EntityAI>(vehicle));
    world->objects.push_back({ObjectId::Vehicle(id), vehicle});
    vehicle->Move(position);
    return vehicle;
  }
  SensorList &Sensors() { return world->Sensors(); }

  entitytest::EntityLines lines;
  std::unique_ptr<SensorWorld> world;
  std::unique_ptr<VisLandscape> land;
  Ref<SensorType> personType = new SensorType();
  Ref<SensorType> vehicleType = new SensorType();
  // West counts east as enemy and east west.
  Ref<AICenter> west = new AICenter(1), east = new AICenter(0), civilians = new AICenter(3);
  std::vector<Ref<AIGroup>> groups;
  std::vector<Ref<AIBrain>> brains;
  std::vector<Ref<EntityAI>> entities;
  int nextId = 1;

private:
  World *_world;
  Landscape *_land;
  float _viewDistance;
  int32_t _time;
};

} // namespace sensortest
