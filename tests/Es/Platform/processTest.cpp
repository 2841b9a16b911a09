/*
 * Checks starting and ending child processes, joining and splitting command lines, message boxes
 * and loading shared libraries. The test program serves as its own child: tests spawn ModulePath()
 * with ChildSwitch, and RunAsChild, called while globals are initialised, does the child's job and
 * exits before main. Command line, box capture, library folders and working folder belong to the
 * whole process, so tests that change them clear or restore them at their end.
 */
#include "Es/Platform/errors.hpp"
#include "Es/Platform/files.hpp"
#include "Es/Platform/library.hpp"
#include "Es/Platform/messageBox.hpp"
#include "Es/Platform/process.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/support/tempDir.hpp"

namespace fs = std::filesystem;
using namespace Platform;

namespace {

constexpr const char *ChildSwitch = "--platform-test-child";

// When this test program is started by the tests below as a child, it does
// the child's job before any test runs: argument 2 is the exit code (or
// "sleep"); argument 3, when given, a file that receives the working folder
// and the remaining arguments, one per line.
int RunAsChild() {
  // No argv is at hand before main, so the arguments come from the kernel, which ends each one
  // with a zero byte.
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  // Empty arguments are kept: the bytes of a, zero, zero, b, zero give "a", "" and "b". The last
  // zero adds no further argument, because pos then equals the size.
  for (size_t pos = 0; pos < all.size();) {
    size_t end = all.find('\0', pos);
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(pos, end - pos));
    pos = end + 1;
  }
  // An ordinary start of the test program ends here and goes on to main.
  if (args.size() < 3 || args[1] != ChildSwitch) return 0;
  if (args.size() > 3) {
    // The stream has to be closed by the end of this block, since _Exit below neither runs
    // destructors nor flushes streams.
    std::ofstream out(args[3], std::ios::binary);
    out << fs::current_path().string() << "\n";
    for (size_t i = 4; i < args.size(); ++i) out << args[i] << "\n";
  }
  // Far longer than the 50 ms wait of the timeout test. Left alone, the child would exit with 0,
  // as atoi finds no number in "sleep".
  if (args[2] == "sleep") std::this_thread::sleep_for(std::chrono::seconds(30));
  std::_Exit(std::atoi(args[2].c_str()));
}
// The value is of no interest; initialising it is what makes the call happen before main.
const int GChildCheck = RunAsChild();

} // namespace

TEST(Process, ChildExitCodeIsReturned) {
  for (const char *code : {"0", "7", "255"}) {
    Process child;
    ASSERT_TRUE(SpawnProcess(ModulePath(), {ChildSwitch, code}, child)) << GetLastError();
    // A value no child here exits with, so an exit code that was not stored shows up.
    uint32_t exitCode = 12345;
    ASSERT_EQ(WaitProcess(child, WaitInfinite, exitCode), WaitResult::Exited);
    EXPECT_EQ(exitCode, static_cast<uint32_t>(std::atoi(code)));
    // A second wait reports the same.
    EXPECT_EQ(WaitProcess(child, 0, exitCode), WaitResult::Exited);
    EXPECT_EQ(exitCode, static_cast<uint32_t>(std::atoi(code)));
  }
}

TEST(Process, ArgumentsReachTheChildUnchangedInItsWorkingFolder) {
  testsupport::TempDir dir;
  fs::create_directories(dir.Path() / "Work Dir");
  std::string report = dir / "report.txt";
  // A shell on the way would expand or run the last two arguments; "touch x" would leave a file x
  // in the working folder, which the end of the test looks for.
  std::vector<std::string> args = {ChildSwitch, "3", report, "two words", "quote \" inside", "$(touch x); `y` | z", "*"};
  Process child;
  // The folder is given with a backslash and in another case, and must still lead to "Work Dir".
  ASSERT_TRUE(SpawnProcess(ModulePath(), args, child, dir.Path().string() + "\\WORK DIR"));
  uint32_t exitCode = 0;
  ASSERT_EQ(WaitProcess(child, 10000, exitCode), WaitResult::Exited);
  EXPECT_EQ(exitCode, 3u);
  std::string expected = (dir.Path() / "Work Dir").string() + "\ntwo words\nquote \" inside\n$(touch x); `y` | z\n*\n";
  EXPECT_EQ(testsupport::TempDir::Read(report), expected);
  EXPECT_FALSE(fs::exists(dir.Path() / "Work Dir" / "x"));
}

