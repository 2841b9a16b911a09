// The role assignment lobby's session driver in both forms against a
// recording network manager and recording world hooks, one log for both:
// the host's and the clients' steps by server state, client state and the
// pending flags, the common end of the frame, the closed children, the
// last mission in the profile and the checked formatter of localized
// texts.
#include "lib/Ui/multiplayerSession.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "lib/AI/aiStats.hpp"
#include "lib/Ui/displayClient.hpp"
#include "lib/Ui/displayDebriefing.hpp"
#include "lib/Ui/displayMPGetReady.hpp"
#include "lib/Ui/displayRemoteMissions.hpp"
#include "lib/Ui/multiplayerSetup.hpp"
#include "lib/Ui/xMultiplayerSetup.hpp"
#include "tests/lib/Ui/sessionDisplaysFixture.hpp"
#include "tests/lib/Ui/xSessionFixture.hpp"

namespace mpsessiontest {
namespace {

using Log = std::vector<std::string>;
// The player value of a role that no person holds.
constexpr int32_t Nobody = PlayerRole::AIPlayer;

// %g drops trailing zeros, so the parameters read "0.25" and "3" in the log, where std::to_string
// would give "0.250000" and "3.000000".
std::string Num(float value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", double(value));
  return buffer;
}

// The manager's session rows the driver uses, each logged or answered as
// the test sets.
class SessionNetwork : public uitest::XSessionNetwork {
public:
  // The log is the base class's own, which also supplies the lines "server N", "client N" and
  // "destroy". Lines from here and from the hooks thus fall into one sequence.
  void SendMissionFile() override { log.push_back("send mission"); }
  int32_t GetSaveType() const override { return save; }
  void SetSaveType(int32_t type) override { log.push_back("save " + std::to_string(type)); }
  void PublicVariable(const RString &name) override { log.push_back(std::string("public ") + name.Data()); }
  void ClearPublicVariables() override { log.push_back("discard public"); }
  void SendPublicVariables() override { log.push_back("send public"); }
  void CreateAllObjects() override { log.push_back("game loaded"); }
  void OnGameStart() override { log.push_back("mission start"); }
  // Both numbers are in bytes; the driver turns them into kB for the text of the mouse form.
  void GetLastTransferInfo(int32_t &got, int32_t &all) const override { got = received, all = total; }
  // The fraction is written even when the answer is false, so a test can tell whether the driver
  // goes by the answer or by the number.
  bool GetLoadProgress(float &progress) const override {
    progress = fraction;
    return hasFraction;
  }
  void SyncClock() override { log.push_back("sync clock"); }
  void SetVoiceChannel(int32_t channel) override { log.push_back("voice " + std::to_string(channel)); }
  // A player without an identity is answered with state 0.
  int32_t GetPlayerState(int32_t player) const override {
    const PlayerIdentity *identity = FindIdentity(player);
    return identity ? identity->clientState : 0;
  }

  // The default save of -1 stands for no saved game; the cases with a saved game use 2.
  int32_t save = -1, received = 0, total = 0;
  float fraction = 0;
  bool hasFraction = false;
};

// The world and neighbours, logged into the manager's log.
class RecordingHooks : public MPSessionHooks {
public:
  // Installs itself as the session's hooks and keeps the ones it replaced, which the destructor
  // puts back. Two objects alive together must therefore go in reverse order. Copying is deleted
  // because a copy would restore the old hooks a second time, while the installed pointer still
  // names the first object.
  explicit RecordingHooks(Log &into) : log(into), _previous(SetMPSessionHooks(this)) {}
  ~RecordingHooks() override { SetMPSessionHooks(_previous); }
  RecordingHooks(const RecordingHooks &) = delete;
  RecordingHooks &operator=(const RecordingHooks &) = delete;

  void BeginLoadingScreen(const RString &world) override { log.push_back(std::string("loading ") + world.Data()); }
  void EndLoadingScreen() override { log.push_back("end loading"); }
  // The question itself is logged, so the tests also see when the driver does not ask it, as with
  // a saved game or in the pad form.
  bool StartScriptedMission() override {
    log.push_back("scripted?");
    return scripted;
  }
  void SwitchLandscape(const RString &world) override { log.push_back(std::string("landscape ") + world.Data()); }
  void SetMissionVariable(const char *name, float value) override {
    log.push_back(std::string("var ") + name + " " + Num(value));
  }
  void ActivateAddons(const RString &) override { log.push_back("addons"); }
  void InitWeather() override { log.push_back("weather"); }
  void InitMission() override { log.push_back("init mission"); }
  void LoadMultiplayerSave(int32_t save) override { log.push_back("load save " + std::to_string(save)); }
  void ProgressStart(const RString &title, const char *format, int32_t count) override {
    log.push_back(std::string("progress ") + title.Data() + " " + format + " " + std::to_string(count));
  }
  void EndProgress() override { log.push_back("end progress"); }
  void StoreLastMission() override { log.push_back("store last"); }
  // The test sets the answer; false makes the driver report an error and go on.
  bool DeleteWeaponsFile() override {
    log.push_back("delete weapons");
    return weaponsDeleted;
  }
  void SetupMissionVoice() override { log.push_back("setup voice"); }
  void RunMissionInit() override { log.push_back("run init"); }
  void UpdateTimeoutText(ControlsContainer &, int32_t idc, const char *key) override {
    log.push_back("timeout " + std::to_string(idc) + " " + key);
  }
  void DestroyChat() override { log.push_back("destroy chat"); }
  // Answers without a log line, so the expected logs say nothing of how often the driver asks for
  // the camera.
  bool HasCameraObject() override { return camera; }
  void SetCameraPreload() override { log.push_back("camera preload"); }

