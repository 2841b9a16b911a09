#include "lib/AI/aiTargetList.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "El/Common/perfLog.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"

// ---- the entity index ----

TargetNormal *TargetIndex::Find(const Object *entity) const {
  if (_buckets.empty() || !entity) return nullptr;
  const Bucket &bucket = _buckets[BucketOf(entity, _n)];
  for (int i = 0; i < bucket.Size(); ++i)
    if (bucket[i].Names(entity)) return bucket[i].record.GetRef();
  return nullptr;
}

int TargetIndex::BucketsFor(int count, int n) {
  int d = n + 1;
  while (16 * int64_t(d) - 8 < int64_t(count)) d *= 2;
  return 2 * d - 1;
}

void TargetIndex::DropEmptyLinks() {
  for (Bucket &bucket : _buckets) {
    for (int i = 0; i < bucket.Size();) {
      if (bucket[i].record->HasEmptyEntityLink()) {
        bucket.Delete(i);
        --_count;
      } else {
        ++i;
      }
    }
  }
}

void TargetIndex::Rebuild(int n) {
  std::vector<Bucket> old;
  old.swap(_buckets);
  _n = n;
  _buckets.resize(size_t(n));
  for (Bucket &bucket : old) {
    for (int i = 0; i < bucket.Size(); ++i) {
      // Each record goes by the entity it names now.
      const Object *entity = bucket[i].record->GetObject();
      _buckets[BucketOf(entity, n)].Add(Entry{entity, TrackerRef(entity ? entity->GetTracker() : nullptr), bucket[i].record});
    }
  }
}

void TargetIndex::Insert(TargetNormal *record) {
  const Object *entity = record ? record->GetObject() : nullptr;
  if (!entity) return;
  if (!_buckets.empty()) {
    Bucket &bucket = _buckets[BucketOf(entity, _n)];
    for (int i = 0; i < bucket.Size(); ++i) {
      if (bucket[i].Names(entity)) {
        bucket[i] = Entry{entity, TrackerRef(entity->GetTracker()), record};
        return;
      }
    }
  }
  if (int64_t(_count) + 1 > int64_t(BucketLoad) * _n) {
    // Dead entries go first, so that the table grows only for live ones.
    DropEmptyLinks();
    if (int64_t(_count) + 1 > int64_t(BucketLoad) * _n) Rebuild(BucketsFor(_count + 1, _n));
  }
  if (_buckets.empty()) _buckets.resize(size_t(_n));
  Bucket &bucket = _buckets[BucketOf(entity, _n)];
  // A full bucket doubles its capacity, starting at 1.
  if (bucket.Size() >= bucket.MaxSize()) bucket.Realloc(std::max(1, bucket.MaxSize() * 2));
  bucket.Add(Entry{entity, TrackerRef(entity->GetTracker()), record});
  ++_count;
}

void TargetIndex::Remove(const Object *entity) {
  if (_buckets.empty() || !entity) return;
  Bucket &bucket = _buckets[BucketOf(entity, _n)];
  for (int i = 0; i < bucket.Size(); ++i) {
    if (!bucket[i].Names(entity)) continue;
    bucket.Delete(i);
    if (--_count == 0) Clear();
    return;
  }
}

void TargetIndex::Reserve(int count) {
  if (int64_t(count) <= int64_t(BucketLoad) * _n) return;
  Rebuild(BucketsFor(count, _n));
}

void TargetIndex::Compact() {
  const int m = RoundUpToPowerOf2(RoundToInt(float(_count / BucketLoad) + 1.5f));
  const int n = std::max(m - 1, InitialBuckets);
  if (n < _n) {
    if (_buckets.empty()) _n = n;
    else Rebuild(n);
  }
}

void TargetIndex::Clear() {
  _buckets.clear();
  _buckets.shrink_to_fit();
  _count = 0;
  _n = InitialBuckets;
}

// ---- the list ----

bool TargetList::Locate(int index, int &category, int &at) const {
  if (index < 0) return false;
  for (int c = 0; c < TgtCatCount; ++c) {
    if (index < _list[c].Size()) {
      category = c;
      at = index;
      return true;
    }
    index -= _list[c].Size();
  }
  return false;
}

TargetNormal *TargetList::Get(int index) const {
  int category = 0, at = 0;
  if (!Locate(index, category, at)) {
    FailedCheck(TargetListSource::File, TargetListSource::GetLine, TargetListSource::OutOfRange);
    return nullptr;
  }
  return _list[category][at].GetRef();
}

