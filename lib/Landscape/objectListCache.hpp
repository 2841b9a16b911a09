#pragma once
// The caches that keep the object lists and map-object lists of land squares
// in memory while nobody uses them, aged by frames and evicted oldest first,
// and the file indexes that say where each square's lists lie in the world
// file (so that an evicted list can be read again).
#include <cstdint>

#include "Es/Containers/array.hpp"
#include "Es/Containers/quadtreeCont.hpp"
#include "Es/Memory/frameStore.hpp"
#include "Es/Memory/freeOnDemand.hpp"
#include "Es/Strings/rString.hpp"
#include "Es/Types/refCount.hpp"
#include "lib/Landscape/objectList.hpp"

// What a cache needs to know of its entries: the size charged for one, how
// the cache's use of one is given back, and the cache's weight and name.
template <class T>
struct CacheTraits;

template <>
struct CacheTraits<ObjectListFull> {
  static int32_t MemoryUsed(const ObjectListFull &list) { return list.GetMemoryUsed(); }
  // Drops the cache's use; the last use releases the objects and drops an
  // emptied list from its square of the global landscape.
  static void ReleaseUse(ObjectListFull &list);
  static constexpr float Priority = 0.25f;
  static constexpr const char *Name = "Object lists";
};

template <>
struct CacheTraits<MapObjectListFull> {
  static int32_t MemoryUsed(const MapObjectListFull &list) { return list.GetMemoryUsed(); }
  // Drops the cache's use; at 0 the map objects are destroyed.
  static void ReleaseUse(MapObjectListFull &list) {
    list.AddUsed(-1);
    if (list.GetUsed() == 0) list.Clear();
  }
  static constexpr float Priority = 0.1f;
  static constexpr const char *Name = "Map lists";
};

// Unused entries in three age lists (put in this frame, in the previous
// frame, earlier), with cumulative counts and memory totals. The cache holds
// one use of every entry it contains.
template <class T, class Traits = CacheTraits<T>>
class CacheContainer : public MemoryFreeOnDemandHelper {
public:
  CacheContainer() { EmptyInit(this); }
  // Evicts every entry.
  ~CacheContainer() override {
    while (T *entry = _lists.First()) Delete(entry);
  }
  CacheContainer(const CacheContainer &) = delete;
  CacheContainer &operator=(const CacheContainer &) = delete;

  // Appends the entry to list 0, stamped with the current frame, and takes
  // one use of it.
  void Add(T *entry) {
    entry->AddUsed(1);
    AddWithoutUse(entry);
  }
  // Takes the entry out and gives back the cache's use; answers the size it
  // was charged with.
  int32_t Delete(T *entry) {
    int32_t size = _lists.Remove(entry);
    Traits::ReleaseUse(*entry);
    return size;
  }

  float Priority() const override { return Traits::Priority; }
  RString GetDebugName() const override { return RString(Traits::Name); }
  uint32_t MemoryControlled() const override { return uint32_t(_lists.SizeUpTo(2)); }
  uint32_t MemoryControlledRecent() const override { return uint32_t(_lists.SizeUpTo(1)); }
  // The frame step: list 1 joins list 2 and list 0 joins list 1.
  virtual void Frame() { _lists.FrameStep(); }
  void AgeRecent() override { Frame(); }
  // Evicts the oldest entry (list 2, then 1, then 0); 0 when empty.
  uint32_t FreeOneItem() override {
    T *entry = _lists.First();
    return entry ? uint32_t(Delete(entry)) : 0;
  }
  virtual bool CheckIntegrity() const { return true; }

  // Cumulative figures: 0 list 0, 1 lists 0 and 1, 2 all lists.
  int32_t Count(int age) const { return _lists.CountUpTo(age); }
  int64_t Memory(int age) const { return _lists.SizeUpTo(age); }
  const TListBidir<T, 1> &List(int age) const { return _lists.List(age); }
  bool IsEmpty() const { return _lists.Empty(); }

protected:
  void AddWithoutUse(T *entry) { _lists.Add(entry, Traits::MemoryUsed(*entry)); }

  FramedMemoryControlledList<T, FrameStoreTraits> _lists;
};

// The cache of unused object lists of a streamed world.
class ObjectListCache : public CacheContainer<ObjectListFull>, public RefCount {
public:
  // Every cached list holds a static map object (negative id); reports "No
  // primary object found" at the first that does not.
  bool CheckIntegrity() const override;
};

// The cache of unused map-object lists of a streamed world.
class MapObjectListCache : public CacheContainer<MapObjectListFull>, public RefCount {
public:
  // Takes the entry out without giving back the cache's use.
  int32_t Remove(MapObjectListFull *entry) { return _lists.Remove(entry); }
  // On every use of a cached list: an entry cached in this frame only moves
  // to the end of list 0 (stamp and size kept); an older one is cached anew
  // with the current frame and a new size, without another use.
  void Refresh(MapObjectListFull *entry);
};

// Where the lists of every land square lie in the world file: a square owns
// the bytes from its offset to the offset of the next square in quad-tree
// order (the end offset after the last square). Also the model names the
// stored object records refer to by index.
class ObjectRectIndex : public RefCount {
public:
  // A 1 x 1 grid holding -1, end offset -1.
  ObjectRectIndex() : _offsets(1, 1, -1) {}

  // Resizes the grid to width x height squares, every offset -1.
  void Dim(int width, int height) { _offsets.Dim(width, height, -1); }
  QuadTreeCont<int32_t> &Offsets() { return _offsets; }
  const QuadTreeCont<int32_t> &Offsets() const { return _offsets; }
  int32_t GetEndOffset() const { return _endOffset; }
  void SetEndOffset(int32_t offset) { _endOffset = offset; }
  AutoArray<RStringB> &ModelNames() { return _modelNames; }
  const AutoArray<RStringB> &ModelNames() const { return _modelNames; }

  // The byte range of square (x, z); false when it is the last square (the
  // range ends at the end offset).
  bool GetRange(int x, int z, int32_t &start, int32_t &end) const;
  // No list of the square is stored: start not below end.
  bool IsEmpty(int x, int z) const;
  // Offsets never decrease in quad-tree order and none exceeds the end
  // offset; reports the first square that breaks this.
  bool CheckIntegrity() const;

private:
  AutoArray<RStringB> _modelNames;
  QuadTreeCont<int32_t> _offsets;
  int32_t _endOffset = -1;
};

// The same index for the map-object lists.
class MapObjectRectIndex : public ObjectRectIndex {};
