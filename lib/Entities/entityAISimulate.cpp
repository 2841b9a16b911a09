// The simulation step and the damage handling of AI entities: the order of
// one frame's steps, the ground lock for path planning, the smoothing of the
// lateral path offset, the position history, the damage filter and notices,
// the reaction to hits, the last hitter, local damage, healing and the
// debug text.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <memory>

#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/World/entityList.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

// Slower than this (m/s, squared) an entity keeps its place locked.
constexpr float LockSpeed2 = 1.5f * 1.5f;
// An entity in the air locks its place only this low above the ground (m).
constexpr float LockHeight = 15.0f;
// The history is sampled at most this often (ms).
constexpr int32_t HistoryPeriodMs = 200;
// A hit of the entity by itself replaces the last hitter only after this
// long (ms).
constexpr int32_t SelfHitKeepMs = 60000;
// The least damage that raises "Hit".
constexpr float HitEventDamage = 0.05f;

Time SimulateNow() { return Time(Glob().time); }

// The "formationZ" of the entity's type averaged with that of the type of
// its commanding unit's subgroup leader's vehicle when there is one.
float HistorySpacing(const EntityAI &entity) {
  const EntityAIType *type = entity.GetAIType();
  float spacing = type ? type->GetFormationZ() : 0.0f;
  const AIBrain *unit = entity.CommanderUnit();
  const AISubgroup *subgroup = unit ? unit->GetSubgroup() : nullptr;
  const AIUnit *leader = subgroup ? subgroup->Leader() : nullptr;
  const EntityAI *vehicle = leader ? CastToEntityAI(leader->GetVehicle()) : nullptr;
  const EntityAIType *leaderType = vehicle ? vehicle->GetAIType() : nullptr;
  if (leaderType) spacing = 0.5f * (spacing + leaderType->GetFormationZ());
  return spacing;
}

} // namespace

// ---- the step ----

void EntityAI::Simulate(float deltaT, SimulationImportance precision) {
  // 1. The supply: a remote entity's only while it still has work.
  if (_supply && !IsDestroyedAI() && (IsLocal() || _supply->HasPendingWork())) _supply->Simulate(deltaT);

  // 2. The ground lock of the standing place for the path planner.
  if (GetShape() && _locker) {
    const Vector3P position = GetPosition();
    bool lock = BlocksPaths() && !IsDestroyedAI() && (_isStopped || GetSpeed().SquareSize() < LockSpeed2);
    if (lock && IsAirborne()) {
      const float ground = GLandscape ? GLandscape->SurfaceY(position.X(), position.Z()) : 0.0f;
      lock = position.Y() < ground + LockHeight;
    }
    if (lock) {
      _locked = true;
      if (!_locker->IsPlaced()) {
        const AIBrain *unit = CommanderUnit();
        const bool ownVehicle = unit && unit->GetVehicle() == this;
        _locker->Place(position, std::max(4.0f, 1.5f * GetRadius() + 2.5f), ownVehicle, ShapeSize());
      } else {
        const float step = 0.4f * (GLandscape ? GLandscape->GetLandGrid() : 0.0f) / 32.0f;
        if (position.Distance2(_locker->GetPlacePosition()) > step * step) _locker->MovePlace(position);
      }
    } else if (_locked || _locker->IsPlaced()) {
      UnlockAllPositions();
      _locker->ReleasePlace();
    }
  }

  // 3. The lateral path offset follows the wanted one: fast away from the
  // path (or across it), slowly back.
  const float rate = std::fabs(_pathOffset) < std::fabs(_pathOffsetWanted) || _pathOffset * _pathOffsetWanted < 0.0f
                         ? 20.0f
                         : 0.2f;
  const float step = rate * deltaT;
  _pathOffset += std::clamp(_pathOffsetWanted - _pathOffset, -step, step);

  // 4.-6. Weapons, marker lights, reflectors.
  SimulateWeaponStep(deltaT, precision);
  SimulateMarkerLights(deltaT);
  SimulateReflectors(deltaT);

  // 7. The entity's base step.
  Entity::Simulate(deltaT, precision);
}

void EntityAIFull::Simulate(float deltaT, SimulationImportance precision) {
  EntityAI::Simulate(deltaT, precision);
  const Time now = SimulateNow();
  if (now < _nextPositionToHistory) return;
  const float spacing = HistorySpacing(*this);
  const int index = _nextSampleIndex >= 0 && _nextSampleIndex < PositionsHistoryLength ? _nextSampleIndex : 0;
  const int last = (index + PositionsHistoryLength - 1) % PositionsHistoryLength;
  const Vector3P position = GetPosition();
  if (position.Distance2(_positionsHistory[last]) > (0.1f * spacing) * (0.1f * spacing)) {
    _positionsHistory[index] = position;
    _nextSampleIndex = (index + 1) % PositionsHistoryLength;
    _lastMoved = now;
  }
  _nextPositionToHistory = Time::Clamped(int64_t(now.Ms()) + HistoryPeriodMs);
}