int TargetList::IndexOf(const Target *record) const {
  int base = 0;
  for (int c = 0; c < TgtCatCount; ++c) {
    for (int i = 0; i < _list[c].Size(); ++i)
      if (_list[c][i].GetRef() == record) return base + i;
    base += _list[c].Size();
  }
  return -1;
}

void TargetList::Add(const SideInfo *sideInfo, TargetNormal *record) {
  if (!record) return;
  if (record->GetObject()) _index.Insert(record);
  record->category = record->GetCategory(sideInfo);
  _list[record->category].Add(record);
}

void TargetList::DeleteFrom(int category, int at) {
  TargetNormal *record = _list[category][at].GetRef();
  if (const Object *entity = record->GetObject()) _index.Remove(entity);
  _list[category].Delete(at);
}

bool TargetList::Delete(TargetNormal *record) {
  if (!record) return false;
  // The sublist may hold the last reference.
  Ref<TargetNormal> keep(record);
  const int category = record->category;
  if (category >= 0 && category < TgtCatCount) {
    const int at = _list[category].Find(record);
    if (at >= 0) {
      DeleteFrom(category, at);
      return true;
    }
  }
  LogErrorLine("%s", TargetListSource::DeleteNotFound);
  for (int c = 0; c < TgtCatCount; ++c) {
    const int at = _list[c].Find(record);
    if (at >= 0) {
      DeleteFrom(c, at);
      return true;
    }
  }
  return false;
}

void TargetList::DeleteAt(int index) {
  int category = 0, at = 0;
  if (!Locate(index, category, at)) {
    FailedCheck(TargetListSource::File, TargetListSource::GetLine, TargetListSource::OutOfRange);
    return;
  }
  DeleteFrom(category, at);
}

void TargetList::Clear() {
  for (RefArray<TargetNormal> &sublist : _list) sublist.Clear();
  _index.Clear();
  _aggrTargets.ClearAll();
  _loadedItems.Clear();
}

void TargetList::Compact() {
  for (RefArray<TargetNormal> &sublist : _list)
    if (sublist.Size() * 2 < sublist.MaxSize() && sublist.MaxSize() > 8) sublist.Realloc(sublist.Size());
  _index.Compact();
}

void TargetList::Recategorize(int category) {
  if (category < 0 || category >= TgtCatCount) return;
  RefArray<TargetNormal> &sublist = _list[category];
  int kept = 0;
  for (int i = 0; i < sublist.Size(); ++i) {
    TargetNormal *record = sublist[i].GetRef();
    const int to = record->category;
    if (to == category || to < 0 || to >= TgtCatCount) {
      // A category outside the sublists stays where it is.
      record->category = category;
      if (kept != i) sublist[kept] = sublist[i];
      ++kept;
    } else {
      _list[to].Add(sublist[i]);
    }
  }
  sublist.Resize(kept);
}

void TargetList::UpdateAggregatedCost(TargetNormal *record, float cost) {
  if (!record) return;
  record->timeReported = Time(Glob().time);
  _aggrTargets.UpdateCost(record, cost);
}

bool TargetList::IsIRVisible(const EntityAIType *observer, const EntityAI *entity) {
  const EntityAIType *type = entity ? entity->GetAIType() : nullptr;
  if (!type || !observer) return false;
  const bool seen = type->GetFlag(EntityAIType::FlagIrTarget) ||
                    (type->GetFlag(EntityAIType::FlagLaserTarget) && !type->GetFlag(EntityAIType::FlagLaserScanner));
  return seen && (observer->GetFlag(EntityAIType::FlagIrScanGround) || entity->IsAirborne());
}

