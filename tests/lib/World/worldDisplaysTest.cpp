// The world's displays and its two gates, and its title, cut and camera
// effect slots with the cinema border.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "Es/Framework/appFrame.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/displayFactory.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/progressDisplay.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/cameraEffect.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/progress.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/lib/Engine/textFakes.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"
#include "tests/lib/Landscape/terrainFixtures.hpp"

namespace {

// A display with fixed answers that records its end and what the world's
// gate said while it went.
class GateDisplay : public Display {
public:
  // With no arguments both gates are open and nothing is recorded, so a case that expects a closed
  // gate owes it to its own setup. Recording starts when `ends` is given.
  explicit GateDisplay(bool simulation = true, bool input = true, std::vector<std::string> *ends = nullptr,
                       const char *name = "")
      : _simulation(simulation), _input(input), _ends(ends), _name(name) {}
  // The name is pushed before the world is asked, so the expected record reads "main", then "main
  // empty". By then the object is already being destroyed, which is why the member's state at this
  // moment matters.
  ~GateDisplay() override {
    if (!_ends) return;
    _ends->push_back(_name);
    if (askWorld && GWorld) {
      // A display that asks the world as it goes must not find itself.
      _ends->push_back(GWorld->_mainDisplay ? "main still held" : "main empty");
      // The answer is dropped. The call makes the world's gate run while this display is in its
      // destructor, which works when the world no longer reaches the dying display through its
      // member.
      GWorld->IsSimulationEnabled();
    }
  }
  // Both answers must be true, so the base class can still close the gate even when `_simulation`
  // is true.
  bool IsSimulationEnabled() const override { return _simulation && Display::IsSimulationEnabled(); }
  bool InputEnabled() const override { return _input; }
  // `std::to_string` prints six decimals, so an alpha of 1 is recorded as "border draw none
  // 1.000000" for a display named "border" drawn without a vehicle.
  void OnDraw(EntityAI *vehicle, float alpha) override {
    if (_ends) _ends->push_back(_name + " draw " + (vehicle ? "vehicle" : "none") + " " + std::to_string(alpha));
  }
  bool askWorld = false;

private:
  bool _simulation, _input;
  // Not owned. The destructor writes through it, so the vector has to live until the last display
  // that points to it is gone.
  std::vector<std::string> *_ends;
  std::string _name;
};

// Installs itself as the network manager while it lives and answers with the two states the test
// writes into `server` and `client`.
class SessionStates : public NetworkManager {
public:
  // `SetInstance` hands back the manager it replaces. The destructor puts that one back, so a
  // nested instance has to go before the one around it.
  SessionStates() : _previous(NetworkManager::SetInstance(this)) {}
  ~SessionStates() override { NetworkManager::SetInstance(_previous); }
  int32_t GetServerState() const override { return server; }
  int32_t GetClientState() const override { return client; }
  int32_t server = 0, client = 0;

private:
  NetworkManager *_previous;
};

// The application clock and the report lines.
class DisplaysFrame : public AppFrameFunctions {
public:
  // Instances nest: one made inside a test remembers the fixture's frame, receives the lines while
  // it lives and then hands the slot back. They must therefore be destroyed in reverse order of
  // creation.
  DisplaysFrame() : _previous(GFrameFunctions) { GFrameFunctions = this; }
  ~DisplaysFrame() override { GFrameFunctions = _previous; }
  int32_t AppTimeMs() override { return now; }
  void ReportLine(const char *format, va_list args) override {
    // `vsnprintf` cuts longer lines to 511 characters and still ends them with a zero.
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    reports.push_back(text);
  }
  // Debug and error lines.
  void LogLine(const char *format, va_list args) override {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    logs.push_back(text);
  }
  int32_t now = 0;
  std::vector<std::string> reports, logs;

private:
  AppFrameFunctions *_previous;
};

// Members are destroyed in reverse order: the world first, then the log, the network states and
// the frame. Displays that die with the world can therefore still write to `log`. Keep this order
// when adding members.
class WorldDisplaysTest : public ::testing::Test {
protected:
  void SetUp() override {
    _previousWorld = GWorld;
    GWorld = &world;
    _savedMode = GAppModeFlag;
    GAppModeFlag = 0;
    // Mode 1 is the starting point outside a network game. Tests that need a network game switch
    // to mode 0, where the session states count.
    world.SetMode(1);
  }
  void TearDown() override {
    GAppModeFlag = _savedMode;
    GWorld = _previousWorld;
    // The active flag and the border flag are global and outlive a test. They are reset here
    // because this also runs when a failed ASSERT leaves the test body early.
    SetAppActive(true);
    SetCinemaBorderFlag(true);
  }

