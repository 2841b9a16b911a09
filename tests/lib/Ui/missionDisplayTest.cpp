// The mission display's run: its set-up and end, the end-state watch, the
// pending displays, the pause, the exit scripts, the mouse events, what it
// does when its children close, and restart, retry and reload.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "El/Evaluator/gameState.hpp"
#include "El/ParamArchive/paramArchive.hpp"
#include "El/QStream/qbank.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Engine/txtBank.hpp"
#include "lib/Entities/weaponTypes.hpp"
#include "lib/Mission/weaponPool.hpp"
#include "lib/Ui/campaignHistory.hpp"
#include "lib/Ui/chat.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/itemsPool.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/missionEndDisplays.hpp"
#include "lib/Ui/titleEffects.hpp"
#include "lib/Ui/unitWeaponsInfo.hpp"
#include "lib/Ui/userActions.hpp"
#include "tests/lib/Engine/recordingEngine.hpp"
#include "tests/lib/Engine/textFakes.hpp"
#include "tests/lib/Ui/pauseMenusFixture.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace {

using cutscenetest::Str;
using pausemenutest::PauseControl;

// The end and the fail display share the id 58 and the same button, so only the class name tells
// them apart. A test has to check the resource name or the display's type to know which one was
// opened.
std::string MissionDisplayConfig() {
  return pausemenutest::PauseConfig(true) + uitest::SessionDisplayClass("RscDisplayMission", 46, "") +
         uitest::SessionDisplayClass("RscDisplayMissionEnd", 58, PauseControl(1, 1)) +
         uitest::SessionDisplayClass("RscDisplayMissionFail", 58, PauseControl(1, 1)) +
         uitest::SessionDisplayClass("RscDisplayTeamSwitch", 132, "") +
         uitest::SessionDisplayClass("RscDisplayHintC", 57, PauseControl(101, 0) + PauseControl(102, 0)) +
         "class RscChatListMission {}; class RscChatListDefault {};\n";
}

class MissionDisplayTest : public pausemenutest::PauseMenuTest {
protected:
  void SetUp() override {
    PauseMenuTest::SetUp();
    // The recording engine takes over only after the base set-up. The engine in place by then is
    // kept and goes back in TearDown before the base cleans up.
    _previousEngine = GEngine;
    GEngine = &engine;
    UseGlobal(MissionDisplayConfig());
    GlobalStrings("STR_LOAD_WORLD,Preparing\nSTR_XBOX_QUESTION_DELETE_SAVE,Delete %s?\n"
                  "STR_DISP_XBOX_HINT_YES,Yes\nSTR_DISP_XBOX_HINT_NO,No\n");
    Enter();
    world.SetInGameUI(ui);
    world.SetMode(World::GModeArcade);
    world._enableEndDialog = true;
    // -1 stands for unlimited lives: a restart is allowed and does not count it down.
    GStats._mission._lives = -1;
    uitest::AddTextNoteCommand("mouseNote", uitest::NoteToLog);
    // The script command writes through this global pointer into the vector of the running test.
    // TearDown clears it first, so no handler can write to notes once the test object is gone.
    uitest::NoteLog() = &notes;
  }
  void TearDown() override {
    uitest::NoteLog() = nullptr;
    // The display still writes its log line and sets the indicator layout when it ends, so it is
    // released while the interface, the world and the recording engine are in place.
    mission = nullptr;
    world.SetInGameUI(nullptr);
    world.linked = nullptr;
    world.recordLoads = false;
    world.SetCameraPreloadPending(false);
    world._missionFailed = world._forceEnd = false;
    world.ClearCutEffects();
    GStats._mission._lives = -1;
    GEngine = _previousEngine;
    PauseMenuTest::TearDown();
  }
  DisplayMission &Open(bool newStart = true) {
    // The new display is built before the old one is released by the assignment. A test that needs
    // the old run to end first sets mission to null itself. The returned reference holds until the
    // next Open or the tear-down.
    mission = new DisplayMission(false, newStart);
    return *mission;
  }
  // One frame of the display, with the input's frame counts cleared after.
  void Frame() {
    mission->OnSimulate(nullptr);
    // Input fed before the call belongs to this frame only. Without this step a single key press
    // would count again in the next one.
    GInput().NextFrame();
  }
  bool Logged(const std::string &text) const { return lines.Has(text); }

  enginetest::RecordingEngine engine;
  Ref<InGameUI> ui = new InGameUI();
  Ref<DisplayMission> mission;
  Object linkedObject{nullptr, CreateObjectId{}};
  std::vector<std::string> notes;

private:
  Engine *_previousEngine = nullptr;
};

// ---- set-up and end ----

