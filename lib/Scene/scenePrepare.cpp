// The frame preparation: stale entries leave the draw list, blends step on,
// the entries are grouped into slots and area buckets, the levels of detail
// are chosen within the scene's complexity budget and the pass lists are
// filled and sorted.
#include <cmath>

#include <algorithm>
#include <functional>
#include <tuple>

#include "El/Common/perfLog.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/Engine/engine.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Scene/levelChoice.hpp"
#include "lib/Scene/scene.hpp"
#include "lib/Scene/sceneSlots.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/World/world.hpp"

namespace {
namespace PrepareSource {
// These constants are handed to FailedAssertion for the checks below, so a report carries a fixed
// place and text and does not follow the position of the check in this source.
constexpr const char *File = "Lib/scene";
constexpr int BlendFactorLine = 4788;
constexpr const char *BlendFactorExpression = "sObj->blendFactor >= 0.0f";
constexpr int RangeLine = 4695;
constexpr const char *RangeExpression =
    "sortObj+i>=_drawObjects.Data() && sortObj+i<=_drawObjects.Data()+_drawObjects.Size()";
constexpr int ProxyListLine = 5201;
constexpr const char *ProxyListExpression = "!so->_list";
constexpr int SlotsObjectsLine = 5209;
constexpr const char *SlotsObjectsExpression = "slotCtx.objs.slots.Size()<=nObjects";
constexpr int SlotsDrawObjectsLine = 5210;
constexpr const char *SlotsDrawObjectsExpression = "slotCtx.objs.slots.Size()<=_drawObjects.Size()";
} // namespace PrepareSource

// The cap keeps the factor finite in practice when hardly any area is left to share the budget.
constexpr float AreaFactorMax = 0.3f;
constexpr float LodFactorMin = 0.001f;

// The casts to uint8_t drop the sign bits, so a negative level cannot spill into its neighbours.
// PackBytes(-1, 127, 2, -1) gives 0xFF7F02FF, and reading a byte back through int8_t turns 0xFF
// into -1 again.
uint32_t PackBytes(int a, int b, int c, int d) {
  return uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 | uint32_t(uint8_t(c)) << 8 | uint32_t(uint8_t(d));
}

float ClampAreaFactor(float f) { return std::clamp(f, 0.0f, AreaFactorMax); }

// The level of the wanted face count with the hysteresis of the distance
// choice.
int LevelForWanted(const LODShape *model, float wanted) {
  return model->LevelForArea(wanted, LevelAreaTolerance(wanted));
}
int ShadowVolumeLevelForWanted(const LODShape *model, float wanted) {
  return model->ShadowVolumeLevelForArea(wanted, LevelAreaTolerance(wanted));
}
int ShadowBufferLevelForWanted(const LODShape *model, float wanted) {
  return model->ShadowLevelForArea(wanted, LevelAreaTolerance(wanted));
}

// The draw class of a level, from the bucket's first object.
int8_t DrawClassOf(const AreaBucket &bucket, int level) {
  // One object speaks for the whole bucket. An empty bucket, or a first entry without an object,
  // yields -1.
  const SortObject *first = bucket.entries.Size() > 0 ? bucket.entries[0] : nullptr;
  return first && first->_object ? int8_t(first->_object->PassNum(level)) : int8_t(-1);
}

// The complexity balance of one frame: the fixed complexity K and the area
// S still to be chosen.
struct Balance {
  // Faces move into fixed as levels are chosen, while the area of those choices leaves area. Both
  // are weighted by the instance count.
  double fixed = 0;
  double area = 0;
};
} // namespace

// ---- the slot context ----

SceneSlotContext::SceneSlotContext() = default;
SceneSlotContext::~SceneSlotContext() = default;

// The pooled slots are kept for reuse; only their bucket entries are emptied. The other bucket
// fields stay stale until SplitIntoSlots adds a first entry, so a bucket must be tested for
// entries before it is read. The pointer lists are cleared too, since they refer to slots that are
// about to be handed out again.
void SceneSlotContext::Reset() {
  for (int i = 0; i < _poolUsed; ++i) {
    for (AreaBucket &bucket : _pool[size_t(i)]->buckets) bucket.entries.Resize(0);
  }
  _poolUsed = 0;
  for (auto &slots : _slots) slots.clear();
  for (auto &list : _lists) list.Resize(0);
  _entryBuckets.clear();
}

