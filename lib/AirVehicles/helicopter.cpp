/*
 * Sets up a helicopter and derives from its state the values for sound, head-up display, damage,
 * air flow and animation. After construction the queries change no member; they read shared fields
 * such as rotor speed, collective and rotor phases, plus the hit part damage the type's indices
 * select. The damage figures chain: hull damage sets the fuel leak, the leak shortens the fuel
 * time, and that time joins total and tail rotor damage in the service need. The queries that use
 * the type accept a null one and fall back to neutral values.
 */
#include "lib/AirVehicles/helicopter.hpp"

#include <algorithm>
#include <cmath>

#include "El/Math/random.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Vehicles/vehicleClassRows.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// The rows of the "helicopter" simulation in the type factory and the entity creator.
[[maybe_unused]] const bool HelicopterClassRegistered =
    RegisterVehicleClass<HelicopterType, HelicopterAuto>(TypeClassSlot::Helicopter, EntityCreatorSlot::Helicopter);

constexpr float HelicopterTwoPi = 6.2831853f;

// The fractional part of x, taken as x - RoundToInt(x - 0.5) so that the
// phase matches the other machines' (1 rather than 0 at odd integers, the
// same angle).
float HelicopterPhase(float x) { return x - float(RoundToInt(x - 0.5f)); }

// The simulation steps, s.
constexpr float HelicopterStep = 0.05f;
constexpr float HelicopterAIStep = 0.1f;
// Values of the downwash effects and of the damage smoke.
constexpr int HelicopterDownwashValues = 5;
constexpr int HelicopterDamageValues = 4;

// Zero gives 0, so the constant friction terms in Drag vanish at rest instead of pushing a still
// helicopter.
float HelicopterSign(float x) { return x > 0 ? 1.0f : (x < 0 ? -1.0f : 0.0f); }

} // namespace

// Its address is the identity that IsKindOf compares; a copy of the token would not match.
const ObjectClassToken HelicopterClassToken{"Helicopter"};

const EnumNameEntry *AutopilotStateNames() {
  // The entry with -1 ends the table, and static storage keeps the returned pointer valid.
  static const EnumNameEntry names[] = {
      {AutopilotFar, "FAR"},         {AutopilotBrake, "BRAKE"},       {AutopilotNear, "NEAR"},
      {AutopilotAlign, "ALIGN"},     {AutopilotReached, "REACHED"},   {-1, ""},
  };
  return names;
}

Helicopter::Helicopter(HelicopterType *type, Person *driver, bool fullCreate)
    : PlaneOrHeli(type, driver, fullCreate) {
  _rotorPitchFactor = 1.0f - 0.05f * GRandGen.NextFloat();
  _turbulenceTime = int32_t(Glob().time);
  if (type) {
    _dustSource.Init(type->_dustEffect, this, HelicopterDownwashValues);
    _waterSource.Init(type->_waterEffect, this, HelicopterDownwashValues);
    _damageSource.Init(type->_damageEffect, this, HelicopterDamageValues);
  }
  // While this constructor runs, the virtual call resolves to the version Helicopter has, not to
  // HelicopterAuto's override.
  if (driver && GWorld && GWorld->GetRealPlayer() == static_cast<Object *>(driver)) EngineOn();
  SetSimulationSteps(HelicopterStep, HelicopterAIStep);
  RandomizeSimulationTime();
  SetStopped(true);
}

Helicopter::~Helicopter() {
  _damageSource = EffectsSource();
  _waterSource = EffectsSource();
  _dustSource = EffectsSource();
}

bool Helicopter::IsKindOf(const ObjectClassToken &token) const {
  return &token == &HelicopterClassToken || PlaneOrHeli::IsKindOf(token);
}

bool Helicopter::IsNearRunningEngine(const Vector3P &point, float radius) const {
  const float reach = radius + 40.0f;
  // Comparing squares spares a root: radius 10 reaches 50 m, so the limit is 2500.
  return point.Distance2(GetPosition()) <= reach * reach && _rotorSpeed > 0.001f;
}

