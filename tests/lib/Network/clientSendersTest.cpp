// The client senders: the state gate of each kind of row, the items and
// flags the rows send, the upload in 462-byte segments (a file that shrinks
// while it is read stops at the short read), the sound ids and the sound
// list, the senders that send nothing without what they need, the role
// requests, the chat line, the mission choice and the network form of
// script values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/gameValue.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Entities/weaponType.hpp"
#include "lib/Network/gearPoolMessages.hpp"
#include "lib/Commands/gameStateExt.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Entities/sharedStateMessages.hpp"
#include "lib/Entities/unitObjectRequests.hpp"
#include "lib/Network/clientSenders.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/integrityMessages.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/networkVariables.hpp"
#include "lib/Network/squadCheck.hpp"
#include "lib/Network/playerRole.hpp"
#include "lib/Network/sessionMessages.hpp"
#include "lib/Network/variableChatMessages.hpp"
#include "lib/Vehicles/crewWeaponRequests.hpp"
#include "lib/Vehicles/transport.hpp"
#include "lib/Vehicles/weaponCargoMessages.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/soundSystem.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"
#include "tests/lib/Network/sessionTransportPair.hpp"
#include "tests/lib/Network/twoClientSession.hpp"
#include "tests/lib/World/recordingSound.hpp"
#include "tests/support/tempDir.hpp"

namespace clientsenderstest {

// The pair is set to give this number to the next player, and the client takes it as its own
// player and creator id. Network ids that begin with it therefore belong to this client.
constexpr int32_t OwnId = 17;

// Every message handed to the send operation, with its flags; after the
// first upload segment the file named by shrink is cut to shrinkTo bytes.
class RecordingClient : public NetworkClientEndpoint {
public:
  using NetworkClientEndpoint::NetworkClientEndpoint;
  // The reference keeps the message alive after the send, so a test can read its fields at
  // leisure.
  struct Sent {
    int32_t type;
    int32_t flags;
    Ref<NetworkMessage> message;
  };
  // A message is recorded before it is passed on, so the record does not depend on what the real
  // send makes of it.
  int32_t SendNetworkMessage(int32_t to, NetworkMessage *message, int32_t type, int32_t flags) override {
    sent.push_back({type, flags, Ref<NetworkMessage>(message)});
    if (type == NMTTransferFileToServer && !shrink.empty()) {
      std::filesystem::resize_file(shrink, shrinkTo);
      // Clearing the path makes the cut happen once, after the first segment; later segments find
      // it empty and leave the file alone.
      shrink.clear();
    }
    return NetworkClientEndpoint::SendNetworkMessage(to, message, type, flags);
  }
  std::vector<Sent> sent;
  std::filesystem::path shrink;
  uintmax_t shrinkTo = 0;
};

// The tests mostly call the manager's methods, and this override is what leads them to the test's
// client. TearDown sets the pointer to null before the client is destroyed, so the manager is not
// left pointing at it.
class SenderManager : public NetworkManager {
public:
  NetworkClient *GetClient() const override { return client; }
  NetworkClient *client = nullptr;
};

// An empty RString may have a null Data, and building a std::string from a null pointer is
// undefined, so null becomes an empty text.
std::string Text(const RString &text) { return text.Data() ? text.Data() : ""; }

class ClientSendersTest : public ::testing::Test {
protected:
  // The player number is set before the client is made. The formats follow, and because their
  // check is fatal no test body runs without them. The state comes last, so a test starts in the
  // running game with nothing recorded.
  void SetUp() override {
    pair.nextPlayer = OwnId;
    client = std::make_unique<RecordingClient>(&manager, RString("host"), RString());
    client->SetOwnPlayer(OwnId);
    client->SetCreatorId(OwnId);
    manager.client = client.get();
    ASSERT_EQ(clienttest::ReceiveServerFormats(*client), NMTN - 4);
    State(NCSBriefingRead);
  }
  void TearDown() override {
    manager.client = nullptr;
    client.reset();
  }
  // The change goes through the client's own handler, which may itself send something; clearing
  // afterwards leaves a test with just the messages of its own calls.
  void State(int32_t state) {
    client->OnClientStateChanged(state);
    client->sent.clear();
  }
  // The cast is unchecked: Data has to be the class that belongs to the type asked for. The
  // pointers are owned by the entries in client->sent, so they must not be used after that list
  // has been cleared.
  template <class Data>
  std::vector<const Data *> Sent(int32_t type) const {
    std::vector<const Data *> found;
    for (const RecordingClient::Sent &entry : client->sent)
      if (entry.type == type) found.push_back(static_cast<const Data *>(entry.message.GetRef()));
    return found;
  }
  // This gives the whole sequence of types, so comparing it also catches a message nobody asked
  // for, which a look at one type would miss.
  std::vector<int32_t> Types() const {
    std::vector<int32_t> types;
    for (const RecordingClient::Sent &entry : client->sent) types.push_back(entry.type);
    return types;
  }
  Ref<Entity> MakeEntity(NetworkId id) {
    Ref<Entity> entity = new Entity(nullptr, nullptr, CreateObjectId{});
    entity->SetNetworkId(id);
    return entity;
  }

