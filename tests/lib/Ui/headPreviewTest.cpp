// The head preview: its animation clock, its bone matrices with and
// without an animation, the animation bound to the levels with a skeleton,
// and a destroyed head leaving every model it was registered with.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "lib/World/glob.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/profileIdentity.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

namespace headpreviewtest {

// Notes the levels bound and released; poses every bone by a shift of
// the time.
class RecordingAnimation : public HeadAnimation {
public:
  // Only the level number goes into the record. The shape pointer is ignored, so the expected
  // lists can be written as plain text in call order.
  void BindLevel(LODShape *, int level) override { calls.push_back("bind " + std::to_string(level)); }
  void ReleaseLevel(LODShape *, int level) override { calls.push_back("release " + std::to_string(level)); }
  void Apply(SkinMatrices &matrices, float time, const Shape &level) override {
    times.push_back(time);
    // The matrix count comes from the level's own sub-skeleton, so a level built with three bones
    // yields three matrices. The time then sits in the x shift, where a test can read it back from
    // a matrix.
    matrices.Resize(level.SubSkeleton().Size());
    for (int i = 0; i < matrices.Size(); ++i) matrices[i] = Matrix4P(M3Identity, Vector3P(time, 0, 0));
  }
  std::vector<std::string> calls;
  std::vector<float> times;
};

// A head on the model given, set up on it as the construction does.
class ModelHead : public CHead {
public:
  // The base is built first, then the model is stored, and only then does SetUpModel run. That
  // call gets just the class, so _shape must already be set. A null model gives a head that is
  // registered nowhere.
  ModelHead(const ParamEntry &cls, LODShapeWithShadow *model) : CHead(nullptr, 106, cls) {
    _shape = model;
    SetUpModel(cls);
  }
};

class HeadPreviewTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Head leaves out both animation and animSpeed to exercise the defaults. Idle has speed 2, so
    // its cycle lasts 500 ms.
    const std::string text = "class Head { type = 80; idc = 106; faceType = \"Man\"; };"
                             " class Idle { type = 80; idc = 106; animation = \"idle\"; animSpeed = 2; };";
    ASSERT_EQ(config.ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
    skeleton = new Skeleton();
    // The order fixes the bone indices: neck 0, head 1, jaw 2.
    skeleton->SetCustomBones({RStringB("neck"), RStringB("head"), RStringB("jaw")});
  }
  // The entry found is dereferenced at once, so the name must be one of the classes parsed in
  // SetUp.
  const ParamEntry &Class(const char *name) { return *config.FindEntry(name); }
  // A level with a skeleton (all three bones) or without one.
  Ref<Shape> Level(bool skinned) {
    Ref<Shape> level = new Shape;
    // EXPECT is used because the ASSERT macros return without a value and so do not compile in a
    // function that returns a Ref.
    EXPECT_TRUE(level->Resize(1));
    if (skinned) {
      // The used bones are filled in before the sub-skeleton is built for them. With three used
      // bones, a skinned level needs three matrices.
      for (int b = 0; b < skeleton->NBones(); ++b) level->UsedBones().Add(b);
      level->BuildSubSkeleton(skeleton);
    }
    return level;
  }
  // The order of adding matters: level 0 has no skeleton and level 1 has one. The tests below rely
  // on these indices.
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
  // The start lies 256 ms before the signed clock wraps and the query 64 ms after it. The 320 ms
  // between them give 320 x 2 / 1000 = 0.64, which needs a difference taken modulo 2^32.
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
  // With the start at 0 and the default speed 1, the query at 250 ms must pass 0.25 to Apply.
  // Checking the last matrix shows that the pose reached the end of the array.
  head->SetAnimationStart(0);
  head->PrepareBones(matrices, 1, 250);
  EXPECT_EQ(animation->times, std::vector<float>{0.25f});
  EXPECT_FLOAT_EQ(matrices[2].Position().X(), 0.25f);

  SkinMatrices none;
  // The model has only levels 0 and 1, so level 5 is reported and the output array stays empty.
  head->PrepareBones(none, 5, 0);
  EXPECT_TRUE(lines.Has("_shape->IsLevelLocked(level)"));
  EXPECT_EQ(none.Size(), 0);
}

