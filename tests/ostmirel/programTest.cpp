// The converter program run on files the tests make.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/runProgram.hpp"
#include "tests/support/tempDir.hpp"

namespace {

using testsupport::RunProgram;
using testsupport::RunResult;
using testsupport::TempDir;

const char *const Usage =
    "Usage\n"
    "   ostmirel [-bin | -txt | -xml] {[-dst <destination>] <source>}\n"
    "   A source without -dst before it is converted in place.\n";

const char *const Source =
    "class CfgBase { speed = 1.5; };\n"
    "class CfgVehicles {\n"
    "  class Car: CfgBase {\n"
    "    max_speed = 120;\n"
    "    displayName = \"Car <fast> & good\";\n"
    "    short[] = {1, 2, 3, 4};\n"
    "    long_list[] = {1, 2, \"three\", {4, 5, 6, 7, 8}, 9};\n"
    "    exactly40 = \"0123456789012345678901234567890123456789\";\n"
    "    exactly41 = \"01234567890123456789012345678901234567890\";\n"
    "  };\n"
    "};\n";

RunResult Ostmirel(const TempDir &dir, const std::vector<std::string> &args) {
  return RunProgram(OSTMIREL_PATH, args, dir.Path().string());
}

std::string Read(const TempDir &dir, const std::string &name) { return TempDir::Read(dir / name); }

bool Exists(const TempDir &dir, const std::string &name) {
  return std::filesystem::exists(dir.Path() / name);
}

// Files left in the folder (no temporary files may remain).
size_t FileCount(const TempDir &dir) {
  size_t n = 0;
  for (auto &e : std::filesystem::directory_iterator(dir.Path())) n += e.is_regular_file();
  return n;
}

TEST(OstmirelProgram, NoArgumentsPrintsUsage) {
  TempDir dir;
  RunResult r = Ostmirel(dir, {});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, Usage);
  EXPECT_EQ(r.err, "");
}

// The command line is checked as a whole before any source is converted, so
// a mistake late on it never leaves earlier sources written over in place.
TEST(OstmirelProgram, FaultyCommandLineConvertsNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {"-xml", "a.cpp", "-what", "b.cpp"},
      {"-bin", "a.cpp", "-dst", "out.bin"},
      {"-bin", "a.cpp", "b.cpp", "-dst"},
      {"-dst", "out.bin", "a.cpp", "-dst", "-bin"},
  };
  for (const auto &args : cases) {
    TempDir dir;
    dir.Write("a.cpp", Source);
    dir.Write("b.cpp", Source);
    RunResult r = Ostmirel(dir, args);
    std::string line;
    for (const auto &a : args) line += a + " ";
    EXPECT_EQ(r.exitCode, 1) << line;
    EXPECT_EQ(r.out, Usage) << line;
    EXPECT_EQ(Read(dir, "a.cpp"), Source) << line;
    EXPECT_EQ(Read(dir, "b.cpp"), Source) << line;
    EXPECT_EQ(FileCount(dir), 2u) << line << ": nothing is written";
  }
}

