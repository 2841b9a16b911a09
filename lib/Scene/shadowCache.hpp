#pragma once
// The cache of terrain-fitted level copies. A level whose vertices all lie
// on the terrain (on-surface clip hints and the model's special flag 0x2) is
// drawn from a copy whose faces are cut along the terrain cells and laid on
// the ground under the object's current transform. Building a copy is
// costly, so the scene keeps them here: one entry per object and level,
// reused while the object stays where it was, rebuilt when it moved or the
// copy became unusable, dropped when the object goes, when the cache is
// cleared or when it is found stale at the old end. Each object points to
// its own entries (Object::GetShadow); the cache holds the one reference.
// Main thread only.
#include <cstdint>

#include "El/Math/math3dP.hpp"
#include "Es/Memory/frameStore.hpp"
#include "Es/Memory/freeOnDemand.hpp"
#include "Es/Types/refCount.hpp"
#include "Es/Types/softLinks.hpp"
#include "lib/Network/networkObject.hpp"
#include "lib/Shape/shape.hpp"

class Object;

namespace ShadowCacheSource {
// Source positions of the cache's assertions.
constexpr const char *File = "Lib/shadow";
constexpr int GetShadowMainThreadLine = 176;
constexpr int EqualObjectLine = 227;
constexpr int BuildMainThreadLine = 92;
constexpr int EmptyAtEndLine = 131;
constexpr const char *MainThreadExpression = "CheckMainThread()";
constexpr const char *EqualObjectExpression = "entry->IsEqualObject(object)";
constexpr const char *EmptyAtEndExpression = "_data.MemoryControlled() == 0";
constexpr const char *LockedMessage = "Shadow locked";
} // namespace ShadowCacheSource

// One fitted copy: the object it belongs to, the object's transform and the
// level it was built from, and the copy itself.
class RemmemberShadow : public RefCount, public LinkBidirWithFrameStoreT<FrameStoreTraits> {
public:
  // The bytes charged for an entry beside its copy.
  static constexpr int32_t EntryBytes = 104;
  // The largest sum of squared transform changes that keeps a copy.
  static constexpr float MaxFrameChange2 = 0.0004f;

  RemmemberShadow() = default;
  ~RemmemberShadow() override;
  RemmemberShadow(const RemmemberShadow &) = delete;
  RemmemberShadow &operator=(const RemmemberShadow &) = delete;

  // Usable: no copy, or a copy with a vertex buffer or with its geometry in
  // memory.
  bool IsReady() const;
  // Whether the entry belongs to the object (a live owner compared by
  // address).
  bool IsEqualObject(const Object *object) const { return object && _owner.Get() == object; }
  // Makes the copy of the object's level anew under its current transform:
  // copied from the locked level, laid on the current landscape, flagged
  // 0x4 in place of 0x2, with a new vertex buffer. Charged to the shadow
  // budget.
  void Build(Object *object, int level);
  // The sum of the squared differences of the 12 transform values.
  float FrameChange2(const Matrix4P &transform) const;

  Shape *GetShape() const { return _shape; }
  // The bytes charged: the copy's memory + 104.
  int32_t GetSize() const;
  // The owner while it exists; null after it went.
  Object *GetOwner() const { return _owner.Get(); }
  // The owner exists, or its identity can still find it.
  bool IsOwnerKnown() const { return _owner.IsKnown(); }
  int GetLevel() const { return _level; }
  const Matrix4P &GetFrame() const { return _frame; }

private:
  // A link to the owner through its own soft-link tracker: it reads null
  // once the owner is destroyed, whatever kind of object the owner is.
  class OwnerLink {
  public:
    using Tracker = SoftLinkTracker<ObjectIdTraits>;
    OwnerLink() = default;
    ~OwnerLink() { Set(nullptr); }
    OwnerLink(const OwnerLink &) = delete;
    OwnerLink &operator=(const OwnerLink &) = delete;
    void Set(Object *object);
    Object *Get() const;
    bool IsKnown() const;

  private:
    Tracker *_tracker = nullptr;
  };

  Ref<Shape> _shape;
  OwnerLink _owner;
  Matrix4P _frame = MIdentity;
  int32_t _level = -1;
};

// The scene's cache of fitted copies. Its age list has three buckets: used
// in this frame, in the previous frame, earlier.
class ShadowCache : public MemoryFreeOnDemandHelper {
public:
  ShadowCache();
  // A cache that still holds entries reports it, then releases them as
  // Clear does, so that no owner keeps pointing at a freed entry.
  ~ShadowCache() override;
  ShadowCache(const ShadowCache &) = delete;
  ShadowCache &operator=(const ShadowCache &) = delete;

  // The fitted copy of the object's level, built or rebuilt when needed,
  // with its vertex buffer made; null when none could be built.
  Ref<Shape> GetShadow(Object *object, int level);
  // Drops every entry of the object and frees its block.
  void ForgetObject(Object *object);
  // Clears every owner's slot, releases the copies' vertex buffers and
  // drops every entry.
  void Clear();
  // Drops entries from the oldest end while their owner is gone or they
  // are not usable; stops at the first usable entry of a known owner.
  void CleanUp();
  // The per-frame step: the buckets age by one frame.
  void OnFrame();

  // ---- free on demand ----
  // Drops the oldest entry nobody else holds ("Shadow locked" for each one
  // skipped); its size, 0 when none could go.
  uint32_t FreeOneItem() override;
  float Priority() const override { return 0.2f; }
  RString GetDebugName() const override { return RString("Shadows"); }
  uint32_t MemoryControlled() const override { return uint32_t(_data.SizeUpTo(2)); }
  uint32_t MemoryControlledRecent() const override { return uint32_t(_data.SizeUpTo(1)); }
  void AgeRecent() override { OnFrame(); }

  const FrameStoreList<RemmemberShadow> &Entries() const { return _data; }

private:
  // The cache's reference is taken on adding and dropped on removing.
  void AddEntry(RemmemberShadow *entry);
  int32_t RemoveEntry(RemmemberShadow *entry);
  // Marks the entry used in this frame.
  void Touch(RemmemberShadow *entry);
  // Clears the slot of a live owner that still points to the entry.
  static void ClearOwnerSlot(RemmemberShadow *entry);

  FrameStoreList<RemmemberShadow> _data;
};
