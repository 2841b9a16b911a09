#pragma once
// MapStringToClass: a hash map from a string key (taken from the item through
// the traits) to items stored by value in per-bucket containers. Lookups that
// find nothing return the map type's one static null item; callers compare
// with it (IsNull). The table exists only while the map holds items; buckets
// keep about 16 items on average before the table grows (15, 31, 63, ...).
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "Es/Containers/array.hpp"

// The first prime of the table sizes (5, 13, 31, ..., 66507787) that is >= n;
// n itself above the largest entry.
uint32_t NextHashTableSize(uint32_t n);

// Key helpers of the default traits: the string hash of the banks, and byte
// or ASCII-case-insensitive comparison.
uint32_t MapHashKey(const char *key);
uint32_t MapHashKeyNoCase(const char *key);
int MapCmpKey(const char *a, const char *b);
int MapCmpKeyNoCase(const char *a, const char *b);

// Default traits: the key is item.GetKey(), compared byte for byte.
template <class Type>
struct MapClassTraits {
  using KeyType = const char *;
  static uint32_t CalculateHashValue(const char *key) { return MapHashKey(key); }
  static int CmpKey(const char *a, const char *b) { return MapCmpKey(a, b); }
  static const char *GetKey(const Type &item) { return item.GetKey(); }
};

// The same key, hashed and compared ignoring ASCII case.
template <class Type>
struct MapClassTraitsNoCase : MapClassTraits<Type> {
  static uint32_t CalculateHashValue(const char *key) { return MapHashKeyNoCase(key); }
  static int CmpKey(const char *a, const char *b) { return MapCmpKeyNoCase(a, b); }
};

template <class Type, class Container = AutoArray<Type>, class Traits = MapClassTraits<Type>,
          class Allocator = MemAllocD>
class MapStringToClass {
public:
  static constexpr int DefaultTableCount = 15;
  // Items per bucket on average before the table grows.
  static constexpr int MaxAverageBucketSize = 16;

  MapStringToClass() = default;
  MapStringToClass(const MapStringToClass &src) { CopyFrom(src); }
  MapStringToClass &operator=(const MapStringToClass &src) {
    if (this != &src) {
      Clear(true);
      CopyFrom(src);
    }
    return *this;
  }
  ~MapStringToClass() { Clear(); }

  // The one null item of this map type ("not found"); lives to exit.
  static Type &Null() {
    static Type null{};
    return null;
  }
  static bool IsNull(const Type &item) { return &item == &Null(); }
  static bool NotNull(const Type &item) { return &item != &Null(); }

  int NItems() const { return _count; }
  int NTables() const { return _tableCount; }
  // Bucket i (0 <= i < NTables()); null while the map has no table.
  Container *GetTable(int i) { return _table ? _table + i : nullptr; }
  const Container *GetTable(int i) const { return _table ? _table + i : nullptr; }

  // The item with the key, or Null().
  Type &Find(const char *key) {
    if (!_table || _count == 0) return Null();
    Container &bucket = _table[HashIndex(key, _tableCount)];
    for (int i = 0; i < bucket.Size(); ++i) {
      if (Traits::CmpKey(Traits::GetKey(bucket[i]), key) == 0) return bucket[i];
    }
    return Null();
  }
  const Type &Find(const char *key) const { return const_cast<MapStringToClass *>(this)->Find(key); }
  Type &Get(const char *key) { return Find(key); }
  const Type &Get(const char *key) const { return Find(key); }

  // Inserts the item, or replaces the item with the same key. Returns the
  // bucket index, or -1 when no table can be made (bucket count <= 0).
  int Add(const Type &item) {
    const char *key = Traits::GetKey(item);
    Type &found = Find(key);
    if (NotNull(found)) {
      found = item;
      return HashIndex(key, _tableCount);
    }
    if (!_table && _tableCount <= 0) return -1;
    if (_count + 1 > MaxAverageBucketSize * _tableCount) {
      int i = _tableCount + 1;
      do {
        i *= 2;
      } while ((i - 1) * MaxAverageBucketSize < _count + 1);
      Rehash(i - 1);
    }
    if (!_table) _table = NewTable(_tableCount);
    int index = HashIndex(key, _tableCount);
    AddToBucket(_table[index], item);
    ++_count;
    return index;
  }

