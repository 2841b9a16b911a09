#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "El/Enum/enumNames.hpp"
#include "El/Math/random.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamArchive/paramArchiveMath.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/ammoType.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAITables.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Entities/vehicleTypes.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

namespace {

constexpr int32_t TimeMinMs = Time::EarliestMs;

int32_t GameTime() { return TargetNormal::ReadGameTime(); }

Time Now() { return Time(GameTime()); }

// "maxSpeed" to the grid step of the snapped position.
constexpr float SnapStepPerKmh = 0.91666675f;

bool SameVehicle(const AIBrain *a, const AIBrain *b) {
  if (!a || !b) return false;
  const Object *va = a->GetVehicle();
  return va && va == b->GetVehicle();
}

float ShapeRadius(const EntityType *type) {
  const LODShapeWithShadow *shape = type ? type->GetShape() : nullptr;
  return shape ? shape->_boundingSphere : -1.0f;
}

// Reads a plain value of a reference's subclass in whatever pass the
// reference is resolved in (plain values load in pass 1 only).
template <class Read> LSError ReadAsFirstPass(ParamArchive &ar, Read read) {
  const int32_t pass = ar.GetPass();
  ar.SetPass(1);
  const LSError result = read();
  ar.SetPass(pass);
  return result;
}

// The minimal record of each entity that needed one.
std::unordered_map<const Object *, Ref<TargetMinimal>> &MinimalRecords() {
  static std::unordered_map<const Object *, Ref<TargetMinimal>> records;
  return records;
}

// The side centre the observer judges by: its group's, else its side's.
const AICenter *ObserverCenter(const AIBrain *observer) {
  if (!observer) return nullptr;
  if (const AIGroup *group = observer->GetGroup())
    if (const AICenter *center = group->GetCenter()) return center;
  return GWorld ? GWorld->GetCenter(observer->GetSide()) : nullptr;
}

} // namespace

// ---- the full record ----

constinit const int32_t *TargetNormal::_gameTime = nullptr;

int32_t TargetNormal::ReadGameTime() {
  if (!_gameTime) [[unlikely]]
    _gameTime = &Glob().time;
  return *_gameTime;
}

TargetNormal::TargetNormal(EntityAI *entity) : Target(entity) {}

void TargetNormal::NewErrorDirection() {
  const float u1 = GRandGen.NextFloat();
  const float u2 = GRandGen.NextFloat();
  const float u3 = GRandGen.NextFloat();
  posErrorDirection = Vector3P(2 * u1 - 1, 2 * u2 - 1, 2 * u3 - 1);
}

void TargetNormal::Reset() {
  position = VZero;
  _snappedPosition = VZero;
  dir = VForward;
  NewErrorDirection();
  speed = VZero;
  posReported = VZero;
  side = TSideUnknown;
  category = 0;
  sideChecked = false;
  type = nullptr;
  posAccuracy = 1000.0f;
  posAccuracyTime = Time(TimeMinMs);
  spotability = 0.0f;
  spotabilityTime = Time(0);
  accuracy = sideAccuracy = 0.0f;
  lastSeen = Time(TimeMinMs);
  timeSuppressed = Time(TimeMinMs);
  suppressed = 0.0f;
  holdTime = 0.0f;
  delay = delayVehicle = delaySensor = Time::Never();
  timeReported = Time(TimeMinMs);
  aggrGroupCost = 0.0f;
  aggrIsReported = aggrPresent = false;
  aggrPosition = VZero;
  isKnown = vanished = destroyed = reactedToDestruction = hasDisclosedUs = false;
  idExact = SoftLink<Object>();
  idSensor = nullptr;
  damagePerMinute = subjectiveCost = 0.0f;
}

