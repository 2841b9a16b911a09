// The vehicles' init statements, the switchable units and the time
// acceleration keys of the world.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/World/cameraEffect.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"

namespace worldinitstest {

// The vehicles the statements named with initTestNote, in the order noted.
std::vector<Object *> GInitsNoted;
// What initTestAdd sets: this vehicle gets the statement.
Object *GInitsAddFor = nullptr;
// Held as a plain pointer and turned into an RString only when initTestAdd runs, so the text must
// still exist during the walk. The tests assign string literals.
const char *GInitsAddStatement = "";

// Appends without looking for duplicates, so a vehicle noted by two statements appears twice. The
// plain pointers own nothing and serve for comparison with the fixture's vehicles.
GameValue InitsTestNote(GameState *, const GameValue &operand) {
  GInitsNoted.push_back(GetValueObject(operand));
  return GameValue();
}
// Lets a statement remove records from the list that is being walked at that moment, by going
// through GWorld as a script would.
GameValue InitsTestClear(GameState *, const GameValue &operand) {
  if (GWorld) GWorld->ClearVehicleInit(GetValueObject(operand));
  return GameValue();
}
// The command takes no operand, so the vehicle and the text reach it through the two globals
// above, which a test sets before the walk.
GameValue InitsTestAdd(GameState *) {
  if (GWorld) GWorld->SetVehicleInit(GInitsAddFor, RString(GInitsAddStatement));
  return GameValue();
}

// SetUp calls this for each test, but the script commands go into the global game state, which
// outlives a single test. The static flag therefore makes the registration happen once per
// process.
void RegisterInitsTestCommands() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  UnaryCommandRow note;
  note._name = "initTestNote";
  note._lowerName = "inittestnote";
  note._operator = new UnaryOperator(InitsTestNote, GameNothing, GameObject, false);
  GlobalGameState().NewFunction(note);
  UnaryCommandRow clear;
  clear._name = "initTestClear";
  clear._lowerName = "inittestclear";
  clear._operator = new UnaryOperator(InitsTestClear, GameNothing, GameObject, false);
  GlobalGameState().NewFunction(clear);
  NularCommandRow add;
  add._name = "initTestAdd";
  add._lowerName = "inittestadd";
  add._operator = new NularOperator(InitsTestAdd, GameNothing);
  GlobalGameState().NewNularOp(add);
}

// A vehicle that writes its UpdateAfterInit into a shared trace.
class InitVehicle : public EntityAI {
public:
  // The trace is kept by reference and must outlive the vehicle. Vehicles sharing one trace show
  // the order of their updates relative to each other.
  InitVehicle(EntityAIType *type, std::vector<std::string> &trace, const char *name)
      : EntityAI(nullptr, type, CreateObjectId{}), _trace(trace), _name(name) {}
  void UpdateAfterInit() override { _trace.push_back(_name + " updated"); }

private:
  std::vector<std::string> &_trace;
  std::string _name;
};

// The statements handed to the session, with their vehicles.
class InitNetwork : public NetworkManager {
public:
  // Records the message and does not call the base class. The text is copied into a std::string,
  // so the record does not depend on the message's lifetime, and null text is stored as "".
  void VehicleInit(VehicleInitMessage &message) override {
    sent.push_back({message.GetVehicle(), message.GetInit().Data() ? message.GetInit().Data() : ""});
    types.push_back(message.GetNMType(0));
  }
  std::vector<std::pair<Object *, std::string>> sent;
  std::vector<int32_t> types;
};

class WorldInitsTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterInitsTestCommands();
    GInitsNoted.clear();
    GInitsAddFor = nullptr;
    // SetInstance hands back the manager that was installed, which TearDown needs to restore it.
    previousNetwork = NetworkManager::SetInstance(&network);
    // The statements append with order = order + "...", so the variable has to exist as a string
    // before the first one runs.
    Mission()->VarSet("order", GameValue(RString("")));
    a = new InitVehicle(type, trace, "A");
    b = new InitVehicle(type, trace, "B");
  }
  // The recording manager is a member of the fixture and dies with it, so the global instance must
  // be switched back before then.
  void TearDown() override { NetworkManager::SetInstance(previousNetwork); }
  World &world() { return scope.world; }
  GameDataNamespace *Mission() { return world().GetMissionNamespace(); }
  // Reads the mission variable that the statements build up. A string without data gives "", so a
  // run in which no statement appended compares as empty text.
  std::string Order() {
    GameValue value;
    Mission()->VarGet("order", value);
    return value.GetString().Data() ? value.GetString().Data() : "";
  }

  // Members are destroyed in reverse order: the vehicles go first, then the trace they refer to
  // and their type, and the world last.
  entitytest::WorldScope scope;
  InitNetwork network;
  NetworkManager *previousNetwork = nullptr;
  Ref<EntityAIType> type = new EntityAITypePlain(ParamEntryPtr());
  std::vector<std::string> trace;
  Ref<InitVehicle> a, b;
};

