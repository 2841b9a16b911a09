// The join commands evaluated as script text with the game's command
// tables: units moving into a group or a new group, under a unit number,
// the radio messages of the join, the network announcements, and the
// request to the owner of a group of another machine and its handler.
// West holds group G (leader L at the origin, A at 150 m, B at 250 m) and
// the player's group P; east holds group H (C, D). The side's names allow
// two groups.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "El/Evaluator/vmContext.hpp"
#include "lib/AI/aiArcade.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiRadio.hpp"
#include "lib/AI/aiRadioCommand.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Commands/groupCommands.hpp"
#include "lib/Network/unitRequestMessages.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Commands/scriptGroupFixture.hpp"
#include "tests/lib/Commands/sentMessageFixture.hpp"

namespace groupjointest {

// The one class in the name format has two entries, so the name table yields two names. A third
// group on a side has none left, which the full-side test relies on.
const char *JoinConfig = R"(
class CfgWorlds {
  groupNameFormat = "%Alpha";
  class Alpha { class First { name = "Red"; }; class Second { name = "Green"; }; };
};
)";

// Records the announcements in order and the messages sent; knows the
// groups the test lists by their network ids.
class JoinNetwork : public gamevaluetest::ScriptNetwork {
public:
  // The label records whether a full create was asked for, so tests can tell the two kinds apart
  // by text.
  void CreateObject(NetworkObject *object, bool full) override {
    calls.push_back({full ? "create full" : "create", object});
  }
  void UpdateObject(NetworkObject *object) override { calls.push_back({"update", object}); }
  // Encodes the message during the call, so the record does not depend on the sent object living
  // on afterwards.
  void SendMsg(NetworkSimpleObject *object) override {
    sent.push_back({object->GetNMType(NMCCreate), senttest::EncodeSent(*object)});
  }
  // Searches only what a test has put into known. An id that is not listed gives null, which
  // stands for an object this machine has not heard of.
  NetworkObject *GetNetworkObject(const NetworkId &id) const override {
    for (NetworkObject *object : known)
      if (object->GetNetworkId() == id) return object;
    return nullptr;
  }
  // The pointers here serve for comparing identity and for looking up a label; the record does not
  // keep the objects alive.
  std::vector<std::pair<std::string, const NetworkObject *>> calls;
  std::vector<std::pair<int32_t, std::shared_ptr<NetworkMessage>>> sent;
  std::vector<NetworkObject *> known;
};

class GroupJoinTest : public commandtest::ScriptWorldTest<World, JoinNetwork> {
protected:
  // The order matters. The configuration must be parsed before the name tables are read from it,
  // the centres must exist before Group adds to them, and StartScripts must run before the
  // variables are set. Units are numbered as they are added: L, A, B are 1 to 3 in G, and C, D are
  // 1 and 2 in H. Many expected numbers below follow from that.
  void SetUp() override {
    InstallWorld(FlatLand(8, 128, 4.0f));
    InstallNetwork();
    Use(JoinConfig);
    AIGroup::InitNameTables(Pars().FindEntry("CfgWorlds"));
    ASSERT_EQ(AIGroup::GetNameCount(), 2);
    plainType = new EntityAITypePlain(ParamEntryPtr());
    for (int side : {TWest, TEast}) world.CreateCenter(side);
    G = Group(TWest);
    H = Group(TEast);
    P = Group(TWest);
    L = Soldier("L", G, Vector3P(0, 10, 0));
    A = Soldier("A", G, Vector3P(150, 10, 0));
    B = Soldier("B", G, Vector3P(0, 10, 250));
    C = Soldier("C", H, Vector3P(0, 10, 20));
    D = Soldier("D", H, Vector3P(20, 10, 0));
    Lead(G, L);
    Lead(H, C);
    player = Soldier("player", P, Vector3P(2000, 10, 0));
    Lead(P, player);
    world.SetRealPlayer(player->GetPerson());
    StartScripts();
    for (const auto &[name, unit] : named) Set(name, unit->GetPerson());
    Set("G", GameValueExt(G));
    Set("H", GameValueExt(H));
    Set("P", GameValueExt(P));
  }
  // The evaluator goes first, since its variables refer to the persons and groups. Each person
  // then lets go of its unit before the lists are emptied and the world is cleared.
  void TearDown() override {
    state.reset();
    world.SetRealPlayer(nullptr);
    for (const Ref<Person> &person : persons) person->SetBrain(nullptr);
    persons.clear();
    named.clear();
    groups.clear();
    world.Clear();
    plainType = nullptr;
    // The name tables are static, so they are emptied here and the next test does not inherit the
    // two names.
    AIGroup::InitNameTables(ParamEntryPtr());
    ScriptWorldTest::TearDown();
  }

