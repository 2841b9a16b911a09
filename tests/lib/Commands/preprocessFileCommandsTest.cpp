// The commands that give a script file's text through the preprocessor,
// over files the tests write into the working folder's mission, campaign
// and global script folders: the text as the preprocessor writes it, the
// line marks, the names FindScript refuses, the include names the script
// form refuses while configuration files keep reading them, and no cache
// between calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "El/PreprocC/preprocC.hpp"
#include "El/QStream/fileFunctions.hpp"
#include "El/QStream/qstream.hpp"
#include "lib/Commands/preprocessFileCommands.hpp"
#include "tests/lib/Commands/scriptLaunchFixture.hpp"

namespace preprocessfiletest {

class PreprocessFileTest : public scriptlaunchtest::ScriptLaunchTest {
protected:
  // The command's result for the name, through script text.
  std::string Preprocessed(const char *command, const std::string &name) {
    const std::string text = std::string(command) + " \"" + name + "\"";
    const GameValue value = Eval(text.c_str());
    EXPECT_EQ(state->GetError(), EvalOK) << text;
    EXPECT_TRUE(value.GetType() == GameString) << text;
    return value.GetString().Data();
  }
  std::string File(const std::string &name) { return Preprocessed("preprocessFile", name); }
  std::string WithLines(const std::string &name) { return Preprocessed("preprocessFileLineNumbers", name); }
  // What the preprocessor of configuration files writes for the path.
  static std::string Direct(const char *path, bool lineMarks = false) {
    FilePreprocessor preprocessor(lineMarks);
    QOStrStream out;
    if (!preprocessor.Process(&out, path)) return "<failed>";
    return std::string(out.Data(), out.DataSize());
  }
};

// ---- the text ----

TEST_F(PreprocessFileTest, TheResultIsWhatThePreprocessorWrites) {
  const struct {
    const char *what;
    const char *text;
    const char *result; // null: as the preprocessor writes it, compared only
  } cases[] = {
      {"plain text", "a = 1;\n", "a = 1;\n"},
      {"a macro and a comment", "#define X 5\nb = X; // c\n", "\nb = 5; \n"},
      {"an empty file", "", ""},
      {"macros across lines", "#define F(a) a + a\n#ifdef F\nc = F(2);\n#else\nc = 0;\n#endif\n", nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Write("mission/t.zxf", c.text);
    const std::string result = File("t.zxf");
    EXPECT_EQ(result, Direct("mission\\t.zxf"));
    if (c.result) EXPECT_EQ(result, c.result);
  }
  EXPECT_TRUE(lines.lines.empty()) << lines.lines.front();
}

TEST_F(PreprocessFileTest, AFailedRunOrAMissingFileGivesTheEmptyString) {
  Write("mission/inc.zxf", "#include \"missing.h\"\n");
  Write("mission/open.zxf", "#ifdef A\nx = 1;\n");
  Write("mission/self.zxf", "#include \"self.zxf\"\n");
  const struct {
    const char *name;
    const char *line; // a line the run reports; null: only the preprocessor's own
  } cases[] = {
      {"none.zxf", "warning: Script none.zxf not found"},
      {"inc.zxf", "message: Include file mission\\missing.h not found."},
      {"open.zxf", nullptr},
      {"self.zxf", "report: Include files nested more than 64 deep"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    lines.lines.clear();
    EXPECT_EQ(File(c.name), "");
    if (c.line) EXPECT_TRUE(lines.Has(c.line)) << (lines.lines.empty() ? "" : lines.lines.front());
    if (std::string(c.name) == "none.zxf") continue;
    // The command adds nothing to what the preprocessor reports.
    const std::vector<std::string> fromCommand = lines.lines;
    lines.lines.clear();
    EXPECT_EQ(Direct((std::string("mission\\") + c.name).c_str()), "<failed>");
    EXPECT_EQ(fromCommand, lines.lines);
  }
}

TEST_F(PreprocessFileTest, EachCallReadsTheFileAgain) {
  Write("mission/t.zxf", "a = 1;\n");
  EXPECT_EQ(File("t.zxf"), "a = 1;\n");
  Write("mission/t.zxf", "a = 2;\n");
  EXPECT_EQ(File("t.zxf"), "a = 2;\n");
}

// ---- line marks ----

TEST_F(PreprocessFileTest, LineMarksNameEachFileAsOpenedAndTheLineAfterAnInclude) {
  Write("mission/x.zxf", "x = 1;\n");
  EXPECT_EQ(WithLines("x.zxf"), "#line 1 \"mission\\x.zxf\"\nx = 1;\n");

  Write("mission/outer.zxf", "l1\nl2\n#include \"inc.h\"\nl4\n");
  Write("mission/inc.h", "i1\n");
  EXPECT_EQ(WithLines("outer.zxf"), "#line 1 \"mission\\outer.zxf\"\n"
                                    "l1\n"
                                    "l2\n"
                                    "#line 1 \"mission\\inc.h\"\n"
                                    "i1\n"
                                    "#line 3 \"mission\\outer.zxf\"\n"
                                    "\n" // the end of line 3, the #include
                                    "l4\n");
  EXPECT_EQ(File("outer.zxf"), "l1\nl2\ni1\n\nl4\n") << "no marks without the option";

  // Two levels: each end goes back to its own includer and line.
  Write("mission/top.zxf", "t1\n#include \"sub\\mid.h\"\nt3\n");
  Write("mission/sub/mid.h", "m1\nm2\n#include \"leaf.h\"\nm4\n");
  Write("mission/sub/leaf.h", "f1\n");
  EXPECT_EQ(WithLines("top.zxf"), "#line 1 \"mission\\top.zxf\"\n"
                                  "t1\n"
                                  "#line 1 \"mission\\sub\\mid.h\"\n"
                                  "m1\n"
                                  "m2\n"
                                  "#line 1 \"mission\\sub\\leaf.h\"\n"
                                  "f1\n"
                                  "#line 3 \"mission\\sub\\mid.h\"\n"
                                  "\n"
                                  "m4\n"
                                  "#line 2 \"mission\\top.zxf\"\n"
                                  "\n"
                                  "t3\n");
}

// ---- where the file comes from ----

TEST_F(PreprocessFileTest, TheFileIsFoundAsFindScriptFindsIt) {
  Write("scripts/x.zxf", "from = \"game\";\n");
  Write("campaign/scripts/c.zxf", "from = \"campaign\";\n");
  lines.lines.clear();
  EXPECT_EQ(File("..\\x.zxf"), "");
  EXPECT_EQ(lines.lines,
            std::vector<std::string>{"report: Invalid path (only relative paths supported): '..\\x.zxf'"});
  EXPECT_EQ(File("\\scripts\\x.zxf"), "from = \"game\";\n");
  EXPECT_EQ(File("c.zxf"), "from = \"campaign\";\n") << "the mission folder lacks it";
}

// ---- include names ----

TEST_F(PreprocessFileTest, IncludeNamesLeadingOutOfTheFoldersAreNotFoundAndNeverOpened) {
  // outside.h lies in the game folder, above the mission folder: the
  // preprocessor of configuration files reads it through "..".
  Write("outside.h", "secret = 1;\n");
  Write("inc/common.h", "common = 1;\n");
  Write("mission/sub/near.h", "near = 1;\n");
  const struct {
    const char *include;
    const char *resolved; // the path reported as not found; null: read
  } cases[] = {
      {"..\\..\\outside.h", "mission\\sub\\..\\..\\outside.h"},
      {"../../outside.h", "mission\\sub\\../../outside.h"},
      {"\\\\server\\share\\x.h", "\\\\server\\share\\x.h"},
      {"\\..\\outside.h", "..\\outside.h"},
      {"c:\\outside.h", "mission\\sub\\c:\\outside.h"},
      {"/outside.h", "outside.h"},
      {"\\inc\\common.h", nullptr},
      {"near.h", nullptr},
  };
  std::vector<std::string> opened;
  {
    auto record = [&](const char *name) { opened.push_back(name ? name : ""); };
    TrackFiles<decltype(record)> track(record);
    for (const auto &c : cases) {
      SCOPED_TRACE(c.include);
      Write("mission/sub/x.zxf", std::string("#include \"") + c.include + "\"\n");
      lines.lines.clear();
      const std::string result = File("sub\\x.zxf");
      if (c.resolved) {
        EXPECT_EQ(result, "");
        EXPECT_TRUE(lines.Has(std::string("message: Include file ") + c.resolved + " not found."))
            << (lines.lines.empty() ? "" : lines.lines.front());
      } else {
        EXPECT_NE(result, "");
      }
    }
  }
  for (const std::string &name : opened) EXPECT_EQ(name.find("outside"), std::string::npos) << name;

  // Configuration files keep reading what their includes name.
  Write("mission/sub/x.zxf", "#include \"..\\..\\outside.h\"\n");
  EXPECT_EQ(Direct("mission\\sub\\x.zxf"), "secret = 1;\n\n");
}

} // namespace preprocessfiletest
