// The file and bank forms: includes, #line lines, name resolution, text
// encodings and the failure reports of the hook.
#include <gtest/gtest.h>


#include <filesystem>

#include "El/QStream/qbank.hpp"
#include "tests/El/PreprocC/preprocTestSupport.hpp"
#include "tests/El/QStream/bankTestSupport.hpp"
#include "tests/support/tempDir.hpp"

namespace {

using pptest::Output;
using testsupport::TempDir;

// The text is kept for failed runs too, so a test can check what was written before the failure.
struct HookRun {
  bool ok = false;
  std::string text;
};

// Runs the global hook rather than a preprocessor object. The caller gets success and text but no
// error number; that appears in the hook's report.
HookRun Preprocess(const std::string &path, bool lineDirectives,
                   const char *const *symbols = nullptr) {
  PreprocessorDefines defines;
  defines.symbols = symbols;
  defines.lineDirectives = lineDirectives;
  QOStrStream out;
  HookRun r;
  r.ok = CPreprocessorHook()->Preprocess(out, path.c_str(), &defines);
  r.text = Output(out);
  return r;
}

TEST(PreprocFile, LineLinesAroundAnInclude) {
  TempDir dir;
  std::string a = dir.Write("Cfg Dir/a.cpp", "/* one\ntwo */\n#include \"b.h\"\ny\n");
  dir.Write("Cfg Dir/b.h", "bee\n");
  std::string b = dir / "Cfg Dir/b.h";
  HookRun r = Preprocess(a, true);
  ASSERT_TRUE(r.ok);
  std::string expected = "#line 1 \"" + a + "\"\n" + "\n\n" + "#line 1 \"" + b + "\"\n" + "bee\n" +
                         "#line 3 \"" + a + "\"\n" + "\ny\n";
  EXPECT_EQ(r.text, expected);

  // Without the flag there are no #line lines.
  EXPECT_EQ(Preprocess(a, false).text, "\n\nbee\n\ny\n");
}

// Text of a size that reaches the stream in several pieces keeps its order
// around the #line lines of an include.
TEST(PreprocFile, LargeIncludesKeepTheirOrder) {
  TempDir dir;
  std::string body;
  // About 209 kB, used both as the included file and as the rest of the including one, so a #line
  // line written out of turn would land inside or beside the wrong copy.
  for (int i = 0; i < 20000; ++i) body += "line_" + std::to_string(i) + "\n";
  std::string a = dir.Write("a.cpp", "x\n#include \"b.h\"\n" + body);
  std::string b = dir.Write("b.h", body);
  HookRun r = Preprocess(a, true);
  ASSERT_TRUE(r.ok);
  std::string expected = "#line 1 \"" + a + "\"\nx\n#line 1 \"" + b + "\"\n" + body + "#line 2 \"" + a + "\"\n\n" + body;
  EXPECT_EQ(r.text.size(), expected.size());
  EXPECT_TRUE(r.text == expected); // too long to print
}

TEST(PreprocFile, FileNameIsTheIncludeAsWritten) {
  TempDir dir;
  std::string a = dir.Write("a.cpp", "#include <sub/c.h>\n__FILE__");
  dir.Write("sub/c.h", "__FILE__ __LINE__\n");
  HookRun r = Preprocess(a, false);
  ASSERT_TRUE(r.ok);
  // In the included file __FILE__ gives the name from the directive, not the resolved path; in the
  // top file it gives the path the caller passed. __LINE__ counts from 0, unlike the #line lines,
  // which start at 1.
  EXPECT_EQ(r.text, "\"sub/c.h\" 0\n\n\"" + a + "\"");
}

TEST(PreprocFile, MacrosOfAnIncludedFileStayDefined) {
  TempDir dir;
  std::string a = dir.Write("a.cpp", "#include \"defs.h\"\nF(1,2)");
  dir.Write("defs.h", "#define F(x,y) x+y\n");
  HookRun r = Preprocess(a, false);
  ASSERT_TRUE(r.ok);
  // One line break comes from the #define inside defs.h and one from the #include itself.
  EXPECT_EQ(r.text, "\n\n1+2");
}

// Runs in the folder for the scope's life.
class InFolder {
public:
  // The current folder belongs to the whole process. Declare this after the TempDir it enters, so
  // that the old folder is restored before the TempDir is destroyed.
  explicit InFolder(const std::filesystem::path &folder) : _old(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(_old); }

private:
  std::filesystem::path _old;
};

TEST(PreprocFile, NamesResolveAgainstTheIncluder) {
  TempDir dir;
  // Backslashes separate folders, names are taken from the includer's folder cfg, and Inc\Y.h must
  // find inc/y.h although the case differs.
  std::string a = dir.Write("cfg/a.cpp", "#include \"..\\x.h\"\n#include \"Inc\\Y.h\"\n");
  dir.Write("x.h", "up");
  dir.Write("cfg/inc/y.h", "down");
  InFolder in(dir.Path());
  EXPECT_EQ(Preprocess(a, false).text, "up\ndown\n");
}

// An include may climb out of its includer's folder but not out of the
// working folder, whether the caller names the top file from the working
// folder or by its host path.
TEST(PreprocFile, IncludesThatLeaveTheWorkingFolderAreRefused) {
  TempDir dir;
  // Lies one level above the folder the test works in; its text must never reach the output.
  dir.Write("outside.h", "secret");
  dir.Write("work/shared.h", "shared");
  const std::string climbs = "#include \"..\\..\\outside.h\"\n";
  const std::string deep = "#include \"..\\..\\..\\..\\..\\..\\..\\..\\..\\..\\etc\\hostname\"\n";
  // Enters sub and climbs three times, a net climb of two levels from cfg, which ends above work.
  // A check that looked only at the start of the name would miss it.
  const std::string mixed = "#include \"sub/../../../outside.h\"\n";
  dir.Write("work/cfg/climbs.cpp", climbs);
  dir.Write("work/cfg/deep.cpp", deep);
  dir.Write("work/cfg/mixed.cpp", mixed);
  dir.Write("work/cfg/inside.cpp", "#include \"..\\shared.h\"\n");
  InFolder in(dir.Path() / "work");
  for (const char *top : {"cfg/climbs.cpp", "cfg/deep.cpp", "cfg/mixed.cpp"})
    for (const std::string &name : {std::string(top), (dir.Path() / "work" / top).string()}) {
      // A new capture for each run, so a message from an earlier run can't satisfy the checks.
      banktest::Lines lines;
      HookRun r = Preprocess(name, false);
      EXPECT_FALSE(r.ok) << name;
      EXPECT_EQ(r.text.find("secret"), std::string::npos) << name;
      EXPECT_TRUE(lines.HasPrefix("message: Include file ")) << name;
      bool refused = false;
      for (const std::string &line : lines.lines)
        if (line.find("refused: it leads outside the working folder.") != std::string::npos) refused = true;
      EXPECT_TRUE(refused) << name;
    }
  // The counterpart: one climb from work/cfg ends in work itself and is allowed.
  HookRun inside = Preprocess("cfg/inside.cpp", false);
  EXPECT_TRUE(inside.ok);
  EXPECT_EQ(inside.text, "shared\n");
}

TEST(PreprocFile, HostFileOutsideTheWorkingFolderIncludesItsNeighbours) {
  TempDir dir, elsewhere;
  std::string a = elsewhere.Write("cfg/a.cpp", "#include \"inc\\b.h\"\n#include \"..\\up.h\"\n");
  elsewhere.Write("cfg/inc/b.h", "below");
  elsewhere.Write("up.h", "above");
  InFolder in(dir.Path());
  banktest::Lines lines;
  HookRun r = Preprocess(a, false);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.text.find("above"), std::string::npos);
  EXPECT_NE(r.text.find("below"), std::string::npos) << r.text;
}

