/*
 * Implements the hashed set and the recency-ordered list of land segments. Set operations hash the
 * rectangle's first square to a bucket, then compare start squares within it; adding may first
 * grow and rehash the table. The list threads through links inside the segments, so it allocates
 * nothing. Each container counts its own references, independently of the other.
 */
#include "lib/Landscape/segmentSet.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "Es/Memory/neverDestroyed.hpp"

namespace {

// Buckets per item before the set grows.
constexpr int MaxItemsPerBucket = 4;
constexpr uint32_t RowFactor = 33;

bool SameStart(const SegmentRect &a, const SegmentRect &b) { return a.xBeg == b.xBeg && a.zBeg == b.zBeg; }

} // namespace

const Ref<LandSegmentBase> &SegmentSet::NotFound() {
  // Never destroyed: lookups during exit still get a valid null slot.
  static NeverDestroyed<Ref<LandSegmentBase>> notFound;
  return notFound.object;
}

SegmentSet::SegmentSet() : _buckets(InitialBuckets) {}

int SegmentSet::BucketOf(const SegmentRect &rect, int buckets) {
  // The casts make the sum wrap: zBeg 2, xBeg -1 gives 65, which is bucket 5 of 15.
  const uint32_t key = static_cast<uint32_t>(rect.zBeg) * RowFactor + static_cast<uint32_t>(rect.xBeg);
  return static_cast<int>(key % static_cast<uint32_t>(buckets));
}

const Ref<LandSegmentBase> &SegmentSet::Find(const SegmentRect &rect) const {
  if (_buckets.empty()) return NotFound();
  for (const Ref<LandSegmentBase> &slot : _buckets[BucketOf(rect, BucketCount())])
    if (SameStart(slot->GetRect(), rect)) return slot;
  return NotFound();
}

void SegmentSet::Append(Bucket &bucket, LandSegmentBase *segment) {
  // Capacity goes up in powers of two: a full bucket of 4 reserves 8.
  if (bucket.size() == bucket.capacity()) bucket.reserve(std::bit_ceil(bucket.size() + 1));
  bucket.emplace_back(segment);
}

void SegmentSet::Rehash(int buckets) {
  std::vector<Bucket> old(static_cast<size_t>(buckets));
  old.swap(_buckets);
  for (Bucket &bucket : old)
    for (Ref<LandSegmentBase> &slot : bucket)
      Append(_buckets[BucketOf(slot->GetRect(), buckets)], slot.GetRef());
}

int SegmentSet::Add(LandSegmentBase *segment) {
  if (_buckets.empty()) return -1;
  const SegmentRect &rect = segment->GetRect();
  int index = BucketOf(rect, BucketCount());
  for (Ref<LandSegmentBase> &slot : _buckets[index])
    if (SameStart(slot->GetRect(), rect)) {
      // Replacing leaves the count alone, so it cannot trigger growth.
      slot = segment;
      return index;
    }
  // With 15 buckets the 61st item triggers growth: i is 16, 8 * 16 - 4 = 124 is enough, and the
  // set gets 31 buckets.
  if (MaxItemsPerBucket * BucketCount() < _count + 1) {
    int i = BucketCount() + 1;
    while (8 * i - 4 < _count + 1) i *= 2;
    Rehash(2 * i - 1);
    // The modulus changed, so the earlier index is stale.
    index = BucketOf(rect, BucketCount());
  }
  Append(_buckets[index], segment);
  ++_count;
  return index;
}

bool SegmentSet::Remove(const SegmentRect &rect) {
  if (_buckets.empty()) return false;
  Bucket &bucket = _buckets[BucketOf(rect, BucketCount())];
  auto found =
      std::find_if(bucket.begin(), bucket.end(), [&](const Ref<LandSegmentBase> &s) { return SameStart(s->GetRect(), rect); });
  if (found == bucket.end()) return false;
  bucket.erase(found);
  // Clear destroys the buckets, so the reference to this one must not be used afterwards.
  if (--_count == 0) Clear(true);
  return true;
}

void SegmentSet::Clear(bool reset) {
  _buckets.clear();
  _count = 0;
  if (reset) _buckets.resize(InitialBuckets);
}

void SegmentList::Append(LandSegmentBase *segment) {
  segment->AddRef();
  segment->LinkAt(_last);
  _last = &segment->_next;
  ++_count;
}

void SegmentList::Remove(LandSegmentBase *segment) {
  if (!segment->IsInList()) return;
  // Must precede Unlink, while _prevNext still tells where the new tail link is.
  if (_last == &segment->_next) _last = segment->_prevNext;
  segment->Unlink();
  --_count;
  // Comes last, as it may free the segment.
  segment->Release();
}

void SegmentList::MoveToTail(LandSegmentBase *segment) {
  if (_last == &segment->_next) return;
  // Keeps the segment alive when Remove drops what may be its only reference.
  segment->AddRef();
  Remove(segment);
  Append(segment);
  segment->Release();
}

void SegmentList::Clear() {
  while (_first) Remove(_first);
}
