#pragma once
// The AI's per-square caches that the landscape owns: the cache of operative
// fields (path-finding cost fields of land squares) and the cache of
// suppression fields. The path finding fills them; the landscape makes them
// for the current map and destroys them when the map changes.
#include <cstdint>
#include <set>
#include <utility>

#include "El/Math/math3dP.hpp"
#include "Es/Containers/quadtreeCont.hpp"
#include "Es/Memory/frameStore.hpp"
#include "Es/Memory/freeOnDemand.hpp"
#include "lib/Paths/operMap.hpp"
#include "lib/Paths/suppressMap.hpp"

class Landscape;
class Object;

// What the operative map asks of the shared field cache.
class IOperCache {
public:
  IOperCache() = default;
  IOperCache(const IOperCache &) = delete;
  IOperCache &operator=(const IOperCache &) = delete;

  // The field of land square (x, z), built with the flags when missing;
  // null outside the map. The cache holds it, the caller does not: take a
  // reference at once, since a later call may remove it.
  virtual OperField *GetField(int x, int z, uint32_t buildFlags) = 0;
  virtual void Unused() {}
  // Takes the field out; answers its counted size.
  virtual int32_t RemoveField(OperField *field) = 0;
  // Removes the fields unused for 1800 s, keeping at least 512.
  virtual void FreeOld() = 0;
  virtual ~IOperCache() = default;
  virtual int GetFieldCount() const = 0;
  // The stored field of the square, or null; nothing is stamped.
  virtual OperField *FindField(int x, int z) const = 0;
};

// The landscape's shared store of operative fields by land square, aged by
// frames and by the time each field was last handed out, and given back
// when memory runs short ("Path finding").
class OperCache : public IOperCache, public MemoryFreeOnDemandHelper {
public:
  // The limits on the fields held.
  static constexpr int FirstLimit = 512, SecondLimit = 2048, HardLimit = 8192;
  static constexpr float FirstAge = 60, SecondAge = 5, OldAge = 1800;

  explicit OperCache(Landscape *landscape);
  ~OperCache() override;

  OperField *GetField(int x, int z, uint32_t buildFlags) override;
  int32_t RemoveField(OperField *field) override;
  void FreeOld() override { FreeUnused(OldAge, FirstLimit); }
  int GetFieldCount() const override { return _fields.Count(); }
  OperField *FindField(int x, int z) const override;
  // From the oldest field of the oldest generation on, removes fields not
  // handed out for the given seconds, until one was or at most keep are
  // left.
  void FreeUnused(float seconds, int keep);
  // Removes the oldest field; answers its counted size (0 when empty).
  uint32_t FreeOne();

  // ---- free on demand ----
  uint32_t FreeOneItem() override { return FreeOne(); }
  float Priority() const override { return 1.0f; }
  RString GetDebugName() const override { return RString("Path finding"); }
  uint32_t MemoryControlled() const override { return uint32_t(_fields.TotalBytes()); }
  uint32_t MemoryControlledRecent() const override { return uint32_t(_fields.RecentBytes()); }
  void AgeRecent() override { _fields.AgeAll(); }

  // The landscape whose map the fields cover.
  Landscape *GetLandscape() const { return _landscape; }
  // The frame-aged list of the fields (tests read its totals).
  FramedMemoryList<OperField> &Fields() const { return _fields; }

private:
  Landscape *_landscape;
  mutable FramedMemoryList<OperField> _fields;
  QuadTreeCont<OperField *> _map;
};
