// UTF-8 / UTF-16 conversion and case mapping behind toUpper, toLower,
// toArray and toString.
#include <gtest/gtest.h>

#include <string>

#include "El/Evaluator/coreUnicode.hpp"

namespace {

TEST(CoreUnicode, DecodesUtf8IntoUnitsWithSurrogatePairs) {
  EXPECT_EQ(CoreUnicode::Utf8ToUtf16("A\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"),
            (std::u16string{u'A', 0x00E4, 0x20AC, 0xD83D, 0xDE00}));
  EXPECT_EQ(CoreUnicode::Utf8ToUtf16(""), std::u16string());
  EXPECT_EQ(CoreUnicode::Utf8ToUtf16(nullptr), std::u16string());
}

TEST(CoreUnicode, BadSequencesBecomeReplacementCharacters) {
  struct Case {
    const char *text;
    std::u16string units;
  } cases[] = {
      {"\xC3(", {0xFFFD, u'('}},              // second byte missing
      {"\xE2\x82", {0xFFFD}},                  // cut off at the end
      {"\xC0\xAF", {0xFFFD, 0xFFFD}},          // overlong form
      {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}}, // encoded surrogate
      {"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}}, // above U+10FFFF
      {"a\x80z", {u'a', 0xFFFD, u'z'}},        // stray continuation byte
  };
  for (const Case &c : cases) EXPECT_EQ(CoreUnicode::Utf8ToUtf16(c.text), c.units) << c.text;
}

TEST(CoreUnicode, EncodesUnitsBackAndReplacesLoneSurrogates) {
  std::u16string units{u'A', 0x00E4, 0xD83D, 0xDE00, 0xD800, u'b'};
  EXPECT_STREQ(CoreUnicode::Utf16ToUtf8(units.data(), units.size()).Data(),
               "A\xC3\xA4\xF0\x9F\x98\x80\xEF\xBF\xBD" "b");
  // A zero unit ends the text.
  std::u16string cut{u'x', 0, u'y'};
  EXPECT_STREQ(CoreUnicode::Utf16ToUtf8(cut.data(), cut.size()).Data(), "x");
}

TEST(CoreUnicode, SimpleCaseMapping) {
  struct Case {
    char16_t lower, upper;
  } pairs[] = {{u'a', u'A'},     {0x00E4, 0x00C4}, {0x00FF, 0x0178}, {0x0101, 0x0100},
               {0x017E, 0x017D}, {0x03B1, 0x0391}, {0x0430, 0x0410}, {0x0451, 0x0401},
               {0x0561, 0x0531}, {0x1EA1, 0x1EA0}, {0xFF41, 0xFF21}};
  for (const Case &c : pairs) {
    EXPECT_EQ(CoreUnicode::ToUpper(c.lower), c.upper) << int(c.lower);
    EXPECT_EQ(CoreUnicode::ToLower(c.upper), c.lower) << int(c.upper);
    EXPECT_EQ(CoreUnicode::ToUpper(c.upper), c.upper) << int(c.upper);
    EXPECT_EQ(CoreUnicode::ToLower(c.lower), c.lower) << int(c.lower);
  }
  EXPECT_EQ(CoreUnicode::ToUpper(char16_t(0x03C2)), 0x03A3); // final sigma
  EXPECT_EQ(CoreUnicode::ToUpper(char16_t(0x00DF)), 0x00DF); // sharp s has no one-unit capital
  EXPECT_EQ(CoreUnicode::ToUpper(char16_t(0x00D7)), 0x00D7); // multiplication sign
  EXPECT_EQ(CoreUnicode::ToLower(char16_t(0x00F7)), 0x00F7); // division sign
}

} // namespace
