#pragma once
// The two structures in which the land cache keeps its segments: a hash set
// keyed by the segment's rectangle and an intrusive least-recently-used
// list. The cache keeps every segment in both (LandCache::AddSegment and
// LandCache::RemoveSegment pair them).
#include <vector>

#include "Es/Types/refCount.hpp"
#include "lib/Landscape/landSegmentBase.hpp"

// Segments hashed by the first square of their rectangle; segments of one
// set never share it. Each bucket holds counted references.
class SegmentSet {
public:
  // The bucket count at start and after a clear with reset.
  static constexpr int InitialBuckets = 15;

  SegmentSet();
  SegmentSet(const SegmentSet &) = delete;
  SegmentSet &operator=(const SegmentSet &) = delete;

  // The slot of the segment whose rectangle begins at (xBeg, zBeg), or the
  // shared NotFound slot.
  const Ref<LandSegmentBase> &Find(const SegmentRect &rect) const;
  // Inserts the segment, or replaces the one whose rectangle begins at the
  // same square; returns the bucket index, or -1 when the set has no buckets.
  int Add(LandSegmentBase *segment);
  // Takes out the segment whose rectangle begins at the square of rect; true
  // when there was one. The last one out resets the set.
  bool Remove(const SegmentRect &rect);
  // Releases every bucket and segment; with reset the set gets
  // InitialBuckets empty buckets, else none.
  void Clear(bool reset);

  int Count() const { return _count; }
  int BucketCount() const { return static_cast<int>(_buckets.size()); }
  // The bucket of a rectangle: (zBeg x 33 + xBeg) mod the bucket count, in
  // unsigned arithmetic so that negative coordinates hash too.
  static int BucketOf(const SegmentRect &rect, int buckets);

  // The null entry that lookups of absent keys answer; callers compare the
  // returned slot with it.
  static const Ref<LandSegmentBase> &NotFound();

private:
  using Bucket = std::vector<Ref<LandSegmentBase>>;
  void Rehash(int buckets);
  static void Append(Bucket &bucket, LandSegmentBase *segment);

  std::vector<Bucket> _buckets;
  int _count = 0;
};

// An intrusive list of segments, least recently used first. The list holds
// one counted reference on each segment in it.
class SegmentList {
public:
  SegmentList() = default;
  ~SegmentList() { Clear(); }
  SegmentList(const SegmentList &) = delete;
  SegmentList &operator=(const SegmentList &) = delete;

  // Links a segment that is in no list at the tail (the most recent end).
  void Append(LandSegmentBase *segment);
  // Unlinks a segment of this list and drops the list's reference.
  void Remove(LandSegmentBase *segment);
  // Marks a segment of this list as the most recently used.
  void MoveToTail(LandSegmentBase *segment);
  // The least recently used segment; null when the list is empty.
  LandSegmentBase *First() const { return _first; }
  int Count() const { return _count; }
  void Clear();

private:
  LandSegmentBase *_first = nullptr;
  // The address of the last node's next field, or of _first.
  LandSegmentBase **_last = &_first;
  int _count = 0;
};
