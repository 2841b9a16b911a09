// The server's state in a saved game, through text archives in memory: the
// kept messages that can be saved, the next player id, the time left to the
// mission's end and the roles file of the manager's save type; loading them
// back, the forms without "items" or "initMessages", and archives that
// fail.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "El/Evaluator/gameValue.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/clientSenders.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/variableChatMessages.hpp"
#include "tests/lib/Network/networkArchiveFixture.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"
#include "tests/lib/Network/typedValueBytes.hpp"

namespace serversavetest {

using archivetest::ArchiveFixedCode;
using archivetest::ArchiveFixedMessage;
using archivetest::ArchiveProbeCode;
using archivetest::ArchiveProbeMessage;
using archivetest::SqueezedText;

// Its fixed save type 3 is a value a test can recognise: a server built with this manager has to
// hand exactly that number to SaveRoles when it saves.
class SaveTypeManager : public NetworkManager {
public:
  int32_t GetSaveType() const override { return 3; }
};

class SaveServer : public NetworkServer {
public:
  using NetworkServer::NetworkServer;
  // Records the save type instead of passing it on to the base class, so a save in these tests
  // stays in memory and the calls can be counted afterwards.
  void SaveRoles(int32_t saveType) override { rolesSaved.push_back(saveType); }
  std::vector<int32_t> rolesSaved;
};

// Holds one server with a settable clock and turns its state into archive text and back. Tests put
// messages straight into the kept list with Keep, then go through Save or Load and read the list
// back with Labels.
class ServerSaveTest : public ::testing::Test {
protected:
  void SetUp() override {
    archivetest::RegisterArchiveTestTypes();
    // This has to come before the server is made: with the flag off the clock's factory returns
    // null, and no test here needs a transport.
    clock.makeTransport = false;
    server = std::make_unique<SaveServer>(&manager);
    // The session time is 1000 ms.
    clock.tick += 1000;
  }

  static Ref<NetworkMessage> Probe(const char *label) {
    auto *message = new ArchiveProbeMessage;
    message->label = label;
    return Ref<NetworkMessage>(message);
  }
  // Adds to the server's kept list directly, so no client or received message is involved; the
  // type is stored beside the message and is checked separately from the message's class.
  void Keep(int32_t type, Ref<NetworkMessage> message) {
    server->GetInitMessages().Add(NetworkQueuedMessage(type, std::move(message)));
  }
  // A version 1 archive without an evaluator, which is enough for the probe messages. Variable
  // values need one, so their test builds its own archives.
  std::string Save() {
    ParamArchiveSave ar(1);
    EXPECT_EQ(server->SerializeMP(ar), 0);
    QOStrStream out;
    EXPECT_TRUE(ar.SaveStream(out, false));
    return std::string(out.Data(), out.DataSize());
  }
  // Loads the text (of version 1 unless it says another) in both passes;
  // the first failure's code.
  int32_t Load(std::string text) {
    // Text written by Save is loaded as it stands if it names a version; the short texts of the
    // tests get one put in front. The search covers the whole text, so a label containing that
    // word would also suppress the prefix.
    if (text.find("version") == std::string::npos) text = "version = 1; " + text;
    QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
    ParamArchiveLoad ar(in, nullptr, false);
    EXPECT_TRUE(ar.IsLoaded()) << text;
    // A failing first pass ends the load here, and the second pass is never run on a half-read
    // archive.
    if (const int32_t result = server->SerializeMP(ar)) return result;
    ar.SetPass(2);
    return server->SerializeMP(ar);
  }
  // Writes the kept list as one comparable string, in order: two good probes give
  // "first/1,second/1". The digit is 1 only if the stored type is the probe's code, and a message
  // of another class shows as "?", so a wrong type and a wrong class can be told apart.
  std::string Labels() const {
    std::string labels;
    for (const NetworkQueuedMessage &kept : server->GetInitMessages()) {
      const auto *probe = dynamic_cast<const ArchiveProbeMessage *>(kept.message.GetRef());
      labels += std::string(labels.empty() ? "" : ",") + (probe ? probe->label.Data() : "?") + "/" +
                std::to_string(kept.type == ArchiveProbeCode);
    }
    return labels;
  }
  std::string ProbeItem(const char *label) const {
    return "class Message { type = " + std::to_string(ArchiveProbeCode) + "; class MsgBody { label = \"" + label +
           "\"; }; };";
  }

