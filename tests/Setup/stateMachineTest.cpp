// The install state machine: its states, the copy step, the result step with
// its messages, rollback and result lines, and the end of the run.
#include <filesystem>

#include <gtest/gtest.h>

#include "Es/Platform/files.hpp"
#include "Es/Platform/registry.hpp"
#include "Es/Platform/sysSync.hpp"
#include "Setup/builtInData.hpp"
#include "Setup/installSteps.hpp"
#include "Setup/setupDialogs.hpp"
#include "Setup/setupLocalization.hpp"
#include "Setup/setupObject.hpp"
#include "tests/Setup/setupTestSupport.hpp"

using namespace Setup;

namespace {

// Each test drives setup by hand: Step(n) does the work of state n and returns the next state, so
// a test can enter the machine at any point without running the earlier states.
class SetupStates : public setuptest::SetupWorld {
protected:
  void SetUp() override {
    SetupWorld::SetUp();
    std::filesystem::copy_file(std::string(SETUP_DATA_DIR) + "/setup.csv", dir / "work/setup.csv");
    LoadSetupLocalization(setup);
    setup.SetSourceFolder(dir / "src");
    std::filesystem::create_directories(dir / "src");
  }
  // Feeds the script in as text, with payloadPath naming a file that is not created here. The
  // install folder is set after parsing so that the parse cannot replace it. The ASSERT leaves
  // only this helper: after a failed parse the calling test still goes on.
  void Declare(const std::string &script) {
    setup.payloadPath = dir / "none";
    setup.ReadSetupDatText("L:1\r\nU:D:UnInstall.exe:P:P Uninstall\r\nA:P\r\n" + script);
    ASSERT_TRUE(setup.ParseSetupDat());
    setup.installFolder = dir / "inst";
  }
  std::string Text(const char *key) {
    std::string text = LocalizeSetupText(key);
    for (size_t at; (at = text.find("%0")) != std::string::npos;) text.replace(at, 2, setup.productName);
    return text;
  }

  SetupObject setup;
};

} // namespace

TEST_F(SetupStates, UnknownStatesGoToTheResultStep) {
  for (int state : {7, 99, 500, 1000, -3}) EXPECT_EQ(setup.Step(state), 100) << state;
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(setup.result, ResultOk);
}

TEST_F(SetupStates, CopyStepWaitsForTheRunningCopy) {
  dir.Write("src/first.txt", "1");
  dir.Write("src/next.txt", "n");
  Declare("F:first.txt:first.txt\r\nF:next.txt:next.txt");
  EXPECT_EQ(setup.Step(10), 11);
  // A copy thread that never runs keeps the copy running.
  auto previous = SetPostInstallThreadStarter([](MultiThread::ThreadBase &) { return true; });
  // This step takes first.txt off the list and hands its copy to the stub, which reports success
  // without running anything. The real starter goes back right after, so next.txt really would be
  // copied if a later step moved on too early.
  EXPECT_EQ(setup.Step(11), 11);
  SetPostInstallThreadStarter(previous);
  ASSERT_TRUE(setup.IsCopying());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(setup.Step(11), 11);
    EXPECT_EQ(setup.files.size(), 1u);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "inst/next.txt"));
}

TEST_F(SetupStates, CopyStepsRunUntilTheListIsEmpty) {
  dir.Write("src/big.bin", std::string(4u << 20, 'x'));
  dir.Write("src/next.txt", "n");
  Declare("F:big.bin:big.bin\r\nF:next.txt:next.txt");
  int state = setup.Step(10);
  while (state == 11) state = setup.Step(11);
  EXPECT_EQ(state, 12);
  EXPECT_EQ(testsupport::TempDir::Read(dir / "inst/next.txt"), "n");
  // The count runs on across files: 4194304 bytes of big.bin plus 1 byte of next.txt make 4194305.
  EXPECT_EQ(setup.BytesCopied(), int64_t(4u << 20) + 1);
}

