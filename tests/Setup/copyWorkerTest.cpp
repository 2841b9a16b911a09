// The copy worker: payload, resource and plain files, the CRC check and its
// retries, the volume search, damaged data, a busy worker and stopping it.
#include <atomic>
#include <filesystem>

#include <gtest/gtest.h>

#include "Es/Platform/files.hpp"
#include "Es/Platform/sysSync.hpp"
#include "Setup/installSteps.hpp"
#include "Setup/payload.hpp"
#include "Setup/setupLocalization.hpp"
#include "Setup/setupText.hpp"
#include "tests/Setup/gzipTestSupport.hpp"
#include "tests/Setup/setupTestSupport.hpp"

using namespace Setup;

namespace {

std::atomic<int> GOpenWrites{0};
std::atomic<int> GWrites{0};
std::atomic<uint32_t> GWritePauseMs{0};

int CountingOpenWrite(const char *path, int flags, unsigned mode) {
  ++GOpenWrites;
  return Platform::HostFileOperations().openWrite(path, flags, mode);
}
long SlowWrite(int file, const void *data, size_t size) {
  ++GWrites;
  if (GWritePauseMs) Platform::Sleep(GWritePauseMs);
  return Platform::HostFileOperations().write(file, data, size);
}

class SetupCopyWorker : public setuptest::SetupWorld {
protected:
  void SetUp() override {
    SetupWorld::SetUp();
    std::filesystem::copy_file(std::string(SETUP_DATA_DIR) + "/setup.csv", dir / "work/setup.csv");
    LoadSetupLocalization(setup);
    setup.SetSourceFolder(dir / "src");
    setup.installFolder = dir / "inst";
    std::filesystem::create_directories(dir / "src");
    GOpenWrites = 0;
    GWrites = 0;
    GWritePauseMs = 0;
    _previous = Platform::SetFileOperations({CountingOpenWrite, SlowWrite, Platform::HostFileOperations().flush,
                                             Platform::HostFileOperations().rename,
                                             Platform::HostFileOperations().remove});
  }
  void TearDown() override {
    setup.StopCopy();
    Platform::SetFileOperations(_previous);
    SetupWorld::TearDown();
  }

  // A payload whose volume 1 is a bank of the entries, listed in its file list.
  std::string WriteVolumePayload(const std::vector<std::pair<std::string, std::string>> &entries,
                                 bool withTrailer = true) {
    std::vector<FileListEntry> list;
    for (const auto &[name, bytes] : entries) list.push_back({name, uint32_t(bytes.size()), 1});
    std::string file = setuptest::MakeElf(setuptest::MakeBank({{"SETUP_FILE_LIST", MakeFileList(list)}}));
    const std::string bank = setuptest::MakeBank(entries);
    if (withTrailer) file += bank + MakePayloadTrailer({uint32_t(bank.size())});
    return dir.Write("payload/setup", file);
  }

  // Copies one item and waits for the worker; the error text it left.
  std::string Copy(const std::string &source, int volume, const std::string &target, uint32_t crc = 0,
                   bool checkCrc = false) {
    SetupFileItem item;
    item.source = source;
    item.volume = int8_t(volume);
    if (!setup.StartCopyFile({}, dir / ("inst/" + target), source, crc, checkCrc, item)) return "not started";
    while (setup.IsCopying()) Platform::Sleep(1);
    std::string error;
    (void)setup.GetCopyError(error);
    return error;
  }
  std::string Text(const char *key, const std::string &value) { return FormatText1(LocalizeSetupText(key), value); }
  std::string Installed(const std::string &target) { return testsupport::TempDir::Read(dir / ("inst/" + target)); }

  SetupObject setup;

private:
  Platform::FileOperations _previous{};
};

} // namespace

TEST_F(SetupCopyWorker, GzipEntryOfVolumeOneInstallsWithTheCrcOfItsInflatedBytes) {
  ASSERT_EQ(FileCrc("123456789", 9), 0xFC891918u);
  setup.payloadPath = WriteVolumePayload({{"docs\\nums.txt.gz", setuptest::GzipMember("123456789")},
                                          {"docs\\plain.bin", "\x7f" "ELF rest"}});
  EXPECT_EQ(Copy("docs\\nums.txt.gz", 1, "docs/nums.txt", 0xFC891918u, true), "");
  EXPECT_EQ(Installed("docs/nums.txt"), "123456789");
  EXPECT_EQ(setup.BytesCopied(), 9);
  // A program keeps its mode.
  EXPECT_EQ(Copy("docs\\plain.bin", 1, "docs/plain"), "");
  EXPECT_NE(std::filesystem::status(dir / "inst/docs/plain").permissions() & std::filesystem::perms::owner_exec,
            std::filesystem::perms::none);
  // A wrong CRC of a payload file fails at once and takes its bytes back.
  EXPECT_EQ(Copy("docs\\nums.txt.gz", 1, "docs/again.txt", 0x1234u, true), Text("SETUP_STR_ERR_FILE_CRC", dir / "inst/docs/again.txt"));
  EXPECT_EQ(setup.BytesCopied(), 9 + 9);
}

