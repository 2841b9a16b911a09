/*
 * Turns a vehicle's current state into numbers and 2D positions for its display. The Load methods
 * read a bone's settings once, with angles converted to radians and source names to enum values.
 * After that, each GetPosition call fetches the state afresh through HUDValue, HUDVector or the
 * world's landing data and maps it onto the configured points. Bones keep no result between calls,
 * so a position depends on the loaded settings, the context, the offset and the state of the
 * vehicle and world at that moment. Load has to come first, as unloaded settings give no useful
 * mapping.
 */
#include "lib/Vehicles/hudBones.hpp"

#include <cfloat>
#include <cmath>

#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Vehicles/vehicleConfig.hpp"
#include "lib/World/world.hpp"

namespace {

// Radians to tens of degrees, and radians to units of 3 degrees.
constexpr float HudbRadToTenDegrees = 5.729578f;
constexpr float HudbRadToThreeDegrees = 19.098593f;
constexpr float HudbRadToDegrees = 57.295776f;
// Beyond 3000 m, or more than 20 degrees off the approach, no cue.
constexpr float HudbILSRange2 = 9000000.0f;
// The cosine of 20 degrees. Cosines fall as angles grow, so a value at or below this means too far
// off.
constexpr float HudbILSMinCos = 0.9396926f;
constexpr float HudbILSLimit = 0.99f;
// Any side, no preferred airport.
constexpr int HudbAnySide = 4;

// A point (x, y) from an array of two numbers; missing items read 0.
Point2DFloat HudbPoint(const ParamEntry &cls, const char *name) {
  // A missing entry, or one that is not an array, returns this point untouched.
  Point2DFloat point;
  const ParamEntryPtr entry = vehcfg::Member(cls, name);
  if (!entry || !entry->IsArray()) return point;
  if (entry->GetSize() > 0) point.x = (*entry)[0].GetFloat();
  if (entry->GetSize() > 1) point.y = (*entry)[1].GetFloat();
  return point;
}

float HudbAngle(const ParamEntry &cls, const char *name) { return vehcfg::Float(cls, name) * vehcfg::DegToRad; }

// A name missing from the table is reported but still returned as EnumValueNotFound. Loading goes
// on, and the default branches of HUDValue and HUDVector absorb the value at draw time.
int32_t HudbReadSource(const ParamEntry &cls, const EnumNameEntry *names) {
  const RString name = vehcfg::Text(cls, "source");
  const int32_t source = GetEnumValue(names, name.Data());
  if (source == EnumValueNotFound) LogReportLine("Value %s not recognized as a source", name.Data());
  return source;
}

// The cast helper takes a mutable pointer, so const is dropped here; callers take the result back
// as a pointer to const. The result can be null, and each caller tests it before use.
EntityAIFull *HudbFull(const EntityAI *vehicle) {
  return vehicle ? CastToEntityAIFull(const_cast<EntityAI *>(vehicle)) : nullptr;
}

} // namespace

const EnumNameEntry *HUDValueSourceNames() {
  // Static storage keeps the returned pointer valid after the call. The row with -1 ends the
  // table, so new names go above it.
  static const EnumNameEntry names[] = {
      {HUDAltitudeAGL, "altitudeAGL"}, {HUDAltitudeASL, "altitudeASL"}, {HUDSpeed, "speed"},
      {HUDRPM, "rpm"},                 {HUDVSpeed, "vspeed"},           {HUDFuel, "fuel"},
      {HUDTargetDist, "targetDist"},   {HUDHeading, "heading"},         {-1, ""},
  };
  return names;
}

const EnumNameEntry *HUDVectorSourceNames() {
  static const EnumNameEntry names[] = {
      {HUDVelocity, "velocity"}, {HUDTargetVector, "target"}, {HUDWeaponVector, "weapon"}, {-1, ""},
  };
  return names;
}

int32_t ReadHUDValueSource(const ParamEntry &cls) { return HudbReadSource(cls, HUDValueSourceNames()); }
int32_t ReadHUDVectorSource(const ParamEntry &cls) { return HudbReadSource(cls, HUDVectorSourceNames()); }

