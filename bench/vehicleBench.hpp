#pragma once
// What the vehicle step benchmarks stand on: a flat landscape of 64 x 64
// cells of 10 m at height 20, and a vehicle model whose geometry level is
// eight points on a ring 0.5 m under its origin.
#include <cmath>
#include <cstdlib>
#include <memory>

#include "lib/Landscape/landscape.hpp"
#include "lib/Shape/shape.hpp"

namespace vehiclebench {

constexpr int Terrain = 64, Land = 16;
constexpr float Cell = 10.0f, Height = 20.0f;

// The model of the mass, its inertia that of a 5 x 2 x 3 m box.
inline Ref<LODShapeWithShadow> RingModel(const char *name, float mass) {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
  model->SetName(name);
  model->_mass = mass;
  model->_invMass = 1 / mass;
  const float ix = mass / 12 * 17, iy = mass / 12 * 20, iz = mass / 12 * 5;
  model->_inertia.SetScale(ix, iy, iz);
  model->_invInertia.SetScale(1 / ix, 1 / iy, 1 / iz);
  model->_centerOfMass = Vector3P(0, 0, 0);
  Ref<Shape> geometry = new Shape();
  if (!geometry->Resize(8)) abort();
  for (int i = 0; i < 8; ++i) {
    const float a = float(i) * (6.2831853f / 8);
    geometry->SetPos(i) = Vector3P(1.5f * std::cos(a), -0.5f, 2.5f * std::sin(a));
  }
  geometry->CalculateMinMax();
  model->AddShape(geometry, 1e13f);
  model->_boundingSphere = 3;
  return model;
}

// The flat landscape, installed as GLandscape; the world configuration
// must be set first.
inline std::unique_ptr<Landscape> FlatLandscape() {
  auto land = std::make_unique<Landscape>(nullptr, nullptr, true);
  if (!land->SetDimensions(Land, Land, Terrain, Terrain, Cell * float(Terrain / Land))) abort();
  for (int z = 0; z < Terrain; ++z)
    for (int x = 0; x < Terrain; ++x) land->SetHeight(x, z, Height);
  GLandscape = land.get();
  return land;
}

// The middle of the landscape.
constexpr float Middle = 0.5f * Cell * float(Terrain);

} // namespace vehiclebench
