// Placement of static objects on uneven terrain. The geometry level's
// named property "placement" says how a model stands: sheared to follow the
// slope ("slope", or only along one axis: "slopex", "slopez"), resting on
// the points of its land-contact level ("slopelandcontact"), or, for
// keep-height models without it, sheared like "slope". The shear lifts
// every model axis by the terrain gradient and keeps up as up, so the
// placement is undone exactly by the opposite shear.
#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/object.hpp"

namespace {

enum class PlacementKind { None, Slope, SlopeX, SlopeZ, LandContact };

// The kind the model's "placement" names. A model without one continues as
// "slope" when it keeps its height (see Placement); with sideEffects the
// decision reports and sets what placing the object would.
PlacementKind PlacementKindOf(const Object &object, LODShape &shape, bool sideEffects) {
  const ObjectModuleNames &names = ObjectNames();
  Shape *geometry = shape.GeometryLevel();
  if (geometry) {
    const RString &value = geometry->GetNamedProperty(names.placement.Data());
    if (value.Data() && value.Data()[0]) {
      const RStringB kind(value);
      if (kind == names.slope) return PlacementKind::Slope;
      if (kind == names.slopeX) return PlacementKind::SlopeX;
      if (kind == names.slopeZ) return PlacementKind::SlopeZ;
      if (kind == names.slopeLandContact) return PlacementKind::LandContact;
    }
  }
  const bool keepHeight = (shape.GetOrHints() & Object::ClipSurfaceMask) == Object::ClipKeepHeight;
  if (!keepHeight) return PlacementKind::None;
  if (object.GetObjectType() == Object::Primary) {
    if (shape._animationType == Object::AnimationSoftware) return PlacementKind::None;
  } else {
    if (shape._animationType == Object::AnimationSkinned) return PlacementKind::None;
    if (sideEffects) shape._animationType = Object::AnimationNone;
  }
  if (sideEffects && (shape.GetAndHints() & Object::ClipSurfaceMask) != Object::ClipKeepHeight)
    LogReportLine("Not all levels in %s have Keep Height set", shape.GetName());
  return PlacementKind::Slope;
}

// Every orientation column v becomes (v.x, v.y + dX v.x + dZ v.z, v.z).
void ShearBySlope(Matrix4P &transform, float dX, float dZ) {
  Matrix3P &orientation = transform.Orientation();
  for (int c = 0; c < 3; ++c) {
    Vector3P v = orientation.Column(c);
    v[1] += dX * v.X() + dZ * v.Z();
    if (c == 0) orientation.SetDirectionAside(v);
    else if (c == 1) orientation.SetDirectionUp(v);
    else orientation.SetDirection(v);
  }
}

// Moves the transform along up so that the model-space point lies at y.
void LiftPointTo(Matrix4P &transform, const Vector3P &point, float y) {
  const float now = transform.FastTransform(point).Y();
  Vector3P position = transform.Position();
  position[1] += y - now;
  transform.SetPosition(position);
}

// The surface slopes at the origin, for "slopex" and "slopez" projected on
// the horizontal part of the aside or direction axis.
void SlopesAt(const Landscape &landscape, const Matrix4P &transform, const Vector3P &origin, PlacementKind kind,
              float &dX, float &dZ) {
  dX = dZ = 0;
  landscape.SurfaceYExt(origin.X(), origin.Z(), &dX, &dZ);
  if (kind != PlacementKind::SlopeX && kind != PlacementKind::SlopeZ) return;
  const Vector3P &axis = kind == PlacementKind::SlopeX ? transform.DirectionAside() : transform.Direction();
  const float length2 = axis.SquareSizeXZ();
  if (length2 <= SmallestNormalFloat) {
    dX = dZ = 0;
    return;
  }
  const float inv = 1.0f / std::sqrt(length2);
  const float ax = axis.X() * inv, az = axis.Z() * inv;
  const float c = dX * ax + dZ * az;
  dX = c * ax;
  dZ = c * az;
}

// Contact points closer than this (squared, in x and z) give no tilt.
constexpr float ContactMinDistance2 = 1e-6f;
// Three points whose x, z directions are more nearly parallel than this
// sine lie on one line and give no plane.
constexpr float ContactMinSine = 1e-4f;

// The gradient of the ground under the contact points (world positions p,
// ground heights h); no tilt for one point, for points without horizontal
// extent and for three on one line.
void ContactSlopes(const Vector3P *p, const float *h, int n, float &dX, float &dZ) {
  dX = dZ = 0;
  if (n == 2) {
    const float x = p[0].X() - p[1].X(), z = p[0].Z() - p[1].Z();
    const float d2 = x * x + z * z;
    if (d2 <= ContactMinDistance2) return;
    const float k = (h[0] - h[1]) / d2;
    dX = x * k;
    dZ = z * k;
  } else if (n == 3) {
    const float ux = p[1].X() - p[0].X(), uz = p[1].Z() - p[0].Z(), uh = h[1] - h[0];
    const float vx = p[2].X() - p[0].X(), vz = p[2].Z() - p[0].Z(), vh = h[2] - h[0];
    const float u2 = ux * ux + uz * uz, v2 = vx * vx + vz * vz;
    const float det = ux * vz - uz * vx;
    if (u2 <= ContactMinDistance2 || v2 <= ContactMinDistance2 || std::fabs(det) <= ContactMinSine * std::sqrt(u2 * v2))
      return;
    dX = (uh * vz - uz * vh) / det;
    dZ = (ux * vh - uh * vx) / det;
  }
}

// The land-contact points in world space and the ground under them; the
// count (0 without a level or points).
int ContactPoints(LODShape &shape, const Matrix4P &transform, const Landscape &landscape, Vector3P (&p)[3],
                  float (&h)[3]) {
  const int level = shape.SpecialIndex(SLLandContact);
  if (level < 0 || level >= shape.NLevels()) return 0;
  ShapeUsedLock lock(&shape, level);
  if (!lock) return 0;
  const int n = lock->NVertex();
  for (int i = 0; i < n && i < 3; ++i) {
    p[i] = transform.FastTransform(lock->Pos(i));
    h[i] = landscape.SurfaceY(p[i].X(), p[i].Z());
  }
  return n;
}

} // namespace

