// Animation sources: the time and clock sources, the source array of a
// holder, and the composition of bone matrices on a small skinned model.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Animation/animation.hpp"
#include "lib/Animation/animationSource.hpp"
#include "lib/World/glob.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

using banktest::FrameLines;

namespace {

// A parse error is recorded as a test failure but does not stop the test, so the caller still
// receives a file object in that case.
std::unique_ptr<ParamFile> SourceTestConfig(const std::string &text) {
  auto file = std::make_unique<ParamFile>();
  EXPECT_EQ(file->ParseText(text.c_str(), text.size(), "model.cfg"), LSOK);
  return file;
}

// Puts the global clock at a time of day and the game time at a count of
// milliseconds for the scope; both go back to their start values after.
class GlobScope {
public:
  // The clock is filled by loading a small text archive. timeOfDay is a fraction of a day, so 0.75
  // means 18:00; timeInYear stays fixed, which leaves the time of day as the one thing that
  // differs between cases.
  GlobScope(float timeOfDay, int32_t timeMs = 0) {
    Glob().time = timeMs;
    // std::to_string keeps six decimals, so a time is rounded to a millionth of a day, about 0.09
    // s. 37815.6 / 86400 becomes 0.437681, which reads back as about 37815.64 s.
    const std::string text = "version=1;timeInYear=0;timeInYear32=1;changeTime=0;timeOfDay=" +
                             std::to_string(timeOfDay) + ";";
    QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
    ParamArchiveLoad ar(in);
    EXPECT_EQ(Glob().clock.Serialize(ar), LSOK);
  }
  // Writes zero and a default Clock, not the values found on entry, so scopes must follow one
  // another and not nest.
  ~GlobScope() {
    Glob().time = 0;
    Glob().clock = Clock();
  }
};

// The base sources accept a null object here. A missing source fails the test and gives -1, a
// value that none of the expected phases has.
float Phase(const char *name) {
  AnimatedType owner;
  Ref<AnimationSource> source = owner.CreateAnimationSource(nullptr, name);
  EXPECT_TRUE(source) << name;
  return source ? source->GetPhase(nullptr) : -1;
}

// A source whose transform is fixed by the test.
class FixedSource : public AnimationSource {
public:
  explicit FixedSource(const Matrix4P &m) : _m(m) {}
  float GetPhase(const Object *) const override { return 0; }
  void SetPhase(Object *, float) override {}
  // Type, object and level are ignored, so a composed result depends only on the fixed matrices
  // and the order in which they are multiplied.
  void GetAnimMatrix(Matrix4P &out, const AnimationType *, const Object *, int) const override { out = _m; }

private:
  Matrix4P _m;
};

// Gives each animation the fixed source of its name (none for a missing
// name) and records the source names asked for.
class FixedOwner : public AnimatedType {
public:
  // The name is recorded before the lookup, so requests that end without a source are listed too.
  // An animation missing from the map goes to the base class, which still makes a source for
  // "time" or "clockHour" and gives null for "user".
  Ref<AnimationSource> CreateAnimationSource(const AnimationType *type, const char *source) override {
    asked.push_back(source);
    auto it = matrices.find(type ? type->GetName().Data() : "");
    if (it == matrices.end()) return AnimatedType::CreateAnimationSource(type, source);
    return new FixedSource(it->second);
  }
  // Keyed by animation name, not by source name. Entries have to be in place before the source
  // array is initialised from this owner.
  std::map<std::string, Matrix4P> matrices;
  std::vector<std::string> asked;
};

Matrix4P Shift(float x, float y, float z) { return Matrix4P(M3Identity, Vector3P(x, y, z)); }
// A quarter turn about z.
Matrix4P QuarterTurn() {
  return Matrix4P(Matrix3P(Vector3P(0, 1, 0), Vector3P(-1, 0, 0), Vector3P(0, 0, 1)), Vector3P(0, 0, 0));
}

// Two affine transforms that agree on the origin and on the three unit points agree everywhere:
// the origin fixes the shift, the other points the orientation.
void ExpectSameTransform(const Matrix4P &a, const Matrix4P &b, const char *what) {
  for (const Vector3P &p : {Vector3P(0, 0, 0), Vector3P(1, 0, 0), Vector3P(0, 1, 0), Vector3P(0, 0, 1)}) {
    Vector3P pa = a.FastTransform(p), pb = b.FastTransform(p);
    EXPECT_NEAR(pa.X(), pb.X(), 1e-5f) << what;
    EXPECT_NEAR(pa.Y(), pb.Y(), 1e-5f) << what;
    EXPECT_NEAR(pa.Z(), pb.Z(), 1e-5f) << what;
  }
}

// A skinned model whose skeleton has "root" and its child "arm" (listed
// after it); the level maps root to slot 0 and arm to slots 1 and 2. The
// holder has one animation on root and two on arm (first1, then second2).
struct SkinnedRig {
  // The skeleton is attached before the level is added, and the animations come last, when both
  // the bones and the level are there to bind to.
  SkinnedRig() {
    skeletons = SourceTestConfig("class CfgSkeletons { class Pair { skeletonInherit = \"\"; isDiscrete = 0;"
                                 " skeletonBones[] = {\"root\", \"\", \"arm\", \"root\"}; }; };");
    skeleton = new Skeleton("Pair", (*skeletons >> "CfgSkeletons").GetPointer());
    model.SetName(RString("pair"));
    model._animationType = AnimTypeSkeletal;
    model._skeleton = skeleton;
    Ref<Shape> level = new Shape;
    EXPECT_TRUE(level->Resize(2));
    for (const char *name : {"root", "arm"}) {
      NamedSelection sel{RString(name)};
      // The count is read before the selection is added, so root takes vertex 0 and arm takes
      // vertex 1.
      short vertex = short(level->NNamedSel());
      sel.Vertices().Set(&vertex, nullptr, 1);
      level->AddNamedSel(sel);
    }
    root = skeleton->FindBoneExact(RStringB("root"));
    arm = skeleton->FindBoneExact(RStringB("arm"));
    level->UsedBones().Add(arm);
    level->BuildSubSkeleton(skeleton);
    // The slots are set by hand so that arm has two of them; the composition must then write the
    // same matrix in both places.
    auto &map = level->SkeletonToSubSkeleton();
    map.Resize(2);
    map[root].Add(0);
    map[arm].Add(1);
    map[arm].Add(2);
    model.AddShape(level, 1);
    animations = SourceTestConfig("class Animations {"
                                  " class lift { type = \"hide\"; selection = \"root\"; };"
                                  " class first1 { type = \"hide\"; selection = \"arm\"; };"
                                  " class second2 { type = \"hide\"; selection = \"arm\"; source = \"door\"; }; };");
    model.SetAnimations(*(*animations >> "Animations"));
    // A shift along y and a turn about z do not commute, so a wrong order of the two arm
    // animations changes the result.
    owner.matrices = {{"lift", Shift(1, 0, 0)}, {"first1", Shift(0, 2, 0)}, {"second2", QuarterTurn()}};
  }
  // The sources are made anew for the holder passed in, so the two match. Each slot starts with a
  // shift of (9, 9, 9), which no expected bone matrix has, so a slot that was not written can be
  // recognised.
  SkinMatrices Compose(const AnimationHolder &holder) {
    sources.Init(owner, holder);
    SkinMatrices out;
    out.Resize(3);
    for (int i = 0; i < 3; ++i) out[i] = Shift(9, 9, 9);
    EXPECT_TRUE(owner.PrepareBoneMatrices(sources, out, &model, 0, nullptr, holder));
    return out;
  }
  std::unique_ptr<ParamFile> skeletons, animations;
  Ref<Skeleton> skeleton;
  LODShape model;
  int root = -1, arm = -1;
  FixedOwner owner;
  AnimationSourceArray sources;
};

} // namespace

