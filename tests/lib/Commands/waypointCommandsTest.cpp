// The waypoint commands: addresses, the attribute readers and writers with
// their names, restarts of the waypoint machine, updates to the network,
// adding and deleting waypoints, and synchronizations with waypoints and
// triggers.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiMission.hpp"
#include "lib/AI/aiSync.hpp"
#include "lib/AI/aiWaypointMessages.hpp"
#include "lib/Buildings/detector.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/waypointCommands.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Network/networkClient.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/AI/waypointMachineFixture.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Landscape/roadFixtures.hpp"
#include "tests/lib/Engine/bankFixtures.hpp"

namespace waypointcommandstest {

using wpmachinetest::WpTestMachine;

using gamevaluetest::NumbersOf;

// A waypoint message as sent: its type, the group of its object, and the
// index and the waypoint's description and script as encoded in its data
// message.
struct WpMessage {
  int32_t type;
  AIGroup *group;
  int index;
  RString description, script;
};

// A network manager whose client sits at a session state and which records
// the waypoint messages it is asked to send, encoded through the message
// core.
class WpNetwork : public NetworkManager {
public:
  // The override is const but has to hand out a mutable client, hence the const_cast. With
  // hasClient false it answers null, which is how the update test plays a game without a client.
  NetworkClient *GetClient() const override { return hasClient ? const_cast<NetworkClient *>(&client) : nullptr; }
  int32_t GetClientState() const override { return clientState; }
  // Runs the command's message through the same TransferMsg encoding the network uses and records
  // what came out, so the tests check encoded contents and not the sender's own object. A failed
  // ASSERT leaves just this function: the message then goes unrecorded and the caller's message
  // count fails as well.
  void SendMsg(NetworkSimpleObject *object) override {
    auto *change = dynamic_cast<WaypointChangeMessage *>(object);
    ASSERT_NE(change, nullptr);
    std::unique_ptr<NetworkMessage> data = CreateNetworkMessage(change->GetType());
    ASSERT_TRUE(data);
    // The context pairs the data message with the format registered for the same type. Both take
    // the type from the change, so create, update and delete messages share this one path.
    NetworkMessageContext context(data.get(), GetNetworkMessageFormat(change->GetType()), NMCCreate, true);
    EXPECT_EQ(change->TransferMsg(context), TMOK);
    auto &encoded = dynamic_cast<NetworkMessageWaypointChange &>(*data);
    // The waypoint travels as a message nested inside the change message, so its fields are
    // reached by a second cast.
    auto *waypoint = dynamic_cast<NetworkMessageWaypoint *>(encoded.waypoint.message.get());
    ASSERT_NE(waypoint, nullptr);
    // Type, index and texts come from the encoded data, while the group is taken from the change
    // object itself, which lets the tests compare it by pointer.
    messages.push_back(
        {data->GetNMType(), change->GetGroup(), encoded.index, waypoint->description, waypoint->script});
  }
  NetworkClient client;
  bool hasClient = true;
  // Starts at the lowest state in which updates are sent, so tests see messages unless they lower
  // it.
  int32_t clientState = ClientStateMissionReceived;
  std::vector<WpMessage> messages;
};

class WpWorld : public gamevaluetest::ScriptWorld {
public:
  // Lets a test choose whose group the camera watches. The pointer does not own the brain, and it
  // is null until a test sets it.
  AIBrain *GetCameraOnBrain() const override { return camera; }
  AIBrain *camera = nullptr;
};

// Adds nothing to its base. The position test creates one to read back the time stamped on it when
// a waypoint changes.
class WpStampUI : public InGameUI {};

// Puts a private world, network and mission machine creator in place of the global ones for the
// length of one test. It offers two groups with running waypoint machines, three vehicles known to
// the world, a trigger, and a soldier with a brain.
class WaypointCommands : public ::testing::Test {
protected:
  // Members are initialised in the order they are declared, so the world and the landscape already
  // exist when the old globals are saved here. The creator has to be swapped before StartMachine
  // runs, because Machine() casts whatever machine the group got to WpTestMachine.
  WaypointCommands() : _previousWorld(GWorld), _previousCreator(SetMissionFSMCreator(WpTestMachine::Make)) {
    GWorld = &world;
    _previousNetwork = NetworkManager::SetInstance(&network);
    RegisterGameStateExtTypes(state);
    // Group g has waypoints 0 to 2 and its machine stands at waypoint 1, so it has one waypoint on
    // each side of the current one. Group h supplies waypoints of another group, with its machine
    // at waypoint 0.
    g = MakeGroup({Vector3P(0, 10, 0), Vector3P(100, 10, 0), Vector3P(200, 10, 0)});
    h = MakeGroup({Vector3P(0, 10, 50), Vector3P(100, 10, 50)});
    StartMachine(*g, 1, 5);
    StartMachine(*h, 0, 5);
    for (int i = 0; i < 3; ++i) {
      vehicles[i] = new EntityAI(nullptr, type, CreateObjectId{});
      // The place in this map is the id that attaching a vehicle stores, so vehicles[2] gets id 2.
      // The soldier below is left out of the map on purpose and has no such id.
      world.VehiclesMap().Add(SoftLink<Object>(vehicles[i].GetRef()));
    }
    trigger = new Detector(type, nullptr, CreateObjectId{});
    soldier = new EntityAI(nullptr, type, CreateObjectId{});
    soldierBrain = new AIBrain();
    soldier->SetBrain(soldierBrain);
  }
  // The globals go back to their old values in this body, before the members are destroyed, so
  // nothing global points at the fixture's world or network once they are gone. The camera is
  // cleared because its brain belonged to a test's scope.
  ~WaypointCommands() override {
    world.VehiclesMap().Clear();
    world.camera = nullptr;
    NetworkManager::SetInstance(_previousNetwork);
    SetMissionFSMCreator(_previousCreator);
    GWorld = _previousWorld;
  }
  // Sets the position and leaves every other field as the AIWaypoint constructor made it; the test
  // of the defaults relies on this. The group has no machine until StartMachine is called on it.
  static Ref<AIGroup> MakeGroup(std::initializer_list<Vector3P> positions) {
    Ref<AIGroup> group = new AIGroup;
    for (const Vector3P &p : positions) {
      AIWaypoint waypoint;
      waypoint.position = p;
      group->Waypoints().Add(waypoint);
    }
    return group;
  }
  // Gives the group a fresh arcade mission and puts its machine at the wanted waypoint and state.
  // Variable 0 of the machine holds the index of the current waypoint, so it is written before the
  // state is set.
  static void StartMachine(AIGroup &group, int current, int machineState) {
    group.SetMission(Mission(Mission::Arcade));
    FSM *fsm = group.GetCurrentMission();
    ASSERT_NE(fsm, nullptr);
    fsm->VarRef(0) = current;
    AIGroupContext context = group.MissionContext();
    fsm->SetState(machineState, &context);
    // SetState above is recorded too. Clearing the list here means that a later entry in states
    // was caused by the command under test.
    Machine(group).states.clear();
  }
  // The cast is unchecked, so this may be used just for groups that went through StartMachine
  // while the fixture's creator was installed.
  static WpTestMachine &Machine(AIGroup &group) { return *static_cast<WpTestMachine *>(group.GetCurrentMission()); }
  // Builds the address form that scripts use, an array of group and index. The index stays a float
  // so that tests can pass fractions, negative numbers and numbers past the end; the group may be
  // null.
  static GameValue Address(AIGroup *group, float index) { return NumbersOf({GameValueExt(group), GameValue(index)}); }
  GameValue G(float index) { return Address(g.GetRef(), index); }
  GameValue H(float index) { return Address(h.GetRef(), index); }
  // An error text without data yields a null pointer, from which std::string must not be built, so
  // it is turned into an empty string.
  std::string Error() const { return state.GetErrorText().Data() ? state.GetErrorText().Data() : ""; }
  // Forgets the last error and the messages sent so far. Waypoints and the recorded machine states
  // are kept; StartMachine clears the latter.
  void Reset() {
    state.SetError(EvalOK);
    network.messages.clear();
  }
  static std::string Text(const GameValue &value) {
    const RString text = value.GetString();
    return text.Data() ? text.Data() : "";
  }
  // Copies the ids into a std::vector, which the test library can compare with a literal list and
  // print on failure.
  static std::vector<int> Ids(const AIWaypoint &waypoint) {
    std::vector<int> ids;
    for (int i = 0; i < waypoint.synchronizations.Size(); ++i) ids.push_back(waypoint.synchronizations[i]);
    return ids;
  }

