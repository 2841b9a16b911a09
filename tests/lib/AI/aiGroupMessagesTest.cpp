// The group's network messages through the message core: the types and
// formats of the creation (78) and update (79), a group created on a
// receiving world from its owner's message, the creation's failures, an
// update applied with its warnings, the current waypoint, the update
// errors, and the refusals of what a peer may send.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "lib/AI/aiArcade.hpp"
#include "lib/AI/aiGroupMessages.hpp"
#include "lib/AI/aiMission.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/AI/aiSync.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/AI/aiWaypointMessages.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/support/debugCapture.hpp"

namespace aigroupmessagestest {

using testsupport::DebugCapture;

using IdKey = std::pair<int32_t, int32_t>;
// A pair orders by creator first and then by id, which gives std::map the ordering it needs
// without asking one of NetworkId.
IdKey Key(const NetworkId &id) { return {id.creator, id.id}; }

// The registry both machines share: network objects, centres and brains by
// network id, and the session state.
class GrpMsgRegistry : public NetworkManager {
public:
  // The three lookups differ only in the map they search. An id registered as a brain or an object
  // is therefore not found as a centre, and the creation failures below rely on that.
  NetworkObject *GetNetworkObject(const NetworkId &id) const override { return Find(objects, id); }
  AICenter *GetNetworkCenter(const NetworkId &id) const override { return Find(centers, id); }
  AIBrain *GetNetworkBrain(const NetworkId &id) const override { return Find(brains, id); }
  // Assignment replaces an earlier entry under the same id. A group built on the receiving side
  // thus takes the place of the sender's group, which Group() had put there under the same network
  // id.
  void RegisterObject(NetworkObject *object) override { objects[Key(object->GetNetworkId())] = object; }
  int32_t GetClientState() const override { return state; }
  template <class T>
  static T *Find(const std::map<IdKey, T *> &map, const NetworkId &id) {
    // Looking up with find leaves the map untouched, so asking for an unknown id gives null and
    // adds no empty entry.
    const auto found = map.find(Key(id));
    return found == map.end() ? nullptr : found->second;
  }
  // The maps hold plain pointers and own nothing. What they point at lives through the Refs of the
  // fixture or of the objects themselves.
  std::map<IdKey, NetworkObject *> objects;
  std::map<IdKey, AICenter *> centers;
  std::map<IdKey, AIBrain *> brains;
  // The session state that GetClientState reports. Only the waypoint index test changes it, to
  // tell a running session (8) from one before running (7).
  int32_t state = 10;
};

// A message of the group's type for the class, filled by its transfer.
std::unique_ptr<NetworkMessage> SendOf(AIGroup &group, NetworkMessageClass cls) {
  // The type comes from the group and the class, so message, format and context all agree, as they
  // would for a real send.
  const int32_t type = group.GetNMType(cls);
  std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(type);
  // An ASSERT macro needs a function returning void, so this one only records the failure and the
  // next line leaves early with the null pointer.
  EXPECT_TRUE(message) << type;
  if (!message) return message;
  // The last argument marks the context as sending: the same TransferMsg then writes the group
  // into the message. ReceiveInto passes false to go the other way.
  NetworkMessageContext context(message.get(), GetNetworkMessageFormat(type), cls, true);
  EXPECT_EQ(group.TransferMsg(context), TMOK);
  return message;
}

// Applies a message to an existing group and hands back the result unchecked, leaving the caller
// to say whether it should be TMOK. The format follows from cls and not from the message, and the
// initial flag has to be set before the transfer reads it.
int32_t ReceiveInto(AIGroup &group, NetworkMessage &message, NetworkMessageClass cls, bool initial = false) {
  NetworkMessageContext context(&message, GetNetworkMessageFormat(group.GetNMType(cls)), cls, false);
  context.SetInitialUpdate(initial);
  return group.TransferMsg(context);
}

// Two defaults of the kinds the group's formats use.
bool SameDefault(const NetworkValue &a, const NetworkValue &b) {
  // Comparing the held alternative first makes every std::get below valid, since std::get throws
  // when the variant holds another type.
  if (a.index() != b.index()) return false;
  if (const auto *id = std::get_if<NetworkId>(&a)) return *id == std::get<NetworkId>(b);
  if (const auto *n = std::get_if<int32_t>(&a)) return *n == std::get<int32_t>(b);
  if (const auto *f = std::get_if<float>(&a)) return *f == std::get<float>(b);
  if (const auto *flag = std::get_if<bool>(&a)) return *flag == std::get<bool>(b);
  // Lists are compared by length alone, which is enough here because the one expected list default
  // is empty.
  if (const auto *list = std::get_if<AutoArray<NetworkNestedMessage>>(&a))
    return list->Size() == std::get<AutoArray<NetworkNestedMessage>>(b).Size();
  // A kind not handled above counts as different, so a format item of a new kind fails the test
  // until it gets a branch here.
  return false;
}

// Plays both machines in one process. There are two worlds with a TWest centre each, and the
// shared registry maps the owner centre's id (2:10) to the receiver's centre. A message written
// from the owner's group therefore lands in the receiving world, provided the test points GWorld
// at receiver before it creates the group.
class AIGroupMessagesTest : public ::testing::Test {
protected:
  // The world, the network manager and the clock are global, so the first two are saved here and
  // put back by the destructor, which also sets the time to 0.
  AIGroupMessagesTest() : _previousWorld(GWorld) {
    GWorld = &owner;
    _previousNetwork = NetworkManager::SetInstance(&registry);
    Glob().time = 100000;
    ownerCenter = new AICenter(TWest);
    ownerCenter->SetNetworkId(NetworkId{2, 10});
    owner.SetCenter(TWest, ownerCenter);
    receiverCenter = new AICenter(TWest);
    receiver.SetCenter(TWest, receiverCenter);
    // The id given to ownerCenter leads to the other world's centre. This one entry is what
    // carries a creation across.
    registry.centers[{2, 10}] = receiverCenter.GetRef();
  }
  // Every group loses its missions before the first group is released, then units and centres go,
  // and only then are the globals restored. The teardown thus still runs against the test's own
  // world and registry. Groups built from a message must be pushed to groups to take part in this.
  ~AIGroupMessagesTest() override {
    for (Ref<AIGroup> &group : groups) group->ClearMissions(nullptr);
    groups.clear();
    units.clear();
    owner.SetCenter(TWest, nullptr);
    receiver.SetCenter(TWest, nullptr);
    ownerCenter = receiverCenter = nullptr;
    NetworkManager::SetInstance(_previousNetwork);
    GWorld = _previousWorld;
    Glob().time = 0;
  }
  // A group of the centre with a main subgroup under the id, known to the
  // registry by its network id.
  AIGroup *Group(AICenter *center, int id, const NetworkId &networkId) {
    // The true asks for the main subgroup. The error test passes false to get a group without one.
    Ref<AIGroup> group = new AIGroup(true);
    EXPECT_TRUE(center->AddGroup(group, id));
    group->SetNetworkId(networkId);
    registry.objects[Key(networkId)] = group.GetRef();
    // The Ref stored here keeps the group alive after the local one ends, so the plain pointer
    // returned stays valid until the fixture's teardown.
    groups.push_back(group);
    return group;
  }
  // A unit of the group known to the registry by its network id.
  AIUnit *Unit(AIGroup *group, const NetworkId &networkId) {
    Ref<AIUnit> unit = new AIUnit(nullptr);
    group->AddUnit(unit);
    unit->SetAINetworkId(networkId);
    // The names show up in the leader change lines that a later test looks for, such as "from
    // first (2:31) to other (2:32)". Only id 31 is called first.
    unit->SetDebugName(RString(networkId.id == 31 ? "first" : "other"));
    // Units go into the brains map and not among the objects, so a leader reference has to be
    // resolved through GetNetworkBrain.
    registry.brains[Key(networkId)] = unit.GetRef();
    units.push_back(unit);
    return unit;
  }
  // Unlike Group and Unit, no Ref is stored in the fixture, so the returned pointer is good only
  // while the group holds the subgroup.
  AISubgroup *Subgroup(AIGroup *group, const NetworkId &networkId) {
    Ref<AISubgroup> subgroup = new AISubgroup;
    group->AddSubgroup(subgroup);
    subgroup->SetNetworkId(networkId);
    registry.objects[Key(networkId)] = subgroup.GetRef();
    return subgroup;
  }

