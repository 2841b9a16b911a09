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

TEST_F(SetupInstallLog, FolderPathRecordsEveryLevelParentsFirst) {
  SetupObject setup;
  Declare(setup, "L:1\r\nU:x:UnInstall.exe:K:D\r\n");
  std::string target = dir / "install/new/deeper/file.txt";
  ASSERT_TRUE(setup.CreateFolderPath("UnInstall.log", target, true));
  EXPECT_TRUE(std::filesystem::is_directory(dir / "install/new/deeper"));
  std::vector<std::string> expected;
  std::string path;
  for (const auto &part : std::filesystem::path(dir / "install/new/deeper")) {
    if (part == "/") continue;
    path.push_back('/');
    path += part.string();
    expected.push_back("D:" + path);
  }
  EXPECT_EQ(setup.logs[0]->entries, expected);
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
