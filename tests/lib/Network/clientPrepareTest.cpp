// The game preparation on the client: the unit of a role made from the
// mission template (a soldier in a new local group, the crew of a vehicle),
// with its announcement to the server, and the refusals of a role, a centre,
// a group, a template record or a crew that is not there.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Network/customFiles.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/playerRole.hpp"
#include "lib/Network/sessionMessages.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/transportType.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"
#include "tests/lib/Network/sessionTransportPair.hpp"
#include "tests/support/tempDir.hpp"

namespace clientpreparetest {

// One number serves as player, owner and creator id, so a role with this player counts as the
// client's own and new objects carry 17 as their creator.
constexpr int32_t OwnId = 17;

// The format joins one name of each part, from Red-1 to Green-3. Two times three gives six names,
// and the number of names limits the groups of a centre.
constexpr const char *GroupNamesConfig = R"(
class CfgWorlds {
  groupNameFormat = "%Alpha-%Beta";
  class Alpha { class First { name = "Red"; }; class Second { name = "Green"; }; };
  class Beta { class One { name = "1"; }; class Two { name = "2"; }; class Three { name = "3"; }; };
};
)";

// A vehicle type whose crew is the class the test names.
class CrewedType : public TransportType {
public:
  // There is no config entry to read the crew from, so it is written straight into the type.
  explicit CrewedType(const char *crew) : TransportType(ParamEntryPtr()) { _crew = crew; }
};

class PrepareClient : public NetworkClientEndpoint {
public:
  using NetworkClientEndpoint::NetworkClientEndpoint;
  // Notes the type first and then sends as usual, so sent holds the order of the calls while the
  // real path still runs.
  int32_t SendNetworkMessage(int32_t to, NetworkMessage *message, int32_t type, int32_t flags) override {
    sent.push_back(type);
    return NetworkClientEndpoint::SendNetworkMessage(to, message, type, flags);
  }
  // "Soldier" is a person; "Truck" a vehicle crewed by "Soldier", "Broken"
  // one crewed by a class that does not exist.
  Ref<Entity> NewRoleEntity(const RString &typeName) override {
    // An empty string may hold a null pointer, which must not go into a std::string.
    const std::string name = typeName.Data() ? typeName.Data() : "";
    made.push_back(name);
    if (name == "Soldier") return new Person(nullptr, nullptr, CreateObjectId{});
    if (name == "Truck") return new Transport(nullptr, truck, CreateObjectId{});
    if (name == "Broken") return new Transport(nullptr, broken, CreateObjectId{});
    // An unknown class gives no entity. This is how the crew "NoSuchClass" of a "Broken" vehicle
    // fails.
    return nullptr;
  }
  int Count(int32_t type) const {
    int n = 0;
    for (int32_t t : sent) n += t == type;
    return n;
  }
  // The client holds the two types, and the vehicles made above are given them at their creation.
  Ref<CrewedType> truck = new CrewedType("Soldier");
  Ref<CrewedType> broken = new CrewedType("NoSuchClass");
  std::vector<int32_t> sent;
  std::vector<std::string> made;
};

class PrepareManager : public NetworkManager {
public:
  NetworkClient *GetClient() const override { return client; }
  NetworkClient *client = nullptr;
};

class ClientPrepareTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Set before the client exists, so that the player number handed out by the transport matches
    // OwnId.
    pair.nextPlayer = OwnId;
    client = std::make_unique<PrepareClient>(&manager, RString("host"), RString());
    client->SetOwnPlayer(OwnId);
    client->SetCreatorId(OwnId);
    manager.client = client.get();
    // The formats come before any role is made, because the messages that follow are written by
    // them.
    ASSERT_EQ(clienttest::ReceiveServerFormats(*client), NMTN - 4);
    client->OnClientStateChanged(NCSBriefingRead);
    // Just the west side gets a centre, which is what makes an east role fail for want of one.
    scope.world.SetCenter(TWest, new AICenter(TWest));
    // Two parts of three names: room for six groups a side.
    Pars().Clear();
    ASSERT_EQ(Pars().ParseText(GroupNamesConfig, std::strlen(GroupNamesConfig), "config.cpp"), LSOK);
    // The tables are built from the parsed config, so this has to follow ParseText.
    AIGroup::InitNameTables(Pars().FindEntry("CfgWorlds"));
    ASSERT_EQ(AIGroup::GetNameCount(), 6);
    // The template: an east group, then two west groups (a soldier leader
    // and a truck; a broken vehicle).
    ArcadeTemplate &mission = GMissionTemplate();
    mission.Clear();
    // With the east group in front, group 0 of the west side is group 1 of the template. A role's
    // index counts within its side, and a lookup that ignored sides would pick the wrong group.
    mission.groups.Access(0).side = TEast;
    mission.groups[0].units.Access(0).vehicle = "Soldier";
    ArcadeGroup &first = mission.groups.Access(1);
    first.side = TWest;
    first.units.Access(0).vehicle = "Soldier";
    first.units[0].leader = true;
    first.units[0].position = Vector3P(10, 0, 20);
    first.units.Access(1).vehicle = "Truck";
    first.units.Access(2).vehicle = "Soldier";
    // This is the one unit with an init statement, so NMTVehicleInit is expected for its role and
    // not for the leader's.
    first.units[2].init = "x = 1";
    ArcadeGroup &second = mission.groups.Access(2);
    second.side = TWest;
    second.units.Access(0).vehicle = "Broken";
  }
  void TearDown() override {
    // The name tables are dropped before the config they were built from is cleared.
    AIGroup::InitNameTables(ParamEntryPtr());
    Pars().Clear();
    GMissionTemplate().Clear();
    // The manager must not keep a pointer to a client that is about to be destroyed.
    manager.client = nullptr;
    client.reset();
  }
  // Answers the index of the new role in the client's list, which is what CreateRoleUnit takes.
  int32_t AddRole(int32_t side, int32_t group, int32_t unit, bool leader = false) {
    PlayerRole role;
    role.side = side;
    role.groupIndex = group;
    role.unitIndex = unit;
    role.leader = leader;
    client->GetRoles().Add(role);
    return client->GetRoles().Size() - 1;
  }
  AICenter *West() const { return scope.world.GetCenter(TWest); }

  servertest::ServerClock clock;
  clienttest::ClientConfigScope userConfig{"\n", "Alice"};
  clienttest::SessionTransportPair pair;
  entitytest::WorldScope scope;
  PrepareManager manager;
  std::unique_ptr<PrepareClient> client;
};

TEST_F(ClientPrepareTest, ARoleThatCannotBeMadeAnswersNoUnitWithItsReason) {
  struct Case {
    const char *line;
    int32_t role;
    std::function<void()> prepare;
  };
  // Each role misses by one thing. The west side has groups 0 and 1, so index 2 is past the end;
  // its first group has units 0 to 2, so unit 3 is too; group 1 holds the broken vehicle.
  const int32_t east = AddRole(TEast, 0, 0);
  const int32_t pastGroups = AddRole(TWest, 2, 0);
  const int32_t pastUnits = AddRole(TWest, 0, 3);
  const int32_t broken = AddRole(TWest, 1, 0);
  const int32_t soldier = AddRole(TWest, 0, 0);
  // The order matters: the last case fills the west centre with six groups and leaves it so, which
  // would change the reason given in any case placed after it.
  const std::vector<Case> cases = {
      {" - role not found", 99, [] {}},
      {" - role not found", -1, [] {}},
      {" - center not found", east, [] {}},
      {"Invalid crew NoSuchClass", broken, [] {}},
      // A template index past the side's groups or the group's units
      // reads nothing beyond them.
      {"gInfo", pastGroups, [] {}},
      {"role->unit < gInfo.units.Size()", pastUnits, [] {}},
      {" - cannot create group - maximal number of groups reached", soldier,
       [&] {
         while (West()->CountGroups() < AIGroup::GetNameCount()) ASSERT_TRUE(West()->AddGroup(new AIGroup(true)));
       }},
  };
  for (const Case &c : cases) {
    // Runs before the groups are counted, since the last case adds groups here and just those
    // added by CreateRoleUnit would be a failure.
    c.prepare();
    clock.logs.clear();
    clock.errors.clear();
    client->sent.clear();
    const int groups = West()->CountGroups();
    // A null group asks for a new one, so a refusal late in the work, such as a bad crew, must
    // also take back the group made for it.
    EXPECT_EQ(client->CreateRoleUnit(nullptr, c.role), nullptr) << c.line;
    EXPECT_TRUE(clock.Logged(c.line) || clock.Reported(c.line)) << c.line;
    EXPECT_TRUE(client->sent.empty()) << c.line;
    EXPECT_EQ(West()->CountGroups(), groups) << c.line << ": no group is left behind";
  }
}

