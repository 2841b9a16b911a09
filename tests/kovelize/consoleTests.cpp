// What a user reads on the console: every failure names its file and why,
// a run over a sound tree stays short, and the engine's own lines stay in
// the debugger output.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/lib/Landscape/editableWorldWriter.hpp"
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

  // Without "-textures=" the list is found and not read: the count leaves
  // it out.
  auto third = Run({"src", "dst"});
  EXPECT_EQ(third.exitCode, 0) << third.err;
  EXPECT_NE(third.out.find("Found src/textures.lst, inserting textures not linked by .p3d-s...\n"), std::string::npos)
      << third.out;
  EXPECT_NE(third.out.find("0 converted, 3 up to date, 0 failed\n"), std::string::npos) << third.out;
}

// ---- a small world tree of the kind a user starts with ----

// The main configuration a user writes first: the world class with its
// weather, the water surface and the location types. It has no
// "DefaultWorld", no "CfgInGameUI" and no string table, so the engine reads
// many entries it does not find, and its sea and shore materials are empty.
constexpr const char *HillsConfig = R"(class CfgSurfaces
{
	class Water { files = "water"; rough = 0; dust = 0; soundEnviron = "water"; };
};
class CfgLocationTypes
{
	class Mount { drawStyle = "Mount"; importance = 0; };
	class Name { drawStyle = "Name"; importance = 5; };
};
class CfgWorlds
{
	class hills
	{
		class Rain { texture = ""; };
		class Weather
		{
			class ThunderboltNorm { model = ""; soundFar[] = {"", 1, 1}; soundNear[] = {"", 1, 1}; };
			class ThunderboltHeavy { model = ""; soundFar[] = {"", 1, 1}; soundNear[] = {"", 1, 1}; };
			class Overcast { class Clear { overcast = 0; sky = ""; skyR = ""; horizon = ""; alpha = 0; bright = 1; speed = 0; through = 1; cloudDiffuse = 0; waves = 0; lightingOvercast = 0; }; };
			class Lighting { class Day { overcast = 0; }; };
		};
		LandGrid = 50;
		midDetailTexture = ""; seaTexture = ""; seaMaterial = ""; shoreMaterial = "";
		shoreFoamMaterial = ""; shoreWetMaterial = ""; clouds[] = {"", "", "", ""};
		clutterGrid = 1; clutterDist = 50; noDetailDist = 40; fullDetailDist = 10;
	};
};
)";

// An editable world of 8 x 8 squares of 50 m with a hill in the middle, over
// terrain vertices per side (32: four per square side; 8: the old form's
// one per square), all squares of one terrain material.
std::string HillsWorld(int terrain) {
  editworld::World w;
  w.version = 8;
  w.landX = w.landZ = 8;
  w.terrainX = w.terrainZ = terrain;
  w.grid = 50;
  for (int z = 0; z < terrain; ++z)
    for (int x = 0; x < terrain; ++x) {
      const float d = std::hypot(float(x - terrain / 2), float(z - terrain / 2));
      w.heights.push_back(5.0f + 40.0f * std::exp(-d * d / 40.0f));
    }
  w.texIndex.assign(64, 1);
  w.textures = {{""}, {"data\\ground.qzmat"}};
  return w.Bytes();
}

void WriteHillsTree(const testsupport::TempDir &dir) {
  dir.Write("bin/config.cpp", HillsConfig);
  dir.Write("data/ground.qzmat", "pixelShaderID=\"TerrainX\"; vertexShaderID=\"Terrain\";\n");
  dir.Write("src/hills.wrp", HillsWorld(32));
}

constexpr const char *OldFormReason =
    "Conversion of world src/hills.wrp failed: the old form (-QL1) holds one terrain vertex per land square, and "
    "this world's terrain is finer\n";