TEST_F(WorldInitsTest, StatementsRunInOrderWithTheirVehicleAsThisThenEachVehicleUpdates) {
  // Two records for A with one for B between them show that the list is kept in order of entry and
  // not grouped by vehicle: grouping would give "132" instead of "123".
  world().SetVehicleInit(a, "initTestNote this; order = order + \"1\"");
  world().SetVehicleInit(b, "initTestNote this; order = order + \"2\"");
  world().SetVehicleInit(a, "initTestNote this; order = order + \"3\"");
  world().ProcessInitCommands();
  EXPECT_EQ(Order(), "123");
  EXPECT_EQ(GInitsNoted, (std::vector<Object *>{a.GetRef(), b.GetRef(), a.GetRef()}));
  // After all statements: one update per record.
  EXPECT_EQ(trace, (std::vector<std::string>{"A updated", "B updated", "A updated"}));
  EXPECT_EQ(world().VehicleInits().Size(), 0);
  // "this" was the statements' own: nothing of it is left in the mission.
  GameValue leftOver;
  EXPECT_FALSE(Mission()->VarGet("this", leftOver));
}

TEST_F(WorldInitsTest, ClearingRemovesEveryStatementOfTheVehicleOnly) {
  world().SetVehicleInit(a, "order = order + \"a1\"");
  world().SetVehicleInit(b, "order = order + \"b\"");
  world().SetVehicleInit(a, "order = order + \"a2\"");
  world().ClearVehicleInit(a);
  ASSERT_EQ(world().VehicleInits().Size(), 1);
  world().ProcessInitCommands();
  EXPECT_EQ(Order(), "b");
}

TEST_F(WorldInitsTest, AStatementOfADeletedVehicleIsDroppedWithoutRunning) {
  world().SetVehicleInit(a, "order = order + \"a\"");
  world().SetVehicleInit(b, "order = order + \"b\"");
  // This releases the fixture's reference. The pending record must not keep the vehicle alive,
  // otherwise "b" would run and B would be updated.
  b = nullptr;
  world().ProcessInitCommands();
  EXPECT_EQ(Order(), "a");
  EXPECT_EQ(trace, (std::vector<std::string>{"A updated"}));
  EXPECT_EQ(world().VehicleInits().Size(), 0);
}

TEST_F(WorldInitsTest, OnlyANetworkGameSendsTheStatements) {
  // Both modes use the same world, so the sent list is emptied on each pass. Mode 0 is the one
  // expected to send, mode 1 sends nothing.
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    network.sent.clear();
    world().SetMode(mode);
    world().SetVehicleInit(a, "order = order + \"a\"");
    world().SetVehicleInit(b, "order = order + \"b\"");
    world().ProcessInitCommands();
    if (mode == 0) {
      ASSERT_EQ(network.sent.size(), 2u);
      EXPECT_EQ(network.sent[0], std::make_pair(static_cast<Object *>(a.GetRef()), std::string("order = order + \"a\"")));
      EXPECT_EQ(network.sent[1].first, b.GetRef());
      EXPECT_EQ(network.types, (std::vector<int32_t>{43, 43}));
    } else {
      EXPECT_TRUE(network.sent.empty());
    }
  }
}

TEST_F(WorldInitsTest, AStatementThatProcessesAgainRunsNoNestedWalkAndOneItAddsRunsInTheSameWalk) {
  GInitsAddFor = b;
  GInitsAddStatement = "order = order + \"added\"";
  // Traced: the list starts as [a, second]. The first statement appends "a", its
  // processInitCommands returns without running anything, and initTestAdd puts a record for B at
  // the end. The outer walk then goes on to "second" and reaches "added".
  world().SetVehicleInit(a, "order = order + \"a\"; processInitCommands; initTestAdd");
  world().SetVehicleInit(a, "order = order + \"second\"");
  world().ProcessInitCommands();
  // A nested walk would have run "a" again and emptied the list under the
  // walk.
  EXPECT_EQ(Order(), "asecondadded");
  // The record added during the walk also gets its update, so there are three for three records.
  EXPECT_EQ(trace, (std::vector<std::string>{"A updated", "A updated", "B updated"}));
  EXPECT_EQ(world().VehicleInits().Size(), 0);
  // The walk is over: a later call runs again.
  world().SetVehicleInit(a, "order = order + \"later\"");
  world().ProcessInitCommands();
  EXPECT_EQ(Order(), "asecondaddedlater");
}

