// The man's bone matrices: the blended bone lists of the two moves, and
// the head, lean, aim and ground transforms multiplied onto the listed
// bones of a skinned level.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lib/Shape/shape.hpp"
#include "lib/Soldiers/blendAnims.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "tests/lib/Soldiers/manAimFixture.hpp"

namespace {

using manaimtest::ReplaceOnce;

// A soldier whose gun flash the test sets.
class MskFlashSoldier : public manaimtest::RecoilSoldier {
public:
  using RecoilSoldier::RecoilSoldier;
  float GetGunFlash() const override { return flash; }
  float flash = 0;
};

class ManSkeletonTest : public manaimtest::ManAimTest {
protected:
  void SetUp() override {
    // The finger animation moves the head bone 1 m along z over its phase.
    testsupport::RtmFile finger;
    finger.boneNames = {"pelvis", "spine", "head"};
    for (int p = 0; p < 2; ++p) {
      testsupport::RtmPhase phase;
      phase.time = float(p);
      phase.bones = {testsupport::RtmAt("pelvis", 0, 0, 0), testsupport::RtmAt("spine", 0, 0, 0),
                     testsupport::RtmAt("head", 0, 0, float(p))};
      finger.phases.push_back(phase);
    }
    scope.dir.Write("anim/finger.rtm", testsupport::WriteRtm(finger));
    ManAimTest::SetUp();
  }
  std::string AdjustConfig(std::string text) const override {
    text = ReplaceOnce(text, "class BlendAnims {};",
                       "class BlendAnims { headList[] = {\"head\", 1}; bodyList[] = {\"spine\", 0.5, \"head\", 1};"
                       " legList[] = {\"pelvis\", 1}; };");
    text = ReplaceOnce(text, "triggerAnim = \"\";", "triggerAnim = \"anim\\finger.rtm\";");
    return ReplaceOnce(text, "class Unarmed : Free { disableWeapons = 1; };",
                       "class Unarmed : Free { disableWeapons = 1; };"
                       " class Listed : Free { head = \"headList\"; leaning = \"bodyList\"; aimingBody = \"legList\";"
                       "   aiming = \"headList\"; legs = \"legList\"; };"
                       " class Other : Free { head = \"bodyList\"; legs = \"legList\"; };"
                       " class Trigger : Free { canPullTrigger = 1; };"
                       " class TriggerUnarmed : Trigger { disableWeapons = 1; };");
  }

  // A skinned level of the moves skeleton using the given bones, locked.
  LODShape &Model(std::initializer_list<int> usedBones) {
    const Skeleton *skeleton = type->GetMovesType()->GetSkeleton();
    Ref<Shape> level = new Shape;
    EXPECT_TRUE(level->Resize(1));
    level->SetPos(0) = Vector3P(0, 1, 0);
    for (int bone : usedBones) level->UsedBones().Add(bone);
    level->BuildSubSkeleton(skeleton);
    // Each skeleton bone's matrix slots, as a bound model keeps them.
    AutoArray<AutoArray<int32_t>> &map = level->SkeletonToSubSkeleton();
    map.Resize(skeleton->NBones());
    for (int k = 0; k < level->SubSkeleton().Size(); ++k) map[level->SubSkeleton()[k]].Add(k);
    level->BoneRefs().Resize(1);
    model.AddShape(level, 1);
    model.SetName(RString("body"));
    return model;
  }

  int Slot(int bone) const { return model.LevelShape(0)->SkeletonToSubSkeleton()[bone][0]; }
  int Bone(const char *name) const { return type->GetMovesType()->GetSkeleton()->FindBone(RStringB(name)); }

  // The moves' own matrices, without any transform.
  SkinMatrices Plain(Man &man) {
    AnimationBlend blend;
    man._moves.ApplyAnimations(blend, *type->GetMovesType(), 1, nullptr);
    SkinMatrices matrices;
    PrepareLevelMatrices(matrices, blend, &model, 0);
    return matrices;
  }

  LODShape model;
};

void MskExpectNear(const Matrix4P &a, const Matrix4P &b) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.Get(r, c), b.Get(r, c), 1e-5f) << r << " " << c;
}

float MskWeightOf(const BlendAnimSelections &list, int bone) {
  float sum = 0;
  for (const BlendAnimInfo &info : list)
    if (info.bone == bone) sum += info.weight;
  return sum;
}