  DisplaysFrame frame;
  SessionStates network;
  // What the probe displays saw; it outlives the world that holds them.
  std::vector<std::string> log;
  entitytest::WorldDouble world;

private:
  World *_previousWorld = nullptr;
  uint8_t _savedMode = 0;
};

// Each row builds its own world and sets one condition. In mode 0 the session states decide: 7
// with 10 and 8 with 10 open the gate, while 7 with 9 and 6 with 10 close it. In mode 1 outside
// tool mode a main display is needed, and any one of the other setups closes the gate.
TEST_F(WorldDisplaysTest, SimulationGateFollowsModeSessionAndDisplays) {
  enum Setup { Nothing, LoadingScreen, MessageBox, SimulationOff, Inactive, DeniedDialog, DeniedUserDialog, TopMsgBox };
  struct Case {
    const char *name;
    bool tool;
    int mode;
    int32_t server, client;
    bool mainDisplay;
    Setup setup;
    bool open;
  };
  const Case cases[] = {
      {"tool mode, no display", true, 1, 0, 0, false, Nothing, true},
      {"network playing, briefing read", false, 0, 7, 10, false, Nothing, true},
      {"network debriefing with loading screen", false, 0, 8, 10, false, LoadingScreen, true},
      {"network playing with message box", false, 0, 7, 10, true, MessageBox, true},
      {"network client not read", false, 0, 7, 9, true, Nothing, false},
      {"network server not playing", false, 0, 6, 10, true, Nothing, false},
      {"no main display", false, 1, 0, 0, false, Nothing, false},
      {"main display allows", false, 1, 0, 0, true, Nothing, true},
      {"loading screen", false, 1, 0, 0, true, LoadingScreen, false},
      {"message box", false, 1, 0, 0, true, MessageBox, false},
      {"simulation disabled", false, 1, 0, 0, true, SimulationOff, false},
      {"application inactive", false, 1, 0, 0, true, Inactive, false},
      {"dialog denies", false, 1, 0, 0, true, DeniedDialog, false},
      {"user dialog denies", false, 1, 0, 0, true, DeniedUserDialog, false},
      {"main display's top has a message box", false, 1, 0, 0, true, TopMsgBox, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // A new world for each row keeps displays and flags of one case out of the next. The global
    // pointer has to follow it, since code called from the displays may ask `GWorld`.
    entitytest::WorldDouble w;
    GWorld = &w;
    GAppModeFlag = c.tool ? 1 : 0;
    w.SetMode(c.mode);
    network.server = c.server;
    network.client = c.client;
    // This display allows simulation, so in mode 1 a closed gate comes from the setup below and
    // not from the main display.
    if (c.mainDisplay) w._mainDisplay = new GateDisplay();
    switch (c.setup) {
    case Nothing: break;
    case LoadingScreen: w._loadingScreen = new ProgressDisplay(RString("RscDisplayLoading"), RString("load")); break;
    case MessageBox: w._messageBox = new Display(); break;
    case SimulationOff: w._enableSimulation = false; break;
    case Inactive: SetAppActive(false); break;
    case DeniedDialog: w._dialog = new GateDisplay(false); break;
    case DeniedUserDialog: {
      // A user dialog made from a resource with "enableSimulation" 0, behind
      // an entry whose display is gone.
      Ref<Display> dialog = new Display();
      // A plain `Display` is used so that the base class's own flag is tested, not an override of
      // a test class.
      dialog->SetEnableSimulation(false);
      // The empty entry comes first, so the walk over the dialogs has to pass it to find the one
      // that denies.
      w._userDialogs.Add(World::UserDialogEntry{nullptr, true});
      w._userDialogs.Add(World::UserDialogEntry{dialog, false});
      break;
    }
    case TopMsgBox: {
      Ref<Display> child = new Display();
      child->CreateMsgBox(1, RString("sure?"), -1, false);
      // The message box hangs on the child and not on the main display, so the gate closes only if
      // the chain of children is followed.
      w._mainDisplay->SetChild(child);
      break;
    }
    }
    EXPECT_EQ(w.IsSimulationEnabled(), c.open);
    // The active flag is global, not part of `w`. Without this the rows after "application
    // inactive" would start with a closed gate.
    SetAppActive(true);
  }
  // The last row's world is already destroyed, so the pointer goes back to the fixture's world
  // before anything else reads it.
  GWorld = &world;
}

// An entry without a display counts neither as a refusal nor as an error: with a main display that
// allows simulation, the gate stays open.
TEST_F(WorldDisplaysTest, AUserDialogEntryWithoutDisplayIsSkipped) {
  world._mainDisplay = new GateDisplay();
  world._userDialogs.Add(World::UserDialogEntry{nullptr, false});
  EXPECT_TRUE(world.IsSimulationEnabled());
}

// Unlike the simulation gate, the input gate stays closed in tool mode without a main display. The
// map has a say only when its display exists, and a pending preload request or a not-freeze
// display is enough to close the gate.
TEST_F(WorldDisplaysTest, InputGateNeedsTheMainDisplayAndNoWaitingScreens) {
  enum Setup { None, MapDenies, MapWithoutObject, NotFreeze, PreloadRequest, MainDenies, NoMain, ToolNoMain };
  struct Case {
    const char *name;
    Setup setup;
    bool open;
  };
  const Case cases[] = {
      {"main display allows", None, true},
      {"no main display", NoMain, false},
      {"tool mode without main display", ToolNoMain, false},
      {"map shown, map denies", MapDenies, false},
      {"map shown without map object", MapWithoutObject, true},
      {"not-freeze display", NotFreeze, false},
      {"map preload request", PreloadRequest, false},
      {"main display denies", MainDenies, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    entitytest::WorldDouble w;
    GWorld = &w;
    GAppModeFlag = c.setup == ToolNoMain ? 1 : 0;
    // Simulation stays allowed in all rows that have a main display; only its input answer
    // changes, so the two gates cannot be confused.
    if (c.setup != NoMain && c.setup != ToolNoMain) w._mainDisplay = new GateDisplay(true, c.setup != MainDenies);
    if (c.setup == MapDenies) {
      w._map = new GateDisplay(true, false);
      w.ShowMap(true);
    }
    // The flag is set but no map display exists, so the main display's answer counts and the gate
    // stays open.
    if (c.setup == MapWithoutObject) w.ShowMap(true);
    if (c.setup == NotFreeze) w.SetNotFreezeDisplay(new ProgressDisplay(RString("RscDisplayNotFreeze"), RString("")));
    if (c.setup == PreloadRequest) w._mapPreloadRequest = new World::PreloadAsyncState();
    EXPECT_EQ(w.IsUserInputEnabled(), c.open);
    // A not-freeze display is counted in the global `GOpenInteractiveDisplays`. Taking it off here
    // brings the count back before the next row; in rows without one it changes nothing.
    w.SetNotFreezeDisplay(nullptr);
  }
  GWorld = &world;
}

// Three states are walked through: no main display gives false for both questions, one that denies
// simulation gives true for both, and one that allows it gives false again.
TEST_F(WorldDisplaysTest, MainDisplayBlockingAndHolding) {
  EXPECT_FALSE(world.IsMainDisplayBlocking());
  EXPECT_FALSE(world.IsMainDisplayHolding());
  world._mainDisplay = new GateDisplay(false);
  EXPECT_TRUE(world.IsMainDisplayBlocking());
  EXPECT_TRUE(world.IsMainDisplayHolding());
  EXPECT_TRUE(IsMainDisplayHolding());
  world._mainDisplay = new GateDisplay(true);
  EXPECT_FALSE(world.IsMainDisplayBlocking());
  EXPECT_FALSE(world.IsMainDisplayHolding()) << "the gate is open";
  // The free function must cope with no world at all and then answers false, so the pointer is
  // cleared for just that one call.
  GWorld = nullptr;
  EXPECT_FALSE(IsMainDisplayHolding());
  GWorld = &world;
}

// `SetUserDialog` refuses while a dialog is open, so the other two are added to the list directly.
// The order is then `other`, `first`, `second`: a search by identifier runs from the front, while
// the current user dialog is the last entry.
TEST_F(WorldDisplaysTest, UserDialogsAreFoundByIdentifierAndTheTopmostIsTheUserDialog) {
  Ref<Display> first = new Display(), second = new Display(), other = new Display();
  first->SetIDD(12);
  second->SetIDD(12);
  other->SetIDD(4);
  ASSERT_TRUE(world.SetUserDialog(other));
  EXPECT_FALSE(world.SetUserDialog(first)) << "one is open";
  world._userDialogs.Add(World::UserDialogEntry{first, false});
  world._userDialogs.Add(World::UserDialogEntry{second, false});
  // Two entries carry identifier 12 and the earlier one wins, even though the later one is on top.
  EXPECT_EQ(world.FindUserDialog(12), first.GetRef());
  EXPECT_EQ(world.FindUserDialog(13), nullptr);
  EXPECT_EQ(world.GetUserDialog(), second.GetRef());
  world.DestroyUserDialog();
  EXPECT_EQ(world.GetUserDialog(), first.GetRef());
  // The test's own reference is the one left, so the list has really let go of the destroyed
  // dialog.
  EXPECT_EQ(second->RefCounter(), 1);
}

// Two rules are checked: the world empties its member before it drops its reference, and the
// engine's frame history is reset once for a destroyed display, not once for a call.
TEST_F(WorldDisplaysTest, DestroyingTheMainDisplayClearsTheMemberFirstAndResetsTheFrameHistory) {
  enginetest::RecordingEngine engine;
  // A real `World` is built on the recording engine, because the test counts the calls that reach
  // that engine.
  World w(&engine);
  GWorld = &w;
  std::vector<std::string> ends;
  // The world's member takes the only reference, so this raw pointer is dead after the first
  // `DestroyMainDisplay` and may be used only before it.
  auto *main = new GateDisplay(true, true, &ends, "main");
  main->askWorld = true;
  w._mainDisplay = main;
  w.DestroyMainDisplay(0);
  EXPECT_EQ(ends, (std::vector<std::string>{"main", "main empty"}));
  EXPECT_EQ(engine.CallsOf("ResetFrameHistory").size(), 1u);
  w.DestroyMainDisplay(0);
  EXPECT_EQ(engine.CallsOf("ResetFrameHistory").size(), 1u) << "nothing the second time";
  GWorld = &world;
}

// Despite its name, `CloseUserDialogs` leaves the list of user dialogs alone. It destroys the map,
// the mini map and the small mini map in that order and clears both GPS flags; the chat line and
// the voice chat go through their own calls.
TEST_F(WorldDisplaysTest, ClosingUserDialogsDestroysTheMapsAndKeepsTheDialogs) {
  std::vector<std::string> ends;
  world._map = new GateDisplay(true, true, &ends, "map");
  world.SetMiniMaps(new GateDisplay(true, true, &ends, "mini"), new GateDisplay(true, true, &ends, "small"));
  world._chatLine = new GateDisplay(true, true, &ends, "chat");
  world._voiceChat = new GateDisplay(true, true, &ends, "voice");
  // Both flags start as true so that the later checks prove they were cleared, not merely left at
  // false.
  world._showGPS = world._gpsToggled = true;
  world._userDialogs.Add(World::UserDialogEntry{new Display(), false});
  world.CloseUserDialogs(0);
  EXPECT_EQ(ends, (std::vector<std::string>{"map", "mini", "small"}));
  EXPECT_EQ(world._map.GetRef(), nullptr);
  EXPECT_EQ(world.GetMiniMap(), nullptr);
  EXPECT_EQ(world.GetMiniMapSmall(), nullptr);
  EXPECT_FALSE(world._showGPS);
  EXPECT_FALSE(world._gpsToggled);
  EXPECT_EQ(world._userDialogs.Size(), 1);
  // `ends` is local and dies before the fixture's world does. The chat and voice displays write to
  // it when they go, so they have to be destroyed inside the test.
  world.DestroyChatLine(0);
  world.DestroyVoiceChat(0);
  // The repeated call finds an empty member and does nothing, so "chat" appears once in the
  // record.
  world.DestroyChatLine(0);
  EXPECT_EQ(ends, (std::vector<std::string>{"map", "mini", "small", "chat", "voice"}));
}

// Follows the global count through each change: from 2 to 3 on the first display, still 3 when it
// is set again or swapped for another, 2 after clearing, 3 once more and back to 2 when the world
// goes.
TEST_F(WorldDisplaysTest, NotFreezeDisplayIsCountedOnceAndReleasedWithTheWorld) {
  const int32_t saved = GOpenInteractiveDisplays;
  // Starting from 2 instead of 0 shows that the world adds and removes one and does not overwrite
  // the count.
  GOpenInteractiveDisplays = 2;
  Ref<ProgressDisplay> a = new ProgressDisplay(RString("RscDisplayNotFreeze"), RString("a"));
  Ref<ProgressDisplay> b = new ProgressDisplay(RString("RscDisplayNotFreeze"), RString("b"));
  {
    // The inner block ends the world's life while `a` and `b` are still held outside, so their
    // reference counts can be read afterwards.
    entitytest::WorldDouble w;
    GWorld = &w;
    w.SetNotFreezeDisplay(a);
    EXPECT_EQ(GOpenInteractiveDisplays, 3);
    w.SetNotFreezeDisplay(a);
    EXPECT_EQ(GOpenInteractiveDisplays, 3);
    EXPECT_EQ(a->RefCounter(), 2) << "setting it again keeps it alive";
    w.SetNotFreezeDisplay(b);
    EXPECT_EQ(GOpenInteractiveDisplays, 3);
    EXPECT_EQ(a->RefCounter(), 1);
    EXPECT_EQ(b->RefCounter(), 2);
    w.SetNotFreezeDisplay(nullptr);
    EXPECT_EQ(GOpenInteractiveDisplays, 2);
    // Left in place on purpose: the world's destructor has to release it and take it off the
    // count.
    w.SetNotFreezeDisplay(b);
  }
  EXPECT_EQ(b->RefCounter(), 1);
  EXPECT_EQ(GOpenInteractiveDisplays, 2);
  GOpenInteractiveDisplays = saved;
  GWorld = &world;
}

// Progress is clamped to 0..1 and scaled to a position out of 10000, and each call passes the
// caption, the clock and the position to the display.
TEST_F(WorldDisplaysTest, LoadingScreenProgressIsRoundedInSinglePrecision) {
  world.UpdateLoadingScreen(0.5f); // without a screen nothing is called
  world._loadingScreen = new ProgressDisplay(RString("RscDisplayLoading"), RString("load"));
  frame.now = 4321;
  struct Case {
    float progress;
    int32_t position;
  };
  // 0.00025f times 10000 is exactly 2.5 in float and goes to the even 2, while the same product in
  // double lies just above 2.5 and would give 3. 0.00035f gives about 3.4999998, hence 3. Values
  // below 0 and NaN end at 0, and 1.2 ends at 10000.
  const Case cases[] = {{0.00004f, 0},    {0.00006f, 1},    {0.5f, 5000},     {1.2f, 10000},
                        {-1.0f, 0},       {0.00025f, 2},    {0.00035f, 3},    {0.99995f, 10000},
                        {std::numeric_limits<float>::quiet_NaN(), 0}};
  // The record is shared by all progress displays. Emptying it here lets the final count prove
  // that each update leaves exactly one entry.
  ProgressDisplayRecord().clear();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.progress);
    world.UpdateLoadingScreen(c.progress);
    ASSERT_FALSE(ProgressDisplayRecord().empty());
    EXPECT_EQ(ProgressDisplayRecord().back(), "update load 4321 " + std::to_string(c.position) + " 10000");
  }
  EXPECT_EQ(ProgressDisplayRecord().size(), std::size(cases));
}

// Both setting and clearing the effect move the two distribution times to 60000 before the current
// time: 100000 becomes 40000. The player is suspended for as long as an effect is set.
TEST_F(WorldDisplaysTest, CameraEffectMovesTheDistributionsBackAndSuspendsThePlayer) {
  const int32_t savedTime = Glob().time;
  Glob().time = 100000;
  Ref<CameraEffect> effect = new CameraEffect(nullptr);
  world.SetCameraEffect(effect);
  EXPECT_EQ(world._nearImportanceDistributionTime, 40000);
  EXPECT_EQ(world._farImportanceDistributionTime, 40000);
  EXPECT_TRUE(world.IsPlayerSuspended());
  world.SetCameraEffect(effect);
  EXPECT_EQ(effect->RefCounter(), 2) << "setting it again keeps it alive";
  // Zeroed so that the 40000 expected next must come from clearing the effect and cannot be left
  // over from setting it.
  world._nearImportanceDistributionTime = world._farImportanceDistributionTime = 0;
  world.SetCameraEffect(nullptr);
  EXPECT_EQ(world._nearImportanceDistributionTime, 40000);
  EXPECT_EQ(world._farImportanceDistributionTime, 40000);
  EXPECT_FALSE(world.IsPlayerSuspended());
  EXPECT_EQ(effect->RefCounter(), 1);
  Glob().time = savedTime;
}

// The layer is an index. Setting layer 5 on an empty list makes it six long, with empty references
// in places 0 to 4, so readers of the list must expect null entries.
TEST_F(WorldDisplaysTest, CutEffectsGrowByLayerAndRefuseOutOfRangeLayers) {
  Ref<TitleEffect> cut = new TitleEffect(TitPlain, TitleContent::Text, RString("words"), 1, 1);
  world.SetCutEffect(5, cut);
  ASSERT_EQ(world.CutEffects().Size(), 6);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(world.CutEffects()[i].GetRef(), nullptr) << i;
  EXPECT_EQ(world.CutEffects()[5].GetRef(), cut.GetRef());
  frame.reports.clear();
  world.SetCutEffect(-1, cut);
  // The limit itself is the first refused layer. This call and the one with -1 leave the list at
  // six entries and produce one report line between them.
  world.SetCutEffect(World::CutLayerLimit, cut);
  EXPECT_EQ(world.CutEffects().Size(), 6);
  ASSERT_EQ(frame.reports.size(), 1u);
  EXPECT_NE(frame.reports[0].find("4096"), std::string::npos) << frame.reports[0];
}

// A new effect reports a fade-out of -1, which serves here as the mark for "not touched". Layers
// past the end of the list, an emptied list and a missing title effect must all be ignored.
TEST_F(WorldDisplaysTest, CutFadeOutReachesOnlyExistingLayers) {
  Ref<TitleEffect> effects[3];
  for (int i = 0; i < 3; ++i) {
    effects[i] = new TitleEffect(TitPlain, TitleContent::Text, RString("words"), 1, 1);
    world.SetCutEffect(i, effects[i]);
  }
  // With three layers, 3 is the first index past the end, so all three effects must keep their -1.
  world.CutFadeOut(3, 1.0f);
  for (const Ref<TitleEffect> &e : effects) EXPECT_EQ(e->GetFadeOut(), -1.0f);
  // The value -2 is stored as it is; it also differs from the untouched -1, so the change can be
  // seen.
  world.CutFadeOut(1, -2.0f);
  EXPECT_EQ(effects[1]->GetFadeOut(), -2.0f);
  // The capacity must fall to 0 as well, so the list gives up its storage and not just its
  // entries. The reference count of 1 shows that the effects were released.
  world.ClearCutEffects();
  EXPECT_EQ(world.CutEffects().Size(), 0);
  EXPECT_EQ(world.CutEffects().MaxSize(), 0);
  EXPECT_EQ(effects[0]->RefCounter(), 1);
  world.CutFadeOut(0, 3.0f);
  EXPECT_EQ(effects[0]->GetFadeOut(), -1.0f);
  world.TitleFadeOut(0.5f); // no title effect: nothing
  Ref<TitleEffect> title = new TitleEffect(TitPlain, TitleContent::Text, RString("words"), 1, 1);
  world.SetTitleEffect(title);
  world.TitleFadeOut(0.5f);
  EXPECT_EQ(title->GetFadeOut(), 0.5f);
}

TEST_F(WorldDisplaysTest, BlackInPutsABlackInEffectOnLayerZero) {
  world.BlackIn();
  ASSERT_EQ(world.CutEffects().Size(), 1);
  const TitleEffect *effect = world.CutEffects()[0];
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->GetType(), TitBlackIn);
  // An empty name may come back as a null pointer, which is turned into "" so that null and empty
  // both pass.
  EXPECT_STREQ(effect->GetName().Data() ? effect->GetName().Data() : "", "");
}

