// Time formats over arbitrary input, expanded with the default clock's date
// into a 16-byte buffer: the text always ends inside the buffer and the
// bytes after the guard stay untouched.
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include "lib/Landscape/clock.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string format(reinterpret_cast<const char *>(data), size);
  format = std::string(format.c_str());
  static const Clock clock;
  tm t;
  std::memset(&t, 0, sizeof t);
  clock.GetDate(t);
  char buffer[16 + 4];
  std::memset(buffer, 0x5a, sizeof buffer);
  FormatTimeString(format.c_str(), buffer, 16, t);
  if (std::memchr(buffer, 0, 16) == nullptr) __builtin_trap();
  for (size_t i = 16; i < sizeof buffer; ++i)
    if (buffer[i] != 0x5a) __builtin_trap();
  return 0;
}
