#pragma once
// A map from a player id to a counted reference, laid out like the handle map
// of the event-to-callback thread: open addressing with linear probing, home
// slot id mod capacity, prime capacities at the load factor 0.5, removed
// slots reused by later inserts, and its own lock. Keys and values live in
// two parallel arrays; the ids 0xFFFFFFFF and 0xFFFFFFFE mark the empty and
// the removed slots and cannot be stored.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "Es/Containers/hashMap.hpp"
#include "Es/Threads/multisync.hpp"
#include "Es/Types/refCount.hpp"

template <class T>
class PlayerRefMap {
public:
  static constexpr uint32_t EmptyKey = 0xFFFFFFFFu;
  static constexpr uint32_t RemovedKey = 0xFFFFFFFEu;

  PlayerRefMap() = default;
  PlayerRefMap(const PlayerRefMap &) = delete;
  PlayerRefMap &operator=(const PlayerRefMap &) = delete;

  // True when the id held a value that was replaced; false for a new entry
  // or a reserved id (nothing stored, and the value released).
  bool Insert(uint32_t id, const Ref<T> &value)
  {
    if (id == EmptyKey || id == RemovedKey) return false;
    std::lock_guard<CriticalSection> guard(_lock);
    const int at = Probe(id);
    if (at >= 0) {
      _values[size_t(at)] = value;
      return true;
    }
    if (_keys.empty()) Grow(2);
    int tombstone = -1;
    for (uint32_t step = 0, slot = Home(id); step < Capacity(); ++step, slot = (slot + 1) % Capacity()) {
      if (_keys[slot] == EmptyKey) break;
      if (_keys[slot] == RemovedKey && tombstone < 0) tombstone = int(slot);
    }
    if (tombstone >= 0) {
      Put(uint32_t(tombstone), id, value);
      --_tombstones;
      return false;
    }
    if (_used + _tombstones + 1 >= _threshold) {
      const uint32_t k = _tombstones == 0 ? 1 : _tombstones < 6 ? 6 : _tombstones / 2 + 1;
      Grow(_used + k);
    }
    uint32_t slot = Home(id);
    while (_keys[slot] != EmptyKey) slot = (slot + 1) % Capacity();
    Put(slot, id, value);
    return false;
  }

  // The id's value, or the empty reference.
  Ref<T> Get(uint32_t id)
  {
    std::lock_guard<CriticalSection> guard(_lock);
    const int at = Probe(id);
    return at < 0 ? Ref<T>() : _values[size_t(at)];
  }

  // The removed value (empty when the id was not held).
  Ref<T> Remove(uint32_t id)
  {
    std::lock_guard<CriticalSection> guard(_lock);
    const int at = Probe(id);
    if (at < 0) return Ref<T>();
    Ref<T> value = _values[size_t(at)];
    _keys[size_t(at)] = RemovedKey;
    _values[size_t(at)] = nullptr;
    --_used;
    ++_tombstones;
    return value;
  }

  // Drops every value; the references are released outside the lock, so a
  // value's destructor may use the map.
  void Clear()
  {
    std::vector<Ref<T>> dropped;
    {
      std::lock_guard<CriticalSection> guard(_lock);
      dropped.swap(_values);
      _values.assign(_keys.size(), Ref<T>());
      std::fill(_keys.begin(), _keys.end(), EmptyKey);
      _used = 0;
      _tombstones = 0;
    }
  }

  // The ids and values held, in slot order.
  template <class F>
  void ForEach(F &&function)
  {
    std::vector<std::pair<uint32_t, Ref<T>>> items;
    {
      std::lock_guard<CriticalSection> guard(_lock);
      for (size_t i = 0; i < _keys.size(); ++i)
        if (_keys[i] != EmptyKey && _keys[i] != RemovedKey) items.emplace_back(_keys[i], _values[i]);
    }
    for (auto &item : items) function(item.first, item.second.GetRef());
  }

  uint32_t Used() const { return _used; }
  uint32_t Capacity() const { return uint32_t(_keys.size()); }

private:
  uint32_t Home(uint32_t id) const { return id % Capacity(); }
  void Put(uint32_t slot, uint32_t id, const Ref<T> &value)
  {
    _keys[slot] = id;
    _values[slot] = value;
    ++_used;
  }
  int Probe(uint32_t id) const
  {
    if (_keys.empty()) return -1;
    for (uint32_t step = 0, slot = Home(id); step < Capacity(); ++step, slot = (slot + 1) % Capacity()) {
      if (_keys[slot] == id) return int(slot);
      if (_keys[slot] == EmptyKey) return -1;
    }
    return -1;
  }
  // Room for n entries; the removed slots are dropped.
  void Grow(uint32_t n)
  {
    const uint32_t capacity = NextHashTableSize(uint32_t(double(n) / 0.5 + 1));
    std::vector<uint32_t> keys(capacity, EmptyKey);
    std::vector<Ref<T>> values(capacity);
    keys.swap(_keys);
    values.swap(_values);
    _tombstones = 0;
    _used = 0;
    _threshold = uint32_t(0.5 * capacity) + 1;
    for (size_t i = 0; i < keys.size(); ++i) {
      if (keys[i] == EmptyKey || keys[i] == RemovedKey) continue;
      uint32_t slot = Home(keys[i]);
      while (_keys[slot] != EmptyKey) slot = (slot + 1) % capacity;
      Put(slot, keys[i], values[i]);
    }
  }

  CriticalSection _lock;
  std::vector<uint32_t> _keys;
  std::vector<Ref<T>> _values;
  uint32_t _used = 0;
  uint32_t _tombstones = 0;
  uint32_t _threshold = 0;
};
