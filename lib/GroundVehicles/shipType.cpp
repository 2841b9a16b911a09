/*
 * Loads a boat type's configuration and model points, and prices squares, turns and look-ahead for
 * the path finder. Load reads the effect names and InitShape takes the points and the shape size
 * from the model. The cost functions then branch on IsBigBoat, which tests that size, so a boat
 * counts as small until InitShape has run with a model. Costs start from the inverse top speed and
 * grow by factors unpacked from the geography word.
 */
#include "lib/GroundVehicles/shipType.hpp"

#include <cmath>
#include <memory>

#include "Es/Strings/crt.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/GroundVehicles/ship.hpp"

namespace {

// A member read through the configuration's lookup, which reports a
// missing one; empty for a missing, erroneous or class member.
RString ShipTypeText(const ParamEntry &cls, const char *name) {
  const ParamEntryPtr member = cls >> name;
  if (!member || member->IsError() || member->IsClass()) return RString();
  return member->GetValue();
}

// Replaces null text data with an empty string, so the model lookups get a valid pointer even when
// the configuration names no point.
const char *ShipTypeName(const RString &text) { return text.Data() ? text.Data() : ""; }

// The geography word's fields.
constexpr uint32_t ShipClassBits = 0x3u;
constexpr uint32_t ShipBit1 = 0x2u;
constexpr uint32_t ShipBlockedBit = 0x4u;
constexpr uint32_t ShipDepthBit5 = 0x20u;
constexpr uint32_t ShipDepthBit6 = 0x40u;
// Both densities are two-bit fields, 0 to 3, in bits 7-8 and 9-10: 0x280 gives 1 for each.
uint32_t ShipDensityG(uint32_t f) { return (f >> 7) & 3u; }
uint32_t ShipDensityH(uint32_t f) { return (f >> 9) & 3u; }

// The obstacle kind boats pass.
constexpr int ShipPassableKind = 4;

using ShipFunc = MembFunc0<Ship, float, Object, AnimatedMemberFunc0>;

} // namespace

ShipType::ShipType(const ParamEntryPtr &cls) : TankOrCarType(cls) {}

ShipType::~ShipType() {
  _leftEngineEffect = RString();
  _rightEngineEffect = RString();
}

void ShipType::Load(const ParamEntryPtr &clsPtr, const char *shapeName) {
  TankOrCarType::Load(clsPtr, shapeName);
  if (clsPtr) {
    _leftEngineEffect = ShipTypeText(*clsPtr, "leftEngineEffect");
    _rightEngineEffect = ShipTypeText(*clsPtr, "rightEngineEffect");
  }
  // Outside the null test, so a type without a configuration class is finished too.
  FinishLoad(clsPtr);
}

void ShipType::InitShape() {
  TankOrCarType::InitShape();
  LODShape *model = ModelInUse();
  // An empty class stands in for a missing configuration, so the lookups below need no null tests
  // and give empty names. It is static because cls keeps a reference to it.
  static const ParamClass NoClass;
  const ParamEntry &cls = HasParamEntry() ? *_par : static_cast<const ParamEntry &>(NoClass);
  // Reset before the return for a missing model, so a repeated call cannot keep points of an
  // earlier shape.
  _pilotPos = _commanderPos = Vector3P(0, 0, 0);
  _leftEngineEffectPos = _rightEngineEffectPos = Vector3P(0, 0, 0);
  _shapeSize = model ? model->_geometrySphere : 0.0f;
  const RString pilot = ShipTypeText(cls, "pointPilot");
  const RString commander = ShipTypeText(cls, "pointCommander");
  const RString left = ShipTypeText(cls, "memoryPointsLeftEngineEffect");
  const RString right = ShipTypeText(cls, "memoryPointsRightEngineEffect");
  if (!model) return;
  const int pilotLevel = model->FindLevelByResolution(PilotLevelResolution);
  if (pilotLevel >= 0) {
    _pilotPos = model->LevelPointPosition(pilotLevel, ShipTypeName(pilot));
    _commanderPos = model->LevelPointPosition(pilotLevel, ShipTypeName(commander));
  }
  _leftEngineEffectPos = model->MemoryPoint(ShipTypeName(left));
  _rightEngineEffectPos = model->MemoryPoint(ShipTypeName(right));
}

void ShipType::InitShapeLevel(int level) {
  TankOrCarType::InitShapeLevel(level);
  LODShape *model = ModelInUse();
  if (!model || level < 0 || level >= model->NLevels()) return;
  if (level == model->FindLevelByResolution(ViewPilotLevelResolution))
    _viewPilotPos = model->LevelPointPosition(level, "pilot");
  if (level == model->FindLevelByResolution(CargoLevelResolution)) {
    if (ShapeRef *ref = model->LevelRef(level)) {
      ref->Lock();
      ref->Unlock();
    }
  }
}

