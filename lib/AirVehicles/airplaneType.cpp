/*
 * Turns one airplane class of the configuration into the values its airplanes share, and answers
 * route costs and animation lookups from them. The constructor sets only the gun direction. Load
 * then reads the keys and derives stall speed, take-off speed and the final thrust-vectoring
 * class. InitShape resolves selection names and memory points on the model, and has to run before
 * InitShapeLevel, which prepares those propeller selections per level. The cost methods and
 * GetPrecision only read what is already loaded.
 */
#include "lib/AirVehicles/airplaneType.hpp"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Es/Strings/crt.hpp"
#include "lib/AirVehicles/airplane.hpp"
#include "lib/Vehicles/vehicleConfig.hpp"

using namespace vehcfg;

namespace {

// km/h to m/s.
constexpr float AirplaneKmhToMs = 0.2777778f;

// The model's levels whose textures are marked for use: the pilot's and
// the gunner's interior views.
constexpr float AirplanePilotViewResolution = 1100.0f;
constexpr float AirplaneGunnerViewResolution = 1000.0f;

// The landing speed (m/s) of a class without one: a third of the top speed
// (km/h), at least 120 km/h.
constexpr float AirplaneLandingShare = 0.091666676f;
constexpr float AirplaneLeastLandingSpeed = 33.333336f;
constexpr float AirplaneFastestTakeOff = 65.0f;

// A class of "vtol" 1 that cannot reach about 340 m/s vectors like class 2.
constexpr float AirplaneVtolFactor = 34.125f;
constexpr float AirplaneVtolLimit = 1.85f;

// The cost factors of the terrain classes (bits 11-13 of the field flags),
// the classes above the last taking it.
constexpr float AirplaneTerrainFactors[6] = {1.0f, 1.1f, 1.2f, 1.3f, 1.6f, 2.5f};

// Marks the textures of the model's level nearest to the resolution for use.
void AirplaneMarkTextures(LODShape *model, float resolution) {
  const int level = model->FindLevel(resolution);
  if (level < 0) return;
  // The lock can come up empty, so it is tested before the level is touched.
  ShapeUsedLock lock(model, level);
  if (lock) lock->SetTexturesUsage();
}

using AirplaneGetter = float (Airplane::*)() const;
using AirplaneFunc = MembFunc0<Airplane, float, Object, AnimatedMemberFunc0>;

// The getter is a member pointer bound to no airplane, so one constant table serves every
// airplane.
struct AirplaneSourceRow {
  const char *name;
  AirplaneGetter getter;
};

// Compared in this order; the first match wins.
constexpr AirplaneSourceRow AirplaneSources[] = {
    {"gear", &Airplane::GetGearSource},
    {"flap", &Airplane::GetFlapsSource},
    {"elevator", &Airplane::GetElevatorSource},
    {"rotor", &Airplane::GetRotorSource},
    {"rudder", &Airplane::GetRudderSource},
    {"aileronT", &Airplane::GetAileronTSource},
    {"aileronB", &Airplane::GetAileronBSource},
    {"aoa", &Airplane::GetAoaSource},
    {"aileron", &Airplane::GetAileronSource},
    {"speedBrake", &Airplane::GetSpeedBrakeSource},
    {"wheel", &Airplane::GetWheelSource},
    {"cabin", &Airplane::GetCabinSource},
    {"thrustVector", &Airplane::GetThrustVectorSource},
    {"noseWheelTurn", &Airplane::GetNoseWheelTurnSource},
};

} // namespace

AirplaneType::AirplaneType(const ParamEntryPtr &cls) : TransportType(cls) {
  const float aimDown = cls ? Float(*cls, "gunAimDown") : 0.0f;
  // The slope is metres down per metre ahead: 0.1 gives (0, -0.0995, 0.995), about 5.7 degrees
  // below the nose. Without a class the gun points straight ahead.
  _gunDir = Vector3P(0, -aimDown, 1).Normalized();
  _neutralGunDir = _gunDir;
}

AirplaneType::~AirplaneType() = default;

