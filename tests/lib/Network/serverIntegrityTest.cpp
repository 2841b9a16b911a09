// The server's checks of its players' data: the accepted keys, the
// signature questions with their deadlines and random checks, the
// integrity questions and answers, the narrowing-down of a differing
// configuration class, the time-outs and the announcements, and the
// deadlines across the wrap of the application time.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "El/Common/crc32.hpp"
#include "El/Hooks/serviceHooks.hpp"
#include "El/Math/random.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Network/integrityMessages.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Ui/chat.hpp"
#include "tests/lib/Network/serverTransportFixture.hpp"
#include "tests/lib/Network/sessionTransportPair.hpp"
#include "tests/lib/Ui/userFolderFixture.hpp"
#include "tests/support/runProgram.hpp"
#include "tests/support/tempDir.hpp"

namespace serverintegritytest {

// A manager that records the chat lines the server sends to every player.
class IntegrityChatManager : public NetworkManager {
public:
  // Records the text and does not call the base class. A null string is stored as "", because a
  // std::string cannot be built from a null pointer.
  void Chat(int32_t, const RString &, const AutoArray<NetworkObject *> &, const RString &text) override {
    chats.push_back(text.Data() ? text.Data() : "");
  }
  // In order of arrival, so tests compare the whole list and thereby also prove that nothing else
  // was announced.
  std::vector<std::string> chats;
};

// The arguments of one SendNetworkMessage call. The Ref holds the message, so a test can still
// read its fields after the server has finished with it.
struct SentIntegrityMessage {
  int32_t to;
  int32_t type;
  Ref<NetworkMessage> message;
  int32_t flags;
};

// The server under test. Its two overrides take a note and then forward to NetworkServer, so the
// real behaviour goes on underneath the records.
class IntegrityServer : public NetworkServer {
public:
  using NetworkServer::NetworkServer;
  // The entry is made before the base class runs, so a message is listed whatever the real send
  // returns.
  int32_t SendNetworkMessage(int32_t to, NetworkMessage *message, int32_t type, int32_t flags) override {
    sent.push_back({to, type, Ref<NetworkMessage>(message), flags});
    return NetworkServer::SendNetworkMessage(to, message, type, flags);
  }
  // Records the report itself, not its effect: a player without an identity is listed here
  // although no kick follows.
  void OnHackedData(int32_t player, const RString &file) override {
    hacked.push_back(player);
    NetworkServer::OnHackedData(player, file);
  }
  // Counts the recorded operations whose text equals the call exactly, arguments included, as in
  // "KickOff 5 2". Forget() does not clear that list, so a test that needs the effect of one step
  // takes the difference of two counts.
  int Calls(const std::string &call) const {
    int n = 0;
    for (int i = 0; i < GetOperationCalls().Size(); ++i) n += call == GetOperationCalls()[i].Data();
    return n;
  }
  // The pointers lead into the sent vector. Another send may move its elements and Forget()
  // destroys them, so read the result before calling the server again and ask anew afterwards.
  std::vector<const SentIntegrityMessage *> Sent(int32_t type) const {
    std::vector<const SentIntegrityMessage *> found;
    for (const SentIntegrityMessage &s : sent)
      if (s.type == type) found.push_back(&s);
    return found;
  }
  // Forget() empties this list together with _answered, which is an index into it.
  std::vector<SentIntegrityMessage> sent;
  std::vector<int32_t> hacked;
};

// The working folder of a test, put back at the end.
class WorkingFolderScope {
public:
  // The old folder is read in the initialiser, before the body changes it. The current folder
  // belongs to the whole process. Declare the scope after the TempDir it enters: destructors run
  // in reverse order, so the folder is left before the TempDir object goes away.
  explicit WorkingFolderScope(const std::filesystem::path &folder) : _previous(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~WorkingFolderScope() { std::filesystem::current_path(_previous); }
  WorkingFolderScope(const WorkingFolderScope &) = delete;
  WorkingFolderScope &operator=(const WorkingFolderScope &) = delete;

private:
  std::filesystem::path _previous;
};

// Runs the test-only signing tool in the folder.
void SignTool(const std::vector<std::string> &args, const std::string &folder) {
  // An ASSERT leaves just this function, not the calling test, which goes on without the key or
  // signature file. The tool's error output is in the failure text.
  const testsupport::RunResult run = testsupport::RunProgram(CT_SIGN_TOOL, args, folder);
  ASSERT_EQ(run.exitCode, 0) << run.err;
}

// The server's configuration: the classes below CfgTest enter the check
// value (access 3).
constexpr const char *ServerConfigText = "class CfgTest { access = 3; v = 0;\n"
                                         "  class A { x = 1; class B { y = 2; }; class C { z = 3; }; };\n"
                                         "  class L { l = 1; };\n"
                                         "  class M { m = 1; };\n"
                                         "};\n";

// The check value a client with its own configuration answers, resolved
// as the clients resolve a question's path ("cfg/..." below the root).
int32_t ClientCheckValue(const ParamFile &config, const std::string &path) {
  // Made by the global hook that SetUp() points at the CRC functions, so this side and the server
  // sum with the same method.
  std::unique_ptr<SumCalculator> sum(GParamSumCalculatorFunctions->CreateSumCalculator());
  sum->Reset();
  // "cfg/CfgTest/A" is split at index 3 and looks up "CfgTest/A" below the root. A path without a
  // slash, such as "CfgTest" or "cfg", falls to the other branch and sums the whole configuration.
  // The class found is dereferenced unchecked, so the path must exist in the client's
  // configuration too.
  const size_t slash = path.find('/');
  if (slash != std::string::npos && path.substr(0, slash) == "cfg")
    config.FindClassPath(path.substr(slash + 1).c_str())->CalculateCheckValue(*sum);
  else
    config.CalculateCheckValue(*sum);
  // Same 32 bits, read as signed, because the answer message carries an int32_t.
  return int32_t(sum->GetResult());
}

// Gives each test a server with known players, a known configuration and a clock that the test
// sets by hand. The global sum functions, random generator, configuration, string table and chat
// list are shared by the process, so SetUp() and TearDown() must stay mirror images.
class ServerIntegrityTest : public ::testing::Test {
protected:
  // Order matters: the sum functions, the random generator and the configuration have to be in
  // place before MakeServer(), since creating the player records already draws random numbers.
  void SetUp() override {
    _savedSum = GParamSumCalculatorFunctions;
    GParamSumCalculatorFunctions = CRCSumCalculatorHook();
    _savedRandom = GRandGen;
    // A constant seed makes the draws the same on every run.
    GRandGen = RandomGenerator(0, 4242);
    GChatList().Clear();
    // The three lines pair with the question types: type 0 reports modified data, type 1 a
    // modified program and type 2 a modified file. The expected chat texts in the tests are built
    // from these rows.
    const std::string csv = "LANGUAGE,English\nSTR_MP_VALIDERROR,%s has modified data\n"
                            "STR_MP_VALIDERROR_1,%s has a modified program\n"
                            "STR_MP_VALIDERROR_2,%s has a modified file\n";
    QIStrStream table(csv.data(), uint32_t(csv.size()));
    LoadIntoStringtable("Global", table, 0.0f, true, false);
    // Emptied first, so no class left by an earlier test enters the check values.
    Pars().Clear();
    ASSERT_EQ(Pars().ParseText(ServerConfigText, strlen(ServerConfigText), "Config"), LSOK);
    MakeServer();
  }
  // The server goes first, so its destructor still runs with the test's configuration, strings and
  // sum functions in place.
  void TearDown() override {
    server.reset();
    Pars().Clear();
    ClearStringtables();
    GChatList().Clear();
    GRandGen = _savedRandom;
    GParamSumCalculatorFunctions = _savedSum;
  }

