// The zolvatex program run as a process: usage, the hints check, one-file
// and folder conversions and their messages and exit codes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "img/zolvatex/picture.hpp"
#include "img/zolvatex/textureHints.hpp"
#include "tests/img/zolvatex/pictureFixtures.hpp"
#include "tests/support/runProgram.hpp"
#include "tests/support/tempDir.hpp"

using namespace zolvatex;
using testsupport::RunResult;
namespace fs = std::filesystem;

namespace {

// Runs the program in folder with the registry store at registry; standard
// input is not a terminal.
RunResult Run(const std::vector<std::string> &args, const std::string &folder, const std::string &registry) {
  return testsupport::RunProgram(ZOLVATEX_PATH, args, folder, {{"CT_REGISTRY", registry}});
}

constexpr const char *HintsText = R"(convertVersion = 8;
class textureHints {
  class Item0 { name = "*_nohq.*"; format = "DXT5"; };
  class Item1 { name = "*"; format = "ARGB4444"; };
};
)";

// A temporary work folder with a registry naming a hints file in it.
class Workspace {
public:
  explicit Workspace(const std::string &hints = HintsText, const std::string &extraRegistry = "") {
    _hints = _dir.Write("cfg/hints.cfg", hints);
    _registry = _dir.Write("registry.txt", "[HKEY_LOCAL_MACHINE\\Software\\Kelmstor\\Glimvane]\nconfigPath=string:" +
                                               _hints + "\n" + extraRegistry);
    fs::create_directories(_dir.Path() / "work");
  }
  std::string Work() const { return (_dir.Path() / "work").string(); }
  std::string At(const std::string &name) const { return (_dir.Path() / "work" / name).string(); }
  const std::string &HintsPath() const { return _hints; }
  const testsupport::TempDir &Dir() const { return _dir; }
  RunResult Run(const std::vector<std::string> &args) const { return ::Run(args, Work(), _registry); }
  const std::string &Registry() const { return _registry; }
  RunResult RunWithRegistry(const std::vector<std::string> &args, const std::string &registry) const {
    return ::Run(args, Work(), _dir.Write("registry.txt", registry));
  }

private:
  testsupport::TempDir _dir;
  std::string _hints;
  std::string _registry;
};

// A picture with a gradient and soft alpha, written through the picture
// writers (TGA, PNG) or as a texture file (".paa", ".pac").
void WritePicture(const std::string &path, int32_t width, int32_t height) {
  fs::create_directories(fs::path(path).parent_path());
  Picture picture(width, height);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      picture.Pixel(x, y) = (uint32_t(40 + (x * 7 + y * 3) % 200) << 24) | (uint32_t(x * 13 & 0xFF) << 16) |
                            (uint32_t(y * 29 & 0xFF) << 8) | uint32_t((x + y) * 5 & 0xFF);
  TextureHints hints;
  hints._format = TexFormat::ARGB8888;
  PictureResult saved = picture.Save(path.c_str(), &hints);
  ASSERT_TRUE(saved.Ok()) << path << ": " << saved.Reason();
}

uint16_t FormatCode(const std::string &path) {
  std::string bytes = testsupport::TempDir::Read(path);
  if (bytes.size() < 2) return 0;
  return uint16_t(uint8_t(bytes[0]) | (uint8_t(bytes[1]) << 8));
}

std::pair<int32_t, int32_t> TextureSize(const std::string &path) {
  Picture picture;
  if (!picture.Load(path.c_str(), 0).Ok()) return {0, 0};
  return {picture.Width(), picture.Height()};
}

constexpr const char *UsageHead = "Usage:\tzolvatex [options] <source> [<destination>]\n\nOptions:\n\t-size=<n>\n";

