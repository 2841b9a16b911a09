// What an AI entity does for its group's target list: the nearest known
// enemy, the discovery of new targets around it and the schedule of the
// scans and the tracking.
#include <algorithm>
#include <cfloat>

#include "El/Common/perfLog.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// The squared distance at which no enemy counts as found.
constexpr float NoEnemyDistance2 = 1e10f;
// NoticeEntity looks at entities within this squared distance (100 m).
constexpr float NoticeDistance2 = 10000.0f;
// The periods (s) of the scan for new targets, with and without an
// infrared scanner, and the factor without an enemy in reach.
constexpr float ScanPeriodIR = 1.0f, ScanPeriodPlain = 5.0f, ScanPeriodNoEnemy = 5.0f;
// The tracking period (s) of each category.
constexpr float TrackPeriods[TgtCatCount] = {1.0f, 2.0f, 5.0f};

} // namespace

Target *EntityAI::FindNearestEnemy(const Vector3P &point) const {
  AIBrain *unit = CommanderUnit();
  const AIGroup *group = unit ? unit->GetGroup() : nullptr;
  if (!group) return nullptr;
  const RefArray<TargetNormal> &enemies = group->GetTargetList().Sublist(TgtCatEnemy);
  const bool stealth = unit->GetCombatMode() == CMStealth;
  const Object *own = unit->GetVehicle();
  Target *nearest = nullptr;
  float nearest2 = FLT_MAX;
  for (int i = 0; i < enemies.Size(); ++i) {
    TargetNormal *record = enemies[i].GetRef();
    const EntityAI *entity = record->GetEntity();
    if (!entity || entity->IsDestroyedAI() || record->IsVanishedOrDestroyed()) continue;
    if (!record->IsKnownBy(unit) || entity == own) continue;
    const int side = record->GetSide();
    // The sublist holds the known enemies first: the walk ends at the
    // first record that is none.
    if (!unit->IsEnemy(side) && !(stealth && side == TSideUnknown)) break;
    const float distance2 = record->GetEstimatedPosition(unit).Distance2(point);
    if (distance2 < nearest2) {
      nearest2 = distance2;
      nearest = record;
    }
  }
  return nearest;
}

float EntityAIFull::GetTargetScanRadius() const {
  const EntityAIType *type = GetAIType();
  const float ir = type ? type->GetIRScanRange() : 0.0f;
  return std::max(ir, GViewDistance);
}

void EntityAIFull::TestNewTarget(TargetList &list, AIBrain *unit, const SideInfo *sideInfo, EntityAI *entity,
                                 float radius, float &nearestEnemy2) {
  if (!entity) return;
  const float distance2 = entity->GetPosition().Distance2(GetPosition());
  if (distance2 > radius * radius) return;
  // Beyond the view distance only the infrared scanner sees.
  if (distance2 > GViewDistance * GViewDistance && !TargetList::IsIRVisible(GetAIType(), entity)) return;
  if (!entity->IsInLandscape()) return;
  if (unit->IsEnemy(entity->GetTargetSide())) nearestEnemy2 = std::min(nearestEnemy2, distance2);
  if (list.Contains(entity)) return;
  Ref<TargetNormal> record = list.CreateTarget(unit);
  if (!record) return;
  record->InitFromEntity(entity);
  list.Add(sideInfo, record);
}

void EntityAIFull::ScanNewTargets(TargetList &list, bool force) {
  PROFILE_SCOPE(tgNew, "ai");
  _newTargetsTime = Time(Glob().time);
  AIBrain *unit = CommanderUnit();
  if (!unit) return;
  const SideInfo *sideInfo = list.GetSideInfo(unit);
  if (!sideInfo || !GWorld) return;
  const float radius = GetTargetScanRadius();
  float nearestEnemy2 = NoEnemyDistance2;
  auto test = [&](Object *object) {
    TestNewTarget(list, unit, sideInfo, CastToEntityAI(object), radius, nearestEnemy2);
  };
  GWorld->Vehicles().ForEach(test);
  GWorld->SlowVehicles().ForEach(test);
  GWorld->VerySlowVehicles().ForEach(test);
  GWorld->Animals().ForEach(test);
  unit->SetNearestEnemyDist2(nearestEnemy2);
}

void EntityAIFull::NoticeEntity(TargetList &list, bool force, EntityAI *entity) {
  PROFILE_SCOPE(tgNew, "ai");
  if (!entity || entity->GetPosition().Distance2(GetPosition()) > NoticeDistance2) return;
  AIBrain *unit = CommanderUnit();
  if (!unit) return;
  const SideInfo *sideInfo = list.GetSideInfo(unit);
  if (!sideInfo) return;
  float nearestEnemy2 = NoEnemyDistance2;
  TestNewTarget(list, unit, sideInfo, entity, GetTargetScanRadius(), nearestEnemy2);
}

void EntityAIFull::ScheduleTargetUpdates(TargetList &list, bool force) {
  if (force) {
    ScanNewTargets(list, true);
    const float all[TrackCategories] = {1.0f, 1.0f, 1.0f};
    TrackTargets(list, true, all);
    return;
  }
  const AIBrain *commander = CommanderUnit();
  if (!commander) return;
  const int64_t now = Glob().time;
  const EntityAIType *type = GetAIType();
  const float radius = GetTargetScanRadius();
  float period = type && type->GetIrScanRangeMax() > 0 ? ScanPeriodIR : ScanPeriodPlain;
  if (commander->GetNearestEnemyDist2() > radius * radius) period *= ScanPeriodNoEnemy;
  if (now - int64_t(_newTargetsTime.Ms()) > int64_t(period * 1000.0f)) ScanNewTargets(list, false);
  float periods[TrackCategories];
  bool any = false;
  for (int category = 0; category < TrackCategories; ++category) {
    const int64_t due = int64_t(_trackTargetsTime[category].Ms()) + int64_t(TrackPeriods[category] * 1000.0f);
    if (due < now) {
      periods[category] = TrackPeriods[category];
      _trackTargetsTime[category] = Time(int32_t(now));
      any = true;
    } else {
      periods[category] = -1.0f;
    }
  }
  if (any) TrackTargets(list, false, periods);
}

void EntityAIFull::TrackTargets(TargetList &list, bool forced, const float (&periods)[3]) {
  AIBrain *unit = CommanderUnit();
  if (!unit) return;
  const EntityAIType *type = GetAIType();
  TrackTargetList(list, unit, type ? type->GetCommanderCanSee() : 0, forced, 1e10f, periods);
}
