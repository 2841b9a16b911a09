#pragma once
// Box obstacles for the operative field tests and benchmark: models built
// in code with a geometry level and one convex component; and houses whose
// path points stand where the test says.
#include <cmath>
#include <vector>

#include "lib/Buildings/buildingType.hpp"
#include "lib/Shape/shape.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"

namespace operfieldtest {

// A box obstacle: a model whose geometry level spans the geometry box and
// holds one convex component of the component box, both in model space
// with the bottom at y = 0; the object stands upright.
struct BoxSpec {
  Vector3P size{2, 2, 2};
  // The geometry level's box; the component's when zero.
  Vector3P geometry{0, 0, 0};
  float mass = 500;
  uint8_t type = 0, destruct = 0, flags = 0;
  bool emptyGeometry = false;
};

inline Ref<LODShapeWithShadow> BoxModel(const BoxSpec &spec) {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
  const Vector3P half(spec.size.X() * 0.5f, 0, spec.size.Z() * 0.5f);
  const Vector3P boxMin(-half.X(), 0, -half.Z()), boxMax(half.X(), spec.size.Y(), half.Z());
  const Vector3P g = spec.geometry.X() > 0 ? spec.geometry : spec.size;
  Ref<Shape> level = new Shape;
  if (!spec.emptyGeometry) {
    [[maybe_unused]] bool sized = level->Resize(8);
    for (int i = 0; i < 8; ++i)
      level->SetPos(i) = Vector3P((i & 1 ? 0.5f : -0.5f) * g.X(), i & 2 ? g.Y() : 0.0f, (i & 4 ? 0.5f : -0.5f) * g.Z());
    level->CalculateMinMax();
  }
  model->AddShape(level, 1e13f);
  Ref<ConvexComponents> components = new ConvexComponents;
  if (!spec.emptyGeometry) {
    Ref<ConvexComponent> component = new ConvexComponent;
    component->_minMax[0] = boxMin;
    component->_minMax[1] = boxMax;
    components->Add(component);
  }
  model->_geomComponents = components;
  model->_mass = spec.mass;
  model->_minMax[0] = boxMin;
  model->_minMax[1] = boxMax;
  model->_boundingSphere = std::sqrt(half.X() * half.X() + half.Z() * half.Z() + spec.size.Y() * spec.size.Y());
  return model;
}

// A building type whose path points stand at the given world positions (the
// house has no entity frame) and whose exits are the given points.
class ListsPathsType : public BuildingType {
public:
  ListsPathsType(const std::vector<Vector3P> &points, const std::vector<int> &exits) : BuildingType(ParamEntryPtr()) {
    Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
    Ref<Shape> paths = new Shape;
    [[maybe_unused]] bool sized = paths->Resize(int(points.size()));
    for (size_t i = 0; i < points.size(); ++i) paths->SetPos(int(i)) = points[i];
    model->AddShape(paths, 4e15f);
    SetShape(model);
    _pathPoints.Resize(int(points.size()));
    for (int exit : exits) _entrances.Add(exit);
  }
  // Joins point a to point b (one way).
  void Link(int a, int b) { _pathPoints[a].neighbours.Add(b); }
  void SetCoefInside(float coef) { _coefInside = coef; }
  void SetAction(int point, PathAction *action) { _pathPoints[point].action = action; }
};

// A house of bounding radius 3 with the given paths (none: no paths) and
// occupation counts per exit.
class ListsHouse : public objlisttest::TestObject {
public:
  class Paths : public IPaths {
  public:
    explicit Paths(ListsHouse &house) : IPaths(0), _house(house) {}
    const BuildingType *GetType() const override { return _house.type.GetRef(); }
    const Entity *GetObject() const override { return nullptr; }
    int GetExitOccupation(int exit) const override {
      return exit < int(_house.occupation.size()) ? _house.occupation[size_t(exit)] : 0;
    }

  private:
    ListsHouse &_house;
  };

  ListsHouse(LODShapeWithShadow *model, int id, ListsPathsType *pathsType)
      : TestObject(model, ObjectId::Vehicle(id)), type(pathsType), paths(*this) {}
  IPaths *GetIPaths() override { return type ? &paths : nullptr; }

  Ref<ListsPathsType> type;
  std::vector<int> occupation;
  Paths paths;
};

} // namespace operfieldtest
