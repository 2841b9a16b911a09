// The motion state: the phase advance of looped and played-once moves,
// sound edges, blending, walking the queue along simple, interpolated and
// missing edges (with the restart modes), move requests and the immediate
// changes with their contexts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Soldiers/blendAnims.hpp"
#include "lib/Soldiers/motionState.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/support/rtmWriter.hpp"

using banktest::FrameLines;

namespace {

// Writes an animation of three phases at times 0, 0.5 and 1 in which both bones keep the same
// identity transform, so nothing moves but the step. The step's z is what the speed and zStep
// checks of the tests measure.
std::string TwoBoneAnimation(float stepZ) {
  testsupport::RtmFile file;
  file.step[2] = stepZ;
  file.boneNames = {"pelvis", "spine"};
  for (int p = 0; p < 3; ++p) {
    testsupport::RtmPhase phase;
    phase.time = float(p) / 2.0f;
    for (const char *bone : {"pelvis", "spine"})
      phase.bones.push_back(testsupport::RtmBoneTransform{bone, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}});
    file.phases.push_back(phase);
  }
  return testsupport::WriteRtm(file);
}

// Counts what a context is told.
class RecordingContext : public ActionContextDefault {
public:
  // With the default function MFNull the context can be found again through
  // HasContextType(MFNull).
  explicit RecordingContext(int fn = MFNull) : ActionContextDefault(fn) {}
  void OnStarted() override { ++started; }
  void OnCanceled() override { ++canceled; }
  int started = 0;
  int canceled = 0;
};

// Moves A to E: A looped walk (step z 1.5, 2 walk cycles, sound edges),
// B played once (step z 2), C a looped run, D and E plain. extra[name]
// adds keys to a move; top adds keys to the class.
std::string StateConfig(const std::map<std::string, std::string> &extra, const std::string &top) {
  // Gives the test's extra keys for a move, or nothing when the test passed none, so the text
  // below can append it without a check.
  auto more = [&](const char *name) {
    auto it = extra.find(name);
    return it == extra.end() ? std::string() : it->second;
  };
  std::string text = R"(
class CfgSkeletons { class MSkel { isDiscrete = 0; skeletonBones[] = {"pelvis", "", "spine", "pelvis"}; }; };
class M {
  skeletonName = "MSkel";
  class ManActions {};
  class Actions {
    class NoActions { turnSpeed = 0; upDegree = 6; limitFast = 0; useFastMove = 0; };
    class Standing : NoActions { upDegree = 10; };
  };
  class Interpolations {};
  transitionsDisabled[] = {};
  class Default {
    file = ""; looped = 0; preload = 0; Actions = "NoActions"; speed = 1; relSpeedMin = 0; relSpeedMax = 1000;
    soundEnabled = 0; soundOverride = ""; soundEdge[] = {}; equivalentTo = ""; interpolationSpeed = 6;
    interpolationRestart = 1; walkcycles = 1; terminal = 0;
    connectFrom[] = {}; connectTo[] = {}; interpolateWith[] = {}; interpolateTo[] = {}; interpolateFrom[] = {};
    connectAs = "";
  };
)";
  text += "  " + top + "\n";
  // The two transition lists get an empty default here only if the test did not supply them, so
  // each is defined once in the class. The search is for the exact text with the brackets, so a
  // test has to spell the key that way.
  if (top.find("transitionsSimple[]") == std::string::npos) text += "  transitionsSimple[] = {};\n";
  if (top.find("transitionsInterpolated[]") == std::string::npos) text += "  transitionsInterpolated[] = {};\n";
  // A test that sets soundEnabled for A replaces the default key instead of adding a second one to
  // the same class. The search matches the key name alone, whatever its value.
  const bool ownSound = more("A").find("soundEnabled") != std::string::npos;
  text += "  class States {\n";
  // The numbers of A and B differ on purpose, so a blended result shows which move each part came
  // from: interpolation speed 4 against 8, relative speeds 0.5 to 2 against 0.25 to 3. Extra keys
  // come last in the class.
  text += "    class A : Default { file = \"anim\\a.rtm\"; looped = 1; walkcycles = 2; interpolationSpeed = 4; " +
          std::string(ownSound ? "" : "soundEnabled = 1; ") + "soundEdge[] = {0.25, 0.75}; soundOverride = \"step\"; relSpeedMin = 0.5; relSpeedMax = 2; " +
          more("A") + " };\n";
  text += "    class B : Default { file = \"anim\\b.rtm\"; interpolationSpeed = 8; relSpeedMin = 0.25; relSpeedMax = 3; " +
          more("B") + " };\n";
  text += "    class C : Default { file = \"anim\\c.rtm\"; looped = 1; " + more("C") + " };\n";
  text += "    class D : Default { " + more("D") + " };\n";
  // E is the one move with the Standing actions, so its posture is 10 while the others inherit
  // NoActions with 6. Tests of the posture change time rely on this difference.
  text += "    class E : Default { Actions = \"Standing\"; " + more("E") + " };\n";
  text += "  };\n};\n";
  return text;
}

// Indices follow the order of the classes in States; reordering or inserting a move there shifts
// them. The value -1 stands for no move in the tests.
constexpr int A = 0, B = 1, C = 2, D = 3, E = 4;

