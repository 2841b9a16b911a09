// The walks of user folders on a temporary tree: matching files found
// without case and the walk stopped, deletions and copies that never follow
// a symbolic link, and a copy into its own source refused.
#include "lib/Ui/folderWalk.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Es/Platform/files.hpp"
#include "tests/support/tempDir.hpp"

namespace folderwalktest {

namespace fs = std::filesystem;

// The temporary folder as the working folder while the test runs.
class FolderWalkTest : public ::testing::Test {
protected:
  // Relative names such as "root" in the tests resolve against the working folder. The old folder
  // is read before the switch, so TearDown has a name to go back to even when the assertion ends
  // SetUp early.
  void SetUp() override {
    _previous = Platform::CurrentFolder();
    ASSERT_TRUE(Platform::SetCurrentFolder(dir.Path().string()));
  }
  // The working folder belongs to the whole process. It is put back here, while dir still exists,
  // because the fixture's members are destroyed only after TearDown.
  void TearDown() override { (void)Platform::SetCurrentFolder(_previous); }

  testsupport::TempDir dir;

private:
  std::string _previous;
};

// Joins the two parts without a separator, so the folder must already end in a backslash:
// "root\a\" and "mission.zxm" give "root\a\mission.zxm". A null Data() becomes "", as a
// std::string cannot be built from a null pointer.
std::string FolderWalkName(const FolderItem &item) {
  return std::string(item.folder.Data() ? item.folder.Data() : "") + (item.name.Data() ? item.name.Data() : "");
}

TEST_F(FolderWalkTest, TheRecursiveWalkFindsMatchingFilesWithoutCaseAndStopsAtTheFirstTrue) {
  dir.Write("root/a/mission.zxm", "1");
  dir.Write("root/b/c/Mission.zxm", "2");
  dir.Write("root/b/other.txt", "3");
  std::vector<std::string> found;
  // Returning false asks the walk to go on, and the walk itself returns false when no callback
  // answered true.
  EXPECT_FALSE(ForEachFileRecursive("root", "*.ZXM", [&](const FolderItem &item) {
    found.push_back(FolderWalkName(item));
    return false;
  }));
  EXPECT_EQ(found, (std::vector<std::string>{"root\\a\\mission.zxm", "root\\b\\c\\Mission.zxm"}));
  int calls = 0;
  // The root may also end in a backslash. The callback is true on its first call only, so a walk
  // that went on would leave calls at 2.
  EXPECT_TRUE(ForEachFileRecursive("root\\", "*.zxm", [&](const FolderItem &) { return ++calls == 1; }));
  EXPECT_EQ(calls, 1);
}

TEST_F(FolderWalkTest, TheWalkNeitherEntersALinkedFolderNorLoopsThroughIt) {
  dir.Write("root/a/mission.zxm", "1");
  dir.Write("outside/mission.zxm", "2");
  fs::create_directory_symlink(dir.Path() / "outside", dir.Path() / "root/link");
  // This link names its own ancestor: a walk that entered it would meet root/a/loop again under
  // every level.
  fs::create_directory_symlink(dir.Path() / "root", dir.Path() / "root/a/loop");
  int found = 0;
  // The comma expression counts the file and then yields false, so the walk is never cut short.
  EXPECT_FALSE(ForEachFileRecursive("root", "*", [&](const FolderItem &) { return ++found, false; }));
  // Only root/a/mission.zxm counts. Entering root/link would add the file in outside and make it
  // 2.
  EXPECT_EQ(found, 1);
}

TEST_F(FolderWalkTest, DeletingATreeRemovesReadOnlyFilesAndLinksButNoLinkTarget) {
  const std::string readOnly = dir.Write("root/a/locked.txt", "x");
  dir.Write("root/b/c/file.txt", "y");
  const std::string target = dir.Write("outside/keep.txt", "z");
  // With no write permission left, the file stands for those that some platforms refuse to delete
  // until the attribute is cleared.
  fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_directory_symlink(dir.Path() / "outside", dir.Path() / "root/b/link");
  fs::create_symlink(target, dir.Path() / "root/fileLink");
  EXPECT_TRUE(DeleteDirectory("root", true));
  EXPECT_FALSE(fs::exists(dir.Path() / "root"));
  EXPECT_TRUE(fs::exists(target)) << "the link went, not what it named";
  EXPECT_FALSE(DeleteDirectory("", true));
}

TEST_F(FolderWalkTest, ACopyReproducesTheTreeAndACopyIntoItsOwnSourceCopiesNothing) {
  // The explicit length of 3 keeps the zero byte in the string. A copy that treated the content as
  // text would end after "a".
  dir.Write("src/top.bin", std::string("a\0b", 3));
  dir.Write("src/sub/inner.txt", "inner");
  dir.Write("outside/secret.txt", "s");
  fs::create_directory_symlink(dir.Path() / "outside", dir.Path() / "src/link");
  // The destination comes first and the source second.
  EXPECT_TRUE(CopyDirectory("dst", "src"));
  EXPECT_EQ(testsupport::TempDir::Read(dir / "dst/top.bin"), std::string("a\0b", 3));
  EXPECT_EQ(testsupport::TempDir::Read(dir / "dst/sub/inner.txt"), "inner");
  EXPECT_FALSE(fs::exists(dir.Path() / "dst/link")) << "a linked folder is not copied";

  // The target lies two levels inside the source, so a copy would meet its own output while
  // walking. The refusal must come before anything is created, which the next check shows.
  EXPECT_FALSE(CopyDirectory("src\\sub\\copy", "src"));
  EXPECT_FALSE(fs::exists(dir.Path() / "src/sub/copy"));
  EXPECT_FALSE(CopyDirectory("src", "src"));
}

} // namespace folderwalktest
