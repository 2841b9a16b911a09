// The client's radio channels and voice: the radio channel a chat channel
// means for a unit, the players a channel reaches, the voice channel, the
// voice masks of the configuration and the voice values passed to the
// session transport, directly and through the manager. The fixture: the
// West centre with groups A (the own unit O and the players' units) and B,
// a vehicle with a driver and two gunners, all AI brains.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/NetTransport/voiceTopologyDiagnostics.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/userProfile.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/turret.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"
#include "tests/lib/Network/sessionTransportPair.hpp"
#include "tests/lib/Vehicles/crewedTypeFixture.hpp"
#include "tests/lib/World/objectFindingWorld.hpp"
#include "tests/support/tempDir.hpp"

namespace clientvoicetest {

// The four values in a class are listed in the order in which the transport log prints them: Robot
// shows up as "1.5 0.8 0 1" and Soft as "0.25 1.25 0.5 0". No two neighbouring values are equal,
// so swapping two neighbours changes the logged line.
const char *const VoiceMasks = R"(
class CfgVoiceMask {
  class Robot { specEnergyWeight = 1.5; pitchScale = 0.8; whisperValue = 0; roboticValue = 1; };
  class Soft { specEnergyWeight = 0.25; pitchScale = 1.25; whisperValue = 0.5; roboticValue = 0; };
};
)";

// A person with a direct-speaking channel of its own.
class SpeakingPerson : public Person {
public:
  using Person::Person;
  // Both overloads hand out the address of the member, so the pointer is stable for the person's
  // lifetime and tests can compare channels by identity.
  RadioChannel *GetRadioChannel() override { return &direct; }
  const RadioChannel *GetRadioChannel() const override { return &direct; }
  RadioChannel direct;
};

// A manager that hands its voice operations to the test's client.
class VoiceManager : public NetworkManager {
public:
  NetworkClient *GetClient() const override { return client; }
  // Borrowed, not owned. While it stays null the manager has to answer with its defaults.
  NetworkClient *client = nullptr;
};

class ClientVoiceTest : public crewtest::CrewedTypeTest {
protected:
  void SetUp() override {
    UseWorld(world, 50000);
    // Crew types and voice masks go in as one configuration text, so a test can connect with a
    // named mask without loading anything further.
    UseCrew(std::string(crewtest::TwoTurretTankConfig) + VoiceMasks);
    _previousConfig = GameConfigFileName;
    _configPath = configDir.Write("Quillomere.cfg", "\n");
    // The global keeps a bare character pointer, so the path it points into is a member that lives
    // until TearDown puts the previous pointer back.
    GameConfigFileName = _configPath.c_str();
    _previousMask = GVoiceMask;
    GVoiceMask = "Robot";
    crewType = typetest::LoadType<EntityAITypePlain>("Crewman");
    center = new AICenter(TWest);
    world.SetCenter(TWest, center);
    center->SetSideRadio(new RadioChannel());
    center->SetCommandRadio(new RadioChannel());
    groupA = NewGroup(1);
    groupB = NewGroup(2);
    vehicle = new Transport(Make("Fixture"), nullptr, true);
    // The own unit gets player 3, the number Connect uses by default, so client and real player
    // agree on who is speaking.
    own = Unit(groupA, 3);
    world.SetRealPlayer(PersonOf(own));
  }
  void TearDown() override {
    // The client goes first, while the world, the units and the real player it works with still
    // exist.
    client.reset();
    world.SetRealPlayer(nullptr);
    if (vehicle) {
      // Seats are emptied before the persons are released, so the vehicle is not left pointing at
      // its crew.
      vehicle->SetDriver(nullptr);
      for (const Ref<Turret> &turret : vehicle->GetTurrets()) turret->SetGunner(nullptr);
    }
    vehicle = nullptr;
    // Unit links person and brain in both directions; cutting one side here keeps the pair from
    // holding on to each other once the lists are cleared.
    for (Person *person : persons) person->SetBrain(nullptr);
    persons.clear();
    brains.clear();
    groupA = groupB = looseGroup = nullptr;
    world.SetCenter(TWest, nullptr);
    center = nullptr;
    crewType = nullptr;
    GVoiceMask = _previousMask;
    GameConfigFileName = _previousConfig;
    // The base class cleans up last, after the fixture has dropped its own references to the type,
    // the vehicle and the centre.
    crewtest::CrewedTypeTest::TearDown();
  }