void TargetNormal::InitFromEntity(EntityAI *entity) {
  if (entity) entity->AimingPosition(position, nullptr);
  _snappedPosition = VZero;
  dir = entity ? entity->GetTransform().Direction() : VForward;
  speed = entity ? entity->GetSpeed() : VZero;
  sideChecked = false;
  side = TSideUnknown;
  category = 0;
  type = entity ? entity->GetAITypeForAccuracy(0.0f) : nullptr;
  idExact = SoftLink<Object>(entity);
  UpdateSnappedPosition();
  accuracy = sideAccuracy = spotability = 0.0f;
  isKnown = false;
  spotabilityTime = Time::Clamped(int64_t(GameTime()) - 60000);
  timeReported = Time(TimeMinMs);
  posReported = VZero;
  destroyed = reactedToDestruction = vanished = hasDisclosedUs = false;
  suppressed = 0.0f;
  timeSuppressed = Time(TimeMinMs);
}

void TargetNormal::Reveal(EntityAI *entity, AIBrain *sensor, const SideInfo *sideInfo, float seconds) {
  if (!entity) return;
  const Time now = Now();
  type = entity->GetAITypeForAccuracy(4.0f);
  const int newSide = entity->GetSideForAccuracy(4.0f);
  const bool sideChanged = newSide != side;
  side = newSide;
  sideChecked = true;
  spotability = accuracy = sideAccuracy = 4.0f;
  posAccuracy = 0.0f;
  holdTime = 0.0f;
  spotabilityTime = posAccuracyTime = now;
  isKnown = true;
  // The sublist follows the new side, judged as the record is now known.
  if (sideChanged) category = GetCategory(sideInfo);
  lastSeen = now.AddSeconds(seconds);
  // The new sensor is always kept.
  idSensor = sensor;
  if (sensor) SetSeenBy(sensor->GetUnitNumber());
  delay = delaySensor = delayVehicle = Time::Clamped(int64_t(now.Ms()) - 5000);
  entity->AimingPosition(position, nullptr);
  UpdateSnappedPosition();
  dir = entity->GetTransform().Direction();
  posErrorDirection = VZero;
  speed = entity->GetSpeed();
  timeReported = now;
  posReported = position;
}

bool TargetNormal::IsSeenBy(int index) const {
  if (index < 0) return false;
  const int word = index >> 5;
  return word < idSeen.Size() && (idSeen[word] >> (index & 31)) & 1u;
}

void TargetNormal::SetSeenBy(int index) {
  if (index < 0 || index > MaxSeenIndex) return;
  const int word = index >> 5;
  while (idSeen.Size() <= word) idSeen.Add(0u);
  idSeen[word] |= 1u << (index & 31);
}

void TargetNormal::KeepSeenBy(const AutoArray<uint32_t> &mask) {
  if (idSeen.Size() > mask.Size()) idSeen.Resize(mask.Size());
  for (int i = 0; i < idSeen.Size(); ++i) idSeen[i] &= mask[i];
}

bool TargetNormal::IsKindOf(const EntityType *kind) const { return type && kind && type->IsKindOf(kind); }

void TargetNormal::SetFromEntity(EntityAI *entity) {
  if (!entity) return;
  entity->AimingPosition(position, nullptr);
  dir = entity->GetTransform().Direction();
  UpdateSnappedPosition();
}

void TargetNormal::SetKiller(EntityAI *killer) { idKiller = killer; }

void TargetNormal::SetSuppressed(const AmmoType *ammo) {
  timeSuppressed = Now();
  suppressed = ammo ? ammo->hit * (1.0f / 7.0f) : 0.0f;
}

float TargetNormal::GetFadingSpotability() const { return FadingSpotabilityAt(GameTime()); }

float TargetNormal::ErrorGrowthRate() const {
  const EntityAI *entity = GetEntity();
  const EntityAIType *known = type.GetRef();
  if (entity) {
    if (!entity->DriverBrain()) return 0.0f;
    const EntityAIType *own = known ? known : entity->GetAIType();
    return own ? ErrorGrowthPerKmh * own->GetMaxSpeed() : 1.0f;
  }
  return known ? ErrorGrowthPerKmh * known->GetMaxSpeed() : 1.0f;
}

