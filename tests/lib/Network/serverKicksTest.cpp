// The server's kicks and bans: the announced text and the transport's code
// of every reason, the kick in progress and the removal 15 s later, the
// anti-cheat text put in literally, the ban list file read and written,
// and the manager's rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"
#include "tests/lib/Ui/userFolderFixture.hpp"
#include "tests/support/tempDir.hpp"

namespace serverkickstest {

// A manager that records the chat lines the server sends through it.
class ChatRecordingManager : public NetworkManager {
public:
  // Recording replaces the base behaviour, since nothing is passed on. A null text becomes "",
  // because a std::string cannot be built from a null pointer.
  void ChatUnit(int32_t channel, NetworkObject *sender, const AutoArray<NetworkObject *> &units,
                const RString &text) override {
    chats.push_back({channel, sender == nullptr && units.Size() == 0, text.Data() ? text.Data() : ""});
  }
  struct Line {
    int32_t channel;
    bool toEveryone;
    std::string text;
    bool operator==(const Line &) const = default;
  };
  std::vector<Line> chats;
};

constexpr int32_t AliceId = 17, BobId = 23, StrangerId = 40;

// Binary mode keeps the "\r\n" line ends that the ban test compares byte for byte. A file that
// cannot be opened reads as "".
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<int64_t> Ids(const AutoArray<int64_t> &list) { return std::vector<int64_t>(list.Data(), list.Data() + list.Size()); }

class ServerKicksTest : public ::testing::Test {
protected:
  // The interface clock is set to 5000 ms, so a kick made at once falls due at 5000 + 15000 =
  // 20000. The clock is global to the process, hence the saved value that TearDown puts back.
  void SetUp() override {
    GChatList().Clear();
    const std::string csv = "LANGUAGE,English\nSTR_MP_KICKED,%s was kicked\nSTR_MP_BANNED,%s was banned\n"
                            "STR_MP_DISCONNECT,%s left\n";
    QIStrStream table(csv.data(), uint32_t(csv.size()));
    LoadIntoStringtable("Global", table, 0.0f, true, false);
    _previousUiTime = Glob().uiTime;
    Glob().uiTime = 5000;
  }
  // The server goes first, while the string tables and the manager it points to still exist.
  void TearDown() override {
    server.reset();
    Glob().uiTime = _previousUiTime;
    ClearStringtables();
    GChatList().Clear();
  }

  // The server with the bot client and Alice and Bob (id text "765"), all
  // with identities; a stranger has a record only.
  void MakeServer() {
    // When a test calls this in a loop, the new server is constructed before the assignment
    // destroys the old one.
    server = std::make_unique<NetworkServer>(&manager, RString("t"), RString(), 32, 0);
    for (const auto &[player, name, id] : {std::tuple{2, "Host", "100"}, {AliceId, "Alice", "222"}, {BobId, "Bob", "765"}}) {
      server->AddPlayerInfo(player, false, RString(name));
      PlayerIdentity identity;
      identity.player = player;
      identity.id = id;
      server->AddIdentity(identity, nullptr);
    }
    // Without AddIdentity, FindIdentity finds nothing for him, which is the case that KickOff and
    // Ban treat differently.
    server->AddPlayerInfo(StrangerId, false, RString("Stranger"));
    clock.transport->calls.clear();
    // What the set-up announced.
    GChatList().Clear();
    manager.chats.clear();
  }
  const PlayerIdentity *Identity(int32_t player) const { return server->FindIdentity(player); }
  // Keeps the transport calls that begin with "drop "; rfind from position 0 can match only at the
  // start. A call reads as player, code and optional text, as in "drop 23 8 cheat".
  std::vector<std::string> Drops() const {
    std::vector<std::string> drops;
    for (const std::string &call : clock.transport->calls)
      if (call.rfind("drop ", 0) == 0) drops.push_back(call);
    return drops;
  }
  // Reads from the last index down to 0, so the rows come in the reverse of the list's own order.
  // The tests here expect one row at most.
  std::vector<std::string> ChatRows() const {
    std::vector<std::string> rows;
    for (int i = GChatList().Size() - 1; i >= 0; --i) rows.push_back(GChatList()[i]._text.Data());
    return rows;
  }

