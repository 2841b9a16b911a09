#include "lib/Scene/camera.hpp"

#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engine.hpp"

Camera::Camera() {
  for (Plane &p : _planes) p = Plane(VForward, 0.0f);
}

void Camera::SetPerspective(float cNear, float cFar, float left, float top, float secondFar, float thirdFar,
                            float additional) {
  if (left > MaxLeft) {
    left = MaxLeft;
    LogDebugLine("Camera too wide %.3f/%.3f", left, cNear);
  } else if (left < MinLeft) {
    left = MinLeft;
    LogDebugLine("Camera too narrow %.3f/%.3f", left, cNear);
  }
  _near = cNear;
  _far = cFar;
  _left = left;
  _top = top;
  _secondFar = secondFar;
  _thirdFar = thirdFar;
  _additional = additional;
}

void Camera::SetClipRange(float cNear, float cFar, float secondFar, float thirdFar, float additional) {
  _near = cNear;
  _far = cFar;
  _secondFar = secondFar;
  _thirdFar = thirdFar;
  _additional = additional;
  UpdateFrustum(GEngine);
}

void Camera::UpdateFrustum(Engine *engine) {
  _invLeft = 1.0f / _left;
  _invTop = 1.0f / _top;
  _projection.SetIdentity();
  _projection.Set(0, 0) = _invLeft;
  _projection.Set(1, 1) = _invTop;

  // The projection's far distance: widened a little, never nearer than 500
  // (100 where the engine's depth buffer keeps precision far away).
  float projFar = _far * 1.01f;
  if (projFar < 500.0f) projFar = 500.0f;
  if (engine && engine->IsWBuffer() && engine->CanWBuffer()) {
    projFar = _far * 1.1f;
    if (projFar < 100.0f) projFar = 100.0f;
  }
  const float c = projFar / (projFar - _near);
  _projection.Set(2, 2) = c;
  _projection.SetPosition(Vector3P(0, 0, -_near * c));

  Engine *screenEngine = engine ? engine : GEngine;
  const float w = screenEngine ? float(screenEngine->Width()) : 0.0f;
  const float h = screenEngine ? float(screenEngine->Height()) : 0.0f;
  _screen = Matrix4P(Matrix3P(Vector3P(w * 0.5f, 0, 0), Vector3P(0, -h * 0.5f, 0), Vector3P(w * 0.5f, h * 0.5f, c)),
                     Vector3P(0, 0, -_near * c));

  _scale.SetScale(_invLeft, _invTop, 1);
  _invScale.SetScale(_left, _top, 1);
  Matrix4P inverse;
  GetInvTransform(inverse);
  _scaledInvTransform = Matrix4P(_scale, VZero) * inverse;
  _invScaledTransform.SetInverseGeneral(_scaledInvTransform);

  const float kx = 1.0f / std::sqrt(1.0f + _left * _left), lx = _left / std::sqrt(1.0f + _left * _left);
  const float ky = 1.0f / std::sqrt(1.0f + _top * _top), ty = _top / std::sqrt(1.0f + _top * _top);
  const Vector3P &aside = _transform.DirectionAside();
  const Vector3P &up = _transform.DirectionUp();
  const Vector3P &dir = _transform.Direction();
  const Vector3P &pos = _transform.Position();
  _planes[PLeft] = Plane(dir * lx + aside * kx, pos);
  _planes[PRight] = Plane(dir * lx - aside * kx, pos);
  _planes[PTop] = Plane(dir * ty - up * ky, pos);
  _planes[PBottom] = Plane(dir * ty + up * ky, pos);
  _planes[PNear] = Plane(dir, pos + dir * _near);
  _planes[PFar] = Plane(-dir, pos + dir * _far);
  _planes[PSecondFar] = Plane(-dir, pos + dir * _secondFar);
  _planes[PThirdFar] = Plane(-dir, pos + dir * _thirdFar);

  if (engine) engine->ProjectionChanged(-1);

  _areaFactor = std::fabs(w * 0.5f * (-h * 0.5f)) * _invTop * _invLeft;
  _invAreaFactor = 1.0f / _areaFactor;
}

Plane Camera::GetFarPlane(FarPlane choice) const {
  switch (choice.kind) {
  case FarPlane::Second: return _planes[PSecondFar];
  case FarPlane::Third: return _planes[PThirdFar];
  case FarPlane::AtDistance: {
    const Vector3P &dir = _transform.Direction();
    return Plane(-dir, _transform.Position() + dir * choice.distance);
  }
  case FarPlane::Main: break;
  }
  return _planes[PFar];
}