  // The bot client and the players 5 and 6 with identities; 7 has a
  // record only.
  void MakeServer() {
    // Without this reset the assignment below would construct the new server while the old one
    // still lives.
    server.reset();
    server = std::make_unique<IntegrityServer>(&manager, RString("t"), RString(), 32, 0);
    // Each record draws its first random check when it is added, so this order decides which draw
    // belongs to which player. The random check tests replay the draws as 2, 5, 6, 7.
    for (int32_t player : {2, 5, 6, 7}) {
      server->AddPlayerInfo(player, false, RString(("P" + std::to_string(player)).c_str()));
      if (player == 7) continue;
      PlayerIdentity identity;
      identity.player = player;
      identity.version = 102;
      server->AddIdentity(identity, nullptr);
    }
    // Whatever the set-up sent or announced must not count in the test.
    Forget();
  }
  // Drops what was sent and announced so far.
  void Forget() {
    // The sent list and _answered have to be reset together: with _answered left at 4 and an empty
    // list, AnswerAsClient() would skip the next four messages. Player records, open questions,
    // investigations and the clock's time stay as they are.
    server->sent.clear();
    server->hacked.clear();
    _answered = 0;
    manager.chats.clear();
    GChatList().Clear();
    clock.logs.clear();
  }
  // Dereferences the record, so the player must have one; the tests do not pass the unknown player
  // 40 here. The reference ends with the server, so fetch it again after MakeServer().
  NetworkPlayerInfo &Player(int32_t player) { return *server->GetPlayerInfo(player); }
  // False also for a player without an identity, such as 7. For that player look at the hacked
  // list instead.
  bool Kicked(int32_t player) {
    const PlayerIdentity *identity = server->FindIdentity(player);
    return identity && identity->kickInProgress;
  }
  // Index 0 of the chat list is the newest row. Walking from the end gives the oldest first, the
  // same order as manager.chats, so the two can be compared directly.
  std::vector<std::string> ChatRows() const {
    std::vector<std::string> rows;
    for (int i = GChatList().Size() - 1; i >= 0; --i) rows.push_back(GChatList()[i]._text.Data());
    return rows;
  }
  // In stored order, which is the order of asking: after questions 1, 2 and 3 with 2 answered this
  // gives {1, 3}.
  std::vector<int32_t> QuestionIds(int32_t player) {
    std::vector<int32_t> ids;
    for (const IntegrityQuestionRecord &q : Player(player).integrityQuestions) ids.push_back(q.id);
    return ids;
  }
  // A player's message as it arrives at the server's handler.
  void Deliver(int32_t from, NetworkSimpleObject &object) {
    const int32_t type = object.GetNMType(NMCCreate);
    Ref<NetworkMessage> message(server->CreateMessage(type).release());
    // The last argument is true to write the object into the message; AnswerAsClient() passes
    // false to read one out.
    NetworkMessageContext ctx(message.GetRef(), server->GetFormat(type), NMCCreate, true);
    ctx.SetComponent(server.get());
    ASSERT_EQ(object.TransferMsg(ctx), TMOK);
    server->HandleMessage(from, message.GetRef(), type);
  }
  // The id 0 names no question: the server then takes the player's oldest open question of the
  // given type.
  void Answer(int32_t from, int32_t id, int32_t type, int32_t value) {
    IntegrityAnswerMessage answer;
    answer.id = id;
    answer.type = type;
    answer.answer = value;
    Deliver(from, answer);
  }
  // The client side of the questions: every integrity question sent to
  // the player since the last call is answered with the check value of the
  // client's configuration.
  void AnswerAsClient(int32_t player, const ParamFile &config) {
    // Questions are collected first and answered after the loop. Handling an answer may make the
    // server send again, which would grow the vector while an element of it is being referenced.
    std::vector<std::pair<int32_t, std::string>> questions;
    for (size_t i = _answered; i < server->sent.size(); ++i) {
      const SentIntegrityMessage &s = server->sent[i];
      if (s.to != player || s.type != NMTIntegrityQuestion) continue;
      IntegrityQuestionMessage question;
      NetworkMessageContext ctx(s.message.GetRef(), server->GetFormat(NMTIntegrityQuestion), NMCCreate, false);
      ctx.SetComponent(server.get());
      ASSERT_EQ(question.TransferMsg(ctx), TMOK);
      questions.push_back({question.id, question.name.Data() ? question.name.Data() : ""});
    }
    // Moves past everything sent so far, messages to other players included, so this suits tests
    // that follow one player at a time. It is set before the answers go out, so questions they may
    // trigger are left for the next call.
    _answered = server->sent.size();
    // The answer type is 0 throughout, so only configuration questions fit here, not file or
    // program ones.
    for (const auto &[id, path] : questions) Answer(player, id, 0, ClientCheckValue(config, path));
  }
  // Frames of the player's investigations, each followed by the client's
  // answers, until slot 0 is empty (at most 50).
  void Investigate(int32_t player, const ParamFile &config) {
    // One frame may merely enter a class without asking, so a frame without a question is normal.
    // The limit turns a walk that does not end into a failed expectation instead of a hang.
    for (int frame = 0; frame < 50 && Player(player).investigations[0]; ++frame) {
      server->ProceedInvestigations(Player(player));
      AnswerAsClient(player, config);
    }
    EXPECT_FALSE(Player(player).investigations[0]) << "the investigation ended";
  }
  // EXPECT rather than ASSERT, as ASSERT needs a function returning void. The name "Client"
  // becomes the root's name and shows up in class paths taken from this configuration.
  static std::unique_ptr<ParamFile> ClientConfig(const std::string &text) {
    auto config = std::make_unique<ParamFile>();
    EXPECT_EQ(config->ParseText(text.data(), text.size(), "Client"), LSOK);
    return config;
  }
  // The server's configuration text with one run of it swapped for another.
  static std::string Changed(const std::string &from, const std::string &to) {
    // Just the first occurrence is replaced, and it must exist: with npos as position, replace()
    // throws std::out_of_range. The tests change values and keep the classes, so each path of the
    // server also exists at the client.
    std::string text = ServerConfigText;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  }

