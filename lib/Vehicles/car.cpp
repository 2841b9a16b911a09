/*
 * Sets up a car's springs, launcher smoke and wheel tracks from its type, then answers queries on
 * drag, thrust, steering, launcher and dampers from that state. The constructor sizes the spring
 * array that the damper query later checks its index against.
 */
#include "lib/Vehicles/car.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "lib/Engine/paramFileExt.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Vehicles/carType.hpp"
#include "lib/Vehicles/vehicleMath.hpp"

namespace {

// The interval of the rocket exhaust's smoke until its class sets one.
constexpr float ScudSmokeInterval = 0.05f;
// The drag's scale: per unit of mass over this.
constexpr float DragMass = 1700.0f;

// The fabs keeps the sign of v in the squared term. For v = 10 with 9, 110 and 10 the sum is 900 +
// 1100 + 10 = 2010, which Friction doubles for a mass of 3400.
float Drag(float v, float a, float b, float c) { return a * v * std::fabs(v) + b * v + c * SignOf(v); }

} // namespace

// With a null type the springs are never set up and there is no smoke source.
Car::Car(CarType *type, Person *driver) : TankOrCar(type, driver), _carType(type) {
  if (!type) return;
  const Dampers &dampers = type->GetDampers();
  dampers.InitPositions(_springCompression);
  // Sized from the compressions, so InitPositions has to run first.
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
}

Car::~Car() = default;

bool Car::IsKindOf(const ObjectClassToken &token) const {
  return &token == &CarClassToken || TankOrCar::IsKindOf(token);
}

Vector3P Car::Friction(const Vector3P &speed) const {
  const float scale = GetMass() / DragMass;
  return Vector3P(Drag(speed.X(), 10, 20, 10), Drag(speed.Y(), 7, 20, 10), Drag(speed.Z(), 9, 110, 10)) * scale;
}

float Car::GetThrust() const { return std::fabs(_thrust); }

float Car::GetThrustWanted() const { return std::fabs(_thrustWanted); }

float Car::GetDrivingWheelPos() const { return std::clamp(_turnAverage + _turnBySpeed, -1.0f, 1.0f); }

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