// The usage text after a faulty command line: on standard error, and nothing
// is converted.
TEST(ZolvatexProgram, UsageForBadCommandLines) {
  Workspace ws;
  // Each says why first, then the arguments and the usage.
  struct Case {
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      {{}, "No source given\n"},
      {{"-size=4"}, "No source given\n"},
      {{"-x", "a.tga"}, "Unknown option -x\n"},
      {{"--size=4", "a.tga"}, "Unknown option --size=4\n"},
      {{"-size", "a.tga"}, "Option -size needs a value: -size=<n>\n"},
      {{"a.tga", "b.paa", "c.paa"}, "Too many arguments: c.paa (a source and a destination at most)\n"},
      {{"/size=4", "-sizes"}, "Unknown option -sizes\n"},
      {{"a.tga", "./A.tga"}, "The destination ./A.tga is the source: name another file\n"},
  };
  WritePicture(ws.At("a.tga"), 8, 8);
  for (const Case &c : cases) {
    RunResult r = ws.Run(c.args);
    std::string expected = c.reason + "Arguments used:\n";
    for (const std::string &a : c.args) expected += "'" + a + "'\n";
    expected += UsageHead;
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.rfind(expected, 0), 0u) << r.err;
    EXPECT_EQ(r.out, "");
  }
  EXPECT_FALSE(fs::exists(ws.At("a.paa"))) << "an unknown option converts nothing";
  EXPECT_FALSE(fs::exists(ws.At("b.paa")));
}

// A size that is no whole number is refused with its reason before the
// usage; whole numbers, 1 and below included, are taken.
TEST(ZolvatexProgram, SizeThatIsNoNumberIsRefused) {
  Workspace ws;
  WritePicture(ws.At("a.tga"), 8, 8);
  for (const char *option : {"-size=abc", "-size=", "-size=2k", "/size=-", "-SIZE=1.5"}) {
    RunResult r = ws.Run({option, "a.tga", "b.paa"});
    EXPECT_EQ(r.exitCode, 1) << option;
    EXPECT_EQ(r.err.rfind(std::string("Option ") + option + ": the size must be a whole number\nArguments used:\n", 0), 0u)
        << r.err;
    EXPECT_FALSE(fs::exists(ws.At("b.paa"))) << option;
  }
  for (const char *option : {"-size=4", "-size=-1", "-size=0", "-size= +2"}) {
    RunResult r = ws.Run({option, "a.tga", "b.paa"});
    EXPECT_EQ(r.exitCode, 0) << option << "\n" << r.err;
  }
}

// -h and --help print the usage with every option explained, on standard
// output, convert nothing and end with 0.
TEST(ZolvatexProgram, HelpExplainsTheOptions) {
  Workspace ws;
  WritePicture(ws.At("a.tga"), 8, 8);
  for (const char *help : {"-h", "--help"}) {
    RunResult r = ws.Run({"a.tga", help});
    EXPECT_EQ(r.exitCode, 0) << help;
    EXPECT_EQ(r.out.rfind(UsageHead, 0), 0u) << r.out;
    for (const char *text : {"Halve the picture until neither side is larger than n", "-h, --help", ".pac from"}) {
      EXPECT_NE(r.out.find(text), std::string::npos) << help << ": " << text;
    }
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(fs::exists(ws.At("a.paa")));
  }
}

TEST(ZolvatexProgram, HintsCheckMessages) {
  Workspace ws;
  WritePicture(ws.At("a.paa"), 8, 8);
  RunResult r = ws.RunWithRegistry({"a.paa", "b.paa"}, "");
  EXPECT_EQ(r.exitCode, 1);
  const std::string lines = "[HKEY_LOCAL_MACHINE\\Software\\Kelmstor\\Glimvane]\nconfigPath=string:<the hints file>\n";
  EXPECT_EQ(r.err, "Missing registry entry HKEY_LOCAL_MACHINE/Software\\Kelmstor\\Glimvane.\n"
                   "Verify application is installed correctly .\n"
                   "The registry store " + (ws.Dir() / "registry.txt") + " (named by CT_REGISTRY) needs these lines:\n" +
                   lines);
  // A store file that is not there says so.
  const std::string none = ws.Dir() / "none.txt";
  r = testsupport::RunProgram(ZOLVATEX_PATH, {"a.paa", "b.paa"}, ws.Work(), {{"CT_REGISTRY", none}});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("The registry store " + none + " (named by CT_REGISTRY) does not exist; it needs these lines:\n" +
                       lines), std::string::npos) << r.err;

  std::string missing = ws.Dir() / "cfg/none.cfg";
  r = ws.RunWithRegistry({"a.paa", "b.paa"},
                         "[HKEY_LOCAL_MACHINE\\Software\\Kelmstor\\Glimvane]\nconfigPath=string:" + missing + "\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "Config file " + missing + " not found.\nVerify config folder can be accessed.\n");

  Workspace newer("convertVersion = 9;\nclass textureHints {};\n");
  WritePicture(newer.At("a.paa"), 8, 8);
  r = newer.Run({"a.paa", "b.paa"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "Newer version of " + newer.HintsPath() + " is required by zolvatex.\n");
  EXPECT_FALSE(fs::exists(newer.At("b.paa")));
}

TEST(ZolvatexProgram, HintsChooseTheFormatByDestinationName) {
  Workspace ws;
  for (const char *source : {"a.tga", "a.png", "a.paa"}) {
    WritePicture(ws.At(source), 16, 16);
    RunResult r = ws.Run({source, "wall_nohq.paa"});
    EXPECT_EQ(r.exitCode, 0) << source << r.out;
    EXPECT_EQ(r.out, std::string(source) + "->wall_nohq.paa\n");
    EXPECT_EQ(FormatCode(ws.At("wall_nohq.paa")), 0xFF05) << source;
    r = ws.Run({source, "wall_co.paa"});
    EXPECT_EQ(r.exitCode, 0) << source;
    EXPECT_EQ(FormatCode(ws.At("wall_co.paa")), 0x4444) << source;
    EXPECT_NE(r.debug.find("time "), std::string::npos);
  }
}

TEST(ZolvatexProgram, AbsoluteHostPathsAreNotOptions) {
  Workspace ws;
  WritePicture(ws.At("a.tga"), 8, 8);
  RunResult r = ws.Run({ws.At("a.tga"), ws.At("out_nohq.paa")});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.out, ws.At("a.tga") + "->" + ws.At("out_nohq.paa") + "\n");
  EXPECT_EQ(FormatCode(ws.At("out_nohq.paa")), 0xFF05);
}

