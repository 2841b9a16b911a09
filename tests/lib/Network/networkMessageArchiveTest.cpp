// Network messages, network ids, player roles and named script code in the
// archive of saved state, through text archives in memory: the "type" and
// "MsgBody" layout, nested messages (null, round trip, bad types, classes
// that cannot be saved, the version floor and the nesting cap), the
// reference rule with its version gap, the role keys and the code entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/coreCommands.hpp"
#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/gameValue.hpp"
#include "lib/Network/networkMessageArchive.hpp"
#include "lib/Network/playerRole.hpp"
#include "tests/lib/AI/archiveText.hpp"
#include "tests/lib/Network/networkArchiveFixture.hpp"
#include "tests/support/debugCapture.hpp"

namespace networkmessagearchivetest {

using archivetest::ArchiveFixedCode;
using archivetest::ArchiveProbeCode;
using archivetest::ArchiveProbeMessage;
using archivetest::LoadMessageText;
using archivetest::SaveMessageText;

// Takes out blanks and line ends, also inside quoted strings, so expected text is written without
// them: "class ref {" becomes classref{.
std::string Squeezed(const std::string &text) {
  std::string out;
  for (char c : text)
    if (c != ' ' && c != '\r' && c != '\n' && c != '\t') out += c;
  return out;
}

std::string Code(int32_t code) { return std::to_string(code); }

class NetworkMessageArchiveTest : public ::testing::Test {
protected:
  // Runs before each test of the fixture, so the registration has to bear being repeated.
  void SetUp() override { archivetest::RegisterArchiveTestTypes(); }

  // Leaves inner unset, so a message made here is the end of its chain until a test hangs another
  // one in. The returned Ref takes over the raw pointer.
  static Ref<NetworkMessage> Probe(const char *label, int32_t count) {
    auto *message = new ArchiveProbeMessage;
    message->target = NetworkId{5, 7};
    message->label = label;
    message->count = count;
    message->ratio = 0.5f;
    message->flag = true;
    return Ref<NetworkMessage>(message);
  }
  // Gives null both for a null message and for another class, which is what ends the walks along a
  // chain of nested messages.
  static ArchiveProbeMessage *AsProbe(NetworkMessage *message) { return dynamic_cast<ArchiveProbeMessage *>(message); }
  static ArchiveProbeMessage *AsProbe(const NetworkNestedMessage &nested) { return AsProbe(nested.message.get()); }

  testsupport::DebugCapture log;
};

TEST_F(NetworkMessageArchiveTest, MessageIsSavedAsTypeAndBodyInFormatOrderAndLoadsEqual) {
  Ref<NetworkMessage> message = Probe("alpha", 3);
  const std::string text = Squeezed(SaveMessageText(message));
  const std::string head = "classMessage{type=" + Code(ArchiveProbeCode) + ";classMsgBody{";
  ASSERT_NE(text.find(head), std::string::npos) << text;
  // Each search starts at the previous hit, so a key that stands before the one listed ahead of it
  // is not found: this checks the order, not just the presence.
  size_t at = text.find(head);
  for (const char *key : {"classtarget{creator=5;id=7;};", "label=\"alpha\";", "count=3;", "ratio=0.5;", "flag=1;"}) {
    const size_t next = text.find(key, at);
    // Has to stop on a failure, because at would otherwise become npos and spoil the later
    // searches.
    ASSERT_NE(next, std::string::npos) << key << " in " << text;
    at = next;
  }
  // A null nested message writes no subclass.
  EXPECT_EQ(text.find("inner"), std::string::npos) << text;

  Ref<NetworkMessage> loaded;
  ASSERT_EQ(LoadMessageText(SaveMessageText(message), loaded), LSOK);
  ArchiveProbeMessage *probe = AsProbe(loaded.GetRef());
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->GetNMType(), ArchiveProbeCode);
  EXPECT_EQ(probe->target, (NetworkId{5, 7}));
  EXPECT_STREQ(probe->label.Data(), "alpha");
  EXPECT_EQ(probe->count, 3);
  EXPECT_EQ(probe->ratio, 0.5f);
  EXPECT_TRUE(probe->flag);
  EXPECT_EQ(probe->inner.message, nullptr);
}

