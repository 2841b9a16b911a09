#pragma once
// The shape bank: one shared model per (lower-case name, load flags),
// loaded on first request, and three free-on-demand lists of what nobody
// uses any more: models whose count reached zero, loaded levels whose last
// lock went and streamed level geometries whose last lock went. Items are
// taken back from the lists when asked for again, or released when the
// owner clears the cache.
#include <cstdint>
#include <vector>

#include "Es/Memory/frameStore.hpp"
#include "Es/Memory/freeOnDemand.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/lLinks.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Shape/shapeStreaming.hpp"

// The frame counter the caches stamp their entries with.
int32_t FreeOnDemandFrame();

class ShapeBank {
public:
  // Load flags ShapeBank::New reads; every bit is part of the key.
  static constexpr uint32_t LoadReversed = 0x01;
  static constexpr uint32_t LoadNoBankMark = 0x02;
  static constexpr uint32_t LoadNoVertexBufferUsage = 0x10;
  // The special flag a model gets unless LoadNoBankMark is given.
  static constexpr uint32_t BankModelMark = 0x20;
  static constexpr int InitialBuckets = 15;
  static constexpr int MaxAverageBucketSize = 16;

  ShapeBank();
  ~ShapeBank();
  ShapeBank(const ShapeBank &) = delete;
  ShapeBank &operator=(const ShapeBank &) = delete;

  // ---- model access ----
  // The shared model of the name and flags, created and loaded on first
  // request; never null (a missing file gives an empty model that keeps
  // its name).
  Ref<LODShapeWithShadow> New(const char *name, uint32_t flags = 0);
  // out = the registered model, else the model once its file is ready;
  // false while the file is not ready (nothing is created).
  bool Preload(int priority, const char *name, uint32_t flags, Ref<LODShapeWithShadow> &out);
  // The registered model of the interned lower-case name and flags; with
  // takeOut it leaves the list of unused models.
  LODShapeWithShadow *Find(const RStringB &key, uint32_t flags, bool takeOut);
  // Asks for a level to be drawn: once the level's data can be read now it
  // is loaded and, when it has no vertex buffer, the engine makes one of the
  // kind (3 for clutter and rain drops). True when the level is in memory.
  // Main thread only.
  bool RequestLevel(LODShape *shape, int level, int kind);
  // Releases everything in the three lists.
  void ClearCache();
  // Forgets every registered model (the models stay alive); 15 buckets.
  void ClearMap();
  // Shrinks the map and sets every model's buffer kind from its usage mode.
  void ResetVertexBufferKinds();
  void ReleaseAllVertexBuffers();
  // Writes the memory of the models' levels per kind.
  void ReportUsage() const;

  int NModels() const { return _count; }
  int NBuckets() const { return int(_buckets.size()); }

  // ---- callbacks from the models and levels ----
  // A named model whose count reached zero.
  void ShapeUnused(LODShapeWithShadow *shape);
  // A destroyed model's own entry leaves the map.
  void RemoveModel(const LODShapeWithShadow *shape);
  // First lock of a managed level: out of the list (its stored size), else
  // loaded (1 when loaded).
  int32_t LevelLocked(ShapeRefManaged *ref);
  // Last unlock: the loaded level joins the list of unused levels.
  void LevelUnlocked(ShapeRefManaged *ref);
  // Unloads the level (its geometry leaves the geometry list unreleased);
  // the bytes it was listed with.
  int32_t ReleaseLevel(ShapeRefManaged *ref);
  void ForgetLevel(ShapeRefManaged *ref);
  void ForgetGeometry(Shape *level);
  // Releases the level's geometry when it sits in the geometry list.
  void ReleaseCachedGeometry(Shape *level);

  // ---- geometry locks ----
  // True when the first lock found the geometry listed or loaded it.
  bool LockGeometry(Shape *level);
  void UnlockGeometry(Shape *level);

  // ---- the three lists ----
  FrameStoreList<Shape> &Geometries() { return _geometries; }
  FrameStoreList<ShapeRefManaged> &ShapeLevels() { return _shapeLevels; }
  FrameStoreList<LODShapeWithShadow> &LODShapes() { return _lodShapes; }
  // Free one item of a list: the bytes released (0 when empty).
  uint32_t FreeOneGeometry();
  uint32_t FreeOneLevel();
  uint32_t FreeOneModel();

  // The free-on-demand view of one list.
  class ListMemory : public MemoryFreeOnDemandHelper {
  public:
    enum Which { WGeometries, WShapeLevels, WLODShapes };
    ListMemory(ShapeBank &bank, Which which) : _bank(bank), _which(which) {}
    uint32_t FreeOneItem() override;
    float Priority() const override;
    RString GetDebugName() const override;
    uint32_t MemoryControlled() const override;
    uint32_t MemoryControlledRecent() const override;
    void AgeRecent() override;

  private:
    ShapeBank &_bank;
    Which _which;
  };
  ListMemory &GeometryMemory() { return _geometryMemory; }
  ListMemory &LevelMemory() { return _levelMemory; }
  ListMemory &ModelMemory() { return _modelMemory; }

private:
  // An entry keeps its model's key beside the weak link, so a lookup
  // compares without visiting the models.
  struct Entry {
    LLink<LODShapeWithShadow> link;
    RStringB name;
    uint32_t flags;
  };
  using Bucket = std::vector<Entry>;
  static uint32_t HashName(const char *name);
  void Register(LODShapeWithShadow *shape);
  void Rehash(int buckets);

  FrameStoreList<ShapeRefManaged> _shapeLevels;
  FrameStoreList<Shape> _geometries;
  FrameStoreList<LODShapeWithShadow> _lodShapes;
  std::vector<Bucket> _buckets;
  int _count = 0;
  ListMemory _geometryMemory{*this, ListMemory::WGeometries};
  ListMemory _levelMemory{*this, ListMemory::WShapeLevels};
  ListMemory _modelMemory{*this, ListMemory::WLODShapes};
};

// The one bank of the program, built on first use.
ShapeBank &GShapes();
// The bank, or null once it was destroyed at exit (models and levels that
// outlive it have nothing to leave).
ShapeBank *GShapesIfAlive();

// The per-job trim of the converter: forgets every registered model, then
// releases the bank's lists and the road type bank.
void FlushModelCaches();
