// The aggregated targets of a target list: the online clustering of enemy
// records, the periodic reports and regroupings, and their saved state.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "El/Math/random.hpp"
#include "El/Math/scalarHelpers.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "lib/World/worldConfigTables.hpp"

namespace {
// The squared distance that stands for "no other cluster".
constexpr float NoCluster2 = 1e10f;
// Below this weight a cluster's centre is not derived from its remaining
// records.
constexpr float MinRemainingWeight = 0.001f;
// The report period and the regrouping period with its random part (ms).
constexpr int32_t ReportPeriodMs = 1000;
constexpr int32_t RegroupPeriodMs = 7000;
constexpr float RegroupSpreadMs = 1000.0f;

// A time ms after now, clamped to the range of a time.
Time After(int32_t now, int64_t ms) { return Time::Clamped(int64_t(now) + ms); }

// The x and z of the weighted mean of two centres.
Vector3P MergedCentreXZ(const Vector3P &a, float wa, const Vector3P &b, float wb) {
  const float sum = std::max(wa + wb, AggregatedTargets::MinWeight);
  return Vector3P((a.X() * wa + b.X() * wb) / sum, 0.0f, (a.Z() * wa + b.Z() * wb) / sum);
}

float HorizontalDistance(const Vector3P &a, const Vector3P &b) { return a.DistanceXZ(b); }

// Each component divided by the sum.
Vector3P Divided(const Vector3P &v, float sum) { return Vector3P(v.X() / sum, v.Y() / sum, v.Z() / sum); }
} // namespace

// ---- placing records ----

float AggregatedTargets::BattleRadius(const TargetNormal *record) {
  const EntityAIType *type = record ? record->type.GetRef() : nullptr;
  return GWorld ? GWorld->GetMarkedTargetBattleRadius(type) : 1.0f;
}

Vector3P AggregatedTargets::WeightedCentre(const Vector3P &position, float w, const Vector3P &centre, float weight) {
  const float sum = weight + w;
  // A weight of 0 into an empty cluster would make the centre 0 / 0.
  if (!(sum > MinWeight)) return position;
  return Divided(position * w + centre * weight, sum);
}

int AggregatedTargets::FindCluster(const TargetNormal *record) const {
  if (!record) return -1;
  for (int k = 0; k < ClusterCount; ++k)
    if (_targetGroup[k].records.Find(record) >= 0) return k;
  return -1;
}

void AggregatedTargets::Add(int k, TargetNormal *record) {
  if (k < 0 || k >= ClusterCount || !record) return;
  Cluster &cluster = _targetGroup[k];
  const float w = record->aggrGroupCost;
  const Vector3P old = cluster.centre;
  cluster.centre = WeightedCentre(record->position, w, cluster.centre, cluster.Weight());
  cluster.radius += HorizontalDistance(cluster.centre, old);
  record->aggrPresent = true;
  cluster.records.Add(record);
  if (record->aggrIsReported) cluster.reportedCost += w;
  else cluster.unreportedCost += w;
  record->aggrPosition = record->position;
  record->posReported = record->aggrPosition;
}

void AggregatedTargets::RemoveAt(int k, int index) {
  if (k < 0 || k >= ClusterCount) return;
  Cluster &cluster = _targetGroup[k];
  if (index < 0 || index >= cluster.records.Size()) return;
  // The cluster may hold the last reference.
  Ref<TargetNormal> record = cluster.records[index];
  const float weight = cluster.Weight();
  const float w = record->aggrGroupCost;
  if (record->aggrIsReported) cluster.reportedCost -= w;
  else cluster.unreportedCost -= w;
  record->aggrPresent = false;
  cluster.records.Delete(index);
  const float remaining = cluster.Weight();
  if (remaining > MinRemainingWeight) {
    cluster.centre = Divided(cluster.centre * weight - record->aggrPosition * w, remaining);
  } else {
    cluster.centre = Vector3P(0, 0, 0);
    int empty = 0;
    for (const Cluster &c : _targetGroup) empty += c.IsEmpty() ? 1 : 0;
    if (empty > 1) _regroup = true;
  }
}

