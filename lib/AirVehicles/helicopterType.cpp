/*
 * Reads a helicopter's rotor, gear, altitude and effect values from its config, finds the points
 * and selections of its model, and computes lift and travel costs from them. Load needs only the
 * config, while InitShape needs the model as well and names the selections that InitShapeLevel
 * then prepares for one level at a time. GetLift works from the envelope table and altitude limits
 * that Load stored. Animation sources are handed out by name as getters that read a helicopter's
 * state.
 */
#include "lib/AirVehicles/helicopterType.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "El/Math/scalarHelpers.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/AirVehicles/helicopter.hpp"
#include "lib/Vehicles/vehicleConfig.hpp"
#include "lib/Vehicles/vehicleMath.hpp"
#include "lib/World/world.hpp"

using namespace vehcfg;

namespace {

// The interior views whose textures are marked for use: the gunner's, the
// pilot's (where the pilot's eye is) and the cargo's.
constexpr float HeliGunnerViewResolution = 1000.0f;
constexpr float HeliPilotViewResolution = 1100.0f;
constexpr float HeliCargoViewResolution = 1200.0f;
// A pilot eye this close to the origin (squared, m^2) is taken from the
// memory level instead.
constexpr float HeliLeastPilotEye2 = 0.1f;

// maxSpeed (km/h) times this is the horizontal speed (m/s) the lift table
// spans: 1.4 times the top speed.
constexpr float HeliEnvelopeSpan = 0.3888889f;

// Marks the textures of the level for use; nothing for no level.
void HeliMarkTextures(LODShape *model, int level) {
  if (level < 0) return;
  // The lock covers the level while its textures are marked and is released at the end of the
  // function. It can come back empty, hence the test before use.
  ShapeUsedLock lock(model, level);
  if (lock) lock->SetTexturesUsage();
}

using HeliGetter = float (Helicopter::*)() const;
using HeliFunc = MembFunc0<Helicopter, float, Object, AnimatedMemberFunc0>;

// The getter is a member pointer, so a row belongs to no particular helicopter and the table can
// serve each type and instance.
struct HeliSourceRow {
  RStringB name;
  HeliGetter getter;
};

// The sources by name, compared without case in this order; filled on
// first use and kept for the process's life.
const std::vector<HeliSourceRow> &HeliSources() {
  static const std::vector<HeliSourceRow> rows = {
      {RStringB("rotorH"), &Helicopter::GetRotorHSource},
      {RStringB("rotorV"), &Helicopter::GetRotorVSource},
      {RStringB("rotorHDive"), &Helicopter::GetRotorHDiveSource},
      {RStringB("rotorVDive"), &Helicopter::GetRotorVDiveSource},
      {RStringB("gear"), &Helicopter::GetGearValue},
      {RStringB("cyclicForward"), &Helicopter::GetCyclicForwardSource},
      {RStringB("cyclicAside"), &Helicopter::GetCyclicAsideSource},
  };
  return rows;
}

// The gear time's reciprocal; 0 for a time that is not positive.
float HeliGearSpeed(float time) { return time > 0 ? 1.0f / time : 0.0f; }

} // namespace

float AltitudeForceFactor(float altitude, float full, float none) {
  if (altitude <= full) return 1.0f;
  // This test also protects the division below. If none is not above full, an altitude past full
  // is past none too and returns here, so the divisor is always positive. With full 2000 and none
  // 6000, an altitude of 3000 gives 0.75.
  if (altitude > none) return 0.0f;
  return 1.0f - (altitude - full) / (none - full);
}

HelicopterType::HelicopterType(const ParamEntryPtr &cls) : TransportType(cls) {}

HelicopterType::~HelicopterType() = default;

