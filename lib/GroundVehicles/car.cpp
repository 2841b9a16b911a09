/*
 * Sets up a car from its type, releases its parts, and answers the questions the base classes ask
 * about thrust, drag, engine sound, damage and aiming. The constructor turns the type's dampers,
 * rocket model and configuration entry into per-car state. The queries are const: they read that
 * state and the current motion and change nothing in the car. Several extend the base class's
 * answer rather than replace it. The type may be null, so queries that read it check it first and
 * fall back to zero or false.
 */
#include "lib/GroundVehicles/car.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "Es/Strings/rString.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/magazineType.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/GroundVehicles/carType.hpp"
#include "lib/Vehicles/vehicleClassRows.hpp"
#include "lib/Vehicles/vehicleMath.hpp"
#include "lib/World/soundSystem.hpp"

namespace {

// The rows of the "car" simulation in the type factory and the entity creator.
[[maybe_unused]] const bool CarClassRegistered =
    RegisterVehicleClass<CarType, Car>(TypeClassSlot::Car, EntityCreatorSlot::Car);

// The interval of the rocket exhaust's smoke until its class sets one.
constexpr float ScudSmokeInterval = 0.05f;
// Both simulation steps of a car (s).
constexpr float CarSimulationStep = 1.0f / 15.0f;
// The drag's scale: per unit of mass over this.
constexpr float DragMass = 1700.0f;

// The product v * |v| keeps the sign that a plain square would lose, so the quadratic term follows
// the direction of motion like the other two. With v = -10 and factors 10, 20, 10 the terms are
// -1000, -200 and -10, together -1210.
float Drag(float v, float a, float b, float c) { return a * v * std::fabs(v) + b * v + c * SignOf(v); }

} // namespace

Car::Car(CarType *type, Person *driver) : TankOrCar(type, driver), _carType(type) {
  // Without a type the spring arrays stay empty and there is no smoke source, so GetDamperValue
  // then answers 0 for every index.
  if (!type) return;
  const Dampers &dampers = type->GetDampers();
  dampers.InitPositions(_springCompression);
  // The flags take their size from the compression array, so this must follow InitPositions to
  // keep one flag per spring.
  _springProcessed.Resize(_springCompression.Size());
  for (int i = 0; i < _springProcessed.Size(); ++i) _springProcessed[i] = false;
  if (type->GetScudModel()) {
    _scudSmoke = std::make_unique<WeaponCloudsSource>(ScudSmokeInterval);
    // A missing class is reported by the lookup; the smoke keeps its
    // defaults then.
    const ParamEntryPtr cloudlets = Pars() >> "CfgCloudlets";
    const ParamEntryPtr smoke = cloudlets && !cloudlets->IsError() ? *cloudlets >> "CloudletsScud" : ParamEntryPtr();
    if (smoke && !smoke->IsError() && smoke->IsClass()) _scudSmoke->Load(*smoke);
    _scudSmoke->Start(FLT_MAX);
  }
  if (_shape && type->HasParamEntry()) _wheelTracks.Init(*_shape, *type->GetParamEntry());
  SetSimulationSteps(CarSimulationStep, CarSimulationStep);
  RandomizeSimulationTime();
  SetStopped(true);
  if (const ParamEntryPtr &cls = type->GetParamEntry()) _gearBox.Load(*cls >> "gearBox", type->GetMaxSpeed());
}

Car::~Car() {
  // The car's own parts go in this order before the ground vehicle's.
  _wheelTracks = TrackDrawQuad();
  _springCompression.Clear();
  _springProcessed.Clear();
  _plateNumber = RString();
  _scudSmoke.reset();
  _hornWaves.Clear();
}

bool Car::IsKindOf(const ObjectClassToken &token) const {
  return &token == &CarClassToken || TankOrCar::IsKindOf(token);
}

// Each axis has its own factors: the linear term is 110 forwards against 20 sideways and
// vertically. A mass of 3400 doubles the result.
Vector3P Car::Friction(const Vector3P &speed) const {
  const float scale = GetMass() / DragMass;
  return Vector3P(Drag(speed.X(), 10, 20, 10), Drag(speed.Y(), 7, 20, 10), Drag(speed.Z(), 9, 110, 10)) * scale;
}

float Car::GetThrust() const { return std::fabs(_thrust); }

float Car::GetThrustWanted() const { return std::fabs(_thrustWanted); }