void AggregatedTargets::UpdateCost(TargetNormal *record, float cost) {
  if (!record) return;
  const int k = FindCluster(record);
  if (k < 0) {
    record->aggrGroupCost = cost;
    Insert(record);
    return;
  }
  Cluster &cluster = _targetGroup[k];
  const float weight = cluster.Weight();
  const float w0 = record->aggrGroupCost, w1 = cost;
  const float sum = w1 + weight - w0;
  const Vector3P old = cluster.centre;
  // The same guard as a new record's: a sum of 0 leaves the record's
  // position as the centre.
  cluster.centre =
      sum > MinWeight ? Divided(record->position * w1 + cluster.centre * weight - record->aggrPosition * w0, sum)
                      : record->position;
  cluster.radius += HorizontalDistance(cluster.centre, old);
  record->aggrPosition = record->position;
  record->posReported = record->aggrPosition;
  if (record->aggrIsReported) {
    cluster.reportedCost -= w0;
    record->aggrIsReported = false;
  } else {
    cluster.unreportedCost -= w0;
  }
  record->aggrGroupCost = w1;
  cluster.unreportedCost += w1;
}

void AggregatedTargets::Insert(TargetNormal *record) {
  if (!record) return;
  Ref<TargetNormal> keep(record);
  record->aggrIsReported = false;
  record->aggrPosition = record->position;
  const float w = record->aggrGroupCost;
  const Vector3P &position = record->position;

  // 1. The nearest cluster; an empty one stands at the battle radius.
  const float battle = BattleRadius(record);
  int k = 0;
  float best = 0.0f;
  for (int i = 0; i < ClusterCount; ++i) {
    const Cluster &cluster = _targetGroup[i];
    const float d2 = cluster.IsEmpty() ? battle * battle : position.DistanceXZ2(cluster.centre);
    if (i == 0 || d2 < best) {
      best = d2;
      k = i;
    }
  }
  Cluster &target = _targetGroup[k];
  Vector3P c = WeightedCentre(position, w, target.centre, target.Weight());

  // 2. Records of that cluster nearer another cluster than the new centre
  // move there.
  for (int i = 0; i < target.records.Size();) {
    TargetNormal *r = target.records[i].GetRef();
    float f = NoCluster2;
    int other = -1;
    for (int j = 0; j < ClusterCount; ++j) {
      if (j == k || _targetGroup[j].IsEmpty()) continue;
      const float d2 = r->aggrPosition.DistanceXZ2(_targetGroup[j].centre);
      if (other < 0 || d2 < f) {
        f = d2;
        other = j;
      }
    }
    if (other >= 0 && 1.1f * f < r->aggrPosition.DistanceXZ2(c)) {
      Ref<TargetNormal> moved(r);
      Add(other, moved);
      RemoveAt(k, i);
      moved->aggrPresent = true;
      c = WeightedCentre(position, w, target.centre, target.Weight());
    } else {
      ++i;
    }
  }

  // 3. How far the cluster would reach from the new centre.
  float o2 = c.DistanceXZ2(position);
  for (int i = 0; i < target.records.Size(); ++i) o2 = std::min(o2, c.DistanceXZ2(target.records[i]->aggrPosition));
  const float o = std::sqrt(o2);

  // 4. A record that widens the cluster may take a cluster of its own
  // instead: the closest pair of clusters is merged when it makes a
  // smaller cluster than this one would become.
  if (o > target.radius) {
    int pairP = -1, pairQ = -1;
    float pairRadius = 0.0f;
    for (int p = 0; p < ClusterCount - 1; ++p) {
      const Cluster &cp = _targetGroup[p];
      if (cp.IsEmpty()) continue;
      for (int q = p + 1; q < ClusterCount; ++q) {
        const Cluster &cq = _targetGroup[q];
        if (cq.IsEmpty()) continue;
        const Vector3P m = MergedCentreXZ(cp.centre, cp.Weight(), cq.centre, cq.Weight());
        const float radius = std::max(HorizontalDistance(m, cp.centre) + cp.radius,
                                      HorizontalDistance(m, cq.centre) + cq.radius);
        if (radius < o && (pairP < 0 || radius < pairRadius)) {
          pairP = p;
          pairQ = q;
          pairRadius = radius;
        }
      }
    }
    if (pairP >= 0) {
      const int emptied =
          _targetGroup[pairP].records.Size() < _targetGroup[pairQ].records.Size() ? pairP : pairQ;
      Cluster &e = _targetGroup[emptied];
      RefArray<TargetNormal> moved;
      for (int i = 0; i < e.records.Size(); ++i) {
        e.records[i]->aggrPresent = false;
        moved.Add(e.records[i]);
      }
      e.records.Clear();
      e.records.Add(record);
      e.reportedCost = 0.0f;
      e.unreportedCost = w;
      e.centre = position;
      e.radius = 0.0f;
      record->aggrPresent = true;
      Redistribute(moved);
      return;
    }
  }

  // 5. Otherwise the record joins the cluster.
  record->aggrPresent = true;
  target.records.Add(record);
  target.centre = c;
  target.radius = o;
  target.unreportedCost += w;
}