// The border belongs to the world, but the camera effect's overlay draws it. With the flag set one
// line is recorded, with no vehicle and full alpha; after the flag is cleared, the same call adds
// none.
TEST_F(WorldDisplaysTest, CinemaBorderIsDrawnOnlyThroughACameraEffectWhileTheFlagIsSet) {
  // Holds in any test order because TearDown sets the flag again after each test of this fixture.
  EXPECT_TRUE(GetCinemaBorderFlag()) << "set at program start";
  std::vector<std::string> draws;
  world._cinemaBorder = new GateDisplay(true, true, &draws, "border");
  Ref<CameraEffect> effect = new CameraEffect(nullptr);
  effect->DrawOverlay();
  EXPECT_EQ(draws, (std::vector<std::string>{"border draw none " + std::to_string(1.0f)}));
  SetCinemaBorderFlag(false);
  effect->DrawOverlay();
  EXPECT_EQ(draws.size(), 1u);
  // The border writes its name into `draws` when it goes, so it is released while that local
  // vector still exists.
  world._cinemaBorder = nullptr;
  draws.clear();
}

} // namespace

// ---- creation, routing, the map, user-file notices, scene queries ----

namespace {

// A display that writes what reaches it ("<name> key 5", "<name> gone", ...)
// into a shared log, with the answers the test sets.
class ProbeDisplay : public Display {
public:
  // `takes` is false by default: the display logs an event and lets it travel on to the next one.
  // The log is held by reference and must outlive the display.
  ProbeDisplay(std::vector<std::string> &log, std::string name, bool takes = false)
      : takes(takes), _log(log), _name(std::move(name)) {}
  // The name is logged before `onGone` runs, so anything the callback writes follows the "gone"
  // line.
  ~ProbeDisplay() override {
    _log.push_back(_name + " gone");
    if (onGone) onGone();
  }
  bool DoKeyDown(int32_t key) override { return Take("key " + std::to_string(key)); }
  bool DoKeyUp(int32_t key) override { return Take("keyUp " + std::to_string(key)); }
  bool DoChar(uint32_t c, uint32_t repeat, uint32_t flags) override {
    return Take("char " + std::to_string(c) + " " + std::to_string(repeat) + " " + std::to_string(flags));
  }
  bool DoIMEChar(uint32_t c, uint32_t repeat, uint32_t flags) override {
    return Take("imeChar " + std::to_string(c) + " " + std::to_string(repeat) + " " + std::to_string(flags));
  }
  bool DoIMEComposition(uint32_t c, uint32_t flags) override {
    return Take("imeComposition " + std::to_string(c) + " " + std::to_string(flags));
  }
  // The set answer is returned alone, without asking the base class as `GateDisplay` does.
  bool IsSimulationEnabled() const override { return simulation; }
  bool IsSceneVisible() const override { return sceneVisible; }
  void OnMapHidden() override { _log.push_back(_name + " mapHidden"); }
  void Refresh() override { _log.push_back(_name + " refresh"); }

