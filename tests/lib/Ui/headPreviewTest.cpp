// The head preview: its animation clock, its bone matrices with and
// without an animation, the animation bound to the levels with a skeleton,
// and a destroyed head leaving every model it was registered with.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/profileIdentity.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

namespace headpreviewtest {

// Notes the levels bound and released; poses every bone by a shift of
// the time.
class RecordingAnimation : public HeadAnimation {
public:
  void BindLevel(LODShape *, int level) override { calls.push_back("bind " + std::to_string(level)); }
  void ReleaseLevel(LODShape *, int level) override { calls.push_back("release " + std::to_string(level)); }
  void Apply(SkinMatrices &matrices, float time, const Shape &level) override {
    times.push_back(time);
    matrices.Resize(level.SubSkeleton().Size());
    for (int i = 0; i < matrices.Size(); ++i) matrices[i] = Matrix4P(M3Identity, Vector3P(time, 0, 0));
  }
  std::vector<std::string> calls;
  std::vector<float> times;
};

// A head on the model given.
class ModelHead : public CHead {
public:
  ModelHead(const ParamEntry &cls, LODShapeWithShadow *model) : CHead(nullptr, 106, cls) {
    _shape = model;
    if (model) model->AddLoadHandler(this);
  }
};

class HeadPreviewTest : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string text = "class Head { type = 80; idc = 106; faceType = \"Man\"; };"
                             " class Idle { type = 80; idc = 106; animation = \"idle\"; animSpeed = 2; };";
    ASSERT_EQ(config.ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
    skeleton = new Skeleton();
    skeleton->SetCustomBones({RStringB("neck"), RStringB("head"), RStringB("jaw")});
  }
  const ParamEntry &Class(const char *name) { return *config.FindEntry(name); }
  // A level with a skeleton (all three bones) or without one.
  Ref<Shape> Level(bool skinned) {
    Ref<Shape> level = new Shape;
    EXPECT_TRUE(level->Resize(1));
    if (skinned) {
      for (int b = 0; b < skeleton->NBones(); ++b) level->UsedBones().Add(b);
      level->BuildSubSkeleton(skeleton);
    }
    return level;
  }
  Ref<LODShapeWithShadow> Model() {
    Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
    model->AddShape(Level(false), 1);
    model->AddShape(Level(true), 2);
    return model;
  }

  banktest::FrameLines lines;
  ParamFile config;
  Ref<Skeleton> skeleton;
};

TEST_F(HeadPreviewTest, TheAnimationTimeRunsAtItsSpeedAndStartsAgainAtOne) {
  Ref<CHead> head = new CHead(nullptr, 106, Class("Idle"));
  EXPECT_FLOAT_EQ(head->GetAnimationSpeed(), 2);
  EXPECT_EQ(Ref<CHead>(new CHead(nullptr, 106, Class("Head")))->GetAnimationSpeed(), 1) << "the default speed";
  head->SetAnimationStart(1000);
  const struct {
    int32_t now;
    float time;
  } steps[] = {{1000, 0}, {1250, 0.5f}, {1499, 0.998f}, {1500, 0}, {1750, 0.5f}, {2000, 0}};
  for (const auto &step : steps) {
    SCOPED_TRACE(step.now);
    EXPECT_NEAR(head->AnimationTime(step.now), step.time, 1e-4f);
  }
  head->SetAnimationStart(int32_t(0x7FFFFF00));
  EXPECT_NEAR(head->AnimationTime(int32_t(0x80000000u) + 0x40), 0.64f, 1e-3f) << "across the clock's wrap";
}

TEST_F(HeadPreviewTest, TheBonesAreTheIdentityWithoutAnAnimation) {
  Ref<LODShapeWithShadow> model = Model();
  Ref<ModelHead> head = new ModelHead(Class("Head"), model.GetRef());
  SkinMatrices matrices;
  head->PrepareBones(matrices, 1, 0);
  ASSERT_EQ(matrices.Size(), 3);
  for (int i = 0; i < matrices.Size(); ++i) EXPECT_TRUE(matrices[i] == MIdentity) << i;

  Ref<RecordingAnimation> animation = new RecordingAnimation();
  head->SetAnimation(animation.GetRef());
  head->SetAnimationStart(0);
  head->PrepareBones(matrices, 1, 250);
  EXPECT_EQ(animation->times, std::vector<float>{0.25f});
  EXPECT_FLOAT_EQ(matrices[2].Position().X(), 0.25f);

  SkinMatrices none;
  head->PrepareBones(none, 5, 0);
  EXPECT_TRUE(lines.Has("_shape->IsLevelLocked(level)"));
  EXPECT_EQ(none.Size(), 0);
}

TEST_F(HeadPreviewTest, LevelsWithASkeletonBindAndReleaseTheAnimation) {
  Ref<LODShapeWithShadow> model = Model();
  Ref<ModelHead> head = new ModelHead(Class("Head"), nullptr);
  Ref<RecordingAnimation> animation = new RecordingAnimation();
  head->SetAnimation(animation.GetRef());
  model->AddLoadHandler(head.GetRef());
  EXPECT_EQ(animation->calls, std::vector<std::string>{"bind 1"}) << "level 0 has no skeleton";
  model->RemoveLoadHandler(head.GetRef());
  EXPECT_EQ(animation->calls, (std::vector<std::string>{"bind 1", "release 1"}));
  EXPECT_EQ(head->GetRegisteredModels().Size(), 0);
}

TEST_F(HeadPreviewTest, ADestroyedHeadLeavesEveryModel) {
  Ref<LODShapeWithShadow> own = Model(), other = Model();
  {
    Ref<ModelHead> head = new ModelHead(Class("Head"), own.GetRef());
    other->AddLoadHandler(head.GetRef());
    EXPECT_EQ(head->GetRegisteredModels().Size(), 2);
    EXPECT_TRUE(own->HasLoadHandler(head.GetRef()));
  }
  EXPECT_EQ(own->LoadHandlers().Size(), 0);
  EXPECT_EQ(other->LoadHandlers().Size(), 0);
  EXPECT_FALSE(lines.Has("_registeredCount == 0"));

  // A model that goes first drops the head from its list of models.
  Ref<ModelHead> head = new ModelHead(Class("Head"), nullptr);
  {
    Ref<LODShapeWithShadow> passing = Model();
    passing->AddLoadHandler(head.GetRef());
    EXPECT_EQ(head->GetRegisteredModels().Size(), 1);
  }
  EXPECT_EQ(head->GetRegisteredModels().Size(), 0);
}

} // namespace headpreviewtest