  servertest::ServerClock clock;
  ChatRecordingManager manager;
  std::unique_ptr<NetworkServer> server;

private:
  int32_t _previousUiTime = 0;
};

// The transport's code is not the reason itself: 0 becomes 2, 3 becomes 4, 6 becomes 8 and carries
// the text, while 2, 7 and -1 share code 9. Of these reasons 0, 1 and 6 are announced.
TEST_F(ServerKicksTest, EveryReasonAnnouncesItsTextAndHandsItsCode) {
  struct Case {
    int32_t reason;
    const char *text;
    std::string announced;
    std::string drop;
  };
  const Case cases[] = {
      {0, "", "Bob was kicked", "drop 23 2"},
      {1, "", "Bob was banned", "drop 23 3"},
      {2, "", "", "drop 23 9"},
      {3, "", "", "drop 23 4"},
      {4, "", "", "drop 23 5"},
      {5, "", "", "drop 23 6"},
      {6, "cheat", "Player Bob kicked off by BattlEye: cheat", "drop 23 8 cheat"},
      {7, "", "", "drop 23 9"},
      {-1, "", "", "drop 23 9"},
  };
  for (const Case &c : cases) {
    // Each row needs a new server, because a kick still in progress would make the next KickOff of
    // Bob a request to ignore.
    MakeServer();
    server->KickOff(BobId, c.reason, RString(c.text));
    EXPECT_EQ(Drops(), std::vector<std::string>{c.drop}) << c.reason;
    if (c.announced.empty()) {
      EXPECT_TRUE(manager.chats.empty()) << c.reason;
      EXPECT_TRUE(ChatRows().empty()) << c.reason;
    } else {
      // An announced kick shows up twice: as a line to everyone on channel 0 through the manager,
      // and as a row of the local chat list.
      EXPECT_EQ(manager.chats, (std::vector<ChatRecordingManager::Line>{{0, true, c.announced}})) << c.reason;
      EXPECT_EQ(ChatRows(), std::vector<std::string>{c.announced}) << c.reason;
    }
    ASSERT_NE(Identity(BobId), nullptr);
    EXPECT_TRUE(Identity(BobId)->kickInProgress);
    // 5000 from SetUp plus 15000 ms. The identity holds the due time, while the player record
    // holds a flag of its own.
    EXPECT_EQ(Identity(BobId)->kickTime, 20000);
    EXPECT_TRUE(server->GetPlayerInfo(BobId)->kicked);
    EXPECT_FALSE(server->GetPlayerInfo(AliceId)->kicked);
    EXPECT_FALSE(Identity(AliceId)->kickInProgress);
  }
}

// The inserted strings contain conversions themselves. Were the result formatted once more, "%s"
// would read a missing argument and "%%d" would shrink to "%d"; both percent signs have to
// survive.
TEST_F(ServerKicksTest, AntiCheatTextAndNameAreNeverReadAsFormats) {
  MakeServer();
  server->KickOff(BobId, 6, RString("%s%n"));
  EXPECT_EQ(ChatRows(), std::vector<std::string>{"Player Bob kicked off by BattlEye: %s%n"});
  EXPECT_EQ(Drops(), std::vector<std::string>{"drop 23 8 %s%n"});
  EXPECT_STREQ(NetworkServer::KickOffText(6, RString("%n%s"), RString("%%d")).Data(),
               "Player %n%s kicked off by BattlEye: %%d");
  EXPECT_STREQ(NetworkServer::KickOffText(0, RString("%n"), RString()).Data(), "%n was kicked");
}

TEST_F(ServerKicksTest, KickInProgressIgnoresANewRequestAndEndsFifteenSecondsLater) {
  MakeServer();
  server->KickOff(BobId, 0);
  clock.transport->calls.clear();
  manager.chats.clear();
  // Still inside the kick's 15 s. A restarted kick would be due at 9000 + 15000 = 24000, so the
  // 20000 below proves that the second request changed nothing.
  Glob().uiTime = 9000;
  server->KickOff(BobId, 1);
  EXPECT_TRUE(clock.Logged("Bob: KickOff in progress, new request ignored"));
  EXPECT_TRUE(clock.transport->calls.empty()) << "the transport is not called again";
  EXPECT_TRUE(manager.chats.empty());
  EXPECT_EQ(Identity(BobId)->kickTime, 20000) << "the first kick's time stays";

  // The transport never reports the end: the update removes him.
  Glob().uiTime = 19999;
  // One millisecond early he stays; at exactly 20000 he goes, so the due time itself counts as
  // reached. The identity and the player record are removed together.
  server->OnUpdate();
  EXPECT_NE(Identity(BobId), nullptr);
  Glob().uiTime = 20000;
  server->OnUpdate();
  EXPECT_EQ(Identity(BobId), nullptr);
  EXPECT_EQ(server->GetPlayerInfo(BobId), nullptr);
  EXPECT_NE(Identity(AliceId), nullptr);
}

TEST_F(ServerKicksTest, KickWithoutIdentityMarksTheRecordsAndDropsOnly) {
  MakeServer();
  server->KickOff(StrangerId, 0);
  EXPECT_TRUE(server->GetPlayerInfo(StrangerId)->kicked);
  EXPECT_EQ(Drops(), std::vector<std::string>{"drop 40 2"});
  EXPECT_TRUE(manager.chats.empty());
  EXPECT_TRUE(ChatRows().empty());
  // Far past the 20000 at which a kick with an identity would have ended. The due time lives in
  // the identity, so here there is none to expire.
  Glob().uiTime = 100000;
  server->OnUpdate();
  EXPECT_NE(server->GetPlayerInfo(StrangerId), nullptr) << "no removal was armed";
}

TEST_F(ServerKicksTest, BanListFileIsReadAsRunsOfDigits) {
  testsupport::TempDir dir;
  struct Case {
    std::string content;
    std::vector<int64_t> ids;
  };
  // Whatever is not a digit ends an id. A repeated value is kept once, so "0042 42" gives one 42.
  // A run that is too large stops at INT64_MAX but is still read to its end, so the 9 after it is
  // a separate id.
  const Case cases[] = {
      {"123,456\r\n123x789\n", {123, 456, 789}},
      {"", {}},
      {"no ids", {}},
      {"0042 42", {42}},
      {"1234567890123456789012345 9", {INT64_MAX, 9}},
      {"9223372036854775807", {INT64_MAX}},
      {"9223372036854775808 1", {INT64_MAX, 1}},
  };
  for (const Case &c : cases) {
    const std::string path = (dir.Path() / "ban.txt").string();
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the list is loaded.
    std::ofstream(path, std::ios::binary) << c.content;
    AutoArray<int64_t> list;
    // The 5 already in the list must vanish: loading replaces the content, even when the file is
    // empty or missing.
    list.Add(5);
    NetworkServer::LoadBanList(RString(path.c_str()), list);
    EXPECT_EQ(Ids(list), c.ids) << c.content;
  }
  AutoArray<int64_t> list;
  list.Add(5);
  NetworkServer::LoadBanList(RString((dir.Path() / "missing.txt").string().c_str()), list);
  EXPECT_TRUE(list.Size() == 0);
}

TEST_F(ServerKicksTest, BanAddsTheIdOnceSavesTheUserListAndDrops) {
  testsupport::TempDir documents;
  uitest::UserFolderScope user(documents.Path().string(), "Hoster");
  // Written before MakeServer, because the constructor reads the user's list.
  user.Write("ban.txt", "123,456\n123x789");
  MakeServer();
  EXPECT_EQ(Ids(server->GetBanList()), (std::vector<int64_t>{123, 456, 789})) << "loaded at construction";

  server->Ban(StrangerId);
  EXPECT_TRUE(Drops().empty()) << "no identity, nothing happens";
  EXPECT_EQ(ReadFile(user / "ban.txt"), "123,456\n123x789");

  // The second ban adds no second 765 but drops the player again. Saving rewrites the whole file
  // with one id per line, so the comma and the "x" of the original are gone.
  server->Ban(BobId);
  server->Ban(BobId);
  EXPECT_EQ(Ids(server->GetBanList()), (std::vector<int64_t>{123, 456, 789, 765}));
  EXPECT_EQ(ReadFile(user / "ban.txt"), "123\r\n456\r\n789\r\n765\r\n");
  EXPECT_EQ(Drops(), (std::vector<std::string>{"drop 23 3", "drop 23 3"}));
  EXPECT_TRUE(manager.chats.empty()) << "a ban announces nothing";
  // Ban goes to the transport with the code of a kick for reason 1, yet starts no 15 s removal.
  EXPECT_FALSE(Identity(BobId)->kickInProgress);

  // A new server reads the list it saved.
  server.reset();
  MakeServer();
  EXPECT_EQ(Ids(server->GetBanList()), (std::vector<int64_t>{123, 456, 789, 765}));
}

TEST_F(ServerKicksTest, ManagerRowsReachTheServer) {
  NetworkManager network;
  // With no server set, both calls have to return without effect.
  network.KickOff(BobId, 0);
  network.Ban(BobId);
  auto owned = std::make_unique<NetworkServer>(&network, RString("t"), RString(), 32, 0);
  servertest::RecordingServerTransport *transport = clock.transport;
  owned->AddPlayerInfo(BobId, false, RString("Bob"));
  PlayerIdentity identity;
  identity.player = BobId;
  identity.id = "765";
  owned->AddIdentity(identity, nullptr);
  network.SetServer(std::move(owned));
  transport->calls.clear();
  // Reason 3 arrives as code 4, so the manager passes the reason on unchanged and the server
  // translates it.
  network.KickOff(BobId, 3);
  EXPECT_TRUE(transport->Called("drop 23 4"));
  // Destroys the server while the manager it points to is still whole.
  network.SetServer(nullptr);
}

} // namespace serverkickstest