  // Removes the item with the key; an emptied map frees its table and goes
  // back to 15 buckets.
  bool Remove(const char *key) {
    if (_count == 0 || !_table) return false;
    Container &bucket = _table[HashIndex(key, _tableCount)];
    for (int i = 0; i < bucket.Size(); ++i) {
      if (Traits::CmpKey(Traits::GetKey(bucket[i]), key) == 0) {
        bucket.Delete(i);
        if (--_count == 0) Clear(true);
        return true;
      }
    }
    return false;
  }

  // Destroys every item and frees the table; with resetSize the bucket count
  // returns to 15.
  void Clear(bool resetSize = false) {
    if (_table) FreeTable(_table, _tableCount);
    _table = nullptr;
    _count = 0;
    if (resetSize) _tableCount = DefaultTableCount;
  }

  // Redistributes the items over n buckets. Without a table it only sets the
  // bucket count (n <= 0 then makes Add fail); a map holding items keeps its
  // table when n <= 0.
  void Rehash(int n) {
    if (_table) {
      if (n <= 0) return;
      Container *table = NewTable(n);
      for (int b = 0; b < _tableCount; ++b) {
        Container &bucket = _table[b];
        for (int i = 0; i < bucket.Size(); ++i) {
          AddToBucket(table[HashIndex(Traits::GetKey(bucket[i]), n)], std::move(bucket[i]));
        }
      }
      FreeTable(_table, _tableCount);
      _table = table;
    }
    _tableCount = n;
  }

  // Calls func(item, map, context) (or func(item)) for each item, bucket by
  // bucket. When a call changes the bucket count the walk starts again from
  // the first bucket; when it changes the current bucket's size the walk goes
  // on with the next bucket.
  template <class Func>
  void ForEach(Func &&func, void *context = nullptr) {
    int b = 0;
    while (_table && b < _tableCount) {
      Container *table = _table;
      int tableCount = _tableCount;
      bool restart = false;
      for (int i = 0; i < table[b].Size(); ++i) {
        int size = table[b].Size();
        if constexpr (std::is_invocable_v<Func &, Type &, MapStringToClass *, void *>) {
          func(table[b][i], this, context);
        } else {
          func(table[b][i]);
        }
        if (_table != table || _tableCount != tableCount) {
          restart = true;
          break;
        }
        if (table[b].Size() != size) break;
      }
      b = restart ? 0 : b + 1;
    }
  }

private:
  static int HashIndex(const char *key, int n) {
    return static_cast<int>(Traits::CalculateHashValue(key) % static_cast<uint32_t>(n));
  }

  // Bucket capacity doubles (from 1) until it holds one more item.
  template <class Item>
  static void AddToBucket(Container &bucket, Item &&item) {
    if (bucket.Size() >= bucket.MaxSize()) {
      int capacity = bucket.MaxSize() > 0 ? bucket.MaxSize() : 1;
      while (capacity < bucket.Size() + 1) capacity *= 2;
      bucket.Realloc(capacity);
    }
    bucket.Add(std::forward<Item>(item));
  }

  Container *NewTable(int n) {
    size_t bytes = sizeof(Container) * size_t(n);
    Container *table = static_cast<Container *>(_alloc.Alloc(bytes));
    for (int i = 0; i < n; ++i) ::new (static_cast<void *>(table + i)) Container;
    return table;
  }
  void FreeTable(Container *table, int n) {
    for (int i = 0; i < n; ++i) table[i].~Container();
    _alloc.Free(table);
  }

  void CopyFrom(const MapStringToClass &src) {
    _tableCount = src._tableCount;
    _count = src._count;
    if (src._table) {
      _table = NewTable(_tableCount);
      for (int i = 0; i < _tableCount; ++i) _table[i] = src._table[i];
    }
  }

  Container *_table = nullptr;
  int _tableCount = DefaultTableCount;
  int _count = 0;
  [[no_unique_address]] Allocator _alloc;
};