// The class pointer is dereferenced unchecked, so it must not be null here, unlike in the
// constructor.
void AirplaneType::Load(const ParamEntryPtr &clsPtr, const char *shapeName) {
  TransportType::Load(clsPtr, shapeName);
  const ParamEntry &cls = *clsPtr;

  // Stored in radians because AimWeaponDirect clamps the results of atan2 with these limits
  // directly.
  _minGunElev = Float(cls, "minGunElev") * DegToRad;
  _maxGunElev = Float(cls, "maxGunElev") * DegToRad;
  _minGunTurn = Float(cls, "minGunTurn") * DegToRad;
  _maxGunTurn = Float(cls, "maxGunTurn") * DegToRad;

  _altFullForce = float(OptionalInt(cls, "altFullForce", DefaultAltFullForce));
  _altNoForce = float(OptionalInt(cls, "altNoForce", DefaultAltNoForce));

  _gearRetracting = Bool(cls, "gearRetracting");
  _cabinOpening = Bool(cls, "cabinOpening");
  _vtol = Int(cls, "vtol");
  _lightOnGear = Bool(cls, "lightOnGear");

  const float gearDownTime = Float(cls, "gearDownTime");
  // A duration becomes a rate: 4 s gives 0.25 per second. The test also keeps a time of 0 from
  // dividing.
  _gearDownSpeed = gearDownTime > 0 ? 1.0f / gearDownTime : 0.0f;
  const float gearUpTime = Float(cls, "gearUpTime");
  _gearUpSpeed = gearUpTime > 0 ? 1.0f / gearUpTime : 0.0f;

  _leftDustEffect = Text(cls, "leftDustEffect");
  _rightDustEffect = Text(cls, "rightDustEffect");
  _damageEffect = Text(cls, "damageEffect");
  _dustEffect = Text(cls, "dustEffect");
  _waterEffect = Text(cls, "waterEffect");

  // Emptied first, so a class without the key ends with no envelope rather than with values of an
  // earlier load.
  _envelope.Clear();
  if (ParamEntryPtr envelope = Member(cls, "envelope")) {
    const int n = envelope->GetSize();
    _envelope.Resize(n);
    for (int i = 0; i < n; ++i) _envelope[i] = (*envelope)[i].GetFloat();
  }

  _aileronSensitivity = Float(cls, "aileronSensitivity");
  _elevatorSensitivity = Float(cls, "elevatorSensitivity");
  _wheelSteeringSensitivity = Float(cls, "wheelSteeringSensitivity");

  const float landingSpeed = Float(cls, "landingSpeed");
  // Anything under 1 km/h counts as not given. A top speed of 900 km/h then yields 82.5 m/s; one
  // of 300 km/h would yield 27.5 and is raised to 33.3.
  if (landingSpeed < 1.0f) {
    _landingSpeed = std::max(GetMaxSpeed() * AirplaneLandingShare, AirplaneLeastLandingSpeed);
  } else {
    _landingSpeed = landingSpeed * AirplaneKmhToMs;
  }
  // Needs the landing speed in m/s, so it follows the conversion: 82.5 gives a stall speed of
  // about 53.6, while 20 gives 17.4. The take-off speed for 82.5 is cut to 65.
  _stallSpeed = _landingSpeed * (_landingSpeed > 21.0f ? 0.65f : 0.87f);
  _takeOffSpeed = std::min(_landingSpeed, AirplaneFastestTakeOff);

  _flapsFrictionCoef = Float(cls, "flapsFrictionCoef");
  _flaps = Bool(cls, "flaps");
  _airBrake = Bool(cls, "airBrake");
  _landingAoa = Float(cls, "landingAoa");
  _ejectDamageLimit = Float(cls, "ejectDamageLimit");

  // Read last element first. The configuration layer answers an element
  // beyond a short array with its message and an empty value (0), so an
  // array of fewer than three numbers leaves the missing axes at 0.
  _ejectSpeed = Vector3P(0, 0, 0);
  if (ParamEntryPtr eject = Member(cls, "ejectSpeed")) {
    const float z = (*eject)[2].GetFloat();
    const float y = (*eject)[1].GetFloat();
    const float x = (*eject)[0].GetFloat();
    _ejectSpeed = Vector3P(x, y, z);
  }

  // At 1000 km/h (277.8 m/s) the quotient is about 2.05, so class 1 becomes 2; at 1300 km/h it is
  // about 1.80 and class 1 stays. Other classes are never changed.
  if (_vtol == VtolOne && AirplaneVtolFactor / std::sqrt(GetMaxSpeed() * AirplaneKmhToMs) > AirplaneVtolLimit)
    _vtol = VtolTwo;

  FinishLoad(clsPtr);
}

