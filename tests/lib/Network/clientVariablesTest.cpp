// Script variables between two clients through a server on the in-process
// transport pair: a published variable and its handler, values another
// machine cannot read, object values of unknown ids, names waiting for an
// object's network id, object and group variables, init statements of
// vehicles; the reading of the network form of values, the client's share
// of a saved game, the chat, radio, marker, waypoint and join senders and
// the status text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/gameValue.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/AI/radioSentence.hpp"
#include "lib/Commands/gameValueExt.hpp"
#include "lib/Engine/userConfig.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Mission/markerMessages.hpp"
#include "lib/NetTransport/voiceTopologyDiagnostics.hpp"
#include "lib/Network/clientSenders.hpp"
#include "lib/Network/messageObjects.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/unitRequestMessages.hpp"
#include "lib/Network/variableChatMessages.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"
#include "tests/lib/Network/twoClientSession.hpp"

namespace clientvariablestest {

// Runs the tests of client networking inside one process, where both clients share a single script
// evaluator and a single VariablesNetwork manager. A typical test acts through one client, lets
// Frames() carry the messages over and then reads a global or an object to see what arrived.
// Because the evaluator is shared, a test overwrites or presets a global between sending and
// Frames(), so that the arriving value can be told from the one the sender left. VariablesClient
// notes each outgoing message before the endpoint gets it, which lets tests check types, flags and
// fields directly. SetUp installs the manager before the session opens, and TearDown empties it
// before the session closes.
std::string Text(const RString &text) { return text.Data() ? text.Data() : ""; }

// A client that keeps the server's formats, records the messages it sends
// and handles everything else as the endpoint does.
class VariablesClient : public clienttest::FormatKeepingClient<> {
public:
  using FormatKeepingClient::FormatKeepingClient;
  // The message is noted before the endpoint sees it, so it is listed whatever the endpoint
  // returns. The Ref taken here also keeps it readable afterwards, even if the endpoint drops its
  // own reference.
  int32_t SendNetworkMessage(int32_t to, NetworkMessage *message, int32_t type, int32_t flags) override {
    sent.push_back({type, flags, Ref<NetworkMessage>(message)});
    return NetworkClientEndpoint::SendNetworkMessage(to, message, type, flags);
  }
  // The type is stored beside the message because the pointer is only to the base class; LastSent
  // picks the concrete class by it.
  struct Sent {
    int32_t type;
    int32_t flags;
    Ref<NetworkMessage> message;
  };
  // Kept in order of sending: LastSent searches from the back, and SentFlags reports from the
  // front.
  std::vector<Sent> sent;
};

// The manager of both clients: it knows the test's objects by their ids
// and hands its operations to the client of the test's choice.
class VariablesNetwork : public NetworkManager {
public:
  // A linear search in which the first match wins. An object that was never added to known gives
  // null, which is how a test makes an id unknown to both clients at once.
  NetworkObject *GetNetworkObject(const NetworkId &id) const override {
    for (NetworkObject *object : known)
      if (object->GetNetworkId() == id) return object;
    return nullptr;
  }
  NetworkClient *GetClient() const override { return client; }
  // These pointers own nothing. The test must hold a Ref to each object for as long as a frame or
  // a decode may look it up.
  std::vector<NetworkObject *> known;
  // The client that network.Chat() and the other manager operations act through. SetUp chooses the
  // first client, and the saved game test moves it to the other one for loading.
  NetworkClient *client = nullptr;
};

class ClientVariablesTest : public ::testing::Test, public clienttest::TwoClientSession<VariablesClient> {
protected:
  void SetUp() override {
    // The instance is process-wide, so the earlier one is remembered here and put back in
    // TearDown.
    _previousNetwork = NetworkManager::SetInstance(&network);
    Options options;
    options.entry = clienttest::ClientEntry::StateChanged;
    options.creatorIds = true;
    options.camerasAtOrigin = true;
    options.managerA = options.managerB = &network;
    ASSERT_TRUE(Open(options)) << openFailure;
    // Whatever opening the session sent is dropped, so the tests can compare whole lists of sent
    // messages.
    for (VariablesClient *client : {a.get(), b.get()}) client->sent.clear();
    network.client = a.get();
    aiType = new gamevaluetest::ScriptAIType();
  }
  void TearDown() override {
    // The Refs local to a test are gone by the time this runs, so known is emptied before Close()
    // to leave no stale pointer for a lookup during closing.
    network.client = nullptr;
    network.known.clear();
    Close();
    NetworkManager::SetInstance(_previousNetwork);
    // Globals live in the process-wide evaluator and would carry over into the next test, where
    // the Missing() checks rely on a clean start. Names ignore case, so pvcalls here also covers
    // pvCalls in the scripts.
    for (const char *name : {"x", "obj", "pvcalls", "pvseen", "pvfirst", "initseen"}) State().VarDelete(name);
  }
  // Everybody's frame, twice: what one client sent reaches the other.
  void Frames() {
    for (int i = 0; i < 2; ++i) Frame();
  }
  static GameState &State() { return GlobalGameState(); }
  static GameValue Global(const char *name) { return State().VarGet(name); }
  static void SetGlobal(const char *name, const GameValue &value) { State().VarSet(name, value); }
  // Whether the global has no value.
  static bool Missing(const char *name) {
    // A value without data and a nil value both count as having no value; the data pointer is
    // tested first because IsNil() is asked only of a value that has data.
    const GameValue value = Global(name);
    return !value.GetData() || value.IsNil();
  }
  static float Number(const char *name) {
    // An unset or non-numeric global gives -999, which no test expects, so a comparison fails with
    // a readable number instead of following a null pointer.
    const GameValue value = Global(name);
    return value.GetData() && value.GetType() == GameScalar ? value.GetData()->GetScalar() : -999.0f;
  }
  // Compiled code of the text.
  static GameValue Code(const char *text) { return State().Evaluate((std::string("{") + text + "}").c_str()); }
  // Registers an entity that both clients can resolve, since they share the manager. The caller
  // must keep the returned Ref, because known does not hold the entity alive.
  Ref<EntityAI> Known(NetworkId id) {
    Ref<EntityAI> entity = new EntityAI(nullptr, aiType, CreateObjectId{});
    entity->SetNetworkId(id);
    network.known.push_back(entity.GetRef());
    return entity;
  }
  // The messages of the type the client sent, with their flags.
  static std::vector<int32_t> SentFlags(const VariablesClient &client, int32_t type) {
    // One entry per message, so comparing with a one-element list checks the number of messages
    // and the flags together, and an empty list means nothing of the type was sent.
    std::vector<int32_t> flags;
    for (const VariablesClient::Sent &entry : client.sent)
      if (entry.type == type) flags.push_back(entry.flags);
    return flags;
  }
  // The cast is unchecked: Data must be the class that belongs to the type. The pointer is owned
  // by the sent list and is valid until that list is cleared; null means no such message.
  template <class Data>
  static const Data *LastSent(const VariablesClient &client, int32_t type) {
    for (auto it = client.sent.rbegin(); it != client.sent.rend(); ++it)
      if (it->type == type) return static_cast<const Data *>(it->message.GetRef());
    return nullptr;
  }

