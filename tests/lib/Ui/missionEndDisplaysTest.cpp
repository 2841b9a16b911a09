// The mission display's gadget settings and exit save, and the mission end
// and mission fail displays: the quote and lives, the team switch button,
// the saves kept for going back, the revert list's answers, the restart
// confirmation, the fail display's buttons and statistics links, and the
// revert list's selection getter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/Math/random.hpp"
#include "El/Stringtable/stringIds.hpp"
#include "El/Stringtable/stringtable.hpp"
#include "lib/AI/aiBrain.hpp"
#include "lib/AI/aiStats.hpp"
#include "lib/Ui/displayFactory.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/missionEndDisplays.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/uiControls.hpp"
#include "tests/lib/Ui/pauseMenusFixture.hpp"
#include "tests/lib/Ui/uiTestFixture.hpp"

namespace missionendtest {

using cutscenetest::Str;
using pausemenutest::PauseControl;

// Builds the config text of the mission end display's controls. The tests read the lives text from
// 101, the quote from 102 and the author from 103, press 104 for restart or revert, and look at
// 107 for the team switch. Each control is given as its idc and its type number.
std::string EndDisplayControls() {
  std::string controls;
  for (int idc : {101, 102, 103}) controls += PauseControl(idc, 0);
  for (int idc : {1, 2, 105, 106, 107}) controls += PauseControl(idc, 1);
  controls += PauseControl(104, 13);
  return controls;
}

// The fail display shares 104, 105 and 106 with the end display, so one test body can drive both.
// Controls 103 and 113 to 115 are of type 9, and 123 and 124 are the two that the statistics links
// show and hide in turn.
std::string FailDisplayControls() {
  std::string controls;
  for (int idc : {111, 112, 123, 124}) controls += PauseControl(idc, 0);
  for (int idc : {103, 113, 114, 115}) controls += PauseControl(idc, 9);
  for (int idc : {1, 2, 3, 105, 106}) controls += PauseControl(idc, 1);
  controls += PauseControl(104, 13);
  return controls;
}

// The extra text goes in just before the controls class, so it becomes an entry of the fail
// display itself and not of a control. It is pasted as it stands and has to bring its own
// semicolon, as in "statisticsLinks = 0; ".
std::string EndConfig(const char *failExtra = "") {
  std::string fail = uitest::SessionDisplayClass("RscDisplayMissionFail", 58, FailDisplayControls());
  fail.insert(fail.find("class controls"), failExtra);
  return pausemenutest::PauseConfig(false) +
         uitest::SessionDisplayClass("RscDisplayMissionEnd", 57, EndDisplayControls()) + fail;
}

// The generator's state whose next draw is the value given (a multiple of
// 2^-31): the draw is (12345 - state x 1043968403) mod 2^31.
RandomGenerator GeneratorDrawing(double value) {
  // The multiplier is odd, and only an odd number has an inverse modulo a power of two, which the
  // steps below depend on.
  const uint32_t multiplier = 1043968403u;
  uint32_t inverse = multiplier;
  // Newton's step for an inverse modulo 2^32. An odd number is its own inverse in the lowest 3
  // bits, and each step doubles the correct bits: 6, 12, 24, 48. Four steps would cover 32 bits,
  // so five are enough.
  for (int i = 0; i < 5; ++i) inverse *= 2u - multiplier * inverse;
  // The value has to lie in 0 up to but not including 1. For 0.5 the target is 1073741824; a value
  // of 1 would give 2^31, which the mask below turns into the same state as 0.
  const uint32_t target = uint32_t(value * 2147483648.0);
  // Solves the draw's equation for the state. Unsigned arithmetic wraps modulo 2^32, and keeping
  // the low 31 bits is enough because the draw is taken modulo 2^31. The mask also keeps the state
  // non-negative when it becomes an int32_t.
  const uint32_t state = (inverse * (12345u - target)) & 0x7FFFFFFFu;
  return RandomGenerator(0, int32_t(state));
}

// Fixture for both mission over displays. It replaces process-wide values (the string ids of the
// quotes, the random generator and the lives) and puts them back, so that tests running later see
// what was there before.
class MissionEndTest : public pausemenutest::PauseMenuTest {
protected:
  void SetUp() override {
    PauseMenuTest::SetUp();
    UseGlobal(EndConfig());
    std::string strings = "STR_DISP_REVERT,Revert\nSTR_SINGLE_RESTART,Restart\n"
                          "STR_DISP_INT_RETRY_FORMAT,Retry\nSTR_DISP_INT_LOAD_FORMAT,Load\n"
                          "STR_DISP_INT_RESTART_FORMAT,Restart at %s\nSTR_XBOX_QUESTION_RESTART_MISSION,Restart?\n"
                          "STR_DISP_XBOX_HINT_MISSION_RESTART,Restart mission\nSTR_DISP_XBOX_HINT_NO,No\n"
                          "STR_LIVES_1,Last life\nSTR_LIVES_3,%d lives\nSTR_LIVES_MORE,Lives: %d\n";
    // Makes 43 pairs named 1 to 42 and then LAST. Each text carries its own number, so a quote
    // shown with another pair's author would be noticed.
    for (int i = 1; i <= 43; ++i) {
      const std::string n = i == 43 ? "LAST" : std::to_string(i);
      strings += "STR_QUOTE_" + n + ",Quote " + n + "\nSTR_AUTHOR_" + n + ",Author " + n + "\n";
    }
    GlobalStrings(strings);
    // Saved before the loop below overwrites the ids. TearDown reads them back by position, so the
    // order of the four has to stay the same in both places.
    _previousIds = {IDS_QUOTE_1, IDS_AUTHOR_1, IDS_QUOTE_LAST, IDS_AUTHOR_LAST};
    // Registered in pairs, as the program's string ids are.
    for (int i = 1; i <= 43; ++i) {
      const std::string n = i == 43 ? "LAST" : std::to_string(i);
      // The quote is registered before its author in every round. Changing this order, or
      // registering another string in between, would break the pairing of the ids.
      const int32_t quote = RegisterString(("STR_QUOTE_" + n).c_str());
      const int32_t author = RegisterString(("STR_AUTHOR_" + n).c_str());
      if (i == 1) IDS_QUOTE_1 = quote, IDS_AUTHOR_1 = author;
      if (i == 43) IDS_QUOTE_LAST = quote, IDS_AUTHOR_LAST = author;
    }
    _previousGenerator = GRandGen;
    _previousLives = GStats._mission._lives;
    world.SetPlayerOn(player);
  }
  // Releases the displays first, while the world, the statistics and the string ids they were
  // built with are still in place, and leaves the base fixture's own clean-up for last.
  void TearDown() override {
    end = Ref<DisplayMissionEnd>();
    fail = Ref<DisplayMissionFail>();
    world.SwitchableUnits().Clear();
    world.SetPlayerOn(nullptr);
    world.SetTeamSwitchEnabled(true);
    GStats._mission._lives = _previousLives;
    GRandGen = _previousGenerator;
    IDS_QUOTE_1 = _previousIds[0], IDS_AUTHOR_1 = _previousIds[1];
    IDS_QUOTE_LAST = _previousIds[2], IDS_AUTHOR_LAST = _previousIds[3];
    PauseMenuTest::TearDown();
  }
  // Builds a display from the state at the time of the call, so a test sets lives, units, mode and
  // saves beforehand. The fixture owns the display, and the pointer returned holds only until the
  // next call replaces it.
  DisplayMissionEnd *End() {
    end = new DisplayMissionEnd(Requests());
    return end.GetRef();
  }
  DisplayMissionFail *Fail() {
    fail = new DisplayMissionFail(Requests());
    return fail.GetRef();
  }
  // A switchable unit of the life state; its person is the player's own
  // when asked.
  void AddSwitchable(int lifeState, bool players = false) {
    Ref<AIBrain> unit = new AIBrain();
    Ref<Object> person = players ? player : Ref<Object>(new Object(nullptr, CreateObjectId{}));
    // The fixture holds a reference to each person until the test object goes, so a person
    // outlives the local reference that made it.
    persons.push_back(person);
    unit->SetPerson(person);
    unit->SetLifeState(lifeState);
    world.SwitchableUnits().Add(unit);
  }
  // Lists the kinds whose entry in the revert saves is not null. The kinds come out in ascending
  // order, so expected lists have to be written in that order too.
  static std::vector<int> KeptKinds(const MissionOverDisplay &display) {
    std::vector<int> kinds;
    for (int kind = 0; kind < SaveKindCount; ++kind)
      if (display.GetRevertSaves()[kind]) kinds.push_back(kind);
    return kinds;
  }