Ref<AnimationSource> ShipType::CreateAnimationSource(const AnimationType *animation, const char *source) {
  // A null source compares as empty text, matches no rotor name and reaches the crewed type's
  // method unchanged.
  const char *name = source ? source : "";
  if (stricmp(name, "rotor") == 0) return AnimationSourceMemberFunc::Create(std::make_unique<ShipFunc>(&Ship::GetRotorPhase));
  if (stricmp(name, "rotorL") == 0)
    return AnimationSourceMemberFunc::Create(std::make_unique<ShipFunc>(&Ship::GetRotorLPhase));
  if (stricmp(name, "rotorR") == 0)
    return AnimationSourceMemberFunc::Create(std::make_unique<ShipFunc>(&Ship::GetRotorRPhase));
  return TransportType::CreateAnimationSource(animation, source);
}

// ---- path costs ----

float ShipType::LandGrid() { return GLandscape ? GLandscape->GetLandGrid() : Landscape::DefaultLandGrid; }

float ShipType::GetBaseCost(uint32_t f, bool, bool) const {
  const float a = GetInvMaxSpeed();
  const float g = float(ShipDensityG(f)), h = float(ShipDensityH(f));
  const float blocked = (f & ShipBlockedBit) != 0;
  if (!IsBigBoat()) {
    // Either depth bit is enough for a small boat; a big one needs both.
    if ((f & (ShipDepthBit5 | ShipDepthBit6)) == 0) return Impassable;
    float b = 4.0f * a;
    // Class 0 costs 4a and class 1 costs 2a; classes 2 and 3 cost a with depth bit 6, else 1.5a.
    if ((f & ShipClassBits) != 0) {
      if ((f & ShipBit1) == 0) b = 2.0f * a;
      else if ((f & ShipDepthBit6) != 0) b = a;
      else b = 1.5f * a;
    }
    // With b = a and both densities 1 the square costs 1 x 2 x 5 = 10a, or 210a when blocked:
    // dear, but still passable.
    return (blocked ? 21.0f : 1.0f) * b * (g + 1.0f) * (4.0f * h + 1.0f);
  }
  if ((f & (ShipDepthBit5 | ShipDepthBit6)) != (ShipDepthBit5 | ShipDepthBit6)) return Impassable;
  // Classes 0 and 1 cost 16a, class 2 costs 4a and class 3 costs a.
  float c = a;
  if ((f & ShipBit1) == 0) c = 16.0f * a;
  else if ((f & ShipClassBits) != ShipClassBits) c = 4.0f * a;
  return (blocked ? 101.0f : 1.0f) * c * (2.0f * g + 1.0f) * (8.0f * h + 1.0f);
}

float ShipType::GetStepCost(uint32_t change, float &extra) const {
  extra = 0.0f;
  // The change arrives unsigned but carries a sign; negative turns are a fifth cheaper. For a
  // small boat 17 steps give a = 1 and cost 10.5, while -17 steps cost 8.4.
  const int32_t n = int32_t(change);
  if (n == 0) return 0.0f;
  const float a = std::fabs(float(n)) / 17.0f;
  const float cost = IsBigBoat() ? a * (0.1f * a + 2.5f) : a * (0.5f * a + 10.0f);
  return n < 0 ? cost * 0.8f : cost;
}

FieldFactors ShipType::GetFieldKindFactors(int kind, int) const {
  return kind == ShipPassableKind ? FieldFactors(1.0f, 1.0f) : FieldFactors(Impassable, Impassable);
}

void ShipType::GetFieldSizeRange(float speed, float &minimum, float &maximum) const {
  const float grid = LandGrid();
  if (IsBigBoat()) {
    minimum = 0.4f * grid;
    maximum = 0.8f * grid;
    return;
  }
  // The configured top speed is divided by 3.6 to match speed in m/s; a top speed of 0 takes the
  // ratio as 1 instead of dividing by it.
  const float vmax = GetMaxSpeed() / 3.6f;
  const float s = vmax > 0.0f ? speed / vmax : 1.0f;
  const float c = grid / 32.0f;
  // With a grid of 32, c is 1: the range runs from 0.5..1.5 at rest to 2..4 at top speed.
  minimum = 0.5f * c + s * 1.5f * c;
  maximum = 1.5f * c + s * 2.5f * c;
}