// Slots of a group stay sorted by model address, levels and blend, so a binary search finds an
// existing one. The pool owns each slot through its own allocation; references to a slot or its
// buckets therefore survive growth of the pool and hold until Reset hands the slot out again.
SceneSlot &SceneSlotContext::FindOrInsert(int group, LODShape *model, uint32_t levels, uint32_t blend) {
  auto key = [](const SceneSlot *slot) {
    return std::tuple(reinterpret_cast<uintptr_t>(slot->model), slot->levels, slot->blend);
  };
  const auto wanted = std::tuple(reinterpret_cast<uintptr_t>(model), levels, blend);
  std::vector<SceneSlot *> &slots = _slots[group];
  auto it = std::lower_bound(slots.begin(), slots.end(), wanted,
                             [&](const SceneSlot *slot, const auto &k) { return key(slot) < k; });
  if (it != slots.end() && key(*it) == wanted) return **it;
  // The pool grows only when its used part has reached the end, so after some frames the slots of
  // earlier ones are simply taken again.
  if (_poolUsed == int(_pool.size())) _pool.push_back(std::make_unique<SceneSlot>());
  SceneSlot *slot = _pool[size_t(_poolUsed++)].get();
  slot->model = model;
  slot->levels = levels;
  slot->blend = blend;
  // Inserting at the position the search returned keeps the order that the next search depends on.
  // The growth of the pool above does not touch this vector, so the iterator is still valid.
  slots.insert(it, slot);
  return *slot;
}

// The buckets follow a geometric scale: an area equal to Step cubed gives index 3. Tiny, zero and
// negative areas take the logarithm of 1e-20, which avoids an infinite or undefined result, and
// the clamp keeps the index inside the bucket array.
int SceneSlotContext::BucketIndex(float area) {
  const float ln = area <= 1e-20f ? -46.0517f : std::log(area);
  const float index = std::nearbyint(ln / std::log(Step));
  return int(std::clamp(index, 0.0f, float(SceneSlot::Buckets - 1)));
}

float SceneSlotContext::BucketArea(int index) { return Base * std::pow(Step, float(index)); }

// ---- splitting ----

void Scene::SplitIntoSlots(SceneSlotContext &slots, int group, Ref<SortObject> *entries, int count) {
  static PerfCounter profile("oSplt", "scene", &GTimingCounters());
  ProfileScope scope(&profile, profile.IsEnabled());
  // The table is zero at program start and filled on the first call. Element 1 serves as the mark
  // that this has happened, so BucketArea must not return zero for it.
  static float areas[SceneSlot::Buckets];
  if (areas[1] == 0)
    for (int i = 0; i < SceneSlot::Buckets; ++i) areas[i] = SceneSlotContext::BucketArea(i);
  // The entries passed in must lie inside the draw list, because the range check and the recorded
  // position are both relative to its start.
  Ref<SortObject> *begin = _drawObjects.Data(), *end = begin + _drawObjects.Size();
  for (int i = 0; i < count; ++i) {
    Ref<SortObject> *at = entries + i;
    // The position one past the last entry holds no entry.
    if (!(std::greater_equal<Ref<SortObject> *>()(at, begin) && std::less<Ref<SortObject> *>()(at, end))) {
      FailedAssertion(PrepareSource::File, PrepareSource::RangeLine, PrepareSource::RangeExpression);
      continue;
    }
    SortObject *so = *at;
    // Byte order matters here: BalanceComplexity unpacks the visible level from the top byte, then
    // buffer shadow, volume shadow and, in the lowest byte, the wanted level.
    const uint32_t levels = PackBytes(so->_level, so->_shadowLevelBuffer, so->_shadowLevelVolume, so->_wantedLevel);
    // Entries in different blend states get different slots, so one bucket holds a single blend
    // state.
    const uint32_t blend = PackBytes(so->_srcLoaded, so->_dstLoaded, so->IsMainlySource() ? 1 : 0, 0);
    SceneSlot &slot = slots.FindOrInsert(group, so->shape, levels, blend);
    const int index = SceneSlotContext::BucketIndex(so->coveredArea);
    so->_areaBucket = areas[index];
    AreaBucket &bucket = slot.buckets[index];
    // The first entry of a frame overwrites what an earlier use of the pooled bucket left behind.
    if (bucket.entries.Size() == 0) {
      bucket.model = so->shape;
      bucket.levels = levels;
      bucket.blend = blend;
      bucket.index = index;
      // Starting from the largest float lets the first entry's distance win the minimum below; the
      // bucket ends up with the distance of its nearest entry.
      bucket.distance2 = 3.4028235e38f;
    }
    bucket.entries.Add(so);
    bucket.distance2 = std::min(bucket.distance2, so->distance2);
    // Group 0 also records which bucket each draw list position went to. Step 7 of the balance
    // uses this to get from an entry to the level chosen for its bucket.
    if (group == 0) {
      std::vector<AreaBucket *> &of = slots.EntryBuckets();
      const size_t position = size_t(at - begin);
      // Positions skipped so far are filled with null, which the reader of this table has to test
      // for.
      if (of.size() <= position) of.resize(position + 1, nullptr);
      of[position] = &bucket;
    }
  }
}

