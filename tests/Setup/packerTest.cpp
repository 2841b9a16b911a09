// setup-pack run as a process, and its payload read back through the
// installer's own readers; the packed installer run as a process.
#include <algorithm>

#include <gtest/gtest.h>

#include "El/QStream/qbank.hpp"
#include "Setup/builtInData.hpp"
#include "Setup/payload.hpp"
#include "tests/Setup/setupTestSupport.hpp"
#include "tests/support/runProgram.hpp"

using namespace Setup;

namespace {

// Each test packs a small tree by running the packer as a separate process, then judges the result
// from outside: by exit code, by raw bytes, by the installer's readers called in this process, or
// by running the packed file. The list in sources is both the input written to disk and the
// expected content, so a new row is checked by the tests that loop over it.
class SetupPacker : public setuptest::SetupWorld {
protected:
  void SetUp() override {
    SetupWorld::SetUp();
    // The mix of names matters: one entry matches *.cfg and three match *.map for the -gz tests,
    // and the 3000-byte entry is far above the volume limit of 100 used below.
    sources = {{"Plorvex.exe", "make tool"},
               {"Kovelize/Kovelize.exe", std::string(3000, 'k')},
               {"Ostmirel/Ostmirel.exe", "ostmirel"},
               {"zolvatex/zolvatex.exe", "zolvatex"},
               {"zolvatex/Glimvar.cfg", "hints"},
               {"makeRules.sh", "#!/bin/sh\n"},
               {"Kovelize/Kovelize.map", "kovelize symbols"},
               {"Ostmirel/Ostmirel.map", "ostmirel symbols"},
               {"zolvatex/zolvatex.map", "zolvatex symbols"}};
    for (const auto &[name, bytes] : sources) dir.Write("tree/" + name, bytes);
    dir.Write("data/info.txt", "Information");
  }
  // The out path is relative to the test folder, and its parent "out" is made first. Extra options
  // go after the fixed ones. The exit code is not checked here, because one test expects the
  // packer to fail.
  testsupport::RunResult Pack(std::vector<std::string> extra, const std::string &out = "out/payload") {
    std::filesystem::create_directories(dir / "out");
    std::vector<std::string> args = {"-program", SETUP_PATH, "-files", dir / "tree", "-data", dir / "data", "-out", dir / out};
    args.insert(args.end(), extra.begin(), extra.end());
    return testsupport::RunProgram(SETUP_PACK_PATH, args, dir / "work");
  }
  std::string Read(const std::string &name) { return testsupport::TempDir::Read(dir / name); }
  // Copies the number's bytes as they lie in memory, so on a little-endian machine 13 becomes 0D
  // 00 00 00, the order the trailer comparisons rely on.
  static std::string U32(uint32_t v) { return std::string(reinterpret_cast<const char *>(&v), 4); }

  // Names relative to the tree, with forward slashes, and their contents. The payload holds the
  // same names with backslashes, so tests convert before they look one up.
  std::vector<std::pair<std::string, std::string>> sources;
};

} // namespace

