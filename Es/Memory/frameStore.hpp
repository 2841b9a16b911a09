#pragma once
// Caches that age their unused items by frames: the global frame number the
// items are stamped with, the list link that records the stamp and the size
// counted for the item, and a cache of three age lists (stored in this
// frame, in the previous frame, earlier) with cumulative counts and sizes.
#include <algorithm>
#include <climits>
#include <cstdint>

#include "Es/Containers/listBidir.hpp"

// The frame number of the scene: 0 until something advances it.
int32_t GlobalFrameNumber();
void SetGlobalFrameNumber(int32_t frame);
// Advances the frame number by one; the world's frame steps call it.
void FrameCounterStep();

// The frame number an item reads when it is in no cache.
constexpr int32_t FrameNotStored = INT32_MIN;

// Where a frame-stamped cache takes its frame number from.
struct FrameStoreTraits {
  static int32_t GetFrameId() { return GlobalFrameNumber(); }
};

// The link of an item of a frame-stamped cache: the list node, the size
// counted for the item and the frame it was stored in.
template <class Traits>
class LinkBidirWithFrameStoreT : public TLinkBidir<1> {
public:
  int32_t GetStoredSize() const { return _storedSize; }
  int32_t GetFrameStored() const { return _frameStored; }
  bool IsStored() const { return _frameStored != FrameNotStored; }

  void SetStored(int32_t size) {
    _storedSize = size;
    _frameStored = Traits::GetFrameId();
  }
  void ClearStored() {
    _storedSize = 0;
    _frameStored = FrameNotStored;
  }

private:
  int32_t _storedSize = 0;
  int32_t _frameStored = FrameNotStored;
};

// Three age lists of unused items. Type derives from
// LinkBidirWithFrameStoreT<Traits>; the cache does not own the items: the
// caller deletes what it takes out.
template <class Type, class Traits = FrameStoreTraits>
class FramedMemoryControlledList {
public:
  using Link = LinkBidirWithFrameStoreT<Traits>;
  static constexpr int Ages = 3;

  FramedMemoryControlledList() = default;
  FramedMemoryControlledList(const FramedMemoryControlledList &) = delete;
  FramedMemoryControlledList &operator=(const FramedMemoryControlledList &) = delete;

  // Appends the item to list 0 with the size counted for it.
  void Add(Type *item, int32_t size) {
    _lists[0].Insert(item);
    for (int i = 0; i < Ages; ++i) _counts[i] += 1, _sizes[i] += size;
    static_cast<Link *>(item)->SetStored(size);
  }
  // Takes the item out of the cache: its age (frames since it was stored, at
  // most 2) says which cumulative values counted it. Returns the size it was
  // stored with.
  int32_t Remove(Type *item) {
    Link *link = static_cast<Link *>(item);
    int64_t age64 = int64_t(Traits::GetFrameId()) - int64_t(link->GetFrameStored());
    int age = int(std::clamp<int64_t>(age64, 0, Ages - 1));
    for (int i = age; i < Ages; ++i) _counts[i] -= 1, _sizes[i] -= link->GetStoredSize();
    int32_t size = link->GetStoredSize();
    static_cast<TLinkBidir<1> *>(link)->Unlink();
    link->ClearStored();
    return size;
  }
  // The oldest item (list 2, else 1, else 0) left in place; null when empty.
  Type *First() const {
    for (int i = Ages - 1; i >= 0; --i)
      if (Type *item = _lists[i].First()) return item;
    return nullptr;
  }
  // The oldest item (list 2, else 1, else 0), taken out, with the size it
  // was stored with; null when empty.
  Type *TakeOldest(int32_t *storedSize = nullptr) {
    for (int i = Ages - 1; i >= 0; --i) {
      if (Type *item = _lists[i].First()) {
        if (storedSize) *storedSize = static_cast<Link *>(item)->GetStoredSize();
        Remove(item);
        return item;
      }
    }
    return nullptr;
  }
  // The item after the given one from the oldest end towards the newest:
  // its neighbour in its own list, else the first item of the next younger
  // non-empty list; null after the newest item.
  Type *Next(const Type *item) const {
    for (int i = Ages - 1; i >= 0; --i) {
      if (_lists[i].Last() != item) continue;
      for (int j = i - 1; j >= 0; --j)
        if (Type *first = _lists[j].First()) return first;
      return nullptr;
    }
    return _lists[0].Next(item);
  }
  // Moves a stored item to the newest end of list 0; its counted size,
  // frame and the cumulative values stay as they are.
  void MoveToNewest(Type *item) {
    static_cast<TLinkBidir<1> *>(static_cast<Link *>(item))->Unlink();
    _lists[0].Insert(item);
  }
  // List 1 joins list 2 and list 0 joins list 1.
  void FrameStep() {
    _lists[2].Append(_lists[1]);
    _lists[1].Append(_lists[0]);
    _counts[1] = _counts[0], _sizes[1] = _sizes[0];
    _counts[0] = 0, _sizes[0] = 0;
  }

  // Unlinks every item (each keeps its stored size and frame) and zeroes the
  // counts and sizes.
  void Clear() {
    for (auto &list : _lists)
      while (Type *item = list.First()) static_cast<TLinkBidir<1> *>(static_cast<Link *>(item))->Unlink();
    for (int i = 0; i < Ages; ++i) _counts[i] = 0, _sizes[i] = 0;
  }

