// The man type's configuration, its breath and hit-damage sound tables,
// the AI's movement costs of a man and the area test of the terrain.
#include "lib/Soldiers/manType.hpp"

#include <algorithm>
#include <cmath>

#include "El/Math/random.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"

namespace {

// The factory's slot of the man type; filled before the main function (the
// slots are constant-initialised, so the order of static initialisers does
// not matter).
[[maybe_unused]] const bool ManTypeRegistered = [] {
  RegisterTypeConstructor(TypeClassSlot::Man, [](const ParamEntryPtr &cls) -> EntityType * { return new ManType(cls); });
  return true;
}();

constexpr float ManDegToRad = 0.017453292f;

bool ManTypeBool(const ParamEntryPtr &cls, const char *name) { return MemberFloat(cls, name) != 0.0f; }
float ManTypeAngle(const ParamEntryPtr &cls, const char *name) { return MemberFloat(cls, name) * ManDegToRad; }

// The items of an array value; 0 for a scalar (without asking it, which
// would report "Value not an array.").
int ManItemCount(const IParamArrayValue &value) { return value.IsArrayValue() ? value.GetItemCount() : 0; }

// {sound, probability} from a pair of exactly two items; a default sound
// with probability 0 from anything else.
SoundProbab ManAlternative(const IParamArrayValue &pair) {
  SoundProbab alternative;
  if (ManItemCount(pair) == 2) {
    (void)LoadSoundPars(alternative, *pair[0]);
    alternative.probability = pair[1]->GetFloat();
  }
  return alternative;
}

// The strings of an array member, in order; nothing for a member that is
// not an array.
template <class Text> void ManStrings(const ParamEntryPtr &array, AutoArray<Text> &out) {
  if (!array || !array->IsArray()) return;
  for (int i = 0; i < array->GetSize(); ++i) out.Add(Text((*array)[i].GetValueRaw().Data()));
}
int ManArraySize(const ParamEntryPtr &array) { return array && array->IsArray() ? array->GetSize() : 0; }

// ---- the cost tables ----
constexpr float CostT1[16] = {1.0f, 1.05f, 1.2f, 1.5f, 1.0f, 0.7f, 0.8f, 1.2f,
                              1.2f, 0.8f,  0.5f, 1.2f, 1.2f, 0.8f, 0.5f, 1.2f};
constexpr float CostT2[4] = {0.6666667f, 0.8333333f, 1.5f, 1.5f};
constexpr float CostT3[4] = {1.5f, 1.2f, 0.7f, 0.5f};
constexpr float CostT4[4] = {0.0f, 0.5f, 10.0f, 100.0f};
constexpr float CostT5[4] = {0.0f, 0.5f, 10.0f, 10.0f};
constexpr float CostT6[8] = {1.0f, 1.0f, 1.1f, 1.2f, 1.5f, 2.0f, 3.0f, 1e30f};
constexpr float CostT7[7] = {0.5f, 1.0f, 1.0f, 0.75f, 0.5f, 0.4f, 1.0f};
constexpr float ManBaseCost = 0.1388889f;

constexpr uint32_t GeoBits(uint32_t geography, int first, int count) {
  return (geography >> first) & ((1u << count) - 1u);
}

// A coordinate times the inverse square size as a square index, kept
// within the grid widened by one square on each side.
int ManSquareIndex(float value, float invSize, int range) {
  const float index = std::clamp(value * invSize - 0.5f, -1.0f, float(range));
  return int(std::lrint(index));
}

} // namespace

ManType::ManType(const ParamEntryPtr &cls) : EntityAIType(cls) {}

ManType::~ManType() = default;

