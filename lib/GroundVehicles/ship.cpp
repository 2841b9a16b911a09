/*
 * Answers what other systems ask of a boat: its engine sound, thrust, camera distance and boarding
 * points. Many of the engine figures come from the two actual throttles, _thrustL and _thrustR,
 * which this code reads but does not move. Each boarding query picks a list of points from the
 * boat's type or from a turret's type and hands it to HighestOf, which ranks them by the heights
 * GetInSurfaceY finds. An empty list is the way a query asks for the default point.
 */
#include "lib/GroundVehicles/ship.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "El/Math/random.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/GroundVehicles/shipType.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/Vehicles/vehicleClassRows.hpp"

namespace {

// The rows of the "ship" simulation in the type factory and the entity creator.
[[maybe_unused]] const bool ShipClassRegistered =
    RegisterVehicleClass<ShipType, ShipWithAI>(TypeClassSlot::Ship, EntityCreatorSlot::Ship);


// The pitch variation is 1 - this x a draw in [0, 1).
constexpr float ShipPitchSpread = 0.05f;
// A camera effect sits at least this far from a boat.
constexpr float ShipCameraDistance = 20.0f;
} // namespace

Ship::Ship(ShipType *type, Person *driver) : TankOrCar(type, driver), _shipType(type) {
  // Drawn once per boat, giving a factor above 0.95 and up to 1 that GetEngineSound applies. It
  // precedes the type check, so a boat without a type has one too.
  _pitchVariation = 1.0f - ShipPitchSpread * GRandGen.NextFloat();
  if (!type) return;
  _leftEngineEffect.Init(type->GetLeftEngineEffect(), this, ShipType::EngineEffectKind);
  _rightEngineEffect.Init(type->GetRightEngineEffect(), this, ShipType::EngineEffectKind);
}

Ship::~Ship() {
  _leftEngineEffect = EffectsSource();
  _rightEngineEffect = EffectsSource();
}

// The lock must outlive both animation calls, since they work on the locked level. The range test
// comes first so that no lock is tried on a level the shape does not have.
void Ship::Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) {
  if (!_shape || level < 0 || level >= _shape->NLevels()) return;
  ShapeUsedLock lock(_shape, level);
  if (!lock) return;
  AnimateGunFlash(context, level);
  TankOrCar::Animate(context, level, skinned, parent, distance2);
}

void Ship::AimingPosition(Vector3P &out, const WeaponType *weapon) const { CrewOrObjectAimingPosition(out, weapon); }

void Ship::ResetStatus() {
  TankOrCar::ResetStatus();
  _sink = 0.0f;
}

// A shape size of 15 gives 30, while a size of 8 gives 16 and is raised to 20, as is a boat
// without a type.
float Ship::CameraFigureA() const {
  const float size = _shipType ? _shipType->GetShapeSize() : 0.0f;
  return std::max(ShipCameraDistance, 2.0f * size);
}

// Magnitudes are averaged so that opposed throttles do not cancel: 0.5 and -0.5 give 0.5, not 0.
float Ship::GetEngineRpm() const { return (std::fabs(_thrustL) + std::fabs(_thrustR)) * 0.5f; }

// Names Transport explicitly to bypass the TankOrCar level, as the next two queries do.
float Ship::GetSteerAheadSimul() const { return Transport::GetSteerAheadSimul(); }

float Ship::GetSteerAheadPlan() const { return Transport::GetSteerAheadPlan(); }

float Ship::GetPrecision() const { return Transport::GetPrecision(); }

float Ship::GetThrust() const { return GetEngineRpm(); }

float Ship::GetDrivingWheelPos() const { return (_thrustR - _thrustL) * 0.5f; }

float Ship::GetEngineSound(float &frequency) const {
  if (IsEngineOff()) {
    frequency = 1.0f;
    return 0.0f;
  }
  const float x = GetEngineRpm();
  // At x = 0 this is 0.6 times the pitch variation with volume 0.5; at x = 1 it is 1.44 times with
  // volume 1.
  frequency = (0.7f * x + 0.5f) * _pitchVariation * 1.2f;
  return (x + 1.0f) * 0.5f;
}

