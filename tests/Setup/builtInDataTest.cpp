// Built-in resources, the installer's temporary folder and bank extraction.
#include <algorithm>

#include <gtest/gtest.h>

#include "Es/Platform/files.hpp"
#include "Setup/builtInData.hpp"
#include "Setup/setupApp.hpp"
#include "tests/Setup/setupTestSupport.hpp"
#include "tests/support/debugCapture.hpp"

using namespace Setup;

namespace {
class SetupBuiltIn : public setuptest::SetupWorld {};
} // namespace

TEST_F(SetupBuiltIn, ResourcesComeFromThePayloadSectionOnly) {
  SetupObject setup;
  setup.payloadPath = WritePayload({{"SETUP.DAT", "L:1"}});
  const std::string *found = LoadBuiltInResource(setup, "setup.dat");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(*found, "L:1");
  EXPECT_EQ(LoadBuiltInResource(setup, "setup.dat"), found); // kept for the process
  EXPECT_EQ(LoadBuiltInResource(setup, "SETUP.CSV"), nullptr);
  setup.payloadPath = dir.Write("plain", "not an image");
  EXPECT_EQ(LoadBuiltInResource(setup, "SETUP.DAT"), nullptr);
  setup.payloadPath = dir.Write("other", setuptest::MakeElf("x", ".other"));
  EXPECT_EQ(LoadBuiltInResource(setup, "SETUP.DAT"), nullptr);
}

TEST_F(SetupBuiltIn, SectionLookupChecksEveryOffset) {
  std::string image = setuptest::MakeElf("resources");
  auto find = [](const std::string &file, uint64_t &offset, uint64_t &size) {
    ByteReader read = [&](uint64_t at, void *data, size_t length) {
      if (at > file.size() || length > file.size() - at) return false;
      std::memcpy(data, file.data() + at, length);
      return true;
    };
    return FindElfSection(read, file.size(), ResourceSectionName, offset, size);
  };
  uint64_t offset = 0, size = 0;
  ASSERT_TRUE(find(image, offset, size));
  EXPECT_EQ(image.substr(offset, size), "resources");
  std::string pastEnd = image;
  uint64_t huge = 1u << 30;
  std::memcpy(&pastEnd[pastEnd.size() - 64 + 0x20], &huge, 8); // the section's size
  EXPECT_FALSE(find(pastEnd, offset, size));
  EXPECT_FALSE(find(image.substr(0, image.size() - 10), offset, size)); // table cut short
  std::string badNames = image;
  uint16_t index = 7;
  std::memcpy(&badNames[0x3E], &index, 2);
  EXPECT_FALSE(find(badNames, offset, size));
}

TEST_F(SetupBuiltIn, TemporaryFolderNameAndExtractionIntoSubFolders) {
  SetupObject setup;
  setup.productName = "Tools: X";
  EXPECT_EQ(GetInstallerTempFolder(setup.productName), dir / "tmp" + "/Tools  X - Installer");
  EXPECT_EQ(GetInstallerTempFolder("..\\..\\up/x"), dir / "tmp" + "/.. .. up x - Installer");
  setup.payloadPath = WritePayload(
      {{"SETUP_3RD_PARTY_AND_DATA", setuptest::MakeBank({{"top.txt", "t"}, {"data\\deep\\pic.bmp", "p"}})}});
  ASSERT_TRUE(setup.LoadDataBank());
  EXPECT_EQ(testsupport::TempDir::Read(dir / "tmp/Tools  X - Installer/top.txt"), "t");
  EXPECT_EQ(testsupport::TempDir::Read(dir / "tmp/Tools  X - Installer/data/deep/pic.bmp"), "p");
  auto perms = std::filesystem::status(dir / "tmp/Tools  X - Installer").permissions();
  EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);
}

TEST_F(SetupBuiltIn, HostileEntryNamesAreSkipped) {
  SetupObject setup;
  setup.productName = "P";
  setup.payloadPath = WritePayload({{"SETUP_3RD_PARTY_AND_DATA",
                                     setuptest::MakeBank({{"..\\x", "1"},
                                                          {"/abs", "2"},
                                                          {"C:x", "3"},
                                                          {"a\\\\b", "4"},
                                                          {"sub\\..\\..\\y", "5"},
                                                          {"good", "6"}})}});
  testsupport::DebugCapture capture;
  ASSERT_TRUE(setup.LoadDataBank());
  EXPECT_TRUE(capture.Has("leaves its folder")) << capture.Text();
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(dir.Path()))
    if (entry.is_regular_file()) names.push_back(std::filesystem::relative(entry.path(), dir.Path()).string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"payload", "tmp/P - Installer/good"}));
  EXPECT_TRUE(std::filesystem::exists(dir / "tmp/P - Installer/good"));
  EXPECT_FALSE(std::filesystem::exists(dir / "tmp/x"));
  EXPECT_FALSE(std::filesystem::exists(dir / "tmp/y"));
  EXPECT_FALSE(std::filesystem::exists("/abs"));
}

TEST_F(SetupBuiltIn, PlantedLinkAtTheTemporaryFolderIsRefused) {
  std::filesystem::create_directories(dir / "elsewhere");
  std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "tmp/P - Installer");
  SetupObject setup;
  setup.productName = "P";
  setup.payloadPath = WritePayload({{"SETUP_3RD_PARTY_AND_DATA", setuptest::MakeBank({{"f", "1"}})}});
  EXPECT_FALSE(setup.LoadDataBank());
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere/f"));
  // The parse that asked for the data bank fails.
  setup.ReadSetupDatText("L:1\r\nA:P");
  EXPECT_FALSE(setup.ParseSetupDat());
}

TEST_F(SetupBuiltIn, StartUpStepResultCodes) {
  SetupApp noScript;
  noScript.setup.payloadPath = WritePayload({});
  noScript.setup.SetSourceFolder(dir / "work");
  EXPECT_FALSE(noScript.Initialize());
  EXPECT_EQ(noScript.setup.result, ResultInternalError);
  ASSERT_EQ(ui.boxes.size(), 1u);

  SetupApp badScript;
  badScript.setup.payloadPath = WritePayload({{"SETUP.DAT", "L:abc"}}, "payload2");
  EXPECT_FALSE(badScript.Initialize());
  EXPECT_EQ(badScript.setup.result, ResultError);

  SetupApp good;
  good.setup.payloadPath = WritePayload({{"SETUP.DAT", "L:1\r\nA:P"}}, "payload3");
  EXPECT_TRUE(good.Initialize());
  EXPECT_EQ(good.setup.result, ResultOk);
}

TEST_F(SetupBuiltIn, ReadTextFileOfAnUnreadableFileIsEmpty) {
  EXPECT_EQ(ReadTextFileInto(dir / "missing"), "");
  EXPECT_EQ(ReadTextFileInto(dir.Write("t", std::string("ab\0cd", 5))), "ab");
}
