#include "Es/Strings/crt.hpp"

namespace {
inline signed char FoldLower(char c) {
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return static_cast<signed char>(c);
}
} // namespace

int stricmp(const char *a, const char *b) {
  for (;; ++a, ++b) {
    signed char ca = FoldLower(*a), cb = FoldLower(*b);
    if (ca != cb) return ca - cb;
    if (ca == 0) return 0;
  }
}

int strcmpi(const char *a, const char *b) { return stricmp(a, b); }

int strnicmp(const char *a, const char *b, int n) {
  for (; n > 0; --n, ++a, ++b) {
    signed char ca = FoldLower(*a), cb = FoldLower(*b);
    if (ca != cb) return ca - cb;
    if (ca == 0) return 0;
  }
  return 0;
}

char *strlwr(char *text) {
  for (char *s = text; *s; ++s) {
    if (*s >= 'A' && *s <= 'Z') *s = static_cast<char>(*s - 'A' + 'a');
  }
  return text;
}

char *strupr(char *text) {
  for (char *s = text; *s; ++s) {
    if (*s >= 'a' && *s <= 'z') *s = static_cast<char>(*s - 'a' + 'A');
  }
  return text;
}
