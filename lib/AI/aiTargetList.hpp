#pragma once
// The target list of an AI group: its records in three consecutive
// sublists by category, an index from entity to record, the aggregated
// targets the group reports, the periodic pruning and the saved state.
#include <cstdint>
#include <utility>
#include <vector>

#include "Es/Containers/refArray.hpp"
#include "lib/AI/aiTarget.hpp"

class AIGroup;
class AICenter;
class ParamArchive;
class TargetList;

// The sublists of a target list, by the record's category.
enum TargetCategory : int32_t { TgtCatEnemy = 0, TgtCatEnemyUnknown = 1, TgtCatFriendly = 2, TgtCatCount = 3 };

namespace TargetListSource {
// Source position of the list's checks, as the system reports them (the
// source lines are not known).
constexpr const char *File = "Lib/targetList";
constexpr int GetLine = 0;
constexpr const char *OutOfRange = "Out of range";
constexpr const char *DeleteNotFound = "Target to delete not found by category";
constexpr const char *UnitWithoutVehicle = "Unit %s has no vehicle";
constexpr int TrackContextLine = 0;
constexpr const char *TrackContextInUse = "!context.inUse";
} // namespace TargetListSource

// The aggregated targets of a list: up to four clusters of enemy records,
// each weighted by the group's cost of its records. Records are placed
// online as their costs change; the group's units report a cluster once its
// weight has grown enough since its last report, and the clusters are
// re-formed every few seconds. Distances are horizontal (x and z) except
// where centres are averaged in x, y and z.
class AggregatedTargets {
public:
  static constexpr int ClusterCount = 4;
  // The smallest weight sum a centre is divided by; at or below it the
  // centre is the record's own position.
  static constexpr float MinWeight = 1.1754944e-38f;
  struct Cluster {
    RefArray<TargetNormal> records;
    float reportedCost = 0.0f, unreportedCost = 0.0f;
    Vector3P centre{0, 0, 0};
    float radius = 0.0f;
    // The weight of the cluster.
    float Weight() const { return reportedCost + unreportedCost; }
    bool IsEmpty() const { return records.Size() == 0; }
  };

  int NClusters() const { return ClusterCount; }
  const Cluster &GetCluster(int index) const { return _targetGroup[index]; }
  Cluster &GetCluster(int index) { return _targetGroup[index]; }
  // The cluster that holds the record; -1 for none.
  int FindCluster(const TargetNormal *record) const;

  // Moves a placed record to its new weight, or gives it the weight and
  // inserts it.
  void UpdateCost(TargetNormal *record, float cost);
  // Places the record in the nearest cluster (an empty one when none is
  // within the battle radius of its type), rebalancing that cluster and
  // merging the closest pair of clusters when the record would widen it.
  void Insert(TargetNormal *record);
  // Adds the record to the cluster, moving the weighted centre.
  void Add(int cluster, TargetNormal *record);
  void RemoveAt(int cluster, int index);
  // Each record to the non-empty cluster nearest to it (cluster 0 when all
  // are empty).
  void Redistribute(const RefArray<TargetNormal> &records);
  // Splits the fullest cluster between its two farthest records when they
  // lie farther apart than a battle radius.
  void Split();
  // Costs, centres and radii again from the records.
  void Recompute();
  void MarkAllReported();
  bool AnyUnreported() const;
  // Removes the records the group's centre holds for friendly and those
  // whose entity is gone.
  void RemoveNonEnemies(AIGroup *group);
  void Clear(int cluster);
  void ClearAll();

  // The group's AI step: reports once a second and regroups every 7-8 s
  // while the group has more than one unit; a group of one unit or none
  // drops its clusters once.
  void Tick(AIGroup *group);
  // The regrouping: the group's reference data, the removal of non-enemies,
  // a split when more than one cluster went empty, then Recompute.
  void GlobalUpdate(AIGroup *group);
  // The radio report of the clusters whose weight grew enough.
  void Report(AIGroup *group);

  // "TargetGroup" (four clusters with the references of their records,
  // resolved in the second loading pass against the list), "ReportTime",
  // "GlobalUpdateTime" and "Finished".
  [[nodiscard]] LSError Serialize(ParamArchive &ar, const TargetList &list);

  Time GetReportTime() const { return _reportTime; }
  Time GetGlobalUpdateTime() const { return _globalUpdateTime; }
  bool IsFinished() const { return _finished; }
  int32_t GetReportStep() const { return _reportStep; }
  bool GetRegroup() const { return _regroup; }
  void SetRegroup(bool regroup) { _regroup = regroup; }

private:
  // The battle radius of the record's type (1 without a world).
  static float BattleRadius(const TargetNormal *record);
  // (w x position + W x centre) / (W + w); the position itself when the
  // weight sum is not above MinWeight.
  static Vector3P WeightedCentre(const Vector3P &position, float w, const Vector3P &centre, float weight);
  // Gives an emptied cluster the one record of a split.
  void PutAlone(int cluster, TargetNormal *record);
  [[nodiscard]] LSError LoadClusters(ParamArchive &ar, const TargetList &list);