Target *HUDTarget(const EntityAI *vehicle) {
  const EntityAIFull *full = HudbFull(vehicle);
  TurretContext context;
  if (!full || !full->FindPrimaryGunnerTurret(context)) return nullptr;
  // Without a world there is no player, so the branch below is skipped and GWorld is known to be
  // set inside it.
  const Object *player = GWorld ? GWorld->GetPlayerOn() : nullptr;
  if (player && context._gunner && static_cast<const Object *>(context._gunner) == player) {
    // A dynamic_cast of a null pointer gives null, so a missing interface and one of another type
    // both end as no target.
    const auto *ui = dynamic_cast<const InGameUI *>(GWorld->GetInGameUI());
    return ui ? ui->GetLockedTarget() : nullptr;
  }
  return context._weapons ? context._weapons->_fire._fireTarget.GetLink() : nullptr;
}

float HUDValue(int32_t source, const HUDDrawContext &context) {
  const EntityAI *vehicle = context.vehicle;
  if (!vehicle) return 0.0f;
  const Vector3P &position = vehicle->Position();
  switch (source) {
  case HUDAltitudeAGL: {
    const float surface = GLandscape ? GLandscape->RoadSurfaceYAboveWaterPos(position) : 0.0f;
    return position.Y() - surface;
  }
  case HUDAltitudeASL:
    return position.Y();
  case HUDSpeed:
    // The component along the model's forward axis, so it turns negative when the vehicle moves
    // backwards.
    return vehicle->GetModelSpeed().Z();
  case HUDRPM:
    return vehicle->GetRPM();
  case HUDVSpeed:
    return vehicle->GetSpeed().Y();
  case HUDFuel: {
    // A type without a tank shows an empty one rather than 0/0.
    const EntityAIType *type = vehicle->GetAIType();
    const float capacity = type ? type->GetFuelCapacity() : 0.0f;
    return capacity > 0.0f ? vehicle->GetFuel() / capacity : 0.0f;
  }
  case HUDTargetDist: {
    const Target *target = HUDTarget(vehicle);
    return target ? position.Distance(target->AimingPosition()) : 0.0f;
  }
  case HUDHeading: {
    const Vector3P &direction = vehicle->Transform().Direction();
    // The angle from +Z towards +X, between -180 and 180 degrees. Facing -X gives -90, which the
    // next step turns into 270.
    float heading = std::atan2(direction.X(), direction.Z()) * HudbRadToDegrees;
    if (heading < 0.0f) heading += 360.0f;
    return heading;
  }
  default:
    return 0.0f;
  }
}

Vector3P HUDVector(int32_t source, const HUDDrawContext &context) {
  const EntityAI *vehicle = context.vehicle;
  if (!vehicle) return VZero;
  switch (source) {
  case HUDVelocity: {
    const Vector3P &speed = vehicle->GetModelSpeed();
    // Below a speed of 1 the direction is too unsteady to show. The zero vector makes
    // HUDBoneVector put its cue off the panel.
    return speed.SquareSize() >= 1.0f ? speed : VZero;
  }
  case HUDTargetVector: {
    const EntityAIFull *full = HudbFull(vehicle);
    const Target *target = HUDTarget(vehicle);
    TurretContext turret;
    if (!full || !target || !full->FindPrimaryGunnerTurret(turret)) return VZero;
    // Both points are in model space before the subtraction, so the vector runs from the weapon's
    // centre, not from the vehicle's origin, to the target.
    return vehicle->PositionWorldToModel(target->AimingPosition()) - full->GetWeaponCenter(turret);
  }
  case HUDWeaponVector: {
    const EntityAIFull *full = HudbFull(vehicle);
    TurretContext turret;
    // The vehicle's own direction stands in when there is no primary gunner turret; in model space
    // that is straight ahead.
    Vector3P direction = vehicle->Transform().Direction();
    if (full && full->FindPrimaryGunnerTurret(turret)) {
      const int weapon = turret._weapons ? turret._weapons->GetCurrentWeapon() : -1;
      direction = full->GetWeaponDirection(turret, weapon);
    }
    return vehicle->VectorWorldToModel(direction);
  }
  default:
    return VZero;
  }
}

// ---- bones ----