TEST_F(MissionDisplayTest, ANewStartSetsTheRunUp) {
  WriteSaves({0, 1, 2, 3, 7});
  // These values are all set to the opposite of what a fresh run needs, so the checks below pass
  // only if the constructor really resets them.
  GInput().mouseWheel = 120;
  GInput().mouseMoveX = 3;
  world._forceEnd = true;
  world.SetCameraPreloadPending(true);
  SetCinemaBorderFlag(false);
  DisplayMission &display = Open();
  EXPECT_EQ(display.GetIDD(), 46);
  EXPECT_EQ(display.GetCursorName(), "");
  EXPECT_EQ(GInput().mouseWheel, 0);
  EXPECT_EQ(GInput().mouseMoveX, 0);
  // A new start removes the saves of the earlier run. Only the one to continue from is left.
  for (int slot = 0; slot < SaveKindCount; ++slot)
    EXPECT_EQ(Platform::PathExists(SavePath(slot)), slot == ContinueSaveKind) << slot;
  ASSERT_GE(world.CutEffects().Size(), 1);
  ASSERT_NE(world.CutEffects()[0], nullptr) << "the camera waits for its object behind a black layer";
  EXPECT_EQ(world.CutEffects()[0]->GetType(), TitBlackIn);
  EXPECT_EQ(world.CutEffects()[0]->GetSpeed(), 1000.0f);
  EXPECT_FALSE(world._forceEnd);
  EXPECT_TRUE(GetCinemaBorderFlag());
  EXPECT_TRUE(world._enableEndDialog);
  EXPECT_GT(world.GetCameraPreloads().Size(), 0) << "the run is prepared with its preload";
  EXPECT_TRUE(Logged("<mission campaign="));
  EXPECT_FALSE(display.DoKeyDown(57));
  EXPECT_FALSE(display.DoKeyUp(57));
  display.OnButtonClicked(1);
  // -1 means that no exit has been asked for: button 1 does not close this display.
  EXPECT_EQ(display.GetExitCode(), -1);

  // A later run of the same mission keeps the saves.
  WriteSaves({0, 1});
  // The first run is ended before the second is built, so that its end cannot mix with the new
  // start.
  mission = nullptr;
  Open(false);
  EXPECT_TRUE(Platform::PathExists(SavePath(0)));
}

TEST_F(MissionDisplayTest, TheHUDFollowsTheMissionAndTheEndPutsTheDefaultsBack) {
  struct Case {
    const char *description;
    // An empty description shows the HUD. The hidden case stands between two shown ones, so that a
    // value left over from an earlier mission would be noticed.
    bool shown;
  } cases[] = {{"", true}, {"showHUD = 0;", false}, {"showHUD = 1;", true}};
  for (const Case &c : cases) {
    MissionConfig().Clear();
    ASSERT_EQ(MissionConfig().ParseText(c.description, std::strlen(c.description), "description.ext"), LSOK);
    // The flag starts as false to show that each run turns it on, even where the description hides
    // the single elements.
    ui->showHUD = false;
    Ref<Display> dialog = new Display();
    world.SetUserDialog(dialog);
    // The old run has to end before the layouts are cleared. Its closing layout would otherwise
    // appear in the list next to the one set by the new run.
    mission = nullptr;
    network.indicatorLayouts.clear();
    DisplayMission &display = Open();
    for (bool element : ui->hudElements) EXPECT_EQ(element, c.shown) << c.description;
    EXPECT_TRUE(ui->showHUD);
    EXPECT_EQ(world.GetUserDialog(), nullptr) << "the script's display goes";
    EXPECT_EQ(network.indicatorLayouts, std::vector<std::string>{"RscPendingInvitationInGame"});
    (void)display;
  }
  network.indicatorLayouts.clear();
  mission = nullptr;
  EXPECT_TRUE(Logged("</mission>"));
  EXPECT_EQ(network.indicatorLayouts, std::vector<std::string>{"RscPendingInvitation"});

  // The bare form of the other displays does nothing of a run.
  network.indicatorLayouts.clear();
  { Ref<DisplayMission> bare = new DisplayMission(); }
  // A display built without arguments sets no layout, neither when it is made nor when it goes.
  EXPECT_TRUE(network.indicatorLayouts.empty());
}

TEST_F(MissionDisplayTest, StartMissionDisplayNeedsAMainDisplay) {
  Ref<Display> main = new Display();
  world.SetOptions(main);
  StartMissionDisplay();
  auto *child = dynamic_cast<DisplayMission *>(main->GetChild());
  ASSERT_NE(child, nullptr);
  EXPECT_TRUE(child->IsInitialising());
  EXPECT_FALSE(child->IsExitSaveMade());
  main->SetChild(nullptr);
  world.SetOptions(nullptr);
  // Without a main display there is nothing to hang the mission on. The call just has to return.
  StartMissionDisplay();
}

// ---- the end watch and the pending displays ----