// ---- sources -------------------------------------------------------------------------

TEST(AnimationSources, BaseKnowsTheTimeAndClockNamesOnly) {
  AnimatedType owner;
  for (const char *name : {"time", "clockHour", "CLOCKMINUTE", "clockSecond"}) {
    Ref<AnimationSource> source = owner.CreateAnimationSource(nullptr, name);
    ASSERT_TRUE(source) << name;
    // The source keeps the spelling it was asked for, so "CLOCKMINUTE" comes back in capitals
    // although the match ignores case.
    EXPECT_STREQ(source->GetName().Data(), name);
    EXPECT_EQ(source->GetStateIndex(), -1);
    EXPECT_FALSE(source->Simulate(nullptr, 1));
  }
  // "times" and "clock" show that a name has to match in full: neither a longer name nor a prefix
  // is accepted.
  for (const char *name : {"user", "", "times", "clock"}) EXPECT_FALSE(owner.CreateAnimationSource(nullptr, name));
}

TEST(AnimationSources, TimeAndClockPhases) {
  // The hand positions are fractions of a full turn. The hour hand turns once in 12 hours, so
  // 18:00 and 06:00 both give 0.5, and a full day comes back to 0.
  struct Case {
    float timeOfDay;
    float hour, minute, second;
  } cases[] = {
      {0.75f, 0.5f, 0, 0},
      {1.0f, 0, 0, 0},
      {0.25f, 0.5f, 0, 0},
      // 10:30:15.6: the second hand stands on 15.
      {37815.6f / 86400, 37815.6f / 43200 - 0, 0.5f + 15.6f / 3600, 15 * 0.016666668f},
  };
  for (const Case &c : cases) {
    GlobScope scope(c.timeOfDay);
    EXPECT_NEAR(Phase("clockHour"), c.hour, 1e-5f) << c.timeOfDay;
    // The six-decimal rounding of the time moves the minute hand by about 0.04 / 3600, slightly
    // more than 1e-5, so this tolerance is wider than that of the hour.
    EXPECT_NEAR(Phase("clockMinute"), c.minute, 1e-4f) << c.timeOfDay;
    EXPECT_FLOAT_EQ(Phase("clockSecond"), c.second) << c.timeOfDay;
  }
  // 1500 ms give 1.5: the time source counts seconds and is not folded into 0 to 1.
  GlobScope scope(0, 1500);
  EXPECT_FLOAT_EQ(Phase("time"), 1.5f);
}