TEST_F(WorldInitsTest, AStatementThatClearsItsVehicleLeavesNoClearedStatementToRun) {
  // The running statement removes both of A's records, its own included, so the walk has to cope
  // with a list that shrinks under it and must not reach "x".
  world().SetVehicleInit(a, "order = order + \"a\"; initTestClear this");
  world().SetVehicleInit(a, "order = order + \"x\"");
  world().SetVehicleInit(b, "order = order + \"b\"");
  world().ProcessInitCommands();
  // Only the leading "a" and the absence of "x" are required. Whether B's statement ran in this
  // walk is left open.
  EXPECT_EQ(Order().substr(0, 1), "a");
  EXPECT_EQ(Order().find('x'), std::string::npos);
  EXPECT_EQ(world().VehicleInits().Size(), 0);
}

// Adding returns the new unit's index, or -1 for a duplicate or null. Removing tells whether the
// unit was in the list, and the remaining units close up, so B moves from index 1 to 0.
TEST_F(WorldInitsTest, SwitchableUnitsHaveNoDuplicates) {
  Ref<AIBrain> unitA = new AIBrain, unitB = new AIBrain;
  EXPECT_EQ(world().AddSwitchableUnit(unitA), 0);
  EXPECT_EQ(world().AddSwitchableUnit(unitB), 1);
  EXPECT_EQ(world().AddSwitchableUnit(unitA), -1);
  EXPECT_EQ(world().AddSwitchableUnit(nullptr), -1);
  EXPECT_EQ(world().SwitchableUnits().Size(), 2);
  EXPECT_TRUE(world().RemoveSwitchableUnit(unitA));
  EXPECT_FALSE(world().RemoveSwitchableUnit(unitA));
  EXPECT_FALSE(world().RemoveSwitchableUnit(nullptr));
  ASSERT_EQ(world().SwitchableUnits().Size(), 1);
  EXPECT_EQ(world().SwitchableUnits()[0].GetRef(), unitB.GetRef());
}

// The timed messages the world shows.
class MessageEngine : public enginetest::RecordingEngine {
public:
  // Notes the duration and text, then passes the call to Engine directly and not to
  // RecordingEngine. Null text is noted as "".
  int32_t ShowMessage(int32_t id, int32_t sub, int32_t durationMs, const char *text) override {
    shown.push_back({durationMs, text ? text : ""});
    return Engine::ShowMessage(id, sub, durationMs, text);
  }
  std::vector<std::pair<int32_t, std::string>> shown;
};

class TimeKeysTest : public ::testing::Test {
protected:
  // String tables and input are global, so leftovers from an earlier test are removed before the
  // format text is installed.
  void SetUp() override {
    ClearStringtables();
    auto table = new StringTable("Global", 1);
    GStringTables().tables.Add(table);
    table->Add("STR_TIME_ACC_FORMAT", "Time x%.4f");
    GInput().ClearKeys();
    // Taking the value discards a typed code still waiting in slot 5, the slot Frame feeds.
    GInput().TakeTypedCheat(5);
  }
  void TearDown() override {
    ClearStringtables();
    GInput().ClearKeys();
  }
  // Feeds the input first and then simulates one step of 0.02 seconds, which consumes it. Zero
  // means no input; a positive typed value speeds time up and a negative one slows it down.
  void Frame(int inc, int dec, int typed = 0) {
    if (inc) GInput().FeedActionPress(FindUserAction("TimeInc"), inc);
    if (dec) GInput().FeedActionPress(FindUserAction("TimeDec"), dec);
    if (typed) GInput().FeedTypedCheat(5, typed);
    world.SimulateCheats(0.02f);
  }
  MessageEngine engine;
  // The world is given the engine's address, so the engine is declared first and destroyed last.
  World world{&engine};
};

