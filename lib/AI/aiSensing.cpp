// The perception step of the AI: one unit of a group looks at one entity
// the group keeps a record of, and the record learns what the unit made
// out (known or not, type, side, position and error, when whom may act on
// it, destruction, disclosure); the reactions that follow (danger events,
// reports of killed units, sides copied on boarding) go out through the
// track context once the update lets it go.
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "El/Common/perfLog.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/ballistics.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/turretContext.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// The side an entity is truly on, as the sensing compares it.
int TrueSide(const EntityAI *entity) { return entity->GetTargetSide(); }

// A "laserTarget" that is no "irTarget": only laser scanners see it.
bool IsPureLaserTarget(const EntityAIType *type) {
  return type && type->GetFlag(EntityAIType::FlagLaserTarget) && !type->GetFlag(EntityAIType::FlagIrTarget);
}

bool AutoSpot() { return Glob().config.IsEnabled(DTAutoSpot); }

// Seconds since the time, in 64 bits (a time of never or TIME_MIN reads
// as far off, not wrapped).
float SecondsSince(int32_t now, Time time) { return float(int64_t(now) - int64_t(time.Ms())) * 0.001f; }

// Whether the entity was destroyed less than the delay ago.
bool DestroyedRecently(const EntityAI *entity, int32_t now, float delay) {
  const Time death = entity->GetTimeOfDeath();
  return !death.IsNever() && SecondsSince(now, death) < delay;
}

// The record's refresh from the entity itself with the new error.
void RefreshFromEntity(TargetNormal &record, EntityAI *entity, float error, Time now) {
  entity->AimingPosition(record.position, nullptr);
  record.UpdateSnappedPosition();
  record.speed = entity->GetSpeed();
  record.posAccuracy = error;
  record.posAccuracyTime = now;
  record.dir = entity->GetTransform().Direction();
}

// The context while an update uses it: held for the update unless a
// tracking pass holds it already (then the pass lets it go).
class ContextUse {
public:
  explicit ContextUse(TargetNormal::TrackContext &context) : _context(context), _own(!context.inUse) {
    if (_own) _context.Hold();
  }
  ~ContextUse() {
    if (_own) _context.Release();
  }
  ContextUse(const ContextUse &) = delete;
  ContextUse &operator=(const ContextUse &) = delete;

private:
  TargetNormal::TrackContext &_context;
  bool _own;
};

} // namespace

// ---- the context's events ----

void TargetNormal::TrackContext::Release() {
  inUse = false;
  // Each event may start updates of its own (which hold and let go the
  // context again); the waiting ones are taken out first.
  std::vector<Pending> events;
  events.swap(_pending);
  for (const Pending &event : events) Deliver(event);
}

void TargetNormal::TrackContext::Deliver(const Pending &event) {
  AIBrain *unit = event.unit.GetLink();
  switch (event.kind) {
  case Pending::Danger:
    if (unit) unit->AddDangerEvent(event.cause, event.position, event.record.GetLink(), event.delay);
    break;
  case Pending::DangerHandling:
    if (unit) unit->ReactToDanger(event.cause, event.position, event.entity.GetLink(), event.tellGroup);
    break;
  case Pending::UnitKilled:
    if (AIGroup *group = event.group.GetLink()) group->ReportUnitKilled(unit, event.other.GetLink());
    break;
  }
}

void TargetNormal::TrackContext::SendDanger(AIBrain *unit, int cause, const Vector3P &position, Target *record,
                                            float delay) {
  Pending event;
  event.kind = Pending::Danger;
  event.unit = unit;
  event.cause = cause;
  event.position = position;
  event.record = record;
  event.delay = delay;
  if (inUse)
    _pending.push_back(event);
  else
    Deliver(event);
}

void TargetNormal::TrackContext::SendDangerHandling(AIBrain *unit, int cause, const Vector3P &position,
                                                    Object *entity, bool tellGroup) {
  Pending event;
  event.kind = Pending::DangerHandling;
  event.unit = unit;
  event.cause = cause;
  event.position = position;
  event.entity = SoftLink<Object>(entity);
  event.tellGroup = tellGroup;
  if (inUse)
    _pending.push_back(event);
  else
    Deliver(event);
}