TEST(OstmirelProgram, BinaryAndBackGivesSameText) {
  TempDir dir;
  dir.Write("a.cpp", Source);
  RunResult r = Ostmirel(dir, {"-bin", "-dst", "a.bin", "a.cpp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::string bin = Read(dir, "a.bin");
  ASSERT_GE(bin.size(), 4u);
  EXPECT_EQ(bin.substr(0, 4), std::string("\0raP", 4));

  ASSERT_EQ(Ostmirel(dir, {"-txt", "-dst", "b.cpp", "a.bin"}).exitCode, 0);
  ASSERT_EQ(Ostmirel(dir, {"-txt", "-dst", "t.cpp", "a.cpp"}).exitCode, 0);
  EXPECT_FALSE(Read(dir, "t.cpp").empty());
  EXPECT_EQ(Read(dir, "b.cpp"), Read(dir, "t.cpp"));
  EXPECT_EQ(Read(dir, "a.cpp"), Source) << "a source with a destination is left alone";
  EXPECT_EQ(Read(dir, "t.cpp").find("\r\n") != std::string::npos, true);
}

TEST(OstmirelProgram, OptionsIgnoreCaseAndTakeSlash) {
  TempDir dir;
  dir.Write("a.cpp", Source);
  dir.Write("b.cpp", Source);
  dir.Write("c.cpp", Source);
  // Form option before or after the destination pair; XML and binary in place.
  RunResult r = Ostmirel(dir, {"/DsT", "x.bin", "/BIN", "a.cpp", "-XmL", "b.cpp", "/Bin", "c.cpp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Read(dir, "x.bin").substr(0, 4), std::string("\0raP", 4));
  EXPECT_EQ(Read(dir, "a.cpp"), Source);
  EXPECT_EQ(Read(dir, "b.cpp").rfind("<?xml", 0), 0u);
  EXPECT_EQ(Read(dir, "c.cpp").substr(0, 4), std::string("\0raP", 4));
  EXPECT_EQ(FileCount(dir), 4u);
}

TEST(OstmirelProgram, AbsoluteHostPathsAreSourcesAndDestinations) {
  TempDir dir;
  std::string source = dir.Write("a.cpp", Source);
  std::string target = dir / "out.bin";
  RunResult r = Ostmirel(dir, {"-bin", "-dst", target, source});
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(Read(dir, "out.bin").substr(0, 4), std::string("\0raP", 4));
}

TEST(OstmirelProgram, DefaultIsTextInPlace) {
  TempDir dir;
  dir.Write("a.cpp", "x=1;");
  ASSERT_EQ(Ostmirel(dir, {"a.cpp"}).exitCode, 0);
  EXPECT_EQ(Read(dir, "a.cpp"), "x=1;\r\n");
}

TEST(OstmirelProgram, MissingSourceFailsAndOthersStillConvert) {
  TempDir dir;
  dir.Write("good.cpp", Source);
  dir.Write("old.bin", "keep me");
  RunResult r = Ostmirel(dir, {"-bin", "-dst", "out.bin", "missing.cpp", "good.cpp", "-dst", "old.bin",
                               "gone.cpp"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "Error reading binary file 'missing.cpp'\nError reading binary file 'gone.cpp'\n");
  EXPECT_EQ(r.out, "");
  // The destination before the failed source applies to the next one.
  EXPECT_EQ(Read(dir, "out.bin").substr(0, 4), std::string("\0raP", 4));
  EXPECT_EQ(Read(dir, "good.cpp"), Source);
  // Nothing is written over a target for a source that was not read.
  EXPECT_EQ(Read(dir, "old.bin"), "keep me");
  EXPECT_FALSE(Exists(dir, "missing.cpp"));
}

TEST(OstmirelProgram, FailedWriteIsReportedAndCounts) {
  TempDir dir;
  dir.Write("a.cpp", Source);
  dir.Write("b.cpp", Source);
  for (const char *form : {"-txt", "-bin", "-xml"}) {
    RunResult r = Ostmirel(dir, {form, "-dst", "no/such/folder/a.out", "a.cpp", "-dst", "b.out", "b.cpp"});
    EXPECT_EQ(r.exitCode, 1) << form;
    EXPECT_EQ(r.err, "Error writing file 'no/such/folder/a.out'\n") << form;
    EXPECT_FALSE(Read(dir, "b.out").empty()) << form << ": later sources still convert";
  }
  EXPECT_EQ(Read(dir, "a.cpp"), Source);
  EXPECT_EQ(FileCount(dir), 3u) << "no temporary file is left";
}

TEST(OstmirelProgram, BrokenTextSourceIsNotWrittenOver) {
  TempDir dir;
  for (const std::string broken : {"#include \"nothere.h\"\nx = 1;\n", "x[] = {1,2;\n"}) {
    dir.Write("bad.cpp", broken);
    RunResult r = Ostmirel(dir, {"-bin", "bad.cpp"});
    EXPECT_EQ(r.exitCode, 1) << broken;
    EXPECT_EQ(r.err, "Error reading binary file 'bad.cpp'\n") << broken;
    EXPECT_EQ(r.out, "") << "parser messages never reach the console";
    EXPECT_EQ(Read(dir, "bad.cpp"), broken);
  }
}

TEST(OstmirelProgram, XmlLayout) {
  TempDir dir;
  dir.Write("a.cpp", Source);
  ASSERT_EQ(Ostmirel(dir, {"-xml", "-dst", "a.xml", "a.cpp"}).exitCode, 0);
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<!-- QVX Config File -->\r\n"
      "<CfgBase>\r\n"
      "  <speed>1.5</speed>\r\n"
      "</CfgBase>\r\n"
      "<CfgVehicles>\r\n"
      "  <Car base=\"CfgBase\">\r\n"
      "    <max_speed>120</max_speed>\r\n"
      "    <displayName>Car &lt;fast&gt; &amp; good</displayName>\r\n"
      "    <short type=\"array\"><item>1</item><item>2</item><item>3</item><item>4</item></short>\r\n"
      "    <long_list type=\"array\">\r\n"
      "      <item>1</item>\r\n"
      "      <item>2</item>\r\n"
      "      <item>three</item>\r\n"
      "      <item type=\"array\">\r\n"
      "        <item>4</item>\r\n"
      "        <item>5</item>\r\n"
      "        <item>6</item>\r\n"
      "        <item>7</item>\r\n"
      "        <item>8</item>\r\n"
      "      </item>\r\n"
      "      <item>9</item>\r\n"
      "    </long_list>\r\n"
      "    <exactly40>0123456789012345678901234567890123456789</exactly40>\r\n"
      "    <exactly41>\r\n"
      "      01234567890123456789012345678901234567890\r\n"
      "    </exactly41>\r\n"
      "  </Car>\r\n"
      "</CfgVehicles>\r\n";
  EXPECT_EQ(Read(dir, "a.xml"), expected);
}

TEST(OstmirelProgram, XmlIsWellFormedWhenWrapped) {
  if (!std::filesystem::exists("/usr/bin/xmllint")) GTEST_SKIP() << "xmllint is not installed";
  TempDir dir;
  dir.Write("a.cpp", Source);
  ASSERT_EQ(Ostmirel(dir, {"-xml", "-dst", "a.xml", "a.cpp"}).exitCode, 0);
  std::string xml = Read(dir, "a.xml");
  size_t body = xml.find("\r\n") + 2;
  dir.Write("wrapped.xml", xml.substr(0, body) + "<root>\r\n" + xml.substr(body) + "</root>\r\n");
  RunResult lint = RunProgram("/usr/bin/xmllint", {"--noout", "wrapped.xml"}, dir.Path().string());
  EXPECT_EQ(lint.exitCode, 0) << lint.err;
  EXPECT_EQ(lint.err, "");
}

// Non-ASCII text is written as the UTF-8 bytes the configuration holds, and
// the declaration says so: the program reads it back unchanged, and a
// general XML reader sees the same characters.
TEST(OstmirelProgram, XmlKeepsNonAsciiText) {
  const std::string text = "Gr\xC3\xBC\xC3\x9F" "e \xC3\xA9t\xC3\xA9 \xE2\x82\xAC";
  TempDir dir;
  dir.Write("u.cpp", "class Words { greeting = \"" + text + "\"; };\n");
  ASSERT_EQ(Ostmirel(dir, {"-xml", "-dst", "u.xml", "u.cpp"}).exitCode, 0);
  ASSERT_EQ(Ostmirel(dir, {"-txt", "-dst", "back.cpp", "u.xml"}).exitCode, 0);
  EXPECT_NE(Read(dir, "back.cpp").find("greeting=\"" + text + "\";"), std::string::npos) << Read(dir, "back.cpp");

  if (!std::filesystem::exists("/usr/bin/xmllint")) GTEST_SKIP() << "xmllint is not installed";
  RunResult lint = RunProgram("/usr/bin/xmllint", {"--xpath", "string(/Words/greeting)", "u.xml"}, dir.Path().string());
  EXPECT_EQ(lint.exitCode, 0) << lint.err;
  std::string seen = lint.out;
  if (!seen.empty() && seen.back() == '\n') seen.pop_back();
  EXPECT_EQ(seen, text);
}

TEST(OstmirelProgram, XmlBackToText) {
  TempDir dir;
  dir.Write("a.cpp", Source);
  ASSERT_EQ(Ostmirel(dir, {"-xml", "-dst", "a.xml", "a.cpp"}).exitCode, 0);
  RunResult r = Ostmirel(dir, {"-txt", "-dst", "back.cpp", "a.xml"});
  ASSERT_EQ(r.exitCode, 0);
  for (const char *complaint : {"Entry ", "Cannot ", "No entry", "already used", "XML"}) {
    EXPECT_EQ(r.debug.find(complaint), std::string::npos) << "a written file reads back quietly\n" << r.debug;
  }
  const std::string back = Read(dir, "back.cpp");
  for (const char *piece : {"class Car: CfgBase", "max_speed=\"120\";", "displayName=\"Car <fast> & good\";",
                            "speed=\"1.5\";", "{\"4\",\"5\",\"6\",\"7\",\"8\"}"}) {
    EXPECT_NE(back.find(piece), std::string::npos) << piece << "\n" << back;
  }
}

TEST(OstmirelProgram, MismatchedTagsGoToDebugOutputOnly) {
  TempDir dir;
  dir.Write("m.xml", "<a><b></c></a>");
  RunResult r = Ostmirel(dir, {"-txt", "-dst", "m.cpp", "m.xml"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.debug.find("Entry c not matching b\n"), std::string::npos) << r.debug;
}

} // namespace
