/*
 * Finds an entry's position by its name without regard to ASCII case, in two ways. ParamEntryIndex
 * keeps the names in hash buckets and can move or remove single names, while ParamEntryFinder
 * keeps just positions and hashes in one probed table and reads the names through its caller. Both
 * depend on positions staying true to the entry array, so code that shifts entries must update or
 * drop them.
 */
#include "El/ParamFile/paramEntryIndex.hpp"

#include "Es/Strings/crt.hpp"

// For "AB" the letters fold to 97 and 98, giving 97 * 33 + 98 = 3299, which is bucket 14 of 15.
// Longer names wrap modulo 2^32.
uint32_t ParamEntryIndex::Hash(const char *name) {
  uint32_t h = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; ++p) {
    h = h * 33 + static_cast<unsigned char>(AsciiLower(static_cast<char>(*p)));
  }
  return h;
}

bool ParamEntryIndex::EqualNames(const char *a, const char *b) { return stricmp(a, b) == 0; }

std::vector<ParamEntryIndex::Item> &ParamEntryIndex::BucketOf(const char *name) {
  if (_buckets.empty()) _buckets.resize(static_cast<size_t>(_bucketCount));
  return _buckets[Hash(name) % static_cast<uint32_t>(_bucketCount)];
}

const std::vector<ParamEntryIndex::Item> *ParamEntryIndex::BucketOfConst(const char *name) const {
  if (_buckets.empty()) return nullptr;
  return &_buckets[Hash(name) % static_cast<uint32_t>(_bucketCount)];
}

int ParamEntryIndex::Find(const char *name) const {
  const std::vector<Item> *bucket = BucketOfConst(name);
  if (!bucket) return -1;
  for (const Item &item : *bucket) {
    if (stricmp(item.name.Data(), name) == 0) return item.position;
  }
  return -1;
}

void ParamEntryIndex::Rebuild(int bucketCount) {
  std::vector<std::vector<Item>> old;
  old.swap(_buckets);
  _bucketCount = bucketCount;
  _buckets.resize(static_cast<size_t>(bucketCount));
  for (std::vector<Item> &bucket : old) {
    for (Item &item : bucket) BucketOf(item.name.Data()).push_back(std::move(item));
  }
}

void ParamEntryIndex::Reserve(int n) {
  // For n = 241 the 15 buckets hold 240 at 16 each, so b becomes 16, 16 * 32 - 16 = 496 is enough,
  // and 31 buckets are made.
  if (_bucketCount * 16 >= n) return;
  int b = _bucketCount + 1;
  while (b * 32 - 16 < n) b *= 2;
  Rebuild(2 * b - 1);
}

void ParamEntryIndex::Add(const RStringB &name, int position) {
  if (const std::vector<Item> *bucket = BucketOfConst(name.Data())) {
    for (const Item &item : *bucket) {
      if (stricmp(item.name.Data(), name.Data()) == 0) {
        const_cast<Item &>(item).position = position;
        return;
      }
    }
  }
  // Runs before BucketOf, since a rebuild would invalidate a bucket reference.
  Reserve(_count + 1);
  BucketOf(name.Data()).push_back(Item{name, position});
  ++_count;
}

bool ParamEntryIndex::Remove(const char *name) {
  if (_buckets.empty()) return false;
  std::vector<Item> &bucket = BucketOf(name);
  for (size_t i = 0; i < bucket.size(); ++i) {
    if (stricmp(bucket[i].name.Data(), name) == 0) {
      bucket.erase(bucket.begin() + static_cast<std::ptrdiff_t>(i));
      if (--_count == 0) {
        std::vector<std::vector<Item>>().swap(_buckets);
        _bucketCount = InitialBuckets;
      }
      return true;
    }
  }
  return false;
}

void ParamEntryIndex::Compact() {
  for (std::vector<Item> &bucket : _buckets) bucket.shrink_to_fit();
}

// Linear probing ends only at an empty slot, so the callers keep the table at most half full.
void ParamEntryFinder::Insert(int position, uint32_t hash) {
  uint32_t i = hash & _mask;
  while (_slots[i].position >= 0) i = (i + 1) & _mask;
  _slots[i] = Slot{position, hash};
  ++_count;
}

ParamEntryFinder::~ParamEntryFinder() {
  if (_slots) SmallObjectPool::Free(_slots, (_mask + 1) * sizeof(Slot));
}

void ParamEntryFinder::Grow() { Resize(_slots ? 2 * (_mask + 1) : 32); }

void ParamEntryFinder::Reserve(uint32_t count) {
  uint32_t size = _slots ? _mask + 1 : 32;
  while (2 * static_cast<uint64_t>(count) > size) size *= 2;
  if (!_slots || size != _mask + 1) Resize(size);
}

void ParamEntryFinder::Resize(uint32_t size) {
  Slot *old = _slots;
  uint32_t oldSize = old ? _mask + 1 : 0;
  _slots = static_cast<Slot *>(SmallObjectPool::Allocate(size * sizeof(Slot)));
  for (uint32_t i = 0; i < size; ++i) _slots[i] = Slot{-1, 0};
  _mask = size - 1;
  _count = 0;
  // The stored hashes suffice to place the entries again, so no names are read.
  for (uint32_t i = 0; i < oldSize; ++i) {
    if (old[i].position >= 0) Insert(old[i].position, old[i].hash);
  }
  if (old) SmallObjectPool::Free(old, oldSize * sizeof(Slot));
}
