// Forest blocks on the terrain. A skewed block is sheared as a whole onto
// one triangle of its terrain cell; an unskewed one bends each vertex onto
// the terrain under it when its level is animated.
#include <cctype>
#include <cstring>
#include <string>

#include "El/Math/scalarHelpers.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Entities/objectClasses.hpp"

namespace ForestPlainSource {
constexpr const char *File = "Lib/objectClasses";
constexpr int UnknownSkewLine = 383;
constexpr const char *UnknownSkewMessage = "Uknown skew";
} // namespace ForestPlainSource

ForestPlain::ForestPlain(LODShapeWithShadow *shape, const CreateObjectId &id)
    : Object(shape, id), _skew(SkewOfName(shape ? shape->GetName() : "")) {}

// The name decides the skew: 1 and 2 stand for the two triangles of a cell, 3 leaves the choice to
// Placement, and 0 marks a block that bends. A pattern counts wherever it occurs and in either
// letter case: "Wood_T2.P3D" gives 2, "wood_1.p3d" gives 3. A null name gives 0.
uint8_t ForestPlain::SkewOfName(const char *name) {
  std::string lower(name ? name : "");
  // The cast keeps a negative char away from std::tolower, whose behaviour is undefined for such
  // values.
  for (char &c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (lower.find("_t1.p3d") != std::string::npos) return 1;
  if (lower.find("_t2.p3d") != std::string::npos) return 2;
  if (lower.find("_1.p3d") != std::string::npos || lower.find("_2.p3d") != std::string::npos) return 3;
  return 0;
}

bool ForestPlain::IsKindOf(const ObjectClassToken &token) const {
  return &token == &ForestPlainClassToken || Object::IsKindOf(token);
}

// Taking off 0.5 before rounding picks the cell that contains the position: on a 50 m grid x = 120
// gives 2.4 - 0.5 = 1.9, so cell 2, which spans 100 to 150.
void ForestPlain::CellUnder(const Landscape &landscape, int &cellX, int &cellZ) const {
  const Vector3P &position = _transform.Position();
  const float inv = landscape.GetInvTerrainGrid();
  cellX = RoundToInt(position.X() * inv - 0.5f);
  cellZ = RoundToInt(position.Z() * inv - 0.5f);
}

// Works on the caller's transform, not on _transform. The result is true on every path, also when
// there is nothing to shear.
bool ForestPlain::Placement(Landscape *landscape, Matrix4P &transform) {
  if (!landscape || !_shape || _skew == 0) return true;
  const float grid = landscape->GetTerrainGrid(), inv = landscape->GetInvTerrainGrid();
  const Vector3P &position = transform.Position();
  const int cellX = RoundToInt(position.X() * inv - 0.5f), cellZ = RoundToInt(position.Z() * inv - 0.5f);
  const float x0 = float(cellX) * grid, z0 = float(cellZ) * grid;
  // The diagonal runs between the corners h10 and h01. On a 50 m grid a block 10 m along x and 20
  // m along z into its cell has 50 - 20 >= 10 and gets 2, the triangle at h00; at 40 and 30 it
  // gets 1. The choice is stored, so later calls keep this triangle even if the block has moved.
  if (_skew == 3) _skew = (grid - (position.Z() - z0)) >= (position.X() - x0) ? 2 : 1;
  float h00, h01, h10, h11;
  landscape->GetHeightCorners(cellX, cellZ, 1, 1, h00, h01, h10, h11);
  // The triangle's plane: height at (px, pz) = h + dX (px - ox) + dZ (pz - oz).
  float dX = 0, dZ = 0, h = h00, ox = x0, oz = z0;
  if (_skew == 2) {
    dX = (h10 - h00) * inv;
    dZ = (h01 - h00) * inv;
  } else if (_skew == 1) {
    // This triangle has its right angle at h11, so both slopes are taken along the edges that meet
    // there and the plane is anchored at the far corner.
    dX = (h11 - h01) * inv;
    dZ = (h11 - h10) * inv;
    h = h11;
    ox = x0 + grid;
    oz = z0 + grid;
  } else {
    FailedCheck(ForestPlainSource::File, ForestPlainSource::UnknownSkewLine, ForestPlainSource::UnknownSkewMessage);
  }
  // The shear lifts every model axis by the slopes and keeps up as up.
  const Matrix3P shear(Vector3P(1, dX, 0), Vector3P(0, 1, 0), Vector3P(0, dZ, 1));
  // The orientation has to change before the base point is transformed below, since the shear also
  // shifts where that point lands.
  transform.SetOrientation(shear * transform.Orientation());
  const Vector3P base = -_shape->_boundingCenter;
  const Vector3P baseWorld = transform.FastTransform(base);
  const float planeY = h + dX * (baseWorld.X() - ox) + dZ * (baseWorld.Z() - oz);
  Vector3P moved = transform.Position();
  // Only the height is corrected: the base point ends up on the plane while x and z stay as they
  // were given.
  moved[1] += planeY - baseWorld.Y();
  transform.SetPosition(moved);
  return true;
}

// Both formulas give the same height on the diagonal u + v = 1, so there is no step between the
// triangles. A point outside the cell is not rejected; the plane on its side of the diagonal is
// extended to it.
float ForestPlain::CellTriangleHeight(const Landscape &landscape, int cellX, int cellZ, float x, float z) {
  const float grid = landscape.GetTerrainGrid(), inv = landscape.GetInvTerrainGrid();
  float h00, h01, h10, h11;
  landscape.GetHeightCorners(cellX, cellZ, 1, 1, h00, h01, h10, h11);
  const float u = (x - float(cellX) * grid) * inv, v = (z - float(cellZ) * grid) * inv;
  if (u + v <= 1.0f) return h00 + (h10 - h00) * u + (h01 - h00) * v;
  return h10 + h01 - h11 + (h11 - h01) * u + (h11 - h10) * v;
}

// The height is replaced in world space and the result taken back to model space, because the
// object's transform is applied again later. The cell is that of the object, so vertices
// overhanging it follow its extended planes and not the neighbouring cell.
Vector3P ForestPlain::BentVertex(const Landscape &landscape, const Vector3P &model, int cellX, int cellZ) const {
  Vector3P world = _transform.FastTransform(model);
  // The vertex keeps its height above the model's base point.
  world[1] = model.Y() + _shape->_boundingCenter.Y() + CellTriangleHeight(landscape, cellX, cellZ, world.X(), world.Z());
  Matrix4P inverse;
  inverse.SetInverseGeneral(_transform);
  return inverse.FastTransform(world);
}

void ForestPlain::Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) {
  const Landscape *landscape = GLandscape;
  if (_skew != 0 || !landscape) {
    Object::Animate(context, level, skinned, parent, distance2);
    return;
  }
  if (!_shape || level < 0 || level >= _shape->NLevels()) return;
  ShapeUsedLock lock(_shape, level);
  if (!lock) return;
  const Shape &shape = *lock.GetShape();
  if (!context.IsInitialized()) context.Init(shape);
  // Bending starts from the shape's own vertices each time; without this copy a context used
  // before would be bent a second time.
  context.CopyVertices(shape);
  int cellX, cellZ;
  CellUnder(*landscape, cellX, cellZ);
  for (int i = 0; i < context.NPos(); ++i) context.SetPos(i) = BentVertex(*landscape, context.Pos(i), cellX, cellZ);
  // The box and the planes still describe the unbent vertices, so both are renewed once all
  // positions are set.
  context.RecalculateBox(shape);
  context.InvalidatePlanes(shape);
}

// Gives the position Animate would give this vertex, without needing a context. A missing shape or
// level, or an index out of range, yields the zero vector.
void ForestPlain::AnimatePoint(Vector3P &out, int level, int index) const {
  const Landscape *landscape = GLandscape;
  if (_skew != 0 || !landscape) {
    Object::AnimatePoint(out, level, index);
    return;
  }
  out = VZero;
  if (!_shape || level < 0 || level >= _shape->NLevels()) return;
  ShapeUsedLock lock(_shape, level);
  if (!lock || index < 0 || index >= lock->NVertex()) return;
  int cellX, cellZ;
  CellUnder(*landscape, cellX, cellZ);
  out = BentVertex(*landscape, lock->Pos(index), cellX, cellZ);
}