  // Being a member, it is destroyed before the session base class, so TearDown has to close the
  // session and uninstall the manager while it still exists.
  VariablesNetwork network;
  Ref<EntityAIType> aiType;

private:
  NetworkManager *_previousNetwork = nullptr;
};

// ---- public variables ----

TEST_F(ClientVariablesTest, APublishedVariableReachesTheOtherClientAndRunsOnlyItsLastHandlerOnce) {
  const GameValue first = Code("pvFirst = 1");
  const GameValue second = Code("pvCalls = pvCalls + 1; pvSeen = _this");
  ASSERT_TRUE(first.GetType() == GameCode);
  b->AddPublicVariableEventHandler(RString("x"), first);
  // The names differ only in case and mean the same variable, so this registration takes the place
  // of the first handler.
  b->AddPublicVariableEventHandler(RString("X"), second);
  // The handler adds to pvCalls and therefore needs a number to start from: one run takes it from
  // 0 to 1, a second would make it 2.
  SetGlobal("pvcalls", GameValue(0.0f));
  SetGlobal("x", GameValue(5.0f));
  a->PublicVariable(RString("x"));
  EXPECT_EQ(SentFlags(*a, NMTPublicVariable), std::vector<int32_t>{NMFGuaranteed});
  // The one evaluator of this process: B's setting is seen only when the
  // value differs from the one B had.
  SetGlobal("x", GameValue(0.0f));
  Frames();
  EXPECT_EQ(Number("x"), 5.0f);
  EXPECT_EQ(Number("pvcalls"), 1.0f);
  EXPECT_TRUE(Missing("pvfirst")) << "the first handler was replaced";
  // The handler receives the variable's name and its new value as _this, here the array of "x" and
  // 5. The name has the publisher's spelling, although the last handler was registered as "X".
  const GameValue seen = Global("pvseen");
  ASSERT_TRUE(seen.GetType() == GameArray);
  ASSERT_EQ(seen.GetArray().Size(), 2);
  EXPECT_EQ(Text(seen.GetArray()[0].GetString()), "x");
  EXPECT_EQ(seen.GetArray()[1].GetData()->GetScalar(), 5.0f);
}

TEST_F(ClientVariablesTest, AValueTheOtherClientCannotReadLeavesTheVariableAndRunsNoHandler) {
  b->AddPublicVariableEventHandler(RString("x"), Code("pvCalls = 1"));
  SetGlobal("x", GameValue(7.0f));
  struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
  };
  // Each row holds a four-byte length, the type name and then the payload. The unknown type comes
  // with a full four bytes of payload, so its name alone is the reason for failing.
  const std::vector<Case> cases = {
      {"a number of three bytes", {6, 0, 0, 0, 'S', 'C', 'A', 'L', 'A', 'R', 1, 2, 3}},
      {"an unknown type", {4, 0, 0, 0, 'N', 'O', 'P', 'E', 1, 2, 3, 4}},
      {"no bytes", {}},
  };
  for (const Case &c : cases) {
    // The message is built by hand because PublicVariable() would encode a proper value. x is not
    // set again between rows, so damage done by one row would show in the following ones too.
    PublicVariableMessage message;
    message.name = RString("x");
    for (uint8_t byte : c.bytes) message.value.Add(byte);
    a->SendGameMessage(message);
    Frames();
    EXPECT_EQ(Number("x"), 7.0f) << c.what;
    EXPECT_TRUE(Missing("pvcalls")) << c.what;
  }
  EXPECT_TRUE(clock.Reported("Unknown variable type NOPE"));
}