void TargetList::Maintain(AIGroup *group) {
  if (!group) return;
  const int32_t now = Glob().time;
  // What the check needs of each unit, read once for all records: nothing
  // in the check moves a unit or changes its vehicle.
  struct SensingUnit {
    AIBrain *unit;
    Object *vehicle;
    Vector3P position;
    const EntityAIType *sensorType;
  };
  std::vector<SensingUnit> sensing;
  sensing.reserve(size_t(std::max(group->NUnits(), 0)));
  for (int slot = 0; slot < group->NUnits(); ++slot) {
    AIBrain *unit = group->GetUnit(slot);
    if (!unit) continue;
    Object *vehicle = unit->GetVehicle();
    const EntityAI *sensor = vehicle ? CastToEntityAI(vehicle) : nullptr;
    sensing.push_back(SensingUnit{unit, vehicle, vehicle ? vehicle->GetPosition() : Vector3P(0, 0, 0),
                                  sensor ? sensor->GetAIType() : nullptr});
  }
  AutoArray<uint32_t> mask;
  for (int index = 0; index < Count();) {
    TargetNormal *record = Get(index);
    EntityAI *entity = record->GetEntity();
    // The group would be told that a record goes; that does nothing here.
    if (!entity) {
      DeleteAt(index);
      continue;
    }
    const Vector3P entityPosition = entity->GetPosition();
    mask.Resize(0);
    bool anyNear = false, watched = false;
    for (const SensingUnit &sensor : sensing) {
      AIBrain *unit = sensor.unit;
      // A unit in cargo sees only the vehicle it rides in.
      if (unit->IsInCargo() && sensor.vehicle != entity) continue;
      if (!sensor.vehicle) {
        LogErrorLine(TargetListSource::UnitWithoutVehicle, unit->GetDebugName().Data());
        continue;
      }
      const float d2 = sensor.position.Distance2(entityPosition);
      const EntityAIType *sensorType = sensor.sensorType;
      const float e = sensorType && IsIRVisible(sensorType, entity) ? sensorType->GetIRScanRange() : 0.0f;
      const float reach = std::max(e, GViewDistance);
      if (!(reach * reach > d2)) continue;
      anyNear = true;
      const int id = unit->GetUnitNumber();
      if (id >= 0 && id <= TargetNormal::MaxSeenIndex) {
        const int word = id >> 5;
        while (mask.Size() <= word) mask.Add(0u);
        mask[word] |= 1u << (id & 31);
      }
      if (record->IsSeenBy(id) && unit->IsNotDead()) watched = true;
    }
    record->KeepSeenBy(mask);
    if (!anyNear) {
      DeleteAt(index);
      continue;
    }
    if (record->IsKnown()) {
      if (!watched && now < record->delay.Ms()) record->ForgetKnown();
      record->vanished = !entity->IsInLandscape();
      ++index;
    } else if (!entity->IsInLandscape()) {
      DeleteAt(index);
    } else {
      ++index;
    }
  }
}

// ---- saved state ----

LSError TargetList::Serialize(ParamArchive &ar, const char *name, int32_t minVersion) {
  if (ar.GetArVersion() < minVersion) return LSOK;
  if (ar.IsSaving()) {
    RefArray<Target> list;
    for (const RefArray<TargetNormal> &sublist : _list)
      for (int i = 0; i < sublist.Size(); ++i) list.Add(sublist[i].GetRef());
    PAR_CHECK_AS(ar.Serialize(name, list, minVersion), "ar.Serialize(name,list,minVersion)");
  } else {
    PAR_CHECK_AS(Load(ar, name, minVersion), "ar.Serialize(name,_list[TgtCatEnemy],minVersion)");
  }
  PAR_CHECK_AS(_aggrTargets.Serialize(ar, *this), "_aggrTargets.Serialize(ar)");
  if (ar.IsLoading() && ar.GetPass() == 2) {
    // Every record exists and has its links: sublists and index follow.
    _index.Reserve(_list[TgtCatEnemy].Size());
    RefArray<TargetNormal> &loaded = _list[TgtCatEnemy];
    for (int i = 0; i < loaded.Size(); ++i) {
      TargetNormal *record = loaded[i].GetRef();
      record->category = record->GetCategory(record->GetSideInfo());
      if (record->GetObject()) _index.Insert(record);
    }
    Recategorize(TgtCatEnemy);
    _loadedItems.Clear();
  }
  return LSOK;
}