  servertest::ServerClock clock;
  clienttest::ClientConfigScope userConfig{"\n", "Alice"};
  clienttest::SessionTransportPair pair;
  SenderManager manager;
  std::unique_ptr<RecordingClient> client;
};

// ---- the table ----

TEST_F(ClientSendersTest, EveryRowNamesATypeWithADataClassOnce) {
  std::set<int32_t> types;
  for (const ClientSenderRow &row : GetClientSenderRows()) {
    // The insertion fails for a type already seen, so two rows of one type show up here.
    EXPECT_TRUE(types.insert(row.type).second) << row.sender;
    // The addresses are compared: the lookup has to return the very row of the table and not an
    // equal one. With a second row of the same type it could match for one of them at most.
    EXPECT_EQ(FindClientSenderRow(row.type), &row) << row.sender;
    EXPECT_NE(client->CreateMessage(row.type), nullptr) << row.sender;
    // The two sound messages go without flags; the remaining rows must carry exactly the
    // guaranteed flag.
    const bool unguaranteed = row.type == NMTPlaySound || row.type == NMTSoundState;
    EXPECT_EQ(row.flags, unguaranteed ? 0 : NMFGuaranteed) << row.sender;
  }
  // Logout has no row, and -1 and NMTN lie just outside the range of types on either side; the
  // lookup must answer null for them instead of reading past its data.
  EXPECT_EQ(FindClientSenderRow(NMTLogout), nullptr);
  EXPECT_EQ(FindClientSenderRow(-1), nullptr);
  EXPECT_EQ(FindClientSenderRow(NMTN), nullptr);
}

// Each call is made in seven states and the complete list of sent types is compared. ShowTarget,
// for example, has to leave the list empty in state 9 and send one message in 10, 11 and 12. Some
// calls pass null objects, which shows that the state alone holds those rows back.
TEST_F(ClientSendersTest, EachGateSendsOnlyInItsStates) {
  Ref<Entity> vehicle = MakeEntity({OwnId, 5});
  Ref<AIGroup> group = new AIGroup(true);
  group->SetNetworkId({OwnId, 9});
  struct Case {
    const char *what;
    int32_t type;
    std::function<void()> call;
    std::vector<int32_t> sendsIn;
  };
  const std::vector<Case> cases = {
      {"AskForGetIn (running)", NMTAskForGetIn, [&] { manager.AskForGetIn(nullptr, nullptr, 2, nullptr, -1); }, {10}},
      {"AskForDamage (running)", NMTAskForDamage,
       [&] { manager.AskForDamage(vehicle, nullptr, Vector3P(0, 0, 0), 1, 1, RString("a")); }, {10}},
      {"ShowTarget (from 10)", NMTShowTarget, [&] { manager.ShowTarget(nullptr, nullptr); }, {10, 11, 12}},
      {"WaypointsCopy (from 7)", NMTWaypointsCopy, [&] { manager.WaypointsCopy(group, group); }, {7, 8, 9, 10, 11, 12}},
      {"HackedData (any)", NMTHackedData, [&] { manager.HackedData(RString("x.pbo")); },
       {NCSCreated, 7, 8, 9, 10, 11, 12}},
      {"AskForDeleteVehicle (any)", NMTAskForDeleteVehicle, [&] { manager.AskForDeleteVehicle(vehicle); },
       {NCSCreated, 7, 8, 9, 10, 11, 12}},
  };
  for (const Case &c : cases) {
    for (int32_t state : {int32_t(NCSCreated), 7, 8, 9, 10, 11, 12}) {
      State(state);
      c.call();
      const bool expected = std::find(c.sendsIn.begin(), c.sendsIn.end(), state) != c.sendsIn.end();
      EXPECT_EQ(Types(), expected ? std::vector<int32_t>{c.type} : std::vector<int32_t>{})
          << c.what << " in state " << state;
    }
  }
}

TEST_F(ClientSendersTest, ASelectedMissionGoesOnlyFromTheGameMasterAndClearsTheSelectionEitherWay) {
  Config &config = Glob().config;
  // The difficulty names live in the global configuration, so they are cleared before and after:
  // older names would shift index 1, and these must not reach another test.
  config.diffNames.Clear();
  config.diffNames.AddValue("recruit");
  config.diffNames.AddValue("veteran");
  for (bool master : {false, true}) {
    client->SetGameMaster(master, false);
    // The flag is raised in each round so that there is something to clear; otherwise the round
    // without the game master would prove nothing.
    client->SetMissionListReceived(true);
    client->sent.clear();
    manager.SelectMission(RString("m1.island"), 1);
    EXPECT_FALSE(client->IsMissionListReceived());
    EXPECT_FALSE(client->IsGameMasterSelectMission());
    const auto commands = Sent<NetworkMessageNetworkCommand>(NMTNetworkCommand);
    ASSERT_EQ(commands.size(), master ? 1u : 0u);
    if (!master) continue;
    EXPECT_EQ(commands[0]->type, 5);
    const std::string content(reinterpret_cast<const char *>(commands[0]->content.Data()), commands[0]->content.Size());
    // The content is two texts, each with its closing zero: 9 + 1 for the mission and 7 + 1 for
    // the name at index 1, 18 bytes in all. The length is passed because a plain C string would
    // end at the first zero.
    EXPECT_EQ(content, std::string("m1.island\0veteran\0", 18));
  }
  config.diffNames.Clear();
}

// ---- items and flags ----

TEST_F(ClientSendersTest, RowsFillTheirItemsFromTheArgumentsAndSendWithTheirRowsFlags) {
  Ref<Entity> a = MakeEntity({OwnId, 5});
  Ref<Entity> b = MakeEntity({3, 8});
  Ref<AIGroup> group = new AIGroup(true);
  group->SetNetworkId({3, 40});
  struct Case {
    int32_t type;
    std::function<void()> call;
    std::function<void(const NetworkMessage &)> check;
  };
  const std::vector<Case> cases = {
      {NMTAskForMoveVector, [&] { manager.AskForMoveVector(a, Vector3P(1, 2, 3)); },
       [](const NetworkMessage &m) {
         const auto &d = static_cast<const NetworkMessageAskForMoveVector &>(m);
         EXPECT_EQ(d.vehicle, (NetworkId{OwnId, 5}));
         EXPECT_EQ(d.pos, Vector3P(1, 2, 3));
       }},
      {NMTAskForSetDamage, [&] { manager.AskForSetDamage(b, 0.25f); },
       [](const NetworkMessage &m) {
         const auto &d = static_cast<const NetworkMessageAskForSetDamage &>(m);
         EXPECT_EQ(d.who, (NetworkId{3, 8}));
         EXPECT_EQ(d.dammage, 0.25f);
       }},
      {NMTAskForAnimationPhase, [&] { manager.AskForAnimationPhase(a, RString("door"), 0.5f); },
       [](const NetworkMessage &m) {
         const auto &d = static_cast<const NetworkMessageAskForAnimationPhase &>(m);
         EXPECT_EQ(d.vehicle, (NetworkId{OwnId, 5}));
         EXPECT_EQ(Text(d.animation), "door");
         EXPECT_EQ(d.phase, 0.5f);
       }},
      {NMTAttachObject, [&] { manager.AttachObject(a, b, 4, Vector3P(0, 1, 0), 6); },
       [](const NetworkMessage &m) {
         const auto &d = static_cast<const NetworkMessageAttachObject &>(m);
         EXPECT_EQ(d.obj, (NetworkId{OwnId, 5}));
         EXPECT_EQ(d.attachTo, (NetworkId{3, 8}));
         EXPECT_EQ(d.memIndex, 4);
         EXPECT_EQ(d.pos, Vector3P(0, 1, 0));
         EXPECT_EQ(d.flags, 6);
       }},
      {NMTGroupSynchronization, [&] { manager.GroupSynchronization(group, 3, false); },
       [](const NetworkMessage &m) {
         const auto &d = static_cast<const NetworkMessageGroupSynchronization &>(m);
         EXPECT_EQ(d.group, (NetworkId{3, 40}));
         EXPECT_EQ(d.synchronization, 3);
         EXPECT_FALSE(d.active);
       }},
      {NMTWaypointsCopy, [&] { manager.WaypointsCopy(group, nullptr); },
       [](const NetworkMessage &m) {
         const auto &d = static_cast<const NetworkMessageWaypointsCopy &>(m);
         EXPECT_EQ(d.to, (NetworkId{3, 40}));
         EXPECT_EQ(d.from, NetworkId{});
       }},
      {NMTRevealTarget, [&] { manager.ShareTarget(23, group, nullptr); },
       [](const NetworkMessage &m) {
         const auto &d = static_cast<const NetworkMessageRevealTarget &>(m);
         EXPECT_EQ(d.to, 23);
         EXPECT_EQ(d.group, (NetworkId{3, 40}));
       }},
      {NMTRemoveMagazineCargo, [&] { manager.RemoveMagazineCargo(nullptr, RString("mag"), 7); },
       [](const NetworkMessage &m) {
         const auto &d = static_cast<const NetworkMessageRemoveMagazineCargo &>(m);
         EXPECT_EQ(Text(d.type), "mag");
         EXPECT_EQ(d.ammo, 7);
       }},
      {NMTHackedData, [&] { manager.HackedData(RString("b.pbo")); },
       [](const NetworkMessage &m) {
         const auto &d = static_cast<const NetworkMessageHackedData &>(m);
         EXPECT_EQ(d.type, 2);
         EXPECT_EQ(Text(d.filename), "b.pbo");
       }},
  };
  for (const Case &c : cases) {
    client->sent.clear();
    c.call();
    // This is fatal because the lines after it read the first entry; it also rejects a call that
    // sends twice.
    ASSERT_EQ(client->sent.size(), 1u) << c.type;
    EXPECT_EQ(client->sent[0].type, c.type);
    // The expected flags come from the table itself, so this ties the send to its row, while the
    // values in the rows are covered by the test of the table.
    EXPECT_EQ(client->sent[0].flags, FindClientSenderRow(c.type)->flags) << c.type;
    c.check(*client->sent[0].message);
  }
  // The three notices of weapons and variables send nothing.
  client->sent.clear();
  manager.OnWeaponAdded(nullptr, RString("w"));
  manager.OnWeaponRemoved(nullptr, RString("w"));
  manager.OnVariableChanged(RString("v"));
  EXPECT_TRUE(client->sent.empty());
}

// The 200 characters are cut to the first 150 in each server state. The flags are 1 in state 7 and
// 3 in its neighbours 6 and 8, so the extra bit depends on the server's state and not on the
// client's. A line given no sender or units carries the default id and an empty list.
TEST_F(ClientSendersTest, AChatLineIsCutTo150CharactersAndFlaggedOutsidePlaying) {
  const std::string text(200, 'x');
  for (int32_t serverState : {6, 7, 8}) {
    client->OnServerStateChanged(serverState);
    client->sent.clear();
    manager.ChatChannel(2, RString(text.c_str()));
    const auto chats = Sent<NetworkMessageChat>(NMTChat);
    ASSERT_EQ(chats.size(), 1u);
    EXPECT_EQ(client->sent[0].flags, serverState == 7 ? 1 : 3) << serverState;
    EXPECT_EQ(chats[0]->channel, 2);
    EXPECT_EQ(Text(chats[0]->text), text.substr(0, 150));
    EXPECT_EQ(chats[0]->sender, NetworkId{});
    EXPECT_EQ(chats[0]->units.Size(), 0);
  }
}

// ---- uploads ----

class ClientUploadTest : public ClientSendersTest {
protected:
  // Byte i is the letter at i modulo 26, so a byte tells whether it came from the right offset.
  // The temporary stream closes at the end of its statement, so the file is complete on disk
  // before an upload opens it.
  std::string File(const char *name, size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = char('a' + i % 26);
    std::ofstream(work.Path() / name, std::ios::binary) << bytes;
    return (work.Path() / name).string();
  }
  std::vector<const NetworkMessageTransferFileToServer *> Segments() const {
    return Sent<NetworkMessageTransferFileToServer>(NMTTransferFileToServer);
  }
  testsupport::TempDir work;
};

TEST_F(ClientUploadTest, FilesGoIn462ByteSegments) {
  // Uploads go out long before the game runs, so the state is set back to the earliest one used in
  // these tests.
  State(NCSCreated);
  // A file of exactly one segment must not produce an empty second one; the next file, one byte
  // longer, needs two.
  const std::string one = File("one.bin", 462);
  EXPECT_TRUE(client->TransferFileToServer(RString("#\\players\\a\\one.bin"), RString(one.c_str())));
  ASSERT_EQ(Segments().size(), 1u);
  EXPECT_EQ(Segments()[0]->data.Size(), 462);
  EXPECT_EQ(client->sent[0].flags, NMFGuaranteed);

  client->sent.clear();
  const std::string two = File("two.bin", 463);
  manager.TransferFile(RString("#\\players\\a\\two.bin"), RString(two.c_str()));
  const auto segments = Segments();
  ASSERT_EQ(segments.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Text(segments[i]->path), "#\\players\\a\\two.bin");
    EXPECT_EQ(segments[i]->totSize, 463);
    EXPECT_EQ(segments[i]->totSegments, 2);
    EXPECT_EQ(segments[i]->curSegment, i);
    // Offsets count bytes from the start of the file: 0 and 462. Both segments repeat the full
    // size and the segment count.
    EXPECT_EQ(segments[i]->offset, 462 * i);
  }
  ASSERT_EQ(segments[1]->data.Size(), 1);
  // The single byte of the second segment is byte 462 of the file; 462 modulo 26 is 20, so it must
  // be the letter u.
  EXPECT_EQ(segments[1]->data[0], uint8_t('a' + 462 % 26));