// Holds one loaded moves type at a time. SetUp writes the animation files and sets the clock, and
// each test calls Load with the keys it needs before it uses the moves.
class MotionStateTest : public ::testing::Test {
protected:
  void SetUp() override {
    scope.dir.Write("anim/a.rtm", TwoBoneAnimation(1.5f));
    scope.dir.Write("anim/b.rtm", TwoBoneAnimation(2.0f));
    scope.dir.Write("anim/c.rtm", TwoBoneAnimation(3.0f));
    // A fixed clock makes the posture change times exact: a new state is expected to hold 100000 -
    // 5000.
    Glob().time = 100000;
  }
  // The reference to the type is dropped first, then the banks and the config are emptied, so no
  // test leaves moves, animations or config classes to the next.
  void TearDown() override {
    type.Free();
    bank.Clear();
    GAnimationRTBank().Clear();
    Pars().Clear();
  }
  // Builds the type afresh from the config text. It may be called several times in a test, and
  // then the cleanup at its start keeps the banks from handing out what an earlier call loaded. A
  // reference from an earlier call must not be used afterwards, since its type has been released.
  MovesTypeBase &Load(const std::map<std::string, std::string> &extra = {}, const std::string &top = "") {
    type.Free();
    bank.Clear();
    GAnimationRTBank().Clear();
    Pars().Clear();
    const std::string text = StateConfig(extra, top);
    EXPECT_EQ(Pars().ParseText(text.data(), text.size(), "config.cpp"), LSOK);
    type = bank.New("M");
    // Guards the index constants: with another number of moves they would no longer fit the
    // config.
    EXPECT_EQ(type->NMoves(), 5);
    return *type;
  }
  banktest::DummyEngineScope scope;
  MovesTypeBank bank;
  Ref<MovesTypeBase> type;
};

} // namespace