TEST_F(SetupCopyWorker, PlainFileWhoseCrcNeverMatchesIsCopiedTenTimes) {
  dir.Write("src/a.txt", "plain bytes");
  setup.SetBytesCopied(100);
  GOpenWrites = 0;
  EXPECT_EQ(Copy("a.txt", -1, "a.txt", 0xDEADBEEFu, true), Text("SETUP_STR_ERR_FILE_CRC", dir / "inst/a.txt"));
  EXPECT_EQ(GOpenWrites.load(), 10);
  EXPECT_EQ(setup.BytesCopied(), 100);
  // The matching CRC copies once; a gzip file is un-gzipped on the way.
  dir.Write("src/b.gz", setuptest::GzipMember("123456789"));
  GOpenWrites = 0;
  EXPECT_EQ(Copy("b.gz", -1, "b", 0xFC891918u, true), "");
  EXPECT_EQ(GOpenWrites.load(), 1);
  EXPECT_EQ(Installed("b"), "123456789");
}

TEST_F(SetupCopyWorker, VolumesWithoutTrailerComeFromSetup01BesideThePayload) {
  setup.payloadPath = WriteVolumePayload({{"x.txt", "from the volume file"}}, false);
  dir.Write("payload/setup01.bin", setuptest::MakeBank({{"x.txt", "from the volume file"}}));
  EXPECT_EQ(Copy("x.txt", 1, "x.txt"), "");
  EXPECT_EQ(Installed("x.txt"), "from the volume file");

  SetupObject other;
  other.SetSourceFolder(dir / "src");
  other.payloadPath = dir.Write("lonely/setup", testsupport::TempDir::Read(setup.payloadPath));
  SetupFileItem item;
  item.source = "x.txt";
  item.volume = 1;
  ASSERT_TRUE(other.StartCopyFile({}, dir / "inst/y.txt", "x.txt", 0, false, item));
  other.StopCopy();
  // Without a trailer and without setup01.bin the payload was cut short: it
  // is named, rather than a volume file the user never had.
  std::string error;
  EXPECT_TRUE(other.GetCopyError(error));
  EXPECT_EQ(error, Text("SETUP_STR_PAYLOAD_DAMAGED", other.payloadPath));
  EXPECT_FALSE(std::filesystem::exists(dir / "inst/y.txt"));
  // With an empty trailer the volumes are files of their own: the missing
  // one is asked for.
  SetupObject separate;
  separate.SetSourceFolder(dir / "src");
  separate.payloadPath =
      dir.Write("lonely/separate", testsupport::TempDir::Read(setup.payloadPath) + MakePayloadTrailer({}));
  ASSERT_TRUE(separate.StartCopyFile({}, dir / "inst/y.txt", "x.txt", 0, false, item));
  separate.StopCopy();
  EXPECT_TRUE(separate.GetCopyError(error));
  EXPECT_EQ(error, LocalizeSetupText("SETUP_STR_BIN_FILE_NOT_FOUND"));
}

TEST_F(SetupCopyWorker, MissingEntriesAndDamagedMembersAreReadErrors) {
  const std::string member = setuptest::GzipMember(std::string(5000, 'z') + "tail");
  setup.payloadPath = WriteVolumePayload({{"cut.gz", member.substr(0, member.size() - 6)},
                                          {"bad.gz", member.substr(0, 12) + std::string(40, '\xff')}});
  dir.Write("src/cut.gz", member.substr(0, member.size() / 2));
  struct Case {
    const char *source;
    int volume;
    bool checkCrc;
  } cases[] = {{"missing.txt", 1, true}, {"missing.txt", 1, false}, {"cut.gz", 1, false},
               {"bad.gz", 1, true},      {"cut.gz", -1, false},     {"NOT_A_RESOURCE", 0, false}};
  // A plain file is named by its path, a file of the payload by the payload
  // and its entry.
  for (const Case &c : cases) {
    const std::string shown = c.volume < 0 ? dir / "src/" + std::string(c.source)
                                           : setup.payloadPath + " (" + std::string(c.source) + ")";
    EXPECT_EQ(Copy(c.source, c.volume, "out", FileCrc("x", 1), c.checkCrc), Text("SETUP_STR_ERR_FILE_READ", shown))
        << c.source << " " << c.volume;
  }
}