  client->sent.clear();
  const std::string empty = File("empty.bin", 0);
  // An empty file and a missing one are both refused with false, before anything is sent.
  EXPECT_FALSE(client->TransferFileToServer(RString("#\\e"), RString(empty.c_str())));
  EXPECT_FALSE(client->TransferFileToServer(RString("#\\m"), RString((work.Path() / "missing.bin").string().c_str())));
  EXPECT_TRUE(client->sent.empty());
}

TEST_F(ClientUploadTest, AFileThatShrinksWhileReadStopsAtTheShortRead) {
  const std::string path = File("shrinking.bin", 462 * 3);
  // The file begins with 1386 bytes, hence a count of three segments, which the first segment
  // carries. After it the file is cut to 500 bytes, leaving 38 of the 462 the second one needs.
  // That short read ends the upload, and the call still returns true.
  client->shrink = path;
  client->shrinkTo = 500;
  EXPECT_TRUE(client->TransferFileToServer(RString("#\\s"), RString(path.c_str())));
  // The second segment still reads whole (bytes 462..923 would need 924),
  // so only the first went.
  const auto segments = Segments();
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0]->totSegments, 3);
  EXPECT_EQ(segments[0]->data.Size(), 462);
}

// ---- sounds ----

TEST_F(ClientSendersTest, SoundsTakeConsecutiveIdsAndTheirStateFollowsTheLastRecordOfTheSource) {
  Ref<RecordingWave> wave = new RecordingWave("a");
  Ref<RecordingWave> other = new RecordingWave("b");
  manager.PlaySound(RString("a.wss"), Vector3P(1, 2, 3), Vector3P(0, 0, 1), 0.5f, 1.0f, wave);
  manager.PlaySound(RString("b.wss"), Vector3P(1, 2, 3), Vector3P(0, 0, 1), 0.5f, 1.0f, other);
  manager.PlaySound(RString("c.wss"), Vector3P(1, 2, 3), Vector3P(0, 0, 1), 0.5f, 1.0f, wave);
  const auto sounds = Sent<NetworkMessagePlaySound>(NMTPlaySound);
  ASSERT_EQ(sounds.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sounds[i]->soundId, i);
    EXPECT_EQ(sounds[i]->creator, OwnId);
    // Nothing but sounds has been sent since the list was cleared, so index i means the same
    // message in both lists.
    EXPECT_EQ(client->sent[i].flags, 0);
  }
  EXPECT_EQ(Text(sounds[0]->name), "a.wss");
  EXPECT_EQ(sounds[0]->volume, 0.5f);

  client->sent.clear();
  manager.SoundState(wave, 3);
  auto states = Sent<NetworkMessageSoundState>(NMTSoundState);
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0]->soundId, 2);
  EXPECT_EQ(states[0]->state, 3);
  EXPECT_EQ(client->sent[0].flags, 0);

  // Once the source is gone its records go and nothing is sent for it.
  wave.Free();
  client->sent.clear();
  // A record whose source has died no longer points at anything, which is also how a null source
  // looks. The call must not take one for the other. Both records of the freed source are dropped
  // and the one of the other source is left.
  manager.SoundState(nullptr, 1);
  EXPECT_TRUE(client->sent.empty());
  EXPECT_EQ(client->GetSoundList().size(), 1u);
  // Outside the running game nothing is sent or kept.
  State(NCSGameLoaded);
  manager.SoundState(other, 1);
  manager.PlaySound(RString("d.wss"), Vector3P(0, 0, 0), Vector3P(0, 0, 0), 1, 1, other);
  EXPECT_TRUE(client->sent.empty());
  EXPECT_EQ(client->GetSoundList().size(), 1u);
}