// Every failed picture ends the run with 1; the error line on standard error
// names the source, the destination and the reason.
TEST(ZolvatexProgram, PictureErrorsEndTheRunWithOne) {
  Workspace ws;
  WritePicture(ws.At("odd.tga"), 300, 256);
  WritePicture(ws.At("tiny.tga"), 2, 4);
  WritePicture(ws.At("a.paa"), 8, 8);
  WritePicture(ws.At("a.tga"), 8, 8);
  fs::create_directory(ws.At("folder.tga"));
  struct Case {
    std::string source, destination, error;
  };
  std::vector<Case> cases = {
      {"odd.tga", "odd.paa", "Img is not of power of 2 size"},
      // Block formats need a whole 4 x 4 block.
      {"tiny.tga", "tiny_nohq.paa", "Img saving failed (the picture is 2 x 4, a DXT texture needs sides of 4 or more)"},
      {"nothing.tga", "b.paa", "Loading of img failed: cannot open nothing.tga (The system cannot find the file specified.)"},
      {"folder.tga", "b.paa", "Loading of img failed: cannot open folder.tga (Access is denied.)"},
      // The reason is the system's text of the error.
      {"a.paa", "missing/b.paa",
       "Img saving failed (Cannot open for writing (The system cannot find the path specified.))"},
  };
  if (fs::exists("/dev/full")) {
    cases.push_back({"a.tga", "/dev/full", "Img saving failed (Failed to close output stream (The disk is full.))"});
  }
  for (const Case &c : cases) {
    RunResult r = ws.Run({c.source, c.destination});
    EXPECT_EQ(r.exitCode, 1) << c.source;
    EXPECT_EQ(r.out, c.source + "->" + c.destination + "\n");
    EXPECT_EQ(r.err, "Error (" + c.error + ") " + c.source + "->" + c.destination + "\n");
    if (c.destination != "/dev/full") {
      EXPECT_FALSE(fs::exists(ws.At(c.destination)));
    }
  }
  if (fs::exists("/dev/full")) {
    EXPECT_FALSE(fs::is_regular_file("/dev/full")) << "the device stays a device";
  }
  // With the debugger output on the console, the reason is still said once
  // (a build with assertions adds the developers' lines).
  RunResult console = testsupport::RunProgram(ZOLVATEX_PATH, {"a.paa", "missing/b.paa"}, ws.Work(),
                                              {{"CT_REGISTRY", ws.Registry()}, {"CT_DEBUG_OUTPUT", ""}});
  EXPECT_EQ(console.exitCode, 1);
#ifdef NDEBUG
  EXPECT_EQ(testsupport::CountOccurrences(console.err, "Cannot open for writing"), 1u) << console.err;
#endif
}