  // The server holds a pointer to the manager. Members are destroyed in reverse order, so clock
  // and manager outlive the server even without TearDown().
  servertest::ServerClock clock;
  IntegrityChatManager manager;
  std::unique_ptr<IntegrityServer> server;
  // Index in server->sent of the first message AnswerAsClient() has not yet looked at.
  size_t _answered = 0;

private:
  // The globals as SetUp() found them. The generator is kept as a copy of its whole state, so the
  // tests' draws leave no trace.
  SumCalculatorFunctions *_savedSum = nullptr;
  RandomGenerator _savedRandom;
};

// ---- keys ----

TEST_F(ServerIntegrityTest, LoadKeysTakesTheCurrentFolderThenTheUserFolder) {
  testsupport::TempDir work, documents;
  uitest::UserFolderScope user(documents.Path().string());
  std::filesystem::create_directories(work.Path() / "Keys");
  const std::string keys = (work.Path() / "Keys").string();
  // Key names differ from the file names, which shows that the name comes from the key itself. The
  // upper-case extension of b.ZQKEY has to be accepted as well, while notes.txt must be passed
  // over.
  SignTool({"key", "seed:1:1024", "first", "a.zqkey"}, keys);
  SignTool({"key", "seed:2:1024", "second", "b.ZQKEY"}, keys);
  SignTool({"key", "seed:3:1024", "third", "c.zqkey"}, keys);
  work.Write("Keys/notes.txt", "not a key");
  std::filesystem::create_directories(user.Folder() + "/Keys");
  SignTool({"key", "seed:4:1024", "users", "d.zqkey"}, user.Folder() + "/Keys");

  // LoadKeys() finds "Keys" relative to the current folder, so the scope has to stand before the
  // call.
  WorkingFolderScope here(work.Path());
  server->LoadKeys();
  EXPECT_TRUE(server->GetDataSignatures());
  std::vector<std::string> names;
  for (const DataSignatureKey &key : server->GetAcceptedKeys()) {
    names.push_back(key.name.Data());
    EXPECT_GT(key.key.Size(), 0);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"first", "second", "third", "users"}));
}

// An empty key list does not switch the checks off. Later tests rely on this: they call LoadKeys()
// in an empty folder just to turn signatures on.
TEST_F(ServerIntegrityTest, WithoutKeyFoldersSignaturesAreStillOn) {
  testsupport::TempDir work;
  WorkingFolderScope here(work.Path());
  server->LoadKeys();
  EXPECT_TRUE(server->GetDataSignatures());
  EXPECT_EQ(server->GetAcceptedKeys().Size(), 0);
}

// ---- signature questions ----

TEST_F(ServerIntegrityTest, ASignatureAskIsSentOnceAndAwaitedFor90Seconds) {
  clock.now = 5000;
  server->AskDataSignature(5, 7, 1);
  const auto asks = server->Sent(NMTDataSignatureAsk);
  ASSERT_EQ(asks.size(), 1u);
  EXPECT_EQ(asks[0]->to, 5);
  EXPECT_EQ(asks[0]->flags, NMFGuaranteed);
  const auto &data = static_cast<const NetworkMessageDataSignatureAsk &>(*asks[0]->message);
  EXPECT_EQ(data.index, 7);
  EXPECT_EQ(data.level, 1);
  ASSERT_EQ(Player(5).signatureAsks.Size(), 1);
  EXPECT_EQ(Player(5).signatureAsks[0].deadline, 95000);

  // A repeated ask at 8000 must not send again or move the deadline from 5000 + 90000 = 95000 to
  // 98000; otherwise repeated asks could put off the kick. Player 40 has no record, so nothing is
  // sent there either.
  clock.now = 8000;
  server->AskDataSignature(5, 7, 1);
  server->AskDataSignature(40, 7, 1);
  EXPECT_EQ(server->Sent(NMTDataSignatureAsk).size(), 1u);
  ASSERT_EQ(Player(5).signatureAsks.Size(), 1);
  EXPECT_EQ(Player(5).signatureAsks[0].deadline, 95000) << "the old deadline stays";
}

TEST_F(ServerIntegrityTest, FirstRandomCheckWrapsNearTheEndOfTheClock) {
  // A server up for almost 25 days: the first check's time wraps in 32 bits
  // (the sanitizer build reports a signed overflow otherwise).
  clock.now = std::numeric_limits<int32_t>::max() - 10;
  // The copy taken below replays what the server will draw. Player 2 is added first and so takes
  // the first value.
  GRandGen = RandomGenerator(0, 777);
  RandomGenerator draws = GRandGen;
  MakeServer();
  const float r = draws.NextFloat();
  // The sum is formed in uint32_t, where wrapping is defined. Even before the random part,
  // 2147483637 + 40000 passes the largest int32_t and comes out as -2147443659.
  EXPECT_EQ(Player(2).nextRandomCheck,
            int32_t(uint32_t(clock.now) + 40000u + uint32_t(std::lround(r * 40000.0f))));
}

