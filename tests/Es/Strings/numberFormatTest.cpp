/*
 * Checks the formatters that take their format as run-time text and fill it in only if its
 * conversions match the arguments in kind, number and order. A format that does not match comes
 * back as it stands, so no conversion can read an argument that was not passed. %% does not count
 * as a conversion. The tests also cover null input and the length limits, which differ between the
 * functions.
 */
#include <gtest/gtest.h>

#include <string>

#include "Es/Strings/numberFormat.hpp"

// The value is a double, yet %d is accepted and shows 12 for 12.4, so the number is converted to
// suit the conversion. Length modifiers such as %ld and %lf are refused, as is *, which would take
// an extra argument.
TEST(NumberFormat, OnlyOneNumericConversionIsFilledIn) {
  struct Case {
    const char *format;
    const char *expected;
  } cases[] = {
      {"No message for %.0f s", "No message for 12 s"},
      {"%5.1f%%", " 12.4%"},
      {"%-+g|", "+12.4|"},
      {"%s", "%s"},
      {"%.0f and %.0f", "%.0f and %.0f"},
      {"%d seconds", "12 seconds"},
      {"%d and %i", "%d and %i"},
      {"%ld", "%ld"},
      {"%*f", "%*f"},
      {"%lf", "%lf"},
      {"plain", "plain"},
      {"trailing %", "trailing %"},
  };
  for (const Case &c : cases) EXPECT_STREQ(FormatSingleNumber(c.format, 12.4).Data(), c.expected) << c.format;
}

TEST(NumberFormat, LongTextsAreCutAtTheBuffer) {
  const std::string longText(1000, 'x');
  // The 1000 characters before the conversion already exceed the limit, so 255 remain. The next
  // line shows that a refused format is cut at the same length.
  EXPECT_EQ(std::string(FormatSingleNumber((longText + "%f").c_str(), 1).Data()).size(), 255u);
  EXPECT_EQ(std::string(FormatSingleNumber((longText + "%s").c_str(), 1).Data()).size(), 255u);
}

TEST(NumberFormat, OnlyOneStringConversionIsFilledIn) {
  struct Case {
    const char *format;
    const char *expected;
  } cases[] = {
      {"Put into %s", "Put into crate"},
      {"%s: 100%%", "crate: 100%"},
      {"[%8s]", "[   crate]"},
      {"%d", "%d"},
      {"%s and %s", "%s and %s"},
      {"%s %n", "%s %n"},
      {"%ls", "%ls"},
      {"no conversion", "no conversion"},
  };
  for (const Case &c : cases) EXPECT_STREQ(FormatSingleString(c.format, "crate").Data(), c.expected) << c.format;
  const std::string longName(1000, 'n');
  // Unlike the number form, this one does not cut at 255: 1000 characters plus the two brackets
  // all arrive.
  EXPECT_EQ(std::string(FormatSingleString("<%s>", longName.c_str()).Data()).size(), 1002u);
  // A null text is filled in as empty, whereas CrtFormat writes (null).
  EXPECT_STREQ(FormatSingleString("[%s]", nullptr).Data(), "[]");
}

// Here the kind must match exactly: the integer form leaves %f alone and the floating form leaves
// %d alone, while FormatSingleNumber takes either.
TEST(NumberFormat, TypedFormatsTakeOnlyAConversionOfTheirKind) {
  struct Case {
    const char *format;
    const char *integer;
    const char *floating;
  } cases[] = {
      {"%d km/h", "36 km/h", "%d km/h"},
      {"%i", "36", "%i"},
      {"%.1f ft", "%.1f ft", "328.1 ft"},
      {"%g", "%g", "328.084"},
      {"%s", "%s", "%s"},
      {"%d %f", "%d %f", "%d %f"},
  };
  for (const Case &c : cases) {
    EXPECT_STREQ(FormatSingleInteger(c.format, 36).Data(), c.integer) << c.format;
    EXPECT_STREQ(FormatSingleFloat(c.format, 328.084).Data(), c.floating) << c.format;
  }
  // A null format yields an empty string.
  EXPECT_TRUE(FormatSingleInteger(nullptr, 1).IsEmpty());
}

