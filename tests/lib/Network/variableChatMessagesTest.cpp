// The variable and chat messages (10 to 14, 220, 221, 225): their formats,
// the bytes of the small and raw items, round trips through transfer,
// encoding, decoding and the transfer back against an endpoint that knows
// an object, a group, two brains and three units, the nested arguments and
// reference arrays, the saved bodies through a codec of numbers and texts,
// and the refusal of a data object of another class.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/Network/clientSenders.hpp"
#include "lib/Network/networkClient.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkMessageArchive.hpp"
#include "lib/Network/networkVariables.hpp"
#include "lib/Network/variableChatMessages.hpp"
#include "lib/Objects/objectScriptValue.hpp"
#include "tests/El/QStream/streamTestSupport.hpp"
#include "tests/lib/Commands/gameValueFixtures.hpp"
#include "tests/lib/Network/networkTransferFixture.hpp"
#include "tests/lib/Network/typedValueBytes.hpp"

namespace variablechatmessagestest {

// Each test fills message objects or their data objects, moves them with the inherited Send,
// Encode, Wire and Receive steps or saves them as text, and compares what comes back. The fixture
// enters its objects in the endpoint's maps under these ids, so a reference sent as an id resolves
// to the very same pointer on receipt. The script value codec is global state: SetUp installs a
// small one, two tests switch to the default one for a while, and TearDown puts back what was
// there before.
const NetworkId IdObject{2, 1}, IdGroup{2, 2}, IdBrainA{2, 3}, IdBrainB{2, 4};
// All ids share creator 2 and differ in the second number, 1 to 7, so a mixed-up reference
// resolves to the wrong object or to none and fails the comparison. The id {9, 9} used further
// down is not among them.
const NetworkId IdUnits[3] = {{2, 5}, {2, 6}, {2, 7}};

// The bytes of numbers ('N' and the float) and texts ('T' and the
// characters); anything else cannot be written, other bytes not read.
class NumberTextCodec : public ScriptValueCodec {
public:
  // The output is emptied before anything is decided, so a refused value leaves no bytes behind. A
  // number always takes five bytes: 12.0f becomes 'N' and its four float bytes in memory order. A
  // text takes one byte more than its length: "red" becomes 'T', 'r', 'e', 'd'.
  bool Encode(const GameValue &value, AutoArray<uint8_t> &bytes) const override {
    bytes.Clear();
    if (!value.GetData()) return false;
    if (value.GetType() == GameScalar) {
      const float number = value.GetScalar();
      uint8_t raw[4];
      // The bit pattern is copied rather than formatted, so Decode's opposite copy returns exactly
      // the same float and the tests can compare without a tolerance.
      std::memcpy(raw, &number, 4);
      bytes.Add('N');
      for (uint8_t b : raw) bytes.Add(b);
      return true;
    }
    if (value.GetType() == GameString) {
      bytes.Add('T');
      // The loop ends at the terminator and also copes with a null pointer from Data(), so an
      // empty text is written as 'T' alone.
      for (const char *c = value.GetString().Data(); c && *c; ++c) bytes.Add(uint8_t(*c));
      return true;
    }
    return false;
  }
  // The first byte picks the kind, and value is assigned only on success. The bytes {'?', 1} match
  // neither branch and give false, which the test of unreadable values relies on.
  bool Decode(const AutoArray<uint8_t> &bytes, GameValue &value) const override {
    // A number is accepted only at its exact length, so the copy of four bytes from index 1 stays
    // inside the array.
    if (bytes.Size() == 5 && bytes[0] == 'N') {
      float number = 0;
      std::memcpy(&number, &bytes[1], 4);
      value = GameValue(number);
      return true;
    }
    if (bytes.Size() >= 1 && bytes[0] == 'T') {
      std::string text;
      // The loop starts after the tag; with 'T' alone it does not run and the result is the empty
      // text.
      for (int i = 1; i < bytes.Size(); ++i) text.push_back(char(bytes[i]));
      value = GameValue(RString(text.c_str()));
      return true;
    }
    return false;
  }
};

// A failed encoding is reported as a test failure but does not stop the caller, which then gets
// the emptied array. Use it only for the numbers and texts the codec can write.
AutoArray<uint8_t> Encoded(const GameValue &value) {
  AutoArray<uint8_t> bytes;
  EXPECT_TRUE(NumberTextCodec().Encode(value, bytes));
  return bytes;
}

// The text without blanks and line breaks.
std::string Squeezed(const std::string &text) {
  // Blanks inside quoted values go too, so the names searched for in squeezed text must contain
  // none. A line such as name = "broken"; becomes name="broken"; whatever the archive's
  // indentation.
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') out.push_back(c);
  return out;
}

// The size check comes first and bounds the loop for both arrays; two empty arrays count as equal.
bool SameBytes(const AutoArray<uint8_t> &a, const AutoArray<uint8_t> &b) {
  if (a.Size() != b.Size()) return false;
  for (int i = 0; i < a.Size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// The transfer endpoint with the two brains.
class VarChatEndpoint : public transfertest::TransferEndpoint {
public:
  // The map is searched with find rather than indexed, since this method is const and an unknown
  // id must give null instead of adding an entry.
  AIBrain *GetBrain(const NetworkId &id) const override {
    const auto found = brains.find({id.creator, id.id});
    return found == brains.end() ? nullptr : found->second;
  }
  // The key is creator, then id. The pointers do not own the brains: the fixture's Refs keep them
  // alive, and the map is cleared before those are released.
  std::map<std::pair<int32_t, int32_t>, AIBrain *> brains;
};

// Every test gets a fresh evaluator, endpoint and set of objects. The transfer steps come from the
// second base, and its endpoint member is the one that SetUp fills and that references are
// resolved against.
class VariableChatMessagesTest : public ::testing::Test, public transfertest::TransferSteps<VarChatEndpoint> {
protected:
  void SetUp() override {
    // The hook is set only when it is empty, so one installed earlier in the process is kept, and
    // it is set ahead of the GameState made next.
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    state = std::make_unique<GameState>();
    // The call returns the codec that was active, which TearDown needs to put the global back.
    previousCodec = SetScriptValueCodec(&codec);
    type = new gamevaluetest::ScriptAIType();
    object = new EntityAI(nullptr, type, CreateObjectId{});
    Know(object.GetRef(), IdObject);
    group = new AIGroup();
    Know(group.GetRef(), IdGroup);
    for (int i = 0; i < 2; ++i) {
      brains[i] = new AIUnit(nullptr);
      const NetworkId id = i == 0 ? IdBrainA : IdBrainB;
      brains[i]->SetAINetworkId(id);
      // Brains go into their own map and get their id through SetAINetworkId, because the endpoint
      // finds them through GetBrain and not through the objects map that Know fills.
      endpoint.brains[{id.creator, id.id}] = brains[i].GetRef();
    }
    for (int i = 0; i < 3; ++i) {
      units[i] = new EntityAI(nullptr, type, CreateObjectId{});
      Know(units[i].GetRef(), IdUnits[i]);
    }
  }
  // The endpoint's maps hold plain pointers, so they are emptied before the Refs that keep the
  // objects alive are dropped. The global codec is restored last; it points at a member of this
  // fixture and must not outlive it.
  void TearDown() override {
    endpoint.objects.clear();
    endpoint.brains.clear();
    for (auto &unit : units) unit = nullptr;
    for (auto &brain : brains) brain = nullptr;
    group = nullptr;
    object = nullptr;
    type = nullptr;
    SetScriptValueCodec(previousCodec);
  }
  // Both directions are set up here: the id on the object is what a sent reference carries, and
  // the map entry turns that id back into the object on receipt. The map takes no ownership, so
  // the caller must hold a Ref.
  void Know(NetworkObject *known, const NetworkId &id) {
    known->SetNetworkId(id);
    endpoint.objects[{id.creator, id.id}] = known;
  }
  // The bytes the object's data object is sent as, made at time 0.
  codectest::Bytes EncodeAtZero(NetworkSimpleObject &from) {
    std::unique_ptr<NetworkMessage> data = Send(from);
    // The time is part of the encoded bytes, so it is set to zero to make the four bytes after the
    // type the same in every run.
    data->time = 0;
    return Encode(*data, from.GetNMType(NMCCreate));
  }
  // The chat head with the second brain speaking to the three units.
  template <class Message>
  void FillChatHead(Message &message, int32_t channel) {
    message.channel = channel;
    // The second brain is used, not the first, so a lookup that simply took the first entry would
    // be noticed. The units are appended, so the message should come in with an empty array.
    message.sender = brains[1].GetRef();
    for (auto &unit : units) message.units.Add(unit.GetRef());
  }
  template <class Message>
  void ExpectChatHead(const Message &got, int32_t channel) {
    // References are compared by pointer, so an equal-looking copy would not pass. The size
    // assertion guards the indexing, but on failure it leaves only this helper, and the calling
    // test goes on.
    EXPECT_EQ(got.channel, channel);
    EXPECT_EQ(got.sender.GetLink(), brains[1].GetRef());
    ASSERT_EQ(got.units.Size(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(got.units[i].GetRef(), units[i].GetRef());
  }

  // The message saved under "Message" as text, with the evaluator as the
  // archive's params (script values load their types through it).
  std::string SaveText(Ref<NetworkMessage> &message) {
    ParamArchiveSave ar(1, state.get());
    EXPECT_EQ(SerializeNetworkMessageRef(ar, "Message", message, 1), LSOK);
    QOStrStream out;
    EXPECT_TRUE(ar.SaveStream(out, false));
    // The string is built with the stream's explicit size, so it does not depend on a terminator.
    return std::string(out.Data(), out.DataSize());
  }
  Ref<NetworkMessage> LoadText(const std::string &text) {
    // The stream is given the data and size of the caller's text, which stays alive for the whole
    // load.
    QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
    ParamArchiveLoad ar(in, state.get(), false);
    EXPECT_TRUE(ar.IsLoaded());
    Ref<NetworkMessage> message;
    EXPECT_EQ(SerializeNetworkMessageRef(ar, "Message", message, 1), LSOK);
    // Loading takes two passes over the same archive. The second call gets the Ref that the first
    // one filled, so both passes must use the same name and the same variable.
    ar.SetPass(2);
    EXPECT_EQ(SerializeNetworkMessageRef(ar, "Message", message, 1), LSOK);
    return message;
  }

  std::unique_ptr<GameState> state;
  // The global codec setting points at this member from SetUp to TearDown, so it has to live as
  // long as the fixture does.
  NumberTextCodec codec;
  const ScriptValueCodec *previousCodec = nullptr;
  // One type object serves the object and all three units, and its Ref is dropped after theirs in
  // TearDown.
  Ref<gamevaluetest::ScriptAIType> type;
  Ref<EntityAI> object;
  Ref<AIGroup> group;
  Ref<AIUnit> brains[2];
  Ref<EntityAI> units[3];
};

// ---- formats ----

using transfertest::TransferFormatRow;

// Each expected row gives an item's name, data type, compression and default, in the order of the
// format. The table is keyed by message type number, so a renumbered type fails here even if its
// constant still compiles.
TEST_F(VariableChatMessagesTest, FormatsHoldTheItemsCompressionsAndDefaults) {
  const NetworkValue null = NetworkId{}, empty = RString(), bytes = AutoArray<uint8_t>(),
                     ids = AutoArray<NetworkId>();
  const std::vector<TransferFormatRow> head = {
      {"channel", NDTInteger, NCTDefault, int32_t(0)},
      {"sender", NDTRef, NCTNone, null},
      {"units", NDTRefArray, NCTNone, ids},
  };
  // The head is copied before the extra rows are appended, so the three chat formats each start
  // from the same unchanged channel, sender and units.
  auto withHead = [&](std::vector<TransferFormatRow> more) {
    std::vector<TransferFormatRow> items = head;
    items.insert(items.end(), more.begin(), more.end());
    return items;
  };
  const std::vector<std::pair<int32_t, std::vector<TransferFormatRow>>> formats = {
      {10, {{"name", NDTString, NCTNone, empty}, {"value", NDTRawData, NCTNone, bytes}}},
      {11,
       {{"id", NDTInteger, NCTSmallUnsigned, int32_t(0)},
        {"creator", NDTInteger, NCTSmallUnsigned, int32_t(0)},
        {"name", NDTString, NCTNone, empty},
        {"value", NDTRawData, NCTNone, bytes}}},
      {221,
       {{"object", NDTRef, NCTNone, null}, {"name", NDTString, NCTNone, empty}, {"value", NDTRawData, NCTNone, bytes}}},
      {225,
       {{"group", NDTRef, NCTNone, null}, {"name", NDTString, NCTNone, empty}, {"value", NDTRawData, NCTNone, bytes}}},
      {220,
       {{"from", NDTRef, NCTNone, null},
        {"to", NDTRef, NCTNone, null},
        {"topic", NDTString, NCTNone, empty},
        {"message", NDTString, NCTNone, empty},
        {"arguments", NDTObjectArray, NCTNone, int32_t(0)}}},
      {12, withHead({{"name", NDTString, NCTNone, empty}, {"text", NDTString, NCTNone, empty}})},
      {13, withHead({{"text", NDTString, NCTNone, empty}, {"sentence", NDTSentence, NCTNone, AutoArray<SentenceWord>()}})},
      {14, withHead({{"senderName", NDTString, NCTNone, empty}, {"wave", NDTString, NCTNone, empty}})},
  };
  for (const auto &[code, rows] : formats) {
    // Among these formats only 220 has an object array, and the callback requires its elements to
    // be public variables.
    transfertest::ExpectCreateFormat(code, rows, [](const NetworkFormatItem &item) {
      EXPECT_EQ(item.nestedType, NMTPublicVariable);
    });
    const std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(code);
    // The three types that may be saved are the ones whose saved bodies are tested further down;
    // all the others must answer false.
    EXPECT_EQ(message->CanBeSaved(), code == 10 || code == 221 || code == 225) << code;
  }
}

// ---- wire facts ----

TEST_F(VariableChatMessagesTest, SmallItemsAndRawValuesHaveTheirBytes) {
  // The team member's id, then its creator, each one small unsigned byte,
  // before the name; past the type (one byte) and the time (four).
  TeamMemberSetVariableMessage member;
  member.id = 5;
  member.creator = 3;
  member.name = "n";
  const codectest::Bytes memberBytes = EncodeAtZero(member);
  // After 'n' come the terminator of the name and then the count 0 of the value, which was never
  // set.
  EXPECT_EQ(memberBytes, (codectest::Bytes{11, 0, 0, 0, 0, 0x05, 0x03, 'n', 0, 0}));

  // A negative channel in signed groups.
  ChatMessage chat;
  chat.channel = -1;
  const codectest::Bytes chatBytes = EncodeAtZero(chat);
  // Index 5 is the first body byte, after one byte of type and four of time, so the size has to be
  // checked before it is read.
  ASSERT_GT(chatBytes.size(), 5u);
  EXPECT_EQ(chatBytes[5], 0x03);
  ChatMessage gotChat;
  EXPECT_EQ(Receive(gotChat, *codectest::CodecDecode(endpoint, chatBytes).message), TMOK);
  EXPECT_EQ(gotChat.channel, -1);

  // An empty value is an empty raw array (its count 0), and reads back
  // empty over a value held before.
  PublicVariableMessage variable, gotVariable;
  const codectest::Bytes variableBytes = EncodeAtZero(variable);
  // Five bytes of type and time, the terminator of the empty name and the count 0: seven bytes in
  // all.
  EXPECT_EQ(variableBytes, (codectest::Bytes{10, 0, 0, 0, 0, 0, 0}));
  gotVariable.value = Encoded(GameValue(1.0f));
  codectest::CodecReceived received = codectest::CodecDecode(endpoint, variableBytes);
  ASSERT_TRUE(received.decoded);
  // Emptiness is checked twice, in the decoded data object and again in the message object after
  // the transfer, so a failure shows which stage kept the old bytes.
  EXPECT_EQ(dynamic_cast<NetworkMessagePublicVariable &>(*received.message).value.Size(), 0);
  EXPECT_EQ(Receive(gotVariable, *received.message), TMOK);
  EXPECT_EQ(gotVariable.value.Size(), 0);
}

// ---- round trips ----

TEST_F(VariableChatMessagesTest, EveryMessageObjectSurvivesTheWire) {
  const AutoArray<uint8_t> twelve = Encoded(GameValue(12.0f)), red = Encoded(GameValue("red"));
  // The lambdas use the fixture's objects by reference and run in the loop at the end of the test.
  // A failed ASSERT inside one returns from that lambda only, so the remaining cases still run.
  const std::vector<std::pair<const char *, std::function<void()>>> cases = {
      {"PublicVariable",
       [&] {
         PublicVariableMessage sent, got;
         sent.name = "score";
         sent.value = twelve;
         RoundTrip(sent, got);
         EXPECT_STREQ(got.name.Data(), "score");
         EXPECT_TRUE(SameBytes(got.value, twelve));
       }},
      {"TeamMemberSetVariable",
       [&] {
         TeamMemberSetVariableMessage sent, got;
         // 300 does not fit in one byte, so this covers a longer small-unsigned item than the 5 in
         // the byte test. The creator differs from it, so swapped items would show.
         sent.id = 300;
         sent.creator = 4;
         sent.name = "mood";
         sent.value = red;
         RoundTrip(sent, got);
         EXPECT_EQ(got.id, 300);
         EXPECT_EQ(got.creator, 4);
         EXPECT_STREQ(got.name.Data(), "mood");
         EXPECT_TRUE(SameBytes(got.value, red));
       }},
      {"ObjectSetVariable",
       [&] {
         ObjectSetVariableMessage sent, got;
         sent.object = object.GetRef();
         sent.name = "fuel";
         sent.value = twelve;
         RoundTrip(sent, got);
         // The link travelled as an id and was looked up in the endpoint, so getting the same
         // pointer back proves both the sending and the resolving side.
         EXPECT_EQ(got.object.GetLink(), object.GetRef());
         EXPECT_STREQ(got.name.Data(), "fuel");
         EXPECT_TRUE(SameBytes(got.value, twelve));
       }},
      {"GroupSetVariable",
       [&] {
         GroupSetVariableMessage sent, got;
         sent.group = group.GetRef();
         sent.name = "team";
         sent.value = red;
         RoundTrip(sent, got);
         EXPECT_EQ(got.group.GetLink(), group.GetRef());
         EXPECT_STREQ(got.name.Data(), "team");
         EXPECT_TRUE(SameBytes(got.value, red));
       }},
      {"KBReact",
       [&] {
         KBReactMessage sent, got;
         // The two ends are different brains, so a transfer that exchanged from and to would fail.
         sent.from = brains[0].GetRef();
         sent.to = brains[1].GetRef();
         sent.topic = "t";
         sent.message = "m";
         for (const char *name : {"a", "b", "c"}) {
           auto argument = std::make_unique<PublicVariableMessage>();
           argument->name = name;
           argument->value = Encoded(GameValue(name));
           // The array takes over the argument, so the checks below read it through sent.arguments
           // and not through the moved-from local.
           sent.arguments.Add(std::move(argument));
         }
         RoundTrip(sent, got);
         EXPECT_EQ(got.from.GetLink(), brains[0].GetRef());
         EXPECT_EQ(got.to.GetLink(), brains[1].GetRef());
         EXPECT_STREQ(got.topic.Data(), "t");
         EXPECT_STREQ(got.message.Data(), "m");
         ASSERT_EQ(got.arguments.Size(), 3);
         for (int i = 0; i < 3; ++i) {
           EXPECT_STREQ(got.arguments[i]->name.Data(), sent.arguments[i]->name.Data());
           EXPECT_TRUE(SameBytes(got.arguments[i]->value, sent.arguments[i]->value));
         }
       }},
      {"Chat",
       [&] {
         ChatMessage sent, got;
         FillChatHead(sent, 2);
         sent.name = "Rifleman";
         sent.text = "moving up";
         RoundTrip(sent, got);
         ExpectChatHead(got, 2);
         EXPECT_STREQ(got.name.Data(), "Rifleman");
         EXPECT_STREQ(got.text.Data(), "moving up");
       }},
      {"RadioChat",
       [&] {
         RadioChatMessage sent, got;
         FillChatHead(sent, 3);
         sent.text = "x";
         // The pause is compared for exact equality after the trip, so it must travel as the
         // unaltered float. The second word has a pause of zero, which must not be taken for an
         // absent word.
         sent.sentence.Add(SentenceWord{"alpha", 0.2f});
         sent.sentence.Add(SentenceWord{"two", 0.0f});
         RoundTrip(sent, got);
         ExpectChatHead(got, 3);
         EXPECT_STREQ(got.text.Data(), "x");
         ASSERT_EQ(got.sentence.Size(), 2);
         EXPECT_STREQ(got.sentence[0].word.Data(), "alpha");
         EXPECT_EQ(got.sentence[0].pause, 0.2f);
         EXPECT_STREQ(got.sentence[1].word.Data(), "two");
         EXPECT_EQ(got.sentence[1].pause, 0.0f);
       }},
      {"RadioChatWave",
       [&] {
         RadioChatWaveMessage sent, got;
         FillChatHead(sent, 5);
         sent.senderName = "Lead";
         sent.wave = "beep";
         RoundTrip(sent, got);
         ExpectChatHead(got, 5);
         EXPECT_STREQ(got.senderName.Data(), "Lead");
         EXPECT_STREQ(got.wave.Data(), "beep");
       }},
  };
  for (const auto &[name, run] : cases) {
    // The trace adds the message's name to any failure inside the lambda.
    SCOPED_TRACE(name);
    run();
  }
}

// ---- arrays ----

TEST_F(VariableChatMessagesTest, ReactionArgumentsAreNestedPublicVariablesInOrder) {
  // None sends an empty nested array.
  KBReactMessage none;
  std::unique_ptr<NetworkMessage> data = Send(none);
  EXPECT_EQ(dynamic_cast<NetworkMessageKBReact &>(*data).arguments.Size(), 0);

  KBReactMessage three;
  for (int i = 0; i < 3; ++i) {
    auto argument = std::make_unique<PublicVariableMessage>();
    // The names are "a", "b" and "c" for i = 0 to 2, so the first character alone tells whether
    // the order was kept.
    argument->name = RString(std::string(1, char('a' + i)).c_str());
    argument->value = Encoded(GameValue(float(i)));
    three.arguments.Add(std::move(argument));
  }
  data = Send(three);
  const auto &arguments = dynamic_cast<NetworkMessageKBReact &>(*data).arguments;
  ASSERT_EQ(arguments.Size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(arguments[i].type, NMTPublicVariable);
    // The cast checks the class of the nested object itself; the type number beside it is a
    // separate field, and the two can disagree, as the last part of this test shows.
    const auto *nested = dynamic_cast<const NetworkMessagePublicVariable *>(arguments[i].message.get());
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->name.Data()[0], 'a' + i);
  }

  // Two received into an object holding five leave two, the first ones
  // kept and filled.
  auto &two = dynamic_cast<NetworkMessageKBReact &>(*data);
  // This shortens the same data object that was checked above, leaving the arguments "a" and "b".
  two.arguments.Resize(2);
  KBReactMessage five;
  for (int i = 0; i < 5; ++i) five.arguments.Add(std::make_unique<PublicVariableMessage>());
  // The address is remembered so that the check after receiving can tell an element filled in
  // place from one that was replaced.
  const PublicVariableMessage *first = five.arguments[0].get();
  EXPECT_EQ(Receive(five, *Wire(two, NMTKBReact)), TMOK);
  ASSERT_EQ(five.arguments.Size(), 2);
  EXPECT_EQ(five.arguments[0].get(), first);
  EXPECT_STREQ(five.arguments[1]->name.Data(), "b");

  // A nested argument of another class ends the transfer with its status.
  NetworkMessageKBReact wrong;
  // The entry is labelled as a public variable but holds a chat object. It goes straight to
  // Receive without being encoded, so the mismatch reaches the nested transfer.
  wrong.arguments.Add(NetworkNestedMessage{NMTPublicVariable, std::make_shared<NetworkMessageChat>()});
  KBReactMessage refused;
  streamtest::LineCapture lines;
  EXPECT_EQ(Receive(refused, wrong), TMBadMessage);
}

TEST_F(VariableChatMessagesTest, UnitArraysKeepTheirCountAndNullPlaces) {
  // No units: an empty array both ways.
  ChatMessage none, gotNone;
  // The receiver starts with one unit, so a size of 0 afterwards shows that the array was cleared
  // and not just left alone.
  gotNone.units.Add(units[0].GetRef());
  std::unique_ptr<NetworkMessage> data = Send(none);
  EXPECT_EQ(dynamic_cast<NetworkMessageChat &>(*data).units.Size(), 0);
  EXPECT_EQ(Receive(gotNone, *Wire(*data, NMTChat)), TMOK);
  EXPECT_EQ(gotNone.units.Size(), 0);

  // A null place sends {0, 0} and comes back null; an id that names
  // nothing comes back null too, and the count is kept.
  RadioChatWaveMessage wave, gotWave;
  wave.units.Add(units[0].GetRef());
  wave.units.Add(nullptr);
  wave.units.Add(units[2].GetRef());
  data = Send(wave);
  auto &ids = dynamic_cast<NetworkMessageRadioChatWave &>(*data).units;
  ASSERT_EQ(ids.Size(), 3);
  EXPECT_EQ(ids[1], NetworkId{});
  // The id is changed in the data object after Send and before Wire, as if the sender knew an
  // object that this endpoint does not. The unit added in that place is therefore not found.
  ids[2] = NetworkId{9, 9};
  EXPECT_EQ(Receive(gotWave, *Wire(*data, NMTRadioChatWave)), TMOK);
  ASSERT_EQ(gotWave.units.Size(), 3);
  EXPECT_EQ(gotWave.units[0].GetRef(), units[0].GetRef());
  EXPECT_EQ(gotWave.units[1].GetRef(), nullptr);
  EXPECT_EQ(gotWave.units[2].GetRef(), nullptr);

  // An empty sentence is valid; the text travels on its own.
  RadioChatMessage radio, gotRadio;
  radio.text = "x";
  // The old word must be gone after the trip, so receiving an empty sentence has to replace the
  // array and not append to it.
  gotRadio.sentence.Add(SentenceWord{"old", 1.0f});
  RoundTrip(radio, gotRadio);
  EXPECT_STREQ(gotRadio.text.Data(), "x");
  EXPECT_EQ(gotRadio.sentence.Size(), 0);
}

// ---- saved bodies ----

TEST_F(VariableChatMessagesTest, SavedVariablesWriteTheirValueAsAScriptValueAndReloadEqual) {
  const AutoArray<uint8_t> twelve = Encoded(GameValue(12.0f));
  // The keys are listed in the order in which the saved text must show them. Fill and check take
  // the base class, so one loop can serve all three message types.
  struct Case {
    int32_t code;
    const char *keys;
    std::function<void(NetworkMessage &)> fill;
    std::function<void(const NetworkMessage &)> check;
  };
  const Case cases[] = {
      {NMTPublicVariable, "type name value",
       [&](NetworkMessage &m) {
         auto &v = dynamic_cast<NetworkMessagePublicVariable &>(m);
         v.name = "score";
         v.value = twelve;
       },
       [&](const NetworkMessage &m) {
         const auto &v = dynamic_cast<const NetworkMessagePublicVariable &>(m);
         EXPECT_STREQ(v.name.Data(), "score");
         EXPECT_TRUE(SameBytes(v.value, twelve));
       }},
      {NMTObjectSetVariable, "type object creator id name value",
       [&](NetworkMessage &m) {
         auto &v = dynamic_cast<NetworkMessageObjectSetVariable &>(m);
         // The data object holds the reference as a plain id, so saving and loading it needs no
         // lookup, and the saved text shows its creator and id after the reference's own key.
         v.object = IdObject;
         v.name = "fuel";
         v.value = twelve;
       },
       [&](const NetworkMessage &m) {
         const auto &v = dynamic_cast<const NetworkMessageObjectSetVariable &>(m);
         EXPECT_EQ(v.object, IdObject);
         EXPECT_STREQ(v.name.Data(), "fuel");
         EXPECT_TRUE(SameBytes(v.value, twelve));
       }},
      {NMTGroupSetVariable, "type group creator id name value",
       [&](NetworkMessage &m) {
         auto &v = dynamic_cast<NetworkMessageGroupSetVariable &>(m);
         v.group = IdGroup;
         v.name = "team";
         v.value = Encoded(GameValue("red"));
       },
       [&](const NetworkMessage &m) {
         const auto &v = dynamic_cast<const NetworkMessageGroupSetVariable &>(m);
         EXPECT_EQ(v.group, IdGroup);
         EXPECT_STREQ(v.name.Data(), "team");
         EXPECT_TRUE(SameBytes(v.value, Encoded(GameValue("red"))));
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    // The factory hands over a unique pointer; release passes the object on to the Ref, which owns
    // it from here.
    Ref<NetworkMessage> message = CreateNetworkMessage(c.code).release();
    c.fill(*message);
    const std::string saved = SaveText(message), text = Squeezed(saved);
    // The keys in the order of the body, each found after the one before.
    size_t at = 0;
    std::string keys = c.keys;
    for (size_t start = 0; start < keys.size();) {
      // The last key has no blank after it, so find gives npos and min turns that into the length.
      // For "type name value" the pieces are 0 to 4, 5 to 9 and 10 to 15; start then becomes 16
      // and the loop ends.
      const size_t end = std::min(keys.find(' ', start), keys.size());
      const std::string key = keys.substr(start, end - start);
      // Each search starts behind the previous match, so a key that stands only earlier in the
      // text is not found and the order is proved.
      const size_t found = text.find(key, at);
      ASSERT_NE(found, std::string::npos) << key << "\n" << text;
      at = found + key.size();
      start = end + 1;
    }
    EXPECT_NE(text.find("MsgBody"), std::string::npos);
    // The semicolon closes the number, so a longer number that merely begins with this code does
    // not match.
    EXPECT_NE(text.find(std::string("type=") + std::to_string(c.code) + ";"), std::string::npos) << text;
    Ref<NetworkMessage> loaded = LoadText(saved);
    ASSERT_NE(loaded.GetRef(), nullptr);
    EXPECT_EQ(loaded->GetNMType(), c.code);
    c.check(*loaded);
  }
}

// Bytes a peer sent that do not read as a value: the body is written
// without "value", with one line naming the variable; the reload has no
// value (nil). No bytes (nil) write no value and no line.
TEST_F(VariableChatMessagesTest, AValueThatDoesNotReadIsLeftOutOfTheSaveWithOneLine) {
  // Here readable stands for the case with no bytes at all; the other case gets two bytes that the
  // fixture's codec refuses because of the '?'.
  for (const bool readable : {false, true}) {
    SCOPED_TRACE(readable);
    Ref<NetworkMessage> message = CreateNetworkMessage(NMTGroupSetVariable).release();
    auto &variable = dynamic_cast<NetworkMessageGroupSetVariable &>(*message);
    variable.group = IdGroup;
    variable.name = "broken";
    if (!readable) {
      variable.value.Add('?');
      variable.value.Add(1);
    }
    // The capture has to exist before the save, since the line is written while the body is
    // serialized.
    streamtest::LineCapture lines;
    const std::string saved = SaveText(message), text = Squeezed(saved);
    // The whole text is searched, so the variable's name must not contain the word "value" itself.
    EXPECT_EQ(text.find("value"), std::string::npos) << text;
    EXPECT_NE(text.find("name=\"broken\""), std::string::npos) << text;
    EXPECT_NE(text.find("group"), std::string::npos) << text;
    if (readable) {
      EXPECT_TRUE(lines.lines.empty());
    } else {
      EXPECT_EQ(lines.lines,
                std::vector<std::string>{"error: Variable broken: its value cannot be read and is not saved"});
    }
    Ref<NetworkMessage> loaded = LoadText(saved);
    ASSERT_NE(loaded.GetRef(), nullptr);
    const auto &back = dynamic_cast<const NetworkMessageGroupSetVariable &>(*loaded);
    EXPECT_STREQ(back.name.Data(), "broken");
    EXPECT_EQ(back.group, IdGroup);
    EXPECT_EQ(back.value.Size(), 0);
  }
}

// The default codec reads the typed form the variable senders write, so a
// server saves the value of a client's variable message and loads it back
// with the same bytes: no "not saved" line.
TEST_F(VariableChatMessagesTest, SavedVariablesKeepValuesInTheFormTheSendersWrite) {
  // Null selects the default codec in place of the one from SetUp; it has to happen before the
  // first save, as saving and loading both use the global setting.
  SetScriptValueCodec(nullptr);
  GameArrayType items;
  items.Add(GameValue(3.0f));
  items.Add(GameValue("b"));
  struct Value {
    const char *label;
    GameValue value;
  };
  const Value values[] = {{"number", GameValue(12.5f)}, {"string", GameValue("red")}, {"array", GameValue(items)}};
  for (const int32_t code : {NMTPublicVariable, NMTObjectSetVariable, NMTGroupSetVariable}) {
    for (const Value &v : values) {
      SCOPED_TRACE(std::to_string(code) + " " + v.label);
      const AutoArray<uint8_t> bytes = networktest::TypedValueBytes(v.value);
      Ref<NetworkMessage> message = CreateNetworkMessage(code).release();
      // Exactly one of the three casts succeeds for a given code. The commas keep all assignments
      // inside the one if statement.
      if (auto *p = dynamic_cast<NetworkMessagePublicVariable *>(message.GetRef())) p->name = "v", p->value = bytes;
      if (auto *o = dynamic_cast<NetworkMessageObjectSetVariable *>(message.GetRef()))
        o->object = IdObject, o->name = "v", o->value = bytes;
      if (auto *g = dynamic_cast<NetworkMessageGroupSetVariable *>(message.GetRef()))
        g->group = IdGroup, g->name = "v", g->value = bytes;
      streamtest::LineCapture lines;
      const std::string saved = SaveText(message);
      EXPECT_NE(Squeezed(saved).find("value"), std::string::npos) << saved;
      // The streamed front() is evaluated only when the expectation fails, and then the list has
      // at least one line.
      EXPECT_TRUE(lines.lines.empty()) << lines.lines.front();
      Ref<NetworkMessage> loaded = LoadText(saved);
      ASSERT_NE(loaded.GetRef(), nullptr);
      // This points into the loaded message, which lives until the end of the pass; it stays null
      // if the loaded object is of none of the three classes.
      const AutoArray<uint8_t> *back = nullptr;
      if (auto *p = dynamic_cast<NetworkMessagePublicVariable *>(loaded.GetRef())) back = &p->value;
      if (auto *o = dynamic_cast<NetworkMessageObjectSetVariable *>(loaded.GetRef())) back = &o->value;
      if (auto *g = dynamic_cast<NetworkMessageGroupSetVariable *>(loaded.GetRef())) back = &g->value;
      ASSERT_NE(back, nullptr);
      // The bytes are compared, not just the values, so decoding and encoding again during the
      // save must give back the same form.
      EXPECT_TRUE(SameBytes(*back, bytes));
    }
  }
  // The fixture's codec goes back in, the state in which the other tests end; TearDown then
  // restores the earlier one.
  SetScriptValueCodec(&codec);
}

// Objects in the default codec's bytes are found through the manager's
// client; a manager without one reads them as null.
class KnowingClient : public NetworkClient {
public:
  // Only IdObject is known, so a decoder that asked for a wrong id would get null and fail the
  // comparison.
  NetworkObject *GetObject(const NetworkId &id) const override { return id == IdObject ? known : nullptr; }
  NetworkObject *known = nullptr;
};
class KnowingManager : public NetworkManager {
public:
  // The client may be null, and the test uses that to stand for a manager without one.
  NetworkClient *GetClient() const override { return client; }
  NetworkClient *client = nullptr;
};

TEST_F(VariableChatMessagesTest, TheDefaultCodecFindsObjectsThroughTheManagersClient) {
  SetScriptValueCodec(nullptr);
  // The reference is taken after the switch, so it is the default codec and not the fixture's.
  const ScriptValueCodec &typed = GetScriptValueCodec();
  AutoArray<uint8_t> bytes;
  ASSERT_TRUE(typed.Encode(ObjectScriptValue(object.GetRef()), bytes));
  KnowingClient client;
  client.known = object.GetRef();
  KnowingManager manager;
  // The manager is a local object installed as the global instance, so the previous one is kept
  // and put back before this one goes out of scope.
  NetworkManager *previous = NetworkManager::SetInstance(&manager);
  for (const bool withClient : {true, false}) {
    SCOPED_TRACE(withClient);
    manager.client = withClient ? &client : nullptr;
    GameValue value;
    // The same bytes are decoded in both passes, and success is required without a client as well:
    // an object that cannot be found gives a null object value, not a refusal.
    ASSERT_TRUE(typed.Decode(bytes, value));
    EXPECT_EQ(GetValueObject(value), withClient ? static_cast<Object *>(object.GetRef()) : nullptr);
  }
  NetworkManager::SetInstance(previous);
  // Bytes of no known type are refused.
  AutoArray<uint8_t> broken;
  broken.Add('?');
  GameValue value(1.0f);
  EXPECT_FALSE(typed.Decode(broken, value));
  SetScriptValueCodec(&codec);
}

// ---- the data class check ----

TEST_F(VariableChatMessagesTest, ADataObjectOfAnotherClassIsRefusedAfterTheCheckLine) {
  // Both objects get distinct contents, channel 4 with "kept" and 9 with "other", so a copy in
  // either direction before the refusal would be visible afterwards.
  ChatMessage chat;
  chat.channel = 4;
  chat.text = "kept";
  NetworkMessageRadioChat other;
  other.channel = 9;
  other.text = "other";
  for (const bool sending : {true, false}) {
    streamtest::LineCapture lines;
    // The context's type number fits the radio chat object, so the refusal comes from the class
    // that the chat message expects. Sending would write into other, receiving would write into
    // chat.
    NetworkMessageContext context = Context(&other, NMTRadioChat, sending);
    EXPECT_EQ(chat.TransferMsg(context), TMBadMessage);
    EXPECT_EQ(lines.lines, std::vector<std::string>{"error: lib/network/network(1683) : Assertion failed "
                                                    "'dynamic_cast<NetworkMessageChat *>(ctx.GetNetworkMessage())'"});
  }
  EXPECT_EQ(chat.channel, 4);
  EXPECT_STREQ(chat.text.Data(), "kept");
  EXPECT_EQ(other.channel, 9);
  EXPECT_STREQ(other.text.Data(), "other");
  // Each of the other seven refuses the chat's data object too.
  NetworkMessageChat chatData;
  PublicVariableMessage publicVariable;
  TeamMemberSetVariableMessage member;
  ObjectSetVariableMessage objectVariable;
  GroupSetVariableMessage groupVariable;
  KBReactMessage react;
  RadioChatMessage radio;
  RadioChatWaveMessage wave;
  // The list's element type is spelled out because the seven pointers have different types and
  // share only this base.
  for (NetworkSimpleObject *into : std::initializer_list<NetworkSimpleObject *>{
           &publicVariable, &member, &objectVariable, &groupVariable, &react, &radio, &wave}) {
    // A new capture for each object makes the count of one line apply to that refusal alone.
    streamtest::LineCapture lines;
    NetworkMessageContext context = Context(&chatData, NMTChat, false);
    EXPECT_EQ(into->TransferMsg(context), TMBadMessage);
    EXPECT_EQ(lines.lines.size(), 1u);
  }
}

} // namespace variablechatmessagestest
