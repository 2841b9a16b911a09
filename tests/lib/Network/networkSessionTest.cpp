// The network manager's start-up with its host list and session search, its
// teardown, the lookups of its endpoints, the connection indicator, the
// server's session lock and the mission bank of a session, against fake
// transports, endpoints and services that record their calls.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "El/FileServer/fileServerST.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/dataFileNames.hpp"
#include "El/QStream/qbankList.hpp"
#include "El/QStream/qstream.hpp"
#include "Es/Framework/globalAlive.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/windows.hpp"
#include "lib/AI/aiUnit.hpp"
#include "lib/NetTransport/voiceTopologyDiagnostics.hpp"
#include "lib/Network/networkClient.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkServer.hpp"
#include "lib/Network/networkUtilities.hpp"
#include "lib/Network/sessionEnum.hpp"
#include "lib/Network/sessionTransports.hpp"
#include "lib/World/progress.hpp"
#include "tests/lib/Commands/controlErrorLines.hpp"
#include "tests/lib/Engine/textFakes.hpp"
#include "tests/lib/Network/networkTransferFixture.hpp"
#include "tests/lib/Scene/sceneFixtures.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"
#include "tests/lib/World/recordingSound.hpp"
#include "tests/support/tempDir.hpp"

namespace {

// ---- the fakes ----

// What the fake transports and endpoints did, in order, shared by all of
// them in a test.
std::vector<std::string> *GNsiLog = nullptr;
// With no log installed an event is dropped, so a fake that is deleted outside a logging test
// needs no special care.
void NsiNote(const std::string &event) {
  if (GNsiLog) GNsiLog->push_back(event);
}

// How the next fake session enumerator answers, and what it was given.
struct NsiTransportScript {
  bool initResult = true;
  // What Start answers; the search is recorded before this is returned, so a refused search still
  // shows in searches.
  bool startResult = true;
  // GetSessionCount answers 1 from this poll on (counted from 1); 0 never.
  int sessionsFromPoll = 0;
  // Counts polls over the whole life of the script, not per wait. sessionsFromPoll is compared
  // with this running total, so a second wait in the same test goes on from the first one's count.
  int polls = 0;
  int32_t magic = 0;
  // Kept in the script rather than in the transport, so that a test can still read it once the
  // transport is gone.
  int deletions = 0;
  int stops = 0;
  int finds = 0;
  // Per search: the address, the port and the host list given (null: none).
  struct Search {
    std::string address;
    int32_t port;
    bool withHosts;
    // -1 when no list was given, which keeps "no list" apart from "an empty list" (0).
    int hostCount;
  };
  std::vector<Search> searches;
  // Whether a progress was current at each poll.
  std::vector<bool> progressAtPoll;
  // The value of "probe" in the user configuration the factory got ("" for
  // none).
  std::string configProbe;
  // What GetSessions fills in, and the text's reference count inside Find.
  std::vector<SessionInfo> sessions;
  // Taken inside Find, because a reference that is lent just for the call can't be seen once the
  // call has returned.
  int32_t findTextReferences = 0;
};
// The factory gets nothing but the configuration, so the transport reaches its script through this
// global. The transport uses it without a null check, its destructor included, so the manager must
// have deleted its transport before a fixture clears the pointer.
NsiTransportScript *GNsiScript = nullptr;

// A session search without a network: it answers from the installed script and writes there what
// it was asked, so the results outlive it.
class NsiTransport : public SessionEnum {
public:
  ~NsiTransport() override {
    ++GNsiScript->deletions;
    NsiNote("delete transport");
  }
  bool Init(int32_t magic) override {
    GNsiScript->magic = magic;
    return GNsiScript->initResult;
  }
  bool Start(const RString &address, int32_t port, const AutoArray<HostEntry> *hosts) override {
    // The address is copied into a std::string, with a null text recorded as "", so the tests can
    // compare it after the caller's string is gone.
    GNsiScript->searches.push_back(
        {address.Data() ? address.Data() : "", port, hosts != nullptr, hosts ? hosts->Size() : -1});
    return GNsiScript->startResult;
  }
  void Stop() override { ++GNsiScript->stops; }
  int32_t GetSessionCount() const override {
    // The poll is counted before it is compared, which makes the count start at 1: with
    // sessionsFromPoll at 3, the answers are 0, 0, 1 and then 1 for later polls. The method is
    // const, but the count lives in the script and can still change.
    const int poll = ++GNsiScript->polls;
    GNsiScript->progressAtPoll.push_back(CurrentProgress() != nullptr);
    return GNsiScript->sessionsFromPoll > 0 && poll >= GNsiScript->sessionsFromPoll ? 1 : 0;
  }
  void GetSessions(AutoArray<SessionInfo> &sessions) override {
    // The list is emptied and refilled from the script on each call, so marks that an earlier
    // UpdateSessions put on the records don't carry over to the next one.
    sessions.Clear();
    for (const SessionInfo &session : GNsiScript->sessions) sessions.Add(session);
  }
  void Find(int32_t &output, const RString &text, int32_t value) override {
    ++GNsiScript->finds;
    GNsiScript->findTextReferences = text.RefCounter();
    // Mixes both arguments into one number, so a test sees that both arrived: "host" with 4 gives
    // 4 * 10 + 4 = 44, "abc" with 4 gives 43. A null text counts as length 0.
    output = value * 10 + (text.Data() ? int32_t(text.GetLength()) : 0);
  }
};

// Has the signature SetSessionEnumFactory expects. It looks up one value of the configuration,
// which shows whether the parsed file got here, and returns a new transport that the manager later
// deletes.
SessionEnum *NsiMakeTransport(const ParamFile &userConfig) {
  const ParamEntryPtr probe = userConfig.FindEntry("probe");
  if (GNsiScript) GNsiScript->configProbe = probe ? probe->GetValue().Data() : "";
  return new NsiTransport;
}

// A client and a server that note their deletion and their diagnostics.
class NsiClient : public NetworkClient {
public:
  ~NsiClient() override { NsiNote("delete client"); }
  void UpdateDiagnostics() override { NsiNote("client diagnostics"); }
  void HCSetGroup(AIUnit *, const AIHCGroup &) override { ++hcSetGroups; }
  // Shows that a high-command change given to the manager reached its client.
  int hcSetGroups = 0;
};
class NsiServer : public NetworkServer {
public:
  // The third argument of NetworkServer is the password; an empty one makes a server without a
  // password.
  explicit NsiServer(bool passwordProtected = false)
      : NetworkServer(nullptr, RString(), passwordProtected ? RString("secret") : RString()) {}
  ~NsiServer() override { NsiNote("delete server"); }
  void UpdateDiagnostics() override { NsiNote("server diagnostics"); }
};

// A server session transport that notes the description and the lock.
class NsiServerTransport : public ServerSessionTransport {
public:
  void SetMaxPlayers(int32_t) override {}
  void SetClosed(bool closed) override { NsiNote(closed ? "closed true" : "closed false"); }
  bool Send(int32_t, const uint8_t *, int32_t, uint32_t &, uint32_t) override { return false; }
  void GetBacklog(int32_t, SessionBacklog &, SessionBacklog &) const override {}
  void GetBandwidthLimit(int32_t &) const override {}
  float GetSilence(int32_t) const override { return 0; }
  void SetSessionDescription(int32_t state, const RString &, const RString &, const RString &, int32_t,
                             int32_t) override {
    // Of the six arguments the state alone is noted, which is enough to place the description
    // before or after the lock in the log.
    NsiNote("describe " + std::to_string(state));
  }
  int32_t DropPlayer(int32_t, int32_t, const char *) override { return 0; }
  bool GetPlayerAddress(int32_t, SessionSocketAddress &) const override { return false; }
  void SetVoiceTargets(int32_t, const AutoArray<int32_t> &) override {}
  void CommitVoiceTopology() override {}
  void Receive(ReceiveCallback, NetworkServer *) override {}
  void CloseSession() override {}
  void ReportSends(SendCompleteCallback, NetworkServer *) override {}
  void UnregisterSendReports() override {}
  void RegisterPlayerCallbacks(CreatePlayerCallback, DeletePlayerCallback, NetworkServer *) override {}
  void UnregisterPlayerCallbacks() override {}
  void RegisterVoiceConnected(VoiceConnectedCallback, NetworkServer *) override {}
  void UnregisterVoiceConnected() override {}
  int32_t Query() const override { return 0; }
};

// A manager that counts its keep-alive's voice-capture stops.
class NsiManager : public NetworkManager {
public:
  bool StopVoiceCapture() override {
    ++captureStops;
    // The answer matters: the start-up test expects StopVoiceRecording to hand this false on.
    return false;
  }
  int captureStops = 0;
};

// Builds an identity with a squad only when a nick is given; without one the squad stays unset,
// which is the case where GetName shows the plain name.
PlayerIdentity NsiIdentity(int32_t player, const char *name, const char *nick = nullptr) {
  PlayerIdentity identity;
  identity.player = player;
  identity.name = name;
  if (nick) {
    identity.squad = new SquadIdentity;
    identity.squad->nick = nick;
  }
  return identity;
}

PlayerRole NsiRole(int32_t player, const char *description) {
  PlayerRole role;
  role.player = player;
  role.description = description;
  return role;
}

// ---- the set-up ----

// A working folder of the test's own, the fake transport's factory and the
// shared log, all put back after the test.
class NetworkSessionTest : public ::testing::Test {
protected:
  // The working folder comes first, because the start-up looks for hosts.txt by its bare name and
  // the tests write that file into the temporary folder. A failed assertion here keeps the test
  // body from running.
  void SetUp() override {
    _previousFolder = Platform::CurrentFolder();
    ASSERT_TRUE(Platform::SetCurrentFolder(folder.Path().string()));
    GNsiScript = &script;
    GNsiLog = &log;
    _previousFactory = SetSessionEnumFactory(NsiMakeTransport);
    _previousAlive = InstallGlobalAlive(&alive);
  }
  void TearDown() override {
    // alive is a member and dies with the fixture. If it was already the installed one when SetUp
    // put it in, null goes back instead of a pointer to a destroyed object.
    InstallGlobalAlive(_previousAlive == &alive ? nullptr : _previousAlive);
    SetSessionEnumFactory(_previousFactory);
    GNsiLog = nullptr;
    GNsiScript = nullptr;
    // Leaves the temporary folder before the members, folder among them, are destroyed.
    ASSERT_TRUE(Platform::SetCurrentFolder(_previousFolder));
  }
  // Must be called before Init, which reads the list; a later change is seen at the next Init.
  void HostsFile(const std::string &text) { folder.Write("hosts.txt", text); }