  bool takes;
  bool simulation = true, sceneVisible = true;
  // Exit code set when an event arrives (negative: none).
  int32_t exitOnEvent = -1;
  // Run when an event arrives, after it is logged.
  std::function<void()> onEvent, onGone;

private:
  // All five input handlers end here. The order is fixed: log the event, set the exit code, run
  // the callback, then answer.
  bool Take(const std::string &what) {
    _log.push_back(_name + " " + what);
    if (exitOnEvent >= 0) Exit(exitOnEvent);
    if (onEvent) onEvent();
    // Read after `onEvent`, which may have removed this display from the world. The caller must
    // therefore hold a reference for the whole call, or this would read a destroyed object.
    return takes;
  }
  std::vector<std::string> &_log;
  std::string _name;
};

// A control that notes being marked as a mini map.
class MapControl : public Control {
public:
  MapControl(int32_t idc, std::vector<std::string> &log) : Control(0, idc), _log(log) {}
  // The identifier goes into the log, so a test can tell which of several controls was marked.
  void MarkAsMiniMap() override { _log.push_back("mini map " + std::to_string(GetIDC())); }
  void Draw(UIViewport *, float) override {}

private:
  std::vector<std::string> &_log;
};

// Registers a maker for a name while it lives, then puts the previous back.
class MakerScope {
public:
  // An empty maker takes the current one away, and the recording display is then made for that
  // name. The name pointer is stored, not its text, so pass a literal or something that outlives
  // the scope.
  MakerScope(const char *name, DisplayMaker maker) : _name(name), _previous(RegisterDisplayMaker(name, std::move(maker))) {}
  ~MakerScope() { RegisterDisplayMaker(_name, std::move(_previous)); }
  // A copy would put the previous maker back a second time, possibly over a newer one.
  MakerScope(const MakerScope &) = delete;
  MakerScope &operator=(const MakerScope &) = delete;

private:
  const char *_name;
  DisplayMaker _previous;
};

// Gives null both for an empty reference and for a display of another class, so callers need not
// check first.
const RecordingDisplay *Recorded(const Ref<Display> &display) {
  return dynamic_cast<const RecordingDisplay *>(display.GetRef());
}

// "" means either no display or one that is not a recording display. Tests use it to see that a
// probe is still in place.
std::string NameOf(const Ref<Display> &display) {
  const RecordingDisplay *recorded = Recorded(display);
  return recorded ? recorded->GetName().Data() : "";
}

} // namespace

