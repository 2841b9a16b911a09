// Moves types: loading a moves class (move and action indices, "StatesExt",
// the preloaded action maps, moves without or with a missing animation,
// the looped state), the lookups and their checks of outside indices, the
// bank, the settings of one move, action maps and the built-in names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "lib/Animation/rtAnimation.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Soldiers/movesType.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/support/rtmWriter.hpp"

using banktest::FrameLines;

namespace {

// Other tests append classes derived from TestMoves to this text, so a change here reaches them
// too. The order of the states fixes the move indices A 0 to D 3, and the order of
// primaryActionMaps fixes the first action map indices.
const char *const MovesConfig = R"(
class CfgSkeletons { class MovesSkeleton { isDiscrete = 0; skeletonBones[] = {"pelvis", "", "spine", "pelvis"}; }; };
class TestMoves {
  skeletonName = "MovesSkeleton";
  class ManActions { Stop = ""; WalkF = ""; Crouch = ""; };
  primaryActionMaps[] = {"CrouchActions", "StandActions"};
  class Default {
    file = ""; looped = 0; preload = 0; Actions = "NoActions"; speed = 1; relSpeedMin = 0.5;
    relSpeedMax = 1.5; soundEnabled = 1; soundOverride = "step"; soundEdge[] = {}; equivalentTo = "";
    interpolationSpeed = 6; interpolationRestart = 2; walkcycles = 1; terminal = 0;
    connectFrom[] = {}; connectTo[] = {}; interpolateWith[] = {}; interpolateTo[] = {}; interpolateFrom[] = {};
    connectAs = "";
  };
  class Interpolations {};
  transitionsInterpolated[] = {};
  transitionsSimple[] = {};
  transitionsDisabled[] = {};
  class Actions {
    class NoActions {
      turnSpeed = 2.5; upDegree = 6; limitFast = 4; useFastMove = 1;
      Stop = "A"; WalkF = ""; Crouch = "nosuch";
    };
    class StandActions : NoActions { upDegree = 10; Stop = "B"; leanLShift = 0.25; };
    class CrouchActions : NoActions { Stop[] = {"A", "PRIMARY"}; WalkF[] = {"", "gesture"}; };
    class Bare { Stop = "A"; };
  };
  class States {
    class A : Default { file = "Anim\Walk"; speed = -2; soundEdge[] = {0.25, 0.75}; };
    class B : Default { equivalentTo = "A"; Actions = "StandActions"; soundEdge = 0.5; };
    class C : Default { file = "anim\walk.rtm"; reversed = 0; looped = 1; equivalentTo = "nosuch"; };
    class D : Default { file = "anim\missing"; Actions = "CrouchActions"; };
  };
  class StatesExt { class B : Default { speed = 3; equivalentTo = "A"; }; };
};
)";

// A raw animation of two bones and the phases given.
std::string TwoBoneAnimation(int phases, float stepZ) {
  testsupport::RtmFile file;
  file.step[2] = stepZ;
  file.boneNames = {"pelvis", "spine"};
  for (int p = 0; p < phases; ++p) {
    testsupport::RtmPhase phase;
    // Spreads the phases evenly from 0 to 1, so at least two are needed. With three phases and
    // stepZ 1.5 the times are 0, 0.5 and 1, and the bones stand at z 0, 0.75 and 1.5.
    phase.time = float(p) / float(phases - 1);
    for (const char *bone : {"pelvis", "spine"}) {
      // The first nine numbers are an identity orientation and the last three the position, so the
      // bones only slide along z.
      testsupport::RtmBoneTransform t{bone, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, stepZ * phase.time}};
      phase.bones.push_back(t);
    }
    file.phases.push_back(phase);
  }
  return testsupport::WriteRtm(file);
}

// The configuration in Pars(), the animations in the working folder; the
// banks are emptied afterwards.
class MovesTypeTest : public ::testing::Test {
protected:
  void SetUp() override {
    scope.dir.Write("anim/walk.rtm", TwoBoneAnimation(3, 1.5f));
    Use(MovesConfig);
  }
  void TearDown() override {
    // The types go first, then the animations they use, and the configuration last.
    bank.Clear();
    GAnimationRTBank().Clear();
    Pars().Clear();
  }
  // Replaces the whole configuration, so a test can swap the text that SetUp() parsed. A failed
  // parse ends only this helper; the calling test goes on.
  void Use(const char *text) {
    Pars().Clear();
    ASSERT_EQ(Pars().ParseText(text, std::strlen(text), "config.cpp"), LSOK);
  }
  banktest::DummyEngineScope scope;
  // Declared after the scope and so destroyed before it. A bank of its own keeps the types of one
  // test away from the next.
  MovesTypeBank bank;
};

} // namespace