TEST(AnimationSources, ArrayAsksForUserWhenNoSourceIsNamedAndFindsWithoutCase) {
  auto config = SourceTestConfig("class Animations {"
                                 " class a { type = \"hide\"; selection = \"s\"; };"
                                 " class b { type = \"hide\"; selection = \"s\"; source = \"time\"; };"
                                 " class c { type = \"hide\"; selection = \"s\"; source = \"clockHour\"; }; };");
  LODShape model;
  model.SetAnimations(*(*config >> "Animations"));
  FixedOwner owner;
  AnimationSourceArray sources;
  sources.Init(owner, *model.GetAnimationHolder());
  EXPECT_EQ(owner.asked, (std::vector<std::string>{"user", "time", "clockHour"}));
  ASSERT_EQ(sources.Size(), 3);
  // The base owner has no "user" source, but the empty entry keeps its place, so source indices
  // still equal animation indices. The name search passes over it.
  EXPECT_FALSE(sources[0]);
  EXPECT_EQ(sources.FindByName("TIME"), 1);
  EXPECT_EQ(sources.FindByName("clockhour"), 2);
  EXPECT_EQ(sources.FindByName("user"), -1);
}

TEST(AnimationSources, MemberFunctionSourceForwardsAndOwnsItsFunctor) {
  // The flag lives outside the functor and is held by reference, so it can still be read once the
  // functor is destroyed.
  struct Functor : AnimatedMemberFunc0 {
    explicit Functor(bool &gone) : gone(gone) {}
    ~Functor() override { gone = true; }
    float operator()(const Object *obj) const override { return obj ? 1.0f : 0.25f; }
    bool &gone;
  };
  bool gone = false;
  {
    Ref<AnimationSource> source = AnimationSourceMemberFunc::Create(std::make_unique<Functor>(gone));
    EXPECT_FLOAT_EQ(source->GetPhase(nullptr), 0.25f);
    // A null name and an empty one are both accepted here.
    EXPECT_STREQ(source->GetName().Data() ? source->GetName().Data() : "", "");
    source->SetPhase(nullptr, 0.9f);
    EXPECT_FLOAT_EQ(source->GetPhase(nullptr), 0.25f);
    EXPECT_FALSE(gone);
  }
  EXPECT_TRUE(gone);
}

