// The team switch on the client: the persons a player may switch to by the
// respawn mode, a switch to a local person with its finish and the 5 s
// block, the take-over's refusals, the finish of the person left (also one
// named by a peer that is not ours), and the selection of the played
// person or of a seagull at a position that must be finite.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiTypes.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/playerRole.hpp"
#include "lib/Network/squadCheck.hpp"
#include "lib/Network/sessionMessages.hpp"
#include "lib/Network/voteSwitchMessages.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"
#include "tests/lib/Network/sessionTransportPair.hpp"
#include "tests/lib/Network/twoClientSession.hpp"

namespace clientteamswitchtest {

// The own player's number doubles as the creator part of the ids AddPerson and the group get, so
// the objects count as made by this client.
constexpr int32_t OwnId = 17;

// Both overrides note the call and then run the real client, so a test sees the traffic and the
// answers without changing what the client does.
class RecordingClient : public NetworkClientEndpoint {
public:
  using NetworkClientEndpoint::NetworkClientEndpoint;
  int32_t SendNetworkMessage(int32_t to, NetworkMessage *message, int32_t type, int32_t flags) override {
    // The Ref keeps the message alive after the send, so a test can still read its fields. It is
    // recorded before the base call, so it stays ahead of anything sent from within that call.
    sent.push_back({type, Ref<NetworkMessage>(message)});
    return NetworkClientEndpoint::SendNetworkMessage(to, message, type, flags);
  }
  void OnTeamSwitchResult(int32_t player, Person *from, Person *to, EntityAI *killer, bool respawn,
                          bool success) override {
    results.push_back(success);
    NetworkClientEndpoint::OnTeamSwitchResult(player, from, to, killer, respawn, success);
  }
  std::vector<std::pair<int32_t, Ref<NetworkMessage>>> sent;
  std::vector<bool> results;
};

// Answers the two questions the switch code asks of a manager from plain members. The client
// pointer is not owned: the fixture sets it and must null it before the client goes. Mode 4 is the
// one in which persons are listed.
class SwitchManager : public NetworkManager {
public:
  NetworkClient *GetClient() const override { return client; }
  int32_t GetRespawnMode() const override { return respawnMode; }
  NetworkClient *client = nullptr;
  int32_t respawnMode = 4;
};

class ClientTeamSwitchTest : public ::testing::Test {
protected:
  void SetUp() override {
    pair.nextPlayer = OwnId;
    client = std::make_unique<RecordingClient>(&manager, RString("host"), RString());
    client->SetOwnPlayer(OwnId);
    client->SetCreatorId(OwnId);
    manager.client = client.get();
    // The formats of types 0 to 3 are built in, so the server supplies the other NMTN - 4. Without
    // them the client could not make the messages these tests look for.
    ASSERT_EQ(clienttest::ReceiveServerFormats(*client), NMTN - 4);
    client->OnClientStateChanged(NCSBriefingRead);
    group = new AIGroup(true);
    group->SetNetworkId({OwnId, 100});
  }
  void TearDown() override {
    manager.client = nullptr;
    client.reset();
  }
  // A local person of the group with a unit that has a player role.
  Person *AddPerson(int32_t id) {
    Ref<Person> person = new Person(nullptr, nullptr, CreateObjectId{});
    person->SetNetworkId({OwnId, id});
    person->SetLocal(true);
    // Remote player 1 stands for a person nobody plays: the switch list accepts it, and
    // FinishTeamSwitch puts the person left back to it.
    person->SetRemotePlayer(1);
    Ref<AIUnit> unit = new AIUnit(person);
    // A role index of -1 would drop the person from the switchable units, so a valid one is set
    // here.
    unit->SetPlayerRoleIndex(0);
    person->SetUnit(unit);
    group->AddUnit(unit);
    // The method returns a raw pointer, so these lists hold the references that keep the person
    // and the unit alive until the fixture is destroyed.
    persons.push_back(person);
    units.push_back(unit);
    return person;
  }
  std::vector<int32_t> Types() const {
    std::vector<int32_t> types;
    for (const auto &[type, message] : client->sent) types.push_back(type);
    return types;
  }

