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