// ---- preconditions ----

TEST_F(ClientSendersTest, NoticesWithoutWhatTheyNeedSendNothingOrLeaveTheLinkEmpty) {
  Ref<EntityAI> killed = new EntityAI(nullptr, nullptr, CreateObjectId{});
  Ref<EntityAI> killer = new EntityAI(nullptr, nullptr, CreateObjectId{});
  manager.VehicleDestroyed(killed, killer);
  EXPECT_TRUE(client->sent.empty()) << "the killed object has no network id";
  killed->SetNetworkId({OwnId, 3});
  manager.VehicleDestroyed(killed, killer);
  auto destroyed = Sent<NetworkMessageVehicleDestroyed>(NMTVehicleDestroyed);
  ASSERT_EQ(destroyed.size(), 1u);
  EXPECT_EQ(destroyed[0]->killed, (NetworkId{OwnId, 3}));
  EXPECT_EQ(destroyed[0]->killer, NetworkId{});

  client->sent.clear();
  const ShotHitInfo hit(nullptr, Vector3P(0, 0, 0), Vector3P(0, 1, 0), Vector3P(0, 0, 0), Vector3P(0, 0, 0));
  manager.ExplosionDamageEffects(killer, killed, hit, 0, false, 1, 1);
  manager.FireWeapon(nullptr, nullptr, 0, nullptr, nullptr, Vector3P(0, 0, 0));
  EXPECT_TRUE(client->sent.empty());
}