// With the debugger output off, the console holds the program's own lines
// only: the conversion and the closing count on standard output, and on
// standard error nothing but each failure with its reason.
TEST_F(KovelizeConsole, WithTheDebuggerOutputOffOnlyTheProgramsOwnLinesAreShown) {
  struct Case {
    const char *name;
    std::vector<std::string> options;
    int terrain;
    bool mainConfig;
    int exitCode;
    const char *out;
    std::string err;
  };
  const Case cases[] = {
      {"converted", {"-binpath=."}, 32, true, 0,
       "Convert world src/hills.wrp -> dst/hills.wrp\n1 converted, 0 up to date, 0 failed\n", ""},
      {"old form of a finer terrain", {"-binpath=.", "-QL1"}, 32, true, 1,
       "Convert world src/hills.wrp -> dst/hills.wrp\n0 converted, 0 up to date, 1 failed\n", OldFormReason},
      {"old form", {"-binpath=.", "-QL1"}, 8, true, 0,
       "Convert world src/hills.wrp -> dst/hills.wrp\n1 converted, 0 up to date, 0 failed\n", ""},
      // Said once, with the place it was looked for.
      {"no main configuration", {}, 32, false, 0,
       "Convert world src/hills.wrp -> dst/hills.wrp\n1 converted, 0 up to date, 0 failed\n",
       "Main configuration kovelize/bin/config.cpp not found: converting without it\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (const char *folder : {"bin", "data", "src", "dst"}) fs::remove_all(_dir / folder);
    WriteHillsTree(_dir);
    _dir.Write("src/hills.wrp", HillsWorld(c.terrain));
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"src", "dst"});
    auto result = testsupport::RunProgram(KOVELIZE_PATH, args, _dir.Path().string(),
                                          {{"CT_REGISTRY", _dir / "registry.txt"}, {"CT_DEBUG_OUTPUT", "off"}});
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(fs::exists(_dir / "dst/hills.wrp"), c.exitCode == 0);
  }
}

// The engine's lines of the same run are in the debugger output, framed by
// the world's tags. Empty names of the world's materials and models name no
// file: nothing is loaded or reported for them.
// The default console (the debugger output on standard error) carries the
// engine's lines about the files, not its statistics for its developers nor
// what a converter does without as a matter of course.
TEST_F(KovelizeConsole, TheDefaultConsoleCarriesNoDeveloperLines) {
  WriteHillsTree(_dir);
  for (const std::vector<std::string> &options :
       {std::vector<std::string>{"-binpath=."}, std::vector<std::string>{"-binpath=.", "-QL1"}}) {
    _dir.Write("src/hills.wrp", HillsWorld(options.size() == 2 ? 8 : 32));
    std::vector<std::string> args = options;
    args.insert(args.end(), {"-always", "src", "dst"});
    auto result = testsupport::RunProgram(KOVELIZE_PATH, args, _dir.Path().string(),
                                          {{"CT_REGISTRY", _dir / "registry.txt"}, {"CT_DEBUG_OUTPUT", ""}});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("<world = \"src/hills.wrp\">"), std::string::npos) << result.err;
#ifdef NDEBUG
    // A build with assertions shows the developers' lines too.
    for (const char *line : {"Init grass", "Init primary texture mapping", "Road 0 dirs", "Landscape::LoadData",
                             "Wanted ", "Land segment size", "RebuildLocationDistances", "[InitGeography] done",
                             "Cannot register", "No entry '.CfgInGameUI'", "No longer supported", "Init water",
                             "Water segment size", "Total 0 objects"})
      EXPECT_EQ(result.err.find(line), std::string::npos) << line << "\n" << result.err;
#endif
  }
}