  // Members are built in this order and destroyed in reverse, so the clock, the user config and
  // the transport pair are there before the client is made and are still there when it is gone.
  servertest::ServerClock clock;
  clienttest::ClientConfigScope userConfig{"\n", "Alice"};
  clienttest::SessionTransportPair pair;
  SwitchManager manager;
  std::unique_ptr<RecordingClient> client;
  Ref<AIGroup> group;
  std::vector<Ref<Person>> persons;
  std::vector<Ref<AIUnit>> units;
};

// Six persons differ in one property each. The one played by 40, the dead one and the one without
// a role drop out; a sleeping person still counts as live, and the person asking is listed too.
TEST_F(ClientTeamSwitchTest, SwitchableUnitsAreTheGroupsLiveUnitsPlayedByNobodyOrThisPlayer) {
  Person *a = AddPerson(1);
  Person *b = AddPerson(2);
  Person *dead = AddPerson(3);
  Person *other = AddPerson(4);
  Person *noRole = AddPerson(5);
  Person *asleep = AddPerson(6);
  dead->GetBrain()->SetLifeState(LifeDead);
  asleep->GetBrain()->SetLifeState(LifeAsleep);
  other->SetRemotePlayer(40);
  b->SetRemotePlayer(OwnId);
  noRole->GetBrain()->SetPlayerRoleIndex(-1);
  AutoArray<Person *> listed;
  manager.GetSwitchableUnits(listed, a);
  std::vector<Person *> got(listed.begin(), listed.end());
  EXPECT_EQ(got, (std::vector<Person *>{a, b, asleep}));
  manager.respawnMode = 3;
  // Emptied first, because the three entries of the first call could otherwise be taken for an
  // answer of mode 3.
  listed.Clear();
  manager.GetSwitchableUnits(listed, a);
  EXPECT_EQ(listed.Size(), 0) << "other modes list nothing";
}

TEST_F(ClientTeamSwitchTest, ASwitchToALocalPersonFinishesAndBlocksTheNextOneOfThePlayersChoice) {
  Person *from = AddPerson(1);
  Person *to = AddPerson(2);
  from->SetRemotePlayer(OwnId);
  manager.AskForTeamSwitch(from, to, nullptr, false);
  EXPECT_TRUE(clock.Logged(" - OK"));
  EXPECT_EQ(to->GetRemotePlayer(), OwnId);
  // A switch may send other messages as well, so the finishes are picked out by type. That check
  // must come before the static_cast, which verifies nothing itself.
  std::vector<const NetworkMessageFinishTeamSwitch *> finishes;
  for (const auto &[type, message] : client->sent)
    if (type == NMTFinishTeamSwitch) finishes.push_back(static_cast<const NetworkMessageFinishTeamSwitch *>(message.GetRef()));
  ASSERT_EQ(finishes.size(), 1u);
  EXPECT_EQ(finishes[0]->player, OwnId);
  EXPECT_EQ(finishes[0]->from, (NetworkId{OwnId, 1}));
  EXPECT_EQ(finishes[0]->to, (NetworkId{OwnId, 2}));
  EXPECT_EQ(finishes[0]->fromGroup, (NetworkId{OwnId, 100}));
  // The block is stored as the time it ends, and 0 means that no block is set.
  EXPECT_GT(client->GetTeamSwitchBlockedUntil(), 0);

  // The player's own next choice within 5 s is refused; a respawn is not.
  client->sent.clear();
  manager.AskForTeamSwitch(to, from, nullptr, false);
  EXPECT_TRUE(clock.Logged("disabled"));
  EXPECT_TRUE(client->sent.empty());
  // The clock has not moved since the first switch, so the block still holds here. The same call
  // that was refused with respawn false goes through with respawn true.
  manager.AskForTeamSwitch(to, from, nullptr, true);
  EXPECT_FALSE(client->sent.empty());
  // The result clears the block.
  client->OnTeamSwitchResult(OwnId, to, from, nullptr, false, true);
  EXPECT_EQ(client->GetTeamSwitchBlockedUntil(), 0);
}

// Each case spoils one thing about the two persons and expects the log line that names it.
// ProcessTeamSwitch is called directly, so its return value can be checked along with the log.
TEST_F(ClientTeamSwitchTest, ATakeOverFailsWithTheReason) {
  Person *from = AddPerson(1);
  Person *to = AddPerson(2);
  // It has no unit and so no brain. It is made local so that, as the target, it gets past the
  // check for remote persons and is refused for the brain.
  Ref<Person> brainless = new Person(nullptr, nullptr, CreateObjectId{});
  brainless->SetLocal(true);
  // This person has no brain either, so its case also expects the remote reason to be given in
  // that situation.
  Ref<Person> remote = new Person(nullptr, nullptr, CreateObjectId{});
  remote->SetLocal(false);
  struct Case {
    const char *line;
    Person *from;
    Person *to;
    std::function<void()> prepare;
  };
  const std::vector<Case> cases = {
      {" - from is null", nullptr, to, [] {}},
      {" - from has no brain", brainless, to, [] {}},
      {" - to is null", from, nullptr, [] {}},
      {" - to is remote", from, remote, [] {}},
      {" - to has no brain", from, brainless, [] {}},
      {" - to is dead", from, to, [&] { to->GetBrain()->SetLifeState(LifeDead); }},
      {" - to is player (40)", from, to, [&] { to->SetRemotePlayer(40); }},
  };
  for (const Case &c : cases) {
    // The cases share the same two persons. Without this reset the death set by the sixth case
    // would still be there in the seventh, which expects player 40 as the reason.
    to->GetBrain()->SetLifeState(LifeAlive);
    to->SetRemotePlayer(1);
    c.prepare();
    // An earlier case's line must not satisfy this one, and no earlier " - OK" may fail it.
    clock.logs.clear();
    EXPECT_FALSE(client->ProcessTeamSwitch(OwnId, c.from, c.to, nullptr, false)) << c.line;
    EXPECT_TRUE(clock.Logged(c.line)) << c.line;
    EXPECT_FALSE(clock.Logged(" - OK")) << c.line;
  }
  // A failed switch asked here answers the player at once.
  to->SetRemotePlayer(40);
  // Emptied so that the comparison below proves exactly one answer, a failure, from this one
  // request.
  client->results.clear();
  manager.AskForTeamSwitch(from, to, nullptr, false);
  EXPECT_EQ(client->results, std::vector<bool>{false});
}

TEST_F(ClientTeamSwitchTest, TheFinishLeavesTheBodyDeadOrBackToTheAIAndIgnoresARemotePerson) {
  Person *left = AddPerson(1);
  left->SetRemotePlayer(OwnId);
  client->FinishTeamSwitch(left, false);
  EXPECT_EQ(left->GetRemotePlayer(), 1);
  // The flag is tested as a bit, so other reasons for a disabled AI do not matter to this check.
  EXPECT_NE(left->GetBrain()->GetDisabledAI() & DATeamSwitch, 0);
  EXPECT_EQ(left->GetBrain()->GetLifeState(), LifeAlive);

  Person *body = AddPerson(2);
  client->FinishTeamSwitch(body, true);
  EXPECT_EQ(body->GetBrain()->GetLifeState(), LifeDead);

  Person *peer = AddPerson(3);
  peer->SetLocal(false);
  peer->SetRemotePlayer(40);
  client->FinishTeamSwitch(peer, true);
  // The report is found by the text of the condition, so rewording that check means changing this
  // string as well. The two lines after it show that the call left the person unchanged.
  EXPECT_TRUE(clock.Reported("from->IsLocal()"));
  EXPECT_EQ(peer->GetRemotePlayer(), 40);
  EXPECT_EQ(peer->GetBrain()->GetLifeState(), LifeAlive);
}

TEST_F(ClientTeamSwitchTest, ASelectionIsAnnouncedWithThePersonsIdAndPosition) {
  Person *person = AddPerson(1);
  // The persons of this fixture have role index 0, so one role has to exist for that index to
  // name.
  client->GetRoles().Add(PlayerRole());
  client->SelectPlayer(40, person, true);
  // The guard is needed because the size is unsigned: with fewer than two messages, size() - 2
  // would wrap around to a huge index.
  ASSERT_GE(client->sent.size(), 2u);
  // The role index goes first, then the selection.
  EXPECT_EQ(client->sent[client->sent.size() - 2].first, NMTSetRoleIndex);
  const auto &[type, message] = client->sent.back();
  ASSERT_EQ(type, NMTSelectPlayer);
  const auto &select = static_cast<const NetworkMessageSelectPlayer &>(*message);
  EXPECT_EQ(select.player, 40);
  EXPECT_EQ(select.creator, OwnId);
  EXPECT_EQ(select.id, 1);
  EXPECT_TRUE(select.respawn);
}

// The sequence matters, as each step starts from the dialog the one before it left. The fourth
// argument pair of OnTeamSwitchResult, respawn and success, decides whether the display opens; the
// respawn flag of the selection decides whether it closes.
TEST_F(ClientTeamSwitchTest, AFailedRespawnSwitchOpensTheRespawnDisplayAndASelectionClosesIt) {
  entitytest::WorldScope scope;
  Person *from = AddPerson(1);
  Person *to = AddPerson(2);
  Ref<Display> other = new Display();
  ASSERT_TRUE(scope.world.SetUserDialog(other));
  client->OnTeamSwitchResult(OwnId, from, to, nullptr, false, false);
  EXPECT_EQ(scope.world.GetUserDialog(), other.GetRef()) << "a failed switch of the player's choice opens nothing";
  client->OnTeamSwitchResult(OwnId, from, to, nullptr, true, false);
  auto *shown = dynamic_cast<DisplayTeamSwitch *>(scope.world.GetUserDialog());
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->IsRespawn());
  EXPECT_EQ(shown->GetPerson(), from);
  client->ProcessSelectPlayer(nullptr, true, Vector3P(0, 0, 0));
  EXPECT_EQ(scope.world.GetUserDialog(), shown) << "a respawn selection keeps it";
  client->ProcessSelectPlayer(nullptr, false, Vector3P(0, 0, 0));
  EXPECT_EQ(scope.world.GetUserDialog(), nullptr);
  // The same selection that closed the team switch display now meets a plain one, which shows that
  // the kind of dialog decides.
  scope.world.SetUserDialog(other);
  client->ProcessSelectPlayer(nullptr, false, Vector3P(0, 0, 0));
  EXPECT_EQ(scope.world.GetUserDialog(), other.GetRef()) << "another dialog stays";
  scope.world.DestroyUserDialog();
}