TEST_F(ClientSendersTest, AGroupRespawnOfAPersonWithoutABrainSendsAnEmptyGroupAndTheOwnId) {
  State(NCSCreated);
  Ref<Person> person = new Person(nullptr, nullptr, CreateObjectId{});
  person->SetNetworkId({OwnId, 12});
  // The null needs its cast so that both elements of the list have the type Person pointer. With
  // null the message still goes, naming no person but giving the own player id as the one who
  // asks.
  for (Person *asked : {person.GetRef(), static_cast<Person *>(nullptr)}) {
    client->sent.clear();
    manager.AskForGroupRespawn(asked, nullptr);
    const auto respawns = Sent<NetworkMessageAskForGroupRespawn>(NMTAskForGroupRespawn);
    ASSERT_EQ(respawns.size(), 1u);
    EXPECT_EQ(respawns[0]->person, asked ? (NetworkId{OwnId, 12}) : NetworkId{});
    EXPECT_EQ(respawns[0]->group, NetworkId{});
    EXPECT_EQ(respawns[0]->from, OwnId);
  }
  client->sent.clear();
  // The same person without a brain: his own id is sent, while the unit, which would come from the
  // brain, stays at the default.
  client->AttachPerson(person);
  const auto attached = Sent<NetworkMessageAttachPerson>(NMTAttachPerson);
  ASSERT_EQ(attached.size(), 1u);
  EXPECT_EQ(attached[0]->person, (NetworkId{OwnId, 12}));
  EXPECT_EQ(attached[0]->unit, NetworkId{});
}

