// Skeletal animations sampled and blended into bone matrices, vertex
// skinning and bone-weight normalisation.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Shape/animationContext.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/support/rtmWriter.hpp"
#include "tests/support/tempDir.hpp"

using banktest::FrameLines;
using testsupport::RtmAt;
using testsupport::RtmFile;
using testsupport::RtmPhase;

namespace {

// A skeleton pelvis -> spine -> head and animations written as raw files.
class Sampling : public ::testing::Test {
protected:
  // skeletonBones is a flat list of pairs, a bone followed by its parent, so Body is one chain of
  // three bones. Stick knows the pelvis alone and serves the test that samples an animation made
  // for another skeleton.
  void SetUp() override {
    const std::string text = "class CfgSkeletons { class Body { skeletonInherit = \"\"; isDiscrete = 0;"
                             " skeletonBones[] = {\"pelvis\", \"\", \"spine\", \"pelvis\", \"head\", \"spine\"}; };"
                             " class Stick { skeletonInherit = \"\"; isDiscrete = 0;"
                             " skeletonBones[] = {\"pelvis\", \"\"}; }; };";
    ASSERT_EQ(_cfg.ParseText(text.c_str(), text.size(), "model.cfg"), LSOK);
    _skeleton = new Skeleton("Body", (_cfg >> "CfgSkeletons").GetPointer());
  }
  // Runs before the fixture's members are destroyed, so the requests are dropped while _dir and
  // _skeleton still exist.
  void TearDown() override { DiscardAnimationLoadRequests(); }

  // Phases at the given times; pelvis at (0, 1, i), spine at (0, 2, i) and
  // head at (i, 3, 0) in model space, pelvis turned by angle i * turn.
  RtmFile Raw(const std::vector<float> &times, float turn = 0) {
    RtmFile file;
    file.boneNames = {"pelvis", "spine", "head"};
    for (size_t i = 0; i < times.size(); ++i) {
      RtmPhase phase;
      phase.time = times[i];
      // The angle grows with the phase index, not with its time: with turn 0.5, phase 1 is turned
      // by 0.5 and phase 2 by 1.0. The default turn of 0 leaves the pelvis unrotated in all
      // phases.
      const float a = float(i) * turn, c = std::cos(a), s = std::sin(a);
      // The twelve numbers are three rotation columns followed by the position.
      // ApplyReproducesTheRawModelSpaceTransforms relies on this layout when it reads elements 6
      // to 8 as the direction and 9 to 11 as the position.
      testsupport::RtmBoneTransform pelvis{"pelvis", {c, 0, -s, 0, 1, 0, s, 0, c, 0, 1, float(i)}};
      phase.bones = {pelvis, RtmAt("spine", 0, 2, float(i)), RtmAt("head", float(i), 3, 0)};
      file.phases.push_back(phase);
    }
    return file;
  }
  // Goes through a real file in the temporary directory, so a second Load with the same name in
  // one test writes to the same path. A null skeleton selects Body. The data is locked before
  // returning, so callers can sample at once.
  Ref<AnimationRT> Load(const RtmFile &file, const char *name, Skeleton *skeleton = nullptr, bool reversed = false) {
    const std::string path = _dir.Write(name, testsupport::WriteRtm(file));
    AnimationRTName n;
    n.name = path.c_str();
    n.skeleton = skeleton ? skeleton : _skeleton.GetRef();
    n.reversed = reversed;
    Ref<AnimationRT> animation = new AnimationRT(n);
    animation->LockData();
    return animation;
  }
  // A level that uses every bone of the skeleton.
  Ref<Shape> WholeLevel() {
    Ref<Shape> level = new Shape;
    // Bones are added in skeleton order before the sub-skeleton is built from them. Tests that
    // index matrices by slot depend on all three being present.
    for (int b = 0; b < _skeleton->NBones(); ++b) level->UsedBones().Add(b);
    level->BuildSubSkeleton(_skeleton);
    return level;
  }
  int Bone(const char *name) const { return _skeleton->FindBoneExact(RStringB(name)); }