TEST_F(SetupStates, LastFolderItemExpandingToNothingEndsTheCopy) {
  Declare("");
  // Built by hand with a source folder that does not exist under src, so expanding it adds no
  // files. The step still removes the item and returns 11; only the following call finds the list
  // empty and returns 12.
  auto item = std::make_unique<SetupFileItem>();
  item->folderItem = 1;
  item->source = "empty";
  item->target = "empty";
  setup.files.push_back(std::move(item));
  EXPECT_EQ(setup.Step(11), 11);
  EXPECT_TRUE(setup.files.empty());
  EXPECT_EQ(setup.Step(11), 12);
}

TEST_F(SetupStates, CopyErrorIsShownAndEndsWithTheErrorResult) {
  Declare("F:missing.txt:missing.txt");
  // A missing plain source is reported at once and stops the install.
  EXPECT_EQ(setup.Step(11), 100);
  EXPECT_EQ(setup.result, ResultError);
  EXPECT_EQ(ui.boxes.back().text, "File not found:\n" + (dir / "src/missing.txt"));
  // A ten-byte gzip header, two bytes of data and no trailer, so unpacking runs out of input. The
  // length 4 is given because the literal holds a zero byte, where a plain C string would end.
  dir.Write("src/cut.gz", std::string("\x1f\x8b\x08\x00", 4) + std::string(6, '\0') + "\x4b\x4c");
  Declare("F:cut.gz:cut.txt");
  // The first half left ResultError in this object. Without the reset the last result check would
  // pass even if the second copy set nothing.
  setup.result = ResultOk;
  int state = 11;
  while (state == 11) state = setup.Step(11);
  EXPECT_EQ(state, 100);
  EXPECT_EQ(setup.result, ResultError);
  EXPECT_EQ(ui.boxes.back().text, "File read error:\n" + (dir / "src/cut.gz"));
}

TEST_F(SetupStates, TargetOutsideTheInstallFolderStopsTheInstall) {
  dir.Write("src/a.txt", "a");
  Declare("F:a.txt:..\\outside.txt");
  EXPECT_EQ(setup.Step(11), 100);
  EXPECT_EQ(setup.result, ResultError);
  EXPECT_FALSE(std::filesystem::exists(dir / "outside.txt"));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_NE(ui.boxes[0].text.find("..\\outside.txt"), std::string::npos) << ui.boxes[0].text;
}

TEST_F(SetupStates, FailedResultRollsBackAndStillCleansUp) {
  // Covers separate ways to be removed: leftover.tmp and scratch are named by script lines,
  // kept-by-nobody.txt only by the log entry added below, and the temporary folder by neither.
  Declare("U:F:leftover.tmp\r\nU:S:scratch");
  dir.Write("inst/kept-by-nobody.txt", "x");
  dir.Write("inst/leftover.tmp", "x");
  std::filesystem::create_directories(dir / "inst/scratch");
  setup.AddInstallLogEntry(setup.logs[0]->name, 'F', dir / "inst/kept-by-nobody.txt");
  const std::string temp = GetInstallerTempFolder(setup.productName);
  dir.Write("tmp/P - Installer/x", "x");
  // Proves that the folder written by hand is the one named for product P. Otherwise the later
  // check that it is gone could pass with nothing deleted.
  ASSERT_TRUE(std::filesystem::exists(temp));
  setup.result = ResultInternalError;
  EXPECT_EQ(setup.Step(100), 999);
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Application cannot be installed."});
  EXPECT_FALSE(std::filesystem::exists(dir / "inst/kept-by-nobody.txt"));
  EXPECT_FALSE(std::filesystem::exists(dir / "inst/leftover.tmp"));
  EXPECT_FALSE(std::filesystem::exists(dir / "inst/scratch"));
  EXPECT_FALSE(std::filesystem::exists(temp));
  EXPECT_TRUE(ui.dialogs.empty());
}

TEST_F(SetupStates, DirectXFailureReportsAndTakesTheSuccessPath) {
  Declare("");
  setup.result = ResultDirectXFailed;
  EXPECT_EQ(setup.Step(100), 999);
  EXPECT_EQ(setup.result, ResultOk);
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"Unable to install DirectX."});
  EXPECT_EQ(ui.dialogs, std::vector<int>{137}); // the result dialog
}

