// The converter started as a program: usage, options, the folder walk and the
// configuration errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/runProgram.hpp"
#include "tests/support/tempDir.hpp"

namespace {

// Number of times part occurs in text.
class KovelizeRun : public ::testing::Test {
protected:
  void SetUp() override {
    // Never the user's registry store: an empty one of this test.
    setenv("CT_REGISTRY", (_dir / "registry.txt").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("CT_REGISTRY");
  }
  testsupport::RunResult Host(const std::vector<std::string> &args) {
    return testsupport::RunProgram(KOVELIZE_HOST_PATH, args, _dir.Path().string());
  }
  testsupport::TempDir _dir;
};

// Each command line that cannot be used: the exit code, what standard error
// says first, and that nothing was converted or created.
TEST_F(KovelizeRun, CommandLinesThatCannotBeUsedConvertNothing) {
  _dir.Write("src/a.p3d", "");
  struct Case {
    std::vector<std::string> args;
    const char *firstLine; // of standard error
  };
  const Case cases[] = {
      {{}, "No source and destination folders given\nUsage:"},
      {{"a"}, "No destination folder given\nUsage:"},
      {{"src", "dst", "*", "extra", "more"},
       "Too many arguments: extra and what follows it (a source, a destination and a wildcard at most)\nUsage:"},
      {{"-silent", "src"}, "No destination folder given\nUsage:"},
      {{"-bogus", "src", "dst"}, "Unknown argument -bogus"},
      {{"-silent", "--textures=T", "src", "dst"}, "Unknown argument --textures=T"},
      {{"-", "src", "dst"}, "Unknown argument -"},
      {{"-targetBonesInterval=0", "src", "dst"}, "Option -targetBonesInterval=0: the number of bones must be 1 to 128"},
      {{"-targetBonesInterval=129", "src", "dst"}, "Option -targetBonesInterval=129: the number of bones must be 1 to 128"},
      {{"-targetBonesInterval=many", "src", "dst"}, "Option -targetBonesInterval=many: the number of bones must be 1 to 128"},
      {{"nothere", "dst"}, "Source folder nothere not found\nUsage:"},
      {{"src/a.p3d", "dst"}, "Source src/a.p3d is not a folder\nUsage:"},
      {{"src", "./src/"}, "Source and destination are the same folder: src"},
      {{"src", "src/out"},
       "Destination src/out is inside the source folder src: its outputs would be converted again\nUsage:"},
      {{"src", "./src//deeper/out/"}, "Destination ./src/deeper/out is inside the source folder src"},
      // Options that name a file or folder that is not there.
      {{"-exclude=nosuch.txt", "src", "dst"}, "Option -exclude=nosuch.txt: the file nosuch.txt cannot be read: not found\nUsage:"},
      {{"-exclude=src", "src", "dst"}, "Option -exclude=src: the file src cannot be read: not a regular file\nUsage:"},
      {{"-exclude=", "src", "dst"}, "Option -exclude= names nothing\nUsage:"},
      {{"-addon=nosuchaddon", "src", "dst"}, "Option -addon=nosuchaddon: the folder nosuchaddon not found\nUsage:"},
      {{"-addon=src/a.p3d", "src", "dst"}, "Option -addon=src/a.p3d: src/a.p3d is not a folder\nUsage:"},
      {{"-binpath=nosuchbin", "src", "dst"}, "Option -binpath=nosuchbin: the folder nosuchbin not found\nUsage:"},
      {{"src", "dst", "-binpath=nosuchbin"}, "Option -binpath=nosuchbin: the folder nosuchbin not found\nUsage:"},
      {{"-addon=", "-binpath=x", "src", "dst"},
       "Option -addon= names nothing\nOption -binpath=x: the folder x not found\nUsage:"},
  };
  for (const Case &c : cases) {
    std::string line;
    for (const std::string &a : c.args) line += a + " ";
    auto result = Host(c.args);
    EXPECT_EQ(result.exitCode, 1) << line;
    EXPECT_EQ(result.err.rfind(c.firstLine, 0), 0u) << line << "\n" << result.err;
    // The reason, then the usage text.
    EXPECT_NE(result.err.find("\nkovelize -h explains every option.\n"), std::string::npos) << line << result.err;
    EXPECT_EQ(result.out, "") << line;
    EXPECT_FALSE(std::filesystem::exists(_dir / "dst")) << line;
    EXPECT_FALSE(std::filesystem::exists(_dir / "src/out")) << line;
    EXPECT_FALSE(std::filesystem::exists(_dir / "src/deeper")) << line;
  }
  // A usage text after a mistake says where the options are explained.
  auto usage = Host({"-bogus", "src", "dst"});
  EXPECT_NE(usage.err.find("\t-skeleton=<name> which skeleton should be used for rtm kovelization "
                           "(default: VRN2_ManSkeleton)\n\n\nkovelize -h explains every option.\n"),
            std::string::npos)
      << usage.err;
  // A missing source is the one reason the run gives.
  EXPECT_EQ(Host({"-silent", "nothere", "dst"}).err.find("Usage:"), std::string("Source folder nothere not found\n").size());
}

TEST_F(KovelizeRun, HelpExplainsEveryOptionAndConvertsNothing) {
  _dir.Write("src/a.p3d", "");
  for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
           {"-h"}, {"--help"}, {"-silent", "-h", "src", "dst"}, {"-bogus", "--help"}}) {
    auto result = testsupport::RunProgram(KOVELIZE_PATH, args, _dir.Path().string());
    EXPECT_EQ(result.exitCode, 0) << args[0];
    EXPECT_EQ(result.err, "") << args[0];
    EXPECT_EQ(result.out.rfind("Usage:\nkovelize [options] source destination [wildcard]\n\nOptions:\n", 0), 0u)
        << result.out;
    for (const char *option : {"wildcard", "-textures=", "-exclude=", "-norecurse", "-addon=", "-binpath=", "-QL1",
                               "-always", "-silent", "-maxProcesses=", "-targetBonesInterval=", "-skeleton=",
                               "-h, --help"})
      EXPECT_NE(result.out.find(std::string("\n  ") + option), std::string::npos) << option;
    EXPECT_FALSE(std::filesystem::exists(_dir / "dst"));
  }
}