TEST_F(ClientVariablesTest, AReadOnlyGlobalIsNotOverwrittenFromThePeer) {
  b->AddPublicVariableEventHandler(RString("ro"), Code("pvCalls = 1"));
  SetGlobal("ro", GameValue(1.0f));
  a->PublicVariable(RString("ro"));
  // The order matters: 1 is published while the variable is still writable, then it becomes
  // read-only with 3. If the arriving 1 were written, the check below would see 1 instead of 3.
  State().VarSet("ro", GameValue(3.0f), true);
  Frames();
  EXPECT_EQ(Number("ro"), 3.0f);
  EXPECT_TRUE(State().IsReadOnly("ro"));
  EXPECT_TRUE(Missing("pvcalls"));
  // TearDown does not delete this name, and a read-only leftover would stay in the shared
  // evaluator.
  State().VarDelete("ro");
}

TEST_F(ClientVariablesTest, AnObjectWhoseIdTheOtherClientDoesNotKnowArrivesAsNoObject) {
  Ref<EntityAI> vehicle = new EntityAI(nullptr, aiType, CreateObjectId{});
  // The vehicle gets an id but is not added to known, so the sender can encode it while the
  // receiver's lookup finds nothing.
  vehicle->SetNetworkId({3, 77});
  SetGlobal("obj", ObjectScriptValue(vehicle.GetRef()));
  a->PublicVariable(RString("obj"));
  // Having an id is enough to send at once; the waiting list is for objects without one.
  EXPECT_TRUE(a->GetPendingPublicVariables().Size() == 0);
  SetGlobal("obj", GameValue(1.0f));
  Frames();
  const GameValue received = Global("obj");
  // The number set before the frames has been replaced by a value of object type that holds null,
  // so the variable was set rather than skipped.
  EXPECT_TRUE(received.GetType() == GameObject);
  EXPECT_EQ(GetValueObject(received), nullptr);
}