// ---- roles ----

TEST_F(ClientSendersTest, AssigningAPlayerAsksTheServerAndLeavesTheOwnRoleListAlone) {
  PlayerRole role;
  role.player = 5;
  role.flags = PlayerRole::PRFEnabledAI;
  role.description = "Rifleman";
  client->GetRoles().Add(role);
  // The role is added twice, which makes 0 and 1 the valid indices; 2 and -1 lie just outside.
  client->GetRoles().Add(role);

  client->AssignPlayer(2, OwnId, 0, false);
  client->AssignPlayer(-1, OwnId, 0, false);
  client->AssignPlayer(1, 5, PlayerRole::PRFEnabledAI, false);
  EXPECT_TRUE(client->sent.empty()) << "outside the list, or no change";

  // These are the same values as in the call before, which sent nothing. The last argument alone
  // makes the difference, and the answer is an update message for the role.
  client->AssignPlayer(1, 5, PlayerRole::PRFEnabledAI, true);
  const auto updates = Sent<NetworkMessagePlayerRoleUpdate>(NMTPlayerRoleUpdate);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0]->index, 1);
  EXPECT_EQ(updates[0]->player, 5);

  client->sent.clear();
  // Asking for the locked flag is reported as a failed check, yet the request goes out with that
  // flag. The description is taken from the present role, so it arrives although the caller gave
  // none.
  manager.AssignPlayer(1, OwnId, PlayerRole::PRFLocked);
  EXPECT_TRUE(clock.Reported("!info.GetFlag(PRFLocked)"));
  const auto roles = Sent<NetworkMessagePlayerRole>(NMTPlayerRole);
  ASSERT_EQ(roles.size(), 1u);
  EXPECT_EQ(client->sent[0].flags, NMFGuaranteed);
  EXPECT_EQ(roles[0]->index, 1);
  EXPECT_EQ(roles[0]->player, OwnId);
  EXPECT_EQ(roles[0]->flags, PlayerRole::PRFLocked);
  EXPECT_EQ(Text(roles[0]->description), "Rifleman");
  EXPECT_EQ(client->GetRoles()[1].player, 5);
  EXPECT_EQ(client->GetRoles()[1].flags, PlayerRole::PRFEnabledAI);
}

