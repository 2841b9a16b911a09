/*
 * Rates recorded fire for one unit. Build turns what a brain knows into id and weight pairs,
 * AddSource keeps up to 32 bursts per list, and the value of a burst is the shooter's weight times
 * its strength times an age factor. Priority, strength times range left, only decides which entry
 * gives way when a list is full. Ages come from application time in milliseconds, so entries fade
 * without being updated.
 */
#include "lib/Paths/supressIdList.hpp"

#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/object.hpp"

// ---- weights ----

float SuppressWeights::Get(ObjectId id) const {
  const int32_t value = id.Encode();
  for (int i = 0; i < _pairs.Size(); ++i)
    if (_pairs[i].id == value) return _pairs[i].weight;
  return 0;
}

void SuppressWeights::Build(const AIBrain *brain) {
  Clear();
  if (!brain) return;
  const Object *own = brain->GetVehicle();
  // Added first and skipped in the loop below, so the own vehicle's tiny weight is the one Get
  // finds.
  if (own) Add(own->GetObjectIdRaw(), OwnWeight);
  brain->ForEachGroupTarget([&](Target *target) {
    const EntityAI *entity = target->GetEntity();
    if (!entity || entity == own || !target->IsKnownBy(brain)) return false;
    // Only entities with weapons are combat units.
    const auto *armed = dynamic_cast<const EntityAIFull *>(entity);
    if (!armed || !armed->IsCombatUnit()) return false;
    const auto *normal = dynamic_cast<const TargetNormal *>(target);
    const float recent = normal ? normal->RecentWeight() : 0.0f;
    const float weight = brain->IsEnemy(target->GetSide()) ? EnemyWeight : OtherWeight;
    Add(entity->GetObjectIdRaw(), weight * (1 - recent));
    return false;
  });
}

// ---- sources ----

float SuppressAgeFactor(float age) {
  if (age < 5) return 1;
  // At 30 s this gives 1 - 25 * 0.018 = 0.55; at 60 s it reaches 0.01, so the curve has no jump.
  if (age <= 60) return 1 - (age - 5) * 0.018f;
  return 0.01f;
}

float SuppressSource::GetValue(const SuppressWeights &weights, int32_t now) const {
  return weights.Get(sourceId) * strength * AgeFactor(now);
}

int SupressIdList::AddSource(const Object *shooter, const Vector3P &position, const Vector3P &direction, float strength,
                             float range) {
  const ObjectId sourceId = shooter ? shooter->GetObjectIdRaw() : ObjectId();
  if (sourceId.IsNull()) {
    FailedAssertion(SupressIdListSource::File, SupressIdListSource::NullSourceLine,
                    SupressIdListSource::NullSourceExpression);
    return -1;
  }
  const int32_t now = GetAppTimeMs();
  const float priority = strength * range;
  // Without a landscape the tolerance is 0 and only an identical position matches.
  const float near = GLandscape ? SameCells * GLandscape->GetLandGrid() * (1.0f / 32) : 0.0f;
  for (int i = 0; i < MaxSources; ++i) {
    SuppressSource &entry = _sources[i];
    if (entry.sourceId != sourceId || entry.strength != strength) continue;
    if (entry.direction.DotProduct(direction) < SameDirection) continue;
    if (entry.position.Distance2(position) > near * near) continue;
    // Position and direction stay those of the first shot, so a slowly drifting burst eventually
    // gets a new entry.
    entry.time = now;
    entry.priority = priority;
    return i;
  }
  // A spent range adds nothing new: its marks would rate at full strength.
  if (!(priority > 0)) return -1;
  float best = priority;
  int candidate = -1;
  for (int i = 0; i < MaxSources; ++i) {
    // Strength 10 with range 100 gives 1000 and displaces a 2000 entry aged 40 s, rated 0.37 *
    // 2000 = 740. Equal ratings keep the old entry.
    const float rated = _sources[i].AgeFactor(now) * _sources[i].priority;
    if (rated <= 0) {
      candidate = i;
      break;
    }
    if (rated < best) best = rated, candidate = i;
  }
  if (candidate < 0) return -1;
  // Without this, cells marked by the previous source would count for the new one.
  OnSlotReused(candidate);
  SuppressSource &entry = _sources[candidate];
  entry.state = SuppressSource::StateInUse;
  entry.sourceId = sourceId;
  entry.position = position;
  entry.direction = direction;
  entry.time = now;
  entry.strength = strength;
  entry.priority = priority;
  return candidate;
}

float SupressIdList::GetTotal(const SuppressWeights &weights) const {
  const int32_t now = GetAppTimeMs();
  float total = 0;
  for (const SuppressSource &entry : _sources)
    if (entry.InUse()) total += entry.GetValue(weights, now);
  return total;
}

int SupressIdList::CountInUse() const {
  int n = 0;
  for (const SuppressSource &entry : _sources)
    n += entry.InUse() ? 1 : 0;
  return n;
}
