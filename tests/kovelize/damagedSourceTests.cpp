// kovelize over damaged sources beside good ones: binary models with bytes
// changed or cut, raw animations cut short, a model configuration that cannot
// be read, and folder links that lead back into the tree. A damaged file
// fails alone: a message names it, nothing is written for it, the good files
// convert and the run exits 1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <filesystem>
#include <string>
#include <vector>

#include "El/ParamFile/paramBin.hpp"
#include "El/ParamFile/paramFile.hpp"
#include "El/QStream/qstream.hpp"
#include "tests/lib/Shape/editableModelWriter.hpp"
#include "tests/lib/Shape/shapeFixtures.hpp"
#include "tests/support/rtmWriter.hpp"
#include "tests/support/runProgram.hpp"
#include "tests/support/tempDir.hpp"

namespace {

namespace fs = std::filesystem;

testsupport::RunResult RunOn(const testsupport::TempDir &dir, const std::vector<std::string> &args) {
  return testsupport::RunProgram(KOVELIZE_PATH, args, dir.Path().string(), {{"CT_REGISTRY", dir / "registry.txt"}});
}

// Two visual levels and a closed geometry level: the binary form streams
// the first visual level (read when the model is written out again) and
// keeps the others in its header.
std::string StreamedLevelsModel() {
  using namespace p3dwriter;
  Level visual = Grid(4, 4);
  visual.resolution = 1;
  Level lower = Grid(2, 2);
  lower.resolution = 2;
  Level geometry;
  geometry.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  geometry.normals = {{0, 1, 0}};
  geometry.faces = TetrahedronFaces();
  geometry.resolution = 1e13f;
  geometry.tags = {Mass({1, 2, 3, 4})};
  return WriteFile("MLOD", {visual, lower, geometry});
}

// Names of the files in a folder, sorted (a left temporary file shows here).
std::vector<std::string> FilesIn(const testsupport::TempDir &dir, const std::string &folder) {
  return shapetest::ListFolder(dir / folder);
}

} // namespace