TEST_F(MissionDisplayTest, TheEndStateChoosesTheDisplay) {
  struct Case {
    int end;
    bool failed, dialog, linked;
    DisplayMission::PendingKind kind;
    const char *resource;
    // With the end dialog allowed and a linked object, the failed flag chooses between the two
    // displays. With the dialog off, nothing is opened and the mission runs on. Without a linked
    // object it ends at once with code 2.
    int exit;
  } cases[] = {
      {1, false, true, true, DisplayMission::PendingEnd, "RscDisplayMissionEnd", -1},
      {3, true, true, true, DisplayMission::PendingFail, "RscDisplayMissionFail", -1},
      {1, false, false, true, DisplayMission::PendingNone, "", -1},
      {3, false, true, false, DisplayMission::PendingNone, "", 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "end " << c.end << " failed " << c.failed << " dialog " << c.dialog);
    DisplayMission &display = Open();
    world._endMission = c.end;
    world._missionFailed = c.failed;
    world._enableEndDialog = c.dialog;
    world.linked = c.linked ? &linkedObject : nullptr;
    // The pause key is pressed in the same frame in every case, yet no case ends with a pause
    // pending: the end state goes first.
    GInput().FeedActionPress(UAIngamePause);
    Frame();
    EXPECT_EQ(display.GetPendingKind(), c.kind);
    EXPECT_EQ(Str(display.GetPendingResource()), c.resource);
    EXPECT_EQ(display.GetExitCode(), c.exit);
    // If the flag stayed set, the same failure could be reported again in a later frame.
    if (c.kind == DisplayMission::PendingFail) EXPECT_FALSE(world._missionFailed) << "the flag is taken";
    (void)GInput().GetActionToDo(UAIngamePause);
    // The world outlives the display, so its end state has to be cleared before the next case
    // opens one.
    world._endMission = 0;
    world._missionFailed = false;
  }
}

TEST_F(MissionDisplayTest, APendingDisplayWaitsForItsPicturesThenForItsControls) {
  const std::string folder = Str(GetSaveDirectory());
  // The bank has the autosave's picture, not ready to draw yet.
  Ref<Texture> picture = new texttest::FakeTexture("save", 4, 4);
  // The two maps use different keys: textures are found by the path of the save file, readiness by
  // the name of the texture itself.
  engine.textBank.textures[folder + Str(GetSaveFileName(0))] = picture;
  engine.textBank.ready["save"] = false;
  DisplayMission &display = Open();
  world._endMission = 3;
  world._missionFailed = true;
  world.linked = &linkedObject;
  // This frame only chooses the kind and asks for the pictures. Building and showing the display
  // are left to later frames.
  Frame();
  ASSERT_EQ(display.GetPendingKind(), DisplayMission::PendingFail);
  // count tells whether a path was asked for at all, not how often. Every kind but 2 has its
  // picture requested, whether or not a save exists.
  for (int slot = 0; slot < SaveKindCount; ++slot)
    EXPECT_EQ(engine.textBank.loads.count(folder + Str(GetSaveFileName(slot))), slot == 2 ? 0u : 1u) << slot;
  EXPECT_EQ(display.GetSavePicture(0), picture.GetRef());
  EXPECT_EQ(display.GetSavePicture(2), nullptr);
  // Two frames pass, so the wait is shown to last and not merely to be the usual delay of one
  // frame.
  Frame();
  Frame();
  EXPECT_EQ(display.GetPendingDisplay(), nullptr) << "nothing built while a picture is not ready";
  EXPECT_EQ(display.GetPendingKind(), DisplayMission::PendingFail);
  engine.textBank.ready["save"] = true;
  // With the picture ready, this frame builds the display and clears the pending kind. The display
  // is kept aside and becomes the child one frame later.
  Frame();
  EXPECT_EQ(display.GetPendingKind(), DisplayMission::PendingNone);
  ASSERT_NE(dynamic_cast<DisplayMissionFail *>(display.GetPendingDisplay()), nullptr);
  EXPECT_EQ(display.GetSavePicture(0), nullptr) << "released once built";
  EXPECT_EQ(display.GetChild(), nullptr) << "shown only in a later frame";
  // A text is set by hand so that the check after the frame can show that opening the dialog
  // removes it.
  display.SetTimedText(RString("note"), 300);
  Frame();
  EXPECT_NE(dynamic_cast<DisplayMissionFail *>(display.GetChild()), nullptr);
  EXPECT_EQ(display.GetPendingDisplay(), nullptr);
  EXPECT_TRUE(Logged("<dialog>"));
  EXPECT_EQ(Str(display.GetTimedText()), "");
  display.SetChild(nullptr);
}