  Ref<DisplayMissionEnd> end;
  Ref<DisplayMissionFail> fail;
  std::vector<Ref<Object>> persons;

private:
  std::vector<int32_t> _previousIds;
  RandomGenerator _previousGenerator;
  int32_t _previousLives = -1;
};

// ---- the mission display ----

class MissionGadgetsTest : public MissionEndTest {
protected:
  void SetUp() override {
    MissionEndTest::SetUp();
    // The maker registered before is returned and kept for TearDown. The new one captures this
    // fixture and reads makesMap on each call, so a test can turn map creation off halfway
    // through.
    _previousMaker = RegisterDisplayMaker("DisplayMainMap", [this](const DisplayArguments &) {
      return makesMap ? Ref<Display>(new DisplayMap()) : Ref<Display>();
    });
  }
  // The dialogs are closed while the fixture is still whole, and the earlier maker is put back
  // because the lambda's captured pointer would dangle once the fixture is gone.
  void TearDown() override {
    world.CloseUserDialogs(0);
    RegisterDisplayMaker("DisplayMainMap", _previousMaker);
    MissionEndTest::TearDown();
  }
  // Gives null when there is no map display or it is of another type. Tests that use the result
  // directly call CreateMap first.
  DisplayMap *Map() const { return dynamic_cast<DisplayMap *>(world.GetMainMapDisplay()); }
  bool makesMap = true;

private:
  DisplayMaker _previousMaker;
};

// An entry that is left out counts as allowed, so the empty description allows all five. The other
// two cases forbid different gadgets, which shows that each entry reaches its own setting.
TEST_F(MissionGadgetsTest, TheDescriptionsGadgetEntriesReachTheMapDisplay) {
  struct Case {
    const char *description;
    bool map, watch, compass, notepad, gps;
  } cases[] = {
      {"", true, true, true, true, true},
      {"showWatch = 0; showGPS = 0;", true, false, true, true, false},
      {"showMap = 0; showCompass = 0; showNotepad = 0;", false, true, false, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.description);
    // Without a map display left over from the case before, ApplyGadgetSettings has to bring one
    // about itself.
    world.CloseUserDialogs(0);
    // Clears the entries of the case before. Otherwise showWatch = 0 from the second case would
    // still hold in the third, which expects the watch to be allowed.
    MissionConfig().Clear();
    ASSERT_EQ(MissionConfig().ParseText(c.description, strlen(c.description), "description.ext"), LSOK);
    DisplayMission mission;
    mission.ApplyGadgetSettings();
    DisplayMap *map = Map();
    ASSERT_NE(map, nullptr) << "the map display is made";
    EXPECT_EQ(map->IsMapAllowed(), c.map);
    EXPECT_EQ(map->IsWatchAllowed(), c.watch);
    EXPECT_EQ(map->IsCompassAllowed(), c.compass);
    EXPECT_EQ(map->IsNotepadEnabled(), c.notepad);
    EXPECT_EQ(map->IsGPSAllowed(), c.gps);
  }
}

TEST_F(MissionGadgetsTest, AHiddenNotepadIsClosedAndNoMapDisplayIsSkipped) {
  world.CreateMap();
  Ref<Control> notepad = new uitest::PlainControl(CTStatic, 2);
  Map()->SetObjects(nullptr, notepad, nullptr);
  notepad->ShowCtrl(true);
  // The 16 is the length of the text without its terminating zero and has to change along with the
  // text.
  ASSERT_EQ(MissionConfig().ParseText("showNotepad = 0;", 16, "description.ext"), LSOK);
  DisplayMission mission;
  mission.ApplyGadgetSettings();
  EXPECT_FALSE(notepad->IsVisible()) << "the open notepad is closed";
  EXPECT_FALSE(Map()->IsNotepadEnabled());

  world.CloseUserDialogs(0);
  // From here the maker returns an empty reference, so the call below has to cope with a world
  // that gets no map display.
  makesMap = false;
  mission.ApplyGadgetSettings();
  EXPECT_EQ(world.GetMainMapDisplay(), nullptr);
}

// The world double notes the kind of each save, and 2 is the continue save. Leaving ends the
// display with 106.
TEST_F(MissionGadgetsTest, LeavingMakesTheContinueSaveOncePerMissionDisplay) {
  world.CreateMap();
  auto mission = Ref<DisplayMission>(new DisplayMission(false, true));
  mission->LeaveMission();
  EXPECT_EQ(world.savedKinds, std::vector<int>{2});
  EXPECT_EQ(world.GetMainMapDisplay(), nullptr) << "the user dialogs are closed";
  EXPECT_EQ(mission->GetExitCode(), 106);
  mission->Exit(-1);
  mission->LeaveMission();
  EXPECT_EQ(world.savedKinds, std::vector<int>{2}) << "a second leave saves nothing";
  EXPECT_EQ(mission->GetExitCode(), 106);

  // The mark that the save was made belongs to the display object, so a new object starts without
  // it and adds a second entry to the list.
  mission = new DisplayMission(false, true);
  EXPECT_FALSE(mission->IsExitSaveMade());
  mission->LeaveMission();
  EXPECT_EQ(world.savedKinds, (std::vector<int>{2, 2})) << "a new mission display saves again";
}

// Covers two different reasons for having no save. When saving is off, no save is tried and the
// display still ends with 106; when a save is tried and fails, the display stays open at -1.
TEST_F(MissionGadgetsTest, NoSaveWhenSavingIsNotPossibleAndAFailedSaveKeepsTheDisplayOpen) {
  world.EnableSaving(false, false);
  DisplayMission unsaved;
  unsaved.LeaveMission();
  EXPECT_TRUE(world.savedKinds.empty());
  EXPECT_EQ(unsaved.GetExitCode(), 106);

  world.EnableSaving(true, false);
  world.saveSucceeds = false;
  world.CreateMap();
  DisplayMission failing;
  EXPECT_FALSE(failing.MakeExitSave());
  failing.LeaveMission();
  // The list counts tries and not successes: one from MakeExitSave and one from LeaveMission. A
  // failed try does not set the mark, so the second call tries again.
  EXPECT_EQ(world.savedKinds, (std::vector<int>{2, 2}));
  EXPECT_EQ(failing.GetExitCode(), -1);
  EXPECT_NE(world.GetMainMapDisplay(), nullptr) << "the dialogs stay";
  world.saveSucceeds = true;
  failing.LeaveMission();
  EXPECT_EQ(failing.GetExitCode(), 106) << "the player may try again";
}

// ---- the mission end display ----

TEST_F(MissionEndTest, TheQuoteIndexCoversEveryPairAndTheQuoteAndAuthorMatch) {
  // With 43 pairs, 0.5 gives 21.5 and so index 21, and 0.999 gives 42.957 and so 42, the last
  // pair. The three cases cover both ends and the middle.
  struct Case {
    double random;
    int index;
  } cases[] = {{0.0, 0}, {0.5, 21}, {0.999, 42}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.random);
    // Set directly before the display is made, because the constructor's draw has to be the first
    // one taken from this state.
    GRandGen = GeneratorDrawing(c.random);
    End();
    EXPECT_EQ(end->GetQuoteIndex(), c.index);
    // Names count from 1 and indexes from 0, so index 21 belongs to "22", while index 42 is the
    // pair named LAST.
    const std::string n = c.index == 42 ? "LAST" : std::to_string(c.index + 1);
    EXPECT_EQ(Text(*end, 102), "\"Quote " + n + "\"");
    EXPECT_FALSE(Ctrl(*end, 102)->IsEnabled());
    EXPECT_EQ(Text(*end, 103), "Author " + n);
  }
  // This is the largest float below 1. With a single quote the index must still be 0, as 1 would
  // lie past the end.
  EXPECT_EQ(MissionEndQuoteIndex(0.99999994f, 1), 0);
}

