// The least in-game interface: teams, selection, event handlers, notices
// and resets.
#include <gtest/gtest.h>

#include "lib/Ui/displayFactory.hpp"
#include "lib/Ui/inGameUI.hpp"
#include "lib/World/glob.hpp"

// Drives a fresh InGameUI in each test through its public calls and reads the outcome back through
// its getters, with no game running. Units are AIBrain objects that the test itself keeps alive
// through Ref, and team 0 means that a unit has no team. Notices are stamped from the shared
// Glob().time, so the test that sets it also puts it back to 0. The last test fills the HUD and
// display call records far beyond their size to check which calls survive.
TEST(InGameUITeams, SetTeamMovesAUnitBetweenTeams) {
  InGameUI ui;
  Ref<AIBrain> unit = new AIBrain, other = new AIBrain;
  EXPECT_EQ(ui.GetTeam(unit), 0);
  ui.SetTeam(unit, 2);
  EXPECT_EQ(ui.GetTeam(unit), 2);
  ui.SetTeam(unit, 4);
  EXPECT_EQ(ui.GetTeam(unit), 4);
  ui.SetTeam(other, 1);
  // Team 0 takes this unit out of its team and must leave the other one where it is.
  ui.SetTeam(unit, 0);
  EXPECT_EQ(ui.GetTeam(unit), 0);
  EXPECT_EQ(ui.GetTeam(other), 1);
  // 5 is past the last team, 4. The unit ends with no team instead of keeping its former team 1.
  ui.SetTeam(other, 5);
  EXPECT_EQ(ui.GetTeam(other), 0);
  EXPECT_EQ(ui.GetTeam(nullptr), 0);
}

TEST(InGameUISelection, GoneAndOwnUnitsAreDropped) {
  InGameUI ui;
  Ref<AIBrain> player = new AIBrain, a = new AIBrain, b = new AIBrain, c = new AIBrain;
  ui.SetPlayerUnit(player);
  for (AIBrain *unit : {a.GetRef(), player.GetRef(), b.GetRef(), c.GetRef()}) ui.SelectUnit(unit);
  // Drops the test's reference to a unit that is still selected. The selection must not keep it
  // alive, or it would be listed below.
  b = nullptr;
  AutoArray<AIBrain *> out;
  // A stale entry shows that the output array is emptied before it is filled; otherwise the size
  // would be 3.
  out.Add(nullptr);
  ui.ListSelectedUnits(out);
  // Four were selected; the player's own unit and the released one fall out, which leaves a and c
  // in the order of selection.
  ASSERT_EQ(out.Size(), 2);
  EXPECT_EQ(out[0], a.GetRef());
  EXPECT_EQ(out[1], c.GetRef());
  ui.ClearSelection();
  ui.ListSelectedUnits(out);
  EXPECT_EQ(out.Size(), 0);
}

TEST(InGameUIEvents, HandlersAreSetByNameAndEvaluatedAsConditions) {
  InGameUI ui;
  EXPECT_FALSE(ui.ProcessEventHandler(UIENextAction));
  ui.SetEventHandler("nextaction", "true");
  EXPECT_STREQ(ui.GetEventHandler(UIENextAction).Data(), "true");
  EXPECT_TRUE(ui.ProcessEventHandler(UIENextAction));
  // The handler's text is evaluated, so a handler that is set can still answer false.
  ui.SetEventHandler("ACTION", "1 > 2");
  EXPECT_FALSE(ui.ProcessEventHandler(UIEAction));
  // An unknown event name must not land in some other event's slot. NextAction is left out of the
  // loop because it still holds "true" from above.
  ui.SetEventHandler("other", "true");
  for (int32_t event : {0, 2}) EXPECT_NE(ui.GetEventHandler(event), RString("true")) << event;
  ui.SetEventHandler("NextAction", "");
  EXPECT_FALSE(ui.ProcessEventHandler(UIENextAction));
  EXPECT_FALSE(ui.ProcessEventHandler(7));
}