// A target that is a link is written through: the link stays and the file
// it names gets the texture (or picture), whichever writer makes it.
TEST(ZolvatexProgram, TargetThatIsALinkIsWrittenThrough) {
  Workspace ws;
  WritePicture(ws.At("a.tga"), 8, 8);
  WritePicture(ws.At("b.paa"), 8, 8);
  struct Case {
    std::string source, link, file;
  } cases[] = {
      {"a.tga", "link.paa", "real.paa"},   // texture writer
      {"b.paa", "link.png", "real.png"},   // picture writer
      {"a.tga", "dangling.paa", "made.paa"},
  };
  for (const Case &c : cases) {
    if (c.link != "dangling.paa") std::ofstream(ws.At(c.file)) << "old";
    fs::create_symlink(c.file, ws.At(c.link));
    RunResult r = ws.Run({c.source, c.link});
    EXPECT_EQ(r.exitCode, 0) << c.link << "\n" << r.err;
    EXPECT_TRUE(fs::is_symlink(ws.At(c.link))) << c.link;
    const std::string bytes = testsupport::TempDir::Read(ws.At(c.file));
    EXPECT_GT(bytes.size(), 16u) << c.link;
    if (c.file == "real.png") {
      EXPECT_EQ(bytes.substr(1, 3), "PNG");
    }
  }
}

TEST(ZolvatexProgram, SizeLimitFromOptionAndTextureInformation) {
  testsupport::TempDir infoDir;
  std::string record(40, '\0');
  std::memcpy(record.data(), "Limited.paa", 11);
  record[34] = 8; // size limit 8
  infoDir.Write("TexInfo.bin", record);
  Workspace ws(HintsText, "[HKEY_LOCAL_MACHINE\\Software\\Pellor\\Sarnifex]\nFinal Txt Source=string:" +
                              infoDir.Path().string() + "\n");
  WritePicture(ws.At("a.tga"), 64, 32);
  struct Case {
    std::vector<std::string> args;
    std::pair<int32_t, int32_t> size;
  } cases[] = {
      {{"a.tga", "limited.paa"}, {64, 32}},              // no option: no limit at all
      {{"-size=16", "a.tga", "b.paa"}, {16, 8}},         // the option below the record's 1024
      {{"/SIZE=4096", "a.tga", "limited.paa"}, {8, 4}},  // the record's limit below the option
      {{"-size=16", "a.tga", "limited.paa"}, {8, 4}},
      {{"-size=1", "a.tga", "c.paa"}, {64, 32}},         // limits of 1 and below reduce nothing
  };
  for (const Case &c : cases) {
    RunResult r = ws.Run(c.args);
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_EQ(TextureSize(ws.At(c.args.back())), c.size) << c.args[0] << " " << c.args.back();
  }
}

