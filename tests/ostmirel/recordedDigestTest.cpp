// A fixed set of configurations converted through every form; the bytes of
// every output and of the console must match digests recorded from an
// earlier build (recorded again when the XML form got its document element), so faster reading, parsing and teardown change no byte of
// what the converter writes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/runProgram.hpp"
#include "tests/support/tempDir.hpp"

namespace {

using testsupport::RunProgram;
using testsupport::TempDir;

uint64_t Fnv(const std::string &bytes, uint64_t hash = 14695981039346656037ull) {
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  return (hash ^ 0xFF) * 1099511628211ull;
}

// Macros with arguments and stringizing, includes, conditionals, bases,
// nested arrays, doubled quotes, floats, hex numbers, deletes,
// forward declarations, and one class with many members (found by hash).
std::string MainText() {
  std::string t =
      "#define QUOTE(x) #x\n"
      "#define ITEM(n, v) class n { value = v; label = QUOTE(n); };\n"
      "#include \"inc\\shared.hpp\"\n"
      "#ifdef WITH_EXTRA\n"
      "extra = 1;\n"
      "#else\n"
      "extra = 0;\n"
      "#endif\n"
      "version = 0x1F;\n"
      "negative = -0x10;\n"
      "ratio = 1.5e-3;\n"
      "tiny = 1e-20;\n"
      "quoted = \"say \"\"hello\"\" twice\";\n"
      "bare = some_word;\n"
      "class Forward;\n"
      "class Base { speed = 10; list[] = {1, 2.25, \"three\", {4, {5}}}; class Inner { a = 1; }; };\n"
      "class Derived: Base { speed = 12; delete Inner; };\n"
      "ITEM(First, 1)\n"
      "ITEM(Second, 2.5)\n"
      "class Many {\n";
  for (int i = 0; i < 300; ++i)
    t += "  entry_" + std::to_string(i) + " = " + std::to_string(i * 3) + ";\n";
  t += "  Entry_7 = \"replaced by case\";\n"
       "};\n"
       "class Chain { class A { x = 1; }; class B: A { y = 2; }; class C: B { z = __EVAL(2 + 3); }; };\n";
  return t;
}

TEST(OstmirelRecordedDigests, FixedConfigurationsThroughEveryForm) {
  TempDir dir;
  dir.Write("inc/shared.hpp", "#define WITH_EXTRA\nshared = \"from include\";\n");
  dir.Write("main.cpp", MainText());
  dir.Write("small.cpp", "a = 1;\nclass S { b[] = {}; c = \"\"; };\n");

  // main.cpp defines Entry_7 twice: the reader reports it, drops the second
  // one and the run ends with 1; what was read is written all the same.
  struct Stage {
    const char *form, *from, *to;
    int exitCode;
  } stages[] = {
      {"-txt", "main.cpp", "main.tt.cpp", 1}, {"-bin", "main.cpp", "main.bin", 1},
      {"-txt", "main.bin", "main.bt.cpp", 0}, {"-xml", "main.cpp", "main.xml", 1},
      {"-txt", "main.xml", "main.xt.cpp", 0}, {"-bin", "small.cpp", "small.bin", 0},
      {"-txt", "small.bin", "small.bt.cpp", 0}, {"-xml", "small.bin", "small.xml", 0},
  };
  uint64_t hash = Fnv("");
  for (const Stage &s : stages) {
    auto r = RunProgram(OSTMIREL_PATH, {s.form, "-dst", s.to, s.from}, dir.Path().string());
    ASSERT_EQ(r.exitCode, s.exitCode) << s.form << " " << s.from << "\n" << r.err;
    if (s.exitCode != 0) {
      EXPECT_NE(r.debug.find("Entry_7: Member already defined."), std::string::npos) << r.debug;
    }
    hash = Fnv(r.out, Fnv(TempDir::Read(dir / s.to), hash));
  }
  EXPECT_EQ(hash, 0xec160a1236014b5dull) << std::hex << hash;
}

// Several sources in one run, in every form, with no debugger output (the
// last source's tree is then left to the end of the process) and with it
// (every tree is taken apart): the same files, console and exit code.
TEST(OstmirelRecordedDigests, SeveralSourcesInOneRunWriteTheSameWithAndWithoutDebuggerOutput) {
  TempDir dir;
  for (const char *form : {"-bin", "-txt", "-xml"}) {
    SCOPED_TRACE(form);
    std::string files[2], out[2], err[2];
    int exitCode[2] = {};
    for (int quiet = 0; quiet < 2; ++quiet) {
      // Each run in a folder of its own, so that the console names the same
      // files.
      const std::string folder = std::string(form + 1) + std::to_string(quiet);
      dir.Write(folder + "/inc/shared.hpp", "#define WITH_EXTRA\nshared = \"from include\";\n");
      dir.Write(folder + "/main.cpp", MainText());
      dir.Write(folder + "/small.cpp", "a = 1;\nclass S { b[] = {}; c = \"\"; };\n");
      auto r = RunProgram(OSTMIREL_PATH, {form, "-dst", "small.out", "small.cpp", "-dst", "main.out", "main.cpp"},
                          dir / folder,
                          quiet ? testsupport::Environment{{"CT_DEBUG_OUTPUT", "off"}} : testsupport::Environment{});
      exitCode[quiet] = r.exitCode;
      out[quiet] = r.out;
      err[quiet] = r.err;
      files[quiet] = TempDir::Read(dir / (folder + "/small.out")) + '|' + TempDir::Read(dir / (folder + "/main.out"));
    }
    EXPECT_EQ(exitCode[1], exitCode[0]);
    EXPECT_EQ(out[1], out[0]);
    EXPECT_EQ(err[1], err[0]);
    EXPECT_GT(files[0].size(), 1000u);
    EXPECT_EQ(files[1], files[0]);
  }
}

} // namespace