TEST_F(SetupPacker, PayloadReadsBackThroughTheInstallersReaders) {
  auto run = Pack({"-gz", "*.cfg"});
  ASSERT_EQ(run.exitCode, 0) << run.err << run.debug;
  const std::string payload = dir / "out/payload";

  SetupObject setup;
  setup.payloadPath = payload;
  setup.productName = "Packed";
  setup.ReadPayloadVolumes(payload);
  // No volume size was given, so all nine files must share one volume.
  ASSERT_EQ(setup.volumes.entries.size(), 1u);
  const PayloadVolume volume = setup.volumes.entries[0];
  const std::string bytes = Read("out/payload");
  // The last 17 bytes are 5 of magic including its NUL, 4 of count, 4 of volume size and 4 of
  // length. The length is 13 because it leaves out its own four bytes. Passing 5 to the string
  // constructor keeps the NUL.
  EXPECT_EQ(bytes.substr(bytes.size() - 17), std::string("BANK\0", 5) + U32(1) + U32(volume.size) + U32(13));
  // The volume must end exactly where the trailer begins, with no gap. The cast makes the sum
  // 64-bit so that it cannot wrap.
  EXPECT_EQ(uint64_t(volume.start) + volume.size, bytes.size() - 17);

  setup.LoadFileList();
  ASSERT_EQ(setup.fileList.size(), sources.size());
  QFBank bank;
  ASSERT_TRUE(bank.OpenSub(payload.c_str(), nullptr, nullptr, volume.start, volume.size));
  ASSERT_TRUE(bank.Load());
  setup.LoadDataBank();
  setup.ReadCrcList();
  // The lambda runs only when the count is wrong; it then lists what was unpacked under the
  // temporary folder.
  ASSERT_EQ(setup.crcList.size(), sources.size()) << [&] { std::string s; for (auto &e : std::filesystem::recursive_directory_iterator(dir / "tmp")) s += e.path().string() + "\n"; return s; }();
  for (const auto &[name, content] : sources) {
    std::string bankName = name;
    std::replace(bankName.begin(), bankName.end(), '/', '\\');
    const bool gz = name == "zolvatex/Glimvar.cfg";
    // A gzipped file is listed with .gz added, so zolvatex/Glimvar.cfg is looked up as
    // zolvatex\Glimvar.cfg.gz.
    auto entry = std::find_if(setup.fileList.begin(), setup.fileList.end(), [&](const FileListEntry &e) {
      return e.name == bankName + (gz ? ".gz" : "");
    });
    ASSERT_NE(entry, setup.fileList.end()) << name;
    // The listed size is that of the unpacked content, also for a gzipped entry: 5 for "hints",
    // whatever its compressed length.
    EXPECT_EQ(entry->size, content.size()) << name;
    EXPECT_EQ(entry->volume, 1);
    QIFStreamB in;
    in.OpenFromBank(&bank, entry->name.c_str());
    std::string stored(in.DataSize(), '\0');
    in.Read(stored.data(), int(stored.size()));
    // Only the two gzip signature bytes are compared, since the rest depends on the compressor.
    // Plain entries must match byte for byte.
    if (gz) EXPECT_EQ(stored.substr(0, 2), "\x1f\x8b");
    else EXPECT_EQ(stored, content) << name;
    // The CRC list, unlike the file list, uses the name without .gz, and its CRC covers the
    // unpacked bytes.
    auto crc = std::find_if(setup.crcList.begin(), setup.crcList.end(), [&](const CrcFile &c) { return c.name == bankName; });
    ASSERT_NE(crc, setup.crcList.end()) << name;
    EXPECT_EQ(crc->crc, FileCrc(content.data(), content.size())) << name;
  }
  EXPECT_EQ(setup.GetDataText("info.txt", false), "Information");
  const std::string *directX = LoadBuiltInResource(setup, "DIRECTX_INSTALLER");
  // ASSERT rather than EXPECT, because the next line dereferences the pointer.
  ASSERT_NE(directX, nullptr);
  EXPECT_EQ(*directX, std::string(21, '\0'));
  ASSERT_NE(LoadBuiltInResource(setup, "SETUP.DAT"), nullptr);
}