TEST_F(ServerIntegrityTest, RandomChecksFollowTheDrawsAndSkipTheBotClient) {
  testsupport::TempDir work;
  WorkingFolderScope here(work.Path());
  for (bool keys : {true, false}) {
    SCOPED_TRACE(keys);
    clock.now = 1000;
    GRandGen = RandomGenerator(0, 777);
    // A copy of the generator in the same state. It must be advanced exactly as often and in the
    // same order as the server draws, so an added or dropped draw in the server breaks the
    // expectations below.
    RandomGenerator draws = GRandGen;
    MakeServer(); // the records draw their first check in order: 2, 5, 6, 7
    // No key folder exists here; the call is needed because it turns the signature checks on.
    if (keys) server->LoadKeys();
    for (int32_t player : {2, 5, 6, 7}) {
      const float r = draws.NextFloat();
      // The first check falls 40 to 80 seconds after the record was made, here between 41000 and
      // 81000.
      EXPECT_EQ(Player(player).nextRandomCheck, 1000 + 40000 + int32_t(std::lround(r * 40000.0f)));
    }
    const int32_t due = Player(5).nextRandomCheck;
    // At the exact time nothing happens yet; the check has to be past, as with the deadlines.
    clock.now = due;
    server->CheckDataSignatures(Player(5));
    EXPECT_TRUE(server->Sent(NMTDataSignatureAsk).empty()) << "not yet past";

    clock.now = due + 1;
    // With signatures on the server draws twice, first the index and then the next time. With them
    // off it draws once, for the time alone, so r serves as next.
    const float r = draws.NextFloat(), next = keys ? draws.NextFloat() : r;
    server->CheckDataSignatures(Player(5));
    server->CheckDataSignatures(Player(2));
    const auto asks = server->Sent(NMTDataSignatureAsk);
    if (keys) {
      ASSERT_EQ(asks.size(), 1u);
      EXPECT_EQ(asks[0]->to, 5);
      // Subtracting a half before rounding to nearest cuts the fraction off: a draw of 0.1 gives
      // 3276.8 - 0.5 = 3276.3 and so the index 3276.
      EXPECT_EQ(static_cast<const NetworkMessageDataSignatureAsk &>(*asks[0]->message).index,
                int32_t(std::lrint(double(r) * 32768.0 - 0.5)));
      EXPECT_EQ(Player(5).signatureAsks.Size(), 1);
    } else {
      EXPECT_TRUE(asks.empty());
      EXPECT_EQ(Player(5).signatureAsks.Size(), 0);
    }
    // The next time counts from the moment of the check, due + 1, not from the old due time. It
    // moves on with signatures off too.
    const int32_t gap = Player(5).nextRandomCheck - (due + 1);
    EXPECT_EQ(gap, 80000 + int32_t(std::lround(next * 80000.0f)));
    EXPECT_GE(gap, 80000);
    EXPECT_LE(gap, 160000);
    // The first draw from this seed belonged to player 2, the first record made.
    const float botDraw = RandomGenerator(0, 777).NextFloat();
    EXPECT_EQ(Player(2).nextRandomCheck, 1000 + 40000 + int32_t(std::lround(botDraw * 40000.0f)))
        << "the bot client's time never moves";
  }
}

TEST_F(ServerIntegrityTest, AnswersThatDoNotComeIn90SecondsKickOnce) {
  testsupport::TempDir work;
  WorkingFolderScope here(work.Path());
  server->LoadKeys();
  clock.now = 1000;
  // With -1 no random check adds an ask of its own while the clock moves on; the empty lists at
  // the end depend on that.
  Player(5).nextRandomCheck = Player(6).nextRandomCheck = Player(7).nextRandomCheck = -1;
  server->AskDataSignature(5, 3, 1);
  // Dropped as a repeat, so the single missing answer gives one report and one kick.
  server->AskDataSignature(5, 3, 1); // a second draw of the same index
  server->AskDataSignature(7, 3, 1); // no identity
  // 1000 + 90000 = 91000 is the deadline itself, and the wait ends one millisecond later.
  clock.now = 91000;
  server->OnUpdate();
  EXPECT_FALSE(Kicked(5)) << "due, not past";
  clock.now = 91001;
  server->OnUpdate();
  EXPECT_TRUE(Kicked(5));
  // Both are reported, but 7 has no identity and so gets no KickOff call. The expired asks are
  // removed for both, which keeps later updates from reporting them again.
  EXPECT_EQ(server->hacked, (std::vector<int32_t>{5, 7}));
  EXPECT_EQ(server->Calls("KickOff 5 2"), 1);
  EXPECT_EQ(server->Calls("KickOff 7 2"), 0);
  EXPECT_EQ(Player(5).signatureAsks.Size(), 0);
  EXPECT_EQ(Player(7).signatureAsks.Size(), 0);
}

TEST_F(ServerIntegrityTest, AnAnsweredAskKicksNobody) {
  testsupport::TempDir work;
  std::filesystem::create_directories(work.Path() / "Keys");
  work.Write("data.bin", "the data");
  SignTool({"key", "seed:1:1024", "k1", "Keys/k1.zqkey"}, work.Path().string());
  SignTool({"sign", "seed:1:1024", "k1", "data.bin", "data.bin.k1.zqsign"}, work.Path().string());
  WorkingFolderScope here(work.Path());
  server->LoadKeys();
  ASSERT_EQ(server->GetAcceptedKeys().Size(), 1);
  Player(6).nextRandomCheck = -1;
  clock.now = 1000;
  server->AskDataSignature(6, 4, 1);

  // Builds the answer a client with an intact file would give: the key and signature from the
  // signature file plus the hash of the data file. The relative names resolve in the working
  // folder entered above.
  DataSignature signature;
  ASSERT_TRUE(signature.Load("data.bin.k1.zqsign"));
  DataSignatureAnswerMessage answer;
  answer.index = 4;
  answer._filename = "data.bin";
  answer.key.name = signature.name;
  answer.key.key = signature.key;
  answer.signature = signature.signature;
  ASSERT_TRUE(DataSignatures::GetHash(answer._hash, "data.bin"));
  Deliver(6, answer);
  EXPECT_EQ(Player(6).signatureAsks.Size(), 0);
  // Far past the deadline of 91000. The kick stays away because the accepted answer removed the
  // ask, not because time is left.
  clock.now = 200000;
  server->CheckDataSignatures(Player(6));
  EXPECT_TRUE(server->hacked.empty());
  EXPECT_FALSE(Kicked(6));
}

