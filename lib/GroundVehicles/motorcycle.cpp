#include "lib/GroundVehicles/motorcycle.hpp"

#include <algorithm>
#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/rString.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/GroundVehicles/motorcycleType.hpp"
#include "lib/Vehicles/vehicleClassRows.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundSystem.hpp"
#include "lib/World/world.hpp"

namespace {

// The rows of the "motorcycle" simulation in the type factory and the entity creator.
[[maybe_unused]] const bool MotorcycleClassRegistered =
    RegisterVehicleClass<MotorcycleType, Motorcycle>(TypeClassSlot::Motorcycle, EntityCreatorSlot::Motorcycle);

// Both simulation steps of a bike (s).
constexpr float MotoSimulationStep = 1.0f / 15.0f;
// A wheel or the engine at this damage takes the bike out of use.
constexpr float MotoUnusableDamage = 0.9f;
// The handlebar's share of the steering-wheel source.
constexpr float MotoWheelPosShare = 1.0f / 30.0f;
// The view rolls by this share of the lean (rad).
constexpr float MotoViewRoll = -0.5f;

} // namespace

Motorcycle::Motorcycle(MotorcycleType *type, Person *driver) : TankOrCar(type, driver), _motorcycleType(type) {
  SetSimulationSteps(MotoSimulationStep, MotoSimulationStep);
  RandomizeSimulationTime();
  _rpm = 0.0f;
  _rpmWanted = 0.0f;
  if (!type) return;
  if (const ParamEntryPtr &cls = type->GetParamEntry()) {
    _gearBox.Load(*cls >> "gearBox", type->GetMaxSpeed());
    if (_shape) _wheelTracks.Init(*_shape, *cls);
  }
  type->GetDampers().InitPositions(_springCompression);
}

Motorcycle::~Motorcycle() {
  // The bike's own parts go in this order before the ground vehicle's.
  _wheelTracks = TrackDrawPair();
  _springCompression.Clear();
  _plateNumber = RString();
  _hornSound = nullptr;
}

bool Motorcycle::IsBicycle() const { return _motorcycleType && _motorcycleType->IsBicycle(); }

float Motorcycle::GetPedalsPhase() const {
  // A rider's own pedalling value is 0 for every person this engine has.
  return GetDriver() ? 0.0f : _wheelPhase;
}

// ---- answers to the bases' queries ----

float Motorcycle::GetThrust() const { return std::fabs(_thrust); }

float Motorcycle::GetThrustWanted() const { return std::fabs(_thrustWanted); }

float Motorcycle::GetDrivingWheelPos() const {
  return std::clamp(_turn + _turnBySpeed, -1.0f, 1.0f) * MotoWheelPosShare;
}

float Motorcycle::GetDamperValue(int damper) const {
  return damper >= 0 && damper < _springCompression.Size() ? _springCompression[damper] : 0.0f;
}

float Motorcycle::GetEngineRpm() const {
  if (IsBicycle()) return std::max(_thrust, 0.0f);
  return (std::fabs(_thrust) + 1.0f) * 0.5f;
}

float Motorcycle::GetEngineSound(float &frequency) const {
  frequency = (0.05f * _lightRandom + 0.95f) * _rpm * 1.2f;
  return GetEngineRpm();
}

float Motorcycle::GetSpeedRatio() const {
  const float maxSpeed = _motorcycleType ? _motorcycleType->GetMaxSpeed() / 3.6f : 0.0f;
  // A type that may not move has no ratio (and would divide by zero).
  if (!(maxSpeed > 0.0f)) return 0.0f;
  return _speed.SquareSize() / (maxSpeed * maxSpeed);
}

float Motorcycle::GetDriverTimeFactor() const { return IsBicycle() ? std::max(_thrust, 0.0f) : 1.0f; }

bool Motorcycle::WheelsOrEngineDestroyed() const {
  if (!_motorcycleType) return false;
  const auto damaged = [this](int index) { return index >= 0 && GetHitPartDamage(index) >= MotoUnusableDamage; };
  return damaged(_motorcycleType->GetHitFWheel()) || damaged(_motorcycleType->GetHitBWheel()) ||
         damaged(_motorcycleType->GetHitEngine());
}

bool Motorcycle::CanBeUsed() const { return !WheelsOrEngineDestroyed() && TankOrCar::CanBeUsed(); }

bool Motorcycle::CanBeOperated() const { return !WheelsOrEngineDestroyed() && TankOrCar::CanBeOperated(); }

float Motorcycle::NeedsRefuel() const { return IsBicycle() ? 0.0f : TankOrCar::NeedsRefuel(); }

RString Motorcycle::DebugText() const {
  const RString base = TankOrCar::DebugText();
  return FormatString("%s %s %.2f,(%.2f) RF %.1f,%.1f", base.Data() ? base.Data() : "", _pilotBrake ? "B" : "E",
                      double(_thrustWanted), double(_turnWanted), double(_reverseTimeLeft),
                      double(_forwardTimeLeft));
}