void TargetNormal::TrackContext::SendUnitKilled(AIGroup *group, AIBrain *reporter, AIBrain *dead) {
  Pending event;
  event.kind = Pending::UnitKilled;
  event.group = group;
  event.unit = reporter;
  event.other = dead;
  if (inUse)
    _pending.push_back(event);
  else
    Deliver(event);
}

// ---- the group's context ----

void TargetInGroup::TrackContext::OnTargetSeen(AIBrain *unit, TargetNormal *record) {
  if (!unit || !record) return;
  const EntityAI *entity = record->GetEntity();
  if (!entity || !group) return;
  const AIBrain *commander = entity->CommanderUnit();
  if (commander && commander->GetGroup() == group) return;
  if (group->HasPlayer()) return;
  // A negative delay: the unit draws its own.
  SendDanger(unit, 1, record->GetEstimatedPosition(unit), record, -1.0f);
}

void TargetInGroup::TrackContext::OnDeadUnitSeen(AIBrain *unit, AIBrain *deadUnit) {
  if (!unit || !deadUnit || !group || deadUnit->GetGroup() != group) return;
  if (deadUnit->IsNotDead()) return;
  if (!unit->IsAILocal()) return;
  if (!deadUnit->IsAILocal() && !unit->IsGroupLeader()) return;
  SendUnitKilled(group, unit, deadUnit);
}

void TargetInGroup::TrackContext::CollectNearestEnemy() {
  PROFILE_SCOPE(tgATD, "ai");
  if (!centre || !sensorVehicle) return;
  const Time now(Glob().time);
  const Vector3P at = sensorVehicle->GetPosition();
  const AutoArray<AITargetInfo> &targets = centre->Targets();
  for (int i = 0; i < targets.Size(); ++i) {
    const AITargetInfo &info = targets[i];
    if (info.destroyed || info.vanished) continue;
    if (SecondsSince(now.Ms(), info.lastSeen) > 450.0f) continue;
    if (!centre->IsEnemy(info.side)) continue;
    const EntityAI *entity = CastToEntityAI(info.idExact.GetLink());
    if (!entity || IsPureLaserTarget(entity->GetAIType())) continue;
    nearestEnemy2 = std::min(nearestEnemy2, (info.position - at).SquareSize());
  }
}

// ---- the update ----

float TargetNormal::SpotThreshold(const EntityAI *entity, const AIBrain *unit, const TrackContext &context,
                                  bool infrared) const {
  float threshold = infrared ? 0.1f : 0.75f;
  const Target *assigned = unit->GetTargetAssigned();
  if (assigned && assigned != this) threshold *= 0.67f;
  if (!unit->IsLocalAI()) {
    threshold = AutoSpot() ? 0.75f : 100.0f;
    const int side = TrueSide(entity);
    if (context.IsFriendly(side) || context.IsNeutral(side)) threshold = std::min(threshold, 0.6f);
  }
  return threshold;
}