TEST_F(ClientVariablesTest, AnObjectWithoutANetworkIdWaitsOnceUntilItIsAnnounced) {
  a->OnClientStateChanged(NCSMissionReceived);
  Ref<EntityAI> vehicle = new EntityAI(nullptr, aiType, CreateObjectId{});
  SetGlobal("obj", ObjectScriptValue(vehicle.GetRef()));
  a->PublicVariable(RString("obj"));
  // The same name in other letters adds no second entry, and the list keeps the first spelling.
  a->PublicVariable(RString("OBJ"));
  EXPECT_TRUE(SentFlags(*a, NMTPublicVariable).empty());
  ASSERT_EQ(a->GetPendingPublicVariables().Size(), 1);
  EXPECT_EQ(Text(a->GetPendingPublicVariables()[0]), "obj");

  // Still without an id: kept again, and nothing sent before the game is
  // loaded.
  a->SendPublicVariables();
  EXPECT_EQ(a->GetPendingPublicVariables().Size(), 1);
  EXPECT_TRUE(SentFlags(*a, NMTPublicVariable).empty());

  // With an id the name can leave the list: the waiting count goes 1, 1, 0 over the steps of this
  // test while the sent count goes 0, 0, 1. The entry in known is what lets the receiver turn the
  // id back into the vehicle.
  vehicle->SetNetworkId({3, 5});
  network.known.push_back(vehicle.GetRef());
  a->SendPublicVariables();
  EXPECT_EQ(a->GetPendingPublicVariables().Size(), 0);
  ASSERT_EQ(SentFlags(*a, NMTPublicVariable).size(), 1u);
  SetGlobal("obj", GameValue(1.0f));
  Frames();
  EXPECT_EQ(GetValueObject(Global("obj")), vehicle.GetRef()) << "B found the announced object";
}

// ---- object and group variables ----

TEST_F(ClientVariablesTest, ObjectAndGroupVariablesAreSetOrEmptiedAndAnObjectWithoutASpaceIsLeft) {
  Ref<EntityAI> unit = Known({3, 40});
  // A plain Entity has no variable space. It is still registered, so the receiver finds the object
  // and has to stop at the absent space, not at an unknown id.
  Ref<Entity> plain = new Entity(nullptr, nullptr, CreateObjectId{});
  plain->SetNetworkId({3, 41});
  network.known.push_back(plain.GetRef());
  Ref<AIGroup> group = new AIGroup(true);
  group->SetNetworkId({3, 42});
  network.known.push_back(group.GetRef());
  QOStrStream number;
  ASSERT_TRUE(EncodeScriptValue(GameValue(2.5f), number));
  // Makes a fresh array from the once-encoded 2.5 for each message that carries a value.
  auto bytes = [&] {
    AutoArray<uint8_t> value;
    for (uint32_t i = 0; i < number.DataSize(); ++i) value.Add(uint8_t(number.Data()[i]));
    return value;
  };
  // Gives -1 both when the name is not in the space and when its value has no data, so either form
  // counts as emptied.
  auto read = [](GameVarSpace &vars, const char *name) {
    GameValue value;
    return vars.VarGet(name, value) && value.GetData() ? value.GetData()->GetScalar() : -1.0f;
  };

  // The set round must come first: it leaves 2.5 behind, and only then does the second round,
  // whose messages carry no bytes, prove that an empty value clears the variable. The object's
  // name is sent as "Fuel" and read as "fuel", which also shows that case is ignored.
  for (bool set : {true, false}) {
    ObjectSetVariableMessage onObject;
    onObject.object = unit.GetRef();
    onObject.name = RString("Fuel");
    if (set) onObject.value = bytes();
    a->SendGameMessage(onObject);
    GroupSetVariableMessage onGroup;
    onGroup.group = group.GetRef();
    onGroup.name = RString("morale");
    if (set) onGroup.value = bytes();
    a->SendGameMessage(onGroup);
    ObjectSetVariableMessage onPlain;
    onPlain.object = plain.GetRef();
    onPlain.name = RString("fuel");
    onPlain.value = bytes();
    a->SendGameMessage(onPlain);
    Frames();
    EXPECT_EQ(read(*unit->GetVarSpace(), "fuel"), set ? 2.5f : -1.0f) << set;
    EXPECT_EQ(read(group->GetVars(), "morale"), set ? 2.5f : -1.0f) << set;
  }
  EXPECT_EQ(plain->GetVarSpace(), nullptr);
}

// ---- init statements ----

TEST_F(ClientVariablesTest, AReceivedInitStatementRunsOnceWithThisTheVehicle) {
  Ref<EntityAI> vehicle = Known({3, 60});
  SetGlobal("pvcalls", GameValue(0.0f));
  VehicleInitMessage init(vehicle.GetRef(), RString("initSeen = this; pvCalls = pvCalls + 1"));
  a->SendGameMessage(init);
  EXPECT_EQ(SentFlags(*a, NMTVehicleInit), std::vector<int32_t>{NMFGuaranteed});
  Frames();
  EXPECT_EQ(GetValueObject(Global("initseen")), vehicle.GetRef());
  // All sides share the evaluator, so a further run of the statement by the sender or the server
  // would have made this 2.
  EXPECT_EQ(Number("pvcalls"), 1.0f);
  EXPECT_TRUE(Missing("this")) << "this does not outlive the statement";
}

