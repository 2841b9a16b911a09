// The pause menus: the mission menu's set-up from the saves and the
// session, its save, abort and revert buttons with their confirmations,
// the revert list's order and exit codes, the pause key and the session
// watch, the children it shares with the main menu, the editor's and the
// cutscene's menus, and the checks whether the mission may be saved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/FileServer/fileServerST.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "Es/Platform/clocks.hpp"
#include "Es/Platform/files.hpp"
#include "lib/Mission/missionTemplate.hpp"
#include "lib/Network/fileTransferMessages.hpp"
#include "lib/Network/networkManager.hpp"
#include "lib/Objects/object.hpp"
#include "lib/Ui/cutsceneDisplays.hpp"
#include "lib/Ui/displayMain.hpp"
#include "lib/Ui/gameConfig.hpp"
#include "lib/Ui/input.hpp"
#include "lib/Ui/listBoxContainer.hpp"
#include "lib/Ui/menuGlobals.hpp"
#include "lib/Ui/missionResources.hpp"
#include "lib/Ui/missionSession.hpp"
#include "lib/Ui/optionsMenus.hpp"
#include "lib/Ui/pauseMenus.hpp"
#include "lib/Ui/displayMPPlayers.hpp"
#include "lib/Ui/uiControls.hpp"
#include "lib/Ui/userActions.hpp"
#include "lib/World/glob.hpp"
#include "tests/lib/Ui/cutsceneFixture.hpp"
#include "lib/Ui/profileEditor.hpp"
#include "tests/lib/Ui/pauseMenusFixture.hpp"
#include "tests/lib/Ui/sessionDisplaysFixture.hpp"
#include "tests/support/tempDir.hpp"

namespace pausemenutest {

using cutscenetest::Str;

// Looks up the list through the container of control 101. The cast gives null when that container
// is not a list box, so a caller that wants a clean failure checks the result before using it.
CListBoxContainer *UserSaveList(const ControlsContainer &display) {
  return dynamic_cast<CListBoxContainer *>(GetListBoxContainer(display.GetCtrl(101)));
}

// Selects the row of the slot in the user-save choice.
void SelectSlot(DisplaySelectUserSave &select, int32_t slot) {
  CListBoxContainer *list = UserSaveList(select);
  ASSERT_NE(list, nullptr);
  // Rows are matched by the slot stored as their value, not by their position, because the list is
  // sorted by time and a slot can stand in any row.
  for (int row = 0; row < list->GetSize(); ++row)
    if (list->GetValue(row) == slot) list->SetCurSel(row, false);
  // If no row holds the slot, the loop changes nothing and this check catches it. A failed ASSERT
  // leaves only this helper, and the calling test goes on.
  ASSERT_EQ(select.GetSelectedSlot(), slot);
}

// Each case builds a fresh menu from its mode, resource configuration and saves, then drops it
// again. The cases show that a multiplayer menu falls back to the single-player resource when its
// own class is missing, while the title still follows the mode.
TEST_F(PauseMenuTest, TheMenuIsBuiltForTheGameModeAndTheSaves) {
  // The numbers in saves are slots. Slot 0 is the autosave, slot 2 the continue save and slot 3 a
  // user save. The continue save alone leaves the button at "Restart", since it does not count as
  // something to revert to.
  struct Case {
    const char *what;
    bool multiplayer, multiplayerResource;
    std::vector<int> saves;
    const char *resource, *title, *revert;
  } cases[] = {
      {"single player", false, true, {}, "RscDisplayInterrupt", "Paused", "Restart"},
      {"multiplayer with its class", true, true, {}, "RscDisplayMPInterrupt", "Game in progress", "Restart"},
      {"multiplayer without it", true, false, {}, "RscDisplayInterrupt", "Game in progress", "Restart"},
      {"a user save", false, true, {3}, "RscDisplayInterrupt", "Paused", "Revert"},
      {"the autosave", false, true, {0}, "RscDisplayInterrupt", "Paused", "Revert"},
      {"the continue save alone", false, true, {2}, "RscDisplayInterrupt", "Paused", "Restart"},
  };
  // The session header is present in the single-player cases too. The empty text expected in
  // control 111 there therefore comes from the mode and not from a missing header.
  network.hasHeader = true;
  network.header.name = LocalizedString(RString("Dawn Raid"), LocalizedString::PlainText);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Saves stay on disk between the cases. Without this, the slot 3 of one case would turn the
    // "Restart" expected by a later one into "Revert".
    RemoveSaves();
    WriteSaves(c.saves);
    UseGlobal(PauseConfig(c.multiplayerResource));
    if (c.multiplayer) Multiplayer(true);
    else world.SetMode(World::GModeArcade);
    // The count is taken before the menu opens, so the test does not depend on how many
    // interactive displays were already open. The menu adds one while it lives and takes it back
    // when it goes.
    const int before = GOpenInteractiveDisplays;
    Menu();
    EXPECT_EQ(GOpenInteractiveDisplays, before + 1);
    EXPECT_EQ(Str(menu->GetResourceName()), c.resource);
    EXPECT_EQ(Text(*menu, 106), c.title);
    EXPECT_EQ(Text(*menu, 111), c.multiplayer ? "Dawn Raid" : "");
    EXPECT_EQ(Text(*menu, 119), c.revert);
    EXPECT_EQ(Text(*menu, 110), "Appear Offline");
    for (int idc : {108, 110}) EXPECT_FALSE(Ctrl(*menu, idc)->IsEnabled()) << idc;
    EXPECT_EQ(Text(*menu, 121), "Veteran");
    EXPECT_FALSE(menu->GetEnableSimulation());
    EXPECT_FALSE(menu->GetEnableDisplay());
    // Letting go of the reference destroys the menu, which must lower the count again before the
    // next case reads its starting value.
    menu = Ref<DisplayInterrupt>();
    EXPECT_EQ(GOpenInteractiveDisplays, before);
  }
}