TEST_F(KovelizeRun, DestinationEqualToSourceIsRefused) {
  _dir.Write("src/a.p3d", "");
  for (const auto &dst : {"src", "src/", "./src"}) {
    auto result = Host({"src", dst});
    EXPECT_EQ(result.exitCode, 1) << dst;
    EXPECT_NE(result.err.find("Usage:"), std::string::npos) << dst;
    EXPECT_EQ(testsupport::TempDir::Read(_dir / "src/a.p3d"), "");
  }
}

// A wildcard is checked against the whole tree: one that matches no file of
// a kind the converter converts says so and fails; one that matches only
// files that are up to date does not.
TEST_F(KovelizeRun, AWildcardThatMatchesNothingSaysSo) {
  _dir.Write("src/sub/a.p3d", "");
  _dir.Write("src/notes.txt", "");
  auto none = Host({"src", "dst", "*.xyz"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.out, "0 converted, 0 up to date, 0 failed\n");
  EXPECT_NE(none.err.find("No model, world, animation or textures.lst in src matches *.xyz\n"), std::string::npos)
      << none.err;
  EXPECT_EQ(Host({"src", "dst", "*.txt"}).exitCode, 1);

  auto deep = Host({"src", "dst", "A.*"});
  EXPECT_EQ(deep.exitCode, 0) << deep.err;
  EXPECT_NE(deep.out.find("1 converted, 0 up to date, 0 failed\n"), std::string::npos) << deep.out;
  // Without a wildcard a tree with nothing to convert is no failure.
  _dir.Write("empty/notes.txt", "");
  EXPECT_EQ(Host({"empty", "dst"}).exitCode, 0);
}

TEST_F(KovelizeRun, WalkConvertsSubfoldersFirstAndGoesOnAfterAFailure) {
  _dir.Write("src/sub/b.p3d", "");
  _dir.Write("src/a.p3d", "");
  _dir.Write("src/bad.p3d", "fail\n");
  _dir.Write("src/notes.txt", "text");
  auto result = Host({"src", "dst"});
  size_t b = result.out.find("Convert model src/sub/b.p3d -> dst/sub/b.p3d\n");
  size_t a = result.out.find("Convert model src/a.p3d -> dst/a.p3d\n");
  ASSERT_NE(b, std::string::npos) << result.out;
  ASSERT_NE(a, std::string::npos) << result.out;
  EXPECT_LT(b, a);
  EXPECT_EQ(result.out.find("notes"), std::string::npos);
  EXPECT_NE(result.debug.find("<model = \"src/sub/b.p3d\">\n</model>\n"), std::string::npos) << result.debug;
  EXPECT_NE(result.err.find("Loading of model src/bad.p3d failed: bad format\n"), std::string::npos);
  // The closing line counts the files.
  EXPECT_EQ(result.out.substr(result.out.rfind("Convert")), "Convert model src/bad.p3d -> dst/bad.p3d\n2 converted, 0 up to date, 1 failed\n");
  EXPECT_EQ(testsupport::TempDir::Read(_dir / "dst/sub/b.p3d"), "binary model of src\\sub\\b.p3d\n");
  EXPECT_EQ(testsupport::TempDir::Read(_dir / "dst/a.p3d"), "binary model of src\\a.p3d\n");
  EXPECT_FALSE(std::filesystem::exists(_dir / "dst/bad.p3d"));
  // The failed model ends the run with a failure code once all else is done.
  EXPECT_EQ(result.exitCode, 1);
}

TEST_F(KovelizeRun, ExcludeListAndNoRecurseSkipWhatTheyName) {
  _dir.Write("src/Sub/b.p3d", "");
  _dir.Write("src/subway/c.p3d", "");
  _dir.Write("src/a.p3d", "");
  _dir.Write("src/keep.p3d", "");
  _dir.Write("exclude.txt", "; comment\n\nSUB*\na.P3D\n");
  auto excluded = Host({"-exclude=exclude.txt", "src", "dst"});
  EXPECT_EQ(excluded.exitCode, 0);
  EXPECT_EQ(testsupport::CountOccurrences(excluded.out, "Convert model"), 1u) << excluded.out;
  EXPECT_NE(excluded.out.find("src/keep.p3d"), std::string::npos);

  auto flat = Host({"-norecurse", "src", "out"});
  EXPECT_EQ(testsupport::CountOccurrences(flat.out, "Convert model"), 2u) << flat.out;
  EXPECT_EQ(flat.out.find("Sub"), std::string::npos);

  auto wildcard = Host({"src", "out2", "k*.p3d"});
  EXPECT_EQ(testsupport::CountOccurrences(wildcard.out, "Convert model"), 1u) << wildcard.out;
}

TEST_F(KovelizeRun, AddonConfigErrorShowsMessageBoxUnlessSilent) {
  _dir.Write("A/config.cpp", "class CfgX { value = ;; class }\n");
  _dir.Write("src/notes.txt", "");
  auto silent = Host({"-silent", "-addon=A", "src", "dst"});
  EXPECT_NE(silent.err.find("Error in config A/config.cpp"), std::string::npos) << silent.err;
  EXPECT_EQ(silent.err.find("Kovelize: "), std::string::npos);

  auto loud = Host({"-addon=A", "src", "dst"});
  EXPECT_EQ(testsupport::CountOccurrences(loud.err, "Kovelize: Error in config A/config.cpp"), 1u) << loud.err;

  _dir.Write("B/config.cpp", "class CfgY { value = 1; };\n");
  auto clean = Host({"-addon=B", "src", "dst"});
  EXPECT_EQ(clean.err.find("Error in config"), std::string::npos) << clean.err;
}

// The main configuration (under -binpath=) and the source tree's
// configurations are evaluated: an __EVAL over an enum constant gives the
// access mode that locks a class against the later merge, an __EXEC runs, and
// the evaluator's messages come from the string table loaded beside it.
TEST_F(KovelizeRun, ConfigurationsEvaluateExpressionsAndEnums) {
  _dir.Write("tools/bin/config.cpp",
             "enum { Open, AddOnly, Locked };\n"
             "class CfgEvaluated { access = __EVAL(AddOnly + 1); size = 1; };\n"
             "__EXEC(echo str Locked);\n");
  _dir.Write("tools/bin/stringtable.csv", "LANGUAGE,English\nSTR_EVAL_NUM,a number is missing here\n");
  _dir.Write("src/config.cpp", "class CfgEvaluated { size = 2; };\n__EXEC(echo 1 +);\n");
  auto result = testsupport::RunProgram(KOVELIZE_PATH, {"-silent", "-binpath=tools", "src", "dst"},
                                        _dir.Path().string());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const std::string &debug = result.debug;
  EXPECT_NE(debug.find("Trying to modify read-only entry tools\\bin\\config.cpp/CfgEvaluated.** Update **"),
            std::string::npos)
      << debug;
  EXPECT_TRUE(debug.rfind("2\n", 0) == 0 || debug.find("\n2\n") != std::string::npos) << debug;
  EXPECT_NE(debug.find("a number is missing here"), std::string::npos) << debug;
  EXPECT_EQ(debug.find("Cannot evaluate"), std::string::npos) << debug;
}

TEST_F(KovelizeRun, BrokenMainConfigurationIsReported) {
  _dir.Write("tools/bin/config.cpp", "class CfgX { value = 1; };\nclass Broken z\n");
  _dir.Write("src/notes.txt", "");
  auto result = testsupport::RunProgram(KOVELIZE_PATH, {"-silent", "-binpath=tools", "src", "dst"},
                                        _dir.Path().string());
  EXPECT_NE(result.err.find("Error in config tools/bin/config.cpp"), std::string::npos) << result.err;
}

} // namespace