  AIGroup *NewGroup(int id) {
    Ref<AIGroup> group = new AIGroup();
    EXPECT_TRUE(center->AddGroup(group, id));
    // Each group gets a radio of its own, so a channel taken from the wrong group shows up as a
    // different pointer.
    group->SetRadio(new RadioChannel());
    return group;
  }
  // A unit of the group whose person the player (1: the AI) leads.
  AIBrain *Unit(AIGroup *group, int32_t player) {
    // The id is taken before the person is appended: the own unit becomes 101, the next one 102,
    // and so on without repeats within a test.
    const int32_t id = int32_t(101 + persons.size());
    persons.push_back(new SpeakingPerson(nullptr, crewType, CreateObjectId{id, ObjectId(id)}));
    persons.back()->SetRemotePlayer(player);
    brains.push_back(new AIBrain());
    brains.back()->SetPerson(persons.back());
    persons.back()->SetBrain(brains.back());
    // With a null group the unit stays ungrouped, which the tests use for a player outside any
    // side structure. Otherwise the order of the calls sets the order in the group, and so the
    // expected order of players.
    if (group) group->AddUnit(brains.back());
    return brains.back();
  }
  // The unit sits in the vehicle: the driver's seat, or the turret's.
  void Seat(AIBrain *unit, int turret) {
    // Both directions are needed: the unit has to know its vehicle, and the vehicle has to know
    // who occupies the seat.
    unit->SetInVehicle(vehicle);
    // Any negative number means the driver; 0 and 1 index the two turrets.
    if (turret < 0) vehicle->SetDriver(PersonOf(unit));
    else vehicle->GetTurrets()[turret]->SetGunner(PersonOf(unit));
  }
  static Person *PersonOf(AIBrain *unit) { return CastToPerson(unit->GetPerson()); }
  std::vector<int32_t> Players(int32_t channel) {
    AutoArray<int32_t> list;
    // The list starts with a stale 99, so a GetChannelPlayers that appended without clearing first
    // would return 99 in front and fail the comparison.
    list.Add(99);
    client->GetChannelPlayers(list, channel);
    return std::vector<int32_t>(list.Data(), list.Data() + list.Size());
  }
  void Connect(int32_t player = 3) {
    // The number must be set before the client is built, because the session starts inside the
    // constructor. Player 2 takes the constructor without an address, whose start line ends in
    // "true"; other numbers take the one with address and password, ending in "false".
    pair.nextPlayer = player;
    client = player == 2 ? std::make_unique<NetworkClientEndpoint>(nullptr, 0)
                         : std::make_unique<NetworkClientEndpoint>(nullptr, RString("10.1.2.3"), RString("pw"));
    // A failed ASSERT leaves only this helper; the calling test would carry on.
    ASSERT_NE(pair.client, nullptr);
  }
  // The log belongs to the transport, so this may be called only while one exists: after
  // Disconnect pair.client is null.
  std::vector<std::string> &VoiceCalls() { return pair.client->voiceCalls; }

  servertest::ServerClock clock;
  clienttest::SessionTransportPair pair;
  testsupport::TempDir configDir;
  worldtest::ObjectFindingWorld<entitytest::WorldDouble> world;
  Ref<EntityAITypePlain> crewType;
  Ref<AICenter> center;
  Ref<AIGroup> groupA, groupB, looseGroup;
  Ref<Transport> vehicle;
  std::vector<Ref<Person>> persons;
  std::vector<Ref<AIBrain>> brains;
  // A plain pointer, kept valid by the reference in brains.
  AIBrain *own = nullptr;
  std::unique_ptr<NetworkClientEndpoint> client;

private:
  const char *_previousConfig = nullptr;
  std::string _configPath;
  RString _previousMask;
};

// ---- the radio channel of a chat channel ----

TEST_F(ClientVoiceTest, UnitRadioChannelOfEveryChatChannel) {
  // The own unit must sit in the vehicle, or channel 4 would have no radio to find; the lone unit
  // stays on foot and expects null there.
  Seat(own, -1);
  AIBrain *alone = Unit(nullptr, 1);
  struct Case {
    int32_t channel;
    RadioChannel *grouped, *ungrouped;
  } cases[] = {
      {-1, nullptr, nullptr},
      {0, world.GetRadio(), world.GetRadio()},
      {1, center->GetSideRadio(), nullptr},
      {2, center->GetCommandRadio(), nullptr},
      {3, groupA->GetRadio(), nullptr},
      {4, vehicle->GetRadio(), nullptr},
      {5, PersonOf(own)->GetRadioChannel(), PersonOf(alone)->GetRadioChannel()},
      {6, nullptr, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.channel);
    EXPECT_EQ(GetUnitRadioChannel(own, c.channel), c.grouped);
    EXPECT_EQ(GetUnitRadioChannel(alone, c.channel), c.ungrouped);
  }
  // Two null pointers compare equal as well, so these checks make sure that the matches for
  // channels 0 and 5 mean something.
  EXPECT_NE(world.GetRadio(), nullptr);
  EXPECT_NE(PersonOf(own)->GetRadioChannel(), nullptr);
  // The numbers just outside the range 0 to 5 give null and also leave a report.
  EXPECT_TRUE(clock.Reported("Client: Bad radio channel -1"));
  EXPECT_TRUE(clock.Reported("Client: Bad radio channel 6"));
}