TEST_F(ServerIntegrityTest, ADeadlinePastTheWrapOfTheClockIsStillAhead) {
  testsupport::TempDir work;
  WorkingFolderScope here(work.Path());
  server->LoadKeys();
  Player(5).nextRandomCheck = -1;
  // As int32_t this is -4096, so the deadline is 90000 - 4096 = 85904. An unsigned comparison of
  // the two times would find the deadline long past and kick at once.
  clock.now = int32_t(0xFFFFF000u);
  server->AskDataSignature(5, 9, 1);
  ASSERT_EQ(Player(5).signatureAsks.Size(), 1);
  EXPECT_EQ(Player(5).signatureAsks[0].deadline, 90000 - 4096) << "wrapped past 0";
  // One step before the wrap, the step onto 0, one well after it, and the deadline itself, which
  // is still in time.
  for (uint32_t elapsed : {1u, 4096u, 60000u, 90000u}) {
    clock.now = int32_t(0xFFFFF000u + elapsed);
    server->CheckDataSignatures(Player(5));
    EXPECT_FALSE(Kicked(5)) << elapsed;
  }
  // The clock now reads 85905, one past the deadline.
  clock.now = int32_t(0xFFFFF000u + 90001u);
  server->CheckDataSignatures(Player(5));
  EXPECT_TRUE(Kicked(5));
}

// ---- integrity answers ----

