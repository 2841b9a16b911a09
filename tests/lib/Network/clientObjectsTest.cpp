// The client's network objects: remote copies created, updated and deleted
// on the server's word, owner changes both ways, and the client's own
// objects registered, announced and deleted.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiCommand.hpp"
#include "lib/AI/aiSubgroup.hpp"
#include "lib/Entities/entity.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityMessages.hpp"
#include "lib/Entities/sharedStateMessages.hpp"
#include "lib/Entities/unitObjectRequests.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/sessionMessages.hpp"
#include "lib/Landscape/landscape.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/objectListFixtures.hpp"
#include "tests/lib/Network/clientMessagesFixture.hpp"
#include "tests/lib/Network/networkTransferFixture.hpp"

namespace {

using clientmsgtest::ClientMessagesTest;

// A remote copy made by the test's creation hook: it records the message
// class of every transfer it is asked to read.
class ProbeObject : public transfertest::TransferTestObject {
public:
  // The copy starts as not local, because the client refuses an update for a local object. A test
  // that wants a local probe sets the flag itself.
  explicit ProbeObject(NetworkId id) : TransferTestObject(id, NMTCreateVehicle) { local = false; }
  // Reads nothing from the message and answers 0, so what a test checks is which class the update
  // path put into the context, and in which order.
  int32_t TransferMsg(NetworkMessageContext &context) override {
    classes.push_back(context.GetClass());
    return 0;
  }
  std::vector<int32_t> classes;
};

// The objects the test hook made, alive for the test.
std::vector<std::unique_ptr<ProbeObject>> &Made() {
  // The static list outlives each test, so TearDown must empty it. Holding the probes by pointer
  // keeps their addresses fixed while the vector grows, and the client's tables link to those
  // addresses.
  static std::vector<std::unique_ptr<ProbeObject>> made;
  return made;
}

// The hook that SetUp installs for each creation type. A message that is not a network object
// message fails the cast and gives null, which the client takes as a failed creation.
NetworkObject *MakeProbe(NetworkMessageContext &ctx) {
  const auto *data = dynamic_cast<const NetworkMessageNetworkObject *>(ctx.GetNetworkMessage());
  if (!data) return nullptr;
  // The id comes from the message, so a probe made for 5:1 is the one GetObject finds under 5:1.
  // The list keeps ownership and the caller gets a plain pointer.
  Made().push_back(std::make_unique<ProbeObject>(NetworkId{data->objectCreator, data->objectId}));
  return Made().back().get();
}

// Plays a hook that is registered but makes no object.
NetworkObject *MakeNothing(NetworkMessageContext &) { return nullptr; }

// The creation types of remote copies.
const int32_t CreationTypes[] = {63, 65, 68, 71, 73, 74, 75, 174, 76, 78, 81, 85, 89, 123, 169, 180, 143, 175};

// A network manager whose respawn mode the test sets.
class RespawnNetwork : public NetworkManager {
public:
  int32_t GetRespawnMode() const override { return mode; }
  int32_t mode = 0;
};

// A world whose real player the test names.
class PlayerWorld : public entitytest::WorldDouble {
public:
  Object *GetRealPlayer() const override { return realPlayer; }
  Object *realPlayer = nullptr;
};

// Every test here starts with probe hooks in place of the real creators and with its own network
// manager and world set as the global ones. All of these are shared beyond the test, so TearDown
// has to put each one back.
class ClientObjectsTest : public ClientMessagesTest {
protected:
  void SetUp() override {
    ClientMessagesTest::SetUp();
    // The setter returns the creator that was there before. The results are kept in the order of
    // CreationTypes, so TearDown can restore them by index.
    for (int32_t type : CreationTypes) saved.push_back(NetworkClientEndpoint::SetRemoteObjectCreator(type, MakeProbe));
    // The two numbers differ on purpose: 7 is the creator half of the ids this client gives out,
    // as in 7:40, while 2 is the player that an owner change is compared with.
    client->SetCreatorId(7);
    client->SetOwnPlayer(2);
    _previousNetwork = NetworkManager::SetInstance(&network);
    _previousWorld = GWorld;
    GWorld = &world;
  }
  void TearDown() override {
    // The globals point at members of this fixture, so they are put back before the fixture and
    // its members go.
    GWorld = _previousWorld;
    NetworkManager::SetInstance(_previousNetwork);
    for (size_t i = 0; i < saved.size(); ++i) NetworkClientEndpoint::SetRemoteObjectCreator(CreationTypes[i], saved[i]);
    // The level is static and would otherwise carry over from the test that raises it to 1.
    NetworkClientEndpoint::SetObjectDiagnosticLevel(0);
    // The client goes before the probes do, because its object tables still link to them.
    client.reset();
    Made().clear();
    ClientMessagesTest::TearDown();
  }
  // The client in the state, the server past "NONE".
  void InState(int32_t state) {
    client->OnServerStateChanged(NSSSendingMission);
    client->SetClientState(state);
    // Drops whatever the state changes queued, so that QueuedTypes later shows just what the test
    // itself caused.
    client->GetMessageQueue().Clear();
  }
  // Calls the creation directly, without the dispatch. Only the ids are filled in, as MakeProbe
  // reads nothing else, and the answer tells whether an object was registered.
  bool Create(int32_t type, NetworkId id) {
    NetworkMessageNetworkObject message;
    message.objectCreator = id.creator;
    message.objectId = id.id;
    NetworkMessageContext ctx(&message, client->GetFormat(type), NMCCreate, false);
    ctx.SetComponent(client.get());
    return client->CreateRemoteObject(type, ctx);
  }
  // The context is always built with the generic class. A position or damage class recorded by a
  // probe therefore has to come from the cls given to OnUpdateObject, not from the context as it
  // was made here.
  void Update(NetworkId id, int32_t cls, int32_t type = NMTUpdateVehicle) {
    NetworkMessageNetworkObject message;
    message.objectCreator = id.creator;
    message.objectId = id.id;
    NetworkMessageContext ctx(&message, client->GetFormat(type), NMCUpdateGeneric, false);
    ctx.SetComponent(client.get());
    client->OnUpdateObject(ctx, cls, type);
  }
  std::vector<int32_t> QueuedTypes() const {
    std::vector<int32_t> types;
    for (const NetworkQueuedMessage &entry : client->GetMessageQueue()) types.push_back(entry.type);
    return types;
  }
  int RemoteCount() const { return client->GetRemoteObjects().Size(); }
  bool Logged(const std::string &text) const { return clock.Logged(text); }

