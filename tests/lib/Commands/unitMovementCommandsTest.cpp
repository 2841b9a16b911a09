// The unit movement, speed, target and cover commands as script text on a
// flat world at height 10: a west soldier S (precision 1.5, maxSpeed 2)
// leading group G and facing north at (100, 10, 200), a car V (maxSpeed
// 100, no gunner) driven by D, an east soldier E that S's group knows, and
// a house H that is no AI entity.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiTarget.hpp"
#include "lib/AI/aiTargetList.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Commands/gameScriptCommands.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/unitMovementCommands.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportRadio.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "lib/World/worldLineScript.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Commands/scriptGroupFixture.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"

namespace unitmovementtest {

using gamevaluetest::ArgumentMessages;

// An AI type with the precision and top speed given.
class MovementType : public EntityAIType {
public:
  // The base gets an empty config entry, so the fields the tests rely on are filled in by hand.
  // maxSpeed is in km/h: the car's 100 comes back from getSpeed "fast" as 100 / 3.6 = 27.78 m/s.
  MovementType(float precision, float maxSpeed) : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
    _precision = precision;
    _maxSpeed = maxSpeed;
  }
  bool IsAbstract() const override { return false; }
};

// A car that records the simple commands it is asked to send.
class RecordingCar : public Transport {
public:
  using Transport::Transport;
  // Nothing is passed on to Transport. Each request is appended in call order, so a test can tell
  // a command that was dropped from one that went to the wrong person.
  void SendSimpleCommand(Person *person, SimpleCommand command) override { sent.push_back({person, command}); }
  struct Sent {
    Person *person;
    int command;
  };
  std::vector<Sent> sent;
};

// Keeps the script order of a position, x, z, then height, which is not the x, y, z order of
// Vector3P. The value must be an array of numbers.
std::vector<float> Numbers(const GameValue &value) {
  std::vector<float> numbers;
  for (const GameValue &item : value.GetArray()) numbers.push_back(item.GetScalar());
  return numbers;
}

class UnitMovementCommandsTest : public commandtest::ScriptWorldTest<World, gamevaluetest::ScriptNetwork> {
protected:
  // The order matters: the world comes first, then the side centers, because NewGroup adds its
  // group to the center of its side. The script variables are set last, once the objects they name
  // exist.
  void SetUp() override {
    InstallWorld(FlatLand(8, 128, 4.0f));
    for (int side : {TWest, TEast}) world.CreateCenter(side);
    G = NewGroup(TWest);
    S = NewSoldier(soldierType, G, TWest, Vector3P(100, 10, 200));
    G->SetLeader(BrainOf(S));
    Ref<AIGroup> east = NewGroup(TEast);
    E = NewSoldier(soldierType, east, TEast, Vector3P(130, 10, 240));
    // D has a brain but no group, so commands that reach the driver of V are tested on a brain
    // outside any group.
    D = NewSoldier(soldierType, nullptr, TWest, Vector3P(50, 10, 50));
    V = new RecordingCar(nullptr, carType, CreateObjectId{});
    V->Move(Vector3P(50, 10, 50));
    V->SetDriver(D);
    // The crew brains are given separately from the driver. The gunner's place stays empty, which
    // the fire command test depends on.
    V->SetCrewBrains(nullptr, BrainOf(D), nullptr);
    H = new Object(nullptr, CreateObjectId{});
    StartScripts();
    Set("S", S);
    Set("E", E);
    Set("D", D);
    Set("V", V);
    Set("H", H);
  }
  // The brains are detached while persons still holds the soldiers, since person and unit refer to
  // each other. The script state goes before the objects its variables name, and the world is
  // cleared before the base class takes the rest down.
  void TearDown() override {
    world.SetRealPlayer(nullptr);
    state.reset();
    for (const Ref<Person> &person : persons) person->SetBrain(nullptr);
    V = nullptr;
    persons.clear();
    units.clear();
    groups.clear();
    world.Clear();
    ScriptWorldTest::TearDown();
  }
  // The pointer returned owns nothing; the groups list holds the reference until TearDown.
  AIGroup *NewGroup(int side) {
    Ref<AIGroup> group = new AIGroup(true);
    EXPECT_TRUE(world.GetCenter(side)->AddGroup(group));
    groups.push_back(group);
    return group;
  }
  // A null group gives a soldier whose unit belongs to no group, as for D. The side is set on both
  // the person and its unit, and the lists keep both alive, so the raw pointer stays valid until
  // TearDown.
  Person *NewSoldier(EntityAIType *type, AIGroup *group, int side, const Vector3P &position) {
    Ref<Person> person = new Person(nullptr, type, CreateObjectId{});
    person->SetSide(side);
    person->Move(position);
    Ref<AIUnit> unit = new AIUnit(person);
    person->SetBrain(unit);
    unit->SetSide(side);
    if (group) group->AddUnit(unit);
    persons.push_back(person);
    units.push_back(unit);
    return person;
  }
  static AIBrain *BrainOf(Person *person) { return person->GetBrain(); }

