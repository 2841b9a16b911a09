// Where a player goes on the client: into a unit by the session's respawn
// mode, into the unit the bot client chose for a joining player (asked of
// a remote unit's owner), into another unit of his group after his death,
// and out of the world once he left. Another machine's unit or group is
// never joined into.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/sharedStateMessages.hpp"
#include "lib/Entities/unitObjectRequests.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/playerRole.hpp"
#include "lib/Network/sessionMessages.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Network/clientMessagesFixture.hpp"

namespace clientjointest {

// Drives a recording client by direct calls and through Feed, and reads the result from its log
// lines, its outgoing messages and the remote player set on a person. SetUp replaces the base
// fixture's client, installs a manager that points at the new one, and builds a local West group
// with a template entry and a role that refers to it by index; NewUnit then adds soldiers to that
// group. The log, the sent types and the count of made soldiers grow until Clear empties them, so
// tests with several steps call it in between.
constexpr int32_t OwnPlayer = 17;
constexpr int32_t Joining = 5;

class JoinManager : public NetworkManager {
public:
  NetworkClient *GetClient() const override { return client; }
  int32_t GetRespawnMode() const override { return mode; }
  int32_t GetPlayer() const override { return OwnPlayer; }
  NetworkClient *client = nullptr;
  int32_t mode = 0;
};

// A client whose role soldiers are made without a configuration and whose
// sent messages are recorded.
class JoinClient : public NetworkClientEndpoint {
public:
  using NetworkClientEndpoint::NetworkClientEndpoint;
  // Ignores the type name, so the template's "Soldier" needs no configuration. The counter tells a
  // join that made a soldier from one that took over a unit.
  Ref<Entity> NewRoleEntity(const RString &typeName) override {
    ++roleEntities;
    return new Person(nullptr, nullptr, CreateObjectId{});
  }
  int32_t SendNetworkMessage(int32_t to, NetworkMessage *message, int32_t type, int32_t flags) override {
    sent.push_back(type);
    // The type is checked before the cast because static_cast does not verify the class. Copies
    // are kept so that tests can read the fields after the message itself is gone.
    if (type == NMTJoinIntoUnit) joins.push_back(*static_cast<NetworkMessageJoinIntoUnit *>(message));
    if (type == NMTGroupRespawnDone) answers.push_back(*static_cast<NetworkMessageGroupRespawnDone *>(message));
    return NetworkClientEndpoint::SendNetworkMessage(to, message, type, flags);
  }
  int Count(int32_t type) const {
    int n = 0;
    for (int32_t t : sent) n += t == type;
    return n;
  }
  int roleEntities = 0;
  std::vector<int32_t> sent;
  std::vector<NetworkMessageJoinIntoUnit> joins;
  std::vector<NetworkMessageGroupRespawnDone> answers;
};

class ClientJoinTest : public clientmsgtest::ClientMessagesTest {
protected:
  void SetUp() override {
    ClientMessagesTest::SetUp();
    auto made = std::make_unique<JoinClient>(&manager, 0);
    ASSERT_EQ(clienttest::ReceiveServerFormats(*made), NMTN - 4);
    // A plain pointer to the client that the base's unique_ptr is about to own. Moving the
    // unique_ptr does not move the object, so jc stays valid until client.reset() in TearDown.
    jc = made.get();
    client = std::move(made);
    jc->SetOwnPlayer(OwnPlayer);
    jc->SetCreatorId(OwnPlayer);
    jc->OnClientStateChanged(NCSBriefingRead);
    manager.client = jc;
    _previousNetwork = NetworkManager::SetInstance(&manager);
    scope.world.SetCenter(TWest, new AICenter(TWest));
    group = new AIGroup(true);
    group->SetLocal(true);
    ASSERT_TRUE(scope.world.GetCenter(TWest)->AddGroup(group, 1));
    jc->RegisterLocalObject(group.GetRef());
    // The template's West group 0 holds one soldier; the role is its.
    ArcadeTemplate &mission = GMissionTemplate();
    mission.Clear();
    ArcadeGroup &west = mission.groups.Access(0);
    west.side = TWest;
    west.units.Access(0).vehicle = "Soldier";
    PlayerRole role;
    // Side, group index and unit index point at the template entry filled above, and player ties
    // the role to the joining player, for whom ChoosePlayerCandidate then arrives at role 0.
    role.side = TWest;
    role.groupIndex = 0;
    role.unitIndex = 0;
    role.player = Joining;
    jc->GetRoles().Add(role);
  }
  void TearDown() override {
    // NewUnit links person and unit to one another, so the link is undone before the references
    // are dropped. The template and the statistics are global and would carry over into the next
    // test, so they are cleared below.
    for (Ref<Person> &person : people) person->SetBrain(nullptr);
    people.clear();
    scope.world.SetRealPlayer(nullptr);
    scope.world.Clear();
    GMissionTemplate().Clear();
    GStats.ClearMultiplayer();
    NetworkManager::SetInstance(_previousNetwork);
    manager.client = nullptr;
    client.reset();
    ClientMessagesTest::TearDown();
  }
  // A soldier of the group with a unit of the role index.
  AIUnit *NewUnit(int roleIndex, bool local = true) {
    Ref<Person> person = new Person(nullptr, nullptr, CreateObjectId{});
    Ref<AIUnit> unit = new AIUnit(person.GetRef());
    person->SetBrain(unit.GetRef());
    group->AddUnit(unit.GetRef());
    if (AISubgroup *subgroup = group->GetMainSubgroup()) subgroup->AddUnit(unit.GetRef());
    unit->SetPlayerRoleIndex(roleIndex);
    jc->RegisterLocalObject(person.GetRef());
    // Registered as local first and handed away afterwards, person and unit both, so a remote unit
    // still has its place in the group. The entry in people keeps the returned pointer valid until
    // TearDown.
    if (!local) {
      person->SetLocal(false);
      unit->SetAILocal(false);
    }
    people.push_back(person);
    return unit.GetRef();
  }
  // Gives the first matching line, not the last, so a test with several joins needs Clear before
  // the next one. An empty string means that no player was selected.
  std::string SelectedLine() const {
    for (const std::string &line : clock.logs)
      if (line.find("Client: SelectPlayer") == 0) return line;
    return "";
  }
  // The lists joins and answers are left alone. The group respawn test counts on that when it
  // still expects one answer after its refused second request.
  void Clear() {
    clock.logs.clear();
    clock.errors.clear();
    jc->sent.clear();
    jc->roleEntities = 0;
  }

