/*
 * Works out where a light stands, how strongly it falls on a point and how it ranks against other
 * lights. Moving the frame or the own placement ends in OnFrameChanged, which refreshes the cached
 * world position and direction that the calculations here read. A point light's start distance and
 * a reflector's range play the same part: the squared figure drives both the fall-off and the
 * importance. The cone figures of a reflector all come from SetAngle, so the angle must change
 * through it alone.
 */
#include "lib/Scene/lights.hpp"

#include <algorithm>
#include <cmath>

#include "El/ParamArchive/paramArchiveMath.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Engine/tlMaterial.hpp"
#include "lib/Entities/effectValues.hpp"
#include "lib/Scene/sceneInterface.hpp"
#include "lib/Shape/shape.hpp"

namespace {
constexpr float LightReachFactor2 = LightPositionedColored::ReachFactor2;
// Lights draw their glow or flare while the scene's light-flare
// visibility is at least this.
constexpr float LightMinFlareVisibility = 0.01f;
// A point within this distance plus the margin counts as inside a beam.
constexpr float LightBeamNearDistance = 10.0f;
// A viewer is in range while the importance exceeds this part of the
// squared distance.
constexpr float LightRangeFactor = 0.1f;
constexpr float LightDegreesToRadians = 3.14159265358979f / 180.0f;
// The outer and the inner cone as parts of the beam angle, and the inner
// angle the engine is told of.
constexpr float LightOuterConeShare = 0.333f, LightInnerConeShare = 0.222f, LightDescribedInnerShare = 0.6f;
} // namespace

// ---- Light ----

const Vector3P &Light::SetPosition(const Vector3P &position) {
  const Vector3P &result = FrameBase::SetPosition(position);
  // Runs after the base setter because the override reads the new frame; the other way round the
  // world values would lag one move behind.
  OnFrameChanged();
  return result;
}

void Light::SetTransform(const Matrix4P &transform) {
  FrameBase::SetTransform(transform);
  OnFrameChanged();
}

bool Light::IsInRange(const Vector3P &viewer) const {
  // A white light with a stored brightness of 50 has importance 2500, so it is in range below a
  // squared distance of 25000, about 158 units.
  return GetImportance() > LightRangeFactor * viewer.Distance2(_position);
}

int Light::CompareFrom(const Light &other, const Vector3P &from) const {
  // Compares importance / distance^2 cross-multiplied, so a viewer standing at a light causes no
  // division by zero. Importance 100 at distance 10 against 400 at distance 30 gives 100 x 900 -
  // 400 x 100 = 50000, hence 1.
  const float d = GetSortImportance() * other.GetPosition().Distance2(from) -
                  other.GetSortImportance() * GetPosition().Distance2(from);
  return d > 0 ? 1 : d < 0 ? -1 : 0;
}

Vector3P Light::SphereReference(const Vector3P &center, float radius, const Vector3P &camera) {
  const Vector3P toCamera = camera - center;
  const float distance = toCamera.Size();
  // Besides keeping a camera inside the sphere as it is, this keeps a zero distance from the
  // division below when the radius is not negative.
  if (distance <= radius) return camera;
  return center + toCamera * (radius / distance);
}

int Light::CompareForSphere(const Light &other, const Vector3P &center, float radius, const Vector3P &camera) const {
  return CompareFrom(other, SphereReference(center, radius, camera));
}

// ---- LightPositioned ----

void LightPositioned::SetOwnPlacement(const Vector3P &position, const Vector3P &direction) {
  _ownPosition = position;
  _ownDirection = direction;
  OnFrameChanged();
}

// Replaces the base version, which would put the light at the frame's origin instead of at its own
// position within the frame.
void LightPositioned::OnFrameChanged() {
  const Matrix4P &frame = Transform();
  SetWorldPosition(frame.FastTransform(_ownPosition));
  const Vector3P direction = frame.Rotate(_ownDirection);
  // A degenerate frame keeps the last direction rather than a NaN one.
  if (direction.SquareSize() > 0) _direction = direction.Normalized();
}

// ---- LightPositionedColored ----