// ---- the network form of values ----

TEST_F(ClientVariablesTest, DecodingReadsOnlyTheBytesThereAndKeepsTheValueOnFailure) {
  // Writes the length with its lowest byte first and then the name. The length is passed
  // separately so that it can disagree with the name: head("SCAL", 6) announces six characters and
  // supplies four.
  auto head = [](const std::string &name, uint32_t length) {
    std::vector<uint8_t> bytes = {uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16),
                                  uint8_t(length >> 24)};
    bytes.insert(bytes.end(), name.begin(), name.end());
    return bytes;
  };
  auto join = [](std::vector<uint8_t> first, const std::vector<uint8_t> &second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
  };
  struct Case {
    const char *what;
    std::vector<uint8_t> bytes;
    bool ok;
    std::string shown; // the value's text when read
  };
  // Failing rows stand beside good ones that differ by little: a number with three bytes and with
  // four, a flag without and with its byte. A string has no length of its own and takes what is
  // left, so the bare STRING head is a valid empty string while the bare BOOL head fails.
  const std::vector<Case> cases = {
      {"unknown type", join(head("NOPE", 4), {1, 2, 3, 4}), false, ""},
      {"length beyond the bytes", join(head("", 0x7FFFFFFF), {'S', 'C', 'A', 'L', 'A', 'R'}), false, ""},
      {"type name cut short", head("SCAL", 6), false, ""},
      {"number of three bytes", join(head("SCALAR", 6), {0, 0, 0xC0}), false, ""},
      {"number", join(head("SCALAR", 6), {0, 0, 0xC0, 0x3F}), true, "1.5"},
      {"flag without its byte", head("BOOL", 4), false, ""},
      {"flag", join(head("BOOL", 4), {1}), true, "true"},
      {"object id of seven bytes", join(head("OBJECT", 6), {3, 0, 0, 0, 60, 0, 0}), false, ""},
      {"string takes the rest", join(head("STRING", 6), {'a', ' ', 'b', 'c'}), true, "a bc"},
      {"empty string", head("STRING", 6), true, ""},
      {"no bytes", {}, false, ""},
  };
  for (const Case &c : cases) {
    // 42 marks the value before decoding; a failed decode must return false and leave it as it
    // was.
    GameValue value(42.0f);
    QIStrStream in(c.bytes.data(), uint32_t(c.bytes.size()));
    EXPECT_EQ(NetworkClientEndpoint::DecodeValue(in, value, *b), c.ok) << c.what;
    if (c.ok) {
      // A string is compared by its contents, the other types by their printed text.
      const RString shown = value.GetType() == GameString ? value.GetString() : value.GetText();
      EXPECT_EQ(Text(shown), c.shown) << c.what;
    } else {
      EXPECT_EQ(value.GetData()->GetScalar(), 42.0f) << c.what << ": the value is kept";
    }
  }
  EXPECT_TRUE(clock.Reported("Unknown variable type NOPE"));
}

TEST_F(ClientVariablesTest, ObjectsAndArraysRoundTripThroughTheEncoder) {
  Ref<EntityAI> vehicle = Known({3, 61});
  GameArrayType items;
  items.Add(GameValue(2.0f));
  items.Add(GameValue("y"));
  // The object goes out as its network id and comes back through the manager's lookup, so the
  // vehicle has to be registered. Results are compared by type and printed text.
  for (const GameValue &sent : {ObjectScriptValue(vehicle.GetRef()), GameValue(items)}) {
    QOStrStream out;
    ASSERT_TRUE(EncodeScriptValue(sent, out));
    QIStrStream in(out.Data(), out.DataSize());
    GameValue read;
    ASSERT_TRUE(NetworkClientEndpoint::DecodeValue(in, read, *b));
    EXPECT_TRUE(read.GetType() == sent.GetType());
    EXPECT_EQ(Text(read.GetText()), Text(sent.GetText()));
  }
  // An archive cut short is no array.
  QOStrStream out;
  ASSERT_TRUE(EncodeScriptValue(GameValue(items), out));
  // Dropping the last three bytes leaves the type name whole but the array's archive incomplete,
  // so the failure comes from reading the items, and the number in read must survive it.
  QIStrStream in(out.Data(), out.DataSize() - 3);
  GameValue read(1.0f);
  EXPECT_FALSE(NetworkClientEndpoint::DecodeValue(in, read, *b));
  EXPECT_TRUE(read.GetType() == GameScalar);
}

