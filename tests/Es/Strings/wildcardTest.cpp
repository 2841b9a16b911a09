#include "Es/Strings/wildcard.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The straightforward recursive form, kept as the reference the matcher must
// agree with: a star tries every suffix of the text in turn, which takes
// exponential time on patterns with many stars. With starTakesTextStar a
// pattern '*' facing a text '*' is first compared as a character.
bool ReferenceMatch(const char *text, const char *pattern, bool starTakesTextStar) {
  for (;;) {
    if (*text == 0) {
      while (*pattern == '*') ++pattern;
      return *pattern == 0;
    }
    if (*pattern == 0) return false;
    if (*pattern == '?' || ((*pattern != '*' || starTakesTextStar) && CharEqual(*text, *pattern, false))) {
      ++text;
      ++pattern;
      continue;
    }
    if (*pattern != '*') return false;
    for (const char *suffix = text;; ++suffix) {
      if (ReferenceMatch(suffix, pattern + 1, starTakesTextStar)) return true;
      if (*suffix == 0) return false;
    }
  }
}

// Every string of length 0..maxLength over the alphabet.
std::vector<std::string> AllStrings(const std::string &alphabet, size_t maxLength) {
  std::vector<std::string> all{""};
  for (size_t begin = 0, length = 1; length <= maxLength; ++length) {
    size_t end = all.size();
    for (size_t i = begin; i < end; ++i)
      for (char c : alphabet) all.push_back(all[i] + c);
    begin = end;
  }
  return all;
}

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

TEST(WildcardMatch, AgreesWithTheRecursiveFormOnEveryShortPatternAndText) {
  // Texts hold a star and both cases of a letter, so the star-facing-star
  // rule and the case folding are exercised along with the wildcards.
  const std::vector<std::string> texts = AllStrings("aAb*", 6);
  const std::vector<std::string> patterns = AllStrings("ab?*", 5);
  for (const std::string &pattern : patterns) {
    for (const std::string &text : texts) {
      ASSERT_EQ(WildcardMatch(text, pattern), ReferenceMatch(text.c_str(), pattern.c_str(), true))
          << "'" << text << "' vs '" << pattern << "'";
      ASSERT_EQ(WildcardMatchName(text, pattern), ReferenceMatch(text.c_str(), pattern.c_str(), false))
          << "name '" << text << "' vs '" << pattern << "'";
    }
  }
}

TEST(WildcardMatch, AgreesWithTheRecursiveFormOnLongerNames) {
  const char *const texts[] = {"data\\wall_nohq.paa", "Data\\Wall_CO.PAA", "aaaaaaaaaaaaaaaaaaab", "abababababab*abab",
                               "*", "**", "x*y*z", ""};
  const char *const patterns[] = {"*_nohq.*", "*_co.paa", "data\\*", "*a*a*a*a*b", "*ab*ab*ab*", "*b*b*b*b*b*b*b",
                                  "a*?*?*b", "*\\*.*", "**", "*?", "x*z", "*x**z*", "?*?*?*?"};
  for (const char *pattern : patterns) {
    for (const char *text : texts) {
      EXPECT_EQ(WildcardMatch(text, pattern), ReferenceMatch(text, pattern, true)) << "'" << text << "' vs '" << pattern << "'";
      EXPECT_EQ(WildcardMatchName(text, pattern), ReferenceMatch(text, pattern, false))
          << "name '" << text << "' vs '" << pattern << "'";
    }
  }
}

TEST(WildcardMatch, ManyStarsOnALongNameAnswerAtOnce) {
  // The recursive form would try on the order of 40^30 ways here.
  const std::string text(40, 'a');
  std::string pattern;
  for (int i = 0; i < 30; ++i) pattern += "*a";
  EXPECT_FALSE(WildcardMatch(text, pattern + "b"));
  EXPECT_FALSE(WildcardMatchName(text, pattern + "b"));
  EXPECT_TRUE(WildcardMatch(text, pattern + "*"));
  EXPECT_TRUE(WildcardMatchName(text + "b", pattern + "?"));
}

TEST(WildcardMatchName, EveryPatternStarIsAWildcard) {
  EXPECT_TRUE(WildcardMatchName("a*b", "a*"));
  EXPECT_TRUE(WildcardMatchName("*a.bin", "*.bin"));
  EXPECT_FALSE(WildcardMatch("*a.bin", "*.bin")); // the system's rule takes the star as the text's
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