  testsupport::TempDir _dir;
  ParamFile _cfg;
  Ref<Skeleton> _skeleton;
};

void ExpectNearVector(const Vector3P &a, const Vector3P &b, float eps) {
  EXPECT_NEAR(a.X(), b.X(), eps);
  EXPECT_NEAR(a.Y(), b.Y(), eps);
  EXPECT_NEAR(a.Z(), b.Z(), eps);
}

} // namespace

// ---- phases around a time --------------------------------------------------------------

TEST_F(Sampling, PhasesAroundATimeAndTheirWeights) {
  Ref<AnimationRT> a = Load(Raw({0, 0.25f, 0.5f, 0.75f}), "a.rtm");
  // The weight of the next phase is the share of the gap already covered: 0.375 lies halfway from
  // 0.25 to 0.5, giving 0.5 and 0.5. Without looping, times outside the range stay on the end
  // phase with full weight. With looping, -0.1 counts as 0.9 and the gap from phase 3 back to
  // phase 0 runs from 0.75 to 1, so the next weight is 0.15 / 0.25 = 0.6.
  struct Case {
    bool looped;
    float time;
    int previous, next;
    float previousWeight, nextWeight; // 0: not added
  } cases[] = {
      {false, 0.25f, 1, 2, 1, 0},
      {false, 0.375f, 1, 2, 0.5f, 0.5f},
      {false, 0.9f, 3, 3, 1, 0},
      {false, -0.1f, 0, 0, 1, 0},
      {true, -0.1f, 3, 0, 0.4f, 0.6f},
      {true, 0.875f, 3, 0, 0.5f, 0.5f},
  };
  for (const Case &c : cases) {
    a->SetLooped(c.looped);
    // FindPhases takes next before previous, the reverse of the order in the table. Starting both
    // at -1 makes an output that was not written fail the comparison.
    int next = -1, previous = -1;
    a->FindPhases(c.time, next, previous);
    EXPECT_EQ(previous, c.previous) << c.time;
    EXPECT_EQ(next, c.next) << c.time;
    AnimationBlend blend;
    a->AddToBlend(blend, c.time, 1, 1, nullptr, nullptr, 7);
    std::vector<float> weights;
    for (const AnimationBlendItem &item : blend.main) weights.push_back(item.weight);
    std::vector<float> expected;
    for (float w : {c.previousWeight, c.nextWeight})
      if (w > 0) expected.push_back(w);
    // Phases with zero weight must add no item, so the count is checked first; it also guards the
    // indexing in the loop below.
    ASSERT_EQ(weights.size(), expected.size()) << c.time;
    for (size_t i = 0; i < weights.size(); ++i) EXPECT_NEAR(weights[i], expected[i], 1e-5f) << c.time;
    // The previous phase has a positive weight in every case, so it is the first item of the list.
    EXPECT_EQ(blend.main[0].time, a->GetTimes()[size_t(c.previous)]);
    EXPECT_EQ(blend.main[0].value, 7);
  }
  // 0.3 is 0.05 away from phase 1 and 0.2 away from phase 2.
  EXPECT_EQ(a->FindNearestPhase(0.3f), 1);
}

TEST_F(Sampling, MaskedItemsGoToTheirOwnListAndOverrideTheirBones) {
  Ref<AnimationRT> a = Load(Raw({0, 0.5f}), "a.rtm");
  Ref<AnimationRT> b = Load(Raw({0, 0.5f}, 0.5f), "b.rtm");
  BlendMask mask = {{Bone("head"), 0.5f}};
  AnimationBlend blend;
  a->AddToBlend(blend, 0.5f, 1, 1, nullptr, nullptr, 0);
  // The mask's 0.5 for the head is multiplied by the 0.8 passed here, so this animation gets 0.4
  // of the head and the main list keeps 0.6.
  b->AddToBlend(blend, 0.5f, 1, 0.8f, &mask, nullptr, 0);
  ASSERT_EQ(blend.main.Size(), 1);
  ASSERT_EQ(blend.masked.Size(), 1);
  const int head = Bone("head");
  Matrix4P expected;
  expected.SetMultiplied(DecompressedLocal(blend.main[0], head), 0.6f);
  expected.AddMultiplied(DecompressedLocal(blend.masked[0], head), 0.4f);
  const Matrix4P local = blend.GetLocal(head);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(local.Get(r, c), expected.Get(r, c), 1e-6f);
  // A bone outside the mask keeps the main list's transform.
  EXPECT_EQ(blend.GetLocal(Bone("spine")), DecompressedLocal(blend.main[0], Bone("spine")));
}