// ---- the saved game ----

TEST_F(ClientVariablesTest, TheNextIdAndTheHandlersRoundTripAndALaterItemOfANameWins) {
  a->SetNextId(1234);
  for (const char *name : {"alpha", "beta", "gamma"})
    a->AddPublicVariableEventHandler(RString(name), Code((std::string("h = \"") + name + "\"").c_str()));
  ParamArchiveSave save(1, &State());
  // SerializeMP returns 0 on success and saves the share of whichever client network.client points
  // to, here still the first one.
  ASSERT_EQ(network.SerializeMP(save), 0);
  QOStrStream out;
  ASSERT_TRUE(save.SaveStream(out, false));
  std::string text(out.Data(), out.DataSize());
  // White space is removed so that the searches below do not depend on how the archive is indented
  // or broken into lines.
  std::string squeezed;
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') squeezed += c;
  EXPECT_NE(squeezed.find("nextId=1234;"), std::string::npos) << text;
  EXPECT_NE(squeezed.find("classPublicVariableEventHandlers{items=3;classItem0{name=\"alpha\";"), std::string::npos)
      << text;
  EXPECT_NE(squeezed.find("classItem2{name=\"gamma\";"), std::string::npos) << text;

  // Loads a saved text into the second client. It leaves network.client pointing there, so a later
  // save from the first client must set it back.
  auto load = [&](const std::string &saved) {
    QIStrStream in(saved.data(), uint32_t(saved.size()));
    ParamArchiveLoad ar(in, &State(), false);
    EXPECT_TRUE(ar.IsLoaded());
    network.client = b.get();
    EXPECT_EQ(network.SerializeMP(ar), 0);
    // Loading takes two passes over the same archive; the handler count checked afterwards shows
    // that the second pass adds no duplicates.
    ar.SetPass(2);
    EXPECT_EQ(network.SerializeMP(ar), 0);
  };
  load(text);
  EXPECT_EQ(b->GetNextId(), 1234);
  EXPECT_EQ(b->GetPublicVariableEventHandlerCount(), 3);
  for (const char *name : {"alpha", "beta", "gamma"}) {
    const GameValue *handler = b->FindPublicVariableEventHandler(RString(name));
    ASSERT_NE(handler, nullptr) << name;
    EXPECT_NE(Text(handler->GetString()).find(name), std::string::npos) << name;
  }

  // Two items of one name: the later is kept. The save of two handlers
  // with the second's name changed to the first's.
  VariablesClient &c = *a;
  c.ClearPublicVariableEventHandlers();
  c.SetNextId(5);
  c.AddPublicVariableEventHandler(RString("dup"), Code("h = 1"));
  c.AddPublicVariableEventHandler(RString("other"), Code("h = 2"));
  network.client = a.get();
  ParamArchiveSave second(1, &State());
  ASSERT_EQ(network.SerializeMP(second), 0);
  QOStrStream secondOut;
  ASSERT_TRUE(second.SaveStream(secondOut, false));
  std::string twice(secondOut.Data(), secondOut.DataSize());
  // The quotes are part of the search, so the match is the whole stored name and not a piece of
  // other text.
  const size_t other = twice.find("\"other\"");
  ASSERT_NE(other, std::string::npos) << twice;
  // Seven characters are the five letters of other and its two quotes. Both items are then called
  // "dup", the first with the code h = 1 and the second with h = 2.
  twice.replace(other, 7, "\"dup\"");
  // Handlers from the first load are removed, so the count of 1 below can come only from the two
  // items of this text.
  b->ClearPublicVariableEventHandlers();
  load(twice);
  EXPECT_EQ(b->GetNextId(), 5);
  ASSERT_EQ(b->GetPublicVariableEventHandlerCount(), 1);
  EXPECT_EQ(Text(b->FindPublicVariableEventHandler(RString("dup"))->GetString()), "h = 2");
}

// ---- the senders ----