TEST_F(HeadPreviewTest, LevelsWithASkeletonBindAndReleaseTheAnimation) {
  Ref<LODShapeWithShadow> model = Model();
  Ref<ModelHead> head = new ModelHead(Class("Head"), nullptr);
  Ref<RecordingAnimation> animation = new RecordingAnimation();
  // The animation is set before the head is registered, because AddLoadHandler tells the head
  // about the levels already present and the bind is recorded during that call.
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
    // The head joins own through its construction and other by the explicit call, which makes two
    // registrations. This scope holds the counted reference to it. If a model also kept one, the
    // head would outlive the scope and the empty handler lists below would fail.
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
    // Here the lifetimes are reversed: the model dies at the end of the scope while the head lives
    // on, so the model's destruction has to shorten the head's list.
    Ref<LODShapeWithShadow> passing = Model();
    passing->AddLoadHandler(head.GetRef());
    EXPECT_EQ(head->GetRegisteredModels().Size(), 1);
  }
  EXPECT_EQ(head->GetRegisteredModels().Size(), 0);
}

// The mimics of the head preview: the global configuration's "CfgMimics"
// with three states, the clock and the generator set by each case.
class HeadPreviewMimicsTest : public HeadPreviewTest {
protected:
  void SetUp() override {
    HeadPreviewTest::SetUp();
    UseMimics("class States { class Neutral {}; class Smile {}; class Frown {}; };");
    // The generator and the clock are globals shared with other tests, so their values are kept
    // here and put back in TearDown.
    _previousGenerator = GRandGen;
    _previousClock = Glob().uiTime;
  }
  void TearDown() override {
    GRandGen = _previousGenerator;
    Glob().uiTime = _previousClock;
    Pars().Clear();
    HeadPreviewTest::TearDown();
  }
  // This replaces the whole global configuration. Heads built afterwards see the new states, so
  // call it before constructing the head under test. The argument must be a complete class with
  // its closing semicolon.
  void UseMimics(const std::string &states) {
    const std::string text = "class CfgMimics { " + states + " class HeadPreview { boneHead = \"head\"; }; };";
    Pars().Clear();
    ASSERT_EQ(Pars().ParseText(text.c_str(), text.size(), "config.cpp"), LSOK);
  }
  // The generator's state whose next draw is r: the draw is
  // (12345 - state x 1043968403) mod 2^31 over 2^31.
  static RandomGenerator Drawing(double r) {
    // An odd number is its own inverse modulo 8, so the start is right to 3 bits. Each Newton step
    // doubles that: 6, 12, 24, 48. Five steps therefore cover the 32 bits with room to spare.
    uint32_t inverse = 1043968403u;
    for (int i = 0; i < 5; ++i) inverse *= 2u - 1043968403u * inverse;
    // This solves the draw formula for the state. For r = 0.5 the wanted numerator is 2^30. An
    // inverse modulo 2^32 also holds modulo 2^31, so masking off the top bit is enough. Keep r at
    // or above 0 and below 1.
    const uint32_t state = ((12345u - uint32_t(r * 2147483648.0)) * inverse) & 0x7FFFFFFFu;
    return RandomGenerator(0, int32_t(state));
  }
  static std::vector<std::string> Calls(CHead &head, const char *prefix) {
    std::vector<std::string> found;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The order of the calls is kept.
    for (const std::string &call : head.GetHeadLogic().calls)
      if (call.rfind(prefix, 0) == 0) found.push_back(call);
    return found;
  }

private:
  RandomGenerator _previousGenerator;
  int32_t _previousClock = 0;
};

