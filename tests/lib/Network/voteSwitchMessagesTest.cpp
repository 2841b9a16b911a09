// The mission vote, team switch, arbitration and damage request messages
// (177, 181, 182, 214, 217 to 219): their formats, round trips through
// transfer, encoding, decoding and the transfer back against an endpoint
// that knows a person (2:1), an entity (2:2), a group (2:3) and a brain
// (2:4), the bytes of the raw items, the vote progress cut to pairs, and
// the refusal of a data object of another class.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/AI/aiUnit.hpp"
#include "lib/Network/voteSwitchMessages.hpp"
#include "tests/El/QStream/streamTestSupport.hpp"
#include "tests/lib/Network/networkTransferFixture.hpp"

namespace voteswitchmessagestest {

// All four share creator 2, so what tells them apart on receipt is the id and the kind of object
// the field asks for. The tests below rely on that by putting an id of one kind into a field of
// another.
const NetworkId IdPerson{2, 1}, IdEntity{2, 2}, IdGroup{2, 3}, IdBrain{2, 4};

// The AI type of the test persons: no configuration, no model.
class VoteSwitchPersonType : public EntityAIType {
public:
  VoteSwitchPersonType() : EntityAIType(ParamEntryPtr()) {
    _shapeRef = 1;
    _scope = 1;
  }
  bool IsAbstract() const override { return false; }
};

// The transfer endpoint with the brain of IdBrain.
class VoteSwitchEndpoint : public transfertest::TransferEndpoint {
public:
  // The brain has a lookup of its own and is not entered in the objects map, so IdBrain resolves
  // here and nowhere else. Another id, the known IdGroup included, gives null.
  AIBrain *GetBrain(const NetworkId &id) const override { return id == IdBrain ? brain : nullptr; }
  AIBrain *brain = nullptr;
};

class VoteSwitchMessagesTest : public ::testing::Test {
protected:
  // The type comes first because the person and the entity are built from it. The unit gets its id
  // through SetAINetworkId and is handed to the endpoint as its brain, while the other three go
  // through Know.
  void SetUp() override {
    type = new VoteSwitchPersonType();
    person = new Person(nullptr, type, CreateObjectId{});
    Know(person.GetRef(), IdPerson);
    entity = new EntityAI(nullptr, type, CreateObjectId{});
    Know(entity.GetRef(), IdEntity);
    group = new AIGroup();
    Know(group.GetRef(), IdGroup);
    unit = new AIUnit(nullptr);
    unit->SetAINetworkId(IdBrain);
    endpoint.brain = unit.GetRef();
  }
  // The endpoint lets go of the objects before the references do: its brain is a raw pointer and
  // would dangle once unit is cleared. The type goes last, after the person and the entity that
  // were built from it.
  void TearDown() override {
    endpoint.objects.clear();
    endpoint.brain = nullptr;
    unit = nullptr;
    group = nullptr;
    entity = nullptr;
    person = nullptr;
    type = nullptr;
  }
  // The id on the object and the key in the map must be the same pair, since sending turns an
  // object into its id and receiving turns the id back into the object. An id used twice would
  // replace the earlier object.
  void Know(NetworkObject *object, const NetworkId &id) {
    object->SetNetworkId(id);
    endpoint.objects[{id.creator, id.id}] = object;
  }
  // The sending flag sets the direction of TransferMsg: true fills the data object from the
  // message object, false fills the message object from the data.
  NetworkMessageContext Context(NetworkMessage *message, int32_t type, bool sending) {
    return transfertest::TransferContext(endpoint, message, type, sending);
  }
  std::unique_ptr<NetworkMessage> Send(NetworkSimpleObject &from) { return transfertest::TransferSend(endpoint, from); }
  codectest::Bytes Encode(NetworkMessage &message, int32_t code) {
    return transfertest::TransferEncode(endpoint, message, code);
  }
  // Encodes the data object and decodes the bytes into a new one, so what Receive is given
  // afterwards has passed through the wire form and shares nothing with the sender's data.
  std::unique_ptr<NetworkMessage> Wire(NetworkMessage &message, int32_t code) {
    return transfertest::TransferWire(endpoint, message, code);
  }
  int32_t Receive(NetworkSimpleObject &into, NetworkMessage &message) {
    return transfertest::TransferReceive(endpoint, into, message);
  }
  void RoundTrip(NetworkSimpleObject &from, NetworkSimpleObject &into) {
    transfertest::TransferRoundTrip(endpoint, from, into);
  }
  // Every value set here differs from its default in the format (0, null, false), so an item lost
  // on the way shows up in ExpectTeamSwitch instead of passing as a default. It is a template
  // because it needs just the five field names.
  template <class Message>
  void FillTeamSwitch(Message &message, int32_t player) {
    message.player = player;
    message.from = person.GetRef();
    message.to = person.GetRef();
    message.killer = entity.GetRef();
    message.respawn = true;
  }
  // The links are compared by pointer: a reference must come back as the very object the endpoint
  // knows under the id.
  template <class Message>
  void ExpectTeamSwitch(const Message &got, int32_t player) {
    EXPECT_EQ(got.player, player);
    EXPECT_EQ(got.from.GetLink(), person.GetRef());
    EXPECT_EQ(got.to.GetLink(), person.GetRef());
    EXPECT_EQ(got.killer.GetLink(), entity.GetRef());
    EXPECT_TRUE(got.respawn);
  }