// A leading backslash skips the includer's folder: \top.h is looked for in the working folder, not
// in cfg.
TEST(PreprocFile, LeadingBackslashStartsAtTheWorkingFolder) {
  TempDir dir;
  std::string a = dir.Write("cfg/a.cpp", "#include \"\\top.h\"\n");
  dir.Write("top.h", "top");
  std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  HookRun r = Preprocess(a, false);
  // Restored before the ASSERT, which leaves the function on failure and would otherwise keep the
  // later tests in this folder.
  std::filesystem::current_path(old);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.text, "top\n");
}

TEST(PreprocFile, ResolveNameRules) {
  // Derives from the preprocessor to call ResolveName directly, before any file is open.
  struct Probe : FilePreprocessor {
    RString Top(const char *name) { return ResolveName(name); }
  } probe;
  // With no file open the caller's path is kept whole.
  EXPECT_STREQ(probe.Top("/abs/a.cpp"), "/abs/a.cpp");
  banktest::Lines lines;
  // An empty name trips an assertion that is reported but doesn't stop the call, which returns an
  // empty name.
  EXPECT_STREQ(probe.Top(""), "");
  EXPECT_TRUE(lines.Has("error: El/PreprocC/preprocC(42) : Assertion failed 'filename.GetLength() > 0'"));
}