TEST_F(MovesTypeTest, LoadingFollowsStatesAndKeepsOutsideIndicesApart) {
  // Made before the load, because the checks at the end count messages that loading writes.
  FrameLines lines;
  Ref<MovesTypeBase> type = bank.New("TestMoves");
  ASSERT_EQ(type->NMoves(), 4);
  // Names are kept in lower case: state "A" is stored as "a".
  for (int i = 0; i < 4; ++i) EXPECT_EQ(type->GetMoveName(i), RStringB(std::string(1, char('a' + i)).c_str()));
  // Covers both sides of the valid range 0 to 3; 4 is the first index past the end. The lookups
  // answer with a neutral value and do not read outside the array.
  for (int outside : {-1, -2, 4, 7}) {
    EXPECT_STREQ(type->GetMoveName(outside).Data(), "<none>") << outside;
    EXPECT_EQ(type->GetMoveInfo(outside), nullptr);
    EXPECT_EQ(type->GetMoveActions(outside), nullptr);
    EXPECT_EQ(type->GetEquivalentMove(outside), -1);
  }
  // "StatesExt" replaces B's settings; B keeps its index.
  EXPECT_FLOAT_EQ(type->GetMoveInfo(1)->GetSpeed(), 3.0f);
  // A's speed of -2 is a duration of two seconds and is stored as 1 / 2.
  EXPECT_FLOAT_EQ(type->GetMoveInfo(0)->GetSpeed(), 0.5f);
  // The preloaded maps come first, in their order.
  ASSERT_GE(type->NActionMaps(), 3);
  EXPECT_STREQ(type->GetActionMap(0)->GetClass()->GetName().Data(), "CrouchActions");
  EXPECT_STREQ(type->GetActionMap(1)->GetClass()->GetName().Data(), "StandActions");
  // NoActions is not in primaryActionMaps. It is made when the load needs it and so comes after
  // the two preloaded maps.
  EXPECT_STREQ(type->GetActionMap(2)->GetClass()->GetName().Data(), "NoActions");
  EXPECT_EQ(type->GetNoActions(), type->GetActionMap(2));
  // A move without a file exists without an animation; a missing file gives
  // the stand-in animation and the loader ends.
  EXPECT_EQ(type->GetMoveInfo(1)->GetAnimation(), nullptr);
  EXPECT_EQ(lines.Count("log: Warning: Animation b not loaded"), 1);
  ASSERT_NE(type->GetMoveInfo(3), nullptr);
  ASSERT_NE(type->GetMoveInfo(3)->GetAnimation(), nullptr);
  EXPECT_EQ(type->GetMoveInfo(3)->GetAnimation()->GetPhaseCount(), 1);
  EXPECT_FALSE(lines.Has("load time"));
}

TEST_F(MovesTypeTest, LookupsOfMovesAndEquivalents) {
  Ref<MovesTypeBase> type = bank.New("TestMoves");
  // Made after the load this time, so that messages written while loading do not disturb the
  // checks for silence and for a single warning.
  FrameLines lines;
  EXPECT_EQ(type->FindMove("b"), 1);
  EXPECT_EQ(type->FindMove("B"), 1);
  // An empty name means "no move" and is answered without a message; only a name that cannot be
  // found is logged.
  EXPECT_EQ(type->FindMove(""), -1);
  EXPECT_TRUE(lines.lines.empty());
  EXPECT_EQ(type->FindMove("nosuch"), -1);
  EXPECT_EQ(lines.Count("log: Warning: unknown value 'nosuch'"), 1);
  EXPECT_EQ(type->GetEquivalentMove(1), 0);
  // A names no equivalent and so stands for itself.
  EXPECT_EQ(type->GetEquivalentMove(0), 0);
  EXPECT_EQ(type->GetEquivalentMove(2), 2); // "nosuch": its own equivalent
  // The move itself stores -1 for the unknown name; it is the type's lookup that turns this into
  // the move's own index.
  EXPECT_EQ(type->GetMoveInfo(2)->GetEquivalentTo(), -1);
}