  banktest::FrameLines lines;
  Ref<MovementType> soldierType = new MovementType(1.5f, 2.0f);
  Ref<MovementType> carType = new MovementType(0.0f, 100.0f);
  std::vector<Ref<AIGroup>> groups;
  std::vector<Ref<Person>> persons;
  std::vector<Ref<AIUnit>> units;
  AIGroup *G = nullptr;
  Person *S = nullptr, *E = nullptr, *D = nullptr;
  Ref<RecordingCar> V;
  Ref<Object> H;
};

// H stands for the operand that is no AI entity. Each query has a neutral answer for it and
// reports no error: false, 0, a completed move, speed -1 or a null object.
TEST_F(UnitMovementCommandsTest, Queries) {
  EXPECT_FALSE(Run("isPlayer S").GetBool());
  world.SetRealPlayer(S);
  EXPECT_TRUE(Run("isPlayer S").GetBool());
  EXPECT_FALSE(Run("isPlayer H").GetBool());

  EXPECT_FLOAT_EQ(Run("precision S").GetScalar(), 1.5f);
  EXPECT_EQ(Run("precision H").GetScalar(), 0.0f);

  EXPECT_TRUE(Run("moveToCompleted H").GetBool());
  BrainOf(S)->SetState(BrainOK);
  EXPECT_TRUE(Run("moveToCompleted S").GetBool());
  BrainOf(S)->SetState(BrainBusy);
  EXPECT_FALSE(Run("moveToCompleted S").GetBool());

  // With a top speed of 100 km/h, or 27.78 m/s, "slow" is 0.22 of it (6.11), "normal" 0.6 (16.67)
  // and "fast" all of it. Case does not matter, and "auto" gives -1 just as an unknown name does.
  struct Speed {
    const char *mode;
    float expected;
  };
  for (const Speed &c : {Speed{"slow", 6.1111112f}, Speed{"NORMAL", 16.666668f}, Speed{"fast", 27.777779f},
                         Speed{"auto", -1}, Speed{"Auto", -1}, Speed{"xyz", -1}}) {
    // The comparison is exact, so the rounding counts too: 16.666668 is one float step above the
    // float nearest to 100 / 6. Reordering the multiplications in the command can break this
    // check.
    EXPECT_EQ(Run(std::string("V getSpeed \"") + c.mode + "\"").GetScalar(), c.expected) << c.mode;
  }
  EXPECT_EQ(Run("H getSpeed \"fast\"").GetScalar(), -1.0f);

  EXPECT_EQ(GetValueObject(Run("assignedTarget S")), nullptr);
  BrainOf(S)->AssignTarget(GetUnitTarget(BrainOf(S), E));
  EXPECT_EQ(GetValueObject(Run("assignedTarget S")), static_cast<Object *>(E));
  EXPECT_EQ(GetValueObject(Run("assignedTarget H")), nullptr);

  EXPECT_STREQ(Run("animationState V").GetString().Data(), "");
  EXPECT_TRUE(Run("isHidden V").GetBool());
  EXPECT_FALSE(Run("isHidden H").GetBool());
}