  World owner, receiver;
  GrpMsgRegistry registry;
  Ref<AICenter> ownerCenter, receiverCenter;
  std::vector<Ref<AIGroup>> groups;
  std::vector<Ref<AIUnit>> units;

private:
  World *_previousWorld;
  NetworkManager *_previousNetwork;
};

// ---- types and formats ----

TEST_F(AIGroupMessagesTest, TypesAndFormatsFollowTheTwoTables) {
  AIGroup *group = Group(ownerCenter, 1, NetworkId{2, 20});
  EXPECT_EQ(group->GetNMType(NMCCreate), 78);
  EXPECT_EQ(group->GetNMType(NMCUpdateGeneric), 79);
  // A class for which the group has no message answers -1, not some default type.
  EXPECT_EQ(group->GetNMType(NMCUpdatePosition), -1);

  struct Item {
    const char *name;
    NetworkDataType type;
    NetworkCompressionType compression;
    NetworkValue def;
    int32_t errorType;
    float coef;
  };
  using namespace NetworkErrorType;
  // Rows are matched to the format by position, so their order is part of the check and a moved
  // item fails as surely as a renamed one. Nothing in a creation weighs in the error: every row
  // has None and 0.
  const std::vector<Item> create = {
      {"center", NDTRef, NCTNone, NetworkId{}, None, 0},
      {"id", NDTInteger, NCTSmallUnsigned, int32_t(0), None, 0},
      {"waypoints", NDTObjectArray, NCTNone, AutoArray<NetworkNestedMessage>(), None, 0},
      {"roleIndex", NDTInteger, NCTDefault, int32_t(-1), None, 0},
  };
  // The last two columns give the error each difference adds. NotEqual adds the coefficient whole,
  // while AbsDif multiplies it by the distance, as the error test works out with numbers.
  const std::vector<Item> update = {
      {"mainSubgroup", NDTRef, NCTNone, NetworkId{}, NotEqual, 10000},
      {"leader", NDTRef, NCTNone, NetworkId{}, NotEqual, 10000},
      {"semaphore", NDTInteger, NCTSmallUnsigned, int32_t(3), NotEqual, 100},
      {"combatModeMinor", NDTInteger, NCTSmallUnsigned, int32_t(2), NotEqual, 100},
      {"enemiesDetected", NDTInteger, NCTSmallUnsigned, int32_t(0), AbsDif, 0.1f},
      {"unknownsDetected", NDTInteger, NCTSmallUnsigned, int32_t(0), AbsDif, 0.1f},
      {"forceCourage", NDTFloat, NCTFloatM1ToP1, -1.0f, AbsDif, 100},
      {"courage", NDTFloat, NCTFloat0To1, 1.0f, AbsDif, 100},
      {"flee", NDTBool, NCTNone, false, NotEqual, 100},
      {"waypointIndex", NDTInteger, NCTSmallUnsigned, int32_t(0), NotEqual, 100},
      {"attackEnabled", NDTBool, NCTNone, true, NotEqual, 100},
  };
  for (const auto &[type, items] : {std::pair{78, create}, std::pair{79, update}}) {
    SCOPED_TRACE(type);
    const NetworkMessageFormat *format = GetNetworkMessageFormat(type);
    ASSERT_NE(format, nullptr);
    // Four items common to both formats precede the group's own, so the creation has 4 + 4 = 8 and
    // the update 4 + 11 = 15.
    ASSERT_EQ(format->Size(), 4 + int(items.size()));
    EXPECT_STREQ((*format)[0].name.Data(), "objectCreator");
    EXPECT_STREQ((*format)[3].name.Data(), "guaranteed");
    for (size_t i = 0; i < items.size(); ++i) {
      const NetworkFormatItem &item = (*format)[4 + int(i)];
      SCOPED_TRACE(items[i].name);
      EXPECT_STREQ(item.name.Data(), items[i].name);
      EXPECT_EQ(item.type, items[i].type);
      EXPECT_EQ(item.compression, items[i].compression);
      // The kind is checked apart from the value so that a default of the wrong type shows up as
      // such in the failure.
      EXPECT_EQ(item.defaultValue.index(), items[i].def.index());
      EXPECT_TRUE(SameDefault(item.defaultValue, items[i].def));
      EXPECT_EQ(item.errorType, items[i].errorType);
      EXPECT_FLOAT_EQ(item.errorCoef, items[i].coef);
      EXPECT_TRUE(bool(item.member));
    }
  }
  // Index 6 is the waypoints item: four common items, then center, id and waypoints at 4, 5 and 6.
  EXPECT_EQ((*GetNetworkMessageFormat(78))[6].nestedType, NMTWaypoint);

  const NetworkMessageCreateAIGroup fresh;
  EXPECT_EQ(fresh.center, NetworkId{});
  EXPECT_EQ(fresh.waypoints.Size(), 0);
  EXPECT_EQ(fresh.CalculateError(fresh), 0.0f);
  EXPECT_EQ(fresh.CalculateErrorDt(fresh, 5.0f), 0.0f);
  // A newly made update holds plain zeros and not the defaults of the format: semaphore is 0 where
  // the table says 3, courage 0 where it says 1, and attackEnabled false where it says true.
  const NetworkMessageUpdateAIGroup zero;
  EXPECT_EQ(zero.leader, NetworkId{});
  EXPECT_EQ(zero.semaphore, 0);
  EXPECT_EQ(zero.courage, 0.0f);
  EXPECT_FALSE(zero.attackEnabled);
}

// ---- creation ----

TEST_F(AIGroupMessagesTest, AReceiverBuildsTheGroupWithItsWaypointsSynchronisationsAndMission) {
  AIGroup *sent = Group(ownerCenter, 4, NetworkId{2, 20});
  sent->GetState()._roleIndex = 2;
  // Access makes the entry when the array is still too short, so the loop builds three waypoints
  // at x = 0, 10 and 20. Plain indexing is used once they exist.
  for (int i = 0; i < 3; ++i) sent->Waypoints().Access(i).position = Vector3P(float(i) * 10, 0, 5);
  sent->Waypoints()[1].synchronizations.Add(3);
  sent->Waypoints()[1].synchronizations.Add(5);
  std::unique_ptr<NetworkMessage> message = SendOf(*sent, NMCCreate);
  ASSERT_TRUE(message);
  EXPECT_EQ(static_cast<NetworkMessageCreateAIGroup &>(*message).center, (NetworkId{2, 10}));

  // From here on the test is the other machine. The synchronisations are expected in this world's
  // table.
  GWorld = &receiver;
  NetworkMessageContext context(message.get(), GetNetworkMessageFormat(78), NMCCreate, false);
  AIGroup *made = dynamic_cast<AIGroup *>(CreateNetworkObjectFromMessage(78, context));
  ASSERT_NE(made, nullptr);
  // Stored at once, so that the group is kept alive and has its mission cleared in the teardown.
  groups.push_back(Ref<AIGroup>(made));
  // The creation has no item for the main subgroup. The reference to it travels in the update.
  EXPECT_EQ(made->GetMainSubgroup(), nullptr);
  EXPECT_EQ(receiverCenter->GetGroup(4), made);
  EXPECT_EQ(made->GetNetworkId(), (NetworkId{2, 20}));
  EXPECT_FALSE(made->IsLocal());
  ASSERT_EQ(made->Waypoints().Size(), 3);
  EXPECT_EQ(made->Waypoints()[2].position, Vector3P(20, 0, 5));
  // The highest entry named is 5, so the table grows to cover 0 to 5, which makes six. Entry 4
  // exists only to fill the gap and stays without groups.
  EXPECT_EQ(receiver.NSynchronizations(), 6);
  for (int id : {3, 5}) {
    ASSERT_EQ(receiver.GetSynchronization(id)->Groups().Size(), 1);
    EXPECT_EQ(receiver.GetSynchronization(id)->Groups()[0].GetLink(), made);
  }
  EXPECT_EQ(receiver.GetSynchronization(4)->Groups().Size(), 0);
  EXPECT_EQ(made->GetState()._roleIndex, 2);
  EXPECT_EQ(made->StackSize(), 1);
  EXPECT_NE(made->GetCurrentMission(), nullptr);
  // Registered: its updates find it by its network id.
  EXPECT_EQ(registry.GetNetworkObject(NetworkId{2, 20}), made);
}

TEST_F(AIGroupMessagesTest, ACreationNamingNoCentreBuildsNothing) {
  AIGroup *sent = Group(ownerCenter, 4, NetworkId{2, 20});
  std::unique_ptr<NetworkMessage> message = SendOf(*sent, NMCCreate);
  GWorld = &receiver;
  auto &create = static_cast<NetworkMessageCreateAIGroup &>(*message);
  // These are the null id, an id nobody registered, and the id of a group. The last one is known
  // to the registry, but as an object, so the lookup among centres still fails.
  for (const NetworkId &center : {NetworkId{}, NetworkId{9, 9}, NetworkId{2, 20}}) {
    SCOPED_TRACE(center.id);
    create.center = center;
    NetworkMessageContext context(message.get(), GetNetworkMessageFormat(78), NMCCreate, false);
    EXPECT_EQ(CreateAIGroupFromMessage(context), nullptr);
    // A null result alone would not show that the centre was left as it was, so its group count is
    // checked too.
    EXPECT_EQ(receiverCenter->CountGroups(), 0);
  }

  // A sender whose centre has no network id names none.
  GWorld = &owner;
  ownerCenter->SetNetworkId(NetworkId{});
  // The capture has to be open before SendOf, because the line is written while the message is
  // filled.
  DebugCapture log;
  std::unique_ptr<NetworkMessage> anonymous = SendOf(*sent, NMCCreate);
  EXPECT_EQ(static_cast<NetworkMessageCreateAIGroup &>(*anonymous).center, NetworkId{});
  EXPECT_TRUE(log.Has("Ref to nonnetwork object " + std::string(ownerCenter->GetDebugName().Data()))) << log.Text();
}

// ---- updates ----

TEST_F(AIGroupMessagesTest, AnUpdateCarriesEveryItemBack) {
  AIGroup *group = Group(receiverCenter, 1, NetworkId{2, 20});
  AIUnit *first = Unit(group, NetworkId{2, 31});
  Unit(group, NetworkId{2, 32});
  group->SetLeader(first);
  // Group() registers the group but leaves its main subgroup without an id. It needs one here, and
  // an entry in the registry, for the reference to survive the round trip.
  group->GetMainSubgroup()->SetNetworkId(NetworkId{2, 40});
  registry.objects[{2, 40}] = group->GetMainSubgroup();
  for (int i = 0; i < 3; ++i) group->Waypoints().Access(i).position = Vector3P(float(i), 0, 0);
  // The mission comes before the waypoint index, since the index sent is that of the current
  // mission. Without a mission the update carries 0.
  group->SetMission(Mission(Mission::Arcade));
  group->SetCurrentWaypoint(1);
  group->SetSemaphore(AI::SemaphoreRed);
  group->SetCombatModeMinor(CMStealth);
  // A reference to the live state: the writes below change the group itself, and the checks after
  // receiving read the new values through it.
  AIGroup::State &state = group->GetState();
  state._enemiesDetected = 3;
  state._unknownsDetected = 4;
  state._forceCourage = 0.25f;
  state._courage = 0.5f;
  state._flee = true;
  group->EnableAttack(false);
  std::unique_ptr<NetworkMessage> message = SendOf(*group, NMCUpdateGeneric);
  const auto &update = static_cast<NetworkMessageUpdateAIGroup &>(*message);
  EXPECT_EQ(update.mainSubgroup, (NetworkId{2, 40}));
  EXPECT_EQ(update.leader, (NetworkId{2, 31}));
  EXPECT_EQ(update.waypointIndex, 1);
  NetworkMessageContext sentContext(message.get(), GetNetworkMessageFormat(79), NMCUpdateGeneric, true);
  // The group has not changed since it was sent, so no item may contribute. This also catches an
  // item that is written one way and compared another.
  EXPECT_EQ(group->CalculateError(sentContext), 0.0f);

  // Each of these values is moved away from what was sent, so the checks below can pass only if
  // the message brought it back. Leader and waypoint stay as they were and must not be disturbed.
  group->SetSemaphore(AI::SemaphoreBlue);
  group->SetCombatModeMinor(CMSafe);
  state._enemiesDetected = state._unknownsDetected = 0;
  state._forceCourage = -1;
  state._courage = 1;
  state._flee = false;
  group->EnableAttack(true);
  EXPECT_EQ(ReceiveInto(*group, *message, NMCUpdateGeneric), TMOK);
  EXPECT_EQ(group->GetSemaphore(), int(AI::SemaphoreRed));
  EXPECT_EQ(group->GetCombatModeMinor(), int(CMStealth));
  EXPECT_EQ(state._enemiesDetected, 3);
  EXPECT_EQ(state._unknownsDetected, 4);
  EXPECT_FLOAT_EQ(state._forceCourage, 0.25f);
  EXPECT_FLOAT_EQ(state._courage, 0.5f);
  EXPECT_TRUE(state._flee);
  EXPECT_FALSE(group->IsAttackEnabled());
  EXPECT_EQ(group->GetCurrentWaypoint(), 1);
  EXPECT_EQ(group->Leader(), first);
}

TEST_F(AIGroupMessagesTest, MainSubgroupAndLeaderChangesAreCheckedAgainstTheGroup) {
  AIGroup *group = Group(receiverCenter, 1, NetworkId{2, 20});
  AIGroup *stranger = Group(receiverCenter, 2, NetworkId{2, 21});
  AIUnit *first = Unit(group, NetworkId{2, 31});
  AIUnit *second = Unit(group, NetworkId{2, 32});
  AIUnit *foreign = Unit(stranger, NetworkId{2, 33});
  group->SetLeader(first);
  AISubgroup *main = group->GetMainSubgroup();
  AISubgroup *spare = Subgroup(group, NetworkId{2, 41});
  // Registered under its own id, so the reference resolves and the refusal must come from the
  // check of the group it belongs to, not from a failed lookup.
  AISubgroup *alien = Subgroup(stranger, NetworkId{2, 42});
  main->SetNetworkId(NetworkId{2, 40});
  registry.objects[{2, 40}] = main;
  struct Case {
    const char *what;
    NetworkId mainSubgroup, leader;
    AISubgroup *expectedMain;
    AIBrain *expectedLeader;
    std::vector<std::string> lines;
  };
  // A refused reference leaves the old main subgroup or leader in place and the transfer still
  // returns TMOK. The change is logged before the value is judged, which is why refused cases
  // expect two lines.
  const Case cases[] = {
      {"nothing changes", {2, 40}, {2, 31}, main, first, {}},
      {"a subgroup of the group", {2, 41}, {2, 31}, spare, first, {"Warning: main subgroup changed"}},
      {"a subgroup of another group", {2, 42}, {2, 31}, main, first,
       {"Warning: main subgroup changed", "Warning: main subgroup not from this group"}},
      {"no main subgroup", {}, {2, 31}, main, first, {"Warning: main subgroup changed", "Warning: no main subgroup"}},
      {"no leader", {2, 40}, {}, main, first,
       {"Group update arrived - leader changed from first (2:31) to <null> (0:0)", "Warning: no group leader"}},
      {"a leader of another group", {2, 40}, {2, 33}, main, first,
       {"Group update arrived - leader changed from first (2:31) to other (2:33)",
        "Warning: leader not from this group"}},
      {"a new leader of the group", {2, 40}, {2, 32}, main, second,
       {"Group update arrived - leader changed from first (2:31) to other (2:32)"}},
  };
  (void)alien;
  (void)foreign;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Two of the cases really do change the group, so each one starts again from the same main
    // subgroup and leader.
    group->SetMainSubgroup(main);
    group->SetLeader(first);
    std::unique_ptr<NetworkMessage> message = SendOf(*group, NMCUpdateGeneric);
    auto &update = static_cast<NetworkMessageUpdateAIGroup &>(*message);
    update.mainSubgroup = c.mainSubgroup;
    update.leader = c.leader;
    // Opened after the send, so only lines from receiving are counted. Otherwise a warning while
    // sending could spoil the case that expects none.
    DebugCapture log;
    EXPECT_EQ(ReceiveInto(*group, *message, NMCUpdateGeneric), TMOK);
    EXPECT_EQ(group->GetMainSubgroup(), c.expectedMain);
    EXPECT_EQ(group->Leader(), c.expectedLeader);
    for (const std::string &line : c.lines) EXPECT_TRUE(log.Has(line)) << line << "\n" << log.Text();
    if (c.lines.empty()) EXPECT_FALSE(log.Has("Warning")) << log.Text();
  }
}