// Calls each creator twice through member pointers. The second call must keep the first display,
// so `resets` is 1 for the two creators of main displays and 0 for the rest, counted over both
// calls.
TEST_F(WorldDisplaysTest, EachCreatorKeepsAnExistingDisplayAndOnlyMainDisplaysResetTheFrameTiming) {
  struct Case {
    const char *name;
    void (World::*create)();
    Ref<Display> World::*member;
    size_t resets;
  };
  const Case cases[] = {
      {"DisplayDedicatedServer", &World::CreateDedicatedServerDisplay, &World::_mainDisplay, 1},
      {"DisplayMain", &World::CreateMainDisplay, &World::_mainDisplay, 1},
      {"DisplayMainMap", &World::CreateMap, &World::_map, 0},
      {"ControllerRemovedMsgBox", &World::CreateControllerRemovedMessage, &World::_messageBox, 0},
      {"CreateSaveErrorMsg", &World::CreateSaveErrorMessage, &World::_messageBox, 0},
      {"NetworkDisconnectedMsgBox", &World::CreateNetworkDisconnectedMessage, &World::_messageBox, 0},
  };
  // The recording display stands in for the library's own map.
  MakerScope recordedMap("DisplayMainMap", DisplayMaker());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    enginetest::RecordingEngine engine;
    World w(&engine);
    (w.*c.create)();
    // Held as a reference so that the first display stays alive. A replacement could then not
    // appear at the same address and pass the comparison below.
    const Ref<Display> first = w.*c.member;
    EXPECT_EQ(NameOf(first), c.name);
    (w.*c.create)();
    EXPECT_EQ((w.*c.member).GetRef(), first.GetRef()) << "the existing display stays";
    EXPECT_EQ(engine.CallsOf("ResetFrameHistory").size(), c.resets) << "once per display made";
  }
}

// The second request keeps the display and calls `Refresh` on it once; the request that creates
// the map does not refresh it.
TEST_F(WorldDisplaysTest, ASecondMapRequestRefreshesTheMapDisplay) {
  MakerScope recordedMap("DisplayMainMap", DisplayMaker());
  world.CreateMap();
  world.CreateMap();
  ASSERT_NE(Recorded(world._map), nullptr);
  EXPECT_EQ(Recorded(world._map)->Calls(), std::vector<std::string>{"refresh"});
}

// Replacing a main display destroys the old one. Setting the one already held must be recognised,
// or it would be destroyed as its own predecessor.
TEST_F(WorldDisplaysTest, SettingTheMainDisplayDestroysTheOldOne) {
  world._mainDisplay = new ProbeDisplay(log, "old");
  Ref<Display> next = new ProbeDisplay(log, "next");
  world.SetMainDisplay(next);
  EXPECT_EQ(log, std::vector<std::string>{"old gone"});
  EXPECT_EQ(world._mainDisplay.GetRef(), next.GetRef());
  world.SetMainDisplay(next);
  EXPECT_EQ(log, std::vector<std::string>{"old gone"}) << "the same display again is kept";
}

// No display is made: the call leaves the member empty and writes a fixed line to the debug log.
TEST_F(WorldDisplaysTest, TheMainDisplayFromAResourceIsObsolete) {
  world.CreateMainDisplayFromResource();
  EXPECT_EQ(world._mainDisplay, nullptr);
  EXPECT_NE(std::find(frame.logs.begin(), frame.logs.end(), "lib/ui/displayUI(1185) : Obsolete"), frame.logs.end());
}

// The counter is shared by both makers, so the first pair is named big1 and small2. On the second
// request both old displays go, each with its member already empty, before the controls of the new
// pair are marked.
TEST_F(WorldDisplaysTest, NewMiniMapsReplaceTheOldPairClearedFirstAndMarkControl101) {
  int made = 0;
  auto maker = [&](const char *name) {
    // `name` is captured by value because this lambda outlives the call that made it; the log and
    // the counter are shared by reference.
    return [&, name](const DisplayArguments &) {
      auto *display = new ProbeDisplay(log, name + std::to_string(++made));
      display->AddControl(new MapControl(100, log));
      // Each display has controls 100 and 101, so the log shows that just the second is marked.
      display->AddControl(new MapControl(101, log));
      // Going, a mini map must not find itself still held by the world.
      const bool isSmall = std::string(name) == "small";
      display->onGone = [this, isSmall] {
        const Display *member = isSmall ? GWorld->GetMiniMapSmall() : GWorld->GetMiniMap();
        log.push_back(member ? "still held" : "member empty");
      };
      return Ref<Display>(display);
    };
  };
  MakerScope big("RscMiniMap", maker("big"));
  MakerScope small("RscMiniMapSmall", maker("small"));
  world.CreateMiniMaps();
  EXPECT_EQ(log, (std::vector<std::string>{"mini map 101", "mini map 101"}));
  log.clear();
  world.CreateMiniMaps();
  EXPECT_EQ(log, (std::vector<std::string>{"big1 gone", "member empty", "small2 gone", "member empty",
                                           "mini map 101", "mini map 101"}));
  // `onGone` reads `GWorld`, which TearDown points elsewhere before the fixture's world dies. The
  // pair must go while the global still leads to this world.
  world.SetMiniMaps(nullptr, nullptr);
}