// The same menu is built with and without a campaign description, and the label of button 104 is
// compared.
TEST_F(PauseMenuTest, SaveAndAbortShowsOnlyWhenTheMissionMayBeSavedOutsideACampaign) {
  Menu();
  EXPECT_EQ(Text(*menu, 104), "Save And Abort");
  // ParseText takes the length of the text without its terminating zero, 18 characters here. The
  // length has to be changed together with the text.
  ASSERT_EQ(CampaignConfig().ParseText("class Campaign {};", 18, "description.ext"), LSOK);
  Menu();
  EXPECT_EQ(Text(*menu, 104), "") << "a campaign's description without a current campaign";
  // The description stays loaded, and only the campaign's name is added. The check passes again,
  // so what blocks it is a campaign description combined with an empty campaign name.
  CurrentCampaignProgress().campaign = RString("C1");
  EXPECT_TRUE(CanSaveGameOutsideCampaign());
}

// The three sources are added from the weakest to the strongest while the weaker ones stay set.
// Each step thus proves that the new source wins: first the file name, then the briefing name,
// then the session's name in multiplayer.
TEST_F(PauseMenuTest, TheMissionNameComesFromTheSessionTheBriefingOrTheFileName) {
  Menu();
  EXPECT_EQ(Text(*menu, 120), "m01");
  GMissionTemplate().intel.briefingName = RString("Night Watch");
  Menu();
  EXPECT_EQ(Text(*menu, 120), "Night Watch");
  network.hasHeader = true;
  network.header.name = LocalizedString(RString("Dawn Raid"), LocalizedString::PlainText);
  Multiplayer(true);
  Menu();
  EXPECT_EQ(Text(*menu, 120), "Dawn Raid");
}

