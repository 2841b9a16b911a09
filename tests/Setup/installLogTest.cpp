// Install logs: entries, folder records and the files the uninstaller reads.
#include <gtest/gtest.h>

#include "Setup/setupObject.hpp"
#include "tests/Setup/setupTestSupport.hpp"
#include "tests/support/debugCapture.hpp"

using namespace Setup;

namespace {

class SetupInstallLog : public setuptest::SetupWorld {
protected:
  void Declare(SetupObject &setup, const std::string &script) {
    setup.payloadPath = dir / "none";
    setup.installFolder = dir / "install";
    setup.ReadSetupDatText(script);
    ASSERT_TRUE(setup.ParseSetupDat());
  }
};

} // namespace

TEST_F(SetupInstallLog, LogFileFormat) {
  SetupObject setup;
  Declare(setup, "L:1\r\nU:D:UnInstall.exe:Plorvex:Plorvex Uninstall\r\nU:x:Extra.exe:Second:Second log\r\n");
  std::filesystem::create_directories(dir / "install");
  setup.AddInstallLogEntry("UnInstall.log", 'F', "/p/a");
  setup.AddInstallLogEntry("UnInstall.log", 'F', "/p/a");
  setup.AddInstallLogEntry("UnInstall.log", 'F', "/P/A");
  setup.AddInstallLogEntry("Nobody.log", 'F', "/p/b");
  setup.WriteInstallLog();
  const std::string folder = dir / "install" + "\\";
  EXPECT_EQ(testsupport::TempDir::Read(dir / "install/UnInstall.log"),
            "Plorvex\r\nF:/p/a\r\nF:/P/A\r\nF:" + folder + "UnInstall.log\r\nF:" + folder + "Extra.log\r\n");
  // The second log was declared while the first was on the stack: both list
  // it, while it lists only itself.
  EXPECT_EQ(testsupport::TempDir::Read(dir / "install/Extra.log"), "Second\r\nF:" + folder + "Extra.log\r\n");
}

TEST_F(SetupInstallLog, FolderPathRecordsOnlyTheLevelsThisRunCreatedParentsFirst) {
  SetupObject setup;
  Declare(setup, "L:1\r\nU:x:UnInstall.exe:K:D\r\nU:x:Second.exe:K2:D\r\n");
  // The test's folder and everything above it existed before: none of it
  // is logged, while every level below is, in each log that needs it.
  std::string target = dir / "install/new/deeper/file.txt";
  ASSERT_TRUE(setup.CreateFolderPath("UnInstall.log", target, true));
  ASSERT_TRUE(setup.CreateFolderPath("Second.log", target, true));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "install/new/deeper"));
  const std::vector<std::string> expected = {"D:" + (dir / "install"), "D:" + (dir / "install/new"),
                                             "D:" + (dir / "install/new/deeper")};
  EXPECT_EQ(setup.logs[0]->entries, expected);
  EXPECT_EQ(setup.logs[1]->entries, expected);

  // A reinstall finds the folders in place: it logs none of them itself,
  // and the log it writes keeps the earlier install's folder lines.
  setup.WriteInstallLog();
  SetupObject again;
  Declare(again, "L:1\r\nU:x:UnInstall.exe:K:D\r\n");
  ASSERT_TRUE(again.CreateFolderPath("UnInstall.log", target, true));
  EXPECT_TRUE(again.logs[0]->entries.empty());
  again.WriteInstallLog();
  const std::string written = testsupport::TempDir::Read(dir / "install/UnInstall.log");
  for (const std::string &line : expected) EXPECT_NE(written.find(line + "\r\n"), std::string::npos) << written;
}

TEST_F(SetupInstallLog, LogThatCannotBeCreatedIsReportedAndTheRunGoesOn) {
  SetupObject setup;
  Declare(setup, "L:1\r\nU:x:A.exe:K:D\r\nU:N\r\nU:x:B.exe:K2:D\r\n");
  std::filesystem::create_directories(dir / "install/A.log"); // a folder in the way
  testsupport::DebugCapture capture;
  setup.WriteInstallLog();
  EXPECT_TRUE(capture.Has("cannot write the install log")) << capture.Text();
  EXPECT_EQ(testsupport::TempDir::Read(dir / "install/B.log").substr(0, 4), "K2\r\n");
}