  std::vector<RemoteObjectCreator> saved;
  RespawnNetwork network;
  PlayerWorld world;

private:
  NetworkManager *_previousNetwork = nullptr;
  World *_previousWorld = nullptr;
};

TEST_F(ClientObjectsTest, CreationOfEveryTypeFollowsTheStateAndTheIds) {
  int32_t n = 1;
  // The id number rises with each type. In the first round the id is 5:1 and n becomes 2, so the
  // expected number of remote copies, n - 1, is 1.
  for (int32_t type : CreationTypes) {
    SCOPED_TRACE(type);
    // Refused state: with just a role assigned the creation is logged and dropped, and the same id
    // must still be free for the accepted creation below.
    InState(NCSRoleAssigned);
    const NetworkId id{5, n++};
    EXPECT_FALSE(Create(type, id));
    EXPECT_TRUE(Logged("Creation of 5:" + std::to_string(id.id) + " ignored, state ROLE ASSIGNED"));
    EXPECT_EQ(client->GetObject(id), nullptr);

    InState(NCSMissionReceived);
    // The first two counts are for creations and the last two for updates. One accepted creation
    // takes the pending creations from 3 to 2.
    client->SetLoadCounts(3, 3, 3, 3);
    ASSERT_TRUE(Create(type, id));
    ASSERT_EQ(RemoteCount(), n - 1);
    NetworkObject *first = client->GetObject(id);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetNetworkId(), id);
    EXPECT_EQ(client->GetPendingCreates(), 2);

    // A second creation under a known id is refused and reported. The first object keeps its
    // place, and the number of copies does not change.
    EXPECT_FALSE(Create(type, id));
    EXPECT_TRUE(clock.Reported("Object 5:" + std::to_string(id.id) + " already exists"));
    EXPECT_EQ(client->GetObject(id), first);
    EXPECT_EQ(RemoteCount(), n - 1);
  }
}