TEST_F(Sampling, HalfAndHalfKeepsTheFirstBoneOrthonormalAndAveragesTheOthers) {
  Ref<AnimationRT> a = Load(Raw({0, 0.5f}), "a.rtm");
  // At 0.5 the pelvis of b is turned by 1.2 while that of a is not turned, so the two poses differ
  // enough for a plain average to shrink the axes visibly.
  Ref<AnimationRT> b = Load(Raw({0, 0.5f}, 1.2f), "b.rtm");
  AnimationBlend blend;
  a->AddToBlend(blend, 0.5f, 0.5f, 1, nullptr, nullptr, 0);
  b->AddToBlend(blend, 0.5f, 0.5f, 1, nullptr, nullptr, 0);
  ASSERT_EQ(blend.main.Size(), 2);
  ASSERT_EQ(Bone("pelvis"), 0);
  const Matrix3P o = blend.GetLocal(0).Orientation();
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(o.Column(i).Size(), 1.0f, 1e-5f);
    // The index wraps, so the three steps cover the column pairs 0-1, 1-2 and 2-0.
    EXPECT_NEAR(o.Column(i).DotProduct(o.Column((i + 1) % 3)), 0.0f, 1e-5f);
  }
  Matrix4P average;
  average.SetMultiplied(DecompressedLocal(blend.main[0], 1), 0.5f);
  average.AddMultiplied(DecompressedLocal(blend.main[1], 1), 0.5f);
  EXPECT_EQ(blend.GetLocal(1), average);
  // The spine is unrotated in model space, so relative to the pelvis it is turned by 1.2 in b and
  // by 0 in a. Averaging two unit vectors 1.2 apart gives the length cos(0.6), about 0.825. The
  // pelvis would shrink the same way if it were merely averaged.
  EXPECT_NEAR(average.DirectionAside().Size(), 0.825f, 0.01f); // not renormalised
}

TEST_F(Sampling, ApplyBelowTheWeightLimitFillsOnlyAnEmptyArray) {
  Ref<AnimationRT> a = Load(Raw({0, 0.5f}), "a.rtm");
  Ref<Shape> level = WholeLevel();
  SkinMatrices matrices;
  // A weight of 0.005 is too small to sample the animation, yet the caller still needs one usable
  // matrix per slot, so an empty array is filled with identities.
  a->Apply(matrices, 0.5f, 0.005f, *level);
  ASSERT_EQ(matrices.Size(), 3);
  for (const Matrix4P &m : matrices) EXPECT_EQ(m, MIdentity);
  // Zero differs from the identity a refill would write, so the second call shows whether existing
  // matrices are left alone.
  matrices[1] = MZero;
  a->Apply(matrices, 0.5f, 0.005f, *level);
  EXPECT_EQ(matrices[1], MZero);
}

TEST_F(Sampling, StrangeTwoPhaseLoopIsLoggedOncePerChange) {
  FrameLines frame;
  RtmFile file = Raw({0, 0.5f});
  // The step along the first axis supplies the 1 in the "step 1,0,0" part of the expected line.
  file.step[0] = 1;
  Ref<AnimationRT> a = Load(file, "a.rtm");
  const std::string line = "Strange looped movement, 2 phases, step 1,0,0";
  a->SetLooped(true);
  // Repeating the current state is not a change and must add no line.
  a->SetLooped(true);
  int n = 0;
  for (const std::string &l : frame.lines) n += l.find(line) != std::string::npos;
  EXPECT_EQ(n, 1);
  a->SetLooped(false);
  // The captured lines accumulate, so the count restarts and runs over all of them: one line from
  // switching looping on and one from switching it off make 2.
  n = 0;
  for (const std::string &l : frame.lines) n += l.find(line) != std::string::npos;
  EXPECT_EQ(n, 2);
}