TEST_F(SetupStates, RestartRequestNeverRestarts) {
  Declare("");
  setup.result = ResultRestart;
  EXPECT_EQ(setup.Step(100), 999);
  ASSERT_EQ(ui.notices.size(), 1u);
  EXPECT_NE(ui.notices[0].find("not restarted"), std::string::npos);
}

TEST_F(SetupStates, ResultLinesRunAsTicked) {
  const std::string marker = dir / "inst/marker";
  // The script sleeps 0.2 seconds before it writes the marker, so reading the marker straight
  // after Step works only if the step waited for the program to end.
  dir.Write("inst/waited.sh", "#!/bin/sh\nsleep 0.2\necho waited > \"" + marker + "\"\n");
  std::filesystem::permissions(dir / "inst/waited.sh", std::filesystem::perms::owner_all);
  Declare("Q:showresultok:no\r\nST:Send:tool.exe\r\nE:+:A:createsendto|Send\r\nW:+:D:waited%L.sh|Wait\r\n"
          "O:-:D:readme.txt|Read\r\nO:+:D:nobox.txt");
  setup.showResultOk = 0;
  EXPECT_EQ(setup.Step(100), 999);
  EXPECT_EQ(ui.dialogs, std::vector<int>{137});
  EXPECT_TRUE(std::filesystem::exists(dir / "shell/sendto/Send.desktop"));
  // The log was written again with the link in it.
  const std::string log = testsupport::TempDir::Read(dir / "inst/UnInstall.log");
  EXPECT_NE(log.find("Send.desktop"), std::string::npos) << log;
  // The unsuffixed program ran and was waited for; no success box without
  // the show-result flag; unticked and box-less lines never run.
  EXPECT_EQ(testsupport::TempDir::Read(marker), "waited\n");
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_TRUE(ui.opened.empty());
}

TEST_F(SetupStates, DirectXStepFollowsTheModeAndTheBox) {
  Declare("");
  // Mode 0 obeys the box: off does nothing, on tries the install and fails here. Mode 2 ignores
  // the box, as installDirectX is still 1 in the last call. Each case returns 25, so a DirectX
  // failure does not stop the install at this step.
  setup.directXMode = 0;
  setup.installDirectX = 0;
  EXPECT_EQ(setup.Step(20), 25);
  EXPECT_EQ(setup.result, ResultOk);
  setup.installDirectX = 1;
  EXPECT_EQ(setup.Step(20), 25);
  EXPECT_EQ(setup.result, ResultDirectXFailed); // no set-up library here
  setup.result = ResultOk;
  setup.directXMode = 2;
  EXPECT_EQ(setup.Step(20), 25);
  EXPECT_EQ(setup.result, ResultOk);
}

TEST_F(SetupStates, AlreadyInstalledAnsweredNoCancels) {
  setup.payloadPath = WritePayload({{"SETUP.DAT", "L:1\r\nA:P\r\nR:Software\\Maker\\P"}});
  ASSERT_EQ(Platform::RegistryCreateKey("HKEY_LOCAL_MACHINE\\Software\\Maker\\P"), Platform::RegistryStatus::Ok);
  ui.answers = {AnswerNo};
  EXPECT_EQ(setup.Step(0), 100);
  EXPECT_EQ(setup.result, ResultCancelled);
  EXPECT_EQ(ui.Texts(), std::vector<std::string>{"P already installed. Would you like to reinstall the application?"});

  // A fresh object keeps the cancelled result out of this run, while the registry key is still
  // there. The box count stays at the 1 from the first run, so forceinstall:silent asked nothing.
  SetupObject silent;
  silent.payloadPath = WritePayload({{"SETUP.DAT", "L:1\r\nA:P\r\nR:Software\\Maker\\P\r\nQ:forceinstall:silent"}}, "p2");
  EXPECT_EQ(silent.Step(0), 10);
  EXPECT_EQ(ui.boxes.size(), 1u);
}