  entitytest::WorldScope scope;
  JoinManager manager;
  JoinClient *jc = nullptr;
  Ref<AIGroup> group;
  std::vector<Ref<Person>> people;

private:
  NetworkManager *_previousNetwork = nullptr;
};

TEST_F(ClientJoinTest, ThePlayerJoinsTheUnitTheRespawnModeGives) {
  struct Case {
    int32_t mode;
    bool withUnit, bit1;
    bool person, created, searched;
  };
  // Without a unit, modes 4 and 5 part ways although both have bit 1 set: 4 searches the group and
  // takes a unit, 5 ends with no person. With the bit clear, mode 4 makes a soldier, as mode 2
  // does.
  const std::vector<Case> cases = {
      // A unit given is joined in every mode.
      {0, true, false, true, false, false},
      {5, true, true, true, false, false},
      // Without one: none below mode 2 (mode 1 is the bird).
      {0, false, false, false, false, false},
      {1, false, true, false, false, false},
      {2, false, false, true, true, false},
      {3, false, true, true, true, false},
      // Group respawn: with bit 1 the group's free AI unit, else a new one.
      {4, false, true, true, false, true},
      {4, false, false, true, true, false},
      {5, false, true, false, false, false},
  };
  AIUnit *given = NewUnit(0);
  // A second unit of the role the group search may take.
  (void)NewUnit(0);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.withUnit << " " << c.bit1);
    Clear();
    manager.mode = c.mode;
    jc->GetRoles()[0].flags = c.bit1 ? PlayerRole::PRFEnabledAI : 0;
    jc->JoinIntoUnit(Joining, 0, c.withUnit ? given : nullptr, group);
    EXPECT_EQ(jc->roleEntities, c.created ? 1 : 0);
    EXPECT_EQ(clock.Logged("  Respawn in group - searching for respawn candidate"), c.searched);
    if (c.searched) EXPECT_TRUE(clock.Logged("  Respawn in group into "));
    EXPECT_EQ(clock.Logged("  Person <null>"), !c.person);
    EXPECT_TRUE(clock.Logged("  Person "));
    const std::string selected = SelectedLine();
    ASSERT_FALSE(selected.empty()) << "SelectPlayer ends every join";
    EXPECT_EQ(selected.find("<null>") == std::string::npos, c.person) << selected;
    if (c.withUnit) EXPECT_NE(selected.find(given->GetPerson()->GetDebugName().Data()), std::string::npos);
  }
}