  // Cumulative values: index 0 list 0, 1 lists 0 and 1, 2 all lists.
  int32_t CountUpTo(int age) const { return _counts[age]; }
  int64_t SizeUpTo(int age) const { return _sizes[age]; }
  bool Empty() const { return _lists[0].Empty() && _lists[1].Empty() && _lists[2].Empty(); }
  const TListBidir<Type, 1> &List(int age) const { return _lists[age]; }

private:
  TListBidir<Type, 1> _lists[Ages];
  int32_t _counts[Ages] = {0, 0, 0};
  int64_t _sizes[Ages] = {0, 0, 0};
};

// The free-on-demand list of released items stamped with the global frame.
template <class Type>
using FrameStoreList = FramedMemoryControlledList<Type, FrameStoreTraits>;

// The link of an item of a FramedMemoryList: the frame-stamped link (the
// list node, the size the list counts for the item, the frame it was added
// in) and the generation it is in now (0 this frame, 1 last frame, 2
// older; -1 in no list).
class FramedMemoryLink : public LinkBidirWithFrameStoreT<FrameStoreTraits> {
public:
  int GetGeneration() const { return _generation; }

private:
  template <class>
  friend class FramedMemoryList;
  int8_t _generation = -1;
};

// Items in three generations by the frame they were added in (this frame,
// last frame, older), each a list from its oldest to its newest item with
// a byte total, and the item count. When the frame number has moved on
// since the list last looked, last frame's items join the newest end of
// the older ones and this frame's become last frame's (both join the older
// ones after a gap of more than one frame). Type derives from
// FramedMemoryLink; the list does not own its items.
template <class Type>
class FramedMemoryList {
  using Traits = FrameStoreTraits;

public:
  static constexpr int Generations = 3;

  FramedMemoryList() = default;
  FramedMemoryList(const FramedMemoryList &) = delete;
  FramedMemoryList &operator=(const FramedMemoryList &) = delete;
  ~FramedMemoryList() { Clear(); }

  // Adds the item at the newest end of this frame's list.
  void Add(Type *item, int32_t size) {
    Age();
    FramedMemoryLink *link = item;
    _lists[0].Insert(item);
    link->SetStored(size);
    link->_generation = 0;
    _bytes[0] += size;
    ++_count;
  }
  // Moves the item to the newest end of its own generation.
  void Touch(Type *item) {
    Age();
    const int generation = static_cast<FramedMemoryLink *>(item)->_generation;
    if (generation < 0) return;
    _lists[generation].Delete(item);
    _lists[generation].Insert(item);
  }
  // Takes the item out; answers the size it was counted with (0 for an
  // item in no list).
  int32_t Remove(Type *item) {
    Age();
    FramedMemoryLink *link = item;
    if (link->_generation < 0) return 0;
    _lists[link->_generation].Delete(item);
    _bytes[link->_generation] -= link->GetStoredSize();
    --_count;
    link->_generation = -1;
    return link->GetStoredSize();
  }
  // The oldest item of the oldest non-empty generation; null when empty.
  Type *First() {
    Age();
    for (int g = Generations - 1; g >= 0; --g)
      if (Type *item = _lists[g].First()) return item;
    return nullptr;
  }
  // The item after the given one, from the oldest towards the newest
  // across the generations; null after the newest.
  Type *Next(const Type *item) const {
    const int generation = static_cast<const FramedMemoryLink *>(item)->_generation;
    if (generation < 0) return nullptr;
    if (Type *next = _lists[generation].Next(item)) return next;
    for (int g = generation - 1; g >= 0; --g)
      if (Type *first = _lists[g].First()) return first;
    return nullptr;
  }
  // Every item joins the older ones, this frame's last.
  void AgeAll() {
    Age();
    Join(2, 1);
    Join(2, 0);
  }
  // Unlinks every item.
  void Clear() {
    for (int g = 0; g < Generations; ++g) {
      while (Type *item = _lists[g].First()) {
        _lists[g].Delete(item);
        static_cast<FramedMemoryLink *>(item)->_generation = -1;
      }
      _bytes[g] = 0;
    }
    _count = 0;
  }

  int Count() { return _count; }
  int64_t Bytes(int generation) {
    Age();
    return _bytes[generation];
  }
  int64_t TotalBytes() { return _bytes[0] + _bytes[1] + _bytes[2]; }
  // This frame's and last frame's bytes.
  int64_t RecentBytes() {
    Age();
    return _bytes[0] + _bytes[1];
  }

private:
  void Join(int to, int from) {
    for (Type *item = _lists[from].First(); item; item = _lists[from].Next(item))
      static_cast<FramedMemoryLink *>(item)->_generation = int8_t(to);
    _lists[to].Append(_lists[from]);
    _bytes[to] += _bytes[from];
    _bytes[from] = 0;
  }
  void Age() {
    const int32_t now = Traits::GetFrameId();
    if (now == _frame) return;
    const bool gap = uint32_t(now) - uint32_t(_frame) != 1u;
    _frame = now;
    Join(2, 1);
    Join(gap ? 2 : 1, 0);
  }

  TListBidir<Type, 1> _lists[Generations];
  int64_t _bytes[Generations] = {0, 0, 0};
  int _count = 0;
  int32_t _frame = Traits::GetFrameId();
};