TEST_F(AIGroupMessagesTest, AnotherWaypointIndexRestartsTheMachineAfterActivatingTheOldOneInARunningSession) {
  AIGroup *group = Group(receiverCenter, 1, NetworkId{2, 20});
  Unit(group, NetworkId{2, 31});
  group->SetLeader(units[0]);
  for (int i = 0; i < 3; ++i) group->Waypoints().Access(i).position = Vector3P(float(i), 0, 0);
  // The expression leaves a trace in a mission variable, which is how the test learns whether the
  // old waypoint was activated.
  group->Waypoints()[1].expActiv = "grpMsgActivated = 1";
  GameState &state = GlobalGameState();
  struct Case {
    const char *what;
    int32_t index;
    int32_t session;
    bool initial;
    int expectedIndex;
    bool activated;
  };
  // The old waypoint is 1 in each case. Index 2 is taken in three of them, but only the one in
  // state 8 without the initial flag activates waypoint 1 on the way. State 7 and the initial flag
  // each suppress the activation while the index still moves, and -1 leaves the index at 1.
  for (const Case &c : {Case{"the same index", 1, 10, false, 1, false}, Case{"running", 2, 8, false, 2, true},
                        Case{"initial message", 2, 10, true, 2, false}, Case{"before running", 2, 7, false, 2, false},
                        Case{"negative", -1, 10, false, 1, false}}) {
    SCOPED_TRACE(c.what);
    group->SetMission(Mission(Mission::Arcade));
    group->SetCurrentWaypoint(1);
    // Clears what an earlier case may have set. Without it the 1 left by "running" would make the
    // cases after it look activated.
    state.VarSet("grpmsgactivated", GameValue(), false, false, receiver.GetMissionNamespace());
    GWorld = &receiver;
    registry.state = c.session;
    std::unique_ptr<NetworkMessage> message = SendOf(*group, NMCUpdateGeneric);
    static_cast<NetworkMessageUpdateAIGroup &>(*message).waypointIndex = c.index;
    EXPECT_EQ(ReceiveInto(*group, *message, NMCUpdateGeneric, c.initial), TMOK);
    EXPECT_EQ(group->GetCurrentWaypoint(), c.expectedIndex);
    if (c.expectedIndex == 2) EXPECT_STREQ(group->GetCurrentMission()->GetStateName().Data(), "Turn");
    const GameValue ran = state.Evaluate("grpMsgActivated", nullptr, receiver.GetMissionNamespace());
    // The expression assigns a number, so a scalar means that it ran. After the reset above the
    // variable is of another type.
    EXPECT_EQ(ran.GetType() == GameScalar, c.activated);
  }
}

