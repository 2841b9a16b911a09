// The man's moves advance and status: the speed factor with its limits,
// turns, the speed ranges of a move, the mimic class of the situation,
// and on a man: the still step, the death stamp, the hiding of a dead
// body, the status step of a dead man and action contexts, and the
// man's queries over his contexts with the cancelling of an action.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/magazine.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Entities/weaponsState.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Soldiers/actionContext.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "lib/Smokes/marks.hpp"
#include "lib/Smokes/smoke.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"
#include "tests/lib/Scene/sceneDouble.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/Soldiers/manCollisionFixture.hpp"
#include "tests/lib/Soldiers/manTypeKeys.hpp"
#include "tests/lib/World/recordingSound.hpp"

namespace {

// The wanted speed is capped, divided by the natural speed of the animation and clamped to the
// relative limits last. The cap falls in a straight line with fatigue from 7.2 fresh to 4.9 fully
// tired, so half tired gives 6.05. A fresh man who wants 10 over a natural 3 gets 7.2 / 3 = 2.4,
// which the limits 0.5..1.5 cut to 1.5.
TEST(ManMovesRules, SpeedFactor) {
  struct Case {
    const char *what;
    // x and z are the natural speed, which is the divisor; when it is 0 the factor is 1 before the
    // limits apply. The wanted speed counts by its length, so 1.2 aside and 1.6 forward make 2 and
    // give 2 / 3. With relMin 2 above relMax 1 the upper limit wins.
    float tired, wantedX, wantedZ, x, z, relMin, relMax, factor;
  } cases[] = {
      {"fresh, capped at 7.2", 0, 0, 10, 0, 3, 0.5f, 1.5f, 1.5f},
      {"fresh, cap without limits", 0, 0, 10, 0, 3, 0, 1000, 2.4f},
      {"tired, capped at 4.9", 1, 0, 10, 0, 3, 0, 1000, 4.9f / 3},
      {"tired, clamped", 1, 0, 10, 0, 3, 0.5f, 1.5f, 1.5f},
      {"half tired: cap 6.05", 0.5f, 0, 10, 0, 3, 0, 1000, 6.05f / 3},
      {"half tired below the cap", 0.5f, 0, 4.5f, 0, 3, 0.5f, 1.5f, 1.5f},
      {"slow", 0, 0, 2, 0, 3, 0.5f, 1.5f, 2.0f / 3},
      {"sideways counts", 0, 1.2f, 1.6f, 0, 3, 0, 1000, 2.0f / 3},
      {"standing raised to min", 0, 0, 0, 0, 3, 0.5f, 1.5f, 0.5f},
      {"natural speed 0: 1", 0, 0, 2, 0, 0, 0, 1000, 1.0f},
      {"natural speed 0: clamped", 0, 0, 2, 0, 0, 0, 0.8f, 0.8f},
      {"min above max gives max", 0, 0, 2, 0, 3, 2, 1, 1.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(Man::SpeedFactor(c.tired, c.wantedX, c.wantedZ, c.x, c.z, c.relMin, c.relMax), c.factor, 1e-6f);
  }
}

TEST(ManMovesRules, TurnsAndRanges) {
  // The step has the opposite sign of the wanted turn. Its rate is held to the turn speed, so a
  // wanted 2 at turn speed 1 over 0.1 s gives -0.1, while a wanted 0.5 is under the limit and
  // gives -0.05.
  EXPECT_NEAR(Man::StepTurn(2, 1, 0.1f), -0.1f, 1e-7f);
  EXPECT_NEAR(Man::StepTurn(-2, 1, 0.1f), 0.1f, 1e-7f);
  EXPECT_NEAR(Man::StepTurn(0.5f, 1, 0.1f), -0.05f, 1e-7f);
  // A tiny wanted turn is passed on and not rounded away, hence the tighter tolerance: 1e-7 would
  // leave little to tell -5e-6 from a slightly wrong value.
  EXPECT_NEAR(Man::StepTurn(5e-5f, 1, 0.1f), -5e-6f, 1e-10f);
  EXPECT_EQ(Man::StepTurn(2, 0, 0.1f), 0.0f);

  struct Range {
    // Each bound is speed times step times a relative limit, with the sign turned, because a
    // negative step is a move forward: 2 x 2 x 0.5 = 2 and 2 x 2 x 1.5 = 6. For a backward step
    // the products swap, so that min stays the smaller one. A speed as large as 2e9 yields the
    // empty range 0..0.
    float speed, step, relMin, relMax, min, max;
  } ranges[] = {
      {2, -2, 0, 1, 0, 4},      // forward step: 0..4
      {2, 0.5f, 0, 1, -1, 0},   // backward: smaller product first
      {2, -2, 0.5f, 1.5f, 2, 6},
      {2e9f, -2, 0, 1, 0, 0},   // no speed
  };
  for (const Range &r : ranges) {
    // The start value 7 is no expected result in the table, so an output that MoveRange leaves
    // unwritten is noticed.
    float min = 7, max = 7;
    Man::MoveRange(r.speed, r.step, r.relMin, r.relMax, min, max);
    EXPECT_FLOAT_EQ(min, r.min);
    EXPECT_FLOAT_EQ(max, r.max);
  }
}

TEST(ManMovesRules, MimicsOfTheSituation) {
  struct Case {
    // The conditions are asked in order: danger wins over hurt, and hurt wins over the mode. Mode
    // 3 gives "aware" to an armed man but "safe" to an unarmed one. Modes 1 and 2 give "safe", 4
    // and 5 "combat", the latter without regard to the weapon.
    bool danger, hurt;
    int mode;
    bool armed;
    const char *mimics;
  } cases[] = {
      {true, true, 4, true, "danger"}, {false, true, 4, true, "hurt"}, {false, false, 3, true, "aware"},
      {false, false, 3, false, "safe"}, {false, false, 4, false, "combat"}, {false, false, 5, true, "combat"},
      {false, false, 1, true, "safe"},  {false, false, 2, true, "safe"},
  };
  for (const Case &c : cases)
    EXPECT_STREQ(Man::StatusMimics(c.danger, c.hurt, c.mode, c.armed), c.mimics)
        << c.danger << c.hurt << c.mode << c.armed;
}

// A context that counts what it is told.
class CountingContext : public ActionContextDefault {
public:
  // The number passed as fn selects what the man does when the context is done; these tests use 2
  // for a reload and 5 for a death, and 0 where just the calls matter.
  explicit CountingContext(int32_t fn) : ActionContextDefault(fn) {}
  void OnFinished() override { ++finished; }
  // Keeps the values in the order of arrival, so a test can check both how often progress was
  // reported and with what phase.
  void OnProgress(float p) override { progress.push_back(p); }
  int finished = 0;
  std::vector<float> progress;
};

// A man that counts its gun turns.
class GunTurningMan : public Man {
public:
  explicit GunTurningMan(ManType *type) : Man(type, true) {}
  // Counts and then hands on to the real turn, so the man behaves as usual while a test can prove
  // that a movement step turned the gun exactly once.
  bool TurnGun(float deltaT, bool poseChanged) override {
    ++turnGunCalls;
    return Man::TurnGun(deltaT, poseChanged);
  }
  int turnGunCalls = 0;
};

// Builds a man type from configuration text and animation files in a temporary directory, and puts
// its own world in place of the global one for the length of a test. The men made by NewMan share
// this type.
class ManMovesTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    // The animation files and the texture must exist before the type is loaded, since its moves
    // refer to them by path.
    mancolltest::WriteCollisionFiles(scope.dir);
    scope.WriteTexture("data/plain.paa");
    previousWorld = GWorld;
    GWorld = &world;
    Glob().time = 5000;
    std::string keys = mantypetest::ManTypeKeys;
    const std::string from = "moves = \"ManMoves\";";
    // Points the shared type keys at the collision moves. The searched text has to occur in the
    // keys word for word: if it did not, find would give npos and replace would throw.
    keys.replace(keys.find(from), from.size(), "moves = \"CollMoves\";");
    Use(std::string(mancolltest::MovesClasses()) +
        "class CfgFaces {}; class CfgGlasses { class None { texture = \"\"; }; };"
        "class RadioChannels { class DirectSpeakingChannel { level = 1; }; };"
        "class CfgVehicles { class Man { AI_TYPE_KEYS; " + keys + " }; };");
    ParamEntryPtr cls = Pars() >> "CfgVehicles" >> "Man";
    type = new ManType(cls);
    type->Load(cls, "");
    type->SetShape(mancolltest::ManModel({{1, 1}, {2, 1}, {3, 1}}, mancolltest::PatternPoints()));
  }
  void TearDown() override {
    // The type goes first because it holds on to moves and animations from the banks. The banks
    // are emptied next and the configuration after them, and the global world is put back last, so
    // nothing is left over for the next test.
    type.Free();
    MovesTypeManBank().Clear();
    MovesTypeGestureManBank().Clear();
    GAnimationRTBank().Clear();
    ClearTypesAndConfig();
    GWorld = previousWorld;
  }
  Ref<GunTurningMan> NewMan() {
    // Lives until the return, so lines reported while the man is built are taken here and do not
    // mix with those a test collects in its own FrameLines.
    banktest::FrameLines quiet;
    return new GunTurningMan(type);
  }

