/*
 * Gathers the skeleton bones that a section's vertices use, fits them into a window of the level's
 * sub-skeleton list and rewrites vertex weights as indices into that list. CollectVertexBones
 * fills the section's set, FitBoneWindow places the set in the list, and RemapBonesToSubSkeleton
 * then needs the level's map from skeleton bones to list positions. BuildSubSkeleton derives a
 * list from the used bones instead, through the parent-first walk of BuildBoneOrder. The two
 * functions at the end maintain lists of index ranges.
 */
#include "lib/Shape/skinning.hpp"

#include "Es/Framework/appFrame.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Animation/rtAnimation.hpp"

namespace {
constexpr const char *SkinningSource = "lib/Shape/Shape";
constexpr int LineBonesInterval = 4870;
constexpr int LineSkeletonIndex = 4925;
constexpr int LineFound = 4932;
constexpr int MaxBonesInterval = 128;

// The bounds are clamped to the list, so a caller may pass a window that reaches past its end.
int FindInRange(const AutoArray<int32_t> &list, int begin, int end, int value) {
  if (begin < 0) begin = 0;
  if (end > list.Size()) end = list.Size();
  for (int i = begin; i < end; ++i)
    if (list[i] == value) return i;
  return -1;
}
} // namespace

// ---- bone weights of a vertex ----------------------------------------------------------

int BoneWeightList::Add(Entry entry) {
  if (_count >= MaxBones) return -1;
  _entries[_count] = entry;
  return _count++;
}

bool BoneWeightList::SameBones(const BoneWeightList &other) const {
  if (_count != other._count) return false;
  // SetCount takes any number, so the loop is also bounded by the size of the entry array.
  for (int i = 0; i < _count && i < MaxBones; ++i)
    if (_entries[i].bone != other._entries[i].bone) return false;
  return true;
}

// ---- bone windows ----------------------------------------------------------------------

bool FitBoneWindow(int start, int bonesInterval, AutoArray<int32_t> &subSkeleton, SectionBoneSet &section) {
  if (bonesInterval > MaxBonesInterval)
    FailedAssertion(SkinningSource, LineBonesInterval, "bonesInterval <= 128");
  // Entries the window can still take: with start 10, an interval of 8 and 15 listed bones, 3 more
  // fit. A list that already runs past the window leaves room for none, and then only bones found
  // inside it are accepted.
  int room = start + bonesInterval - subSkeleton.Size();
  if (room < 0) room = 0;
  // Starting one below the window gives an empty bone set a length of 0.
  int highest = start - 1;
  AutoArray<int32_t> missing;
  for (int i = 0; i < section.bones.Size(); ++i) {
    int bone = section.bones[i];
    int at = FindInRange(subSkeleton, start, start + bonesInterval, bone);
    if (at >= 0) {
      if (at > highest) highest = at;
    } else {
      // Nothing has been appended yet at this point, so a failed fit leaves the list and the
      // section as they were.
      if (missing.Size() >= room) return false;
      missing.Add(bone);
    }
  }
  for (int i = 0; i < missing.Size(); ++i) {
    int at = subSkeleton.Add(missing[i]);
    if (at > highest) highest = at;
  }
  section.windowStart = start;
  // The length ends at the highest bone in use, not at the full interval: start 10 with bones at
  // 10 and 14 gives 5.
  section.windowLength = highest - start + 1;
  return true;
}

void CollectVertexBones(const BoneWeightList &vertex, SectionBoneSet &section, const AutoArray<int32_t> &levelBones,
                        AutoArray<int32_t> &newBones) {
  for (int i = 0; i < vertex.Count(); ++i) {
    // An influence without a bone is collected as -1 and takes one place in the set like a real
    // bone.
    int bone = vertex[i].bone == BoneWeightList::NoBone ? -1 : vertex[i].bone;
    if (FindInRange(section.bones, 0, section.bones.Size(), bone) < 0) section.bones.Add(bone);
    if (FindInRange(levelBones, 0, levelBones.Size(), bone) < 0 && FindInRange(newBones, 0, newBones.Size(), bone) < 0)
      newBones.Add(bone);
  }
}

void RemapBonesToSubSkeleton(BoneWeightList &out, const BoneWeightList &in, const Shape &level, int start, int end) {
  const AutoArray<AutoArray<int32_t>> &map = level.SkeletonToSubSkeleton();
  // out is emptied before in is read, so the two must be different objects.
  out.SetCount(0);
  for (int i = 0; i < in.Count(); ++i) {
    const BoneWeightList::Entry &entry = in[i];
    static const AutoArray<int32_t> none;
    const AutoArray<int32_t> *candidates = &none;
    if (entry.bone != BoneWeightList::NoBone) {
      if (entry.bone >= map.Size()) {
        FailedAssertion(SkinningSource, LineSkeletonIndex, "(si) < _skeletonToSubSkeleton.Size()");
      } else {
        candidates = &map[entry.bone];
      }
    }
    int found = -2;
    // A bone can have several positions in the list. The first inside the window wins, with end
    // included: positions 3 and 40 with a window of 32 to 63 give 40.
    for (int c = 0; c < candidates->Size(); ++c) {
      int s = (*candidates)[c];
      if (start <= s && s <= end) {
        found = s;
        break;
      }
    }
    if (found == -2) {
      FailedAssertion(SkinningSource, LineFound, "found");
      // The weight of a skipped entry is not spread over the others, so out may hold fewer entries
      // than in.
      continue;
    }
    SubSkeletonIndex index(found, entry.weight);
    out.Add(BoneWeightList::Entry{index.Index(), index.Second()});
  }
}