TEST_F(ClientVoiceTest, GroupWithoutCentreHasNoSideOrCommandChannel) {
  // No centre holds this group, so the fixture member is what keeps it alive until TearDown.
  looseGroup = new AIGroup();
  looseGroup->SetRadio(new RadioChannel());
  AIBrain *unit = Unit(looseGroup, 1);
  EXPECT_EQ(GetUnitRadioChannel(unit, 1), nullptr);
  EXPECT_EQ(GetUnitRadioChannel(unit, 2), nullptr);
  EXPECT_EQ(GetUnitRadioChannel(unit, 3), looseGroup->GetRadio());
}

// ---- the players a channel reaches ----

TEST_F(ClientVoiceTest, ChannelPlayersInCentreSlotAndCrewOrder) {
  Connect();
  // Group A: O (own), 5, a dead 6, an AI unit, 7; group B: 8 leads, 9.
  AIBrain *a5 = Unit(groupA, 5);
  // The dead player stays a member of the group, so the list has to skip him by his life state.
  Unit(groupA, 6)->SetLifeState(LifeDead);
  AIBrain *ai = Unit(groupA, 1);
  Unit(groupA, 7);
  groupA->SetLeader(a5);
  AIBrain *b8 = Unit(groupB, 8);
  Unit(groupB, 9);
  groupB->SetLeader(b8);
  // The crew: O drives, 5 and the AI unit man the turrets.
  Seat(own, -1);
  Seat(a5, 0);
  Seat(ai, 1);
  // Channel 1 takes living players of both groups, 2 the leaders, 3 the own group and 4 the crew.
  // Own player 3 and AI number 1 are left out, so the crew of 3, 5 and 1 gives just 5.
  struct Case {
    int32_t channel;
    std::vector<int32_t> players;
  } cases[] = {
      {1, {5, 7, 8, 9}}, {2, {5, 8}}, {3, {5, 7}}, {4, {5}}, {5, {}}, {6, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.channel);
    EXPECT_EQ(Players(c.channel), c.players);
  }
  // The own unit leads its group: the command channel leaves it out.
  groupA->SetLeader(own);
  EXPECT_EQ(Players(2), std::vector<int32_t>{8});
  // A dead gunner leaves the vehicle's list.
  a5->SetLifeState(LifeDead);
  EXPECT_EQ(Players(4), std::vector<int32_t>{});
  EXPECT_EQ(Players(1), (std::vector<int32_t>{7, 8, 9}));
}

TEST_F(ClientVoiceTest, GlobalChannelIsReportedAndUngroupedUnitReachesNobody) {
  Connect();
  // With another player present, the empty result for channel 0 cannot come from a lack of
  // listeners.
  Unit(groupA, 5);
  EXPECT_EQ(Players(0), std::vector<int32_t>{});
  EXPECT_TRUE(clock.Reported("Lib/Network/networkClient(0) : Do not call for global channel"));
  // The lone unit carries the client's own number and becomes the real player, so only the missing
  // group and vehicle can empty the lists.
  AIBrain *alone = Unit(nullptr, 3);
  world.SetRealPlayer(PersonOf(alone));
  ASSERT_EQ(alone->GetGroup(), nullptr);
  for (int32_t channel : {1, 2, 3, 4}) EXPECT_EQ(Players(channel), std::vector<int32_t>{}) << channel;
  // Without a real player nobody is reached.
  Unit(groupA, 6);
  world.SetRealPlayer(nullptr);
  EXPECT_EQ(Players(3), std::vector<int32_t>{});
}

// ---- the voice channel and the masks ----

TEST_F(ClientVoiceTest, VoiceChannelSwitchesTheTransport) {
  Connect();
  // Connecting has already logged a start line; clearing it leaves just the switches.
  VoiceCalls().clear();
  // A negative channel switches voice off, while 0 is a real channel and switches it on.
  client->SetVoiceChannel(-1);
  EXPECT_EQ(client->GetVoiceChannel(), -1);
  client->SetVoiceChannel(0);
  EXPECT_EQ(client->GetVoiceChannel(), 0);
  EXPECT_EQ(VoiceCalls(), (std::vector<std::string>{"switch off", "switch on"}));
  // Without a transport only the channel is kept; dropping the transport
  // clears every voice problem line, the address failure too.
  GVoiceTopologyDiagnostics().RecordIssue(2);
  GVoiceTopologyDiagnostics().RecordRelay(5, 6);
  client->Disconnect();
  const VoNDiagnostics left = GVoiceTopologyDiagnostics().Snapshot();
  EXPECT_EQ(left.issues[2], nullptr);
  EXPECT_EQ(left.relay.senderId, VoNDiagnostics::NoPlayer);
  client->SetVoiceChannel(4);
  EXPECT_EQ(client->GetVoiceChannel(), 4);
}

