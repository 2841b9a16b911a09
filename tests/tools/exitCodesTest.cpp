// Exit codes and refusals of the built programs on missing, malformed and
// hostile input, as one table. Each row prepares a work folder, runs one
// program in it and checks the exit code, a text on standard error (or in
// the debugger output) and what the run left on disk. Rows with a FIFO must
// end at once; the runner's generous limit only keeps a fault from hanging
// the test.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/El/QStream/bankTestSupport.hpp"
#include "tests/support/runProgram.hpp"
#include "tests/support/tempDir.hpp"
#include "Es/Strings/gccRestrictWarning.hpp"

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// One run of one program. The rows fill the fields by position, so a new field in the middle would
// shift the values in the whole table.
struct Row {
  const char *name;
  const char *program;
  std::vector<std::string> args;
  // Runs before the program, when work/ is already there; null when an empty work/ is enough. It
  // gets the outer folder, so it can also put files beside work/, out of the program's working
  // folder.
  std::function<void(const TempDir &)> prepare;
  int exitCode;
  // Must not be null, as the test reads its first character.
  const char *message; // on standard error or in the debugger output; "" for none
  // Runs after the exit code and the message were compared, even if those failed; null when there
  // is nothing more to look at.
  std::function<void(const TempDir &, const testsupport::RunResult &)> check;
};

// A FIFO without a writer blocks whoever opens it for reading in the usual way, so a program that
// opened it would hang until the runner's limit. A failed ASSERT leaves just this function; the
// table test notices it after prepare.
void MakeFifo(const std::string &path) {
  fs::create_directories(fs::path(path).parent_path());
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
}

// A source animation with an output that is newer, so that its dependency
// file is read.
void CurrentOutputWithDependencies(const TempDir &dir, const std::string &dependencies) {
  dir.Write("work/src/a.rtm", "animation");
  dir.Write("work/dst/a.rtm", "animation");
  dir.Write("work/dst/a.rtm.dep", dependencies);
  // One hour back makes the output clearly newer, however coarse the time stamps of the file
  // system are.
  fs::last_write_time(dir / "work/src/a.rtm", fs::file_time_type::clock::now() - std::chrono::hours(1));
}

// A payload of the default script's files, each holding its own name.
void PackDefaultPayload(const TempDir &dir, bool separate = false) {
  // Since the content is the name, a row can tell which entry it got: asking for "makerules.sh"
  // must give the text "makeRules.sh", which also shows that the lookup takes another letter case.
  for (const char *name : {"Plorvex.exe", "Kovelize/Kovelize.exe", "Ostmirel/Ostmirel.exe", "makeRules.sh",
                           "zolvatex/Glimvar.cfg", "zolvatex/zolvatex.exe", "Kovelize/Kovelize.map",
                           "Ostmirel/Ostmirel.map", "zolvatex/zolvatex.map"})
    dir.Write(std::string("work/tree/") + name, name);
  // "tree" and "payload" are relative and resolve in work/, where the packer runs. The row's own
  // program runs there too and so finds the payload by its bare name.
  std::vector<std::string> args = {"-program", SETUP_PATH, "-files", "tree", "-out", "payload"};
  if (separate) args.push_back("-separate");
  auto packed = testsupport::RunProgram(SETUP_PACK_PATH, args, dir / "work");
  // A packer that fails is a fatal failure, so the row's program is not run on a payload that was
  // never made.
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
}

std::string StoredBank() {
  // An entry of 11 bytes and one of none. The rows that cut the bank's last 4 bytes rely on the
  // cut reaching the data of hello.txt.
  return banktest::BuildBank({{"prefix", "sample"}}, {{"hello.txt", 0, "Hello World"}, {"empty.txt", 0, ""}});
}

// The registry naming the make tool built here.
std::string MakeToolRegistry() {
  // The tool is named in two parts, the folder with a closing slash and the file name, because the
  // registry text holds them as separate values.
  std::string folder = fs::path(MAKETOOL_PATH).parent_path().string() + "/";
  return "[HKEY_LOCAL_MACHINE\\Software\\Kelmstor\\Plorvex]\npath=string:" + folder + "\nexe=string:maketool\n";
}

