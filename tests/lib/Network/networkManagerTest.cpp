/*
 * Checks what the network manager answers and does with no client behind it: queries give fixed
 * defaults, sending calls leave no trace, and sessions can be neither made nor joined. Further
 * tests follow the frame hooks, the keep-alive step that Prepare adds and Done takes away, and the
 * connection indicator from its resource class to the drawn rectangle. Small subclasses override
 * virtual methods to count calls, set the connection quality or supply a client. Tests that change
 * process-wide state, such as the installed alive handler, the manager instance or the user
 * profile, keep the previous value and put it back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "El/Math/math3dP.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Framework/globalAlive.hpp"
#include "lib/Engine/paramFileExt.hpp"
#include "lib/Network/networkClient.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Network/networkMessage.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "tests/lib/Commands/controlErrorLines.hpp"
#include "tests/lib/Engine/textFakes.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"
#include "tests/lib/Vehicles/countingAllocator.hpp"

namespace {

// A manager whose connection quality the test sets and which counts the
// voice captures that its recording stops ask for.
class NmtCountingManager : public NetworkManager {
public:
  bool StopVoiceCapture() override {
    ++captureStops;
    return false;
  }
  int32_t GetConnectionQuality() const override { return quality; }
  int captureStops = 0;
  int32_t quality = 0;
};

// A frame hook that counts its calls.
class NmtCountingHook : public NetworkFrameHook {
public:
  void OnFrame() override { ++frames; }
  int frames = 0;
};

TEST(NetworkManagerTest, AnswersItsDefaultsWithoutAnEndpoint) {
  NetworkManager manager;
  INetworkManager &m = manager;
  // Each row pairs a label with a check that is true when the default is right. The label is just
  // for the failure message and need not be the method's name: the IsServer row calls HasServer.
  const std::vector<std::pair<const char *, std::function<bool()>>> rows = {
      {"GetClientState", [&] { return m.GetClientState() == 0; }},
      {"GetServerState", [&] { return m.GetServerState() == 0; }},
      {"IsServer", [&] { return !m.HasServer(); }},
      {"GetMaxPlayers", [&] { return m.GetMaxPlayers() == 1; }},
      {"GetPlayerLimitStep", [&] { return m.GetPlayerLimitStep(4) == 1; }},
      {"GetSaveType", [&] { return m.GetSaveType() == -1; }},
      {"SetPlayable", [&] { return m.SetPlayable(nullptr) == -1; }},
      {"GetVoiceChannel", [&] { return m.GetVoiceChannel() == -1; }},
      {"GetSelectionTimeLeft", [&] { return m.GetSelectionTimeLeft() == 2147483647; }},
      {"GetPlayerPlayTime", [&] { return m.GetPlayerPlayTime(3) == 2147483647; }},
      {"GetEstimatedEndTime", [&] { return m.GetEstimatedEndTime() == -2147483647; }},
      {"GetServerProgress",
       [&] {
         // Both start at 7, which is neither expected result, so a call that left them alone would
         // fail the row.
         float first = 7, second = 7;
         m.GetServerProgress(first, second);
         return first == 1.0f && second == 0.0f;
       }},
      {"GetPlayerName", [&] { return std::string(m.GetPlayerName(5).Data()) == "Unknown player"; }},
      {"GetPlayerPosition",
       [&] {
         const Vector3P p = m.GetPlayerPosition(5);
         return p.X() == 0 && p.Y() == 0 && p.Z() == 0;
       }},
      {"GetPlayerRespawnTime", [&] { return m.GetRespawnRemainingTime() == -1.0f; }},
      {"GetVehicleRespawnTime", [&] { return m.GetVehicleRespawnRemainingTime() == -1.0f; }},
      {"GetRespawnMode", [&] { return m.GetRespawnMode() == 0; }},
      {"GetRespawnDelay", [&] { return m.GetRespawnDelay() == 0.0f; }},
      {"GetServerTime", [&] { return m.GetServerTime() == 0; }},
      {"GetTransportCounter", [&] { return m.GetTransportCounter() == 0; }},
      {"GetLoadProgress",
       [&] {
         float progress = 0.5f;
         return !m.GetLoadProgress(progress) && progress == 0.5f;
       }},
      {"CreateVehicle", [&] { return !m.CreateVehicle(nullptr, 0, RString("v"), -1); }},
      {"GetIdentities", [&] { return m.GetIdentities() == nullptr; }},
      {"GetPlayerRole", [&] { return m.GetPlayerRole(0) == nullptr; }},
      {"IsUpdateLate", [&] { return !m.IsUpdateLate(); }},
      {"IsOnline", [&] { return !m.IsOnline(); }},
      {"IsVoiceAvailable", [&] { return !m.IsVoiceAvailable(); }},
      {"IsPlayerMuted", [&] { return !m.IsPlayerMuted(RString("Bob")); }},
      {"IsEnumeratorReady", [&] { return !m.IsEnumeratorReady(); }},
      {"FindSession", [&] { return m.FindSession(RString("host"), 4) == 0; }},
      {"GetStoredText", [&] { return m.GetStoredText().GetLength() == 0; }},
      {"GetDiagnosticsFile", [&] { return m.GetDiagnosticsFile() == nullptr; }},
      {"WaitForSessions", [&] { return !m.WaitForSessions(); }},
      {"IsVoiceRecording", [&] { return !m.IsVoiceRecording(); }},
      {"StopVoiceCapture", [&] { return !m.StopVoiceCapture(); }},
      {"GetMissionHeader", [&] { return m.GetMissionHeader() == nullptr; }},
      {"GetSerializedObjects", [&] { return m.GetSerializedObjects() == nullptr; }},
  };
  for (const auto &[name, check] : rows) EXPECT_TRUE(check()) << name;
  EXPECT_EQ(manager.GetClient(), nullptr);
}

TEST(NetworkManagerTest, OutputArgumentsAreClearedOrLeftAsTheCallerSetThem) {
  NetworkManager manager;
  AutoArray<NetworkPlayerListEntry> players;
  // Three entries go in first, so the size of 0 afterwards shows that the call empties the list
  // and does not just add nothing.
  for (int i = 0; i < 3; ++i) players.Add(NetworkPlayerListEntry{i, RString("p")});
  manager.GetPlayerList(players);
  EXPECT_EQ(players.Size(), 0);

  // The 0x55 pattern shows that the zeros are written by the call; it is set again before the
  // second call because the first has already cleared both.
  uint8_t first = 0x55, second = 0x55;
  EXPECT_EQ(manager.GetPlayerVoiceInfo(3, 1, first, second), 0);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 0);
  first = second = 0x55;
  manager.GetVoiceInfo(1, first, second);
  // Both bytes are promoted to int before the addition, so the sum cannot wrap round: it is 0 just
  // when both are 0.
  EXPECT_EQ(first + second, 0);

  // From here on the rule is the opposite: these calls leave their arguments untouched, so a
  // caller has to give them a value beforehand.
  int32_t received = 0x55555555, total = 0x55555555;
  manager.GetLastTransferInfo(received, total);
  EXPECT_EQ(received, 0x55555555);
  EXPECT_EQ(total, 0x55555555);
  float a = 55.5f, b = 55.5f;
  manager.GetMissionParams(a, b);
  EXPECT_EQ(a, 55.5f);
  EXPECT_EQ(b, 55.5f);
}

TEST(NetworkManagerTest, SendingRowsWithoutAClientSendNothingAndKeepNoText) {
  NetworkManager manager;
  INetworkManager &m = manager;
  const RString text(std::string(200, 'x').c_str()), key("STR_KEY"), name("name");
  AutoArray<RString> args;
  args.Add(name);
  AutoArray<NetworkObject *> units;
  const Vector3P position(1, 2, 3);
  // The counts are taken after args was filled, so a reference that args holds on name is part of
  // the starting value.
  const int32_t textCount = text.RefCounter(), keyCount = key.RefCounter(), nameCount = name.RefCounter();
  {
    // Counting starts after the strings and arrays exist, so what is counted comes from the calls
    // and from the temporaries in their argument lists.
    crewtest::CountingAllocator allocations;
    m.AskForMoveVector(nullptr, position);
    m.AskForMoveObject(nullptr, Matrix4P());
    m.AskForAddImpulse(nullptr, position, position);
    m.AskForSetDamage(nullptr, 0.5f);
    m.AskForDamage(nullptr, nullptr, position, 1, 2, name);
    m.Chat(0, name, units, text);
    m.ChatUnit(1, nullptr, units, text);
    m.ChatChannel(2, text);
    m.LocalizedChat(0, key, args);
    m.LocalizedChatUnit(0, nullptr, units, key, args);
    m.LocalizedChatChannel(0, key, args);
    m.PublicVariable(name);
    m.SetClientState(8);
    m.SendMsg(nullptr);
    m.SendObject(nullptr);
    m.AddWeaponCargo(nullptr, name);
    m.RemoveMagazineCargo(nullptr, name, 3);
    m.VehicleDamaged(nullptr, nullptr, 0.5f, name);
    m.IncomingMissile(nullptr, name, nullptr);
    m.HackedData(name);
    m.TransferFile(name, text);
    m.SelectMission(name, 1);
    m.VoteMission(name, 1);
    m.KickPlayer(5);
    m.SendCommandFlag(1);
    m.SetMissionParams(1, 2, true);
    // The empty array is built inside the counted block, so its construction must not allocate
    // either.
    m.RadioChatWave(0, AutoArray<NetworkObject *>(), name, nullptr, name);
    m.OnWeaponAdded(nullptr, name);
    m.OnVariableChanged(name);
    m.OnCustomFile(name);
    m.MarkerDelete(name);
    m.PublicObjectVariable(nullptr, name);
    EXPECT_FALSE(m.ProcessChatCommand(text));
    EXPECT_EQ(allocations.count, 0);
  }
  // Unchanged counts mean that no call kept a copy of a string, for example in a queue waiting for
  // a client.
  EXPECT_EQ(text.RefCounter(), textCount);
  EXPECT_EQ(key.RefCounter(), keyCount);
  EXPECT_EQ(name.RefCounter(), nameCount);
}

TEST(NetworkManagerTest, SessionsCanBeNeitherCreatedNorJoined) {
  NetworkManager manager;
  const RString address("10.0.0.1"), password("secret");
  for (int kind : {0, 1, 2}) {
    EXPECT_EQ(manager.JoinSession(kind, address, password), 3);
    EXPECT_FALSE(manager.CreateSession(kind, address, password, 8, true, 2302, 0, RString(), 0));
    EXPECT_FALSE(manager.HasServer());
  }
  // After six attempts the local variable is still the one holder of the string, so neither call
  // stored the address or the password.
  EXPECT_EQ(address.RefCounter(), 1);
  EXPECT_EQ(password.RefCounter(), 1);
}

TEST(NetworkManagerTest, MissionListWithoutAClientReportsTheAssertion) {
  controltest::ErrorLines lines;
  NetworkManager manager;
  EXPECT_EQ(manager.GetMissionList(), nullptr);
  EXPECT_TRUE(lines.Has("Lib/Network/network(5027) : Assertion failed '_client'"));
}

TEST(NetworkManagerTest, FrameHooksRunOnceEachAndAreRemovedByIdentity) {
  // Declared outside the block so that they outlive the manager, which holds plain pointers to
  // them.
  NmtCountingHook first, second, stranger;
  {
    NetworkManager manager;
    EXPECT_EQ(manager.AddFrameHook(&first), 0);
    EXPECT_EQ(manager.AddFrameHook(&second), 1);
    manager.RunFrameHooks();
    EXPECT_EQ(first.frames, 1);
    EXPECT_EQ(second.frames, 1);
    EXPECT_FALSE(manager.RemoveFrameHook(&stranger));
    EXPECT_EQ(manager.GetFrameHookCount(), 2);
    EXPECT_TRUE(manager.RemoveFrameHook(&first));
    EXPECT_FALSE(manager.RemoveFrameHook(&first));
    manager.RunFrameHooks();
    EXPECT_EQ(first.frames, 1);
    EXPECT_EQ(second.frames, 2);
  }
  // The manager went with a hook still added; the hook is still there to
  // be called (the manager never deletes one).
  second.OnFrame();
  EXPECT_EQ(second.frames, 3);

  // A hook added twice runs twice; a removal takes one entry at a time.
  NetworkManager manager;
  manager.AddFrameHook(&first);
  manager.AddFrameHook(&first);
  manager.RunFrameHooks();
  // The count stood at 1, and two entries add 2 in one run; after one removal the next run adds 1
  // and gives 4.
  EXPECT_EQ(first.frames, 3);
  EXPECT_TRUE(manager.RemoveFrameHook(&first));
  manager.RunFrameHooks();
  EXPECT_EQ(first.frames, 4);
  EXPECT_TRUE(manager.RemoveFrameHook(&first));
  EXPECT_FALSE(manager.RemoveFrameHook(&first));
}

TEST(NetworkManagerTest, PrepareInstallsTheKeepAliveStepUntilDone) {
  GlobalAliveImplementation alive;
  // The previous handler is kept for the end of the test, because alive is a local that must not
  // stay installed after it.
  GlobalAliveInterface *previousAlive = InstallGlobalAlive(&alive);
  const int registered = InitMsgFormats();
  {
    NmtCountingManager manager;
    NetworkManager *previous = NetworkManager::SetInstance(&manager);
    manager.Prepare();
    // A second Prepare must not register a second step: the count below is 1, not 2.
    manager.Prepare();
    EXPECT_EQ(InitMsgFormats(), registered) << "the formats are built once";
    EXPECT_FALSE(manager.IsVoiceRecording());
    EXPECT_EQ(alive.Count(), 1);
    // Reset so that stops asked for while preparing are not counted with the one from the
    // keep-alive step.
    manager.captureStops = 0;
    // Runs the installed handler, which reaches the manager's step; that step asks for one voice
    // capture stop.
    GlobalAlive();
    EXPECT_EQ(manager.captureStops, 1);
    // Done takes the step out, and calling it again changes nothing more. The alive call after it
    // must therefore leave captureStops at 1.
    manager.Done();
    manager.Done();
    EXPECT_EQ(alive.Count(), 0);
    GlobalAlive();
    EXPECT_EQ(manager.captureStops, 1);
    // Put back before the block ends, or the global instance would point to a destroyed manager.
    NetworkManager::SetInstance(previous);
  }
  // If alive itself was reported as the previous handler, null is installed instead, since alive
  // is destroyed on return.
  InstallGlobalAlive(previousAlive == &alive ? nullptr : previousAlive);
}

TEST(NetworkManagerTest, EndSessionRestartsTheSearchAndSerializeMPHasNothingToTransfer) {
  NetworkManager manager;
  manager.EndSession();
  EXPECT_TRUE(manager.StartEnumeration());
  EXPECT_FALSE(manager.IsEnumeratorReady());
  ParamArchiveSave ar(1);
  EXPECT_EQ(manager.SerializeMP(ar), 0);
}

class NetworkIndicatorTest : public uitest::UiTest {
protected:
  void SetUp() override {
    UiTest::SetUp();
    for (const char *name : {"poor.paa", "bad.paa", "low.paa", "high.paa"})
      engine.textBank.textures[name] = new texttest::FakeTexture(name, 16, 16);
  }
  Texture *Named(const char *name) { return engine.textBank.textures[name]; }
};

TEST_F(NetworkIndicatorTest, LayoutIsReadFromTheResourceClass) {
  Config("class WithDesync { x = 0.1; y = 0.2; w = 0.3; h = 0.4;"
         " textureConnectionQualityPoor = \"poor.paa\"; textureConnectionQualityBad = \"bad.paa\";"
         " textureDesyncLow = \"low.paa\"; textureDesyncHigh = \"high.paa\"; };"
         "class WithoutHigh { x = 0; y = 0; w = 0.1; h = 0.1;"
         " textureConnectionQualityPoor = \"poor.paa\"; textureConnectionQualityBad = \"bad.paa\";"
         " textureDesyncLow = \"low.paa\"; };");
  NetworkManager manager;
  manager.SetIndicatorLayout("WithDesync");
  NetworkManager::IndicatorLayout layout = manager.GetIndicatorLayout();
  EXPECT_FLOAT_EQ(layout.x, 0.1f);
  EXPECT_FLOAT_EQ(layout.y, 0.2f);
  EXPECT_FLOAT_EQ(layout.w, 0.3f);
  EXPECT_FLOAT_EQ(layout.h, 0.4f);
  EXPECT_EQ(layout.qualityPoor, Named("poor.paa"));
  EXPECT_EQ(layout.qualityBad, Named("bad.paa"));
  EXPECT_EQ(layout.desyncLow, Named("low.paa"));
  EXPECT_EQ(layout.desyncHigh, Named("high.paa"));

  // textureDesyncLow is given but textureDesyncHigh is missing, and then neither is used: the poor
  // picture stands in for low and the bad one for high.
  manager.SetIndicatorLayout("WithoutHigh");
  layout = manager.GetIndicatorLayout();
  EXPECT_EQ(layout.desyncLow, Named("poor.paa"));
  EXPECT_EQ(layout.desyncHigh, Named("bad.paa"));

  // Done releases the pictures once; the destructor after it releases
  // nothing more.
  const int32_t count = Named("poor.paa")->RefCounter();
  manager.Done();
  manager.Done();
  // The fallback made the layout hold poor.paa twice, as qualityPoor and as desyncLow, so Done
  // gives back two references. The second Done must not give back more.
  EXPECT_EQ(Named("poor.paa")->RefCounter(), count - 2);
  EXPECT_EQ(manager.GetIndicatorLayout().qualityPoor, nullptr);
}

TEST_F(NetworkIndicatorTest, InitReadsThePendingInvitationAndFindsNoEnumerator) {
  Config("class RscPendingInvitation { x = 0.5; y = 0.6; w = 0.1; h = 0.1;"
         " textureConnectionQualityPoor = \"poor.paa\"; textureConnectionQualityBad = \"bad.paa\"; };");
  NetworkManager manager;
  // Init answers false for want of an enumerator, yet it has read the layout and stored the port,
  // so false does not mean that nothing changed.
  EXPECT_FALSE(manager.Init(RString(), 2302, true));
  EXPECT_FLOAT_EQ(manager.GetIndicatorLayout().x, 0.5f);
  EXPECT_EQ(manager.GetSearchPort(), 2302);
  EXPECT_EQ(manager.GetSearchAddress().GetLength(), 0);
  EXPECT_FALSE(manager.IsEnumeratorReady());
  manager.Done();
}

TEST_F(NetworkIndicatorTest, DrawsThePictureOfTheConnectionQuality) {
  Config("class Indicator { x = 0.1; y = 0.1; w = 0.25; h = 0.1;"
         " textureConnectionQualityPoor = \"poor.paa\"; textureConnectionQualityBad = \"bad.paa\"; };");
  NmtCountingManager manager;
  manager.SetIndicatorLayout("Indicator");
  EXPECT_EQ(manager.GetDesyncLevel(), 0);
  manager.DrawIndicator();
  EXPECT_TRUE(engine.rects.empty()) << "a good connection shows nothing";
  manager.quality = 2;
  manager.DrawIndicator();
  // The first call added no rectangle, so the one found comes from the second. ASSERT stops here
  // because the lines below index the first element.
  ASSERT_EQ(engine.rects.size(), 1u);
  EXPECT_EQ(engine.rects[0].pars.mip.texture, Named("bad.paa"));
  // The layout's fractions are scaled to a screen of 800 by 600: 0.1 * 800 = 80, 0.1 * 600 = 60,
  // 0.25 * 800 = 200.
  EXPECT_FLOAT_EQ(engine.rects[0].rect.x, 80);
  EXPECT_FLOAT_EQ(engine.rects[0].rect.y, 60);
  EXPECT_FLOAT_EQ(engine.rects[0].rect.w, 200);
  EXPECT_FLOAT_EQ(engine.rects[0].rect.h, 60);
  manager.Done();
}

TEST(NetworkManagerTest, OwnPlayerNameIsTheProfileNameWithoutAClient) {
  const RString previous = GetUserProfileName();
  SelectUserProfile("Bob");
  NetworkManager manager;
  EXPECT_STREQ(manager.GetOwnPlayerName().Data(), "Bob");
  EXPECT_STREQ(GetLocalPlayerName().Data(), "Bob");
  SelectUserProfile(previous);
  StartCallRecord().clear();
}

} // namespace

namespace {
// A manager with a client of its own, standing for a joined session.
class ManagerWithClient : public NetworkManager {
public:
  NetworkClient *GetClient() const override { return &client; }
  // Mutable because GetClient is const but hands out a pointer through which the client can be
  // changed. The manager owns it by value, so the pointer is valid just as long as the manager.
  mutable NetworkClient client;
};
} // namespace

TEST(NetworkManagerTest, ConnectionSilenceNeedsAClient) {
  NetworkManager plain;
  plain.SetConnectionSilence(true, 12.4);
  EXPECT_FALSE(plain.IsConnectionSilent());
  EXPECT_EQ(plain.GetSilentTime(), 0.0);

  ManagerWithClient joined;
  EXPECT_FALSE(joined.IsConnectionSilent());
  joined.SetConnectionSilence(true, 12.4);
  EXPECT_TRUE(joined.IsConnectionSilent());
  // 12.4 has no exact binary form, so this equality needs the time to be kept as a double; a
  // detour through float would change it.
  EXPECT_EQ(joined.GetSilentTime(), 12.4);
}