TEST_F(MissionDisplayTest, ThePauseKeyOpensTheMenuOrClosesTheMap) {
  DisplayMission &display = Open();
  // Calls made while the display was opened are dropped, so the single BeginSaving below belongs
  // to the pause.
  engine.ClearRecord();
  GInput().FeedActionPress(UAIngamePause);
  Frame();
  EXPECT_EQ(display.GetPendingKind(), DisplayMission::PendingPause);
  EXPECT_EQ(Str(display.GetPendingResource()), "RscDisplayInterrupt");
  EXPECT_FALSE(display.GetEnableSimulation()) << "the game stands under the pause menu";
  EXPECT_EQ(Str(display.GetTimedText()), "Preparing");
  // The end is a point on the interface clock and not a duration: 300 is added to the time at
  // which the text was set.
  EXPECT_EQ(display.GetTimedTextEnd(), Glob().uiTime + 300);
  EXPECT_EQ(engine.CallsOf("BeginSaving").size(), 1u);
  Frame();
  EXPECT_NE(dynamic_cast<DisplayInterrupt *>(display.GetPendingDisplay()), nullptr);

  Multiplayer(false);
  DisplayMission &networked = Open();
  GInput().FeedActionPress(UAIngamePause);
  Frame();
  EXPECT_EQ(Str(networked.GetPendingResource()), "RscDisplayMPInterrupt");
  // A networked mission keeps running under its pause menu, unlike the single one above.
  EXPECT_TRUE(networked.GetEnableSimulation());

  // A running network game takes the players list key in its frame.
  network.clientState = 10;
  DisplayMission &running = Open();
  GInput().FeedActionPress(UANetworkPlayers);
  // The display is called directly because Frame would also clear the input counts. The check that
  // the key was consumed would then pass even if the display had ignored it.
  running.OnSimulate(nullptr);
  EXPECT_EQ(running.GetExitCode(), -1);
  EXPECT_FALSE(GInput().GetActionToDo(UANetworkPlayers)) << "the frame consumed it";
  GInput().NextFrame();

  // An open team switch display stops the whole frame.
  Ref<DisplayTeamSwitch> teamSwitch = new DisplayTeamSwitch(nullptr);
  DisplayMission &waiting = Open();
  network.clientState = 9;
  Frame();
  EXPECT_EQ(waiting.GetExitCode(), -1);
  // The team switch display was never made a child, so its mere existence held the frame back. The
  // session state 9 was already there in the frame before and takes effect only now.
  teamSwitch = nullptr;
  Frame();
  EXPECT_EQ(waiting.GetExitCode(), 2) << "a session that left the running game ends the mission";
}

TEST_F(MissionDisplayTest, AnEndWithoutEndDisplayRunsTheExitScripts) {
  std::string folder = Str(GetMissionDirectory());
  // The mission folder is given with backslashes, while the helpers that write and delete the
  // scripts here are used with forward slashes.
  std::replace(folder.begin(), folder.end(), '\\', '/');
  // The round with the scripts comes first and the second one deletes them, which shows that
  // missing scripts do no harm.
  for (bool files : {true, false}) {
    SCOPED_TRACE(files ? "with the scripts" : "without");
    if (files) {
      Write(folder + "exit.zxf", "exitVm = _this; exitOrder = exitOrder + \"vm \";");
      Write(folder + "exit.zxs", "exitScript = _this\nexitOrder = exitOrder + \"line\"\n");
    } else {
      (void)Platform::DeleteFile(dir / ("game/" + folder + "exit.zxf"));
      (void)Platform::DeleteFile(dir / ("game/" + folder + "exit.zxs"));
    }
    ASSERT_FALSE(folder.empty());
    GameDataNamespace *ns = world.GetMissionNamespace();
    // -1 marks a script that did not run, since the argument expected from one that did is 3. The
    // names are lower case here although the scripts write exitVm and exitOrder.
    ns->VarSet("exitvm", GameValue(-1.0f));
    ns->VarSet("exitscript", GameValue(-1.0f));
    ns->VarSet("exitorder", GameValue(RString("")));
    DisplayMission &display = Open();
    // No linked object is set, so this one frame ends the mission without an end display. The
    // scripts receive 3 for the state 5.
    world._endMission = 5;
    Frame();
    EXPECT_EQ(display.GetExitCode(), 2);
    EXPECT_TRUE(Logged("Weapon pool - Before exit.zxs"));
    EXPECT_TRUE(Logged("Weapon pool - After exit.zxs"));
    // Both ran at once with END3's argument 3.
    GameValue vm, script;
    ASSERT_TRUE(ns->VarGet("exitvm", vm));
    ASSERT_TRUE(ns->VarGet("exitscript", script));
    EXPECT_EQ(vm.GetScalar(), files ? 3.0f : -1.0f);
    EXPECT_EQ(script.GetScalar(), files ? 3.0f : -1.0f);
    GameValue order;
    ASSERT_TRUE(ns->VarGet("exitorder", order));
    EXPECT_EQ(Str(order.GetString()), files ? "vm line" : "") << "the compiled script first, then the line script";
    world._endMission = 0;
  }
}

