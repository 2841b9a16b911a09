// Every program's help: on standard output with exit code 0, and exit code 1
// with the reason on standard error when standard output cannot take it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/runProgram.hpp"
#include "tests/support/tempDir.hpp"

extern char **environ;

namespace {

struct HelpProgram {
  const char *name;
  const char *path;
};

const HelpProgram HelpPrograms[] = {
    {"ostmirel", OSTMIREL_PATH}, {"zolvatex", ZOLVATEX_PATH}, {"kovelize", KOVELIZE_PATH},
    {"setup", SETUP_PATH},       {"setup-pack", SETUP_PACK_PATH}, {"bankinfo", BANKINFO_PATH},
    {"maketool", MAKETOOL_PATH},
};

// Runs the program with its standard output on outputPath (opened for
// writing) and its standard error into a file; the exit code and the error text.
std::pair<int, std::string> RunWithOutputOn(const std::string &program, const std::vector<std::string> &args,
                                            const std::string &outputPath, const testsupport::TempDir &dir) {
  const std::string errPath = dir / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (std::string &a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t child = -1;
  const int started = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return {-1, "cannot start"};
  int status = 0;
  if (waitpid(child, &status, 0) != child) return {-1, "lost"};
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return {code, testsupport::TempDir::Read(errPath)};
}

TEST(HelpOutput, EveryProgramPrintsItsHelpOnStandardOutputWithZero) {
  for (const HelpProgram &p : HelpPrograms) {
    for (const char *option : {"-h", "--help"}) {
      testsupport::TempDir dir;
      testsupport::RunResult r = testsupport::RunProgram(p.path, {option}, dir.Path().string(),
                                                         {{"CT_SETUP_UI", "unattended"}});
      EXPECT_EQ(r.exitCode, 0) << p.name << " " << option << "\n" << r.err;
      EXPECT_NE(r.out.find("sage"), std::string::npos) << p.name << " " << option << "\n" << r.out;
      EXPECT_EQ(r.err, "") << p.name << " " << option;
    }
  }
}

// As `cat` does: a printed result that cannot be written ends the run with 1.
TEST(HelpOutput, HelpThatCannotBeWrittenEndsWithOne) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const HelpProgram &p : HelpPrograms) {
    testsupport::TempDir dir;
    auto [code, err] = RunWithOutputOn(p.path, {"-h"}, "/dev/full", dir);
    EXPECT_EQ(code, 1) << p.name << "\n" << err;
    EXPECT_EQ(err, std::string(p.name) + ": cannot write the standard output: The disk is full.\n") << p.name;
  }
}

} // namespace
