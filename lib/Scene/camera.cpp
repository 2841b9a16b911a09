#include "lib/Scene/camera.hpp"

#include <xmmintrin.h>

#include <cmath>
#include <iterator>

#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engine.hpp"

namespace {

// The planes (lanes of the camera's plane table) that the box from lo to hi
// (x, y, z in the first three lanes) lies completely outside of: the
// corner furthest along the normal (the maximum where the normal component
// is not negative) has a distance <= 0. Each lane computes exactly
// Plane::Distance of that corner.
template <class Planes>
uint32_t BoxOutside(const Planes &p, __m128 lo, __m128 hi) {
  const __m128 zero = _mm_setzero_ps();
  const __m128 loX = _mm_shuffle_ps(lo, lo, 0x00), hiX = _mm_shuffle_ps(hi, hi, 0x00);
  const __m128 loY = _mm_shuffle_ps(lo, lo, 0x55), hiY = _mm_shuffle_ps(hi, hi, 0x55);
  const __m128 loZ = _mm_shuffle_ps(lo, lo, 0xAA), hiZ = _mm_shuffle_ps(hi, hi, 0xAA);
  const auto select = [](__m128 useHigh, __m128 high, __m128 low) {
    return _mm_or_ps(_mm_and_ps(useHigh, high), _mm_andnot_ps(useHigh, low));
  };
  uint32_t outside = 0;
  for (int lane = 0; lane < int(std::size(p.nx)); lane += 4) {
    const __m128 nx = _mm_loadu_ps(p.nx + lane), ny = _mm_loadu_ps(p.ny + lane), nz = _mm_loadu_ps(p.nz + lane);
    const __m128 x = select(_mm_cmpge_ps(nx, zero), hiX, loX);
    const __m128 y = select(_mm_cmpge_ps(ny, zero), hiY, loY);
    const __m128 z = select(_mm_cmpge_ps(nz, zero), hiZ, loZ);
    const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, x), _mm_mul_ps(ny, y)), _mm_mul_ps(nz, z));
    const __m128 distance = _mm_add_ps(dot, _mm_loadu_ps(p.d + lane));
    outside |= uint32_t(_mm_movemask_ps(_mm_cmple_ps(distance, zero))) << lane;
  }
  return outside & Camera::ClipAll;
}

} // namespace

Camera::Camera() {
  for (Plane &p : _planes) p = Plane(VForward, 0.0f);
  SetPlaneLanes();
}

void Camera::SetPlaneLanes() {
  for (int i = 0; i < PlaneLaneCount; ++i) {
    // The lanes past the six planes hold a plane that nothing is outside.
    const Plane plane = i <= PBottom ? _planes[i] : Plane(VZero, 1.0f);
    _planeLanes.nx[i] = plane.Normal().X();
    _planeLanes.ny[i] = plane.Normal().Y();
    _planeLanes.nz[i] = plane.Normal().Z();
    _planeLanes.d[i] = plane.D();
  }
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
  SetPlaneLanes();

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

uint32_t Camera::ClipSphere(const Plane *farPlane, const Vector3P &center, float radius, uint32_t *crossed) const {
  // Four planes per SSE vector; each lane computes exactly
  // Plane::Distance, and bit i of a mask stands for the plane of index i.
  const PlaneLanes &p = _planeLanes;
  const __m128 x = _mm_set1_ps(center.X()), y = _mm_set1_ps(center.Y()), z = _mm_set1_ps(center.Z());
  const __m128 outer = _mm_set1_ps(-radius), inner = _mm_set1_ps(radius);
  uint32_t outside = 0, notInside = 0;
  for (int lane = 0; lane < PlaneLaneCount; lane += 4) {
    const __m128 nx = _mm_loadu_ps(p.nx + lane), ny = _mm_loadu_ps(p.ny + lane), nz = _mm_loadu_ps(p.nz + lane);
    const __m128 dot = _mm_add_ps(_mm_add_ps(_mm_mul_ps(nx, x), _mm_mul_ps(ny, y)), _mm_mul_ps(nz, z));
    const __m128 distance = _mm_add_ps(dot, _mm_loadu_ps(p.d + lane));
    outside |= uint32_t(_mm_movemask_ps(_mm_cmple_ps(distance, outer))) << lane;
    notInside |= uint32_t(_mm_movemask_ps(_mm_cmple_ps(distance, inner))) << lane;
  }
  outside &= ClipAll;
  notInside &= ClipAll;
  if (farPlane) {
    // The chosen plane's bit replaces the far plane's.
    const float d = farPlane->Distance(center);
    outside = (outside & ~ClipFar) | uint32_t(d <= -radius) << PFar;
    notInside = (notInside & ~ClipFar) | uint32_t(d <= radius) << PFar;
  }
  if (crossed) *crossed = notInside;
  return outside;
}

uint32_t Camera::IsClipped(const Vector3P &center, float radius, FarPlane far, uint32_t *crossed) const {
  if (far.kind == FarPlane::Main) return ClipSphere(nullptr, center, radius, crossed);
  const Plane farPlane = GetFarPlane(far);
  return ClipSphere(&farPlane, center, radius, crossed);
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
  return BoxOutside(_planeLanes, _mm_setr_ps(minCorner.X(), minCorner.Y(), minCorner.Z(), 0),
                    _mm_setr_ps(maxCorner.X(), maxCorner.Y(), maxCorner.Z(), 0)) &
         mask;
}

uint32_t Camera::IsBoxClipped(const Matrix4P &transform, const Vector3P &minCorner, const Vector3P &maxCorner,
                              uint32_t mask) const {
  // The world box: the translation plus, over the local axes, the smaller
  // and the larger of the two products of each element with the local
  // minimum and maximum. The three coordinates are lanes of one vector, so
  // the selects do not become branches on the products' random order.
  const Vector3P &t = transform.Position();
  __m128 lo = _mm_setr_ps(t.X(), t.Y(), t.Z(), 0), hi = lo;
  for (int c = 0; c < 3; ++c) {
    const Vector3P &axis = transform.Orientation().Column(c);
    const __m128 column = _mm_setr_ps(axis.X(), axis.Y(), axis.Z(), 0);
    const __m128 a = _mm_mul_ps(column, _mm_set1_ps(minCorner[c]));
    const __m128 b = _mm_mul_ps(column, _mm_set1_ps(maxCorner[c]));
    lo = _mm_add_ps(lo, _mm_min_ps(a, b)); // a < b ? a : b
    hi = _mm_add_ps(hi, _mm_max_ps(b, a)); // b > a ? b : a
  }
  return BoxOutside(_planeLanes, lo, hi) & mask;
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