TEST_F(MissionDisplayTest, TheFramesMouseInputBecomesDisplayEvents) {
  struct Case {
    std::vector<bool> before, during;
    // "before" is what the button did in the frame before, "during" what it does in the tested
    // one. Every change gives its own event, so down, up and down again is "DUD". A button held
    // over without a change gives none.
    const char *events;
  } cases[] = {
      {{}, {true, false}, "DU"},          {{true}, {false}, "U"},
      {{}, {true, false, true, false}, "DUDU"}, {{}, {true}, "D"},
      {{}, {true, false, true}, "DUD"},   {{true}, {}, ""},
  };
  for (const Case &c : cases) {
    DisplayMission &display = Open();
    display.SetEventHandler("MouseButtonDown", "lastDown = _this; mouseNote \"D\"");
    display.SetEventHandler("MouseButtonUp", "mouseNote \"U\"");
    // The button is released and the frame closed first, because the case before may have left it
    // held, as the one with "D" alone does.
    GInput().FeedMouseButton(0, false);
    GInput().NextFrame();
    for (bool held : c.before) GInput().FeedMouseButton(0, held);
    GInput().NextFrame();
    for (bool held : c.during) GInput().FeedMouseButton(0, held);
    // Handlers may already have left notes. Only those of the next frame are to count.
    notes.clear();
    Frame();
    std::string events;
    for (const std::string &note : notes) events += note;
    EXPECT_EQ(events, c.events) << "case " << c.events;
  }
  GInput().FeedMouseButton(0, false);
  GInput().NextFrame();

  DisplayMission &display = Open();
  display.SetEventHandler("MouseButtonDown", "lastDown = _this");
  display.SetEventHandler("MouseMoving", "mouseNote \"M\"; moved = _this");
  display.SetEventHandler("MouseHolding", "mouseNote \"H\"");
  display.SetEventHandler("MouseZChanged", "mouseNote \"Z\"");
  GInput().FeedKey(0x9D, 1);
  GInput().FeedMouseButton(0, true);
  GInput().mouseMoveX = 3;
  GInput().mouseWheel = 120;
  notes.clear();
  Frame();
  // Moving and the wheel each give a note, in this order. The button's handler leaves none, and no
  // holding event comes in a frame in which the mouse moved.
  EXPECT_EQ(notes, (std::vector<std::string>{"M", "Z"}));
  EXPECT_EQ(GInput().mouseWheel, 0);
  GameValue down, moved;
  ASSERT_TRUE(world.GetMissionNamespace()->VarGet("lastdown", down));
  ASSERT_EQ(down.GetType(), GameArray);
  // Of the seven values passed to the handler, index 1 is the button, 2 and 3 are the position,
  // here the middle of the screen at 0.5, and 5 is the Ctrl state.
  ASSERT_EQ(down.GetArray().Size(), 7);
  EXPECT_EQ(down.GetArray()[1].GetScalar(), 0);
  EXPECT_EQ(down.GetArray()[2].GetScalar(), 0.5f);
  EXPECT_EQ(down.GetArray()[3].GetScalar(), 0.5f);
  EXPECT_TRUE(down.GetArray()[5].GetBool()) << "right Ctrl counts as Ctrl";
  ASSERT_TRUE(world.GetMissionNamespace()->VarGet("moved", moved));
  ASSERT_EQ(moved.GetType(), GameArray);
  EXPECT_EQ(moved.GetArray()[1].GetScalar(), 3);
  // The input is global: a key or button left held would show up in later frames and tests.
  GInput().FeedKey(0x9D, 0);
  GInput().FeedMouseButton(0, false);
  GInput().mouseMoveX = 0;

  notes.clear();
  Frame();
  // With the movement back at 0, the frame reports holding instead of moving.
  EXPECT_EQ(notes, std::vector<std::string>{"H"});
  display.Exit(7);
  notes.clear();
  Frame();
  EXPECT_TRUE(notes.empty()) << "no events once the display ends";
}

// ---- closed children ----

class MissionChildTest : public MissionDisplayTest {
protected:
  void SetUp() override {
    MissionDisplayTest::SetUp();
    // Saves and loads are recorded from here on. A load answers with the loadResult chosen by the
    // test.
    world.recordLoads = true;
    Open();
  }
  // The pause menu with the slot chosen closes with the code.
  void ClosePause(int slot, int code) {
    Ref<DisplayInterrupt> pause = new DisplayInterrupt(Requests());
    pause->SetSaveSlot(slot);
    mission->SetChild(pause);
    // The handler is called directly with the id and the code that a real close would pass. The
    // local reference keeps the menu alive until the call is over, even though the mission drops
    // its child in it.
    mission->OnChildDestroyed(DisplayMission::PauseIDD, code);
  }
  void CloseEnd(int code) {
    Ref<DisplayMissionEnd> end = new DisplayMissionEnd(Requests());
    mission->SetChild(end);
    mission->OnChildDestroyed(DisplayMission::MissionOverIDD, code);
  }
};