[[gnu::noinline, gnu::flatten]] float TargetNormal::FullPositionError() const { return PositionErrorAt(GameTime()); }

float TargetNormal::PositionErrorAt(int32_t now) const {
  const float h = std::max(holdTime, 5.0f);
  // Ages in 64 bits: a TIME_MIN stamp is very old, never fresh.
  const int64_t age = AgeMs(now, posAccuracyTime);
  if (age <= int64_t(h * 1000.0f)) return posAccuracy;
  return GrownError(age, h, ErrorGrowthRate());
}

void TargetNormal::SetPositionAndAccuracy(const Vector3P &pos, float acc) {
  position = pos;
  accuracy = sideAccuracy = acc;
  UpdateSnappedPosition();
}

void TargetNormal::UpdateSnappedPosition() {
  const EntityAIType *known = type.GetRef();
  const float b = known ? std::clamp(known->GetMaxSpeed() * SnapStepPerKmh, 20.0f, 500.0f) : 20.0f;
  if ((position - _snappedPosition).SquareSize() <= b * b) return;
  for (int i = 0; i < 3; ++i) {
    const float x = position[i] + b * 0.5f;
    _snappedPosition[i] = x - std::fmod(x, b);
  }
}

bool TargetNormal::IsKnown() const { return IsKnownAt(GameTime()); }

// The delays of the sensor's vehicle and of the sensor itself, asked only
// once the record's own delay has not passed; with whole, the record's own
// tests first (the first query of the clock).
[[gnu::noinline, gnu::flatten]] bool TargetNormal::IsKnownThroughSensor(const AIBrain *unit, int32_t now,
                                                                       bool whole) const {
  if (whole) {
    if (!IsKnownAt(now)) return false;
    if (now >= delay.Ms()) return true;
  }
  const AIBrain *sensor = idSensor.GetLink();
  if (sensor && SameVehicle(sensor, unit) && now >= delayVehicle.Ms()) return true;
  return unit && unit == sensor && now >= delaySensor.Ms();
}

bool TargetNormal::IsKnownByAll() const {
  const int32_t now = GameTime();
  return IsKnownAt(now) && now >= delay.Ms();
}

bool TargetNormal::IsKnownBySome() const {
  const int32_t now = GameTime();
  return IsKnownAt(now) && (now >= delay.Ms() || now >= delaySensor.Ms());
}

void TargetNormal::MarkKnown(const SideInfo *sideInfo) {
  if (isKnown) return;
  isKnown = true;
  category = GetCategory(sideInfo);
}

void TargetNormal::RevealToVehicle(const Object *vehicle) {
  const int64_t soon = int64_t(GameTime()) + 300;
  const AIBrain *sensor = idSensor.GetLink();
  if (soon < delayVehicle.Ms() && sensor && vehicle && sensor->GetVehicle() == vehicle) delayVehicle = Time(int32_t(soon));
}

bool TargetNormal::ReducePositionError(float error, float *current) {
  const float now = GetPositionError();
  if (current) *current = now;
  if (now < error) return false;
  posAccuracy = error;
  posAccuracyTime = Now();
  return true;
}

int TargetNormal::GetCategory(const SideInfo *sideInfo) const {
  if (destroyed) return 2;
  if (sideInfo && sideInfo->IsEnemy(side)) return isKnown ? 0 : 1;
  const EntityAI *entity = GetEntity();
  if (!entity) return 2;
  if (sideInfo && sideInfo->IsEnemy(entity->GetSideForAccuracy(4.0f))) return isKnown ? 0 : 1;
  return 2;
}

float TargetNormal::SuppressionLevel() const {
  const int64_t age = AgeMs(GameTime(), timeSuppressed);
  if (age > 60000) return 0.0f;
  const float t = float(age) / 1000.0f;
  const float w = t < 5 ? 0.95f : t > 60 ? 0.0f : 0.95f - (t - 5) * 0.017272728f;
  return std::min(1.0f, w * suppressed);
}