TEST(KovelizeDamagedSources, DamagedBinaryModelsFailAloneAndLeaveNothing) {
  testsupport::TempDir dir;
  dir.Write("made/m.p3d", StreamedLevelsModel());
  auto made = RunOn(dir, {"made", "binary"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  const std::string good = testsupport::TempDir::Read(dir / "binary/m.p3d");
  // The offsets below lie in the levels of this model's binary form.
  ASSERT_EQ(good.size(), 1933u);

  // Cuts, and changed bytes in the level that the binary form streams (its
  // record is read only when the level is needed).
  struct Damage {
    std::string name;
    std::string bytes;
  };
  auto changed = [&good](size_t at) {
    std::string bytes = good;
    bytes[at] = static_cast<char>(~bytes[at]);
    return bytes;
  };
  const std::vector<Damage> damages = {
      {"cut_header.p3d", good.substr(0, 12)},
      {"cut_half.p3d", good.substr(0, good.size() / 2)},
      {"cut_last_byte.p3d", good.substr(0, good.size() - 1)},
      // The streamed level's summary in the header, and its record.
      {"changed_summary.p3d", changed(270)},
      {"changed_record_start.p3d", changed(1068)},
      {"changed_record_faces.p3d", changed(1166)},
      {"changed_record_sections.p3d", changed(1316)},
      {"changed_record_end.p3d", changed(1456)},
  };
  dir.Write("src/a_good.p3d", good);
  for (const Damage &d : damages) dir.Write("src/" + d.name, d.bytes);
  dir.Write("src/z_good.p3d", good);

  auto run = RunOn(dir, {"src", "dst"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  for (const Damage &d : damages) {
    EXPECT_NE(run.err.find("Loading of model src/" + d.name + " failed"), std::string::npos) << d.name << run.err;
    EXPECT_FALSE(fs::exists(dir / ("dst/" + d.name))) << d.name;
  }
  EXPECT_EQ(FilesIn(dir, "dst"), (std::vector<std::string>{"a_good.p3d", "z_good.p3d"}));
  EXPECT_EQ(testsupport::TempDir::Read(dir / "dst/z_good.p3d"), testsupport::TempDir::Read(dir / "dst/a_good.p3d"));
}

namespace {

// A textured triangle and a memory level holding the named point "zamerny"
// (the aiming centre): the binary form keeps both levels in its header.
std::string MemoryPointModel() {
  using namespace p3dwriter;
  Level visual = Triangle("data\\a_co.paa");
  Level memory;
  memory.points = {{0.5f, 0.5f, 0.5f}};
  memory.tags = {Selection("zamerny", {1}, {})};
  memory.resolution = 1e15f;
  return WriteFile("MLOD", {visual, memory});
}

} // namespace

// The memory level marked streamed in the binary form: its record is read
// when it is locked, its positions only when its geometry is. Asking its
// named points before that finds no position; the model still converts.
TEST(KovelizeDamagedSources, AMemoryLevelWithoutPositionsIsNoCrash) {
  testsupport::TempDir dir;
  dir.Write("made/m.p3d", MemoryPointModel());
  auto made = RunOn(dir, {"made", "binary"});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  std::string damaged = testsupport::TempDir::Read(dir / "binary/m.p3d");
  // Byte 267 holds the memory level's "permanent" flag in this model's
  // binary form.
  ASSERT_EQ(damaged.size(), 799u);
  ASSERT_EQ(damaged[267], 1);
  damaged[267] = 0;
  dir.Write("src/m.p3d", damaged);
  auto run = RunOn(dir, {"src", "dst"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(fs::exists(dir / "dst/m.p3d"));
}

// An expression item of a model's "sections[]" in the source tree's
// configuration is read after the tree's configuration was merged and its
// own file is gone.
TEST(KovelizeDamagedSources, AnExpressionInAModelsSectionsIsNoCrash) {
  testsupport::TempDir dir;
  dir.Write("src/box.p3d", MemoryPointModel());
  dir.Write("src/config.cpp", "class CfgModels { class box { sections[] = {@\"a\", \"b\", {@\"c\"}}; }; };\n");
  auto run = RunOn(dir, {"src", "dst"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(fs::exists(dir / "dst/box.p3d"));
}

namespace {

constexpr const char *DamageTestSkeletons =
    "class CfgSkeletons {\n"
    "  class VRN2_ManSkeleton { skeletonInherit = \"\"; isDiscrete = 0;\n"
    "    skeletonBones[] = {\"pelvis\", \"\", \"spine\", \"pelvis\"}; };\n"
    "};\n";

// Phases of two known bones; each record is 4 + 2 * 80 bytes after a header
// of 8 + 12 + 8 + 2 * 32 bytes.
std::string RawAnimation(int phases) {
  testsupport::RtmFile file;
  file.boneNames = {"pelvis", "spine"};
  for (int i = 0; i < phases; ++i) {
    testsupport::RtmPhase phase;
    phase.time = float(i) / float(phases);
    for (const char *bone : {"pelvis", "spine"}) {
      testsupport::RtmBoneTransform t{bone, {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, float(i), 0}};
      phase.bones.push_back(t);
    }
    file.phases.push_back(phase);
  }
  return testsupport::WriteRtm(file);
}

constexpr size_t RawHeaderSize = 8 + 12 + 8 + 2 * 32;
constexpr size_t RawPhaseSize = 4 + 2 * 80;

} // namespace

TEST(KovelizeDamagedSources, RawAnimationsCutShortFailAndWriteNothing) {
  testsupport::TempDir dir;
  dir.Write("src/model.cfg", DamageTestSkeletons);
  // Five phases are read on demand, three as the file is opened: both ways
  // must notice the end of the file.
  const std::string five = RawAnimation(5), three = RawAnimation(3);
  ASSERT_EQ(five.size(), RawHeaderSize + 5 * RawPhaseSize);
  struct Cut {
    const char *name;
    std::string bytes;
  };
  const std::vector<Cut> cuts = {
      {"after_header.rtm", five.substr(0, RawHeaderSize)},
      {"after_first_phase.rtm", five.substr(0, RawHeaderSize + RawPhaseSize)},
      {"after_fourth_phase.rtm", five.substr(0, RawHeaderSize + 4 * RawPhaseSize)},
      {"inside_a_time.rtm", five.substr(0, RawHeaderSize + 2 * RawPhaseSize + 2)},
      {"inside_a_bone_name.rtm", five.substr(0, RawHeaderSize + RawPhaseSize + 4 + 10)},
      {"inside_the_last_phase.rtm", five.substr(0, five.size() - 7)},
      {"inside_a_short_one.rtm", three.substr(0, three.size() - 30)},
  };
  for (const Cut &c : cuts) dir.Write(std::string("src/") + c.name, c.bytes);
  dir.Write("src/whole.rtm", five);
  // Files that are no raw animation are copied as they are.
  dir.Write("src/text.rtm", "no animation\n");

  auto run = RunOn(dir, {"src", "dst"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  for (const Cut &c : cuts) {
    EXPECT_NE(run.err.find(std::string("Loading of animation src/") + c.name + " failed"), std::string::npos)
        << c.name << run.err;
    EXPECT_FALSE(fs::exists(dir / (std::string("dst/") + c.name))) << c.name;
  }
  EXPECT_EQ(FilesIn(dir, "dst"), (std::vector<std::string>{"text.rtm", "whole.rtm"}));
  EXPECT_EQ(testsupport::TempDir::Read(dir / "dst/whole.rtm").substr(0, 4), "BMTR");
  EXPECT_EQ(testsupport::TempDir::Read(dir / "dst/text.rtm"), "no animation\n");
}

TEST(KovelizeDamagedSources, AnUnreadableModelConfigurationFailsTheFilesThatNeedIt) {
  testsupport::TempDir dir;
  dir.Write("made/m.p3d", StreamedLevelsModel());
  ASSERT_EQ(RunOn(dir, {"made", "binary"}).exitCode, 0);
  const std::string binary = testsupport::TempDir::Read(dir / "binary/m.p3d");
  ASSERT_FALSE(binary.empty());

  // The editable model and the raw animation are read with the folder's
  // configuration; the binary model and a file that is no animation are not.
  dir.Write("src/model.cfg", "class CfgSkeletons {\n  class Broken {\n");
  dir.Write("src/editable.p3d", StreamedLevelsModel());
  dir.Write("src/raw.rtm", RawAnimation(2));
  dir.Write("src/binary.p3d", binary);
  dir.Write("src/text.rtm", "no animation\n");
  auto run = RunOn(dir, {"src", "dst"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_GE(testsupport::CountOccurrences(run.err, "Model configuration src/model.cfg could not be read"), 2u)
      << run.err;
  EXPECT_NE(run.err.find("Loading of model src/editable.p3d failed"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Loading of animation src/raw.rtm failed"), std::string::npos) << run.err;
  EXPECT_EQ(FilesIn(dir, "dst"), (std::vector<std::string>{"binary.p3d", "text.rtm"}));

  // Read whole again, the configuration lets both convert.
  dir.Write("src/model.cfg", DamageTestSkeletons);
  auto again = RunOn(dir, {"src", "dst"});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_TRUE(fs::exists(dir / "dst/editable.p3d"));
  EXPECT_TRUE(fs::exists(dir / "dst/raw.rtm"));
}

// A configuration of the source tree that cannot be read fails the run with
// one line naming it and why; what can be converted still is.
TEST(KovelizeDamagedSources, UnreadableTreeConfigurationsFailTheRun) {
  const std::string text = "class CfgModels { class box { sections[] = {\"a\"}; }; };\n";
  ParamFile parsed;
  ASSERT_EQ(parsed.ParseText(text.data(), text.size(), "config.cpp"), LSOK);
  QOStrStream saved;
  ASSERT_TRUE(ParamFileSaveBin(parsed, saved));
  const std::string binary(saved.Data(), saved.DataSize());
  ASSERT_GT(binary.size(), 16u);
  {
    // Whole, the binary form is read without a complaint.
    testsupport::TempDir dir;
    dir.Write("src/a.p3d", MemoryPointModel());
    dir.Write("src/config.bin", binary);
    auto run = RunOn(dir, {"src", "dst"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
  }
  {
    // Every cut of it, each in a folder of its own, fails once.
    testsupport::TempDir dir;
    dir.Write("src/a.p3d", MemoryPointModel());
    for (size_t size = 0; size < binary.size(); ++size)
      dir.Write("src/cut" + std::to_string(size) + "/config.bin", binary.substr(0, size));
    auto run = RunOn(dir, {"src", "dst"});
    EXPECT_EQ(run.exitCode, 1);
    for (size_t size = 0; size < binary.size(); ++size)
      EXPECT_EQ(testsupport::CountOccurrences(run.err, "Reading of configuration src/cut" + std::to_string(size) +
                                                           "/config.bin failed: bad format\n"),
                1u)
          << size;
    EXPECT_NE(run.out.find("1 converted, 0 up to date, " + std::to_string(binary.size()) + " failed"),
              std::string::npos)
        << run.out;
  }
  enum class Kind { Bytes, Fifo, Folder };
  struct Case {
    std::string name;
    Kind kind;
    std::string bytes;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"config.bin", Kind::Bytes, "", "bad format"},
      {"config.bin", Kind::Bytes, binary.substr(0, 9), "bad format"},
      {"config.bin", Kind::Bytes, binary.substr(0, binary.size() / 2), "bad format"},
      {"config.bin", Kind::Bytes, binary.substr(0, binary.size() - 1), "bad format"},
      // The parser's place and cause stand for "bad format".
      {"config.cpp", Kind::Bytes, "class CfgModels { class box {",
       "line 1: src\\sub\\config.cpp/CfgModels/box/: Missing '}'"},
      {"config.cpp", Kind::Fifo, "", "not a regular file"},
      {"config.bin", Kind::Fifo, "", "not a regular file"},
      {"config.cpp", Kind::Folder, "", "not a regular file"},
  };
  for (const Case &c : cases) {
    testsupport::TempDir dir;
    dir.Write("src/a.p3d", MemoryPointModel());
    const fs::path config = dir / ("src/sub/" + c.name);
    if (c.kind == Kind::Bytes) dir.Write("src/sub/" + c.name, c.bytes);
    fs::create_directories(config.parent_path());
    if (c.kind == Kind::Fifo) {
      ASSERT_EQ(mkfifo(config.c_str(), 0644), 0);
    }
    if (c.kind == Kind::Folder) fs::create_directory(config);
    auto run = RunOn(dir, {"src", "dst"});
    const std::string what = c.name + " (" + std::to_string(c.bytes.size()) + " bytes)";
    EXPECT_EQ(run.exitCode, 1) << what << run.err;
    EXPECT_EQ(testsupport::CountOccurrences(run.err, "Reading of configuration src/sub/" + c.name + " failed: " +
                                                         c.reason + "\n"),
              1u)
        << what << run.err;
    EXPECT_NE(run.out.find("1 converted, 0 up to date, 1 failed"), std::string::npos) << what << run.out;
    EXPECT_TRUE(fs::exists(dir / "dst/a.p3d")) << what;
  }
}

// A model configuration in the way of an editable model's conversion that is
// no regular file fails that conversion and says so.
TEST(KovelizeDamagedSources, AModelConfigurationThatIsNoFileFailsItsModels) {
  for (bool fifo : {true, false}) {
    testsupport::TempDir dir;
    dir.Write("src/box.p3d", MemoryPointModel());
    const fs::path config = dir / "src/model.cfg";
    if (fifo) {
      ASSERT_EQ(mkfifo(config.c_str(), 0644), 0);
    } else {
      fs::create_directory(config);
    }
    auto run = RunOn(dir, {"src", "dst"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find("Model configuration src/model.cfg could not be read: not a regular file\n"
                           "Loading of model src/box.p3d failed: its model configuration could not be read\n"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(dir / "dst/box.p3d"));
  }
}

// Sources that are no regular file say so.
TEST(KovelizeDamagedSources, AFifoInPlaceOfASourceIsNotARegularFile) {
  testsupport::TempDir dir;
  dir.Write("src/m/good.p3d", MemoryPointModel());
  dir.Write("src/model.cfg", DamageTestSkeletons);
  struct Case {
    const char *name, *line;
  } cases[] = {
      {"src/m/pipe.p3d", "Loading of model src/m/pipe.p3d failed: not a regular file\n"},
      {"src/m/pipe.wrp", "Conversion of world src/m/pipe.wrp failed: not a regular file\n"},
      {"src/m/pipe.rtm", "Reading of animation src/m/pipe.rtm failed: not a regular file\n"},
  };
  for (const Case &c : cases) ASSERT_EQ(mkfifo((dir / c.name).c_str(), 0644), 0) << c.name;
  auto run = RunOn(dir, {"src", "dst"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  for (const Case &c : cases) EXPECT_EQ(testsupport::CountOccurrences(run.err, c.line), 1u) << c.name << run.err;
  EXPECT_EQ(run.err.find("permission denied"), std::string::npos) << run.err;
  EXPECT_TRUE(fs::exists(dir / "dst/m/good.p3d"));
}

TEST(KovelizeDamagedSources, LinksBackIntoTheWalkAreNotFollowed) {
  testsupport::TempDir dir;
  dir.Write("src/a.p3d", StreamedLevelsModel());
  dir.Write("src/models/b.p3d", StreamedLevelsModel());
  fs::create_directory_symlink(".", dir / "src/self");
  fs::create_directory_symlink("..", dir / "src/models/up");
  // A link to a folder outside the way down is walked like the folder.
  dir.Write("other/c.p3d", StreamedLevelsModel());
  fs::create_directory_symlink("../other", dir / "src/other");

  auto run = RunOn(dir, {"src", "dst"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  for (const char *model : {"src/a.p3d", "src/models/b.p3d", "src/other/c.p3d"})
    EXPECT_EQ(testsupport::CountOccurrences(run.out, std::string("Convert model ") + model + " "), 1u)
        << model << run.out;
  EXPECT_EQ(testsupport::CountOccurrences(run.out, "Convert model"), 3u) << run.out;
  for (const char *link : {"src/self", "src/models/up"})
    EXPECT_EQ(testsupport::CountOccurrences(run.err, std::string("Folder ") + link + " is not followed"), 1u)
        << link << run.err;
  EXPECT_FALSE(fs::exists(dir / "dst/self"));
  EXPECT_TRUE(fs::exists(dir / "dst/other/c.p3d"));
}
