// Ladders: catching a ladder of a building (facing, vertical ladders,
// missing buildings and ladders), letting go, and the climbing step for
// AI men, the player and remote copies, with the moves it requests at
// either end, leaving by a move that is no ladder move, the placement on
// the ladder line and the player's look on a ladder.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lib/AI/aiUnit.hpp"
#include "lib/Buildings/building.hpp"
#include "lib/Buildings/buildingType.hpp"
#include "lib/Shape/shape.hpp"
#include "lib/Soldiers/actionContext.hpp"
#include "lib/Soldiers/man.hpp"
#include "lib/Soldiers/movesTypeMan.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/uiActions.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Entities/typeConfigFixture.hpp"
#include "tests/lib/Objects/modelCacheScope.hpp"
#include "tests/lib/Soldiers/manCollisionFixture.hpp"
#include "tests/lib/Soldiers/manTypeKeys.hpp"
#include "tests/lib/Soldiers/moveCommandsFixture.hpp"

namespace manladdertest {

// Moves on the ladder (LStop, LUp, LDown, LGest, the hub between all of
// them) and off it (OffTop, OffBottom); in LGest's map "Down" names a
// gesture.
std::string LadderMovesText() {
  // Gives the base of the ladder states a link from and to Hub at cost 1, so two states with no
  // direct link still reach each other through it. The search text must match MoveKeys exactly: if
  // find misses, it returns npos and replace throws std::out_of_range.
  std::string keys = movecmdtest::MoveKeys;
  const std::string none = "connectFrom[] = {}; connectTo[] = {};";
  keys.replace(keys.find(none), none.size(), "connectFrom[] = {\"Hub\", 1}; connectTo[] = {\"Hub\", 1};");
  // Goes into both the gesture class and the move class, so a change here affects the two
  // together.
  const std::string common = "  class Interpolations {}; transitionsInterpolated[] = {}; transitionsSimple[] = {}; "
                             "transitionsDisabled[] = {};\n";
  // The gesture states take MoveKeys unchanged, while the ladder moves take the copy with the Hub
  // links. onLadder = 1 is set on Hub and LStop, and LUp, LDown and LGest inherit it from LStop.
  // OffTop and OffBottom derive straight from Default and so do not get it, which is the
  // difference the leaving tests rest on.
  return std::string(R"(
class CfgSkeletons {
  class CollSkel { skeletonInherit = ""; isDiscrete = 0; skeletonBones[] = {"pelvis", "", "spine", "pelvis", "head", "spine"}; };
};
class CfgMimics { class Twitch { lBrow[] = {}; mBrow[] = {}; rBrow[] = {}; lMouth[] = {}; mMouth[] = {}; rMouth[] = {}; }; };
class LadderGestures {
  skeletonName = "CollSkel";
  class ManActions {};
  class Actions { class NoActions { turnSpeed = 0; upDegree = 0; limitFast = 0; useFastMove = 0; }; };
)") + common + "  class BlendAnims { upperTorso[] = {\"spine\", 1}; };\n  class Default {" + movecmdtest::MoveKeys +
         " Actions = \"NoActions\"; mask = \"upperTorso\"; };\n  class States { class Nod : Default {}; };\n};\n" +
         R"(class LadderMoves {
  gestures = "LadderGestures";
  skeletonName = "CollSkel";
  collisionVertexPattern[] = {"p_head", "p_lfoot", "p_rfoot"}; collisionGeomCompPattern[] = {1, 2, 3};
  class ManActions { Default = 0; Stop = 0; Up = 0; Down = 0; LadderOffTop = 0; LadderOffBottom = 0;
    LadderOnUp = 0; LadderOnDown = 0; };
  class Actions {
    class NoActions { turnSpeed = 0; upDegree = 0; limitFast = 0; useFastMove = 0;
      Default = ""; Stop = ""; Up = ""; Down = ""; LadderOffTop = ""; LadderOffBottom = "";
      LadderOnUp = ""; LadderOnDown = ""; };
    class LadderActs : NoActions { upDegree = 10; Default = "LStop"; Stop = "LStop"; Up = "LUp"; Down = "LDown";
      LadderOffTop = "OffTop"; LadderOffBottom = "OffBottom"; LadderOnUp = "LUp"; LadderOnDown = "LDown"; };
    class GestureActs : LadderActs { Down[] = {"Nod", "Gestures"}; };
  };
)" + common +
         "  class BlendAnims {};\n  class Default {" + keys +
         " Actions = \"LadderActs\"; };\n"
         "  class States { class Hub : Default { onLadder = 1; }; class LStop : Default { onLadder = 1; };\n"
         "    class LUp : LStop {}; class LDown : LStop {}; class LGest : LStop { Actions = \"GestureActs\"; };\n"
         "    class OffTop : Default {}; class OffBottom : Default {}; };\n};\n";
}

// Ladder 0 leans along x from (0, 0, 1) to (3, 4, 1), 5 m long; ladder 1
// is vertical from (2, 0, 1) to (2, 5, 1); ladder 2 has both ends at
// (0, 0, 1).
Ref<Shape> LadderLevel(const std::vector<Vector3P> &points, const std::vector<std::string> &names) {
  // Point i gets name i. The name list may be shorter than the point list, in which case the
  // remaining points stay unnamed, but it must not be longer, because the vertex index is taken
  // from the name's position.
  Ref<Shape> level = new Shape;
  EXPECT_TRUE(level->Resize(int(points.size())));
  for (size_t i = 0; i < points.size(); ++i) level->SetPos(int(i)) = points[i];
  for (size_t i = 0; i < names.size(); ++i) {
    NamedSelection selection{RString(names[i].c_str())};
    short index = short(i);
    // Each selection holds a single vertex, so a name stands for exactly one point.
    selection.Vertices().Set(&index, nullptr, 1);
    level->AddNamedSel(selection);
  }
  return level;
}

// The first level has only two unnamed corner points. The ladder ends exist as named points in the
// second level alone, and their names must match the pairs in the Tower config.
Ref<LODShapeWithShadow> LadderHouseModel() {
  Ref<LODShapeWithShadow> model = new LODShapeWithShadow;
  model->SetName(RString("tower"));
  model->AddShape(LadderLevel({{-2, 0, -2}, {2, 6, 2}}, {}), 1.0f);
  model->AddShape(LadderLevel({{0, 0, 1}, {3, 4, 1}, {2, 0, 1}, {2, 5, 1}}, {"lb0", "lt0", "lb1", "lt1"}), 1e15f);
  return model;
}

constexpr float Pi = 3.14159265358979f;
// Ladder 0's ends in the world: the building turned 90 degrees and at
// (10, 0, 20).
const Vector3P Bottom0{9, 0, 20};
// The quarter turn takes a model point (x, y, z) to (-z, y, x). The top (3, 4, 1) becomes (-1, 4,
// 3), and adding (10, 0, 20) gives (9, 4, 23). Both ends must be worked out again if the tower's
// frame in SetUp or the model points change.
const Vector3P Top0{9, 4, 23};

// The tolerance applies to each axis on its own, not to the distance between the points.
void LadderExpectNear(const Vector3P &a, const Vector3P &b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.X(), b.X(), tolerance);
  EXPECT_NEAR(a.Y(), b.Y(), tolerance);
  EXPECT_NEAR(a.Z(), b.Z(), tolerance);
}

// A man whose moves can be held where the test put them.
class LadderMan : public Man {
public:
  using Man::Man;
  // While held, the base class is not called, so the primary and secondary moves and their blend
  // factor stay as the test set them. The three outputs are still written, so the caller does not
  // go on with old values and no motion from the animation mixes into the result.
  bool AdvanceMoves(float &turn, float &moveX, float &moveZ, float deltaT, int importance) override {
    if (holdMoves) {
      turn = moveX = moveZ = 0;
      return false;
    }
    return Man::AdvanceMoves(turn, moveX, moveZ, deltaT, importance);
  }
  bool holdMoves = false;
};

// Swaps in its own world, clock and config for the length of one test. It offers one man type and
// one tower with three ladders, and the tests then mostly drive the ladder step directly through
// Climb.
class ManLadderTest : public typetest::TypeConfigTest {
protected:
  void SetUp() override {
    mancolltest::WriteCollisionFiles(scope.dir);
    // Saved before being replaced. GWorld points into this fixture during the test, so it would
    // dangle if TearDown did not put the old pointer back.
    previousWorld = GWorld;
    GWorld = &world;
    previousTime = Glob().time;
    // A fixed clock, so time-based checks such as the one on the idle variant start from the same
    // value in every test.
    Glob().time = 50000;
    std::string keys = mantypetest::ManTypeKeys;
    const std::string from = "moves = \"ManMoves\";";
    // Points the man type at the moves built above. As with the connection keys, the text searched
    // for must be present, or replace throws.
    keys.replace(keys.find(from), from.size(), "moves = \"LadderMoves\";");
    // The order of the ladders list gives the indices the tests use: 0 is the leaning one, 1 the
    // vertical one, and 2 names lb0 twice and so has no length.
    Use(LadderMovesText() + "class RadioChannels { class DirectSpeakingChannel { level = 1; }; };"
                            "class CfgVehicles { class Climber { AI_TYPE_KEYS; " +
        keys +
        " }; class Tower { AI_TYPE_KEYS; scope = 2; simulation = \"house\";"
        " ladders[] = {{\"lb0\", \"lt0\"}, {\"lb1\", \"lt1\"}, {\"lb0\", \"lb0\"}}; }; };");
    ParamEntryPtr cls = Pars() >> "CfgVehicles" >> "Climber";
    type = new ManType(cls);
    type->Load(cls, "");
    type->SetShape(mancolltest::ManModel({{1, 1}, {2, 1}, {3, 1}}, mancolltest::PatternPoints()));
    // A fatal failure in SetUp makes gtest skip the test body but still run TearDown, so the
    // globals are restored even then.
    ASSERT_TRUE(type->GetMovesType());
    ASSERT_TRUE(type->GetGesturesType());

    Ref<EntityType> entityType = VehicleTypes().New("Tower");
    // The cast yields null if the bank made some other kind of type for Tower, and the check below
    // then stops the test before the pointer is used.
    towerType = dynamic_cast<BuildingType *>(entityType.GetRef());
    ASSERT_TRUE(towerType);
    Ref<LODShapeWithShadow> model = LadderHouseModel();
    towerType->SetShape(model);
    // The type is told of every level by hand. The count that follows makes sure that the zero
    // length ladder is in the list too, since the tests address it by index.
    for (int level = 0; level < model->NLevels(); ++level) towerType->ShapeLoaded(model, level);
    ASSERT_EQ(towerType->GetLadders().Size(), 3);
    tower = new Building(model, towerType, CreateObjectId{});
    // Bottom0, Top0 and the expected facings are all derived from this turn and position.
    Matrix4P frame = MIdentity;
    frame.SetRotationY(Pi / 2);
    frame.SetPosition(Vector3P(10, 0, 20));
    tower->SetTransform(frame);
    GInput().ClearKeys();
  }
  // The player is unset and the references are dropped before the banks and the config are
  // cleared. GWorld goes back last, so the steps before it still run with the fixture's world in
  // place.
  void TearDown() override {
    GInput().ClearKeys();
    world.SetPlayerOn(nullptr);
    world.SetPlayerManual(false);
    tower = nullptr;
    towerType = nullptr;
    type = nullptr;
    MovesTypeManBank().Clear();
    MovesTypeGestureManBank().Clear();
    ClearTypesAndConfig();
    Glob().time = previousTime;
    GWorld = previousWorld;
  }
  // Gives the index that the move queue and the primary move store, so results can be compared by
  // config name.
  int Move(const char *name) const { return type->GetMovesType()->FindMove(name); }
  // A man in the move, standing at the place and facing +z.
  Ref<LadderMan> NewMan(const char *move = "LStop", const Vector3P &at = Vector3P(9, 0, 19)) {
    Ref<LadderMan> man = new LadderMan(type, true);
    // Puts the man straight into the move with no action context. Target therefore reports this
    // move until a request adds to the queue.
    man->_moves.SwitchMove(*man->GetMovesType(), Move(move), nullptr);
    Matrix4P frame = MIdentity;
    frame.SetPosition(at);
    man->SetTransform(frame);
    // The look test later sets 0.35, half of this value, and expects the aim axes to turn at half
    // the rate.
    man->_zoom.Init(0.7f);
    return man;
  }
  // The man under the player's manual control.
  void MakePlayer(Man &man) {
    // Both settings matter: the look test clears the manual flag alone and expects the man to be
    // handled as an AI man from then on.
    world.SetPlayerOn(&man);
    world.SetPlayerManual(true);
  }
  // The move the man was last sent to.
  static int Target(const Man &man) {
    // The last queue entry is the latest request. With an empty queue the answer is the move he is
    // in, so a request that was refused and one never made look the same here.
    const MotionPath &queue = man._moves._queue;
    return queue.Size() > 0 ? queue[queue.Size() - 1].move : man._moves._primary._move.move;
  }
  // Runs the ladder step alone, without the rest of the simulation. With the default 0.1 s, 1 m/s
  // on the 5 m ladder changes the position by 0.1 / 5 = 0.02.
  static void Climb(Man &man, float deltaT = 0.1f) { man.SimulateLadder(deltaT, SimulationImportance(0)); }

  // Members are destroyed in reverse order, so this scope and the model cache below outlive the
  // types, the tower and the world.
  banktest::DummyEngineScope scope;
  modelcache::ModelCacheScope cache;
  Ref<ManType> type;
  Ref<BuildingType> towerType;
  Ref<Building> tower;
  World world;
  World *previousWorld = nullptr;
  int32_t previousTime = 0;
};

} // namespace manladdertest

using namespace manladdertest;

// Covers three outcomes. A good index is caught and the man is turned. A bad index returns false
// and leaves every field alone. A null building also returns false, yet the index, position and
// direction are still stored, so false does not mean that nothing changed.
TEST_F(ManLadderTest, CatchingFacesTheLadderOrCatchesNothing) {
  const struct {
    const char *name;
    bool building;
    int ladder;
    bool top;
    bool caught;
    // The place along the ladder, 0 at the bottom and 1 at the top. The direction below is 1 for
    // going up from the bottom and -1 for going down from the top.
    float position;
    int direction;
    Vector3P facing;  // in the world
    bool vertical;
  } cases[] = {
      // Ladder 0 faces from its top to its bottom, -x in the model: -z in
      // the world, the building being turned 90 degrees.
      {"bottom", true, 0, false, true, 0, 1, {0, 0, -1}, false},
      {"top", true, 0, true, true, 1, -1, {0, 0, -1}, false},
      // The vertical ladder takes the side (1, 0, 0): it faces -z in the
      // model, +x in the world.
      {"vertical", true, 1, false, true, 0, 1, {1, 0, 0}, true},
      {"no building", false, 0, true, false, 1, -1, {0, 0, 1}, false},
      {"no such ladder", true, 7, false, false, 0.5f, 0, {0, 0, 1}, false},
      {"negative ladder", true, -1, false, false, 0.5f, 0, {0, 0, 1}, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<LadderMan> man = NewMan();
    // Neither end, so a catch that sets 0 or 1 can be told from one that leaves the value alone.
    man->_ladderPosition = 0.5f;
    Matrix4P tilted = man->GetTransform();
    Matrix3P roll;
    // A roll about z tips the up vector but leaves the facing at +z. The check for an upright man
    // after a catch would prove nothing if he started upright.
    roll.SetRotationZ(0.3f);
    tilted.SetOrientation(roll);
    man->SetTransform(tilted);
    const Matrix4P before = man->GetTransform();
    banktest::FrameLines lines;
    EXPECT_EQ(man->CatchLadder(c.building ? tower.GetRef() : nullptr, c.ladder, c.top), c.caught);
    EXPECT_EQ(lines.Has("Ladder in tower is vertical"), c.vertical);
    // Catching only turns the man. He is moved onto the ladder line by the climbing step, not
    // here.
    LadderExpectNear(man->GetTransform().Position(), before.Position());
    if (c.building && c.caught) {
      LadderExpectNear(man->GetTransform().Direction(), c.facing);
      LadderExpectNear(man->GetTransform().DirectionUp(), Vector3P(0, 1, 0));
    } else {
      // The orientation stays as it was.
      LadderExpectNear(man->GetTransform().Direction(), before.Direction());
      LadderExpectNear(man->GetTransform().DirectionUp(), before.DirectionUp());
    }
    // For a bad index the fields keep what the man had before: no building, index -1, direction 0
    // and the 0.5 set above.
    if (c.building && !c.caught) {
      EXPECT_EQ(man->_ladderBuilding.GetLink(), nullptr);
      EXPECT_EQ(man->_ladderIndex, -1);
      EXPECT_FLOAT_EQ(man->_ladderPosition, 0.5f);
      EXPECT_EQ(man->_ladderMove, 0);
      EXPECT_FALSE(man->IsOnLadder());
      continue;
    }
    EXPECT_EQ(man->_ladderBuilding.GetLink(), c.building ? tower.GetRef() : nullptr);
    EXPECT_EQ(man->_ladderIndex, c.ladder);
    EXPECT_FLOAT_EQ(man->_ladderPosition, c.position);
    EXPECT_EQ(man->_ladderMove, c.direction);
    // With no building he does not count as on a ladder, even though the index stored above is 0.
    EXPECT_EQ(man->IsOnLadder(), c.building);
  }
}

TEST_F(ManLadderTest, DroppingKeepsThePlace) {
  Ref<LadderMan> man = NewMan();
  ASSERT_TRUE(man->CatchLadder(tower, 0, false));
  man->_ladderPosition = 0.4f;
  // The arguments name neither the building nor the index he holds, and the ladder is let go all
  // the same.
  EXPECT_TRUE(man->DropLadder(nullptr, 5));
  EXPECT_EQ(man->_ladderBuilding.GetLink(), nullptr);
  EXPECT_EQ(man->_ladderIndex, -1);
  // Only the building and the index are reset, so the position cannot be used to tell whether he
  // is on a ladder.
  EXPECT_FLOAT_EQ(man->_ladderPosition, 0.4f);
  EXPECT_FALSE(man->IsOnLadder());
}

TEST_F(ManLadderTest, AIManClimbsDownAndAsksToLeaveAtTheBottom) {
  Ref<LadderMan> man = NewMan();
  ASSERT_TRUE(man->CatchLadder(tower, 0, true));
  // Caught at the top, he starts at 1 with direction -1. Five steps of 0.02 bring him to 0.9.
  for (int i = 0; i < 5; ++i) Climb(*man);
  EXPECT_NEAR(man->_ladderPosition, 0.9f, 1e-6f);
  EXPECT_EQ(Target(*man), Move("LDown"));
  // 1 m/s on the 5 m ladder: 45 more steps of 0.1 s reach the bottom,
  // give or take one for the sums.
  int steps = 5;
  // The cap of 60 steps ends the loop if he stops making progress, and the step count check then
  // fails instead of the test hanging.
  while (man->_ladderPosition > 0 && steps < 60) {
    EXPECT_EQ(Target(*man), Move("LDown")) << steps;
    Climb(*man);
    ++steps;
  }
  EXPECT_NEAR(steps, 50, 1);
  // Compared exactly, because the last step must be cut off at the end of the ladder and not run
  // slightly below 0.
  EXPECT_EQ(man->_ladderPosition, 0.0f);
  EXPECT_EQ(Target(*man), Move("OffBottom"));
  // Reaching the end does not let go of the ladder.
  EXPECT_EQ(man->_ladderIndex, 0);
  LadderExpectNear(man->GetTransform().Position(), Bottom0);
}

TEST_F(ManLadderTest, PlayerInputChoosesTheMoveAndTheSpeed) {
  const struct {
    const char *name;
    std::vector<std::pair<int32_t, float>> inputs;
    float start;
    // Equals the limited input times 0.02. Turbo with 0.3 forward counts twice, 0.3 + 0.3 = 0.6,
    // giving 0.012. Near an end the change is cut: from 0.99 a full step would reach 1.01, so only
    // 0.01 is left.
    float change;  // per 0.1 s on the 5 m ladder
    const char *move;
  } cases[] = {
      {"forward and up are limited to 1", {{UAMoveForward, 1}, {UAMoveUp, 1}}, 0, 0.02f, "LUp"},
      {"0.1 stops but moves", {{UAMoveForward, 0.1f}}, 0.5f, 0.002f, "LStop"},
      {"-0.1 stops but moves", {{UAMoveDown, 0.1f}}, 0.5f, -0.002f, "LStop"},
      {"0.2 climbs", {{UAMoveUp, 0.2f}}, 0.5f, 0.004f, "LUp"},
      {"back climbs down", {{UAMoveBack, 0.5f}}, 0.5f, -0.01f, "LDown"},
      {"turbo adds forward to the fast value", {{UAMoveForward, 0.3f}, {UATurbo, 1}}, 0.5f, 0.012f, "LUp"},
      {"fast forward alone", {{UAMoveFastForward, 0.4f}}, 0.5f, 0.008f, "LUp"},
      {"no input", {}, 0.5f, 0, "LStop"},
      {"reaching the top", {{UAMoveUp, 1}}, 0.99f, 0.01f, "OffTop"},
      {"pushing at the top", {{UAMoveUp, 1}}, 1, 0, "OffTop"},
      {"reaching the bottom", {{UAMoveDown, 1}}, 0.01f, -0.01f, "OffBottom"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Fed values stay in the global input until cleared and would otherwise leak into the next
    // case.
    GInput().ClearKeys();
    Ref<LadderMan> man = NewMan();
    MakePlayer(*man);
    ASSERT_TRUE(man->CatchLadder(tower, 0, false));
    // The player's input, not the catching direction, drives him.
    man->_ladderMove = -1;
    // Set after the catch, because catching at the bottom puts the position back to 0.
    man->_ladderPosition = c.start;
    for (const auto &[action, value] : c.inputs) GInput().FeedActionValue(action, value);
    Climb(*man);
    EXPECT_NEAR(man->_ladderPosition, c.start + c.change, 1e-6f);
    EXPECT_EQ(Target(*man), Move(c.move));
  }
}

TEST_F(ManLadderTest, EachStepRequestsTheMoveOfTheCurrentInput) {
  // The ladder moves share one posture: a later request without a context,
  // before any idle variant is due, still reaches the moves.
  Ref<LadderMan> man = NewMan();
  MakePlayer(*man);
  ASSERT_TRUE(man->CatchLadder(tower, 0, false));
  man->_ladderPosition = 0.5f;
  // One man goes through the whole sequence, and each input asks for a different move than the one
  // before, so a step that held on to its previous request would fail.
  const struct {
    std::vector<std::pair<int32_t, float>> inputs;
    const char *move;
  } steps[] = {{{{UAMoveUp, 1}}, "LUp"}, {{}, "LStop"}, {{{UAMoveDown, 1}}, "LDown"}, {{{UAMoveUp, 0.5f}}, "LUp"}};
  for (const auto &step : steps) {
    SCOPED_TRACE(step.move);
    GInput().ClearKeys();
    for (const auto &[action, value] : step.inputs) GInput().FeedActionValue(action, value);
    Climb(*man);
    EXPECT_EQ(Target(*man), Move(step.move));
  }
  // Confirms the condition the sequence rests on: the idle variant's time still lies ahead after
  // the last step.
  EXPECT_GT(man->_variantTime, Glob().time);
}

TEST_F(ManLadderTest, RemoteManKeepsTheReceivedPlaceAndStandsOnTheLine) {
  // Starts far from the tower, so standing on the ladder line afterwards can only come from the
  // placement.
  Ref<LadderMan> man = NewMan("LStop", Vector3P(50, 0, 50));
  ASSERT_TRUE(man->CatchLadder(tower, 0, false));
  // He was caught as a local man with direction 1. An AI man climbing locally would reach 0.46 in
  // three steps, while the remote copy must stay at 0.4.
  man->SetLocal(false);
  man->_ladderPosition = 0.4f;
  for (int i = 0; i < 3; ++i) {
    Climb(*man);
    EXPECT_FLOAT_EQ(man->_ladderPosition, 0.4f);
    // At 0.4 this is (9, 0, 20) + 0.4 x (0, 4, 3) = (9, 1.6, 21.2).
    LadderExpectNear(man->GetTransform().Position(), Bottom0 + (Top0 - Bottom0) * 0.4f);
  }
  EXPECT_EQ(Target(*man), Move("LStop"));
  // A received place moves him along the line.
  man->_ladderPosition = 0.75f;
  Climb(*man);
  LadderExpectNear(man->GetTransform().Position(), Bottom0 + (Top0 - Bottom0) * 0.75f);
}

TEST_F(ManLadderTest, PlacementKeepsTheOrientationAndRebuildsTheAimAndEye) {
  Ref<LadderMan> man = NewMan("LStop", Vector3P(50, 0, 50));
  ASSERT_TRUE(man->CatchLadder(tower, 0, false));
  // Brings the cached aim and camera positions in line with the transform after the catch turned
  // him. Offsets taken from older values would not match those after the step.
  man->UpdateAimingPositions();
  const Matrix4P caught = man->GetTransform();
  // The offsets can be compared across the step because the orientation must not change in it.
  // Only the position shifts, so the same offset has to hold at the new place.
  const Vector3P aimOffset = man->_aimingPositionWorld - caught.Position();
  const Vector3P eyeOffset = man->_cameraPositionWorld - caught.Position();
  const int aimUpdates = man->_aimTransformUpdates;
  man->_ladderPosition = 0.5f;
  // Direction 0 keeps the AI man from climbing during the step, so he ends exactly at 0.5, which
  // is (9, 2, 21.5).
  man->_ladderMove = 0;
  Climb(*man);
  const Matrix4P placed = man->GetTransform();
  LadderExpectNear(placed.Position(), Bottom0 + (Top0 - Bottom0) * 0.5f);
  LadderExpectNear(placed.Direction(), caught.Direction());
  LadderExpectNear(placed.DirectionUp(), caught.DirectionUp());
  LadderExpectNear(man->_aimingPositionWorld, placed.Position() + aimOffset, 1e-4f);
  LadderExpectNear(man->_cameraPositionWorld, placed.Position() + eyeOffset, 1e-4f);
  // The counter must rise as well, which shows that the aim transform was worked out again and not
  // merely shifted.
  EXPECT_GT(man->_aimTransformUpdates, aimUpdates);
}

TEST_F(ManLadderTest, AMoveOffTheLadderDropsItAndAsksForTheTopExit) {
  // The dominant move is the primary one, or the secondary one while the
  // primary factor is below 0.5.
  const struct {
    const char *name;
    const char *primary;
    const char *secondary;
    // The weight of the primary move. At 0.3 the secondary move decides; at exactly 0.5 the
    // primary one still does.
    float factor;
    bool leaves;
  } cases[] = {
      {"primary off the ladder", "OffBottom", "LStop", 1, true},
      {"primary off, mostly blended", "OffBottom", "LStop", 0.6f, true},
      {"secondary off, dominant", "LStop", "OffBottom", 0.3f, true},
      {"secondary off, not dominant", "LStop", "OffBottom", 0.5f, false},
      {"both on the ladder", "LStop", "LUp", 0.3f, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<LadderMan> man = NewMan(c.primary, Vector3P(50, 0, 50));
    // Without this the step would advance the blend, and the factor set below would no longer be
    // the one that is judged.
    man->holdMoves = true;
    ASSERT_TRUE(man->CatchLadder(tower, 0, false));
    // Copies the whole primary entry, so the secondary one is fully filled in and differs only in
    // its move index.
    man->_moves._secondary = man->_moves._primary;
    man->_moves._secondary._move.move = Move(c.secondary);
    man->_moves._primaryFactor = c.factor;
    man->_ladderPosition = 0.5f;
    Climb(*man);
    if (c.leaves) {
      EXPECT_EQ(man->_ladderBuilding.GetLink(), nullptr);
      EXPECT_EQ(man->_ladderIndex, -1);
      // The top exit is requested although he is halfway up and the move he left by is OffBottom:
      // this path does not choose the exit by position.
      EXPECT_EQ(Target(*man), Move("OffTop"));
      // Not placed on the ladder.
      LadderExpectNear(man->GetTransform().Position(), Vector3P(50, 0, 50));
    } else {
      EXPECT_EQ(man->_ladderIndex, 0);
      // Uses the position read back from the man, since he may have climbed on from 0.5 in the
      // same step.
      LadderExpectNear(man->GetTransform().Position(), Bottom0 + (Top0 - Bottom0) * man->_ladderPosition);
    }
  }
}

TEST_F(ManLadderTest, GestureEntryIsReportedAndRequestsNothing) {
  // LGest maps Down to a gesture instead of a move. Caught at the top, the AI man climbs down and
  // asks for Down, which leads to that entry.
  Ref<LadderMan> man = NewMan("LGest", Vector3P(50, 0, 50));
  ASSERT_TRUE(man->CatchLadder(tower, 0, true));
  banktest::FrameLines lines;
  Climb(*man);
  EXPECT_TRUE(lines.Has("lib/motion(107) : Secondary layer not supported here"));
  EXPECT_EQ(Target(*man), Move("LGest"));
  // Needed beside the check on Target: LGest is also his current move, so Target alone could not
  // tell an empty queue from a queued LGest.
  EXPECT_EQ(man->_moves._queue.Size(), 0);
  // He still climbs and stands on the ladder.
  EXPECT_NEAR(man->_ladderPosition, 0.98f, 1e-6f);
  LadderExpectNear(man->GetTransform().Position(), Bottom0 + (Top0 - Bottom0) * 0.98f);
}

TEST_F(ManLadderTest, BadLaddersNeitherMoveNorReadOutsideTheList) {
  {
    SCOPED_TRACE("zero length");
    Ref<LadderMan> man = NewMan();
    banktest::FrameLines quiet;
    ASSERT_TRUE(man->CatchLadder(tower, 2, false));
    // A ladder with no length gives no share of itself to advance by, so the position must stay as
    // it is, as a finite number.
    man->_ladderPosition = 0.5f;
    Climb(*man);
    EXPECT_FLOAT_EQ(man->_ladderPosition, 0.5f);
    EXPECT_EQ(man->_ladderIndex, 2);
    // Both ends are the same point, so the position along the ladder makes no difference to where
    // he stands.
    LadderExpectNear(man->GetTransform().Position(), Bottom0);
  }
  {
    SCOPED_TRACE("index from outside");
    Ref<LadderMan> man = NewMan("LStop", Vector3P(50, 0, 50));
    // The fields are written directly because CatchLadder refuses index 7. The step has to check
    // the index itself before it reads the ladder list.
    man->_ladderBuilding = SoftLink<Object>(tower.GetRef());
    man->_ladderIndex = 7;
    man->_ladderPosition = 0.5f;
    Climb(*man);
    EXPECT_EQ(man->_ladderBuilding.GetLink(), nullptr);
    EXPECT_EQ(man->_ladderIndex, -1);
    EXPECT_FLOAT_EQ(man->_ladderPosition, 0.5f);
    LadderExpectNear(man->GetTransform().Position(), Vector3P(50, 0, 50));
  }
  {
    SCOPED_TRACE("an object that is no building");
    Ref<LadderMan> man = NewMan("LStop", Vector3P(50, 0, 50));
    Ref<Object> plain = new Object(nullptr, CreateObjectId{});
    // The link is valid but leads to a plain Object, which has no ladder list, so the step must
    // check the kind of object as well as the index.
    man->_ladderBuilding = SoftLink<Object>(plain.GetRef());
    man->_ladderIndex = 0;
    Climb(*man);
    EXPECT_EQ(man->_ladderIndex, -1);
    LadderExpectNear(man->GetTransform().Position(), Vector3P(50, 0, 50));
  }
}

TEST_F(ManLadderTest, PlayerLooksAndTurnsOnTheLadderAnAIManDoesNot) {
  Ref<LadderMan> man = NewMan();
  {
    // The vertical ladder: he faces +x, a heading of -pi/2 far from the
    // wrap at pi.
    banktest::FrameLines quiet;
    ASSERT_TRUE(man->CatchLadder(tower, 1, false));
  }
  MakePlayer(*man);
  // Half of the value NewMan sets, which makes the factor k below 0.5.
  man->_zoom.Init(0.35f);
  GInput().FeedActionValue(UALookLeftCont, 0.5f);
  GInput().FeedActionValue(UALookUp, 1);
  GInput().FeedActionValue(UAAimHeadLeft, 0.5f);
  GInput().FeedActionValue(UAAimHeadUp, 0.2f);
  // The minus sign makes a turn to the left increase the heading. Facing +x gives -atan2(1, 0) =
  // -pi/2.
  const float headingBefore = -std::atan2(man->GetTransform().Direction().X(), man->GetTransform().Direction().Z());
  const float elevationBefore = man->_headXRotWanted;
  // Held moves return a turn of 0, so the change in heading comes from the aim axis alone.
  man->holdMoves = true;
  Climb(*man);
  EXPECT_FLOAT_EQ(man->_headYRotWantedCont, 1.5707964f);
  EXPECT_FLOAT_EQ(man->_headXRotWantedCont, 0);
  // The look key over 0.1 s, then the aim axis: 0.2 x 3 x (0.35 / 0.7) x 0.1.
  const float k = 0.35f / 0.7f;
  // 0.1 from the look key plus 0.2 x 3 x 0.5 x 0.1 = 0.03 from the axis, 0.13 in total.
  EXPECT_NEAR(man->_headXRotWanted - elevationBefore, 0.1f + 0.2f * 3 * k * 0.1f, 1e-6f);
  // The continuous look and the aim axis do not feed this value; a held look key does, as checked
  // further down.
  EXPECT_FLOAT_EQ(man->_headYRotInput, 0);
  // Left turns the heading up: 0.5 x 3 x 0.5 x 0.1.
  const float headingAfter = -std::atan2(man->GetTransform().Direction().X(), man->GetTransform().Direction().Z());
  // Expected change: 0.5 x 3 x 0.5 x 0.1 = 0.075.
  EXPECT_NEAR(headingAfter - headingBefore, 0.5f * 3 * k * 0.1f, 1e-5f);
  LadderExpectNear(man->GetTransform().DirectionUp(), Vector3P(0, 1, 0));

  // A held sideways look key gives the heading input; LookCenter clears it.
  GInput().ClearKeys();
  GInput().FeedActionValue(UALookLeft, 1);
  Climb(*man);
  EXPECT_FLOAT_EQ(man->_headYRotInput, Pi / 2);
  // The sideways key is still held, as the input was not cleared, so this shows that centring wins
  // over it.
  GInput().FeedActionPress(UALookCenter);
  Climb(*man);
  EXPECT_FLOAT_EQ(man->_headYRotInput, 0);

  // An AI man's look inputs are zeroed and the keys do not reach him.
  world.SetPlayerManual(false);
  GInput().ClearKeys();
  GInput().FeedActionValue(UALookLeftCont, 0.5f);
  GInput().FeedActionValue(UAAimHeadLeft, 1);
  // All four start away from 0, so finding 0 afterwards proves that the step wrote them.
  man->_headYRotInput = man->_lookXRotSaved = man->_headXRotWantedCont = man->_headYRotWantedCont = 0.3f;
  const Vector3P direction = man->GetTransform().Direction();
  Climb(*man);
  EXPECT_EQ(man->_headYRotInput, 0);
  EXPECT_EQ(man->_lookXRotSaved, 0);
  EXPECT_EQ(man->_headXRotWantedCont, 0);
  EXPECT_EQ(man->_headYRotWantedCont, 0);
  // The aim axis was fed a full value, which would have turned a player.
  LadderExpectNear(man->GetTransform().Direction(), direction);
}

TEST_F(ManLadderTest, DeadManDropsTheLadderAndNeverClimbs) {
  Ref<LadderMan> man = NewMan("LStop", Vector3P(50, 0, 50));
  ASSERT_TRUE(man->CatchLadder(tower, 0, false));
  man->_ladderPosition = 0.5f;
  man->SetDead(true);
  // Runs the full Simulate instead of Climb, so this checks which path a dead man takes through
  // the simulation and not the ladder step by itself.
  man->Simulate(0.1f, SimulationImportance(0));
  EXPECT_EQ(man->_ladderBuilding.GetLink(), nullptr);
  EXPECT_EQ(man->_ladderIndex, -1);
  EXPECT_FLOAT_EQ(man->_ladderPosition, 0.5f);
  // He is neither placed on the ladder line nor carried along it; the ladder point at 0.5 would be
  // (9, 2, 21.5).
  LadderExpectNear(man->GetTransform().Position(), Vector3P(50, 0, 50), 1e-3f);
}

namespace manladdertest {

// A tower whose doors stay shut when asked.
class ShutTower : public Building {
public:
  using Building::Building;
  // Only the answer about the door changes. Requests to open it still go to Building and are
  // counted there.
  bool IsDoorOpen(const RString &) const override { return false; }
};

// A ladder action ends the step and is used up even if its ladder or building does not exist, so a
// bad route entry is not tried again and again. A door action lets the step go on and stays
// pending while its building exists; with the building gone it is dropped.
TEST_F(ManLadderTest, APendingPathActionStartsTheClimbOrOpensTheDoor) {
  Ref<Building> shut = new ShutTower(tower->GetShape(), towerType, CreateObjectId{});
  const struct Case {
    const char *name;
    Ref<PathAction> action;
    Building *building;
    bool ends;
    UIActionType climb;
    const char *move;
    // Counts actions taken off the unit, including those that led to nothing. A count of 1
    // therefore goes with an empty pending action.
    int started;
    int doorOpenings;
    // The forward speed after the step. It starts at 2, and a shut door brings it to 0 so that he
    // waits in front of it.
    float wz;
  } cases[] = {
      {"bottom", new PathActionLadderBottom(1), tower, true, ATLadderUp, "LUp", 1, 0, 2},
      {"top", new PathActionLadderTop(0), tower, true, ATLadderDown, "LDown", 1, 0, 2},
      // From a saved route: a ladder the building lacks, a building gone.
      {"no such ladder", new PathActionLadderBottom(7), tower, true, ATNone, nullptr, 1, 0, 2},
      {"negative ladder", new PathActionLadderTop(-1), tower, true, ATNone, nullptr, 1, 0, 2},
      {"building gone", new PathActionLadderBottom(1), nullptr, true, ATNone, nullptr, 1, 0, 2},
      {"open door", new PathUserActionBegin("door1"), tower, false, ATNone, nullptr, 0, 1, 2},
      {"shut door", new PathUserActionEnd("door1"), shut, false, ATNone, nullptr, 0, 1, 0},
      {"door of a building gone", new PathUserActionBegin("door1"), nullptr, false, ATNone, nullptr, 1, 0, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Ref<LadderMan> man = NewMan("OffBottom");
    Ref<AIUnit> unit = new AIUnit(man);
    man->SetBrain(unit);
    unit->SetPendingPathAction(c.action, c.building);
    // The tower is shared by several cases and its count keeps growing, so only the difference is
    // compared.
    const int openingsBefore = c.building ? c.building->GetDoorOpenings() : 0;
    const int before = man->_moves._primary._move.move;
    // Non-zero speeds, so stopping the man at a shut door can be seen.
    float wz = 2, t = 0.5f, wx = 1;
    EXPECT_EQ(man->PathActionStep(*unit, wz, t, wx, SimulationImportance(0)), c.ends);
    EXPECT_EQ(unit->GetPathActionsStarted(), c.started);
    EXPECT_EQ(unit->GetPendingPathAction() == nullptr, c.started == 1);
    if (c.building) { EXPECT_EQ(c.building->GetDoorOpenings() - openingsBefore, c.doorOpenings); }
    EXPECT_EQ(wz, c.wz);
    EXPECT_EQ(wx, c.wz == 0 ? 0.0f : 1.0f);
    // The context goes with the move the man was sent to.
    const MotionPath &queue = man->_moves._queue;
    // Picks the entry by the same rule as Target, so that context and move come from the same
    // request.
    const ActionContextBase *sent =
        queue.Size() > 0 ? queue[queue.Size() - 1].context.GetRef() : man->_moves._primary._move.context.GetRef();
    const auto *context = dynamic_cast<const ActionContextUIAction *>(sent);
    if (c.move) {
      EXPECT_EQ(Target(*man), Move(c.move));
      // Fatal on null, because the next line reads through the pointer.
      ASSERT_NE(context, nullptr);
      EXPECT_EQ(context->GetActionType(), c.climb);
    } else {
      EXPECT_EQ(context, nullptr) << "nothing started";
      EXPECT_EQ(Target(*man), before);
    }
    // The unit was made for this man and the man holds it as his brain, so the two are parted
    // before the next case makes a new pair.
    man->SetBrain(nullptr);
  }
}

TEST_F(ManLadderTest, AManBusyWithAnActionStartsNoClimbAndTheActionStaysPending) {
  Ref<LadderMan> man = NewMan("OffBottom");
  Ref<AIUnit> unit = new AIUnit(man);
  man->SetBrain(unit);
  unit->SetPendingPathAction(new PathActionLadderBottom(1), tower);
  // An activity is under way once a queued move carries its context. The check below makes sure
  // that this set-up really makes him busy, or the test would prove nothing.
  Ref<ActionContextBase> busy = man->StartUIActionActivity(UIAction{});
  man->_queuedMoves.Add(MotionPathItem(Move("LStop"), busy));
  ASSERT_TRUE(man->IsPerformingAction());
  float wz = 2, t = 0, wx = 0;
  // The step still ends with true, as it does when a climb starts. The count of 0 and the action
  // still pending are what tell the two apart.
  EXPECT_TRUE(man->PathActionStep(*unit, wz, t, wx, SimulationImportance(0)));
  EXPECT_EQ(unit->GetPathActionsStarted(), 0);
  EXPECT_NE(unit->GetPendingPathAction(), nullptr);
  man->SetBrain(nullptr);
}

} // namespace manladdertest