TEST_F(MovesTypeTest, BankSharesByNameAndHoldsWeakLinks) {
  Ref<MovesTypeBase> first = bank.New("TestMoves");
  // Names are compared without regard to case, so this finds the loaded type and adds no second
  // entry.
  Ref<MovesTypeBase> again = bank.New("TESTMOVES");
  EXPECT_EQ(first, again);
  EXPECT_EQ(bank.Size(), 1);
  first.Free();
  again.Free();
  // Both references had to go first; the bank's link then reads null because it does not keep the
  // type alive.
  EXPECT_EQ(bank.Get(0), nullptr);
}

TEST_F(MovesTypeTest, SettingsOfOneMove) {
  Ref<MovesTypeBase> type = bank.New("TestMoves");
  const MoveInfoBase *a = type->GetMoveInfo(0);
  const MoveInfoBase *b = type->GetMoveInfo(1);
  const MoveInfoBase *c = type->GetMoveInfo(2);
  // "Anim\Walk" and "anim\walk.rtm" are one animation only when the keys
  // agree: C is not reversed, A is (no "reversed" key).
  ASSERT_NE(a->GetAnimation(), nullptr);
  EXPECT_TRUE(a->GetAnimation()->GetKey().reversed);
  EXPECT_TRUE(a->GetAnimation()->GetKey().streamingAllowed);
  // The name is brought to one form, lower case with the extension added, so that different
  // spellings of a path can meet in the bank.
  EXPECT_STREQ(a->GetAnimation()->GetName().Data(), "anim\\walk.rtm");
  EXPECT_FALSE(c->GetAnimation()->GetKey().reversed);
  ASSERT_EQ(a->GetSoundEdge().Size(), 2);
  EXPECT_FLOAT_EQ(a->GetSoundEdge()[1], 0.75f);
  // B is read from "StatesExt", whose class inherits the empty array from Default. The soundEdge =
  // 0.5 under "States" plays no part.
  EXPECT_EQ(b->GetSoundEdge().Size(), 0);
  EXPECT_FLOAT_EQ(a->GetRelSpeedMin(), 0.5f);
  EXPECT_FLOAT_EQ(a->GetRelSpeedMax(), 1.5f);
  EXPECT_FLOAT_EQ(a->GetInterpolationSpeed(), 6.0f);
  EXPECT_EQ(a->GetInterpolationRestart(), 2);
  EXPECT_TRUE(a->IsSoundEnabled());
  EXPECT_STREQ(a->GetSoundOverride().Data(), "step");
  // B's class is the one of "StatesExt", whose base names no map of its own.
  EXPECT_STREQ(b->GetActions()->GetClass()->GetName().Data(), "NoActions");
  EXPECT_STREQ(type->GetMoveInfo(3)->GetActions()->GetClass()->GetName().Data(), "CrouchActions");
  // The class's "looped" decides an animation of unknown state.
  EXPECT_EQ(c->GetAnimation()->GetLooped(), 1);

}

// A negative speed is a duration in seconds and is stored as its reciprocal: -2 gives 1 / 2 = 0.5.
// Zero stays 0 and is not divided by, and a positive speed is kept as it is.
TEST_F(MovesTypeTest, SpeedIsPhasesPerSecondOrADuration) {
  struct Case {
    const char *speed;
    float stored;
  } cases[] = {{"-2", 0.5f}, {"0", 0}, {"4", 4}};
  for (const Case &c : cases) {
    // The derived class brings its own "States" with one move and empties "StatesExt" and
    // primaryActionMaps, so that nothing of TestMoves adds to what is measured.
    const std::string text = std::string(MovesConfig) +
                             "class Speedy : TestMoves { class StatesExt {}; primaryActionMaps[] = {}; "
                             "class States { class A : Default { speed = " + c.speed + "; }; }; };";
    Use(text.c_str());
    {
      // The bank and the type live only inside this block, so both are gone before the next round
      // replaces the configuration.
      MovesTypeBank own;
      Ref<MovesTypeBase> speedy = own.New("Speedy");
      ASSERT_EQ(speedy->NMoves(), 1);
      EXPECT_FLOAT_EQ(speedy->GetMoveInfo(0)->GetSpeed(), c.stored) << c.speed;
    }
  }
}