float Helicopter::GetEngineSound(float &frequency) const {
  frequency = (1.0f - 0.1f * _mainRotor) * _rotorSpeed * _rotorPitchFactor;
  return 1.0f;
}

float Helicopter::GetEnvironmentSoundPars(float &frequency) const {
  frequency = 1.0f;
  const HelicopterType *type = Type();
  const float maxSpeed = type ? type->GetMaxSpeed() : 0.0f;
  // A type without a top speed would give an infinite or undefined volume.
  if (!(maxSpeed > 0)) return 0.0f;
  const float speed2 = GetSpeed().SquareSize();
  // A square below the smallest normal float counts as standing still.
  const float speed = speed2 > 1.1754944e-38f ? std::sqrt(speed2) : 0.0f;
  // The top speed is in km/h, hence the 3.6: at 180 km/h (50 m/s), flying 25 m/s gives 0.5.
  // Nothing caps the result at 1.
  return speed / (maxSpeed / 3.6f);
}

bool Helicopter::IsDisabled() const { return std::min(GetTotalDamage(), 1.0f) > 0.8f; }

float Helicopter::GetTailRotorDamage() const {
  const HelicopterType *type = Type();
  // Damage from about 0.77 up already counts as full, while the fourth power keeps light hits
  // small: 0.5 becomes 0.65 and then about 0.18.
  const float hit = std::min(1.3f * (type ? GetHitPartDamage(type->_rotorVHit) : 0.0f), 1.0f);
  const float squared = hit * hit;
  return squared * squared;
}

float Helicopter::GetFuelLeak() const {
  const HelicopterType *type = Type();
  const float hull = type ? GetHitPartDamage(type->_hullHit) : 0.0f;
  return 52.083336f * hull * hull;
}

const char *const *Helicopter::GetHUDConditions(int32_t &flags) const {
  flags = 0;
  if (!IsEngineOn()) return nullptr;
  const HelicopterType *type = Type();
  const float avionics = type ? GetHitPartDamage(type->_avionicsHit) : 0.0f;
  // The seed changes once per 100 ms and repeats after 10 s, so the display holds or drops out for
  // a whole tenth of a second rather than flickering per call.
  if (avionics > 0.0f && HashRandom((Glob().time % 10000) / 100) <= avionics) return nullptr;
  flags |= 1;
  if (_pilotGear) flags |= 2;
  const WeaponsState &weapons = GetWeaponsState();
  const int current = weapons.GetCurrentWeapon();
  // The index is checked before GetSlot because there may be no current weapon; an empty magazine
  // sets neither weapon flag.
  if (weapons.CheckWeaponIndex(current) >= 0) {
    const MagazineSlot &slot = weapons.GetSlot(current);
    const AmmoType *ammo = weapons.GetAmmoType(current);
    if (ammo && slot._magazine && slot._magazine->GetAmmo() > 0) flags |= ammo->simulation == AmmoShotBullet ? 4 : 8;
  }
  return AirVehicleStatusNames();
}

// The 0.1 is the consumption without a leak and keeps the divisor above zero: 24 units last 240 s,
// but under 2 s with hull damage 0.5.
float Helicopter::GetFuelTime() const { return GetFuel() / (GetFuelLeak() + 0.1f); }

float Helicopter::GetGlassDamage() const {
  const HelicopterType *type = Type();
  float damage = std::min(GetTotalDamage(), 1.0f);
  if (type)
    for (int32_t hit : {type->_hullHit, type->_glassLHit, type->_glassRHit}) damage = std::max(damage, GetHitPartDamage(hit));
  return damage;
}

float Helicopter::GetServiceNeed() const {
  const float time = GetFuelTime();
  // Falls linearly between the two limits, so 180 s gives 0.5.
  const float fuel = time <= 120.0f ? 1.0f : (time > 240.0f ? 0.0f : 1.0f - (time - 120.0f) / 120.0f);
  return std::max({std::min(GetTotalDamage(), 1.0f), GetTailRotorDamage(), fuel});
}

