#include "Es/Containers/hashMap.hpp"

#include "Es/Strings/crt.hpp"
#include "Es/Strings/rString.hpp"

namespace {
// Sizes of the open-addressing hash tables: primes, roughly doubling.
constexpr uint32_t HashTableSizes[] = {
    5,       13,      31,      61,      127,      251,      509,      1021,
    2039,    4051,    8111,    16223,   32467,    64937,    129887,   259781,
    519577,  1039169, 2078339, 4156709, 8313433,  16626941, 33253889, 66507787,
};
} // namespace

uint32_t NextHashTableSize(uint32_t n) {
  for (uint32_t size : HashTableSizes) {
    if (size >= n) return size;
  }
  // No larger entry: a table of n still holds what the caller asked for.
  return n;
}

uint32_t MapHashKey(const char *key) { return HashString(key); }
uint32_t MapHashKeyNoCase(const char *key) { return HashStringNoCase(key); }
// Keys are short and most compared pairs differ within the first bytes, so a
// plain loop beats a call into the library's strcmp; the sign is strcmp's
// (bytes compared unsigned).
int MapCmpKey(const char *a, const char *b) {
  if (a == b) return 0;
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return int(static_cast<unsigned char>(*a)) - int(static_cast<unsigned char>(*b));
}
int MapCmpKeyNoCase(const char *a, const char *b) { return stricmp(a, b); }
