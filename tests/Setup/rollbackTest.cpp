// Rollback from the in-memory install logs and the end-of-run clean-up.
#include <gtest/gtest.h>

#include <fstream>

#include "Es/Platform/registry.hpp"
#include "Setup/builtInData.hpp"
#include "Setup/installSteps.hpp"
#include "Setup/setupObject.hpp"
#include "tests/Setup/setupTestSupport.hpp"

using namespace Setup;
namespace fs = std::filesystem;

namespace {

// Each test puts files, registry keys or log entries in place as an install would, runs the undo
// or clean-up code in this process, and checks both what is gone and what must stay. Foreign
// files, shared keys and link targets stand next to the install's own, since removing too much is
// as wrong as removing too little.
class SetupRollback : public setuptest::SetupWorld {
protected:
  void Declare(SetupObject &setup) {
    // Nothing exists at this path, so the script comes only from the text on the next line. That
    // text must be read before it is parsed.
    setup.payloadPath = dir / "none";
    setup.ReadSetupDatText("L:1\r\nU:D:UnInstall.exe:Plorvex:Plorvex Uninstall\r\nA:Plorvex\r\n");
    ASSERT_TRUE(setup.ParseSetupDat());
  }
  // Reads the calls recorded by the test helper libraries, one per line. A missing file gives an
  // empty list, which is how a case expects no call at all.
  std::vector<std::string> RecordLines() {
    std::vector<std::string> lines;
    std::ifstream in(dir / "record.txt");
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

} // namespace

TEST_F(SetupRollback, FilesGoBeforeTheirFoldersAndFoldersOnlyWhenEmpty) {
  SetupObject setup;
  Declare(setup);
  setup.installFolder = dir / "install/";
  // The copy step's pattern: folders of the path, then the file.
  ASSERT_TRUE(setup.CreateFolderPath("UnInstall.log", dir / "install/sub/a.txt", true));
  dir.Write("install/sub/a.txt", "a");
  setup.AddInstallLogEntry("UnInstall.log", 'F', dir / "install/sub/a.txt");
  // The file b.txt is never written. The folder is the install's own, but the foreign file put
  // into it must keep it alive.
  ASSERT_TRUE(setup.CreateFolderPath("UnInstall.log", dir / "install/kept/b.txt", true));
  dir.Write("install/kept/foreign.txt", "not ours");
  // An empty folder that was there before the install (as Program Files
  // may be) is not the install's to remove.
  fs::create_directories(dir / "install/before");
  // Here the folder already exists, so nothing is made and nothing may be logged. It is empty, so
  // a log entry for it would get it removed.
  ASSERT_TRUE(setup.CreateFolderPath("UnInstall.log", dir / "install/before/c.txt", true));
  setup.RollBack();
  EXPECT_FALSE(fs::exists(dir / "install/sub"));
  EXPECT_TRUE(fs::exists(dir / "install/kept/foreign.txt"));
  EXPECT_TRUE(fs::is_directory(dir / "install/before"));
}

// Files that no log records ("X" lines, post-install programs) and the
// folders the run made for them are the install's own work too.
TEST_F(SetupRollback, UnloggedCopiesAndTheirNewFoldersAreRemoved) {
  SetupObject setup;
  Declare(setup);
  fs::create_directories(dir / "install");
  // An empty log name means that no log receives the new folder, yet rollback must still know the
  // run made it. The install folder was there before and stays.
  ASSERT_TRUE(setup.CreateFolderPath("", dir / "install/tools/run.sh", true));
  setup.unloggedCopies.push_back(dir.Write("install/tools/run.sh", "#!/bin/sh\n"));
  dir.Write("install/kept.txt", "not ours");
  setup.RollBack();
  EXPECT_FALSE(fs::exists(dir / "install/tools"));
  EXPECT_TRUE(fs::exists(dir / "install/kept.txt"));
}

TEST_F(SetupRollback, UndoOfEachLetter) {
  const std::string key = "HKEY_LOCAL_MACHINE\\Software\\Maker\\Product";
  ASSERT_EQ(Platform::RegistryWriteString(key, "v", "x"), Platform::RegistryStatus::Ok);
  ASSERT_EQ(Platform::RegistryWriteString("HKEY_LOCAL_MACHINE\\Software\\Shared\\Child", "v", "x"),
            Platform::RegistryStatus::Ok);
  // Shared gets a value as well as the subkey Child, so the key exists in its own right and the
  // undo has to notice the subkey.
  ASSERT_EQ(Platform::RegistryWriteString("HKEY_LOCAL_MACHINE\\Software\\Shared", "v", "x"),
            Platform::RegistryStatus::Ok);
  // An empty value name stands for the key's default value.
  ASSERT_EQ(Platform::RegistryWriteString("HKEY_CLASSES_ROOT\\.pqx", "", "PqxFile"), Platform::RegistryStatus::Ok);
  ASSERT_EQ(Platform::RegistryWriteString("HKEY_CURRENT_USER\\Software\\User", "u", "x"), Platform::RegistryStatus::Ok);
  const std::string upper = dir.Write("upper.txt", "1"), lower = dir.Write("lower.txt", "1");
  const std::string kept = dir.Write("kept.txt", "1");

  // The letter picks the action, in either case: K removes a key under HKEY_LOCAL_MACHINE, C one
  // under HKEY_CLASSES_ROOT, and F a file. U, W, P and X must leave their key or file alone. The
  // rest are malformed: no path, no colon, a wrong separator, a bare backslash and a very long
  // name. They must do nothing, and kept.txt shows it.
  for (const std::string &entry :
       {std::string("K:Software\\Maker\\Product"), std::string("K:Software\\Shared"), std::string("c:.pqx"),
        "F:" + upper, "f:" + lower, std::string("U:Software\\User:u"), "W:" + kept, "P:" + kept, "X:" + kept,
        std::string("F:"), std::string("F"), "F;" + kept, std::string("K:\\"), "F:" + std::string(1000, 'a')})
    UndoLogEntry(entry);

  EXPECT_FALSE(Platform::RegistryKeyExists(key));
  EXPECT_TRUE(Platform::RegistryKeyExists("HKEY_LOCAL_MACHINE\\Software\\Shared")); // has a subkey
  EXPECT_FALSE(Platform::RegistryKeyExists("HKEY_CLASSES_ROOT\\.pqx"));
  EXPECT_TRUE(Platform::RegistryKeyExists("HKEY_CURRENT_USER\\Software\\User"));
  EXPECT_FALSE(fs::exists(upper));
  EXPECT_FALSE(fs::exists(lower));
  EXPECT_TRUE(fs::exists(kept));
}

TEST_F(SetupRollback, GameExplorerEntryRoundTripsThroughTheLogText) {
  SetupObject setup;
  Declare(setup);
  dir.Write("install/game.bin", "");
  // The library is a plain text file here: one line names the functions it offers, the other the
  // GUID it hands out.
  dir.Write("install/GameuxInstallHelper.dll", "exports=AddToGameExplorerA,CreateTaskA,RemoveFromGameExplorer,RemoveTasks\n"
                                               "guid={00000F1A-000A-000B-0A0B-0C0D0E0F1011}\n");
  setup.installFolder = dir / "install/";
  setup.gameExplorer = "game.bin";
  setup.RegisterGameExplorer();
  ASSERT_EQ(setup.result, 0);
  // Registration has recorded its own calls; deleting them leaves only those made by the rollback.
  fs::remove(dir / "record.txt");
  setup.RollBack();
  // Rollback has just the log entry to go by, so the GUID must survive being written as text and
  // read back, leading zeros included.
  EXPECT_EQ(RecordLines(), (std::vector<std::string>{"RemoveFromGameExplorer\t{00000F1A-000A-000B-0A0B-0C0D0E0F1011}",
                                                     "RemoveTasks\t{00000F1A-000A-000B-0A0B-0C0D0E0F1011}"}));
}

TEST_F(SetupRollback, GameExplorerRemovalCases) {
  // Only functions that the library really exports may be called, so this one gets a single call
  // and the next gets both.
  const std::string onlyTasks = dir.Write("only.dll", "exports=RemoveTasks\n");
  const std::string both = dir.Write("both.dll", "exports=RemoveFromGameExplorer,RemoveTasks\n");
  // An entry is the letter, a GUID in braces and the library path, parted by colons. Lower-case
  // GUID digits come back in upper case. A GUID that cannot be read, a missing path or a missing
  // library leads to no call.
  struct Case {
    std::string entry;
    std::vector<std::string> calls;
  } cases[] = {
      {"G:{01234567-89AB-CDEF-0123-456789ABCDEF}:" + onlyTasks, {"RemoveTasks\t{01234567-89AB-CDEF-0123-456789ABCDEF}"}},
      {"g:{01234567-89ab-cdef-0123-456789abcdef}:" + both,
       {"RemoveFromGameExplorer\t{01234567-89AB-CDEF-0123-456789ABCDEF}",
        "RemoveTasks\t{01234567-89AB-CDEF-0123-456789ABCDEF}"}},
      // The space-padded form reads no GUID: nothing is called.
      {"G:{     F1A-   A-   B- A B- C D E F1011}:" + both, {}},
      {"G:{not a guid}:" + both, {}},
      {"G:no colon", {}},
      {"G:{01234567-89AB-CDEF-0123-456789ABCDEF}:" + dir / "missing.dll", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.entry);
    // Without this, a case that expects no calls would read the lines of the case before it.
    fs::remove(dir / "record.txt");
    UndoLogEntry(c.entry);
    EXPECT_EQ(RecordLines(), c.calls);
  }
}

TEST_F(SetupRollback, GuidTextIsZeroPaddedAndReadsBack) {
  InstanceGuid guid;
  guid.data1 = 0xF1A;
  guid.data2 = 0xA;
  guid.data4[0] = 0x1;
  guid.data4[7] = 0xF0;
  const std::string text = FormatGuidText(guid);
  // Each field is padded to full width, so 0xF1A becomes 00000F1A. The first two bytes of data4
  // form the fourth group, 01 and 00 giving 0100, and the other six form the last. Fields not set
  // above are zero.
  EXPECT_EQ(text, "{00000F1A-000A-0000-0100-0000000000F0}");
  InstanceGuid back;
  ASSERT_TRUE(ParseGuidText(text, back));
  EXPECT_TRUE(back == guid);
  // In order: a last group one digit short, no braces, a letter that is not hexadecimal, and a
  // plus where a hyphen belongs.
  for (const char *bad : {"{00000F1A-000A-0000-0100-0000000000F}", "00000F1A-000A-0000-0100-0000000000F0",
                          "{00000F1A-000A-0000-0100-0000000000FG}", "{00000F1A+000A-0000-0100-0000000000F0}"})
    EXPECT_FALSE(ParseGuidText(bad, back)) << bad;
}

TEST_F(SetupRollback, DeleteFolderTreeRemovesReadOnlyFilesAndNeverFollowsLinks) {
  dir.Write("tree/a/b/deep.txt", "x");
  dir.Write("tree/top.txt", "x");
  fs::permissions(dir / "tree/a/b/deep.txt", fs::perms::owner_read);
  fs::permissions(dir / "tree/top.txt", fs::perms::owner_read);
  const std::string outsideFile = dir.Write("outside/keep.txt", "keep");
  // Changing permissions through a link acts on its target. With this file read-only, the test
  // notices if the deletion makes a linked file writable before removing the link.
  fs::permissions(outsideFile, fs::perms::owner_read);
  fs::create_directory_symlink(dir / "outside", dir / "tree/a/link");
  fs::create_symlink(outsideFile, dir / "tree/filelink");

  // With false the folder is emptied but itself kept; with true, further down, it goes as well.
  DeleteFolderTree(dir / "tree", false);
  EXPECT_TRUE(fs::exists(dir / "tree"));
  EXPECT_TRUE(fs::is_empty(dir / "tree"));
  EXPECT_EQ(testsupport::TempDir::Read(outsideFile), "keep");
  EXPECT_EQ(fs::status(outsideFile).permissions() & fs::perms::owner_write, fs::perms::none);
  DeleteFolderTree(dir / "tree", true);
  EXPECT_FALSE(fs::exists(dir / "tree"));

  // A link given as the tree itself is removed, its target left alone.
  fs::create_directory_symlink(dir / "outside", dir / "linked");
  DeleteFolderTree(dir / "linked", true);
  // Asks about the link itself; a plain exists would follow it and answer for the target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "linked")));
  EXPECT_TRUE(fs::exists(outsideFile));
  // No check follows: an empty path only has to return without an error.
  DeleteFolderTree("", true);
}

TEST_F(SetupRollback, EndOfRunListsAreRelativeToTheInstallFolder) {
  SetupObject setup;
  Declare(setup);
  setup.installFolder = dir / "install/";
  dir.Write("install/helper.bat", "x");
  // Writing a file and removing it again leaves the folder behind, empty.
  dir.Write("install/emptied/.keep", "");
  fs::remove(dir / "install/emptied/.keep");
  dir.Write("install/full/file.txt", "x");
  const std::string outside = dir.Write("outside.txt", "x");
  // Names are joined to the install folder, and the second one leads out of it. It must be skipped
  // even though the file exists.
  setup.endDeleteFiles = {"helper.bat", "..\\outside.txt"};
  // Folders go only when empty, so "full" stays with its file.
  setup.endRemoveFolders = {"emptied", "full"};
  // The temporary folder depends on the product name and, unlike the listed folders, is removed
  // with everything in it.
  const std::string temp = GetInstallerTempFolder(setup.productName);
  fs::create_directories(temp + "/inner");
  std::ofstream(temp + "/inner/data.bin") << "x";
  setup.EndOfRunCleanUp();
  EXPECT_FALSE(fs::exists(dir / "install/helper.bat"));
  EXPECT_FALSE(fs::exists(dir / "install/emptied"));
  EXPECT_TRUE(fs::exists(dir / "install/full/file.txt"));
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_FALSE(fs::exists(temp));
}