TEST_F(ClientObjectsTest, PendingCreatesStayAtZeroOrUnknownAndNullHooksRegisterNothing) {
  InState(NCSMissionReceived);
  struct Case {
    int32_t before, after;
  };
  int32_t n = 1;
  // The count goes down to zero and no further: 1 becomes 0, 0 stays 0, and -1, which means
  // unknown, is left alone. The creation itself succeeds in each case.
  for (const Case c : {Case{0, 0}, Case{-1, -1}, Case{1, 0}}) {
    client->SetLoadCounts(c.before, c.before, 0, 0);
    EXPECT_TRUE(Create(NMTCreateVehicle, NetworkId{5, n++}));
    EXPECT_EQ(client->GetPendingCreates(), c.after) << c.before;
  }
  // The hook of a class without a creation from a message (a plain object,
  // 63) answers null: reported and nothing registered.
  NetworkClientEndpoint::SetRemoteObjectCreator(NMTCreateObject, saved[0]);
  // The first saved creator belongs to type 63, the first entry of CreationTypes. It is null, so
  // restoring it leaves that type with no hook at all, while MakeNothing below covers a hook that
  // answers null.
  EXPECT_EQ(saved[0], nullptr);
  EXPECT_FALSE(Create(NMTCreateObject, NetworkId{5, 40}));
  NetworkClientEndpoint::SetRemoteObjectCreator(NMTCreateVehicle, MakeNothing);
  EXPECT_FALSE(Create(NMTCreateVehicle, NetworkId{5, 41}));
  EXPECT_TRUE(clock.Reported("Cannot create object 5:40"));
  EXPECT_TRUE(clock.Reported("Cannot create object 5:41"));
  // The three copies are those of the loop; the two failed creations added no record.
  EXPECT_EQ(RemoteCount(), 3);
}

TEST_F(ClientObjectsTest, CreationArrivesThroughTheDispatchAndIsDiagnosedAtLevelOne) {
  InState(NCSMissionReceived);
  NetworkClientEndpoint::SetObjectDiagnosticLevel(1);
  NetworkMessageCreateVehicle message;
  message.objectCreator = 4;
  message.objectId = 12;
  // Goes in through the dispatch instead of the Create helper, so the step from message type to
  // creation is tested as well.
  client->HandleMessage(1, &message, NMTCreateVehicle);
  ASSERT_NE(client->GetObject(NetworkId{4, 12}), nullptr);
  EXPECT_TRUE(Logged("Client: remote object created 4:12"));

  // The server's statistics set both counts.
  NetworkMessageMissionStats stats;
  stats.toCreate = 9;
  stats.toUpdate = 4;
  client->HandleMessage(1, &stats, NMTMissionStats);
  EXPECT_EQ(client->GetPendingCreates(), 9);
  EXPECT_EQ(client->GetPendingUpdates(), 4);
}

TEST_F(ClientObjectsTest, GetObjectSearchesRemoteThenLocalAndNeverTheTablesForStaticIds) {
  InState(NCSMissionReceived);
  // The remote and the local probe share the id 6:1, so the pointer that comes back shows which
  // table is searched first.
  ProbeObject remote(NetworkId{6, 1}), local(NetworkId{6, 1}), staticEntry(NetworkId{1, 5});
  client->GetRemoteObjects().Add(NetworkRemoteObjectInfo{NetworkId{6, 1}, SoftLink<NetworkObject>(&remote)});
  // A record under a static id is planted in the remote table. Finding it later would prove that
  // static ids are looked up there.
  client->GetRemoteObjects().Add(NetworkRemoteObjectInfo{NetworkId{1, 5}, SoftLink<NetworkObject>(&staticEntry)});
  ASSERT_NE(client->AddLocalObjectInfo(&local), nullptr);
  // A creator of 0 marks the null id, which names no object.
  EXPECT_EQ(client->GetObject(NetworkId{0, 1}), nullptr);
  EXPECT_EQ(client->GetObject(NetworkId{6, 1}), &remote);
  // A static id goes to the landscape (none here), never to the tables;
  // an id far outside any landscape answers null too.
  EXPECT_EQ(client->GetObject(NetworkId{1, 5}), nullptr);
  EXPECT_EQ(client->GetObject(NetworkId{1, 0x7fffffff}), nullptr);
  EXPECT_EQ(client->GetObject(NetworkId{1, -1}), nullptr);
  // With a landscape: its static object is found by its id, an id past its
  // squares answers null.
  {
    Landscape land(GEngine, &world, true);
    ASSERT_TRUE(land.SetDimensions(16, 16, 16, 16, Landscape::DefaultLandGrid));
    Landscape *previous = GLandscape;
    // The global has to point back to the previous landscape before this block ends, because land
    // is destroyed there.
    GLandscape = &land;
    Ref<objlisttest::TestObject> house = new objlisttest::TestObject(nullptr, ObjectId::Static(3, 4, 2));
    house->SetPosition(Vector3P(175, 0, 225));
    land.AddObjectToSquare(house.GetRef(), 3, 4);
    EXPECT_EQ(client->GetObject(house->GetNetworkId()), house.GetRef());
    // The landscape has 16 squares a side, so square 40 lies outside it, although the id itself is
    // well formed.
    EXPECT_EQ(client->GetObject(NetworkId{1, ObjectId::Static(40, 4, 2).Encode()}), nullptr);
    EXPECT_EQ(client->GetObject(NetworkId{1, 0x7fffffff}), nullptr);
    GLandscape = previous;
  }
  {
    // The probe dies with this block while its record stays in the table. The soft link is then
    // empty, and the lookup answers null instead of a dangling pointer.
    ProbeObject gone(NetworkId{6, 2});
    client->GetRemoteObjects().Add(NetworkRemoteObjectInfo{NetworkId{6, 2}, SoftLink<NetworkObject>(&gone)});
  }
  EXPECT_EQ(client->GetObject(NetworkId{6, 2}), nullptr);
}