TEST_F(MovesTypeTest, SharedAnimationAndLoopedDifference) {
  // Both moves name the same file with the same key; the first decides
  // looped 0, the second wants 1.
  const std::string text = std::string(MovesConfig) +
                           "class Shared : TestMoves { class States { class A : Default { file = \"Anim\\Walk\"; }; "
                           "class C : Default { file = \"anim\\walk.rtm\"; looped = 1; }; }; class StatesExt {}; "
                           "primaryActionMaps[] = {}; };";
  Use(text.c_str());
  FrameLines lines;
  Ref<MovesTypeBase> type = bank.New("Shared");
  ASSERT_EQ(type->NMoves(), 2);
  EXPECT_EQ(type->GetMoveInfo(0)->GetAnimation(), type->GetMoveInfo(1)->GetAnimation());
  // The first move has set looped to 0 when the second asks for 1. The later value wins, with a
  // report that names the move that changed it.
  EXPECT_EQ(lines.Count("report: Warning: looped for animation: anim\\walk.rtm differs (looped now 1)! MoveName: c"), 1);
  // Read through the first move: the animation is shared, so the change reaches that move as well.
  EXPECT_EQ(type->GetMoveInfo(0)->GetAnimation()->GetLooped(), 1);
  // Both moves inherit "NoActions" and no maps are preloaded, so they share a single map.
  EXPECT_EQ(type->NActionMaps(), 1);
}

TEST_F(MovesTypeTest, ActionMapsReadTheirKeysAndEntries) {
  FrameLines lines;
  Ref<MovesTypeBase> type = bank.New("TestMoves");
  const ActionMap *none = type->GetNoActions();
  EXPECT_FLOAT_EQ(none->GetTurnSpeed(), 2.5f);
  EXPECT_EQ(none->GetUpDegree(), 6);
  EXPECT_FLOAT_EQ(none->GetLimitFast(), 4.0f);
  EXPECT_TRUE(none->GetUseFastMove());
  // leanLShift is optional and reads 0 where the class does not give it.
  EXPECT_FLOAT_EQ(none->GetLeanLShift(), 0.0f);
  EXPECT_FLOAT_EQ(type->GetActionMap(1)->GetLeanLShift(), 0.25f);
  const int stop = type->FindActionIndex("Stop"), walk = type->FindActionIndex("WalkF"),
            crouch = type->FindActionIndex("Crouch");
  EXPECT_EQ(none->GetEntry(stop).move, 0);
  EXPECT_EQ(none->GetEntry(walk).move, -1);
  // Empty and unknown names both give -1, but only the unknown one is reported, as the check for
  // "nosuch" below shows.
  EXPECT_EQ(none->GetEntry(crouch).move, -1);
  // An index outside the map gives an entry without a move, so callers need no range check of
  // their own.
  EXPECT_EQ(none->GetEntry(99).move, -1);
  EXPECT_EQ(none->GetEntry(-5).move, -1);
  EXPECT_TRUE(lines.Has("report: Invalid move nosuch in action crouch (") && lines.Has("NoActions"));
  // Array entries on a plain moves type: no layered moves are known.
  const ActionMap *crouching = type->GetActionMap(0);
  // Move A exists, yet the entry is refused: a plain moves type resolves no array entry that names
  // a move, not even one marked "PRIMARY".
  EXPECT_EQ(crouching->GetEntry(stop).move, -1);
  EXPECT_EQ(crouching->GetEntry(stop).layered, 0);
  EXPECT_TRUE(lines.Has("report: Invalid layered move PRIMARY,A in action stop ("));
  EXPECT_EQ(crouching->GetEntry(walk).move, -1);
  // With an empty move name there is nothing to resolve, so the entry counts as layered without a
  // move and no report is written.
  EXPECT_EQ(crouching->GetEntry(walk).layered, 1);
  EXPECT_FALSE(lines.Has("gesture"));

  lines.lines.clear();
  // WalkF is a known action that has no move here, so -1 comes back in silence. An unknown action
  // such as "Jump" gives the same -1 with a report.
  EXPECT_EQ(type->FindAction(none, "walkf").move, -1);
  EXPECT_EQ(type->FindAction(none, "STOP").move, 0);
  EXPECT_TRUE(lines.lines.empty());
  EXPECT_EQ(type->FindAction(none, "Jump").move, -1);
  EXPECT_EQ(lines.Count("report: Bad action name Jump - not found in NoActions"), 1);
  EXPECT_EQ(type->FindAction(none, "").move, -1);
  // Still only the line about "Jump": an empty action name is not reported.
  EXPECT_EQ(lines.lines.size(), 1u);

  // The first map of posture 6 in the bank is the preloaded one.
  EXPECT_EQ(&type->FindActionForPosture(6, stop), &crouching->GetEntry(stop));
  // Posture 10 is the upDegree of StandActions, whose Stop names B, move 1.
  EXPECT_EQ(type->FindActionForPosture(10, stop).move, 1);
  // No map has posture 9. This case and an action index out of range both return the one shared
  // empty entry, hence the comparison of addresses.
  EXPECT_EQ(&type->FindActionForPosture(9, stop), &EmptyActionMapEntry());
  EXPECT_EQ(&type->FindActionForPosture(6, -1), &EmptyActionMapEntry());
  EXPECT_EQ(&type->FindActionForPosture(6, 50), &EmptyActionMapEntry());

  // A map without the required keys reports them and reads 0.
  lines.lines.clear();
  // No state uses "Bare", so its map is first made by this call and its reports fall after the
  // clearing above. The second call must return the same map.
  ActionMap *bare = type->ActionMapFor(Pars() >> "TestMoves" >> "Actions" >> "Bare");
  EXPECT_EQ(bare, type->ActionMapFor(Pars() >> "TestMoves" >> "Actions" >> "Bare"));
  EXPECT_FLOAT_EQ(bare->GetTurnSpeed(), 0.0f);
  EXPECT_TRUE(lines.Has("No entry '") && lines.Has("turnSpeed"));

  lines.lines.clear();
  ActionMapEntry layered{0, 1};
  // Index 0 would be a valid move, but it belongs to another layer, so it must not be handed out
  // as a primary move.
  EXPECT_EQ(layered.GetPrimaryMove(), -1);
  EXPECT_EQ(lines.Count("error: lib/motion(107) : Secondary layer not supported here"), 1);
  const ActionMapEntry primary{2, 0};
  EXPECT_EQ(primary.GetPrimaryMove(), 2);
}

