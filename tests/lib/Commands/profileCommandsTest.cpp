// The keys and armory points kept in the current user's profile: every
// call reads the parameter file anew, the writers save it whole (or leave
// it untouched), a hand-edited file is read for what it holds, and a failed
// write leaves the old file and no temporary.
#include "lib/Commands/profileCommands.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "El/ParamFile/paramFile.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Strings/crt.hpp"
#include "lib/Engine/userConfig.hpp"
#include "tests/lib/Scene/sceneFixtures.hpp"
#include "tests/support/tempDir.hpp"

namespace {

// The file operations, counting the opens for writing; a fault errno makes
// the opens or the writes fail.
int GProfileWriteOpens = 0;
// Zero means no fault. Any other value is the errno that the matching operation stores before it
// returns -1. SetUp clears both, and the failure test sets each back to 0 before it checks the
// folder, so one round does not leak into the next.
int GProfileOpenFault = 0, GProfileWriteFault = 0;

int ProfileOpenWrite(const char *path, int flags, unsigned mode) {
  // The count goes up before the fault check, so an open that is made to fail is counted as well.
  ++GProfileWriteOpens;
  if (GProfileOpenFault) {
    errno = GProfileOpenFault;
    return -1;
  }
  return Platform::HostFileOperations().openWrite(path, flags, mode);
}
long ProfileWrite(int file, const void *data, size_t size) {
  // This fault strikes after the open has succeeded, so a new file may already exist on disk by
  // then. The open fault stops a step earlier, which is why the failure test runs both.
  if (GProfileWriteFault) {
    errno = GProfileWriteFault;
    return -1;
  }
  return Platform::HostFileOperations().write(file, data, size);
}

// A profile folder under a temporary home for the user "Tester", and the
// counting file operations.
class ProfileCommandsTest : public ::testing::Test {
protected:
  // The environment and the player name come first because the profile path is asked for under
  // them. The counting operations start as a copy of the host's, so just the open for writing and
  // the write are replaced and the rest keep working on real files.
  void SetUp() override {
    env.Set("HOME", home.Path().string());
    env.Set("XDG_DOCUMENTS_DIR", home / "docs");
    env.Set("CT_USER_NAME", "Tester");
    previousPlayer = GPlayerName;
    GPlayerName = RString("Tester");
    path = GetCurrentUserParamsPath().Data();
    // WriteProfile cuts the home prefix off this path, and substr throws when it starts beyond the
    // end of an empty string. A failure here keeps the test body from running.
    ASSERT_FALSE(path.empty());
    GProfileWriteOpens = GProfileOpenFault = GProfileWriteFault = 0;
    Platform::FileOperations counting = Platform::HostFileOperations();
    counting.openWrite = ProfileOpenWrite;
    counting.write = ProfileWrite;
    previousOperations = Platform::SetFileOperations(counting);
  }
  void TearDown() override {
    Platform::SetFileOperations(previousOperations);
    GPlayerName = previousPlayer;
  }

