#include "El/Common/wildcard.hpp"

namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

} // namespace

bool CharEqual(char a, char b, bool exact) {
  if (exact) return a == b;
  return FoldAscii(a) == FoldAscii(b);
}

bool WildcardMatch(const char *text, const char *pattern) {
  for (;;) {
    if (*text == 0) {
      // Only stars may be left in the pattern.
      while (*pattern == '*') ++pattern;
      return *pattern == 0;
    }
    if (*pattern == 0) return false;
    if (*pattern == '?' || CharEqual(*text, *pattern, false)) {
      ++text;
      ++pattern;
      continue;
    }
    if (*pattern != '*') return false;
    // A star: try the rest of the pattern against every suffix of the text,
    // the empty one at its end included.
    const char *rest = pattern + 1;
    for (const char *suffix = text;; ++suffix) {
      if (WildcardMatch(suffix, rest)) return true;
      if (*suffix == 0) return false;
    }
  }
}

bool HasDriveColon(const char *path) {
  for (const char *p = path; *p && *p != '\\'; ++p)
    if (*p == ':') return true;
  return false;
}