  Cluster _targetGroup[ClusterCount];
  Time _reportTime{0};
  Time _globalUpdateTime{0};
  bool _finished = false;
  int32_t _reportStep = 0;
  bool _regroup = false;
};

// The index from entity to record: n buckets (15 while empty), made on the
// first insertion, each a short array of records; the bucket of an entity
// comes from its address modulo n. At most one record per entity is
// indexed.
class TargetIndex {
public:
  static constexpr int InitialBuckets = 15;
  // About this many records per bucket at most before the table grows.
  static constexpr int BucketLoad = 8;

  TargetIndex() = default;
  ~TargetIndex() { Clear(); }
  TargetIndex(const TargetIndex &) = delete;
  TargetIndex &operator=(const TargetIndex &) = delete;

  int NBuckets() const { return _n; }
  int Count() const { return _count; }
  bool HasBuckets() const { return !_buckets.empty(); }
  // The record indexed for the entity; null for none.
  TargetNormal *Find(const Object *entity) const;
  // Indexes the record under its entity; an entry of the same entity now
  // names this record.
  void Insert(TargetNormal *record);
  // Removes the entity's entry; the buckets go with the last one.
  void Remove(const Object *entity);
  // Sizes the table for that many records (never below its size now).
  void Reserve(int count);
  // Shrinks the table to fit its records.
  void Compact();
  void Clear();

private:
  // The bucket of an entity under a bucket count: its address shifted
  // right by 2, with the bits mixed (a multiplicative hash) and the mixed
  // value scaled into 0..n-1 in place of a division. Heap addresses of
  // equal-sized objects share their low digits, and a plain modulo of
  // 2^k - 1 would crowd them into a few buckets.
  static int BucketOf(const Object *entity, int n) {
    const uint64_t key = uint64_t(reinterpret_cast<uintptr_t>(entity)) >> 2;
    const uint64_t mixed = (key * 0x9E3779B97F4A7C15ull) >> 32;
    return int((mixed * uint64_t(uint32_t(n))) >> 32);
  }
  // Drops the records whose entity link names neither an object nor an id.
  void DropEmptyLinks();
  // Moves every record to its bucket under the new count.
  void Rebuild(int n);
  static int BucketsFor(int count, int n);

  // The entity's link tracker, counted: it outlives the entity and then
  // names no object.
  using Tracker = SoftLinkTracker<Object::SoftLinkTraits>;
  class TrackerRef {
  public:
    TrackerRef() = default;
    explicit TrackerRef(Tracker *tracker) : _tracker(tracker) {
      if (_tracker) _tracker->AddRef();
    }
    TrackerRef(const TrackerRef &other) : TrackerRef(other._tracker) {}
    TrackerRef(TrackerRef &&other) noexcept : _tracker(other._tracker) { other._tracker = nullptr; }
    TrackerRef &operator=(TrackerRef other) noexcept {
      std::swap(_tracker, other._tracker);
      return *this;
    }
    ~TrackerRef() {
      if (_tracker) _tracker->Release();
    }
    const Tracker *Get() const { return _tracker; }

  private:
    Tracker *_tracker = nullptr;
  };
  // A record with the address and the link tracker of its entity when it
  // was indexed, so that a lookup scans its bucket without reaching into
  // the records: a matching address is confirmed on the small tracker,
  // which names no object once the entity went (its address may then
  // belong to another). A record keeps its entity while it is indexed.
  struct Entry {
    const Object *entity = nullptr;
    TrackerRef tracker;
    Ref<TargetNormal> record;
    bool Names(const Object *object) const {
      return entity == object && tracker.Get() && tracker.Get()->GetObject() == object;
    }
  };
  using Bucket = AutoArray<Entry>;

  int _n = InitialBuckets;
  int _count = 0;
  std::vector<Bucket> _buckets;
};

// The records an AI group knows, in three sublists by category (known
// enemies, enemies not yet known, everything else), numbered consecutively
// across the sublists.
class TargetList {
public:
  TargetList() = default;
  virtual ~TargetList() = default;
  TargetList(const TargetList &) = delete;
  TargetList &operator=(const TargetList &) = delete;