void TargetNormal::UpdateWithinReach(EntityAI *entity, AIBrain *unit, float e, TrackContext &context, float period) {
  TrackContext &Q = context;
  // 2: the model test is the second of the far tests (the reach is
  // UpdateFromSensor's).
  if (!entity || !unit || !Q.sensorVehicle) return;
  if (!entity->GetShape() && idSensor.GetLink() != unit) return;

  ContextUse use(Q);
  const int32_t nowMs = Glob().time;
  const Time now(nowMs);
  const EntityAIType *entityType = entity->GetAIType();
  const EntityAIType *sensorType = Q.sensorType;
  const bool laserTarget = entityType && entityType->GetFlag(EntityAIType::FlagLaserTarget);
  const float fadingAtStart = FadingSpotabilityAt(nowMs);

  // 3: the record is held known for the period and a second more.
  holdTime = period + 1.0f;

  // 4: the sensor channels.
  const bool laserVisible = laserTarget && sensorType && sensorType->GetFlag(EntityAIType::FlagLaserScanner);
  const bool irVisible = e < Q.irRange * Q.irRange && entityType &&
                         entityType->GetFlag(EntityAIType::FlagIrTarget) && sensorType &&
                         (sensorType->GetFlag(EntityAIType::FlagIrScanGround) || entity->IsAirborne());
  const bool channel = laserVisible || irVisible;

  // 5: how strong a spot makes the record known.
  const float threshold = SpotThreshold(entity, unit, Q, irVisible);

  // 6: sight and sound from the sensing visibility.
  float v = 0.0f, a = 0.0f;
  if (!(laserTarget && !(sensorType && sensorType->GetFlag(EntityAIType::FlagLaserScanner))))
    v = Q.sensorVehicle->GetSensingVisibility(entity, e, &a);
  const Vector3P toEntity = entity->GetPosition() - Q.sensorVehicle->GetPosition();
  if (!channel) {
    const Vector3P velocity = Q.sensorVehicle->GetSpeed();
    const float sensorSpeed = velocity.Size();
    if (sensorSpeed > 10.0f) {
      const float distance = toEntity.Size();
      // At no distance the crossing speed cannot be divided: the slowest
      // factor is taken on purpose.
      float s = std::numeric_limits<float>::infinity();
      if (distance > 0.0f) {
        const Vector3P line = toEntity * (1.0f / distance);
        const Vector3P across = velocity - line * velocity.DotProduct(line);
        s = across.Size() / distance * 0.5f;
      }
      v = s < 0.95f ? v * (1.0f - s) : v * 0.05f;
    }
    a = std::max(0.0f, a - std::min(0.8f, sensorSpeed * 0.005f));
  }
  const float vr = v, ar = a;
  if (!channel) v = std::clamp(v, 0.0f, 10.0f);
  a = std::clamp(a, 0.0f, 120.0f);
  const float V = std::min(3.0f * v, 30.0f);
  const float S = 3.0f * a;

  // 7: the view cones.
  const float cEye = Q.eyeDirection.CosAngle(toEntity);
  float cOpt = cEye;
  TurretContext primary;
  if (Q.sensorVehicle->FindPrimaryTurret(primary) && primary._weapons) {
    const int current = primary._weapons->GetCurrentWeapon();
    if (current >= 0 && current < primary._weapons->_magazineSlots.Size()) cOpt = Q.opticsDirection.CosAngle(toEntity);
  }
  const float peripheral = laserTarget ? -1.0f : Q.peripheralCos;
  const float light = 1.0f - Q.darkness;
  const float sens = sensorType ? sensorType->GetSensitivity() : 0.0f;
  const bool inOptics = cOpt > Q.opticsCos;
  float Vs;
  if (channel)
    Vs = sens * V;
  else if (inOptics)
    Vs = light * sens * Q.opticsZoom * V;
  else if (cEye > Q.centralCos)
    Vs = light * sens * V;
  else if (cEye > peripheral)
    Vs = light * sens * V * 0.5f;
  else if (cEye > Q.farCos)
    Vs = light * sens * V * 0.05f;
  else
    Vs = 0.0f;
  const float audibility = entity->Audible();
  float Hs = Q.hearing * audibility * S * 0.25f;
  float sa = std::min(Hs * 0.5f, 1.4f);
  float ta = std::min(Vs * 0.15f, 4.0f);
  Vs = std::min(Vs, 4.0f);
  Hs = std::min(Hs, 4.0f);
  float P = std::max(Vs, Hs);

  // 8: the side as far as it was made out.
  AIBrain *commander = entity->CommanderUnit();
  if (Q.forced && Q.IsFriendly(TrueSide(entity))) {
    P = 4.0f;
    if (commander) {
      ta = std::max(ta, 1.6f);
      sa = std::max(sa, 1.6f);
    }
  }
  if (destroyed) {
    side = TCivilian;
    sideChecked = false;
  } else {
    const float recognised = std::max(ta, sa);
    int K = entity->GetSideForAccuracy(recognised);
    if (recognised >= sideAccuracy || (K == TEnemy && K != side)) {
      sideChecked = recognised >= 1.5f;
      // An enemy dressed as a friend or a civilian, made out well enough,
      // is known to be of no side that can be trusted.
      if ((Q.IsFriendly(K) || K == TCivilian) && recognised >= 1.35f && Q.IsEnemy(TrueSide(entity))) {
        K = TSideUnknown;
        sideChecked = true;
      }
      sideAccuracy = recognised;
      const bool changed = K != side;
      side = K;
      if (changed) category = GetCategory(&Q);
    }
  }

  // 9: lights at night.
  float f = 1.0f;
  if (!channel && Q.darkness > 0.0f) {
    const float lights = entity->GetLightsValue();
    const float *night = entityType ? entityType->GetNightLights() : nullptr;
    const float off = night ? night[0] : 0.0f, on = night ? night[1] : 0.0f;
    f = ((1.0f - lights) * off + lights * on) * Q.darkness + (1.0f - Q.darkness);
  }

  // 10: closeness.
  const float D = std::sqrt(e);
  float q = entity->VisibleAtDistance(D);
  const float g = entity->Visible();
  if (e < 3600.0f && q < 1.0f) {
    const float g0 = std::clamp(g, 0.0f, 1.0f);
    q = 1.0f - (1.0f - (1.0f - D / 60.0f) * g0) * (1.0f - q);
  }

  // 11: the spot strength and the error.
  float m = 1.0f, F = 0.0f, err = 1e10f, herr = 1e10f;
  bool sightFires = true;
  if (channel) {
    F = 1.0f;
    err = 0.0f;
    m = 0.5f;
  } else {
    if (v > 0.0001f) {
      if (inOptics) {
        F = std::max(Q.opticsZoom * 0.5f, 1.0f) * sens * g * q * f;
        err = Q.opticsFov * D * 0.001f;
        m = 1.0f;
      } else if (cEye > peripheral) {
        F = sens * g * q * f;
        err = D * 0.001f;
        m = 1.5f;
      } else if (cEye > Q.farCos) {
        F = sens * g * 0.1f * q * f;
        err = D * 0.05f;
        m = 3.0f;
      } else {
        sightFires = false;
      }
    }
    if (Q.hearing * a * audibility > 0.001f) herr = D * 0.7f;
  }
  err *= Q.abilityDistance;
  herr = std::min(herr * Q.abilityDistance, 0.9f * D);
  const float SV = F * vr;
  const float HV = Q.hearing * ar * audibility;
  float epsilon = err;
  float P2 = SV;
  if (SV < 1.0f && HV > SV) {
    epsilon = herr;
    m = 2.5f;
    P2 = HV;
  }
  P2 = std::min(P2, 4.0f);

  float raisedSideAccuracy = sideAccuracy;
  const EntityAIFull *firing = dynamic_cast<const EntityAIFull *>(entity);
  const float x1 = firing && sightFires ? firing->GetFireVisibility() * v : 0.0f;
  const float x2 = firing ? firing->GetFireAudibility() * a * 0.3f : 0.0f;
  if (std::max(x1, x2) > 0.8f) {
    // A shot at a target the list knows tells the side of the shooter as
    // well as that target is known.
    const Object *aimedAt = firing->GetLastFireTarget();
    if (const TargetNormal *victim = aimedAt && Q.list ? Q.list->Find(aimedAt) : nullptr)
      raisedSideAccuracy = std::max({sideAccuracy, victim->accuracy, victim->sideAccuracy});
    Q.OnTargetSeen(unit, this);
  }

  // 12: the delay before acting on the knowledge.
  float dl = m * Q.abilityTime;
  if (channel && Q.irRange > D) dl = std::min(dl, e * 3e-7f + Q.abilityTime * 0.07f);
  if (!channel && e < 10000.0f) {
    if (epsilon < 1.0f)
      dl = std::min(dl, e * 0.0002f + Q.abilityTime * 0.02f);
    else
      dl = std::min(dl, e * 0.001f + Q.abilityTime * 0.1f);
  }

  // 13: becoming known. Every delay is added in 64 bits and held at
  // "not yet": a huge inverse skill never wraps into the past.
  const Target *assigned = unit->GetTargetAssigned();
  const bool assignedKnown = assigned && assigned->IsKnownBy(unit);
  bool becameKnown = false;
  if (!IsKnownAt(nowMs)) {
    if (P2 > threshold) {
      becameKnown = true;
      NewErrorDirection();
      isKnown = true;
      category = GetCategory(&Q);
      RefreshFromEntity(*this, entity, epsilon, now);
      float groupDelay = (dl + 1.0f) * 2.5f;
      if (assignedKnown) dl *= 3.0f;
      groupDelay = std::min(groupDelay, dl + 10.0f);
      if (Q.forced) groupDelay = dl = 0.0f;
      delaySensor = now.AddSeconds(dl);
      delay = delayVehicle = now.AddSeconds(groupDelay);
      idSensor = unit;
    }
  } else if (Q.forced) {
    delay = delaySensor = delayVehicle = now;
  } else if (fadingAtStart < P2) {
    if (assignedKnown) dl *= 3.0f;
    const Time sooner = now.AddSeconds(dl);
    if (unit->IsLocalAI() && sooner < delaySensor) {
      delaySensor = sooner;
      idSensor = unit;
    }
  }

  // 14: seeing an update of a known record (one known from this update
  // on counts, though its spotability is only stored below).
  bool seen = false;
  const bool recentlyDestroyed = DestroyedRecently(entity, nowMs, Q.destroyedDelay);
  if (P2 > 0.02f && (becameKnown || IsKnownAt(nowMs))) {
    const float tau = std::min(10.0f, SecondsSince(nowMs, posAccuracyTime));
    const Vector3P predicted = position + speed * tau;
    Vector3P aim;
    entity->AimingPosition(aim, nullptr);
    const float miss = posAccuracy +
                       DistancePointToSegment(aim, position, predicted, 0.0f, 1.0f) - entity->ShapeSize();
    const bool far = miss > 20.0f * err;
    const float sightNeed = far ? 0.2f : 0.02f, hearingNeed = far ? 0.1f : 0.02f;
    seen = SV > sightNeed || HV > hearingNeed;
    if (seen) {
      SetSeenBy(unit->GetUnitNumber());
      if (raisedSideAccuracy > sideAccuracy && !recentlyDestroyed) {
        const int newSide = entity->GetSideForAccuracy(raisedSideAccuracy);
        const bool changed = newSide != side;
        side = newSide;
        sideAccuracy = raisedSideAccuracy;
        sideChecked = true;
        if (changed) category = GetCategory(&Q);
      }
      accuracy = std::max(accuracy, P);
      type = entity->GetAITypeForAccuracy(accuracy);
      const EntityAIType *known = type.GetRef();
      const int configured = known ? known->GetSide() : TSideUnknown;
      if (!sideChecked && !destroyed && configured != TSideUnknown && !recentlyDestroyed) {
        int newSide = configured;
        if (!commander) {
          if (!entity->IsOccupied() && Q.IsEnemy(configured)) newSide = TCivilian;
        } else if (commander->IsCaptive()) {
          newSide = TCivilian;
        } else if (const int exact = entity->GetSideForAccuracy(4.0f); Q.IsFriendly(exact)) {
          newSide = exact;
        }
        const bool changed = newSide != side;
        side = newSide;
        if (changed) category = GetCategory(&Q);
      }
    }
  }

  // 15: destruction, noticed once the delay has passed.
  if (!destroyed) {
    const Time death = entity->GetTimeOfDeath();
    if (!death.IsNever() && SecondsSince(nowMs, death) >= Q.destroyedDelay) {
      destroyed = true;
      reactedToDestruction = false;
      timeReported = Time(Time::EarliestMs);
      posReported = VZero;
      side = TCivilian;
      sideChecked = false;
      category = GetCategory(&Q);
    }
  }

  // 16: the position of a seen target, and what a dead one tells.
  if (seen) {
    float previous = 0.0f;
    if (ReducePositionError(epsilon, &previous)) {
      RefreshFromEntity(*this, entity, epsilon, now);
      if (unit->IsLocalAI() && epsilon < 0.8f * previous && IsKnownBy(unit)) idSensor = unit;
    } else if (unit == idSensor.GetLink()) {
      Vector3P aim;
      entity->AimingPosition(aim, nullptr);
      if ((aim - position).Size() >= previous + epsilon) RefreshFromEntity(*this, entity, epsilon, now);
    }
    if (unit->IsLocalAI() || !commander || commander->IsNotDead()) {
      lastSeen = now.AddSeconds(period);
      SetSeenBy(unit->GetUnitNumber());
    }
    if ((destroyed || (commander && !commander->IsNotDead())) && (unit->IsLocalAI() || AutoSpot())) {
      if (!reactedToDestruction && unit->IsLocalAI()) {
        reactedToDestruction = true;
        EntityAI *killer = CastToEntityAI(idKiller.GetLink());
        if (!killer) killer = CastToEntityAI(entity->GetLastHitter());
        ReactToDestruction(killer, Q, entity, unit, commander, 3.0f);
      }
      Q.OnDeadUnitSeen(unit, commander);
    }
  }

  // 17: the spotability.
  if (P2 > fadingAtStart) {
    spotability = P2;
    spotabilityTime = now;
  }

  // 18: whether the enemy has spotted the sensor.
  if (IsKnownByAll() && Q.IsEnemy(side) && !destroyed && !vanished && !hasDisclosedUs &&
      Q.IsEnemy(TrueSide(entity)) && commander && commander->GetGroup()) {
    const TargetList &enemyList = commander->GetGroup()->GetTargetList();
    if (enemyList.HasDisclosed(Q.sensorVehicle, entity)) {
      hasDisclosedUs = true;
      if (unit->IsAILocal() && !unit->IsPlayer()) Q.SendDangerHandling(unit, 3, position, entity, true);
      if (const AIGroup *own = unit->GetGroup()) {
        for (int i = 0; i < own->NUnits(); ++i) {
          AIBrain *other = own->GetUnit(i);
          if (!other || other == unit || !other->IsVehicleCommander() || !other->IsAILocal() || other->IsPlayer())
            continue;
          if (enemyList.HasDisclosed(Q.sensorVehicle, entity)) Q.SendDangerHandling(other, 3, position, entity, true);
        }
      }
    }
  }

  // 19: the nearest known enemy.
  if (Q.IsEnemy(side) && IsKnownAt(nowMs) && !IsPureLaserTarget(entityType))
    Q.nearestEnemy2 = std::min(Q.nearestEnemy2, (position - Q.sensorVehicle->GetPosition()).SquareSize());
}