  // A reference to the manager's log, not a copy: the order between manager calls and world calls
  // is part of what the tests check.
  Log &log;
  bool scripted = false, camera = false, weaponsDeleted = true;

private:
  MPSessionHooks *_previous;
};

// The least config both forms can be built from. The lobby has one control, OK with idc 1, which
// the tests use for its text, its timer and its visibility.
std::string Resource() {
  return "class RscDisplayMultiplayerSetup { idd = 37; class controls {"
         " class OK { type = 1; idc = 1; x = 0.8; y = 0.9; w = 0.1; h = 0.03; text = \"OK\"; }; }; };\n"
         "class RscMPSetupMessage { idd = 38; class controls {}; };\n"
         "class RscDisplayRemoteMissions { idd = 17; class controls {}; };\n";
}

std::string KeyRows() {
  std::string rows;
  // Each of these keys has its own name as its text, so an expected status can be written as the
  // key. The receive text is the exception, as its two numbers are to be checked.
  for (const char *key : {"STR_NETWORK_SEND", "STR_LOAD_WORLD", "STR_NETWORK_RECEIVE", "STR_DISP_CLIENT_TEXT",
                          "STR_MP_TRANSFER_FILE", "STR_MSG_MP_ASSIGN_PLAYERS", "STR_MSG_CONFIRM_TERMINATE_SESSION_CLIENT",
                          "STR_DISP_XBOX_HINT_YES", "STR_DISP_XBOX_HINT_NO"})
    rows += std::string(key) + "," + key + "\n";
  return rows + "STR_NETWORK_RECEIVE_MISSION,Receiving %d of %d kB\n";
}

// Holds one lobby at a time, in mouse or pad. The one not in use is null, and that is how Flags,
// Status and the tests choose the form.
class MPSessionTest : public uitest::SessionDisplayTest {
protected:
  void SetUp() override {
    SessionDisplayTest::SetUp();
    Strings(KeyRows());
    Config(Resource() + uitest::SessionMsgBoxClass);
    // The name goes into a fixed buffer; snprintf is held to its size and ends it with a zero. It
    // comes back in the log as "loading Isle" and "landscape Isle".
    std::snprintf(Glob().header.worldName.text, sizeof Glob().header.worldName.text, "%s", "Isle");
  }
  void TearDown() override {
    // The displays are members and would outlive TearDown, so they are released here, before the
    // base class tears down.
    mouse = nullptr, pad = nullptr;
    SessionDisplayTest::TearDown();
  }
  // Drops the lobby of the previous call before it builds the next, so a reference returned
  // earlier is dead afterwards. Tests set the network's states before the call and the session
  // flags after it, since the flags belong to the new display.
  Display &Open(MPSetupForm form) {
    mouse = nullptr, pad = nullptr;
    Display *display = nullptr;
    // The Ref member keeps the display alive; the plain pointer is there to give both forms one
    // return type.
    if (form == MPSetupForm::Mouse) display = mouse = new DisplayMultiplayerSetup();
    else display = pad = new DisplayXMultiplayerSetup();
    // Whatever the construction logged is dropped, so the expected logs begin with the test's own
    // first call.
    network.log.clear();
    return *display;
  }
  // Needs an Open first: with both members null it would go through the empty pad.
  MPSessionFlags &Flags() { return mouse ? mouse->GetSessionFlags() : pad->GetSessionFlags(); }
  const MPSessionStatus &Status() const { return mouse ? mouse->GetStatus() : pad->GetStatus(); }
  ControlsContainer *Child(Display &display) const { return display.GetChild(); }

