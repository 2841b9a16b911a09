// The target report: the kinds of the reported targets and their scores,
// the measures against the group, the sender, the nearest unit and the
// nearest named place, and what the group learns when it hears it.
#include "lib/AI/aiRadioReport.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "El/Stringtable/stringtable.hpp"
#include "Es/Containers/memAlloc.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Landscape/mapGrid.hpp"
#include "lib/Mission/locations.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// Where no place or no unit is measured.
constexpr float ReportNoLocation = 1e10f;
// A squared distance above that of any unit, so the first unit measured takes the nearest place.
constexpr float ReportNoUnit2 = 1e30f;
// Places farther from the target than this are not named (metres).
constexpr float ReportLocationLimit = 500.0f;

// One kind among the reported targets.
struct ReportKind {
  // Taken from the first record of the kind; it may be null, and then the key is the empty text.
  const EntityAIType *type = nullptr;
  // The kind's singular text, the key the kinds are told apart by.
  const char *key = "";
  int count = 0;
  // The highest aggrGroupCost among the kind's records; best is the record that has it.
  float bestCost = 0.0f;
  TargetNormal *best = nullptr;
  // Number times best cost, so many weak targets can outrank one strong target: three at 100 score
  // 300 and come before one at 250.
  float Score() const { return float(count) * bestCost; }
};
// Up to this many kinds are kept without the heap.
constexpr int ReportKindsInPlace = 64;
using ReportKinds = AutoArray<ReportKind, MemAllocLocal<ReportKind, ReportKindsInPlace>>;

// A null type and a text without data both give "", so the result can go straight to strcmp and
// "%s".
const char *ReportTypeText(const EntityAIType *type, bool singular) {
  if (!type) return "";
  const RString &text = singular ? type->GetTextSingular() : type->GetTextPlural();
  return text.Data() ? text.Data() : "";
}

// Height is left out: a target 3 m along X, 4 m along Z and 50 m up is 5 m away.
float ReportDistanceXZ(const Vector3P &from, const Vector3P &to) {
  const float dx = to.X() - from.X(), dz = to.Z() - from.Z();
  return std::sqrt(dx * dx + dz * dz);
}

// Radians from +Z towards +X, in -pi to pi: a target straight along +X gives pi/2.
float ReportBearing(const Vector3P &from, const Vector3P &to) { return std::atan2(to.X() - from.X(), to.Z() - from.Z()); }

// A missing unit, or one without an object, counts as standing at the world origin; callers get no
// sign of it.
Vector3P ReportPosition(const AIBrain *unit) {
  const Object *object = unit ? unit->GetVehicle() : nullptr;
  return object ? object->GetPosition() : Vector3P(0, 0, 0);
}

// The kinds of the records whose objects still exist, strongest first.
void ReportCollectKinds(const AutoArray<LLink<TargetNormal>> &targets, ReportKinds &kinds) {
  for (int i = 0; i < targets.Size(); ++i) {
    TargetNormal *record = targets[i].GetLink();
    if (!record || !record->GetObject()) continue;
    const EntityAIType *type = record->GetType();
    // The singular text is used whatever the number, so two types with the same text fall into one
    // kind.
    const char *key = ReportTypeText(type, true);
    ReportKind *found = nullptr;
    for (int k = 0; k < kinds.Size() && !found; ++k)
      if (std::strcmp(kinds[k].key, key) == 0) found = &kinds[k];
    if (found) {
      ++found->count;
      // Strictly greater, so of two records with equal cost the earlier one stays the best.
      if (record->aggrGroupCost > found->bestCost) {
        found->bestCost = record->aggrGroupCost;
        found->best = record;
      }
      continue;
    }
    ReportKind kind;
    kind.type = type;
    kind.key = key;
    kind.count = 1;
    kind.bestCost = record->aggrGroupCost;
    kind.best = record;
    kinds.Add(kind);
  }
  // std::sort does not keep the order of equal elements, so kinds with the same score may come out
  // either way round.
  std::sort(kinds.Data(), kinds.Data() + kinds.Size(),
            [](const ReportKind &a, const ReportKind &b) { return a.Score() > b.Score(); });
}

} // namespace

// The unknown side is tested before the centre is asked, and enemy before friendly; a side that is
// neither keeps the neutral word set at the start.
void RadioMessageReportTarget::AddSideWord(RadioSentence &sentence, const AICenter &center, int side) {
  const char *word = "neutral", *key = "STR_WORD_NEUTRAL";
  if (side == TSideUnknown) word = "unknown", key = "STR_WORD_UNKNOWN";
  else if (center.IsEnemy(side)) word = "enemy", key = "STR_WORD_ENEMY";
  else if (center.IsFriendly(side)) word = "friendly", key = "STR_WORD_FRIENDLY";
  sentence.AddWordText(RString(word), LocalizeStringByName(key));
}

