// What a user sees on the console when a conversion fails: with the
// debugger output left at its default, the reason (file, line and what was
// wrong) reaches standard error. "off" silences it; lines written only for
// the system's own developers never reach a release build's console.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/runProgram.hpp"
#include "tests/support/tempDir.hpp"

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

// A 2x2 palette PNG, made for this test.
const unsigned char PalettePng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
    0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x03, 0x00, 0x00, 0x00, 0x45, 0x68, 0xfd, 0x16, 0x00, 0x00, 0x00,
    0x06, 0x50, 0x4c, 0x54, 0x45, 0xff, 0x00, 0x00, 0x00, 0x00, 0xff, 0x6c, 0xa1, 0xfd, 0x8e, 0x00, 0x00, 0x00,
    0x0c, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0x60, 0x60, 0x04, 0x42, 0x00, 0x00, 0x0c, 0x00, 0x03, 0x2b,
    0x63, 0xcb, 0x50, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

struct Case {
  const char *name;
  const char *program;
  std::vector<std::string> args;
  const char *file; // the broken input, written into the work folder
  std::string content;
  std::vector<const char *> reasons; // all on standard error
  // The reason stands in the program's own error line, so it stays when the
  // debugger output is off.
  bool ownLine = false;
};

const Case Cases[] = {
    {"a syntax error", OSTMIREL_PATH, {"-bin", "bad.cpp"}, "bad.cpp", "class A {\n  x = 1;\n  z\n};\n",
     {"File bad.cpp, line 4:", "'}' encountered instead of '='"}},
    {"a missing include", OSTMIREL_PATH, {"-bin", "inc.cpp"}, "inc.cpp", "#include \"nosuch.hpp\"\nclass A {};\n",
     {"Include file nosuch.hpp not found", "source inc.cpp, line 1"}},
    {"an undefined base class", OSTMIREL_PATH, {"-bin", "base.cpp"}, "base.cpp", "class B : Missing { x = 1; };\n",
     {"File base.cpp, line 1:", "Undefined base class 'Missing'"}},
    {"a palette PNG", ZOLVATEX_PATH, {"pal.png", "pal.paa"}, "pal.png",
     std::string(reinterpret_cast<const char *>(PalettePng), sizeof(PalettePng)),
     {"Error (Loading of img failed: palette and 16-bit PNG pictures are not supported"}, true},
};

std::string HintsRegistry(const TempDir &dir) {
  std::string hints = dir.Write("hints.cfg", "convertVersion = 8;\nclass textureHints {\n"
                                             "  class Item0 { name = \"*\"; format = \"ARGB8888\"; };\n};\n");
  return dir.Write("registry.txt", "[HKEY_LOCAL_MACHINE\\Software\\Kelmstor\\Glimvane]\nconfigPath=string:" + hints + "\n");
}

TEST(Diagnostics, TheReasonOfAFailedConversionIsOnStandardError) {
  for (const Case &c : Cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    dir.Write(std::string("work/") + c.file, c.content);
    testsupport::RunResult r = testsupport::RunProgram(c.program, c.args, dir / "work",
                                                       {{"CT_REGISTRY", HintsRegistry(dir)}, {"CT_DEBUG_OUTPUT", ""}});
    EXPECT_EQ(r.exitCode, 1);
    for (const char *reason : c.reasons) EXPECT_NE(r.err.find(reason), std::string::npos) << reason << "\n" << r.err;
#ifdef NDEBUG
    // Teardown statistics are for the system's developers only.
    EXPECT_EQ(r.err.find("RStringBank destruct"), std::string::npos) << r.err;
#endif

    // "off" keeps the debugger output away; the program's own line stays.
    r = testsupport::RunProgram(c.program, c.args, dir / "work",
                                {{"CT_REGISTRY", dir / "registry.txt"}, {"CT_DEBUG_OUTPUT", "off"}});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err.find(c.reasons.back()) != std::string::npos, c.ownLine) << r.err;
  }
}

TEST(Diagnostics, DeveloperLinesStillReachADebugOutputFile) {
  TempDir dir;
  dir.Write("work/bad.cpp", "class A {\n  z\n};\n");
  std::string sink = dir / "debug.log";
  testsupport::RunResult r =
      testsupport::RunProgram(OSTMIREL_PATH, {"-bin", "bad.cpp"}, dir / "work", {{"CT_DEBUG_OUTPUT", sink}});
  EXPECT_EQ(r.exitCode, 1);
  std::string debug = TempDir::Read(sink);
  EXPECT_NE(debug.find("File bad.cpp, line 3:"), std::string::npos) << debug;
  EXPECT_NE(debug.find("RStringBank destruct"), std::string::npos) << debug;
  EXPECT_EQ(r.err.find("File bad.cpp"), std::string::npos) << r.err;
}

} // namespace