  // The reference kept in groups lets the returned raw pointer stay valid after the group has lost
  // its units and left its centre, which several tests check on H.
  AIGroup *Group(int side) {
    Ref<AIGroup> group = new AIGroup(true);
    EXPECT_TRUE(world.GetCenter(side)->AddGroup(group));
    groups.push_back(group);
    return group;
  }
  // The person is placed before its unit enters a group, so the position is already right when the
  // group first sees it. A unit may also be made without a group.
  AIUnit *Soldier(const char *name, AIGroup *group, const Vector3P &position) {
    Ref<Person> person = new Person(nullptr, plainType, CreateObjectId{});
    person->Move(position);
    Ref<AIUnit> unit = new AIUnit(person);
    person->SetBrain(unit);
    unit->SetDebugName(name);
    if (group) group->AddUnit(unit);
    persons.push_back(person);
    named.push_back({name, unit});
    return unit;
  }
  // Leadership is held at two levels, the group and its main subgroup, and both are set so that
  // they agree from the start.
  static void Lead(AIGroup *group, AIUnit *leader) {
    group->SetLeader(leader);
    group->GetMainSubgroup()->SelectLeader(leader);
  }
  // Builds the list for direct calls of JoinUnitsToGroup, which tests use to arrange units without
  // going through a script.
  static AIGroup::UnitList One(AIUnit *unit) {
    AIGroup::UnitList list;
    list.Add(LLink<AIUnit>(unit));
    return list;
  }
  // Returns the messages still queued on the group's order channel, in queue order. The pointers
  // are borrowed from the queue.
  static std::vector<RadioMessage *> Radio(AIGroup *group) {
    std::vector<RadioMessage *> out;
    for (const Ref<RadioMessage> &message : group->GetOrderChannel()->GetQueued()) out.push_back(message.GetRef());
    return out;
  }
  std::vector<std::string> Calls() const {
    std::vector<std::string> out;
    for (const auto &[call, object] : network.calls) out.push_back(call + " " + NameOfObject(object));
    return out;
  }
  // A subgroup other than a main one reads as "other", so tests that expect such a subgroup
  // compare the pointer itself instead.
  std::string NameOfObject(const NetworkObject *object) const {
    for (const Ref<AIGroup> &group : groups) {
      if (object == group.GetRef()) return group == G ? "G" : group == H ? "H" : "P";
      if (object == group->GetMainSubgroup()) return std::string(group == G ? "G" : group == H ? "H" : "P") + ".main";
    }
    return "other";
  }

  std::vector<Ref<AIGroup>> groups;
  std::vector<Ref<Person>> persons;
  std::vector<std::pair<std::string, AIUnit *>> named;
  AIGroup *G = nullptr, *H = nullptr, *P = nullptr;
  AIUnit *L = nullptr, *A = nullptr, *B = nullptr, *C = nullptr, *D = nullptr, *player = nullptr;
};

TEST_F(GroupJoinTest, AUnitJoinsTheMainSubgroupUnderTheNextNumberAndTheJoinIsSaid) {
  Run("[C] join G");
  EXPECT_EQ(C->GetGroup(), G);
  // L, A and B hold 1 to 3, so the next free number is 4.
  EXPECT_EQ(C->GetUnitNumber(), 4);
  EXPECT_EQ(C->GetSubgroup(), G->GetMainSubgroup());
  EXPECT_EQ(H->CountUnits(), 1);
  EXPECT_EQ(H->Leader(), D) << "H elects the unit it keeps";
  const std::vector<RadioMessage *> radio = Radio(G);
  // The order to join comes first and the unit's own confirmation second; the checks below rely on
  // that order.
  ASSERT_EQ(radio.size(), 2u);
  auto *join = dynamic_cast<RadioMessageJoin *>(radio[0]);
  ASSERT_NE(join, nullptr);
  EXPECT_EQ(join->GetGroup(), G);
  EXPECT_EQ(join->GetFollow(), nullptr);
  ASSERT_EQ(join->GetRecipients().Size(), 1);
  EXPECT_EQ(join->GetRecipients()[0].GetLink(), C);
  auto *done = dynamic_cast<RadioMessageJoinDone *>(radio[1]);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->GetFrom(), C);
  EXPECT_EQ(done->GetGroup(), G);

  Run("[D] joinSilent G");
  EXPECT_EQ(D->GetGroup(), G);
  EXPECT_EQ(D->GetUnitNumber(), 5);
  // The two messages are those of C's join, still queued; the silent join must add none.
  EXPECT_EQ(Radio(G).size(), 2u) << "a silent join says nothing";
}