TEST_F(MissionChildTest, ThePauseMenusChoicesAreCarriedOut) {
  ClosePause(4, 103);
  EXPECT_EQ(world.savedKinds, std::vector<int>{4});
  EXPECT_EQ(mission->GetChild(), nullptr);
  EXPECT_TRUE(Logged("</dialog>"));
  EXPECT_EQ(engine.CallsOf("EndSaving").size(), 1u);
  // Slot -1 means that none was chosen. The check is logged and the list of saves stays at the one
  // entry from before.
  ClosePause(-1, 103);
  EXPECT_EQ(world.savedKinds, std::vector<int>{4}) << "no kind, no save";
  EXPECT_TRUE(Logged("lib/Ui/missionDisplay(1) : type != -1"));

  world.loadResult = 0;
  // The count is taken before the load, since a successful load has to add to the preloads already
  // there.
  const int preloads = world.GetCameraPreloads().Size();
  ClosePause(3, 102);
  EXPECT_EQ(world.loadedKinds, std::vector<int>{3});
  EXPECT_GT(world.GetCameraPreloads().Size(), preloads);
  EXPECT_EQ(mission->GetExitCode(), -1);
  // The results are told apart: 5 keeps the mission open, shows an error box and remembers the
  // file's path, while 11 below ends the mission with code 2.
  world.loadResult = 5;
  ClosePause(3, 102);
  EXPECT_EQ(mission->GetExitCode(), -1) << "the mission stays open";
  ASSERT_NE(mission->GetMsgBox(), nullptr);
  EXPECT_EQ(mission->GetMsgBox()->GetIDD(), DisplayMission::UserFileErrorIDD);
  EXPECT_EQ(Str(mission->GetLoadErrorPath()), Str(GetSaveDirectory()) + Str(GetSaveFileName(3)));
  mission->DestroyMsgBox();
  world.loadResult = 11;
  ClosePause(3, 102);
  EXPECT_EQ(mission->GetExitCode(), 2);

  // Setting the exit code back to -1 opens the display again, so that the next choice is judged by
  // itself.
  mission->Exit(-1);
  const int timers = ui->GetPanelTimerRestarts();
  ClosePause(-1, 2);
  // Going back to the game restarts the panel timers exactly once.
  EXPECT_EQ(ui->GetPanelTimerRestarts(), timers + 1);

  ClosePause(-1, 104);
  // Leaving with a save writes the kind to continue from before the exit code 106 is set.
  EXPECT_EQ(world.savedKinds.back(), ContinueSaveKind);
  EXPECT_EQ(mission->GetExitCode(), 106);
}

TEST_F(MissionChildTest, RetryAndRestartFromThePauseMenuDependOnTheSession) {
  Multiplayer(true, false);
  ClosePause(-1, 117);
  EXPECT_EQ(mission->GetExitCode(), 5) << "a server without administrator leaves";
  mission->Exit(-1);
  Multiplayer(false, true);
  ClosePause(-1, 105);
  // An administrator who is not the server restarts through a chat command. The mission display
  // itself stays open and waits for the session.
  EXPECT_EQ(network.commands, std::vector<std::string>{"#restart"});
  EXPECT_EQ(mission->GetExitCode(), -1);
  Multiplayer(false, false);
  ClosePause(-1, 105);
  // The count is still 1 from the administrator's command, so this close sent nothing.
  EXPECT_EQ(network.commands.size(), 1u) << "a plain client does nothing";

  // Lives are used in a single mission only, so the mode is set back from the network game first.
  world.SetMode(World::GModeArcade);
  GStats._mission._lives = 0;
  ClosePause(-1, 117);
  EXPECT_EQ(mission->GetExitCode(), 106) << "no life left: save and leave";
}

TEST_F(MissionChildTest, TheEndDisplaysChoicesAreCarriedOut) {
  CloseEnd(2);
  EXPECT_EQ(mission->GetExitCode(), 106);
  GStats._mission._lives = 0;
  // With no life left, both codes end the mission with 2 instead of starting it again.
  for (int code : {104, 106}) {
    mission->Exit(-1);
    CloseEnd(code);
    EXPECT_EQ(mission->GetExitCode(), 2) << code;
  }
  mission->Exit(-1);
  CloseEnd(105);
  // Code 105 asks for a load, but this end display has no chosen save. Nothing is loaded and the
  // mission stays open.
  EXPECT_TRUE(world.loadedKinds.empty()) << "no save chosen";
  EXPECT_EQ(mission->GetExitCode(), -1);

  // A chosen save that fails to load tells why and ends the mission
  // display at once, without its dialog line.
  WriteSaves({0, 3});
  Ref<DisplayMissionEnd> end = new DisplayMissionEnd(Requests());
  // The button opens the list of saves as a child. The choice has to go through that list, as the
  // chosen kind is read from the row that is selected in it.
  end->OnButtonClicked(104);
  ASSERT_NE(end->GetChild(), nullptr);
  auto *revert = dynamic_cast<CListBoxContainer *>(GetListBoxContainer(end->GetChild()->GetCtrl(101)));
  ASSERT_NE(revert, nullptr);
  for (int i = 0; i < revert->GetSize(); ++i)
    if (revert->GetValue(i) == 3) revert->SetCurSel(i, false);
  // Closing the list with 102 takes the selected row over as the chosen kind, here 3.
  end->OnChildDestroyed(DisplayInterruptRevert::IDD, 102);
  ASSERT_EQ(end->GetChosenSaveKind(), 3);
  world.loadResult = 5;
  // Earlier closes have already logged the dialog line. The log is emptied so that its absence can
  // be checked for this close.
  lines.lines.clear();
  mission->SetChild(end);
  // The mission is left as the holder of the end display. The chosen kind has to be read from the
  // child before the mission lets it go.
  end = nullptr;
  mission->OnChildDestroyed(DisplayMission::MissionOverIDD, 105);
  EXPECT_EQ(world.loadedKinds, std::vector<int>{3});
  ASSERT_NE(mission->GetMsgBox(), nullptr);
  EXPECT_EQ(mission->GetMsgBox()->GetIDD(), DisplayMission::UserFileErrorIDD);
  EXPECT_EQ(Str(mission->GetLoadErrorPath()), Str(GetSaveDirectory()) + Str(GetSaveFileName(3)));
  EXPECT_EQ(mission->GetExitCode(), 2);
  EXPECT_FALSE(Logged("</dialog>"));
  mission->DestroyMsgBox();
  mission->Exit(-1);

  // Lives are unlimited again, as the team switch is tested apart from the case without lives.
  GStats._mission._lives = -1;
  CloseEnd(107);
  EXPECT_NE(dynamic_cast<DisplayTeamSwitch *>(mission->GetChild()), nullptr);
  mission->SetChild(nullptr);
  EXPECT_TRUE(Logged("</dialog>"));
}