  banktest::DummyEngineScope scope;
  modelcache::ModelCacheScope cache;
  Ref<ManType> type;
  World world;
  World *previousWorld = nullptr;
};

} // namespace

TEST_F(ManMovesTest, PlaceOnGroundTurnsAboutTheVertical) {
  Ref<Man> man = NewMan();
  Matrix4P t = MIdentity;
  t.SetPosition(Vector3P(1, 2, 3));
  // The turn of 0.5 is applied about the vertical axis while the position stays. The last argument
  // decides whether the result is written into the transform at all.
  man->PlaceOnGround(t, 0.5f, 0.1f, true);
  EXPECT_EQ(t.Position(), Vector3P(1, 2, 3));
  Matrix3P rotation;
  rotation.SetRotationY(0.5f);
  EXPECT_NEAR(t.Orientation().Direction().Distance(rotation.Direction()), 0.0f, 1e-6f);
  // Guards the comparison before it: a transform left at identity would still look along (0, 0,
  // 1).
  EXPECT_NE(t.Orientation().Direction(), Vector3P(0, 0, 1));
  // Without applying, nothing changes.
  Matrix4P same = MIdentity;
  man->PlaceOnGround(same, 0.5f, 0.1f, false);
  EXPECT_EQ(same.Orientation().Direction(), Vector3P(0, 0, 1));
}

TEST_F(ManMovesTest, StillManTurnsTheGunAndDoesNotMove) {
  Ref<GunTurningMan> man = NewMan();
  banktest::FrameLines frame;
  Matrix4P t;
  // Starts at 1 so that the 0 expected below proves the step wrote it.
  float turn = 1;
  // With no object contact and no wanted speed the step reports that nothing moved. The gun is
  // turned all the same, since aiming must go on for a man who stands still.
  man->SetContacts(true, false, false);
  EXPECT_FALSE(man->PrepareMovement(t, turn, 0.1f, 1));
  EXPECT_EQ(man->turnGunCalls, 1);
  EXPECT_EQ(turn, 0.0f);
  // The saved block holds the move of before the step.
  EXPECT_EQ(man->_savedMove, man->_moves._primary._move.move);
  // An old object contact counts as a move.
  man->SetContacts(true, true, false);
  // The step uses up the object contact: it returns true because of it and clears it, so the same
  // contact does not make the next step count as a move.
  EXPECT_TRUE(man->PrepareMovement(t, turn, 0.1f, 1));
  EXPECT_FALSE(man->GetObjectContact());
}

TEST_F(ManMovesTest, DeathStampAndBodyHiding) {
  Ref<Man> man = NewMan();
  banktest::FrameLines frame;
  // The man is dead but has no stamp yet. The first step after death sets the time of death, the
  // last hit and the last hard move to now, 5000, and asks for precise collision for 5 s more,
  // until 10000.
  man->SetDead(true);
  Matrix4P t;
  float turn = 0;
  (void)man->PrepareMovement(t, turn, 0.1f, 1);
  EXPECT_EQ(man->_whenKilled, 5000);
  EXPECT_EQ(man->GetLastHitTime().Ms(), 5000);
  EXPECT_EQ(man->_lastHardMoveTime, 5000);
  EXPECT_EQ(man->_preciseCollisionUntil, 10000);
  // The stamp is set once.
  Glob().time = 6000;
  (void)man->PrepareMovement(t, turn, 0.1f, 1);
  EXPECT_EQ(man->_whenKilled, 5000);
}

TEST_F(ManMovesTest, PlayActionWithoutMoveEndsTheContext) {
  Ref<Man> man = NewMan();
  Ref<CountingContext> context = new CountingContext(0);
  // An item is queued first to show that PlayAction empties the queue even when it is given no
  // move to play.
  man->_queuedMoves.Add(MotionPathItem());
  // Move -1 returns false, yet the context is finished and not dropped, so whoever waits for the
  // action still hears of its end.
  EXPECT_FALSE(man->PlayAction(-1, context, true));
  EXPECT_EQ(context->finished, 1);
  EXPECT_EQ(man->_queuedMoves.Size(), 0);
}

TEST_F(ManMovesTest, PlayActionVariantTimes) {
  Ref<Man> man = NewMan();
  const int stand = man->GetMovesType()->FindMove("Stand");
  const int lying = man->GetMovesType()->FindMove("Lying");
  ASSERT_GE(stand, 0);
  ASSERT_GE(lying, 0);
  // A new posture: the posture move and a delay (0 here) are set; no
  // variant then waits ten minutes.
  (void)man->PlayAction(stand, nullptr, true);
  EXPECT_EQ(man->_postureMove, stand);
  EXPECT_EQ(man->_variantTime, 5000 + 600000);
  // Before the variant time, in the same posture, a context goes to the
  // running move.
  Ref<CountingContext> context = new CountingContext(0);
  EXPECT_TRUE(man->PlayAction(stand, context, true));
  EXPECT_EQ(man->_postureMove, stand);
  // Another posture restarts the timer.
  (void)man->PlayAction(lying, nullptr, true);
  EXPECT_EQ(man->_postureMove, lying);
}

TEST_F(ManMovesTest, ReloadContextsLoadOnlyWhatMatches) {
  Ref<Man> man = NewMan();
  banktest::FrameLines frame;
  // Texts without a bar or naming no slot load nothing and do not fail.
  for (const char *text : {"Rifle", "Rifle|RifleMuzzle", "|", ""}) {
    Ref<CountingContext> context = new CountingContext(2);
    // param3 carries the target as weapon and muzzle with a bar between them. This man has no
    // weapons, so even the well-formed text finds no slot, and ContextDone must still finish the
    // context once.
    context->param3 = text;
    man->ContextDone(context);
    EXPECT_EQ(context->finished, 1) << text;
  }
}

TEST_F(ManMovesTest, DeadManStatus) {
  Ref<Man> man = NewMan();
  banktest::FrameLines frame;
  man->SetDead(true);
  // Wanted values left over from life have to be cleared by the status step, or the body would go
  // on turning and leaning.
  man->_turnWanted = 1;
  man->_leanZRotWanted = 1;
  man->SimulateStatus(0.1f, 0);
  EXPECT_EQ(man->_turnWanted, 0.0f);
  EXPECT_EQ(man->_leanZRotWanted, 0.0f);
  EXPECT_EQ(man->_tired, 0.0f);
}

