#include "Es/Platform/errors.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/folderListings.hpp"
#include "Es/Platform/paths.hpp"
#include "Es/Platform/process.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/tempDir.hpp"

namespace fs = std::filesystem;
using namespace Platform;

namespace {

// A folder whose time lies well in the past, so that a kept listing of it is
// trusted until a change is noted.
void Age(const fs::path &folder) {
  fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::hours(1));
}

std::string Resolved(const testsupport::TempDir &dir, const std::string &name) {
  std::string host = ResolvePath(dir.Path().string() + "/" + name);
  return host.substr(dir.Path().string().size() + 1);
}

} // namespace

// Kept listings give the answers of the uncached matching, the first match
// in byte order included, however often a name is asked for.
TEST(KeptFolderListings, AnswerAsTheMatchingWithoutThem) {
  testsupport::TempDir dir;
  for (const char *name : {"x/a.txt", "x/A.TXT", "x/A.txt", "x/Sub Folder/Deep.Bin", "y/only.TXT"}) dir.Write(name, name);
  Age(dir.Path() / "x");
  Age(dir.Path() / "y");
  Age(dir.Path() / "x" / "Sub Folder");
  const std::vector<std::string> names = {"X/a.Txt",          "x/a.txt",     "x/sub folder/deep.bin", "Y/ONLY.txt",
                                          "x/missing.txt",    "z/a.txt",     "x/SUB FOLDER/none/x",   "x/./A.TXT",
                                          "x/../y/only.txt",  "x/A.TXT/sub"};
  std::vector<std::string> plain;
  for (const std::string &name : names) plain.push_back(Resolved(dir, name));
  EXPECT_EQ(plain[0], "x/A.TXT");
  EXPECT_EQ(plain[2], "x/Sub Folder/Deep.Bin");
  KeptFolderListings kept;
  for (int round = 0; round < 2; ++round)
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(Resolved(dir, names[i]), plain[i]) << names[i] << round;
  FileInfo info;
  EXPECT_FALSE(GetFileInfo(dir.Path().string() + "/x/Missing.txt", info));
  EXPECT_EQ(GetLastError(), ErrorFileNotFound);
  EXPECT_FALSE(GetFileInfo(dir.Path().string() + "/z/a.txt", info));
  EXPECT_EQ(GetLastError(), ErrorPathNotFound);
  EXPECT_EQ(OpenRead(dir.Path().string() + "/Y/missing"), InvalidFile);
  EXPECT_EQ(GetLastError(), ErrorFileNotFound);
  ASSERT_TRUE(GetFileInfo(dir.Path().string() + "/y/ONLY.TXT", info));
  EXPECT_EQ(info.size, 10u);
}