TEST_F(MovesTypeTest, LoaderCallOrder) {
  // Static because the member functions of the local structs below cannot use an ordinary local
  // variable.
  static std::vector<std::string> calls;
  struct Recording : MovesLoadServices {
    void ProgressRefresh() override {}
    void ProcessAllRequests() override { calls.push_back("process"); }
    void UpdateFileServer() override {}
    void NewBudgetFrame() override {}
    void HandleCompletedRequests() override { calls.push_back("completed"); }
  } services;
  // Each move is ready on its second test.
  struct RecordingType : MovesTypeBase {
    static bool Test(const ParamEntryPtr &cls) {
      const std::string name = cls->GetName().Data();
      calls.push_back(name);
      int seen = 0;
      // The present call is already in the list, so seen is 1 on the first test of a move.
      for (const std::string &c : calls) seen += c == name;
      // A, C and D pass on their second test and B on its third, which forces one more round with
      // B alone.
      return seen >= 3 || (seen >= 2 && name != "B");
    }
    PreloadFunction GetPreloadFunction() const override { return &Test; }
  };
  // The list outlives the test body, so a repeated run would otherwise start with old calls.
  calls.clear();
  SetMovesLoadServices(&services);
  MovesTypeBankT<RecordingType> own;
  Ref<RecordingType> type = own.New("TestMoves");
  // The services are a local object, so the global pointer must be reset before the test returns.
  SetMovesLoadServices(nullptr);
  // The first round asks for all four moves before "process" runs. Each later round tests only the
  // moves still waiting and ends with "completed": A to D, then B alone.
  EXPECT_EQ(calls, (std::vector<std::string>{"A", "B", "C", "D", "process", "A", "B", "C", "D", "completed", "B",
                                             "completed"}));
  for (int i = 0; i < 4; ++i) EXPECT_NE(type->GetMoveInfo(i), nullptr);
}

