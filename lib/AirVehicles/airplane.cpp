/*
 * Builds and tears down the airplane, moves its flight and pilot state through the archive, plays
 * the servo sound and turns control positions into animation values. Both Serialize methods run
 * their base class first, and check floats and the ranged integers right after each is loaded, so
 * a bad save cannot put a NaN into the state checked here. Effect sources and the servo wave are
 * tied to this object, so the destructor lets them go before the base class is destroyed.
 */
#include "lib/AirVehicles/airplane.hpp"

#include <algorithm>
#include <cmath>

#include "El/Common/perfLog.hpp"
#include "El/Math/random.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamArchive/paramArchiveMath.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Vehicles/vehicleClassRows.hpp"
#include "lib/Vehicles/vehicleMath.hpp"
#include "lib/World/soundScene.hpp"

namespace {

// The rows of the "airplane" simulation in the type factory and the entity creator.
[[maybe_unused]] const bool AirplaneClassRegistered =
    RegisterVehicleClass<AirplaneType, AirplaneAuto>(TypeClassSlot::Airplane, EntityCreatorSlot::Airplane);

constexpr float AirplaneTwoPi = 6.2831853f;
// Above this forward speed (m/s) the nose wheel no longer steers.
constexpr float AirplaneNoseWheelSpeed = 25.0f;

// Both simulation steps, s.
constexpr float AirplaneSimulationStep = 0.06666667f;
// Kinds of the effect sources' values: dust, the thrust's dust and water,
// damage smoke.
constexpr int AirplaneDustKind = 2;
constexpr int AirplaneThrustEffectKind = 5;
constexpr int AirplaneDamageKind = 4;
// The servo sound plays above this servo volume.
constexpr float AirplaneServoAudible = 0.001f;

// A reduced archive (0x10000 in the upper 16 bits of the version) carries
// the base classes' state only.
bool AirplaneReducedArchive(const ParamArchive &ar) { return (uint32_t(ar.GetArVersion()) >> 16) == 1u; }

// A loaded value that later steps cannot take (out of range, not a number)
// is reported and replaced by the key's default.
void AirplaneLoadedDefault(const char *key) { LogDebugLine("Bad saved value of '%s', the default is taken", key); }

// Acts on loading alone, so saving never alters the live value. NaN and both infinities fail the
// test.
void AirplaneKeepFinite(const ParamArchive &ar, const char *key, float &value, float def) {
  if (ar.IsLoading() && !std::isfinite(value)) {
    AirplaneLoadedDefault(key);
    value = def;
  }
}

// Both bounds are allowed values. A bad value takes the default and is not clamped: pilotFlaps
// loaded as 3 with the range 0 to 2 becomes 0.
void AirplaneKeepInRange(const ParamArchive &ar, const char *key, int32_t &value, int32_t min, int32_t max,
                         int32_t def) {
  if (ar.IsLoading() && (value < min || value > max)) {
    AirplaneLoadedDefault(key);
    value = def;
  }
}

} // namespace

const ObjectClassToken AirplaneClassToken{"Airplane"};

Airplane::Airplane(AirplaneType *type, Person *driver, bool fullCreate) : PlaneOrHeli(type, driver, fullCreate) {
  // Gives each airplane a factor between 0.95 and 1; a random 0.5 yields 0.975.
  _individualFactor = 1.0f - 0.05f * GRandGen.NextFloat();
  SetSimulationSteps(AirplaneSimulationStep, AirplaneSimulationStep);
  RandomizeSimulationTime();
  // Without a type the effect sources stay as default constructed, and the steps below that read
  // the type are skipped.
  if (type) {
    _leftDust.Init(type->_leftDustEffect, this, AirplaneDustKind);
    _rightDust.Init(type->_rightDustEffect, this, AirplaneDustKind);
    _thrustDust.Init(type->_dustEffect, this, AirplaneThrustEffectKind);
    _thrustWater.Init(type->_waterEffect, this, AirplaneThrustEffectKind);
    _damageEffects.Init(type->_damageEffect, this, AirplaneDamageKind);
    // The contact plane belongs to the type, so the first airplane built measures it and later
    // ones of that type reuse the result.
    if (!type->_contactPlaneKnown) {
      type->_contactPlane = type->MeasureGearContactPlane();
      type->_contactPlaneKnown = true;
    }
    // Position and wish are set together, so the nozzle starts fully turned (1 is 90 degrees) with
    // no movement pending.
    if (type->_vtol >= AirplaneType::VtolThree) _thrustVector = _thrustVectorWanted = 1;
  }
  SetStopped(true);
}