void EntityAIFull::ResetPositionsHistory(const Matrix4P &frame) {
  const Vector3P position = frame.Position();
  Vector3P direction = frame.Direction();
  const AIBrain *brain = CommanderUnit();
  if (const AISubgroup *subgroup = brain && const_cast<AIBrain *>(brain)->GetUnit() ? brain->GetSubgroup() : nullptr)
    direction = subgroup->GetDirection();
  const float spacing = HistorySpacing(*this);
  for (int j = 0; j < PositionsHistoryLength; ++j)
    _positionsHistory[j] = position - direction * (float(PositionsHistoryLength - 1 - j) * 0.1f * spacing);
  _nextSampleIndex = 0;
}

// ---- damage ----

RString EntityAI::GetHitPointName(int index) const {
  const EntityType *type = GetEntityType();
  if (!type || index < 0 || index >= type->GetHitPoints().Size()) return RString();
  return type->GetHitPoints()[index].name;
}

float EntityAI::HandleDamage(int hitIndex, float newDamage, Object *killer, const RString &ammo, bool &changed) {
  if (!HasEventHandler(EEHandleDamage)) return newDamage;
  RString selection;
  if (hitIndex >= 0) {
    selection = GetHitPointName(hitIndex);
    if (selection.IsEmpty()) selection = "?";
  }
  changed = true;
  return OnHandleDamageEvent(selection, newDamage, killer, ammo);
}

void EntityAI::OnHitPointDamaged(int hitIndex, Object *killer) {
  if (!GetHitPointName(hitIndex).IsEmpty()) OnDammagedEvent(hitIndex);
  Entity::OnHitPointDamaged(hitIndex, killer);
}

void EntityAI::OnDamaged(EntityAI *killer, float damage, const RString &ammo, bool wasDestroyed) {
  RecordHitter(killer);
  HitReaction(damage, killer, false);
  if (!wasDestroyed && IsDestroyed()) Killed(killer);
  Entity::OnDamaged(killer, damage, ammo, wasDestroyed);
}

void EntityAI::Killed(EntityAI *killer) {
  if (IsLocal()) {
    OnEventObject(EEKilled, killer);
    if (AIBrain *brain = CommanderUnit()) brain->NoticeKilled(killer);
    NetworkManager::GetInstance().EntityKilled(this, killer);
  }
  if (GWorld) GWorld->RecordKill(this, killer);
  if (!killer) return;
  // The side the entity fought for, not the civilian side of the dead.
  const int side = Entity::GetTargetSide();
  const EntityType *type = GetEntityType();
  const RString typeName = type ? type->GetName() : RString();
  AIBrain *brain = killer->CommanderUnit();
  if (brain) {
    brain->CountKill(typeName, side);
    AIGroup *group = brain->GetGroup();
    if (group && brain->IsEnemy(side)) {
      TargetListInGroup &list = group->GetTargetList();
      if (TargetNormal *record = list.Find(this)) list.Delete(record);
    }
  }
  AIBrain *gunner = killer->GunnerBrain();
  if (gunner && gunner != brain) gunner->CountKill(typeName, side);
}

// ---- fade-in ----

const ActivityClassTypeInfo &ActivityTypeFadeIn() {
  static const ActivityClassTypeInfo type("FadeIn");
  return type;
}

bool ActivityFadeIn::Simulate(Entity *entity, float deltaT, int32_t precision) {
  const Object *person = _person.GetLink();
  if (person && GWorld && person == GWorld->GetRealPlayer())
    _fade -= 3.0f * deltaT;
  else
    _fade = 0.0f;
  return _fade > 0.0f;
}

void ActivityFadeIn::Draw(Entity *entity) {
  const Object *person = _person.GetLink();
  if (!person || !GWorld || person != GWorld->GetRealPlayer() || person != entity || !GEngine) return;
  GEngine->FadeScreen(PackedColor(0xFF000000u), _fade);
}

void EntityAIFull::StartFadeIn() { _activities.Add(Ref<EntityActivity>(new ActivityFadeIn(this))); }

void EntityAI::RecordHitter(EntityAI *source) {
  if (!source || IsDestroyedAI()) return;
  const Time now = SimulateNow();
  if (source == this && _lastHitter.GetLink() &&
      int64_t(now.Ms()) - int64_t(_lastHitTime.Ms()) <= SelfHitKeepMs)
    return;
  _lastHitter = SoftLink<Object>(source);
  _lastHitTime = now;
}