TEST_F(GroupJoinTest, AUnitFarFromTheLeaderLeadsASubgroupOfItsOwn) {
  struct Case {
    AIGroup *into;
    float distance;
    bool ownSubgroup;
  };
  AIGroup *leaderless = Group(TEast);
  Set("Z", GameValueExt(leaderless));
  // The limit lies between 199 and 201 metres from the leader. The player's group is exempt even
  // at 5000, and a group without a leader has nothing to measure from, so its unit also enters the
  // main subgroup.
  for (const Case &c : {Case{G, 201, true}, Case{G, 199, false}, Case{P, 5000, false}, Case{leaderless, 5000, false}}) {
    SCOPED_TRACE(c.distance);
    AIUnit *unit = Soldier("X", H, Vector3P(0, 10, 0));
    const AIBrain *leader = c.into->Leader();
    // The distance is measured from the leader's vehicle as it stands now. The leaderless group
    // has no such point, so a fixed position takes its place.
    unit->GetPerson()->Move((leader ? leader->GetVehicle()->GetPosition() : Vector3P(0, 10, 0)) +
                            Vector3P(0, 0, c.distance));
    // Each round makes a new soldier, so the script variable X is set again to point to that one.
    Set("X", unit->GetPerson());
    Run(std::string("[X] joinSilent ") + (c.into == G ? "G" : c.into == P ? "P" : "Z"));
    ASSERT_EQ(unit->GetGroup(), c.into);
    AISubgroup *subgroup = unit->GetSubgroup();
    EXPECT_EQ(subgroup != c.into->GetMainSubgroup(), c.ownSubgroup);
    if (c.ownSubgroup) {
      EXPECT_EQ(subgroup->Leader(), unit);
      // The new subgroup must also be registered with the group, not merely be linked from the
      // unit.
      EXPECT_GE(c.into->FindSubgroup(subgroup), 0);
    }
  }
  // The last case sent its soldier to the leaderless group, so the last entry of named is the unit
  // that was elected.
  EXPECT_EQ(leaderless->Leader(), named.back().second) << "a group without a leader elects one";
}

TEST_F(GroupJoinTest, AGroupLeftWithoutUnitsLeavesItsCentre) {
  // Both units leave in a single command, so H ends empty without passing through a state the test
  // could observe.
  Run("[C, D] join G");
  EXPECT_EQ(H->CountUnits(), 0);
  EXPECT_EQ(H->GetCenter(), nullptr);
  EXPECT_EQ(world.GetCenter(TEast)->CountGroups(), 0);
  EXPECT_EQ(G->CountUnits(), 5);
}

TEST_F(GroupJoinTest, TheLeaderJoiningItsOwnGroupIsNotToldToJoinAndThePlayerHearsNoJoinDone) {
  Run("[L] join G");
  EXPECT_EQ(G->Leader(), L);
  std::vector<RadioMessage *> radio = Radio(G);
  // One message instead of the usual two: the order is dropped because its recipient leads the
  // group, while the confirmation is still said.
  ASSERT_EQ(radio.size(), 1u);
  EXPECT_NE(dynamic_cast<RadioMessageJoinDone *>(radio[0]), nullptr);

  Run("[player] join P");
  EXPECT_EQ(P->Leader(), player);
  // The player both leads P and is the joining unit, so the order and the confirmation are both
  // left out and the queue stays empty.
  EXPECT_TRUE(Radio(P).empty());
}

TEST_F(GroupJoinTest, JoinedUnitsTakeTheLeadersGetInPermissionAndANetworkGameIsTold) {
  L->SetGetInAllowed(false);
  // Announcements are expected once the world is in network mode, so the mode is set before the
  // first join.
  world.SetMode(World::GModeNetware);
  Run("[C] joinSilent G");
  EXPECT_FALSE(C->IsGetInAllowed());
  // C goes straight into the main subgroup, so no object is created; the subgroup is announced
  // before the group that holds it.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"update G.main", "update G"}));

  network.calls.clear();
  // 900 metres from L is well past the limit, so B, though already a member of G, gets a subgroup
  // of its own when it joins again.
  B->GetPerson()->Move(Vector3P(0, 10, 900));
  Run("[B] joinSilent G");
  ASSERT_NE(B->GetSubgroup(), G->GetMainSubgroup());
  // The new subgroup is created and updated before the main subgroup and the group, so receivers
  // know it by the time the group's update arrives.
  ASSERT_EQ(network.calls.size(), 4u);
  EXPECT_EQ(network.calls[0], (std::pair<std::string, const NetworkObject *>{"create full", B->GetSubgroup()}));
  EXPECT_EQ(network.calls[1], (std::pair<std::string, const NetworkObject *>{"update", B->GetSubgroup()}));
  EXPECT_EQ(Calls()[2], "update G.main");
  EXPECT_EQ(Calls()[3], "update G");
}