  testsupport::TempDir folder;
  NsiTransportScript script;
  std::vector<std::string> log;
  // Put in place of the global keep-alive list, so that Count() tells how many entries the test's
  // managers have installed.
  GlobalAliveImplementation alive;

private:
  std::string _previousFolder;
  SessionEnumFactory _previousFactory = nullptr;
  GlobalAliveInterface *_previousAlive = nullptr;
};

// ---- start-up ----

TEST_F(NetworkSessionTest, PrepareBuildsTheFormatsOnceAndInstallsTheKeepAliveOnTheManagerInUse) {
  NsiManager manager;
  // The keep-alive runs on the instance in use, so the fake has to be that instance for its
  // captureStops to move. The previous one is put back at the end, since manager is a local.
  NetworkManager *previous = NetworkManager::SetInstance(&manager);
  manager.Prepare();
  // The formats cover the types 0 to NMTN - 1; NMTN itself is the first value outside and must
  // give null.
  EXPECT_NE(GetNetworkMessageFormat(NMTN - 1), nullptr);
  EXPECT_EQ(GetNetworkMessageFormat(NMTN), nullptr);
  std::vector<int> items;
  // The item counts after the first Prepare. If a second Prepare built the formats again on top of
  // the old ones, these counts would grow.
  for (int32_t type = 0; type < NMTN; ++type) items.push_back(GetNetworkMessageFormat(type)->Size());
  EXPECT_FALSE(manager.IsVoiceRecording());
  EXPECT_EQ(alive.Count(), 1);

  // Forgets the stops made so far, so that the 1 below comes from the one GlobalAlive call.
  manager.captureStops = 0;
  GlobalAlive();
  EXPECT_EQ(manager.captureStops, 1) << "the keep-alive ran on the manager in use";
  EXPECT_FALSE(manager.StopVoiceRecording()) << "the keep-alive answers what the capture stop answered";

  manager.Prepare();
  for (int32_t type = 0; type < NMTN; ++type)
    EXPECT_EQ(GetNetworkMessageFormat(type)->Size(), items[size_t(type)]) << "type " << type;
  // Still one entry: the second Prepare must not install the keep-alive again.
  EXPECT_EQ(alive.Count(), 1);
  manager.Done();
  NetworkManager::SetInstance(previous);
}

// Two ways for Init to fail. Without a factory, the message formats and the keep-alive are in
// place all the same; with a transport that refuses, the transport is deleted within Init and
// neither the host list nor the search is touched.
TEST_F(NetworkSessionTest, StartUpWithoutAFactoryOrWithARefusingTransportFails) {
  {
    // Takes the factory away for this block only. It is set again at the block's end because the
    // second half needs a transport, one whose Init answers false.
    SetSessionEnumFactory(nullptr);
    NetworkManager manager;
    EXPECT_FALSE(manager.Init(RString(), 2302, true));
    EXPECT_FALSE(manager.IsEnumeratorReady());
    EXPECT_NE(GetNetworkMessageFormat(0), nullptr);
    EXPECT_EQ(alive.Count(), 1) << "the keep-alive is installed all the same";
    manager.Done();
    SetSessionEnumFactory(NsiMakeTransport);
  }
  // A valid list with one entry, so that the zero hosts expected below come from the list not
  // being read and not from a missing file.
  HostsFile("server1 = \"alpha:2302\";\n");
  script.initResult = false;
  NetworkManager manager;
  EXPECT_FALSE(manager.Init(RString(), 2302, true));
  EXPECT_EQ(script.magic, 0x25252525);
  // Checked before Done, so the deletion is the failed start-up's own work.
  EXPECT_EQ(script.deletions, 1);
  EXPECT_FALSE(manager.IsEnumeratorReady());
  EXPECT_EQ(manager.GetHosts().Size(), 0) << "the host list is read only for a working transport";
  EXPECT_TRUE(script.searches.empty());
  manager.Done();
}

TEST_F(NetworkSessionTest, StartUpHandsTheParsedUserConfigurationToTheFactory) {
  // Written before Init, because the configuration is parsed before the factory is called and is
  // handed to it.
  folder.Write("Quillomere.cfg", "probe = \"seen\";\n");
  NetworkManager manager;
  EXPECT_TRUE(manager.Init(RString(), 0, false));
  EXPECT_EQ(script.configProbe, "seen");
  manager.Done();
}

TEST_F(NetworkSessionTest, StartUpReadsTheHostListInFileOrder) {
  // The port is what follows the last colon, so "a:b:2303" gives address "a:b" and port 2303. No
  // colon, or nothing after it, gives port 0 without a report. Text ("x"), a number too large for
  // 32 bits (99999999999) and a negative one (-1) give port 0 with a report, while the entry and
  // its address stay in the list. 65535 is still accepted.
  HostsFile("server1 = \"alpha:2302\";\n"
            "server2 = \"beta\";\n"
            "server3 = \"a:b:2303\";\n"
            "server4 = \"c:x\";\n"
            "server5 = \"d:99999999999\";\n"
            "server6 = \"e:-1\";\n"
            "server7 = \"f:65535\";\n"
            "server8 = \"g:\";\n");
  // Collects the error lines from here on, which is how the loop below tells a reported port from
  // one that is quietly 0.
  controltest::ErrorLines errors;
  NetworkManager manager;
  EXPECT_TRUE(manager.Init(RString(), 7, false));
  EXPECT_EQ(script.magic, 0x25252525);
  EXPECT_TRUE(manager.IsEnumeratorReady());
  EXPECT_TRUE(script.searches.empty()) << "no search without the flag";
  struct Row {
    const char *name, *address;
    int32_t port;
    bool reported;
  };
  const Row rows[] = {
      {"server1", "alpha", 2302, false}, {"server2", "beta", 0, false}, {"server3", "a:b", 2303, false},
      {"server4", "c", 0, true},         {"server5", "d", 0, true},     {"server6", "e", 0, true},
      {"server7", "f", 65535, false},    {"server8", "g", 0, false},
  };
  const AutoArray<HostEntry> &hosts = manager.GetHosts();
  // A fatal check, since the loop below uses the index of a host for rows as well and would run
  // past its end if there were more hosts.
  ASSERT_EQ(hosts.Size(), int(std::size(rows)));
  for (int i = 0; i < hosts.Size(); ++i) {
    const Row &row = rows[i];
    EXPECT_STREQ(hosts[i].name.Data(), row.name);
    EXPECT_STREQ(hosts[i].address.Data(), row.address) << row.name;
    EXPECT_EQ(hosts[i].port, row.port) << row.name;
    int lines = 0;
    // Counts the error lines that name this entry. The space after the name makes the whole name
    // match and not just the start of a longer one.
    for (const std::string &line : errors.lines) lines += line.find(std::string(row.name) + " ") != std::string::npos;
    EXPECT_EQ(lines, row.reported ? 1 : 0) << row.name;
  }

  // A second start-up replaces the list; a missing file empties it quietly.
  HostsFile("other = \"h:1\";\n");
  EXPECT_TRUE(manager.Init(RString(), 7, false));
  ASSERT_EQ(manager.GetHosts().Size(), 1);
  EXPECT_STREQ(manager.GetHosts()[0].name.Data(), "other");
  ASSERT_TRUE(Platform::DeleteFile((folder / "hosts.txt")));
  // The first start-up left reports about server4, server5 and server6. They are dropped so that
  // the empty check below speaks for the missing file alone.
  errors.lines.clear();
  EXPECT_TRUE(manager.Init(RString(), 7, false));
  EXPECT_EQ(manager.GetHosts().Size(), 0);
  EXPECT_TRUE(errors.lines.empty());
  manager.Done();
}

// An empty address searches the listed hosts, a given address searches that one alone, and in both
// cases the port is passed on. With the search flag set, Init answers what the search answered.
TEST_F(NetworkSessionTest, TheSearchGetsTheHostListOnlyForAnEmptyAddress) {
  HostsFile("one = \"alpha:2302\";\ntwo = \"beta\";\n");
  NetworkManager manager;
  EXPECT_TRUE(manager.Init(RString(), 2302, true));
  // Affects the second start-up only; the first search has already answered true.
  script.startResult = false;
  EXPECT_FALSE(manager.Init(RString("10.1.2.3"), 2304, true)) << "the answer is the search's";
  ASSERT_EQ(script.searches.size(), 2u);
  EXPECT_EQ(script.searches[0].address, "");
  EXPECT_EQ(script.searches[0].port, 2302);
  EXPECT_TRUE(script.searches[0].withHosts);
  EXPECT_EQ(script.searches[0].hostCount, 2);
  EXPECT_EQ(script.searches[1].address, "10.1.2.3");
  EXPECT_EQ(script.searches[1].port, 2304);
  EXPECT_FALSE(script.searches[1].withHosts);
  manager.Done();
  // startResult is still false here, so the true can't come from a transport.
  EXPECT_TRUE(manager.StartEnumeration()) << "without a transport the search answers true";
}

TEST_F(NetworkSessionTest, FoundSessionsAreMarkedByVersionAndMods) {
  // The mod list is global to the program, so the test notes it here and puts it back as its last
  // step.
  const RString previousMods = GetModList();
  struct Row {
    int32_t actual, required;
    bool equalMods;
    const char *mods, *ownMods;
    bool badActual, badRequired, badMod;
  };
  // An actual version of 101 is marked and 102 is not; a required version of 103 is marked and 102
  // is not. The mod lists are compared without regard to case ("@a;@b" equals "@A;@B"), and a
  // difference counts only when the session requires equal mods: the last two rows differ in that
  // flag alone.
  const Row rows[] = {
      {101, 102, false, "", "", true, false, false},
      {102, 103, false, "", "", false, true, false},
      {102, 102, false, "", "", false, false, false},
      {102, 102, true, "@a;@b", "@A;@B", false, false, false},
      {102, 102, true, "@a;@b", "@c", false, false, true},
      {102, 102, false, "@a;@b", "@c", false, false, false},
  };
  for (const Row &row : rows) {
    SessionInfo session;
    session._actualVersion = row.actual;
    session._requiredVersion = row.required;
    session._equalModRequired = row.equalMods;
    session._mod = row.mods;
    // All three marks start as true, so UpdateSessions has to clear them itself. The third row,
    // where nothing is wrong, would fail if it only ever set them.
    session._badMod = session._badActualVersion = session._badRequiredVersion = true;
    script.sessions.push_back(session);
  }
  NetworkManager manager;
  ASSERT_TRUE(manager.Init(RString(), 0, false));
  AutoArray<SessionInfo> found;
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row &row = rows[i];
    // The own mod list differs from row to row, so the whole list is fetched and marked again for
    // each row, and just the record of that row is checked.
    SetModList(RString(row.ownMods));
    manager.UpdateSessions(found);
    ASSERT_EQ(found.Size(), int(std::size(rows)));
    const SessionInfo &session = found[int(i)];
    EXPECT_EQ(session._badActualVersion, row.badActual) << "row " << i;
    EXPECT_EQ(session._badRequiredVersion, row.badRequired) << "row " << i;
    EXPECT_EQ(session._badMod, row.badMod) << "row " << i;
  }
  // Without an enumerator the records already in the list are marked.
  manager.Done();
  SetModList(RString("@c"));
  found.Clear();
  SessionInfo kept;
  kept._actualVersion = 100;
  // With an actual version of 100 this record must be marked, although no transport is left to
  // deliver it; that is the sign that the list was kept and marked in place.
  kept._requiredVersion = 102;
  found.Add(kept);
  manager.UpdateSessions(found);
  ASSERT_EQ(found.Size(), 1);
  EXPECT_TRUE(found[0]._badActualVersion);
  EXPECT_FALSE(found[0]._badMod);
  SetModList(previousMods);
}

