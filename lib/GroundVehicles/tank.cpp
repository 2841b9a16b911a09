/*
 * Sets up and releases a tank's own effects, marks and gearbox, and answers for its track phases
 * and part damage. The damage methods translate a part or hit-point index into the vehicle's
 * shared hit array, and a missing index reads as undamaged.
 */
#include "lib/GroundVehicles/tank.hpp"

#include <cmath>

#include "El/Math/random.hpp"
#include "lib/Scene/lightsVisible.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/GroundVehicles/tankType.hpp"
#include "lib/Vehicles/turretType.hpp"
#include "lib/World/glob.hpp"

namespace {
// How long before the start the full contact weighting last held.
constexpr int64_t TankFullContactBeforeMs = 60000;
// The firing dust is an effect of the dust kind.
constexpr int TankFireDustKind = 2;
constexpr float TankIdleRpm = 0.1f;
} // namespace

Tank::Tank(TankType *type, Person *driver) : TankOrCar(type, driver), _tankType(type) {
  _enginePitchFactor = 1.0f - GRandGen.NextFloat() * 0.05f;
  // Subtracted in signed 64 bits because the result can be negative early on: at 5000 ms it is
  // -55000.
  _fullContactUntil = Time::Clamped(int64_t(Glob().time) - TankFullContactBeforeMs).Ms();
  _rpm = _rpmWanted = TankIdleRpm;
  // Without a type the dust source, track marks and gearbox keep their default state; the marks
  // also need both a model and a configuration class.
  if (!type) return;
  _fireDust.Init(type->GetFireDustEffect(), this, TankFireDustKind);
  const ParamEntryPtr &cls = type->GetParamEntry();
  if (const LODShape *model = type->GetShape(); model && cls) _trackMarks.Init(*model, *cls);
  if (cls) _gearBox.Load(*cls >> "gearBox", type->GetMaxSpeed());
}

Tank::~Tank() {
  _cargoLight = nullptr;
  _trackMarks = TrackDrawPair();
  _fireDust = EffectsSource();
}

float Tank::GetTrackPhaseL() const { return std::fmod(_trackPhaseL, 1.0f); }

float Tank::GetTrackPhaseR() const { return std::fmod(_trackPhaseR, 1.0f); }

LightPointOnVehicle *Tank::GetCargoLight() const { return _cargoLight.GetRef(); }

float Tank::GetPartDamage(int part) const {
  int index = -1;
  switch (part) {
  case 0: index = _tankType->GetHitHull(); break;
  case 1: index = _tankType->GetHitEngine(); break;
  case 2: index = _tankType->GetHitRTrack(); break;
  case 3: index = _tankType->GetHitLTrack(); break;
  case 4:
  case 5: {
    TurretContext context;
    // Turret and gun indices come from the turret's type, not the tank's; with no primary gunner
    // turret the index stays -1 and the damage is 0.
    if (FindPrimaryGunnerTurret(context) && context._turretType)
      index = part == 4 ? context._turretType->GetHitTurret() : context._turretType->GetHitGun();
    break;
  }
  default: break;
  }
  const AutoArray<float> &hits = GetHit();
  if (index < 0 || index >= hits.Size()) return 0;
  const float damage = hits[index];
  // Limits the result to 0..1, so a stored 1.3 reads as 1; a NaN fails the first comparison and
  // gives 0.
  return damage > 0 ? (damage < 1 ? damage : 1) : 0;
}

bool Tank::HitDestroyed(int hitIndex) const {
  const AutoArray<float> &hits = GetHit();
  // The range tests must come first, as they guard the array access.
  return hitIndex >= 0 && hitIndex < hits.Size() && hits[hitIndex] >= 0.9f;
}