bool Motorcycle::CheckAction(int32_t actionType, AIBrain *unit) const {
  switch (actionType) {
  case ATMoveToDriver:
  case ATMoveToPilot:
  case ATMoveToGunner:
  case ATMoveToCommander:
  case ATMoveToCargo:
  case ATManualFire:
  case ATManualFireCancel: return true;
  default: return TankOrCar::CheckAction(actionType, unit);
  }
}

void Motorcycle::GetInDriver(Person *person, bool sendEvent) {
  _noEjectUntil = Glob().time + NoEjectTime;
  TankOrCar::GetInDriver(person, sendEvent);
}

void Motorcycle::GetInCargo(Person *person, bool sendEvent, int index) {
  _noEjectUntil = Glob().time + NoEjectTime;
  TankOrCar::GetInCargo(person, sendEvent, index);
}

bool Motorcycle::GetInsideTransform(Matrix4P &out, int type) const {
  // Without an inside view of its own the rider looks from the type's base
  // point, the model origin.
  if (!TankOrCar::GetInsideTransform(out, type)) out = MIdentity;
  if (GWorld && GWorld->IsCameraInCargo()) return true;
  Matrix3P roll;
  roll.SetRotationZ(MotoViewRoll * std::clamp(_turnBySpeed, -1.0f, 1.0f));
  out.SetOrientation(out.Orientation() * roll);
  return true;
}

// ---- driving ----

void Motorcycle::ManualDriverAlt(float deltaT) {
  _pilotBrake = true;
  _thrustWanted = 0.0f;
  _turnWanted = 0.0f;
  _turnSpeedWanted = 0.0f;
}

void Motorcycle::RemoteDriver(float deltaT) {
  _turnSpeedUp = 1.0f;
  _turnSpeedBack = 1.0f;
}

void Motorcycle::ResetCameraDriverLook() const {
  auto *person = GWorld ? dynamic_cast<Person *>(GWorld->GetCameraOn()) : nullptr;
  const AIBrain *brain = person ? person->GetBrain() : nullptr;
  if (brain && brain->GetVehicle() == this) person->ResetHeadAndLookElevation();
}

// ---- drawing ----

int Motorcycle::GetDamageTextureSet() const {
  if (!_motorcycleType) return 0;
  return WoundSetOfDamage(_motorcycleType->GetHitBody(), _motorcycleType->GetHitLGlass(),
                          _motorcycleType->GetHitRGlass());
}

void Motorcycle::Animate(AnimationContext &context, int level, bool skinned, Object *parent, float distance2) {
  AnimateGunFlash(context, level);
  if (_motorcycleType)
    ApplyWoundSet(context, level, distance2, _motorcycleType->GetWoundsHalf(), _motorcycleType->GetWoundsFull(),
                  GetDamageTextureSet());
  TankOrCar::Animate(context, level, skinned, parent, distance2);
}

void Motorcycle::PlaceOnSurface(Matrix4P &transform) {
  // The heading the bike had: the base's placement may tilt it sideways.
  Vector3P heading(transform.Direction().X(), 0.0f, transform.Direction().Z());
  heading = heading.SquareSize() > 0 ? heading.Normalized() : Vector3P(0, 0, 1);
  TankOrCar::PlaceOnSurface(transform);
  Landscape *land = GLandscape;
  if (!land) return;
  Vector3P position = transform.Position();
  float slopeX = 0.0f, slopeZ = 0.0f;
  position[1] = land->RoadSurfaceY(position.X(), position.Z(), &slopeX, &slopeZ, nullptr, UseObjectsLoad, this);
  const Vector3P normal = Vector3P(-slopeX, 1.0f, -slopeZ).Normalized();
  // The upright frame of the heading: the sideways part of the normal is
  // dropped, so the bike only pitches.
  const Vector3P aside(heading.Z(), 0.0f, -heading.X());
  const Vector3P up = (normal - aside * normal.DotProduct(aside)).Normalized();
  transform.SetUpAndDirection(up, heading);
  const LODShape *model = GetShape();
  const Shape *level = model ? model->LandContactLevel() : nullptr;
  if (!level && model) level = model->GeometryLevel();
  if (level)
    position -= up * level->MinBox().Y();
  else
    LogReportLine("No geometry");
  if (_motorcycleType) position -= up * _motorcycleType->GetDampers().RestPosition();
  transform.SetPosition(position);
}

void Motorcycle::Draw(int cb, int level, uint32_t clipFlags, const DrawParameters &dp, const ObjectDrawInfo &info,
                      float distance2, const Matrix4P &transform, SortObject *entry) {
  TankOrCar::Draw(cb, level, clipFlags, dp, info, distance2, transform, entry);
  if (_motorcycleType) DrawPlateText(_motorcycleType->GetPlates(), level, transform, _plateNumber);
}