TEST(Process, MissingProgramFailsWithSystemCodes) {
  testsupport::TempDir dir;
  // A missing file in an existing folder, a missing folder, and a bare name without any folder are
  // told apart by their codes.
  struct Case {
    std::string program;
    uint32_t code;
  } cases[] = {
      {dir / "missing.exe", ErrorFileNotFound},
      {dir / "no folder/missing.exe", ErrorPathNotFound},
      {"no-such-program-of-the-tests", ErrorFileNotFound},
  };
  for (const Case &c : cases) {
    Process child;
    EXPECT_FALSE(SpawnProcess(c.program, {}, child)) << c.program;
    EXPECT_EQ(GetLastError(), c.code) << c.program;
    EXPECT_FALSE(child.IsValid());
  }
}

TEST(Process, WaitTimesOutAndTerminateSetsTheExitCode) {
  Process child;
  ASSERT_TRUE(SpawnProcess(ModulePath(), {ChildSwitch, "sleep"}, child));
  uint32_t exitCode = 0;
  EXPECT_EQ(WaitProcess(child, 50, exitCode), WaitResult::TimedOut);
  EXPECT_EQ(GetLastError(), ErrorWaitTimeout);
  // The child would never report 42 by itself, so the later wait must return the code handed over
  // here.
  ASSERT_TRUE(TerminateProcess(child, 42));
  ASSERT_EQ(WaitProcess(child, 10000, exitCode), WaitResult::Exited);
  EXPECT_EQ(exitCode, 42u);
}

TEST(Process, CommandLineIsQuotedAsOnTheOriginalSystem) {
  const char *argv[] = {"/opt/My Tools/kit", "plain", "two words", "say \"hi\"", "C:\\my dir\\", "", "a\\\\b"};
  SetCommandLine(7, argv);
  EXPECT_EQ(CommandLineArguments().size(), 7u);
  EXPECT_EQ(CommandLine(),
            "\"/opt/My Tools/kit\" plain \"two words\" \"say \\\"hi\\\"\" \"C:\\my dir\\\\\" \"\" a\\\\b");
  SetCommandLine(0, nullptr);
  EXPECT_EQ(CommandLine(), "");
}