  // The order of the members matters: hooks refers to network.log and has to come after network.
  // Members are destroyed in reverse, so the displays go first, then the hooks, and the log last.
  uitest::XSessionFrame frame;
  SessionNetwork network;
  RecordingHooks hooks{network.log};
  Ref<DisplayMultiplayerSetup> mouse;
  Ref<DisplayXMultiplayerSetup> pad;
};

constexpr MPSetupForm Mouse = MPSetupForm::Mouse, Pad = MPSetupForm::Pad;
const char *FormName(MPSetupForm form) { return form == Mouse ? "mouse" : "pad"; }

TEST_F(MPSessionTest, BothFormsStartWithTheStepsArmedAndNothingToOpen) {
  // Adds the text of the start button, which the last check looks for on control 1.
  Strings(KeyRows() + "STR_DISP_XBOX_HINT_MP_START,Start\n");
  for (MPSetupForm form : {Mouse, Pad}) {
    Open(form);
    const MPSessionFlags &flags = Flags();
    // An armed flag means the step is still to be done: sendMission for the mission file,
    // loadWorld for loading the world.
    EXPECT_TRUE(flags.sendMission && flags.loadWorld) << FormName(form);
    EXPECT_FALSE(flags.openMission || flags.launchWhenReady || flags.briefingRead) << FormName(form);
    EXPECT_TRUE(Status().text.IsEmpty()) << FormName(form);
    EXPECT_EQ(Status().max, 0) << FormName(form);
  }
  EXPECT_FALSE(mouse == nullptr && pad == nullptr);
  // The loop ends with the pad form, so pad is set here and mouse is null.
  EXPECT_EQ(pad->GetPendingRole(), -1);
  // 0x80000001 as a signed number is -2147483647, one above the smallest int32_t.
  EXPECT_EQ(pad->GetPendingUntil(), int32_t(0x80000001u));
  EXPECT_EQ(Text(*pad, 1), "Start") << "the buttons are set up after loading";
}

// The child a frame is expected to open. The host's and the client's get-ready displays are told
// apart, while both sides share one mission display.
enum class Opens { Nothing, GetReady, Mission, ClientGetReady, RemoteMissions };
// Goes by the dynamic type. A null child casts to null, so it matches Nothing and no other value.
bool ChildIs(ControlsContainer *child, Opens opens) {
  switch (opens) {
  case Opens::Nothing: return child == nullptr;
  case Opens::GetReady: return dynamic_cast<DisplayServerGetReady *>(child) != nullptr;
  case Opens::Mission: return dynamic_cast<DisplayMission *>(child) != nullptr;
  case Opens::ClientGetReady: return dynamic_cast<DisplayClientGetReady *>(child) != nullptr;
  case Opens::RemoteMissions: return dynamic_cast<DisplayXRemoteMissions *>(child) != nullptr;
  }
  return false;
}

// The line UpdateTimeoutText leaves for control 121. It closes the frames that reach the common
// end; a host frame that opens a child does without it.
const char *const Timeout = "timeout 121 STR_DISP_MP_TIMEOUT";

// One frame of the driver by form, machine, states and flags, with the calls
// it makes in order, the child it opens and the status it leaves.
TEST_F(MPSessionTest, OneFrameByFormStatesAndFlags) {
  // ss and cs are the server's and the client's state. The defaults let a case name just what it
  // changes, and designated initializers have to follow the order of these fields.
  struct Case {
    const char *name;
    MPSetupForm form;
    bool host;
    int32_t ss, cs;
    bool openMission = false, briefingRead = false, scripted = false, camera = false;
    int32_t save = -1;
    Log log;
    Opens opens = Opens::Nothing;
    const char *status = "";
  };
  // The mouse form asks for a scripted mission before it switches the landscape. The two mission
  // parameters are set as variables and made public before the mission is initialised, and the
  // collected public variables are sent after the objects are created.
  const Log loadMouse = {"loading Isle", "scripted?", "landscape Isle", "var param1 0.25", "var param2 3",
                         "public param1", "public param2", "discard public", "addons", "weather", "init mission",
                         "game loaded", "send public", "end loading", Timeout};
  // The pad form neither asks for a scripted mission nor discards or sends the collected public
  // variables. The same log is expected with a scripted mission and with a saved game, so neither
  // changes its path.
  const Log loadPad = {"loading Isle", "landscape Isle", "var param1 0.25", "var param2 3", "public param1",
                       "public param2", "addons", "weather", "init mission", "game loaded", "end loading", Timeout};
  // The host's cases come first, the client's after the blank line. In the mouse form a scripted
  // mission skips landscape, addons, weather and mission init; a saved game keeps the landscape
  // and loads the save in place of the other three. The receive text counts whole kB: 512 of 2048
  // bytes give 512 / 1024 = 0 of 2.
  const Case cases[] = {
      {.name = "send", .form = Mouse, .host = true, .ss = 4, .cs = 6, .log = {"send mission", "server 5", Timeout}},
      {.name = "send", .form = Pad, .host = true, .ss = 4, .cs = 6, .log = {"send mission", "server 5", Timeout}},
      {.name = "load", .form = Mouse, .host = true, .ss = 5, .cs = 6, .log = loadMouse, .status = "STR_NETWORK_SEND"},
      {.name = "load", .form = Pad, .host = true, .ss = 5, .cs = 6, .log = loadPad, .status = "STR_NETWORK_SEND"},
      {.name = "load scripted", .form = Mouse, .host = true, .ss = 5, .cs = 6, .scripted = true,
       .log = {"loading Isle", "scripted?", "var param1 0.25", "var param2 3", "public param1", "public param2",
               "discard public", "game loaded", "send public", "end loading", Timeout},
       .status = "STR_NETWORK_SEND"},
      {.name = "load scripted", .form = Pad, .host = true, .ss = 5, .cs = 6, .scripted = true, .log = loadPad, .status = "STR_NETWORK_SEND"},
      {.name = "load save", .form = Mouse, .host = true, .ss = 5, .cs = 6, .save = 2,
       .log = {"loading Isle", "landscape Isle", "var param1 0.25", "var param2 3", "public param1", "public param2",
               "discard public", "load save 2", "game loaded", "send public", "end loading", Timeout},
       .status = "STR_NETWORK_SEND"},
      {.name = "load save", .form = Pad, .host = true, .ss = 5, .cs = 6, .save = 2, .log = loadPad, .status = "STR_NETWORK_SEND"},
      {.name = "briefing", .form = Mouse, .host = true, .ss = 6, .cs = 7,
       .log = {"progress STR_LOAD_WORLD %s 250", "store last", "delete weapons", "setup voice", "run init",
               "client 9", "destroy chat", "end progress"},
       .opens = Opens::GetReady},
      {.name = "briefing", .form = Pad, .host = true, .ss = 6, .cs = 7,
       .log = {"store last", "delete weapons", "run init", "setup voice", "client 9", "destroy chat"},
       .opens = Opens::GetReady},
      {.name = "briefing, saved game", .form = Mouse, .host = true, .ss = 6, .cs = 7, .save = 2,
       .log = {"progress STR_LOAD_WORLD %s 250", "store last", "delete weapons", "setup voice", "client 9",
               "server 7", "destroy chat", "end progress"}},
      {.name = "playing, open", .form = Mouse, .host = true, .ss = 7, .cs = 9, .openMission = true, .log = {"mission start"}, .opens = Opens::Mission},
      {.name = "playing, open", .form = Pad, .host = true, .ss = 7, .cs = 9, .openMission = true, .log = {"mission start"}, .opens = Opens::Mission},
      {.name = "playing", .form = Mouse, .host = true, .ss = 7, .cs = 9, .log = {Timeout}},
      {.name = "assigning", .form = Mouse, .host = true, .ss = 3, .cs = 5, .log = {Timeout}},

      {.name = "server back to selection", .form = Mouse, .host = false, .ss = 1, .cs = 5, .log = {Timeout}},
      {.name = "server gone", .form = Pad, .host = false, .ss = 0, .cs = 5, .log = {Timeout}},
      {.name = "selection, may choose", .form = Pad, .host = false, .ss = 2, .cs = 5, .log = {}, .opens = Opens::RemoteMissions},
      {.name = "selection, no rights", .form = Pad, .host = false, .ss = 2, .cs = 5, .log = {Timeout}, .status = "STR_DISP_CLIENT_TEXT"},
      {.name = "receiving", .form = Mouse, .host = false, .ss = 4, .cs = 6, .log = {Timeout}, .status = "Receiving 0 of 2 kB"},
      {.name = "receiving", .form = Pad, .host = false, .ss = 4, .cs = 6, .log = {Timeout}, .status = "STR_MP_TRANSFER_FILE"},
      {.name = "received, loading", .form = Mouse, .host = false, .ss = 5, .cs = 7, .log = {Timeout}, .status = "STR_DISP_CLIENT_TEXT"},
      {.name = "received, loading", .form = Pad, .host = false, .ss = 5, .cs = 7, .log = {Timeout}, .status = "STR_NETWORK_RECEIVE"},
      {.name = "received, debriefing", .form = Pad, .host = false, .ss = 8, .cs = 7, .log = {Timeout}},
      {.name = "loaded, no camera", .form = Mouse, .host = false, .ss = 6, .cs = 8, .log = {Timeout}, .status = "STR_NETWORK_RECEIVE"},
      {.name = "loaded, briefing", .form = Mouse, .host = false, .ss = 6, .cs = 8, .camera = true,
       .log = {"store last", "delete weapons", "run init", "setup voice", "client 9", "destroy chat", Timeout},
       .opens = Opens::ClientGetReady},
      {.name = "loaded, briefing", .form = Pad, .host = false, .ss = 6, .cs = 8, .camera = true,
       .log = {"store last", "delete weapons", "run init", "setup voice", "client 9", "destroy chat", Timeout},
       .opens = Opens::ClientGetReady},
      {.name = "loaded, playing without camera", .form = Mouse, .host = false, .ss = 7, .cs = 9,
       .log = {"store last", "delete weapons", "run init", "setup voice", "client 10", Timeout},
       .status = "STR_NETWORK_RECEIVE"},
      {.name = "briefing read, camera", .form = Mouse, .host = false, .ss = 7, .cs = 10, .briefingRead = true, .camera = true,
       .log = {"sync clock", "camera preload", "mission start", "destroy chat", Timeout},
       .opens = Opens::Mission},
      {.name = "briefing read, camera", .form = Pad, .host = false, .ss = 7, .cs = 10, .briefingRead = true, .camera = true,
       .log = {"sync clock", "camera preload", "mission start", "setup voice", "destroy chat", Timeout},
       .opens = Opens::Mission},
      {.name = "loaded, server back", .form = Mouse, .host = false, .ss = 3, .cs = 8, .camera = true,
       .log = {"store last", "delete weapons", "run init", "setup voice", "client 5", "destroy", Timeout}},
  };
  for (const Case &c : cases) {
    // Network and hooks are shared by the cases, so all the fields a case depends on are written
    // anew, including those at their defaults.
    network.host = c.host, network.serverState = c.ss, network.clientState = c.cs;
    network.param1 = 0.25f, network.param2 = 3, network.save = c.save;
    network.received = 512, network.total = 2048;
    // The right to choose a mission hangs on the case's name, so renaming that case would take it
    // away. The std::string makes this a comparison of text and not of pointers.
    network.canSelect = c.name == std::string("selection, may choose");
    hooks.scripted = c.scripted, hooks.camera = c.camera;
    Display &display = Open(c.form);
    // Set after Open, because a new display brings its own flags.
    Flags().openMission = c.openMission, Flags().briefingRead = c.briefingRead;
    display.OnSimulate(nullptr);
    const std::string name = std::string(FormName(c.form)) + ", " + c.name;
    EXPECT_EQ(network.log, c.log) << name;
    EXPECT_TRUE(ChildIs(Child(display), c.opens)) << name;
    // An empty text may give a null pointer, from which a std::string must not be built.
    EXPECT_EQ(std::string(Status().text.Data() ? Status().text.Data() : ""), c.status) << name;
  }
}

TEST_F(MPSessionTest, EachHostStepRunsOncePerCycle) {
  network.serverState = 4;
  Display &display = Open(Mouse);
  // The server state is still 4 in the second frame, or the load step would show in the log. What
  // holds back a second send is the flag spent in the first frame.
  display.OnSimulate(nullptr);
  display.OnSimulate(nullptr);
  EXPECT_EQ(network.log, (Log{"send mission", "server 5", Timeout, Timeout})) << "sent once over two frames";

  // A saved game goes on without a briefing: state 7 at once and the
  // mission display in the next frame.
  network.serverState = 6, network.save = 2;
  // Zeroed first, so that any other value afterwards shows the frame wrote it.
  GStats._mission._start = 0;
  Open(Mouse).OnSimulate(nullptr);
  EXPECT_TRUE(Flags().openMission);
  EXPECT_NE(GStats._mission._start, 0) << "the start time is recorded";
  network.serverState = 7;
  // The same display as before and not a new Open, because the openMission flag set in the last
  // frame lives in it.
  mouse->OnSimulate(nullptr);
  EXPECT_NE(dynamic_cast<DisplayMission *>(mouse->GetChild()), nullptr);
  // Spent when the mission display opens, so that a later frame does not open a second one.
  EXPECT_FALSE(Flags().openMission);
}

TEST_F(MPSessionTest, AFailedWeaponsFileDeletionIsReportedAndTheStepGoesOn) {
  hooks.weaponsDeleted = false;
  network.serverState = 6;
  Open(Pad).OnSimulate(nullptr);
  // The get-ready display is the end of the step, so its presence shows that the failure did not
  // cut the step short.
  EXPECT_NE(dynamic_cast<DisplayServerGetReady *>(pad->GetChild()), nullptr);
  bool reported = false;
  // The frame collects the reported errors; the one looked for names the call that failed.
  for (const std::string &line : frame.errors) reported = reported || line.find("DeleteWeaponsFile()") != std::string::npos;
  EXPECT_TRUE(reported);
}

TEST_F(MPSessionTest, TheClientEndsTheMouseLobbyWhenTheServerGoesBackToSelection) {
  network.host = false, network.serverState = 1;
  Open(Mouse).OnSimulate(nullptr);
  // The table of single frames checks the log and the child for these states; this adds that the
  // lobby itself closes, with code 3.
  EXPECT_EQ(mouse->GetExitCode(), 3);
}

TEST_F(MPSessionTest, ReceiveProgressFractionsAndTheirAbsence) {
  network.host = false, network.serverState = 5, network.clientState = 7;
  struct Case {
    // A usable fraction is shown in millionths: 0.5 becomes position 500000 of 1000000. Without
    // one the status falls back to the general client text, and position and maximum stay 0.
    bool has;
    float fraction;
    const char *status;
    int32_t pos, max;
  } cases[] = {
      {true, 0.5f, "STR_NETWORK_RECEIVE", 500000, 1000000},
      {true, 1.0f, "STR_NETWORK_RECEIVE", 1000000, 1000000},
      {false, 0.5f, "STR_DISP_CLIENT_TEXT", 0, 0},
      // A transfer of total 0 gives no number: shown as no fraction.
      {true, std::numeric_limits<float>::quiet_NaN(), "STR_DISP_CLIENT_TEXT", 0, 0},
      {true, std::numeric_limits<float>::infinity(), "STR_DISP_CLIENT_TEXT", 0, 0},
  };
  for (const Case &c : cases) {
    // The third case leaves 0.5 in the fraction although the answer is no, so a driver that read
    // the number alone would fail here.
    network.hasFraction = c.has, network.fraction = c.fraction;
    Open(Mouse).OnSimulate(nullptr);
    EXPECT_STREQ(Status().text.Data(), c.status) << c.fraction;
    EXPECT_EQ(Status().pos, c.pos) << c.fraction;
    EXPECT_EQ(Status().max, c.max) << c.fraction;
  }
  // The mission file's transfer: position and total in bytes.
  network.clientState = 6, network.serverState = 4, network.received = 512, network.total = 2048;
  for (MPSetupForm form : {Mouse, Pad}) {
    Open(form).OnSimulate(nullptr);
    // The position keeps the full bytes, although the text beside it rounds the same 512 down to 0
    // kB.
    EXPECT_EQ(Status().pos, 512) << FormName(form);
    EXPECT_EQ(Status().max, 2048) << FormName(form);
  }
}

TEST_F(MPSessionTest, AMissionStringTableCannotMakeTheReceiveTextReadMissingArguments) {
  // The mission's own table overrides the key with other directives.
  const std::string csv = "LANGUAGE,English\nSTR_NETWORK_RECEIVE_MISSION,%s %s %s\n";
  QIStrStream in(csv.data(), static_cast<uint32_t>(csv.size()));
  // Loaded under the name "Mission", where its row hides the text of the same key from KeyRows.
  LoadIntoStringtable("Mission", in, 2.0f, true, false);
  network.host = false, network.serverState = 4, network.clientState = 6;
  network.received = 512, network.total = 2048;
  Open(Mouse).OnSimulate(nullptr);
  // The driver has two integers for this text and three %s do not fit them, so the text is shown
  // as it stands and never used as a format.
  EXPECT_STREQ(Status().text.Data(), "%s %s %s");
  // A table with no rows replaces the mission's, so that its text does not stay behind for later
  // tests. The check above is an EXPECT and not an ASSERT, which lets this run even if it fails.
  const std::string none = "LANGUAGE,English\n";
  QIStrStream empty(none.data(), static_cast<uint32_t>(none.size()));
  LoadIntoStringtable("Mission", empty, 2.0f, true, false);
}

TEST_F(MPSessionTest, TheCommonEndPreparesOnceRefreshesAndSkipsTheStepUnderAStatus) {
  network.serverState = 3, network.clientState = 5;
  // Player 2 is the local player here. Without this identity the same states log no voice line, as
  // the "assigning" case of the frame table shows.
  network.AddPlayer(2, "Host");
  Display &display = Open(Mouse);
  // Two frames of one display: the voice channel is set in the first, and the second repeats
  // nothing but the time-out line.
  display.OnSimulate(nullptr);
  display.OnSimulate(nullptr);
  EXPECT_EQ(network.log, (Log{"voice 1", Timeout, Timeout})) << "prepared once, the time-out text every frame";
  EXPECT_TRUE(mouse->AreControlsReady());

  // Needs a new display, because the first one has its controls ready already.
  network.clientState = 4;
  Open(Mouse).OnSimulate(nullptr);
  EXPECT_FALSE(mouse->AreControlsReady()) << "before client state 5";
}

// The display's own step is seen by a control's timer: it fires (and stops)
// only in a frame the step runs.
TEST_F(MPSessionTest, TheMouseFormSkipsItsStepUnderAStatusThePadFormNever) {
  network.serverState = 3, network.clientState = 3;
  for (MPSetupForm form : {Mouse, Pad}) {
    Display &display = Open(form);
    IControl *ok = display.GetCtrl(1);
    ASSERT_NE(ok, nullptr);
    // A timer due at 0 fires in the next step that runs, and firing changes the value. A value
    // still 0 after the frame therefore means the step was skipped.
    ok->SetTimerDue(0);
    if (mouse) mouse->SetMessage(RString("Wait"), 0, 0);
    else pad->SetMessage(RString("Wait"), 0, 0);
    display.OnSimulate(nullptr);
    // One comparison covers both forms: the mouse form must leave the timer at 0 and the pad form
    // must not.
    EXPECT_EQ(ok->GetTimerDue() == 0, form == Mouse) << FormName(form) << ": under a status";
    // An empty text takes the status away again.
    if (mouse) mouse->SetMessage(RString(), 0, 0);
    else pad->SetMessage(RString(), 0, 0);
    // Set again because the pad form's timer has fired in the frame before.
    ok->SetTimerDue(0);
    display.OnSimulate(nullptr);
    EXPECT_NE(ok->GetTimerDue(), 0) << FormName(form) << ": without a status";
  }
}

// ---- the launch when every player is back (pad form) ----

TEST_F(MPSessionTest, ThePadHostRelaunchesOnceEveryRolePlayerIsBack) {
  struct Case {
    const char *name;
    // A state of -1 marks a player the manager is not told about. States 4 and 5 count as back,
    // and 7 holds the launch up. An unknown player and an AI role do not hold it up.
    std::vector<std::pair<int32_t, int32_t>> players;  // role player, its client state
    bool starts;
  } cases[] = {
      {"states 4 and 5", {{3, 4}, {4, 5}}, true},
      {"one in state 7", {{3, 5}, {4, 7}}, false},
      {"a player the manager does not know", {{3, 5}, {9, -1}}, true},
      {"AI roles", {{Nobody, -1}, {3, 5}}, true},
  };
  for (const Case &c : cases) {
    // The network is shared by the cases, and a role or player left over could hold up the next
    // launch.
    network.roles.clear(), network.players.Clear();
    for (const auto &[player, state] : c.players) {
      network.Role(1, "", player);
      // The role is added in any case and the identity only with a state, which is how a role
      // comes to name an unknown player.
      if (state >= 0) network.AddPlayer(player, "P", state);
    }
    network.serverState = 3, network.clientState = 5;
    Display &display = Open(Pad);
    Flags().launchWhenReady = true;
    display.OnSimulate(nullptr);
    // The empty check comes first, as a frame that logs nothing has no entry 0 to read.
    const bool started = !network.log.empty() && network.log[0] == "client 6";
    EXPECT_EQ(started, c.starts) << c.name;
    if (c.starts) {
      // The host's own client state goes up before the server's.
      EXPECT_EQ(network.log[1], "server 4") << c.name;
    }
    // Spent by the launch, but kept while someone is still away, so that a later frame can try
    // again.
    EXPECT_EQ(Flags().launchWhenReady, !c.starts) << c.name;
  }
}

// ---- closed children ----

TEST_F(MPSessionTest, HostChildrenInBothForms) {
  // Judging by idd: 46 is the mission, 50 the debriefing, 52 the host's briefing and 204 the
  // launch. The exit code picks the server state: a mission closed with 106 gives 9 and with 2
  // gives 8, while 5 in the pad form goes back to 3 with launchWhenReady set.
  struct Case {
    const char *name;
    MPSetupForm form;
    int32_t idd, exitCode;
    bool holdsRole = true;
    Log log;
    bool debriefing = false, openMission = false, launch = false;
    const char *box = "";
  } cases[] = {
      {.name = "mission left", .form = Mouse, .idd = 46, .exitCode = 106, .log = {"destroy", "server 9", "client 11"}, .debriefing = true},
      {.name = "mission over", .form = Mouse, .idd = 46, .exitCode = 2, .log = {"destroy", "server 8", "client 11"}, .debriefing = true},
      {.name = "mission over", .form = Pad, .idd = 46, .exitCode = 2, .log = {"destroy", "server 8", "client 11"}, .debriefing = true},
      {.name = "mission relaunch", .form = Pad, .idd = 46, .exitCode = 5, .log = {"destroy", "server 3"}, .launch = true},
      {.name = "debriefing", .form = Mouse, .idd = 50, .exitCode = 1, .log = {"server 3"}},
      {.name = "debriefing", .form = Pad, .idd = 50, .exitCode = 1, .log = {"server 3"}},
      {.name = "briefing done", .form = Mouse, .idd = 52, .exitCode = 1, .log = {"server 7"}, .openMission = true},
      {.name = "briefing done", .form = Pad, .idd = 52, .exitCode = 1, .log = {}, .openMission = true},
      {.name = "briefing cancelled", .form = Mouse, .idd = 52, .exitCode = 2, .log = {"destroy", "server 3"}},
      {.name = "launch", .form = Mouse, .idd = 204, .exitCode = 1, .log = {"server 4"}},
      {.name = "launch without a role", .form = Mouse, .idd = 204, .exitCode = 1, .holdsRole = false, .log = {}, .box = "STR_MSG_MP_ASSIGN_PLAYERS"},
  };
  for (const Case &c : cases) {
    network.roles.clear();
    // Player 2 is the local player. With Nobody in the role the host holds none, and the launch
    // ends in a message box without a change of state.
    network.Role(1, "", c.holdsRole ? 2 : Nobody);
    Display &display = Open(c.form);
    // The two step flags start spent, so that a re-armed flag shows. openMission starts set for
    // the debriefing, whose cases expect it cleared.
    Flags().sendMission = Flags().loadWorld = false, Flags().openMission = c.idd == 50;
    // Puts up a status that the cancelled briefing has to take away again.
    if (mouse) mouse->SetMessage(RString("Wait"), 1, 2);
    else pad->SetMessage(RString("Wait"), 1, 2);
    GStats._mission._start = 0;
    display.OnChildDestroyed(c.idd, c.exitCode);
    const std::string name = std::string(FormName(c.form)) + ", " + c.name;
    EXPECT_EQ(network.log, c.log) << name;
    EXPECT_EQ(dynamic_cast<DisplayDebriefing *>(display.GetChild()) != nullptr, c.debriefing) << name;
    EXPECT_EQ(Flags().openMission, c.openMission) << name;
    EXPECT_EQ(Flags().launchWhenReady, c.launch) << name;
    // Wherever the mission is about to open, the start time is recorded along with the flag.
    if (c.openMission) {
      EXPECT_NE(GStats._mission._start, 0) << name;
    }
    // The ways back to role assignment: after the debriefing, after a cancelled briefing and on a
    // relaunch. The mission must then be sent and loaded again, so both flags have to be armed.
    if (c.idd == 50 || (c.idd == 52 && c.exitCode != 1) || c.launch) {
      EXPECT_TRUE(Flags().sendMission && Flags().loadWorld) << name << ": the flags re-armed";
    }
    if (c.idd == 52 && c.exitCode != 1) {
      EXPECT_TRUE(Status().text.IsEmpty()) << name;
    }
    // Without a box the text counts as empty, which is what the cases that expect no box compare
    // with.
    const MsgBox *box = display.GetMsgBox();
    EXPECT_EQ(box ? Text(*box, 101) : std::string(), c.box) << name;
  }
}

TEST_F(MPSessionTest, ClientChildrenInBothForms) {
  network.host = false;
  // The client's briefing is idd 53, where the host's is 52, and ss is the server state when the
  // child closes. An exit of -1 means the lobby stays open; the leaving child passes its code 2 on
  // to the lobby.
  struct Case {
    const char *name;
    MPSetupForm form;
    int32_t idd, exitCode, ss;
    bool admin = false;
    Log log;
    Opens opens = Opens::Nothing;
    bool clientDebriefing = false;
    int32_t exit = -1;
  } cases[] = {
      {.name = "leaving child", .form = Mouse, .idd = 22, .exitCode = 2, .ss = 3, .log = {}, .exit = 2},
      {.name = "mission", .form = Mouse, .idd = 46, .exitCode = 1, .ss = 3, .log = {"destroy", "client 11"}, .clientDebriefing = true},
      {.name = "mission, debriefing", .form = Pad, .idd = 46, .exitCode = 1, .ss = 8, .log = {"destroy", "client 11"}, .clientDebriefing = true},
      {.name = "mission, assigning", .form = Pad, .idd = 46, .exitCode = 1, .ss = 3, .log = {"destroy"}},
      {.name = "debriefing, admin", .form = Mouse, .idd = 50, .exitCode = 1, .ss = 3, .admin = true, .log = {"client 5", "destroy"}},
      {.name = "briefing done", .form = Mouse, .idd = 53, .exitCode = 1, .ss = 7, .log = {"mission start", "client 10"}, .opens = Opens::Mission},
      {.name = "briefing done", .form = Pad, .idd = 53, .exitCode = 1, .ss = 7, .log = {"mission start", "client 10"}, .opens = Opens::Mission},
      {.name = "briefing cancelled", .form = Mouse, .idd = 53, .exitCode = 2, .ss = 6, .log = {"client 5", "destroy"}},
      {.name = "launch, admin", .form = Mouse, .idd = 204, .exitCode = 1, .ss = 3, .admin = true, .log = {"client 6"}},
  };
  for (const Case &c : cases) {
    network.admin = c.admin, network.serverState = c.ss;
    Display &display = Open(c.form);
    // Spent beforehand, so that a flag found set afterwards was set by the closing child.
    Flags().sendMission = Flags().loadWorld = false;
    display.OnChildDestroyed(c.idd, c.exitCode);
    const std::string name = std::string(FormName(c.form)) + ", " + c.name;
    EXPECT_EQ(network.log, c.log) << name;
    EXPECT_TRUE(ChildIs(display.GetChild(), c.opens) ||
                (c.clientDebriefing && dynamic_cast<DisplayClientDebriefing *>(display.GetChild())))
        << name;
    EXPECT_EQ(display.GetExitCode(), c.exit) << name;
    if (c.idd == 50) {
      EXPECT_TRUE(Flags().sendMission) << name << ": an admin re-arms the flags";
    }
    if (c.idd == 204) {
      // Visibility is asked of Control, not of the IControl that GetCtrl returns, hence the cast.
      // After an admin's launch the OK button is hidden.
      auto *ok = dynamic_cast<Control *>(display.GetCtrl(1));
      ASSERT_NE(ok, nullptr);
      EXPECT_FALSE(ok->IsVisible()) << name;
    }
  }
}

// ---- the last mission and the formatter ----

TEST_F(MPSessionTest, StoreLastMPMissionWritesTheHeaderNameIntoAReadableProfile) {
  network.header.name = LocalizedString(RString("Raid"), LocalizedString::PlainText);
  // The profile has another entry, so the check below can tell an added entry from a file written
  // over.
  WriteProfile("difficultyMP = \"Veteran\";\n");
  StoreLastMPMission();
  const std::string text = testsupport::TempDir::Read(*user / "Alpha.cfg");
  EXPECT_NE(text.find("lastMPMission=\"Raid\""), std::string::npos) << text;
  EXPECT_NE(text.find("difficultyMP"), std::string::npos) << "the other entries stay";

  // The class is never closed, so this profile cannot be parsed. The file has to stay as it is,
  // byte for byte, and not be replaced by one that holds just the last mission.
  WriteProfile("class Broken {\n");
  StoreLastMPMission();
  EXPECT_EQ(testsupport::TempDir::Read(*user / "Alpha.cfg"), "class Broken {\n");
}

TEST(FormatIntegersChecked, UsesTheTextAsAFormatOnlyWhenItsDirectivesMatch) {
  struct Case {
    // All texts are formatted with the two integers 1 and 2. Flags, widths and %i are accepted,
    // and %% takes no argument. A text with one or three directives, with %s or %n, with a * that
    // would take an argument of its own, or with a lone % at the end comes back unchanged.
    const char *text;
    const char *expected;
  } cases[] = {
      {"Receiving %d of %d kB", "Receiving 1 of 2 kB"},
      {"%05d/%-3i|", "00001/2  |"},
      {"100%% %d %d", "100% 1 2"},
      {"no directives", "no directives"},
      {"%s %s %s", "%s %s %s"},
      {"%d", "%d"},
      {"%d %d %d", "%d %d %d"},
      {"%d %n", "%d %n"},
      {"%d %*d", "%d %*d"},
      {"%d %", "%d %"},
  };
  for (const Case &c : cases)
    EXPECT_STREQ(FormatIntegersChecked(RString(c.text), {1, 2}).Data(), c.expected) << c.text;
}

} // namespace
} // namespace mpsessiontest