void HelicopterType::Load(const ParamEntryPtr &clsPtr, const char *shapeName) {
  TransportType::Load(clsPtr, shapeName);
  const ParamEntry &cls = *clsPtr;

  _enableSweep = Bool(cls, "enableSweep");
  _gearRetracting = Bool(cls, "gearRetracting");
  _gearDownSpeed = HeliGearSpeed(Float(cls, "gearDownTime"));
  _gearUpSpeed = HeliGearSpeed(Float(cls, "gearUpTime"));
  _mainRotorSpeed = Float(cls, "mainRotorSpeed");
  _backRotorSpeed = Float(cls, "backRotorSpeed");
  _altFullForce = float(OptionalInt(cls, "altFullForce", DefaultAltFullForce));
  _altNoForce = float(OptionalInt(cls, "altNoForce", DefaultAltNoForce));
  // The config gives the dive angles in degrees; they are kept in radians, so -10 becomes about
  // -0.175.
  _minMainRotorDive = Float(cls, "minMainRotorDive") * DegToRad;
  _maxMainRotorDive = Float(cls, "maxMainRotorDive") * DegToRad;
  _neutralMainRotorDive = Float(cls, "neutralMainRotorDive") * DegToRad;
  _minBackRotorDive = Float(cls, "minBackRotorDive") * DegToRad;
  _maxBackRotorDive = Float(cls, "maxBackRotorDive") * DegToRad;
  _neutralBackRotorDive = Float(cls, "neutralBackRotorDive") * DegToRad;
  _dustEffect = Text(cls, "dustEffect");
  _waterEffect = Text(cls, "waterEffect");
  _damageEffect = Text(cls, "damageEffect");

  // The table is cleared first, so loading a class without an envelope doesn't keep the entries of
  // an earlier load.
  _envelope.Clear();
  if (ParamEntryPtr envelope = Member(cls, "envelope")) {
    const int n = envelope->GetSize();
    _envelope.Resize(n);
    for (int i = 0; i < n; ++i) _envelope[i] = (*envelope)[i].GetFloat();
  }

  FinishLoad(clsPtr);
}

void HelicopterType::InitShape() {
  TransportType::InitShape();
  LODShape *model = ModelInUse();
  static const ParamClass NoClass;
  // A type without a config entry reads from an empty class. It is static because cls is a
  // reference and needs an object that outlives this line.
  const ParamEntry &cls = HasParamEntry() ? *_par : static_cast<const ParamEntry &>(NoClass);

  _rotorHStill.SetSelection(Text(cls, "selectionHRotorStill").Data(), "");
  _rotorHMove.SetSelection(Text(cls, "selectionHRotorMove").Data(), "");
  _rotorVStill.SetSelection(Text(cls, "selectionVRotorStill").Data(), "");
  _rotorVMove.SetSelection(Text(cls, "selectionVRotorMove").Data(), "");

  const auto memoryPoint = [&](const char *key) {
    const RString name = Text(cls, key);
    return model ? model->MemoryPoint(name.Data()) : Vector3P(0, 0, 0);
  };
  _missileLPos = memoryPoint("memoryPointLMissile");
  _missileRPos = memoryPoint("memoryPointRMissile");
  _rocketLPos = memoryPoint("memoryPointLRocket");
  _rocketRPos = memoryPoint("memoryPointRRocket");
  _gunPos = memoryPoint("memoryPointGun");

  ProgressRefresh();
  if (model) HeliMarkTextures(model, model->FindLevel(HeliGunnerViewResolution));
  ProgressRefresh();

  const RString pilot = Text(cls, "memoryPointPilot");
  _pilotPos = Vector3P(0, 0, 0);
  if (model) {
    const int pilotLevel = model->FindLevel(HeliPilotViewResolution);
    HeliMarkTextures(model, pilotLevel);
    // Without a pilot level the eye stays at the origin, which the distance test further down then
    // treats as not found.
    if (pilotLevel >= 0) _pilotPos = model->LevelPointPosition(pilotLevel, pilot.Data());
  }
  ProgressRefresh();
  // The nearest level to the cargo view is the pilot's when the model has
  // no cargo view.
  if (model) HeliMarkTextures(model, model->FindLevel(HeliCargoViewResolution));
  ProgressRefresh();
  // The limit is a squared distance, so it lies at about 0.32 from the origin. An eye at (0.2,
  // 0.2, 0) has 0.08 and is replaced; one at (0, 0.4, 0) has 0.16 and is kept.
  if (_pilotPos.SquareSize() < HeliLeastPilotEye2)
    _pilotPos = model ? model->MemoryPoint(pilot.Data()) : Vector3P(0, 0, 0);

  _hullHit = FindHitPoint("HitHull");
  _engineHit = FindHitPoint("HitEngine");
  _avionicsHit = FindHitPoint("HitAvionics");
  _rotorVHit = FindHitPoint("HitVRotor");
  _rotorHHit = FindHitPoint("HitHRotor");
  _missilesHit = FindHitPoint("HitMissiles");
  _glassRHit = FindHitPoint("HitRGlass");
  _glassLHit = FindHitPoint("HitLGlass");

  InitWounds(_woundsHalf, model, cls, "dammageHalf");
  InitWounds(_woundsFull, model, cls, "dammageFull");
  ProgressRefresh();
}

