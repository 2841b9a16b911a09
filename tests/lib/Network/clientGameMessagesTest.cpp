// The client's handling of the messages that call one operation of the
// game: owner requests on local, remote and unknown objects, and received
// waypoint changes with the machine's index shift and restart.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiWaypointMessages.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/unitObjectRequests.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/voteSwitchMessages.hpp"
#include "lib/Vehicles/crewWeaponRequests.hpp"
#include "tests/lib/AI/waypointMachineFixture.hpp"
#include "tests/lib/Network/clientGameFixture.hpp"
#include "tests/lib/Network/clientMessagesFixture.hpp"

namespace {

using namespace clientmsgtest;
using namespace clientgametest;
using wpmachinetest::WpTestMachine;

// Hands messages to the fixture's client, mostly through Feed, and reads the named object
// afterwards, so a refused request shows as an unchanged value. The tables run on the same three
// fixture entities, so what one row leaves behind is reset before the next. Objects are resolved
// through the plain pointers in network.known, which is why a test adds its own object there and
// takes it out again. Where a request has to be dropped quietly, the size of clock.errors is taken
// before it and compared afterwards.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float Inf = std::numeric_limits<float>::infinity();

// ---- owner requests ----

TEST_F(ClientGameMessagesTest, AnImpulseIsAddedToALocalEntityOnlyWhenFinite) {
  // One flag covers both vectors: a bad force or a bad torque costs the whole request. In the NaN
  // force row the good torque (0, 1, 0) must not arrive either.
  struct Case {
    Entity *target;
    Vector3P force, torque;
    bool applied;
  };
  const Case cases[] = {
      {local, Vector3P(1, 2, 3), Vector3P(0, 1, 0), true},
      {remote, Vector3P(1, 2, 3), Vector3P(0, 1, 0), false},
      {unknown, Vector3P(1, 2, 3), Vector3P(0, 1, 0), false},
      {local, Vector3P(NaN, 2, 3), Vector3P(0, 1, 0), false},
      {local, Vector3P(1, 2, 3), Vector3P(0, Inf, 0), false},
  };
  for (const Case &c : cases) {
    // Takes out the impulse of earlier rows. The first row leaves (1, 2, 3) on the local entity,
    // and the NaN row, which expects zero there, would otherwise fail.
    for (Entity *entity : {local.GetRef(), remote.GetRef(), unknown.GetRef()}) entity->ApplyImpulses();
    const size_t lines = clock.errors.size();
    AskForAddImpulseMessage ask;
    ask.vehicle = c.target;
    ask.force = c.force;
    ask.torque = c.torque;
    Feed(NMTAskForAddImpulse, ask);
    EXPECT_EQ(c.target->GetImpulseForce(), c.applied ? c.force : Vector3P(0, 0, 0));
    EXPECT_EQ(c.target->GetImpulseTorque(), c.applied ? c.torque : Vector3P(0, 0, 0));
    // No line for a remote or unknown object (the transfer itself reports
    // a non-finite number).
    if (c.force.IsFinite() && c.torque.IsFinite()) EXPECT_EQ(clock.errors.size(), lines);
  }
}

TEST_F(ClientGameMessagesTest, AMoveRequestMovesAndTurnsOnlyALocalObjectToAFinitePlace) {
  const Matrix3P turned(Vector3P(0, 0, -1), Vector3P(0, 1, 0), Vector3P(1, 0, 0));
  AskForMoveMatrixMessage matrix;
  matrix.vehicle = local.GetRef();
  matrix.pos = Vector3P(5, 6, 7);
  matrix.orient = turned;
  Feed(NMTAskForMoveMatrix, matrix);
  EXPECT_EQ(local->GetTransform().Position(), Vector3P(5, 6, 7));
  EXPECT_EQ(local->GetTransform().Direction(), turned.Direction());

  AskForMoveVectorMessage vector;
  vector.vehicle = local.GetRef();
  vector.pos = Vector3P(1, 1, 1);
  Feed(NMTAskForMoveVector, vector);
  EXPECT_EQ(local->GetTransform().Position(), Vector3P(1, 1, 1));
  EXPECT_EQ(local->GetTransform().Direction(), turned.Direction());

  // Non-finite places and remote or unknown objects leave them unchanged.
  vector.pos = Vector3P(Inf, 0, 0);
  Feed(NMTAskForMoveVector, vector);
  matrix.pos = Vector3P(9, 9, 9);
  // The place (9, 9, 9) is good and only the orientation holds a NaN, so finding (1, 1, 1) below
  // shows that the place is not taken alone. The same check covers the infinite place fed just
  // before.
  matrix.orient = Matrix3P(Vector3P(NaN, 0, 0), Vector3P(0, 1, 0), Vector3P(0, 0, 1));
  Feed(NMTAskForMoveMatrix, matrix);
  EXPECT_EQ(local->GetTransform().Position(), Vector3P(1, 1, 1));
  for (Entity *other : {remote.GetRef(), unknown.GetRef()}) {
    vector.vehicle = other;
    vector.pos = Vector3P(4, 4, 4);
    Feed(NMTAskForMoveVector, vector);
    EXPECT_EQ(other->GetTransform().Position(), Vector3P(0, 0, 0));
  }
}

TEST_F(ClientGameMessagesTest, DamageRequestsChangeOnlyALocalObjectWithFiniteValues) {
  struct Case {
    const char *what;
    Entity *target;
    float value;
    float expected;
  };
  const Case cases[] = {
      {"local", local, 0.5f, 0.5f}, {"remote", remote, 0.5f, 0},   {"unknown", unknown, 0.5f, 0},
      {"NaN", local, NaN, 0},       {"infinite", local, Inf, 0},
  };
  for (const Case &c : cases) {
    for (Entity *entity : {local.GetRef(), remote.GetRef(), unknown.GetRef()}) entity->SetDamageValue(0);
    const size_t lines = clock.errors.size();
    AskForSetDamageMessage set;
    set.who = c.target;
    set.dammage = c.value;
    Feed(NMTAskForSetDamage, set);
    EXPECT_FLOAT_EQ(c.target->GetTotalDamage(), c.expected) << "set " << c.what;
    // Without this reset the 0.5 left by the set request would satisfy the next check even if the
    // apply request did nothing.
    c.target->SetDamageValue(0);

    AskForApplyDoDamageMessage apply;
    apply.who = c.target;
    apply.damage = c.value;
    apply.ammo = "Shell";
    Feed(NMTAskForApplyDoDamage, apply);
    EXPECT_FLOAT_EQ(c.target->GetTotalDamage(), c.expected) << "apply " << c.what;
    if (std::isfinite(c.value)) EXPECT_EQ(clock.errors.size(), lines) << c.what;
  }
  // A non-finite hit refuses the whole result.
  AskForApplyDoDamageMessage apply;
  apply.who = local.GetRef();
  // A finite total with one bad entry in hits. The local entity stands at 0 after the table's last
  // row, and a client that dropped just the hit would leave 0.25.
  apply.damage = 0.25f;
  apply.hits.Add(NaN);
  Feed(NMTAskForApplyDoDamage, apply);
  EXPECT_FLOAT_EQ(local->GetTotalDamage(), 0);
}

// An entity that records the hits it works out and the results it is
// asked to apply.
class ClientGameHitEntity : public Entity {
public:
  ClientGameHitEntity() : Entity(nullptr, nullptr, CreateObjectId{}) {}
  // Replaces the real hit calculation: the value is added to the result's total without calling
  // the base, so the figure that later reaches DoDamage is known exactly.
  void DirectHit(DamageResult &result, const Vector3P &position, float value, float radius, const RString &ammo,
                 const Vector3P &direction) override {
    hits.push_back({position[0], value, radius});
    result.total += value;
  }
  // Keeps the total instead of damaging the entity, so the length of applied counts the results
  // carried out. A null Data() is replaced because assigning a null pointer to a std::string is
  // undefined.
  void DoDamage(DamageResult &result, EntityAI *killer, const RString &ammo) override {
    applied.push_back(result.total);
    ammunition = ammo.Data() ? ammo.Data() : "";
  }
  std::vector<std::vector<float>> hits;
  std::vector<float> applied;
  std::string ammunition;
};

TEST_F(ClientGameMessagesTest, ADamageRequestIsWorkedOutAndAppliedOnceByTheOwner) {
  Ref<ClientGameHitEntity> owned = new ClientGameHitEntity;
  owned->SetNetworkId(NetworkId{2, 7});
  // The lookup finds just what is listed here, and the list holds a plain pointer, so the entry is
  // popped at the end, before owned lets the entity go.
  network.known.push_back(owned.GetRef());
  AskForDamageMessage ask;
  ask.who = owned.GetRef();
  ask.modelPos = Vector3P(1, 0, 0);
  ask.val = 0.4f;
  ask.valRange = 2;
  ask.ammo = "Shell";
  Feed(NMTAskForDamage, ask);
  EXPECT_EQ(owned->hits, (std::vector<std::vector<float>>{{1, 0.4f, 2}}));
  EXPECT_EQ(owned->applied, std::vector<float>{0.4f});
  EXPECT_EQ(owned->ammunition, "Shell");
  // Not owned here, or with a non-finite place or value: nothing.
  owned->SetLocal(false);
  Feed(NMTAskForDamage, ask);
  owned->SetLocal(true);
  ask.modelPos = Vector3P(NaN, 0, 0);
  Feed(NMTAskForDamage, ask);
  // The place is made finite again so that the infinite range alone is the reason for this
  // refusal.
  ask.modelPos = Vector3P(1, 0, 0);
  ask.valRange = Inf;
  Feed(NMTAskForDamage, ask);
  EXPECT_EQ(owned->applied.size(), 1u);
  network.known.pop_back();
}

TEST_F(ClientGameMessagesTest, AnOwnerRequestOfAnotherDataClassMovesNothing) {
  NetworkMessageDisconnect wrong;
  // The type picks the impulse handler while the object is a disconnect message, so the cast to
  // the expected class yields null. The message lives on the stack, so the client must not delete
  // it.
  client->HandleMessage(1, &wrong, NMTAskForAddImpulse);
  EXPECT_TRUE(Reported("dynamic_cast<NetworkMessageAskForAddImpulse *>(ctx.GetNetworkMessage())"));
  EXPECT_EQ(local->GetImpulseForce(), Vector3P(0, 0, 0));
}

TEST_F(ClientGameMessagesTest, OnlyALocalEntityIsAttachedAtAFiniteOffsetAndDetached) {
  AttachObjectMessage attach;
  attach.attachTo = remote.GetRef();
  // The index keeps this value in all attach messages of the test, including the one that
  // succeeds, so it is not what gets the first three refused.
  attach.memIndex = 1000000;
  attach.pos = Vector3P(0, NaN, 0);
  for (Entity *object : {local.GetRef(), remote.GetRef(), unknown.GetRef()}) {
    attach.obj = object;
    Feed(NMTAttachObject, attach);
    EXPECT_FALSE(object->IsAttached());
  }
  // With a good offset only ownership is left to decide, and it is that of obj: remote onto local
  // is refused, local onto remote is accepted.
  attach.pos = Vector3P(0, 1, 0);
  attach.obj = remote.GetRef();
  attach.attachTo = local.GetRef();
  Feed(NMTAttachObject, attach);
  EXPECT_FALSE(remote->IsAttached());
  attach.obj = local.GetRef();
  attach.attachTo = remote.GetRef();
  Feed(NMTAttachObject, attach);
  EXPECT_EQ(local->GetAttachedTo(), remote.GetRef());

  DetachObjectMessage detach;
  detach.obj = remote.GetRef();
  Feed(NMTDetachObject, detach);
  EXPECT_EQ(local->GetAttachedTo(), remote.GetRef());
  detach.obj = local.GetRef();
  Feed(NMTDetachObject, detach);
  EXPECT_FALSE(local->IsAttached());
}

TEST_F(ClientGameMessagesTest, TheRowsThatOnlyTransferAreHandledWithoutALine) {
  for (int32_t type : {NMTAskForAmmo, NMTUpdateWeapons, NMTSetFlagOwner, NMTSetFlagCarrier, NMTAskForActivateMine,
                       NMTAskForInflameFire, NMTCancelTakeFlag, NMTSetRoleIndex, NMTAskForFireWeapon}) {
    // The message goes in with the fields it was created with, and the unique_ptr frees it
    // afterwards, so HandleMessage only borrows it.
    std::unique_ptr<NetworkMessage> message = client->CreateMessage(type);
    ASSERT_NE(message, nullptr) << type;
    const size_t lines = clock.errors.size();
    client->HandleMessage(1, message.get(), type);
    EXPECT_EQ(clock.errors.size(), lines) << Text(NetworkMessageTypeName(type));
  }
}

// ---- waypoints ----

TEST_F(ClientGameMessagesTest, WaypointChangesKeepToTheListAndMoveTheMachine) {
  constexpr int Succeed = WaypointStateSucceed, Turn = WaypointStateTurn;
  struct Case {
    int32_t type;
    int index;
    int machineAt, machineState;
    std::vector<float> xs;  // the waypoints' x after the change
    int current;            // the machine's waypoint after the change
    bool restarted;
  };
  // The list starts as x = 0, 10, 20. Creation takes index 3, the count, while update and delete
  // refuse it. Deleting 0 with the machine at 2 leaves 10, 20 and index 1, so the machine stays on
  // x = 20. Deleting its own waypoint 1 keeps index 1, which is now x = 20, and restarts it there.
  const Case cases[] = {
      // Created at the count: appended, and a finished machine goes on.
      {NMTWaypointCreate, 3, 2, Succeed, {0, 10, 20, 99}, 2, true},
      {NMTWaypointCreate, 3, 2, 5, {0, 10, 20, 99}, 2, false},
      {NMTWaypointCreate, 1, 2, 5, {0, 99, 10, 20}, 2, false},
      {NMTWaypointCreate, 5, 2, Succeed, {0, 10, 20}, 2, false},
      {NMTWaypointCreate, -1, 2, Succeed, {0, 10, 20}, 2, false},
      // Replaced: the machine restarts when it carries out that waypoint.
      {NMTWaypointUpdate, 1, 1, 5, {0, 99, 20}, 1, true},
      {NMTWaypointUpdate, 1, 2, 5, {0, 99, 20}, 2, false},
      {NMTWaypointUpdate, 3, 2, Succeed, {0, 10, 20}, 2, false},
      // Deleted: an index below the machine's lowers it, its own restarts.
      {NMTWaypointDelete, 0, 2, 5, {10, 20}, 1, false},
      {NMTWaypointDelete, 1, 1, 5, {0, 20}, 1, true},
      {NMTWaypointDelete, 2, 0, 5, {0, 10}, 0, false},
      {NMTWaypointDelete, 7, 2, 5, {0, 10, 20}, 2, false},
      {NMTWaypointDelete, 3, 2, 5, {0, 10, 20}, 2, false},
  };
  for (const Case &c : cases) {
    Ref<AIGroup> group = GroupOfThree();
    FSM *fsm = group->GetCurrentMission();
    ASSERT_NE(fsm, nullptr);
    fsm->VarRef(0) = c.machineAt;
    AIGroupContext context = group->MissionContext();
    fsm->SetState(c.machineState, &context);
    Machine(*group).states.clear();
    AIWaypoint waypoint;
    waypoint.position = Vector3P(99, 0, 0);
    WaypointChangeMessage change(c.type, group, c.index, &waypoint);
    Feed(c.type, change);
    std::vector<float> xs;
    for (const AIWaypoint &w : group->Waypoints()) xs.push_back(w.position[0]);
    const char *what = NetworkMessageTypeName(c.type).Data();
    EXPECT_EQ(xs, c.xs) << what << " " << c.index;
    EXPECT_EQ(group->GetCurrentWaypoint(), c.current) << what << " " << c.index;
    EXPECT_EQ(Machine(*group).states, c.restarted ? std::vector<int>{Turn} : std::vector<int>{})
        << what << " " << c.index;
    // The groups of all rows carry the id {3, 17} and the lookup returns the first match, so a
    // group left in the list would be found in place of the next row's group.
    network.known.pop_back();
  }
  // A received change is not announced again (a change made here is).
  EXPECT_EQ(network.sent, 0);
  Ref<AIGroup> group = GroupOfThree();
  NetworkManager::GetInstance().WaypointDelete(group, 0);
  // The same manager counts a send for a change made here, so the zero above is not due to a
  // manager that cannot announce.
  EXPECT_EQ(network.sent, 1);
}

TEST_F(ClientGameMessagesTest, AChangeOfAnUnknownGroupChangesNothing) {
  Ref<AIGroup> group = GroupOfThree();
  // The group lives on through its Ref, but its id no longer resolves. Were it found, deleting
  // index 0 would leave two waypoints and the machine at 1.
  network.known.pop_back();
  AIWaypoint waypoint;
  WaypointChangeMessage change(NMTWaypointDelete, group, 0, &waypoint);
  Feed(NMTWaypointDelete, change);
  EXPECT_EQ(group->Waypoints().Size(), 3);
  EXPECT_EQ(group->GetCurrentWaypoint(), 2);
}

} // namespace