void HUDBoneFixed::Load(const ParamEntry &cls) { _pos = HudbPoint(cls, "pos"); }

Point2DFloat HUDBoneFixed::GetPosition(const HUDDrawContext &, Point2DFloat offset) const {
  return Point2DFloat(_pos.x + offset.x, _pos.y + offset.y);
}

void HUDBoneSource::Load(const ParamEntry &cls) {
  _source = ReadHUDValueSource(cls);
  _min = vehcfg::Float(cls, "min");
  _max = vehcfg::Float(cls, "max");
}

// With min 0 and max 200, a value of 50 gives 0.25. Values outside the range are pinned to the
// ends, so derived bones never run past their end positions or angles.
float HUDBoneSource::Normalized(const HUDDrawContext &context) const {
  const float value = HUDValue(_source, context);
  if (value < _min) return 0.0f;
  if (value > _max) return 1.0f;
  const float range = _max - _min;
  // Here min <= value <= max; an empty range would give 0/0.
  if (range == 0.0f) return 0.0f;
  return (value - _min) / range;
}

void HUDBoneLinear::Load(const ParamEntry &cls) {
  HUDBoneSource::Load(cls);
  _minPos = HudbPoint(cls, "minPos");
  _maxPos = HudbPoint(cls, "maxPos");
}

Point2DFloat HUDBoneLinear::GetPosition(const HUDDrawContext &context, Point2DFloat offset) const {
  const float t = Normalized(context);
  // With minPos.x 0.2, maxPos.x 0.8 and t 0.25, x is 0.75 * 0.8 + 0.25 * 0.2 = 0.65 before the
  // offset.
  return Point2DFloat((1.0f - t) * _maxPos.x + t * _minPos.x + offset.x,
                      (1.0f - t) * _maxPos.y + t * _minPos.y + offset.y);
}

void HUDBoneRotational::Load(const ParamEntry &cls) {
  HUDBoneSource::Load(cls);
  _center = HudbPoint(cls, "center");
  _minAngle = HudbAngle(cls, "minAngle");
  _maxAngle = HudbAngle(cls, "maxAngle");
}

Point2DFloat HUDBoneRotational::GetPosition(const HUDDrawContext &context, Point2DFloat offset) const {
  const float t = Normalized(context);
  const float angle = (1.0f - t) * _minAngle + t * _maxAngle;
  const float c = std::cos(angle), s = std::sin(angle);
  // The offset's y points up here, against the display's y. At angle 0 an offset of (0, 0.1) lies
  // 0.1 above the centre; at 90 degrees it lies 0.1 to its right, so growing angles turn
  // clockwise.
  return Point2DFloat(_center.x + c * offset.x + s * offset.y, _center.y - s * offset.x - c * offset.y);
}

void HUDBoneHorizon::Load(const ParamEntry &cls) {
  _angle = HudbAngle(cls, "angle");
  _pos0 = HudbPoint(cls, "pos0");
  _pos10 = HudbPoint(cls, "pos10");
}

Point2DFloat HUDBoneHorizon::GetPosition(const HUDDrawContext &context, Point2DFloat offset) const {
  const Point2DFloat d(_pos10.x - _pos0.x, _pos10.y - _pos0.y);
  const float length = std::sqrt(d.x * d.x + d.y * d.y);
  // Without a distance between the two points the ladder has no scale:
  // it stands still at pos0.
  const EntityAI *vehicle = context.vehicle;
  if (length == 0.0f || !vehicle) return Point2DFloat(_pos0.x + offset.x, _pos0.y + offset.y);

  const Vector3P &direction = vehicle->Transform().Direction();
  const float horizontal2 = direction.SquareSizeXZ();
  // A vehicle pointing straight up or down has no horizontal part; atan2 then still gives plus or
  // minus 90 degrees.
  const float horizontal = horizontal2 > FLT_MIN ? std::sqrt(horizontal2) : 0.0f;
  const float pitch = std::atan2(direction.Y(), horizontal);
  // Counted in steps of ten degrees from the reference angle: a pitch of 15 degrees with an angle
  // of 5 gives 1.
  const float dive = (pitch - _angle) * HudbRadToTenDegrees;

  // This horizontal vector is at right angles to the heading and points to the vehicle's right.
  // Seen in model space, its x and y hold the cosine and sine of the bank. Z is cleared before
  // normalizing so that the two form a unit pair.
  Vector3P level = vehicle->VectorWorldToModel(Vector3P(direction.Z(), 0.0f, -direction.X()));
  level[2] = 0.0f;
  level.Normalize();
  const float c = level.X(), s = -level.Y();

  // The early return for a zero length keeps these divisions valid.
  const Point2DFloat u(d.x / length, d.y / length);
  return Point2DFloat(_pos0.x + u.x * (c * offset.x - s * offset.y - dive * s * d.x),
                      _pos0.y + u.y * (s * offset.x + c * offset.y + dive * c * d.y));
}

