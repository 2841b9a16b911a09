#pragma once
// A small landscape as GLandscape, with a world as GWorld, and models and
// objects whose figures the tests set directly.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Landscape/objectList.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/worldConfigFixture.hpp"

namespace objlisttest {

// A model with the figures the lists read: name, bounding radius, box and
// whether it has a roadway level.
inline Ref<LODShapeWithShadow> Model(const char *name, float radius, const Vector3P &min, const Vector3P &max,
                                     bool roadway = false) {
  Ref<LODShapeWithShadow> shape = new LODShapeWithShadow();
  shape->SetName(name);
  shape->_boundingSphere = radius;
  shape->_minMax[0] = min;
  shape->_minMax[1] = max;
  if (roadway) shape->_special[SLRoadway] = 0;
  return shape;
}

// A cube model of half size h (draw size (h)^2 at scale 1).
inline Ref<LODShapeWithShadow> Cube(const char *name, float h) {
  return Model(name, h * 1.7320508f, Vector3P(-h, -h, -h), Vector3P(h, h, h));
}

// An object whose kind, static flag and memory answer the tests choose.
class TestObject : public Object {
public:
  TestObject(LODShapeWithShadow *shape, ObjectId id, uint8_t kind = Primary) : Object(shape, CreateObjectId{1, id}) {
    _type = kind;
  }
  void SetKind(uint8_t kind) { _type = kind; }
  void SetStatic(bool isStatic) {
    _flags = isStatic ? uint8_t(_flags | FlagStatic) : uint8_t(_flags & ~FlagStatic);
  }
  double GetMemoryUsed() const override { return memory; }
  double memory = 0;
};

// A type whose two simulation queries the tests choose.
class TestEntityType : public EntityType {
public:
  TestEntityType(bool first, bool second) : _first(first), _second(second) {}
  bool NeedsSimulationFirst() const override { return _first; }
  bool NeedsSimulationSecond() const override { return _second; }

private:
  bool _first, _second;
};

// An entity that counts its starts and the transforms set on it.
class TestEntity : public Entity {
public:
  TestEntity(LODShapeWithShadow *shape, EntityType *type, ObjectId id) : Entity(shape, type, CreateObjectId{1, id}) {}
  void StartSimulation() override { ++starts; }
  void SetTransform(const Matrix4P &transform) override {
    ++transformsSet;
    Entity::SetTransform(transform);
  }
  void SetKind(uint8_t kind) { _type = kind; }
  int starts = 0, transformsSet = 0;
};

// A landscape of range x range squares of 50 m as GLandscape, and a world
// as GWorld, while it lives. The landscape class is a parameter so tests
// can answer its hooks.
template <class LandscapeClass = Landscape>
class SquareListScope {
public:
  explicit SquareListScope(int range = 16) {
    [[maybe_unused]] bool parsed = worldtest::SetWorldConfig({{"DefaultWorld", {}}});
    _previousWorld = GWorld;
    GWorld = &world;
    land = std::make_unique<LandscapeClass>(GEngine, &world, true);
    GLandscape = land.get();
    [[maybe_unused]] bool sized = land->SetDimensions(range, range, range, range, Landscape::DefaultLandGrid);
  }
  ~SquareListScope() {
    land.reset();
    GLandscape = nullptr;
    GWorld = _previousWorld;
    world.Vehicles().Clear();
    world.SlowVehicles().Clear();
    world.VerySlowVehicles().Clear();
    GShapes().ClearCache();
    Pars().Clear();
  }
  SquareListScope(const SquareListScope &) = delete;
  SquareListScope &operator=(const SquareListScope &) = delete;

  // The square's list, made when the square has none.
  ObjectListFull &List(int x, int z) {
    if (!land->GetObjectList(x, z)) {
      Ref<Object> probe = new TestObject(nullptr, ObjectId::Static(x, z, 0));
      probe->SetPosition(Vector3P((float(x) + 0.5f) * land->GetLandGrid(), 0, (float(z) + 0.5f) * land->GetLandGrid()));
      land->AddObjectToSquare(probe, x, z);
      land->GetObjectList(x, z)->Remove(0);
    }
    return *land->GetObjectList(x, z);
  }

  banktest::DummyEngineScope engineScope;
  World world;
  std::unique_ptr<LandscapeClass> land;

private:
  World *_previousWorld = nullptr;
};

// Whether every square's summary holds what its list holds (the same bits
// of the bounds, the size and the non-static count), and size -1 where the
// square has no list; names each square that differs.
inline ::testing::AssertionResult SummariesMatchLists(const Landscape &land) {
  std::string wrong;
  const int range = land.GetLandRange();
  for (int z = 0; z < range; ++z)
    for (int x = 0; x < range; ++x) {
      const ObjectListSummary &summary = land.GetObjectListSummary(x, z);
      const ObjectListFull *list = land.GetObjectList(x, z);
      bool same = list ? summary.size == list->Size() && summary.nonStatic == list->GetNonStaticCount() &&
                             std::memcmp(&summary.bMin, &list->GetBMin(), sizeof(Vector3P)) == 0 &&
                             std::memcmp(&summary.bMax, &list->GetBMax(), sizeof(Vector3P)) == 0
                       : summary.size == -1;
      if (!same) wrong += " (" + std::to_string(x) + ", " + std::to_string(z) + ")";
    }
  if (wrong.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "summaries that differ from their lists:" << wrong;
}

} // namespace objlisttest