TEST_F(ClientVariablesTest, TheSendersCarryTheirFieldsInTheirStatesWithTheirFlags) {
  Ref<EntityAI> speaker = Known({3, 70});
  Ref<AIUnit> brain = new AIUnit(nullptr);
  Ref<AIGroup> group = new AIGroup(true);
  group->SetNetworkId({3, 71});
  AutoArray<NetworkObject *> units;
  units.Add(speaker.GetRef());
  AutoArray<RString> args;
  args.Add(RString("Ann"));
  const std::string longText(200, 'w');
  AIWaypoint waypoint;
  MissionMarker marker;
  marker.name = RString("m1");
  AutoArray<NetworkId> joining;
  joining.Add(NetworkId{3, 72});
  struct Case {
    const char *what;
    int32_t type;
    // These functions capture the locals above by reference and are called only inside the loop of
    // this test, while those locals are alive.
    std::function<void()> send;
    // The client states in which a call must produce its message; in the other tried states it
    // must send nothing of that type.
    std::vector<int32_t> sendsIn;
    // Marks the rows whose flags change with the server's state; the radio, marker, waypoint and
    // join rows keep the plain guaranteed flag.
    bool chat;
  };
  const std::vector<int32_t> all = {NCSCreated, 7, 8, 9, 10, 11, 12};
  const std::vector<int32_t> fromMission = {7, 8, 9, 10, 11, 12};
  const std::vector<Case> cases = {
      {"Chat", NMTChat, [&] { network.Chat(1, RString("Sam"), units, RString(longText.c_str())); }, all, true},
      {"ChatUnit", NMTChat, [&] { network.ChatUnit(2, speaker.GetRef(), units, RString("hi")); }, all, true},
      {"LocalizedChat", NMTLocalizedChat, [&] { network.LocalizedChat(0, RString("STR_K"), args); }, all, true},
      {"LocalizedChatUnit", NMTLocalizedChat,
       [&] { network.LocalizedChatUnit(3, speaker.GetRef(), units, RString("STR_K"), args); }, all, true},
      {"LocalizedChatChannel", NMTLocalizedChat,
       [&] { network.LocalizedChatChannel(4, RString("STR_K"), args); }, all, true},
      {"RadioChat", NMTRadioChat,
       [&] { network.RadioChat(1, brain.GetRef(), units, RString("r"), AutoArray<RadioWord>()); }, all, false},
      {"RadioChatWave", NMTRadioChatWave,
       [&] { network.RadioChatWave(1, units, RString("w.ogg"), brain.GetRef(), RString("Sam")); }, all, false},
      {"AskForJoinUnits", NMTAskForJoinUnits, [&] { network.AskForJoinUnits(group.GetRef(), joining, true, 2); },
       {10}, false},
      {"MarkerCreate", NMTMarkerCreate, [&] { network.MarkerCreate(0, nullptr, units, marker); }, fromMission,
       false},
      {"WaypointCreate", NMTWaypointCreate, [&] { network.WaypointCreate(group.GetRef(), 0, waypoint); },
       fromMission, false},
      {"WaypointUpdate", NMTWaypointUpdate, [&] { network.WaypointUpdate(group.GetRef(), 0, waypoint); },
       fromMission, false},
      {"WaypointDelete", NMTWaypointDelete, [&] { network.WaypointDelete(group.GetRef(), 0); }, fromMission, false},
  };
  // Twelve senders, seven client states and two server states make 168 combinations, each
  // expecting either exactly one message or none.
  for (const Case &c : cases) {
    for (int32_t state : all) {
      for (int32_t serverState : {int32_t(NSSPlaying), int32_t(NSSBriefing)}) {
        a->OnClientStateChanged(state);
        a->OnServerStateChanged(serverState);
        // Cleared after both state changes, so messages that the changes themselves caused are not
        // counted for the sender.
        a->sent.clear();
        c.send();
        // The states the server's own state moves the client past are
        // judged by the state the client reached.
        const int32_t reached = a->GetClientState();
        const bool expected = std::find(c.sendsIn.begin(), c.sendsIn.end(), reached) != c.sendsIn.end();
        // Chat sent while the server is not playing carries the additional bit 2 beside the
        // guaranteed flag.
        const int32_t flags = c.chat && serverState != NSSPlaying ? NMFGuaranteed | 2 : NMFGuaranteed;
        EXPECT_EQ(SentFlags(*a, c.type), expected ? std::vector<int32_t>{flags} : std::vector<int32_t>{})
            << c.what << " in state " << state << ", server " << serverState;
      }
    }
  }
}