void HUDBoneVector::Load(const ParamEntry &cls) {
  _pos0 = HudbPoint(cls, "pos0");
  _pos10 = HudbPoint(cls, "pos10");
  _source = ReadHUDVectorSource(cls);
}

Point2DFloat HUDBoneVector::GetPosition(const HUDDrawContext &context, Point2DFloat offset) const {
  const Vector3P v = HUDVector(_source, context);
  const float size2 = v.SquareSize();
  // A direction behind the vehicle, or one too short to divide by, has no place on the panel. The
  // offset is left out, so the result is the same far point for every offset.
  if (v.Z() <= 0.0f || size2 < 1.0000001e-6f) return Point2DFloat(-1000.0f, -1000.0f);
  const float aside = std::asin(v.X() / std::sqrt(size2)) * HudbRadToTenDegrees;
  const float elevation = std::atan2(v.Y(), v.SizeXZ()) * HudbRadToTenDegrees;
  // With pos0 (0.5, 0.5) and pos10 (0.6, 0.6), a direction 5 degrees right and 5 degrees up gives
  // 0.5 for both angles and lands at (0.55, 0.45). Elevation is subtracted because y runs
  // downwards.
  return Point2DFloat(_pos0.x + aside * (_pos10.x - _pos0.x) + offset.x,
                      _pos0.y - elevation * (_pos10.y - _pos0.y) + offset.y);
}

void HUDBoneILS::Load(const ParamEntry &cls) {
  _pos0 = HudbPoint(cls, "pos0");
  _pos3 = HudbPoint(cls, "pos3");
}

Point2DFloat HUDBoneILS::GetPosition(const HUDDrawContext &context, Point2DFloat offset) const {
  // Outside the 0 to 1 range of the panel, and returned without the offset.
  const Point2DFloat none(-1.0f, -1.0f);
  const EntityAI *vehicle = context.vehicle;
  if (!vehicle || !GWorld) return none;
  Vector3P point = vehicle->Position(), normal = vehicle->Transform().Direction();
  if (!GWorld->GetILS(point, normal, HudbAnySide, -1)) return none;

  // Runs from the approach point to the vehicle, so it lines up with the normal when the vehicle
  // is on the approach.
  const Vector3P e = vehicle->Position() - point;
  if (e.SquareSize() >= HudbILSRange2 || e.CosAngle(normal) <= HudbILSMinCos) return none;

  Matrix3P frame;
  // Z of this frame follows the approach, so x and y measure how far the vehicle is to the side of
  // it and above or below it.
  frame.SetDirectionAndUp(normal, Vector3P(0, 1, 0));
  const float x = frame.DirectionAside().DotProduct(e);
  const float y = frame.DirectionUp().DotProduct(e);
  const float z = frame.Direction().DotProduct(e);
  auto clamp = [](float value) { return value < -HudbILSLimit ? -HudbILSLimit : value > HudbILSLimit ? HudbILSLimit : value; };
  // A deviation of 1.5 degrees gives 0.5, half the way from pos0 to pos3. From 2.97 degrees on,
  // the cue stays at 0.99, just short of pos3.
  const float h = clamp(std::atan2(x, z) * HudbRadToThreeDegrees);
  const float vv = clamp(std::atan2(y, z) * HudbRadToThreeDegrees);
  return Point2DFloat(_pos0.x + h * (_pos3.x - _pos0.x) + offset.x, _pos0.y + vv * (_pos3.y - _pos0.y) + offset.y);
}