TEST(PreprocFile, MissingIncludeFailsWithError1AndBothMessages) {
  TempDir dir;
  std::string a = dir.Write("a.cpp", "x\n\n#include \"nope.h\"\n");
  banktest::Lines lines;
  QOStrStream out;
  // The first run uses the class itself to read the error number; the second goes through the hook
  // to get its closing report.
  FilePreprocessor pp;
  EXPECT_FALSE(pp.Process(&out, a.c_str()));
  EXPECT_EQ(pp.GetError(), 1);

  EXPECT_FALSE(Preprocess(a, false).ok);
  std::string missing = dir / "nope.h";
  EXPECT_TRUE(lines.Has("message: Include file " + missing + " not found."));
  EXPECT_TRUE(lines.Has("report: Cannot include file nope.h"));
  EXPECT_TRUE(lines.Has("message: Preprocessor failed on file " + a + " - error 1 (source " + a +
                        ", line 3)."));
}

TEST(PreprocFile, MissingTopFileGivesShortReport) {
  TempDir dir;
  std::string a = dir / "none.cpp";
  banktest::Lines lines;
  EXPECT_FALSE(Preprocess(a, true).ok);
  // No source or line is given, because no file was opened.
  EXPECT_TRUE(lines.Has("message: Preprocessor failed on file " + a + " - error 1."));
}

TEST(PreprocFile, FailureInsideAnIncludedFileNamesThatFile) {
  TempDir dir;
  std::string a = dir.Write("a.cpp", "#include \"b.h\"\n");
  std::string b = dir.Write("b.h", "ok\n#else\n");
  banktest::Lines lines;
  EXPECT_FALSE(Preprocess(a, true).ok);
  EXPECT_TRUE(lines.Has("message: Preprocessor failed on file " + a + " - error 6 (source " + b +
                        ", line 2)."));
}

// Covers a file that includes itself and two that include each other. Both must end with error 1,
// the number a missing include gives, instead of recursing without end.
TEST(PreprocFile, SelfIncludeFailsCleanly) {
  TempDir dir;
  std::string a = dir.Write("a.cpp", "#include \"a.cpp\"\n");
  std::string b = dir.Write("b.h", "x\n#include \"c.h\"\n");
  dir.Write("c.h", "#include \"b.h\"\n");
  banktest::Lines lines;
  EXPECT_FALSE(Preprocess(a, false).ok);
  EXPECT_TRUE(lines.HasPrefix("message: Preprocessor failed on file " + a + " - error 1 (source "));
  lines.lines.clear();
  FilePreprocessor pp;
  QOStrStream out;
  EXPECT_FALSE(pp.Process(&out, b.c_str()));
  EXPECT_EQ(pp.GetError(), 1);
}

TEST(PreprocFile, Utf16CopiesGiveTheUtf8Output) {
  const std::string text = "#define F(x,y) x+y\r\n  F(1,2) \"s\"\r\n#ifdef F\r\nyes\r\n#endif\r\n";
  TempDir dir;
  std::string plain = dir.Write("plain.cpp", text);
  std::string bom = dir.Write("bom.cpp", "\xEF\xBB\xBF" + text);
  std::string le = dir.Write("le.cpp", pptest::Utf16(text, false));
  std::string be = dir.Write("be.cpp", pptest::Utf16(text, true));
  HookRun expected = Preprocess(plain, false);
  ASSERT_TRUE(expected.ok);
  // Each directive leaves an empty line, the carriage returns are gone and the blanks before F are
  // dropped. The copies must give the same text, so byte-order marks must not show in the output.
  EXPECT_EQ(expected.text, "\n1+2 \"s\"\n\nyes\n\n");
  for (const std::string &path : {bom, le, be}) {
    HookRun r = Preprocess(path, false);
    EXPECT_TRUE(r.ok) << path;
    EXPECT_EQ(r.text, expected.text) << path;
  }
}

TEST(PreprocFile, PredefinedSymbolsOfTheHook) {
  TempDir dir;
  std::string a = dir.Write("a.cpp", "#ifdef MODE\nV\n#endif\n");
  // Pairs of name and value, ended by a null in the place of a name. The first null is the value
  // of MODE, so MODE is defined as an empty text and the list goes on to V.
  const char *symbols[] = {"MODE", nullptr, "V", "42", nullptr};
  HookRun r = Preprocess(a, false, symbols);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.text, "\n42\n\n");
}

