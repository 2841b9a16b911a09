/*
 * Bends an object's transform for wind and draws through the bent copy, and gives coloured objects
 * their model settings and flags. Both draw paths take the game time and reach BendTransformOf,
 * which gathers wind, centre and a seed from the object's id and passes them to WindBendTransform.
 * The same id, time, wind and parameters give the same bend, so no sway state is stored.
 */
#include "lib/Objects/objectVariants.hpp"

#include <bit>
#include <cmath>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/world.hpp"

namespace {

// seed + n with the 32-bit wrap-around.
int32_t WindSeedPlus(int32_t seed, int64_t n) { return int32_t(uint32_t(seed) + uint32_t(n)); }

} // namespace

// The time part counts turns: speed is in turns per second, varied per object by h0, and h1 shifts
// the start. With h0 = 0.5, speed 0.5 and 2000 ms the factor is 1.0, which makes one full turn
// plus h1.
float WindBendPhase(int32_t seed, const WindParameters &pars, int32_t timeMs) {
  constexpr float TwoPi = 6.2831855f;
  float h0 = HashRandom(seed), h1 = HashRandom(WindSeedPlus(seed, 1));
  return ((0.2f * h0 + 1.0f - 0.1f) * float(timeMs) * pars.speed * 0.001f + h1) * TwoPi;
}

void WindBendTransform(Matrix4P &transform, int32_t seed, const WindParameters &pars, const Vector3P &center,
                       const Vector3P &windIn, int32_t timeMs) {
  Vector3P wind = windIn;
  if (pars.aroundCentre && pars.offset > 0) {
    // A copy is orthonormalized, so a scaled object does not change the wind's strength and its
    // transform keeps its scale.
    Matrix3P orientation = transform.Orientation();
    orientation.Orthonormalize();
    wind = orientation * wind;
  }
  float h2 = HashRandom(WindSeedPlus(seed, 2));
  float phase = WindBendPhase(seed, pars, timeMs);
  float a = std::sin(phase) * pars.amplitude + pars.offset;
  // The part a pushes along the wind and b across it. With h2 from 0 to 1 the factor of b runs
  // from -0.2 to 0.2.
  float b = pars.amplitude * std::cos(phase) * (0.4f * h2 - 0.2f);
  float l = a * wind.X() - b * wind.Z();
  float m = a * wind.Z() + b * wind.X();
  // Scales (l, 1, m) to about unit length, so the model leans without growing. For l = 0.75 and m
  // = 0, k is about 0.8 and lk about 0.6.
  float k = WindFastInvSqrt(l * l + m * m + 1.0f);
  float lk = l * k, mk = m * k;
  if (pars.aroundCentre) {
    // The model bends about the height of its centre.
    float cy = center.Y();
    Matrix4P bend(Matrix3P(Vector3P(1, 0, 0), Vector3P(lk, k, mk), Vector3P(0, 0, 1)),
                  Vector3P(lk * cy, k * cy - cy, mk * cy));
    transform = transform * bend;
    return;
  }
  Matrix3P &orientation = transform.Orientation();
  Vector3P newY;
  for (int c = 0; c < 3; ++c) {
    // The column is copied out first, because the setters below overwrite the same matrix.
    Vector3P v = orientation.Column(c);
    Vector3P bent(v.X() + lk * v.Y(), k * v.Y(), v.Z() + mk * v.Y());
    newY[c] = bent.Y();
    if (c == 0) orientation.SetDirectionAside(bent);
    else if (c == 1) orientation.SetDirectionUp(bent);
    else orientation.SetDirection(bent);
  }
  // The height of the turned and bent centre over the position. The position shifts with it: u =
  // 5, k = 0.8 and lk = 0.6 move it by 3 in X and -1 in Y.
  float u = center.DotProduct(newY);
  transform.SetPosition(transform.Position() + Vector3P(lk * u, k * u - u, mk * u));
}

void ObjectWindAnim::BendTransformOf(const Object &object, Matrix4P &transform, int32_t timeMs) const {
  Vector3P wind = GWorld ? GWorld->GetWind(transform.Position()) : VZero;
  Vector3P center = _shape ? _shape->_boundingCenter : VZero;
  // An encoded id of 5 gives seed -5, and the bend then hashes -5, -4 and -3.
  WindBendTransform(transform, WindSeedPlus(0, -int64_t(object.GetObjectIdRaw().Encode())), GetWindParameters(),
                    center, wind, timeMs);
}

void ObjectWindAnim::Draw(int cb, int level, uint32_t clipFlags, const DrawParameters &dp, const ObjectDrawInfo &info,
                          float distance2, const Matrix4P &transform, SortObject *entry) {
  if (dp.IsShadowPass()) {
    Object::Draw(cb, level, clipFlags, dp, info, distance2, transform, entry);
    return;
  }
  Matrix4P bent = transform;
  BendTransform(bent, GameTimeMs());
  Object::Draw(cb, level, clipFlags, dp, info, distance2, bent, entry);
}

void ObjectWindAnim::DrawLevelPrimitives(int cb, int level, uint32_t clipFlags, const DrawParameters &dp,
                                         const ObjectInstanceInfo *instances, int count, float distance2,
                                         const LightList &lights, SortObject *entry, float coveredArea) {
  constexpr float SwayVisibleArea = 400.0f;
  if (dp.IsShadowPass() || coveredArea <= SwayVisibleArea || count <= 0 || !instances) {
    Object::DrawLevelPrimitives(cb, level, clipFlags, dp, instances, count, distance2, lights, entry, coveredArea);
    return;
  }
  // The bend works on a copy, so the caller's transforms stay unbent and the sway cannot add up
  // over draws. An instance without an object sways with this object's phase.
  std::vector<ObjectInstanceInfo> bent(instances, instances + count);
  const int32_t time = GameTimeMs();
  for (ObjectInstanceInfo &instance : bent)
    BendTransformOf(instance.object ? *instance.object : *this, instance.transform, time);
  Object::DrawLevelPrimitives(cb, level, clipFlags, dp, bent.data(), count, distance2, lights, entry, coveredArea);
}

int ObjectWindAnim::VegetationModeStep() const { return _shape && _shape->_isThroughShader ? 0 : 1; }

float ObjectWindAnim::GetBoundingBox(Vector3P (&box)[2]) const {
  const float radius = Object::GetBoundingBox(box);
  box[0] = box[0] * WindBoundsFactor;
  box[1] = box[1] * WindBoundsFactor;
  return radius * WindBoundsFactor;
}

ObjectColored::ObjectColored(LODShapeWithShadow *shape, const CreateObjectId &id) : Object(shape, id) {
  // These settings are made on the model itself, so they also hold for other objects that use it.
  if (shape) {
    shape->MakeLevelsPermanent(false);
    shape->ClearCanInstance();
  }
}

uint32_t ObjectColored::GetSpecialFlags() const {
  // The flags are joined, so an object can add to its model's flags but not clear one.
  return _shape ? (_shape->GetSpecial() | _specialFlags) : _specialFlags;
}
