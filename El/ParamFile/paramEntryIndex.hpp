#pragma once
// The index that speeds up name lookups in large classes: a hash map from
// entry names (without ASCII case) to positions in the class's entry array.

#include <cstdint>
#include <vector>

#include "Es/Memory/smallObjectPool.hpp"
#include "Es/Strings/rString.hpp"

class IParamEntryIndex {
public:
  // The position of the name, or -1.
  virtual int Find(const char *name) const = 0;
  // False when the name was not there.
  virtual bool Remove(const char *name) = 0;
  // A name already present moves to the new position.
  virtual void Add(const RStringB &name, int position) = 0;
  virtual ~IParamEntryIndex() = default;
};

class ParamEntryIndex : public IParamEntryIndex {
public:
  static constexpr int InitialBuckets = 15;

  int Find(const char *name) const override;
  bool Remove(const char *name) override;
  void Add(const RStringB &name, int position) override;

  // Makes room for n items: more buckets when they would hold more than 16
  // on average.
  void Reserve(int n);
  // Lets every bucket's storage shrink to its content.
  void Compact();
  int GetBucketCount() const { return _bucketCount; }
  int GetCount() const { return _count; }

  // h = h * 33 + c over the bytes, 'A'..'Z' folded to lower case.
  static uint32_t Hash(const char *name);
  // Equal without ASCII case.
  static bool EqualNames(const char *a, const char *b);

private:
  struct Item {
    RStringB name;
    int32_t position;
  };
  std::vector<Item> &BucketOf(const char *name);
  const std::vector<Item> *BucketOfConst(const char *name) const;
  void Rebuild(int bucketCount);

  std::vector<std::vector<Item>> _buckets; // empty while no item is held
  int _bucketCount = InitialBuckets;
  int _count = 0;
};

// The lookup a class builds for itself once it holds more than a few
// entries: positions in an open-addressed table with the name hashes beside
// them (without ASCII case). Names are read from the entries, so the table
// holds no strings and is one allocation. Of equal names the first position
// is kept, as a linear search finds it.
class ParamEntryFinder {
public:
  // The finder and its table come from the small-object pool, made with the
  // class and gone with it.
  SMALL_OBJECT_POOL_OPERATORS
  ParamEntryFinder() = default;
  ~ParamEntryFinder();
  ParamEntryFinder(const ParamEntryFinder &) = delete;
  ParamEntryFinder &operator=(const ParamEntryFinder &) = delete;

  // nameAt(position) gives the name of the entry at a position.
  template <class NameAt> int Find(const char *name, const NameAt &nameAt) const {
    return FindHashed(name, ParamEntryIndex::Hash(name), nameAt);
  }
  // Find with the name's hash (ParamEntryIndex::Hash) given.
  template <class NameAt> int FindWithHash(const char *name, uint32_t hash, const NameAt &nameAt) const {
    return FindHashed(name, hash, nameAt);
  }
  // Adds the entry at position unless its name is there already.
  template <class NameAt> void Add(int position, const NameAt &nameAt) {
    const char *name = nameAt(position);
    uint32_t hash = ParamEntryIndex::Hash(name);
    if (FindHashed(name, hash, nameAt) >= 0) return;
    if (2 * (_count + 1) > _mask + 1) Grow();
    Insert(position, hash);
  }
  // Adds the entry at position whose name, of that hash, a search has just
  // not found.
  void AddAbsent(int position, uint32_t hash) {
    if (2 * (_count + 1) > _mask + 1) Grow();
    Insert(position, hash);
  }
  // Makes room for count entries in all: the table takes at once the size
  // that adding them one by one would grow it to.
  void Reserve(uint32_t count);

private:
  struct Slot {
    int32_t position; // -1: empty
    uint32_t hash;
  };
  template <class NameAt> int FindHashed(const char *name, uint32_t hash, const NameAt &nameAt) const;
  void Insert(int position, uint32_t hash);
  void Grow();
  // A table of size slots (a power of two of 32 or more) with the entries.
  void Resize(uint32_t size);

  Slot *_slots = nullptr;
  uint32_t _mask = 0; // slot count - 1 (a power of two minus one)
  uint32_t _count = 0;
};

template <class NameAt>
int ParamEntryFinder::FindHashed(const char *name, uint32_t hash, const NameAt &nameAt) const {
  if (!_slots) return -1;
  for (uint32_t i = hash & _mask;; i = (i + 1) & _mask) {
    const Slot &slot = _slots[i];
    if (slot.position < 0) return -1;
    if (slot.hash != hash) continue;
    // A name searched by an interned name is mostly that very text.
    const char *found = nameAt(slot.position);
    if (found == name || ParamEntryIndex::EqualNames(found, name)) return slot.position;
  }
}