// Apply at each phase time gives the raw file's model-space transforms,
// also after the converted form is written and read back, and turned for
// a reversed animation.
TEST_F(Sampling, ApplyReproducesTheRawModelSpaceTransforms) {
  const std::vector<float> times = {0, 0.25f, 0.5f, 0.75f};
  const RtmFile raw = Raw(times, 0.4f);
  Ref<Shape> level = WholeLevel();
  for (bool reversed : {false, true}) {
    Ref<AnimationRT> loaded = Load(raw, reversed ? "r.rtm" : "a.rtm", nullptr, reversed);
    const std::string converted = _dir / (reversed ? "r.bmtr" : "a.bmtr");
    ASSERT_TRUE(loaded->SaveBinaryFile(_skeleton, converted.c_str()));
    AnimationRTName name;
    name.name = converted.c_str();
    name.skeleton = _skeleton;
    Ref<AnimationRT> back = new AnimationRT(name);
    // The converted file is read explicitly and the data locked afterwards, before any sampling of
    // this second object.
    ASSERT_TRUE(back->LoadBinaryFile(_skeleton, converted.c_str()));
    back->LockData();
    // Plain pointers are enough here, because loaded and back hold their references for the whole
    // loop.
    for (AnimationRT *animation : {loaded.GetRef(), back.GetRef()}) {
      for (size_t p = 0; p < times.size(); ++p) {
        SkinMatrices matrices;
        animation->Apply(matrices, times[p], 1, *level);
        ASSERT_EQ(matrices.Size(), 3);
        for (int slot = 0; slot < 3; ++slot) {
          // Matrices are ordered by the level's slots, not by skeleton bones or by the order in
          // the raw file, so each slot is mapped to its bone and then matched by name.
          const int bone = level->SubSkeleton()[slot];
          const std::string boneName = _skeleton->GetBone(bone).Data();
          const auto &t = boneName == "pelvis" ? raw.phases[p].bones[0]
                          : boneName == "spine" ? raw.phases[p].bones[1]
                                                : raw.phases[p].bones[2];
          const float sign = reversed ? -1.0f : 1.0f;
          ExpectNearVector(matrices[slot].Position(), Vector3P(sign * t.e[9], t.e[10], sign * t.e[11]), 2e-3f);
          // No sign is applied to the direction. A half turn about the vertical axis on both sides
          // of a transform flips x and z of its position but leaves a rotation about that same
          // axis unchanged, and the raw pelvis turns about no other. Raw data with tilted bones
          // would need a different expectation.
          ExpectNearVector(matrices[slot].Direction(), Vector3P(t.e[6], t.e[7], t.e[8]), 2e-3f);
        }
        // The single-item walk and the blend's bone chain agree.
        const Matrix4P head = animation->GetBoneMatrix(times[p], Bone("head"));
        // Slot 2 is taken to be the head, the end of the chain, so its position depends on the
        // local transforms of both bones above it.
        ExpectNearVector(head.Position(), matrices[2].Position(), 1e-3f);
      }
    }
  }
}

TEST_F(Sampling, AnimationsOfAnotherSkeletonAndBrokenPhasesSampleAsIdentities) {
  Ref<Skeleton> stick = new Skeleton("Stick", (_cfg >> "CfgSkeletons").GetPointer());
  RtmFile file = Raw({0, 0.5f});
  // Phases and the name list are cut together, so that the file stays consistent with only the
  // pelvis in it.
  for (RtmPhase &phase : file.phases) phase.bones.resize(1);
  file.boneNames.resize(1);
  Ref<AnimationRT> other = Load(file, "o.rtm", stick);
  AnimationBlend blend;
  other->AddToBlend(blend, 0.25f, 1, 1, nullptr, nullptr, 0);
  ASSERT_GT(blend.main.Size(), 0);
  // Bones past the animation's map read as the identity.
  EXPECT_EQ(DecompressedLocal(blend.main[0], Bone("head")), BoneTransformCompressed().Decode());
  Ref<Shape> level = WholeLevel();
  SkinMatrices matrices;
  // The array is sized by the level's slots, not by the animation's bones: one animated bone still
  // yields three matrices.
  AnimationRT::PrepareMatrices(matrices, blend, *level);
  ASSERT_EQ(matrices.Size(), 3);
  // A phase that kept no transforms.
  const std::vector<BoneTransformCompressed> broken;
  AnimationBlendItem item = blend.main[0];
  // The item only points at the phase, so the vector must outlive both the item and the blend that
  // receives a copy of it.
  item.phase = &broken;
  // Time 0.25 lies halfway between the phases, so the copied item carried only half the weight. As
  // the sole item of the new blend it needs all of it.
  item.weight = 1;
  EXPECT_EQ(DecompressedLocal(item, 0), BoneTransformCompressed().Decode());
  AnimationBlend brokenBlend;
  brokenBlend.main.Add(item);
  SkinMatrices fromBroken;
  AnimationRT::PrepareMatrices(fromBroken, brokenBlend, *level);
  for (const Matrix4P &m : fromBroken) EXPECT_EQ(m, BoneTransformCompressed().Decode());
}