  // Declared first and so destroyed last, after the references below. TearDown has emptied it by
  // then.
  VoteSwitchEndpoint endpoint;
  Ref<VoteSwitchPersonType> type;
  Ref<Person> person;
  Ref<EntityAI> entity;
  Ref<AIGroup> group;
  Ref<AIUnit> unit;
};

// ---- formats ----

using transfertest::TransferFormatRow;

// Each row gives an item's name, data type, compression and default, in the order in which the
// items are encoded.
TEST_F(VoteSwitchMessagesTest, FormatsHoldTheItemsCompressionsAndDefaults) {
  // Wrapped as NetworkValue so that the defaults carry their type as well. For the same reason the
  // numbers below are written as int32_t(0), int64_t(0) and 0.0f.
  const NetworkValue null = NetworkId{}, empty = RString();
  const std::vector<TransferFormatRow> teamSwitch = {
      {"player", NDTInteger, NCTNone, int32_t(0)}, {"from", NDTRef, NCTNone, null},
      {"to", NDTRef, NCTNone, null},               {"killer", NDTRef, NCTNone, null},
      {"respawn", NDTBool, NCTNone, false},
  };
  // Copies the shared rows before appending, so teamSwitch itself stays at five rows for 217 and
  // the additions of 218 do not leak into 219.
  auto withTeamSwitch = [&](std::vector<TransferFormatRow> more) {
    std::vector<TransferFormatRow> items = teamSwitch;
    items.insert(items.end(), more.begin(), more.end());
    return items;
  };
  // Two items depart from NCTNone: missionVotes with NCTSmallUnsigned and ammo with NCTDefault.
  // The result of 218 is the one item whose default is not a zero or empty value.
  const std::vector<std::pair<int32_t, std::vector<TransferFormatRow>>> formats = {
      {181, {{"name", NDTString, NCTNone, empty}, {"diff", NDTString, NCTNone, empty}}},
      {182,
       {{"missions", NDTLocalizedStringArray, NCTNone, AutoArray<LocalizedString>()},
        {"missionVotes", NDTIntArray, NCTSmallUnsigned, AutoArray<int>()},
        {"diff", NDTString, NCTNone, empty}}},
      {217, teamSwitch},
      {218, withTeamSwitch({{"result", NDTBool, NCTNone, true}})},
      {219, withTeamSwitch({{"fromGroup", NDTRef, NCTNone, null}, {"fromLeader", NDTRef, NCTNone, null}})},
      {214, {{"sessionNonce", NDTInt64, NCTNone, int64_t(0)}}},
      {177,
       {{"who", NDTRef, NCTNone, null},
        {"owner", NDTRef, NCTNone, null},
        {"ammo", NDTString, NCTDefault, empty},
        {"damage", NDTFloat, NCTNone, 0.0f},
        {"hits", NDTFloatArray, NCTNone, AutoArray<float>()}}},
  };
  for (const auto &[code, rows] : formats) {
    transfertest::ExpectCreateFormat(code, rows);
    const std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(code);
    EXPECT_FALSE(message->CanBeSaved()) << code;
  }
  // A result built from the format alone grants the switch.
  const auto result = CreateNetworkMessage(NMTTeamSwitchResult);
  // The cast to a reference throws when the class is wrong, so this line also proves which class
  // is created for the code.
  EXPECT_TRUE(dynamic_cast<const NetworkMessageTeamSwitchResult &>(*result).result);
  EXPECT_TRUE(TeamSwitchResultMessage().result);
  // The three team switch types begin with the same five encoded items.
  NetworkMessageAskForTeamSwitch ask;
  NetworkMessageTeamSwitchResult answer;
  NetworkMessageFinishTeamSwitch finish;
  // The writes go through the common base, so the three objects hold the same five values and
  // their encodings can be compared byte by byte.
  for (NetworkMessageTeamSwitchItems *data :
       std::initializer_list<NetworkMessageTeamSwitchItems *>{&ask, &answer, &finish}) {
    data->player = 7;
    data->from = IdPerson;
    // No object was made known under this id. The data objects hold bare ids, and the id is still
    // expected to take its two bytes.
    data->to = NetworkId{2, 9};
    data->killer = IdEntity;
    data->respawn = true;
  }
  // The size checked next is 17: 6 bytes of header, 4 for the raw player, 2 for each of the three
  // ids (one byte for the creator, one for the number) and 1 for respawn.
  const codectest::Bytes a = Encode(ask, NMTAskForTeamSwitch), b = Encode(answer, NMTTeamSwitchResult),
                         c = Encode(finish, NMTFinishTeamSwitch);
  // Past the type (two bytes) and the time (four).
  ASSERT_EQ(a.size(), 6 + 4 + 2 + 2 + 2 + 1u);
  // The comparison starts at byte 6 because the header holds the message type, which differs among
  // the three. It ends at the length of the shortest message, before the items that the longer two
  // add.
  EXPECT_EQ(codectest::Bytes(b.begin() + 6, b.begin() + long(a.size())), codectest::Bytes(a.begin() + 6, a.end()));
  EXPECT_EQ(codectest::Bytes(c.begin() + 6, c.begin() + long(a.size())), codectest::Bytes(a.begin() + 6, a.end()));
  // The extra byte is the bool result, which makes 18.
  EXPECT_EQ(b.size(), a.size() + 1);
  // The extra four bytes are fromGroup and fromLeader, left null here: a null id still takes two
  // bytes, which makes 21.
  EXPECT_EQ(c.size(), a.size() + 4);
}

// ---- round trips ----

TEST_F(VoteSwitchMessagesTest, EveryMessageObjectSurvivesTheWire) {
  // Each case is a lambda of its own, so a failed ASSERT leaves that case and the ones after it
  // still run. The name goes into the trace, since the line number of a shared helper would not
  // tell which message failed.
  const std::vector<std::pair<const char *, std::function<void()>>> cases = {
      {"VoteMission",
       [&] {
         VoteMissionMessage sent, got;
         sent.name = "Coop.Island";
         sent.diff = "Veteran";
         RoundTrip(sent, got);
         EXPECT_STREQ(got.name.Data(), "Coop.Island");
         EXPECT_STREQ(got.diff.Data(), "Veteran");
       }},
      {"VotingMissionProgress",
       [&] {
         // There are as many counts as missions, so the receiver has nothing to cut and both
         // arrays must arrive whole.
         VotingMissionProgressMessage sent, got;
         sent.missions.Add(LocalizedString("STR_M1", LocalizedString::StringtableText));
         sent.missions.Add(LocalizedString("Plain mission", LocalizedString::PlainText));
         sent.missionVotes.Add(3);
         // Read back through a signed byte, 200 would come out as -56.
         sent.missionVotes.Add(200);
         sent.diff = "Cadet";
         RoundTrip(sent, got);
         ASSERT_EQ(got.missions.Size(), 2);
         EXPECT_STREQ(got.missions[0].text.Data(), "STR_M1");
         EXPECT_EQ(got.missions[0].kind, LocalizedString::StringtableText);
         EXPECT_STREQ(got.missions[1].text.Data(), "Plain mission");
         EXPECT_EQ(got.missions[1].kind, LocalizedString::PlainText);
         ASSERT_EQ(got.missionVotes.Size(), 2);
         EXPECT_EQ(got.missionVotes[0], 3);
         EXPECT_EQ(got.missionVotes[1], 200);
         EXPECT_STREQ(got.diff.Data(), "Cadet");
       }},
      {"AskForTeamSwitch",
       [&] {
         AskForTeamSwitchMessage sent, got;
         FillTeamSwitch(sent, 12);
         RoundTrip(sent, got);
         ExpectTeamSwitch(got, 12);
       }},
      {"TeamSwitchResult",
       [&] {
         TeamSwitchResultMessage sent, got;
         FillTeamSwitch(sent, 13);
         // False is the opposite of the format's default, so a result that was dropped on the way
         // would read as true and fail below.
         sent.result = false;
         RoundTrip(sent, got);
         ExpectTeamSwitch(got, 13);
         EXPECT_FALSE(got.result);
       }},
      {"FinishTeamSwitch",
       [&] {
         FinishTeamSwitchMessage sent, got;
         FillTeamSwitch(sent, 14);
         // The two references are resolved by different routes, the group through the objects map
         // and the leader through GetBrain.
         sent.fromGroup = group.GetRef();
         sent.fromLeader = unit.GetRef();
         RoundTrip(sent, got);
         ExpectTeamSwitch(got, 14);
         EXPECT_EQ(got.fromGroup.GetLink(), group.GetRef());
         EXPECT_EQ(got.fromLeader.GetLink(), unit.GetRef());
       }},
      {"AskForArbitration",
       [&] {
         AskForArbitrationMessage sent, got;
         // The top bit is set and all eight bytes differ, so a number cut to 32 bits, or one with
         // its bytes in another order, cannot compare equal.
         sent.sessionNonce = int64_t(0xFEDCBA9876543210ull);
         RoundTrip(sent, got);
         EXPECT_EQ(got.sessionNonce, int64_t(0xFEDCBA9876543210ull));
       }},
      {"AskForApplyDoDamage",
       [&] {
         AskForApplyDoDamageMessage sent, got;
         sent.who = SoftLink<Object>(entity.GetRef());
         sent.owner = entity.GetRef();
         sent.ammo = "PlainShell";
         // This and the two hits are exact binary fractions, so the received floats can be
         // compared with EXPECT_EQ and no tolerance.
         sent.damage = 0.75f;
         sent.hits.Add(0.25f);
         sent.hits.Add(-1.5f);
         RoundTrip(sent, got);
         EXPECT_EQ(got.who.GetLink(), entity.GetRef());
         EXPECT_EQ(got.owner.GetLink(), entity.GetRef());
         EXPECT_STREQ(got.ammo.Data(), "PlainShell");
         EXPECT_EQ(got.damage, 0.75f);
         ASSERT_EQ(got.hits.Size(), 2);
         EXPECT_EQ(got.hits[0], 0.25f);
         EXPECT_EQ(got.hits[1], -1.5f);
       }},
  };
  for (const auto &[name, run] : cases) {
    SCOPED_TRACE(name);
    run();
  }
}

TEST_F(VoteSwitchMessagesTest, NullAndMismatchedReferencesReadAsNull) {
  // No killer travels as {0, 0}.
  AskForTeamSwitchMessage sent;
  FillTeamSwitch(sent, 3);
  sent.killer = nullptr;
  // Stops at the data object, before encoding, so that the ids in it can be looked at and changed
  // below.
  std::unique_ptr<NetworkMessage> data = Send(sent);
  EXPECT_EQ(dynamic_cast<NetworkMessageAskForTeamSwitch &>(*data).killer, NetworkId{});
  // The group's id as a person, the person's as the killer entity's class
  // (a person is one), the brain's as a group and the group's as a brain.
  auto &ids = dynamic_cast<NetworkMessageAskForTeamSwitch &>(*data);
  // The id is known to the endpoint, so the lookup does find an object. It is the wrong class for
  // this field that must turn it into null.
  ids.from = IdGroup;
  AskForTeamSwitchMessage got;
  // Set beforehand so that the null has to be written: a transfer that skipped null ids would
  // leave the entity in place.
  got.killer = entity.GetRef();
  // A reference that cannot be resolved is not an error. The transfer still reports TMOK, and the
  // next lines show that the valid id beside it resolves as usual.
  EXPECT_EQ(Receive(got, *Wire(*data, NMTAskForTeamSwitch)), TMOK);
  EXPECT_EQ(got.from.GetLink(), nullptr);
  EXPECT_EQ(got.to.GetLink(), person.GetRef());
  EXPECT_EQ(got.killer.GetLink(), nullptr);

  NetworkMessageFinishTeamSwitch finish;
  // IdBrain is in no map entry and IdGroup is not the id GetBrain answers to, so both lookups must
  // come back empty. The fields of gotFinish are filled first for the same reason as the killer
  // above.
  finish.fromGroup = IdBrain;
  finish.fromLeader = IdGroup;
  FinishTeamSwitchMessage gotFinish;
  gotFinish.fromGroup = group.GetRef();
  gotFinish.fromLeader = unit.GetRef();
  EXPECT_EQ(Receive(gotFinish, finish), TMOK);
  EXPECT_EQ(gotFinish.fromGroup.GetLink(), nullptr);
  EXPECT_EQ(gotFinish.fromLeader.GetLink(), nullptr);
}

// ---- wire facts ----

TEST_F(VoteSwitchMessagesTest, TheArbitrationNumberIsEightRawLittleEndianBytes) {
  AskForArbitrationMessage sent;
  // Eight different bytes, so the position of each one in the encoding is fixed by the expected
  // list.
  sent.sessionNonce = int64_t(0x0123456789ABCDEFull);
  std::unique_ptr<NetworkMessage> data = Send(sent);
  // The time is part of the encoded header, so it is set to zero to make the bytes predictable.
  data->time = 0;
  // The type 214 is 1 * 128 + 86. The low seven bits go first with the high bit set to announce
  // more, 86 + 128 = 0xD6, and the 1 follows.
  const codectest::Bytes bytes = Encode(*data, NMTAskForArbitration);
  // 214 in unsigned groups, the time, then the number.
  const codectest::Bytes want = {0xD6, 0x01, 0, 0, 0, 0, 0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01};
  EXPECT_EQ(bytes, want);
}

TEST_F(VoteSwitchMessagesTest, TheDamageRequestWritesItsAmmoThroughTheStringTable) {
  AskForApplyDoDamageMessage sent, got;
  sent.ammo = "x";
  sent.damage = 0.5f;
  // An empty array on the wire must clear what the receiver holds, so got starts with one hit and
  // must end with none.
  got.hits.Add(1.0f);
  std::unique_ptr<NetworkMessage> data = Send(sent);
  data->time = 0;
  // The text of the ammo ends with a zero byte, and 0.5f is 0x3F000000, so its bytes are 0, 0, 0,
  // 0x3F. The last zero is the count of hits. The type 177 is 128 + 49, which gives 0xB1, 0x01.
  const codectest::Bytes bytes = Encode(*data, NMTAskForApplyDoDamage);
  // 177, the time, two null ids, "x" as no table entry (0) and its text,
  // the damage raw and an empty hits array.
  const codectest::Bytes want = {0xB1, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'x', 0, 0, 0, 0, 0x3F, 0};
  EXPECT_EQ(bytes, want);
  // Decodes the very bytes compared above, so the expected list is shown to be readable as well as
  // written.
  codectest::CodecReceived received = codectest::CodecDecode(endpoint, bytes);
  ASSERT_TRUE(received.decoded);
  EXPECT_EQ(Receive(got, *received.message), TMOK);
  EXPECT_STREQ(got.ammo.Data(), "x");
  EXPECT_EQ(got.hits.Size(), 0);
}

// A peer's progress with fewer counts than missions (or more) is cut to
// pairs on receipt, with one line; equal lengths are untouched.
TEST_F(VoteSwitchMessagesTest, AReceivedProgressIsCutToPairs) {
  // The kept count is the smaller of the two lengths, so it is 0 when there are votes but no
  // missions.
  struct Case {
    int missions, votes, kept;
  };
  const Case cases[] = {{2, 1, 1}, {1, 3, 1}, {0, 2, 0}, {2, 2, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.missions << " " << c.votes);
    NetworkMessageVotingMissionProgress data;
    // Names and counts are numbered from the front, m0 with 3 and m1 with 4, so the check of the
    // first pair shows that the surplus is taken from the end and the pairs do not shift.
    for (int i = 0; i < c.missions; ++i) data.missions.Add(LocalizedString(RString(("m" + std::to_string(i)).c_str()), 0));
    for (int i = 0; i < c.votes; ++i) data.missionVotes.Add(3 + i);
    data.diff = "Regular";
    std::unique_ptr<NetworkMessage> received = Wire(data, NMTVotingMissionProgress);
    VotingMissionProgressMessage got;
    // Opened after the encoding and decoding, so the lines it holds come from Receive and the cut
    // is shown to happen there.
    streamtest::LineCapture lines;
    EXPECT_EQ(Receive(got, *received), TMOK);
    EXPECT_EQ(got.missions.Size(), c.kept);
    EXPECT_EQ(got.missionVotes.Size(), c.kept);
    if (c.kept > 0) {
      EXPECT_STREQ(got.missions[0].text.Data(), "m0");
      EXPECT_EQ(got.missionVotes[0], 3);
    }
    // The diff item follows the arrays and must be read whether or not they were cut.
    EXPECT_STREQ(got.diff.Data(), "Regular");
    if (c.missions == c.votes) {
      EXPECT_TRUE(lines.lines.empty());
    } else {
      char line[120];
      // The line is built from the same format string that the message code uses, so the test
      // fixes the three numbers and their order, not the wording.
      std::snprintf(line, sizeof line, VotingProgressLengthsFormat, c.missions, c.votes, c.kept);
      EXPECT_EQ(lines.lines, std::vector<std::string>{"error: " + std::string(line)});
    }
  }
  // A sender's arrays are sent as they are.
  VotingMissionProgressMessage sent;
  sent.missions.Add(LocalizedString("m1", 0));
  sent.missions.Add(LocalizedString("m2", 0));
  sent.missionVotes.Add(3);
  // Two missions with one count: the cut belongs to receiving, so both missions reach the data
  // object and the sender's own array keeps its length too.
  std::unique_ptr<NetworkMessage> data = Send(sent);
  EXPECT_EQ(dynamic_cast<NetworkMessageVotingMissionProgress &>(*data).missions.Size(), 2);
  EXPECT_EQ(sent.missions.Size(), 2);
}

// ---- the data class check ----

TEST_F(VoteSwitchMessagesTest, ADataObjectOfAnotherClassIsRefusedAfterTheCheckLine) {
  // The player numbers differ, 5 here and 9 in the data, so a transfer in either direction before
  // the check would be seen in the values compared afterwards.
  TeamSwitchResultMessage result;
  result.player = 5;
  result.result = false;
  NetworkMessageAskForTeamSwitch other;
  other.player = 9;
  other.from = IdPerson;
  // Sending would write into the data object and receiving would read from it. Both must stop at
  // the class check.
  for (const bool sending : {true, false}) {
    streamtest::LineCapture lines;
    NetworkMessageContext context = Context(&other, NMTAskForTeamSwitch, sending);
    EXPECT_EQ(result.TransferMsg(context), TMBadMessage);
    EXPECT_EQ(lines.lines, std::vector<std::string>{
                               "error: lib/network/network(1683) : Assertion failed "
                               "'dynamic_cast<NetworkMessageTeamSwitchResult *>(ctx.GetNetworkMessage())'"});
  }
  // After both attempts neither side has changed. The from link is the sharpest sign: IdPerson is
  // known, so it would have resolved had the transfer run.
  EXPECT_EQ(result.player, 5);
  EXPECT_FALSE(result.result);
  EXPECT_TRUE(result.from.IsNull());
  EXPECT_EQ(other.player, 9);
  EXPECT_EQ(other.from, IdPerson);
  // The team switch types share their first items but not their class.
  NetworkMessageFinishTeamSwitch finish;
  AskForTeamSwitchMessage ask;
  streamtest::LineCapture lines;
  NetworkMessageContext context = Context(&finish, NMTFinishTeamSwitch, false);
  // The data has the five items this message needs in its common base, but the check asks for the
  // exact message class, so sharing the base is not enough.
  EXPECT_EQ(ask.TransferMsg(context), TMBadMessage);
}

} // namespace voteswitchmessagestest
