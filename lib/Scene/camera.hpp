#pragma once
// The viewing frame of the scene: a frame (position and orientation) with
// near and far clipping distances, the tangents of the half fields of view,
// the projection derived from them and the clipping planes that spheres and
// boxes are tested against.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "lib/Objects/objectFrame.hpp"
#include "lib/Shape/shape.hpp"

class Engine;

class Camera : public FrameBase {
public:
  // Plane bits of a clip mask.
  static constexpr uint32_t ClipNear = 1, ClipFar = 2, ClipLeft = 4, ClipRight = 8, ClipTop = 16, ClipBottom = 32;
  static constexpr uint32_t ClipAll = 63;
  // The limits of the horizontal half-angle tangent.
  static constexpr float MaxLeft = 10.0f, MinLeft = 0.01f;

  Camera();
  Camera(const Camera &other) = default;
  // Copies the frame and every camera parameter.
  Camera &operator=(const Camera &other) = default;

  // Stores the seven values; a left above MaxLeft or below MinLeft is
  // limited with "Camera too wide %.3f/%.3f" or "Camera too narrow
  // %.3f/%.3f" (the limit, then the near distance). The frustum is not
  // recomputed.
  void SetPerspective(float cNear, float cFar, float left, float top, float secondFar, float thirdFar,
                      float additional);
  // Stores the five values and recomputes the frustum for the global engine.
  void SetClipRange(float cNear, float cFar, float secondFar, float thirdFar, float additional);
  // Recomputes the projection, the screen mapping, the view transforms and
  // the clipping planes; the screen is that of the engine given, else of
  // the global engine.
  void UpdateFrustum(Engine *engine);

  // The plane that stands for the far plane in a test (its bit stays
  // ClipFar): the far plane, the second or the third far plane, or a plane
  // at a given distance along the view direction.
  struct FarPlane {
    enum Kind : uint8_t { Main, Second, Third, AtDistance };
    Kind kind = Main;
    float distance = 0;
  };
  static constexpr FarPlane UseFar{FarPlane::Main, 0}, UseSecondFar{FarPlane::Second, 0},
      UseThirdFar{FarPlane::Third, 0};
  static constexpr FarPlane UseFarAt(float distance) { return {FarPlane::AtDistance, distance}; }
  // The plane the choice stands for: normal -direction, through the
  // position moved by its distance along the direction.
  Plane GetFarPlane(FarPlane choice) const;

  // The planes among near, far and the four sides of which the sphere lies
  // completely outside (distance <= -radius); `crossed` receives those of
  // which it is not completely inside (distance <= radius).
  uint32_t IsClipped(const Vector3P &center, float radius, uint32_t *crossed = nullptr) const {
    return ClipSphere(nullptr, center, radius, crossed);
  }
  // The same with another plane in place of the far plane.
  uint32_t IsClipped(const Vector3P &center, float radius, FarPlane far, uint32_t *crossed = nullptr) const;
  // The planes among near, the chosen far plane and the four sides whose
  // normal points away from the direction: the clipping of a point at
  // infinity, such as a light's direction.
  uint32_t IsDirectionClipped(const Vector3P &direction, FarPlane far = UseFar) const;
  // Whether the segment, widened by radius, lies outside the frustum: its
  // parameter range [0, 1] is cut by the chosen far plane, then by near and
  // the four sides, until nothing is left.
  bool IsSegmentClipped(const Vector3P &start, const Vector3P &end, float radius, FarPlane far = UseFar) const;
  // The planes of mask of which the world box lies completely outside (its
  // corner furthest along the normal has a distance <= 0).
  uint32_t IsBoxClipped(const Vector3P &minCorner, const Vector3P &maxCorner, uint32_t mask) const;
  // The same for a box in the space of transform.
  uint32_t IsBoxClipped(const Matrix4P &transform, const Vector3P &minCorner, const Vector3P &maxCorner,
                        uint32_t mask) const;
  // The sphere's planes, joined with the box's for the planes the sphere
  // only crosses: a bounding sphere refined by the tighter box.
  uint32_t IsClippedSphereBox(const Vector3P &center, float radius, const Matrix4P &transform,
                              const Vector3P &minCorner, const Vector3P &maxCorner) const;
  // Whether IsClippedSphereBox reports any plane.
  bool IsClippedSphereBoxAny(const Vector3P &center, float radius, const Matrix4P &transform,
                             const Vector3P &minCorner, const Vector3P &maxCorner) const;
  // The planes among near, far and the four sides whose distance at the
  // point is below the margin.
  uint32_t MarginMask(const Vector3P &point, float margin) const;

  // ---- values ----
  float Near() const { return _near; }
  float Far() const { return _far; }
  float Left() const { return _left; }
  float Top() const { return _top; }
  float SecondFar() const { return _secondFar; }
  float ThirdFar() const { return _thirdFar; }
  float AdditionalDistance() const { return _additional; }
  float InvLeft() const { return _invLeft; }
  float InvTop() const { return _invTop; }
  // The two projection scales (horizontal, vertical).
  float ProjectionScaleX() const { return _projection.Orientation().Get(0, 0); }
  float ProjectionScaleY() const { return _projection.Orientation().Get(1, 1); }
  const Matrix4P &Projection() const { return _projection; }
  const Matrix4P &ScreenMatrix() const { return _screen; }
  // World to field-of-view-scaled camera space, and back.
  const Matrix4P &ScaledInvTransform() const { return _scaledInvTransform; }
  const Matrix3P &InvScaledOrientation() const { return _invScaledTransform.Orientation(); }
  const Matrix4P &InvScaledTransform() const { return _invScaledTransform; }
  float AreaFactor() const { return _areaFactor; }
  float InvAreaFactor() const { return _invAreaFactor; }
  const Vector3P &Speed() const { return _speed; }
  void SetSpeed(const Vector3P &speed) { _speed = speed; }
  // Whether the sun's flare is drawn as the lens flare (else the single
  // glare).
  bool LensFlare() const { return _lensFlare; }
  void SetLensFlare(bool on) { _lensFlare = on; }
  // Plane order: near, far, left, right, top, bottom, second far, third far.
  enum PlaneIndex { PNear, PFar, PLeft, PRight, PTop, PBottom, PSecondFar, PThirdFar, NPlanes };
  const Plane &ClipPlane(int index) const { return _planes[index]; }

private:
  // The six clipping planes (near, far, sides) by component, one lane each,
  // for the sphere and box tests; the lanes past them are never reported.
  static constexpr int PlaneLaneCount = 8;
  struct PlaneLanes {
    float nx[PlaneLaneCount], ny[PlaneLaneCount], nz[PlaneLaneCount], d[PlaneLaneCount];
  };
  void SetPlaneLanes();
  // IsClipped with farPlane in place of the far plane (null: the far
  // plane itself).
  uint32_t ClipSphere(const Plane *farPlane, const Vector3P &center, float radius, uint32_t *crossed) const;

  float _near = 1, _far = 100, _left = 1, _top = 1;
  float _secondFar = 1, _thirdFar = 1, _additional = 1;
  float _invLeft = 1, _invTop = 1;
  Matrix4P _screen = MIdentity;
  Matrix4P _projection = MIdentity;
  Matrix3P _scale = M3Identity, _invScale = M3Identity;
  Matrix4P _scaledInvTransform = MIdentity;
  Matrix4P _invScaledTransform = MIdentity;
  float _areaFactor = 1, _invAreaFactor = 1;
  Plane _planes[NPlanes];
  PlaneLanes _planeLanes;
  Vector3P _speed = VZero;
  bool _lensFlare = true;
};