TEST_F(SetupPacker, SeveralVolumesAndSeparateVolumeFiles) {
  auto run = Pack({"-volume-size", "100"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  SetupObject setup;
  setup.ReadPayloadVolumes(dir / "out/payload");
  // Only a lower bound is checked, so the way the packer groups files into volumes may change
  // without breaking the test.
  EXPECT_GE(setup.volumes.entries.size(), 2u);

  run = Pack({"-separate"}, "out/split");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string bytes = Read("out/split");
  // With separate volume files the trailer stays but counts none: the length is 9, for magic and
  // count, and the tail is 9 + 4 = 13 bytes.
  EXPECT_EQ(bytes.substr(bytes.size() - 13), std::string("BANK\0", 5) + U32(0) + U32(9));
  QFBank bank;
  // The first volume is now a file of its own beside the output, so its bank starts at offset 0
  // instead of behind the program.
  ASSERT_TRUE(bank.OpenSub((dir / "out/setup01.bin").c_str(), nullptr, nullptr, 0, 0));
  ASSERT_TRUE(bank.Load());
  EXPECT_FALSE(bank.FindEntry("Plorvex.exe").IsNull());
}

TEST_F(SetupPacker, HostileEntryNamesAreRefused) {
  // On a POSIX file system the backslash is an ordinary character, so this makes one file named
  // "..\evil" inside the tree. Inside a payload, where backslashes separate folders, the same name
  // would climb out of the target folder.
  dir.Write("tree/..\\evil", "x");
  auto run = Pack({});
  EXPECT_EQ(run.exitCode, 1);
  // The message may arrive on either stream, so both are searched. The next check makes sure a
  // refusal leaves no output file behind.
  EXPECT_NE((run.err + run.debug).find("refused entry name"), std::string::npos) << run.err << run.debug;
  EXPECT_FALSE(std::filesystem::exists(dir / "out/payload"));
}

TEST_F(SetupPacker, PackedInstallerRunsItsBuiltInScript) {
  ASSERT_EQ(Pack({}).exitCode, 0);
  // These variables point the child's temporary, program, registry and home locations into the
  // test folder, so a run does not touch the machine's own.
  testsupport::Environment environment = {{"TMPDIR", dir / "tmp"},
                                          {"CT_PROGRAM_FILES", dir / "programs"},
                                          {"CT_REGISTRY", dir / "registry.txt"},
                                          {"HOME", dir / "home"}};
  auto run = testsupport::RunProgram(dir / "out/payload", {}, dir / "work", environment);
  EXPECT_EQ(run.exitCode, 0) << run.err << run.debug;
  // Exit code 0 alone would not show that the built-in script was the one that ran; this line of
  // debug output does.
  EXPECT_NE(run.debug.find("Setup: Plorvex into"), std::string::npos) << run.debug;
  // The same payload named on the command line of the plain program.
  run = testsupport::RunProgram(SETUP_PATH, {dir / "out/payload"}, dir / "work", environment);
  EXPECT_EQ(run.exitCode, 0) << run.err << run.debug;
  // A payload named on the command line is the only source: the packed
  // program's own script is not used when that payload has none.
  std::string other = dir.Write("other", setuptest::MakeElf(setuptest::MakeBank({{"SETUP.CSV", "LANGUAGE,English\r\n"}})));
  // The other payload holds a language table but no script. Falling back to the packed script
  // would give 0, so 1 shows that no fallback took place.
  run = testsupport::RunProgram(dir / "out/payload", {other}, dir / "work", environment);
  EXPECT_EQ(run.exitCode, 1) << run.err << run.debug;
  // Without any script the run fails with result code 1.
  run = testsupport::RunProgram(SETUP_PATH, {}, dir / "work", environment);
  EXPECT_EQ(run.exitCode, 1) << run.err << run.debug;
}

// The default script with gzipped entries: the README's -gz example. The
// install log of an install under an existing Program Files folder lists
// only the folders the install made, and every registry value names an
// installed file.
TEST_F(SetupPacker, DefaultScriptInstallsGzippedEntriesAndLogsOnlyItsFolders) {
  // The -gz option may be repeated and the patterns add up: four of the nine files are stored
  // compressed.
  ASSERT_EQ(Pack({"-gz", "*.cfg", "-gz", "*.map"}).exitCode, 0);
  // Made before the run, so this folder is not the install's own and must be missing from the
  // folder lines of the log.
  std::filesystem::create_directories(dir / "programs");
  testsupport::Environment environment = {{"TMPDIR", dir / "tmp"},
                                          {"CT_PROGRAM_FILES", dir / "programs"},
                                          {"CT_REGISTRY", dir / "registry.txt"},
                                          {"HOME", dir / "home"},
                                          {"CT_SETUP_UI", "unattended"}};
  auto run = testsupport::RunProgram(dir / "out/payload", {}, dir / "work", environment);
  ASSERT_EQ(run.exitCode, 0) << run.err << run.debug;
  const std::string folder = dir / "programs/Tarvesk Interactive/Plorvex";
  for (const auto &[name, content] : sources) {
    if (name == "makeRules.sh") continue;
    // Files are read under their original names, so this also proves that .gz was dropped and the
    // content unpacked.
    EXPECT_EQ(Read("programs/Tarvesk Interactive/Plorvex/" + name), content) << name;
  }
  const std::string log = Read("programs/Tarvesk Interactive/Plorvex/UnInstall.log");
  std::vector<std::string> folders;
  // Each match is four characters long, so the path starts at + 4 and runs to the next line end.
  // The search resumes at + 1 because the line end closing one entry also opens the next. A last
  // line without a line end still works: the count is then huge and substr stops at the end of the
  // text.
  for (size_t at = log.find("\r\nD:"); at != std::string::npos; at = log.find("\r\nD:", at + 1))
    folders.push_back(log.substr(at + 4, log.find("\r\n", at + 4) - at - 4));
  // The order within the log is not under test. Sorting is by byte value, so the expected list
  // puts upper-case Kovelize and Ostmirel before zolvatex.
  std::sort(folders.begin(), folders.end());
  const std::string base = dir / "programs";
  const std::vector<std::string> expected = {base + "\\Tarvesk Interactive", base + "\\Tarvesk Interactive\\Plorvex",
                                             base + "\\Tarvesk Interactive\\Plorvex\\Kovelize",
                                             base + "\\Tarvesk Interactive\\Plorvex\\Ostmirel",
                                             base + "\\Tarvesk Interactive\\Plorvex\\zolvatex"};
  EXPECT_EQ(folders, expected) << log;
  const std::string registry = Read("registry.txt");
  // The packed tree has no uninstall program, so a registry value for one would name a file that
  // was not installed.
  EXPECT_EQ(registry.find("UninstallString"), std::string::npos) << registry;
  EXPECT_EQ(registry.find("plorvexRules"), std::string::npos) << registry;
  (void)folder;
}