  // The clock is declared first because the server takes its time from it and points to the
  // manager; members are destroyed in reverse, so the server goes before both.
  servertest::ServerClock clock;
  SaveTypeManager manager;
  std::unique_ptr<SaveServer> server;
};

TEST_F(ServerSaveTest, SavingWritesTheSaveableKeptMessagesThePlayerIdAndTheTimeLeft) {
  struct Case {
    const char *label;
    std::vector<int> kept; // 1: a saveable probe, 0: a message that cannot be saved
    int32_t endTime;       // session time of the end; 0 for none
    std::string expected;  // pieces of the squeezed text, in order; "!" first: must be absent
  };
  const std::string probe = std::to_string(ArchiveProbeCode);
  const Case cases[] = {
      {"two saveable around one that is not", {1, 0, 1}, 91000,
       "classinitMessages{items=2;classItem0{classMessage{type=" + probe +
           ";classMsgBody{label=\"k0\";"},
      {"order kept", {1, 0, 1}, 91000, "classItem1{classMessage{type=" + probe + ";classMsgBody{label=\"k2\";"},
      {"then the player id and the time left", {1}, 91000, "nextPlayerId=2;secondsToEnd=90000;"},
      {"an empty list writes no class", {}, 0, "!initMessages"},
      {"only unsaveable messages: no class", {0, 0}, 0, "!initMessages"},
      {"without an end no time left", {}, 0, "!secondsToEnd"},
  };
  // One server runs through all the cases, so the list is emptied and the end time set anew each
  // time, while rolesSaved grows by one entry per case.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    server->GetInitMessages().Clear();
    for (size_t i = 0; i < c.kept.size(); ++i) {
      // The label carries the position in the list, not the number saved: for {1, 0, 1} the probes
      // are k0 and k2, and k2 is expected in Item1 because the unsaveable message takes no item
      // number.
      const std::string label = "k" + std::to_string(i);
      if (c.kept[i])
        Keep(ArchiveProbeCode, Probe(label.c_str()));
      else
        Keep(ArchiveFixedCode, Ref<NetworkMessage>(new ArchiveFixedMessage));
    }
    // The archive holds the time left, not the end itself: an end at 91000 with the session at
    // 1000 gives secondsToEnd=90000, in milliseconds despite its name.
    server->SetEndTime(c.endTime, 0);
    const std::string text = SqueezedText(Save());
    if (c.expected[0] == '!')
      EXPECT_EQ(text.find(c.expected.substr(1)), std::string::npos) << text;
    else
      EXPECT_NE(text.find(SqueezedText(c.expected)), std::string::npos) << text;
  }
  // Every save wrote the roles file of the manager's save type.
  EXPECT_EQ(server->rolesSaved, std::vector<int32_t>(std::size(cases), 3));
}

TEST_F(ServerSaveTest, LoadingRestoresTheStateAndTheSavedGameRoundTrips) {
  const std::string text = "class initMessages { items = 2; class Item0 { " + ProbeItem("first") +
                           " }; class Item1 { " + ProbeItem("second") +
                           " }; }; nextPlayerId = 5; secondsToEnd = 90000;";
  ASSERT_EQ(Load(text), 0);
  EXPECT_EQ(Labels(), "first/1,second/1");
  EXPECT_EQ(server->GetNextPlayerId(), 5);
  // The 90000 ms left are counted from the loading server's session time: 1000 + 90000 = 91000.
  EXPECT_EQ(server->GetEndTime(), 91000);
  EXPECT_EQ(server->GetNextServerTime(), 301000);

  // What this server saves, another loads the same.
  const std::string saved = Save();
  server = std::make_unique<SaveServer>(&manager);
  // The new server's session starts at the current tick, so the clock must move on by 1000 again
  // for the restored end to come out at 91000 as before.
  clock.tick += 1000;
  ASSERT_EQ(Load(saved), 0);
  EXPECT_EQ(Labels(), "first/1,second/1");
  EXPECT_EQ(server->GetNextPlayerId(), 5);
  EXPECT_EQ(server->GetEndTime(), 91000);
}

TEST_F(ServerSaveTest, LoadingTheOtherForms) {
  struct Case {
    const char *label;
    std::string text;
    const char *labels;
    int32_t endTime;
  };
  // The end times are the session time of 1000 plus the time left: -5000 gives -4000, and
  // 2147483647 would pass the largest int32_t, so the end stays at that limit.
  const Case cases[] = {
      {"no initMessages empties the list", "nextPlayerId = 4;", "", 0},
      {"without items the classes in order",
       "class initMessages { class A { " + ProbeItem("a") + " }; class B { " + ProbeItem("b") +
           " }; }; nextPlayerId = 4;",
       "a/1,b/1", 0},
      {"a negative time left: the end had passed", "nextPlayerId = 4; secondsToEnd = -5000;", "", -4000},
      {"a time left near the limit is clamped", "nextPlayerId = 4; secondsToEnd = 2147483647;", "", 2147483647},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // The old message is there to be replaced: if a load appended to the list, "old/1" would show
    // up in the labels.
    Keep(ArchiveProbeCode, Probe("old"));
    ASSERT_EQ(Load(c.text), 0);
    EXPECT_EQ(Labels(), c.labels);
    EXPECT_EQ(server->GetEndTime(), c.endTime);
    EXPECT_EQ(server->GetNextPlayerId(), 4);
  }
}