TEST_F(ClientObjectsTest, UpdatesReachOnlyRemoteCopiesInTheirClass) {
  InState(NCSMissionAsked);
  Update(NetworkId{5, 1}, NMCUpdateGeneric);
  EXPECT_TRUE(Logged("Update of 5:1 ignored, state MISSION ASKED"));

  InState(NCSMissionReceived);
  client->SetLoadCounts(0, 0, 3, 3);
  ASSERT_TRUE(Create(NMTCreateVehicle, NetworkId{5, 1}));
  // The cast holds because SetUp made MakeProbe the creator for this type.
  auto *probe = static_cast<ProbeObject *>(client->GetObject(NetworkId{5, 1}));
  struct Case {
    int32_t type, cls, pendingAfter;
  };
  // Just the generic update counts towards loading: pending updates stay at 3 after the position
  // and the damage update and fall to 2 after the generic one.
  for (const Case c : {Case{NMTUpdatePositionVehicle, NMCUpdatePosition, 3}, Case{NMTUpdateDamageVehicle, NMCUpdateDamage, 3},
                       Case{NMTUpdateVehicle, NMCUpdateGeneric, 2}}) {
    probe->classes.clear();
    Update(NetworkId{5, 1}, c.cls, c.type);
    EXPECT_EQ(probe->classes, (std::vector<int32_t>{c.cls})) << c.type;
    EXPECT_EQ(client->GetPendingUpdates(), c.pendingAfter) << c.type;
  }

  // No table has 5:77, so the update is reported with the id and the message type and nothing else
  // happens.
  Update(NetworkId{5, 77}, NMCUpdateGeneric, NMTUpdateVehicle);
  EXPECT_TRUE(clock.Reported("Client: Object 5:77 (type Type_66) not found."));

  ProbeObject own(NetworkId{7, 3});
  // Undoes the probe's default. The id is in the local table and the object is local, so the
  // update must be refused before TransferMsg is reached.
  own.local = true;
  ASSERT_NE(client->AddLocalObjectInfo(&own), nullptr);
  Update(NetworkId{7, 3}, NMCUpdateGeneric, NMTUpdateVehicle);
  EXPECT_TRUE(clock.Reported("Client: Object (id 7:3, type Type_66) is local - update is ignored."));
  EXPECT_TRUE(own.classes.empty());
}

TEST_F(ClientObjectsTest, TheDispatchGivesEachUpdateTypeItsClass) {
  InState(NCSMissionReceived);
  struct Case {
    int32_t type, cls;
  };
  // Types 65 and 180 also stand in CreationTypes and answer -1. The values 0, 1 and 2 are the
  // update classes, and a type that is neither a creation nor an update answers -2.
  for (const Case c : {Case{64, 0}, Case{95, 0}, Case{236, 0}, Case{67, 1}, Case{96, 1}, Case{237, 1}, Case{121, 2},
                       Case{122, 2}, Case{215, 2}, Case{65, -1}, Case{180, -1}, Case{58, -2}, Case{83, -2}})
    EXPECT_EQ(NetworkClientEndpoint::ObjectMessageClass(c.type), c.cls) << c.type;
}

