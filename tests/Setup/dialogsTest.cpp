// The disc search, the insert-disc dialog and the result dialog.
#include <filesystem>

#include <gtest/gtest.h>

#include "Setup/setupDialogs.hpp"
#include "Setup/setupLocalization.hpp"
#include "Setup/setupObject.hpp"
#include "tests/Setup/setupTestSupport.hpp"

using namespace Setup;

namespace {

// Runs the disc search and the dialogs without a real drive or user: the tests call OnInit,
// OnTimer and OnCommand themselves, then read the controls, the result and the setup object. The
// drives are plain folders listed in roots, which the search gets through the drive roots
// provider, so a test changes the drives by editing that list. TearDown puts the former provider
// back before the fixture goes.
class SetupDialogs : public setuptest::SetupWorld {
protected:
  void SetUp() override {
    SetupWorld::SetUp();
    std::filesystem::copy_file(std::string(SETUP_DATA_DIR) + "/setup.csv", dir / "work/setup.csv");
    LoadSetupLocalization(setup);
    dir.Write("driveA/other.txt", "");
    dir.Write("driveB/disc1.id", "");
    dir.Write("driveC/disc1.id", "");
    // Drive A has the wanted label but no disc1.id, drive B the file under another label, and
    // drive C both, with the label in lower case.
    roots = {{dir / "driveA/", "DISC1"}, {dir / "driveB/", "Other"}, {dir / "driveC/", "disc1"}};
    // The function returns roots as it stands at each search, so drives added later are found. It
    // holds a pointer to this fixture and must not outlive it.
    _previous = SetDriveRootsProvider([this] { return roots; });
  }
  void TearDown() override {
    SetDriveRootsProvider(_previous);
    SetupWorld::TearDown();
  }
  SetupObject setup;
  std::vector<DriveRoot> roots;

private:
  DriveRootsProvider _previous;
};

} // namespace

TEST_F(SetupDialogs, FindCdRomChecksLabelAndTestFile) {
  const CdRom disc{"Disc1", "disc1.id", "files\\"};
  std::string root;
  ASSERT_TRUE(FindCdRom(disc, true, root));
  EXPECT_EQ(root, dir / "driveC/");
  // Without the label check the first root that holds the file wins, and B is listed before C.
  ASSERT_TRUE(FindCdRom(disc, false, root));
  EXPECT_EQ(root, dir / "driveB/");
  roots.clear();
  EXPECT_FALSE(FindCdRom(disc, false, root));
}

TEST_F(SetupDialogs, InsertDiscDialogNamesTheLabelAndClosesOnceTheDiscIsThere) {
  const CdRom disc{"Second", "two.id", ""};
  std::string root;
  InsertDiscDialog dialog(setup, disc, root);
  dialog.OnInit();
  EXPECT_EQ(dialog.window.Find(1035)->text, LocalizeSetupText("SETUP_INSERT_CDROM") + " \"Second\".");
  EXPECT_EQ(dialog.TimerPeriodMs(), 2000u);
  dialog.OnTimer();
  EXPECT_FALSE(dialog.Ended());
  dir.Write("driveD/two.id", "");
  roots.push_back({dir / "driveD/", "second"});
  dialog.OnTimer();
  EXPECT_TRUE(dialog.Ended());
  EXPECT_EQ(dialog.Result(), IdOk);
  EXPECT_EQ(root, dir / "driveD/");
}

TEST_F(SetupDialogs, RefusedDiscEndsTheInstallWithTheErrorResult) {
  setup.payloadPath = dir / "none";
  setup.ReadSetupDatText("L:1\r\nA:P\r\nC:Gone:gone.id:files\r\nF:a.txt:a.txt");
  ASSERT_TRUE(setup.ParseSetupDat());
  // Plays a user who refuses the disc: no drive holds gone.id, so the step has to ask.
  ui.onDialog = [](ModalDialog &dialog) {
    dialog.OnInit();
    dialog.OnCommand(IdCancel);
    return dialog.Result();
  };
  EXPECT_EQ(setup.Step(11), 100);
  EXPECT_EQ(setup.result, ResultError);
  EXPECT_EQ(ui.dialogs, std::vector<int>{140});
}

TEST_F(SetupDialogs, ResultDialogBoxesFollowTheLines) {
  setup.resultLines = {"E:+:D:a.exe|First", "O:-:D:b.txt|Second", "E:+:D:nobox.exe"};
  for (int i = 3; i < 10; ++i) setup.resultLines.push_back("O:+:D:f" + std::to_string(i) + "|Line " + std::to_string(i));
  ResultDialog dialog(setup);
  dialog.OnInit();
  // The last two ids are swapped: index 8 maps to 1032 and index 9 to 1031.
  const int ids[10] = {1023, 1024, 1025, 1026, 1027, 1028, 1029, 1030, 1032, 1031};
  for (size_t i = 0; i < 10; ++i) EXPECT_EQ(ResultBoxId(i), ids[i]);
  EXPECT_TRUE(dialog.window.Find(1023)->visible);
  EXPECT_EQ(dialog.window.Find(1023)->text, "First");
  EXPECT_EQ(dialog.window.Find(1023)->checked, 1);
  EXPECT_TRUE(dialog.window.Find(1024)->visible);
  EXPECT_EQ(dialog.window.Find(1024)->checked, 0);
  EXPECT_FALSE(dialog.window.Find(1025)->visible);
  EXPECT_EQ(dialog.window.Find(1031)->text, "Line 9");
  dialog.OnCommand(IdOk);
  EXPECT_EQ(std::vector<int>(setup.resultStates, setup.resultStates + 10),
            (std::vector<int>{1, 0, 0, 1, 1, 1, 1, 1, 1, 1}));
}

TEST_F(SetupDialogs, ResultDialogLayoutAndClosingWithoutOk) {
  setup.resultLines = {"E:+:D:a|A", "E:+:D:b|B", "E:+:D:c|C"};
  ResultDialog three(setup);
  three.OnInit();
  // OK sits 7 pixels below the last box in use, here the third, and the window ends 7 pixels below
  // OK.
  const Control *ok = three.window.Find(IdOk);
  EXPECT_EQ(ok->pixels.top, three.window.Find(1025)->pixels.Bottom() + 7);
  EXPECT_EQ(three.window.pixels.height, ok->pixels.Bottom() + 7);
  EXPECT_LT(three.window.pixels.height, UnitsToPixels({0, 0, 187, 196}).height);
  three.OnCommand(IdCancel);
  // All three lines start ticked, yet closing with Cancel leaves each state 0.
  EXPECT_EQ(std::vector<int>(setup.resultStates, setup.resultStates + 10), std::vector<int>(10, 0));

  setup.resultLines.clear();
  ResultDialog none(setup);
  none.OnInit();
  EXPECT_EQ(none.window.Find(IdOk)->pixels.top, none.window.Find(1033)->pixels.Bottom() + 7);
  EXPECT_EQ(none.window.Find(1033)->text, "Setup is complete.");
}

TEST_F(SetupDialogs, ResultLineLayout) {
  const ResultLine line = ParseResultLine("W:+:S:tool.exe -x|Run the tool");
  EXPECT_EQ(line.kind, 'W');
  EXPECT_TRUE(line.ticked);
  EXPECT_EQ(line.base, 'S');
  EXPECT_EQ(line.command, "tool.exe -x");
  EXPECT_TRUE(line.hasBox);
  EXPECT_EQ(line.caption, "Run the tool");
  EXPECT_FALSE(ParseResultLine("E:+:A:createdesktop").hasBox);
  EXPECT_FALSE(ParseResultLine("E:+").hasBox);
}