// ---- balancing ----

void Scene::BalanceComplexity(DrawPassLists &passes, SceneSlotContext &slots) {
  (void)passes;
  static PerfCounter profile("sceAC", "scene", &GTimingCounters());
  ProfileScope scope(&profile, profile.IsEnabled());
  // The count is taken before step 7 can append proxies. Everything from this index on is a proxy
  // of the current frame.
  const int nObjects = _drawObjects.Size();
  SplitIntoSlots(slots, 0, _drawObjects.Data(), nObjects);

  const bool shadowsPossible =
      _shadowQuality >= 1 && GEngine && (GEngine->DrawsShadowBuffers() || GEngine->CanDrawShadows());
  const bool volumeOnePass = GEngine && GEngine->DrawsShadowVolumeInOnePass();
  Balance balance;
  // Empty buckets are skipped, so a body may read the first entry and the bucket fields without a
  // further test.
  auto forBuckets = [&](int group, auto &&body) {
    for (SceneSlot *slot : slots.Slots(group))
      for (AreaBucket &bucket : slot->buckets)
        if (bucket.entries.Size() > 0) body(bucket);
  };

  // 1. Forced levels count at once; the others share the area.
  forBuckets(0, [&](AreaBucket &b) {
    const int n = b.Instances();
    if (n <= 0) return;
    const float area = SceneSlotContext::BucketArea(b.index);
    // The shifts undo PackBytes. A byte of 0xFF comes back as -1, which marks a level as still
    // open in the steps below.
    b.level = int8_t(b.levels >> 24);
    b.shadowLevelBuffer = int8_t(b.levels >> 16);
    b.shadowLevelVolume = int8_t(b.levels >> 8);
    b.wantedLevel = int8_t(b.levels);
    if (b.wantedLevel < 0) {
      b.level = -1;
      // An open bucket counts with the representative area of its index, not with the areas of its
      // entries: 3 instances in a bucket of area 200 add 600.
      balance.area += double(n) * area;
    } else {
      b.level = b.wantedLevel;
      if (b.wantedLevel != Object::NoLevel) {
        for (const SortObject *entry : b.entries)
          balance.fixed += double(b.model->GetLevelFaces(b.wantedLevel)) * entry->InstanceCount();
        b.passNum = DrawClassOf(b, b.wantedLevel);
      }
    }
    if (!b.model || (b.model->GetSpecial() & ModelNoShadowFlag) || !shadowsPossible) {
      // NoLevel differs from -1, so the later steps pass over these shadows and charge nothing for
      // them.
      b.shadowLevelBuffer = b.shadowLevelVolume = Object::NoLevel;
    } else {
      // Shadows take part as a fraction of the visible area. A model that casts both kinds adds
      // both shares.
      float weight = 0;
      if (b.shadowLevelBuffer != Object::NoLevel && ModelCastsBufferShadow(b.model)) weight += ShadowBufferAreaShare;
      if (b.shadowLevelVolume != Object::NoLevel && ModelCastsVolumeShadow(b.model)) weight += ShadowVolumeAreaShare;
      balance.area += double(n) * weight * area;
    }
  });

  // 2. The area factor the budget leaves.
  const float budget = _sceneComplexity;
  // The terrain takes its part of the budget before the objects do. A visible distance of 1000
  // gives 20 squared, which is 400.
  const float terrain = std::nearbyint((GVisibleDistance * 0.02f) * (GVisibleDistance * 0.02f));
  balance.fixed += terrain;
  // Kept as the yardstick for step 4, because balance.area shrinks during step 3.
  const double firstArea = balance.area;
  auto areaFactor = [&] {
    // The factor is the number of faces per unit of area. With a budget of 300000, 100000 fixed
    // and an area of 1000000 it is 0.2; with an area of 500000 the 0.4 is cut to 0.3. A budget
    // already exceeded gives 0, and the small lower bound prevents a division by zero.
    return ClampAreaFactor(float((budget - balance.fixed) / std::max(balance.area, 1e-20)));
  };
  float factor = areaFactor();

  // 3. Levels that come out as the finest are fixed now.
  forBuckets(0, [&](AreaBucket &b) {
    const int n = b.Instances();
    if (n <= 0) return;
    const float area = SceneSlotContext::BucketArea(b.index);
    // A bucket that reaches level 0 is charged with its real face count and its area leaves the
    // shared sum. Step 4 can then divide the remainder among the buckets that are still open.
    if (b.level == -1 && LevelForWanted(b.model, area * factor) == 0) {
      b.level = 0;
      balance.fixed += double(b.model->GetLevelFaces(0)) * n;
      balance.area -= double(area) * n;
      b.passNum = DrawClassOf(b, 0);
    }
    if (b.shadowLevelVolume == -1) {
      const int level = ShadowVolumeLevelForWanted(b.model, area * ShadowVolumeAreaShare * factor);
      // The volume is settled early only if the choice is the very level FindShadowVolume names;
      // other choices stay at -1 for step 5.
      if (level >= 0 && level == b.model->FindShadowVolume()) {
        b.shadowLevelVolume = int8_t(level);
        int faces = b.model->GetLevelFaces(level);
        if (volumeOnePass) faces /= 2;
        balance.fixed += double(faces) * n;
        balance.area -= double(area) * ShadowVolumeAreaShare * n;
      }
    }
    if (b.shadowLevelBuffer == -1) {
      const int level = ShadowBufferLevelForWanted(b.model, area * ShadowBufferAreaShare * factor);
      // For the buffer shadow, any level up to GetMinShadow is settled here.
      if (level >= 0 && level <= b.model->GetMinShadow()) {
        b.shadowLevelBuffer = int8_t(level);
        balance.fixed += double(b.model->GetLevelFaces(level)) * n;
        balance.area -= double(area) * ShadowBufferAreaShare * n;
      }
    }
  });

  // 4. What is left shares the budget again.
  if (balance.area > 0.0001 * firstArea) factor = areaFactor();

  // 5. Every level still open is chosen.
  forBuckets(0, [&](AreaBucket &b) {
    const int n = b.Instances();
    if (n <= 0) return;
    const float area = SceneSlotContext::BucketArea(b.index);
    if (b.level == -1) {
      const int level = LevelForWanted(b.model, area * factor);
      // A negative answer becomes NoLevel, so no visible level is left at -1 after this step and
      // no faces are charged for it.
      if (level < 0) {
        b.level = Object::NoLevel;
      } else {
        b.level = int8_t(level);
        balance.fixed += double(b.model->GetLevelFaces(level)) * n;
        b.passNum = DrawClassOf(b, level);
      }
    }
    if (b.shadowLevelVolume == -1) {
      const int level = ShadowVolumeLevelForWanted(b.model, area * ShadowVolumeAreaShare * factor);
      b.shadowLevelVolume = int8_t(level < 0 ? Object::NoLevel : level);
      if (level >= 0) balance.fixed += double(b.model->GetLevelFaces(level)) * n;
    }
    if (b.shadowLevelBuffer == -1) {
      const int level = ShadowBufferLevelForWanted(b.model, area * ShadowBufferAreaShare * factor);
      b.shadowLevelBuffer = int8_t(level < 0 ? Object::NoLevel : level);
      if (level >= 0) balance.fixed += double(b.model->GetLevelFaces(level)) * n;
    }
  });

  // 6. The factors the next frame starts from.
  _areaFactor = factor;
  if (_screenArea > 0) {
    // The unused budget is spread over four screen areas as a lower bound. With 100000 faces left
    // and a screen of 1000000 this is 0.025. The raised factor is also what the proxy shadows use
    // in step 8, whereas _areaFactor keeps the value from before.
    const float floor = ClampAreaFactor(float((budget - balance.fixed) / (4.0 * _screenArea)));
    if (factor < floor) factor = floor;
  }
  // The small minimum keeps the factor above zero even when the budget is used up.
  _lodFactor = std::max(factor, LodFactorMin);
  const int complexity = int(balance.fixed);
  static PerfCounter complexityCounter("compX", "scene", &GEventCounters());
  complexityCounter.Add(complexity);
  // The history moves down by one, so index 0 holds the oldest value and index 3 the newest.
  for (int i = 0; i < 3; ++i) _complexityHistory[i] = _complexityHistory[i + 1];
  _complexityHistory[3] = complexity;

  // 7. Objects with proxies add them once their level is known.
  for (int i = 0; i < nObjects; ++i) {
    // The entry is fetched by index on each turn, because DrawProxies may append to the draw list
    // and move its storage.
    SortObject *so = _drawObjects[i];
    Object *object = so->_object;
    if (!object || !object->HasProxiesToAdd()) continue;
    if (so->_list) FailedAssertion(PrepareSource::File, PrepareSource::ProxyListLine, PrepareSource::ProxyListExpression);
    const std::vector<AreaBucket *> &buckets = slots.EntryBuckets();
    const AreaBucket *bucket = size_t(i) < buckets.size() ? buckets[size_t(i)] : nullptr;
    LODShape *model = so->shape;
    if (!bucket || !model) continue;
    const int level = model->UseLoadedLevel(bucket->level, false, 0, model->NVisualLevels());
    // No usable level (-1) or only the shadow (127): nothing to animate or
    // lock, and no proxies this frame.
    if (level < 0 || level >= model->NLevels()) continue;
    // Slots come into being for entries, so there can be no more slots in group 0 than entries
    // that were split.
    if (int(slots.Slots(0).size()) > nObjects)
      FailedAssertion(PrepareSource::File, PrepareSource::SlotsObjectsLine, PrepareSource::SlotsObjectsExpression);
    if (int(slots.Slots(0).size()) > _drawObjects.Size())
      FailedAssertion(PrepareSource::File, PrepareSource::SlotsDrawObjectsLine,
                      PrepareSource::SlotsDrawObjectsExpression);
    // The lock has to span Animate, DrawProxies and Deanimate; it is released at the end of the
    // turn, after the animation has been undone. The storage is declared before the context built
    // on it, so it is destroyed later.
    ShapeUsedLock lock(model, level);
    AnimationContextStorage storage;
    AnimationContext context(storage);
    object->Animate(context, level, false, nullptr, so->distance2);
    // The proxies are drawn between Animate and Deanimate because they need the pose held in the
    // context. The entry itself is passed along as the last argument.
    object->DrawProxies(&context, level, so->_transform.matrix, DefaultDrawParameters, so);
    object->Deanimate(level, false);
  }

  // 8. The proxies take their levels from the factors just found.
  const int added = _drawObjects.Size() - nObjects;
  if (added <= 0) return;
  // The pointer is formed after step 7, since appending proxies may have moved the array. Group 1
  // keeps them apart from the slots already balanced.
  SplitIntoSlots(slots, 1, _drawObjects.Data() + nObjects, added);
  // Nothing is added to the balance here: proxies follow the factors but do not count in the
  // complexity recorded above.
  forBuckets(1, [&](AreaBucket &b) {
    const float area = SceneSlotContext::BucketArea(b.index);
    b.shadowLevelBuffer = int8_t(b.levels >> 16);
    b.shadowLevelVolume = int8_t(b.levels >> 8);
    b.wantedLevel = int8_t(b.levels);
    if (b.wantedLevel >= 0) {
      // This covers a wanted NoLevel as well, which then gets draw class -1 below.
      b.level = b.wantedLevel;
    } else {
      const int level = LevelForWanted(b.model, area * _lodFactor);
      b.level = int8_t(level < 0 ? Object::NoLevel : level);
    }
    if (!b.model || (b.model->GetSpecial() & ModelNoShadowFlag) || !shadowsPossible) {
      b.shadowLevelBuffer = b.shadowLevelVolume = Object::NoLevel;
    } else {
      if (b.shadowLevelVolume == -1) {
        const int level = ShadowVolumeLevelForWanted(b.model, area * ShadowVolumeAreaShare * factor);
        b.shadowLevelVolume = int8_t(level < 0 ? Object::NoLevel : level);
      }
      if (b.shadowLevelBuffer == -1) {
        const int level = ShadowBufferLevelForWanted(b.model, area * ShadowBufferAreaShare * factor);
        b.shadowLevelBuffer = int8_t(level < 0 ? Object::NoLevel : level);
      }
    }
    const SortObject *first = b.entries[0];
    b.passNum = b.level == Object::NoLevel ? int8_t(-1) : DrawClassOf(b, b.level);
    // A parent drawn in pass 3 pulls the bucket into that pass too, whatever class its own level
    // gave. The first entry's parent decides for the whole bucket.
    const Object *parent = first->_parent;
    if (parent && parent->PassNum(first->_parentLevel) == 3) b.passNum = 3;
  });
}