TEST_F(ClientPrepareTest, ALeaderRoleMakesItsSoldierTheLeaderOfANewLocalGroupAndAnnouncesIt) {
  // The leader flag is set on the role, so the unit is made leader outright and the log says so.
  const int32_t role = AddRole(TWest, 0, 0, true);
  AIBrain *unit = client->CreateRoleUnit(nullptr, role);
  ASSERT_NE(unit, nullptr);
  EXPECT_TRUE(clock.Logged("Current mission: "));
  AIGroup *group = unit->GetGroup();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetCenter(), West());
  EXPECT_EQ(West()->GetGroup(1), group) << "the role's group id";
  EXPECT_TRUE(group->IsLocal());
  EXPECT_EQ(group->Leader(), unit);
  EXPECT_TRUE(clock.Logged("- marked as leader"));
  EXPECT_EQ(unit->GetPlayerRoleIndex(), role);
  EXPECT_EQ(unit->GetSubgroup(), group->GetMainSubgroup());
  ASSERT_NE(unit->GetPerson(), nullptr);
  EXPECT_EQ(static_cast<Person *>(unit->GetPerson())->GetBrain(), unit);
  EXPECT_NE(group->GetNetworkId().creator, 0) << "the group is announced with a new id";
  EXPECT_EQ(client->Count(NMTAttachPerson), 1);
  EXPECT_EQ(client->Count(NMTVehicleInit), 0) << "no init statement";
  // The person's creation comes before the person is attached to its brain.
  const auto at = [&](int32_t type) {
    // Finds the first place of a type in the sending order, or -1 if it was never sent.
    for (size_t i = 0; i < client->sent.size(); ++i)
      if (client->sent[i] == type) return int(i);
    return -1;
  };
  EXPECT_LT(at(NMTCreateVehicle), at(NMTAttachPerson));
  // Needed beside the comparison above: a creation that was never sent would give -1 and pass as
  // the earlier one.
  EXPECT_GE(at(NMTCreateVehicle), 0);
}

TEST_F(ClientPrepareTest, AVehicleRoleMakesTheCrewSoldierAndAnInitStatementIsSent) {
  // Into an existing group: no new group is made, the local leader stays.
  const int32_t truck = AddRole(TWest, 0, 1);
  const int32_t withInit = AddRole(TWest, 0, 2);
  AIBrain *crew = client->CreateRoleUnit(nullptr, truck);
  ASSERT_NE(crew, nullptr);
  // The vehicle comes first and its crew after it, the class being named by the vehicle's type.
  // The unit belongs to the soldier and not to the truck.
  EXPECT_EQ(client->made, (std::vector<std::string>{"Truck", "Soldier"}));
  EXPECT_NE(dynamic_cast<Person *>(crew->GetPerson()), nullptr);
  // The role is not marked as leader, but the first unit of a new group becomes its leader all the
  // same.
  EXPECT_TRUE(clock.Logged("- leader is now"));
  AIGroup *group = crew->GetGroup();
  const int groups = West()->CountGroups();
  // Forgets the messages of the crew, so the counts below belong to the second unit alone.
  client->sent.clear();
  AIBrain *second = client->CreateRoleUnit(group, withInit);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetGroup(), group);
  EXPECT_EQ(West()->CountGroups(), groups);
  // The second unit joins as a member, and the group keeps the leader it had.
  EXPECT_EQ(group->Leader(), crew);
  EXPECT_EQ(client->Count(NMTVehicleInit), 1);
  EXPECT_EQ(client->Count(NMTAttachPerson), 1);
}

TEST_F(ClientPrepareTest, AllObjectsAreAnnouncedBetweenTheStatisticsAndTheLoadedState) {
  // A role's soldier in the world's vehicles, in a new local group of the
  // west centre with its main subgroup, all announced.
  AIBrain *unit = client->CreateRoleUnit(nullptr, AddRole(TWest, 0, 0, true));
  ASSERT_NE(unit, nullptr);
  Person *person = static_cast<Person *>(unit->GetPerson());
  AIGroup *group = unit->GetGroup();
  ASSERT_NE(unit->GetSubgroup(), nullptr);
  ASSERT_NE(unit->GetSubgroup()->GetNetworkId().creator, 0);
  // A remote player plays it: its selection is announced after the centre.
  person->SetRemotePlayer(40);
  client->sent.clear();

  client->CreateAllObjects();
  const std::vector<int32_t> &sent = client->sent;
  // Five is the least that the checks below need: the statistics, the person's update, the group's
  // update, the player selection and the client state.
  ASSERT_GE(sent.size(), 5u);
  EXPECT_EQ(sent.front(), NMTMissionStats);
  EXPECT_EQ(sent.back(), NMTClientState);
  const auto at = [&](int32_t type) {
    for (size_t i = 0; i < sent.size(); ++i)
      if (sent[i] == type) return int(i);
    return -1;
  };
  const int personUpdate = at(person->GetNMType(NMCUpdateGeneric));
  const int groupUpdate = at(group->GetNMType(NMCUpdateGeneric));
  // Above 0 rules out both a missing update, which gives -1, and one sent before the statistics.
  EXPECT_GT(personUpdate, 0);
  EXPECT_LT(personUpdate, groupUpdate) << "the world's lists before the centres";
  EXPECT_GT(at(NMTSelectPlayer), groupUpdate);
  EXPECT_LT(groupUpdate, int(sent.size()) - 1);
}