namespace {

// Moves of walking men beside the collision moves: "WalkA" (natural speed
// 3 m/s forward, relative limits 0.5..1.5, turn speed 1), "D" (direct
// control, ranges x 0..1 and z 0..4) and "Die" (a death pose); "Default"
// and "Die" of the standing actions name them; the default of "GD"'s
// actions is a gesture.
const char *const WalkMovesClasses = R"(
class WalkGestures {
  skeletonName = "CollSkel";
  class ManActions {};
  class Actions { class NoActions { turnSpeed = 0; upDegree = 0; limitFast = 0; useFastMove = 0; }; };
  class Interpolations {}; transitionsInterpolated[] = {}; transitionsSimple[] = {}; transitionsDisabled[] = {};
  class BlendAnims { upperTorso[] = {"spine", 1}; };
  class Default {
    file = ""; looped = 0; preload = 0; Actions = "NoActions"; speed = 1; relSpeedMin = 0; relSpeedMax = 1;
    soundEnabled = 0; soundOverride = ""; soundEdge[] = {}; equivalentTo = ""; interpolationSpeed = 6;
    interpolationRestart = 0; walkcycles = 1; terminal = 0;
    connectFrom[] = {}; connectTo[] = {}; interpolateWith[] = {}; interpolateTo[] = {}; interpolateFrom[] = {};
    connectAs = ""; disableWeapons = 0; enableOptics = 0; showWeaponAim = 0; forceAim = 0; enableMissile = 0;
    enableBinocular = 0; showItemInHand = 0; showItemInRightHand = 0; showHandGun = 0; canPullTrigger = 0;
    headBobStrength = 0; headBobMode = 0; mask = "upperTorso";
  };
  class States { class G : Default { file = "anim\gesture.rtm"; }; };
};
class WalkMoves : CollMoves {
  gestures = "WalkGestures";
  class ManActions { Default = ""; Die = ""; };
  class Actions {
    class NoActions { turnSpeed = 0; upDegree = 0; limitFast = 0; useFastMove = 0; };
    class StandActs { turnSpeed = 1; upDegree = 10; limitFast = 0; useFastMove = 0; Default = "WalkA"; Die = "Die"; };
    class LayerActs { turnSpeed = 1; upDegree = 10; limitFast = 0; useFastMove = 0; Default = "WalkA"; Die[] = {"Die", "Gesture"}; };
    class DeadActs { turnSpeed = 0; upDegree = 0; limitFast = 0; useFastMove = 0; Default = "Die"; Die = "Die"; };
    class GestureDefaultActs { turnSpeed = 1; upDegree = 10; limitFast = 0; useFastMove = 0; Default[] = {"G", "Gesture"}; Die = "Die"; };
  };
  class States {
    class WalkA : Default { file = "anim\walk.rtm"; Actions = "StandActs"; looped = 1; relSpeedMin = 0.5; relSpeedMax = 1.5; duty = 1;
      connectTo[] = {"Die", 1}; };
    class D : Default { file = "anim\direct.rtm"; Actions = "StandActs"; looped = 1; enableDirectControl = 1; relSpeedMin = 0; relSpeedMax = 1; duty = -0.5; };
    class V : Default { file = "anim\walk.rtm"; Actions = "StandActs"; looped = 1; variantsAI[] = {"D", 1};
      variantsPlayer[] = {"Wide", 1}; variantAfter[] = {1, 2, 3}; connectTo[] = {"D", 1, "Wide", 1}; };
    class Wide : Default { file = "anim\wide.rtm"; Actions = "StandActs"; looped = 1; enableDirectControl = 1; speed = 50;
      variantAfter[] = {1, 2, 3}; };
    class Step : Default { file = "anim\\walk.rtm"; Actions = "StandActs"; looped = 1; soundEnabled = 1;
      soundOverride = "stepGrass"; soundEdge[] = {0.25, 0.75}; relSpeedMin = 1; };
    class Prone : Step { onLandBeg = 1; onLandEnd = 1; };
    class L : Default { file = "anim\walk.rtm"; Actions = "LayerActs"; looped = 1; };
    class Die : Default { file = "anim\die.rtm"; Actions = "DeadActs"; terminal = 1; };
    class GD : Default { file = "anim\walk.rtm"; Actions = "GestureDefaultActs"; looped = 1; };
  };
};
)";

// Writes an animation of two phases, at times 0 and 1, with the same pose in both. The bones stand
// still, so a man's travel comes from the step vector alone. A step of -3 along z means 3 m
// forward in one cycle.
void WriteWalkAnimation(const testsupport::TempDir &dir, const char *name, float x, float z) {
  testsupport::RtmFile animation;
  animation.boneNames = {"pelvis", "spine"};
  animation.step[0] = x;
  animation.step[2] = z;
  for (int p = 0; p < 2; ++p) {
    testsupport::RtmPhase phase;
    phase.time = float(p);
    phase.bones = {testsupport::RtmAt("pelvis", 0, 1, 0), testsupport::RtmAt("spine", 0, 2, 0)};
    animation.phases.push_back(phase);
  }
  dir.Write(name, testsupport::WriteRtm(animation));
}

// Repeats the set-up of the base with other moves and does not call it, because the type can be
// loaded with one set of moves only. The base's TearDown still runs, so the world must be saved
// here in the same member.
class ManWalkTest : public ManMovesTest {
protected:
  void SetUp() override {
    mancolltest::WriteCollisionFiles(scope.dir);
    WriteWalkAnimation(scope.dir, "anim/walk.rtm", 0, -3);
    WriteWalkAnimation(scope.dir, "anim/direct.rtm", -1, -4);
    // The class "Wide" plays this at speed 50, which turns 3 m a cycle into 150 m/s on both axes
    // and so passes the limit for a believable speed range.
    WriteWalkAnimation(scope.dir, "anim/wide.rtm", -3, -3);
    WriteWalkAnimation(scope.dir, "anim/gesture.rtm", 0, 0);
    WriteWalkAnimation(scope.dir, "anim/die.rtm", 0, 0);
    previousWorld = GWorld;
    GWorld = &world;
    Glob().time = 5000;
    std::string keys = mantypetest::ManTypeKeys;
    const std::string from = "moves = \"ManMoves\";";
    keys.replace(keys.find(from), from.size(), "moves = \"WalkMoves\";");
    // The random-mimic classes of the man's situations beside the twitches.
    std::string classes = mancolltest::MovesClasses();
    // The mimic classes are put in right after the opening brace of the existing class, which
    // keeps the entries already there. Each class has a single entry, so the tests can check which
    // class was chosen by its name.
    const std::string mimics = "class CfgMimics {";
    classes.replace(classes.find(mimics), mimics.size(),
                    "class CfgMimics { danger[] = {\"Default\", 1}; hurt[] = {\"Default\", 1}; "
                    "safe[] = {\"Default\", 1}; aware[] = {\"Default\", 1}; combat[] = {\"Default\", 1}; "
                    "dead[] = {\"Default\", 1};");
    // Besides the man this defines a rifle with one muzzle and a matching magazine of 30 rounds,
    // for the reload and mimic tests. The text is assembled in full before the type is loaded from
    // it.
    Use(classes + WalkMovesClasses +
        "class CfgFaces {}; class CfgGlasses { class None { texture = \"\"; }; };"
        "class RadioChannels { class DirectSpeakingChannel { level = 1; }; };"
        "class CfgAmmo { class AmmoA { simulation = \"shotBullet\"; hit = 5; cost = 2; }; };"
        "class CfgMagazines { class MagA { count = 30; ammo = \"AmmoA\"; }; };"
        "class CfgWeapons { class Rifle { type = 1; muzzles[] = {\"RifleMuzzle\"};"
        "  class RifleMuzzle { magazines[] = {\"MagA\"}; modes[] = {\"Single\"}; class Single { maxRange = 100; }; }; }; };"
        "class CfgVehicles { class Man { AI_TYPE_KEYS; " + keys + " }; };");
    ParamEntryPtr cls = Pars() >> "CfgVehicles" >> "Man";
    type = new ManType(cls);
    type->Load(cls, "");
    type->SetShape(WalkModel());
  }
  // The man's model with a memory level holding the two foot points.
  static Ref<LODShapeWithShadow> WalkModel() {
    std::vector<p3dwriter::Level> levels{boxmodels::Box(1, 1.0f, false),
                                         mancolltest::GeometryLevel({{1, 1}, {2, 1}, {3, 1}}, mancolltest::PatternPoints(), 0)};
    p3dwriter::Level memory;
    // The resolution 1e15 marks a level as the memory level, which is not drawn but holds named
    // points.
    memory.resolution = 1e15f;
    memory.points = {{-0.2f, 0.05f, 0.1f}, {0.2f, 0.05f, 0.1f}};
    // Each selection has one weight per point, so "lstep" is point 0 at x = -0.2 and "rstep" is
    // point 1 at x = 0.2. The footprint test reads these same points back through the type.
    memory.tags = {p3dwriter::Selection("lstep", {1, 0}, {}), p3dwriter::Selection("rstep", {0, 1}, {})};
    levels.push_back(memory);
    return boxmodels::LoadModel(levels);
  }
  void TearDown() override {
    // The weapon and magazine types were read from the configuration, so they are dropped before
    // the base clears it.
    WeaponTypes().Clear();
    MagazineTypes().Clear();
    ManMovesTest::TearDown();
  }
  // Gives the index within this type's own moves; the tests compare it with the move numbers a man
  // holds.
  int Move(const char *name) { return type->GetMovesType()->FindMove(name); }
  // A man playing the move from its start.
  Ref<GunTurningMan> ManOn(const char *move) {
    Ref<GunTurningMan> man = NewMan();
    // Resetting puts the move in place at once, without planning a path or blending from the man's
    // former move, so each test starts from phase 0.
    man->_moves.ResetMove(Move(move), nullptr);
    return man;
  }
};

} // namespace

TEST_F(ManWalkTest, AdvanceAtTheSpeedFactor) {
  struct Case {
    // WalkA has a natural 3 m/s and limits 0.5..1.5. Even the tired man reaches the upper limit,
    // as 4.9 / 3 = 1.63, while the man who wants no speed is held at 0.5. In 0.1 s the phases
    // therefore reach 0.15, 0.15, 0.067 and 0.05.
    float tired, wantedZ, factor;
  } cases[] = {{0, 10, 1.5f}, {1, 10, 1.5f}, {0, 2, 2.0f / 3}, {0, 0, 0.5f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.tired << " " << c.wantedZ);
    Ref<Man> man = ManOn("WalkA");
    man->_tired = c.tired;
    man->_walkSpeedWantedZ = c.wantedZ;
    // The outputs start at 7 to show that the advance writes the turn, which is 0 because no turn
    // is wanted.
    float turn = 7, x = 7, z = 7;
    man->AdvanceMoves(turn, x, z, 0.1f, 1);
    // The phase advances by dt x speed x factor.
    EXPECT_NEAR(man->_moves._primary._time, 0.1f * c.factor, 1e-6f);
    EXPECT_EQ(turn, 0.0f);
  }
}

