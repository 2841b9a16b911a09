// Camera effects: finding their classes in the three configurations, making
// them by "type", the static, tracking, internal, key-framed and chained
// kinds, and their saved state with its nesting bounded.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/CamEffects/cameraEffects.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Landscape/landscape.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Objects/shapeBank.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Shape/shapeFixtures.hpp"
#include "tests/lib/vectorExpect.hpp"

using testsupport::ExpectNear;

namespace camfxtest {

// Checks camera effects from configuration text to saved state. The text below is parsed into the
// global configuration, the fixture writes the model files its type 0 classes name, and the tests
// create effects by class name, step them with Simulate and read back transforms, keys, indices
// and termination. Saved state goes through SaveEffect and LoadEffect with plain text between
// them, and some tests build that text by hand to reach versions, indices and depths a normal save
// would not give. Messages collect in one shared list, so a test clears it before looking for a
// message of a particular step. GWorld and GLandscape are replaced for each test and put back
// afterwards.
const char *GlobalEffects() {
  return R"(
class CfgCameraEffects { class Array {
  class orbit { type = 1; };
  class shared { type = 1; };
  class track { type = 2; };
  class inside { type = 5; };
  class four { type = 4; };
  class seven { type = 7; };
  class a { type = 1; };
  class b { type = 1; };
  class c { type = 1; };
  class abc { type = 3; chain[] = {"a", "b", "c"}; };
  class loop { type = 3; chain[] = {"loop"}; };
  class ping { type = 3; chain[] = {"pong"}; };
  class pong { type = 3; chain[] = {"ping"}; };
  class path { type = 0; file = "path.p3d"; duration = 6; scale = 2; spline = 1; };
  class pathLinear : path { spline = 0; };
  class pathAbsolute : path { scale = -2; };
  class missing { type = 0; file = "nothere.p3d"; duration = 4; scale = 1; spline = 0; };
  class still { type = 0; file = "still.p3d"; duration = 5; scale = 1; spline = 0; };
  class nocamera { type = 0; file = "nocamera.p3d"; duration = 4; scale = 1; spline = 0; };
  class notarget { type = 0; file = "notarget.p3d"; duration = 4; scale = 1; spline = 0; };
}; };
)";
}

// A plain object the effects are about, with its internal-view hooks.
class Subject : public Object {
public:
  // The null shape matters: hard tracking subtracts the model centre, and with no model that
  // centre is zero, which the expected positions rely on.
  Subject() : Object(nullptr, CreateObjectId{}) {}
  bool InternalViewEndsWithObject() const override { return endsView; }
  void PrepareInternalView() override { ++prepared; }
  // Read by the internal view through the hook above; a test sets it to make the effect end once
  // this object is gone.
  bool endsView = false;
  int prepared = 0;
};

// The world double: the mode and the record of its part of Prepare.
class EffectWorld : public World {};

// The frame's lines: warnings, assertions and checks.
using Lines = banktest::FrameLines;

// A level of points with the selections and three phases: the camera point
// moves along x, the target stays ahead.
Ref<LODShape> PathModel(bool camera, bool target, int phases) {
  Ref<LODShape> m = new LODShape;
  m->SetName(RString("path"));
  Ref<Shape> level = new Shape;
  EXPECT_TRUE(level->Resize(2));
  // Point 0 is the camera and point 1 the target. The selections below refer to the points by
  // these indices, and every phase must add its positions in the same order.
  level->SetPos(0) = Vector3P(0, 0, 0);
  level->SetPos(1) = Vector3P(0, 0, 1);
  short first[1] = {0}, second[1] = {1};
  // Either selection can be left out, which is how the "No camera" and "No target" models are
  // made.
  if (camera) {
    NamedSelection sel(RString("camera"));
    sel.Vertices().Set(first, nullptr, 1);
    level->AddNamedSel(sel);
  }
  if (target) {
    NamedSelection sel(RString("target"));
    sel.Vertices().Set(second, nullptr, 1);
    level->AddNamedSel(sel);
  }
  level->SetNamedProperty("keyframe", "1");
  // Phase i has time 0.5 i, so three phases lie at 0, 0.5 and 1, and a duration of 6 turns them
  // into keys at 0, 3 and 6 s. A single phase is the "No animation" case.
  for (int i = 0; i < phases; ++i) {
    AnimationPhase phase;
    phase.time = 0.5f * float(i);
    phase.positions.Add(Vector3P(float(i), 1, 0));
    phase.positions.Add(Vector3P(float(i), 1, 5));
    level->AddPhase(phase);
  }
  level->CalculateMinMax();
  m->AddShape(level, 1e15f);
  // Not zero, so that absolute keys, which include the centre, can be told from relative ones,
  // which do not: x = 1 of phase 1 becomes 1.5 before scaling.
  m->_boundingCenter = Vector3P(0.5f, 0, 0);
  return m;
}