// ---- the preparation of the received mission ----

// The mission switches the preparation asks for, and the world's steps.
class RecordingSession : public MissionSessionFunctions {
public:
  // Writes the call as one line of text, so that a test can compare mission, folder and parameter
  // file in one step. The display name and the reset flag are left out.
  void SetMission(RString world, RString mission, RString subdirectory, RString parameters, RString displayName,
                  bool reset) override {
    calls.push_back("mission " + Str(world) + " " + Str(mission) + " in " + Str(subdirectory) + " par " +
                    Str(parameters));
  }
  void SetCampaign(bool inUserFolder, RString directory, bool reset) override {
    calls.push_back("campaign '" + Str(directory) + "'");
  }
  static std::string Str(const RString &text) { return text.Data() ? text.Data() : ""; }
  std::vector<std::string> calls;
};

class RecordingWorld : public entitytest::WorldDouble {
public:
  // This step and the two below do nothing but leave a line in one shared list, so their order can
  // be checked without loading a landscape.
  void SwitchLandscape(const RString &worldName) override {
    calls.push_back("landscape " + RecordingSession::Str(worldName));
  }
  void ActivateAddons(const AutoArray<RString> &addons, const RString &worldName) override {
    calls.push_back("addons " + RecordingSession::Str(worldName));
  }
  void InitWeather(const WeatherIntel &intel) override { calls.push_back("weather"); }
  std::vector<std::string> calls;
};

class ClientPrepareGameTest : public ::testing::Test {
protected:
  void SetUp() override {
    pair.nextPlayer = OwnId;
    previousWorld = GWorld;
    // The global world and the mission session are replaced before the client is made, and
    // TearDown puts them back after it is gone.
    GWorld = &world;
    SetMissionSession(&session);
    client = std::make_unique<PrepareClient>(&manager, RString("host"), RString());
    client->SetOwnPlayer(OwnId);
    client->SetCreatorId(OwnId);
    manager.client = client.get();
    ASSERT_EQ(clienttest::ReceiveServerFormats(*client), NMTN - 4);
    // The file of Isle really exists in the temporary folder, while the one named by Gone is never
    // written. The client can thus find one world file and miss the other.
    const std::string wrp = dir.Write("isle.wrp", "world");
    const std::string config = "class CfgWorlds { class Isle { worldName = \"" + wrp +
                               "\"; }; class Gone { worldName = \"" + (dir / "gone.wrp") + "\"; }; };";
    Pars().Clear();
    ASSERT_EQ(Pars().ParseText(config.c_str(), config.size(), "config.cpp"), LSOK);
  }
  void TearDown() override {
    manager.client = nullptr;
    client.reset();
    Pars().Clear();
    SetMissionSession(nullptr);
    GWorld = previousWorld;
  }
  // Writes the header into a message with a sending context and passes it to the dispatch, so the
  // client reads it as if it had come from the server.
  void Receive(MissionHeaderMessage &header) {
    std::unique_ptr<NetworkMessage> message = client->CreateMessage(NMTMissionHeader);
    ASSERT_NE(message, nullptr);
    NetworkMessageContext ctx(message.get(), client->GetFormat(NMTMissionHeader), NMCCreate, true);
    ctx.SetComponent(client.get());
    ASSERT_FALSE(TransferFailed(header.TransferMsg(ctx)));
    client->HandleMessage(1, message.get(), NMTMissionHeader);
    ASSERT_NE(client->GetMissionHeader(), nullptr);
  }
  // Adds a role held by this client's player, without which the preparation finds no role
  // assigned.
  void OwnRole() {
    PlayerRole role;
    role.player = OwnId;
    client->GetRoles().Add(role);
  }

