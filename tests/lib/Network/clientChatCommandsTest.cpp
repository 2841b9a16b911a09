// The chat commands of the client: which lines are commands, what each
// word sends under which rights (the network command's code and content
// bytes, the mission vote), finding players by name or number, the player
// list lines and the display text of one player, and a kick typed on the
// hosting machine's bot client reaching the server.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Entities/sharedStateMessages.hpp"
#include "lib/Network/networkClientEndpoint.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/voteSwitchMessages.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"
#include "tests/lib/Network/sessionTransportPair.hpp"

namespace clientchatcommandstest {

using Bytes = std::vector<uint8_t>;

// One queued command with its code and raw content. The defaulted comparison lets a test compare
// whole vectors, so an extra command fails as well as a wrong one.
struct SentCommand {
  int32_t type;
  Bytes content;
  bool operator==(const SentCommand &other) const = default;
};

// A manager of the test's client that says whether this machine hosts the
// session.
class HostManager : public NetworkManager {
public:
  // Both answers are plain fields, so a test can give or take the host's right between two lines
  // without a server.
  bool HasServer() const override { return host; }
  NetworkClient *GetClient() const override { return client; }
  bool host = false;
  NetworkClient *client = nullptr;
};

// Text is sent with its closing zero: "on" is three bytes, and an empty text is one zero byte,
// which is not the same as no content. In the table below "#login" sends the first and "#logout"
// the second.
Bytes TextBytes(const std::string &text) {
  Bytes bytes(text.begin(), text.end());
  bytes.push_back(0);
  return bytes;
}
// Low byte first: 23 gives 23, 0, 0, 0. Through the cast a negative value gives its two's
// complement bytes.
Bytes IntBytes(int32_t value) {
  const auto u = uint32_t(value);
  return {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
}
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes &part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Player ids differ from the player numbers, so that a mix-up shows.
constexpr int32_t BotId = 2, AliceId = 17, BobId = 23;

class ClientChatCommandsTest : public ::testing::Test {
protected:
  // The string table supplies the words "Server" and "Admin" that the display texts expect, and
  // difficulty 1 picks "veteran", the second name, which goes out with missions. Table,
  // configuration and chat list are global, hence the clearing in TearDown.
  void SetUp() override {
    GChatList().Clear();
    const std::string csv = "LANGUAGE,English\nSTR_MP_SERVER,Server\nSTR_MP_MASTER,Admin\n";
    QIStrStream table(csv.data(), uint32_t(csv.size()));
    LoadIntoStringtable("Global", table, 0.0f, true, false);
    Config &config = Glob().config;
    _previousDifficulty = config.difficulty;
    config.diffNames.Clear();
    config.diffNames.AddValue("recruit");
    config.diffNames.AddValue("veteran");
    config.difficulty = 1;

    pair.nextPlayer = AliceId;
    client = std::make_unique<NetworkClientEndpoint>(&manager, RString("host"), RString());
    client->SetOwnPlayer(AliceId);
    manager.client = client.get();
    ASSERT_EQ(clienttest::ReceiveServerFormats(*client), NMTN - 4);
    // The order fixes the positions 0, 1 and 2 by which a later test sets rights.
    AddIdentity(BotId, 2, "Host", "100");
    AddIdentity(AliceId, 3, "Alice", "222");
    AddIdentity(BobId, 4, "Bob", "765");
  }
  void TearDown() override {
    // The manager holds a plain pointer, so it is cleared before the client behind it is
    // destroyed.
    manager.client = nullptr;
    client.reset();
    Config &config = Glob().config;
    config.diffNames.Clear();
    config.difficulty = _previousDifficulty;
    ClearStringtables();
    GChatList().Clear();
  }

  void AddIdentity(int32_t player, int32_t number, const char *name, const char *id) {
    PlayerIdentity identity;
    identity.player = player;
    identity.playerid = number;
    identity.name = name;
    identity.id = id;
    identity.avgPing = 35;
    client->GetIdentities().Add(identity);
  }
  // The type is checked before the cast, as the queue mixes message kinds. The content is copied,
  // so a result stays good after Run clears the queue for the next line.
  std::vector<SentCommand> Commands() const {
    std::vector<SentCommand> commands;
    for (const NetworkQueuedMessage &entry : client->GetMessageQueue()) {
      if (entry.type != NMTNetworkCommand) continue;
      const auto &message = static_cast<const NetworkMessageNetworkCommand &>(*entry.message);
      commands.push_back({message.type, Bytes(message.content.Data(), message.content.Data() + message.content.Size())});
    }
    return commands;
  }
  std::vector<std::pair<std::string, std::string>> MissionVotes() const {
    std::vector<std::pair<std::string, std::string>> votes;
    for (const NetworkQueuedMessage &entry : client->GetMessageQueue()) {
      if (entry.type != NMTVoteMission) continue;
      const auto &message = static_cast<const NetworkMessageVoteMission &>(*entry.message);
      // Data() is tested for null because a std::string must not be built from a null pointer.
      votes.push_back({message.name.Data() ? message.name.Data() : "", message.diff.Data() ? message.diff.Data() : ""});
    }
    return votes;
  }
  // Oldest first (the list holds the newest row first).
  std::vector<std::string> ChatLines() const {
    std::vector<std::string> lines;
    // The index is signed so that the loop can end at -1, also when the list is empty.
    for (int i = GChatList().Size() - 1; i >= 0; --i) lines.push_back(GChatList()[i]._text.Data());
    return lines;
  }
  // Runs the line in the rights given and answers what it sent.
  std::vector<SentCommand> Run(const char *line, bool master, bool host) {
    // Cleared first, so that the result holds the commands of this line only. The false passed to
    // SetGameMaster makes the master a logged-in one and not a voted one. A line has to be
    // consumed even when the rights refuse it and nothing is sent.
    client->GetMessageQueue().Clear();
    client->SetGameMaster(master, false);
    manager.host = host;
    EXPECT_TRUE(client->ProcessChatCommand(RString(line))) << line;
    return Commands();
  }

  servertest::ServerClock clock;
  clienttest::ClientConfigScope userConfig{"\n", "Alice"};
  clienttest::SessionTransportPair pair;
  HostManager manager;
  std::unique_ptr<NetworkClientEndpoint> client;

private:
  int32_t _previousDifficulty = 0;
};

TEST_F(ClientChatCommandsTest, OnlyLinesBeginningWithTheMarkAreCommandsAndTheyAreAlwaysConsumed) {
  EXPECT_FALSE(client->ProcessChatCommand(RString("hello")));
  EXPECT_FALSE(client->ProcessChatCommand(RString(" #kick Bob")));
  EXPECT_FALSE(client->ProcessChatCommand(RString()));
  // A space after the mark leaves no word to recognise, so "#  login" is consumed without sending
  // a login, while a space before the mark makes the line plain chat.
  for (const char *line : {"#", "#nothing", "#kick", "#vote", "#  login"})
    EXPECT_TRUE(client->ProcessChatCommand(RString(line))) << line;
  EXPECT_TRUE(client->GetMessageQueue().Size() == 0);
  // The manager passes lines to its client, and answers false without one.
  manager.client = nullptr;
  EXPECT_FALSE(manager.ProcessChatCommand(RString("#login x")));
}

TEST_F(ClientChatCommandsTest, WordsSendTheirCommandsUnderTheirRights) {
  struct Case {
    const char *line;
    bool master, host;
    std::vector<SentCommand> sent;
  };
  // Words are matched whole and without regard to case: "#LOGIN" works, "#logoutx" does not. The
  // rest of the line is sent as one text, so "my pass" keeps its space. "#monitor" sends a float,
  // low byte first: 0x41200000 is 10, used when no value is given, 0x40200000 is 2.5, and text
  // that is no number gives 0. "#mission" appends the name of the current difficulty.
  const std::vector<Case> cases = {
      {"#LOGIN my pass", false, false, {{0, TextBytes("my pass")}}},
      {"#login", false, false, {{0, TextBytes("")}}},
      {"#logoutx", true, true, {}},
      {"#logout", false, true, {}},
      {"#logout", true, false, {{2, {}}}},
      {"#admin Bob", true, true, {}},
      {"#beclient x", true, true, {}},
      {"#lock", false, true, {{16, {1}}}},
      {"#unlock", false, true, {{16, {0}}}},
      {"#lock", false, false, {}},
      {"#monitor", true, false, {{9, {0x00, 0x00, 0x20, 0x41}}}},
      {"#monitor 2.5", true, false, {{9, {0x00, 0x00, 0x20, 0x40}}}},
      {"#monitor x", true, false, {{9, {0, 0, 0, 0}}}},
      {"#monitor", false, true, {}},
      {"#mission m1.World", true, false, {{5, Join({TextBytes("m1.World"), TextBytes("veteran")})}}},
      {"#mission m1.World", false, true, {}},
      {"#restart", true, false, {{4, {}}}},
      {"#missions", true, false, {{6, {}}}},
      {"#shutdown", true, false, {{7, {}}}},
      {"#reassign", true, false, {{8, {}}}},
      {"#init", true, false, {{15, {}}}},
      {"#restart", false, true, {}},
      {"#debug on", false, true, {{18, TextBytes("on")}}},
      {"#debug on", false, false, {}},
      {"#exec code", true, false, {{21, TextBytes("code")}}},
      {"#exec code", false, true, {}},
      {"#beserver x", true, false, {{23, TextBytes("x")}}},
      {"#beserver x", false, true, {}},
  };
  // Neither right includes the other: "#lock" and "#debug" work for a host who is not master,
  // while "#restart", "#exec" and "#logout" work for a master and not for such a host.
  for (const Case &c : cases) EXPECT_EQ(Run(c.line, c.master, c.host), c.sent) << c.line;
}

TEST_F(ClientChatCommandsTest, KickFindsThePlayerByNameElseByNumber) {
  // The content is the player id and not the number typed: "3" finds Alice and sends 17. Names are
  // compared without regard to case, and an unknown player sends nothing.
  EXPECT_EQ(Run("#kick bob", false, true), (std::vector<SentCommand>{{3, IntBytes(BobId)}}));
  EXPECT_EQ(Run("#kick 3", true, false), (std::vector<SentCommand>{{3, IntBytes(AliceId)}}));
  EXPECT_TRUE(Run("#kick zed", true, true).empty());
  EXPECT_TRUE(Run("#kick Bob", false, false).empty()) << "neither game master nor host";
  // A player named like a number is found by his name first.
  AddIdentity(31, 5, "4", "900");
  // Number 4 is Bob's, so a search by number first would send 23 instead of 31.
  EXPECT_EQ(Run("#kick 4", true, false), (std::vector<SentCommand>{{3, IntBytes(31)}}));
  // The manager's kick and lock rows send the same commands.
  client->GetMessageQueue().Clear();
  // These take the player id directly, with no search by name or number.
  manager.KickPlayer(BobId);
  manager.SendCommandFlag(1);
  EXPECT_EQ(Commands(), (std::vector<SentCommand>{{3, IntBytes(BobId)}, {16, {1}}}));
}

TEST_F(ClientChatCommandsTest, VotesSendTheirSubjects) {
  struct Case {
    const char *line;
    std::vector<SentCommand> sent;
  };
  // A vote is command 11, and its content starts with the code of the command voted for, the same
  // 3, 4, 6 and 8 that the direct words send. Kick and admin add the player id, so "4" ends up as
  // Bob's 23. "lock" is a command but no subject for a vote.
  const std::vector<Case> cases = {
      {"#vote kick Alice", {{11, Join({IntBytes(3), IntBytes(AliceId)})}}},
      {"#vote restart", {{11, IntBytes(4)}}},
      {"#vote missions", {{11, IntBytes(6)}}},
      {"#vote reassign", {{11, IntBytes(8)}}},
      {"#vote admin Bob", {{11, Join({IntBytes(14), IntBytes(BobId)})}}},
      {"#vote   ADMIN   4", {{11, Join({IntBytes(14), IntBytes(BobId)})}}},
      {"#vote kick zed", {}},
      {"#vote foo", {}},
      {"#vote lock", {}},
  };
  for (const Case &c : cases) {
    // Run without rights, since voting needs none.
    EXPECT_EQ(Run(c.line, false, false), c.sent) << c.line;
    EXPECT_TRUE(MissionVotes().empty()) << c.line;
  }
  // A mission vote has a message type of its own, so Commands does not see it. The name is made
  // lower case here, while "#mission" sends "m1.World" as typed.
  EXPECT_TRUE(Run("#vote mission M1.World", false, false).empty());
  EXPECT_EQ(MissionVotes(), (std::vector<std::pair<std::string, std::string>>{{"m1.world", "veteran"}}));
}

TEST_F(ClientChatCommandsTest, UserListShowsIdsToTheHostAndTheLoggedInMaster) {
  // Rights 8 make the first entry the server, shown without a ping, and rights 2 make Bob the
  // admin.
  client->GetIdentities()[0].rights = 8;
  client->GetIdentities()[2].rights = 2;
  struct Case {
    bool master, voted, host;
    bool ids;
  };
  // Ids are shown to a host and to a master who logged in. Being voted in is not enough, yet it
  // does not take them from a host, as the last row shows.
  const Case cases[] = {
      {false, false, false, false},
      {true, true, false, false},
      {true, false, false, true},
      {false, false, true, true},
      {true, true, true, true},
  };
  for (const Case &c : cases) {
    GChatList().Clear();
    client->SetGameMaster(c.master, c.voted);
    manager.host = c.host;
    EXPECT_TRUE(client->ProcessChatCommand(RString("#userlist")));
    const std::vector<std::string> expected =
        c.ids ? std::vector<std::string>{"2: Host (Server) (id = 100)", "3: Alice (35 ms) (id = 222)",
                                         "4: Bob (35 ms, Admin) (id = 765)"}
              : std::vector<std::string>{"2: Host (Server)", "3: Alice (35 ms)", "4: Bob (35 ms, Admin)"};
    EXPECT_EQ(ChatLines(), expected) << c.master << c.voted << c.host;
  }
  // The list is written to the local chat from the identities the client already has, so nothing
  // is sent.
  EXPECT_TRUE(client->GetMessageQueue().Size() == 0);
}

TEST_F(ClientChatCommandsTest, DisplayTextByRights) {
  struct Case {
    int32_t rights;
    const char *text;
  };
  // The rights are bits, and the stronger one wins: 8 hides the others and the ping, so 8 | 2 | 4
  // shows just "Server", and 2 outweighs 4, so 6 shows "Admin" and not "*Admin*".
  const Case cases[] = {
      {0, "Alice (35 ms)"},         {8, "Alice (Server)"},           {2, "Alice (35 ms, Admin)"},
      {4, "Alice (35 ms, *Admin*)"}, {8 | 2 | 4, "Alice (Server)"}, {2 | 4, "Alice (35 ms, Admin)"},
  };
  PlayerIdentity identity;
  identity.name = "Alice";
  identity.avgPing = 35;
  for (const Case &c : cases) {
    identity.rights = c.rights;
    EXPECT_STREQ(NetworkClient::GetPlayerDisplayText(identity).Data(), c.text) << c.rights;
  }
  // A name with format marks is shown as it is.
  identity.name = "%s%n";
  identity.rights = 0;
  EXPECT_STREQ(NetworkClient::GetPlayerDisplayText(identity).Data(), "%s%n (35 ms)");
}

// A server that kicks no one for real, only records the kicks.
class KickRecordingServer : public NetworkServer {
public:
  using NetworkServer::NetworkServer;
  // The base method is not called, so the player stays connected. The text is dropped, and kicks
  // keeps the order of the calls.
  void KickOff(int32_t player, int32_t reason, const RString &text) override {
    kicks.push_back({player, reason});
  }
  std::vector<std::pair<int32_t, int32_t>> kicks;
};

TEST_F(ClientChatCommandsTest, KickTypedOnTheHostReachesTheServer) {
  KickRecordingServer server(nullptr, RString("t"), RString(), 32, 0);
  pair.LinkServer(clock.transport);
  pair.nextPlayer = BotId;
  NetworkClientEndpoint bot(&manager, 0);
  ASSERT_EQ(clienttest::ReceiveServerFormats(bot), NMTN - 4);
  // The bot is a second client with an identity list of its own. The Bob added in SetUp is not in
  // it, so without this entry the name would not be found.
  PlayerIdentity bob;
  bob.player = BobId;
  bob.playerid = 4;
  bob.name = "Bob";
  bot.GetIdentities().Add(bob);
  // Hosting alone gives the right to kick here, as the bot is not made game master.
  manager.host = true;
  EXPECT_TRUE(bot.ProcessChatCommand(RString("#kick Bob")));
  ASSERT_EQ(bot.GetMessageQueue().Size(), 1);
  // The chat line only queues the kick. It goes out when the queue is encoded, and the server acts
  // on it in its updates, with reason 0.
  ASSERT_GE(bot.EncodeMessages(1, bot.GetMessageQueue(), 0, 1, NMFGuaranteed), 0);
  server.OnUpdate();
  server.OnUpdate();
  EXPECT_EQ(server.kicks, (std::vector<std::pair<int32_t, int32_t>>{{BobId, 0}}));
}

} // namespace clientchatcommandstest