void HelicopterType::DeinitShape() { TransportType::DeinitShape(); }

void HelicopterType::InitShapeLevel(int level) {
  TransportType::InitShapeLevel(level);
  LODShape *model = ModelInUse();
  if (!model) return;
  _woundsHalf.InitLevel(model, level);
  _woundsFull.InitLevel(model, level);
  _rotorHStill.InitLevel(model, level);
  _rotorHMove.InitLevel(model, level);
  _rotorVStill.InitLevel(model, level);
  _rotorVMove.InitLevel(model, level);
}

// The reverse of InitShapeLevel: the helicopter's selections are released before the base's. The
// model test wraps only the former, so the base's part runs without a model too.
void HelicopterType::DeinitShapeLevel(int level) {
  if (LODShape *model = ModelInUse()) {
    _woundsHalf.DeinitLevel(model, level);
    _woundsFull.DeinitLevel(model, level);
    _rotorHStill.DeinitLevel(model, level);
    _rotorHMove.DeinitLevel(model, level);
    _rotorVStill.DeinitLevel(model, level);
    _rotorVMove.DeinitLevel(model, level);
  }
  TransportType::DeinitShapeLevel(level);
}

float HelicopterType::GetBaseCost(uint32_t geography, bool, bool withGradient) const {
  float cost = GetInvMaxSpeed();
  // The second group of bits counts only when neither bit of the first is set: 0x21 gives 0.9, not
  // 0.9 times 0.95.
  if (geography & 0x3) cost *= 0.9f;
  else if (geography & 0x60) cost *= 0.95f;
  if (withGradient) cost *= AirGradientClassFactor(geography);
  return cost;
}

float HelicopterType::GetGradientPenalty(float gradient) const { return AirGradientPenalty(gradient); }

float HelicopterType::GetStepCost(uint32_t change, float &) const { return AirTurnCost(change); }

Ref<AnimationSource> HelicopterType::CreateAnimationSource(const AnimationType *animation, const char *source) {
  const char *name = source ? source : "";
  // A null name is compared as an empty string, but the base still receives the original pointer
  // when no row matches.
  for (const HeliSourceRow &row : HeliSources())
    if (stricmp(row.name.Data(), name) == 0)
      return AnimationSourceMemberFunc::Create(std::make_unique<HeliFunc>(row.getter));
  return TransportType::CreateAnimationSource(animation, source);
}

Vector3P HelicopterType::GetLift(const Vector3P &speed, float collective, float altitude) const {
  // In level flight a collective of 1/6 makes e zero. Full collective gives 3 - 18 = -15, held at
  // -5, which limits the upward part of the lift to 5 * (400 * 5 + 6000) = 40000.
  const float e = std::max(speed.Y() + 3.0f - 18.0f * collective, -5.0f);
  const float h2 = speed.X() * speed.X() + speed.Z() * speed.Z();
  const float h = h2 > 1.1754944e-38f ? std::sqrt(h2) : 0.0f;

  // A table of fewer than two entries lifts nothing by itself.
  float envelope = 0.0f;
  const int n = _envelope.Size();
  if (n >= 2) {
    // t is the place in the table. With a top speed of 180 the span is 70 m/s, so eight entries
    // lie 10 m/s apart and 35 m/s gives t = 3.5.
    float t = h / (GetMaxSpeed() * HeliEnvelopeSpan) * float(n - 1);
    // No top speed makes t infinite, or 0/0 when hovering: the rounding
    // below needs a finite t within the table's range.
    if (std::isnan(t)) t = 0.0f;
    if (t >= float(n)) {
      envelope = _envelope[n - 2];
    } else if (t >= 0.0f) {
      // Subtracting a half before rounding gives the entry below t: 3.5 becomes 3, and the result
      // lies halfway between entries 3 and 4.
      const int d = RoundToInt(t - 0.5f);
      if (d >= n - 1) envelope = _envelope[n - 2];
      else if (d >= 0) envelope = _envelope[d] + (_envelope[d + 1] - _envelope[d]) * (t - float(d));
    }
  }

  // The floor applies before the altitude factor. Climbing at 2 with no collective gives e = 5 and
  // -40000 with an empty table, cut to -10000; at half the altitude force, -5000 remains.
  const float lift = std::max(4000.0f * envelope - e * (400.0f * std::fabs(e) + 6000.0f), -10000.0f);
  return Vector3P(0, AltitudeForceFactor(altitude, _altFullForce, _altNoForce) * lift, 0);
}