TEST_F(ManSkeletonTest, BlendedBonesOfTheTwoMoves) {
  Ref<manaimtest::RecoilSoldier> man = NewSoldier("Listed");
  const MovesTypeMan &moves = *type->GetMovesType();
  BlendAnimSelections out;
  // The primary alone: its own list.
  const BlendAnimSelections *alone = man->GetBlendedBones(out, &MoveInfoMan::_head);
  ASSERT_NE(alone, nullptr);
  EXPECT_EQ(alone, &GetManMoveInfo(moves, moves.FindMove("Listed"))->_head->GetWeights());

  man->_moves._secondary._move.move = moves.FindMove("Other");
  man->_moves._primaryFactor = 0.4f;
  const BlendAnimSelections *mixed = man->GetBlendedBones(out, &MoveInfoMan::_head);
  ASSERT_EQ(mixed, &out);
  EXPECT_NEAR(MskWeightOf(out, Bone("head")), 0.4f * 1 + 0.6f * 1, 1e-6f);
  EXPECT_NEAR(MskWeightOf(out, Bone("spine")), 0.6f * 0.5f, 1e-6f);
  // Both moves name the same list: used as it is.
  EXPECT_EQ(man->GetBlendedBones(out, &MoveInfoMan::_legs),
            &GetManMoveInfo(moves, moves.FindMove("Listed"))->_legs->GetWeights());
  // A move without the list.
  EXPECT_EQ(man->GetBlendedBones(out, &MoveInfoMan::_aimingBody), &out);
  EXPECT_NEAR(MskWeightOf(out, Bone("pelvis")), 0.4f, 1e-6f);
  // No gestures moves type: no mask.
  EXPECT_EQ(man->GetGestureMask(out), nullptr);
}

Matrix4P MskShift(float x, float y, float z) {
  Matrix4P m = MIdentity;
  m.SetPosition(Vector3P(x, y, z));
  return m;
}

// Expects slot = weight * (transform * plain) + (1 - weight) * plain.
void MskExpectMoved(const Matrix4P &actual, const Matrix4P &plain, const Matrix4P &transform, float weight) {
  const Matrix4P moved = transform * plain;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(actual.Get(r, c), weight * moved.Get(r, c) + (1 - weight) * plain.Get(r, c), 1e-5f) << r << " " << c;
}

TEST_F(ManSkeletonTest, TransformsOnTheListedBones) {
  Model({0, 1, 2});
  ShapeUsedLock lock(&model, 0);
  const Matrix4P a = MskShift(0, 0, 1), b = MskShift(1, 0, 0);
  struct Case {
    const char *name;
    bool withAxes;
    void (*set)(Man &, const Matrix4P &, const Matrix4P &);
    // Expected weight of transform a and then b per bone (pelvis, spine, head).
    float a[3];
    float b[3];
  };
  const Case cases[] = {
      {"identities", true, [](Man &, const Matrix4P &, const Matrix4P &) {}, {0, 0, 0}, {0, 0, 0}},
      {"head", true, [](Man &m, const Matrix4P &t, const Matrix4P &) { m._headTrans = t; m._headTransIdentity = false; },
       {0, 0, 1}, {0, 0, 0}},
      {"head flagged identity", true, [](Man &m, const Matrix4P &t, const Matrix4P &) { m._headTrans = t; },
       {0, 0, 0}, {0, 0, 0}},
      {"head without the axis", false,
       [](Man &m, const Matrix4P &t, const Matrix4P &) { m._headTrans = t; m._headTransIdentity = false; }, {0, 0, 0},
       {0, 0, 0}},
      {"lean", true, [](Man &m, const Matrix4P &t, const Matrix4P &) { m._leanTrans = t; m._leanTransIdentity = false; },
       {0, 0.5f, 1}, {0, 0, 0}},
      {"aim: body then gun", true,
       [](Man &m, const Matrix4P &t, const Matrix4P &u) {
         m._gunBodyTrans = t;
         m._gunTrans = u;
         m._gunTransIdentity = false;
       },
       {1, 0, 0}, {0, 0, 1}},
      {"ground always", false, [](Man &m, const Matrix4P &t, const Matrix4P &) { m._groundTrans = t; }, {1, 0, 0},
       {0, 0, 0}},
  };
  const int bones[] = {Bone("pelvis"), Bone("spine"), Bone("head")};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<manaimtest::RecoilSoldier> man = NewSoldier("Listed", c.withAxes ? nullptr : BareType());
    const SkinMatrices plain = Plain(*man);
    c.set(*man, a, b);
    SkinMatrices matrices;
    banktest::FrameLines frame;
    ASSERT_TRUE(man->AnimateMatrices(matrices, &model, 0));
    EXPECT_TRUE(frame.lines.empty());
    ASSERT_EQ(matrices.Size(), plain.Size());
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const int slot = Slot(bones[i]);
      if (c.a[i] > 0) MskExpectMoved(matrices[slot], plain[slot], a, c.a[i]);
      else if (c.b[i] > 0) MskExpectMoved(matrices[slot], plain[slot], b, c.b[i]);
      else MskExpectNear(matrices[slot], plain[slot]);
    }
  }
}