// The box is made only when a notice is queued and no box is open. It shows the oldest notice, so
// the arguments must be those of first.qls with flag 3.
TEST_F(WorldDisplaysTest, TheUserFileBoxShowsTheFirstNoticeOnlyWhenNoBoxIsOpen) {
  world.CreateUserFileErrorMessage();
  EXPECT_EQ(world._messageBox, nullptr) << "nothing queued";
  world.AddUserFileError(RString("Saves\\"), RString("first.qls"), RString("broken"), false, 3);
  world.AddUserFileError(RString("Saves\\"), RString("second.qls"), RString(), false, 0);
  world._messageBox = new ProbeDisplay(log, "open");
  world.CreateUserFileErrorMessage();
  // The open box is a probe, so its recorded name is empty. A notice box would give
  // "UserFileErrorMsg".
  EXPECT_EQ(NameOf(world._messageBox), "") << "the open box stays";
  world._messageBox = nullptr;
  world.CreateUserFileErrorMessage();
  ASSERT_EQ(NameOf(world._messageBox), "UserFileErrorMsg");
  const DisplayArguments &shown = Recorded(world._messageBox)->GetArguments();
  EXPECT_STREQ(shown.folder.Data(), "Saves\\");
  EXPECT_STREQ(shown.file.Data(), "first.qls");
  EXPECT_STREQ(shown.message.Data(), "broken");
  EXPECT_EQ(shown.flag, 3);
}

// Besides emptying the member, the call stores the current interface time, here 4321, as the time
// of the last channel change.
TEST_F(WorldDisplaysTest, DestroyingTheChatDeletesTheChannelDisplayAndNotesTheInterfaceTime) {
  world._channelDisplay = new ProbeDisplay(log, "channel");
  Glob().uiTime = 4321;
  world.DestroyChat();
  EXPECT_EQ(world._channelDisplay, nullptr);
  EXPECT_EQ(world.GetLastChannelChange(), 4321);
  Glob().uiTime = 0;
}

// Order of the route: a message box alone, otherwise voice chat, chat line, user dialogs, the
// dialog or the shown map, and the main display last. The first display that answers true ends the
// walk. Disabled input stops it before any display is asked.
TEST_F(WorldDisplaysTest, KeysGoToTheDisplaysInPriorityOrder) {
  enum Layout { Chats, Box, Dialogs, MapOnly, MapAndDialog, MapClosing, Blocking, MainOnly, DialogClosesItself };
  struct Case {
    const char *name;
    Layout layout;
    const char *taker; // the display that answers true ("" none)
    bool disabled;
    bool taken;
    std::vector<std::string> seen;
  };
  const Case cases[] = {
      {"input disabled by scripts", Chats, "main", true, false, {}},
      {"a message box takes it alone, even refusing", Box, "", false, false, {"box key 7"}},
      {"voice chat first", Chats, "voice", false, true, {"voice key 7"}},
      {"then the chat line", Chats, "chat", false, true, {"voice key 7", "chat key 7"}},
      {"then the user dialogs in order", Dialogs, "user2", false, true, {"user1 key 7", "user2 key 7"}},
      {"dialogs refusing reach the main display", Dialogs, "", false, false,
       {"user1 key 7", "user2 key 7", "user3 key 7", "main key 7"}},
      {"the shown map", MapOnly, "map", false, true, {"map key 7"}},
      {"the dialog before the map", MapAndDialog, "", false, false, {"dialog key 7", "main key 7"}},
      {"a closing map gets nothing", MapClosing, "", false, false, {"main key 7"}},
      {"a blocking main display skips dialog and map", Blocking, "main", false, true, {"main key 7"}},
      {"the main display last", MainOnly, "main", false, true, {"main key 7"}},
      // Held while asked, it goes once its handler returns; the walk goes on
      // by index from the next place.
      {"a dialog closing itself", DialogClosesItself, "", false, false, {"user1 key 7", "user1 gone", "main key 7"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the world, so displays that die with it can still write here.
    std::vector<std::string> seen;
    entitytest::WorldDouble w;
    GWorld = &w;
    // A made display accepts the key only if its name is the row's `taker`; all others log it and
    // refuse.
    auto make = [&](const char *name) { return new ProbeDisplay(seen, name, std::string(c.taker) == name); };
    ProbeDisplay *main = make("main");
    w._mainDisplay = main;
    switch (c.layout) {
    case Chats:
      w._voiceChat = make("voice");
      w._chatLine = make("chat");
      w._map = make("map");
      break;
    case Box:
      w._messageBox = make("box");
      w._voiceChat = make("voice");
      break;
    case Dialogs:
      for (const char *name : {"user1", "user2", "user3"}) w._userDialogs.Add(World::UserDialogEntry{make(name), false});
      break;
    case MapOnly:
    case MapClosing:
      w._map = make("map");
      w.ShowMap(true);
      // A deadline other than 0 marks the map as closing. Its flag is still set, but the key
      // passes it by.
      if (c.layout == MapClosing) w._mapCloseDeadline = 500;
      break;
    case MapAndDialog:
    case Blocking:
      w._map = make("map");
      // With a dialog present the shown map is not asked, even after the dialog has refused; the
      // key goes on to the main display.
      w._dialog = make("dialog");
      w.ShowMap(true);
      // A main display that denies simulation counts as blocking, so neither the dialog nor the
      // map gets the key.
      main->simulation = c.layout != Blocking;
      break;
    case MainOnly:
      break;
    case DialogClosesItself: {
      ProbeDisplay *first = make("user1");
      w._userDialogs.Add(World::UserDialogEntry{first, false});
      w._userDialogs.Add(World::UserDialogEntry{make("user2"), false});
      // Deleting place 0 moves user2 from place 1 to 0. The walk goes on at place 1, which is now
      // past the end, so user2 is not asked and the key reaches the main display.
      first->onEvent = [&w] { w._userDialogs.Delete(0); };
      break;
    }
    }
    if (c.disabled) w.DisableUserInput(true);
    // Drops whatever the setup logged, so the comparison covers the key alone.
    seen.clear();
    EXPECT_EQ(w.OnKeyDown(7), c.taken);
    EXPECT_EQ(seen, c.seen);
    w.SetNotFreezeDisplay(nullptr);
  }
  GWorld = &world;
}

// The box sets an exit code while it handles the key. The world then drops it, but still returns
// the box's answer of true, and the box's end comes after its key in the log.
TEST_F(WorldDisplaysTest, AMessageBoxThatClosesOnTheKeyIsDropped) {
  auto *box = new ProbeDisplay(log, "box", true);
  box->exitOnEvent = 1;
  world._messageBox = box;
  EXPECT_TRUE(world.OnKeyDown(28));
  EXPECT_EQ(world._messageBox, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"box key 28", "box gone"}));
}