TEST_F(PauseMenuTest, AMissionFileNameOfTheUserFolderIsDecodedAndBadEscapesStayAsTheyAre) {
  SetCampaign(true, RString(), false);
  // "%20" becomes a space and "%%" one percent sign. In the other three the text after the sign is
  // no complete escape: "zz" are no hexadecimal digits, "end%" has nothing after the sign and
  // "half%2" has one digit instead of two.
  struct Case {
    const char *file, *shown;
  } cases[] = {{"My%20Mission", "My Mission"}, {"100%%", "100%"}, {"a%zzb", "a%zzb"}, {"end%", "end%"},
               {"half%2", "half%2"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    Glob().header.mission = RString(c.file);
    Menu();
    EXPECT_EQ(Text(*menu, 120), c.shown);
  }
}

// Saves in the user slots decide what button 103 does: it ends the menu with a free slot, or opens
// the selection when none is free. Whether the button is enabled depends on the unlimited-saves
// option as well.
TEST_F(PauseMenuTest, TheSaveButtonTakesTheFirstFreeUserSlotOrAsksWhichToOverwrite) {
  // With slots 1, 3, 5, 6 and 7 taken the first free user slot is 4, because slot 2 belongs to the
  // continue save and is passed over. With 4 taken as well none is left, and the selection opens.
  // A save in slot 2 alone neither disables the button nor moves the choice away from slot 1.
  struct Case {
    std::vector<int> saves;
    bool unlimited, enabled;
    int slot; // -1: the selection opens
  } cases[] = {
      {{}, false, true, 1},
      {{2}, false, true, 1},
      {{1, 3, 5, 6, 7}, false, false, 4},
      {{1, 3, 5, 6, 7}, true, true, 4},
      {{1, 3, 4, 5, 6, 7}, true, true, -1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    SCOPED_TRACE(i);
    RemoveSaves();
    WriteSaves(c.saves);
    // The option is set before the menu is built, because the button's state is read right after
    // the set-up. The third and fourth cases have the same saves and differ only in this option.
    Glob().config.diffSettings[0].options[DTUnlimitedSaves] = c.unlimited;
    Menu();
    EXPECT_EQ(Ctrl(*menu, 103)->IsEnabled(), c.enabled);
    if (!c.enabled) continue;
    menu->OnButtonClicked(103);
    if (c.slot >= 0) {
      EXPECT_EQ(menu->GetExitCode(), 103);
      EXPECT_EQ(menu->GetSaveSlot(), c.slot);
      continue;
    }
    // An exit code of -1 means that the menu is still open. It has to wait for the selection and
    // then for the answer to the overwrite question.
    EXPECT_EQ(menu->GetExitCode(), -1);
    auto *select = dynamic_cast<DisplaySelectUserSave *>(Child());
    ASSERT_NE(select, nullptr);
    EXPECT_EQ(select->GetIDD(), 154);
    SelectSlot(*select, 5);
    // Closing with 1 acts as OK. The menu takes over slot 5 at this point, before the question is
    // answered, and ends with 103 only after the Yes below.
    CloseChild(1);
    EXPECT_EQ(menu->GetSaveSlot(), 5);
    const Box box = BoxOf(*menu);
    EXPECT_EQ(box.idd, 235);
    EXPECT_EQ(box.text, "Overwrite?");
    EXPECT_EQ(box.yes, "Yes");
    Answer(*menu, 1);
    EXPECT_EQ(menu->GetExitCode(), 103);
  }
  // The difficulty settings are global and outlive the test, so the option is put back.
  Glob().config.diffSettings[0].options[DTUnlimitedSaves] = false;
}

TEST_F(PauseMenuTest, NoSlotChosenInTheSelectionAsksNothing) {
  WriteSaves({1, 3, 4, 5, 6, 7});
  Menu();
  menu->OnButtonClicked(103);
  // The selection opens with its first row chosen, so the row must be cleared on purpose to get an
  // OK without a slot.
  UserSaveList(*Child())->SetCurSel(-1, false);
  CloseChild(1);
  EXPECT_EQ(menu->GetMsgBox(), nullptr);
  EXPECT_EQ(menu->GetSaveSlot(), -1);
  // The same menu is used again, which also shows that the selection can be opened a second time.
  // Now a slot is chosen but the display is closed with 2, and the cancel wins over the choice.
  menu->OnButtonClicked(103);
  SelectSlot(*static_cast<DisplaySelectUserSave *>(Child()), 5);
  CloseChild(2);
  EXPECT_EQ(menu->GetMsgBox(), nullptr) << "a cancelled selection";
}

// Starts from a state in which saving is allowed, breaks one condition per turn and undoes it
// again. Both checks must refuse in each turn.
TEST_F(PauseMenuTest, EachBrokenConditionForbidsSaving) {
  EXPECT_TRUE(CanSaveGame());
  // The position of a text is the case number in the switch below, with the last one handled by
  // default. A new condition needs its entry here, its case there and its undoing after the
  // checks.
  const char *const conditions[] = {"saving not allowed", "a multiplayer client", "a parameter-file mission",
                                    "no mission file name", "no player", "a destroyed player", "the mission ended",
                                    "saving = 0"};
  for (int i = 0; i < int(std::size(conditions)); ++i) {
    SCOPED_TRACE(conditions[i]);
    switch (i) {
    case 0: world.EnableSaving(false, false); break;
    case 1: Multiplayer(false); break;
    case 2: MissionSession().SetMissionParameters(RString("m.par"), RString()); break;
    case 3: Glob().header.mission = RString(); break;
    case 4: world.SetRealPlayer(nullptr); break;
    case 5: player->SetDamageValue(1); break;
    case 6: world._endMission = 1; break;
    default: ASSERT_EQ(MissionConfig().ParseText("saving = 0;", 11, "description.ext"), LSOK); break;
    }
    EXPECT_FALSE(CanSaveGame());
    EXPECT_FALSE(CanSaveGameOutsideCampaign());
    // Everything is restored in every turn, whichever condition was broken, so that no turn
    // profits from an earlier one. The check at the end of the turn proves that the restoring is
    // complete.
    world.EnableSaving(true, false);
    world.SetMode(World::GModeArcade);
    MissionSession().SetMissionParameters(RString(), RString());
    Glob().header.mission = RString("m01");
    world.SetRealPlayer(player);
    player->SetDamageValue(0);
    world._endMission = 0;
    MissionConfig().Clear();
    EXPECT_TRUE(CanSaveGame());
  }
  // The missing player, which forbids saving in case 4 of the loop, does not matter when this
  // machine is the multiplayer server.
  Multiplayer(true);
  world.SetRealPlayer(nullptr);
  EXPECT_TRUE(CanSaveGame()) << "the server saves without a person of its own";
}

// Presses button 104 in four situations. In multiplayer the question comes even though saving is
// enabled; in single player it comes only when the mission cannot be saved.
TEST_F(PauseMenuTest, AbortAsksWhereProgressOrTheSessionWouldBeLost) {
  struct Case {
    const char *what;
    bool multiplayer, server, canSave;
    const char *text; // null: ends at once
    bool markup;
  } cases[] = {
      {"server", true, true, true, "All to lobby?", false},
      {"client", true, false, true, "You to lobby?", false},
      {"single player able to save", false, false, true, nullptr, false},
      {"single player unable to save", false, false, false, "Abort?", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.multiplayer) Multiplayer(c.server);
    else world.SetMode(World::GModeArcade);
    world.EnableSaving(c.canSave, false);
    Menu();
    menu->OnButtonClicked(104);
    if (!c.text) {
      EXPECT_EQ(menu->GetExitCode(), 104);
      continue;
    }
    // The three questions share box 228 and differ in text. Only the single-player one is expected
    // to carry markup.
    const Box box = BoxOf(*menu);
    EXPECT_EQ(box.idd, 228);
    EXPECT_EQ(box.text, c.text);
    EXPECT_EQ(box.markup, c.markup);
    EXPECT_EQ(box.yes, "Yes");
    EXPECT_EQ(box.no, "No");
    Answer(*menu, 2);
    EXPECT_EQ(menu->GetExitCode(), -1) << "Cancel leaves the menu open";
    // A second press must ask again after the Cancel. This would fail if the first box were still
    // attached or the menu had kept a code from it.
    menu->OnButtonClicked(104);
    Answer(*menu, 1);
    EXPECT_EQ(menu->GetExitCode(), 104);
  }
}

// Walks button 119 through its three outcomes: the restart question without saves, the list with a
// save, and nothing for a plain client. The confirmed restart ends with 117 and not with the
// button's own number.
TEST_F(PauseMenuTest, RevertAsksToRestartWithoutSavesAndListsThemOtherwise) {
  Menu();
  menu->OnButtonClicked(119);
  Box box = BoxOf(*menu);
  EXPECT_EQ(box.idd, 234);
  EXPECT_EQ(box.text, "Restart?");
  EXPECT_EQ(box.yes, "Restart mission");
  EXPECT_EQ(box.no, "Cancel");
  Answer(*menu, 1);
  EXPECT_EQ(menu->GetExitCode(), 117);

  WriteSaves({1});
  Menu();
  menu->OnButtonClicked(119);
  EXPECT_NE(dynamic_cast<DisplayInterruptRevert *>(Child()), nullptr);

  Multiplayer(false);
  Menu();
  menu->OnButtonClicked(119);
  EXPECT_EQ(Child(), nullptr) << "a client that is no administrator";
  EXPECT_EQ(menu->GetMsgBox(), nullptr);
  // The right is granted while the menu is already open, and the next press works. The
  // administrator's right is therefore looked up at the press and not stored during the set-up.
  network.admin = true;
  menu->OnButtonClicked(119);
  EXPECT_NE(Child(), nullptr);
}

// Gives each test saves whose order by time differs from their order by slot, so that sorting by
// the wrong key shows.
class RevertListTest : public PauseMenuTest {
protected:
  void SetUp() override {
    PauseMenuTest::SetUp();
    // Each pair is a slot and its seconds after the base time. Slot 1 is newest with 3, then slot
    // 4 with 2, then the autosave with 1.
    WriteTimedSaves({{0, 1}, {1, 3}, {4, 2}});
    // Slot 7: the file server finds a save whose time cannot be read.
    server.unreadable = Str(GetSaveDirectory() + GetSaveFileName(7));
    server.standIn = SavePath(0);
  }
  // Builds a new menu for every call and opens the list through its button. The menu holds the
  // list, so a pointer from an earlier call must not be used after the next one.
  DisplayInterruptRevert *Revert() {
    Menu();
    menu->OnButtonClicked(119);
    return dynamic_cast<DisplayInterruptRevert *>(Child());
  }
  static CListBoxContainer *List(const Display &display) {
    return dynamic_cast<CListBoxContainer *>(GetListBoxContainer(display.GetCtrl(101)));
  }
};

TEST_F(RevertListTest, TheRowsGoFromTheNewestSaveToTheOldestThenRestart) {
  DisplayInterruptRevert *revert = Revert();
  ASSERT_NE(revert, nullptr);
  EXPECT_EQ(revert->GetIDD(), 144);
  const CListBoxContainer *list = List(*revert);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetSize(), 5);
  // The save without a readable time ranks as the newest and comes first. The last row is no save
  // and carries -1, which tells the menu that there is no slot to load.
  const int32_t order[] = {7, 1, 4, 0, -1};
  for (int row = 0; row < 5; ++row) EXPECT_EQ(list->GetValue(row), order[row]) << row;
  EXPECT_EQ(list->GetCurSel(), 0);
  // Searching backwards from position 0 can match only at the very start, so these two checks test
  // the prefix. The autosave's row says "Retry" where the others say "Load".
  EXPECT_EQ(Str(list->GetText(1)).rfind("Load ", 0), 0u) << Str(list->GetText(1));
  EXPECT_EQ(Str(list->GetText(3)).rfind("Retry ", 0), 0u) << Str(list->GetText(3));
  EXPECT_EQ(Str(list->GetText(4)), "Restart at Veteran");
  // The date fields of the autosave's row are those of its local time.
  Platform::CalendarTime local{};
  // The autosave was written one second after the base time. The expected text is worked out from
  // the local calendar because a fixed one would hold in a single time zone only.
  ASSERT_TRUE(Platform::FileTimeToLocalCalendar(BaseTime + Second, local));
  const std::string fields = std::to_string(local.month) + "/" + std::to_string(local.day) + "/" +
                             std::to_string(local.year) + " " + std::to_string(local.hour) + ":" +
                             std::to_string(local.minute);
  EXPECT_EQ(Str(list->GetText(3)), "Retry " + fields);
}

TEST_F(RevertListTest, TheChosenRowGivesItsExitCodeAndADoubleClickActsAsOK) {
  // The rows refer to the order 7, 1, 4, 0, restart. Row 3 is the autosave and gives 105, row 2 is
  // slot 4 and gives 102, and row 4 gives 117.
  struct Case {
    int row;
    int exitCode;
  } cases[] = {{3, 105}, {2, 102}, {4, 117}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.row);
    DisplayInterruptRevert *revert = Revert();
    ASSERT_NE(revert, nullptr);
    List(*revert)->SetCurSel(c.row, false);
    revert->OnButtonClicked(1);
    EXPECT_EQ(revert->GetExitCode(), c.exitCode);
    // The double click gets a new list, since a code already set by the OK button would hide
    // whether the click did anything.
    revert = Revert();
    List(*revert)->SetCurSel(c.row, false);
    revert->OnLBDblClick(101, c.row);
    EXPECT_EQ(revert->GetExitCode(), c.exitCode);
  }
  DisplayInterruptRevert *revert = Revert();
  revert->OnButtonClicked(2);
  EXPECT_EQ(revert->GetExitCode(), 2);
}