// What the program changes itself is found at once by another case, and
// what it removes is gone, though the folder's listing was kept before.
TEST(KeptFolderListings, FollowTheProgramsOwnChanges) {
  testsupport::TempDir dir;
  dir.Write("out/old.txt", "old");
  Age(dir.Path() / "out");
  const std::string out = dir.Path().string() + "/OUT/";
  KeptFolderListings kept;
  struct Case {
    const char *what;
    std::function<bool()> change;
    const char *asked;
    bool before, after;
  } cases[] = {
      {"a file written", [&] { return WriteFileAtomic(out + "New.Txt", "n", 1); }, "new.txt", false, true},
      {"a file opened for writing",
       [&] {
         FileHandle f = OpenWrite(out + "Opened.Bin");
         return f != InvalidFile && CloseFile(f);
       },
       "OPENED.bin", false, true},
      {"a folder made", [&] { return CreateFolder(out + "Made"); }, "made", false, true},
      {"folders made", [&] { return CreateFolders(out + "Made/Deeper/Still"); }, "MADE/deeper/still", false, true},
      {"a file copied", [&] { return CopyFile(out + "old.txt", out + "Copy.Txt", true); }, "copy.txt", false, true},
      {"a file renamed", [&] { return RenameFile(out + "old.txt", out + "Renamed.Txt"); }, "RENAMED.TXT", false, true},
      {"the renamed file's old name", [] { return true; }, "OLD.txt", false, false},
      {"a file removed", [&] { return DeleteFile(out + "copy.txt"); }, "Copy.txt", true, false},
      {"a folder removed", [&] { return DeleteFolder(out + "made/deeper/still"); }, "made/deeper/STILL", true, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(PathExists(out + c.asked), c.before) << c.what; // asked (and its folder kept) before
    ASSERT_TRUE(c.change()) << c.what;
    EXPECT_EQ(PathExists(out + c.asked), c.after) << c.what;
  }
}

// A program run may change any folder: what it made is found afterwards.
TEST(KeptFolderListings, FollowWhatAProgramRunMade) {
  testsupport::TempDir dir;
  fs::create_directories(dir.Path() / "made");
  Age(dir.Path() / "made");
  KeptFolderListings kept;
  const std::string name = dir.Path().string() + "/made/by program.txt";
  EXPECT_FALSE(PathExists(dir.Path().string() + "/MADE/BY PROGRAM.TXT"));
  Process process;
  ASSERT_TRUE(SpawnProcess("/bin/sh", {"-c", "echo x > \"$0\"", name}, process, ""));
  uint32_t code = 1;
  ASSERT_EQ(WaitProcess(process, WaitInfinite, code), WaitResult::Exited);
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(PathExists(dir.Path().string() + "/MADE/BY PROGRAM.TXT"));
}

// Names relative to the working folder follow it when it changes.
TEST(KeptFolderListings, FollowTheWorkingFolder) {
  testsupport::TempDir dir;
  dir.Write("one/Name.txt", "one");
  dir.Write("two/other.txt", "two");
  Age(dir.Path() / "one");
  Age(dir.Path() / "two");
  const std::string previous = CurrentFolder();
  KeptFolderListings kept;
  ASSERT_TRUE(SetCurrentFolder(dir.Path().string() + "/one"));
  EXPECT_EQ(ResolvePath("NAME.TXT"), "Name.txt");
  EXPECT_TRUE(FileExists("name.txt"));
  ASSERT_TRUE(SetCurrentFolder(dir.Path().string() + "/two"));
  EXPECT_FALSE(FileExists("name.txt"));
  EXPECT_TRUE(FileExists("OTHER.txt"));
  ASSERT_TRUE(SetCurrentFolder(previous));
}

// A folder changed outside the program is read again at the next noted change
// when its time tells it changed; the last keeper drops every listing.
TEST(KeptFolderListings, AreCheckedAgainstTheDiskAfterAChange) {
  testsupport::TempDir dir;
  dir.Write("f/a.txt", "a");
  Age(dir.Path() / "f");
  const std::string f = dir.Path().string() + "/F/";
  {
    KeptFolderListings kept;
    EXPECT_FALSE(PathExists(f + "B.TXT"));
    dir.Write("f/b.txt", "b"); // not through the layer
    NoteFileChange();
    EXPECT_TRUE(PathExists(f + "B.TXT"));
    fs::remove(dir.Path() / "f" / "b.txt");
  }
  dir.Write("f/c.txt", "c");
  EXPECT_TRUE(PathExists(f + "C.TXT")); // nothing kept any more
}

// A folder changed just before its listing was read could change again
// without its time moving on: such a listing is read again at each check,
// while one of a folder whose time lies well before is trusted.
TEST(KeptFolderListings, ReadAFolderChangedJustNowAgainAtEachCheck) {
  testsupport::TempDir dir;
  fs::create_directories(dir.Path() / "recent");
  fs::create_directories(dir.Path() / "old");
  Age(dir.Path() / "old");
  const auto recentTime = fs::last_write_time(dir.Path() / "recent");
  const auto oldTime = fs::last_write_time(dir.Path() / "old");
  const std::string base = dir.Path().string();
  KeptFolderListings kept;
  EXPECT_FALSE(PathExists(base + "/RECENT/A.TXT"));
  EXPECT_FALSE(PathExists(base + "/OLD/A.TXT"));
  // Entries made outside the layer, the folders' times put back as they were.
  dir.Write("recent/a.txt", "a");
  dir.Write("old/a.txt", "a");
  fs::last_write_time(dir.Path() / "recent", recentTime);
  fs::last_write_time(dir.Path() / "old", oldTime);
  NoteFileChange();
  EXPECT_TRUE(PathExists(base + "/RECENT/A.TXT"));
  EXPECT_FALSE(PathExists(base + "/OLD/A.TXT")); // its time tells nothing changed
}

// A listing by names while listings are kept is the listing of the disk:
// the same names, order and kinds (links followed, a dangling one listed as
// what it is), and what the program writes into the folder afterwards.
TEST(KeptFolderListings, GiveListingsByNameAsTheDiskDoes) {
  testsupport::TempDir dir;
  for (const char *name : {"f/b.txt", "f/A.txt", "f/Sub/x.txt", "f/_low.txt"}) dir.Write(name, name);
  fs::create_directory_symlink(dir.Path() / "f" / "Sub", dir.Path() / "f" / "link to sub");
  fs::create_symlink(dir.Path() / "f" / "nothing", dir.Path() / "f" / "dangling");
  Age(dir.Path() / "f");
  const std::string f = dir.Path().string() + "/F";
  auto listed = [&](std::string_view filter) {
    std::vector<FolderEntry> entries;
    EXPECT_TRUE(ListFolderNames(f, filter, entries));
    std::string text;
    for (const FolderEntry &entry : entries) text += entry.name + (entry.isFolder ? "/ " : " ");
    return text;
  };
  const std::string all = listed("*"), texts = listed("*.txt");
  EXPECT_EQ(all, "_low.txt A.txt b.txt dangling link to sub/ Sub/ ");
  KeptFolderListings kept;
  EXPECT_FALSE(PathExists(f + "/missing.txt")); // the folder's listing is kept
  EXPECT_EQ(listed("*"), all);
  EXPECT_EQ(listed("*.txt"), texts);
  ASSERT_TRUE(WriteFileAtomic(f + "/c.txt", "c", 1));
  EXPECT_EQ(listed("*.txt"), "_low.txt A.txt b.txt c.txt ");
  std::vector<FolderEntry> entries;
  EXPECT_FALSE(ListFolderNames(f + "/none", "*", entries));
  EXPECT_EQ(GetLastError(), ErrorPathNotFound);
}