TEST_F(NetworkSessionTest, FindSessionLendsTheTextForTheCall) {
  NetworkManager manager;
  RString text("host");
  // Before Init there is no transport: the answer is 0 and Find is not reached, as the count below
  // shows.
  EXPECT_EQ(manager.FindSession(text, 4), 0);
  EXPECT_EQ(script.finds, 0);
  ASSERT_TRUE(manager.Init(RString(), 0, false));
  EXPECT_EQ(manager.FindSession(text, 4), 44);
  EXPECT_EQ(script.finds, 1);
  // Two at least: the one held by text here and the one taken for the call.
  EXPECT_GE(script.findTextReferences, 2) << "a reference of its own during the call";
  // Back at 1, so the call neither kept a reference nor dropped one too many.
  EXPECT_EQ(text.RefCounter(), 1) << "and none left afterwards";
  manager.Done();
}

TEST_F(NetworkSessionTest, AStartUpClosesTheEndpointsBeforeItReplacesTheTransport) {
  NetworkManager manager;
  ASSERT_TRUE(manager.Init(RString(), 0, false));
  manager.SetClient(std::make_unique<NsiClient>());
  manager.SetServer(std::make_unique<NsiServer>());
  // Clears what the set-up noted, so the log holds the second Init alone.
  log.clear();
  ASSERT_TRUE(manager.Init(RString(), 0, false));
  // The client goes before the server and both before the transport. One transport deletion is
  // expected: the old one's, since the new one is in use when the log is compared.
  const std::vector<std::string> expected = {"delete client", "delete server", "delete transport"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(manager.GetClient(), nullptr);
  EXPECT_EQ(manager.GetServer(), nullptr);
  EXPECT_TRUE(manager.IsEnumeratorReady());
  manager.Done();
}

// ---- teardown ----

class NetworkTeardownTest : public uitest::UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    _previousAlive = InstallGlobalAlive(&alive);
    GNsiScript = &script;
    GNsiLog = &log;
    _previousFactory = SetSessionEnumFactory(NsiMakeTransport);
    // The pictures have to be in the bank before a manager starts up, because Init looks them up
    // by these names.
    for (const char *name : {"poor.paa", "bad.paa", "low.paa", "high.paa"})
      engine.textBank.textures[name] = new texttest::FakeTexture(name, 16, 16);
    // The class that Init reads for the indicator; a test that wants another layout adds a class
    // and names it to SetIndicatorLayout.
    Config("class RscPendingInvitation { x = 0.9; y = 0.05; w = 0.04; h = 0.06;"
           " textureConnectionQualityPoor = \"poor.paa\"; textureConnectionQualityBad = \"bad.paa\";"
           " textureDesyncLow = \"low.paa\"; textureDesyncHigh = \"high.paa\"; };");
  }
  void TearDown() override {
    SetSessionEnumFactory(_previousFactory);
    GNsiLog = nullptr;
    GNsiScript = nullptr;
    InstallGlobalAlive(_previousAlive == &alive ? nullptr : _previousAlive);
    UiTest::TearDown();
  }
  // Leaves a manager with a transport, a client and a server, and an empty log, so what is noted
  // next is the teardown. The assertion ends this helper, not the calling test.
  void StartSession(NetworkManager &manager) {
    ASSERT_TRUE(manager.Init(RString(), 0, false));
    manager.SetClient(std::make_unique<NsiClient>());
    manager.SetServer(std::make_unique<NsiServer>());
    log.clear();
  }
  // Gives the very texture object registered in SetUp, so comparing pointers proves which picture
  // was chosen.
  Texture *Named(const char *name) { return engine.textBank.textures[name]; }

  NsiTransportScript script;
  std::vector<std::string> log;
  GlobalAliveImplementation alive;