TEST_F(SetupCopyWorker, ReadOnlyDestinationIsOverwrittenOnlyForPlainFiles) {
  dir.Write("src/p.txt", "new");
  setup.payloadPath = WriteVolumePayload({{"v.txt", "new"}});
  for (const char *name : {"inst/p.txt", "inst/v.txt"}) {
    dir.Write(name, "old");
    std::filesystem::permissions(dir / name, std::filesystem::perms::owner_read);
  }
  EXPECT_EQ(Copy("p.txt", -1, "p.txt"), "");
  EXPECT_EQ(Installed("p.txt"), "new");
  EXPECT_EQ(Copy("v.txt", 1, "v.txt"), Text("SETUP_STR_ERR_CREATE_FILE", dir / "inst/v.txt"));
  EXPECT_EQ(Installed("v.txt"), "old");
}

// A link planted in the install folder is replaced by the installed file:
// the file it names (read-only or not) is neither written nor made writable.
TEST_F(SetupCopyWorker, LinkInTheInstallFolderIsReplacedNeverFollowed) {
  namespace fs = std::filesystem;
  dir.Write("src/p.txt", "new");
  setup.payloadPath = WriteVolumePayload({{"v.txt", "new"}, {"g.txt.gz", setuptest::GzipMember("new")}});
  const std::string outside = dir.Write("outside/keep.txt", "keep");
  const std::string locked = dir.Write("outside/locked.txt", "keep");
  fs::permissions(locked, fs::perms::owner_read);
  struct Case {
    const char *source;
    int volume;
    const char *target;
    std::string linkTo;
  } cases[] = {{"p.txt", -1, "p.txt", outside},   {"p.txt", -1, "q.txt", locked},
               {"v.txt", 1, "v.txt", outside},    {"v.txt", 1, "w.txt", locked},
               {"g.txt.gz", 1, "g.txt", outside}, {"p.txt", -1, "d.txt", dir / "outside/none.txt"}};
  fs::create_directories(dir / "inst");
  for (const Case &c : cases) {
    fs::create_symlink(c.linkTo, dir / ("inst/" + std::string(c.target)));
    EXPECT_EQ(Copy(c.source, c.volume, c.target), "") << c.target;
    EXPECT_FALSE(fs::is_symlink(dir / ("inst/" + std::string(c.target)))) << c.target;
    EXPECT_EQ(Installed(c.target), "new") << c.target;
  }
  EXPECT_EQ(testsupport::TempDir::Read(outside), "keep");
  EXPECT_EQ(testsupport::TempDir::Read(locked), "keep");
  EXPECT_EQ(fs::status(locked).permissions() & fs::perms::owner_write, fs::perms::none);
  EXPECT_FALSE(fs::exists(dir / "outside/none.txt"));
}

TEST_F(SetupCopyWorker, BusyWorkerRefusesAJobAndStopsWithinOneBlock) {
  dir.Write("src/big.bin", std::string(size_t(CopyBlockSize) * 8, 'b'));
  dir.Write("src/small.txt", "s");
  GWritePauseMs = 100;
  SetupFileItem item;
  item.source = "big.bin";
  ASSERT_TRUE(setup.StartCopyFile({}, dir / "inst/big.bin", "big.bin", 0, false, item));
  SetupFileItem other;
  other.source = "small.txt";
  EXPECT_FALSE(setup.StartCopyFile({}, dir / "inst/small.txt", "small.txt", 0, false, other));
  int64_t bytes = 0;
  std::string source, destination;
  setup.CopyStatus(bytes, source, destination);
  EXPECT_EQ(destination, dir / "inst/big.bin");
  EXPECT_EQ(source, setup.sourceFolder + "big.bin");

  while (GWrites.load() == 0) Platform::Sleep(1);
  setup.StopCopy();
  EXPECT_FALSE(setup.IsCopying());
  EXPECT_LE(GWrites.load(), 2);
  EXPECT_LE(std::filesystem::file_size(dir / "inst/big.bin"), 2u * CopyBlockSize);
  EXPECT_FALSE(std::filesystem::exists(dir / "inst/small.txt"));
}

TEST_F(SetupCopyWorker, ThreadThatCannotStartLeavesNothingRunning) {
  dir.Write("src/a.txt", "a");
  auto previous = SetPostInstallThreadStarter([](MultiThread::ThreadBase &) { return false; });
  SetupFileItem item;
  EXPECT_FALSE(setup.StartCopyFile({}, dir / "inst/a.txt", "a.txt", 0, false, item));
  SetPostInstallThreadStarter(previous);
  EXPECT_FALSE(setup.IsCopying());
  ASSERT_FALSE(ui.boxes.empty());
  EXPECT_EQ(ui.boxes.back().text, "Cannot create Thread.");
}