float Car::GetDrivingWheelPos() const { return std::clamp(_turnAverage + _turnBySpeed, -1.0f, 1.0f); }

// The value rises during state 1 to 2, holds at 1 until 3 and then climbs past 1 without a jump:
// 1.4 gives 0.4, 2.5 gives 1 and 3.25 gives 1.25. Callers must not assume an upper bound of 1.
float Car::GetScudLaunchPhase() const {
  const float state = _scudState;
  if (state < 1) return 0.0f;
  if (state < 2) return state - 1;
  if (state < 3) return 1.0f;
  return state - 2;
}

float Car::GetDamperValue(int damper) const {
  return damper >= 0 && damper < _springCompression.Size() ? _springCompression[damper] : 0.0f;
}

// ---- answers to the bases' queries ----

namespace {
// A wheel or the engine at this damage takes the car out of use.
constexpr float CarUnusableDamage = 0.9f;
} // namespace

float Car::GetEngineSound(float &frequency) const {
  frequency = (0.05f * _lightRandom + 0.95f) * _rpm * 1.2f;
  return (std::fabs(_thrust) + 1.0f) * 0.5f;
}

float Car::GetSpeedRatio() const {
  const float maxSpeed = _carType ? _carType->GetMaxSpeed() / 3.6f : 0.0f;
  // A type that may not move has no ratio (and would divide by zero).
  if (!(maxSpeed > 0.0f)) return 0.0f;
  // Both sides stay squared, which saves a root but makes the ratio quadratic: at 10 m/s with a
  // maximum of 72 km/h (20 m/s) it is 0.25, not 0.5.
  return _speed.SquareSize() / (maxSpeed * maxSpeed);
}

void Car::GetForceFeedback(ForceFeedbackValues &values) const {
  // The base fills the values first; slots 2 to 4 are then overwritten, so the order matters.
  TankOrCar::GetForceFeedback(values);
  const float maxSpeed = _carType ? _carType->GetMaxSpeed() / 3.6f : 0.0f;
  const float ratio = maxSpeed > 0.0f ? std::fabs(_modelSpeed.Z()) / maxSpeed : 0.0f;
  values.values[2] = maxSpeed > 0.0f ? std::clamp(1.5f * ratio + 0.3f, 0.0f, 1.0f) : 0.0f;
  values.values[3] = 0.3f;
  values.values[4] = 0.1f * VectorWorldToModel(GetAcceleration()).Y();
}

bool Car::WheelsOrEngineDestroyed() const {
  if (!_carType) return false;
  // A negative index means there is no such hit part, and it counts as undamaged.
  const auto damaged = [this](int index) { return index >= 0 && GetHitPartDamage(index) >= CarUnusableDamage; };
  const bool left = damaged(_carType->GetHitWheel(CarType::WheelLF)) || damaged(_carType->GetHitWheel(CarType::WheelLB));
  const bool right = damaged(_carType->GetHitWheel(CarType::WheelRF)) || damaged(_carType->GetHitWheel(CarType::WheelRB));
  return left || right || damaged(_carType->GetHitEngine());
}

bool Car::CanBeUsed() const { return !WheelsOrEngineDestroyed() && TankOrCar::CanBeUsed(); }

bool Car::CanBeOperated() const { return !WheelsOrEngineDestroyed() && TankOrCar::CanBeOperated(); }

RString Car::DebugText() const {
  const RString base = TankOrCar::DebugText();
  const Vector3P &direction = Orientation().Direction();
  // The slopes start at zero so that the text shows a slope of 0 % when there is no landscape to
  // ask.
  float slopeX = 0.0f, slopeZ = 0.0f;
  if (GLandscape) GLandscape->RoadSurfaceYPos(GetPosition(), &slopeX, &slopeZ);
  return FormatString("%s Slope %.0f %% %s %.2f,(%.2f) RF %.1f,%.1f", base.Data(),
                      double((direction.X() * slopeX + direction.Z() * slopeZ) * 100.0f), _pilotBrake ? "B" : "E",
                      double(_thrustWanted), double(_turnWanted), double(_reverseTimeLeft), double(_forwardTimeLeft));
}

bool Car::IsInCombatMode() const { return DriverInCombatMode(); }

void Car::AimingPosition(Vector3P &out, const WeaponType *weapon) const {
  CrewOrObjectAimingPosition(out, weapon);
}