// The voice chat refuses and the main display accepts, so each event is seen twice. For a
// composition the middle argument is not handed on: 67, 5, 8 arrives as 67 and 8.
TEST_F(WorldDisplaysTest, TheOtherFourEventsTakeTheSameRouteWithTheirArguments) {
  std::vector<std::string> &seen = log;
  world._voiceChat = new ProbeDisplay(seen, "voice");
  world._mainDisplay = new ProbeDisplay(seen, "main", true);
  EXPECT_TRUE(world.OnKeyUp(3));
  EXPECT_TRUE(world.OnChar(65, 2, 9));
  EXPECT_TRUE(world.OnIMEChar(66, 1, 4));
  EXPECT_TRUE(world.OnIMEComposition(67, 5, 8));
  EXPECT_EQ(seen, (std::vector<std::string>{"voice keyUp 3", "main keyUp 3", "voice char 65 2 9", "main char 65 2 9",
                                            "voice imeChar 66 1 4", "main imeChar 66 1 4",
                                            "voice imeComposition 67 8", "main imeComposition 67 8"}));
  world.DisableUserInput(true);
  EXPECT_FALSE(world.OnChar(65, 1, 0));
  world.DisableUserInput(false);
}

// `ShowMap` answers the state before the call. A real change clears the not-freeze display,
// switches the chat and invitation resources and logs a line; repeating the current state does
// none of this.
TEST_F(WorldDisplaysTest, ShowingTheMapSetsTheMapChatResourcesAndAnswersThePreviousState) {
  world.SetNotFreezeDisplay(new ProgressDisplay(RString("RscDisplayNotFreeze"), RString("")));
  EXPECT_FALSE(world.ShowMap(true));
  EXPECT_FALSE(world.IsMapShown()) << "shown only once the map display exists";
  EXPECT_STREQ(network.GetChatListResource().Data(), "RscChatListMap");
  EXPECT_STREQ(network.GetInvitationResource().Data(), "RscPendingInvitation");
  EXPECT_EQ(world.GetNotFreezeDisplay(), nullptr);
  // The map display's cursor class is missing here: the configuration
  // reports it, and the map's own line follows.
  ASSERT_FALSE(frame.logs.empty());
  EXPECT_EQ(frame.logs.back(), "<map>");
  world._map = new ProbeDisplay(log, "map");
  EXPECT_TRUE(world.IsMapShown());
  const size_t lines = frame.logs.size();
  EXPECT_TRUE(world.ShowMap(true)) << "already shown: nothing changes";
  EXPECT_EQ(frame.logs.size(), lines);
  // In mode 1 this closes the map at once, so the next call finds it hidden, answers false and
  // logs nothing.
  world.ShowMap(false);
  frame.logs.clear();
  EXPECT_FALSE(world.ShowMap(false));
  EXPECT_TRUE(frame.logs.empty());
}

// Outside a network game hiding takes effect within the call: no deadline or waiting screen is
// left. With a map display there is one camera preload and one reset of the frame history; without
// one there is neither.
TEST_F(WorldDisplaysTest, HidingTheMapOutsideANetworkGamePreloadsAndClosesAtOnce) {
  terraintest::TerrainLandscapeScope terrain;
  GLandscape = &terrain.Make(1, 2, 1.0f, [](int, int) { return 0.0f; });
  // Made after the fixture's frame, so it receives the lines of this test until it goes.
  DisplaysFrame lines;
  enginetest::RecordingEngine engine;
  struct Case {
    const char *name;
    bool mapDisplay;
    size_t preloads;
  };
  for (const Case &c : {Case{"with a map display", true, 1}, Case{"without one", false, 0}}) {
    SCOPED_TRACE(c.name);
    log.clear();
    World v(&engine);
    GWorld = &v;
    Glob().uiTime = 777;
    if (c.mapDisplay) v._map = new ProbeDisplay(log, "map");
    v.SetInGameUI(new InGameUI());
    v.ShowMap(true);
    v.SetNotFreezeDisplay(new ProgressDisplay(RString("RscDisplayNotFreeze"), RString("")));
    // Set to true so that hiding the map can be seen to clear it; the same goes for the not-freeze
    // display above.
    v.SetLastSimulationEnabled(true);
    lines.logs.clear();
    // Earlier steps and the previous row use the same engine, so only the difference from this
    // count belongs to the hiding.
    const size_t resetsBefore = engine.CallsOf("ResetFrameHistory").size();
    // True in both rows: the answer does not depend on a map display, whereas `IsMapShown` also
    // needs one.
    EXPECT_TRUE(v.ShowMap(false));
    EXPECT_EQ(log, c.mapDisplay ? std::vector<std::string>{"map mapHidden"} : std::vector<std::string>{});
    const AbstractUI *ui = v.GetInGameUI();
    EXPECT_EQ(ui->GetFadingShowsAgain(), 1);
    EXPECT_EQ(ui->GetFadingShownAgainTime(), 777);
    EXPECT_STREQ(network.GetChatListResource().Data(), "RscChatListMission");
    EXPECT_STREQ(network.GetInvitationResource().Data(), "RscPendingInvitationInGame");
    ASSERT_EQ(size_t(v.GetCameraPreloads().Size()), c.preloads);
    if (c.preloads) { EXPECT_EQ(v.GetCameraPreloads()[0], 1.0f); }
    EXPECT_EQ(engine.CallsOf("ResetFrameHistory").size() - resetsBefore, c.preloads);
    EXPECT_FALSE(v.IsMapShown());
    EXPECT_EQ(v._mapCloseDeadline, 0);
    EXPECT_EQ(v.GetNotFreezeDisplay(), nullptr);
    EXPECT_FALSE(v.GetLastSimulationEnabled());
    EXPECT_EQ(lines.logs, std::vector<std::string>{"</map>"});
  }
  Glob().uiTime = 0;
  // The landscape belongs to the local `terrain`, so the global pointer must not outlive this
  // test.
  GLandscape = nullptr;
  GWorld = &world;
}

// In a network game hiding only begins the closing. The deadline is one second ahead, 20000 + 1000
// = 21000 ms, a waiting screen appears and a new preload request replaces the old one. Meanwhile
// `IsMapShown` stays true while `MapCountsAsShown` is already false.
TEST_F(WorldDisplaysTest, HidingTheMapInANetworkGameLeavesItClosingWithAWaitAndAPreloadRequest) {
  world.SetMode(0);
  world._map = new ProbeDisplay(log, "map");
  world.ShowMap(true);
  world._mapPreloadRequest = new World::PreloadAsyncState();
  const World::PreloadAsyncState *old = world._mapPreloadRequest.GetRef();
  frame.now = 20000;
  EXPECT_TRUE(world.ShowMap(false));
  EXPECT_EQ(world._mapCloseDeadline, 21000);
  EXPECT_TRUE(world.IsMapShown()) << "_showMap stays set";
  EXPECT_FALSE(world.MapCountsAsShown());
  ASSERT_NE(world.GetNotFreezeDisplay(), nullptr);
  EXPECT_STREQ(world.GetNotFreezeDisplay()->GetResource().Data(), "RscDisplayNotFreeze");
  ASSERT_NE(world._mapPreloadRequest, nullptr);
  EXPECT_NE(world._mapPreloadRequest.GetRef(), old);
  EXPECT_EQ(world._mapPreloadRequest->flag, 0);
  EXPECT_EQ(world._mapPreloadRequest->timeLimit, 1.0f);
  EXPECT_EQ(world._mapPreloadRequest->deadline, 21000);
  EXPECT_EQ(world.GetCameraPreloads().Size(), 0) << "no synchronous preload";
  EXPECT_EQ(log, std::vector<std::string>{"map mapHidden"});
  EXPECT_FALSE(world.ShowMap(false)) << "a closing map is no longer shown";
  EXPECT_EQ(log.size(), 1u) << "and hiding it again does nothing";
  world.SetNotFreezeDisplay(nullptr);
}