// ---- the frame ----

void Scene::PrepareDraw(DrawPassLists &passes, float blendStep) {
  static PerfCounter profile("oPrep", "scene", &GTimingCounters());
  ProfileScope scope(&profile, profile.IsEnabled());
  ++_frameCounter;
  if (GEngine && GEngine->TextBank()) GEngine->TextBank()->StartFrame();

  // Diagnostic objects join before the sweep and the balance, so they are grouped and sorted like
  // the rest. The list is emptied and has to be filled again for the next frame.
  for (int i = 0; i < _diagObjects.Size(); ++i) AddObjectForDrawing(_diagObjects[i], -1, Camera::ClipAll, true);
  _diagObjects.Clear();

  // Entries not renewed this frame leave; the order of the others stays.
  const int frame = GWorld ? GWorld->GetFrameNumber() : 0;
  int kept = 0;
  for (int i = 0; i < _drawObjects.Size(); ++i) {
    SortObject *so = _drawObjects[i];
    if (so->_frameId != frame) {
      Object *object = so->_object;
      // The object's back pointer is cleared only if it still names this entry; it may already
      // belong to another one.
      if (object && object->GetSortObject() == so) object->SetSortObject(nullptr);
      continue;
    }
    so->_proxySlotCount = 0;
    so->_proxySlot = -1;
    // Differing levels mean a blend is running, with a factor from 0 to 1; -1 means none. Forward,
    // 0.8 plus a step of 0.25 passes 1, so the source becomes the destination. In reverse, 0.2
    // minus 0.25 falls below 0, and the destination returns to the source.
    if (so->_srcLoaded != so->_dstLoaded) {
      if (!(so->blendFactor >= 0.0f))
        FailedAssertion(PrepareSource::File, PrepareSource::BlendFactorLine, PrepareSource::BlendFactorExpression);
      if (so->_blendReverse) {
        so->blendFactor -= blendStep;
        if (so->blendFactor <= 0) {
          so->blendFactor = -1;
          so->_dstLoaded = so->_srcLoaded;
          so->_blendReverse = false;
        }
      } else {
        so->blendFactor += blendStep;
        if (so->blendFactor >= 1) {
          so->blendFactor = -1;
          so->_srcLoaded = so->_dstLoaded;
        }
      }
    }
    // Kept entries close the gaps: if the second of three is stale, the third moves to index 1 and
    // the resize below drops the tail. The test avoids moving an entry onto itself.
    if (kept != i) _drawObjects[kept] = std::move(_drawObjects[i]);
    ++kept;
  }
  _drawObjects.Resize(kept);

  if (!_slotContext) _slotContext = std::make_unique<SceneSlotContext>();
  SceneSlotContext &slots = *_slotContext;
  // The slots must be emptied before the balance, as they still refer to the entries of the last
  // frame.
  slots.Reset();
  BalanceComplexity(passes, slots);

  // The first frame sizes the lists from its entry count.
  if (passes[DrawPassLists::NearOpaque].MaxSize() == 0 && passes[DrawPassLists::NearOpaqueBlend].MaxSize() == 0) {
    // The count includes the proxies just added. The divisions round down: 100 entries reserve 6
    // places for the near opaque list and 18 for the opaque one.
    const int n = _drawObjects.Size();
    const struct {
      int list, capacity;
    } sizes[] = {{DrawPassLists::NearOpaque, n / 16},         {DrawPassLists::NearOpaqueBlend, n / 16},
                 {DrawPassLists::Opaque, 3 * n / 16},         {DrawPassLists::OpaqueBlend, 3 * n / 16},
                 {DrawPassLists::NearAlphaTested, n / 32},    {DrawPassLists::FarAlphaTested, 3 * n / 32},
                 {DrawPassLists::Transparent, n / 4},         {DrawPassLists::OnSurface, n / 8},
                 {DrawPassLists::ShadowBuffer, n / 16},       {DrawPassLists::ShadowVolume, n / 16}};
    for (const auto &size : sizes) passes[size.list].Realloc(size.capacity);
  }
  for (auto &list : passes.lists) list.Resize(0);

  // Objects and proxies come together here. The bucket lists hold pointers into the pool, so they
  // are good until the next Reset.
  for (int group = 0; group < SceneSlotContext::Groups; ++group)
    for (SceneSlot *slot : slots.Slots(group))
      for (AreaBucket &bucket : slot->buckets)
        if (bucket.entries.Size() > 0) slots.AddBucket(&bucket);

  static PerfCounter sortProfile("oSort", "scene", &GTimingCounters());
  ProfileScope sortScope(&sortProfile, sortProfile.IsEnabled());
  // Opaque lists by model and level, the blending ones by blend state.
  SortBuckets(slots.List(BLOpaque));
  SortBuckets(slots.List(BLNearClassM3));
  // The opaque entries take their order from the sorted buckets, so only the blending halves are
  // sorted again as single entries.
  TransferBucketsSplit(slots.List(BLOpaque), passes[DrawPassLists::Opaque], passes[DrawPassLists::OpaqueBlend]);
  TransferBucketsSplit(slots.List(BLNearClassM3), passes[DrawPassLists::NearOpaque],
                       passes[DrawPassLists::NearOpaqueBlend]);
  SortPassList(passes[DrawPassLists::OpaqueBlend], OrderBlend);
  SortPassList(passes[DrawPassLists::NearOpaqueBlend], OrderBlend);
  // Alpha-tested lists back to front.
  const struct {
    BucketListKind from;
    int to;
    PassOrder order;
    bool transparentKeys;
  } keyed[] = {{BLFarAlpha, DrawPassLists::FarAlphaTested, OrderBackToFront, false},
               {BLNearAlpha, DrawPassLists::NearAlphaTested, OrderBackToFront, false},
               {BLTransparent, DrawPassLists::Transparent, OrderBackToFront, true},
               {BLNearPass, DrawPassLists::NearPass, OrderPass3, false},
               {BLInterface, DrawPassLists::InterfacePass, OrderBackToFront, false}};
  for (const auto &k : keyed) {
    // The order of these three calls matters: the depth keys are computed on the entries of the
    // pass list, so they follow the transfer, and they must be in place when the list is sorted.
    TransferBuckets(slots.List(k.from), passes[k.to]);
    if (k.transparentKeys)
      ComputeDepthKeysTransparent(passes[k.to]);
    else
      ComputeDepthKeys(passes[k.to]);
    SortPassList(passes[k.to], k.order);
  }
  // The surface and shadow lists get no depth keys; each has an order of its own.
  TransferBuckets(slots.List(BLOnSurface), passes[DrawPassLists::OnSurface]);
  SortPassList(passes[DrawPassLists::OnSurface], OrderClass1);
  TransferBuckets(slots.List(BLShadowBuffer), passes[DrawPassLists::ShadowBuffer]);
  SortPassList(passes[DrawPassLists::ShadowBuffer], OrderShadowBuffer);
  TransferBuckets(slots.List(BLShadowVolume), passes[DrawPassLists::ShadowVolume]);
  SortPassList(passes[DrawPassLists::ShadowVolume], OrderShadowVolume);
}
