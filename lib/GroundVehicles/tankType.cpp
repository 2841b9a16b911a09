/*
 * Turns a tracked vehicle's configuration and model into the data its vehicles share, and answers
 * the path finder's cost questions for it. Load reads the settings that need no model; InitShape
 * resolves the names that refer to the model, and InitShapeLevel and DeinitShapeLevel bind and
 * release the track textures one level at a time. The damper list links these steps:
 * CreateAnimationSource appends to it, RecordDampers gives its entries their index and wheel
 * position, and InitShape empties it. The cost methods change nothing in the type and report an
 * impassable square as a huge cost, not as an error.
 */
#include "lib/GroundVehicles/tankType.hpp"

#include <cmath>
#include <memory>

#include "Es/Framework/appFrame.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Landscape/geography.hpp"
#include "lib/Shape/shape.hpp"

namespace {

const char *const TankTypeFile = "lib/GroundVehicles/tankType.cpp";

// An RString may hold a null pointer; this turns it into "" for calls that take a C string.
const char *TankText(const RString &text) { return text.Data() ? text.Data() : ""; }

// A member read through the configuration's lookup, which reports a
// missing one; null for a missing or erroneous member.
ParamEntryPtr TankMember(const ParamEntry &cls, const char *name) {
  ParamEntryPtr member = cls >> name;
  if (!member || member->IsError()) return ParamEntryPtr();
  return member;
}

// A class member has no text of its own, so it reads as empty, just like a missing one.
RString TankMemberText(const ParamEntry &cls, const char *name) {
  const ParamEntryPtr member = TankMember(cls, name);
  if (!member || member->IsClass()) return RString();
  return member->GetValue();
}

// Indexed by gradient class 0 to 5; GetBaseCost returns before the lookup for 6 and above.
constexpr float GradientCostFactors[6] = {1.0f, 1.0f, 1.05f, 1.1f, 2.0f, 3.0f};
constexpr float OffRoadHardFactors[4] = {1.0f, 1.5f, 2.0f, 4.0f};
constexpr float OffRoadObjectFactors[4] = {1.0f, 1.1f, 1.25f, 1.5f};
// Indexed by the clamped road mode of GetFieldCost, not by the raw level.
constexpr float RoadModeFactors[4] = {0.8f, 1.0f, 1.0f, 1.2f};
constexpr float RoadHardFactors[4] = {1.0f, 1.1f, 1.2f, 1.6f};
constexpr float RoadObjectFactors[4] = {1.0f, 1.05f, 1.1f, 1.2f};

// Columns 4, 5 and 10 are impassable in all four tables; GetFieldKindFactors overrides column 4
// for a vehicle that floats.
constexpr float X = TankType::Impassable;
// The behaviour cost pairs of the twelve field kinds, one table per
// behaviour row: rows 1 and 2, row 3, row 4, row 5.
constexpr float BehaviourCosts[4][12][2] = {
    {{1, 1}, {1, 1}, {2, 2}, {3, 3}, {X, X}, {X, X}, {0.5f, 0.5f}, {3, 1}, {10, 2}, {10, 3}, {X, X}, {1, 1}},
    {{1, 1}, {1, 1}, {1.2f, 1.2f}, {3, 3}, {X, X}, {X, X}, {0.75f, 0.5f}, {2, 1}, {6, 2}, {8, 2}, {X, X}, {1, 1}},
    {{1, 1}, {1, 1}, {1.2f, 1.2f}, {3, 3}, {X, X}, {X, X}, {1, 0.5f}, {1, 1}, {1.5f, 1.5f}, {1.5f, 1.5f}, {X, X}, {1, 1}},
    {{1, 1}, {1, 1}, {2, 2}, {3, 3}, {X, X}, {X, X}, {1.2f, 0.5f}, {3, 1}, {15, 2}, {30, 2}, {X, X}, {1, 1}},
};

using TankFunc = MembFunc0<Tank, float, Object, AnimatedMemberFunc0>;

} // namespace

TankType::TankType(const ParamEntryPtr &cls) : TankOrCarType(cls) {}

TankType::~TankType() {
  _fireDustEffect = RString();
  _dampers.Clear();
}