float TargetNormal::GetWatchPriority() const {
  const EntityAIType *known = type.GetRef();
  float priority = known && known->IsKindOf("Man") ? 11.0f : 1.0f;
  const EntityAI *entity = GetEntity();
  if (!entity) return priority;
  // The signal query of a person is not part of the entity yet: 0.
  priority += 5.0f * entity->Audible() + entity->Visible();
  priority += float(entity->GetObjectIdRaw().Encode() & 1023) * (1.0f / 1023.0f);
  return priority;
}

float TargetNormal::GetSize() const {
  if (const EntityAI *entity = GetEntity()) return entity->ShapeSize();
  const float radius = ShapeRadius(type.GetRef());
  return radius >= 0 ? radius * 0.5f : 3.0f;
}

bool TargetNormal::IsPositionAccurateEnough(const AmmoType *ammo, const AIBrain *observer) const {
  float e = 0.0f;
  EntityAI *entity = GetEntity();
  if (entity && observer && GWorld) {
    AIBrain *unit = const_cast<AIBrain *>(observer);
    const int32_t seen = GWorld->GetLastVisibleTime(unit, entity);
    if (seen <= TimeMinMs) return false;
    if (GWorld->GetVisibility(unit, entity) <= 0.0f) {
      const float s = std::max(1.0f, float(int64_t(GameTime()) - int64_t(seen)) / 1000.0f);
      const Object *vehicle = observer->GetVehicle();
      const float distance = vehicle ? (vehicle->GetPosition() - entity->GetPosition()).Size() : 0.0f;
      e = distance * s * 0.005f;
    }
  }
  const float radius = ShapeRadius(type.GetRef());
  const float half = radius >= 0 ? radius * 0.5f : 0.5f;
  const float reach = half + 2.0f * (ammo ? ammo->indirectHitRange : 0.0f);
  return reach > std::max(GetPositionError(), e);
}

Vector3P TargetNormal::GetSpeed(const AIBrain *observer) const {
  EntityAI *entity = GetEntity();
  const int32_t now = GameTime();
  if (entity && (!observer || (GWorld && GWorld->GetVisibility(const_cast<AIBrain *>(observer), entity) > 0)) &&
      AgeMs(now, lastSeen) < 1000 && entity->ShapeSize() > PositionErrorAt(now))
    return entity->GetSpeed();
  return speed;
}

Vector3P TargetNormal::Predict(const AIBrain *observer, const WeaponType *weapon, bool secondForm, float cap,
                               float &time, bool &exact) const {
  const int32_t now = GameTime();
  EntityAI *entity = GetEntity();
  if (entity) {
    const bool hidden = observer && observer->IsAlive() && GWorld &&
                        GWorld->GetVisibility(const_cast<AIBrain *>(observer), entity) <= 0.0f;
    if (!hidden && AgeMs(now, lastSeen) < 1000 && entity->ShapeSize() > PositionErrorAt(now)) {
      exact = true;
      time = 0.0f;
      Vector3P aim;
      if (secondForm)
        entity->AimingPosition2(aim);
      else
        entity->AimingPosition(aim, weapon);
      return aim;
    }
  }
  exact = false;
  const float t = std::min(float(AgeMs(now, posAccuracyTime)) / 1000.0f, cap);
  time = t;
  return position + speed * t;
}

[[gnu::noinline]] Vector3P TargetNormal::OnGround(Vector3P predicted, float time) const {
  if (!GLandscape) return predicted;
  // The travelled distance |speed| x time only matters for a small error.
  if (!(posAccuracy > 0.1f) && !(posAccuracy + speed.Size() * time > 0.1f)) return predicted;
  const float g = GLandscape->SurfaceYAboveWater(position.X(), position.Z());
  const float y0 = position.Y() - g;
  const EntityAIType *known = type.GetRef();
  const bool air = known && known->IsAirType();
  if (y0 < 5.0f || !air) {
    Vector3P result = predicted;
    result[1] = GLandscape->SurfaceYAboveWater(predicted.X(), predicted.Z()) + y0;
    return result;
  }
  return predicted;
}

