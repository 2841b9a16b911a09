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

uint32_t Camera::IsClipped(const Vector3P &center, float radius, uint32_t *crossed) const {
  uint32_t outside = 0, notInside = 0;
  for (int i = PNear; i <= PBottom; ++i) {
    const float d = _planes[i].Distance(center);
    if (d <= -radius) outside |= 1u << i;
    if (d <= radius) notInside |= 1u << i;
  }
  if (crossed) *crossed = notInside;
  return outside;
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