TEST_F(GroupJoinTest, UnitsWithoutGroupFormANewGroupOfTheFirstUnitsSide) {
  world.SetMode(World::GModeNetware);
  Run("[C, D] join grpNull");
  AIGroup *made = C->GetGroup();
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made, H);
  EXPECT_EQ(D->GetGroup(), made);
  EXPECT_EQ(made->GetCenter(), world.GetCenter(TEast));
  // Both units have left H, so it gives up its place in the centre just as when its units join an
  // existing group.
  EXPECT_EQ(H->GetCenter(), nullptr);
  ASSERT_NE(made->Leader(), nullptr);
  // The new group starts with one move waypoint at its leader's own position and with a current
  // mission, so it has an order that sends it nowhere.
  ASSERT_EQ(made->Waypoints().Size(), 1);
  EXPECT_EQ(made->Waypoints()[0].type, AIWaypoint::TypeMove);
  EXPECT_EQ(made->Waypoints()[0].position, made->Leader()->GetVehicle()->GetPosition());
  EXPECT_NE(made->GetCurrentMission(), nullptr);
  // Only the first two announcements are fixed: the group, then its main subgroup. More may
  // follow, so the count is a lower bound.
  ASSERT_GE(network.calls.size(), 2u);
  EXPECT_EQ(network.calls[0], (std::pair<std::string, const NetworkObject *>{"create full", made}));
  EXPECT_EQ(network.calls[1], (std::pair<std::string, const NetworkObject *>{"create full", made->GetMainSubgroup()}));
}