void LightPositionedColored::PrepareColors(const TLMaterial &material, float factor) {
  // The combined colours are a snapshot: a later change of the diffuse or ambient colour does not
  // reach them until this runs again with a material.
  _combinedAmbient = (material.diffuse * _diffuse + material.ambient * _ambient) * factor;
  _combinedDiffuse = _diffuse * material.emissive * factor;
}

float LightPositionedColored::ImportanceOf(float brightness, const float *weights) const {
  // Null weights count as 1 for each channel. Brightness 200 with diffuse (1, 0.5, 0) then gives
  // 40000 x (0.299 + 0.2935) = 23700.
  const float w[3] = {weights ? weights[0] : 1, weights ? weights[1] : 1, weights ? weights[2] : 1};
  return brightness * brightness * (0.299f * w[0] * _diffuse.r + 0.587f * w[1] * _diffuse.g + 0.114f * w[2] * _diffuse.b);
}

void LightPositionedColored::LoadColors(const ParamEntry &cls) {
  ::GetColor(_diffuse, *(cls >> "color"));
  ::GetColor(_ambient, *(cls >> "ambient"));
  // Goes through the virtual setter, so the derived light stores the value times BrightnessScale:
  // an entry of 4 becomes 200.
  SetBrightness((cls >> "brightness")->GetFloat());
}

// ---- LightPoint ----

float LightPoint::GetImportance() const { return ImportanceOf(_startAtten, nullptr); }

float LightPoint::GetImportanceWeighted(const float *weights) const { return ImportanceOf(_startAtten, weights); }

float LightPoint::GetIntensity(const Vector3P &point, const Vector3P &direction) const {
  const Vector3P v = point - GetPosition();
  const float d2 = v.SquareSize();
  const float start2 = _startAtten * _startAtten;
  // With a start distance of 50, a surface facing the light gets 1 at distance 40, 2500 / 10000 =
  // 0.25 at 100, and 0 from 500 on. This test comes first and so spares distant points the square
  // root.
  if (LightReachFactor2 * start2 <= d2) return 0;
  // At the light's own position the way to the light has no direction:
  // no light falls rather than 0 / 0.
  const float c = d2 > 0 ? -direction.DotProduct(v) / std::sqrt(d2) : 0.0f;
  if (d2 < start2) return c;
  return c * start2 / d2;
}

void LightPoint::Describe(LightDescription &out, float factor) const {
  // The reset leaves the angle fields at 0, as no line below sets them for a point light.
  out = LightDescription();
  out.kind = 1;
  out.direction = GetDirection();
  out.position = GetPosition();
  out.diffuse = _diffuse * factor;
  out.ambient = _ambient * factor;
  out.range = _startAtten;
}

void LightPoint::LoadColors(const ParamEntry &cls, const EffectValueContext &values) {
  _diffuse = values.Colour(*(cls >> "color"));
  _ambient = values.Colour(*(cls >> "ambient"));
  SetBrightness(values.Value(*(cls >> "brightness")));
}

LSError LightPoint::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(::Serialize(ar, "diffuse", _diffuse, 1), "::Serialize(ar, \"diffuse\", _diffuse, 1)");
  PAR_CHECK_AS(::Serialize(ar, "ambient", _ambient, 1), "::Serialize(ar, \"ambient\", _ambient, 1)");
  // The start distance goes straight to and from the member, not through SetBrightness, so
  // BrightnessScale is not applied a second time on loading.
  PAR_CHECK_AS(ar.Serialize("brightness", _startAtten, 1), "ar.Serialize(\"brightness\", _startAtten, 1)");
  return LSOK;
}

// ---- LightReflector ----

LightReflector::LightReflector(const Color &diffuse, const Color &ambient, float angle)
    : LightPositionedColored(diffuse, ambient) {
  // Derives the cone figures; the range stays at DefaultRange until SetBrightness is called.
  SetAngle(angle);
}

// Defined here, where shape.hpp is included: the header only forward-declares the class of the
// flare model that the Ref member releases.
LightReflector::~LightReflector() = default;