// ---- bone order ------------------------------------------------------------------------

void BuildBoneOrder(const AutoArray<int32_t> &parents, int parent, const AutoArray<bool> *used,
                    AutoArray<uint8_t> &tree, AutoArray<int32_t> &order) {
  // Iterative depth-first walk, so that deep chains cannot exhaust the stack.
  struct Frame {
    int bone;
    int placeholder;
    int next; // the next candidate child
    int children;
  };
  AutoArray<Frame> stack;
  // tree.Add reserves the node's byte now, and the count is filled in when its children are
  // exhausted. Roots 0 and 2, with 1 a child of 0, give the tree 2 1 0 0 and the order 0 1 2.
  stack.Add(Frame{parent, tree.Add(0), 0, 0});
  while (stack.Size() > 0) {
    Frame &top = stack[stack.Size() - 1];
    int child = -1;
    for (int b = top.next; b < parents.Size(); ++b) {
      if (parents[b] != top.bone) continue;
      if (used && (b >= used->Size() || !(*used)[b])) continue;
      child = b;
      break;
    }
    if (child < 0) {
      tree[top.placeholder] = uint8_t(top.children);
      stack.Delete(stack.Size() - 1);
      continue;
    }
    // Both fields are updated before the push below, since growing the stack may move its storage
    // and invalidate top.
    top.next = child + 1;
    ++top.children;
    order.Add(child);
    stack.Add(Frame{child, tree.Add(0), 0, 0});
  }
}

void Shape::BuildSubSkeleton(const Skeleton *skeleton) {
  AutoArray<int32_t> parents;
  int n = skeleton ? skeleton->NBones() : 0;
  const SkeletonSource *source = skeleton ? skeleton->GetSource() : nullptr;
  parents.Resize(n);
  for (int i = 0; i < n; ++i) parents[i] = source && i < source->NBones() ? source->GetParent(i) : -1;
  AutoArray<bool> used;
  used.Resize(n);
  for (int i = 0; i < n; ++i) used[i] = false;
  for (int i = 0; i < _usedBones.Size(); ++i) {
    int b = _usedBones[i];
    // Ancestors are marked too, because the walk reaches a bone only through used parents. A bone
    // already marked ends the climb, as the rest of its chain was handled then.
    while (b >= 0 && b < n && !used[b]) {
      used[b] = true;
      b = parents[b];
    }
  }
  _boneTree.Clear();
  _subSkeleton.Clear();
  _subSkeleton.Reserve(_usedBones.Size(), _usedBones.Size());
  // The virtual root's count is the first byte of the tree.
  BuildBoneOrder(parents, -1, &used, _boneTree, _subSkeleton);
  _boneTree.Realloc(_boneTree.Size());
  _subSkeleton.Realloc(_subSkeleton.Size());
}

// ---- index ranges ----------------------------------------------------------------------

void AddRange(AutoArray<IndexRange> &ranges, int begin, int end) {
  for (int i = 0; i < ranges.Size(); ++i) {
    IndexRange &r = ranges[i];
    // Both comparisons include equality, so touching ranges join: [0,3) and [3,5) become [0,5).
    // Later ranges are not merged with the widened one.
    if (begin <= r.end && end >= r.begin) {
      if (begin < r.begin) r.begin = begin;
      if (end > r.end) r.end = end;
      return;
    }
  }
  ranges.Add(IndexRange{begin, end});
}

void RemoveFromRanges(AutoArray<IndexRange> &ranges, int index) {
  for (int i = 0; i < ranges.Size(); ++i) {
    // A copy, because the split below changes the stored end and inserts into the array before it
    // uses the old end.
    IndexRange r = ranges[i];
    if (index < r.begin || index >= r.end) continue;
    if (index == r.begin) ranges[i].begin = index + 1;
    else if (index == r.end - 1) ranges[i].end = index;
    else {
      ranges[i].end = index;
      // Removing 4 from [2,8) leaves [2,4) and [5,8).
      ranges.Insert(i + 1, IndexRange{index + 1, r.end});
    }
    // A range of one index becomes empty: [4,5) without 4 is [5,5) and is deleted.
    if (ranges[i].begin >= ranges[i].end) ranges.Delete(i);
    return;
  }
}