TEST_F(GroupJoinTest, AFullSideMakesNoNewGroupAndAScriptsJoinIsLogged) {
  // The callback is called directly with a hand-made context, because the logged line takes the
  // script name, file and line from there.
  VMContext context{false};
  context._lastInstruction._sourceFile = "mission.zxs";
  context._lastInstruction._sourceLine = 12;
  context._scriptName = "start";
  state->_context = &context;
  GameArrayType list;
  list.Add(CreateGameObject(A->GetPerson()));
  ListJoinVerbose(state.get(), GameValue(list), GameValueExt(static_cast<AIGroup *>(nullptr)));
  // The context is a local variable, so the evaluator must let go of it before the later Run call
  // and the end of the test.
  state->_context = nullptr;
  EXPECT_EQ(A->GetGroup(), G);
  EXPECT_EQ(world.GetCenter(TWest)->CountGroups(), 2);
  // West already has G and P, so the new group would be the third where two are allowed, which is
  // the (3/2). A stays in G.
  const std::string line = "createGroup: (after cmd 'join'): (3/2) WEST start, file=\"mission.zxs\", line: 12";
  int logged = 0;
  for (const std::string &text : terrain.frameLines.lines) logged += text.find(line) != std::string::npos;
  EXPECT_EQ(logged, 1);

  std::string error;
  // Neither a null object nor a number yields a unit, so there is no side to found a group on. The
  // command reports no error and the group counts stay as they were.
  Run("[objNull, 5] join grpNull", &error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(world.GetCenter(TWest)->CountGroups(), 2);
  EXPECT_EQ(world.GetCenter(TEast)->CountGroups(), 1);
}

TEST_F(GroupJoinTest, JoinAsGivesTheNumberWhenItsSlotIsFree) {
  struct Case {
    const char *number;
    int given;
  };
  // G holds 1..3.
  for (const Case &c : {Case{"6", 6}, Case{"3", 4}, Case{"4.5", 4}, Case{"5.5", 6}, Case{"1e9", 4}, Case{"-2", 4},
                        Case{"65535.9", 4}}) {
    SCOPED_TRACE(c.number);
    Run(std::string("D joinAsSilent [G, ") + c.number + "]");
    ASSERT_EQ(D->GetGroup(), G);
    EXPECT_EQ(D->GetUnitNumber(), c.given);
    // The slot table grows to reach the number asked for, so a request such as 1e9 must not be
    // allowed to enlarge it.
    EXPECT_LE(G->NUnits(), 6) << "no slot beyond the number given";
    // Sends D back to H without asking for a number, so that each case again starts with 1 to 3
    // taken in G.
    JoinUnitsToGroup(One(D), H, true, -1);
  }
  // The report names the size found and then the size wanted: one element where two are needed.
  EXPECT_EQ(ErrorOf("D joinAs [G]"), std::string("dim 1 2"));
  EXPECT_EQ(ErrorOf("D joinAs [G, \"3\"]"), TypeError(GameString, GameScalar));
  // Unlike join, joinAs with a null group makes no new group; D stays where it was.
  Run("D joinAs [grpNull, 3]");
  EXPECT_EQ(D->GetGroup(), H);
  EXPECT_EQ(ErrorOf("D joinAs [G, 1, 2]"), std::string("dim 3 2"));
}

TEST_F(GroupJoinTest, ThePlayersUnitKeepsItsNumberOutsideANetworkGame) {
  // Number 5 leaves a gap, as H has only 1 and 2 in use. In G the next free number would be 4, so
  // keeping 5 can be told from taking the next one.
  JoinUnitsToGroup(One(player), H, true, 5);
  ASSERT_EQ(player->GetUnitNumber(), 5);
  Run("[player] joinSilent G");
  EXPECT_EQ(player->GetUnitNumber(), 5);
  world.SetMode(World::GModeNetware);
  Run("[player] joinSilent H");
  // C and D hold 1 and 2 in H, so the next free number is 3 even though 5 is free as well.
  EXPECT_EQ(player->GetUnitNumber(), 3) << "in a network game the next free number";
}

TEST_F(GroupJoinTest, ARemoteGroupIsAskedAndItsOwnerLetsTheKnownUnitsJoin) {
  // The id and the remote flag make G a group of another machine. C needs an id of its own too,
  // since the request names units by id.
  G->SetNetworkId(NetworkId{3, 9});
  G->SetLocal(false);
  C->SetAINetworkId(NetworkId{2, 5});
  Run("[C] join G");
  EXPECT_EQ(C->GetGroup(), H) << "nothing changes here";
  ASSERT_EQ(network.sent.size(), 1u);
  EXPECT_EQ(network.sent[0].first, 35);
  auto *request = dynamic_cast<NetworkMessageAskForJoinUnits *>(network.sent[0].second.get());
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->join, (NetworkId{3, 9}));
  ASSERT_EQ(request->units.Size(), 1);
  EXPECT_EQ(request->units[0], (NetworkId{2, 5}));
  EXPECT_FALSE(request->silent);
  // -1 says that no unit number was asked for; joinAsSilent below sends its 7 in the same field.
  EXPECT_EQ(request->id, -1);

  Run("C joinAsSilent [G, 7]");
  ASSERT_EQ(network.sent.size(), 2u);
  request = dynamic_cast<NetworkMessageAskForJoinUnits *>(network.sent[1].second.get());
  ASSERT_NE(request, nullptr);
  EXPECT_TRUE(request->silent);
  EXPECT_EQ(request->id, 7);

  // The owner: the group is its own; it knows C but not the second id.
  const auto deliver = [&](const std::shared_ptr<NetworkMessage> &message) {
    NetworkMessageContext context(message.get(), GetNetworkMessageFormat(NMTAskForJoinUnits), NMCCreate, false);
    return ReceiveAskForJoinUnits(context);
  };
  // Only G is listed, so the handler finds the group through GetNetworkObject while C has to be
  // found by its unit id in another way.
  network.known = {G};
  EXPECT_FALSE(deliver(network.sent[0].second)) << "a group this machine does not own";
  EXPECT_EQ(C->GetGroup(), H);
  G->SetLocal(true);
  // Alters the recorded request in place: the unknown id and the null id must be skipped without
  // spoiling the join of C, so G ends with 3 + 1 units.
  request = dynamic_cast<NetworkMessageAskForJoinUnits *>(network.sent[0].second.get());
  request->units.Add(NetworkId{8, 8});
  request->units.Add(NetworkId{});
  request->id = 100000;
  ASSERT_TRUE(deliver(network.sent[0].second));
  EXPECT_EQ(C->GetGroup(), G);
  EXPECT_EQ(C->GetUnitNumber(), 4) << "a number past the slot limit asks for none";
  // The request was made by the plain join, so its silent flag is false and the owner's side says
  // both messages.
  EXPECT_EQ(Radio(G).size(), 2u);
  EXPECT_EQ(G->CountUnits(), 4);

  request->join = NetworkId{4, 4};
  EXPECT_FALSE(deliver(network.sent[0].second)) << "an unknown group";
}

} // namespace groupjointest