TEST_F(UnitMovementCommandsTest, SetDestinationPlansTheDriverBrain) {
  AIBrain *brain = BrainOf(S);
  bool forced = false;
  Run(R"(S setDestination [[100, 200], "leader planned", true])");
  // The script gives x and z only; the height 10 is that of the ground at that point.
  EXPECT_EQ(brain->GetWantedPosition(), Vector3P(100, 10, 200));
  EXPECT_EQ(brain->GetPlanningMode(), LeaderPlanned);
  // The forced flag comes back through the reference argument, and reading it also clears it, so
  // it has to be set anew before the next check.
  brain->GetExpectedDestination(forced);
  EXPECT_TRUE(forced);

  const std::string wrong = std::string(S->GetDebugName().Data()) + ": setDestination: wrong planning mode ";
  lines.lines.clear();
  Run(R"(S setDestination [[110, 210], "Nope", false])");
  EXPECT_TRUE(lines.Has(wrong + "'Nope'")) << (lines.lines.empty() ? std::string("no line") : lines.lines.back());
  EXPECT_EQ(brain->GetPlanningMode(), DoNotPlan) << "an unknown mode plans as none";
  EXPECT_EQ(brain->GetWantedPosition(), Vector3P(110, 10, 210));
  brain->GetExpectedDestination(forced);
  EXPECT_FALSE(forced);

  lines.lines.clear();
  // The percent signs must reach the log unchanged. If the name were used as a format string, %s
  // would read arguments that were not passed.
  Run(R"(S setDestination [[1, 2], "%s%s%n", false])");
  EXPECT_TRUE(lines.Has(wrong + "'%s%s%n'")) << "the script's name is no format";

  // LeaderDirect differs from the DoNotPlan that an unknown name falls back to, so the failing
  // statement would show if it had set the mode before it found the bad flag.
  brain->SetPlanningMode(LeaderDirect);
  lines.lines.clear();
  EXPECT_EQ(ErrorOf(R"(S setDestination [[300, 400], "Nope", 5])"), TypeError(GameScalar, GameBool));
  EXPECT_TRUE(lines.Has(wrong + "'Nope'")) << "written before the flag is read";
  EXPECT_EQ(brain->GetPlanningMode(), LeaderDirect) << "nothing set";
  // Still the position of the last statement that succeeded, [1, 2], and not the [300, 400] of the
  // one that failed.
  EXPECT_EQ(brain->GetWantedPosition(), Vector3P(1, 10, 2));

  Run(R"(V setDestination [[50, 60], "VEHICLE PLANNED", false])");
  EXPECT_EQ(BrainOf(D)->GetWantedPosition(), Vector3P(50, 10, 60)) << "a vehicle's driver plans";
  EXPECT_EQ(BrainOf(D)->GetPlanningMode(), VehiclePlanned);

  // A car without a driver has no brain to plan for, so a well-formed statement has no effect and
  // reports nothing.
  Ref<RecordingCar> empty = new RecordingCar(nullptr, carType, CreateObjectId{});
  Set("C", empty);
  struct Case {
    const char *script;
    std::string error;
  };
  // "dim 2 3" means two elements given where three are wanted. The empty arrays for H and objNull
  // raise no error because the right operand is not read once the left one yields no brain.
  const Case cases[] = {
      {R"(C setDestination [[1, 2], "DoNotPlan", true])", ""},
      {"H setDestination []", ""},
      {"objNull setDestination []", ""},
      {R"(S setDestination [[1, 2], "DoNotPlan"])", "dim 2 3"},
      {R"(S setDestination [[1], "DoNotPlan", true])", "dim 1 3"},
      {"S setDestination [[1, 2], 5, true]", TypeError(GameScalar, GameString)},
  };
  for (const Case &c : cases) EXPECT_EQ(ErrorOf(c.script), c.error) << c.script;
  EXPECT_EQ(brain->GetPlanningMode(), LeaderDirect);
}