void AggregatedTargets::Redistribute(const RefArray<TargetNormal> &records) {
  for (int i = 0; i < records.Size(); ++i) {
    TargetNormal *record = records[i].GetRef();
    if (!record) continue;
    int k = 0;
    float best = 0.0f;
    bool found = false;
    for (int j = 0; j < ClusterCount; ++j) {
      if (_targetGroup[j].IsEmpty()) continue;
      const float d2 = record->aggrPosition.DistanceXZ2(_targetGroup[j].centre);
      if (!found || d2 < best) {
        best = d2;
        k = j;
        found = true;
      }
    }
    Add(k, record);
  }
}

void AggregatedTargets::PutAlone(int k, TargetNormal *record) {
  Cluster &cluster = _targetGroup[k];
  cluster.records.Add(record);
  record->aggrPresent = true;
  cluster.reportedCost = record->aggrIsReported ? record->aggrGroupCost : 0.0f;
  cluster.unreportedCost = record->aggrIsReported ? 0.0f : record->aggrGroupCost;
  cluster.centre = record->position;
  cluster.radius = 0.0f;
}

void AggregatedTargets::Split() {
  _regroup = false;
  int fullest = 0;
  for (int k = 1; k < ClusterCount; ++k)
    if (_targetGroup[k].records.Size() > _targetGroup[fullest].records.Size()) fullest = k;
  Cluster &cluster = _targetGroup[fullest];
  if (cluster.records.Size() < 2) return;
  int ia = 0, ib = 1;
  float d2 = -1.0f;
  for (int i = 0; i < cluster.records.Size(); ++i) {
    for (int j = i + 1; j < cluster.records.Size(); ++j) {
      const float dd = cluster.records[i]->aggrPosition.DistanceXZ2(cluster.records[j]->aggrPosition);
      if (dd > d2) {
        d2 = dd;
        ia = i;
        ib = j;
      }
    }
  }
  Ref<TargetNormal> a = cluster.records[ia], b = cluster.records[ib];
  const float beta = std::min(BattleRadius(a), BattleRadius(b));
  if (d2 <= beta * beta) return;

  RefArray<TargetNormal> rest;
  for (int i = 0; i < cluster.records.Size(); ++i) {
    cluster.records[i]->aggrPresent = false;
    if (i != ia && i != ib) rest.Add(cluster.records[i]);
  }
  cluster.records.Clear();
  PutAlone(fullest, b);
  int empty = 0;
  while (empty < ClusterCount && !_targetGroup[empty].IsEmpty()) ++empty;
  // With no cluster empty, a joins the records of cluster 0.
  PutAlone(empty < ClusterCount ? empty : 0, a);
  Redistribute(rest);
  Recompute();
}

void AggregatedTargets::Recompute() {
  for (Cluster &cluster : _targetGroup) {
    cluster.reportedCost = cluster.unreportedCost = 0.0f;
    if (cluster.IsEmpty()) continue;
    Vector3P sum(0, 0, 0);
    for (int i = 0; i < cluster.records.Size(); ++i) {
      const TargetNormal *record = cluster.records[i].GetRef();
      if (record->aggrIsReported) cluster.reportedCost += record->aggrGroupCost;
      else cluster.unreportedCost += record->aggrGroupCost;
      sum += record->aggrPosition * record->aggrGroupCost;
    }
    cluster.centre = Divided(sum, std::max(cluster.Weight(), MinWeight));
    cluster.radius = 0.0f;
    for (int i = 0; i < cluster.records.Size(); ++i)
      cluster.radius = std::max(cluster.radius, HorizontalDistance(cluster.centre, cluster.records[i]->aggrPosition));
  }
}

void AggregatedTargets::MarkAllReported() {
  for (Cluster &cluster : _targetGroup) {
    cluster.reportedCost += cluster.unreportedCost;
    cluster.unreportedCost = 0.0f;
    for (int i = 0; i < cluster.records.Size(); ++i) cluster.records[i]->aggrIsReported = true;
  }
}

bool AggregatedTargets::AnyUnreported() const {
  for (const Cluster &cluster : _targetGroup)
    if (cluster.unreportedCost > 0.0f) return true;
  return false;
}