TEST_F(TimeKeysTest, TheKeysDoubleAndHalveTheFactorWithinItsLimits) {
  // At a limit the factor stays but the message still appears. With both keys in one frame the two
  // steps cancel out, yet each shows its own message, hence 2.
  const struct {
    const char *name;
    float start;
    int inc, dec, typed;
    float result;
    int messages;
  } cases[] = {
      {"faster", 1, 1, 0, 0, 2, 1},
      {"at the top", 4, 1, 0, 0, 4, 1},
      {"slower", 1, 0, 1, 0, 0.5f, 1},
      {"at the bottom", 0.0078125f, 0, 1, 0, 0.0078125f, 1},
      {"both in one frame", 1, 1, 1, 0, 1, 2},
      {"typed faster", 1, 0, 0, 1, 2, 1},
      {"typed slower", 1, 0, 0, -1, 0.5f, 1},
      {"nothing", 1, 0, 0, 0, 1, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    engine.shown.clear();
    world.SetTimeAcceleration(c.start);
    Frame(c.inc, c.dec, c.typed);
    // Exact comparison works because the factors are powers of two, which a float holds without
    // rounding.
    EXPECT_EQ(world.GetTimeAcceleration(), c.result);
    ASSERT_EQ(int(engine.shown.size()), c.messages);
    for (const auto &message : engine.shown) EXPECT_EQ(message.first, 1000);
    // A press or a typed code is taken once.
    engine.shown.clear();
    world.SimulateCheats(0.02f);
    EXPECT_TRUE(engine.shown.empty());
  }
}

TEST_F(TimeKeysTest, TheMessageShowsTheNewFactor) {
  Frame(1, 0);
  ASSERT_EQ(engine.shown.size(), 1u);
  EXPECT_EQ(engine.shown[0].second, "Time x2.0000");
}

TEST_F(TimeKeysTest, SevenHalvingsReachTheLowestFactorAndAnEighthKeepsIt) {
  // Starting from 1, seven halvings give 1/128 = 0.0078125. The eighth press changes nothing but
  // still shows a message, which makes eight in all.
  for (int i = 0; i < 7; ++i) Frame(0, 1);
  EXPECT_EQ(world.GetTimeAcceleration(), 0.0078125f);
  Frame(0, 1);
  EXPECT_EQ(world.GetTimeAcceleration(), 0.0078125f);
  EXPECT_EQ(engine.shown.size(), 8u);
}

TEST_F(TimeKeysTest, ATextThatIsNotOneFloatingFormatIsShownAsItStands) {
  // The factor is passed as one floating value. "%s" or "%d" would read it as another type and "%f
  // and %f" would need a second value, so such texts must not be used as formats. "plain" has no
  // place for a number.
  for (const char *text : {"%s", "%d times", "%f and %f", "plain"}) {
    SCOPED_TRACE(text);
    // The table from SetUp already holds this key, so it is dropped before each text is tried.
    ClearStringtables();
    auto table = new StringTable("Global", 1);
    GStringTables().tables.Add(table);
    table->Add("STR_TIME_ACC_FORMAT", text);
    engine.shown.clear();
    world.SetTimeAcceleration(1);
    Frame(1, 0);
    ASSERT_EQ(engine.shown.size(), 1u);
    EXPECT_EQ(engine.shown[0].second, text);
  }
}

TEST_F(TimeKeysTest, NetworkGamesViewerWorldsAndCameraEffectsKeepTheirFactor) {
  // A network game runs at 1 from the next frame, keys or not.
  world.SetTimeAcceleration(2);
  world.SetMode(0);
  Frame(1, 0);
  EXPECT_EQ(world.GetTimeAcceleration(), 1.0f);
  EXPECT_TRUE(engine.shown.empty());
  // The press may still be pending, since no message was shown for it. Clearing the keys keeps it
  // out of the next part.
  GInput().ClearKeys();

  world.SetMode(1);
  Ref<CameraEffect> effect = new CameraEffect(nullptr);
  world.SetCameraEffect(effect);
  world.SetTimeAcceleration(2);
  Frame(1, 0);
  // With a camera effect set the press has no effect, but the factor is not reset to 1 as in mode
  // 0.
  EXPECT_EQ(world.GetTimeAcceleration(), 2.0f);
  world.SetCameraEffect(nullptr);
  GInput().ClearKeys();

  // The second argument makes this a viewer world. Even in mode 0 it keeps its factor of 2, where
  // the ordinary world above fell back to 1.
  World viewer(&engine, true);
  viewer.SetTimeAcceleration(2);
  viewer.SetMode(0);
  GInput().FeedActionPress(FindUserAction("TimeInc"));
  viewer.SimulateCheats(0.02f);
  EXPECT_EQ(viewer.GetTimeAcceleration(), 2.0f);
  // The engine is shared by both worlds and its list was not emptied since the first part, so this
  // covers the camera effect and the viewer together.
  EXPECT_TRUE(engine.shown.empty());
}

// The lookup ignores case, as "timedec" shows. The last two checks make sure that the time keys do
// not share a number with other actions.
TEST(UserActionRows, TheTimeKeysHaveRowsOfTheirOwn) {
  EXPECT_EQ(FindUserAction("TimeInc"), UATimeInc);
  EXPECT_EQ(FindUserAction("timedec"), UATimeDec);
  EXPECT_NE(UATimeInc, UATeamSwitch);
  EXPECT_NE(UATimeDec, UAIngamePause);
}

} // namespace worldinitstest