TEST(Process, SplitCommandLineFollowsTheOriginalSystemsRules) {
  // Two backslashes before a quote mark give one backslash and the mark still opens or closes; a
  // single one makes the mark plain text, so 4\"5 gives 4"5. Inside quotes a doubled mark stands
  // for one. An unclosed quote runs to the end of the text.
  struct Case {
    const char *text;
    std::vector<std::string> arguments;
  } cases[] = {
      {"", {}},
      {"  a \t b  ", {"a", "b"}},
      {"\"two words\" x", {"two words", "x"}},
      {"a\\b c\\", {"a\\b", "c\\"}},
      {"\\\\\"quoted\\\\\"", {"\\quoted\\"}},
      {"4\\\"5", {"4\"5"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"\"", {""}},
      {"pre\"mid dle\"post", {"premid dlepost"}},
      {"\"open end", {"open end"}},
  };
  for (const Case &c : cases) EXPECT_EQ(SplitCommandLine(c.text), c.arguments) << c.text;
  // What CommandLine joins, SplitCommandLine takes apart again.
  const char *argv[] = {"x", "two words", "say \"hi\"", "C:\\my dir\\", "", "a\\\\b"};
  SetCommandLine(6, argv);
  std::vector<std::string> expected(argv, argv + 6);
  EXPECT_EQ(SplitCommandLine(CommandLine()), expected);
  SetCommandLine(0, nullptr);
}

TEST(Process, OnlyTheTwoHelpFormsAskForHelp) {
  for (const char *help : {"-h", "--help"}) EXPECT_TRUE(IsHelpArgument(help)) << help;
  for (const char *other : {"", "h", "-H", "-help", "--h", "--help=1", "/h"}) EXPECT_FALSE(IsHelpArgument(other)) << other;
}

TEST(Process, ModulePathNamesThisProgram) {
  std::string path = ModulePath();
  ASSERT_FALSE(path.empty());
  // Compares the files themselves, so another spelling of the path would do as well.
  EXPECT_TRUE(fs::equivalent(path, "/proc/self/exe"));
  EXPECT_EQ(fs::path(path).parent_path().string(), ModuleFolder());
}

namespace {
// CaptureBox has no parameter for a target, so it collects its lines in this global.
std::string GCaptured;
void CaptureBox(const char *title, const char *text) { GCaptured += std::string(title) + "|" + text + "\n"; }
} // namespace

TEST(MessageBox, LineOnStandardErrorOrCapture) {
  testing::internal::CaptureStderr();
  ShowMessageBox("Converter", "Error: cannot open 'a b.cfg'");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Converter: Error: cannot open 'a b.cfg'\n");
  GCaptured.clear();
  MessageBoxCapture previous = SetMessageBoxCapture(CaptureBox);
  ShowMessageBox("T", "x");
  SetMessageBoxCapture(previous);
  EXPECT_EQ(GCaptured, "T|x\n");
}

namespace {
// A folder of the host that holds the C library, to load a real library from.
std::string SystemLibraryFolder() {
  for (const char *folder : {"/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib64", "/usr/lib64", "/lib"})
    if (fs::exists(fs::path(folder) / "libc.so.6")) return folder;
  return std::string();
}

class WorkingFolder {
public:
  explicit WorkingFolder(const fs::path &folder) : _previous(fs::current_path()) { fs::current_path(folder); }
  ~WorkingFolder() { fs::current_path(_previous); }

private:
  fs::path _previous;
};
} // namespace

TEST(Library, LoadsFromConfiguredFoldersThroughTheNameMap) {
  std::string folder = SystemLibraryFolder();
  if (folder.empty()) GTEST_SKIP() << "no C library found";
  // Mapped in one case and loaded in another, so the lookup must ignore case.
  MapLibraryName("System.DLL", "libc.so.6");
  SetLibraryFolders({"relative/ignored", folder});
  std::unique_ptr<Library> lib = LoadLibrary("system.dll");
  ASSERT_TRUE(lib);
  EXPECT_EQ(lib->Path(), folder + "/libc.so.6");
  EXPECT_NE(lib->Get<int (*)()>("getpid"), nullptr);
  EXPECT_EQ(lib->Symbol("no_such_symbol_here"), nullptr);
  EXPECT_EQ(GetLastError(), ErrorProcNotFound);
  SetLibraryFolders({});
}

TEST(Library, NeverLoadsFromTheWorkingFolder) {
  std::string folder = SystemLibraryFolder();
  if (folder.empty()) GTEST_SKIP() << "no C library found";
  testsupport::TempDir dir;
  // Copies of a real library, so that a refusal below cannot come from a file that is unfit to
  // load.
  fs::copy_file(fs::path(folder) / "libc.so.6", dir.Path() / "libplanted.so");
  fs::create_directories(dir.Path() / "sub");
  fs::copy_file(fs::path(folder) / "libc.so.6", dir.Path() / "sub" / "libplanted.so");
  // Declared after dir and so destroyed before it: the process leaves the folder first.
  WorkingFolder wf(dir.Path());
  MapLibraryName("planted.dll", "libplanted.so");
  MapLibraryName("escape.dll", "sub/libplanted.so");
  // Seen from the working folder, both entries do hold libplanted.so; they must be passed over
  // because they are relative.
  SetLibraryFolders({".", "sub"});
  EXPECT_FALSE(LoadLibrary("planted.dll"));
  EXPECT_EQ(GetLastError(), ErrorModNotFound);
  EXPECT_FALSE(LoadLibrary("escape.dll"));
  EXPECT_FALSE(LoadLibrary("libplanted.so"));
  SetLibraryFolders({});
}