// The finite check has to come before the seagull is made: the report is expected, the creation
// line is not.
TEST_F(ClientTeamSwitchTest, NoSeagullIsMadeAtAPositionThatIsNotFinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  client->ProcessSelectPlayer(nullptr, false, Vector3P(nan, 0, 0));
  EXPECT_TRUE(clock.Reported("position.IsFinite()"));
  EXPECT_FALSE(clock.Logged("creating seagull"));
}

// ---- through the server ----

// A client that keeps the server's formats and hands the rest to its
// handler.
using MachineClient = clienttest::FormatKeepingClient<RecordingClient>;

// The machines share this process: received ids are resolved among the
// objects of the machine whose messages are being handled.
class MachinesManager : public NetworkManager {
public:
  // A plain search through the current machine's list. An id that this machine does not have gives
  // null.
  NetworkObject *GetNetworkObject(const NetworkId &id) const override {
    for (const auto &[key, object] : objects[machine])
      if (key == id) return object;
    return nullptr;
  }
  // This index, 0 for the first client and 1 for the second, must be set before a client's
  // messages are handled, or ids would resolve to the other machine's copy of the person.
  int machine = 0;
  std::vector<std::pair<NetworkId, NetworkObject *>> objects[2];
};

class ClientTeamSwitchRoundTripTest : public ::testing::Test, public clienttest::TwoClientSession<MachineClient> {
protected:
  void SetUp() override {
    // The instance is replaced before the session opens and restored after it closes, so both
    // clients run their whole life with this manager.
    _previous = NetworkManager::SetInstance(&machines);
    ASSERT_TRUE(Open()) << openFailure;
  }
  void TearDown() override {
    Close();
    NetworkManager::SetInstance(_previous);
  }