// ---- script values ----

std::vector<uint8_t> Encoded(const GameValue &value, bool &ok) {
  QOStrStream out;
  ok = EncodeScriptValue(value, out);
  const auto *data = reinterpret_cast<const uint8_t *>(out.Data());
  return std::vector<uint8_t>(data, data + out.DataSize());
}
std::vector<uint8_t> Head(const GameType &type) {
  const std::string name = type.GetSingle()->_name.Data();
  // The length takes four bytes, lowest first. Only the first is filled in, so this helper holds
  // for type names shorter than 256 characters; the name follows without a closing zero.
  std::vector<uint8_t> bytes = {uint8_t(name.size()), 0, 0, 0};
  bytes.insert(bytes.end(), name.begin(), name.end());
  return bytes;
}
std::vector<uint8_t> Join(std::vector<uint8_t> head, const std::vector<uint8_t> &tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// After the type name come the bare bytes of the value. 1.5 is 0x3FC00000 as a float and so reads
// 00 00 C0 3F, lowest byte first. The text has neither a length nor a closing zero, and a null
// object or group is eight zero bytes.
TEST_F(ClientSendersTest, ScriptValuesEncodeAsTheirTypeNameAndTheirBytes) {
  struct Case {
    const char *what;
    GameValue value;
    std::vector<uint8_t> expected;
  };
  const std::vector<Case> cases = {
      {"number", GameValue(1.5f), Join(Head(GameScalar), {0x00, 0x00, 0xC0, 0x3F})},
      {"bool", GameValue(true), Join(Head(GameBool), {0x01})},
      {"string", GameValue("ab"), Join(Head(GameString), {0x61, 0x62})},
      {"no object", GameValue(new GameDataObject(nullptr)), Join(Head(GameObject), std::vector<uint8_t>(8, 0))},
      {"no group", GameValue(new GameDataGroup(nullptr)), Join(Head(GameGroup), std::vector<uint8_t>(8, 0))},
  };
  for (const Case &c : cases) {
    bool ok = false;
    EXPECT_EQ(Encoded(c.value, ok), c.expected) << c.what;
    EXPECT_TRUE(ok) << c.what;
  }
  // Both numbers of the id have mixed digits, so a wrong byte order or a swap would show: 0x0102
  // becomes 02 01 00 00 and 0x30405 becomes 05 04 03 00.
  Ref<Entity> object = MakeEntity({0x0102, 0x30405});
  bool ok = false;
  EXPECT_EQ(Encoded(GameValue(new GameDataObject(object)), ok),
            Join(Head(GameObject), {0x02, 0x01, 0, 0, 0x05, 0x04, 0x03, 0}));
  EXPECT_TRUE(ok);
}

TEST_F(ClientSendersTest, AnArrayEncodesAsABinaryArchiveAndAValueWithoutOneTypeAsNothing) {
  GameArrayType items;
  items.Add(GameValue(2.0f));
  items.Add(GameValue("x"));
  bool ok = false;
  const std::vector<uint8_t> bytes = Encoded(GameValue(items), ok);
  EXPECT_TRUE(ok);
  const std::vector<uint8_t> head = Head(GameArray);
  // This has to be fatal: the comparisons below take iterators as far as the length of the head,
  // which would run past the end of a shorter result.
  ASSERT_GT(bytes.size(), head.size());
  EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin()));
  // The rest is the binary archive: a saving archive of the network version
  // written the same way gives the same bytes.
  ParamArchiveSave ar(ScriptValueTransferVersion, &GlobalGameState());
  GameDataArray data(items);
  ASSERT_EQ(data.Serialize(ar), LSOK);
  QOStrStream archive;
  ASSERT_TRUE(ar.SaveStream(archive, true));
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + head.size(), bytes.end()),
            std::vector<uint8_t>(archive.Data(), archive.Data() + archive.DataSize()));

  // One value is empty and the other allows two types at once, so neither has a single type name
  // to write. The result is no bytes at all, not even a head.
  for (const GameValue &untyped : {GameValue(), GameValue(new GameDataNil(GameScalar | GameString))}) {
    // The errors are cleared in each round, or the report of the first value would also pass for
    // the second.
    clock.errors.clear();
    EXPECT_TRUE(Encoded(untyped, ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(clock.Reported("Transfer of uninitialized variables is not supported"));
  }
}

// ---- the pool ----

TEST_F(ClientSendersTest, APoolRequestWithoutAUnitNamesNoUnit) {
  State(NCSCreated);
  Ref<WeaponType> rifle = new WeaponType(RString("Rifle"));
  manager.PoolAskWeapon(nullptr, rifle, 3);
  const auto asks = Sent<NetworkMessagePoolAskWeapon>(NMTPoolAskWeapon);
  ASSERT_EQ(asks.size(), 1u);
  EXPECT_EQ(asks[0]->creator, 0);
  EXPECT_EQ(asks[0]->id, 0);
  EXPECT_EQ(Text(asks[0]->weapon), "Rifle");
  EXPECT_EQ(asks[0]->slot, 3);
  EXPECT_EQ(client->sent[0].flags, NMFGuaranteed);
}

// ---- through the server ----

// A client that keeps the server's formats and records every other
// message reaching its handler.
class HandlingClient : public clienttest::FormatKeepingClient<> {
public:
  using FormatKeepingClient::FormatKeepingClient;
  // The references keep the messages alive after the handler has returned, in the order in which
  // they came in.
  std::vector<std::pair<int32_t, Ref<NetworkMessage>>> handled;

protected:
  void HandleOther(int32_t, NetworkMessage *message, int32_t type) override {
    // The server's announcements of the players' states are not what the
    // round trip looks at.
    if (type == NMTPlayerClientState) return;
    handled.push_back({type, Ref<NetworkMessage>(message)});
  }
};

class ClientSendersRoundTripTest : public ::testing::Test, public clienttest::TwoClientSession<HandlingClient> {
protected:
  void SetUp() override { ASSERT_TRUE(Open()) << openFailure; }
  // The session is closed here whether or not Open succeeded, since TearDown also runs after a
  // fatal failure in SetUp.
  void TearDown() override { Close(); }
};

TEST_F(ClientSendersRoundTripTest, AGetInRequestReachesTheVehiclesOwnerThroughTheServer) {
  Ref<Transport> vehicle = new Transport(nullptr, nullptr, CreateObjectId{});
  vehicle->SetNetworkId({4, 7});
  // The server has to know the vehicle and its owner, 4, before the request comes in, because it
  // passes the request on to that owner, client b. The soldier is not registered and travels
  // simply as the id in the message.
  server->CreateObjectInfo(vehicle->GetNetworkId(), 4, nullptr, -1);
  Ref<Person> soldier = new Person(nullptr, nullptr, CreateObjectId{});
  soldier->SetNetworkId({3, 2});

  SenderManager manager;
  manager.client = a.get();
  manager.AskForGetIn(soldier, vehicle, NetworkManager::GetInAsCommander, nullptr, -1);
  // The request was handed over during the call, so the manager is no longer needed while the
  // frames run.
  manager.client = nullptr;
  // The frames carry the request over its two legs, from the asking client to the server and from
  // there to the owner.
  for (int frame = 0; frame < 2; ++frame) Frame();
  ASSERT_EQ(b->handled.size(), 1u);
  EXPECT_EQ(b->handled[0].first, NMTAskForGetIn);
  // The cast relies on the type checked just above, and the fatal size check before it makes sure
  // there is a first entry.
  const auto &request = static_cast<const NetworkMessageAskForGetIn &>(*b->handled[0].second);
  EXPECT_EQ(request.soldier, (NetworkId{3, 2}));
  EXPECT_EQ(request.vehicle, (NetworkId{4, 7}));
  EXPECT_EQ(request.position, int32_t(NetworkManager::GetInAsCommander));
  EXPECT_EQ(request.cargoIndex, -1);
  EXPECT_TRUE(a->handled.empty()) << "the asking client hears nothing back";
}

} // namespace clientsenderstest