TEST_F(ClientJoinTest, AnotherMachinesUnitOrGroupIsNotJoinedInto) {
  AIUnit *remote = NewUnit(0, false);
  // Mode 2 makes a soldier when no unit is given, so the zero count below shows that a refused
  // join does not fall back to making one.
  manager.mode = 2;
  jc->JoinIntoUnit(Joining, 0, remote, group);
  EXPECT_TRUE(Reported("playerUnit->IsLocal()"));
  group->SetLocal(false);
  jc->JoinIntoUnit(Joining, 0, nullptr, group);
  EXPECT_TRUE(Reported("playerGroup->IsLocal()"));
  EXPECT_EQ(jc->roleEntities, 0);
  EXPECT_TRUE(SelectedLine().empty());
  // The joining player's 5 would stand here after a join. Nothing in this test sets the 1, so the
  // person is as it was made.
  EXPECT_EQ(static_cast<Person *>(remote->GetPerson())->GetRemotePlayer(), 1);
}

TEST_F(ClientJoinTest, TheBotClientJoinsALocalCandidateAndAsksTheOwnerOfARemoteOne) {
  // The role's unit is here: joined directly.
  manager.mode = 2;
  // Both units hold role 0 and the dead one is added first, so taking the first match would pick
  // the wrong one. The log has to show both life states.
  AIUnit *dead = NewUnit(0);
  dead->SetLifeState(LifeDead);
  AIUnit *local = NewUnit(0);
  jc->ChoosePlayerCandidate(Joining);
  for (const char *line : {"Choosing player candidate", "  Role index 0", "  Center ", "  Group ", "  Unit ",
                           "  Life state DEAD", "  Life state ALIVE"})
    EXPECT_TRUE(clock.Logged(line)) << line;
  EXPECT_EQ(jc->Count(NMTJoinIntoUnit), 0);
  EXPECT_NE(SelectedLine().find(local->GetPerson()->GetDebugName().Data()), std::string::npos);

  // Another machine's unit: JoinIntoUnit goes through the server.
  Clear();
  // Takes the local unit out of the role, which leaves the dead one and the new remote one. The id
  // {5, 77} is set by hand so that the sent message can be matched to that unit.
  local->SetPlayerRoleIndex(-1);
  AIUnit *remote = NewUnit(0, false);
  remote->SetAINetworkId(NetworkId{5, 77});
  jc->ChoosePlayerCandidate(Joining);
  ASSERT_EQ(jc->joins.size(), 1u);
  EXPECT_EQ(jc->joins[0].dpnid, Joining);
  EXPECT_EQ(jc->joins[0].roleIndex, 0);
  EXPECT_EQ(jc->joins[0].unit, (NetworkId{5, 77}));
  EXPECT_TRUE(SelectedLine().empty());

  // No unit of the role: the group's units are listed and the role's unit
  // is made in the group.
  Clear();
  remote->SetPlayerRoleIndex(-1);
  dead->SetPlayerRoleIndex(3);
  jc->ChoosePlayerCandidate(Joining);
  EXPECT_TRUE(clock.Logged("  List of units in group:"));
  EXPECT_TRUE(clock.Logged(": roleIndex 3"));
  EXPECT_EQ(jc->roleEntities, 1);
}

