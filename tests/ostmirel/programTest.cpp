// The converter program run on files the tests make.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>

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

TEST(OstmirelProgram, NoArgumentsPrintsUsageAsAnError) {
  TempDir dir;
  RunResult r = Ostmirel(dir, {});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, std::string("No source given\n") + Usage);
  EXPECT_EQ(r.out, "");
}

// -h and --help anywhere print the usage with every option on standard
// output, convert nothing and end with 0.
TEST(OstmirelProgram, HelpExplainsEveryOptionAndConvertsNothing) {
  for (const char *help : {"-h", "--help"}) {
    TempDir dir;
    dir.Write("a.cpp", "x = 1 ;");
    RunResult r = Ostmirel(dir, {"-bin", "a.cpp", help});
    EXPECT_EQ(r.exitCode, 0) << help;
    EXPECT_EQ(r.out.rfind(Usage, 0), 0u) << r.out;
    for (const char *option : {"-txt ", "-bin ", "-xml ", "-dst <destination>", "-h, --help"}) {
      EXPECT_NE(r.out.find(option), std::string::npos) << help << ": " << option << "\n" << r.out;
    }
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Read(dir, "a.cpp"), "x = 1 ;") << "nothing converted";
    EXPECT_EQ(FileCount(dir), 1u);
  }
}

// The command line is checked as a whole before any source is converted, so
// a mistake late on it never leaves earlier sources written over in place.
TEST(OstmirelProgram, FaultyCommandLineConvertsNothing) {
  const struct {
    std::vector<std::string> args;
    const char *message;
  } cases[] = {
      {{"-xml", "a.cpp", "-what", "b.cpp"}, "Unknown option '-what'\n"},
      {{"-bin", "a.cpp", "-dst", "out.bin"}, "No source follows the destination 'out.bin'\n"},
      {{"-bin", "a.cpp", "b.cpp", "-dst"}, "No source follows the destination ''\n"},
      {{"-dst", "out.bin", "a.cpp", "-dst", "-bin"}, "No source follows the destination ''\n"},
      {{"-bin"}, "No source given\n"},
  };
  for (const auto &[args, message] : cases) {
    TempDir dir;
    dir.Write("a.cpp", Source);
    dir.Write("b.cpp", Source);
    RunResult r = Ostmirel(dir, args);
    std::string line;
    for (const auto &a : args) line += a + " ";
    EXPECT_EQ(r.exitCode, 1) << line;
    EXPECT_EQ(r.err, message + std::string(Usage)) << line;
    EXPECT_EQ(r.out, "") << line;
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
  EXPECT_EQ(r.err, "Cannot read 'missing.cpp': The system cannot find the file specified.\n"
                   "Cannot read 'gone.cpp': The system cannot find the file specified.\n");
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
    EXPECT_EQ(r.err, "Error writing file 'no/such/folder/a.out': The system cannot find the path specified.\n")
        << form;
    EXPECT_FALSE(Read(dir, "b.out").empty()) << form << ": later sources still convert";
  }
  EXPECT_EQ(Read(dir, "a.cpp"), Source);
  EXPECT_EQ(FileCount(dir), 3u) << "no temporary file is left";
}

// A folder is no target, and a name that ends in '/' names a folder whether
// it is there or not: nothing is written under the name without it.
TEST(OstmirelProgram, AFolderAsTheDestinationIsRefused) {
  TempDir dir;
  dir.Write("a.cpp", Source);
  std::filesystem::create_directory(dir / "adir");
  struct Case {
    const char *destination, *reason;
  } cases[] = {
      {"adir", "it is a folder"},
      {"adir/", "it is a folder"},
      {"somedir/", "a name ending in '/' names a folder, not a file"},
  };
  for (const Case &c : cases) {
    for (const char *form : {"-txt", "-bin", "-xml"}) {
      RunResult r = Ostmirel(dir, {form, "-dst", c.destination, "a.cpp"});
      EXPECT_EQ(r.exitCode, 1) << c.destination;
      EXPECT_EQ(r.err, std::string("Error writing file '") + c.destination + "': " + c.reason + "\n");
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "somedir"));
  EXPECT_TRUE(std::filesystem::is_empty(dir / "adir"));
  EXPECT_EQ(FileCount(dir), 1u) << "the source only";
}