TEST_F(NetworkMessageArchiveTest, NestedMessageRoundTrips) {
  Ref<NetworkMessage> message = Probe("outer", 1);
  auto inner = std::make_shared<ArchiveProbeMessage>();
  inner->label = "inside";
  inner->count = 9;
  AsProbe(message.GetRef())->inner = NetworkNestedMessage{ArchiveProbeCode, inner};

  Ref<NetworkMessage> loaded;
  ASSERT_EQ(LoadMessageText(SaveMessageText(message), loaded), LSOK);
  ArchiveProbeMessage *probe = AsProbe(loaded.GetRef());
  ASSERT_NE(probe, nullptr);
  ArchiveProbeMessage *nested = AsProbe(probe->inner);
  ASSERT_NE(nested, nullptr);
  EXPECT_EQ(probe->inner.type, ArchiveProbeCode);
  EXPECT_STREQ(nested->label.Data(), "inside");
  EXPECT_EQ(nested->count, 9);
  EXPECT_EQ(nested->inner.message, nullptr);
}

// A nested subclass whose type makes no saveable message leaves the member
// null, the load succeeds and the rest of the body is read.
TEST_F(NetworkMessageArchiveTest, NestedTypeThatMakesNoSaveableMessageLeavesNull) {
  const struct {
    const char *what;
    std::string typeLine;
  } cases[] = {
      {"no type", ""},
      {"reserved code", "type=87;"},
      {"code outside the table", "type=500;"},
      {"type as a class", "class type{};"},
      {"class that cannot be saved", "type=" + Code(ArchiveFixedCode) + ";"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    log.Clear();
    // The label of the outer message comes after the inner class, so reading "x" shows that the
    // load went on past the bad part. The nested label is "y", so the two cannot be confused.
    const std::string text = "version=1;class Message{type=" + Code(ArchiveProbeCode) +
                             ";class MsgBody{class inner{" + c.typeLine + "class MsgBody{n=3;label=\"y\";};};" +
                             "label=\"x\";};};";
    Ref<NetworkMessage> loaded;
    ASSERT_EQ(LoadMessageText(text, loaded), LSOK);
    ArchiveProbeMessage *probe = AsProbe(loaded.GetRef());
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->inner.message, nullptr);
    EXPECT_STREQ(probe->label.Data(), "x");
    // Loading skips such a type without a report; the report belongs to saving, as the test of the
    // refused save shows.
    EXPECT_FALSE(log.Has(NetworkMessageNotSerializable)) << log.Text();
  }
}

TEST_F(NetworkMessageArchiveTest, TopLevelTypeOfAClassThatCannotBeSavedMakesNothing) {
  const std::string text = "version=1;class Message{type=" + Code(ArchiveFixedCode) + ";class MsgBody{n=3;};};";
  // Starts with a message, so the null afterwards shows that the load cleared the reference. The
  // result is still LSOK.
  Ref<NetworkMessage> loaded(new ArchiveProbeMessage);
  EXPECT_EQ(LoadMessageText(text, loaded), LSOK);
  EXPECT_EQ(loaded.GetRef(), nullptr);
  EXPECT_FALSE(log.Has(NetworkMessageNotSerializable)) << log.Text();
}

TEST_F(NetworkMessageArchiveTest, SavingAMessageThatCannotBeSavedIsRefused) {
  Ref<NetworkMessage> fixed(CreateNetworkMessage(ArchiveFixedCode).release());
  ASSERT_NE(fixed.GetRef(), nullptr);
  const std::string text = Squeezed(SaveMessageText(fixed));
  EXPECT_TRUE(log.Has(NetworkMessageNotSerializable)) << log.Text();
  EXPECT_EQ(text.find("MsgBody"), std::string::npos) << text;
}

TEST_F(NetworkMessageArchiveTest, ArchiveBelowTheMinimumVersionTransfersNothing) {
  Ref<NetworkMessage> message = Probe("alpha", 3);
  ParamArchiveSave save(1);
  // The archive has version 1 and the call asks for at least 2, so nothing is written and the call
  // still succeeds.
  EXPECT_EQ(SerializeNetworkMessageRef(save, "Message", message, 2), LSOK);
  QOStrStream out;
  ASSERT_TRUE(save.SaveStream(out, false));
  EXPECT_EQ(std::string(out.Data(), out.DataSize()).find("Message"), std::string::npos);

  // This text does hold the message, so it is the version that keeps it from being read.
  const std::string text = SaveMessageText(message);
  QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
  ParamArchiveLoad load(in, nullptr, false);
  ASSERT_TRUE(load.IsLoaded());
  Ref<NetworkMessage> kept(new ArchiveProbeMessage);
  NetworkMessage *before = kept.GetRef();
  EXPECT_EQ(SerializeNetworkMessageRef(load, "Message", kept, 2), LSOK);
  EXPECT_EQ(kept.GetRef(), before);
  EXPECT_STREQ(AsProbe(kept.GetRef())->label.Data(), "");
}