void AirplaneType::InitShape() {
  TransportType::InitShape();
  LODShape *model = ModelInUse();
  static const ParamClass NoClass;
  // A type without a configuration entry reads from a shared empty class, so the lookups below
  // need no null test.
  const ParamEntry &cls = HasParamEntry() ? *_par : static_cast<const ParamEntry &>(NoClass);

  _rotorStill.SetSelection(Text(cls, "selectionRotorStill").Data(), "");
  _rotorMove.SetSelection(Text(cls, "selectionRotorMove").Data(), "");

  const auto memoryPoint = [&](const char *key) {
    // The key is read before the model is tested, so a missing one is reported even without a
    // model, where the point stays at the origin.
    const RString name = Text(cls, key);
    return model ? model->MemoryPoint(name.Data()) : Vector3P(0, 0, 0);
  };
  _gunPos = memoryPoint("memoryPointGun");
  _lRocketPos = memoryPoint("memoryPointLRocket");
  _rRocketPos = memoryPoint("memoryPointRRocket");
  _lDustPos = memoryPoint("memoryPointLDust");
  _rDustPos = memoryPoint("memoryPointRDust");

  if (model) {
    AirplaneMarkTextures(model, AirplanePilotViewResolution);
    AirplaneMarkTextures(model, AirplaneGunnerViewResolution);
  }
}

void AirplaneType::DeinitShape() { TransportType::DeinitShape(); }

void AirplaneType::InitShapeLevel(int level) {
  TransportType::InitShapeLevel(level);
  LODShape *model = ModelInUse();
  // Only the propeller sections depend on the model; the base type's level work has already run by
  // then.
  if (!model) return;
  _rotorStill.InitLevel(model, level);
  _rotorMove.InitLevel(model, level);
}

void AirplaneType::DeinitShapeLevel(int level) {
  if (LODShape *model = ModelInUse()) {
    _rotorStill.DeinitLevel(model, level);
    _rotorMove.DeinitLevel(model, level);
  }
  TransportType::DeinitShapeLevel(level);
}

// Starts from the time per metre at top speed. The first matching flag group wins, so a field with
// both gets 0.8, not 0.72. Flags 0x1801 with gradient give 0.8 x 1.3 = 1.04 times the base.
float AirplaneType::GetBaseCost(uint32_t geography, bool, bool withGradient) const {
  float cost = GetInvMaxSpeed();
  if (geography & 0x3) cost *= 0.8f;
  else if (geography & 0x60) cost *= 0.9f;
  if (withGradient) {
    // Three bits reach 7 but the table ends at index 5, so 6 and 7 are held there to stay inside
    // it.
    const uint32_t terrain = std::min<uint32_t>((geography >> 11) & 7, 5);
    cost *= AirplaneTerrainFactors[terrain];
  }
  return cost;
}

float AirplaneType::GetGradientPenalty(float gradient) const {
  // Climbs and descents cost the same. The bands are tested steepest first, so 0.3 stops at 1.6;
  // another order would let a lower band catch it.
  const float g = std::fabs(gradient);
  if (g >= 0.4f) return 2.5f;
  if (g >= 0.25f) return 1.6f;
  if (g >= 0.15f) return 1.3f;
  if (g >= 0.1f) return 1.2f;
  if (g >= 0.05f) return 1.1f;
  return 1.0f;
}

float AirplaneType::GetStepCost(uint32_t change, float &) const {
  // A left or right turn arrives as an unsigned number, so it is made signed before the size is
  // taken; otherwise -1 would look like a huge turn.
  const int32_t n = int32_t(change);
  if (n == 0) return 0.0f;
  const float a = std::fabs(float(n)) / 17.0f;
  // The square makes one wide turn dearer than two half turns: 17 steps cost 0.17, 34 cost 0.38.
  // Negative turns pay 80 %, so -17 costs 0.136.
  const float cost = 0.02f * a * a + 0.15f * a;
  return n < 0 ? cost * 0.8f : cost;
}

float AirplaneType::GetFieldCost(uint32_t geography, int) const {
  return (geography & 0x10) ? 1.0f / 1.05f : 1.0f;
}

float AirplaneType::GetPrecision() const {
  const float v = std::max(_landingSpeed, GetMaxSpeed() * 0.20833334f);
  // Grows with the square of the speed: a top speed of 400 km/h gives v = 83.3 and about 1073 m.
  // The 3000 m cap binds this term alone, so a larger configured distance still wins below.
  const float braking = std::min(v * 0.30900648f * v * 0.5f, 3000.0f);
  return std::max({GetBrakeDistance(), GetPrecisionValue(), braking});
}

Ref<AnimationSource> AirplaneType::CreateAnimationSource(const AnimationType *animation, const char *source) {
  // The substitute serves the comparison only; the base type receives the original pointer, null
  // included. Whole names are compared, so "aileron" does not catch "aileronT".
  const char *name = source ? source : "";
  for (const AirplaneSourceRow &row : AirplaneSources)
    if (stricmp(row.name, name) == 0)
      return AnimationSourceMemberFunc::Create(std::make_unique<AirplaneFunc>(row.getter));
  return TransportType::CreateAnimationSource(animation, source);
}