private:
  GlobalAliveInterface *_previousAlive = nullptr;
  SessionEnumFactory _previousFactory = nullptr;
};

TEST_F(NetworkTeardownTest, StartUpReadsTheIndicatorThroughThePictureLookup) {
  NetworkManager manager;
  ASSERT_TRUE(manager.Init(RString(), 0, false));
  const NetworkManager::IndicatorLayout layout = manager.GetIndicatorLayout();
  EXPECT_FLOAT_EQ(layout.x, 0.9f);
  EXPECT_FLOAT_EQ(layout.y, 0.05f);
  EXPECT_FLOAT_EQ(layout.w, 0.04f);
  EXPECT_FLOAT_EQ(layout.h, 0.06f);
  EXPECT_EQ(layout.qualityPoor, Named("poor.paa"));
  EXPECT_EQ(layout.desyncHigh, Named("high.paa"));
  // One load for each picture: the start-up must not look the same name up twice.
  for (const char *name : {"poor.paa", "bad.paa", "low.paa", "high.paa"})
    EXPECT_EQ(engine.textBank.loads[name], 1) << name;

  // A picture that cannot be loaded stays null.
  Config("class Missing { x = 0; y = 0; w = 0.1; h = 0.1;"
         " textureConnectionQualityPoor = \"gone.paa\"; textureConnectionQualityBad = \"bad.paa\"; };");
  manager.SetIndicatorLayout("Missing");
  EXPECT_EQ(manager.GetIndicatorLayout().qualityPoor, nullptr);
  // The class names no desync pictures, so they take the place of the quality ones: low takes the
  // poor picture, which is null here because gone.paa isn't in the bank, and high takes the bad
  // picture.
  EXPECT_EQ(manager.GetIndicatorLayout().desyncLow, nullptr);
  EXPECT_EQ(manager.GetIndicatorLayout().desyncHigh, Named("bad.paa"));
  manager.Done();
}

// Close and Done delete the same three objects in the same order. Close keeps the keep-alive and
// the indicator's pictures, so a manager can go on after it; Done releases those too.
TEST_F(NetworkTeardownTest, DoneDeletesInOrderAndReleasesWhatCloseKeeps) {
  {
    NetworkManager manager;
    StartSession(manager);
    manager.Close();
    const std::vector<std::string> expected = {"delete client", "delete server", "delete transport"};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(manager.IsEnumeratorReady());
    EXPECT_EQ(alive.Count(), 1) << "Close keeps the keep-alive";
    EXPECT_EQ(manager.GetIndicatorLayout().qualityBad, Named("bad.paa"));
    // Releases what Close has kept. Without it the first manager's keep-alive would still be
    // counted when the second half expects 0.
    manager.Done();
  }
  NetworkManager manager;
  StartSession(manager);
  manager.Done();
  const std::vector<std::string> expected = {"delete client", "delete server", "delete transport"};
  EXPECT_EQ(log, expected);
  EXPECT_EQ(alive.Count(), 0);
  const NetworkManager::IndicatorLayout layout = manager.GetIndicatorLayout();
  EXPECT_EQ(layout.qualityPoor, nullptr);
  EXPECT_EQ(layout.qualityBad, nullptr);
  EXPECT_EQ(layout.desyncLow, nullptr);
  EXPECT_EQ(layout.desyncHigh, nullptr);
}

