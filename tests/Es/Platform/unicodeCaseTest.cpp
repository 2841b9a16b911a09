// Upper-casing of UTF-8 text through the platform's Unicode tables, apart
// from the process locale.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "Es/Platform/unicodeCase.hpp"

namespace {

std::string Upper(const std::string &text) { return Platform::UpperCaseUtf8(text.data(), text.size()); }

TEST(UnicodeCaseTest, CharactersAreUpperCasedAsUnicodeSays) {
  const struct {
    std::string text, upper;
  } cases[] = {
      {"h\xC3\xA9llo \xC3\x9F", "H\xC3\x89LLO \xC3\x9F"},     // é, and ß without a single upper case
      {"\xD0\xBF\xD1\x80\xD0\xB8", "\xD0\x9F\xD0\xA0\xD0\x98"}, // Cyrillic
      {"\xF0\x9F\x98\x80 ok", "\xF0\x9F\x98\x80 OK"},            // four bytes, no case
      {"", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(Upper(c.text), c.upper) << c.text;
}

TEST(UnicodeCaseTest, BrokenBytesAreKept) {
  const std::string broken[] = {"a\x80" "b", "ab\xF0\x9F", "\xC0\xAF", "x\xED\xA0\x80"};
  const std::string upper[] = {"A\x80" "B", "AB\xF0\x9F", "\xC0\xAF", "X\xED\xA0\x80"};
  for (size_t i = 0; i < std::size(broken); ++i) EXPECT_EQ(Upper(broken[i]), upper[i]) << i;
  EXPECT_EQ(Platform::UpperCaseUtf8(nullptr, 3), "");
}

TEST(UnicodeCaseTest, TheProcessLocaleDoesNotMatter) {
  const std::string previous = std::setlocale(LC_CTYPE, nullptr);
  std::setlocale(LC_CTYPE, "C");
  EXPECT_EQ(Upper("\xC3\xA9"), "\xC3\x89");
  std::setlocale(LC_CTYPE, previous.c_str());
}

} // namespace