// ---- errors ----

TEST_F(AIGroupMessagesTest, UpdateErrorsWeighEachDifference) {
  struct Case {
    const char *what;
    void (*change)(NetworkMessageUpdateAIGroup &);
    float error;
  };
  // Two rows depend on the distance: courage 0.01 * 100 = 1 and enemies 3 * 0.1 = 0.3. The others
  // cost their full coefficient however far apart the values are, so waypoint index 0 against 5 is
  // 100 and not 500.
  const Case cases[] = {
      {"courage by 0.01", [](NetworkMessageUpdateAIGroup &m) { m.courage += 0.01f; }, 1.0f},
      {"leader", [](NetworkMessageUpdateAIGroup &m) { m.leader = NetworkId{2, 99}; }, 10000.0f},
      {"main subgroup", [](NetworkMessageUpdateAIGroup &m) { m.mainSubgroup = NetworkId{2, 99}; }, 10000.0f},
      {"enemies by 3", [](NetworkMessageUpdateAIGroup &m) { m.enemiesDetected += 3; }, 0.3f},
      {"semaphore", [](NetworkMessageUpdateAIGroup &m) { m.semaphore = 1; }, 100.0f},
      {"waypoint index", [](NetworkMessageUpdateAIGroup &m) { m.waypointIndex = 5; }, 100.0f},
      {"flee", [](NetworkMessageUpdateAIGroup &m) { m.flee = !m.flee; }, 100.0f},
  };
  NetworkMessageUpdateAIGroup base;
  base.courage = 0.5f;
  base.semaphore = 3;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A new copy of base for each case keeps the differences from adding up.
    NetworkMessageUpdateAIGroup other = base;
    c.change(other);
    EXPECT_NEAR(other.CalculateError(base), c.error, c.error * 1e-3f);
    // The error must be the same whichever side is the reference. The tolerance is a thousandth of
    // the expected value, which leaves room for float rounding.
    EXPECT_NEAR(base.CalculateError(other), c.error, c.error * 1e-3f);
  }

  // Against the group itself: without a main subgroup the reference
  // counts once the message names one.
  Ref<AIGroup> group = new AIGroup(false);
  groups.push_back(group);
  {
    // Without a mission the update says so and sends waypoint 0.
    DebugCapture log;
    std::unique_ptr<NetworkMessage> early = SendOf(*group, NMCUpdateGeneric);
    EXPECT_TRUE(log.Has(AIGroupMessageSource::CurrentExpression)) << log.Text();
    EXPECT_EQ(static_cast<NetworkMessageUpdateAIGroup &>(*early).waypointIndex, 0);
  }
  group->SetMission(Mission(Mission::Arcade));
  std::unique_ptr<NetworkMessage> message = SendOf(*group, NMCUpdateGeneric);
  NetworkMessageContext context(message.get(), GetNetworkMessageFormat(79), NMCUpdateGeneric, true);
  EXPECT_EQ(group->CalculateError(context), 0.0f);
  // This refers to the very message the context points at, so the edits below are seen by
  // CalculateError without building another context.
  auto &update = static_cast<NetworkMessageUpdateAIGroup &>(*message);
  // With creator 0 the id still counts as naming nothing, although its second number is 7. With
  // creator 2 it is a real reference the group cannot match, and the full 10000 is added.
  update.mainSubgroup = NetworkId{0, 7};
  EXPECT_EQ(group->CalculateError(context), 0.0f);
  update.mainSubgroup = NetworkId{2, 7};
  EXPECT_EQ(group->CalculateError(context), 10000.0f);
}