// ---- utilities ----

TEST_F(NetworkTeardownTest, TransportQueryPlayerNamesAndOwnRole) {
  NetworkManager manager;
  EXPECT_EQ(manager.FindSession(RString("abc"), 4), 0);
  ASSERT_TRUE(manager.Init(RString(), 0, false));
  // 4 * 10 plus the three letters of "abc".
  EXPECT_EQ(manager.FindSession(RString("abc"), 4), 43) << "text and number pass through";
  EXPECT_EQ(script.finds, 1);

  // There is no server yet. The name comes from the server's player records, so the same default
  // is given without a server and for a player that the server doesn't know, such as 6 below.
  EXPECT_STREQ(manager.GetPlayerName(5).Data(), "Unknown player");
  auto server = std::make_unique<NsiServer>();
  server->AddPlayerInfo(5, false, RString("Bob"));
  manager.SetServer(std::move(server));
  EXPECT_STREQ(manager.GetPlayerName(5).Data(), "Bob");
  EXPECT_STREQ(manager.GetPlayerName(6).Data(), "Unknown player");

  // Without a client there is no own player, hence no role.
  EXPECT_EQ(manager.GetMyPlayerRole(), nullptr);
  auto client = std::make_unique<NsiClient>();
  // The own player is 7 and his role is the second one added, so an answer that just took the
  // first role would be caught.
  client->SetOwnPlayer(7);
  client->GetRoles().Add(NsiRole(3, "first"));
  client->GetRoles().Add(NsiRole(7, "mine"));
  manager.SetClient(std::move(client));
  ASSERT_NE(manager.GetMyPlayerRole(), nullptr);
  EXPECT_STREQ(manager.GetMyPlayerRole()->description.Data(), "mine");
  manager.Done();
}

TEST(NetworkPlayerIdentityTest, NameShowsTheSquadNick) {
  EXPECT_STREQ(NsiIdentity(1, "Bob").GetName().Data(), "Bob");
  EXPECT_STREQ(NsiIdentity(1, "Bob", "ABC").GetName().Data(), "Bob [ABC]");
}

// Where the data folder can't be used, the root falls back to the relative "tmp".
TEST(NetworkTmpRootTest, IsTheLocalSettingsFolderWithTmpElseTmp) {
  testsupport::TempDir data;
  scenetest::EnvironmentScope environment;
  environment.Set("XDG_DATA_HOME", data.Path().string());
  const std::string root = GetNetworkTmpRoot().Data();
  // The folder part uses a forward slash and the added part a backslash; the root is compared as
  // text, exactly as it is returned.
  EXPECT_EQ(root, data.Path().string() + "/Yorv 2\\tmp");
  EXPECT_TRUE(Platform::FolderExists(data.Path().string() + "/Yorv 2")) << "the settings folder is made";

  environment.Set("XDG_DATA_HOME", "relative");
  // HOME is the usual fallback for XDG_DATA_HOME, so both are made relative; with a usable HOME
  // the settings folder could still be found.
  environment.Set("HOME", "relative");
  controltest::ErrorLines errors;
  EXPECT_STREQ(GetNetworkTmpRoot().Data(), "tmp");
}

// ---- the mission bank ----

// The sound system, the texture bank and the file server note what they
// release, into the shared log.
class NsiSoundSystem : public RecordingSoundSystem {
public:
  // Notes the prefix, which lets a test see both which bank was released and in which order the
  // services were told.
  void FlushBank(QFBank *bank) override { NsiNote("sound " + std::string(bank->GetPrefix().Data())); }
};
class NsiTextBank : public enginetest::NamedTextBank {
public:
  void FlushBank(QFBank *bank) override { NsiNote("textures " + std::string(bank->GetPrefix().Data())); }
  // Notes level, top and priority in this order and then lets the base class do the work, so the
  // picture that is drawn still has its texture.
  UseMipmapResult UseMipmap(Texture *texture, int level, int top, int priority) override {
    NsiNote("use " + std::to_string(level) + "," + std::to_string(top) + "," + std::to_string(priority));
    return NamedTextBank::UseMipmap(texture, level, top, priority);
  }
};
class NsiFileServer : public FileServerST {
public:
  void FlushBank(FileServerHandle) override { NsiNote("files"); }
};
class NsiEngine : public uitest::UiEngine {
public:
  // Puts the noting bank in place of the base engine's own, so picture use and bank flushes go to
  // the same log as the drawing.
  AbstractTextBank *TextBank() override { return &bank; }
  // Passes the call on after noting it, because the base engine records the rectangles that the
  // indicator test reads.
  void Draw2DPixelExt(const Draw2DParsExt &pars, const Rect2D &rect, const Rect2D &clip) override {
    NsiNote("draw");
    UiEngine::Draw2DPixelExt(pars, rect, clip);
  }
  NsiTextBank bank;
};

class NetworkMissionBankTest : public ::testing::Test {
protected:
  void SetUp() override {
    GNsiLog = &log;
    _previousEngine = GEngine;
    GEngine = &engine;
    _previousSound = GSoundSystem;
    GSoundSystem = &sound;
    _previousFiles = GFileServer;
    GFileServer = &files;
    // Banks from this index on belong to the test. Those that were open before it are neither
    // checked nor deleted.
    _firstOwn = GFileBanks.Size();
  }
  // Deletes the test's banks first, from the end so that the indices stay valid, while the fake
  // services are still installed. Then the globals go back, and the log last.
  void TearDown() override {
    while (GFileBanks.Size() > _firstOwn) GFileBanks.Delete(GFileBanks.Size() - 1);
    GFileServer = _previousFiles;
    GSoundSystem = _previousSound;
    GEngine = _previousEngine;
    GNsiLog = nullptr;
  }
  void AddBank(const char *prefix) {
    // Add returns the index of the new bank; the prefix is set on the element in the list, not on
    // the temporary that was added.
    QFBank &bank = GFileBanks[GFileBanks.Add(QFBank())];
    bank.SetPrefix(prefix);
  }
  std::vector<std::string> OwnPrefixes() const {
    std::vector<std::string> prefixes;
    for (int i = _firstOwn; i < GFileBanks.Size(); ++i) prefixes.push_back(GFileBanks[i].GetPrefix().Data());
    return prefixes;
  }

  std::vector<std::string> log;
  NsiEngine engine;
  NsiSoundSystem sound;
  NsiFileServer files;

private:
  Engine *_previousEngine = nullptr;
  SoundSystem *_previousSound = nullptr;
  FileServer *_previousFiles = nullptr;
  int _firstOwn = 0;
};