void AggregatedTargets::RemoveNonEnemies(AIGroup *group) {
  const AICenter *centre = group ? group->GetCenter() : nullptr;
  if (!centre) return;
  for (int k = 0; k < ClusterCount; ++k) {
    Cluster &cluster = _targetGroup[k];
    for (int i = 0; i < cluster.records.Size();) {
      const TargetNormal *record = cluster.records[i].GetRef();
      if (centre->IsFriendly(record->side) || !record->GetEntity()) RemoveAt(k, i);
      else ++i;
    }
  }
}

void AggregatedTargets::Clear(int k) {
  if (k < 0 || k >= ClusterCount) return;
  Cluster &cluster = _targetGroup[k];
  for (int i = 0; i < cluster.records.Size(); ++i) cluster.records[i]->aggrPresent = false;
  cluster = Cluster();
}

void AggregatedTargets::ClearAll() {
  for (int k = 0; k < ClusterCount; ++k) Clear(k);
}

// ---- the group's step ----

void AggregatedTargets::Tick(AIGroup *group) {
  if (!group) return;
  if (group->CountUnits() > 1) {
    _finished = false;
    const int32_t now = Glob().time;
    if (now >= _reportTime.Ms()) {
      _reportTime = After(now, ReportPeriodMs);
      Report(group);
    }
    if (now >= _globalUpdateTime.Ms()) {
      _globalUpdateTime = After(now, RegroupPeriodMs + RoundToInt(RegroupSpreadMs * GRandGen.NextFloat()));
      GlobalUpdate(group);
    }
  } else if (!_finished) {
    _finished = true;
    ClearAll();
  }
}

void AggregatedTargets::GlobalUpdate(AIGroup *group) {
  if (!group) return;
  group->RefreshReferenceData();
  RemoveNonEnemies(group);
  if (_regroup) {
    _regroup = false;
    Split();
  }
  Recompute();
}

void AggregatedTargets::Report(AIGroup *group) {
  if (!group || !AnyUnreported() || group->CountUnits() <= 1) return;
  const ReportTargetsSettings &settings = GReportTargetsSettings();
  const AICenter *centre = group->GetCenter();
  struct Candidate {
    Ref<TargetNormal> record;
    AIBrain *reporter;
  };
  std::vector<Candidate> candidates;
  for (int k = 0; k < ClusterCount; ++k) {
    Cluster &cluster = _targetGroup[k];
    // 1. The records not reported yet, with the units that saw them.
    candidates.clear();
    for (int i = 0; i < cluster.records.Size();) {
      TargetNormal *record = cluster.records[i].GetRef();
      if (record->aggrIsReported) {
        ++i;
        continue;
      }
      const EntityAI *entity = record->GetEntity();
      if ((centre && centre->IsFriendly(record->side)) || !entity) {
        RemoveAt(k, i);
        continue;
      }
      if (entity->GetShape()) candidates.push_back(Candidate{record, record->idSensor.GetLink()});
      ++i;
    }

    // 2. The factor of this step; the defaults stand in for an empty
    // table, which has no last index to clamp to.
    const int count = settings.changeFactors.Size();
    const float *factors = count > 0 ? settings.changeFactors.Data() : ReportTargetsSettings::DefaultFactors;
    const int last = (count > 0 ? count : ReportTargetsSettings::DefaultFactorCount) - 1;
    const float factor = factors[std::clamp(_reportStep, 0, last)];
    if (_reportStep < INT32_MAX) ++_reportStep;

    // 3. Not grown enough, or nothing to say.
    const float weight = cluster.Weight();
    if (weight / std::max(cluster.reportedCost, settings.emptyGroupCost) < factor || candidates.empty()) continue;

    // 4. Every candidate needs a reporter.
    AIBrain *fallback = nullptr;
    for (const Candidate &candidate : candidates)
      if (candidate.reporter) fallback = candidate.reporter;
    if (!fallback) {
      // Every slot is searched: a unit behind an empty slot reports too.
      for (int slot = 0; slot < group->NUnits() && !fallback; ++slot)
        if (AIBrain *unit = group->GetUnit(slot); unit && unit->IsNotDead()) fallback = unit;
    }
    if (!fallback) continue;
    for (Candidate &candidate : candidates)
      if (!candidate.reporter) candidate.reporter = fallback;

    // 5. One report per reporter, in unit-id order, while the weight
    // still grew enough over what is reported.
    _reportStep = 0;
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate &a, const Candidate &b) {
      return a.reporter->GetUnitNumber() < b.reporter->GetUnitNumber();
    });
    std::vector<Ref<TargetNormal>> run;
    for (size_t i = 0; i < candidates.size();) {
      AIBrain *reporter = candidates[i].reporter;
      run.clear();
      for (; i < candidates.size() && candidates[i].reporter == reporter; ++i) {
        TargetNormal *record = candidates[i].record.GetRef();
        if (!record->aggrIsReported) {
          record->aggrIsReported = true;
          cluster.unreportedCost -= record->aggrGroupCost;
          cluster.reportedCost += record->aggrGroupCost;
        }
        run.push_back(candidates[i].record);
      }
      group->ReportAggregatedTargets(reporter, run);
      if (weight / std::max(cluster.reportedCost, MinWeight) < factor) break;
    }
  }
}