[[gnu::flatten]] Vector3P TargetNormal::GetEstimatedPosition(const AIBrain *observer) const {
  float time;
  bool exact;
  const Vector3P p = Predict(observer, nullptr, false, 10.0f, time, exact);
  return exact ? p : p + posErrorDirection * posAccuracy;
}

[[gnu::noinline, gnu::flatten]] Vector3P TargetNormal::AimPositionAt(const AIBrain *observer,
                                                                    const WeaponType *weapon, bool secondForm,
                                                                    bool *exact, float cap) const {
  float time;
  bool isExact;
  const Vector3P p = Predict(observer, weapon, secondForm, cap, time, isExact);
  if (exact) *exact = isExact;
  if (isExact) return p;
  return OnGround(p + posErrorDirection * posAccuracy, time);
}

int TargetNormal::GetState(const AIBrain *observer) const {
  if (destroyed || vanished) return TargetDestroyed;
  const AICenter *center = ObserverCenter(observer);
  if (!center || !center->IsEnemy(side)) return TargetAlive;
  const EntityAI *entity = GetEntity();
  if (!entity) return TargetEnemyEmpty;
  const EntityAIFull *full = dynamic_cast<const EntityAIFull *>(entity);
  const bool able = !entity->IsDead() && !entity->IsUpsideDown();
  if (!able && full) {
    const AIBrain *gunner = full->GunnerBrain(), *commander = full->CommanderUnit();
    return (gunner && gunner->IsAnyPlayer()) || (commander && commander->IsAnyPlayer()) ? TargetEnemy
                                                                                        : TargetEnemyEmpty;
  }
  if (!full || !full->IsCombatUnit()) return TargetEnemyCombat;
  TurretContext context;
  if (full->FindPrimaryTurret(context) && full->CanFireFrom(context)) return TargetEnemyCombat;
  return TargetEnemy;
}

// ---- saved state ----

LSError Target::Serialize(ParamArchive &ar) {
  PAR_CHECK(ar.SerializeRef("idExact", idExact, 1));
  // A saved game may name an object that is no AI entity: no record of it.
  if (ar.IsLoading() && idExact.GetLink() && !CastToEntityAI(idExact.GetLink())) idExact = SoftLink<Object>();
  return LSOK;
}