// Banks whose prefix starts with "mpmissions\__cur_mp." are closed whatever their case and world,
// here Coastal and x, while "missions\a\" stays. Then the new bank is opened under the world's
// name in lower case: "Island" becomes "mpmissions\__cur_mp.island\".
TEST_F(NetworkMissionBankTest, OpeningTheMissionBankClosesTheBanksUnderItsPrefix) {
  AddBank("MPMissions\\__CUR_MP.Coastal\\");
  AddBank("missions\\a\\");
  AddBank("mpmissions\\__cur_mp.x\\");
  controltest::ErrorLines errors;
  const RString name = OpenCurrentMPMissionBank(RString("mpmissions\\Coop.Island"), RString("Island"));
  EXPECT_STREQ(name.Data(), "mpmissions\\__cur_mp.island\\");
  // For each closed bank the sound system is told first, then the texture bank, then the file
  // server, and one bank is finished before the next begins.
  const std::vector<std::string> released = {
      "sound MPMissions\\__CUR_MP.Coastal\\", "textures MPMissions\\__CUR_MP.Coastal\\", "files",
      "sound mpmissions\\__cur_mp.x\\",       "textures mpmissions\\__cur_mp.x\\",       "files"};
  EXPECT_EQ(log, released);
  const std::vector<std::string> kept = {"missions\\a\\", "mpmissions\\__cur_mp.island\\"};
  EXPECT_EQ(OwnPrefixes(), kept);
}

TEST_F(NetworkMissionBankTest, AWorldNameThatLeavesTheFolderOpensNoBank) {
  // The world name becomes part of a path, so a name with a backslash, a slash, a colon or ".." is
  // refused and the returned prefix is empty.
  for (const char *world : {"..\\data", "a\\b", "a/b", "c:", ".."}) {
    AddBank("mpmissions\\__cur_mp.old\\");
    log.clear();
    EXPECT_STREQ(OpenCurrentMPMissionBank(RString("mpmissions\\m.w"), RString(world)).Data(), "") << world;
    // Three notes for one bank: sound, textures and files. The old bank is closed even though no
    // new one is opened.
    EXPECT_EQ(log.size(), 3u) << "the old bank is closed all the same";
    EXPECT_TRUE(OwnPrefixes().empty()) << world;
  }
}

// ---- the wait for sessions ----

// A frame whose clock the test's sleep advances.
class NsiClockFrame : public controltest::ErrorLines {
public:
  // Time stands still except when NsiSleep moves it, so the waits below take no real time and
  // their poll counts are exact.
  int32_t AppTimeMs() override { return now; }
  int32_t now = 0;
};
NsiClockFrame *GNsiClock = nullptr;
// Stands in for the real sleep; a wait that did not sleep would never see the clock move.
void NsiSleep(uint32_t ms) { GNsiClock->now += int32_t(ms); }
// Escape counts as pressed from this time on (a negative time: never).
int32_t GNsiEscapeFrom = -1;
// Compares with the test clock, so Escape can be pressed at an exact moment of the wait. With
// GNsiEscapeFrom at 0 it is down from the start.
bool NsiEscape(uint32_t key) {
  return key == Platform::VirtualKeyEscape && GNsiEscapeFrom >= 0 && GNsiClock->now >= GNsiEscapeFrom;
}

class NetworkWaitTest : public NetworkTeardownTest {
protected:
  void SetUp() override {
    NetworkTeardownTest::SetUp();
    GNsiClock = &clock;
    // A global that an earlier test may have changed, so each test starts with Escape not pressed.
    GNsiEscapeFrom = -1;
    _previousSleep = NetworkManager::SetSessionWaitSleep(NsiSleep);
    _previousKeys = Platform::SetKeyPressedHook(NsiEscape);
  }
  // The hooks use GNsiClock without a null check, so they are taken out before the pointer is
  // cleared.
  void TearDown() override {
    Platform::SetKeyPressedHook(_previousKeys);
    NetworkManager::SetSessionWaitSleep(_previousSleep);
    GNsiClock = nullptr;
    NetworkTeardownTest::TearDown();
  }
  NsiClockFrame clock;

private:
  NetworkManager::SleepFunction _previousSleep = nullptr;
  Platform::KeyPressedHook _previousKeys = nullptr;
};

// The polls come at 0, 100 and 200 ms. The third one finds a session, so two sleeps have passed
// and the clock shows 200. The one search is the wait's own, since Init was told not to search,
// and it is stopped once the session is found.
TEST_F(NetworkWaitTest, ASessionFoundEndsTheWait) {
  NetworkManager manager;
  ASSERT_TRUE(manager.Init(RString(), 0, false));
  script.sessionsFromPoll = 3;
  EXPECT_TRUE(manager.WaitForSessions());
  EXPECT_EQ(script.polls, 3);
  EXPECT_EQ(script.stops, 1);
  EXPECT_EQ(script.searches.size(), 1u);
  EXPECT_EQ(clock.now, 200);
  // A progress was current at each of the three polls.
  EXPECT_EQ(script.progressAtPoll, std::vector<bool>(3, true));
  EXPECT_EQ(CurrentProgress(), nullptr) << "the progress is ended";
  manager.Done();
}

TEST_F(NetworkWaitTest, EscapeGivesUpAndTheSearchIsRepeatedMeanwhile) {
  NetworkManager manager;
  ASSERT_TRUE(manager.Init(RString(), 0, false));
  // Escape is down from the start and is checked before the first poll, hence no polls at all.
  GNsiEscapeFrom = 0;
  EXPECT_FALSE(manager.WaitForSessions());
  EXPECT_EQ(script.polls, 0);
  EXPECT_EQ(CurrentProgress(), nullptr);

  // Drops the search that the wait above had started, so the count below belongs to the second
  // wait.
  script.searches.clear();
  clock.now = 0;
  // The clock moves in steps of 100 ms, and the search is repeated once more than 2500 ms have
  // passed, so at 2600. Escape is pressed at the same moment, and the repeated search is still
  // made before the wait gives up.
  GNsiEscapeFrom = 2600;
  EXPECT_FALSE(manager.WaitForSessions());
  EXPECT_EQ(script.searches.size(), 2u) << "searched at the start and once after 2500 ms";
  // Giving up leaves the search running; only a found session stops it.
  EXPECT_EQ(script.stops, 0);
  manager.Done();
  EXPECT_FALSE(manager.WaitForSessions()) << "without a transport no session can turn up";
}

TEST_F(NetworkWaitTest, WithoutASessionTheSearchStartsAgainAfterEach2500Ms) {
  NetworkManager manager;
  ASSERT_TRUE(manager.Init(RString(), 0, false));
  // Gives 60 polls, at 0, 100 and so on up to 5900 ms. The time since the last search must exceed
  // 2500 ms, which in 100 ms steps happens after 2600, so the searches come at 0, 2600 and 5200.
  GNsiEscapeFrom = 6000;
  EXPECT_FALSE(manager.WaitForSessions());
  EXPECT_EQ(script.searches.size(), 3u) << "at 0, 2600 and 5200 ms";
  EXPECT_EQ(script.polls, 60);
  EXPECT_EQ(CurrentProgress(), nullptr);
  manager.Done();
}

// ---- the server's lock ----

