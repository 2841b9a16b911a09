/*
 * Loads the handling values and model data of a two-wheeled vehicle type and prices land squares,
 * slopes and turns for the path finder. Load reads the config values; the shape methods then fill
 * and release what depends on the model, whole model first and single levels after. The damper set
 * is shared state: CreateAnimationSource adds to it, level setup works on it, and shape setup and
 * teardown empty it. The cost methods are const and work from the loaded speed and the constant
 * tables.
 */
#include "lib/GroundVehicles/motorcycleType.hpp"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Landscape/geography.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/GroundVehicles/motorcycle.hpp"
#include "lib/Vehicles/vehicleConfig.hpp"

namespace {

// The slope factors of the gradient classes 0..5 (6 and 7 are impassable).
constexpr float MotoGradientFactors[6] = {1.0f, 1.02f, 1.05f, 1.1f, 2.0f, 3.0f};
// Both density tables are indexed by a square's Cover(), which must therefore stay within 0..3.
constexpr float MotoOffRoadDensity[4] = {1.0f, 1.2f, 1.5f, 2.0f};
constexpr float MotoRoadDensity[4] = {1.0f, 1.1f, 1.2f, 1.4f};
// A road costs this share of its density factor.
constexpr float MotoRoadShare = 0.5f;
// The heading steps of the turn polynomial's unit, and its terms.
constexpr float MotoTurnUnit = 17.0f;
constexpr float MotoTurnCubic = 0.05f;
constexpr float MotoTurnSquare = 0.02f;
constexpr float MotoTurnLinear = 0.15f;
constexpr float MotoLeftTurnShare = 0.8f;

using MotoFunc = MembFunc0<Motorcycle, float, Object, AnimatedMemberFunc0>;

// Only the low 16 bits describe the square; higher bits are dropped.
SquareGeography MotoSquare(uint32_t geography) { return SquareGeography(uint16_t(geography & 0xFFFFu)); }

} // namespace

MotorcycleType::MotorcycleType(const ParamEntryPtr &cls) : TankOrCarType(cls) {}

MotorcycleType::~MotorcycleType() { _dampers.Clear(); }

void MotorcycleType::Load(const ParamEntryPtr &clsPtr, const char *shapeName) {
  TankOrCarType::Load(clsPtr, shapeName);
  const ParamEntry &cls = *clsPtr;
  _wheelCircumference = vehcfg::Float(cls, "wheelCircumference");
  _turnCoef = vehcfg::Float(cls, "turnCoef");
  _terrainCoef = vehcfg::Float(cls, "terrainCoef");
  _isBicycle = vehcfg::Bool(cls, "isBicycle");
  // A bicycle has no tank: its engine is the rider and never runs dry.
  if (_isBicycle) _fuelCapacity = 0.0f;
  const float size = vehcfg::Float(cls, "damperSize");
  const float force = vehcfg::Float(cls, "damperForce");
  const float damping = vehcfg::Float(cls, "damperDamping");
  _dampers.SetParameters(size, force, damping);
  FinishLoad(clsPtr);
}

void MotorcycleType::InitShape() {
  // Must come before new dampers are added: the set grows with each "damper" source, so a second
  // setup would otherwise keep the old ones.
  _dampers.Clear();
  TankOrCarType::InitShape();
  LODShape *model = ModelInUse();
  static const ParamClass NoClass;
  // Without a config entry an empty class stands in, so the wound setup still gets a valid
  // reference.
  const ParamEntry &cls = HasParamEntry() ? *_par : static_cast<const ParamEntry &>(NoClass);
  LoadPlateInfos(_plates);
  _hitRGlass = FindHitPoint("HitRGlass");
  _hitLGlass = FindHitPoint("HitLGlass");
  _hitBody = FindHitPoint("HitBody");
  _hitFuel = FindHitPoint("HitFuel");
  _hitFWheel = FindHitPoint("HitFWheel");
  _hitBWheel = FindHitPoint("HitBWheel");
  InitWounds(_woundsHalf, model, cls, "dammageHalf");
  InitWounds(_woundsFull, model, cls, "dammageFull");
}

void MotorcycleType::DeinitShape() {
  _dampers.Clear();
  TransportType::DeinitShape();
}