TEST_F(RevertListTest, BackInTheMenuALoadIsConfirmedForTheChosenSlot) {
  DisplayInterruptRevert *revert = Revert();
  // Row 2 holds slot 4. The list's exit code says only that a save is to be loaded; the slot comes
  // from the row that is selected when the list closes.
  List(*revert)->SetCurSel(2, false);
  revert->OnButtonClicked(1);
  CloseChild(102);
  const Box box = BoxOf(*menu);
  EXPECT_EQ(box.idd, 237);
  EXPECT_EQ(box.text, "Load?");
  EXPECT_TRUE(box.markup);
  Answer(*menu, 1);
  EXPECT_EQ(menu->GetExitCode(), 102);
  EXPECT_EQ(menu->GetSaveSlot(), 4);
}

TEST_F(RevertListTest, ALoadOfTheRestartRowOrOfNoSelectionAsksNothing) {
  for (int row : {4, -1}) {
    SCOPED_TRACE(row);
    DisplayInterruptRevert *revert = Revert();
    List(*revert)->SetCurSel(row, false);
    // Code 102 is handed over directly, because pressing OK on the restart row would give 117.
    // Both the row's value -1 and a missing selection must end without a question.
    CloseChild(102);
    EXPECT_EQ(menu->GetMsgBox(), nullptr);
    EXPECT_EQ(menu->GetSaveSlot(), -1);
  }
}