TEST(NetworkServerLockTest, AChangeRefreshesTheDescriptionThenTellsTheTransport) {
  std::vector<std::string> events;
  // There is no fixture here, so the test installs its own log and clears the pointer at the end,
  // before events goes out of scope.
  GNsiLog = &events;
  struct Row {
    bool createdClosed;
    std::vector<bool> values;
    std::vector<std::string> expected;
  };
  // The first server starts unlocked, so setting false changes nothing and sends nothing, and so
  // does the second true in a row. The second server has a password: it stays closed for the
  // transport even when the lock is taken off, so its last event is "closed true" again.
  const Row rows[] = {
      {false, {false, true, true, false}, {"describe 1", "closed true", "describe 1", "closed false"}},
      {true, {true, false}, {"describe 1", "closed true", "describe 1", "closed true"}},
  };
  for (const Row &row : rows) {
    events.clear();
    NetworkServer server(nullptr, RString(), row.createdClosed ? RString("secret") : RString());
    server.SetSessionTransport(std::make_unique<NsiServerTransport>());
    for (bool value : row.values) server.SetSessionLocked(value);
    EXPECT_EQ(events, row.expected) << "created closed " << row.createdClosed;
    // The lock is what was last set, not what the transport was told: in the second row it is
    // false while the session is closed.
    EXPECT_EQ(server.IsSessionLocked(), row.values.back());
  }
  // Through the manager, which needs a server.
  NetworkManager manager;
  // No server yet, so the call must simply return.
  manager.LockSession(true);
  auto server = std::make_unique<NetworkServer>();
  // The manager takes the ownership; this pointer stays valid as long as the manager keeps the
  // server.
  NetworkServer *held = server.get();
  manager.SetServer(std::move(server));
  manager.LockSession(true);
  EXPECT_TRUE(held->IsSessionLocked());
  GNsiLog = nullptr;
}

// ---- the server's voice diagnostics report ----

// A frame with a clock of the test's and the report lines it was given.
class NsiReportFrame : public controltest::ErrorLines {
public:
  int32_t AppTimeMs() override { return now; }
  // The report arrives as a format with arguments and is kept as finished text. Anything beyond
  // 2047 characters would be cut off.
  void ReportLine(const char *format, va_list args) override {
    char buffer[2048];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    reports.push_back(buffer);
  }
  // A starting time well above 0, so a deadline can be set to just this moment or later.
  int32_t now = 10000;
  std::vector<std::string> reports;
};

// A manager whose diagnostics file is the test's.
class NsiDiagnosticsManager : public NetworkManager {
public:
  // With null here the report goes to the frame's report lines, with a file it goes into that file
  // and not to the frame.
  QOFStream *GetDiagnosticsFile() const override { return file; }
  QOFStream *file = nullptr;
};

class NetworkVoiceReportTest : public ::testing::Test {
protected:
  // The collector is global, so it is emptied and its request closed both before and after each
  // test; otherwise problems or an open request would leak into the next one.
  void SetUp() override {
    GVoiceTopologyDiagnostics().Reset(true);
    GVoiceTopologyDiagnostics().CloseRequest();
    server.GetIdentities().Add(NsiIdentity(7, "Bob"));
    server.GetIdentities().Add(NsiIdentity(8, "Ann"));
  }
  void TearDown() override {
    GVoiceTopologyDiagnostics().Reset(true);
    GVoiceTopologyDiagnostics().CloseRequest();
  }
  // Issues 2 and 5 and an address mismatch of Bob, with a request open
  // until the deadline for two answers.
  static void Problems(int32_t deadline) {
    VoiceTopologyDiagnostics &collector = GVoiceTopologyDiagnostics();
    collector.RecordIssue(2);
    collector.RecordIssue(5);
    collector.RecordAddressChange(7, 0x0500000A, 2302, 0x0600000A, 2304);
    collector.OpenRequest(deadline, 2);
  }
  static constexpr const char *Report = "BAD: Get client address failed!\n"
                                        "BAD: MaxRetranslateTargets Overflow!\n"
                                        "BAD: IPs do not match: id=Bob, recv=10.0.0.5:2302, tgt=10.0.0.6:2304\n";

  testsupport::TempDir folder;
  NsiReportFrame frame;
  NsiDiagnosticsManager manager;
  // Declared after manager, because it is built with a pointer to it and is destroyed before it.
  NetworkServer server{&manager};
};

TEST_F(NetworkVoiceReportTest, AFinishedRequestIsLoggedBetweenTheMarkersAndClosed) {
  // The deadline is the current time, 10000. The request is finished only when the clock has
  // passed it, so at 10000 it stays open and at 10001 it is logged, although none of the two
  // answers has come.
  Problems(frame.now);
  server.VoiceTopologyDiagnostics();
  EXPECT_TRUE(frame.reports.empty()) << "the deadline is not yet past and answers are missing";
  EXPECT_EQ(GVoiceTopologyDiagnostics().GetDeadline(), frame.now);

  frame.now += 1;
  server.VoiceTopologyDiagnostics();
  // The opening marker is a report of its own, while the text and the closing marker come together
  // as the second one.
  const std::vector<std::string> expected = {"*** VoN Topology Diagnostics ((***",
                                             std::string(Report) + "*** VoN Topology Diagnostics ))***"};
  EXPECT_EQ(frame.reports, expected);
  VoiceTopologyDiagnostics &collector = GVoiceTopologyDiagnostics();
  EXPECT_EQ(collector.GetDeadline(), VoiceTopologyDiagnostics::NoRequest);
  EXPECT_EQ(collector.GetExpectedAnswers(), 0);
  EXPECT_EQ(collector.GetReceivedAnswers(), 0);
  RString left;
  // Finishing a request removes the overflow and the address mismatch but keeps the failed client
  // address, so that line would appear again in the next report.
  collector.GetReport(left, AutoArray<NetTransport::PlayerName>());
  EXPECT_STREQ(left.Data(), "BAD: Get client address failed!\n") << "a partial reset";

  frame.reports.clear();
  server.VoiceTopologyDiagnostics();
  EXPECT_TRUE(frame.reports.empty()) << "no request is open";
}

TEST_F(NetworkVoiceReportTest, AllAnswersInGoToTheDiagnosticsFile) {
  QOFStream file;
  file.SetDirect(true); // the flushed bytes are in the file while it is open
  file.Open((folder / "diag.txt").c_str());
  manager.file = &file;
  // The deadline is 15000 and the clock stays at 10000, so only the second answer can finish the
  // request.
  Problems(frame.now + 5000);
  GVoiceTopologyDiagnostics().AddAnswer(RString("Bob"), RString("fine\n"));
  server.VoiceTopologyDiagnostics();
  EXPECT_EQ(GVoiceTopologyDiagnostics().GetDeadline(), frame.now + 5000) << "one answer of two";
  GVoiceTopologyDiagnostics().AddAnswer(RString("Ann"), RString("also fine\n"));
  server.VoiceTopologyDiagnostics();
  EXPECT_TRUE(frame.reports.empty());
  // Read while the file is still open, which proves the flush. The text holds the answers under
  // the names of their players, and none of the lines that Problems gives when no answer has come.
  EXPECT_EQ(testsupport::TempDir::Read(folder / "diag.txt"),
            "*** VoN Topology Diagnostics ((***\n=Player=: Bob\nfine\n=Player=: Ann\nalso fine\n"
            "*** VoN Topology Diagnostics ))***\n")
      << "flushed at once";
  EXPECT_EQ(GVoiceTopologyDiagnostics().GetAnswerCount(), 0);
  file.Close();
  // file is a local and is destroyed before the fixture's manager, so the pointer is taken back.
  manager.file = nullptr;
}