bool Object::Placement(Landscape *landscape, Matrix4P &transform) {
  if (!_shape || !landscape) return false;
  const PlacementKind kind = PlacementKindOf(*this, *_shape, true);
  if (kind == PlacementKind::None) return false;
  const Vector3P originModel = -_shape->_boundingCenter;
  const Vector3P origin = transform.FastTransform(originModel);
  if (kind != PlacementKind::LandContact) {
    float dX, dZ;
    SlopesAt(*landscape, transform, origin, kind, dX, dZ);
    ShearBySlope(transform, dX, dZ);
    LiftPointTo(transform, originModel, origin.Y());
    return true;
  }
  Vector3P p[3];
  float h[3];
  const int n = ContactPoints(*_shape, transform, *landscape, p, h);
  if (n <= 0) {
    LogReportLine("Placement slopelandcontact failed on model %s. Missing landcontact or no points in it.",
                  _shape->GetName());
    return false;
  }
  if (n > 3) {
    LogReportLine("Placement slopelandcontact failed on model %s. Too many (%d) points in landcontact.",
                  _shape->GetName(), n);
    return false;
  }
  const float aboveGround = origin.Y() - landscape->SurfaceY(origin.X(), origin.Z());
  float dX, dZ;
  ContactSlopes(p, h, n, dX, dZ);
  ShearBySlope(transform, dX, dZ);
  const int level = _shape->SpecialIndex(SLLandContact);
  ShapeUsedLock lock(_shape, level);
  LiftPointTo(transform, lock->Pos(0), h[0] + aboveGround);
  return true;
}

void Object::UndoPlacement(Landscape *landscape, Matrix4P &transform, float &height) {
  const Vector3P originModel = _shape ? -_shape->_boundingCenter : VZero;
  const Vector3P origin = transform.FastTransform(originModel);
  if (!landscape) {
    height = 0;
    return;
  }
  const float originGround = landscape->SurfaceY(origin.X(), origin.Z());
  height = origin.Y() - originGround;
  if (!_shape) return;
  const PlacementKind kind = PlacementKindOf(*this, *_shape, false);
  if (kind == PlacementKind::None) return;
  if (kind != PlacementKind::LandContact) {
    float dX, dZ;
    SlopesAt(*landscape, transform, origin, kind, dX, dZ);
    ShearBySlope(transform, -dX, -dZ);
    LiftPointTo(transform, originModel, origin.Y());
    return;
  }
  Vector3P p[3];
  float h[3];
  const int n = ContactPoints(*_shape, transform, *landscape, p, h);
  if (n <= 0 || n > 3) return;
  float dX, dZ;
  ContactSlopes(p, h, n, dX, dZ);
  height = p[0].Y() - h[0];
  Vector3P position = transform.Position();
  position[1] = landscape->SurfaceY(position.X(), position.Z()) + height;
  transform.SetPosition(position);
  ShearBySlope(transform, -dX, -dZ);
  LiftPointTo(transform, originModel, originGround + height);
}

void Object::PlaceOnSurface(Landscape *landscape) {
  Matrix4P transform = _transform;
  if (Placement(landscape, transform)) SetTransformGeneral(transform);
}

void Object::PlaceWithCurrentLandscape(Matrix4P &transform) { Placement(GLandscape, transform); }

void Object::AnimatePoint(Vector3P &out, int level, int index) const {
  out = VZero;
  if (!_shape || level < 0 || level >= _shape->NLevels()) return;
  ShapeUsedLock lock(_shape, level);
  if (!lock || !lock->HasPos(index)) return;
  const Shape &shape = *lock.GetShape();
  out = shape.Pos(index);
  if (_shape->_animationType != AnimationSoftware || !(shape.GetOrHints() & ClipSurfaceAnimated) || !GLandscape)
    return;
  Vector3P world = _transform.FastTransform(out);
  const uint32_t clip = shape.Clip(index);
  const float surface = GLandscape->SurfaceY(world.X(), world.Z());
  if (clip & ClipKeepHeight) world[1] = surface + (out.Y() + _shape->_boundingCenter.Y());
  else if (clip & ClipOnSurface) world[1] = surface;
  LogReportLine("Object::AnimatePoint %s - KeepHeight: Function is quite slow", _shape->GetName());
  Matrix4P inverse;
  inverse.SetInverseGeneral(_transform);
  out = inverse.FastTransform(world);
}