TEST_F(RevertListTest, RevertAndRestartAreConfirmedOnlyWhereAllowed) {
  // An autosave changes the text of box 255 from "Restart?" to "Load?" in single player only. The
  // server and the administrator are asked to restart although the autosave exists, and a plain
  // client is asked nothing.
  struct Case {
    const char *what;
    bool multiplayer, server, admin, autosave;
    int exitCode;
    int idd; // -1: nothing asked
    const char *text;
  } cases[] = {
      {"single player with an autosave", false, false, false, true, 105, 255, "Load?"},
      {"single player without one", false, false, false, false, 105, 255, "Restart?"},
      {"server", true, true, false, true, 105, 255, "Restart?"},
      {"administrator", true, false, true, true, 105, 255, "Restart?"},
      {"plain client", true, false, false, true, 105, -1, ""},
      {"restart in single player", false, false, false, true, 117, 234, "Restart?"},
      {"restart as server", true, true, false, true, 117, 234, "Restart?"},
      {"restart as plain client", true, false, false, true, 117, -1, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    if (c.autosave) WriteTimedSaves({{0, 1}});
    else (void)Platform::DeleteFile(SavePath(0));
    if (c.multiplayer) Multiplayer(c.server, c.admin);
    else world.SetMode(World::GModeArcade);
    Menu();
    // The list is attached by hand, since button 119 does not open it for a plain client and that
    // case could not be reached otherwise.
    menu->SetChild(new DisplayInterruptRevert(menu->GetSaves()));
    CloseChild(c.exitCode);
    const Box box = BoxOf(*menu);
    EXPECT_EQ(box.idd, c.idd);
    if (c.idd < 0) continue;
    EXPECT_EQ(box.text, c.text);
    Answer(*menu, 1);
    EXPECT_EQ(menu->GetExitCode(), c.exitCode);
  }
}

TEST_F(PauseMenuTest, ThePauseKeyHeldFromTheOpeningNeitherOperatesNorSimulatesTheMenu) {
  // The key is pressed before the menu is built, as it is when the press itself opened the menu.
  // Otherwise there would be no release to wait for.
  GInput().FeedActionValue(UAIngamePause, 1);
  Menu();
  EXPECT_TRUE(menu->IsWaitingForKeyRelease());
  menu->OnSimulate(nullptr);
  EXPECT_TRUE(menu->IsWaitingForKeyRelease());
  EXPECT_FALSE(menu->OnKeyDown(1));
  EXPECT_FALSE(menu->OnKeyUp(1));
  EXPECT_EQ(menu->GetExitCode(), -1) << "Escape did not reach the menu";
  // The release is noticed in the next OnSimulate, so the menu must be simulated once more before
  // it accepts keys. Escape then ends it with 2, the code of Continue.
  GInput().FeedActionValue(UAIngamePause, 0);
  menu->OnSimulate(nullptr);
  EXPECT_FALSE(menu->IsWaitingForKeyRelease());
  EXPECT_TRUE(menu->OnKeyDown(1));
  EXPECT_EQ(menu->GetExitCode(), 2);
}

TEST_F(PauseMenuTest, AMultiplayerMenuClosesWhenTheMissionStopsRunning) {
  Multiplayer(false);
  Menu();
  // This first step is the control: the menu survives a simulation while the mission runs. The
  // change of state alone then makes the second one close it.
  menu->OnSimulate(nullptr);
  EXPECT_EQ(menu->GetExitCode(), -1);
  network.clientState = 9;
  menu->OnSimulate(nullptr);
  EXPECT_EQ(menu->GetExitCode(), 2);
}

TEST_F(PauseMenuTest, ContinueEndsTheMenuAndTheOnlineButtonsDoNothing) {
  Menu();
  // The click goes straight to the handler although both buttons are disabled, so the handler
  // itself must ignore them.
  menu->OnButtonClicked(108);
  menu->OnButtonClicked(110);
  EXPECT_EQ(menu->GetExitCode(), -1);
  EXPECT_EQ(Child(), nullptr);
  menu->OnButtonClicked(2);
  EXPECT_EQ(menu->GetExitCode(), 2);
  menu->OnButtonClicked(104);
  EXPECT_EQ(menu->GetExitCode(), 2) << "the first exit code stays";
}

TEST_F(PauseMenuTest, TheSharedChildrenOpenAndTheProfileIsAppliedWhenTheEditorCloses) {
  Menu();
  // Button 101 opens the options or the profile editor, depending on the alternate-menus flag,
  // while 107 opens the editor with the flag off as well. The flag changes while the menu is open,
  // so it is read at the press.
  struct Case {
    int idc;
    bool alternate;
    const char *resource;
  } cases[] = {{101, false, "RscDisplayOptions"}, {101, true, "RscDisplayEditProfileInGame"},
               {107, false, "RscDisplayEditProfileInGame"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.idc);
    GMainMenuBuild().useAlternateMenus = c.alternate;
    menu->OnButtonClicked(c.idc);
    ASSERT_NE(Child(), nullptr);
    EXPECT_EQ(Str(Child()->GetResourceName()), c.resource);
    EXPECT_FALSE(Child()->GetEnableSimulation()) << "the hub opened with both flags false, the editor in game";
    // Applying the profile sets the head bob from it (1 without an entry).
    const bool editor = Str(Child()->GetResourceName()) == "RscDisplayEditProfileInGame";
    // The value 0.25 differs from the 1 that applying the profile sets. If it is still there after
    // the options close, the profile was not applied.
    Glob().config.headBob = 0.25f;
    CloseChild(2);
    EXPECT_EQ(Child(), nullptr);
    EXPECT_EQ(Glob().config.headBob, editor ? 1.0f : 0.25f);
  }
  menu->OnButtonClicked(109);
  EXPECT_NE(dynamic_cast<DisplayMPPlayers *>(Child()), nullptr);
  CloseChild(2);
  EXPECT_EQ(menu->GetExitCode(), -1);
}

// Drives both menus through their common base class, so the shared buttons are tested once for
// each. No session or save is needed for them.
TEST_F(PauseMenuTest, TheEditorAndCutsceneMenusShareTheButtonsAndEndWithAnyOther) {
  std::vector<Ref<PauseMenuDisplay>> menus = {new DisplayEditorInterrupt("RscDisplayEditorInterrupt"),
                                              new DisplayCutsceneInterrupt()};
  EXPECT_EQ(Str(menus[0]->GetResourceName()), "RscDisplayEditorInterrupt");
  EXPECT_EQ(Str(menus[1]->GetResourceName()), "RscDisplayMovieInterrupt");
  EXPECT_EQ(menus[1]->GetIDD(), 49);
  for (Ref<PauseMenuDisplay> &pause : menus) {
    SCOPED_TRACE(Str(pause->GetResourceName()));
    EXPECT_FALSE(pause->GetEnableSimulation());
    pause->OnButtonClicked(101);
    auto *options = dynamic_cast<DisplayOptions *>(pause->GetChild());
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(Str(options->GetResourceName()), "RscDisplayOptions");
    // The menu is told by hand that its child has ended, which frees the place for the next child.
    pause->OnChildDestroyed(3, 2);
    pause->OnButtonClicked(107);
    auto *editor = dynamic_cast<DisplayEditProfile *>(pause->GetChild());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetIDD(), 75);
    EXPECT_TRUE(editor->IsInGame());
    Glob().config.headBob = 0.25f;
    // 75 is the editor's own number, as checked above. The code here is OK, while the mission
    // menu's test closes the editor with Cancel; the profile is applied after either.
    pause->OnChildDestroyed(75, 1);
    EXPECT_EQ(Glob().config.headBob, 1.0f) << "the profile is applied again";
    EXPECT_EQ(pause->GetChild(), nullptr);
    EXPECT_EQ(pause->GetExitCode(), -1);
    // A button the menu does not know ends it with the button's number as the exit code. The later
    // press of 1 cannot replace that 4.
    pause->OnButtonClicked(4);
    EXPECT_EQ(pause->GetExitCode(), 4);
    pause->OnButtonClicked(1);
    EXPECT_EQ(pause->GetExitCode(), 4);
  }
}

} // namespace pausemenutest