// ---- lookups and listeners ----

TEST(NetworkLookupTest, TheClientAnswersForItsPlayersAndRoles) {
  NetworkManager manager;
  AutoArray<NetworkPlayerListEntry> players;
  // A leftover entry, which GetPlayerList has to remove even when there is no client to fill the
  // list.
  players.Add(NetworkPlayerListEntry{9, RString("stale")});
  manager.GetPlayerList(players);
  EXPECT_EQ(players.Size(), 0);
  EXPECT_EQ(manager.FindPlayerRole(5), nullptr);
  EXPECT_EQ(manager.FindIdentity(5), nullptr);
  EXPECT_EQ(manager.NPlayerRoles(), 0);

  auto client = std::make_unique<NsiClient>();
  client->GetIdentities().Add(NsiIdentity(5, "Bob", "ABC"));
  client->GetIdentities().Add(NsiIdentity(6, "Ann"));
  client->GetRoles().Add(NsiRole(1, "nobody's"));
  client->GetRoles().Add(NsiRole(5, "first of 5"));
  // A second role for player 5: GetPlayerRole goes by index and reaches this one with 2, while
  // FindPlayerRole goes by player and must stop at the first.
  client->GetRoles().Add(NsiRole(5, "second of 5"));
  NsiClient *held = client.get();
  manager.SetClient(std::move(client));

  // The valid indices are 0 to 2 here; one below and one above must give null and not read outside
  // the list.
  EXPECT_EQ(manager.GetPlayerRole(-1), nullptr);
  EXPECT_EQ(manager.GetPlayerRole(3), nullptr);
  ASSERT_NE(manager.GetPlayerRole(2), nullptr);
  EXPECT_STREQ(manager.GetPlayerRole(2)->description.Data(), "second of 5");
  EXPECT_EQ(manager.NPlayerRoles(), 3);
  ASSERT_NE(manager.FindPlayerRole(5), nullptr);
  EXPECT_STREQ(manager.FindPlayerRole(5)->description.Data(), "first of 5");
  EXPECT_EQ(manager.FindIdentity(7), nullptr);
  ASSERT_NE(manager.FindIdentity(6), nullptr);
  EXPECT_STREQ(manager.FindIdentity(6)->name.Data(), "Ann");

  manager.GetPlayerList(players);
  ASSERT_EQ(players.Size(), 2);
  EXPECT_EQ(players[0].player, 5);
  // The list shows the name with the squad's nick, not the bare name stored in the identity.
  EXPECT_STREQ(players[0].name.Data(), "Bob [ABC]");
  EXPECT_EQ(players[1].player, 6);
  EXPECT_STREQ(players[1].name.Data(), "Ann");

  // The client's restored objects and high-command changes.
  transfertest::TransferTestObject restored;
  EXPECT_EQ(manager.GetSerializedObjects()->Size(), 0);
  // The list holds the pointer to this very object, a local of the test, and is cleared again
  // further down.
  manager.AddLoadedObject(&restored);
  ASSERT_EQ(manager.GetSerializedObjects()->Size(), 1);
  EXPECT_EQ((*manager.GetSerializedObjects())[0], &restored);
  manager.ClearSerializedObjects();
  EXPECT_EQ(manager.GetSerializedObjects()->Size(), 0);
  manager.HCSetGroup(nullptr, AIHCGroup());
  EXPECT_EQ(held->hcSetGroups, 1);
}

// ---- the indicator ----

class NetworkIndicatorDrawTest : public NetworkTeardownTest {
protected:
  void SetUp() override {
    NetworkTeardownTest::SetUp();
    uitest::UseWholeScreen(drawing);
    // The drawing engine gets the same texture objects as the fixture's own, so Named() can be
    // compared with what was drawn.
    for (const char *name : {"poor.paa", "bad.paa", "low.paa", "high.paa"})
      drawing.bank.textures[name] = engine.textBank.textures[name];
    // Makes the indicator draw on the noting engine rather than on the one the base fixture set
    // up.
    GEngine = &drawing;
  }
  NsiEngine drawing;
};

TEST_F(NetworkIndicatorDrawTest, TheQualityPictureElseTheDesyncPictureThenTheDiagnostics) {
  NetworkManager manager;
  // The layout is set directly, without Init, so this manager has neither transport nor endpoints
  // at first.
  manager.SetIndicatorLayout("RscPendingInvitation");
  manager.DrawIndicator();
  EXPECT_TRUE(log.empty()) << "no endpoint: nothing drawn, no diagnostics";

  auto client = std::make_unique<NsiClient>();
  // Quality 2 selects the bad picture and quality 1, used further down, the poor one.
  client->SetConnectionQuality(2);
  NsiClient *heldClient = client.get();
  manager.SetClient(std::move(client));
  manager.SetServer(std::make_unique<NsiServer>());
  manager.DrawIndicator();
  // The picture is taken at level 0, top 0 and priority 100 and then drawn; after that the
  // server's diagnostics are updated before the client's.
  const std::vector<std::string> drawn = {"use 0,0,100", "draw", "server diagnostics", "client diagnostics"};
  EXPECT_EQ(log, drawn);
  ASSERT_EQ(drawing.rects.size(), 1u);
  const Rect2D &rect = drawing.rects[0].rect;
  EXPECT_EQ(drawing.rects[0].pars.mip.texture, Named("bad.paa"));
  // The layout is in fractions of the screen, and each edge and size is rounded to whole pixels on
  // its own.
  EXPECT_FLOAT_EQ(rect.x, std::round(0.9f * drawing.Width2D()));
  EXPECT_FLOAT_EQ(rect.y, std::round(0.05f * drawing.Height2D()));
  EXPECT_FLOAT_EQ(rect.w, std::round(0.04f * drawing.Width2D()));
  EXPECT_FLOAT_EQ(rect.h, std::round(0.06f * drawing.Height2D()));
  for (PackedColor corner : {drawing.rects[0].pars.colorTL, drawing.rects[0].pars.colorTR,
                             drawing.rects[0].pars.colorBL, drawing.rects[0].pars.colorBR})
    EXPECT_EQ(corner.Value(), 0xFFFFFFFFu);

  // A poor connection whose picture is missing shows the server's desync.
  Config("class NoPoor { x = 0.9; y = 0.05; w = 0.04; h = 0.06;"
         " textureConnectionQualityPoor = \"gone.paa\"; textureConnectionQualityBad = \"bad.paa\";"
         " textureDesyncLow = \"low.paa\"; textureDesyncHigh = \"high.paa\"; };");
  manager.SetIndicatorLayout("NoPoor");
  heldClient->SetConnectionQuality(1);
  // The client has level 1 and the server level 2. The high picture below shows that with both
  // present the server's level is used, since the client's would give the low one.
  heldClient->SetDesyncLevel(1);
  manager.GetServer()->SetDesyncLevel(2);
  log.clear();
  manager.DrawIndicator();
  // The rectangles add up over the test: the first is from the drawing above, the second from this
  // one.
  ASSERT_EQ(drawing.rects.size(), 2u);
  EXPECT_EQ(drawing.rects[1].pars.mip.texture, Named("high.paa"));
  EXPECT_EQ(log.back(), "client diagnostics");
  EXPECT_EQ(log[log.size() - 2], "server diagnostics");
  manager.Done();
}

} // namespace