// A body nested deeper than eight message subclasses is not read: the
// eighth level's member stays null. Saving stops at the same depth.
TEST_F(NetworkMessageArchiveTest, NestingIsCappedAtEightLevels) {
  // Builds nine levels by hand, with count equal to the level, since saving would stop at eight.
  // Each level opens two classes, which the second loop closes.
  std::string text = "version=1;class Message{type=" + Code(ArchiveProbeCode) + ";class MsgBody{count=1;";
  for (int level = 2; level <= 9; ++level)
    text += "class inner{type=" + Code(ArchiveProbeCode) + ";class MsgBody{count=" + Code(level) + ";";
  for (int level = 1; level <= 9; ++level) text += "};};";
  Ref<NetworkMessage> loaded;
  ASSERT_EQ(LoadMessageText(text, loaded), LSOK);
  int depth = 0;
  // Count and depth run together from 1, so the loop checks each level that was read; level 9 is
  // in the text but is not reached, which leaves depth at 8.
  for (ArchiveProbeMessage *probe = AsProbe(loaded.GetRef()); probe; probe = AsProbe(probe->inner)) {
    ++depth;
    EXPECT_EQ(probe->count, depth);
  }
  EXPECT_EQ(depth, 8);

  // A ninth level added to the chain is not written.
  ArchiveProbeMessage *last = AsProbe(loaded.GetRef());
  while (AsProbe(last->inner)) last = AsProbe(last->inner);
  // last is now level 8, the deepest one loaded. Hanging a ninth below it gives the writer a chain
  // that is one too long.
  auto ninth = std::make_shared<ArchiveProbeMessage>();
  ninth->count = 9;
  last->inner = NetworkNestedMessage{ArchiveProbeCode, ninth};
  const std::string saved = Squeezed(SaveMessageText(loaded));
  EXPECT_NE(saved.find("count=8;"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("count=9;"), std::string::npos) << saved;
}

// ---- references ----

struct IdHolder : public SerializeClass {
  NetworkId id;
  // The floor of 1 is met by the versions used here, so what is left out below is left out by the
  // reference rule itself.
  LSError Serialize(ParamArchive &ar) override { return SerializeNetworkIdRef(ar, "ref", id, 1); }
};

std::string SaveIdText(NetworkId id, int32_t version) {
  IdHolder holder;
  holder.id = id;
  ParamArchiveSave ar(version);
  EXPECT_EQ(holder.Serialize(ar), LSOK);
  QOStrStream out;
  EXPECT_TRUE(ar.SaveStream(out, false));
  return std::string(out.Data(), out.DataSize());
}

// before is what the holder has when the load starts; getting it back means that the load did not
// touch the id. The outcome of the load goes to result.
NetworkId LoadIdText(const std::string &text, NetworkId before, LSError &result) {
  IdHolder holder;
  holder.id = before;
  QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
  ParamArchiveLoad ar(in, nullptr, false);
  EXPECT_TRUE(ar.IsLoaded()) << text;
  result = holder.Serialize(ar);
  return holder.id;
}

// Creator and version decide together: in version 1 creator 5 is written while 0 and 1 are not,
// and for creator 5 versions 65536 and 131071 write nothing while 131072 writes again.
TEST(NetworkIdArchiveTest, ReferenceRuleByCreatorAndVersion) {
  const struct {
    NetworkId id;
    int32_t version;
    bool written;
  } cases[] = {
      {{5, 7}, 1, true},        {{1, 42}, 1, false},       {{0, 0}, 1, false}, {{0, 9}, 1, false},
      {{5, 7}, 65536, false},   {{5, 7}, 131071, false},   {{5, 7}, 131072, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.id.creator << ":" << c.id.id << " version " << c.version);
    const std::string text = SaveIdText(c.id, c.version);
    const std::string squeezed = Squeezed(text);
    // If the reference is expected, its opening must be found where the full text is found;
    // otherwise the opening must be absent. The load below catches a reference that is missing
    // altogether, since it would give 9:9 and not 5:7.
    EXPECT_EQ(squeezed.find("classref{"),
              c.written ? squeezed.find("classref{creator=5;id=7;};") : std::string::npos)
        << squeezed;
    LSError result = LSStructure;
    const NetworkId loaded = LoadIdText(text, NetworkId{9, 9}, result);
    EXPECT_EQ(result, LSOK);
    EXPECT_EQ(loaded, c.written ? c.id : (NetworkId{9, 9}));
  }
  // A saved reference in an archive of the gap's versions is not read.
  for (int32_t version : {65536, 131071}) {
    LSError result = LSStructure;
    // Creator 5 would pass in version 1, so the version alone keeps this reference from being
    // read.
    const std::string text = "version=" + Code(version) + ";class ref{creator=5;id=7;};";
    EXPECT_EQ(LoadIdText(text, NetworkId{9, 9}, result), (NetworkId{9, 9})) << version;
  }
}

// An entry that is there but empty gives 0:0, while an entry that is absent leaves the id as it
// was.
TEST(NetworkIdArchiveTest, ReferenceWithoutKeysLoadsZero) {
  LSError result = LSStructure;
  EXPECT_EQ(LoadIdText("version=1;class ref{};", NetworkId{9, 9}, result), (NetworkId{0, 0}));
  EXPECT_EQ(result, LSOK);
}

// ---- player roles ----

TEST(PlayerRoleArchiveTest, RoleRoundTripsAndIsLoadedWithoutPlayer) {
  PlayerRole role;
  role.side = 1;
  role.group = NetworkId{3, 4};
  role.unit = NetworkId{3, 5};
  role.turret.Add(0);
  role.turret.Add(1);
  role.leader = true;
  role.flags = 6;
  role.description = "Rifleman";
  role.unitName = "u1";
  role.lifeState = LifeUnconscious;
  // The player is set here and in the target before the load, so AIPlayer at the end shows that
  // loading resets it in place of keeping either 77.
  role.player = 77;
  const std::string text = aitest::SaveText(role);
  // vehicle was left at 0:0, which writes no entry, and the loaded role shows 0:0 again.
  EXPECT_EQ(Squeezed(text).find("vehicle"), std::string::npos) << text;

  PlayerRole loaded;
  loaded.player = 77;
  ASSERT_EQ(aitest::LoadText(text, loaded), LSOK);
  EXPECT_EQ(loaded.side, 1);
  EXPECT_EQ(loaded.group, (NetworkId{3, 4}));
  EXPECT_EQ(loaded.unit, (NetworkId{3, 5}));
  EXPECT_EQ(loaded.vehicle, (NetworkId{0, 0}));
  ASSERT_EQ(loaded.turret.Size(), 2);
  EXPECT_EQ(loaded.turret[1], 1);
  EXPECT_TRUE(loaded.leader);
  EXPECT_EQ(loaded.flags, 6);
  EXPECT_STREQ(loaded.description.Data(), "Rifleman");
  EXPECT_STREQ(loaded.unitName.Data(), "u1");
  EXPECT_EQ(loaded.lifeState, LifeUnconscious);
  EXPECT_EQ(loaded.player, PlayerRole::AIPlayer);
}

TEST(PlayerRoleArchiveTest, DefaultsWriteNoEntries) {
  PlayerRole role;
  const std::string text = Squeezed(aitest::SaveText(role));
  for (const char *key : {"leader", "description", "unitName", "lifeState"})
    EXPECT_EQ(text.find(key), std::string::npos) << key << " in " << text;
  // flags has no default, so it is written even when it is 0; the load in the next test fails
  // without it.
  EXPECT_NE(text.find("flags=0;"), std::string::npos) << text;
}

TEST(PlayerRoleArchiveTest, MissingSideLoadsZeroAndMissingFlagsFails) {
  testsupport::DebugCapture log;
  PlayerRole role;
  // Set to 3 so that the 0 after the load shows that a missing side is overwritten and not kept.
  role.side = 3;
  ASSERT_EQ(aitest::LoadText("version=1;class data{turret[]={};flags=2;unitName=\"u\";};", role), LSOK);
  EXPECT_EQ(role.side, 0);
  EXPECT_EQ(role.flags, 2);
  EXPECT_STREQ(role.unitName.Data(), "u");

  PlayerRole noFlags;
  EXPECT_NE(aitest::LoadText("version=1;class data{side=1;turret[]={};unitName=\"u\";};", noFlags), LSOK);
  EXPECT_TRUE(log.Has("Error in statement: ar.Serialize(\"flags\", flags, 1)")) << log.Text();
  // The text does give unitName, but the error at flags ends the load before it is read.
  EXPECT_STREQ(noFlags.unitName.Data(), "");
}

// ---- named script code ----

// The evaluator is the archive's params: script values load their types
// through it.
class NetworkCodeEntryArchiveTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The command table hook has to be in place before GameState is built on the next line; one
    // that is already set is kept.
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    state = std::make_unique<GameState>();
  }
  std::string Save(NetworkCodeEntry &entry) {
    ParamArchiveSave ar(1, state.get());
    EXPECT_EQ(ar.SerializeObject("data", entry, 1), LSOK);
    QOStrStream out;
    EXPECT_TRUE(ar.SaveStream(out, false));
    return std::string(out.Data(), out.DataSize());
  }
  LSError Load(const std::string &text, NetworkCodeEntry &entry) {
    QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
    ParamArchiveLoad ar(in, state.get(), false);
    EXPECT_TRUE(ar.IsLoaded());
    PAR_CHECK(ar.SerializeObject("data", entry, 1));
    // A load takes two runs over the same entry, one in the archive's first pass and one in pass
    // 2; the result returned is that of the second.
    ar.SetPass(2);
    return ar.SerializeObject("data", entry, 1);
  }
  std::unique_ptr<GameState> state;
};