  // The side information the unit judges by; null without one.
  virtual const SideInfo *GetSideInfo(const AIBrain *unit) const = 0;
  // The one track context, refilled for the unit.
  virtual TargetInGroup::TrackContext *GetTrackContext(const AIBrain *unit) = 0;
  // A new record for the unit's list.
  virtual TargetNormal *CreateTarget(AIBrain *unit) = 0;

  // The records across the three sublists.
  int Count() const { return _list[0].Size() + _list[1].Size() + _list[2].Size(); }
  // The record at the global position; past the end "Out of range" and
  // null.
  TargetNormal *Get(int index) const;
  // The global position of the record; -1 when the list does not hold it.
  int IndexOf(const Target *record) const;
  TargetNormal *Find(const Object *entity) const { return _index.Count() > 0 ? _index.Find(entity) : nullptr; }
  bool Contains(const Object *entity) const { return Find(entity) != nullptr; }
  // Indexes the record when its entity exists and appends it to the
  // sublist of its category under the side information.
  void Add(const SideInfo *sideInfo, TargetNormal *record);
  // Out of the index and of its category's sublist (or the first that
  // holds it, reported); whether it was found.
  bool Delete(TargetNormal *record);
  // The record at the global position; one past the end reports "Out of
  // range" and nothing goes.
  void DeleteAt(int index);
  void Clear();
  // Sublists far below their capacity shrink to their count; then the
  // index shrinks.
  void Compact();
  // Moves the records of the sublist whose category changed to their
  // sublists; the others keep their order.
  void Recategorize(int category);
  void UpdateAggregatedCost(TargetNormal *record, float cost);
  void MarkAllReported() { _aggrTargets.MarkAllReported(); }
  // The periodic pruning against the group's units.
  void Maintain(AIGroup *group);
  // "items" and one "Item%d" per record in global order, then the
  // aggregated targets.
  [[nodiscard]] LSError Serialize(ParamArchive &ar, const char *name, int32_t minVersion);

  RefArray<TargetNormal> &Sublist(int category) { return _list[category]; }
  const RefArray<TargetNormal> &Sublist(int category) const { return _list[category]; }
  const TargetIndex &Index() const { return _index; }
  AggregatedTargets &GetAggregatedTargets() { return _aggrTargets; }

  // A tracking pass over the categories whose period is not negative
  // (each under its own profile scope), then the categories walked are
  // recategorised.
  void TrackCategories(AIBrain *unit, EntityAI *entity, const float (&periods)[3], float range,
                       TargetNormal::TrackContext &context);

  // Whether this list's group (the enemy's) has spotted the vehicle: its
  // record of the vehicle is known by some unit, and either the record's
  // error is below 10 x the vehicle's size while the enemy's commander
  // behaves above "SAFE", or that commander is a player and the record's
  // fading spotability exceeds 0.75.
  bool HasDisclosed(const EntityAI *vehicle, const EntityAI *enemy) const;

  // Whether the observer type's infrared scanner can see the entity: an
  // "irTarget", or a "laserTarget" that is no "laserScanner", when the
  // scanner has "irScanGround" or the entity is airborne.
  static bool IsIRVisible(const EntityAIType *observer, const EntityAI *entity);

private:
  // The sublist of a global position and the position in it; false past
  // the end.
  bool Locate(int index, int &category, int &at) const;
  void DeleteFrom(int category, int at);
  [[nodiscard]] LSError Load(ParamArchive &ar, const char *name, int32_t minVersion);

  RefArray<TargetNormal> _list[TgtCatCount];
  AggregatedTargets _aggrTargets;
  TargetIndex _index;
  // Which "Item%d" each loaded record came from, between the two passes
  // of a load (records that load as null are left out of the sublists).
  AutoArray<int32_t> _loadedItems;
};

// The list of an AI group: its side information and track context come
// from the unit's group and centre.
class TargetListInGroup : public TargetList {
public:
  const SideInfo *GetSideInfo(const AIBrain *unit) const override;
  // One static context for the whole program (target updates are not
  // reentrant): a request while it is in use is asserted and answered
  // with null, so the pass that holds it keeps its values.
  TargetInGroup::TrackContext *GetTrackContext(const AIBrain *unit) override;
  TargetNormal *CreateTarget(AIBrain *unit) override;
};

template <class Functor> bool AIBrain::ForEachGroupTarget(Functor &&functor) const {
  const AIGroup *group = GetGroup();
  if (!group) return false;
  const TargetListInGroup &list = group->GetTargetList();
  for (int c = 0; c < TgtCatCount; ++c) {
    const RefArray<TargetNormal> &sublist = list.Sublist(c);
    for (int i = 0; i < sublist.Size(); ++i)
      if (sublist[i] && functor(static_cast<Target *>(sublist[i].GetRef()))) return true;
  }
  return false;
}
