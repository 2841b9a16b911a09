// setup.crc over arbitrary text.
#include <cstdint>
#include <string_view>

#include "Setup/payload.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  auto list = Setup::ParseCrcList(std::string_view(reinterpret_cast<const char *>(data), size));
  for (const Setup::CrcFile &entry : list)
    // A name may hold blanks, never a line end, and never ends with the
    // blanks that stood before its CRC.
    if (entry.name.find('\n') != std::string::npos || entry.name.size() > 1023 ||
        (!entry.name.empty() && (entry.name.back() == ' ' || entry.name.back() == '\t')))
      __builtin_trap();
  return 0;
}
