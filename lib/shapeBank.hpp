#pragma once
// The shape bank in its least form: models shared by name and loaded on
// first use, released once nothing else holds them (after each job) or all
// at once (at shut-down); the list of streamed levels that may be unloaded
// (unlocked, oldest first) and the list of level geometries that may be
// dropped, each stamped with the free-on-demand frame.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Es/Types/refCount.hpp"

class LODShape;
class Shape;
class ShapeRefManaged;

// The frame counter the caches stamp their entries with.
int32_t FreeOnDemandFrame();

class ShapeBank {
public:
  // Load flag: the model is not marked as the bank's (special flag 0x20).
  static constexpr uint32_t LoadNoBankMark = 2;
  static constexpr uint32_t BankModelMark = 0x20;

  ShapeBank() = default;
  ~ShapeBank();
  ShapeBank(const ShapeBank &) = delete;
  ShapeBank &operator=(const ShapeBank &) = delete;

  // The shared model of that name (ASCII case ignored), loaded on first
  // use; null when it cannot be loaded.
  Ref<LODShape> New(const char *name, uint32_t loadFlags = 0);
  // The model when it is in the bank.
  LODShape *Find(const char *name) const;
  int NModels() const { return int(_models.size()); }
  // Releases every model that nothing but the bank holds.
  void ReleaseUnused();
  // Releases all models.
  void Clear();

  // ---- releasable levels ----
  // Takes a listed level off the list; loads an unlisted one that is not
  // in memory.
  void TakeLevel(ShapeRefManaged *ref);
  // Lists the level with its memory size and the current frame.
  void ReleaseLevel(ShapeRefManaged *ref);
  // Takes the level off the list when it is there (nothing else).
  void UnlinkLevel(ShapeRefManaged *ref);
  // Unloads listed levels, oldest first, until at most keep bytes stay
  // listed; the bytes freed.
  int64_t FreeLevels(int64_t keep);
  int NReleasableLevels() const { return _levelCount; }
  int64_t ReleasableLevelMemory() const { return _levelMemory; }

  // ---- releasable geometries ----
  // The level's geometry is needed: off the list, or read again.
  void LockGeometry(Shape *shape);
  // The geometry may be dropped when memory is needed.
  void UnlockGeometry(Shape *shape);
  // Forgets a level that goes away.
  void ForgetGeometry(const Shape *shape);
  // Drops listed geometries, oldest first, until at most keep stay listed.
  int FreeGeometries(int keep);
  int NReleasableGeometries() const { return int(_geometries.size()); }

private:
  std::map<std::string, Ref<LODShape>> _models;
  ShapeRefManaged *_first = nullptr;
  ShapeRefManaged *_last = nullptr;
  int _levelCount = 0;
  int64_t _levelMemory = 0;
  struct ListedGeometry {
    Shape *shape;
    int32_t frame;
  };
  std::vector<ListedGeometry> _geometries;
};

// The one bank of the program.
ShapeBank &GShapeBank();