void ManType::Load(const ParamEntryPtr &cls, const char *shapeName) {
  EntityAIType::Load(cls, shapeName);
  _isMan = ManTypeBool(cls, "isMan");
  _minGunElev = ManTypeAngle(cls, "minGunElev");
  _maxGunElev = ManTypeAngle(cls, "maxGunElev");
  _minGunTurn = ManTypeAngle(cls, "minGunTurn");
  _maxGunTurn = ManTypeAngle(cls, "maxGunTurn");
  _minGunTurnAI = ManTypeAngle(cls, "minGunTurnAI");
  _maxGunTurnAI = ManTypeAngle(cls, "maxGunTurnAI");
  _minHeadTurnAI = ManTypeAngle(cls, "minHeadTurnAI");
  _maxHeadTurnAI = ManTypeAngle(cls, "maxHeadTurnAI");
  _canHideBodies = ManTypeBool(cls, "canHideBodies");
  _canDeactivateMines = ManTypeBool(cls, "canDeactivateMines");
  _useInternalLODInVehicles = ManTypeBool(cls, "useInternalLODInVehicles");
  _lyingLimitSpeedHiding = MemberFloat(cls, "lyingLimitSpeedHiding");
  _crouchProbabilityHiding = MemberFloat(cls, "crouchProbabilityHiding");
  _lyingLimitSpeedCombat = MemberFloat(cls, "lyingLimitSpeedCombat");
  _crouchProbabilityCombat = MemberFloat(cls, "crouchProbabilityCombat");
  _lyingLimitSpeedStealth = MemberFloat(cls, "lyingLimitSpeedStealth");
  _maxTurnAngularVelocity = MemberFloat(cls, "maxTurnAngularVelocity");
  _costTurnCoef = MemberFloat(cls, "costTurnCoef");
  _headType.Load(cls);
  LoadSoundProbabArray(_hitSounds, cls, "hitSounds");
  LoadSoundProbabArray(_vegetationSounds, cls, "vegetationSounds");
  if (ParamEntryPtr sound = cls >> "additionalSound"; sound && !sound->IsError())
    (void)LoadSoundPars(_additionalSound, *sound);
  else
    _additionalSound = SoundPars();
  _woman = ManTypeBool(cls, "woman");
  _genericNames = MemberText(cls, "genericNames");
  _faceType = MemberText(cls, "faceType");
  _glassesEnabled = ManTypeBool(cls, "glassesEnabled");

  ParamEntryPtr identities = cls >> "identityTypes";
  _identityTypes.Clear();
  _identityTypes.Realloc(ManArraySize(identities));
  ManStrings(identities, _identityTypes);

  if (GEngine && GEngine->GetDeviceLevel() >= 30) _animated = 2;

  ParamEntryPtr magazines = cls >> "respawnMagazines";
  ParamEntryPtr weapons = cls >> "respawnWeapons";
  _respawnMagazines.Clear();
  _respawnWeapons.Clear();
  _respawnMagazines.Realloc(ManArraySize(magazines));
  _respawnWeapons.Realloc(ManArraySize(weapons));
  ManStrings(magazines, _respawnMagazines);
  ManStrings(weapons, _respawnWeapons);

  LoadBreathSounds(cls);
  LoadHitDamage(cls);
}

void ManType::LoadBreathSounds(const ParamEntryPtr &cls) {
  _breathSounds.Clear();
  ParamEntryPtr breath = cls >> "SoundBreath";
  if (!breath || !breath->IsClass()) return;
  const int rows = breath->GetEntryCount();
  _breathSounds.Resize(rows);
  for (int i = 0; i < rows; ++i) {
    ParamEntryPtr entry = breath->GetEntry(i);
    if (!entry || !entry->IsArray() || entry->GetSize() < 1) continue;
    BreathRow &row = _breathSounds[i];
    row.Resize(entry->GetSize());
    for (int level = 0; level < entry->GetSize(); ++level) {
      const IParamArrayValue &levelValue = (*entry)[level];
      const int count = ManItemCount(levelValue);
      for (int k = 0; k < count; ++k) row[level].Add(ManAlternative(*levelValue[k]));
    }
  }
}