  void WriteProfile(const std::string &text) {
    // Takes the home folder and the separator off the front, leaving the path relative to home:
    // with a home of 6 characters the rest starts at index 7.
    home.Write(path.substr(home.Path().string().size() + 1), text);
    // Clears the count after the file is in place, so a test that checks it sees the opens made by
    // the commands alone.
    GProfileWriteOpens = 0;
  }
  std::string Profile() const { return testsupport::TempDir::Read(path); }
  // The profile as parsed from disk.
  void Parse(ParamFile &file) const { ASSERT_EQ(file.Parse(path.c_str()), LSOK) << Profile(); }
  // Parses the file from disk on each call, so it shows what was saved and not what a command
  // holds in memory. A missing entry and one that is no array both give an empty list.
  std::vector<std::string> Keys() const {
    ParamFile file;
    // A fatal assertion leaves just the function it stands in, so after a failed Parse this helper
    // still goes on, with the failure recorded.
    Parse(file);
    std::vector<std::string> keys;
    ParamEntryPtr entry = file.FindEntry("activeKeys");
    if (!entry || !entry->IsArray()) return keys;
    for (int i = 0; i < entry->GetSize(); ++i) keys.push_back((*entry)[i].GetValueRaw().Data());
    return keys;
  }
  // Calls the command function directly, so the state needs no registered script commands.
  void Activate(const char *key) { KeyActivate(&state, GameValue(key)); }
  bool Active(const char *key) { return IsKeyActive(&state, GameValue(key)).GetBool(); }
  // The files of the profile folder.
  int FilesInProfileFolder() const {
    // Each regular file adds 1 and anything else 0, so a temporary left beside the profile raises
    // the number.
    int n = 0;
    for (const auto &entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
      n += entry.is_regular_file();
    return n;
  }

  testsupport::TempDir home;
  scenetest::EnvironmentScope env;
  std::string path;
  GameState state;
  // The operations in force before SetUp, as SetFileOperations handed them back. TearDown installs
  // them again.
  Platform::FileOperations previousOperations{};
  RString previousPlayer;
};

// A plain value and a class, so the tests can see that saving keeps both kinds of entry.
constexpr const char *OtherEntries = "volume=5;\r\nclass Video\r\n{\r\n\tres=1;\r\n};\r\n";

TEST_F(ProfileCommandsTest, KeysAreAddedOnceAndFoundWithoutCase) {
  WriteProfile(OtherEntries);
  EXPECT_FALSE(Active("M04")) << "a file without keys";
  Activate("M04");
  EXPECT_EQ(GProfileWriteOpens, 1);
  EXPECT_EQ(Keys(), std::vector<std::string>{"M04"});
  ParamFile file;
  Parse(file);
  EXPECT_EQ(file.ReadInt("volume", 0), 5) << "the other entries are written back";
  ParamEntryPtr video = file.FindEntry("Video");
  ASSERT_TRUE(video && video->IsClass());
  EXPECT_EQ(video->ReadInt("res", 0), 1);

  // The whole text is compared from here on, so even a save that changed only the layout would
  // show, and the open count below catches one that changed nothing.
  const std::string saved = Profile();
  for (const char *again : {"M04", "m04"}) {
    Activate(again);
    EXPECT_EQ(Profile(), saved) << again;
  }
  EXPECT_EQ(GProfileWriteOpens, 1) << "a key already there writes nothing";
  EXPECT_TRUE(Active("m04"));
  EXPECT_FALSE(Active("X"));
  Activate("Second");
  // The new key goes behind the old one, and the first keeps the spelling it was added with.
  EXPECT_EQ(Keys(), (std::vector<std::string>{"M04", "Second"}));
}

TEST_F(ProfileCommandsTest, ArmoryPointsReplaceTheEntry) {
  WriteProfile(OtherEntries);
  // 12.5 and 3 are exact in binary, so they can be compared for equality after the trip through
  // text.
  SetArmoryPoints(&state, GameValue(12.5f));
  ParamFile first;
  Parse(first);
  ParamEntryPtr points = first.FindEntry("armoryPoints");
  ASSERT_TRUE(points);
  EXPECT_EQ(points->GetFloat(), 12.5f);
  SetArmoryPoints(&state, GameValue(3.0f));
  ParamFile second;
  Parse(second);
  EXPECT_EQ(second.FindEntry("armoryPoints")->GetFloat(), 3.0f);
  // A lookup by name yields a single entry and would hide a duplicate, so the entries are walked
  // and counted, without regard to case.
  int count = 0;
  for (int i = 0; i < second.GetEntryCount(); ++i)
    count += stricmp(second.GetEntry(i)->GetName().Data(), "armoryPoints") == 0;
  EXPECT_EQ(count, 1);
  EXPECT_EQ(second.ReadInt("volume", 0), 5);
}

TEST_F(ProfileCommandsTest, ArmoryPointsAreReadFromTheProfile) {
  auto points = [&]() { return GetArmoryPoints(&state).GetScalar(); };
  // SetUp only works out the path and writes no profile, so this first read meets a missing file.
  EXPECT_EQ(points(), 0) << "no profile";
  WriteProfile(OtherEntries);
  EXPECT_EQ(points(), 0) << "a profile without the entry";
  WriteProfile("armoryPoints=12.5;\r\n");
  EXPECT_EQ(points(), 12.5f);
  SetArmoryPoints(&state, GameValue(3.0f));
  EXPECT_EQ(points(), 3.0f);
  // WriteProfile last cleared the count, so the 1 is the single SetArmoryPoints since then.
  EXPECT_EQ(GProfileWriteOpens, 1) << "reading writes nothing";
}

TEST_F(ProfileCommandsTest, HandEditedKeysAreReadForWhatTheyHold) {
  WriteProfile("activeKeys=7;\r\n");
  const std::string number = Profile();
  // The entry holds 7, but as a plain value and not an array, so it does not count as a key.
  EXPECT_FALSE(Active("7"));
  Activate("M04");
  EXPECT_EQ(Profile(), number) << "an entry that is no array is left as it is";
  EXPECT_EQ(GProfileWriteOpens, 0);

  // The number 1 stands ahead of the text, so the search has to go past it to find the key.
  WriteProfile("activeKeys[]={1,\"M04\"};\r\n");
  const std::string mixed = Profile();
  EXPECT_TRUE(Active("M04"));
  EXPECT_FALSE(Active("1")) << "elements that are no texts are skipped";
  // The key is found in spite of its case and of the number before it, so nothing is added.
  Activate("m04");
  EXPECT_EQ(Profile(), mixed);
}

TEST_F(ProfileCommandsTest, WithoutAFileOrAUserNothingIsStoredOrFound) {
  // Runs both writers and then the query, and returns what the query found.
  auto all = [&]() {
    Activate("M04");
    SetArmoryPoints(&state, GameValue(4.0f));
    return Active("M04");
  };
  EXPECT_FALSE(all());
  EXPECT_FALSE(std::filesystem::exists(path)) << "no profile is created";
  EXPECT_EQ(GProfileWriteOpens, 0);

  env.Set("HOME", "");
  env.Set("XDG_DOCUMENTS_DIR", "");
  // Makes sure the second run really has no profile path. The fixture's own path member still
  // holds the earlier one.
  ASSERT_TRUE(GetCurrentUserParamsPath().IsEmpty());
  EXPECT_FALSE(all());
  EXPECT_EQ(GProfileWriteOpens, 0);
}

TEST_F(ProfileCommandsTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  WriteProfile(OtherEntries);
  const std::string before = Profile();
  // Counted with the profile in place and no fault set, so it is the number each failed round must
  // come back to.
  const int files = FilesInProfileFolder();
  for (int *fault : {&GProfileWriteFault, &GProfileOpenFault}) {
    // A full disk, a refused permission and a read-only file system. Two operations with three
    // errors make six rounds, each with two failing commands.
    for (int error : {ENOSPC, EACCES, EROFS}) {
      SCOPED_TRACE(fault == &GProfileWriteFault ? "write" : "open");
      *fault = error;
      Activate("M04");
      SetArmoryPoints(&state, GameValue(1.0f));
      *fault = 0;
      EXPECT_EQ(Profile(), before);
      EXPECT_EQ(FilesInProfileFolder(), files);
    }
  }
  Activate("M04");
  // Exactly one key shows that none of the failed attempts left its key behind.
  EXPECT_EQ(Keys(), std::vector<std::string>{"M04"}) << "the next write succeeds";
}

} // namespace