TEST(NumberFormat, TwoTextsAndAnIntegerAreFilledInOnlyInThatOrder) {
  struct Case {
    const char *format, *expected;
  };
  // One unsuitable part refuses the whole format, even when the conversions before it fit: a
  // fourth conversion, a * or a lone % at the end leaves the text untouched. Flags and widths are
  // kept, so %-6s pads Smith to six characters and %02i writes 03.
  const Case cases[] = {
      {"%s of %s, number %d", "Smith of Alpha 1-1, number 3"},
      {"%-6s|%s|%02i", "Smith |Alpha 1-1|03"},
      {"100%% %s %s %d", "100% Smith Alpha 1-1 3"},
      {"%s %s", "%s %s"},
      {"%s %d %s", "%s %d %s"},
      {"%s %s %d %s", "%s %s %d %s"},
      {"%s %s %n", "%s %s %n"},
      {"%s %*s %d", "%s %*s %d"},
      {"%s %s %", "%s %s %"},
      {"plain", "plain"},
  };
  for (const Case &c : cases)
    EXPECT_STREQ(FormatTwoStringsInteger(c.format, "Smith", "Alpha 1-1", 3).Data(), c.expected) << c.format;
}

TEST(NumberFormat, ATextAndAnIntegerFillOnlyThatPair) {
  struct Case {
    const char *format, *expected;
  };
  // The text has eight characters, so %-9s adds one space, and %05i turns 2303 into 02303.
  const Case cases[] = {
      {"Remote %s port %d", "Remote 10.0.0.1 port 2303"}, {"%-9s|%05i", "10.0.0.1 |02303"},
      {"%d %s", "%d %s"},                                 {"%s %s", "%s %s"},
      {"%s %d %d", "%s %d %d"},                           {"%s %n", "%s %n"},
      {"plain", "plain"},
  };
  for (const Case &c : cases) EXPECT_STREQ(FormatStringInteger(c.format, "10.0.0.1", 2303).Data(), c.expected) << c.format;
}

TEST(NumberFormat, LinesFillOnlyTheirConversionsAndStayInTheirBuffer) {
  struct Case {
    const char *format, *integerString, *twoIntegers, *string;
  };
  // Each format goes through all three functions, and at most one of them accepts it. %% shrinks
  // to a single % only when the format is filled in; a refused format keeps both signs.
  const Case cases[] = {
      {"%d x %s", "3 x Bob", "%d x %s", "%d x %s"},
      {"%02i|%-4s|", "03|Bob |", "%02i|%-4s|", "%02i|%-4s|"},
      {"%d h %d min", "%d h %d min", "3 h 7 min", "%d h %d min"},
      {"by %s", "by %s", "by %s", "by Bob"},
      {"%s by %d", "%s by %d", "%s by %d", "%s by %d"},
      {"%d %s %n", "%d %s %n", "%d %s %n", "%d %s %n"},
      {"%*d %s", "%*d %s", "%*d %s", "%*d %s"},
      {"100%% %d%s", "100% 3Bob", "100%% %d%s", "100%% %d%s"},
      {"plain", "plain", "plain", "plain"},
  };
  for (const Case &c : cases) {
    EXPECT_STREQ(FormatLineIntegerString(c.format, 3, "Bob").Data(), c.integerString) << c.format;
    EXPECT_STREQ(FormatLineTwoIntegers(c.format, 3, 7).Data(), c.twoIntegers) << c.format;
    EXPECT_STREQ(FormatLineString(c.format, "Bob").Data(), c.string) << c.format;
  }
  const std::string name(5000, 'n');
  // The result stops one short of FormatLineBuffer, which leaves room for the terminator.
  EXPECT_EQ(FormatLineIntegerString("%d %s", 2, name.c_str()).GetLength(), int(FormatLineBuffer - 1));
  EXPECT_EQ(FormatLineString("%s!", name.c_str()).GetLength(), int(FormatLineBuffer - 1));
  EXPECT_EQ(FormatLineString(name.c_str(), "x").GetLength(), int(FormatLineBuffer - 1)) << "a format as it stands too";
}