// A configuration that cannot be read says where and why on the console in
// every mode of the debugger output: the parser's place and cause are the
// user's reason, not one of the engine's lines.
TEST_F(KovelizeConsole, AConfigurationErrorKeepsItsPlaceAndCauseWithTheDebuggerOutputOff) {
  struct Case {
    const char *name;
    const char *file;
    const char *text;
    std::vector<std::string> options;
    std::string line;
  } cases[] = {
      {"source tree", "src/sub/config.cpp", "class A {\n  x = 1;\n", {},
       "Reading of configuration src/sub/config.cpp failed: line 3: src\\sub\\config.cpp/A/: Missing '}'\n"},
      {"addon", "addon/config.cpp", "class B {\n", {"-addon=addon"},
       "Reading of configuration addon/config.cpp failed: line 2: addon\\config.cpp/B/: Missing '}'\n"},
      {"main configuration", "main/bin/config.cpp", "class C {\n", {"-binpath=main"},
       "Reading of configuration main/bin/config.cpp failed: line 2: main\\bin\\config.cpp/C/: Missing '}'\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (const char *folder : {"src", "addon", "main"}) fs::remove_all(_dir / folder);
    _dir.Write("src/notes.txt", "");
    _dir.Write(c.file, c.text);
    for (const char *mode : {"off", ""}) {
      std::vector<std::string> args = c.options;
      args.insert(args.end(), {"-silent", "src", "dst"});
      testsupport::Environment env{{"CT_REGISTRY", _dir / "registry.txt"}};
      if (*mode) env.emplace_back("CT_DEBUG_OUTPUT", mode);
      auto result = testsupport::RunProgram(KOVELIZE_PATH, args, _dir.Path().string(), env);
      EXPECT_NE(result.err.find(c.line), std::string::npos) << mode << "\n" << result.err;
    }
  }
}

TEST_F(KovelizeConsole, TheEnginesLinesGoToTheDebuggerOutput) {
  WriteHillsTree(_dir);
  auto result = Run({"-binpath=.", "src", "dst"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const std::string &debug = result.debug;
  const size_t open = debug.find("<world = \"src/hills.wrp\">\n");
  const size_t close = debug.find("</world>\n");
  ASSERT_NE(open, std::string::npos) << debug;
  ASSERT_NE(close, std::string::npos) << debug;
  EXPECT_LT(open, close);
  // The landscape starts from the configuration's default world, which this
  // one lacks; the world's own class follows.
  EXPECT_NE(debug.find("No entry '.\\bin\\config.cpp/CfgWorlds.DefaultWorld'.\n"), std::string::npos) << debug;
  EXPECT_EQ(debug.find("Cannot load material file"), std::string::npos) << debug;
  EXPECT_EQ(debug.find("Cannot open object"), std::string::npos) << debug;
}

// A destination folder the user may not write to: the folders of the
// output cannot be made, and that is the reason given. As root the program
// runs as an unprivileged user, whom permissions stop.
TEST_F(KovelizeConsole, AnUnwritableDestinationSaysPermissionDenied) {
  WriteHillsTree(_dir);
  _dir.Write("src/terrain/hills.wrp", HillsWorld(32));
  fs::create_directories(_dir / "ro_dst");
  std::string program = KOVELIZE_PATH;
  std::vector<std::string> args = {"-binpath=.", "src", "ro_dst"};
  if (::geteuid() == 0) {
    // Everything but the destination may be read and written by anyone.
    for (const auto &entry : fs::recursive_directory_iterator(_dir.Path()))
      fs::permissions(entry.path(), fs::perms::all);
    fs::permissions(_dir.Path(), fs::perms::all);
    args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", program});
    program = "/usr/bin/setpriv";
  }
  fs::permissions(_dir / "ro_dst", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  auto result = testsupport::RunProgram(program, args, _dir.Path().string(),
                                        {{"CT_REGISTRY", _dir / "registry.txt"}, {"CT_DEBUG_OUTPUT", "off"}});
  fs::permissions(_dir / "ro_dst", fs::perms::owner_all);
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_EQ(result.err,
            "Conversion of world src/terrain/hills.wrp failed: cannot write ro_dst/terrain/hills.wrp: permission "
            "denied\n"
            "Conversion of world src/hills.wrp failed: cannot write ro_dst/hills.wrp: permission denied\n");
  EXPECT_FALSE(fs::exists(_dir / "ro_dst/terrain"));
}

// An 8 x 8 picture as an uncompressed TGA (blue, green, red, alpha per
// pixel).
std::string Picture() {
  std::string bytes("\0\0\x02\0\0\0\0\0\0\0\0\0\x08\0\x08\0\x20\x28", 18);
  for (int i = 0; i < 64; ++i) bytes += {char(i * 4), char(255 - i * 4), char(128), char(255)};
  return bytes;
}

// Run from inside the source folder with a textures folder beside it: the
// relative folder of the command line works as an absolute one would, and
// the progress of the make shows the texture's own name, never a temporary.
TEST_F(KovelizeConsole, ARelativeTexturesFolderWorksAndMakesShowTheirOwnNames) {
  fs::create_directories(_dir / "bin");
  fs::copy_file(MAKETOOL_PATH, _dir / "bin/maketool");
  fs::copy_file(ZOLVATEX_PATH, _dir / "bin/zolvatex");
  _dir.Write("registry.txt", "[HKEY_LOCAL_MACHINE\\Software\\Kelmstor\\Plorvex]\npath=string:" + (_dir / "bin") +
                                 "/\nexe=string:maketool\n\n[HKEY_LOCAL_MACHINE\\Software\\Kelmstor\\Glimvane]\n"
                                 "configPath=string:" SHIPPED_HINTS_PATH "\n");
  _dir.Write("work/data/wood_co.tga", Picture());
  _dir.Write("work/data/box.qzmat", "pixelShaderID=\"Normal\";\n");
  _dir.Write("work/textures.lst", "data\\wood_co.tga\ndata\\box.qzmat\n");
  _dir.Write("bin/config.cpp", "class CfgWorlds {};\n");
  auto result = testsupport::RunProgram(KOVELIZE_PATH, {"-binpath=..", "-textures=../tex", ".", "../dst"}, (_dir / "work"),
                                        {{"CT_REGISTRY", _dir / "registry.txt"}, {"CT_DEBUG_OUTPUT", "off"}});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("data\\wood_co.tga->data\\wood_co.paa\n"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find(".make"), std::string::npos) << result.out;
  EXPECT_EQ(testsupport::TempDir::Read(_dir / "tex/data/box.qzmat"), "pixelShaderID=\"Normal\";\n");
  EXPECT_EQ(testsupport::TempDir::Read(_dir / "tex/data/wood_co.paa"),
            testsupport::TempDir::Read(_dir / "work/data/wood_co.paa"));
  EXPECT_FALSE(testsupport::TempDir::Read(_dir / "work/data/wood_co.paa").empty());
  std::vector<std::string> names;
  for (const auto &entry : fs::recursive_directory_iterator(_dir.Path()))
    if (entry.path().filename().string().find(".make") != std::string::npos) names.push_back(entry.path());
  EXPECT_TRUE(names.empty());
}

} // namespace

namespace {

// A model whose texture is made from its picture while the model converts
// (in the background up to -maxProcesses=) loads the made texture, and its
// dependency file says so: the next run finds it up to date.
TEST(KovelizeModelTextures, TexturesMadeWhileAModelConvertsLeaveItUpToDate) {
  for (const char *limit : {"-maxProcesses=1", "-maxProcesses=4"}) {
    SCOPED_TRACE(limit);
    testsupport::TempDir dir;
    const fs::path tool(FAKE_MAKE_PATH);
    dir.Write("registry.txt", "[HKEY_LOCAL_MACHINE\\Software\\Kelmstor\\Plorvex]\npath=string:" +
                                  tool.parent_path().string() + "/\nexe=string:" + tool.filename().string() + "\n");
    for (int i = 0; i < 3; ++i) {
      p3dwriter::Level level = p3dwriter::Triangle("data\\t" + std::to_string(i) + ".png");
      level.resolution = 1;
      dir.Write("src/m" + std::to_string(i) + ".p3d", p3dwriter::WriteFile("MLOD", {level}));
      dir.Write("data/t" + std::to_string(i) + ".png", "picture");
    }
    const testsupport::Environment env{{"CT_REGISTRY", dir / "registry.txt"}, {"FAKE_MAKE_LOG", dir / "make.log"}};
    auto first = testsupport::RunProgram(KOVELIZE_PATH, {limit, "-textures=T", "src", "dst"}, dir.Path().string(), env);
    EXPECT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(testsupport::CountOccurrences(first.out, "Convert model"), 3u) << first.out;
    const std::string dependencies = testsupport::TempDir::Read(dir / "dst/m0.p3d.dep");
    EXPECT_NE(dependencies.find("+data\\t0.paa\n"), std::string::npos) << dependencies;
    EXPECT_EQ(dependencies.find("-data\\t0.paa"), std::string::npos) << dependencies;
    auto second = testsupport::RunProgram(KOVELIZE_PATH, {limit, "-textures=T", "src", "dst"}, dir.Path().string(), env);
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_NE(second.out.find("0 converted, 3 up to date, 0 failed\n"), std::string::npos) << second.out;
  }
}

} // namespace