TEST(PreprocFile, BankFormReadsOnlyFromTheBank) {
  TempDir dir;
  std::string bytes = banktest::BuildBank(
      {}, {banktest::Stored("cfg\\a.cpp", "#include \"b.h\"\nA\n"),
           banktest::Stored("cfg\\b.h", "#define A bank\n")});
  dir.Write("data.pbo", bytes);
  QFBank bank;
  // Opened by its name without the extension.
  ASSERT_TRUE(bank.Open((dir / "data").c_str()));
  PreprocessorDefines defines;
  defines.lineDirectives = true;
  QOStrStream out;
  ASSERT_TRUE(CPreprocessorHook()->Preprocess(out, bank, "cfg\\a.cpp", &defines));
  EXPECT_EQ(Output(out), "#line 1 \"cfg\\a.cpp\"\n#line 1 \"cfg\\b.h\"\n\n#line 1 \"cfg\\a.cpp\"\n\nbank\n");

  banktest::Lines lines;
  QOStrStream out2;
  // A missing top file gets the message of a missing include.
  EXPECT_FALSE(CPreprocessorHook()->Preprocess(out2, bank, "cfg\\none.cpp", &defines));
  EXPECT_TRUE(lines.Has("message: Include file cfg\\none.cpp not found."));
}

} // namespace

TEST(PreprocFile, NulBytesInTheSourceAreDropped) {
  TempDir dir;
  // The length is passed because the text would otherwise end at its first NUL. It counts 14
  // characters and the literal's own terminator, so the file ends in a NUL as well.
  std::string a = dir.Write("nul.cpp", std::string("a\0b = \"x\0y\";\0\n", 15));
  HookRun r = Preprocess(a, false);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.text, "ab = \"xy\";\n");
}

// A file reaches the preprocessor in pages: names and macros that run over
// the end of one page expand as they do inside a page.
TEST(PreprocFile, NamesAcrossPagesExpandAsInsideOne) {
  TempDir dir;
  std::string source = "#define M 7\n#define F(x) [x]\n";
  std::string expected = "\n\n";
  for (int i = 0; i < 6000; ++i) {
    // Lines of varying length put every kind of token on a page end.
    std::string pad(static_cast<size_t>(i % 13), 'p');
    std::string n = std::to_string(i);
    // For i = 14 the line is "namep_14 = M, pM14, F(14), {M};" and must become "namep_14 = 7,
    // pM14, [14], {7};". An M inside a longer name is left alone, which would go wrong if a page
    // end cut the name in two.
    source += "name" + pad + "_" + n + " = M, " + pad + "M" + n + ", F(" + n + "), {M};\n";
    expected += "name" + pad + "_" + n + " = 7, " + pad + "M" + n + ", [" + n + "], {7};\n";
  }
  std::string a = dir.Write("pages.cpp", source);
  HookRun r = Preprocess(a, false);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.text.size(), expected.size());
  EXPECT_TRUE(r.text == expected); // too long to print
  // The in-memory form must give the same result.
  EXPECT_EQ(pptest::RunText(source).text, expected);
}

namespace {

// The preprocessor built from its options: symbols defined in order (a null
// value as an empty text), none without an array, and the line flag.
TEST(PreprocFile, OptionsDefineTheirSymbolsAndSetTheLineFlag) {
  TempDir dir;
  const std::string a = dir.Write("a.cpp", "A-B\n#ifdef B\nyes\n#endif\n#ifdef A\nhas\n#endif\n");
  // B has a null value and is still defined, so #ifdef B holds. The pair of nulls after it ends
  // the list.
  const char *const symbols[] = {"A", "1", "B", nullptr, nullptr, nullptr};
  struct Case {
    const char *const *symbols;
    bool lines;
    std::string expected;
  };
  const Case cases[] = {
      {symbols, false, "1-\n\nyes\n\n\nhas\n\n"},
      {nullptr, false, "A-B\n\n\n"},
      {symbols, true, "#line 1 \"" + a + "\"\n1-\n\nyes\n\n\nhas\n\n"},
  };
  for (const Case &c : cases) {
    PreprocessorDefines options;
    options.symbols = c.symbols;
    options.lineDirectives = c.lines;
    FilePreprocessor pp(options);
    // Asked before Process, so the constructor must already have defined the symbols.
    EXPECT_EQ(pp.IsDefined("B"), c.symbols != nullptr);
    QOStrStream out;
    ASSERT_TRUE(pp.Process(&out, a.c_str()));
    EXPECT_EQ(Output(out), c.expected) << (c.symbols ? "symbols" : "none") << c.lines;
  }
}

} // namespace