// ---- bone composition ----------------------------------------------------------------

TEST(BoneComposition, ChildIsParentThenLaterAfterEarlierAtEverySlot) {
  SkinnedRig rig;
  const AnimationHolder &holder = *rig.model.GetAnimationHolder();
  ASSERT_EQ(holder.BoneAnimations(0, rig.arm).Size(), 2);
  SkinMatrices out = rig.Compose(holder);
  const Matrix4P parent = Shift(1, 0, 0);
  // The arm's origin first moves to y = 2, is then turned onto the x axis, and last gets the
  // parent's shift. With the two animations swapped it would end at (1, 2, 0).
  const Matrix4P child = parent * QuarterTurn() * Shift(0, 2, 0);
  ExpectSameTransform(out[0], parent, "root");
  ExpectSameTransform(out[1], child, "arm slot 1");
  ExpectSameTransform(out[2], child, "arm slot 2");
}

TEST(BoneComposition, NullSourcesAreIdentityAndEmptyHoldersWriteNothing) {
  SkinnedRig rig;
  // Without its entry the second animation asks the base class for "door" and gets null, so the
  // arm keeps just the shifts (1, 0, 0) and (0, 2, 0).
  rig.owner.matrices.erase("second2");
  SkinMatrices out = rig.Compose(*rig.model.GetAnimationHolder());
  ExpectSameTransform(out[2], Shift(1, 2, 0), "arm without its second source");

  AnimationHolder empty;
  out = rig.Compose(empty);
  for (int i = 0; i < 3; ++i) ExpectSameTransform(out[i], Shift(9, 9, 9), "untouched");
}

TEST(BoneComposition, BonesBeyondTheLevelMapAreReportedAndNotWritten) {
  SkinnedRig rig;
  // Root is bone 0 and arm is bone 1, so a map of one entry still covers root but not arm. The
  // composition reports this, goes on and still returns true.
  rig.model.LevelShape(0)->SkeletonToSubSkeleton().Resize(1);
  FrameLines lines;
  SkinMatrices out = rig.Compose(*rig.model.GetAnimationHolder());
  EXPECT_TRUE(lines.Has("(si) < _skeletonToSubSkeleton.Size()"));
  ExpectSameTransform(out[0], Shift(1, 0, 0), "root");
  ExpectSameTransform(out[1], Shift(9, 9, 9), "arm not written");
  ExpectSameTransform(out[2], Shift(9, 9, 9), "arm not written");

  // A slot past the output is skipped.
  SkinnedRig small;
  // The arm's list becomes 1, 2 and 7 while the output has three matrices; slot 1 must still
  // receive its matrix.
  small.model.LevelShape(0)->SkeletonToSubSkeleton()[small.arm].Add(7);
  SkinMatrices three = small.Compose(*small.model.GetAnimationHolder());
  ExpectSameTransform(three[1], Shift(1, 0, 0) * QuarterTurn() * Shift(0, 2, 0), "arm");
}