int32_t RadioMessageReportTarget::SquareOf(float coordinate) {
  // For 300 this is 2.34 - 0.5 = 1.84, rounded to square 2. In the default rounding mode a
  // coordinate exactly on a border goes to the even square: 128 gives 0 and 256 gives 2.
  const double square = std::nearbyint(double(coordinate) / 128.0 - 0.5);
  if (!std::isfinite(square)) return 0;
  // The clamp must come before the cast, because converting a double outside the int32_t range is
  // undefined.
  return int32_t(std::clamp(square, double(INT32_MIN), double(INT32_MAX)));
}

RadioMessageReportTarget::RadioMessageReportTarget(AIBrain *from, AIGroup *to, int subject,
                                                   const std::vector<Ref<TargetNormal>> &targets)
    : RadioMessageReply(from, to), _subject(subject) {
  // The square is fixed here, when the report is made; a null first target leaves it at (0, 0).
  if (!targets.empty() && targets[0]) {
    const Vector3P position = targets[0]->GetPosition();
    _x = SquareOf(position.X());
    _z = SquareOf(position.Z());
  }
  // Links are kept instead of references, so a record may be gone by the time the report is
  // spoken; the methods below test each link.
  for (const Ref<TargetNormal> &target : targets) _targets.Add(LLink<TargetNormal>(target.GetRef()));
}

// Relies on the place PrepareSentence has found; before that it gives 0. It looks at the first
// listed target, which need not be the best one the sentence measures.
float RadioMessageReportTarget::GetInsideLocation() const {
  if (!_location || _targets.Size() == 0) return 0.0f;
  const TargetNormal *first = _targets[0].GetLink();
  return first && _location->IsInside(first->GetPosition()) ? 1.0f : 0.0f;
}