TEST_F(ClientJoinTest, GroupRespawnAnswersTheAskerWithTheChosenUnit) {
  AIUnit *dead = NewUnit(0);
  AIUnit *alive = NewUnit(1);
  group->SetLeader(alive);
  dead->SetLifeState(LifeDead);
  auto *deadPerson = static_cast<Person *>(dead->GetPerson());
  auto *alivePerson = static_cast<Person *>(alive->GetPerson());
  AskForGroupRespawnMessage ask;
  ask.person = deadPerson;
  ask.group = group.GetRef();
  ask.from = Joining;
  Feed(NMTAskForGroupRespawn, ask);
  EXPECT_TRUE(clock.Logged("Group respawn: ask received - person "));
  ASSERT_EQ(jc->answers.size(), 1u);
  EXPECT_EQ(jc->answers[0].person, deadPerson->GetNetworkId());
  EXPECT_EQ(jc->answers[0].respawn, alivePerson->GetNetworkId());
  EXPECT_EQ(jc->answers[0].to, Joining);
  EXPECT_TRUE(clock.Logged("Group respawn: sending answer - person "));
  EXPECT_EQ(alivePerson->GetRemotePlayer(), Joining) << "the asker's player takes the unit over";

  // A person of another group gets no answer.
  Clear();
  // The other group is local, in the world and registered, so the one thing wrong with the second
  // request is that the person does not belong to it.
  Ref<AIGroup> other = new AIGroup(true);
  other->SetLocal(true);
  ASSERT_TRUE(scope.world.GetCenter(TWest)->AddGroup(other, 2));
  jc->RegisterLocalObject(other.GetRef());
  ask.group = other.GetRef();
  Feed(NMTAskForGroupRespawn, ask);
  EXPECT_EQ(jc->answers.size(), 1u);

  // The answer on the asker's machine.
  GroupRespawnDoneMessage done;
  done.person = deadPerson;
  done.respawn = alivePerson;
  Feed(NMTGroupRespawnDone, done);
  EXPECT_TRUE(clock.Logged("Group respawn: answer received - person "));
}

TEST_F(ClientJoinTest, CleanupDetachesTheStatisticsRowAndDestroysThePlayersPerson) {
  GStats.AddMPPlayer("Ann", TWest, Joining, 0, false);
  AIUnit *played = NewUnit(0);
  auto *person = static_cast<Person *>(played->GetPerson());
  person->SetRemotePlayer(Joining);
  scope.world.AddVehicle(person);
  const NetworkId id = person->GetNetworkId();
  CleanupPlayerMessage cleanup;
  cleanup.dpnid = Joining;
  // 2:9 names no object, hence the expected warning, yet the person is still destroyed: he is
  // found by the remote player number 5 set above, not by this id.
  cleanup.creator = 2;
  cleanup.id = 9;
  Feed(NMTCleanupPlayer, cleanup);
  EXPECT_TRUE(clock.Logged("Warning: Cleanup player - person 2:9 not found"));
  ASSERT_EQ(GStats.MPRows().Size(), 1);
  // The row stays in the list and only its player number becomes -1, so the statistics of a player
  // who left are kept.
  EXPECT_EQ(GStats.MPRows()[0]._dpnid, -1);
  EXPECT_EQ(jc->Count(NMTDeleteObject), 1);
  EXPECT_EQ(jc->FindObjectInfo(id), nullptr) << "the person's record is gone";
}

} // namespace clientjointest