// The cone shares are measured from the axis. A beam angle of 90 gives a half-angle tangent of 1,
// an outer cone at 29.97 degrees (squared cosine 0.750) and an inner one at 19.98 degrees (0.883).
// The squares let the cone tests work on squared lengths without a root.
void LightReflector::SetAngle(float angle) {
  _angle = angle;
  const float radians = angle * LightDegreesToRadians;
  _tanHalfAngle = std::tan(radians * 0.5f);
  _cosOuter = std::cos(LightOuterConeShare * radians);
  _cosInner = std::cos(LightInnerConeShare * radians);
  _cosOuter2 = _cosOuter * _cosOuter;
  _cosInner2 = _cosInner * _cosInner;
}

void LightReflector::SetFlare(LODShapeWithShadow *model, float size, bool flag) {
  _flareModel = model;
  _flareSize = size;
  _flareFlag = flag ? 1 : 0;
}

float LightReflector::GetImportance() const { return ImportanceOf(_range, nullptr); }

float LightReflector::GetImportanceWeighted(const float *weights) const { return ImportanceOf(_range, weights); }

// Expects a point within the outer cone, since outside it the result would be negative. At 90
// degrees and d2 = 100 the bounds are 88.3 and 75.0, so axial2 = 81.7 fades to 6.7 / 13.3, about
// 0.5.
float LightReflector::ConeFade(float axial2, float d2) const {
  const float inner2 = _cosInner2 * d2, outer2 = _cosOuter2 * d2;
  if (axial2 > inner2) return 1;
  return (axial2 - outer2) / (inner2 - outer2);
}

float LightReflector::GetIntensity(const Vector3P &point, const Vector3P &direction) const {
  if (!HasBeam()) return 0;
  const Vector3P v = point - GetPosition();
  const float d2 = v.SquareSize();
  const float r2 = _range * _range;
  const float axial = GetDirection().DotProduct(v);
  // The sign of the axial part must be tested before it is squared, or points behind the light
  // would pass the cone test. A positive value also means the point is not at the light, so the
  // divisions by d2 and its root below hold.
  if (axial <= 0 || LightReachFactor2 * r2 <= d2) return 0;
  const float axial2 = axial * axial;
  // Written as a negated comparison so that a value that is not a number also ends in 0.
  if (!(_cosOuter2 * d2 <= axial2)) return 0;
  const float a = d2 < r2 ? 1.0f : r2 / d2;
  const float c = -direction.DotProduct(v) / std::sqrt(d2);
  // Unlike a point light, a reflector gives 0 rather than a negative value for a surface facing
  // away.
  if (c <= 0) return 0;
  return ConeFade(axial2, d2) * a * c;
}

bool LightReflector::IsOutsideBeam(const Vector3P &point, float margin) const {
  if (!HasBeam()) return true;
  const Vector3P v = point - GetPosition();
  const float a = v.Size();
  if (!(a > margin + LightBeamNearDistance)) return false;
  // For a point 110 away in a 90 degree beam with margin 5, the axis point lies 100 along the beam
  // and the point counts as outside when it is more than 5 + 110 = 115 from it.
  const Vector3P axisPoint = GetPosition() + GetDirection() * (a - LightBeamNearDistance);
  return point.Distance(axisPoint) > margin + _tanHalfAngle * a;
}

void LightReflector::Draw(int clipFlags, bool skip) {
  // The scene may not exist, so it is checked before its flare visibility is asked for.
  if (skip || !GScene) return;
  if (!(GScene->GetLightFlareVisibility() >= LightMinFlareVisibility)) return;
  GScene->DrawLightFlare(_flareModel, _diffuse, GetPosition(), _flareSize, _flareFlag != 0);
}

void LightReflector::Describe(LightDescription &out, float factor) const {
  out = LightDescription();
  out.kind = 2;
  out.direction = GetDirection();
  out.position = GetPosition();
  out.diffuse = _diffuse * factor;
  out.ambient = _ambient * factor;
  out.range = _range;
  const float radians = _angle * LightDegreesToRadians;
  out.angle = radians;
  // This inner angle is separate from the inner cone in SetAngle: a 90 degree beam is described as
  // 1.571 and 0.942 radians, while the lighting here fades between its own two cosines.
  out.innerAngle = LightDescribedInnerShare * radians;
  out.tanHalfAngle = _tanHalfAngle;
}