TEST_F(ClientObjectsTest, DeletionDestroysTheRemoteEntity) {
  InState(NCSMissionReceived);
  // The reference keeps the entity alive after the client has deleted it, so its deleted mark can
  // still be read.
  Ref<entitytest::OpenEntity> entity = new entitytest::OpenEntity(nullptr, nullptr);
  entity->SetNetworkId(NetworkId{5, 8});
  entity->SetLocal(false);
  client->GetRemoteObjects().Add(NetworkRemoteObjectInfo{NetworkId{5, 8}, SoftLink<NetworkObject>(entity.GetRef())});
  // A second copy that the deletion of 5:8 must leave in the table.
  ASSERT_TRUE(Create(NMTCreateVehicle, NetworkId{5, 9}));

  NetworkMessageDeleteObject unknown;
  unknown.creator = 5;
  unknown.id = 99;
  // An id that nobody registered removes nothing: both records are still there afterwards.
  client->HandleMessage(1, &unknown, NMTDeleteObject);
  EXPECT_EQ(RemoteCount(), 2);

  NetworkMessageDeleteObject message;
  message.creator = 5;
  message.id = 8;
  client->HandleMessage(1, &message, NMTDeleteObject);
  EXPECT_TRUE(entity->IsDeleted());
  ASSERT_EQ(RemoteCount(), 1);
  EXPECT_EQ(client->GetRemoteObjects()[0].id, (NetworkId{5, 9}));
}

TEST_F(ClientObjectsTest, OwnerChangeToThisClientMakesTheCopyLocal) {
  InState(NCSBriefingRead);
  ASSERT_TRUE(Create(NMTCreateVehicle, NetworkId{5, 1}));
  NetworkObject *object = client->GetObject(NetworkId{5, 1});
  // The arguments are the object's creator and id, the new owner, and whether the old owner left
  // the game. Player 2 is this client, so the record moves from the remote to the local table
  // while the object stays the same.
  client->OnChangeOwner(5, 1, 2, false);
  EXPECT_TRUE(object->IsLocal());
  EXPECT_EQ(RemoteCount(), 0);
  ASSERT_NE(client->FindObjectInfo(NetworkId{5, 1}), nullptr);
  EXPECT_EQ(client->GetObject(NetworkId{5, 1}), object);

  // A takeover looks in the remote table, so an id missing there is reported as a remote object
  // not found.
  client->OnChangeOwner(5, 44, 2, false);
  EXPECT_TRUE(clock.Reported("Client: Remote object 5:44 not found"));

  // And back to another player.
  client->OnChangeOwner(5, 1, 3, false);
  // Player 3 is not this client, so the move runs the other way: the object turns remote and its
  // record leaves the local table. Repeating the change finds no local record and is reported.
  EXPECT_FALSE(object->IsLocal());
  EXPECT_EQ(client->FindObjectInfo(NetworkId{5, 1}), nullptr);
  EXPECT_EQ(RemoteCount(), 1);
  client->OnChangeOwner(5, 1, 3, false);
  EXPECT_TRUE(clock.Reported("Client: Local object 5:1 not found"));
}

// A person taken over: its remote player, and its respawn by the mode.
class ClientPersonOwnerTest : public ClientObjectsTest {
protected:
  // The base set-up has to come first, as it makes the client that InState and the table entry
  // need.
  void SetUp() override {
    ClientObjectsTest::SetUp();
    InState(NCSBriefingRead);
    person = new Person(nullptr, nullptr, CreateObjectId{});
    person->SetNetworkId(NetworkId{5, 20});
    person->SetLocal(false);
    person->SetPosition(Vector3P(10, 0, 20));
    brain = new AIBrain();
    // The person and its brain must know each other, since the owner change arrives for the person
    // but depends on the state and role of its brain.
    person->SetBrain(brain);
    brain->SetPerson(person);
    client->GetRemoteObjects().Add(NetworkRemoteObjectInfo{NetworkId{5, 20}, SoftLink<NetworkObject>(person.GetRef())});
  }
  void TearDown() override {
    // Unties the person from the brain before the client and the world are taken down.
    person->SetBrain(nullptr);
    ClientObjectsTest::TearDown();
  }
  Ref<Person> person;
  Ref<AIBrain> brain;
};