void ManType::LoadHitDamage(const ParamEntryPtr &cls) {
  _hitDamage.Clear();
  ParamEntryPtr damage = cls >> "HitDamage";
  if (!damage || !damage->IsClass() || damage->GetEntryCount() < 1) return;
  const int sets = damage->GetEntryCount();
  _hitDamage.Resize(sets);
  for (int i = 0; i < sets; ++i) {
    ParamEntryPtr setClass = damage->GetEntry(i);
    if (!setClass || !setClass->IsClass()) continue;
    HitDamageSet &set = _hitDamage[i];
    const int entries = setClass->GetEntryCount();
    if (ParamEntryPtr alternatives = entries > 0 ? setClass->GetEntry(0) : ParamEntryPtr();
        alternatives && alternatives->IsArray())
      for (int k = 0; k < alternatives->GetSize(); ++k) set.alternatives.Add(ManAlternative((*alternatives)[k]));
    if (ParamEntryPtr groups = entries > 1 ? setClass->GetEntry(1) : ParamEntryPtr(); groups && groups->IsArray()) {
      for (int k = 0; k < groups->GetSize(); ++k) {
        const IParamArrayValue &item = (*groups)[k];
        if (ManItemCount(item) != 2) continue;
        const RStringB name = item[0]->GetValueRaw();
        const char *wanted = name.Data() ? name.Data() : "";
        int found = -1;
        for (int g = 0; g < set.groups.Size() && found < 0; ++g)
          if (stricmp(set.groups[g].name.Data() ? set.groups[g].name.Data() : "", wanted) == 0) found = g;
        if (found < 0) {
          HitDamageGroup group;
          group.name = RString(wanted);
          found = set.groups.Add(std::move(group));
        }
        const IParamArrayValue &sound = *item[1];
        if (ManItemCount(sound) < 8) continue;
        HitDamageEntry entry;
        (void)LoadSoundPars(entry.sound, sound);
        for (int v = 0; v < 4; ++v) entry.values[v] = sound[4 + v]->GetFloat();
        set.groups[found].entries.Add(std::move(entry));
      }
    }
    for (HitDamageGroup &group : set.groups) group.entries.Realloc(group.entries.Size());
    set.groups.Realloc(set.groups.Size());
  }
}

// ---- breath ----

namespace {
// The level of the row that level (0..1) selects: (levels - 1) x level,
// clamped as a float so that a level that is huge or infinite never makes an
// integer out of range, then truncated; a level that is not a number takes
// level 0. Null for a row outside the table or without levels.
const BreathLevel *FindBreathLevel(const AutoArray<BreathRow> &rows, int row, float level) {
  if (row < 0 || row >= rows.Size()) return nullptr;
  const BreathRow &levels = rows[row];
  if (levels.Size() == 0) return nullptr;
  const float last = float(levels.Size() - 1);
  const float scaled = last * level;
  const int index = std::isnan(scaled) ? 0 : int(std::clamp(scaled, 0.0f, last));
  return &levels[index];
}

// The alternative the draw falls on; the last when the probabilities before
// it add up to no more than the draw.
const SoundPars &PickBreathAlternative(const BreathLevel &alternatives, float draw) {
  float x = draw;
  for (int i = 0; i + 1 < alternatives.Size(); ++i) {
    x -= alternatives[i].probability;
    if (x < 0) return alternatives[i];
  }
  return alternatives[alternatives.Size() - 1];
}
} // namespace

const SoundPars &ManType::GetBreathSound(int row, float level) const {
  const BreathLevel *alternatives = FindBreathLevel(_breathSounds, row, level);
  if (!alternatives || alternatives->Size() == 0) return EmptySoundPars();
  return PickBreathAlternative(*alternatives, GRandGen.NextFloat());
}

const SoundPars &ManType::GetBreathSound(int row, float level, float draw) const {
  const BreathLevel *alternatives = FindBreathLevel(_breathSounds, row, level);
  if (!alternatives || alternatives->Size() == 0) return EmptySoundPars();
  return PickBreathAlternative(*alternatives, draw);
}

// ---- the AI's costs ----

