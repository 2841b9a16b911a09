/*
 * Checks crash reporting at two levels. The first tests call the naming functions, a CrashReport
 * object and the stack walk inside the test process. The rest copy a child program into a
 * temporary folder through CrashProbe, let it fault, freeze or stay alive, and judge its exit
 * code, its output and debug text, and the files it leaves beside itself. Those files are read
 * only after Run has returned.
 */
#include "El/Common/crashReport.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "El/Common/mapFile.hpp"
#include "tests/El/Common/childPrograms.hpp"
#include "tests/support/tempDir.hpp"

namespace {

using testsupport::TempDir;

std::string ReadAll(const std::string &path) { return TempDir::Read(path); }

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t CountOf(const std::string &text, const std::string &part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The dot in the folder "t.d" must not be taken for an extension: "/opt/t.d/kovelize" has none, so
// ".RPT" is appended, while "prog.x" loses its ".x".
TEST(CrashReportNames, OnlyTheProgramsOwnExtensionIsReplaced) {
  struct Case {
    const char *program, *report, *dump, *mini;
  } cases[] = {
      {"/opt/t.d/kovelize", "/opt/t.d/kovelize.RPT", "/opt/t.d/kovelize.zqdmp", "/opt/t.d/kovelize.mdmp"},
      {"/opt/tools/prog.exe", "/opt/tools/prog.RPT", "/opt/tools/prog.zqdmp", "/opt/tools/prog.mdmp"},
      {"/opt/tools/prog.x", "/opt/tools/prog.RPT", "/opt/tools/prog.zqdmp", "/opt/tools/prog.mdmp"},
      {"prog", "prog.RPT", "prog.zqdmp", "prog.mdmp"},
  };
  for (const Case &c : cases) {
    std::string report = ReportFileNameFor(c.program);
    EXPECT_EQ(report, c.report) << c.program;
    // Both dump names are derived from the report name, not from the program name.
    EXPECT_EQ(StackDumpNameFor(report, nullptr), c.dump) << c.program;
    EXPECT_EQ(MiniDumpNameFor(report), c.mini) << c.program;
  }
  // The suffix goes between the stem and the new extension.
  EXPECT_EQ(StackDumpNameFor("/a/b.RPT", "_frozen"), "/a/b_frozen.zqdmp");
}

// These are Windows status codes; the child tests below expect the same codes and names for faults
// that arrive as signals.
TEST(CrashReportNames, ExceptionNames) {
  EXPECT_STREQ(GetExceptionName(0xC0000005u), "ACCESS_VIOLATION");
  EXPECT_STREQ(GetExceptionName(0xC0000094u), "INT_DIVIDE_BY_ZERO");
  EXPECT_STREQ(GetExceptionName(0xC00000FDu), "STACK_OVERFLOW");
  EXPECT_STREQ(GetExceptionName(0x80000003u), "BREAKPOINT");
}

// A report object as under a debugger: no filter, no file until one is named.
TEST(CrashReportFile, SetReportFileKeepsTheLastTwoMegabytesFromALineStart) {
  TempDir dir;
  std::string name = dir / "big.RPT";
  {
    // The inner scope closes the stream, so the whole file is on disk before the report object
    // opens it.
    std::ofstream out(name, std::ios::binary);
    std::string line(99, 'x');
    line += '\n';
    // 31457 lines of 100 bytes plus the 10-byte last line make 3145710 bytes, well above the limit
    // of 0x200000 (2097152).
    for (int i = 0; i < 3 * 1024 * 1024 / 100; ++i) out << line;
    out << "last line\n";
  }
  CrashReport report(true);
  report.SetReportFile(name.c_str());
  std::string kept = ReadAll(name);
  // Moving the cut forward to a line start costs less than one 100-byte line: 20971 full lines and
  // the last line make 2097110 bytes, inside both bounds.
  EXPECT_LE(kept.size(), 0x200000u);
  EXPECT_GT(kept.size(), 0x200000u - 200);
  EXPECT_EQ(kept.substr(0, 100), std::string(99, 'x') + "\n"); // starts at a line start
  EXPECT_EQ(kept.substr(kept.size() - 10), "last line\n");
  EXPECT_FALSE(std::filesystem::exists(name + ".tmp"));
}

TEST(CrashReportFile, SmallReportIsLeftAlone) {
  TempDir dir;
  std::string name = dir.Write("small.RPT", "one\r\ntwo\r\n");
  CrashReport report(true);
  report.SetReportFile(name.c_str());
  // Naming a file writes nothing into it, not even the header block.
  EXPECT_EQ(ReadAll(name), "one\r\ntwo\r\n");
}

TEST(CrashReportFile, SameTextWithStackWritesTheCallStackOnce) {
  TempDir dir;
  std::string name = dir / "texts.RPT";
  CrashReport report(true);
  report.SetReportFile(name.c_str());
  // Calls 1, 3 and 4 write a call stack; call 2 repeats a known text and writes the text alone.
  // That gives "something odd" three times and three stacks.
  report.ReportCallStack("something odd", true, false);
  report.ReportCallStack("something odd", true, false);
  report.ReportCallStack("another text", true, false);
  report.ReportCallStack("something odd", true, true); // always
  report.CloseFile();
  std::string text = ReadAll(name);
  EXPECT_EQ(CountOf(text, "something odd\r\n"), 3u);
  EXPECT_EQ(CountOf(text, "Call stack:"), 3u);
  // The header block comes once, when the file is first opened.
  EXPECT_EQ(CountOf(text, "=====================================================================\r\n"), 2u);
}

volatile bool UseFramePointer = true; // read at run time, so the function is not cloned per value

// Without noinline the function could lose its own frame, and the first address would then lie in
// the test body instead.
__attribute__((noinline)) int CallStackOfTheCaller(uint64_t *addresses) {
  // Goes in as the room in the array and comes back as the number of entries filled.
  int count = 16;
  CrashReport::GetCallStack(addresses, count, UseFramePointer, nullptr);
  return count;
}

TEST(CrashReportStacks, CallStackStartsAtTheCallerAndFollowsItsCallers) {
  uint64_t addresses[16] = {};
  UseFramePointer = true;
  int count = CallStackOfTheCaller(addresses);
  ASSERT_GE(count, 2);
  uint64_t start = 0, size = 0;
  ASSERT_TRUE(Platform::ProgramCodeSection(start, size));
  // The first entry lies in CallStackOfTheCaller, just after its call.
  uint64_t function = reinterpret_cast<uint64_t>(&CallStackOfTheCaller);
  // The entry is a return address, so it lies strictly after the function's first byte.
  EXPECT_GT(addresses[0], function);
  EXPECT_LT(addresses[0], function + 1024); // instrumented builds make it larger
  // The upper bound is inclusive because a return address can equal the end of the section when a
  // call is its last instruction.
  for (int i = 1; i < count; ++i) EXPECT_TRUE(addresses[i] >= start && addresses[i] <= start + size) << i;
  uint64_t scanned[16] = {};
  UseFramePointer = false;
  EXPECT_GE(CallStackOfTheCaller(scanned), 2);
  // Only the first address has to agree; the walk without frame pointers may find other callers
  // after it.
  EXPECT_EQ(scanned[0], addresses[0]);
}

// ---- the child program ------------------------------------------------------------------

TEST(CrashReportChild, NullWriteLeavesReportAndDumpAndEndsBySigsegv) {
  TempDir dir;
  crashtest::CrashProbe probe(dir);
  std::string programBefore = ReadAll(probe.program);
  testsupport::RunResult run = probe.Run({"null"});
  // A program killed by a signal is given as 128 plus the signal number: SIGSEGV is 11 on Linux,
  // so 139.
  EXPECT_EQ(run.exitCode, 128 + SIGSEGV) << run.err;
  std::string report = ReadAll(probe.folder + "/crashprobe.RPT");
  ASSERT_FALSE(report.empty()) << run.err;
  std::string line69(69, '=');
  // Position 0 ties the header to the very start of the file: two empty lines, a 69-character
  // rule, then the program path.
  EXPECT_EQ(report.find("\r\n\r\n" + line69 + "\r\n== " + probe.program + "\r\n== "), 0u) << report;
  EXPECT_NE(report.find("crashprobe null\r\n" + line69 + "\r\n"), std::string::npos);
  EXPECT_NE(report.find("Exe timestamp: "), std::string::npos);
  EXPECT_NE(report.find("Current time:  "), std::string::npos);
  EXPECT_NE(report.find(std::string(55, '=') + "\r\n" + std::string(55, '-') + "\r\n"), std::string::npos);
  EXPECT_NE(report.find("Exception code: C0000005 ACCESS_VIOLATION at "), std::string::npos);
  EXPECT_NE(report.find("Version 0.00.0\r\n"), std::string::npos);
  EXPECT_NE(report.find("Fault address:  "), std::string::npos);
  EXPECT_NE(report.find("Fault code bytes:"), std::string::npos);
  EXPECT_NE(report.find("\r\nRegisters:\r\nRAX:"), std::string::npos);
  EXPECT_NE(report.find("CS:RIP:"), std::string::npos);
  EXPECT_NE(report.find("Call stack:"), std::string::npos);
  // "empty 0" means the map gave symbols; the test without a map file expects "empty 1".
  EXPECT_NE(report.find("mapfile: " + probe.program + ".map (empty 0)"), std::string::npos);
  EXPECT_NE(report.find("Stack frames used"), std::string::npos);
  // The map file names the faulting function and its caller.
  EXPECT_NE(report.find("+ CrashByNullWrite()"), std::string::npos) << report;
  EXPECT_NE(report.find("+ main"), std::string::npos) << report;
  EXPECT_NE(report.find("error: Minidump is unavailable, dlghelp.dll load error...\r\nThe stack dump is written to " +
                        probe.folder + "/crashprobe.zqdmp in its place.\r\n"),
            std::string::npos)
      << report;
  EXPECT_NE(run.debug.find("Unhandled exception."), std::string::npos);

  std::string dump = ReadAll(probe.folder + "/crashprobe.zqdmp");
  ASSERT_GE(dump.size(), 17u);
  // The explicit length keeps the zero byte in the expected text; a plain literal would end before
  // it.
  EXPECT_EQ(dump.substr(0, 5), std::string("STK7\0", 5));
  int32_t format, contextSize;
  // The fields start at the unaligned offsets 5 and 17, so they are copied out rather than read
  // through an int32_t pointer.
  std::memcpy(&format, dump.data() + 5, 4);
  std::memcpy(&contextSize, dump.data() + 17, 4);
  EXPECT_EQ(format, 104);
  EXPECT_EQ(contextSize, 156);
  // Length 11 takes in the terminating zero, so the stored name must end right there.
  EXPECT_NE(dump.find(std::string("crashprobe\0", 11)), std::string::npos);

  // Nothing is written into the program or beside its folder.
  EXPECT_EQ(ReadAll(probe.program), programBefore);
  for (const auto &entry : std::filesystem::directory_iterator(dir.Path()))
    EXPECT_EQ(entry.path().filename(), "t.d") << "unexpected " << entry.path();
}

TEST(CrashReportChild, DivideByZeroIsNamed) {
  TempDir dir;
  crashtest::CrashProbe probe(dir);
  testsupport::RunResult run = probe.Run({"divide"});
  // On Linux an integer division by zero arrives as SIGFPE, signal 8, so the code is 136.
  EXPECT_EQ(run.exitCode, 128 + SIGFPE) << run.err;
  std::string report = ReadAll(probe.folder + "/crashprobe.RPT");
  EXPECT_NE(report.find("Exception code: C0000094 INT_DIVIDE_BY_ZERO at "), std::string::npos) << report;
  EXPECT_NE(report.find("+ CrashByDivide(int)"), std::string::npos) << report;
}

TEST(CrashReportChild, NoMapFileSaysSoAndListsNoFrames) {
  TempDir dir;
  crashtest::CrashProbe probe(dir);
  // The map has to go before the run, since the child looks for it beside itself when it writes
  // the report.
  std::filesystem::remove(probe.program + ".map");
  testsupport::RunResult run = probe.Run({"null"});
  EXPECT_EQ(run.exitCode, 128 + SIGSEGV) << run.err;
  std::string report = ReadAll(probe.folder + "/crashprobe.RPT");
  EXPECT_NE(report.find("mapfile: " + probe.program + ".map (empty 1)"), std::string::npos) << report;
  EXPECT_EQ(report.find("Stack frames used"), std::string::npos);
}

TEST(CrashReportChild, MapFileIsReadByTheFirstReportMovedToTheLoadedProgramAndAStaleOneSaysSo) {
  TempDir dir;
  crashtest::CrashProbe probe(dir);
  testsupport::RunResult run = probe.Run({"lazy"});
  // The child prints the state around its first report: no symbols before it, a loaded table with
  // rows after it.
  EXPECT_EQ(run.out, "before=0 after=1 rows=1\n") << run.err;
  EXPECT_NE(ReadAll(probe.folder + "/crashprobe.RPT").find("Hello World\r\n"), std::string::npos);
  EXPECT_EQ(run.debug.find("Applying offset"), std::string::npos) << run.debug; // the load base: routine
  // The same map with the known function's row moved by 0x1000.
  std::string map = ReadAll(probe.program + ".map");
  size_t row = map.find("?KnownFunctionAddress@@YAXXZ");
  ASSERT_NE(row, std::string::npos);
  // Skips the symbol name up to the next space, then the padding, to reach the first digit of the
  // address column.
  size_t address = map.find_first_not_of(' ', map.find(' ', row));
  unsigned long long value = std::stoull(map.substr(address, 16), nullptr, 16) + 0x1000;
  // Sixteen hex digits and the terminator. The fixed width lets the replacement fill the same
  // columns, as in 0000000140001000 becoming 0000000140002000.
  char moved[17];
  std::snprintf(moved, sizeof(moved), "%016llX", value);
  map.replace(address, 16, moved);
  std::filesystem::remove(probe.program + ".map");
  dir.Write("t.d/crashprobe.map", map);
  run = probe.Run({"lazy"});
  // With only this row moved, the table no longer agrees with the loaded program, and the debug
  // text mentions the offset.
  EXPECT_NE(run.debug.find("Applying offset"), std::string::npos) << run.debug;
}

// ---- the freeze watchdog in the child -------------------------------------------------------

TEST(FreezeWatchdogChild, SilenceBeyondTheLimitGivesAFrozenReport) {
  TempDir dir;
  crashtest::CrashProbe probe(dir);
  // The arguments are the mode, the silent time and the limit in milliseconds: 5000 ms of silence
  // against a limit of 1500.
  testsupport::RunResult run = probe.Run({"freeze", "5000", "1500"});
  // A frozen report does not end the program; the child wakes up and returns normally.
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.debug.find("No alive in 1500\n"), std::string::npos) << run.debug;
  std::string report = ReadAll(probe.folder + "/crashprobe.RPT");
  size_t begin = report.find("===FROZEN====>>>>>>BEG\r\n");
  size_t end = report.find("===FROZEN====>>>>>>END\r\n");
  ASSERT_NE(begin, std::string::npos) << report;
  ASSERT_NE(end, std::string::npos);
  EXPECT_LT(begin, end);
  // Searching only between the two markers keeps text elsewhere in the report from satisfying the
  // checks.
  std::string block = report.substr(begin, end - begin);
  EXPECT_NE(block.find("Registers:"), std::string::npos);
  // The paused main thread's frames lead back to main. Under ThreadSanitizer
  // the thread is paused inside the sanitizer's sleep, which breaks the frame
  // chain, so the frames cannot be checked there.
  if (!crashtest::ThreadSanitized()) {
    EXPECT_NE(block.find("+ main"), std::string::npos) << block;
  }
}

TEST(FreezeWatchdogChild, LongLimitGivesOnlyTheTwoSecondDebugLine) {
  TempDir dir;
  crashtest::CrashProbe probe(dir);
  // 6500 ms of silence never reaches the 20000 ms limit but is long enough for the two-second line
  // to repeat.
  testsupport::RunResult run = probe.Run({"freeze", "6500", "20000"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_GE(CountOf(run.debug, "No alive in 2000 ms\n"), 2u) << run.debug;
  // Each of these lines comes with its hint line, so the counts must match.
  EXPECT_EQ(CountOf(run.debug, "No alive in 2000 ms\n"), CountOf(run.debug, "  check another threads -- add ProgressRefresh()\n"));
  EXPECT_EQ(run.debug.find("No alive in 10000"), std::string::npos);
  EXPECT_EQ(ReadAll(probe.folder + "/crashprobe.RPT").find("FROZEN"), std::string::npos);
}

TEST(FreezeWatchdogChild, GlobalAliveFeedsTheWatchdog) {
  TempDir dir;
  crashtest::CrashProbe probe(dir);
  // The child calls GlobalAlive about every 50 ms. The run outlasts both the 1500 ms limit and the
  // two-second line, so a watchdog that was not fed would show up in the debug text.
  testsupport::RunResult run = probe.Run({"alive", "3500", "1500"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.debug.find("No alive in"), std::string::npos) << run.debug;
}

TEST(FreezeWatchdogChild, SwitchesReachTheProgram) {
  TempDir dir;
  crashtest::CrashProbe probe(dir);
  EXPECT_EQ(probe.Run({"state"}).out, "watchdog=1 filter=1\n");
  // The switch stops the watchdog alone; the crash filter stays installed. The child also reads
  // this argument as a time, which "state" does not use.
  EXPECT_EQ(probe.Run({"state", "-NoFreezeCheck"}).out, "watchdog=0 filter=1\n");
}

} // namespace