TEST_F(NetworkCodeEntryArchiveTest, CodeRoundTripsAndOtherValuesAreCleared) {
  NetworkCodeEntry entry;
  entry.name = "score";
  auto *code = new GameDataCode;
  code->_value._string = "_this + 1";
  entry.value = GameValue(code);
  NetworkCodeEntry loaded;
  ASSERT_EQ(Load(Save(entry), loaded), LSOK);
  EXPECT_STREQ(loaded.name.Data(), "score");
  EXPECT_TRUE(loaded.value.GetType() == GameCode);
  EXPECT_STREQ(loaded.value.GetString().Data(), "_this + 1");

  NetworkCodeEntry number;
  number.name = "count";
  number.value = GameValue(5.0f);
  const std::string text = Save(number);
  // The number does reach the text, so it is the load that drops values which are not code.
  ASSERT_NE(Squeezed(text).find("value=5;"), std::string::npos) << text;
  NetworkCodeEntry cleared;
  cleared.value = GameValue(1.0f);
  ASSERT_EQ(Load(text, cleared), LSOK);
  EXPECT_STREQ(cleared.name.Data(), "count");
  EXPECT_EQ(cleared.value.GetData(), nullptr);
}

// ---- the saveable set ----

TEST_F(NetworkMessageArchiveTest, ExactlyTheLastingChangesAndTheirNestedMessagesCanBeSaved) {
  // With the two ranges added below, 39 to 43 and 201 to 208, the list has 10 + 5 + 8 = 23 codes.
  std::vector<int32_t> expected = {10, 80, 110, 139, 166, 192, 213, 221, 222, 225};
  for (int32_t code = 39; code <= 43; ++code) expected.push_back(code);
  for (int32_t code = 201; code <= 208; ++code) expected.push_back(code);
  // Registered types whose save body comes with their own message family:
  // until then they are not saved, so that a load cannot make them half
  // filled.
  const std::vector<int32_t> bodyToCome = {221, 225};
  auto in = [](const std::vector<int32_t> &list, int32_t code) {
    return std::find(list.begin(), list.end(), code) != list.end();
  };
  std::string unregistered, pending;
  for (int32_t code = 0; code < NMTN; ++code) {
    // The test's own two types are registered by the fixture and are not part of the list.
    if (code == ArchiveProbeCode || code == ArchiveFixedCode) continue;
    // Checked before the class is looked up, so the type rule is tested even for codes that have
    // no class.
    EXPECT_EQ(IsSaveableNetworkMessageType(code), in(expected, code)) << code;
    if (!HasNetworkMessageClass(code)) {
      if (in(expected, code)) unregistered += " " + Code(code);
      continue;
    }
    const std::unique_ptr<NetworkMessage> message = CreateNetworkMessage(code);
    ASSERT_NE(message, nullptr) << code;
    // A listed code is set aside only while its class refuses to be saved. Once CanBeSaved answers
    // true, it falls through to the ordinary check and passes there without a change to
    // bodyToCome.
    if (in(bodyToCome, code) && !message->CanBeSaved()) {
      pending += " " + Code(code);
      continue;
    }
    EXPECT_EQ(message->CanBeSaved(), in(expected, code)) << NetworkMessageTypeName(code).Data();
  }
  // Recorded in the test report as information; codes listed here do not fail the test.
  RecordProperty("saveable types not registered", unregistered);
  RecordProperty("saveable types whose body is still to come", pending);
}

} // namespace networkmessagearchivetest
