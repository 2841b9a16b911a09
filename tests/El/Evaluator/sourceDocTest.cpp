/*
 * Checks the low-level reading of script text: numbers, strings, blocks, operators, identifiers
 * and the test for an assignment. Most tests build a position at the start of a short text, call
 * one reader, then compare the result with the offset and source line the position has reached. A
 * reader that fails must leave the offset at 0, so a caller can try another reading from the same
 * place. Line directives in the text change the reported file and line, and several tests follow
 * them through spaces, strings and blocks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "El/Evaluator/sourceDoc.hpp"

namespace {

SourceDocPos At(const char *text) { return SourceDocPos(SourceDoc("", text)); }

TEST(SourceDocPos, ReadNumberForms) {
  // The length is the number of characters consumed. Hex digits fill 32 bits read as signed, so
  // 0xFFFFFFFF is -1 and 0x123456789 keeps its low part 0x23456789. The prefix needs a small x:
  // 0X1F reads as 0 and stops before the X. An exponent without digits is left unread, so 1e+x
  // consumes just the 1.
  struct Case {
    const char *text;
    bool ok;
    float value;
    int length;
  } cases[] = {
      {"0x1F", true, 31, 4},        {"$1f", true, 31, 3},
      {"0xFFFFFFFF", true, -1, 10}, {"0x123456789", true, static_cast<float>(0x23456789), 11},
      {"0X1F", true, 0, 1},         {"0x", false, 0, 0},
      {"$g", false, 0, 0},          {"1e3", true, 1000, 3},
      {"1d3", true, 1000, 3},       {"2.5E-1", true, 0.25f, 6},
      {".5", true, 0.5f, 2},        {"5.", true, 5, 2},
      {"-3", true, -3, 2},          {"1e", true, 1, 1},
      {"1e+x", true, 1, 1},         {".", false, 0, 0},
      {"abc", false, 0, 0},         {"", false, 0, 0},
      {"12abc", true, 12, 2},
  };
  for (const Case &c : cases) {
    SourceDocPos pos = At(c.text);
    float v = -99;
    ASSERT_EQ(pos.ReadNumber(v), c.ok) << c.text;
    EXPECT_EQ(pos._pos, c.length) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
}

// A number too large for a float is still accepted as a number; it does not make the read fail.
TEST(SourceDocPos, ReadNumberBeyondFloatRangeIsInfinity) {
  SourceDocPos pos = At("1e300");
  float v = 0;
  ASSERT_TRUE(pos.ReadNumber(v));
  EXPECT_TRUE(std::isinf(v));
  EXPECT_GT(v, 0);
}

TEST(SourceDocPos, ReadStringQuotesAndLines) {
  // A doubled quote stands for one quote character, and the other kind of quote is plain text.
  // That is why 'open'' fails: its last two quotes form a pair and nothing closes the string. A #
  // inside a line of the string is ordinary text.
  struct Case {
    const char *text;
    bool ok;
    const char *value;
    int end;
    int line;
  } cases[] = {
      {"'it''s \"x\"' rest", true, "it's \"x\"", 11, 1},
      {"\"a\"\"b\"", true, "a\"b", 6, 1},
      {"\"two\nlines\"", true, "two\nlines", 11, 2},
      {"\"#define\"", true, "#define", 9, 1},
      {"\"open", false, "", 0, 1},
      {"'open''", false, "", 0, 1},
  };
  for (const Case &c : cases) {
    SourceDocPos pos = At(c.text);
    RString s;
    ASSERT_EQ(pos.ReadString(s), c.ok) << c.text;
    EXPECT_EQ(pos._pos, c.end) << c.text;
    EXPECT_EQ(pos._sourceLine, c.line) << c.text;
    if (c.ok) {
      EXPECT_STREQ(s.Data(), c.value) << c.text;
    }
  }
}

TEST(SourceDocPos, LineDirectiveInsideStringIsAppliedAndLeftOut) {
  SourceDocPos pos = At("\"a\n#line 10 \"init\"\nb\"");
  RString s;
  ASSERT_TRUE(pos.ReadString(s));
  EXPECT_STREQ(s.Data(), "a\nb");
  // The directive gives the number of the line that follows it, so the line holding b is 10, not
  // 11.
  EXPECT_EQ(pos._sourceLine, 10);
  EXPECT_STREQ(pos._sourceFile.Data(), "init");
}

TEST(SourceDocPos, SkipSpacesCountsLinesAndAppliesDirectives) {
  SourceDocPos pos = At(" \t\n\r\n#line 10 \"init\"\n  x");
  pos.SkipSpaces();
  EXPECT_EQ(pos.CurrentChar(), 'x');
  EXPECT_EQ(pos._sourceLine, 10);
  EXPECT_STREQ(pos._sourceFile.Data(), "init");

  // Not a directive: skipping stops at the "#".
  for (const char *text : {"  #define x", "#line x \"f\"\n", "#line 3 \"f\"", "#line 3 f\n", "#line3 \"f\"\n"}) {
    // Each text misses one part of the directive form: the word line, a number, the ending
    // newline, the quotes around the name, or the space after the word. A rejected directive
    // leaves the line number unchanged.
    SourceDocPos bad = At(text);
    bad.SkipSpaces();
    EXPECT_EQ(bad.CurrentChar(), '#') << text;
    EXPECT_EQ(bad._sourceLine, 1) << text;
  }
}

// A directive can set the largest line number (a larger one is clamped to
// it); the lines after it stay there instead of overflowing.
TEST(SourceDocPos, LineCountStopsAtTheLargestLineNumber) {
  const char *directive = "#line 99999999999 \"f\"\n";
  SourceDocPos spaces = At((std::string(directive) + "\n\n x").c_str());
  spaces.SkipSpaces();
  EXPECT_EQ(spaces._sourceLine, INT32_MAX);
  // The newline after a puts the directive at the start of a line inside the string. The line
  // break after b would then push the count past the limit.
  SourceDocPos string = At((std::string("\"") + "a\n" + directive + "b\nc\"").c_str());
  RString s;
  ASSERT_TRUE(string.ReadString(s));
  EXPECT_EQ(string._sourceLine, INT32_MAX);
  SourceDocPos block = At((std::string("a\n") + directive + "b\n}").c_str());
  RString b;
  ASSERT_TRUE(block.ReadBlock(b));
  EXPECT_EQ(block._sourceLine, INT32_MAX);
}

TEST(SourceDocPos, ReadBlockNestsSkipsQuotesAndCountsLines) {
  // Reading starts just after an opening brace. The inner pair around b is balanced and the braces
  // in quotes do not count, so the block ends at the last brace. That brace is consumed but left
  // out of the text.
  SourceDocPos pos = At("a = {b}; s = \"}\"; t = '{' \n}tail");
  RString block;
  ASSERT_TRUE(pos.ReadBlock(block));
  EXPECT_STREQ(block.Data(), "a = {b}; s = \"}\"; t = '{' \n");
  EXPECT_STREQ(pos.Current(), "tail");
  EXPECT_EQ(pos._sourceLine, 2);

  SourceDocPos empty = At("\"\"}x");
  ASSERT_TRUE(empty.ReadBlock(block));
  EXPECT_STREQ(block.Data(), "\"\"");

  // These blocks stay open: the first brace closes the inner pair, others sit inside an unclosed
  // string, and the empty text has none.
  for (const char *text : {"a {b}", "\"}", "", "'}"}) {
    SourceDocPos open = At(text);
    EXPECT_FALSE(open.ReadBlock(block)) << text;
    EXPECT_EQ(open._pos, 0) << text;
  }
}

TEST(SourceDocPos, ReadOperatorTextAndIdentifier) {
  SourceDocPos pos = At(">= 1");
  // Room for two characters and the ending zero.
  char buffer[3];
  pos.ReadOperatorText(buffer, 2);
  EXPECT_STREQ(buffer, ">=");
  SourceDocPos short1 = At("+ 1");
  // The limit of 2 is a maximum: the operator ends at the space, which is not copied.
  short1.ReadOperatorText(buffer, 2);
  EXPECT_STREQ(buffer, "+");
  SourceDocPos ident = At("_abc9 x");
  EXPECT_STREQ(ident.ReadIdentifier().Data(), "_abc9");
  // Reading an identifier only looks ahead; the position does not move.
  EXPECT_EQ(ident._pos, 0);
}

TEST(SourceDocPos, AssignmentTextTests) {
  struct Case {
    const char *text;
    int assignmentAt; // -1: not an assignment
  } cases[] = {
      {"a = 1", 2},       {"_x=1", 2},          {"a == 1", -1},     {"local _x = 5", 9},
      {"LOCAL _x = 5", 9}, {"local = 5", 6},    {"= 1", 0},         {"a b = 1", -1},
      {"local\t_y=2", 8}, {"localx = 1", 7},    {"a", -1},
  };
  for (const Case &c : cases) {
    // The result points at the equals sign inside the given text. A name must come directly before
    // it, except that = 1 with no name is accepted at offset 0. In local = 5 the word local is
    // itself the variable, so the sign is found at 6.
    const char *r = SourceDocPos::IsAssignment(c.text);
    if (c.assignmentAt < 0) {
      EXPECT_EQ(r, nullptr) << c.text;
    } else {
      EXPECT_EQ(r, c.text + c.assignmentAt) << c.text;
    }
  }
  const char *t = "local  _z";
  // The keyword and both spaces are skipped, 5 + 2 = 7 characters. Without a leading underscore on
  // the name, as in the next text, the keyword is not skipped and the pointer comes back
  // unchanged.
  EXPECT_EQ(SourceDocPos::SkipLocalKeyword(t), t + 7);
  const char *u = "local z";
  EXPECT_EQ(SourceDocPos::SkipLocalKeyword(u), u);
}

} // namespace