TEST_F(ManSkeletonTest, TriggerFingerFollowsTheGunFlash) {
  Model({0, 1, 2});
  ShapeUsedLock lock(&model, 0);
  AnimationRT *finger = type->GetTriggerAnim();
  ASSERT_NE(finger, nullptr);
  struct Case {
    const char *move;
    float flash;
    float phase; // negative: no trigger animation
  };
  const Case cases[] = {{"Trigger", 0, 0.1f}, {"Trigger", 1, 0}, {"Trigger", 0.5f, 0.05f},
                        {"TriggerUnarmed", 0, -1}, {"Free", 0, -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.move) + " " + std::to_string(c.flash));
    banktest::FrameLines quiet;
    Ref<MskFlashSoldier> man = new MskFlashSoldier(type.GetRef(), true);
    man->_moves.ResetMove(type->GetMovesType()->FindMove(c.move), nullptr);
    man->flash = c.flash;
    const SkinMatrices plain = Plain(*man);
    SkinMatrices matrices;
    ASSERT_TRUE(man->AnimateMatrices(matrices, &model, 0));
    ASSERT_EQ(matrices.Size(), plain.Size());
    SkinMatrices pose;
    if (c.phase >= 0) finger->Apply(pose, c.phase, 1, *model.LevelShape(0));
    for (int i = 0; i < matrices.Size(); ++i)
      MskExpectNear(matrices[i], c.phase >= 0 && i < pose.Size() ? plain[i] * pose[i] : plain[i]);
  }
  // The phases differ, so the cases above tell them apart.
  SkinMatrices at0, at1;
  finger->Apply(at0, 0, 1, *model.LevelShape(0));
  finger->Apply(at1, 0.1f, 1, *model.LevelShape(0));
  const int head = Slot(Bone("head"));
  EXPECT_GT(std::fabs(at0[head].Position().Z() - at1[head].Position().Z()), 0.05f);
}

// A level whose sub-skeleton lacks a listed bone: the entry is left out,
// nothing is reported and no matrix past the level's is written.
TEST_F(ManSkeletonTest, AListedBoneTheLevelLacksIsSkipped) {
  Model({Bone("pelvis"), Bone("spine")});
  ShapeUsedLock lock(&model, 0);
  Ref<manaimtest::RecoilSoldier> man = NewSoldier("Listed");
  const SkinMatrices plain = Plain(*man);
  man->_headTrans = MskShift(0, 3, 0);
  man->_headTransIdentity = false;
  SkinMatrices matrices;
  banktest::FrameLines frame;
  ASSERT_TRUE(man->AnimateMatrices(matrices, &model, 0));
  EXPECT_TRUE(frame.lines.empty()) << frame.lines[0];
  ASSERT_EQ(matrices.Size(), plain.Size());
  for (int i = 0; i < matrices.Size(); ++i) MskExpectNear(matrices[i], plain[i]);
}

Matrix4P MskTurnY(float degrees) {
  Matrix4P m = MIdentity;
  m.SetRotationY(degrees * 3.14159265f / 180);
  return m;
}