void TankType::Load(const ParamEntryPtr &clsPtr, const char *shapeName) {
  TankOrCarType::Load(clsPtr, shapeName);
  const ParamEntry &cls = *clsPtr;
  // A missing key leaves the member's present value, so the header's defaults hold; fireDustEffect
  // below is instead overwritten with an empty string.
  if (ParamEntryPtr flares = TankMember(cls, "gunnerHasFlares"); flares && !flares->IsClass())
    _gunnerHasFlares = flares->GetBool();
  if (ParamEntryPtr light = TankMember(cls, "CargoLight"); light && light->IsClass()) {
    _cargoLightColor = GetColor(TankMember(*light, "color"));
    _cargoLightAmbient = GetColor(TankMember(*light, "ambient"));
    if (ParamEntryPtr brightness = TankMember(*light, "brightness"); brightness && !brightness->IsClass())
      _cargoLightBrightness = brightness->GetFloat();
  }
  _fireDustEffect = TankMemberText(cls, "fireDustEffect");
  if (ParamEntryPtr speed = TankMember(cls, "tracksSpeed"); speed && !speed->IsClass())
    _tracksSpeed = speed->GetFloat();
  // Must stay last, because it marks the type as loaded and the members above have to be filled by
  // then.
  FinishLoad(clsPtr);
}

void TankType::InitShape() {
  // Emptied before the base call, so that damper sources created while the base sets up the model
  // stay in the list.
  _dampers.Clear();
  TankOrCarType::InitShape();
  LODShape *model = ModelInUse();
  // An empty class stands in when the type has no configuration entry, so the lookups below find
  // nothing and give empty names.
  static const ParamClass NoClass;
  const ParamEntry &cls = HasParamEntry() ? *_par : static_cast<const ParamEntry &>(NoClass);

  _rightOffsetUV.SetSelection(TankText(TankMemberText(cls, "selectionRightOffset")));
  _leftOffsetUV.SetSelection(TankText(TankMemberText(cls, "selectionLeftOffset")));
  const RString cargoLight = TankMemberText(cls, "memoryPointCargoLight");
  _cargoLightPos = model ? model->MemoryPoint(TankText(cargoLight)) : Vector3P(0, 0, 0);

  _hitHull = FindHitPoint("HitHull");
  _hitLTrack = FindHitPoint("HitLTrack");
  _hitRTrack = FindHitPoint("HitRTrack");
}

void TankType::DeinitShape() { TransportType::DeinitShape(); }

void TankType::RecordDampers(const AnimationHolder &holder, int level, bool always) {
  const AnimationSourceArray &sources = GetAnimationSources();
  // Stored positions shorter than this are taken as not yet found.
  constexpr float UnsetPosition2 = 0.1f;
  for (int d = 0; d < _dampers.Size(); ++d) {
    AnimationSourceTankDamper *damper = _dampers[d];
    if (!damper) continue;
    int index = -1;
    // Sources and holder run in parallel, so the index of the damper's source also picks its
    // animation; the loop stops at the shorter of the two.
    for (int i = 0; i < sources.Size() && i < holder.Size(); ++i)
      if (sources[i].GetRef() == damper) {
        index = i;
        break;
      }
    damper->SetAnimationIndex(index);
    if (index < 0) {
      // A damper that no animation of the holder uses has no position to
      // read: it keeps the one it has.
      FailedAssertion(TankTypeFile, __LINE__, "index>=0");
      continue;
    }
    const AnimationType *animation = holder[index];
    if (!animation) continue;
    // The threshold applies to the squared length, so it is about 0.32 m: a stored (0, 0.3, 0)
    // gives 0.09 and is replaced, while (1.5, 0.3, 2) is kept.
    if (always) damper->SetWheelPosition(animation->GetCenter());
    else if (damper->GetWheelPosition().SquareSize() < UnsetPosition2)
      damper->SetWheelPosition(animation->GetCenter(level));
  }
}

void TankType::InitShapeLevel(int level) {
  TankOrCarType::InitShapeLevel(level);
  LODShape *model = ModelInUse();
  if (!model || level < 0 || level >= model->NLevels()) return;
  _rightOffsetUV.InitLevel(model, level);
  _leftOffsetUV.InitLevel(model, level);

  if (level == model->FindLevelByResolution(HintedLevelResolution)) {
    if (ShapeRef *ref = model->LevelRef(level)) {
      // The shape pointer is used only between Lock and Unlock.
      ref->Lock();
      if (Shape *shape = ref->GetShape()) shape->SetTexturesUsage();
      ref->Unlock();
    }
  }

  // The model's own animations take precedence over the type's.
  const AnimationHolder *modelHolder = model->GetAnimationHolder();
  const AnimationHolder &holder = modelHolder ? *modelHolder : GetAnimations();
  // The land contact level overwrites positions found earlier in other levels. The second call
  // then fills only those still near zero, using the centre in this level.
  if (level == model->SpecialIndex(SLLandContact)) RecordDampers(holder, level, true);
  RecordDampers(holder, level, false);
}