// Relative names in args are seen from work/, while the lambdas build their paths from the folder
// above it. Messages are parts of the output, so a row states just as much text as it wants to
// hold fixed. An exit code of 0 beside a message means that the program reports the problem and
// still ends with success.
const Row Rows[] = {
    {"kovelize: a missing source folder", KOVELIZE_PATH, {"nosuch", "out"}, nullptr, 1,
     "Source folder nosuch not found", [](const TempDir &dir, const auto &) {
       // The run must fail before it creates the output folder.
       EXPECT_FALSE(fs::exists(dir / "work/out"));
     }},
    // An option that names nothing, or what is not there, converts nothing.
    {"kovelize: -binpath= naming nothing", KOVELIZE_PATH, {"-binpath=", "src", "dst"},
     [](const TempDir &dir) { fs::create_directories(dir / "work/src"); }, 1, "Option -binpath= names nothing\n",
     nullptr},
    {"kovelize: -addon= naming nothing", KOVELIZE_PATH, {"-addon=", "src", "dst"},
     [](const TempDir &dir) { fs::create_directories(dir / "work/src"); }, 1, "Option -addon= names nothing\n",
     nullptr},
    {"kovelize: -exclude= naming a missing file", KOVELIZE_PATH, {"-exclude=nosuch.txt", "src", "dst"},
     [](const TempDir &dir) { fs::create_directories(dir / "work/src"); }, 1,
     "Option -exclude=nosuch.txt: the file nosuch.txt cannot be read: not found\n", nullptr},
    {"kovelize: -maxProcesses= not a number", KOVELIZE_PATH, {"-maxProcesses=abc", "src", "dst"},
     [](const TempDir &dir) { fs::create_directories(dir / "work/src"); }, 0,
     "Option -maxProcesses=abc is not a number", nullptr},
    {"kovelize: an animation whose size is no multiple of the block", KOVELIZE_PATH, {"src", "dst"},
     [](const TempDir &dir) { dir.Write("work/src/walk.rtm", std::string(5000, 'a') + "end"); }, 0, "",
     [](const TempDir &dir, const auto &) {
       // The file has 5003 bytes, a prime number, so every block size from 2 to 5002 leaves a
       // rest. Comparing the whole content shows that the closing "end" was copied and that
       // nothing was added after it.
       EXPECT_EQ(TempDir::Read(dir / "work/dst/walk.rtm"), std::string(5000, 'a') + "end");
     }},
    {"kovelize: a dependency naming a FIFO outside the tree", KOVELIZE_PATH, {"src", "dst"},
     [](const TempDir &dir) {
       // outside/ lies next to work/, so the dependency leads out of the folder the program runs
       // in.
       MakeFifo(dir / "outside/pipe");
       CT_GCC12_RESTRICT_OFF
       CurrentOutputWithDependencies(dir, "+" + (dir / "outside/pipe") + "\n");
       CT_GCC12_RESTRICT_ON
     },
     0, "refused: it leads outside the working folder", nullptr},
    {"kovelize: a dependency climbing out of the tree", KOVELIZE_PATH, {"src", "dst"},
     [](const TempDir &dir) {
       MakeFifo(dir / "outside/pipe");
       // Seen from work/, the path with backslashes means the FIFO made above. The expected
       // message repeats it as written here, not in a converted form.
       CurrentOutputWithDependencies(dir, "+..\\outside\\pipe\n");
     },
     0, "..\\outside\\pipe refused", nullptr},
    {"kovelize: a texture list naming a FIFO", KOVELIZE_PATH, {"-textures=tex", "src", "dst"},
     [](const TempDir &dir) {
       // This FIFO lies inside work/, so its place is no ground for refusing it; what the row
       // tests is the kind of file. It must make the run fail, unlike the dependency rows, which
       // end with 0.
       MakeFifo(dir / "work/data/pipe.paa");
       dir.Write("work/src/textures.lst", "data\\pipe.paa\n");
       dir.Write("registry.txt", MakeToolRegistry());
     },
     1, "cannot copy data\\pipe.paa", [](const TempDir &dir, const auto &) {
       EXPECT_FALSE(fs::exists(dir / "work/tex/data/pipe.paa"));
     }},
    {"kovelize: a stale temporary of a killed run is removed", KOVELIZE_PATH, {"src", "dst"},
     [](const TempDir &dir) {
       dir.Write("work/src/walk.rtm", "animation");
       // No process ever has this id: it is above the largest the host gives.
       dir.Write("work/dst/walk.rtm.~tmp4999999-0", "left behind");
     },
     0, "", [](const TempDir &dir, const auto &) {
       EXPECT_FALSE(fs::exists(dir / "work/dst/walk.rtm.~tmp4999999-0"));
       // The conversion itself must still work: the leftover shares the target's name, and the
       // target has to hold the source's bytes, not "left behind".
       EXPECT_EQ(TempDir::Read(dir / "work/dst/walk.rtm"), "animation");
     }},
    {"ostmirel: a -dst that no source follows converts nothing", OSTMIREL_PATH, {"-bin", "victim.cpp", "-dst", "out.bin"},
     [](const TempDir &dir) { dir.Write("work/victim.cpp", "class Sample { value = 1; };\n"); }, 1, "",
     [](const TempDir &dir, const auto &r) {
       // The row's message is empty, so the usage text is looked for here, on standard error
       // alone.
       EXPECT_NE(r.err.find("Usage"), std::string::npos) << r.err;
       // victim.cpp is the one existing file on the command line, so it is compared in full to
       // show that it was not taken as an output.
       EXPECT_EQ(TempDir::Read(dir / "work/victim.cpp"), "class Sample { value = 1; };\n");
       EXPECT_FALSE(fs::exists(dir / "work/out.bin"));
     }},
    {"zolvatex: a source that matches nothing", ZOLVATEX_PATH, {"nosuch.png"},
     [](const TempDir &dir) {
       // A readable configuration is supplied so that the unmatched source is the only thing to
       // complain about; the check compares standard error as a whole, and any further line would
       // fail it.
       dir.Write("hints.cfg", "convertVersion = 8;\nclass textureHints {};\n");
       dir.Write("registry.txt", "[HKEY_LOCAL_MACHINE\\Software\\Kelmstor\\Glimvane]\nconfigPath=string:" +
                                     (dir / "hints.cfg") + "\n");
     },
     1, "",
     [](const TempDir &, const auto &r) { EXPECT_EQ(r.err, "Nothing matches nosuch.png\n"); }},
    {"bankinfo: -h", BANKINFO_PATH, {"-h"}, nullptr, 0, "",
     [](const TempDir &, const auto &r) { EXPECT_NE(r.out.find("usage: bankinfo"), std::string::npos) << r.out; }},
    {"bankinfo: a whole bank lists", BANKINFO_PATH, {"b.pbo"},
     [](const TempDir &dir) { dir.Write("work/b.pbo", StoredBank()); }, 0, "",
     [](const TempDir &, const auto &r) { EXPECT_NE(r.out.find("entries: 2"), std::string::npos) << r.out; }},
    {"bankinfo: an empty entry extracts to an empty file", BANKINFO_PATH, {"b.pbo", "empty.txt", "out.txt"},
     [](const TempDir &dir) { dir.Write("work/b.pbo", StoredBank()); }, 0, "",
     [](const TempDir &dir, const auto &) {
       // Read returns an empty string for a missing file as well, so it could not tell an empty
       // output from none. Existence and size are asked for directly.
       EXPECT_TRUE(fs::exists(dir / "work/out.txt"));
       EXPECT_EQ(fs::file_size(dir / "work/out.txt"), 0u);
     }},
    {"bankinfo: a missing file", BANKINFO_PATH, {"nosuch.pbo"}, nullptr, 1, "bankinfo: cannot open nosuch.pbo: not found",
     nullptr},
    {"bankinfo: an entry of a payload", BANKINFO_PATH, {"payload", "makerules.sh", "out.sh"},
     [](const TempDir &dir) { PackDefaultPayload(dir); }, 0, "",
     [](const TempDir &dir, const auto &) { EXPECT_EQ(TempDir::Read(dir / "work/out.sh"), "makeRules.sh"); }},
    {"bankinfo: an entry of a payload to standard output", BANKINFO_PATH, {"payload", "Kovelize\\Kovelize.map"},
     [](const TempDir &dir) { PackDefaultPayload(dir); }, 0, "",
     [](const TempDir &, const auto &r) { EXPECT_EQ(r.out, "Kovelize/Kovelize.map"); }},
    {"bankinfo: an entry a payload does not hold", BANKINFO_PATH, {"payload", "nothere.txt", "out.txt"},
     [](const TempDir &dir) { PackDefaultPayload(dir); }, 2, "bankinfo: no entry 'nothere.txt' in the volumes of the payload",
     [](const TempDir &dir, const auto &) { EXPECT_FALSE(fs::exists(dir / "work/out.txt")); }},
    {"bankinfo: an entry of a separate volume", BANKINFO_PATH, {"setup01.bin", "makerules.sh"},
     [](const TempDir &dir) { PackDefaultPayload(dir, true); }, 0, "",
     [](const TempDir &, const auto &r) { EXPECT_EQ(r.out, "makeRules.sh"); }},
    {"bankinfo: an empty file is no bank", BANKINFO_PATH, {"e.pbo"},
     [](const TempDir &dir) { dir.Write("work/e.pbo", ""); }, 1, "is not a bank", nullptr},
    {"bankinfo: a text file is no bank", BANKINFO_PATH, {"t.pbo"},
     [](const TempDir &dir) { dir.Write("work/t.pbo", "Hello World\n"); }, 1, "is not a bank", nullptr},
    {"bankinfo: a truncated bank does not list", BANKINFO_PATH, {"b.pbo"},
     [](const TempDir &dir) {
       std::string bank = StoredBank();
       // Listing the shortened bank is refused as a whole, with exit code 1. The row after it
       // extracts an entry from the same bytes and gets 2.
       dir.Write("work/b.pbo", bank.substr(0, bank.size() - 4));
     },
     1, "is not a bank", nullptr},
    {"bankinfo: an entry cut by the end of the file", BANKINFO_PATH, {"b.pbo", "hello.txt", "out.txt"},
     [](const TempDir &dir) {
       std::string bank = StoredBank();
       // The cut entry must not leave a partial out.txt, which could pass for a complete one.
       dir.Write("work/b.pbo", bank.substr(0, bank.size() - 4));
     },
     2, "reads short", [](const TempDir &dir, const auto &) { EXPECT_FALSE(fs::exists(dir / "work/out.txt")); }},
    {"bankinfo: an entry of 0xFFFFFFFF bytes", BANKINFO_PATH, {"b.pbo", "big.bin"},
     [](const TempDir &dir) {
       std::string bank = banktest::BankHead({{"prefix", "sample"}});
       // The header claims 4294967295 bytes, but just the 10 of "some bytes" follow. A size held
       // in a signed 32-bit number would turn into -1 here.
       banktest::PutHeader(bank, "big.bin", 0, 0, 0, 0, 0xFFFFFFFFu);
       // The header with the empty name closes the list of entries; the data begins after it.
       banktest::PutHeader(bank, "", 0, 0, 0, 0, 0);
       dir.Write("work/b.pbo", bank + "some bytes");
     },
     2, "reads short", [](const TempDir &, const auto &r) { EXPECT_TRUE(r.out.empty()); }},
    {"maketool: a source outside its folder", MAKETOOL_PATH, {"-C", ".", "/etc/passwd", "copy.txt"}, nullptr, 1,
     "refused", [](const TempDir &dir, const auto &) { EXPECT_FALSE(fs::exists(dir / "work/copy.txt")); }},
    {"maketool: a destination outside its folder", MAKETOOL_PATH, {"-C", ".", "data\\in.txt", "..\\escaped.txt"},
     [](const TempDir &dir) { dir.Write("work/data/in.txt", "text"); }, 1, "refused",
     [](const TempDir &dir, const auto &) { EXPECT_FALSE(fs::exists(dir / "escaped.txt")); }},
    {"setup-pack: no arguments", SETUP_PACK_PATH, {}, nullptr, 1, "usage: setup-pack", nullptr},
    {"setup-pack: an unknown option", SETUP_PACK_PATH, {"-x"}, nullptr, 1, "setup-pack: unknown option -x\nusage: setup-pack",
     nullptr},
    {"setup-pack: a missing tree", SETUP_PACK_PATH, {"-program", SETUP_PATH, "-files", "nosuch", "-out", "p"},
     nullptr, 1, "no folder nosuch", [](const TempDir &dir, const auto &) { EXPECT_FALSE(fs::exists(dir / "work/p")); }},
    {"setup-pack: an entry name that leaves the install folder", SETUP_PACK_PATH,
     {"-program", SETUP_PATH, "-files", "tree", "-out", "p"},
     [](const TempDir &dir) { dir.Write("work/tree/..\\outside", "x"); }, 1, "refused entry name",
     [](const TempDir &dir, const auto &) { EXPECT_FALSE(fs::exists(dir / "work/p")); }},
    {"setup-pack: -h", SETUP_PACK_PATH, {"-h"}, nullptr, 0, "",
     [](const TempDir &, const auto &r) { EXPECT_NE(r.out.find("-gz <wildcard>"), std::string::npos) << r.out; }},
    {"setup-pack: --help", SETUP_PACK_PATH, {"--help"}, nullptr, 0, "",
     [](const TempDir &, const auto &r) { EXPECT_NE(r.out.find("usage: setup-pack"), std::string::npos) << r.out; }},
    {"setup-pack: an empty tree", SETUP_PACK_PATH, {"-program", SETUP_PATH, "-files", "tree", "-out", "p"},
     [](const TempDir &dir) { fs::create_directories(dir / "work/tree"); }, 1, "the folder tree holds no files",
     [](const TempDir &dir, const auto &r) {
       // The packer must refuse before it creates its output.
       EXPECT_FALSE(fs::exists(dir / "work/p"));
       // Both texts are searched, since an assertion may show up on standard error or in the
       // debugger output. The exit code alone would not tell an orderly refusal from a failed
       // assertion that also ended with 1.
       EXPECT_EQ((r.err + r.debug).find("Assertion"), std::string::npos) << r.err << r.debug;
     }},
    {"setup-pack: a tree without a file the script installs", SETUP_PACK_PATH,
     {"-program", SETUP_PATH, "-files", "tree", "-out", "p"},
     [](const TempDir &dir) {
       // Eight of the nine names that PackDefaultPayload writes; zolvatex/zolvatex.exe is left
       // out, and the message must name exactly that one. A file added to the script has to be
       // added here too, or the packer may name another file first.
       for (const char *name : {"Plorvex.exe", "Kovelize/Kovelize.exe", "Ostmirel/Ostmirel.exe", "makeRules.sh",
                                "zolvatex/Glimvar.cfg", "Kovelize/Kovelize.map", "Ostmirel/Ostmirel.map",
                                "zolvatex/zolvatex.map"})
         dir.Write(std::string("work/tree/") + name, "x");
     },
     1, "the script installs zolvatex\\zolvatex.exe, which the tree does not hold",
     [](const TempDir &dir, const auto &) { EXPECT_FALSE(fs::exists(dir / "work/p")); }},
    {"setup: no arguments and no payload", SETUP_PATH, {}, nullptr, 1, "setup: this program holds no payload",
     [](const TempDir &, const auto &r) {
       // The message field covers the first complaint; this adds that the usage text comes with
       // it.
       EXPECT_NE(r.err.find("usage: setup"), std::string::npos) << r.err;
       EXPECT_EQ(r.err.find("MISSING"), std::string::npos) << r.err;
     }},
    {"setup: -h", SETUP_PATH, {"-h"}, nullptr, 0, "",
     [](const TempDir &, const auto &r) { EXPECT_NE(r.out.find("usage: setup"), std::string::npos) << r.out; }},
    {"setup: --help", SETUP_PATH, {"--help"}, nullptr, 0, "",
     [](const TempDir &, const auto &r) { EXPECT_NE(r.out.find("usage: setup"), std::string::npos) << r.out; }},
    {"setup: a missing payload", SETUP_PATH, {"nosuch"}, nullptr, 1, "setup: cannot read the payload nosuch",
     [](const TempDir &, const auto &r) { EXPECT_EQ(r.err.find("MISSING"), std::string::npos) << r.err; }},
    {"setup: a file that is no payload", SETUP_PATH, {"t.txt"},
     [](const TempDir &dir) { dir.Write("work/t.txt", "Hello World\n"); }, 1, "setup: t.txt is no installer payload",
     [](const TempDir &, const auto &r) { EXPECT_EQ(r.err.find("MISSING"), std::string::npos) << r.err; }},
    {"bankinfo: a payload lists its volumes", BANKINFO_PATH, {"payload"},
     [](const TempDir &dir) {
       // The full set of nine files, which is where the "entries: 9" below comes from. Adding a
       // name here changes that number.
       for (const char *name : {"Plorvex.exe", "Kovelize/Kovelize.exe", "Ostmirel/Ostmirel.exe", "makeRules.sh",
                                "zolvatex/Glimvar.cfg", "zolvatex/zolvatex.exe", "Kovelize/Kovelize.map",
                                "Ostmirel/Ostmirel.map", "zolvatex/zolvatex.map"})
         dir.Write(std::string("work/tree/") + name, "x");
       // Run in work/, so the payload lands where the row's own run looks for it.
       auto packed = testsupport::RunProgram(SETUP_PACK_PATH, {"-program", SETUP_PATH, "-files", "tree", "-out", "payload"},
                                             dir / "work");
       ASSERT_EQ(packed.exitCode, 0) << packed.err;
     },
     0, "",
     [](const TempDir &, const auto &r) {
       EXPECT_NE(r.out.find("an installer payload with 1 volume"), std::string::npos) << r.out;
       // The tree holds "Kovelize/Kovelize.exe", while the list shows the name in lower case and
       // with a backslash.
       EXPECT_NE(r.out.find("kovelize\\kovelize.exe"), std::string::npos) << r.out;
       EXPECT_NE(r.out.find("entries: 9"), std::string::npos) << r.out;
     }},
};

