#pragma once
// Box obstacles for the operative field tests and benchmark: models built
// in code with a geometry level and one convex component.
#include <cmath>

#include "lib/Shape/shape.hpp"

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

} // namespace operfieldtest
