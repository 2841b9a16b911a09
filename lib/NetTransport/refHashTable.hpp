#pragma once
// An open-addressing hash table of counted references with a lock of its
// own (taken by every operation, recursive on one thread). A table that is
// only ever reached under its owner's lock is made without one (ownLock
// false): its operations and Lock/Unlock then take nothing. The key of an
// entry comes from the entry itself through Traits::KeyOf (a 64-bit value);
// the home slot is key mod capacity and probing steps one slot forward.
// Removed slots stay as tombstones until the next resize.
#include <cstdint>
#include <mutex>
#include <vector>

#include "Es/Containers/hashMap.hpp"
#include "Es/Threads/multisync.hpp"
#include "Es/Types/refCount.hpp"

template <class Entry, class Traits> class RefHashTable {
public:
  // Room for room entries at the load factor maxLoad (0 = no slots yet).
  explicit RefHashTable(uint32_t room = 0, float maxLoad = 0.5f, bool ownLock = true)
      : _lock(ownLock), _maxLoad(maxLoad) {
    if (room > 0) Resize(room);
  }
  ~RefHashTable() { DropAll(); }
  RefHashTable(const RefHashTable &) = delete;
  RefHashTable &operator=(const RefHashTable &) = delete;

  // Slots for n entries; nothing when n < used. Tombstones vanish.
  void Resize(uint32_t n) {
    std::lock_guard<CriticalSection> guard(_lock);
    if (n < _used) return;
    const uint32_t capacity = NextHashTableSize(uint32_t(float(n) / _maxLoad + 1));
    std::vector<Entry *> old(capacity, nullptr);
    old.swap(_slots);
    _tombstones = 0;
    _growLimit = uint32_t(float(capacity) * _maxLoad) + 1;
    for (Entry *e : old)
      if (IsObject(e)) _slots[EmptySlotFrom(Home(Traits::KeyOf(e)))] = e;
  }

  // Stores the entry; an entry of the same key is replaced and handed out
  // through previous (answer true). Null stores nothing (false).
  bool Insert(Entry *entry, Ref<Entry> *previous = nullptr) {
    if (previous) *previous = nullptr;
    if (!IsObject(entry)) return false;
    std::lock_guard<CriticalSection> guard(_lock);
    if (_slots.empty()) Resize(2);
    const uint64_t key = Traits::KeyOf(entry);
    const uint32_t capacity = Capacity();
    uint32_t at = Home(key);
    int tombstone = -1;
    for (uint32_t step = 0; step < capacity; ++step, at = Step(at)) {
      Entry *e = _slots[at];
      if (!e) break;
      if (e == Tombstone()) {
        tombstone = int(at);
        continue;
      }
      if (Traits::KeyOf(e) == key) {
        entry->AddRef();
        if (previous) *previous = e;
        e->Release();
        _slots[at] = entry;
        return true;
      }
    }
    entry->AddRef();
    if (tombstone >= 0) {
      _slots[tombstone] = entry;
      --_tombstones;
    } else {
      if (_used + _tombstones + 1 >= _growLimit) {
        const uint32_t more = _tombstones == 0 ? 1 : _tombstones < 6 ? 6 : _tombstones / 2 + 1;
        Resize(_used + more);
      }
      _slots[EmptySlotFrom(Home(key))] = entry;
    }
    ++_used;
    return false;
  }

  Ref<Entry> Find(uint64_t key) {
    std::lock_guard<CriticalSection> guard(_lock);
    const int at = SlotOf(key);
    return at < 0 ? nullptr : _slots[at];
  }
  bool Contains(uint64_t key) {
    std::lock_guard<CriticalSection> guard(_lock);
    return SlotOf(key) >= 0;
  }
  // The slot becomes a tombstone; the entry is handed out through removed.
  bool Remove(uint64_t key, Ref<Entry> *removed = nullptr) {
    if (removed) *removed = nullptr;
    std::lock_guard<CriticalSection> guard(_lock);
    const int at = SlotOf(key);
    if (at < 0) return false;
    Entry *e = _slots[at];
    _slots[at] = Tombstone();
    --_used;
    ++_tombstones;
    if (removed) *removed = e;
    e->Release();
    return true;
  }
  // Every slot empty; the capacity stays.
  void Clear() {
    std::lock_guard<CriticalSection> guard(_lock);
    DropAll();
  }

  // Iteration: First sets position 0; both answer the first live entry at
  // or after the position and set it to the index after that entry, or -1
  // with an empty answer at the end.
  Ref<Entry> First(int &position) {
    position = 0;
    return Next(position);
  }
  Ref<Entry> Next(int &position) {
    std::lock_guard<CriticalSection> guard(_lock);
    for (int i = position < 0 ? int(Capacity()) : position; i < int(Capacity()); ++i)
      if (IsObject(_slots[i])) {
        position = i + 1;
        return _slots[i];
      }
    position = -1;
    return nullptr;
  }
  // Round robin from a saved position (initially -1): the slot at the
  // position first, up to the end, then from 0 back to the position. The
  // position becomes the index after the entry answered; after the last
  // slot that is the capacity, which starts the next turn at slot 0.
  Ref<Entry> NextRoundRobin(int &saved) {
    std::lock_guard<CriticalSection> guard(_lock);
    const int capacity = int(Capacity());
    if (capacity == 0) return nullptr;
    int start = saved < 0 || saved >= capacity ? 0 : saved;
    for (int step = 0; step < capacity; ++step) {
      const int i = (start + step) % capacity;
      if (IsObject(_slots[i])) {
        saved = i + 1;
        return _slots[i];
      }
    }
    return nullptr;
  }

  void Lock() { _lock.Lock(); }
  void Unlock() { _lock.Unlock(); }
  uint32_t Used() const { return _used; }
  uint32_t Capacity() const { return uint32_t(_slots.size()); }
  uint32_t Tombstones() const { return _tombstones; }

private:
  static Entry *Tombstone() { return reinterpret_cast<Entry *>(uintptr_t(1)); }
  static bool IsObject(const Entry *e) { return e && e != Tombstone(); }
  uint32_t Home(uint64_t key) const { return uint32_t(key % _slots.size()); }
  uint32_t Step(uint32_t at) const { return at + 1 == Capacity() ? 0 : at + 1; }
  uint32_t EmptySlotFrom(uint32_t at) const {
    while (_slots[at]) at = Step(at);
    return at;
  }
  int SlotOf(uint64_t key) const {
    if (_slots.empty()) return -1;
    uint32_t at = Home(key);
    for (uint32_t step = 0; step < Capacity(); ++step, at = Step(at)) {
      Entry *e = _slots[at];
      if (!e) return -1;
      if (e != Tombstone() && Traits::KeyOf(e) == key) return int(at);
    }
    return -1;
  }
  void DropAll() {
    for (Entry *&e : _slots) {
      Entry *old = e;
      e = nullptr;
      if (IsObject(old)) old->Release();
    }
    _used = 0;
    _tombstones = 0;
  }

  CriticalSection _lock;
  std::vector<Entry *> _slots;
  uint32_t _used = 0;
  uint32_t _tombstones = 0;
  float _maxLoad;
  uint32_t _growLimit = 0;
};