// A folder run owns its tree: a texture is never written through a link on
// its way, whether the link stands for a folder (the walk does not enter it
// and says so) or under the texture's own name (replaced by the texture).
// The folder named on the command line may be a link.
TEST(ZolvatexProgram, FolderRunFollowsNoLinkInsideItsTree) {
  Workspace ws;
  const auto past = fs::file_time_type::clock::now() - std::chrono::hours(1);
  WritePicture(ws.At("outside/a.png"), 8, 8);
  fs::create_directories(ws.At("tree"));
  for (const char *old : {"outside/old.paa", "outside/older.paa", "tree/keep.paa"}) {
    std::ofstream(ws.At(old)) << "old";
    fs::last_write_time(ws.At(old), past);
  }
  fs::create_directory_symlink("outside", ws.At("hop"));
  WritePicture(ws.At("tree/real/b.png"), 8, 8);
  struct Link {
    const char *name, *text;
  } links[] = {
      {"tree/sub", "../outside"},              // a folder link
      {"tree/hopped", "../hop"},               // a link to a link
      {"tree/inside", "real"},                 // a link to a folder inside the tree
      {"tree/c.paa", "../outside/old.paa"},    // a texture's name: a link to a file outside
      {"tree/d.paa", "d2.lnk"},                // a link to a link
      {"tree/d2.lnk", "../outside/older.paa"},
      {"tree/e.paa", "../outside/new.paa"},    // a dangling link
      {"tree/f.paa", "keep.paa"},              // a link to a file inside the tree
  };
  for (const Link &link : links) fs::create_symlink(link.text, ws.At(link.name));
  for (const char *picture : {"tree/c.png", "tree/d.png", "tree/e.png", "tree/f.png"}) WritePicture(ws.At(picture), 8, 8);
  fs::create_directory_symlink("tree", ws.At("named"));

  RunResult r = ws.Run({"named"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  for (const char *folder : {"hopped", "inside", "sub"})
    EXPECT_NE(r.err.find(std::string("Folder named/") + folder + " is not followed: it is a link"), std::string::npos)
        << folder << "\n" << r.err;
  EXPECT_NE(r.out.find("Converted 5, up to date 0, failed 0"), std::string::npos) << r.out;
  for (const char *texture : {"tree/c.paa", "tree/d.paa", "tree/e.paa", "tree/f.paa", "tree/real/b.paa"}) {
    EXPECT_FALSE(fs::is_symlink(ws.At(texture))) << texture;
    EXPECT_EQ(FormatCode(ws.At(texture)), 0x4444) << texture;
  }
  for (const char *old : {"outside/old.paa", "outside/older.paa", "tree/keep.paa"})
    EXPECT_EQ(testsupport::TempDir::Read(ws.At(old)), "old") << old;
  EXPECT_FALSE(fs::exists(ws.At("outside/a.paa")));
  EXPECT_FALSE(fs::exists(ws.At("outside/new.paa")));
  for (const char *link : {"named", "hop", "tree/sub", "tree/hopped", "tree/inside", "tree/d2.lnk"})
    EXPECT_TRUE(fs::is_symlink(ws.At(link))) << link;
}

// A folder run converts the pictures of the tree beside themselves, never
// its own textures, says what it skips and ends with one summary line.
TEST(ZolvatexProgram, FolderModeConvertsPicturesBesideTheirSources) {
  Workspace ws;
  WritePicture(ws.At("tree/x.png"), 8, 8);
  WritePicture(ws.At("tree/z.paa"), 8, 8);
  WritePicture(ws.At("tree/sub/s_nohq.tga"), 8, 8);
  WritePicture(ws.At("tree/sub/p.pac"), 8, 8);
  fs::create_directories(ws.At("tree/empty"));
  std::ofstream(ws.At("tree/y.gif")) << "GIF89a";
  std::ofstream(ws.At("tree/notes.txt")) << "not converted";
  auto noise = [](int32_t x, int32_t y, int32_t k) { return uint8_t((x * 37 + y * 91 + k * 53) * 2654435761u >> 24); };
  std::ofstream(ws.At("tree/w.jpg"), std::ios::binary) << testfixtures::EncodeJpeg(16, 16, 3, JCS_RGB, JCS_YCbCr, noise);
  std::ofstream(ws.At("tree/v.dds")) << "no DDS";
  const std::string z = testsupport::TempDir::Read(ws.At("tree/z.paa"));

  RunResult r = ws.Run({"tree"});
  EXPECT_EQ(r.out, "Scanning folder tree\n"
                   "Scanning folder tree/empty\n"
                   "Scanning folder tree/sub\n"
                   "tree/sub/s_nohq.tga->tree/sub/s_nohq.paa\n"
                   "tree/v.dds->tree/v.pac\n"
                   "tree/w.jpg->tree/w.pac\n"
                   "tree/x.png->tree/x.paa\n"
                   "tree/y.gif skipped: no reader for this kind of picture\n"
                   "Converted 3, up to date 0, failed 1, skipped 1\n");
  EXPECT_EQ(r.err, "Error (Loading of img failed: DDS: header ends early) tree/v.dds->tree/v.pac\n");
  // The failed file ends the run with 1 after the others were converted.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(FormatCode(ws.At("tree/x.paa")), 0x4444);
  EXPECT_EQ(FormatCode(ws.At("tree/sub/s_nohq.paa")), 0xFF05);
  EXPECT_EQ(TextureSize(ws.At("tree/w.pac")), std::make_pair(16, 16));
  EXPECT_FALSE(fs::exists(ws.At("tree/v.pac")));
  // Textures are left as they are.
  EXPECT_EQ(testsupport::TempDir::Read(ws.At("tree/z.paa")), z);
  int files = 0;
  for (const auto &e : fs::recursive_directory_iterator(ws.At("tree"))) files += e.is_regular_file();
  EXPECT_EQ(files, 11);

  // A second run over the unchanged tree converts nothing.
  fs::remove(ws.At("tree/v.dds"));
  const std::string x = testsupport::TempDir::Read(ws.At("tree/x.paa"));
  r = ws.Run({"tree"});
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "Scanning folder tree\n"
                   "Scanning folder tree/empty\n"
                   "Scanning folder tree/sub\n"
                   "tree/sub/s_nohq.tga->tree/sub/s_nohq.paa up to date\n"
                   "tree/w.jpg->tree/w.pac up to date\n"
                   "tree/x.png->tree/x.paa up to date\n"
                   "tree/y.gif skipped: no reader for this kind of picture\n"
                   "Converted 0, up to date 3, failed 0, skipped 1\n");
  EXPECT_EQ(testsupport::TempDir::Read(ws.At("tree/x.paa")), x);

  // A picture newer than its texture converts again; a pattern limits the scan.
  fs::last_write_time(ws.At("tree/x.png"), fs::last_write_time(ws.At("tree/x.paa")) + std::chrono::seconds(2));
  r = ws.Run({"tree/*.png"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "Scanning folder tree/*.png\ntree/x.png->tree/x.paa\nConverted 1, up to date 0, failed 0\n");
}

// A source that converts nothing is a failure: neither a file nor a folder,
// or a pattern that matches nothing.
TEST(ZolvatexProgram, ASourceThatMatchesNothingFails) {
  Workspace ws;
  fs::create_directories(ws.At("tree/empty"));
  WritePicture(ws.At("tree/x.png"), 8, 8);
  for (const char *source : {"nosuch.png", "nowhere", "tree/*.jpg", "nowhere/*.png"}) {
    RunResult r = ws.Run({source});
    EXPECT_EQ(r.exitCode, 1) << source;
    EXPECT_EQ(r.err, std::string("Nothing matches ") + source + "\n");
    EXPECT_EQ(r.out, "");
  }
  // An empty folder matches: nothing to do is not a failure there.
  RunResult r = ws.Run({"tree/empty"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
}

// Pictures the readers refuse end the run with 1, write nothing, and the
// error line says why (for PNG: how to write one that is read).
TEST(ZolvatexProgram, RefusedPicturesWriteNothingAndSayWhy) {
  Workspace ws;
  auto noise = [](int32_t x, int32_t y, int32_t k) { return uint8_t((x * 37 + y * 91 + k * 53) * 2654435761u >> 24); };
  std::string jpeg = testfixtures::EncodeJpeg(64, 64, 3, JCS_RGB, JCS_YCbCr, noise);
  std::ofstream(ws.At("cut.jpg"), std::ios::binary) << jpeg.substr(0, jpeg.size() / 2);
  std::ofstream(ws.At("palette.png"), std::ios::binary) << testfixtures::EncodePalettePng();
  const struct {
    const char *source;
    const char *reason;
    const char *detail; // the library's own words, on the debugger output
  } cases[] = {
      {"cut.jpg", "JPEG picture cannot be decoded", "Premature end of JPEG file"},
      {"palette.png", "palette and 16-bit PNG pictures are not supported; write it with 8 bits per channel, RGB or "
                      "RGBA, e.g. with ImageMagick: convert in.png -depth 8 PNG24:out.png (PNG32: keeps alpha)", ""},
  };
  for (const auto &c : cases) {
    RunResult r = ws.Run({c.source, "out.paa"});
    EXPECT_EQ(r.exitCode, 1) << c.source;
    EXPECT_EQ(r.out, std::string(c.source) + "->out.paa\n");
    EXPECT_EQ(r.err.rfind("Error (Loading of img failed: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_NE(r.debug.find(c.detail), std::string::npos) << r.debug;
    EXPECT_NE(r.err.find(std::string(") ") + c.source + "->out.paa\n"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(ws.At("out.paa"))) << c.source;
  }
}

TEST(ZolvatexProgram, SingleSourceFileGetsItsTargetBesideIt) {
  Workspace ws;
  WritePicture(ws.At("dir.v2/a.tga"), 8, 8);
  WritePicture(ws.At("dir.v2/noext"), 8, 8);
  RunResult r = ws.Run({"dir.v2/a.tga"});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(r.out, "dir.v2/a.tga->dir.v2/a.paa\n");
  EXPECT_TRUE(fs::exists(ws.At("dir.v2/a.paa")));
  r = ws.Run({"dir.v2/noext"});
  EXPECT_EQ(r.out, "dir.v2/noext->dir.v2/noext.pac\n");
  EXPECT_EQ(r.err.rfind("Error (Loading of img failed", 0), 0u) << r.err;
  EXPECT_EQ(r.exitCode, 1);
}

} // namespace