// ---- saved state ----

namespace {
constexpr const char *TargetGroupKey = "TargetGroup";
constexpr const char *AggrGroupKey = "AggrGroup";
} // namespace

LSError AggregatedTargets::Serialize(ParamArchive &ar, const TargetList &list) {
  if (ar.IsSaving()) {
    ParamArchive arGroup;
    if (!ar.OpenSubclass(TargetGroupKey, arGroup)) {
      ar.OnError(ar.NoEntryError(), TargetGroupKey);
      return ar.NoEntryError();
    }
    int32_t items = ClusterCount;
    PAR_CHECK(arGroup.Serialize("items", items, 1));
    char name[32];
    for (int k = 0; k < ClusterCount; ++k) {
      paramarchive::ItemName(name, k);
      ParamArchive arItem;
      if (!arGroup.OpenSubclass(name, arItem, true)) {
        arGroup.OnError(arGroup.NoEntryError(), name);
        return arGroup.NoEntryError();
      }
      // The references of the records; none for an empty cluster.
      AutoArray<LLink<TargetNormal>> links;
      const RefArray<TargetNormal> &records = _targetGroup[k].records;
      for (int i = 0; i < records.Size(); ++i) links.Add(LLink<TargetNormal>(records[i].GetRef()));
      PAR_CHECK(arItem.SerializeRefs(AggrGroupKey, links, 1));
      arGroup.CloseSubclass(arItem);
    }
    ar.CloseSubclass(arGroup);
  } else {
    PAR_CHECK(LoadClusters(ar, list));
  }
  PAR_CHECK(ar.SerializeTime("ReportTime", _reportTime, 1));
  PAR_CHECK(ar.SerializeTime("GlobalUpdateTime", _globalUpdateTime, 1));
  PAR_CHECK(ar.Serialize("Finished", _finished, 1, true));
  return LSOK;
}

LSError AggregatedTargets::LoadClusters(ParamArchive &ar, const TargetList &list) {
  const bool first = ar.GetPass() == 1;
  if (first) {
    ClearAll();
    _reportStep = 0;
    _regroup = false;
  }
  ParamArchive arGroup;
  // A missing class loads as four empty clusters.
  if (!ar.OpenSubclass(TargetGroupKey, arGroup)) return LSOK;
  // The count is read in every pass (plain values are read in the first
  // only): the references of the second pass are bounded by it.
  int32_t items = 0;
  arGroup.SetPass(1);
  LSError read = arGroup.Serialize("items", items, 1);
  arGroup.SetPass(ar.GetPass());
  // Exactly four clusters exist: a saved count beyond them is refused.
  if (read == LSOK && (items < 0 || items > ClusterCount)) {
    arGroup.OnError(arGroup.NoEntryError(), "items");
    read = arGroup.NoEntryError();
  }
  if (read != LSOK) {
    ReportFailedStatement("arGroup.Serialize(\"items\", items, 1)");
    return read;
  }
  if (first) {
    ar.CloseSubclass(arGroup);
    return LSOK;
  }
  char name[32];
  for (int k = 0; k < items; ++k) {
    paramarchive::ItemName(name, k);
    ParamArchive arItem;
    // A missing element is an empty cluster.
    if (!arGroup.OpenSubclass(name, arItem)) continue;
    AutoArray<LLink<TargetNormal>> links;
    PAR_CHECK(arItem.SerializeRefs(AggrGroupKey, links, 1));
    arGroup.CloseSubclass(arItem);
    Cluster &cluster = _targetGroup[k];
    for (int i = 0; i < links.Size(); ++i) {
      TargetNormal *record = links[i].GetLink();
      // A reference that names no record of this list, or one already
      // placed, is dropped: a cluster holds no null and no stranger.
      if (!record || list.IndexOf(record) < 0 || FindCluster(record) >= 0) continue;
      record->aggrPresent = true;
      cluster.records.Add(record);
    }
  }
  ar.CloseSubclass(arGroup);
  return LSOK;
}