// moveTo sets the destination, leader planning, precision 0 and the forced flag in one step. It
// turns the state from OK to Wait, but leaves a busy brain busy while still replacing its
// destination.
TEST_F(UnitMovementCommandsTest, MoveToAndTheExpectedDestination) {
  AIBrain *brain = BrainOf(S);
  brain->SetState(BrainOK);
  Run("S moveTo [150, 250]");
  EXPECT_EQ(brain->GetState(), BrainWait);
  EXPECT_EQ(brain->GetWantedPosition(), Vector3P(150, 10, 250));
  EXPECT_EQ(brain->GetWantedPrecision(), 0.0f);
  EXPECT_EQ(brain->GetPlanningMode(), LeaderPlanned);

  GameValue first = Run("expectedDestination S");
  ASSERT_EQ(first.GetArray().Size(), 3);
  // The world position (150, 10, 250) comes back as x, z and the height above the ground, which is
  // 10 - 10 = 0.
  EXPECT_EQ(Numbers(first.GetArray()[0]), (std::vector<float>{150, 250, 0}));
  EXPECT_STREQ(first.GetArray()[1].GetString().Data(), "LEADER PLANNED");
  EXPECT_TRUE(first.GetArray()[2].GetBool());
  EXPECT_FALSE(Run("expectedDestination S").GetArray()[2].GetBool()) << "the flag is read once";

  brain->SetState(BrainBusy);
  Run("S moveTo [160, 260]");
  EXPECT_EQ(brain->GetState(), BrainBusy);
  EXPECT_EQ(brain->GetWantedPosition(), Vector3P(160, 10, 260));

  // A number without a planning mode name gives an empty string in the array, not an error.
  brain->SetPlanningMode(9);
  EXPECT_STREQ(Run("expectedDestination S").GetArray()[1].GetString().Data(), "");
  EXPECT_EQ(Run("expectedDestination H").GetArray().Size(), 0);

  EXPECT_EQ(ErrorOf("S moveTo [1]"), "dim 1 3");
  // The short array is rejected before anything is stored, so the earlier destination stands.
  EXPECT_EQ(brain->GetWantedPosition(), Vector3P(160, 10, 260));
  EXPECT_EQ(ErrorOf("H moveTo [1]"), "");
}

TEST_F(UnitMovementCommandsTest, SpeedsAndRemoteControl) {
  Run("S limitSpeed 36");
  // limitSpeed takes km/h and stores m/s: 36 / 3.6 = 10. forceSpeed below stores its number
  // without conversion, so 5 stays 5.
  EXPECT_EQ(S->GetLimitSpeed(), 10.0f);
  Run("H limitSpeed 36");
  Run("V forceSpeed 5");
  EXPECT_EQ(BrainOf(D)->GetForcedSpeed(), 5.0f);
  Run("V forceSpeed -3");
  EXPECT_EQ(BrainOf(D)->GetForcedSpeed(), -3.0f) << "kept as given";
  Ref<RecordingCar> empty = new RecordingCar(nullptr, carType, CreateObjectId{});
  Set("empty", empty);
  Run("empty forceSpeed 5");

  // A number that is not one would stall the driving: it is stored as 0.
  const GameValue nan(std::numeric_limits<float>::quiet_NaN());
  // The command functions are called directly with a ready value, past the script parser. NaN is
  // unequal to everything, itself included, so the check against 0 fails if it is stored
  // unchanged.
  ObjLimitSpeed(state.get(), CreateGameObject(S), nan);
  EXPECT_EQ(S->GetLimitSpeed(), 0.0f);
  VehForceSpeed(state.get(), CreateGameObject(V), nan);
  EXPECT_EQ(BrainOf(D)->GetForcedSpeed(), 0.0f);

  Run("S remoteControl V");
  EXPECT_EQ(BrainOf(D)->GetRemoteControlled(), static_cast<Object *>(S));
  // The controller is recorded in the brain of the car's driver. An object that is no person
  // replaces S with null, which ends the control.
  Run("H remoteControl V");
  EXPECT_EQ(BrainOf(D)->GetRemoteControlled(), nullptr);
}

