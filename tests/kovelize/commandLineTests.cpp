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

TEST_F(KovelizeRun, WrongArgumentCountsPrintUsageAndFail) {
  const std::vector<std::vector<std::string>> cases = {{}, {"a"}, {"a", "b", "c", "d"}, {"-silent", "a"}};
  for (const auto &args : cases) {
    auto result = testsupport::RunProgram(KOVELIZE_PATH, args, _dir.Path().string());
    EXPECT_EQ(result.exitCode, 1) << args.size();
    EXPECT_EQ(result.out.rfind("Usage:\nkovelize [options] source destination [wildcard]\n\nOptions:\n", 0), 0u)
        << result.out;
    EXPECT_NE(result.out.find("\t-skeleton=<name> which skeleton should be used for rtm kovelization "
                              "(default: VRN2_ManSkeleton)\n\n\n"),
              std::string::npos);
  }
}

TEST_F(KovelizeRun, BonesIntervalOutsideItsRangePrintsUsageAndFails) {
  _dir.Write("src/notes.txt", "x");
  for (const char *option : {"-targetBonesInterval=0", "-targetBonesInterval=129", "-targetBonesInterval=-3",
                             "-targetBonesInterval=many"}) {
    auto result = testsupport::RunProgram(KOVELIZE_PATH, {option, "src", "dst"}, _dir.Path().string());
    EXPECT_EQ(result.exitCode, 1) << option;
    EXPECT_EQ(result.out.rfind("Usage:", 0), 0u) << option;
  }
  for (const char *option : {"-targetBonesInterval=1", "-targetBonesInterval=128"}) {
    auto result = testsupport::RunProgram(KOVELIZE_PATH, {option, "src", "dst"}, _dir.Path().string());
    EXPECT_EQ(result.exitCode, 0) << option << result.out;
  }
}

TEST_F(KovelizeRun, UnknownOptionIsReportedAndSkipped) {
  _dir.Write("src/notes.txt", "x");
  auto result = testsupport::RunProgram(KOVELIZE_PATH, {"-bogus", "src", "dst"}, _dir.Path().string());
  EXPECT_NE(result.out.find("Unknown argument -bogus\n"), std::string::npos);
  EXPECT_EQ(result.exitCode, 0);
}

TEST_F(KovelizeRun, DestinationEqualToSourceIsRefused) {
  _dir.Write("src/a.p3d", "");
  for (const auto &dst : {"src", "src/", "./src"}) {
    auto result = Host({"src", dst});
    EXPECT_EQ(result.exitCode, 1) << dst;
    EXPECT_EQ(result.out.rfind("Usage:", 0), 0u) << dst;
    EXPECT_EQ(testsupport::TempDir::Read(_dir / "src/a.p3d"), "");
  }
}

TEST_F(KovelizeRun, WalkConvertsSubfoldersFirstAndGoesOnAfterAFailure) {
  _dir.Write("src/sub/b.p3d", "");
  _dir.Write("src/a.p3d", "");
  _dir.Write("src/bad.p3d", "fail\n");
  _dir.Write("src/notes.txt", "text");
  auto result = Host({"src", "dst"});
  size_t b = result.out.find("Convert model src\\sub\\b.p3d -> dst\\sub\\b.p3d\n");
  size_t a = result.out.find("Convert model src\\a.p3d -> dst\\a.p3d\n");
  ASSERT_NE(b, std::string::npos) << result.out;
  ASSERT_NE(a, std::string::npos) << result.out;
  EXPECT_LT(b, a);
  EXPECT_EQ(result.out.find("notes"), std::string::npos);
  EXPECT_NE(result.err.find("<model = \"src\\sub\\b.p3d\">\n</model>\n"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("Loading of model src\\bad.p3d failed\n"), std::string::npos);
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
  EXPECT_NE(excluded.out.find("src\\keep.p3d"), std::string::npos);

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
  EXPECT_NE(silent.err.find("Error in config A\\config.cpp"), std::string::npos) << silent.err;
  EXPECT_EQ(silent.err.find("Kovelize: "), std::string::npos);

  auto loud = Host({"-addon=A", "src", "dst"});
  EXPECT_EQ(testsupport::CountOccurrences(loud.err, "Kovelize: Error in config A\\config.cpp"), 1u) << loud.err;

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
  EXPECT_NE(result.err.find("Error in config tools\\bin\\config.cpp"), std::string::npos) << result.err;
}

} // namespace