TEST_F(HeadPreviewMimicsTest, TheHeadTurnsOnceEveryFourSecondsAndChangesItsExpressionAtTheHalfTurn) {
  struct Case {
    const char *name;
    // The times are unsigned so that the wrap case can be written directly. From 4294967000 to 200
    // is 296 + 200 = 496 ms, hence "advance 0.496".
    uint32_t last, now;
    bool turn;
    // The angle is the clock's place in a 4000 ms turn: 2100 / 4000 x 360 = 189 degrees. It
    // depends on the clock alone and not on the time since the last update.
    float angle; // degrees about the vertical axis; NaN: orientation kept
    const char *expression; // null: none set
    const char *advance;
  } cases[] = {
      {"a quarter turn", 0, 1000, true, 90, nullptr, "advance 1"},
      {"the half turn", 1900, 2100, true, 189, "expression Smile", "advance 0.2"},
      {"past the half", 2100, 2500, true, 225, nullptr, "advance 0.4"},
      {"without turning", 1900, 2100, false, NAN, "expression Smile", "advance 0.2"},
      {"across the clock's wrap", 4294967000u, 200, true, 18, nullptr, "advance 0.496"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The clock is set before construction because the head takes its first update time from it.
    // The advance is measured from there.
    Glob().uiTime = int32_t(c.last);
    Ref<CHead> head = new CHead(nullptr, 106, Class("Head"));
    Matrix3P scaled;
    scaled.SetScale(2, 2, 2);
    head->SetOrientation(scaled);
    head->SetTurn(c.turn);
    // The generator is set after construction, so the next draw belongs to the update. A draw of
    // 0.5 over three states gives 1.5, which selects index 1, Smile.
    GRandGen = Drawing(0.5);
    Glob().uiTime = int32_t(c.now);
    head->UpdateMimics();
    EXPECT_EQ(head->GetLastUpdate(), int32_t(c.now));
    const Matrix3P &m = head->Orientation();
    if (std::isnan(c.angle)) {
      // Exact equality is right here: without turning, the matrix must be left alone, not rebuilt.
      EXPECT_TRUE(m == scaled);
    } else {
      const float a = c.angle * 3.14159265f / 180;
      EXPECT_NEAR(m.Get(0, 0), 2 * std::cos(a), 1e-4f);
      // The sine tells apart angles that share a cosine. At 189 degrees it gives about -0.313,
      // while 171 degrees would give +0.313.
      EXPECT_NEAR(m.Get(2, 0), 2 * std::sin(a), 1e-4f);
      EXPECT_NEAR(m.Get(1, 1), 2, 1e-4f) << "the scale is kept";
    }
    EXPECT_EQ(Calls(*head, "expression"),
              c.expression ? std::vector<std::string>{c.expression} : std::vector<std::string>{});
    EXPECT_EQ(Calls(*head, "advance"), std::vector<std::string>{c.advance});
  }

  // The same step over the half turn is repeated with an empty state list, where there is nothing
  // to choose from.
  UseMimics("class States {};");
  Glob().uiTime = 1900;
  Ref<CHead> head = new CHead(nullptr, 106, Class("Head"));
  Glob().uiTime = 2100;
  head->UpdateMimics();
  EXPECT_TRUE(Calls(*head, "expression").empty()) << "no states, no change";
}

TEST_F(HeadPreviewMimicsTest, ALoadedLevelOfASkeletonModelBindsTheHeadAndFindsItsSelection) {
  for (bool skeletal : {true, false}) {
    SCOPED_TRACE(skeletal);
    Ref<LODShapeWithShadow> model = Model();
    if (skeletal) model->_skeleton = skeleton;
    model->LevelShape(1)->AddNamedSel(NamedSelection(RString("neck")));
    // The wanted selection comes second, so the index 1 expected below cannot be mistaken for a
    // zero default.
    model->LevelShape(1)->AddNamedSel(NamedSelection(RString("head")));
    // Starting from 1 makes both outcomes, 2 with a skeleton and 0 without, a visible change.
    model->_animationType = 1;
    Ref<ModelHead> head = new ModelHead(Class("Idle"), model.GetRef());
    EXPECT_EQ(model->_animationType, skeletal ? 2 : 0);
    // Registering hears of both loaded levels; level 1 holds the selection.
    EXPECT_EQ(head->GetSelectionIndex(), skeletal ? 1 : -1);
    // The head's logic hears of level 0 too, unlike the animation, which is bound only to levels
    // with a skeleton.
    EXPECT_EQ(Calls(*head, "bind"),
              skeletal ? (std::vector<std::string>{"bind 0", "bind 1"}) : std::vector<std::string>{});
    // The idle animation: looped, at the class's speed, on the model's
    // skeleton.
    ASSERT_NE(head->GetAnimation(), nullptr);
    const AnimationRT *animation = head->GetAnimation()->GetAnimationRT();
    ASSERT_NE(animation, nullptr);
    EXPECT_TRUE(animation->GetLooped());
    EXPECT_FLOAT_EQ(head->GetAnimationSpeed(), 2);
    EXPECT_TRUE(model->HasLoadHandler(head.GetRef()));
    // A second head shares the model. Locals are destroyed in reverse order, so both heads leave
    // before this function's reference to the model goes.
    Ref<ModelHead> plain = new ModelHead(Class("Head"), model.GetRef());
    EXPECT_EQ(plain->GetAnimation(), nullptr) << "no \"animation\", no idle animation";
  }
  EXPECT_FALSE(lines.Has("_registeredCount == 0"));
}

TEST_F(HeadPreviewMimicsTest, TheHeadIsNeverNetworked) {
  Ref<CHead> head = new CHead(nullptr, 106, Class("Head"));
  // Both setters are expected to do no more than report, so the test looks for their messages.
  head->SetNetworkId(NetworkId{2, 5});
  head->SetLocal(false);
  EXPECT_TRUE(lines.Has("Cannot set network id"));
  EXPECT_TRUE(lines.Has("Object is always local"));
  EXPECT_EQ(Calls(*head, "mimics"), std::vector<std::string>{"mimics HeadPreview"});
}

} // namespace headpreviewtest