TEST_F(UnitMovementCommandsTest, NearestEnemyAndHiding) {
  // S's group knows E as an enemy, seen a moment ago.
  auto *record = dynamic_cast<TargetInGroup *>(GetUnitTarget(BrainOf(S), E));
  // The fields of the record are written next, so the test must stop here if the target is not of
  // the group's kind.
  ASSERT_NE(record, nullptr);
  const int32_t now = Glob().time;
  record->isKnown = true;
  record->spotability = 4.0f;
  record->spotabilityTime = Time(now);
  // The delay ends one tick before now, so it has already run out, while the sighting itself is as
  // fresh as possible. The zero error and zero accuracy put no offset on the estimated position.
  record->delay = Time(now - 1);
  record->side = TEast;
  record->posAccuracy = 0.0f;
  record->posErrorDirection = Vector3P(0, 0, 0);
  record->category = 0;
  // Sublist 0 matches the category set above. The record is added only when it is not listed yet,
  // so the search does not meet it twice.
  auto &enemies = G->GetTargetList().Sublist(0);
  if (enemies.Find(record) < 0) enemies.Add(record);
  // The search of the target list finds E for the point.
  const Target *found = S->FindNearestEnemy(Vector3P(100, 10, 200));
  ASSERT_NE(found, nullptr);
  Object *expected = found->GetObject();
  EXPECT_EQ(expected, static_cast<Object *>(E));
  EXPECT_EQ(GetValueObject(Run("S findNearestEnemy S")), expected);
  EXPECT_EQ(GetValueObject(Run("S findNearestEnemy [100, 200]")), expected);
  EXPECT_EQ(GetValueObject(Run("H findNearestEnemy S")), nullptr);
  GameValue none;
  EXPECT_EQ(ErrorOf("S findNearestEnemy [1]", &none), "dim 1 3");
  EXPECT_EQ(GetValueObject(none), nullptr);

  // With no target the answer is a point ahead: 20 seconds at top speed, but at least 20 m. At 2
  // km/h that would be 11.1 m, so 20 is used and z becomes 200 + 20 = 220.
  EXPECT_EQ(Numbers(Run("S getHideFrom objNull")), (std::vector<float>{100, 220, 0}));
  // The direction is that of the subgroup, not of the soldier, who still faces north; turning it
  // east moves the point along x. It is turned back afterwards because the runners below join G
  // and are measured along z.
  BrainOf(S)->GetUnit()->GetSubgroup()->SetDirection(Vector3P(1, 0, 0));
  EXPECT_EQ(Numbers(Run("S getHideFrom objNull")), (std::vector<float>{120, 200, 0}));
  BrainOf(S)->GetUnit()->GetSubgroup()->SetDirection(Vector3P(0, 0, 1));
  struct Distance {
    float maxSpeed;
    float ahead;
  };
  // The distance has an upper limit too: 200 km/h gives 1111 m, cut to 500, while 50 km/h gives
  // 13.89 * 20 = 277.78 m, between the limits.
  for (const Distance &c : {Distance{200, 500}, Distance{50, 277.7778f}}) {
    Ref<MovementType> fast = new MovementType(0, c.maxSpeed);
    Person *runner = NewSoldier(fast, G, TWest, Vector3P(100, 10, 200));
    Set("runner", runner);
    const std::vector<float> at = Numbers(Run("runner getHideFrom objNull"));
    ASSERT_EQ(at.size(), 3u);
    EXPECT_NEAR(at[1] - 200, c.ahead, 1e-3f) << c.maxSpeed;
  }
  // Without a group the entity's own direction counts: west here.
  Person *alone = NewSoldier(soldierType, nullptr, TWest, Vector3P(100, 10, 200));
  Matrix3P west;
  west.SetDirectionAndUp(Vector3P(-1, 0, 0), Vector3P(0, 1, 0));
  alone->SetOrientation(west);
  Set("alone", alone);
  const std::vector<float> westward = Numbers(Run("alone getHideFrom objNull"));
  ASSERT_EQ(westward.size(), 3u);
  EXPECT_NEAR(westward[0], 80, 1e-4f);
  EXPECT_NEAR(westward[1], 200, 1e-4f);

  GameArrayType estimated;
  // The expected position goes through the same conversion to script numbers as the command's
  // answer, so the two can be compared exactly.
  SetValuePosition(record->GetEstimatedPosition(BrainOf(S)), estimated);
  EXPECT_EQ(Numbers(Run("S getHideFrom E")), Numbers(GameValue(estimated)));
  Person *stranger = NewSoldier(soldierType, nullptr, TEast, Vector3P(10, 10, 10));
  Set("stranger", stranger);
  // A soldier S has no record of gives the origin, unlike objNull, which gives the point ahead.
  EXPECT_EQ(Numbers(Run("S getHideFrom stranger")), (std::vector<float>{0, 0, 0}));
}