// The bone matrix of the moves, then each rotation blended in by the bone's
// weight in its list: fully, as the orthonormalised mix with the identity,
// or not at all.
TEST_F(ManSkeletonTest, BoneMatricesBlendTheRotationsByTheBoneWeights) {
  const MovesTypeMan &moves = *type->GetMovesType();
  const Matrix4P r = MskTurnY(30);
  struct Case {
    const char *name;
    const char *bone;
    void (*set)(Man &, const Matrix4P &);
    float weight; // of r on the bone
  };
  const Case cases[] = {
      {"identities", "head", [](Man &, const Matrix4P &) {}, 0},
      {"head, weight 1", "head", [](Man &m, const Matrix4P &t) { m._headTrans = t; m._headTransIdentity = false; }, 1},
      {"lean, weight 0.5", "spine", [](Man &m, const Matrix4P &t) { m._leanTrans = t; m._leanTransIdentity = false; },
       0.5f},
      {"head flagged identity", "head", [](Man &m, const Matrix4P &t) { m._headTrans = t; }, 0},
      {"ground always", "pelvis", [](Man &m, const Matrix4P &t) { m._groundTrans = t; }, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<manaimtest::RecoilSoldier> man = NewSoldier("Listed");
    AnimationBlend blend;
    man->_moves.ApplyAnimations(blend, moves, 1, nullptr);
    Matrix4P m;
    moves.GetBoneMatrix(blend, m, Bone(c.bone));
    c.set(*man, r);
    Matrix4P expected = m;
    if (c.weight >= 1) {
      expected = r * m;
    } else if (c.weight > 0) {
      Matrix4P mix;
      mix.SetMultiplied(MIdentity, 1 - c.weight);
      mix.AddMultiplied(r, c.weight);
      mix.Orthonormalize();
      expected = mix * m;
    }
    Matrix4P out;
    man->AnimateBoneMatrix(out, 0, Bone(c.bone));
    MskExpectNear(out, expected);
  }
  // A weight of 1e-7 (the aiming-body list of a move blended in at that
  // factor) leaves the bone as it is.
  Ref<manaimtest::RecoilSoldier> man = NewSoldier("Listed");
  man->_moves._secondary._move.move = moves.FindMove("Other");
  man->_moves._primaryFactor = 1e-7f;
  BlendAnimSelections out;
  EXPECT_NEAR(MskWeightOf(*man->GetBlendedBones(out, &MoveInfoMan::_aimingBody), Bone("pelvis")), 1e-7f, 1e-8f);
  AnimationBlend blend;
  man->_moves.ApplyAnimations(blend, moves, 1, nullptr);
  Matrix4P m;
  moves.GetBoneMatrix(blend, m, Bone("pelvis"));
  man->_gunBodyTrans = r;
  man->_gunTransIdentity = false;
  Matrix4P animated;
  man->AnimateBoneMatrix(animated, 0, Bone("pelvis"));
  MskExpectNear(animated, m);
}

// A model of its own for the man whose one point hangs on a bone.
Ref<LODShapeWithShadow> MskPointModel(const Skeleton *skeleton, int bone) {
  Ref<LODShapeWithShadow> shape = new LODShapeWithShadow;
  Ref<Shape> level = new Shape;
  EXPECT_TRUE(level->Resize(2));
  level->SetPos(0) = Vector3P(0.3f, 1.5f, 0.2f);
  level->SetPos(1) = Vector3P(0, 0, 0);
  level->UsedBones().Add(bone);
  level->BuildSubSkeleton(skeleton);
  AutoArray<AutoArray<int32_t>> &map = level->SkeletonToSubSkeleton();
  map.Resize(skeleton->NBones());
  for (int k = 0; k < level->SubSkeleton().Size(); ++k) map[level->SubSkeleton()[k]].Add(k);
  level->BoneRefs().Resize(2);
  level->BoneRefs()[0].count = 1;
  level->BoneRefs()[0].bones[0] = {uint8_t(map[bone][0]), 255};
  shape->AddShape(level, 1);
  return shape;
}

void MskExpectNearPoint(const Vector3P &a, const Vector3P &b) {
  EXPECT_NEAR(a.X(), b.X(), 1e-5f);
  EXPECT_NEAR(a.Y(), b.Y(), 1e-5f);
  EXPECT_NEAR(a.Z(), b.Z(), 1e-5f);
}

// Points: the moves' point, then the rotations by the point's bone weights;
// the head rotation needs the type's head axis point, the ground one is
// always applied.
TEST_F(ManSkeletonTest, PointsTurnWithTheRotationsOfTheirBones) {
  const MovesTypeMan &moves = *type->GetMovesType();
  const Matrix4P r = MskTurnY(30);
  struct Case {
    const char *name;
    const char *bone;
    bool withAxes;
    void (*set)(Man &, const Matrix4P &);
    bool turned;
  };
  const Case cases[] = {
      {"identities", "head", true, [](Man &, const Matrix4P &) {}, false},
      {"head", "head", true, [](Man &m, const Matrix4P &t) { m._headTrans = t; m._headTransIdentity = false; }, true},
      {"head without its axis", "head", false,
       [](Man &m, const Matrix4P &t) { m._headTrans = t; m._headTransIdentity = false; }, false},
      {"ground without axes", "pelvis", false, [](Man &m, const Matrix4P &t) { m._groundTrans = t; }, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<manaimtest::RecoilSoldier> man = NewSoldier("Listed", c.withAxes ? nullptr : BareType());
    Ref<LODShapeWithShadow> shape = MskPointModel(moves.GetSkeleton(), Bone(c.bone));
    man->UseModel(shape);
    AnimationBlend blend;
    man->_moves.ApplyAnimations(blend, moves, 1, nullptr);
    const Vector3P plain = moves.GetAnimatedPoint(blend, shape, 0, 0);
    c.set(*man, r);
    Vector3P out;
    man->AnimatePoint(out, 0, 0);
    MskExpectNearPoint(out, c.turned ? r.FastTransform(plain) : plain);
    // A point on no bone stays where the moves put it.
    Vector3P free;
    man->AnimatePoint(free, 0, 1);
    MskExpectNearPoint(free, moves.GetAnimatedPoint(blend, shape, 0, 1));
  }
}

} // namespace