TEST(InGameUINotices, AreRecordedUntilAReset) {
  InGameUI ui;
  EXPECT_TRUE(ui.showHUD);
  EXPECT_TRUE(ui.showCursors);
  EXPECT_FALSE(ui.CapturesKeys());
  EXPECT_EQ(ui.GetLockedTarget(), nullptr);
  // A time other than 0 tells a stamped notice from one that was not given, which reads 0.
  Glob().time = 1234;
  ui.NoteTargetOrder();
  // With false the order counts as an "other" one: its stamp becomes 1234 while the main order
  // time stays 0.
  ui.NoteOrder(false);
  ui.MarkWaypointsChanged();
  ui.FireTargetChanged();
  ui.ShowHint("hello", true);
  ui.ShowTaskHint("task", PackedColor(0xff00ff00), "icon");
  ui.SetHighCommandMode(true);
  EXPECT_EQ(ui.LastTargetOrderTime(), 1234);
  EXPECT_EQ(ui.LastOtherOrderTime(), 1234);
  EXPECT_EQ(ui.LastMainOrderTime(), 0);
  EXPECT_EQ(ui.WaypointsChangedTime(), 1234);
  EXPECT_EQ(ui.FireTargetChanges(), 1);
  EXPECT_STREQ(ui.GetHint().Data(), "hello");
  ASSERT_EQ(ui.GetTaskHints().Size(), 1);
  EXPECT_EQ(ui.GetTaskHints()[0].color.Value(), 0xff00ff00u);
  EXPECT_TRUE(ui.highCommandMode);
  Glob().time = 0;

  ui.Reset();
  EXPECT_EQ(ui.LastTargetOrderTime(), 0);
  EXPECT_EQ(ui.FireTargetChanges(), 0);
  EXPECT_TRUE(ui.GetHint().IsEmpty());
  EXPECT_EQ(ui.GetTaskHints().Size(), 0);
  // Reset clears the notices but keeps the command mode; ResetAll below clears the mode and turns
  // the HUD back on.
  EXPECT_TRUE(ui.highCommandMode);
  ui.showHUD = false;
  ui.ResetAll();
  EXPECT_TRUE(ui.showHUD);
  EXPECT_FALSE(ui.highCommandMode);
}

// A game of many frames asks the head-up display and the displays once a
// frame: their records keep the latest calls, not every one.
TEST(InGameUIRecords, KeepOnlyTheLatestCallsOfALongGame) {
  InGameUI ui;
  // The number in each entry is frame % 4, which shows the frame it came from: the last is 9999 %
  // 4 = 3, and the oldest of 256 kept is frame 10000 - 256 = 9744, giving 0.
  for (int frame = 0; frame < 10000; ++frame) ui.SimulateHUD(nullptr, frame % 4, 0.05f);
  ASSERT_EQ(ui.HUDCalls().Size(), AbstractUI::KeptHUDCalls);
  EXPECT_STREQ(ui.HUDCalls()[AbstractUI::KeptHUDCalls - 1].Data(), "simulateAI 3 0.05");
  EXPECT_STREQ(ui.HUDCalls()[0].Data(), "simulateAI 0 0.05") << "the oldest kept is frame 9744";

  // A name with no maker yields a RecordingDisplay, which notes the calls made to it.
  Ref<Display> display = MakeDisplay("NoMakerForThisName");
  auto *recorded = dynamic_cast<RecordingDisplay *>(display.GetRef());
  ASSERT_NE(recorded, nullptr);
  for (int frame = 0; frame < 10000; ++frame) recorded->OnSimulate(nullptr);
  // One different call after the flood: had the record stopped taking entries once full, its last
  // one would still be "simulate".
  recorded->Refresh();
  ASSERT_EQ(recorded->Calls().size(), RecordingDisplay::KeptCalls);
  EXPECT_EQ(recorded->Calls().back(), "refresh");
  EXPECT_EQ(recorded->Calls().front(), "simulate");
}