// ---- skinning ----------------------------------------------------------------------------

namespace {
// Three vertices cover three kinds of reference: two weighted bones, a default reference left
// unfilled, and a slot beyond the two matrices. The first pair of weights adds up to 255, the
// value that stands for full weight.
struct SkinnedModel {
  SkinnedModel() {
    Ref<Shape> shape = new Shape;
    // The fatal ASSERT macros return from the function and cannot be used in a constructor, hence
    // EXPECT.
    EXPECT_TRUE(shape->Resize(3));
    shape->SetPos(0) = Vector3P(1, 2, 3);
    shape->SetPos(1) = Vector3P(-1, 0, 2);
    shape->SetPos(2) = Vector3P(4, 4, 4);
    for (int i = 0; i < 3; ++i) shape->SetNormal(i, Vector3P(0, 1, 0));
    shape->BoneRefs().Resize(3);
    VertexBoneRef two;
    two.count = 2;
    two.bones[0] = {0, 100};
    two.bones[1] = {1, 155};
    shape->BoneRefs()[0] = two;
    VertexBoneRef none;
    shape->BoneRefs()[1] = none;
    VertexBoneRef missing; // a slot the matrices do not hold
    missing.count = 1;
    missing.bones[0] = {200, 255};
    shape->BoneRefs()[2] = missing;
    model.AddShape(shape, 1);
    model.SetName(RString("skin"));
    matrices.Add(Matrix4P(M3Identity, Vector3P(1, 0, 0)));
    Matrix4P turn;
    turn.SetRotationY(0.5f);
    turn.SetPosition(Vector3P(0, 0, 2));
    matrices.Add(turn);
  }
  // Computes the reference result independently of the skinning code: each bone moves the point by
  // itself, and the results are summed with weights of 100/255 and 155/255.
  Vector3P HandSum(const Vector3P &p) const {
    return matrices[0].FastTransform(p) * (100.0f / 255) + matrices[1].FastTransform(p) * (155.0f / 255);
  }
  LODShape model;
  SkinMatrices matrices;
};
} // namespace