// Both costs pick their values by index instead of by branches: the path
// finder asks them for every field it opens, and the bits of neighbouring
// fields follow no pattern a branch predictor could learn. Every pick is a
// value the steps of the cost would compute, so the results are the same to
// the bit.
float ManType::GetFieldCost(uint32_t geography, int level) const {
  const int m = std::clamp(level - 2, 0, 3);
  const uint32_t road = GeoBits(geography, 4, 1);
  const uint32_t deepWater = GeoBits(geography, 0, 2) >> 1;
  const float x[2] = {CostT4[GeoBits(geography, 5, 2)] + 1.0f, CostT2[m]};
  const float factor[2] = {CostT1[4 * m + int(GeoBits(geography, 7, 2))], CostT3[m]};
  const float cost[2] = {x[road] * factor[GeoBits(geography, 3, 1)], 1000000.0f};
  return cost[deepWater & (road ^ 1u)];
}

float ManType::GetBaseCost(uint32_t geography, bool operative, bool withGradient) const {
  const uint32_t onRoad = GeoBits(geography, 4, 1) & uint32_t(operative);
  const float gradient[2] = {1.0f, CostT6[GeoBits(geography, 11, 3)]};
  const float water[2] = {0.0f, CostT5[GeoBits(geography, 5, 2)]};
  const float cost[2] = {ManBaseCost * gradient[uint32_t(withGradient)] + water[onRoad], 10.0f};
  return cost[onRoad & (GeoBits(geography, 0, 2) >> 1)];
}

float ManType::GetGradientPenalty(float gradient) const {
  const float g = std::fabs(gradient);
  if (g >= 0.95f) return 1e30f;
  if (g >= 0.6f) return 3.0f;
  if (g >= 0.4f) return 2.0f;
  if (g >= 0.25f) return 1.5f;
  if (g >= 0.15f) return 1.2f;
  if (g >= 0.1f) return 1.1f;
  return 1.0f;
}

float ManType::GetStepCost(uint32_t change, float &) const {
  const int32_t turn = static_cast<int32_t>(change);
  if (turn == 0) return 0.0f;
  float cost = std::fabs(float(turn)) * 0.05882353f * _costTurnCoef;
  if (turn < 0) cost *= 0.8f;
  return cost;
}

FieldFactors ManType::GetFieldKindFactors(int kind, int level) const {
  switch (kind) {
  case 1: case 2: case 3:
    // An index outside the table counts as a kind without costs of its own.
    if (level < 0 || level >= 7) return FieldFactors(1.0f, 1.0f);
    return FieldFactors(CostT7[level], 1.0f);
  case 4: return FieldFactors(1000000.0f, 4.0f);
  case 5: case 8: case 9: case 10: return FieldFactors(1e30f, 1e30f);
  case 6: return FieldFactors(level < 4 ? 0.9f : 10.0f, 1.0f);
  case 7: return FieldFactors(2.0f, 1.0f);
  case 11: return FieldFactors(level < 4 ? 0.5f : 10.0f, 1.0f);
  default: return FieldFactors(1.0f, 1.0f);
  }
}

float ManType::GetLevelCost(int level) const {
  const int n = level < 1 ? 0 : std::min(level - 1, 4);
  return CostT7[n + 1];
}

// ---- the area test ----

bool IsAreaPassable(const Landscape &land, const Vector3P &position, float r) {
  const float x = position.X(), z = position.Z();
  if (!std::isfinite(x) || !std::isfinite(z) || !std::isfinite(r)) return false;
  const float s = land.GetInvLandGrid();
  const int range = land.GetLandRange();
  const int xMin = ManSquareIndex(x - r, s, range), xMax = ManSquareIndex(x + r, s, range);
  const int zMin = ManSquareIndex(z - r, s, range), zMax = ManSquareIndex(z + r, s, range);
  for (int zi = zMin; zi <= zMax; ++zi)
    for (int xi = xMin; xi <= xMax; ++xi) {
      const uint32_t geography = land.GetGeography(xi, zi).bits;
      if (GeoBits(geography, 0, 2) > 1) return false;
      if (GeoBits(geography, 2, 1) && !GeoBits(geography, 3, 1)) return false;
    }
  return true;
}
