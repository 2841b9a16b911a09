// What a user reads on the console: every failure names its file and why,
// and a run over a sound tree stays short.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/support/rtmWriter.hpp"
#include "tests/support/runProgram.hpp"
#include "tests/support/tempDir.hpp"

namespace {

namespace fs = std::filesystem;

std::string Model() {
  p3dwriter::Level visual = p3dwriter::Grid(2, 2);
  visual.resolution = 1;
  return p3dwriter::WriteFile("MLOD", {visual});
}

// A raw animation of one bone that the folder's skeleton knows.
std::string Animation() {
  testsupport::RtmFile file;
  file.boneNames = {"pelvis"};
  for (int i = 0; i < 2; ++i) {
    testsupport::RtmPhase phase;
    phase.time = 0.5f * float(i);
    testsupport::RtmBoneTransform bone{"pelvis", {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, float(i), 0}};
    phase.bones = {bone};
    file.phases.push_back(phase);
  }
  return testsupport::WriteRtm(file);
}

constexpr const char *Skeletons =
    "class CfgSkeletons { class VRN2_ManSkeleton { skeletonInherit = \"\"; isDiscrete = 0;"
    " skeletonBones[] = {\"pelvis\", \"\"}; }; };\n";

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class KovelizeConsole : public ::testing::Test {
protected:
  testsupport::RunResult Run(const std::vector<std::string> &args, const std::string &fault = "") {
    testsupport::Environment env{{"CT_REGISTRY", _dir / "registry.txt"}};
    if (!fault.empty()) env.emplace_back("CT_FAULT_INJECT", fault);
    return testsupport::RunProgram(KOVELIZE_PATH, args, _dir.Path().string(), env);
  }
  testsupport::TempDir _dir;
};

// Each way a file fails: the exit code, and the line that names the file and
// the reason.
TEST_F(KovelizeConsole, EachFailureNamesTheFileAndTheReason) {
  struct Case {
    const char *name;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> options;
    const char *fault;
    const char *line;
  };
  const Case cases[] = {
      {"damaged model", {{"src/bad.p3d", "MLOD junk"}}, {}, "", "Loading of model src/bad.p3d failed: bad format"},
      {"disk full", {{"src/a.p3d", Model()}}, {}, "write:1", "Writing of model dst/a.p3d failed: disk full"},
      {"read-only", {{"src/a.p3d", Model()}}, {}, "rename:1",
       "Writing of model dst/a.p3d failed: read-only file system"},
      {"dependency file",
       {{"src/a.p3d", Model()}},
       {"-textures=T"},
       "openWrite:2",
       "Writing of dependency file dst/a.p3d.dep failed: disk full"},
      {"damaged world", {{"src/bad.wrp", "neither form of a world"}}, {}, "",
       "Conversion of world src/bad.wrp failed: bad format"},
      {"animation over a folder",
       {{"src/model.cfg", Skeletons}, {"src/a.rtm", Animation()}, {"dst/a.rtm/keep", ""}},
       {},
       "",
       "Writing of animation src/a.rtm failed: cannot write dst/a.rtm: a folder has that name"},
      {"animation, disk full", {{"src/model.cfg", Skeletons}, {"src/a.rtm", Animation()}}, {}, "write:1",
       "Writing of animation src/a.rtm failed: cannot write dst/a.rtm: disk full"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(_dir / "src");
    fs::remove_all(_dir / "dst");
    for (const auto &[name, bytes] : c.files) _dir.Write(name, bytes);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-silent", "src", "dst"});
    auto result = Run(args, c.fault);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find(std::string(c.line) + "\n"), std::string::npos) << result.err;
    EXPECT_NE(result.out.find(", 1 failed\n"), std::string::npos) << result.out;
  }
}

// A sound tree: a model, an animation with its skeleton and a textures list.
// Standard error stays short (the string table this test gives holds none of
// the program's texts: one line says so); the second run converts nothing.
TEST_F(KovelizeConsole, ASoundTreeWritesAFewLinesAndASecondRunConvertsNothing) {
  _dir.Write("kovelize/bin/config.cpp", "class CfgInGameUI { class DebugFont {}; };\n");
  _dir.Write("kovelize/bin/stringtable.csv", "LANGUAGE,English\n");
  _dir.Write("src/model.cfg", Skeletons);
  _dir.Write("src/a.p3d", Model());
  _dir.Write("src/sub/b.p3d", Model());
  _dir.Write("src/a.rtm", Animation());
  _dir.Write("src/textures.lst", "data\\t.paa\n");
  _dir.Write("data/t.paa", "texture");
  fs::create_directories(_dir / "T/data");
  _dir.Write("T/data/t.paa", "copy");

  auto first = Run({"-textures=T", "src", "dst"});
  EXPECT_EQ(first.exitCode, 0) << first.err;
  EXPECT_LT(Lines(first.err).size(), 20u) << first.err;
  EXPECT_EQ(first.err.find("Cannot register string"), std::string::npos);
  EXPECT_NE(first.out.find("3 converted, 1 up to date, 0 failed\n"), std::string::npos) << first.out;
  EXPECT_EQ(testsupport::TempDir::Read(_dir / "dst/a.rtm").substr(0, 4), "BMTR");

  auto second = Run({"-textures=T", "src", "dst"});
  EXPECT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(second.out.find("Convert "), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("0 converted, 4 up to date, 0 failed\n"), std::string::npos) << second.out;
}

} // namespace