LSError TargetNormal::Serialize(ParamArchive &ar) {
  PAR_CHECK(Target::Serialize(ar));
  const bool firstLoad = ar.IsLoading() && ar.GetPass() == 1;
  if (firstLoad) {
    // The entity link was just loaded (or is loaded in a later pass): kept
    // over the reset.
    SoftLink<Object> entity = idExact;
    Reset();
    idExact = entity;
  }
  PAR_CHECK(ar.SerializeRef("idSensor", idSensor, 1));
  PAR_CHECK(ar.SerializeRef("idKiller", idKiller, 1));
  // The seen bits as the list of their indices; a saved game may list any
  // number, so an index outside 0..MaxSeenIndex fails the transfer.
  if (ar.IsSaving()) {
    if (idSeen.Size() > 0) {
      AutoArray<int32_t> indices;
      for (int i = 0; i < idSeen.Size() * 32; ++i)
        if (IsSeenBy(i)) indices.Add(i);
      PAR_CHECK(ar.SerializeArray("idSeen", indices, 1));
    }
  } else if (ar.GetPass() == 1) {
    idSeen.Clear();
    if (ar.HasMember("idSeen")) {
      AutoArray<int32_t> indices;
      PAR_CHECK(ar.SerializeArray("idSeen", indices, 1));
      for (int i = 0; i < indices.Size(); ++i) {
        if (indices[i] < 0 || indices[i] > MaxSeenIndex) {
          idSeen.Clear();
          ar.OnError(LSStructure, "idSeen");
          return LSStructure;
        }
        SetSeenBy(indices[i]);
      }
    }
  }
  if (ar.IsLoading())
    if (const AIBrain *sensor = idSensor.GetLink()) SetSeenBy(sensor->GetUnitNumber());
  PAR_CHECK(::Serialize(ar, "position", position, 1));
  if (firstLoad) {
    _snappedPosition = VZero;
  }
  PAR_CHECK(::Serialize(ar, "dir", dir, 1, VForward));
  PAR_CHECK(::Serialize(ar, "posErrorDirection", posErrorDirection, 1, VZero));
  PAR_CHECK(::Serialize(ar, "speed", speed, 1, VZero));
  PAR_CHECK(ar.SerializeEnum("side", side, 1, SideNames, int32_t(TSideUnknown)));
  PAR_CHECK(ar.Serialize("sideChecked", sideChecked, 1, true));
  RString typeName = type ? type->GetName() : RString();
  PAR_CHECK(ar.Serialize("type", typeName, 1, RString()));
  if (firstLoad) {
    type = nullptr;
    if (typeName.GetLength() > 0) {
      Ref<EntityType> found = VehicleTypes().New(typeName.Data());
      type = dynamic_cast<const EntityAIType *>(found.GetRef());
    }
  }
  PAR_CHECK(ar.Serialize("spotability", spotability, 1, 4.0f));
  PAR_CHECK(ar.SerializeTime("spotabilityTime", spotabilityTime, 1));
  PAR_CHECK(ar.Serialize("accuracy", accuracy, 1, 4.0f));
  PAR_CHECK(ar.Serialize("sideAccuracy", sideAccuracy, 1, 4.0f));
  PAR_CHECK(ar.Serialize("posAccuracy", posAccuracy, 1, 0.0f));
  PAR_CHECK(ar.SerializeTime("posAccuracyTime", posAccuracyTime, 1, Time(TimeMinMs)));
  PAR_CHECK(ar.SerializeTime("delay", delay, 1, Time(0)));
  PAR_CHECK(ar.SerializeTime("delaySensor", delaySensor, 1, Time(0)));
  PAR_CHECK(ar.SerializeTime("delayVehicle", delayVehicle, 1, Time(0)));
  PAR_CHECK(ar.SerializeTime("lastSeen", lastSeen, 1, Time(TimeMinMs)));
  PAR_CHECK(ar.Serialize("isKnown", isKnown, 1, false));
  PAR_CHECK(ar.Serialize("vanished", vanished, 1, false));
  PAR_CHECK(ar.Serialize("destroyed", destroyed, 1, false));
  PAR_CHECK(ar.Serialize("reactedToDestruction", reactedToDestruction, 1, false));
  PAR_CHECK(ar.Serialize("hasDisclosedUs", hasDisclosedUs, 1, false));
  PAR_CHECK(ar.SerializeTime("timeReported", timeReported, 1, Time(TimeMinMs)));
  PAR_CHECK(::Serialize(ar, "posReported", posReported, 1, VZero));
  PAR_CHECK(ar.Serialize("damagePerMinute", damagePerMinute, 1, 0.0f));
  PAR_CHECK(ar.Serialize("subjectiveCost", subjectiveCost, 1, 0.0f));
  PAR_CHECK(ar.SerializeTime("timeSuppressed", timeSuppressed, 1, Time(TimeMinMs)));
  PAR_CHECK(ar.Serialize("suppressed", suppressed, 1, 0.0f));
  PAR_CHECK(::Serialize(ar, "aggrPosition", aggrPosition, 1, VZero));
  PAR_CHECK(ar.Serialize("aggrGroupCost", aggrGroupCost, 1, 0.0f));
  PAR_CHECK(ar.Serialize("aggrIsReported", aggrIsReported, 1, false));
  PAR_CHECK(ar.Serialize("aggrPresent", aggrPresent, 1, false));
  if (firstLoad) UpdateSnappedPosition();
  return LSOK;
}

