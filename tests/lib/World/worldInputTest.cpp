// The player's input and the displays in the frame: the map wait, the key and
// controller-button delivery with repeat, the chat and voice keys, the
// display steps, the map and view keys and the camera-type transitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "El/Common/perfLog.hpp"
#include "Es/Framework/appFrame.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/Entities/entityAI.hpp"
#include "lib/Entities/entityAIType.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Ui/displayFactory.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/progressDisplay.hpp"
#include "lib/World/cameraEffect.hpp"
#include "lib/World/glob.hpp"
#include "lib/World/world.hpp"
#include "tests/lib/Entities/entityFixtures.hpp"

namespace worldinputtest {

// Short names that keep the case tables below readable. In and Ext also index InputPerson::optics,
// so their values have to stay below 4.
constexpr int In = World::CamInternal, Gun = World::CamGunner, Ext = World::CamExternal, Grp = World::CamGroup;

// Installs itself as the global frame functions and puts the previous ones back when it dies, so
// two of these must end in the reverse order of their creation.
class InputFrame : public AppFrameFunctions {
public:
  InputFrame() : _previous(GFrameFunctions) { GFrameFunctions = this; }
  ~InputFrame() override { GFrameFunctions = _previous; }
  int32_t AppTimeMs() override { return now; }
  // Milliseconds. Nothing moves this clock but the tests themselves, so each delay and deadline
  // falls on an exact frame.
  int32_t now = 1000;

private:
  AppFrameFunctions *_previous;
};

class InputNetwork : public NetworkManager {
public:
  // SetInstance hands back the manager it replaced, and the destructor installs that one again.
  InputNetwork() : _previous(NetworkManager::SetInstance(this)) {}
  ~InputNetwork() override { NetworkManager::SetInstance(_previous); }
  int32_t GetClientState() const override { return session; }
  int32_t session = 0;

private:
  NetworkManager *_previous;
};

// The world with preload answers the tests choose.
class InputWorld : public World {
public:
  // Ignores the request it is given. The answer is whatever the running case has put in
  // requestDone.
  bool PreloadAsync(PreloadAsyncState &) override { return requestDone; }
  bool IsScenePreloaded(float limit) override {
    // Keeps each limit it is asked with, so a test can check both the value and how often the
    // question came.
    preloadLimits.push_back(limit);
    return scenePreloaded;
  }
  bool requestDone = false, scenePreloaded = false;
  std::vector<float> preloadLimits;
};

// A person on foot as the camera's vehicle: optics per camera type, and the
// blend, fade and speed of its type changes.
class InputPerson : public Person {
public:
  using Person::Person;
  // The range check comes first because optics has four entries and a camera type outside 0 to 3
  // must not index it. Such a type counts as a view without optics.
  bool IsOpticsView(const Person *, int type) const override { return type >= 0 && type < 4 && optics[type]; }
  // With blend and fade both true the change is expected to blend:
  // TransitionsFadeOrBlendAndEndAtOne sets blend and leaves fade on.
  bool CanBlendCameraTypes(int, int) const override { return blend; }
  bool CanFadeCameraTypes(int from, int to) const override { return fade; }
  float GetCameraTransitionSpeed(int, int) const override { return speed; }
  void OnCameraTransition(int, int, float progress) override { progresses.push_back(progress); }
  // Counts how often it is asked and agrees each time, so preparing the new type never holds a
  // change up here.
  bool PrepareCameraType(const Person *, int type) override {
    ++prepares;
    return true;
  }
  bool optics[4] = {};
  bool blend = false, fade = true;
  float speed = 1.5f;
  std::vector<float> progresses;
  int prepares = 0;
};

// A display that takes the keys it is told to and counts its steps.
class TakingDisplay : public Display {
public:
  // Returning true claims the key. The default of -1 matches no key code that these tests feed, so
  // a plain TakingDisplay refuses them all.
  bool DoKeyDown(int32_t key) override { return key == taken; }
  void OnSimulate(EntityAI *vehicle) override {
    // The step is counted before the exit, so a display that exits in its first step still shows
    // one step afterwards.
    ++steps;
    lastVehicle = vehicle;
    // 0 is a real exit code, so a negative value is what stands for staying open.
    if (exitOnStep >= 0) Exit(exitOnStep);
  }
  bool InputEnabled() const override { return input; }
  int32_t taken = -1, exitOnStep = -1;
  int steps = 0;
  EntityAI *lastVehicle = nullptr;
  bool input = true;
};

// Puts a world of its own into the globals for each test and restores them afterwards. Whatever a
// test changes beyond what TearDown covers, such as the map, the dialog or the in-game UI, it has
// to undo itself.
class WorldInputTest : public ::testing::Test {
protected:
  void SetUp() override {
    _previousWorld = GWorld;
    GWorld = &world;
    _savedMode = GAppModeFlag;
    GAppModeFlag = 0;
    world.SetMode(1);
    ResetInput();
    Config &config = Glob().config;
    _savedDifficulty = config.difficulty;
    // The whole list is copied before it is cleared, because TearDown assigns it back as one
    // value.
    _savedSettings = config.diffSettings;
    DifficultySettings settings;
    settings.options[DT3rdPersonView] = true;
    config.diffSettings.Clear();
    config.diffSettings.Add(settings);
    // Selects the one entry just added, at index 0. It allows the third-person view, without which
    // the view keys could not lead outside.
    config.difficulty = 0;
    main = new TakingDisplay;
    world._mainDisplay = main.GetRef();
  }
  // Takes the display and the camera object out of the world while they are still alive, then
  // restores the globals. The view lock is reset to false for all tests, since only one of them
  // sets it.
  void TearDown() override {
    world._mainDisplay = nullptr;
    world.SetCameraOnObject(nullptr);
    // MakePerson ties the person and the brain to each other, so the tie is cut here. A test that
    // never called MakePerson has no person, hence the check.
    if (person) person->SetBrain(nullptr);
    ResetInput();
    Glob().config.diffSettings = _savedSettings;
    Glob().config.difficulty = _savedDifficulty;
    GAppModeFlag = _savedMode;
    GWorld = _previousWorld;
    GCameraViewLocked = false;
  }
  // Runs before and after each test because GInput is shared: a key or button left down would
  // otherwise reach the next test as held.
  static void ResetInput() {
    Input &input = GInput();
    input.ClearKeys();
    for (int32_t i = 0; i < Input::PadInputCount; ++i) {
      input.FeedPadValue(i, 0);
      input.padCombinationButton[i] = false;
    }
    // Comes after the keys and buttons are released, so the delivery starts again from a state
    // with nothing held. NextFrame then closes the frame in which those releases were fed.
    input.ResetDelivery();
    input.NextFrame();
    // The repeat counts in the tests rest on these two values: the first repeat comes after 500
    // ms, the later ones every 100 ms.
    input.keyRepeatDelayMs = 500;
    input.keyRepeatIntervalMs = 100;
  }
  // A person with a brain as the camera's object.
  void MakePerson() {
    person = new InputPerson(nullptr, aiType, CreateObjectId{});
    brain = new AIBrain();
    // The link is made in both directions before the camera moves to the person, so the world
    // finds a person with a brain from the first frame on.
    brain->SetPerson(person);
    person->SetBrain(brain);
    world.SetCameraOnObject(person);
  }
  // One whole frame in a fixed order: displays, user input, end of the input frame, then the
  // clock. The clock moves last, so the first frame still runs at the time the keys were fed. 100
  // ms matches the 0.1 s passed to both calls.
  void Frame() {
    world.SimulateDisplays(0.1f);
    world.ProcessUserInput(0.1f);
    GInput().NextFrame();
    frame.now += 100;
  }
  // Feeds a press for the current frame only. Tests that process input again call NextFrame in
  // between, which ends the frame the press belongs to.
  void Press(int32_t action) { GInput().FeedActionPress(action); }