namespace {
// Records the priority of every preload request.
struct PriorityFiles : banktest::CountingFileFunctions {
  // Notes the priority and passes the request on, so that notReady still decides the answer.
  bool Preload(RequestableObject *requester, RequestContext *context, int priority, FileServerHandle handle,
               uint32_t start, uint32_t size) override {
    priorities.push_back(priority);
    return CountingFileFunctions::Preload(requester, context, priority, handle, start, size);
  }
  std::vector<int> priorities;
};
} // namespace

TEST_F(MovesTypeTest, PreloadAsksForTheFile) {
  ParamEntryPtr states = Pars() >> "TestMoves" >> "States";
  // B has no file and therefore nothing to wait for.
  EXPECT_TRUE(MoveInfoBase::Preload(states >> "B"));
  PriorityFiles files;
  files.notReady = "walk";
  EXPECT_FALSE(MoveInfoBase::Preload(states >> "A"));
  // Exactly one request is made for A, with priority 1000.
  EXPECT_EQ(files.priorities, (std::vector<int>{1000}));
  // A file that is not there has nothing to wait for.
  EXPECT_TRUE(MoveInfoBase::Preload(states >> "D"));
}

TEST_F(MovesTypeTest, MissingKeysAndRepeatedActions) {
  // Lone gives nothing but its action map and has no Default class to inherit from, so every other
  // key is missing.
  Use(R"(class Bare {
    class ManActions { stop = ""; STOP = ""; walk = ""; };
    class Actions { class NoActions { turnSpeed = 1; upDegree = 1; limitFast = 1; useFastMove = 0; stop = ""; walk = ""; }; };
    class States { class Lone { Actions = "NoActions"; }; };
  };)");
  FrameLines lines;
  Ref<MovesTypeBase> type = bank.New("Bare");
  // The parser keeps the first of two members that differ in case only.
  EXPECT_EQ(type->NActions(), 2);
  ASSERT_EQ(type->NMoves(), 1);
  const MoveInfoBase *lone = type->GetMoveInfo(0);
  ASSERT_NE(lone, nullptr);
  EXPECT_EQ(lone->GetAnimation(), nullptr);
  // Missing keys read as 0, false or an empty string, and the move is still made.
  EXPECT_FLOAT_EQ(lone->GetSpeed(), 0.0f);
  EXPECT_FALSE(lone->IsTerminal());
  EXPECT_EQ(lone->GetSoundOverride().GetLength(), 0);
  for (const char *key : {"Lone.file", "Lone.speed", "Lone.terminal"})
    EXPECT_TRUE(lines.Has(std::string("No entry '") + "config.cpp/Bare/States/" + key)) << key;
  // "reversed" is optional, so its absence is not reported, unlike that of the keys above.
  EXPECT_FALSE(lines.Has("Lone.reversed"));
}

TEST(MovesNames, ActionAndPostureTables) {
  const EnumNameEntry *actions = ManActionNames();
  // Each entry must sit at the index equal to its value, because the rows below index the table by
  // value. An entry with value -1 closes the table.
  for (int i = 0; i < ManActionCount; ++i) EXPECT_EQ(actions[i].value, i);
  EXPECT_EQ(actions[ManActionCount].value, -1);
  struct Row {
    int value;
    const char *name;
  } actionRows[] = {{0, "Stop"},     {10, "ThrowGrenade"}, {11, "WalkF"},     {35, "Down"}, {40, "Crouch"},
                    {48, "Die"},     {51, "Default"},      {65, "LadderOff"}, {81, "Gear"}, {83, "GetOver"}},
    posRows[] = {{0, "Dead"}, {4, "Lying"}, {6, "Crouch"}, {10, "Stand"}, {14, "BinocStand"}};
  // Spot checks of the numbering: inserting an action in the middle would shift the later names
  // and break the built-in numbers that the men's type test uses.
  for (const Row &row : actionRows) EXPECT_STREQ(actions[row.value].name.Data(), row.name);
  const EnumNameEntry *postures = ManPosNames();
  for (int i = 0; i < ManPosCount; ++i) EXPECT_EQ(postures[i].value, i);
  EXPECT_EQ(postures[ManPosCount].value, -1);
  for (const Row &row : posRows) EXPECT_STREQ(postures[row.value].name.Data(), row.name);
}
