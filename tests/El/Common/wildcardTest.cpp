#include "El/Common/wildcard.hpp"

#include <gtest/gtest.h>

namespace {

struct MatchCase {
  const char *text;
  const char *pattern;
  bool matches;
};

TEST(WildcardMatch, Cases) {
  const MatchCase cases[] = {
      {"WALL.PAA", "*.paa", true},
      {"wall_nohq.paa", "*_nohq.*", true},
      {"wall_co.paa", "*_nohq.*", false},
      {"wall.paa", "wall", false}, // the whole name must match
      {"x", "?", true},
      {"", "", true},
      {"", "*", true},
      {"", "**", true},
      {"", "?", false},
      {"", "*?", false},
      {"abc", "abcd", false}, // a proper prefix of the pattern
      {"abcd", "abc", false}, // a text that extends the pattern
      {"abc", "a?c", true},
      {"abc", "a*c", true},
      {"ac", "a*c", true},
      {"abxbc", "a*bc", true}, // the star has to give back a first "bc" try
      {"abcabd", "*ab?", true},
      {"a*b", "a*", false}, // the pattern's star is taken as the text's star
      {"a*b", "a**", true},
      {"\xC4x", "\xE4X", false}, // only ASCII letters fold
  };
  for (const auto &c : cases)
    EXPECT_EQ(WildcardMatch(c.text, c.pattern), c.matches) << "'" << c.text << "' vs '" << c.pattern << "'";
}

TEST(CharEqual, FoldsAsciiLettersOnlyUnlessExact) {
  EXPECT_TRUE(CharEqual('A', 'a', false));
  EXPECT_FALSE(CharEqual('A', 'a', true));
  EXPECT_TRUE(CharEqual('Z', 'z', false));
  EXPECT_FALSE(CharEqual('[', '{', false)); // 0x5B and 0x7B are not letters
  EXPECT_TRUE(CharEqual('x', 'x', true));
}

TEST(HasDriveColon, ColonBeforeFirstBackslash) {
  EXPECT_TRUE(HasDriveColon("c:\\data\\x.paa"));
  EXPECT_TRUE(HasDriveColon("http://host"));
  EXPECT_FALSE(HasDriveColon("\\data\\c:x"));
  EXPECT_FALSE(HasDriveColon("data\\x.paa"));
  EXPECT_FALSE(HasDriveColon(""));
}

} // namespace
