// Help pages, the command reference file and the editor word file made from
// the documentation of the core command set.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "El/Evaluator/commandDocs.hpp"
#include "El/Evaluator/coreCommands.hpp"
#include "Es/Platform/files.hpp"
#include "tests/support/debugCapture.hpp"
#include "tests/support/runProgram.hpp"
#include "tests/support/tempDir.hpp"

namespace {

class CommandDocsTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!GRegisterCoreTables) GRegisterCoreTables = RegisterCoreCommands;
    _state = std::make_unique<GameState>();
  }
  static size_t Count(const std::string &text, const std::string &part) {
    return testsupport::CountOccurrences(text, part);
  }

  testsupport::DebugCapture _log;
  testsupport::TempDir _dir;
  std::unique_ptr<GameState> _state;
};

TEST_F(CommandDocsTest, HelpPageOfSin) {
  const FunctionGroup *sin = _state->FindFunction("sin");
  ASSERT_NE(sin, nullptr);
  EXPECT_EQ(std::string(GetHtmlHelp(*_state, sin->_overloads[0])),
            "<html><body><h1>sin x</h1><br><h2>Operand types:</h2><p>x: <a href=\"type:SCALAR\">Number</a></p>"
            "<h2>Type of returned value:</h2><p><a href=\"type:SCALAR\">Number</a></p><h2>Description:</h2>"
            "<p>The sine of x, the argument is in degrees.</p><br><h2>Example:</h2><p>sin 30, result is 0.5</p>"
            "<br><h2>Category:</h2><p>Default</p></body></html>");
}

TEST_F(CommandDocsTest, DescriptionsAndExamples) {
  struct Case {
    const char *markup;
    const char *html;
  } cases[] = {
      {"Use <f>sin</f> here.", "Use <a href=\"function:sin:0\">sin</a> here."},
      {"Gone: <f>nosuchcommand</f>.", "Gone: ."},
      {"A <t>SCALAR</t> value<br/>next", "A <a href=\"type:SCALAR\">SCALAR</a> value<br>&nbsp;&nbsp;&nbsp;next"},
      {"<b>bold</b> and <i>slanted</i> &amp; more", "<b>bold</b> and <i>slanted</i> & more"},
  };
  for (const Case &c : cases) EXPECT_EQ(std::string(DescriptionToHtml(*_state, c.markup)), c.html) << c.markup;

  UnaryCommandRow row = _state->FindFunction("sin")->_overloads[0];
  row._example = RString();
  EXPECT_EQ(std::string(GetHtmlHelp(*_state, row)).find("Example"), std::string::npos);
  row._example = "sin 1 < 2";
  row._exampleResult = RString();
  EXPECT_NE(std::string(GetHtmlHelp(*_state, row)).find("<br><h2>Example:</h2><p>sin 1 &lt; 2</p><br>"),
            std::string::npos);
  EXPECT_EQ(std::string(EscapeXml("\"&'<>x")), "&quot;&amp;&apos;&lt;&gt;x");
}

TEST_F(CommandDocsTest, CommandReference) {
  const std::string file = _dir / "comref.xml";
  ASSERT_TRUE(WriteComRef(*_state, file.c_str()));
  const std::string text = testsupport::TempDir::Read(file);
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n\r\n<comref>\r\n<commandlist>\r\n"
                       "<name> QVX Game Engine Scripting Commands</name>\r\n",
                       0),
            0u)
      << text.substr(0, 200);
  EXPECT_EQ(Count(text, "\t<command letter="), size_t(CoreCommandDocCount));
  EXPECT_EQ(Count(text, "\t<type>"), size_t(CoreTypeDocCount));
  EXPECT_EQ(text.find("\t<command letter=\""), text.find("\t<command letter=\"#\">"));
  // Within one name the unary row (no left operand) comes before the binary one.
  const size_t unary = text.find("<name>-</name>");
  ASSERT_NE(unary, std::string::npos);
  const size_t binary = text.find("<name>-</name>", unary + 1);
  ASSERT_NE(binary, std::string::npos);
  EXPECT_GT(text.find("<lopertype>", unary), binary);
  EXPECT_LT(text.find("<lopertype>", binary), text.find("</command>", binary));

  testsupport::RunResult lint =
      testsupport::RunProgram("/usr/bin/xmllint", {"--noout", file}, _dir / "");
  if (lint.exitCode == -1) GTEST_SKIP() << "xmllint is not installed";
  EXPECT_EQ(lint.exitCode, 0) << lint.err;

  EXPECT_FALSE(WriteComRef(*_state, (_dir / "missing/folder/comref.xml").c_str()));
}

TEST_F(CommandDocsTest, WordFile) {
  const std::string path = _dir.Write("words.txt", "/L1\"Other\" Line Comment = #\n"
                                                   "/C1\"Other Keywords\"\nalpha\n"
                                                   "/L4\"Script\" old section\nstale\n"
                                                   "/L5\"Last\" Nocase\nomega\n");
  ASSERT_TRUE(UpdateWordFile(*_state, path.c_str(), "Script", "zxs zxf", true));
  std::string text = testsupport::TempDir::Read(path);
  EXPECT_EQ(text.rfind("/L1\"Other\" Line Comment = #\n/C1\"Other Keywords\"\nalpha\n/L4\"Script\" Line Comment", 0),
            0u)
      << text;
  EXPECT_EQ(text.find("stale"), std::string::npos);
  EXPECT_NE(text.find("File Extensions = zxs zxf\n/Delimiters = ,;[] \t(){}\"+-=<>^\n"), std::string::npos);
  EXPECT_NE(text.find("#undef\n\n/L5\"Last\" Nocase\nomega\n"), std::string::npos) << text;
  // Names sorted ignoring case, each once.
  const size_t keywords = text.find("/C1\"Script Keywords\"\n");
  ASSERT_NE(keywords, std::string::npos);
  EXPECT_LT(text.find("\nabs\n", keywords), text.find("\nsin\n", keywords));
  EXPECT_EQ(Count(text.substr(keywords), "\nsin\n"), 1u);

  // A new language comes after the last section, numbered after it.
  ASSERT_TRUE(UpdateWordFile(*_state, path.c_str(), "Fresh", "txt", false));
  text = testsupport::TempDir::Read(path);
  EXPECT_NE(text.find("omega\n/L6\"Fresh\""), std::string::npos) << text;
  EXPECT_NE(text.find("/L4\"Script\""), std::string::npos);
}

TEST_F(CommandDocsTest, FailedReplaceKeepsTheOldWordFile) {
  const std::string original = "/L1\"Other\" keep\nalpha\n";
  const std::string path = _dir.Write("words.txt", original);
  static const Platform::FileOperations host = Platform::HostFileOperations();
  Platform::FileOperations failing = host;
  // The stream's own rename into the ".tmp" name works; the final one fails.
  failing.rename = [](const char *from, const char *to) {
    const std::string target = to;
    if (target.size() < 4 || target.compare(target.size() - 4, 4, ".tmp") != 0) return -1;
    return host.rename(from, to);
  };
  const Platform::FileOperations previous = Platform::SetFileOperations(failing);
  const bool replaced = UpdateWordFile(*_state, path.c_str(), "Script", "zxs", false);
  Platform::SetFileOperations(previous);
  EXPECT_FALSE(replaced);
  EXPECT_EQ(testsupport::TempDir::Read(path), original);

  EXPECT_FALSE(UpdateWordFile(*_state, (_dir / "absent.txt").c_str(), "Script", "zxs", false));
}

} // namespace