void EntityAI::HitReaction(float damage, EntityAI *source, bool noEvent) {
  if (IsLocal() && damage >= HitEventDamage && !noEvent) OnEventObjectNumber(EEHit, source, damage);
  AIGroup *group = CommanderGroup();
  AIBrain *sourceBrain = group && source ? source->CommanderUnit() : nullptr;
  Object *sourceVehicle = sourceBrain ? sourceBrain->GetVehicle() : nullptr;

  if (damage > 0.0f) {
    OnHitReaction(damage, source);
    AIBrain *commander = CommanderUnit();
    if (!_dead && sourceVehicle && commander && commander->IsAlive() && !commander->IsAnyPlayer())
      commander->AddTarget(sourceVehicle, 0.1f, 1.5f, 15.0f, GetPosition(), true, 0.8f * commander->GetAbility(5),
                           0.0f);
  }

  AIGroup *sourceGroup = sourceBrain ? sourceBrain->GetGroup() : nullptr;
  AICenter *sourceCenter = sourceGroup ? sourceGroup->GetCenter() : nullptr;
  if (!sourceCenter) return;
  // A friend's fire is answered by a call to cease fire: from the entity's
  // unit, or the group's leader when the unit or its person is gone; never
  // for the entity's own fire or from a player.
  auto callCeaseFire = [&](RadioChannel *channel, bool flag) {
    if (!channel || damage < HitEventDamage || source == this || sourceVehicle == this) return;
    AIBrain *unit = CommanderUnit();
    if (unit && sourceVehicle == unit->GetVehicle()) return;
    if (channel->IsQueued(RadioMessageCeaseFire::Type, sourceBrain)) return;
    const EntityAI *person = unit ? CastToEntityAI(unit->GetPerson()) : nullptr;
    AIBrain *sender = unit && unit->GetUnit() && person && !person->IsDestroyedAI() ? unit : group->Leader();
    const EntityAI *senderPerson = sender ? CastToEntityAI(sender->GetPerson()) : nullptr;
    if (!sender || (senderPerson && senderPerson->IsDestroyedAI()) || sender->IsAnyPlayer()) return;
    channel->Transmit(new RadioMessageCeaseFire(sender, sourceBrain, flag));
  };
  const bool renegade = IsBelowExperienceLimit();
  const AICenter *center = group->GetCenter();
  if (sourceGroup == group && !renegade) {
    callCeaseFire(&group->GetRadioChannel(), true);
  } else if (center && center->IsEnemy(source->GetTargetSide())) {
    // Each crew brain reports the enemy once.
    AIBrain *reporters[3] = {CommanderUnit(), DriverBrain(), GunnerBrain()};
    for (int i = 0; i < 3; ++i) {
      AIBrain *brain = reporters[i];
      if (!brain || (i > 0 && brain == reporters[0]) || (i > 1 && brain == reporters[1])) continue;
      brain->ReactToDanger(2, source->GetPosition(), source, false);
    }
  } else if (center && center->GetSide() == sourceCenter->GetSide() && !renegade) {
    callCeaseFire(center->GetSideRadio(), false);
  }
}

void EntityAI::LocalDamage(const Vector3P &modelPosition, float value, float range) {
  const AIBrain *driver = DriverBrain();
  EntityAI *responsible = driver ? CastToEntityAI(driver->GetPerson()) : nullptr;
  if (!responsible) responsible = this;
  DamageResult result;
  DirectHit(result, modelPosition, value, range, RString(), Vector3P(0, 0, 0));
  // Reports "IsLocal()" for a remote entity and applies the result all the
  // same.
  ApplyDamageResult(result, responsible, RString());
}

void EntityAI::CrashDamage(float amount, const Vector3P &modelPosition) {
  if (!IsLocal()) return;
  const EntityAIType *type = GetAIType();
  LocalDamage(modelPosition, amount * (type ? type->GetInvArmor() : 0.0f), GetRadius());
}

bool EntityAI::HandleHeal(Object *healer, bool value, bool &handled) {
  handled = HasEventHandler(EEHandleHeal);
  return handled && OnHandleHealEvent(healer, value);
}

// ---- debug text ----

DebugTextBuffer::DebugTextBuffer() { _text[0] = 0; }

void DebugTextBuffer::Append(const char *format, ...) {
  if (_used >= MaxLength) return;
  va_list args;
  va_start(args, format);
  const int written = std::vsnprintf(_text + _used, MaxLength + 1 - _used, format, args);
  va_end(args);
  if (written > 0) _used = std::min(MaxLength, _used + size_t(written));
}

RString EntityAI::DebugText() const {
  DebugTextBuffer text;
  const Time now = SimulateNow();
  if (const AIBrain *driver = DriverBrain()) {
    const Path &path = driver->GetPath();
    const float pathSpeed = path.Size() >= 2 ? path.SpeedAtCost(path.CostAtPosition(GetPosition(), false)) : 0.0f;
    text.Append("Spd %.1f (path %d: v:%.1f, vMax:%.1f: t:%.2f)", double(GetSpeed().Size() * 3.6f), path.Size(),
                double(pathSpeed * 3.6f), double(_limitSpeed * 3.6f), double(now.SecondsSince(path.GetSearchTime())));
  }
  if (_isStopped) text.Append(" STOP");
  // The world's list that holds the entity; "Default" for another.
  const EnumNameEntry *names = SimulationListNames();
  int list = 4;
  if (GWorld && GetList()) {
    for (int level = 0; level < 4; ++level)
      if (&GWorld->Vehicles().Level(level) == GetList()) list = level;
  }
  text.Append(" %s", names[list].name.Data());
  if (!IsLocal()) {
    const float age = NetworkManager::GetInstance().GetLastUpdateAge(this);
    if (age > 0.1f) text.Append(" Last update %.3f", double(age));
    if (IsFrozen()) text.Append(" Frozen");
  }
  return text.Text();
}
