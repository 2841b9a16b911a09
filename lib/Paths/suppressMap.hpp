#pragma once
// The suppression map: what fire has left on the ground. Every line of fire
// is marked, cell by cell, in the suppression fields of the land squares it
// crosses where it runs within 2 m of the ground, and in the source lists of
// the road elements it passes. A mark is a bit naming one of the field's 32
// sources; the operative search rates the sources for its unit (known
// enemies heavily, other fire hardly at all, old fire less) and reads the
// marks back as cost.
#include <cstdint>
#include <vector>

#include "El/Math/math3dP.hpp"
#include "Es/Containers/array.hpp"
#include "Es/Containers/listBidir.hpp"
#include "Es/Containers/memAlloc.hpp"
#include "Es/Containers/quadtreeCont.hpp"
#include "Es/Memory/freeOnDemand.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Paths/supressIdList.hpp"

class AIBrain;
class Landscape;
class Object;

// The suppression of land square (x, z), linked into the cache's list of
// fields by last use; counted, so that an operative map can hold the fields
// of its squares while the cache may drop them.
class SuppressField : public RefCount, public TLinkBidir<> {
public:
  SuppressField(int x, int z) : _x(x), _z(z) {}
  SuppressField(const SuppressField &) = delete;
  SuppressField &operator=(const SuppressField &) = delete;

  // Forgets every source of the shooter: id, strength and priority 0, and
  // its bit cleared in every cell.
  virtual void RemoveSource(const Object *shooter) = 0;
  // The largest value for the unit among the sources that crossed cell
  // (i, j); 0 for a clear cell.
  virtual float GetValue(int i, int j, const SuppressWeights &weights) const = 0;

  int X() const { return _x; }
  int Z() const { return _z; }
  // Application time (ms) of the last hand-out by the cache.
  int32_t GetLastUsed() const { return _lastUsed; }
  void SetLastUsed(int32_t timeMs) { _lastUsed = timeMs; }

protected:
  int32_t _x, _z;
  int32_t _lastUsed = 0;
};

// A field with a mask per cell: bit k of cell (i, j) says that source k
// crossed it.
class SuppressFieldFull : public SuppressField, public SupressIdList {
public:
  static constexpr int Cells = 32;
  // The memory the cache counts for each field.
  static constexpr uint32_t MemoryUsed = 5536;

  SuppressFieldFull(int x, int z) : SuppressField(x, z) {}

  void RemoveSource(const Object *shooter) override;
  float GetValue(int i, int j, const SuppressWeights &weights) const override;
  // Clears bit k in every cell.
  void OnSlotReused(int k) override;

  uint32_t GetMask(int i, int j) const { return _masks[i + Cells * j]; }
  void Mark(int i, int j, int k) { _masks[i + Cells * j] |= 1u << k; }

private:
  uint32_t _masks[Cells * Cells] = {};
};

// What the operative map asks of the shared suppression cache.
class ISuppressCache {
public:
  ISuppressCache() = default;
  ISuppressCache(const ISuppressCache &) = delete;
  ISuppressCache &operator=(const ISuppressCache &) = delete;

  // Flags of GetField: only a stored field, nothing stamped or moved; and
  // no field made when none is stored.
  static constexpr uint32_t FlagStoredOnly = 0x20, FlagNoCreate = 8;

  // The field of land square (x, z); null outside the map. The cache holds
  // it, the caller does not: take a reference to keep it.
  virtual SuppressField *GetField(int x, int z, uint32_t flags) = 0;
  virtual void RemoveFieldAt(int x, int z) = 0;
  virtual void RemoveField(SuppressField *field) = 0;
  virtual void Unused() {}
  // The weighted sum of the cell values within the radius of the position
  // for the unit, falling linearly from the centre.
  virtual float GetSuppressionAround(const Vector3P &position, float radius, const AIBrain *brain) = 0;
  // Marks the line of fire from, to of the shooter with the strength and
  // the range left at from.
  virtual void AddSuppression(const Object *shooter, float strength, float range, const Vector3P &from,
                              const Vector3P &to) = 0;
  virtual ~ISuppressCache() = default;
  virtual int GetFieldCount() const = 0;
};