Airplane::~Airplane() {
  // The wave must be stopped while the reference still reaches it; after Free this object has no
  // handle left to stop it with.
  if (_servoSound) _servoSound->Stop();
  _servoSound.Free();
  // The sources were initialised with a pointer to this airplane, so they are reset while it still
  // exists, in the reverse of the constructor's order.
  _damageEffects = EffectsSource();
  _thrustWater = EffectsSource();
  _thrustDust = EffectsSource();
  _rightDust = EffectsSource();
  _leftDust = EffectsSource();
}

// Tokens are compared by address, not by name, so a second token called "Airplane" would not
// match.
bool Airplane::IsKindOf(const ObjectClassToken &token) const {
  return &token == &AirplaneClassToken || PlaneOrHeli::IsKindOf(token);
}

LSError Airplane::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(PlaneOrHeli::Serialize(ar), "base::Serialize(ar)");
  // Leaves the members below untouched. AirplaneAuto repeats this test because the LSOK returned
  // here does not tell it that the archive is reduced.
  if (AirplaneReducedArchive(ar)) return LSOK;
  struct FloatKey {
    const char *key;
    float Airplane::*member;
    float def;
    const char *statement;
  };
  static const FloatKey floats[] = {
      {"rpm", &Airplane::_rpm, 1, "ar.Serialize(\"rpm\", _rpm, 1, 1)"},
      {"thrust", &Airplane::_thrust, 0, "ar.Serialize(\"thrust\", _thrust, 1, 0)"},
      {"thrustWanted", &Airplane::_thrustWanted, 0, "ar.Serialize(\"thrustWanted\", _thrustWanted, 1, 0)"},
      {"thrustVector", &Airplane::_thrustVector, 0, "ar.Serialize(\"thrustVector\", _thrustVector, 1, 0)"},
      {"thrustVectorWanted", &Airplane::_thrustVectorWanted, 0,
       "ar.Serialize(\"thrustVectorWanted\", _thrustVectorWanted, 1, 0)"},
      {"rotorSpeed", &Airplane::_rotorSpeed, 0, "ar.Serialize(\"rotorSpeed\", _rotorSpeed, 1, 0)"},
      {"rotorPosition", &Airplane::_rotorPosition, 0, "ar.Serialize(\"rotorPosition\", _rotorPosition, 1, 0)"},
      {"elevator", &Airplane::_elevator, 0, "ar.Serialize(\"elevator\", _elevator, 1, 0)"},
      {"elevatorWanted", &Airplane::_elevatorWanted, 0, "ar.Serialize(\"elevatorWanted\", _elevatorWanted, 1, 0)"},
      {"rudder", &Airplane::_rudder, 0, "ar.Serialize(\"rudder\", _rudder, 1, 0)"},
      {"rudderWanted", &Airplane::_rudderWanted, 0, "ar.Serialize(\"rudderWanted\", _rudderWanted, 1, 0)"},
      {"aileron", &Airplane::_aileron, 0, "ar.Serialize(\"aileron\", _aileron, 1, 0)"},
      {"aileronWanted", &Airplane::_aileronWanted, 0, "ar.Serialize(\"aileronWanted\", _aileronWanted, 1, 0)"},
      {"flaps", &Airplane::_flaps, 0, "ar.Serialize(\"flaps\", _flaps, 1, 0)"},
  };
  // Each value is checked directly after its own key, so a failing key returns at once with the
  // earlier ones already loaded and checked. A new float needs just a table row, with its default
  // serving both a missing key and a bad value.
  for (const FloatKey &key : floats) {
    PAR_CHECK_AS(ar.Serialize(key.key, this->*key.member, 1, key.def), key.statement);
    AirplaneKeepFinite(ar, key.key, this->*key.member, key.def);
  }
  PAR_CHECK_AS(ar.Serialize("pilotFlaps", _pilotFlaps, 1, 0), "ar.Serialize(\"pilotFlaps\", _pilotFlaps, 1, 0)");
  AirplaneKeepInRange(ar, "pilotFlaps", _pilotFlaps, 0, 2, 0);
  // A second table keeps the integer pilotFlaps between flaps and gearsUp in the sequence of
  // archive calls.
  static const FloatKey later[] = {
      {"gearsUp", &Airplane::_gearsUp, 0, "ar.Serialize(\"gearsUp\", _gearsUp, 1, 0)"},
      {"brake", &Airplane::_brake, 0, "ar.Serialize(\"brake\", _brake, 1, 0)"},
      {"cabinPos", &Airplane::_cabinPos, 0, "ar.Serialize(\"cabinPos\", _cabinPos, 1, 0)"},
      {"pilotBrake", &Airplane::_pilotBrake, 0, "ar.Serialize(\"pilotBrake\", _pilotBrake, 1, 0)"},
  };
  for (const FloatKey &key : later) {
    PAR_CHECK_AS(ar.Serialize(key.key, this->*key.member, 1, key.def), key.statement);
    AirplaneKeepFinite(ar, key.key, this->*key.member, key.def);
  }
  PAR_CHECK_AS(ar.Serialize("pilotGear", _pilotGear, 1, true), "ar.Serialize(\"pilotGear\", _pilotGear, 1, true)");
  PAR_CHECK_AS(ar.Serialize("vtolMode", _vtolMode, 1, true), "ar.Serialize(\"vtolMode\", _vtolMode, 1, true)");
  return LSOK;
}