// A notice is identified by folder and file without regard to letter case. An empty message is
// filled with folder and file joined. Dropping with true moves the first notice to the remembered
// list; dropping with false just removes it.
TEST_F(WorldDisplaysTest, UserFileNoticesAreQueuedOncePerFileAndRememberedOnRequest) {
  const RString folder("Saves\\"), file("save.qls");
  world.AddUserFileError(folder, file, RString(), false, 1);
  ASSERT_EQ(world.GetUserFileErrors().Size(), 1);
  EXPECT_STREQ(world.GetUserFileErrors()[0].message.Data(), "Saves\\save.qls");
  world.AddUserFileError(RString("SAVES\\"), RString("Save.QLS"), RString("other"), false, 2);
  EXPECT_EQ(world.GetUserFileErrors().Size(), 1) << "the same pair in another letter case";

  world.DropUserFileError(true);
  EXPECT_EQ(world.GetUserFileErrors().Size(), 0);
  ASSERT_EQ(world.GetShownUserFileErrors().Size(), 1);
  // With true as the fourth argument a remembered file is not queued again. With false it is, but
  // under its remembered message, so "new text" is lost in both cases.
  world.AddUserFileError(folder, file, RString("new text"), true, 0);
  EXPECT_EQ(world.GetUserFileErrors().Size(), 0) << "remembered and skipped";
  world.AddUserFileError(folder, file, RString("new text"), false, 0);
  ASSERT_EQ(world.GetUserFileErrors().Size(), 1);
  EXPECT_STREQ(world.GetUserFileErrors()[0].message.Data(), "Saves\\save.qls") << "the remembered message";

  world.DropUserFileError(false);
  EXPECT_EQ(world.GetUserFileErrors().Size(), 0);
  EXPECT_EQ(world.GetShownUserFileErrors().Size(), 1) << "not remembered again";
  world.DropUserFileError(true);
  // The queue is already empty after the drop at the start of this block, so neither drop may add
  // to the remembered list.
  world.DropUserFileError(false);
  EXPECT_EQ(world.GetShownUserFileErrors().Size(), 1) << "an empty queue drops nothing";

  // The free function passes the notice on to the current world, as the flag of 4 shows.
  AddUserFileError(RString("Other\\"), RString("b.qls"), RString("free"), false, 4);
  ASSERT_EQ(world.GetUserFileErrors().Size(), 1);
  EXPECT_EQ(world.GetUserFileErrors()[0].flag, 4);
}

// Both questions usually agree. They differ for a loading screen, and for a not-freeze display
// while the map is hidden: those stop the drawing but leave the background preload running.
TEST_F(WorldDisplaysTest, SceneQueriesFollowTheDisplaysOverTheScene) {
  enum Setup { Plain, Viewer, NoPreload, ShownProgress, HidingDialog, MapHides, MapNoObject, NoMain, LoadingScreen,
               NotFreeze, NotFreezeMapShown, MainHides };
  struct Case {
    const char *name;
    Setup setup;
    bool preload, draw;
  };
  const Case cases[] = {
      {"main display only", Plain, true, true},
      {"viewer mode", Viewer, true, true},
      {"no-preload flag", NoPreload, false, false},
      {"a shown progress", ShownProgress, false, false},
      {"a user dialog hiding the scene", HidingDialog, false, false},
      {"the shown map hiding the scene", MapHides, false, false},
      {"the shown map without a display object", MapNoObject, true, true},
      {"...where the main display decides", MainHides, false, false},
      {"no main display", NoMain, false, false},
      {"a loading screen", LoadingScreen, true, false},
      {"a not-freeze display, map hidden", NotFreeze, true, false},
      {"a not-freeze display, map shown", NotFreezeMapShown, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    entitytest::WorldDouble w;
    GWorld = &w;
    GAppModeFlag = c.setup == Viewer;
    // Viewer mode is tested without a main display on purpose: the flag alone must open both
    // questions, while "no main display" closes them.
    if (c.setup != NoMain && c.setup != Viewer) {
      auto *main = new ProbeDisplay(log, "main");
      main->sceneVisible = c.setup != MainHides;
      w._mainDisplay = main;
    }
    Ref<Progress> progress;
    texttest::FixedWidthEngine progressEngine;
    Engine *previousEngine = GEngine;
    switch (c.setup) {
    case NoPreload: w.SetNoPreload(true); break;
    case ShownProgress:
      // The progress is started on this local engine; the global pointer is put back at the end of
      // the row.
      GEngine = &progressEngine;
      progress = StartProgress(false, RString("loading"), 0, 0);
      ASSERT_TRUE(progress && progress->IsVisible());
      break;
    case HidingDialog: {
      auto *dialog = new ProbeDisplay(log, "dialog");
      dialog->sceneVisible = false;
      // The first dialog leaves the scene visible, so the query has to look beyond it to the one
      // that hides the scene.
      w._userDialogs.Add(World::UserDialogEntry{new ProbeDisplay(log, "open"), false});
      w._userDialogs.Add(World::UserDialogEntry{dialog, false});
      break;
    }
    case MapHides: {
      auto *map = new ProbeDisplay(log, "map");
      map->sceneVisible = false;
      w._map = map;
      w.ShowMap(true);
      break;
    }
    // The flag is set without a map display, so the main display decides. That is why the two rows
    // without a map object give opposite answers.
    case MapNoObject:
    case MainHides:
    case NotFreezeMapShown: w.ShowMap(true); break;
    case LoadingScreen: w._loadingScreen = new ProgressDisplay(RString("RscDisplayLoading"), RString("")); break;
    default: break;
    }
    if (c.setup == NotFreeze || c.setup == NotFreezeMapShown)
      w.SetNotFreezeDisplay(new ProgressDisplay(RString("RscDisplayNotFreeze"), RString("")));
    EXPECT_EQ(w.IsBackgroundPreloadEnabled(), c.preload);
    EXPECT_EQ(w.IsSceneDrawEnabled(), c.draw);
    // Ended and released while `progressEngine` is still the current engine; only then does the
    // previous one return.
    if (progress) progress->Finish();
    progress = nullptr;
    GEngine = previousEngine;
    w.SetNotFreezeDisplay(nullptr);
  }
  GWorld = &world;
}

// The outer scope removes the maker for this name, the inner one adds its own, and leaving the
// inner scope restores the empty one, so the recording display is made again.
TEST_F(WorldDisplaysTest, ARegisteredMakerServesItsNameUntilItIsRemoved) {
  MakerScope recordedMap("DisplayMainMap", DisplayMaker());
  {
    MakerScope scope("DisplayMainMap", [&](const DisplayArguments &) { return Ref<Display>(new ProbeDisplay(log, "own")); });
    world.CreateMap();
    EXPECT_EQ(Recorded(world._map), nullptr) << "the registered class";
    // The map must be dropped first, because `CreateMap` would only refresh an existing display
    // and the second half would test nothing.
    world._map = nullptr;
  }
  world.CreateMap();
  EXPECT_EQ(NameOf(world._map), "DisplayMainMap") << "the recording display again";
}
