#pragma once
// Skinned levels: the bone weights of one vertex, the bone windows of
// sections over a level's sub-skeleton, and the bone order (parents before
// children) that sub-skeletons and bone trees are built in.
#include <cstdint>

#include "Es/Containers/array.hpp"

class Shape;

// Up to four bone influences of one vertex: a bone index (255 = no bone)
// and a weight byte each.
class BoneWeightList {
public:
  static constexpr int MaxBones = 4;
  static constexpr uint8_t NoBone = 255;
  struct Entry {
    uint8_t bone = NoBone;
    uint8_t weight = 0;
    // The 16-bit form (weight << 8) | bone.
    uint16_t Packed() const { return uint16_t(bone | (weight << 8)); }
  };

  int Count() const { return _count; }
  const Entry &operator[](int i) const { return _entries[i]; }
  // The entry's index; -1 (nothing stored) when four are held already.
  int Add(Entry entry);
  void SetCount(int count) { _count = count; }
  // Same count and, entry by entry, the same bones; weights not compared.
  bool SameBones(const BoneWeightList &other) const;

private:
  int32_t _count = 0;
  Entry _entries[MaxBones];
};

// The bones of one section and its window in the level's sub-skeleton list.
struct SectionBoneSet {
  AutoArray<int32_t> bones;
  int32_t windowStart = 0;
  int32_t windowLength = 0;
};

// Fits the section's bones into the window of bonesInterval entries of the
// sub-skeleton list starting at start, appending bones the window lacks
// while there is room; false when it does not fit.
bool FitBoneWindow(int start, int bonesInterval, AutoArray<int32_t> &subSkeleton, SectionBoneSet &section);
// Adds each bone of the vertex once to the section's set, and once to
// newBones when levelBones does not hold it yet.
void CollectVertexBones(const BoneWeightList &vertex, SectionBoneSet &section, const AutoArray<int32_t> &levelBones,
                        AutoArray<int32_t> &newBones);
// Skeleton bones of the input turned into sub-skeleton indices inside the
// window [start, end]; an entry without one is reported and skipped.
void RemapBonesToSubSkeleton(BoneWeightList &out, const BoneWeightList &in, const Shape &level, int start, int end);
// Depth-first walk from parent (-1: the roots) over the bones given by
// their parents, children in ascending order, optionally only the used
// ones: the child count of each visited node is written into tree (one
// byte per node, the start node first) and each visited bone appended to
// order.
void BuildBoneOrder(const AutoArray<int32_t> &parents, int parent, const AutoArray<bool> *used,
                    AutoArray<uint8_t> &tree, AutoArray<int32_t> &order);

// Half-open index ranges [begin, end).
struct IndexRange {
  int32_t begin = 0, end = 0;
};
// Widens the first range that overlaps or touches [begin, end), else appends.
void AddRange(AutoArray<IndexRange> &ranges, int begin, int end);
// Removes index from the range holding it (shortened, split or deleted).
void RemoveFromRanges(AutoArray<IndexRange> &ranges, int index);