// ---- what a peer may send ----

TEST_F(AIGroupMessagesTest, APeersMessageOfTheWrongClassOrValuesOutOfRangeAreRefused) {
  AIGroup *group = Group(receiverCenter, 1, NetworkId{2, 20});
  Unit(group, NetworkId{2, 31});
  group->SetLeader(units[0]);
  group->SetMission(Mission(Mission::Arcade));
  group->SetSemaphore(AI::SemaphoreGreen);

  // A creation message handed to the update.
  NetworkMessageCreateAIGroup create;
  // The context claims an update while the message inside is a creation, so the group has to look
  // at the message's real class and not trust the class it is told.
  NetworkMessageContext wrong(&create, GetNetworkMessageFormat(78), NMCUpdateGeneric, false);
  {
    DebugCapture log;
    EXPECT_NE(group->TransferMsg(wrong), TMOK);
    EXPECT_TRUE(log.Has(AIGroupMessageSource::UpdateExpression)) << log.Text();
  }
  // The semaphore set before still stands, so the refusal came before anything was applied.
  EXPECT_EQ(group->GetSemaphore(), int(AI::SemaphoreGreen));

  // Values that index tables later keep the old ones.
  std::unique_ptr<NetworkMessage> message = SendOf(*group, NMCUpdateGeneric);
  auto &update = static_cast<NetworkMessageUpdateAIGroup &>(*message);
  // Unlike the wrong class, a value out of range does not fail the transfer. Only that item is
  // dropped, with a log line naming it and its value, and the rest of the update goes through.
  update.semaphore = 9;
  update.combatModeMinor = 0;
  {
    DebugCapture log;
    EXPECT_EQ(ReceiveInto(*group, *message, NMCUpdateGeneric), TMOK);
    EXPECT_TRUE(log.Has("semaphore 9")) << log.Text();
    EXPECT_TRUE(log.Has("combatModeMinor 0")) << log.Text();
  }
  EXPECT_EQ(group->GetSemaphore(), int(AI::SemaphoreGreen));
  EXPECT_EQ(group->GetCombatModeMinor(), int(CMSafe));

  // A waypoint synchronised with an entry beyond the table is skipped.
  AIGroup *sent = Group(ownerCenter, 4, NetworkId{2, 22});
  // The bad entry comes first on purpose of the check: entry 2 after it must still be taken. The
  // table then ends at 0 to 2, three entries, and has not grown towards 70000.
  sent->Waypoints().Access(0).synchronizations.Add(70000);
  sent->Waypoints()[0].synchronizations.Add(2);
  std::unique_ptr<NetworkMessage> creation = SendOf(*sent, NMCCreate);
  GWorld = &receiver;
  DebugCapture log;
  NetworkMessageContext context(creation.get(), GetNetworkMessageFormat(78), NMCCreate, false);
  AIGroup *made = CreateAIGroupFromMessage(context);
  ASSERT_NE(made, nullptr);
  groups.push_back(Ref<AIGroup>(made));
  EXPECT_TRUE(log.Has("70000")) << log.Text();
  EXPECT_EQ(receiver.NSynchronizations(), 3);
}

} // namespace aigroupmessagestest