void MotorcycleType::InitShapeLevel(int level) {
  TankOrCarType::InitShapeLevel(level);
  InitWheeledLevel(level, _woundsHalf, _woundsFull, _plates, _dampers);
}

void MotorcycleType::DeinitShapeLevel(int level) {
  // Undoes InitShapeLevel in reverse order. The dampers are not passed here, so they outlast a
  // single level and go in DeinitShape.
  DeinitWheeledLevel(level, _woundsHalf, _woundsFull, _plates);
  TankOrCarType::DeinitShapeLevel(level);
}

Ref<AnimationSource> MotorcycleType::CreateAnimationSource(const AnimationType *animation, const char *source) {
  // stricmp needs a real string, so null becomes an empty name that matches none of the sources
  // below.
  const char *name = source ? source : "";
  if (stricmp(name, "wheel") == 0)
    return AnimationSourceMemberFunc::Create(std::make_unique<MotoFunc>(&Motorcycle::GetWheelPhase));
  if (stricmp(name, "support") == 0)
    return AnimationSourceMemberFunc::Create(std::make_unique<MotoFunc>(&Motorcycle::GetSupportPhase));
  if (stricmp(name, "pedals") == 0)
    return AnimationSourceMemberFunc::Create(std::make_unique<MotoFunc>(&Motorcycle::GetPedalsPhase));
  if (stricmp(name, "damper") == 0) return _dampers.AddDamper().GetRef();
  return TransportType::CreateAnimationSource(animation, source);
}

// ---- path costs ----

float MotorcycleType::GetBaseCost(uint32_t geography, bool operative, bool withGradient) const {
  const SquareGeography square = MotoSquare(geography);
  // A road makes a water square passable, but a blocked square stays impassable even with one.
  if ((square.FullWater() != 0 && !square.Road()) || square.Blocked()) return Impassable;
  float cost = 2.0f * GetInvMaxSpeed() * DensityCostFactors[square.Cover()];
  if (withGradient) {
    const int gradient = square.Gradient();
    // This test also guards the lookup below, as the table ends at class 5.
    if (gradient >= 6) return Impassable;
    cost *= MotoGradientFactors[gradient];
  }
  return cost;
}

float MotorcycleType::GetGradientPenalty(float gradient) const {
  // The sign is dropped, so downhill costs as much as uphill. Limits are inclusive and tested from
  // the steepest down: -0.3 gives 2.0.
  const float g = std::fabs(gradient);
  if (g >= 0.6f) return Impassable;
  if (g >= 0.4f) return 3.0f;
  if (g >= 0.25f) return 2.0f;
  if (g >= 0.15f) return 1.1f;
  if (g >= 0.1f) return 1.05f;
  if (g >= 0.05f) return 1.02f;
  return 1.0f;
}

float MotorcycleType::GetStepCost(uint32_t change, float &extra) const {
  // The unsigned change carries a signed step count. For 17 steps a is 1 and the cost 0.05 + 0.02
  // + 0.15 = 0.22; for -17 it is 0.176.
  const int32_t n = int32_t(change);
  if (n == 0) return 0.0f;
  // |n| in 64 bits: the most negative change has no 32-bit magnitude.
  const float a = float(std::llabs(int64_t(n))) / MotoTurnUnit;
  const float cost = ((MotoTurnCubic * a + MotoTurnSquare) * a + MotoTurnLinear) * a;
  return n < 0 ? cost * MotoLeftTurnShare : cost;
}

float MotorcycleType::GetFieldCost(uint32_t geography, int level) const {
  const SquareGeography square = MotoSquare(geography);
  // With cover 3 a road costs 1.4 * 0.5 = 0.7 against 2.0 off road; even the densest road stays
  // below open ground at 1.0.
  if (square.Road()) return MotoRoadDensity[square.Cover()] * MotoRoadShare;
  return MotoOffRoadDensity[square.Cover()];
}

float MotorcycleType::GetCostEstimate(uint32_t geography, float distance, int level) const {
  // Uses the road densities whether or not the square has a road, and tests neither water nor
  // blocking, so the result is never Impassable by itself.
  return MotoRoadDensity[MotoSquare(geography).Cover()] * GetInvMaxSpeed() * distance;
}