void Airplane::Sound(bool inside, float deltaT) {
  PROFILE_SCOPE(snAir, "sound");
  const AirplaneType *type = Type();
  // The wave lives just while the servo is audible. Losing the volume, the type or the sound scene
  // leads to the branch that stops and frees it.
  if (_servoVolume > AirplaneServoAudible && type && GSoundScene) {
    const SoundPars &pars = type->GetSound(EntityAIType::SoundServo);
    if (!_servoSound)
      _servoSound = GSoundScene->OpenPositional(pars.name.Data(), this, inside, GetPosition(), GetSpeed(), pars.vol,
                                                pars.freq, pars.distance);
    // Opening may yield no wave, so the result is tested again; the next call then retries while
    // the servo is still audible.
    if (_servoSound) {
      _servoSound->SetVolume(pars.vol * _servoVolume, pars.freq, false);
      // Heard from inside, the sound is not positional; this is set on each call because the
      // listener can change between views while the wave plays.
      _servoSound->SetPositional(!inside);
      _servoSound->SetPosition(GetPosition(), GetSpeed(), false);
    }
  } else if (_servoSound) {
    _servoSound->Stop();
    _servoSound.Free();
  }
  PlaneOrHeli::Sound(inside, deltaT);
}

void Airplane::UnloadSound() {
  // Leaves the reference empty, so a later Sound call can open the wave again.
  if (_servoSound) _servoSound->Stop();
  _servoSound.Free();
  PlaneOrHeli::UnloadSound();
}

AirplaneAuto::AirplaneAuto(AirplaneType *type, Person *driver, bool fullCreate) : Airplane(type, driver, fullCreate) {}