  servertest::ServerClock clock;
  clienttest::ClientConfigScope userConfig{"\n", "Alice"};
  clienttest::SessionTransportPair pair;
  testsupport::TempDir dir;
  RecordingWorld world;
  RecordingSession session;
  PrepareManager manager;
  std::unique_ptr<PrepareClient> client;
  World *previousWorld = nullptr;
};

TEST_F(ClientPrepareGameTest, AMissionWithoutIslandOrRoleGoesOnAndAMissingWorldFileStops) {
  struct Case {
    const char *name;
    const char *island;
    bool role;
    bool answer;
    const char *line;
  };
  // A missing island or role is noted and the answer is still true, while a missing world file
  // answers false. None of the three gets as far as selecting a mission.
  const Case cases[] = {
      {"no island", "", true, true, "NetworkClient::PrepareGame - no island"},
      {"no role", "Isle", false, true, "NetworkClient::PrepareGame - no role assigned"},
      {"no world file", "Gone", true, false, nullptr},
  };
  for (const Case &c : cases) {
    MissionHeaderMessage header;
    header.island = c.island;
    header.noCopy = true;
    Receive(header);
    // A received header drops the roles of the mission before.
    client->GetRoles().Clear();
    if (c.role) OwnRole();
    clock.logs.clear();
    clock.errors.clear();
    // Both lists start empty in each round, so a single entry afterwards means that a mission or a
    // world step was started.
    session.calls.clear();
    world.calls.clear();
    EXPECT_EQ(client->PrepareGame(), c.answer) << c.name;
    EXPECT_TRUE(clock.Logged("Mission ") && clock.Logged(" received")) << c.name;
    if (c.line) EXPECT_TRUE(clock.Reported(c.line) || clock.Logged(c.line)) << c.name;
    // The counts are set to unknown even when the preparation ends early, so that no number is
    // left from the mission before.
    EXPECT_EQ(client->GetPendingCreates(), -1) << c.name;
    EXPECT_EQ(client->GetPendingUpdates(), -1) << c.name;
    EXPECT_TRUE(session.calls.empty()) << c.name << ": no mission is selected";
    EXPECT_TRUE(world.calls.empty()) << c.name;
  }
}

TEST_F(ClientPrepareGameTest, TheMissionIsSelectedByNoCopyAndParametersThenTheWorldStarts) {
  const std::string par = RecordingSession::Str(GetMissionsCacheDir()) + "__cur_mp.par";
  struct Case {
    bool noCopy, params;
    std::string mission;
  };
  // The two flags work apart. With noCopy the mission keeps its own name, "attack" out of
  // "attack.Isle"; without it the received copy is named. The parameter file is passed only when
  // the header has parameters.
  const Case cases[] = {
      {true, false, "mission Isle attack in mpmissions\\ par "},
      {true, true, "mission Isle attack in mpmissions\\ par " + par},
      {false, true, "mission Isle __cur_mp in mpmissions\\ par " + par},
      {false, false, "mission Isle __CUR_MP in mpmissions\\ par "},
  };
  for (const Case &c : cases) {
    MissionHeaderMessage header;
    header.island = "Isle";
    header.fileName = "attack.Isle";
    header.fileDir = "mpmissions\\";
    header.noCopy = c.noCopy;
    header.hasMissionParams = c.params;
    header.teamSwitchEnabled = false;
    Receive(header);
    OwnRole();
    session.calls.clear();
    world.calls.clear();
    clock.logs.clear();
    // Switched on before each round, so the false found afterwards has to come from the header.
    world.SetTeamSwitchEnabled(true);
    EXPECT_TRUE(client->PrepareGame()) << c.mission;
    // The campaign is cleared, with an empty directory, before the mission is set.
    EXPECT_EQ(session.calls, (std::vector<std::string>{"campaign ''", c.mission}));
    EXPECT_TRUE(clock.Logged("  - parsed")) << c.mission;
    // The landscape comes first, then the addons for the same island, and the weather last.
    EXPECT_EQ(world.calls, (std::vector<std::string>{"landscape Isle", "addons Isle", "weather"})) << c.mission;
    EXPECT_FALSE(world.IsTeamSwitchEnabled()) << c.mission;
  }
  // The received file keeps its saves under the header's file name.
  EXPECT_EQ(RecordingSession::Str(MissionSession().GetMissionSaveName()), "attack");
}

} // namespace clientpreparetest