TEST_F(ClientPersonOwnerTest, TheRealPlayerAndALeftPlayersPersonGetTheirPlayer) {
  struct Case {
    bool real, disconnected;
    int32_t player;
  };
  // The real player's person gets the new owner, 2. The person of a player who left gets 1,
  // although the new owner is 2 there too.
  for (const Case c : {Case{true, false, 2}, Case{false, true, 1}}) {
    world.realPlayer = c.real ? person.GetRef() : nullptr;
    person->SetRemotePlayer(9);
    // After the first round the person is local. Giving it to player 3 makes it remote again, so
    // that each round starts from a real takeover.
    if (client->GetRemoteObjects().Size() == 0) client->OnChangeOwner(5, 20, 3, false);
    client->OnChangeOwner(5, 20, 2, c.disconnected);
    EXPECT_EQ(person->GetRemotePlayer(), c.player);
    EXPECT_TRUE(clock.Reported("(owner change reaction)"));
  }
}

TEST_F(ClientPersonOwnerTest, AWaitingUnitIsQueuedForRespawnByTheMode) {
  struct Case {
    int32_t mode;
    Vector3P at;
    bool checked;
  };
  // Mode 2 respawns the person where it stands, at 10, 0, 20. Mode 0 queues it with a zero
  // position and also reports the respawn type.
  for (const Case c : {Case{2, Vector3P(10, 0, 20), false}, Case{0, Vector3P(0, 0, 0), true}}) {
    SCOPED_TRACE(c.mode);
    network.mode = c.mode;
    // The errors of the round before would otherwise answer the check for the respawn type.
    clock.errors.clear();
    client->ClearRespawnQueue();
    // Life state 2 is the one that makes a takeover queue the unit for respawn.
    brain->SetLifeState(2);
    if (client->GetRemoteObjects().Size() == 0) client->OnChangeOwner(5, 20, 3, false);
    client->OnChangeOwner(5, 20, 2, false);
    ASSERT_EQ(client->GetRespawnQueue().Size(), 1);
    const NetworkRespawnEntry &entry = client->GetRespawnQueue()[0];
    EXPECT_EQ(entry.object.GetLink(), person.GetRef());
    EXPECT_EQ(entry.position.X(), c.at.X());
    EXPECT_EQ(entry.position.Z(), c.at.Z());
    // The entry falls due 500 after the clock's present time, and the test clock stands still in
    // between.
    EXPECT_EQ(entry.time, clock.now + 500);
    EXPECT_EQ(clock.Reported("Respawn type"), c.checked);
    EXPECT_TRUE(Logged("Owner changed. Respawning"));
  }
  // Given away again, the person leaves the queue.
  client->OnChangeOwner(5, 20, 3, false);
  EXPECT_EQ(client->GetRespawnQueue().Size(), 0);
}

TEST_F(ClientObjectsTest, LocalCreationTakesConsecutiveIdsAndSendsGuaranteed) {
  InState(NCSRoleAssigned);
  Ref<Entity> refused = new Entity(nullptr, nullptr, CreateObjectId{});
  // Too early a state refuses the creation: it is reported and no local record is made.
  EXPECT_FALSE(client->CreateObject(refused, true));
  EXPECT_TRUE(clock.Reported("failed, state ROLE ASSIGNED"));
  EXPECT_EQ(client->GetLocalObjects().Size(), 0);

  InState(NCSBriefingRead);
  // The client's own info object is a record already.
  const int before = client->GetLocalObjects().Size();
  // The next two objects take 40 and 41, joined with the client's creator id 7 to give 7:40 and
  // 7:41.
  client->SetNextId(40);
  Ref<Entity> first = new Entity(nullptr, nullptr, CreateObjectId{});
  Ref<Entity> second = new Entity(nullptr, nullptr, CreateObjectId{});
  ASSERT_TRUE(client->CreateObject(first, true));
  // The list, name and vehicle id given here must arrive unchanged in the message, whereas
  // CreateObject above takes none of them.
  ASSERT_TRUE(client->CreateVehicle(second, 4, RString("truck"), 6));
  EXPECT_EQ(first->GetNetworkId(), (NetworkId{7, 40}));
  EXPECT_EQ(second->GetNetworkId(), (NetworkId{7, 41}));
  EXPECT_TRUE(first->IsLocal());
  EXPECT_EQ(client->GetLocalObjects().Size(), before + 2);
  const auto sent = Sent<NetworkMessageCreateVehicle>(NMTCreateVehicle);
  ASSERT_EQ(sent.size(), 2u);
  for (const NetworkMessageCreateVehicle *message : sent) EXPECT_TRUE(message->guaranteed);
  EXPECT_EQ(sent[0]->objectId, 40);
  EXPECT_EQ(sent[1]->objectId, 41);
  EXPECT_EQ(sent[1]->list, 4);
  EXPECT_EQ(std::string(sent[1]->name.Data()), "truck");
  EXPECT_EQ(sent[1]->idVehicle, 6);
}