LSError AirplaneAuto::Serialize(ParamArchive &ar) {
  PAR_CHECK_AS(Airplane::Serialize(ar), "base::Serialize(ar)");
  if (AirplaneReducedArchive(ar)) return LSOK;
  PAR_CHECK_AS(ar.Serialize("planeState", _planeState, 1, 1),
               "ar.Serialize(\"planeState\", *(int *)&_planeState, 1, 1 )");
  // Valid phases run from 0 to 11; a loaded 12 becomes 1, the same default the key itself has.
  AirplaneKeepInRange(ar, "planeState", _planeState, 0, PlaneStateCount - 1, 1);
  PAR_CHECK_AS(ar.Serialize("homeAirport", _homeAirport, 1, -1), "ar.Serialize(\"homeAirport\", _homeAirport, 1, -1)");
  PAR_CHECK_AS(ar.Serialize("landAtAirport", _landAtAirport, 1, -1),
               "ar.Serialize(\"landAtAirport\", _landAtAirport, 1, -1)");
  // The time passes through the archive as plain milliseconds in a local. Writing it back
  // afterwards changes nothing on saving, and a failed key returns before the member is touched.
  int32_t avoidHigh = _pilotAvoidHigh.Ms();
  PAR_CHECK_AS(ar.Serialize("pilotAvoidHigh", avoidHigh, 1, Time::EarliestMs),
               "::Serialize(ar, \"pilotAvoidHigh\", _pilotAvoidHigh, 1, Time(-2147483647))");
  _pilotAvoidHigh = Time(avoidHigh);
  PAR_CHECK_AS(ar.Serialize("pilotAvoidHighHeight", _pilotAvoidHighHeight, 1, 0.0f),
               "ar.Serialize(\"pilotAvoidHighHeight\", _pilotAvoidHighHeight, 1, 0)");
  AirplaneKeepFinite(ar, "pilotAvoidHighHeight", _pilotAvoidHighHeight, 0.0f);
  int32_t avoidLow = _pilotAvoidLow.Ms();
  PAR_CHECK_AS(ar.Serialize("pilotAvoidLow", avoidLow, 1, Time::EarliestMs),
               "::Serialize(ar, \"pilotAvoidLow\", _pilotAvoidLow, 1, Time(-2147483647))");
  _pilotAvoidLow = Time(avoidLow);
  PAR_CHECK_AS(ar.Serialize("pilotAvoidLowHeight", _pilotAvoidLowHeight, 1, 100000.0f),
               "ar.Serialize(\"pilotAvoidLowHeight\", _pilotAvoidLowHeight, 1, 100000)");
  AirplaneKeepFinite(ar, "pilotAvoidLowHeight", _pilotAvoidLowHeight, 100000.0f);
  PAR_CHECK_AS(::Serialize(ar, "stopPosition", _stopPosition, 1, VZero),
               "::Serialize(ar, \"stopPosition\", _stopPosition, 1, VZero)");
  // The position is replaced as a whole, since one bad component makes the point useless.
  if (ar.IsLoading() && !_stopPosition.IsFinite()) {
    AirplaneLoadedDefault("stopPosition");
    _stopPosition = VZero;
  }
  PAR_CHECK_AS(SerializeEnum(ar, "stopMode", _stopMode, 1, SMNone), "ar.SerializeEnum(\"stopMode\", _stopMode, 1, SMNone)");
  PAR_CHECK_AS(SerializeEnum(ar, "stopResult", _stopResult, 1, SPNotReady),
               "ar.SerializeEnum(\"stopResult\", _stopResult, 1, SPNotReady)");
  return LSOK;
}

// A fixed gear, or a missing type, reads as 0, which is gear down, whatever _gearsUp holds.
float Airplane::GetGearSource() const {
  const AirplaneType *type = Type();
  return type && type->_gearRetracting ? _gearsUp : 0.0f;
}

// The accumulated angle is reduced to one turn: 7.0 rad leaves 0.717, about 0.114 of a turn. fmod
// keeps the sign, so a negative angle gives a negative fraction.
float Airplane::GetRotorSource() const { return std::fmod(_rotorPosition, AirplaneTwoPi) / AirplaneTwoPi; }

// With the brake at 0 both halves move together at half the aileron. Brake 0.5 and aileron 1 give
// 1.25 here and -0.25 for the lower half; full brake alone is cut from 1.5 to 1.4.
float Airplane::GetAileronTSource() const { return std::min(1.5f * _brake + 0.5f * _aileron, 1.4f); }

// Mirrors the upper half: the brake is subtracted, and the limit is on the negative side.
float Airplane::GetAileronBSource() const { return std::max(0.5f * _aileron - 1.5f * _brake, -1.4f); }

float Airplane::GetAoaSource() const { return AngleOfAttackFrom(GetModelSpeed()); }

float Airplane::GetNoseWheelTurnSource() const {
  // The absolute value makes rolling backwards reduce the steering as rolling forwards does.
  const float speed = std::fabs(GetModelSpeed().Z());
  // The factor 0.04 is 1 / 25, so steering fades to 0 exactly at the speed limit without a jump;
  // at 10 m/s the wheel turns by 0.6 of the rudder. Changing one constant requires changing the
  // other.
  return speed <= AirplaneNoseWheelSpeed ? _rudder * (1.0f - 0.04f * speed) : 0.0f;
}