TEST_F(ServerIntegrityTest, AnswersAreCheckedAgainstTheServersOwnData) {
  testsupport::TempDir work;
  work.Write("data.txt", "file content");
  WorkingFolderScope here(work.Path());
  // The expected values come from the server's own functions, so the table needs no literal
  // checksums.
  const int32_t rightA = CalculateConfigCheckValue("cfg/CfgTest/A");
  const int32_t rightFile = IntegrityFileChecksum(RString("data.txt"), 0, 2147483647);
  // The wrong file case answers 0, which would be a right answer if the checksum were 0.
  ASSERT_NE(rightFile, 0);

  struct Question {
    int32_t type;
    const char *path;
  };
  // remaining lists the ids still open afterwards, serverRows the rows in the server's own chat
  // list, and toEveryone the lines sent through the manager.
  struct Case {
    const char *label;
    std::vector<Question> asked; // ids 1, 2, ...
    int32_t from, id, type, answer;
    std::vector<int32_t> remaining;
    std::vector<std::string> serverRows, toEveryone;
    bool investigation;
  };
  const std::string wrongA = "P5 has modified data - cfg/CfgTest/A";
  // A wrong file goes to everyone at once. A wrong class is first shown on the server alone and
  // starts an investigation, whose result is announced later. In the id 0 case the file question
  // has id 1 and the class questions 2 and 3, so 2 is the oldest of type 0 and {1, 3} remain.
  const Case cases[] = {
      {"right", {{0, "cfg/CfgTest/A"}}, 5, 1, 0, rightA, {}, {}, {}, false},
      {"wrong class", {{0, "cfg/CfgTest/A"}}, 5, 1, 0, rightA + 1, {}, {wrongA}, {}, true},
      {"wrong file", {{2, "data.txt"}}, 5, 1, 2, 0, {}, {"P5 has a modified file - data.txt"},
       {"P5 has a modified file - data.txt"}, false},
      {"id 0: the oldest of the type", {{2, "data.txt"}, {0, "cfg/CfgTest/A"}, {0, "cfg/CfgTest"}}, 5, 0, 0, rightA,
       {1, 3}, {}, {}, false},
      {"unknown player", {{0, "cfg/CfgTest/A"}}, 40, 1, 0, 0, {1}, {}, {}, false},
      {"no such question", {{0, "cfg/CfgTest/A"}}, 5, 9, 0, 0, {1}, {}, {}, false},
      {"no question of the type", {{0, "cfg/CfgTest/A"}}, 5, 0, 2, 0, {1}, {}, {}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh server for each case, so question ids start at 1 again.
    MakeServer();
    for (const Question &q : c.asked)
      ASSERT_TRUE(server->AskIntegrityQuestion(5, q.type, RString(q.path), 0, q.type == 2 ? 2147483647 : 0, 200000));
    // A marker value: an accepted answer sets it to -1, while an answer that fits no question must
    // leave it alone.
    Player(5).nextQuestionTime = 12345;
    Forget();
    Answer(c.from, c.id, c.type, c.answer);
    EXPECT_EQ(QuestionIds(5), c.remaining);
    EXPECT_EQ(ChatRows(), c.serverRows);
    EXPECT_EQ(manager.chats, c.toEveryone);
    EXPECT_EQ(bool(Player(5).investigations[0]), c.investigation);
    EXPECT_EQ(Player(5).nextQuestionTime, c.remaining.size() < c.asked.size() ? -1 : 12345);
  }
  const std::string expectedLine =
      "P5 - cfg/CfgTest/A: Received answer " + std::to_string(rightA + 1) + ", expected " + std::to_string(rightA);
  // Repeats the wrong class case on its own, to look at the log line and at the class where the
  // investigation starts.
  MakeServer();
  ASSERT_TRUE(server->AskIntegrityQuestion(5, 0, RString("cfg/CfgTest/A"), 0, 0, 200000));
  Answer(5, 1, 0, rightA + 1);
  EXPECT_TRUE(clock.Logged(expectedLine));
  // The slot holds a base type, so the cast also proves which kind of investigation was started.
  const auto *investigation =
      dynamic_cast<const IntegrityInvestigationConfig *>(Player(5).investigations[0].GetRef());
  ASSERT_NE(investigation, nullptr);
  EXPECT_STREQ(IntegrityInvestigationConfig::ClassPath(*investigation->GetRoot()).Data(), "cfg/CfgTest/A");
}

TEST_F(ServerIntegrityTest, ProgramCheckAnswersOnlyRemoveTheirQuestion) {
  ASSERT_TRUE(server->AskIntegrityQuestion(5, 1, RString("exe"), 0, 0, 200000));
  // The value is passed on to OnProgramCheckAnswer and not compared here, so even an arbitrary 77
  // gives no chat row.
  Answer(5, 1, 1, 77);
  EXPECT_TRUE(QuestionIds(5).empty());
  EXPECT_EQ(server->Calls("OnProgramCheckAnswer 5 77"), 1);
  EXPECT_TRUE(ChatRows().empty());
}

TEST_F(ServerIntegrityTest, QuestionsPastTheirDeadlineAreAnnouncedToEveryone) {
  clock.now = 1000;
  ASSERT_TRUE(server->AskIntegrityQuestion(5, 2, RString("data.txt"), 0, 10, 1000));
  ASSERT_TRUE(server->AskIntegrityQuestion(6, 0, RString("cfg/CfgTest"), 0, 0, 5000));
  // The deadlines are 1000 + 1000 = 2000 for player 5 and 1000 + 5000 = 6000 for player 6. Each
  // question lasts through its deadline and is dropped one millisecond later.
  clock.now = 2000;
  server->CheckIntegrityQuestionTimeouts();
  EXPECT_EQ(QuestionIds(5).size(), 1u) << "due, not past";
  clock.now = 2001;
  server->OnUpdate();
  EXPECT_TRUE(QuestionIds(5).empty());
  EXPECT_EQ(QuestionIds(6).size(), 1u);
  clock.now = 6001;
  server->OnUpdate();
  EXPECT_TRUE(QuestionIds(6).empty());
  // The wording follows the question's type. Unlike a wrong answer, a time-out names no file or
  // class.
  EXPECT_EQ(manager.chats, (std::vector<std::string>{"P5 has a modified file", "P6 has modified data"}));
  EXPECT_EQ(ChatRows(), manager.chats);
}

TEST_F(ServerIntegrityTest, NameAndDetailAreNeverReadAsFormats) {
  // A player's name is free text, so percent signs in name or detail must come out unchanged and
  // must not consume arguments.
  server->AddPlayerInfo(8, false, RString("%s%d"));
  Forget();
  server->ReportModifiedData(8, 2, RString("%n%s"), true);
  // With false as the last argument the line stays in the server's own list, and an empty detail
  // leaves out the " - " part.
  server->ReportModifiedData(8, 1, RString(), false);
  EXPECT_EQ(manager.chats, (std::vector<std::string>{"%s%d has a modified file - %n%s"}));
  EXPECT_EQ(ChatRows(), (std::vector<std::string>{"%s%d has a modified file - %n%s", "%s%d has a modified program"}));
}

TEST_F(ServerIntegrityTest, AskAboutFileAsksEveryPlayerAboutTheWholeFile) {
  clock.now = 3000;
  // The player number -1 stands for everyone with a record, the bot client and player 7 without an
  // identity included.
  server->AskAboutFile(RString("data\\x.bin"), -1);
  const auto questions = server->Sent(NMTIntegrityQuestion);
  ASSERT_EQ(questions.size(), 4u);
  std::vector<int32_t> to;
  for (const SentIntegrityMessage *s : questions) {
    to.push_back(s->to);
    EXPECT_EQ(s->flags, NMFGuaranteed | 2);
    const auto &data = static_cast<const NetworkMessageIntegrityQuestion &>(*s->message);
    EXPECT_EQ(data.type, 2);
    EXPECT_EQ(data.offset, 0);
    EXPECT_EQ(data.size, 2147483647);
    EXPECT_STREQ(data.name.Data(), "data\\x.bin");
  }
  EXPECT_EQ(to, (std::vector<int32_t>{2, 5, 6, 7}));
  ASSERT_EQ(Player(6).integrityQuestions.Size(), 1);
  // 3000 + 200000: file questions get 200 seconds.
  EXPECT_EQ(Player(6).integrityQuestions[0].deadline, 203000);
  EXPECT_TRUE(clock.Logged("Asking P6 about file data\\x.bin"));
  // Ids are counted for each player separately: 5 now holds 1 and 2, while 6 still has just 1. A
  // question to an unknown player is refused with false.
  server->AskAboutFile(RString("y.bin"), 5);
  EXPECT_EQ(QuestionIds(5), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(QuestionIds(6), (std::vector<int32_t>{1}));
  EXPECT_FALSE(server->AskIntegrityQuestion(40, 2, RString("y.bin"), 0, 1, 1000));
}

TEST_F(ServerIntegrityTest, TheFileRegionChecksumReadsTheRangeOnly) {
  testsupport::TempDir work;
  std::string big(200000, '\0');
  // The first term alone repeats every 256 bytes. The second shifts the pattern along, so that a
  // read from a wrong offset changes the checksum.
  for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7 + i / 251);
  work.Write("big.bin", big);
  WorkingFolderScope here(work.Path());
  CRCCalculator crc;
  struct Case {
    int32_t offset, size;
    size_t from, length;
  };
  // A range past the end is cut: from 199990 ten bytes remain of the 50 asked for. A start at or
  // behind the end and a size of 0 give the checksum of no bytes. In the sixth case offset plus
  // size exceeds int32_t, so the end of the range cannot be formed by a plain 32-bit addition.
  const Case cases[] = {
      {0, 2147483647, 0, big.size()}, {3, 4, 3, 4},     {70000, 100000, 70000, 100000},
      {199990, 50, 199990, 10},       {200000, 5, 0, 0}, {300000, 2147483647, 0, 0},
      {10, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.offset) + " " + std::to_string(c.size));
    EXPECT_EQ(uint32_t(IntegrityFileChecksum(RString("big.bin"), c.offset, c.size)),
              crc.CRC(big.data() + c.from, int32_t(c.length)));
  }
  // A file that cannot be found gives the same value as an empty one.
  EXPECT_EQ(IntegrityFileChecksum(RString("missing.bin"), 0, 10), int32_t(crc.CRC("", 0)));
}