TEST_F(ServerSaveTest, AnItemThatMakesNoSaveableMessageFailsTheLoad) {
  struct Case {
    const char *label;
    std::string item;
  };
  const Case cases[] = {
      {"type 87 has no data class", "class Message { type = 87; };"},
      {"a class that cannot be saved",
       "class Message { type = " + std::to_string(ArchiveFixedCode) + "; class MsgBody { n = 1; }; };"},
      {"no type", "class Message { class MsgBody {}; };"},
      {"no message", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // Each case must produce its own report; a line left from the case before would satisfy the
    // check below.
    clock.errors.clear();
    server->GetInitMessages().Clear();
    Keep(ArchiveProbeCode, Probe("old"));
    // The bad item follows a good one, so the case also shows that an item already read is not
    // kept when a later one fails. The player id stands after the list, and its 9 must not arrive:
    // the server keeps its starting 2.
    const std::string text = "class initMessages { items = 2; class Item0 { " + ProbeItem("good") +
                             " }; class Item1 { " + c.item + " }; }; nextPlayerId = 9;";
    EXPECT_NE(Load(text), 0);
    EXPECT_TRUE(clock.Reported("Error in statement: ar.Serialize(\"initMessages\", _initMessages, 1)"));
    // Nothing null is kept, and the entries after the failing one are not read.
    EXPECT_EQ(Labels(), "old/1");
    EXPECT_EQ(server->GetNextPlayerId(), 2);
  }
}

// A client's public and object variables the server keeps: saved with
// the evaluator as the archive's params (as a saved game's are) and loaded
// by another server, each with the bytes it was sent with.
TEST_F(ServerSaveTest, KeptVariableMessagesOfClientsKeepTheirValues) {
  // Together with the number and the string below, this mixed array covers a nested value as well
  // as plain ones.
  GameArrayType items;
  items.Add(GameValue(1.0f));
  items.Add(GameValue("two"));
  using networktest::TypedValueBytes;
  const AutoArray<uint8_t> sent[3] = {TypedValueBytes(GameValue(7.0f)), TypedValueBytes(GameValue("ready")),
                                      TypedValueBytes(GameValue(items))};
  server->GetInitMessages().Clear();
  // Each value is kept twice, first as a public variable and then as an object variable, which
  // gives six messages in pairs; the check after loading relies on this order.
  for (const AutoArray<uint8_t> &bytes : sent) {
    auto *publicVariable = new NetworkMessagePublicVariable;
    publicVariable->name = "score";
    publicVariable->value = bytes;
    Keep(NMTPublicVariable, Ref<NetworkMessage>(publicVariable));
    auto *objectVariable = new NetworkMessageObjectSetVariable;
    objectVariable->object = NetworkId{2, 8};
    objectVariable->name = "fuel";
    objectVariable->value = bytes;
    Keep(NMTObjectSetVariable, Ref<NetworkMessage>(objectVariable));
  }
  ParamArchiveSave save(1, &GlobalGameState());
  ASSERT_EQ(server->SerializeMP(save), 0);
  QOStrStream out;
  ASSERT_TRUE(save.SaveStream(out, false));
  const std::string text(out.Data(), out.DataSize());
  // A message left out of the save would be reported with these words, so this tells a loss while
  // saving from one while loading.
  EXPECT_FALSE(clock.Reported("is not saved")) << text;

  server = std::make_unique<SaveServer>(&manager);
  QIStrStream in(text.data(), static_cast<uint32_t>(text.size()));
  ParamArchiveLoad load(in, &GlobalGameState(), false);
  ASSERT_TRUE(load.IsLoaded());
  ASSERT_EQ(server->SerializeMP(load), 0);
  load.SetPass(2);
  ASSERT_EQ(server->SerializeMP(load), 0);
  const auto &kept = server->GetInitMessages();
  ASSERT_EQ(kept.Size(), 6);
  // Messages 0 and 1 carry the first value, 2 and 3 the second, 4 and 5 the third, hence the index
  // i / 2.
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const AutoArray<uint8_t> *value = nullptr;
    if (const auto *p = dynamic_cast<const NetworkMessagePublicVariable *>(kept[i].message.GetRef())) {
      EXPECT_EQ(kept[i].type, NMTPublicVariable);
      value = &p->value;
    } else if (const auto *o = dynamic_cast<const NetworkMessageObjectSetVariable *>(kept[i].message.GetRef())) {
      EXPECT_EQ(kept[i].type, NMTObjectSetVariable);
      EXPECT_EQ(o->object, (NetworkId{2, 8}));
      value = &o->value;
    }
    // Stops the test if the message is of neither class, before the pointer is used; the size
    // check after it likewise guards the byte loop.
    ASSERT_NE(value, nullptr);
    const AutoArray<uint8_t> &expected = sent[i / 2];
    ASSERT_EQ(value->Size(), expected.Size());
    for (int b = 0; b < expected.Size(); ++b) EXPECT_EQ((*value)[b], expected[b]);
  }
}

} // namespace serversavetest