TEST_F(ManWalkTest, DirectControlWithinTheRanges) {
  Ref<Man> man = ManOn("D");
  float xMin, xMax, zMin, zMax;
  // The ranges come from the step (-1, -4) of the animation at speed 1 with relative limits 0..1,
  // hence 0..1 aside and 0..4 forward.
  man->GetSpeedRanges(xMin, xMax, zMin, zMax);
  EXPECT_FLOAT_EQ(xMin, 0);
  EXPECT_FLOAT_EQ(xMax, 1);
  EXPECT_FLOAT_EQ(zMin, 0);
  EXPECT_FLOAT_EQ(zMax, 4);
  // Direct control needs both this flag on the man and enableDirectControl in the move.
  man->_directControl = true;
  man->_walkSpeedWantedX = 3;
  man->_walkSpeedWantedZ = -1;
  float turn, x, z;
  banktest::FrameLines frame;
  man->AdvanceMoves(turn, x, z, 0.1f, 1);
  // The wanted 3 aside and -1 forward lie outside the ranges and are cut to the bounds with a
  // small margin. The bounds give 0.1 and 0 for a step of 0.1 s, and the margin adds 0.005 beyond
  // each.
  EXPECT_NEAR(x, 0.105f, 1e-6f);
  EXPECT_NEAR(z, -0.005f, 1e-6f);
  EXPECT_TRUE(frame.lines.empty());
  // Without the man's flag, the animation's steps.
  man->_directControl = false;
  man->AdvanceMoves(turn, x, z, 0.1f, 1);
  EXPECT_GT(z, 0.0f);
  EXPECT_NE(z, -0.005f);
}

TEST_F(ManWalkTest, BadRangesAndSteps) {
  {
    // Bounds of 150: reported, the animation's steps are kept.
    Ref<Man> man = ManOn("Wide");
    man->_directControl = true;
    man->_walkSpeedWantedZ = 1;
    banktest::FrameLines frame;
    float turn, x, z;
    man->AdvanceMoves(turn, x, z, 0.1f, 1);
    EXPECT_EQ(frame.lines, std::vector<std::string>{"report: Speed range bad: 0..150,0..150"});
    // The wanted 1 m/s would give 0.1 in this step; any other value shows that direct control was
    // not applied.
    EXPECT_NE(z, 0.1f);
  }
  {
    // A wanted speed of 1200 m/s gives a step of 120 m: reported, kept; a
    // step that is no number is reported and becomes 0.
    Ref<Man> man = ManOn("D");
    man->_directControl = true;
    man->_walkSpeedWantedZ = 4;
    man->_walkSpeedWantedX = 1;
    banktest::FrameLines frame;
    float turn, x, z;
    // Both speeds are within the ranges of "D", so the very long step of 1000 s is what makes the
    // distances, 4000 forward and 1000 aside, pass the bound of 100.
    man->AdvanceMoves(turn, x, z, 1000.0f, 1);
    EXPECT_TRUE(frame.Has("Assertion failed 'fabs(moveZ)<100'"));
    EXPECT_TRUE(frame.Has("Assertion failed 'fabs(moveX)<100'"));
    EXPECT_GT(z, 100);
    // The assertion on moveX was already reported above, so the lines are emptied to make sure the
    // next check sees a new report.
    frame.lines.clear();
    // A comparison with a value that is no number is false, so the check fabs(moveX)<100 catches
    // it along with distances that are too long.
    man->_walkSpeedWantedX = std::numeric_limits<float>::quiet_NaN();
    man->AdvanceMoves(turn, x, z, 0.1f, 1);
    EXPECT_TRUE(frame.Has("Assertion failed 'fabs(moveX)<100'"));
    EXPECT_EQ(x, 0.0f);
  }
}

TEST_F(ManWalkTest, Turns) {
  Ref<Man> man = ManOn("WalkA");
  man->_turnWanted = 2;
  float turn, x, z;
  EXPECT_TRUE(man->AdvanceMoves(turn, x, z, 0.1f, 1));
  // The turn goes through the same rule as StepTurn, with the turn speed 1 of WalkA's actions: the
  // wanted 2 is held to 1 and gives -0.1 in 0.1 s.
  EXPECT_NEAR(turn, -0.1f, 1e-7f);
  man->_turnWanted = 5e-5f;
  man->AdvanceMoves(turn, x, z, 0.1f, 1);
  EXPECT_NEAR(turn, -5e-6f, 1e-10f);
}

TEST_F(ManWalkTest, DefaultMoveForAManWithoutMove) {
  Ref<Man> man = NewMan();
  // Takes away the move the man was created with. The advance has to find one for itself and takes
  // the one the standing actions name as "Default", so the man does not stay without a move.
  man->_moves._primary.SetMove(-1, nullptr, false);
  float turn, x, z;
  man->AdvanceMoves(turn, x, z, 0.1f, 1);
  EXPECT_EQ(man->_moves._primary._move.move, Move("WalkA"));
}

TEST_F(ManWalkTest, Fatigue) {
  // The duty of the move sets the rate. WalkA with duty 1 adds 0.025 in 0.1 s; D with duty -0.5
  // takes away 0.0025, so rest works far more slowly than effort tires. The result is held to
  // 0..1: 0.99 + 0.025 ends at 1.
  struct Case {
    const char *move;
    float tired, after;
  } cases[] = {{"WalkA", 0, 0.025f}, {"D", 0.5f, 0.4975f}, {"D", 0, 0}, {"WalkA", 0.99f, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.move);
    Ref<Man> man = ManOn(c.move);
    man->_tired = c.tired;
    man->SimulateStatus(0.1f, 1);
    EXPECT_NEAR(man->_tired, c.after, 1e-6f);
  }
}

TEST_F(ManWalkTest, DeathMove) {
  {
    Ref<Man> man = ManOn("WalkA");
    man->SetDead(true);
    banktest::FrameLines frame;
    man->SimulateStatus(0.1f, 0);
    // The death move is asked for with a context of kind 5.
    // The death move is planned with a context of kind 5 and played by the
    // next advance.
    ASSERT_GT(man->_moves._queue.Size(), 0);
    const MotionPathItem &last = man->_moves._queue[man->_moves._queue.Size() - 1];
    EXPECT_EQ(last.move, Move("Die"));
    ASSERT_NE(last.context, nullptr);
    EXPECT_EQ(last.context->function, 5);
    float turn, x, z;
    // Ten steps of half a second are enough to leave the walk and get through to the death move.
    // Afterwards neither a pending nor an external move may remain, or the body would start to
    // move again.
    for (int i = 0; i < 10; ++i) man->AdvanceMoves(turn, x, z, 0.5f, 1);
    EXPECT_EQ(man->_moves._primary._move.move, Move("Die"));
    EXPECT_EQ(man->_moves._pendingMove.move, -1);
    EXPECT_EQ(man->_moves._externalMove.move, -1);
  }
  {
    // A layered entry is reported; the death move is not played.
    Ref<Man> man = ManOn("L");
    man->SetDead(true);
    banktest::FrameLines frame;
    man->SimulateStatus(0.1f, 0);
    // "L" uses actions whose "Die" names the gesture layer, which the death step cannot play; it
    // reports that and leaves the primary move as it was.
    EXPECT_TRUE(frame.Has("lib/motion(107) : Secondary layer not supported here"));
    EXPECT_EQ(man->_moves._primary._move.move, Move("L"));
  }
  {
    // A death pose is not played again.
    Ref<Man> man = ManOn("Die");
    man->SetDead(true);
    // -5 is no move, so finding it unchanged proves that the status step did not call for a new
    // posture on a man already in a terminal move.
    man->_postureMove = -5;
    man->SimulateStatus(0.1f, 0);
    EXPECT_EQ(man->_postureMove, -5);
  }
}

TEST_F(ManWalkTest, MovementStepSpeedAndPosition) {
  Ref<GunTurningMan> man = ManOn("WalkA");
  man->_walkSpeedWantedZ = 3;
  Matrix4P t;
  float turn = 0;
  EXPECT_TRUE(man->PrepareMovement(t, turn, 0.1f, 1));
  EXPECT_GT(t.Position().Z(), 0.0f);
  // The man starts at the origin, so the new position is the distance covered, and the speed must
  // be that distance divided by the time of the step.
  EXPECT_NEAR(man->GetSpeed().Z(), t.Position().Z() / 0.1f, 1e-4f);
  EXPECT_EQ(man->GetSpeed().Y(), 0.0f);
  EXPECT_EQ(man->turnGunCalls, 1);
}