TEST_F(ClientObjectsTest, DeletingLocalAndRemoteObjects) {
  InState(NCSBriefingRead);
  // The null id is passed over in silence: no message is queued and no missing object is reported.
  client->DeleteObject(NetworkId{0, 3}, true);
  EXPECT_TRUE(QueuedTypes().empty());
  EXPECT_FALSE(clock.Reported("not found"));

  const int before = client->GetLocalObjects().Size();
  Ref<Entity> own = new Entity(nullptr, nullptr, CreateObjectId{});
  ASSERT_TRUE(client->CreateObject(own, true));
  // Removes the creation message, so that the deletion is the one entry left to check.
  client->GetMessageQueue().Clear();
  client->DeleteObject(own->GetNetworkId(), true);
  EXPECT_EQ(QueuedTypes(), (std::vector<int32_t>{NMTDeleteObject}));
  EXPECT_EQ(client->GetLocalObjects().Size(), before);
  // An id with the client's own creator but without a record gives a warning, unlike the null id
  // above.
  client->DeleteObject(NetworkId{7, 99}, false);
  EXPECT_TRUE(clock.Reported("Warning: Client: Object info 7:99 not found."));

  // A remote entity: destroyed here, its owner asked to delete it.
  client->GetMessageQueue().Clear();
  Ref<entitytest::OpenEntity> remote = new entitytest::OpenEntity(nullptr, nullptr);
  remote->SetNetworkId(NetworkId{5, 8});
  remote->SetLocal(false);
  client->GetRemoteObjects().Add(NetworkRemoteObjectInfo{NetworkId{5, 8}, SoftLink<NetworkObject>(remote.GetRef())});
  client->DestroyObject(remote);
  EXPECT_EQ(RemoteCount(), 0);
  // The request differs from the NMTDeleteObject sent for an own object, because another machine
  // owns this one.
  EXPECT_EQ(QueuedTypes(), (std::vector<int32_t>{NMTForceDeleteObject}));
}

TEST_F(ClientObjectsTest, DestroyingTheDatabaseLeavesNothingLocal) {
  InState(NCSBriefingRead);
  Ref<Entity> own = new Entity(nullptr, nullptr, CreateObjectId{});
  ASSERT_TRUE(client->CreateObject(own, true));
  ASSERT_TRUE(Create(NMTCreateVehicle, NetworkId{5, 1}));
  // An empty entry is enough, since the test checks just that the queue is emptied.
  client->GetRespawnQueue().Add(NetworkRespawnEntry{});
  client->DestroyObjects();
  EXPECT_TRUE(clock.Reported("Client: Destroying network objects database"));
  // The test's own reference keeps the entity alive, so it can be seen to have lost its local mark
  // along with its record.
  EXPECT_FALSE(own->IsLocal());
  EXPECT_EQ(client->GetLocalObjects().Size(), 0);
  EXPECT_EQ(RemoteCount(), 0);
  EXPECT_EQ(client->GetRespawnQueue().Size(), 0);
}

} // namespace

namespace {

TEST_F(ClientPersonOwnerTest, AUnitWhoseRoleNoPlayerMayTakeLeavesTheGame) {
  // The brain gets an id of its own, next to the person's 5:20, so the deletion message shows that
  // the brain is the object removed.
  brain->SetAINetworkId(NetworkId{5, 21});
  brain->SetPlayerRoleIndex(0);
  PlayerRole role;
  role.flags = 0; // no AI may play it
  client->GetRoles().Add(role);
  client->OnChangeOwner(5, 20, 2, false);
  EXPECT_EQ(person->GetBrain(), nullptr);
  // The person is left behind as a body: local, without a brain and with full damage, and it is
  // not queued for respawn.
  EXPECT_FLOAT_EQ(person->GetTotalDamage(), 1.0f);
  EXPECT_TRUE(person->IsLocal());
  const auto deleted = Sent<NetworkMessageDeleteObject>(NMTDeleteObject);
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0]->creator, 5);
  EXPECT_EQ(deleted[0]->id, 21);
  EXPECT_TRUE(client->GetRespawnQueue().Size() == 0);
}

