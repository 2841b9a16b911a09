// Skinned levels: bone windows of sections, bone remapping into a window,
// sub-skeletons in parent-first order and index ranges.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Shape/skinning.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

using banktest::FrameLines;

namespace {
AutoArray<int32_t> Ints(std::initializer_list<int> values) {
  AutoArray<int32_t> a;
  for (int v : values) a.Add(v);
  return a;
}
std::vector<int> Vec(const AutoArray<int32_t> &a) { return std::vector<int>(a.begin(), a.end()); }
} // namespace

TEST(BoneWindow, FitsAppendsOrRefuses) {
  struct Case {
    const char *what;
    std::vector<int> list, bones;
    int start, interval;
    bool fits;
    std::vector<int> listAfter;
    int length;
  };
  // The window covers list indices start to start + interval - 1, and the length runs from start
  // to the last entry the section uses. In the first row, indices 1 to 3 hold 8, 9 and 10; bone 9
  // at index 2 is the furthest needed, so the length is 2 although the window could hold 3. In the
  // second row bone 4 is appended at index 2, which gives 3.
  const Case cases[] = {
      {"all inside", {7, 8, 9, 10}, {9, 8}, 1, 3, true, {7, 8, 9, 10}, 2},
      {"missing appended", {7, 8}, {8, 4}, 0, 4, true, {7, 8, 4}, 3},
      {"no room", {7, 8, 9}, {1, 2}, 0, 4, false, {7, 8, 9}, 0},
      {"outside the window counts as missing", {7, 8, 9}, {7}, 1, 3, true, {7, 8, 9, 7}, 3},
      {"window full", {7, 8, 9}, {7}, 1, 2, false, {7, 8, 9}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    AutoArray<int32_t> list;
    for (int v : c.list) list.Add(v);
    SectionBoneSet section;
    for (int b : c.bones) section.bones.Add(b);
    EXPECT_EQ(FitBoneWindow(c.start, c.interval, list, section), c.fits);
    EXPECT_EQ(Vec(list), c.listAfter);
    // A refusal must leave the list untouched. The window fields are compared only after a fit, so
    // the 0 in the refusing rows is never read.
    if (c.fits) {
      EXPECT_EQ(section.windowStart, c.start);
      EXPECT_EQ(section.windowLength, c.length);
    }
  }
}

TEST(BoneWindow, IntervalAbove128IsReportedAndUsed) {
  AutoArray<int32_t> list;
  // The list already fills the whole window of 129 entries, so bone 128 is found at index 128 and
  // nothing has to be appended.
  for (int i = 0; i < 129; ++i) list.Add(i);
  SectionBoneSet section;
  section.bones.Add(128);
  FrameLines frame;
  EXPECT_TRUE(FitBoneWindow(0, 129, list, section));
  EXPECT_EQ(list.Size(), 129);
  EXPECT_EQ(section.windowLength, 129);
  ASSERT_EQ(frame.lines.size(), 1u);
  EXPECT_NE(frame.lines[0].find("'bonesInterval <= 128'"), std::string::npos);
}

TEST(BoneWindow, CollectVertexBonesAddsEachBoneOnce) {
  BoneWeightList v;
  v.Add({3, 100});
  v.Add({255, 10});
  v.Add({3, 20});
  SectionBoneSet section;
  AutoArray<int32_t> newBones;
  // Bone 3 enters the section once although two weights name it. It also counts as new because the
  // list passed in holds only -1, while the -1 in the section is not new.
  CollectVertexBones(v, section, Ints({-1}), newBones);
  EXPECT_EQ(Vec(section.bones), (std::vector<int>{3, -1}));
  EXPECT_EQ(Vec(newBones), (std::vector<int>{3}));
}

TEST(BoneRemap, FirstCandidateInsideTheWindowAndMissingOnesSkipped) {
  Shape level;
  auto &map = level.SkeletonToSubSkeleton();
  map.Resize(3);
  map[1] = Ints({2, 6});
  map[2] = Ints({9});
  BoneWeightList in;
  in.Add({1, 200});
  in.Add({2, 50});
  BoneWeightList out;
  FrameLines frame;
  // The bounds 4 and 8 are a start and an exclusive end. Bone 1 skips candidate 2 and takes 6,
  // while bone 2 has only 9. Were 8 a length, the window would reach 11 and accept 9.
  RemapBonesToSubSkeleton(out, in, level, 4, 8);
  ASSERT_EQ(out.Count(), 1);
  // The result is the index in the sub-skeleton itself, not an offset from the window start, which
  // would be 2.
  EXPECT_EQ(out[0].bone, 6);
  EXPECT_EQ(out[0].weight, 200);
  EXPECT_EQ(out[0].Packed(), (200 << 8) | 6);
  // Only bone 2 is reported. Its weight of 50 is dropped and not shared out, so bone 1 keeps
  // exactly 200.
  ASSERT_EQ(frame.lines.size(), 1u);
  EXPECT_NE(frame.lines[0].find("lib/Shape/Shape(4932) : Assertion failed 'found'"), std::string::npos);
}

TEST(SubSkeleton, ParentsBeforeChildrenWithChildCounts) {
  // root(0) -> a(1) -> c(3); root -> b(2); d(4) unused root.
  ParamFile cfg;
  // The bone list is made of name and parent pairs, and an empty parent marks a root, so ten
  // strings give five bones.
  const std::string text = "class CfgSkeletons { class SubSkel { isDiscrete = 0; skeletonInherit = \"\";"
                           " skeletonBones[] = {\"root\", \"\", \"a\", \"root\", \"b\", \"root\", \"c\", \"a\","
                           " \"d\", \"\"}; }; };";
  ASSERT_EQ(cfg.ParseText(text.c_str(), text.size(), "model.cfg"), LSOK);
  Ref<Skeleton> skeleton = new Skeleton("SubSkel", (cfg >> "CfgSkeletons").GetPointer());
  ASSERT_EQ(skeleton->NBones(), 5);
  Shape level;
  int c = skeleton->FindBone("c"), b = skeleton->FindBone("b");
  // Only the two leaves are marked as used; root and a must be pulled in as their ancestors. The
  // subtree of a is finished before b follows, although both are children of root.
  level.UsedBones().Add(c);
  level.UsedBones().Add(b);
  level.BuildSubSkeleton(skeleton);
  // Comparing names keeps the check independent of the numbers the skeleton gives its bones.
  std::vector<std::string> names;
  for (int bone : level.SubSkeleton()) names.emplace_back(skeleton->GetBone(bone).Data());
  EXPECT_EQ(names, (std::vector<std::string>{"root", "a", "c", "b"}));
  // The child counts have one entry more than the sub-skeleton, because the virtual root comes
  // first: entry i + 1 belongs to sub-skeleton bone i.
  std::vector<int> tree(level.BoneTree().begin(), level.BoneTree().end());
  // virtual root: 1 child; root: 2; a: 1; c: 0; b: 0.
  EXPECT_EQ(tree, (std::vector<int>{1, 2, 1, 0, 0}));
}

TEST(IndexRanges, AddWidensOrAppendsAndRemoveShortensSplitsOrDeletes) {
  AutoArray<IndexRange> r;
  AddRange(r, 0, 3);
  AddRange(r, 3, 5);  // touches: widened
  AddRange(r, 8, 10); // apart: appended
  ASSERT_EQ(r.Size(), 2);
  EXPECT_EQ(r[0].end, 5);
  // Ranges exclude their end. Removing 2 turns 0-5 into 0-2 and 3-5, removing 0 leaves 1-2, and
  // removing 9 turns 8-10 into 8-9.
  RemoveFromRanges(r, 2); // split
  RemoveFromRanges(r, 0); // shortened at the front
  RemoveFromRanges(r, 9); // shortened at the end
  ASSERT_EQ(r.Size(), 3);
  EXPECT_EQ((std::vector<int>{r[0].begin, r[0].end, r[1].begin, r[1].end, r[2].begin, r[2].end}),
            (std::vector<int>{1, 2, 3, 5, 8, 9}));
  RemoveFromRanges(r, 1); // emptied: deleted
  EXPECT_EQ(r.Size(), 2);
}