TEST_F(ManWalkTest, SlopeSliding) {
  struct Case {
    const char *what;
    bool player;
    // forward and aside are the slopes, slide the sliding speed before the step. On the steep row
    // a step of 0.1 s adds 0.025. On flat ground an old slide of 0.025 is gone after a single
    // step. The AI row has the slopes of the steep one and gains nothing, because sliding is for
    // the real player's man.
    float forward, aside, slide, after;
  } cases[] = {
      {"steep", true, 1.5f, 0.5f, 0, 0.025f},
      {"below the gradient", true, 1.0f, 0.9f, 0, 0},
      {"flat ground stops a slide", true, 0, 0, 0.025f, 0},
      {"AI man", false, 1.5f, 0.5f, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<Man> man = ManOn("WalkA");
    if (c.player) world.SetRealPlayer(man);
    man->_slopeForward = c.forward;
    man->_slopeAside = c.aside;
    man->_slideSpeed = c.slide;
    Matrix4P t;
    float turn = 0;
    (void)man->PrepareMovement(t, turn, 0.1f, 1);
    EXPECT_NEAR(man->_slideSpeed, c.after, 1e-7f);
    // The world must let go of this man before the next row, or an AI row could run with a player
    // still set.
    world.SetRealPlayer(nullptr);
  }
  // A sliding man faster than 8 m/s in his own axes is hurt; a slower one
  // is not.
  for (float speed : {7.0f, 10.0f}) {
    SCOPED_TRACE(speed);
    Ref<Man> man = ManOn("WalkA");
    world.SetRealPlayer(man);
    // Gives the man his speed before the step; the slopes set below make him slide. The two
    // speeds, 7 and 10, lie on either side of the limit for injury.
    man->SetSpeed(Vector3P(0, 0, speed));
    man->_slopeForward = 1.5f;
    man->_slopeAside = 0.5f;
    Matrix4P t;
    float turn = 0;
    (void)man->PrepareMovement(t, turn, 0.1f, 1);
    EXPECT_EQ(man->GetTotalDamage() > 0, speed > 8);
    world.SetRealPlayer(nullptr);
  }
}

TEST_F(ManWalkTest, DeadBodies) {
  struct Case {
    const char *what;
    float hide, wanted;
    bool deleted;
    float after;
  } cases[] = {
      {"rests", 0, 0, false, 0},
      {"fully hidden without a unit", 1, 1, true, 1},
      {"sinks", 0, 1, false, 0.01f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<Man> man = ManOn("Die");
    man->SetDead(true);
    // A time of death that is already set is kept, so together with the clock at 7000 this makes a
    // body that has lain still for almost seven seconds, with no stamping in this step.
    man->_whenKilled = 1;
    man->_lastHardMoveTime = 1;
    Glob().time = 7000;
    man->SetContacts(true, false, false);
    man->_hideBody = c.hide;
    man->_hideBodyWanted = c.wanted;
    Matrix4P t;
    float turn = 0;
    // A resting body reports a move exactly when its hiding advanced. It sinks by 0.01 in 0.1 s,
    // so a whole body takes about ten seconds. One that is hidden fully and has no unit is deleted
    // instead.
    const bool moved = man->PrepareMovement(t, turn, 0.1f, 1);
    EXPECT_EQ(man->IsDeleted(), c.deleted);
    EXPECT_NEAR(man->_hideBody, c.after, 1e-7f);
    EXPECT_EQ(moved, c.after != c.hide);
  }
}

TEST_F(ManWalkTest, Speaking) {
  Ref<Man> man = ManOn("WalkA");
  Ref<RecordingWave> wave = new RecordingWave("speech");
  // The wave alone makes the man count as speaking; no lip data is involved.
  man->SetSpeechWave(wave);
  man->SimulateStatus(0.1f, 1);
  EXPECT_TRUE(man->_head._talking);
  EXPECT_EQ(man->GetSpeaking(), 1.0f);
  // A dead man's speech wave is released.
  man->SetDead(true);
  man->SimulateStatus(0.1f, 1);
  EXPECT_EQ(man->_speechWave.GetRef(), nullptr);
  EXPECT_FALSE(man->_head._talking);
  // The local player's talk, for the player's man.
  man->SetDead(false);
  // This flag says that the local player talks, not who he is. It moves the mouth of a man only
  // when the world names that man as the real player.
  man->_localPlayerTalking = true;
  man->SimulateStatus(0.1f, 1);
  EXPECT_FALSE(man->_head._talking);
  world.SetRealPlayer(man);
  man->SimulateStatus(0.1f, 1);
  EXPECT_TRUE(man->_head._talking);
  world.SetRealPlayer(nullptr);
}

TEST_F(ManWalkTest, IdleVariants) {
  struct Case {
    const char *what;
    bool player, useVariants;
    const char *expected;
    // A variant with its own waiting times sets the next change from them: "Wide" waits 1 to 3 s.
    // "D" has none, so its delay is 0. When variants are not asked for, the timer is put off by
    // ten minutes.
    int32_t delay; // -1: a draw from the variant's own 1..3 s
  } cases[] = {
      {"AI, a variant without delay", false, true, "D", 0},
      {"player", true, true, "Wide", -1},
      {"no variants asked", false, false, "V", 600000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<Man> man = ManOn("V");
    if (c.player) world.SetRealPlayer(man);
    // The posture already matches the move to be played and the variant time has come, which is
    // the state in which a variant is chosen; another posture would just restart the timer.
    man->_postureMove = Move("V");
    Glob().time = 5000;
    man->_variantTime = 5000;
    man->PlayAction(Move("V"), nullptr, c.useVariants);
    // The chosen move is the last one of the planned path, or the running one when nothing had to
    // be planned.
    const int planned = man->_moves._queue.Size() ? man->_moves._queue[man->_moves._queue.Size() - 1].move
                                                   : man->_moves._primary._move.move;
    if (std::string(c.expected) != "V") { EXPECT_EQ(planned, Move(c.expected)); }
    if (c.delay >= 0) {
      EXPECT_EQ(man->_variantTime, 5000 + c.delay);
    } else {
      EXPECT_GE(man->_variantTime, 6000);
      EXPECT_LE(man->_variantTime, 8000);
    }
    world.SetRealPlayer(nullptr);
  }
}

TEST_F(ManWalkTest, Gestures) {
  Ref<Man> man = ManOn("WalkA");
  ASSERT_NE(man->GetGesturesType(), nullptr);
  const int g = man->GetGesturesType()->FindMove("G");
  ASSERT_GE(g, 0);
  man->_gesture.ResetMove(g, nullptr);
  man->_gestureFactor = 0.4f;
  float turn, x, z;
  man->AdvanceMoves(turn, x, z, 0.1f, 1);
  // A gesture fades in at 6 a second: 0.4 + 6 x 0.1 reaches 1.0. Its own phase stays at 0 during
  // this step, so the beginning of the gesture is not lost while it is still faint.
  EXPECT_NEAR(man->_gestureFactor, 1.0f, 1e-6f);
  EXPECT_EQ(man->_gesture._primary._time, 0.0f);
  // At the end of its phase with nothing queued it fades at 6 a second,
  // and at 0 the gesture's move goes.
  man->_gesture._primary._time = 0.95f;
  // The phase 0.95 would pass 1 in this step. The factor falls from 1 to 0.4 with the move still
  // in place, and the step after it takes the factor to 0, held there, and removes the move.
  man->AdvanceMoves(turn, x, z, 0.1f, 1);
  EXPECT_NEAR(man->_gestureFactor, 0.4f, 1e-6f);
  EXPECT_EQ(man->_gesture._primary._move.move, g);
  man->AdvanceMoves(turn, x, z, 0.1f, 1);
  EXPECT_EQ(man->_gestureFactor, 0.0f);
  EXPECT_EQ(man->_gesture._primary._move.move, -1);
}

TEST_F(ManWalkTest, ReloadContexts) {
  struct Case {
    const char *text;
    // The magazine is identified by creator and id together, so a difference in either one keeps
    // it from being loaded. The text has to name both the weapon and the muzzle.
    int32_t creator, id;
    bool slot, loads; // the text names the slot; the ids find the magazine
  } cases[] = {
      {"Rifle|RifleMuzzle", 3, 7, true, true},
      {"Rifle", 3, 7, false, false},
      {"Rifle|Other", 3, 7, false, false},
      {"Other|RifleMuzzle", 3, 7, false, false},
      {"Rifle|RifleMuzzle", 3, 8, true, false},
      {"Rifle|RifleMuzzle", 4, 7, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << " " << c.id);
    Ref<Man> man = ManOn("WalkA");
    banktest::FrameLines frame;
    WeaponsState &state = man->GetWeaponsState();
    state.AddWeapon(man, WeaponTypes().New("Rifle"));
    Ref<Magazine> magazine = new Magazine(MagazineTypes().New("MagA"));
    magazine->_creator = 3;
    magazine->_id = 7;
    state.AddMagazine(man, magazine);
    ASSERT_GT(state.CountSlots(), 0);
    // The slot must be empty after the magazine is added, otherwise finding the magazine there at
    // the end would not prove that the context loaded it.
    ASSERT_EQ(state.GetSlot(0)._magazine.GetRef(), nullptr);
    Ref<CountingContext> context = new CountingContext(2);
    context->param = c.creator;
    context->param2 = c.id;
    context->param3 = c.text;
    // Progress depends on the text alone: the slot shows 0.4 even when the ids match no magazine.
    // At 1.0 it goes back to 0, so a finished reload leaves no bar behind.
    man->ContextProgress(context, 0.4f);
    EXPECT_FLOAT_EQ(state.GetSlot(0)._reloadProgress, c.slot ? 0.4f : 0.0f);
    man->ContextProgress(context, 1.0f);
    EXPECT_EQ(state.GetSlot(0)._reloadProgress, 0.0f);
    // The context is finished in each row, whether or not a magazine was found, and that happens
    // once in spite of the progress calls before it.
    man->ContextDone(context);
    EXPECT_EQ(context->finished, 1);
    EXPECT_EQ(state.GetSlot(0)._magazine.GetRef() == magazine.GetRef(), c.loads);
  }
}

TEST_F(ManWalkTest, MimicsOfTheUnit) {
  struct Case {
    const char *what;
    bool danger;
    // A scream counts for a limited time: 500 ms ago still gives "hurt", while 1500 ms ago the
    // mode decides again. The first row has danger and a fresh scream together and shows that
    // danger wins.
    int32_t screamedAgo; // ms; -1 never
    int mode;
    bool rifle;
    const char *mimics;
  } cases[] = {
      {"danger", true, 500, 4, false, "danger"}, {"scream", false, 500, 4, false, "hurt"},
      {"old scream", false, 1500, 4, false, "combat"}, {"aware", false, -1, 3, true, "aware"},
      {"aware unarmed", false, -1, 3, false, "safe"}, {"careless", false, -1, 1, true, "safe"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Ref<Man> man = ManOn("WalkA");
    Ref<AIUnit> unit = new AIUnit(man);
    man->SetBrain(unit);
    unit->SetCombatModeMajor(c.mode);
    if (c.danger) unit->SetDangerUntil(Time(Glob().time + 1000));
    if (c.screamedAgo >= 0) man->_whenScreamed = Glob().time - c.screamedAgo;
    // The rifle is what makes the man armed, and so decides between "aware" and "safe" in mode 3.
    if (c.rifle) man->GetWeaponsState().AddWeapon(man, WeaponTypes().New("Rifle"));
    banktest::FrameLines frame;
    man->SimulateStatus(0.1f, 0);
    ASSERT_TRUE(man->GetBrain() != nullptr);
    ASSERT_TRUE(man->_head._randomMimics);
    EXPECT_STREQ(man->_head._randomMimics->GetName().Data(), c.mimics);
    // The dead man's class.
    man->SetDead(true);
    man->SimulateStatus(0.1f, 0);
    EXPECT_STREQ(man->_head._randomMimics->GetName().Data(), "dead");
    man->SetBrain(nullptr);
  }
}

TEST_F(ManWalkTest, RadioRangeOfTheListener) {
  RecordingSoundSystem sound;
  SoundSystem *previous = GSoundSystem;
  GSoundSystem = &sound;
  sound.listener = Vector3P(10, 0, 0);
  Ref<Man> man = ManOn("WalkA");
  for (float distance : {49.0f, 51.0f}) {
    // The distance is measured from the listener at x = 10, not from the origin. The man's camera
    // position at x = 59 is 49 m away and heard, at x = 61 it is 51 m away and not.
    man->_cameraPositionWorld = Vector3P(10 + distance, 0, 0);
    man->SimulateStatus(0.1f, 1);
    EXPECT_EQ(man->GetRadioChannel()->IsAudible(), distance < 50) << distance;
  }
  // The recording system is local to this test, so the global pointer must not outlive it.
  GSoundSystem = previous;
}

namespace {

// A flat terrain, a scene with the two footprint models and the camera
// beside the man.
class ManFootstepTest : public ManWalkTest {
protected:
  void SetUp() override {
    ManWalkTest::SetUp();
    // Every height is 0, so a mark or pool has a known ground level to be checked against.
    GLandscape = &terrain.Make(8, 64, 16.0f, [](int, int) { return 0.0f; });
    left = FootModel();
    right = FootModel();
    scene.footStepLeft = left;
    scene.footStepRight = right;
    previousScene = GScene;
    GScene = &scene;
  }
  void TearDown() override {
    // The scene and the landscape are members of this fixture; the global pointers are taken back
    // before the base clears types and animations.
    GScene = previousScene;
    GLandscape = nullptr;
    ManWalkTest::TearDown();
  }
  static Ref<LODShapeWithShadow> FootModel() {
    Ref<LODShapeWithShadow> model = new LODShapeWithShadow();
    Ref<Shape> level = new Shape;
    // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
    // returns one.
    EXPECT_TRUE(level->Resize(3));
    level->AddFaceWithSection(Poly{0, 1, 2}, SectionProperties());
    model->AddShape(level, 1.0f);
    return model;
  }
  // The marks the world lists.
  std::vector<Mark *> Marks() {
    std::vector<Mark *> marks;
    // Entries may be null, and the list holds other kinds of objects too, so the kind is checked
    // before the cast.
    for (int i = 0; i < world.Cloudlets().Size(); ++i)
      if (Object *o = world.Cloudlets()[i]; o && o->IsKindOf(MarkClassToken)) marks.push_back(static_cast<Mark *>(o));
    return marks;
  }

  terraintest::TerrainLandscapeScope terrain;
  SceneDouble scene;
  Ref<LODShapeWithShadow> left, right;
  AbstractScene *previousScene = nullptr;
};

} // namespace

TEST_F(ManFootstepTest, FootprintsNearTheCamera) {
  struct Case {
    const char *what;
    const char *move;
    // The sound edges of "Step" are 0.25 and 0.75. A step of 0.1 s takes the phase from 0.2 to
    // 0.3, over the first edge, or from 0.7 to 0.8, over the second. Its lower relative limit of 1
    // keeps the phase running although the man wants no speed.
    float cameraDistance, phase;
    bool marked, left;
  } cases[] = {
      {"left foot near", "Step", 10, 0.2f, true, true},
      {"right foot near", "Step", 10, 0.7f, true, false},
      {"lying", "Prone", 10, 0.2f, false, true},
      {"25 m away", "Step", 25, 0.2f, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    world.Cloudlets().Clear();
    Ref<Man> man = ManOn(c.move);
    Matrix4P at = MIdentity;
    at.SetPosition(Vector3P(500, 0, 500));
    man->SetTransform(at);
    scene.camera = Vector3P(500 + c.cameraDistance, 0, 500);
    // The phase crosses the first edge (the left foot) or the second.
    man->_moves._primary._time = c.phase;
    float turn, x, z;
    man->AdvanceMoves(turn, x, z, 0.1f, 1);
    // The sound is due in all the rows: lying or being far from the camera suppresses the mark,
    // not the step sound.
    EXPECT_TRUE(man->_surfaceSoundPending);
    EXPECT_STREQ(man->_surfaceSound.Data(), "stepGrass");
    const std::vector<Mark *> marks = Marks();
    ASSERT_EQ(marks.size(), c.marked ? 1u : 0u);
    if (c.marked) {
      EXPECT_EQ(marks[0]->GetShape(), c.left ? left.GetRef() : right.GetRef());
      EXPECT_FLOAT_EQ(marks[0]->GetAlpha(), 0.25f);
      EXPECT_FLOAT_EQ(marks[0]->GetFadeRate(), 0.025f);
      // At the left foot's memory point, turned like the man.
      const LODShape *model = man->GetShape();
      const Vector3P foot = model->LevelShape(model->FindMemoryLevel())
                                ->Pos(c.left ? type->GetStepLPoint() : type->GetStepRPoint());
      const Vector3P p = marks[0]->GetTransform().Position();
      EXPECT_NEAR(p.X(), 500 + foot.X(), 1e-3f);
      EXPECT_NEAR(p.Y(), foot.Y(), 1e-3f);
      EXPECT_NEAR(p.Z(), 500 + foot.Z(), 1e-3f);
      EXPECT_EQ(marks[0]->GetTransform().Orientation().DirectionUp(), VUp);
    }
  }
}

TEST_F(ManFootstepTest, BloodPoolsOfTheDead) {
  struct Case {
    int blood;
    // A pool needs blood level 2 and a first draw of at most 0.3; each row that fails one of the
    // two must leave the world without a pool.
    bool drawLow; // the first draw at most 0.3
    bool pool;
  } cases[] = {{2, true, true}, {2, false, false}, {1, true, false}, {0, true, false}};
  const int32_t previousBlood = Glob().config.bloodLevel;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.blood << c.drawLow);
    world.Cloudlets().Clear();
    Glob().config.bloodLevel = c.blood;
    // A seed whose first draw falls on the wanted side of 0.3.
    int32_t seed = 1;
    for (;; ++seed) {
      // A fresh generator with the same seed shows what the first draw will be, without touching
      // the global one.
      RandomGenerator probe(0, seed);
      if ((probe.NextFloat() <= 0.3f) == c.drawLow) break;
    }
    // Replays the draws in the order the code under test makes them: the chance, the turn and then
    // the life, which lies between 180 and 600. One draw more or less before the life would change
    // the expected value.
    RandomGenerator expected(0, seed);
    (void)expected.NextFloat();
    (void)expected.NextFloat(); // the turn about the vertical
    const float life = 180 + 420 * expected.NextFloat();
    Ref<Man> man = ManOn("WalkA");
    Matrix4P at = MIdentity;
    at.SetPosition(Vector3P(500, 3, 500));
    man->SetTransform(at);
    // Set after the man is created, so that no draw made during his creation can shift the
    // sequence.
    GRandGen = RandomGenerator(0, seed);
    Ref<CountingContext> death = new CountingContext(5);
    man->ContextDone(death);
    std::vector<Slop *> pools;
    for (int i = 0; i < world.Cloudlets().Size(); ++i)
      if (Object *o = world.Cloudlets()[i]; o && o->IsKindOf(SlopClassToken)) pools.push_back(static_cast<Slop *>(o));
    ASSERT_EQ(pools.size(), c.pool ? 1u : 0u);
    if (c.pool) {
      EXPECT_FLOAT_EQ(pools[0]->GetSize(), 0.7f);
      EXPECT_FLOAT_EQ(pools[0]->GetTimeToLive(), 0.75f * life);
      // On the ground under the man.
      EXPECT_NEAR(pools[0]->GetTransform().Position().Y(), 0.02f, 1e-5f);
      EXPECT_NEAR(pools[0]->GetTransform().Position().X(), 500.0f, 1e-4f);
    }
  }
  Glob().config.bloodLevel = previousBlood;
}

TEST_F(ManFootstepTest, ContextsHearOfTheirMoves) {
  struct Case {
    // With a primary factor of 0.5 both moves are being blended and both contexts hear progress.
    // At 1.0 the secondary has no share and its context hears nothing. With importance 1 neither
    // is told.
    float factor;
    int importance;
    bool primary, secondary;
  } cases[] = {{0.5f, 0, true, true}, {1.0f, 0, true, false}, {0.5f, 1, false, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.factor << " " << c.importance);
    Ref<Man> man = ManOn("WalkA");
    Matrix4P at = MIdentity;
    at.SetPosition(Vector3P(500, 0, 500));
    man->SetTransform(at);
    scene.camera = Vector3P(500, 0, 900);
    Ref<CountingContext> first = new CountingContext(0), second = new CountingContext(0);
    man->_moves._primary.SetMove(Move("WalkA"), first, false);
    man->_moves._secondary.SetMove(Move("D"), second, false);
    man->_moves._primary._time = 0.3f;
    man->_moves._primaryFactor = c.factor;
    float turn, x, z;
    man->AdvanceMoves(turn, x, z, 0.01f, c.importance);
    EXPECT_EQ(first->progress.size(), c.primary ? 1u : 0u);
    EXPECT_EQ(second->progress.size(), c.secondary ? 1u : 0u);
    // The value told is the phase after the advance, not the one before it.
    if (c.primary) { EXPECT_NEAR(first->progress[0], man->_moves._primary._time, 1e-6f); }
  }
  // The context of a move that ends hears 1.0, then its end.
  Ref<Man> man = ManOn("Die");
  Ref<CountingContext> context = new CountingContext(0);
  man->_moves._primary.SetMove(Move("Die"), context, false);
  man->_moves._primary._time = 0.95f;
  float turn, x, z;
  // The phase 0.95 passes the end in this step. The closing 1.0 and the end are told even at
  // importance 1, where running progress is not, so an action's result does not depend on the
  // importance of the man.
  man->AdvanceMoves(turn, x, z, 0.1f, 1);
  ASSERT_EQ(context->progress.size(), 1u);
  EXPECT_EQ(context->progress[0], 1.0f);
  EXPECT_EQ(context->finished, 1);
}

TEST_F(ManWalkTest, LipOperationsOfTheMan) {
  Ref<Man> man = ManOn("WalkA");
  EXPECT_EQ(man->GetSpeaking(), 0.0f);
  man->SetTalking(true);
  EXPECT_EQ(man->GetSpeaking(), 1.0f);
  man->SetTalking(false);
  EXPECT_EQ(man->GetSpeaking(), 0.0f);
  // Only the lip file is written. It is found from the name of the sound, with the same path and
  // another extension.
  scope.dir.Write("sound/hello.lip", "0.0, 1\n0.5, 2\n");
  RecordingWave wave("sound\\hello.wss");
  EXPECT_TRUE(man->CanSpeak(RString("sound\\hello.wss")));
  for (float interest : {20.0f, 70.0f}) {
    man->SetCameraInterest(interest);
    man->StartLipSync(&wave, 1.0f);
    // Lip sync raises the interest of the camera to at least 50 but does not lower a higher one:
    // 20 becomes 50 and 70 stays.
    EXPECT_EQ(man->GetCameraInterest(), std::max(interest, 50.0f));
  }
  // Lip data alone makes the man speak.
  ASSERT_NE(man->_head._lipData, nullptr);
  EXPECT_EQ(man->GetSpeaking(), 1.0f);
}

namespace {

// A context that counts its cancellations.
class CancelCountingContext : public ActionContextDefault {
public:
  explicit CancelCountingContext(int32_t fn) : ActionContextDefault(fn) {}
  void OnCanceled() override { ++canceled; }
  int canceled = 0;
};

} // namespace

TEST_F(ManWalkTest, ActionContextQueries) {
  Ref<Object> building = new Object(nullptr, CreateObjectId{});
  Ref<Man> man = ManOn("D");
  auto context = [](int32_t fn) { return Ref<ActionContextBase>(new CancelCountingContext(fn)); };
  EXPECT_FALSE(man->IsActionInProgress(4));
  EXPECT_EQ(man->GetActionInProgress(), nullptr);
  EXPECT_FALSE(man->IsOnLadder());

  Ref<ActionContextBase> queued = context(4);
  // The first queued item has no context, so the search has to go past it to the second.
  man->_queuedMoves.Add(MotionPathItem(Move("WalkA"), nullptr));
  man->_queuedMoves.Add(MotionPathItem(Move("WalkA"), queued));
  EXPECT_TRUE(man->IsActionInProgress(4)) << "a queued move's context";
  EXPECT_FALSE(man->IsActionInProgress(1));
  EXPECT_EQ(man->GetActionInProgress(), queued.GetRef());

  Ref<ActionContextBase> external = context(1);
  man->_moves._externalMove = MotionPathItem(Move("WalkA"), external);
  // An external move comes before the queue, and the primary move, set below, comes before both.
  EXPECT_EQ(man->GetActionInProgress(), external.GetRef());
  Ref<ActionContextBase> primary = context(4);
  man->_moves._primary._move.context = primary;
  EXPECT_TRUE(man->IsActionInProgress(4));
  EXPECT_TRUE(man->IsPerformingAction());
  EXPECT_EQ(man->GetActionInProgress(), primary.GetRef());
  man->_moves._primary._move.context = context(1);
  man->_queuedMoves.Clear();
  EXPECT_FALSE(man->IsActionInProgress(4)) << "the primary's function 1";
  // Function 1 in the primary move is not an action being performed, while function 4 above was.
  EXPECT_FALSE(man->IsPerformingAction());

  // The gesture layer is asked last, and only by IsActionInProgress.
  Ref<ActionContextBase> gesture = context(4);
  man->_gesture._primary._move.context = gesture;
  EXPECT_TRUE(man->IsActionInProgress(4));
  // The primary's context is still there and is what GetActionInProgress returns; the gesture
  // changes the yes-or-no answer alone.
  EXPECT_NE(man->GetActionInProgress(), gesture.GetRef());

  // Ladders: the building and index, or a queued climb.
  Ref<Man> climber = ManOn("D");
  // An index of 0 is a valid ladder, so -1 stands for none. Both a building and a valid index are
  // needed.
  climber->_ladderIndex = 0;
  EXPECT_FALSE(climber->IsOnLadder()) << "no building";
  climber->_ladderBuilding = SoftLink<Object>(building.GetRef());
  EXPECT_TRUE(climber->IsOnLadder());
  climber->_ladderIndex = -1;
  EXPECT_FALSE(climber->IsOnLadder());
  climber->_queuedMoves.Add(MotionPathItem(Move("WalkA"), new ActionContextUIAction(nullptr, MFUIAction, ATHeal)));
  EXPECT_FALSE(climber->IsOnLadder()) << "a heal";
  // The heal stays in the queue, so neither item may count: one has the wrong action type, the
  // other the wrong function. A climb needs MFUIAction together with a ladder action.
  climber->_queuedMoves.Add(MotionPathItem(Move("WalkA"), new ActionContextUIAction(nullptr, 1, ATLadderDown)));
  EXPECT_FALSE(climber->IsOnLadder()) << "not a user-action function";
  climber->_queuedMoves.Clear();
  climber->_queuedMoves.Add(MotionPathItem(Move("WalkA"), new ActionContextUIAction(nullptr, MFUIAction, ATLadderDown)));
  EXPECT_TRUE(climber->IsOnLadder());
  climber->_queuedMoves.Clear();
  climber->_queuedMoves.Add(MotionPathItem(Move("WalkA"), new ActionContextAnimation(nullptr, MFUIAction)));
  EXPECT_FALSE(climber->IsOnLadder()) << "a loaded context has no action type";
}

TEST_F(ManWalkTest, ThePlayersManOnFootIsBusyWithGearWhileBoardingFiringOrTakingGear) {
  Ref<Man> man = ManOn("D");
  world.SetPlayerOn(man);
  world.SetPlayerManual(true);
  struct Case {
    const char *what;
    // The table holds a reference to each context, so the contexts outlive their time on the man.
    Ref<ActionContextBase> context;
    bool busy;
  } cases[] = {
      {"nothing in progress", nullptr, false},
      {"boarding", new ActionContextDefault(MFGetIn), true},
      {"the reload", new ActionContextDefault(2), false},
      {"firing", new ActionContextDefault(MFFire), true},
      {"taking a weapon", new ActionContextUIAction(nullptr, MFUIAction, ATTakeWeapon), true},
      {"taking and dropping a weapon", new ActionContextUIAction(nullptr, MFUIAction, ATTakeDropWeapon), true},
      {"taking a magazine", new ActionContextUIAction(nullptr, MFUIAction, ATTakeMagazine), true},
      {"taking and dropping a magazine", new ActionContextUIAction(nullptr, MFUIAction, ATTakeDropMagazine), true},
      {"the gear", new ActionContextUIAction(nullptr, MFUIAction, ATGear), true},
      {"a heal", new ActionContextUIAction(nullptr, MFUIAction, ATHeal), false},
      {"a loaded user action", new ActionContextAnimation(nullptr, MFUIAction), false},
  };
  for (const Case &c : cases) {
    // The primary move alone is changed. Boarding and firing are recognised by the function; a
    // user action also needs the right action type, which is why the heal and the context without
    // a type are not busy.
    man->_moves._primary._move.context = c.context;
    EXPECT_EQ(man->IsBusyWithGear(), c.busy) << c.what;
  }
  // Only the player's man under manual control.
  man->_moves._primary._move.context = new ActionContextDefault(MFGetIn);
  world.SetPlayerManual(false);
  EXPECT_FALSE(man->IsBusyWithGear()) << "not manual";
  world.SetPlayerManual(true);
  world.SetPlayerOn(nullptr);
  EXPECT_FALSE(man->IsBusyWithGear()) << "not the player's";
  world.SetPlayerOn(nullptr);
  man->_moves._primary._move.context = nullptr;
}

TEST_F(ManMovesTest, GestureContextCountsOnlyWithGestures) {
  Ref<Man> man = NewMan();
  // The collision moves name no gestures, so a context on the gesture layer is ignored here,
  // although the same function 4 counts for a man whose type has them.
  ASSERT_EQ(man->GetGesturesType(), nullptr);
  man->_gesture._primary._move.context = new ActionContextDefault(4);
  EXPECT_FALSE(man->IsActionInProgress(4));
}

TEST_F(ManWalkTest, CancelActionTakesOneContextPerCall) {
  // The counters run on through the blocks below, so the order of the blocks matters: external is
  // still 0 after the first block and 1 after the second, and first becomes 1 in the third.
  Ref<CancelCountingContext> primary = new CancelCountingContext(4);
  Ref<CancelCountingContext> external = new CancelCountingContext(4);
  Ref<CancelCountingContext> first = new CancelCountingContext(4);
  Ref<CancelCountingContext> second = new CancelCountingContext(4);
  const int walk = Move("WalkA");
  {
    SCOPED_TRACE("primary");
    Ref<Man> man = ManOn("D");
    man->_moves._primary._move.context = primary.GetRef();
    man->_moves._externalMove = MotionPathItem(Move("D"), external);
    // The primary context is taken first and the external one is left alone. Cancelling a running
    // move also plays the default of its actions, which is WalkA for "D".
    man->CancelAction();
    EXPECT_EQ(primary->canceled, 1);
    EXPECT_EQ(external->canceled, 0);
    EXPECT_EQ(man->_moves._primary._move.context, nullptr);
    EXPECT_EQ(man->_postureMove, walk) << "the map's default is played";
  }
  {
    SCOPED_TRACE("external, then the queue advances");
    Ref<Man> man = ManOn("D");
    man->_moves._externalMove = MotionPathItem(Move("D"), external);
    // Set beforehand to show that the flag is reset when the next queued move takes the external
    // place; left set, the new move would count as already finished.
    man->_moves._externalMoveFinished = true;
    man->_queuedMoves.Add(MotionPathItem(walk, first));
    man->_queuedMoves.Add(MotionPathItem(walk, second));
    man->CancelAction();
    EXPECT_EQ(external->canceled, 1);
    EXPECT_EQ(man->_postureMove, walk);
    EXPECT_EQ(man->_moves._externalMove.context, first.GetRef());
    EXPECT_FALSE(man->_moves._externalMoveFinished);
    ASSERT_EQ(man->_queuedMoves.Size(), 1);
    EXPECT_EQ(man->_queuedMoves[0].context, second.GetRef());
    // The queued move has moved up with its context intact; it waits to be played and is not
    // cancelled.
    EXPECT_EQ(first->canceled, 0);
  }
  {
    SCOPED_TRACE("the first queued context");
    Ref<Man> man = ManOn("D");
    // An external move without a context is nothing to cancel, so the search goes on to the queue
    // and there skips the first item for the same reason.
    man->_moves._externalMove = MotionPathItem(Move("D"), nullptr);
    man->_queuedMoves.Add(MotionPathItem(walk, nullptr));
    man->_queuedMoves.Add(MotionPathItem(walk, first));
    man->_queuedMoves.Add(MotionPathItem(walk, second));
    const int postureMove = man->_postureMove;
    man->CancelAction();
    EXPECT_EQ(first->canceled, 1);
    EXPECT_EQ(second->canceled, 0);
    // Just the item whose context was cancelled leaves the queue; the others keep their order.
    ASSERT_EQ(man->_queuedMoves.Size(), 2);
    EXPECT_EQ(man->_queuedMoves[0].context, nullptr);
    EXPECT_EQ(man->_queuedMoves[1].context, second.GetRef());
    EXPECT_EQ(man->_postureMove, postureMove) << "nothing is played";
    // With no context anywhere nothing happens.
    man->_queuedMoves.Delete(1);
    man->CancelAction();
    EXPECT_EQ(man->_queuedMoves.Size(), 1);
    EXPECT_EQ(man->_postureMove, postureMove);
  }
  {
    SCOPED_TRACE("a gesture default");
    Ref<Man> man = ManOn("GD");
    Ref<CancelCountingContext> context = new CancelCountingContext(4);
    // The default action of "GD" names the gesture layer, so no primary move can be had from it.
    // The context is cancelled regardless, the layer is reported, and the posture stays.
    man->_moves._primary._move.context = context.GetRef();
    const int postureMove = man->_postureMove;
    banktest::FrameLines frame;
    man->CancelAction();
    EXPECT_EQ(context->canceled, 1);
    EXPECT_TRUE(frame.Has("Secondary layer not supported here"));
    EXPECT_EQ(man->_postureMove, postureMove) << "move -1 is passed";
  }
}