TEST_F(ClientVariablesTest, ChatFormsCarryTheirSenderNameUnitsAndTexts) {
  Ref<EntityAI> speaker = Known({3, 80});
  AutoArray<NetworkObject *> units;
  units.Add(speaker.GetRef());
  AutoArray<RString> args;
  args.Add(RString("Ann"));
  const std::string longText(200, 'w');
  const RString own = a->GetOwnPlayerName();

  network.Chat(1, RString("Sam"), units, RString(longText.c_str()));
  const auto *chat = LastSent<NetworkMessageChat>(*a, NMTChat);
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(chat->channel, 1);
  EXPECT_EQ(chat->sender.creator, 0) << "no sender person";
  EXPECT_EQ(chat->units.Size(), 1);
  EXPECT_EQ(Text(chat->name), "Sam");
  // The sender cuts the text to its first 150 characters, so 50 of the 200 are dropped.
  EXPECT_EQ(Text(chat->text), longText.substr(0, 150));

  network.ChatUnit(2, speaker.GetRef(), units, RString("hi"));
  // The pointer has to be fetched again, because the earlier one still refers to the first chat
  // message. ChatUnit takes no name, so the client fills in its own player's name.
  chat = LastSent<NetworkMessageChat>(*a, NMTChat);
  EXPECT_EQ(Text(chat->name), Text(own));
  EXPECT_EQ(Text(chat->text), "hi");

  struct Case {
    const char *what;
    std::function<void()> send;
    int32_t channel;
    std::string name;
    // The number of units expected in the message: 0 for the two forms that are given no units.
    int units;
  };
  const std::vector<Case> cases = {
      {"LocalizedChat", [&] { network.LocalizedChat(0, RString("STR_K"), args); }, 0, "", 0},
      {"LocalizedChatUnit", [&] { network.LocalizedChatUnit(3, speaker.GetRef(), units, RString("STR_K"), args); },
       3, Text(own), 1},
      {"LocalizedChatChannel", [&] { network.LocalizedChatChannel(4, RString("STR_K"), args); }, 4, Text(own), 0},
  };
  for (const Case &c : cases) {
    c.send();
    const auto *localized = LastSent<NetworkMessageLocalizedChat>(*a, NMTLocalizedChat);
    ASSERT_NE(localized, nullptr) << c.what;
    EXPECT_EQ(localized->channel, c.channel) << c.what;
    EXPECT_EQ(Text(localized->name), c.name) << c.what;
    EXPECT_EQ(localized->units.Size(), c.units) << c.what;
    // The key travels as the first argument, ahead of the caller's own: "STR_K" with kind 1, then
    // "Ann" with kind 0 as plain text.
    ASSERT_EQ(localized->args.Size(), 2) << c.what;
    EXPECT_EQ(Text(localized->args[0].text), "STR_K") << c.what;
    EXPECT_EQ(localized->args[0].kind, 1) << c.what << ": the key is translated where shown";
    EXPECT_EQ(Text(localized->args[1].text), "Ann") << c.what;
    EXPECT_EQ(localized->args[1].kind, 0) << c.what;
  }
}

// ---- the status text ----

TEST_F(ClientVariablesTest, TheStatusTextFollowsTheVoiceReportWithVersionAddressAndSpeaking) {
  clienttest::PairClientTransport *transport = pair.client;
  ASSERT_NE(transport, nullptr);
  // The diagnostics are process-wide, so they are reset before the test to drop earlier issues and
  // again at its end to leave none for later tests.
  GVoiceTopologyDiagnostics().Reset(true);
  GVoiceTopologyDiagnostics().RecordIssue(3);
  // The expected line comes from the same IssueText function, so a change of its wording does not
  // break this test.
  const std::string issue = VoiceTopologyDiagnostics::IssueText(3);
  struct Case {
    bool address, speaking;
    std::string tail;
  };
  // Each row adds one line to the previous tail, which fixes the order of the lines as well as
  // their presence.
  const std::vector<Case> cases = {
      {false, false, "Version: 1.02.58390\n"},
      {true, false, "Version: 1.02.58390\nPrivate: 10.0.0.5\n"},
      {true, true, "Version: 1.02.58390\nPrivate: 10.0.0.5\nNote: I am speaking!\n"},
  };
  for (const Case &c : cases) {
    transport->hasPrivateAddress = c.address;
    // The address bytes are filled in for every row, including the one where the flag is off, so
    // the first row shows that the flag decides and not the bytes.
    const uint8_t octets[4] = {10, 0, 0, 5};
    std::memcpy(transport->privateAddress, octets, 4);
    transport->speaking = c.speaking;
    EXPECT_EQ(Text(b->GetStatusText()), issue + "\n" + c.tail);
  }
  GVoiceTopologyDiagnostics().Reset(true);
}

} // namespace clientvariablestest