TEST(Skinning, WeightedSumsDiscreteLevelsAndVerticesWithoutReferences) {
  SkinnedModel m;
  const Vector3P p0 = m.model.LevelShape(0)->Pos(0);
  ExpectNearVector(SkinVertex(&m.model, 0, m.matrices, 0), m.HandSum(p0), 1e-5f);
  // A vertex without bones, or with a slot that has no matrix, keeps its original position and
  // does not collapse to the origin.
  EXPECT_EQ(SkinVertex(&m.model, 0, m.matrices, 1), Vector3P(-1, 0, 2));
  EXPECT_EQ(SkinVertex(&m.model, 0, m.matrices, 2), Vector3P(4, 4, 4));
  {
    AnimationContextStorage storage;
    AnimationContext context(storage);
    SkinVertices(context, &m.model, 0, m.matrices);
    ASSERT_EQ(context.NPos(), 3);
    ExpectNearVector(context.Pos(0), m.HandSum(p0), 1e-5f);
    EXPECT_EQ(context.Pos(1), Vector3P(-1, 0, 2));
    EXPECT_EQ(context.Pos(2), Vector3P(4, 4, 4));
    // Moving the vertices makes face planes computed from the old positions wrong, so they must be
    // marked as no longer valid.
    EXPECT_FALSE(context.ArePlanesValid());
  }
  // A discrete skeleton: each vertex follows its first bone alone.
  ParamFile cfg;
  const std::string text = "class CfgSkeletons { class Hard { skeletonInherit = \"\"; isDiscrete = 1;"
                           " skeletonBones[] = {\"a\", \"\", \"b\", \"\"}; }; };";
  ASSERT_EQ(cfg.ParseText(text.c_str(), text.size(), "model.cfg"), LSOK);
  m.model._skeleton = new Skeleton("Hard", (cfg >> "CfgSkeletons").GetPointer());
  AnimationContextStorage storage;
  AnimationContext context(storage);
  SkinVertices(context, &m.model, 0, m.matrices);
  // Weights are ignored here, so the comparison can be exact: the first bone only shifts x by 1
  // and takes (1, 2, 3) to (2, 2, 3).
  EXPECT_EQ(context.Pos(0), m.matrices[0].FastTransform(p0));
}

// A level with no reference table at all differs from a vertex whose reference is empty: the
// result is the zero vector and an error line, not the original position.
TEST(Skinning, LevelsWithoutReferencesReportAnError) {
  FrameLines frame;
  LODShape model;
  Ref<Shape> shape = new Shape;
  ASSERT_TRUE(shape->Resize(1));
  model.AddShape(shape, 1);
  SkinMatrices matrices;
  matrices.Add(MIdentity);
  EXPECT_EQ(SkinVertex(&model, 0, matrices, 0), VZero);
  EXPECT_TRUE(frame.Has("Error: Accessing undefined vertex bone references"));
}

TEST(Skinning, BoneWeightsNormaliseTo255) {
  // The results must add up to exactly 255 despite rounding. For {10, 20, 30} the scale is 255 /
  // 60 = 4.25: 42.5 is cut to 42, 20 gives 85, and the last weight takes the remaining 128. A set
  // that already sums to 255 stays unchanged.
  struct Case {
    int count;
    std::vector<int> in, out;
  } cases[] = {
      {2, {100, 100}, {127, 128}},
      {1, {40}, {255}},
      {3, {100, 100, 55}, {100, 100, 55}},
      {3, {10, 20, 30}, {42, 85, 128}},
  };
  for (const Case &c : cases) {
    VertexBoneRef ref;
    ref.count = c.count;
    for (size_t i = 0; i < c.in.size(); ++i) ref.bones[i] = {uint8_t(i), uint8_t(c.in[i])};
    NormalizeBoneWeights(ref);
    std::vector<int> out;
    for (size_t i = 0; i < c.out.size(); ++i) out.push_back(ref.bones[i].weight);
    EXPECT_EQ(out, c.out);
  }
  FrameLines frame;
  // Weights that sum to zero have no scale that could bring them to 255, so this case is expected
  // to be reported.
  VertexBoneRef zero;
  zero.count = 2;
  zero.bones[0] = {0, 0};
  zero.bones[1] = {1, 0};
  NormalizeBoneWeights(zero);
  EXPECT_TRUE(frame.Has("lib/rtAnimation(1676) : Sum zero"));
}