// Holds the log capture, the dummy engine, the world and the subject each test works on. Members
// are destroyed in reverse order of declaration, so the subject and the landscape go before the
// world and the engine.
class CameraEffectsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Both globals are remembered before anything is replaced, so TearDown can restore them even
    // when the parse below fails and ends SetUp early.
    previousWorld = GWorld;
    previousLandscape = GLandscape;
    GWorld = &world;
    Pars().Clear();
    ASSERT_EQ(Pars().ParseText(GlobalEffects(), std::strlen(GlobalEffects()), "config.cpp"), LSOK);
    // The names must match the "file" entries of the configuration. No nothere.p3d is written,
    // which is what makes the class "missing" fail to find its model.
    WriteModel("path.p3d", PathModel(true, true, 3));
    WriteModel("still.p3d", PathModel(true, true, 1));
    WriteModel("nocamera.p3d", PathModel(false, true, 3));
    WriteModel("notarget.p3d", PathModel(true, false, 3));
    subject = new Subject();
  }
  void TearDown() override {
    // The subject is released while the test's world is still the global one; the globals are
    // restored last.
    subject = nullptr;
    // The mission and campaign configurations are global and take precedence over Pars, so entries
    // left here would change what later tests find.
    MissionConfig().Clear();
    CampaignConfig().Clear();
    // The shape bank outlives the test as well; without clearing it a later test could get a model
    // loaded from this test's files.
    GShapes().ClearMap();
    GShapes().ClearCache();
    Pars().Clear();
    GLandscape = previousLandscape;
    GWorld = previousWorld;
  }
  void WriteModel(const char *name, const Ref<LODShape> &model) { engine.dir.Write(name, shapetest::Save(*model)); }
  // A flat landscape at the height.
  void Ground(float height) {
    // The fixture owns the landscape and GLandscape only borrows it. TearDown puts the old pointer
    // back before this member is destroyed. The squares are 50 m, so the ground spans 200 m a
    // side.
    land = std::make_unique<Landscape>(GEngine, nullptr, true);
    ASSERT_TRUE(land->SetDimensions(4, 4, 4, 4, 50));
    for (int z = 0; z < 4; ++z)
      for (int x = 0; x < 4; ++x) land->SetHeight(x, z, height);
    GLandscape = land.get();
  }
  static void Parse(ParamFile &file, const char *text) {
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on with
    // whatever was parsed.
    ASSERT_EQ(file.ParseText(text, std::strlen(text), "description.ext"), LSOK);
  }
  // Searches for a substring in every line gathered since the last clear, so an older message also
  // counts as a match.
  bool Has(const std::string &part) const {
    for (const std::string &line : lines.lines)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }

  Lines lines;
  banktest::DummyEngineScope engine;
  EffectWorld world;
  std::unique_ptr<Landscape> land;
  Ref<Subject> subject;

private:
  World *previousWorld = nullptr;
  Landscape *previousLandscape = nullptr;
};

// ---- finding and creating ----------------------------------------------------------------

TEST_F(CameraEffectsTest, FindingStripsTheAtSignAndPrefersTheMissionThenTheCampaign) {
  ParamEntryPtr orbit = FindCameraEffect("@orbit");
  ASSERT_TRUE(orbit);
  EXPECT_STREQ(orbit->GetName().Data(), "orbit");
  // The campaign is checked before the mission is parsed, because the mission's class would hide
  // it. The types 1, 2 and 5 tell which configuration answered.
  Parse(CampaignConfig(), "class CfgCameraEffects { class Array { class shared { type = 2; }; }; };");
  EXPECT_EQ((FindCameraEffect("shared") >> "type")->GetInt(), 2) << "the campaign's over the global one";
  Parse(MissionConfig(), "class CfgCameraEffects { class Array { class shared { type = 5; }; }; };");
  EXPECT_EQ((FindCameraEffect("shared") >> "type")->GetInt(), 5) << "the mission's over both";
  // An unknown name gives a null entry and a warning, not a failure.
  EXPECT_FALSE(FindCameraEffect("nothing"));
  EXPECT_TRUE(Has("Camera effect nothing not found"));
}