float Ship::GetSpeedRatio(float &first) const {
  // The type's top speed is in km/h and _speed in m/s. With 36 km/h and a boat at 5 m/s, r is 0.5,
  // first is 1.0 and the answer 0.55.
  const float vmax = _shipType ? _shipType->GetMaxSpeed() / 3.6f : 0.0f;
  const float r = vmax > 0.0f ? _speed.Size() / vmax : 0.0f;
  first = 0.7f + 0.6f * r;
  return 0.1f + 0.9f * r;
}

float Ship::GetThrustWanted() const { return (std::fabs(_thrustLWanted) + std::fabs(_thrustRWanted)) * 0.5f; }

// ---- get-in points ----

bool Ship::GetInSurfaceY(const Vector3P &position, float &y) const {
  if (!GLandscape) return false;
  const float size = GLandscape->GetLandSize();
  const float x = position.X(), z = position.Z();
  // The negated test also rejects NaN coordinates. On each false return y is left untouched.
  if (!(x >= 0.0f && z >= 0.0f && x < size && z < size)) return false;
  const float height = GLandscape->RoadSurfaceY(x, z);
  if (!std::isfinite(height)) return false;
  y = height;
  return true;
}

// Points are compared by surface height alone, not by distance to the person. The strict
// comparison keeps the earlier of two equally high points, and point matters only for the
// fallback.
WorldGetInPoint Ship::HighestOf(const AutoArray<::GetInPoint> &points, const Vector3P &point) const {
  float best = -FLT_MAX;
  WorldGetInPoint result;
  bool found = false;
  for (const ::GetInPoint &indices : points) {
    WorldGetInPoint candidate = GetInPointOf(indices);
    float y = 0.0f;
    if (!GetInSurfaceY(candidate.position, y)) continue;
    if (!found || y > best) {
      best = y;
      candidate.position[1] = y;
      result = candidate;
      found = true;
    }
  }
  if (found) return result;
  result = GetInPoint(point);
  float y = 0.0f;
  // Without a surface here either, the default point keeps its own height.
  if (GetInSurfaceY(result.position, y)) result.position[1] = y;
  return result;
}

WorldGetInPoint Ship::NearestGetInPointDriver(const Person *, const Vector3P &point) const {
  if (!Type()) return HighestOf(AutoArray<::GetInPoint>(), point);
  return HighestOf(Type()->GetDriverGetInPoints(), point);
}

WorldGetInPoint Ship::NearestGetInPointCommander(const Person *, const Vector3P &point) const {
  TurretContext context;
  // The context is read only after the lookup has succeeded; the gunner and turret queries rely on
  // the same short-circuit order.
  if (!GetPrimaryObserverTurret(context) || !context._turretType) return HighestOf(AutoArray<::GetInPoint>(), point);
  return HighestOf(context._turretType->GetGetInPoints(), point);
}

WorldGetInPoint Ship::NearestGetInPointGunner(const Person *, const Vector3P &point) const {
  TurretContext context;
  if (!GetPrimaryGunnerTurret(context) || !context._turretType) return HighestOf(AutoArray<::GetInPoint>(), point);
  return HighestOf(context._turretType->GetGetInPoints(), point);
}

WorldGetInPoint Ship::NearestGetInPointTurret(const Turret *turret, const Person *, const Vector3P &point) const {
  TurretContext context;
  if (!turret || !FindTurretByTurret(turret, context) || !context._turretType)
    return HighestOf(AutoArray<::GetInPoint>(), point);
  return HighestOf(context._turretType->GetGetInPoints(), point);
}

WorldGetInPoint Ship::NearestGetInPointCargo(int cargoIndex, const Person *, const Vector3P &point) const {
  if (!Type()) return HighestOf(AutoArray<::GetInPoint>(), point);
  return HighestOf(Type()->GetCargoGetInPoints(cargoIndex), point);
}

// ---- the boat with its AI driver ----

ShipWithAI::ShipWithAI(ShipType *type, Person *driver) : Ship(type, driver) {}

// Any state but SSNone counts as stopping, so _stopPosition must be set before the state leaves
// SSNone.
Vector3P ShipWithAI::PredictPosition() const {
  return _stopState != SSNone ? _stopPosition : Ship::PredictPosition();
}