TEST_F(ClientPersonOwnerTest, AUnitWhoseRoleAnAIMayPlayStays) {
  brain->SetPlayerRoleIndex(0);
  PlayerRole role;
  // The single difference from the test before: with this flag the takeover leaves both the brain
  // and the damage as they were.
  role.flags = PlayerRole::PRFEnabledAI;
  client->GetRoles().Add(role);
  client->OnChangeOwner(5, 20, 2, false);
  EXPECT_EQ(person->GetBrain(), brain.GetRef());
  EXPECT_FLOAT_EQ(person->GetTotalDamage(), 0.0f);
}

} // namespace

namespace {

TEST_F(ClientObjectsTest, ALoadedGameAnnouncesItsEntitiesUnderTheirOwnIds) {
  InState(NCSBriefingRead);
  const int before = client->GetLocalObjects().Size();
  // A loaded entity keeps its saved id, so this counter must still be 30 at the end.
  client->SetNextId(30);
  Ref<Entity> saved = new Entity(nullptr, nullptr, CreateObjectId{});
  // The creator 6 is not this client's 7, yet the entity becomes local and is announced as 6:12.
  // The other two are passed over, one for its static id and one for having no id.
  saved->SetNetworkId(NetworkId{6, 12});
  Ref<Entity> landscapeObject = new Entity(nullptr, nullptr, CreateObjectId{});
  landscapeObject->SetNetworkId(NetworkId{1, 40});
  Ref<Entity> unnamed = new Entity(nullptr, nullptr, CreateObjectId{});
  world.Vehicles().Add(saved);
  world.SlowVehicles().Add(landscapeObject);
  world.FastVehicles().Add(unnamed);
  client->RegisterLoadedObjects();
  // The lists are emptied before the checks; the references above still hold the entities.
  world.Vehicles().Clear();
  world.SlowVehicles().Clear();
  world.FastVehicles().Clear();

  EXPECT_EQ(client->GetNextId(), 30) << "no new ids";
  ASSERT_EQ(client->GetLocalObjects().Size(), before + 1);
  // The new record is appended, so it stands at the old size of the table.
  EXPECT_EQ(client->GetLocalObjects()[before].id, (NetworkId{6, 12}));
  EXPECT_TRUE(saved->IsLocal());
  const auto sent = Sent<NetworkMessageCreateVehicle>(NMTCreateVehicle);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]->objectCreator, 6);
  EXPECT_EQ(sent[0]->objectId, 12);
  EXPECT_EQ(sent[0]->list, 0);
}

} // namespace

namespace {

TEST_F(ClientObjectsTest, AReceivedCommandDeletionLeavesTheSubgroupAndTheTable) {
  InState(NCSBriefingRead);
  Ref<AISubgroup> subgroup = new AISubgroup;
  subgroup->SetNetworkId(NetworkId{5, 31});
  ::Command order;
  order._message = ::Command::Move;
  subgroup->ReceiveCommand(order);
  ::Command *command = subgroup->GetCommand();
  ASSERT_NE(command, nullptr);
  command->SetNetworkId(NetworkId{5, 30});
  client->GetRemoteObjects().Add(NetworkRemoteObjectInfo{NetworkId{5, 31}, SoftLink<NetworkObject>(subgroup.GetRef())});
  client->GetRemoteObjects().Add(NetworkRemoteObjectInfo{NetworkId{5, 30}, SoftLink<NetworkObject>(command)});

  NetworkMessageDeleteCommand message;
  message.creator = 5;
  message.id = 30;
  // The message names the holder as well as the command, so both must be registered for the client
  // to find them. Only the command's record goes; the subgroup stays at 5:31.
  message.subgrp = NetworkId{5, 31};
  client->HandleMessage(1, &message, NMTDeleteCommand);
  EXPECT_FALSE(subgroup->HasCommand());
  ASSERT_EQ(RemoteCount(), 1);
  EXPECT_EQ(client->GetRemoteObjects()[0].id, (NetworkId{5, 31}));
}

} // namespace