TEST(ProgramExitCodes, TableOfMissingMalformedAndHostileInput) {
  for (const Row &row : Rows) {
    SCOPED_TRACE(row.name);
    TempDir dir;
    // The child is started in this folder, so it must exist even for rows without a prepare;
    // otherwise the spawn fails and the exit code stays at -1.
    fs::create_directories(dir / "work");
    if (row.prepare) row.prepare(dir);
    // An ASSERT in a helper or lambda returns from that function only, so the failure is asked for
    // here. It ends the whole table, not just this row, while failed EXPECTs let the later rows
    // run.
    if (::testing::Test::HasFatalFailure()) return;
    // CT_REGISTRY is set for every row, so a value inherited from the tester's environment cannot
    // decide the result. Rows that write no registry.txt get the name of a file that does not
    // exist.
    std::string registry = fs::exists(dir / "registry.txt") ? dir / "registry.txt" : dir / "no-registry.txt";
    testsupport::RunResult r = testsupport::RunProgram(row.program, row.args, dir / "work", {{"CT_REGISTRY", registry}});
    // A negative or signalled end shows up here as well: -1 for a program that did not start, 137
    // for one killed at the limit.
    EXPECT_EQ(r.exitCode, row.exitCode) << r.err << r.debug;
    // An empty text would be found in any output, so it is skipped; such rows rely on the exit
    // code and their check.
    if (*row.message) {
      // CT_DEBUG_OUTPUT is not set above, so RunProgram collects the debugger output separately,
      // and a message may arrive by either way.
      EXPECT_NE((r.err + r.debug).find(row.message), std::string::npos) << "err: " << r.err << "\ndebug: " << r.debug;
    }
    // The TempDir still exists here, so check can look at the files the run left; they are removed
    // at the end of each pass.
    if (row.check) row.check(dir, r);
  }
}

} // namespace
