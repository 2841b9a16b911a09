#include "Es/Strings/wildcard.hpp"

#include "Es/Strings/crt.hpp"

bool CharEqual(char a, char b, bool exact) {
  if (exact) return a == b;
  return AsciiLower(a) == AsciiLower(b);
}

namespace {

// With starTakesTextStar, a pattern '*' facing a text '*' is compared as a
// character first; otherwise it is always a wildcard.
bool Match(std::string_view text, std::string_view pattern, bool starTakesTextStar) {
  // A star taken as a wildcard stands for a run of the text. Only the last
  // such star needs to be remembered: when the rest of the pattern fails
  // after it, letting it take one more character is the only choice left
  // that can still succeed, since any earlier star could only lead back to
  // this one at the same place or further on.
  size_t t = 0, p = 0;
  size_t afterStar = std::string_view::npos; // pattern position after that star
  size_t starText = 0;                       // where the text after the star begins
  for (;;) {
    if (t < text.size() && p < pattern.size()) {
      char c = pattern[p];
      if (c == '?' || ((c != '*' || starTakesTextStar) && CharEqual(text[t], c, false))) {
        ++t;
        ++p;
        continue;
      }
      if (c == '*') {
        afterStar = ++p;
        starText = t;
        continue;
      }
    } else if (t == text.size()) {
      // Only stars may be left in the pattern.
      while (p < pattern.size() && pattern[p] == '*') ++p;
      if (p == pattern.size()) return true;
    }
    // The rest failed: the star takes one more character, if any is left.
    if (afterStar == std::string_view::npos || starText == text.size()) return false;
    t = ++starText;
    p = afterStar;
  }
}

} // namespace

bool WildcardMatch(std::string_view text, std::string_view pattern) { return Match(text, pattern, true); }

bool WildcardMatchName(std::string_view text, std::string_view pattern) { return Match(text, pattern, false); }

bool HasDriveColon(const char *path) {
  for (const char *p = path; *p && *p != '\\'; ++p)
    if (*p == ':') return true;
  return false;
}