// Zero and negative lives show nothing and 1 has a text of its own. 2 and 3 share the "%d lives"
// format, and from 4 on the "Lives: %d" format is used.
TEST_F(MissionEndTest, TheLivesLeftChooseTheirText) {
  struct Case {
    int lives;
    const char *text;
  } cases[] = {{-1, ""}, {0, ""}, {1, "Last life"}, {2, "2 lives"}, {3, "3 lives"}, {4, "Lives: 4"}};
  for (const Case &c : cases) {
    GStats._mission._lives = c.lives;
    End();
    EXPECT_EQ(Text(*end, 101), c.text) << c.lives;
  }
}

// Life states 0, 4 and 5 count as living, and 1, 2 and 3 do not. The player's own unit is in state
// 0 and still does not enable the button, because there would be nobody else to switch to.
TEST_F(MissionEndTest, TeamSwitchNeedsAnotherLivingUnitInSinglePlayer) {
  struct Case {
    const char *what;
    std::vector<int> others; // life states of the other units
    bool playersOwn, switching, network, enabled;
  } cases[] = {
      {"alive", {0}, false, true, false, true},
      {"life state 4", {4}, false, true, false, true},
      {"life state 5", {5}, false, true, false, true},
      {"only the player's own", {}, true, true, false, false},
      {"all others dead", {1, 2, 3}, true, true, false, false},
      {"switching disabled", {0}, false, false, false, false},
      {"a network game", {0}, false, true, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The units are kept in the world and not in the display, so those of the case before would
    // otherwise still count.
    world.SwitchableUnits().Clear();
    if (c.playersOwn) AddSwitchable(0, true);
    for (int state : c.others) AddSwitchable(state);
    world.SetTeamSwitchEnabled(c.switching);
    world.SetMode(c.network ? World::GModeNetware : World::GModeArcade);
    End();
    EXPECT_EQ(Ctrl(*end, 107)->IsEnabled(), c.enabled);
  }
}

// The continue save is kept but does not by itself offer a revert: the button then reads "Restart"
// and ends the display with 106. With an autosave or a user save it opens the revert list and the
// display stays open at -1. A network game keeps no saves at all.
TEST_F(MissionEndTest, TheSavesKeptNameAndDriveTheRevertButton) {
  struct Case {
    const char *what;
    std::vector<int> saves;
    bool network;
    std::vector<int> kept;
    const char *text;
    bool opensRevert;
  } cases[] = {
      {"no saves", {}, false, {}, "Restart", false},
      {"the continue save only", {2}, false, {2}, "Restart", false},
      {"autosave and save", {0, 1}, false, {0, 1}, "Revert", true},
      {"a network game", {0, 1}, true, {}, "Restart", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Save files outlast a case, so the old ones are removed before those of this case are
    // written.
    RemoveSaves();
    WriteSaves(c.saves);
    world.SetMode(c.network ? World::GModeNetware : World::GModeArcade);
    for (bool failDisplay : {false, true}) {
      // The cast gives both branches of the conditional a common type, since pointers to two
      // sibling classes do not convert to each other.
      MissionOverDisplay *display = failDisplay ? static_cast<MissionOverDisplay *>(Fail()) : End();
      EXPECT_EQ(KeptKinds(*display), c.kept) << "requests for the missing files are dropped";
      EXPECT_EQ(Text(*display, 104), c.text);
      for (int idc : {105, 106}) EXPECT_FALSE(Ctrl(*display, idc)->IsVisible()) << idc;
      display->OnButtonClicked(104);
      auto *revert = dynamic_cast<DisplayInterruptRevert *>(display->GetChild());
      EXPECT_EQ(revert != nullptr, c.opensRevert) << failDisplay;
      EXPECT_EQ(display->GetExitCode(), c.opensRevert ? -1 : 106) << failDisplay;
      if (!revert) continue;
      const CListBoxContainer *list = dynamic_cast<CListBoxContainer *>(GetListBoxContainer(revert->GetCtrl(101)));
      ASSERT_NE(list, nullptr);
      EXPECT_EQ(list->GetSize(), 3) << "both saves and the restart row";
    }
  }
}

// Exit code 102 from the list ends the display with 105 and passes on the selected kind, or -1
// when no row is selected. Code 105 ends it with 104 and passes on no kind even though a row is
// selected. Any other code, such as 2, leaves the display open.
TEST_F(MissionEndTest, TheRevertListsAnswerBecomesTheExitCode) {
  WriteSaves({0, 1, 4});
  struct Case {
    const char *what;
    int selectValue; // the row of this value is selected; -2: none
    int exitCode, endsWith, chosen;
  } cases[] = {
      {"a save chosen", 4, 102, 105, 4},
      {"no selection", -2, 102, 105, -1},
      {"the autosave", 0, 105, 104, -1},
      {"another exit code", 4, 2, -1, -1},
  };
  for (const Case &c : cases) {
    for (bool failDisplay : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (failDisplay ? " (fail)" : " (end)"));
      MissionOverDisplay *display = failDisplay ? static_cast<MissionOverDisplay *>(Fail()) : End();
      display->OnButtonClicked(104);
      auto *revert = dynamic_cast<DisplayInterruptRevert *>(display->GetChild());
      ASSERT_NE(revert, nullptr);
      auto *list = dynamic_cast<CListBoxContainer *>(GetListBoxContainer(revert->GetCtrl(101)));
      ASSERT_NE(list, nullptr);
      // The row stays -1 when no row has the value, and SetCurSel then clears the selection. The
      // value -2 in the table relies on this.
      int row = -1;
      for (int i = 0; i < list->GetSize(); ++i)
        if (list->GetValue(i) == c.selectValue) row = i;
      list->SetCurSel(row, false);
      // Calls the handler directly with the list's id and exit code. The list is still the
      // display's child at this moment, so its selection can be read before it is released.
      display->OnChildDestroyed(DisplayInterruptRevert::IDD, c.exitCode);
      EXPECT_EQ(display->GetChild(), nullptr) << "the list is released";
      EXPECT_EQ(display->GetChosenSaveKind(), c.chosen);
      EXPECT_EQ(display->GetExitCode(), c.endsWith);
      EXPECT_EQ(display->GetMsgBox(), nullptr);
    }
  }
}

// Exit code 117 comes from the restart row and leads to a question instead of an end. Button 1
// ends the display with 106, while button 2 takes it back to its open state.
TEST_F(MissionEndTest, TheRestartRowAsksAndOnlyOKRestarts) {
  WriteSaves({0});
  for (bool failDisplay : {false, true}) {
    SCOPED_TRACE(failDisplay);
    MissionOverDisplay *display = failDisplay ? static_cast<MissionOverDisplay *>(Fail()) : End();
    display->OnButtonClicked(104);
    display->OnChildDestroyed(DisplayInterruptRevert::IDD, 117);
    const Box box = BoxOf(*display);
    EXPECT_EQ(box.idd, 234);
    EXPECT_EQ(box.text, "Restart?");
    EXPECT_EQ(box.yes, "Restart mission");
    EXPECT_EQ(box.no, "No");
    const MsgBox *shown = display->GetMsgBox();
    // Each button has exactly one shortcut, so a gamepad key cannot trigger both answers.
    for (int button : {1, 2}) {
      const AutoArray<int32_t> &keys = Ctrl(*shown, button)->GetShortcuts();
      ASSERT_EQ(keys.Size(), 1) << button;
      EXPECT_EQ(keys[0], button == 1 ? MsgBoxButton::PadKeyA : MsgBoxButton::PadKeyB);
    }
    Answer(*display, 2);
    EXPECT_EQ(display->GetExitCode(), -1) << "Cancel leaves the display open";
    // The first answer has already released the list, so it is opened again before the second
    // round.
    display->OnButtonClicked(104);
    display->OnChildDestroyed(DisplayInterruptRevert::IDD, 117);
    Answer(*display, 1);
    EXPECT_EQ(display->GetExitCode(), 106);
  }
}

// Buttons without a special meaning pass their idc on as the exit code. A later press does not
// replace it.
TEST_F(MissionEndTest, OtherButtonsEndTheEndDisplayWithTheirIdc) {
  for (int idc : {107, 1, 2}) {
    End();
    end->OnButtonClicked(idc);
    EXPECT_EQ(end->GetExitCode(), idc);
    end->OnButtonClicked(2);
    EXPECT_EQ(end->GetExitCode(), idc) << "the first exit code holds";
  }
}

// ---- the mission fail display ----

TEST_F(MissionEndTest, FailButtonsSetTheDebriefingStateOnlyWhereTheSessionIsRun) {
  // State 12 is set only for OK and Cancel, and only by the server or an administrator. The
  // display ends with the button's idc in every case, so a plain client can leave without touching
  // the session.
  struct Case {
    const char *what;
    int idc;
    bool server, admin;
    std::vector<int32_t> states;
  } cases[] = {
      {"OK on the server", 1, true, false, {12}},
      {"Cancel for an administrator", 2, false, true, {12}},
      {"OK on a plain client", 1, false, false, {}},
      {"the session ended", 3, true, false, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    network.server = c.server, network.admin = c.admin;
    // The network double collects the states over all cases, so the list is emptied before each
    // press.
    network.statesSet.clear();
    Fail()->OnButtonClicked(c.idc);
    EXPECT_EQ(network.statesSet, c.states);
    EXPECT_EQ(fail->GetExitCode(), c.idc);
  }
}

// Opening works only from 114 and closing only from 103, and letter case in the link does not
// matter. Controls 123 and 124 are never visible together.
TEST_F(MissionEndTest, TheStatisticsLinksSwapTheirPanels) {
  Fail();
  EXPECT_TRUE(fail->HasStatisticsLinks());
  EXPECT_FALSE(Ctrl(*fail, 103)->IsVisible());
  EXPECT_FALSE(Ctrl(*fail, 124)->IsVisible());
  EXPECT_TRUE(Ctrl(*fail, 123)->IsVisible());
  for (int idc : {103, 111, 112, 113, 114, 115}) EXPECT_EQ(fail->GetStatisticsControl(idc), Ctrl(*fail, idc)) << idc;
  EXPECT_EQ(fail->GetStatisticsControl(123), nullptr);
  struct Step {
    int idc;
    const char *link;
    bool shown124, shown123;
  } steps[] = {
      {103, "stat:open", false, true}, {114, "STAT:OPEN", true, false}, {114, "stat:close", true, false},
      {103, "Stat:Close", false, true}, {114, "other", false, true},
  };
  // All steps run on one display, so each starts from what the step before left. The third, a
  // close link sent from 114, would prove nothing if the panel were not already open.
  for (const Step &s : steps) {
    SCOPED_TRACE(std::to_string(s.idc) + " " + s.link);
    fail->OnHTMLLink(s.idc, RString(s.link));
    EXPECT_EQ(Ctrl(*fail, 124)->IsVisible(), s.shown124);
    EXPECT_EQ(Ctrl(*fail, 123)->IsVisible(), s.shown123);
  }
  // The entry is read when a display is made, so a new one is needed to see the change.
  UseGlobal(EndConfig("statisticsLinks = 0; "));
  EXPECT_FALSE(Fail()->HasStatisticsLinks());
}

// ---- the revert list's selection ----

TEST_F(MissionEndTest, TheRevertListAnswersTheSelectedRowsKind) {
  WriteSaves({0, 3});
  DisplayInterruptRevert revert(Requests());
  auto *list = dynamic_cast<CListBoxContainer *>(GetListBoxContainer(revert.GetCtrl(101)));
  ASSERT_NE(list, nullptr);
  for (int row = 0; row < list->GetSize(); ++row) {
    list->SetCurSel(row, false);
    EXPECT_EQ(revert.GetSelectedSave(), list->GetValue(row)) << row;
  }
  list->SetCurSel(-1, false);
  EXPECT_EQ(revert.GetSelectedSave(), -1);
  // Replaces the whole config with one whose revert display has no controls, so the lookup of 101
  // finds no list.
  UseGlobal(std::string(cutscenetest::CutsceneConfig) +
            uitest::SessionDisplayClass("RscDisplayInterruptRevert", 144, ""));
  EXPECT_EQ(DisplayInterruptRevert(Requests()).GetSelectedSave(), -1) << "no list";
}

} // namespace missionendtest
