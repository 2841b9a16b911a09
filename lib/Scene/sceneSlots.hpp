#pragma once
// The grouping of one frame's draw entries: slots of entries that share a
// model and level state, each split into 40 area buckets by the screen area
// its entries cover (bucket i stands for 1.5 to the power i), and the ten
// bucket lists the buckets are filed into before their entries move to the
// pass lists. The scene keeps one context and refills it every frame, so
// its arrays keep their capacity.
#include <cstdint>
#include <memory>
#include <vector>

#include "Es/Containers/array.hpp"

class LODShape;
class SortObject;

namespace SceneSlotSource {
// Source positions of the frame preparation's assertions.
constexpr const char *File = "Lib/scene";
constexpr int PassNumLowLine = 4871;
constexpr const char *PassNumLowExpression = "slot->passNum>=-3";
constexpr int PassNumHighLine = 4872;
constexpr const char *PassNumHighExpression = "slot->passNum<=4";
} // namespace SceneSlotSource

// The model flag of models that cast no shadow.
constexpr uint32_t ModelNoShadowFlag = 0x20;

// One area bucket of a slot: the entries of one model and level state whose
// covered area rounds to the same power of 1.5, and the levels chosen for
// all of them.
struct AreaBucket {
  LODShape *model = nullptr;
  // The slot's packed levels {level, shadow-buffer, shadow-volume, wanted}
  // and packed blend state {source, destination, mainly source}.
  uint32_t levels = 0, blend = 0;
  // The smallest squared distance of the entries.
  float distance2 = 3.4028235e38f;
  int index = 0;
  AutoArray<SortObject *> entries;
  // The chosen levels (127: none; -1: still to choose by area), the level
  // the caller forced (-1: none) and the draw class of the level.
  int8_t level = -1, shadowLevelBuffer = -1, shadowLevelVolume = -1, wantedLevel = -1;
  int8_t passNum = -1;

  // The sum of the entries' instance counts.
  int Instances() const;
};

// The entries of one model and level state.
struct SceneSlot {
  static constexpr int Buckets = 40;
  LODShape *model = nullptr;
  uint32_t levels = 0, blend = 0;
  AreaBucket buckets[Buckets];
};

// The ten bucket lists, in the order they are filed into.
enum BucketListKind {
  BLNearClassM3,  // near buckets of class -3
  BLOpaque,       // the general opaque list
  BLNearAlpha,    // near buckets of classes -2 and 0
  BLFarAlpha,     // far buckets of class 0
  BLOnSurface,    // class 1
  BLTransparent,  // class 2
  BLNearPass,     // class 3
  BLInterface,    // class 4
  BLShadowVolume, // shadow-volume casters
  BLShadowBuffer, // shadow-buffer casters
  BLCount
};
using AreaBucketList = AutoArray<AreaBucket *>;

class SceneSlotContext {
public:
  // Buckets stand for step^i times base.
  static constexpr float Step = 1.5f, Base = 1.0f;
  // Group 0 holds the entries added before the proxies, group 1 the rest.
  static constexpr int Groups = 2;

  SceneSlotContext();
  ~SceneSlotContext();
  SceneSlotContext(const SceneSlotContext &) = delete;
  SceneSlotContext &operator=(const SceneSlotContext &) = delete;

  // Empties every slot and list, keeping the storage.
  void Reset();
  // The slot of the key in the group, found by bisection over the slots
  // sorted by (model, levels, blend) as unsigned numbers, or inserted there
  // with empty buckets.
  SceneSlot &FindOrInsert(int group, LODShape *model, uint32_t levels, uint32_t blend);
  // The slots of a group in key order.
  const std::vector<SceneSlot *> &Slots(int group) const { return _slots[group]; }
  // Files a bucket into the bucket lists by its draw class and distance
  // (near: its smallest squared distance below max(100, GShadowDistance)
  // squared), and into the shadow lists when it has shadow levels its model
  // can cast.
  void AddBucket(AreaBucket *bucket);
  AreaBucketList &List(int kind) { return _lists[kind]; }
  // The bucket an entry of group 0 went to, by its index in the draw list.
  std::vector<AreaBucket *> &EntryBuckets() { return _entryBuckets; }

  // The index of the bucket of a covered area: the nearest integer to
  // ln(area) / ln(1.5) within 0 .. 39, with ln taken as -46.0517 for areas
  // of at most 1e-20.
  static int BucketIndex(float area);
  // The area bucket i stands for.
  static float BucketArea(int index);

private:
  std::vector<std::unique_ptr<SceneSlot>> _pool;
  int _poolUsed = 0;
  std::vector<SceneSlot *> _slots[Groups];
  AreaBucketList _lists[BLCount];
  std::vector<AreaBucket *> _entryBuckets;
};

// Whether the model casts a shadow into the shadow map: it has a level for
// shadow buffers.
bool ModelCastsBufferShadow(const LODShape *model);
// Whether the model has shadow-volume levels.
bool ModelCastsVolumeShadow(const LODShape *model);