TEST(OstmirelProgram, BrokenTextSourceIsNotWrittenOver) {
  TempDir dir;
  for (const std::string broken : {"#include \"nothere.h\"\nx = 1;\n", "x[] = {1,2;\n"}) {
    dir.Write("bad.cpp", broken);
    RunResult r = Ostmirel(dir, {"-bin", "bad.cpp"});
    EXPECT_EQ(r.exitCode, 1) << broken;
    EXPECT_EQ(r.err, "Error reading file 'bad.cpp': not a configuration in binary, XML or text form\n") << broken;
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
      "<config type=\"root\">\r\n"
      "  <CfgBase>\r\n"
      "    <speed>1.5</speed>\r\n"
      "  </CfgBase>\r\n"
      "  <CfgVehicles>\r\n"
      "    <Car base=\"CfgBase\">\r\n"
      "      <max_speed>120</max_speed>\r\n"
      "      <displayName>Car &lt;fast&gt; &amp; good</displayName>\r\n"
      "      <short type=\"array\"><item>1</item><item>2</item><item>3</item><item>4</item></short>\r\n"
      "      <long_list type=\"array\">\r\n"
      "        <item>1</item>\r\n"
      "        <item>2</item>\r\n"
      "        <item>three</item>\r\n"
      "        <item type=\"array\">\r\n"
      "          <item>4</item>\r\n"
      "          <item>5</item>\r\n"
      "          <item>6</item>\r\n"
      "          <item>7</item>\r\n"
      "          <item>8</item>\r\n"
      "        </item>\r\n"
      "        <item>9</item>\r\n"
      "      </long_list>\r\n"
      "      <exactly40>0123456789012345678901234567890123456789</exactly40>\r\n"
      "      <exactly41>\r\n"
      "        01234567890123456789012345678901234567890\r\n"
      "      </exactly41>\r\n"
      "    </Car>\r\n"
      "  </CfgVehicles>\r\n"
      "</config>\r\n";
  EXPECT_EQ(Read(dir, "a.xml"), expected);
}

// Every XML file written is one well-formed document: several top-level
// classes, values at the top, empty classes, deletes and extern classes.
TEST(OstmirelProgram, XmlIsWellFormed) {
  const char *const sources[] = {
      Source,
      "top = 1;\nclass All;\nclass B: All {};\ndelete Old;\nclass C { class D {}; class E: D {}; };\n",
      "",
  };
  for (const char *source : sources) {
    TempDir dir;
    dir.Write("a.cpp", source);
    ASSERT_EQ(Ostmirel(dir, {"-xml", "-dst", "a.xml", "a.cpp"}).exitCode, 0) << source;
    const std::string xml = Read(dir, "a.xml");
    if (std::filesystem::exists("/usr/bin/xmllint")) {
      RunResult lint = RunProgram("/usr/bin/xmllint", {"--noout", "a.xml"}, dir.Path().string());
      EXPECT_EQ(lint.exitCode, 0) << lint.err << xml;
      EXPECT_EQ(lint.err, "");
    }
    // Without xmllint at least: one element opens after the comment, and it
    // closes at the very end.
    size_t body = xml.find("-->\r\n") + 5;
    EXPECT_EQ(xml.compare(body, 22, "<config type=\"root\">\r\n"), 0) << xml;
    EXPECT_EQ(xml.substr(xml.size() - 11), "</config>\r\n");
  }
}

// text -> XML -> text keeps every class, base, delete and extern; values
// come back as strings.
TEST(OstmirelProgram, XmlRoundTripKeepsTheTree) {
  TempDir dir;
  dir.Write("a.cpp", "n = 7;\nclass All;\nclass B: All {};\ndelete Old;\nclass Base {};\n"
                     "class C { class D {}; class E: D {}; class F: Base { v[] = {1, \"\"}; }; delete G; };\n");
  ASSERT_EQ(Ostmirel(dir, {"-txt", "-dst", "direct.cpp", "a.cpp"}).exitCode, 0);
  ASSERT_EQ(Ostmirel(dir, {"-xml", "-dst", "a.xml", "a.cpp"}).exitCode, 0);
  RunResult r = Ostmirel(dir, {"-txt", "-dst", "back.cpp", "a.xml"});
  ASSERT_EQ(r.exitCode, 0) << r.err << r.debug;
  std::string direct = Read(dir, "direct.cpp");
  std::string back = Read(dir, "back.cpp");
  // The only difference: values are strings after the XML form.
  size_t quoted = direct.find("n=7;");
  ASSERT_NE(quoted, std::string::npos);
  direct.replace(quoted, 4, "n=\"7\";");
  size_t one = direct.find("\t1,");
  ASSERT_NE(one, std::string::npos);
  direct.replace(one, 3, "\t\"1\",");
  EXPECT_EQ(back, direct);
}

// A name the XML form cannot hold refuses the write with the name; the old
// target stays.
TEST(OstmirelProgram, XmlRefusesNamesItCannotHold) {
  TempDir dir;
  dir.Write("a.cpp", "class Top { 2nd = 1; };\n");
  dir.Write("a.xml", "old");
  RunResult r = Ostmirel(dir, {"-xml", "-dst", "a.xml", "a.cpp"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Error writing file 'a.xml': the XML form cannot hold the name '2nd'"), std::string::npos)
      << r.err;
  EXPECT_EQ(Read(dir, "a.xml"), "old");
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
  RunResult lint = RunProgram("/usr/bin/xmllint", {"--xpath", "string(/config/Words/greeting)", "u.xml"}, dir.Path().string());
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

// An XML document cut before it closes fails with the file and the element
// named; nothing is written, and an earlier output stays as it was.
TEST(OstmirelProgram, AnXmlDocumentThatDoesNotCloseFailsAndWritesNothing) {
  TempDir dir;
  dir.Write("a.cpp", Source);
  ASSERT_EQ(Ostmirel(dir, {"-xml", "-dst", "a.xml", "a.cpp"}).exitCode, 0);
  const std::string whole = Read(dir, "a.xml");
  const size_t cars = whole.find("</Car>");
  ASSERT_NE(cars, std::string::npos) << whole;
  struct Case {
    std::string text, unclosed;
  } cases[] = {
      {"<config type=\"root\"><A><x>1</x></A>", "config"},
      {whole.substr(0, cars), "Car"},
      {whole.substr(0, whole.size() - 4), "config"},
      {whole.substr(0, whole.find("<short") + 3), "sh"},
  };
  for (const Case &c : cases) {
    dir.Write("cut.xml", c.text);
    dir.Write("out.cpp", "earlier\n");
    RunResult r = Ostmirel(dir, {"-txt", "-dst", "out.cpp", "cut.xml", "-dst", "good.cpp", "a.cpp"});
    EXPECT_EQ(r.exitCode, 1) << c.text;
    EXPECT_EQ(r.err, "Error reading file 'cut.xml': the XML document ends inside element <" + c.unclosed + ">\n")
        << c.text;
    EXPECT_EQ(Read(dir, "out.cpp"), "earlier\n");
    EXPECT_TRUE(Exists(dir, "good.cpp"));
  }
}

// The reader's complaints go to the debugger output; the run names the
// file and fails, and what was read is written.
TEST(OstmirelProgram, MismatchedTagsFailTheRun) {
  TempDir dir;
  dir.Write("m.xml", "<a><b></c></a>");
  RunResult r = Ostmirel(dir, {"-txt", "-dst", "m.cpp", "m.xml"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Errors reading 'm.xml'; what was read is written to 'm.cpp'\n");
  EXPECT_NE(r.debug.find("Entry c not matching b\n"), std::string::npos) << r.debug;
  EXPECT_TRUE(Exists(dir, "m.cpp"));
}

// Every error a run prints ends it with 1, and the line names the file and
// the reason. Sources that read with errors are still written (the reader
// got past them); sources that do not read and refused writes leave the
// target alone.
TEST(OstmirelProgram, EveryPrintedErrorEndsTheRunWithOne) {
  struct Case {
    const char *name;
    std::string text;
    std::vector<std::string> args;
    const char *err;   // ostmirel's own line, naming the file
    const char *debug; // the reader's reason, with file and line where it has them
    bool written;
  };
  const bool haveFull = std::filesystem::exists("/dev/full");
  std::vector<Case> cases = {
      {"semi.cpp", "a = 1\nb = 2;\n", {"-bin", "-dst", "out", "semi.cpp"},
       "Errors reading 'semi.cpp'; what was read is written to 'out'\n",
       "File semi.cpp, line 1: 'semi.cpp.a': Missing ';' at the end of line", true},
      {"open.cpp", "class A {\n x = 1;\n", {"-txt", "-dst", "out", "open.cpp"},
       "Errors reading 'open.cpp'; what was read is written to 'out'\n", "open.cpp/A/: Missing '}'", true},
      {"array.cpp", "x[] = {1, 2\n", {"-txt", "-dst", "out", "array.cpp"},
       "Error reading file 'array.cpp': not a configuration in binary, XML or text form\n",
       "File array.cpp, line 2: EOF encountered.", false},
      {"div.cpp", "x = __EVAL(1/0);\n", {"-xml", "-dst", "out", "div.cpp"},
       "Errors reading 'div.cpp'; what was read is written to 'out'\n", "Error STR_EVAL_DIV_ZERO", true},
      {"bad.bin", std::string("\0raP\x05\0\0\0", 8), {"-txt", "-dst", "out", "bad.bin"},
       "Error reading binary file 'bad.bin': damaged at offset 4: expected version 2, 3, 4, 7 or 8\n", "", false},
      {"a.cpp", "x = 1;\n", {"-txt", "-dst", "out", "missing.cpp"},
       "Cannot read 'missing.cpp': The system cannot find the file specified.\n", "", false},
      {"a.cpp", "x = 1;\n", {"-txt", "-dst", "out", "."}, "Cannot read '.': it is a folder\n", "", false},
  };
  if (haveFull) {
    for (const char *form : {"-txt", "-xml", "-bin"}) {
      cases.push_back({"a.cpp", "x = 1;\n", {form, "-dst", "/dev/full", "a.cpp"},
                       "Error writing file '/dev/full': The disk is full.\n", "", false});
    }
  }
  for (const Case &c : cases) {
    TempDir dir;
    dir.Write(c.name, c.text);
    RunResult r = Ostmirel(dir, c.args);
    std::string line;
    for (const auto &a : c.args) line += a + " ";
    EXPECT_EQ(r.exitCode, 1) << line;
    EXPECT_EQ(r.err, c.err) << line;
    EXPECT_EQ(r.out, "") << line;
    EXPECT_NE(r.debug.find(c.debug), std::string::npos) << line << "\n" << r.debug;
    EXPECT_EQ(Exists(dir, "out"), c.written) << line;
  }
  if (haveFull) {
    EXPECT_FALSE(std::filesystem::is_regular_file("/dev/full")) << "the device stays a device";
  }
  // A FIFO is no file to read, and is said to be so.
  TempDir dir;
  ASSERT_EQ(mkfifo((dir.Path() / "pipe.cpp").c_str(), 0644), 0);
  RunResult pipe = Ostmirel(dir, {"-txt", "-dst", "out", "pipe.cpp"});
  EXPECT_EQ(pipe.exitCode, 1);
  EXPECT_EQ(pipe.err, "Cannot read 'pipe.cpp': not a regular file\n");
  EXPECT_FALSE(Exists(dir, "out"));
}

// A target named on the command line is written through its links: the link
// stays, the file it leads to gets the configuration. A name of the
// program's own standard output writes there.
TEST(OstmirelProgram, TargetsThatAreLinksAreWrittenThrough) {
  namespace fs = std::filesystem;
  struct Case {
    const char *what;
    std::vector<std::pair<std::string, std::string>> links; // name -> link text
    const char *written;
  };
  const Case cases[] = {
      {"link to a file", {{"link.txt", "real.txt"}}, "real.txt"},
      {"link to a link", {{"link.txt", "middle.txt"}, {"middle.txt", "real.txt"}}, "real.txt"},
      {"dangling link", {{"link.txt", "new.txt"}}, "new.txt"},
  };
  for (const Case &c : cases) {
    for (const char *form : {"-txt", "-bin", "-xml"}) {
      TempDir dir;
      dir.Write("a.cpp", "x = 1;\n");
      dir.Write("real.txt", "old\n");
      for (const auto &[name, text] : c.links) fs::create_symlink(text, dir.Path() / name);
      RunResult r = Ostmirel(dir, {form, "-dst", "link.txt", "a.cpp"});
      EXPECT_EQ(r.exitCode, 0) << c.what << " " << form << "\n" << r.err;
      for (const auto &[name, text] : c.links) EXPECT_TRUE(fs::is_symlink(dir.Path() / name)) << c.what << " " << name;
      const std::string got = Read(dir, c.written);
      EXPECT_NE(got.find(form == std::string("-bin") ? "raP" : "x"), std::string::npos) << c.what << " " << form;
      EXPECT_NE(got, "old\n") << c.what << " " << form;
    }
  }
  // Standard output by its descriptor names (here a file the test reads).
  for (const char *name : {"/proc/self/fd/1", "/dev/fd/1"}) {
    TempDir dir;
    dir.Write("a.cpp", "x = 1;\n");
    RunResult r = Ostmirel(dir, {"-txt", "-dst", name, "a.cpp"});
    EXPECT_EQ(r.exitCode, 0) << name << "\n" << r.err;
    EXPECT_EQ(r.out, "x=1;\r\n") << name;
    EXPECT_EQ(FileCount(dir), 1u) << name;
  }
}

// A damaged binary file is read as the binary form only: the line names the
// file, the offset and what the reader expected there, and no byte of the
// file is printed as if it were text.
TEST(OstmirelProgram, DamagedBinaryFileSaysWhereAndWhat) {
  TempDir dir;
  dir.Write("a.cpp", "class A { x = 1; y[] = {1, 2, 3}; class B { z = \"word\"; }; };\n");
  ASSERT_EQ(Ostmirel(dir, {"-bin", "-dst", "a.bin", "a.cpp"}).exitCode, 0);
  const std::string whole = Read(dir, "a.bin");
  ASSERT_GT(whole.size(), 40u);
  std::string endOffset = whole;
  endOffset[20] = '\xff';
  endOffset[21] = '\xff';
  struct Case {
    const char *what;
    std::string bytes;
    const char *expected;
  } cases[] = {
      {"cut in the header", whole.substr(0, 10), "damaged at offset 10: expected the version number: the file ends early"},
      {"cut in the body", whole.substr(0, 30), "damaged at offset 12: expected a variables offset inside the file"},
      {"offset out of range", endOffset, "damaged at offset 31: expected the end offset of the class inside the data"},
  };
  for (const Case &c : cases) {
    dir.Write("bad.bin", c.bytes);
    RunResult r = Ostmirel(dir, {"-txt", "-dst", "out.txt", "bad.bin"});
    EXPECT_EQ(r.exitCode, 1) << c.what;
    EXPECT_EQ(r.err, std::string("Error reading binary file 'bad.bin': ") + c.expected + "\n") << c.what;
    EXPECT_EQ(r.debug.find("Error context"), std::string::npos) << c.what << "\n" << r.debug;
    EXPECT_EQ(r.debug.find("encountered instead"), std::string::npos) << c.what << "\n" << r.debug;
    EXPECT_FALSE(Exists(dir, "out.txt")) << c.what;
  }
}

// Bytes that are no UTF-8 (Latin-1 text, say) are written as references to
// the characters of their values: the XML is well-formed, a general reader
// sees those characters, and the program reads the same bytes back. Control
// characters, which XML has no form for, are refused.
TEST(OstmirelProgram, XmlOfTextThatIsNoUtf8IsWellFormed) {
  TempDir dir;
  dir.Write("l.cpp", "class Words { latin = \"caf\xe9\"; utf = \"caf\xc3\xa9\"; cut[] = {\"x\xc3\", \"\xff\"}; };\n");
  RunResult r = Ostmirel(dir, {"-xml", "-dst", "l.xml", "l.cpp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string xml = Read(dir, "l.xml");
  EXPECT_NE(xml.find("<latin>caf&#233;</latin>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<utf>caf\xc3\xa9</utf>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<item>x&#195;</item><item>&#255;</item>"), std::string::npos) << xml;
  ASSERT_EQ(Ostmirel(dir, {"-txt", "-dst", "back.cpp", "l.xml"}).exitCode, 0);
  EXPECT_NE(Read(dir, "back.cpp").find("latin=\"caf\xe9\";"), std::string::npos);
  EXPECT_NE(Read(dir, "back.cpp").find("\"x\xc3\""), std::string::npos);
  if (std::filesystem::exists("/usr/bin/xmllint")) {
    RunResult lint = RunProgram("/usr/bin/xmllint", {"--xpath", "string(/config/Words/latin)", "l.xml"}, dir.Path().string());
    EXPECT_EQ(lint.exitCode, 0) << lint.err;
    EXPECT_EQ(lint.out.substr(0, 5), "caf\xc3\xa9");
  }

  dir.Write("c.cpp", "class Words { bell = \"a\x07" "b\"; };\n");
  r = Ostmirel(dir, {"-xml", "-dst", "c.xml", "c.cpp"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Error writing file 'c.xml': the XML form cannot hold the control character 0x07"), std::string::npos)
      << r.err;
  EXPECT_FALSE(Exists(dir, "c.xml"));
}

} // namespace