  MachinesManager machines;

private:
  NetworkManager *_previous = nullptr;
};

TEST_F(ClientTeamSwitchRoundTripTest, ASwitchToAnotherClientsPersonIsTakenOverThereAndFinishedHere) {
  // Each machine has both persons: its own one local, the other remote.
  const NetworkId fromId{3, 1}, toId{4, 1};
  std::vector<Ref<Person>> persons;
  std::vector<Ref<AIUnit>> units;
  // Builds one machine's copy of a person and registers it there. The machine lists hold raw
  // pointers, while the two vectors above hold the references.
  auto make = [&](int machine, NetworkId id, bool local, int32_t remotePlayer) {
    Ref<Person> person = new Person(nullptr, nullptr, CreateObjectId{});
    person->SetNetworkId(id);
    person->SetLocal(local);
    person->SetRemotePlayer(remotePlayer);
    Ref<AIUnit> unit = new AIUnit(person);
    unit->SetPlayerRoleIndex(0);
    person->SetUnit(unit);
    machines.objects[machine].push_back({id, person.GetRef()});
    persons.push_back(person);
    units.push_back(unit);
    return person.GetRef();
  };
  Person *fromA = make(0, fromId, true, 3);
  Person *toA = make(0, toId, false, 1);
  make(1, fromId, false, 3);
  Person *toB = make(1, toId, true, 1);
  // The server has to know both objects and their owners, players 3 and 4, before the request
  // comes in, since the take-over must reach the client that owns the target.
  server->CreateObjectInfo(fromId, 3, nullptr, -1);
  server->CreateObjectInfo(toId, 4, nullptr, -1);

  // On A the target is remote, so the switch cannot be completed in this call. It needs the way
  // through the server to B and back, for which the frames below give time.
  a->AskForTeamSwitch(fromA, toA, nullptr, false);
  EXPECT_TRUE(clock.Logged(" - owner of"));
  // Each client's messages are handled among its own machine's objects.
  for (int frame = 0; frame < 3; ++frame) Frame([&](int machine) { machines.machine = machine; });
  EXPECT_EQ(toB->GetRemotePlayer(), 3) << "B took the person over for A's player";
  EXPECT_EQ(fromA->GetRemotePlayer(), 1) << "A gave the person left back to the AI";
  EXPECT_NE(fromA->GetBrain()->GetDisabledAI() & DATeamSwitch, 0);
  // Exactly one answer reaches the asking client, and none reaches B, which did the take-over.
  EXPECT_EQ(a->results, std::vector<bool>{true});
  EXPECT_TRUE(b->results.empty());
  EXPECT_TRUE(clock.Logged("handling result (succeeded)"));
  EXPECT_EQ(a->GetTeamSwitchBlockedUntil(), 0);
}

} // namespace clientteamswitchtest