TEST_F(MotionStateTest, PhaseAdvance) {
  // The step is the phase actually covered times the step of the animation, with the sign turned.
  // B at 0.9 plus 0.3 stops at 1, so it covers 0.1 and steps -0.1 * 2 = -0.2. The looped A goes on
  // to 1.2, wraps to 0.2 and steps the full -0.3 * 1.5 = -0.45. The result is false for the
  // instant move and when there is no valid move; a move of speed 0 still gives true.
  struct Case {
    const char *what;
    int move;
    const char *speed;
    float time, dt;
    float endTime, zStep;
    bool finished, result;
  } cases[] = {
      {"once, cut at the end", B, "1", 0.9f, 0.3f, 1.0f, -0.1f * 2.0f, true, true},
      {"looped wraps", A, "1", 0.9f, 0.3f, 0.2f, -0.45f, true, true},
      {"looped, past a whole cycle", A, "1", 0.9f, 1.5f, 0.5f, -1.5f * 1.5f, true, true},
      {"speed 0", B, "0", 0.4f, 0.3f, 0.4f, 0.0f, false, true},
      {"instant", B, "200000", 0.4f, 0.3f, 0.0f, 0.0f, false, false},
      {"no move", -1, "1", 0.4f, 0.3f, 0.4f, 0.0f, false, false},
      {"index outside the moves", 99, "1", 0.4f, 0.3f, 0.4f, 0.0f, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Both A and B get the speed, because the cases choose between the looped and the played-once
    // move.
    MovesTypeBase &moves = Load({{"A", std::string("speed = ") + c.speed + ";"}, {"B", std::string("speed = ") + c.speed + ";"}});
    MotionState state(-1);
    // The index is taken as it is, even -1 or 99; it is AdvanceTime that has to cope with one
    // outside the moves and leave the phase alone.
    state.ResetMove(c.move, nullptr);
    state._primary._time = c.time;
    MotionStepResult result;
    bool finished = false;
    EXPECT_EQ(state.AdvanceTime(moves, c.dt, 1.0f, result, finished), c.result);
    EXPECT_NEAR(state._primary._time, c.endTime, 1e-6);
    EXPECT_NEAR(result.zStep, c.zStep, 1e-6);
    EXPECT_EQ(finished, c.finished);
  }
}

// An instant move takes no time of its own: a single AdvanceTime leaves D along the simple edge,
// makes B the primary and empties the queue. Entering B this way does not count as a finished
// move.
TEST_F(MotionStateTest, InstantMoveEntersTheNextAtOnce) {
  MovesTypeBase &moves = Load({{"D", "speed = 200000;"}}, "transitionsSimple[] = {\"D\", \"B\", 1};");
  MotionState state(-1);
  state.ResetMove(D, nullptr);
  bool changed = false;
  ASSERT_TRUE(state.SetTargetMove(moves, changed, B, nullptr));
  MotionStepResult result;
  bool finished = false;
  (void)state.AdvanceTime(moves, 0.1f, 1.0f, result, finished);
  EXPECT_FALSE(finished);
  EXPECT_EQ(state._primary._move.move, B);
  EXPECT_EQ(state._queue.Size(), 0);
}

// A has its edges at 0.25 and 0.75. Going from 0.2 to 0.3 passes the first, which counts as even;
// going from 0.7 to 0.8 passes the second, which does not. The step from 0.9 by 0.4 wraps around
// and reports no edge, and neither does a move with its sound disabled.
TEST_F(MotionStateTest, SoundEdges) {
  struct Case {
    float time, d;
    bool enabled, edge, even;
  } cases[] = {{0.2f, 0.1f, true, true, true}, {0.7f, 0.1f, true, true, false}, {0.9f, 0.4f, true, false, false},
               {0.2f, 0.1f, false, false, false}};
  for (const Case &c : cases) {
    MovesTypeBase &moves = Load({{"A", c.enabled ? "" : "soundEnabled = 0;"}});
    MotionState state(-1);
    state.ResetMove(A, nullptr);
    state._primary._time = c.time;
    MotionStepResult result;
    bool finished = false;
    (void)state.AdvanceTime(moves, c.d, 1.0f, result, finished);
    EXPECT_EQ(result.soundEdge, c.edge) << c.time;
    EXPECT_EQ(result.evenEdge, c.even) << c.time;
    // The sound name is compared only where an edge is expected.
    if (c.edge) {
      EXPECT_STREQ(result.sound.Data(), "step");
    }
  }
}

TEST_F(MotionStateTest, Blending) {
  MovesTypeBase &moves = Load({}, "transitionsSimple[] = {\"A\", \"C\", 1};");
  MotionState state(-1);
  // ResetMove fills both slots with B; replacing the primary afterwards leaves a blend of A over
  // B. At factor 0.25 the primary A weighs 0.25 and the secondary B 0.75.
  state.ResetMove(B, nullptr);
  state._primary.SetMove(A, nullptr, false);
  state._primaryFactor = 0.25f;
  state._primary._time = 0.1f;
  state._secondary._time = 0.1f;
  bool changed = false;
  ASSERT_TRUE(state.SetTargetMove(moves, changed, C, nullptr));
  // The blend speed is itself weighted: 4 * 0.25 + 8 * 0.75 = 7.
  EXPECT_FLOAT_EQ(state.GetInterpolationSpeed(moves), 7.0f);
  float x, z, relMin, relMax;
  state.GetMoveSpeed(moves, x, z, relMin, relMax);
  EXPECT_NEAR(z, -(2.0f * 0.75f + 1.5f * 0.25f), 1e-6);
  // The limits are not weighted like the speed: a mean would give 0.3125 and 2.75, while the
  // result is the narrower range 0.5 to 2.
  EXPECT_FLOAT_EQ(relMin, 0.5f);
  EXPECT_FLOAT_EQ(relMax, 2.0f);
  MotionStepResult result;
  bool finished = false;
  EXPECT_TRUE(state.AdvanceTime(moves, 0.1f, 1.0f, result, finished));
  // The factor grows by time times blend speed: 0.25 + 0.1 * 7 = 0.95. The step below is still
  // weighted with 0.25 and 0.75, the factor from before this advance.
  EXPECT_NEAR(state._primaryFactor, 0.95f, 1e-6);
  EXPECT_NEAR(result.zStep, -(0.1f * 0.25f * 1.5f) - (0.1f * 0.75f * 2.0f), 1e-6);
  // C stays queued, since A has neither blended in fully nor reached its end.
  EXPECT_EQ(state._queue.Size(), 1);
}

TEST_F(MotionStateTest, QueueAlongSimpleAndInterpolatedEdges) {
  {
    // Along a simple edge the next move waits for the end of the current one. After 0.5 A is still
    // playing; another 0.6 would take it to 1.1, so C takes over, at phase 0 and without a blend.
    // The 0.1 left over is not carried into C.
    MovesTypeBase &moves = Load({}, "transitionsSimple[] = {\"A\", \"C\", 1};");
    MotionState state(-1);
    state.ResetMove(A, nullptr);
    bool changed = false;
    ASSERT_TRUE(state.SetTargetMove(moves, changed, C, nullptr));
    MotionStepResult result;
    bool finished = false;
    (void)state.AdvanceTime(moves, 0.5f, 1.0f, result, finished);
    EXPECT_EQ(state._primary._move.move, A);
    (void)state.AdvanceTime(moves, 0.6f, 1.0f, result, finished);
    EXPECT_EQ(state._primary._move.move, C);
    EXPECT_EQ(state._primary._time, 0.0f);
    EXPECT_EQ(state._primaryFactor, 1.0f);
  }
  {
    MovesTypeBase &moves = Load({}, "transitionsInterpolated[] = {\"A\", \"C\", 1};");
    MotionState state(-1);
    state.ResetMove(A, nullptr);
    // A running blend holds back the interpolated edge. The blend speed here is 4 * 0.5 + 8 * 0.5
    // = 6, so 0.1 adds 0.6 and the factor is cut at 1; the next call then enters C.
    state._primaryFactor = 0.5f;
    state._secondary.SetMove(B, nullptr, false);
    bool changed = false;
    ASSERT_TRUE(state.SetTargetMove(moves, changed, C, nullptr));
    MotionStepResult result;
    bool finished = false;
    (void)state.AdvanceTime(moves, 0.1f, 1.0f, result, finished); // blend 0.5 -> 1
    EXPECT_EQ(state._primary._move.move, A);
    // Kept to show that A still advances by the whole 0.1 in the call that moves it to the
    // secondary slot. The new blend starts there at factor 0.
    const float timeOfA = state._primary._time;
    (void)state.AdvanceTime(moves, 0.1f, 1.0f, result, finished);
    EXPECT_EQ(state._primary._move.move, C);
    EXPECT_EQ(state._secondary._move.move, A);
    EXPECT_NEAR(state._secondary._time, timeOfA + 0.1f, 1e-6);
    EXPECT_EQ(state._primaryFactor, 0.0f);
  }
}

// The phase at which C starts after A at 0.3. Mode 0 matches the walk cycles, 0.3 * 2 / 1 = 0.6;
// mode 1 starts at 0; mode 2 mirrors the phase, 1 - 0.3 = 0.7; mode 5 takes over 0.3. With 0 walk
// cycles in C there is nothing to divide by, and the phase has to be 0.
TEST_F(MotionStateTest, RestartModes) {
  struct Case {
    const char *keys;
    float time;
  } cases[] = {{"interpolationRestart = 0;", 0.6f}, {"interpolationRestart = 1;", 0.0f},
               {"interpolationRestart = 2;", 0.7f}, {"interpolationRestart = 5;", 0.3f},
               {"interpolationRestart = 0; walkcycles = 0;", 0.0f}};
  for (const Case &c : cases) {
    // Speed 0 holds A at 0.3 during the call, so the expected phases depend on the restart mode
    // alone.
    MovesTypeBase &moves = Load({{"C", c.keys}, {"A", "speed = 0;"}}, "transitionsInterpolated[] = {\"A\", \"C\", 1};");
    MotionState state(-1);
    state.ResetMove(A, nullptr);
    state._primary._time = 0.3f;
    bool changed = false;
    ASSERT_TRUE(state.SetTargetMove(moves, changed, C, nullptr));
    MotionStepResult result;
    bool finished = false;
    (void)state.AdvanceTime(moves, 0.1f, 1.0f, result, finished);
    EXPECT_EQ(state._primary._move.move, C) << c.keys;
    EXPECT_NEAR(state._primary._time, c.time, 1e-6) << c.keys;
    EXPECT_TRUE(std::isfinite(state._primary._time));
  }
}

TEST_F(MotionStateTest, MissingEdgeSwitchesAtOnceAndTerminalKeepsItsQueue) {
  MovesTypeBase &moves = Load({{"B", "terminal = 1;"}});
  MotionState state(-1);
  state.ResetMove(A, nullptr);
  // Put into the queue directly, because SetTargetMove finds no path to E in a config without
  // edges.
  state._queue.Add(MotionPathItem(E, nullptr));
  FrameLines lines;
  MotionStepResult result;
  bool finished = false;
  EXPECT_TRUE(state.AdvanceTime(moves, 0.1f, 1.0f, result, finished));
  // The line names the moves in lower case, though the config classes are written in upper case.
  EXPECT_EQ(lines.Count("log: No edge from a to e"), 1);
  EXPECT_EQ(state._primary._move.move, E);
  // Posture 6 -> 10.
  EXPECT_EQ(state._upDegreeChangeTime, 100000);

  // A terminal move neither follows its queue nor takes a new target. The queued item stays where
  // it is, unlike a refused request from an ordinary move, which empties the queue.
  MotionState terminal(-1);
  terminal.ResetMove(B, nullptr);
  terminal._queue.Add(MotionPathItem(E, nullptr));
  (void)terminal.AdvanceTime(moves, 0.1f, 1.0f, result, finished);
  EXPECT_EQ(terminal._primary._move.move, B);
  EXPECT_EQ(terminal._queue.Size(), 1);
  // Starts as true so that the check below proves the call writes false.
  bool changed = true;
  EXPECT_FALSE(terminal.SetTargetMove(moves, changed, A, nullptr));
  EXPECT_FALSE(changed);
  EXPECT_EQ(terminal._queue.Size(), 1);
}

// D is declared equivalent to B, so the end of B also ends the external move D and clears the
// pending one. The context leaves the state through the step result: the primary no longer holds
// it and it is not cancelled, which leaves the caller to deal with it.
TEST_F(MotionStateTest, ExternalMoveFinishesAndHandsOverTheContext) {
  MovesTypeBase &moves = Load({{"D", "equivalentTo = \"B\";"}});
  MotionState state(-1);
  Ref<RecordingContext> context = new RecordingContext;
  state.ResetMove(B, context);
  EXPECT_EQ(context->started, 1);
  state._externalMove = MotionPathItem(D, nullptr);
  state._pendingMove = MotionPathItem(D, nullptr);
  // The advance of 0.1 takes B past its end at 1, which is what triggers the finish.
  state._primary._time = 0.95f;
  MotionStepResult result;
  bool finished = false;
  (void)state.AdvanceTime(moves, 0.1f, 1.0f, result, finished);
  EXPECT_EQ(state._pendingMove.move, -1);
  EXPECT_TRUE(state._externalMoveFinished);
  EXPECT_EQ(state._externalMove.move, -1);
  EXPECT_EQ(result.finishedContext.GetRef(), context.GetRef());
  EXPECT_EQ(state._primary._move.context.GetRef(), nullptr);
  EXPECT_EQ(context->canceled, 0);
}

TEST_F(MotionStateTest, TargetRequests) {
  // The edges are B to A and A to C interpolated, and C to D simple. There is none from A back to
  // B and none to E.
  MovesTypeBase &moves = Load({}, "transitionsInterpolated[] = {\"B\", \"A\", 1, \"A\", \"C\", 1}; "
                                  "transitionsSimple[] = {\"C\", \"D\", 1};");
  {
    MotionState state(-1);
    state.ResetMove(A, nullptr);
    // A request for the move already playing drops everything queued behind it and starts the new
    // context on the primary at once.
    for (int m : {C, D, E}) state._queue.Add(MotionPathItem(m, nullptr));
    Ref<RecordingContext> context = new RecordingContext;
    bool changed = false;
    EXPECT_TRUE(state.SetTargetMove(moves, changed, A, context));
    EXPECT_TRUE(changed);
    EXPECT_EQ(state._queue.Size(), 0);
    EXPECT_EQ(state._primary._move.context.GetRef(), context.GetRef());
    EXPECT_EQ(context->started, 1);
  }
  {
    // Reversing the blend.
    MotionState state(-1);
    state.ResetMove(B, nullptr);
    state._primary.SetMove(A, nullptr, false);
    state._primary._time = 0.4f;
    state._secondary._time = 0.8f;
    state._primaryFactor = 0.3f;
    bool changed = false;
    // The two slots change places and the factor becomes 1 - 0.3 = 0.7, so the weight of each move
    // stays the same and the pose does not jump. B goes on from its own phase 0.8. This works
    // although the config has no edge from A to B.
    EXPECT_TRUE(state.SetTargetMove(moves, changed, B, nullptr));
    EXPECT_TRUE(changed);
    EXPECT_EQ(state._primary._move.move, B);
    EXPECT_EQ(state._secondary._move.move, A);
    EXPECT_FLOAT_EQ(state._primary._time, 0.8f);
    EXPECT_NEAR(state._primaryFactor, 0.7f, 1e-6);
  }
  {
    // Planned already; then a new plan.
    MotionState state(-1);
    state.ResetMove(A, nullptr);
    Ref<RecordingContext> queued = new RecordingContext;
    bool changed = false;
    ASSERT_TRUE(state.SetTargetMove(moves, changed, D, queued));
    EXPECT_TRUE(changed);
    // The path from A to D runs over C, so two items are queued, and the context travels with the
    // last one, the move that was asked for.
    ASSERT_EQ(state._queue.Size(), 2);
    EXPECT_EQ(state._queue[0].move, C);
    EXPECT_EQ(state._queue[1].context.GetRef(), queued.GetRef());
    // Asking again for the planned target succeeds without a change, and the null context does not
    // replace the queued one.
    EXPECT_TRUE(state.SetTargetMove(moves, changed, D, nullptr));
    EXPECT_FALSE(changed);
    EXPECT_EQ(state._queue[1].context.GetRef(), queued.GetRef());
    // Unreachable: false and an empty queue.
    EXPECT_FALSE(state.SetTargetMove(moves, changed, E, nullptr));
    EXPECT_EQ(state._queue.Size(), 0);
    // Dropping the queue does not cancel the context it held.
    EXPECT_EQ(queued->canceled, 0);
  }
  {
    // A state without a move has nowhere to plan from, so the request fails.
    MotionState state(-1);
    bool changed = true;
    EXPECT_FALSE(state.SetTargetMove(moves, changed, A, nullptr));
    EXPECT_FALSE(changed);
  }
}

TEST_F(MotionStateTest, ImmediateChangesAndContexts) {
  MovesTypeBase &moves = Load();
  MotionState state(-1);
  // A new state puts its posture change 5000 before the current time.
  EXPECT_EQ(state._upDegreeChangeTime, 100000 - 5000);
  Ref<RecordingContext> first = new RecordingContext;
  state.SetInitialMove(A, first);
  Ref<RecordingContext> ignored = new RecordingContext;
  // The initial move is taken only while the state has none: this second call leaves A in place
  // and does not start the context.
  state.SetInitialMove(B, ignored);
  EXPECT_EQ(state._primary._move.move, A);
  EXPECT_EQ(ignored->started, 0);
  EXPECT_EQ(state.GetUpDegree(moves), 6);

  Glob().time = 200000;
  state._queue.Add(MotionPathItem(C, nullptr));
  state._externalMove = MotionPathItem(C, nullptr);
  // SwitchMove replaces both slots and drops the queue and the external move. It records the time
  // of a posture change only if the posture differs: A to B stays at 6, while the switch to E goes
  // to 10 and records 200000.
  state.SwitchMove(moves, B, nullptr);
  EXPECT_EQ(state._upDegreeChangeTime, 100000 - 5000); // same posture
  EXPECT_EQ(state._queue.Size(), 0);
  EXPECT_EQ(state._secondary._move.move, B);
  EXPECT_EQ(state._externalMove.move, -1);
  state.SwitchMove(moves, E, nullptr);
  EXPECT_EQ(state._upDegreeChangeTime, 200000);
  EXPECT_EQ(state.GetUpDegree(moves), 10);

  Glob().time = 300000;
  Ref<RecordingContext> shared = new RecordingContext;
  state.ResetMove(A, shared);
  // ResetMove records no posture change, although the posture goes from 10 back to 6 at time
  // 300000.
  EXPECT_EQ(state._upDegreeChangeTime, 200000);
  // One start for one ResetMove, even though it sets both slots.
  EXPECT_EQ(shared->started, 1);
  EXPECT_TRUE(state.HasContextType(MFNull));
  state.CancelPrimaryContext();
  EXPECT_EQ(shared->canceled, 1);
  // Cancelling through the primary must not leave the same context behind in the secondary, where
  // it could still be found.
  EXPECT_EQ(state._secondary._move.context.GetRef(), nullptr);
  EXPECT_FALSE(state.HasContextType(MFNull));
}

namespace {

// Saves under the prefix move, which is put in front of the key names, and returns the archive as
// text so that tests can search and edit it. It returns a value, so it can use only EXPECT checks,
// not ASSERT.
std::string SaveState(MotionState &state, const MovesTypeBase &type) {
  ParamArchiveSave ar(1);
  EXPECT_EQ(state.Serialize(ar, "move", type), LSOK);
  QOStrStream out;
  EXPECT_TRUE(ar.SaveStream(out, false));
  return std::string(out.Data(), out.DataSize());
}

// Loading takes two passes over the same archive, and Serialize has to succeed in both. A failed
// ASSERT here leaves only this function; the calling test goes on.
void LoadState(const std::string &text, MotionState &state, const MovesTypeBase &type) {
  QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
  ParamArchiveLoad ar(in);
  ASSERT_TRUE(ar.IsLoaded());
  EXPECT_EQ(state.Serialize(ar, "move", type), LSOK);
  ar.SetPass(2);
  EXPECT_EQ(state.Serialize(ar, "move", type), LSOK);
}

} // namespace

TEST_F(MotionStateTest, SavedForm) {
  MovesTypeBase &moves = Load();
  MotionState state(0);
  // The constructor takes this time from the clock; 0 puts it back to a plain value for the check
  // of what is written.
  state._upDegreeChangeTime = 0;
  // Defaults are not written.
  EXPECT_EQ(SaveState(state, moves).find("PrimaryFactor"), std::string::npos);

  // The two slots get different moves and phases, so a mix-up between primary and secondary would
  // show after the load.
  state.ResetMove(A, nullptr);
  state._primary.SetMove(C, nullptr, false);
  state._primary._time = 0.25f;
  state._secondary._time = 0.6f;
  state._primaryFactor = 0.4f;
  state._queue.Add(MotionPathItem(D, nullptr));
  const std::string saved = SaveState(state, moves);
  for (const char *key : {"movePrimaryid", "movePrimaryTime", "moveSecondaryid", "moveSecondaryTime", "movePrimaryFactor"})
    EXPECT_NE(saved.find(key), std::string::npos) << key;
  MotionState loaded(0);
  LoadState(saved, loaded, moves);
  EXPECT_EQ(loaded._primary._move.move, C);
  EXPECT_FLOAT_EQ(loaded._primary._time, 0.25f);
  EXPECT_EQ(loaded._secondary._move.move, A);
  EXPECT_FLOAT_EQ(loaded._secondary._time, 0.6f);
  EXPECT_FLOAT_EQ(loaded._primaryFactor, 0.4f);
  // The queue is not restored: the saved state had D queued, the loaded one has nothing.
  EXPECT_EQ(loaded._queue.Size(), 0);

  // Outside values: an unknown name, phases and factors out of range.
  struct Case {
    const char *from, *to;
    int primary;
    float time, factor;
  } cases[] = {{"movePrimaryTime=0.25", "movePrimaryTime=7.5", C, 1.0f, 0.4f},
               {"movePrimaryTime=0.25", "movePrimaryTime=-3", C, 0.0f, 0.4f},
               {"movePrimaryFactor=0.4", "movePrimaryFactor=12", C, 0.25f, 1.0f},
               {"movePrimaryid=\"c\"", "movePrimaryid=\"nosuch\"", -1, 0.25f, 0.4f}};
  // Each case edits one value in the saved text. Phases and factors are cut to the range 0 to 1,
  // so 7.5 becomes 1 and -3 becomes 0. An unknown move name gives -1 and leaves the phase and the
  // factor as saved.
  for (const Case &c : cases) {
    std::string text = saved;
    const size_t at = text.find(c.from);
    // The edit depends on the exact form in which the archive writes the value; without this check
    // a changed format would end in a replace at an invalid position.
    ASSERT_NE(at, std::string::npos) << c.from << " in " << text;
    text.replace(at, std::strlen(c.from), c.to);
    MotionState other(0);
    LoadState(text, other, moves);
    EXPECT_EQ(other._primary._move.move, c.primary) << c.to;
    EXPECT_FLOAT_EQ(other._primary._time, c.time) << c.to;
    EXPECT_FLOAT_EQ(other._primaryFactor, c.factor) << c.to;
  }
}

TEST_F(MotionStateTest, ALoadKeepsTheSavedTimeOfThePostureChange) {
  MovesTypeBase &moves = Load();
  MotionState state(0);
  state.ResetMove(E, nullptr);
  // A value the clock never has in this test, so it can come only from the archive.
  state._upDegreeChangeTime = 1234;
  const std::string saved = SaveState(state, moves);
  // The load puts the saved move in place of the fresh state's, whose
  // posture differs; the change it makes is the saved one's, not a new one.
  Glob().time = 500000;
  // Created after the clock moved, so its own change time would be 500000 - 5000 and the load has
  // to overwrite it.
  MotionState loaded(0);
  loaded.ResetMove(A, nullptr);
  LoadState(saved, loaded, moves);
  EXPECT_EQ(loaded._primary._move.move, E);
  EXPECT_EQ(loaded._upDegreeChangeTime, 1234);
}

// The context is written as a class named context, without the prefix that the other keys carry. A
// round trip has to bring back its function and parameters.
TEST_F(MotionStateTest, ContextsTravelUnderTheOneKeyContext) {
  MovesTypeBase &moves = Load();
  MotionState state(0);
  Ref<ActionContextDefault> context = new ActionContextDefault(3);
  context->param = 7;
  context->param3 = "word";
  state.ResetMove(C, context);
  const std::string saved = SaveState(state, moves);
  EXPECT_NE(saved.find("class context"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("movecontext"), std::string::npos);
  EXPECT_EQ(saved.find("movePrimarycontext"), std::string::npos);

  MotionState loaded(0);
  LoadState(saved, loaded, moves);
  auto *back = dynamic_cast<ActionContextDefault *>(loaded._primary._move.context.GetRef());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->function, 3);
  EXPECT_EQ(back->param, 7);
  EXPECT_STREQ(back->param3.Data(), "word");
  // ResetMove gave the context to both slots, and the load restores one for the secondary too.
  EXPECT_NE(loaded._secondary._move.context.GetRef(), nullptr);

  // A kind the program does not know gives no context.
  std::string text = saved;
  const size_t at = text.find("type=\"default\"");
  ASSERT_NE(at, std::string::npos) << text;
  // Only the first context in the text is changed, and the check below looks at the primary. The
  // move itself must still load.
  text.replace(at, std::strlen("type=\"default\""), "type=\"Other\"");
  FrameLines frame;
  MotionState other(0);
  LoadState(text, other, moves);
  EXPECT_EQ(other._primary._move.move, C);
  EXPECT_EQ(other._primary._move.context.GetRef(), nullptr);
  // A failure may mean that no line was logged at all, so the message looks at the first line only
  // if there is one.
  EXPECT_TRUE(frame.Has("error: Unknown action context type: Other")) << (frame.lines.empty() ? "" : frame.lines[0]);
}

namespace {

// Two bones whose positions move with the phase: pelvis at (0, 1, k * z),
// spine at (k, 2, 0) in phase k of five (a quarter apart).
std::string MovingAnimation(float z) {
  testsupport::RtmFile file;
  file.boneNames = {"pelvis", "spine"};
  for (int p = 0; p < 5; ++p) {
    testsupport::RtmPhase phase;
    // Five phases at 0, 0.25 up to 1. The pelvis therefore stands at z = 4 * t * z at phase t:
    // with z = 1 it is at 1.2 for phase 0.3.
    phase.time = float(p) / 4.0f;
    phase.bones = {testsupport::RtmAt("pelvis", 0, 1, float(p) * z), testsupport::RtmAt("spine", float(p), 2, 0)};
    file.phases.push_back(phase);
  }
  return testsupport::WriteRtm(file);
}

// The size check comes first because the loops index both arrays by the size of the first.
void ExpectSameMatrices(const SkinMatrices &a, const SkinMatrices &b) {
  ASSERT_EQ(a.Size(), b.Size());
  for (int i = 0; i < a.Size(); ++i)
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(a[i].Get(r, c), b[i].Get(r, c), 1e-6f) << i << " " << r << " " << c;
}

} // namespace

TEST_F(MotionStateTest, AnimationsAreAppliedByTheFactor) {
  // Converted files, whose phases after the first load on request.
  {
    // This first load serves to get the skeleton, which the conversion needs. The converted files
    // replace the plain ones from SetUp under the same names.
    MovesTypeBase &raw = Load();
    for (const auto &[name, z] : {std::pair<const char *, float>{"a", 1.0f}, {"b", -3.0f}}) {
      const std::string rawPath = scope.dir.Write(std::string("anim/raw") + name + ".rtm", MovingAnimation(z));
      AnimationRTName key;
      key.name = rawPath.c_str();
      key.skeleton = raw.GetSkeleton();
      Ref<AnimationRT> source = new AnimationRT(key);
      ASSERT_GT(source->LockData(), 0);
      const std::string path = scope.dir.Write(std::string("anim/") + name + ".rtm", "");
      ASSERT_TRUE(source->SaveBinaryFile(raw.GetSkeleton(), path.c_str()));
    }
  }
  // Loads again, so that the banks pick up the converted files. The reference from the block above
  // is no longer valid.
  MovesTypeBase &moves = Load();
  AnimationRT *a = moves.GetMoveInfo(A)->GetAnimation();
  AnimationRT *b = moves.GetMoveInfo(B)->GetAnimation();
  ASSERT_TRUE(a && b);
  MotionState state(-1);
  state.ResetMove(B, nullptr);
  state._secondary._time = 0.6f;
  state._primary.SetMove(A, nullptr, false);
  state._primary._time = 0.3f;
  state._primaryFactor = 0.25f;

  // Loading the type left the data in the cache; once the cache let it go
  // the frames are not there until the load requests ran.
  GAnimationRTCache().Remove(a);
  GAnimationRTCache().Remove(b);
  // One phase remains in memory, so the state has to report that it is not ready.
  ASSERT_EQ(a->GetLoadedPhaseCount(), 1);
  EXPECT_FALSE(state.AnimationsReady(moves));
  // This only asks for the data: the state is still not ready until the load requests have been
  // processed.
  state.PrepareAnimations(moves);
  EXPECT_FALSE(state.AnimationsReady(moves));
  ProcessAnimationLoadRequests();
  EXPECT_TRUE(state.AnimationsReady(moves));

  Ref<Shape> level = new Shape;
  // The used bones have to be complete before the sub-skeleton is built from them. With both bones
  // in it, matrix 0 is the pelvis.
  for (int bone = 0; bone < moves.GetSkeleton()->NBones(); ++bone) level->UsedBones().Add(bone);
  level->BuildSubSkeleton(moves.GetSkeleton());
  ASSERT_EQ(level->SubSkeleton().Size(), 2);

  AnimationBlend applied;
  // The expected blend is put together by hand below: the primary A at 0.3 with weight 0.25 and
  // the secondary B at 0.6 with the remaining 0.75. Without a weight list everything goes to main
  // and nothing to masked.
  state.ApplyAnimations(applied, moves, 1, nullptr);
  AnimationBlend direct;
  a->AddToBlend(direct, 0.3f, 0.25f, 1, nullptr, nullptr, 0);
  b->AddToBlend(direct, 0.6f, 0.75f, 1, nullptr, nullptr, 0);
  ASSERT_EQ(applied.main.Size(), direct.main.Size());
  EXPECT_EQ(applied.masked.Size(), 0);
  SkinMatrices fromState, fromCalls;
  AnimationRT::PrepareMatrices(fromState, applied, *level);
  AnimationRT::PrepareMatrices(fromCalls, direct, *level);
  ExpectSameMatrices(fromState, fromCalls);
  // The secondary's pose shows: the pelvis lies between both moves.
  // The pelvis lies between both moves: 0.25 * 1.2 + 0.75 * (-7.2).
  EXPECT_NEAR(std::fabs(fromState[0].Position().Z()), 5.1f, 1e-4f);

  // At factor 1 the primary alone, and its matrices are Apply's.
  state._primaryFactor = 1;
  AnimationBlend primaryOnly;
  state.ApplyAnimations(primaryOnly, moves, 1, nullptr);
  for (const AnimationBlendItem &item : primaryOnly.main) EXPECT_EQ(item.animation, a);
  SkinMatrices onlyPrimary, applyDirect;
  AnimationRT::PrepareMatrices(onlyPrimary, primaryOnly, *level);
  a->Apply(applyDirect, 0.3f, 1, *level);
  ExpectSameMatrices(onlyPrimary, applyDirect);

  // A bone weight list overrides its bones; entries of no bone stay out.
  state._primaryFactor = 0.25f;
  // The skeleton has the bones 0 and 1, so -1 and 7 are left out and the mask holds bone 1 alone.
  // With a list the items go to masked instead of main; they share one mask and carry the 0.8 of
  // the call as their factor.
  BlendAnimSelections weights;
  weights.Add(BlendAnimInfo{-1, 0});
  weights.Add(BlendAnimInfo{1, 0.5f});
  weights.Add(BlendAnimInfo{7, 1});
  AnimationBlend masked;
  state.ApplyAnimations(masked, moves, 0.8f, &weights);
  EXPECT_EQ(masked.main.Size(), 0);
  ASSERT_GT(masked.masked.Size(), 0);
  const BlendMask *mask = masked.masked[0].mask;
  ASSERT_NE(mask, nullptr);
  ASSERT_EQ(mask->size(), 1u);
  EXPECT_EQ((*mask)[0].bone, 1);
  EXPECT_FLOAT_EQ((*mask)[0].factor, 0.5f);
  for (const AnimationBlendItem &item : masked.masked) {
    EXPECT_EQ(item.mask, mask);
    EXPECT_FLOAT_EQ(item.maskFactor, 0.8f);
  }

  // The base pose: the looped primary at phase 0, the other at its phase.
  a->SetLooped(true);
  b->SetLooped(false);
  AnimationBlend base;
  state.ApplyBasePose(base, moves);
  AnimationBlend baseDirect;
  a->AddToBlend(baseDirect, 0, 0.25f, 1, nullptr, nullptr, 0);
  b->AddToBlend(baseDirect, 0.6f, 0.75f, 1, nullptr, nullptr, 0);
  SkinMatrices basePose, baseCalls;
  AnimationRT::PrepareMatrices(basePose, base, *level);
  AnimationRT::PrepareMatrices(baseCalls, baseDirect, *level);
  ExpectSameMatrices(basePose, baseCalls);
}

TEST_F(MotionStateTest, LevelMatricesPointsAndBones) {
  // Replaces the file from SetUp before the load, so that A has bones that move.
  scope.dir.Write("anim/a.rtm", MovingAnimation(1));
  MovesTypeBase &moves = Load();
  AnimationRT *a = moves.GetMoveInfo(A)->GetAnimation();
  a->LockData();
  Ref<Shape> level = new Shape;
  ASSERT_TRUE(level->Resize(2));
  level->SetPos(0) = Vector3P(1, 0, 0);
  level->SetPos(1) = Vector3P(0, 0, 2);
  for (int bone = 0; bone < moves.GetSkeleton()->NBones(); ++bone) level->UsedBones().Add(bone);
  level->BuildSubSkeleton(moves.GetSkeleton());
  level->BoneRefs().Resize(2);
  // Point 0 hangs on bone 1 alone and point 1 on no bone, which gives the animated and the
  // unanimated case below.
  VertexBoneRef spine;
  spine.count = 1;
  spine.bones[0] = {1, 255};
  level->BoneRefs()[0] = spine;
  level->BoneRefs()[1] = VertexBoneRef();
  LODShape model;
  model.AddShape(level, 1);
  model.SetName(RString("body"));

  AnimationBlend blend;
  a->AddToBlend(blend, 0.5f, 1, 1, nullptr, nullptr, 0);
  {
    FrameLines frame;
    SkinMatrices matrices;
    PrepareLevelMatrices(matrices, blend, &model, 0);
    // The message reads the first line only when the check fails, and then there is one.
    EXPECT_TRUE(frame.lines.empty()) << frame.lines[0];
    SkinMatrices expected;
    AnimationRT::PrepareMatrices(expected, blend, *level);
    ExpectSameMatrices(matrices, expected);
  }
  {
    FrameLines frame;
    SkinMatrices matrices;
    // The model has a single level, so level 3 has to log the assertion and leave the matrices
    // empty.
    PrepareLevelMatrices(matrices, blend, &model, 3);
    EXPECT_TRUE(frame.Has("lib/motion(1600) : Assertion failed 'shape->IsLevelLocked(level)'"));
    EXPECT_EQ(matrices.Size(), 0);
  }

  // A point index of -1 gives the zero vector.
  EXPECT_EQ(moves.GetAnimatedPoint(blend, &model, 0, -1), VZero);
  Vector3P moved(1, 0, 0);
  // The expected position is found by skinning the same start point with the same bone reference.
  blend.SkinPoint(moved, moves.GetSkeleton(), *level, spine);
  const Vector3P point = moves.GetAnimatedPoint(blend, &model, 0, 0);
  EXPECT_NEAR(point.X(), moved.X(), 1e-6f);
  EXPECT_NEAR(point.Y(), moved.Y(), 1e-6f);
  EXPECT_NEAR(point.Z(), moved.Z(), 1e-6f);
  // Shows that the pose really moves the point; otherwise the comparison above would also hold for
  // a point left in place.
  EXPECT_NE(point, Vector3P(1, 0, 0));
  // Without bone weights, or without a pose, the point stays.
  EXPECT_EQ(moves.GetAnimatedPoint(blend, &model, 0, 1), Vector3P(0, 0, 2));
  AnimationBlend none;
  EXPECT_EQ(moves.GetAnimatedPoint(none, &model, 0, 0), Vector3P(1, 0, 0));

  Matrix4P bone = MZero;
  moves.GetBoneMatrix(blend, bone, 1);
  Matrix4P expected = blend.GetBoneMatrix(MIdentity, moves.GetSkeleton(), 1);
  // GetBoneMatrix returns the blended matrix orthonormalized, so the expected one needs the same
  // step before they can be compared.
  expected.Orthonormalize();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(bone.Get(r, c), expected.Get(r, c), 1e-6f);
  Matrix4P untouched = MZero;
  // With the bone -1 the matrix passed in is left as it was.
  moves.GetBoneMatrix(blend, untouched, -1);
  EXPECT_EQ(untouched, MZero);
  a->UnlockData();
}