  // Members are destroyed from the last to the first, so the world goes while the fake clock and
  // the fake network are still installed.
  InputFrame frame;
  InputNetwork network;
  InputWorld world;
  Ref<TakingDisplay> main;
  Ref<EntityAIType> aiType = new EntityAITypePlain(ParamEntryPtr());
  Ref<InputPerson> person;
  Ref<AIBrain> brain;

private:
  World *_previousWorld = nullptr;
  uint8_t _savedMode = 0;
  int32_t _savedDifficulty = 0;
  AutoArray<DifficultySettings> _savedSettings;
};

// Compares whole entries, so "keyDown 3" does not count "keyDown 30".
int Count(const std::vector<std::string> &calls, const std::string &call) {
  return int(std::count(calls.begin(), calls.end(), call));
}

// Each row sets up a fresh wait with its deadline at 5000. While a request is open only its own
// result or the deadline ends the wait: the third row has the scene preloaded and still goes on
// waiting. Without a request the scene's answer decides, again up to the deadline.
TEST_F(WorldInputTest, TheMapWaitEndsOnTheRequestThePreloadOrTheDeadline) {
  struct Case {
    const char *name;
    bool request, requestFlag, requestDone, scenePreloaded;
    int32_t now;
    bool ends, handler;
  } cases[] = {
      {"request done", true, true, true, false, 1000, true, true},
      {"request done, no handler asked", true, false, true, false, 1000, true, false},
      {"request pending", true, true, false, true, 1000, false, false},
      {"request pending at the deadline", true, true, false, false, 5000, true, true},
      {"no request, scene preloaded", false, false, false, true, 1000, true, false},
      {"no request, not preloaded", false, false, false, false, 4999, false, false},
      {"no request at the deadline", false, false, false, false, 5000, true, false},
  };
  // Static, so that the handler below can count in it without capturing anything.
  static int handlerRuns;
  // A run reported as unfinished adds 100, which fits neither expected count. So the check at the
  // end of a row covers the argument as well as the number of runs.
  auto previous = World::SetPreloadHandlerRunner([](bool finished, float) { handlerRuns += finished ? 1 : 100; });
  for (const Case &c : cases) {
    handlerRuns = 0;
    frame.now = c.now;
    world._showMap = true;
    world._mapWaitUntil = 5000;
    // Ending the wait removes this display, so every row needs a new one.
    world.SetNotFreezeDisplay(new ProgressDisplay(RString("RscDisplayNotFreeze"), RString()));
    // A row that goes on waiting leaves its request behind, so it is dropped before the next row
    // decides whether it has one.
    world._mapPreloadRequest = nullptr;
    if (c.request) {
      world._mapPreloadRequest = new World::PreloadAsyncState;
      world._mapPreloadRequest->flag = c.requestFlag ? 1 : 0;
    }
    world.requestDone = c.requestDone;
    world.scenePreloaded = c.scenePreloaded;
    world.preloadLimits.clear();
    world.SimulateDisplays(0.1f);
    EXPECT_EQ(world._showMap, !c.ends) << c.name;
    EXPECT_EQ(world._mapWaitUntil, c.ends ? 0 : 5000) << c.name;
    EXPECT_EQ(world.GetNotFreezeDisplay() == nullptr, c.ends) << c.name;
    // Rows without a request start with none, so for them the pointer is null whether or not the
    // wait ends.
    EXPECT_EQ(world._mapPreloadRequest == nullptr, c.ends || !c.request) << c.name;
    EXPECT_EQ(handlerRuns, c.handler ? 1 : 0) << c.name;
    if (!c.request) {
      // The scene is asked exactly once per step, even at the deadline, where the answer no longer
      // matters. The size is asserted because the next line reads the first element.
      ASSERT_EQ(world.preloadLimits.size(), 1u) << c.name;
      EXPECT_NEAR(world.preloadLimits[0], 0.045f, 1e-6) << c.name;
    }
  }
  World::SetPreloadHandlerRunner(previous);
  world.SetNotFreezeDisplay(nullptr);
}

TEST_F(WorldInputTest, BehindALoadingScreenNoKeyGoesOutAndNoDisplaySteps) {
  world._loadingScreen = new ProgressDisplay(RString("RscDisplayLoading"), RString());
  main->taken = 30;
  GInput().FeedKey(30, 1);
  world.SimulateDisplays(0.1f);
  // The key is neither delivered nor lost. It is fed once, and the second SimulateDisplays call
  // below still finds it.
  EXPECT_FALSE(GInput().IsKeyUsed(30));
  EXPECT_EQ(main->steps, 0);
  world.CloseLoadingScreen();
  world.SimulateDisplays(0.1f);
  EXPECT_TRUE(GInput().IsKeyUsed(30)) << "the key goes out once the screen is gone";
  EXPECT_EQ(main->steps, 1);
  // The keys and the displays are timed under their own counter.
  const int index = GTimingCounters().Find("wDisp");
  // A negative index means the counter was not found, so the test stops before it is used as a
  // slot.
  ASSERT_GE(index, 0);
  EXPECT_STREQ(GTimingCounters().Slot(index).category, "other");
}

TEST_F(WorldInputTest, HeldKeysRepeatAfterTheDelayExceptModifiersAndReleasesGoOnce) {
  Ref<Display> recorder = MakeDisplay("InputRecorder");
  auto *calls = dynamic_cast<RecordingDisplay *>(recorder.GetRef());
  ASSERT_NE(calls, nullptr);
  world._mainDisplay = recorder;
  // The recorder writes codes in decimal, so 0x1E appears as 30 and 0x2A as 42 in the strings
  // below.
  const int32_t key = 0x1E, shift = 0x2A;
  Input &input = GInput();
  input.FeedKey(key, 1);
  input.FeedKey(shift, 1);
  // Held 2 s in frames of 0.1 s: the press, then one repeat at 0.5 s and at
  // each 0.1 s after it, up to 2.0 s.
  for (int i = 0; i <= 20; ++i) Frame();
  // The 21 frames run at 0, 100 and so on up to 2000 ms after the press. Repeats fall on 500 to
  // 2000 ms, which is (2000 - 500) / 100 + 1 = 16, plus the press itself.
  EXPECT_EQ(Count(calls->Calls(), "keyDown 30"), 1 + 16);
  EXPECT_EQ(Count(calls->Calls(), "keyDown 42"), 1) << "shift does not repeat";
  // Only this key is released. Shift stays down, so no keyUp 42 may appear, and the second frame
  // would show a release that was sent twice.
  input.FeedKey(key, 0);
  Frame();
  Frame();
  EXPECT_EQ(Count(calls->Calls(), "keyUp 30"), 1);
  EXPECT_EQ(Count(calls->Calls(), "keyUp 42"), 0);
}

TEST_F(WorldInputTest, AKeyADisplayTookIsMarkedHandled) {
  // Both keys go down in the same frame but the display claims just one, so the mark must be set
  // per key and not for the whole frame.
  main->taken = 0x10;
  GInput().FeedKey(0x10, 1);
  GInput().FeedKey(0x11, 1);
  world.SimulateDisplays(0.1f);
  EXPECT_TRUE(GInput().IsKeyUsed(0x10));
  EXPECT_FALSE(GInput().IsKeyUsed(0x11));
}

TEST_F(WorldInputTest, ControllerButtonsSkipTheTwoExcludedCodesAndHeldCombinations) {
  Ref<Display> recorder = MakeDisplay("InputRecorder");
  auto *calls = dynamic_cast<RecordingDisplay *>(recorder.GetRef());
  world._mainDisplay = recorder;
  Input &input = GInput();
  // Buttons 8 and 9 are flagged as parts of a combination. While both are down neither is
  // delivered by itself.
  input.padCombinationButton[8] = input.padCombinationButton[9] = true;
  for (int32_t i : {0, 8, 9, 24, 25}) input.FeedPadValue(i, 1);
  world.SimulateDisplays(0.1f);
  // Button codes are InputPadBase plus the index. 24 and 25 are 0x18 and 0x19, which gives 0x50018
  // and 0x50019.
  auto down = [&](int32_t index) { return Count(calls->Calls(), "keyDown " + std::to_string(InputPadBase + index)); };
  EXPECT_EQ(down(0), 1);
  EXPECT_EQ(down(24) + down(25), 0) << "0x50018 and 0x50019 are never buttons";
  EXPECT_EQ(down(8) + down(9), 0) << "two combination buttons held together";
  // Button 8 has been held all along. Its keyDown comes only now, because its partner is no longer
  // down.
  input.FeedPadValue(9, 0);
  frame.now += 100;
  world.SimulateDisplays(0.1f);
  EXPECT_EQ(down(8), 1) << "alone it is a button again";
  // An analog value between the thresholds keeps the state it had.
  input.FeedPadValue(0, 0.4f);
  // Button 0 was down and button 1 was up before both read 0.4. So neither a keyUp for 0 nor a
  // keyDown for 1 may follow.
  input.FeedPadValue(1, 0.4f);
  frame.now += 100;
  world.SimulateDisplays(0.1f);
  EXPECT_EQ(Count(calls->Calls(), "keyUp " + std::to_string(InputPadBase)), 0);
  EXPECT_EQ(down(1), 0);
}

// Works down from the message box to the main display. A message box or an added display takes the
// step alone, while a dialog or the map leaves the main display its step too.
TEST_F(WorldInputTest, DisplaysStepInTheirOrderOfPrecedence) {
  MakePerson();
  Ref<TakingDisplay> box = new TakingDisplay, dialog = new TakingDisplay, map = new TakingDisplay;
  Ref<TakingDisplay> lower = new TakingDisplay, upper = new TakingDisplay;
  box->exitOnStep = 0;
  world._messageBox = box.GetRef();
  world.SimulateDisplays(0.1f);
  EXPECT_EQ(box->steps, 1);
  // The local Ref keeps the box alive after the world lets go of it, so its step count can still
  // be read.
  EXPECT_EQ(world._messageBox, nullptr) << "deleted in the frame it got its exit code";
  EXPECT_EQ(main->steps, 0);

  ASSERT_TRUE(world.AddDisplay(lower, 1));
  ASSERT_TRUE(world.AddDisplay(upper, 2));
  world.SimulateDisplays(0.1f);
  // The display added with 2 steps and the one added with 1 waits, although it was added first.
  EXPECT_EQ(upper->steps, 1);
  EXPECT_EQ(lower->steps, 0);
  EXPECT_EQ(main->steps, 0);
  world.RemoveDisplay(upper);
  world.RemoveDisplay(lower);

  world._dialog = dialog.GetRef();
  world._map = map.GetRef();
  world._showMap = true;
  world.SimulateDisplays(0.1f);
  EXPECT_EQ(dialog->steps, 1);
  // The dialog goes before the map. The map gets its step only when the dialog cannot step or is
  // gone.
  EXPECT_EQ(map->steps, 0);
  EXPECT_EQ(main->steps, 1);
  world.SetCameraOnObject(nullptr);
  world.SimulateDisplays(0.1f);
  EXPECT_EQ(dialog->steps, 1) << "the dialog steps only with a camera object";
  EXPECT_EQ(map->steps, 1);
  EXPECT_EQ(map->lastVehicle, nullptr);
  world.SetCameraOnObject(person);
  world._dialog = nullptr;
  world.SimulateDisplays(0.1f);
  EXPECT_EQ(map->steps, 2);
  EXPECT_EQ(map->lastVehicle, person.GetRef());
  // The main display stepped in all three calls since the added displays were removed: with the
  // dialog, without a camera object, and with the map.
  EXPECT_EQ(main->steps, 3);
  world._map = nullptr;
  world._showMap = false;
}

// The last three rows share one pattern. From the gunner's view the optics key goes to the
// external or internal type by the flag, but if that type is itself an optics view it goes to the
// other one. Gunner with the flag set and external optics therefore ends inside, with the flag
// cleared.
TEST_F(WorldInputTest, ViewKeysChangeTheTypeAndTheExternalFlag) {
  MakePerson();
  struct Case {
    const char *name;
    int type;
    bool external;
    int32_t action;
    bool opticsIn, opticsExt;
    int wantType;
    bool wantExternal;
  } cases[] = {
      {"internal to external", In, false, UAPersonView, false, false, Ext, true},
      {"external to internal", Ext, true, UAPersonView, false, false, In, false},
      {"gunner to internal", Gun, false, UAPersonView, false, false, In, false},
      {"optics from internal without optics", In, false, UAOptics, false, false, Gun, false},
      {"optics from an internal optics view", In, false, UAOptics, true, false, Ext, true},
      {"optics back from the gunner's", Gun, true, UAOptics, false, true, In, false},
      {"optics from gunner, external kept", Gun, true, UAOptics, false, false, Ext, true},
      {"optics from gunner, inside", Gun, false, UAOptics, true, false, Ext, true},
  };
  for (const Case &c : cases) {
    world.SetCameraType(c.type);
    world.SetCameraExternal(c.external);
    person->optics[In] = c.opticsIn;
    person->optics[Ext] = c.opticsExt;
    // The person keeps its count from row to row, so a row compares against the value it started
    // with.
    const int left = person->GetPlayerViewSwitches();
    Press(c.action);
    world.ProcessUserInput(0.1f);
    GInput().NextFrame();
    EXPECT_EQ(world.GetCameraType(), c.wantType) << c.name;
    EXPECT_EQ(world.IsCameraExternal(), c.wantExternal) << c.name;
    if (c.type == In && c.action == UAPersonView) { EXPECT_EQ(person->GetPlayerViewSwitches(), left + 1) << c.name; }
  }
  EXPECT_EQ(person->GetSwitchedCameraType(), Gun) << "a person on foot without optics switches to them";
}

// The lock does not stop the change of type. It only keeps the person from counting it as a view
// switch.
TEST_F(WorldInputTest, TheViewLockKeepsTheObjectUntold) {
  MakePerson();
  GCameraViewLocked = true;
  Press(UAPersonView);
  world.ProcessUserInput(0.1f);
  EXPECT_EQ(world.GetCameraType(), Ext);
  EXPECT_EQ(person->GetPlayerViewSwitches(), 0);
}

TEST_F(WorldInputTest, TacticalViewNeedsAGroupToLead) {
  MakePerson();
  Ref<InGameUI> ui = new InGameUI;
  world.SetInGameUI(ui);
  world.SetCameraType(Ext);
  world.SetCameraExternal(true);
  Press(UATacticalView);
  world.ProcessUserInput(0.1f);
  GInput().NextFrame();
  EXPECT_EQ(world.GetCameraType(), Ext) << "a lone soldier";
  EXPECT_FALSE(ui->IsCommandingView());

  Ref<AIGroup> group = new AIGroup;
  Ref<AIBrain> second = new AIBrain(), third = new AIBrain();
  // The brain gets two others and the lead. The same key that did nothing for the lone soldier now
  // opens the commanding view.
  group->AddUnit(brain);
  group->AddUnit(second);
  group->AddUnit(third);
  group->SetLeader(brain);
  Press(UATacticalView);
  world.ProcessUserInput(0.1f);
  GInput().NextFrame();
  EXPECT_EQ(world.GetCameraType(), Grp);
  EXPECT_TRUE(ui->IsCommandingView());
  EXPECT_EQ(world._camTypeNew, Grp) << "the wanted type in commanding view";
  Press(UATacticalView);
  world.ProcessUserInput(0.1f);
  // The external flag stayed true during the commanding view, so the way back leads to the
  // external type and not to the internal one.
  EXPECT_EQ(world.GetCameraType(), Ext) << "back by the external flag";
  world.SetInGameUI(nullptr);
  // Taking the units out of the group undoes the links between them before the local references
  // end.
  for (AIBrain *unit : {brain.GetRef(), second.GetRef(), third.GetRef()}) unit->SetGroup(nullptr);
}

TEST_F(WorldInputTest, NoViewChangeWhileRemoteControllingOrUnderACameraEffect) {
  MakePerson();
  Ref<EntityAIFull> playerEntity = new EntityAIFull(nullptr, aiType, CreateObjectId{});
  world.SetPlayerOn(playerEntity);
  brain->SetRemoteControlled(playerEntity);
  for (int32_t action : {UAPersonView, UAOptics}) {
    Press(action);
    world.ProcessUserInput(0.1f);
    GInput().NextFrame();
    // No SetCameraType call comes before this, so the internal type checked here is the one a new
    // world starts with.
    EXPECT_EQ(world.GetCameraType(), In) << action;
  }
  // Remote control is ended first, so in the second half only the camera effect can hold the view
  // back.
  brain->SetRemoteControlled(nullptr);
  world.SetPlayerOn(nullptr);

  Ref<CameraEffect> effect = new CameraEffect(person);
  world.SetCameraEffect(effect);
  world._showMap = true;
  Press(UAPersonView);
  world.ProcessUserInput(0.1f);
  EXPECT_EQ(world.GetCameraType(), In);
  EXPECT_FALSE(world._showMap) << "a camera effect hides the map";
  world.SetCameraEffect(nullptr);
}

TEST_F(WorldInputTest, WithoutTheThirdPersonViewTheViewStaysInside) {
  MakePerson();
  // Changes the entry that SetUp added. TearDown restores the saved list, so the change does not
  // reach other tests.
  Glob().config.diffSettings[0].options[DT3rdPersonView] = false;
  Press(UAPersonView);
  world.ProcessUserInput(0.1f);
  EXPECT_EQ(world.GetCameraType(), In);
  EXPECT_FALSE(world.IsCameraExternal());
}

TEST_F(WorldInputTest, MapKeysShowAndHideUnlessTheMapRefusesInput) {
  Ref<Display> recorder = MakeDisplay("InputMap");
  auto *calls = dynamic_cast<RecordingDisplay *>(recorder.GetRef());
  // No person is made here, so the map keys are shown to work without a camera object.
  world._map = recorder;
  Press(UAShowMap);
  world.ProcessUserInput(0.1f);
  GInput().NextFrame();
  EXPECT_TRUE(world._showMap);
  EXPECT_EQ(Count(calls->Calls(), "mapShown"), 1);
  Press(UAHideMap);
  world.ProcessUserInput(0.1f);
  GInput().NextFrame();
  EXPECT_FALSE(world._showMap);

  Ref<TakingDisplay> refusing = new TakingDisplay;
  // InputEnabled now answers false, and the hide key must leave the map open.
  refusing->input = false;
  world._map = refusing.GetRef();
  world._showMap = true;
  Press(UAHideMap);
  world.ProcessUserInput(0.1f);
  EXPECT_TRUE(world._showMap);
  world._map = nullptr;
  world._showMap = false;
}

TEST_F(WorldInputTest, TransitionsFadeOrBlendAndEndAtOne) {
  MakePerson();
  // Each frame's fade or transition; the first frame takes the view key.
  auto run = [&](int frames, bool key, float World::*member) {
    // One value per frame, read after the input was processed. The first value belongs to the
    // frame of the key press, in which the change starts but does not advance.
    std::vector<float> values;
    for (int i = 0; i < frames; ++i) {
      if (key && i == 0) Press(UAPersonView);
      world.ProcessUserInput(0.1f);
      GInput().NextFrame();
      values.push_back(world.*member);
    }
    return values;
  };
  // Setting the type also drops a change still under way, so each part below starts again from 0
  // even after a reversal left one unfinished.
  auto fadeFrom = [&](int type, bool external) {
    world.SetCameraType(type);
    world.SetCameraExternal(external);
  };
  // The base vehicle fades at 1.5 per second; the new type shows from the
  // middle, and the fade ends at 1, not 1.05.
  fadeFrom(In, false);
  std::vector<float> fades = run(8, true, &World::_camTypeFade);
  // A step is 1.5 * 0.1 = 0.15, so the sixth step reaches 0.9 and the seventh stops at 1.
  const float expected[] = {0, 0.15f, 0.3f, 0.45f, 0.6f, 0.75f, 0.9f, 1.0f};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(fades[i], expected[i], 1e-6) << i;
  EXPECT_EQ(world._camTypeOld, Ext) << "the fade ended";
  EXPECT_EQ(world._camTypeNew, Ext);
  EXPECT_FLOAT_EQ(world._camTypeTransition, 1);

  // Reversing a fade at 0.3.
  fadeFrom(In, false);
  run(3, true, &World::_camTypeFade);
  ASSERT_NEAR(world._camTypeFade, 0.3f, 1e-6);
  EXPECT_FLOAT_EQ(world._camTypeTransition, 0);
  // A second press turns the change round: the fade becomes 1 - 0.3 = 0.7, the transition goes
  // from 0 to 1, and the old and new types swap places.
  run(1, true, &World::_camTypeFade);
  EXPECT_NEAR(world._camTypeFade, 0.7f, 1e-6);
  EXPECT_FLOAT_EQ(world._camTypeTransition, 1);
  EXPECT_EQ(world._camTypeNew, In);
  EXPECT_EQ(world._camTypeOld, Ext);

  // Blends at 2 per second.
  person->blend = true;
  person->speed = 2;
  person->prepares = 0;
  fadeFrom(In, false);
  std::vector<float> transitions = run(6, true, &World::_camTypeTransition);
  const float blended[] = {0, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(transitions[i], blended[i], 1e-6) << i;
  // The list was not cleared after the fades, so a size of 5 also shows that fades report no
  // progress to the vehicle. The five reports are 0.2 to 1.0, with none for the starting 0.
  ASSERT_EQ(person->progresses.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(person->progresses[i], blended[i + 1], 1e-6) << i;
  // The steps at 0.2, 0.4, 0.6 and 0.8 ask the vehicle to prepare. The final one at 1 does not.
  EXPECT_EQ(person->prepares, 4) << "asked below 1 only";
  EXPECT_EQ(world._camTypeOld, Ext);

  // Reversing a blend at 0.4.
  fadeFrom(In, false);
  run(3, true, &World::_camTypeTransition);
  ASSERT_NEAR(world._camTypeTransition, 0.4f, 1e-6);
  run(1, true, &World::_camTypeTransition);
  EXPECT_NEAR(world._camTypeTransition, 0.6f, 1e-6);
  EXPECT_EQ(world._camTypeNew, In);

  // At 3 per second the fourth step would pass 1: the blend ends at 1 and
  // the vehicle hears 1.
  person->speed = 3;
  // The reversed blend added reports of its own, so the list is emptied before the next count.
  person->progresses.clear();
  fadeFrom(In, false);
  std::vector<float> overshooting = run(5, true, &World::_camTypeTransition);
  const float clamped[] = {0, 0.3f, 0.6f, 0.9f, 1.0f};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(overshooting[i], clamped[i], 1e-6) << i;
  ASSERT_EQ(person->progresses.size(), 4u);
  EXPECT_FLOAT_EQ(person->progresses.back(), 1.0f);
  EXPECT_EQ(world._camTypeOld, Ext);
}

// NaN is in the list because every ordered comparison with it is false: a check for speed <= 0
// would let it through. Each speed runs with blend off and on, and one frame must finish the
// change completely.
TEST_F(WorldInputTest, ASpeedThatIsNotPositiveSwitchesAtOnce) {
  MakePerson();
  for (float speed : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    for (bool blend : {false, true}) {
      world.SetCameraType(In);
      world.SetCameraExternal(false);
      person->speed = speed;
      person->blend = blend;
      Press(UAPersonView);
      world.ProcessUserInput(0.1f);
      GInput().NextFrame();
      EXPECT_EQ(world._camTypeOld, Ext) << speed << blend;
      EXPECT_EQ(world._camTypeNew, Ext) << speed << blend;
      EXPECT_FLOAT_EQ(world._camTypeFade, 1) << speed << blend;
      EXPECT_FLOAT_EQ(world._camTypeTransition, 1) << speed << blend;
    }
  }
}

TEST_F(WorldInputTest, WithoutABrainTheTypeFollowsTheExternalFlag) {
  Ref<entitytest::TestType> type = new entitytest::TestType();
  Ref<entitytest::OpenEntity> crate = new entitytest::OpenEntity(nullptr, type);
  world.SetCameraOnObject(crate);
  world.SetCameraType(Gun);
  world.SetCameraExternal(true);
  // No key is pressed. Processing the input is enough to move the gunner type to the one the
  // external flag asks for.
  world.ProcessUserInput(0.1f);
  EXPECT_EQ(world.GetCameraType(), Ext);
  EXPECT_EQ(world._camTypeOld, Ext) << "set through SetCameraType";
  world.SetCameraExternal(false);
  world.ProcessUserInput(0.1f);
  EXPECT_EQ(world.GetCameraType(), In);
}

} // namespace worldinputtest