// ---- the group's record ----

TargetInGroup::TargetInGroup(AIGroup *group, EntityAI *entity) : TargetNormal(entity), _groupOwner(group) {}

const SideInfo *TargetInGroup::GetSideInfo() const {
  const AIGroup *group = GetGroupOwner();
  return group ? group->GetCenter() : nullptr;
}

LSError TargetInGroup::Serialize(ParamArchive &ar) {
  if (ar.IsSaving()) {
    RString kind("group");
    PAR_CHECK(ar.Serialize("targetType", kind, 1));
  }
  PAR_CHECK(TargetNormal::Serialize(ar));
  PAR_CHECK(ar.SerializeRef("group", _groupOwner, 1));
  return LSOK;
}

namespace {
// The record's place in the group's list, counted over its sublists; -1
// when the list does not hold it.
int GroupListIndex(const AIGroup *group, const Target *target) {
  return group ? group->GetTargetList().IndexOf(target) : -1;
}
} // namespace

LSError TargetInGroup::SerializeRef(ParamArchive &ar) {
  RString kind("group");
  PAR_CHECK(ar.Serialize("targetType", kind, 1, RString("group")));
  AIGroup *group = GetGroupOwner();
  const AICenter *center = group ? group->GetCenter() : nullptr;
  int32_t groupSide = center ? center->GetSide() : TSideUnknown;
  int32_t idGroup = group ? group->ID() : -1;
  int32_t index = GroupListIndex(group, this);
  PAR_CHECK(ar.Serialize("side", groupSide, 1));
  PAR_CHECK(ar.Serialize("idGroup", idGroup, 1));
  PAR_CHECK(ar.Serialize("index", index, 1));
  return LSOK;
}

// ---- the minimal record ----

TargetMinimal::TargetMinimal(EntityAI *entity) : Target(entity) {}

TargetMinimal *TargetMinimal::ForEntity(EntityAI *entity) {
  if (!entity) return nullptr;
  auto &records = MinimalRecords();
  // Records of entities that are gone are dropped on the way.
  for (auto it = records.begin(); it != records.end();) {
    if (!it->second->GetEntity()) {
      it = records.erase(it);
    } else {
      ++it;
    }
  }
  Ref<TargetMinimal> &record = records[entity];
  if (!record) record = new TargetMinimal(entity);
  return record.GetRef();
}

void TargetMinimal::ForgetAll() { MinimalRecords().clear(); }

const EntityAIType *TargetMinimal::GetType() const {
  const EntityAI *entity = GetEntity();
  return entity ? entity->GetAIType() : nullptr;
}

Vector3P TargetMinimal::GetSpeed(const AIBrain *observer) const {
  const EntityAI *entity = GetEntity();
  return entity ? entity->GetSpeed() : VZero;
}

bool TargetMinimal::IsDestroyed() const {
  const EntityAI *entity = GetEntity();
  return entity && entity->IsDestroyedAI();
}

int TargetMinimal::GetSide() const {
  const EntityAI *entity = GetEntity();
  return entity ? entity->GetTargetSide() : TSideUnknown;
}

Time TargetMinimal::GetLastSeen() const { return Now(); }

Vector3P TargetMinimal::GetPosition() const {
  const EntityAI *entity = GetEntity();
  return entity ? entity->GetPosition() : VZero;
}

Vector3P TargetMinimal::GetDirection() const {
  const EntityAI *entity = GetEntity();
  return entity ? entity->GetTransform().Direction() : VForward;
}

bool TargetMinimal::IsKindOf(const EntityType *kind) const {
  const EntityAIType *own = GetType();
  return own && kind && own->IsKindOf(kind);
}

