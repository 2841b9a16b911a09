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
#include "lib/Ui/progressDisplay.hpp"
#include "lib/Ui/uiDisplays.hpp"
#include "lib/World/cameraEffect.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"

namespace {

// A display with fixed answers that records its end and what the world's
// gate said while it went.
class GateDisplay : public Display {
public:
  explicit GateDisplay(bool simulation = true, bool input = true, std::vector<std::string> *ends = nullptr,
                       const char *name = "")
      : _simulation(simulation), _input(input), _ends(ends), _name(name) {}
  ~GateDisplay() override {
    if (!_ends) return;
    _ends->push_back(_name);
    if (askWorld && GWorld) {
      // A display that asks the world as it goes must not find itself.
      _ends->push_back(GWorld->_mainDisplay ? "main still held" : "main empty");
      GWorld->IsSimulationEnabled();
    }
  }
  bool IsSimulationEnabled() const override { return _simulation && Display::IsSimulationEnabled(); }
  bool InputEnabled() const override { return _input; }
  void OnDraw(EntityAI *vehicle, float alpha) override {
    if (_ends) _ends->push_back(_name + " draw " + (vehicle ? "vehicle" : "none") + " " + std::to_string(alpha));
  }
  bool askWorld = false;

private:
  bool _simulation, _input;
  std::vector<std::string> *_ends;
  std::string _name;
};

class SessionStates : public NetworkManager {
public:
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
  DisplaysFrame() : _previous(GFrameFunctions) { GFrameFunctions = this; }
  ~DisplaysFrame() override { GFrameFunctions = _previous; }
  int32_t AppTimeMs() override { return now; }
  void ReportLine(const char *format, va_list args) override {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    reports.push_back(text);
  }
  int32_t now = 0;
  std::vector<std::string> reports;

private:
  AppFrameFunctions *_previous;
};

class WorldDisplaysTest : public ::testing::Test {
protected:
  void SetUp() override {
    _previousWorld = GWorld;
    GWorld = &world;
    _savedMode = GAppModeFlag;
    GAppModeFlag = 0;
    world.SetMode(1);
  }
  void TearDown() override {
    GAppModeFlag = _savedMode;
    GWorld = _previousWorld;
    SetAppActive(true);
    SetCinemaBorderFlag(true);
  }

  DisplaysFrame frame;
  SessionStates network;
  entitytest::WorldDouble world;

private:
  World *_previousWorld = nullptr;
  uint8_t _savedMode = 0;
};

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
    entitytest::WorldDouble w;
    GWorld = &w;
    GAppModeFlag = c.tool ? 1 : 0;
    w.SetMode(c.mode);
    network.server = c.server;
    network.client = c.client;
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
      dialog->SetEnableSimulation(false);
      w._userDialogs.Add(World::UserDialogEntry{nullptr, true});
      w._userDialogs.Add(World::UserDialogEntry{dialog, false});
      break;
    }
    case TopMsgBox: {
      Ref<Display> child = new Display();
      child->CreateMsgBox(1, RString("sure?"), -1, false);
      w._mainDisplay->SetChild(child);
      break;
    }
    }
    EXPECT_EQ(w.IsSimulationEnabled(), c.open);
    SetAppActive(true);
  }
  GWorld = &world;
}

TEST_F(WorldDisplaysTest, AUserDialogEntryWithoutDisplayIsSkipped) {
  world._mainDisplay = new GateDisplay();
  world._userDialogs.Add(World::UserDialogEntry{nullptr, false});
  EXPECT_TRUE(world.IsSimulationEnabled());
}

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
    if (c.setup != NoMain && c.setup != ToolNoMain) w._mainDisplay = new GateDisplay(true, c.setup != MainDenies);
    if (c.setup == MapDenies) {
      w._map = new GateDisplay(true, false);
      w.ShowMap(true);
    }
    if (c.setup == MapWithoutObject) w.ShowMap(true);
    if (c.setup == NotFreeze) w.SetNotFreezeDisplay(new ProgressDisplay(RString("RscDisplayNotFreeze"), RString("")));
    if (c.setup == PreloadRequest) w._mapPreloadRequest = new RefCount();
    EXPECT_EQ(w.IsUserInputEnabled(), c.open);
    w.SetNotFreezeDisplay(nullptr);
  }
  GWorld = &world;
}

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
  GWorld = nullptr;
  EXPECT_FALSE(IsMainDisplayHolding());
  GWorld = &world;
}

TEST_F(WorldDisplaysTest, UserDialogsAreFoundByIdentifierAndTheTopmostIsTheUserDialog) {
  Ref<Display> first = new Display(), second = new Display(), other = new Display();
  first->SetIDD(12);
  second->SetIDD(12);
  other->SetIDD(4);
  ASSERT_TRUE(world.SetUserDialog(other));
  EXPECT_FALSE(world.SetUserDialog(first)) << "one is open";
  world._userDialogs.Add(World::UserDialogEntry{first, false});
  world._userDialogs.Add(World::UserDialogEntry{second, false});
  EXPECT_EQ(world.FindUserDialog(12), first.GetRef());
  EXPECT_EQ(world.FindUserDialog(13), nullptr);
  EXPECT_EQ(world.GetUserDialog(), second.GetRef());
  world.DestroyUserDialog();
  EXPECT_EQ(world.GetUserDialog(), first.GetRef());
  EXPECT_EQ(second->RefCounter(), 1);
}