  roadtest::RoadScope land{8, 10.0f};
  gamevaluetest::ArgumentMessages messages;
  WpWorld world;
  WpNetwork network;
  GameState state;
  Ref<gamevaluetest::ScriptAIType> type = new gamevaluetest::ScriptAIType;
  Ref<AIGroup> g, h;
  Ref<EntityAI> vehicles[3];
  Ref<Detector> trigger;
  Ref<EntityAI> soldier;
  Ref<AIBrain> soldierBrain;

private:
  World *_previousWorld;
  MissionFSMCreator _previousCreator;
  NetworkManager *_previousNetwork = nullptr;
};

// ---- addresses ----

TEST_F(WaypointCommands, AddressesResolveOrFailAsScriptsExpect) {
  // Waypoints 0 and 2 get different types and waypoint 1 keeps its default, so the type name that
  // is read shows which index an address resolved to.
  g->Waypoints()[0].type = 2;
  g->Waypoints()[2].type = 3;
  const GameValue s("s");
  const struct {
    // A fractional index goes to the nearest waypoint and a tie to the even one: 0.5 gives 0 and
    // 1.5 gives 2. An index outside 0 to 2 or a null group reads as empty without an error, while
    // a wrong array size or element type raises one.
    GameValue address;
    int written;  // the waypoint the writer changes, -1 for none
    EvalError error;
    const char *reading;
    const char *errorText;
  } cases[] = {
      {G(0.5f), 0, EvalOK, "DESTROY", ""},
      {G(1.5f), 2, EvalOK, "GETIN", ""},
      {G(-1), -1, EvalOK, "", ""},
      {G(3), -1, EvalOK, "", ""},
      {NumbersOf({GameValueExt(g.GetRef()), GameValue(0.0f), GameValue(1.0f)}), -1, EvalDim, "", "dim 3 2"},
      {NumbersOf({GameValueExt(g.GetRef()), GameValue("1")}), -1, EvalType, "", ""},
      {NumbersOf({GameValue(5.0f), GameValue(1.0f)}), -1, EvalType, "", ""},
      {Address(nullptr, 0), -1, EvalOK, "", ""},
  };
  // Each address goes through a reader and then a writer, since both must resolve it alike and
  // report the same error.
  for (const auto &c : cases) {
    Reset();
    EXPECT_EQ(Text(WaypointGetType(&state, c.address)), c.reading);
    EXPECT_EQ(state.GetError(), c.error);
    if (*c.errorText) {
      EXPECT_EQ(Error(), c.errorText);
    }
    Reset();
    WaypointSetScript(&state, c.address, s);
    EXPECT_EQ(state.GetError(), c.error);
    for (int i = 0; i < 3; ++i) {
      const std::string script = g->Waypoints()[i].script.Data() ? g->Waypoints()[i].script.Data() : "";
      EXPECT_EQ(script, i == c.written ? "s" : "") << i;
      // Cleared after the check so that the next row starts with three empty scripts and a write
      // to the wrong waypoint shows up.
      g->Waypoints()[i].script = RString();
    }
    // An ASSERT, because the lines below index the first message and must not run on an empty
    // list.
    ASSERT_EQ(network.messages.size(), c.written >= 0 ? 1u : 0u);
    if (c.written >= 0) {
      EXPECT_EQ(network.messages[0].type, NetworkManager::WaypointUpdateMessage);
      EXPECT_EQ(network.messages[0].group, g.GetRef());
      EXPECT_EQ(network.messages[0].index, c.written);
      EXPECT_EQ(network.messages[0].script, RString("s")) << "the written record travels";
    }
  }
  // The types named in the errors.
  Reset();
  WaypointGetType(&state, NumbersOf({GameValueExt(g.GetRef()), GameValue("1")}));
  EXPECT_NE(Error().find("type"), std::string::npos);
}

// ---- round trips and defaults ----

TEST_F(WaypointCommands, WritersStoreWhatReadersGiveBack) {
  using Writer = GameValue (*)(GameState *, const GameValue &, const GameValue &);
  using Reader = GameValue (*)(GameState *, const GameValue &);
  const struct {
    // Names are matched without regard to case and read back in capitals, so "hold" returns as
    // "HOLD"; free texts return unchanged. An unknown formation is not refused: "BLOB" is stored
    // as the not-found value, reads as "ERROR" and is still sent.
    Writer writer;
    GameValue value;
    Reader reader;
    const char *reading;
  } names[] = {
      {WaypointSetType, GameValue("hold"), WaypointGetType, "HOLD"},
      {WaypointSetCombatMode, GameValue("red"), WaypointGetCombatMode, "RED"},
      {WaypointSetFormation, GameValue("wedge"), WaypointGetFormation, "WEDGE"},
      {WaypointSetFormation, GameValue("BLOB"), WaypointGetFormation, "ERROR"},
      {WaypointSetSpeed, GameValue("Full"), WaypointGetSpeed, "FULL"},
      {WaypointSetBehaviour, GameValue("stealth"), WaypointGetBehaviour, "STEALTH"},
      {WaypointShow, GameValue("always"), WaypointGetShow, "ALWAYS"},
      {WaypointSetDescription, GameValue("go"), WaypointGetDescription, "go"},
      {WaypointSetScript, GameValue("a.zxs"), WaypointGetScript, "a.zxs"},
  };
  for (const auto &c : names) {
    Reset();
    c.writer(&state, G(2), c.value);
    EXPECT_EQ(Text(c.reader(&state, G(2))), c.reading);
    EXPECT_EQ(network.messages.size(), 1u) << c.reading;
  }
  EXPECT_EQ(g->Waypoints()[2].type, 12);
  // "BLOB" was the last formation written, so it has replaced the "wedge" of the row before it.
  EXPECT_EQ(g->Waypoints()[2].formation, EnumValueNotFound);

  // The three numbers keep their order on the way in and out. The first lands in timeoutMin and
  // the second in timeoutMid, as the checks further down show.
  WaypointSetTimeout(&state, G(2), NumbersOf({GameValue(1.0f), GameValue(5.0f), GameValue(2.0f)}));
  const GameArrayType timeout = WaypointGetTimeout(&state, G(2)).GetArray();
  ASSERT_EQ(timeout.Size(), 3);
  EXPECT_EQ(timeout[0].GetScalar(), 1.0f);
  EXPECT_EQ(timeout[1].GetScalar(), 5.0f);
  EXPECT_EQ(timeout[2].GetScalar(), 2.0f);
  // A house position is a whole number, so 2.5 is stored and read back as 2.
  WaypointSetHousePos(&state, G(2), GameValue(2.5f));
  EXPECT_EQ(WaypointGetHousePosition(&state, G(2)).GetScalar(), 2.0f);
  WaypointSetCompletionRadius(&state, G(2), GameValue(15.0f));
  EXPECT_EQ(WaypointGetCompletionRadius(&state, G(2)).GetScalar(), 15.0f);
  // Numbers that are no numbers change nothing.
  WaypointSetCompletionRadius(&state, G(2), GameValue(NAN));
  WaypointSetTimeout(&state, G(2), NumbersOf({GameValue(INFINITY), GameValue(5.0f), GameValue(2.0f)}));
  EXPECT_EQ(g->Waypoints()[2].completitionRadius, 15.0f);
  EXPECT_EQ(g->Waypoints()[2].timeoutMin, 1.0f);

  WaypointSetStatements(&state, G(2), NumbersOf({GameValue("x > 1"), GameValue("y = 1")}));
  const GameArrayType statements = WaypointGetStatements(&state, G(2)).GetArray();
  ASSERT_EQ(statements.Size(), 2);
  EXPECT_EQ(Text(statements[0]), "x > 1");
  EXPECT_EQ(Text(statements[1]), "y = 1");
  // Setting the statements also compiles them, so both compiled forms must be filled without a
  // separate call to CompileStatements.
  EXPECT_GT(g->Waypoints()[2].compiledCond.Size(), 0);
  EXPECT_GT(g->Waypoints()[2].compiledActiv.Size(), 0);

  // Malformed operands: the error, nothing stored, nothing sent.
  const struct {
    Writer writer;
    GameValue value;
    EvalError error;
  } malformed[] = {
      {WaypointSetStatements, NumbersOf({GameValue("a")}), EvalDim},
      {WaypointSetStatements, NumbersOf({GameValue("a"), GameValue(1.0f)}), EvalType},
      {WaypointSetTimeout, NumbersOf({GameValue(1.0f), GameValue(2.0f)}), EvalDim},
      {WaypointSetTimeout, NumbersOf({GameValue(1.0f), GameValue("b"), GameValue(2.0f)}), EvalType},
  };
  for (const auto &c : malformed) {
    Reset();
    c.writer(&state, G(2), c.value);
    EXPECT_EQ(state.GetError(), c.error);
    EXPECT_TRUE(network.messages.empty());
  }
  // The stored values are checked after the whole table. Had the two-number timeout been written
  // before its size was checked, the 5 stored earlier would have become 2.
  EXPECT_EQ(Text(WaypointGetStatements(&state, G(2)).GetArray()[1]), "y = 1");
  EXPECT_EQ(g->Waypoints()[2].timeoutMid, 5.0f);
}

TEST_F(WaypointCommands, ANewWaypointReadsItsDefaults) {
  using Reader = GameValue (*)(GameState *, const GameValue &);
  const struct {
    Reader reader;
    const char *text;
  } texts[] = {{WaypointGetType, "UNDEF"},         {WaypointGetCombatMode, "NO CHANGE"},
               {WaypointGetFormation, "NO CHANGE"}, {WaypointGetSpeed, "UNCHANGED"},
               {WaypointGetBehaviour, "UNCHANGED"}, {WaypointGetShow, "NEVER"},
               {WaypointGetScript, ""},             {WaypointGetDescription, ""}};
  for (const auto &c : texts) EXPECT_EQ(Text(c.reader(&state, G(0))), c.text);
  const GameArrayType statements = WaypointGetStatements(&state, G(0)).GetArray();
  EXPECT_EQ(Text(statements[0]), "true");
  EXPECT_EQ(Text(statements[1]), "");
  const GameArrayType timeout = WaypointGetTimeout(&state, G(0)).GetArray();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(timeout[i].GetScalar(), 0.0f);
  // Minus one stands for no house position, which keeps position 0 usable.
  EXPECT_EQ(WaypointGetHousePosition(&state, G(0)).GetScalar(), -1.0f);
  EXPECT_EQ(WaypointGetCompletionRadius(&state, G(0)).GetScalar(), 0.0f);
  EXPECT_EQ(GetValueObject(WaypointGetAttachedVehicle(&state, G(0))), nullptr);
  EXPECT_EQ(GetValueObject(WaypointGetAttachedObject(&state, G(0))), nullptr);
  // Fallbacks of an address that names nothing.
  EXPECT_EQ(WaypointGetHousePosition(&state, G(7)).GetScalar(), -1.0f);
  // Even without a waypoint the array keeps its three elements, so a script that indexes it does
  // not fail.
  EXPECT_EQ(WaypointGetTimeout(&state, G(7)).GetArray().Size(), 3);
  // This separates the fallback from a real waypoint, whose default condition is "true" and not an
  // empty text.
  EXPECT_EQ(Text(WaypointGetStatements(&state, G(7)).GetArray()[0]), "");
  EXPECT_TRUE(network.messages.empty());
}

// ---- position and restarts ----

TEST_F(WaypointCommands, PositionsArePlacedAndTheCurrentWaypointRestarts) {
  // A fixed seed makes the random placements below the same on every run.
  GRandGen = RandomGenerator(0, 7);
  // The operand is a position followed by a radius. The two numbers of the position are x and z,
  // so 60 arrives in Z, while the height of 10 is not given by the script.
  WaypointSetPosition(&state, G(0), NumbersOf({NumbersOf({GameValue(50.0f), GameValue(60.0f)}), GameValue(0.0f)}));
  EXPECT_EQ(g->Waypoints()[0].position.X(), 50.0f);
  EXPECT_EQ(g->Waypoints()[0].position.Y(), 10.0f);
  EXPECT_EQ(g->Waypoints()[0].position.Z(), 60.0f);
  EXPECT_EQ(g->Waypoints()[0].placement, 0.0f);
  // Not the current waypoint: no restart, an update all the same.
  EXPECT_TRUE(Machine(*g).states.empty());
  EXPECT_EQ(network.messages.size(), 1u);

  // With a radius the point is scattered, so the check is on the distance from the centre and not
  // on an exact position. The radius itself is kept in placement.
  WaypointSetPosition(&state, G(0), NumbersOf({NumbersOf({GameValue(50.0f), GameValue(60.0f)}), GameValue(20.0f)}));
  const Vector3P placed = g->Waypoints()[0].position;
  EXPECT_LE(std::hypot(placed.X() - 50.0f, placed.Z() - 60.0f), 20.0f);
  EXPECT_EQ(g->Waypoints()[0].placement, 20.0f);
  // A negative radius scatters nothing, so X is exactly 50 again, yet the value is stored as
  // given.
  WaypointSetPosition(&state, G(0), NumbersOf({NumbersOf({GameValue(50.0f), GameValue(60.0f)}), GameValue(-3.0f)}));
  EXPECT_EQ(g->Waypoints()[0].position.X(), 50.0f);
  EXPECT_EQ(g->Waypoints()[0].placement, -3.0f);

  // This command takes a bare position without a radius and resets the placement, here from -3 to
  // 0.
  WpSetPos(&state, G(0), NumbersOf({GameValue(70.0f), GameValue(80.0f)}));
  EXPECT_EQ(g->Waypoints()[0].position.X(), 70.0f);
  EXPECT_EQ(g->Waypoints()[0].position.Z(), 80.0f);
  EXPECT_EQ(g->Waypoints()[0].placement, 0.0f);

  const struct {
    // The error text gives the size found and then the size expected. A position of one number
    // reports "dim 1 3", although two numbers are accepted above; an operand without a radius
    // reports "dim 1 2".
    GameValue operand;
    EvalError error;
    const char *text;
  } malformed[] = {
      {NumbersOf({NumbersOf({GameValue(1.0f)}), GameValue(0.0f)}), EvalDim, "dim 1 3"},
      {NumbersOf({NumbersOf({GameValue(1.0f), GameValue(2.0f)}), GameValue("r")}), EvalType, ""},
      {NumbersOf({NumbersOf({GameValue(1.0f), GameValue(2.0f)})}), EvalDim, "dim 1 2"},
  };
  for (const auto &c : malformed) {
    Reset();
    WaypointSetPosition(&state, G(0), c.operand);
    EXPECT_EQ(state.GetError(), c.error);
    if (*c.text) {
      EXPECT_EQ(Error(), c.text);
    }
    EXPECT_TRUE(network.messages.empty());
    EXPECT_EQ(g->Waypoints()[0].position.X(), 70.0f);
  }

  // The current waypoint: "Turn", and the waypoints stamped for the
  // camera's group.
  Ref<WpStampUI> ui = new WpStampUI;
  world.SetInGameUI(ui.GetRef());
  Ref<AIBrain> cameraBrain = new AIBrain();
  // The stamp depends on the camera's brain being in the group whose waypoint changes, so the
  // brain joins g before the position is set.
  cameraBrain->SetGroup(g.GetRef());
  world.camera = cameraBrain.GetRef();
  Glob().time = 4321;
  WaypointSetPosition(&state, G(1), NumbersOf({NumbersOf({GameValue(5.0f), GameValue(6.0f)}), GameValue(0.0f)}));
  // Comparing the whole list shows that the machine was restarted exactly once.
  EXPECT_EQ(Machine(*g).states, std::vector<int>{WaypointStateTurn});
  EXPECT_EQ(ui->WaypointsChangedTime(), 4321);
  // The interface belongs to this test's scope and the world outlives it, so it is detached before
  // the scope ends.
  world.SetInGameUI(nullptr);
  cameraBrain->SetGroup(nullptr);
}

TEST_F(WaypointCommands, TypeChangesRestartTheCurrentOrAFinishedMachine) {
  const struct {
    // The machine stands at waypoint 1 in each row. Changing that waypoint restarts a running
    // machine; changing waypoint 0 restarts it just when the machine has already succeeded, and
    // leaves a running one alone.
    int index;
    int machineState;
    bool restarts;
  } cases[] = {{1, 5, true}, {0, WaypointStateSucceed, true}, {0, 5, false}};
  for (const auto &c : cases) {
    StartMachine(*g, 1, c.machineState);
    WaypointSetType(&state, G(float(c.index)), GameValue("hold"));
    EXPECT_EQ(Machine(*g).states.size(), c.restarts ? 1u : 0u) << c.index;
    if (c.restarts) {
      EXPECT_EQ(Machine(*g).GetState(), WaypointStateTurn);
    }
  }
  StartMachine(*g, 1, 5);
  // A formation change does not restart the machine, even on the current waypoint.
  WaypointSetFormation(&state, G(1), GameValue("line"));
  EXPECT_TRUE(Machine(*g).states.empty());
}

// ---- attachments ----

TEST_F(WaypointCommands, VehiclesAndStaticObjectsAreAttached) {
  // GameValueExt accepts groups as well as objects, so the cast picks the object form. It matters
  // most for the null pointer below, which has no type of its own.
  WaypointAttachVehicle(&state, G(0), GameValueExt(static_cast<Object *>(vehicles[2].GetRef())));
  EXPECT_EQ(g->Waypoints()[0].id, 2);
  EXPECT_EQ(GetValueObject(WaypointGetAttachedVehicle(&state, G(0))), vehicles[2].GetRef());
  // A null vehicle detaches, which is stored as id -1. The soldier below ends the same way,
  // because the world's vehicle map does not hold it.
  WaypointAttachVehicle(&state, G(0), GameValueExt(static_cast<Object *>(nullptr)));
  EXPECT_EQ(g->Waypoints()[0].id, -1);
  EXPECT_EQ(GetValueObject(WaypointGetAttachedVehicle(&state, G(0))), nullptr);
  WaypointAttachVehicle(&state, G(0), GameValueExt(static_cast<Object *>(soldier.GetRef())));
  EXPECT_EQ(g->Waypoints()[0].id, -1);
  Reset();
  // Set to 1 first, so that a refused operand can be told from one that detaches and leaves -1.
  g->Waypoints()[0].id = 1;
  WaypointAttachVehicle(&state, G(0), GameValue(1.0f));
  EXPECT_EQ(state.GetError(), EvalType);
  EXPECT_EQ(g->Waypoints()[0].id, 1);
  EXPECT_TRUE(network.messages.empty());

  Object *m = land.Place(nullptr, Vector3P(15, 10, 15));
  ASSERT_NE(m, nullptr);
  const int32_t mid = m->GetObjectId().Encode();
  // A static object can be attached as an object or by its encoded id; both store the same number.
  // The field is zeroed between the two calls so that the second cannot pass on the first one's
  // result.
  WaypointAttachObject(&state, G(0), GameValueExt(m));
  EXPECT_EQ(g->Waypoints()[0].idObject, mid);
  EXPECT_EQ(GetValueObject(WaypointGetAttachedObject(&state, G(0))), m);
  g->Waypoints()[0].idObject = 0;
  WaypointAttachObject(&state, G(0), GameValue(float(mid)));
  EXPECT_EQ(GetValueObject(WaypointGetAttachedObject(&state, G(0))), m);
  Reset();
  // Unlike a null vehicle, a null object does not detach: the old id stays and no update is sent.
  WaypointAttachObject(&state, G(0), GameValueExt(static_cast<Object *>(nullptr)));
  EXPECT_EQ(g->Waypoints()[0].idObject, mid);
  EXPECT_TRUE(network.messages.empty());
  // An id whose square lies outside the map names nothing.
  const int32_t outside = ObjectId::Static(900, 900, 0).Encode();
  // The writer stores the number without looking the object up. The lookup happens in the reader,
  // which reports the bad square and answers null.
  WaypointAttachObject(&state, G(0), GameValue(float(outside)));
  EXPECT_EQ(g->Waypoints()[0].idObject, outside);
  banktest::FrameLines reports;
  EXPECT_EQ(GetValueObject(WaypointGetAttachedObject(&state, G(0))), nullptr);
  EXPECT_TRUE(reports.Has("Accessing static object outside landscape"));
  // An index past the objects of a square inside the map names nothing.
  WaypointAttachObject(&state, G(0), GameValue(float(ObjectId::Static(1, 1, 40).Encode())));
  EXPECT_EQ(GetValueObject(WaypointGetAttachedObject(&state, G(0))), nullptr);
}

// ---- the current waypoint ----

TEST_F(WaypointCommands, TheCurrentWaypointMovesOnlyWithinItsGroup) {
  // The old waypoint's statement runs with the group's "this" and
  // "thisList" (no leader, no units here).
  g->Waypoints()[1].expActiv = "wpOldThis = this; wpOldList = thisList";
  // The text was assigned straight to the field, so it has to be compiled by hand;
  // WaypointSetStatements would have done so itself.
  g->Waypoints()[1].CompileStatements();
  // Leaving waypoint 1 runs its statement, makes waypoint 2 current and restarts the machine once.
  WaypointSetCurrent(&state, GameValueExt(g.GetRef()), G(2));
  EXPECT_EQ(g->GetCurrentWaypoint(), 2);
  EXPECT_EQ(Machine(*g).states, std::vector<int>{WaypointStateTurn});
  // Waypoint statements run in the global game state with the world's mission namespace, not in
  // the fixture's own state, so their variables are looked up there.
  GameState &global = GlobalGameState();
  const GameValue list = global.Evaluate("wpOldList", nullptr, world.GetMissionNamespace());
  ASSERT_EQ(list.GetType(), GameArray) << "the statement ran";
  EXPECT_EQ(list.GetArray().Size(), 0);
  const GameValue self = global.Evaluate("wpOldThis", nullptr, world.GetMissionNamespace());
  EXPECT_EQ(self.GetType(), GameObject);
  EXPECT_EQ(GetValueObject(self), nullptr);
  // Changing the current waypoint stays local; the other machines are sent nothing.
  EXPECT_TRUE(network.messages.empty());
  Machine(*g).states.clear();
  // Neither call may do anything: the first address belongs to another group, and the second names
  // the waypoint that is already current.
  WaypointSetCurrent(&state, GameValueExt(g.GetRef()), H(0));
  WaypointSetCurrent(&state, GameValueExt(g.GetRef()), G(2));
  EXPECT_EQ(g->GetCurrentWaypoint(), 2);
  EXPECT_TRUE(Machine(*g).states.empty());
}

// ---- updates ----

TEST_F(WaypointCommands, UpdatesWaitForTheMissionAndNeedAClient) {
  const struct {
    // Sending starts at the mission-received state and goes on in the later ones, so the state
    // three above sends and the state one below does not. Without a client nothing is sent,
    // whatever the state.
    bool client;
    int32_t state;
    bool sent;
  } cases[] = {{true, NetworkManager::ClientStateMissionReceived, true},
               {true, NetworkManager::ClientStateMissionReceived + 3, true},
               {true, NetworkManager::ClientStateMissionReceived - 1, false},
               {false, NetworkManager::ClientStateMissionReceived, false}};
  for (const auto &c : cases) {
    network.hasClient = c.client;
    network.clientState = c.state;
    Reset();
    // Written twice with the same text, because an update is sent for each write and not just for
    // a changed value.
    WaypointSetDescription(&state, G(0), GameValue("same"));
    WaypointSetDescription(&state, G(0), GameValue("same"));
    WaypointAdd(&state, GameValueExt(g.GetRef()), NumbersOf({NumbersOf({GameValue(1.0f), GameValue(2.0f)}), GameValue(0.0f)}));
    // Removes the waypoint added at index 3 just before, so each row starts with three waypoints.
    // In the rows that send, the order is two updates, the creation and the deletion.
    WaypointDelete(&state, G(3));
    EXPECT_EQ(network.messages.size(), c.sent ? 4u : 0u) << c.state;
    // The waypoints change locally in each row, including those where nothing is sent.
    EXPECT_EQ(g->Waypoints()[0].description, RString("same"));
    EXPECT_EQ(g->Waypoints().Size(), 3);
    if (c.sent) {
      EXPECT_EQ(network.messages[2].type, NetworkManager::WaypointCreateMessage);
      EXPECT_EQ(network.messages[2].index, 3);
      EXPECT_EQ(network.messages[3].type, NetworkManager::WaypointDeleteMessage);
      EXPECT_EQ(network.messages[0].description, RString("same"));
      EXPECT_TRUE(network.messages[3].description.IsEmpty()) << "a deletion carries a default waypoint";
    }
  }
}

// ---- adding and deleting ----

TEST_F(WaypointCommands, AddingPlacesAWaypointAndAnswersItsAddress) {
  const GameValue group = GameValueExt(g.GetRef());
  auto at = [](float x, float y) { return NumbersOf({GameValue(x), GameValue(y)}); };
  const struct {
    // The operand is position, radius and an optional index. Inserting at 1, the current waypoint,
    // restarts the machine; inserting at 0 does not. An index of -1 or one equal to the count
    // appends, so both answer 3, and 0.5 rounds to 0.
    GameValue operand;
    int index;  // the index answered, -1 for the prepared failure
    bool restart;
  } cases[] = {
      {NumbersOf({at(50, 60), GameValue(0.0f)}), 3, false},
      {NumbersOf({at(50, 60), GameValue(0.0f), GameValue(1.0f)}), 1, true},
      {NumbersOf({at(50, 60), GameValue(0.0f), GameValue(3.0f)}), 3, false},
      {NumbersOf({at(50, 60), GameValue(0.0f), GameValue(-1.0f)}), 3, false},
      {NumbersOf({at(50, 60), GameValue(0.0f), GameValue(0.5f)}), 0, false},
      {NumbersOf({at(50, 60), GameValue("r")}), -1, false},
      {NumbersOf({NumbersOf({GameValue(1.0f)}), GameValue(0.0f)}), -1, false},
  };
  for (const auto &c : cases) {
    // Each row needs three waypoints with waypoint 1 current, and the row before may have added
    // one, so the group is built anew.
    g = MakeGroup({Vector3P(0, 10, 0), Vector3P(100, 10, 0), Vector3P(200, 10, 0)});
    StartMachine(*g, 1, 5);
    Reset();
    const GameArrayType result = WaypointAdd(&state, GameValueExt(g.GetRef()), c.operand).GetArray();
    ASSERT_EQ(result.Size(), 2);
    EXPECT_EQ(result[1].GetScalar(), float(c.index));
    EXPECT_EQ(GetValueGroup(result[0]), c.index >= 0 ? g.GetRef() : nullptr);
    EXPECT_EQ(g->Waypoints().Size(), c.index >= 0 ? 4 : 3);
    EXPECT_EQ(Machine(*g).states.size(), c.restart ? 1u : 0u) << c.index;
    if (c.index < 0) {
      EXPECT_NE(state.GetError(), EvalOK);
      // The answered index is -1 here and must not be used to reach into the waypoints below.
      continue;
    }
    const AIWaypoint &added = g->Waypoints()[c.index];
    EXPECT_EQ(added.position.X(), 50.0f);
    EXPECT_EQ(added.position.Y(), 10.0f);
    EXPECT_EQ(added.position.Z(), 60.0f);
    // An added waypoint is given a move type at once, where a plainly constructed one reads as
    // undefined.
    EXPECT_EQ(added.type, AIWaypoint::TypeMove);
    EXPECT_EQ(added.showWP, 1);
    ASSERT_EQ(network.messages.size(), 1u);
    EXPECT_EQ(network.messages[0].type, NetworkManager::WaypointCreateMessage);
    EXPECT_EQ(network.messages[0].index, c.index);
  }
  (void)group;
  // A finished machine goes on with an appended waypoint.
  StartMachine(*g, 1, WaypointStateSucceed);
  // Appending does not restart a running machine, as the first row shows. A machine that has
  // succeeded would otherwise never reach the new waypoint.
  WaypointAdd(&state, GameValueExt(g.GetRef()), NumbersOf({at(1, 2), GameValue(0.0f)}));
  EXPECT_EQ(Machine(*g).states, std::vector<int>{WaypointStateTurn});

  GRandGen = RandomGenerator(0, 3);
  const GameArrayType placed = WaypointAdd(&state, GameValueExt(g.GetRef()), NumbersOf({at(50, 60), GameValue(20.0f)})).GetArray();
  // The index is taken from the answer, because the earlier additions have moved the end of the
  // list.
  const AIWaypoint &random = g->Waypoints()[int(placed[1].GetScalar())];
  EXPECT_LE(std::hypot(random.position.X() - 50.0f, random.position.Z() - 60.0f), 20.0f);
  EXPECT_EQ(random.placement, 20.0f);

  Reset();
  const int before = g->Waypoints().Size();
  // A null group gives the prepared failure, an array of two whose index is -1, so scripts can
  // still take the answer apart.
  const GameArrayType none = WaypointAdd(&state, Address(nullptr, 0).GetArray()[0], NumbersOf({at(1, 2), GameValue(0.0f)})).GetArray();
  ASSERT_EQ(none.Size(), 2);
  EXPECT_EQ(none[1].GetScalar(), -1.0f);
  // Too many elements are refused before that failure answer is prepared, so the result is not an
  // array at all.
  const GameValue four = WaypointAdd(&state, GameValueExt(g.GetRef()),
                                     NumbersOf({at(1, 2), GameValue(0.0f), GameValue(0.0f), GameValue(0.0f)}));
  EXPECT_EQ(state.GetError(), EvalDim);
  EXPECT_EQ(Error(), "dim 4 3");
  EXPECT_NE(four.GetType(), GameArray);
  EXPECT_EQ(g->Waypoints().Size(), before);
}

TEST_F(WaypointCommands, DeletingShiftsTheCurrentWaypoint) {
  WaypointDelete(&state, G(0));
  EXPECT_EQ(g->Waypoints().Size(), 2);
  EXPECT_EQ(g->Waypoints()[0].position.X(), 100.0f);
  // The current index drops from 1 to 0 together with its waypoint, the one at x 100. The machine
  // stays at the same waypoint and is therefore not restarted.
  EXPECT_EQ(g->GetCurrentWaypoint(), 0);
  ASSERT_EQ(network.messages.size(), 1u);
  EXPECT_EQ(network.messages[0].type, NetworkManager::WaypointDeleteMessage);
  EXPECT_EQ(network.messages[0].index, 0);
  EXPECT_TRUE(Machine(*g).states.empty());
  WaypointDelete(&state, G(0));
  // Waypoint 0 was the current one this time, so the machine has to start over with the waypoint
  // that took its place.
  EXPECT_EQ(Machine(*g).states, std::vector<int>{WaypointStateTurn});

  Ref<AIGroup> j = MakeGroup({Vector3P(0, 10, 0), Vector3P(1, 10, 0)});
  // Group j never got a machine, and g has no waypoint 9. Both deletions leave the lists as they
  // are.
  WaypointDelete(&state, Address(j.GetRef(), 0));
  WaypointDelete(&state, G(9));
  EXPECT_EQ(j->Waypoints().Size(), 2);
  EXPECT_EQ(g->Waypoints().Size(), 1);
  WaypointDelete(&state, NumbersOf({GameValueExt(g.GetRef())}));
  EXPECT_EQ(state.GetError(), EvalDim);
  EXPECT_EQ(Error(), "dim 1 2");
  Reset();
  WaypointDelete(&state, NumbersOf({GameValueExt(g.GetRef()), GameValue("0")}));
  EXPECT_EQ(state.GetError(), EvalType);
  EXPECT_EQ(g->Waypoints().Size(), 1);
}

// ---- synchronizations ----

TEST_F(WaypointCommands, WaypointSynchronizationsReplaceTheSourcesOwnOnly) {
  // One made towards g0 from h0 stays through both calls.
  WaypointSynchronize(&state, H(0), NumbersOf({G(0)}));
  // Record 0 has h0 as its source and g0 as its target. Both waypoints list its id, but it belongs
  // to h0.
  ASSERT_EQ(world.NSynchronizations(), 1);
  Reset();
  WaypointSynchronize(&state, G(0), NumbersOf({H(0), H(1)}));
  ASSERT_EQ(world.NSynchronizations(), 3);
  // The target's group comes first in a record and the source's second, so h precedes g in the two
  // records made from g0. Neither has a trigger in it.
  for (int id = 1; id <= 2; ++id) {
    const SyncRecord *record = world.GetSynchronization(id);
    ASSERT_EQ(record->Groups().Size(), 2);
    EXPECT_EQ(record->Groups()[0].GetLink(), h.GetRef());
    EXPECT_EQ(record->Groups()[1].GetLink(), g.GetRef());
    EXPECT_EQ(record->Sensors().Size(), 0);
  }
  EXPECT_EQ(Ids(g->Waypoints()[0]), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(Ids(h->Waypoints()[0]), (std::vector<int>{0, 1}));
  EXPECT_EQ(Ids(h->Waypoints()[1]), (std::vector<int>{2}));
  // Each target is sent as it is linked and the source once at the end, so two targets make three
  // messages.
  ASSERT_EQ(network.messages.size(), 3u);
  EXPECT_EQ(network.messages[0].group, h.GetRef());
  EXPECT_EQ(network.messages[0].index, 0);
  EXPECT_EQ(network.messages[1].index, 1);
  EXPECT_EQ(network.messages[2].group, g.GetRef());

  WaypointSynchronize(&state, G(0), NumbersOf({H(1)}));
  // Records are emptied and not removed. Their ids are indices into the world's list, so old ids
  // stay valid and the new record gets id 3.
  EXPECT_EQ(world.NSynchronizations(), 4);
  EXPECT_EQ(world.GetSynchronization(1)->Groups().Size(), 0);
  EXPECT_EQ(world.GetSynchronization(2)->Groups().Size(), 0);
  // Records 1 and 2 came from g0 and are gone from both ends, while record 0 came from h0 and
  // survives.
  EXPECT_EQ(Ids(g->Waypoints()[0]), (std::vector<int>{0, 3}));
  EXPECT_EQ(Ids(h->Waypoints()[0]), (std::vector<int>{0}));
  EXPECT_EQ(Ids(h->Waypoints()[1]), (std::vector<int>{3}));

  // Targets that name nothing are skipped; malformed ones change nothing.
  WaypointSynchronize(&state, G(0), NumbersOf({H(7), H(1)}));
  EXPECT_EQ(Ids(g->Waypoints()[0]), (std::vector<int>{0, 4}));
  const int records = world.NSynchronizations();
  Reset();
  WaypointSynchronize(&state, G(0), NumbersOf({GameValue(5.0f)}));
  EXPECT_EQ(state.GetError(), EvalType);
  Reset();
  // The first target is valid and the second lacks an index. The whole list is checked before the
  // old records are touched, so the good target is not linked either.
  WaypointSynchronize(&state, G(0), NumbersOf({H(1), NumbersOf({GameValueExt(h.GetRef())})}));
  EXPECT_EQ(state.GetError(), EvalDim);
  EXPECT_EQ(world.NSynchronizations(), records);
  EXPECT_EQ(Ids(g->Waypoints()[0]), (std::vector<int>{0, 4}));
  EXPECT_TRUE(network.messages.empty());
}

TEST_F(WaypointCommands, SavedIdsOutsideOrEmptiedAreSkipped) {
  // Makes record 0 with h0. The next call replaces it with record 1 towards h1, leaving record 0
  // without groups.
  WaypointSynchronize(&state, G(0), NumbersOf({H(0)}));
  WaypointSynchronize(&state, G(0), NumbersOf({H(1)}));
  // Record 0 is emptied now; put it back with an id past every record.
  g->Waypoints()[0].synchronizations.Add(0);
  g->Waypoints()[0].synchronizations.Add(99);
  banktest::FrameLines reports;
  // The list holds 1, 0 and 99 at this point. Record 1 is replaced, 99 disappears, the emptied 0
  // stays, and the new record gets id 2. Both odd ids are reported instead of being followed.
  WaypointSynchronize(&state, G(0), NumbersOf({H(0)}));
  EXPECT_TRUE(reports.Has("gameStateExt"));
  EXPECT_TRUE(reports.Has("sync.groups.Size() == 2"));
  EXPECT_EQ(Ids(g->Waypoints()[0]), (std::vector<int>{0, 2}));
  EXPECT_EQ(Ids(h->Waypoints()[0]), (std::vector<int>{2}));
  EXPECT_TRUE(h->Waypoints()[1].synchronizations.Size() == 0);
}

TEST_F(WaypointCommands, TriggerSynchronizationsAreReplacedWhole) {
  const GameValue t = GameValueExt(static_cast<Object *>(trigger.GetRef()));
  // Makes one record per waypoint, each holding the trigger and a single group. The trigger lists
  // both ids and each waypoint its own; a message is sent for each waypoint and none for the
  // trigger.
  TriggerSynchronize(&state, t, NumbersOf({G(0), H(1)}));
  ASSERT_EQ(world.NSynchronizations(), 2);
  EXPECT_EQ(world.GetSynchronization(0)->Sensors().Size(), 1);
  EXPECT_EQ(world.GetSynchronization(0)->Sensors()[0].sensor.GetLink(), trigger.GetRef());
  EXPECT_TRUE(world.GetSynchronization(0)->Sensors()[0].blocking);
  EXPECT_EQ(world.GetSynchronization(0)->Groups()[0].GetLink(), g.GetRef());
  EXPECT_EQ(world.GetSynchronization(1)->Groups()[0].GetLink(), h.GetRef());
  EXPECT_EQ(trigger->Synchronizations().Size(), 2);
  EXPECT_EQ(Ids(g->Waypoints()[0]), (std::vector<int>{0}));
  EXPECT_EQ(Ids(h->Waypoints()[1]), (std::vector<int>{1}));
  EXPECT_EQ(network.messages.size(), 2u);

  // A waypoint synchronization of g0 keeps the trigger's record.
  WaypointSynchronize(&state, G(0), NumbersOf({H(0)}));
  // Record 0 contains a trigger, so replacing the waypoint's own synchronizations does not touch
  // it.
  EXPECT_EQ(Ids(g->Waypoints()[0]), (std::vector<int>{0, 2}));

  // All records of the trigger are dropped, including the one with h1, which the new list does not
  // name. Record 2 links two waypoints and stays, and the new record gets id 3.
  TriggerSynchronize(&state, t, NumbersOf({H(0)}));
  EXPECT_EQ(world.GetSynchronization(0)->Sensors().Size(), 0);
  EXPECT_EQ(world.GetSynchronization(0)->Groups().Size(), 0);
  EXPECT_EQ(Ids(g->Waypoints()[0]), (std::vector<int>{2}));
  EXPECT_EQ(h->Waypoints()[1].synchronizations.Size(), 0);
  ASSERT_EQ(trigger->Synchronizations().Size(), 1);
  EXPECT_EQ(trigger->Synchronizations()[0], 3);

  // An empty list is a valid way to clear the trigger. Waypoint h0 loses id 3 and keeps id 2, its
  // link with g0.
  TriggerSynchronize(&state, t, NumbersOf({}));
  EXPECT_EQ(trigger->Synchronizations().Size(), 0);
  EXPECT_EQ(world.GetSynchronization(3)->Groups().Size(), 0);
  EXPECT_EQ(Ids(h->Waypoints()[0]), (std::vector<int>{2}));

  const int records = world.NSynchronizations();
  // The soldier is not a trigger, so the call makes no record.
  TriggerSynchronize(&state, GameValueExt(static_cast<Object *>(soldier.GetRef())), NumbersOf({G(1)}));
  EXPECT_EQ(world.NSynchronizations(), records);
}

TEST_F(WaypointCommands, SynchronizedObjectsAreKeptOnceAndOnlyEntities) {
  const GameValue s = GameValueExt(static_cast<Object *>(soldier.GetRef()));
  const GameValue t = GameValueExt(static_cast<Object *>(trigger.GetRef()));
  const GameValue k = GameValueExt(static_cast<Object *>(vehicles[2].GetRef()));
  // The trigger is passed over without an error and the repeated vehicle is stored once, so three
  // elements leave one entry in the brain of the soldier.
  ObjAddSynchonizedObjects(&state, s, NumbersOf({t, k, k}));
  ASSERT_EQ(soldierBrain->SynchronizedObjects().Size(), 1);
  EXPECT_EQ(soldierBrain->SynchronizedObjects()[0].GetLink(), vehicles[2].GetRef());
  ObjAddSynchonizedObjects(&state, s, NumbersOf({k, GameValue(5.0f)}));
  EXPECT_EQ(state.GetError(), EvalType);
  EXPECT_EQ(soldierBrain->SynchronizedObjects().Size(), 1);
  Reset();
  ObjRemoveSynchonizedObjects(&state, s, NumbersOf({k}));
  EXPECT_EQ(soldierBrain->SynchronizedObjects().Size(), 0);
  // These lists are kept in the brain alone; neither adding nor removing sends a waypoint update.
  EXPECT_TRUE(network.messages.empty());
}

} // namespace waypointcommandstest