LSError TargetList::Load(ParamArchive &ar, const char *name, int32_t minVersion) {
  const bool first = ar.GetPass() == 1;
  if (first) {
    for (RefArray<TargetNormal> &sublist : _list) sublist.Clear();
    _index.Clear();
    _aggrTargets.ClearAll();
    _loadedItems.Clear();
  }
  ParamArchive arCls;
  if (!ar.OpenSubclass(name, arCls)) return LSOK;
  char item[32];
  if (first) {
    int32_t n = 0;
    PAR_CHECK(arCls.Serialize("items", n, minVersion));
    // The count comes from a saved game: it cannot exceed the classes
    // present, and nothing is reserved beyond them.
    const int entries = arCls.GetEntryCount();
    if (n < 0 || n > entries) {
      arCls.OnError(arCls.NoEntryError(), "items");
      ReportFailedStatement("arCls.Serialize(\"items\", n, minVersion)");
      return arCls.NoEntryError();
    }
    _list[TgtCatEnemy].Reserve(std::min(n, entries), std::min(n, entries));
    for (int i = 0; i < n; ++i) {
      std::snprintf(item, sizeof item, "Item%d", i);
      if (!arCls.HasMember(item)) {
        arCls.OnError(arCls.NoEntryError(), item);
        ReportFailedStatement("ar.Serialize(buffer,value[i],minVersion)");
        return arCls.NoEntryError();
      }
      Ref<Target> record;
      PAR_CHECK_AS(arCls.Serialize(item, record, minVersion), "ar.Serialize(buffer,value[i],minVersion)");
      // A record of an unknown type loads as null (already reported): it
      // is left out, and the load goes on.
      auto *normal = dynamic_cast<TargetNormal *>(record.GetRef());
      if (!normal) continue;
      normal->category = TgtCatEnemy;
      _list[TgtCatEnemy].Add(normal);
      _loadedItems.Add(i);
    }
  } else {
    RefArray<TargetNormal> &loaded = _list[TgtCatEnemy];
    const int known = std::min(loaded.Size(), _loadedItems.Size());
    for (int k = 0; k < known; ++k) {
      std::snprintf(item, sizeof item, "Item%d", _loadedItems[k]);
      Ref<Target> record = loaded[k].GetRef();
      PAR_CHECK_AS(arCls.Serialize(item, record, minVersion), "ar.Serialize(buffer,value[i],minVersion)");
    }
  }
  ar.CloseSubclass(arCls);
  return LSOK;
}

// ---- tracking ----

void TargetList::TrackCategories(AIBrain *unit, EntityAI *entity, const float (&periods)[3], float range,
                                 TargetNormal::TrackContext &context) {
  if (!entity) return;
  if (periods[TgtCatEnemy] >= 0) {
    PROFILE_SCOPE(tgTrE, "ai");
    entity->TrackRecords(_list[TgtCatEnemy], unit, periods[TgtCatEnemy], range, context);
  }
  if (periods[TgtCatEnemyUnknown] >= 0) {
    PROFILE_SCOPE(tgTrU, "ai");
    entity->TrackRecords(_list[TgtCatEnemyUnknown], unit, periods[TgtCatEnemyUnknown], range, context);
  }
  if (periods[TgtCatFriendly] >= 0) {
    PROFILE_SCOPE(tgTrF, "ai");
    entity->TrackRecords(_list[TgtCatFriendly], unit, periods[TgtCatFriendly], range, context);
  }
  PROFILE_SCOPE(tgTrD, "ai");
  for (int category = 0; category < TgtCatCount; ++category)
    if (periods[category] >= 0) Recategorize(category);
}

// ---- the group's list ----

const SideInfo *TargetListInGroup::GetSideInfo(const AIBrain *unit) const {
  const AIGroup *group = unit ? unit->GetGroup() : nullptr;
  return group ? group->GetCenter() : nullptr;
}

TargetInGroup::TrackContext *TargetListInGroup::GetTrackContext(const AIBrain *unit) {
  static TargetInGroup::TrackContext context;
  if (context.inUse) {
    FailedAssertion(TargetListSource::File, TargetListSource::TrackContextLine, TargetListSource::TrackContextInUse);
    return nullptr;
  }
  AIGroup *group = unit ? unit->GetGroup() : nullptr;
  context.group = group;
  context.centre = group ? group->GetCenter() : nullptr;
  return &context;
}

TargetNormal *TargetListInGroup::CreateTarget(AIBrain *unit) { return new TargetInGroup(unit ? unit->GetGroup() : nullptr); }

// ---- the group ----

LSError AIGroup::SerializeTargetList(ParamArchive &ar) {
  PAR_CHECK(_targetList->Serialize(ar, "targetList", 1));
  // Costs, centres and radii of the clusters are not saved: the regrouping
  // recomputes them once the records are back.
  if (ar.IsLoading() && ar.GetPass() == 2) _targetList->GetAggregatedTargets().GlobalUpdate(this);
  return LSOK;
}