TEST_F(CameraEffectsTest, TheTypeChoosesTheKindAndEachIsSteppedOnce) {
  struct Case {
    const char *name;
    int type;
    bool made;
  };
  // Types 4 and 7 both give no effect, but only 7 is reported as unknown; 4 is refused silently.
  const Case cases[] = {{"path", 0, true},  {"orbit", 1, true},  {"track", 2, true}, {"abc", 3, true},
                        {"inside", 5, true}, {"four", 4, false}, {"seven", 7, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    lines.lines.clear();
    Ref<CameraEffect> effect = CreateCameraEffect(subject, c.name, CamEffectFront, false);
    ASSERT_EQ(effect != nullptr, c.made);
    if (effect) {
      EXPECT_EQ(effect->GetType(), c.type);
    }
    EXPECT_EQ(Has("Unknown camera effect"), c.type == 7);
  }
  // Stepped once with 0: a static camera already looks at its object.
  Ref<CameraEffect> orbit = CreateCameraEffect(subject, "orbit", CamEffectFront, false);
  // The front camera stands along (0, 0.1, 1) from the object, so looking back at it gives the
  // opposite direction. This holds without any Simulate call in the test.
  ExpectNear(orbit->GetTransform().Direction(), Vector3P(0, -0.1f, -1).Normalized(), 1e-5f);
  lines.lines.clear();
  // A name without a class still yields an effect: the missing entry is logged as an assertion and
  // handled as type 0.
  EXPECT_FALSE(CreateCameraEffect(subject, "nothing", CamEffectFront, false) == nullptr) << "type 0 of no class";
  EXPECT_TRUE(Has("Assertion failed 'pEntry'"));

  world.SetMode(2);
  auto *timed = dynamic_cast<CameraEffectTimed *>(CreateCameraEffect(subject, "orbit", 0).GetRef());
  ASSERT_TRUE(timed);
  EXPECT_TRUE(timed->IsInfinite()) << "mode 2";
  world.SetMode(0);
}

// ---- static, tracking, internal ----------------------------------------------------------

TEST_F(CameraEffectsTest, AStaticCameraStandsInFrontLooksAtTheObjectAndEndsAfterTenSeconds) {
  Ref<CameraEffect> effect = CreateCameraEffect(subject, "orbit", CamEffectFront, false);
  // The preset direction (0, 0.1, 1) has length 1.00499; normalised and times 20 it gives 0.1 x
  // 19.9007 = 1.99007 up and 19.9007 ahead.
  ExpectNear(effect->GetTransform().Position(), Vector3P(0, 1.99007f, 19.9007f), 1e-4f);
  // Moved after creation, which separates the two parts of the transform: the position stays where
  // it was fixed, the direction follows the object.
  subject->SetPosition(Vector3P(5, 0, 0));
  effect->Simulate(9.5f);
  // It does not move.
  ExpectNear(effect->GetTransform().Position(), Vector3P(0, 1.99007f, 19.9007f), 1e-4f);
  ExpectNear(effect->GetTransform().Direction(), (Vector3P(5, 0, 0) - Vector3P(0, 1.99007f, 19.9007f)).Normalized(),
             1e-5f);
  EXPECT_FALSE(effect->IsTerminated());
  // 9.5 + 0.5 reaches exactly 10 s, so the end is inclusive: a time left of zero already counts as
  // terminated.
  effect->Simulate(0.5f);
  EXPECT_TRUE(effect->IsTerminated());
  Ref<CameraEffect> forever = CreateCameraEffect(subject, "orbit", CamEffectFront, true);
  forever->Simulate(100);
  EXPECT_FALSE(forever->IsTerminated());

  // Below the terrain the camera is raised to its surface.
  Ground(30);
  // Kept well inside the 200 m ground: the camera comes to z = 100 + 19.9007, still over the
  // terrain. Unraised it would stand at a height of about 2, far below 30.
  subject->SetPosition(Vector3P(100, 0, 100));
  Ref<CameraEffect> raised = CreateCameraEffect(subject, "orbit", CamEffectFront, false);
  EXPECT_NEAR(raised->GetTransform().Position().Y(), GLandscape->SurfaceYAboveWaterExt(100, 119.9007f), 1e-4f);
  // A bound that does not depend on the landscape's own query, so the comparison above cannot pass
  // with a surface near zero.
  EXPECT_GT(raised->GetTransform().Position().Y(), 29.0f);
}

TEST_F(CameraEffectsTest, TrackingZoomsByTheDistance) {
  Ref<CameraEffect> effect = CreateCameraEffect(subject, "track", CamEffectFront, false);
  // Taken once, before the subject moves, since the tracking camera stays in place and all
  // distances are measured from it.
  const Vector3P camera = effect->GetTransform().Position();
  struct Case {
    float distance, fov;
  };
  // The values agree with 14 / distance kept within 0.1 and 0.7: 14 / 40 = 0.35, 14 / 200 = 0.07
  // is raised to 0.1, and 14 / 10 = 1.4 is cut to 0.7.
  for (const Case &c : {Case{200, 0.1f}, Case{40, 0.35f}, Case{10, 0.7f}}) {
    subject->SetPosition(camera + Vector3P(0, 0, -c.distance));
    // No step comes between the move and the query, so the field of view is worked out from the
    // object's current position on each call.
    EXPECT_NEAR(effect->GetFOV(), c.fov, 1e-6f) << c.distance;
  }
  // Drops the test's reference. The effect does not keep the object alive, and must answer with a
  // fixed value once it is gone.
  subject = nullptr;
  EXPECT_EQ(effect->GetFOV(), 0.5f) << "without the object";
}

TEST_F(CameraEffectsTest, TheInternalViewFollowsTheObjectAndPreparesTheWorldThenTheObject) {
  subject->SetPosition(Vector3P(1, 2, 3));
  Ref<CameraEffect> effect = CreateCameraEffect(subject, "inside", CamEffectTop, false);
  EXPECT_TRUE(effect->IsInside());
  subject->SetPosition(Vector3P(4, 5, 6));
  // The tolerance is 0 and no step was made after the move: the transform is taken straight from
  // the object.
  ExpectNear(effect->GetTransform().Position(), Vector3P(4, 5, 6), 0);
  // Compared as a difference, so any preparation counted earlier does not matter.
  const int before = world.GetCameraEffectPrepares();
  effect->Prepare();
  EXPECT_EQ(world.GetCameraEffectPrepares(), before + 1);
  EXPECT_EQ(subject->prepared, 1);
  effect->Simulate(1.9f);
  EXPECT_FALSE(effect->IsTerminated());
  // 1.9 + 0.2 = 2.1 s passes the 2 s limit with a margin, so rounding of the sum cannot decide the
  // result.
  effect->Simulate(0.2f);
  EXPECT_TRUE(effect->IsTerminated()) << "after 2 s";
  Ref<CameraEffect> forever = CreateCameraEffect(subject, "inside", CamEffectTop, true);
  forever->Simulate(10);
  EXPECT_FALSE(forever->IsTerminated());
  subject->endsView = true;
  // The flag was changed after the effect was made, so a step of 0 lets the effect see it while
  // the object still exists. Afterwards losing the object ends even an infinite view.
  forever->Simulate(0);
  subject = nullptr;
  EXPECT_TRUE(forever->IsTerminated()) << "the object that ends the view is gone";
}

// ---- key-framed paths --------------------------------------------------------------------

TEST_F(CameraEffectsTest, APathModelGivesKeysScaledInTimeAndSpace) {
  Ref<CameraEffect> made = CreateCameraEffect(subject, "path", CamEffectFront, false);
  auto *path = dynamic_cast<CameraEffectInterpolated *>(made.GetRef());
  ASSERT_TRUE(path);
  ASSERT_EQ(path->GetKeyTimes().size(), 3u);
  EXPECT_EQ(path->GetKeyTimes()[0], 0.0f);
  // The phase time is a fraction of the configured duration: 0.5 x 6 = 3 s.
  EXPECT_EQ(path->GetKeyTimes()[1], 3.0f);
  EXPECT_EQ(path->GetKeyTimes()[2], 6.0f);
  EXPECT_TRUE(path->IsRelative());
  EXPECT_TRUE(path->IsSpline());
  EXPECT_FLOAT_EQ(path->GetTimeToLive(), 6.0f);
  // Relative: turned to look along -FRONT, 0.5 x 20 times 2 x the point.
  Matrix3P base;
  // Rebuilds the turn the effect applies to relative keys, so the expected values follow the
  // preset instead of being written out as numbers.
  base.SetDirectionAndUp(-CamEffectPreset(CamEffectFront), Vector3P(0, 1, 0));
  ExpectNear(path->GetCameraKeys()[1].Position(), (base * Vector3P(2, 2, 0)) * 10, 1e-4f);
  // The target of phase 1 is (1, 1, 5), doubled by the scale to (2, 2, 10); the camera (1, 1, 0)
  // above becomes (2, 2, 0) in the same way.
  ExpectNear(path->GetTargetKeys()[1].Position(), (base * Vector3P(2, 2, 10)) * 10, 1e-4f);

  Ref<CameraEffect> linear = CreateCameraEffect(subject, "pathLinear", CamEffectFront, false);
  // The class inherits everything else from "path", so only the spline entry can account for the
  // difference.
  EXPECT_FALSE(dynamic_cast<CameraEffectInterpolated &>(*linear).IsSpline());

  // A negative scale: absolute keys about the bounding centre.
  Ref<CameraEffect> absolute = CreateCameraEffect(subject, "pathAbsolute", CamEffectFront, false);
  auto &keys = dynamic_cast<CameraEffectInterpolated &>(*absolute);
  EXPECT_FALSE(keys.IsRelative());
  // The sign only selects absolute keys; the size still scales. (1, 1, 0) plus the centre (0.5, 0,
  // 0) is (1.5, 1, 0), and doubled (3, 2, 0).
  ExpectNear(keys.GetCameraKeys()[1].Position(), Vector3P(1.5f, 1, 0) * 2, 1e-5f);
}

TEST_F(CameraEffectsTest, HardTrackingPlacesTheKeysOnTheObjectLessTheModelCentre) {
  Ref<CameraEffect> made = CreateCameraEffect(subject, "pathAbsolute", CamEffectFront, false);
  auto &path = dynamic_cast<CameraEffectInterpolated &>(*made);
  ASSERT_TRUE(path.IsHardTrack());
  subject->SetPosition(Vector3P(100, 0, 0));
  path.Simulate(3);
  // Adds no time, so the transform read below is one worked out at 3 s, whether a step moves its
  // clock before or after placing the camera.
  path.Simulate(0);
  // At 3 s (the key of phase 1, camera (3, 2, 0)) the subject has no model:
  // the centre is zero.
  ExpectNear(path.GetTransform().Position(), Vector3P(103, 2, 0), 1e-4f);
  // The target key is (1.5, 1, 5) x 2 = (3, 2, 10), straight ahead of the camera key (3, 2, 0).
  // Both are shifted by the object alike, so the direction is +Z.
  ExpectNear(path.GetTransform().Direction(), Vector3P(0, 0, 1), 1e-5f);
}

TEST_F(CameraEffectsTest, BrokenPathModelsFallBackToTheStillPathOfTheDuration) {
  struct Case {
    const char *name, *message;
    float duration;
  };
  // Each row breaks one thing: no file, no camera selection, no target selection, or a single
  // phase. The last has a duration of its own, 5, to show that the value comes from the class.
  const Case cases[] = {{"missing", "Camera shape nothere.p3d not found", 4},
                        {"nocamera", "No camera in nocamera.p3d", 4},
                        {"notarget", "No target in notarget.p3d", 4},
                        {"still", "No animation in still.p3d", 5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    lines.lines.clear();
    Ref<CameraEffect> made = CreateCameraEffect(subject, c.name, CamEffectFront, false);
    auto &path = dynamic_cast<CameraEffectInterpolated &>(*made);
    EXPECT_TRUE(Has(c.message)) << ::testing::PrintToString(lines.lines);
    EXPECT_FLOAT_EQ(path.GetTimeToLive(), c.duration);
    // The fallback has two keys, at 0 and at the duration, so the effect still lasts as long as
    // configured.
    ASSERT_EQ(path.GetKeyTimes().size(), 2u);
    EXPECT_EQ(path.GetKeyTimes()[1], c.duration);
    // The classes have a positive scale, which would otherwise make relative keys; the fallback
    // ignores it.
    EXPECT_FALSE(path.IsRelative());
    EXPECT_FALSE(path.IsSpline());
    ExpectNear(path.GetTargetKeys()[0].Position(), Vector3P(0, 0, 1), 0);
  }
}

// ---- chains ------------------------------------------------------------------------------

TEST_F(CameraEffectsTest, AChainShowsItsEffectsInOrderAndEndsWithTheLastUnlessInfinite) {
  Ref<CameraEffect> made = CreateCameraEffect(subject, "abc", CamEffectFront, false);
  auto &chain = dynamic_cast<CameraEffectChained &>(*made);
  // Each link is a 10 s static camera.
  for (int i = 0; i < 3; ++i) {
    // A step of 10 s uses up one link, and the next is already current when the round begins.
    // After the third step there is none left, so the index stays at 2 and the chain ends.
    EXPECT_EQ(chain.GetIndex(), i);
    ASSERT_TRUE(chain.GetCurrent());
    EXPECT_EQ(chain.GetTransform().Position(), chain.GetCurrent()->GetTransform().Position());
    chain.Simulate(10);
  }
  EXPECT_EQ(chain.GetIndex(), 2);
  EXPECT_TRUE(chain.IsTerminated());

  Ref<CameraEffect> forever = CreateCameraEffect(subject, "abc", CamEffectFront, true);
  // 50 s in all, well beyond the 30 s of the three links.
  for (int i = 0; i < 5; ++i) forever->Simulate(10);
  EXPECT_EQ(dynamic_cast<CameraEffectChained &>(*forever).GetIndex(), 2);
  EXPECT_FALSE(forever->IsTerminated()) << "an infinite chain stays on its last effect";
}

TEST_F(CameraEffectsTest, AChainThatStartsItselfEndsAfterSixteenLevels) {
  // Covers a chain that names itself and two that name each other, so a check against the own name
  // alone would not be enough.
  for (const char *name : {"loop", "ping"}) {
    SCOPED_TRACE(name);
    Ref<CameraEffect> made = CreateCameraEffect(subject, name, CamEffectTop, false);
    ASSERT_TRUE(made);
    // Starts at 1 to count the outer chain. The walk stops at the chain that was given no current
    // effect, and that one is counted too.
    int depth = 1;
    CameraEffect *effect = made;
    while (auto *chain = dynamic_cast<CameraEffectChained *>(effect)) {
      if (!chain->GetCurrent()) break;
      effect = chain->GetCurrent();
      ++depth;
    }
    EXPECT_EQ(depth, MaxCameraEffectNesting);
    EXPECT_TRUE(effect->IsTerminated()) << "the innermost chain has no effect";
  }
}

// ---- saved state -------------------------------------------------------------------------

// An effect saved into the class "fx" of a new archive and loaded back in
// both passes.
struct Roundtrip {
  // Kept so that a failing check can print what was loaded.
  std::string text;
  Ref<CameraEffect> loaded;
  // The result of the last pass that ran; a failure in the first pass is kept, since the second is
  // then skipped.
  LSError result = LSOK;
};

// Uses EXPECT because a function that returns a string cannot use ASSERT. The string is built with
// an explicit size and needs no terminator in the stream.
std::string SaveEffect(Ref<CameraEffect> effect) {
  ParamArchiveSave ar(1);
  EXPECT_EQ(SerializeCameraEffect(ar, "fx", effect, 1), LSOK);
  QOStrStream out;
  EXPECT_TRUE(ar.SaveStream(out));
  return std::string(out.Data(), out.DataSize());
}

// The base's keys of a saved effect: no object, the identity.
const char *SavedBase() {
  return "class obj\n{\noid=0;\n};\nclass transform\n{\npos[]={0,0,0};\ndir[]={0,0,1};\nup[]={0,1,0};\n"
         "aside[]={1,0,0};\n};\n";
}

// The text of a saved archive: its version, then the classes.
std::string Archive(const std::string &classes, int version = 1) {
  return "version=" + std::to_string(version) + ";\n" + classes;
}

Roundtrip LoadEffect(const std::string &text) {
  Roundtrip trip;
  trip.text = text;
  // Each pass reads the same text through a new stream and archive, while trip.loaded is carried
  // over, so the second pass meets the effect made by the first.
  for (int pass = 1; pass <= 2 && trip.result == LSOK; ++pass) {
    QIStrStream in(text.data(), uint32_t(text.size()));
    ParamArchiveLoad ar(in, nullptr, false);
    ar.SetPass(pass);
    trip.result = SerializeCameraEffect(ar, "fx", trip.loaded, 1);
  }
  return trip;
}

TEST_F(CameraEffectsTest, EachKindKeepsItsKeysThroughASave) {
  Ref<CameraEffect> tracking = CreateCameraEffect(subject, "track", CamEffectLeft, true);
  // Leaves 10 - 1.5 = 8.5 s, a value a newly made effect would not have, so the check below proves
  // that it was read from the archive.
  tracking->Simulate(1.5f);
  std::string text = SaveEffect(tracking);
  EXPECT_NE(text.find("infinite=1"), std::string::npos) << text;
  Roundtrip trip = LoadEffect(text);
  ASSERT_EQ(trip.result, LSOK);
  auto *timed = dynamic_cast<CameraEffectTracking *>(trip.loaded.GetRef());
  ASSERT_TRUE(timed);
  EXPECT_FLOAT_EQ(timed->GetTimeToLive(), 8.5f);
  EXPECT_TRUE(timed->IsInfinite());
  ExpectNear(timed->GetTransform().Position(), tracking->GetTransform().Position(), 1e-5f);

  Ref<CameraEffect> path = CreateCameraEffect(subject, "path", CamEffectFront, false);
  auto &interpolated = dynamic_cast<CameraEffectInterpolated &>(*path);
  // Hard tracking is on for a new path, so only a value other than the default shows that the flag
  // is saved.
  interpolated.SetHardTrack(false);
  interpolated.Simulate(2);
  trip = LoadEffect(SaveEffect(path));
  ASSERT_EQ(trip.result, LSOK);
  auto *loaded = dynamic_cast<CameraEffectInterpolated *>(trip.loaded.GetRef());
  ASSERT_TRUE(loaded);
  EXPECT_STREQ(loaded->GetName().Data(), "path");
  EXPECT_FLOAT_EQ(loaded->GetTime(), 2.0f);
  EXPECT_FALSE(loaded->IsHardTrack());
  EXPECT_EQ(loaded->GetKeyTimes().size(), 3u) << "the keys come again from the configuration";

  // Set before the effect is made; the step made at creation picks it up, and the flag appears in
  // the text as autoTerminate.
  subject->endsView = true;
  Ref<CameraEffect> inside = CreateCameraEffect(subject, "inside", CamEffectTop, false);
  trip = LoadEffect(SaveEffect(inside));
  ASSERT_EQ(trip.result, LSOK);
  ASSERT_TRUE(dynamic_cast<CameraEffectInternal *>(trip.loaded.GetRef()));
  EXPECT_NE(trip.text.find("autoTerminate=1"), std::string::npos) << trip.text;
}

TEST_F(CameraEffectsTest, AChainSavesItsCurrentEffectNestedAndTopIsNotWritten) {
  Ref<CameraEffect> chain = CreateCameraEffect(subject, "abc", CamEffectTop, false);
  // One 10 s step ends the first link, so the saved index is 1 and the nested effect is the second
  // static camera.
  chain->Simulate(10);
  const std::string top = SaveEffect(chain);
  // TOP is the default and is left out on saving; reading it back below shows that a missing entry
  // gives the same value.
  EXPECT_EQ(top.find("cPos"), std::string::npos) << top;
  EXPECT_NE(top.find("class act"), std::string::npos) << top;
  Roundtrip trip = LoadEffect(top);
  ASSERT_EQ(trip.result, LSOK);
  auto *loaded = dynamic_cast<CameraEffectChained *>(trip.loaded.GetRef());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->GetIndex(), 1);
  EXPECT_EQ(loaded->GetPosition(), CamEffectTop);
  ASSERT_TRUE(loaded->GetCurrent());
  EXPECT_EQ(loaded->GetCurrent()->GetType(), CameraEffect::TypeStatic);

  Ref<CameraEffect> left = CreateCameraEffect(subject, "abc", CamEffectLeft, false);
  EXPECT_NE(SaveEffect(left).find("cPos=\"LEFT\""), std::string::npos) << SaveEffect(left);

  // Nothing at all below the minimum version.
  Ref<CameraEffect> none;
  const std::string staticClass = "class fx\n{\ntype=1;\n" + std::string(SavedBase()) + "timeToLive=1;\n};\n";
  const std::string old = Archive(staticClass, 0);
  QIStrStream in(old.data(), uint32_t(old.size()));
  ParamArchiveLoad ar(in, nullptr, false);
  ar.SetPass(1);
  // Too old an archive is not an error: the call succeeds and leaves the reference empty.
  EXPECT_EQ(SerializeCameraEffect(ar, "fx", none, 1), LSOK);
  EXPECT_FALSE(none);
  EXPECT_TRUE(LoadEffect(Archive(staticClass)).loaded) << "the same at version 1";
  // A missing "cPos" loads TOP.
  Roundtrip plain = LoadEffect(Archive("class fx\n{\ntype=3;\n" + std::string(SavedBase()) + "name=\"abc\";\n};\n"));
  // This text has no "index" and no "act" either, and still loads.
  ASSERT_TRUE(plain.loaded);
  EXPECT_EQ(dynamic_cast<CameraEffectChained &>(*plain.loaded).GetPosition(), CamEffectTop);
}

// A chain class of the given nesting, each "act" a chain, the innermost a
// static camera.
std::string NestedChains(int depth) {
  std::string text;
  // The outermost class carries the name LoadEffect opens, the others the name a chain uses for
  // its current effect. The classes stay open here and are closed together at the end.
  for (int i = 0; i < depth; ++i)
    text += "class " + std::string(i == 0 ? "fx" : "act") + "\n{\ntype=3;\n" + SavedBase() + "name=\"abc\";\n";
  text += "class act\n{\ntype=1;\n" + std::string(SavedBase()) + "timeToLive=1;\n};\n";
  for (int i = 0; i < depth; ++i) text += "};\n";
  return text;
}

TEST_F(CameraEffectsTest, LoadedChainsNestAtMostSixteenDeepAndABadIndexEndsTheChain) {
  // 15 chains and the static camera inside them make 16 levels, which is just allowed; 17 chains
  // make 18.
  EXPECT_EQ(LoadEffect(Archive(NestedChains(15))).result, LSOK);
  lines.lines.clear();
  const Roundtrip deep = LoadEffect(Archive(NestedChains(17)));
  EXPECT_EQ(deep.result, LSStructure);
  // The log holds the failing expression, which shows that the refusal came from serialising a
  // nested effect.
  EXPECT_TRUE(Has("value->Serialize(arRef)")) << ::testing::PrintToString(lines.lines);

  // Both lie outside 0 .. 2, the links of "abc", one on each side. The nested effect has no time
  // left, so the first step makes the chain look for a next link and find none.
  for (int index : {-2, 5}) {
    SCOPED_TRACE(index);
    std::string text = "class fx\n{\ntype=3;\n" + std::string(SavedBase()) + "name=\"abc\";\nindex=" +
                       std::to_string(index) + ";\nclass act\n{\ntype=1;\n" + SavedBase() + "timeToLive=0;\n};\n};\n";
    Roundtrip trip = LoadEffect(Archive(text));
    ASSERT_EQ(trip.result, LSOK);
    auto *chain = dynamic_cast<CameraEffectChained *>(trip.loaded.GetRef());
    ASSERT_TRUE(chain);
    CameraEffect *act = chain->GetCurrent();
    ASSERT_TRUE(act);
    chain->Simulate(1);
    EXPECT_EQ(chain->GetCurrent(), act) << "no further effect";
    // The index is kept as loaded, not brought into range.
    EXPECT_EQ(chain->GetIndex(), index);
    EXPECT_TRUE(chain->IsTerminated());
  }
}

TEST_F(CameraEffectsTest, TheArchiveFactoryMakesTheSavedKinds) {
  struct Case {
    const char *text;
    int type;
  };
  // An expected type of -1 stands for no effect at all. Types 0 and 3 carry a name because their
  // content comes from a configuration class.
  const Case cases[] = {{"type=0;\nname=\"path\";\n", 0}, {"type=1;\n", 1}, {"type=2;\n", 2},
                        {"type=3;\nname=\"abc\";\n", 3},    {"type=5;\n", 5}, {"type=9;\n", -1},
                        {"type=-1;\n", -1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    lines.lines.clear();
    const std::string text = Archive(std::string("class fx\n{\n") + c.text + "};\n");
    QIStrStream in(text.data(), uint32_t(text.size()));
    ParamArchiveLoad ar(in, nullptr, false);
    ar.SetPass(1);
    ParamArchive sub;
    ASSERT_TRUE(ar.OpenSubclass("fx", sub));
    Ref<CameraEffect> effect = CreateCameraEffectFromArchive(sub);
    // Closed before any check, so a failing ASSERT cannot leave the subclass open.
    ar.CloseSubclass(sub);
    if (c.type < 0) {
      EXPECT_FALSE(effect);
      EXPECT_TRUE(Has("Unknown camera effect"));
      continue;
    }
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->GetType(), c.type);
    // The factory only makes the kind; the object is not set at this stage.
    EXPECT_EQ(effect->GetObject(), nullptr);
  }
}

TEST_F(CameraEffectsTest, FixedCamerasFollowTheObjectAndAreNeverSavedAsAnotherKind) {
  subject->SetPosition(Vector3P(10, 0, 0));
  CameraEffectExternal external(subject, CamEffectFront, false);
  external.Simulate(0);
  // GetPosition gives the offset from the object, 20 along the preset, while the transform below
  // adds the object's own position to it.
  ExpectNear(external.GetPosition(), CamEffectPreset(CamEffectFront) * 20, 1e-5f);
  ExpectNear(external.GetTransform().Position(), Vector3P(10, 0, 0) + CamEffectPreset(CamEffectFront) * 20, 1e-4f);
  ExpectNear(external.GetTransform().Direction(), -CamEffectPreset(CamEffectFront), 1e-5f);
  CameraEffectAligned aligned(subject, CamEffectLeft, false);
  aligned.Simulate(0);
  // Unlike the external camera it does not look at the object but along the object's own forward
  // axis, +Z for a subject that was never turned.
  ExpectNear(aligned.GetTransform().Direction(), Vector3P(0, 0, 1), 1e-5f);
  aligned.Simulate(10);
  EXPECT_TRUE(aligned.IsTerminated());

  Ref<CameraEffect> fixed = new CameraEffectExternal(subject, CamEffectBack, false);
  const std::string text = SaveEffect(fixed);
  // Cleared after saving, so the warning found below can only come from loading.
  lines.lines.clear();
  Roundtrip trip = LoadEffect(text);
  EXPECT_FALSE(trip.loaded) << text;
  EXPECT_TRUE(Has("Unknown camera effect"));
}

} // namespace camfxtest