TEST_F(UnitMovementCommandsTest, CoverCommandsOnlyCheckTheirOperands) {
  const std::string findLine = "MicroAI: Command findCover not implemented (" + std::string(S->GetDebugName().Data()) + ")";
  const std::string hideLine =
      "MicroAI: Command setHideBehind not implemented (" + std::string(S->GetDebugName().Data()) + ")";
  struct Case {
    const char *statement;
    std::string error;
    std::string line;
  };
  // The checks run in stages. A wrong element count or a last element that is no number stops
  // findCover before the log line, but a first element that is no position reports its error and
  // the line is still written.
  const Case cases[] = {
      {"S findCover [[1, 2], [3, 4], 5]", "", findLine},
      {"S findCover [[1, 2], [3, 4]]", "dim 2 3", ""},
      {"S findCover [S, [3, 4], 5]", TypeError(GameObject, GameArray), findLine},
      {"S findCover [[1, 2], [3, 4], \"x\"]", TypeError(GameString, GameScalar), ""},
      {"S setHideBehind [objNull, [1, 2]]", "", hideLine},
      {"S setHideBehind [H, [1, 2]]", "", hideLine},
      {"S setHideBehind [H]", "dim 1 2", ""},
  };
  Set("H", H);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.statement);
    lines.lines.clear();
    GameValue result;
    EXPECT_EQ(ErrorOf(c.statement, &result), c.error);
    // Both commands answer a null object on success and on error alike.
    EXPECT_EQ(GetValueObject(result), nullptr);
    if (c.line.empty()) {
      EXPECT_FALSE(lines.Has("MicroAI"));
    } else {
      EXPECT_TRUE(lines.Has(c.line)) << (lines.lines.empty() ? std::string("no line") : lines.lines.back());
    }
  }
}

TEST_F(UnitMovementCommandsTest, SimpleCommandsGoToTheDriverOrTheGunner) {
  Run("V sendSimpleCommand \"forward\"");
  Run("V sendSimpleCommand \"FIRE\"");
  Run("V sendSimpleCommand \"JUMP\"");
  Run("H sendSimpleCommand \"FORWARD\"");
  // Four statements leave two records: the unknown name "JUMP" is dropped and H is no vehicle. The
  // size is asserted because the entries are indexed next.
  ASSERT_EQ(V->sent.size(), 2u);
  EXPECT_EQ(V->sent[0].person, D);
  EXPECT_EQ(V->sent[0].command, SCForward);
  EXPECT_EQ(V->sent[1].person, D) << "without a gunner the driver fires";
  EXPECT_EQ(V->sent[1].command, SCFire);
}

} // namespace unitmovementtest