void TargetNormal::ReactToDestruction(EntityAI *killer, TrackContext &context, EntityAI *victim, AIBrain *unit,
                                      AIBrain *other, float factor) {
  if (!unit) return;
  ContextUse use(context);
  Target *killerRecord = nullptr;
  if (killer && context.IsEnemy(killer->GetTargetSide())) {
    float seconds = unit->GetInvSkill(5) * factor;
    if (unit->GetTargetAssigned()) seconds *= 2.0f;
    const Vector3P at = victim ? victim->GetPosition() : position;
    killerRecord = unit->AddTarget(killer, 0.1f, 1.5f, seconds, at, true, 0.0f, 1e10f);
  }
  const bool ownGroup = other && other->GetGroup() && other->GetGroup() == unit->GetGroup();
  context.SendDanger(unit, ownGroup ? 5 : 6, GetEstimatedPosition(unit), killerRecord, -1.0f);
}

// ---- the list ----

bool TargetList::HasDisclosed(const EntityAI *vehicle, const EntityAI *enemy) const {
  if (!vehicle || !enemy) return false;
  const TargetNormal *record = Find(vehicle);
  if (!record || !record->IsKnownBySome()) return false;
  const AIBrain *commander = enemy->CommanderUnit();
  if (!commander) return false;
  if (vehicle->ShapeSize() * 10.0f > record->posAccuracy && commander->GetCombatMode() > CMSafe) return true;
  return commander->IsAnyPlayer() && record->GetFadingSpotability() > 0.75f;
}