// The landscape's shared store of suppression fields by land square, given
// back least recently used first when memory runs short ("Suppression").
class SuppressCache : public ISuppressCache, public MemoryFreeOnDemandHelper {
public:
  // Lines of fire run within this height above the ground to mark a cell.
  static constexpr float MarkHeight = 2.0f;

  explicit SuppressCache(Landscape *landscape);
  ~SuppressCache() override;

  SuppressField *GetField(int x, int z, uint32_t flags) override;
  void RemoveFieldAt(int x, int z) override;
  void RemoveField(SuppressField *field) override;
  float GetSuppressionAround(const Vector3P &position, float radius, const AIBrain *brain) override;
  // A line whose ends are not finite does nothing; the walk is clipped to
  // the map, the range lowered by the length before the line enters it.
  void AddSuppression(const Object *shooter, float strength, float range, const Vector3P &from,
                      const Vector3P &to) override;
  int GetFieldCount() const override { return _count; }
  // Removes the least recently used field; answers its counted size (0
  // when empty).
  uint32_t FreeOne();
  // The sum of GetSuppressionAround for the weights already built.
  float GetSuppressionAround(const Vector3P &position, float radius, const SuppressWeights &weights);

  // ---- free on demand ----
  uint32_t FreeOneItem() override { return FreeOne(); }
  float Priority() const override { return 0.2f; }
  RString GetDebugName() const override { return RString("Suppression"); }
  uint32_t MemoryControlled() const override { return uint32_t(_count) * SuppressFieldFull::MemoryUsed; }

  Landscape *GetLandscape() const { return _landscape; }
  // The fields, oldest first.
  const TListBidir<SuppressField> &Fields() const { return _fields; }

  // ---- suppression segments ----
  // One stretch of fire as it was marked: who fired, the strength, the
  // range left at its start, and the two ends.
  struct Segment {
    // Kept for identity only; never dereferenced.
    const Object *shooter = nullptr;
    float hit = 0;
    float distance = 0;
    Vector3P from{0, 0, 0}, to{0, 0, 0};
  };
  // The record keeps this many of the newest segments, so that fire over a
  // long mission does not grow it without end.
  static constexpr int MaxSegments = 1024;
  // The newest segments, oldest first, in a ring that is allocated once.
  class SegmentRecord {
  public:
    size_t size() const { return _count; }
    bool empty() const { return _count == 0; }
    const Segment &operator[](size_t i) const { return _ring[(_first + i) % MaxSegments]; }
    const Segment &front() const { return (*this)[0]; }
    const Segment &back() const { return (*this)[_count - 1]; }
    struct Iterator {
      const SegmentRecord *record;
      size_t i;
      const Segment &operator*() const { return (*record)[i]; }
      Iterator &operator++() { return ++i, *this; }
      bool operator!=(const Iterator &other) const { return i != other.i; }
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, _count}; }
    // Appends the segment, dropping the oldest beyond MaxSegments.
    void Push(const Segment &segment);
    void clear() { _first = _count = 0; }

  private:
    std::vector<Segment> _ring;
    size_t _first = 0, _count = 0;
  };
  const SegmentRecord &Segments() const { return _segments; }
  void ClearSegments() { _segments.clear(); }

  // ---- suppression at a position ----
  // The suppression a soldier feels at the position; in this form one
  // value for every position, 0 until it is set.
  float GetSuppressionAt(const Vector3P &position) const { return _suppressionAt; }
  void SetSuppressionAt(float value) { _suppressionAt = value; }

private:
  // Marks the part of the line inside land square (x, z), from its entry to
  // its exit at s0..s1 metres along the line of direction D from from.
  void MarkSquare(int x, int z, const Object *shooter, const Vector3P &shooterPosition, float strength,
                  float range, const Vector3P &from, const Vector3P &direction, float s0, float s1);

  Landscape *_landscape;
  TListBidir<SuppressField> _fields;
  int _count = 0;
  QuadTreeCont<SuppressField *> _map;
  SegmentRecord _segments;
  float _suppressionAt = 0;
};

// Makes the landscape's suppression cache for its current grid.
SuppressCache *CreateSuppressCache(Landscape *landscape);
