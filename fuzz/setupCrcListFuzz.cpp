// setup.crc over arbitrary text.
#include <cstdint>
#include <string_view>

#include "Setup/payload.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  auto list = Setup::ParseCrcList(std::string_view(reinterpret_cast<const char *>(data), size));
  for (const Setup::CrcFile &entry : list)
    if (entry.name.find(' ') != std::string::npos || entry.name.size() > 1023) __builtin_trap();
  return 0;
}