TEST_F(WorldDisplaysTest, DestroyingTheMainDisplayClearsTheMemberFirstAndResetsTheFrameHistory) {
  enginetest::RecordingEngine engine;
  World w(&engine);
  GWorld = &w;
  std::vector<std::string> ends;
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

TEST_F(WorldDisplaysTest, ClosingUserDialogsDestroysTheMapsAndKeepsTheDialogs) {
  std::vector<std::string> ends;
  world._map = new GateDisplay(true, true, &ends, "map");
  world.SetMiniMaps(new GateDisplay(true, true, &ends, "mini"), new GateDisplay(true, true, &ends, "small"));
  world._chatLine = new GateDisplay(true, true, &ends, "chat");
  world._voiceChat = new GateDisplay(true, true, &ends, "voice");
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
  world.DestroyChatLine(0);
  world.DestroyVoiceChat(0);
  world.DestroyChatLine(0);
  EXPECT_EQ(ends, (std::vector<std::string>{"map", "mini", "small", "chat", "voice"}));
}

TEST_F(WorldDisplaysTest, NotFreezeDisplayIsCountedOnceAndReleasedWithTheWorld) {
  const int32_t saved = GOpenInteractiveDisplays;
  GOpenInteractiveDisplays = 2;
  Ref<ProgressDisplay> a = new ProgressDisplay(RString("RscDisplayNotFreeze"), RString("a"));
  Ref<ProgressDisplay> b = new ProgressDisplay(RString("RscDisplayNotFreeze"), RString("b"));
  {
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
    w.SetNotFreezeDisplay(b);
  }
  EXPECT_EQ(b->RefCounter(), 1);
  EXPECT_EQ(GOpenInteractiveDisplays, 2);
  GOpenInteractiveDisplays = saved;
  GWorld = &world;
}

TEST_F(WorldDisplaysTest, LoadingScreenProgressIsRoundedInSinglePrecision) {
  world.UpdateLoadingScreen(0.5f); // without a screen nothing is called
  world._loadingScreen = new ProgressDisplay(RString("RscDisplayLoading"), RString("load"));
  frame.now = 4321;
  struct Case {
    float progress;
    int32_t position;
  };
  const Case cases[] = {{0.00004f, 0},    {0.00006f, 1},    {0.5f, 5000},     {1.2f, 10000},
                        {-1.0f, 0},       {0.00025f, 2},    {0.00035f, 3},    {0.99995f, 10000},
                        {std::numeric_limits<float>::quiet_NaN(), 0}};
  ProgressDisplayRecord().clear();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.progress);
    world.UpdateLoadingScreen(c.progress);
    ASSERT_FALSE(ProgressDisplayRecord().empty());
    EXPECT_EQ(ProgressDisplayRecord().back(), "update load 4321 " + std::to_string(c.position) + " 10000");
  }
  EXPECT_EQ(ProgressDisplayRecord().size(), std::size(cases));
}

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
  world._nearImportanceDistributionTime = world._farImportanceDistributionTime = 0;
  world.SetCameraEffect(nullptr);
  EXPECT_EQ(world._nearImportanceDistributionTime, 40000);
  EXPECT_EQ(world._farImportanceDistributionTime, 40000);
  EXPECT_FALSE(world.IsPlayerSuspended());
  EXPECT_EQ(effect->RefCounter(), 1);
  Glob().time = savedTime;
}

TEST_F(WorldDisplaysTest, CutEffectsGrowByLayerAndRefuseOutOfRangeLayers) {
  Ref<TitleEffect> cut = new TitleEffect(TitPlain, TitleContent::Text, RString("words"), 1, 1);
  world.SetCutEffect(5, cut);
  ASSERT_EQ(world.CutEffects().Size(), 6);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(world.CutEffects()[i].GetRef(), nullptr) << i;
  EXPECT_EQ(world.CutEffects()[5].GetRef(), cut.GetRef());
  frame.reports.clear();
  world.SetCutEffect(-1, cut);
  world.SetCutEffect(World::CutLayerLimit, cut);
  EXPECT_EQ(world.CutEffects().Size(), 6);
  ASSERT_EQ(frame.reports.size(), 1u);
  EXPECT_NE(frame.reports[0].find("4096"), std::string::npos) << frame.reports[0];
}

TEST_F(WorldDisplaysTest, CutFadeOutReachesOnlyExistingLayers) {
  Ref<TitleEffect> effects[3];
  for (int i = 0; i < 3; ++i) {
    effects[i] = new TitleEffect(TitPlain, TitleContent::Text, RString("words"), 1, 1);
    world.SetCutEffect(i, effects[i]);
  }
  world.CutFadeOut(3, 1.0f);
  for (const Ref<TitleEffect> &e : effects) EXPECT_EQ(e->GetFadeOut(), -1.0f);
  world.CutFadeOut(1, -2.0f);
  EXPECT_EQ(effects[1]->GetFadeOut(), -2.0f);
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
  EXPECT_STREQ(effect->GetName().Data() ? effect->GetName().Data() : "", "");
}

TEST_F(WorldDisplaysTest, CinemaBorderIsDrawnOnlyThroughACameraEffectWhileTheFlagIsSet) {
  EXPECT_TRUE(GetCinemaBorderFlag()) << "set at program start";
  std::vector<std::string> draws;
  world._cinemaBorder = new GateDisplay(true, true, &draws, "border");
  Ref<CameraEffect> effect = new CameraEffect(nullptr);
  effect->DrawOverlay();
  EXPECT_EQ(draws, (std::vector<std::string>{"border draw none " + std::to_string(1.0f)}));
  SetCinemaBorderFlag(false);
  effect->DrawOverlay();
  EXPECT_EQ(draws.size(), 1u);
  world._cinemaBorder = nullptr;
  draws.clear();
}

} // namespace