TEST_F(Sampling, VertexSkinningThroughTheBlendAndByBoneFactors) {
  Ref<AnimationRT> a = Load(Raw({0, 0.5f}, 0.7f), "a.rtm");
  Ref<Shape> level = WholeLevel();
  const int spineSlot = 1, headSlot = 2;
  ASSERT_EQ(level->SubSkeleton()[spineSlot], Bone("spine"));
  VertexBoneRef refs;
  refs.count = 2;
  refs.bones[0] = {uint8_t(spineSlot), 51};
  // Slot 255 is outside the level's three slots. The weights 51 and 204 are 0.2 and 0.8 of 255, so
  // the spine governs a fifth of the vertex.
  refs.bones[1] = {255, 204};
  const Vector3P p(1, 2, 3);

  AnimationBlend empty;
  Vector3P unchanged = p;
  empty.SkinPoint(unchanged, _skeleton, *level, refs);
  EXPECT_EQ(unchanged, p);
  Matrix4P scaled = MIdentity;
  empty.SkinMatrix(scaled, _skeleton, *level, refs);
  // SkinPoint and SkinMatrix treat the unknown slot differently. For a point its 0.8 share keeps
  // the original position; for a matrix the share is left out, so even an empty blend scales the
  // identity to 0.2.
  EXPECT_FLOAT_EQ(scaled.Get(0, 0), 0.2f);

  AnimationBlend blend;
  a->AddToBlend(blend, 0.5f, 1, 1, nullptr, nullptr, 0);
  const Matrix4P spine = blend.GetBoneMatrix(MIdentity, _skeleton, Bone("spine"));
  Vector3P moved = p;
  blend.SkinPoint(moved, _skeleton, *level, refs);
  ExpectNearVector(moved, spine.FastTransform(p) * 0.2f + p * 0.8f, 1e-5f);
  Matrix4P m = MIdentity;
  blend.SkinMatrix(m, _skeleton, *level, refs);
  ExpectNearVector(m.Position(), spine.Position() * 0.2f, 1e-5f);

  // Factors by skeleton bone: head moves halfway, an unlisted bone stays.
  level->BoneRefs().Resize(1);
  VertexBoneRef two;
  two.count = 2;
  two.bones[0] = {uint8_t(headSlot), 102};
  two.bones[1] = {uint8_t(spineSlot), 153};
  level->BoneRefs()[0] = two;
  const Matrix4P shift(M3Identity, Vector3P(10, 0, 0));
  Vector3P point = p;
  // The factors are keyed by skeleton bone while the vertex references hold level slots, so the
  // call has to translate between the two. Half of the 10 unit shift applies to the head's 0.4
  // share (102 / 255), and the spine's 0.6 stays put: x moves by 5 * 0.4 = 2 in total.
  SkinPoint(point, *level, shift, {{Bone("head"), 0.5f}}, 0);
  ExpectNearVector(point, (p + Vector3P(5, 0, 0)) * 0.4f + p * 0.6f, 1e-5f);
}

TEST_F(Sampling, DerivedMatricesInvertTheFirstLastAndAveragePose) {
  Ref<AnimationRT> a = Load(Raw({0, 0.25f, 0.5f, 0.75f}), "a.rtm");
  // Without looping, a time past 0.75 stays on the last phase and does not run on towards the
  // first.
  a->SetLooped(false);
  AnimationBlendItem item;
  const int pelvis = Bone("pelvis");
  const Matrix4P first = a->GetDerivedMatrix(0, item, _skeleton, pelvis);
  // The derived matrix is the inverse of the pelvis pose, so it takes the pelvis position of that
  // phase to the origin: (0, 1, 0) for phase 0 and (0, 1, 3) for phase 3.
  ExpectNearVector(first.FastTransform(Vector3P(0, 1, 0)), VZero, 1e-3f);
  const Matrix4P last = a->GetDerivedMatrix(1, item, _skeleton, pelvis);
  ExpectNearVector(last.FastTransform(Vector3P(0, 1, 3)), VZero, 1e-3f);
  // The pelvis z values 0, 1, 2 and 3 average to 1.5, which is the point that must land on the
  // origin.
  const Matrix4P average = a->GetMovementCompensation(3, 0, item, _skeleton, pelvis);
  ExpectNearVector(average.FastTransform(Vector3P(0, 1, 1.5f)), VZero, 1e-3f);
  // Here the factor mixes the two inverses: positions (0, -1, 0) and (0, -1, -3) at 0.5 give (0,
  // -1, -1.5).
  const Matrix4P half = a->GetMovementCompensation(2, 0.5f, item, _skeleton, pelvis);
  ExpectNearVector(half.Position(), (first.Position() + last.Position()) * 0.5f, 1e-4f);
  EXPECT_EQ(a->GetMovementCompensation(1, 0.5f, item, _skeleton, pelvis), MIdentity);
}