// Filters the list, ranks the kinds, then measures from the best record of the strongest kind.
// Though const, it writes the mutable measures and shortens the target list. Past the early
// returns every parameter is added on every path, so their numbering stays fixed.
RString RadioMessageReportTarget::PrepareSentence(RadioSentence &sentence) const {
  AIBrain *from = _from.GetLink();
  AIGroup *group = _to.GetLink();
  AIBrain *leader = group ? group->Leader() : nullptr;
  AICenter *center = group ? group->GetCenter() : nullptr;
  if (!from || !from->IsAlive() || !leader || !center || !GWorld || !GWorld->GetCameraOn()) return RString();

  // Runs backwards so that Delete moves only entries already visited.
  for (int i = _targets.Size() - 1; i >= 0; --i) {
    const TargetNormal *record = _targets[i].GetLink();
    if (!record || center->IsFriendly(record->GetSide())) _targets.Delete(i);
  }
  if (_targets.Size() == 0) return RString();

  ReportKinds kinds;
  ReportCollectKinds(_targets, kinds);
  // Records can be left whose objects no longer exist; they make no kind and so no sentence.
  if (kinds.Size() == 0) return RString();
  TargetNormal *best = kinds[0].best;
  if (!best || best->GetSide() == center->GetSide()) return RString();

  _playerMsg = GWorld->GetCameraOnBrain() == from;
  // The core is updated before its radius, compactness and centre are read from the state.
  group->UpdateCore(true);
  const AIGroup::State &state = group->GetState();
  _groupCoreRadius = state._coreRadius;
  _groupCompactness = state._compactness;
  const Vector3P centre = state._coreCenter;
  const Vector3P target = best->GetPosition();
  const int level = state._dominantTypeIndex;

  // 1-4: the sender, the kinds, the grid and the side.
  sentence.AddUnit(from);
  AutoArray<AggrTargetKind> said;
  const int spoken = std::min(kinds.Size(), 2);
  for (int k = 0; k < spoken; ++k) said.Add(AggrTargetKind{kinds[k].type, kinds[k].count < 2});
  // Two or more of a kind take the plural: three of the first kind and one of the second give the
  // first's plural, the conjunction and the second's singular.
  RString text(ReportTypeText(kinds[0].type, kinds[0].count < 2));
  if (spoken > 1) {
    const RString conjunction = LocalizeStringByName("STR_AC_AND");
    text = FormatString("%s %s %s", text.Data(), conjunction.Data() ? conjunction.Data() : "",
                           ReportTypeText(kinds[1].type, kinds[1].count < 2));
  }
  sentence.AddAggrTargets(said, text, this);
  sentence.AddText(PositionToGrid(target));
  AddSideWord(sentence, *center, best->GetSide());

  // 5: from the group, in the frame of its main direction.
  Matrix4P frame;
  frame.SetDirectionAndUp(group->GetMainDirection(), Vector3P(0, 1, 0));
  frame.SetPosition(centre);
  // The target in the group's frame, with Z ahead along the main direction. Local (10, 0, 10)
  // gives a relative angle of pi/4.
  const Vector3P local = frame.InverseRotation().FastTransform(target);
  const float relative = std::atan2(local.X(), local.Z());
  // Kept at 1 m or more. Each measure is stored in its member before AddDistance receives this
  // message, so keep that order.
  _distanceToGroup = std::max(1.0f, ReportDistanceXZ(centre, target));
  sentence.AddDistance(_distanceToGroup, level, this);
  sentence.AddDirection(relative, ReportBearing(centre, target), 0, this);

  // 6: from the sender.
  const Vector3P sender = ReportPosition(from);
  _distanceToSender = std::max(1.0f, ReportDistanceXZ(sender, target));
  sentence.AddDistance(_distanceToSender, level, this);
  // The relative angle stays the one seen from the group; only the bearing is taken from the
  // sender.
  sentence.AddDirection(relative, ReportBearing(sender, target), 1, this);

  // 7: from the nearest unit on foot or commanding its vehicle.
  float nearest2 = ReportNoUnit2, second2 = ReportNoUnit2;
  AIBrain *nearest = nullptr;
  // One pass keeps the two smallest squared distances. Units at 30, 20 and 50 m leave 20 as
  // nearest and 30 as second, a factor of 20 / 30 = 0.67.
  for (int slot = 0; slot < group->NUnits(); ++slot) {
    AIBrain *unit = group->GetUnit(slot);
    if (!unit || !unit->IsVehicleCommander()) continue;
    const Vector3P position = ReportPosition(unit);
    const float dx = target.X() - position.X(), dz = target.Z() - position.Z();
    const float distance2 = dx * dx + dz * dz;
    if (distance2 < nearest2) {
      // The old nearest becomes the second before it is overwritten.
      second2 = nearest2;
      nearest2 = distance2;
      nearest = unit;
    } else if (distance2 < second2) {
      second2 = distance2;
    }
  }
  if (nearest) {
    _distanceToUnit = std::sqrt(std::max(nearest2, 1.0f));
    // Near 0 when one unit is much closer than the rest, 1 when two are equally close. With a
    // single unit second2 is still 1e30, so the factor is almost 0.
    _unitDistanceFactor = std::sqrt(std::max(nearest2, 1.0f) / std::max(second2, 1.0f));
  } else {
    // The square root of ReportNoUnit2, so a group without a fitting unit reads as immensely far
    // away.
    _distanceToUnit = 1e15f;
    _unitDistanceFactor = 1.0f;
  }
  sentence.AddDistance(_distanceToUnit, level, this);
  sentence.AddDirection(relative, nearest ? ReportBearing(ReportPosition(nearest), target) : 0.0f, 1, this);

  // 8: the nearest place within half the distance to the group, 500 m at most.
  const float limit2 = std::min(0.25f * _distanceToGroup * _distanceToGroup, ReportLocationLimit * ReportLocationLimit);
  // The limit is squared. With the group 400 m away it is 0.25 * 160000 = 200 squared; from 1000 m
  // on the 500 m cap holds.
  _location = FindNearestLocationWithSpeech(target, limit2);
  float locationAngle = 0.0f;
  _distanceToLocation = ReportNoLocation;
  // When the group's centre lies inside the place, the distance stays at 1e10 although _location
  // remains set.
  if (_location && !_location->IsInside(centre)) {
    _distanceToLocation = ReportDistanceXZ(_location->_position, target);
    locationAngle = ReportBearing(_location->_position, target);
  }
  _distanceToLocation = std::max(1.0f, _distanceToLocation);
  sentence.AddDistance(_distanceToLocation, level, this);
  sentence.AddDirection(relative, locationAngle, 1, this);

  // 9, 10: the nearest unit and the place.
  sentence.AddUnit(nearest);
  // Added even when no place was found, as the nearest unit is, so that the parameter count does
  // not change.
  sentence.AddLocation(_location);
  return RString("SelectEnemyDetectedSentence");
}

void RadioMessageReportTarget::OnTransmitted(int channelKind) {
  AIGroup *group = _to.GetLink();
  if (!group || !NoteUnitAlive(_from.GetLink())) return;
  // Added in 64 bits, so a time near the end of its range cannot overflow before it is clamped.
  const Time known = Time::Clamped(int64_t(Glob().time) + KnownAfterMs);
  for (int i = 0; i < _targets.Size(); ++i) {
    TargetNormal *record = _targets[i].GetLink();
    if (!record) continue;
    // Delays are only brought forward: with known at 10300, a delay of 15000 becomes 10300 and one
    // of 10100 stays.
    if (known < record->delay) record->delay = known;
    if (known < record->delaySensor) record->delaySensor = known;
  }
  if (!group->IsPlayerLed()) return;
  const AICenter *center = group->GetCenter();
  for (int i = 0; i < _targets.Size(); ++i) {
    TargetNormal *record = _targets[i].GetLink();
    // All enemies are marked at the square stored in the report, not where each one is now.
    if (record && center && center->IsEnemy(record->GetSide()))
      MarkReportedTarget(record->GetObject(), record->GetType(), _x, _z);
  }
}