// ---- the world's events ----

namespace {
// The target list of the group of the entity's commanding unit; null when
// the unit is in no group.
TargetList *CommandingGroupTargets(const EntityAI &entity) {
  AIBrain *unit = entity.CommanderUnit();
  AIGroup *group = unit ? unit->GetGroup() : nullptr;
  return group ? &group->GetTargetList() : nullptr;
}
} // namespace

void EntityAIFull::CheckNewTarget(Entity *entity) {
  if (TargetList *list = CommandingGroupTargets(*this)) NoticeEntity(*list, false, CastToEntityAI(entity));
}

void EntityAIFull::CheckGetIn(Entity *person, Entity *transport) {
  if (TargetList *list = CommandingGroupTargets(*this))
    OnBoarding(*list, CastToEntityAI(person), CastToEntityAI(transport));
}

void EntityAIFull::OnBoarding(TargetList &list, EntityAI *man, EntityAI *vehicle) {
  if (!man || !vehicle || man->GetTargetSide() == vehicle->GetTargetSide()) return;
  AIBrain *unit = CommanderUnit();
  if (!unit) return;
  const EntityAIType *manType = man->GetAIType();
  const EntityAIType *own = GetAIType();
  float range = GViewDistance;
  if (manType && manType->GetFlag(EntityAIType::FlagIrTarget) && own) range = std::max(range, own->GetIRScanRange());
  const Object *from = unit->GetVehicle();
  if (!from) from = this;
  if (vehicle->GetPosition().Distance2(from->GetPosition()) > range * range) return;
  TargetNormal *manRecord = list.Find(man);
  TargetNormal *vehicleRecord = list.Find(vehicle);
  if (!manRecord || !vehicleRecord || !manRecord->IsKnownBy(unit) || !vehicleRecord->IsKnownBy(unit)) return;
  const SideInfo *sideInfo = list.GetSideInfo(unit);
  if (!sideInfo || !sideInfo->IsEnemy(manRecord->side) || sideInfo->IsEnemy(vehicleRecord->side)) return;
  // Barely visible both: the boarding was not made out.
  if (GWorld && GWorld->GetVisibility(unit, man) < 0.2f && GWorld->GetVisibility(unit, vehicle) < 0.2f) return;
  vehicleRecord->side = manRecord->side;
  vehicleRecord->sideAccuracy = manRecord->sideAccuracy;
  vehicleRecord->sideChecked = manRecord->sideChecked;
  const int previousCategory = vehicleRecord->category;
  vehicleRecord->category = vehicleRecord->GetCategory(sideInfo);
  if (vehicleRecord->category != previousCategory) list.Recategorize(previousCategory);
}

void EntityAIFull::OnDestroyedNearby(TargetList &list, EntityAI *killer, EntityAI *victim) {
  if (!victim || victim == this) return;
  if (GetPosition().Distance2(victim->GetPosition()) > 100.0f * 100.0f) return;
  AIBrain *unit = CommanderUnit();
  if (!unit || !unit->IsNotDead()) return;
  const EntityAIType *own = GetAIType();
  if (!own || !own->ScanTargets()) return;
  TargetNormal *record = list.Find(victim);
  if (!record || !record->IsKnownBy(unit)) return;
  if (!GWorld || GWorld->GetVisibility(unit, victim) < 0.2f) return;
  if (!list.GetSideInfo(unit)) return;
  TargetInGroup::TrackContext *context = list.GetTrackContext(unit);
  if (!context) return;
  record->ReactToDestruction(killer, *context, victim, unit, victim->CommanderUnit(), 0.5f);
}