// ---- the configuration investigation ----

TEST_F(ServerIntegrityTest, TheInvestigationNamesTheDeepestDifferingClass) {
  struct Case {
    const char *label;
    std::string clientConfig;
    const char *start;
    std::string announced;
  };
  // In the first case the classes B and C below A match, so A itself is named. In the others the
  // walk has to pass matching classes, such as L, before it reaches the differing one.
  const Case cases[] = {
      {"the class's own value differs", Changed("x = 1;", "x = 9;"), "cfg/CfgTest/A",
       "P5 has modified data - cfg/CfgTest/A"},
      {"L right, M wrong", Changed("m = 1;", "m = 5;"), "cfg/CfgTest", "P5 has modified data - cfg/CfgTest/M"},
      {"a class two levels down", Changed("z = 3;", "z = 4;"), "cfg/CfgTest", "P5 has modified data - cfg/CfgTest/A/C"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    MakeServer();
    _answered = 0;
    const std::unique_ptr<ParamFile> client = ClientConfig(c.clientConfig);
    ASSERT_TRUE(server->AskIntegrityQuestion(5, 0, RString(c.start), 0, 0, 200000));
    // This wrong first answer is what fills slot 0; Investigate() then drives the walk from there.
    AnswerAsClient(5, *client);
    ASSERT_TRUE(Player(5).investigations[0]);
    EXPECT_EQ(ChatRows(), (std::vector<std::string>{"P5 has modified data - " + std::string(c.start)}));
    Investigate(5, *client);
    // Everyone sees just the final class. The starting class went to the server's chat list alone.
    EXPECT_EQ(manager.chats, (std::vector<std::string>{c.announced}));
  }
  // MakeServer() clears the log for each case, so this line stems from the last one: B matches
  // there but is asked about before C is found.
  EXPECT_TRUE(clock.Logged("Asking player P5 about cfg/CfgTest/A/B"));
}

TEST_F(ServerIntegrityTest, AnInvestigationOfAValueOrWithoutAnswersEnds) {
  // A path naming a value entry: nothing to walk, nothing announced.
  IntegrityInvestigationConfig value(RString("cfg/CfgTest/A/x"));
  // The path leads to x, a value and not a class, so there is no root and the first frame ends the
  // investigation without a question.
  EXPECT_EQ(value.GetRoot(), nullptr);
  Player(5).investigations[0] = new IntegrityInvestigationConfig(RString("cfg/CfgTest/A/x"));
  server->ProceedInvestigations(Player(5));
  EXPECT_FALSE(Player(5).investigations[0]);
  EXPECT_TRUE(manager.chats.empty());
  EXPECT_TRUE(server->Sent(NMTIntegrityQuestion).empty());

  // No answer within 120 s.
  clock.now = 1000;
  Player(5).investigations[0] = new IntegrityInvestigationConfig(RString("cfg/CfgTest"));
  // Entering and asking take a frame each, so two calls are needed before a question exists.
  server->ProceedInvestigations(Player(5)); // enters A
  server->ProceedInvestigations(Player(5)); // asks about A
  ASSERT_EQ(server->Sent(NMTIntegrityQuestion).size(), 1u);
  const auto *walk = dynamic_cast<const IntegrityInvestigationConfig *>(Player(5).investigations[0].GetRef());
  ASSERT_NE(walk, nullptr);
  // The walk waits 120 seconds, until 1000 + 120000, whereas the question it sent runs 200
  // seconds. The investigation therefore gives up first, while its question is still open.
  EXPECT_EQ(walk->GetDeadline(), 121000);
  EXPECT_EQ(Player(5).integrityQuestions[0].deadline, 201000);
  clock.now = 121000;
  server->ProceedInvestigations(Player(5));
  EXPECT_TRUE(Player(5).investigations[0]) << "due, not past";
  clock.now = 121001;
  server->ProceedInvestigations(Player(5));
  EXPECT_FALSE(Player(5).investigations[0]);
  // The time-out is announced to everyone, with its own text in the place where a class path would
  // stand.
  EXPECT_EQ(manager.chats, (std::vector<std::string>{"P5 has modified data - Time out (probably cheat is used)"}));
}

TEST_F(ServerIntegrityTest, ClassPathsBeginWithCfg) {
  // The server's root is written "cfg" although SetUp() parsed it under the name "Config". Another
  // configuration shows its own name, as "Client" below.
  EXPECT_STREQ(IntegrityInvestigationConfig::ClassPath(Pars()).Data(), "cfg");
  ParamEntryPtr b = Pars() >> "CfgTest" >> "A" >> "B";
  ASSERT_TRUE(b);
  EXPECT_STREQ(IntegrityInvestigationConfig::ClassPath(*b->GetClassInterface()).Data(), "cfg/CfgTest/A/B");
  const std::unique_ptr<ParamFile> other = ClientConfig(ServerConfigText);
  EXPECT_STREQ(IntegrityInvestigationConfig::ClassPath(*(*other >> "CfgTest")->GetClassInterface()).Data(),
               "Client/CfgTest");
}

TEST_F(ServerIntegrityTest, PeriodicQuestionsWaitForInvestigationsAndOpenQuestions) {
  struct Case {
    const char *label;
    bool investigation, openQuestion;
    int32_t nextTime;
    bool asked;
  };
  // The time 500 is due at clock 1000, and -1 means that no question is planned. The last two rows
  // are due as well, so just the running work holds them back.
  const Case cases[] = {
      {"due", false, false, 500, true},
      {"never", false, false, -1, false},
      {"not yet", false, false, 5000, false},
      {"an investigation runs", true, false, 500, false},
      {"a class question is open", false, true, 500, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    MakeServer();
    clock.now = 1000;
    // Slot 2 on purpose: an investigation outside slot 0 must hold the questions back too.
    if (c.investigation) Player(5).investigations[2] = new IntegrityInvestigationConfig(RString("cfg/CfgTest"));
    if (c.openQuestion) ASSERT_TRUE(server->AskIntegrityQuestion(5, 0, RString("cfg/CfgTest"), 0, 0, 200000));
    Player(5).nextQuestionTime = c.nextTime;
    const int before = server->Calls("StartProgramCheck 5 0");
    server->ProceedInvestigations(Player(5));
    EXPECT_EQ(server->Calls("StartProgramCheck 5 0") - before, c.asked ? 1 : 0);
    // A started check clears the time, so the next frame does not start another. A question held
    // back keeps its time and is tried again later.
    EXPECT_EQ(Player(5).nextQuestionTime, c.asked ? -1 : c.nextTime);
    EXPECT_EQ(clock.Logged("Integrity question in progress"), c.openQuestion);
  }
}

// A remote client that answers the server's integrity questions with the
// check values of its own configuration, over the transport pair.
class IntegrityPairClient : public NetworkClientEndpoint {
public:
  // Keeps a reference to the configuration, which must outlive the client.
  explicit IntegrityPairClient(const ParamFile &config)
      : NetworkClientEndpoint(nullptr, RString("host"), RString()), _config(config) {}
  // The base handler is not called; message formats and integrity questions are the sole messages
  // acted on. The formats have to arrive first, because GetFormat() is needed to decode a
  // question.
  void HandleMessage(int32_t, NetworkMessage *message, int32_t type) override {
    if (type == NMTMsgFormat) GetServerFormats().Receive(static_cast<NetworkMessageMsgFormat &>(*message));
    if (type != NMTIntegrityQuestion) return;
    IntegrityQuestionMessage question;
    NetworkMessageContext ctx(message, GetFormat(type), NMCCreate, false);
    ctx.SetComponent(this);
    if (question.TransferMsg(ctx) != TMOK) return;
    IntegrityAnswerMessage answer;
    answer.id = question.id;
    answer.type = question.type;
    answer.answer = ClientCheckValue(_config, question.name.Data() ? question.name.Data() : "");
    SendMsgToServerGuaranteed(&answer);
    ++answered;
  }
  // Encodes and empties the client's guaranteed queue.
  void Flush() {
    // The queue is emptied by hand after encoding; otherwise the next Flush() would send the same
    // answers again.
    AutoArray<NetworkQueuedMessage> &queue = GetMessageQueue();
    if (queue.Size() > 0) EXPECT_GE(EncodeMessages(1, queue, 0, queue.Size(), NMFGuaranteed), 0);
    queue.Clear();
  }
  // Questions that could not be decoded are not counted, since the handler returns before this
  // point.
  int answered = 0;

private:
  const ParamFile &_config;
};

// The first question is about "CfgTest" (no "cfg" base): both sides check
// the whole configuration, and the walk starts at its root.
TEST_F(ServerIntegrityTest, RoundTripOverTheTransportPair) {
  clienttest::SessionTransportPair pair;
  pair.LinkServer(clock.transport);
  clienttest::ClientConfigScope scope("", "Alice");
  const std::unique_ptr<ParamFile> changed = ClientConfig(Changed("y = 2;", "y = 3;"));
  const std::unique_ptr<ParamFile> same = ClientConfig(ServerConfigText);
  // The player number has to be set before the client is constructed, and so does GPlayerName for
  // Bob below. The numbers 3 and 4 are free, as MakeServer() uses 2, 5, 6 and 7.
  pair.nextPlayer = 3;
  IntegrityPairClient alice(*changed);
  GPlayerName = "Bob";
  pair.nextPlayer = 4;
  IntegrityPairClient bob(*same);
  // Lets the server take in the two connections, after which both have player records.
  server->OnUpdate();
  ASSERT_NE(server->GetPlayerInfo(3), nullptr);
  ASSERT_NE(server->GetPlayerInfo(4), nullptr);
  // The formats first, which decode what follows.
  for (int32_t player : {3, 4}) {
    AutoArray<NetworkQueuedMessage> &queue = Player(player)._messageQueue;
    ASSERT_GE(server->EncodeMessages(player, queue, 0, NMTN - 4, NMFGuaranteed), 0);
    queue.Clear();
  }
  for (IntegrityPairClient *client : {&alice, &bob}) client->OnUpdate(), client->OnUpdate();
  // Drops the traffic and chat of connecting, so the checks at the end see the integrity part
  // alone.
  Forget();

  for (int32_t player : {3, 4}) ASSERT_TRUE(server->AskIntegrityQuestion(player, 0, RString("CfgTest"), 0, 0, 200000));
  // Stands in for the network's send loop: the server's queues are encoded and cleared, the
  // clients receive and answer, then the server handles the answers. The walk needs several
  // rounds, and 60 leave it ample room.
  for (int frame = 0; frame < 60; ++frame) {
    for (int32_t player : {3, 4}) {
      AutoArray<NetworkQueuedMessage> &queue = Player(player)._messageQueue;
      for (int i = 0; i < queue.Size(); ++i)
        ASSERT_GE(server->EncodeMessages(player, queue, i, i + 1, NMFGuaranteed), 0);
      queue.Clear();
      // These messages play no part in the questions and are dropped unsent.
      Player(player)._messageQueueNonGuaranteed.Clear();
    }
    for (IntegrityPairClient *client : {&alice, &bob}) {
      client->OnUpdate();
      client->OnUpdate();
      client->Flush();
    }
    server->OnUpdate();
    server->OnUpdate();
  }
  EXPECT_EQ(bob.answered, 1) << "a right answer ends Bob's questions";
  // At least four answers are needed: the whole configuration, then CfgTest, A and B on the way
  // down to the changed y.
  EXPECT_GT(alice.answered, 3);
  EXPECT_FALSE(Player(3).investigations[0]);
  EXPECT_TRUE(Player(3).integrityQuestions.Size() == 0 && Player(4).integrityQuestions.Size() == 0);
  EXPECT_EQ(ChatRows().front(), "Alice has modified data - CfgTest") << "first, to the server alone";
  // The first question covered the whole configuration, yet everyone is told the deepest differing
  // class, with the "cfg" base that the walk adds.
  EXPECT_EQ(manager.chats, (std::vector<std::string>{"Alice has modified data - cfg/CfgTest/A/B"}));
}

} // namespace serverintegritytest