Vector3P Helicopter::Drag(const Vector3P &v, float x, bool flag) {
  // Scales sideways and vertical drag from 0.4 at x = 0 to 1 at x = 1; forward drag is left
  // unscaled.
  const float s = 0.6f * x + 0.4f;
  const float vx = v.X(), vy = v.Y(), vz = v.Z();
  // Multiplying by the absolute value keeps the sign of the speed, so the result points along v.
  // With vx = 10 and x = 1 it is 300 + 500 + 2 = 802.
  const float dx = (3.0f * vx * std::fabs(vx) + 50.0f * vx + 2.0f * HelicopterSign(vx)) * s;
  if (!flag) {
    const float dy = (3.0f * vy * std::fabs(vy) + 500.0f * vy + 2.0f * HelicopterSign(vy)) * s;
    const float dz = 2.05f * vz * std::fabs(vz) + 50.0f * vz + 2.0f * HelicopterSign(vz);
    return Vector3P(dx, dy, dz);
  }
  const float dy = (4.0f * vy * std::fabs(vy) + 500.0f * vy + 15.0f * HelicopterSign(vy)) * s;
  const float dz = 0.05f * vz * vz * vz + vz * std::fabs(vz) + 100.0f * vz + 6.0f * HelicopterSign(vz);
  return Vector3P(dx, dy, dz);
}

Vector3P Helicopter::Downwash(const Vector3P &p, const Vector3P &a) const {
  Vector3P q = PositionWorldToModel(p);
  // Measures from a point 2 m above the model origin, which acts as the centre of the downwash.
  q = Vector3P(q.X(), q.Y() - 2.0f, q.Z());
  const float size2 = q.SquareSize();
  // Beyond 40 m the distance factor below would turn negative; the height test also keeps size
  // above zero for the division.
  if (std::fabs(q.Y()) < 0.01f || size2 > 1600.0f) return a;
  const float size = std::sqrt(size2);
  const float g = std::clamp(0.05f * q.Y(), -1.0f, 1.0f);
  const float l = std::clamp(5.0f * _mainRotor, 0.5f, 1.5f);
  // The last factor is 0 above the centre, so only points below it feel the wash. Straight down 10
  // m, with rotor speed 1 and collective 0.2, it gives 0.5 x 0.75 x 40 = 15, directed away from
  // the centre.
  const float s = _rotorSpeed * _rotorSpeed * (1.0f - std::fabs(g)) * (1.0f - 0.025f * size) * 40.0f * l *
                  std::clamp(-0.5f * q.Y(), 0.0f, 1.0f);
  return a + Transform().Rotate(q * (1.0f / size)) * s;
}

float Helicopter::GetGearValue() const {
  const HelicopterType *type = Type();
  return type && type->_gearRetracting ? _gearsUp : 0.0f;
}

float Helicopter::GetRotorHSource() const {
  const HelicopterType *type = Type();
  // The position is an angle in radians, scaled by the type's speed: 1.5 turns give 0.5.
  return type ? HelicopterPhase(type->_mainRotorSpeed * _rotorPosition / HelicopterTwoPi) : 0.0f;
}

float Helicopter::GetRotorVSource() const {
  const HelicopterType *type = Type();
  return type ? HelicopterPhase(type->_backRotorSpeed * _backRotorPosition / HelicopterTwoPi) : 0.0f;
}

float Helicopter::GetRotorHDiveSource() const {
  const HelicopterType *type = Type();
  // The neutral tilt is subtracted after the sign change, so dive 0.2 with neutral 0.1 gives -0.3.
  return -_rotorDive - (type ? type->_neutralMainRotorDive : 0.0f);
}

float Helicopter::GetRotorVDiveSource() const {
  const HelicopterType *type = Type();
  return -_rotorDive - (type ? type->_neutralBackRotorDive : 0.0f);
}

HelicopterAuto::HelicopterAuto(HelicopterType *type, Person *driver, bool fullCreate)
    : Helicopter(type, driver, fullCreate), _sweepPhaseUntil(int32_t(Glob().time)) {}