TEST_F(MissionChildTest, HintsAndTheDeleteQuestion) {
  Ref<DisplayHintC> plainHint = new DisplayHintC(mission.GetRef(), RString("Read me"));
  mission->SetChild(plainHint);
  plainHint = nullptr;
  mission->OnChildDestroyed(DisplayMission::HintIDD, 2);
  // The text is read from the hint display as it closes and passed to the interface, so the player
  // can still see it afterwards.
  EXPECT_EQ(Str(ui->GetHint()), "Read me") << "the hint's text goes on as a plain hint";
  EXPECT_EQ(ui->GetStructuredHint(), nullptr);
  EXPECT_TRUE(ui->HintSound());
  EXPECT_EQ(mission->GetChild(), nullptr);

  RefArray<INode> texts;
  texts.Add(CreateTextASCII(nullptr, RString("detail")));
  Ref<DisplayHintCEx> hint = new DisplayHintCEx(RString("Title"), texts);
  mission->SetChild(hint);
  mission->OnChildDestroyed(DisplayMission::HintExIDD, 2);
  ASSERT_NE(ui->GetStructuredHint(), nullptr);
  EXPECT_TRUE(ui->HintSound());
  // Without further texts the title alone is shown as a plain hint. The hint before it had a text
  // and became a structured one.
  Ref<DisplayHintCEx> plain = new DisplayHintCEx(RString("Only"), RefArray<INode>());
  mission->SetChild(plain);
  mission->OnChildDestroyed(DisplayMission::HintExIDD, 2);
  EXPECT_EQ(Str(ui->GetHint()), "Only");
  EXPECT_EQ(mission->GetChild(), nullptr);

  world.loadResult = 5;
  WriteSaves({3});
  // The failed load comes first because it stores the path of the save. The question below is
  // built from that path.
  ClosePause(3, 102);
  // The error box is removed by hand, so the box found after the next call can only be the
  // question.
  mission->DestroyMsgBox();
  mission->OnChildDestroyed(DisplayMission::UserFileErrorIDD, 1);
  ASSERT_NE(mission->GetMsgBox(), nullptr);
  // The box belongs to the mission, so this reference must not be used after DestroyMsgBox below.
  const MsgBox &question = *mission->GetMsgBox();
  EXPECT_EQ(question.GetIDD(), DisplayMission::DeleteSaveIDD);
  EXPECT_EQ(question.flags, 3);
  EXPECT_EQ(Str(question.text), "Delete " + Str(GetSaveDirectory()) + Str(GetSaveFileName(3)) + "?");
  EXPECT_EQ(Text(question, 1), "Yes");
  EXPECT_EQ(Text(question, 2), "No");
  for (int idc : {1, 2}) {
    ASSERT_NE(question.GetCtrl(idc), nullptr) << idc;
    ASSERT_GT(question.GetCtrl(idc)->GetShortcuts().Size(), 0) << idc;
  }
  EXPECT_EQ(question.GetCtrl(1)->GetShortcuts()[0], 0x50000);
  EXPECT_EQ(question.GetCtrl(2)->GetShortcuts()[0], 0x50001);
  mission->DestroyMsgBox();
  // Showing the question deletes nothing. The file goes only with the answer 1, and its path must
  // still be known although the box is already gone.
  EXPECT_TRUE(Platform::PathExists(SavePath(3)));
  mission->OnChildDestroyed(DisplayMission::DeleteSaveIDD, 1);
  EXPECT_FALSE(Platform::PathExists(SavePath(3)));
}

// ---- lives ----