uint32_t Camera::ClipSphere(const Plane &farPlane, const Vector3P &center, float radius, uint32_t *crossed) const {
  // Bit i of a mask stands for the plane of index i; the far bit for the
  // plane chosen in its place.
  const float d[6] = {_planes[PNear].Distance(center), farPlane.Distance(center),
                      _planes[PLeft].Distance(center),  _planes[PRight].Distance(center),
                      _planes[PTop].Distance(center),   _planes[PBottom].Distance(center)};
  uint32_t outside = 0, notInside = 0;
  for (int i = 0; i < 6; ++i) {
    outside |= uint32_t(d[i] <= -radius) << i;
    notInside |= uint32_t(d[i] <= radius) << i;
  }
  if (crossed) *crossed = notInside;
  return outside;
}

uint32_t Camera::IsDirectionClipped(const Vector3P &direction, FarPlane far) const {
  const Vector3P *normals[6] = {&_planes[PNear].Normal(), nullptr, &_planes[PLeft].Normal(),
                                &_planes[PRight].Normal(), &_planes[PTop].Normal(), &_planes[PBottom].Normal()};
  const Plane farPlane = GetFarPlane(far);
  normals[PFar] = &farPlane.Normal();
  uint32_t mask = 0;
  for (int i = 0; i < 6; ++i) mask |= uint32_t(normals[i]->DotProduct(direction) < 0) << i;
  return mask;
}

bool Camera::IsSegmentClipped(const Vector3P &start, const Vector3P &end, float radius, FarPlane far) const {
  const Vector3P delta = end - start;
  float lower = 0, upper = 1;
  // Keeps the part of the range on the inner side of the plane moved out
  // by the radius; true when nothing is left.
  const auto cut = [&](const Plane &plane) {
    const float g = plane.Normal().DotProduct(delta);
    const float h = plane.Distance(start) + radius;
    if (g < 0) {
      const float t = -h / g;
      if (t < upper) upper = t;
    } else if (g > 0) {
      const float t = -h / g;
      if (t > lower) lower = t;
    } else if (h < 0) {
      return true;
    }
    return upper <= lower;
  };
  if (cut(GetFarPlane(far))) return true;
  for (int i : {PNear, PLeft, PRight, PTop, PBottom})
    if (cut(_planes[i])) return true;
  return false;
}

uint32_t Camera::IsBoxClipped(const Vector3P &minCorner, const Vector3P &maxCorner, uint32_t mask) const {
  uint32_t outside = 0;
  for (int i = PNear; i <= PBottom; ++i) {
    const uint32_t bit = 1u << i;
    if (!(mask & bit)) continue;
    const Vector3P &n = _planes[i].Normal();
    // The corner furthest along the normal.
    const Vector3P corner(n.X() >= 0 ? maxCorner.X() : minCorner.X(), n.Y() >= 0 ? maxCorner.Y() : minCorner.Y(),
                          n.Z() >= 0 ? maxCorner.Z() : minCorner.Z());
    if (_planes[i].Distance(corner) <= 0) outside |= bit;
  }
  return outside;
}

uint32_t Camera::IsBoxClipped(const Matrix4P &transform, const Vector3P &minCorner, const Vector3P &maxCorner,
                              uint32_t mask) const {
  Vector3P worldMin, worldMax;
  for (int r = 0; r < 3; ++r) {
    float lo = transform.Get(r, 3), hi = lo;
    for (int c = 0; c < 3; ++c) {
      const float a = transform.Get(r, c) * minCorner[c], b = transform.Get(r, c) * maxCorner[c];
      lo += a < b ? a : b;
      hi += a < b ? b : a;
    }
    worldMin[r] = lo;
    worldMax[r] = hi;
  }
  return IsBoxClipped(worldMin, worldMax, mask);
}

uint32_t Camera::IsClippedSphereBox(const Vector3P &center, float radius, const Matrix4P &transform,
                                    const Vector3P &minCorner, const Vector3P &maxCorner) const {
  uint32_t crossed = 0;
  const uint32_t outside = IsClipped(center, radius, &crossed);
  // Planes already known to be outside need no box test.
  const uint32_t touched = crossed & ~outside;
  return touched ? outside | IsBoxClipped(transform, minCorner, maxCorner, touched) : outside;
}

bool Camera::IsClippedSphereBoxAny(const Vector3P &center, float radius, const Matrix4P &transform,
                                   const Vector3P &minCorner, const Vector3P &maxCorner) const {
  uint32_t crossed = 0;
  if (IsClipped(center, radius, &crossed)) return true;
  return crossed && IsBoxClipped(transform, minCorner, maxCorner, crossed) != 0;
}

uint32_t Camera::MarginMask(const Vector3P &point, float margin) const {
  uint32_t mask = 0;
  for (int i = PNear; i <= PBottom; ++i) mask |= uint32_t(_planes[i].Distance(point) < margin) << i;
  return mask;
}