TEST_F(ClientVoiceTest, VoiceMasksComeFromTheConfiguration) {
  struct Case {
    const char *mask;
    int32_t player;
    const char *start;
  } cases[] = {
      {"Robot", 3, "start 1.5 0.8 0 1 false"},
      {"Soft", 2, "start 0.25 1.25 0.5 0 true"},
      {"Nobody", 3, "start null false"},
      {"", 2, "start null true"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mask);
    // The mask name is read when the client starts, so it has to be set before Connect. An unknown
    // or empty name starts voice with a null mask.
    GVoiceMask = c.mask;
    Connect(c.player);
    EXPECT_EQ(VoiceCalls(), std::vector<std::string>{c.start});
    client.reset();
  }
  Connect();
  VoiceCalls().clear();
  client->SetVoiceMask("Soft");
  // Unlike at the start, an unknown name passes nothing on here: three calls leave two mask lines.
  client->SetVoiceMask("Nobody");
  client->SetVoiceMask("Robot");
  EXPECT_EQ(VoiceCalls(), (std::vector<std::string>{"mask 0.25 1.25 0.5 0", "mask 1.5 0.8 0 1"}));
}

// ---- the forwarders, through the manager ----

TEST_F(ClientVoiceTest, ManagerForwardsTheVoiceValuesInOrder) {
  Connect();
  VoiceManager manager;
  manager.client = client.get();
  VoiceCalls().clear();
  manager.SetVoiceChannel(3);
  EXPECT_EQ(manager.GetVoiceChannel(), 3);
  manager.SetVoiceMask("Robot");
  // The six numbers differ, so swapped vectors or components would show in the log.
  manager.SetPlayerVoicePosition(7, Vector3P(1, 2, 3), Vector3P(4, 5, 6));
  manager.SetVoiceListener(Vector3P(-1, -2, -3), Vector3P(0.5f, 0, 0));
  manager.SetPlayerVoiceValues(8, Vector3P(0.1f, 0.2f, 0.3f));
  manager.SetVoiceAccommodation(9, 0.75f, 2);
  manager.SetPlayerVoiceFactors(10, 0.5f, 1.5f);
  EXPECT_EQ(VoiceCalls(), (std::vector<std::string>{
                              "switch on",
                              "mask 1.5 0.8 0 1",
                              "position 7 1 2 3 4 5 6",
                              "listener -1 -2 -3 0.5 0 0",
                              "obstruction 8 0.1 0.2 0.3",
                              "accommodation 9 0.75 2",
                              "volume 10 0.5 1.5",
                          }));
  // Both answers differ from the 0 given without a transport, which proves that the calls reached
  // it.
  EXPECT_EQ(manager.GetVoiceValue(), 0.25f);
  EXPECT_EQ(client->GetTransportCounter(), 5);
  pair.client->calls.clear();
  client->CloseSession();
  client->CloseVoice();
  EXPECT_EQ(pair.client->calls, (std::vector<std::string>{"close session", "close voice"}));
}

TEST_F(ClientVoiceTest, WithoutTransportOrClientNothingIsPassed) {
  Connect();
  client->Disconnect();
  // The client's own methods take three floats by pointer, where the manager takes vectors.
  const float values[3] = {1, 2, 3};
  client->SetVoiceMask("Robot");
  client->SetVoicePosition(7, values, values);
  client->SetVoiceListener(values, values);
  client->SetVoiceObstruction(7, values);
  client->SetVoiceAccommodation(7, 1, 2);
  client->SetVoiceVolume(7, 1, 2);
  client->CloseSession();
  client->CloseVoice();
  EXPECT_EQ(client->GetVoiceValue(), 0.0f);
  EXPECT_EQ(client->GetTransportCounter(), 0);
  EXPECT_EQ(pair.client, nullptr);
  // A manager without a client answers the defaults.
  VoiceManager manager;
  manager.SetVoiceChannel(2);
  manager.SetPlayerVoiceFactors(1, 1, 1);
  // The channel 2 set above is not remembered, since the manager keeps no copy of its own.
  EXPECT_EQ(manager.GetVoiceChannel(), -1);
  EXPECT_EQ(manager.GetVoiceValue(), 0.0f);
}

} // namespace clientvoicetest