TEST_F(MissionChildTest, RestartAndRetryUseTheCampaignLives) {
  struct Case {
    // Three lives become two, -1 stays as it is because it is unlimited, and 0 refuses the restart
    // and is not counted below zero.
    int lives, left;
    bool done;
  } cases[] = {{3, 2, true}, {-1, -1, true}, {0, 0, false}};
  for (const Case &c : cases) {
    GStats._mission._lives = c.lives;
    world.calls.clear();
    EXPECT_EQ(mission->Restart(), c.done) << c.lives;
    EXPECT_EQ(GStats._mission._lives, c.left) << c.lives;
    if (c.done)
      EXPECT_EQ(world.calls, (std::vector<std::string>{"loading 1", "landscape Intro", "addons", "weather", "mission 1"}));
  }
  GStats._mission._lives = 3;
  // A successful load is all that this retry needs: one life is used, and the empty list of calls
  // shows that the mission was not set up again.
  world.loadResult = 0;
  world.calls.clear();
  world.ClearCutEffects();
  EXPECT_TRUE(mission->Retry());
  EXPECT_EQ(GStats._mission._lives, 2) << "a loaded autosave uses one life";
  EXPECT_TRUE(world.calls.empty());
  ASSERT_GE(world.CutEffects().Size(), 1);
  // When the load fails, retry falls back to the full reload. Only one life may go in total, from
  // 2 to 1, and not one for the attempt and another for the reload.
  world.loadResult = 3;
  EXPECT_TRUE(mission->Retry());
  EXPECT_EQ(GStats._mission._lives, 1) << "the reload uses it instead";
  EXPECT_FALSE(world.calls.empty());

  Multiplayer(false);
  // In a network game both are refused and the check on the mode is logged.
  EXPECT_FALSE(mission->Restart());
  EXPECT_FALSE(mission->Retry());
  EXPECT_TRUE(Logged("GWorld->GetMode() != GModeNetware"));
}

TEST_F(MissionChildTest, TheReloadStartsAScriptedMissionByItsScriptAndAppliesTheWeaponsFile) {
  std::string folder = Str(GetMissionDirectory());
  std::replace(folder.begin(), folder.end(), '\\', '/');
  ASSERT_FALSE(folder.empty());
  Write(folder + "mission.zxf", "reloaded = 1;");
  GameDataNamespace *ns = world.GetMissionNamespace();
  // 0 shows that the script has not run; the script itself sets the value to 1.
  ns->VarSet("reloaded", GameValue(0.0f));
  world.calls.clear();
  EXPECT_TRUE(mission->Restart());
  EXPECT_EQ(world.calls, (std::vector<std::string>{"loading 1", "landscape Intro"}))
      << "the script sets the mission up: no addons, weather or mission of the file";
  GameValue reloaded;
  ASSERT_TRUE(ns->VarGet("reloaded", reloaded));
  EXPECT_EQ(reloaded.GetScalar(), 1.0f);
  (void)Platform::DeleteFile(dir / ("game/" + folder + "mission.zxf"));

  // A weapons file in the save folder carries its pool into the campaign's
  // pool of the mission.
  ASSERT_EQ(CampaignConfig().ParseText("weaponPool = 1;", 15, "description.ext"), LSOK);
  // The history is global. It is copied here and put back at the end of the test.
  CampaignHistory previousHistory = CurrentCampaignHistory();
  CurrentCampaignHistory() = CampaignHistory();
  CurrentCampaignHistory().Clear(RString("c"));
  CurrentCampaignHistory().AddMission(RString("c"), RString("b"), RString("m"), RString("M"));
  // The pool belongs to the mission just added to the current history, so that mission has to
  // exist first. The pointer is used to the end of the test, so the history must not be replaced
  // before then.
  MissionHistory *history = WeaponPool::GetPool();
  ASSERT_NE(history, nullptr);
  WeaponPool::AddItem(history->weapons, RString("OldRifle"), 1);
  {
    Ref<FixedItemsPool> pool = new FixedItemsPool;
    // Two separate weapons of one type go into the file. They come out as a single pool entry with
    // the count 2.
    for (int i = 0; i < 2; ++i) pool->GetWeapons().Add(WeaponTypes().New("PoolRifle"));
    ParamArchiveSave ar(2, pool.GetRef());
    WeaponsInfo info;
    ASSERT_EQ(info.Transfer(ar), LSOK);
    ASSERT_TRUE(ar.Save((saves.Path() / "weapons.cfg").string().c_str(), false));
  }
  WriteSaves({1, 6});
  EXPECT_TRUE(mission->Restart());
  EXPECT_FALSE(Platform::PathExists(SavePath(1)));
  EXPECT_FALSE(Platform::PathExists(SavePath(6))) << "the reload deletes the saves of every kind";
  // The old rifle is gone, so the file's pool replaces the present one and is not added to it.
  ASSERT_EQ(history->weapons.Size(), 1);
  EXPECT_EQ(Str(history->weapons[0].name), "PoolRifle");
  EXPECT_EQ(history->weapons[0].count, 2);

  // Without the file the pool stays.
  (void)Platform::DeleteFile((saves.Path() / "weapons.cfg").string());
  // The old rifle is put back next to the two from the file. Both counts have to survive the
  // restart, which shows that a missing file does not empty the pool.
  WeaponPool::AddItem(history->weapons, RString("OldRifle"), 1);
  EXPECT_TRUE(mission->Restart());
  EXPECT_EQ(WeaponPool::Count(history->weapons, RString("OldRifle")), 1);
  EXPECT_EQ(WeaponPool::Count(history->weapons, RString("PoolRifle")), 2);
  CurrentCampaignHistory() = previousHistory;
  // The weapon type made for the file is in a global bank and must not reach later tests.
  WeaponTypes().Clear();
}

} // namespace