namespace pausemenutest {

TEST_F(PauseMenuTest, TheUserSaveChoiceListsTheSavesOldestFirst) {
  // Equal times fall back to the slot number: slots 5 and 3 both have second 4, so 3 comes before
  // 5, and slot 1 with second 9 follows. The save with an unknown time again ranks as the newest,
  // which puts it last in this order.
  struct Case {
    const char *what;
    std::vector<std::pair<int, int>> slotsAndSeconds;
    bool unreadableSeven;
    std::vector<int32_t> rows;
  } cases[] = {
      {"written slot 1, slot 3, slot 0", {{1, 1}, {3, 2}, {0, 3}}, false, {1, 3, 0}},
      {"equal times by slot", {{5, 4}, {3, 4}, {1, 9}}, false, {3, 5, 1}},
      {"an unknown time last", {{4, 2}, {1, 3}}, true, {4, 1, 7}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    RemoveSaves();
    WriteTimedSaves(c.slotsAndSeconds);
    server.unreadable = c.unreadableSeven ? Str(GetSaveDirectory() + GetSaveFileName(7)) : "";
    server.standIn = SavePath(c.slotsAndSeconds[0].first);
    Ref<DisplaySelectUserSave> select = new DisplaySelectUserSave(Requests());
    EXPECT_EQ(select->GetIDD(), 154);
    EXPECT_FALSE(select->GetEnableSimulation());
    EXPECT_FALSE(select->GetEnableFlag3());
    const CListBoxContainer *list = UserSaveList(*select);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetSize(), int(c.rows.size()));
    for (int row = 0; row < list->GetSize(); ++row) {
      EXPECT_EQ(list->GetValue(row), c.rows[row]) << row;
      // Unlike the revert list, this one labels the autosave's row "Load" as well.
      EXPECT_EQ(Str(list->GetText(row)).rfind("Load ", 0), 0u) << Str(list->GetText(row));
    }
    EXPECT_EQ(select->GetSelectedSlot(), c.rows[0]);
  }
  // The row's date fields are those of the save's local time.
  Platform::CalendarTime local{};
  ASSERT_TRUE(Platform::FileTimeToLocalCalendar(BaseTime + 2 * Second, local));
  // The last case left slot 7 unreadable. Without clearing it the list would hold a second row
  // besides slot 3.
  server.unreadable = "";
  RemoveSaves();
  WriteTimedSaves({{3, 2}});
  Ref<DisplaySelectUserSave> select = new DisplaySelectUserSave(Requests());
  EXPECT_EQ(Str(UserSaveList(*select)->GetText(0)),
            "Load " + std::to_string(local.month) + "/" + std::to_string(local.day) + "/" +
                std::to_string(local.year) + " " + std::to_string(local.hour) + ":" + std::to_string(local.minute));
}

TEST_F(PauseMenuTest, TheUserSaveChoiceWithoutSavesIsEmptyAndADoubleClickActsAsOK) {
  RemoveSaves();
  Ref<DisplaySelectUserSave> empty = new DisplaySelectUserSave(Requests());
  EXPECT_EQ(UserSaveList(*empty)->GetSize(), 0);
  // The empty list must report -1 and not 0, because 0 is the autosave's slot.
  EXPECT_EQ(empty->GetSelectedSlot(), -1);
  WriteSaves({1, 3});
  Ref<DisplaySelectUserSave> select = new DisplaySelectUserSave(Requests());
  select->OnLBDblClick(101, 1);
  EXPECT_EQ(select->GetExitCode(), 1);
}

} // namespace pausemenutest