void TankType::DeinitShapeLevel(int level) {
  if (LODShape *model = ModelInUse(); model && level >= 0 && level < model->NLevels()) {
    _rightOffsetUV.DeinitLevel(model, level);
    _leftOffsetUV.DeinitLevel(model, level);
  }
  TankOrCarType::DeinitShapeLevel(level);
}

Ref<AnimationSource> TankType::CreateAnimationSource(const AnimationType *animation, const char *source) {
  const char *name = source ? source : "";
  if (stricmp(name, "wheelL") == 0) return AnimationSourceMemberFunc::Create(std::make_unique<TankFunc>(&Tank::GetTrackPhaseR));
  if (stricmp(name, "wheelR") == 0) return AnimationSourceMemberFunc::Create(std::make_unique<TankFunc>(&Tank::GetTrackPhaseL));
  if (stricmp(name, "damper") == 0) {
    // Each request makes a separate damper, held by both the list and the caller.
    Ref<AnimationSourceTankDamper> damper = new AnimationSourceTankDamper();
    _dampers.Add(damper);
    return damper.GetRef();
  }
  return TransportType::CreateAnimationSource(animation, source);
}

// The tank's field cost: seconds per metre of the square.
float TankType::GetBaseCost(uint32_t geography, bool, bool withGradient) const {
  const float base = GetInvMaxSpeed() * 1.2f;
  const SquareGeography square(uint16_t(geography & 0xFFFFu));
  const bool road = square.Road();
  const int depth = square.PartWater();
  // Tested before Blocked, so a floating vehicle crosses deep water at a flat 0.5 whatever its
  // speed. A road over deep water goes on to the normal cost.
  if (depth >= 2 && !road) return CanFloat() ? 0.5f : Impassable;
  if (square.Blocked()) return Impassable;
  float cost = base * DensityCostFactors[square.Cover()];
  if (withGradient) {
    const int gradient = square.Gradient();
    if (gradient >= 6) return Impassable;
    cost *= GradientCostFactors[gradient];
  }
  // Added after the factors, so shallow water costs the same extra on any slope: a scaled cost of
  // 0.06 becomes about 0.227.
  if (depth == 1 && !road) cost += 1.0f / 6.0f;
  return cost;
}

// The tank's gradient penalty.
float TankType::GetGradientPenalty(float gradient) const {
  // Uphill and downhill cost the same. The limits are inclusive: 0.25 gives 2, and 0.6 is already
  // impassable.
  const float g = std::fabs(gradient);
  if (g >= 0.6f) return Impassable;
  if (g >= 0.4f) return 3.0f;
  if (g >= 0.25f) return 2.0f;
  if (g >= 0.15f) return 1.1f;
  if (g >= 0.1f) return 1.05f;
  return 1.0f;
}

// The tank's turn cost; the extra output is always set.
float TankType::GetStepCost(uint32_t change, float &extra) const {
  extra = 0.0f;
  // The change is a signed number carried in unsigned bits: 0xFFFFFFFF reads as -1.
  const int32_t n = int32_t(change);
  if (n == 0) return 0.0f;
  const float a = std::fabs(float(n)) / 17.0f;
  // Grows faster than the turn: 17 gives a = 1 and cost 0.29, 34 gives 0.66. A negative change is
  // a fifth cheaper, so -17 gives 0.232.
  const float cost = a * (0.04f * a + 0.25f);
  return n < 0 ? cost * 0.8f : cost;
}

// The tank's field cost factor (level is the road mode).
float TankType::GetFieldCost(uint32_t geography, int level) const {
  const SquareGeography square(uint16_t(geography & 0xFFFFu));
  const int hard = square.HardCover();
  const int objects = square.Cover();
  if (!square.Road()) return OffRoadHardFactors[hard] * OffRoadObjectFactors[objects];
  // Levels up to 2 give mode 0, level 3 gives 1, level 4 gives 2, and 5 or more give 3, which
  // keeps the index inside the table.
  const int mode = level - 2 < 0 ? 0 : level - 2 > 3 ? 3 : level - 2;
  return RoadModeFactors[mode] * RoadHardFactors[hard] * RoadObjectFactors[objects];
}

// The tank's behaviour cost pair (kind is the column, level the row).
FieldFactors TankType::GetFieldKindFactors(int kind, int level) const {
  if (kind < 0 || kind >= 12 || level < 1 || level > 5) return FieldFactors(Impassable, Impassable);
  if (kind == 4 && CanFloat()) return FieldFactors(2.0f, 1.0f);
  // Rows 1 and 2 share table 0, and rows 3 to 5 use tables 1 to 3. Kind 8 at level 5 thus reads
  // the pair 15 and 2.
  const int table = level <= 2 ? 0 : level - 2;
  return FieldFactors(BehaviourCosts[table][kind][0], BehaviourCosts[table][kind][1]);
}
