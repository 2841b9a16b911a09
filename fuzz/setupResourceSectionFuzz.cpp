// The resource-section lookup over arbitrary images: a found section lies
// inside the file.
#include <cstdint>
#include <cstring>

#include "Setup/builtInData.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Setup::ByteReader read = [&](uint64_t offset, void *out, size_t length) {
    if (offset > size || length > size - offset) return false;
    std::memcpy(out, data + offset, length);
    return true;
  };
  uint64_t offset = 0, length = 0;
  if (Setup::FindElfSection(read, size, Setup::ResourceSectionName, offset, length) &&
      (offset > size || length > size - offset))
    __builtin_trap();
  return 0;
}