float TargetMinimal::GetSize() const {
  const EntityAI *entity = GetEntity();
  return entity ? entity->ShapeSize() : 0.0f;
}

Vector3P TargetMinimal::GetEstimatedPosition(const AIBrain *observer) const {
  Vector3P aim = VZero;
  if (const EntityAI *entity = GetEntity()) entity->AimingPosition(aim, nullptr);
  return aim;
}

Vector3P TargetMinimal::GetAimPosition(const AIBrain *observer, const WeaponType *weapon, bool secondForm,
                                       bool *exact) const {
  if (exact) *exact = true;
  Vector3P aim = VZero;
  if (const EntityAI *entity = GetEntity()) {
    if (secondForm)
      entity->AimingPosition2(aim);
    else
      entity->AimingPosition(aim, weapon);
  }
  return aim;
}

int TargetMinimal::GetState(const AIBrain *observer) const { return IsDestroyed() ? TargetDestroyed : TargetAlive; }

LSError TargetMinimal::SerializeRef(ParamArchive &ar) {
  RString kind("minimal");
  PAR_CHECK(ar.Serialize("targetType", kind, 1, RString("group")));
  const EntityAI *entity = GetEntity();
  int32_t id = entity ? entity->GetObjectIdRaw().GetVehId() : -1;
  PAR_CHECK(ar.Serialize("id", id, 0, -1));
  return LSOK;
}

// ---- the ghost ----

Vector3P TargetGhost::GetDirection() const {
  LogReportLine("Ghost targets cannot be queried for orientation");
  return VForward;
}

LSError TargetGhost::SerializeRef(ParamArchive &ar) {
  RString kind("ghost");
  PAR_CHECK(ar.Serialize("targetType", kind, 1, RString("group")));
  return LSOK;
}

// ---- references ----

LSError Target::ReadRef(ParamArchive &ar, Target *&target) {
  target = nullptr;
  RString kind;
  if (const LSError e = ReadAsFirstPass(ar, [&] { return ar.Serialize("targetType", kind, 1, RString("group")); });
      e != LSOK)
    return e;
  if (kind == "minimal") {
    int32_t id = -1;
    if (const LSError e = ReadAsFirstPass(ar, [&] { return ar.Serialize("id", id, 0, -1); }); e != LSOK) return e;
    if (id < 0 || !GWorld) return LSOK;
    SoftLink<Object> found = GWorld->FindObject(ObjectId::Vehicle(id));
    target = TargetMinimal::ForEntity(CastToEntityAI(found.GetLink()));
    return LSOK;
  }
  if (kind != "group") return LSOK;
  int32_t idGroup = -2, groupSide = TSideUnknown, index = -1;
  const LSError read = ReadAsFirstPass(ar, [&] {
    LSError e = ar.Serialize("idGroup", idGroup, 1, -2);
    if (e == LSOK) e = ar.Serialize("side", groupSide, 1, int32_t(TSideUnknown));
    if (e == LSOK) e = ar.Serialize("index", index, 1, -1);
    return e;
  });
  if (read != LSOK) return read;
  if (!GWorld) return LSOK;
  const AICenter *center = GWorld->GetCenter(groupSide);
  const AIGroup *group = center ? center->GetGroup(idGroup) : nullptr;
  if (!group) return LSOK;
  // The index comes from a saved game: one outside the list names nothing.
  const TargetListInGroup &list = group->GetTargetList();
  if (index < 0 || index >= list.Count()) return LSOK;
  target = list.Get(index);
  return LSOK;
}

Target *Target::LoadRef(ParamArchive &ar) {
  Target *target = nullptr;
  return ReadRef(ar, target) == LSOK ? target : nullptr;
}

Target *Target::CreateObject(ParamArchive &ar) {
  RString kind;
  if (ar.Serialize("targetType", kind, 1, RString("group")) != LSOK) return nullptr;
  if (kind == "group") return new TargetInGroup();
  LogErrorLine("Unknown target type");
  return nullptr;
}
